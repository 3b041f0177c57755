/*
 * Shows the objects that refer to one about to be deleted, lets the user choose a substitute of
 * the same type or none, and hands the choice to the document's ReplaceObject. OnInitDialog brings
 * the references up to date, then collects the dependents once into m_dependents, from which the
 * texts and the grid are filled. A grid row number serves as an index into that list, and each
 * entry of the choice carries its object's pointer for Replace to read back. The two collecting
 * functions also work without the dialog, but do not refresh the references themselves.
 */
#include "controls/ConfirmDeleteDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"

namespace {

// The second text of a record (a place's address, a source's summary).
constexpr int32_t kSecondText = 5;

// A null or empty dialog text counts as missing and gives way to the English one passed in.
std::string DeleteText(const char* key, const char* english) {
  const char* text = GetDialogText(kConfirmDeleteDialogId, key);
  return text && *text ? std::string(text) : std::string(english);
}

// The dialog's texts carry "#U" (the kind), "#X" (a name) and "%d" (a
// count), each filled once in that order of appearance.
std::string Fill(std::string text, const std::string& kind, const std::string& name, int32_t count) {
  auto put = [&text](const char* directive, const std::string& value) {
    // Replaces the first occurrence only, and both characters of the directive. With kind "Place",
    // "Confirm Delete #U" becomes "Confirm Delete Place"; an absent directive changes nothing,
    // which is why callers pass 0 for a text without "%d".
    const size_t at = text.find(directive);
    if (at != std::string::npos) text.replace(at, 2, value);
  };
  put("#U", kind);
  put("#X", name);
  put("%d", std::to_string(count));
  return text;
}

// Null for a null object and for one that is no document object, so callers test the result before
// using it.
CDocObject* AsDoc(IRuntimeObject* object) {
  return object ? static_cast<CDocObject*>(object->QueryKind(kKindDocObject)) : nullptr;
}

std::string SingularName(CGlobal& document, int32_t type) {
  const CCollection* collection = document.GetCollection(type);
  // Both the collection and its name may be null; a std::string must not be built from a null
  // pointer.
  const char* name = collection ? collection->GetSingularDisplayName() : nullptr;
  return name ? name : "";
}

std::string TextOf(IRuntimeObject& object, int32_t id) {
  CDocObject* doc = AsDoc(&object);
  return doc ? doc->GetPropertyText(id).ToUtf8() : std::string();
}

// The drawn objects that hold a dependent (an individual holding a birth
// event): its own referrers that are drawn, or itself when it is drawn.
void Holders(IRuntimeObject& dependent, PtrArray& out) {
  // A drawn dependent stands for itself and its referrers are not looked at. Otherwise the search
  // goes one level up, and AddUnique lists a holder once even if it refers to the dependent twice.
  if (dependent.QueryKind(kKindDrawObject)) {
    out.AddUnique(&dependent);
    return;
  }
  for (void* item : dependent.BackReferences()) {
    auto* referrer = static_cast<IRuntimeObject*>(item);
    if (referrer && referrer->QueryKind(kKindDrawObject)) out.AddUnique(referrer);
  }
}

// Keeps references and plain pointers to the document, the object, the view and the candidates, so
// all of them must outlive the dialog. ConfirmDelete meets this by running it modally within its
// own call.
class CConfirmDeleteDialog final : public CDialogBase {
 public:
  CConfirmDeleteDialog(wxWindow* parent, IDocumentView* view, CGlobal& document, IRuntimeObject& object,
                       const PtrArray* candidates)
      : CDialogBase(kConfirmDeleteDialogId, parent),
        m_view(view),
        m_document(document),
        m_object(object),
        m_candidates(candidates) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_dependentsText = new wxStaticText(this, ToWxId(kConfirmDeleteDependentsTextId), wxEmptyString);
    sizer->Add(m_dependentsText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    m_grid = new CGridWindow(this, kConfirmDeleteGridId);
    m_grid->SetMinSize(wxSize(560, 200));
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    m_substituteText = new wxStaticText(this, ToWxId(kConfirmDeleteSubstituteTextId), wxEmptyString);
    sizer->Add(m_substituteText, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_combo = new wxChoice(this, ToWxId(kConfirmDeleteComboId));
    sizer->Add(m_combo, 0, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_properties = new wxButton(this, ToWxId(kConfirmDeletePropertiesId), "&Properties...");
    buttons->Add(m_properties, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Replace(); }, wxID_OK);
    m_properties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHolder(m_grid->Grid().GetCurRow()); });
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    SetAppIcon();
    // Must come before CollectDeleteDependents, which reads back references and would otherwise
    // list a stale set.
    m_document.UpdateReferences();
    const std::string kind = SingularName(m_document, m_object.GetTypeCode());
    CDocObject* doc = AsDoc(&m_object);
    const std::string name = doc ? doc->GetDisplayName() : std::string();
    CollectDeleteDependents(m_object, m_dependents);
    SetTitle(wxString::FromUTF8(Fill(DeleteText("txtCaption", "Confirm Delete #U"), kind, name, 0)));
    m_dependentsText->SetLabel(wxString::FromUTF8(Fill(
        DeleteText("txtDependents",
                   "The #U '#X' you are about to delete has the following %d dependents:"),
        kind, name, m_dependents.GetCount())));
    // Wrap breaks the label as it stands, so it has to follow SetLabel. The width equals the
    // grid's minimum width.
    m_dependentsText->Wrap(560);
    m_substituteText->SetLabel(wxString::FromUTF8(Fill(
        DeleteText("txtSubstitute", "Please select what #U you want to substitute for the deletion of '#X':"), kind,
        name, 0)));
    m_substituteText->Wrap(560);
    m_properties->SetLabel(wxString::FromUTF8(DeleteText("btnProperties", "&Properties...")));
    FillGrid();
    FillCombo();
    m_properties->Enable(false);
    // The Properties button acts on the current grid row, so it is enabled when the grid takes the
    // focus and has rows, and disabled again when the choice takes it. Skip lets the controls' own
    // focus handling go on.
    m_grid->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      m_properties->Enable(m_grid->Grid().GetRowCount() > 0);
      event.Skip();
    });
    m_combo->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      m_properties->Enable(false);
      event.Skip();
    });
    Layout();
    Fit();
    m_combo->SetFocus();
    return true;
  }

 private:
  void FillGrid() {
    CGrid& grid = m_grid->Grid();
    GridAddColumn(grid, DeleteText("txtKind", "Kind").c_str(), 110, 0);
    GridAddColumn(grid, DeleteText("txtName", "Name").c_str(), 160, 0);
    GridAddColumn(grid, DeleteText("txtDescription", "Description").c_str(), 140, 0);
    GridAddColumn(grid, DeleteText("txtHeldBy", "Held by").c_str(), 160, 0);
    GridMakeAllColumnsReadOnly(grid);
    const std::string placeholder = DeleteText("txtNoName", "<NoName>");
    for (void* item : m_dependents) {
      auto* dependent = static_cast<IRuntimeObject*>(item);
      const std::string kind = SingularName(m_document, dependent->GetTypeCode());
      std::string name = TextOf(*dependent, kPropName);
      if (name.empty()) name = placeholder;
      const std::string second = TextOf(*dependent, kSecondText);
      PtrArray holders;
      Holders(*dependent, holders);
      std::string held;
      for (void* holder : holders) {
        CDocObject* doc = AsDoc(static_cast<IRuntimeObject*>(holder));
        if (!doc) continue;
        if (!held.empty()) held += ", ";
        held += doc->GetDisplayName();
      }
      // The pointers lead into the strings above and hold only for this pass of the loop. The null
      // closes the list, and the dependent's address becomes the row's data.
      const char* texts[] = {kind.c_str(), name.c_str(), second.c_str(), held.c_str(), nullptr};
      GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(dependent));
    }
    m_grid->SetStretchLastColumn(true);
    m_grid->UpdateLayout();
    grid.SetOwnerSink([this](GridNotify& notify) -> intptr_t {
      if (notify.code == GN_DBLCLICK) {
        const int32_t row = notify.rowIndex >= 0 ? notify.rowIndex : m_grid->Grid().GetCurRow();
        // Opening the sheet is put off until the grid has finished its notification, since the
        // sheet runs its own modal loop. The row is captured by value because notify belongs to
        // the call in progress.
        CallAfter([this, row] { OpenHolder(row); });
      }
      return notify.result;
    });
  }

  void FillCombo() {
    // "<None>" has to stay entry 0, as Replace takes selection 0 for no substitute. The cast picks
    // the overload of Append that takes untyped client data.
    m_combo->Append(wxString::FromUTF8(DeleteText("txtNone", "<None>")), static_cast<void*>(nullptr));
    PtrArray others;
    if (m_candidates) {
      others.Append(*m_candidates);
    } else {
      m_document.CollectObjectsOfType(m_object.GetTypeCode(), others);
    }
    for (void* item : others) {
      auto* other = static_cast<IRuntimeObject*>(item);
      // Applied to given candidates too: null entries, the object itself and objects of another
      // type are never offered.
      if (!other || other == &m_object || other->GetTypeCode() != m_object.GetTypeCode()) continue;
      CDocObject* doc = AsDoc(other);
      m_combo->Append(wxString::FromUTF8(doc ? doc->GetDisplayName() : std::string()), other);
    }
    m_combo->SetSelection(0);
  }

  // The Properties sheet of the drawn object that holds the row's dependent.
  void OpenHolder(int32_t row) {
    // Covers an empty grid or no current row, where the row can't be used as an index into
    // m_dependents.
    if (row < 0 || row >= m_dependents.GetCount()) return;
    PtrArray holders;
    Holders(*static_cast<IRuntimeObject*>(m_dependents.GetAt(row)), holders);
    if (holders.IsEmpty()) return;
    // With several holders the grid names them all, but the first one found is opened, and only
    // while it is among the document's drawn objects.
    auto* holder = static_cast<IRuntimeObject*>(holders.GetAt(0));
    if (m_document.DrawnObjects().Find(holder) < 0) return;
    if (auto* zarq = static_cast<CZarqObject*>(holder->QueryKind(kKindZarqObject))) zarq->ShowProperties(0, this, nullptr);
  }

  void Replace() {
    const int selection = m_combo->GetSelection();
    // Selection 0 ("<None>") and -1 (nothing selected) both give a null substitute. With entries
    // "<None>", "A" and "B", selection 2 yields the object of "B".
    auto* substitute = selection > 0 ? static_cast<IRuntimeObject*>(m_combo->GetClientData(static_cast<unsigned>(selection)))
                                     : nullptr;
    m_document.ReplaceObject(m_view ? m_view->GetUndoView() : nullptr, &m_object, substitute);
    EndDialogOk();
  }

  IDocumentView* m_view;
  CGlobal& m_document;
  IRuntimeObject& m_object;
  const PtrArray* m_candidates;
  // Filled once in OnInitDialog; its order is the order in which the grid rows are added.
  PtrArray m_dependents;
  wxStaticText* m_dependentsText = nullptr;
  wxStaticText* m_substituteText = nullptr;
  CGridWindow* m_grid = nullptr;
  wxChoice* m_combo = nullptr;
  wxButton* m_properties = nullptr;
};

}  // namespace

void CollectDeleteDependents(IRuntimeObject& object, PtrArray& out) {
  for (void* item : object.BackReferences()) {
    auto* referrer = static_cast<IRuntimeObject*>(item);
    // Referrers that are not document objects are passed over, so an object referred to by nothing
    // else counts as having no dependents.
    if (referrer && referrer != &object && referrer->QueryKind(kKindDocObject)) out.AddUnique(referrer);
  }
}

// Uses the same collection as the dialog, so the answer agrees with what the dialog would list for
// the same references.
bool HasDeleteDependents(IRuntimeObject& object) {
  PtrArray dependents;
  CollectDeleteDependents(object, dependents);
  return !dependents.IsEmpty();
}

bool ConfirmDelete(wxWindow* parent, IDocumentView* view, CGlobal& document, IRuntimeObject& object,
                   const PtrArray* candidates) {
  CConfirmDeleteDialog dialog(parent, view, document, object, candidates);
  return dialog.DoModal() == IDOK;
}
