#pragma once
// Enumeration tables: the fixed lists of values that object properties take
// (gender, family relation, cause of death, place category, line pattern...).
// A table ties the number stored in an object to the key written in the
// document XML and to an English display text; it fills combo boxes, list
// controls and menus, and is written as XML for tag definitions and skins.
//
// A table is an array of rows ended by a row whose key is null; that end
// row's text, when not null, is the enumeration's name in the "Enumerations"
// section of the dictionary. Several rows may share an id: the first row with
// a display text is the one shown, the others are extra keys accepted when
// reading. A row with an empty key is the "none" value (looked up in the
// dictionary as "_Blank"). Display texts are 8-bit text read as Latin-1, or
// UTF-8 after the PackedText marker 0xFE (the country names, and the copies
// that the language layer fills with translated texts).

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/services/ListMenuSeam.h"
#include "platform/WindowHandle.h"

class TextBuffer;
struct XmlNode;

struct EnumEntry {
  int32_t id;
  const char* key;   // the XML value; null ends the table
  const char* text;  // the display text; null for a row that is only an extra key
};

// The program's tables. The names are those of the dictionary enumerations
// (the tables marked "no dictionary name" show their English texts).
namespace Enums {
extern const EnumEntry Gender[];                 // dictionary "Gender" (not named in its end row)
extern const EnumEntry FamilyRelation[];
extern const EnumEntry YesNoUnknown[];
extern const EnumEntry BloodType[];
extern const EnumEntry CeremonyType[];
extern const EnumEntry Officiator[];
extern const EnumEntry CauseOfDeath[];
extern const EnumEntry BodyDisposition[];
extern const EnumEntry MedicalSymbol[];
extern const EnumEntry HyperlinkAction[];
extern const EnumEntry ObjectSize[];
extern const EnumEntry SexualOrientation[];      // no dictionary name
extern const EnumEntry TransgenderDirection[];   // no dictionary name
extern const EnumEntry HusbandOrWife[];
extern const EnumEntry FamilyLine[];
extern const EnumEntry MarriageType[];
extern const EnumEntry PedigreeLink[];
extern const EnumEntry EmotionalLink[];
extern const EnumEntry TwinLink[];
extern const EnumEntry TextAlignmentHorizontal[];
extern const EnumEntry TextAlignmentVertical[];
extern const EnumEntry PatternLine[];
extern const EnumEntry ArrowStyle[];            // the heads of DrawArrowStyle; no dictionary name
extern const EnumEntry LetterCode[];             // "Y", "D", "S", "E"; no dictionary name
extern const EnumEntry SocialConnection[];
extern const EnumEntry Immigration[];            // no dictionary name
extern const EnumEntry PlaceCategory[];
extern const EnumEntry PlacePrefix[];
extern const EnumEntry SourceMediaType[];
extern const EnumEntry ConfidenceLevel[];
extern const EnumEntry EducationLevel[];         // no dictionary name
extern const EnumEntry EducationCompletion[];    // no dictionary name
extern const EnumEntry EducationTermination[];
extern const EnumEntry StudyType[];
extern const EnumEntry Industry[];               // the detailed industries; no dictionary name
extern const EnumEntry IndustrySector[];
extern const EnumEntry WorkType[];
extern const EnumEntry OccupationTermination[];
extern const EnumEntry OccupancyType[];
extern const EnumEntry CollaborationPermission[];
// The ISO 3166-1 countries keyed by their two-letter codes, with their ISO
// numeric codes as ids and English names from ICU; built on first use.
const EnumEntry* Country();
}  // namespace Enums

// Every table by name: the dictionary name, or for a table without one the
// program's name of its list ("SexualOrientation", "Industry"...).
struct EnumTableInfo {
  const char* name;
  const EnumEntry* table;
  bool hasDictionaryName;
};
std::span<const EnumTableInfo> AllEnumTables();
// The table of that name (ASCII case-blind), or null.
const EnumEntry* FindEnumTable(const char* name);

// --- the table itself

// Bytes of the table including its end row; 0 for null.
size_t EnumTableSize(const EnumEntry* table);
// Rows before the end row.
int32_t EnumTableRowCount(const EnumEntry* table);
// The end row's text: the dictionary name, or null.
const char* EnumTableName(const EnumEntry* table);

// --- lookups

// The key of the first row with the id; "" for a null table or an unknown id.
const char* EnumKeyFromId(int32_t id, const EnumEntry* table);
// The display text of the id: the first row with the id and a text; for an id
// whose rows have none, the dictionary text of its key (when the table has a
// dictionary name), else its key. "" for a null table or an unknown id.
const char* EnumTextFromId(int32_t id, const EnumEntry* table);
// The dictionary text (UTF-8) of the first row with the id whose key the
// "Enumerations" section of enumName translates; "" when none.
const char* EnumTranslatedTextFromId(int32_t id, const EnumEntry* table, const char* enumName);
// 0 for a null or empty key; else the id of the first row whose key equals
// it ASCII case-blind; -1 when none (and for a null table).
int32_t EnumIdFromKey(const char* key, const EnumEntry* table);
// As EnumIdFromKey; failing that the first row whose display text equals the
// text ASCII case-blind (a leading PackedText marker 0xFE skipped on both);
// -1 when none.
int32_t EnumIdFromKeyOrText(const char* text, const EnumEntry* table);
// The display text shown for the key's id (as EnumTextFromId); null when no
// row has the key.
const char* EnumTextFromKey(const char* key, const EnumEntry* table);
// The text a user sees for a row: the dictionary text of its key when the
// table has a dictionary name and the dictionary holds one (as PackedText:
// 0xFE + UTF-8 when it is not ASCII), else the row's own text. Null for a row
// without a text.
const char* EnumDisplayText(const EnumEntry& row, const EnumEntry* table);

// Display texts for the calling thread only (a report run's skin gives its
// own texts to the tables it names while every other thread keeps the
// program's): EnumTextFromId and EnumDisplayText ask it first.
class IEnumTextOverride {
 public:
  virtual ~IEnumTextOverride() = default;
  // The text shown for the row instead of its own, or null.
  virtual const char* RowText(const EnumEntry* table, const EnumEntry& row) const = 0;
};
// Installs one for the calling thread (null removes it); returns the
// previous one. It must outlive its installation.
const IEnumTextOverride* SetThreadEnumTextOverride(const IEnumTextOverride* texts) noexcept;

// --- filling controls and menus (through the control seams)

// Adds every row with a display text to a list control, the id as item data.
void FillListFromEnum(HWND list, const EnumEntry* table);
// Adds every row with a display text to the combo, the id as item data; a
// negative selectedId selects nothing. When no listed row has selectedId,
// one item is added with it as data and selected: the dictionary text of a
// row with that id (tables with a dictionary name), else the key of such a
// row, else "<Other>". Otherwise the row with selectedId is selected.
void FillComboFromEnum(HWND combo, const EnumEntry* table, int32_t selectedId);
// First an empty item with data 0, then as above.
void FillComboFromEnumWithBlank(HWND combo, const EnumEntry* table, int32_t selectedId);
// mode 0: with the empty item; mode 1: first "Automatic" with data 0; other
// modes add nothing first.
void FillComboFromEnumWithOption(HWND combo, const EnumEntry* table, int32_t selectedId, int32_t mode);
// For the rows in order, up to the first id of 0 or below: each row with a
// display text becomes the item (baseCommand + id, its text in UTF-16).
void AppendEnumMenuItems(HMENU menu, const EnumEntry* table, uint32_t baseCommand);
// A new popup menu filled so; null when no menu could be made.
HMENU CreateEnumPopupMenu(const EnumEntry* table, uint32_t baseCommand);
// For each row up to the end row with a display text, one grid row whose
// data is the row (its cells are asked for later); nothing for a null table.
void AddEnumRowsToGrid(HWND grid, const EnumEntry* table);

// --- XML

// Appends (UTF-16, uncounted terminator):
//   "<" elementName [" _Blank=\"" text of the empty-key row "\""] ">\r\n"
//   "\t\t<" key " T=\"" text "\"/>\r\n"       for every row with a non-empty
//                                             key and a display text
//   "</" elementName ">\r\n"
// Texts are HTML-encoded for attributes. A key that cannot be an element name
// (not an XML name, a ':' or a name beginning with "xml") is written as
//   "\t\t<E ID=\"" key "\" T=\"" text "\"/>\r\n"
// so that every key reads back (EnumKeyOfXmlElement). An elementName that is
// not an XML name is written repaired as the XML writer repairs names.
void WriteEnumTableXml(TextBuffer& buffer, const EnumEntry* table, const char* elementName);
// The key an element of that form stands for: its "ID" attribute when it has
// one, else its name.
const char* EnumKeyOfXmlElement(const XmlNode* element);
