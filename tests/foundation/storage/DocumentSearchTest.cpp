// The document search over a tree built by the test: it lists exactly what
// `find -xdev -type f -name '*.zql' -not -path '*/.*'` lists (hidden folders
// and files, look-alike names, a symbolic link loop, a link to a document,
// an unreadable folder, a 4 GiB sparse file, a name that is not UTF-8, a
// path longer than the system's path limit), roots cover what lies below
// them, the recent files' folders become roots, and a stop keeps what was
// found.

#include "foundation/storage/DocumentSearch.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Folders go into a list, not a set, so one read twice shows up as a duplicate. Documents are
// keyed by path, so a second report of the same one overwrites the first, and the search's own
// count then exceeds the map's size.
struct Recorder final : IDocumentSearchSink {
  void OnFolder(const std::string& folder) override { folders.push_back(folder); }
  void OnDocument(const FoundDocument& document) override { documents[document.path] = document; }
  std::vector<std::string> folders;
  std::map<std::string, FoundDocument> documents;
};

// The reference answer, taken from find itself. The root stands in single quotes, so it must hold
// none, and no part of it may begin with a dot, as -path matches the whole path and would drop
// everything. Names end in a zero byte because a file name may hold a newline. If the pipe can't
// be opened the set is empty.
std::set<std::string> FindLists(const std::string& root) {
  const std::string command = "find '" + root + "' -xdev -type f -name '*.zql' -not -path '*/.*' -print0 2>/dev/null";
  std::set<std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string current;
  // c is an int so that the byte 0xFF, which one name in the tree holds, stays distinct from EOF.
  for (int c; (c = fgetc(pipe)) != EOF;) {
    if (c == 0) out.insert(std::move(current)), current.clear();
    else current += static_cast<char>(c);
  }
  pclose(pipe);
  return out;
}

void Touch(const std::string& path) { testsupport::WriteFile(path, "x"); }

// A tree with every kind of trap; returns the path of its deepest document.
std::string BuildTree(const std::string& root) {
  fs::create_directories(root + "/sub/deeper");
  fs::create_directories(root + "/.hidden/inner");
  fs::create_directories(root + "/locked");
  for (const char* name : {"a.zql", "A.ZQL", "b.zqlx", "c.zql.bak", ".h.zql", ".zql", "zql", "sub/d.zql",
                           "sub/deeper/e.zql", ".hidden/h.zql", ".hidden/inner/i.zql", "locked/f.zql", "\xff\xfe.zql"})
    Touch(root + "/" + name);
  // The target is relative to the link's own folder, so sub/loop leads back to the root.
  fs::create_directory_symlink("..", root + "/sub/loop");
  fs::create_directory_symlink(root + "/sub", root + "/sub/deeper/up");
  fs::create_symlink(root + "/a.zql", root + "/link.zql");
  // Done only after locked/f.zql is written. No check names that file, since a superuser can read
  // the folder whatever its mode.
  chmod((root + "/locked").c_str(), 0);
  // 4 GiB and one byte, without the disk space.
  const std::string sparse = root + "/sparse.zql";
  Touch(sparse);
  // The size is 4294967297, which would read as 1 if it were kept in 32 bits.
  EXPECT_EQ(truncate(sparse.c_str(), (off_t{1} << 32) + 1), 0);
  // Longer than PATH_MAX in all: made one part at a time.
  std::string deep = root + "/long";
  fs::create_directories(deep);
  int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  // 45 parts of 101 characters with their slashes add 4545 to the path, while each name stays
  // short enough for a file system. Working from the parent's descriptor means no call is handed
  // the long path. The next folder is opened before its parent is closed, and a failure leaves fd
  // negative, which ends the loop.
  for (int i = 0; i < 45 && fd >= 0; ++i) {
    const std::string part(100, static_cast<char>('a' + i % 26));
    deep += "/" + part;
    mkdirat(fd, part.c_str(), 0700);
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  EXPECT_GE(fd, 0);
  const int file = openat(fd, "g.zql", O_WRONLY | O_CREAT, 0600);
  EXPECT_GE(file, 0);
  close(file);
  close(fd);
  return deep + "/g.zql";
}

}  // namespace

TEST(DocumentSearch, ListsExactlyWhatFindLists) {
  testsupport::TempDir dir;
  const std::string root = dir.path() + "/tree";
  const std::string deepest = BuildTree(root);
  // Makes sure the tree really goes past the limit; otherwise the deepest document would prove
  // nothing.
  ASSERT_GT(deepest.size(), static_cast<size_t>(PATH_MAX));
  Recorder sink;
  std::stop_source stop;
  const DocumentSearchCounts counts = SearchDocuments({root}, sink, stop.get_token());
  std::set<std::string> ours;
  for (const auto& [path, document] : sink.documents) ours.insert(path);
  const std::set<std::string> theirs = FindLists(root);
  EXPECT_EQ(ours, theirs);
  // Two empty sets would be equal too, so a few names are checked outright.
  EXPECT_TRUE(ours.count(root + "/a.zql"));
  EXPECT_TRUE(ours.count(deepest));
  EXPECT_TRUE(ours.count(root + "/\xff\xfe.zql"));
  EXPECT_FALSE(ours.count(root + "/A.ZQL")) << "the extension is matched in its case";
  EXPECT_FALSE(ours.count(root + "/link.zql")) << "a link is not a document";
  EXPECT_EQ(counts.documents, static_cast<int64_t>(ours.size()));
  EXPECT_FALSE(counts.stopped);
  const FoundDocument& sparse = sink.documents[root + "/sparse.zql"];
  EXPECT_EQ(sparse.size, (uint64_t{1} << 32) + 1);
  EXPECT_EQ(sparse.name, "sparse.zql");
  EXPECT_EQ(sparse.folder, root);
  // Every folder read once: no loop through the links, nothing hidden.
  std::set<std::string> unique(sink.folders.begin(), sink.folders.end());
  EXPECT_EQ(unique.size(), sink.folders.size());
  EXPECT_EQ(counts.folders, static_cast<int64_t>(sink.folders.size()));
  // Only sub/loop is caught by name here. Following the other link would give extra documents such
  // as sub/deeper/up/d.zql, which the comparison with find catches.
  for (const std::string& folder : sink.folders) {
    EXPECT_EQ(folder.find("/."), std::string::npos) << folder;
    EXPECT_EQ(folder.find("loop"), std::string::npos) << folder;
  }
  // The mode is put back so that the folder's content can be deleted.
  chmod((root + "/locked").c_str(), 0700);
  // A path past the limit is more than the folder's clean-up removes.
  EXPECT_EQ(std::system(("rm -rf '" + root + "/long'").c_str()), 0);
}

TEST(DocumentSearch, ARootCoversWhatLiesBelowIt) {
  testsupport::TempDir dir;
  const std::string t = dir.path();
  for (const char* folder : {"Docs/Trees", "DocsOld", "Doc"}) fs::create_directories(t + "/" + folder);
  Touch(t + "/Docs/Trees/x.zql");
  Recorder sink;
  std::stop_source stop;
  // One search object serves all the calls below, as it remembers the roots it has searched.
  CDocumentSearch search(sink, stop.get_token());
  EXPECT_FALSE(search.IsCovered(t + "/Docs"));
  ASSERT_TRUE(search.SearchRoot(t + "/Docs/"));
  // Coverage goes by path, so Trees/New counts although it doesn't exist. DocsOld shares only its
  // first letters with Docs, and the empty entry is the parent, which a root below it doesn't
  // cover.
  const struct {
    const char* folder;
    bool covered;
  } cases[] = {{"/Docs", true}, {"/Docs/", true}, {"/Docs/Trees", true}, {"/Docs/Trees/New", true},
               {"/DocsOld", false}, {"/Doc", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(search.IsCovered(t + c.folder), c.covered) << c.folder;
  // Taken before the refused call, to show that the refusal read no folder.
  const int64_t folders = search.Counts().folders;
  EXPECT_FALSE(search.SearchRoot(t + "/Docs/Trees")) << "searched with its root";
  EXPECT_EQ(search.Counts().folders, folders);
  EXPECT_TRUE(search.SearchRoot(t + "/DocsOld"));
  EXPECT_EQ(search.Counts().folders, folders + 1);
  EXPECT_FALSE(search.SearchRoot(t + "/missing"));
  EXPECT_FALSE(search.SearchRoot("/proc"));
  EXPECT_FALSE(search.SearchRoot("/sys/kernel"));
  EXPECT_EQ(search.Counts().documents, 1);
}

TEST(DocumentSearch, RootsComeFromTheFoldersTheRecentFilesAndTheMounts) {
  testsupport::TempDir dir;
  const std::string t = dir.path();
  fs::create_directories(t + "/Docs/Trees");
  fs::create_directories(t + "/Elsewhere");
  // The first three name no folder and Gone doesn't exist, so they give no root. The last one
  // comes down to Docs/Trees, already given by a.zql.
  const std::vector<std::string> recent = {":Server Tree",         "",
                                           "no-folder.zql",        t + "/Docs/Trees/a.zql",
                                           t + "/Elsewhere/b.zql", t + "/Elsewhere/c.zql",
                                           t + "/Gone/d.zql",      t + "/Docs/./Trees/../Trees/e.zql"};
  // The order is documents, desktop, recent files, mounts, with repeats dropped. Desktop stays
  // although it was never created, and Docs/Trees stays although it lies below Docs: leaving it
  // out is the search's task.
  const std::vector<std::string> roots = DocumentSearchRoots(t + "/Docs", t + "/Desktop/", recent, {"/", t + "/Docs"});
  const std::vector<std::string> expected = {t + "/Docs", t + "/Desktop", t + "/Docs/Trees", t + "/Elsewhere", "/"};
  EXPECT_EQ(roots, expected);
  // The recent file below the documents folder is no second search.
  Touch(t + "/Docs/Trees/a.zql");
  Recorder sink;
  std::stop_source stop;
  const DocumentSearchCounts counts = SearchDocuments({t + "/Docs", t + "/Docs/Trees", t + "/Elsewhere"}, sink,
                                                      stop.get_token());
  // Docs, Docs/Trees and Elsewhere, with Trees counted once although it is also given as a root.
  EXPECT_EQ(counts.folders, 3);
  EXPECT_EQ(counts.documents, 1);
}

TEST(DocumentSearch, AStopKeepsWhatWasFound) {
  testsupport::TempDir dir;
  for (int i = 0; i < 20; ++i) {
    fs::create_directories(dir / testsupport::Numbered("f", i));
    Touch(dir / (testsupport::Numbered("f", i) + "/n.zql"));
  }
  // Asks for the stop from inside the callback, at the third document. Each folder holds one
  // document, so the search must notice the request before it reports from another folder.
  struct Stopper final : IDocumentSearchSink {
    std::stop_source stop;
    int documents = 0;
    void OnFolder(const std::string&) override {}
    void OnDocument(const FoundDocument&) override {
      if (++documents == 3) stop.request_stop();
    }
  } sink;
  const DocumentSearchCounts counts = SearchDocuments({dir.path(), "/"}, sink, sink.stop.get_token());
  EXPECT_TRUE(counts.stopped);
  EXPECT_EQ(counts.documents, 3);
  EXPECT_EQ(sink.documents, 3);
  // 21 is the temporary folder and its 20 subfolders; going on to "/" would pass that.
  EXPECT_LE(counts.folders, 21) << "the second root was not begun";
}

TEST(DocumentSearch, DocumentNamesAreMatchedInTheirCase) {
  // Something must stand before the extension, so ".zql" fails while "..zql" passes: a leading dot
  // is not refused here, though the search itself leaves out hidden files such as .h.zql.
  const struct {
    const char* name;
    bool listed;
  } cases[] = {{"a.zql", true},      {"Tree 1.zql", true}, {".zql", false}, {"a.ZQL", false}, {"a.Zql", false},
               {"a.zqlx", false},    {"a.zql.bak", false}, {"zql", false},  {"a.zq", false},  {"", false},
               {"a.zql\n", false},   {"..zql", true}};
  for (const auto& c : cases) EXPECT_EQ(IsDocumentFileName(c.name), c.listed) << c.name;
}
