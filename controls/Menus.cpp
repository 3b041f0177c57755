/*
 * Builds, edits and shows popup menus on wxWidgets. Callers speak in program command numbers,
 * which MenuItemId turns into toolkit ids and MenuCommand turns back when a choice is reported.
 * Items are made by NewItem with their picture already set, then placed; check marks and greying
 * are applied only after that, because the toolkit keeps them only for items inside a menu. Plain
 * appends go through AppendTarget, so once a "More" submenu ends a menu, later items land in it.
 * The shared context menus are built on demand from constant tables, kept in one static array and
 * copied into other menus rather than moved.
 */
#include "controls/Menus.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <memory>

#include "controls/CommandImages.h"
#include "controls/DataTip.h"
#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "document/drawn/ObjectMenu.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "localisation/TranslationTables.h"
#include "objects/annotations/Relationships.h"
#include "objects/families/Family.h"
#include "platform/CairoCanvas.h"

// Commands from 0x8000 up are shifted down by 0x8000, so the id fits in 15 bits: 57642 becomes
// 24874, while 701 stays 701. Anything above 0xFFFF has no id of its own and gives wxID_ANY.
int MenuItemId(uint32_t command) {
  if (command > 0xFFFF) return wxID_ANY;
  return static_cast<int>(command >= 0x8000 ? command - 0x8000 : command);
}

// The shift loses one bit, so the way back goes by range and the order of the tests matters. Id
// 24874 is at least 0x6000 and becomes 57642 again; 701 passes through. Only commands covered by
// these ranges survive the round trip, so a new command between 0x8000 and 0xDFFF needs a line of
// its own here. Zero, negative ids and the "More" entry give 0, meaning no command.
uint32_t MenuCommand(int itemId) {
  if (itemId <= 0 || itemId == kMenuMoreId) return 0;
  const auto id = static_cast<uint32_t>(itemId);
  // Command 40001 has the id 7233, far below 0x6000, so the general rule further down would leave
  // it unshifted.
  if (id >= 40001 - 0x8000 && id <= 40100 - 0x8000) return id + 0x8000;  // the grids' commands
  // These are real commands below 0x8000 and must be tested before the 0x6000 rule, which would
  // turn 31548 into 64316.
  if (id >= 31548 && id <= 31556) return id;
  if (id >= 0x6000) return id + 0x8000;
  return id;
}

namespace {

// --- items that carry a picture

// An item whose picture is a relationship sample remembers its check mark
// itself: the toolkit checks only items without a picture.
class CSampleMenuItem final : public wxMenuItem {
 public:
  CSampleMenuItem(wxMenu* menu, int id, const wxString& text, bool checked)
      : wxMenuItem(menu, id, text), m_checked(checked) {}
  // Fixed when the item is made, since the picture is drawn to match it. CloneItem and
  // IsSampleItemChecked read it back through a dynamic_cast.
  bool m_checked;
};

// In a menu label a single ampersand marks the access key, so text that is to be shown literally
// has each one doubled: "A & B" becomes "A && B".
wxString MenuText(std::u16string_view text, bool doubleAmpersands) {
  if (!doubleAmpersands) return ToWxString(text);
  std::u16string doubled;
  for (char16_t c : text) {
    if (c == u'&') doubled.push_back(u'&');
    doubled.push_back(c);
  }
  return ToWxString(doubled);
}

// A new item with its picture already set: the toolkit takes the picture
// when the item is put into the menu, not later.
wxMenuItem* NewItem(wxMenu* menu, int id, const wxString& text, wxItemKind kind, wxMenu* submenu,
                    bool sampleChecked = false) {
  // The new item belongs to nobody until the caller appends or inserts it; from then on the menu
  // owns it, and the item owns its submenu.
  if (id == wxID_SEPARATOR) return new wxMenuItem(menu, wxID_SEPARATOR, wxString(), wxString(), wxITEM_SEPARATOR);
  if (submenu) {
    auto* item = new wxMenuItem(menu, id, text, wxString(), wxITEM_NORMAL, submenu);
    // A title item made with wxID_ANY has no command: MenuCommand gives 0 for it, and the picture
    // is looked up under 0.
    if (const wxBitmap bitmap = MakeCommandBitmap(MenuCommand(id)); bitmap.IsOk()) item->SetBitmap(bitmap);
    return item;
  }
  const uint32_t command = MenuCommand(id);
  // Only normal items become samples. A check item keeps the toolkit's own mark and gets no
  // picture here.
  if (kind == wxITEM_NORMAL && IsRelationshipSampleCommand(command)) {
    auto* item = new CSampleMenuItem(menu, id, text, sampleChecked);
    item->SetBitmap(MakeRelationshipSampleBitmap(command, sampleChecked));
    return item;
  }
  auto* item = new wxMenuItem(menu, id, text, wxString(), kind);
  if (kind == wxITEM_NORMAL)
    if (const wxBitmap bitmap = MakeCommandBitmap(command); bitmap.IsOk()) item->SetBitmap(bitmap);
  return item;
}

// The menu that appended items go into: the last "More" of a chain.
wxMenu& AppendTarget(wxMenu& menu) {
  // Only the last item of each level is looked at, so a "More" entry counts only while nothing
  // follows it. An empty menu is its own target.
  wxMenu* target = &menu;
  while (target->GetMenuItemCount() > 0) {
    wxMenuItem* last = target->FindItemByPosition(target->GetMenuItemCount() - 1);
    if (!last || last->GetId() != kMenuMoreId || !last->GetSubMenu()) break;
    target = last->GetSubMenu();
  }
  return *target;
}

// The new entry goes at the end of the deepest existing "More", so columns nest one inside the
// other. Being last there, it is what the next AppendTarget call finds. The returned menu is empty
// and belongs to the entry.
wxMenu& OpenMoreColumn(wxMenu& menu) {
  wxMenu& target = AppendTarget(menu);
  auto* more = new wxMenu;
  target.Append(NewItem(&target, kMenuMoreId, _("More"), wxITEM_NORMAL, more));
  return *more;
}

// A negative position or one past the end appends; otherwise the item pushes the one at that
// position down.
void Place(wxMenu& menu, int position, wxMenuItem* item) {
  const int count = static_cast<int>(menu.GetMenuItemCount());
  if (position < 0 || position >= count)
    menu.Append(item);
  else
    menu.Insert(static_cast<size_t>(position), item);
}

// Copies submenus in depth through CopyMenu and makes the picture afresh from the id instead of
// sharing the bitmap. The sample's check mark travels with the copy, but the toolkit's check and
// enabled state do not: call CopyState once the copy is in its menu.
wxMenuItem* CloneItem(wxMenu* into, const wxMenuItem& item) {
  wxMenu* submenu = item.GetSubMenu() ? CopyMenu(*item.GetSubMenu()) : nullptr;
  const auto* sample = dynamic_cast<const CSampleMenuItem*>(&item);
  wxMenuItem* copy = NewItem(into, item.GetId(), item.GetItemLabel(), item.GetKind(), submenu, sample && sample->m_checked);
  return copy;
}

// The state the toolkit keeps only for items inside a menu.
void CopyState(wxMenuItem& copy, const wxMenuItem& item) {
  if (item.IsSeparator()) return;
  // A new item starts unchecked and enabled, so only a departure from that has to be carried over.
  if (item.IsCheckable() && item.IsChecked()) copy.Check(true);
  if (!item.IsEnabled()) copy.Enable(false);
}

// Looks only at the direct items of the menu, unlike wxMenu::FindItem, which also searches
// submenus. The first match wins; -1 when there is none.
int PositionOf(const wxMenu& menu, int id) {
  for (size_t i = 0; i < menu.GetMenuItemCount(); ++i)
    if (menu.FindItemByPosition(i)->GetId() == id) return static_cast<int>(i);
  return -1;
}

// --- the shared context menus, as data

enum DefKind : uint8_t { Item, Check, Separator, Begin, End };
// One row of a menu table. The rows between Begin and End form a submenu titled by the Begin row;
// separators and End carry no text, and command 0 means that the dictionary is not asked.
struct MenuDef {
  DefKind kind;
  uint32_t command;
  const char16_t* text;  // English; the dictionary's text of the command wins
};

constexpr MenuDef kPosition[] = {{Item, 701, u"Align &Left"},   {Item, 703, u"Align &Centre"},
                                 {Item, 704, u"Align &Right"},  {Separator, 0, nullptr},
                                 {Item, 705, u"Align &Top"},    {Item, 706, u"Align &Bottom"},
                                 {Separator, 0, nullptr},       {Item, 711, u"Space &Across"},
                                 {Item, 710, u"Space &Down"}};
constexpr MenuDef kSize[] = {{Item, 718, u"Same &Width"}, {Item, 719, u"Same &Height"}, {Item, 1019, u"Same &Size"}};
// (1190 is the emotional relationships' display switch here, a check item:
// it has no place among the selecting commands.)
constexpr MenuDef kSelect[] = {{Item, 57642, u"Select &All\tCtrl+A"}, {Item, 949, u"In&vert Selection"},
                               {Separator, 0, nullptr},
                               {Item, 957, u"&Parents"},             {Item, 958, u"&Children"},
                               {Item, 959, u"&Mates"},               {Item, 960, u"&Siblings"},
                               {Separator, 0, nullptr},              {Item, 955, u"A&ncestors"},
                               {Item, 956, u"&Descendants"},         {Item, 951, u"&Everything Connected"}};
constexpr MenuDef kSocialRelationship[] = {
    {Item, 759, u"S&wap Entities"}, {Separator, 0, nullptr}, {Item, 1038, u"P&roperties..."}};
constexpr MenuDef kShape[] = {{Check, 767, u"&Closed Figure"}, {Separator, 0, nullptr}, {Item, 1038, u"P&roperties..."}};
constexpr MenuDef kDiagram[] = {{Item, 57637, u"&Paste\tCtrl+V"},        {Item, 57642, u"Select &All\tCtrl+A"},
                                {Separator, 0, nullptr},                 {Item, 4025, u"&Insert ZarqMap"},
                                {Separator, 0, nullptr},                 {Item, 1038, u"P&roperties..."}};
constexpr MenuDef kDrawingObjects[] = {{Item, 57635, u"Cu&t\tCtrl+X"}, {Item, 57634, u"&Copy\tCtrl+C"},
                                       {Item, 57632, u"&Delete\tDel"}, {Separator, 0, nullptr},
                                       {Item, 1038, u"P&roperties..."}};
constexpr MenuDef kDrawingObject[] = {{Item, 1065, u"&Edit Drawing Object..."}};
constexpr MenuDef kProperties[] = {{Item, 1038, u"P&roperties..."}};
constexpr MenuDef kPage[] = {{Item, 4025, u"&Insert"},
                             {Item, 4026, u"&Delete"},
                             {Item, 4027, u"Re&name..."},
                             {Separator, 0, nullptr},
                             {Item, 4029, u"Move Le&ft"},
                             {Item, 4030, u"Move &Right"},
                             {Item, 4152, u"Sort by N&ame"},
                             {Item, 4153, u"Sort by &Size"},
                             {Separator, 0, nullptr},
                             {Check, 4168, u"Display &Page Layout"},
                             {Check, 1043, u"Single Page Prin&ting"},
                             {Check, 3002, u"Lands&cape Page Layout"},
                             {Separator, 0, nullptr},
                             {Item, 4180, u"&List..."}};
constexpr MenuDef kRichEdit[] = {{Item, 57643, u"&Undo\tCtrl+Z"},  {Separator, 0, nullptr},
                                 {Item, 57635, u"Cu&t\tCtrl+X"},   {Item, 57634, u"&Copy\tCtrl+C"},
                                 {Item, 57637, u"&Paste\tCtrl+V"}, {Item, 57632, u"&Delete"},
                                 {Separator, 0, nullptr},          {Item, 57642, u"Select &All\tCtrl+A"}};
constexpr MenuDef kCombo[] = {{Item, 4110, u"&Copy Drop List to Clipboard"},
                              {Begin, 0, u"&Auto Drop Down List"},
                              {Check, 4111, u"Display &Below"},
                              {Check, 4112, u"Display &Above"},
                              {Check, 4113, u"&Never Display"},
                              {End, 0, nullptr}};
constexpr MenuDef kPicturePreview[] = {{Item, 1058, u"&Close"}, {Check, 1059, u"&Automatic Resize"}};
constexpr MenuDef kLanguage[] = {{Check, 3100, u"&Automatic"}};
constexpr MenuDef kMisc[] = {{Item, 57634, u"&Copy\tCtrl+C"}};

// The spans point at constants with static storage, so they stay valid after the return. An empty
// one gives a menu without items, which ShowPopupMenu does not show.
std::span<const MenuDef> ContextDefs(int n) {
  switch (n) {
    case kContextPosition: return kPosition;
    case kContextSize: return kSize;
    case kContextSelect: return kSelect;
    case kContextSocialRelationship: return kSocialRelationship;
    case kContextShape: return kShape;
    case kContextDiagram: return kDiagram;
    case kContextDrawingObjects: return kDrawingObjects;
    case kContextDrawingObject: return kDrawingObject;
    case kContextPage: return kPage;
    case kContextRichEdit: return kRichEdit;
    case kContextCombo: return kCombo;
    case kContextPicturePreview: return kPicturePreview;
    case kContextLanguage: return kLanguage;
    case kContextMisc: return kMisc;
    case kContextLater: return {};
    default: return kProperties;  // the object kinds add their own items
  }
}

// The text of an item of the data: the dictionary's text of the command and
// its accelerator when there is one, else the English of the data.
std::u16string DefText(const MenuDef& def) {
  // The dictionary text carries no accelerator here, so the part of the English from the tab on is
  // added to it: for 57642 that is the tab and "Ctrl+A". Rows with command 0, such as a submenu's
  // title, keep their English.
  if (def.command != 0)
    if (const char* text = GetCommandText(def.command); text && *text) {
      std::u16string out = Utf8ToU16(text);
      const std::u16string_view english(def.text ? def.text : u"");
      const size_t tab = english.find(u'\t');
      if (tab != std::u16string_view::npos) out += english.substr(tab);
      return out;
    }
  return def.text ? std::u16string(def.text) : std::u16string();
}

// Works with a stack: the last menu in "open" receives the rows, and "titles" holds one title for
// each open submenu, so it is one shorter than "open". For kCombo the root gets the copy command,
// Begin opens a second menu, three check items go into that, and End hangs it under the root,
// which ends with two items. The caller owns the result.
wxMenu* BuildFromDefs(std::span<const MenuDef> defs) {
  std::vector<wxMenu*> open{new wxMenu};
  std::vector<std::u16string> titles;
  for (const MenuDef& def : defs) {
    wxMenu& menu = *open.back();
    switch (def.kind) {
      case Item:
        menu.Append(NewItem(&menu, MenuItemId(def.command), ToWxString(DefText(def)), wxITEM_NORMAL, nullptr));
        break;
      case Check:
        menu.Append(NewItem(&menu, MenuItemId(def.command), ToWxString(DefText(def)), wxITEM_CHECK, nullptr));
        break;
      case Separator:
        menu.AppendSeparator();
        break;
      case Begin:
        open.push_back(new wxMenu);
        titles.push_back(DefText(def));
        break;
      case End:
        // The root must stay on the stack, so an End without a Begin is ignored.
        if (open.size() > 1) {
          wxMenu* sub = open.back();
          // Popped first, so that open.back() is now the parent that receives the finished
          // submenu.
          open.pop_back();
          open.back()->Append(NewItem(open.back(), wxID_ANY, ToWxString(titles.back()), wxITEM_NORMAL, sub));
          titles.pop_back();
        }
        break;
    }
  }
  while (open.size() > 1) {  // a description left open closes at its end
    wxMenu* sub = open.back();
    open.pop_back();
    open.back()->Append(NewItem(open.back(), wxID_ANY, ToWxString(titles.back()), wxITEM_NORMAL, sub));
    titles.pop_back();
  }
  return open.front();
}

// Slots are empty until GetContextMenu fills them, and the array keeps ownership of what it hands
// out.
std::array<std::unique_ptr<wxMenu>, kContextMenuCount>& SharedMenus() {
  static std::array<std::unique_ptr<wxMenu>, kContextMenuCount> menus;
  return menus;
}

// --- right to left

// The toolkit's menus take their direction from the widget; wx has no call
// for it, so the toolkit's own is looked up by name (and skipped without it).
void SetMenuDirection(wxMenu& menu, bool rightToLeft) {
#ifdef __WXGTK__
  using SetDirection = void (*)(void*, int);
  using GetChild = void* (*)(void*);
  // Looked up once, on the first call, and kept for later ones. Without the function, or before
  // the menu has a widget, nothing is done.
  static const auto setDirection = reinterpret_cast<SetDirection>(dlsym(RTLD_DEFAULT, "gtk_widget_set_direction"));
  static const auto binChild = reinterpret_cast<GetChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
  if (!setDirection || !menu.m_menu) return;
  // A widget without a direction of its own takes the desktop's, not its
  // parent's: every item and its label are told.
  const int direction = rightToLeft ? 2 : 1;  // GTK_TEXT_DIR_RTL, GTK_TEXT_DIR_LTR
  setDirection(menu.m_menu, direction);
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (void* widget = item->GetMenuItem()) {
      setDirection(widget, direction);
      if (binChild)
        if (void* label = binChild(widget)) setDirection(label, direction);
    }
    // A submenu has a menu widget of its own that does not follow its parent, hence the recursion.
    if (item->GetSubMenu()) SetMenuDirection(*item->GetSubMenu(), rightToLeft);
  }
#else
  (void)menu, (void)rightToLeft;
#endif
}

// The toolkit hides the pictures of menu items unless each item is told to
// show its own (the desktop's setting is off by default).
void ShowItemPictures(wxMenu& menu) {
#ifdef __WXGTK__
  using AlwaysShow = void (*)(void*, int);
  static const auto alwaysShow =
      reinterpret_cast<AlwaysShow>(dlsym(RTLD_DEFAULT, "gtk_image_menu_item_set_always_show_image"));
  if (!alwaysShow) return;
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu()) ShowItemPictures(*sub);
    // An item without a widget yet cannot be told, so this has to run after the items are in their
    // menu.
    if (item->GetKind() == wxITEM_NORMAL && item->GetBitmap().IsOk() && item->GetMenuItem())
      alwaysShow(item->GetMenuItem(), 1);
  }
#else
  (void)menu;
#endif
}

// Takes pixels as 0xAARRGGBB in rows from the top, exactly width x height of them, and splits them
// into the separate colour and alpha planes of wxImage: 0x80FF0000 gives red 255, green 0, blue 0,
// alpha 128. InitAlpha has to come first, as GetAlpha has no plane to return before it.
wxBitmap BitmapFromPixels(const std::vector<uint32_t>& argb, int width, int height) {
  wxImage image(width, height);
  image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = argb[i];
    rgb[i * 3] = static_cast<unsigned char>((p >> 16) & 0xFF);
    rgb[i * 3 + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
    rgb[i * 3 + 2] = static_cast<unsigned char>(p & 0xFF);
    alpha[i] = static_cast<unsigned char>(p >> 24);
  }
  return wxBitmap(image);
}

}  // namespace

// --- the shared context menus

wxMenu* GetContextMenu(int n) {
  // Returns the shared menu itself, not a copy: the caller must not delete it, and changes to it
  // are seen by later users. The pointer is good until ResetContextMenus. An index out of range
  // gives null.
  if (n < 0 || n >= kContextMenuCount) return nullptr;
  std::unique_ptr<wxMenu>& menu = SharedMenus()[static_cast<size_t>(n)];
  if (!menu) menu.reset(BuildFromDefs(ContextDefs(n)));
  return menu.get();
}

// Built from the table rather than from the shared menu, so changes made to the latter do not show
// up. The caller owns the result.
wxMenu* CopyContextMenu(int n) {
  if (n < 0 || n >= kContextMenuCount) return nullptr;
  return BuildFromDefs(ContextDefs(n));
}

// The next GetContextMenu builds its menu again and so picks up the dictionary's texts of that
// moment. Pointers handed out earlier are dead after this call.
void ResetContextMenus() {
  for (std::unique_ptr<wxMenu>& menu : SharedMenus()) menu.reset();
}

// MergeMenu keeps the order of the inserted items and puts a separator below them if the menu
// already had some.
void InsertContextMenuAtTop(wxMenu& menu, int n) {
  if (const wxMenu* popup = GetContextMenu(n)) MergeMenu(menu, *popup, kMenuAtStart);
}

void AppendDrawingObjectCommand(wxMenu& menu) {
  if (const wxMenu* popup = GetContextMenu(kContextDrawingObject))
    CopyMenuItem(menu, *popup, 1065 | kMenuSeparatorFirst);
}

// Turns an existing item into a submenu with the same label and id. The position must be that of
// an item that is not a separator; otherwise the menu is left as it was.
bool AttachContextSubmenu(wxMenu& menu, int n, int position) {
  if (position < 0 || position >= static_cast<int>(menu.GetMenuItemCount())) return false;
  wxMenu* copy = CopyContextMenu(n);
  if (!copy) return false;
  wxMenuItem* item = menu.FindItemByPosition(static_cast<size_t>(position));
  if (item->IsSeparator()) {
    delete copy;
    return false;
  }
  // Label and id are read before Destroy, which deletes the item along with any submenu it had.
  const wxString text = item->GetItemLabel();
  const int id = item->GetId();
  menu.Destroy(item);
  wxMenuItem* replaced = NewItem(&menu, id, text, wxITEM_NORMAL, copy);
  menu.Insert(static_cast<size_t>(position), replaced);
  // An empty table gives an item that opens nothing, so it is greyed, and only after the
  // insertion, when the state holds.
  if (copy->GetMenuItemCount() == 0) replaced->Enable(false);
  return true;
}

// --- showing

int ShowPopupMenu(wxMenu* menu, int x, int y, wxWindow* owner) {
  // Takes screen coordinates and returns when the menu has closed. With an owner the choice
  // reaches it as a menu event and the result is 0; without one the top window serves as host and
  // the chosen command is returned. Then 0 means cancelled, nothing to show or no window.
  if (!menu || menu->GetMenuItemCount() == 0) return 0;
  wxWindow* host = owner ? owner : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  if (!host) return 0;
  menu->UpdateUI(host->GetEventHandler());
  // This takes items out of the menu and puts them back with a picture, so the two calls below,
  // which work on the items' widgets, have to follow it.
  PrepareMenuImages(*menu);
  ShowItemPictures(*menu);
  SetMenuDirection(*menu, IsRightToLeftLayout());
  const wxPoint at = host->ScreenToClient(wxPoint(x, y));
  // Lives until the function returns and so spans the whole time the popup is open.
  const DataTipMenuScope noTips;
  if (owner) {
    owner->PopupMenu(menu, at);
    return 0;
  }
  const int chosen = host->GetPopupMenuSelectionFromUser(*menu, at);
  return chosen == wxID_NONE ? 0 : static_cast<int>(MenuCommand(chosen));
}

// The result is dropped, so a choice is reported only through the owner's events; pass an owner.
void ShowPopupMenuAtCursor(wxWindow* owner, wxMenu* menu) {
  const wxPoint cursor = wxGetMousePosition();
  ShowPopupMenu(menu, cursor.x + 2, cursor.y + 2, owner);
}

// A given point is in screen coordinates; null means the mouse position. As no owner is passed on,
// the choice comes back as the return value.
int ShowPopupMenuAt(wxMenu* menu, const wxPoint* point) {
  const wxPoint at = point ? *point : wxGetMousePosition();
  return ShowPopupMenu(menu, at.x, at.y, nullptr);
}

// The menu is deleted even when it could not be shown. It must therefore come from new, and not
// from GetContextMenu, whose menus belong to the shared array.
int ShowAndDestroyPopupMenu(wxMenu* menu, const wxPoint* point) {
  const int chosen = ShowPopupMenuAt(menu, point);
  delete menu;
  return chosen;
}

// An event raised from the keyboard carries no position; the menu then opens two pixels inside the
// top corner where reading starts. For a client area at (100, 50) that is 200 wide, this is (102,
// 52), or (297, 52) from right to left, since GetRight is 299.
wxPoint GetContextMenuPoint(const wxContextMenuEvent& event, const wxWindow& window) {
  const wxPoint given = event.GetPosition();
  if (given != wxDefaultPosition) return given;
  const wxRect client(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
  if (window.GetLayoutDirection() == wxLayout_RightToLeft || IsRightToLeftLayout())
    return wxPoint(client.GetRight() - 2, client.y + 2);
  return client.GetPosition() + wxPoint(2, 2);
}

// --- building

wxMenuItem* InsertMenuItemText(wxMenu& menu, uint32_t flags, const char* utf8) {
  // Null counts as empty text, which together with command 0 makes a separator.
  return InsertMenuItemEx(menu, -1, flags, Utf8ToU16(utf8 ? utf8 : ""));
}

wxMenuItem* InsertMenuItemWide(wxMenu& menu, uint32_t flags, const char16_t* text) {
  return InsertMenuItemEx(menu, -1, flags, text ? std::u16string_view(text) : std::u16string_view());
}

// The flags hold the command in their low bits and the options above. A column break outranks
// kMenuAtStart, which outranks the position. A negative position appends through the "More" chain,
// while a position of 0 or more refers to the menu itself. The returned item belongs to the menu.
wxMenuItem* InsertMenuItemEx(wxMenu& menu, int position, uint32_t flags, std::u16string_view text) {
  const uint32_t programCommand = flags & kMenuCommandMask;
  const int command = programCommand ? MenuItemId(programCommand) : 0;
  wxMenu* target = &menu;
  if (flags & kMenuColumnBreak) {
    target = &OpenMoreColumn(menu);
    position = -1;
  } else if (flags & kMenuAtStart) {
    position = 0;
  } else if (position < 0) {
    target = &AppendTarget(menu);
  }
  // Both must be missing: a command with an empty label stays an ordinary item.
  const bool separatorItem = command == 0 && text.empty();
  wxMenuItem* item = NewItem(target, separatorItem ? wxID_SEPARATOR : command,
                             MenuText(text, (flags & kMenuDoubleAmpersands) != 0), wxITEM_NORMAL, nullptr);
  if ((flags & kMenuSeparatorFirst) && !separatorItem) {
    auto* separator = NewItem(target, wxID_SEPARATOR, wxString(), wxITEM_SEPARATOR, nullptr);
    Place(*target, position, separator);
    // The separator has taken the wanted place, so the item goes one further: asked for 3, the
    // separator is at 3 and the item at 4. When appending, the position stays -1.
    if (position >= 0) ++position;
  }
  Place(*target, position, item);
  return item;
}

// Searches only the direct items. If afterCommand is at 2 the new item goes to 3; if it is absent
// the item is appended. kMenuAtStart is removed because it would override the position found.
wxMenuItem* InsertMenuItemAfter(wxMenu& menu, uint32_t afterCommand, uint32_t flags, std::u16string_view text) {
  const int at = PositionOf(menu, MenuItemId(afterCommand));
  return InsertMenuItemEx(menu, at < 0 ? -1 : at + 1, flags & ~kMenuAtStart, text);
}

// A command without a dictionary text still gets an item, labelled with kMenuMissingText and
// without accelerator, so that the gap shows.
wxMenuItem* InsertMenuItemFromDictionary(wxMenu& menu, uint32_t flags) {
  const uint32_t command = flags & kMenuCommandMask;
  const char* text = command ? GetCommandText(command) : nullptr;
  std::u16string label = text && *text ? Utf8ToU16(text) : std::u16string(kMenuMissingText);
  if (text && *text)
    if (const CommandRow* row = FindCommandRow(command))
      if (const char* accelerator = GetMenuItemAccelerator(row->key); accelerator && *accelerator) {
        // Appended piece by piece: GCC's check of a copy into a string
        // built as u"\t" + temporary warns of a size that cannot occur.
        label += u'\t';
        label += Utf8ToU16(accelerator);
      }
  return InsertMenuItemEx(menu, -1, flags, label);
}

// The submenu is already attached and belongs to the menu when it is returned: fill it, but do not
// delete it. Its item has no command, so it cannot be found by one later.
wxMenu* InsertSubmenuWide(wxMenu& menu, const char16_t* title) {
  auto* sub = new wxMenu;
  wxMenu& target = AppendTarget(menu);
  target.Append(NewItem(&target, wxID_ANY, ToWxString(title), wxITEM_NORMAL, sub));
  return sub;
}

wxMenu* InsertSubmenuPacked(wxMenu& menu, const char* packedTitle) {
  std::u16string title;
  AppendPackedToWide(title, packedTitle);
  return InsertSubmenuWide(menu, title.c_str());
}

// The source is searched with its submenus. When the command is not there, the result is false and
// the menu is unchanged, without a stray separator.
bool CopyMenuItem(wxMenu& menu, const wxMenu& from, uint32_t flags) {
  const wxMenuItem* item = from.FindItem(MenuItemId(flags & kMenuCommandMask));
  if (!item) return false;
  const bool start = (flags & kMenuAtStart) != 0;
  wxMenu& target = start ? menu : AppendTarget(menu);
  if (flags & kMenuSeparatorFirst) {
    if (start)
      target.Insert(0, NewItem(&target, wxID_SEPARATOR, wxString(), wxITEM_SEPARATOR, nullptr));
    else
      target.AppendSeparator();
  }
  wxMenuItem* copy = CloneItem(&target, *item);
  // The separator was inserted at 0 before this, so the copy ends up above it and the separator
  // divides it from the older items.
  if (start)
    target.Insert(0, copy);
  else
    target.Append(copy);
  CopyState(*copy, *item);
  return true;
}

// An absent afterCommand means appending to the menu itself; the "More" chain is not followed
// here.
bool CopyMenuItemAfter(wxMenu& menu, const wxMenu& from, uint32_t command, uint32_t afterCommand) {
  const wxMenuItem* item = from.FindItem(MenuItemId(command));
  if (!item) return false;
  const int at = PositionOf(menu, MenuItemId(afterCommand));
  wxMenuItem* copy = CloneItem(&menu, *item);
  Place(menu, at < 0 ? -1 : at + 1, copy);
  CopyState(*copy, *item);
  return true;
}

// The list ends with a 0; a null list copies nothing. Commands that the source lacks are skipped
// and not counted. An entry may carry flags too, as it is passed on whole; with kMenuAtStart on
// each, the items come out in reverse order.
int CopyMenuItems(wxMenu& menu, const wxMenu& from, const uint32_t* commands) {
  int copied = 0;
  for (; commands && *commands; ++commands)
    if (CopyMenuItem(menu, from, *commands)) ++copied;
  return copied;
}

void MergeMenu(wxMenu& menu, const wxMenu& from, uint32_t flags) {
  // Merging a menu into itself would grow the list the loop below is walking.
  if (from.GetMenuItemCount() == 0 || &menu == &from) return;
  const bool start = (flags & kMenuAtStart) != 0;
  const bool bothHaveItems = menu.GetMenuItemCount() > 0;
  // The source is known to have items here, so this menu's count decides. kMenuNoSeparator
  // outranks kMenuSeparatorFirst, which forces a separator even into an empty menu.
  const bool separator = !(flags & kMenuNoSeparator) && ((flags & kMenuSeparatorFirst) || bothHaveItems);
  wxMenu* target = start ? &menu : &AppendTarget(menu);
  size_t position = 0;
  // Added before a new column is opened, so it stays in the old column, above the "More" entry.
  if (separator && !start) target->AppendSeparator();
  if (flags & kMenuColumnBreak) {
    target = &OpenMoreColumn(menu);
  }
  for (const wxMenuItem* item : from.GetMenuItems()) {
    wxMenuItem* copy = CloneItem(target, *item);
    if (start)
      target->Insert(position++, copy);
    else
      target->Append(copy);
    CopyState(*copy, *item);
  }
  // After the loop the position equals the number of items copied: with three of them, the
  // separator goes in at 3, between them and the older items.
  if (separator && start) target->Insert(position, NewItem(target, wxID_SEPARATOR, wxString(), wxITEM_SEPARATOR, nullptr));
}

// Takes over the submenu in either case: on failure it is deleted, so the caller must not touch it
// after false. The item may lie in a nested menu; FindItem reports which one, and the replacement
// goes there.
bool AttachSubmenu(wxMenu& menu, uint32_t command, wxMenu* submenu) {
  wxMenu* owner = nullptr;
  wxMenuItem* item = menu.FindItem(MenuItemId(command), &owner);
  if (!item || !owner || !submenu) {
    delete submenu;
    return false;
  }
  const int id = item->GetId();
  // Position and label have to be read while the old item still exists.
  const int position = PositionOf(*owner, id);
  const wxString text = item->GetItemLabel();
  owner->Destroy(item);
  wxMenuItem* replaced = NewItem(owner, id, text, wxITEM_NORMAL, submenu);
  owner->Insert(static_cast<size_t>(position), replaced);
  if (submenu->GetMenuItemCount() == 0) replaced->Enable(false);
  return true;
}

// Copies the title, the items, their state and the submenus in depth; the caller owns the copy and
// the source is not changed.
wxMenu* CopyMenu(const wxMenu& menu) {
  auto* copy = new wxMenu(menu.GetTitle());
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    wxMenuItem* cloned = CloneItem(copy, *item);
    copy->Append(cloned);
    CopyState(*cloned, *item);
  }
  return copy;
}

// Replaces {0} to {9} by the arguments: "Delete {0}" with "Page 2" gives "Delete Page 2". A number
// without an argument stays as written, so {1} would remain here. Inserted text is not scanned
// again, so braces in an argument are kept. An unknown key or empty text gives an empty string.
std::u16string FormatMenuText(const char* key, std::initializer_list<std::u16string_view> args) {
  const char* accelerator = nullptr;
  const char* text = key ? GetMenuItemTextAndHint(key, &accelerator) : nullptr;
  if (!text || !*text) return {};
  const std::u16string pattern = Utf8ToU16(text);
  std::u16string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}' && pattern[i + 1] >= u'0' &&
        pattern[i + 1] <= u'9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - u'0');
      if (n < args.size()) {
        out += *(args.begin() + n);
        // With the loop's own step this passes over the three characters of the placeholder.
        i += 2;
        continue;
      }
    }
    out.push_back(pattern[i]);
  }
  if (accelerator && *accelerator) {
    out += u'\t';
    out += Utf8ToU16(accelerator);
  }
  return out;
}

// With no text for the key the item keeps its old label and the result is false, as it is when the
// item is missing.
bool SetMenuItemTextFromKey(wxMenu& menu, uint32_t command, const char* key,
                            std::initializer_list<std::u16string_view> args) {
  const std::u16string text = FormatMenuText(key, args);
  return !text.empty() && SetMenuItemTextWide(menu, command, text);
}

// The text is a label, not plain text: an ampersand marks the access key and a tab starts the
// accelerator. Submenus are searched as well.
bool SetMenuItemTextWide(wxMenu& menu, uint32_t command, std::u16string_view text) {
  wxMenuItem* item = menu.FindItem(MenuItemId(command));
  if (!item || item->IsSeparator()) return false;
  item->SetItemLabel(ToWxString(text));
  return true;
}

// Returns the label with its ampersands and accelerator. An empty result can mean a missing item
// as well as an empty label.
std::u16string GetMenuItemTextWide(const wxMenu& menu, uint32_t command) {
  const wxMenuItem* item = menu.FindItem(MenuItemId(command));
  return item ? FromWxString(item->GetItemLabel()) : std::u16string();
}

// Deletes the first match only, in whichever submenu it lies; to remove duplicates, repeat until
// it returns false, as BuildObjectMenu does.
bool DeleteMenuItemById(wxMenu& menu, uint32_t command) {
  wxMenu* owner = nullptr;
  wxMenuItem* item = menu.FindItem(MenuItemId(command), &owner);
  if (!item || !owner) return false;
  owner->Destroy(item);
  return true;
}

void DeleteAllMenuItems(wxMenu& menu) {
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
}

// Leaves separators only between items: separator, A, separator, separator, B, separator becomes
// A, separator, B. Submenus are not trimmed.
void TrimMenuSeparators(wxMenu& menu) {
  bool previousSeparator = true;  // a separator in first place goes
  for (size_t i = 0; i < menu.GetMenuItemCount();) {
    wxMenuItem* item = menu.FindItemByPosition(i);
    if (item->IsSeparator() && previousSeparator) {
      menu.Destroy(item);
      // The index stays, because the next item has moved into this place.
      continue;
    }
    previousSeparator = item->IsSeparator();
    ++i;
  }
  while (menu.GetMenuItemCount() > 0) {
    wxMenuItem* last = menu.FindItemByPosition(menu.GetMenuItemCount() - 1);
    if (!last->IsSeparator()) break;
    menu.Destroy(last);
  }
}

int GetMenuRowsPerColumn() {
  const int screen = wxDisplay(0u).GetGeometry().height;
  int bar = wxSystemSettings::GetMetric(wxSYS_MENU_Y);
  // The toolkit may not know the height of a menu bar and answer -1; the font's height plus 12
  // stands in for it, so 28 for a font of 16 pixels.
  if (bar <= 0) bar = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPixelSize().y + 12;
  return PageMenuRowsPerColumn(screen, bar);
}

// --- pictures

bool IsRelationshipSampleCommand(uint32_t command) {
  // MakeRelationshipSampleBitmap relies on these two ranges: it numbers the samples from 550 and
  // 850, so 551 and 851 are both number 1, and 887 is number 37.
  return (command >= 551 && command <= 600) || (command >= 851 && command <= 887);
}

bool IsSampleItemChecked(const wxMenuItem& item) {
  const auto* sample = dynamic_cast<const CSampleMenuItem*>(&item);
  return sample && sample->m_checked;
}

// Cuts one cell out of a toolbar strip whose pictures lie side by side, so cell 3 starts at x = 3
// x kCommandImageWidth in each row. The strip has to be wide enough for the index and at least
// kCommandImageHeight high. Without a picture the bitmap is invalid, which callers test with IsOk.
wxBitmap MakeCommandBitmap(uint32_t command) {
  int32_t toolbar = 0, index = 0;
  if (!FindCommandImage(command, toolbar, index)) return wxBitmap();
  std::vector<uint32_t> strip;
  int32_t width = 0, height = 0;
  if (!LoadToolbarBitmap(toolbar, strip, width, height)) return wxBitmap();
  std::vector<uint32_t> cell(static_cast<size_t>(kCommandImageWidth) * kCommandImageHeight);
  for (int y = 0; y < kCommandImageHeight; ++y)
    for (int x = 0; x < kCommandImageWidth; ++x)
      cell[static_cast<size_t>(y * kCommandImageWidth + x)] =
          strip[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(index * kCommandImageWidth + x)];
  return BitmapFromPixels(cell, kCommandImageWidth, kCommandImageHeight);
}

wxBitmap MakeRelationshipSampleBitmap(uint32_t command, bool checked) {
  if (!IsRelationshipSampleCommand(command)) return wxBitmap();
  constexpr int kWidth = 32, kHeight = 16;
  std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(kWidth, kHeight);
  if (!device) return wxBitmap();
  device->FillSolidRect(RECT{0, 0, kWidth, kHeight}, 0xFFFFFF);
  // A checked sample runs from x = 20 to 30 instead of 5 to 30, which keeps the left side clear
  // for the mark copied in below.
  const int32_t from = checked ? 20 : 5;
  if (command <= 600)
    DrawFamilyRelation(*device, static_cast<int32_t>(command - 550), from, kWidth - 2, kHeight / 2);
  else
    DrawEmotionalLinkSample(*device, static_cast<int32_t>(command - 850), from, kWidth - 2, kHeight / 2);
  const std::vector<COLORREF> drawn = device->Canvas().GetPixels();
  std::vector<uint32_t> pixels(drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    // A COLORREF holds blue in the high byte and red in the low one, so the two are swapped:
    // 0x0000FF, red, becomes 0xFFFF0000. Pure white becomes transparent wherever it occurs, even
    // inside the drawing.
    const COLORREF c = drawn[i] & 0xFFFFFF;
    // The paper shows the menu's own background through.
    pixels[i] = c == 0xFFFFFF ? 0 : 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  if (checked) {
    int32_t toolbar = 0, index = 0;
    std::vector<uint32_t> strip;
    int32_t width = 0, height = 0;
    if (FindCommandImage(kCheckMarkCommand, toolbar, index) && LoadToolbarBitmap(toolbar, strip, width, height))
      for (int y = 0; y < kCommandImageHeight; ++y)
        for (int x = 0; x < kCommandImageWidth; ++x) {
          const uint32_t p =
              strip[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(index * kCommandImageWidth + x)];
          // Only pixels that are not fully transparent are copied, so the sample stays visible
          // around the mark. If the mark's picture cannot be loaded, the sample is used without
          // it.
          if (p >> 24) pixels[static_cast<size_t>(y * kWidth + x)] = p;
        }
  }
  return BitmapFromPixels(pixels, kWidth, kHeight);
}

// Gives pictures to items that lack them, submenus included. Items that already have one are
// skipped, so showing the same menu again costs no second replacement.
void PrepareMenuImages(wxMenu& menu) {
  for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
    wxMenuItem* item = menu.FindItemByPosition(i);
    if (wxMenu* sub = item->GetSubMenu()) PrepareMenuImages(*sub);
    if (item->GetKind() != wxITEM_NORMAL || item->GetSubMenu() || item->GetBitmap().IsOk() || item->GetId() <= 0)
      continue;
    const uint32_t command = MenuCommand(item->GetId());
    const wxBitmap bitmap = IsRelationshipSampleCommand(command)
                                ? MakeRelationshipSampleBitmap(command, IsSampleItemChecked(*item))
                                : MakeCommandBitmap(command);
    if (!bitmap.IsOk()) continue;
    // The toolkit takes an item's picture when the item enters the menu.
    const bool enabled = item->IsEnabled();
    // Remove hands the item back without deleting it, and Insert returns it to the same index, so
    // the loop is not disturbed. The enabled state is saved before and set again after; check
    // items never get here, so there is no check mark to restore.
    menu.Remove(item);
    item->SetBitmap(bitmap);
    menu.Insert(i, item);
    if (!enabled) item->Enable(false);
  }
}

// --- menus of the model's descriptions

namespace {

void AppendEntries(wxMenu& menu, const std::vector<ObjectMenuEntry>& entries) {
  for (const ObjectMenuEntry& entry : entries) {
    switch (entry.kind) {
      case ObjectMenuEntry::Part:
        // The shared menu is copied and stays intact. The description brings its own separators,
        // so none is added.
        if (const wxMenu* part = GetContextMenu(entry.id)) MergeMenu(menu, *part, kMenuNoSeparator);
        break;
      case ObjectMenuEntry::Separator:
        menu.AppendSeparator();
        break;
      case ObjectMenuEntry::Submenu: {
        auto* sub = new wxMenu;
        // Filled before the item is made, so that the test for an empty submenu below sees its
        // final contents.
        AppendEntries(*sub, entry.children);
        wxMenuItem* item = menu.Append(NewItem(&menu, entry.id > 0 ? MenuItemId(static_cast<uint32_t>(entry.id)) : wxID_ANY,
                                               wxString::FromUTF8(entry.text), wxITEM_NORMAL, sub));
        if (!entry.enabled || sub->GetMenuItemCount() == 0) item->Enable(false);
        break;
      }
      case ObjectMenuEntry::Item: {
        const uint32_t command = static_cast<uint32_t>(entry.id);
        const bool sample = IsRelationshipSampleCommand(command);
        // Only a ticked entry becomes a check item; an unticked one stays normal and can show a
        // picture. A ticked sample stays normal too and shows the mark within its picture.
        const wxItemKind kind = entry.checked && !sample ? wxITEM_CHECK : wxITEM_NORMAL;
        wxMenuItem* item = menu.Append(
            NewItem(&menu, MenuItemId(command), wxString::FromUTF8(entry.text), kind, nullptr, entry.checked));
        if (kind == wxITEM_CHECK) item->Check(true);
        if (!entry.enabled) item->Enable(false);
        break;
      }
    }
  }
}

}  // namespace

// Builds the entries first, then takes out the removed commands, and trims last, since a removal
// can leave separators side by side or at an end. The caller owns the menu.
wxMenu* BuildObjectMenu(const CObjectMenuData& description) {
  auto* menu = new wxMenu;
  AppendEntries(*menu, description.Entries());
  // Repeated until nothing is found, as the same command can come in through several parts or
  // submenus.
  for (int32_t command : description.RemovedCommands())
    while (DeleteMenuItemById(*menu, static_cast<uint32_t>(command))) {
    }
  TrimMenuSeparators(*menu);
  return menu;
}

// An entry without a page becomes a separator, which opens a new column if its flags ask for one;
// its other flags are dropped. Page names are shown literally, so their ampersands are doubled,
// and a page with an empty name is still an item as long as its command is not 0.
void AppendPageMenu(wxMenu& menu, const std::vector<PageMenuItem>& items) {
  for (const PageMenuItem& entry : items) {
    if (!entry.page) {
      InsertMenuItemEx(menu, -1, entry.flags & kMenuColumnBreak, u"");
      continue;
    }
    InsertMenuItemEx(menu, -1, entry.command | (entry.flags & kMenuColumnBreak) | kMenuDoubleAmpersands,
                     entry.page->GetPageNameWide());
  }
}
