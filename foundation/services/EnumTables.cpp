/*
 * Looks up, displays and writes out tables of id, key and text rows, walking each one linearly
 * until the row with a null key. A text for display goes through EnumDisplayText, which asks the
 * calling thread's override, then the dictionary section named by the end row, then the row
 * itself; lists, combo boxes and menus are filled from that result. FillCombo holds the selection
 * rules that the combo variants share. WriteEnumTableXml takes the rows' own texts and bypasses
 * both override and dictionary. The registry connects names to tables, and its first use also
 * builds the country table.
 */
#include "foundation/services/EnumTables.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/services/ControlSeam.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNames.h"
#include "foundation/xml/XmlNode.h"

namespace {

// Both bytes go through the fold table, so "married" equals "Married". A prefix does not match:
// "X" against "XX" fails when the terminator meets the second X. Neither pointer may be null.
bool KeyEquals(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a);
    const auto y = static_cast<unsigned char>(*b);
    if (kCaseFold[x] != kCaseFold[y]) return false;
    if (x == 0) return true;
  }
}

const char* SkipUtf8Marker(const char* text) {
  return text && static_cast<uint8_t>(text[0]) == kPackedUtf8 ? text + 1 : text;
}

// Texts made for display (dictionary texts with the PackedText marker) are
// kept for the life of the process: callers hold them like the tables' own
// texts. There are only as many as distinct dictionary texts shown.
const char* Intern(std::string text) {
  static std::mutex lock;
  static std::unordered_set<std::string> pool;
  // The pool is shared by all threads, so the lock covers the insert.
  std::lock_guard<std::mutex> hold(lock);
  // The set's nodes stay in place when it rehashes and nothing is erased, so the returned pointer
  // stays valid. A text already present yields its first copy.
  return pool.insert(std::move(text)).first->c_str();
}

// A UTF-8 dictionary text as a display text: as it is when it is ASCII (and
// cannot be mistaken for a marker), else behind the UTF-8 marker.
const char* AsDisplayText(const char* utf8) {
  bool ascii = true;
  for (const char* p = utf8; *p; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
  // An ASCII text is returned as the caller's own pointer, without a copy. Otherwise a text such
  // as the bytes C3 A9 enters the pool as FE C3 A9.
  if (ascii) return utf8;
  std::string marked(1, '\xFE');
  marked += utf8;
  return Intern(marked);
}

// The dictionary text of a key of a named table (the empty key as
// "_Blank"), UTF-8; null when there is none.
const char* DictionaryText(const char* enumName, const char* key) {
  // A table whose end row has no text arrives here with a null name, so the dictionary is never
  // asked and callers fall back to the table's own texts.
  if (!enumName || !*enumName || !key) return nullptr;
  const char* text = GetDictionaryTextAttr(enumName, *key ? key : "_Blank");
  // An empty dictionary text counts as missing, so that callers use their fallback instead of
  // showing a blank.
  return text && *text ? text : nullptr;
}

std::u16string DisplayTextToWide(const char* text) {
  if (IsPackedTextNullOrEmpty(text)) return {};
  // The decoded size is in bytes; halving it gives UTF-16 units, and one more unit is added as
  // room. The resize below cuts the string to the units reported by the decoder.
  std::u16string wide(static_cast<size_t>(PackedTextDecodedSize(text)) / 2 + 1, u'\0');
  int32_t units = 0;
  DecodePackedText(wide.data(), text, &units);
  wide.resize(static_cast<size_t>(units));
  return wide;
}

bool CanBeElementName(const char* key) {
  if (!IsValidXmlName(key) || std::strchr(key, ':')) return false;
  auto folded = [key](int i) { return kCaseFold[static_cast<unsigned char>(key[i])]; };
  // The tests stop at the first mismatch, so a key shorter than three letters is never read past
  // its terminator.
  return !(folded(0) == 'x' && folded(1) == 'm' && folded(2) == 'l');
}

void AppendAttributeText(std::u16string& out, const char* displayText) {
  HtmlEncodeTo(out, DisplayTextToWide(displayText), 0);
}

// leadingItem is the index of an item the caller has already added, and it counts only when
// hasLeadingItem is true. Rows are added first, and the selection is settled afterwards.
void FillCombo(HWND combo, const EnumEntry* table, int32_t selectedId, int32_t leadingItem, bool hasLeadingItem) {
  int32_t selected = -1;
  if (table) {
    for (const EnumEntry* row = table; row->key; ++row) {
      const char* text = EnumDisplayText(*row, table);
      if (IsPackedTextNullOrEmpty(text)) continue;
      const int32_t index = ComboAddPackedItem(combo, text, row->id);
      // With several listed rows of one id the first keeps the selection. A listed row with id 0
      // therefore also wins over the leading item.
      if (row->id == selectedId && selected < 0) selected = index;
    }
  }
  if (selectedId < 0) return;
  if (selected < 0 && hasLeadingItem && selectedId == 0) {
    // The value is unset: the leading item (data 0) stands for it.
    selected = leadingItem;
  } else if (selected < 0 && table) {
    // No listed row has the id. For FamilyRelation 31 the row "Liaison" has no text, so its
    // translation is tried first, then the key itself. The added item carries selectedId as data,
    // so the value stays selectable.
    const char* text = nullptr;
    for (const EnumEntry* row = table; row->key && !text; ++row)
      if (row->id == selectedId)
        if (const char* d = DictionaryText(EnumTableName(table), row->key)) text = AsDisplayText(d);
    // Rows with an empty key are passed over, as they would give an item without a visible name.
    for (const EnumEntry* row = table; row->key && !text; ++row)
      if (row->id == selectedId && *row->key) text = row->key;
    selected = ComboAddPackedItem(combo, text ? text : "<Other>", selectedId);
  } else if (selected < 0) {
    selected = ComboAddPackedItem(combo, "<Other>", selectedId);
  }
  ComboSetCurSel(combo, selected);
}

}  // namespace

// ---------------------------------------------------------------------------
// The registry of tables

std::span<const EnumTableInfo> AllEnumTables() {
  // Built on the first call and kept, so the returned span stays valid. The names are matched in
  // this order, and two names may share one table.
  static const std::vector<EnumTableInfo> tables = {
      {"ObjectSize", Enums::ObjectSize, true},
      {"Gender", Enums::Gender, true},
      {"CauseOfDeath", Enums::CauseOfDeath, true},
      {"BloodType", Enums::BloodType, true},
      {"CeremonyType", Enums::CeremonyType, true},
      {"Officiator", Enums::Officiator, true},
      {"YesNoUnknown", Enums::YesNoUnknown, true},
      {"BodyDisposition", Enums::BodyDisposition, true},
      {"MedicalSymbol", Enums::MedicalSymbol, true},
      {"HyperlinkAction", Enums::HyperlinkAction, true},
      {"FamilyLine", Enums::FamilyLine, true},
      {"FamilyRelation", Enums::FamilyRelation, true},
      {"MarriageType", Enums::MarriageType, true},
      {"HusbandOrWife", Enums::HusbandOrWife, true},
      {"PedigreeLink", Enums::PedigreeLink, true},
      {"PlaceCategory", Enums::PlaceCategory, true},
      {"PlacePrefix", Enums::PlacePrefix, true},
      {"EducationTermination", Enums::EducationTermination, true},
      {"StudyType", Enums::StudyType, true},
      {"IndustrySector", Enums::IndustrySector, true},
      {"WorkType", Enums::WorkType, true},
      {"OccupationTermination", Enums::OccupationTermination, true},
      {"OccupancyType", Enums::OccupancyType, true},
      {"SourceMediaType", Enums::SourceMediaType, true},
      {"ConfidenceLevel", Enums::ConfidenceLevel, true},
      {"EmotionalLink", Enums::EmotionalLink, true},
      {"TwinLink", Enums::TwinLink, true},
      {"TextAlignmentHorizontal", Enums::TextAlignmentHorizontal, true},
      {"TextAlignmentVertical", Enums::TextAlignmentVertical, true},
      {"PatternLine", Enums::PatternLine, true},
      {"SocialConnection", Enums::SocialConnection, true},
      {"Country", Enums::Country(), true},
      {"CollaborationPermission", Enums::CollaborationPermission, true},
      {"SexualOrientation", Enums::SexualOrientation, false},
      {"TransgenderDirection", Enums::TransgenderDirection, false},
      {"Immigration", Enums::Immigration, false},
      {"SpecialSymbol", Enums::Immigration, false},  // the special symbols' property names it so
      {"EducationLevel", Enums::EducationLevel, false},
      {"EducationCompletion", Enums::EducationCompletion, false},
      {"EducationAchievementLegacy", Enums::EducationCompletion, false},  // the achievements of old files
      {"Industry", Enums::Industry, false},
      {"LetterCode", Enums::LetterCode, false},
      {"ArrowStyle", Enums::ArrowStyle, false},
  };
  return tables;
}

const EnumEntry* FindEnumTable(const char* name) {
  if (!name) return nullptr;
  for (const EnumTableInfo& info : AllEnumTables())
    if (KeyEquals(info.name, name)) return info.table;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The table itself

int32_t EnumTableRowCount(const EnumEntry* table) {
  // Relies on the end row: a table without a null key would be read past its end.
  int32_t n = 0;
  if (table)
    while (table[n].key) ++n;
  return n;
}

size_t EnumTableSize(const EnumEntry* table) {
  // The end row is counted too: Gender has four rows, which gives 5 * sizeof(EnumEntry).
  return table ? (static_cast<size_t>(EnumTableRowCount(table)) + 1) * sizeof(EnumEntry) : 0;
}

const char* EnumTableName(const EnumEntry* table) { return table ? table[EnumTableRowCount(table)].text : nullptr; }

// ---------------------------------------------------------------------------
// Lookups

const char* EnumKeyFromId(int32_t id, const EnumEntry* table) {
  // The first row wins, so the key meant for writing must stand before its extra keys.
  // FamilyRelation 7 gives "Engagement", not "Engaged".
  if (table)
    for (const EnumEntry* row = table; row->key; ++row)
      if (row->id == id) return row->key;
  return "";
}

namespace {
// A borrowed pointer, one per thread; nothing here frees it.
thread_local const IEnumTextOverride* t_enumOverride = nullptr;

const char* OverriddenText(const EnumEntry* table, const EnumEntry& row) {
  return t_enumOverride ? t_enumOverride->RowText(table, row) : nullptr;
}
}  // namespace

// Returning the previous override lets a caller put it back afterwards, so installations can nest.
const IEnumTextOverride* SetThreadEnumTextOverride(const IEnumTextOverride* texts) noexcept {
  const IEnumTextOverride* previous = t_enumOverride;
  t_enumOverride = texts;
  return previous;
}

const char* EnumTextFromId(int32_t id, const EnumEntry* table) {
  if (!table) return "";
  const EnumEntry* first = nullptr;
  for (const EnumEntry* row = table; row->key; ++row) {
    if (row->id != id) continue;
    // The override is asked for every row with the id until a text is found, including rows that
    // have no text of their own.
    if (const char* own = OverriddenText(table, *row)) return own;
    if (row->text) return row->text;
    // Only remembered: a later row with the same id may still have a text.
    if (!first) first = row;
  }
  if (!first) return "";
  // An id kept only for reading ("Liaison"): its dictionary text, else its key.
  if (const char* d = DictionaryText(EnumTableName(table), first->key)) return AsDisplayText(d);
  return first->key;
}

const char* EnumTranslatedTextFromId(int32_t id, const EnumEntry* table, const char* enumName) {
  // A row without a translation does not end the search, since another key of the same id may have
  // one. The result is plain UTF-8 without the marker, and enumName comes from the caller, so
  // tables with an unnamed end row work too.
  if (table)
    for (const EnumEntry* row = table; row->key; ++row)
      if (row->id == id)
        if (const char* d = DictionaryText(enumName, row->key)) return d;
  return "";
}

int32_t EnumIdFromKey(const char* key, const EnumEntry* table) {
  // Tested before the table, so an empty key gives 0 even for a null table, while an unknown key
  // gives -1.
  if (!key || !*key) return 0;
  if (table)
    for (const EnumEntry* row = table; row->key; ++row)
      if (KeyEquals(row->key, key)) return row->id;
  return -1;
}

int32_t EnumIdFromKeyOrText(const char* text, const EnumEntry* table) {
  if (!table) return -1;
  const int32_t id = EnumIdFromKey(text, table);
  if (id >= 0) return id;
  // The text is neither null nor empty here, because those cases returned 0 above. Only the rows'
  // own texts are compared, not translations: "Legal separation" is no FamilyRelation key but
  // matches a text and gives 3.
  const char* wanted = SkipUtf8Marker(text);
  for (const EnumEntry* row = table; row->key; ++row)
    if (row->text && KeyEquals(SkipUtf8Marker(row->text), wanted)) return row->id;
  return -1;
}

const char* EnumTextFromKey(const char* key, const EnumEntry* table) {
  if (!key || !table) return nullptr;
  for (const EnumEntry* row = table; row->key; ++row)
    if (KeyEquals(row->key, key)) return row->text ? row->text : EnumTextFromId(row->id, table);
  return nullptr;
}

const char* EnumDisplayText(const EnumEntry& row, const EnumEntry* table) {
  // Extra keys leave here before the override is asked, which keeps them out of lists and menus.
  if (!row.text) return nullptr;
  if (const char* own = OverriddenText(table, row)) return own;
  if (const char* d = DictionaryText(EnumTableName(table), row.key)) return AsDisplayText(d);
  return row.text;
}

// ---------------------------------------------------------------------------
// Controls and menus

void FillListFromEnum(HWND list, const EnumEntry* table) {
  if (!table) return;
  for (const EnumEntry* row = table; row->key; ++row) {
    const char* text = EnumDisplayText(*row, table);
    if (!IsPackedTextNullOrEmpty(text)) ListAddItem(list, text, row->id);
  }
}

void FillComboFromEnum(HWND combo, const EnumEntry* table, int32_t selectedId) {
  FillCombo(combo, table, selectedId, -1, false);
}

void FillComboFromEnumWithBlank(HWND combo, const EnumEntry* table, int32_t selectedId) {
  // The blank item goes in first, and its index is passed on so that an unset value can select it.
  const int32_t blank = ComboAddPackedItem(combo, "", 0);
  FillCombo(combo, table, selectedId, blank, true);
}

void FillComboFromEnumWithOption(HWND combo, const EnumEntry* table, int32_t selectedId, int32_t mode) {
  if (mode == 0) {
    FillComboFromEnumWithBlank(combo, table, selectedId);
  } else if (mode == 1) {
    const int32_t automatic = ComboAddPackedItem(combo, "Automatic", 0);
    FillCombo(combo, table, selectedId, automatic, true);
  } else {
    FillComboFromEnum(combo, table, selectedId);
  }
}

void AppendEnumMenuItems(HMENU menu, const EnumEntry* table, uint32_t baseCommand) {
  if (!table || !menu) return;
  // An id of 0 or below ends the walk and is not merely skipped, so rows after it give no item.
  // With base 1000 the id 4 becomes command 1004.
  for (const EnumEntry* row = table; row->key && row->id > 0; ++row) {
    const char* text = EnumDisplayText(*row, table);
    if (IsPackedTextNullOrEmpty(text)) continue;
    AppendMenuItem(menu, baseCommand + static_cast<uint32_t>(row->id), DisplayTextToWide(text).c_str());
  }
}

HMENU CreateEnumPopupMenu(const EnumEntry* table, uint32_t baseCommand) {
  HMENU menu = CreatePopupMenu();
  if (menu) AppendEnumMenuItems(menu, table, baseCommand);
  return menu;
}

void AddEnumRowsToGrid(HWND grid, const EnumEntry* table) {
  if (!table) return;
  // The grid receives a pointer to the row itself, so the table must outlive the grid's use of it.
  for (const EnumEntry* row = table; row->key; ++row)
    if (row->text && *row->text) GridAddRowTexts(grid, nullptr, 0, row);
}

// ---------------------------------------------------------------------------
// XML

void WriteEnumTableXml(TextBuffer& buffer, const EnumEntry* table, const char* elementName) {
  const char* given = elementName ? elementName : "";
  const std::string name = IsValidXmlName(given) ? std::string(given) : MakeValidXmlName(given, std::strlen(given));
  const std::u16string wideName = Utf8ToU16(name);
  std::u16string out = u"<" + wideName;
  if (table) {
    for (const EnumEntry* row = table; row->key; ++row) {
      // Searched in a pass of its own because the attribute belongs in the start tag, before any
      // row is written. The first empty key with a visible text is used.
      if (*row->key == 0 && row->text && *SkipUtf8Marker(row->text)) {
        out += u" _Blank=\"";
        AppendAttributeText(out, row->text);
        out += u'"';
        break;
      }
    }
  }
  out += u">\r\n";
  if (table) {
    for (const EnumEntry* row = table; row->key; ++row) {
      if (!*row->key || !row->text) continue;
      // A key such as "-." cannot name an element, so it goes into the ID attribute of an E
      // element.
      if (CanBeElementName(row->key)) {
        out += u"\t\t<" + Utf8ToU16(row->key) + u" T=\"";
      } else {
        out += u"\t\t<E ID=\"";
        HtmlEncodeTo(out, Utf8ToU16(row->key), 0);
        out += u"\" T=\"";
      }
      AppendAttributeText(out, row->text);
      out += u"\"/>\r\n";
    }
  }
  out += u"</" + wideName + u">\r\n";
  // Append counts bytes, and each UTF-16 unit has two.
  buffer.Append(out.data(), static_cast<int32_t>(2 * out.size()));
  buffer.TerminateWide();
}

const char* EnumKeyOfXmlElement(const XmlNode* element) {
  if (!element) return nullptr;
  // ID is asked first because the name of such an element is just "E" and not the key.
  if (const char* id = element->GetAttribute("ID")) return id;
  return element->name;
}
