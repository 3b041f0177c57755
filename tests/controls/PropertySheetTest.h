#pragma once
// Property sheets in window tests: a window fixture with a document, running
// an object's sheet modally (`body` acts inside its modal run as a user
// would, and a sheet the body leaves open is cancelled), finding its pages,
// and what a user does to the pages' controls, as the controls' own events.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CatalogueWindows.h"
#include "controls/DialogBase.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "document/Global.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/dates/DateSettings.h"
#include "objects/DocumentHooks.h"
#include "support/ModalDialogs.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace sheettest {

// Runs `show`, which opens a sheet modally, with `body` inside the sheet's
// modal run; answers what `show` answers.
inline int RunModalSheet(const std::function<int()>& show, const std::function<void(CPropertySheetBase&)>& body) {
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    testsupport::PumpEvents(30);
    body(*sheet);
    testsupport::PumpEvents(20);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return show();
}

// The object's sheet; answers the sheet's answer (kSheetOk, kSheetCancel).
inline int RunSheet(wxWindow* parent, CZarqObject& object, const std::function<void(CPropertySheetBase&)>& body) {
  return RunModalSheet([&] { return object.ShowProperties(0, parent, nullptr); }, body);
}

// The sheet's first page of that class, built (pages are built when first
// shown; a test that reaches into a page unseen gets it as a first showing
// would leave it), or null.
template <class Page>
Page* FindPage(CPropertySheetBase& sheet) {
  for (int i = 0; i < sheet.GetPageCount(); ++i)
    if (auto* page = dynamic_cast<Page*>(sheet.GetPage(i))) {
      sheet.BuildPage(i);
      return page;
    }
  return nullptr;
}

// The sheet's first page of that class brought to the front, or null.
template <class Page>
Page* ShowPage(CPropertySheetBase& sheet, int pumps = 20) {
  Page* page = FindPage<Page>(sheet);
  if (page) {
    page->ActivateSelf();
    testsupport::PumpEvents(pumps);
  }
  return page;
}

// All the sheet's pages of that class, in page order.
template <class Page>
std::vector<Page*> PagesOf(CPropertySheetBase& sheet) {
  std::vector<Page*> pages;
  for (int i = 0; i < sheet.GetPageCount(); ++i)
    if (auto* page = dynamic_cast<Page*>(sheet.GetPage(i))) {
      sheet.BuildPage(i);
      pages.push_back(page);
    }
  return pages;
}

// A click on the button `id` of the window; with `mustBeEnabled` a
// disabled button fails the test instead.
inline void Press(wxWindow& window, int id, bool mustBeEnabled = false) {
  wxWindow* button = window.FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  if (mustBeEnabled) { ASSERT_TRUE(button->IsEnabled()) << "button " << id; }
  wxCommandEvent press(wxEVT_BUTTON, id);
  press.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(press);
}

// Typing into a text field or combo: the keys reach the field first (a
// date field notes the typing), then the field holds the text.
inline void TypeKeys(wxWindow* control, const std::string& text) {
  ASSERT_NE(control, nullptr);
  auto* combo = dynamic_cast<wxComboBox*>(control);
  auto* edit = dynamic_cast<wxTextCtrl*>(control);
  ASSERT_TRUE(combo || edit) << "control " << control->GetId() << " takes no text";
  for (char c : text) {
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = static_cast<unsigned char>(c);
    key.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(key);
  }
  if (combo) combo->SetValue(wxString::FromUTF8(text));
  else edit->SetValue(wxString::FromUTF8(text));
}

// Typing over a text field: its value changes with one text event.
inline void SetText(wxWindow* control, const std::string& text) {
  ASSERT_NE(control, nullptr);
  auto* edit = dynamic_cast<wxTextCtrl*>(control);
  ASSERT_NE(edit, nullptr);
  edit->SetValue(wxString::FromUTF8(text));
}

// The focus leaves the control.
inline void Leave(wxWindow* control) {
  wxFocusEvent leave(wxEVT_KILL_FOCUS, control->GetId());
  leave.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(leave);
}

// Chooses the row of a list (a choice or a combo) whose data is the value;
// with `notify`, the list tells its page as the user's click does.
inline void Choose(wxWindow* control, intptr_t value, bool notify = true) {
  ASSERT_NE(control, nullptr);
  auto* items = dynamic_cast<wxItemContainer*>(control);
  ASSERT_NE(items, nullptr);
  for (unsigned i = 0; i < items->GetCount(); ++i)
    if (reinterpret_cast<intptr_t>(items->GetClientData(i)) == value) {
      items->SetSelection(static_cast<int>(i));
      if (!notify) return;
      const bool isChoice = dynamic_cast<wxChoice*>(control) != nullptr;
      wxCommandEvent chosen(isChoice ? wxEVT_CHOICE : wxEVT_COMBOBOX, control->GetId());
      chosen.SetEventObject(control);
      chosen.SetInt(static_cast<int>(i));
      control->GetEventHandler()->ProcessEvent(chosen);
      return;
    }
  FAIL() << "no item of value " << value << " in " << control->GetId();
}

// A click on the check box (it flips) or radio button (it is set) `id`, as
// the toolkit reports it; with `mustBeEnabled` a disabled one fails the test.
inline void ClickBox(wxWindow& window, int id, bool mustBeEnabled = false) {
  wxWindow* control = window.FindWindow(id);
  ASSERT_NE(control, nullptr) << id;
  if (mustBeEnabled) { ASSERT_TRUE(control->IsEnabled()) << "control " << id; }
  if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
    box->SetValue(!box->GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    click.SetEventObject(radio);
    click.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(click);
  } else {
    FAIL() << "control " << id << " is no box";
  }
}

// A shown frame and an empty document with the document model installed;
// by default also fixed English dates and the grid catalogue windows with
// the program's cell editors (another test may have taken them away). A
// fixture installs hooks of its own in InstallHooks and puts them back in
// RestoreHooks.
class SheetWindowTest : public testsupport::SettingsWindowTest {
 protected:
  explicit SheetWindowTest(const char* title, bool fixedDates = true, bool catalogueWindows = true)
      : m_title(title), m_fixedDates(fixedDates), m_catalogueWindows(catalogueWindows) {}

  void SetUp() override {
    SettingsWindowTest::SetUp();
    if (IsSkipped()) return;
    if (m_fixedDates) {
      SetDateLocaleId("en_US");
      UseFixedDateSettings(savedDates, false);
    }
    InstallDocumentModel();
    if (m_catalogueWindows) {
      previousWindows = SetCatalogueWindows(&GetGridCatalogueWindows());
      SetGridEditorMaker(&MakeGridEditorWindow);
    }
    InstallHooks();
    frame = new wxFrame(nullptr, wxID_ANY, m_title, wxDefaultPosition, wxSize(400, 300));
    frame->Show();
    doc = std::make_unique<CGlobal>();
  }
  void TearDown() override {
    doc.reset();
    if (frame) frame->Destroy();
    testsupport::PumpEvents(10);
    if (!IsSkipped()) {
      SetRightToLeftLayout(false);
      RestoreHooks();
      if (m_catalogueWindows) SetCatalogueWindows(previousWindows);
      if (m_fixedDates) SetDateSettings(savedDates);
    }
    SettingsWindowTest::TearDown();
  }
  virtual void InstallHooks() {}
  virtual void RestoreHooks() {}

  // The object in the document, its history starting from it.
  template <class T>
  T* Add(T* object) {
    doc->AddToLists(object);
    object->TakeSnapshot();
    return object;
  }
  int RunSheet(CZarqObject& object, const std::function<void(CPropertySheetBase&)>& body) {
    return sheettest::RunSheet(frame, object, body);
  }
  template <class Page>
  static Page* FindPage(CPropertySheetBase& sheet) {
    return sheettest::FindPage<Page>(sheet);
  }

  DateSettings savedDates;
  wxFrame* frame = nullptr;
  std::unique_ptr<CGlobal> doc;
  ICatalogueWindows* previousWindows = nullptr;

 private:
  const char* m_title;
  bool m_fixedDates;
  bool m_catalogueWindows;
};

}  // namespace sheettest
