#pragma once
// Menus built at run time: the shared context menus (22 pop-ups addressed by
// position), the operations that merge, copy and extend menus, the showing
// of pop-up menus, and the pictures beside menu items.
//
// The toolkit draws the menus; each item gets a picture when it is shown:
// its command's toolbar image (CommandImages.h), or for the relationship
// commands (551-600 family relations of kind command - 550, 851-887
// emotional relationships of type command - 850) a sample of the line drawn
// by the diagram's own drawing, with the check mark of command 4173 in
// front of it when the item is checked. Other checked items keep the
// toolkit's own check mark, which cannot stand beside a picture.
//
// Long generated menus break into columns on a system that can show them;
// here a column break opens a "More" submenu at the end of the menu, and
// items appended to the menu afterwards go on inside it (a further break
// opens a "More" inside that one).
//
// Texts are UTF-16 with '&' marking the access key ("&&" one ampersand) and
// an accelerator after a tab. The operations take and return the program's
// command numbers; the items' wx ids are MenuItemId of them, because wx
// takes ids below 0x7FFF only (an owner's menu and update-UI events carry
// the wx id: MenuCommand gives the command back). Main thread only.

#include <wx/menu.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CObjectMenuData;
class CZarqMapList;
struct ObjectMenuEntry;
struct PageMenuItem;
class wxContextMenuEvent;
class wxWindow;

// --- the flags word of the building operations: the command in the low 24
// bits, options above
inline constexpr uint32_t kMenuCommandMask = 0xFFFFFF;
inline constexpr uint32_t kMenuDoubleAmpersands = 0x1000000;  // '&' of the text shows literally
inline constexpr uint32_t kMenuAtStart = 0x2000000;           // at the start instead of the end
inline constexpr uint32_t kMenuSeparatorFirst = 0x10000000;   // a separator before the item(s)
inline constexpr uint32_t kMenuColumnBreak = 0x20000000;      // the item starts a new column
inline constexpr uint32_t kMenuNoSeparator = 0x40000000;      // no separator where menus join

// The program's commands lie in 1-24575, 31548-31556, 40001-40100 and
// 57344-65535 (the framework's commands and the window list). The wx id of
// a command from 0x8000 up is 0x8000 lower (the document windows count the
// same way); a command above 0xFFFF has no id of its own (wxID_ANY).
int MenuItemId(uint32_t command);
uint32_t MenuCommand(int itemId);

// The id of the "More" items that hold the columns after a break.
inline constexpr int kMenuMoreId = 0x7FFE;

// --- the shared context menus
enum ContextMenuIndex : int {
  kContextPosition = 0,
  kContextSize,
  kContextSelect,
  kContextDiagram,
  kContextDrawingObjects,
  kContextDrawingObject,
  kContextIndividual,
  kContextFamily,
  kContextPedigreeLink,
  kContextLabel,
  kContextSocialEntity,
  kContextSocialRelationship,
  kContextTwins,
  kContextShape,
  kContextHousehold,
  kContextPage,
  kContextRichEdit,
  kContextCombo,
  kContextPicturePreview,
  kContextLanguage,
  kContextMisc,
  kContextLater,
  kContextMenuCount
};
// The pop-up itself, made once with the texts of the language current then
// (callers copy it before changing it); null for a number out of range.
wxMenu* GetContextMenu(int n);
// A deep copy (submenus copied too), with the texts of the current language;
// null out of range.
wxMenu* CopyContextMenu(int n);
// Merges pop-up n at the start of the menu.
void InsertContextMenuAtTop(wxMenu& menu, int n);
// A separator and command 1065 of the "DrawingObject" pop-up at the end.
void AppendDrawingObjectCommand(wxMenu& menu);
// A copy of pop-up n becomes the submenu of the item at that position.
bool AttachContextSubmenu(wxMenu& menu, int n, int position);
// Drops the shared pop-ups (the language changed); they are made again on
// next use.
void ResetContextMenus();

// --- showing
// Shows a pop-up at a screen point. Nothing happens for a null or empty
// menu (0). With an owner the chosen command goes to the owner as a menu
// event and 0 is returned; without one the program's top window owns the
// menu and the chosen command is returned (0 for none) without being sent.
// Before showing, the owner's update-UI handlers enable, check and name the
// items, and the items get their pictures.
int ShowPopupMenu(wxMenu* menu, int x, int y, wxWindow* owner);
// 2 pixels right of and below the cursor.
void ShowPopupMenuAtCursor(wxWindow* owner, wxMenu* menu);
// At a screen point or, with null, at the cursor; returns the command.
int ShowPopupMenuAt(wxMenu* menu, const wxPoint* point);
// The same, then deletes the menu.
int ShowAndDestroyPopupMenu(wxMenu* menu, const wxPoint* point);
// Where a context menu asked for belongs (screen coordinates): the mouse
// position of a click, or for the keyboard's menu key the window's top-left
// corner (the top-right one in a right-to-left layout), 2 pixels inside.
wxPoint GetContextMenuPoint(const wxContextMenuEvent& event, const wxWindow& window);

// --- building
// An item with a UTF-8 or UTF-16 text (command 0 and no text: a separator).
wxMenuItem* InsertMenuItemText(wxMenu& menu, uint32_t flags, const char* utf8);
wxMenuItem* InsertMenuItemWide(wxMenu& menu, uint32_t flags, const char16_t* text);
// At a position (-1: the end, or the start with kMenuAtStart) with the
// options of the flags word.
wxMenuItem* InsertMenuItemEx(wxMenu& menu, int position, uint32_t flags, std::u16string_view text);
// After the item of a command (at the end when the menu lacks it).
wxMenuItem* InsertMenuItemAfter(wxMenu& menu, uint32_t afterCommand, uint32_t flags, std::u16string_view text);
// The command's dictionary text with its accelerator, "<Missing Text>"
// when the dictionary has none.
wxMenuItem* InsertMenuItemFromDictionary(wxMenu& menu, uint32_t flags);
inline constexpr char16_t kMenuMissingText[] = u"<Missing Text>";
// Appends a new pop-up with that title and returns it.
wxMenu* InsertSubmenuWide(wxMenu& menu, const char16_t* title);
wxMenu* InsertSubmenuPacked(wxMenu& menu, const char* packedTitle);
// Copies the item of the command (flags: the command, kMenuAtStart) of
// another menu; false when that menu lacks it.
bool CopyMenuItem(wxMenu& menu, const wxMenu& from, uint32_t flags);
bool CopyMenuItemAfter(wxMenu& menu, const wxMenu& from, uint32_t command, uint32_t afterCommand);
// The commands of a zero-terminated list; returns how many were copied.
int CopyMenuItems(wxMenu& menu, const wxMenu& from, const uint32_t* commands);
// Every item of another menu (submenus copied) at the end, or at the start
// with kMenuAtStart. A separator stands at the join when both menus have
// items, always with kMenuSeparatorFirst, never with kMenuNoSeparator;
// kMenuColumnBreak breaks before the first copied item.
void MergeMenu(wxMenu& menu, const wxMenu& from, uint32_t flags);
// The item of the command gets the submenu (the menu takes it); an empty
// submenu greys the item. False (and the submenu deleted) without the item.
bool AttachSubmenu(wxMenu& menu, uint32_t command, wxMenu* submenu);
// A deep copy of a menu.
wxMenu* CopyMenu(const wxMenu& menu);

// The menu text of a dictionary key ("Undo0": "&Undo {0}") with its
// placeholders {0}, {1}... replaced by the arguments; empty without text.
std::u16string FormatMenuText(const char* key, std::initializer_list<std::u16string_view> args = {});
bool SetMenuItemTextFromKey(wxMenu& menu, uint32_t command, const char* key,
                            std::initializer_list<std::u16string_view> args = {});
// The whole text (access keys and accelerator included) of the item of a
// command, searched in submenus too.
bool SetMenuItemTextWide(wxMenu& menu, uint32_t command, std::u16string_view text);
std::u16string GetMenuItemTextWide(const wxMenu& menu, uint32_t command);
bool DeleteMenuItemById(wxMenu& menu, uint32_t command);
void DeleteAllMenuItems(wxMenu& menu);
// Deletes the separators that stand first, follow another separator or
// stand last.
void TrimMenuSeparators(wxMenu& menu);
// How many items a column of a long generated menu holds on this screen.
int GetMenuRowsPerColumn();

// --- pictures
// Gives every item of the menu and its submenus its picture.
void PrepareMenuImages(wxMenu& menu);
// The command's toolbar image (invalid when it has none).
wxBitmap MakeCommandBitmap(uint32_t command);
// The sample of a relationship command (invalid outside 551-600, 851-887).
wxBitmap MakeRelationshipSampleBitmap(uint32_t command, bool checked);
bool IsRelationshipSampleCommand(uint32_t command);
// Whether a sample item shows its check mark (the toolkit cannot check an
// item that has a picture).
bool IsSampleItemChecked(const wxMenuItem& item);

// --- menus of the model's descriptions
// The context menu the objects of a selection described: parts of the
// shared pop-ups, items, separators and submenus, with the removed commands
// left out and stray separators trimmed. The caller owns it.
wxMenu* BuildObjectMenu(const CObjectMenuData& description);
// Appends the items of a page menu (CZarqMapList::BuildPageMenu), each named
// by its page, with its column breaks.
void AppendPageMenu(wxMenu& menu, const std::vector<PageMenuItem>& items);
