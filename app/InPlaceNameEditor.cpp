#include "app/InPlaceNameEditor.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <string>

#include "app/ZarqView.h"
#include "controls/EditW.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"

namespace {

constexpr int kEditorWidth = 180;
constexpr int kEditorHeight = 30;

struct Session {
  CZarqView* view = nullptr;
  CIndividual* person = nullptr;
  wxWeakRef<CEditW> edit;
  // The name the editor opened with: Enter on it unchanged leaves the
  // person's name parts as they are.
  std::u16string initial;
  bool ending = false;
  // Deferred ends carry the session they belong to: a late one from an
  // editor already gone must not end the next.
  unsigned generation = 0;
};
Session g_session;

void FinishSession(unsigned generation, bool commit);

void Finish(bool commit) {
  Session& s = g_session;
  if (!s.view || s.ending) return;
  s.ending = true;
  CZarqView& view = *s.view;
  CEditW* edit = s.edit.get();
  const std::string text = edit ? U16ToUtf8(edit->GetTextW()) : std::string();
  UndoHistory& history = view.GetUndoHistory();
  if (commit && s.person && !text.empty() && Utf8ToU16(text) != s.initial) {
    history.NoteChange(s.person);
    // The name goes into its parts (the last word the last name, the words
    // before it the first names), so that the formats the diagram shows
    // make it, as they do for a name typed into the sheet's fields.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    const std::string name = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    const size_t space = name.rfind(' ');
    const std::string given = space == std::string::npos ? name : name.substr(0, space);
    const std::string family = space == std::string::npos ? std::string() : name.substr(space + 1);
    s.person->SetPropertyTextMarked(Props::Individual::kNameFirst, given.c_str(), kPropFlagTyped);
    if (!family.empty()) s.person->SetPropertyTextMarked(Props::Individual::kNameLast, family.c_str(), kPropFlagTyped);
    s.person->UpdateFormattedNames();
    s.person->InvalidateGeometry();
    s.person->UpdateLayoutNow();
  }
  if (history.IsTransactionOpen()) history.EndTransaction(&view);
  s.view = nullptr;
  s.person = nullptr;
  s.edit = nullptr;
  if (edit) edit->Destroy();
  view.InvalidateAll();
  s.ending = false;
}

void FinishSession(unsigned generation, bool commit) {
  if (generation == g_session.generation) Finish(commit);
}

}  // namespace

bool BeginInPlaceNameEdit(CZarqView& view, CIndividual& person) {
  EndInPlaceNameEditing(false);
  wxWindow* canvas = view.Canvas();
  if (!canvas) return false;
  person.UpdateLayoutNow();
  const RECT& bounds = person.GetBounds();
  const POINT centre = view.LogicalToDevice(POINT{person.GetX(), bounds.bottom});
  CEditW* edit = CreateEditW(wxTE_PROCESS_ENTER, centre.x - kEditorWidth / 2, centre.y + 2, kEditorWidth,
                             kEditorHeight, canvas, wxID_ANY);
  if (!edit) return false;
  g_session.view = &view;
  g_session.person = &person;
  g_session.edit = edit;
  const unsigned generation = ++g_session.generation;
  edit->Bind(wxEVT_TEXT_ENTER, [generation](wxCommandEvent&) {
    wxTheApp->CallAfter([generation] { FinishSession(generation, true); });
  });
  edit->Bind(wxEVT_CHAR_HOOK, [generation](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      wxTheApp->CallAfter([generation] { FinishSession(generation, false); });
      return;
    }
    event.Skip();
  });
  // Clicking elsewhere leaves the name as it is (empty).
  edit->Bind(wxEVT_KILL_FOCUS, [generation](wxFocusEvent& event) {
    wxTheApp->CallAfter([generation] { FinishSession(generation, false); });
    event.Skip();
  });
  // Destroyed with its view (the document closed): the session is over,
  // and nothing of the view may be reached any more.
  edit->Bind(wxEVT_DESTROY, [generation](wxWindowDestroyEvent& event) {
    if (generation == g_session.generation && !g_session.ending) {
      g_session.view = nullptr;
      g_session.person = nullptr;
      g_session.edit = nullptr;
    }
    event.Skip();
  });
  // A person who has a name already (a twin being named) starts from it.
  g_session.initial = person.GetNamePart(kNameItemFirst).empty() && person.GetNamePart(kNameItemLast).empty()
                          ? std::u16string()
                          : Utf8ToU16(person.GetFullName());
  edit->SetTextW(g_session.initial);
  edit->SelectAllText();
  edit->SetFocus();
  return true;
}

void EndInPlaceNameEditing(bool commit) { Finish(commit); }

wxTextCtrl* GetInPlaceNameEditor() { return g_session.view ? g_session.edit.get() : nullptr; }
