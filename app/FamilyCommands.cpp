/*
 * Turns the view's selection into family edits: a child for a family, parents for a person, a mate
 * for one person or a family for two. The add functions read the selected objects on the current
 * page, let a CFamilyBuilder make the new ones, copy its list, commit it and hand the list to
 * ShowNew for layout, selection and repaint. A false result tells the caller that nothing was done
 * and the undo step can go. A true result may leave a step open, while a new mate is being named
 * or a wizard's family follows the mouse. The delete commands turn an id into a record kind for a
 * dialog.
 */
#include "app/FamilyCommands.h"

#include <string>

#include "app/InPlaceNameEditor.h"
#include "app/SelectionTool.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/FamilyWizard.h"
#include "controls/PickDialog.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/FamilyBuilder.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "platform/WinTypes.h"

namespace {

// "Do you want the new parents of '{0}' to be adoptive parents?" (general
// message, a phrase).
constexpr uint32_t kMsgCreateAdoptiveParents = 84;

// The arrays hold untyped pointers and this cast checks nothing, so an array that is read through
// it must contain drawn objects.
CDrawObject* Drawn(void* item) { return static_cast<CDrawObject*>(item); }

// The selection's objects on the view's page.
void Selected(CZarqView& view, PtrArray& out) {
  // Null entries are skipped and the order of the selection is kept, which decides what Primary
  // returns.
  for (void* item : view.GetSelection())
    if (item && Drawn(item)->IsOnPage(view.GetPageIndex())) out.Add(item);
}

// The first selected object on the current page, or null when there is none. An object selected
// earlier on another page does not count.
CDrawObject* Primary(CZarqView& view) {
  PtrArray selection;
  Selected(view, selection);
  return selection.IsEmpty() ? nullptr : Drawn(selection.GetAt(0));
}

// The type code is compared before the cast, so null and objects of other types both give null and
// callers can pass any object on unchecked.
CIndividual* AsPerson(CDrawObject* object) {
  return object && object->GetTypeCode() == kTypeIndividual ? static_cast<CIndividual*>(object) : nullptr;
}

std::string NameOf(CIndividual& person) { return person.GetDisplayName(); }

void Inform(const std::string& text) { AppMessageBox(MB_ICONINFORMATION | MB_OK, Utf8ToU16(text)); }

// Lays the objects out before the extent is recomputed and the selection set, so that both work on
// current geometry. A null select leaves the selection as it was. The list itself may not contain
// null.
void ShowNew(CZarqView& view, const PtrArray& objects, CDrawObject* select) {
  for (void* item : objects) {
    Drawn(item)->InvalidateGeometry();
    Drawn(item)->UpdateLayoutNow();
  }
  view.RecomputeExtent();
  if (select) view.SelectObject(select, false);
  view.InvalidateAll();
}

// --- a son, a daughter or a child

bool AddChild(CZarqView& view, int32_t gender) {
  CDrawObject* primary = Primary(view);
  CGlobal& data = view.GetData();
  CFamilyBuilder builder(data, view.GetPageIndex());
  // A selected family is used directly. A selected person goes through the block below, and any
  // other selection leaves family null, which ends the command with false.
  CFamily* family = primary && primary->GetTypeCode() == kTypeFamily ? static_cast<CFamily*>(primary) : nullptr;
  if (CIndividual* person = AsPerson(primary)) {
    PtrArray families;
    FamiliesAsParent(data, *person, families);
    // With several families the choice is the user's: two families and kGenderMale give "... has 2
    // families: select the family that the new son belongs to." Nothing has been built yet, so
    // false is enough to leave.
    if (families.GetCount() > 1) {
      const char* word = gender == kGenderMale ? "son" : gender == kGenderFemale ? "daughter" : "child";
      // Built by appending: GCC's copy check misreads "'" + temporary.
      std::string text(1, '\'');
      text += NameOf(*person);
      text += "' has ";
      text += std::to_string(families.GetCount());
      text += " families: select the family that the new ";
      text += word;
      text += " belongs to.";
      Inform(text);
      return false;
    }
    // Without a family the person first gets one from the same builder, so that the family and the
    // child are committed together.
    family = families.IsEmpty() ? builder.CreateFamilyForIndividual(*person, 0, nullptr)
                                : static_cast<CFamily*>(families.GetAt(0));
  }
  if (!family) return false;
  // The child starts with the family's size and position; PlaceChildren then finds its place, with
  // the cursor position as a further input.
  CIndividual* child = builder.NewIndividual(gender, family->GetSizeCode(), family->GetX(), family->GetY());
  PtrArray children;
  children.Add(child);
  const POINT cursor = view.GetCursorLogicalPos();
  builder.PlaceChildren(*family, children, &cursor);
  PtrArray made;
  made.Append(builder.Created());
  builder.Commit(&view);
  // The family is added by hand because one that existed before is not among the builder's new
  // objects, yet it has to be laid out again with its new child.
  made.Add(family);
  ShowNew(view, made, family);
  return true;
}

// --- parents

bool AddParents(CZarqView& view) {
  CIndividual* person = AsPerson(Primary(view));
  if (!person) return false;
  CGlobal& data = view.GetData();
  int32_t type = kLinkTypeBiological;
  // The question comes before the builder exists, so Cancel can return with nothing made. Yes
  // gives an adoptive link and No a biological one, which is also the type used when no question
  // is needed.
  if (NewParentsNeedAdoptionQuestion(data, *person)) {
    const std::string name = NameOf(*person);
    const int answer =
        ShowMessage(MB_ICONQUESTION | MB_YESNOCANCEL, kMsgCreateAdoptiveParents, MSGF_KIND_UTF8 | 1, name);
    if (answer == IDCANCEL) return false;
    type = answer == IDYES ? kLinkTypeAdopted : kLinkTypeBiological;
  }
  CFamilyBuilder builder(data, view.GetPageIndex());
  CFamily* family = builder.AddParents(*person, type);
  PtrArray made;
  made.Append(builder.Created());
  builder.Commit(&view);
  ShowNew(view, made, family);
  return true;
}

// --- a mate: one individual gets a new one (named on the spot), two get
// their family

bool AddMate(CZarqView& view) {
  PtrArray selection, people;
  Selected(view, selection);
  for (void* item : selection)
    if (AsPerson(Drawn(item))) people.Add(item);
  // Objects that are not people are ignored, so a family selected along with one person still
  // counts as one person. None, or more than two, is refused.
  if (people.IsEmpty() || people.GetCount() > 2) return false;
  CGlobal& data = view.GetData();
  auto* first = static_cast<CIndividual*>(people.GetAt(0));
  if (people.GetCount() == 2) {
    auto* second = static_cast<CIndividual*>(people.GetAt(1));
    PtrArray shared;
    SharedFamilies(data, *first, *second, shared);
    // Two people with several shared families get a message, with exactly one they are taken to
    // it, and with none a new family is made for them. The first two cases return false because
    // the document is unchanged.
    if (shared.GetCount() > 1) {
      std::string text(1, '\'');
      text += NameOf(*first);
      text += "' and '";
      text += NameOf(*second);
      text += "' share ";
      text += std::to_string(shared.GetCount());
      text += " families.";
      Inform(text);
      return false;
    }
    if (shared.GetCount() == 1) {
      view.SelectAndReveal(Drawn(shared.GetAt(0)));
      return false;  // nothing changed: the step goes
    }
    CFamilyBuilder builder(data, view.GetPageIndex());
    CFamily* family = builder.CreateFamilyForIndividual(*first, 0, second);
    PtrArray made;
    made.Append(builder.Created());
    builder.Commit(&view);
    ShowNew(view, made, family);
    return true;
  }
  CFamilyBuilder builder(data, view.GetPageIndex());
  CFamily* family = builder.CreateFamilyForIndividual(*first, 0, nullptr);
  CIndividual* mate = nullptr;
  std::vector<CNodeObject*> parents;
  family->GetParents(parents);
  // The family was made without a given second parent, so the parent that is not the selected
  // person is the new mate. It stays null if there is no such parent or it is not an individual.
  for (CNodeObject* parent : parents)
    if (parent != first) mate = AsPerson(parent);
  PtrArray made;
  made.Append(builder.Created());
  builder.Commit(&view);
  // Selecting the mate is what lets RunFamilyCommand find and name it. The branch for two people
  // selects the family instead, so no name edit follows there.
  ShowNew(view, made, mate);
  return true;
}

}  // namespace

bool RunFamilyCommand(CZarqView& view, int32_t id) {
  switch (id) {
    case kCmdAddParents: return AddParents(view);
    case kCmdAddSon: return AddChild(view, kGenderMale);
    case kCmdAddDaughter: return AddChild(view, kGenderFemale);
    case kCmdAddChild: return AddChild(view, kGenderUnknown);
    case kCmdAddMate:
    case kCmdLinkAsMate: {
      // The step is the command's own: it stays open while the new mate is
      // named on the spot.
      UndoHistory& history = view.GetUndoHistory();
      // Both mate commands record their step under the id of kCmdLinkAsMate. It has to be open
      // before AddMate commits anything.
      history.BeginTransactionById(static_cast<uint32_t>(kCmdLinkAsMate));
      history.MarkAllChanged();
      const bool done = AddMate(view);
      PtrArray selection;
      Selected(view, selection);
      // A single selected individual after a successful run is the new mate. If the name edit
      // starts, the function returns without ending the step; otherwise the step ends here, and
      // done decides whether it is kept.
      CIndividual* mate = done && selection.GetCount() == 1 ? AsPerson(Drawn(selection.GetAt(0))) : nullptr;
      if (mate && BeginInPlaceNameEdit(view, *mate)) return true;
      history.EndTransactionIf(&view, done);
      view.InvalidateAll();
      return done;
    }
    default: return false;
  }
}

// Looks at the first selected object alone. Conditions such as the number of people or of families
// are checked when the command runs, where a message can explain them.
void QueryFamilyCommand(CZarqView& view, int32_t id, CommandUiState& state) {
  CDrawObject* primary = Primary(view);
  switch (id) {
    case kCmdAddParents: state.enabled = AsPerson(primary) != nullptr; break;
    case kCmdAddSon:
    case kCmdAddDaughter:
    case kCmdAddChild:
      state.enabled = AsPerson(primary) || (primary && primary->GetTypeCode() == kTypeFamily);
      break;
    default: state.enabled = AsPerson(primary) != nullptr; break;
  }
}

bool RunFamilyWizardCommand(CZarqView& view, int32_t) {
  PtrArray selection;
  Selected(view, selection);
  FamilyWizardResult result = FamilyWizardCommand(view.Canvas(), &view, view.GetData(), selection,
                                                  view.GetCursorLogicalPos(), view.GetCenterLogicalPos());
  // Without a result the view is still repainted, since the wizard may have changed what it shows.
  if (!result.ok) {
    view.InvalidateAll();
    return false;
  }
  if (result.placeByMouse) {
    // A family made from nothing follows the mouse; dropping it closes the
    // wizard's step.
    PtrArray drawn;
    // The objects are laid out first with no selection, then selected together, so that the move
    // takes the whole new group and not just the family.
    for (void* item : result.created) drawn.Add(item);
    ShowNew(view, drawn, nullptr);
    view.SelectObjects(drawn, false);
    CSelectionTool::BeginMove(view);
    return true;
  }
  PtrArray made;
  for (void* item : result.created) made.Add(item);
  ShowNew(view, made, static_cast<CDrawObject*>(result.family));
  return true;
}

// Ids 1127 to 1133 index the table in order: 1127 gives kTypePicture and 1129, at index 2, gives
// kTypeContact. A new entry must keep that order, and 0 is reserved for ids that are no delete
// command.
int32_t KindOfDeleteCommand(int32_t id) {
  static constexpr int32_t kKinds[] = {kTypePicture, kTypePlace, kTypeContact, kTypeEducation,
                                       kTypeOccupation, 219, kTypeBookmark};
  if (id == 4171) return kTypeUnion;
  if (id == 4159) return kPickAnyRecordKind;
  if (id >= 1127 && id <= 1133) return kKinds[id - 1127];
  return 0;
}

// The extent and the picture are refreshed whatever the dialog returned; the return value alone
// tells whether something was deleted.
bool RunDeleteOfKind(CZarqView& view, int32_t id) {
  const int32_t kind = KindOfDeleteCommand(id);
  if (!kind) return false;
  const bool done = DeleteObjectsOfKind(view.Canvas(), &view, view.GetData(), kind);
  view.RecomputeExtent();
  view.InvalidateAll();
  return done;
}

void QueryDeleteOfKind(CZarqView& view, int32_t, CommandUiState& state) {
  // Only a document with objects has anything to delete.
  CGlobal& data = view.GetData();
  // The kind of the command plays no part, so the delete commands are enabled and disabled
  // together.
  state.enabled = !data.DrawnObjects().IsEmpty() || !data.OtherObjects().IsEmpty();
}
