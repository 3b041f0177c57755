#include "document/files/DocumentWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

class DocumentWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
  }

  template <class T>
  T* Add(const char* id) {
    auto* object = new T;
    if (id) object->SetIdText(id);
    doc.AddToLists(object);
    return object;
  }
  void Set(IRuntimeObject& object, int32_t id, const char* text) {
    ASSERT_EQ(doc.SetPropertyFromText(object, id, text), 0u) << "property " << id << " = " << text;
  }
  std::string Write(uint32_t mode = 0) {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(doc, out, mode), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }

  CGlobal doc;
};

TEST_F(DocumentWriterTest, LayoutOfTheDocumentText) {
  CIndividual* mother = Add<CIndividual>("I1");
  Set(*mother, Props::Individual::kNameFirst, "Ada");
  Set(*mother, Props::Individual::kNameLast, "Byron");
  CIndividual* child = Add<CIndividual>("I2");
  CFamily* family = Add<CFamily>("F1");
  auto* link = new CPedigreeLink;
  link->SetEnds(child, family, 2);
  doc.AddToLists(link);

  const std::string text = Write();
  EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='UTF-8'?>\r\n<Zarquel>\r\n  <Software>Zarquel\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("    <Version>3.0.0.7</Version>\r\n"), std::string::npos);
  EXPECT_NE(text.find("  </Software>\r\n  <Date>"), std::string::npos);
  EXPECT_NE(text.find("</Date>\r\n\r\n<Global"), std::string::npos) << text;
  // Wrapped collections, objects at the start of a line, Name.First and
  // Name.Last sharing one Name element (the name the format makes of them
  // is not stored, so the element has no text of its own and comes after
  // the position).
  EXPECT_NE(text.find("<Individuals>\r\n<Individual ID=\"I1\">\r\n  <Position"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n  <Name>\r\n    <First>Ada</First>\r\n    <Last>Byron</Last>\r\n  </Name>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<Families>\r\n<Family ID=\"F1\""), std::string::npos) << text;
  EXPECT_NE(text.find("<PedigreeLinks>\r\n<PedigreeLink"), std::string::npos) << text;
  EXPECT_EQ(text.size() - text.rfind("</Zarquel>"), 10u);

  // Writing twice gives the same bytes.
  EXPECT_EQ(Write(), text);

  // A parser nobody here wrote accepts it.
  TempDir dir;
  WriteFile(dir / "Data.xml", text);
  EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / "Data.xml") + " 2>&1").exitCode, 0);
}

TEST_F(DocumentWriterTest, WithoutHeaderOnlyTheCollections) {
  Add<CIndividual>("I1");
  const std::string text = Write(kWriteNoHeader);
  EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='UTF-8'?>\r\n<Zarquel>\r\n<Global", 0), 0u) << text;
  EXPECT_EQ(text.find("Software"), std::string::npos);
  // An object with nothing but its attributes is one empty element.
  EXPECT_NE(text.find("<ZarqMaps>\r\n<ZarqMap Name=\"ZarqMap1\"/>\r\n</ZarqMaps>\r\n"), std::string::npos) << text;
}

TEST_F(DocumentWriterTest, LineBreaksTabsAndBlankRunsAreEscaped) {
  CIndividual* person = Add<CIndividual>("I1");
  Set(*person, Props::Individual::kComment, "one\r\ntwo\tthree  four <&>\"' ");
  const std::string text = Write();
  EXPECT_NE(text.find("<Comment>one&#10;two&#9;three&#32; four &lt;&amp;&gt;&quot;&#39;&#32;</Comment>"),
            std::string::npos)
      << text;
}

TEST_F(DocumentWriterTest, HostileTextsKeepTheDocumentWellFormed) {
  CIndividual* person = Add<CIndividual>("I1");
  Set(*person, Props::Individual::kComment, "\xFE" "a\x01" "b\x1F" "c\xEF\xBF\xBF" "d\xEF\xBF\xBE" "e]]>--<!--&#1;");
  const std::string text = Write();
  TempDir dir;
  WriteFile(dir / "Data.xml", text);
  EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / "Data.xml") + " 2>&1").exitCode, 0) << text;
  EXPECT_NE(text.find("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d\xEF\xBF\xBD" "e]]&gt;--&lt;!--&amp;#1;"),
            std::string::npos)
      << text;
}

// However a text is stored (8-bit, UTF-8, escaped), the same characters
// reach the file the same way; texts that are not well-formed UTF-8 come out
// well-formed.
TEST_F(DocumentWriterTest, EveryStoredFormOfATextIsEscapedAlike) {
  struct Case {
    const char* stored;
    const char* written;  // null: not fixed here, but well-formed
  };
  const Case cases[] = {
      {"caf\xE9", "caf\xC3\xA9"},                        // 8-bit
      {"\xFE" "caf\xC3\xA9", "caf\xC3\xA9"},              // UTF-8
      {"\xFE" "\xF0\x9F\x8C\xB3 tree", "\xF0\x9F\x8C\xB3 tree"},  // beyond 16 bits
      {"\xFE" "a\r\rb\nc", "a&#10;&#10;bc"},              // LF after CR-led breaks pairs with nothing
      {"\xFE" "a\n\r\nb", "a&#10;&#10;b"},
      {"  lead", "&#32; lead"},
      {" ", "&#32;"},
      {"a   ", "a&#32;&#32;&#32;"},
      {"\xFE" "\xC3\xA9  \xC3\xA9", "\xC3\xA9&#32; \xC3\xA9"},
      {"\xFE" "x\xC0\xAFy", nullptr},                    // overlong
      {"\xFE" "x\xED\xA0\x80y", nullptr},                // an encoded surrogate
      {"\xFE" "x\xE2\x82", nullptr},                     // cut short
      {"\xFE" "\x80\xBF", nullptr},                      // continuation bytes alone
      {"\xFE" "x\xF4\x90\x80\x80", nullptr},            // beyond U+10FFFF
  };
  CIndividual* person = Add<CIndividual>("I1");
  TempDir dir;
  for (const Case& c : cases) {
    Set(*person, Props::Individual::kComment, c.stored);
    const std::string text = Write(kWriteNoHeader);
    const size_t open = text.find("<Comment>");
    ASSERT_NE(open, std::string::npos) << text;
    const size_t close = text.find("</Comment>", open);
    const std::string value = text.substr(open + 9, close - open - 9);
    if (c.written) {
      EXPECT_EQ(value, c.written) << c.stored;
    }
    WriteFile(dir / "Data.xml", text);
    EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / "Data.xml") + " 2>&1").exitCode, 0) << c.stored;
  }
}

TEST_F(DocumentWriterTest, ReferencesNameTheClassOnlyWhenTheKeyIsShared) {
  CIndividual* person = Add<CIndividual>("X1");
  CFamily* family = Add<CFamily>("X1");
  CIndividual* other = Add<CIndividual>("I9");
  auto* link = new CPedigreeLink;
  link->SetEnds(person, family, 2);
  doc.AddToLists(link);
  auto* second = new CPedigreeLink;
  second->SetEnds(other, family, 2);
  doc.AddToLists(second);
  const std::string text = Write(kWriteNoHeader);
  // Pedigree links accept any drawn object at both ends.
  EXPECT_NE(text.find("Individual:X1"), std::string::npos) << text;
  EXPECT_NE(text.find("Family:X1"), std::string::npos) << text;
  EXPECT_EQ(text.find("Individual:I9"), std::string::npos) << text;
  EXPECT_NE(text.find("I9"), std::string::npos) << text;
}

TEST_F(DocumentWriterTest, KeysAreComparedAsTextWhateverTheirStoredForm) {
  // The same key stored 8-bit and as UTF-8; then two different keys, one of
  // a character whose UTF-16 unit is the bytes "AA", one of a control and
  // "AA": they must not be taken for one.
  CIndividual* person = Add<CIndividual>("Andr\xE9");
  CFamily* family = Add<CFamily>("\xFE" "Andr\xC3\xA9");
  CIndividual* other = Add<CIndividual>("\xFE" "\xE4\x85\x81");  // U+4141
  CFamily* second = Add<CFamily>("\x01" "AA");
  for (auto [from, to] : {std::pair<IRuntimeObject*, CFamily*>{person, family}, {other, second}}) {
    auto* link = new CPedigreeLink;
    link->SetEnds(static_cast<CIndividual*>(from), to, 2);
    doc.AddToLists(link);
  }
  const std::string text = Write(kWriteNoHeader);
  EXPECT_NE(text.find("Individual:Andr\xC3\xA9"), std::string::npos) << text;
  EXPECT_NE(text.find("Family:Andr\xC3\xA9"), std::string::npos) << text;
  EXPECT_EQ(text.find("Individual:\xE4\x85\x81"), std::string::npos) << text;
  EXPECT_EQ(text.find("Family:"), text.find("Family:Andr")) << text;
}

TEST_F(DocumentWriterTest, OtherCodePagesAndTheirLosses) {
  CIndividual* person = Add<CIndividual>("I1");
  Set(*person, Props::Individual::kNameFirst, "\xFE" "Ren\xC3\xA9");
  std::string text = Write(kWriteNoHeader | 1252);
  EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='windows-1252'?>", 0), 0u) << text.substr(0, 60);
  EXPECT_NE(text.find("Ren\xE9"), std::string::npos);
  Set(*person, Props::Individual::kNameFirst, "\xFE" "\xE5\xB1\xB1");  // a character 1252 lacks
  TextBuffer out;
  EXPECT_EQ(WriteDocument(doc, out, kWriteNoHeader | 1252), kWriteCharactersLost);
}

TEST_F(DocumentWriterTest, ALargeTextReplacesWhatTheBufferHeldAndReadsAlikeInUtf16) {
  // Thousands of people with names of every length and a comment of tens of
  // kilobytes: the text grows its buffer many times over, a piece at a time.
  std::string comment;
  for (int i = 0; comment.size() < 70000; ++i) comment += "Z\xC3\xBC" "rich " + std::to_string(i) + " & <" + std::string(i % 40, 'x') + ">";
  for (int i = 0; i < 3000; ++i) {
    CIndividual* person = Add<CIndividual>(testsupport::Numbered("I", i + 1).c_str());
    Set(*person, Props::Individual::kNameFirst, std::string("\xFE").append(static_cast<size_t>(i % 97), 'a').append("\xC5\x81").append(std::to_string(i)).c_str());
    if (i == 1500) Set(*person, Props::Individual::kComment, ("\xFE" + comment).c_str());
  }
  const std::string plain = Write(kWriteNoHeader);
  for (const std::string& name : {std::string("<First>") + std::string(89, 'a') + "\xC5\x81" "2999</First>",
                                  std::string(">Z\xC3\xBC" "rich 0 &amp; &lt;&gt;Z")})
    EXPECT_NE(plain.find(name), std::string::npos) << name;
  EXPECT_EQ(plain.substr(plain.size() - 10), "</Zarquel>");
  // Whatever the buffer held before is replaced, not added to.
  TextBuffer out;
  out.AssignString("left over from before");
  ASSERT_EQ(WriteDocument(doc, out, kWriteNoHeader), kWriteOk);
  EXPECT_EQ(std::string(out.CStr(), static_cast<size_t>(out.GetLength())), plain);
  // The same text in UTF-16 with its mark, but for the declaration.
  ASSERT_EQ(WriteDocument(doc, out, kWriteNoHeader | 1200 | kWriteByteOrderMark), kWriteOk);
  ASSERT_GT(out.GetLength(), 2);
  ASSERT_EQ(out.GetLength() % 2, 0);
  EXPECT_EQ(std::string(out.CStr(), 2), "\xFF\xFE");
  const std::string wide = U16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(out.CStr() + 2),
                                                          static_cast<size_t>(out.GetLength() - 2) / 2));
  ASSERT_NE(wide.find("?>"), std::string::npos);
  EXPECT_EQ(wide.substr(wide.find("?>")), plain.substr(plain.find("?>")));
}

}  // namespace

namespace {

// The file names the tags the user sees: a hidden tag (the placeholders of
// a default group among them) and a group of only hidden tags stay out.
TEST_F(DocumentWriterTest, HiddenCustomTagsAreNotWritten) {
  Add<CIndividual>("I1");
  CCollection* people = doc.GetCollection(kTypeIndividual);
  ASSERT_NE(people, nullptr);
  CPropertyDef* hobby = people->AddCustomTag("Hobby");
  CPropertyDef* secret = people->AddCustomTag("Secret");
  ASSERT_TRUE(hobby && secret);
  people->SetCustomTagHidden(secret->GetId(), true);
  TagGroup& group = people->AddTagGroup();
  group.name.AssignString("Leisure");
  group.ids.push_back(hobby->GetId());
  group.ids.push_back(secret->GetId());
  std::string text = Write();
  EXPECT_NE(text.find("<TagData Name=\"Hobby\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
  EXPECT_NE(text.find("<DialogLayout Name=\"Leisure\">"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hobby,"), std::string::npos) << text;  // the group lists the visible tag alone

  // A kind whose only tags are hidden (as a default group leaves them)
  // writes neither tags nor groups.
  CCollection* families = doc.GetCollection(kTypeFamily);
  ASSERT_NE(families, nullptr);
  ASSERT_GE(families->CreateDefaultTagGroup(), 0);
  ASSERT_GT(families->CountCustomTags(), 0);
  ASSERT_EQ(families->CountVisibleCustomTags(), 0);
  text = Write();
  EXPECT_EQ(text.find("<Family>"), std::string::npos) << text;
  EXPECT_EQ(text.find("custom_tag"), std::string::npos) << text;
}

}  // namespace
