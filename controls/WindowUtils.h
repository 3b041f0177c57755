#pragma once
// Small window, thread and shell helpers that many windows share: key state,
// windows made for other threads, detached threads, the user's special
// folders, the open and save file dialogs with the program's filter format,
// the folder picker, toolbar buttons, and the placing of dialog controls by
// rectangle arithmetic (rectangles in the parent's client coordinates).
//
// GTK windows live on the main thread: a window "made in a thread" is made
// on the main thread for the thread that asks, which may then write to it
// through the thread-safe models the window follows (a log, for one).

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/FormatArgs.h"

class wxScrollBar;
class wxToolBar;
class wxSpinCtrl;
class wxWindow;
class IDrawDevice;
class wxDC;

// --- window texts

// Formats with the program's 8-bit directives ("#U", "%d"...) and sets the
// window's text; false when a directive did not match its argument (the
// text before it is still set).
bool SetWindowTextFormatV(wxWindow& window, const char* format, FormatArgs args);
template <class... Args>
bool SetWindowTextFormat(wxWindow& window, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return SetWindowTextFormatV(window, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
void ClearWindowText(wxWindow& window);

// --- key state at the moment of the call

bool IsKeyDown(int key);  // a wxKeyCode
bool IsShiftDown();
bool IsControlDown();
bool IsAltDown();

// --- threads

// Makes a window for the calling thread: on the main thread at once, from
// another thread on the main thread while the caller waits at most
// timeoutMs. Null when it was not made or the wait ran out; a making that
// has not started when the wait runs out never happens.
wxWindow* CreateWindowInThread(std::function<wxWindow*()> make, int timeoutMs = 60000);
// Ends such a window (from any thread; the window must still exist).
void EndWindowThread(wxWindow* window);
// Runs procedure(parameter) on a detached thread; false when no thread
// could be started.
bool StartThread(void (*procedure)(void*), void* parameter);

// --- the user's folders (from the XDG user folders; empty when unknown)

std::u16string GetDesktopFolderPath();
std::u16string GetDocumentsFolderPath();

// --- file dialogs

// The wildcard of a file dialog: "Name (*.ext)|*.ext|" for an extension,
// "Name (pattern)|pattern|" for an extension that starts with '*' (a
// pattern), nothing without one; then always "All Files (*.*)|*.*". A '|'
// in the filter name would split the list and is dropped.
wxString BuildFileFilter(std::u16string_view filterName, std::u16string_view extension);
// Whether a path can start a file dialog: a name without control
// characters whose folder, when it names one, exists. A dialog whose
// initial name cannot is opened with an empty name instead.
bool IsUsableInitialFileName(std::u16string_view path);
// The open or save dialog, owned by the active window; path in: the initial
// name, out: the chosen file. True when a file was chosen.
bool FileDialog(bool save, std::u16string& path, std::u16string_view title, std::u16string_view extension,
                std::u16string_view filterName);
inline bool BrowseOpenFile(std::u16string& path, std::u16string_view title, std::u16string_view extension,
                           std::u16string_view filterName) {
  return FileDialog(false, path, title, extension, filterName);
}
inline bool BrowseSaveFile(std::u16string& path, std::u16string_view title, std::u16string_view extension,
                           std::u16string_view filterName) {
  return FileDialog(true, path, title, extension, filterName);
}
bool BrowseOpenGedcomFile(std::u16string& path, std::u16string_view title);
bool BrowseForFolder(std::u16string& path, std::u16string_view title);
// The window a dialog of the program is owned by: the active top-level
// window, else the newest shown one that a modal run has not disabled, else
// the application's main window; never the Message Log or another tool
// window.
wxWindow* GetActiveOwnerWindow();

// Where a window of `size` opens over its owner: centred on the owner's
// client area, never higher than that area's top (the owner's title and
// menu bar stay in sight), and inside the work area; a window larger than
// the work area is made to fit it.
wxRect PlaceOverOwnerRect(const wxSize& size, const wxRect& ownerClient, const wxRect& workArea);
// Moves (and, where it must, shrinks) a top-level window to that place over
// `owner` (its parent's top-level window when null), on the display the
// owner is on.
void PlaceOverOwner(wxWindow& window, const wxWindow* owner = nullptr);
// Moves a top-level window to `rect` even where the toolkit believes it is
// there already: a window manager that places new windows by its own rule
// leaves them elsewhere without the toolkit knowing. For a window just
// shown (mapped), whose first place the window manager overrode.
void MovePlacedWindow(wxWindow& window, const wxRect& rect);
// Each time `window` is shown, the window manager's first placing of it
// (it may place new windows by rules of its own: top-left, over another
// window's title) is undone: the window goes back to `where()`, asked at
// that moment. Moves after that one, the user's, are left alone.
void KeepPlaceWhenShown(wxWindow& window, std::function<wxRect()> where);
// KeepPlaceWhenShown over `owner`'s client area, as PlaceOverOwner puts it.
void PlaceOverOwnerWhenShown(wxWindow& window, wxWindow* owner);
// Every file dialog of the program lays its file list out again once it is
// on the screen: the toolkit's chooser, opened on a folder it lists
// nothing of, keeps the column widths of its first layout, made before its
// side bar had its width, and its last column ("Modified") then sticks out
// past the dialog's right edge. Installed by InstallControls.
void InstallFileDialogLayout();
// Lays out now what was added to `window`'s top-level window since the
// toolkit last did: a window shown at once (a status text, which wx paints
// there and then) must not draw a new tab or page before it has a size.
void LayOutNow(wxWindow& window);
// Gives the keys to a frame that holds none of them: to its active
// document window where it has one (an MDI parent), else to the frame.
void GiveKeysToFrame(wxWindow& frame);
// The work area of the display that shows most of `window` (the first
// display's when it shows on none).
wxRect WorkAreaOf(const wxWindow* window);

// Places a scroll bar in `rect` of its parent; while the rectangle is
// smaller than the least size the toolkit draws a bar in, the bar is hidden
// instead (a smaller one makes GTK fail its own checks and draw nothing).
void PlaceScrollBar(wxScrollBar& bar, const wxRect& rect);
// That least size: the bar's thickness, and a length that holds its slider
// (GTK's own preferred length is below what its checks accept).
wxSize LeastScrollBarSize(const wxScrollBar& bar);

// --- toolbars

// The size a toolbar takes for its items (0 a separator, 6 pixels wide):
// extra spare buttons, each button width + 7, each separator 6; height
// button height + 7.
wxSize ToolbarFillSize(int buttonWidth, int buttonHeight, const int32_t* ids, int count, int extra);
void ToolbarEnableButton(wxToolBar& toolbar, int id, bool enable);
void ToolbarCheckButton(wxToolBar& toolbar, int id, bool check);
void ToolbarUncheckRange(wxToolBar& toolbar, int first, int last);
bool ToolbarIsButtonEnabled(const wxToolBar& toolbar, int id);
bool ToolbarIsButtonChecked(const wxToolBar& toolbar, int id);
void SpinSetRange(wxSpinCtrl& spin, int minimum, int maximum);
// A spin control of at least `width` pixels and never narrower than GTK
// draws its field and two buttons in (given less, GTK complains of the
// negative room left and the buttons are cut).
wxSpinCtrl* CreateSpinCtrl(wxWindow* parent, int id, int width, int minimum, int maximum, int initial);

// --- placing controls (rectangles in the parent's client coordinates)

struct WindowMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};
WindowMargins GetWindowMargins(const wxWindow& window);
int GetRightMargin(const wxWindow& window);
wxSize GetSizeToParentCorner(const wxWindow& window);
void ResizeWindowToFit(wxWindow& window, const WindowMargins& margins, int width, int height);
int StretchToParentRight(wxWindow& window, int margin);  // the change of width
// Lists of control ids end at 0.
void StretchControlsToParentRight(wxWindow& dialog, const int* ids, int margin);
void OffsetControls(wxWindow& dialog, const int* ids, int dx);
// Puts the controls at y = bottom - height; with the OK button (id 1) among
// them and a dialog wider than 600, the row moves so OK ends at the margin.
void MoveButtonRow(wxWindow& dialog, const int* ids, int rightMargin, int height, int dialogWidth, int bottom);
wxRect GetWindowRectInParent(const wxWindow& window);
void SetWindowRect(wxWindow& window, const wxRect& rect);
void MoveWindowTo(wxWindow& window, int x, int y);
int OffsetWindow(wxWindow& window, int dx, int dy);  // the new right edge
void SetWindowLeft(wxWindow& window, int left);
void SetWindowLeftRight(wxWindow& window, int left, int right);
void SetWindowRight(wxWindow& window, int right);
void SetWindowRightBottom(wxWindow& window, int right, int bottom);
int MoveWindowLeftTo(wxWindow& window, int x);   // the new right edge
int MoveWindowRightTo(wxWindow& window, int x);  // the new left edge
void MoveWindowTopLeftTo(wxWindow& window, int x, int y);
void MoveWindowTopRightTo(wxWindow& window, int right, int y);
void MoveWindowBottomRightTo(wxWindow& window, int right, int bottom);
int MoveWindowBottomTo(wxWindow& window, int x, int bottom, int* top);  // the right edge
void SetWindowHorizontalAndBottom(wxWindow& window, int bottom, int left, int right);
int MoveWindowAndNext(wxWindow& window, int x);  // the sibling's right edge
// Fits the first control to its text (+20 for its box) and puts the second
// and the control after it 5 pixels to its right.
void PlaceAfterFittedControl(wxWindow& dialog, int firstId, int secondId);

// Paints a window's client through our drawing device into a bitmap and
// shows the bitmap on the target (the paint handler's DC) at once, so the
// window never flickers.
void PaintThroughDevice(wxWindow& window, wxDC& target, const std::function<void(IDrawDevice&)>& paint);
