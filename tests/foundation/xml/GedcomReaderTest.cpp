/*
 * Feeds GEDCOM text to the XML document's reader and checks the tree it builds: renamed elements,
 * joined continuations, line numbers and the treatment of damaged lines. Most tests go through one
 * helper that sets the text, reads it and returns the number of lines counted as errors, while
 * messages go to an optional log. The trees are then compared as compact XML or node by node, and
 * the last test writes one out, has xmllint check it and parses it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlWriter.h"
#include "support/TestSupport.h"
#include "support/XmlNodes.h"

namespace {

using testsupport::Compact;
using testsupport::Names;
using testsupport::Value;

// The size is passed with the text, so NUL bytes inside it reach the reader. A document may be
// read again with new text, as the line-end test does; the new tree then stands in place of the
// old one.
int32_t ReadGedcom(XmlDocument& doc, const std::string& text, uint32_t flags = 0, LogControl* log = nullptr) {
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  return doc.ReadGedcom(log, flags);
}

TEST(GedcomReaderTest, RecordsAndTheirRenames) {
  XmlDocument doc;
  LogControl log;
  const std::string text = testsupport::ReadFile(testsupport::DataPath("xml/Sample.ged"));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(ReadGedcom(doc, text, 0, &log), 0);
  EXPECT_TRUE(log.Text().empty());
  const XmlNode* root = doc.Root();
  EXPECT_FALSE(root->HasName());  // the records stay under the unnamed root
  EXPECT_EQ(Names(root->firstChild), (std::vector<std::string>{"HEAD", "Individual", "Individual", "Family",
                                                               "SourceCitation", "Place", "TRLR"}));
  EXPECT_EQ(Compact(root->firstChild), "<HEAD><Source>Sample</Source><CHAR>UTF-8</CHAR></HEAD>");

  const XmlNode* jean = root->firstChild->next;
  EXPECT_STREQ(jean->GetAttribute("ID"), "I1");
  // Lines count from 1, and an attribute made from a record's cross-reference carries the line of
  // that record.
  EXPECT_EQ(jean->FindAttribute("ID")->GetLine(), 4u);
  EXPECT_EQ(Compact(jean),
            "<Individual ID=\"I1\"><NAME>Jean /Dupont/<first>Jean</first><last>Dupont</last><title>Dr</title></NAME>"
            "<Gender>M</Gender><birth><DATE>1 JAN 1900</DATE><Place>Paris</Place></birth>"
            "<birth.baptism><DATE>7 JAN 1900</DATE></birth.baptism><death>Y</death>"
            "<death.disposition><Place>Lyon</Place></death.disposition><occupation>Engineer</occupation>"
            "<Comment>First line of the note&#10;second line joined</Comment></Individual>");
  EXPECT_EQ(jean->FindChild("Gender")->GetLine(), 9u);

  const XmlNode* marie = jean->next;
  EXPECT_EQ(Compact(marie),
            "<Individual ID=\"I2\"><NAME>Marie /Curie/</NAME><Gender/><death><CHILDLESS>Y</CHILDLESS></death>"
            "</Individual>");

  const XmlNode* family = marie->next;
  // The same tag can get another name under another parent: DATE stays DATE under birth but
  // becomes religious.DATE under Marriage.
  EXPECT_EQ(Compact(family),
            "<Family ID=\"F1\"><husband>@I1@</husband><WIFE>@I2@</WIFE><Marriage>Y<religious.DATE>1920</religious.DATE>"
            "<religious.Place>Paris</religious.Place><religious.TEMP>SLAKE</religious.TEMP>"
            "<Comment>civil ceremony</Comment></Marriage><Divorce>Y</Divorce>"
            "<marriage.religious.annulled>Y</marriage.religious.annulled></Family>");
  EXPECT_EQ(Compact(family->next), "<SourceCitation ID=\"S1\"><Title>Parish register</Title></SourceCitation>");
  EXPECT_EQ(Compact(family->next->next), "<Place ID=\"P1\"><NAME>Archives</NAME></Place>");
}

TEST(GedcomReaderTest, UnknownSexIsAnEmptyGenderNotAMissingOne) {
  XmlDocument doc;
  ReadGedcom(doc, "0 @I1@ INDI\n1 SEX U\n0 @I2@ INDI\n1 SEX unknown\n0 @I3@ INDI\n1 SEX F\n0 @I4@ INDI\n1 NAME X\n");
  const XmlNode* person = doc.Root()->firstChild;
  // The loop moves to the next record at its end, so after I1 and I2 the pointer stands at I3 for
  // the checks below.
  for (const char* id : {"I1", "I2"}) {
    ASSERT_NE(person, nullptr);
    EXPECT_STREQ(person->GetAttribute("ID"), id);
    EXPECT_TRUE(person->ChildValueIs("Gender", "")) << id;
    ASSERT_NE(person->FindChild("Gender"), nullptr);
    EXPECT_STREQ(person->FindChild("Gender")->value, "");
    person = person->next;
  }
  EXPECT_TRUE(person->ChildValueIs("Gender", "F"));
  EXPECT_FALSE(person->next->ChildValueIs("Gender", ""));  // no SEX line: no gender at all
}

// An event line of blanks is an event given by its details, as one without
// a value is: the death, the marriage and the divorce took place.
TEST(GedcomReaderTest, AnEventLineOfBlanksSaysItTookPlace) {
  XmlDocument doc;
  // The values here are only blanks or tabs, yet each event reads as "Y". Its details follow as
  // children, so the place of I1's death comes after the "Y".
  ReadGedcom(doc, "0 @I1@ INDI\n1 DEAT  \n2 PLAC Amelia\n0 @I2@ INDI\n1 DEAT \t\n"
                  "0 @F1@ FAM\n1 MARR \n2 DATE 1800\n1 DIV  \n");
  const XmlNode* first = doc.Root()->firstChild;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(Compact(first), "<Individual ID=\"I1\"><death>Y<Place>Amelia</Place></death></Individual>");
  EXPECT_EQ(Compact(first->next), "<Individual ID=\"I2\"><death>Y</death></Individual>");
  EXPECT_EQ(Compact(first->next->next),
            "<Family ID=\"F1\"><Marriage>Y<religious.DATE>1800</religious.DATE></Marriage><Divorce>Y</Divorce></Family>");
}

TEST(GedcomReaderTest, ContinuationsAndHierarchyErrors) {
  XmlDocument doc;
  LogControl log;
  // CONT and CONC add to NAME and open no level of their own, so "3 GIVN" has no parent at level
  // 2, just as "3 DEEP" has none below SEX. The lower-case "conc" is accepted, and of its two
  // blanks one separates and the other belongs to the value: "second" + " line".
  const std::string text =
      "0 @I1@ INDI\n"
      "1 NAME Jean\n"
      "2 CONT second\n"
      "2 conc  line\n"
      "3 GIVN lost\n"
      "1 SEX M\n"
      "3 DEEP\n"
      "free text without level\n";
  EXPECT_EQ(ReadGedcom(doc, text, 0, &log), 3);
  const XmlNode* person = doc.Root()->firstChild;
  // A damaged line is named with its text and skipped: never a piece of
  // the value before it.
  EXPECT_EQ(Value(person->FindChild("NAME")), "Jean\nsecond line");
  EXPECT_EQ(Value(person->FindChild("Gender")), "M");
  EXPECT_EQ(person->FindChild("GIVN"), nullptr);
  EXPECT_EQ(U16ToUtf8(log.Text()),
            "Error at line 5: Invalid Gedcom hierarchy for tag 'GIVN'; the line was skipped: '3 GIVN lost'\n"
            "Error at line 7: Invalid Gedcom hierarchy for tag 'DEEP'; the line was skipped: '3 DEEP'\n"
            "Error at line 8: Invalid Gedcom hierarchy for tag 'free'; the line was skipped: "
            "'free text without level'\n");
  ASSERT_FALSE(log.Runs().empty());
  // The mask leaves out the top byte, so only the three colour bytes are compared.
  EXPECT_EQ(log.Runs()[0].colour, static_cast<uint32_t>(LogColourOfKind(5)) & 0xFFFFFF);
}

// A line without a level after a note's text is the note wrapped by hand:
// kept as its continuation (and said so), never counted as damage.
TEST(GedcomReaderTest, AnUnmarkedLineAfterANoteContinuesIt) {
  XmlDocument doc;
  LogControl log;
  const std::string text = "0 @I1@ INDI\n1 NOTE first\nwrapped by hand\n1 NAME Jean\nnot a name\n";
  EXPECT_EQ(ReadGedcom(doc, text, 0, &log), 1);
  const XmlNode* person = doc.Root()->firstChild;
  EXPECT_EQ(Value(person->FindChild("Comment")), "first\nwrapped by hand");
  EXPECT_EQ(Value(person->FindChild("NAME")), "Jean");
  EXPECT_NE(U16ToUtf8(log.Text()).find("Line 3: the line has no level; it was kept"), std::string::npos);
  EXPECT_NE(U16ToUtf8(log.Text()).find("Error at line 5:"), std::string::npos);
}

TEST(GedcomReaderTest, LineEndsSpacingAndOddInput) {
  for (const char* eol : {"\n", "\r\n", "\r", "\n\r"}) {
    XmlDocument doc;
    const std::string text = std::string("0 @N1@ NOTE text  ") + eol + "1 CONT more\t " + eol + eol + "0 TRLR" + eol;
    EXPECT_EQ(ReadGedcom(doc, text), 0) << eol;
    EXPECT_EQ(Value(doc.Root()->firstChild), "text  \nmore\t ");
    EXPECT_EQ(doc.Root()->firstChild->next->GetLine(), 4u);
    // The two flags differ in how much they take: this one removes all blanks and tabs at the end
    // of each line, while the next removes one character, so "text  " keeps a blank and "more" its
    // tab.
    EXPECT_EQ(ReadGedcom(doc, text, kGedcomStripTrailingWhiteSpace), 0);
    EXPECT_EQ(Value(doc.Root()->firstChild), "text\nmore");
    EXPECT_EQ(ReadGedcom(doc, text, kGedcomStripOneTrailingBlank), 0);
    EXPECT_EQ(Value(doc.Root()->firstChild), "text \nmore\t");
  }
  XmlDocument doc;
  // Control bytes become blanks; NUL too; levels are capped; tags that are
  // no XML names are made names.
  const std::string odd = std::string("\xEF\xBB\xBF") + "0 @X1@ 1BAD a\x01" + "b" + std::string(1, '\0') + "c\n" +
                          "1 a<b&c v\n" + "99999999999999999999999 HUGE x\n" + "0 @@ EMPTYREF\n" + "0 @X2@\n";
  // Only the HUGE line counts as an error; its level has far more digits than an integer holds.
  // The odd tags and control bytes are mended without being counted.
  EXPECT_EQ(ReadGedcom(doc, odd), 1);
  const XmlNode* first = doc.Root()->firstChild;
  EXPECT_STREQ(first->name, "_1BAD");
  EXPECT_EQ(Value(first), "a b c");
  EXPECT_STREQ(first->firstChild->name, "a_b_c");
  EXPECT_EQ(Value(first->firstChild), "v");  // the line of a level beyond any is skipped
  EXPECT_STREQ(first->next->name, "__");  // "@@" is no cross-reference: it is the tag
  EXPECT_STREQ(first->next->next->name, "_");  // a cross-reference without tag
  EXPECT_STREQ(first->next->next->GetAttribute("ID"), "X2");
}

// Whatever the lines, the tree writes as well-formed XML and reads back.
TEST(GedcomReaderTest, TreesWriteAndReadBack) {
  XmlDocument doc;
  const std::string text = testsupport::ReadFile(testsupport::DataPath("xml/Sample.ged")) +
                           "0 @Z@ _ODD:TAG <&>\n1 9X \x01 \xE9 \"quoted\"\n2 CONC -- end\n";
  ReadGedcom(doc, text);
  TextBuffer out;
  // The records hang under an unnamed root, so without this wrapper the file would have several
  // top-level elements and not be well-formed.
  out.Append("<Gedcom>", 8);
  XmlWriter::WriteNode(doc.Root(), out, kXmlWriteFormatted | 1);
  out.Append("</Gedcom>", 9);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "gedcom.xml", std::string(out.GetChars(), static_cast<size_t>(out.GetLength())));
  // An outside parser judges the file, so a mistake shared by this writer and this reader cannot
  // hide. Its error stream is joined to the output to show up in a failure message.
  const auto lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(dir / "gedcom.xml") + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;

  XmlDocument back;
  // The buffer goes to the second document only after its characters have been saved to the file
  // above.
  back.TakeText(out);
  ErrorInfo errors;
  ASSERT_EQ(back.Parse(errors), 0u) << U16ToUtf8(errors.GetMessage());
  const XmlNode* odd = back.Root()->FindChild("_ODD:TAG");
  ASSERT_NE(odd, nullptr);
  EXPECT_STREQ(odd->value, "<&>");
  EXPECT_STREQ(odd->firstChild->name, "_9X");
  // The control byte became a blank; the Latin-1 byte its character.
  EXPECT_STREQ(odd->firstChild->value, "  \xC3\xA9 \"quoted\"-- end");
}

}  // namespace
