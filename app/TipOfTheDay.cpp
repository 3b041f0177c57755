#include "app/TipOfTheDay.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/AppShell.h"
#include "app/HelpTopics.h"
#include "controls/WindowUtils.h"
#include "foundation/settings/Profile.h"

namespace {

constexpr char kAtStartupValue[] = "TipOfTheDayAtStartup";
constexpr char kNextTipValue[] = "TipOfTheDay";

const TipRow kTips[kTipCount] = {
    {"Press F1 in any window or dialog of Zarquel to open the help page that explains it.", "/introduction"},
    {"Each individual and each family can hold many pictures, each with its own description and date.",
     "pictures"},
    {"The report generator writes reports of your family tree and can publish them as web pages.",
     "report-generator"},
    {"A large family tree reads better split into several smaller trees joined by hyperlinks: click a "
     "hyperlink to jump to the linked tree.",
     "hyperlinks"},
    {"Zarquel prints a page as a poster of up to 22000 sheets: choose the pages across and down in Page Setup, "
     "then glue the sheets together along the cut marks.",
     "print"},
    {"Dates may be partial: type 1947, Mar-1965 or 15-Dec when only part of the date is known.", nullptr},
    {"Double-click a picture to see it full size, and browse the other pictures of its folder from there.",
     "pictures"},
    {"The table layout shows statistics of the columns of your family tree.", "table-layout"},
    {"Drop a GEDCOM file onto the Zarquel window to open it.", "/gedcom"},
    {"Turn on Read-Only Protection to look through a family tree without changing it by mistake.", nullptr},
    {"The Family Wizard creates a whole family at once: the parents, their relationship and their children.",
     "family-wizard"},
    {"Use the Family Wizard to add children to an existing family.", "family-wizard"},
    {"Select an individual and use New Mate to add another marriage or relationship.", "/introduction"},
    {"Turn the mouse wheel while holding Ctrl to zoom in and out of the diagram.", nullptr},
    {"Hold Alt while turning the mouse wheel to scroll the diagram sideways.", nullptr},
    {"Press Home to bring the selection to the centre of the window.", nullptr},
    {"Hold the Z key and drag a rectangle to zoom into that part of the diagram.", nullptr},
    {"Hold Ctrl while moving objects to move copies of them and leave the originals in place.", nullptr},
    {"Hold Shift while moving objects to place them freely, without snapping to the grid.", nullptr},
    {"Pictures need not be copied onto your computer: they can come from the web, your disk or the network.",
     "pictures"},
    {"Bookmarks take you back to the places of your family tree that you visit often.", "bookmarks"},
    {"While an operation is under way you can still move around: use the mouse, the arrow keys and "
     "bookmarks.",
     nullptr},
    {"Hold Shift and click to select objects that are not next to each other.", nullptr},
    {"Press % to choose a zoom from 5% to 1000%, and + or - to zoom in or out a step.", nullptr},
    {"Use New Window from the Window menu to see several places of the same document side by side.", nullptr},
    {"Zarquel can check whether a newer version is available for you to download.", "/setup/check-for-update"},
};

bool g_atStartup = false;
// No choice stored yet: this is the program's first start on this account.
bool g_firstStart = false;
int32_t g_nextTip = 0;
CTipOfTheDayDialog* g_startupTip = nullptr;

}  // namespace

const TipRow& GetTip(int32_t index) {
  if (index < 0 || index >= kTipCount) index = 0;
  return kTips[index];
}

int32_t CTipCursor::Show() {
  if (m_next < 0) m_next = kTipCount - 1;
  if (m_next >= kTipCount) m_next = 0;
  return m_next++;
}

void LoadTipSettings() {
  g_firstStart = GetSettingInt(kAtStartupValue, -1) < 0;
  g_atStartup = GetSettingInt(kAtStartupValue, 0) > 0;
  g_nextTip = GetSettingInt(kNextTipValue, 0);
}

bool GetTipAtStartup() { return g_atStartup; }
int32_t GetNextTipIndex() { return g_nextTip; }

CTipOfTheDayDialog::CTipOfTheDayDialog(wxWindow* parent) : CDialogBase(kTipDialogTemplate, parent) {}

void CTipOfTheDayDialog::CreateControls() {
  SetTitle("Tip of the Day");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, kTipTitleId, "Did you know...");
  wxFont font = GetFont();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 2);
  title->SetFont(font);
  sizer->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  // Room for the longest tip, so that paging never resizes the dialog.
  auto* text = new wxStaticText(this, kTipTextId, wxEmptyString, wxDefaultPosition, wxSize(420, 90));
  sizer->Add(text, 1, wxEXPAND | wxALL, 12);
  sizer->Add(new wxCheckBox(this, kTipAtStartupId, "&Show tips at startup"), 0, wxLEFT | wxRIGHT, 12);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kTipLearnMoreId, "Learn &More..."), 0, wxRIGHT, 18);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, kTipPreviousId, "&Previous Tip"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kTipNextId, "&Next Tip"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Close"), 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 12);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowNextTip(); }, kTipNextId);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        m_cursor.Back();
        ShowNextTip();
      },
      kTipPreviousId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpTopic(m_topic); }, kTipLearnMoreId);
  Bind(wxEVT_BUTTON, &CTipOfTheDayDialog::OnClose, this, wxID_CANCEL);
  // Escape and the window's close box end the dialog as Close does, so the
  // user's choice and the next tip are kept whichever way it is left.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    wxCommandEvent none;
    OnClose(none);
  });
}

bool CTipOfTheDayDialog::OnInitDialog() {
  OnInitDialogTranslated();
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(kTipAtStartupId))) box->SetValue(g_atStartup);
  m_cursor = CTipCursor(g_nextTip);
  ShowNextTip();
  return true;
}

void CTipOfTheDayDialog::ShowNextTip() {
  m_shown = m_cursor.Show();
  const TipRow& tip = kTips[m_shown];
  SetItemTextUtf8(kTipTextId, tip.text);
  if (wxWindow* text = GetItem(kTipTextId)) static_cast<wxStaticText*>(text)->Wrap(420);
  m_topic = tip.topic;
  EnableItem(kTipLearnMoreId, m_topic != nullptr);
}

void CTipOfTheDayDialog::OnClose(wxCommandEvent&) {
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(kTipAtStartupId))) g_atStartup = box->GetValue();
  g_nextTip = m_cursor.Next();
  SetSettingInt(kAtStartupValue, g_atStartup ? 1 : 0);
  SetSettingInt(kNextTipValue, g_nextTip);
  EndDialog(IDCANCEL);
  if (!IsModal() && g_startupTip == this) {
    g_startupTip = nullptr;
    // The keys go back to the main window: it took none while the tip had
    // them, and closing the tip left them nowhere (Ctrl+O did nothing).
    if (wxWindow* owner = GetParent()) {
      owner->Raise();
      GiveKeysToFrame(*owner);
    }
    Destroy();
  }
}

CTipOfTheDayDialog* GetStartupTip() { return g_startupTip; }

bool ShowTipOfTheDay(bool atStartup) {
  // A tip over every start was in the way: it shows at the first start
  // and from then on only when the user ticked "Show tips at startup".
  if (atStartup && !g_atStartup && !g_firstStart) return false;
  wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (atStartup) {
    // The main window closed before the tip's turn came (SIGTERM at start):
    // a tip without it would be the program's last window and keep it
    // running with nothing else on screen.
    if (!owner || wxTheApp->IsScheduledForDestruction(owner)) return false;
    if (g_firstStart) {
      // Stored at once: a first start ended without closing the tip is
      // still the first start.
      g_firstStart = false;
      SetSettingInt(kAtStartupValue, g_atStartup ? 1 : 0);
    }
    // Modeless, so that the main window stays usable and can be closed
    // from the window manager while the tip shows; as its child the tip
    // goes with it.
    if (g_startupTip) return true;
    auto* tip = new CTipOfTheDayDialog(owner);
    g_startupTip = tip;
    // In front, over the main window's client area with its title and menu
    // bar in sight, and active: the window manager would otherwise place it
    // by its own rule.
    PlaceOverOwnerWhenShown(*tip, owner);
    // Modeless, the tip leaves the main window's keys working: the menus'
    // keys typed while it is active (Ctrl+O) go to the main window, whose
    // commands they are; its own keys (Escape, Enter, Tab, its Alt access
    // keys) stay with it.
    tip->Bind(wxEVT_CHAR_HOOK, [owner](wxKeyEvent& event) {
      event.Skip();
      const int code = event.GetKeyCode();
      if (!event.ControlDown() && !(code >= WXK_F1 && code <= WXK_F24)) return;
      // What the main window has no command for stays with the tip.
      event.Skip(!owner->GetEventHandler()->ProcessEvent(event));
    });
    tip->Bind(wxEVT_DESTROY, [tip](wxWindowDestroyEvent& event) {
      if (event.GetEventObject() == tip && g_startupTip == tip) g_startupTip = nullptr;
      event.Skip();
    });
    if (!tip->CreateModeless()) {
      g_startupTip = nullptr;
      tip->Destroy();
      return false;
    }
    return true;
  }
  // The command while the start-up tip still shows brings that one forward.
  if (g_startupTip) {
    g_startupTip->Raise();
    return true;
  }
  CTipOfTheDayDialog dialog(owner);
  dialog.DoModal();
  return true;
}
