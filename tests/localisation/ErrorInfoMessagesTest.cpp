// Errors in words: the foundation's error state puts its codes, lines and
// details together and reports them; the language layer gives the English
// texts of the codes.

#include "foundation/services/ErrorInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"

namespace {

std::string MessageText(const char16_t* text) { return U16ToUtf8(text ? text : u""); }

// GetMessage puts the line prefix into the stored text on its first call and turns the line number
// negative, here 12 to -12. The negative value marks the prefix as done, so the second call
// returns the same text and not the prefix twice.
TEST(ErrorInfoTest, LinePrefixIsPutInFrontOnce) {
  ErrorInfo error;
  error.SetXmlParseError(kXmlErrMissingValue, "Name");
  error.SetLine(12);
  EXPECT_EQ(MessageText(error.GetMessage()), "Error at line 12: The attribute 'Name' is missing a value");
  EXPECT_EQ(error.GetLine(), -12);
  EXPECT_EQ(MessageText(error.GetMessage()), "Error at line 12: The attribute 'Name' is missing a value");

  ErrorInfo lead;
  lead.SetXmlParseError(kXmlErrBadAttributeName, "x y");
  lead.SetLine(3);
  EXPECT_EQ(MessageText(lead.GetMessage(false)), "Line 3: The attribute name 'x y' is invalid");
}

TEST(ErrorInfoTest, CodesTheirTextsAndSeverities) {
  ErrorInfo error;
  // Severity 4 is a warning and 5 an error; the arguments after the code fill in its text, and
  // their number depends on the code.
  error.SetXmlParseError(kXmlErrCodePageUnavailable, 874, "windows-874");
  EXPECT_EQ(error.GetSeverity(), 4);
  EXPECT_EQ(MessageText(error.GetMessage()),
            "The Code Page 874 (encoding 'windows-874') is not available on this computer; therefore UTF-8 encoding "
            "will be assumed");
  // A new code keeps what was said before as its detail.
  error.SetXmlParseError(kXmlErrClosingMismatch, "/b", "a", 4);
  EXPECT_EQ(error.GetSeverity(), 5);
  EXPECT_EQ(MessageText(error.GetDetail()),
            "The Code Page 874 (encoding 'windows-874') is not available on this computer; therefore UTF-8 encoding "
            "will be assumed");
  EXPECT_EQ(MessageText(error.GetMessage()),
            "The closing element </b> does not match its opening element <a> from line 4");
  error.SetCode(kXmlErrClosingMismatch);  // the same code: nothing changes
  EXPECT_FALSE(MessageText(error.GetMessage()).empty());

  ErrorInfo described;
  described.SetCode(kXmlErrRootMissing);
  EXPECT_EQ(MessageText(described.GetMessage()), "The root element is missing");
  described.Clear();
  EXPECT_EQ(described.GetCode(), 0u);
  EXPECT_EQ(MessageText(described.GetMessage()), "");

  // The high part of a code names its class: 0x5000000 holds an HTTP status in its low bits. 404
  // has words of its own, 418 shows only its number. kReportedBit does not change the text, so an
  // error can still be described after it was reported.
  EXPECT_EQ(U16ToUtf8(DescribeErrorCode(0)), "");
  EXPECT_EQ(U16ToUtf8(DescribeErrorCode(0x5000000 | 404)), "HTTP Error 404: file not found");
  EXPECT_EQ(U16ToUtf8(DescribeErrorCode(0x5000000 | 418)), "HTTP Error 418");
  EXPECT_EQ(U16ToUtf8(DescribeErrorCode(0x48000FF)), "Error 0x048000FF - <Unknown Error>");
  EXPECT_EQ(U16ToUtf8(DescribeErrorCode(0x48000DC | ErrorInfo::kReportedBit)), "The root element is missing");
  EXPECT_FALSE(DescribeErrorCode(2).empty());

  ErrorInfo formatted;
  EXPECT_EQ(ReportError(formatted, 5, "Cannot open '#U' (%d)", "file.xml", 5), 5u);
  EXPECT_EQ(MessageText(formatted.GetMessage()), "Cannot open 'file.xml' (5)");
}

// The first report of an error returns 1 and marks it; a further call sees the mark, returns 0 and
// leaves the log as it was.
TEST(ErrorInfoTest, ReportedOnceToTheLogAndTheMessageLog) {
  LogControl log;
  // The Message Log is shared by the tests, so what earlier ones left must go before its whole
  // text is compared.
  GetMessageLogEdit()->Clear();
  ErrorInfo error;
  EXPECT_EQ(ReportErrorToLog(error, &log), 0);  // code 0: nothing
  error.SetXmlParseError(kXmlErrMissingOpeningQuote, "v");
  error.SetLine(7);
  error.Detail().AppendWideString(u"while reading Config.xml");
  error.Detail().TerminateWide();
  EXPECT_EQ(ReportErrorToLog(error, &log, MSG_FILE_ERROR_READ, "Config.xml"), 1);
  const std::string expected =
      "Unable to read file 'Config.xml'.\n\tLine 7: The attribute 'v' is missing an opening quote for its value\n"
      "\twhile reading Config.xml\n";
  EXPECT_EQ(U16ToUtf8(log.Text()), expected);
  EXPECT_EQ(U16ToUtf8(GetMessageLogEdit()->Text()), expected);
  EXPECT_TRUE(error.IsReported());
  EXPECT_EQ(ReportErrorToLog(error, &log), 0);
  EXPECT_EQ(U16ToUtf8(log.Text()), expected);

  // A warning goes to the given log in its colour (and to the Message Log).
  LogControl second;
  ErrorInfo warning;
  warning.SetXmlParseError(kXmlErrInvalidCharset, "x-bogus");
  EXPECT_EQ(ReportErrorToLog(warning, &second), 1);
  ASSERT_FALSE(second.Runs().empty());
  EXPECT_EQ(second.Runs()[0].colour, static_cast<uint32_t>(LogColourOfKind(4)) & 0xFFFFFF);
  EXPECT_EQ(U16ToUtf8(second.Text()), "Invalid charset encoding 'x-bogus'... assuming UTF-8...\n");
  GetMessageLogEdit()->Clear();
}

}  // namespace
