#include "controls/ControlClasses.h"

#include <wx/app.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/Combo.h"
#include "controls/ComboClasses.h"
#include "controls/DateFields.h"
#include "controls/PickControl.h"
#include "controls/grid/Grid.h"
#include "controls/grid/GridCheckBox.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"

namespace {

constexpr uint32_t kClassStyle = 0x100B;  // redraw on resize, double clicks, byte-aligned client
constexpr uint32_t kSaveBits = 0x800;
constexpr int32_t kEditWWindowExtra = 4;  // what an EditW keeps for its owner

std::vector<ControlClassInfo>& Classes() {
  static std::vector<ControlClassInfo> classes;
  return classes;
}

bool g_registered = false;

struct CursorSet {
  wxCursor arrow, resize, edit;
  bool loaded = false;
};

CursorSet& Cursors() {
  static CursorSet set;
  return set;
}

// The program's own cursors: stock shapes of the toolkit.
wxCursor BuiltInCursor(int resourceId) {
  switch (resourceId) {
    case kCursorResourceColumnResize: return wxCursor(wxCURSOR_SIZEWE);
    case kCursorResourceCellEdit: return wxCursor(wxCURSOR_IBEAM);
    default: return wxCursor();
  }
}

CursorResourceLoader g_loader = &BuiltInCursor;

// A date field's class style: of the edit styles only read-only (0x800)
// means something to a one-line date.
long DateFieldStyle(uint32_t style) { return (style & 0x800) ? wxTE_READONLY : 0; }

void Add(const char* name, uint32_t style, int32_t extra, bool arrow, ControlFactory factory = {}) {
  ControlClassInfo info;
  info.name = name;
  info.classStyle = style;
  info.windowExtra = extra;
  info.arrowCursor = arrow;
  info.factory = std::move(factory);
  Classes().push_back(std::move(info));
}

ControlClassInfo* FindMutable(std::string_view name) {
  for (ControlClassInfo& info : Classes())
    if (name == info.name) return &info;
  return nullptr;
}

}  // namespace

void ReloadGridCursors() {
  CursorSet& set = Cursors();
  set.arrow = wxCursor(wxCURSOR_ARROW);
  wxCursor resize = g_loader ? g_loader(kCursorResourceColumnResize) : wxCursor();
  set.resize = resize.IsOk() ? resize : wxCursor(wxCURSOR_SIZEWE);
  wxCursor edit = g_loader ? g_loader(kCursorResourceCellEdit) : wxCursor();
  set.edit = edit.IsOk() ? edit : set.arrow;
  set.loaded = true;
}

void SetCursorResourceLoader(CursorResourceLoader loader) { g_loader = loader ? loader : &BuiltInCursor; }

const wxCursor& GetGridCursor(GridCursor which) {
  CursorSet& set = Cursors();
  if (!set.loaded) ReloadGridCursors();
  switch (which) {
    case GridCursor::kColumnResize: return set.resize;
    case GridCursor::kCellEdit: return set.edit;
    default: return set.arrow;
  }
}

FILETIME ControlsStartupStamp() { return GridStartupStamp(); }

int RegisterControlClasses() {
  // The grid's cell editors are the windows' (installed again by a second
  // start-up, which changes nothing else).
  SetGridEditorMaker(&MakeGridEditorWindow);
  if (g_registered) return 1;
  g_registered = true;
  // The stamp is taken now, so that every layout saved in this run carries
  // the same one.
  (void)GridStartupStamp();
  // Cursors need the toolkit: without it (the start-up runs before the
  // application object exists) they load at their first use.
  if (wxTheApp) ReloadGridCursors();
  // The grid's menus are tables of the grid itself; reading them here
  // catches a broken table at start-up rather than at the first right click.
  for (int submenu = 0; submenu < 3; ++submenu) (void)GridMenuTable(submenu);

  using ComboMaker = CComboBase* (*)(wxWindow*, int, uint32_t, const wxPoint&, const wxSize&);
  auto Combo = [](ComboMaker make) -> ControlFactory {
    return [make](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
      return make(parent, id, style, wxDefaultPosition, wxDefaultSize);
    };
  };
  auto grid = [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return new CGridWindow(parent, id, style);
  };
  auto dropDown = [](wxWindow* parent, int, uint32_t style) -> wxWindow* {
    return new CGridDropDown(parent, style);
  };
  // Existing factories (registered by a control's own code before this
  // runs) are kept.
  std::vector<ControlClassInfo> earlier = std::move(Classes());
  Classes().clear();
  Add("Grid", kClassStyle, 4, false, grid);
  Add("ComboGridDropDown", kClassStyle | kSaveBits, 4, false, dropDown);
  Add("ColorPalette", 0x180B, 4, false);
  Add("ColorPicker", kClassStyle, 4, true);
  Add("ComboGrid", kClassStyle, 4, true, Combo(&CreateComboGrid));
  Add("ComboW", kClassStyle, 4, true, Combo(&CreateComboW));
  Add("EditLB", kClassStyle, 4, true, Combo(&CreateEditLB));
  Add("Country", kClassStyle, 4, true, Combo(&CreateCountryCombo));
  Add("LineStyle", kClassStyle, 4, true, Combo(&CreateLineStyleCombo));
  Add("ArrowStyle", kClassStyle, 4, true, Combo(&CreateArrowStyleCombo));
  Add("Picker", kClassStyle, 4, true, Combo(&CreatePickControl));
  Add("EditPlace", kClassStyle, 4, true, Combo(&CreatePickControl));
  Add("EditSource", kClassStyle, 4, true, Combo(&CreatePickControl));
  Add("EditDate", kClassStyle, kEditWWindowExtra + 8, true, [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return new CDateField(parent, id, DateFieldKind::kDate, DateFieldStyle(style));
  });
  Add("EditTime", kClassStyle, kEditWWindowExtra + 8, true, [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return new CDateField(parent, id, DateFieldKind::kSpan, DateFieldStyle(style));
  });
  Add("CheckBox", kClassStyle, 8, true, [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return CreateCheckBox(parent, id, style);
  });
  for (ControlClassInfo& info : earlier) {
    if (ControlClassInfo* known = FindMutable(info.name)) {
      if (info.factory) known->factory = std::move(info.factory);
    } else {
      Classes().push_back(std::move(info));
    }
  }
  return 1;
}

void RegisterControlClassFactory(std::string_view name, ControlFactory factory) {
  if (ControlClassInfo* known = FindMutable(name)) {
    known->factory = std::move(factory);
    return;
  }
  // The name must outlive the table: kept in a list of its own.
  static std::vector<std::unique_ptr<std::string>> names;
  names.push_back(std::make_unique<std::string>(name));
  Add(names.back()->c_str(), kClassStyle, 4, true, std::move(factory));
}

const ControlClassInfo* FindControlClass(std::string_view name) { return FindMutable(name); }

std::span<const ControlClassInfo> ControlClasses() { return Classes(); }

wxWindow* CreateControlOfClass(std::string_view name, wxWindow* parent, int id, uint32_t style) {
  const ControlClassInfo* info = FindControlClass(name);
  if (!info) throw std::invalid_argument("unknown control class \"" + std::string(name) + "\"");
  if (!info->factory)
    throw std::invalid_argument("control class \"" + std::string(name) + "\" has no control registered");
  return info->factory(parent, id, style);
}
