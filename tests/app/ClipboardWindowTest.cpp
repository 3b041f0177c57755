// Copy, Cut and Paste of the diagram view through the desktop's real
// clipboard (wxClipboard under the test's X server), in the running editor
// with two documents open: objects copied arrive equal on the current page
// of the same or the other document, a Cut pasted onto another page of its
// document asks first, bytes on the clipboard that are not a sound package
// are refused, and the picture beside the objects is a PNG any program can
// decode.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/CutPasteWarning.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/StartUp.h"
#include "app/ViewClipboardCommands.h"
#include "app/ZarqView.h"
#include "controls/Clipboard.h"
#include "controls/Menus.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/Clipboard.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

class ClipboardWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ForgetLastCut();
    const std::string first = WriteTree("Family one.zql", 14, true);
    const std::string second = WriteTree("Family two.zql", 5, false);
    ASSERT_NO_FATAL_FAILURE(StartEditor({first, second}, wxSize(1100, 760)));
    ASSERT_EQ(editor->GetOpenDocuments().size(), 2u);
    one = editor->FindOpenDocument(first);
    two = editor->FindOpenDocument(second);
    ASSERT_TRUE(one && two);
    viewOne = dynamic_cast<CZarqView*>(one->GetFirstView());
    viewTwo = dynamic_cast<CZarqView*>(two->GetFirstView());
    ASSERT_TRUE(viewOne && viewTwo);
    Activate(viewOne);
  }
  void TearDown() override {
    CloseEditor();
    ForgetLastCut();
    EditorFixture::TearDown();
  }

  std::string WriteTree(const std::string& name, int individuals, bool twoPages) {
    return WriteTreeDocument(name, individuals, [twoPages](CGlobal& tree) {
      tree.GetPage(0)->SetPageName(u"First");
      if (twoPages) tree.AddPage(1, u"Second");
    });
  }
  void Activate(CZarqView* view) {
    view->GetFrame()->Raise();
    view->Activate(true);
    testsupport::PumpEvents(100);
  }
  // A command as the menu sends it: to the document's frame, under its
  // item's id.
  void Menu(CZarqView* target, int id) { MenuOf(*target, MenuItemId(static_cast<uint32_t>(id))); }
  bool Enabled(CZarqView* view, int id) {
    wxUpdateUIEvent event(MenuItemId(static_cast<uint32_t>(id)));
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    return !event.GetSetEnabled() || event.GetEnabled();
  }
  // The first family of the page with its lines and the individuals they
  // join: a selection that holds together.
  void AFamily(CZarqView* view, PtrArray& list) {
    list.RemoveAll();
    CGlobal& data = view->GetData();
    CDrawObject* family = nullptr;
    for (void* item : data.DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item));
      if (object->GetTypeCode() == kTypeFamily && object->IsOnPage(view->GetPageIndex())) {
        family = object;
        break;
      }
    }
    if (!family) return;
    list.Add(static_cast<IRuntimeObject*>(family));
    for (void* item : data.DrawnObjects()) {
      auto* link = dynamic_cast<CLinkObject*>(static_cast<IRuntimeObject*>(item));
      if (!link || (link->GetFirst() != family && link->GetSecond() != family)) continue;
      list.AddUnique(item);
      if (link->GetFirst()) list.AddUnique(static_cast<IRuntimeObject*>(link->GetFirst()));
      if (link->GetSecond()) list.AddUnique(static_cast<IRuntimeObject*>(link->GetSecond()));
    }
  }
  static std::multiset<std::string> Names(const PtrArray& objects) {
    std::multiset<std::string> names;
    for (void* item : objects) {
      if (auto* person = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item)))
        names.insert(person->GetDisplayNameRaw());
    }
    return names;
  }
  static std::multiset<int32_t> Types(const PtrArray& objects) {
    std::multiset<int32_t> types;
    for (void* item : objects) types.insert(static_cast<IRuntimeObject*>(item)->GetTypeCode());
    return types;
  }
  static int OnPage(CZarqView* view) {
    int count = 0;
    for (void* item : view->GetData().DrawnObjects())
      count += static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item))->IsOnPage(view->GetPageIndex());
    return count;
  }
  // Every selected object lies on the view's page and in its document.
  static void ExpectSelectionOnPage(CZarqView* view) {
    for (void* item : view->GetSelection()) {
      EXPECT_GE(view->GetData().DrawnObjects().Find(item), 0);
      EXPECT_TRUE(static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item))->IsOnPage(view->GetPageIndex()));
    }
  }
  std::vector<uint8_t> ClipboardBytes(const char* format) {
    std::vector<uint8_t> bytes;
    wxClipboardLocker locker;
    if (!locker) return bytes;
    const wxDataFormat wanted(format);
    if (!wxTheClipboard->IsSupported(wanted)) return bytes;
    wxCustomDataObject object(wanted);
    if (!wxTheClipboard->GetData(object)) return bytes;
    const auto* data = static_cast<const uint8_t*>(object.GetData());
    bytes.assign(data, data + object.GetSize());
    return bytes;
  }
  std::string Shot(CZarqView* view, const std::string& name) {
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    testsupport::PumpEvents(150);
    return testsupport::SaveScreenshot(*editor->Frame(), name);
  }

  CZarqDocument* one = nullptr;
  CZarqDocument* two = nullptr;
  CZarqView* viewOne = nullptr;
  CZarqView* viewTwo = nullptr;
};

}  // namespace

TEST_F(ClipboardWindow, CopiedObjectsPasteEqualIntoTheSameAndASecondDocument) {
  PtrArray family;
  AFamily(viewOne, family);
  ASSERT_GE(family.GetCount(), 5);
  EXPECT_FALSE(Enabled(viewOne, kCmdEditCopy));
  viewOne->SelectObjects(family, false);
  EXPECT_TRUE(Enabled(viewOne, kCmdEditCopy));
  Menu(viewOne, kCmdEditCopy);

  // On the desktop's clipboard: the objects' bytes and a PNG that decodes
  // to a picture with ink on it.
  EXPECT_TRUE(Enabled(viewOne, kCmdEditPaste));
  const std::vector<uint8_t> own = ClipboardBytes(kClipboardFormatZarqMap);
  ASSERT_GT(own.size(), 20u);
  const std::vector<uint8_t> png = ClipboardBytes(kClipboardFormatPng);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(png.data(), png.size());
  wxImage picture(stream, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(picture.IsOk());
  EXPECT_GT(picture.GetWidth(), 40);
  EXPECT_GT(picture.GetHeight(), 20);
  int inked = 0;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x) inked += picture.GetRed(x, y) < 128 || picture.GetBlue(x, y) < 128;
  EXPECT_GT(inked, 50);
  picture.SaveFile(std::string(ZQ_TEST_TMP_DIR) + "/app-clipboard-copied-picture.png", wxBITMAP_TYPE_PNG);
  const std::vector<uint8_t> svg = ClipboardBytes(kClipboardFormatSvg);
  EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);

  // Into the same document: as many objects again, equal, selected, on
  // the page; one undo takes them away.
  const int before = OnPage(viewOne);
  const int32_t steps = one->Global().History().GetStepCount();
  Menu(viewOne, kCmdEditPaste);
  EXPECT_EQ(OnPage(viewOne), before + family.GetCount());
  EXPECT_EQ(one->Global().History().GetStepCount(), steps + 1);
  EXPECT_EQ(Types(viewOne->GetSelection()), Types(family));
  EXPECT_EQ(Names(viewOne->GetSelection()), Names(family));
  for (void* item : viewOne->GetSelection()) EXPECT_LT(family.Find(item), 0);
  ExpectSelectionOnPage(viewOne);

  // Into the second document, on its current page, scrolled far from
  // where the objects were: they arrive where the user looks.
  Activate(viewTwo);
  EXPECT_TRUE(Enabled(viewTwo, kCmdEditPaste));
  const RECT extent = viewTwo->GetScrollExtent();
  viewTwo->CenterOn(POINT{extent.right, extent.bottom});
  const int twoBefore = OnPage(viewTwo);
  Menu(viewTwo, kCmdEditPaste);
  EXPECT_EQ(OnPage(viewTwo), twoBefore + family.GetCount());
  EXPECT_EQ(Types(viewTwo->GetSelection()), Types(family));
  EXPECT_EQ(Names(viewTwo->GetSelection()), Names(family));
  ExpectSelectionOnPage(viewTwo);
  const RECT arrived = GetObjectsUnionRect(viewTwo->GetSelection());
  const RECT shown = viewTwo->GetClientLogicalRect();
  EXPECT_TRUE(arrived.left < shown.right && arrived.right > shown.left && arrived.top < shown.bottom &&
              arrived.bottom > shown.top);
  EXPECT_FALSE(Shot(viewTwo, "app-clipboard-pasted-into-second-document").empty());

  // Text put on the clipboard by anyone leaves nothing to paste.
  ASSERT_EQ(ClipboardSetText(u"plain words"), kClipboardDone);
  EXPECT_FALSE(Enabled(viewTwo, kCmdEditPaste));
  std::u16string text;
  EXPECT_TRUE(ClipboardGetText(text));
  EXPECT_EQ(text, u"plain words");
  const int settled = OnPage(viewTwo);
  Menu(viewTwo, kCmdEditPaste);
  EXPECT_EQ(OnPage(viewTwo), settled);
}

// Objects copied close to the end of the coordinate range: pasted into a
// view far from there, they arrive at the view's centre (the middle of what
// was copied is taken without overflowing). Selections of different sizes
// (a person, a family with its lines) meet the grid differently; each
// arrives with its middle on the centre the window itself reports.
TEST_F(ClipboardWindow, ObjectsCopiedFarOutArriveAtTheViewsCentre) {
  CIndividual* person = nullptr;
  for (void* item : viewOne->GetData().DrawnObjects()) {
    person = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item));
    if (person && person->IsOnPage(viewOne->GetPageIndex())) break;
    person = nullptr;
  }
  ASSERT_NE(person, nullptr);
  PtrArray alone, family;
  alone.Add(static_cast<IRuntimeObject*>(person));
  AFamily(viewOne, family);
  ASSERT_GE(family.GetCount(), 3);
  int scroll = 0;
  for (const PtrArray* selection : {&alone, &family}) {
    SCOPED_TRACE(selection->GetCount());
    const RECT home = GetObjectsUnionRect(*selection);
    const int32_t dx = INT32_MAX - 1000 - home.right, dy = INT32_MAX - 1000 - home.bottom;
    OffsetObjects(*selection, dx, dy);
    const RECT far = GetObjectsUnionRect(*selection);
    ASSERT_GT(int64_t{far.left} + far.right, int64_t{INT32_MAX}) << "the sum of the sides leaves the int range";
    viewOne->SelectObjects(*selection, false);
    ASSERT_TRUE(CopySelectionToClipboard(*viewOne));
    OffsetObjects(*selection, -dx, -dy);
    viewOne->ClearSelection();

    // The second view scrolled to another odd place each time.
    Activate(viewTwo);
    const RECT extent = viewTwo->GetScrollExtent();
    viewTwo->CenterOn(POINT{extent.left + (extent.right - extent.left) / 3 + scroll,
                            extent.top + (extent.bottom - extent.top) / 3 + 2 * scroll});
    scroll += 7;
    const int before = OnPage(viewTwo);
    Menu(viewTwo, kCmdEditPaste);
    ASSERT_EQ(OnPage(viewTwo), before + selection->GetCount());
    const RECT arrived = GetObjectsUnionRect(viewTwo->GetSelection());
    const POINT centre = viewTwo->GetCenterLogicalPos();
    EXPECT_LE(std::abs((arrived.left + arrived.right) / 2 - centre.x), 1);
    EXPECT_LE(std::abs((arrived.top + arrived.bottom) / 2 - centre.y), 1);
    EXPECT_FALSE(Shot(viewTwo, "app-clipboard-far-out-pasted").empty());
    Activate(viewOne);
  }
}

TEST_F(ClipboardWindow, ACutPastedOnAnotherPageOfItsDocumentAsksFirst) {
  PtrArray family;
  AFamily(viewOne, family);
  ASSERT_GE(family.GetCount(), 5);
  const std::multiset<std::string> names = Names(family);
  const std::multiset<int32_t> types = Types(family);
  viewOne->SelectObjects(family, false);
  const int before = OnPage(viewOne);
  Menu(viewOne, kCmdEditCut);
  // The selection goes, and with it the lines that joined it to the rest.
  EXPECT_LE(OnPage(viewOne), before - family.GetCount());
  EXPECT_TRUE(viewOne->GetSelection().IsEmpty());

  // On the second page: the warning; Cancel pastes nothing.
  viewOne->SwitchToPage(1);
  ASSERT_EQ(viewOne->GetCurrentZarqMap()->GetPageNameWide(), u"Second");
  testsupport::ModalDialogs dialogs;
  std::string description, shot;
  dialogs.Queue([&](wxDialog& dialog) {
    auto* warning = dynamic_cast<CCutPasteWarningDialog*>(&dialog);
    ASSERT_NE(warning, nullptr);
    description = U16ToUtf8(warning->DescriptionText());
    shot = testsupport::SaveScreenshot(dialog, "app-clipboard-cut-paste-warning");
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(cancel);
  });
  Menu(viewOne, kCmdEditPaste);
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(OnPage(viewOne), 0);
  EXPECT_NE(description.find("'First'"), std::string::npos) << description;
  EXPECT_NE(description.find("'Second'"), std::string::npos) << description;
  EXPECT_FALSE(shot.empty());

  // Paste goes on.
  dialogs.Queue([](wxDialog& dialog) {
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(ok);
  });
  Menu(viewOne, kCmdEditPaste);
  EXPECT_EQ(dialogs.Dialogs().size(), 2u);
  EXPECT_EQ(OnPage(viewOne), family.GetCount());
  EXPECT_EQ(Names(viewOne->GetSelection()), names);
  EXPECT_EQ(Types(viewOne->GetSelection()), types);
  ExpectSelectionOnPage(viewOne);

  // Back on the page it came from, and in the other document: no question.
  viewOne->SwitchToPage(0);
  Menu(viewOne, kCmdEditPaste);
  Activate(viewTwo);
  const int twoBefore = OnPage(viewTwo);
  Menu(viewTwo, kCmdEditPaste);
  EXPECT_EQ(OnPage(viewTwo), twoBefore + family.GetCount());
  EXPECT_EQ(dialogs.Dialogs().size(), 2u);
  EXPECT_FALSE(Shot(viewTwo, "app-clipboard-cut-pasted-elsewhere").empty());
}

TEST_F(ClipboardWindow, DamagedBytesAndProtectedDocumentsAreRefused) {
  MessageBoxRecorder boxes(IDOK);
  const int before = OnPage(viewOne);
  const int32_t steps = one->Global().History().GetStepCount();
  // Bytes under the diagram's own format that are no package at all, and
  // a real package with its middle spoilt.
  ASSERT_EQ(ClipboardSetData(kClipboardFormatZarqMap, "\x0E\x19\x1E\xDAgarbage", 11, true), kClipboardDone);
  EXPECT_TRUE(Enabled(viewOne, kCmdEditPaste));
  Menu(viewOne, kCmdEditPaste);
  EXPECT_EQ(OnPage(viewOne), before);
  EXPECT_EQ(boxes.boxes().size(), 1u);

  PtrArray first;
  AFamily(viewOne, first);
  viewOne->SelectObjects(first, false);
  Menu(viewOne, kCmdEditCopy);
  std::vector<uint8_t> spoilt = ClipboardBytes(kClipboardFormatZarqMap);
  ASSERT_GT(spoilt.size(), 64u);
  for (size_t i = 28; i < spoilt.size(); i += 5) spoilt[i] ^= 0xA5;
  ASSERT_EQ(ClipboardSetData(kClipboardFormatZarqMap, spoilt.data(), spoilt.size(), true), kClipboardDone);
  Menu(viewOne, kCmdEditPaste);
  EXPECT_EQ(OnPage(viewOne), before);
  EXPECT_EQ(one->Global().History().GetStepCount(), steps);
  EXPECT_EQ(boxes.boxes().size(), 2u);

  // A protected document: Copy still copies, Cut and Paste say message 68
  // and change nothing.
  Menu(viewOne, kCmdReadOnlyProtect);
  ASSERT_TRUE(viewOne->IsReadOnly());
  PtrArray family;
  AFamily(viewOne, family);
  viewOne->SelectObjects(family, false);
  Menu(viewOne, kCmdEditCopy);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_GT(ClipboardBytes(kClipboardFormatZarqMap).size(), 20u);
  Menu(viewOne, kCmdEditCut);
  Menu(viewOne, kCmdEditPaste);
  ASSERT_EQ(boxes.boxes().size(), 4u);
  const std::u16string refusal = FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0));
  EXPECT_EQ(boxes.boxes()[2].text, refusal);
  EXPECT_EQ(boxes.boxes()[3].text, refusal);
  EXPECT_EQ(OnPage(viewOne), before);
  EXPECT_EQ(one->Global().History().GetStepCount(), steps);
  Menu(viewOne, kCmdReadOnlyProtect);

  // Duplicate: the copies stay in view (no scrolling), selected, one undo
  // step.
  const RECT around = GetObjectsUnionRect(family);
  viewOne->CenterOn(POINT{(around.left + around.right) / 2, (around.top + around.bottom) / 2});
  const POINT origin = viewOne->Transform().Origin();
  PtrArray copies;
  viewOne->SelectObjects(family, false);
  ASSERT_TRUE(DuplicateSelection(*viewOne, &copies));
  EXPECT_EQ(copies.GetCount(), family.GetCount());
  EXPECT_EQ(viewOne->Transform().Origin().x, origin.x);
  EXPECT_EQ(viewOne->Transform().Origin().y, origin.y);
  EXPECT_EQ(Names(viewOne->GetSelection()), Names(family));
  EXPECT_EQ(one->Global().History().GetStepCount(), steps + 1);
  EXPECT_FALSE(Shot(viewOne, "app-clipboard-duplicated").empty());
}

namespace {

// The desktop's clipboard on its own, without the editor.
class WxClipboardWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    previous = SetClipboard(&clipboard);
  }
  void TearDown() override { SetClipboard(previous); }
  CWxClipboard clipboard;
  IClipboard* previous = nullptr;
};

}  // namespace

// Named formats come back byte for byte (zeros and all), a format added
// without emptying joins what is there, text of any alphabet round-trips,
// and another program's replacement is not offered again as ours.
TEST_F(WxClipboardWindow, FormatsAndTextsComeBackExactly) {
  std::vector<uint8_t> bytes(100003);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7919) >> 3);
  bytes[0] = 0;
  bytes[bytes.size() - 1] = 0;
  ASSERT_EQ(ClipboardSetData(kClipboardFormatZarqMap, bytes.data(), bytes.size(), true), kClipboardDone);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  ASSERT_EQ(ClipboardSetData(kClipboardFormatSvg, svg.data(), svg.size(), false), kClipboardDone);
  std::vector<uint8_t> out;
  ASSERT_EQ(ClipboardGetData(kClipboardFormatZarqMap, out), kClipboardDone);
  EXPECT_EQ(out.size(), bytes.size());
  EXPECT_TRUE(out == bytes);
  ASSERT_EQ(ClipboardGetData(kClipboardFormatSvg, out), kClipboardDone);
  EXPECT_EQ(std::string(out.begin(), out.end()), svg);
  EXPECT_FALSE(ClipboardHasData(kClipboardFormatPng));
  EXPECT_EQ(ClipboardGetData(kClipboardFormatPng, out), kClipboardNoData);
  EXPECT_TRUE(out.empty());

  const std::u16string mixed = u"Zo\u00EB \u4E2D\u6587 \U0001F600 \u05E9\u05DC\u05D5\u05DD\ttab";
  ASSERT_EQ(ClipboardSetText(mixed.c_str()), kClipboardDone);
  EXPECT_TRUE(ClipboardHasText());
  EXPECT_FALSE(ClipboardHasData(kClipboardFormatZarqMap));
  std::u16string text;
  ASSERT_TRUE(ClipboardGetText(text));
  EXPECT_EQ(text, mixed);

  // Another program (here the toolkit directly) replaces the clipboard: a
  // later addition does not bring back what this program had there.
  ASSERT_EQ(ClipboardSetData(kClipboardFormatZarqMap, bytes.data(), 16, true), kClipboardDone);
  {
    wxClipboardLocker locker;
    ASSERT_TRUE(!!locker);
    wxTheClipboard->SetData(new wxTextDataObject("someone else"));
  }
  ASSERT_EQ(ClipboardSetData(kClipboardFormatSvg, svg.data(), svg.size(), false), kClipboardDone);
  EXPECT_FALSE(ClipboardHasData(kClipboardFormatZarqMap));
  EXPECT_TRUE(ClipboardHasData(kClipboardFormatSvg));
}
