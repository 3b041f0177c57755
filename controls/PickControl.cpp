/*
 * Runs a combo box that picks the object a property refers to. BindProperty reads the property and
 * sets the reference; the list is filled only when it drops down, with the candidates by name, the
 * owner's marked objects and command rows. Choosing a row, typing a name and the commands all
 * change m_reference, which the parent reads back, as nothing here writes the property. Objects
 * are held through handles that ask the document again at each Get. Live controls share one list,
 * so an object made in one makes the others refill and is kept while another refers to it.
 */
#include "controls/PickControl.h"

#include <wx/menu.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <string>
#include <utility>

#include "controls/EditW.h"
#include "controls/Fonts.h"
#include "controls/Menus.h"
#include "controls/PickDialog.h"
#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/ObjectFactory.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "objects/records/SourceCitations.h"

namespace {

// Holds the live controls: the constructor adds each one and the destructor takes it out.
// CreateObject, RunNewNamed and IsReferencedElsewhere walk it.
std::vector<CPickControl*>& OpenList() {
  static std::vector<CPickControl*> controls;
  return controls;
}

// Gives null for a null object and for one that is not a document object, so callers test only the
// result.
CDocObject* AsDocObject(IRuntimeObject* object) {
  return object ? static_cast<CDocObject*>(object->QueryKind(kKindDocObject)) : nullptr;
}

std::u16string NameOf(IRuntimeObject* object) {
  CDocObject* doc = AsDocObject(object);
  return doc ? doc->GetPropertyText(kPropName).ToWide() : std::u16string();
}

// The object a reference value carries: the object, or the first (or
// primary) object of a list of references.
IRuntimeObject* ReferencedObjectOf(const PropertyValue& value) {
  if (IRuntimeObject* object = value.GetObject()) return object;
  // In a list of references the primary one wins; the first entry counts only when there is no
  // primary.
  if (value.GetKindWord() & kPvPrimaryFlag)
    if (IRuntimeObject* primary = value.GetPrimary()) return primary;
  const PtrArray* list = value.GetObjectList();
  return list && !list->IsEmpty() ? static_cast<IRuntimeObject*>(list->GetAt(0)) : nullptr;
}

std::string PackedUtf8(const char* packed) {
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// The second text of a row (property 5: a place's address, a source's
// summary).
constexpr int32_t kPickSecondTextProperty = 5;

// The sheet of an object, under the control's window.
int ShowSheet(IRuntimeObject* object, uint32_t flags, wxWindow* near) {
  auto* zarq = object ? static_cast<CZarqObject*>(object->QueryKind(kKindZarqObject)) : nullptr;
  if (!zarq) return kNoPropertySheet;
  wxWindow* parent = near ? wxGetTopLevelParent(near) : nullptr;
  return zarq->ShowProperties(flags, parent, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

bool IsObjectInDocument(CGlobal& document, const IRuntimeObject* object) {
  // Looks the address up in the document's three object lists. PickObjectHandle::Get asks this
  // before it touches the object, since the object may have been deleted.
  if (!object) return false;
  return document.DrawnObjects().Find(object) >= 0 || document.OtherObjects().Find(object) >= 0 ||
         document.RemainingObjects().Find(object) >= 0;
}

// The type code is read now, while the object is known to exist; Get compares it later.
void PickObjectHandle::Set(CGlobal* document, IRuntimeObject* object) {
  m_document = document;
  m_object = object;
  m_type = object ? object->GetTypeCode() : 0;
}

IRuntimeObject* PickObjectHandle::Get() const {
  // The order matters: only an address the document still lists may be followed to read its type.
  if (!m_object || !m_document || !IsObjectInDocument(*m_document, m_object)) return nullptr;
  // An address the document lists for an object of another type is a new
  // object that took the place of the one this handle knew.
  return m_object->GetTypeCode() == m_type ? m_object : nullptr;
}

// ---------------------------------------------------------------------------
// Making and ending

CPickControl::CPickControl(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos, const wxSize& size)
    : CComboBase(parent, id, (style & 3) ? (style & ~CBS_SORT) : ((style & ~CBS_SORT) | CBS_DROPDOWN), pos, size),
      m_ownFont(GetFont()) {
  // The base was given the style without CBS_SORT, because FillList adds the rows in the order
  // they should have, and with CBS_DROPDOWN where the two low bits named no type.
  OpenList().push_back(this);
}

CPickControl::~CPickControl() {
  // Comes first because it still needs the document and the list of created objects.
  RemoveUnusedCreations();
  auto& list = OpenList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  ReleaseFonts();
}

const std::vector<CPickControl*>& CPickControl::OpenControls() { return OpenList(); }

// Gives up the one count BindProperty took. Clearing the pointer makes a second call do nothing.
void CPickControl::ReleaseFonts() {
  if (m_fonts) m_fonts->Release();
  m_fonts = nullptr;
}

// ---------------------------------------------------------------------------
// Binding

CGlobal* CPickControl::GetDocument() const { return m_document; }

IRuntimeObject* CPickControl::GetBoundObject() const {
  // An object that was not in the document when it was bound (a new one
  // its sheet is filling) lives as long as its sheet, which owns this
  // control; one that was must still be there.
  if (!m_boundInDocument) return static_cast<IRuntimeObject*>(const_cast<void*>(m_bound.Key()));
  // Becomes null once the bound object has left the document, and the commands that test it then
  // do nothing.
  return m_bound.Get();
}

// Reference, flag, kind and the right to create are reset before the checks, so an early return
// leaves none of them from the previous binding.
void CPickControl::BindProperty(IRuntimeObject* object, int32_t propertyId) {
  CDocObject* doc = AsDocObject(object);
  m_document = doc ? doc->GetOwnerDocument() : nullptr;
  m_bound.Set(m_document, object);
  m_boundInDocument = m_document && IsObjectInDocument(*m_document, object);
  m_propertyId = propertyId;
  m_reference.Reset();
  m_flagged.Reset();
  m_kind = 0;
  m_canCreate = false;
  // The fonts are fetched once and kept over later bindings. The shared global set is retained
  // here because ReleaseFonts releases one count whichever set was taken.
  if (m_document && !m_fonts) {
    const std::string face = m_document->GetPropertyText(CGlobal::kPropFont).ToUtf8();
    if (!face.empty()) {
      m_fonts = GetFaceFonts(face);
    } else if ((m_fonts = GetGlobalFaceFonts())) {
      m_fonts->Retain();
    }
  }
  auto* zarq = object ? static_cast<CZarqObject*>(object->QueryKind(kKindZarqObject)) : nullptr;
  const CCollection* collection = zarq ? zarq->GetCollection() : nullptr;
  const CPropertyDef* definition = collection ? collection->GetDefinition(propertyId) : nullptr;
  // Only a property that refers to objects can be picked.
  if (!m_document || !definition || !definition->IsReference()) {
    Enable(false);
    return;
  }
  Enable(true);
  m_kind = definition->GetReferencedKind();
  // A name given through SetKindDisplayName goes before the collection's own.
  if (!m_kindNameGiven) {
    const CCollection* referenced = m_document->GetCollection(m_kind);
    const char* name = referenced ? referenced->GetSingularDisplayName() : nullptr;
    m_kindName = name ? name : "";
  }
  PropertyValue value;
  object->GetProperty(propertyId, value, 0);
  IRuntimeObject* referenced = ReferencedObjectOf(value);
  // A reference to an object outside the document is ignored and the field stays empty. For a
  // computed value the object is remembered in m_flagged as well, which ApplyFont shows in italics
  // while it is still the reference.
  if (referenced && IsObjectInDocument(*m_document, referenced)) {
    m_reference.Set(m_document, referenced);
    if (value.IsComputed()) m_flagged.Set(m_document, referenced);
  }
  // Drawn objects come from the diagram, and an abstract kind names no
  // class to make.
  m_canCreate = Edit() != nullptr && m_kind != kPickDrawnKind && m_kind < 256;
  MarkListUnfilled();
  SetTextW(u"");
  ShowReference();
}

// The list is marked unfilled because the command rows contain this name. An empty text lets the
// next BindProperty take the collection's name again; until then the name is empty.
void CPickControl::SetKindDisplayName(const std::string& utf8) {
  m_kindNameGiven = !utf8.empty();
  m_kindName = utf8;
  MarkListUnfilled();
}

// With `resolve`, text still waiting in the field is settled first: a known name becomes the
// reference and an unknown one makes a new object, so this call can change the document. Neither
// case notifies the parent, which is the one asking.
IRuntimeObject* CPickControl::GetReferencedObject(bool resolve) {
  if (resolve && GetBoundObject()) {
    std::u16string newName;
    if (IRuntimeObject* found = ResolveTypedName(&newName)) {
      SetReference(found, false);
    } else if (!newName.empty() && m_canCreate) {
      CreateObject(newName);
      ShowReference();
    }
  }
  return m_reference.Get();
}

// Created objects that have been deleted since are left out, as their handles give null.
std::vector<IRuntimeObject*> CPickControl::GetCreatedObjects() const {
  std::vector<IRuntimeObject*> out;
  for (const PickObjectHandle& handle : m_created)
    if (IRuntimeObject* object = handle.Get()) out.push_back(object);
  return out;
}

// Drops the rows and leaves the refilling to the next drop-down, so marking several times costs
// little.
void CPickControl::MarkListUnfilled() {
  EmptyItems();
  m_listFilled = false;
}

// ---------------------------------------------------------------------------
// The list

void CPickControl::FillOnDropDown(bool keep) {
  if (!m_listFilled && GetBoundObject()) FillList();
  CComboBase::FillOnDropDown(keep);
}

// Builds the rows in stages whose order matters: sorted objects, second texts for namesakes,
// marked objects on top, command rows, and last the selection.
void CPickControl::FillList() {
  m_listFilled = true;
  CGrid& grid = Grid();
  while (grid.GetColumnCount() < 2) AddColumn(kGridBestFitWidth);
  IRuntimeObject* bound = GetBoundObject();
  PtrArray objects;
  m_document->CollectObjectsOfType(m_kind, objects);

  // The rows go in sorted: the names' collation keys are made once, in one
  // arena, and the rows are added in their order (the grid's own sort would
  // make the same keys again through its notifications).
  struct Entry {
    IRuntimeObject* object;
    std::string name;  // UTF-8
    // An offset and not a pointer, because the arena moves when it grows. Pointers are made only
    // in the sort, when the arena is complete.
    size_t key = 0;
    int32_t keyLength = 0;
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(objects.GetCount()));
  std::vector<uint8_t> arena;
  uint8_t small[256];
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    CDocObject* doc = AsDocObject(object);
    // The bound object is left out, so it cannot be picked as its own reference.
    if (!doc || object == bound) continue;
    const std::u16string name = doc->GetPropertyText(kPropName).ToWide();
    Entry entry{object, U16ToUtf8(name)};
    // The size returned counts one closing byte that is not kept: a result of 12 means a key of 11
    // bytes.
    int32_t size = MakeSortKeyW(small, sizeof small, name.c_str());
    if (size == 1 && !name.empty()) {
      // Too long for the small buffer: measured, then made in the arena.
      size = MakeSortKeyW(nullptr, 0, name.c_str());
      const size_t at = arena.size();
      // Room for the closing byte too, which is cut off again below. With the arena at 300 and a
      // size of 420 it grows to 720 and shrinks to 719, where the next key starts.
      arena.resize(at + static_cast<size_t>(std::max(size, 1)));
      MakeSortKeyW(arena.data() + at, size, name.c_str());
      arena.resize(at + static_cast<size_t>(std::max(size - 1, 0)));
      entry.key = at;
    } else {
      entry.key = arena.size();
      arena.insert(arena.end(), small, small + std::max(size - 1, 0));
    }
    entry.keyLength = std::max(size - 1, 0);
    entries.push_back(std::move(entry));
  }
  // Stable, so objects with equal names keep the document's order.
  std::stable_sort(entries.begin(), entries.end(), [&arena](const Entry& a, const Entry& b) {
    GridSortRecord record;
    record.key1 = GridSortKey{arena.data() + a.key, a.keyLength, false};
    record.key2 = GridSortKey{arena.data() + b.key, b.keyLength, false};
    return GridDefaultCompare(0, 0, record) < 0;
  });
  for (const Entry& entry : entries) {
    const std::string second = AsDocObject(entry.object)->GetPropertyText(kPickSecondTextProperty).ToUtf8();
    const char* texts[] = {entry.name.c_str(), second.c_str()};
    // The row's data is the object's address. SelectReferenceRow finds the row by it and
    // OnRowChosen turns it back into the object.
    grid.AddRowTexts(texts, 2, reinterpret_cast<uintptr_t>(entry.object));
  }
  // Has to run before the other rows are added: it relies on the names being sorted and on each
  // row's data being an object, which is not so for command rows.
  MarkAmbiguousRows();

  // The owner's marked objects first, in its order.
  CComboEvent ask;
  // The answer comes back as a pointer to the owner's array, or 0 for none. The call goes straight
  // to the base, past this class's own SendToParent.
  ask.code = kPickNoticeMarkedObjects;
  ask.value = GetId();
  const auto* marked = reinterpret_cast<const PtrArray*>(CComboBase::SendToParent(ask));
  int32_t at = 0;
  if (marked) {
    for (void* item : *marked) {
      auto* object = static_cast<IRuntimeObject*>(item);
      // The array comes from outside, so each entry is checked against the document before use.
      if (!object || object == bound || !IsObjectInDocument(*m_document, object)) continue;
      const std::string name = U16ToUtf8(NameOf(object));
      const std::string second = AsDocObject(object)->GetPropertyText(kPickSecondTextProperty).ToUtf8();
      const char* texts[] = {name.c_str(), second.c_str(), nullptr};
      GridRowDesc desc;
      desc.mask = kGridRowDescTexts | kGridRowDescCheck | kGridRowDescData | kGridRowDescIndex;
      desc.texts = texts;
      // The check is what PrepareCell looks at to draw the row in italics.
      desc.check = 1;
      desc.data = reinterpret_cast<uintptr_t>(object);
      // Counting up from 0 puts these rows above the sorted ones in the owner's order. A marked
      // object of the picked kind keeps its sorted row as well.
      desc.index = at++;
      grid.AddRow(&desc);
    }
  }

  // The command rows.
  auto command = [&](const char* key, uintptr_t code, int32_t index) {
    const std::string text = U16ToUtf8(CommandText(key, true));
    const char* texts[] = {text.c_str(), ""};
    grid.AddRowTexts(texts, 2, code, index);
  };
  if (IsListMode()) command("ObjectNone0", kPickRowNone, 0);
  command("ObjectPick0", kPickRowPick, -1);
  if (Edit()) command("ObjectEdit0", kPickRowEdit, -1);
  if (m_canCreate) command("ObjectNew0", kPickRowNew, -1);
  // Only now, since rows inserted at the top move the ones below them.
  SelectReferenceRow();
  GridWindow().Refresh();
}

void CPickControl::MarkAmbiguousRows() {
  // Sorted by name, equal names stand together: each run of them is
  // compared pair by pair, and objects that share the second text as well
  // show their identifiers instead.
  CGrid& grid = Grid();
  const int32_t rows = grid.GetRowCount();
  // Counted over the whole list and not per run, which bounds the work: a run of 4 equal names
  // alone takes 1 + 2 + 3 = 6 comparisons. Past the limit each later row of a run is marked at its
  // first comparison.
  int32_t comparisons = 0;
  std::vector<char> ambiguous;
  // One buffer for each text in use at the same time, so that fetching the next name cannot
  // overwrite the one it is compared with.
  TextBuffer nameA, nameB, secondA, secondB;
  for (int32_t first = 0; first < rows;) {
    const char* name = grid.GetCellText(first, 0, nameA);
    if (!name) name = "";
    int32_t end = first + 1;
    for (const char* next; end < rows; ++end) {
      next = grid.GetCellText(end, 0, nameB);
      if (!EqualPackedTexts(next ? next : "", name)) break;
    }
    if (end - first > 1) {
      ambiguous.assign(static_cast<size_t>(end - first), 0);
      for (int32_t b = first + 1; b < end; ++b) {
        const std::string secondOfB = PackedUtf8(grid.GetCellText(b, 1, secondB));
        for (int32_t a = first; a < b; ++a) {
          // Past the limit the object is ambiguous without looking further.
          if (++comparisons > kPickNameComparisonLimit) {
            ambiguous[static_cast<size_t>(b - first)] = 1;
            break;
          }
          if (PackedUtf8(grid.GetCellText(a, 1, secondA)) == secondOfB) {
            ambiguous[static_cast<size_t>(a - first)] = 1;
            ambiguous[static_cast<size_t>(b - first)] = 1;
          }
        }
      }
      // Done after the whole run is compared, because the identifiers replace the very second
      // texts the comparison reads.
      for (int32_t row = first; row < end; ++row) {
        if (!ambiguous[static_cast<size_t>(row - first)]) continue;
        const auto* doc = AsDocObject(reinterpret_cast<IRuntimeObject*>(grid.GetRowData(row)));
        if (GridRow* record = grid.GetRowRecord(row); record && doc) grid.SetCellText(*record, 1, doc->GetKeyText());
      }
    }
    first = end;
  }
}

// Selects the row of the current reference, or none (-1) when there is no reference or it has no
// row.
void CPickControl::SelectReferenceRow() {
  IRuntimeObject* reference = m_reference.Get();
  const int32_t row =
      reference ? Grid().FindRowByData([](uintptr_t data, uintptr_t wanted) { return data == wanted; },
                                       reinterpret_cast<uintptr_t>(reference))
                : -1;
  // The list may be filled by the first key the user types: what the field
  // holds, and where the caret is, stay as they are.
  const std::u16string text = GetTextW();
  long from = 0, to = 0;
  if (Edit()) Edit()->GetSelection(&from, &to);
  // While this is set, SendToParent drops the text and selection notices that the control's own
  // changes cause; without it they would be taken for typing or a choice.
  m_inCommand = true;
  SetCurSel(row);
  if (GetTextW() != text) {
    SetTextW(text);
    if (Edit()) Edit()->SetSelection(from, to);
  }
  m_inCommand = false;
}

std::u16string CPickControl::CommandText(const char* key, bool withAccelerator) const {
  const char* accelerator = nullptr;
  const char* text = GetMenuItemTextAndHint(key, &accelerator);
  std::u16string wide = Utf8ToU16(text ? text : "");
  StripMenuMarkup(wide, kStripKeepPlaceholder);
  const std::u16string name = Utf8ToU16(m_kindName);
  // The search goes on behind the inserted name, so a name that itself contains {0} is not
  // replaced again and the loop ends.
  for (size_t at = wide.find(u"{0}"); at != std::u16string::npos; at = wide.find(u"{0}", at + name.size()))
    wide.replace(at, 3, name);
  // The shortcut follows in brackets, as a grid row has no accelerator column: "New {0}" with the
  // kind "Place" and "Ctrl+N" would read "New Place   (Ctrl+N)".
  if (withAccelerator && accelerator && *accelerator) wide += u"   (" + Utf8ToU16(accelerator) + u")";
  return wide;
}

void CPickControl::PrepareCell(int32_t code, GridCellContext& cell) {
  if (code != kGridCellDataPrepare || !cell.row) return;
  const uintptr_t data = cell.row->data;
  // Data in this range is a command code and not an address; such rows are drawn bold.
  if (data >= kPickRowNew && data <= kPickRowClear) {
    cell.bold = true;
    return;
  }
  if (cell.row->Check() && cell.painter) {
    cell.painter->font = nullptr;
    cell.painter->SetItalic();
  }
}

// ---------------------------------------------------------------------------
// The reference

void CPickControl::ShowReference() {
  IRuntimeObject* reference = m_reference.Get();
  std::u16string text;
  if (reference) {
    text = NameOf(reference);
    // In list mode a reference without a name shows its display name. Otherwise the text stays
    // empty, which ResolveTypedName reads as "keep the reference".
    if (text.empty() && IsListMode()) text = Utf8ToU16(AsDocObject(reference)->GetDisplayName());
  }
  m_inCommand = true;
  SetTextW(text);
  m_inCommand = false;
  // The shown text is recorded as not typed, so that ResolveTypedName does not take the name of an
  // object deleted later for a wish to make a new one.
  m_typed = text;
  m_typedByUser = false;
  ApplyFont(false);
}

// The control's own font means text still being typed; the underlined one means the field shows
// the settled state, with italics for a computed reference.
void CPickControl::ApplyFont(bool typing) {
  if (typing || !m_fonts) {
    SetFaceFont(m_ownFont);
    return;
  }
  IRuntimeObject* reference = m_reference.Get();
  const bool flagged = reference && reference == m_flagged.Get();
  SetFaceFont(flagged ? m_fonts->GetTextFontUnderlinedItalic() : m_fonts->GetTextFontUnderlined());
}

void CPickControl::SetReference(IRuntimeObject* object, bool notify) {
  IRuntimeObject* before = m_reference.Get();
  // An object the document does not list counts as none. This precedes the comparison below, so
  // such an object is not reported as a change when there was no reference before.
  if (object && (!m_document || !IsObjectInDocument(*m_document, object))) object = nullptr;
  m_reference.Set(m_document, object);
  ShowReference();
  if (notify && before != object) {
    CComboEvent changed;
    changed.code = CBN_SELCHANGE;
    // Sent through the base, because this class's version would take it for a row choice or drop
    // it while m_inCommand is set.
    CComboBase::SendToParent(changed);
  }
}

// Finds the object the field's text stands for without changing anything. Null with `newName`
// filled means the name is unknown and could be given to a new object; null with it empty means
// there is nothing to resolve.
IRuntimeObject* CPickControl::ResolveTypedName(std::u16string* newName) {
  if (newName) newName->clear();
  IRuntimeObject* bound = GetBoundObject();
  if (!bound || !m_document) return nullptr;
  const std::u16string& text = m_typed;
  IRuntimeObject* reference = m_reference.Get();
  // Once the user has emptied the field this gives null, as typing already reset the reference.
  if (text.empty()) return reference;
  // The name of a reference that was deleted meanwhile is no wish for a
  // new object of that name.
  if (!reference && !m_typedByUser) return nullptr;
  // The current reference goes before others of the same name, so leaving the field does not jump
  // to a namesake.
  if (reference && NameOf(reference) == text) return reference;
  PtrArray objects;
  m_document->CollectObjectsOfType(m_kind, objects);
  // The first exact match in the order of the collected objects wins; upper and lower case count
  // as different.
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object != bound && NameOf(object) == text) return object;
  }
  if (newName) *newName = text;
  return nullptr;
}

// Makes an object of the bound kind, adds it to the document and makes it the reference. Showing
// it and notifying the parent are left to the callers.
IRuntimeObject* CPickControl::CreateObject(const std::u16string& name) {
  if (!m_canCreate || !m_document) return nullptr;
  IRuntimeObject* object = CreateDocumentObject(m_kind);
  CDocObject* doc = AsDocObject(object);
  if (!doc) {
    // An object that is not a document object cannot be added, so it is freed here; deleting null
    // does nothing.
    delete object;
    return nullptr;
  }
  if (!name.empty()) doc->SetPropertyTextMarked(kPropName, U16ToUtf8(name).c_str());
  m_document->AddObjectUndoable(object, nullptr);
  // Remembered so that RemoveUnusedCreations can delete it again if nothing comes to use it.
  m_created.emplace_back(m_document, object);
  m_reference.Set(m_document, object);
  m_flagged.Reset();
  // Other controls that offer the same kind from the same document have to list the new object
  // too.
  for (CPickControl* other : OpenList())
    if (other != this && other->m_document == m_document && other->m_kind == m_kind) other->MarkListUnfilled();
  MarkListUnfilled();
  return object;
}

// The handle goes first, so the clean-up at the end no longer considers the object. The document
// is then asked whether it still has it, since it may be gone already.
void CPickControl::ForgetCreated(IRuntimeObject* object) {
  m_created.erase(std::remove_if(m_created.begin(), m_created.end(),
                                 [object](const PickObjectHandle& handle) { return handle.Key() == object; }),
                  m_created.end());
  if (!m_document || !IsObjectInDocument(*m_document, object)) return;
  PtrArray list;
  list.Add(object);
  m_document->DeleteObjects(list, nullptr);
}

bool CPickControl::IsReferencedElsewhere(IRuntimeObject* object) const {
  for (CPickControl* other : OpenList())
    if (other != this && other->m_document == m_document && other->m_reference.Key() == object) return true;
  return false;
}

// Deletes the objects this control made that nothing uses, such as one created and then replaced
// by another pick.
void CPickControl::RemoveUnusedCreations() {
  if (!m_document || m_created.empty()) return;
  PtrArray unused;
  bool updated = false;
  for (const PickObjectHandle& handle : m_created) {
    IRuntimeObject* object = handle.Get();
    // A pick in another open control may not be in the document's references yet, so the count
    // below could miss it.
    if (!object || IsReferencedElsewhere(object)) continue;
    if (!updated) {
      // The counts are brought up to date once, and only if there is an object to ask about.
      m_document->UpdateReferences();
      updated = true;
    }
    PropertyValue count;
    object->GetProperty(kPropReferencesCount, count, 0);
    if (count.ToIntegerQuick() == 0) unused.Add(object);
  }
  m_created.clear();
  if (!unused.IsEmpty()) m_document->DeleteObjects(unused, nullptr);
}

// ---------------------------------------------------------------------------
// Commands

void CPickControl::RunNew() { RunNewNamed(m_reference.Get() ? std::u16string() : m_typed); }

// The object has to be in the document before its sheet opens, so Cancel means deleting it again
// and putting back the former reference.
void CPickControl::RunNewNamed(const std::u16string& name) {
  if (!m_canCreate || !GetBoundObject()) return;
  // Copies of the handles and not pointers: CreateObject overwrites both members, and the former
  // object may be gone by the time the sheet closes.
  const PickObjectHandle previous = m_reference;
  const PickObjectHandle previousFlagged = m_flagged;
  IRuntimeObject* created = CreateObject(name);
  if (!created) return;
  if (ShowSheet(created, CZarqObject::kSheetForNewObject, this) == kSheetCancel) {
    ForgetCreated(created);
    m_reference = previous;
    m_flagged = previousFlagged;
    // While the sheet was open another list may have been filled with the object that is now
    // deleted.
    for (CPickControl* other : OpenList())
      if (other != this && other->m_document == m_document && other->m_kind == m_kind) other->MarkListUnfilled();
    MarkListUnfilled();
  }
  ShowReference();
  CComboEvent changed;
  changed.code = CBN_SELCHANGE;
  CComboBase::SendToParent(changed);
}

// Opens the sheet of the object the field names. Typed text is resolved first; a name no object
// has leads to a new object of that name instead.
void CPickControl::RunEdit() {
  if (!Edit() || !GetBoundObject()) return;
  std::u16string newName;
  IRuntimeObject* found = ResolveTypedName(&newName);
  if (found) SetReference(found, true);
  IRuntimeObject* reference = m_reference.Get();
  if (!reference) {
    RunNewNamed(newName);
    return;
  }
  if (ShowSheet(reference, 0x10000000, this) == kSheetOk) {
    // The sheet may have changed the name, which both the rows and the field show.
    MarkListUnfilled();
    ShowReference();
  }
}

void CPickControl::RunPick() {
  IRuntimeObject* bound = GetBoundObject();
  if (!bound || !m_document) return;
  PtrArray exclude;
  exclude.Add(bound);
  IRuntimeObject* slot = m_reference.Get();
  PickRequest request;
  request.document = m_document;
  request.kind = m_kind;
  request.exclude = &exclude;
  // Goes in as the current reference and comes back as the choice, so it is a plain pointer that
  // lives until PickObjects returns.
  request.single = &slot;
  if (PickObjects(wxGetTopLevelParent(this), request)) SetReference(slot, true);
  else ShowReference();
}

void CPickControl::ClearReference() { SetReference(nullptr, true); }

void CPickControl::RunOpenUrl() {
  IRuntimeObject* reference = m_reference.Get();
  // The type code is checked first because the static_cast below does no check of its own.
  if (!reference || reference->GetTypeCode() != kTypeSourceCitation) return;
  static_cast<CSourceCitation*>(reference)->OpenUrl();
}

// ---------------------------------------------------------------------------
// What the combo reports

void CPickControl::OnRowChosen() {
  // Acts on the selected row. Its data is either a command code or the address of an object.
  const int32_t row = GetCurSel();
  if (row < 0) return;
  const uintptr_t data = GetItemData(row);
  switch (data) {
    case kPickRowNone:
    case kPickRowClear: ClearReference(); break;
    case kPickRowNew: RunNew(); break;
    case kPickRowEdit: RunEdit(); break;
    case kPickRowPick: RunPick(); break;
    default: {
      auto* object = reinterpret_cast<IRuntimeObject*>(data);
      SetReference(object == GetBoundObject() ? nullptr : object, true);
      return;
    }
  }
  // A command row is no choice: the list shows the reference again.
  ShowReference();
  // A command may have marked the list unfilled, and then there is no row to select.
  if (m_listFilled) SelectReferenceRow();
}

// Sees the combo's notices before the parent does. Without a bound object they pass through
// unchanged, as from a plain combo.
intptr_t CPickControl::SendToParent(CComboEvent& event) {
  if (m_inCommand && (event.code == kComboNoticeTextChanged || event.code == CBN_SELCHANGE)) return 0;
  switch (event.code) {
    case CBN_SELCHANGE:
      if (!GetBoundObject()) break;
      m_inCommand = true;
      OnRowChosen();
      m_inCommand = false;
      // The choice is not passed on as it stands: SetReference or RunNewNamed sends the parent its
      // own CBN_SELCHANGE when the reference has been dealt with.
      return 0;
    case kComboNoticeTextChanged: {
      if (!GetBoundObject()) break;
      const std::u16string text = GetTextW();
      // The combo copies a chosen row's text into the field: that is no
      // typing (the choice itself follows).
      const int32_t row = GetCurSel();
      if (row >= 0 && Utf8ToU16(GetItemText(row)) == text) break;
      m_typed = text;
      m_typedByUser = true;
      // From the first typed character the old reference no longer holds. The text is resolved
      // when the focus leaves, on a command, or when the parent asks through GetReferencedObject.
      m_reference.Reset();
      m_inCommand = true;
      SetCurSel(-1);
      m_inCommand = false;
      ApplyFont(true);
      break;
    }
    case kComboNoticeFocusLeft:
      if (GetBoundObject() && Edit()) {
        // No `newName` is asked for, so leaving the field only picks existing objects and does not
        // create one.
        if (IRuntimeObject* found = ResolveTypedName(nullptr); found && found != m_reference.Get())
          SetReference(found, true);
      }
      break;
    case kComboNoticeContextMenu:
      // The entries are added first and the notice then goes on, so the parent can still add its
      // own.
      if (event.menu && GetBoundObject()) AddMenuItems(*event.menu);
      break;
    case kComboNoticeCommand:
      switch (static_cast<int>(event.value)) {
        case kPickCmdNew: RunNew(); return 0;
        case kPickCmdEdit: RunEdit(); return 0;
        case kPickCmdPick: RunPick(); return 0;
        case kPickCmdOpenUrl: RunOpenUrl(); return 0;
        default: break;
      }
      break;
    default: break;
  }
  return CComboBase::SendToParent(event);
}

// The four shortcuts count as handled even when their command is not available, so the key does
// not reach the base.
bool CPickControl::OnKey(int keyCode, bool shift, bool ctrl) {
  if (ctrl && !shift && GetBoundObject()) {
    switch (keyCode) {
      case 'N':
        if (m_canCreate) RunNew();
        return true;
      case 'E':
        if (Edit()) RunEdit();
        return true;
      case 'K': RunPick(); return true;
      case 'O': RunOpenUrl(); return true;
      default: break;
    }
  }
  return CComboBase::OnKey(keyCode, shift, ctrl);
}

void CPickControl::AddMenuItems(wxMenu& menu) {
  // Each goes to the top: the last inserted ends up first.
  InsertMenuItemEx(menu, 0, 0, u"");
  if (m_canCreate) InsertMenuItemEx(menu, 0, kPickCmdNew, MenuText("ObjectNew0", m_kindName));
  if (Edit()) InsertMenuItemEx(menu, 0, kPickCmdEdit, MenuText("ObjectEdit0", m_kindName));
  InsertMenuItemEx(menu, 0, kPickCmdPick, MenuText("ObjectPick0", m_kindName));
  IRuntimeObject* reference = m_reference.Get();
  if (reference && reference->GetTypeCode() == kTypeSourceCitation) {
    const std::u16string link = static_cast<CSourceCitation*>(reference)->GetUrl();
    // The link's ampersands are its own, not access keys.
    std::u16string shown;
    for (char16_t c : link) {
      shown += c;
      if (c == u'&') shown += u'&';
    }
    wxMenuItem* item = InsertMenuItemEx(menu, 0, kPickCmdOpenUrl, MenuText("SourceOpenUrl0", U16ToUtf8(shown)));
    // The entry stays visible but disabled when the citation has no link.
    if (item && link.empty()) item->Enable(false);
  }
  TrimMenuSeparators(menu);
}

// Differs from CommandText in keeping the menu markup and in putting the accelerator behind a tab,
// where a wx menu expects it.
std::u16string CPickControl::MenuText(const char* key, const std::string& argument) const {
  const char* accelerator = nullptr;
  const char* text = GetMenuItemTextAndHint(key, &accelerator);
  std::u16string wide = Utf8ToU16(text ? text : "");
  const std::u16string value = Utf8ToU16(argument);
  for (size_t at = wide.find(u"{0}"); at != std::u16string::npos; at = wide.find(u"{0}", at + value.size()))
    wide.replace(at, 3, value);
  if (accelerator && *accelerator) wide += u"\t" + Utf8ToU16(accelerator);
  return wide;
}

// ---------------------------------------------------------------------------

CComboBase* CreatePickControl(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  // The parent window owns the control and deletes it along with its other children.
  return new CPickControl(parent, id, style, pos, size);
}
