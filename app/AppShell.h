#pragma once
// What the layers below the application shell ask of it: the program's tick
// counter and flag word, the profile values of the application, and the
// calls into the view, the mouse tools, the status bar, the menus and the
// hyperlink launcher.
//
// The counter, the flag word and the profile are kept here. Everything else
// goes through IAppShell, which the application shell implements and
// installs with SetAppShell at start-up. Until a shell is installed (and in
// tests that install none) AppShell() answers every call the neutral way:
// nothing is shown or changed, questions get "no" (IsReadOnlyRefused 0,
// IsShiftDown false), CheckDiagramExtents lets a save go on, lookups give
// null, and opening a link reports that nothing could open it.
// RecordingAppShell (app/RecordingAppShell.h) is the implementation for
// tests.
//
// The shell and everything it is asked run on the user-interface thread,
// except the tick counter and the flag word, which any thread may read.

#include <cstdint>
#include <string>

#include "foundation/services/Messages.h"
#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

class CDrawObject;
class CGlobal;
class CIndividual;
class CMouseTool;
class CZarqDoc;
class CZarqView;
class PtrArray;
struct IWebBrowserApp;
// A menu of the program's menus (the controls give it meaning).
struct ZqMenu;
using MenuHandle = ZqMenu*;

// ---------------------------------------------------------------------------
// The program tick counter: advanced by the application timer every 250 ms;
// caches stamp the last use of their entries with it and compare ages.

inline constexpr uint32_t kProgramTickMilliseconds = 250;
uint32_t GetProgramTickCounter();
// The timer's step; returns the new count (it wraps around at 2^32).
uint32_t AdvanceProgramTickCounter();
// Ticks since the stamp. A stamp beyond the counter (the counter wrapped
// since) counts as the oldest possible.
uint32_t ProgramTickAge(uint32_t stamp);
// For tests and start-up.
void SetProgramTickCounter(uint32_t value);

// ---------------------------------------------------------------------------
// The application flag word, loaded from the settings at start-up.

enum : uint32_t {
  // Relation kind 27 drawn in black and kind 15 without its house glyph.
  kAppFlagPlainRelationMarks = 0x2000,
  // Grid lines off by default in new views.
  kAppFlagGridOffByDefault = 0x10000,
};
uint32_t GetAppFlags();
void SetAppFlags(uint32_t flags);

// ---------------------------------------------------------------------------
// Profile values of the application: the sections of the application's key
// in the settings store (foundation/Settings.h).

inline constexpr char kProfileSettings[] = "Settings";
// The colour dialog's 16 custom colours, 64 bytes.
inline constexpr char kProfileCustomColors[] = "CustomColors";
inline constexpr uint32_t kCustomColorsSize = 64;

// Reads the value into out only when it is exactly `size` bytes (else out is
// left as it was and false returned).
bool GetProfileBinary(const char* section, const char* entry, void* out, uint32_t size);
bool WriteProfileBinary(const char* section, const char* entry, const void* data, uint32_t size);
// A number (REG_DWORD); the default when missing.
int32_t GetProfileInt(const char* section, const char* entry, int32_t defaultValue);
bool WriteProfileInt(const char* section, const char* entry, int32_t value);
// A text; the default when missing.
std::u16string GetProfileString(const char* section, const char* entry, const char16_t* defaultValue);
bool WriteProfileString(const char* section, const char* entry, const char16_t* value);

// ---------------------------------------------------------------------------
// The shell's side

class IAppShell {
 public:
  virtual ~IAppShell() = default;

  // --- hyperlinks
  // The browser hosting the active view's document; never here (documents
  // are not hosted in browsers on this system).
  virtual IWebBrowserApp* GetActiveDocumentWebBrowser() { return nullptr; }
  // Opens a link target: a URL through the desktop, the program's own
  // document path (before a "?") opened or activated and the part after it
  // jumped to. With a view, the view is remembered as the source and, with
  // flag 2, the jump is recorded in the navigation history (flags 4 and 8,
  // back and forward, record nothing). 0 or the error.
  virtual uint32_t OpenHyperlink(const char16_t* target, uint32_t flags, CZarqView* view, const char16_t* location);

  // --- the view
  // The logical rectangle in device units, grown by a pixel on each side,
  // invalidated without erasing.
  virtual void InvalidateLogicalRect(CZarqView* view, const RECT& rect) {}
  // Makes the object the selection (or adds it) and updates the view.
  virtual void SelectObject(CZarqView* view, CDrawObject* object, bool add) {}
  // When the document is protected against changes, shows message 64 or 68
  // and returns 1 (the caller stops); else 0.
  virtual int IsReadOnlyRefused(CZarqView* view) { return 0; }
  // Starts the new freehand shape command (765).
  virtual void OnNewShapeFreehand(CZarqView* view) {}
  // The document's data object of the view.
  virtual CGlobal* GetData(CZarqView* view) { return nullptr; }
  // Selects the drawn objects of the list on the current page, else switches
  // to the page of the first one and selects those there; repaints.
  virtual void SelectAffected(CZarqView* view, const PtrArray& objects) {}
  virtual void ScrollToSelection(CZarqView* view) {}
  virtual void ClearSelection(CZarqView* view) {}
  // The centre of the view's client area, in logical units.
  virtual POINT GetClientCenter(CZarqView* view) { return POINT{}; }
  // The selection tool becomes current and moves the selected objects.
  virtual void BeginMoveSelection(CZarqView* view) {}
  // The per-object layout pass of the current page, once.
  virtual void PreparePageObjects(CZarqView* view) {}
  // Ends in-place editing of a text; false when the editor refuses.
  virtual bool EndInPlaceEditing(CZarqView* view) { return true; }
  // Refreshes the view after a layout changed the positions.
  virtual void RefreshAfterLayout(CZarqView* view) {}
  virtual void RepaintActiveView() {}
  // 0 when the person has no other appearance; otherwise the next (0) or
  // previous (1) appearance is selected and scrolled into view.
  virtual int GoToNextAppearance(CZarqView* view, CIndividual* individual, int direction) { return 0; }

  // --- mouse tools
  virtual void SetCurrentTool(CZarqView* view, CMouseTool* tool) {}
  // Releases the mouse and returns to the selection tool.
  virtual void RestoreDefaultTool(CZarqView* view) {}
  // The program's own cursor (link creation).
  virtual void SetResourceCursor(int cursorId) {}

  // --- status bar and keyboard
  virtual void SetStatusText(const char16_t* text) {}
  virtual bool IsShiftDown() { return false; }

  // --- menus
  // Submenu n of the program's shared context menu.
  virtual MenuHandle GetContextMenu(int submenu) { return nullptr; }
  // Merges submenu n at the start of the menu.
  virtual void InsertContextMenuAtTop(MenuHandle menu, int submenu) {}
  // Appends the items of source to target.
  virtual void MergeMenu(MenuHandle target, MenuHandle source) {}
  // Attaches a submenu under the item with the command identifier.
  virtual void AttachSubmenu(MenuHandle menu, uint32_t commandId, MenuHandle submenu) {}

  // --- arranging and saving
  // Lays out the individuals and families of every page (mode 3); long.
  virtual void AutoArrange(CGlobal* tree, int page, int mode) {}
  // The quick placement for very large trees and "Skip AutoArrange".
  virtual void SimpleArrangement(CGlobal* tree, int page) {}
  // Whether a save may go on with the page's extents (asks the user when a
  // page is wider or taller than 65535 units).
  virtual bool CheckDiagramExtents(CGlobal* tree, int page) { return true; }
  // The program's open/save/new counters and settings after an open or save.
  virtual void WriteApplicationCounters() {}
  // Writes the table layout's column set of every object type as
  // "TableLayout\Columns.%s" (WriteTableLayoutColumns); called by
  // SaveSettingsBlock after the other saved settings.
  virtual void SaveTableLayoutColumns() {}

  // --- the table window of a document
  virtual void ShowTableLayout(CZarqDoc* doc, const PtrArray& objects, int page) {}
  // Hides it, remembering whether it was visible; RestoreTableLayout shows it
  // again when it was.
  virtual void HideTableLayout(CZarqDoc* doc) {}
  virtual void RestoreTableLayout(CZarqDoc* doc) {}
  // After undo or redo, with the changed objects.
  virtual void RefreshTableLayout(CZarqDoc* doc, const PtrArray& changed) {}
  virtual void DestroyTableLayout(CZarqDoc* doc) {}

  // --- Problem Spotter
  virtual void ProblemSpotterModifiedChanged(CZarqDoc* doc, bool modified) {}
  virtual void ProblemSpotterViewsUpdated(CZarqDoc* doc) {}
  virtual void ProblemSpotterDocumentClosed(CZarqDoc* doc) {}
};

// Installs the shell (null: none); returns the previous one.
IAppShell* SetAppShell(IAppShell* shell);
// The installed shell, or the neutral one.
IAppShell& AppShell();

// ---------------------------------------------------------------------------
// Calls built on the shell

// A link from a place: UTF-8 texts widened, then OpenHyperlink.
uint32_t OpenHyperlinkFrom(const char* placeName, uint32_t flags, CZarqView* view, const char* linkText);
// A text opened as a link: decoded from its PackedText, "http://" put in
// front when it has no scheme. Nothing (0) for an empty text.
uint32_t OpenUrlMarked(const char* packed);
// The same with a window's text (trimmed).
uint32_t OpenUrlFromWindowText(HWND window);
// "mailto:" put in front unless the text begins with it; nothing (0) for an
// empty text.
uint32_t SendMailTo(const char* packed);
// A text in the status bar (UTF-8; null as empty).
void SetStatusTextA(const char* text);
// Formats with the program's directives ("#W", "#U", "%d", ...) and shows
// the text; a directive that does not match its argument ends the text.
void StatusPrintfV(const char* format, FormatArgs args);
template <class... Args>
void StatusPrintf(const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  StatusPrintfV(format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

