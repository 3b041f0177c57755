/*
 * Connects the toolkit-neutral interfaces for window texts, dialogs, combos, lists, menus,
 * property sheets and message boxes to wx windows. InstallControls registers the control classes
 * and hands one static adapter per interface to its setter; from then on calls arrive with window
 * handles, which the adapters turn back into windows. The adapters have no data members: what they
 * report is read from the windows at each call. Where a control may be either the program's own or
 * a plain wx one, the program's own class is tried first and the wx class is the fallback.
 */
#include "controls/ControlServices.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "controls/ColorPicker.h"
#include "controls/Combo.h"
#include "controls/ControlClasses.h"
#include "controls/DialogBase.h"
#include "controls/PictureControls.h"
#include "controls/EditW.h"
#include "controls/Fonts.h"
#include "controls/MemoryWatch.h"
#include "controls/MessageLogWindow.h"
#include "controls/PickDialog.h"
#include "controls/PropertyPageFactory.h"
#include "controls/SmallControls.h"
#include "controls/UrlControl.h"
#include "controls/TreeSizeDialogs.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "controls/grid/Grid.h"
#include "controls/grid/GridWindow.h"
#include "document/base/DocumentServices.h"
#include "document/base/RuntimeObject.h"
#include "foundation/services/ControlSeam.h"
#include "foundation/services/DialogHelpers.h"
#include "foundation/services/ListMenuSeam.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

// ---------------------------------------------------------------------------
// Texts of wx windows

std::u16string GetWxWindowText(const wxWindow& window) {
  // The program's own controls come first because they hand over UTF-16 directly, with no wxString
  // in between. Of the wx windows, entry fields give their value, top-level windows their title
  // and the rest their label.
  if (auto* own = dynamic_cast<const CEditW*>(&window)) return own->GetTextW();
  if (auto* label = dynamic_cast<const CStaticW*>(&window)) return label->GetTextW();
  if (auto* combo = dynamic_cast<const CComboBase*>(&window)) return combo->GetTextW();
  wxString text;
  if (auto* edit = dynamic_cast<const wxTextCtrl*>(&window)) text = edit->GetValue();
  else if (auto* combo = dynamic_cast<const wxComboBox*>(&window)) text = combo->GetValue();
  else if (auto* top = dynamic_cast<const wxTopLevelWindow*>(&window)) text = top->GetTitle();
  else text = window.GetLabel();
  return FromWxString(text);
}

void SetWxWindowText(wxWindow& window, const std::u16string& text) {
  if (auto* own = dynamic_cast<CEditW*>(&window)) return own->SetTextW(text);
  if (auto* label = dynamic_cast<CStaticW*>(&window)) return label->SetTextW(text);
  if (auto* combo = dynamic_cast<CComboBase*>(&window)) return combo->SetTextW(text);
  const wxString value = ToWxString(text);
  // ChangeValue, unlike SetValue, sends no text event, so a text set by the program isn't taken
  // for typing by the user.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(&window)) edit->ChangeValue(value);
  else if (auto* combo = dynamic_cast<wxComboBox*>(&window)) combo->ChangeValue(value);
  else if (auto* top = dynamic_cast<wxTopLevelWindow*>(&window)) top->SetTitle(value);
  else window.SetLabel(value);
}

namespace {

// Every wx window takes UTF-16 text whole: each answers the private text
// messages as the program's own controls do.
class WxWindowTextHost final : public IWindowTextHost {
 public:
  intptr_t SendTextMessage(HWND handle, uint32_t message, uintptr_t wParam, void* lParam) override {
    wxWindow* window = ToWindow(handle);
    // A null lParam is refused for setting as well as for getting; clearing a text takes an empty
    // string.
    if (!window || !lParam) return 0;
    if (message == WM_ZQ_SETTEXTW) {
      SetWxWindowText(*window, static_cast<const char16_t*>(lParam));
      return 1;
    }
    if (message != WM_ZQ_GETTEXTW && message != WM_ZQ_GETTEXTALTW) return 0;
    // Without this test the capacity minus one below would wrap round to a huge number.
    if (wParam == 0) return 0;
    const std::u16string text = GetWxWindowText(*window);
    // wParam is the buffer's capacity in UTF-16 units, terminator included. For "Hello" and a
    // capacity of 4, n is 3: "Hel" and a zero are written and the answer is 4, as the terminator
    // is counted in the result.
    const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
    auto* out = static_cast<char16_t*>(lParam);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return static_cast<intptr_t>(n) + 1;
  }
  int32_t GetWindowTextA(HWND handle, char* out, int32_t size) override {
    if (!out || size <= 0) return 0;
    // Set before the window is looked up, so a handle without a window leaves an empty string in
    // the buffer.
    out[0] = 0;
    wxWindow* window = ToWindow(handle);
    if (!window) return 0;
    const std::string text = U16ToUtf8(GetWxWindowText(*window));
    // Here the size is in bytes of UTF-8 and the answer leaves out the terminator, unlike
    // SendTextMessage: "Hello" with size 4 writes "Hel" and a zero, and returns 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int32_t>(n);
  }
  int32_t GetWindowTextLengthA(HWND handle) override {
    wxWindow* window = ToWindow(handle);
    // The length in UTF-8 bytes, not characters, and without the terminator; a buffer for
    // GetWindowTextA needs one byte more.
    return window ? static_cast<int32_t>(U16ToUtf8(GetWxWindowText(*window)).size()) : 0;
  }
  bool SetWindowTextA(HWND handle, const char* text) override {
    wxWindow* window = ToWindow(handle);
    if (!window) return false;
    // A null text clears the window's text.
    SetWxWindowText(*window, Utf8ToU16(text ? text : ""));
    return true;
  }
};

// ---------------------------------------------------------------------------
// The dialog host

RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

// A handle that leads to no window is harmless in each call that takes one: setters do nothing,
// and queries answer false, 0, null, unchecked or an empty result.
class WxDialogHost final : public IDialogHost {
 public:
  bool IsWindowVisible(HWND h) override { return ToWindow(h) && ToWindow(h)->IsShown(); }
  // Asks for the window's own state. IsEnabled would also answer false for a child whose parent is
  // disabled.
  bool IsWindowEnabled(HWND h) override { return ToWindow(h) && ToWindow(h)->IsThisEnabled(); }
  void EnableWindow(HWND h, bool enable) override {
    if (wxWindow* w = ToWindow(h)) w->Enable(enable);
  }
  void ShowWindow(HWND h, bool show) override {
    if (wxWindow* w = ToWindow(h)) w->Show(show);
  }
  uint32_t GetStyle(HWND h) override {
    wxWindow* w = ToWindow(h);
    if (!w) return 0;
    // Put together from the window's present state, with just the bits tested here; nothing
    // remembers a style word passed earlier to SetStyle.
    uint32_t style = 0;
    if (w->IsShown()) style |= kStyleVisible;
    if (!w->IsTopLevel()) style |= kStyleChild;
    if (w->HasFlag(wxALIGN_RIGHT) || w->HasFlag(wxTE_RIGHT)) style |= kStyleRightAligned;
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) style |= box->Is3State() ? kStyleAuto3State : 3u;
    return style;
  }
  void SetStyle(HWND h, uint32_t style) override {
    // Only the visible bit can change on a made wx control; a check box's
    // kind is chosen when it is made.
    if (wxWindow* w = ToWindow(h)) w->Show((style & kStyleVisible) != 0);
  }
  int32_t GetButtonCheck(HWND h) override {
    wxWindow* w = ToWindow(h);
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
      switch (box->Get3StateValue()) {
        case wxCHK_CHECKED: return BST_CHECKED;
        case wxCHK_UNDETERMINED: return BST_INDETERMINATE;
        default: return BST_UNCHECKED;
      }
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue() ? BST_CHECKED : BST_UNCHECKED;
    if (auto* toggle = dynamic_cast<wxToggleButton*>(w)) return toggle->GetValue() ? BST_CHECKED : BST_UNCHECKED;
    // A control that is no check box, radio button or toggle button counts as unchecked.
    return BST_UNCHECKED;
  }
  void SetButtonCheck(HWND h, int32_t state) override {
    wxWindow* w = ToWindow(h);
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
      // The third state is set only on a box made with it, since wx doesn't accept it on a
      // two-state box. A two-state box given BST_INDETERMINATE falls to the other branch and ends
      // up unchecked.
      if (state == BST_INDETERMINATE && box->Is3State()) box->Set3StateValue(wxCHK_UNDETERMINED);
      else box->SetValue(state == BST_CHECKED);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
      radio->SetValue(state == BST_CHECKED);
    } else if (auto* toggle = dynamic_cast<wxToggleButton*>(w)) {
      toggle->SetValue(state == BST_CHECKED);
    }
  }
  void SetFocus(HWND h) override {
    if (wxWindow* w = ToWindow(h)) w->SetFocus();
  }
  RECT GetRectInParent(HWND h) override { return ToWindow(h) ? ToRect(ToWindow(h)->GetRect()) : RECT{}; }
  void MoveWindow(HWND h, const RECT& r) override {
    // The reverse of ToRect: a RECT holds edges and wx wants sizes, so left 10 and right 60 make a
    // width of 50.
    if (wxWindow* w = ToWindow(h)) w->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  int32_t GetTextWidth(HWND h, const char16_t* text) override {
    wxWindow* w = ToWindow(h);
    // Measured in the window's own font, so the result fits text shown in that same window.
    return w && text ? w->GetTextExtent(ToWxString(text)).GetWidth() : 0;
  }
  // Control numbers pass through FromWxId on the way out and ToWxId on the way in, so callers deal
  // in the program's own numbers.
  int32_t GetDlgCtrlID(HWND h) override { return ToWindow(h) ? FromWxId(ToWindow(h)->GetId()) : 0; }
  void SetDlgCtrlID(HWND h, int32_t id) override {
    if (wxWindow* w = ToWindow(h)) w->SetId(id == 0 ? wxID_ANY : ToWxId(id));
  }
  HWND CreateStaticAfter(HWND model, const char16_t* text, const RECT& r, int32_t id, uint32_t style) override {
    wxWindow* m = ToWindow(model);
    // The new label becomes a sibling of the model, so the model must have a parent. That parent
    // owns the label and destroys it with its other children.
    if (!m || !m->GetParent()) return nullptr;
    long wxStyle = (style & kStyleRightAligned) ? wxALIGN_RIGHT : 0;
    // Without wxST_NO_AUTORESIZE a later change of text would resize the label and lose the
    // rectangle asked for.
    auto* made = new wxStaticText(m->GetParent(), ToWxId(id), ToWxString(text),
                                  wxPoint(r.left, r.top), wxSize(r.right - r.left, r.bottom - r.top),
                                  wxStyle | wxST_NO_AUTORESIZE);
    // Taking over the model's font makes widths measured on the model with GetTextWidth hold for
    // the new label too.
    made->SetFont(m->GetFont());
    made->MoveAfterInTabOrder(m);
    return ToHandle(made);
  }
  std::vector<HWND> GetChildWindows(HWND parent) override {
    std::vector<HWND> out;
    // Direct children only; windows nested deeper are not listed.
    if (wxWindow* w = ToWindow(parent))
      for (wxWindow* child : w->GetChildren()) out.push_back(ToHandle(child));
    return out;
  }
  void* LoadWaitCursor() override {
    // Static because its address is handed out: it must outlive the call, and the caller must not
    // delete it. It is made on the first call, when the toolkit is in use.
    static wxCursor wait(wxCURSOR_WAIT);
    return &wait;
  }
};

// ---------------------------------------------------------------------------
// The control seam and the list and menu seam

HWND FindDialogItem(HWND dialog, int32_t controlId) {
  wxWindow* window = ToWindow(dialog);
  if (!window) return nullptr;
  // A control may have been made with the number as given or with its ToWxId form, so both are
  // tried, the plain number first. The second search is skipped when the two are equal.
  if (wxWindow* found = window->FindWindow(controlId)) return ToHandle(found);
  const int wxId = ToWxId(controlId);
  if (wxId != controlId)
    if (wxWindow* found = window->FindWindow(wxId)) return ToHandle(found);
  return nullptr;
}

HWND ResolveDialogItem(HWND dialog, int controlId) { return FindDialogItem(dialog, controlId); }

std::u16string PackedToWide(const char* packed) {
  std::u16string text;
  AppendPackedToWide(text, packed);
  return text;
}

class WxControlSeam final : public IControlSeam {
 public:
  int32_t ComboAddPackedItem(HWND combo, const char* packed, intptr_t data) override {
    // The program's own combos take the item as UTF-8 with its data as an integer; a wx list takes
    // a wxString and the same data as a client pointer. A window that is neither answers -1.
    if (CComboBase* own = CComboBase::FromHandle(combo))
      return own->AddItem(static_cast<uintptr_t>(data), U16ToUtf8(PackedToWide(packed)));
    // Dialogs not yet moved onto the program's combos keep wx's lists.
    auto* items = dynamic_cast<wxItemContainer*>(ToWindow(combo));
    if (!items) return -1;
    return items->Append(ToWxString(PackedToWide(packed)), reinterpret_cast<void*>(data));
  }
  void ComboResetContent(HWND combo) override {
    if (CComboBase* own = CComboBase::FromHandle(combo)) {
      own->ResetContent(false);
      return;
    }
    if (auto* items = dynamic_cast<wxItemContainer*>(ToWindow(combo))) items->Clear();
  }
  int32_t GridAddRowTexts(HWND grid, const char16_t* const* cells, int32_t count, const void* rowData) override {
    CGridWindow* window = CGridWindow::FromHandle(grid);
    if (!window || count <= 0 || !cells) return -1;
    // The grid keeps UTF-8; the cells arrive as UTF-16.
    std::vector<std::string> utf8(static_cast<size_t>(count));
    // The pointers in texts lead into the strings of utf8. Both vectors get their full size
    // beforehand, as growing utf8 in the loop could move its strings and leave earlier pointers
    // dangling. A null cell becomes an empty text, so cells "A" and null give "A" and "".
    std::vector<const char*> texts(static_cast<size_t>(count));
    for (int32_t c = 0; c < count; ++c) {
      utf8[static_cast<size_t>(c)] = U16ToUtf8(cells[c] ? std::u16string_view(cells[c]) : std::u16string_view());
      texts[static_cast<size_t>(c)] = utf8[static_cast<size_t>(c)].c_str();
    }
    return window->Grid().AddRowTexts(texts.data(), count, reinterpret_cast<uintptr_t>(rowData));
  }
  void GridEnsureColumns(HWND grid, int32_t n, int32_t flag) override {
    // A request for 0 or fewer columns is raised to 1.
    if (CGridWindow* window = CGridWindow::FromHandle(grid)) window->Grid().EnsureColumns(std::max(n, 1), flag != 0);
  }
  HWND GetDialogItem(HWND dialog, int32_t controlId) override { return FindDialogItem(dialog, controlId); }
};

class WxListMenuSeam final : public IListMenuSeam {
 public:
  bool ComboSetCurSel(HWND combo, int32_t index) override {
    if (CComboBase* own = CComboBase::FromHandle(combo)) {
      // -1 is accepted and means no selection. For a combo of 3 items the valid range is thus -1
      // to 2; anything else answers false and leaves the selection alone.
      if (index < -1 || index >= own->GetCount()) return false;
      own->SetCurSel(index);
      return true;
    }
    // The immutable base is enough for counting and selecting, and so also covers wx controls
    // whose items can't be added or removed.
    auto* items = dynamic_cast<wxItemContainerImmutable*>(ToWindow(combo));
    if (!items) return false;
    if (index < -1 || index >= static_cast<int32_t>(items->GetCount())) return false;
    items->SetSelection(index);
    return true;
  }
  int32_t ListAddItem(HWND list, const char* packed, intptr_t data) override {
    auto* items = dynamic_cast<wxListBox*>(ToWindow(list));
    if (!items) return -1;
    return items->Append(ToWxString(PackedToWide(packed)), reinterpret_cast<void*>(data));
  }
  // The HMENU is really the address of a wxMenu, not a native menu, so it is good only for code
  // that treats it as one. The caller owns it and releases it with DestroyMenu.
  HMENU CreatePopupMenu() override { return reinterpret_cast<HMENU>(new wxMenu); }
  bool AppendMenuItem(HMENU menu, uint32_t command, const char16_t* text) override {
    auto* m = reinterpret_cast<wxMenu*>(menu);
    if (!m) return false;
    // The command number is used as the wx id unchanged, without the ToWxId step that control
    // numbers go through.
    return m->Append(static_cast<int>(command), ToWxString(text)) != nullptr;
  }
  void DestroyMenu(HMENU menu) override { delete reinterpret_cast<wxMenu*>(menu); }
};

// ---------------------------------------------------------------------------
// The property sheet of a document object

class WxPropertySheetHost final : public IPropertySheetHost {
 public:
  int RunSheet(CZarqObject& object, uint32_t flags, void* parentWindow, void*) override {
    // The new-object bit is read and then removed, so that the tests below see only the rest. With
    // that bit alone, flags becomes 0 and AddPropertyPages gets true; with the bit and page number
    // 200, it gets false and the page of template 200 is opened first.
    const bool made = (flags & CZarqObject::kSheetForNewObject) != 0;
    flags &= ~CZarqObject::kSheetForNewObject;
    CPropertySheetBase sheet(static_cast<wxWindow*>(parentWindow));
    object.AddPropertyPages(&sheet, flags == 0);
    // An object that added no pages shows no sheet; the 0 is returned before any title is set.
    if (sheet.GetPageCount() == 0) return 0;
    if (made) sheet.SetTitleForNewObject(object);
    else sheet.SetTitleForObject(object);
    // The low 16 bits name the page to open by its template number; 0 leaves the choice to the
    // sheet.
    if (const uint32_t first = flags & 0xFFFF) sheet.SetActivePageByTemplate(first);
    return sheet.DoModal() == IDOK ? kSheetOk : kSheetCancel;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// The message box

long MessageBoxStyle(uint32_t type) {
  long style = 0;
  // The lowest four bits of the type select the buttons and the next four the icon. A button set
  // without a case here shows OK alone.
  switch (type & 0xF) {
    case MB_OKCANCEL: style = wxOK | wxCANCEL; break;
    case MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
    case MB_YESNO: style = wxYES_NO; break;
    case MB_RETRYCANCEL: style = wxOK | wxCANCEL; break;  // OK labelled Retry
    default: style = wxOK; break;
  }
  switch (type & 0xF0) {
    case MB_ICONERROR: style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
    case MB_ICONWARNING: style |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
    default: break;
  }
  // The second button as the default: No of Yes/No, else Cancel.
  if (type & MB_DEFBUTTON2) {
    // Yes/No is tested first because a Yes/No/Cancel box has both styles and its second button is
    // No: MB_YESNOCANCEL with MB_DEFBUTTON2 ends with wxNO_DEFAULT. A box with OK alone is left as
    // it is.
    if (style & wxYES_NO) style |= wxNO_DEFAULT;
    else if (style & wxCANCEL) style |= wxCANCEL_DEFAULT;
  }
  return style;
}

int MessageBoxAnswer(uint32_t type, int wxAnswer) {
  switch (wxAnswer) {
    // MessageBoxStyle shows Retry/Cancel as OK/Cancel, so the type is needed again here to turn OK
    // back into IDRETRY.
    case wxID_OK: return (type & 0xF) == MB_RETRYCANCEL ? IDRETRY : IDOK;
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_CANCEL: return IDCANCEL;
    default: return DefaultMessageBoxAnswer(type);
  }
}

void InstallControls() {
  // Saved grid layouts carry the moment the program started: a layout of
  // this run matches its columns by id, one of another run by key name.
  GridStartupStamp();
  // Factories registered before this call are kept by the class table, and those registered later
  // replace or add to it.
  RegisterControlClasses();
  // The setters below receive addresses, so the adapters are static and outlast this call. Calling
  // the function again hands over the same objects.
  static WxWindowTextHost texts;
  static WxDialogHost dialogs;
  static WxControlSeam controls;
  static WxListMenuSeam listsAndMenus;
  static WxPropertySheetHost sheets;
  SetWindowTextHost(&texts);
  SetDialogHost(&dialogs);
  SetControlSeam(&controls);
  SetListMenuSeam(&listsAndMenus);
  SetDialogItemResolver(&ResolveDialogItem);
  SetPropertySheetHost(&sheets);
  SetMessageBoxSink(&ShowWxMessageBox);
  SetMessageBoxRightToLeftProbe(&IsRightToLeftLayout);
  InstallMessageLogWindow();
  InstallFileDialogLayout();
  InstallEditWHooks();
  InstallColorControls();
  RegisterUrlControl();
  InstallPictureControls();
  InstallFonts();
  InstallMemoryWatch();
  InstallArrangeServices();
  InstallPropertyPages();
  InstallPickDialog();
}
