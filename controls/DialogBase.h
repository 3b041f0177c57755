#pragma once
// The bases of every dialog, property page and property sheet of the
// program: CDialogBase over wxDialog, CPropertyPageBase over a page panel and
// CPropertySheetBase over wxPropertySheetDialog. They add what the whole
// program relies on:
//  - the open-window list: every dialog and sheet object from the end of its
//    constructor to the start of its destructor, whether or not its window
//    exists (pages are reached through their sheet); and the open-sheet
//    chain, newest sheet first, for nested sheets;
//  - right-to-left layout of every window when the current language is
//    written right to left;
//  - translation of every dialog from the dictionary by its template number
//    (localisation/DialogTable.h, controls/Translation.h);
//  - control helpers that read and write control texts as UTF-16, UTF-8 or
//    PackedText, numbers, check states, places and sizes;
//  - for sheets: a read-only mode, translated page titles in UTF-16, pages of
//    custom tags and records, a title built from a dictionary message.
//
// Dialog layouts are not templates: a dialog builds its controls with wx
// sizers in CreateControls, giving each control the identifier its binding
// table names (IDOK and IDCANCEL are wx's OK and Cancel buttons). The window
// is made at the first DoModal or CreateModeless and lives as long as the
// object. Everything here runs on the main thread.

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/FormatArgs.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

class CDocObject;
class IRuntimeObject;
class wxBookCtrlBase;
class wxButton;

// --- layout direction

// True for the languages written right to left ("HE", "AR", "FA", any case).
bool IsRightToLeftLanguageCode(const char* code);
// The layout of windows opened from now on; the language selection sets it.
void SetRightToLeftLayout(bool rightToLeft);
bool IsRightToLeftLayout();
// Gives a window and all its children the current layout direction.
void ApplyRtlLayout(wxWindow& window);

// --- the open-window list (dialogs and sheets, oldest first)

const PtrArray& GetOpenWindowList();

// The private message by which a dialog starts its slow work after it shows.
inline constexpr int WM_ZQ_DEFERRED_INIT = 0x919;
// Control identifiers the helpers know.
inline constexpr int32_t kLogControlId = 2064;
inline constexpr int32_t IDHELP = 9;

// wx's identifier of a dialog result or button (IDOK -> wxID_OK...), and back.
int ToWxId(int id);
int FromWxId(int id);

// The control helpers of dialogs and pages; each takes a control identifier
// of the window. Texts go through the program's window-text layer, so that
// they also work for the program's own controls.
class CDialogItems {
 public:
  CDialogItems(wxWindow& window, uint32_t templateId) : m_window(window), m_templateId(templateId) {}
  virtual ~CDialogItems() = default;

  uint32_t GetTemplateId() const { return m_templateId; }
  HWND Handle() const;

  wxWindow* GetItem(int32_t id) const;
  wxWindow* GetRichTextItem(int32_t id) const;
  wxWindow* GetRichTextItemWithTabs(int32_t id) const;
  wxWindow* ShowLogItem() const;
  wxWindow* ShowLogItemCleared() const;
  // The check state, but 0 unless the box is both visible and enabled.
  int32_t IsItemChecked(int32_t id) const;

  bool SetItemTextPacked(int32_t id, const char* packed) const;
  bool SetItemTextWide(int32_t id, const char16_t* text) const;
  bool SetItemTextUtf8(int32_t id, const char* utf8) const;
  bool SetItemTextFormatV(int32_t id, const char* format, FormatArgs args) const;
  template <class... Args>
  bool SetItemTextFormat(int32_t id, const char* format, const Args&... args) const {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
    return SetItemTextFormatV(id, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
  }
  // Shows the control's own text, kept in `own` (read from the control the
  // first time, while `own` is empty), as "own (suffix)"; a null or empty
  // suffix shows the own text alone. Repeated calls never pile up suffixes.
  bool SetItemTextWithSuffix(int32_t id, TextBuffer& own, const char16_t* suffix) const;
  bool SetItemInt(int32_t id, int32_t value) const;
  // value / scale with 6 significant digits.
  bool SetItemScaled(int32_t id, int32_t value, int32_t scale) const;
  bool SetItemThousandths(int32_t id, int32_t value) const { return SetItemScaled(id, value, 1000); }
  // Reads up to 60 characters as a number; stores number x scale truncated
  // and returns true. Text that is not a number, or a product outside the
  // 32-bit range, returns false and leaves out alone.
  bool GetItemScaled(int32_t id, int32_t& out, int32_t scale) const;
  bool GetItemThousandths(int32_t id, int32_t& out) const { return GetItemScaled(id, out, 1000); }

  int32_t GetItemTextWide(int32_t id, char16_t* out, int32_t units) const;
  int32_t GetItemTextWideTrimmed(int32_t id, char16_t* out, int32_t units) const;
  // Re-reads the trimmed text into buffer; true when it differs from what
  // the buffer held.
  bool ItemTextChanged(int32_t id, char16_t* buffer, int32_t units) const;
  int32_t GetItemTextUtf8(int32_t id, char* out, int32_t bytes) const;
  int32_t GetItemText8(int32_t id, char* out, int32_t bytes) const { return GetItemTextUtf8(id, out, bytes); }
  const char16_t* GetItemTextToBuffer(int32_t id, TextBuffer& buffer) const;
  const char16_t* GetItemTextToBufferTrimmed(int32_t id, TextBuffer& buffer) const;
  // True when the control holds nothing but blanks and tabs (its first 32
  // characters are read).
  bool IsItemEmpty(int32_t id) const;

  void FocusItem(int32_t id) const;
  void EnableItem(int32_t id, bool enable = true) const;
  void DisableItem(int32_t id) const { EnableItem(id, false); }
  // ids: a list ended by 0.
  void EnableItems(const int32_t* ids, bool enable) const;
  // Enables control a when control b holds text, else disables it.
  bool EnableItemIfText(int32_t a, int32_t b) const;
  // hide: hidden and disabled; else shown and enabled.
  void HideItem(int32_t id, bool hide = true) const;
  void HideItems(const int32_t* ids, bool hide = true) const;
  // Width = the text's width in the dialog font + 2 + 20 (Tight: + 2; a
  // right-aligned static keeps its right edge).
  void FitItemToText(int32_t id) const;
  void FitItemToTextTight(int32_t id) const;
  // Fits a to its text and puts b's left edge 5 pixels right of a.
  void PlaceItemRightOf(int32_t a, int32_t b) const;
  // Moves a control without resizing it so that the named edge or corner is
  // at the given client coordinates; returns the opposite edge's coordinate
  // (the bottom-left form also gives the new top).
  int32_t MoveItemLeftTo(int32_t id, int32_t x) const;
  int32_t MoveItemRightTo(int32_t id, int32_t x) const;
  int32_t MoveItemTo(int32_t id, int32_t x, int32_t y) const;
  int32_t MoveItemRightTopTo(int32_t id, int32_t x, int32_t y) const;
  int32_t MoveItemBottomLeftTo(int32_t id, int32_t x, int32_t y, int32_t* top = nullptr) const;
  int32_t MoveItemBottomRightTo(int32_t id, int32_t x, int32_t y) const;
  RECT GetChildRect(int32_t id) const;
  void SetSpinRange(int32_t id, int32_t low, int32_t high) const;
  // The data of the selected item of a combo or choice; null when none.
  void* GetComboSelectedData(int32_t id) const;
  void SetUrlItem(int32_t id, const char16_t* text, const char16_t* target) const;
  void SetUrlItemTarget(int32_t id, const char16_t* target) const;
  // The Cancel button shows this dialog's text of "btnClose"; Make also
  // focuses it.
  void SetCancelCloseText() const;
  void MakeCancelClose() const;
  // The dictionary text of a key for this window's template (UTF-8) or null.
  const char* GetText(const char* key) const;
  void SetAppIcon() const;
  void LinkColorItem(int32_t colour, int32_t a) const { LinkColorItems(colour, a, 0, 0); }
  void LinkColorItems(int32_t colour, int32_t a, int32_t b, int32_t c) const;
  void SetColorItemValue(int32_t id, uint32_t colour) const;

  // Live retranslation. Remember notes what the translation just gave the
  // controls of the template's keys; Retranslate gives them the current
  // texts again, but a control whose text changed since (the window wrote
  // a text of its own there) keeps it. A window never remembered is
  // translated whole. Returns how many controls changed.
  void RememberTranslatedTexts();
  int RetranslateItems();

 private:
  int32_t MoveItem(int32_t id, int32_t left, int32_t top) const;

  wxWindow& m_window;
  uint32_t m_templateId;
  bool m_remembered = false;
  std::vector<std::pair<int32_t, std::u16string>> m_translatedTexts;
};

class CDialogBase : public wxDialog, public CDialogItems {
 public:
  explicit CDialogBase(uint32_t templateId, wxWindow* parent = nullptr);
  ~CDialogBase() override;
  CDialogBase(const CDialogBase&) = delete;
  CDialogBase& operator=(const CDialogBase&) = delete;

  // Makes the window when it does not exist, initialises it and runs it
  // modally; returns the result (IDOK, IDCANCEL or what EndDialog gave),
  // -1 when the window could not be made or an exception ended the run (it
  // is written to the Message Log).
  int DoModal();
  // Makes the window (when needed), initialises and shows it without a modal
  // run; false when it could not be made.
  bool CreateModeless();
  void EndDialog(int result);
  void EndDialogOk() { EndDialog(IDOK); }
  void EndDialogCancel() { EndDialog(IDCANCEL); }
  // Called from OnInitDialog when the dialog's start-up work is slow: the
  // work (OnDeferredInit) runs once after the dialog has shown; a dialog
  // closed before then never runs it.
  void PostDeferredInit();
  bool IsModalRun() const { return IsModal(); }
  bool IsMade() const { return m_made; }

  // "Refresh your own texts": the language's texts changed while the dialog
  // is open. The default translates the controls again by the template's
  // keys (see RetranslateItems) and the caption, unless the dialog has
  // given itself another title since. A dialog that builds texts of its own
  // overrides it, calls this and rewrites them.
  virtual void RetranslateTexts();

 protected:
  // Builds the controls and sizers; the window exists.
  virtual void CreateControls() {}
  // Runs each time the dialog is about to show; the default translates it.
  virtual bool OnInitDialog() { return OnInitDialogTranslated(); }
  // Translates the controls by the template number (the caption too; the
  // caption button is added) and returns true.
  bool OnInitDialogTranslated();
  virtual void OnDeferredInit() {}

 private:
  bool MakeWindow();
  void OnDeferredEvent(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);
  void QueueDeferredInit();
  void OnButton(wxCommandEvent& event);

  wxWindow* m_owner;
  // The title the last translation gave the window (see RetranslateTexts).
  wxString m_translatedCaption;
  bool m_captionTranslated = false;
  bool m_made = false;
  bool m_deferredPosted = false;
  bool m_deferredQueued = false;
  bool m_painted = false;
  wxTimer m_deferredTimer;
};

class CPropertySheetBase;

class CPropertyPageBase : public wxPanel, public CDialogItems {
 public:
  explicit CPropertyPageBase(uint32_t templateId);
  ~CPropertyPageBase() override;

  // The read-only flag, copied from the sheet when the page is added.
  bool IsReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  CPropertySheetBase* GetSheet() const { return m_sheet; }
  // Presses a button of the sheet (IDOK, IDCANCEL) / OK.
  void PressSheetButton(int button);
  void PressSheetOk() { PressSheetButton(IDOK); }
  // Makes this page the sheet's current page.
  void ActivateSelf();
  // The page's window exists (a tab of its sheet).
  bool IsMade() const { return m_made; }
  // Its controls exist and were loaded: the page was shown at least once
  // (or built by BuildPage). Pages are built when first shown, so a sheet
  // of many pages opens as fast as its first page.
  bool IsBuilt() const { return m_built; }

  // "Refresh your own texts" of a built page (see CDialogBase); the default
  // translates its controls again.
  virtual void RetranslateTexts();

 protected:
  virtual void CreateControls() {}
  virtual bool OnInitDialog() { return OnInitDialogTranslated(); }
  // Translates the controls (a page has no caption of its own).
  bool OnInitDialogTranslated();
  // Called when the sheet ends with OK: false keeps the sheet open.
  virtual bool OnApply() { return true; }

 private:
  friend class CPropertySheetBase;
  bool MakeWindow(CPropertySheetBase& sheet, wxBookCtrlBase& book);
  void Build();
  void OnSize(class wxSizeEvent& event);

  CPropertySheetBase* m_sheet = nullptr;
  bool m_readOnly = false;
  bool m_made = false;
  bool m_built = false;
};

class CPropertySheetBase : public wxPropertySheetDialog {
 public:
  // view: the view whose read-only state the sheet takes (null: none).
  explicit CPropertySheetBase(wxWindow* parent = nullptr, bool viewReadOnly = false);
  ~CPropertySheetBase() override;
  CPropertySheetBase(const CPropertySheetBase&) = delete;
  CPropertySheetBase& operator=(const CPropertySheetBase&) = delete;

  bool IsReadOnly() const { return m_readOnly; }
  // Only before pages are added: they copy the flag.
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

  // Pages are heap objects; the sheet owns them from here on.
  // Copies the read-only flag into the page; its tab shows the dictionary
  // caption of its template when there is one.
  void AddPageTranslated(CPropertyPageBase* page);
  // Under an explicit title (UTF-8 / PackedText).
  void AddPageWithTitle(CPropertyPageBase* page, const char* utf8Title);
  void AddPageWithTitlePacked(CPropertyPageBase* page, const char* packedTitle);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  // The page object, built or not (see IsBuilt).
  CPropertyPageBase* GetPage(int index) const;
  // Builds a page of a made sheet without showing it, as its first showing
  // would; the page, or null when there is none or the sheet is not made.
  CPropertyPageBase* BuildPage(int index);
  int GetPageIndex(const CPropertyPageBase* page) const;
  // The title of a page's tab (UTF-16).
  std::u16string GetPageTitle(int index) const;
  // One page per custom-tag group of the object's collection; groups without
  // tags get none. The AndActivate form adds a page for every group and
  // makes the page of `index` (counted from the first custom-tag page)
  // current.
  int AddCustomTagPages(void* view, IRuntimeObject& object);
  int AddCustomTagPagesAndActivate(void* view, IRuntimeObject& object, int index);
  // Shared page sets of object sheets: Pictures and Sources (and the custom
  // tags, and References).
  void AddRecordPages(void* view, IRuntimeObject& object);
  void AddRecordPagesWithReferences(void* view, IRuntimeObject& object);
  void AddSourcePagesWithReferences(void* view, IRuntimeObject& object);

  // --- titles (UTF-16, complete whatever the window can show)
  void SetTitleWide(const char16_t* text);
  void SetTitleUtf8(const char* text);
  void SetTitleFromCommand(uint32_t command);
  // The dictionary message formatted with the name as its one argument (of
  // the kind the options say); an empty name is replaced by the fallback.
  void SetTitleFromMessage(uint32_t id, uint32_t options, const char* name, const char* fallback);
  void SetTitleFromMessage(uint32_t id, uint32_t options, const char16_t* name, const char16_t* fallback);
  // "{0} Properties" / "New {0}" with the object's collection name.
  void SetTitleForObject(const CDocObject& object);
  void SetTitleForNewObject(const CDocObject& object);
  void SetTitleForDocument(const char* packedName, const char* packedFallback);
  void SetTitleForName(const char16_t* name);
  const char16_t* GetTitleWide() const;
  // The tabs' titles again: the dictionary caption of each page's template
  // (else the title it was added with), explicit titles as given.
  void SetTabTitles();

  // "Refresh your own texts": the buttons, the title (when it came from a
  // command or a message), the tabs and every built page, last to first.
  virtual void RetranslateTexts();
  bool IsMade() const { return m_made; }

  // Makes the page of that template current; nothing when there is none.
  void SetActivePageByTemplate(uint32_t templateId);
  void SetActivePage(int index);
  int GetActivePageIndex() const;
  // Deletes every page object and empties the page list.
  void DeletePages();

  // Makes the window (pages included) and runs it modally: IDOK, IDCANCEL or
  // -1. A wait cursor shows while the window is made.
  int DoModal();
  bool DoModalIsOk() { return DoModal() == IDOK; }
  void EndDialog(int result);

  // True when at least two sheets are open (this one opened from a page of
  // another).
  static bool IsNestedSheetOpen();
  static CPropertySheetBase* GetNewestSheet();
  CPropertySheetBase* GetNextOpenSheet() const { return m_nextSheet; }

 protected:
  // The fixed order of a sheet's initialisation: layout direction of the
  // sheet and its tabs, OK disabled when read-only, the buttons translated,
  // the pages made, their titles written, the caption button added.
  virtual bool OnInitDialog();

 private:
  struct PageEntry {
    CPropertyPageBase* page;
    std::u16string title;
    bool explicitTitle;
    bool fitted;  // laid out in the room the book gave it
  };
  bool MakeWindow();
  void OnOk(wxCommandEvent& event);
  void OnPageChanged(class wxBookCtrlEvent& event);
  // A shown sheet grows (within the screen) so that the page, given `have`,
  // gets the room it needs: false when it cannot grow.
  bool GrowToFit(CPropertyPageBase& page, const wxSize& have);
  friend class CPropertyPageBase;
  // Adds a made page's tab; builds it when it is the one shown.
  void AddMadePage(CPropertyPageBase* page, const wxString& title);

  CPropertySheetBase* m_nextSheet = nullptr;
  TextBuffer m_title;
  std::u16string m_titleText;
  // Sets the title again in the current language; empty for a title given
  // as text.
  std::function<void()> m_titleSource;
  bool m_readOnly = false;
  std::vector<PageEntry> m_pages;
  wxWindow* m_owner;
  bool m_made = false;
  int m_initialPage = 0;
};
