/*
 * Feeds short XML texts to XmlDocument and compares the tree, or the error code, with what each
 * text must give. ParseOwn passes a text, an ErrorInfo and optional parse flags to the document
 * and returns a code, 0 meaning success; Names and Value turn sibling lists and node values into
 * comparable strings, with <null> standing for a missing value. The parse has to come first,
 * because the nodes checked afterwards belong to the tree it builds. One test takes its expected
 * results from HtmlToTextN instead of a fixed table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/HtmlText.h"
#include "foundation/xml/XmlDocument.h"
#include "support/XmlNodes.h"
#include "support/XmlParsing.h"

namespace {

using testsupport::Message;
using testsupport::Names;
using testsupport::ParseOwn;
using testsupport::Value;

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
  // An element without text has a null value, not an empty string. The root is in the same state,
  // since the blanks between its children are no value.
  EXPECT_EQ(root->FindChild("Empty")->value, nullptr);
  EXPECT_EQ(root->FindChild("Empty")->GetLine(), 4u);
  EXPECT_EQ(root->value, nullptr);
}

TEST(XmlParserTest, CommentsAreKeptOnlyWhenAsked) {
  const std::string text = "<!-- first --><Doc><!--\n  inner  \n--><x/></Doc>";
  {
    // Without the flag neither comment leaves a node behind, so the root is Doc and its first
    // child is x.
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
  // A kept comment is a node like any other. The one in front of the document element therefore
  // becomes the root, and Doc follows it as a sibling with no parent.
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
  // Pieces of text parted by a child or a CDATA section are joined with one blank, even when white
  // space is kept: " x  y " and " z\n w " give three blanks between y and z, one of them the
  // joint. Blanks written as references are content and survive the collapsing, and CDATA is taken
  // as it stands, so "t" and " <x> & " end up two blanks apart.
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

// Joining must not rescan or recopy the value gathered so far for each new piece; with 200000
// pieces the cost would grow with the square of their number.
TEST(XmlParserTest, ManyTextPiecesJoinInLinearTime) {
  std::string text = "<a>";
  for (int i = 0; i < 200000; ++i) text += "x<b/>";
  text += "</a>";
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, text, errors), 0u);
  // Each x is one character and there is a blank between neighbours: 200000 + 199999 = 399999.
  EXPECT_EQ(std::strlen(doc.Root()->value), 200000u * 2 - 1);
}

TEST(XmlParserTest, TopLevelShapes) {
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, "abc<a/><b/>", errors), 0u);
  // Text in front of the first element gives a root without a name, which holds the text as its
  // value and the elements as its children.
  EXPECT_FALSE(doc.Root()->HasName());
  EXPECT_EQ(Value(doc.Root()), "abc");
  EXPECT_EQ(Names(doc.Root()->firstChild), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(doc.Root()->firstChild->parent, doc.Root());

  // The same document is parsed again and the new tree takes the place of the old one. Without
  // loose text the two elements stay top-level siblings, neither with a parent.
  ASSERT_EQ(ParseOwn(doc, "<a><c/></a><b/>", errors), 0u);
  EXPECT_STREQ(doc.Root()->name, "a");
  EXPECT_EQ(doc.Root()->firstChild->parent, doc.Root());
  ASSERT_NE(doc.Root()->next, nullptr);
  EXPECT_STREQ(doc.Root()->next->name, "b");
  EXPECT_EQ(doc.Root()->next->parent, nullptr);
  // With two elements at the top GetRoot gives null even for the name of the first one, so a
  // caller must be ready for null when Root() itself is there.
  EXPECT_EQ(doc.GetRoot("a"), nullptr);
}

TEST(XmlParserTest, AttributeValuesAreDecoded) {
  struct Case {
    const char* value;
    uint32_t flags;
    const char* decoded;
  };
  // References that name no valid character, such as a surrogate or a number above 0x10FFFF, stay
  // in the value as written, while a zero reference disappears. Hexadecimal is accepted after x, X
  // and 0x. White space is collapsed before references count as blanks, so "a&#32;&#32;b" keeps
  // both of its blanks.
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
    // The value is set between double quotes, so a case may hold a double quote only as a
    // reference.
    ASSERT_EQ(ParseOwn(doc, std::string("<a v=\"") + c.value + "\"/>", errors, c.flags), 0u) << c.value;
    EXPECT_EQ(Value(doc.Root()->FindAttribute("v")), c.decoded) << c.value;
  }
  XmlDocument doc;
  ErrorInfo errors;
  // No blank is needed between attributes, blanks may surround the equals sign, and a quote of the
  // other kind is plain text inside a value.
  ASSERT_EQ(ParseOwn(doc, "<a x=\"1\"y='2' z = \"a'b\"/>", errors), 0u);
  EXPECT_EQ(Names(doc.Root()->firstAttribute), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(Value(doc.Root()->FindAttribute("z")), "a'b");
}

// The parser decodes values and character data exactly as HtmlToText does,
// whatever mix of references, blanks and zero references they hold.
TEST(XmlParserTest, DecodingAgreesWithHtmlToText) {
  // Many pieces are fragments of references, so that chance builds whole, broken and nested ones.
  // None holds a < or a raw double quote, which lets the mix stand unescaped both as an attribute
  // value and as element text.
  const std::vector<std::string> pieces = {"&",    "#",   "x",    "X",   "0",   "1",    "9",  "4",   "A",  "f",
                                           ";",    " ",   "  ",   "\t", "\n", "&amp;", "&#0;", "&#x0;", "&#10;",
                                           "&#32;", "&nbsp;", "&lt", "&gt;", "&#xD800;", "&#1114111;", "&#0x41;", "ab",
                                           "\xC3\xA9", "&quot;", "&apos;", "&#x110000;", "&bogus;"};
  // The seed is fixed and the numbers are reduced with %, not with a library distribution, so the
  // same texts come up on every platform and a failure can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string raw;
    const int n = static_cast<int>(random() % 8);
    for (int i = 0; i < n; ++i) raw += pieces[random() % pieces.size()];
    for (uint32_t flags : {0u, static_cast<uint32_t>(kXmlKeepWhiteSpace)}) {
      // The extra byte leaves room for a terminator and keeps the buffer from being empty when no
      // piece was drawn. The decoded text is expected to be no longer than its source.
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
      // Only literal blanks count here: a text of &#32; alone is not blank and gives a value. An
      // empty text is blank too, because the search then finds nothing.
      EXPECT_EQ(Value(doc.Root()), blank ? "<null>" : want) << "[" << raw << "] " << flags;
    }
  }
}

// A document type declaration is skipped whole, whatever its internal
// subset's entity values, comments and instructions hold; its lines count.
TEST(XmlParserTest, DoctypeWithAnInternalSubsetIsSkippedWhole) {
  // Each > or ] inside a quoted value, a comment or an instruction is there to end the declaration
  // too early; the r element must still be the sole node.
  const char* texts[] = {
      "<!DOCTYPE r [<!ENTITY e '<i></i>'>]><r/>",
      "<!DOCTYPE r [<!ENTITY e \"a > b\">]><r/>",
      "<!DOCTYPE r SYSTEM \"x>y.dtd\" [\n<!-- a ] > comment -->\n<?pi ] > ?>\n<!ATTLIST r a CDATA '>'>\n]>\n<r/>",
      "<!doctype r [ <!ELEMENT r (#PCDATA)> ]  ><r/>",
      "<!DOCTYPE r><r/>",
  };
  for (const char* text : texts) {
    XmlDocument doc;
    ErrorInfo errors;
    ASSERT_EQ(ParseOwn(doc, text, errors), 0u) << text << ": " << Message(errors);
    EXPECT_STREQ(doc.Root()->name, "r") << text;
    EXPECT_EQ(doc.Root()->firstChild, nullptr) << text;
    EXPECT_EQ(doc.Root()->next, nullptr) << text;
  }
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, texts[2], errors), 0u);
  EXPECT_EQ(doc.Root()->GetLine(), 6u);
  // An internal subset left open runs to the end of the text.
  for (const char* open : {"<!DOCTYPE r [<!ENTITY e 'x'>\n<r/>", "<!DOCTYPE r [<!ENTITY e 'x>]><r/>",
                           "<!DOCTYPE r [<!-- ]> --><r/>"}) {
    XmlDocument d;
    ErrorInfo e;
    // The first text has no closing ], the second hides it in an open quote and the third in a
    // comment, so r is swallowed each time.
    EXPECT_EQ(ParseOwn(d, open, e), kXmlErrUnexpectedEnd) << open;
    // An error at the end of the text carries -1 and not a line number.
    EXPECT_EQ(e.GetLine(), -1) << open;
  }
}

TEST(XmlParserTest, CaseOfClosingTagMatters_LookupDoesNot) {
  XmlDocument doc;
  ErrorInfo errors;
  ASSERT_EQ(ParseOwn(doc, "<r><Item/></r>", errors), 0u);
  EXPECT_NE(doc.Root()->FindChild("ITEM"), nullptr);
  EXPECT_NE(doc.Root()->FindChild("item"), nullptr);
}

TEST(XmlParserTest, LineEndsOfEveryKindCountAlike) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    std::string text = std::string("<a") + eol + "b='1'" + eol + "><!--" + eol + "--><![CDATA[" + eol + "]]><c" + eol +
                       "/>" + eol + "<d v='x" + eol + "y'/></a>";
    XmlDocument doc;
    ErrorInfo errors;
    ASSERT_EQ(ParseOwn(doc, text, errors), 0u) << text;
    // A node's line is that of its opening <, or of the name for an attribute. Counting through
    // the tag, the comment and the CDATA section puts b on 2, c on 5 although its tag closes on 6,
    // and d on 7.
    EXPECT_EQ(doc.Root()->FindAttribute("b")->GetLine(), 2u);
    EXPECT_EQ(doc.Root()->FindChild("c")->GetLine(), 5u);
    EXPECT_EQ(doc.Root()->FindChild("d")->GetLine(), 7u);
    // A line end inside a value collapses to one blank, and CR LF gives one and not two.
    EXPECT_EQ(Value(doc.Root()->FindPath("d.v")), "x y");
  }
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
  // A path starts below the node it is asked of, so the root x does not find itself and the result
  // is the 0 of a missing value.
  EXPECT_EQ(doc.Root()->GetPathInteger("x"), 0);
  EXPECT_EQ(Value(doc.Root()), "1");
  EXPECT_NE(doc.ParseBytes("<x>", 3), 0u);
}

}  // namespace
