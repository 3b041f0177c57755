#include "document/files/GedcomExport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectContainer.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentWriter.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Ansel.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/TagAliases.h"
#include "foundation/xml/XmlWriter.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

constexpr char kProductName[] = "Zarquel";
constexpr uint32_t kValueTypeDate = 0x207;
// The relation of a family whose couple divorced.
constexpr int32_t kRelationDivorced = 4;
constexpr char kProductFullName[] = "Zarquel - family diagrams that tell the whole story";
constexpr char kMakerAddress[] = "https://www.zarquel.org/";

// The property forms of the export: the GEDCOM form without the bit that
// makes missing zqIDs, so that an export never changes the document and
// references reach the writer, which forms them as cross-references.
constexpr uint32_t kGetterFlags = kPropFlagsGedcomForm & ~static_cast<uint32_t>(kPropFlagCreateZqId);

std::string UpperAscii(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

void AppendAscii(std::u16string& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

std::u16string WideOfPacked(const char* packed) {
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  return wide;
}

// One line of the output before it is written: its tag (the element name
// until the mapping renames it) and value, its attribute lines and its
// child lines.
struct Line {
  std::string tag;
  std::u16string value;
  bool renamed = false;  // a record's own mapping chose the tag: the general rules leave it
  bool crossReference = false;  // the value is cross-references ("@ID@"): its "@" stay single
  // A custom tag of the document (most often a line of the imported file):
  // written under its own name. Every other line GEDCOM has no tag for is
  // the program's own and is written as an extension tag ("_POSITION").
  bool custom = false;
  bool keepCase = false;  // written as named, not upper-cased
  std::vector<std::unique_ptr<Line>> attributes;
  std::vector<std::unique_ptr<Line>> children;

  // Names are compared case-blind: a custom tag "birth.TYPE" belongs to
  // the same event line as "Birth.Date", not to a second event.
  Line* Child(std::string_view name, bool isCustom = false) {
    for (auto& child : children)
      if (EqualNoCaseA(child->tag, name)) return child.get();
    children.push_back(std::make_unique<Line>());
    children.back()->tag = name;
    children.back()->custom = isCustom;
    return children.back().get();
  }
  std::unique_ptr<Line> Take(std::string_view name) {
    for (auto it = children.begin(); it != children.end(); ++it) {
      if (!EqualNoCaseA((*it)->tag, name)) continue;
      std::unique_ptr<Line> taken = std::move(*it);
      children.erase(it);
      return taken;
    }
    return nullptr;
  }
  Line* Attribute(std::string_view name) {
    for (auto& attribute : attributes)
      if (attribute->tag == name) return attribute.get();
    attributes.push_back(std::make_unique<Line>());
    attributes.back()->tag = name;
    return attributes.back().get();
  }
  void Rename(const char* newTag) {
    tag = newTag;
    renamed = true;
  }
};

// The value pieces of one line: a break (CR, LF, CR LF, LF CR) starts a
// CONT piece; a piece longer than the limit goes on in CONC pieces, cut
// where no surrogate pair and no doubled "@" is split. Every "@" is doubled.
struct Piece {
  bool cont;
  std::u16string text;
};

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Where the "@" at i closes a GEDCOM escape ("@#DJULIAN@", a date's
// calendar) that opened before it, or opens one: such "@" stay single.
std::vector<bool> EscapeAts(const std::u16string& line) {
  std::vector<bool> escape(line.size(), false);
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != u'@' || line[i + 1] != u'#') continue;
    const size_t close = line.find(u'@', i + 2);
    if (close == std::u16string::npos) break;
    escape[i] = escape[close] = true;
    i = close;
  }
  return escape;
}

std::vector<Piece> SplitValue(const std::u16string& value, bool doubleAt) {
  std::vector<Piece> pieces;
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (c == u'\r' || c == u'\n') {
      const char16_t pair = c == u'\r' ? u'\n' : u'\r';
      if (i + 1 < value.size() && value[i + 1] == pair) ++i;
      lines.emplace_back();
    } else {
      // Other control characters have no place in a GEDCOM line (readers
      // take them for blanks): a blank is what they become.
      lines.back().push_back(c < 0x20 && c != u'\t' ? u' ' : c);
    }
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::u16string& line = lines[n];
    const std::vector<bool> escape = EscapeAts(line);
    const auto doubled = [&](size_t i) { return doubleAt && line[i] == u'@' && !escape[i]; };
    size_t start = 0;
    do {
      // As many characters as the limit takes (a doubled "@" counts twice).
      size_t end = start;
      int32_t used = 0;
      while (end < line.size()) {
        const int32_t width = doubled(end) ? 2 : 1;
        if (used + width > kGedcomValueLimit) break;
        used += width;
        end += end + 1 < line.size() && IsLowSurrogate(line[end + 1]) ? 2 : 1;
      }
      if (end < line.size()) {
        // Readers drop blanks at the ends of lines: a cut is moved back to
        // where neither side is a blank, when the piece has such a place.
        size_t cut = end;
        while (cut > start + 1 && (line[cut - 1] == u' ' || line[cut] == u' ' || IsLowSurrogate(line[cut]))) --cut;
        if (line[cut - 1] != u' ' && line[cut] != u' ' && !IsLowSurrogate(line[cut])) end = cut;
      }
      std::u16string piece;
      for (size_t i = start; i < end; ++i) {
        piece.push_back(line[i]);
        if (doubled(i)) piece.push_back(u'@');
      }
      pieces.push_back({n > 0 && start == 0, std::move(piece)});
      start = end;
    } while (start < line.size());
  }
  return pieces;
}

// The personal name as GEDCOM gives it: the first name, the middle name
// and a blank when there is one, the last name between slashes, then the
// suffix ("John /Blythe/ II"). A name without parts keeps its full text.
void SetGedcomName(Line& name) {
  const std::u16string* parts[4] = {nullptr, nullptr, nullptr, nullptr};
  for (const auto& part : name.children) {
    if (EqualNoCaseA(part->tag, "First")) parts[0] = &part->value;
    else if (EqualNoCaseA(part->tag, "Middle")) parts[1] = &part->value;
    else if (EqualNoCaseA(part->tag, "Last")) parts[2] = &part->value;
    else if (EqualNoCaseA(part->tag, "Suffix")) parts[3] = &part->value;
  }
  if (!parts[0] && !parts[1] && !parts[2]) return;
  // Readers find the surname between the line's only two slashes, and take
  // the words before and after them for the given names and suffix, joining
  // what they find there to the part's own line below when the two differ.
  // A part with a slash ("[CAPTAIN]/" as a suffix) is left to its own line;
  // a surname's slashes are left out of the line, its own line keeping it
  // whole.
  const auto shown = [](const std::u16string* part) {
    return part && !part->empty() && part->find(u'/') == std::u16string::npos;
  };
  std::u16string text;
  for (const std::u16string* part : {parts[0], parts[1]})
    if (shown(part)) text += *part + u' ';
  text.push_back(u'/');
  if (parts[2])
    for (char16_t c : *parts[2])
      if (c != u'/') text.push_back(c);
  text.push_back(u'/');
  if (shown(parts[3])) text += u' ' + *parts[3];
  name.value = std::move(text);
}

// A date in GEDCOM's own form: the qualifier as its keyword ("ABT 1084",
// "BEF 3 MAR 1900", "AFT 1850"), never the program's signs ("~1084").
std::u16string GedcomDate(const DateValue& date) {
  DateValue plain = date;
  plain.flags &= ~DateValue::kQualifierMask;
  std::u16string text;
  switch (date.GetQualifier()) {
    case DateValue::kAbout: text = u"ABT "; break;
    case DateValue::kBefore: text = u"BEF "; break;
    case DateValue::kAfter: text = u"AFT "; break;
    default: break;
  }
  std::u16string formatted;
  plain.FormatInCalendar(formatted);
  if (formatted.empty()) return {};
  return text + formatted;
}

// The tags whose value GEDCOM reads as a cross-reference: a line of one of
// them without "@ID@" (a custom detail kept under such a name, "CHIL" with
// "_PREF" below it) would be a broken link to every other reader.
bool IsPointerTag(std::string_view tag) {
  static constexpr std::string_view kPointers[] = {"HUSB", "WIFE", "CHIL", "FAMC", "FAMS", "ASSO", "SUBM", "SUBN",
                                                   "REPO", "ANCI", "DESI"};
  for (std::string_view pointer : kPointers)
    if (EqualNoCaseA(tag, pointer)) return true;
  return false;
}

class GedcomWriter final : public IReferenceTextWriter, public ICrossReferenceWriter {
 public:
  GedcomWriter(CGlobal& global, bool forOtherPrograms) : m_global(global), m_forOtherPrograms(forOtherPrograms) {}

  // The text is built in `text`; after each record that leaves it longer
  // than a piece, and at the end, `pass` is given it (and empties it); a
  // false answer stops the writing.
  using PassOn = std::function<bool(std::u16string& text)>;
  void Write(std::u16string& text, uint32_t codePage, const PassOn& pass);

  // IReferenceTextWriter
  void AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) override;
  // ICrossReferenceWriter
  void AppendCrossReference(IRuntimeObject& object, const char* id, TextBuffer& packedOut) override;

 private:
  void AssignIds();
  // The records of the file the tree came from that it has no objects of:
  // their lines, and the cross-references that name them ("@R1@").
  void ReadKeptRecords();
  void WriteKeptRecords(std::u16string& text);
  const std::u16string& IdOf(IRuntimeObject* object);
  std::u16string CrossReference(IRuntimeObject* object) { return u"@" + IdOf(object) + u"@"; }
  void BuildRecord(IRuntimeObject& object, CCollection& collection, Line& record);
  std::unique_ptr<Line> CitationLine(IRuntimeObject& cited);
  void CollectInlineCitations();
  void MapIndividual(CIndividual* individual, Line& record);
  void MapRecord(IRuntimeObject& object, Line& record);
  void WriteLine(std::u16string& text, int32_t level, const Line& line);
  static std::string WrittenTag(const Line& line);
  void WriteValueLine(std::u16string& text, int32_t level, std::string_view tag, const std::u16string& value,
                      bool doubleAt);
  // The record's link lines; `details` are custom lines the file gave
  // under a spouse's link line ("1 HUSB @I1@" "2 _PREF Y"): written under
  // the first link line of their tag, and taken out of the list.
  void WriteLinks(std::u16string& text, IRuntimeObject& object, std::vector<const Line*>* details = nullptr);
  // The custom lines of a child's link to its family ("2 _PREF Y"): the
  // file gave them under the family's CHIL line, where they are written.
  static bool HasChildLine(const CPedigreeLink& link);
  void WriteChildLinkDetails(std::u16string& text, CPedigreeLink& link);
  // Unions and occupations are events of their family and person in
  // GEDCOM: MARR (and DIV) under FAM, OCCU under INDI.
  void FindEmbeddedRecords();
  void AddEmbeddedEvents(IRuntimeObject& owner, Line& record);
  void AddMarriage(IRuntimeObject& marriage, Line& family, Line* familyLine);
  void AddOccupation(IRuntimeObject& occupation, Line& person);
  // "1 DIV Y" for a family divorced without details of its divorce.
  void AddDivorce(IRuntimeObject& object, Line& record);
  // Witnesses and officiators who are people of the file are named by
  // associations of their events, each line below the record's own.
  void AddAssociationsBelow(Line& line);
  void AddAssociations(Line& event);
  IRuntimeObject* PersonNamed(const std::u16string& name);

  CGlobal& m_global;
  // Without the annex: what another program would read is the file's
  // GEDCOM alone, so nothing may point into the annex either.
  const bool m_forOtherPrograms;
  // IDs of this file: the object's own, or an export-only one.
  std::unordered_map<IRuntimeObject*, std::u16string> m_ids;
  std::vector<IRuntimeObject*> m_referenced;  // what the property being read referred to
  std::unordered_map<IRuntimeObject*, std::vector<CPedigreeLink*>> m_links;  // by individual and by family
  // The unions of each family, the occupations of each person, and all of
  // them: written inside their owners' records, not as records of their own.
  std::unordered_map<IRuntimeObject*, std::vector<IRuntimeObject*>> m_embedded;
  std::unordered_set<IRuntimeObject*> m_isEmbedded;
  // Objects whose ID is this file's only (they had none, or one an earlier
  // record has): the importer gives them back without it.
  std::unordered_set<IRuntimeObject*> m_fileOnlyIds;
  // Citations of sources that objects cite: written where they are cited.
  std::unordered_set<IRuntimeObject*> m_inlineCitations;
  // The people of the file by their names (null for a name two of them
  // share), made when an event first names a witness or an officiator.
  std::unordered_map<std::u16string, IRuntimeObject*> m_peopleByName;
  bool m_peopleNamed = false;
  std::vector<std::u16string> m_keptLines;
  std::unordered_set<std::u16string> m_keptXrefs;
};

// A name as words with single blanks between them.
std::u16string NameWords(std::u16string_view text) {
  std::u16string out;
  bool blank = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'/') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(u' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// The names a witnesses text lists: parted by commas, semicolons,
// ampersands or line breaks.
std::vector<std::u16string> ListedNames(const std::u16string& text) {
  std::vector<std::u16string> names;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u',' && text[i] != u';' && text[i] != u'&' && text[i] != u'\n' &&
        text[i] != u'\r')
      continue;
    std::u16string name = NameWords(std::u16string_view(text).substr(start, i - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = i + 1;
  }
  return names;
}

IRuntimeObject* GedcomWriter::PersonNamed(const std::u16string& name) {
  if (!m_peopleNamed) {
    m_peopleNamed = true;
    IObjectContainer& container = m_global;
    PtrArray people;
    container.GetObjectsOfKind(people, kTypeIndividual);
    for (void* item : people) {
      auto* person = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item));
      // Only a person's record can be named; further appearances are not.
      if (!person || !person->IsHolder() || IdOf(person).empty()) continue;
      std::u16string full;
      namespace I = Props::Individual;
      for (int32_t part : {I::kNameFirst, I::kNameMiddle, I::kNameLast}) {
        TextBuffer text;
        container.GetPropertyText(*person, part, 0, text);
        full += WideOfPacked(GetPacked(text));
        full.push_back(u' ');
      }
      std::u16string key = NameWords(full);
      if (key.empty()) continue;
      auto [at, added] = m_peopleByName.emplace(std::move(key), person);
      if (!added) at->second = nullptr;
    }
  }
  auto found = m_peopleByName.find(name);
  return found == m_peopleByName.end() ? nullptr : found->second;
}

void GedcomWriter::AddAssociationsBelow(Line& line) {
  for (auto& child : line.children) {
    AddAssociations(*child);
    AddAssociationsBelow(*child);
  }
}

void GedcomWriter::AddAssociations(Line& event) {
  for (size_t i = 0; i < event.children.size(); ++i) {
    Line& detail = *event.children[i];
    if (detail.renamed || detail.value.empty()) continue;
    const bool witnesses = EqualNoCaseA(detail.tag, "Witnesses");
    if (!witnesses && !EqualNoCaseA(detail.tag, "Officiator")) continue;
    const std::vector<std::u16string> names =
        witnesses ? ListedNames(detail.value) : std::vector<std::u16string>{NameWords(detail.value)};
    std::vector<IRuntimeObject*> people;
    bool anyone = false;
    for (const std::u16string& name : names) {
      people.push_back(name.empty() ? nullptr : PersonNamed(name));
      anyone = anyone || people.back();
    }
    if (!anyone) continue;
    // The lines in the order of the names: an association for a person of
    // the file, the text for the names between them. A detail with details
    // of its own (the officiator's title) stays, without its value, first.
    std::vector<std::unique_ptr<Line>> lines;
    std::u16string text;
    const auto flush = [&] {
      if (text.empty()) return;
      lines.push_back(std::make_unique<Line>());
      lines.back()->tag = detail.tag;
      lines.back()->value = std::move(text);
      text.clear();
    };
    for (size_t n = 0; n < names.size(); ++n) {
      if (!people[n]) {
        if (!text.empty()) text += u", ";
        text += names[n];
        continue;
      }
      flush();
      auto association = std::make_unique<Line>();
      association->Rename("ASSO");
      association->value = CrossReference(people[n]);
      association->crossReference = true;
      Line* role = association->Child("RELA");
      role->renamed = true;
      AppendAscii(role->value, witnesses ? "Witness" : "Officiator");
      lines.push_back(std::move(association));
    }
    flush();
    const size_t count = lines.size();
    if (!detail.children.empty()) {
      detail.value.clear();
      event.children.insert(event.children.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
      i += count;
    } else {
      event.children.erase(event.children.begin() + static_cast<std::ptrdiff_t>(i));
      event.children.insert(event.children.begin() + static_cast<std::ptrdiff_t>(i),
                            std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
      i += count - 1;
    }
  }
}

void GedcomWriter::FindEmbeddedRecords() {
  IObjectContainer& container = m_global;
  const auto collect = [&](int32_t ownerKind, int32_t listId, int32_t recordKind) {
    PtrArray owners;
    container.GetObjectsOfKind(owners, ownerKind);
    for (void* item : owners) {
      auto* owner = static_cast<IRuntimeObject*>(item);
      if (!owner) continue;
      if (auto* individual = dynamic_cast<CIndividual*>(owner); individual && !individual->IsHolder()) continue;
      PropertyValue value;
      owner->GetProperty(listId, value, 0);
      PtrArray records;
      if (value.IsEmpty() || value.ToList(records, recordKind) != kPropOk) continue;
      for (void* record : records) {
        auto* embedded = static_cast<IRuntimeObject*>(record);
        if (!embedded || !m_isEmbedded.insert(embedded).second) continue;
        m_embedded[owner].push_back(embedded);
      }
    }
  };
  collect(kTypeFamily, Props::Family::kUnions, kTypeUnion);
  collect(kTypeIndividual, Props::Individual::kOccupations, kTypeOccupation);
}

void GedcomWriter::AddEmbeddedEvents(IRuntimeObject& owner, Line& record) {
  auto found = m_embedded.find(&owner);
  if (found == m_embedded.end()) return;
  // The list line itself would name records the file does not hold.
  const char* listName = owner.GetTypeCode() == kTypeFamily ? "Unions" : "Occupations";
  std::erase_if(record.children, [&](const std::unique_ptr<Line>& line) { return EqualNoCaseA(line->tag, listName); });
  // The family's own marriage line (custom details the file gave the
  // marriage) is the first union's: one MARR line, not two.
  std::unique_ptr<Line> loose = owner.GetTypeCode() == kTypeFamily ? record.Take("MARR") : nullptr;
  for (IRuntimeObject* embedded : found->second) {
    if (embedded->GetTypeCode() == kTypeUnion) {
      AddMarriage(*embedded, record, loose.get());
      loose.reset();
    } else {
      AddOccupation(*embedded, record);
    }
  }
  if (loose) record.children.push_back(std::move(loose));
  if (owner.GetTypeCode() != kTypeFamily) return;
  // An annulment after the marriages, which now stand at the end.
  std::vector<std::unique_ptr<Line>> annulments;
  while (std::unique_ptr<Line> annulment = record.Take("ANUL")) annulments.push_back(std::move(annulment));
  size_t after = record.children.size();
  while (after > 0 && !EqualNoCaseA(record.children[after - 1]->tag, "MARR")) --after;
  for (auto& annulment : annulments)
    record.children.insert(record.children.begin() + static_cast<std::ptrdiff_t>(after++), std::move(annulment));
}

bool IsYes(const std::u16string& value);

// A line the family kept for its marriage (a custom detail the file gave,
// "MAP" under the marriage's "PLAC") joins the marriage's line of the same
// tag, when one of the two has no value of its own: one PLAC line, not two.
void MergeLine(Line& into, std::unique_ptr<Line> line) {
  for (auto& child : into.children) {
    if (!EqualNoCaseA(child->tag, line->tag) || (!child->value.empty() && !line->value.empty())) continue;
    if (child->value.empty()) child->value = std::move(line->value);
    for (auto& inner : line->children) MergeLine(*child, std::move(inner));
    return;
  }
  into.children.push_back(std::move(line));
}

// Details of an event as GEDCOM names them; the rest keep their element
// names (upper-cased), which the program's importer reads back.
void RenameEventDetails(Line& event) {
  for (auto& detail : event.children) {
    if (detail->renamed) continue;
    if (EqualNoCaseA(detail->tag, "Date")) detail->Rename("DATE");
    else if (EqualNoCaseA(detail->tag, "Source")) detail->Rename("SOUR");
  }
}

void GedcomWriter::AddMarriage(IRuntimeObject& marriage, Line& family, Line* familyLine) {
  CCollection* collection = m_global.GetCollection(kTypeUnion);
  if (!collection) return;
  auto line = std::make_unique<Line>();
  line->tag = "MARR";
  BuildRecord(marriage, *collection, *line);
  if (familyLine)
    for (auto& detail : familyLine->children) MergeLine(*line, std::move(detail));
  line->attributes.clear();  // its zqID: the family holds it
  line->renamed = true;
  std::unique_ptr<Line> divorce;
  std::unique_ptr<Line> annulment;
  for (auto it = line->children.begin(); it != line->children.end();) {
    Line& detail = **it;
    if (EqualNoCaseA(detail.tag, "Divorce")) {
      divorce = std::move(*it);
      it = line->children.erase(it);
      continue;
    }
    if (!detail.custom && EqualNoCaseA(detail.tag, "IsAnnulled")) {
      // An annulment is an event of the family in GEDCOM ("1 ANUL"), after
      // the marriage it ends.
      if (IsYes(detail.value)) {
        annulment = std::make_unique<Line>();
        annulment->Rename("ANUL");
        annulment->value = u"Y";
      }
      it = line->children.erase(it);
      continue;
    }
    if (EqualNoCaseA(detail.tag, "Type")) {
      // A religious marriage is what a bare MARR means; the others are
      // named in words, "Civil" as the importer reads it.
      static const char16_t* const kTypes[] = {nullptr, nullptr, u"Civil", u"ReligiousCivil", u"CommitmentCeremony",
                                               u"Other"};
      const std::u16string& type = detail.value;
      if (type == u"1" || type.empty()) {
        it = line->children.erase(it);
        continue;
      }
      if (type.size() == 1 && type[0] >= u'2' && type[0] <= u'5') detail.value = kTypes[type[0] - u'0'];
      // A kind the program has no name for keeps the file's word.
      if (std::unique_ptr<Line> word = detail.Take("Text"); word && !word->value.empty())
        detail.value = std::move(word->value);
      detail.Rename("TYPE");
    }
    ++it;
  }
  RenameEventDetails(*line);
  // An event without details says it took place.
  if (line->children.empty()) line->value = u"Y";
  family.children.push_back(std::move(line));
  // An annulment the file gave with details ("1 ANUL" "2 DATE ...") is the
  // family's line already: not a second one.
  for (const auto& child : family.children)
    if (annulment && child->renamed && child->tag == "ANUL") annulment.reset();
  if (annulment) family.children.push_back(std::move(annulment));
  if (divorce) {
    RenameEventDetails(*divorce);
    Line* div = nullptr;
    for (auto& child : family.children)
      if (EqualNoCaseA(child->tag, "DIV") || EqualNoCaseA(child->tag, "Divorce")) div = child.get();
    if (!div) {
      family.children.push_back(std::make_unique<Line>());
      div = family.children.back().get();
    }
    div->Rename("DIV");
    if (div->value == u"Y" && !divorce->children.empty()) div->value.clear();
    for (auto& detail : divorce->children) div->children.push_back(std::move(detail));
  }
}

// The group line of the header's place form in the document's record.
std::string_view PlaceFormGroup() {
  const std::string_view tag = kGedcomPlaceFormTag;
  return tag.substr(0, tag.find('.'));
}

void GedcomWriter::AddDivorce(IRuntimeObject& object, Line& record) {
  auto* family = dynamic_cast<CFamily*>(&object);
  if (!family || family->GetRelationType() != kRelationDivorced) return;
  for (const auto& child : record.children)
    if (EqualNoCaseA(child->tag, "DIV") || EqualNoCaseA(child->tag, "Divorce")) return;
  // A divorced couple whose divorce has no details: the event says so.
  auto divorce = std::make_unique<Line>();
  divorce->Rename("DIV");
  divorce->value = u"Y";
  record.children.push_back(std::move(divorce));
}

void GedcomWriter::AddOccupation(IRuntimeObject& occupation, Line& person) {
  CCollection* collection = m_global.GetCollection(kTypeOccupation);
  if (!collection) return;
  auto line = std::make_unique<Line>();
  line->tag = "OCCU";
  BuildRecord(occupation, *collection, *line);
  line->attributes.clear();
  line->renamed = true;
  // The title is the value of the line; the start its date.
  for (auto it = line->children.begin(); it != line->children.end();) {
    if (EqualNoCaseA((*it)->tag, "Title")) {
      line->value = std::move((*it)->value);
      it = line->children.erase(it);
      continue;
    }
    if (EqualNoCaseA((*it)->tag, "DateStart")) (*it)->Rename("DATE");
    ++it;
  }
  RenameEventDetails(*line);
  person.children.push_back(std::move(line));
}

void GedcomWriter::AssignIds() {
  PtrArray all;
  m_global.GetAllObjects(all);
  // IDs as readers compare them: ASCII letters case-blind.
  const auto key = [](std::u16string id) {
    for (char16_t& c : id)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return id;
  };
  std::unordered_set<std::u16string> taken;
  // The kept records' cross-references are the file's too: no other record
  // may take one.
  for (const std::u16string& xref : m_keptXrefs) taken.insert(key(xref.substr(1, xref.size() - 2)));
  std::vector<IRuntimeObject*> missing;
  for (void* item : all) {
    auto* object = static_cast<IRuntimeObject*>(item);
    auto* doc = dynamic_cast<CDocObject*>(object);
    if (!doc) continue;
    if (auto* link = dynamic_cast<CPedigreeLink*>(object)) {
      if (link->GetIndividual()) m_links[link->GetIndividual()].push_back(link);
      if (link->GetFamily()) m_links[link->GetFamily()].push_back(link);
    }
    std::u16string id = WideOfPacked(doc->GetId());
    // A record every other one can name: an object without an ID, or whose
    // ID an earlier record already carries (a cross-reference names one
    // record of the whole file), gets one for this file. Only kinds that
    // carry IDs do; pages, for one, go by their names.
    if (id.empty() || !taken.insert(key(id)).second) {
      CCollection* collection = m_global.GetCollection(object->GetTypeCode());
      if (collection && collection->GetDefinition(kPropId)) missing.push_back(object);
      continue;
    }
    m_ids.emplace(object, std::move(id));
  }
  uint32_t next = 1;
  for (IRuntimeObject* object : missing) {
    m_fileOnlyIds.insert(object);
    std::u16string id;
    do {
      const std::string digits = std::to_string(next++);
      std::string candidate(1, 'X');
      if (digits.size() < 5) candidate.append(5 - digits.size(), '0');
      candidate += digits;
      id.clear();
      AppendAscii(id, candidate);
    } while (!taken.insert(key(id)).second);
    m_ids.emplace(object, std::move(id));
  }
}

const std::u16string& GedcomWriter::IdOf(IRuntimeObject* object) {
  static const std::u16string kNone;
  auto found = m_ids.find(object);
  return found == m_ids.end() ? kNone : found->second;
}

void GedcomWriter::AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) {
  (void)query;
  m_referenced.push_back(&object);
  const std::u16string& id = IdOf(&object);
  if (id.empty()) return;
  TextBuffer packed;
  SetPackedFromWide(packed, CrossReference(&object).c_str());
  AppendPacked(packedOut, GetPacked(packed));
}

void GedcomWriter::AppendCrossReference(IRuntimeObject& object, const char* id, TextBuffer& packedOut) {
  (void)id;
  TextBuffer packed;
  SetPackedFromWide(packed, CrossReference(&object).c_str());
  AppendPacked(packedOut, GetPacked(packed));
}

void GedcomWriter::BuildRecord(IRuntimeObject& object, CCollection& collection, Line& record) {
  IObjectContainer& container = m_global;
  PtrArray definitions;
  collection.ListPersistent(definitions);
  // The record's own citations hold those of its events too: a citation
  // written under an event is not written again under the record, where a
  // reader would take it for a second one.
  std::vector<IRuntimeObject*> ownCitations;
  std::unordered_set<IRuntimeObject*> citedBelow;
  for (void* item : definitions) {
    const auto& definition = *static_cast<const CPropertyDef*>(item);
    // The ID stands in the record's first line; sub-objects (the custom
    // tag definitions) have no GEDCOM form the importer reads.
    if (definition.GetId() == kPropId || (definition.GetTypeWord() & kTypeSubObject)) continue;
    m_referenced.clear();
    TextBuffer text;
    container.GetPropertyText(object, definition.GetId(), kGetterFlags, text);
    const char* packed = GetPacked(text);
    if (IsPackedTextEmpty(packed)) continue;
    std::string_view name = definition.GetName();
    Line* current = &record;
    for (size_t point; (point = name.find('.')) != std::string_view::npos; name.remove_prefix(point + 1))
      current = current->Child(name.substr(0, point), definition.IsCustom());
    const bool parentOfCitation =
        collection.GetTypeId() == kTypeSourceCitation && definition.GetId() == Props::SourceCitation::kParent;
    if (definition.GetReferencedKind() == kTypeSourceCitation && !parentOfCitation && !m_referenced.empty()) {
      // Citations as GEDCOM gives them: a "SOUR" line each where the
      // property stands, naming the source, the page and the rest below.
      const std::vector<IRuntimeObject*> cited = std::move(m_referenced);
      m_referenced.clear();
      if (current == &record) {
        ownCitations.insert(ownCitations.end(), cited.begin(), cited.end());
      } else {
        for (IRuntimeObject* citation : cited) current->children.push_back(CitationLine(*citation));
        citedBelow.insert(cited.begin(), cited.end());
      }
      continue;
    }
    Line* line = (definition.GetTypeWord() & kTypeAttribute) ? current->Attribute(name) : current->Child(name);
    line->custom = definition.IsCustom();
    line->value = WideOfPacked(packed);
    // A custom line the file gave as a link ("2 FAMC @F5@") stays one.
    if (line->custom && line->value.size() > 2 && line->value.front() == u'@' && line->value.back() == u'@' &&
        line->value.find_first_of(u" @", 1) == line->value.size() - 1)
      line->crossReference = true;
    // Dates in the file's one form (capital months), whatever form the
    // object kept their text in.
    if (definition.GetValueType() == kValueTypeDate) {
      DateValue date;
      if (date.Parse(line->value)) {
        std::u16string formatted = GedcomDate(date);
        if (!formatted.empty()) line->value = std::move(formatted);
      }
    }
    if (!line->custom) line->crossReference = definition.IsReference() && !m_referenced.empty();
    // A value that names a record kept as the file wrote it ("1 TITL @R1@")
    // points at it still.
    if (!line->crossReference && !m_keptXrefs.empty() && m_keptXrefs.count(line->value)) line->crossReference = true;
    // A place is cited by its name as a user reads it (a place within
    // another with the enclosing place's), its record named by a
    // cross-reference below it.
    if (!definition.IsList() && definition.GetReferencedKind() == kTypePlace && !m_referenced.empty()) {
      // A value of several places ("Whittier, California" as two) names
      // each record, in the order of the names.
      std::u16string records;
      for (IRuntimeObject* place : m_referenced) {
        if (!records.empty()) records.push_back(u',');
        records += CrossReference(place);
      }
      TextBuffer shown;
      m_referenced.clear();
      container.GetPropertyText(object, definition.GetId(), 0, shown);
      line->value = WideOfPacked(GetPacked(shown));
      line->crossReference = false;
      if (m_forOtherPrograms) continue;
      Line* xref = line->Child("_XREF");
      xref->value = std::move(records);
      xref->renamed = true;
      xref->crossReference = true;
    }
  }
  for (IRuntimeObject* citation : ownCitations)
    if (!citedBelow.count(citation)) record.children.push_back(CitationLine(*citation));
  m_referenced.clear();
}

// A citation where it is cited: "SOUR @S1@" naming its source, its page,
// text and quality as GEDCOM names them, its other details below; a source
// cited without details is named alone.
std::unique_ptr<Line> GedcomWriter::CitationLine(IRuntimeObject& cited) {
  auto line = std::make_unique<Line>();
  line->Rename("SOUR");
  line->crossReference = true;
  PropertyValue parentValue;
  cited.GetProperty(Props::SourceCitation::kParent, parentValue, 0);
  IRuntimeObject* parent = parentValue.GetObject();
  if (!parent || !m_inlineCitations.count(&cited)) {
    line->value = CrossReference(&cited);
    return line;
  }
  line->value = CrossReference(parent);
  CCollection* collection = m_global.GetCollection(kTypeSourceCitation);
  if (!collection) return line;
  Line details;
  BuildRecord(cited, *collection, details);
  std::u16string derivedTitle;
  {
    TextBuffer title, where;
    IObjectContainer& container = m_global;
    container.GetPropertyText(*parent, Props::SourceCitation::kTitle, 0, title);
    container.GetPropertyText(cited, Props::SourceCitation::kWhereInSource, 0, where);
    derivedTitle = WideOfPacked(GetPacked(title)) + u" @ " + WideOfPacked(GetPacked(where));
  }
  for (auto& detail : details.children) {
    if (EqualNoCaseA(detail->tag, "Parent")) continue;
    if (EqualNoCaseA(detail->tag, "Title")) {
      // The title a citation takes from its source and page is no value of
      // its own; one the user gave it is the program's own line.
      if (detail->value == derivedTitle) continue;
      detail->tag = "_TITLE";
    }
    if (EqualNoCaseA(detail->tag, "WhereInSource")) {
      detail->Rename("PAGE");
    } else if (EqualNoCaseA(detail->tag, "QuotedText")) {
      auto data = std::make_unique<Line>();
      data->Rename("DATA");
      detail->Rename("TEXT");
      data->children.push_back(std::move(detail));
      line->children.push_back(std::move(data));
      continue;
    } else if (EqualNoCaseA(detail->tag, "ConfidenceLevel")) {
      // The four levels are GEDCOM's qualities 0 to 3.
      static const char16_t* const kLevels[] = {u"Unreliable", u"Questionable", u"Secondary", u"Primary"};
      for (int32_t n = 0; n < 4; ++n)
        if (detail->value == kLevels[n] || detail->value == std::u16string(1, static_cast<char16_t>(u'0' + n)) ||
            detail->value == u"1" + std::u16string(1, static_cast<char16_t>(u'0' + n)))
          detail->value.assign(1, static_cast<char16_t>(u'0' + n));
      detail->Rename("QUAY");
    }
    line->children.push_back(std::move(detail));
  }
  return line;
}

// The citations written where they are cited: those of a source (they have
// a parent) that an object cites. The others stay records of their own.
void GedcomWriter::CollectInlineCitations() {
  IObjectContainer& container = m_global;
  for (CCollection& collection : m_global.Collections()) {
    PtrArray definitions;
    collection.ListPersistent(definitions);
    std::vector<int32_t> citing;
    for (void* item : definitions) {
      const auto& definition = *static_cast<const CPropertyDef*>(item);
      if (definition.GetReferencedKind() == kTypeSourceCitation && definition.GetId() != Props::SourceCitation::kParent)
        citing.push_back(definition.GetId());
    }
    if (citing.empty()) continue;
    PtrArray objects;
    container.GetObjectsOfKind(objects, collection.GetTypeId());
    for (void* item : objects) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!object) continue;
      for (int32_t id : citing) {
        m_referenced.clear();
        TextBuffer text;
        container.GetPropertyText(*object, id, kGetterFlags, text);
        for (IRuntimeObject* cited : m_referenced) {
          if (cited->GetTypeCode() != kTypeSourceCitation) continue;
          PropertyValue parent;
          cited->GetProperty(Props::SourceCitation::kParent, parent, 0);
          IRuntimeObject* source = parent.GetObject();
          if (source && !IdOf(source).empty()) m_inlineCitations.insert(cited);
        }
      }
    }
  }
  m_referenced.clear();
}

// Whether a flag's text says yes.
bool IsYes(const std::u16string& value) {
  return !value.empty() && value != u"N" && value != u"n" && value != u"0" && value != u"No" && value != u"False";
}

// A person's lines as GEDCOM has them: the events by their tags, the
// baptism and the burial or cremation as events of their own (not inside
// birth and death), the name with its parts and the alternative names as
// further NAME lines, a death without details as "DEAT Y".
void GedcomWriter::MapIndividual(CIndividual* individual, Line& record) {
  std::vector<std::pair<Line*, std::unique_ptr<Line>>> after;  // lines to insert after another
  Line* death = nullptr;
  std::unique_ptr<Line> isDead = record.Take("IsDead");
  const auto bare = [](const Line& line) {
    return line.value.empty() && line.children.empty() && line.attributes.empty();
  };
  // A death line that held only the burial taken out of it: no event of its
  // own, which a reader would count. (A birth line stays: files give a bare
  // "1 BIRT" before a baptism, which the document keeps no other way.)
  std::vector<const Line*> emptied;
  for (auto& child : record.children) {
    const char* event = GedcomTagFromName(child->tag.c_str(), kGedcomEventTags);
    if (event != child->tag.c_str()) {
      child->Rename(event);
      for (auto& detail : child->children)
        if (EqualNoCaseA(detail->tag, "Age")) detail->Rename("AGE");
      if (std::strcmp(event, "BIRT") == 0) {
        if (std::unique_ptr<Line> baptism = child->Take("Baptism")) {
          baptism->Rename("CHR");
          after.emplace_back(child.get(), std::move(baptism));
        }
      } else if (std::strcmp(event, "DEAT") == 0) {
        death = child.get();
        if (std::unique_ptr<Line> disposition = child->Take("Disposition")) {
          // Burial is what BURI says; a cremation is CREM; other kinds are
          // a burial line that keeps its kind.
          bool cremation = false;
          for (auto* lines : {&disposition->attributes, &disposition->children}) {
            for (auto it = lines->begin(); it != lines->end(); ++it) {
              if (!EqualNoCaseA((*it)->tag, "Type")) continue;
              if ((*it)->value == u"2" || (*it)->value == u"Cremation") {
                cremation = true;
                lines->erase(it);
              }
              break;
            }
          }
          disposition->Rename(cremation ? "CREM" : "BURI");
          if (disposition->children.empty() && disposition->attributes.empty()) disposition->value = u"Y";
          after.emplace_back(child.get(), std::move(disposition));
        }
      }
    } else if (EqualNoCaseA(child->tag, "Name")) {
      child->Rename("NAME");
      SetGedcomName(*child);
      if (std::unique_ptr<Line> alternative = child->Take("Alternative")) {
        // One further name a line, each as GEDCOM gives a name that is
        // also known: "1 NAME ..." with "2 TYPE aka".
        std::u16string name;
        const auto add = [&] {
          if (name.empty()) return;
          auto line = std::make_unique<Line>();
          line->Rename("NAME");
          line->value = std::move(name);
          Line* kind = line->Child("TYPE");
          kind->Rename("TYPE");
          kind->value = u"aka";
          after.emplace_back(child.get(), std::move(line));
          name.clear();
        };
        for (char16_t c : alternative->value) {
          if (c == u'\r' || c == u'\n') add();
          else name.push_back(c);
        }
        add();
      }
      for (auto& part : child->children) {
        const char* tag = GedcomTagFromName(part->tag.c_str(), kGedcomNameTags);
        if (tag != part->tag.c_str()) part->Rename(tag);
        else if (EqualNoCaseA(part->tag, "Nick")) part->Rename("NICK");
      }
    } else if (EqualNoCaseA(child->tag, "Gender")) {
      // The gender's key: "M" and "F" are the sexes GEDCOM knows.
      const int32_t gender = individual ? individual->GetGender() : 0;
      if (gender == kGenderMale) child->value.assign(1, u'M');
      else if (gender == kGenderFemale) child->value.assign(1, u'F');
      if (!child->value.empty() && (child->value[0] == u'M' || child->value[0] == u'F')) child->Rename("SEX");
    }
  }
  // A person known dead (so marked by the file or the user, or with a
  // death date): the death event says it, with no details "Y". A burial
  // alone says no death: the person is not taken for dead by it.
  const bool dead = isDead && IsYes(isDead->value);
  if (death && !dead && bare(*death)) {
    emptied.push_back(death);
    death = nullptr;
  }
  if (dead) {
    if (!death) {
      record.children.push_back(std::make_unique<Line>());
      death = record.children.back().get();
      death->Rename("DEAT");
    }
  } else if (death) {
    // Details of a death the document does not count as a death (a file
    // gave a place, and no word, on its DEAT line): the importer reads a
    // DEAT line as one, and this line, after it, says otherwise.
    if (!isDead) {
      isDead = std::make_unique<Line>();
      isDead->tag = "IsDead";
    }
    isDead->value = u"N";
    record.children.push_back(std::move(isDead));
  } else if (isDead) {
    record.children.push_back(std::move(isDead));
  }
  if (death && death->children.empty() && death->value.empty()) death->value = u"Y";
  for (auto& [anchor, line] : after) {
    auto at = std::find_if(record.children.begin(), record.children.end(),
                           [anchor = anchor](const std::unique_ptr<Line>& l) { return l.get() == anchor; });
    size_t index = static_cast<size_t>(at - record.children.begin()) + 1;
    // After the anchor and what was already put after it.
    while (index < record.children.size() && record.children[index]->renamed &&
           (record.children[index]->tag == "CHR" || record.children[index]->tag == "BURI" ||
            record.children[index]->tag == "CREM" || record.children[index]->tag == "NAME"))
      ++index;
    record.children.insert(record.children.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  }
  std::erase_if(record.children, [&](const std::unique_ptr<Line>& line) {
    return std::find(emptied.begin(), emptied.end(), line.get()) != emptied.end();
  });
}

// The renaming of step by step: the record's own tables first, then the
// names every level shares, then upper case for the rest.
void GedcomWriter::MapRecord(IRuntimeObject& object, Line& record) {
  const int32_t type = object.GetTypeCode();
  if (type == kTypeIndividual) {
    auto* individual = dynamic_cast<CIndividual*>(&object);
    if (individual && !individual->IsHolder()) {
      // A further appearance: its own element names, upper-cased.
      record.Rename("_INDI");
    } else {
      record.Rename("INDI");
      MapIndividual(individual, record);
    }
  } else if (type == kTypeFamily) {
    record.Rename("FAM");
    // An annulment is an event of the family's own, after the marriage it
    // ends (where the importer reads "1 ANUL" from).
    std::vector<std::pair<size_t, std::unique_ptr<Line>>> annulments;
    for (size_t i = 0; i < record.children.size(); ++i) {
      auto& child = record.children[i];
      if (EqualNoCaseA(child->tag, "marriage")) {
        child->Rename("MARR");
        // The religious ceremony's details belong to the marriage itself.
        std::vector<std::unique_ptr<Line>> merged;
        for (auto& detail : child->children) {
          if (EqualNoCaseA(detail->tag, "religious")) {
            for (auto& inner : detail->children) {
              if (inner->custom && EqualNoCaseA(inner->tag, "annulled")) {
                inner->Rename("ANUL");
                if (inner->value.empty() && inner->children.empty()) inner->value = u"Y";
                annulments.emplace_back(i + 1, std::move(inner));
              } else {
                merged.push_back(std::move(inner));
              }
            }
          } else {
            merged.push_back(std::move(detail));
          }
        }
        child->children = std::move(merged);
      } else if (EqualNoCaseA(child->tag, "divorce")) {
        child->Rename("DIV");
      }
    }
    for (auto it = annulments.rbegin(); it != annulments.rend(); ++it)
      record.children.insert(record.children.begin() + static_cast<std::ptrdiff_t>(it->first), std::move(it->second));
  } else if (type == kTypeSourceCitation) {
    record.Rename("SOUR");
    // A source's short title, author and publication facts as GEDCOM names
    // them (the fields the importer reads those lines into): other programs
    // show them with the source.
    for (auto& child : record.children) {
      if (child->custom || child->renamed) continue;
      if (EqualNoCaseA(child->tag, "Description")) {
        child->Rename("ABBR");
      } else if (EqualNoCaseA(child->tag, "Originator")) {
        child->Rename("AUTH");
      } else if (EqualNoCaseA(child->tag, "Publication") && child->value.empty() && child->children.size() == 1 &&
                 EqualNoCaseA(child->children[0]->tag, "Publisher") && child->children[0]->children.empty()) {
        child->value = std::move(child->children[0]->value);
        child->children.clear();
        child->Rename("PUBL");
      }
    }
  }
}

void GedcomWriter::WriteValueLine(std::u16string& text, int32_t level, std::string_view tag,
                                  const std::u16string& value, bool doubleAt) {
  const std::vector<Piece> pieces = SplitValue(value, doubleAt);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int32_t at = i == 0 ? level : level + 1;
    AppendAscii(text, std::to_string(at));
    text.push_back(u' ');
    if (i == 0) AppendAscii(text, tag);
    else AppendAscii(text, pieces[i].cont ? "CONT" : "CONC");
    text.push_back(u' ');
    text += pieces[i].text;
    text += u"\r\n";
  }
}

// A custom tag of a line the file gave several times ("EVEN__2"): the tag
// of the line.
std::string_view RepeatedLineTag(std::string_view tag) {
  const size_t mark = tag.rfind(kRepeatedLineMark);
  const size_t digits = mark + sizeof kRepeatedLineMark - 1;
  if (mark == std::string_view::npos || mark == 0 || digits == tag.size() ||
      tag.find_first_not_of("0123456789", digits) != std::string_view::npos)
    return tag;
  return tag.substr(0, mark);
}

std::string GedcomWriter::WrittenTag(const Line& line) {
  if (line.keepCase) return std::string(line.custom ? RepeatedLineTag(line.tag) : line.tag);
  std::string tag(line.custom ? RepeatedLineTag(line.tag) : line.tag);
  bool standard = line.renamed;
  if (!standard) {
    standard = true;
    if (EqualNoCaseA(tag, "Place")) tag = "PLAC";
    else if (EqualNoCaseA(tag, "Comment")) tag = "NOTE";
    else if (EqualNoCaseA(tag, "Title")) tag = "TITL";
    else if (EqualNoCaseA(tag, "Date")) tag = "DATE";
    else standard = false;
  }
  std::string written = UpperAscii(tag);
  if (!standard && !line.custom) {
    // The program's own line: an extension tag, which GEDCOM keeps for a
    // program's own data.
    if (written.empty() || written[0] != '_') written.insert(0, 1, '_');
  } else if (!line.crossReference && IsPointerTag(written)) {
    written.insert(0, 1, '_');
  }
  return written;
}

void GedcomWriter::WriteLine(std::u16string& text, int32_t level, const Line& line) {
  const std::string written = WrittenTag(line);
  WriteValueLine(text, level, written, line.value, !line.crossReference);
  for (const auto& attribute : line.attributes) WriteLine(text, level + 1, *attribute);
  for (const auto& child : line.children) WriteLine(text, level + 1, *child);
}

bool GedcomWriter::HasChildLine(const CPedigreeLink& link) {
  return !link.IsParentLink() && link.GetFamily() && dynamic_cast<CIndividual*>(link.GetIndividual());
}

void GedcomWriter::WriteChildLinkDetails(std::u16string& text, CPedigreeLink& link) {
  CCollection* collection = m_global.GetCollection(kTypePedigreeLink);
  if (!collection || collection->CountCustomTags() == 0) return;
  Line record;
  BuildRecord(link, *collection, record);
  for (const auto& child : record.children)
    if (child->custom) WriteLine(text, 2, *child);
}

void GedcomWriter::WriteLinks(std::u16string& text, IRuntimeObject& object, std::vector<const Line*>* details) {
  auto found = m_links.find(&object);
  if (found == m_links.end() && !m_forOtherPrograms) return;
  const auto line = [&](const char* tag, IRuntimeObject* target, CPedigreeLink* childLink = nullptr) {
    if (!target) return;
    text += u"1 ";
    AppendAscii(text, tag);
    text.push_back(u' ');
    text += CrossReference(target);
    text += u"\r\n";
    if (childLink) WriteChildLinkDetails(text, *childLink);
    if (!details) return;
    for (auto it = details->begin(); it != details->end(); ++it) {
      if (!EqualNoCaseA((*it)->tag, tag) && !(EqualNoCaseA((*it)->tag, "husband") && std::strcmp(tag, "HUSB") == 0))
        continue;
      for (const auto& detail : (*it)->children) WriteLine(text, 2, *detail);
      details->erase(it);
      break;
    }
  };
  // Without the annex, a further appearance of a person has no record: its
  // links are the person's, named by the person's record, once each.
  const auto person = [&](IRuntimeObject* individual) -> IRuntimeObject* {
    auto* appearance = dynamic_cast<CIndividual*>(individual);
    return m_forOtherPrograms && appearance ? &appearance->Holder() : individual;
  };
  std::unordered_set<IRuntimeObject*> named[2];
  const auto once = [&](bool parent, IRuntimeObject* target) {
    return !m_forOtherPrograms || named[parent ? 1 : 0].insert(target).second;
  };
  const int32_t type = object.GetTypeCode();
  if (type == kTypeIndividual) {
    const auto families = [&](IRuntimeObject* appearance, const std::vector<CPedigreeLink*>& links) {
      for (CPedigreeLink* link : links)
        if (link->GetIndividual() == appearance && once(link->IsParentLink(), link->GetFamily()))
          line(link->IsParentLink() ? "FAMS" : "FAMC", link->GetFamily());
    };
    if (found != m_links.end()) families(&object, found->second);
    if (auto* individual = dynamic_cast<CIndividual*>(&object); m_forOtherPrograms && individual)
      for (CIndividual* appearance : individual->GetAppearances())
        if (auto links = m_links.find(appearance); appearance != &object && links != m_links.end())
          families(appearance, links->second);
  } else if (type == kTypeFamily && found != m_links.end()) {
    for (CPedigreeLink* link : found->second) {
      if (link->GetFamily() != &object || !link->IsParentLink()) continue;
      auto* parent = dynamic_cast<CIndividual*>(person(link->GetIndividual()));
      if (parent && once(true, parent)) line(parent->GetGender() == kGenderMale ? "HUSB" : "WIFE", parent);
    }
    for (CPedigreeLink* link : found->second) {
      if (link->GetFamily() != &object || link->IsParentLink()) continue;
      if (auto* child = dynamic_cast<CIndividual*>(person(link->GetIndividual())); child && once(false, child))
        line("CHIL", child, link);
    }
  }
}

// The text of the document's custom tag of that name (empty without it).
std::u16string DocumentTagText(CGlobal& global, const char* name) {
  CCollection* document = global.GetCollection(kTypeGlobal);
  const CPropertyDef* tag = document ? document->FindDefinitionByName(name) : nullptr;
  if (!tag) return {};
  TextBuffer value;
  static_cast<IObjectContainer&>(global).GetPropertyText(global, tag->GetId(), 0, value);
  return WideOfPacked(GetPacked(value));
}

// A kept line's level, cross-reference ("@R1@", empty when none) and tag,
// and where its value starts (npos without one).
struct KeptLineParts {
  std::u16string_view level, xref, tag;
  size_t value = std::u16string::npos;
};

KeptLineParts SplitKeptLine(std::u16string_view line) {
  KeptLineParts parts;
  size_t at = line.find(u' ');
  parts.level = line.substr(0, at);
  if (at == std::u16string_view::npos) return parts;
  ++at;
  if (at < line.size() && line[at] == u'@') {
    const size_t end = line.find(u' ', at);
    parts.xref = line.substr(at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at);
    if (end == std::u16string_view::npos) return parts;
    at = end + 1;
  }
  const size_t end = line.find(u' ', at);
  parts.tag = line.substr(at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at);
  if (end != std::u16string_view::npos) parts.value = end + 1;
  return parts;
}

// The lines of the records a document keeps by kGedcomRecordsTag.
std::vector<std::u16string> KeptLines(CGlobal& global) {
  const std::u16string kept = DocumentTagText(global, kGedcomRecordsTag);
  std::vector<std::u16string> lines;
  size_t at = 0;
  while (at < kept.size()) {
    size_t end = kept.find_first_of(u"\r\n", at);
    if (end == std::u16string::npos) end = kept.size();
    if (end > at) lines.emplace_back(kept, at, end - at);
    at = end + 1;
  }
  return lines;
}

void GedcomWriter::ReadKeptRecords() {
  m_keptLines = KeptLines(m_global);
  for (const std::u16string& line : m_keptLines) {
    const KeptLineParts parts = SplitKeptLine(line);
    if (parts.level == u"0" && parts.xref.size() > 2 && parts.xref.back() == u'@')
      m_keptXrefs.emplace(parts.xref);
  }
}

void GedcomWriter::WriteKeptRecords(std::u16string& text) {
  for (const std::u16string& line : m_keptLines) {
    const KeptLineParts parts = SplitKeptLine(line);
    const auto isAscii = [](char16_t c) { return c < 0x80; };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const std::u16string_view prefix = std::u16string_view(line).substr(0, parts.value);
    const bool ascii = std::all_of(prefix.begin(), prefix.end(), isAscii);
    const bool digits = !parts.level.empty() && std::all_of(parts.level.begin(), parts.level.end(), isDigit);
    if (parts.value == std::u16string::npos || line.size() - parts.value <= kGedcomValueLimit || !ascii || !digits) {
      text += line;
      text += u"\r\n";
      continue;
    }
    // A value longer than a line holds goes on CONC lines, as every value
    // does, its characters as the file wrote them ("@" single or doubled).
    const std::u16string value = line.substr(parts.value);
    // The prefix is ASCII (checked above).
    std::string tag;
    for (char16_t c : parts.xref) tag.push_back(static_cast<char>(c));
    if (!parts.xref.empty()) tag.push_back(' ');
    for (char16_t c : parts.tag) tag.push_back(static_cast<char>(c));
    int32_t level = 0;
    for (char16_t c : parts.level) level = std::min(level * 10 + (c - u'0'), 99);
    WriteValueLine(text, level, tag, value, false);
  }
}

void GedcomWriter::Write(std::u16string& text, uint32_t codePage, const PassOn& pass) {
  // About a megabyte of UTF-16 text at a time.
  constexpr size_t kPiece = size_t{1} << 19;
  ReadKeptRecords();
  AssignIds();
  FindEmbeddedRecords();
  ScopedReferenceTextWriter references(this);
  ScopedCrossReferenceWriter crossReferences(this);
  CollectInlineCitations();
  DateValue today;
  today.SetToday();
  std::u16string date;
  today.FormatInCalendar(date);
  const auto header = [&](const char* line, std::u16string_view value) {
    AppendAscii(text, line);
    text += value;
    text += u"\r\n";
  };
  std::u16string name, address, charset;
  AppendAscii(name, kProductFullName);
  AppendAscii(address, kMakerAddress);
  AppendAscii(charset, GedcomCharsetName(codePage));
  text += u"0 HEAD\r\n1 SOUR ";
  AppendAscii(text, kProductName);
  text += u"\r\n";
  header("2 NAME ", name);
  header("2 VERS ", u"3.0.0.7");
  header("2 CORP ", u"Zarquel");
  // The address belongs to the corporation, a level below it: readers
  // ignore it anywhere else.
  header("3 ADDR ", address);
  header("1 DATE ", date);
  header("1 CHAR ", charset);
  // The form as GEDCOM spells it: readers refuse the misspelt
  // "LINAGE-LINKED" as a form they do not support.
  text += u"1 GEDC\r\n2 VERS 5.5.1\r\n2 FORM LINEAGE-LINKED\r\n";
  if (const std::u16string form = DocumentTagText(m_global, kGedcomPlaceFormTag); !form.empty()) {
    text += u"1 PLAC\r\n";
    WriteValueLine(text, 2, "FORM", form, true);
  }

  IObjectContainer& container = m_global;
  std::u16string annex;
  for (CCollection& collection : m_global.Collections()) {
    PtrArray objects;
    container.GetObjectsOfKind(objects, collection.GetTypeId());
    for (void* item : objects) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!object) continue;
      if (m_isEmbedded.count(object) || m_inlineCitations.count(object)) continue;
      Line record;
      record.tag = collection.GetSingularElement();
      BuildRecord(*object, collection, record);
      MapRecord(*object, record);
      AddEmbeddedEvents(*object, record);
      AddDivorce(*object, record);
      // The header's place form is written in the header.
      if (object->GetTypeCode() == kTypeGlobal) {
        record.Take(PlaceFormGroup());
        // The kept records are written as records, after the others.
        record.Take(kGedcomRecordsTag);
      }
      AddAssociationsBelow(record);
      // A record's own citations after its events, as GEDCOM files have them.
      std::stable_partition(record.children.begin(), record.children.end(),
                            [](const std::unique_ptr<Line>& line) { return !(line->renamed && line->tag == "SOUR"); });
      const std::u16string& id = IdOf(object);
      const bool hasId = !id.empty() && dynamic_cast<CDocObject*>(object) != nullptr &&
                         object->GetTypeCode() != kTypeGlobal;
      if (!hasId) {
        // The program's own records without IDs (the document's settings,
        // its pages): in the annex, like any line.
        if (!m_forOtherPrograms) WriteLine(annex, 1, record);
        WriteLinks(text, *object);
        continue;
      }
      if (!record.renamed || record.tag.empty() || record.tag[0] == '_') {
        // A record of the program's own (a place, a pedigree link, a
        // further appearance of a person): in the annex with its ID.
        if (m_forOtherPrograms) continue;
        // A child's link keeps its custom lines under the family's CHIL line.
        if (auto* link = dynamic_cast<CPedigreeLink*>(object); link && HasChildLine(*link))
          std::erase_if(record.children, [](const std::unique_ptr<Line>& line) { return line->custom; });
        WriteValueLine(annex, 1, record.renamed ? record.tag : "_" + UpperAscii(record.tag), u"@" + id + u"@", false);
        if (m_fileOnlyIds.count(object)) annex += u"2 _FILEID Y\r\n";
        for (const auto& attribute : record.attributes) WriteLine(annex, 2, *attribute);
        for (const auto& child : record.children) WriteLine(annex, 2, *child);
        continue;
      }
      text += u"0 @";
      text += id;
      text += u"@ ";
      AppendAscii(text, record.tag);
      text += u"\r\n";
      // The record's lines GEDCOM defines (and the custom lines the file it
      // came from gave) stay in it; the program's own go to the annex, so
      // that another program meets them once, not as an unknown event or
      // note in every record.
      bool named = false;
      const auto name = [&] {
        if (named) return;
        named = true;
        WriteValueLine(annex, 1, "_OF", u"@" + id + u"@", false);
      };
      if (m_fileOnlyIds.count(object)) {
        name();
        annex += u"2 _FILEID Y\r\n";
      }
      std::vector<const Line*> linkDetails;
      const auto write = [&](Line& line) {
        // Custom details of a link line ("1 WIFE @I2@" "2 _PREF Y", kept as
        // the custom tag "WIFE._PREF") cannot go under the link lines, which
        // are made apart: the annex keeps them, under their own names.
        // The values an import could not place ("_GEDCOM_ERROR") are the
        // program's own notes on the file, not lines of it.
        bool own = line.custom && line.tag.rfind("_GEDCOM_ERROR", 0) == 0;
        if (line.custom && !line.crossReference && !line.children.empty() && line.value.empty()) {
          for (const char* link : {"HUSB", "WIFE", "CHIL", "FAMC", "FAMS", "husband"})
            if (EqualNoCaseA(line.tag, link)) own = line.keepCase = true;
          // A family has one line of each spouse: their details go under
          // it, where the file had them.
          if (own && (EqualNoCaseA(line.tag, "HUSB") || EqualNoCaseA(line.tag, "husband") ||
                      EqualNoCaseA(line.tag, "WIFE"))) {
            linkDetails.push_back(&line);
            return;
          }
        }
        const std::string tag = WrittenTag(line);
        if (!own) own = !tag.empty() && tag[0] == '_' && !line.custom;
        if (!own) {
          WriteLine(text, 1, line);
          return;
        }
        name();
        WriteLine(annex, 2, line);
      };
      for (const auto& attribute : record.attributes) write(*attribute);
      for (const auto& child : record.children) write(*child);
      WriteLinks(text, *object, &linkDetails);
      // Details of a spouse line the family no longer writes: the annex.
      for (const Line* line : linkDetails) {
        name();
        WriteLine(annex, 2, *line);
      }
      if (text.size() >= kPiece && !pass(text)) return;
    }
  }
  WriteKeptRecords(text);
  // The annex: one record of the program's own, which its importer puts
  // back in place ("1 _OF @I1@" lines of the record I1, and the program's
  // own records one a line).
  if (!annex.empty() && !m_forOtherPrograms) {
    text += u"0 _ZARQUEL\r\n";
    if (!pass(text)) return;
    text.swap(annex);
  }
  text += u"0 TRLR\r\n";
  pass(text);
}

}  // namespace

int32_t CountKeptGedcomRecords(CGlobal& global, std::string* kinds) {
  int32_t count = 0;
  std::vector<std::u16string_view> seen;
  const std::vector<std::u16string> lines = KeptLines(global);
  for (const std::u16string& line : lines) {
    const KeptLineParts parts = SplitKeptLine(line);
    if (parts.level != u"0") continue;
    ++count;
    if (!kinds || std::find(seen.begin(), seen.end(), parts.tag) != seen.end()) continue;
    if (!seen.empty()) *kinds += ", ";
    seen.push_back(parts.tag);
    *kinds += U16ToUtf8(parts.tag);
  }
  return count;
}

namespace {

// A cross-reference as readers compare them: without its at-signs, ASCII
// letters case-blind.
std::u16string XrefKey(std::u16string_view id) {
  if (id.size() > 2 && id.front() == u'@' && id.back() == u'@') id = id.substr(1, id.size() - 2);
  std::u16string key(id);
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return key;
}

bool IsXref(std::u16string_view text) {
  return text.size() > 2 && text.front() == u'@' && text.back() == u'@' &&
         text.find_first_of(u" @", 1) == text.size() - 1;
}

// The IDs of a tree's objects, as keys.
void CollectIdKeys(CGlobal& global, std::unordered_set<std::u16string>& keys) {
  PtrArray all;
  global.GetAllObjects(all);
  for (void* item : all) {
    auto* doc = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    if (doc && !IsPackedTextNullOrEmpty(doc->GetId())) keys.insert(XrefKey(WideOfPacked(doc->GetId())));
  }
}

// A name in the old one's manner (its letters, a number above every one
// those letters have yet) that no key holds.
std::u16string FreshXref(std::u16string_view old, std::unordered_set<std::u16string>& taken,
                         std::unordered_map<std::u16string, uint32_t>& counters) {
  std::u16string_view inner = old.substr(1, old.size() - 2);
  size_t letters = 0;
  while (letters < inner.size() && !(inner[letters] >= u'0' && inner[letters] <= u'9')) ++letters;
  std::u16string prefix(inner.substr(0, std::min<size_t>(letters, 20)));
  if (prefix.empty()) prefix = u"R";
  const std::u16string prefixKey = XrefKey(prefix);
  auto [counter, fresh] = counters.emplace(prefixKey, 0);
  uint32_t& next = counter->second;
  if (fresh) {
    for (const std::u16string& key : taken) {
      if (key.size() <= prefixKey.size() || key.size() > prefixKey.size() + 9 ||
          key.compare(0, prefixKey.size(), prefixKey) != 0)
        continue;
      uint32_t number = 0;
      bool digits = true;
      for (size_t i = prefixKey.size(); i < key.size() && digits; ++i) {
        digits = key[i] >= u'0' && key[i] <= u'9';
        number = number * 10 + static_cast<uint32_t>(key[i] - u'0');
      }
      if (digits) next = std::max(next, number);
    }
  }
  for (;;) {
    std::u16string name = prefix;
    AppendAscii(name, std::to_string(++next));
    if (taken.insert(XrefKey(name)).second) return u"@" + name + u"@";
  }
}

}  // namespace

std::vector<KeptRecordRename> MergeKeptGedcomRecords(CGlobal& target, CGlobal& source, const PtrArray& incoming) {
  std::vector<std::u16string> theirs = KeptLines(source);
  if (theirs.empty()) return {};
  const std::vector<std::u16string> ours = KeptLines(target);
  // What the target answers to; what neither may be given.
  std::unordered_set<std::u16string> answers;
  for (const std::u16string& line : ours)
    if (const KeptLineParts parts = SplitKeptLine(line); parts.level == u"0" && IsXref(parts.xref))
      answers.insert(XrefKey(parts.xref));
  // The target's objects (the incoming ones among them, under the IDs the
  // merge left them).
  CollectIdKeys(target, answers);
  std::unordered_set<std::u16string> taken = answers;
  for (const std::u16string& line : theirs)
    if (const KeptLineParts parts = SplitKeptLine(line); parts.level == u"0" && IsXref(parts.xref))
      taken.insert(XrefKey(parts.xref));
  std::unordered_map<std::u16string, std::u16string> renamed;
  std::unordered_map<std::u16string, uint32_t> counters;
  std::vector<KeptRecordRename> renames;
  for (const std::u16string& line : theirs) {
    const KeptLineParts parts = SplitKeptLine(line);
    if (parts.level != u"0" || !IsXref(parts.xref) || !answers.count(XrefKey(parts.xref))) continue;
    const std::u16string from(parts.xref);
    if (renamed.count(from)) continue;
    const std::u16string to = FreshXref(from, taken, counters);
    renamed.emplace(from, to);
    renames.push_back({U16ToUtf8(from), U16ToUtf8(to)});
  }
  if (!renamed.empty()) {
    // The records' own names and the values that point at them.
    for (std::u16string& line : theirs) {
      const KeptLineParts parts = SplitKeptLine(line);
      std::u16string value = parts.value == std::u16string::npos ? std::u16string() : line.substr(parts.value);
      const auto newName = renamed.find(std::u16string(parts.xref));
      const auto newValue = renamed.find(value);
      if (newName == renamed.end() && newValue == renamed.end()) continue;
      std::u16string rewritten(parts.level);
      rewritten += u' ';
      if (!parts.xref.empty()) {
        rewritten += newName != renamed.end() ? newName->second : std::u16string(parts.xref);
        rewritten += u' ';
      }
      rewritten += parts.tag;
      if (parts.value != std::u16string::npos) {
        rewritten += u' ';
        rewritten += newValue != renamed.end() ? newValue->second : value;
      }
      line = std::move(rewritten);
    }
    // The objects' values that name them ("1 TITL @R1@", a custom line).
    // Only those the target holds now: the merge frees the source's pages.
    PtrArray held;
    target.CountAll(held);
    const std::unordered_set<void*> holds(held.begin(), held.end());
    IObjectContainer& container = target;
    for (void* item : incoming) {
      if (!holds.count(item)) continue;
      auto* object = static_cast<IRuntimeObject*>(item);
      CCollection* collection = target.GetCollection(object->GetTypeCode());
      if (!collection) continue;
      PtrArray definitions;
      collection->ListPersistent(definitions);
      for (void* entry : definitions) {
        const auto& definition = *static_cast<const CPropertyDef*>(entry);
        if (definition.GetId() == kPropId || definition.IsReference() ||
            (definition.GetTypeWord() & kTypeSubObject))
          continue;
        TextBuffer text;
        container.GetPropertyText(*object, definition.GetId(), 0, text);
        const char* packed = GetPacked(text);
        if (IsPackedTextEmpty(packed)) continue;
        const auto found = renamed.find(WideOfPacked(packed));
        if (found == renamed.end()) continue;
        container.SetPropertyFromText(*object, definition.GetId(), U16ToUtf8(found->second).c_str(), 0);
      }
    }
  }
  std::u16string merged;
  const std::vector<std::u16string>& renamedTheirs = theirs;
  for (const std::vector<std::u16string>* lines : {&ours, &renamedTheirs}) {
    for (const std::u16string& line : *lines) {
      if (!merged.empty()) merged += u'\n';
      merged += line;
    }
  }
  CCollection* document = target.GetCollection(kTypeGlobal);
  if (!document) return renames;
  // The data object's image holds its object lists too: taken afresh after
  // the merge, it differs from the one at the close by the records alone.
  target.TakeSnapshot();
  target.History().NoteChange(&target);
  const CPropertyDef* tag = document->FindDefinitionByName(kGedcomRecordsTag);
  if (!tag) tag = document->AddCustomTag(kGedcomRecordsTag);
  const std::string utf8 = U16ToUtf8(merged);
  std::string packed = utf8;
  if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
    packed.insert(packed.begin(), '\xFE');
  static_cast<IObjectContainer&>(target).SetPropertyFromText(target, tag->GetId(), packed.c_str(), 0);
  // Taken over: the source keeps none of them.
  if (CCollection* theirsTags = source.GetCollection(kTypeGlobal))
    if (const CPropertyDef* sourceTag = theirsTags->FindDefinitionByName(kGedcomRecordsTag))
      static_cast<IObjectContainer&>(source).SetPropertyFromText(source, sourceTag->GetId(), "", 0);
  return renames;
}

std::string GedcomCharsetName(uint32_t codePage) {
  if (codePage == kCodePageAnsel) return "ANSEL";
  if (codePage == 1252) return "ANSI";
  return CodePageName(codePage == 0 ? 65001 : codePage);
}

namespace {

// Appends what it is given to a text buffer, as the whole text was before
// it was passed on in pieces.
class AppendingSink final : public XmlSink {
 public:
  explicit AppendingSink(TextBuffer& out) : m_out(out) {}
  uint32_t Write(const char* text, int32_t length) override {
    if (length > 0) m_out.Append(text, length);
    return 0;
  }
  uint32_t Finish() override { return 0; }

 private:
  TextBuffer& m_out;
};

// The fixed date settings for as long as the export runs, however it ends.
class FixedDates {
 public:
  FixedDates() { UseFixedDateSettings(m_saved, true); }
  ~FixedDates() { SetDateSettings(m_saved); }
  FixedDates(const FixedDates&) = delete;
  FixedDates& operator=(const FixedDates&) = delete;

 private:
  DateSettings m_saved;
};

}  // namespace

uint32_t WriteGedcomTo(CGlobal& global, XmlSink& sink, uint32_t mode, bool ansel) {
  uint32_t codePage = mode & kWriteCodePageMask;
  if (codePage == 0) codePage = 65001;
  // ANSEL asked for with another code page would convert bytes of that code
  // page as if they were Windows-1252: ANSEL is the code page then.
  if (ansel) codePage = kCodePageAnsel;
  const uint32_t target = codePage == kCodePageAnsel ? 1252 : codePage;
  // Each piece converted as the whole text would be: the pieces end with
  // whole lines, and only the first carries a byte-order mark.
  uint32_t result = kWriteOk;
  uint32_t byteOrderMark = mode & kWriteByteOrderMark;
  uint32_t sinkError = 0;
  TextBuffer piece;
  const auto pass = [&](std::u16string& text) {
    piece.Clear();
    piece.Assign(text.data(), static_cast<int32_t>(text.size() * sizeof(char16_t)));
    text.clear();
    const uint32_t converted = ConvertTextToCodePage(piece, target | std::exchange(byteOrderMark, 0));
    if (converted == kWriteAlphabetMissing || result == kWriteOk) result = converted;
    if (codePage == kCodePageAnsel) AnsiToAnsel(piece);
    sinkError = sink.Write(piece.CStr(), piece.GetLength());
    return sinkError == 0;
  };
  {
    FixedDates dates;
    std::u16string text;
    GedcomWriter writer(global, (mode & kWriteGedcomForOtherPrograms) != 0);
    writer.Write(text, codePage, pass);
  }
  const uint32_t finished = sink.Finish();
  if (!sinkError) sinkError = finished;
  return sinkError ? sinkError : result;
}

uint32_t WriteGedcom(CGlobal& global, TextBuffer& out, uint32_t mode, bool ansel) {
  out.Clear();
  AppendingSink sink(out);
  return WriteGedcomTo(global, sink, mode, ansel);
}
