#include "app/ViewEditCommands.h"
#include "app/CommandRegistry.h"

#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/AppShell.h"
#include "app/FamilyCommands.h"
#include "app/FindDialog.h"
#include "app/ImportCommand.h"
#include "app/InPlaceNameEditor.h"
#include "app/MainFrame.h"
#include "app/MouseTools.h"
#include "app/SelectionTool.h"
#include "app/TableLayoutWindow.h"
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

CDrawObject* Drawn(void* item) { return static_cast<CDrawObject*>(item); }

// The selection's objects on the view's page.
void Selected(CZarqView& view, PtrArray& out) {
  out.RemoveAll();
  for (void* item : view.GetSelection())
    if (item && Drawn(item)->IsOnPage(view.GetPageIndex())) out.Add(item);
}

void ObjectsOfType(const PtrArray& selection, int32_t type, PtrArray& out) {
  for (void* item : selection)
    if (Drawn(item)->GetTypeCode() == type) out.Add(item);
}

// Re-lays out what changed and shows it.
void Relayout(CZarqView& view, const PtrArray& objects) {
  for (void* item : objects) {
    Drawn(item)->InvalidateGeometry();
    Drawn(item)->UpdateLayoutNow();
  }
  view.RecomputeExtent();
  view.InvalidateAll();
}

// A new object at the centre of the view, on its page, as the only
// selected object: the dispatcher then hands it to the mouse.
bool PlaceNew(CZarqView& view, CDrawObject* object) {
  if (!object) return false;
  const POINT centre = view.GetCenterLogicalPos();
  object->MoveTo(centre.x, centre.y);
  view.GetData().AddObject(object, &view);
  object->UpdateLayoutNow();
  view.SelectObject(object, false);
  return true;
}

// --- sizes, layers, positions

constexpr std::array<int32_t, 8> kSizeCodes{3, 5, 7, 9, 11, 12, 13, 14};

void ApplySizeToLinks(const PtrArray& selection) {
  for (void* item : selection) {
    const int32_t type = Drawn(item)->GetTypeCode();
    if (type == kTypeIndividual || type == kTypeFamily) Drawn(item)->ApplySizeToPedigreeLinks(Drawn(item)->GetSizeCode());
  }
}

bool RunSize(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  switch (id) {
    case 717: ApplyPredominantSize(selection); break;
    case 718: GrowSizeAll(selection); break;
    case 719: ShrinkSizeAll(selection); break;
    default: SetSizeCodeAll(selection, SizeCodeOfCommand(id)); break;
  }
  ApplySizeToLinks(selection);
  Relayout(view, selection);
  return true;
}

void QuerySize(CZarqView& view, int32_t id, EditCommandState& state) {
  PtrArray selected;
  Selected(view, selected);
  if (id >= 720 && id <= 727) state.checked = GetCommonSizeCode(selected) == SizeCodeOfCommand(id);
}

bool RunLayers(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  CGlobal& data = view.GetData();
  bool changed = true;
  switch (id) {
    case 701: data.ResetLayers(selection, &view); break;
    case 702:
      SnapAllToGrid(selection);
      Relayout(view, selection);
      break;
    case 703: changed = data.BringForward(selection, &view); break;
    case 704: changed = data.SendBackward(selection, &view); break;
    case 705: changed = data.BringToFront(selection, &view); break;
    case 706: changed = data.SendToBack(selection, &view); break;
    default: return false;
  }
  view.InvalidateAll();
  return changed;
}

bool RunScale(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  // Positions are whole units: the scaling rounds to the nearest one, so a
  // compress and an inflate need not give back the same places.
  if (id == 710) ScaleAroundCenter(selection, 100, 110);
  else ScaleAroundCenter(selection, 110, 100);
  PtrArray touched;
  touched.Copy(selection);
  for (void* item : selection) {
    PtrArray dependents;
    view.GetData().CollectDependents(*Drawn(item), dependents);
    for (void* dependent : dependents) touched.AddUnique(dependent);
  }
  Relayout(view, touched);
  return true;
}

// Every object of the view's page, shown selected.
bool RunSelectAll(CZarqView& view, int32_t) {
  PtrArray all;
  CollectOnPage(view.GetData().DrawnObjects(), view.GetPageIndex(), all);
  if (all.IsEmpty()) return false;
  view.SelectObjects(all, false);
  view.InvalidateAll();
  view.ShowSelectionStatus();
  return true;
}

bool RunCentre(CZarqView& view, int32_t) {
  PtrArray selected;
  Selected(view, selected);
  view.CenterOn(GetObjectsCenterPoint(selected));
  return true;
}

// --- labels, pictures and the new objects

bool RunLabelProperties(CZarqView& view, int32_t) {
  PtrArray selected;
  Selected(view, selected);
  CDrawObject* box = GetSelectedBox(selected);
  return box && EditLabelProperties(view, *box);
}

bool RunFitBoxes(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
  if (id == kCommandToggleOutline) ToggleBoxOutline(selection, view, false);
  else FitBoxesCommand(selection, view, static_cast<uint32_t>(id));
  view.InvalidateAll();
  return true;
}

void QueryFitBoxes(CZarqView& view, int32_t id, EditCommandState& state) {
  PtrArray selection;
  Selected(view, selection);
  if (id == kCommandToggleOutline) {
    CommandState outline;
    QueryBoxOutlineState(selection, outline);
    state.enabled = outline.enabled;
    state.checked = outline.checked;
    return;
  }
  state.enabled = GetSelectedBox(selection) != nullptr;
  if (id == kCommandFitToPicture) state.enabled = state.enabled && AnyBoxWithPicture(selection);
  if (id == kCommandFitToText) state.enabled = state.enabled && AnyBoxWithText(selection);
}

bool RunNewLabel(CZarqView& view, int32_t id) {
  auto* label = new CLabel;
  MakeTextLabel(*label, id == 747);
  label->SetRectXYWH(0, 0, 100, 30);
  return PlaceNew(view, label);
}

CLabel* NewPictureLabel(IRuntimeObject* picture) {
  auto* label = new CLabel;
  label->SetPictureFile(picture);
  return label;
}

bool RunNewPicture(CZarqView& view, int32_t) {
  wxFileDialog dialog(view.Canvas(), "New Picture", wxEmptyString, wxEmptyString,
                      "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp|All files|*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  auto* picture = new CPicture;
  const std::u16string path = Utf8ToU16(dialog.GetPath().utf8_string());
  picture->SetFile(path.c_str(), false);
  view.GetData().AddObject(picture, &view);
  return PlaceNew(view, NewPictureLabel(picture));
}

IRuntimeObject* PrimaryPictureOfSelection(CZarqView& view) {
  PtrArray selection;
  Selected(view, selection);
  CDrawObject* primary = GetSelectionPrimaryObject(selection);
  return primary ? primary->GetPrimaryPicture() : nullptr;
}

bool RunPrimaryPicture(CZarqView& view, int32_t) {
  IRuntimeObject* picture = PrimaryPictureOfSelection(view);
  if (!picture) return false;
  return PlaceNew(view, NewPictureLabel(picture));
}

void QueryPrimaryPicture(CZarqView& view, int32_t, EditCommandState& state) {
  state.enabled = PrimaryPictureOfSelection(view) != nullptr;
}

bool RunNewSocialEntity(CZarqView& view, int32_t) {
  auto* entity = new CSocialEntity;
  entity->InitAsNew();
  entity->SetRectXYWH(0, 0, 160, 90);
  return PlaceNew(view, entity);
}

bool RunNewSecret(CZarqView& view, int32_t) { return PlaceNew(view, new CSecret); }

bool RunNewSpecialSymbol(CZarqView& view, int32_t id) {
  return PlaceNew(view, new CSpecialSymbol(id == 935 ? kSymbolImmigration : kSymbolMultipleCultures));
}

bool RunNewHousehold(CZarqView& view, int32_t) {
  PtrArray members;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeIndividual, members);
  if (members.GetCount() < 2) return false;
  auto* household = new CHousehold;
  household->SetMembers(members);
  view.GetData().AddObject(household, &view);
  household->UpdateLayoutNow();
  view.SelectObject(household, false);
  view.InvalidateAll();
  return true;
}

void QueryTwoIndividuals(CZarqView& view, int32_t, EditCommandState& state) {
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
  LegendRequest request;
  request.data = &view.GetData();
  request.view = &view;
  request.page = view.GetPageIndex();
  request.centre = view.GetCenterLogicalPos();
  request.measure = view.MeasuringDevice();
  request.alternativeRelations = (GetAppFlags() & kAppFlagPlainRelationMarks) != 0;
  PtrArray added;
  if (!AddLegend(request, id, added)) return false;
  Relayout(view, added);
  view.SelectObjects(added, false);
  return true;
}

// A condition every selected individual has is taken off them, in one
// step; otherwise the selected individuals take it, or the painter starts
// with it.
bool RunCondition(CZarqView& view, int32_t id) {
  if (!FindConditionEntry(id)) return false;
  PtrArray selection;
  Selected(view, selection);
  if (!SelectionHasCondition(selection, id)) return RunToolCommand(view, id);
  if (view.IsReadOnlyRefused()) return false;
  view.BeginTransaction(static_cast<uint32_t>(id));
  const bool changed = RemoveConditionFromSelection(selection, id);
  view.GetUndoHistory().EndTransactionIf(&view, changed);
  if (changed) view.GetData().SetModified();
  Relayout(view, selection);
  return changed;
}

void QueryCondition(CZarqView& view, int32_t id, EditCommandState& state) {
  state.enabled = FindConditionEntry(id) != nullptr;
  PtrArray selection;
  Selected(view, selection);
  state.checked = state.enabled && SelectionHasCondition(selection, id);
}

CHousehold* SelectedHousehold(CZarqView& view) {
  PtrArray selected, households;
  Selected(view, selected);
  ObjectsOfType(selected, kTypeHousehold, households);
  return households.GetCount() == 1 ? static_cast<CHousehold*>(Drawn(households.GetAt(0))) : nullptr;
}

// Members are added (763) or taken out (764) by clicking them.
bool RunHouseholdMembers(CZarqView& view, int32_t id) {
  CHousehold* household = SelectedHousehold(view);
  return household && BeginHouseholdTool(view, household, id);
}

void QueryHousehold(CZarqView& view, int32_t, EditCommandState& state) { state.enabled = SelectedHousehold(view) != nullptr; }

bool RunNewIndividual(CZarqView& view, int32_t id) {
  const POINT centre = view.GetCenterLogicalPos();
  const int32_t gender = id == 811 ? kGenderMale : id == 812 ? kGenderFemale : kGenderUnknown;
  CIndividual* individual = view.GetData().NewIndividualAt(&view, centre.x, centre.y, gender);
  if (!individual) return false;
  individual->UpdateLayoutNow();
  view.SelectObject(individual, false);
  return true;
}

// --- family-tree objects

bool RunDeceased(CZarqView& view, int32_t) {
  PtrArray selection;
  Selected(view, selection);
  ToggleDeceased(selection);
  Relayout(view, selection);
  return true;
}

void QueryDeceased(CZarqView& view, int32_t, EditCommandState& state) {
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
      if (!static_cast<CPedigreeLink*>(object)->IsParentLink()) out.AddUnique(object);
      continue;
    }
    if (object->GetTypeCode() != kTypeIndividual) continue;
    PtrArray dependents;
    data.CollectDependents(*object, dependents);
    for (void* dependent : dependents) {
      CDrawObject* link = Drawn(dependent);
      if (link->GetTypeCode() == kTypePedigreeLink && static_cast<CPedigreeLink*>(link)->GetFamilyOfChild(object))
        out.AddUnique(link);
    }
  }
}

bool RunNewTwins(CZarqView& view, int32_t) {
  PtrArray selection;
  Selected(view, selection);
  // One child link is enough: the command then names that child.
  if (!CanSelectionBeTwins(selection, 0)) return false;
  PtrArray links;
  ChildLinksOf(view, selection, links);
  if (links.GetCount() == 1) {
    // One child alone is no pair: the command names that child on the spot.
    auto* child = dynamic_cast<CIndividual*>(static_cast<CPedigreeLink*>(links.GetAt(0))->GetIndividual());
    return child && BeginInPlaceNameEdit(view, *child);
  }
  if (links.GetCount() < 2) return false;
  CFamily* family = static_cast<CPedigreeLink*>(links.GetAt(0))->GetFamily();
  if (!family) return false;
  UndoHistory& history = view.GetUndoHistory();
  for (void* item : links) history.NoteChange(Drawn(item));
  auto* twin = new CTwin;
  twin->SetFamily(family);
  view.GetData().AddObject(twin, &view);
  SetTwinOfLinks(links, twin);
  twin->CenterOnTwins();
  links.Add(twin);
  Relayout(view, links);
  view.SelectObject(twin, false);
  return true;
}

void QueryNewTwins(CZarqView& view, int32_t, EditCommandState& state) {
  PtrArray selected;
  Selected(view, selected);
  state.enabled = CanSelectionBeTwins(selected, 0);
}

CTwin* SelectedTwin(CZarqView& view) {
  PtrArray selected;
  Selected(view, selected);
  return static_cast<CTwin*>(GetSingleOfType(selected, kTypeTwin));
}

bool RunTwins(CZarqView& view, int32_t id) {
  CTwin* twin = SelectedTwin(view);
  if (!twin) return false;
  view.GetUndoHistory().NoteChange(twin);
  PtrArray links;
  twin->GetLinkList(links);
  switch (id) {
    case kCommandTwinIdentical:
    case kCommandTwinFraternal:
    case kCommandTwinUnknown:
      if (twin->GetTwinType() == TwinTypeOfCommand(id)) return false;
      twin->SetTwinType(TwinTypeOfCommand(id));
      break;
    case 828:
      twin->CenterOnTwins();
      break;
    case 829: {
      for (void* item : links) view.GetUndoHistory().NoteChange(Drawn(item));
      SetTwinOfLinks(links, nullptr);
      PtrArray gone;
      gone.Add(twin);
      view.GetData().DeleteObjects(gone, &view);
      Relayout(view, links);
      return true;
    }
    default:
      return false;
  }
  links.Add(twin);
  Relayout(view, links);
  return true;
}

void QueryTwins(CZarqView& view, int32_t id, EditCommandState& state) {
  CTwin* twin = SelectedTwin(view);
  state.enabled = twin != nullptr;
  if (twin && TwinTypeOfCommand(id)) state.checked = twin->GetTwinType() == TwinTypeOfCommand(id);
}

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
    view.GetUndoHistory().NoteChange(link);
    link->SetLinkType(type);
    changed = true;
  }
  Relayout(view, links);
  return changed;
}

void QueryPedigreeLinkType(CZarqView& view, int32_t id, EditCommandState& state) {
  PtrArray links;
  PtrArray selected;
  Selected(view, selected);
  ObjectsOfType(selected, kTypePedigreeLink, links);
  state.enabled = !links.IsEmpty();
  state.checked = state.enabled;
  for (void* item : links)
    if (static_cast<CPedigreeLink*>(item)->GetLinkType() != PedigreeLinkTypeOfCommand(id)) state.checked = false;
}

bool RunRelationValue(CZarqView& view, int32_t id) {
  const int32_t value = RelationValueOfCommand(id);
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

void QueryRelationValue(CZarqView& view, int32_t id, EditCommandState& state) {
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
  if (id == 847) return AddContactsToSelection(parent, view.GetData(), &view, selected);
  CDrawObject* individual = GetSelectedIndividual(selected);
  return individual && AddSourcesToObject(parent, view.GetData(), &view, *individual);
}

// The automatic layout; the model makes each command one undo step. The
// page and the selection arrangements first explain themselves (once,
// unless the user turned that off).
bool RunArrange(CZarqView& view, int32_t id) {
  CGlobal& data = view.GetData();
  const int32_t page = view.GetPageIndex();
  PtrArray selected;
  Selected(view, selected);
  if (id == kCommandArrangePage || id == kCommandArrangeSelection) ShowAutoArrangeInfoOnce();
  wxBusyCursor wait;
  // A long arrangement shows its progress with Cancel, which takes the
  // whole arrangement back.
  const char* text = GetDictionaryText("Messages", "logAutoArranging");
  CExportProgress window(view.GetFrame(), "AutoArrange", wxString::FromUTF8(text ? text : "AutoArranging..."));
  const ArrangeProgress progress = [&window](double part) {
    return window.Update(static_cast<int64_t>(part * 1000), 1000);
  };
  bool done = false;
  switch (id) {
    case kCommandMoveFamilyHere: done = MoveFamilyToPageCommand(data, view, page, selected); break;
    case kCommandBalanceTree: done = BalanceTreeCommand(data, view, page); break;
    case kCommandArrangePage: done = AutoArrangePageCommand(data, view, page, progress); break;
    case kCommandArrangeSelection:
      done = AutoArrangeSelectionCommand(data, view, page, selected, progress);
      break;
    case kCommandArrangeTrivial: done = TrivialArrangeCommand(data, view, page); break;
    default: break;
  }
  // A cancelled arrangement was put back, but the view may have painted
  // it half done while the progress window let it.
  if (done || window.Cancelled()) {
    view.RecomputeExtent();
    view.InvalidateAll();
  }
  return done;
}

void QueryMoveFamily(CZarqView& view, int32_t, EditCommandState& state) {
  PtrArray selected;
  Selected(view, selected);
  state.enabled = false;
  for (void* item : selected) {
    const int32_t type = Drawn(item)->GetTypeCode();
    if (type == kTypeFamily || type == kTypeIndividual) state.enabled = true;
  }
}

void QueryIndividualSelected(CZarqView& view, int32_t, EditCommandState& state) {
  PtrArray selected;
  Selected(view, selected);
  state.enabled = GetSelectedIndividual(selected) != nullptr;
}

bool RunEmotionalRelationship(CZarqView& view, int32_t id) {
  PtrArray selection;
  Selected(view, selection);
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
  CDrawObject* second = nullptr;
  CDrawObject* first = GetSelectedPersonNodes(selection, &second);
  if (!first || !second) return false;
  CEmotionalRelationship* made = CreateEmotionalRelationship(view.GetData(), &view, first, second, type);
  if (!made) return false;
  made->UpdateLayoutNow();
  view.SelectObject(made, false);
  view.InvalidateAll();
  return true;
}

void QueryEmotionalRelationship(CZarqView& view, int32_t id, EditCommandState& state) {
  PtrArray selection;
  Selected(view, selection);
  if (auto* relationship = static_cast<CEmotionalRelationship*>(GetSingleOfType(selection, kTypeEmotionalRelationship))) {
    state.enabled = true;
    state.checked = relationship->GetLinkType() == id - kCommandEmotionalTypeBase;
    return;
  }
  CDrawObject* second = nullptr;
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

bool RunClipboard(CZarqView& view, int32_t id) {
  switch (id) {
    case kCmdEditCopy: return CopySelectionToClipboard(view);
    case kCmdEditCut: return CutSelectionToClipboard(view);
    case kCmdEditPaste: return PasteClipboardIntoView(view);
    default: break;
  }
  // Clear: the selection goes, as one step.
  PtrArray selection;
  Selected(view, selection);
  if (selection.IsEmpty()) return false;
  view.GetData().DeleteObjects(selection, &view);
  view.ClearSelection();
  view.InvalidateAll();
  return true;
}

void QueryPaste(CZarqView&, int32_t, EditCommandState& state) { state.enabled = ClipboardOffersPaste(); }

bool RunUndoRedo(CZarqView& view, int32_t id) {
  UndoHistory& history = view.GetUndoHistory();
  PtrArray affected;
  // A step's caller value may be 0 (steps named by a message id): whether
  // anything was undone is told by the position.
  const int32_t before = history.GetPosition();
  if (id == static_cast<int32_t>(kCommandUndo)) history.Undo(&view, affected);
  else history.Redo(&view, affected);
  if (history.GetPosition() == before) return false;
  for (void* item : affected)
    if (IRuntimeObject* drawn = item ? static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject) : nullptr)
      static_cast<CDrawObject*>(drawn)->InvalidateGeometry();
  view.RecomputeExtent();
  view.InvalidateAll();
  return true;
}

void QueryUndoRedo(CZarqView& view, int32_t id, EditCommandState& state) {
  bool enabled = false;
  view.GetUndoHistory().UpdateUndoRedoCommand(static_cast<uint32_t>(id), enabled, nullptr);
  state.enabled = enabled;
}

constexpr uint32_t kNew = kEditBeginsMove;
constexpr uint32_t kSel = kEditNeedsSelection;
constexpr uint32_t kView = kEditNoUndo | kEditNoReadOnly;

const std::vector<EditCommandRow> kTable = {
    {501, 501, "NewLegend", 0, RunLegend, nullptr, nullptr},
    {502, 502, "NewLegendZarqgramSymbolsCommon", 0, RunLegend, nullptr, nullptr},
    {503, 503, "NewLegendZarqgramSymbolsAll", 0, RunLegend, nullptr, nullptr},
    {504, 504, "NewLegendEmotionalRelationships", 0, RunLegend, nullptr, nullptr},
    {505, 505, "NewLegendFamilyRelationships", 0, RunLegend, nullptr, nullptr},
    {506, 506, "NewLegendZarqgramAddictionAndIllness", 0, RunLegend, nullptr, nullptr},
    {507, 507, "NewLegendMedicalConditions", 0, RunLegend, nullptr, nullptr},
    {510, 510, "TableLayoutShow", kView, RunTableLayoutCommand, nullptr, nullptr},
    {691, 691, "TableLayoutFindResults", kView, RunTableLayoutCommand, nullptr, nullptr},
    {511, 530, "TableLayoutIndividuals", kView, RunTableLayoutCommand, nullptr, nullptr},
    {531, 532, "ProblemSpotter", kView, RunTableLayoutCommand, nullptr, nullptr},
    {690, 690, "Find", kView, RunFind, nullptr, nullptr},
    {701, 706, "PositionRestoreOrderZ", kSel, RunLayers, nullptr, nullptr},
    {710, 711, "SelectionCompressTree", kSel | kEditNeedsTwo, RunScale, nullptr, nullptr},
    {717, 727, "SizeMakeAllEqual", kSel, RunSize, QuerySize, nullptr},
    {735, 735, "LabelProperties", kSel, RunLabelProperties, QueryFitBoxes, nullptr},
    {736, 739, "LabelFitToPicture", kSel | kEditNoUndo, RunFitBoxes, QueryFitBoxes, nullptr},
    {747, 748, "NewTextLabelBorder", kNew, RunNewLabel, nullptr, nullptr},
    {749, 749, "NewPicture", kNew, RunNewPicture, nullptr, nullptr},
    {750, 750, "InsertExistingPicture", kNew, RunInsertExistingPicture, QueryInsertExistingPicture, nullptr},
    {751, 752, "DisplayPrimaryPicture", kNew, RunPrimaryPicture, QueryPrimaryPicture, nullptr},
    {759, 759, "SocialRelationshipSwapEntities", kSel, RunSwapEntities, QuerySwapEntities, nullptr},
    {760, 760, "NewSocialEntity", kNew, RunNewSocialEntity, nullptr, nullptr},
    {761, 761, "NewSecret", kNew, RunNewSecret, nullptr, nullptr},
    {762, 762, "NewHousehold", kSel, RunNewHousehold, QueryTwoIndividuals, nullptr},
    {763, 764, "HouseholdInclude", kEditNoUndo, RunHouseholdMembers, QueryHousehold, nullptr},
    {765, 765, "NewShapeFreehand", kNew, RunNewShape, nullptr, nullptr},
    {766, 766, "NewShapePolygon", kNew, RunNewShape, nullptr, nullptr},
    {767, 767, "ShapeClosedFigure", kSel, RunShapeClosed, QueryShapeClosed, nullptr},
    {768, 768, "NewShapeLine", kNew, RunNewShape, nullptr, nullptr},
    {769, 798, "IndexPerson", kEditNoUndo, RunCondition, QueryCondition, nullptr},
    {809, 809, "SelectionProperties", kView, RunProperties, nullptr, nullptr},
    {811, 813, "NewMale", kNew, RunNewIndividual, nullptr, nullptr},
    {814, 814, "FamilyWizard", kEditNoUndo, RunFamilyWizardCommand, nullptr, nullptr},
    {815, 815, "NewParents", kSel, RunFamilyCommand, QueryFamilyCommand, nullptr},
    {816, 816, "NewMate", kSel | kEditNoUndo, RunFamilyCommand, QueryFamilyCommand, nullptr},
    {817, 819, "NewSon", kSel, RunFamilyCommand, QueryFamilyCommand, nullptr},
    {823, 823, "IndividualsDeceased", kSel, RunDeceased, QueryDeceased, nullptr},
    {824, 824, "NewTwins", kSel, RunNewTwins, QueryNewTwins, nullptr},
    {825, 829, "TwinsIdentical", kSel, RunTwins, QueryTwins, nullptr},
    {830, 830, "HyperlinkNavigate", kView | kSel, RunHyperlink, QueryHyperlink, nullptr},
    {831, 831, "HyperlinkNext", kView | kSel, RunHyperlink, QueryHyperlink, nullptr},
    {832, 832, "HyperlinkPrevious", kView | kSel, RunHyperlink, QueryHyperlink, nullptr},
    {833, 834, "HyperlinkUnassigned", kEditLater, nullptr, nullptr, "no gesture of their own"},
    {835, 835, "LinkAsParent", kSel | kEditNoUndo, RunLinkTool, QueryLinkTool, nullptr},
    {836, 836, "LinkAsChild", kSel | kEditNoUndo, RunLinkTool, QueryLinkTool, nullptr},
    {837, 837, "LinkAsMate", kSel | kEditNoUndo, RunFamilyCommand, QueryFamilyCommand, nullptr},
    {840, 843, "PedigreeLinkParent", kSel, RunPedigreeLinkType, QueryPedigreeLinkType, nullptr},
    {845, 845, "SourceAssignNew", kSel | kEditNoUndo, RunNewSource, QueryIndividualSelected, nullptr},
    {846, 847, "SourceAssignExisting", kSel | kEditNoUndo, RunAssignExisting, QueryIndividualSelected, nullptr},
    {849, 849, "MoveToZarqMapFamily", kSel | kEditNoUndo, RunArrange, QueryMoveFamily, nullptr},
    {850, 887, "NewEmotionalRelationship", kSel, RunEmotionalRelationship, QueryEmotionalRelationship, nullptr},
    {890, 890, "NewSocialRelationship", kSel | kEditNoUndo, RunLinkTool, QueryLinkTool, nullptr},
    {891, 891, "NewSocialRelationshipCaretaker", kSel | kEditNoUndo, RunLinkTool, QueryLinkTool, nullptr},
    {930, 933, "NewSeparation", kEditNoUndo, RunToolRow, nullptr, nullptr},
    {935, 936, "NewSpecialSymbolImmigration", kNew, RunNewSpecialSymbol, nullptr, nullptr},
    {949, 949, "SelectInvert", kView, RunSelectRelational, QuerySelectRelational, nullptr},
    {950, 950, "SelectOneGeneration", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {951, 951, "SelectConnected", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {952, 952, "SelectAncestorsAndLinks", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {953, 953, "SelectDescendantsAndLinks", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {954, 954, "SelectAncestorsAndDescendants", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {955, 955, "SelectAncestors", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {956, 956, "SelectDescendants", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {957, 957, "SelectParents", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {958, 958, "SelectChildren", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {959, 959, "SelectMates", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {960, 960, "SelectSiblings", kView | kSel, RunSelectRelational, QuerySelectRelational, nullptr},
    {967, 968, "BalanceTreeAtOrigin", kEditNoUndo, RunArrange, nullptr, nullptr},
    {969, 969, "AutoArrangeSelection", kSel | kEditNoUndo, RunArrange, nullptr, nullptr},
    {970, 970, "AutoArrangeTrivial", kEditNoUndo, RunArrange, nullptr, nullptr},
    {971, 971, "Import", kEditNoUndo, RunImportCommand, nullptr, nullptr},
    {980, 980, "SelectCenter", kView | kSel, RunCentre, nullptr, nullptr},
    {1127, 1133, "DeletePictures", kEditNoUndo, RunDeleteOfKind, QueryDeleteOfKind, nullptr},
    {4159, 4159, "DeleteStrayObjects", kEditNoUndo, RunDeleteOfKind, QueryDeleteOfKind, nullptr},
    {4171, 4171, "DeleteUnions", kEditNoUndo, RunDeleteOfKind, QueryDeleteOfKind, nullptr},
    {57632, 57632, "Clear", kSel, RunClipboard, nullptr, nullptr},
    {57634, 57634, "Copy", kView | kSel, RunClipboard, nullptr, nullptr},
    {57635, 57635, "Cut", kSel | kEditNoUndo, RunClipboard, nullptr, nullptr},
    {57637, 57637, "Paste", kEditNoUndo, RunClipboard, QueryPaste, nullptr},
    {57642, 57642, "SelectAll", kView, RunSelectAll, nullptr, nullptr},
    {57643, 57644, "Undo", kEditNoUndo, RunUndoRedo, QueryUndoRedo, nullptr},
    {400, 499, "RelationValue", kSel, RunRelationValue, QueryRelationValue, nullptr},
    {550, 600, "FamilyRelation", kSel, RunRelationValue, QueryRelationValue, nullptr},
};

constexpr std::array<uint32_t, 12> kRelationalFlags{0x10000,  1,        0x20000,  0x40000,   0x80000,   0x300000,
                                                    0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000};

}  // namespace

const std::vector<EditCommandRow>& GetEditCommandTable() { return kTable; }

bool EditLabelProperties(CZarqView& view, CDrawObject& box) {
  // The sheet's edits join the caller's open step.
  return box.ShowProperties(CZarqObject::kSheetInCallerStep, view.Canvas(), nullptr) == kSheetOk;
}

const EditCommandRow* FindEditCommand(int32_t id) {
  for (const EditCommandRow& row : kTable)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

const char* LaterEditCommandTarget(int32_t id) {
  const EditCommandRow* row = FindEditCommand(id);
  return row && (row->flags & kEditLater) ? row->later : nullptr;
}

int32_t SizeCodeOfCommand(int32_t id) { return id >= 720 && id <= 727 ? kSizeCodes[static_cast<size_t>(id - 720)] : 0; }

int32_t PedigreeLinkTypeOfCommand(int32_t id) { return id >= 840 && id <= 843 ? id - 839 : 0; }

int32_t RelationValueOfCommand(int32_t id) {
  int32_t value = -1;
  if (id >= 400 && id <= 499) value = id - 400;
  else if (id >= 550 && id <= 600) value = id - 550;
  // The value lives in five bits: a larger one would be stored as another.
  return value >= 0 && value <= static_cast<int32_t>(kFamilyRelationMask) ? value : -1;
}

uint32_t RelationalSelectionFlagsOfCommand(int32_t id) {
  return id >= 949 && id <= 960 ? kRelationalFlags[static_cast<size_t>(id - 949)] : 0;
}

EditCommandState QueryEditCommand(CZarqView& view, int32_t id) {
  EditCommandState state;
  const EditCommandRow* row = FindEditCommand(id);
  if (!row || (row->flags & kEditLater) || !row->run || !view.GetZarqDocument()) return state;
  PtrArray selection;
  Selected(view, selection);
  state.enabled = true;
  if ((row->flags & kEditNeedsSelection) && selection.IsEmpty()) state.enabled = false;
  if ((row->flags & kEditNeedsTwo) && selection.GetCount() < 2) state.enabled = false;
  if (state.enabled && row->query) row->query(view, id, state);
  if (!state.enabled) state.checked = false;
  return state;
}

int32_t RunEditCommand(CZarqView& view, int32_t id) {
  const EditCommandRow* row = FindEditCommand(id);
  if (!row) return 0;
  if (!view.GetZarqDocument() || (row->flags & kEditLater) || !row->run) return 1;
  if (!(row->flags & kEditNoReadOnly) && view.IsReadOnlyRefused()) return 1;
  if (!QueryEditCommand(view, id).enabled) return 1;
  UndoHistory& history = view.GetUndoHistory();
  const bool ownStep = !(row->flags & kEditNoUndo);
  if (ownStep) {
    history.BeginTransactionById(static_cast<uint32_t>(id));
    // The operations reach objects the selection does not name (links,
    // families, twins): the step compares them all.
    history.MarkAllChanged();
  }
  const bool done = row->run(view, id);
  if (!ownStep) return 1;
  // A name being typed on the diagram ends the step when it is done.
  if (done && GetInPlaceNameEditor()) return 1;
  if (done && (row->flags & kEditBeginsMove)) {
    // The step stays open until the new objects are dropped.
    CSelectionTool::BeginMove(view);
    return 1;
  }
  history.EndTransactionIf(&view, done);
  view.InvalidateAll();
  return 1;
}

bool UpdateEditCommandUI(CZarqView& view, wxUpdateUIEvent& event) {
  const int32_t id = static_cast<int32_t>(MenuCommand(event.GetId()));
  const EditCommandRow* row = FindEditCommand(id);
  if (!row) return false;
  const EditCommandState state = QueryEditCommand(view, id);
  event.Enable(state.enabled);
  // A pop-up menu's update says every item may be checked: ask the item.
  bool checkable = event.IsCheckable();
  if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
    const wxMenuItem* item = menu->FindItem(event.GetId());
    checkable = item && item->IsCheckable();
  }
  // A row without a query has no checked state of its own: a tool window
  // showing the same command as a toggle keeps its own.
  if (checkable && row->query) event.Check(state.checked);
  return true;
}

// ---------------------------------------------------------------------------
// The rows of the registry: one per command of the table, by its own name.

namespace {

struct NamedCommand {
  int32_t id;
  const char* name;
};

// The names of the commands inside the table's ranges; a range's first
// command has the range's own name.
constexpr NamedCommand kNames[] = {
    {511, "TableLayoutIndividuals"},
    {512, "TableLayoutFamilies"},
    {513, "TableLayoutUnions"},
    {514, "TableLayoutTwins"},
    {515, "TableLayoutEmotionalRelationships"},
    {516, "TableLayoutLabels"},
    {517, "TableLayoutShapes"},
    {518, "TableLayoutHouseholds"},
    {519, "TableLayoutPictures"},
    {520, "TableLayoutPlaces"},
    {521, "TableLayoutContacts"},
    {522, "TableLayoutEducations"},
    {523, "TableLayoutOccupations"},
    {524, "TableLayoutSources"},
    {525, "TableLayoutBookmarks"},
    {526, "TableLayoutSocialRelationships"},
    {527, "TableLayoutSocialEntities"},
    {528, "TableLayoutSecrets"},
    {529, "TableLayoutSpecialSymbols"},
    {530, "TableLayoutPedigreeLinks"},
    {532, "ProblemSpotterSelection"},
    {702, "PositionReSnapToGrid"},
    {703, "PositionBringForward"},
    {704, "PositionSendBackward"},
    {705, "PositionBringToFront"},
    {706, "PositionSendToBack"},
    {711, "SelectionInflateTree"},
    {718, "SizeEnlarge"},
    {719, "SizeReduce"},
    {720, "SizeTiny"},
    {721, "SizeSmall"},
    {722, "SizeMedium"},
    {723, "SizeLarge"},
    {724, "SizeXLarge"},
    {725, "SizeXXLarge"},
    {726, "SizeXXXLarge"},
    {727, "SizeXXXXLarge"},
    {737, "LabelFitToText"},
    {738, "LabelFitAutomatically"},
    {739, "LabelOutlineText"},
    {747, "NewTextLabelBorder"},
    {748, "NewTextLabel"},
    {752, "DisplayPrimaryPictureLarge"},
    {763, "HouseholdInclude"},
    {764, "HouseholdExclude"},
    {769, "IndexPerson"},
    {771, "AddictionGambling"},
    {772, "AddictionDrugAbuse"},
    {773, "AddictionAlcoholism"},
    {774, "MedicalConditionDepression"},
    {775, "MedicalConditionObesity"},
    {776, "MedicalConditionHeartDisease"},
    {777, "MedicalConditionHypertension"},
    {778, "MedicalConditionHIV"},
    {779, "MedicalConditionSTD"},
    {780, "MedicalConditionDiabetes"},
    {781, "MedicalConditionHepatitis"},
    {782, "MedicalConditionAutism"},
    {783, "MedicalConditionArthritis"},
    {784, "MedicalConditionAlzheimer"},
    {785, "MedicalConditionCancer"},
    {790, "ZarqgramIllness"},
    {791, "ZarqgramAbuse"},
    {792, "ZarqgramAbuseSuspected"},
    {793, "ZarqgramIllnessRemission"},
    {794, "ZarqgramAbuseRecovery"},
    {795, "ZarqgramRecovery"},
    {796, "ZarqgramIllnessSerious"},
    {797, "ZarqgramRecoveryFromAddictionOnly"},
    {798, "ZarqgramRecoveryFromMentalProblem"},
    {811, "NewMale"},
    {812, "NewFemale"},
    {813, "NewUnknownGender"},
    {817, "NewSon"},
    {818, "NewDaughter"},
    {819, "NewChild"},
    {825, "TwinsIdentical"},
    {826, "TwinsFraternal"},
    {827, "TwinsUnknown"},
    {828, "TwinsBalanceCenter"},
    {829, "TwinsUnlink"},
    {840, "PedigreeLinkParent"},
    {841, "PedigreeLinkChildBiological"},
    {842, "PedigreeLinkChildAdopted"},
    {843, "PedigreeLinkChildFoster"},
    {846, "SourceAssignExisting"},
    {847, "ContactAssignExisting"},
    {930, "NewSeparation"},
    {931, "NewDivorce"},
    {932, "NewSeparationRepaired"},
    {933, "NewDivorceRepaired"},
    {935, "NewSpecialSymbolImmigration"},
    {936, "NewSpecialSymbolMultipleCultures"},
    {967, "BalanceTreeAtOrigin"},
    {968, "AutoArrangeZarqMap"},
    {1127, "DeletePictures"},
    {1128, "DeletePlaces"},
    {1129, "DeleteContacts"},
    {1130, "DeleteEducations"},
    {1131, "DeleteOccupations"},
    {1132, "DeleteSources"},
    {1133, "DeleteBookmarks"},
    {57643, "Undo"},
    {57644, "Redo"},
};

// Families of commands the program makes from its data, named together.
struct CommandFamily {
  int32_t first;
  int32_t last;
  const char* name;
  const char* hidden;
};
constexpr CommandFamily kFamilies[] = {
    {400, 499, "RelationValue0",
     "relation values: each object that carries one lists the values it takes in its own context menu"},
    {550, 600, "FamilyRelation0", "family relations: listed by a family's own context menu, as its kind allows"},
    {851, 887, "EmotionalRelationship0",
     "emotional relationships: five of each family on the toolbars, the rest listed by a relationship's own "
     "context menu; their texts are the enumeration's"},
};

// Commands that are answered but offered by no menu, toolbar or key yet.
constexpr NamedCommand kHidden[] = {
    {735, "label commands: offered by a label's own context menu"},
    {736, "label commands: offered by a label's own context menu"},
    {737, "label commands: offered by a label's own context menu"},
    {738, "label commands: offered by a label's own context menu"},
    {739, "label commands: offered by a label's own context menu"},
    {747, "new labels and pictures: the objects' menus of the object kinds, not built for these kinds yet"},
    {748, "new labels and pictures: the objects' menus of the object kinds, not built for these kinds yet"},
    {752, "the primary picture's second form: offered with 751 by an object that has pictures"},
    {760, "social entities, secrets and households: offered by those objects' own context menus"},
    {761, "social entities, secrets and households: offered by those objects' own context menus"},
    {762, "social entities, secrets and households: offered by those objects' own context menus"},
    {763, "social entities, secrets and households: offered by those objects' own context menus"},
    {764, "social entities, secrets and households: offered by those objects' own context menus"},
    {813, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {814, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {815, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {816, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {817, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {818, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {819, "new individuals and the family commands: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {823, "deceased: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {824, "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus"},
    {825, "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus"},
    {826, "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus"},
    {827, "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus"},
    {828, "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus"},
    {829, "twins: offered by an individual's and a twin link's own context menus in the object kinds' menus"},
    {840, "pedigree link types: offered by a pedigree link's own context menu in the object kinds' menus"},
    {841, "pedigree link types: offered by a pedigree link's own context menu in the object kinds' menus"},
    {842, "pedigree link types: offered by a pedigree link's own context menu in the object kinds' menus"},
    {843, "pedigree link types: offered by a pedigree link's own context menu in the object kinds' menus"},
    {845, "sources and contacts: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {846, "sources and contacts: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {847, "sources and contacts: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {850, "a plain emotional relationship: offered by a relationship's own context menu"},
    {930, "family status: offered by a family's own context menu in the object kinds' menus"},
    {931, "family status: offered by a family's own context menu in the object kinds' menus"},
    {932, "family status: offered by a family's own context menu in the object kinds' menus"},
    {933, "family status: offered by a family's own context menu in the object kinds' menus"},
    {935, "special symbols: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
    {936, "special symbols: offered by an individual's own context menu in the object kinds' menus, not built for this kind yet"},
};

const char* NameOf(const EditCommandRow& row, int32_t id) {
  if (id == row.first) return row.key;
  for (const NamedCommand& name : kNames)
    if (name.id == id) return name.name;
  return nullptr;
}

const char* HiddenReasonOf(int32_t id) {
  for (const NamedCommand& hidden : kHidden)
    if (hidden.id == id) return hidden.name;
  // Disabled rows no window offers: their own reason, shown disabled where a
  // merged menu carries them.
  return LaterEditCommandTarget(id);
}

const char* AcceleratorOf(int32_t id) {
  switch (id) {
    case kCmdFind: return "Ctrl+F";
    case kCmdEditCopy: return "Ctrl+C";
    case kCmdEditCut: return "Ctrl+X";
    case kCmdEditPaste: return "Ctrl+V";
    case kCmdEditClear: return "Del";
    case kCmdEditSelectAll: return "Ctrl+A";
    case static_cast<int32_t>(kCommandUndo): return "Ctrl+Z";
    case static_cast<int32_t>(kCommandRedo): return "Ctrl+Y";
    default: return nullptr;
  }
}

// The table layout's kinds are named by their collections.
bool IsTableKindCommand(int32_t id) { return id >= 511 && id <= 530; }

// Undo and Redo go to the current tool while it is idle, whichever it is.
int32_t UndoCommandOf(int id) { return static_cast<int32_t>(MenuCommand(id)); }

bool RunMenuUndo(CommandTarget& target, int id) {
  GetCurrentTool()->OnCommand(*target.view, UndoCommandOf(id));
  return true;
}

void QueryMenuUndo(CommandTarget& target, wxUpdateUIEvent& event) {
  bool enabled = false;
  target.view->GetUndoHistory().UpdateUndoRedoCommand(static_cast<uint32_t>(UndoCommandOf(event.GetId())), enabled,
                                                     nullptr);
  event.Enable(enabled && GetCurrentTool()->IsIdle());
}

// Copy, Cut, Paste and Find work whichever tool is current: a tool holding
// a step was ended before (the dispatcher ends it), and the selection
// tool's table runs them unless a gesture of its own is under way, whose
// step they must not fall into.
bool IsForAnyTool(int32_t id) {
  return id == kCmdEditCopy || id == kCmdEditCut || id == kCmdEditPaste || id == kCmdFind;
}
bool IsUndoRedo(int32_t id) { return id == static_cast<int32_t>(kCommandUndo) || id == static_cast<int32_t>(kCommandRedo); }

bool RunForAnyTool(CommandTarget& target, int id) {
  if (GetDefaultTool().IsIdle()) RunEditCommand(*target.view, static_cast<int32_t>(MenuCommand(id)));
  return true;
}

void QueryForAnyTool(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Enable(GetDefaultTool().IsIdle() &&
               QueryEditCommand(*target.view, static_cast<int32_t>(MenuCommand(event.GetId()))).enabled);
}

}  // namespace

namespace {

wxString EnglishTextOf(int32_t id) {
  const char* text = GetCommandTextEnglish(static_cast<uint32_t>(id));
  return text ? wxString::FromUTF8(text) : wxString();
}

}  // namespace

void AppendLegendAndConditionMenus(wxMenu& insert) {
  auto* legends = new wxMenu;
  for (int32_t id = kCommandLegendFirst; id <= kCommandLegendLast; ++id)
    AppendCommand(*legends, MenuItemId(static_cast<uint32_t>(id)),
                  EnglishTextOf(id));
  insert.AppendSeparator();
  insert.AppendSubMenu(legends, "New Le&gend");
  // Grouped as the legends list them: the index person, the patterns of
  // illness and abuse, the addictions, the medical conditions.
  auto* conditions = new wxMenu;
  const int32_t groups[][15] = {{769},
                                {790, 791, 792, 796, 793, 794, 795, 797, 798},
                                {771, 772, 773},
                                {774, 775, 785, 776, 777, 778, 779, 781, 780, 783, 782, 784}};
  bool first = true;
  for (const auto& group : groups) {
    if (!first) conditions->AppendSeparator();
    first = false;
    for (int32_t id : group)
      if (id) AppendCheckCommand(*conditions, MenuItemId(static_cast<uint32_t>(id)),
                                 EnglishTextOf(id));
  }
  insert.AppendSubMenu(conditions, "Con&ditions");
}

std::vector<CommandInfo> EditCommandRows() {
  std::vector<CommandInfo> rows;
  for (const EditCommandRow& row : kTable) {
    const UndoPolicy undo = (row.flags & kEditNoUndo) ? ((row.flags & kEditNoReadOnly) ? UndoPolicy::kNone : UndoPolicy::kOwn)
                                                      : UndoPolicy::kOneStep;
    const ReadOnlyPolicy readOnly = (row.flags & kEditNoReadOnly) ? ReadOnlyPolicy::kAllowed : ReadOnlyPolicy::kRefused;
    for (const CommandFamily& family : kFamilies)
      if (family.first >= row.first && family.last <= row.last)
        rows.push_back({MenuItemId(static_cast<uint32_t>(family.first)), family.name, CommandScope::kTool, nullptr,
                        nullptr, undo, readOnly, nullptr, family.hidden, MenuItemId(static_cast<uint32_t>(family.last))});
    for (int32_t id = row.first; id <= row.last; ++id) {
      const bool inFamily = std::any_of(std::begin(kFamilies), std::end(kFamilies), [id](const CommandFamily& f) {
        return id >= f.first && id <= f.last;
      });
      const char* name = NameOf(row, id);
      // Ids of a range that name no command (the condition symbols' gaps)
      // are no rows.
      if (inFamily || !name) continue;
      const bool any = IsForAnyTool(id), undoRedo = IsUndoRedo(id);
      CommandRun run = any ? RunForAnyTool : undoRedo ? RunMenuUndo : nullptr;
      CommandQuery query = any ? QueryForAnyTool : undoRedo ? QueryMenuUndo : nullptr;
      rows.push_back({MenuItemId(static_cast<uint32_t>(id)), name, run ? CommandScope::kView : CommandScope::kTool, run,
                      query, undo, readOnly, AcceleratorOf(id), HiddenReasonOf(id), 0, IsTableKindCommand(id)});
    }
  }
  return rows;
}
