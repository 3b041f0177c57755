/*
 * Builds and runs the main window: an MDI parent frame whose centre shows either the open
 * documents or a background page with links, with dockable toolbars round it. The constructor
 * makes the menus, status bar, panes and bars, then keeps their arrangement as the default that a
 * rejected saved layout falls back to. Events pass through TryBefore, which offers them to the
 * command dispatcher ahead of wx's document handling; FrameCommandRows ties the command ids to the
 * Run and Query functions near the end. OnCharHook turns menu keys into the same menu events.
 * OnClose saves the window state, then asks the documents, and the destructor undoes what the
 * constructor registered.
 */
#include "app/MainFrame.h"
#include "app/OnlineCommands.h"
#include "app/TableLayoutWindow.h"

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/weakref.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstring>

#include "app/CollaborationCommands.h"
#include "app/DocumentWindows.h"
#include "app/AppShell.h"
#include "app/LinkLauncher.h"
#include "app/ViewRelationCommands.h"
#include "app/OptionsDialog.h"
#include "app/TipOfTheDay.h"
#include "app/Editor.h"
#include "controls/WindowUtils.h"
#include "app/report/ReportGeneratorSheet.h"
#include "app/FileFindWindow.h"
#include "app/SampleFilesDialog.h"
#include "app/report/PhraseEditor.h"
#include "app/ViewClipboardCommands.h"
#include "app/ViewTransform.h"
#include "app/ZarqView.h"
#include "app/FindDialog.h"
#include "app/ViewExportCommands.h"
#include "app/WindowPlacement.h"
#include "app/MouseTools.h"
#include "app/ProblemSpotterWindow.h"
#include "app/StartUpTiming.h"
#include "app/ZarqView.h"
#include "app/LanguageMenu.h"
#include "controls/AlphabetsSheet.h"
#include "controls/ControlServices.h"
#include "controls/Menus.h"
#include "controls/MessageLogWindow.h"
#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "document/pages/ZarqMap.h"
#include "app/online/LanguageListDialog.h"

// The names identify the panes inside a saved layout and in RestoreBarLayout's lookups, so a
// renamed bar no longer matches layouts saved before. The order is that of ToolbarIndex, which
// indexes this table, the titles and kBarToggleIds alike.
const char* const kToolbarPaneNames[kBarCount] = {"Standard", "Navigation", "EmotionalRelationships",
                                                  "SocialRelationships", "Zarqgram", "Bookmarks"};
// Captions for people to read. A saved layout carries captions too, so RestoreBarLayout sets these
// again after loading one.
const char* const kToolbarTitles[kBarCount] = {"Standard", "Navigation", "Emotional Relationships",
                                               "Social Relationships", "Zarqgram", "Bookmarks"};

namespace {

// The one frame, for free functions that have no pointer to it. Set first in the constructor and
// cleared in the destructor, so code that may run outside that span has to test for null.
CMainFrame* g_mainFrame = nullptr;

// Menu command for each bar, in ToolbarIndex order; BarOfToggle turns an id back into the index.
constexpr int kBarToggleIds[kBarCount] = {kCmdStandardToolbar, kCmdNavigationToolbar, kCmdEmotionalToolbar,
                                          kCmdSocialToolbar,   kCmdZarqgramToolbar,   kCmdBookmarkToolbar};

wxString FromU16(const std::u16string& text) { return ToWxString(text); }

// The program's mark at a size: a square and a circle joined by a line,
// with a child below.
void DrawLogo(wxDC& dc, const wxRect& r) {
  // The mark is laid out on a grid of 64 units and scaled by the width alone, so the rectangle is
  // expected to be square. At 32 pixels s is 0.5, and x(47) becomes r.x + 23, the half being cut
  // off.
  const double s = r.width / 64.0;
  auto x = [&](double v) { return r.x + static_cast<int>(v * s); };
  auto y = [&](double v) { return r.y + static_cast<int>(v * s); };
  // Sizes never fall below one pixel, so that thin parts survive small marks: at a width of 16 the
  // pen of 3 units comes to 0.75, which would be cut to 0.
  auto n = [&](double v) { return std::max(1, static_cast<int>(v * s)); };
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(0x2f, 0x6f, 0x9f)));
  dc.DrawRoundedRectangle(x(2), y(2), n(60), n(60), 10 * s);
  dc.SetPen(wxPen(*wxWHITE, n(3)));
  dc.DrawLine(x(17), y(27), x(17), y(34));
  dc.DrawLine(x(17), y(34), x(47), y(34));
  dc.DrawLine(x(47), y(34), x(47), y(27));
  dc.DrawLine(x(32), y(34), x(32), y(44));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(x(8), y(9), n(18), n(18));
  // At full size the radius 9.5 is cut to 9, so the circle ends at 18 + 9 = 27, where the
  // right-hand line begins.
  dc.DrawCircle(x(47), y(18), n(9.5));
  dc.SetBrush(wxBrush(wxColour(0xff, 0xd2, 0x4a)));
  dc.DrawCircle(x(32), y(52), n(7));
}

// A small toolbar picture of our own: a coloured line (relationships), a
// digit (bookmarks) or a symbol (diagram objects).
wxBitmap GlyphBitmap(int kind, const wxColour& colour, const wxString& label) {
  wxBitmap bitmap(16, 16, 32);
  bitmap.UseAlpha();
  {
    // The DC has a block of its own so that it lets go of the bitmap before the bitmap is
    // returned.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
    dc.Clear();
    // Kinds 0 to 3 draw a shape and ignore the label. Any other kind, such as the 9 the bookmark
    // bar passes, draws the label centred: a text 6 pixels wide starts at (16 - 6) / 2 = 5.
    switch (kind) {
      case 0:
        dc.SetPen(wxPen(colour, 2));
        dc.DrawLine(1, 8, 15, 8);
        dc.DrawLine(1, 5, 15, 5);
        dc.DrawLine(1, 11, 15, 11);
        break;
      case 1:
        dc.SetPen(wxPen(colour, 2, wxPENSTYLE_SHORT_DASH));
        dc.DrawLine(1, 8, 15, 8);
        break;
      case 2:
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(2, 2, 12, 12);
        break;
      case 3:
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.SetBrush(wxBrush(colour));
        dc.DrawCircle(8, 8, 6);
        break;
      default: {
        dc.SetFont(wxFont(wxFontInfo(8).Bold()));
        dc.SetTextForeground(colour);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, (16 - extent.x) / 2, (16 - extent.y) / 2);
      }
    }
  }
  return bitmap;
}

wxBitmap Art(const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(16, 16)); }

}  // namespace

// ---------------------------------------------------------------------------
// The background page

LinkTextLayout MeasureLinkText(const wxSize& client, const wxSize& bannerText, const wxSize& versionText,
                               const wxSize& logo) {
  // Works on sizes alone, with no window or DC. A rectangle that is not filled in below stays
  // empty, and painting and hit testing both take an empty one as "not shown".
  LinkTextLayout layout;
  // Inside the client less 4 pixels at the left, right and bottom.
  const int left = 4;
  const int right = client.x - 4;
  const int bottom = client.y - 4;
  // Built upwards from the bottom left corner. In a client area of 400 by 300 a logo of 64 by 64
  // stands at (4, 232), and a banner 20 high goes 4 pixels above it, at y = 232 - 4 - 20 = 208.
  layout.logo = wxRect(left, bottom - logo.y, logo.x, logo.y);
  if (bannerText.x > 0) layout.banner = wxRect(left, layout.logo.y - 4 - bannerText.y, bannerText.x, bannerText.y);
  // The version text is left out unless banner and version would fit side by side with 10 pixels
  // between them. At 400 pixels wide there are 392 to use, so a banner of 300 and a version of 90
  // need 400 and the version is dropped.
  if (bannerText.x + versionText.x + 10 <= right - left)
    layout.version = wxRect(right - versionText.x, bottom - versionText.y, versionText.x, versionText.y);
  return layout;
}

// Returns 1 for the version, 2 for the banner, 3 for the logo and 0 for none; CBackgroundPanel
// relies on 0 testing as false. In a small window the rectangles can overlap, and then the first
// one tested wins.
int HitTestLinkText(const LinkTextLayout& layout, const wxPoint& point) {
  if (!layout.version.IsEmpty() && layout.version.Contains(point)) return 1;
  if (!layout.banner.IsEmpty() && layout.banner.Contains(point)) return 2;
  if (!layout.logo.IsEmpty() && layout.logo.Contains(point)) return 3;
  return 0;
}

// Files dropped on the main window open as documents.
class CDocumentDropTarget : public wxFileDropTarget {
 public:
  // Each file goes to the editor in turn, as a UTF-8 path. The drop is refused only when there is
  // no editor; how the single files fared does not change the answer.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    Editor* editor = GetEditor();
    if (!editor) return false;
    for (const wxString& file : files) editor->OpenDocumentFile(std::string(file.utf8_str()));
    return true;
  }
};

// The page shown while no document is open. It stores no layout: painting, moving and clicking
// each measure afresh with the same function, so the places that react are the places drawn, at
// any size. m_hover and m_pressed hold item numbers of HitTestLinkText, 0 for none.
class CBackgroundPanel : public wxWindow {
 public:
  explicit CBackgroundPanel(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    // wxAutoBufferedPaintDC needs this style, and must be told before the first paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CBackgroundPanel::OnPaint, this);
    // The gradient and the link positions depend on the whole size, so a resize repaints
    // everything and not just the newly uncovered strip.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { Refresh(false); e.Skip(); });
    Bind(wxEVT_MOTION, &CBackgroundPanel::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &CBackgroundPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CBackgroundPanel::OnLeftUp, this);
    // wx demands a handler for this from a window that captures the mouse. The press is forgotten,
    // so that a later release does not count as a click.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_pressed = 0; });
  }

  LinkTextLayout CurrentLayout() { return LayoutIn(GetClientSize()); }
  // Where the links would stand in a client area of that size.
  LinkTextLayout LayoutIn(const wxSize& client) {
    // Measured in the font OnPaint draws with; a different one would shift the reacting areas away
    // from the text. The size is a parameter so that VersionTextOnScreen can ask about an area
    // other than the panel's own.
    wxClientDC dc(this);
    dc.SetFont(TextFont());
    const wxSize banner = m_banner.empty() ? wxSize() : dc.GetTextExtent(m_banner);
    return MeasureLinkText(client, banner, dc.GetTextExtent(kVersionText), wxSize(64, 64));
  }
  // The banner (text and address); none is built in.
  void SetBanner(const wxString& text, const wxString& address) {
    // OnLeftUp opens the address for both banner and logo. With an empty address those two do
    // nothing when clicked.
    m_banner = text;
    m_address = address;
    Refresh();
  }

 private:
  static wxFont TextFont() { return wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)); }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.GradientFillLinear(wxRect(size), wxColour(0xe9, 0xef, 0xf5), wxColour(0xc8, 0xd6, 0xe4), wxSOUTH);
    const LinkTextLayout layout = CurrentLayout();
    dc.SetFont(TextFont());
    dc.SetTextForeground(wxColour(0x20, 0x30, 0x50));
    DrawLogo(dc, layout.logo);
    if (!layout.banner.IsEmpty()) dc.DrawText(m_banner, layout.banner.GetTopLeft());
    if (!layout.version.IsEmpty()) dc.DrawText(kVersionText, layout.version.GetTopLeft());
    NoteStartUpPaint(false);
  }

  void OnMotion(wxMouseEvent& event) {
    const int item = HitTestLinkText(CurrentLayout(), event.GetPosition());
    SetCursor(item ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    // Motion events come in streams; the tip is touched only when the pointer passes from one item
    // to another.
    if (item == m_hover) return;
    m_hover = item;
    if (item == 1) SetToolTip("Check if a newer version of Zarquel is available");
    else if (item) SetToolTip(m_banner.empty() ? wxString("About Zarquel 2016") : m_banner);
    else {
      UnsetToolTip();
      ClearStatusText();
    }
  }

  void OnLeftDown(wxMouseEvent& event) {
    // The mouse is captured only when a link was hit, so that the release reaches the panel even
    // if the pointer has left it by then.
    m_pressed = HitTestLinkText(CurrentLayout(), event.GetPosition());
    if (m_pressed && !HasCapture()) CaptureMouse();
  }

  void OnLeftUp(wxMouseEvent& event) {
    // Let go before anything is opened, so that a window the click brings up does not find the
    // mouse still held here.
    if (HasCapture()) ReleaseMouse();
    const int item = HitTestLinkText(CurrentLayout(), event.GetPosition());
    // A click counts only when press and release meet the same item. Pressing the banner (2) and
    // releasing over the logo (3) does nothing, although both lead to the same address.
    if (!m_pressed || item != m_pressed) {
      m_pressed = 0;
      return;
    }
    m_pressed = 0;
    if (item == 1) CheckForUpdates();
    else if (!m_address.empty()) OpenUrl(FromWxString(m_address));
  }

  wxString m_banner;
  wxString m_address;
  int m_hover = 0;
  int m_pressed = 0;
};

// The version text on the screen, where the background draws it (or would,
// while a document covers it): the Message Log's default place keeps clear
// of it, the one link there that tells the user something.
wxRect VersionTextOnScreen() {
  CMainFrame* main = CMainFrame::Get();
  CBackgroundPanel* background = main ? main->GetBackgroundPanel() : nullptr;
  if (!background) return {};
  // While documents are open the panel is hidden and its own size may be out of date, so the
  // frame's client area stands in for it.
  wxWindow* area = background->IsShown() ? static_cast<wxWindow*>(background) : main;
  wxRect version = background->LayoutIn(area->GetClientSize()).version;
  // Empty when the window is too narrow for the version text, and also, from the test above, when
  // there is no frame or panel; the caller has to cope with an empty rectangle.
  if (version.IsEmpty()) return {};
  version.SetPosition(area->ClientToScreen(version.GetPosition()));
  return version;
}

// ---------------------------------------------------------------------------
// Prompts

bool ShowCommandPrompt(uint32_t commandId, uint32_t flags, const std::u16string& menuItemText) {
  // Builds the prompt from lookups that CommandPromptText may call for texts that change, such as
  // file and page names. Both lambdas hold the editor pointer, which may be null, and then answer
  // false.
  CommandPromptContext context;
  context.menuItemText = menuItemText;
  Editor* editor = GetEditor();
  context.recentFile = [editor](int32_t n, std::u16string& path) {
    if (!editor) return false;
    // n counts from the first recent-file command, so n = 2 asks for the file of kCmdFileMruFirst
    // + 2. An empty name means that the list has no such entry.
    const std::string file = editor->GetRecentFile(kCmdFileMruFirst + n);
    path = Utf8ToU16(file);
    return !file.empty();
  };
  context.pageName = [editor](int32_t n, std::u16string& name) {
    wxDocManager* manager = editor ? editor->DocManager() : nullptr;
    auto* doc = manager ? dynamic_cast<CZarqDocument*>(manager->GetCurrentDocument()) : nullptr;
    // Only the current document is asked, and an index outside its page list is turned away before
    // GetPage sees it.
    if (!doc || n < 0 || n >= doc->Global().Pages().GetCount()) return false;
    CZarqMap* page = doc->Global().GetPage(n);
    if (!page) return false;
    name = page->GetPageNameWide();
    return true;
  };
  std::u16string text;
  const bool shown = CommandPromptText(commandId, flags, context, text);
  // With no prompt a null goes to the status line rather than the empty text.
  SetStatusText(shown ? text.c_str() : nullptr);
  return shown;
}

// ---------------------------------------------------------------------------
// The frame

CMainFrame* CMainFrame::Get() { return g_mainFrame; }

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, kMainTitle, wxDefaultPosition, wxSize(1000, 700)),
      m_manager(manager) {
  // Set before the rest, so that helpers called while the window is being built can already find
  // it through Get.
  g_mainFrame = this;
  SetMenuBar(CreateFrameMenuBar());
  CreateStatusBar(3);
  {
    wxClientDC dc(this);
    dc.SetFont(GetStatusBar()->GetFont());
    // Field 1 is made as wide as a problem text with nine digits plus 24 pixels, and field 2 as
    // its sample text plus 16, measured in the bar's own font. Field 0 takes what is left (-1), so
    // changing numbers do not move the fields.
    const wxString problems = ToWxString(ProblemPaneText(999999999));
    const int widths[3] = {-1, dc.GetTextExtent(problems).x + 24, dc.GetTextExtent("-999,999, -999,999").x + 16};
    SetStatusWidths(3, widths);
  }
  // The problem count: what it is on hovering, the list on a double click.
  GetStatusBar()->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    wxStatusBar* bar = GetStatusBar();
    wxRect pane;
    // The tip belongs to field 1 alone and only while it shows a text. The same window serves all
    // fields, so the tip has to be taken away again when the pointer moves on.
    const bool over = bar->GetFieldRect(1, pane) && pane.Contains(event.GetPosition()) &&
                      !bar->GetStatusText(1).empty();
    const char* tip = over ? GetDictionaryText("Messages", "tipStatusBarProblems") : nullptr;
    // Set only when it differs from the present tip, because this runs for every mouse movement
    // over the bar.
    if (tip && bar->GetToolTipText() != wxString::FromUTF8(tip)) bar->SetToolTip(wxString::FromUTF8(tip));
    else if (!tip && bar->GetToolTip()) bar->UnsetToolTip();
  });
  GetStatusBar()->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    wxRect pane;
    if (!GetStatusBar()->GetFieldRect(1, pane) || !pane.Contains(event.GetPosition())) return;
    if (CZarqView* view = CZarqView::GetActive()) ShowProblemSpotter(*view, false);
  });
  InstallStatusBar(this);
  BindDocumentToolWindows(*this);

  m_aui.SetManagedWindow(this);
  // Documents and Background are both centre panes, and UpdateBackground sees to it that one of
  // them shows at a time.
  m_aui.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("Documents").CenterPane().PaneBorder(false));
  m_background = new CBackgroundPanel(this);
  m_aui.AddPane(m_background, wxAuiPaneInfo().Name("Background").CenterPane().PaneBorder(false));
  CreateBars();
  // Taken after the bars exist and before a saved layout can be loaded. At this moment both centre
  // panes count as shown, so loading this text has to be followed by UpdateBackground.
  m_defaultLayout = m_aui.SavePerspective().utf8_string();
  // A window owns and deletes its drop target, so the frame and the panel each need an object of
  // their own.
  SetDropTarget(new CDocumentDropTarget);
  m_background->SetDropTarget(new CDocumentDropTarget);
  UpdateBackground();
  // The message log keeps this function pointer, and the destructor sets it back to null.
  SetMessageLogKeepClear(&VersionTextOnScreen);

  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_MENU_HIGHLIGHT, &CMainFrame::OnMenuHighlight, this);
  Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
  // Made active with no window of its own holding the keys (a window of
  // the program that had them closed: the tip of the day, a file dialog),
  // the main window would let every key go nowhere, Ctrl+O included: the
  // document window, else the main window itself, takes them.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) return;
    // The focus is looked at after the activation has been worked through, when it has settled.
    // The frame may be gone by the time the posted call runs, hence the weak reference.
    CallAfter([self = wxWeakRef<CMainFrame>(this)] {
      if (!self || !self->IsActive()) return;
      wxWindow* focus = wxWindow::FindFocus();
      // A control of this window that already has the focus keeps it.
      if (focus && wxGetTopLevelParent(focus) == self.get()) return;
      GiveKeysToFrame(*self);
    });
  });
  // Made last. Events that arrive during construction find a null dispatcher in TryBefore and take
  // wx's usual path.
  m_dispatcher = std::make_unique<CCommandDispatcher>(*this, [](wxFrame&) { return CZarqView::GetActive(); });
}

// An event the dispatcher handles ends here; the others go on to the document manager and the
// frame as usual.
bool CMainFrame::TryBefore(wxEvent& event) {
  // Before the document manager, which answers the framework's Undo and
  // Redo with a command processor the program does not use.
  if (m_dispatcher && m_dispatcher->Dispatch(event)) return true;
  return wxDocMDIParentFrame::TryBefore(event);
}

CMainFrame::~CMainFrame() {
  // Goes first, so that events sent while the window is being taken down no longer start commands.
  m_dispatcher.reset();
  InstallStatusBar(nullptr);
  // The file history outlives this window's menu bar, and would otherwise go on updating a menu
  // that has been destroyed.
  if (wxFileHistory* history = m_manager ? m_manager->GetFileHistory() : nullptr)
    if (m_recentFiles) history->RemoveMenu(m_recentFiles);
  // wxAuiManager must be detached before the window it manages is destroyed.
  m_aui.UnInit();
  SetMessageLogKeepClear(nullptr);
  // Cleared only when it still points here, so a frame created in the meantime would stay
  // registered.
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

namespace {

// Menus are tables of command names; "FileNew", for one, is the name of a row in FrameCommandRows.
// The File menu is cut into pieces because CreateFileMenu puts the online items, the export menu
// and the recent files between them, or leaves pieces out when there is no document.
const MenuLayout kFileNewLayout{"CreateFileMenu", {{"FileNew"}, {"FileOpen"}, {"FileFind"}}};
const MenuLayout kFileCloseLayout{"CreateFileMenu", {{"FileClose"}, {"FileSave"}, {"FileSaveAs"}}};
const MenuLayout kImportLayout{"CreateFileMenu", {kMenuSeparator, {"Import"}}};
const MenuLayout kFilePageSetupLayout{"CreateFileMenu", {kMenuSeparator, {"FilePageSetup"}, {"FilePrintSetup"},
                                                         {"FilePrintPreview"}, {"FilePrint"}}};
const MenuLayout kAppExitLayout{"CreateFileMenu", {kMenuSeparator, {"AppExit"}}};

}  // namespace

// Serves both the frame's bar and the document windows' bars. Every call makes a recent-files
// submenu of its own and hands it out through recentFiles, because whoever owns the bar must
// remove that submenu from the file history before the menu dies.
wxMenu* CMainFrame::CreateFileMenu(bool withDocument, wxMenu** recentFiles) {
  auto* menu = new wxMenu;
  AppendMenuLayout(*menu, kFileNewLayout);
  if (withDocument) AppendMenuLayout(*menu, kFileCloseLayout);
  menu->AppendSeparator();
  AppendOnlineFileItems(*menu, withDocument);
  if (withDocument) {
    AppendMenuLayout(*menu, kImportLayout);
    AppendExportMenu(*menu);
    AppendMenuLayout(*menu, kFilePageSetupLayout);
  }
  menu->AppendSeparator();
  auto* recent = new wxMenu;
  AppendNamedSubmenu(*menu, recent, "RecentFilesMenu");
  if (wxFileHistory* history = GetDocumentManager()->GetFileHistory()) {
    // UseMenu only registers the submenu for later changes; the next call fills in the files
    // already listed. Naming the submenu there leaves the menus of other windows alone, which
    // would otherwise get the entries twice.
    history->UseMenu(recent);
    history->AddFilesToMenu(recent);
  }
  *recentFiles = recent;
  AppendMenuLayout(*menu, kAppExitLayout);
  return menu;
}

namespace {

// CheckEntry marks the items that carry a tick. The ticks come from Query functions such as
// QueryToggleBar and QueryStatusBar.
const MenuLayout kViewToolbarLayout{"CreateViewMenu", {CheckEntry("ViewToolbar"), CheckEntry("ViewNavigationToolbar"),
                                                       CheckEntry("ViewEmotionalToolbar"),
                                                       CheckEntry("ViewSocialToolbar"),
                                                       CheckEntry("ViewZarqgramToolbar"),
                                                       CheckEntry("ViewBookmarkToolbar"), CheckEntry("ViewStatusBar"),
                                                       kMenuSeparator, CheckEntry("MessageLog")}};

}  // namespace

wxMenu* CMainFrame::CreateViewMenu() {
  auto* menu = new wxMenu;
  AppendMenuLayout(*menu, kViewToolbarLayout);
  return menu;
}

namespace {

const MenuLayout kHelpTopicsLayout{"CreateHelpMenu", {{"HelpTopics"}, {"TipOfTheDay"}, {"SampleFiles"},
                                                      CheckEntry("AutomaticUpdates")}};
const MenuLayout kAppAboutLayout{"CreateHelpMenu", {kMenuSeparator, {"AppAbout"}}};

}  // namespace

wxMenu* CMainFrame::CreateHelpMenu() {
  auto* menu = new wxMenu;
  AppendMenuLayout(*menu, kHelpTopicsLayout);
  AppendCheckForUpdatesItem(*menu);
  AppendMenuLayout(*menu, kAppAboutLayout);
  return menu;
}

namespace {

const MenuLayout kOptionsLayout{"CreateFrameMenuBar", {{"Options"}, {"Alphabets"}, {"PhraseEditor"}, {"GedcomToHtml"},
                                                       kMenuSeparator, {"CollaborationJoin"}, {"XmlDiff"}}};

}  // namespace

// The bar for when no document window is active: File, View, Tools and Help. MenuTitleKeys
// recognises it by its four menus, so a menu added here needs a change there.
wxMenuBar* CMainFrame::CreateFrameMenuBar() {
  auto* bar = new wxMenuBar;
  bar->Append(CreateFileMenu(false, &m_recentFiles), "&File");
  bar->Append(CreateViewMenu(), "&View");
  // The options apply with no document open too.
  auto* tools = new wxMenu;
  AppendMenuLayout(*tools, kOptionsLayout);
  // Without a document there is no Language menu: the program is translated
  // from here.
  AppendTranslationCommands(*tools);
  bar->Append(tools, "&Tools");
  bar->Append(CreateHelpMenu(), "&Help");
  // Translation comes after everything is appended, so that it reaches items added by the helper
  // functions as well as those from the tables.
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) TranslateMenu(*bar->GetMenu(i));
  TranslateMenuBar(*bar, MenuTitleKeys(bar->GetMenuCount()));
  return bar;
}

namespace {

const MenuLayout kUndoLayout{"CreateDocumentMenuBar", {{"Undo"}, {"Redo"}, kMenuSeparator, {"Cut"}, {"Copy"}, {"Paste"},
                                                       {"Clear"}, kMenuSeparator, {"SelectAll"}}};
const MenuLayout kReadOnlyProtectLayout{"CreateDocumentMenuBar", {kMenuSeparator, CheckEntry("ReadOnlyProtect")}};
const MenuLayout kFindLayout{"CreateDocumentMenuBar", {kMenuSeparator, {"Find"}}};
const MenuLayout kDisplayGridLinesLayout{"CreateDocumentMenuBar", {kMenuSeparator, CheckEntry("DisplayGridLines"),
                                                                   CheckEntry("DisplayDataTips"),
                                                                   CheckEntry("DisplayPageLayout"), {"SelectCenter"}}};
const MenuLayout kZoomToFitLayout{"CreateDocumentMenuBar", {{"ZoomToFit"}, kMenuSeparator}};
const MenuLayout kZoomPresetsLayout{"CreateDocumentMenuBar", {CheckEntry("Zoom25"), CheckEntry("Zoom50"),
                                                               CheckEntry("Zoom75"), CheckEntry("Zoom100"),
                                                               CheckEntry("Zoom125"), CheckEntry("Zoom150"),
                                                               CheckEntry("Zoom200"), CheckEntry("Zoom250"),
                                                               CheckEntry("Zoom300"), CheckEntry("Zoom400")}};
const MenuLayout kZoomCustomLayout{"CreateDocumentMenuBar", {CheckEntry("ZoomCustom"), kMenuSeparator, {"ZoomPrevious"},
                                                             {"ZoomSet"}, CheckEntry("ZoomRectangle")}};
const MenuLayout kViewEmotionalRelationshipsLayout{"CreateDocumentMenuBar", {CheckEntry("ViewEmotionalRelationships"),
                                                                             {"RefreshAll"}}};
const MenuLayout kAutoArrangeZarqMapLayout{"CreateDocumentMenuBar", {{"AutoArrangeZarqMap"}, {"AutoArrangeSelection"},
                                                                     {"AutoArrangeTrivial"}, kMenuSeparator,
                                                                     {"BalanceTreeAtOrigin"}}};
const MenuLayout kDeletePicturesLayout{"CreateDocumentMenuBar", {{"DeletePictures"}, {"DeletePlaces"},
                                                                 {"DeleteContacts"}, {"DeleteEducations"},
                                                                 {"DeleteOccupations"}, {"DeleteSources"},
                                                                 {"DeleteBookmarks"}, {"DeleteUnions"}, kMenuSeparator,
                                                                 {"DeleteStrayObjects"}}};
const MenuLayout kFileAttachmentsMoveOrRenameLayout{"CreateDocumentMenuBar", {{"FileAttachmentsMoveOrRename"},
                                                                              {"FlushCachedPictureProperties"},
                                                                              kMenuSeparator, {"TagEditor"},
                                                                              {"TagDefinitions"}, {"PhraseEditor"},
                                                                              kMenuSeparator, {"Options"},
                                                                              {"GedcomToHtml"}, kMenuSeparator}};
const MenuLayout kXmlDiffLayout{"CreateDocumentMenuBar", {{"XmlDiff"}}};
const MenuLayout kAlphabetsLayout{"CreateDocumentMenuBar", {{"Alphabets"}, {"LanguageList"}}};
const MenuLayout kWindowNewLayout{"CreateDocumentMenuBar", {{"WindowNew"}, CheckEntry("WindowSplit")}};

}  // namespace

// The full bar of a document window, with ten menus. Their order must stay that of the longer list
// in MenuTitleKeys, since the titles are translated by position.
wxMenuBar* CMainFrame::CreateDocumentMenuBar(wxMenu** recentFiles) {
  auto* bar = new wxMenuBar;
  bar->Append(CreateFileMenu(true, recentFiles), "&File");
  auto* edit = new wxMenu;
  AppendMenuLayout(*edit, kUndoLayout);
  // Shift+Ctrl+Z redoes too, as in the desktop's other programs.
  if (wxMenuItem* redo = edit->FindItem(kCmdEditRedo))
    redo->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z'));
  bar->Append(edit, "&Edit");
  AppendSelectRelationalMenu(*edit);
  AppendMenuLayout(*edit, kReadOnlyProtectLayout);
  AppendEditMenuItems(*edit);
  AppendMenuLayout(*edit, kFindLayout);
  wxMenu* view = CreateViewMenu();
  // The diagram view's own items (its Ctrl+G is the view's key, not an
  // accelerator, so that the key and the menu never both toggle).
  AppendMenuLayout(*view, kDisplayGridLinesLayout);
  AppendHyperlinkMenuItems(*view);
  auto* zoom = new wxMenu;
  // Ctrl with the main keys' + and - and with the keypad's.
  wxMenuItem* zoomIn = AppendCommand(*zoom, kCmdZoomIn);
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, '='));
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_ADD));
  wxMenuItem* zoomOut = AppendCommand(*zoom, kCmdZoomOut);
  zoomOut->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT));
  AppendMenuLayout(*zoom, kZoomToFitLayout);
  // The preset labels are computed rather than looked up. This needs the ids from
  // kCmdZoomPresetFirst on to run in the order of kZoomPresets, as the difference is used as the
  // index.
  AppendMenuLayout(*zoom, kZoomPresetsLayout, [](int id) {
    // A digit marks only the first preset that starts with it, so that each
    // access key picks one item.
    const int i = id - kCmdZoomPresetFirst;
    const wxString digits = wxString::Format("%d", kZoomPresets[i]);
    // If the presets run as their command names do, 25 becomes "&25%", while 200 and 250 come out
    // as "200%" and "250%" because the digit 2 is taken. Likewise 100 gets the mark for 1, and 125
    // and 150 go without.
    bool firstOfDigit = true;
    for (int j = 0; j < i; ++j)
      if (wxString::Format("%d", kZoomPresets[j])[0] == digits[0]) firstOfDigit = false;
    return (firstOfDigit ? "&" : "") + digits + "%";
  });
  AppendMenuLayout(*zoom, kZoomCustomLayout);
  AppendNamedSubmenu(*view, zoom, "ZoomMenu");
  bar->Append(view, "&View");
  bar->Append(CreateInsertMenu(), "&Insert");
  auto* display = new wxMenu;
  AppendMenuLayout(*display, kViewEmotionalRelationshipsLayout);
  AppendDisplayMenuItems(*display);
  bar->Append(display, "&Display");
  auto* table = new wxMenu;
  AppendTableLayoutMenuItems(*table);
  bar->Append(table, "T&able Layout");
  auto* tools = new wxMenu;
  auto* arrange = new wxMenu;
  AppendMenuLayout(*arrange, kAutoArrangeZarqMapLayout);
  AppendNamedSubmenu(*tools, arrange, "AutoArrange");
  AppendProblemSpotterMenuItems(*tools);
  // The records of a kind that no diagram object uses, and the pictures'
  // files.
  auto* records = new wxMenu;
  AppendMenuLayout(*records, kDeletePicturesLayout);
  AppendNamedSubmenu(*tools, records, "DeleteRecordsMenu");
  AppendMenuLayout(*tools, kFileAttachmentsMoveOrRenameLayout);
  AppendNamedSubmenu(*tools, CreateCollaborationMenu(), "CollaborationMenu");
  AppendMenuLayout(*tools, kXmlDiffLayout);
  bar->Append(tools, "&Tools");
  auto* language = new wxMenu;
  language->AppendSeparator();
  AppendMenuLayout(*language, kAlphabetsLayout);
  AppendTranslationCommands(*language);
  bar->Append(language, "&Language");
  auto* window = new wxMenu;
  AppendMenuLayout(*window, kWindowNewLayout);
  // These are wx's own ids for moving between MDI children, so they have no row in
  // FrameCommandRows.
  window->Append(wxID_MDI_WINDOW_NEXT, "Ne&xt Document\tCtrl+PgDn");
  window->Append(wxID_MDI_WINDOW_PREV, "&Previous Document\tCtrl+PgUp");
  bar->Append(window, "&Window");
  bar->Append(CreateHelpMenu(), "&Help");
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) TranslateMenu(*bar->GetMenu(i));
  TranslateMenuBar(*bar, MenuTitleKeys(bar->GetMenuCount()));
  // Called after TranslateMenu, so the items added here have not been through that translation.
  BuildLanguageMenu(*language);
  return bar;
}

// The order matters: first the tools, then the panes, then disabling and translating, and only
// then Realize, which lays the bars out, and Update, which docks them.
void CMainFrame::CreateBars() {
  const long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER;
  // Keeps the bar in m_bars, where the toggle commands and TranslateBars find it; the frame is its
  // parent and destroys it.
  auto make = [&](ToolbarIndex index) {
    auto* bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    bar->SetName(kToolbarPaneNames[index]);
    m_bars[index] = bar;
    return bar;
  };
  wxAuiToolBar* standard = make(kBarStandard);
  // The English texts here are what the tools keep if TranslateBars finds no menu text for their
  // command.
  standard->AddTool(kCmdFileNew, "New", Art(wxART_NEW), "New document");
  standard->AddTool(kCmdFileOpen, "Open", Art(wxART_FILE_OPEN), "Open a document");
  standard->AddTool(kCmdFileSave, "Save", Art(wxART_FILE_SAVE), "Save the document");
  standard->AddSeparator();
  standard->AddTool(kCmdEditUndo, "Undo", Art(wxART_UNDO), "Undo");
  standard->AddTool(kCmdEditRedo, "Redo", Art(wxART_REDO), "Redo");
  standard->AddSeparator();
  standard->AddTool(kCmdHelpIndex, "Help", Art(wxART_HELP), "Help Topics");

  wxAuiToolBar* navigation = make(kBarNavigation);
  navigation->AddTool(kCmdNavigateBack, "Back", Art(wxART_GO_BACK), "Back");
  navigation->AddTool(kCmdNavigateForward, "Forward", Art(wxART_GO_FORWARD), "Forward");

  // The relationship tools belong to the diagram view: their buttons are
  // shown and stay disabled until it exists.
  const wxColour colours[] = {wxColour(0xc0, 0, 0), wxColour(0, 0x80, 0), wxColour(0, 0, 0xc0),
                              wxColour(0xe0, 0x60, 0), wxColour(0x60, 0, 0x90)};
  wxAuiToolBar* emotional = make(kBarEmotional);
  // Five commands with consecutive ids, 851 to 855, one for each colour. The social bar does the
  // same with 871 to 875 and dashed lines.
  for (int i = 0; i < 5; ++i) emotional->AddTool(851 + i, wxString(), GlyphBitmap(0, colours[i], {}));
  wxAuiToolBar* social = make(kBarSocial);
  for (int i = 0; i < 5; ++i) social->AddTool(871 + i, wxString(), GlyphBitmap(1, colours[i], {}));
  wxAuiToolBar* zarqgram = make(kBarZarqgram);
  // The view's commands for a new male and a new female individual.
  zarqgram->AddTool(811, "Male", GlyphBitmap(2, wxColour(0xd8, 0xe8, 0xff), {}), "New male");
  zarqgram->AddTool(812, "Female", GlyphBitmap(3, wxColour(0xff, 0xe0, 0xe8), {}), "New female");
  wxAuiToolBar* bookmarks = make(kBarBookmarks);
  // 4200 goes to the previous bookmark; the digits 1 to 9 follow as 4201 to 4209, so the id is
  // always 4200 plus the digit shown.
  bookmarks->AddTool(4200, wxString(), Art(wxART_GO_UP), "Previous bookmark");
  for (int i = 1; i <= 9; ++i)
    bookmarks->AddTool(4200 + i, wxString(), GlyphBitmap(9, wxColour(0, 0x40, 0x80), wxString::Format("%d", i)));

  // With this flag set the emotional bar starts hidden. That is only the default: a saved layout
  // or the View menu can still show it.
  const bool symbols = (GetAppFlags() & kAppFlagPlainRelationMarks) != 0;
  auto pane = [&](ToolbarIndex index) {
    return wxAuiPaneInfo().Name(kToolbarPaneNames[index]).Caption(kToolbarTitles[index]).ToolbarPane();
  };
  // Bars that start hidden are added as panes too, because the View menu toggles and a saved
  // layout can only show panes the manager knows.
  m_aui.AddPane(standard, pane(kBarStandard).Top().Row(0).Position(0));
  m_aui.AddPane(navigation, pane(kBarNavigation).Top().Row(0).Position(1));
  m_aui.AddPane(emotional, pane(kBarEmotional).Top().Row(0).Position(2).Show(!symbols));
  m_aui.AddPane(social, pane(kBarSocial).Bottom().Hide());
  m_aui.AddPane(zarqgram, pane(kBarZarqgram).Top().Row(0).Position(3));
  m_aui.AddPane(bookmarks, pane(kBarBookmarks).Right().Hide());
  // Their commands are the diagram view's: until it exists they are shown
  // disabled.
  for (ToolbarIndex index : {kBarEmotional, kBarSocial, kBarZarqgram, kBarBookmarks})
    for (size_t i = 0; i < m_bars[index]->GetToolCount(); ++i)
      m_bars[index]->EnableTool(m_bars[index]->FindToolByIndex(static_cast<int>(i))->GetId(), false);
  // The tips are the commands' texts in the language in force.
  TranslateBars();
  // Realize measures the tools, so it has to come after the last change to them.
  for (wxAuiToolBar* bar : m_bars) bar->Realize();
  m_aui.Update();
}

void CMainFrame::UpdateBackground() {
  const bool empty = GetDocumentManager()->GetDocumentsVector().empty();
  wxAuiPaneInfo& documents = m_aui.GetPane("Documents");
  wxAuiPaneInfo& background = m_aui.GetPane("Background");
  // Nothing is laid out again when both panes already agree with the document list.
  // RestoreBarLayout counts on this test failing when it has hidden both panes.
  if (documents.IsShown() == !empty && background.IsShown() == empty) return;
  documents.Show(!empty);
  background.Show(empty);
  m_aui.Update();
  // With the last document gone, the title goes back to the program's name alone.
  if (empty) UpdateFrameTitleForDocument({});
}

void CMainFrame::UpdateFrameTitle() {
  // A document that is closing may still be the current one while it has
  // no name left: the title is then the program's alone, never "name - ".
  wxDocManager* manager = GetDocumentManager();
  std::string name;
  if (wxDocument* doc = manager->GetDocumentsVector().empty() ? nullptr : manager->GetCurrentDocument())
    if (auto* zarq = dynamic_cast<CZarqDocument*>(doc)) name = zarq->TitleText();
  UpdateFrameTitleForDocument(name);
}

void CMainFrame::UpdateFrameTitleForDocument(const std::string& name) {
  // For a document named "Family" the title becomes the main title followed by " - Family"; an
  // empty name leaves out the dash as well.
  wxString title = kMainTitle;
  if (!name.empty()) title << " - " << wxString::FromUTF8(name);
  SetTitle(title);
}

bool CMainFrame::RestoreBarLayout(const std::string& perspective) {
  // Only a layout of wx's form, in plain text, is taken; any other text
  // leaves the default layout.
  const bool plain = std::all_of(perspective.begin(), perspective.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
  // The plain test compares bytes as unsigned, so those from 0x80 up pass and UTF-8 captions are
  // accepted, while control characters are not. LoadPerspective is told not to update yet, because
  // the panes are still corrected below.
  if (perspective.rfind("layout2|", 0) != 0 || !plain ||
      !m_aui.LoadPerspective(wxString::FromUTF8(perspective.c_str()), false)) {
    // A load that failed may already have changed some panes, so the default is loaded in full. It
    // shows both centre panes, and UpdateBackground then hides the one that does not belong.
    m_aui.LoadPerspective(wxString::FromUTF8(m_defaultLayout.c_str()), false);
    UpdateBackground();
    m_aui.Update();
    return false;
  }
  // The centre shows what the document list says, whatever was saved; a
  // floating bar that no display shows comes back docked.
  for (int i = 0; i < kBarCount; ++i) {
    wxAuiPaneInfo& pane = m_aui.GetPane(kToolbarPaneNames[i]);
    // A floating bar is judged by its top left corner: if that lies on no display, for example
    // because a second screen was unplugged, the bar is docked.
    if (pane.IsFloating() && wxDisplay::GetFromPoint(pane.floating_pos) == wxNOT_FOUND) pane.Dock();
    pane.ToolbarPane().Caption(kToolbarTitles[i]);
  }
  m_aui.GetPane("Documents").CenterPane();
  m_aui.GetPane("Background").CenterPane();
  // Both are hidden first so that UpdateBackground finds a difference whatever was saved, and
  // shows the one that fits the document list.
  m_aui.GetPane("Documents").Show(false);
  m_aui.GetPane("Background").Show(false);
  UpdateBackground();
  m_aui.Update();
  return true;
}

std::string CMainFrame::SaveBarLayout() { return std::string(m_aui.SavePerspective().utf8_str()); }

void CMainFrame::SaveWindowState() {
  // RestoreWindowPlacement tests this only for being other than zero, and then maximizes the
  // window.
  SetSettingInt("WindowPosition.Flags", IsMaximized() ? 3 : 0);
  // A maximized or iconized window leaves the stored rectangle as it was, so the last normal one
  // is not lost.
  if (!IsMaximized() && !IsIconized()) {
    const wxRect r = GetRect();
    // Stored as left, top, right, bottom: a window at (100, 50) of 800 by 600 is saved as 100, 50,
    // 900, 650.
    int32_t rect[4] = {r.x, r.y, r.x + r.width, r.y + r.height};
    SetSettingBinary("WindowPosition", rect, sizeof rect);
  }
  // The active document, when it is a document file of the program's own.
  std::u16string last;
  if (auto* doc = dynamic_cast<CZarqDocument*>(GetDocumentManager()->GetCurrentDocument())) {
    const std::string& path = doc->Model().GetPath();
    if (doc->Model().GetSourceFormat() == CZarqDoc::kSourceNative && HasDocumentExtension(path))
      last = Utf8ToU16(path);
  }
  // Written even when empty, so that an older name does not stay behind when no document, or one
  // of another format, was active.
  WriteProfileString("LastFile", "LastFile", last.c_str());
  WriteProfileString(kToolbarSection, kToolbarLayoutValue, Utf8ToU16(SaveBarLayout()).c_str());
}

void CMainFrame::RestoreWindowPlacement() {
  if (GetSettingInt("WindowPosition.Flags", 0) != 0) {
    // The saved rectangle is not read in this case; the window keeps the normal size it was made
    // with.
    Maximize(true);
    return;
  }
  std::vector<RECT> areas;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    // The client area leaves out panels and task bars, so a window is not placed underneath them.
    const wxRect a = wxDisplay(i).GetClientArea();
    areas.push_back(RECT{a.x, a.y, a.x + a.width, a.y + a.height});
  }
  int32_t rect[4] = {};
  if (!GetSettingBinary("WindowPosition", rect, sizeof rect)) {
    // The first start: the window's own size, centred on the first
    // display and fitted to it, placed by us so that every window of the
    // start-up knows where it is.
    if (areas.empty()) return;
    // On a work area of 1920 by 1040 a window of 1000 by 700 gets left = (1920 - 1000) / 2 = 460
    // and top = (1040 - 700) / 2 = 170, so right is 1460 and bottom 870. A window larger than the
    // area is cut to it.
    const RECT& work = areas.front();
    const wxSize size = GetSize();
    const int32_t width = std::min<int32_t>(size.x, work.right - work.left);
    const int32_t height = std::min<int32_t>(size.y, work.bottom - work.top);
    const int32_t left = work.left + (work.right - work.left - width) / 2;
    const int32_t top = work.top + (work.bottom - work.top - height) / 2;
    rect[0] = left, rect[1] = top, rect[2] = left + width, rect[3] = top + height;
  }
  // The rectangle of a first start takes the same way as a saved one, and is turned back from
  // edges into position and size.
  const RECT r = RestoredWindowRect(RECT{rect[0], rect[1], rect[2], rect[3]}, areas);
  SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

namespace {

// Runs the toolkit's events until `done` or the time is up (a bound only: a
// display with no window manager, or one that never answers).
bool RunEventsUntil(const std::function<bool()>& done, long milliseconds) {
  // The result is that of the condition itself, so false means that the time ran out.
  if (done()) return true;
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  wxGUIEventLoop local;
  // During start-up no event loop may be running yet. A local one is then active for the length of
  // this function, and the activator puts the former state back on return.
  wxEventLoopActivator activate(active ? active : &local);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  const wxLongLong until = wxGetLocalTimeMillis() + milliseconds;
  while (!done() && wxGetLocalTimeMillis() < until) {
    // Waits at most 20 milliseconds for an event, so that the condition and the clock are looked
    // at again even when nothing happens.
    if (auto* gui = dynamic_cast<wxGUIEventLoop*>(loop)) gui->DispatchTimeout(20);
    else loop->YieldFor(wxEVT_CATEGORY_UI);
  }
  return done();
}

}  // namespace

// Shows the window and waits until it really stands on the display. Returns false when it was
// closed during the wait; the caller must then not use the frame any more.
bool CMainFrame::ShowPlaced() {
  const bool maximized = IsMaximized();
  // Read before Show, because afterwards the window manager may have put the window elsewhere.
  const wxRect wanted = GetRect();
  // What the window's events told; shared, as the handlers stay bound after
  // the start-up (a lambda cannot be unbound).
  struct Seen {
    // waiting is switched off at the end and makes the handlers idle; mapped and moved record that
    // the events have come.
    bool waiting = true, mapped = false, moved = false;
  };
  auto seen = std::make_shared<Seen>();
  // The toolkit tells a top-level window that it is shown once the window
  // manager maps it, which may come well after Show.
  Bind(wxEVT_SHOW, [seen](wxShowEvent& event) {
    event.Skip();
    if (seen->waiting && event.IsShown()) seen->mapped = true;
  });
  Bind(wxEVT_MOVE, [seen](wxMoveEvent& event) {
    event.Skip();
    if (seen->waiting) seen->moved = true;
  });
  // Events run during the waits, so the user can close the window and the frame can be destroyed.
  // Every condition below therefore asks closed() first, before touching a member.
  wxWeakRef<CMainFrame> self(this);
  auto closed = [&self] { return !self || self->IsBeingDeleted(); };
  // Sized: the toolkit has given the client area its room (before that it
  // is a sliver, and what is laid out in it gets negative sizes).
  auto sized = [this] {
    // Each side of the client area must exceed half of the outer one: for a window of 1000 by 700
    // that is more than 500 by 350.
    const wxSize outer = GetSize(), client = GetClientSize();
    return 2 * client.x > outer.x && 2 * client.y > outer.y;
  };
  Show(true);
  // The result is not used: after ten seconds the start-up goes on with whatever state was
  // reached.
  RunEventsUntil([&] { return closed() || (seen->mapped && sized()); }, 10000);
  // A window manager that places normal windows by its own rule (top-left)
  // ignores the position asked before the map, while the toolkit still
  // believes in it; the client area's origin, asked of the display, says
  // where the window really is. Asked again now, the window manager moves
  // it.
  auto real = [this] { return ClientToScreen(wxPoint(0, 0)); };
  if (!closed() && !maximized && !wanted.Contains(real())) {
    // Reset so that only a move after the new request ends the next wait, not one left over from
    // the mapping.
    seen->moved = false;
    MovePlacedWindow(*this, wanted);
    RunEventsUntil([&] { return closed() || (seen->moved && wanted.Contains(real())); }, 3000);
  }
  seen->waiting = false;
  return !closed();
}

// --- status bar

void CMainFrame::SetPaneText(int pane, const std::u16string& text) {
  // A missing bar or a field number out of range is ignored; GetPaneText answers the same cases
  // with an empty text.
  if (wxStatusBar* bar = GetStatusBar())
    if (pane >= 0 && pane < bar->GetFieldsCount()) bar->SetStatusText(FromU16(text), pane);
}

std::u16string CMainFrame::GetPaneText(int pane) {
  wxStatusBar* bar = GetStatusBar();
  if (!bar || pane < 0 || pane >= bar->GetFieldsCount()) return {};
  return FromWxString(bar->GetStatusText(pane));
}

void CMainFrame::RefreshPane(int pane) {
  if (wxStatusBar* bar = GetStatusBar()) {
    wxRect rect;
    // Before the bar has its width its fields measure less than nothing; a
    // rectangle like that reaches the X drawing code as an invalid one.
    if (bar->GetFieldRect(pane, rect) && rect.width > 0 && rect.height > 0) bar->RefreshRect(rect);
  }
}

// --- commands

// A timer, unlike a posted call (which the sheet's own loop would run again
// and again), lets the report generator's modal loop see its end first.
void CMainFrame::RetryCloseLater() {
  // One timer serves every call and is kept for the rest of the run; a new call starts the 50
  // milliseconds again. The handler looks the frame up afresh, since it may have gone in the
  // meantime.
  static wxTimer* timer = nullptr;
  if (!timer) {
    timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      if (CMainFrame* frame = CMainFrame::Get()) frame->Close(false);
    });
  }
  timer->StartOnce(50);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  // The report generator holds the document and may be running a report:
  // the run ends and the sheet closes first, then the close starts again
  // from the main loop, asking to save as ever.
  if (EndReportGeneratorForExit() && event.CanVeto()) {
    // This close is called off and a new one follows from the timer. A close that cannot be vetoed
    // carries on below at once.
    event.Veto();
    RetryCloseLater();
    return;
  }
  // Must come before the documents are closed, since the name of the last file is taken from the
  // current document. If a document then refuses, the state is simply saved again at the next
  // close.
  SaveWindowState();
  // The documents ask to be saved; one that is kept open keeps the program.
  if (!GetDocumentManager()->Clear(!event.CanVeto())) {
    // Clear is forced when the close cannot be vetoed, and a forced one does not fail, so this
    // point is reached only where a veto is allowed.
    event.Veto();
    return;
  }
  // After the documents have closed, so that settings changed on the way are written too.
  FlushSettings();
  if (Editor* editor = GetEditor()) editor->OnMainFrameClosing();
  // Leaves the event to wx's own handling, which destroys the frame.
  event.Skip();
}

namespace {

// Letters are compared in upper case on both sides, so Caps Lock or the way a menu entry is
// written makes no difference.
bool KeyMatches(const wxAcceleratorEntry& entry, const wxKeyEvent& key) {
  int flags = 0;
  if (key.ControlDown()) flags |= wxACCEL_CTRL;
  if (key.AltDown()) flags |= wxACCEL_ALT;
  if (key.ShiftDown()) flags |= wxACCEL_SHIFT;
  int code = key.GetKeyCode();
  if (code >= 'a' && code <= 'z') code += 'A' - 'a';
  int wanted = entry.GetKeyCode();
  if (wanted >= 'a' && wanted <= 'z') wanted += 'A' - 'a';
  if (code != wanted) return false;
  // "+" is typed with Shift on most keyboards, and a menu shows it without.
  const bool letterOrDigit = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code > 0x7F;
  // For letters, digits and codes above 0x7F, which include the function keys, Shift must agree
  // exactly: Ctrl+Shift+Z does not match an entry for Ctrl+Z. For signs it is left out, so
  // Ctrl+Shift+"+" matches Ctrl+"+"; only an entry that itself names Shift still demands it.
  const int relevant = wxACCEL_CTRL | wxACCEL_ALT | (letterOrDigit ? wxACCEL_SHIFT : 0);
  return (flags & relevant) == (entry.GetFlags() & relevant) &&
         (letterOrDigit || (entry.GetFlags() & wxACCEL_SHIFT) == 0 || key.ShiftDown());
}

// The item of the menus whose key this is, with its menu.
wxMenuItem* FindAcceleratorItem(wxMenu& menu, const wxKeyEvent& key, wxMenu*& holder) {
  // Searches depth first, and the first item that matches wins. holder is the menu that directly
  // contains the item, perhaps a submenu, because OnCharHook sends the command through it; it is
  // left unchanged when nothing is found.
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (wxMenu* sub = item->GetSubMenu()) {
      if (wxMenuItem* found = FindAcceleratorItem(*sub, key, holder)) return found;
      continue;
    }
    bool matches = false;
    // GetAccel returns a new object that the caller has to delete, or null for an item without a
    // key.
    if (std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel()); accel) matches = KeyMatches(*accel, key);
    // Additional keys, such as Shift+Ctrl+Z for Redo or Ctrl+"=" for zooming in, count like the
    // one shown in the menu.
    for (const wxAcceleratorEntry& extra : item->GetExtraAccels()) matches = matches || KeyMatches(extra, key);
    if (matches) {
      holder = &menu;
      return item;
    }
  }
  return nullptr;
}

}  // namespace

// The keys the menus show are the program's to route: the toolkit's own
// handling of them let some go nowhere (Ctrl+O, Ctrl+S, Ctrl+W gave no
// command), and the diagram took others for itself (Ctrl+-, Ctrl+Page Up)
// before the menu could. Text fields keep their own keys (copy, paste,
// select all of their text).
void CMainFrame::OnCharHook(wxKeyEvent& event) {
  // The key is passed on by default, so each early return below leaves it to the focused window.
  // Only a menu match takes this back.
  event.Skip();
  const int code = event.GetKeyCode();
  // Keys without a modifier are left alone apart from the function keys and Delete, so ordinary
  // typing never searches the menus.
  if (!event.HasAnyModifiers() && !(code >= WXK_F1 && code <= WXK_F24) && code != WXK_DELETE) return;
  wxWindow* focus = wxWindow::FindFocus();
  if (focus && (dynamic_cast<wxTextEntry*>(focus) || dynamic_cast<wxTextCtrl*>(focus))) return;
  wxMenuBar* bar = GetMenuBar();
  // A document window with a menu bar of its own comes first, as its menus are the ones that apply
  // while it is active.
  if (wxMDIChildFrame* child = GetActiveChild())
    if (wxMenuBar* own = child->GetMenuBar()) bar = own;
  if (!bar) return;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    wxMenu* holder = nullptr;
    wxMenuItem* item = FindAcceleratorItem(*bar->GetMenu(i), event, holder);
    if (!item) continue;
    // The key is used up from here on, even if the command turns out to be disabled, so the
    // diagram does not act on it instead.
    event.Skip(false);
    // As the item's menu sends it when chosen: nothing when its command is
    // disabled now.
    wxUpdateUIEvent state(item->GetId());
    state.SetEventObject(this);
    ProcessWindowEvent(state);
    // An answer from the command's Query function decides; where none set the state, the item's
    // own does.
    if (state.GetSetEnabled() ? !state.GetEnabled() : !item->IsEnabled()) return;
    int checked = -1;
    // SendEvent expects the tick as it will be after the choice: 0 for an item now ticked, 1 for
    // one that is not, and -1 for an item without a tick.
    if (item->IsCheckable()) checked = item->IsChecked() ? 0 : 1;
    holder->SendEvent(item->GetId(), checked);
    return;
  }
}

void CMainFrame::OnMenuHighlight(wxMenuEvent& event) {
  const int id = event.GetMenuId();
  if (id == wxID_NONE || id == wxID_SEPARATOR) {
    ClearStatusText();
    return;
  }
  // Language items have prompts of their own and do not go through ShowCommandPrompt.
  if (id >= kLanguageMenuFirst && id <= kLanguageMenuLast) {
    std::u16string prompt;
    ::SetStatusText(ShowLanguagePrompt(id, prompt) ? prompt.c_str() : nullptr);
    return;
  }
  std::u16string label;
  // An id that is not on the frame's bar leaves the label empty, and the prompt has to do without
  // it.
  if (wxMenuItem* item = GetMenuBar() ? GetMenuBar()->FindItem(id) : nullptr)
    label = FromWxString(item->GetItemLabel());
  ShowCommandPrompt(static_cast<uint32_t>(ProgramCommandId(id)), 0, label);
}

// ---------------------------------------------------------------------------
// The main window's commands

const char* CMainFrame::MenuTitleKeys(size_t menuCount) {
  // The number of menus tells the two bars apart: four without a document, ten with one. The names
  // must follow the order in which the bars are built.
  return menuCount > 4 ? "File Edit View Insert Display TableLayout Tools Language Window Help" : "File View Tools Help";
}

void CMainFrame::TranslateBars() {
  for (wxAuiToolBar* bar : m_bars) {
    if (!bar) continue;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
      wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
      const CommandInfo* row = tool ? FindRegisteredCommand(tool->GetId()) : nullptr;
      // Tools without a registered command or without a name keep the text they have, and so do
      // commands that cover a range of ids, as one name cannot describe each of them.
      if (!row || row->last || !row->name) continue;
      const char* text = GetMenuItemText(row->name);
      if (!text || !*text) continue;
      // Menu texts carry access marks and keys that a tip should not show: "&Open\tCtrl+O" becomes
      // "Open".
      tool->SetShortHelp(wxStripMenuCodes(wxString::FromUTF8(text)));
    }
    bar->Refresh();
  }
}

namespace {

// Needs the frame to exist, since the pointer is used without a test; the bar toggles test Get
// before calling it.
CMainFrame& Main(CommandTarget&) { return *CMainFrame::Get(); }

int BarOfToggle(int id) {
  for (int i = 0; i < kBarCount; ++i)
    if (kBarToggleIds[i] == id) return i;
  return -1;
}

bool RunToggleBar(CommandTarget& target, int id) {
  const int index = BarOfToggle(id);
  if (index < 0 || !CMainFrame::Get()) return false;
  // The pane is found by its window, so this works whatever name or caption a loaded layout gave
  // it. The flag takes effect on screen only with Update.
  wxAuiPaneInfo& pane = Main(target).AuiManager().GetPane(Main(target).GetBar(static_cast<ToolbarIndex>(index)));
  pane.Show(!pane.IsShown());
  Main(target).AuiManager().Update();
  return true;
}

void QueryToggleBar(CommandTarget& target, wxUpdateUIEvent& event) {
  const int index = BarOfToggle(event.GetId());
  if (index >= 0 && CMainFrame::Get())
    event.Check(Main(target).AuiManager().GetPane(Main(target).GetBar(static_cast<ToolbarIndex>(index))).IsShown());
}

bool RunRecentFile(CommandTarget&, int id) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  wxFileHistory* history = manager ? manager->GetFileHistory() : nullptr;
  // An id below the first would give a huge unsigned number, which the range test below turns away
  // together with entries that no longer exist.
  const size_t n = static_cast<size_t>(id - kCmdFileMruFirst);
  if (!history || n >= history->GetCount()) return true;
  if (Editor* editor = GetEditor()) editor->OpenDocumentFile(std::string(history->GetHistoryFile(n).utf8_str()));
  return true;
}

bool RunFileNew(CommandTarget&, int) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  if (auto* doc = manager ? dynamic_cast<CZarqDocument*>(manager->CreateNewDocument()) : nullptr) doc->MarkAsNew();
  return true;
}

bool RunFileOpen(CommandTarget&, int) {
  wxFileDialog dialog(CMainFrame::Get(), "Open", wxString(), wxString(),
                      "Zarquel Files (*.zql)|*.zql|GEDCOM Files (*.ged)|*.ged;*.GED|XML Files (*.xml)|*.xml|"
                      "All Files|*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  // Cancelling counts as handled, so the event does not travel on to wx's own Open command.
  if (dialog.ShowModal() != wxID_OK) return true;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& path : paths)
    if (Editor* editor = GetEditor()) editor->OpenDocumentFile(std::string(path.utf8_str()));
  return true;
}

bool RunExit(CommandTarget&, int) {
  // Only asks for the close: OnClose may still put it off or have it refused by a document.
  if (CMainFrame* main = CMainFrame::Get()) main->Close();
  return true;
}

bool RunStatusBar(CommandTarget& target, int) {
  CMainFrame& main = Main(target);
  main.GetStatusBar()->Show(!main.GetStatusBar()->IsShown());
  // Showing or hiding the bar does not resize the frame, so a size event is sent to make it lay
  // out its inside again.
  main.SendSizeEvent();
  return true;
}

void QueryStatusBar(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check(Main(target).GetStatusBar() && Main(target).GetStatusBar()->IsShown());
}

bool RunMessageLog(CommandTarget&, int) {
  if (wxWindow* log = GetMessageLogWindow()) log->Show(!log->IsShown());
  return true;
}

void QueryMessageLog(CommandTarget&, wxUpdateUIEvent& event) {
  wxWindow* log = GetMessageLogWindow();
  event.Check(log && log->IsShown());
}

bool RunAutomaticUpdates(CommandTarget&, int) {
  // Flips this one bit and leaves the other optional dialogs as they are.
  SetOptionalDialogs(GetOptionalDialogs() ^ kOptionalAutomaticUpdates);
  return true;
}

void QueryAutomaticUpdates(CommandTarget&, wxUpdateUIEvent& event) {
  event.Check((GetOptionalDialogs() & kOptionalAutomaticUpdates) != 0);
}

bool RunHelp(CommandTarget&, int) {
  if (Editor* editor = GetEditor()) editor->OpenHelp(0);
  return true;
}

bool RunAbout(CommandTarget&, int) {
  AppMessageBox(MB_ICONINFORMATION, u"Zarquel 2016 (version 3.0.0.7)\n\nAn editor for family diagrams.");
  return true;
}

bool RunOptions(CommandTarget&, int) {
  ShowOptionsDialog();
  return true;
}

bool RunAlphabets(CommandTarget&, int) {
  ShowAlphabetsSheet(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return true;
}

bool RunFileFind(CommandTarget& target, int) {
  Editor* editor = GetEditor();
  // The editor's frame is the parent when there is one, otherwise the window the command came to.
  // The samples, phrase editor and report commands choose in the same way.
  wxWindow* parent = editor && editor->Frame() ? static_cast<wxWindow*>(editor->Frame()) : target.frame;
  return CFileFindWindow::Show(parent) != nullptr;
}

bool RunSampleFiles(CommandTarget& target, int) {
  Editor* editor = GetEditor();
  ShowSampleFiles(editor && editor->Frame() ? static_cast<wxWindow*>(editor->Frame()) : target.frame);
  return true;
}

bool RunPhraseEditor(CommandTarget& target, int) {
  Editor* editor = GetEditor();
  return ShowPhraseEditor(editor && editor->Frame() ? static_cast<wxWindow*>(editor->Frame()) : target.frame) !=
         nullptr;
}

bool RunTip(CommandTarget&, int) {
  ShowTipOfTheDay(false);
  return true;
}

bool RunGedcomToHtml(CommandTarget& target, int) {
  Editor* editor = GetEditor();
  ShowReportGenerator(editor && editor->Frame() ? static_cast<wxWindow*>(editor->Frame()) : target.frame, nullptr,
                      nullptr, std::u16string(), std::string());
  return true;
}

// Dialogs and windows that later parts of the program provide.
bool RunNotYet(CommandTarget&, int) {
  AppMessageBox(MB_ICONINFORMATION, u"This command is not part of this version of Zarquel yet.");
  return true;
}

bool RunLanguage(CommandTarget&, int id) {
  OnLanguageCommand(id);
  return true;
}

void QueryLanguage(CommandTarget&, wxUpdateUIEvent& event) { UpdateLanguageCommand(event); }

bool RunLanguageList(CommandTarget&, int) {
  ShowLanguageList();
  return true;
}

void QueryDisabled(CommandTarget&, wxUpdateUIEvent& event) { event.Enable(false); }

}  // namespace

std::vector<CommandInfo> FrameCommandRows() {
  constexpr auto kApp = CommandScope::kApplication;
  // The name in a row is what the menu tables and the translated texts refer to, so it has to
  // agree with both. Rows that end in a last id stand for a whole range, and their function works
  // out the item from the id, as RunRecentFile does.
  std::vector<CommandInfo> rows = {
      {kCmdFileNew, "FileNew", kApp, RunFileNew, nullptr, UndoPolicy::kNone, ReadOnlyPolicy::kAllowed, "Ctrl+N"},
      {kCmdFileOpen, "FileOpen", kApp, RunFileOpen, nullptr, UndoPolicy::kNone, ReadOnlyPolicy::kAllowed, "Ctrl+O"},
      {kCmdAppExit, "AppExit", kApp, RunExit, nullptr, UndoPolicy::kNone, ReadOnlyPolicy::kAllowed, "Ctrl+Q"},
      {kCmdStatusBar, "ViewStatusBar", kApp, RunStatusBar, QueryStatusBar},
      {kCmdMessageLog, "MessageLog", kApp, RunMessageLog, QueryMessageLog},
      {kCmdAutomaticUpdates, "AutomaticUpdates", kApp, RunAutomaticUpdates, QueryAutomaticUpdates},
      {kCmdHelpIndex, "HelpTopics", kApp, RunHelp, nullptr, UndoPolicy::kNone, ReadOnlyPolicy::kAllowed, "F1"},
      {kCmdAbout, "AppAbout", kApp, RunAbout, nullptr},
      {kCmdTipOfTheDay, "TipOfTheDay", kApp, RunTip, nullptr},
      {kCmdGedcomToHtml, "GedcomToHtml", kApp, RunGedcomToHtml, nullptr, UndoPolicy::kNone, ReadOnlyPolicy::kAllowed},
      {kCmdPreferences, "Options", kApp, RunOptions, nullptr},
      {kCmdAlphabets, "Alphabets", kApp, RunAlphabets, nullptr},
      {kCmdSampleFiles, "SampleFiles", kApp, RunSampleFiles, nullptr},
      {kCmdPhraseEditor, "PhraseEditor", kApp, RunPhraseEditor, nullptr},
      {kCmdFileFind, "FileFind", kApp, RunFileFind, nullptr, UndoPolicy::kNone, ReadOnlyPolicy::kAllowed,
       "Ctrl+Shift+F"},
      // The view's history of places is not kept yet: shown, disabled.
      {kCmdNavigateBack, "NavigateBack", kApp, RunNotYet, QueryDisabled},
      {kCmdNavigateForward, "NavigateForward", kApp, RunNotYet, QueryDisabled},
      {kCmdLanguageAuto, "LanguageAutoSelect", kApp, RunLanguage, QueryLanguage, UndoPolicy::kNone,
       ReadOnlyPolicy::kAllowed, nullptr, "the automatic choice, then one item per language pack", kLanguageMenuLast},
      {kCmdLanguageList, "LanguageList", kApp, RunLanguageList, nullptr},
      {kCmdFileMruFirst, "FileMostRecentOpen0", kApp, RunRecentFile, nullptr, UndoPolicy::kNone,
       ReadOnlyPolicy::kAllowed, nullptr, "one item per file the recent-files list holds, none while it is empty",
       kCmdFileMruLast},
  };
  // In the order of kBarToggleIds, since the loop below pairs the two by index; the standard bar's
  // name is plain "ViewToolbar".
  const char* const names[kBarCount] = {"ViewToolbar",          "ViewNavigationToolbar", "ViewEmotionalToolbar",
                                        "ViewSocialToolbar",    "ViewZarqgramToolbar",   "ViewBookmarkToolbar"};
  for (int i = 0; i < kBarCount; ++i) rows.push_back({kBarToggleIds[i], names[i], kApp, RunToggleBar, QueryToggleBar});
  return rows;
}
