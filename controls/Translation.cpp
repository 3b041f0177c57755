/*
 * Finds translated texts and writes them into dialogs, property pages and menus, and builds tool
 * tips. A dialog text is sought in the current language under its own dialog, then under the
 * fallback dialog, then among English texts recorded from live windows. Dialogs listed without
 * controls get a row from BindLiveControls, which has to run before TranslateWindow reads the
 * bindings and before the window's English is overwritten. The recorded dialogs are shared behind
 * one lock and kept for the run, because lookups return pointers into them.
 */
#include "controls/Translation.h"

#include <unicode/uchar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/WindowHandle.h"
#include "foundation/services/ControlSeam.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/Dictionary.h"
#include "localisation/LanguagePacks.h"
#include "platform/IcuConverter.h"

namespace {

// Treats an empty entry as missing, so that a lookup moves on to its next source instead of
// blanking a control.
const char* NonEmpty(const char* text) { return (text && *text) ? text : nullptr; }

// A UTF-16 text for a window: the program's own controls take it whole;
// a window that knows only 8-bit text takes the ANSI form, or the English
// text when the ANSI code page would lose characters. False when the window
// took nothing.
bool SetTranslatedText(HWND window, const char* text, const char* english) {
  IWindowTextHost* host = GetWindowTextHost();
  if (!host || !window) return false;
  std::u16string wide = Utf8ToU16(text);
  // Only a positive reply counts as taken; anything else goes on to the 8-bit form.
  if (host->SendTextMessage(window, WM_ZQ_SETTEXTW, 0, wide.data()) > 0) return true;
  std::string ansi;
  bool lossy = false;
  // A failed conversion is handled like a lossy one. The buffer is cleared before the English text
  // goes in, since it may hold part of the first attempt.
  if (!IcuEncode(GetAnsiCodePage(), wide.data(), static_cast<int32_t>(wide.size()), ansi, &lossy)) lossy = true;
  if (lossy) {
    if (!english) return false;
    std::u16string englishWide = Utf8ToU16(english);
    ansi.clear();
    IcuEncode(GetAnsiCodePage(), englishWide.data(), static_cast<int32_t>(englishWide.size()), ansi);
  }
  return host->SetWindowTextA(window, ansi.c_str());
}

}  // namespace

// The result points into the dictionary or the recorded texts, so callers do not free it. Null
// means that no source has the key, and the fallback dialog is not asked twice when it is the
// dialog itself.
const char* LookUpDialogText(uint32_t dialogId, const char* key) {
  if (!key) return nullptr;
  if (const char* t = NonEmpty(GetDialogText(dialogId, key))) return t;
  if (dialogId != kFallbackDialogId)
    if (const char* t = NonEmpty(GetDialogText(kFallbackDialogId, key))) return t;
  return LiveEnglishText(dialogId, key);
}

// The default dictionary is asked by the dialog's key, so an id without a table row goes straight
// to the recorded texts. SetTranslatedText needs this English when the ANSI code page cannot hold
// the translation.
const char* LookUpDialogTextEnglish(uint32_t dialogId, const char* key) {
  const DialogTableRow* row = FindDialogRow(dialogId);
  const char* english = row && key ? DefaultDictionary().LookupDialogText(row->key, key) : nullptr;
  return english ? english : LiveEnglishText(dialogId, key);
}

wxString DialogTextOrKey(uint32_t dialogId, const char* key) {
  const char* text = LookUpDialogText(dialogId, key);
  // A missing text shows its key, which keeps the gap visible; a null key gives an empty string.
  return wxString::FromUTF8(text ? text : key ? key : "");
}

const char* LookUpDialogCaption(const char* dialogKey) {
  const char* caption = NonEmpty(GetDialogCaptionByKey(dialogKey));
  return caption ? caption : LiveEnglishCaption(dialogKey);
}

const char* LookUpDialogCaptionById(uint32_t resourceId) {
  const DialogTableRow* row = FindDialogRow(resourceId);
  return row ? LookUpDialogCaption(row->key) : nullptr;
}

int TranslateControls(HWND window, uint32_t dialogId, const char* dialogKey, const DialogBinding* bindings,
                      bool withCaption) {
  if (!window) return 0;
  if (withCaption) SetDialogCaption(window, dialogKey);
  // Counts the controls that accepted a text; the caption is not included. The list ends at the
  // row with a null key, and ids without a control in this window are passed over.
  int done = 0;
  for (const DialogBinding* row = bindings; row && row->key; ++row) {
    if (row->id & kBindingMessageBit) continue;
    HWND item = GetDlgItem(window, static_cast<int32_t>(row->id));
    if (!item) continue;
    if (TranslateItemText(item, dialogId, row->key)) ++done;
  }
  return done;
}

bool TranslateItemText(HWND item, uint32_t dialogId, const char* key) {
  const char* text = LookUpDialogText(dialogId, key);
  // Without a text the window is not touched and keeps what it shows.
  return text && SetTranslatedText(item, text, LookUpDialogTextEnglish(dialogId, key));
}

bool SetDialogCaption(HWND window, const char* dialogKey) {
  const char* caption = LookUpDialogCaption(dialogKey);
  if (!caption) return false;
  const char* english = dialogKey ? DefaultDictionary().LookupCaption(dialogKey) : nullptr;
  return SetTranslatedText(window, caption, english);
}

bool SetDialogCaptionById(HWND window, uint32_t resourceId) {
  const DialogTableRow* row = FindDialogRow(resourceId);
  return row && SetDialogCaption(window, row->key);
}

bool TranslateWindow(HWND window, uint32_t resourceId, bool withCaption) {
  const DialogTableRow* row = FindDialogRow(resourceId);
  if (!row) return false;
  TranslateControls(window, row->resourceId, row->key, row->bindings, withCaption);
  // True means that the dialog is known, not that any control took a text.
  return true;
}

namespace {

// A window of a dialog the table lists no controls for, made while the pack
// translates that dialog: its controls are listed as the editor lists them,
// so that what was translated then shows again in this run.
void BindTranslatedLiveControls(HWND handle, uint32_t resourceId) {
  const DialogTableRow* table = FindDialogRow(resourceId);
  // Leaves dialogs with a control list of their own alone. Others are bound only if the current
  // pack has an entry for them, so untranslated dialogs are not recorded here.
  if (!table || (table->bindings && table->bindings->key)) return;
  const CLanguageDictionary* pack = GetCurrentDictionary();
  wxWindow* window = ToWindow(handle);
  if (window && pack && pack->FindDialog(table->key)) BindLiveControls(*window, resourceId);
}

}  // namespace

bool TranslateDialog(HWND dialog, uint32_t templateId) {
  // Comes first because TranslateWindow fetches the row again and walks the bindings registered
  // here.
  BindTranslatedLiveControls(dialog, templateId);
  return TranslateWindow(dialog, templateId, true);
}

bool TranslateDialogAndHook(HWND dialog, uint32_t templateId) {
  const bool translated = TranslateDialog(dialog, templateId);
  auto* window = dynamic_cast<wxTopLevelWindow*>(ToWindow(dialog));
  // The hook runs even when nothing was translated, so an untranslated dialog gets its button too.
  if (window && GetDialogHooks().addCaptionButton) GetDialogHooks().addCaptionButton(*window);
  return translated;
}

bool TranslatePropertyPage(HWND page, uint32_t templateId) {
  BindTranslatedLiveControls(page, templateId);
  return TranslateWindow(page, templateId, false);
}

int TranslateSheetButtons(HWND sheet) {
  return TranslateControls(sheet, kFallbackDialogId, kFallbackDialogKey, kSheetButtonBindings, false);
}

// ---------------------------------------------------------------------------
// Dialogs the table has no control list for

namespace {

// A row made from a live window; kept for the whole run (registered rows
// must outlive their registration, and lookups hand out its texts).
struct LiveDialog {
  std::string key;
  std::string caption;
  std::deque<std::string> keys;  // stable addresses for the bindings
  std::vector<DialogBinding> bindings;
  std::map<std::string, std::string> english;  // by control key
  // Points into key and bindings of this same object, so neither may change once the row is filled
  // in.
  DialogTableRow row{};
};

std::mutex& LiveLock() {
  // Not recursive: code that holds it must not call LiveEnglishText, LiveEnglishCaption or
  // LiveControlKeys, which take it themselves.
  static std::mutex lock;
  return lock;
}
std::map<uint32_t, std::unique_ptr<LiveDialog>>& LiveDialogs() {
  // Entries are added and never erased, which keeps the pointers handed out valid after the lock
  // is released.
  static std::map<uint32_t, std::unique_ptr<LiveDialog>> dialogs;
  return dialogs;
}

// The key of a control that shows a text, by its kind; empty for others.
std::string LiveControlKey(wxWindow& control, int32_t id) {
  // These three ids get fixed names whatever the control's class. Others combine kind and id: a
  // check box with id 1005 becomes "chk1005".
  switch (id) {
    case 1: return "btnOK";
    case 2: return "btnCancel";
    case 9: return "btnHelp";
    default: break;
  }
  const char* kind = nullptr;
  if (dynamic_cast<wxCheckBox*>(&control)) kind = "chk";
  else if (dynamic_cast<wxRadioButton*>(&control)) kind = "rad";
  else if (dynamic_cast<wxButton*>(&control)) kind = "btn";
  else if (dynamic_cast<wxStaticBox*>(&control)) kind = "grp";
  else if (dynamic_cast<wxStaticText*>(&control)) kind = "txt";
  return kind ? kind + std::to_string(id) : std::string();
}

// The controls of a window and of its panels, in creation order; windows
// of their own (dialogs it opened) are not its controls.
void CollectLiveControls(wxWindow& parent, LiveDialog& live) {
  for (wxWindow* child : parent.GetChildren()) {
    if (!child || child->IsTopLevel()) continue;
    const int32_t id = FromWxId(child->GetId());
    const std::string text = child->GetLabel().utf8_string();
    std::string key = id > 0 && !text.empty() ? LiveControlKey(*child, id) : std::string();
    // The first control with an id wins; a later one with the same id is not listed.
    const bool known = std::any_of(live.bindings.begin(), live.bindings.end(),
                                   [&](const DialogBinding& b) { return b.id == static_cast<uint32_t>(id); });
    if (!key.empty() && !known) {
      live.english.emplace(key, text);
      // The key moves into the deque before its address is taken. A short string keeps its
      // characters inside the object, so a pointer taken before the move would not follow it.
      live.keys.push_back(std::move(key));
      live.bindings.push_back({live.keys.back().c_str(), static_cast<uint32_t>(id)});
    }
    // Runs for children without a key too, which is how controls inside panels are reached.
    CollectLiveControls(*child, live);
  }
}

}  // namespace

const DialogTableRow* BindLiveControls(wxWindow& window, uint32_t resourceId) {
  if (resourceId == 0) return nullptr;
  const DialogTableRow* table = FindDialogRow(resourceId);
  // A table row with its own control list wins, and nothing is recorded for it.
  if (table && table->bindings && table->bindings->key) return table;
  std::lock_guard<std::mutex> hold(LiveLock());
  std::unique_ptr<LiveDialog>& live = LiveDialogs()[resourceId];
  if (live) {
    // Made earlier in the run: the texts it took then are the English ones.
    if (table != &live->row) RegisterDialogRow(&live->row);
    return &live->row;
  }
  // What the window shows now is taken as English, so the first binding must precede its
  // translation.
  live = std::make_unique<LiveDialog>();
  // An id the table does not know gets a made-up key: 1600 becomes "Dialog1600".
  live->key = table ? table->key : "Dialog" + std::to_string(resourceId);
  if (window.IsTopLevel()) live->caption = window.GetLabel().utf8_string();
  CollectLiveControls(window, *live);
  // The end marker must be added before data() is taken below, as push_back can move the array.
  live->bindings.push_back({nullptr, 0});
  live->row = DialogTableRow{resourceId, live->key.c_str(), live->bindings.data(), table ? table->flags : 0u};
  RegisterDialogRow(&live->row);
  return &live->row;
}

const char* LiveEnglishText(uint32_t dialogId, const char* key) {
  if (!key) return nullptr;
  std::lock_guard<std::mutex> hold(LiveLock());
  const auto found = LiveDialogs().find(dialogId);
  if (found == LiveDialogs().end()) return nullptr;
  const auto text = found->second->english.find(key);
  // The pointer outlives the lock because recorded texts do not change after BindLiveControls has
  // filled them in.
  return text == found->second->english.end() ? nullptr : NonEmpty(text->second.c_str());
}

std::vector<std::string> LiveControlKeys() {
  std::vector<std::string> keys;
  std::lock_guard<std::mutex> hold(LiveLock());
  for (const auto& [id, live] : LiveDialogs())
    for (const DialogBinding& b : live->bindings)
      if (b.key && b.id != 1 && b.id != 2 && b.id != 9) keys.emplace_back(b.key);
  return keys;
}

const char* LiveEnglishCaption(const char* dialogKey) {
  if (!dialogKey) return nullptr;
  std::lock_guard<std::mutex> hold(LiveLock());
  // Stops at the first dialog with a matching key; if its caption is empty the answer is null, as
  // for no match.
  for (const auto& [id, live] : LiveDialogs())
    if (XmlNamesEqual(live->key.c_str(), dialogKey)) return NonEmpty(live->caption.c_str());
  return nullptr;
}

// ---------------------------------------------------------------------------
// Menus

int TranslateMenuBar(wxMenuBar& menu, const char* keys, bool systemMenuFirst) {
  if (!keys) return 0;
  int changed = 0;
  // Position 0 is stepped over when the system menu occupies it. Surplus keys or surplus menus are
  // ignored.
  size_t position = systemMenuFirst ? 1 : 0;
  std::string_view rest(keys);
  while (!rest.empty() && position < menu.GetMenuCount()) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string key(rest.substr(0, end));
    rest.remove_prefix(end);
    const char* text = GetMenuItemText(key.c_str());
    if (text && *text) {
      menu.SetMenuLabel(position, wxString::FromUTF8(text));
      ++changed;
    }
    // Advances even when a key has no text: that menu keeps its label, and the following keys
    // still meet their own menus.
    ++position;
  }
  return changed;
}

namespace {

// Unicode case folding, so accented and non-Latin letters match in either case without depending
// on the locale.
char32_t Fold(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

// The character an item's text marks with '&' ("&&" is a literal
// ampersand), or 0.
char32_t MarkedKey(const std::u16string& text) {
  // "Save && E&xit" skips the pair and gives 'x'. A single '&' at the very end marks nothing, as
  // no character follows it.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

}  // namespace

uint32_t FindMenuAccessKey(const std::vector<std::u16string>& itemTexts, char16_t typed, int highlighted) {
  const char32_t key = Fold(typed);
  const int count = static_cast<int>(std::min<size_t>(itemTexts.size(), 2000));
  std::vector<int> matches;
  // First characters count only if no marked key matched. With "&Open", "O&ptions" and "Print",
  // typing p executes item 1, and "Print" is not considered.
  for (int pass = 0; pass < 2 && matches.empty(); ++pass) {
    for (int i = 0; i < count; ++i) {
      const std::u16string& text = itemTexts[static_cast<size_t>(i)];
      const char32_t c = pass == 0 ? MarkedKey(text) : (text.empty() ? 0 : text[0]);
      if (c && Fold(c) == key) matches.push_back(i);
    }
  }
  if (matches.empty()) return 0;
  if (matches.size() == 1) return kMenuKeyExecute | static_cast<uint32_t>(matches[0]);
  // Several matches only move the highlight, to the next match below it or back to the first. With
  // matches 0 and 3, a highlight on 0 goes to 3, and one on 3 goes to 0.
  int next = matches[0];
  if (highlighted >= 0) {
    for (int m : matches) {
      if (m > highlighted) {
        next = m;
        break;
      }
    }
  }
  return kMenuKeySelect | static_cast<uint32_t>(next);
}

// ---------------------------------------------------------------------------
// Tool tips

ToolTipSource GetToolTipSource(uint32_t id) {
  // Both helpers use one id for the text and the accelerator; ownKept also keeps the menu markup
  // in the tip.
  auto own = [](uint32_t command) { return ToolTipSource{command, command, false, 0}; };
  auto ownKept = [](uint32_t command) { return ToolTipSource{command, command, true, 0}; };
  switch (id) {
    case 809: return {809, 949, true, 0};
    case 978: return own(1113);
    case 979: return own(1114);
    case 1015:
    case 1016:
    case 1078: return ownKept(id);
    case 1077: return own(980);
    case 1079: return {0x2080437, 40053, false, 0};
    case 1101: return own(40004);
    case 1112: return ownKept(40021);
    case 1117: return {1117, 57609, false, 0};
    case 1200: return {511, 57600, false, 0};
    case 1213: return own(526);
    case 1214: return own(527);
    case 2039: return ownKept(690);
    case 4169: return own(513);
    case 40042: return {40042, 949, false, 0};
    default: break;
  }
  static const uint32_t kFileTools[] = {512, 514, 515, 519, 520, 521, 522, 523, 524};  // 1201-1209
  // The list skips 516 to 518, which belong to tools 1210 to 1212: tool 1203 gives 515, 1204 gives
  // 519 and 1210 gives 516.
  if (id >= 1201 && id <= 1209) return own(kFileTools[id - 1201]);
  if (id >= 1210 && id <= 1212) return own(516 + (id - 1210));
  // The check boxes of the display page (IndividualDisplay) show messages.
  if (id >= 2221 && id <= 2225) return {0, 0, false, 0x98008ADu + (id - 2221)};
  // These ids give an empty source and so no tip. The test is on the tool's id, so tool 1203 still
  // has one through command 515; 510 and 525 lie outside the ranges and use their own id.
  if (id <= 509 || (id >= 511 && id <= 524) || (id >= 526 && id <= 690)) return {};
  return own(id);
}

namespace {

// The menu text without its markup: "&" marks go, "&&" becomes "&", and an
// ellipsis after the first character goes.
std::u16string StripLabelMarkup(const std::u16string& text) {
  std::u16string out;
  // "Save &As..." becomes "Save As" and "A && B" becomes "A & B". A text that is just "..." stays
  // whole, because the ellipsis is dropped only after the first character.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    if (text[i] == u'.' && i > 0 && text.compare(i, 3, u"...") == 0) {
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::u16string BuildToolTipText(uint32_t toolId, const ToolTipTexts& texts) {
  const ToolTipSource source = GetToolTipSource(toolId);
  // A message source wins and needs neither callback. Otherwise a missing callback or an empty
  // command text gives an empty tip.
  if (source.message) return Utf8ToU16(GetMessageText(source.message));
  if (!source.command || !texts.commandText) return {};
  const char* text = texts.commandText(source.command);
  if (!text || !*text) return {};
  std::u16string tip = Utf8ToU16(text);
  if (!source.keepMarkup) tip = StripLabelMarkup(tip);
  // The accelerator is optional: "&Print..." with "Ctrl+P" gives "Print  (Ctrl+P)", and without
  // one just "Print". It is added after the stripping, so its own characters stay untouched.
  const char* accelerator = texts.acceleratorText ? texts.acceleratorText(source.accelerator) : nullptr;
  if (accelerator && *accelerator) tip += u"  (" + Utf8ToU16(accelerator) + u")";
  return tip;
}
