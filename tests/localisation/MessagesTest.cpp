/*
 * Looks up message, dialog and menu texts by number or key, fills in their arguments and checks
 * what reaches buffers, message boxes and windows. A lookup asks the installed language pack first
 * and then the built-in English texts; the formatter then replaces either numbered placeholders or
 * directives taken in order. The fixture supplies a fake pack, so a test can swap the text behind
 * a message number and try the formatter on any pattern. Answers, reports and window texts are
 * captured by recorders that must be alive while the tested call runs.
 */
#include "foundation/services/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/Dictionary.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"
#include "support/DeveloperReports.h"
#include "support/FakeLanguagePack.h"
#include "support/FakeReportRun.h"
#include "support/FakeWindowTexts.h"

namespace {

std::string Utf8(const std::u16string& s) { return U16ToUtf8(s); }

// The low digit of the flags says how many arguments may be used; higher bits add newlines or tabs
// and choose how 8-bit text is read.
std::string Format(uint32_t id, uint32_t flags, FormatArgs args) { return Utf8(FormatMessageText(id, flags, args)); }

// Each test runs with a language pack of a few texts of its own; every other
// text falls back to English.
class MessagesTest : public ::testing::Test {
 protected:
  // A new pack for every test, so texts set in one test do not show up in the next.
  testsupport::FakeLanguagePack pack_;
};

TEST_F(MessagesTest, TheMessagesTheLowerLayersName) {
  struct Case {
    uint32_t id;
    const char* text;
  };
  const Case cases[] = {
      {24, "Unable to write file '{0}'."},
      {61, "Error at line {0}: "},
      {62, "Line {0}: "},
      {63, "Unable to read from storage '{0}'.\n\n{1}"},
      {64, "The storage header is invalid.  Zarquel cannot continue because the data format is unknown."},
      {65, "Some internal data has been corrupted."},
      {66, "Premature end of file."},
      {67, "Out of memory!  Could not allocate memory to create object."},
      {77, "The permanent ID '{0}' contains an illegal character.\n\nThe ID must have only alphanumeric characters "
           "(A..Z, 0..9) and the underscore (_)."},
      {78, "The permanent ID '{0}' is already assigned.  Do you want to assign this permanent ID anyway?"},
      {114, "The password is invalid."},
      {0x48000C9, "Invalid charset encoding '#U'... assuming UTF-8..."},
      {0x48000CA, "The Code Page %d (encoding '#U') is not available on this computer; therefore UTF-8 encoding "
                  "will be assumed"},
      {0x48000D9, "The element <#U> from line %d is not closed at the end of the text"},
      {0x48000DA, "The text is not valid XML: #U"},
      {0x48000DB, "The elements are nested more than %d levels deep"},
      {0x48000DC, "The root element is missing"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetMessageText(c.id), c.text) << c.id;
  EXPECT_NE(std::strlen(GetMessageText(291)), 0u);
  EXPECT_NE(std::strlen(GetMessageText(48)), 0u);
  // An unknown number gives an empty string, not null, so the result can be used without a check.
  EXPECT_STREQ(GetMessageText(9999), "");
  EXPECT_STREQ(GetMessageText(0x4800FFF), "");
  // The identifier carries its phrase bit: only the full identifier finds the row.
  EXPECT_STREQ(GetMessageText(14), "");
  // 0x2000E is 14 with the bit 0x20000 set; the lookup compares the whole value, so 14 alone finds
  // nothing.
  EXPECT_NE(std::strlen(GetMessageText(0x2000E)), 0u);
  EXPECT_STREQ(GetMessageKey(24), "msgFileErrorWrite0");
  EXPECT_EQ(GetMessageIdByKey("msgStorageEndOfFile"), 66u);
}

TEST_F(MessagesTest, PackTextsComeFirstAndEnglishFillsTheGaps) {
  pack_.Set("Messages|msgFileErrorWrite0", "Impossible d'\xC3\xA9" "crire '{0}'.");
  pack_.Set("MenuItems|Undo0", "&Annuler {0}\tCtrl+Z");
  EXPECT_STREQ(GetMessageText(24), "Impossible d'\xC3\xA9" "crire '{0}'.");
  EXPECT_STREQ(GetMessageText(66), "Premature end of file.");
  EXPECT_STREQ(GetMenuItemText("Undo0"), "&Annuler {0}\tCtrl+Z");
  EXPECT_STREQ(GetMenuItemText("Redo0"), "&Redo {0}");
  EXPECT_STREQ(GetMenuItemText("NoSuchItem"), "");
  pack_.Set("1556|txtDescription", "Beschreibung");
  EXPECT_STREQ(GetDialogText(1556, "txtDescription"), "Beschreibung");
  EXPECT_STREQ(GetDialogText(0, "btnClose"), "Close");
  // Dialog texts and dictionary entries answer null when nothing is found, while messages and menu
  // items answer an empty string. Callers have to treat the two groups differently.
  EXPECT_EQ(GetDialogText(1556, "txtNothing"), nullptr);
  EXPECT_STREQ(GetDialogCaptionByKey("CustomTags"), "Custom Tags");
  EXPECT_EQ(GetDictionaryText("FamilyRelation", "1"), nullptr);
  pack_.Set("Enumerations/EmotionalLink|Hate", "Haine");
  EXPECT_STREQ(GetDictionaryTextAttr("EmotionalLink", "Hate"), "Haine");
  EXPECT_EQ(GetDictionaryTextAttr("EmotionalLink", "NoSuchLook"), nullptr);
}

TEST_F(MessagesTest, PlainFormatterTakesTypedArguments) {
  pack_.Set("Messages|msgFileErrorWrite0", "Saved {0}");
  const FormatArg one[] = {u"caf\u00E9"};
  EXPECT_EQ(Format(24, 0x1011, one), "Saved caf\xC3\xA9\n");
  // Flags 0: the text is copied, braces and all.
  EXPECT_EQ(Format(24, 0, one), "Saved {0}");
  EXPECT_EQ(Format(24, MSGF_TAB_BEFORE | MSGF_TAB_AFTER | 1, one), "\tSaved caf\xC3\xA9\t");

  pack_.Set("Messages|msgInternalError2", "{{{2}} {1} {} {0} {9}");
  const FormatArg three[] = {-5, 4000000000u, FormatArg::Latin1("\xE9t\xE9")};
  // Traced: the doubled brace gives one brace, {2} the third argument, and the lone closing brace
  // stays. After {1} the empty {} takes the next argument, again the third. {0} gives -5, and {9}
  // has no argument, so the text ends after the space.
  EXPECT_EQ(Format(70, 3, three), "{\xC3\xA9t\xC3\xA9} 4000000000 \xC3\xA9t\xC3\xA9 -5 ");
  // Too few arguments: the text ends at the first placeholder without one.
  EXPECT_EQ(Format(70, 2, three), "{");
  // The flags promise three arguments but the list holds one. The list's real length also limits
  // the lookup, and the newline is still added after the shortened text.
  EXPECT_EQ(Format(70, 0x1003, FormatArgs(three, 1)), "{\n");

  // The kind bits choose how plain 8-bit arguments are read.
  pack_.Set("Messages|msgFileErrorWrite0", "[{0}]");
  const FormatArg narrow[] = {"\xC3\xA9"};
  // The same two bytes are one letter when read as UTF-8 and two letters when read as Latin-1.
  EXPECT_EQ(Format(24, MSGF_KIND_UTF8 | 1, narrow), "[\xC3\xA9]");
  EXPECT_EQ(Format(24, MSGF_KIND_LATIN1 | 1, narrow), "[\xC3\x83\xC2\xA9]");
  // The first byte tells how the rest is read: FF is followed by 16-bit units, low byte first, up
  // to a zero unit. E9 00 and 41 00 give é and A. With FE, as below, UTF-8 follows.
  const char packedWide[] = "\xFF\xE9\x00\x41\x00\x00";
  const FormatArg packed[] = {packedWide};
  EXPECT_EQ(Format(24, MSGF_KIND_PACKED | 1, packed), "[\xC3\xA9" "A]");
  const FormatArg packedUtf8[] = {FormatArg::Packed("\xFE\xE2\x82\xAC")};
  EXPECT_EQ(Format(24, 1, packedUtf8), "[\xE2\x82\xAC]");
  const FormatArg nullText[] = {static_cast<const char16_t*>(nullptr)};
  EXPECT_EQ(Format(24, 1, nullText), "[]");

  // With the literal-brace flag only digits open a placeholder.
  pack_.Set("Messages|msgFileErrorWrite0", "{x} {} {0}");
  EXPECT_EQ(Format(24, MSGF_LITERAL_BRACES | 1, one), "{x} {} caf\xC3\xA9");
}

// Dictionary texts are formatted by the program's "{n}" formatter: its
// encoders, its reading of '{' before other characters and of a text that
// ends inside a placeholder, and its report of a bad encoder letter.
TEST_F(MessagesTest, PlainFormatterIsThePlaceholderFormatter) {
  struct Case {
    const char* text;
    uint32_t flags;
    const char* expected;
  };
  // In the third case the brace before x takes the next argument and the x remains as text. An
  // unclosed placeholder or an unknown encoder letter ends the text at that point, but a newline
  // asked for by the flags is still written.
  const Case cases[] = {
      {"<{0&X}>", 1, "<a&lt;b &amp; c>"},
      {"?q={0&U}", 1, "?q=a%3Cb+%26+c"},
      {"({x)", 1, "(a<b & cx)"},
      {"({x)", MSGF_LITERAL_BRACES | 1, "({x)"},
      {"cut {0", MSGF_NEWLINE_AFTER | 1, "cut \n"},
      {"cut {", 1, "cut "},
      {"bad {0&Q} rest", 1, "bad "},
  };
  testsupport::FakeReportRun run;
  const FormatArg one[] = {u"a<b & c"};
  for (const Case& c : cases) {
    pack_.Set("Messages|msgFileErrorWrite0", c.text);
    EXPECT_EQ(Format(24, c.flags, one), c.expected) << c.text;
  }
  // Of all the cases just the unknown letter Q is reported; texts that break off inside a
  // placeholder end silently.
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(Utf8(run.lines[0]), "Invalid encoding 'Q' in placeholder 0 of message bad {0&Q} rest.");
}

TEST_F(MessagesTest, DirectiveTextsTakeTheirArgumentsInOrder) {
  const FormatArg args[] = {1234u, "x-unknown"};
  // The %d directive takes the number and #U the text, strictly in the order of the argument list.
  EXPECT_EQ(Format(0x48000CA, 2, args),
            "The Code Page 1234 (encoding 'x-unknown') is not available on this computer; therefore UTF-8 "
            "encoding will be assumed");
  // A directive whose argument is of the wrong kind ends the text; the
  // developer is told.
  const FormatArg swapped[] = {"x-unknown", 1234u};
  {
    testsupport::RecordedDeveloperReports reports;
    // The text stops before %d because the first argument is a string, and no later directive is
    // tried.
    EXPECT_EQ(Format(0x48000CA, 2, swapped), "The Code Page ");
    EXPECT_EQ(reports.Take().size(), 1u);
  }
  const FormatArg three[] = {"/b", "a", 7};
  EXPECT_EQ(Format(0x48000D2, 3, three), "The closing element </b> does not match its opening element <a> from line 7");
}

TEST_F(MessagesTest, AppendMessageKeepsTheBufferWide) {
  TextBuffer buffer;
  const FormatArg args[] = {u"x"};
  AppendMessageV(buffer, 0x11, 62, args);
  const char16_t* text = AppendMessageV(buffer, 0, 66, FormatArgs());
  EXPECT_EQ(std::u16string(text), u"Line x: Premature end of file.");
  // The first message gives 8 characters and the second 22, together 30 units of two bytes each.
  // The returned pointer shows the whole buffer, not just the part added last.
  EXPECT_EQ(buffer.GetLength(), 2 * 30);  // the terminator is not counted
  // Unlike AppendMessageV, this call replaces what the buffer held.
  FormatMessageToBuffer(buffer, 24, 0x41, "f.txt");
  EXPECT_EQ(std::u16string(buffer.GetWideChars()), u"Unable to write file 'f.txt'.");
  // The unknown number adds no text, yet the newline from the flags is still appended.
  AppendMessage(buffer, MSGF_NEWLINE_AFTER, 9999);
  EXPECT_EQ(std::u16string(buffer.GetWideChars()), u"Unable to write file 'f.txt'.\n");
}

TEST_F(MessagesTest, MessageBoxesAreRecordedAndAnswered) {
  MessageBoxRecorder boxes;
  // The queued answer serves the first box alone; later boxes get the answer of their default
  // button.
  boxes.QueueAnswer(IDNO);
  EXPECT_EQ(ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, 78, 0x11, u"ID1"), IDNO);
  EXPECT_EQ(ShowMessage(MB_ICONWARNING, 77, 0x41, "a-b"), IDOK);
  // 0x123 is yes, no and cancel (3) with the question icon (0x20) and the second button as default
  // (0x100), hence IDNO.
  EXPECT_EQ(ShowMessage(0x123, 291, 0x41, "3"), IDNO);  // the default button: the second
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].type, 35u);
  EXPECT_EQ(Utf8(boxes.boxes()[0].text),
            "The permanent ID 'ID1' is already assigned.  Do you want to assign this permanent ID anyway?");
  EXPECT_EQ(boxes.boxes()[1].type, 48u);
  EXPECT_NE(boxes.boxes()[2].text.find(u"3"), std::u16string::npos);

  // The AlreadyReported bit must be removed before the error is described, as the expected text is
  // that of the bare DiskFull code.
  ShowFileErrorMessage("/tmp/x.zql", err::DiskFull | err::AlreadyReported);
  EXPECT_EQ(boxes.boxes().back().type, 48u);
  EXPECT_EQ(boxes.LastText(), "Unable to write file '/tmp/x.zql'.\n\n" + err::DescribeError(err::DiskFull));
  // An identifier without text names the missing message, in the box and in
  // the Message Log, rather than asking an empty question.
  GetMessageLogEdit()->Clear();
  EXPECT_EQ(ShowMessage(MB_YESNO | MB_DEFBUTTON2, 9999, 0), IDNO);
  EXPECT_EQ(boxes.LastText(), "### Missing text: message 9999 of dialog 0");
  EXPECT_EQ(Utf8(GetMessageLogEdit()->Text()), "### Missing text: message 9999 of dialog 0\n");
  // The dialog number sits above the low 20 bits, so the value splits into dialog 102 and message
  // 0x10464, which is 66660.
  ShowMessage(MB_OK, (102u << 20) | 0x10464, 0);
  EXPECT_EQ(boxes.LastText(), "### Missing text: message 66660 of dialog 102");
}

TEST(MessageBoxTest, DefaultButtons) {
  struct Case {
    uint32_t type;
    int answer;
  };
  const Case cases[] = {{MB_OK, IDOK},
                        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                        {MB_YESNOCANCEL, IDYES},
                        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
                        {MB_RETRYCANCEL, IDRETRY},
                        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE}};
  for (const Case& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer) << c.type;
  // An answer given to the constructor is returned as it is, even though a yes and no box has no
  // cancel button.
  MessageBoxRecorder boxes(IDCANCEL);
  EXPECT_EQ(AppMessageBox(MB_YESNO, u"?"), IDCANCEL);
}

TEST_F(MessagesTest, WindowTextsFromMessages) {
  testsupport::FakeWindowTexts windows;
  auto w = testsupport::Window(0x100);
  EXPECT_TRUE(SetWindowTextMessage(w, 62, 0x11, u"4"));
  EXPECT_EQ(windows.texts[w], u"Line 4: ");
  EXPECT_TRUE(SetWindowTextDialogKey(w, 0, "btnCancel"));
  EXPECT_EQ(windows.texts[w], u"Cancel");
  EXPECT_FALSE(SetWindowTextDialogKey(w, 0, "btnNothing"));
  EXPECT_FALSE(SetDlgItemMessage(w, 4021, 113, 0));  // no dialog-item lookup yet
  // Dialog items are found through a function that has to be installed first; without it the call
  // above answers false. It is shared by the whole process and is therefore removed at the end of
  // the test.
  SetDialogItemResolver([](HWND dialog, int id) { return id == 4021 ? reinterpret_cast<HWND>(0x200) : nullptr; });
  EXPECT_TRUE(SetDlgItemMessage(w, 4021, 113, 0));
  EXPECT_EQ(windows.texts[reinterpret_cast<HWND>(0x200)], u"The password and its confirmation do not match.");
  SetDialogItemResolver(nullptr);
}

}  // namespace
