/*
 * Runs the file functions against a real temporary folder, and then the counted UTF-16 string
 * Bstr. The functions return an error number, 0 for success, and hand their results back through
 * reference parameters. A handle filled by OpenForReading goes on to the calls for size, reading
 * and mapping, while the whole-file calls take a path. Expected values come from the bytes
 * written, from fixed numbers, or from the stat command.
 */
#include "platform/FileIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/Bstr.h"
#include "platform/Errors.h"
#include "support/TestSupport.h"

using namespace fileio;

TEST(FileIORead, OpenSizeReadAndMap) {
  testsupport::TempDir dir;
  std::string content = testsupport::RandomBytes(70000, 11);
  testsupport::WriteFile(dir / "data", content);

  FileHandle file;
  ASSERT_EQ(OpenForReading((dir / "data").c_str(), file), 0u);
  ASSERT_TRUE(file.IsOpen());
  uint64_t size = 0;
  ASSERT_EQ(GetFileSize(file, size), 0u);
  EXPECT_EQ(size, content.size());

  std::string read(content.size() + 10, '\0');
  size_t got = 0;
  ASSERT_EQ(ReadAt(file, 0, read.data(), read.size(), got), 0u);  // asks past the end
  EXPECT_EQ(got, content.size());
  EXPECT_EQ(read.substr(0, got), content);
  // Offset 69990 of 70000 leaves ten bytes. A read that meets the end is no error; the count alone
  // tells how much arrived, and the buffer past it still holds the earlier read.
  ASSERT_EQ(ReadAt(file, 69990, read.data(), 100, got), 0u);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(read.substr(0, 10), content.substr(69990));

  MappedFile view;
  ASSERT_EQ(MapReadOnly(file, content.size(), view), 0u);
  ASSERT_NE(view.Data(), nullptr);
  EXPECT_EQ(std::memcmp(view.Data(), content.data(), content.size()), 0);
  // A length of zero is refused, and the view gives up the mapping it held before instead of
  // keeping it.
  EXPECT_EQ(MapReadOnly(file, 0, view), err::InvalidParameter);
  EXPECT_EQ(view.Data(), nullptr);

  FileHandle moved(std::move(file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Close(), 0u);
  // Closing a handle that is already closed succeeds.
  EXPECT_EQ(moved.Close(), 0u);
}

// A missing folder and a missing file give the same error, but a path that goes through a plain
// file gives PathNotFound. The system lets a folder be opened for reading, so AccessDenied for one
// needs a check of its own. The name of 300 characters is over the usual limit of 255.
TEST(FileIORead, OpenErrorsAreMappedToTheErrorModel) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "file", "x");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    uint32_t error;
  } cases[] = {
      {dir / "missing", err::FileNotFound},
      {dir / "no/folder", err::FileNotFound},
      {dir / "file/below", err::PathNotFound},
      {dir.path(), err::AccessDenied},
      {"", err::FileNotFound},
      {dir / std::string(300, 'n'), err::FilenameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileHandle file;
    EXPECT_EQ(OpenForReading(c.path.c_str(), file), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
  FileHandle fifo;  // a pipe without a writer does not block the open
  EXPECT_EQ(OpenForReading((dir / "fifo").c_str(), fifo), 0u);
}

TEST(FileIOWrite, WholeFileWritesCreateFoldersAndSetTimes) {
  testsupport::TempDir dir;
  std::string path = dir / "a/b/c/out.txt";
  ASSERT_EQ(WriteWholeFile(path.c_str(), "hello", 5), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "hello");
  // Shorter than the first text, so leftovers would show: without truncation the file would read
  // "xello".
  ASSERT_EQ(WriteWholeFile(path.c_str(), "x", 1), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "x");

  // 2016-01-21 12:00:00 UTC as a FILETIME, and back.
  FILETIME ft = FileTimeFromTicks(130978512000000000ULL);
  // The ticks are 100 ns each: 130978512000000000 of them are 13097851200 seconds since 1601, and
  // taking off the 11644473600 seconds up to 1970 leaves 1453377600.
  timespec ts = TimespecFromFileTime(ft);
  EXPECT_EQ(ts.tv_sec, 1453377600);
  EXPECT_EQ(ts.tv_nsec, 0);
  EXPECT_EQ(FileTimeFromTimespec(ts), ft);
  FILETIME before1970{};  // 1601 itself survives the round trip
  EXPECT_EQ(FileTimeFromTimespec(TimespecFromFileTime(before1970)), before1970);

  ASSERT_EQ(WriteWholeFile(path.c_str(), "timed", 5, &ft), 0u);
  FILETIME got;
  ASSERT_EQ(GetLastWriteTime(path.c_str(), got), 0u);
  EXPECT_EQ(got, ft);
  // Asks the system's own tool too, so that an error shared by setting and getting the time cannot
  // cancel out.
  auto stat = testsupport::RunCommand("stat -c %Y " + testsupport::ShellQuote(path));
  EXPECT_EQ(stat.output, "1453377600\n");
  EXPECT_EQ(GetLastWriteTime((dir / "none").c_str(), got), err::FileNotFound);

  testsupport::WriteFile(dir / "plain", "x");
  EXPECT_EQ(WriteWholeFile((dir / "plain/below").c_str(), "x", 1), err::PathNotFound);
  EXPECT_EQ(WriteWholeFile(dir.path().c_str(), "x", 1), err::AccessDenied);
  // An empty path is PathNotFound here, while opening one for reading gives FileNotFound.
  EXPECT_EQ(WriteWholeFile("", "x", 1), err::PathNotFound);
  EXPECT_EQ(CreateFolders((dir / "plain").c_str()), err::PathNotFound);
  // Doubled and trailing slashes add no folders of their own.
  EXPECT_EQ(CreateFolders((dir / "x//y/").c_str()), 0u);
  struct stat st;
  EXPECT_EQ(::stat((dir / "x/y").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Without a folder part there is nothing to create, and that counts as success.
  EXPECT_EQ(CreateParentFolders("relative-name"), 0u);
}

// Null and empty are different values that do not compare equal, though both have length 0. Data
// tells them apart, while CStr gives readable, terminated text even for null.
TEST(BstrTest, NullEmptyAndCountedTexts) {
  Bstr null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.Length(), 0u);
  EXPECT_EQ(null.Data(), nullptr);
  EXPECT_EQ(null.CStr()[0], 0);

  Bstr empty(u"", 0);
  EXPECT_FALSE(empty.IsNull());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(null == empty);

  const char16_t units[] = {u'a', 0, u'b'};
  Bstr inner(units, 3);
  EXPECT_EQ(inner.Length(), 3u);
  EXPECT_EQ(inner.ByteLength(), 6u);
  EXPECT_EQ(inner[1], 0);
  EXPECT_EQ(inner.Data()[3], 0);  // always terminated
  EXPECT_EQ(Bstr::FromText(u"ab").Length(), 2u);
  EXPECT_TRUE(Bstr::FromText(nullptr).IsNull());

  // A null pointer with a length asks for that many zero units.
  Bstr zeroed(nullptr, 4);
  EXPECT_EQ(zeroed.View(), std::u16string_view(u"\0\0\0\0", 4));

  Bstr copy = inner;
  EXPECT_TRUE(copy == inner);
  // A copy has its own buffer; a move, below, leaves its source null.
  EXPECT_NE(copy.Data(), inner.Data());
  Bstr moved = std::move(copy);
  EXPECT_TRUE(copy.IsNull());
  EXPECT_TRUE(moved == inner);
  moved = null;
  EXPECT_TRUE(moved.IsNull());
  char16_t* raw = inner.Detach();
  EXPECT_TRUE(inner.IsNull());
  Bstr back = Bstr::FromRaw(raw);
  // The count travels with the raw pointer: looking for the first zero unit would have found
  // length 1 in this text.
  EXPECT_EQ(back.Length(), 3u);
  EXPECT_EQ(Bstr::FromView(u"xyz").View(), u"xyz");
}
