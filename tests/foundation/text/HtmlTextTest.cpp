/*
 * Checks the decoding of HTML into plain UTF-8 text, and the small scanners that read attributes,
 * line-break tags and the meta charset out of markup. The decoding tests push tables of markup
 * through one helper, then cover decoding in place, into a growing buffer and with a list of
 * source lines. The attribute tests parse a tag's tail into a string list, which is then searched
 * by name. A last test feeds random markup to these routines and compares decoding in place with
 * decoding into a second buffer. The tests share no state, so their order does not matter.
 */
#include "foundation/text/HtmlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

namespace {

// One byte more than the input is room enough, since the text is never longer than its markup and
// only the terminator is added. The terminator must stand exactly at the returned length, so that
// length leaves it out.
std::string DecodeHtml(const std::string& html, uint32_t flags = 0) {
  std::vector<char> out(html.size() + 1);
  const int32_t length = HtmlToTextN(out.data(), html.data(), html.size(), flags);
  EXPECT_EQ(out[static_cast<size_t>(length)], '\0');
  return std::string(out.data(), static_cast<size_t>(length));
}

TEST(HtmlToTextTest, Cases) {
  struct Case {
    const char* html;
    uint32_t flags;
    const char* text;
  };
  // Blanks from references and raw blanks are counted apart: in "a &#32;&#32;b" the raw blank and
  // both references survive, giving three, while the two raw blanks in "&#10;  line2" shrink to
  // one.
  const Case cases[] = {
      // white space standing raw collapses; none leads or trails
      {"  a \t\r\n b  ", 0, "a b"},
      {"a<b>bold</b> <i>x</i>", 0, "abold x"},
      {"", 0, ""},
      {" \n\t ", 0, ""},
      // line breaks, and no blank at either side of them
      {"one <br> two<BR/>three<br />four</br>five</P>six", 0, "one\ntwo\nthree\nfour\nfive\nsix"},
      {"a<br>b", kHtmlCrLf, "a\r\nb"},
      {"<p>para</p>", 0, "para\n"},
      {"<bra>x</pre >y", 0, "xy"},
      // entities
      {"&nbsp;&lt;tag&gt; &amp; &quot;q&quot; &apos;s&apos;", 0, " <tag> & \"q\" 's'"},
      {"&#65;&#x42;&#0x43;&#X44;&#0X45;", 0, "ABCDE"},
      {"&#233;&#x20AC;&#128512;", 0, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a&#0;b&#x0;c", 0, "abc"},
      // unknown or bad references stay as they stand
      {"&copy; &amp &#; &#x; &#12a; &#xD800; &#x110000; &#99999999999999; & x", 0,
       "&copy; &amp &#; &#x; &#12a; &#xD800; &#x110000; &#99999999999999; & x"},
      {"&AMP;", 0, "&AMP;"},
      // produced characters are kept, raw ones around them collapse
      {"&#32;&#32;a &#32;&#32;b&#32;", 0, "  a   b "},
      {"line1&#10;  line2", 0, "line1\n line2"},
      {"a&#9;&#13;&#10;b", 0, "a\t\r\nb"},
      // '<' that begins no tag stays
      {"a < b and c<5", 0, "a < b and c<5"},
      {"x <tag without end", 0, "x <tag without end"},
      {"1 <2> 3", 0, "1 <2> 3"},
      // comments and declarations are dropped; an open comment stays
      {"a<!-- <br> > -->b<!DOCTYPE html><?xml x?>c", 0, "abc"},
      {"a<!-- open", 0, "a<!-- open"},
      // pre keeps white space until its end tag
      {"<pre>  a\n  b</pre>  c  d", 0, "  a\n  b c d"},
      {"<PRE class='x'> x </pre> <pre> y </pre>", 0, " x   y "},
      {"  a\n b</pre> c  d", kHtmlStartInPre, "  a\n b c d"},
      {" a  b ", kHtmlKeepWhiteSpace, " a  b "},
      {" a <br> b ", kHtmlKeepWhiteSpace, " a \n b "},
  };
  // The quotes in the failure message make blanks at the edges of the markup visible.
  for (const Case& c : cases) EXPECT_EQ(DecodeHtml(c.html, c.flags), c.text) << '"' << c.html << '"';
}

TEST(HtmlToTextTest, InPlaceAndTerminated) {
  char text[] = "  x&amp;y  <br>z&#233;  ";
  const int32_t length = HtmlToText(text, text, 0);
  EXPECT_EQ(std::string(text), "x&y\nz\xC3\xA9");
  EXPECT_EQ(length, 7);

  // A null text decodes as empty.
  char out[4] = "abc";
  // The terminator is written even when there is nothing to decode, so the old "abc" reads as
  // empty.
  EXPECT_EQ(HtmlToText(out, nullptr, 0), 0);
  EXPECT_EQ(out[0], '\0');
}

// The escaping of the XML writer (first blank of a run raw, further ones and
// edge ones as references, control bytes as references) comes back exactly.
TEST(HtmlToTextTest, ReadsBackWhatTheXmlWriterEscapes) {
  const std::string values[] = {"  two leading", "inner   run", "trailing ", "tab\there", "lines\r\nand\n  indent", " "};
  for (const std::string& value : values) {
    std::string escaped;
    for (size_t i = 0; i < value.size(); ++i) {
      // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control bytes in
      // the test below 33.
      const unsigned char c = static_cast<unsigned char>(value[i]);
      // The check of i keeps value[i - 1] inside the string. "inner   run" becomes "inner
      // &#32;&#32;run": one raw blank, then two references, which decode to three blanks again.
      const bool runStart = i > 0 && value[i - 1] != ' ';
      if (c == ' ') escaped += (i == 0 || i + 1 == value.size() || !runStart) ? "&#32;" : " ";
      else if (c < 33) escaped += "&#" + std::to_string(c) + ";";
      else escaped += static_cast<char>(c);
    }
    EXPECT_EQ(DecodeHtml(escaped), value) << escaped;
  }
}

TEST(HtmlToTextTest, LineListRecordsSourceLines) {
  PtrArray lines;
  const char* html = "a<br>\nb\n\nc</p>\n<pre>x\ny</pre>&#10;z";
  std::vector<char> out(std::strlen(html) + 1);
  const int32_t count = HtmlToText(out.data(), html, 0, &lines);
  EXPECT_EQ(std::string(out.data()), "a\nb c\nx\ny\nz");
  ASSERT_EQ(count, 5);
  ASSERT_EQ(lines.GetCount(), 4);
  const intptr_t expected[] = {1, 4, 5, 6};
  // The entries are plain numbers stored in the pointer slots, so they must be cast back and never
  // dereferenced.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reinterpret_cast<intptr_t>(lines.GetAt(i)), expected[i]) << i;
}

TEST(HtmlToTextTest, IntoTextBuffer) {
  TextBuffer out;
  out.AssignString("old contents");
  // The old contents are replaced, not appended to.
  EXPECT_EQ(HtmlToText(out, " a &lt; b ", 0), 5);
  EXPECT_EQ(std::string(out.CStr()), "a < b");
  EXPECT_EQ(out.GetLength(), 5);
}

// Copies the entries out, so they stay valid when the list is parsed into again. Either a null or
// an empty entry ends the walk.
std::vector<std::string> Entries(const TextBuffer& list) {
  std::vector<std::string> entries;
  StringListCursor cursor{&list, 0};
  for (const char* e = cursor.Next(); e && *e; e = cursor.Next()) entries.emplace_back(e);
  return entries;
}

TEST(AttributeListTest, ParsesDecodesAndFinds) {
  TextBuffer list;
  // The closing quote of id ends its value even with no blank before "checked", and blanks around
  // '=' are skipped. The "/>" ends the list, so tail is not counted among the 4.
  EXPECT_EQ(ParseAttributeList(list, " Name=\"a &amp; b\"  id='x  y'checked size = 3 /> tail=\"no\""), 4);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Name=a & b", "id=x y", "checked=", "size=3"}));
  ASSERT_NE(FindAttributeValue(list, "name"), nullptr);
  EXPECT_STREQ(FindAttributeValue(list, "NAME"), "a & b");
  // A name without a value is stored as "checked=", which lets a lookup tell an empty value from
  // an absent name, for which it gives null.
  EXPECT_STREQ(FindAttributeValue(list, "checked"), "");
  EXPECT_EQ(FindAttributeValue(list, "nam"), nullptr);
  EXPECT_EQ(FindAttributeValue(list, "tail"), nullptr);

  // One unterminated value voids the whole list: a, though complete, is not kept, nor are the
  // entries of the earlier parse.
  EXPECT_EQ(ParseAttributeList(list, "a=\"1\" b=\"unterminated"), 0);
  EXPECT_TRUE(Entries(list).empty());
  EXPECT_EQ(FindAttributeValue(list, "a"), nullptr);

  EXPECT_EQ(ParseAttributeList(list, nullptr), 0);
  EXPECT_TRUE(Entries(list).empty());
}

TEST(HtmlTagTest, IsBrTag) {
  struct Case {
    const char* text;
    bool br;
  };
  const Case cases[] = {{"<br>", true},  {"<BR/>", true}, {"</br>", true},  {"<br\tclass=x>", true},
                        {"<bra>", false}, {"<b>", false}, {"br>", false},   {"<br", false},
                        {"</ br>", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsBrTag(c.text), c.br) << c.text;
    // Widening byte by byte is enough because the cases are ASCII; it runs the same table through
    // the UTF-16 overload.
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(IsBrTag(wide.c_str()), c.br) << c.text;
  }
}

TEST(HtmlTagTest, FindHtmlAttribute) {
  const char* tag = "<img SRC=\"a.png\" alt='' width=10 title=\"t\">";
  // The result points into the tag itself, at the first character of the value, and nothing
  // terminates it there. The caller has to find the end, which is why width is compared over 3
  // characters only.
  EXPECT_STREQ(FindHtmlAttribute(tag, "src"), "a.png\" alt='' width=10 title=\"t\">");
  EXPECT_EQ(FindHtmlAttribute(tag, "alt"), nullptr);  // empty
  EXPECT_EQ(std::strncmp(FindHtmlAttribute(tag, "width"), "10 ", 3), 0);
  EXPECT_EQ(FindHtmlAttribute(tag, "img"), nullptr);  // the tag's name is no attribute
  EXPECT_EQ(FindHtmlAttribute(tag, "tit"), nullptr);
  EXPECT_EQ(FindHtmlAttribute("<a href=\"x\">link text=\"no\"</a>", "text"), nullptr);
}

TEST(HtmlTagTest, FindMetaCharset) {
  struct Case {
    const char* html;
    const char* charset;
  };
  // Only a meta tag whose http-equiv is content-type counts, whatever the order of its attributes.
  // The first such tag decides: if it names no charset, a later one is not consulted.
  const Case cases[] = {
      {"<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">", "windows-1252"},
      {"<meta content='text/html;charset = UTF-8' http-equiv='content-type'/>", "UTF-8"},
      {"<meta name=\"x\" content=\"charset=koi8-r\"><meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=iso-8859-2\">",
       "iso-8859-2"},
      {"<meta http-equiv=\"refresh\" content=\"5\"><p>no type</p>", ""},
      {"<meta http-equiv=\"content-type\" content=\"text/html\"><meta http-equiv=\"content-type\" "
       "content=\"charset=utf-8\">",
       ""},
      {"<metadata http-equiv=\"content-type\" content=\"charset=utf-8\">", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The junk shows that a search without a result still overwrites the buffer with an empty
    // string.
    char out[64] = "junk";
    const int32_t n = FindMetaCharset(c.html, out, sizeof out);
    EXPECT_STREQ(out, c.charset) << c.html;
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.charset)));
  }
  // Four bytes hold three characters and the terminator, so "utf-8" is cut to "utf" and the result
  // is the 3 written, not the full 5.
  char small[4];
  EXPECT_EQ(FindMetaCharset("<meta http-equiv=content-type content='charset=utf-8'>", small, sizeof small), 3);
  EXPECT_STREQ(small, "utf");
}

}  // namespace

namespace {

// Random markup-like texts: every routine stays inside its input, the text
// never grows, and decoding in place gives what decoding into another buffer
// gives.
TEST(HtmlTextRobustnessTest, RandomMarkup) {
  const char* pieces[] = {"<", ">", "&", ";", "#", "x", "0x", "1", "9", "F", "&#", "&#x", "&amp;", "&nbsp;", " ", "\t",
                          "\n", "\r", "<br", "</p", "<pre", "</pre", "<!--", "-->", "=", "\"", "'", "meta",
                          "http-equiv", "content-type", "charset", "a", "\xC3\xA9", "/", "\xFF"};
  // The fixed seed builds the same texts on every run, so a failing one can be reproduced.
  std::mt19937 gen(5);
  for (int round = 0; round < 3000; ++round) {
    std::string html;
    const int n = static_cast<int>(gen() % 40);
    for (int i = 0; i < n; ++i) html += pieces[gen() % (sizeof pieces / sizeof pieces[0])];
    const uint32_t flags = (gen() % 2 ? kHtmlKeepWhiteSpace : 0) | (gen() % 2 ? kHtmlStartInPre : 0) |
                           (gen() % 2 ? kHtmlCrLf : 0);

    std::vector<char> out(html.size() + 1, '\x7F');
    const int32_t length = HtmlToTextN(out.data(), html.data(), html.size(), flags);
    ASSERT_LE(static_cast<size_t>(length), html.size()) << html;
    std::vector<char> inPlace(html.begin(), html.end());
    // This overload takes no length and stops at the terminator. No piece holds a zero byte, so
    // both calls see the same input.
    inPlace.push_back('\0');
    const int32_t inPlaceLength = HtmlToText(inPlace.data(), inPlace.data(), flags);
    // The lengths are compared first because the next check reads that many bytes from both
    // buffers.
    ASSERT_EQ(inPlaceLength, length) << html;
    ASSERT_EQ(std::string(inPlace.data(), static_cast<size_t>(length)), std::string(out.data(), static_cast<size_t>(length)));

    // The results are ignored: these calls only have to come through broken markup, including a
    // lookup in whatever list a failed parse leaves.
    TextBuffer list;
    ParseAttributeList(list, html.c_str());
    FindAttributeValue(list, "a");
    FindHtmlAttribute(html.c_str(), "charset");
    char charset[8];
    FindMetaCharset(html.c_str(), charset, sizeof charset);
    IsBrTag(html.c_str());
  }
}

}  // namespace
