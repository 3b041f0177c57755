#pragma once
// The program's own combo boxes. A combo draws its face itself (an EditW
// field in edit mode, or a drawn text in list mode, and a drop button at the
// right) and shows its list in a popup holding a grid in drop-down mode, so
// that a list can have several columns, painted cells, sorting, completion
// while typing and a filtered list.
//
// One base, CComboBase, serves the classes "ComboGrid", "ComboW" and
// "EditLB"; "Country", "LineStyle" and "ArrowStyle" (ComboClasses.h) add
// their own set-up and drawing on top.
//
// Items: the owner adds rows (AddItem, 0x726) or, the first time the list
// drops down while empty, fills the item store it is handed with the fill
// notice (0x722). It is asked once; EmptyItems (0x723) lets the next opening
// ask again.
//
// Typing in an edit combo filters the list: in automatic-list mode ("EditLB",
// CBS_SIMPLE) the list is built from the stored items that begin with the
// typed text; in the other edit combos the rows that do not begin with it are
// hidden and a bold italic "Show All" row at the end brings them back.
// Comparisons fold case and accents.
//
// Everything the owner hears comes as one event, EVT_ZQ_COMBO, carrying the
// notice's code (CBN_* codes, 0x2AAD-0x2AB3, 0x722, 0x72B, 0x91F, 0x920);
// the handler's result (CComboEvent::result) is the owner's answer.
//
// Right to left: a combo is never mirrored (its drop button stays at the
// right) but draws its text right to left; its list follows the language.
//
// Main thread only.

#include <wx/control.h>
#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/grid/Grid.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WindowHandle.h"

class CEditW;
class CGridDropDown;
class CGridWindow;
class wxMenu;

// Creation styles.
inline constexpr uint32_t CBS_SIMPLE = 0x1;
inline constexpr uint32_t CBS_DROPDOWN = 0x2;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x3;
inline constexpr uint32_t CBS_OWNERDRAWFIXED = 0x10;
inline constexpr uint32_t CBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr uint32_t CBS_SORT = 0x100;
// "Country": start on the user's country.
inline constexpr uint32_t kCountryStartOnUser = 0x8000;

// The combo's flag word.
enum ComboFlag : uint32_t {
  kComboOpen = 0x1,
  kComboFiltering = 0x2,
  kComboAutoListMode = 0x4,
  kComboAutoListShown = 0x8,
  kComboNoButton = 0x10,
  kComboButtonPressed = 0x20,
  kComboOpenedByPress = 0x80,
  kComboMouseOverRow = 0x100,
  kComboWantsAllKeys = 0x200,
  kComboFilled = 0x400,
  kComboSorted = 0x800,
  kComboSettingText = 0x1000,
  kComboNoFocusFill = 0x2000,
  kComboNarrowButton = 0x4000,
};

// The combo's messages, each a method of CComboBase (0x729 is not used).
enum ComboMessage : uint32_t {
  CM_RELAYMOUSE = 0x720,
  CM_INVALIDATEFILTER = 0x721,
  CM_FILL = 0x722,
  CM_EMPTY = 0x723,
  CM_TYPINGREFRESH = 0x724,
  CM_SORT = 0x725,
  CM_ADDITEM = 0x726,
  CM_GETITEMTEXT = 0x727,
  CM_GETSELECTEDTEXT = 0x728,
  CM_SETCELLDELEGATE = 0x72A,
  CM_OWNERDRAWFACE = 0x72B,
  CM_GETDROPDOWN = 0x72C,
  CM_ADDCOLUMN = 0x72D,
  CM_REVERSECOLUMNS = 0x72E,
  CM_SETSAMPLECOLOUR = 0x934,
};

// Notice codes (CComboEvent::code).
enum ComboNotice : int32_t {
  CBN_SELCHANGE = 1,
  CBN_KILLFOCUS = 4,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  kComboNoticeFill = 0x722,         // record: ComboFillRecord
  kComboNoticeOwnerDraw = 0x72B,    // record: ComboFaceRecord
  kComboNoticeContextMenu = 0x91F,  // menu: the menu being built
  kComboNoticeCommand = 0x920,      // value: the command
  kComboNoticeEnter = 0x2AAD,
  kComboNoticeChar = 0x2AAE,        // value: the character; result 1 consumes
  kComboNoticeKey = 0x2AAF,         // value: the key code; result 1 consumes
  kComboNoticeSysKey = 0x2AB0,      // value: the key code; result 1 consumes
  kComboNoticeTextChanged = 0x2AB1,
  kComboNoticeFocusLeft = 0x2AB3,
};

// Items of the combo's context menu (wx menu ids; the program's numbers).
enum ComboCommand : int {
  kComboCmdCopyList = 4110,
  kComboCmdAutoBelow = 4111,
  kComboCmdAutoAbove = 4112,
  kComboCmdAutoNever = 4113,
};

// The process-wide position of automatic lists (for the run).
inline constexpr uint32_t kComboAutoAbove = 0x100;
inline constexpr uint32_t kComboAutoNever = 0x200;
uint32_t GetComboAutoListPosition();
void SetComboAutoListPosition(uint32_t choice);

// The items the owner fills: texts (UTF-8, several columns as a PackedText
// holds them) with a data word each, and an index by the first text.
class ComboItemStore {
 public:
  struct Item {
    std::string text;  // UTF-8
    uintptr_t data = 0;
  };
  // Appends an item; its index.
  int32_t Add(std::string_view utf8, uintptr_t data);
  void Clear() noexcept;
  int32_t Count() const noexcept { return static_cast<int32_t>(m_items.size()); }
  bool Empty() const noexcept { return m_items.empty(); }
  const Item& At(int32_t index) const { return m_items.at(static_cast<size_t>(index)); }
  // The first item with that text, -1 none.
  int32_t Find(std::string_view utf8) const;

 private:
  std::vector<Item> m_items;
  std::unordered_map<std::string, int32_t> m_index;
};

class CComboBase;

// 0x722: what the owner fills.
struct ComboFillRecord {
  CComboBase* combo = nullptr;
  int32_t controlId = 0;
  CGrid* grid = nullptr;
  ComboItemStore* store = nullptr;
};

// 0x72B: the face offered to the owner before its text is painted. A
// non-zero result means the owner painted it; textLength 0 suppresses the
// text.
struct ComboFaceRecord {
  CComboBase* combo = nullptr;
  int32_t controlId = 0;
  uint32_t style = 0;
  CGridDropDown* dropDown = nullptr;
  std::u16string text;
  int32_t textLength = 0;
  IDrawDevice* dc = nullptr;
  int64_t highlight = -1;  // COLORREF, -1 when the face is not highlighted
  RECT textRect{};
  bool disabled = false;
};

class CComboEvent : public wxCommandEvent {
 public:
  CComboEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
  wxEvent* Clone() const override { return new CComboEvent(*this); }

  int32_t code = 0;
  intptr_t value = 0;
  intptr_t result = 0;
  CComboBase* combo = nullptr;
  ComboFillRecord* fill = nullptr;
  ComboFaceRecord* face = nullptr;
  wxMenu* menu = nullptr;
};
wxDECLARE_EVENT(EVT_ZQ_COMBO, CComboEvent);

class CComboBase : public wxControl {
 public:
  // style: the CBS_* creation style (and class bits such as 0x8000).
  CComboBase(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~CComboBase() override;

  static CComboBase* FromHandle(HWND window);

  // --- the operations of the base, in their order
  // Sends a notice to the owner; its answer.
  virtual intptr_t SendToParent(CComboEvent& event);
  virtual void OpenDropDown();
  virtual void FillOnDropDown(bool keep);
  virtual void CloseDropDown(bool leaveFocus);
  // True when the key was consumed.
  virtual bool OnKey(int keyCode, bool shift, bool ctrl);
  // True when the character was consumed.
  virtual bool NotifyParent(char16_t character, bool ctrl = false);

  // --- state
  uint32_t Flags() const noexcept { return m_flags; }
  uint32_t Style() const noexcept { return m_style; }
  bool IsListMode() const noexcept { return (m_style & 3) == CBS_DROPDOWNLIST; }
  bool IsDropped() const noexcept { return (m_flags & kComboOpen) != 0; }
  CEditW* Edit() const noexcept { return m_edit; }
  CGridDropDown& DropDown() const noexcept { return *m_dropDown; }
  CGridWindow& GridWindow() const noexcept;
  CGrid& Grid() const noexcept;
  ComboItemStore& Store() noexcept { return m_store; }
  int32_t ShowAllRow() const noexcept;
  int32_t TextOffset() const noexcept { return m_textOffset; }

  // --- standard messages
  int32_t AddItem(uintptr_t data, std::string_view utf8);  // CB_ADDSTRING, 0x726
  int32_t GetCount() const;                                 // CB_GETCOUNT
  int32_t GetCurSel() const noexcept;                       // CB_GETCURSEL
  int32_t SetCurSel(int32_t row);                           // CB_SETCURSEL
  void ResetContent(bool keepText = false);                 // CB_RESETCONTENT
  uintptr_t GetItemData(int32_t row) const;                 // CB_GETITEMDATA
  bool SetItemData(int32_t row, uintptr_t data);            // CB_SETITEMDATA
  void ShowDropDown(bool show) { show ? OpenDropDown() : CloseDropDown(false); }
  // WM_SETTEXT / WM_GETTEXT (no change notice while setting).
  virtual void SetTextW(std::u16string_view text);
  virtual std::u16string GetTextW() const;
  // The row with that data becomes current and its text goes to the face
  // (grid message 10099); -1 none.
  int32_t SelectByData(uintptr_t data);

  // --- private messages
  ComboItemStore& InvalidateFilter() noexcept;           // 0x721
  void EmptyItems();                                     // 0x723
  void TypingRefresh(char16_t typed, bool filterAgain);  // 0x724
  void SortItems();                                      // 0x725
  std::string GetItemText(int32_t row) const;            // 0x727 (UTF-8; empty for none)
  std::string GetSelectedText() const;                   // 0x728
  void SetCellDelegate(CGridCallback* delegate);         // 0x72A (null: the combo's own)
  CGridDropDown* GetDropDownWindow() const noexcept { return m_dropDown; }  // 0x72C
  int32_t AddColumn(uint32_t widthWord);                 // 0x72D
  int32_t ReverseColumns();                              // 0x72E

  // --- the context menu: built as the user would see it, and its command
  std::unique_ptr<wxMenu> BuildContextMenu();
  void RunCommand(int command);

  // --- painting the face into a device (client coordinates)
  void PaintFace(IDrawDevice& dc);
  // The drop button (empty without one).
  RECT ButtonRect() const;
  // The font of the face, the edit and the list (0x91E for the face and
  // the edit alone: SetFaceFont).
  bool SetFont(const wxFont& font) override;
  void SetFaceFont(const wxFont& font);
  // Disabling closes the list.
  bool Enable(bool enable = true) override;
  // The face is drawn right to left (the language's direction by default).
  void SetRightToLeft(bool rtl);
  bool IsRightToLeft() const noexcept { return m_rtl; }

  // For the classes on top: the owner-drawn face asked of the control
  // itself first (true: painted, the owner is not asked).
  virtual bool DrawFace(ComboFaceRecord& record) { (void)record; return false; }
  // Cell preparation and painting when no delegate is set.
  virtual void PrepareCell(int32_t code, GridCellContext& cell) { (void)code, (void)cell; }
  virtual bool PaintCell(GridCellContext& cell) { (void)cell; return false; }

 protected:
  void CopyRowToFace(int32_t row);
  GridRow* GetCurSelRecord() const noexcept;
  void PlaceList(bool automatic);
  void Repaint() { Refresh(false); }
  // The list's columns of a set width widen to their widest text (never
  // narrower than they were made, nor wider than the screen allows), so
  // that a drop-down of several columns shows every text whole.
  void FitColumnsToContent();
  void WidenToColumns();

 private:
  class Callback;
  friend class Callback;
  class RowFilter;
  class OutsideClicks;

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnSizeNow();
  void OnFaceDown(wxMouseEvent& event);
  void OnFaceKey(wxKeyEvent& event);
  void OnFaceChar(wxKeyEvent& event);
  void OnEditKey(wxKeyEvent& event);
  void OnEditKeyUp(wxKeyEvent& event);
  void OnEditChar(wxKeyEvent& event);
  void OnEditText(wxCommandEvent& event);
  void OnFocusLost(wxFocusEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  bool IsPartOfCombo(const wxWindow* window) const;
  void MoveFocusOn(bool backward);
  void CloseSilently();
  void FocusFace();
  void RemoveTypingFilter();
  void ChooseRow(int32_t row);
  void EnsureColumn();
  void GiveStoreToGrid();
  bool SendSysKey(int keyCode, bool alt);
  intptr_t Notice(int32_t code, intptr_t value = 0);

  uint32_t m_flags = 0;
  uint32_t m_style = 0;
  CEditW* m_edit = nullptr;
  CGridDropDown* m_dropDown = nullptr;
  std::unique_ptr<Callback> m_callback;
  // While the list is open: a press anywhere outside the combo and its
  // list closes it (the list does not hold the mouse).
  std::unique_ptr<OutsideClicks> m_outside;
  CGridCallback* m_delegate = nullptr;
  ComboItemStore m_store;
  int32_t m_textOffset = 0;
  GridRow* m_current = nullptr;  // survives sorting and filtering
  std::u16string m_faceText;
  // Typing state.
  std::u16string m_filteredOn;
  bool m_filterValid = false;
  RowFilter* m_rowFilter = nullptr;  // owned by the grid's first column
  int32_t m_rowsShown = 0, m_rowsHidden = 0;
  GridRow* m_showAll = nullptr;
  bool m_rtl = false;
  bool m_dying = false;
  // The width words the list's columns were made with (by column number).
  std::vector<uint32_t> m_columnWords;
};

// The classes "ComboGrid" and "ComboW" (one class), "EditLB" (always
// CBS_SIMPLE).
CComboBase* CreateComboGrid(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize);
CComboBase* CreateComboW(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize);
CComboBase* CreateEditLB(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize);

// --- the small operations over a combo (a handle that is no combo answers
// -1, null or false)
int32_t ComboAddItemUtf8(HWND combo, const char* utf8, uintptr_t data);
int32_t ComboAddItemWide(HWND combo, std::u16string_view text, uintptr_t data);
std::u16string ComboGetSelectedText(HWND combo);
// A two-column list painted by the owner's callback: the 80-pixel column
// shows first; taller rows at 160 %.
void ComboSetupTwoColumns(HWND combo, CGridCallback* ownerCallback, bool tallerRows);
// The row with that data, or that text in the first column, becomes
// current; its index or -1.
int32_t ComboFindByData(HWND combo, uintptr_t data);
int32_t ComboFindByWindowText(HWND combo, std::u16string_view text);
