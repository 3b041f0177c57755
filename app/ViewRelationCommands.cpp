/*
 * Runs the view's menu commands on the selection: placing new objects, editing a link or shape,
 * following hyperlinks, starting the link tool and selecting by relationship. A Run function does
 * the work and returns false when it lacks the object it needs; the matching Query function, where
 * there is one, sets the enabled and checked state of the menu item. Both sides look only at
 * selected objects on the view's own page, through shared helpers, so an object selected on
 * another page does not count. The menus at the end are laid out from tables of command names.
 */
#include "app/ViewRelationCommands.h"

#include "app/CommandRegistry.h"

#include <wx/menu.h>

#include <initializer_list>
#include <string>

#include "app/Hyperlinks.h"
#include "app/MouseTools.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "controls/PickDialog.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/RelationalSelection.h"
#include "objects/individuals/Individual.h"

namespace {

// The selection's objects on the view's page.
void OnPageSelection(CZarqView& view, PtrArray& out) {
  // The caller's array is emptied first, so the result holds nothing from an earlier use. Null
  // entries in the selection are skipped before the cast.
  out.RemoveAll();
  for (void* item : view.GetSelection())
    if (item && static_cast<CDrawObject*>(item)->IsOnPage(view.GetPageIndex())) out.Add(item);
}

// The page filter runs before GetSingleOfType, so that function judges only what is on this page.
// Callers test the result for null before they use it.
CDrawObject* OneSelectedOfType(CZarqView& view, int32_t type) {
  PtrArray selection;
  OnPageSelection(view, selection);
  return GetSingleOfType(selection, type);
}

// A new object at the centre of the view, on its page, the only one
// selected: the table then hands it to the mouse.
bool PlaceNewAtCentre(CZarqView& view, CDrawObject* object) {
  // The centre is in logical units, as object positions are, so the zoom does not enter here. The
  // object is positioned before it joins the document, and its layout is brought up to date before
  // it is selected.
  const POINT centre = view.GetCenterLogicalPos();
  object->MoveTo(centre.x, centre.y);
  view.GetData().AddObject(object, &view);
  object->UpdateLayoutNow();
  view.SelectObject(object, false);
  return true;
}

// For an object whose shape or direction has just changed. The old geometry is dropped first, then
// laid out anew, and only then is the view's extent recomputed, so that it can take in the
// object's new size.
void RelayoutOne(CZarqView& view, CDrawObject& object) {
  object.InvalidateGeometry();
  object.UpdateLayoutNow();
  view.RecomputeExtent();
  view.InvalidateAll();
}

// The static_cast relies on the type code having been matched. A null result stays null through
// the cast.
CIndividual* OneSelectedIndividual(CZarqView& view) {
  return static_cast<CIndividual*>(OneSelectedOfType(view, kTypeIndividual));
}

}  // namespace

bool RunInsertExistingPicture(CZarqView& view, int32_t) {
  // The dialog comes before the label is created, so backing out of it leaves no object to dispose
  // of.
  IRuntimeObject* picture = PickObject(view.Canvas(), view.GetData(), kTypePicture);
  if (!picture) return false;
  auto* label = new CLabel;
  label->SetPictureFile(picture);
  return PlaceNewAtCentre(view, label);
}

// The pictures are gathered from the document's data, without the page filter used for selections.
// With none there, the dialog would have nothing to offer.
void QueryInsertExistingPicture(CZarqView& view, int32_t, CommandUiState& state) {
  PtrArray pictures;
  view.GetData().CollectObjectsOfType(kTypePicture, pictures);
  state.enabled = !pictures.IsEmpty();
}

bool RunSwapEntities(CZarqView& view, int32_t) {
  auto* link = dynamic_cast<CLinkObject*>(OneSelectedOfType(view, kTypeSocialRelationship));
  if (!link) return false;
  // The history is told of the link while it still runs the old way; noting it after ReverseLink
  // would be too late to record the earlier state.
  view.GetUndoHistory().NoteChange(link);
  link->ReverseLink();
  RelayoutOne(view, *link);
  return true;
}

void QuerySwapEntities(CZarqView& view, int32_t, CommandUiState& state) {
  state.enabled = OneSelectedOfType(view, kTypeSocialRelationship) != nullptr;
}

bool RunNewShape(CZarqView& view, int32_t id) {
  // The line command (768) gives 1 and the polygon command (766) gives 2. Every other id, the
  // arrow's 765 among them, gives 0.
  const int32_t variant = id == kCmdNewShapeLine ? 1 : id == kCmdNewShapePolygon ? 2 : 0;
  auto* shape = new CShape;
  shape->MakePreset(variant);
  // The preset has just set the outline, so the bounds are refreshed before PlaceNewAtCentre moves
  // the shape.
  shape->UpdateBounds();
  return PlaceNewAtCentre(view, shape);
}

bool RunShapeClosed(CZarqView& view, int32_t) {
  auto* shape = static_cast<CShape*>(OneSelectedOfType(view, kTypeShape));
  if (!shape) return false;
  // Noted before the toggle, for the same reason as in RunSwapEntities. The bounds are then
  // refreshed ahead of the new layout.
  view.GetUndoHistory().NoteChange(shape);
  shape->ToggleClosed();
  shape->UpdateBounds();
  RelayoutOne(view, *shape);
  return true;
}

void QueryShapeClosed(CZarqView& view, int32_t, CommandUiState& state) {
  const auto* shape = static_cast<CShape*>(OneSelectedOfType(view, kTypeShape));
  state.enabled = shape != nullptr;
  // The null test must come first, since IsClosed is called on the shape itself.
  state.checked = shape && shape->IsClosed();
}

bool RunHyperlink(CZarqView& view, int32_t id) {
  CIndividual* person = OneSelectedIndividual(view);
  if (!person) return false;
  if (id == kCmdHyperlinkNavigate) return FollowIndividualHyperlink(view, *person);
  // The last argument picks the direction: true for the previous appearance (832), false for the
  // next (831).
  return GoToOtherAppearance(view, *person, id == kCmdHyperlinkPrevious);
}

void QueryHyperlink(CZarqView& view, int32_t id, CommandUiState& state) {
  // Disabled until proved otherwise, so the early return below leaves the item grey.
  state.enabled = false;
  CIndividual* person = OneSelectedIndividual(view);
  if (!person) return;
  // Following needs a bottom label that is a hyperlink, while next and previous need the
  // individual to be shown twice.
  state.enabled = id == kCmdHyperlinkNavigate ? person->IsBottomLabelHyperlink() : person->IsShownTwice();
}

bool RunLinkTool(CZarqView& view, int32_t id) {
  // Parent and child both start a pedigree link and differ only in the link type passed.
  switch (id) {
    case kCmdLinkAsParent: return BeginLinkFromSelection(view, kTypePedigreeLink, kLinkTypeParent);
    case kCmdLinkAsChild: return BeginLinkFromSelection(view, kTypePedigreeLink, kLinkTypeBiological);
    // Here the command id itself is handed on as the kind of relationship, so 890 and 891 arrive
    // unchanged. Renumbering those commands would change what the tool receives.
    default: return BeginLinkFromSelection(view, kTypeSocialRelationship, id);
  }
}

void QueryLinkTool(CZarqView& view, int32_t id, CommandUiState& state) {
  state.enabled = false;
  PtrArray selection;
  OnPageSelection(view, selection);
  // This also guards GetAt(0) below against an empty array.
  if (selection.GetCount() != 1) return;
  const int32_t type = static_cast<CDrawObject*>(selection.GetAt(0))->GetTypeCode();
  if (id == kCmdLinkAsParent || id == kCmdLinkAsChild) state.enabled = type == kTypeIndividual;
  // A social relationship joins individuals and social entities.
  else state.enabled = type == kTypeIndividual || type == kTypeSocialEntity;
}

bool RunSelectRelational(CZarqView& view, int32_t id) {
  PtrArray selection, chosen;
  OnPageSelection(view, selection);
  // The result goes into a separate array, so the starting selection stays intact while the
  // relatives are worked out.
  SelectRelational(view.GetData(), view.GetPageIndex(), RelationalSelectionFlagsOfCommand(id), selection, chosen);
  if (chosen.IsEmpty()) {
    // No match leaves nothing selected; the old selection is not kept.
    view.ClearSelection();
  } else {
    view.SelectObjects(chosen, false);
  }
  view.InvalidateAll();
  view.ShowSelectionStatus();
  return true;
}

void QuerySelectRelational(CZarqView& view, int32_t id, CommandUiState& state) {
  // Inverting needs only objects on the page; the others a selection to
  // start from.
  if (id == kCmdSelectRelationalFirst) {
    PtrArray onPage;
    CollectOnPage(view.GetData().DrawnObjects(), view.GetPageIndex(), onPage);
    state.enabled = !onPage.IsEmpty();
    return;
  }
  PtrArray selection;
  OnPageSelection(view, selection);
  state.enabled = !selection.IsEmpty();
}

// ---------------------------------------------------------------------------
// The menus

namespace {

// The entries are command names, shown in this order.
const MenuLayout kSelectInvertLayout{"AppendSelectRelationalMenu", {{"SelectInvert"}, kMenuSeparator, {"SelectParents"},
                                                                    {"SelectChildren"}, {"SelectMates"},
                                                                    {"SelectSiblings"}, kMenuSeparator,
                                                                    {"SelectAncestors"}, {"SelectDescendants"},
                                                                    {"SelectAncestorsAndDescendants"},
                                                                    {"SelectAncestorsAndLinks"},
                                                                    {"SelectDescendantsAndLinks"},
                                                                    {"SelectOneGeneration"}, {"SelectConnected"}}};

}  // namespace

void AppendSelectRelationalMenu(wxMenu& edit) {
  auto* select = new wxMenu;
  AppendMenuLayout(*select, kSelectInvertLayout);
  // A wxMenu deletes the submenus attached to it, so the new menu is not deleted here.
  AppendNamedSubmenu(edit, select, "SelectRelational");
}

namespace {

// The closed-figure item is a check entry because QueryShapeClosed also reports a checked state.
const MenuLayout kNewPictureLayout{"CreateInsertMenu", {{"NewPicture"}, {"InsertExistingPicture"}, kMenuSeparator,
                                                        {"NewShapeFreehand"}, {"NewShapeLine"}, {"NewShapePolygon"},
                                                        CheckEntry("ShapeClosedFigure"), kMenuSeparator,
                                                        {"NewSocialRelationship"}, {"NewSocialRelationshipCaretaker"},
                                                        {"SocialRelationshipSwapEntities"}, kMenuSeparator,
                                                        {"LinkAsParent"}, {"LinkAsChild"}, {"LinkAsMate"}}};

}  // namespace

// The menu is allocated here and passes to the caller, who must attach or delete it. The legend
// and condition menus follow the entries of the table.
wxMenu* CreateInsertMenu() {
  auto* insert = new wxMenu;
  AppendMenuLayout(*insert, kNewPictureLayout);
  AppendLegendAndConditionMenus(*insert);
  return insert;
}

namespace {

// The leading separator sets these items off from whatever the menu already holds.
const MenuLayout kHyperlinkNavigateLayout{"AppendHyperlinkMenuItems", {kMenuSeparator, {"HyperlinkNavigate"},
                                                                       {"HyperlinkNext"}, {"HyperlinkPrevious"}}};

}  // namespace

void AppendHyperlinkMenuItems(wxMenu& view) {
  AppendMenuLayout(view, kHyperlinkNavigateLayout);
}
