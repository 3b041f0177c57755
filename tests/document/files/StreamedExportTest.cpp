// The XML and GEDCOM exports pass their text on in pieces while they write
// it: the bytes are those of the whole text converted at once, whatever the
// code page, and a file is replaced only by a complete text.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/Ansel.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "platform/Errors.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::BufferBytes;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

// Counts the pieces a writer passes on and keeps their bytes.
class PieceSink final : public XmlSink {
 public:
  uint32_t Write(const char* text, int32_t length) override {
    ++pieces;
    bytes.append(text, static_cast<size_t>(length));
    return 0;
  }
  uint32_t Finish() override { return 0; }
  int pieces = 0;
  std::string bytes;
};

class StreamedExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallDocumentModel();
    // Large enough for several pieces; names no 8-bit code page holds all of.
    doc = testsupport::MakeGeneratedDocument(3000).release();
    auto* person = new CIndividual;
    doc->AddToLists(person);
    doc->SetPropertyFromText(*person, Props::Individual::kNameFirst, "\xE5\xA4\xAA\xE9\x83\x8E \xC3\x89mile \xF0\x9F\x98\x80");
  }
  static void TearDownTestSuite() {
    delete doc;
    doc = nullptr;
  }
  static CGlobal* doc;
};
CGlobal* StreamedExportTest::doc = nullptr;

// Every code page the GEDCOM dialog offers a file in, with and without a
// byte-order mark: the pieces give the bytes of the whole text (its UTF-16
// form) converted at once, and the same result.
TEST_F(StreamedExportTest, GedcomPiecesAreTheWholeTextConverted) {
  PieceSink wide;
  ASSERT_EQ(WriteGedcomTo(*doc, wide, 1200), kWriteOk);
  ASSERT_GT(wide.pieces, 2);
  const struct {
    uint32_t mode;
    bool ansel;
  } cases[] = {{65001, false}, {65001 | kWriteByteOrderMark, false}, {1200 | kWriteByteOrderMark, false},
               {1252, false}, {437, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.ansel ? " ANSEL" : ""));
    const uint32_t target = c.ansel ? 1252 : (c.mode & kWriteCodePageMask);
    // The whole text as the code page's export has it: its own CHAR line.
    std::u16string text(wide.bytes.size() / 2, u'\0');
    std::memcpy(text.data(), wide.bytes.data(), text.size() * 2);
    const std::u16string utf16 = u"1 CHAR " + Utf8ToU16(GedcomCharsetName(1200)) + u"\r\n";
    const size_t at = text.find(utf16);
    ASSERT_NE(at, std::u16string::npos);
    text.replace(at, utf16.size(), u"1 CHAR " + Utf8ToU16(GedcomCharsetName(c.ansel ? kCodePageAnsel : target)) + u"\r\n");
    TextBuffer whole;
    whole.Assign(text.data(), static_cast<int32_t>(text.size() * 2));
    const uint32_t expected = ConvertTextToCodePage(whole, target | (c.mode & kWriteByteOrderMark));
    if (c.ansel) AnsiToAnsel(whole);
    PieceSink pieces;
    EXPECT_EQ(WriteGedcomTo(*doc, pieces, c.mode, c.ansel), expected);
    EXPECT_GT(pieces.pieces, 2);
    const std::string expectedBytes = BufferBytes(whole);
    size_t differ = 0;
    while (differ < pieces.bytes.size() && differ < expectedBytes.size() && pieces.bytes[differ] == expectedBytes[differ])
      ++differ;
    EXPECT_TRUE(pieces.bytes == expectedBytes)
        << pieces.bytes.size() << " bytes against " << expectedBytes.size() << ", first difference at " << differ
        << ": " << testing::PrintToString(pieces.bytes.substr(differ > 20 ? differ - 20 : 0, 60)) << " against "
        << testing::PrintToString(expectedBytes.substr(differ > 20 ? differ - 20 : 0, 60));
    // The whole text in a buffer is the same (asked once: it is the same
    // writer).
    if (&c != &cases[0]) continue;
    TextBuffer out;
    EXPECT_EQ(WriteGedcom(*doc, out, c.mode, c.ansel), expected);
    EXPECT_TRUE(BufferBytes(out) == pieces.bytes);
  }
}

// The XML export writes to the file what the document writer gives whole.
TEST_F(StreamedExportTest, TheXmlExportWritesTheDocumentText) {
  InstallDocumentWriter();
  TempDir dir;
  const std::string path = dir / "Tree.xml";
  ASSERT_EQ(doc->SaveXmlFile(path.c_str()), 0u);
  TextBuffer whole;
  ASSERT_EQ(WriteDocument(*doc, whole, 0), kWriteOk);
  std::string expected = BufferBytes(whole);
  if (!expected.empty() && expected.back() == '\0') expected.pop_back();
  EXPECT_TRUE(ReadFile(path) == expected);
}

// A disk that fills at any point of an export, or a file that takes no byte
// (/dev/full): the export says the disk is full, the old file stays whole,
// nothing is left beside it, and the next export with room works.
TEST_F(StreamedExportTest, AFullDiskKeepsTheOldFile) {
  InstallDocumentWriter();
  TempDir dir;
  const auto exportTo = [](const std::string& path, bool gedcom) -> uint32_t {
    if (!gedcom) return doc->SaveXmlFile(path.c_str());
    FileBytesSink file(path.c_str());
    if (file.GetError()) return file.GetError();
    const uint32_t result = WriteGedcomTo(*doc, file, 65001);
    return result ? result : file.Commit();
  };
  for (const bool gedcom : {false, true}) {
    SCOPED_TRACE(gedcom ? "GEDCOM" : "XML");
    const std::string path = dir / (gedcom ? "Tree.ged" : "Tree.xml");
    ASSERT_EQ(exportTo(path, gedcom), 0u);
    const rlim_t size = ReadFile(path).size();
    ASSERT_GT(size, rlim_t(1) << 20);  // several pieces
    WriteFile(path, "the old export");
    for (const rlim_t room : {rlim_t(0), size / 2, size - 1}) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(exportTo(path, gedcom) == err::DiskFull ? 0 : 1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << room << ": the export did not say the disk is full";
      EXPECT_TRUE(ReadFile(path) == "the old export") << room;
    }
    EXPECT_EQ(exportTo("/dev/full", gedcom), err::DiskFull);
    EXPECT_EQ(exportTo(path, gedcom), 0u);
    EXPECT_EQ(ReadFile(path).size(), size);
  }
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(dir.path()) + " | wc -l").output, "2\n");
}

}  // namespace
