/*
 * Fills the Language menu from the language list, carries out and checks its items, and connects
 * the translation editor to the rest of the program. Item ids and list entries are tied by
 * position alone: id 3101 + n stands for entry n, both when the menu is built and when a command
 * arrives, so the menu has to be rebuilt whenever the list changes. TranslateFrameMenus does that
 * for the menu bars it finds. InstallTranslationEditor registers the hooks through which the
 * editor reaches the pack exchange, the language list and the open documents.
 */
#include "app/LanguageMenu.h"

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/CommandRegistry.h"
#include "controls/Retranslate.h"
#include "controls/TranslationEditor.h"
#include "app/online/LanguagePackOptionsDialog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/LanguageTable.h"
#include "localisation/Translation.h"
#include "app/online/LanguageListDialog.h"
#include "online/LanguagePackExchange.h"

namespace {

// Both ends belong to the range, which BuildLanguageMenu clears as a whole; another command with
// an id in it would be removed from the menu too.
bool IsLanguageItem(int id) { return id >= kLanguageMenuFirst && id <= kLanguageMenuLast; }

wxString AutomaticItemText() {
  const char* text = GetMenuItemText("LanguageAutoSelect");
  // The built-in text stands in when the menu texts have no entry or an empty one.
  wxString label = wxString::FromUTF8(text && *text ? text : "&Automatic");
  label << " - " << wxString::FromUTF8(LanguageDisplayName(GetAutomaticLanguage().c_str()));
  return label;
}

// The Language menu of a bar: the one holding the automatic item.
wxMenu* LanguageMenuOf(wxMenuBar& bar) {
  // FindChildItem looks at a menu's direct items only, not into submenus. A Language menu is
  // therefore recognised only after BuildLanguageMenu has run on it once, and the automatic item
  // must stay at its top level.
  for (size_t i = 0; i < bar.GetMenuCount(); ++i)
    if (wxMenu* menu = bar.GetMenu(i); menu && menu->FindChildItem(kLanguageMenuFirst)) return menu;
  return nullptr;
}

// Runs the action once for each menu bar found on the top-level windows and on the frames of the
// open documents' views. A window that is null, is no wxFrame or has no bar is passed over.
void ForEachMenuBar(const std::function<void(wxMenuBar&)>& action) {
  std::set<wxMenuBar*> done;
  auto visit = [&](wxWindow* window) {
    auto* frame = dynamic_cast<wxFrame*>(window);
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    // The same frame can turn up in both searches; insert reports false the second time, so its
    // bar is not handled twice.
    if (bar && done.insert(bar).second) action(*bar);
  };
  for (wxWindow* window : wxTopLevelWindows) visit(window);
  if (wxDocManager* manager = wxDocManager::GetDocumentManager())
    for (wxDocument* document : manager->GetDocumentsVector())
      for (wxView* view : document->GetViewsVector()) visit(view->GetFrame());
}

}  // namespace

void BuildLanguageMenu(wxMenu& menu) {
  // The items are gathered first and destroyed afterwards, because destroying one changes the very
  // list being walked.
  std::vector<wxMenuItem*> old;
  for (wxMenuItem* item : menu.GetMenuItems())
    if (IsLanguageItem(item->GetId())) old.push_back(item);
  for (wxMenuItem* item : old) menu.Destroy(item);
  // The insert position starts at 0 and grows with each item, which keeps the list's order and
  // pushes the menu's other items below.
  size_t at = 0;
  menu.InsertCheckItem(at++, kLanguageMenuFirst, AutomaticItemText());
  const std::vector<LanguageEntry>& list = GetLanguageList();
  // The id range limits the list to 300 entries: n = 299 gets id 3400, and later languages have no
  // item.
  for (size_t n = 0; n < list.size() && kLanguageMenuFirst + 1 + static_cast<int>(n) <= kLanguageMenuLast; ++n) {
    const std::string name = LanguageDisplayName(list[n].code.c_str(), kLanguageNameSlash);
    // A name is no mnemonic: '&' stays a character.
    wxString label = wxString::FromUTF8(name);
    label.Replace("&", "&&");
    menu.InsertCheckItem(at++, kLanguageMenuFirst + 1 + static_cast<int>(n), label);
  }
}

void OnLanguageCommand(int id) {
  // The code stays empty for the automatic item and for a position past the end of the list. Id
  // 3103 gives n = 2, the third entry.
  std::string code;
  if (id > kLanguageMenuFirst) {
    const std::vector<LanguageEntry>& list = GetLanguageList();
    const size_t n = static_cast<size_t>(id - kLanguageMenuFirst - 1);
    if (n < list.size()) code = list[n].code;
  }
  // The flags are shared through this reference, so choosingFromMenu must be lowered again after
  // SelectLanguage; left raised, later selections would look like menu choices too.
  LanguagePackRunFlags& run = LanguagePackRun();
  run.choosingFromMenu = true;
  SelectLanguage(code.c_str(), kSelectFromMenu);
  run.choosingFromMenu = false;
}

void UpdateLanguageCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  const char* current = GetCurrentLanguageCode();
  if (id == kLanguageMenuFirst) {
    // No current code, null or empty, means that the automatic choice is in force.
    event.Check(!current || !*current);
    return;
  }
  const std::vector<LanguageEntry>& list = GetLanguageList();
  const size_t n = static_cast<size_t>(id - kLanguageMenuFirst - 1);
  // An item past the end of the list is unchecked, and the bound is tested before the entry is
  // read.
  event.Check(n < list.size() && current && XmlNamesEqual(list[n].code.c_str(), current));
}

bool ShowLanguagePrompt(int id, std::u16string& text) {
  // Cleared first, so that a false return for the automatic item leaves no earlier prompt in the
  // text.
  text.clear();
  if (id == kLanguageMenuFirst) {
    const char* status = GetMenuItemStatusText("LanguageAutoSelect");
    if (!status || !*status) return false;
    text = Utf8ToU16(status);
    return true;
  }
  return LanguagePromptText(static_cast<uint32_t>(id), text);
}

void TranslateFrameMenus() {
  // The language items are made from the list and not from the menu texts, so each bar's Language
  // menu is rebuilt after the general translation.
  TranslateMenus();
  ForEachMenuBar([](wxMenuBar& bar) {
    if (wxMenu* menu = LanguageMenuOf(bar)) BuildLanguageMenu(*menu);
  });
}

void RetranslateOpenWindows() { RetranslateAll(); }
// --- the translation editor

namespace {

// Kept outside InstallTranslationEditor because the hook is called long after that function has
// returned. While it is null the hook does nothing.
void (*g_refreshDocuments)() = nullptr;

// This and the four commands below return true however the editor was left; the frame of the
// target is handed to the editor window.
bool RunTranslateMessages(CommandTarget& target, int) {
  ShowTranslateMessages(target.frame);
  return true;
}

bool RunTranslateDialogs(CommandTarget& target, int) {
  ShowTranslateDialogs(target.frame);
  return true;
}

bool RunTranslateMenus(CommandTarget& target, int) {
  ShowTranslateMenus(target.frame);
  return true;
}

bool RunTranslateEnumerations(CommandTarget& target, int) {
  ShowTranslateEnumerations(target.frame);
  return true;
}

bool RunTranslateTags(CommandTarget& target, int) {
  ShowTranslateTags(target.frame);
  return true;
}

// Shared by the five translation commands, so they are enabled and disabled together.
void QueryTranslation(CommandTarget&, wxUpdateUIEvent& event) { event.Enable(TranslationEditingAllowed()); }

uint32_t ExchangeForEditor(const char* operation) {
  // Starts as "nothing to do", so an exchange that leaves it unset is not mistaken for a declined
  // one.
  PackExchangeOutcome outcome = PackExchangeOutcome::kNothingToDo;
  const uint32_t result = LanguagePackExchange(operation, &outcome);
  // Cancel (not No) in the upload question keeps the editor open.
  if (outcome == PackExchangeOutcome::kDeclined && XmlNamesEqual(operation, kOpLanguagePackUpdate) &&
      !LanguagePackRun().askedUpload)
    return kExchangeCancelled;
  return result;
}

// The language list: every language of the table, those with a pack here
// marked; one without a pack gets a new one to translate into.
bool PickLanguageForEditor(wxWindow* parent) { return ShowLanguageList(parent); }

}  // namespace

// The names in these rows are the ones kLanguageTranslateDialogsLayout lists; change them in both
// places together.
std::vector<CommandInfo> TranslationCommandRows() {
  constexpr auto kApp = CommandScope::kApplication;
  return {
      {kCmdTranslateMessages, "LanguageTranslateMessages", kApp, RunTranslateMessages, QueryTranslation},
      {kCmdTranslateDialogs, "LanguageTranslateDialogs", kApp, RunTranslateDialogs, QueryTranslation},
      {kCmdTranslateMenus, "LanguageTranslateMenus", kApp, RunTranslateMenus, QueryTranslation},
      {kCmdTranslateEnumerations, "LanguageTranslateEnumerations", kApp, RunTranslateEnumerations, QueryTranslation},
      {kCmdTranslateTags, "LanguageTranslateTags", kApp, RunTranslateTags, QueryTranslation},
  };
}

namespace {

// The menu shows the commands in this order, which is not the order of their ids, below a
// separator that sets them off from the languages.
const MenuLayout kLanguageTranslateDialogsLayout{"AppendTranslationCommands", {kMenuSeparator,
                                                                               {"LanguageTranslateDialogs"},
                                                                               {"LanguageTranslateMenus"},
                                                                               {"LanguageTranslateMessages"},
                                                                               {"LanguageTranslateEnumerations"},
                                                                               {"LanguageTranslateTags"}}};

}  // namespace

void AppendTranslationCommands(wxMenu& menu) {
  AppendMenuLayout(menu, kLanguageTranslateDialogsLayout);
}

void InstallTranslationEditor(void (*applyCatalogueTexts)(), void (*refreshDocuments)()) {
  g_refreshDocuments = refreshDocuments;
  // Each edit retranslates everything; the catalogue and the menus are the
  // frames' share (a start-up that installs its own keeps them).
  RetranslateHooks retranslate = GetRetranslateHooks();
  if (!retranslate.applyCatalogueTexts) retranslate.applyCatalogueTexts = applyCatalogueTexts;
  if (!retranslate.translateMenus) retranslate.translateMenus = &TranslateMenus;
  // The hooks were read, completed and are now written back, so those set elsewhere survive. The
  // editor's hooks below start from a fresh object instead.
  SetRetranslateHooks(retranslate);
  TranslationEditorHooks hooks;
  hooks.exchange = &ExchangeForEditor;
  hooks.pickLanguage = &PickLanguageForEditor;
  hooks.collaborationSettings = [](wxWindow*) { ShowLanguagePackOptions(false); };
  hooks.refreshDocuments = [] {
    if (g_refreshDocuments) g_refreshDocuments();
  };
  SetTranslationEditorHooks(hooks);
}
