/*
 * Checks the path, safe name, file and file time helpers, largely through tables whose rows run
 * through the wide, narrow and buffer forms of the same operation. Windows and POSIX paths are
 * both covered, since the helpers follow the form of the path they are given and not that of the
 * system. File tests work inside a TempDir and look at the bytes, modes, times and names left on
 * disk; a few compare with realpath or python3 as an independent answer. Tests that install a
 * replace hook must remove it before the next ordinary write.
 */
#include "foundation/storage/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileReplace.h"
#include "support/ReplaceHooks.h"
#include "support/TestSupport.h"

namespace {

std::u16string U(const std::string& s) { return Utf8ToU16(s); }
// Null becomes "<null>", so a missing result cannot pass for an expected empty string and is
// readable in the failure message.
std::string S(const char16_t* s) { return s ? U16ToUtf8(s) : std::string("<null>"); }
std::string S(const std::u16string& s) { return U16ToUtf8(s); }
std::string WideUtf8(const TextBuffer& b) { return U16ToUtf8(GetWide(b)); }


// Sorted because directory_iterator promises no order. It returns hidden names too, so a leftover
// temporary file would show up in the comparison.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parts of paths

TEST(FileUtilsParts, NamesFoldersParentsAndTitles) {
  // The folder part keeps its last separator and is the whole text when there is none; the parent
  // drops the separator except at a root. A path that ends in a separator names a folder, so its
  // parent is one level up: "/home/ann/" gives "/home". The title ends before the last dot, and a
  // URL's query is cut off first: "page.php?x=1.2" gives "page", not "page.php?x=1".
  struct Case {
    const char* path;
    const char* name;
    const char* folder;  // GetPathFolderPart
    const char* parent;  // GetParentFolder
    const char* title;
  } cases[] = {
      {"C:\\Docs\\Family\\tree.zql", "tree.zql", "C:\\Docs\\Family\\", "C:\\Docs\\Family", "tree"},
      {"C:\\Docs\\", "", "C:\\Docs\\", "C:\\", ""},
      {"C:\\tree.zql", "tree.zql", "C:\\", "C:\\", "tree"},
      {"..\\pics/a.b.jpg", "a.b.jpg", "..\\pics/", "..\\pics", "a.b"},
      {"/home/ann/tree.zql", "tree.zql", "/home/ann/", "/home/ann", "tree"},
      {"/home/ann/", "", "/home/ann/", "/home", ""},
      {"/home", "home", "/", "/", "home"},
      {"/a/b", "b", "/a/", "/a", "b"},
      {"tree.zql", "tree.zql", "tree.zql", "", "tree"},
      {"http://host/a/page.php?x=1.2", "page.php?x=1.2", "http://host/a/", "http://host/a", "page"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::u16string path = U(c.path);
    EXPECT_EQ(S(GetFileNameFromPath(path.c_str())), c.name);
    EXPECT_STREQ(GetFileNameFromPathA(c.path), c.name);
    TextBuffer folder, title;
    EXPECT_EQ(S(GetPathFolderPart(path.c_str(), folder)), c.folder);
    EXPECT_EQ(S(GetFileTitleFromPath(path.c_str(), title)), c.title);
    char16_t parent[64];
    // The result is a length, or negative when there is no room; 0 is valid, as "tree.zql" has no
    // parent.
    ASSERT_GE(GetParentFolder(parent, 64, path.c_str()), 0);
    EXPECT_EQ(S(parent), c.parent);
    char16_t name[64];
    EXPECT_EQ(CopyFileNameFromPath(name, 64, path.c_str()), static_cast<int32_t>(std::strlen(c.name)));
    EXPECT_EQ(S(name), c.name);
  }
  char16_t cut[] = u"C:\\Docs\\tree.zql";
  // Eight characters remain: "C:\Docs\" with its separator.
  EXPECT_EQ(CutFileName(cut), 8);
  EXPECT_EQ(S(cut), "C:\\Docs\\");
  // A result that does not fit is refused and nothing is written.
  char16_t small[4] = u"abc";
  // "long.txt" needs nine units with its terminator and only four are there.
  EXPECT_EQ(CopyFileNameFromPath(small, 4, u"x\\long.txt"), -1);
  EXPECT_EQ(S(small), "abc");
}

TEST(FileUtilsExtensions, FindingCuttingReplacingAndComparing) {
  // A dot in a folder's name or in a query is no extension. "name." gives an empty one and not
  // null, because the dot is there. For a URL the result runs on through the query, and the limit
  // of four applies to the part before it: "php" passes although "php?z=a.b" is longer.
  struct Case {
    const char* path;
    const char* wide;    // GetExtension: at most four characters
    const char* narrow;  // GetExtensionA: any length
  } cases[] = {
      {"C:\\a\\tree.zql", "zql", "zql"},
      {"photo.jpeg", "jpeg", "jpeg"},
      {"notes.backup", nullptr, "backup"},
      {"C:\\a.dir\\file", nullptr, nullptr},
      {"/home/a.dir/file", nullptr, nullptr},
      {"name.", "", ""},
      {"http://x/y.php?z=a.b", "php?z=a.b", "php?z=a.b"},
      {"http://x/y?z=a.b", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::u16string path = U(c.path);
    const char16_t* wide = GetExtension(path.c_str());
    if (c.wide) { EXPECT_EQ(S(wide), c.wide); }
    else { EXPECT_EQ(wide, nullptr); }
    const char* narrow = GetExtensionA(c.path);
    if (c.narrow) { EXPECT_STREQ(narrow, c.narrow); }
    else { EXPECT_EQ(narrow, nullptr); }
  }
  // Case is ignored, and a URL's query is left out of the comparison. The whole extension has to
  // match, so "zqlx" is not "zql", and a name without a dot does not match even the empty
  // extension.
  EXPECT_TRUE(HasExtension(u"C:\\A\\TREE.ZQL", u"zql"));
  EXPECT_TRUE(HasExtension(u"http://x/page.PHP?q=1", u"php"));
  EXPECT_FALSE(HasExtension(u"tree.zqlx", u"zql"));
  EXPECT_FALSE(HasExtension(u"tree", u""));
  EXPECT_TRUE(HasExtensionA("a.Gz", "gz"));

  char16_t path[32] = u"C:\\a\\tree.zql";
  // The extension can still be read through the result after the path was cut at the dot. A second
  // cut finds no dot and gives null.
  EXPECT_EQ(S(CutExtension(path)), "zql");
  EXPECT_EQ(S(path), "C:\\a\\tree");
  EXPECT_EQ(CutExtension(path), nullptr);

  // SetExtension gives the third column, SetExtensionIfMissing the fourth. A bare final dot counts
  // as missing, so "tree." becomes "tree.xml" in both. In a URL the new extension goes before the
  // query, which stays.
  struct SetCase {
    const char* path;
    const char* ext;
    const char* replaced;
    const char* ifMissing;
  } sets[] = {
      {"tree.zql", "xml", "tree.xml", "tree.zql"},
      {"tree", "xml", "tree.xml", "tree.xml"},
      {"tree.", "xml", "tree.xml", "tree.xml"},
      {"dir.d/tree", "ged", "dir.d/tree.ged", "dir.d/tree.ged"},
      {"a/page.php?x=1", "asp", "a/page.asp?x=1", "a/page.php?x=1"},
  };
  for (const SetCase& c : sets) {
    SCOPED_TRACE(c.path);
    char16_t a[40], b[40];
    std::u16string p = U(c.path), e = U(c.ext);
    // The extra one copies the terminator. Separate copies are needed because both functions
    // change their buffer in place.
    std::copy(p.c_str(), p.c_str() + p.size() + 1, a);
    std::copy(p.c_str(), p.c_str() + p.size() + 1, b);
    EXPECT_EQ(SetExtension(a, 40, e.c_str()), static_cast<int32_t>(std::strlen(c.replaced)));
    EXPECT_EQ(S(a), c.replaced);
    SetExtensionIfMissing(b, 40, e.c_str());
    EXPECT_EQ(S(b), c.ifMissing);
    char n[40];
    std::strcpy(n, c.path);
    SetExtensionA(n, 40, c.ext);
    EXPECT_STREQ(n, c.replaced);
  }
  // "tree.html" is nine characters and needs a tenth unit for the terminator, so it is refused and
  // the old name stays whole.
  char16_t tight[9] = u"tree.zq";
  EXPECT_EQ(SetExtension(tight, 9, u"html"), -1);
  EXPECT_EQ(S(tight), "tree.zq");

  char16_t slot[20];
  // The result points to where the extension begins. "C:\x\tree" has nine characters, the added
  // dot takes index 9, and the slot is at 10.
  char16_t* ext = CopyWithExtensionSlot(slot, 20, u"C:\\x\\tree");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(S(slot), "C:\\x\\tree.");
  EXPECT_EQ(ext, slot + 10);
  // With an extension already there, the pointer leads to it and no second dot is added.
  ext = CopyWithExtensionSlot(slot, 20, u"tree.zql");
  EXPECT_EQ(S(ext), "zql");
}

TEST(FileUtilsJoining, OneSeparatorInTheFormOfTheFolder) {
  // A path starting with a slash is joined with a slash; a drive path or a plain name gets a
  // backslash, so "Docs" and "a" give "Docs\a". Separators at the end of the folder and the start
  // of the name merge into one. An empty folder adds none and the name loses its own, otherwise
  // "\a.jpg" would turn into a path from the root.
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\Docs", "a.jpg", "C:\\Docs\\a.jpg"},
      {"C:\\Docs\\", "\\a.jpg", "C:\\Docs\\a.jpg"},
      {"C:/Docs/x\\y", "a.jpg", "C:/Docs/x\\y\\a.jpg"},
      {"/home/ann", "a.jpg", "/home/ann/a.jpg"},
      {"/home/ann/", "/pics/a.jpg", "/home/ann/pics/a.jpg"},
      {"/", "a", "/a"},
      {"Docs", "a", "Docs\\a"},
      {"", "\\a.jpg", "a.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    char16_t wide[64];
    std::u16string f = U(c.folder), n = U(c.name);
    std::copy(f.c_str(), f.c_str() + f.size() + 1, wide);
    EXPECT_EQ(AppendToFolderPath(wide, 64, n.c_str()), static_cast<int32_t>(std::strlen(c.joined)));
    EXPECT_EQ(S(wide), c.joined);
    char narrow[64];
    std::strcpy(narrow, c.folder);
    AppendToFolderPathA(narrow, 64, c.name);
    EXPECT_STREQ(narrow, c.joined);
    TextBuffer buffer;
    SetWide(buffer, f.c_str());
    EXPECT_EQ(S(AppendToFolderPath(buffer, n.c_str())), c.joined);
  }
  char16_t utf8[32] = u"C:\\Bilder";
  // The folder is wide and the name UTF-8, so the name is converted as it is appended.
  AppendToFolderPathUtf8(utf8, 32, "M\xC3\xBCller.jpg");
  EXPECT_EQ(S(utf8), "C:\\Bilder\\M\xC3\xBCller.jpg");

  char16_t p1[16] = u"C:\\Docs";
  EXPECT_EQ(AppendBackslash(p1, 16), 8);
  // A path that already ends in a separator is left as it is, and its length is returned again.
  EXPECT_EQ(AppendBackslash(p1, 16), 8);
  EXPECT_EQ(S(p1), "C:\\Docs\\");
  char p2[16] = "/home";
  // In spite of the function's name, a POSIX path gets a slash.
  EXPECT_EQ(AppendBackslashA(p2, 16), 6);
  EXPECT_STREQ(p2, "/home/");
  char16_t empty[4] = u"";
  EXPECT_EQ(AppendBackslash(empty, 4), 0);  // never a root out of nothing
  // Seven characters and the terminator fill the buffer exactly, so there is no room even for the
  // separator.
  char16_t full[8] = u"C:\\Docs";
  EXPECT_EQ(AppendToFolderPath(full, 8, u"a"), -1);
  EXPECT_EQ(S(full), "C:\\Docs");
}

// ---------------------------------------------------------------------------
// Comparison and relative paths

TEST(FileUtilsRelative, RelativeAndAbsoluteForms) {
  // One leading backslash is relative, but one leading slash is absolute, since that is a POSIX
  // root. A drive letter counts only with a separator after the colon, so "a:b" is an ordinary
  // name. The empty path is relative.
  struct Case {
    const char* path;
    bool relative;
  } cases[] = {
      {"a.jpg", true},           {"pics\\a.jpg", true},     {".\\a.jpg", true},
      {"..\\a.jpg", true},       {"\\a.jpg", true},         {"C:\\a.jpg", false},
      {"c:/a.jpg", false},       {"\\\\server\\share", false}, {"//server/share", false},
      {"http://x/a.jpg", false}, {"/home/ann/a.jpg", false}, {"a:b", true},
      {"dir\\c:x\\y", true},     {"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsRelativePath(c.path), c.relative);
    EXPECT_EQ(IsRelativePathW(U(c.path).c_str()), c.relative);
  }
  // Only the dot itself, with or without one separator, means the current folder; anything after
  // that, or a second dot, does not.
  EXPECT_TRUE(IsCurrentFolderRef(u"."));
  EXPECT_TRUE(IsCurrentFolderRef(u".\\"));
  EXPECT_TRUE(IsCurrentFolderRef(u"./"));
  EXPECT_FALSE(IsCurrentFolderRef(u".\\a"));
  EXPECT_FALSE(IsCurrentFolderRef(u".."));
}

TEST(FileUtilsRelative, PathInsideFolderFollowsTheCaseRulesOfEachForm) {
  // Windows forms ignore case and take both separators as equal; POSIX forms compare exactly, so
  // "/home/Ann" is not inside "/home/ann". A match has to end at a separator, which keeps
  // "C:\Docsx" out of "C:\Docs". The rest is given in the path's own spelling: "Pics/a.jpg" keeps
  // its slash.
  struct Case {
    const char* folder;
    const char* path;
    const char* rest;  // null: not inside
  } cases[] = {
      {"C:\\Docs", "c:/docs/Pics/a.jpg", "Pics/a.jpg"},
      {"C:\\Docs\\", "C:\\DOCS\\a.jpg", "a.jpg"},
      {"C:\\Docs", "C:\\Docs", ""},
      {"C:\\Docs", "C:\\Docs\\", ""},
      {"C:\\Docs", "C:\\Docsx\\a.jpg", nullptr},
      {"C:\\Docs", "D:\\Docs\\a.jpg", nullptr},
      {"", ".\\a.jpg", "a.jpg"},
      {".", "a.jpg", "a.jpg"},
      {"/home/ann", "/home/ann/pics/a.jpg", "pics/a.jpg"},
      {"/home/ann", "/home/Ann/pics/a.jpg", nullptr},
      {"/", "/etc/x", "etc/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
    std::u16string f = U(c.folder), p = U(c.path);
    const char16_t* rest = GetPathInsideFolder(f.c_str(), p.c_str());
    if (c.rest) { EXPECT_EQ(S(rest), c.rest); }
    else { EXPECT_EQ(rest, nullptr); }
    // Two paths are the same exactly when the second lies inside the first with nothing left over.
    EXPECT_EQ(IsSamePath(f.c_str(), p.c_str()), c.rest && !*c.rest);
  }
}

TEST(FileUtilsRelative, MakeRelativePathOnWindowsForms) {
  // When nothing can be made, the result is 0 and the target comes out unchanged, so the output is
  // usable either way. From "C:\Docs\A\B" to "C:\Other\a.jpg" only the drive is shared: three
  // folders are left, which gives three "..", and then "Other\a.jpg" follows. "Fam" and "Family"
  // share letters but no folder, so one ".." is needed.
  struct Case {
    const char* base;
    const char* target;
    const char* result;
    int made;
  } cases[] = {
      {"C:\\Docs", "C:\\Docs\\Pics\\Old\\a.jpg", "Pics\\Old\\a.jpg", 1},
      {"C:\\Docs\\Family", "C:\\Docs\\Pics\\a.jpg", "..\\Pics\\a.jpg", 1},
      {"c:\\docs\\family\\", "C:\\Docs\\Pics\\A.JPG", "..\\Pics\\A.JPG", 1},
      {"C:\\Docs\\Fam", "C:\\Docs\\Family\\a.jpg", "..\\Family\\a.jpg", 1},
      {"C:\\Docs\\A\\B", "C:\\Other\\a.jpg", "..\\..\\..\\Other\\a.jpg", 1},
      {"C:\\Docs", "D:\\Docs\\a.jpg", "D:\\Docs\\a.jpg", 0},
      {"C:\\Docs", "C:\\Docs", ".", 1},
      {"C:\\Docs", "c:\\docs\\", ".", 1},
      {"C:", "C:\\a.jpg", "C:\\a.jpg", 0},
      {"", "C:\\a.jpg", "C:\\a.jpg", 0},
      {"C:\\Docs", "..\\a.jpg", "..\\a.jpg", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
    TextBuffer out;
    EXPECT_EQ(MakeRelativePath(U(c.base).c_str(), U(c.target).c_str(), out), c.made);
    EXPECT_EQ(WideUtf8(out), c.result);
  }
}

TEST(FileUtilsRelative, MakeRelativePathAgreesWithRealpathOnPosixPaths) {
  struct Case {
    const char* base;
    const char* target;
  } cases[] = {
      {"/home/ann/docs", "/home/ann/docs/pics/a.jpg"},
      {"/home/ann/docs", "/home/ann/pics/a.jpg"},
      {"/home/ann/docs/", "/home/ann/docs/a.jpg"},
      {"/home/ann/docs/x/y", "/home/bob/a.jpg"},
      {"/home/ann/doc", "/home/ann/docs/a.jpg"},
      {"/home/ann", "/home/Ann/a.jpg"},
      {"/home/ann/docs", "/home/ann/docs"},
      {"/srv", "/home/ann/a.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
    TextBuffer out;
    EXPECT_EQ(MakeRelativePath(U(c.base).c_str(), U(c.target).c_str(), out), 1);
    // The option -m accepts paths that do not exist, so none of these folders has to be made.
    auto expected = testsupport::RunCommand("realpath -m --relative-to=" + testsupport::ShellQuote(c.base) + " " +
                                            testsupport::ShellQuote(c.target));
    ASSERT_EQ(expected.exitCode, 0);
    while (!expected.output.empty() && expected.output.back() == '\n') expected.output.pop_back();
    EXPECT_EQ(WideUtf8(out), expected.output);
    // And back again.
    TextBuffer resolved;
    // Resolving the relative form against the same base has to lead back to the target, which ties
    // the two functions together.
    ResolveRelativePath(U(c.base).c_str(), GetWide(out), resolved);
    auto canonical = testsupport::RunCommand("realpath -m " + testsupport::ShellQuote(c.target));
    while (!canonical.output.empty() && canonical.output.back() == '\n') canonical.output.pop_back();
    // realpath prints no final slash, so one is taken off here; a lone "/" is kept because it is
    // the root itself.
    std::string back = WideUtf8(resolved);
    while (back.size() > 1 && back.back() == '/') back.pop_back();
    EXPECT_EQ(back, canonical.output);
  }
}

TEST(FileUtilsRelative, ResolveRelativePath) {
  // 1 means the path was joined to the base, 0 that it comes out unchanged. Each ".." removes one
  // folder of the base and must not go past its start: from "Docs" one step up leaves "a.jpg", two
  // steps fail. A server and share count as the root, so "\\srv\share\docs" allows one step, not
  // two. The separators of the joined path take the form of the base.
  struct Case {
    const char* base;
    const char* path;
    const char* result;
    int resolved;
  } cases[] = {
      {"C:\\Docs", "Pics\\a.jpg", "C:\\Docs\\Pics\\a.jpg", 1},
      {"C:\\Docs\\", ".\\Pics/a.jpg", "C:\\Docs\\Pics\\a.jpg", 1},
      {"C:\\Docs\\Family", "..\\Pics\\a.jpg", "C:\\Docs\\Pics\\a.jpg", 1},
      {"C:\\Docs", "..\\..\\a.jpg", "..\\..\\a.jpg", 0},
      {"Docs", "..\\..\\a.jpg", "..\\..\\a.jpg", 0},
      {"Docs", "..\\a.jpg", "a.jpg", 1},
      {"C:", "\\a.jpg", "C:\\a.jpg", 1},
      {"/home/ann", "pics\\a.jpg", "/home/ann/pics/a.jpg", 1},
      {"/home/ann", "../../../a.jpg", "../../../a.jpg", 0},
      {"/home/ann", "/etc/passwd", "/etc/passwd", 0},
      {"C:\\Docs", "D:\\a.jpg", "D:\\a.jpg", 0},
      {"C:\\Docs", ".", "C:\\Docs", 1},
      {"C:\\Docs", "", "C:\\Docs", 1},
      {"", "a.jpg", "a.jpg", 0},
      {"\\\\srv\\share\\docs", "..\\..\\a", "..\\..\\a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.path);
    TextBuffer out;
    EXPECT_EQ(ResolveRelativePath(U(c.base).c_str(), U(c.path).c_str(), out), c.resolved);
    EXPECT_EQ(WideUtf8(out), c.result);
  }
}

TEST(FileUtilsRelative, StoredPathsAreFoundBesideTheDocument) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "Pictures");
  testsupport::WriteFile(dir / "Pictures/a.jpg", "a");
  testsupport::WriteFile(dir / "b.jpg", "b");
  std::u16string folder = U(dir.path());
  std::string out;

  // The stored path comes from another machine, so its tails are looked for below the document's
  // folder. Here "Pictures\a.jpg" fits; for the next path only the last name does.
  EXPECT_TRUE(LocateStoredPath(u"C:\\Users\\ann\\Pictures\\a.jpg", folder.c_str(), out));
  EXPECT_EQ(out, dir / "Pictures/a.jpg");
  EXPECT_TRUE(LocateStoredPath(u"D:\\Elsewhere\\b.jpg", folder.c_str(), out));
  EXPECT_EQ(out, dir / "b.jpg");
  EXPECT_TRUE(LocateStoredPath(u"Pictures\\a.jpg", folder.c_str(), out));
  EXPECT_EQ(out, dir / "Pictures/a.jpg");
  // A path that exists as it stands needs no document folder, so null is allowed there.
  EXPECT_TRUE(LocateStoredPath(U(dir / "b.jpg").c_str(), nullptr, out));
  EXPECT_FALSE(LocateStoredPath(u"C:\\x\\missing.jpg", folder.c_str(), out));
  // On failure the output is still filled in, with the file's name in the document's folder.
  EXPECT_EQ(out, dir / "missing.jpg");
  // A tail never climbs out of the document's folder.
  EXPECT_FALSE(LocateStoredPath(u"C:\\..\\..\\etc\\passwd", folder.c_str(), out));
  // Finding the folder at position 0 is a starts-with test: even for a path full of ".." the
  // output stays below the folder.
  EXPECT_EQ(out.rfind(dir.path(), 0), 0u);
  EXPECT_EQ(ToNativePath(u"pics\\sub\\a.jpg"), "pics/sub/a.jpg");
}

// ---------------------------------------------------------------------------
// Safe names

TEST(FileUtilsSafeNames, MakeSafeFileName) {
  // Dropped characters join the words, and the next letter is raised: "family tree (2).zql" gives
  // "familyTree2.zql". An apostrophe goes without raising anything, and after "UPPER" the next
  // word stays small. Runs of the same mark shrink to one. With replacement 0 a path separator is
  // dropped like a space; otherwise the replacement stands in for it, but not at the start, so
  // "/abs/path" gives "abs_path".
  struct Case {
    const char* text;
    char16_t replacement;
    const char* safe;
  } cases[] = {
      {"family tree (2).zql", 0, "familyTree2.zql"},
      {"...hidden", 0, "hidden"},
      {"a--b__c..d", 0, "a-b_c.d"},
      {"-lead_", 0, "lead_"},
      {"trailing.", 0, "trailing"},
      {"o'neil smith", 0, "oneilSmith"},
      {"M\xC3\xBCller & S\xC3\xB6hne", 0, "MullerSohne"},
      {"Reports/Family Tree\\2016", u'_', "Reports_FamilyTree_2016"},
      {"Reports/x", 0, "ReportsX"},
      {"/abs/path", u'_', "abs_path"},
      {"UPPER case", 0, "UPPERcase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char16_t out[64];
    std::u16string t = U(c.text);
    EXPECT_EQ(MakeSafeFileName(out, 64, t.c_str(), c.replacement), static_cast<int32_t>(std::strlen(c.safe)));
    EXPECT_EQ(S(out), c.safe);
  }
}

TEST(FileUtilsSafeNames, NamesInOtherScriptsGetAStableName) {
  const char* names[] = {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xD7\xA9\xD7\xA8\xD7\x94", "\xE5\xAE\xB6\xE8\xB0\xB1",
                         "...", ""};
  std::vector<std::string> results;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::u16string safe = MakeSafeFileName(U(name).c_str());
    ASSERT_FALSE(safe.empty());
    // With no Latin letter to keep, the name starts with "File", and what follows depends on the
    // text: the first three names must not share one result.
    EXPECT_EQ(S(safe).rfind("File", 0), 0u);
    EXPECT_EQ(safe, MakeSafeFileName(U(name).c_str()));  // the same every time
    // Only ASCII letters and digits may appear, whatever script the text came from.
    for (char16_t c : safe) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
    results.push_back(S(safe));
  }
  EXPECT_NE(results[0], results[1]);
  EXPECT_NE(results[1], results[2]);
  // With an empty text there is nothing to tell apart, so the bare word remains.
  EXPECT_EQ(results[4], "File");
  // Mixed text keeps the Latin part as it is.
  EXPECT_EQ(S(MakeSafeFileName(U("Ann \xD0\x98\xD0\xB2").c_str())), "Ann");
}

TEST(FileUtilsSafeNames, AppendSafeFileNameDecodesAndCuts) {
  TextBuffer packed;
  SetPackedFromWide(packed, u"my family.tree");
  TextBuffer out;
  // A limit of 0 cuts nothing. This call is given packed text and the one below plain text, and
  // both must be read correctly.
  out.AppendSafeFileName(GetPacked(packed), 0);
  // GetLength counts bytes, so it is halved to get the number of 16-bit characters.
  EXPECT_EQ(S(std::u16string(out.GetWideChars(), static_cast<size_t>(out.GetLength() / 2))), "myFamily.tree");
  TextBuffer cut;
  cut.AppendSafeFileName("my family.tree", 9);  // "myFamily." loses its dot
  EXPECT_EQ(S(std::u16string(cut.GetWideChars(), static_cast<size_t>(cut.GetLength() / 2))), "myFamily");
  // After the dot is dropped the terminator has to stand at the new end, index 8, not where the
  // limit fell.
  EXPECT_EQ(cut.GetWideChars()[cut.GetLength() / 2], 0);
}

// ---------------------------------------------------------------------------
// Files and folders

TEST(FileUtilsFiles, ExistenceOfFilesAndFolders) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f.txt", "x");
  std::u16string file = U(dir / "f.txt"), folder = U(dir.path());
  EXPECT_TRUE(IsExistingFile(file.c_str()));
  EXPECT_FALSE(IsExistingFolder(file.c_str()));
  EXPECT_TRUE(IsExistingFolder(folder.c_str()));
  EXPECT_FALSE(IsExistingFile(folder.c_str()));
  EXPECT_TRUE(FileExists((dir / "f.txt").c_str()));
  EXPECT_TRUE(IsExistingFolderA(dir.path().c_str()));
  EXPECT_FALSE(IsExistingFileA((dir / "missing").c_str()));
  // Empty and null paths simply answer no, so callers need no check of their own.
  EXPECT_FALSE(IsExistingFile(u""));
  EXPECT_FALSE(IsExistingFile(nullptr));
  // The Windows separator reaches the same file.
  std::string mixed = dir.path() + "\\f.txt";
  EXPECT_TRUE(IsExistingFile(U(mixed).c_str()));
  EXPECT_TRUE(IsExistingFileA(mixed.c_str()));
}

TEST(FileUtilsFiles, CreateFolderPath) {
  testsupport::TempDir dir;
  std::u16string deep = U(dir / "a/b\\c");
  // Three missing levels are made in one call, and either separator divides them.
  EXPECT_EQ(CreateFolderPath(deep.c_str()), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_EQ(CreateFolderPath(deep.c_str()), 0u);  // exists
  EXPECT_EQ(CreateFolderPathA((dir / "x/y/").c_str()), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y"));
  // Everything up to the last separator is made as folders; the last name is left alone, as it is
  // the file to be written.
  EXPECT_EQ(CreateParentFolders(U(dir / "p/q/file.txt").c_str()), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "p/q"));
  EXPECT_FALSE(std::filesystem::exists(dir / "p/q/file.txt"));

  testsupport::WriteFile(dir / "plain", "x");
  // A file in the way, as a middle part or as the last name, gives the same error as a path that
  // cannot be made here: a relative one, a drive, a network share or an empty text.
  EXPECT_EQ(CreateFolderPath(U(dir / "plain/below").c_str()), err::BadPathName);
  EXPECT_EQ(CreateFolderPath(U(dir / "plain").c_str()), err::BadPathName);
  EXPECT_EQ(CreateFolderPath(u"relative\\dir"), err::BadPathName);
  EXPECT_EQ(CreateFolderPath(u"C:\\Docs"), err::BadPathName);
  EXPECT_EQ(CreateFolderPath(u"\\\\server\\share\\x"), err::BadPathName);
  EXPECT_EQ(CreateFolderPath(u""), err::BadPathName);
  // Root is not held back by permission bits, so the check makes sense only for other users.
  if (geteuid() != 0) {
    std::filesystem::create_directories(dir / "locked");
    chmod((dir / "locked").c_str(), 0500);
    EXPECT_EQ(CreateFolderPath(U(dir / "locked/sub").c_str()), err::AccessDenied);
    // Write permission is given back so that the temporary folder can be removed.
    chmod((dir / "locked").c_str(), 0700);
  }
}

TEST(FileUtilsFiles, WriteFileWithTimesCreatesFoldersAndSetsTheTime) {
  testsupport::TempDir dir;
  // A whole number of seconds, just under four years after 2016-01-21, and so clearly apart from
  // the time of the run.
  FILETIME when = FileTimeFromTicks(130978080000000000ull + 123456789ull * 10000000ull);
  std::u16string path = U(dir / "new\\sub/file.bin");
  ASSERT_EQ(WriteFileWithTimes(path.c_str(), "abc", 3, &when, &when), 0u);
  EXPECT_EQ(testsupport::ReadFile(dir / "new/sub/file.bin"), "abc");
  FILETIME got;
  ASSERT_TRUE(GetFileWriteTime(path.c_str(), got));
  EXPECT_EQ(FileTimeTicks(got), FileTimeTicks(when));
  // Writing zero bytes empties the existing file; it is not treated as nothing to do.
  ASSERT_EQ(WriteFileSimple(path.c_str(), "", 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(dir / "new/sub/file.bin"), "");

  testsupport::WriteFile(dir / "plain", "x");
  // A file stands where a folder is needed. CreateFolderPath calls this BadPathName, while the
  // write functions answer PathNotFound.
  EXPECT_EQ(WriteFileSimple(U(dir / "plain/below").c_str(), "x", 1), err::PathNotFound);
  EXPECT_EQ(WriteFileSimple(U(dir.path()).c_str(), "x", 1), err::AccessDenied);
  // 300 characters are more than the 255 bytes that common file systems allow for one name.
  EXPECT_EQ(WriteFileSimple(U(dir / std::string(300, 'n')).c_str(), "x", 1), err::InvalidName);
  // A long but legal name still leaves room for the temporary file.
  std::string longName = dir / std::string(250, 'l');
  EXPECT_EQ(WriteFileBytes(longName.c_str(), "x", 1), 0u);
  EXPECT_EQ(testsupport::ReadFile(longName), "x");
  // /dev/full refuses every write for lack of space, which gives a full disk without filling one.
  // It does not exist on all systems, hence the test for it.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(WriteFileBytes("/dev/full", "x", 1), err::DiskFull);
  }
}

TEST(FileUtilsFiles, ReplacingKeepsModesLinksAndLeavesNoTemporaryFiles) {
  testsupport::TempDir dir;
  std::string target = dir / "doc.zql";
  testsupport::WriteFile(target, "old contents");
  chmod(target.c_str(), 0640);
  // The link's target is relative, so it is resolved from the link's own folder.
  ASSERT_EQ(symlink("doc.zql", (dir / "link.zql").c_str()), 0);

  // The write goes through the link: the file behind it is replaced and the link stays. Renaming
  // the new file onto the given path would have turned the link into a plain file.
  ASSERT_EQ(WriteFileBytes((dir / "link.zql").c_str(), "new", 3), 0u);
  struct stat st;
  // lstat looks at the link itself; stat, used below, follows it to the document.
  ASSERT_EQ(lstat((dir / "link.zql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testsupport::ReadFile(target), "new");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The new file takes over the old one's mode instead of getting the default for new files.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Two names and no third: the temporary file is gone after the rename.
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"doc.zql", "link.zql"}));

  // A plain file in a folder where no new file may be made is refused
  // rather than written in place (the caller offers Save As).
  if (geteuid() != 0) {
    chmod(dir.path().c_str(), 0500);
    EXPECT_EQ(WriteFileBytes(target.c_str(), "in place", 8), 5u);
    // Made writable again so that the folder can be cleaned up.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(testsupport::ReadFile(target), "new");
  }
}

TEST(FileUtilsFiles, AReadOnlyFileIsNeverReplaced) {
  // Whoever runs the program (root too): a file marked read-only, named
  // itself or through a link, keeps its bytes and its mode, and the write
  // answers error 5.
  testsupport::TempDir dir;
  const std::string target = dir / "doc.zql";
  testsupport::WriteFile(target, "kept");
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(symlink("doc.zql", (dir / "link.zql").c_str()), 0);
  // Both ways of naming the file go through both ways of writing it, so neither path can skip the
  // check.
  for (const std::string& path : {target, dir / "link.zql"}) {
    EXPECT_EQ(WriteFileBytes(path.c_str(), "new", 3), 5u) << path;
    TextBuffer text;
    text.Append("new", 3);
    EXPECT_EQ(text.SaveToFile(path.c_str()), 5u) << path;
  }
  EXPECT_EQ(testsupport::ReadFile(target), "kept");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"doc.zql", "link.zql"}));
}

namespace {

// Called with the finished temporary file just before it is renamed. It copies the contents into
// the std::string that the context must point to, and by returning false it stops the replacement.
bool KeepTemporaryAndRefuse(const char* temporaryPath, const char*, void* context) {
  *static_cast<std::string*>(context) = testsupport::ReadFile(temporaryPath);
  return false;
}


}  // namespace

TEST(FileUtilsFiles, AnInterruptedSaveLeavesTheOldFile) {
  testsupport::TempDir dir;
  std::string target = dir / "doc.zql";
  testsupport::WriteFile(target, "old contents");

  std::string seen;
  fileio::SetReplaceHookForTests(KeepTemporaryAndRefuse, &seen);
  EXPECT_EQ(WriteFileBytes(target.c_str(), "new contents", 12), 29u);  // not saved
  // Removed at once, because the hook would otherwise refuse the next write as well.
  fileio::SetReplaceHookForTests(nullptr, nullptr);
  EXPECT_EQ(seen, "new contents");  // the new file was complete before the rename
  EXPECT_EQ(testsupport::ReadFile(target), "old contents");
  // A refused save also takes its temporary file away.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"doc.zql"});

  // A process killed at that moment leaves the old file and a hidden
  // temporary file, never a half-written document.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The hook is set in the child only; after fork the parent has its own copy of that state.
    fileio::SetReplaceHookForTests(testsupport::CrashBeforeRename, nullptr);
    WriteFileBytes(target.c_str(), "new contents", 12);
    // Reached only if the hook did not end the process. _exit skips destructors, so the child does
    // not delete the folder the parent still uses, and the check for a signal below then fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(testsupport::ReadFile(target), "old contents");
  // What the killed process left behind must not stand in the way of the next save.
  ASSERT_TRUE(WriteFileBytes(target.c_str(), "saved", 5) == 0u);
  EXPECT_EQ(testsupport::ReadFile(target), "saved");
}

TEST(FileUtilsFiles, SaveToFileWithTimeSetsTheTimeOfTheText) {
  testsupport::TempDir dir;
  TextBuffer b;
  b.Assign("content", 7);
  std::string path = dir / "out.txt";
  // The time is given as sixteen hex digits of the 64-bit tick count, and the same number is read
  // back from disk.
  ASSERT_EQ(b.SaveToFileWithTime(path.c_str(), "01D15448A3F05000"), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "content");
  FILETIME got;
  ASSERT_EQ(fileio::GetLastWriteTime(path.c_str(), got), 0u);
  EXPECT_EQ(FileTimeTicks(got), 0x01D15448A3F05000ull);
  ASSERT_EQ(b.SaveToFileWithTime(path.c_str(), ""), 0u);  // no time: the system's
  ASSERT_EQ(fileio::GetLastWriteTime(path.c_str(), got), 0u);
  // An empty time text is no error; the file gets the time of writing, so the earlier stamp must
  // be gone.
  EXPECT_NE(FileTimeTicks(got), 0x01D15448A3F05000ull);
}

// ---------------------------------------------------------------------------
// Times

TEST(FileUtilsTimes, CompareFileTimesHasAThirtySecondTolerance) {
  const uint64_t base = 130978080000000000ull;
  const uint64_t second = 10000000ull;
  // The tolerance ends just before 30 seconds: one tick less still counts as equal, exactly 30
  // seconds does not. Both signs are tried. The last two rows are as far apart as 64 bits allow,
  // so a difference that wrapped round to a small number would wrongly give 0.
  struct Case {
    uint64_t a, b;
    int result;
  } cases[] = {
      {base, base, 0},
      {base, base + 29 * second, 0},
      {base, base + 30 * second - 1, 0},
      {base, base + 30 * second, -1},
      {base + 30 * second, base, 1},
      {base + 29 * second, base, 0},
      {0, ~0ull, -1},
      {~0ull, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareFileTimes(FileTimeFromTicks(c.a), FileTimeFromTicks(c.b)), c.result) << c.a << " " << c.b;
}

TEST(FileUtilsTimes, TimeTextsAndTheBuildDate) {
  FILETIME t;
  // Empty, null and unreadable texts all answer false, so the caller has to look at the result
  // before using the time.
  EXPECT_FALSE(ParseFileTimeText("", t));
  EXPECT_FALSE(ParseFileTimeText(nullptr, t));
  // Lower-case digits are accepted on input, while the text written out uses capitals.
  ASSERT_TRUE(ParseFileTimeText("01d15448a3f05000", t));
  EXPECT_EQ(FileTimeTicks(t), 0x01D15448A3F05000ull);
  EXPECT_EQ(FileTimeToHexText(t), "01D15448A3F05000");
  EXPECT_FALSE(ParseFileTimeText("not a time", t));

  // The build date and a time stamp, checked with python's calendar.
  auto expected = testsupport::RunCommand(
      "python3 -c \"from datetime import datetime as d; e=d(1601,1,1); "
      "print(int((d(2016,1,21)-e).total_seconds())*10**7, int((d(2016,1,21,10,30,5)-e).total_seconds())*10**7)\"");
  ASSERT_EQ(expected.exitCode, 0);
  FILETIME build;
  // The build date is a fixed day, 2016-01-21 at midnight, which the first number printed by
  // python stands for.
  BuildDateFileTime(build);
  FILETIME stamp;
  ASSERT_TRUE(ParseFileTimeText("2016-01-21T10:30:05Z", stamp));
  // Both numbers are put together as python prints them, with a space between and a newline at the
  // end.
  EXPECT_EQ(std::to_string(FileTimeTicks(build)) + " " + std::to_string(FileTimeTicks(stamp)) + "\n", expected.output);

  // 290000000 ticks are 29 seconds and 300000000 are 30, so matching a text follows the same
  // tolerance as CompareFileTimes.
  EXPECT_TRUE(FileTimeMatchesText(FileTimeFromTicks(FileTimeTicks(stamp) + 290000000ull), "2016-01-21T10:30:05Z"));
  EXPECT_FALSE(FileTimeMatchesText(FileTimeFromTicks(FileTimeTicks(stamp) + 300000000ull), "2016-01-21T10:30:05Z"));
  // The texts are compared as times, so a date and its hex form are equal.
  EXPECT_TRUE(FileTimeTextsEqual("2016-01-21T10:30:05Z", FileTimeToHexText(stamp).c_str()));
  EXPECT_FALSE(FileTimeTextsEqual("2016-01-21T10:30:05Z", "2016-01-21T10:31:05Z"));
  // Two absent times are equal, whether empty or null, but an absent one does not equal a real
  // one.
  EXPECT_TRUE(FileTimeTextsEqual("", nullptr));
  EXPECT_FALSE(FileTimeTextsEqual("", "2016-01-21"));
}

TEST(FileUtilsTimes, OverwritingANewerFileIsConfirmed) {
  testsupport::TempDir dir;
  std::string path = dir / "doc.zql";
  FILETIME fileTime = FileTimeFromTicks(130978080000000000ull + 43200ull * 10000000ull);  // 2016-01-21 12:00 UTC
  ASSERT_EQ(WriteFileBytes(path.c_str(), "x", 1, nullptr, &fileTime), 0u);
  std::u16string wpath = U(path);
  // One minute and ten seconds before the file's time, on either side of the 30 second tolerance:
  // only the first makes the file count as newer.
  const std::string older = FileTimeToHexText(FileTimeFromTicks(FileTimeTicks(fileTime) - 60ull * 10000000ull));
  const std::string close = FileTimeToHexText(FileTimeFromTicks(FileTimeTicks(fileTime) - 10ull * 10000000ull));

  EXPECT_TRUE(IsFileNewerThanText(wpath.c_str(), older.c_str()));
  EXPECT_FALSE(IsFileNewerThanText(wpath.c_str(), close.c_str()));
  // A missing file is not newer than anything, so it never leads to a question.
  EXPECT_FALSE(IsFileNewerThanText(U(dir / "missing").c_str(), older.c_str()));

  MessageBoxRecorder boxes;
  // The answers are used in the order they are queued, one for each box shown.
  boxes.QueueAnswer(IDYES);
  boxes.QueueAnswer(IDNO);
  boxes.QueueAnswer(IDCANCEL);
  // The result tells the caller to stop, not to go on: Yes gives false, while No and Cancel both
  // give true.
  EXPECT_FALSE(ConfirmOverwriteNewer(wpath.c_str(), older.c_str()));
  EXPECT_TRUE(ConfirmOverwriteNewer(wpath.c_str(), older.c_str()));
  EXPECT_TRUE(ConfirmOverwriteNewer(wpath.c_str(), older.c_str()));
  EXPECT_FALSE(ConfirmOverwriteNewer(wpath.c_str(), close.c_str()));  // not newer: no question
  // Three boxes for four calls: the last one returned without asking.
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
  std::string text = boxes.LastText();
  EXPECT_NE(text.find("You are about to overwrite file '" + path + "' with older content."), std::string::npos);
  EXPECT_NE(text.find("The file 'doc.zql' was modified on 2016-01-21"), std::string::npos);
  EXPECT_NE(text.find("overwrite file 'doc.zql' with an older file?"), std::string::npos);
}

TEST(FileUtilsWrite, WriteFileBytesFoldsErrorsToTheWriteSet) {
  testsupport::TempDir dir;
  // Not a whole number of seconds, so the check below fails if the time is rounded to seconds on
  // the way to disk.
  FILETIME ft{0x12345678, 0x01D00000};
  ASSERT_EQ(WriteFileBytes((dir / "new/file.bin").c_str(), "abc", 3, &ft, &ft), 0u);
  FILETIME got;
  ASSERT_EQ(fileio::GetLastWriteTime((dir / "new/file.bin").c_str(), got), 0u);
  // File times carry 100 ns; the file system keeps nanoseconds.
  EXPECT_EQ(got, ft);
  testsupport::WriteFile(dir / "plain", "x");
  // The plain numbers pin the values that callers see: 3 for a file where a folder is needed, 5
  // for a folder as the target, 123 for a name that is too long, and 112 below for a full disk.
  EXPECT_EQ(WriteFileBytes((dir / "plain/below").c_str(), "x", 1), 3u);
  EXPECT_EQ(WriteFileBytes(dir.path().c_str(), "x", 1), 5u);
  EXPECT_EQ(WriteFileBytes((dir / std::string(300, 'n')).c_str(), "x", 1), 123u);
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(WriteFileBytes("/dev/full", "x", 1), 112u);
  }
}
