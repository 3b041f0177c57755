/*
 * Reads a dictionary of replacement texts from XML and puts them in force for the current thread.
 * SkinDictionary parses the document and keeps pointers to its sections; SkinTextContext starts
 * from the default texts, copies over them what the dictionary gives, and then installs its own
 * members as the thread's date phrases, enumeration texts and report texts. It remembers what was
 * installed before and puts that back on restore or destruction. Contexts on one thread must
 * therefore be undone in reverse order, and on the thread that applied them.
 */
#include "report/SkinTexts.h"

#include <utility>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"

namespace {

// The report texts in force on this thread; null stands for the built-in ones.
thread_local const ReportTexts* t_reportTexts = nullptr;

const ReportTexts& BuiltInReportTexts() {
  static const ReportTexts texts;
  return texts;
}

// The first child element (kept comments aside) of that name, case-blind.
const XmlNode* ChildElement(const XmlNode* node, const char* name) {
  // A null parent gives null, so lookups can be chained through sections the dictionary leaves
  // out.
  if (!node) return nullptr;
  for (const XmlNode* child = node->firstChild; child; child = child->next)
    if (!child->IsComment() && child->HasName() && XmlNamesEqual(child->name, name)) return child;
  return nullptr;
}

// The text an entry gives: its attribute T, else its own character data.
const char* EntryText(const XmlNode* entry) {
  if (!entry) return nullptr;
  if (const char* t = entry->GetAttribute("T")) return t;
  return entry->value;
}

// A missing or empty entry returns false and leaves the target alone, so the default already in it
// stays; a dictionary cannot blank a text this way.
bool Take(const XmlNode* parent, const char* name, std::u16string& target) {
  const char* text = EntryText(ChildElement(parent, name));
  if (!text || !*text) return false;
  target = Utf8ToU16(text);
  return true;
}

bool TakeUtf8(const XmlNode* parent, const char* name, std::string& target) {
  const char* text = EntryText(ChildElement(parent, name));
  if (!text || !*text) return false;
  target = text;
  return true;
}

void TakeForms(const XmlNode* parent, DateTemplateSet& set) {
  if (!parent) return;
  Take(parent, "FmtYMD", set.ymd);
  Take(parent, "FmtYM", set.ym);
  Take(parent, "FmtY", set.y);
  Take(parent, "FmtMD", set.md);
}

// A display text as the enumeration tables hold them: ASCII as it is,
// anything else as PackedText (0xFE then UTF-8).
std::string AsPacked(const char* utf8) {
  std::string text(utf8);
  // The bytes are read as unsigned because, where char is signed, those of 0x80 and up would be
  // negative and never pass the test. One such byte marks the whole text: "Fils" stays as it is,
  // "Père" gets the prefix in front of all its UTF-8.
  for (unsigned char c : text)
    if (c >= 0x80) return std::string(1, static_cast<char>(kPackedUtf8)) + text;
  return text;
}

}  // namespace

// Starts with Clear because the section pointers lead into the document about to be replaced. They
// are set again only after the parse and the root check succeed, so a failed load leaves them null
// and m_error filled.
bool SkinDictionary::Load(std::string_view text) {
  Clear();
  m_document.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  // Phrases begin and end with the spaces that join them to their neighbours.
  m_document.SetFlags(m_document.GetFlags() | kXmlKeepWhiteSpace);
  ErrorInfo errors;
  if (m_document.Parse(errors) != 0) {
    m_error = "The dictionary is not well-formed XML";
    return false;
  }
  const XmlNode* root = m_document.Root()->FindSingleRoot("Dictionary");
  if (!root) {
    m_error = "The dictionary's root element is not <Dictionary>";
    // Clears only the document; the class's own Clear would also wipe the message just set.
    m_document.Clear();
    return false;
  }
  m_root = root;
  // Each section is optional and its pointer may be null, which the readers of these sections
  // check for.
  m_enumerations = ChildElement(root, "Enumerations");
  m_reportGenerator = ChildElement(root, "ReportGenerator");
  m_dateFormatting = ChildElement(root, "DateFormatting");
  return true;
}

void SkinDictionary::Clear() {
  m_root = m_enumerations = m_reportGenerator = m_dateFormatting = nullptr;
  m_error.clear();
  m_document.Clear();
}

// Reads only the attribute T, without EntryText's fall back to character data. The pointer comes
// from the parsed node and is not a copy, so it must not be kept past the next Load or Clear.
const char* SkinDictionary::GetReportText(const char* name) const {
  const XmlNode* entry = ChildElement(m_reportGenerator, name);
  return entry ? entry->GetAttribute("T") : nullptr;
}

const ReportTexts& GetReportTexts() { return t_reportTexts ? *t_reportTexts : BuiltInReportTexts(); }

SkinTextContext::~SkinTextContext() { RestoreSkinTexts(); }

// Does nothing unless texts are installed, so a second call is harmless. If context A is applied
// and then B, restoring A first goes wrong: B's later restore would put back pointers into A,
// which may be gone by then.
void SkinTextContext::RestoreSkinTexts() {
  if (!m_installed) return;
  SetThreadDatePhrases(m_previousPhrases);
  SetThreadEnumTextOverride(m_previousEnums);
  t_reportTexts = m_previousTexts;
  m_installed = false;
}

void SkinTextContext::ApplySkinTexts(const SkinDictionary* dictionary) {
  // Must come first: the thread may still point at the members reset below, and the pointers saved
  // at the end would otherwise be this context's own.
  RestoreSkinTexts();
  m_phrases = DatePhrases{};
  m_texts = ReportTexts{};
  m_rows.clear();
  // Without a loaded dictionary nothing is installed, and the thread keeps the texts that were in
  // force before this context.
  if (!dictionary || !dictionary->IsLoaded()) return;
  ApplyEnumerations(dictionary->Enumerations());
  if (const XmlNode* generator = dictionary->ReportGenerator()) {
    TakeUtf8(generator, "_NoName", m_texts.noName);
    TakeUtf8(generator, "_Husband", m_texts.husband);
    TakeUtf8(generator, "_Wife", m_texts.wife);
    Take(generator, "_FmtHusbandAndWife", m_texts.fmtHusbandAndWife);
    Take(generator, "_FmtPlaceNarrative", m_texts.fmtPlaceNarrative);
  }
  ApplyDates(dictionary->DateFormatting());
  // Installed last, when every text is filled in. The thread gets pointers to members of this
  // object, so it must stay where it is until restored.
  m_previousPhrases = SetThreadDatePhrases(&m_phrases);
  m_previousEnums = SetThreadEnumTextOverride(this);
  m_previousTexts = std::exchange(t_reportTexts, &m_texts);
  m_installed = true;
}

// Walks the program's own tables rather than the dictionary, so entries with unknown keys are
// ignored and rows without an entry keep their built-in text.
void SkinTextContext::ApplyEnumerations(const XmlNode* enumerations) {
  if (!enumerations) return;
  for (const EnumTableInfo& info : AllEnumTables()) {
    const XmlNode* section = ChildElement(enumerations, info.name);
    if (!section) continue;
    // The empty key's text: its own element, else the section's "_Blank".
    const char* blank = EntryText(ChildElement(section, "_Blank"));
    if (!blank || !*blank) blank = section->GetAttribute("_Blank");
    // A row with a null key ends the table; an empty key is an ordinary row, served by the blank
    // text.
    for (const EnumEntry* row = info.table; row->key; ++row) {
      if (!row->text) continue;
      const char* text = nullptr;
      if (!*row->key) {
        text = blank;
      } else {
        // The search goes on past a matching entry that gives no text at all, but stops at one
        // with an empty text, which is then not stored.
        for (const XmlNode* entry = section->firstChild; entry && !text; entry = entry->next)
          if (!entry->IsComment() && entry->HasName() && XmlNamesEqual(EnumKeyOfXmlElement(entry), row->key))
            text = EntryText(entry);
      }
      // The row's address is the key, so RowText must be asked with the same table row, not a copy
      // of it.
      if (text && *text) m_rows[row] = AsPacked(text);
    }
  }
}

void SkinTextContext::ApplyDates(const XmlNode* formatting) {
  if (!formatting) return;
  Take(formatting, "FmtDateShort", m_phrases.shortFormat);
  Take(formatting, "FmtDateLong", m_phrases.longFormat);
  TakeForms(ChildElement(formatting, "FmtDateNarrative"), m_phrases.narrative);
  if (const XmlNode* span = ChildElement(formatting, "FmtTimeSpan")) {
    DateSpanWords& words = m_phrases.span;
    Take(span, "FmtYMD", words.joinYMD);
    Take(span, "FmtYM", words.joinYM);
    // The year-and-day join has no entry of its own here and follows FmtMD; without that entry
    // both keep their defaults.
    if (Take(span, "FmtMD", words.joinMD)) words.joinYD = words.joinMD;
    Take(span, "FmtYear", words.year);
    Take(span, "FmtYears", words.years);
    Take(span, "FmtMonth", words.month);
    Take(span, "FmtMonths", words.months);
    Take(span, "FmtDay", words.day);
    Take(span, "FmtDays", words.days);
  }
  if (const XmlNode* range = ChildElement(formatting, "FmtDateRange")) {
    Take(range, "FmtSince", m_phrases.since);
    Take(range, "FmtUntil", m_phrases.until);
    Take(range, "FmtFromTo", m_phrases.fromTo);
    // The date forms of a range stand beside FmtSince and the others in the same element, so the
    // same node is passed on.
    TakeForms(range, m_phrases.range);
  }
}

// Null means the dictionary gave no text for this row. The table is not needed, as the row's
// address alone identifies it. The pointer is into m_rows, which the next ApplySkinTexts clears.
const char* SkinTextContext::RowText(const EnumEntry* /*table*/, const EnumEntry& row) const {
  const auto found = m_rows.find(&row);
  return found == m_rows.end() ? nullptr : found->second.c_str();
}
