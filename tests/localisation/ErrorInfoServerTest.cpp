// The web service's half of the error state: answers' error nodes and
// "X-Error" headers folded into codes, the texts of every code class, and
// reporting that tells the user once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "platform/Errors.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XmlParsing.h"

namespace {

std::string Text(const std::u16string& text) { return U16ToUtf8(text); }
// Expected texts fetched by number follow the English pack, so rewording an entry does not break
// the rows that use it.
std::string Dictionary(uint32_t id) { return GetMessageText(id); }

struct NodeCase {
  const char* xml;  // the error node as the answer holds it
  uint32_t code;
  // Severity and message are compared only when the code is not 0, so the 5 in the rows with code
  // 0 is not checked.
  int32_t severity;
  std::string message;
};

TEST(ErrorInfoServerTest, AnswerNodesFoldIntoCodes) {
  // A server number n folds to 0x6000000 | (n + 0x3000): 1001 is 0x3E9 and gives 0x60033E9. 0,
  // -9999, "Ok", an empty node and -1 with an empty name mean no error. Text without a number, or
  // -1 with a name, counts as 9999, whose message is that text alone. A number with words of its
  // own, like 1001, uses those and drops the answer's description; 4711 has none, so it shows the
  // description followed by number and name.
  const NodeCase cases[] = {
      {"<Error><ErrorCode>0</ErrorCode><ErrorDescription>All went well</ErrorDescription></Error>", 0, 5, ""},
      {"<Error>Ok</Error>", 0, 5, ""},
      {"<Error></Error>", 0, 5, ""},
      {"<Result><ErrorCode>-1</ErrorCode><ErrorName></ErrorName></Result>", 0, 5, ""},
      {"<Result><ErrorCode>-9999</ErrorCode></Result>", 0, 5, ""},
      {"<Error>Disk quota exceeded</Error>", 0x6000000 | (9999 + 0x3000), 5, "Disk quota exceeded"},
      {"<Result><ErrorCode>-1</ErrorCode><ErrorName>Busy</ErrorName></Result>", 0x6000000 | (9999 + 0x3000), 5,
       "Busy"},
      {"<Error><ErrorCode>1001</ErrorCode><ErrorDescription>not here</ErrorDescription></Error>", 0x60033E9, 5,
       Dictionary(103)},
      {"<Error><ErrorCode>100</ErrorCode><ErrorName>Sent</ErrorName></Error>", 0x6003064, 4,
       "  (Quorvant Error 100: Sent)"},
      {"<Error><ErrorCode>-1110</ErrorCode><ErrorData>a@@b</ErrorData></Error>", 0x6002BAA, 5,
       Dictionary(91) + "\n\ta@@b"},
      {"<Error><ErrorCode>1012</ErrorCode></Error>", 0x60033F4, 5,
       "The file is too large; the maximum upload size is 100 MB per file"},
      {"<Error><ErrorCode>4711</ErrorCode><ErrorName>Odd</ErrorName><ErrorDescription>Strange &lt;thing&gt;"
       "</ErrorDescription><ErrorData>thing</ErrorData></Error>",
       0x6000000 | (4711 + 0x3000), 5, "Strange <thing>  (Quorvant Error 4711: Odd)"},
      {"<Error><ErrorCode>9999</ErrorCode><ErrorName>Name</ErrorName></Error>", 0x6000000 | (9999 + 0x3000), 5,
       "Name"},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc;
    ErrorInfo parse;
    ASSERT_EQ(testsupport::ParseOwn(doc, c.xml, parse), 0u);
    ErrorInfo error;
    EXPECT_EQ(error.CheckAnswerNode(doc.Root()), c.code);
    EXPECT_EQ(error.GetCode(), c.code);
    if (c.code) {
      EXPECT_EQ(error.GetSeverity(), c.severity);
      EXPECT_EQ(testsupport::Message(error), c.message);
    }
  }
  ErrorInfo none;
  EXPECT_EQ(none.CheckAnswerNode(nullptr), 0u);
}

TEST(ErrorInfoServerTest, ErrorHeaderValues) {
  struct Case {
    const char* value;
    uint32_t code;
    std::string message;
  };
  // A value is read as number, name and description, with the blanks and carriage return around
  // them dropped. If it does not begin with a number, or the number does not fit in 32 bits, like
  // 99999999999, the code becomes 9999 and the whole value is the message.
  const Case cases[] = {
      {"", 0, ""},
      {"0", 0, ""},
      {"-9999 Nothing", 0, ""},
      {"1002 InvalidPassword Wrong", 0x60033EA, Dictionary(114)},
      {"  4711 Odd Strange thing  \r", 0x6000000 | (4711 + 0x3000), "Strange thing  (Quorvant Error 4711: Odd)"},
      {"4711", 0x6000000 | (4711 + 0x3000), "  (Quorvant Error 4711: )"},
      {"-1110 BadEmail", 0x6002BAA, Dictionary(91)},
      {"Service down", 0x6000000 | (9999 + 0x3000), "Service down"},
      {"99999999999 Huge", 0x6000000 | (9999 + 0x3000), "99999999999 Huge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ErrorInfo error;
    EXPECT_EQ(error.CheckErrorHeaderValue(c.value), c.code);
    if (c.code) { EXPECT_EQ(testsupport::Message(error), c.message); }
  }
}

TEST(ErrorInfoServerTest, CodeFoldingAndSeverity) {
  struct Case {
    int32_t server;
    uint32_t code;
    int32_t severity;
  };
  // The rows from 0 to 999 are warnings, those from 1000 up and the negative ones errors. The sum
  // is cut to 16 bits: 0xD000 + 0x3000 is 0x10000, which leaves only the class 0x6000000. Unlike
  // the node and header checks, SetServerError folds 0 and -9999 too instead of taking them as
  // success.
  const Case cases[] = {
      {0, 0x6003000, 4},    {100, 0x6003064, 4},  {999, 0x60033E7, 4},  {1000, 0x60033E8, 5},
      {1001, 0x60033E9, 5}, {-1110, 0x6002BAA, 5}, {-1, 0x6002FFF, 5},   {-9999, 0x60008F1, 5},
      {0xD000, 0x6000000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    ErrorInfo error;
    EXPECT_EQ(error.SetServerError(c.server, "N", "D", nullptr), c.code);
    EXPECT_EQ(error.GetSeverity(), c.severity);
    // The code says which server code it was: its description is the same.
    if (c.server != 0 && c.server != -9999 && c.server != 0xD000) {
      // The low 16 bits less 0x3000 give the server number back: 0x33E9 - 0x3000 is 0x3E9, or
      // 1001.
      EXPECT_EQ(Text(DescribeErrorCode(c.code)), Text(DescribeServerError(c.server, nullptr, nullptr, nullptr)));
    }
  }
}

TEST(ErrorInfoServerTest, EveryCodeClassHasAText) {
  struct Case {
    uint32_t code;
    std::string text;
  };
  // The high bits choose the class: 0x5000194 is HTTP status 0x194, or 404. 0x12345678 has the
  // server bit, so its low half less 0x3000 is the server number: 22136 - 12288 = 9848. A code
  // without a text shows its number, decimal for 12199 and 20224 but hexadecimal for 0x48000FF.
  const Case cases[] = {
      {0, ""},
      {0x5000194, "HTTP Error 404: file not found"},
      {0x5000000, "HTTP Error 0: <error code missing> - perhaps verify the settings of your firewall or anti-virus "
                  "software..."},
      {0x50001F4 | ErrorInfo::kReportedBit, "HTTP Error 500: internal server error"},
      {0x50001F7, "HTTP Error 503: unable to handle the request due to a temporary overloading"},
      {0x60033EA, Dictionary(114)},
      {0x60034B2, "Permission Denied.  You need to be a Moderator or Administrator to promote other users."},
      {0x12345678, "  (Quorvant Error 9848: )"},  // bit 0x2000000: a server code
      {12002, Dictionary(45)},
      {12007, Dictionary(42)},
      {12014, Dictionary(46)},
      {12029, Dictionary(43)},
      {0x4800136, Dictionary(41)},
      {14, Dictionary(67)},
      {112, Dictionary(40)},
      {12005, "The address (URL) is not valid."},
      {12152, "The server returned an answer that is not valid."},
      {12031, kCertificateErrorText},
      {12037, kCertificateErrorText},
      {12038, kCertificateErrorText},
      {12169, kCertificateErrorText},
      {12199, "Error 12199 - <Unknown Error>"},
      {0x48000FF, "Error 0x048000FF - <Unknown Error>"},
      {0x4F00, "Error 20224 - <Unknown Error>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Text(DescribeErrorCode(c.code)), c.text);
  }
  // Codes that an errno value maps onto take the C library's words;
  // "Unknown error n" never stands for a text.
  EXPECT_EQ(Text(DescribeErrorCode(err::DiskFull)), Dictionary(40));
  EXPECT_EQ(Text(DescribeErrorCode(err::DirNotEmpty)), "Directory not empty");
  EXPECT_EQ(Text(DescribeErrorCode(err::Timeout)), "Connection timed out");
  EXPECT_EQ(Text(DescribeErrorCode(7777)), "Error 7777 - <Unknown Error>");
}

TEST(ErrorInfoServerTest, PathCodesLookAtThePath) {
  const std::string folder = std::string(ZQ_TEST_TMP_DIR) + "/errorinfo-paths";
  std::filesystem::create_directories(folder);
  const std::string readOnly = folder + "/locked.txt";
  // For an ordinary user this open fails if the file is still read-only from an earlier run, which
  // is why the test ends by setting the mode back to 0644.
  FILE* f = std::fopen(readOnly.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  struct Case {
    uint32_t code;
    std::string path;
    uint32_t id;
  };
  // One code can give different messages depending on the path: 5 gives 36 for an existing file
  // that cannot be written and 37 for a missing one. Root may write to a file of mode 0444, so
  // under root the first row for 5 uses the missing path as well. Id 0 means there is no such
  // message, and the text is not compared.
  const Case cases[] = {
      {2, folder + "/missing.zql", 33},
      {3, folder + "/no/such/folder", 32},
      {15, "/no-such-top-folder-here/a.zql", 31},
      {161, "Q:\\Pictures\\a.jpg", 31},
      {161, "relative/a.jpg", 34},
      {5, geteuid() == 0 ? folder + "/missing" : readOnly, geteuid() == 0 ? 37u : 36u},
      {5, folder + "/missing", 37},
      {183, "", 35},
      {12057, "", 44},
      {87, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetErrorMessageId(c.code, c.path.c_str()), c.id);
    if (c.id) { EXPECT_EQ(Text(DescribeErrorCode(c.code, c.path.c_str())), Dictionary(c.id)); }
  }
  ::chmod(readOnly.c_str(), 0644);
}

TEST(ErrorInfoServerTest, LinePrefixOnceWithOrWithoutLead) {
  struct Case {
    bool withErrorPrefix;
    int32_t line;
    const char* expected;
  };
  // A negative line says that the prefix is already in the text, so -12 adds nothing; 0 means that
  // there is no line to name.
  const Case cases[] = {
      {true, 12, "Error at line 12: Busy"},
      {false, 12, "Line 12: Busy"},
      {true, 0, "Busy"},
      {true, -12, "Busy"},
  };
  for (const Case& c : cases) {
    ErrorInfo error;
    error.CheckErrorHeaderValue("9999 Busy");
    error.SetLine(c.line);
    // Repeated calls must not stack prefixes: the first one changes the stored text, the others
    // return it as it is.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(U16ToUtf8(error.GetMessage(c.withErrorPrefix)), c.expected) << i;
    // A new code keeps the former message, prefix included, as its detail.
    error.SetCode(12029);
    EXPECT_EQ(U16ToUtf8(error.GetDetail()), c.expected);
  }
}

TEST(ErrorInfoServerTest, ReportingTwiceWritesOneLine) {
  LogControl log;
  GetMessageLogEdit()->Clear();
  ErrorInfo error;
  error.CheckErrorHeaderValue("1031 NoMailbox x");
  EXPECT_EQ(ReportErrorToLog(error, &log), 1);
  EXPECT_EQ(ReportErrorToLog(error, &log), 0);
  EXPECT_EQ(U16ToUtf8(log.Text()), Dictionary(105) + "\n");
  // The reported mark is part of the code that GetCode returns: 1031 is 0x407 and folds to
  // 0x6003407, and the bit is added to that. After reporting, a comparison with the plain code no
  // longer matches.
  EXPECT_EQ(error.GetCode(), 0x6003407u | ErrorInfo::kReportedBit);
  GetMessageLogEdit()->Clear();
}

}  // namespace
