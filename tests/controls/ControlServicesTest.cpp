// The controls' services over real wx windows: what code below the controls
// reaches through its seams (texts, combos, lists, menus, dialog items), the
// Message Log window and the property sheet of a document object.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "document/base/DocumentServices.h"
#include "document/base/RuntimeObject.h"
#include "foundation/services/ControlSeam.h"
#include "foundation/services/ListMenuSeam.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/WindowTexts.h"
#include "foundation/text/Unicode.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::WindowTest;

// Gives each test a hidden frame with one control of every kind the seams serve. The controls are
// children of the frame and go with it, so only the frame is destroyed by hand.
class Seams : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // GoogleTest still runs TearDown after a skipped SetUp. The frame is then null, which is why
    // TearDown tests it.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "seams");
    combo = new wxComboBox(frame, 3001, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    list = new wxListBox(frame, 3002);
    ok = new wxButton(frame, wxID_OK, "OK");
    edit = new wxTextCtrl(frame, 3003);
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    PumpEvents(10);
  }
  wxFrame* frame = nullptr;
  wxComboBox* combo = nullptr;
  wxListBox* list = nullptr;
  wxButton* ok = nullptr;
  wxTextCtrl* edit = nullptr;
};

TEST_F(Seams, LowerLayersFillAndFindTheControlsOfAWindow) {
  HWND window = ToHandle(frame);
  EXPECT_EQ(GetDlgItem(window, 3001), ToHandle(combo));
  // The Win32 id 1 and wxID_OK are different numbers, so the lookup has to translate between them.
  EXPECT_EQ(GetDlgItem(window, 1), ToHandle(ok));  // IDOK is wx's OK button
  EXPECT_EQ(GetDlgItem(window, 4711), nullptr);

  // PackedText items: 8-bit and UTF-16 (0xFF, then the units).
  const char16_t wide[] = u"\u05D0\u05D1";
  std::string packed = "\xFF";
  // sizeof counts the closing zero unit too: two letters and the zero make 6 bytes. It must be
  // copied, since the receiver gets only a pointer and c_str() adds a single zero byte, half of a
  // UTF-16 terminator.
  packed.append(reinterpret_cast<const char*>(wide), sizeof wide);
  EXPECT_EQ(ComboAddPackedItem(ToHandle(combo), "Plain", 11), 0);
  EXPECT_EQ(ComboAddPackedItem(ToHandle(combo), packed.c_str(), 22), 1);
  EXPECT_EQ(FromWxString(combo->GetString(1)), u"\u05D0\u05D1");
  EXPECT_TRUE(ComboSetCurSel(ToHandle(combo), 1));
  // Two items have the indexes 0 and 1, so 2 is refused and the selection stays at 1.
  EXPECT_FALSE(ComboSetCurSel(ToHandle(combo), 2));
  EXPECT_EQ(combo->GetSelection(), 1);
  // The number passed with an item is kept as its client data, here the 22 given with the second
  // item.
  EXPECT_EQ(reinterpret_cast<intptr_t>(combo->GetClientData(1)), 22);
  ComboResetContent(ToHandle(combo));
  EXPECT_EQ(combo->GetCount(), 0u);

  EXPECT_EQ(ListAddItem(ToHandle(list), "First", 5), 0);
  EXPECT_EQ(ListAddItem(ToHandle(edit), "Nothing", 5), -1);  // not a list

  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(AppendMenuItem(menu, 1234, u"&Open \u2026"));
  // The menu handle is the wxMenu pointer itself, so it can be cast back. GetLabelText drops the
  // mnemonic's ampersand, and the three bytes E2 80 A6 are the ellipsis U+2026.
  EXPECT_EQ(reinterpret_cast<wxMenu*>(menu)->GetLabelText(1234), wxString::FromUTF8("Open \xE2\x80\xA6"));
  DestroyMenu(menu);

  // Texts through the window-text layer, whole in UTF-16.
  EXPECT_TRUE(SetDlgItemTextUtf8(window, 3003, "\xF0\x9F\x8C\xB3 tree"));
  EXPECT_EQ(GetWholeWindowText(ToHandle(edit)), u"\U0001F333 tree");
  EXPECT_TRUE(SetWindowTextWide(window, u"Titel"));
  EXPECT_EQ(frame->GetTitle(), "Titel");
}

TEST_F(Seams, TheMessageLogWindowShowsTheLinesWrittenToTheLog) {
  MessageLogAppendKind(5, u"An error line\r\n");
  MessageLogAppendKind(2, u"A progress line\r\n");
  ShowMessageLog();
  PumpEvents(100);
  wxWindow* log = GetMessageLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->IsShown());
  auto* text = dynamic_cast<wxTextCtrl*>(log->FindWindow(kLogControlId));
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->GetValue().Find("An error line"), wxNOT_FOUND);
  // Lines written while it shows appear too.
  MessageLogAppendKind(3, u"Later\r\n");
  PumpEvents(100);
  EXPECT_NE(text->GetValue().Find("Later"), wxNOT_FOUND);
  HideMessageLog();
  PumpEvents(50);
  // The pointer is still used after hiding: the window is only hidden, not destroyed.
  EXPECT_FALSE(log->IsShown());
}

// The second button as default becomes wxNO_DEFAULT in a yes/no box but wxCANCEL_DEFAULT in an
// OK/Cancel box. Retry has no style of its own and is shown as OK, so the way back needs the box
// type: wxID_OK means IDRETRY for MB_RETRYCANCEL and IDOK for MB_OK.
TEST(MessageBoxes, TypesBecomeWxStylesAndAnswersComeBack) {
  struct Case {
    uint32_t type;
    long style;
  };
  const Case cases[] = {
      {MB_OK, wxOK},
      {MB_OKCANCEL | MB_ICONWARNING, wxOK | wxCANCEL | wxICON_WARNING},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT},
      {MB_YESNOCANCEL | MB_ICONERROR, wxYES_NO | wxCANCEL | wxICON_ERROR},
      {MB_OKCANCEL | MB_DEFBUTTON2, wxOK | wxCANCEL | wxCANCEL_DEFAULT},
      {MB_RETRYCANCEL | MB_ICONINFORMATION, wxOK | wxCANCEL | wxICON_INFORMATION},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxStyle(c.type), c.style) << c.type;
  EXPECT_EQ(MessageBoxAnswer(MB_YESNO, wxID_NO), IDNO);
  EXPECT_EQ(MessageBoxAnswer(MB_YESNOCANCEL, wxID_CANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxAnswer(MB_RETRYCANCEL, wxID_OK), IDRETRY);
  EXPECT_EQ(MessageBoxAnswer(MB_OK, wxID_OK), IDOK);
}

TEST(Colours, TheProgramsColourWordsAreBlueGreenRed) {
  // The log's blue (0xC40000) and orange (0x60FF), and bold red with its flag.
  EXPECT_EQ(ToWxColour(0xC40000), wxColour(0, 0, 0xC4));
  EXPECT_EQ(ToWxColour(0x60FF), wxColour(0xFF, 0x60, 0));
  // The mask leaves 0x0000C4, which is red in the lowest byte. The next line passes its flag
  // unmasked and still gets black, so the conversion itself ignores what lies above the low 24
  // bits.
  EXPECT_EQ(ToWxColour(0x80000C4 & 0xFFFFFF), wxColour(0xC4, 0, 0));
  EXPECT_EQ(ToWxColour(0x2000000), wxColour(0, 0, 0));  // black chosen explicitly
}

class Page : public CPropertyPageBase {
 public:
  Page() : CPropertyPageBase(1746) {}

 protected:
  void CreateControls() override { new wxStaticText(this, wxID_ANY, "page"); }
};

class PagedObject final : public CZarqObject {
 public:
  int32_t GetTypeCode() const override { return 222; }
  // The document layer knows no control types, so the sheet arrives as an untyped pointer and is
  // cast back here. The answer is the number of pages added, and 0 means that the object has
  // nothing to show.
  int AddPropertyPages(void* sheet, bool firstPage) override {
    if (pages == 0) return 0;
    for (int i = 0; i < pages; ++i) static_cast<CPropertySheetBase*>(sheet)->AddPageTranslated(new Page);
    return pages;
  }
  int pages = 1;
};

TEST_F(Seams, TheSheetOfADocumentObjectRunsThroughTheSheetHost) {
  PagedObject object;
  int pagesSeen = 0;
  // Must be called before EditProperties, which does not return until its sheet is closed. The
  // queued function runs inside the sheet's modal loop. It copies the result, because closeWith
  // has returned by then, and writes to pagesSeen, which lives as long as the test.
  auto closeWith = [&](int result) {
    wxTheApp->CallAfter([&, result] {
      CPropertySheetBase* sheet = CPropertySheetBase::GetNewestSheet();
      ASSERT_NE(sheet, nullptr);
      pagesSeen = sheet->GetPageCount();
      sheet->EndDialog(result);
    });
  };
  int32_t changed = 0;
  object.pages = 2;
  closeWith(IDOK);
  EXPECT_EQ(object.EditProperties(changed), kSheetOk);
  EXPECT_EQ(pagesSeen, 2);
  closeWith(IDCANCEL);
  EXPECT_EQ(object.EditProperties(changed), kSheetCancel);
  object.pages = 0;
  // Nothing is queued to close a sheet here: with no pages the call has to return by itself.
  EXPECT_EQ(object.EditProperties(changed), 0);  // no pages: no sheet
  PumpEvents(10);
}

}  // namespace
