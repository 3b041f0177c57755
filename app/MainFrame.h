#pragma once
// The main window: the tabs of the open documents, six dockable toolbars
// whose layout is kept in "Toolbars\MainWindow", the status bar with its
// message, problem and coordinates panes, and, while no document is open,
// the background page with the version text and the logo.

#include <wx/aui/aui.h>
#include <wx/docmdi.h>
#include <wx/weakref.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/CommandRegistry.h"
#include "app/DocumentWindows.h"

class wxDocManager;
class CBackgroundPanel;

// Command ids of the main window (the program's numbers).
enum : int {
  kCmdNavigationToolbar = 1032,
  kCmdEmotionalToolbar = 4095,
  kCmdSocialToolbar = 4165,
  kCmdZarqgramToolbar = 4166,
  kCmdBookmarkToolbar = 4190,
  kCmdStandardToolbar = WxCommandId(59392),
  kCmdStatusBar = WxCommandId(59393),
  kCmdNavigateBack = 978,
  kCmdNavigateForward = 979,
  kCmdTipOfTheDay = 1055,
  kCmdGedcomToHtml = 1088,
  kCmdMessageLog = 1121,
  kCmdPreferences = 1001,
  kCmdAutomaticUpdates = 3010,
  kCmdHelpIndex = WxCommandId(57667),
  kCmdAbout = WxCommandId(57664),
  kCmdLanguageAuto = 3100,
};

// The toolbars, in the order they are made.
enum ToolbarIndex { kBarStandard, kBarNavigation, kBarEmotional, kBarSocial, kBarZarqgram, kBarBookmarks, kBarCount };
// Their pane names in the saved layout, and their titles.
extern const char* const kToolbarPaneNames[kBarCount];
extern const char* const kToolbarTitles[kBarCount];

inline constexpr char kToolbarSection[] = "Toolbars\\MainWindow";
inline constexpr char kToolbarLayoutValue[] = "Layout";

// The background page's links: where the version text, the banner text and
// the logo sit in a client area of the given size, and which one a point
// is on.
struct LinkTextLayout {
  wxRect version;  // empty when it does not fit beside the banner
  wxRect banner;
  wxRect logo;
};
LinkTextLayout MeasureLinkText(const wxSize& client, const wxSize& bannerText, const wxSize& versionText,
                               const wxSize& logo);
// 1 the version text, 2 the banner text, 3 the logo, 0 none.
int HitTestLinkText(const LinkTextLayout& layout, const wxPoint& point);
inline constexpr char kVersionText[] = "Zarquel 2016 (version 3.0.0.7)";
inline constexpr char kMainTitle[] = "Zarquel 2016";

// The status-bar text of a highlighted menu item (the program's command
// number); false, and the pane cleared, when the command has none.
bool ShowCommandPrompt(uint32_t commandId, uint32_t flags, const std::u16string& menuItemText);

class CMainFrame : public wxDocMDIParentFrame, public IStatusBar {
 public:
  explicit CMainFrame(wxDocManager* manager);
  ~CMainFrame() override;

  // The main window, or null before it is made and after it is gone.
  static CMainFrame* Get();

  // The menus of a document's frame; `recentFiles` receives the submenu the
  // recent-file list fills (the frame gives it back when it goes).
  wxMenuBar* CreateDocumentMenuBar(wxMenu** recentFiles);
  // "Zarquel 2016 - <document>" for the active document.
  void UpdateFrameTitle();
  // "Zarquel - <name>", or the program's name alone for an empty name.
  void UpdateFrameTitleForDocument(const std::string& name);
  // Shows the background page when no document is open, the tabs otherwise.
  void UpdateBackground();

  wxAuiToolBar* GetBar(ToolbarIndex index) { return m_bars[index]; }
  wxAuiManager& AuiManager() { return m_aui; }
  CBackgroundPanel* GetBackgroundPanel() { return m_background; }

  // The saved layout of the toolbars; a damaged one leaves the defaults.
  bool RestoreBarLayout(const std::string& perspective);
  std::string SaveBarLayout();
  // "WindowPosition.Flags", "WindowPosition" and "LastFile" (at close).
  void SaveWindowState();
  // The stored position and state, kept on the screen.
  void RestoreWindowPlacement();
  // Shows the window and returns once it is on screen where
  // RestoreWindowPlacement put it (a window manager that places new windows
  // by its own rule is asked again): the windows and boxes of the start-up
  // that follow find it shown, sized and placed. False when the window was
  // closed meanwhile (SIGTERM).
  bool ShowPlaced();

  // The MenuItems keys of a menu bar's titles: the main window's own bar
  // and a document's have different menus.
  static const char* MenuTitleKeys(size_t menuCount);
  // The toolbars' tips in the current language.
  void TranslateBars();

  // --- IStatusBar
  void SetPaneText(int pane, const std::u16string& text) override;
  std::u16string GetPaneText(int pane) override;
  void RefreshPane(int pane) override;

 private:
  wxMenuBar* CreateFrameMenuBar();
  wxMenu* CreateViewMenu();
  wxMenu* CreateHelpMenu();
  wxMenu* CreateFileMenu(bool withDocument, wxMenu** recentFiles);
  void CreateBars();
  void OnClose(wxCloseEvent& event);
  // Closes again shortly, once a modal window closing meanwhile is gone.
  static void RetryCloseLater();
  void OnMenuHighlight(wxMenuEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // The frame's commands go to its dispatcher before anything else.
  bool TryBefore(wxEvent& event) override;

  std::unique_ptr<CCommandDispatcher> m_dispatcher;

  wxAuiManager m_aui;
  std::array<wxAuiToolBar*, kBarCount> m_bars{};
  CBackgroundPanel* m_background = nullptr;
  std::string m_defaultLayout;
  wxMenu* m_recentFiles = nullptr;
  // A main window closed as the main loop ends is deleted after the editor
  // and its document manager are gone.
  wxWeakRef<wxDocManager> m_manager;
};
