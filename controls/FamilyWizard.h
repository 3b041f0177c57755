#pragma once
// The Family Wizard: a family with its father, its mother and its children
// in one dialog, over what the user selected (nothing, one or two
// individuals, or a family). What is missing (the family, a parent) is made
// for the wizard; the parents' names and dates are typed in place, children
// are added, changed or removed through the New Child dialog. Everything
// the wizard does is one undo step (command 814): Cancel takes it all back,
// OK places the new objects on the view's page.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "platform/WinTypes.h"

class CGlobal;
class CIndividual;
class IDocumentView;
class IRuntimeObject;
class wxDialog;
class wxWindow;

// The dialogs' template numbers and their controls.
inline constexpr uint32_t kFamilyWizardDialogId = 163;
inline constexpr uint32_t kNewChildDialogId = 164;
inline constexpr int32_t kWizardFatherFirstId = 1088;
inline constexpr int32_t kWizardFatherMiddleId = 1089;
inline constexpr int32_t kWizardFatherLastId = 1090;
inline constexpr int32_t kWizardFatherBirthId = 1091;
inline constexpr int32_t kWizardFatherDeathId = 1093;
inline constexpr int32_t kWizardMotherFirstId = 1032;
inline constexpr int32_t kWizardMotherMiddleId = 1033;
inline constexpr int32_t kWizardMotherLastId = 1003;
inline constexpr int32_t kWizardMotherBirthId = 1008;
inline constexpr int32_t kWizardMotherDeathId = 1009;
inline constexpr int32_t kWizardChildrenGridId = 2042;
inline constexpr int32_t kWizardChildrenCaptionId = 2219;
inline constexpr int32_t kWizardAddId = 1011;
inline constexpr int32_t kWizardModifyId = 1013;
inline constexpr int32_t kWizardRemoveId = 1046;
inline constexpr int32_t kNewChildFirstId = 1030;
inline constexpr int32_t kNewChildMiddleId = 1031;
inline constexpr int32_t kNewChildLastId = 1002;
inline constexpr int32_t kNewChildBirthId = 1007;
inline constexpr int32_t kNewChildDeathId = 1009;
inline constexpr int32_t kNewChildUnknownId = 2010;
inline constexpr int32_t kNewChildMaleId = 2011;
inline constexpr int32_t kNewChildFemaleId = 2012;
inline constexpr int32_t kNewChildPetId = 2013;
// "This family has {0} parents." (general message).
inline constexpr uint32_t kMsgFamilyHasTooManyParents = 83;
inline constexpr uint32_t kFamilyWizardUndoId = 814;

// What the wizard left to its caller.
struct FamilyWizardResult {
  bool ok = false;
  // Nothing existed before: the new objects (in `created`) are to follow
  // the mouse, and the undo step is still open until they are dropped.
  bool placeByMouse = false;
  std::vector<void*> created;
  // The family, to select.
  IRuntimeObject* family = nullptr;
};

// The wizard over the selection; `cursor` (new children placed at it when it
// lies on the children line) and `centre` (where a family made from nothing
// goes) are page points of the view. The view's read-only refusal is the
// caller's.
FamilyWizardResult FamilyWizardCommand(wxWindow* parent, IDocumentView* view, CGlobal& data, const PtrArray& selection,
                                       POINT cursor, POINT centre);

// The New Child dialog on an individual (the last names offered come from
// the suggestions given, each once); true on OK, the fields stored.
bool EditChild(wxWindow* parent, CIndividual& child, const std::vector<std::string>& lastNames, bool existing);

// The open wizard dialog, for tests that drive it; null when none is open.
wxDialog* GetOpenFamilyWizard();
