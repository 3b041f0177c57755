// The GEDCOM line reader: GEDCOM lines become elements of the XML tree, and
// the common record and event tags are renamed to the element names of the
// program's own XML, so that one loader reads both.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/xml/TagAliases.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNames.h"

namespace {

const char kYes[] = "Y";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EqualsNoCase(const char* a, const char* b) {
  if (!a) a = "";
  for (;; ++a, ++b) {
    const auto ca = static_cast<unsigned char>(*a);
    const auto cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return false;
    if (la == 0) return true;
  }
}

bool IsEmpty(const char* text) { return !text || !*text; }

// A tag of the program's own, as its export writes it now ("_WITNESSES")
// or wrote it before ("WITNESSES").
bool IsOwnTag(const char* name, const char* tag) {
  if (name && name[0] == '_') ++name;
  return EqualsNoCase(name, tag);
}

// A line whose value is only blanks ("1 DEAT  ", as some programs write
// an event given by its details) says no more than one without a value.
void SetYesWhenEmpty(XmlNode* node) {
  const char* value = node->value;
  while (value && (*value == ' ' || *value == '\t')) ++value;
  if (IsEmpty(value)) node->value = kYes;
}

// NOTE, PLAC, SOUR and TITL of one node to the names of the program's XML.
void NormalizeTag(XmlNode* node) {
  if (EqualsNoCase(node->name, "NOTE")) node->name = "Comment";
  else if (EqualsNoCase(node->name, "PLAC")) node->name = "Place";
  else if (EqualsNoCase(node->name, "SOUR")) node->name = "Source";
  else if (EqualsNoCase(node->name, "TITL")) node->name = "Title";
}

// The same for every node below top.
void NormalizeBelow(XmlNode* top) {
  std::vector<XmlNode*> pending;
  for (XmlNode* c = top->firstChild; c; c = c->next) pending.push_back(c);
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    NormalizeTag(node);
    for (XmlNode* c = node->firstChild; c; c = c->next) pending.push_back(c);
  }
}

// A personal name as words: "John Paul /Smith/" is "John Paul Smith".
std::string PlainName(const char* gedcomName) {
  std::string out;
  bool blank = false;
  for (const char* p = gedcomName ? gedcomName : ""; *p; ++p) {
    if (*p == '/' || IsBlank(*p)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(*p);
  }
  return out;
}

// The role an association below an event gives its person: the event's
// witnesses or its officiator, or none the document keeps apart.
enum class EventRole { kNone, kWitness, kOfficiator };

EventRole RoleOfAssociation(const XmlNode* association) {
  if (!EqualsNoCase(association->name, "ASSO")) return EventRole::kNone;
  const char* value = association->value;
  if (!value || value[0] != '@') return EventRole::kNone;
  for (const XmlNode* c = association->firstChild; c; c = c->next) {
    if (!EqualsNoCase(c->name, "RELA") && !EqualsNoCase(c->name, "ROLE")) continue;
    if (EqualsNoCase(c->value, "Witness") || EqualsNoCase(c->value, "Witnesses") || EqualsNoCase(c->value, "WITN"))
      return EventRole::kWitness;
    if (EqualsNoCase(c->value, "Officiator")) return EventRole::kOfficiator;
  }
  return EventRole::kNone;
}

// A marriage whose kind, if given, is religious or civil: the kinds the
// family's own marriage properties hold.
bool IsPlainMarriage(const XmlNode* marriage) {
  for (const XmlNode* c = marriage->firstChild; c; c = c->next) {
    if (!EqualsNoCase(c->name, "TYPE") || c->firstChild) continue;
    return EqualsNoCase(c->value, "Civil") || EqualsNoCase(c->value, "Religious");
  }
  return true;
}

}  // namespace

class GedcomReader {
 public:
  GedcomReader(XmlDocument& document, LogControl* log, uint32_t flags)
      : m_document(document), m_log(log), m_flags(flags) {}

  int32_t Run();

 private:
  struct Level {
    XmlNode* node;
    XmlNode* lastChild;
    char* buffer;  // the arena buffer holding node->value when we appended to it
    int64_t length;
    int64_t room;
  };

  void ReadLine(char* p, char* end);
  void Append(Level& level, const char* text, size_t length, bool lineFeed);
  void RenameRecords();
  void ReadEventAssociations();
  void ReadEventAssociations(XmlNode* event, std::unordered_map<std::string_view, std::string>& names);
  const char* ElementName(char* tag, char* tagEnd);
  XmlNode* AddChild(XmlNode* parent, const char* name, const char* value);
  void ReadNames(XmlNode* person);
  void UnpackAnnex();

  XmlDocument& m_document;
  LogControl* m_log;
  const uint32_t m_flags;
  std::vector<Level> m_levels;
  int64_t m_line = 0;
  int32_t m_errors = 0;
};

void GedcomReader::Append(Level& level, const char* text, size_t length, bool lineFeed) {
  XmlNode* node = level.node;
  const int64_t old = node->value ? (level.buffer == node->value ? level.length
                                                                 : static_cast<int64_t>(std::strlen(node->value)))
                                  : 0;
  const int64_t need = old + (lineFeed ? 1 : 0) + static_cast<int64_t>(length) + 1;
  if (level.buffer != node->value || level.room < need) {
    // Grown geometrically, so that a long run of continuation lines costs
    // linear time.
    const int64_t room = std::max<int64_t>(64, need * 2);
    if (room > INT32_MAX) throw std::bad_alloc();
    char* buffer = static_cast<char*>(m_document.m_arena.Alloc(static_cast<int32_t>(room)));
    if (old) std::memcpy(buffer, node->value, static_cast<size_t>(old));
    level.buffer = buffer;
    level.room = room;
    node->value = buffer;
  }
  char* out = level.buffer + old;
  if (lineFeed) *out++ = '\n';
  std::memcpy(out, text, length);
  out[length] = 0;
  level.length = need - 1;
}

const char* GedcomReader::ElementName(char* tag, char* tagEnd) {
  const size_t n = static_cast<size_t>(tagEnd - tag);
  if (IsValidXmlName(tag, n)) {
    *tagEnd = 0;
    return tag;
  }
  // A tag that is no XML name is made one, so that the tree can be written
  // and read back.
  const std::string name = MakeValidXmlName(tag, n);
  return m_document.m_arena.CopyString(name.c_str());
}

void GedcomReader::ReadLine(char* p, char* end) {
  char* q = p;
  while (q < end && IsBlank(*q)) ++q;
  if (q == end) return;  // a blank line carries nothing
  int64_t level = -1;
  if (*q >= '0' && *q <= '9') {
    level = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q)
      if (level <= kXmlMaxDepth) level = level * 10 + (*q - '0');
    while (q < end && IsBlank(*q)) ++q;
  }
  const bool hasParent = level >= 0 && level < kXmlMaxDepth && level < static_cast<int64_t>(m_levels.size());
  if (!hasParent) {
    const char* tag0 = q;
    const char* tagEnd0 = q;
    while (tagEnd0 < end && !IsBlank(*tagEnd0)) ++tagEnd0;
    // A damaged line (no level, or a level more than one below the line
    // before) is named and skipped: its text taken for a value would
    // replace a name, and the lines around it still belong where they
    // stand. Its text as the file gave it, control characters as blanks.
    std::string text(p, static_cast<size_t>(end - p));
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    if (text.size() > 200) text = text.substr(0, 200) + "...";
    const std::string tagText(tag0, static_cast<size_t>(tagEnd0 - tag0));
    // A line without a level after a note's text is that text wrapped by
    // hand (a continuation its writer did not mark): kept, and said so.
    const XmlNode* last = m_levels.back().node;
    if (level < 0 && m_levels.size() > 1 && (EqualsNoCase(last->name, "NOTE") || EqualsNoCase(last->name, "TEXT"))) {
      LogPrintf(m_log, 4, "Line %d: the line has no level; it was kept as a continuation of the note before it: '#U'\n",
                static_cast<int32_t>(std::min<int64_t>(m_line, INT32_MAX)), text.c_str());
      Append(m_levels.back(), q, static_cast<size_t>(end - q), true);
      return;
    }
    LogPrintf(m_log, 5, "Error at line %d: Invalid Gedcom hierarchy for tag '#U'; the line was skipped: '#U'\n",
              static_cast<int32_t>(std::min<int64_t>(m_line, INT32_MAX)), tagText.c_str(), text.c_str());
    ++m_errors;
    return;
  }
  char* xref = nullptr;
  char* xrefEnd = nullptr;
  if (level >= 0 && q < end && *q == '@') {
    char* r = q + 1;
    while (r < end && *r != '@' && !IsBlank(*r)) ++r;
    if (r < end && *r == '@' && r > q + 1) {
      xref = q + 1;
      xrefEnd = r;
      q = r + 1;
      while (q < end && IsBlank(*q)) ++q;
    }
  }
  char* tag = q;
  while (q < end && !IsBlank(*q)) ++q;
  char* tagEnd = q;
  char* value;
  if (level < 0) value = p;
  else value = q < end ? q + 1 : end;
  char* valueEnd = end;
  // Control characters become blanks, in a record's cross-reference as in
  // the values that name it, so that the two still match.
  for (auto [from, to] : {std::pair{value, valueEnd}, std::pair{xref, xrefEnd}})
    for (char* v = from; v && v < to; ++v)
      if (static_cast<unsigned char>(*v) < 32 && *v != '\t') *v = ' ';
  if (m_flags & kGedcomStripTrailingWhiteSpace) {
    while (valueEnd > value && IsBlank(valueEnd[-1])) --valueEnd;
  } else if (m_flags & kGedcomStripOneTrailingBlank) {
    if (valueEnd > value && valueEnd[-1] == ' ') --valueEnd;
  }
  // A value that is no cross-reference carries every "@" doubled.
  char* kept = value;
  for (char* r = value; r < valueEnd; ++r) {
    *kept++ = *r;
    if (*r == '@' && r + 1 < valueEnd && r[1] == '@') ++r;
  }
  valueEnd = kept;
  const size_t valueLength = static_cast<size_t>(valueEnd - value);

  Level& parent = m_levels[static_cast<size_t>(level)];
  *tagEnd = 0;
  if (EqualsNoCase(tag, "CONC") || EqualsNoCase(tag, "CONT")) {
    Append(parent, value, valueLength, (tag[3] | 0x20) == 't');
    return;
  }
  *valueEnd = 0;
  XmlNode* node = m_document.m_arena.AllocStruct<XmlNode>();
  node->name = ElementName(tag, tagEnd);
  node->value = valueLength ? value : nullptr;
  node->flags = static_cast<uint32_t>(std::min<int64_t>(m_line, kXmlLineMask));
  node->parent = parent.node;
  if (parent.lastChild) parent.lastChild->next = node;
  else parent.node->firstChild = node;
  parent.lastChild = node;
  if (xref) {
    *xrefEnd = 0;
    XmlNode* id = m_document.m_arena.AllocStruct<XmlNode>();
    id->name = "ID";
    id->value = xref;
    id->flags = node->flags;
    id->parent = node;
    node->firstAttribute = id;
  }
  m_levels.resize(static_cast<size_t>(level) + 1);
  m_levels.push_back(Level{node, nullptr, nullptr, 0, 0});
}

XmlNode* GedcomReader::AddChild(XmlNode* parent, const char* name, const char* value) {
  XmlNode* node = m_document.m_arena.AllocStruct<XmlNode>();
  node->name = name;
  node->value = value ? m_document.m_arena.CopyString(value) : nullptr;
  node->flags = parent->flags & kXmlLineMask;
  node->parent = parent;
  XmlNode** end = &parent->firstChild;
  while (*end) end = &(*end)->next;
  *end = node;
  return node;
}

// The names of a person: the first NAME line is the name, a suffix written
// after the surname ("John /Blythe/ II") its suffix unless NSFX gives one;
// every further NAME line is an alternative name, kept as written, one a
// line, after any the first name gave.
void GedcomReader::ReadNames(XmlNode* person) {
  XmlNode* first = nullptr;
  std::string alternatives;
  for (XmlNode** at = &person->firstChild; *at;) {
    XmlNode* c = *at;
    if (!EqualsNoCase(c->name, "NAME")) {
      at = &c->next;
      continue;
    }
    if (!first) {
      first = c;
      at = &c->next;
      continue;
    }
    // As the file wrote it: the slashes too, which give the surname.
    std::string name(c->value ? c->value : "");
    const size_t a = name.find_first_not_of(" \t");
    const size_t b = name.find_last_not_of(" \t");
    name = a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
    if (!name.empty()) {
      if (!alternatives.empty()) alternatives += '\n';
      alternatives += name;
    }
    *at = c->next;
  }
  if (!first) return;
  XmlNode* suffix = nullptr;
  XmlNode* alternative = nullptr;
  for (XmlNode* part = first->firstChild; part; part = part->next) {
    if (EqualsNoCase(part->name, "NSFX")) suffix = part;
    else if (EqualsNoCase(part->name, "ALIA")) alternative = part;
  }
  const char* value = first->value ? first->value : "";
  const char* open = std::strchr(value, '/');
  const char* close = open ? std::strchr(open + 1, '/') : nullptr;
  if (close && !suffix) {
    // The rest of the NAME line itself, not a line kept as its continuation.
    std::string after(close + 1);
    after = after.substr(0, after.find('\n'));
    const size_t a = after.find_first_not_of(" \t");
    const size_t b = after.find_last_not_of(" \t");
    if (a != std::string::npos) AddChild(first, "NSFX", after.substr(a, b - a + 1).c_str());
  }
  if (alternatives.empty()) return;
  if (alternative && !IsEmpty(alternative->value)) alternatives = std::string(alternative->value) + '\n' + alternatives;
  if (alternative) alternative->value = m_document.m_arena.CopyString(alternatives.c_str());
  else AddChild(first, "ALIA", alternatives.c_str());
}

// The annex of a file this program wrote ("0 _ZARQUEL"): its "_OF @ID@"
// lines give the program's own lines of the record with that ID, which
// join that record; every other line is a record of the program's own
// ("1 _PEDIGREELINK @X1@", "1 _GLOBAL"), which becomes a record as if it
// stood at level 0.
void GedcomReader::UnpackAnnex() {
  XmlNode& root = m_document.m_root;
  std::unordered_map<std::string_view, XmlNode*> records;
  bool indexed = false;
  // The program's own records go before the others, as its XML has them:
  // the pages first of all, which the others name.
  XmlNode* own = nullptr;
  XmlNode** ownTail = &own;
  XmlNode** at = &root.firstChild;
  while (XmlNode* annex = *at) {
    if (!EqualsNoCase(annex->name, "_ZARQUEL") || annex->firstAttribute) {
      at = &annex->next;
      continue;
    }
    if (!indexed) {
      indexed = true;
      for (XmlNode* r = root.firstChild; r; r = r->next)
        if (r->firstAttribute && r->firstAttribute->value) records.emplace(r->firstAttribute->value, r);
    }
    // The annex leaves the list; what it holds is put in place.
    *at = annex->next;
    for (XmlNode* c = annex->firstChild; c;) {
      XmlNode* next = c->next;
      c->next = nullptr;
      std::string_view id(c->value ? c->value : "");
      if (id.size() > 2 && id.front() == '@' && id.back() == '@') id = id.substr(1, id.size() - 2);
      if (EqualsNoCase(c->name, "_OF")) {
        auto found = records.find(id);
        if (found == records.end()) {
          LogPrintf(m_log, 5, "Error at line %d: no record '#U' for the program's own lines\n",
                    static_cast<int32_t>(c->flags & kXmlLineMask), std::string(id).c_str());
          ++m_errors;
        } else {
          XmlNode* record = found->second;
          XmlNode** end = &record->firstChild;
          while (*end) end = &(*end)->next;
          *end = c->firstChild;
          for (XmlNode* moved = c->firstChild; moved; moved = moved->next) moved->parent = record;
        }
      } else {
        if (!id.empty()) {
          XmlNode* attribute = m_document.m_arena.AllocStruct<XmlNode>();
          attribute->name = "ID";
          attribute->value = m_document.m_arena.CopyString(std::string(id).c_str());
          attribute->flags = c->flags & kXmlLineMask;
          attribute->parent = c;
          c->firstAttribute = attribute;
        }
        c->value = nullptr;
        c->parent = &root;
        *ownTail = c;
        ownTail = &c->next;
      }
      c = next;
    }
  }
  if (!own) return;
  XmlNode** place = &root.firstChild;
  if (*place && EqualsNoCase((*place)->name, "HEAD")) place = &(*place)->next;
  *ownTail = *place;
  *place = own;
}

void GedcomReader::RenameRecords() {
  for (XmlNode* record = m_document.m_root.firstChild; record; record = record->next) {
    if (EqualsNoCase(record->name, "INDI") || EqualsNoCase(record->name, "_INDI")) {
      record->name = "Individual";
      ReadNames(record);
      for (XmlNode* c = record->firstChild; c; c = c->next) {
        if (EqualsNoCase(c->name, "Name")) {
          for (XmlNode* part = c->firstChild; part; part = part->next)
            part->name = GedcomNameFromTag(part->name, kGedcomNameTags);
        } else if (EqualsNoCase(c->name, "SEX")) {
          c->name = "Gender";
          // An unknown sex is a gender given as empty, not one left out.
          if (c->value && (c->value[0] == 'U' || c->value[0] == 'u')) c->value = kEmptyText;
        } else if (EqualsNoCase(c->name, "BIRT")) {
          c->name = "birth";
        } else if (EqualsNoCase(c->name, "CHR")) {
          c->name = "birth.baptism";
        } else if (EqualsNoCase(c->name, "DEAT")) {
          const bool childless = c->firstChild && !c->firstChild->next && IsOwnTag(c->firstChild->name, "CHILDLESS");
          if (!childless) SetYesWhenEmpty(c);
        } else if (EqualsNoCase(c->name, "BURI") || EqualsNoCase(c->name, "CREM")) {
          // A cremation is a disposition of that kind; the kind of a
          // burial is what the file says, if anything.
          if (EqualsNoCase(c->name, "CREM")) AddChild(c, "Type", "Cremation");
          c->name = "death.disposition";
          // "BURI Y" only says that it took place.
          if (c->value && EqualsNoCase(c->value, "Y")) c->value = nullptr;
        }
      }
      for (XmlNode* c = record->firstChild; c; c = c->next) c->name = GedcomNameFromTag(c->name, kGedcomEventTags);
    } else if (EqualsNoCase(record->name, "FAM")) {
      record->name = "Family";
      bool marriageSeen = false;
      for (XmlNode* c = record->firstChild; c; c = c->next) {
        if (EqualsNoCase(c->name, "MARR") && (marriageSeen || !IsPlainMarriage(c))) {
          // A further marriage of the family, or one of another kind than
          // religious or civil: a union of its own, which the loader reads
          // from the line as it stands.
          marriageSeen = true;
        } else if (EqualsNoCase(c->name, "MARR")) {
          marriageSeen = true;
          c->name = "Marriage";
          // "2 TYPE Civil" (as the export writes a civil marriage) puts the
          // details on the civil union; "Religious" is what MARR means alone.
          const char* kind = "religious.";
          for (XmlNode** at = &c->firstChild; *at; at = &(*at)->next) {
            XmlNode* type = *at;
            if (!EqualsNoCase(type->name, "TYPE") || type->firstChild) continue;
            const bool civil = EqualsNoCase(type->value, "Civil");
            if (!civil && !EqualsNoCase(type->value, "Religious")) continue;
            // A religious marriage's TYPE line stays, so that the export
            // gives it back as the file said it.
            if (!civil) break;
            kind = "civil.";
            *at = type->next;
            break;
          }
          // A bare MARR says "married" and makes the union its details
          // fill; a civil marriage's details make the civil union
          // themselves, and a "married" before them would make a second,
          // empty one.
          if (kind[0] == 'r' || !c->firstChild) SetYesWhenEmpty(c);
          for (XmlNode* detail = c->firstChild; detail; detail = detail->next) {
            if (EqualsNoCase(detail->name, "NOTE") || EqualsNoCase(detail->name, "civil")) continue;
            NormalizeTag(detail);
            // The officiator of the export's marriages is the priest of a
            // religious one, the notary of a civil one.
            if (EqualsNoCase(detail->name, "OFFICIATOR")) detail->name = kind[0] == 'r' ? "priest" : "notary";
            const std::string name = std::string(kind) + detail->name;
            detail->name = m_document.m_arena.CopyString(name.c_str());
          }
        } else if (EqualsNoCase(c->name, "DIV")) {
          c->name = "Divorce";
          SetYesWhenEmpty(c);
          // The divorce's officiator is the agency that granted it.
          for (XmlNode* detail = c->firstChild; detail; detail = detail->next)
            if (EqualsNoCase(detail->name, "OFFICIATOR")) detail->name = "agency";
        } else if (EqualsNoCase(c->name, "ANUL")) {
          c->name = "marriage.religious.annulled";
          SetYesWhenEmpty(c);
        } else if (EqualsNoCase(c->name, "HUSB")) {
          c->name = "husband";
        }
      }
    } else if (EqualsNoCase(record->name, "SOUR")) {
      record->name = "SourceCitation";
    } else if (EqualsNoCase(record->name, "PLAC") || EqualsNoCase(record->name, "REPO")) {
      record->name = "Place";
    }
    NormalizeBelow(record);
  }
}

// The witnesses and the officiator of an event named by associations
// ("2 ASSO @I5@" with "3 RELA Witness") become the event's texts, as an
// earlier export wrote them ("2 WITNESSES ...", "2 OFFICIATOR ..."): the
// person's name, witnesses one after the other in the order of the lines.
// An association of a person's record itself is left to the record.
void GedcomReader::ReadEventAssociations() {
  std::unordered_map<std::string_view, std::string> names;
  bool named = false;
  std::vector<XmlNode*> pending;
  for (XmlNode* record = m_document.m_root.firstChild; record; record = record->next)
    for (XmlNode* c = record->firstChild; c; c = c->next) pending.push_back(c);
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    bool any = false;
    for (XmlNode* c = node->firstChild; c; c = c->next) {
      if (!any && RoleOfAssociation(c) != EventRole::kNone) any = true;
      if (c->firstChild) pending.push_back(c);
    }
    if (!any) continue;
    if (!named) {
      // The names of the people, by their records' IDs, once a file has
      // such an association at all.
      named = true;
      for (XmlNode* record = m_document.m_root.firstChild; record; record = record->next) {
        if (!EqualsNoCase(record->name, "INDI") || !record->firstAttribute || !record->firstAttribute->value) continue;
        for (XmlNode* c = record->firstChild; c; c = c->next) {
          if (!EqualsNoCase(c->name, "NAME")) continue;
          names.emplace(record->firstAttribute->value, PlainName(c->value));
          break;
        }
      }
    }
    ReadEventAssociations(node, names);
  }
}

void GedcomReader::ReadEventAssociations(XmlNode* event,
                                         std::unordered_map<std::string_view, std::string>& names) {
  XmlNode* witnesses = nullptr;
  XmlNode* officiator = nullptr;
  std::string witnessText, officiatorText;
  const auto add = [](std::string& text, std::string_view part) {
    if (part.empty()) return;
    if (!text.empty()) text += ", ";
    text += part;
  };
  // The person's name, or the cross-reference itself when the file has no
  // such person: nothing of the line is lost.
  const auto nameOf = [&](const char* xref) -> std::string {
    std::string_view id(xref);
    if (id.size() > 2 && id.front() == '@' && id.back() == '@') id = id.substr(1, id.size() - 2);
    auto found = names.find(id);
    if (found != names.end() && !found->second.empty()) return found->second;
    return xref;
  };
  // The first line of each role keeps the joined text; the later ones go,
  // their other details (a note, a source) moved to it.
  const auto isRoleDetail = [](const XmlNode* c) {
    return EqualsNoCase(c->name, "RELA") || EqualsNoCase(c->name, "ROLE");
  };
  XmlNode** at = &event->firstChild;
  while (XmlNode* c = *at) {
    const EventRole role = RoleOfAssociation(c);
    const bool isWitness = role == EventRole::kWitness || (role == EventRole::kNone && IsOwnTag(c->name, "WITNESSES"));
    const bool isOfficiator =
        role == EventRole::kOfficiator || (role == EventRole::kNone && IsOwnTag(c->name, "OFFICIATOR"));
    if (!isWitness && !isOfficiator) {
      at = &c->next;
      continue;
    }
    add(isWitness ? witnessText : officiatorText,
        role == EventRole::kNone ? std::string(c->value ? c->value : "") : nameOf(c->value));
    XmlNode*& kept = isWitness ? witnesses : officiator;
    // The details but the role line.
    XmlNode* details = nullptr;
    XmlNode** tail = &details;
    for (XmlNode* d = c->firstChild; d;) {
      XmlNode* next = d->next;
      if (role == EventRole::kNone || !isRoleDetail(d)) {
        *tail = d;
        tail = &d->next;
      }
      d = next;
    }
    *tail = nullptr;
    if (!kept) {
      kept = c;
      c->name = isWitness ? "WITNESSES" : "OFFICIATOR";
      c->firstChild = details;
      at = &c->next;
      continue;
    }
    XmlNode** end = &kept->firstChild;
    while (*end) end = &(*end)->next;
    *end = details;
    for (XmlNode* d = details; d; d = d->next) d->parent = kept;
    *at = c->next;
  }
  if (witnesses) witnesses->value = witnessText.empty() ? nullptr : m_document.m_arena.CopyString(witnessText.c_str());
  if (officiator)
    officiator->value = officiatorText.empty() ? nullptr : m_document.m_arena.CopyString(officiatorText.c_str());
}

int32_t GedcomReader::Run() {
  TextBuffer& text = m_document.m_text;
  char* begin = text.GetChars();
  int64_t length = text.GetLength();
  while (length > 0 && begin[length - 1] == 0) --length;
  m_document.PrepareParse(static_cast<int32_t>(length));
  if (!begin || length == 0) return 0;
  // Line ends become LF (CR LF, LF CR, a lone CR); a NUL inside the text
  // would cut a name or value short and becomes a blank.
  char* write = begin;
  for (int64_t i = 0; i < length; ++i) {
    const char c = begin[i];
    if (c == '\r' || c == '\n') {
      *write++ = '\n';
      const char pair = c == '\r' ? '\n' : '\r';
      if (i + 1 < length && begin[i + 1] == pair) ++i;
    } else {
      *write++ = c ? c : ' ';
    }
  }
  char* end = write;
  *end = 0;
  char* p = begin;
  if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
      static_cast<unsigned char>(p[2]) == 0xBF)
    p += 3;
  m_levels.push_back(Level{&m_document.m_root, nullptr, nullptr, 0, 0});
  while (p < end) {
    ++m_line;
    char* lineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lineEnd) lineEnd = end;
    *lineEnd = 0;
    ReadLine(p, lineEnd);
    p = lineEnd + 1;
  }
  UnpackAnnex();
  ReadEventAssociations();
  RenameRecords();
  return m_errors;
}

int32_t XmlDocument::ReadGedcom(LogControl* log, uint32_t flags) {
  GedcomReader reader(*this, log, flags);
  return reader.Run();
}
