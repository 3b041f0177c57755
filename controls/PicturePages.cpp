/*
 * Edits pictures on two property pages: one for a single picture, one for the list of pictures of
 * another object, where one can be marked as primary. Each page shows the file through a scratch
 * picture of its own, so a path being tried out changes the image without touching the document's
 * picture. Typed, browsed and dropped paths all end in TakePathInto, which checks the file, then
 * fills the fields and points the image control at it. m_lastPath remembers the path last taken
 * and stops the same text from being taken twice. The exchange methods tie the fields to the
 * properties, and the choice of the primary picture is written in CPicturesPage::OnApply.
 */
#include "controls/PicturePages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>

#include "controls/DialogBase.h"
#include "controls/PictureControls.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyTables.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/ImageCache.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"

namespace {

using Ids = PictureFieldIds;

std::u16string ItemText(const CDialogItems& items, int32_t id) {
  TextBuffer buffer;
  // The text may lie in the local buffer, so it is copied into the returned string.
  const char16_t* text = items.GetItemTextToBufferTrimmed(id, buffer);
  return text ? text : u"";
}

std::u16string FileTitleOf(const std::u16string& path) {
  if (path.empty()) return {};
  TextBuffer title;
  const char16_t* text = GetFileTitleFromPath(path.c_str(), title);
  return text ? text : u"";
}

// A path as typed, resolved against the document's folder.
std::u16string FullPathOf(const std::u16string& typed, const std::u16string& folder) {
  // An absolute path, an empty one, or any path without a document folder is returned as typed.
  if (typed.empty() || folder.empty() || !IsRelativePathW(typed.c_str())) return typed;
  TextBuffer full;
  // Only a result of 1 counts as resolved; on any other the typed text is kept and the file check
  // decides about it.
  if (ResolveRelativePath(folder.c_str(), typed.c_str(), full) == 1) return full.GetWideChars();
  return typed;
}

// The form the path field shows: relative to the document's folder unless
// the full path is to be kept.
std::u16string StoredFormOf(const std::u16string& full, const std::u16string& folder, bool preserve) {
  if (preserve || folder.empty()) return full;
  TextBuffer relative;
  // When no relative form can be made, the full path is stored even though it was not asked for.
  if (MakeRelativePath(folder.c_str(), full.c_str(), relative) == 1) return relative.GetWideChars();
  return full;
}

void TellUnreadable(const std::u16string& path, uint32_t result) {
  const char* pattern = GetDialogText(kPicturesPageTemplate, "msgUnreadablePicture");
  std::u16string text = Utf8ToU16(pattern && *pattern ? pattern : "The file '{0}' is not a picture that can be shown: {1}.");
  // A translated text may lack a placeholder; it is then shown without that part.
  const size_t at0 = text.find(u"{0}");
  if (at0 != std::u16string::npos) text.replace(at0, 3, path);
  const size_t at1 = text.find(u"{1}");
  if (at1 != std::u16string::npos) text.replace(at1, 3, Utf8ToU16(PictureReadResultText(result)));
  AppMessageBox(MB_OK | MB_ICONWARNING, text);
}

// The picture fields of both pages, into a two-column grid.
void AddPictureFields(wxWindow* parent, wxFlexGridSizer& grid) {
  struct Row {
    int32_t id;
    const char* label;
    long style;
  };
  // Without wxTE_PROCESS_ENTER the location field would send no wxEVT_TEXT_ENTER, which
  // BindPathFields relies on.
  const Row rows[] = {
      {Ids::kName, "&Name:", 0},
      {Ids::kRelative, "&Location:", wxTE_PROCESS_ENTER},
      {Ids::kFullPath, "Full path:", wxTE_READONLY},
      {Ids::kDate, "&Date:", 0},
      {Ids::kPlace, "Place:", wxTE_READONLY},
      {Ids::kSource, "Source:", wxTE_READONLY},
  };
  for (const Row& row : rows) {
    grid.Add(new wxStaticText(parent, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parent, row.id, wxEmptyString, wxDefaultPosition, wxSize(220, -1), row.style);
    grid.Add(edit, 1, wxEXPAND);
  }
  grid.Add(new wxStaticText(parent, wxID_ANY, "&Comments:"), 0, wxALIGN_TOP);
  grid.Add(new wxTextCtrl(parent, Ids::kComment, wxEmptyString, wxDefaultPosition, wxSize(220, 54), wxTE_MULTILINE), 1,
           wxEXPAND);
}

// The column beside the fields: the image, then the path options.
wxSizer* AddImageColumn(wxWindow* parent, bool withPrimary) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new CPictureControl(parent, Ids::kImage, wxDefaultPosition, wxSize(160, 160)), 0, wxALIGN_CENTER_HORIZONTAL);
  column->Add(new wxButton(parent, Ids::kBrowse, "&Browse Picture..."), 0, wxEXPAND | wxTOP, 6);
  column->Add(new wxCheckBox(parent, Ids::kPreserve, "&Preserve full path"), 0, wxTOP, 6);
  // Being primary is a matter of an object's picture list, so the page of a single picture leaves
  // the box out.
  if (withPrimary) column->Add(new wxCheckBox(parent, Ids::kPrimary, "Se&t As Primary Picture"), 0, wxTOP, 4);
  return column;
}

// Where the page's edit of the path goes, shared by both pages.
struct PathEdit {
  CDialogItems& items;
  CPictureBase& shown;
  // Refers to the page's m_lastPath, so the path taken here is known when the field next loses the
  // focus.
  std::u16string& lastPath;
  std::u16string folder;
};

// True when the path was taken, an empty one included; false leaves the name, the full path and
// the image as they were.
bool TakePathInto(PathEdit edit, const std::u16string& path) {
  CDialogItems& items = edit.items;
  const bool preserve = items.IsItemChecked(Ids::kPreserve) != 0;
  const std::u16string full = FullPathOf(path, edit.folder);
  // An empty path means no file and must be handled before the check, which reports an empty path
  // as an error.
  if (full.empty()) {
    items.SetItemTextWide(Ids::kFullPath, u"");
    edit.lastPath.clear();
    SetControlPicturePath(items.GetItem(Ids::kImage), u"");
    return true;
  }
  const uint32_t result = CheckPictureFile(full);
  if (result != 0) {
    // The fields stay with the file they had.
    items.SetItemTextWide(Ids::kRelative, edit.lastPath.c_str());
    // Comes after the field is restored: after Enter the field still has the focus, the message
    // box takes it away, and TakePath runs again. It then finds the text equal to m_lastPath and
    // returns without a second message.
    TellUnreadable(full, result);
    return false;
  }
  // A name that was the old file's title follows the new file.
  const std::u16string name = ItemText(items, Ids::kName);
  // Uses the previous path, so lastPath must not be updated before this point. A name equal to the
  // old file's title is replaced, while a name the user made up stays.
  const std::u16string oldTitle = FileTitleOf(FullPathOf(edit.lastPath, edit.folder));
  if (name.empty() || name == oldTitle) items.SetItemTextWide(Ids::kName, FileTitleOf(full).c_str());
  const std::u16string stored = StoredFormOf(full, edit.folder, preserve);
  items.SetItemTextWide(Ids::kRelative, stored.c_str());
  items.SetItemTextWide(Ids::kFullPath, full.c_str());
  // Must equal the text now in the field before FocusItem moves the focus, because leaving the
  // field takes its text again and an equal text ends there.
  edit.lastPath = stored;
  SetControlPicturePath(items.GetItem(Ids::kImage), full.c_str());
  items.FocusItem(Ids::kName);
  return true;
}

// A null record gives an empty path and so a blank image. The reads of the file shown before are
// dropped.
void ShowFileOf(CPictureBase& shown, CDialogItems& items, CPictureBase* record) {
  shown.SetPath(record ? record->GetFullPath().c_str() : u"");
  SetControlPictureCancel(items.GetItem(Ids::kImage), &shown);
}

std::u16string ChooseFile(wxWindow* parent) {
  // The extensions are listed in both cases for systems where file names are case-sensitive.
  wxFileDialog chooser(parent, "Browse Picture", wxEmptyString, wxEmptyString,
                       "Pictures (*.jpg;*.jpeg;*.png;*.bmp)|*.jpg;*.jpeg;*.png;*.bmp;*.JPG;*.JPEG;*.PNG;*.BMP|All files|*",
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return {};
  return FromWxString(chooser.GetPath());
}

// Files dropped on a page.
template <class Page>
class PageDrop final : public wxFileDropTarget {
 public:
  explicit PageDrop(Page& page) : m_page(page) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    // Several files may be dropped at once, but only the first is used. The answer tells the
    // source whether the drop was accepted.
    return !files.empty() && m_page.DropFile(FromWxString(files[0]));
  }

 private:
  Page& m_page;
};

std::unique_ptr<CPicture> MakeShown(CZarqObject& owner) {
  // Gets a document but is put into no list, so the document's own pictures do not change with it.
  auto shown = std::make_unique<CPicture>();
  // The scratch picture reads through the document's picture cache.
  shown->SetOwnerDocument(owner.GetOwnerDocument());
  return shown;
}

}  // namespace

// Zero means the file can be read; other values are codes that TellUnreadable turns into text.
uint32_t CheckPictureFile(const std::u16string& fullPath) {
  if (fullPath.empty()) return 2;
  ImageLoadRequest request;
  // The result code is all that is wanted here, and the request is thrown away afterwards.
  request.decode.makeImage = false;
  return LoadImageFile(fullPath.c_str(), request);
}

// ---------------------------------------------------------------------------
// General

CPictureGeneralPage::CPictureGeneralPage(void* view, CZarqObject& picture)
    : CObjectPropertyPage(view, picture, kPictureGeneralTemplate), m_shown(MakeShown(picture)) {}

// m_shown is destroyed as a member right after this body, while the child windows live until the
// window base class is destroyed. Without this call the image control would point to a deleted
// picture in between.
CPictureGeneralPage::~CPictureGeneralPage() {
  // The image control goes with the page before the scratch picture.
  if (wxWindow* image = GetItem(Ids::kImage)) SetControlPicture(image, nullptr);
}

CPictureBase& CPictureGeneralPage::Shown() const { return *m_shown; }

namespace {

// The path field takes its text when the user leaves it or presses Enter;
// Browse hands the chosen file on. Both pages bind them alike.
void BindPathFields(wxWindow& page, wxWindow* path, const std::function<void()>& pathTyped,
                    const std::function<void(const std::u16string&)>& fileChosen) {
  // Copies the function, since the bindings outlive this call and its reference parameters. Skip
  // passes the focus event on to the native field, which needs it to leave the edit properly.
  auto taken = [pathTyped](wxEvent& event) {
    pathTyped();
    event.Skip();
  };
  if (path) {
    path->Bind(wxEVT_KILL_FOCUS, taken);
    path->Bind(wxEVT_TEXT_ENTER, taken);
  }
  page.Bind(wxEVT_BUTTON, [&page, fileChosen](wxCommandEvent&) {
    const std::u16string chosen = ChooseFile(&page);
    // An empty string means that the chooser was cancelled, and the page stays as it is.
    if (!chosen.empty()) fileChosen(chosen);
  }, Ids::kBrowse);
}

}  // namespace

void CPictureGeneralPage::CreateControls() {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1, 1);
  AddPictureFields(this, *grid);
  top->Add(grid, 1, wxEXPAND | wxALL, 8);
  top->Add(AddImageColumn(this, false), 0, wxALL, 8);
  SetSizer(top);
  // Follows AddPictureFields, because GetItem has to find the path field.
  BindPathFields(*this, GetItem(Ids::kRelative), [this] { TakePath(ItemText(*this, Ids::kRelative)); },
                 [this](const std::u16string& chosen) { TakePath(chosen); });
}

bool CPictureGeneralPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  auto* picture = dynamic_cast<CPictureBase*>(&GetObject());
  // Read after the base class has run, so that it holds the text the field starts with and leaving
  // the field unchanged takes nothing.
  m_lastPath = ItemText(*this, Ids::kRelative);
  ShowFileOf(*m_shown, *this, picture);
  return true;
}

void CPictureGeneralPage::DoExchange(ExchangeContext&) {
  ExchangeControl(Ids::kRelative, kPicturePropRelative, kBindTrim);
  // The full path is displayed without being bound for editing; the location above is the editable
  // form.
  ShowPropertyInDlgItem(Ids::kFullPath, kPicturePropPath);
  ExchangeCheckBox(Ids::kPreserve, kPicturePropPreserve);
  ExchangeControl(Ids::kName, kPicturePropName, kBindTrim);
  ExchangeControl(Ids::kDate, kPicturePropDate, kBindTrim);
  ExchangeControl(Ids::kPlace, kPicturePropPlace, -1);
  ExchangeControl(Ids::kSource, kPicturePropSource, -1);
  ExchangeControl(Ids::kComment, kPicturePropComment, 0);
}

bool CPictureGeneralPage::TakePath(const std::u16string& path) {
  // The field reports each loss of focus, changed or not; this saves reading the file again.
  if (path == m_lastPath) return true;
  auto* picture = dynamic_cast<CPictureBase*>(&GetObject());
  return TakePathInto(PathEdit{*this, *m_shown, m_lastPath, picture ? picture->GetDocumentFolder() : u""}, path);
}

// ---------------------------------------------------------------------------
// Pictures

CPicturesPage::CPicturesPage(void* view, CZarqObject& object)
    : CRecordListPage(view, object, kPicturesPageTemplate, kPropPictures), m_shown(MakeShown(object)) {
  const PtrArray& primary = object.GetPrimarySlot();
  // Just the page's choice, not owned. The object's primary slot stays as it is until OnApply.
  m_primary = primary.IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(primary.GetAt(0));
}

// As on the general page, the control must let go of m_shown before it is destroyed.
CPicturesPage::~CPicturesPage() {
  if (wxWindow* image = GetItem(Ids::kImage)) SetControlPicture(image, nullptr);
}

CPictureBase& CPicturesPage::Shown() const { return *m_shown; }

void CPicturesPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGridAndButtons(this, *top, 110);
  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1, 1);
  AddPictureFields(this, *grid);
  lower->Add(grid, 1, wxEXPAND | wxALL, 6);
  lower->Add(AddImageColumn(this, true), 0, wxALL, 6);
  top->Add(lower, 1, wxEXPAND);
  SetSizer(top);
  // A typed path without a current record is ignored, whereas a chosen file goes through DropFile,
  // which makes a record for it if needed.
  BindPathFields(*this, GetItem(Ids::kRelative), [this] {
    if (GetCurrentRecord()) TakePath(ItemText(*this, Ids::kRelative));
  }, [this](const std::u16string& chosen) { DropFile(chosen); });
  // Changes m_primary and nothing in the document. Clearing the box matters only on the picture
  // that is the choice; on another one the choice stays.
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    IRuntimeObject* current = GetCurrentRecord();
    if (!current) return;
    if (event.IsChecked()) m_primary = current;
    else if (m_primary == current) m_primary = nullptr;
  }, Ids::kPrimary);
  // The window takes ownership of the drop target, so the page reference inside it does not
  // outlive the page.
  SetDropTarget(new PageDrop<CPicturesPage>(*this));
}

bool CPicturesPage::OnInitDialog() {
  const bool done = CRecordListPage::OnInitDialog();
  ShowCurrent();
  return done;
}

void CPicturesPage::ShowCurrent() {
  auto* record = dynamic_cast<CPictureBase*>(GetCurrentRecord());
  // Takes the text from the field, so the fields must already show the record.
  m_lastPath = record ? ItemText(*this, Ids::kRelative) : u"";
  ShowFileOf(*m_shown, *this, record);
  IRuntimeObject* first = WorkingList().IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(WorkingList().GetAt(0));
  // Without a valid choice the first picture counts as primary for display. With pictures A and B
  // and no choice, the box is checked on A; the same happens when B was chosen and then removed.
  // m_primary itself is not changed.
  IRuntimeObject* primary = m_primary && WorkingList().Find(m_primary) >= 0 ? m_primary : first;
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(Ids::kPrimary))) {
    box->SetValue(record && record == primary);
    box->Enable(record != nullptr && !IsReadOnly());
  }
}

void CPicturesPage::ExchangeRecord(ExchangeContext& context) {
  ExchangeControl(Ids::kName, kPicturePropName, kBindTrim);
  ExchangeControl(Ids::kRelative, kPicturePropRelative, kBindTrim);
  ShowPropertyInDlgItem(Ids::kFullPath, kPicturePropPath);
  ExchangeCheckBox(Ids::kPreserve, kPicturePropPreserve);
  ExchangeControl(Ids::kDate, kPicturePropDate, kBindTrim);
  ExchangeControl(Ids::kPlace, kPicturePropPlace, -1);
  ExchangeControl(Ids::kSource, kPicturePropSource, -1);
  ExchangeControl(Ids::kComment, kPicturePropComment, 0);
  // On loading, the image and m_lastPath follow the new record, and this has to wait until the
  // fields are filled.
  if (!context.IsSaving()) ShowCurrent();
}

// Tests the record's values, not the fields, so the fields must have been stored first. The first
// missing value stops it and gets the focus.
bool CPicturesPage::ValidateRecord(CZarqObject& record) {
  auto* picture = dynamic_cast<CPictureBase*>(&record);
  if (!picture) return true;
  if (picture->GetName().empty()) {
    const char* text = GetDialogText(kPicturesPageTemplate, "msgPictureNoName");
    AppMessageBox(MB_OK | MB_ICONWARNING, Utf8ToU16(text && *text ? text : "Please give the picture a name."));
    FocusItem(Ids::kName);
    return false;
  }
  if (picture->GetStoredPath().empty()) {
    const char* text = GetDialogText(kPicturesPageTemplate, "msgPictureNoFile");
    AppMessageBox(MB_OK | MB_ICONWARNING, Utf8ToU16(text && *text ? text : "Please give the location of the picture's file."));
    FocusItem(Ids::kRelative);
    return false;
  }
  return true;
}

bool CPicturesPage::OnApply() {
  if (IsReadOnly()) return true;
  // The choice is looked up in the object's own list below, so the edited list must be applied
  // first.
  if (!Apply()) return false;
  CZarqObject& object = GetObject();
  PtrArray* pictures = object.GetReferenceList(kRefSlotPictures);
  IRuntimeObject* primary = m_primary && pictures && pictures->Find(m_primary) >= 0 ? m_primary : nullptr;
  const PtrArray& before = object.GetPrimarySlot();
  // Compared with the new choice so that nothing is noted when nothing changed. If A was primary
  // and has been removed from the list, `primary` is null and differs from A, so the slot is
  // rewritten without one.
  IRuntimeObject* was = before.IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(before.GetAt(0));
  // A removed primary picture leaves no primary behind.
  if (primary == was && (!was || (pictures && pictures->Find(was) >= 0))) return true;
  // Noted while the object still has its old list and primary.
  NoteObjectChange(&object);
  PropertyValue value;
  value.SetListWithPrimary(pictures, primary);
  object.SetProperty(kPropPictures, value, 0);
  return true;
}

const ColumnDef* CPicturesPage::GridColumns() const {
  // The grid tells the pictures apart by name and file.
  static const ColumnDef kColumns[] = {
      {kPicturePropName, 0x310000B4}, {kPicturePropRelative, 0x31000140}, {kPicturePropDate, 0x31000064}, {0, 0}};
  return kColumns;
}

bool CPicturesPage::TakePath(const std::u16string& path) {
  if (path == m_lastPath) return true;
  // The folder comes from the scratch picture, which belongs to the document whichever record is
  // current.
  return TakePathInto(PathEdit{*this, *m_shown, m_lastPath, m_shown->GetDocumentFolder()}, path);
}

bool CPicturesPage::DropFile(const std::u16string& path) {
  if (IsReadOnly()) return false;
  // Checked before a record is made, so an unreadable file leaves no empty record in the list.
  const uint32_t result = CheckPictureFile(path);
  if (result != 0) {
    TellUnreadable(path, result);
    return false;
  }
  // With a current record the dropped file replaces that picture's file; a new record is made only
  // when there is none.
  if (!GetCurrentRecord()) NewRecord();
  // NewRecord may leave no current record, and then there is nothing to give the file to.
  if (!GetCurrentRecord()) return false;
  return TakePath(path);
}

// ---------------------------------------------------------------------------
// The factory's part

CPropertyPageBase* MakePicturesPage(void* view, IRuntimeObject& object) {
  auto* owner = dynamic_cast<CZarqObject*>(&object);
  // Pictures have no pictures of their own.
  if (!owner || owner->GetTypeCode() == kTypePicture) return nullptr;
  return new CPicturesPage(view, *owner);
}

int AddPicturePropertyPages(void* sheet, CZarqObject& picture, bool) {
  // The cast from void is unchecked: the caller must pass a pointer to exactly CPropertySheetBase,
  // not to a derived class or another base.
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  s.AddPageTranslated(new CPictureGeneralPage(nullptr, picture));
  s.AddSourcePagesWithReferences(nullptr, picture);
  // Counted from the sheet, because AddSourcePagesWithReferences does not report here how many
  // pages it added.
  return s.GetPageCount() - before;
}
