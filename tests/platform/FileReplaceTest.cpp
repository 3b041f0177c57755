#include "platform/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/PosixFileCalls.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const std::string kOld = "the old document, still wanted";
const std::string kNew = testsupport::RandomBytes(256 * 1024, 30);

}  // namespace

// A folder that refuses new files used to make the save truncate the
// document and write it in place; a full disk then left nothing of it.
TEST(FileReplace, AClosedFolderRefusesTheSaveInsteadOfWritingInPlace) {
  testsupport::TempDir dir;
  const std::string folder = dir / "closed";
  const std::string doc = folder + "/doc.zql";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  testsupport::WriteFile(doc, kOld);
  chmod(dir.path().c_str(), 0755);
  chmod(doc.c_str(), 0666);
  chmod(folder.c_str(), 0555);

  int status = testsupport::RunInChild([&] {
    if (!testsupport::BecomeUnprivileged() || access(doc.c_str(), W_OK) != 0) return 77;
    if (access(folder.c_str(), W_OK) == 0) return 77;  // permissions do not hold here
    testsupport::LimitFileSize(4096, false);
    return static_cast<int>(fileio::ReplaceFileContents(doc.c_str(), kNew.data(), kNew.size()));
  });
  chmod(folder.c_str(), 0755);
  if (testsupport::ExitCodeOf(status) == 77) GTEST_SKIP() << "no unprivileged user to test with";
  EXPECT_EQ(testsupport::ExitCodeOf(status), static_cast<int>(err::AccessDenied));
  EXPECT_EQ(testsupport::ReadFile(doc), kOld);
}

// The copy being written must never be readable by more people than the
// document itself, even when the save dies half way.
TEST(FileReplace, AReplacementIsPrivateBeforeItHoldsAnyData) {
  testsupport::TempDir dir;
  const std::string doc = dir / "private.zql";
  testsupport::WriteFile(doc, kOld);
  chmod(doc.c_str(), 0600);

  int status = testsupport::RunInChild([&] {
    umask(022);
    testsupport::LimitFileSize(64 * 1024, true);
    fileio::ReplaceFileContents(doc.c_str(), kNew.data(), kNew.size());
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(testsupport::ReadFile(doc), kOld);
  std::vector<std::string> names = NamesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);  // the document and the abandoned copy
  for (const std::string& name : names) EXPECT_EQ(ModeOf(dir / name), 0600u) << name;

  // A completed save has the original's mode, set-group bit included, and
  // its owner and group.
  chmod(doc.c_str(), 02640);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(doc.c_str(), 65534, 65534), 0);
  }
  struct stat before;
  ASSERT_EQ(stat(doc.c_str(), &before), 0);
  ASSERT_EQ(fileio::ReplaceFileContents(doc.c_str(), kNew.data(), kNew.size()), 0u);
  struct stat after;
  ASSERT_EQ(stat(doc.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 02640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(testsupport::ReadFile(doc), kNew);
}

// A user who may not give the file back to its owner still keeps its group
// (one the user belongs to), so that the group's members can go on reading
// the document.
TEST(FileReplace, ASaveByAnotherUserKeepsTheGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testsupport::TempDir dir;
  const std::string folder = dir / "shared";
  const std::string doc = folder + "/doc.zql";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  chmod(dir.path().c_str(), 0755);
  chmod(folder.c_str(), 0777);
  testsupport::WriteFile(doc, kOld);
  const gid_t shared = 100;  // a group the saving user belongs to, not its own
  ASSERT_EQ(chown(doc.c_str(), 0, shared), 0);
  chmod(doc.c_str(), 0664);

  int status = testsupport::RunInChild([&] {
    const gid_t groups[] = {shared};
    if (setgroups(1, groups) != 0 || !testsupport::BecomeUnprivileged()) return 77;
    if (access(doc.c_str(), W_OK) != 0) return 77;
    return static_cast<int>(fileio::ReplaceFileContents(doc.c_str(), kNew.data(), kNew.size()));
  });
  if (testsupport::ExitCodeOf(status) == 77) GTEST_SKIP() << "no unprivileged user to test with";
  ASSERT_EQ(testsupport::ExitCodeOf(status), 0);
  struct stat st;
  ASSERT_EQ(stat(doc.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u) << "only root may give the file back";
  EXPECT_EQ(st.st_gid, shared);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(testsupport::ReadFile(doc), kNew);
}

// A move with replace across file systems used to truncate the target first
// and delete it when the copy failed.
TEST(FileReplace, MovingAcrossFileSystemsKeepsTheTargetWhenTheCopyFails) {
  testsupport::TempDir dir;
  struct stat shm, here;
  if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move across";
  char sourceDir[] = "/dev/shm/zq-move-XXXXXX";
  ASSERT_NE(mkdtemp(sourceDir), nullptr);
  const std::string source = std::string(sourceDir) + "/new.zql";
  const std::string target = dir / "doc.zql";
  testsupport::WriteFile(source, kNew);
  chmod(source.c_str(), 0640);
  testsupport::WriteFile(target, kOld);

  int status = testsupport::RunInChild([&] {
    testsupport::LimitFileSize(4096, false);
    return PosixMoveFile(source.c_str(), target.c_str(), 0x3) ? 0 : 1;
  });
  EXPECT_EQ(testsupport::ExitCodeOf(status), 1);
  EXPECT_EQ(testsupport::ReadFile(target), kOld);
  EXPECT_EQ(testsupport::ReadFile(source), kNew);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"doc.zql"});

  // Without replace an existing target stays; with it the move completes.
  errno = 0;
  EXPECT_FALSE(PosixMoveFile(source.c_str(), target.c_str(), 0x2));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(PosixMoveFile(source.c_str(), target.c_str(), 0x3));
  EXPECT_EQ(testsupport::ReadFile(target), kNew);
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_NE(access(source.c_str(), F_OK), 0);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"doc.zql"});
  rmdir(sourceDir);
}

// File systems store times far beyond 2262, where nanoseconds since 1970 no
// longer fit 64 bits.
TEST(FileReplace, FileTimesBeyondTheNanosecondRangeStopAtTheLimit) {
  testsupport::TempDir dir;
  const std::string doc = dir / "future.zql";
  testsupport::WriteFile(doc, kOld);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 10413792000;  // the year 2300
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, doc.c_str(), times, 0) != 0) GTEST_SKIP() << "the file system stores no such time";
  struct stat st;
  ASSERT_EQ(stat(doc.c_str(), &st), 0);
  if (st.st_mtim.tv_sec != times[1].tv_sec) GTEST_SKIP() << "the file system clamps times";

  EXPECT_EQ(fileio::GetFileIdentity(doc.c_str()).modifiedNs, INT64_MAX);
  PosixFindEntry entry;
  PosixFind* find = PosixFindFirst(dir.path().c_str(), "future.zql", entry);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(entry.writeTimeNs, INT64_MAX);
  PosixFindClose(find);

  timespec past{-10413792000, 0};
  EXPECT_EQ(fileio::NanosecondsFromTimespec(past), INT64_MIN);
  timespec far{INT64_MAX / 1000, 0};
  EXPECT_EQ(fileio::FileTimeFromTimespec(far).dwHighDateTime, 0x7FFFFFFFu);
  // Within the range the conversion is exact.
  EXPECT_EQ(fileio::NanosecondsFromTimespec(timespec{1, 5}), 1000000005);
}

TEST(FileReplace, AnExclusiveCopyAppearsWholeAndNeverOverAnotherFile) {
  testsupport::TempDir dir;
  const std::string source = dir / "old.zql";
  const std::string copy = dir / "backup.zql";
  testsupport::WriteFile(source, kNew);
  ASSERT_EQ(fileio::CopyFileExclusive(source.c_str(), copy.c_str(), 0444), err::Success);
  EXPECT_EQ(testsupport::ReadFile(copy), kNew);
  EXPECT_EQ(ModeOf(copy), 0444u);
  // The name is taken now: a second copy leaves the first as it is.
  testsupport::WriteFile(source, kOld);
  EXPECT_EQ(fileio::CopyFileExclusive(source.c_str(), copy.c_str(), 0444), err::AlreadyExists);
  EXPECT_EQ(testsupport::ReadFile(copy), kNew);
  EXPECT_EQ(fileio::CopyFileExclusive((dir / "missing").c_str(), (dir / "other").c_str(), 0644), err::FileNotFound);
  std::vector<std::string> names = NamesIn(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"backup.zql", "old.zql"}));
}

TEST(FileReplace, LeftoversOfInterruptedReplacementsOfThatFileAloneAreRemoved) {
  testsupport::TempDir dir;
  const std::string target = dir / "Tree.zql";
  testsupport::WriteFile(target, kOld);
  const int64_t now = fileio::GetFileIdentity(target.c_str()).modifiedNs;
  const struct {
    const char* name;
    int64_t ageSeconds;  // negative: newer than the cut-off
    bool removed;
  } cases[] = {
      {".Tree.zql.zq-0123456789ab", 60, true},
      {".Tree.zql.zq-fedcba987654", -60, false},  // a save going on now
      {".Other.zql.zq-0123456789ab", 60, false},
      {".Tree.zql.zq-0123", 60, false},
      {".Tree.zql.zq-0123456789AB", 60, false},
      {"Tree.zql.zq-0123456789ab", 60, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    testsupport::WriteFile(path, "partial");
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(now / 1000000000 - c.ageSeconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  EXPECT_EQ(fileio::RemoveInterruptedReplacements(target.c_str(), now), 1);
  for (const auto& c : cases) {
    EXPECT_EQ(fileio::GetPathKind((dir / c.name).c_str()) == fileio::PathKind::Missing, c.removed) << c.name;
  }
  EXPECT_EQ(testsupport::ReadFile(target), kOld);
}
