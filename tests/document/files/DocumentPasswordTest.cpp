// A password-protected document: the digests of the typed text in each byte
// form, the open path that asks before the tree is installed, and the
// question before it is saved as a package.
#include "document/pages/DocumentPassword.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "document/Global.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/DisplaySettings.h"
#include "foundation/services/MD5.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "platform/CompoundFile.h"
#include "platform/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// "Zürich €5": a character of each kind the forms differ on.
const std::u16string kPwSecret = u"Z\u00FCrich \u20AC5";

std::string PwHexOf(const uint8_t digest[16]) {
  char hex[33];
  Md5ToHexLower(hex, digest);
  return hex;
}

// The digests python's own MD5 gives for the text in the encodings, one
// line each (one run: starting a process from this one is slow).
std::vector<std::string> PwPythonDigests(const std::vector<std::string>& codecs) {
  std::string list;
  for (const std::string& c : codecs) list += (list.empty() ? "'" : ",'") + c + "'";
  const std::string script = "import hashlib\nfor c in [" + list +
                             "]: print(hashlib.md5('Z\\u00fcrich \\u20ac5'.encode(c)).hexdigest())";
  const testsupport::CommandResult result = RunCommand("python3 -c " + ShellQuote(script));
  EXPECT_EQ(result.exitCode, 0);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(result.output.substr(start, end - start));
  return lines;
}

struct PwDigests {
  uint8_t bytes[32] = {};
};

PwDigests PwStored(std::u16string_view first, PasswordBytes firstForm, std::u16string_view second = {},
                   PasswordBytes secondForm = PasswordBytes::kUtf8) {
  PwDigests d;
  EXPECT_TRUE(DigestDocumentPassword(first, firstForm, d.bytes));
  if (!second.empty()) {
    EXPECT_TRUE(DigestDocumentPassword(second, secondForm, d.bytes + 16));
  }
  return d;
}

}  // namespace

TEST(DocumentPassword, DigestsMatchAnIndependentMd5InEachForm) {
  const struct {
    PasswordBytes form;
    const char* codec;
  } forms[] = {{PasswordBytes::kWindows1252, "cp1252"}, {PasswordBytes::kUtf8, "utf-8"}, {PasswordBytes::kUtf16Le, "utf-16-le"}};
  const std::vector<std::string> expected = PwPythonDigests({"cp1252", "utf-8", "utf-16-le"});
  ASSERT_EQ(expected.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    uint8_t digest[16];
    ASSERT_TRUE(DigestDocumentPassword(kPwSecret, forms[i].form, digest));
    EXPECT_EQ(PwHexOf(digest), expected[i]) << forms[i].codec;
  }
  // The three forms differ for this text: each is a case of its own.
  EXPECT_NE(expected[0], expected[1]);
  EXPECT_NE(expected[1], expected[2]);
  // A character Windows-1252 lacks has no digest in that form.
  uint8_t digest[16];
  EXPECT_FALSE(DigestDocumentPassword(u"\u05E9\u05DC\u05D5\u05DD", PasswordBytes::kWindows1252, digest));
  EXPECT_TRUE(DigestDocumentPassword(u"\u05E9\u05DC\u05D5\u05DD", PasswordBytes::kUtf8, digest));
  EXPECT_FALSE(DigestDocumentPassword(u"a\xD800", PasswordBytes::kUtf8, digest));  // half a pair
}

TEST(DocumentPassword, OnlyTheExactTextInAnyFormMatchesEitherDigest) {
  const std::u16string longText(120, u'x');
  const struct {
    const char* what;
    PwDigests stored;
    uint32_t which;
    std::u16string typed;
    bool matches;
  } cases[] = {
      {"cp1252", PwStored(kPwSecret, PasswordBytes::kWindows1252), 1, kPwSecret, true},
      {"utf-8", PwStored(kPwSecret, PasswordBytes::kUtf8), 1, kPwSecret, true},
      {"utf-16le", PwStored(kPwSecret, PasswordBytes::kUtf16Le), 1, kPwSecret, true},
      {"case differs", PwStored(kPwSecret, PasswordBytes::kUtf8), 1, u"z\u00FCrich \u20AC5", false},
      {"one more character", PwStored(kPwSecret, PasswordBytes::kUtf8), 1, kPwSecret + u" ", false},
      {"empty text", PwStored(kPwSecret, PasswordBytes::kUtf8), 1, u"", false},
      {"second digest", PwStored(u"other", PasswordBytes::kUtf8, kPwSecret, PasswordBytes::kUtf16Le), 3, kPwSecret, true},
      {"second digest not present", PwStored(u"other", PasswordBytes::kUtf8, kPwSecret, PasswordBytes::kUtf8), 1,
       kPwSecret, false},
      {"first digest not present", PwStored(kPwSecret, PasswordBytes::kUtf8), 2, kPwSecret, false},
      // A zeroed slot named by its bit is not the digest of anything typed.
      {"nothing stored", PwDigests{}, 3, u"", false},
      {"cut at 99 characters", PwStored(longText.substr(0, 99), PasswordBytes::kUtf8), 1, longText, true},
  };
  for (const auto& c : cases) {
    std::u16string typed = c.typed;
    EXPECT_EQ(MatchDocumentPassword(typed, c.stored.bytes, c.which), c.matches) << c.what;
    EXPECT_TRUE(typed.empty()) << c.what << ": the typed text is wiped";
  }
}

namespace {

class DocumentPasswordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
    previousPrompt = SetPasswordPrompt(&CountingPrompt);
    previousAsker = SetProtectedPackageAsker(&QueuedAnswer);
    prompts = 0;
    answers.clear();
    asked = 0;
  }
  void TearDown() override {
    SetPasswordPrompt(previousPrompt);
    SetProtectedPackageAsker(previousAsker);
  }

  // A protected tree with one person, saved with Fast Save.
  std::string SaveProtected(const char* name, PasswordBytes form) {
    CZarqDoc doc(&log);
    auto* person = new CIndividual;
    person->SetIdText("I1");
    doc.Global().AddToLists(person);
    uint8_t digest[16];
    EXPECT_TRUE(DigestDocumentPassword(kPwSecret, form, digest));
    doc.Global().Settings().SetPasswordHash(0, digest);
    doc.Global().Settings().SetText(DisplaySettings::kItemPasswordHint, "the city");
    doc.Global().SetFastSave(true);
    const std::string path = dir / name;
    EXPECT_TRUE(doc.SaveDocument(path.c_str()));
    return path;
  }

  // The prompt the windows give: the queued texts, typed in turn, checked
  // as the dialog checks them; false once none is left (Cancel).
  static bool CountingPrompt(const char*, const uint8_t (&digests)[32], uint32_t which, const char* hint) {
    ++prompts;
    lastHint = hint ? hint : "";
    while (!typedTexts.empty()) {
      std::u16string text = typedTexts.front();
      typedTexts.erase(typedTexts.begin());
      if (MatchDocumentPassword(text, digests, which)) return true;
      ++wrong;
    }
    return false;
  }
  static CZarqDoc::ProtectedPackageAnswer QueuedAnswer(const char*) {
    ++asked;
    if (answers.empty()) return CZarqDoc::ProtectedPackageAnswer::kCancel;
    const CZarqDoc::ProtectedPackageAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }

  static inline int prompts = 0;
  static inline int wrong = 0;
  static inline int asked = 0;
  static inline std::string lastHint;
  static inline std::vector<std::u16string> typedTexts;
  static inline std::vector<CZarqDoc::ProtectedPackageAnswer> answers;
  PasswordPrompt previousPrompt = nullptr;
  CZarqDoc::ProtectedPackageAsker previousAsker = nullptr;
  LogControl log;
  TempDir dir;
};

int64_t PwModifiedNs(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool PwIsCompound(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return compound::HasSignature(bytes.data(), bytes.size());
}

}  // namespace

TEST_F(DocumentPasswordFile, OpensOnlyWithTheRightTextInEveryFormAndNeverTouchesTheFile) {
  for (const PasswordBytes form : {PasswordBytes::kWindows1252, PasswordBytes::kUtf8, PasswordBytes::kUtf16Le}) {
    const std::string path = SaveProtected("Locked.zql", form);
    ASSERT_TRUE(PwIsCompound(path));
    const std::string bytes = ReadFile(path);
    const int64_t modified = PwModifiedNs(path);

    // Two wrong texts, then Cancel: nothing opens, the file stays as it was.
    CZarqDoc doc(&log);
    prompts = wrong = 0;
    typedTexts = {u"zurich", u"Z\u00FCrich \u20AC"};
    EXPECT_FALSE(doc.OpenDocument(path.c_str()));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(wrong, 2);
    EXPECT_EQ(lastHint, "the city");
    EXPECT_TRUE(doc.GetFlags() & CZarqDoc::kFlagOpenCancelled);
    EXPECT_TRUE(doc.GetPath().empty());
    EXPECT_EQ(doc.Global().DrawnObjects().GetCount(), 0);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(PwModifiedNs(path), modified);
    EXPECT_NE(U16ToUtf8(log.Text()).find("password"), std::string::npos) << "the log says why";

    // The right text opens it.
    typedTexts = {u"wrong", kPwSecret};
    ASSERT_TRUE(doc.OpenDocument(path.c_str()));
    EXPECT_FALSE(doc.GetFlags() & CZarqDoc::kFlagOpenCancelled);
    EXPECT_EQ(doc.GetPath(), path);
    EXPECT_EQ(doc.Global().DrawnObjects().GetCount(), 1);
    EXPECT_TRUE(doc.Global().Settings().HasPassword());
    EXPECT_EQ(ReadFile(path), bytes);
  }
}

TEST_F(DocumentPasswordFile, ThePackageQuestionDecidesWhatIsWritten) {
  const std::string locked = SaveProtected("Source.zql", PasswordBytes::kUtf8);
  auto openProtected = [&](CZarqDoc& doc) {
    typedTexts = {kPwSecret};
    ASSERT_TRUE(doc.OpenDocument(locked.c_str()));
    doc.Global().SetFastSave(false);  // the user turned Fast Save off
  };

  // Cancel: nothing is written, the earlier file stays.
  {
    CZarqDoc doc(&log);
    openProtected(doc);
    const std::string target = dir / "Cancelled.zql";
    testsupport::WriteFile(target, "earlier");
    answers = {CZarqDoc::ProtectedPackageAnswer::kCancel};
    asked = 0;
    EXPECT_FALSE(doc.SaveDocument(target.c_str()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc.GetLastSaveError(), static_cast<uint32_t>(err::Cancelled));
    EXPECT_EQ(ReadFile(target), "earlier");
  }
  // Yes: the protection stays, so the file is written with Fast Save and
  // asks for the password when opened.
  {
    CZarqDoc doc(&log);
    openProtected(doc);
    const std::string target = dir / "Kept.zql";
    answers = {CZarqDoc::ProtectedPackageAnswer::kKeepWithFastSave};
    asked = 0;
    ASSERT_TRUE(doc.SaveDocument(target.c_str()));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(doc.Global().GetOptions() & kOptionFastSave);
    EXPECT_TRUE(PwIsCompound(target));
    CZarqDoc reopened(&log);
    prompts = 0;
    typedTexts = {};
    EXPECT_FALSE(reopened.OpenDocument(target.c_str()));
    EXPECT_EQ(prompts, 1);
    typedTexts = {kPwSecret};
    EXPECT_TRUE(reopened.OpenDocument(target.c_str()));
  }
  // No: a package, a valid zip, that opens without a password.
  {
    CZarqDoc doc(&log);
    openProtected(doc);
    const std::string target = dir / "Open.zql";
    answers = {CZarqDoc::ProtectedPackageAnswer::kSaveUnprotected};
    asked = 0;
    ASSERT_TRUE(doc.SaveDocument(target.c_str()));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(PwIsCompound(target));
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(target) + " >/dev/null 2>&1").exitCode, 0);
    CZarqDoc reopened(&log);
    prompts = 0;
    ASSERT_TRUE(reopened.OpenDocument(target.c_str()));
    EXPECT_EQ(prompts, 0);
    EXPECT_FALSE(reopened.Global().Settings().HasPassword());
    EXPECT_EQ(reopened.Global().DrawnObjects().GetCount(), 1);
  }
  // An unprotected tree is never asked about.
  {
    CZarqDoc doc(&log);
    asked = 0;
    ASSERT_TRUE(doc.SaveDocument((dir / "Plain.zql").c_str()));
    EXPECT_EQ(asked, 0);
  }
}
