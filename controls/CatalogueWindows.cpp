#include "controls/CatalogueWindows.h"

#include <wx/menu.h>

#include <string>

#include "controls/grid/Grid.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/WindowHandle.h"

namespace {

// The row-number column has no property.
constexpr int32_t kRowNumberColumnId = -1;
constexpr uint32_t kColumnWidthMask = 0x1FF;
constexpr uint32_t kCurrentColumnClass = 9;

CGrid* GridOf(void* grid) {
  CGridWindow* window = CGridWindow::FromHandle(static_cast<HWND>(grid));
  return window ? &window->Grid() : nullptr;
}

// wx takes menu identifiers below 0x7FFF: an item carries its command's low
// word (5000 + property id); the 0x1000000 flag is the menu's to add back.
int MenuIdOf(int32_t propertyId) { return static_cast<int>(PropertyMenuCommand(propertyId) & 0xFFFF); }

wxString MenuText(const CCollection& collection, int32_t id) {
  const char* name = collection.GetDisplayName(id);
  if (!name || !*name) name = collection.GetPropertyName(id);
  return wxString::FromUTF8(name && *name ? name : std::to_string(id).c_str());
}

class GridCatalogueWindows final : public ICatalogueWindows {
 public:
  void SetupGrid(CCollection& collection, void* grid, const char* savedLayout, const ColumnDef* columns,
                 uint32_t flags) override {
    CGrid* g = GridOf(grid);
    if (!g) return;
    const GridPlan plan = PlanGridColumns(collection, columns, flags);
    if (plan.permanentNameTitle) g->SetAltNameCaption("Permanent Name");
    for (const GridColumnPlan& column : plan.columns) {
      GridColumnDesc desc;
      desc.mask = kGridColDescId | kGridColDescFlags | kGridColDescHeader | kGridColDescDescription |
                  kGridColDescWidth | kGridColDescValue1;
      desc.id = column.definition ? column.definition->GetId() : kRowNumberColumnId;
      desc.flagsValue = column.columnFlags & ~kColumnWidthMask;
      desc.flagsMask = ~kColumnWidthMask;
      desc.widthWord = column.columnFlags & kColumnWidthMask;
      desc.header = column.title.c_str();
      desc.description = column.tip.c_str();
      desc.value1 = static_cast<int32_t>(column.sortMode);
      g->InsertColumn(g->GetColumnCount(), &desc);
    }
    g->SetLayoutVersion(collection.GetTypeId());
    if (plan.applySavedLayout) {
      if (savedLayout && *savedLayout) {
        TextBuffer layout;
        AppendPacked8Bit(layout, savedLayout);
        GridLoadLayout(*g, layout);
      } else {
        GridRestoreCollectionLayout(*g, collection.GetTypeId(), false);
      }
    }
    g->Relayout();
    if (CGridWindow* window = CGridWindow::FromHandle(static_cast<HWND>(grid))) window->Refresh();
  }

  void SetCurrentColumnClass(void* grid) override {
    CGrid* g = GridOf(grid);
    if (!g) return;
    GridColumn* column = g->ColumnAtPosition(g->GetCurColumn());
    if (column) GridSetColumnFlags(*g, column->number, kCurrentColumnClass << kGridColKindShift, kGridColKindMask);
  }

  void AddCustomTagMenus(CCollection& collection, void* menu) override {
    auto* into = static_cast<wxMenu*>(menu);
    if (!into) return;
    wxMenu* all = nullptr;
    for (int32_t id = collection.GetBuiltInBound(); id < collection.GetIdCount(); ++id) {
      const CPropertyDef* tag = collection.GetDefinition(id);
      if (!tag || tag->IsHiddenTag()) continue;
      if (!all) all = new wxMenu;
      // "display name  (tag name)"
      all->Append(MenuIdOf(id),
                  MenuText(collection, id) + wxString::FromUTF8("  (") + wxString::FromUTF8(tag->GetName()) + ")");
    }
    if (all) into->AppendSubMenu(all, "All Custom Tags");
  }

  void BuildIndividualPropertyMenu(CCollection& collection, void* menu) override {
    auto* top = static_cast<wxMenu*>(menu);
    if (!top) return;
    for (const PropertyMenuSection& section : IndividualPropertyMenu()) {
      wxMenu* into = top;
      if (section.title) {
        into = new wxMenu;
        top->AppendSubMenu(into, wxString::FromUTF8(section.title));
      }
      for (int32_t id : section.ids)
        if (collection.GetDefinition(id)) into->Append(MenuIdOf(id), MenuText(collection, id));
    }
    AddCustomTagMenus(collection, top);
    auto* lines = new wxMenu;
    lines->Append(static_cast<int>(kDisplayLinesAutomaticCommand), "Automatic");
    const std::u16string pattern = Utf8ToU16(GetMenuItemText("DisplayLines0"));
    for (int n = 1; n <= 7; ++n) {
      wxString text = n == 1 ? wxString("1 line") : wxString::Format("%d", n);
      if (n > 1 && !pattern.empty()) {
        std::u16string t = pattern;
        const size_t at = t.find(u"{0}");
        if (at != std::u16string::npos) t.replace(at, 3, Utf8ToU16(std::to_string(n)));
        text = wxString::FromUTF8(U16ToUtf8(t).c_str());
      }
      lines->Append(static_cast<int>(kDisplayLinesAutomaticCommand) + n, text);
    }
    top->AppendSeparator();
    top->AppendSubMenu(lines, "Display Lines");
    top->AppendSeparator();
  }
};

}  // namespace

ICatalogueWindows& GetGridCatalogueWindows() {
  static GridCatalogueWindows windows;
  return windows;
}
