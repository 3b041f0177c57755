/*
 * Checks the text XmlWriter and the escaping functions produce, byte for byte or by reading it
 * back. Most tests build or parse a tree, write it to a TextBuffer through the small helpers and
 * compare the text; others parse it again, since escaping is right when the parser gives back the
 * value that was stored. The number in the low part of the write flags sets the layout: 0 writes
 * without line breaks, 1 starts at the left margin and 2 one tab further in. Later tests send the
 * output to sinks, to outside XML parsers, into an element's text and to a window.
 */
#include "foundation/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "support/FakeWindowTexts.h"
#include "support/TestSupport.h"

namespace {

// The text is passed and read back by length, so the result does not depend on a terminator.
std::string Escaped(const std::string& text) {
  TextBuffer out;
  AppendXmlEscapedN(out, text.data(), static_cast<int32_t>(text.size()));
  return std::string(out.GetChars(), static_cast<size_t>(out.GetLength()));
}

// Goes through the document, which puts the XML declaration in front unless the flags forbid it.
// WrittenNode below starts at a node and writes no declaration.
std::string Written(const XmlDocument& doc, uint32_t flags) {
  TextBuffer out;
  doc.WriteTo(out, flags);
  return std::string(out.GetChars(), static_cast<size_t>(out.GetLength()));
}

std::string WrittenNode(const XmlNode* node, uint32_t flags) {
  TextBuffer out;
  XmlWriter::WriteNode(node, out, flags);
  // A tree that writes nothing may leave the buffer without characters, and a string must not be
  // built from a null pointer. The test for unmodified trees relies on this.
  return std::string(out.GetChars() ? out.GetChars() : "", static_cast<size_t>(out.GetLength()));
}

void ParseWritten(XmlDocument& doc, const std::string& text, uint32_t expected = 0) {
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  ErrorInfo errors;
  ASSERT_EQ(doc.Parse(errors), expected) << text << "\n" << U16ToUtf8(errors.GetMessage());
}

TEST(XmlWriterTest, Escaping) {
  struct Case {
    std::string text;
    const char* escaped;
  };
  // The parser trims the ends of a value and collapses runs of blanks, so the blanks it would drop
  // are written as references: those at the start, the last one at the end, and those after the
  // first in a run. Overlong forms, encoded surrogates and U+FFFE do not count as UTF-8 characters
  // here, and each of their bytes is written as a reference of its own, C0 80 as &#192;&#128;.
  const Case cases[] = {
      {"plain", "plain"},
      {"  two leading", "&#32;&#32;two leading"},
      {"inner   run", "inner &#32;&#32;run"},
      {"trailing ", "trailing&#32;"},
      {"a  ", "a &#32;"},
      {" ", "&#32;"},
      {"\"&'<>", "&quot;&amp;&#39;&lt;&gt;"},
      // XML 1.0 has no other control characters, not even as references.
      {"\t\n\r\x01\x1F", "&#9;&#10;&#13;\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
      // bytes that are not UTF-8 stand for their Latin-1 characters
      {"caf\xE9", "caf&#233;"},
      {"\xC3", "&#195;"},
      {"\xC0\x80", "&#192;&#128;"},
      {"\xED\xA0\x80", "&#237;&#160;&#128;"},
      {"\xEF\xBF\xBE", "&#239;&#191;&#190;"},
      {"\x7F~", "\x7F~"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.text), c.escaped) << c.text;

  TextBuffer out;
  EXPECT_EQ(AppendXmlEscaped(out, nullptr), 0);
  // The letter takes 1 byte, &lt; 4 and the accented e 2, which makes 7.
  EXPECT_EQ(AppendXmlEscapedWide(out, u"a<\u00e9"), 7);
  EXPECT_STREQ(out.CStr(), "a&lt;\xC3\xA9");
  // The result is the length of the buffer after the call, not the number of bytes added: 7 were
  // there, and the accented e and &amp; add 2 + 5, which makes 14. The leading FE byte does not
  // reach the output.
  EXPECT_EQ(AppendXmlEscapedPacked(out, "\xFE\xC3\xA9&"), 14);
  EXPECT_STREQ(out.CStr(), "a&lt;\xC3\xA9\xC3\xA9&amp;");
}

TEST(XmlWriterTest, ValuesComeBackThroughTheParser) {
  const std::string values[] = {"  two leading and one inner   run of three, one trailing ",
                                "tab\there, lines\nand\r\nends\r",
                                "\"quoted\" & 'single' <tag> ]]>",
                                " ",
                                "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9",
                                ""};
  for (const std::string& value : values) {
    XmlDocument doc;
    XmlNode* element = doc.NewChildElement(nullptr, "e");
    doc.SetAttribute(element, "a", value.c_str());
    doc.SetValue(element, value.c_str());
    const std::string text = Written(doc, 0);
    XmlDocument back;
    // The unnamed root wrote no tag, so e is the root of the document read back.
    ParseWritten(back, text);
    EXPECT_EQ(std::string(back.Root()->GetAttribute("a")), value) << text;
    // An empty value may come back as null, because an element without text has no value; the two
    // are treated as equal. The attribute keeps its empty string.
    EXPECT_EQ(std::string(back.Root()->value ? back.Root()->value : ""), value) << text;
  }
}

TEST(XmlWriterTest, ExactBytesOfEveryShape) {
  XmlDocument doc;
  ParseWritten(doc,
        "<Root a='1' empty=''><Text>v</Text><Empty/><Parent k='x'>lead<Child/></Parent></Root>");
  // Text stands directly behind the start tag and the children follow on lines of their own. An
  // element with text alone stays on one line, so no line break gets into its value.
  EXPECT_EQ(Written(doc, 1),
            "<?xml version='1.0' encoding='utf-8'?>\r\n"
            "<Root a=\"1\" empty=\"\">\r\n"
            "\t<Text>v</Text>\r\n"
            "\t<Empty/>\r\n"
            "\t<Parent k=\"x\">lead\r\n"
            "\t\t<Child/>\r\n"
            "\t</Parent>\r\n"
            "</Root>\r\n");
  EXPECT_EQ(WrittenNode(doc.Root(), 0),
            "<Root a=\"1\" empty=\"\"><Text>v</Text><Empty/><Parent k=\"x\">lead<Child/></Parent></Root>");
  // The 2 moves the root one tab in; the eight characters compared are that tab and seven of the
  // tag.
  EXPECT_EQ(Written(doc, kXmlWriteNoDeclaration | 2).substr(0, 8), "\t<Root a");

  // An unnamed root writes its children at its own depth.
  XmlDocument unnamed;
  // New children go in front, so adding c, b, a gives the document order a, b, c.
  for (const char* name : {"c", "b", "a"}) unnamed.NewChildElement(nullptr, name);
  EXPECT_EQ(Written(unnamed, kXmlWriteNoDeclaration | 1), "<a/>\r\n<b/>\r\n<c/>\r\n");
  EXPECT_EQ(WrittenNode(unnamed.Root(), 0), "<a/><b/><c/>");
}

TEST(XmlWriterTest, ModifiedOnlyWritesTheChangedChains) {
  XmlDocument doc;
  ParseWritten(doc, "<R a='1'><S b='2' c='3'><T d='4'/><U/></S><V e='5'/></R>");
  // Clearing the marks gives the baseline, and what is marked afterwards is what this writing mode
  // shows.
  doc.Root()->ClearModified();
  XmlNode* t = doc.Root()->FindPath("S.T");
  doc.SetAttribute(t, "d", "changed");
  // R and S are written because the mark went up to them from T, but their own attributes did not
  // change and are left out. U and V are unmarked and do not appear.
  EXPECT_EQ(WrittenNode(doc.Root(), kXmlWriteModifiedOnly), "<R><S><T d=\"changed\"/></S></R>");
  doc.SetAttribute(t, "d", "changed");  // the same value changes nothing
  doc.Root()->ClearModified();
  EXPECT_EQ(WrittenNode(doc.Root(), kXmlWriteModifiedOnly), "");
}

TEST(XmlWriterTest, OwnDocumentsRoundTripByteForByte) {
  const std::string original = testsupport::ReadFile(testsupport::DataPath("xml/LanguagePack.xml"));
  ASSERT_FALSE(original.empty());
  XmlDocument doc;
  ASSERT_EQ(doc.LoadFile(testsupport::DataPath("xml/LanguagePack.xml").c_str()), 0u);
  LogControl* noLog = nullptr;
  ASSERT_TRUE(doc.ParseAndReport(noLog));
  // This holds only while the data file is in the writer's own layout, with its declaration, line
  // ends and tabs. A file edited by hand into another layout would fail here without any change in
  // the code.
  EXPECT_EQ(Written(doc, 1), original);

  // A tree built by editing, written, read and written again.
  XmlDocument built;
  XmlNode* root = built.NewChildElement(nullptr, "Config");
  XmlNode* item = built.NewChildElement(root, "Item");
  // The path and the text below need care in writing: the backslashes must pass unchanged, while
  // the outer blanks, the double blank and the line end need references to survive.
  built.SetAttribute(item, "Path", "C:\\Pictures\\a b.jpg");
  built.SetValue(item, " text with  runs\nand lines ");
  built.NewChildElement(built.NewChildElement(root, "Nested"), "Leaf");
  built.Root()->UnwrapUnnamed();
  const std::string first = Written(built, 1);
  XmlDocument again;
  ParseWritten(again, first);
  // Two writings are compared, so anything the writer adds for layout must not come back as
  // content when the text is read.
  EXPECT_EQ(Written(again, 1), first);
}

TEST(XmlWriterTest, KeptCommentsAreWrittenAsComments) {
  XmlDocument doc;
  // The flag has to be set before the parse, since that is where comments are kept or dropped.
  doc.SetFlags(kXmlKeepComments);
  ParseWritten(doc, "<!-- head --><Doc><!-- a -- b- --><x/></Doc>");
  const std::string text = Written(doc, kXmlWriteNoDeclaration | 1);
  // XML allows neither two hyphens in a row inside a comment nor one right before its end, so a
  // blank is put between the two and another behind the last. The comment's text is therefore not
  // the same after a round trip.
  EXPECT_EQ(text, "<!--head-->\r\n<Doc>\r\n\t<!--a - - b- -->\r\n\t<x/>\r\n</Doc>\r\n");
  XmlDocument back;
  back.SetFlags(kXmlKeepComments);
  ParseWritten(back, text);
  EXPECT_TRUE(back.Root()->IsComment());
  EXPECT_STREQ(back.Root()->next->name, "Doc");
}

// Trees that no well-formed text could give still write as well-formed XML.
TEST(XmlWriterTest, XmllintAcceptsTrickyTrees) {
  XmlDocument doc;
  XmlNode* root = doc.NewChildElement(nullptr, "Root");
  doc.Root()->UnwrapUnnamed();
  // Unwrapping moves the content of Root into the document's own root, so the earlier pointer no
  // longer stands for the element and is fetched again.
  root = doc.Root();
  // These break the rules for names in different ways: a digit, a hyphen or a combining accent at
  // the start, a blank or markup inside, and a byte that is not UTF-8. The accented name and the
  // one with a colon are valid.
  const char* names[] = {"1st", "a b", "x<y", "q\"uote", "-dash", "\xC3\xA9t\xC3\xA9", "\xCC\x81mark",
                         "bad\xFFutf", "ns:ok", "0"};
  for (const char* name : names) {
    XmlNode* e = doc.NewChildElement(root, name);
    doc.SetAttribute(e, name, "v");
    doc.SetAttribute(e, "dup", "first");
    // NewAttribute does not look for an existing name, so the element really has two attributes
    // called dup. XML forbids that, and the writer has to leave one out.
    doc.NewAttribute(e, "dup", "second");
    // Holds the end mark of a CDATA section, comment marks, a control character, a lone Latin-1
    // byte and the encoded U+FFFF, which XML does not allow.
    doc.SetValue(e, "]]> & <!-- -- --> \x01 \xE9 \xEF\xBF\xBF \"'");
  }
  XmlNode* comment = doc.NewChildElement(root, kXmlCommentName);
  doc.SetValue(comment, "ends with - and has -- inside-");
  // Control characters other than tab, LF and CR cannot stand in XML 1.0,
  // neither raw nor as references, in comments neither.
  XmlNode* controlComment = doc.NewChildElement(root, kXmlCommentName);
  doc.SetValue(controlComment, "bell\x07 escape\x1B tab\t end");
  XmlNode* deep = root;
  for (int i = 0; i < 300; ++i) deep = doc.NewChildElement(deep, "d");
  doc.SetValue(deep, "bottom");
  XmlNode* controls = doc.NewChildElement(root, "controls");
  std::string every;
  // Zero is left out because the values are passed as C strings and would end there.
  for (int c = 1; c < 32; ++c) every += static_cast<char>(c);
  doc.SetValue(controls, every.c_str());
  doc.SetAttribute(controls, "a", every.c_str());

  const std::string text = Written(doc, 1);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "tricky.xml", text);
  // The tree is 300 levels deep, more than xmllint takes by default, so --huge lifts its limits.
  // The error output is joined to the normal output to appear in the failure message.
  const auto lint = testsupport::RunCommand("xmllint --huge --noout " + testsupport::ShellQuote(dir / "tricky.xml") +
                                            " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output << "\n" << text.substr(0, 2000);
  // A second parser, independent of the first, has to accept the same file.
  const auto expat = testsupport::RunCommand(
      "python3 -c 'import sys, xml.parsers.expat as e; e.ParserCreate().Parse(open(sys.argv[1], \"rb\").read(), True)' " +
      testsupport::ShellQuote(dir / "tricky.xml") + " 2>&1");
  EXPECT_EQ(expat.exitCode, 0) << expat.output;

  // And it reads back: the first of each repeated attribute, repaired names.
  XmlDocument back;
  ParseWritten(back, text);
  const XmlNode* first = back.Root()->FindChild("_1st");
  ASSERT_NE(first, nullptr);
  // The attribute every lookup finds is the one kept.
  EXPECT_STREQ(first->GetAttribute("dup"), doc.Root()->FindChild("1st")->GetAttribute("dup"));
  // The attribute named after the element and one dup are left.
  EXPECT_EQ(first->CountAttributes(), 2);
  // The control character has become U+FFFD and the lone E9 an accented e. The three bytes of
  // U+FFFF came back as three separate Latin-1 characters, two bytes each in UTF-8.
  EXPECT_STREQ(back.Root()->FindChild("a_b")->value, "]]> & <!-- -- --> \xEF\xBF\xBD \xC3\xA9 \xC3\xAF\xC2\xBF\xC2\xBF \"'");
  // Tab, LF and CR come back; every other control character is U+FFFD.
  std::string replaced;
  for (int c = 1; c < 32; ++c) replaced += c == 9 || c == 10 || c == 13 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
  const XmlNode* controlsBack = back.Root()->FindChild("controls");
  ASSERT_NE(controlsBack, nullptr);
  EXPECT_EQ(std::string(controlsBack->value), replaced);
  EXPECT_EQ(std::string(controlsBack->GetAttribute("a")), replaced);
}

TEST(XmlWriterTest, SinksAndTheirErrors) {
  XmlDocument doc;
  XmlNode* root = doc.NewChildElement(nullptr, "List");
  for (int i = 0; i < 2000; ++i) doc.SetAttribute(doc.NewChildElement(root, "Item"), "N", std::to_string(i).c_str());
  TextBuffer expected;
  doc.WriteTo(expected, 0);

  // Keeps the length of each piece and can fail on demand. failAt counts from 1, and its default
  // of 0 never matches, because a piece is recorded before the comparison.
  class RecordingSink : public XmlSink {
   public:
    uint32_t Write(const char* text, int32_t length) override {
      pieces.push_back(length);
      all.append(text, static_cast<size_t>(length));
      return pieces.size() == failAt ? 1234u : 0u;
    }
    uint32_t Finish() override {
      ++finishes;
      return finishError;
    }
    std::vector<int32_t> pieces;
    std::string all;
    size_t failAt = 0;
    int finishes = 0;
    uint32_t finishError = 0;
  };
  RecordingSink sink;
  EXPECT_EQ(XmlWriter::WriteTree(doc.Root(), sink, 0), 0u);
  EXPECT_EQ(sink.all, std::string(expected.GetChars(), static_cast<size_t>(expected.GetLength())));
  EXPECT_GT(sink.pieces.size(), 3u);
  // The writer gathers text and passes it on in large pieces, so each piece but the last must be
  // sizeable. Writing i + 1 < size avoids the wrap-around that size - 1 would have on an empty
  // list.
  for (size_t i = 0; i + 1 < sink.pieces.size(); ++i) EXPECT_GT(sink.pieces[i], 3000);
  EXPECT_EQ(sink.finishes, 1);

  RecordingSink failing;
  failing.failAt = 2;
  // The sink's error code comes back unchanged and nothing is written after the failing piece.
  // Finish is still called once, so a sink can rely on it to close what it opened.
  EXPECT_EQ(XmlWriter::WriteTree(doc.Root(), failing, 0), 1234u);
  EXPECT_EQ(failing.pieces.size(), 2u);
  EXPECT_EQ(failing.finishes, 1);
  RecordingSink finishing;
  finishing.failAt = 1;
  finishing.finishError = 99;
  // When both a write and Finish fail, the code of Finish is the one returned.
  EXPECT_EQ(XmlWriter::WriteTree(doc.Root(), finishing, 0), 99u);

  TextBuffer wide;
  const std::u16string text = XmlWriter::ToWideText(doc.Root(), wide, kXmlWriteNoDeclaration);
  // The sink's text begins with the declaration, which was left out of the wide text. Subtracting
  // 1 takes off the terminator that sizeof counts.
  EXPECT_EQ(U16ToUtf8(text), sink.all.substr(sizeof kXmlDeclaration - 1));
}

TEST(XmlWriterTest, WideSinkJoinsCutCharacters) {
  TextBuffer wide;
  XmlWideSink sink(wide);
  const std::string text = "a\xE6\x97\xA5" "b\xF0\x9F\x98\x80";
  // Passing one byte at a time cuts each longer character apart. The sink has to hold the bytes
  // until the character is complete, and the last one becomes two UTF-16 units.
  for (char c : text) sink.Write(&c, 1);
  sink.Finish();
  EXPECT_EQ(std::u16string(wide.GetWideChars()), u"a\u65e5b\U0001F600");
}

TEST(XmlWriterTest, TreeEmbeddedAsElementText) {
  XmlDocument inner;
  ParseWritten(inner, "<Delta id=\"7\"><Change v=\"a &amp; b\"/></Delta>");
  TextBuffer out;
  out.Append("<Request>", 9);
  XmlWriter::WriteElementWithTree(out, "Data", inner.Root());
  out.AppendString("</Request>");
  const std::string text = out.CStr();
  // The tree is written as escaped text and not as child elements, so its < appears as &lt;. The
  // element comes with a blank in front of it.
  EXPECT_EQ(text.substr(0, 25), "<Request> <Data>&lt;Delta");
  XmlDocument outer;
  ParseWritten(outer, text);
  XmlDocument again;
  // Each parse takes off one layer of escaping: the first gives back the text of the Delta
  // document, and the second turns the &amp; in it into &.
  ParseWritten(again, outer.Root()->GetChildValue("Data"));
  EXPECT_STREQ(again.Root()->name, "Delta");
  EXPECT_STREQ(again.Root()->GetPathValue("Change.v"), "a & b");

  TextBuffer base64;
  TextBuffer data;
  // The length is given because the bytes are binary. The first three make AQID, and the remaining
  // FF makes /w with two padding signs.
  data.Assign("\x01\x02\x03\xFF", 4);
  XmlWriter::WriteElementBase64(base64, "Bytes", data);
  EXPECT_STREQ(base64.CStr(), " <Bytes>AQID/w==</Bytes>");
}

TEST(XmlWriterTest, WindowForms) {
  testsupport::FakeWindowTexts windows;
  HWND window = testsupport::Window(0x10);
  // The fake keeps the texts by window handle, so the test can set what a window holds and later
  // read what was put there.
  windows.texts[window] = u"<Pack v='\u00e9t\u00e9'><Item>" + std::u16string(200, u'x') + u"</Item></Pack>";
  XmlDocument doc;
  doc.SetTextFromWindow(window);
  ErrorInfo errors;
  ASSERT_EQ(doc.Parse(errors), 0u);  // UTF-16 without a byte-order mark
  EXPECT_STREQ(doc.Root()->GetAttribute("v"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(std::string(doc.Root()->GetChildValue("Item")).size(), 200u);

  XmlDocument shown;
  EXPECT_EQ(shown.ShowXmlInWindow("<a x='\xC3\xA9'><b/></a>", window, kXmlWriteNoDeclaration, 1), 1);
  // The text is parsed and written again in the writer's own layout, which changes the single
  // quotes to double ones and adds the line breaks.
  EXPECT_EQ(windows.texts[window], u"<a x=\"\u00e9\">\r\n\t<b/>\r\n</a>\r\n");
  // The closing tag of b is missing, so the parse fails. The call returns 0 and the window shows
  // the text as it was given.
  EXPECT_EQ(shown.ShowXmlInWindow("<a><b></a>", window, 0, 1), 0);
  EXPECT_EQ(windows.texts[window], u"<a><b></a>");
  // A bare null pointer does not say which text type is meant, so the cast names it. The result is
  // 0, as for a text that cannot be parsed.
  EXPECT_EQ(shown.ShowXmlInWindow(static_cast<const char*>(nullptr), window, 0, 1), 0);
  EXPECT_TRUE(XmlWriter::ShowInWindowWithDigest(doc.Root(), window, kXmlWriteNoDeclaration, nullptr));
  EXPECT_EQ(windows.texts[window].substr(0, 5), u"<Pack");
}

}  // namespace
