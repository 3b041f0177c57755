/*
 * Checks the enumeration tables and what is built on them: lookups between id, key and text,
 * filling of controls and menus, and XML output. A table is an array of rows with id, key and text
 * that ends at a row with a null key. Several rows may share an id; the first gives the key to
 * write, and rows without a text are extra keys for reading. Dictionary texts come from a fake
 * message pack, while recorders catch what goes into controls. The last test writes all tables to
 * XML and walks the parsed tree in step with the rows.
 */
#include "foundation/services/EnumTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/ControlSeam.h"
#include "foundation/services/ListMenuSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "support/FakeMessageTexts.h"
#include "support/TestSupport.h"
#include "support/WindowIds.h"

namespace {

using testsupport::Window;

// The buffer counts its length in bytes, so it is halved to get UTF-16 units.
std::string Utf8OfWide(const TextBuffer& b) {
  return U16ToUtf8(std::u16string_view(b.GetWideChars(), static_cast<size_t>(b.GetLength() / 2)));
}

// The display text as UTF-8 (plain texts are Latin-1).
std::string DisplayUtf8(const char* text) {
  // Table texts come in two forms. A leading 0xFE means that UTF-8 follows and can be returned
  // without the marker. Anything else is Latin-1, where a byte from 0x80 up becomes two: 0xE9
  // turns into 0xC3 0xA9. The XML test needs this form to compare with what the parser returns.
  if (!text) return {};
  if (static_cast<uint8_t>(text[0]) == 0xFE) return text + 1;
  std::string out;
  for (const char* p = text; *p; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The tables

TEST(EnumTableDataTest, RowCountsNamesAndKeys) {
  // The counts leave out the end row. A new table or row has to be entered here too, since both
  // the number of tables and the size of each are compared.
  const std::map<std::string, int> counts = {
      {"Gender", 4},           {"FamilyRelation", 39},      {"YesNoUnknown", 3},
      {"BloodType", 13},       {"CeremonyType", 7},          {"Officiator", 16},
      {"CauseOfDeath", 29},    {"BodyDisposition", 7},       {"MedicalSymbol", 4},
      {"HyperlinkAction", 6},  {"ObjectSize", 8},            {"SexualOrientation", 6},
      {"TransgenderDirection", 2}, {"HusbandOrWife", 4},     {"FamilyLine", 3},
      {"MarriageType", 5},     {"PedigreeLink", 4},          {"EmotionalLink", 49},
      {"TwinLink", 3},         {"TextAlignmentHorizontal", 3}, {"TextAlignmentVertical", 3},
      {"PatternLine", 12},     {"LetterCode", 4},            {"SocialConnection", 30},
      {"Immigration", 2},      {"SpecialSymbol", 2},         {"PlaceCategory", 49},        {"PlacePrefix", 13},
      {"SourceMediaType", 26}, {"ConfidenceLevel", 8},       {"EducationLevel", 12},
      {"EducationCompletion", 19}, {"EducationAchievementLegacy", 19}, {"EducationTermination", 8}, {"StudyType", 5},
      {"Industry", 62},        {"IndustrySector", 16},       {"WorkType", 9},
      {"OccupationTermination", 13}, {"OccupancyType", 6},   {"Country", 249},
      {"CollaborationPermission", 7}, {"ArrowStyle", 4},
  };
  EXPECT_EQ(AllEnumTables().size(), counts.size());
  // The dictionary enumerations in use, each named by its table's end row
  // (Gender's end row carries no name).
  const std::set<std::string> dictionaryNames = {
      "ObjectSize", "Gender", "CauseOfDeath", "BloodType", "CeremonyType", "Officiator", "YesNoUnknown",
      "BodyDisposition", "MedicalSymbol", "HyperlinkAction", "FamilyLine", "FamilyRelation", "MarriageType",
      "HusbandOrWife", "PedigreeLink", "PlaceCategory", "PlacePrefix", "EducationTermination", "StudyType",
      "IndustrySector", "WorkType", "OccupationTermination", "OccupancyType", "SourceMediaType",
      "ConfidenceLevel", "EmotionalLink", "TwinLink", "TextAlignmentHorizontal", "TextAlignmentVertical",
      "PatternLine", "SocialConnection", "Country", "CollaborationPermission"};
  for (const EnumTableInfo& info : AllEnumTables()) {
    SCOPED_TRACE(info.name);
    ASSERT_TRUE(counts.count(info.name));
    EXPECT_EQ(EnumTableRowCount(info.table), counts.at(info.name));
    // The size in bytes includes the end row, hence the added 1.
    EXPECT_EQ(EnumTableSize(info.table), (counts.at(info.name) + 1) * sizeof(EnumEntry));
    EXPECT_EQ(info.hasDictionaryName, dictionaryNames.count(info.name) == 1);
    const char* endName = EnumTableName(info.table);
    if (info.hasDictionaryName && std::strcmp(info.name, "Gender") != 0) { EXPECT_STREQ(endName, info.name); }
    else { EXPECT_EQ(endName, nullptr); }
    // The name is looked up in capitals to show that case does not matter.
    EXPECT_EQ(FindEnumTable(ToUpperAscii(std::string(info.name).data())), info.table);

    // Keys are unique without regard to case; every id has a display text
    // except the ids kept only for reading.
    std::set<std::string> keys;
    std::map<int32_t, bool> shown;
    for (const EnumEntry* row = info.table; row->key; ++row) {
      std::string folded = row->key;
      // The set compares bytes, so keys are folded with the library's own table first; two keys
      // that differ just in case would make a lookup ambiguous.
      for (char& c : folded) c = static_cast<char>(kCaseFold[static_cast<unsigned char>(c)]);
      EXPECT_TRUE(keys.insert(folded).second) << row->key;
      // An id counts as shown once any of its rows has a text, because extra keys repeat the id
      // without one. A first access to the map starts at false.
      shown[row->id] = shown[row->id] || row->text != nullptr;
    }
    for (const auto& [id, hasText] : shown) {
      // These two ids have no text in any row. They can still be read from old data, but are not
      // offered for choice.
      const bool readOnly = (info.table == Enums::FamilyRelation && id == 31) ||
                            (info.table == Enums::CollaborationPermission && id == 0);
      EXPECT_EQ(hasText, !readOnly) << id;
    }
  }
  EXPECT_EQ(FindEnumTable("NoSuchTable"), nullptr);
  EXPECT_EQ(FindEnumTable(nullptr), nullptr);
  EXPECT_EQ(EnumTableSize(nullptr), 0u);
}

TEST(EnumTableDataTest, CountriesFromIcu) {
  const EnumEntry* countries = Enums::Country();
  // The same pointer must come back, since callers keep pointers to rows and strings of this
  // table.
  EXPECT_EQ(Enums::Country(), countries);  // built once
  // Ids are the numeric ISO 3166-1 codes and keys the two-letter ones, so France is 250 and "FR".
  EXPECT_EQ(EnumIdFromKey("fr", countries), 250);
  EXPECT_STREQ(EnumTextFromId(250, countries), "France");
  EXPECT_STREQ(EnumKeyFromId(826, countries), "GB");
  EXPECT_EQ(EnumIdFromKey("XK", countries), -1);  // not an ISO 3166-1 code
  EXPECT_EQ(EnumIdFromKey("EA", countries), -1);
  // Names beyond ASCII are UTF-8 behind the PackedText marker.
  const char* ci = EnumTextFromId(384, countries);
  // The text starts with the marker byte, so the readable part begins one byte later. The lookup
  // by text below takes the name without the marker.
  ASSERT_EQ(static_cast<uint8_t>(ci[0]), 0xFE);
  EXPECT_STREQ(ci + 1, "C\xC3\xB4te d\xE2\x80\x99Ivoire");
  EXPECT_EQ(EnumIdFromKeyOrText("C\xC3\xB4te d\xE2\x80\x99Ivoire", countries), 384);
  for (const EnumEntry* row = countries; row->key; ++row) {
    EXPECT_EQ(std::strlen(row->key), 2u);
    EXPECT_GT(row->id, 0);
  }
}

// ---------------------------------------------------------------------------
// Lookups

TEST(EnumLookupTest, BothWays) {
  using namespace Enums;
  EXPECT_EQ(EnumIdFromKey("m", Gender), 1);
  EXPECT_EQ(EnumIdFromKey("M", Gender), 1);
  // The empty key is a real row in Gender, with id 0, and a null key is read as empty. An unknown
  // key or a null table gives -1, which keeps "not set" apart from "not found".
  EXPECT_EQ(EnumIdFromKey("", Gender), 0);
  EXPECT_EQ(EnumIdFromKey(nullptr, Gender), 0);
  EXPECT_EQ(EnumIdFromKey("X", Gender), -1);
  EXPECT_EQ(EnumIdFromKey("M", nullptr), -1);

  // Extra keys read; the first key writes.
  EXPECT_EQ(EnumIdFromKey("Married", FamilyRelation), 1);
  EXPECT_EQ(EnumIdFromKey("DATINGANDDECEASE", FamilyRelation), 23);
  // Reading "Married" and writing the id back gives "Marriage", the key of the first row with id
  // 1. Old spellings are therefore replaced on the next write.
  EXPECT_STREQ(EnumKeyFromId(1, FamilyRelation), "Marriage");
  EXPECT_STREQ(EnumKeyFromId(23, FamilyRelation), "CasualRelationship");
  EXPECT_STREQ(EnumKeyFromId(99, FamilyRelation), "");
  EXPECT_STREQ(EnumKeyFromId(1, nullptr), "");
  EXPECT_EQ(EnumIdFromKey("hostile_fused", EmotionalLink), 12);
  EXPECT_EQ(EnumIdFromKey("-*.*", PatternLine), 9);
  EXPECT_EQ(EnumIdFromKey("2", ConfidenceLevel), 12);

  EXPECT_STREQ(EnumTextFromId(7, FamilyRelation), "Engagement");
  EXPECT_STREQ(EnumTextFromId(9, CauseOfDeath),
               "Stillbirth / At Birth (delivery of a dead fetus at or after 28 completed weeks)");
  EXPECT_STREQ(EnumTextFromId(0, Gender), "Unknown Gender");
  EXPECT_STREQ(EnumTextFromId(31, FamilyRelation), "Liaison");  // no English text: the key
  EXPECT_STREQ(EnumTextFromId(99, FamilyRelation), "");
  EXPECT_STREQ(EnumTextFromId(1, nullptr), "");

  EXPECT_STREQ(EnumTextFromKey("married", FamilyRelation), "Marriage");
  EXPECT_STREQ(EnumTextFromKey("AtBirth", CauseOfDeath), EnumTextFromId(9, CauseOfDeath));
  // A lookup by key reports failure with null, while the lookups by id return an empty string, so
  // callers have to test them differently.
  EXPECT_EQ(EnumTextFromKey("nope", FamilyRelation), nullptr);
  EXPECT_EQ(EnumTextFromKey("M", nullptr), nullptr);

  // Both columns are searched without regard to case, so a display text and a key lead to the same
  // id. A marker in front of the text is skipped.
  EXPECT_EQ(EnumIdFromKeyOrText("Legal separation", FamilyRelation), 3);
  EXPECT_EQ(EnumIdFromKeyOrText("LEGAL SEPARATION", FamilyRelation), 3);
  EXPECT_EQ(EnumIdFromKeyOrText("\xFE" "legal separation", FamilyRelation), 3);
  EXPECT_EQ(EnumIdFromKeyOrText("SeparationLegal", FamilyRelation), 3);
  EXPECT_EQ(EnumIdFromKeyOrText("<No Action>", HyperlinkAction), 5);
  EXPECT_EQ(EnumIdFromKeyOrText("", HyperlinkAction), 0);
  EXPECT_EQ(EnumIdFromKeyOrText("nothing", FamilyRelation), -1);
  EXPECT_EQ(EnumIdFromKeyOrText("Male", nullptr), -1);
}

TEST(EnumLookupTest, DictionaryTexts) {
  using namespace Enums;
  // No dictionary is installed yet, so there is no translation and the result is empty, not the
  // English text.
  EXPECT_STREQ(EnumTranslatedTextFromId(1, Gender, "Gender"), "");
  testsupport::FakeMessageTexts pack;
  pack.texts["Enumerations/FamilyRelation|Liaison"] = "Liaison (affaire)";
  pack.texts["Enumerations/FamilyRelation|Married"] = "Mari\xC3\xA9";
  // The empty key cannot be looked up as it is, so the dictionary holds it under "_Blank".
  pack.texts["Enumerations/Gender|_Blank"] = "Inconnu";
  pack.texts["Enumerations/BloodType|O"] = "Z\xC3\xA9ro";

  // The first row of the id whose key the dictionary translates.
  EXPECT_STREQ(EnumTranslatedTextFromId(1, FamilyRelation, "FamilyRelation"), "Mari\xC3\xA9");
  EXPECT_STREQ(EnumTranslatedTextFromId(0, Gender, "Gender"), "Inconnu");
  EXPECT_STREQ(EnumTranslatedTextFromId(2, Gender, "Gender"), "");
  EXPECT_STREQ(EnumTranslatedTextFromId(1, Gender, nullptr), "");
  // An id without an English text takes the dictionary's.
  EXPECT_STREQ(EnumTextFromId(31, FamilyRelation), "Liaison (affaire)");
  // Texts for display come from the dictionary, marked when not ASCII.
  EXPECT_STREQ(EnumDisplayText(BloodType[0], BloodType), "\xFE" "Z\xC3\xA9ro");
  // The pack has no entry for this row, so the English text is used.
  EXPECT_STREQ(EnumDisplayText(BloodType[1], BloodType), "O+");
  EXPECT_EQ(EnumDisplayText(FamilyRelation[9], FamilyRelation), nullptr);
}

// ---------------------------------------------------------------------------
// Controls and menus

TEST(EnumFillTest, Combos) {
  using namespace Enums;
  // Two recorders are needed: one keeps the combo items, the other the selection and the list
  // boxes. They are declared before the scopes that install them and so outlive them.
  RecordingControlSeam controls;
  RecordingListMenuSeam lists;
  ScopedControlSeam useControls(&controls);
  ScopedListMenuSeam useLists(&lists);

  // A listed id is selected.
  FillComboFromEnum(Window(1), Gender, 2);
  auto items = controls.ComboItems(Window(1));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].packed, std::string("Male", 5));
  EXPECT_EQ(items[0].data, 1);
  EXPECT_EQ(items[3].data, 0);
  // The selection is an index and not an id: Female has id 2 but is the second item, at index 1.
  EXPECT_EQ(lists.ComboSelection(Window(1)), 1);

  // Family relation 31 has no listed row: its key is added and selected...
  FillComboFromEnum(Window(2), FamilyRelation, 31);
  items = controls.ComboItems(Window(2));
  // Of the 39 rows, 25 have a text and become items. The key for id 31 is the 26th item, at index
  // 25.
  ASSERT_EQ(items.size(), 26u);
  EXPECT_EQ(items[25].packed, std::string("Liaison", 8));
  EXPECT_EQ(items[25].data, 31);
  EXPECT_EQ(lists.ComboSelection(Window(2)), 25);
  {
    // ... or its dictionary text when the language has one.
    testsupport::FakeMessageTexts pack;
    pack.texts["Enumerations/FamilyRelation|Liaison"] = "Liaison \xC3\xA9";
    FillComboFromEnum(Window(3), FamilyRelation, 31);
    items = controls.ComboItems(Window(3));
    // The 12 bytes are the marker, "Liaison " with 8, two for the accented letter and the
    // terminator.
    EXPECT_EQ(items[25].packed, std::string("\xFELiaison \xC3\xA9", 12));
    EXPECT_EQ(lists.ComboSelection(Window(3)), 25);
  }
  // An id no row has is "<Other>"; a negative id selects nothing.
  FillComboFromEnum(Window(4), Gender, 9);
  items = controls.ComboItems(Window(4));
  EXPECT_EQ(items.back().packed, std::string("<Other>", 8));
  // The added item carries the unknown id, so reading the selection back gives 9 again and the
  // value is not lost.
  EXPECT_EQ(items.back().data, 9);
  EXPECT_EQ(lists.ComboSelection(Window(4)), 4);
  FillComboFromEnum(Window(5), Gender, -1);
  EXPECT_EQ(controls.ComboItems(Window(5)).size(), 4u);
  // No item is added for a negative id, and -2 is not the index of an item.
  EXPECT_EQ(lists.ComboSelection(Window(5)), -2);

  // The blank and the "Automatic" item stand for an unset value.
  FillComboFromEnumWithBlank(Window(6), BloodType, 0);
  items = controls.ComboItems(Window(6));
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items[0].packed, std::string(1, '\0'));
  EXPECT_EQ(items[0].data, 0);
  EXPECT_EQ(lists.ComboSelection(Window(6)), 0);
  // The "Automatic" item moves the rows down by one, so the second row, with id 11, is selected at
  // index 2.
  FillComboFromEnumWithOption(Window(7), BloodType, 11, 1);
  items = controls.ComboItems(Window(7));
  EXPECT_EQ(items[0].packed, std::string("Automatic", 10));
  EXPECT_EQ(lists.ComboSelection(Window(7)), 2);
  FillComboFromEnumWithOption(Window(8), Gender, 0, 0);
  // The extra item in front moves the four rows to 1 through 4. The table's own row for id 0 is
  // the last one and wins over the item in front.
  EXPECT_EQ(lists.ComboSelection(Window(8)), 4);  // Gender has its own row for 0
  FillComboFromEnumWithOption(Window(9), Gender, 1, 5);
  // An option of 5 adds no item in front, so just the four rows remain.
  EXPECT_EQ(controls.ComboItems(Window(9)).size(), 4u);

  FillListFromEnum(Window(10), TwinLink);
  const auto listItems = lists.ListItems(Window(10));
  ASSERT_EQ(listItems.size(), 3u);
  EXPECT_EQ(listItems[1].packed, std::string("Identical", 10));
  EXPECT_EQ(listItems[1].data, 2);
}

TEST(EnumFillTest, MenusAndGrids) {
  using namespace Enums;
  EXPECT_EQ(CreateEnumPopupMenu(ObjectSize, 1000), nullptr);  // no menus without the controls

  RecordingControlSeam controls;
  RecordingListMenuSeam lists;
  ScopedControlSeam useControls(&controls);
  ScopedListMenuSeam useLists(&lists);

  HMENU sizes = CreateEnumPopupMenu(ObjectSize, 1000);
  ASSERT_NE(sizes, nullptr);
  auto items = lists.MenuItems(sizes);
  ASSERT_EQ(items.size(), 8u);
  // Commands follow the id of a row and not its position, offset by the given base: eight items
  // run from 1003 to 1014.
  EXPECT_EQ(items[0].command, 1003u);
  EXPECT_EQ(items[0].text, u"Tiny");
  EXPECT_EQ(items[7].command, 1014u);

  // A table whose first row has id 0 gives an empty menu.
  HMENU actions = CreateEnumPopupMenu(HyperlinkAction, 2000);
  // The empty menu is still a real one with a live handle, unlike the null above, so the caller
  // has to destroy it.
  EXPECT_TRUE(lists.MenuItems(actions).empty());
  EXPECT_TRUE(lists.IsLiveMenu(actions));
  DestroyMenu(actions);
  EXPECT_FALSE(lists.IsLiveMenu(actions));

  // Extra keys have no text and no item; texts reach the menu as UTF-16.
  HMENU links = CreatePopupMenu();
  AppendEnumMenuItems(links, EmotionalLink, 850);
  // The table has 49 rows, and the 12 without a text are left out.
  EXPECT_EQ(lists.MenuItems(links).size(), 37u);
  HMENU countries = CreatePopupMenu();
  AppendEnumMenuItems(countries, Country(), 0);
  bool found = false;
  for (const auto& item : lists.MenuItems(countries)) found = found || item.text == u"C\u00F4te d\u2019Ivoire";
  EXPECT_TRUE(found);

  AddEnumRowsToGrid(Window(20), YesNoUnknown);
  // A null table adds nothing, so the grid keeps its three rows.
  AddEnumRowsToGrid(Window(20), nullptr);
  const auto rows = controls.GridRows(Window(20));
  ASSERT_EQ(rows.size(), 3u);
  // Each row's data is the address of the table entry itself, which gives access to id and key.
  // The table must therefore live as long as the grid uses it.
  EXPECT_EQ(rows[2].data, &YesNoUnknown[2]);
}

// ---------------------------------------------------------------------------
// XML

TEST(EnumXmlTest, ExactBytes) {
  using namespace Enums;
  TextBuffer b;
  // The row with the empty key becomes the _Blank attribute of the outer element. It is the last
  // row of Gender, yet its text stands in the start tag, so it has to be found before the other
  // rows are written.
  WriteEnumTableXml(b, Gender, "Gender");
  EXPECT_EQ(Utf8OfWide(b),
            "<Gender _Blank=\"Unknown Gender\">\r\n"
            "\t\t<M T=\"Male\"/>\r\n"
            "\t\t<F T=\"Female\"/>\r\n"
            "\t\t<P T=\"Pet\"/>\r\n"
            "</Gender>\r\n");
  // A 16-bit zero follows the text and is not counted in the length.
  EXPECT_EQ(b.GetWideChars()[b.GetLength() / 2], 0);

  b.Clear();
  WriteEnumTableXml(b, HyperlinkAction, "HyperlinkAction");
  EXPECT_EQ(Utf8OfWide(b),
            "<HyperlinkAction _Blank=\"Automatic\">\r\n"
            "\t\t<External T=\"External Hyperlink\"/>\r\n"
            "\t\t<Next T=\"Next Hyperlink\"/>\r\n"
            "\t\t<Homepage T=\"Homepage\"/>\r\n"
            "\t\t<Email T=\"Email\"/>\r\n"
            "\t\t<None T=\"&lt;No Action&gt;\"/>\r\n"
            "</HyperlinkAction>\r\n");

  // Keys that cannot be element names travel in an ID attribute.
  b.Clear();
  WriteEnumTableXml(b, PatternLine, "PatternLine");
  const std::string pattern = Utf8OfWide(b);
  // Searching backwards from position 0 with rfind tests whether the string starts with the given
  // text.
  EXPECT_EQ(pattern.rfind("<PatternLine>\r\n\t\t<E ID=\"-\" T=\"-\"/>\r\n\t\t<E ID=\".\" T=\".\"/>\r\n", 0), 0u);
  // An underscore is a valid XML name, so this key stays an element and needs no ID attribute.
  EXPECT_NE(pattern.find("\t\t<_ T=\"_\"/>\r\n"), std::string::npos);

  // Extra keys are not written; an element name that is not a name is repaired.
  b.Clear();
  WriteEnumTableXml(b, ConfidenceLevel, "Confidence Level");
  const std::string confidence = Utf8OfWide(b);
  EXPECT_EQ(confidence.rfind("<Confidence_Level>\r\n", 0), 0u);
  EXPECT_EQ(confidence.find("ID=\"0\""), std::string::npos);
  EXPECT_NE(confidence.find("</Confidence_Level>\r\n"), std::string::npos);

  b.Clear();
  WriteEnumTableXml(b, nullptr, "Empty");
  // A null table still gives a complete, empty element, so the document around it stays well
  // formed.
  EXPECT_EQ(Utf8OfWide(b), "<Empty>\r\n</Empty>\r\n");
}

TEST(EnumXmlTest, EveryTableReadsBackWithXmllintAndOurParser) {
  std::string xml = "<?xml version='1.0' encoding='utf-8'?>\r\n<Enumerations>\r\n";
  for (const EnumTableInfo& info : AllEnumTables()) {
    TextBuffer b;
    WriteEnumTableXml(b, info.table, info.name);
    xml += Utf8OfWide(b);
  }
  xml += "</Enumerations>\r\n";

  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "enums.xml", xml);
  // Error output is merged into the captured text, so a failure shows what xmllint said and a
  // clean run must leave it empty.
  const auto lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(dir / "enums.xml") + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  EXPECT_EQ(lint.output, "");

  XmlDocument doc;
  ASSERT_EQ(doc.ParseBytes(xml.data(), static_cast<int32_t>(xml.size())), 0u);
  const XmlNode* root = doc.GetRoot("Enumerations");
  ASSERT_NE(root, nullptr);
  // The elements are walked together with AllEnumTables, so a table that is missing or out of
  // order shows up as a wrong name.
  const XmlNode* element = root->firstChild;
  for (const EnumTableInfo& info : AllEnumTables()) {
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->name, info.name);
    const EnumEntry* blank = nullptr;
    // Just the first row with an empty key counts, as an element can hold one _Blank attribute.
    for (const EnumEntry* row = info.table; row->key; ++row)
      if (!*row->key && !blank) blank = row;
    const char* blankText = element->GetAttribute("_Blank");
    if (blank) { EXPECT_EQ(blankText ? std::string(blankText) : "", DisplayUtf8(blank->text)) << info.name; }
    else { EXPECT_EQ(blankText, nullptr) << info.name; }

    const XmlNode* child = element->firstChild;
    for (const EnumEntry* row = info.table; row->key; ++row) {
      // These rows have no child element: the blank one became an attribute and those without a
      // text were not written. Moving on to the next child here would put the rows and the
      // elements out of step.
      if (!*row->key || !row->text) continue;
      ASSERT_NE(child, nullptr) << info.name << " " << row->key;
      // The key comes from the element name or, for keys such as "-", from the ID attribute.
      // Looking it up again must lead to the id of the row it was written from.
      EXPECT_STREQ(EnumKeyOfXmlElement(child), row->key);
      EXPECT_EQ(EnumIdFromKey(EnumKeyOfXmlElement(child), info.table), row->id);
      const char* t = child->GetAttribute("T");
      EXPECT_EQ(t ? std::string(t) : "", DisplayUtf8(row->text)) << info.name << " " << row->key;
      child = child->next;
    }
    // A child left over here would be an element that no row accounts for; the check after the
    // outer loop does the same for whole tables.
    EXPECT_EQ(child, nullptr) << info.name;
    element = element->next;
  }
  EXPECT_EQ(element, nullptr);
}

}  // namespace
