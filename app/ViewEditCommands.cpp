/*
 * Carries out the editing commands of a view and lists them in one table, which ties an id and a
 * name to an undo policy, preconditions, a run handler and often a state query. A typical handler
 * gathers the selected objects on the view's page, changes them and hands the list to a shared
 * relayout that refreshes the view. Queries repeat their handler's tests, so the enabled and
 * checked states follow the rules of the run. What they share is the view: its selection, page,
 * document data and undo history. Small functions turn consecutive ids into stored codes, so ids,
 * handlers and table must change together.
 */
#include "app/ViewEditCommands.h"
#include "app/CommandRegistry.h"

#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "app/AppShell.h"
#include "app/FamilyCommands.h"
#include "app/FindDialog.h"
#include "app/ImportCommand.h"
#include "app/InPlaceNameEditor.h"
#include "app/MainFrame.h"
#include "app/MouseTools.h"
#include "app/SelectionTool.h"
#include "app/ViewClipboardCommands.h"
#include "app/ViewRelationCommands.h"
#include "app/ZarqView.h"
#include "controls/ExportProgress.h"
#include "controls/Menus.h"
#include "controls/PropertyBinding.h"
#include "controls/TreeSizeDialogs.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/BoxObject.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/Clipboard.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "objects/AutoArrange.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Legends.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/individuals/Conditions.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/SourceCitations.h"

namespace {

// PtrArray holds plain void pointers and this cast checks nothing, so what goes into such a list
// must be a drawn object. For entries that may be something else, RunUndoRedo asks QueryKind
// first.
CDrawObject* Drawn(void* item) { return static_cast<CDrawObject*>(item); }

// The selection's objects on the view's page.
void Selected(CZarqView& view, PtrArray& out) {
  // Replaces whatever the caller's list held, unlike ObjectsOfType, which appends to it.
  out.RemoveAll();
  // Null entries and objects of other pages are left out, which is why the handlers use the items
  // of this list without testing them again.
  for (void* item : view.GetSelection())
    if (item && Drawn(item)->IsOnPage(view.GetPageIndex())) out.Add(item);
}

// Appends the items whose type code is exactly the given one, in selection order. The type test is
// what lets callers cast the results straight to the matching class.
void ObjectsOfType(const PtrArray& selection, int32_t type, PtrArray& out) {
  for (void* item : selection)
    if (Drawn(item)->GetTypeCode() == type) out.Add(item);
}

// Re-lays out what changed and shows it.
void Relayout(CZarqView& view, const PtrArray& objects) {
  // The objects are laid out in list order. Callers put an object that follows others behind them:
  // RunScale adds the dependents after the selection, and the twin handlers add the twin after its
  // links.
  for (void* item : objects) {
    // The old geometry has to be dropped before the layout is asked for again.
    Drawn(item)->InvalidateGeometry();
    Drawn(item)->UpdateLayoutNow();
  }
  // Comes after the loop, so that the extent is taken from the new geometry. An empty list still
  // gets the extent recomputed and the view repainted.
  view.RecomputeExtent();
  view.InvalidateAll();
}

// A new object at the centre of the view, on its page, as the only
// selected object: the dispatcher then hands it to the mouse.
bool PlaceNew(CZarqView& view, CDrawObject* object) {
  // A null object ends the command here, before the document or the selection is touched.
  if (!object) return false;
  const POINT centre = view.GetCenterLogicalPos();
  object->MoveTo(centre.x, centre.y);
  // The object arrives here made with new and is handed to the document; no handler deletes it
  // afterwards. It already has its position, so it is added where it is to be shown.
  view.GetData().AddObject(object, &view);
  object->UpdateLayoutNow();
  view.SelectObject(object, false);
  return true;
}

// --- sizes, layers, positions

constexpr std::array<int32_t, 8> kSizeCodes{3, 5, 7, 9, 11, 12, 13, 14};

// Hands the size code of a selected individual or family on to its pedigree links. The code is
// read back from the object, so this has to run after the objects themselves were resized. Items
// of other types are passed over.
void ApplySizeToLinks(const PtrArray& selection) {
  for (void* item : selection) {
    const int32_t type = Drawn(item)->GetTypeCode();
    if (type == kTypeIndividual || type == kTypeFamily) Drawn(item)->ApplySizeToPedigreeLinks(Drawn(item)->GetSizeCode());
  }
}

// 717 to 719 work out the new sizes from the selection as a group, while 720 to 727 name one fixed
// size: 722 is the third of them and sets code 7 on the whole selection. The result is true even
// if the sizes were already right.
bool RunSize(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  switch (id) {
    case 717: ApplyPredominantSize(selection); break;
    case 718: GrowSizeAll(selection); break;
    case 719: ShrinkSizeAll(selection); break;
    // An id outside 720 to 727 would arrive here with size code 0, so a new size command needs its
    // own case or a place in the code table.
    default: SetSizeCodeAll(selection, SizeCodeOfCommand(id)); break;
  }
  // Must stay behind the switch: the links take the sizes that were just set. Run earlier, it
  // would give them the old ones.
  ApplySizeToLinks(selection);
  Relayout(view, selection);
  return true;
}

void QuerySize(CZarqView& view, int32_t id, CommandUiState& state) {
  PtrArray selected;
  Selected(view, selected);
  // The fixed sizes alone get a check mark: 724 is checked when the common size code of the
  // selection is 11. For 717 to 719 the state is left as the caller passed it.
  if (id >= 720 && id <= 727) state.checked = GetCommonSizeCode(selected) == SizeCodeOfCommand(id);
}

bool RunLayers(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  CGlobal& data = view.GetData();
  // Starts as true because 701 and 702 report no result of their own. The four moves in the
  // drawing order overwrite it with what the model answers.
  bool changed = true;
  switch (id) {
    case 701: data.ResetLayers(selection, &view); break;
    case 702:
      // Snapping moves objects, so this case needs a new layout as well. The other cases change
      // the drawing order, for which the repaint after the switch is enough.
      SnapAllToGrid(selection);
      Relayout(view, selection);
      break;
    case 703: changed = data.BringForward(selection, &view); break;
    case 704: changed = data.SendBackward(selection, &view); break;
    case 705: changed = data.BringToFront(selection, &view); break;
    case 706: changed = data.SendToBack(selection, &view); break;
    // Leaves before the repaint, as nothing was changed.
    default: return false;
  }
  view.InvalidateAll();
  return changed;
}

// Scales the positions of the selection around its centre, by 100/110 for 710 and by 110/100 for
// 711. A distance of 220 from the centre becomes 200 with 710, and 711 takes 200 back to 220.
bool RunScale(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  // Positions are whole units: the scaling rounds to the nearest one, so a
  // compress and an inflate need not give back the same places.
  if (id == 710) ScaleAroundCenter(selection, 100, 110);
  else ScaleAroundCenter(selection, 110, 100);
  // A separate list, because the loop below adds to it while it walks over the selection.
  PtrArray touched;
  touched.Copy(selection);
  for (void* item : selection) {
    PtrArray dependents;
    // Objects that depend on a moved one have to be laid out again even if they are not selected.
    // AddUnique keeps an object that depends on two selected ones, or is selected itself, from
    // being laid out twice.
    view.GetData().CollectDependents(*Drawn(item), dependents);
    for (void* dependent : dependents) touched.AddUnique(dependent);
  }
  Relayout(view, touched);
  return true;
}

// Every object of the view's page, shown selected.
bool RunSelectAll(CZarqView& view, int32_t) {
  // Takes its objects from the document and not from the current selection. An empty page returns
  // false and leaves the selection as it was.
  PtrArray all;
  CollectOnPage(view.GetData().DrawnObjects(), view.GetPageIndex(), all);
  if (all.IsEmpty()) return false;
  view.SelectObjects(all, false);
  view.InvalidateAll();
  view.ShowSelectionStatus();
  return true;
}

// Scrolls the view and leaves the objects where they are. The centre is that of the selected
// objects on this page, so selected objects of another page do not pull it away.
bool RunCentre(CZarqView& view, int32_t) {
  PtrArray selected;
  Selected(view, selected);
  view.CenterOn(GetObjectsCenterPoint(selected));
  return true;
}

// --- labels, pictures and the new objects

bool RunLabelProperties(CZarqView& view, int32_t) {
  // Returns false if no box is found or if the sheet is left without OK. The sheet writes into a
  // step that is already open, which is why its row has the policy kStep.
  PtrArray selected;
  Selected(view, selected);
  CDrawObject* box = GetSelectedBox(selected);
  return box && EditLabelProperties(view, *box);
}

// One handler for four commands: the outline command toggles, the others pass their id on so that
// FitBoxesCommand can tell them apart. Their rows are kOwnSteps, so the undo step is left to these
// two helpers and not opened here.
bool RunFitBoxes(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  if (id == kCommandToggleOutline) ToggleBoxOutline(selection, view, false);
  else FitBoxesCommand(selection, view, static_cast<uint32_t>(id));
  view.InvalidateAll();
  return true;
}

// Also serves the label properties command, which matches neither of the narrower tests at the end
// and so needs nothing but a selected box.
void QueryFitBoxes(CZarqView& view, int32_t id, CommandUiState& state) {
  PtrArray selection;
  Selected(view, selection);
  // The outline is the one command here with a check mark. Its state is worked out by a helper
  // with its own state type, so the two values are copied over and the box tests below are
  // skipped.
  if (id == kCommandToggleOutline) {
    CommandState outline;
    QueryBoxOutlineState(selection, outline);
    state.enabled = outline.enabled;
    state.checked = outline.checked;
    return;
  }
  // The general condition comes first and the next two lines can only narrow it: fitting to a
  // picture needs a box and, besides that, a box that has a picture.
  state.enabled = GetSelectedBox(selection) != nullptr;
  if (id == kCommandFitToPicture) state.enabled = state.enabled && AnyBoxWithPicture(selection);
  if (id == kCommandFitToText) state.enabled = state.enabled && AnyBoxWithText(selection);
}

// 747 and 748 differ in the flag given to MakeTextLabel: true for 747, false for 748.
bool RunNewLabel(CZarqView& view, int32_t id) {
  auto* label = new CLabel;
  MakeTextLabel(*label, id == 747);
  // The size of 100 by 30 is what counts here. The corner at 0, 0 is replaced when PlaceNew moves
  // the label to the centre of the view.
  label->SetRectXYWH(0, 0, 100, 30);
  return PlaceNew(view, label);
}

// Wraps a picture record in a label, which is the object that gets placed on the page. The label
// is not part of the document yet; the callers pass it to PlaceNew for that.
CLabel* NewPictureLabel(IRuntimeObject* picture) {
  auto* label = new CLabel;
  label->SetPictureFile(picture);
  return label;
}

// Makes two objects from the chosen file: a picture record that holds the path and a label that
// shows the record. Cancelling the dialog returns before either is made.
bool RunNewPicture(CZarqView& view, int32_t) {
  wxFileDialog dialog(view.Canvas(), "New Picture", wxEmptyString, wxEmptyString,
                      "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp|All files|*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  auto* picture = new CPicture;
  // Kept in a variable of its own, because the pointer from c_str given to SetFile is valid only
  // as long as the string lives.
  const std::u16string path = Utf8ToU16(dialog.GetPath().utf8_string());
  picture->SetFile(path.c_str(), false);
  // The record goes into the document before the label that refers to it is made and added.
  view.GetData().AddObject(picture, &view);
  return PlaceNew(view, NewPictureLabel(picture));
}

// The one place that decides which picture is meant. The command and its query both ask here, so
// the command is enabled exactly when there is a picture to place. Null means no primary object or
// an object without a primary picture.
IRuntimeObject* PrimaryPictureOfSelection(CZarqView& view) {
  PtrArray selection;
  Selected(view, selection);
  CDrawObject* primary = GetSelectionPrimaryObject(selection);
  return primary ? primary->GetPrimaryPicture() : nullptr;
}

// Places a further label for a record that already exists; in contrast to RunNewPicture, no
// picture record is added.
bool RunPrimaryPicture(CZarqView& view, int32_t) {
  IRuntimeObject* picture = PrimaryPictureOfSelection(view);
  if (!picture) return false;
  return PlaceNew(view, NewPictureLabel(picture));
}

void QueryPrimaryPicture(CZarqView& view, int32_t, CommandUiState& state) {
  state.enabled = PrimaryPictureOfSelection(view) != nullptr;
}

bool RunNewSocialEntity(CZarqView& view, int32_t) {
  auto* entity = new CSocialEntity;
  // Runs before the rectangle is set, so that the size of 160 by 90 is what remains, whatever the
  // initialisation sets.
  entity->InitAsNew();
  entity->SetRectXYWH(0, 0, 160, 90);
  return PlaceNew(view, entity);
}

bool RunNewSecret(CZarqView& view, int32_t) { return PlaceNew(view, new CSecret); }

// 935 gives the immigration symbol and any other id the one for multiple cultures. The table binds
// just 935 and 936 to this handler, so a third symbol would need its own case.
bool RunNewSpecialSymbol(CZarqView& view, int32_t id) {
  return PlaceNew(view, new CSpecialSymbol(id == 935 ? kSymbolImmigration : kSymbolMultipleCultures));
}

// Makes a household of the selected individuals. It does not go through PlaceNew, because the
// household is laid out from its members and must not be moved to the centre of the view.
bool RunNewHousehold(CZarqView& view, int32_t) {
  PtrArray members;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeIndividual, members);
  // Other selected objects do not count: two individuals and a label give a household of two, one
  // individual and a label give none.
  if (members.GetCount() < 2) return false;
  auto* household = new CHousehold;
  // The members have to be known before the household is added and laid out.
  household->SetMembers(members);
  view.GetData().AddObject(household, &view);
  household->UpdateLayoutNow();
  view.SelectObject(household, false);
  view.InvalidateAll();
  return true;
}

// The same count as in RunNewHousehold, again of individuals alone, so the command is not offered
// for a selection it would refuse.
void QueryTwoIndividuals(CZarqView& view, int32_t, CommandUiState& state) {
  PtrArray individuals;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeIndividual, individuals);
  state.enabled = individuals.GetCount() >= 2;
}

// The tools' commands: each tool opens and closes its own undo step.
bool RunToolRow(CZarqView& view, int32_t id) { return RunToolCommand(view, id); }

// The legend of the command, centred on the view, selected.
bool RunLegend(CZarqView& view, int32_t id) {
  // Gathers what AddLegend needs to build the legend and place it on the page now shown. What it
  // made comes back as a list, as a legend may be made of several objects.
  LegendRequest request;
  request.data = &view.GetData();
  request.view = &view;
  request.page = view.GetPageIndex();
  request.centre = view.GetCenterLogicalPos();
  request.measure = view.MeasuringDevice();
  request.alternativeRelations = (GetAppFlags() & kAppFlagPlainRelationMarks) != 0;
  PtrArray added;
  // On failure the view and its selection stay as they were.
  if (!AddLegend(request, id, added)) return false;
  // Laid out first, so that the legend has its final geometry when it is shown selected.
  Relayout(view, added);
  view.SelectObjects(added, false);
  return true;
}

// A condition every selected individual has is taken off them, in one
// step; otherwise the selected individuals take it, or the painter starts
// with it.
bool RunCondition(CZarqView& view, int32_t id) {
  // An id without a condition entry is turned away before it can reach the tool or the undo
  // history.
  if (!FindConditionEntry(id)) return false;
  PtrArray selection;
  Selected(view, selection);
  // The tool opens and closes its own undo step, so this way out has to lie before the transaction
  // below. With it, the two ways never open a step inside each other.
  if (!SelectionHasCondition(selection, id)) return RunToolCommand(view, id);
  // Asked before the transaction is opened, so that a refusal leaves no open step behind.
  if (view.IsReadOnlyRefused()) return false;
  // The step opened here is closed two lines further down, with no return in between. Code added
  // between them must keep to that, or the step would stay open.
  view.BeginTransaction(static_cast<uint32_t>(id));
  const bool changed = RemoveConditionFromSelection(selection, id);
  // The history is told whether anything changed, since that decides what becomes of the step. The
  // document is marked as modified on the same condition.
  view.GetUndoHistory().EndTransactionIf(&view, changed);
  if (changed) view.GetData().SetModified();
  Relayout(view, selection);
  return changed;
}

// Enabled without a selection too, because the command then starts the painter. The check mark
// uses the test RunCondition uses: a checked condition is one that the command would take off.
void QueryCondition(CZarqView& view, int32_t id, CommandUiState& state) {
  state.enabled = FindConditionEntry(id) != nullptr;
  PtrArray selection;
  Selected(view, selection);
  state.checked = state.enabled && SelectionHasCondition(selection, id);
}

// Gives a household only if exactly one is selected; with two it returns null, as the command
// could not tell which is meant. Other selected objects do not matter.
CHousehold* SelectedHousehold(CZarqView& view) {
  PtrArray selected, households;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeHousehold, households);
  return households.GetCount() == 1 ? static_cast<CHousehold*>(Drawn(households.GetAt(0))) : nullptr;
}

// Members are added (763) or taken out (764) by clicking them.
bool RunHouseholdMembers(CZarqView& view, int32_t id) {
  // The household is looked up once, when the command starts, and handed to the tool. Without a
  // single selected household the tool is not started.
  CHousehold* household = SelectedHousehold(view);
  return household && BeginHouseholdTool(view, household, id);
}

void QueryHousehold(CZarqView& view, int32_t, CommandUiState& state) { state.enabled = SelectedHousehold(view) != nullptr; }

// The model makes the individual and is given the position and the view, so neither AddObject nor
// PlaceNew follows. What remains is the layout and the selection.
bool RunNewIndividual(CZarqView& view, int32_t id) {
  const POINT centre = view.GetCenterLogicalPos();
  // 811 is male, 812 female; whatever else reaches this line, such as 813, becomes unknown.
  const int32_t gender = id == 811 ? kGenderMale : id == 812 ? kGenderFemale : kGenderUnknown;
  CIndividual* individual = view.GetData().NewIndividualAt(&view, centre.x, centre.y, gender);
  if (!individual) return false;
  individual->UpdateLayoutNow();
  view.SelectObject(individual, false);
  return true;
}

// --- family-tree objects

bool RunDeceased(CZarqView& view, int32_t) {
  // Whether the mark is set or taken off is decided in ToggleDeceased, for the selection as a
  // whole. The result is true in either case.
  PtrArray selection;
  Selected(view, selection);
  ToggleDeceased(selection);
  Relayout(view, selection);
  return true;
}

// The model's helper answers in its own state type, so the two values are copied into the state of
// the command.
void QueryDeceased(CZarqView& view, int32_t, CommandUiState& state) {
  CommandState deceased;
  PtrArray selected;
  Selected(view, selected);
  QueryDeceasedState(selected, deceased);
  state.enabled = deceased.enabled;
  state.checked = deceased.checked;
}

// The child links of the selection: its selected child links, and the
// child link of each selected individual.
void ChildLinksOf(CZarqView& view, const PtrArray& selection, PtrArray& out) {
  CGlobal& data = view.GetData();
  for (void* item : selection) {
    CDrawObject* object = Drawn(item);
    if (object->GetTypeCode() == kTypePedigreeLink) {
      // A selected link that ties a parent to the family is no child link and is dropped.
      if (!static_cast<CPedigreeLink*>(object)->IsParentLink()) out.AddUnique(object);
      continue;
    }
    if (object->GetTypeCode() != kTypeIndividual) continue;
    PtrArray dependents;
    // The dependents of an individual include links in which it is a parent. GetFamilyOfChild
    // gives a family only where this individual is the child, so the others are sorted out below.
    // AddUnique matters when a child and its own link are both selected: they count as one link,
    // not two.
    data.CollectDependents(*object, dependents);
    for (void* dependent : dependents) {
      CDrawObject* link = Drawn(dependent);
      if (link->GetTypeCode() == kTypePedigreeLink && static_cast<CPedigreeLink*>(link)->GetFamilyOfChild(object))
        out.AddUnique(link);
    }
  }
}

// Ends in one of three ways, by the number of child links found: with none it does nothing, with
// one it edits that child's name in place, with two or more it joins them by a new twin object.
bool RunNewTwins(CZarqView& view, int32_t) {
  PtrArray selection;
  Selected(view, selection);
  // One child link is enough: the command then names that child.
  if (!CanSelectionBeTwins(selection, 0)) return false;
  PtrArray links;
  ChildLinksOf(view, selection, links);
  // No twin is made here, and the result is whether the name editor opened. A link without an
  // individual fails the cast and gives false.
  if (links.GetCount() == 1) {
    // One child alone is no pair: the command names that child on the spot.
    auto* child = dynamic_cast<CIndividual*>(static_cast<CPedigreeLink*>(links.GetAt(0))->GetIndividual());
    return child && BeginInPlaceNameEdit(view, *child);
  }
  if (links.GetCount() < 2) return false;
  // The twin object belongs to a family and takes that of the first link. Without one the command
  // stops before anything is noted or made.
  CFamily* family = static_cast<CPedigreeLink*>(links.GetAt(0))->GetFamily();
  if (!family) return false;
  UndoHistory& history = view.GetUndoHistory();
  // The links are noted before SetTwinOfLinks changes them, as the history needs their state from
  // before the change.
  for (void* item : links) history.NoteChange(Drawn(item));
  auto* twin = new CTwin;
  twin->SetFamily(family);
  view.GetData().AddObject(twin, &view);
  // The links must point at the twin before it is centred, because its place is worked out from
  // the twins it joins.
  SetTwinOfLinks(links, twin);
  twin->CenterOnTwins();
  // Added last, so that Relayout handles the links first and then the twin that sits on them.
  links.Add(twin);
  Relayout(view, links);
  view.SelectObject(twin, false);
  return true;
}

void QueryNewTwins(CZarqView& view, int32_t, CommandUiState& state) {
  PtrArray selected;
  Selected(view, selected);
  state.enabled = CanSelectionBeTwins(selected, 0);
}

// Null unless the selection gives a single twin object. The cast passes null through, so callers
// have one test to make.
CTwin* SelectedTwin(CZarqView& view) {
  PtrArray selected;
  Selected(view, selected);
  return static_cast<CTwin*>(GetSingleOfType(selected, kTypeTwin));
}

bool RunTwins(CZarqView& view, int32_t id) {
  CTwin* twin = SelectedTwin(view);
  if (!twin) return false;
  // Noted ahead of the switch, since each of the cases that go on changes, moves or deletes the
  // twin.
  view.GetUndoHistory().NoteChange(twin);
  PtrArray links;
  // Fetched before the switch because 829 breaks the connection: afterwards the twin could no
  // longer tell which links it had, and they still need a new layout.
  twin->GetLinkList(links);
  switch (id) {
    case kCommandTwinIdentical:
    case kCommandTwinFraternal:
    case kCommandTwinUnknown:
      // Choosing the type the twin already has is no change and is reported as such.
      if (twin->GetTwinType() == TwinTypeOfCommand(id)) return false;
      twin->SetTwinType(TwinTypeOfCommand(id));
      break;
    case 828:
      twin->CenterOnTwins();
      break;
    // Unlinking runs in a fixed order: note the links, take the twin out of them, then delete it.
    // Deleted first, it would leave links pointing at a twin that is gone.
    case 829: {
      for (void* item : links) view.GetUndoHistory().NoteChange(Drawn(item));
      SetTwinOfLinks(links, nullptr);
      PtrArray gone;
      gone.Add(twin);
      view.GetData().DeleteObjects(gone, &view);
      // Lays out the links without the twin. It returns at once because the shared end of the
      // function would put the deleted twin back on the list.
      Relayout(view, links);
      return true;
    }
    default:
      return false;
  }
  // The type change and the centring meet here: the twin is laid out after its links.
  links.Add(twin);
  Relayout(view, links);
  return true;
}

void QueryTwins(CZarqView& view, int32_t id, CommandUiState& state) {
  CTwin* twin = SelectedTwin(view);
  state.enabled = twin != nullptr;
  // Commands for which TwinTypeOfCommand gives 0 are not about a type, so their check mark is left
  // alone.
  if (twin && TwinTypeOfCommand(id)) state.checked = twin->GetTwinType() == TwinTypeOfCommand(id);
}

// Sets one type on the selected links and counts a link as changed only if its type was different.
// With links of types 1, 3 and 3, command 842 (type 3) notes and changes just the first; run
// again, it returns false.
bool RunPedigreeLinkType(CZarqView& view, int32_t id) {
  PtrArray links;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypePedigreeLink, links);
  const int32_t type = PedigreeLinkTypeOfCommand(id);
  bool changed = false;
  for (void* item : links) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link->GetLinkType() == type) continue;
    // Has to stay ahead of the setter, so that undo can bring the old type back.
    view.GetUndoHistory().NoteChange(link);
    link->SetLinkType(type);
    changed = true;
  }
  Relayout(view, links);
  return changed;
}

// Checked means that the selected links agree on this type. The mark starts as true if there is a
// link at all, and one link of another type clears it; starting from enabled keeps an empty
// selection from being shown as checked.
void QueryPedigreeLinkType(CZarqView& view, int32_t id, CommandUiState& state) {
  PtrArray links;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypePedigreeLink, links);
  state.enabled = !links.IsEmpty();
  state.checked = state.enabled;
  for (void* item : links)
    if (static_cast<CPedigreeLink*>(item)->GetLinkType() != PedigreeLinkTypeOfCommand(id)) state.checked = false;
}

// Works like RunPedigreeLinkType, but on the selected families. Two ranges of ids lead here and
// mean the same values: 405 and 555 both set 5.
bool RunRelationValue(CZarqView& view, int32_t id) {
  const int32_t value = RelationValueOfCommand(id);
  // Ids in the two ranges whose value cannot be stored come back as -1 and stop here.
  if (value < 0) return false;
  PtrArray families;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeFamily, families);
  bool changed = false;
  for (void* item : families) {
    auto* family = static_cast<CFamily*>(item);
    if (family->GetRelationType() == value) continue;
    view.GetUndoHistory().NoteChange(family);
    family->SetRelationType(value);
    changed = true;
  }
  Relayout(view, families);
  return changed;
}

// The value is part of the enabled test because the id ranges are wider than the values that can
// be stored: 450 would be 50, so it is disabled even with a family selected.
void QueryRelationValue(CZarqView& view, int32_t id, CommandUiState& state) {
  const int32_t value = RelationValueOfCommand(id);
  PtrArray families;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeFamily, families);
  state.enabled = value >= 0 && !families.IsEmpty();
  state.checked = state.enabled;
  for (void* item : families)
    if (static_cast<CFamily*>(item)->GetRelationType() != value) state.checked = false;
}

// Only success matters here, so the new citation is merely tested for null. The row is kOwnSteps,
// which leaves the undo step to NewSourceCitation.
bool RunNewSource(CZarqView& view, int32_t) {
  PtrArray selected;
  Selected(view, selected);
  return NewSourceCitation(view.GetData(), &view, kTypeIndividual, selected) != nullptr;
}

// Existing sources (846) or contacts (847) chosen in the Pick dialog; each
// is its own undo step.
bool RunAssignExisting(CZarqView& view, int32_t id) {
  PtrArray selected;
  Selected(view, selected);
  wxWindow* parent = view.GetFrame();
  // Contacts are offered to the whole selection, while sources go to one individual and need it to
  // be found first.
  if (id == 847) return AddContactsToSelection(parent, view.GetData(), &view, selected);
  CDrawObject* individual = GetSelectedIndividual(selected);
  return individual && AddSourcesToObject(parent, view.GetData(), &view, *individual);
}

// The automatic layout; the model makes each command one undo step. A long
// arrangement shows its progress with Cancel, which takes the whole
// arrangement back.
bool Arrange(CZarqView& view, const std::function<bool(CGlobal&, int32_t page, const ArrangeProgress&)>& arrange) {
  // Holds the wait cursor until the function returns, on whichever path. The progress window below
  // is a local too and closes the same way.
  wxBusyCursor wait;
  // The dictionary may have no such text; the fixed English one then takes its place.
  const char* text = GetDictionaryText("Messages", "logAutoArranging");
  CExportProgress window(view.GetFrame(), "AutoArrange", wxString::FromUTF8(text ? text : "AutoArranging..."));
  // The arrangement reports its progress as a fraction, which becomes thousandths: 0.25 is shown
  // as 250 of 1000. The answer of Update goes back to it, so that it can stop after Cancel. The
  // window is captured by reference, so the callback must not be kept beyond this call.
  const ArrangeProgress progress = [&window](double part) {
    return window.Update(static_cast<int64_t>(part * 1000), 1000);
  };
  const bool done = arrange(view.GetData(), view.GetPageIndex(), progress);
  // A cancelled arrangement was put back, but the view may have painted
  // it half done while the progress window let it.
  if (done || window.Cancelled()) {
    view.RecomputeExtent();
    view.InvalidateAll();
  }
  return done;
}

// The page and the selection arrangements first explain themselves (once,
// unless the user turned that off).
bool RunAutoArrangePage(CZarqView& view, int32_t) {
  // Comes before Arrange, so that the explanation is not shown under the wait cursor and the
  // progress window.
  ShowAutoArrangeInfoOnce();
  return Arrange(view, [&view](CGlobal& data, int32_t page, const ArrangeProgress& progress) {
    return AutoArrangePageCommand(data, view, page, progress);
  });
}

bool RunAutoArrangeSelection(CZarqView& view, int32_t) {
  PtrArray selected;
  Selected(view, selected);
  ShowAutoArrangeInfoOnce();
  // The selection is captured by reference. That holds because Arrange calls the function before
  // it returns and does not keep it.
  return Arrange(view, [&](CGlobal& data, int32_t page, const ArrangeProgress& progress) {
    return AutoArrangeSelectionCommand(data, view, page, selected, progress);
  });
}

// The callback parameter has no name because this arrangement reports no progress. Arrange still
// supplies the wait cursor and the refresh afterwards.
bool RunTrivialArrange(CZarqView& view, int32_t) {
  return Arrange(view, [&view](CGlobal& data, int32_t page, const ArrangeProgress&) {
    return TrivialArrangeCommand(data, view, page);
  });
}

bool RunBalanceTree(CZarqView& view, int32_t) {
  return Arrange(view, [&view](CGlobal& data, int32_t page, const ArrangeProgress&) {
    return BalanceTreeCommand(data, view, page);
  });
}

// No arrangement in itself, but run through Arrange for the page number, the wait cursor and the
// refresh. The page is the one the view shows.
bool RunMoveFamilyHere(CZarqView& view, int32_t) {
  PtrArray selected;
  Selected(view, selected);
  return Arrange(view, [&](CGlobal& data, int32_t page, const ArrangeProgress&) {
    return MoveFamilyToPageCommand(data, view, page, selected);
  });
}

// One family or individual in the selection is enough; other objects next to it do not disable the
// command.
void QueryMoveFamily(CZarqView& view, int32_t, CommandUiState& state) {
  PtrArray selected;
  Selected(view, selected);
  state.enabled = false;
  for (void* item : selected) {
    const int32_t type = Drawn(item)->GetTypeCode();
    if (type == kTypeFamily || type == kTypeIndividual) state.enabled = true;
  }
}

// Shared by the source and contact commands 845 to 847.
void QueryIndividualSelected(CZarqView& view, int32_t, CommandUiState& state) {
  PtrArray selected;
  Selected(view, selected);
  state.enabled = GetSelectedIndividual(selected) != nullptr;
}

// Does one of two things: if a single emotional relationship is selected its type is changed,
// otherwise a new one is made between two selected persons. A selected relationship wins even if
// persons are selected with it.
bool RunEmotionalRelationship(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  // The type is the distance of the id from the base, so consecutive commands stand for
  // consecutive types and none of them needs a case of its own.
  const int32_t type = id - kCommandEmotionalTypeBase;
  if (auto* relationship = static_cast<CEmotionalRelationship*>(GetSingleOfType(selection, kTypeEmotionalRelationship))) {
    if (relationship->GetLinkType() == type) return false;
    view.GetUndoHistory().NoteChange(relationship);
    relationship->SetLinkType(type);
    PtrArray one;
    one.Add(relationship);
    Relayout(view, one);
    return true;
  }
  // GetSelectedPersonNodes returns the first person and fills in the second through the pointer.
  // One selected person leaves the pair incomplete, and nothing is made.
  CDrawObject* second = nullptr;
  CDrawObject* first = GetSelectedPersonNodes(selection, &second);
  if (!first || !second) return false;
  // Gets the model and the view and returns the relationship it made, so no AddObject follows,
  // just the layout and the selection.
  CEmotionalRelationship* made = CreateEmotionalRelationship(view.GetData(), &view, first, second, type);
  if (!made) return false;
  made->UpdateLayoutNow();
  view.SelectObject(made, false);
  view.InvalidateAll();
  return true;
}

// Tests in the same order as the run: first the selected relationship, which also gets the check
// mark for its current type, then the two persons, for whom no mark is set.
void QueryEmotionalRelationship(CZarqView& view, int32_t id, CommandUiState& state) {
  PtrArray selection;
  Selected(view, selection);
  if (auto* relationship = static_cast<CEmotionalRelationship*>(GetSingleOfType(selection, kTypeEmotionalRelationship))) {
    state.enabled = true;
    state.checked = relationship->GetLinkType() == id - kCommandEmotionalTypeBase;
    return;
  }
  CDrawObject* second = nullptr;
  // The order of the operands matters: the call on the left has to fill in the second person
  // before the right side tests it.
  state.enabled = GetSelectedPersonNodes(selection, &second) != nullptr && second != nullptr;
}

// --- the view's own and the clipboard's

bool RunProperties(CZarqView& view, int32_t) {
  view.ShowSelectionProperties();
  return true;
}

bool RunFind(CZarqView& view, int32_t) {
  ShowFindDialog(view);
  return true;
}

bool RunCopy(CZarqView& view, int32_t) { return CopySelectionToClipboard(view); }
bool RunCut(CZarqView& view, int32_t) { return CutSelectionToClipboard(view); }
bool RunPaste(CZarqView& view, int32_t) { return PasteClipboardIntoView(view); }

// Delete: the selection goes, as one step.
bool RunClear(CZarqView& view, int32_t) {
  PtrArray selection;
  Selected(view, selection);
  // With nothing selected on this page no deletion is started and false is returned.
  if (selection.IsEmpty()) return false;
  view.GetData().DeleteObjects(selection, &view);
  // Follows the deletion, so that the view does not go on holding objects that were just removed.
  // The list given to DeleteObjects is a copy, not the view's own selection.
  view.ClearSelection();
  view.InvalidateAll();
  return true;
}

// Pasting depends on the clipboard alone, so neither the view nor its selection is looked at.
void QueryPaste(CZarqView&, int32_t, CommandUiState& state) { state.enabled = ClipboardOffersPaste(); }

bool RunUndoRedo(CZarqView& view, int32_t id) {
  UndoHistory& history = view.GetUndoHistory();
  PtrArray affected;
  // A step's caller value may be 0 (steps named by a message id): whether
  // anything was undone is told by the position.
  const int32_t before = history.GetPosition();
  // Any id other than undo is taken as redo, so just these two commands may be bound to this
  // handler.
  if (id == static_cast<int32_t>(kCommandUndo)) history.Undo(&view, affected);
  else history.Redo(&view, affected);
  // An unmoved position means that there was no step to take back or repeat, and the view needs no
  // refresh.
  if (history.GetPosition() == before) return false;
  // A step can touch records that are not drawn as well as drawn objects, and an entry may be
  // null. QueryKind picks out the drawn ones, which alone have geometry to invalidate. In contrast
  // to Relayout, they are not laid out on the spot.
  for (void* item : affected)
    if (IRuntimeObject* drawn = item ? static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject) : nullptr)
      static_cast<CDrawObject*>(drawn)->InvalidateGeometry();
  view.RecomputeExtent();
  view.InvalidateAll();
  return true;
}

// Leaves the answer to the history, which tells undo from redo by the id.
void QueryUndoRedo(CZarqView& view, int32_t id, CommandUiState& state) {
  bool enabled = false;
  view.GetUndoHistory().UpdateUndoRedoCommand(static_cast<uint32_t>(id), enabled, nullptr);
  state.enabled = enabled;
}

// Short names for the table. Handlers in kStep rows here call NoteChange but open no transaction,
// so they count on a step that is already open. With kOwnSteps the handler or the helper it calls
// sees to the steps, as RunCondition does with its transaction. Moving a row from one policy to
// the other therefore means changing who opens the step.
constexpr EditPolicy kStep = EditPolicy::kStep;
constexpr EditPolicy kOwnSteps = EditPolicy::kOwnSteps;
constexpr EditPolicy kViewOnly = EditPolicy::kViewOnly;
constexpr EditPolicy kNewObjects = EditPolicy::kNewObjects;

// Why no menu, toolbar or key offers a command yet.
constexpr const char* kByLabelMenu =
    "label commands: offered by a label's own context menu";
constexpr const char* kNewBoxesUnoffered =
    "new labels and pictures: the objects' menus of the object kinds, not built for these kinds yet";
constexpr const char* kByPictureOwner =
    "the primary picture's second form: offered with 751 by an object that has pictures";
constexpr const char* kBySocialMenus =
    "social entities, secrets and households: offered by those objects' own context menus";
constexpr const char* kByIndividualMenu =
    "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet";
constexpr const char* kDeceasedByIndividualMenu =
    "deceased: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet";
constexpr const char* kByTwinMenus =
    "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus";
constexpr const char* kByPedigreeLinkMenu =
    "pedigree link types: offered by a pedigree link's own context menu in the object kinds' menus";
constexpr const char* kSourcesByIndividualMenu =
    "sources and contacts: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet";
constexpr const char* kByRelationshipMenu =
    "a plain emotional relationship: offered by a relationship's own context menu";
constexpr const char* kByFamilyMenu =
    "family status: offered by a family's own context menu in the object kinds' menus";
constexpr const char* kSymbolsByIndividualMenu =
    "special symbols: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet";

// Builds the table anew on every call. A row gives id, name, policy, preconditions, run handler,
// then optionally a query and extras such as a key or the reason it is hidden. The handlers
// compare against the literal ids, and the menu layouts further down look entries up by name, so
// neither can be changed here alone. EditingFamily covers a range of ids, both ends included, with
// one pair of handlers, which tell the commands apart by the id they receive.
std::vector<CommandInfo> TheEditingRows() {
  return {
      EditingRow(501, "NewLegend", kStep, NeedsNothing, RunLegend),
      EditingRow(502, "NewLegendZarqgramSymbolsCommon", kStep, NeedsNothing, RunLegend),
      EditingRow(503, "NewLegendZarqgramSymbolsAll", kStep, NeedsNothing, RunLegend),
      EditingRow(504, "NewLegendEmotionalRelationships", kStep, NeedsNothing, RunLegend),
      EditingRow(505, "NewLegendFamilyRelationships", kStep, NeedsNothing, RunLegend),
      EditingRow(506, "NewLegendZarqgramAddictionAndIllness", kStep, NeedsNothing, RunLegend),
      EditingRow(507, "NewLegendMedicalConditions", kStep, NeedsNothing, RunLegend),
      EditingRow(690, "Find", kViewOnly, NeedsNoGesture, RunFind, nullptr, {.key = "Ctrl+F"}),
      EditingRow(701, "PositionRestoreOrderZ", kStep, NeedsSelection, RunLayers),
      EditingRow(702, "PositionReSnapToGrid", kStep, NeedsSelection, RunLayers),
      EditingRow(703, "PositionBringForward", kStep, NeedsSelection, RunLayers),
      EditingRow(704, "PositionSendBackward", kStep, NeedsSelection, RunLayers),
      EditingRow(705, "PositionBringToFront", kStep, NeedsSelection, RunLayers),
      EditingRow(706, "PositionSendToBack", kStep, NeedsSelection, RunLayers),
      EditingRow(710, "SelectionCompressTree", kStep, NeedsSelection | NeedsTwo, RunScale),
      EditingRow(711, "SelectionInflateTree", kStep, NeedsSelection | NeedsTwo, RunScale),
      EditingRow(717, "SizeMakeAllEqual", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(718, "SizeEnlarge", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(719, "SizeReduce", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(720, "SizeTiny", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(721, "SizeSmall", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(722, "SizeMedium", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(723, "SizeLarge", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(724, "SizeXLarge", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(725, "SizeXXLarge", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(726, "SizeXXXLarge", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(727, "SizeXXXXLarge", kStep, NeedsSelection, RunSize, QuerySize),
      EditingRow(735, "LabelProperties", kStep, NeedsSelection, RunLabelProperties, QueryFitBoxes, {.hidden = kByLabelMenu}),
      EditingRow(736, "LabelFitToPicture", kOwnSteps, NeedsSelection, RunFitBoxes, QueryFitBoxes, {.hidden = kByLabelMenu}),
      EditingRow(737, "LabelFitToText", kOwnSteps, NeedsSelection, RunFitBoxes, QueryFitBoxes, {.hidden = kByLabelMenu}),
      EditingRow(738, "LabelFitAutomatically", kOwnSteps, NeedsSelection, RunFitBoxes, QueryFitBoxes, {.hidden = kByLabelMenu}),
      EditingRow(739, "LabelOutlineText", kOwnSteps, NeedsSelection, RunFitBoxes, QueryFitBoxes, {.hidden = kByLabelMenu}),
      EditingRow(747, "NewTextLabelBorder", kNewObjects, NeedsNothing, RunNewLabel, nullptr, {.hidden = kNewBoxesUnoffered}),
      EditingRow(748, "NewTextLabel", kNewObjects, NeedsNothing, RunNewLabel, nullptr, {.hidden = kNewBoxesUnoffered}),
      EditingRow(749, "NewPicture", kNewObjects, NeedsNothing, RunNewPicture),
      EditingRow(750, "InsertExistingPicture", kNewObjects, NeedsNothing, RunInsertExistingPicture, QueryInsertExistingPicture),
      EditingRow(751, "DisplayPrimaryPicture", kNewObjects, NeedsNothing, RunPrimaryPicture, QueryPrimaryPicture),
      EditingRow(752, "DisplayPrimaryPictureLarge", kNewObjects, NeedsNothing, RunPrimaryPicture, QueryPrimaryPicture, {.hidden = kByPictureOwner}),
      EditingRow(759, "SocialRelationshipSwapEntities", kStep, NeedsSelection, RunSwapEntities, QuerySwapEntities),
      EditingRow(760, "NewSocialEntity", kNewObjects, NeedsNothing, RunNewSocialEntity, nullptr, {.hidden = kBySocialMenus}),
      EditingRow(761, "NewSecret", kNewObjects, NeedsNothing, RunNewSecret, nullptr, {.hidden = kBySocialMenus}),
      EditingRow(762, "NewHousehold", kStep, NeedsSelection, RunNewHousehold, QueryTwoIndividuals, {.hidden = kBySocialMenus}),
      EditingRow(763, "HouseholdInclude", kOwnSteps, NeedsNothing, RunHouseholdMembers, QueryHousehold, {.hidden = kBySocialMenus}),
      EditingRow(764, "HouseholdExclude", kOwnSteps, NeedsNothing, RunHouseholdMembers, QueryHousehold, {.hidden = kBySocialMenus}),
      EditingRow(765, "NewShapeFreehand", kNewObjects, NeedsNothing, RunNewShape),
      EditingRow(766, "NewShapePolygon", kNewObjects, NeedsNothing, RunNewShape),
      EditingRow(767, "ShapeClosedFigure", kStep, NeedsSelection, RunShapeClosed, QueryShapeClosed),
      EditingRow(768, "NewShapeLine", kNewObjects, NeedsNothing, RunNewShape),
      EditingRow(769, "IndexPerson", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(771, "AddictionGambling", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(772, "AddictionDrugAbuse", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(773, "AddictionAlcoholism", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(774, "MedicalConditionDepression", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(775, "MedicalConditionObesity", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(776, "MedicalConditionHeartDisease", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(777, "MedicalConditionHypertension", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(778, "MedicalConditionHIV", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(779, "MedicalConditionSTD", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(780, "MedicalConditionDiabetes", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(781, "MedicalConditionHepatitis", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(782, "MedicalConditionAutism", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(783, "MedicalConditionArthritis", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(784, "MedicalConditionAlzheimer", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(785, "MedicalConditionCancer", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(790, "ZarqgramIllness", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(791, "ZarqgramAbuse", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(792, "ZarqgramAbuseSuspected", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(793, "ZarqgramIllnessRemission", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(794, "ZarqgramAbuseRecovery", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(795, "ZarqgramRecovery", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(796, "ZarqgramIllnessSerious", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(797, "ZarqgramRecoveryFromAddictionOnly", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(798, "ZarqgramRecoveryFromMentalProblem", kOwnSteps, NeedsNothing, RunCondition, QueryCondition),
      EditingRow(809, "SelectionProperties", kViewOnly, NeedsNothing, RunProperties),
      EditingRow(811, "NewMale", kNewObjects, NeedsNothing, RunNewIndividual),
      EditingRow(812, "NewFemale", kNewObjects, NeedsNothing, RunNewIndividual),
      EditingRow(813, "NewUnknownGender", kNewObjects, NeedsNothing, RunNewIndividual, nullptr, {.hidden = kByIndividualMenu}),
      EditingRow(814, "FamilyWizard", kOwnSteps, NeedsNothing, RunFamilyWizardCommand, nullptr, {.hidden = kByIndividualMenu}),
      EditingRow(815, "NewParents", kStep, NeedsSelection, RunFamilyCommand, QueryFamilyCommand, {.hidden = kByIndividualMenu}),
      EditingRow(816, "NewMate", kOwnSteps, NeedsSelection, RunFamilyCommand, QueryFamilyCommand, {.hidden = kByIndividualMenu}),
      EditingRow(817, "NewSon", kStep, NeedsSelection, RunFamilyCommand, QueryFamilyCommand, {.hidden = kByIndividualMenu}),
      EditingRow(818, "NewDaughter", kStep, NeedsSelection, RunFamilyCommand, QueryFamilyCommand, {.hidden = kByIndividualMenu}),
      EditingRow(819, "NewChild", kStep, NeedsSelection, RunFamilyCommand, QueryFamilyCommand, {.hidden = kByIndividualMenu}),
      EditingRow(823, "IndividualsDeceased", kStep, NeedsSelection, RunDeceased, QueryDeceased, {.hidden = kDeceasedByIndividualMenu}),
      EditingRow(824, "NewTwins", kStep, NeedsSelection, RunNewTwins, QueryNewTwins, {.hidden = kByTwinMenus}),
      EditingRow(825, "TwinsIdentical", kStep, NeedsSelection, RunTwins, QueryTwins, {.hidden = kByTwinMenus}),
      EditingRow(826, "TwinsFraternal", kStep, NeedsSelection, RunTwins, QueryTwins, {.hidden = kByTwinMenus}),
      EditingRow(827, "TwinsUnknown", kStep, NeedsSelection, RunTwins, QueryTwins, {.hidden = kByTwinMenus}),
      EditingRow(828, "TwinsBalanceCenter", kStep, NeedsSelection, RunTwins, QueryTwins, {.hidden = kByTwinMenus}),
      EditingRow(829, "TwinsUnlink", kStep, NeedsSelection, RunTwins, QueryTwins, {.hidden = kByTwinMenus}),
      EditingRow(830, "HyperlinkNavigate", kViewOnly, NeedsSelection, RunHyperlink, QueryHyperlink),
      EditingRow(831, "HyperlinkNext", kViewOnly, NeedsSelection, RunHyperlink, QueryHyperlink),
      EditingRow(832, "HyperlinkPrevious", kViewOnly, NeedsSelection, RunHyperlink, QueryHyperlink),
      // The two unassigned hyperlink commands: no gesture of their own offers them.
      EditingFamily(833, 834, "HyperlinkUnassigned", kStep, NeedsNothing, nullptr, nullptr, "no gesture of their own"),
      EditingRow(835, "LinkAsParent", kOwnSteps, NeedsSelection, RunLinkTool, QueryLinkTool),
      EditingRow(836, "LinkAsChild", kOwnSteps, NeedsSelection, RunLinkTool, QueryLinkTool),
      EditingRow(837, "LinkAsMate", kOwnSteps, NeedsSelection, RunFamilyCommand, QueryFamilyCommand),
      EditingRow(840, "PedigreeLinkParent", kStep, NeedsSelection, RunPedigreeLinkType, QueryPedigreeLinkType, {.hidden = kByPedigreeLinkMenu}),
      EditingRow(841, "PedigreeLinkChildBiological", kStep, NeedsSelection, RunPedigreeLinkType, QueryPedigreeLinkType, {.hidden = kByPedigreeLinkMenu}),
      EditingRow(842, "PedigreeLinkChildAdopted", kStep, NeedsSelection, RunPedigreeLinkType, QueryPedigreeLinkType, {.hidden = kByPedigreeLinkMenu}),
      EditingRow(843, "PedigreeLinkChildFoster", kStep, NeedsSelection, RunPedigreeLinkType, QueryPedigreeLinkType, {.hidden = kByPedigreeLinkMenu}),
      EditingRow(845, "SourceAssignNew", kOwnSteps, NeedsSelection, RunNewSource, QueryIndividualSelected, {.hidden = kSourcesByIndividualMenu}),
      EditingRow(846, "SourceAssignExisting", kOwnSteps, NeedsSelection, RunAssignExisting, QueryIndividualSelected, {.hidden = kSourcesByIndividualMenu}),
      EditingRow(847, "ContactAssignExisting", kOwnSteps, NeedsSelection, RunAssignExisting, QueryIndividualSelected, {.hidden = kSourcesByIndividualMenu}),
      EditingRow(849, "MoveToZarqMapFamily", kOwnSteps, NeedsSelection, RunMoveFamilyHere, QueryMoveFamily),
      EditingFamily(851, 887, "EmotionalRelationship0", kStep, NeedsSelection, RunEmotionalRelationship, QueryEmotionalRelationship, 
             "emotional relationships: five of each family on the toolbars, the rest listed by a relationship's own "
             "context menu; their texts are the enumeration's"),
      EditingRow(850, "NewEmotionalRelationship", kStep, NeedsSelection, RunEmotionalRelationship, QueryEmotionalRelationship, {.hidden = kByRelationshipMenu}),
      EditingRow(890, "NewSocialRelationship", kOwnSteps, NeedsSelection, RunLinkTool, QueryLinkTool),
      EditingRow(891, "NewSocialRelationshipCaretaker", kOwnSteps, NeedsSelection, RunLinkTool, QueryLinkTool),
      EditingRow(930, "NewSeparation", kOwnSteps, NeedsNothing, RunToolRow, nullptr, {.hidden = kByFamilyMenu}),
      EditingRow(931, "NewDivorce", kOwnSteps, NeedsNothing, RunToolRow, nullptr, {.hidden = kByFamilyMenu}),
      EditingRow(932, "NewSeparationRepaired", kOwnSteps, NeedsNothing, RunToolRow, nullptr, {.hidden = kByFamilyMenu}),
      EditingRow(933, "NewDivorceRepaired", kOwnSteps, NeedsNothing, RunToolRow, nullptr, {.hidden = kByFamilyMenu}),
      EditingRow(935, "NewSpecialSymbolImmigration", kNewObjects, NeedsNothing, RunNewSpecialSymbol, nullptr, {.hidden = kSymbolsByIndividualMenu}),
      EditingRow(936, "NewSpecialSymbolMultipleCultures", kNewObjects, NeedsNothing, RunNewSpecialSymbol, nullptr, {.hidden = kSymbolsByIndividualMenu}),
      EditingRow(949, "SelectInvert", kViewOnly, NeedsNothing, RunSelectRelational, QuerySelectRelational),
      EditingRow(950, "SelectOneGeneration", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(951, "SelectConnected", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(952, "SelectAncestorsAndLinks", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(953, "SelectDescendantsAndLinks", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(954, "SelectAncestorsAndDescendants", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(955, "SelectAncestors", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(956, "SelectDescendants", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(957, "SelectParents", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(958, "SelectChildren", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(959, "SelectMates", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(960, "SelectSiblings", kViewOnly, NeedsSelection, RunSelectRelational, QuerySelectRelational),
      EditingRow(967, "BalanceTreeAtOrigin", kOwnSteps, NeedsNothing, RunBalanceTree),
      EditingRow(968, "AutoArrangeZarqMap", kOwnSteps, NeedsNothing, RunAutoArrangePage),
      EditingRow(969, "AutoArrangeSelection", kOwnSteps, NeedsSelection, RunAutoArrangeSelection),
      EditingRow(970, "AutoArrangeTrivial", kOwnSteps, NeedsNothing, RunTrivialArrange),
      EditingRow(971, "Import", kOwnSteps, NeedsNothing, RunImportCommand),
      EditingRow(980, "SelectCenter", kViewOnly, NeedsSelection, RunCentre),
      EditingRow(1127, "DeletePictures", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(1128, "DeletePlaces", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(1129, "DeleteContacts", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(1130, "DeleteEducations", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(1131, "DeleteOccupations", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(1132, "DeleteSources", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(1133, "DeleteBookmarks", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(4159, "DeleteStrayObjects", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(4171, "DeleteUnions", kOwnSteps, NeedsNothing, RunDeleteOfKind, QueryDeleteOfKind),
      EditingRow(57632, "Clear", kStep, NeedsSelection, RunClear, nullptr, {.key = "Del"}),
      EditingRow(57634, "Copy", kViewOnly, NeedsSelection | NeedsNoGesture, RunCopy, nullptr, {.key = "Ctrl+C"}),
      EditingRow(57635, "Cut", kOwnSteps, NeedsSelection | NeedsNoGesture, RunCut, nullptr, {.key = "Ctrl+X"}),
      EditingRow(57637, "Paste", kOwnSteps, NeedsNoGesture, RunPaste, QueryPaste, {.key = "Ctrl+V"}),
      EditingRow(57642, "SelectAll", kViewOnly, NeedsNothing, RunSelectAll, nullptr, {.key = "Ctrl+A"}),
      EditingRow(57643, "Undo", kOwnSteps, NeedsIdleTool, RunUndoRedo, QueryUndoRedo, {.key = "Ctrl+Z"}),
      EditingRow(57644, "Redo", kOwnSteps, NeedsIdleTool, RunUndoRedo, QueryUndoRedo, {.key = "Ctrl+Y"}),
      EditingFamily(400, 499, "RelationValue0", kStep, NeedsSelection, RunRelationValue, QueryRelationValue, 
             "relation values: each object that carries one lists the values it takes in its own context menu"),
      EditingFamily(550, 600, "FamilyRelation0", kStep, NeedsSelection, RunRelationValue, QueryRelationValue, 
             "family relations: listed by a family's own context menu, as its kind allows"),
  };
}

// Indexed by the command id minus 949, so the order is that of commands 949 to 960 and must stay
// so. The sixth entry, for 954, is 0x300000: the flags of 955 (0x100000) and 956 (0x200000)
// together, as it selects both ancestors and descendants.
constexpr std::array<uint32_t, 12> kRelationalFlags{0x10000,  1,        0x20000,  0x40000,   0x80000,   0x300000,
                                                    0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000};

}  // namespace

// Needs an undo step opened by the caller, since the sheet opens none of its own. True is returned
// only if the sheet was closed with OK.
bool EditLabelProperties(CZarqView& view, CDrawObject& box) {
  // The sheet's edits join the caller's open step.
  return box.ShowProperties(CZarqObject::kSheetInCallerStep, view.Canvas(), nullptr) == kSheetOk;
}

// Gives 3 for 720, 11 for 724 and 14 for 727; the codes rise by two up to 11 and by one after
// that. The range test also guards the array index. Other ids give 0, which is not among the
// codes.
int32_t SizeCodeOfCommand(int32_t id) { return id >= 720 && id <= 727 ? kSizeCodes[static_cast<size_t>(id - 720)] : 0; }

// Counts from 1: 840 gives 1 and 843 gives 4, which leaves 0 free to mean that the id is no link
// type command.
int32_t PedigreeLinkTypeOfCommand(int32_t id) { return id >= 840 && id <= 843 ? id - 839 : 0; }

// Both ranges count from 0, so 400 and 550 both mean value 0. As 0 is a real value, -1 stands for
// none. With five bits the largest value is 31: 431 gives 31, while 432 would be 32 and gives -1.
int32_t RelationValueOfCommand(int32_t id) {
  int32_t value = -1;
  if (id >= 400 && id <= 499) value = id - 400;
  else if (id >= 550 && id <= 600) value = id - 550;
  // The value lives in five bits: a larger one would be stored as another.
  return value >= 0 && value <= static_cast<int32_t>(kFamilyRelationMask) ? value : -1;
}

// Gives 0, no flag at all, for ids that are not among the twelve relational selection commands.
uint32_t RelationalSelectionFlagsOfCommand(int32_t id) {
  return id >= 949 && id <= 960 ? kRelationalFlags[static_cast<size_t>(id - 949)] : 0;
}

namespace {

// The entries are command names from the table above, and their order is the order in the menu.
// Here it is also that of the ids, 501 to 507.
const MenuLayout kNewLegendLayout{"AppendLegendAndConditionMenus", {{"NewLegend"}, {"NewLegendZarqgramSymbolsCommon"},
                                                                    {"NewLegendZarqgramSymbolsAll"},
                                                                    {"NewLegendEmotionalRelationships"},
                                                                    {"NewLegendFamilyRelationships"},
                                                                    {"NewLegendZarqgramAddictionAndIllness"},
                                                                    {"NewLegendMedicalConditions"}}};
// Grouped as the legends list them: the index person, the patterns of
// illness and abuse, the addictions, the medical conditions.
const MenuLayout kConditionsLayout{"AppendLegendAndConditionMenus", {CheckEntry("IndexPerson"), kMenuSeparator,
                                                                     CheckEntry("ZarqgramIllness"),
                                                                     CheckEntry("ZarqgramAbuse"),
                                                                     CheckEntry("ZarqgramAbuseSuspected"),
                                                                     CheckEntry("ZarqgramIllnessSerious"),
                                                                     CheckEntry("ZarqgramIllnessRemission"),
                                                                     CheckEntry("ZarqgramAbuseRecovery"),
                                                                     CheckEntry("ZarqgramRecovery"),
                                                                     CheckEntry("ZarqgramRecoveryFromAddictionOnly"),
                                                                     CheckEntry("ZarqgramRecoveryFromMentalProblem"),
                                                                     kMenuSeparator, CheckEntry("AddictionGambling"),
                                                                     CheckEntry("AddictionDrugAbuse"),
                                                                     CheckEntry("AddictionAlcoholism"), kMenuSeparator,
                                                                     CheckEntry("MedicalConditionDepression"),
                                                                     CheckEntry("MedicalConditionObesity"),
                                                                     CheckEntry("MedicalConditionCancer"),
                                                                     CheckEntry("MedicalConditionHeartDisease"),
                                                                     CheckEntry("MedicalConditionHypertension"),
                                                                     CheckEntry("MedicalConditionHIV"),
                                                                     CheckEntry("MedicalConditionSTD"),
                                                                     CheckEntry("MedicalConditionHepatitis"),
                                                                     CheckEntry("MedicalConditionDiabetes"),
                                                                     CheckEntry("MedicalConditionArthritis"),
                                                                     CheckEntry("MedicalConditionAutism"),
                                                                     CheckEntry("MedicalConditionAlzheimer")}};

}  // namespace

// Adds two submenus at the end of the given menu, the legends and then the conditions. They are
// made with new and not deleted here, because a wxWidgets menu owns the submenus attached to it.
void AppendLegendAndConditionMenus(wxMenu& insert) {
  auto* legends = new wxMenu;
  AppendMenuLayout(*legends, kNewLegendLayout);
  // One separator sets both submenus off from what the menu held before.
  insert.AppendSeparator();
  AppendNamedSubmenu(insert, legends, "NewLegendMenu");
  auto* conditions = new wxMenu;
  // The conditions are check entries because QueryCondition reports a checked state for them; the
  // legend commands have no query and are plain entries.
  AppendMenuLayout(*conditions, kConditionsLayout);
  AppendNamedSubmenu(insert, conditions, "ConditionsMenu");
}

// The way to the table from outside, as the function that builds it is local to the unnamed
// namespace.
std::vector<CommandInfo> EditingCommandRows() { return TheEditingRows(); }

// Counts what the handlers would work on, not the raw selection: with three objects selected and
// one of them on another page, the result is 2.
size_t CountSelectedOnPage(CZarqView& view) {
  PtrArray selection;
  Selected(view, selection);
  return static_cast<size_t>(selection.GetCount());
}
