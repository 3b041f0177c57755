// The XML parser's errors and warnings in words: the foundation reports
// them, the language layer gives their English texts.

#include <gtest/gtest.h>

#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "support/XmlNodes.h"
#include "support/XmlParsing.h"

namespace {

using testsupport::ParseOwn;
using testsupport::Value;

using testsupport::Message;

// A text without an element is no error for the parser: it returns 0 and leaves a root without
// name or children. Callers that need content must check HasName or use the functions below, which
// refuse such a tree.
TEST(XmlParserTest, EmptyTextsGiveAnUnnamedRoot) {
  for (const char* text : {"", " \r\n\t ", "<?xml version='1.0'?>", "<!-- only a comment -->"}) {
    XmlDocument doc;
    ErrorInfo errors;
    EXPECT_EQ(ParseOwn(doc, text, errors), 0u) << text;
    EXPECT_FALSE(doc.Root()->HasName()) << text;
    EXPECT_TRUE(doc.Root()->HasNoChildren()) << text;
  }
  XmlDocument doc;
  LogControl log;
  doc.SetTextCopy(" ", 1);
  // The same kind of text fails here, because this function demands a root element: it logs the
  // reason and returns null.
  EXPECT_EQ(doc.ParseAndGetRoot(&log, ""), nullptr);
  EXPECT_EQ(U16ToUtf8(log.Text()), "The root element is missing\n");
  log.Clear();
  // Asking for a root by name logs the name that was not found. The log was cleared before, so the
  // comparison sees this one message.
  EXPECT_EQ(doc.GetRoot("Config", &log), nullptr);
  EXPECT_EQ(U16ToUtf8(log.Text()), "Unable to find root node named <Config>\n");
  ASSERT_FALSE(log.Runs().empty());
  // The line has the colour of kind 5, the number errors also carry as their severity. The mask
  // keeps the 24 colour bits.
  EXPECT_EQ(log.Runs()[0].colour, static_cast<uint32_t>(LogColourOfKind(5)) & 0xFFFFFF);
}

struct ErrorCase {
  const char* text;
  uint32_t code;
  // Negative when the text ended too early, as for kXmlErrUnexpectedEnd and kXmlErrCDataNotClosed
  // in the table below. The message shows the number without its sign.
  int32_t line;
  const char* message;
};

TEST(XmlParserTest, ErrorCodesTextsAndLines) {
  const ErrorCase cases[] = {
      {"<a></A>", kXmlErrClosingMismatch, 1,
       "Error at line 1: The closing element </A> does not match its opening element <a> from line 1"},
      {"<r>\n<a>\n</b></r>", kXmlErrClosingMismatch, 3,
       "Error at line 3: The closing element </b> does not match its opening element <a> from line 2"},
      {"</a>", kXmlErrClosingMismatch, 1,
       "Error at line 1: The closing element </a> does not match its opening element <> from line 0"},
      {"<a\n \"b\"='1'/>", kXmlErrBadAttributeName, 2, "Error at line 2: The attribute name '\"b\"' is invalid"},
      {"<a =\"1\"/>", kXmlErrBadAttributeName, 1, "Error at line 1: The attribute name '' is invalid"},
      {"<a\n b=1/>", kXmlErrMissingOpeningQuote, 2,
       "Error at line 2: The attribute 'b' is missing an opening quote for its value"},
      {"<a b='x<y'/>", kXmlErrMissingClosingQuote, 1,
       "Error at line 1: The attribute 'b' is missing its closing quote for its value"},
      {"<a\nx=\"1 y=\"2\"/>", kXmlErrMissingClosingQuote, 2,
       "Error at line 2: The attribute 'x' is missing its closing quote for its value"},
      {"<a b c='1'/>", kXmlErrMissingValue, 1, "Error at line 1: The attribute 'b' is missing a value"},
      {"<a b>", kXmlErrMissingValue, 1, "Error at line 1: The attribute 'b' is missing a value"},
      {"\n<a b='open", kXmlErrUnexpectedEnd, -2, "Unexpected end of file at line 2"},
      {"<a b='1'", kXmlErrUnexpectedEnd, -1, "Unexpected end of file at line 1"},
      {"<a", kXmlErrUnexpectedEnd, -1, "Unexpected end of file at line 1"},
      {"<a>\n\n<!-- x\n", kXmlErrUnexpectedEnd, -3, "Unexpected end of file at line 3"},
      {"<a><?pi ", kXmlErrUnexpectedEnd, -1, "Unexpected end of file at line 1"},
      {"<a><!DOCTYPE ", kXmlErrUnexpectedEnd, -1, "Unexpected end of file at line 1"},
      {"<a>\n</a", kXmlErrUnexpectedEnd, -2, "Unexpected end of file at line 2"},
      // Cut inside the declaration: nothing was read, which is no empty tree.
      {"<?xml version='1.0' enc", kXmlErrUnexpectedEnd, -1, "Unexpected end of file at line 1"},
      {"\n<?xml", kXmlErrUnexpectedEnd, -2, "Unexpected end of file at line 2"},
      {"<a>\n<![CDATA[x\n", kXmlErrCDataNotClosed, -2,
       "Premature end of file while looking for termination of <![CDATA[ from line 2"},
      {"<a>< b/></a>", kXmlErrInvalidText, 1, "Error at line 1: The text is not valid XML: an element without a name"},
      {"<a>\n<></>", kXmlErrInvalidText, 2, "Error at line 2: The text is not valid XML: an element without a name"},
  };
  for (const ErrorCase& c : cases) {
    XmlDocument doc;
    ErrorInfo errors;
    // The returned code and the one stored in the error object must agree, since callers may look
    // at either.
    EXPECT_EQ(ParseOwn(doc, c.text, errors), c.code) << c.text;
    EXPECT_EQ(errors.GetCode(), c.code) << c.text;
    // Severity 5 marks an error, 4 a warning, as the tests for truncated text and unknown
    // encodings show.
    EXPECT_EQ(errors.GetSeverity(), 5) << c.text;
    EXPECT_EQ(errors.GetLine(), c.line) << c.text;
    EXPECT_EQ(Message(errors), c.message) << c.text;
  }
}

TEST(XmlParserTest, TruncatedTextKeepsItsTreeButSaysSo) {
  XmlDocument doc;
  ErrorInfo errors;
  // The result is not 0, yet the tree stays usable. Both a and b are open at the end, and the
  // message names the inner one with the line where it began.
  ASSERT_EQ(ParseOwn(doc, "<a x='1'>\n<b>text<c/>", errors), kXmlWarnTruncated);
  EXPECT_EQ(errors.GetSeverity(), 4);
  EXPECT_EQ(Message(errors), "The element <b> from line 2 is not closed at the end of the text");
  XmlNode* root = doc.Root();
  EXPECT_STREQ(root->name, "a");
  ASSERT_NE(root->FindChild("b"), nullptr);
  EXPECT_EQ(Value(root->FindChild("b")), "text");
  // The path starts below the root, so "b.c" means the child c of the child b.
  EXPECT_NE(root->FindPath("b.c"), nullptr);

  // Reported, and not taken for a whole document.
  LogControl log;
  // The temporary string is gone after this statement, which is fine because the document keeps a
  // copy. 6 is the length of "<a><b>".
  doc.SetTextCopy(std::string("<a><b>").data(), 6);
  EXPECT_FALSE(doc.ParseAndReport(&log));
  EXPECT_NE(U16ToUtf8(log.Text()).find("is not closed"), std::string::npos);
  // The root is named "a" as asked, but a truncated document still gives null here.
  EXPECT_EQ(doc.ParseAndGetRoot(&log, "a"), nullptr);
}

TEST(XmlParserTest, NulBytesAreRefused) {
  XmlDocument doc;
  ErrorInfo errors;
  // The NUL is appended to a std::string, which carries its length. In a plain C string the text
  // would end there and the parser could not see the rest.
  const std::string text = std::string("<list>\n<item>first</item>\n<item>x") + '\0' + "y</item>\n</list>";
  EXPECT_EQ(ParseOwn(doc, text, errors), kXmlErrInvalidText);
  EXPECT_EQ(Message(errors), "Error at line 3: The text is not valid XML: a NUL character");
  // Unlike a truncated text, a refused one leaves no partial tree, even though the first item
  // before the NUL was well formed.
  EXPECT_TRUE(doc.Root()->HasNoChildren());
  // A terminator counted at the end is no NUL inside the text.
  ErrorInfo clean;
  // The length 6 counts the four characters of "<a/>" and two zero bytes after them. NULs at the
  // very end are accepted.
  EXPECT_EQ(ParseOwn(doc, std::string("<a/>\0\0", 6), clean), 0u);
  EXPECT_STREQ(doc.Root()->name, "a");
}

TEST(XmlParserTest, NestingIsCapped) {
  std::string deep;
  // Exactly kXmlMaxDepth elements inside one another are still accepted; the limit itself is
  // allowed.
  for (int i = 0; i < kXmlMaxDepth; ++i) deep += "<a>";
  for (int i = 0; i < kXmlMaxDepth; ++i) deep += "</a>";
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, deep, errors), 0u);
  int depth = 1;
  // The count starts at 1 for the root and follows first children in a loop, so the check needs no
  // recursion over thousands of levels.
  for (const XmlNode* n = doc.Root(); n->firstChild; n = n->firstChild) ++depth;
  EXPECT_EQ(depth, kXmlMaxDepth);

  const std::string tooDeep = "\n" + std::string("<a>") + deep + "</a>";
  ErrorInfo refused;
  EXPECT_EQ(ParseOwn(doc, tooDeep, refused), kXmlErrTooDeep);
  EXPECT_EQ(Message(refused), "Error at line 2: The elements are nested more than 10000 levels deep");
}

TEST(XmlParserTest, EncodingsOfTheOwnText) {
  // Declared 8-bit encoding: converted to UTF-8.
  XmlDocument doc;
  ErrorInfo errors;
  // \xE9 is one byte in ISO-8859-1 and becomes the two bytes C3 A9 in UTF-8.
  ASSERT_EQ(ParseOwn(doc, "<?xml version='1.0' encoding='ISO-8859-1'?>\n<a v='\xE9t\xE9'/>", errors), 0u);
  EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(doc.Root()->GetLine(), 2u);

  // An unknown encoding is a warning; the text is read as UTF-8.
  ErrorInfo unknown;
  // The parser returns 0 although the error object holds a warning. A caller that wants to know of
  // it must look there and not at the result alone.
  ASSERT_EQ(ParseOwn(doc, "<?xml version=\"1.0\" encoding=\"x-bogus\"?><a/>", unknown), 0u);
  EXPECT_EQ(unknown.GetCode(), kXmlErrInvalidCharset);
  EXPECT_EQ(unknown.GetSeverity(), 4);
  EXPECT_EQ(Message(unknown), "Invalid charset encoding 'x-bogus'... assuming UTF-8...");
  EXPECT_STREQ(doc.Root()->name, "a");

  // UTF-16 with a byte-order mark, and UTF-8 with one.
  const std::u16string wide = u"\uFEFF<a v='\u00E9'/>";
  ErrorInfo utf16;
  // The length is in bytes, hence twice the number of UTF-16 units.
  doc.SetTextCopy(wide.data(), static_cast<int32_t>(wide.size() * 2));
  ASSERT_EQ(doc.Parse(utf16), 0u);
  EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), "\xC3\xA9");
  ErrorInfo bom;
  ASSERT_EQ(ParseOwn(doc, "\xEF\xBB\xBF<b/>", bom), 0u);
  EXPECT_STREQ(doc.Root()->name, "b");

  // A text handed in is UTF-8 whatever it declares.
  char passed[] = "<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xC3\xA9'/>";
  ErrorInfo given;
  ASSERT_EQ(doc.Parse(given, passed), 0u);
  // Converting from the declared encoding would have turned C3 A9 into the four bytes C3 83 C2 A9.
  // The unchanged pair shows that the declaration was ignored.
  EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), "\xC3\xA9");
}

}  // namespace
