/*
 * Stands in for the application's shell and does none of its work. Each override turns its
 * arguments into one line of text through Ptr, Text and Num, and Record appends that line to
 * m_calls. Overrides with a result then return a public field, so an answer has to be set before
 * the code under test runs. The constructor puts the object in place through SetAppShell and the
 * destructor puts back the shell it displaced, so several recorders can nest.
 */
#include "app/RecordingAppShell.h"

#include "foundation/containers/PtrArray.h"
#include "foundation/text/Unicode.h"

namespace {

// Only null or not null is kept, since addresses differ from run to run and would make the lines
// impossible to compare.
std::string Ptr(const void* p, const char* what) { return p ? what : "null"; }
// A null text gives the word null, while an empty text gives nothing: SetStatusText with an empty
// string records the name and a trailing blank.
std::string Text(const char16_t* text) { return text ? U16ToUtf8(text) : std::string("null"); }
// Widening to 64 bits lets one helper serve signed, unsigned and bool arguments; true is written
// as 1 and 0xFFFFFFFF as 4294967295, not -1.
std::string Num(int64_t n) { return std::to_string(n); }

}  // namespace

// m_previous is declared last, so the call list and the answers already exist when SetAppShell
// makes this object reachable.
RecordingAppShell::RecordingAppShell() : m_previous(SetAppShell(this)) {}

// Recorders alive together must end in reverse order of their making; otherwise a later one puts
// back a pointer to one that is gone.
RecordingAppShell::~RecordingAppShell() { SetAppShell(m_previous); }

// The name must be followed by a blank or the line's end, so a longer call name with the same
// beginning is not counted. It may include arguments: "SelectObject view null" counts only the
// calls with a null object.
int RecordingAppShell::CountCalls(const std::string& name) const {
  int n = 0;
  // A line shorter than the name compares unequal, so the character after the name is read only
  // where the line has one.
  for (const std::string& line : m_calls)
    if (line.compare(0, name.size(), name) == 0 && (line.size() == name.size() || line[name.size()] == ' ')) ++n;
  return n;
}

// Blanks inside the target or location are not escaped, so compare whole lines rather than
// splitting them at blanks.
uint32_t RecordingAppShell::OpenHyperlink(const char16_t* target, uint32_t flags, CZarqView* view,
                                          const char16_t* location) {
  Record("OpenHyperlink " + Text(target) + " " + Num(flags) + " " + Ptr(view, "view") + " " + Text(location));
  return hyperlinkResult;
}

// The sides are joined by commas without blanks, so the rectangle stays one argument of the line.
void RecordingAppShell::InvalidateLogicalRect(CZarqView* view, const RECT& r) {
  Record("InvalidateLogicalRect " + Ptr(view, "view") + " " + Num(r.left) + "," + Num(r.top) + "," + Num(r.right) +
         "," + Num(r.bottom));
}

void RecordingAppShell::SelectObject(CZarqView* view, CDrawObject* object, bool add) {
  Record("SelectObject " + Ptr(view, "view") + " " + Ptr(object, "object") + " " + Num(add));
}

int RecordingAppShell::IsReadOnlyRefused(CZarqView* view) {
  Record("IsReadOnlyRefused " + Ptr(view, "view"));
  return readOnlyRefused;
}

void RecordingAppShell::OnNewShapeFreehand(CZarqView* view) { Record("OnNewShapeFreehand " + Ptr(view, "view")); }

// The pointer is the test's own and is null until set; nothing here frees it.
CGlobal* RecordingAppShell::GetData(CZarqView* view) {
  Record("GetData " + Ptr(view, "view"));
  return data;
}

// Only the number of objects is written, so two different lists of three objects give the same
// line.
void RecordingAppShell::SelectAffected(CZarqView* view, const PtrArray& objects) {
  Record("SelectAffected " + Ptr(view, "view") + " " + Num(objects.GetCount()));
}

void RecordingAppShell::ScrollToSelection(CZarqView* view) { Record("ScrollToSelection " + Ptr(view, "view")); }
void RecordingAppShell::ClearSelection(CZarqView* view) { Record("ClearSelection " + Ptr(view, "view")); }

POINT RecordingAppShell::GetClientCenter(CZarqView* view) {
  Record("GetClientCenter " + Ptr(view, "view"));
  return clientCenter;
}

void RecordingAppShell::BeginMoveSelection(CZarqView* view) { Record("BeginMoveSelection " + Ptr(view, "view")); }
void RecordingAppShell::PreparePageObjects(CZarqView* view) { Record("PreparePageObjects " + Ptr(view, "view")); }

bool RecordingAppShell::EndInPlaceEditing(CZarqView* view) {
  Record("EndInPlaceEditing " + Ptr(view, "view"));
  return endEditingAccepted;
}

void RecordingAppShell::RefreshAfterLayout(CZarqView* view) { Record("RefreshAfterLayout " + Ptr(view, "view")); }
void RecordingAppShell::RepaintActiveView() { Record("RepaintActiveView"); }

int RecordingAppShell::GoToNextAppearance(CZarqView* view, CIndividual* individual, int direction) {
  Record("GoToNextAppearance " + Ptr(view, "view") + " " + Ptr(individual, "individual") + " " + Num(direction));
  return nextAppearanceAnswer;
}

void RecordingAppShell::SetCurrentTool(CZarqView* view, CMouseTool* tool) {
  Record("SetCurrentTool " + Ptr(view, "view") + " " + Ptr(tool, "tool"));
}

void RecordingAppShell::RestoreDefaultTool(CZarqView* view) { Record("RestoreDefaultTool " + Ptr(view, "view")); }
void RecordingAppShell::SetResourceCursor(int cursorId) { Record("SetResourceCursor " + Num(cursorId)); }
void RecordingAppShell::SetStatusText(const char16_t* text) { Record("SetStatusText " + Text(text)); }

bool RecordingAppShell::IsShiftDown() {
  Record("IsShiftDown");
  return shiftDown;
}

// The same handle answers for every submenu number; the number asked for shows only in the
// recorded line.
MenuHandle RecordingAppShell::GetContextMenu(int submenu) {
  Record("GetContextMenu " + Num(submenu));
  return contextMenu;
}

void RecordingAppShell::InsertContextMenuAtTop(MenuHandle menu, int submenu) {
  Record("InsertContextMenuAtTop " + Ptr(menu, "menu") + " " + Num(submenu));
}

// Both handles are written as "menu", so only their position tells them apart: "MergeMenu menu
// null" had a null source.
void RecordingAppShell::MergeMenu(MenuHandle target, MenuHandle source) {
  Record("MergeMenu " + Ptr(target, "menu") + " " + Ptr(source, "menu"));
}

void RecordingAppShell::AttachSubmenu(MenuHandle menu, uint32_t commandId, MenuHandle submenu) {
  Record("AttachSubmenu " + Ptr(menu, "menu") + " " + Num(commandId) + " " + Ptr(submenu, "menu"));
}

void RecordingAppShell::AutoArrange(CGlobal* tree, int page, int mode) {
  Record("AutoArrange " + Ptr(tree, "tree") + " " + Num(page) + " " + Num(mode));
}

void RecordingAppShell::SimpleArrangement(CGlobal* tree, int page) {
  Record("SimpleArrangement " + Ptr(tree, "tree") + " " + Num(page));
}

bool RecordingAppShell::CheckDiagramExtents(CGlobal* tree, int page) {
  Record("CheckDiagramExtents " + Ptr(tree, "tree") + " " + Num(page));
  return extentsAccepted;
}

void RecordingAppShell::WriteApplicationCounters() { Record("WriteApplicationCounters"); }

void RecordingAppShell::SaveTableLayoutColumns() {
  // Recorded before the callback runs, so calls the callback makes come later in the list. An
  // empty std::function would throw when called, hence the test.
  Record("SaveTableLayoutColumns");
  if (onSaveTableLayoutColumns) onSaveTableLayoutColumns();
}

void RecordingAppShell::ShowTableLayout(CZarqDoc* doc, const PtrArray& objects, int page) {
  Record("ShowTableLayout " + Ptr(doc, "doc") + " " + Num(objects.GetCount()) + " " + Num(page));
}

void RecordingAppShell::HideTableLayout(CZarqDoc* doc) { Record("HideTableLayout " + Ptr(doc, "doc")); }
void RecordingAppShell::RestoreTableLayout(CZarqDoc* doc) { Record("RestoreTableLayout " + Ptr(doc, "doc")); }

void RecordingAppShell::RefreshTableLayout(CZarqDoc* doc, const PtrArray& changed) {
  Record("RefreshTableLayout " + Ptr(doc, "doc") + " " + Num(changed.GetCount()));
}

void RecordingAppShell::DestroyTableLayout(CZarqDoc* doc) { Record("DestroyTableLayout " + Ptr(doc, "doc")); }

void RecordingAppShell::ProblemSpotterModifiedChanged(CZarqDoc* doc, bool modified) {
  Record("ProblemSpotterModifiedChanged " + Ptr(doc, "doc") + " " + Num(modified));
}

void RecordingAppShell::ProblemSpotterViewsUpdated(CZarqDoc* doc) {
  Record("ProblemSpotterViewsUpdated " + Ptr(doc, "doc"));
}

// The document is only compared with null and never read, so the call may come while it is being
// torn down.
void RecordingAppShell::ProblemSpotterDocumentClosed(CZarqDoc* doc) {
  Record("ProblemSpotterDocumentClosed " + Ptr(doc, "doc"));
}
