/*
 * Gathers the helpers that dialogs and frames use for window texts, key states, threads, file
 * dialogs, toolbars, placement and painting. Most are small free functions on a window they don't
 * own; the geometry ones read its rectangle in parent coordinates, compute a new one and set it,
 * often returning an edge from which the caller places the next control. State is kept only where
 * events arrive later: the record shared with a waiting thread, the rectangle armed between show
 * and move, and the hooks installed once per run. GTK functions are looked up by name at run time,
 * and the work that needs them is left out when one is not found. Window creation and destruction
 * asked for on another thread are queued to the main thread.
 */
#include "controls/WindowUtils.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/modalhook.h>
#include <wx/mdi.h>
#include <wx/filedlg.h>
#include <wx/scrolbar.h>
#include <wx/spinctrl.h>
#include <wx/thread.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "foundation/drawing/CairoDevice.h"
#include "platform/CairoCanvas.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "platform/UserFolders.h"

// ---------------------------------------------------------------------------
// Texts and keys

bool SetWindowTextFormatV(wxWindow& window, const char* format, FormatArgs args) {
  // The buffer counts its length in bytes, so half of it is the number of UTF-16 units. The text
  // is set even when formatting reports failure: the window then shows whatever was produced,
  // possibly nothing, and the caller learns of it from the result.
  TextBuffer text;
  const bool ok = AppendFormatToWideV(text, format, args);
  SetWxWindowText(window, text.GetLength() ? std::u16string(text.GetWideChars(), text.GetLength() / 2) : u"");
  return ok;
}

void ClearWindowText(wxWindow& window) { SetWxWindowText(window, u""); }

bool IsKeyDown(int key) { return wxGetKeyState(static_cast<wxKeyCode>(key)); }
bool IsShiftDown() { return wxGetKeyState(WXK_SHIFT); }
bool IsControlDown() { return wxGetKeyState(WXK_CONTROL); }
bool IsAltDown() { return wxGetKeyState(WXK_ALT); }

// ---------------------------------------------------------------------------
// Threads

namespace {

// Shared by the thread that waits and the call queued to the main thread. Both hold it through a
// shared_ptr because either may finish last: after a timeout the queued call still has to read the
// cancelled flag. The other fields are read and written under the lock.
struct PendingWindow {
  std::mutex lock;
  std::condition_variable made;
  // At most one of done and cancelled becomes true: each side tests the other's flag under the
  // lock before setting its own.
  bool done = false;
  bool cancelled = false;
  wxWindow* window = nullptr;
};

}  // namespace

// Runs make on the main thread and hands its window back to the calling thread. Null means no
// maker, no application object, a timeout before the maker began, or a maker that itself returned
// null.
wxWindow* CreateWindowInThread(std::function<wxWindow*()> make, int timeoutMs) {
  if (!make) return nullptr;
  // The main thread must not wait here: the queued call runs from its own event loop, which would
  // stand still until the timeout.
  if (wxIsMainThread()) return make();
  if (!wxTheApp) return nullptr;
  auto pending = std::make_shared<PendingWindow>();
  wxTheApp->CallAfter([pending, make = std::move(make)] {
    // The lock stays held while the window is made, so a waiter whose time runs out meanwhile
    // cannot cancel halfway and leave a window that nobody knows of.
    std::lock_guard<std::mutex> hold(pending->lock);
    if (pending->cancelled) return;
    pending->window = make();
    pending->done = true;
    pending->made.notify_all();
  });
  std::unique_lock<std::mutex> hold(pending->lock);
  // The timeout limits the wait for the maker to start, not its whole run. If it expires while
  // make is running, wait_for must first get the lock back, then finds done set and returns the
  // window. A negative timeout counts as 0.
  if (!pending->made.wait_for(hold, std::chrono::milliseconds(std::max(0, timeoutMs)), [&] { return pending->done; })) {
    pending->cancelled = true;
    return nullptr;
  }
  return pending->window;
}

// Off the main thread the destruction is only queued, so the window still exists when this
// returns, and nothing else may destroy it before the queued call runs.
void EndWindowThread(wxWindow* window) {
  if (!window) return;
  if (wxIsMainThread()) {
    window->Destroy();
    return;
  }
  if (wxTheApp) wxTheApp->CallAfter([window] { window->Destroy(); });
}

// The thread is detached and cannot be joined, so whatever parameter points to must stay valid for
// as long as the procedure uses it. The result tells only whether the thread started.
bool StartThread(void (*procedure)(void*), void* parameter) {
  if (!procedure) return false;
  try {
    std::thread(procedure, parameter).detach();
    return true;
  } catch (const std::system_error&) {
    // std::thread throws system_error when the system cannot start another thread; callers get
    // false instead of the exception.
    return false;
  }
}

// ---------------------------------------------------------------------------
// Folders

namespace {

// Looks up the XDG user folder called name. If there is no entry, the result is the fallback below
// the home folder, or the home folder itself when fallback is null, as for the documents folder.
// Without a home folder the result is empty.
std::u16string UserFolder(const char* name, const char* fallback) {
  const std::string home = userfolders::HomeFolder();
  if (home.empty()) return {};
  std::string folder = userfolders::ReadXdgUserFolder(userfolders::UserConfigFolder(), home, name);
  if (folder.empty()) folder = fallback ? home + "/" + fallback : home;
  return Utf8ToU16(folder);
}

}  // namespace

std::u16string GetDesktopFolderPath() { return UserFolder("DESKTOP", "Desktop"); }
std::u16string GetDocumentsFolderPath() { return UserFolder("DOCUMENTS", nullptr); }

// ---------------------------------------------------------------------------
// File dialogs

wxString BuildFileFilter(std::u16string_view filterName, std::u16string_view extension) {
  // The bar separates the parts of a wx filter string, so one inside the name or extension would
  // shift all the parts after it. "GEDCOM Files" with "ged" gives "GEDCOM Files (*.ged)|*.ged|All
  // Files (*.*)|*.*"; an extension that begins with a star is taken as a finished pattern.
  std::u16string name(filterName);
  name.erase(std::remove(name.begin(), name.end(), u'|'), name.end());
  std::u16string ext(extension);
  ext.erase(std::remove(ext.begin(), ext.end(), u'|'), ext.end());
  wxString filter;
  if (!ext.empty()) {
    const wxString n = ToWxString(name), e = ToWxString(ext);
    if (ext.front() == u'*') filter << n << " (" << e << ")|" << e << "|";
    else filter << n << " (*." << e << ")|*." << e << "|";
  }
  filter << "All Files (*.*)|*.*";
  return filter;
}

// Tells whether a file dialog can start from this path. Empty texts and texts with control
// characters are refused; a bare file name is accepted, and a path with a folder part needs that
// folder to exist.
bool IsUsableInitialFileName(std::u16string_view path) {
  if (path.empty()) return false;
  for (char16_t c : path)
    if (c < 0x20 || c == 0x7F) return false;
  const std::filesystem::path p(U16ToUtf8(path));
  if (!p.has_parent_path()) return true;
  // With an error code, is_directory answers false for a folder it cannot query instead of
  // throwing.
  std::error_code error;
  return std::filesystem::is_directory(p.parent_path(), error);
}

// Picks the owner for a dialog: the active top-level window if there is one, otherwise the last
// enabled one in wx's list, otherwise the application's top window, which may be null.
wxWindow* GetActiveOwnerWindow() {
  wxWindow* newest = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    if (!top || !top->IsShown() || top->IsBeingDeleted()) continue;
    // The log and other tool windows float beside the user's work: a box
    // they owned would open over the log rather than where the user is.
    if (top == GetMessageLogWindow() || top->HasFlag(wxFRAME_TOOL_WINDOW)) continue;
    if (top->IsActive()) return top;
    // A window that a modal run disabled is not the one the user is in.
    if (top->IsEnabled()) newest = top;
  }
  if (newest) return newest;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Centres a box of the given size over the owner and keeps it on the work area. A 400 x 300 box
// over a client area at (100, 100) of 800 x 600 goes to (300, 250). A box taller than the owner
// starts at the owner's top, so its title is not pushed above it, while a wider one sticks out on
// both sides.
wxRect PlaceOverOwnerRect(const wxSize& size, const wxRect& ownerClient, const wxRect& workArea) {
  wxRect r(wxPoint(), size);
  r.width = std::min(r.width, workArea.width);
  r.height = std::min(r.height, workArea.height);
  r.x = ownerClient.x + (ownerClient.width - r.width) / 2;
  r.y = std::max(ownerClient.y, ownerClient.y + (ownerClient.height - r.height) / 2);
  // Onto the work area; its top-left corner wins over the owner's client
  // top when the two disagree.
  r.x = std::max(workArea.x, std::min(r.x, workArea.GetRight() + 1 - r.width));
  // GetBottom is the last row inside the rectangle, hence the + 1 to get the edge. The outer max
  // comes last so that the top-left corner stays on the work area.
  r.y = std::max(workArea.y, std::min(r.y, workArea.GetBottom() + 1 - r.height));
  return r;
}

// Falls back to the first display when the window is null or on no display, and to a fixed
// rectangle when no display is reported, so callers get a usable area in each case.
wxRect WorkAreaOf(const wxWindow* window) {
  int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  if (display == wxNOT_FOUND) display = 0;
  if (static_cast<unsigned>(display) >= wxDisplay::GetCount()) return wxRect(0, 0, 1024, 768);
  return wxDisplay(static_cast<unsigned>(display)).GetClientArea();
}

namespace {

// Where `window` goes over `owner`, which is on screen.
wxRect PlaceOverShownOwner(const wxWindow& window, const wxWindow& owner) {
  const wxRect client(owner.ClientToScreen(wxPoint(0, 0)), owner.GetClientSize());
  return PlaceOverOwnerRect(window.GetSize(), client, WorkAreaOf(&owner));
}

}  // namespace

// A null owner means the top-level window above the parent. An owner that is not shown has no
// useful place on screen, so the window is then centred in the work area, which stands in for the
// owner's client area.
void PlaceOverOwner(wxWindow& window, const wxWindow* owner) {
  if (!owner) owner = window.GetParent() ? wxGetTopLevelParent(window.GetParent()) : nullptr;
  if (owner && owner->IsShown()) {
    window.SetSize(PlaceOverShownOwner(window, *owner));
    return;
  }
  const wxRect work = WorkAreaOf(owner ? owner : &window);
  window.SetSize(PlaceOverOwnerRect(window.GetSize(), work, work));
}

void MovePlacedWindow(wxWindow& window, const wxRect& rect) {
  // The toolkit asks the window manager for a move only when the position
  // it keeps changes: a step aside first makes the second request a change.
  window.SetSize(rect.x + 1, rect.y, rect.width, rect.height);
  window.SetSize(rect);
}

// Puts the window back once per showing if it is moved elsewhere. The show event stores the wanted
// place, and the first move event after it compares and corrects; hiding clears the stored place.
// An empty rectangle from where means no correction. The handlers are bound to the window itself
// and so end with it.
void KeepPlaceWhenShown(wxWindow& window, std::function<wxRect()> where) {
  auto armed = std::make_shared<wxRect>();
  window.Bind(wxEVT_SHOW, [&window, armed, where](wxShowEvent& event) {
    event.Skip();
    if (event.GetEventObject() != &window) return;
    *armed = event.IsShown() ? where() : wxRect();
  });
  window.Bind(wxEVT_MOVE, [&window, armed](wxMoveEvent& event) {
    event.Skip();
    if (armed->IsEmpty()) return;
    // The place is copied and the stored one cleared before moving, because MovePlacedWindow
    // causes move events of its own, which would otherwise come back here.
    const wxRect place = *armed;
    *armed = wxRect();
    if (window.GetPosition() != place.GetPosition()) MovePlacedWindow(window, place);
  });
}

// The owner may be destroyed before the window is shown, hence the weak reference. With the owner
// gone or hidden, the window's current rectangle is used and its place is kept.
void PlaceOverOwnerWhenShown(wxWindow& window, wxWindow* owner) {
  if (!owner) return;
  wxWeakRef<wxWindow> weakOwner(owner);
  KeepPlaceWhenShown(window, [&window, weakOwner] {
    if (!weakOwner || !weakOwner->IsShown()) return window.GetRect();
    return PlaceOverShownOwner(window, *weakOwner);
  });
}

namespace {

#ifdef __WXGTK__
// The toolkit's calls, looked up by name: wx offers no size for its native
// file dialog (it ignores SetSize there).
using WindowSizeFn = void (*)(void*, int*, int*);
using WindowResizeFn = void (*)(void*, int, int);
using ConnectFn = unsigned long (*)(void*, const char*, void (*)(void*, void*), void*, void*, int);
using DisconnectFn = unsigned (*)(void*, int, unsigned, unsigned, void*, void*, void*);

// Gives null when the running process has no such symbol, so a result has to be tested before it
// is called. The function type is taken on trust and must match the C declaration.
template <typename Fn>
Fn Toolkit(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

// On the chooser's first mapping: one pixel narrower is a new size, which
// the toolkit lays out afresh, the file list's columns included. Once: the
// handler leaves with it.
void RelayOutOnMap(void* window, void*) {
  static const auto size = Toolkit<WindowSizeFn>("gtk_window_get_size");
  static const auto resize = Toolkit<WindowResizeFn>("gtk_window_resize");
  static const auto disconnect = Toolkit<DisconnectFn>("g_signal_handlers_disconnect_matched");
  if (disconnect) disconnect(window, 1 << 3 /* G_SIGNAL_MATCH_FUNC */, 0, 0, nullptr,
                             reinterpret_cast<void*>(&RelayOutOnMap), nullptr);
  int width = 0, height = 0;
  if (!size || !resize) return;
  size(window, &width, &height);
  // The size test leaves a chooser alone that has no real size yet, and keeps the new width at 1
  // or more.
  if (width > 1 && height > 0) resize(window, width - 1, height);
}
#endif

class FileDialogLayout final : public wxModalDialogHook {
 protected:
  // Called by wx before a modal dialog runs. wxID_NONE lets the dialog go on as usual; another
  // value would be taken as its answer and the dialog would not appear.
  int Enter(wxDialog* dialog) override {
#ifdef __WXGTK__
    static const auto connect = Toolkit<ConnectFn>("g_signal_connect_data");
    if (dynamic_cast<wxFileDialog*>(dialog) && dialog->GetHandle() && connect)
      connect(dialog->GetHandle(), "map", &RelayOutOnMap, nullptr, nullptr, 0);
#else
    (void)dialog;
#endif
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

#ifdef __WXGTK__
using WidgetWindowFn = void* (*)(void*);
using WindowDimensionFn = int (*)(void*);
using EmissionHookFn = int (*)(void* hint, unsigned count, const void* values, void* data);

// Under a window manager that tells the frame's extents, wx realizes a
// top-level window before showing it, at a placeholder size of 2 x 1, and
// shows it once the extents are known. The toolkit then hands that
// placeholder to the window's contents while it waits for the window
// manager's answer: a menu bar or tool bar is laid out in 2 pixels and the
// toolkit complains of negative space. Given the window's own size as soon
// as it is realized, the contents are laid out once, at a size they fit.
int SizeRealizedTopLevel(void*, unsigned count, const void* values, void*) {
  static const auto object = Toolkit<void* (*)(const void*)>("g_value_get_object");
  static const auto surface = Toolkit<WidgetWindowFn>("gtk_widget_get_window");
  static const auto width = Toolkit<WindowDimensionFn>("gdk_window_get_width");
  static const auto height = Toolkit<WindowDimensionFn>("gdk_window_get_height");
  static const auto resize = Toolkit<WindowResizeFn>("gdk_window_resize");
  // Returning 1 keeps the emission hook installed, here as at the end; 0 would remove it.
  if (count < 1 || !object || !surface || !width || !height || !resize) return 1;
  void* widget = object(values);  // the first value: the widget realized
  for (wxWindow* window : wxTopLevelWindows) {
    if (window->GetHandle() != widget) continue;
    void* drawn = surface(widget);
    const wxSize size = window->GetSize();
    // Only a surface still at placeholder size is changed, and only when the wx window already has
    // a larger size to give it.
    if (drawn && width(drawn) <= 2 && height(drawn) <= 2 && size.x > 2 && size.y > 2) resize(drawn, size.x, size.y);
    break;
  }
  return 1;  // stays for every later window
}

// An emission hook on the widget class's "realize" signal sees widgets of all kinds, so the
// handler itself picks out the top-level windows.
void InstallFirstShowSize() {
  static const auto lookup = Toolkit<unsigned (*)(const char*, unsigned long)>("g_signal_lookup");
  static const auto widgetType = Toolkit<unsigned long (*)()>("gtk_widget_get_type");
  static const auto addHook =
      Toolkit<unsigned long (*)(unsigned, unsigned, EmissionHookFn, void*, void (*)(void*))>(
          "g_signal_add_emission_hook");
  static const auto classRef = Toolkit<void* (*)(unsigned long)>("g_type_class_ref");
  if (!lookup || !widgetType || !addHook || !classRef) return;
  // A signal exists once its class does: before the first window it may not.
  classRef(widgetType());
  if (const unsigned realize = lookup("realize", widgetType()))
    addHook(realize, 0, &SizeRealizedTopLevel, nullptr, nullptr);
}
#endif

}  // namespace

// Safe to call repeatedly: the static flag lets only the first call register the hooks. The hook
// object is static because wx keeps a pointer to it.
void InstallFileDialogLayout() {
  static FileDialogLayout hook;
  static bool registered = false;
  if (registered) return;
  registered = true;
  hook.Register();
#ifdef __WXGTK__
  InstallFirstShowSize();
#endif
}

// Carries out the layout GTK has pending for the whole top-level window, not just the given one,
// so that sizes read next are current. It does nothing for a window that is not shown or has no
// native handle.
void LayOutNow(wxWindow& window) {
#ifdef __WXGTK__
  static const auto checkResize = Toolkit<void (*)(void*)>("gtk_container_check_resize");
  wxWindow* top = wxGetTopLevelParent(&window);
  if (checkResize && top && top->GetHandle() && top->IsShown()) checkResize(top->GetHandle());
#else
  (void)window;
#endif
}

// In an MDI frame the active child gets the focus; a frame without one, or of another kind, takes
// it itself.
void GiveKeysToFrame(wxWindow& frame) {
  wxWindow* target = &frame;
  if (auto* parent = dynamic_cast<wxMDIParentFrame*>(&frame))
    if (wxMDIChildFrame* child = parent->GetActiveChild()) target = child;
  target->SetFocus();
}

// The toolkit's best size, with at least 64 device-independent pixels along the direction of the
// bar.
wxSize LeastScrollBarSize(const wxScrollBar& bar) {
  wxSize least = bar.GetBestSize();
  const int length = bar.FromDIP(64);
  if (bar.IsVertical()) least.y = std::max(least.y, length);
  else least.x = std::max(least.x, length);
  return least;
}

// Hides the bar when the rectangle is empty or shorter than the least length, since it could not
// be drawn properly there. Only the length along the bar is tested, not its thickness. A hidden
// bar comes back with the next rectangle that fits.
void PlaceScrollBar(wxScrollBar& bar, const wxRect& rect) {
  const wxSize least = LeastScrollBarSize(bar);
  const bool horizontal = !bar.IsVertical();
  const bool fits = rect.width > 0 && rect.height > 0 && (horizontal ? rect.width >= least.x : rect.height >= least.y);
  if (!fits) {
    if (bar.IsShown()) bar.Hide();
    return;
  }
  bar.SetSize(rect);
  if (!bar.IsShown()) bar.Show();
}

// The path is both the starting point and the result; it is written only after the user accepts,
// so cancelling leaves it as it was.
bool FileDialog(bool save, std::u16string& path, std::u16string_view title, std::u16string_view extension,
                std::u16string_view filterName) {
  // A name GTK's chooser cannot start from opens it empty, not failing.
  const std::u16string initial = IsUsableInitialFileName(path) ? path : std::u16string();
  const std::filesystem::path p(U16ToUtf8(initial));
  const long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  wxFileDialog dialog(GetActiveOwnerWindow(), ToWxString(title), wxString::FromUTF8(p.parent_path().string()),
                      wxString::FromUTF8(p.filename().string()), BuildFileFilter(filterName, extension), style);
  if (dialog.ShowModal() != wxID_OK) return false;
  wxString chosen = dialog.GetPath();
  // The default extension goes to a name typed without one.
  if (save && !extension.empty() && extension.front() != u'*' && !chosen.empty() &&
      wxString(chosen).AfterLast('/').Find('.') == wxNOT_FOUND)
    chosen << "." << ToWxString(extension);
  path = FromWxString(chosen);
  return true;
}

// Clears the path first, so the dialog starts without a suggestion and a cancelled call leaves the
// path empty, unlike FileDialog by itself.
bool BrowseOpenGedcomFile(std::u16string& path, std::u16string_view title) {
  path.clear();
  return FileDialog(false, path, title, u"ged", u"GEDCOM Files");
}

// The path passed in is the folder the dialog starts from; it is replaced only when the user
// accepts.
bool BrowseForFolder(std::u16string& path, std::u16string_view title) {
  wxDirDialog dialog(GetActiveOwnerWindow(), ToWxString(title), ToWxString(path),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  path = FromWxString(dialog.GetPath());
  return true;
}

// ---------------------------------------------------------------------------
// Toolbars

wxSize ToolbarFillSize(int buttonWidth, int buttonHeight, const int32_t* ids, int count, int extra) {
  // An id of 0 is a separator 6 wide, and a button takes its width + 7; extra adds room for that
  // many more buttons. Ids {5, 0, 6} with buttons 24 wide and extra 1 give 31 + 31 + 6 + 31 = 99.
  // With null ids only the extra room counts.
  int width = extra * (buttonWidth + 7);
  for (int i = 0; ids && i < count; ++i) width += ids[i] == 0 ? 6 : buttonWidth + 7;
  return wxSize(width, buttonHeight + 7);
}

void ToolbarEnableButton(wxToolBar& toolbar, int id, bool enable) { toolbar.EnableTool(id, enable); }
void ToolbarCheckButton(wxToolBar& toolbar, int id, bool check) { toolbar.ToggleTool(id, check); }
// Both ends belong to the range, and ids that have no tool on this bar are skipped.
void ToolbarUncheckRange(wxToolBar& toolbar, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (toolbar.FindById(id)) toolbar.ToggleTool(id, false);
}
bool ToolbarIsButtonEnabled(const wxToolBar& toolbar, int id) { return toolbar.GetToolEnabled(id); }
bool ToolbarIsButtonChecked(const wxToolBar& toolbar, int id) { return toolbar.GetToolState(id); }
void SpinSetRange(wxSpinCtrl& spin, int minimum, int maximum) { spin.SetRange(minimum, maximum); }

wxSpinCtrl* CreateSpinCtrl(wxWindow* parent, int id, int width, int minimum, int maximum, int initial) {
  auto* spin = new wxSpinCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, minimum,
                              maximum, initial);
  const wxSize least = spin->GetBestSize();
  // The requested width is raised to the control's best width, so the number and arrows are not
  // cut off; -1 leaves the height to the toolkit.
  spin->SetInitialSize(wxSize(std::max(width, least.x), -1));
  return spin;
}

// ---------------------------------------------------------------------------
// Placing controls

namespace {

// A window without a parent gets a size of 0 x 0, so margins computed from it come out negative or
// zero for a window at the origin or beyond.
wxSize ParentClientSize(const wxWindow& window) {
  const wxWindow* parent = window.GetParent();
  return parent ? parent->GetClientSize() : wxSize();
}

// A control by the program's id (IDOK is wx's OK button).
wxWindow* FindControl(wxWindow& dialog, int id) {
  // The id is tried as given first, then in its wx form if that differs, so lists may mix both
  // kinds.
  if (wxWindow* control = dialog.FindWindow(id)) return control;
  return ToWxId(id) != id ? dialog.FindWindow(ToWxId(id)) : nullptr;
}

// The id list ends with 0. A null list does nothing, and ids without a control are passed over, so
// one list can serve variants of a dialog.
void ForEachControl(wxWindow& dialog, const int* ids, const std::function<void(wxWindow&)>& f) {
  for (; ids && *ids; ++ids)
    if (wxWindow* control = FindControl(dialog, *ids)) f(*control);
}

}  // namespace

wxRect GetWindowRectInParent(const wxWindow& window) { return window.GetRect(); }
void SetWindowRect(wxWindow& window, const wxRect& rect) { window.SetSize(rect); }

// Distances from the window's edges to the parent's client edges. GetRight is the last column
// inside, hence the - 1: at x 10 and 80 wide in a parent of 300, it is 89 and the right margin is
// 300 - 89 - 1 = 210.
WindowMargins GetWindowMargins(const wxWindow& window) {
  const wxRect r = window.GetRect();
  const wxSize parent = ParentClientSize(window);
  return WindowMargins{r.x, r.y, parent.x - r.GetRight() - 1, parent.y - r.GetBottom() - 1};
}

int GetRightMargin(const wxWindow& window) { return GetWindowMargins(window).right; }

// Measured from the window's top-left corner to the parent's bottom-right one, so it includes the
// window's own size.
wxSize GetSizeToParentCorner(const wxWindow& window) {
  const wxRect r = window.GetRect();
  const wxSize parent = ParentClientSize(window);
  return wxSize(parent.x - r.x, parent.y - r.y);
}

// The inverse of GetWindowMargins: margins taken before the parent changed, with its new client
// size, give the window's new size. The position is not touched, so the left and top margins hold
// by themselves.
void ResizeWindowToFit(wxWindow& window, const WindowMargins& m, int width, int height) {
  window.SetSize(width - m.left - m.right, height - m.top - m.bottom);
}

// Returns how much the width changed, which can be used to shift other controls. At x 10 and 80
// wide, in a parent of 300 with margin 10, the new width is 280 and the result 200.
int StretchToParentRight(wxWindow& window, int margin) {
  const wxRect r = window.GetRect();
  const int width = ParentClientSize(window).x - margin - r.x;
  window.SetSize(r.x, r.y, width, r.height);
  return width - r.width;
}

void StretchControlsToParentRight(wxWindow& dialog, const int* ids, int margin) {
  ForEachControl(dialog, ids, [margin](wxWindow& c) { StretchToParentRight(c, margin); });
}

void OffsetControls(wxWindow& dialog, const int* ids, int dx) {
  ForEachControl(dialog, ids, [dx](wxWindow& c) { OffsetWindow(c, dx, 0); });
}

void MoveButtonRow(wxWindow& dialog, const int* ids, int rightMargin, int height, int dialogWidth, int bottom) {
  // The sideways shift applies only to dialogs wider than 600 whose list contains id 1, the OK
  // button. It brings OK's right edge to dialogWidth - rightMargin: with 700, 10 and an edge at
  // 500, dx is 190. It is worked out before anything moves, and the whole row shifts by it,
  // keeping its gaps.
  int dx = 0;
  if (dialogWidth > 600)
    if (wxWindow* ok = FindControl(dialog, wxID_OK))
      for (const int* id = ids; id && *id; ++id)
        if (*id == 1) dx = dialogWidth - rightMargin - (ok->GetRect().x + ok->GetRect().width);
  ForEachControl(dialog, ids, [&](wxWindow& c) {
    const wxRect r = c.GetRect();
    // The top comes from the height parameter, not from the control's own height, so controls of
    // different heights line up at the top.
    c.SetSize(r.x + dx, bottom - height, r.width, r.height);
  });
}

void MoveWindowTo(wxWindow& window, int x, int y) { window.Move(x, y); }

// Returns the new right edge, from which a following control can be placed.
int OffsetWindow(wxWindow& window, int dx, int dy) {
  const wxRect r = window.GetRect();
  window.Move(r.x + dx, r.y + dy);
  return r.x + dx + r.width;
}

// Only the left edge moves; the width changes to keep the right edge where it was.
void SetWindowLeft(wxWindow& window, int left) {
  const wxRect r = window.GetRect();
  window.SetSize(left, r.y, r.x + r.width - left, r.height);
}

void SetWindowLeftRight(wxWindow& window, int left, int right) {
  const wxRect r = window.GetRect();
  window.SetSize(left, r.y, right - left, r.height);
}

void SetWindowRight(wxWindow& window, int right) {
  const wxRect r = window.GetRect();
  window.SetSize(r.x, r.y, right - r.x, r.height);
}

void SetWindowRightBottom(wxWindow& window, int right, int bottom) {
  const wxRect r = window.GetRect();
  window.SetSize(r.x, r.y, right - r.x, bottom - r.y);
}

// Returns the right edge, for filling a row from left to right; MoveWindowRightTo returns the left
// edge, for filling one from the right.
int MoveWindowLeftTo(wxWindow& window, int x) {
  const wxRect r = window.GetRect();
  window.Move(x, r.y);
  return x + r.width;
}

int MoveWindowRightTo(wxWindow& window, int x) {
  const wxRect r = window.GetRect();
  window.Move(x - r.width, r.y);
  return x - r.width;
}

void MoveWindowTopLeftTo(wxWindow& window, int x, int y) { window.Move(x, y); }

void MoveWindowTopRightTo(wxWindow& window, int right, int y) { window.Move(right - window.GetRect().width, y); }

void MoveWindowBottomRightTo(wxWindow& window, int right, int bottom) {
  const wxRect r = window.GetRect();
  window.Move(right - r.width, bottom - r.height);
}

// Returns the right edge; the new top goes to top unless that is null.
int MoveWindowBottomTo(wxWindow& window, int x, int bottom, int* top) {
  const wxRect r = window.GetRect();
  window.Move(x, bottom - r.height);
  if (top) *top = bottom - r.height;
  return x + r.width;
}

void SetWindowHorizontalAndBottom(wxWindow& window, int bottom, int left, int right) {
  const wxRect r = window.GetRect();
  window.SetSize(left, bottom - r.height, right - left, r.height);
}

// Moves the window's left edge to x and the next sibling by the same distance, so a label and its
// field keep their gap. The next sibling follows the parent's child order, not the position on
// screen. The result is the sibling's right edge, or 0 if there is none.
int MoveWindowAndNext(wxWindow& window, int x) {
  const int dx = x - window.GetRect().x;
  OffsetWindow(window, dx, 0);
  wxWindow* next = window.GetNextSibling();
  return next ? OffsetWindow(*next, dx, 0) : 0;
}

void PlaceAfterFittedControl(wxWindow& dialog, int firstId, int secondId) {
  wxWindow* first = FindControl(dialog, firstId);
  wxWindow* second = FindControl(dialog, secondId);
  if (!first || !second) return;
  const wxRect r = first->GetRect();
  // The 20 is room around the text and the 5 below is the gap. A first control at x 10 with a text
  // 60 wide becomes 80 wide, and the second goes to 95, taking its next sibling along.
  const int width = first->GetTextExtent(first->GetLabel()).x + 20;
  first->SetSize(r.x, r.y, width, r.height);
  MoveWindowAndNext(*second, r.x + width + 5);
}

void PaintThroughDevice(wxWindow& window, wxDC& target, const std::function<void(IDrawDevice&)>& paint) {
  const wxSize size = window.GetClientSize();
  // A bitmap needs a size above zero in both directions, so a collapsed window paints nothing.
  if (size.x <= 0 || size.y <= 0) return;
  wxBitmap back(size, 24);
  {
    // This block must end before the bitmap is drawn: the memory DC then lets go of it with the
    // painting finished. Inside, the device goes first, as it draws on the cairo context that
    // belongs to the memory DC's graphics context.
    wxMemoryDC memory(back);
    wxGraphicsContext* context = memory.GetGraphicsContext();
    auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    std::unique_ptr<CairoCanvas> canvas = cr ? CairoCanvas::Wrap(cr) : nullptr;
    if (canvas) {
      CCairoDevice device(std::move(canvas));
      paint(device);
    }
  }
  target.DrawBitmap(back, 0, 0);
}

