#pragma once
// The Language menu: "Automatic - <language>" (3100), then one item per
// pack of the language list (3101 onwards, in the list's order), each
// checked when it is the language in force. Choosing an item makes its
// language current and translates every open window at once; the web
// service is then asked for a newer pack (online/LanguagePackExchange.h).
//
// GTK menus have no column breaks: a long list is one scrolling menu.

#include <cstdint>
#include <string>

class wxMenu;
class wxUpdateUIEvent;

inline constexpr int kLanguageMenuFirst = 3100;  // automatic choice
inline constexpr int kLanguageMenuLast = 3400;   // the last pack item

// Replaces the menu's language items (3100 to 3400) by the current list, at
// the top of the menu; the menu's other items stay below them.
void BuildLanguageMenu(wxMenu& menu);
// 3100: the automatic language; 3101 + n: entry n of the list (beyond the
// list: the automatic language too). Runs the choice as a menu choice.
void OnLanguageCommand(int id);
// Checks the item of the language in force (case-blind).
void UpdateLanguageCommand(wxUpdateUIEvent& event);
// The status-bar text of a language item; false when it has none.
bool ShowLanguagePrompt(int id, std::u16string& text);
// The menus' language items rebuilt and every window's texts translated
// again: what a change of language or a new pack calls (RetranslateAll of
// controls/Retranslate.h).
void RetranslateOpenWindows();

// "Language List...": every language with how complete its translation is
// on the web service (online/LanguageListDialog.h); OK chooses one.
inline constexpr int kCmdLanguageList = 3009;
// The translation editor's commands (LanguageMenu.cpp's rows).
inline constexpr int kCmdTranslateMessages = 3004;
inline constexpr int kCmdTranslateDialogs = 3005;
inline constexpr int kCmdTranslateMenus = 3006;
inline constexpr int kCmdTranslateEnumerations = 3007;
inline constexpr int kCmdTranslateTags = 3008;
// The menus, toolbars and language items of every frame in the current
// language: RetranslateAll's share of the frames.
void TranslateFrameMenus();

// The translation editor's commands (Translate Messages 3004, Dialogs 3005,
// Menus 3006, Enumerations 3007, Tags 3008), appended to the Language menu;
// disabled while a report runs.
void AppendTranslationCommands(wxMenu& menu);
// The editor's links to the exchange, the language list, the options and
// the retranslation of the program's windows: applyCatalogueTexts gives the
// catalogue the pack's texts, refreshDocuments shows the documents anew.
void InstallTranslationEditor(void (*applyCatalogueTexts)(), void (*refreshDocuments)());
