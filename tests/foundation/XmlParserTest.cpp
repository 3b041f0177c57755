/*
 * Parses small XML texts with XmlDocument and checks the tree, the decoded values and what lands
 * in ErrorInfo or the message log. A text is first given to the document, then parsed, and the
 * nodes are reached from Root() through the parent, next, firstChild and firstAttribute links.
 * Flags set before the parse decide whether comments and white space survive. A return value of 0
 * does not tell the whole story: an unknown charset leaves a warning in ErrorInfo only, and a text
 * without elements parses well but yields an unnamed root.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "controls/MessageLog.h"
#include "foundation/HtmlText.h"
#include "foundation/Unicode.h"
#include "foundation/XmlDocument.h"
#include "online/ErrorInfo.h"
#include "support/XmlNodes.h"

namespace {

using testsupport::Names;
using testsupport::Value;

// Sets the flags before parsing and hands over the length with the text, so that zero bytes inside
// it reach the parser. Many callers pass a temporary string and read nodes after it is gone, which
// works because the document parses its own copy.
uint32_t ParseOwn(XmlDocument& doc, const std::string& text, ErrorInfo& errors, uint32_t flags = 0) {
  doc.SetFlags(flags);
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  return doc.Parse(errors);
}

std::string Message(ErrorInfo& errors) { return U16ToUtf8(errors.GetMessage()); }

TEST(XmlParserTest, DocumentShapeAndLines) {
  XmlDocument doc;
  ErrorInfo errors;
  const std::string text =
      "<?xml version='1.0' encoding='utf-8'?>\r\n<Root a='1' b=\"2\">\r\n\t<Child>text</Child>\r\n\t<Empty/>\r\n"
      "</Root>\r\n";
  ASSERT_EQ(ParseOwn(doc, text, errors), 0u);
  EXPECT_EQ(errors.GetCode(), 0u);
  XmlNode* root = doc.Root();
  EXPECT_STREQ(root->name, "Root");
  EXPECT_EQ(root->GetLine(), 2u);
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(root->next, nullptr);
  EXPECT_EQ(Names(root->firstAttribute), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Names(root->firstChild), (std::vector<std::string>{"Child", "Empty"}));
  for (const XmlNode* n = root->firstAttribute; n; n = n->next) EXPECT_EQ(n->parent, root);
  for (const XmlNode* n = root->firstChild; n; n = n->next) EXPECT_EQ(n->parent, root);
  EXPECT_EQ(Value(root->FindChild("Child")), "text");
  EXPECT_EQ(root->FindChild("Child")->GetLine(), 3u);
  EXPECT_EQ(root->FindChild("Empty")->value, nullptr);
  EXPECT_EQ(root->FindChild("Empty")->GetLine(), 4u);
  // Between the children there is only white space, which leaves the value null instead of an
  // empty text.
  EXPECT_EQ(root->value, nullptr);
}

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
  // Parse accepts a blank text, but a caller who asks for the root gets null and a logged message.
  // Code that needs a real document should come this way or test HasName().
  EXPECT_EQ(doc.ParseAndGetRoot(&log, ""), nullptr);
  EXPECT_EQ(U16ToUtf8(log.Text()), "The root element is missing\n");
  log.Clear();
  EXPECT_EQ(doc.GetRoot("Config", &log), nullptr);
  EXPECT_EQ(U16ToUtf8(log.Text()), "Unable to find root node named <Config>\n");
  ASSERT_FALSE(log.Runs().empty());
  // Only the low 24 bits are compared, so whatever the colour function puts in the top byte does
  // not matter.
  EXPECT_EQ(log.Runs()[0].colour, static_cast<uint32_t>(LogColourOfKind(5)) & 0xFFFFFF);
}

TEST(XmlParserTest, CommentsAreKeptOnlyWhenAsked) {
  const std::string text = "<!-- first --><Doc><!--\n  inner  \n--><x/></Doc>";
  {
    XmlDocument doc;
    ErrorInfo errors;
    ASSERT_EQ(ParseOwn(doc, text, errors), 0u);
    EXPECT_STREQ(doc.Root()->name, "Doc");
    EXPECT_EQ(Names(doc.Root()->firstChild), (std::vector<std::string>{"x"}));
  }
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, text, errors, kXmlKeepComments), 0u);
  XmlNode* root = doc.Root();
  // With comments kept, a leading comment becomes the root node and the document element its
  // sibling. Walking from Root() alone would then miss Doc; GetRoot below skips the comment and
  // ignores the case of the name.
  ASSERT_TRUE(root->IsComment());
  EXPECT_EQ(Value(root), "first");
  ASSERT_NE(root->next, nullptr);
  EXPECT_STREQ(root->next->name, "Doc");
  EXPECT_EQ(root->next->parent, nullptr);
  ASSERT_TRUE(root->next->firstChild->IsComment());
  EXPECT_EQ(Value(root->next->firstChild), "inner");
  EXPECT_EQ(root->next->firstChild->next->GetLine(), 3u);
  EXPECT_EQ(doc.GetRoot("doc"), root->next);
}

TEST(XmlParserTest, CharacterDataIsCollapsedAndJoined) {
  struct Case {
    const char* text;
    uint32_t flags;
    const char* value;
  };
  // Pieces of text around child elements are joined with one blank. When white space is kept, that
  // blank comes on top: one after "y", one joining and one before "z" make three. CDATA content is
  // taken as it is, and blanks written as references such as &#32; are not collapsed. A null value
  // is shown as "<null>".
  const Case cases[] = {
      {"<a> x  y <b/> z\n w </a>", 0, "x y z w"},
      {"<a> x  y <b/> z\n w </a>", kXmlKeepWhiteSpace, " x  y   z\n w "},
      {"<a>\n\t<b/>\n</a>", 0, "<null>"},
      {"<a>one<b/>two<c/>three</a>", 0, "one two three"},
      {"<a>t<![CDATA[ <x> & ]]></a>", 0, "t  <x> & "},
      {"<a><![cdata[raw]]></a>", 0, "raw"},
      {"<a>&#32;&#32;lead, tab&#9;, line&#10;end&#32;</a>", 0, "  lead, tab\t, line\nend "},
      {"<a>quote \"' > fine</a>", 0, "quote \"' > fine"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    ErrorInfo errors;
    ASSERT_EQ(ParseOwn(doc, c.text, errors, c.flags), 0u) << c.text;
    EXPECT_EQ(Value(doc.Root()), c.value) << c.text;
  }
}

TEST(XmlParserTest, ManyTextPiecesJoinInLinearTime) {
  std::string text = "<a>";
  for (int i = 0; i < 200000; ++i) text += "x<b/>";
  text += "</a>";
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, text, errors), 0u);
  // 200000 letters plus the 199999 blanks between them give 399999. Joining must not scan or copy
  // the earlier text for each piece, or the time would grow with the square of their number.
  EXPECT_EQ(std::strlen(doc.Root()->value), 200000u * 2 - 1);
}

TEST(XmlParserTest, TopLevelShapes) {
  XmlDocument doc;
  ErrorInfo errors;
  // Text at the top level needs a node to hold it, so the root is an unnamed one with both
  // elements as its children. Without such text the first element is the root and the second its
  // sibling.
  ASSERT_EQ(ParseOwn(doc, "abc<a/><b/>", errors), 0u);
  EXPECT_FALSE(doc.Root()->HasName());
  EXPECT_EQ(Value(doc.Root()), "abc");
  EXPECT_EQ(Names(doc.Root()->firstChild), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(doc.Root()->firstChild->parent, doc.Root());

  ASSERT_EQ(ParseOwn(doc, "<a><c/></a><b/>", errors), 0u);
  EXPECT_STREQ(doc.Root()->name, "a");
  EXPECT_EQ(doc.Root()->firstChild->parent, doc.Root());
  ASSERT_NE(doc.Root()->next, nullptr);
  EXPECT_STREQ(doc.Root()->next->name, "b");
  EXPECT_EQ(doc.Root()->next->parent, nullptr);
  // The first element is called "a", yet GetRoot gives null here, where a second element stands
  // beside it at the top level.
  EXPECT_EQ(doc.GetRoot("a"), nullptr);
}

TEST(XmlParserTest, AttributeValuesAreDecoded) {
  struct Case {
    const char* value;
    uint32_t flags;
    const char* decoded;
  };
  // References that name no valid character stay as written: surrogates such as 0xD800, numbers
  // above 0x10FFFF or too long for the type, and unknown names. A zero reference vanishes, so
  // "a&#0;b" becomes "ab" and cannot cut the value short.
  const Case cases[] = {
      {"&lt;&gt;&amp;&quot;&apos;", 0, "<>&\"'"},
      {"&#65;&#x42;&#X43;&#0x44;", 0, "ABCD"},
      {"&#233;&#x20AC;&#x1F600;", 0, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"&#xD800;", 0, "&#xD800;"},
      {"&#x110000;", 0, "&#x110000;"},
      {"&#99999999999999;", 0, "&#99999999999999;"},
      {"&bogus; & ;", 0, "&bogus; & ;"},
      {"a&#0;b", 0, "ab"},
      {"&nbsp;x", 0, " x"},
      {"  a \t b  ", 0, "a b"},
      {"  a \t b  ", kXmlKeepWhiteSpace, "  a \t b  "},
      {"a&#32;&#32;b&#10;", 0, "a  b\n"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    ErrorInfo errors;
    ASSERT_EQ(ParseOwn(doc, std::string("<a v=\"") + c.value + "\"/>", errors, c.flags), 0u) << c.value;
    EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), c.decoded) << c.value;
  }
  XmlDocument doc;
  ErrorInfo errors;
  // Attributes need no blank between them, blanks around the equals sign are allowed, and a quote
  // of the other kind is part of the value.
  ASSERT_EQ(ParseOwn(doc, "<a x=\"1\"y='2' z = \"a'b\"/>", errors), 0u);
  EXPECT_EQ(Names(doc.Root()->firstAttribute), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(Value(doc.Root()->FindAttribute("z")), "a'b");
}

// The parser decodes values and character data exactly as HtmlToText does,
// whatever mix of references, blanks and zero references they hold.
TEST(XmlParserTest, DecodingAgreesWithHtmlToText) {
  // None of the pieces holds a bare "<" or double quote, so the same raw string can stand both in
  // the attribute and between the tags.
  const std::vector<std::string> pieces = {"&",    "#",   "x",    "X",   "0",   "1",    "9",  "4",   "A",  "f",
                                           ";",    " ",   "  ",   "\t", "\n", "&amp;", "&#0;", "&#x0;", "&#10;",
                                           "&#32;", "&nbsp;", "&lt", "&gt;", "&#xD800;", "&#1114111;", "&#0x41;", "ab",
                                           "\xC3\xA9", "&quot;", "&apos;", "&#x110000;", "&bogus;"};
  // The fixed seed makes the rounds the same in each run, so a failing string comes up again.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string raw;
    const int n = static_cast<int>(random() % 8);
    for (int i = 0; i < n; ++i) raw += pieces[random() % pieces.size()];
    for (uint32_t flags : {0u, static_cast<uint32_t>(kXmlKeepWhiteSpace)}) {
      // One byte more than the raw text suffices, since decoding does not lengthen these pieces
      // and only the terminator is added.
      std::vector<char> expected(raw.size() + 1);
      const int32_t length = HtmlToTextN(expected.data(), raw.data(), raw.size(),
                                         flags ? kHtmlKeepWhiteSpace : 0);
      const std::string want(expected.data(), static_cast<size_t>(length));
      XmlDocument doc;
      ErrorInfo errors;
      ASSERT_EQ(ParseOwn(doc, "<a v=\"" + raw + "\">" + raw + "</a>", errors, flags), 0u) << raw;
      EXPECT_EQ(std::string(doc.Root()->GetAttribute("v")), want) << "[" << raw << "] " << flags;
      // Character data of white space alone is dropped.
      const bool blank = raw.find_first_not_of(" \t\n") == std::string::npos;
      // Empty raw text counts as blank too, because the search then finds nothing. A raw "&#32;"
      // does not, since the test looks at the text before decoding.
      EXPECT_EQ(Value(doc.Root()), blank ? "<null>" : want) << "[" << raw << "] " << flags;
    }
  }
}

struct ErrorCase {
  const char* text;
  uint32_t code;
  // Positive for an error found at a line, negative where the input ran out; the message shows the
  // number without its sign. For an open CDATA section it is the line where the section began, so
  // the text with two line ends gives -2, not -3.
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
    // A new document and error object for each case, so that no code or message can be left over
    // from the one before.
    XmlDocument doc;
    ErrorInfo errors;
    EXPECT_EQ(ParseOwn(doc, c.text, errors), c.code) << c.text;
    EXPECT_EQ(errors.GetCode(), c.code) << c.text;
    EXPECT_EQ(errors.GetSeverity(), 5) << c.text;
    EXPECT_EQ(errors.GetLine(), c.line) << c.text;
    EXPECT_EQ(Message(errors), c.message) << c.text;
  }
}

TEST(XmlParserTest, CaseOfClosingTagMatters_LookupDoesNot) {
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, "<r><Item/></r>", errors), 0u);
  // Lookup ignores case although the parser does not: "<a></A>" is refused as a mismatch in the
  // table above, while "ITEM" finds "Item".
  EXPECT_NE(doc.Root()->FindChild("ITEM"), nullptr);
  EXPECT_NE(doc.Root()->FindChild("item"), nullptr);
}

TEST(XmlParserTest, TruncatedTextKeepsItsTreeButSaysSo) {
  XmlDocument doc;
  ErrorInfo errors;
  // Two elements are open at the end, and the message names the inner one, b, with its line. The
  // severity is 4 instead of 5, and the tree read so far stays usable.
  ASSERT_EQ(ParseOwn(doc, "<a x='1'>\n<b>text<c/>", errors), kXmlWarnTruncated);
  EXPECT_EQ(errors.GetSeverity(), 4);
  EXPECT_EQ(Message(errors), "The element <b> from line 2 is not closed at the end of the text");
  XmlNode* root = doc.Root();
  EXPECT_STREQ(root->name, "a");
  ASSERT_NE(root->FindChild("b"), nullptr);
  EXPECT_EQ(Value(root->FindChild("b")), "text");
  EXPECT_NE(root->FindPath("b.c"), nullptr);

  // Reported, and not taken for a whole document.
  LogControl log;
  doc.SetTextCopy(std::string("<a><b>").data(), 6);
  EXPECT_FALSE(doc.ParseAndReport(&log));
  EXPECT_NE(U16ToUtf8(log.Text()).find("is not closed"), std::string::npos);
  // The root is named "a" as asked, but a truncated document still gives null, so a caller of this
  // method does not work on half a text.
  EXPECT_EQ(doc.ParseAndGetRoot(&log, "a"), nullptr);
}

TEST(XmlParserTest, NulBytesAreRefused) {
  XmlDocument doc;
  ErrorInfo errors;
  // The zero byte is added as a single char because a std::string built from a literal would end
  // at the first one.
  const std::string text = std::string("<list>\n<item>first</item>\n<item>x") + '\0' + "y</item>\n</list>";
  EXPECT_EQ(ParseOwn(doc, text, errors), kXmlErrInvalidText);
  EXPECT_EQ(Message(errors), "Error at line 3: The text is not valid XML: a NUL character");
  // The items before the zero byte are not kept either, so a refused text cannot pass for a
  // shorter list.
  EXPECT_TRUE(doc.Root()->HasNoChildren());
  // A terminator counted at the end is no NUL inside the text.
  ErrorInfo clean;
  // The length 6 takes in both zero bytes after the four characters of the element; at the end
  // they are ignored.
  EXPECT_EQ(ParseOwn(doc, std::string("<a/>\0\0", 6), clean), 0u);
  EXPECT_STREQ(doc.Root()->name, "a");
}

TEST(XmlParserTest, NestingIsCapped) {
  std::string deep;
  for (int i = 0; i < kXmlMaxDepth; ++i) deep += "<a>";
  for (int i = 0; i < kXmlMaxDepth; ++i) deep += "</a>";
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, deep, errors), 0u);
  // Starts at 1 for the root, and each step down adds one, so the result is a number of levels,
  // not of links.
  int depth = 1;
  for (const XmlNode* n = doc.Root(); n->firstChild; n = n->firstChild) ++depth;
  EXPECT_EQ(depth, kXmlMaxDepth);

  const std::string tooDeep = "\n" + std::string("<a>") + deep + "</a>";
  ErrorInfo refused;
  EXPECT_EQ(ParseOwn(doc, tooDeep, refused), kXmlErrTooDeep);
  EXPECT_EQ(Message(refused), "Error at line 2: The elements are nested more than 10000 levels deep");
}

TEST(XmlParserTest, LineEndsOfEveryKindCountAlike) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    std::string text = std::string("<a") + eol + "b='1'" + eol + "><!--" + eol + "--><![CDATA[" + eol + "]]><c" + eol +
                       "/>" + eol + "<d v='x" + eol + "y'/></a>";
    XmlDocument doc;
    ErrorInfo errors;
    ASSERT_EQ(ParseOwn(doc, text, errors), 0u) << text;
    EXPECT_EQ(doc.Root()->FindAttribute("b")->GetLine(), 2u);
    EXPECT_EQ(doc.Root()->FindChild("c")->GetLine(), 5u);
    EXPECT_EQ(doc.Root()->FindChild("d")->GetLine(), 7u);
    EXPECT_EQ(Value(doc.Root()->FindPath("d.v")), "x y");
  }
}

TEST(XmlParserTest, EncodingsOfTheOwnText) {
  // Declared 8-bit encoding: converted to UTF-8.
  XmlDocument doc;
  ErrorInfo errors;
  // In ISO-8859-1 the byte E9 is one letter; the tree holds it as the two UTF-8 bytes C3 A9.
  ASSERT_EQ(ParseOwn(doc, "<?xml version='1.0' encoding='ISO-8859-1'?>\n<a v='\xE9t\xE9'/>", errors), 0u);
  EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(doc.Root()->GetLine(), 2u);

  // An unknown encoding is a warning; the text is read as UTF-8.
  ErrorInfo unknown;
  ASSERT_EQ(ParseOwn(doc, "<?xml version=\"1.0\" encoding=\"x-bogus\"?><a/>", unknown), 0u);
  // Parse returned 0, yet the error object holds a code with severity 4, so a caller who wants to
  // report warnings must look there as well.
  EXPECT_EQ(unknown.GetCode(), kXmlErrInvalidCharset);
  EXPECT_EQ(unknown.GetSeverity(), 4);
  EXPECT_EQ(Message(unknown), "Invalid charset encoding 'x-bogus'... assuming UTF-8...");
  EXPECT_STREQ(doc.Root()->name, "a");

  // UTF-16 with a byte-order mark, and UTF-8 with one.
  const std::u16string wide = u"\uFEFF<a v='\u00E9'/>";
  ErrorInfo utf16;
  // The length is in bytes, so the count of 16-bit units is doubled; the byte-order mark is part
  // of the text.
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
  EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), "\xC3\xA9");
}

TEST(XmlParserTest, CopiesAndBytes) {
  XmlDocument doc;
  TextBuffer source;
  source.AssignString("<a><b/></a>");
  LogControl log;
  ASSERT_TRUE(doc.ParseCopy(&log, source));
  EXPECT_STREQ(source.CStr(), "<a><b/></a>");  // parsed in the copy
  EXPECT_NE(doc.Root()->FindChild("b"), nullptr);
  EXPECT_EQ(doc.ParseBytes("<x>1</x>", 8), 0u);
  // The document element is x itself, so a path "x" that starts below it finds nothing and gives
  // 0; the "1" is the root's own value.
  EXPECT_EQ(doc.Root()->GetPathInteger("x"), 0);
  EXPECT_EQ(Value(doc.Root()), "1");
  // An element left open gives a non-zero code here too, though it is only a warning for Parse.
  EXPECT_NE(doc.ParseBytes("<x>", 3), 0u);
}

}  // namespace
