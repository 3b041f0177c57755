// A file that is missing, empty, a picture or other binary data is named for
// what it is before any loader guesses at a text of an unknown format; every
// file a loader may read (documents, GEDCOM and XML text in any encoding)
// passes on to the loaders untouched.
#include "app/OpenFileCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "foundation/text/Unicode.h"
#include "support/TestSupport.h"

namespace {

using namespace std::string_literals;

TEST(OpenFileCheck, FirstBytesTable) {
  struct Case {
    std::string head;
    OpenFileProblem problem;
    const char* kind;
  };
  const Case cases[] = {
      {"", OpenFileProblem::kEmpty, ""},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, OpenFileProblem::kPicture, "PNG"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, OpenFileProblem::kPicture, "JPEG"},
      {"GIF89a\x01\0\x01\0"s, OpenFileProblem::kPicture, "GIF"},
      {"BM\x36\0\0\0\0\0"s, OpenFileProblem::kPicture, "BMP"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, OpenFileProblem::kPicture, "WebP"},
      {"%PDF-1.7\n", OpenFileProblem::kPdf, ""},
      {"\x7F" "ELF\x02\x01\x01\0\0\0\0\0"s, OpenFileProblem::kBinary, ""},
      // What the loaders read stays theirs.
      {"0 HEAD\r\n1 CHAR UTF-8\r\n", OpenFileProblem::kNone, ""},
      {"\xEF\xBB\xBF" "0 HEAD\n", OpenFileProblem::kNone, ""},
      {"<?xml version=\"1.0\"?><Zarquel/>", OpenFileProblem::kNone, ""},
      {"\xFF\xFE" "0\0 \0H\0E\0A\0D\0"s, OpenFileProblem::kNone, ""},
      {"0\0 \0H\0E\0A\0D\0\r\0\n\0"s, OpenFileProblem::kNone, ""},  // UTF-16 without a mark
      {"\0" "0\0 \0H\0E\0A\0D"s, OpenFileProblem::kNone, ""},        // big-endian
      {"PK\x03\x04\x14\0\0\0\x08\0"s, OpenFileProblem::kNone, ""},   // a document package
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0"s, OpenFileProblem::kNone, ""},
      {"BMW owners club, 1962\n", OpenFileProblem::kNone, ""},  // text that starts like a bitmap
      {"Just some text", OpenFileProblem::kNone, ""},
  };
  for (const Case& c : cases) {
    const OpenFileCheck check = CheckOpeningBytes(c.head);
    EXPECT_EQ(check.problem, c.problem) << testing::PrintToString(c.head);
    EXPECT_EQ(check.kind, c.kind) << testing::PrintToString(c.head);
  }
}

TEST(OpenFileCheck, FilesOnDiskAndTheirMessagesNameTheFile) {
  testsupport::TempDir dir;
  const std::string missing = dir.path() + "/no such tree.ged";
  const std::string empty = dir.path() + "/empty.zql";
  const std::string picture = dir.path() + "/photo.ged";
  const std::string tree = dir.path() + "/tree.ged";
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1A\n"s + std::string(5000, '\0');
  std::ofstream(tree, std::ios::binary) << "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n";

  const OpenFileCheck gone = CheckFileToOpen(missing);
  EXPECT_EQ(gone.problem, OpenFileProblem::kUnreadable);
  EXPECT_EQ(gone.error, ENOENT);
  EXPECT_EQ(U16ToUtf8(OpenFileProblemText(gone, missing)),
            "Unable to read file '" + missing + "': No such file or directory.");

  const OpenFileCheck folder = CheckFileToOpen(dir.path());
  EXPECT_EQ(folder.problem, OpenFileProblem::kUnreadable);
  EXPECT_EQ(folder.error, EISDIR);

  const OpenFileCheck nothing = CheckFileToOpen(empty);
  EXPECT_EQ(nothing.problem, OpenFileProblem::kEmpty);
  EXPECT_EQ(U16ToUtf8(OpenFileProblemText(nothing, empty)),
            "The file '" + empty + "' is empty: it holds neither a Zarquel document nor a GEDCOM family tree.");

  const OpenFileCheck png = CheckFileToOpen(picture);
  EXPECT_EQ(png.problem, OpenFileProblem::kPicture);
  EXPECT_EQ(U16ToUtf8(OpenFileProblemText(png, picture)),
            "The file '" + picture + "' is a PNG picture, not a Zarquel document or a GEDCOM family tree.");

  EXPECT_EQ(CheckFileToOpen(tree).problem, OpenFileProblem::kNone);
  EXPECT_TRUE(OpenFileProblemText(CheckFileToOpen(tree), tree).empty());
  // Names of the online storage are not files of this disk.
  EXPECT_EQ(CheckFileToOpen(":Family/Smith").problem, OpenFileProblem::kNone);

  // A file the user may not read says so (unless the tests run as root).
  if (geteuid() != 0) {
    ::chmod(tree.c_str(), 0);
    const OpenFileCheck locked = CheckFileToOpen(tree);
    EXPECT_EQ(locked.problem, OpenFileProblem::kUnreadable);
    EXPECT_EQ(locked.error, EACCES);
    ::chmod(tree.c_str(), 0644);
  }
}

}  // namespace
