// Report skins: the skins built into the program (read back by tools nobody
// here wrote, and refused cleanly when damaged), folder skins under a skins
// folder (hidden entries, links that lead out, broken configurations), the
// two listings of the sheet and the customised copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "report/ReportSkin.h"
#include "support/LogTexts.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The source of the packed skin, located through a path fixed at build time. The read-back test
// walks it for the expected names and then for the expected bytes, so a file added there must also
// reach the built-in image.
std::string NarrativeFolder() { return std::string(ZQ_SOURCE_DIR) + "/skins/Narrative"; }

// Copies the first image with its explicit size, because the packed form contains zero bytes that
// would end a C string. With no built-in skin the result is empty, which callers must assert
// against before they use image 0. The copy also lets a test damage the bytes without touching the
// program's own.
std::string BuiltInImage() {
  const auto images = BuiltInSkinImages();
  if (images.empty()) return {};
  return std::string(reinterpret_cast<const char*>(images[0].bytes), images[0].size);
}

// Writes the smallest configuration these tests load, creating parent folders and replacing a
// Config.xml already there, which the reload test relies on. Name and language go into the XML
// unescaped, so they must not contain quotes, '<' or '&'. The version is always 2.1, which a later
// test reads back.
void WriteSkin(const std::string& folder, const std::string& name, const std::string& language) {
  fs::create_directories(folder);
  WriteFile(folder + "/Config.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Skin Name=\"" + name +
                                        "\" Version=\"2.1\" Language=\"" + language + "\"><ReportGenerator/></Skin>\n");
}

// Keeps the order it is given, so comparing its result with a sorted list checks the order of
// ListFiles as well as its contents.
std::vector<std::string> Names(const std::vector<std::u16string>& files) {
  std::vector<std::string> out;
  for (const std::u16string& f : files) out.push_back(U16ToUtf8(f));
  return out;
}

}  // namespace

// The packed form as other tools read it: the header by hand, the stream by
// Python's zlib, the package by zipfile and unzip; every file of the source
// skin is in it, byte for byte, and the skin reads them the same.
TEST(BuiltInSkinTest, PackedSkinReadsBackWithOtherToolsAndMatchesItsSource) {
  const std::string image = BuiltInImage();
  ASSERT_FALSE(image.empty()) << "no skin was built in";
  TempDir dir;
  WriteFile(dir / "skin.bin", image);
  // The layout it takes apart is a language line, a title line, a zero byte, two little-endian
  // 32-bit sizes (unpacked, then packed) and the zlib stream to the end of the data. A failed
  // assertion ends Python with a nonzero exit code, which is how a mismatch reaches the test. The
  // unpacked package is also written out for unzip to examine.
  const std::string program =
      "import io, struct, sys, zlib, zipfile\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "lang, rest = data.split(b'\\n', 1)\n"
      "title, rest = rest.split(b'\\n', 1)\n"
      "assert rest[0] == 0\n"
      "unpacked, packed = struct.unpack('<II', rest[1:9])\n"
      "stream = rest[9:]\n"
      "assert len(stream) == packed, (len(stream), packed)\n"
      "package = zlib.decompress(stream)\n"
      "assert len(package) == unpacked\n"
      "open(sys.argv[2], 'wb').write(package)\n"
      "z = zipfile.ZipFile(io.BytesIO(package))\n"
      "assert z.testzip() is None\n"
      "print(lang.decode(), title.decode(), sep='|')\n"
      "for n in sorted(z.namelist()): print(n)\n";
  WriteFile(dir / "read.py", program);
  const auto python = RunCommand("python3 " + ShellQuote(dir / "read.py") + " " + ShellQuote(dir / "skin.bin") + " " +
                                 ShellQuote(dir / "skin.zip"));
  ASSERT_EQ(python.exitCode, 0) << python.output;
  const auto unzip = RunCommand("unzip -tq " + ShellQuote(dir / "skin.zip"));
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;

  // The whole output is compared as one text, so a file too many in the package fails as surely as
  // a missing one. Paths are made relative with forward slashes, as zip entries are named, and
  // both sides are sorted.
  std::string expected = "EN|Narrative Web Site\n";
  std::vector<std::string> sources;
  for (const auto& e : fs::recursive_directory_iterator(NarrativeFolder()))
    if (e.is_regular_file()) sources.push_back(fs::relative(e.path(), NarrativeFolder()).generic_string());
  std::sort(sources.begin(), sources.end());
  for (const std::string& s : sources) expected += s + "\n";
  EXPECT_EQ(python.output, expected);

  LogControl log;
  // Creating the skin takes the title from the header alone: the flags just below still show the
  // unpacking as pending, yet the display name is known. LoadConfig is what clears that flag.
  auto skin = ReportSkin::FromBuiltIn(BuiltInSkinImages()[0].bytes, BuiltInSkinImages()[0].size, &log);
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->GetFlags(), kSkinBuiltIn | kSkinUnpackPending);
  EXPECT_EQ(U16ToUtf8(skin->GetDisplayName()), "Narrative Web Site");
  ASSERT_TRUE(skin->LoadConfig(&log)) << LogText(log);
  EXPECT_EQ(skin->GetFlags(), kSkinBuiltIn);
  EXPECT_STREQ(skin->GetVersion(), "1.1");
  // Starts non-empty to prove that a failing GetFolder clears its output instead of leaving the
  // old value.
  std::u16string folder = u"x";
  EXPECT_FALSE(skin->GetFolder(folder));
  EXPECT_TRUE(folder.empty());
  EXPECT_EQ(Names(skin->ListFiles()), sources);
  for (const std::string& s : sources) {
    std::string bytes;
    ASSERT_TRUE(skin->ReadFile(Utf8ToU16(s), bytes)) << s;
    EXPECT_EQ(bytes, ReadFile(NarrativeFolder() + "/" + s)) << s;
  }
  EXPECT_TRUE(skin->LoadDictionary(&log).IsLoaded());
  // The log has been collecting since before the skin was created, so this covers the header,
  // configuration, files and dictionary together: a sound skin gives no message at all.
  EXPECT_EQ(LogText(log), "");
}

// Every way an image can be damaged is refused with a message, and a skin
// that cannot be unpacked has no files at all (nothing half read).
TEST(BuiltInSkinTest, DamagedImagesAreRefusedCleanly) {
  const std::string good = BuiltInImage();
  ASSERT_FALSE(good.empty());
  BuiltInSkinHeader header;
  ASSERT_TRUE(ReadBuiltInSkinHeader(good.data(), good.size(), header));
  // The two sizes are the 8 bytes before the stream. For "EN" and "Narrative Web Site" the two
  // lines take 3 + 19 = 22 bytes, the zero byte is at 22, the unpacked size at 23, the packed size
  // at 27 and the stream at 31. Hence sizes - 1 below is the zero byte and sizes + 4 the packed
  // size.
  const size_t sizes = header.streamOffset - 8;
  // Writes the low byte first, as the header stores it: 5 becomes 05 00 00 00. It overwrites in
  // place, so the four bytes must already exist.
  auto setLe32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  // Each damage function edits its own copy of the good image. The functions capture the header,
  // the offset and the helper by reference, so they may run only while this test's locals exist.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool headerReads;  // the header alone looks sound: only unpacking finds the fault
  };
  // The packed size must equal the bytes that follow the header, so changing that field by one or
  // cutting the stream fails at once. An unpacked size of zero or near 4 GiB is refused there too,
  // before any unpacking. An unpacked size wrong by one looks plausible and shows up only when the
  // stream is inflated.
  const std::vector<Case> cases = {
      {"packed size one more", [&](std::string& s) { setLe32(s, sizes + 4, header.packedSize + 1); }, false},
      {"packed size one less", [&](std::string& s) { setLe32(s, sizes + 4, header.packedSize - 1); }, false},
      {"stream cut short", [&](std::string& s) { s.resize(s.size() - 10); }, false},
      {"no zero byte", [&](std::string& s) { s[sizes - 1] = 'x'; }, false},
      {"no line feeds", [&](std::string& s) { s.replace(0, sizes, std::string(sizes, 'A')); }, false},
      {"sizes cut", [&](std::string& s) { s.resize(sizes + 3); }, false},
      {"unpacked size huge", [&](std::string& s) { setLe32(s, sizes, 0xFFFFFFF0u); }, false},
      {"unpacked size zero", [&](std::string& s) { setLe32(s, sizes, 0); }, false},
      {"unpacked size one more", [&](std::string& s) { setLe32(s, sizes, header.unpackedSize + 1); }, true},
      {"unpacked size one less", [&](std::string& s) { setLe32(s, sizes, header.unpackedSize - 1); }, true},
      {"a byte of the stream flipped", [&](std::string& s) { s[header.streamOffset + s.size() / 3] ^= 0x55; }, true},
      {"the checksum flipped", [&](std::string& s) { s.back() ^= 1; }, true},
      {"a stream of no package",
       [&](std::string& s) {
         // A sound zlib stream of 5 bytes that are no package.
         s.resize(header.streamOffset);
         // Both sizes are made to agree with the replacement stream, so neither the header check
         // nor the inflating can object. What remains to fail is opening the result as a package.
         setLe32(s, sizes, 5);
         // The length is passed explicitly because the stream contains a zero byte, where a plain
         // string constructor would stop.
         const std::string stream("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);
         setLe32(s, sizes + 4, static_cast<uint32_t>(stream.size()));
         s += stream;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = good;
    c.damage(image);
    BuiltInSkinHeader read;
    std::string reason;
    EXPECT_EQ(ReadBuiltInSkinHeader(image.data(), image.size(), read, &reason), c.headerReads) << reason;
    LogControl log;
    auto skin = ReportSkin::FromBuiltIn(image.data(), image.size(), &log);
    if (!c.headerReads) {
      EXPECT_FALSE(skin);
    } else {
      // Creation succeeds here because it checks no more than the header. Each call after the
      // failed LoadConfig must fail in its own right, since a caller may go on to ask for files
      // without looking at the first result.
      ASSERT_TRUE(skin);
      EXPECT_FALSE(skin->LoadConfig(&log));
      EXPECT_FALSE(skin->GetStorage(&log));
      EXPECT_TRUE(skin->ListFiles(&log).empty());
      std::string bytes;
      EXPECT_FALSE(skin->ReadFile(u"Config.xml", bytes, &log));
    }
    // Holds for both branches: the message comes from FromBuiltIn when the header is refused, and
    // from the later calls when only the unpacking fails.
    EXPECT_NE(LogText(log).find("cannot be read"), std::string::npos) << LogText(log);
  }
}

// The list: built-in skins first, then the folders in name order; a folder
// starting with '.', one without a configuration, one with a broken one and
// a link to a skin outside the skins folder are left out, the last three
// with a message.
TEST(SkinListTest, FoldersAreTakenOnlyWhenTheyAreSkinsInsideTheSkinsFolder) {
  TempDir dir;
  const std::string skins = dir / "Skins";
  WriteSkin(skins + "/Mine", "Other Name", "fr");
  WriteSkin(skins + "/Alpha", "Alpha", "EN");
  WriteSkin(skins + "/.git", "Hidden", "EN");
  fs::create_directories(skins + "/NoConfig");
  fs::create_directories(skins + "/Broken");
  // Not well-formed, while the WrongRoot file below parses but has another root element. The two
  // cases reach the parser's refusal and the root check separately.
  WriteFile(skins + "/Broken/Config.xml", "<Skin Name='x'><unclosed></Skin>");
  fs::create_directories(skins + "/WrongRoot");
  WriteFile(skins + "/WrongRoot/Config.xml", "<Dictionary/>");
  // A sound skin in itself, so its location is the one reason to leave out the link to it.
  WriteSkin(dir / "Elsewhere", "Outside", "DE");
  fs::create_directory_symlink(dir / "Elsewhere", skins + "/Linked");
  fs::create_directory_symlink(skins + "/Alpha", skins + "/AlphaLink");  // inside: followed
  WriteFile(skins + "/loose.txt", "not a folder");

  LogControl log;
  ReportSkinList list;
  LoadSkinList(list, Utf8ToU16(skins), &log);
  std::vector<std::string> shown;
  for (const auto& skin : list) shown.push_back(U16ToUtf8(skin->GetDisplayName()) + "|" + skin->GetLanguage());
  // Expected positions are counted from the number of built-in skins, as those come first in the
  // list.
  const size_t builtIn = BuiltInSkinImages().size();
  ASSERT_EQ(shown.size(), builtIn + 3) << LogText(log);
  EXPECT_EQ(shown[0], "Narrative Web Site|EN");
  // A folder whose name equals the configured name shows it once; otherwise the folder comes first
  // and the configured name follows in parentheses. A link counts under its own name, hence
  // AlphaLink with Alpha in parentheses. The language "fr" comes back in capitals.
  EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<long>(builtIn), shown.end()),
            (std::vector<std::string>{"Alpha|EN", "AlphaLink  (Alpha)|EN", "Mine  (Other Name)|FR"}));
  for (size_t i = builtIn; i < list.size(); ++i) EXPECT_EQ(list[i]->GetFlags(), kSkinFolder);
  const std::string text = LogText(log);
  for (const char* folder : {"NoConfig", "Broken", "WrongRoot", "Linked"})
    EXPECT_NE(text.find(folder), std::string::npos) << folder << " is not named in:\n" << text;
  // A hidden folder is skipped silently, unlike the four above that must be named in the log.
  EXPECT_EQ(text.find(".git"), std::string::npos);

  // Reading again starts from an empty list; a missing skins folder leaves the built-in ones.
  LoadSkinList(list, Utf8ToU16(dir / "Missing"), &log);
  EXPECT_EQ(list.size(), builtIn);
}

// Inside a folder skin: hidden entries, links that lead out and paths that
// climb out are neither listed nor read.
TEST(SkinListTest, AFolderSkinReadsOnlyItsOwnVisibleFiles) {
  TempDir dir;
  const std::string folder = dir / "Skins/Mine";
  WriteSkin(folder, "Mine", "EN");
  WriteFile(folder + "/page.htm", "page");
  WriteFile(folder + "/_Common.js", "common");  // a file: '_' hides folders only
  WriteFile(folder + "/#notes.txt", "private");
  fs::create_directories(folder + "/_work");
  WriteFile(folder + "/_work/draft.htm", "draft");
  // Puts a hidden folder inside a visible one, so the rule has to hold at each level of a path and
  // not just at the top.
  fs::create_directories(folder + "/images/#old");
  WriteFile(folder + "/images/logo.png", "png");
  WriteFile(folder + "/images/#old/logo.png", "old");
  WriteFile(dir / "secret.txt", "secret");
  fs::create_symlink(dir / "secret.txt", folder + "/leak.txt");
  fs::create_symlink(folder + "/page.htm", folder + "/alias.htm");  // inside: read

  LogControl log;
  auto skin = ReportSkin::FromFolder(Utf8ToU16(folder), &log);
  ASSERT_TRUE(skin);
  ASSERT_TRUE(skin->LoadConfig(&log)) << LogText(log);
  // The order is by character code: 'C' sorts before '_', which sorts before the small letters.
  // The link that stays inside is listed under its own name, and names in subfolders use forward
  // slashes.
  EXPECT_EQ(Names(skin->ListFiles()),
            (std::vector<std::string>{"Config.xml", "_Common.js", "alias.htm", "images/logo.png", "page.htm"}));
  struct Read {
    const char16_t* name;
    const char* bytes;  // null: refused
  };
  // A leading "./" and a backslash still reach images/logo.png. Refused are hidden names at any
  // depth, paths and links that lead out, an absolute path, a folder, an empty name and a missing
  // file.
  const Read reads[] = {
      {u"page.htm", "page"},      {u"./images\\logo.png", "png"}, {u"alias.htm", "page"},
      {u"_Common.js", "common"},  {u"leak.txt", nullptr},         {u"../secret.txt", nullptr},
      {u"images/../../secret.txt", nullptr}, {u"#notes.txt", nullptr}, {u"_work/draft.htm", nullptr},
      {u"images/#old/logo.png", nullptr},    {u"images", nullptr},      {u"", nullptr},
      {u"/etc/passwd", nullptr},  {u"missing.htm", nullptr},
  };
  for (const Read& r : reads) {
    // Old contents show whether a refused read empties the buffer; the second check expects an
    // empty text then, never "stale".
    std::string bytes = "stale";
    EXPECT_EQ(skin->ReadFile(r.name, bytes), r.bytes != nullptr) << U16ToUtf8(r.name);
    EXPECT_EQ(bytes, r.bytes ? r.bytes : "") << U16ToUtf8(r.name);
  }
  std::u16string path;
  EXPECT_TRUE(skin->GetFolder(path));
  EXPECT_EQ(U16ToUtf8(path), folder);
  EXPECT_STREQ(skin->GetVersion(), "2.1");
}

// The dictionary: absent is empty, a repeated key is named once per repeat
// and the first one stays; a changed configuration is read again only after
// Reload sees the change.
TEST(SkinListTest, DictionaryDuplicatesAndReload) {
  TempDir dir;
  const std::string folder = dir / "Mine";
  WriteSkin(folder, "First", "EN");
  LogControl log;
  auto skin = ReportSkin::FromFolder(Utf8ToU16(folder), &log);
  ASSERT_TRUE(skin && skin->LoadConfig(&log));
  // Without a Dictionary.xml the call still returns a dictionary, merely one that is not loaded,
  // so callers test IsLoaded.
  EXPECT_FALSE(skin->LoadDictionary(&log).IsLoaded());
  EXPECT_FALSE(skin->Reload());

  WriteFile(folder + "/Dictionary.xml",
            "<Dictionary><Home T='One'/><Home T='Two'/><ReportGenerator><_NoName T='a'/><_NoName T='b'/>"
            "<_NoName T='c'/></ReportGenerator><Away T='x'/></Dictionary>");
  WriteSkin(folder, "Second", "DE");
  // Moves the file time 5 seconds on, because both writes can fall within one tick of the file
  // system's clock and the change would then go unseen.
  fs::last_write_time(folder + "/Config.xml", fs::last_write_time(folder + "/Config.xml") + std::chrono::seconds(5));
  // The new file is already on disk, but the skin keeps what it read until Reload has noticed the
  // change and LoadConfig has run again.
  EXPECT_EQ(U16ToUtf8(skin->GetName()), "First");
  EXPECT_TRUE(skin->Reload());
  ASSERT_TRUE(skin->LoadConfig(&log));
  EXPECT_EQ(U16ToUtf8(skin->GetDisplayName()), "Mine  (Second)");
  EXPECT_EQ(skin->GetLanguage(), "DE");
  const SkinDictionary& dictionary = skin->LoadDictionary(&log);
  ASSERT_TRUE(dictionary.IsLoaded());
  EXPECT_STREQ(dictionary.Root()->FindChild("Home")->GetAttribute("T"), "One");
  const std::string text = LogText(log);
  size_t homes = 0, names = 0;
  // Keys are searched with their quotes, and a nested one with its full path, so other text in the
  // log is not counted. Two Home entries make one repeat and three _NoName entries make two, while
  // Away occurs once and is not named.
  for (size_t at = text.find("'Home'"); at != std::string::npos; at = text.find("'Home'", at + 1)) ++homes;
  for (size_t at = text.find("'ReportGenerator/_NoName'"); at != std::string::npos;
       at = text.find("'ReportGenerator/_NoName'", at + 1))
    ++names;
  EXPECT_EQ(homes, 1u) << text;
  EXPECT_EQ(names, 2u) << text;
  EXPECT_EQ(text.find("Away"), std::string::npos);
}

// The combo box and the language filter over a mixed list.
TEST(SkinListTest, ComboAndLanguageListings) {
  TempDir dir;
  const std::string skins = dir / "Skins";
  WriteSkin(skins + "/A", "A", "fr");
  WriteSkin(skins + "/B", "B", "FR");
  WriteSkin(skins + "/C", "Cee", "de");
  WriteSkin(skins + "/D", "D", "XQ");  // a code the language table lacks
  ReportSkinList list;
  LoadSkinList(list, Utf8ToU16(skins), nullptr);
  const size_t builtIn = BuiltInSkinImages().size();
  ASSERT_EQ(list.size(), builtIn + 4);

  // Reduces the entries to their texts. The filter ignores case, and both "*" and an empty filter
  // list all skins.
  auto combo = [&](std::string_view filter) {
    std::vector<std::string> out;
    for (const SkinComboEntry& e : ListSkinsForCombo(list, filter)) out.push_back(U16ToUtf8(e.text));
    return out;
  };
  EXPECT_EQ(combo("fr"), (std::vector<std::string>{"A  FR", "B  FR"}));
  EXPECT_EQ(combo("Fr"), combo("FR"));
  EXPECT_EQ(combo("de"), (std::vector<std::string>{"C  (Cee)  DE"}));
  EXPECT_TRUE(combo("it").empty());
  EXPECT_EQ(combo("*").size(), list.size());
  EXPECT_EQ(combo(""), combo("*"));
  EXPECT_EQ(combo("*").front(), "Narrative Web Site  EN");

  std::vector<std::string> languages;
  for (const SkinLanguageEntry& e : ListSkinLanguages(list))
    languages.push_back(U16ToUtf8(e.text) + "=" + e.value + "/" + std::to_string(e.count));
  // Each item reads text=value/count. The total of 5 is the built-in skin plus the four folders,
  // and "fr" and "FR" are counted as one language. The languages stand in the order the list first
  // meets them, and a code without a known name serves as its own name.
  EXPECT_EQ(languages, (std::vector<std::string>{"<List All>  (5)=*/5", "EN  English  (1)=EN/1",
                                                 "FR  French  (2)=FR/2", "DE  German  (1)=DE/1",
                                                 "XQ  XQ  (1)=XQ/1"}));
  ReportSkinList none;
  // An empty list still yields the entry for all skins, with a count of 0.
  ASSERT_EQ(ListSkinLanguages(none).size(), 1u);
  EXPECT_EQ(U16ToUtf8(ListSkinLanguages(none)[0].text), "<List All>  (0)");
}

// A customised copy of the built-in skin is a folder skin with the same
// files; a second copy never overwrites the first; a name with characters a
// folder name cannot hold is made safe.
TEST(SkinListTest, CustomizeCopiesOnceAndNeverOverwrites) {
  TempDir dir;
  const std::string skins = dir / "Skins";
  fs::create_directories(skins);
  LogControl log;
  ReportSkinList list;
  LoadSkinList(list, Utf8ToU16(skins), &log);
  ASSERT_FALSE(list.empty());
  // Refers to the skin itself and not to its slot in the list, so it stays valid when Customize
  // appends the copy and the list's storage moves.
  ReportSkin& builtIn = *list[0];

  SkinCustomizeOutcome first = builtIn.Customize(Utf8ToU16(skins), list, &log);
  ASSERT_EQ(first.result, SkinCustomizeResult::Copied) << LogText(log);
  EXPECT_EQ(U16ToUtf8(first.folder), skins + "/Customized Narrative Web Site");
  ASSERT_EQ(list.back().get(), first.skin);
  EXPECT_TRUE(first.skin->IsFolderSkin());
  // The copied configuration keeps its original name, so the new folder name and the old skin name
  // differ and both are shown.
  EXPECT_EQ(U16ToUtf8(first.skin->GetDisplayName()), "Customized Narrative Web Site  (Narrative Web Site)");
  EXPECT_EQ(first.skin->ListFiles(), list[0]->ListFiles());
  EXPECT_NE(LogText(log).find("Customized Narrative Web Site"), std::string::npos);

  const std::string config = U16ToUtf8(first.folder) + "/Config.xml";
  // Marks the copy with a comment after the root element, which leaves the XML well-formed. If the
  // second Customize wrote over the folder, the mark would be gone.
  WriteFile(config, ReadFile(config) + "<!-- mine -->");
  const size_t count = list.size();
  SkinCustomizeOutcome second = builtIn.Customize(Utf8ToU16(skins), list, &log);
  EXPECT_EQ(second.result, SkinCustomizeResult::AlreadyExists);
  EXPECT_EQ(second.skin, nullptr);
  EXPECT_EQ(list.size(), count);
  EXPECT_NE(ReadFile(config).find("<!-- mine -->"), std::string::npos);

  // The awkward name stands in the configuration while the folder is plain "Odd", so the name of
  // the copy must come from the configuration. The '/', ':', '*' and '?' each become '_', turning
  // "a/b:c*?" into "a_b_c__".
  WriteSkin(dir / "Odd", "a/b:c*?", "EN");
  auto odd = ReportSkin::FromFolder(Utf8ToU16(dir / "Odd"), &log);
  ASSERT_TRUE(odd);
  SkinCustomizeOutcome third = odd->Customize(Utf8ToU16(skins), list, &log);
  ASSERT_EQ(third.result, SkinCustomizeResult::Copied) << LogText(log);
  EXPECT_EQ(U16ToUtf8(third.folder), skins + "/Customized a_b_c__");
  EXPECT_TRUE(fs::exists(skins + "/Customized a_b_c__/Config.xml"));
}
