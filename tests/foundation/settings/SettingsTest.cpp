/*
 * Tests the registry-style functions that callers use on top of the settings stores, from single
 * numbers, texts and lists up to the whole settings block, the exchange helpers and the default
 * save folder. Typically a test writes through a key handle, calls Restart, which flushes and
 * opens a second store over the same file, and reads the values back there. The same Reg functions
 * serve both stores, because a handle leads to the store it belongs to. Outputs often start with a
 * marker value, which shows that a refused read leaves them alone.
 */
#include "foundation/settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "support/Bytes.h"
#include "support/ReplaceHooks.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the stored bytes without any conversion; the 0 passed to RegReadAlloc accepts every type.
// A missing value and one without bytes both come back empty.
Bytes Raw(HKEY key, const char* name, uint32_t* type = nullptr) {
  uint32_t t = 0, size = 0;
  auto data = RegReadAlloc(key, name, &t, 0, &size);
  if (type) *type = t;
  return data ? Bytes(data.get(), data.get() + size) : Bytes();
}

using testsupport::Utf16LeValue;

// The texts of an item list, as UTF-8.
std::vector<std::string> ItemTexts(const TextBuffer& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < CountItems(list); ++i) {
    const char* item = GetItem(list, i);
    // The decoded size counts bytes, so half of it is the number of UTF-16 units. The vector
    // starts zeroed, so the spare units at its end terminate the text.
    std::vector<char16_t> wide(static_cast<size_t>(PackedTextDecodedSize(item)) / 2 + 2);
    DecodePackedText(wide.data(), item);
    out.push_back(U16ToUtf8(wide.data()));
  }
  return out;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
  }
  void TearDown() override {
    fileio::SetReplaceHookForTests(nullptr, nullptr);
    FlushSettings();
  }
  // A new store object over the user's file, as after a restart.
  static std::unique_ptr<SettingsStore> Restart() {
    // The new store reads the file, so changes still pending in the process's store must be
    // written first. That store stays in use beside the new one.
    FlushSettings();
    return std::make_unique<SettingsStore>(UserSettings().FilePath());
  }
  static HKEY SettingsIn(SettingsStore& store) {
    // Opens without creating: if the save did not reach the file, the result is null and not a
    // fresh, empty key.
    return store.OpenKey(nullptr, "Software\\zarquel.org\\Zarquel\\Settings", false);
  }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(SettingsTest, ApplicationKeysAndSections) {
  // These lookups must come before the first creating call, which would make the keys exist.
  EXPECT_EQ(GetSettingsKey(false), nullptr);  // nothing stored yet
  EXPECT_EQ(RegOpenKeyRead(HKEY_CURRENT_USER, "Software\\zarquel.org"), nullptr);
  HKEY settings = GetSettingsKey(true);
  ASSERT_NE(settings, nullptr);
  // A key has one handle however it is reached, by its full path or by a section name in other
  // case, so handles can be compared.
  EXPECT_EQ(RegOpenKeyRead(HKEY_CURRENT_USER, "Software\\zarquel.org\\Zarquel\\Settings"), settings);
  EXPECT_EQ(GetSectionKey("settings", false), settings);
  EXPECT_EQ(GetSectionKey("Import", false), nullptr);
  HKEY import = RegCreateKeyWrite(GetAppRegistryKey(true), "Import");
  EXPECT_EQ(GetSectionKey("Import", false), import);
  EXPECT_EQ(RegCloseKey(import), 0u);
  // A key that could not be opened is null, and the functions accept it: writes return an error,
  // and reads return false and leave the variable as it was.
  EXPECT_EQ(RegCloseKey(nullptr), err::InvalidHandle);
  EXPECT_EQ(RegWriteDword(nullptr, "x", 1), err::InvalidHandle);
  EXPECT_EQ(RegWriteTextW(nullptr, "x", u"x"), err::InvalidHandle);
  uint32_t v = 7;
  EXPECT_FALSE(RegReadDword(nullptr, "x", v));
  EXPECT_EQ(v, 7u);

  auto store = Restart();
  EXPECT_NE(store->OpenKey(nullptr, "Software\\zarquel.org\\Zarquel\\Import", false), nullptr);
}

TEST_F(SettingsTest, DwordsInRange) {
  HKEY key = GetSettingsKey(true);
  ASSERT_EQ(RegWriteDword(key, "Big", 1500), 0u);
  ASSERT_EQ(RegWriteDword(key, "Small", 250), 0u);
  ASSERT_EQ(RegWriteDword(key, "Negative", static_cast<uint32_t>(-5)), 0u);
  ASSERT_EQ(RegWriteTextW(key, "Text", u"12"), 0u);
  ASSERT_EQ(RegWriteBinary(key, "Short", "\1\2", 2), 0u);

  // A number outside the range counts as read but is not taken over: 1500 with a maximum of 1000
  // gives true and leaves 42. Minimum and maximum both 0 mean no limit, so there 1500 arrives. A
  // wrong type, a wrong size or a missing value gives false.
  struct Case {
    const char* name;
    uint32_t minimum, maximum;
    bool read;
    uint32_t result;  // starting from 42
  } cases[] = {
      {"Big", 0, 1000, true, 42},    {"Small", 0, 1000, true, 250}, {"Big", 0, 0, true, 1500},
      {"Big", 1500, 1500, true, 1500}, {"Text", 0, 0, false, 42},  {"Short", 0, 0, false, 42},
      {"Missing", 0, 0, false, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t value = 42;
    EXPECT_EQ(RegReadDwordInRange(key, c.name, value, c.minimum, c.maximum), c.read);
    EXPECT_EQ(value, c.result);
  }
  // The type of the variable decides how the bits are compared. As a signed number -5 lies between
  // -10 and 10; as an unsigned one it is 4294967291, so the second read returns true but keeps 3.
  int32_t signedValue = 0;
  EXPECT_TRUE(RegReadDwordInRange(key, "Negative", signedValue, -10, 10));
  EXPECT_EQ(signedValue, -5);
  uint32_t unsignedValue = 3;
  EXPECT_TRUE(RegReadDwordInRange(key, "Negative", unsignedValue, 0u, 10u));
  EXPECT_EQ(unsignedValue, 3u);

  auto store = Restart();
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(store->GetValue(SettingsIn(*store), "Big", &type, &bytes));
  EXPECT_EQ(type, static_cast<uint32_t>(REG_DWORD));
  // 1500 is 5 * 256 + 220, stored with the low byte first: DC 05 00 00.
  EXPECT_EQ(bytes, (Bytes{0xDC, 0x05, 0, 0}));
}

TEST_F(SettingsTest, BinaryValuesKeepTheirExactSize) {
  HKEY key = GetSettingsKey(true);
  const uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(RegWriteBinary(key, "TableLayout.WindowPosition", twelve, 12), 0u);
  uint8_t slot[16];
  // The marker shows that a size mismatch, 12 bytes stored and 16 wanted, is refused before a
  // single byte is copied.
  std::memset(slot, 0xEE, sizeof slot);
  EXPECT_FALSE(RegReadBinaryExact(key, "TableLayout.WindowPosition", slot, 16));
  for (uint8_t b : slot) EXPECT_EQ(b, 0xEE);
  EXPECT_TRUE(RegReadBinaryExact(key, "TableLayout.WindowPosition", slot, 12));
  EXPECT_EQ(std::memcmp(slot, twelve, 12), 0);

  TextBuffer buffer;
  // The length is given because the first byte is zero and would end a C string. The zero and the
  // 0xFF must both survive, as a binary value is not treated as text.
  buffer.Assign("\0raw\xFF bytes", 11);
  ASSERT_EQ(RegWriteBinaryBuffer(key, "Raw", buffer), 0u);
  auto store = Restart();
  TextBuffer back;
  HKEY reread = SettingsIn(*store);
  ASSERT_TRUE(RegReadToBuffer(reread, "Raw", back));
  EXPECT_TRUE(back.Equals(buffer));
  EXPECT_FALSE(RegReadToBuffer(reread, "Missing", back));
  EXPECT_TRUE(back.Equals(buffer));  // left as it was

  uint32_t type = 0, size = 0;
  // The fourth argument names the wanted type. Another stored type gives null like a missing value
  // does, and 0 accepts any type.
  EXPECT_NE(RegReadAlloc(reread, "Raw", &type, REG_BINARY, &size), nullptr);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(RegReadAlloc(reread, "Raw", &type, REG_SZ, &size), nullptr);
  EXPECT_EQ(RegReadAlloc(reread, "Missing", &type, 0, &size), nullptr);
}

TEST_F(SettingsTest, TextsAreTerminatedAndNeverCut) {
  HKEY key = GetSettingsKey(true);
  ASSERT_EQ(RegWriteTextW(key, "Name", u"M\u00FCller \u05E9"), 0u);
  ASSERT_EQ(RegWriteTextW(key, "Empty", u""), 0u);
  ASSERT_EQ(RegWriteTextW(key, "Null", nullptr), 0u);
  ASSERT_EQ(RegWriteText(key, "Ansi", "Caf\xE9 \x80"), 0u);  // Windows-1252: e acute, euro sign
  ASSERT_EQ(RegWriteTextUtf8(key, "Utf8", "Caf\xC3\xA9"), 0u);
  // For an empty text this function stores a whole UTF-16 terminator, two zero bytes, while
  // RegWriteTextW stores one zero byte for an empty or null text. The raw reads below keep the two
  // forms apart.
  ASSERT_EQ(RegWriteStringA(key, "StringA", ""), 0u);
  ASSERT_EQ(RegWriteDword(key, "Number", 5), 0u);

  uint32_t type = 0;
  EXPECT_EQ(Raw(key, "Empty", &type), Bytes{0});
  EXPECT_EQ(type, static_cast<uint32_t>(REG_SZ));
  EXPECT_EQ(Raw(key, "Null"), Bytes{0});
  EXPECT_EQ(Raw(key, "StringA"), (Bytes{0, 0}));
  EXPECT_EQ(Raw(key, "Name"), Utf16LeValue(u"M\u00FCller \u05E9"));
  EXPECT_EQ(Raw(key, "Ansi"), Utf16LeValue(u"Caf\u00E9 \u20AC"));

  auto store = Restart();
  key = SettingsIn(*store);
  char16_t wide[9];
  // Filled with a visible character, so that the terminator must come from the read and not from a
  // buffer that was zero already.
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_TRUE(RegReadTextW(key, "Name", wide, 9));  // 8 units and the terminator: fits exactly
  EXPECT_EQ(U16ToUtf8(wide), "M\xC3\xBCller \xD7\xA9");
  char16_t small[8] = u"keep";
  EXPECT_FALSE(RegReadTextW(key, "Name", small, 8));  // one unit short: refused
  EXPECT_EQ(U16ToUtf8(small), "keep");
  EXPECT_TRUE(RegReadTextW(key, "Empty", small, 8));
  EXPECT_EQ(small[0], 0);
  EXPECT_FALSE(RegReadTextW(key, "Number", small, 8));  // not a text
  EXPECT_FALSE(RegReadTextW(key, "Missing", small, 8));

  char utf8[12];
  EXPECT_TRUE(RegReadTextUtf8(key, "Name", utf8, 11));  // 10 bytes and the terminator
  EXPECT_STREQ(utf8, "M\xC3\xBCller \xD7\xA9");
  // A longer text is cut to the buffer at a character boundary, never
  // refused: "Müller ש" is 10 bytes, the Hebrew letter two of them.
  const struct {
    // length is the whole buffer with its terminator. With 10 there is room for 9 bytes; the first
    // 8 are whole characters and the last letter needs two more, so it is left out. With 3 there
    // is room for 2 bytes, but the second would be half of the u umlaut, so only M remains.
    int32_t length;
    const char* expected;
  } cuts[] = {{10, "M\xC3\xBCller "}, {9, "M\xC3\xBCller "}, {8, "M\xC3\xBCller"}, {3, "M"}, {2, "M"}, {1, ""}};
  for (const auto& c : cuts) {
    char cut[12];
    std::fill(std::begin(cut), std::end(cut), '#');
    EXPECT_TRUE(RegReadTextUtf8(key, "Name", cut, c.length)) << c.length;
    EXPECT_STREQ(cut, c.expected) << c.length;
    EXPECT_EQ(cut[c.length], '#') << c.length;  // nothing written past the buffer
  }
  EXPECT_TRUE(RegReadTextUtf8(key, "Ansi", utf8, 12));
  EXPECT_STREQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_TRUE(RegReadTextUtf8(key, "Utf8", utf8, 12));
  EXPECT_STREQ(utf8, "Caf\xC3\xA9");

  // A text kept as raw UTF-16 in a binary value reads the same.
  Bytes raw = Utf16LeValue(u"\u4E2D\u6587");
  ASSERT_EQ(store->SetValue(key, "Binary", REG_BINARY, raw.data(), raw.size()), 0u);
  EXPECT_TRUE(RegReadTextW(key, "Binary", wide, 9));
  EXPECT_EQ(std::u16string(wide), u"\u4E2D\u6587");
  // A stored text without its terminator is terminated on reading.
  ASSERT_EQ(store->SetValue(key, "Bare", REG_SZ, "a\0b\0", 4), 0u);
  // Two units were stored in four bytes, so a buffer of three just holds them and the added
  // terminator.
  EXPECT_TRUE(RegReadTextW(key, "Bare", wide, 3));
  EXPECT_EQ(std::u16string(wide), u"ab");

  // This writes through the process's store, whereas key now belongs to the store made by Restart,
  // so another restart is needed to see the value.
  ASSERT_EQ(RegWriteTextWInKey("Toolbars", "MainWindow", u"layout"), 0u);
  auto again = Restart();
  HKEY toolbars = again->OpenKey(SettingsIn(*again), "Toolbars", false);
  ASSERT_NE(toolbars, nullptr);
  EXPECT_TRUE(again->GetValue(toolbars, "MainWindow", nullptr, nullptr));
}

TEST_F(SettingsTest, StringListsRoundTrip) {
  HKEY key = GetSettingsKey(true);
  TextBuffer empty;
  ASSERT_EQ(RegWriteStringList(key, "Empty", empty), 0u);
  uint32_t type = 0;
  EXPECT_EQ(Raw(key, "Empty", &type), (Bytes{0, 0}));
  EXPECT_EQ(type, static_cast<uint32_t>(REG_MULTI_SZ));
  TextBuffer out;
  // Starts with content, so that a length of 0 shows the list was really emptied. An empty list is
  // a successful read, unlike a missing one.
  out.Assign("x", 2);
  EXPECT_TRUE(RegReadStringList(key, "Empty", out));
  EXPECT_EQ(out.GetLength(), 0);

  // Consecutive UTF-8 texts.
  TextBuffer utf8;
  // The 23 bytes are 6 for "first", 8 for the second text, one zero that closes the list, and 8
  // more that lie behind the end and must not be stored.
  utf8.Assign("first\0M\xC3\xBCller\0\0ignored\0", 23);
  ASSERT_EQ(RegWriteStringList(key, "Find.What", utf8), 0u);
  Bytes expected = Utf16LeValue(u"first");
  Bytes second = Utf16LeValue(u"M\u00FCller");
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Raw(key, "Find.What"), expected);

  auto store = Restart();
  HKEY reread = SettingsIn(*store);
  TextBuffer list;
  ASSERT_TRUE(RegReadStringList(reread, "Find.What", list));
  EXPECT_EQ(ItemTexts(list), (std::vector<std::string>{"first", "M\xC3\xBCller"}));
  EXPECT_EQ(static_cast<uint8_t>(list.GetChars()[0]), 0xFF);  // UTF-16 items

  // What was read is written back unchanged (items in their packed forms).
  PushRecentWide(list, u"\u05E9\u05E8\u05D4", 20);
  // PushRecentWide has put its item in front, while this one goes to the end, which gives the
  // order expected below. The list now mixes items read from the store with new ones, and all must
  // be written as plain texts again.
  AddItemUnique(list, "plain");
  ASSERT_EQ(RegWriteStringList(reread, "Find.What", list), 0u);
  TextBuffer again;
  ASSERT_TRUE(RegReadStringList(reread, "Find.What", again));
  EXPECT_EQ(ItemTexts(again),
            (std::vector<std::string>{"\xD7\xA9\xD7\xA8\xD7\x94", "first", "M\xC3\xBCller", "plain"}));

  // A single text reads as a list of one; other types are not lists.
  ASSERT_EQ(RegWriteTextW(reread, "One", u"only"), 0u);
  ASSERT_TRUE(RegReadStringList(reread, "One", list));
  EXPECT_EQ(ItemTexts(list), std::vector<std::string>{"only"});
  ASSERT_EQ(RegWriteDword(reread, "Number", 1), 0u);
  // The refused read must leave the list of the read before in place.
  EXPECT_FALSE(RegReadStringList(reread, "Number", list));
  EXPECT_EQ(ItemTexts(list), std::vector<std::string>{"only"});

  // The profile lists of the combo boxes.
  TextBuffer recent;
  // The latest push comes first, so b followed by a is stored and loaded as a, b.
  PushRecentWide(recent, u"b", 20);
  PushRecentWide(recent, u"a", 20);
  ASSERT_EQ(SaveItemsToProfile(recent, "Find.Replace.With"), 0u);
  TextBuffer loaded;
  EXPECT_TRUE(LoadItemsFromProfile(loaded, "Find.Replace.With"));
  EXPECT_EQ(ItemTexts(loaded), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(LoadItemsFromProfile(loaded, "Missing"));
}

TEST_F(SettingsTest, PathAddressedValues) {
  // Paths count from the settings key, and a missing key on the way is created. A name without a
  // separator is a value of the settings key itself.
  ASSERT_EQ(RegWritePathValue("TableLayout\\Columns.I", "cols", 4), 0u);
  ASSERT_EQ(RegWritePathValue("Plain", "p", 1), 0u);
  TextBuffer buffer;
  buffer.Assign("abc", 3);
  ASSERT_EQ(RegWritePathValueBuffer("DialogLayout\\Columns.Hyperlinks\\x", buffer), 0u);

  auto store = Restart();
  HKEY settings = SettingsIn(*store);
  HKEY table = store->OpenKey(settings, "TableLayout", false);
  ASSERT_NE(table, nullptr);
  std::vector<uint8_t> bytes;
  uint32_t type = 0;
  ASSERT_TRUE(store->GetValue(table, "Columns.I", &type, &bytes));
  EXPECT_EQ(type, static_cast<uint32_t>(REG_BINARY));
  EXPECT_TRUE(store->GetValue(settings, "Plain", nullptr, nullptr));
  // Only the first separator names a key; the rest is the value's name.
  EXPECT_TRUE(store->GetValue(store->OpenKey(settings, "DialogLayout", false), "Columns.Hyperlinks\\x", nullptr,
                              nullptr));

  TextBuffer out;
  EXPECT_TRUE(RegReadPathValue("TableLayout\\Columns.I", out));
  EXPECT_EQ(std::string(out.GetChars(), 4), "cols");
  EXPECT_TRUE(RegReadPathValue("DialogLayout\\Columns.Hyperlinks\\x", out));
  EXPECT_EQ(std::string(out.GetChars(), static_cast<size_t>(out.GetLength())), "abc");
  // Reading fails alike whether the key or only the value is missing.
  EXPECT_FALSE(RegReadPathValue("Missing\\Columns.I", out));
  EXPECT_FALSE(RegReadPathValue("TableLayout\\Missing", out));
}

TEST_F(SettingsTest, TheSavedSettingsBlockGoesOutInOneSave) {
  SavedSettingsBlock block;
  block.zarqMapsWidth = 140;
  PushRecentWide(block.findWhat, u"Smith", 20);
  PushRecentWide(block.findWhat, u"J\u00F6rg", 20);
  block.findSearchWhere = 3;
  block.findFuzzyMatchPercent = 80;
  block.tableLayoutWindowPosition = RECT{-10, 20, 830, 640};
  block.familyWizardColumnsChildren.Assign("\1\2\3\0\5", 5);

  // Static so that the lambda can count without a capture. It is set to 0 separately, because a
  // static keeps its value if the test runs again in the same process.
  static int shellWrites;
  shellWrites = 0;
  // SaveSettingsBlock calls this writer while it saves, so the column values must join the same
  // single save. The writer is shared by the whole process, hence the previous one is put back
  // afterwards.
  const TableLayoutColumnsWriter previous = SetTableLayoutColumnsWriter([] {
    ++shellWrites;
    WriteTableLayoutColumns("Individuals", "individual columns", 18);
    WriteTableLayoutColumns("Families", "family columns", 14);
  });
  testsupport::CountingSaves saves;
  ASSERT_EQ(SaveSettingsBlock(block), 0u);
  SetTableLayoutColumnsWriter(previous);
  EXPECT_EQ(saves.count(), 1);
  EXPECT_EQ(shellWrites, 1);

  // Read back after a restart.
  SetSettingsFolder(dir.path() + "/user");
  SavedSettingsBlock loaded;
  // A value other than the stored 80, which the load has to replace.
  loaded.findFuzzyMatchPercent = 1;
  LoadSettingsBlock(loaded);
  EXPECT_EQ(loaded.zarqMapsWidth, 140u);
  EXPECT_EQ(ItemTexts(loaded.findWhat), (std::vector<std::string>{"J\xC3\xB6rg", "Smith"}));
  EXPECT_EQ(loaded.findSearchWhere, 3u);
  EXPECT_EQ(loaded.findFuzzyMatchPercent, 80u);
  EXPECT_EQ(loaded.tableLayoutWindowPosition, (RECT{-10, 20, 830, 640}));
  EXPECT_TRUE(loaded.familyWizardColumnsChildren.Equals(block.familyWizardColumnsChildren));
  TextBuffer columns;
  ASSERT_TRUE(RegReadPathValue("TableLayout\\Columns.Individuals", columns));
  EXPECT_EQ(std::string(columns.GetChars(), 18), "individual columns");
  HKEY settings = GetSettingsKey(false);
  // The rectangle is stored as left, top, right and bottom, each in 32 bits with the low byte
  // first: -10 is F6 FF FF FF, 830 is 0x33E and 640 is 0x280.
  Bytes rect = Raw(settings, "TableLayout.WindowPosition");
  EXPECT_EQ(rect, (Bytes{0xF6, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 0x3E, 3, 0, 0, 0x80, 2, 0, 0}));

  // A stored rectangle of the wrong size is not taken; nothing stored keeps
  // the defaults.
  ASSERT_EQ(RegWriteBinary(settings, "TableLayout.WindowPosition", "12345678", 8), 0u);
  SavedSettingsBlock partial;
  // Eight bytes are stored where four 32-bit numbers need sixteen, so these coordinates must stay.
  partial.tableLayoutWindowPosition = RECT{1, 2, 3, 4};
  LoadSettingsBlock(partial);
  EXPECT_EQ(partial.tableLayoutWindowPosition, (RECT{1, 2, 3, 4}));
  SetSettingsFolder(dir.path() + "/empty");
  SavedSettingsBlock defaults;
  defaults.zarqMapsWidth = 99;
  LoadSettingsBlock(defaults);
  EXPECT_EQ(defaults.zarqMapsWidth, 99u);
  EXPECT_EQ(GetSettingsKey(false), nullptr);  // reading made no keys
}

TEST_F(SettingsTest, ExchangeHelpersReadAndWriteByDirection) {
  {
    // The exchange object carries the direction, so the same helper calls store the variables here
    // and fill them further down. Opening a section for writing creates its key.
    SettingsExchange ex = SettingsExchange::ForSection("ReportGenerator", SettingsExchange::kWrite);
    ASSERT_NE(ex.Key(), nullptr);
    uint32_t flags = 0xE0000;
    // A negative number goes through the unsigned 32-bit value and must come back as -1.
    int32_t codePage = -1;
    uint8_t block[4] = {9, 8, 7, 6};
    TextBuffer raw;
    raw.Assign("xyz", 3);
    EXPECT_TRUE(ExchangeDword(ex, "Flags", flags));
    EXPECT_TRUE(ExchangeDword(ex, "CodePage", codePage));
    EXPECT_TRUE(ExchangeBinary(ex, "Block", block, 4));
    EXPECT_TRUE(ExchangeBuffer(ex, "Raw", raw));
    EXPECT_EQ(ex.Close(), 0u);
  }
  auto store = Restart();
  EXPECT_NE(store->OpenKey(nullptr, "Software\\zarquel.org\\Zarquel\\ReportGenerator", false), nullptr);

  SettingsExchange ex = SettingsExchange::ForSection("ReportGenerator", SettingsExchange::kRead);
  uint32_t flags = 0;
  int32_t codePage = 0;
  uint8_t block[4] = {};
  // Asks for five bytes where four are stored; the ones show that nothing was copied.
  uint8_t wrongSize[5] = {1, 1, 1, 1, 1};
  TextBuffer raw;
  EXPECT_TRUE(ExchangeDword(ex, "Flags", flags));
  EXPECT_TRUE(ExchangeDword(ex, "CodePage", codePage));
  EXPECT_TRUE(ExchangeBinary(ex, "Block", block, 4));
  EXPECT_FALSE(ExchangeBinary(ex, "Block", wrongSize, 5));
  EXPECT_TRUE(ExchangeBuffer(ex, "Raw", raw));
  EXPECT_EQ(flags, 0xE0000u);
  EXPECT_EQ(codePage, -1);
  EXPECT_EQ(block[3], 6);
  EXPECT_EQ(wrongSize[0], 1);
  EXPECT_EQ(raw.GetLength(), 3);

  // A section that does not exist reads nothing and creates nothing.
  SettingsExchange missing = SettingsExchange::ForSection("Nothing", SettingsExchange::kRead);
  EXPECT_EQ(missing.Key(), nullptr);
  uint32_t untouched = 5;
  // The helpers accept an exchange without a key and return false, so a caller can run its whole
  // list of fields on a missing section and keep its defaults.
  EXPECT_FALSE(ExchangeDword(missing, "x", untouched));
  EXPECT_EQ(untouched, 5u);
  EXPECT_EQ(GetSectionKey("Nothing", false), nullptr);
}

TEST_F(SettingsTest, DefaultSaveFolderFromTheUserThenTheMachine) {
  char16_t folder[260];
  EXPECT_FALSE(GetDefaultSaveFolder(folder, 260));

  HKEY machine = RegCreateKeyWrite(HKEY_USERS, ".DEFAULT\\Software\\www.zarquel.org");
  ASSERT_NE(machine, nullptr);
  ASSERT_EQ(RegWriteTextUtf8(machine, "PathSaveAs", "/srv/family"), 0u);
  ASSERT_TRUE(GetDefaultSaveFolder(folder, 260));
  EXPECT_EQ(U16ToUtf8(folder), "/srv/family");

  setenv("ZQ_TEST_DOCS", "/home/ann/Documents", 1);
  HKEY user = RegCreateKeyWrite(HKEY_CURRENT_USER, "Software\\zarquel.org");
  // The user's folder now comes before the machine's. Variables are replaced in both the ${NAME}
  // and the %NAME% form, and one that is not set stays in the text as written.
  ASSERT_EQ(RegWriteTextUtf8(user, "PathSaveAs", "${ZQ_TEST_DOCS}/Family %ZQ_TEST_DOCS% $ZQ_UNSET_VARIABLE"), 0u);
  ASSERT_TRUE(GetDefaultSaveFolder(folder, 260));
  EXPECT_EQ(U16ToUtf8(folder), "/home/ann/Documents/Family /home/ann/Documents $ZQ_UNSET_VARIABLE");
  char16_t small[10] = u"keep";
  // A folder that does not fit is refused whole, as a shortened path would name another place.
  EXPECT_FALSE(GetDefaultSaveFolder(small, 10));
  EXPECT_EQ(U16ToUtf8(small), "keep");
  unsetenv("ZQ_TEST_DOCS");
  EXPECT_EQ(RegCloseKey(user), 0u);
  EXPECT_EQ(RegCloseKey(machine), 0u);
  // No flush stands between closing the keys and this read, so the machine's value must already be
  // in its file.
  EXPECT_TRUE(testsupport::ReadFile(dir.path() + "/machine/settings.xml").find("/srv/family") != std::string::npos);
}
