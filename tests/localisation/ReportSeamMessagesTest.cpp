// A running report's answers: the foundation's report seam passes the log
// lines, links and number words on to the run; the language layer gives the
// English texts of the messages it logs.

#include "foundation/services/ReportSeam.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/dates/DateValue.h"
#include "foundation/services/Messages.h"
#include "support/FakeReportRun.h"

namespace {

using testsupport::SomeObject;

TEST(ReportSeamTest, ARunningReportAnswers) {
  testsupport::FakeReportRun run(false);
  run.href = "page7.htm";
  run.words = {{{12, PhraseNumberForm::Number}, u"12th"},
               {{12, PhraseNumberForm::Word}, u"twelfth"},
               {{12, PhraseNumberForm::Cardinal}, u"twelve"}};
  EXPECT_EQ(SetActiveReport(&run), nullptr);
  EXPECT_TRUE(IsReportRunning());

  LogToActiveReport(MSG_REPORT_ARGUMENT_NOT_TEXT, 0x12, 4, u"{4}");
  // A message the dictionary knows is formatted from it.
  LogToActiveReport(MSG_FILE_ERROR_READ, 0x41, "/tmp/x");
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0], u"Argument 4 of message {4} cannot be converted to text.");
  EXPECT_NE(run.lines[1].find(u"/tmp/x"), std::u16string::npos);

  EXPECT_STREQ(GetReportHref(SomeObject()), "page7.htm");
  EXPECT_EQ(GetReportHref(nullptr), nullptr);

  std::u16string out;
  EXPECT_TRUE(PhraseNumberWords(12, PhraseNumberForm::Number, out));
  EXPECT_TRUE(PhraseNumberWords(12, PhraseNumberForm::Word, out));
  EXPECT_TRUE(PhraseNumberWords(12, PhraseNumberForm::Cardinal, out));
  EXPECT_FALSE(PhraseNumberWords(13, PhraseNumberForm::Cardinal, out));
  EXPECT_EQ(out, u"12thtwelfthtwelve13");

  // The date formatter's callbacks ask the same run.
  const DateNumberWords words = ReportDateNumberWords();
  out.clear();
  EXPECT_TRUE(words.ordinal(12, true, out, words.context));
  EXPECT_TRUE(words.cardinal(12, out, words.context));
  EXPECT_FALSE(words.ordinal(5, false, out, words.context));
  EXPECT_EQ(out, u"twelfthtwelve5");

  EXPECT_EQ(SetActiveReport(nullptr), &run);
}

}  // namespace
