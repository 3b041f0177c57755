/*
 * Keeps a person who may be drawn several times: one individual, the holder, has the person data,
 * and each further appearance has its own position and display settings and reads the rest through
 * m_holder. Property access deals with the appearance's own data first, then passes on to the
 * person half, which works from tables of text items, event references and records. Relatives come
 * from a family service and document functions from hooks, and both may be unset. During a load
 * marks remember what the file gave, and a completion step settles formats and names afterwards.
 */
#include "objects/individuals/Individual.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstring>
#include <iterator>

#include "document/base/DocumentServices.h"
#include "document/base/ObjectContainer.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/dates/DateValue.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/families/PedigreeLink.h"
#include "objects/lines/ObjectColors.h"
#include "objects/records/DataRecords.h"

namespace P = Props::Individual;

const char* const kNoNameText = "<NoName>";

namespace {

// The question of a birth after the death: a message of the person's
// dialog (151).
int AskBirthAfterDeath() {
  // The English text stands in when the dialog has no such message. The second button, No, is the
  // default, and the caller takes every answer but Yes as a refusal.
  const char* text = GetDialogText(151, "msgDOBvsDOD");
  if (!text) text = "The date of birth must be prior the date of death.\n\nDo you still want to enter this date?";
  std::u16string wide;
  AppendUtf8ToWide(wide, text);
  return AppMessageBox(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, wide);
}
constexpr uint32_t kPropDateRefused = 0x80007D0;

// While this is null RelativesOf gives an empty family list, so the loops that call through the
// pointer do not run. Code that calls it outside such a loop first has a family found through it,
// or tests it.
IPersonFamilies* g_families = nullptr;
// Each hook may be unset and is tested before its call. Most calls need a document as well, so an
// individual outside a document falls back on constants or does nothing.
IndividualDocumentHooks g_documentHooks;

std::string Utf8Of(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return {};
  // UTF-8 and plain ASCII items are already their UTF-8 form; only 8-bit
  // text with high bytes and UTF-16 need converting.
  if (const char* utf8 = PackedUtf8View(packed)) return utf8;
  return PropertyText::FromPacked(packed).ToUtf8();
}

// A UTF-8 text as the value's text (packed in the form it needs).
void SetUtf8Value(PropertyValue& value, const std::string& utf8) {
  TextBuffer packed;
  SetPackedFromUtf8(packed, utf8.c_str());
  value.SetPooledText(GetPacked(packed));
}

std::string ItemUtf8(const TextBuffer& list, int32_t n) { return Utf8Of(GetItemIfNotEmpty(list, n)); }

// Utf8Of(packed) == utf8, without a copy when the text is stored as it
// reads (ASCII or UTF-8).
bool PackedReadsAsUtf8(const char* packed, std::string_view utf8) {
  if (IsPackedTextNullOrEmpty(packed)) return utf8.empty();
  if (const char* view = PackedUtf8View(packed)) return utf8 == view;
  return Utf8Of(packed) == utf8;
}

// Whether item n reads as that UTF-8 text.
bool ItemEqualsUtf8(const TextBuffer& list, int32_t n, std::string_view utf8) {
  return PackedReadsAsUtf8(GetItemIfNotEmpty(list, n), utf8);
}

// An enumeration at its first value (none, unknown, automatic) is the
// default: the storage form leaves it out.
void SetEnumUnlessStoredDefault(PropertyValue& value, int32_t index, uint32_t flags) {
  if (IsStoredDefault(flags, index == 0)) return;
  value.SetEnum(index);
}

// At most max bytes of UTF-8, never cutting a character.
std::string CutUtf8(std::string text, size_t max) {
  if (text.size() <= max) return text;
  // If the byte at the limit continues a character, the cut moves back to that character's first
  // byte. Seven ASCII letters and a two-byte character make 9 bytes; cut to 8, the limit falls on
  // the second byte of the character, so 7 bytes remain.
  size_t end = max;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

CIndividual* AsIndividual(void* p) {
  auto* object = static_cast<IRuntimeObject*>(p);
  // The pointer must have been stored as an IRuntimeObject. Null and objects of other kinds give
  // null, so callers can filter mixed lists with this one test.
  return object && object->GetTypeCode() == kTypeIndividual ? static_cast<CIndividual*>(object) : nullptr;
}

// The places and sources of the events: a list (0 birth, 1 death), its
// slot, and the kind of record the slot holds.
struct EventRef {
  int32_t id;
  int32_t list;
  int32_t slot;
  int32_t type;
};
// The list column chooses between m_birthRefs and m_deathRefs. The current residence and the place
// of emigration sit in slots 4 and 5 of the birth array although they are no part of a birth.
// Serialize writes both arrays by position, so a slot number in use must keep its meaning.
constexpr EventRef kEventRefs[] = {
    {P::kBirthPlace, 0, 0, kTypePlace},
    {P::kBirthSource, 0, 1, kTypeSourceCitation},
    {P::kBirthBaptismPlace, 0, 2, kTypePlace},
    {P::kBirthBaptismSource, 0, 3, kTypeSourceCitation},
    {P::kPlaceCurrentLiving, 0, 4, kTypePlace},
    {P::kImmigrationPlaceFrom, 0, 5, kTypePlace},
    {P::kDeathPlace, 1, 0, kTypePlace},
    {P::kDeathSource, 1, 1, kTypeSourceCitation},
    {P::kDeathFuneralsPlace, 1, 2, kTypePlace},
    {P::kDeathFuneralsSource, 1, 3, kTypeSourceCitation},
    {P::kDeathDispositionPlace, 1, 4, kTypePlace},
    {P::kDeathDispositionSource, 1, 5, kTypeSourceCitation},
};

// The record lists of the person: the slot and the element kind.
struct RecordList {
  int32_t id;
  int32_t slot;
  int32_t type;
};
constexpr int32_t kListOccupations = 0;
constexpr int32_t kListEducations = 1;
constexpr int32_t kListContacts = 2;
// The slots are positions in m_records, which is archived as a whole. Slots 4 and 5 hold the order
// of families and children, not records of the person's life, and StripPrivateData leaves them
// alone for that reason.
constexpr RecordList kRecordLists[] = {
    {P::kOccupations, kListOccupations, kTypeOccupation},
    {P::kEducations, kListEducations, kTypeEducation},
    {P::kContacts, kListContacts, kTypeContact},
    {P::kFamiliesOrder, 4, kTypeFamily},
    {P::kChildrenOrder, 5, kTypeIndividual},
};

// The shortcuts into the person's last record of a kind: the record list,
// which contacts (1 those of type "work place", 0 the others, -1 any) and
// the record's own property.
struct RecordShortcut {
  int32_t id;
  int32_t list;
  int32_t contactKind;
  int32_t property;
};
constexpr int32_t kContactTypeWorkPlace = 5;
// Several ids may lead to the same text, as the two e-mail ids do. The telephone appears twice
// with different contact kinds: 1 reads and writes a work place contact, 0 any other contact.
constexpr RecordShortcut kRecordShortcuts[] = {
    {P::kOccupation, kListOccupations, -1, Props::Occupation::kTitle},
    {P::kEmployer, kListOccupations, -1, Props::Occupation::kCompany},
    {P::kIncome, kListOccupations, -1, Props::Occupation::kIncome},
    {P::kEducationDiscipline, kListEducations, -1, Props::Education::kProgram},
    {P::kEducationLevel, kListEducations, -1, Props::Education::kLevel},
    {P::kContactTelephone, kListContacts, 0, Props::Contact::kTelephone},
    {P::kContactTelephoneWork, kListContacts, 1, Props::Contact::kTelephone},
    {P::kContactEmail, kListContacts, 0, Props::Contact::kEmail},
    {P::kEmail, kListContacts, 0, Props::Contact::kEmail},
    {P::kContactHomepage, kListContacts, 0, Props::Contact::kHomepage},
    {P::kHomepage, kListContacts, 0, Props::Contact::kHomepage},
    {P::kContactTelephoneMobile, kListContacts, 0, Props::Contact::kMobile},
};

bool IsWorkPlaceContact(IRuntimeObject* record) {
  // The type code must be tested first, since only a contact may be cast. The contact's type is
  // the low four bits of its flags.
  return record->GetTypeCode() == kTypeContact &&
         (static_cast<CContact*>(record)->GetFlags() & 0xF) == static_cast<uint32_t>(kContactTypeWorkPlace);
}

bool HasRefOfType(const PtrArrayOfArrays& refs, int32_t list, int32_t type) {
  for (const EventRef& ref : kEventRefs) {
    if (ref.list != list || ref.type != type) continue;
    // This name hides the parameter, which has done its work in the test above. For list 0 and
    // places the slots looked at are 0, 2, 4 and 5; the caller passes the array that belongs to
    // the list number.
    const PtrArray* list = refs.GetNested(ref.slot);
    if (list && !list->IsEmpty()) return true;
  }
  return false;
}

// Adds the person's holder unless one of its appearances is there.
void AddPerson(PtrArray& list, CIndividual* person) {
  if (!person) return;
  // The list receives the holder, not the appearance handed in. Lists built this way hold non-null
  // holders, one for each person, which is why later code casts their items without a test.
  CIndividual* holder = &person->Holder();
  for (void* p : list)
    if (CIndividual* other = AsIndividual(p); other && &other->Holder() == holder) return;
  list.Add(holder);
}

bool ContainsPerson(const PtrArray& list, CIndividual* person) {
  for (void* p : list)
    if (CIndividual* other = AsIndividual(p); other && &other->Holder() == &person->Holder()) return true;
  return false;
}

struct ItemSlot {
  int32_t id;
  int8_t list;  // 0 names, 1 birth, 2 death, 3 other
  int8_t item;
  bool date;
};
// The item numbers are positions in the four packed lists, which Serialize writes as they are.
// Different ids may name one item, as the two spellings of the pregnancy length do, but one id
// must not stand in two rows; the assertions below check this at compile time.
constexpr ItemSlot kItemSlots[] = {
    {P::kNameFirst, 0, 1, false},          {P::kNameMiddle, 0, 2, false},
    {P::kNameLast, 0, 3, false},           {P::kNameLast2, 0, 4, false},
    {P::kNameNick, 0, 5, false},           {P::kNameAlternative, 0, 6, false},
    {P::kNameAlternate, 0, 6, false},      {P::kNameTitle, 0, 7, false},
    {P::kNameSuffix, 0, 8, false},         {59, 0, 9, false},
    {P::kBirthDate, 1, 0, true},           {P::kBirthPregnancyLength, 1, 1, false},
    {P::kBirthPregnancy_length, 1, 1, false}, {P::kBirthDoctor, 1, 2, false},
    {P::kBirthComment, 1, 3, false},       {P::kBirthBaptismDate, 1, 4, true},
    {P::kBirthBaptismOfficiator, 1, 5, false}, {P::kBirthBaptismPriest, 1, 5, false},
    {P::kBirthBaptismOfficiatorTitle, 1, 6, false}, {P::kBirthBloodType, 1, 7, false},
    {P::kBirthCeremonyType, 1, 8, false},  {P::kBirthBaptismGodmother, 1, 9, false},
    {P::kBirthBaptismGodfather, 1, 10, false},
    {P::kDeathDate, 2, 0, true},           {P::kDeathAge, 2, 1, false},
    {P::kDeathCauseDescription, 2, 2, false}, {P::kDeathCAUS, 2, 2, false},
    {P::kDeathComment, 2, 3, false},       {P::kDeathFuneralsDate, 2, 4, true},
    {P::kDeathFuneralsAgency, 2, 5, false}, {P::kDeathDispositionType, 2, 6, false},
    {P::kDeathDispositionDate, 2, 7, true},
    {P::kComment, 3, 0, false},            {P::kIllnesses, 3, 1, false},
    {P::kImmigrationDate, 3, 2, true},
};

}  // namespace

IPersonFamilies* SetPersonFamilies(IPersonFamilies* families) {
  IPersonFamilies* previous = g_families;
  // The previous service is returned so that a caller can put it back.
  g_families = families;
  return previous;
}

IndividualDocumentHooks SetIndividualDocumentHooks(IndividualDocumentHooks hooks) {
  IndividualDocumentHooks previous = g_documentHooks;
  g_documentHooks = hooks;
  return previous;
}

const IndividualDocumentHooks& GetIndividualDocumentHooks() { return g_documentHooks; }

// ---------------------------------------------------------------------------
// Life

CIndividual::CIndividual() {
  InitZOrder();
  // A new individual starts with the document's display format when both the document and the hook
  // are there; otherwise the member's initial value stays.
  if (CGlobal* owner = GetOwnerDocument(); owner && g_documentHooks.displayFormat)
    m_displayFormat = static_cast<uint8_t>(g_documentHooks.displayFormat(owner));
}

CIndividual::~CIndividual() {
  if (IsHolder()) {
    // The heir must receive the data while the members of this object still exist, so the
    // hand-over comes first in the destructor.
    HandOverPersonData();
  } else {
    // The holder is alive: it hands its data over before it goes, and every
    // appearance leaves its holder's list as it goes.
    std::erase(m_holder->m_appearances, this);
    m_holder->BackReferences().RemoveAllOf(this);
    // When the last appearance has gone, the holder is no longer shown twice, and its flag has to
    // say so.
    if (m_holder->m_appearances.empty()) m_holder->m_dup &= static_cast<uint8_t>(~kDupShownTwice);
  }
}

bool IsIndividualKind(int32_t kind) {
  return kind == kTypeIndividual || kind == kKindPersonNode || kind == kKindGenealogyNode;
}

IRuntimeObject* CIndividual::QueryKind(int32_t kind) {
  return IsIndividualKind(kind) ? this : CNodeObject::QueryKind(kind);
}

// The holder is going: its person data moves to the last surviving
// appearance on its page, else the last on any page, and that one becomes
// the holder of the others.
namespace {

void MoveSlots(PtrArrayOfArrays& to, PtrArrayOfArrays& from) {
  // The target is emptied first so that none of its old lists mixes with the new ones. Lists that
  // do not exist in the source are skipped without shifting the others, since the slot number says
  // what a list means.
  to.DeleteAll();
  for (int32_t i = 0; i < from.GetCount(); ++i) {
    if (const PtrArray* nested = from.GetNested(i)) to.GetOrCreate(i)->Copy(*nested);
  }
  from.DeleteAll();
}

}  // namespace

// Moves the person data only. The links between holder and appearances and the shown-twice flag
// are left to the caller, which must set them before the data is read through m_holder again.
void CIndividual::TakePersonData(CIndividual& from) {
  m_fullFormat = from.m_fullFormat;
  m_person = from.m_person;
  m_personD = from.m_personD;
  m_cause = from.m_cause;
  m_names.TakeOver(from.m_names);
  m_birth.TakeOver(from.m_birth);
  m_death.TakeOver(from.m_death);
  m_other.TakeOver(from.m_other);
  MoveSlots(m_birthRefs, from.m_birthRefs);
  MoveSlots(m_deathRefs, from.m_deathRefs);
  MoveSlots(m_records, from.m_records);
  // The person's sources hang on a reference list of the base class and not on a member here, so
  // they are moved separately.
  if (PtrArray* sources = from.GetReferenceList(kRefSlotSources)) {
    GetOrCreateReferenceList(kRefSlotSources).Copy(*sources);
    sources->RemoveAll();
  }
}

void CIndividual::HandOverPersonData() {
  // The appearances come from the holder's own list, never from its back
  // references: those are rebuilt on demand and may name objects already
  // freed (a link deleted before the person) by the time the holder goes.
  if (m_appearances.empty()) return;
  const std::vector<CIndividual*> others = std::move(m_appearances);
  // A vector that was moved from is valid but its contents are not specified, so it is cleared
  // before anything can look at it.
  m_appearances.clear();
  CIndividual* heir = nullptr;
  for (CIndividual* other : others)
    if (other->GetPageIndex() == GetPageIndex()) heir = other;
  if (!heir) heir = others.back();
  heir->TakePersonData(*this);
  heir->m_holder = heir;
  heir->m_appearances.clear();
  for (CIndividual* other : others) {
    if (other == heir) continue;
    other->m_holder = heir;
    heir->m_appearances.push_back(other);
    // Each remaining appearance has to be in both the list and the back references of the new
    // holder: the destructor works from the first, CollectDuplicates from the second.
    heir->BackReferences().AddUnique(other);
  }
  // Of two surviving appearances one becomes the holder and one remains beside it, so the person
  // is still shown twice. A single survivor stands alone and gets 0.
  heir->m_dup = others.size() > 1 ? kDupShownTwice : 0;
  // The cached hyperlink answers depend on whether the person is shown twice, and that may just
  // have changed.
  for (CIndividual* other : others) other->ClearCachedLinks();
}

// Exchanges roles with the present holder: this appearance takes the data, the old holder becomes
// one of its appearances, and the others are turned to the new holder. Nothing happens when it is
// the holder already.
void CIndividual::BecomeHolder() {
  if (IsHolder()) return;
  CIndividual* old = m_holder;
  TakePersonData(*old);
  // Copied because TakePersonData leaves this flag out. The old holder stays as an appearance, so
  // the number of appearances does not change.
  m_dup = old->m_dup;
  std::vector<CIndividual*> others = std::move(old->m_appearances);
  old->m_appearances.clear();
  old->BackReferences().RemoveAllOf(this);
  m_holder = this;
  m_appearances.clear();
  for (CIndividual* other : others) {
    if (other == this) continue;
    other->m_holder = this;
    m_appearances.push_back(other);
    BackReferences().AddUnique(other);
  }
  // The old holder was not in its own list of appearances, so the loop above has not reached it
  // and it is linked by hand.
  old->m_holder = this;
  m_appearances.push_back(old);
  BackReferences().AddUnique(old);
  for (CIndividual* other : m_appearances) other->ClearCachedLinks();
  ClearCachedLinks();
  InvalidateGeometry();
}

// Makes this individual an appearance of the given holder, or its own holder when given null or
// itself. Only the links change here; person data is not moved, which is what BecomeHolder is for.
// The answer is false when the links had to differ from what was asked.
bool CIndividual::Register(CIndividual* holder) {
  if (!holder) holder = this;
  // A chain (an appearance of an appearance) would read stale data, escape
  // undo and outlive the one in the middle: it is folded into one level.
  bool asNamed = true;
  // With B an appearance of A, registering C with B links C to A and answers false.
  if (!holder->IsHolder()) {
    holder = holder->m_holder;
    asNamed = false;
  }
  // This individual is a holder with appearances and is about to become an appearance itself. Its
  // appearances must go to the new holder first, or they would point at an individual that no
  // longer holds the data.
  if (holder != this && !m_appearances.empty()) {
    const std::vector<CIndividual*> mine = std::move(m_appearances);
    m_appearances.clear();
    m_dup &= static_cast<uint8_t>(~kDupShownTwice);
    for (CIndividual* other : mine) {
      BackReferences().RemoveAllOf(other);
      // Made its own holder for a moment, the appearance enters the nested call as a person
      // standing alone. The nested call then does not try to take it out of a list that has just
      // been emptied.
      other->m_holder = other;
      other->Register(holder);
    }
    asNamed = false;
  }
  // Nothing changes when the link is already right. This also ends the call for a holder
  // registered with itself.
  if (holder == m_holder) return asNamed;
  if (!IsHolder()) {
    std::erase(m_holder->m_appearances, this);
    m_holder->BackReferences().RemoveAllOf(this);
  }
  m_holder = holder;
  if (!IsHolder()) {
    // The list must not name an appearance twice, because the hand-over would otherwise link it
    // twice.
    if (std::find(m_holder->m_appearances.begin(), m_holder->m_appearances.end(), this) ==
        m_holder->m_appearances.end())
      m_holder->m_appearances.push_back(this);
    m_holder->BackReferences().AddUnique(this);
    m_holder->m_dup |= kDupShownTwice;
  }
  return asNamed;
}

CIndividual* CIndividual::CreateDuplicate() {
  auto* dup = new CIndividual;
  dup->m_position = m_position;
  dup->m_bounds = m_bounds;
  // The copy has no computed bounds or layout yet and does not take over the selection.
  dup->m_flags = m_flags & ~(kDrawBoundsValid | kDrawLayoutValid | kDrawSelected);
  dup->SetOwnerDocument(GetOwnerDocument());
  // Both appearances refer to the same colour record from here on.
  dup->m_colors = m_colors;
  dup->m_displayFormat = m_displayFormat;
  dup->m_displayA = m_displayA;
  dup->m_displayB = m_displayB;
  dup->m_symbol = m_symbol;
  dup->m_hyperlink = m_hyperlink;
  dup->m_displayName.CopyFrom(m_displayName);
  dup->m_dateMode = m_dateMode;
  // Registers with the holder and not with this object, so duplicating an appearance makes no
  // chain.
  dup->Register(m_holder);
  const int32_t action = GetHyperlinkAction();
  // The person is now shown twice, which makes both of these actions a link. The answer can be
  // stored without being worked out.
  if (action == kHyperlinkAutomatic || action == kHyperlinkNext) dup->m_dupLinks = kDupLinkYes;
  // An answer cached before the duplicate existed may say that there is no link.
  ClearCachedLinks();
  return dup;
}

void CIndividual::CollectDuplicates(PtrArray& out) const {
  out.RemoveAll();
  CIndividual* holder = m_holder;
  for (void* p : holder->BackReferences())
    if (CIndividual* other = AsIndividual(p); other && other != holder && other->m_holder == holder) out.AddUnique(other);
  out.Add(holder);
}

CIndividual* CIndividual::NextAppearance() const {
  PtrArray all;
  CollectDuplicates(all);
  if (all.GetCount() < 2) return nullptr;
  const int32_t at = all.Find(const_cast<CIndividual*>(this));
  // The appearances form a ring. With the list B, C, A and A at position 2, (2 + 1) % 3 gives B
  // again.
  return static_cast<CIndividual*>(all.GetAt((at + 1) % all.GetCount()));
}

CIndividual* CIndividual::PreviousAppearance() const {
  PtrArray all;
  CollectDuplicates(all);
  if (all.GetCount() < 2) return nullptr;
  const int32_t at = all.Find(const_cast<CIndividual*>(this));
  // Adding the count before taking 1 away keeps the remainder from going negative: from position 0
  // of three, (0 + 3 - 1) % 3 gives 2.
  return static_cast<CIndividual*>(all.GetAt((at + all.GetCount() - 1) % all.GetCount()));
}

CIndividual* CIndividual::FindAppearanceOnPage(int32_t pageIndex) const {
  PtrArray all;
  CollectDuplicates(all);
  for (void* p : all)
    if (static_cast<CIndividual*>(p)->GetPageIndex() == pageIndex) return static_cast<CIndividual*>(p);
  return nullptr;
}

CDrawObject* CIndividual::FindDuplicateOnPage(int32_t pageIndex) { return FindAppearanceOnPage(pageIndex); }

// ---------------------------------------------------------------------------
// Names

void CIndividual::SetDisplayNameFormat(int32_t format) {
  // An index outside the table is ignored without a message and the old format stays.
  if (format < 0 || format >= kNameFormatCount) return;
  m_displayFormat = static_cast<uint8_t>(format);
  UpdateFormattedNames();
}

void CIndividual::SetFullNameFormat(int32_t format) {
  if (format < 0 || format >= kNameFormatCount) return;
  // The full name and its format belong to the person, so they are stored in the holder whichever
  // appearance is asked. The display format set above belongs to the single appearance.
  m_holder->m_fullFormat = static_cast<uint8_t>(format);
  UpdateFormattedNames();
}

bool CIndividual::SetDisplayLines(int32_t lines) {
  // More than 7 would spill into the flags that share the byte with the line count.
  if (lines < 1 || lines > 7) return false;
  m_displayA = static_cast<uint8_t>((m_displayA & ~kIndLinesMask) | lines);
  InvalidateGeometry();
  return true;
}

NameParts CIndividual::CollectNameParts() const {
  // One walk over the list: a load formats every person's names.
  const char* items[kNameItemCount];
  SplitItems(m_holder->m_names, items, kNameItemCount, nullptr);
  NameParts parts;
  // Starts at 1 because item 0 is the full name, which is made from the parts and is no part
  // itself. Its place in the result stays empty.
  for (int32_t i = 1; i < kNameItemCount; ++i) parts[static_cast<size_t>(i)] = Utf8Of(items[i]);
  return parts;
}

bool CIndividual::IsNameMadeByFormat(const TextBuffer& list, int32_t format) const {
  // A typed name has no template to compare with. Testing that first also spares the formatting.
  return format != kNameFormatCustom &&
         ItemEqualsUtf8(list, 0, FormatPersonName(CollectNameParts(), format));
}

std::string CIndividual::GetNamePart(int32_t item) const { return ItemUtf8(m_holder->m_names, item); }

void CIndividual::SetNamePart(int32_t item, const char* utf8) {
  // Item 0 is refused here. The full name is set through SetCustomFullName, which also switches
  // the format so that the text is not overwritten.
  if (item < 1 || item >= kNameItemCount) return;
  SetItemUtf8(m_holder->m_names, item, utf8 ? utf8 : "");
  m_holder->InvalidateGeometry();
  UpdateFormattedNames();
}

void CIndividual::UpdateFormattedNames() {
  CIndividual& holder = *m_holder;
  // When both names were typed there is nothing to make, and the parts need not be collected.
  if (m_displayFormat == kNameFormatCustom && holder.m_fullFormat == kNameFormatCustom) return;
  const NameParts parts = CollectNameParts();
  // A name that is already what its format makes is left as it is (loading
  // formats every name once more at the end); both names of one format are
  // expanded once.
  thread_local std::string name;
  // No format has the index -1, so the first update formats the name even though the buffer may
  // still hold another person's name from an earlier call on this thread.
  int32_t expanded = -1;
  auto update = [&](TextBuffer& list, int32_t format) {
    if (format != expanded) {
      FormatPersonName(parts, name, format);
      expanded = format;
    }
    // The stored text is compared first, so a list whose name is already right is not written
    // again.
    if (!ItemEqualsUtf8(list, 0, name)) SetItemUtf8(list, 0, name.c_str());
  };
  // Updates the display name of this appearance and the full name in the holder. Either is skipped
  // when its format is the typed one, so a typed name is not overwritten here.
  if (m_displayFormat != kNameFormatCustom) update(m_displayName, m_displayFormat);
  if (holder.m_fullFormat != kNameFormatCustom) update(holder.m_names, holder.m_fullFormat);
  InvalidateGeometry();
}

void CIndividual::SetCustomDisplayName(const char* utf8) {
  // The format has to become the typed one, otherwise the next change of a name part would make
  // the name again from its format.
  m_displayFormat = kNameFormatCustom;
  SetItemUtf8(m_displayName, 0, utf8 ? utf8 : "");
  InvalidateGeometry();
}

void CIndividual::SetCustomFullName(const char* utf8) {
  m_holder->m_fullFormat = kNameFormatCustom;
  SetItemUtf8(m_holder->m_names, 0, utf8 ? utf8 : "");
}

std::string CIndividual::GetDisplayNameRaw() const { return ItemUtf8(m_displayName, 0); }

std::string CIndividual::GetDisplayName() const {
  std::string name = GetDisplayNameRaw();
  // The placeholder is added only on the way out. Code that must know whether a name exists asks
  // the raw form, which returns an empty text.
  return name.empty() ? kNoNameText : name;
}

std::string CIndividual::GetFullName() const {
  std::string name = ItemUtf8(m_holder->m_names, 0);
  return name.empty() ? kNoNameText : name;
}

// ---------------------------------------------------------------------------
// Flags

void CIndividual::SetGender(int32_t gender) {
  // Two bits of the person byte hold the gender and the other flags are kept. The byte is the
  // holder's, so every appearance shows the change.
  m_holder->m_person = static_cast<uint8_t>((m_holder->m_person & ~kPersonGenderMask) | (gender & 3));
  InvalidateGeometry();
}

void CIndividual::SetDeceased(bool on) {
  if (on) m_holder->m_person |= kPersonDeceased;
  else m_holder->m_person &= static_cast<uint8_t>(~kPersonDeceased);
  InvalidateGeometry();
}

void CIndividual::SetChildless(int32_t yesNoUnknown) {
  // The value goes into bits 4 and 5: a value of 2 is stored as 0x20. The getter shifts it back by
  // four.
  m_holder->m_person =
      static_cast<uint8_t>((m_holder->m_person & ~kPersonChildlessMask) | ((yesNoUnknown & 3) << 4));
  InvalidateGeometry();
}

// Zero means not yet known. The next question to IsBottomLabelHyperlink works the answer out
// again, so this has to be called when the target, the action or the appearances change.
void CIndividual::ClearCachedLinks() { m_dupLinks = 0; }

bool CIndividual::EnsureColors() {
  if (m_colors) return true;
  CGlobal* owner = GetOwnerDocument();
  // Only a document can supply a record. After a false answer m_colors is null and must not be
  // used.
  if (!owner || !g_documentHooks.newColors) return false;
  m_colors = g_documentHooks.newColors(owner);
  return m_colors != nullptr;
}

// ---------------------------------------------------------------------------
// Ages

std::string CIndividual::ReferenceDate() const {
  // An empty answer, without a hook or a document, makes the age calculation use today's date.
  if (g_documentHooks.referenceDate && GetOwnerDocument())
    return g_documentHooks.referenceDate(GetOwnerDocument(), GetPageIndex());
  return {};
}

// An age at death that was stored wins over any calculation. Otherwise a deceased person's age
// runs from birth to death, and a living person's from birth to the reference date of the page or
// to today. Without a birth date there is no age.
std::string CIndividual::ComputeAgeText() const {
  const CIndividual& h = *m_holder;
  std::u16string text;
  if (const char* stored = GetItemIfNotEmpty(h.m_death, 1)) {
    TextBuffer out;
    // The text is limited to 8 bytes, here and at the end, without splitting a character.
    return CutUtf8(Utf8Of(EncodedSpanToText(out, stored)), 8);
  }
  const char* birth = GetItemIfNotEmpty(h.m_birth, 0);
  if (!birth) return {};
  if (IsDeceased()) {
    const char* death = GetItemIfNotEmpty(h.m_death, 0);
    // A deceased person without a death date gets no age; counting on to today would be wrong.
    if (!death) return {};
    AgeTextFromEncodedPair(birth, death, text);
  } else {
    const std::string reference = ReferenceDate();
    if (!reference.empty()) {
      AgeTextFromEncodedPair(birth, reference.c_str(), text);
    } else {
      AgeTextFromEncoded(birth, DateValue::Today(), text);
    }
  }
  std::string utf8;
  for (char16_t c : text) {
    char buf[8] = {};
    const char16_t one[2] = {c, 0};
    WideToUtf8(buf, one);
    utf8 += buf;
  }
  return CutUtf8(utf8, 8);
}

// ---------------------------------------------------------------------------
// Relatives

void CIndividual::RelativesOf(bool asChild, PtrArray& families, std::vector<int32_t>* types) {
  families.RemoveAll();
  // Labels are drawn like individuals but have no relatives. An early return leaves the types
  // untouched, so callers pass a fresh vector.
  if (!g_families || IsLabel()) return;
  // The holder is asked, so all appearances of a person give the same families. With asChild the
  // families are those the person is a child of, otherwise those the person is a parent in. The
  // types run parallel to the families.
  g_families->CollectFamilies(*m_holder, asChild, families, types);
}

void CIndividual::GetFamilies(PtrArray& out) { RelativesOf(false, out, nullptr); }

// Serves three questions with one walk: asChild chooses the families, parents chooses which side
// of each family is collected, and othersOnly drops the person and labels. The answer is gathered
// family by family in the order the service gives.
void CIndividual::CollectFamilyMembers(bool asChild, bool parents, bool othersOnly, PtrArray& out) {
  out.RemoveAll();
  PtrArray families;
  RelativesOf(asChild, families, nullptr);
  for (void* f : families) {
    PtrArray members;
    if (parents) {
      g_families->GetParents(static_cast<IRuntimeObject*>(f), members);
    } else {
      g_families->GetChildren(static_cast<IRuntimeObject*>(f), members);
    }
    for (void* m : members) {
      CIndividual* person = AsIndividual(m);
      // A person is a parent in each of their own families and would otherwise be listed among
      // their mates. Comparing holders finds the person also when the family names another
      // appearance.
      if (othersOnly && (!person || &person->Holder() == m_holder || person->IsLabel())) continue;
      AddPerson(out, person);
    }
  }
}

// Parents are the parent side of the families the person is a child of. Children are the child
// side of the person's own families, and mates are the parent side of those same families without
// the person.
void CIndividual::GetParents(PtrArray& out) { CollectFamilyMembers(true, true, false, out); }
void CIndividual::GetChildren(PtrArray& out) { CollectFamilyMembers(false, false, false, out); }
void CIndividual::GetMates(PtrArray& out) { CollectFamilyMembers(false, true, true, out); }

// With two parents the father is the last unless the last is not a man and
// the first is not a woman; a single parent is the mother when she is a woman.
CIndividual* CIndividual::GetParentOfSide(bool mother) {
  PtrArray parents;
  GetParents(parents);
  const int32_t n = parents.GetCount();
  if (n == 0) return nullptr;
  auto* first = static_cast<CIndividual*>(parents.GetAt(0));
  auto* last = static_cast<CIndividual*>(parents.GetAt(n - 1));
  // An unknown gender counts as the father here: only a woman answers as the mother, and the other
  // question then gets null.
  if (n == 1) return (first->GetGender() == kGenderFemale) == mother ? first : nullptr;
  // With a man first and a woman last the value is false, so the father is the first and the
  // mother the last. With two men it is true: the last is the father and the first the mother. Of
  // more than two parents only the first and the last are considered.
  const bool lastIsFather = last->GetGender() == kGenderMale || first->GetGender() == kGenderFemale;
  return lastIsFather != mother ? last : first;
}

CIndividual* CIndividual::GetFather() { return GetParentOfSide(false); }
CIndividual* CIndividual::GetMother() { return GetParentOfSide(true); }

void CIndividual::GetSiblingsAll(PtrArray& out) {
  out.RemoveAll();
  if (!g_families || IsLabel()) return;
  PtrArray parents;
  GetParents(parents);
  // With exactly two parents the siblings are the children of either one, so half siblings are
  // included. AddPerson keeps a child of both parents from being listed twice.
  if (parents.GetCount() == 2) {
    for (void* p : parents) {
      PtrArray children;
      static_cast<CIndividual*>(p)->GetChildren(children);
      for (void* c : children)
        if (&static_cast<CIndividual*>(c)->Holder() != m_holder) AddPerson(out, static_cast<CIndividual*>(c));
    }
    return;
  }
  // Otherwise the parents of the person's family (the birth family, else
  // the adoptive one), or that family's children when it has no parents.
  IRuntimeObject* family = GetBirthFamily();
  if (!family) return;
  PtrArray famParents;
  g_families->GetParents(family, famParents);
  PtrArray children;
  // Without parents the family itself still ties its children together, so they are taken from it
  // directly. With parents, the children of all their families are gathered; repetitions are
  // harmless because AddPerson removes them below.
  if (famParents.GetCount() == 0) {
    g_families->GetChildren(family, children);
  } else {
    for (void* p : famParents) {
      PtrArray some;
      static_cast<CIndividual*>(p)->GetChildren(some);
      for (void* c : some) children.Add(c);
    }
  }
  for (void* c : children)
    if (CIndividual* child = AsIndividual(c); child && &child->Holder() != m_holder) AddPerson(out, child);
}

void CIndividual::GetSiblings(PtrArray& out) {
  PtrArray all;
  GetSiblingsAll(all);
  PtrArray parents;
  GetParents(parents);
  out.RemoveAll();
  for (void* s : all) {
    auto* sibling = static_cast<CIndividual*>(s);
    PtrArray theirs;
    sibling->GetParents(theirs);
    bool both = true;
    // Fewer than two known parents cannot show that a sibling is only a half one, so each counts
    // as full. With parents M and F, a sibling whose parents are M and X lacks F and is left out.
    if (parents.GetCount() >= 2)
      for (void* p : parents) both = both && ContainsPerson(theirs, static_cast<CIndividual*>(p));
    if (both) out.Add(sibling);
  }
}

void CIndividual::GetSiblingsHalf(PtrArray& out) {
  PtrArray all;
  PtrArray full;
  GetSiblingsAll(all);
  GetSiblings(full);
  out.RemoveAll();
  for (void* s : all)
    if (full.Find(s) < 0) out.Add(s);
}

void CIndividual::GetSiblingsStep(PtrArray& out) {
  out.RemoveAll();
  PtrArray all;
  GetSiblingsAll(all);
  PtrArray parents;
  GetParents(parents);
  for (void* p : parents) {
    auto* parent = static_cast<CIndividual*>(p);
    PtrArray families;
    parent->GetFamilies(families);
    // A parent with a single family has no other partner whose children could be step siblings.
    if (families.GetCount() < 2) continue;
    for (void* f : families) {
      PtrArray others;
      g_families->GetParents(static_cast<IRuntimeObject*>(f), others);
      for (void* o : others) {
        auto* other = AsIndividual(o);
        // Leaves only partners who are not parents of this person: the parent itself and the other
        // known parent are passed over.
        if (!other || &other->Holder() == &parent->Holder() || ContainsPerson(parents, other)) continue;
        PtrArray children;
        other->GetChildren(children);
        for (void* c : children) {
          auto* child = static_cast<CIndividual*>(c);
          // Children the partner has with the person's own parent are already among the siblings.
          // What remains are the partner's children from elsewhere.
          if (&child->Holder() == m_holder || ContainsPerson(all, child)) continue;
          AddPerson(out, child);
        }
      }
    }
  }
  out.SortAscending(CompareIndividualsByBirth, nullptr);
}

void CIndividual::GetSiblingsOther(PtrArray& out) {
  out.RemoveAll();
  PtrArray families;
  std::vector<int32_t> types;
  RelativesOf(true, families, &types);
  PtrArray all;
  GetSiblingsAll(all);
  for (int32_t n = 0; n < families.GetCount(); ++n) {
    // Takes the families with a link type above 2, the types IsAdopted looks for. A family whose
    // type is missing is skipped here, while GetBirthFamily treats a missing type as 2.
    if (static_cast<size_t>(n) >= types.size() || types[static_cast<size_t>(n)] <= 2) continue;
    PtrArray children;
    g_families->GetChildren(static_cast<IRuntimeObject*>(families.GetAt(n)), children);
    for (void* c : children) {
      CIndividual* child = AsIndividual(c);
      if (!child || &child->Holder() == m_holder || ContainsPerson(all, child)) continue;
      AddPerson(out, child);
    }
  }
  out.SortAscending(CompareIndividualsByBirth, nullptr);
}

// The first family of type 2 ends the search, wherever it stands. A family of a higher type is
// remembered and used only when no type 2 follows: types 3, 2 give the second family, types 3, 4
// the first. Types below 2 are ignored.
IRuntimeObject* CIndividual::GetBirthFamily() {
  PtrArray families;
  std::vector<int32_t> types;
  RelativesOf(true, families, &types);
  IRuntimeObject* adoptive = nullptr;
  for (int32_t n = 0; n < families.GetCount(); ++n) {
    auto* family = static_cast<IRuntimeObject*>(families.GetAt(n));
    // Families of labels say nothing about descent and are passed over.
    if (g_families->IsLabelFamily(family)) continue;
    const int32_t type = static_cast<size_t>(n) < types.size() ? types[static_cast<size_t>(n)] : 2;
    if (type == 2) return family;
    if (type > 2 && !adoptive) adoptive = family;
  }
  return adoptive;
}

bool CIndividual::IsAdopted() {
  PtrArray families;
  std::vector<int32_t> types;
  RelativesOf(true, families, &types);
  // One link above type 2 is enough, even when the person also has a family of type 2.
  for (int32_t type : types)
    if (type > 2) return true;
  return false;
}

namespace {

std::string AgeBetween(const char* earlier, const char* later) {
  // An age needs both ends. An empty result lets the callers leave the entry out instead of
  // listing a blank one.
  if (IsEncodedDateEmpty(earlier) || IsEncodedDateEmpty(later)) return {};
  std::u16string text;
  AgeTextFromEncodedPair(earlier, later, text);
  TextBuffer packed;
  return Utf8Of(SetPackedFromWide(packed, text.c_str()));
}

}  // namespace

namespace {

// The entries of a person list as one text: ", " between them ("\t, \t"
// with flag 0x40000000), and the count as "[n] " ("\t[n] \t") in front when
// the flags are negative and there are at least as many entries as their
// low 16 bits.
std::string JoinPersonListEntries(const std::vector<std::string>& entries, uint32_t flags) {
  if (entries.empty()) return {};
  const bool tabs = (flags & 0x40000000) != 0;
  std::string text;
  // With the flags 0x80000002 the entries "30" and "32" become "[2] 30, 32", while a single "30"
  // stays "30". With 0x40000000 added, tabs surround the count and the separators.
  if ((flags & 0x80000000) && entries.size() >= (flags & 0xFFFF)) {
    text += tabs ? "\t[" : "[";
    text += std::to_string(entries.size());
    text += tabs ? "] \t" : "] ";
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) text += tabs ? "\t, \t" : ", ";
    text += entries[i];
  }
  return text;
}

}  // namespace

std::string CIndividual::ChildrenAges(uint32_t flags) {
  PtrArray children;
  GetChildren(children);
  children.SortAscending(CompareIndividualsByBirth, nullptr);
  std::vector<std::string> ages;
  for (void* c : children) {
    std::string age = static_cast<CIndividual*>(c)->ComputeAgeText();
    // A child without a known age is left out of the text, so the count in front is the number of
    // ages and may be smaller than the number of children.
    if (!age.empty()) ages.push_back(std::move(age));
  }
  return JoinPersonListEntries(ages, flags);
}

std::string CIndividual::AgesAtChildBirths(uint32_t flags) {
  PtrArray children;
  GetChildren(children);
  children.SortAscending(CompareIndividualsByBirth, nullptr);
  std::vector<std::string> ages;
  const char* birth = GetItem(m_holder->m_birth, 0);
  for (void* c : children) {
    // Both birth dates are read from the holders, so it does not matter which appearance stands in
    // the list. Children without a birth date add no entry.
    std::string age = AgeBetween(birth, GetItem(static_cast<CIndividual*>(c)->Holder().m_birth, 0));
    if (!age.empty()) ages.push_back(std::move(age));
  }
  return JoinPersonListEntries(ages, flags);
}

std::string CIndividual::ParentAgesAtBirth(bool fathers, uint32_t flags) {
  PtrArray parents;
  // With an adoption, only the biological family's parents count.
  if (IsAdopted()) {
    // When no family of type 2 is known, GetBirthFamily falls back on the first family of a higher
    // type, and the ages are then those of its parents.
    if (IRuntimeObject* family = GetBirthFamily()) g_families->GetParents(family, parents);
  } else {
    GetParents(parents);
  }
  std::vector<std::string> ages;
  for (void* p : parents) {
    auto* parent = AsIndividual(p);
    // Only men count as fathers. Every other parent, also one of unknown gender, is taken on the
    // mothers' side, so no parent is missing from both texts because of the gender.
    if (!parent || (parent->GetGender() == kGenderMale) != fathers) continue;
    std::string age = AgeBetween(GetItem(parent->Holder().m_birth, 0), GetItem(m_holder->m_birth, 0));
    if (!age.empty()) ages.push_back(std::move(age));
  }
  // The count stands in front from two entries on, whatever the request
  // asks; only the separators follow it.
  return JoinPersonListEntries(ages, 0x80000002 | (flags & 0x40000000));
}

std::string CIndividual::GetParentsText() {
  PtrArray parents;
  GetParents(parents);
  const int32_t n = parents.GetCount();
  if (n == 0) return "no parents";
  auto nameOf = [](void* p) { return static_cast<CIndividual*>(p)->GetFullName(); };
  if (n == 1) return "single parent: " + nameOf(parents.GetAt(0));
  // Two parents read "parents: A and B", three read "3 parents: A, B, C".
  std::string text = n == 2 ? "parents: " : std::to_string(n) + " parents: ";
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) text += (n == 2 ? " and " : ", ");
    text += nameOf(parents.GetAt(i));
  }
  return text;
}

// ---------------------------------------------------------------------------
// Hyperlinks

bool CIndividual::IsBottomLabelHyperlink() {
  // The answer is worked out once and kept in two bits: yes, no, or neither while it is unknown.
  if (m_dupLinks & kDupLinkYes) return true;
  if (m_dupLinks & kDupLinkNo) return false;
  const int32_t action = GetHyperlinkAction();
  bool link = false;
  // Item 1 of the display name list holds the hyperlink target, beside the display name in item 0.
  const bool target = !IsPackedTextBlank(GetItem(m_displayName, 1));
  PropertyValue v;
  auto has = [&](int32_t id) {
    // One value serves several questions, so it must be emptied first or an earlier answer would
    // be read again.
    v.Clear();
    GetPersonProperty(id, v, 0);
    const PropertyText t = v.ToText();
    return !t.IsEmpty();
  };
  switch (action) {
    case kHyperlinkAutomatic: link = IsShownTwice() || target || has(P::kContactHomepage) || has(P::kContactEmail); break;
    case kHyperlinkNext: link = IsShownTwice(); break;
    case kHyperlinkExternal: link = target; break;
    case kHyperlinkHomepage: link = has(P::kContactHomepage); break;
    case kHyperlinkEmail: link = has(P::kContactEmail); break;
    default: link = false; break;
  }
  // A person with only an e-mail and the automatic action is no link: the
  // automatic action follows the target, the next appearance and the
  // homepage; the e-mail only on request.
  if (action == kHyperlinkAutomatic && !IsShownTwice() && !target && !has(P::kContactHomepage)) link = false;
  // Stays in force until ClearCachedLinks, so a change that could alter the answer has to call
  // that.
  m_dupLinks = link ? kDupLinkYes : kDupLinkNo;
  return link;
}

std::string CIndividual::GetHyperlinkText() {
  if (!IsBottomLabelHyperlink()) return {};
  std::string next;
  if (IsShownTwice()) {
    next = "Next Hyperlink: " + GetFullName();
    // The page is named only when the next appearance is on another page, by its name or else by
    // its index: "Next Hyperlink: Ann @ 3" for an unnamed page 3.
    if (CIndividual* n = NextAppearance(); n && n->GetPageIndex() != GetPageIndex()) {
      const char* page = n->GetPageName();
      next += " @ " + (page ? Utf8Of(page) : std::to_string(n->GetPageIndex()));
    }
  }
  const std::string target = ResolvedTarget();
  // Two of the actions ask for one kind of text and may get an empty one. The others prefer the
  // target and fall back on the next appearance.
  switch (GetHyperlinkAction()) {
    case kHyperlinkNext: return next;
    case kHyperlinkExternal: return target;
    default: return !target.empty() ? target : next;
  }
}


// The texts of the date display forms: years "1900 - 1980", dates
// "1 Jan 1900 - 3 Mar 1980", the same on two lines, or the birthday with the
// death date; the forms with ID put the ID in front.
std::string CIndividual::DateLabelText(int32_t mode) const {
  const CIndividual& h = *m_holder;
  const char* birth = GetItem(h.m_birth, 0);
  const char* death = GetItem(h.m_death, 0);
  const bool years = mode == P::kYoB_YoD || mode == P::kYoB_YoD_ID;
  auto form = [&](const char* encoded) -> std::string {
    if (IsEncodedDateEmpty(encoded)) return {};
    if (years) {
      DateValue d;
      // A date that cannot be decoded or has no year adds nothing to the year forms. The other
      // forms keep the whole date text.
      if (d.Decode(encoded) > 0 && d.HasYear()) return std::to_string(d.GetSignedYear());
      return {};
    }
    TextBuffer out;
    return Utf8Of(EncodedDateToText(out, encoded, kEncodedTextEnglish));
  };
  std::string b = form(birth);
  const std::string d = form(death);
  // Turns a full birth date into a birthday: "1 Jan 1900" becomes "1 Jan". When the day or the
  // month is unknown the longer text made above stays.
  if (mode == P::kBirthday_DoD && !b.empty()) {
    DateValue v;
    if (v.Decode(birth) > 0 && v.HasDay() && v.HasMonth()) {
      static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      // The range is tested because the month indexes the table of names.
      if (v.month >= 1 && v.month <= 12) b = std::to_string(v.day) + " " + kMonths[v.month - 1];
    }
  }
  std::string text;
  if (!b.empty() || !d.empty()) {
    text = b;
    // The dash also stands after the birth of a deceased person without a death date, so "1900 - "
    // differs from "1900" for a living one. With only a death date the text is " - 1980".
    if (!d.empty() || IsDeceased()) text += mode == P::kDoB_DoD_2lines ? "\n" : " - ";
    text += d;
  }
  if (mode == P::kYoB_YoD_ID || mode == P::kDoB_DoD_ID) {
    const char* id = GetId();
    const std::string idText = Utf8Of(id);
    // The ID comes in front with a space, or stands alone when there are no dates.
    if (!idText.empty()) text = text.empty() ? idText : idText + " " + text;
  }
  return text;
}

// ---------------------------------------------------------------------------
// Properties

namespace {

// The first item slot of each id below the individuals' bound, or -1: the
// getters ask by id for every property written.
struct ItemSlotIndex {
  // One byte for each id holds a row number of kItemSlots, which is enough for 128 rows. The table
  // is built at compile time, where an id outside the bound would be an error.
  int8_t of[P::kBuiltInBound];
  constexpr ItemSlotIndex() : of() {
    for (int8_t& index : of) index = -1;
    // Running backwards lets the first row of an id win, since it is written last.
    for (int32_t i = static_cast<int32_t>(std::size(kItemSlots)) - 1; i >= 0; --i)
      of[kItemSlots[i].id] = static_cast<int8_t>(i);
  }
};
constexpr ItemSlotIndex kItemSlotIndex;

// No item slot shares its id with a place or source of an event, a record
// list or a record shortcut: the getter may look for the items first.
constexpr bool ItemSlotsStandAlone() {
  for (const ItemSlot& slot : kItemSlots) {
    for (const EventRef& ref : kEventRefs)
      if (ref.id == slot.id) return false;
    for (const RecordList& records : kRecordLists)
      if (records.id == slot.id) return false;
    for (const RecordShortcut& shortcut : kRecordShortcuts)
      if (shortcut.id == slot.id) return false;
  }
  return true;
}
// SetPersonProperty asks the event references, records and shortcuts before the items, and
// GetPersonProperty the items first. The two orders agree only as long as this holds.
static_assert(ItemSlotsStandAlone());

// Each id has one item slot: an item's marks are its ids alone.
constexpr bool ItemSlotIdsUnique() {
  for (size_t i = 0; i < std::size(kItemSlots); ++i)
    for (size_t j = i + 1; j < std::size(kItemSlots); ++j)
      if (kItemSlots[i].id == kItemSlots[j].id) return false;
  return true;
}
static_assert(ItemSlotIdsUnique());

}  // namespace

// Finds the holder's packed list and the item number for an id. The two outputs are set only when
// a list is returned. The bound is tested before the index table is read, since ids from outside
// may be any number.
TextBuffer* CIndividual::ItemListOf(int32_t id, int32_t& item, bool& isDate) {
  if (id < 0 || id >= P::kBuiltInBound || kItemSlotIndex.of[id] < 0) return nullptr;
  const ItemSlot& slot = kItemSlots[kItemSlotIndex.of[id]];
  item = slot.item;
  isDate = slot.date;
  CIndividual& h = *m_holder;
  switch (slot.list) {
    case 0: return &h.m_names;
    case 1: return &h.m_birth;
    case 2: return &h.m_death;
    default: return &h.m_other;
  }
}

// Answers from the holder whichever appearance is asked. A property without content returns
// kPropOk and leaves the value as it came, so callers must look at the value and not only at the
// result.
uint32_t CIndividual::GetPersonProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  CIndividual& h = *m_holder;
  switch (id) {
    case P::kName:
      // A full name made by its format from the parts is made again when
      // the file is read: stored, only a name of its own is kept.
      if (IsFileForm(flags) && IsNameMadeByFormat(h.m_names, h.m_fullFormat)) return kPropOk;
      value.SetTextItem(h.m_names, 0);
      return kPropOk;
    case P::kNameFormat:
    case P::kNameFullFormat: {
      // Left out when it is the one a file without it gets: the document's.
      CGlobal* owner = GetOwnerDocument();
      const int32_t fallback = g_documentHooks.fullNameFormat && owner ? g_documentHooks.fullNameFormat(owner)
                                                                       : kDefaultFullNameFormat;
      // The template text is stored and not the index, and only when it differs from what a file
      // without it would get.
      if (h.m_fullFormat != fallback) SetUtf8Value(value, NameFormatTemplate(h.m_fullFormat));
      return kPropOk;
    }
    case P::kNameFirstAndMiddle:
    case P::kNameFirstAndLast: {
      std::string a = GetNamePart(kNameItemFirst);
      const std::string b = GetNamePart(id == P::kNameFirstAndMiddle ? kNameItemMiddle : kNameItemLast);
      // The space comes only between two parts that both exist, so a single name has no blank at
      // either end.
      if (!a.empty() && !b.empty()) a += ' ';
      a += b;
      if (!a.empty()) SetUtf8Value(value, a);
      return kPropOk;
    }
    case P::kNameShort: {
      // Tries the nickname, then the first name, then the whole full name, and gives nothing when
      // all three are empty.
      std::string s = GetNamePart(kNameItemNick);
      if (s.empty()) s = GetNamePart(kNameItemFirst);
      if (s.empty()) s = ItemUtf8(h.m_names, 0);
      if (!s.empty()) SetUtf8Value(value, s);
      return kPropOk;
    }
    case P::kNameLastOrLast2: {
      std::string s = GetNamePart(kNameItemLast);
      if (s.empty()) s = GetNamePart(kNameItemLast2);
      if (!s.empty()) SetUtf8Value(value, s);
      return kPropOk;
    }
    case kPropSummary: {
      std::string text = GetParentsText();
      PtrArray children;
      GetChildren(children);
      // Adds the children to the sentence about the parents, as in "parents: A and B; 2 children:
      // C, D". Without children the sentence ends after the parents.
      if (children.GetCount() > 0) {
        text += children.GetCount() == 1 ? "; one child: " : "; " + std::to_string(children.GetCount()) + " children: ";
        for (int32_t n = 0; n < children.GetCount(); ++n)
          text += (n ? ", " : "") + static_cast<CIndividual*>(children.GetAt(n))->GetFullName();
      }
      SetUtf8Value(value, text);
      return kPropOk;
    }
    case P::kDataLevel: value.SetInteger(GetDataLevel()); return kPropOk;
    case P::kGender: value.SetEnum(GetGender()); return kPropOk;
    case P::kIsDead:
    case P::kIs_dead:
      // A death date without the flag (a file or the user cleared it) is
      // stored with "N" in so many words: reading the date marks dead.
      if (id == P::kIsDead && IsFileForm(flags) && !IsDeceased() && !IsItemEmpty(h.m_death, 0)) {
        SetUtf8Value(value, "N");
        return kPropOk;
      }
      value.SetBool(IsDeceased());
      return kPropOk;
    case P::kDeathCause: SetEnumUnlessStoredDefault(value, h.m_cause, flags); return kPropOk;
    case P::kDeathChildless:
      SetEnumUnlessStoredDefault(value, (h.m_person & kPersonChildlessMask) >> 4, flags);
      return kPropOk;
    case P::kSexualOrientation:
      SetEnumUnlessStoredDefault(value, h.m_personD & kPersonOrientationMask, flags);
      return kPropOk;
    case P::kTransgender:
      // The index is the two bits as they stand in the byte, not shifted down. SetPersonProperty
      // stores it back the same way with 0x30, so the two must change together.
      SetEnumUnlessStoredDefault(value, h.m_personD & (kPersonManToWoman | kPersonWomanToMan), flags);
      return kPropOk;
    case P::kIsLabel: value.SetBool(IsLabel()); return kPropOk;
    case P::kExclude_from_report:
    case P::kIs_alias:
      if (IsLabel()) SetUtf8Value(value, "Y");
      return kPropOk;
    case P::kBirthDate:
      // The dates of birth and death and the age at death are handed over together here and in the
      // next two cases, so that a missing one can be worked out from the other two. The flags
      // decide whether that is allowed; the storage form gives what is stored.
      value.SetDateOrComputedBack(GetItem(h.m_death, 0), GetItem(h.m_birth, 0), GetItem(h.m_death, 1), flags);
      return kPropOk;
    case P::kDeathDate:
      value.SetDateOrComputed(GetItem(h.m_death, 0), GetItem(h.m_birth, 0), GetItem(h.m_death, 1), flags);
      return kPropOk;
    case P::kDeathAge:
      value.SetAgeOrComputed(GetItem(h.m_birth, 0), GetItem(h.m_death, 0), GetItem(h.m_death, 1), flags);
      return kPropOk;
    case P::kAge: {
      const char* birth = GetItemIfNotEmpty(h.m_birth, 0);
      if (!birth) return kPropOk;
      if (!IsDeceased()) {
        // A living person's age runs to the reference date. For a deceased person both dates are
        // needed, and without the date of death no age is given.
        value.SetAgeToReference(birth);
      } else if (const char* death = GetItemIfNotEmpty(h.m_death, 0)) {
        value.SetAgeBetweenTexts(birth, death);
      }
      return kPropOk;
    }
    case P::kAgeOfDeath:
      // Unlike the id above for the age at death, this one gives nothing for a person who is not
      // marked deceased.
      if (!IsDeceased()) return kPropOk;
      value.SetAgeOrComputed(GetItem(h.m_birth, 0), GetItem(h.m_death, 0), GetItem(h.m_death, 1), flags);
      return kPropOk;
    case P::kBirthPregnancyLength:
    case P::kBirthPregnancy_length:
      value.SetTextItem(h.m_birth, 1);
      return kPropOk;
    case P::kParents:
    case P::kChildren:
    case P::kMates:
    case P::kFamilies:
    case P::kSiblingsAll:
    case P::kSiblings:
    case P::kSiblingsHalf: {
      // The value holds the list, and the functions below fill it in place. Each of them empties
      // its list before it starts.
      PtrArray& list = value.SetHeldList(this, id);
      if (id == P::kParents) GetParents(list);
      else if (id == P::kChildren) GetChildren(list);
      else if (id == P::kMates) GetMates(list);
      else if (id == P::kFamilies) GetFamilies(list);
      else if (id == P::kSiblingsAll) GetSiblingsAll(list);
      else if (id == P::kSiblings) GetSiblings(list);
      else GetSiblingsHalf(list);
      return kPropOk;
    }
    case P::kChildrenCount:
    case P::kMatesCount: {
      PtrArray list;
      if (id == P::kChildrenCount) GetChildren(list);
      else GetMates(list);
      value.SetCount(list.GetCount(), flags);
      return kPropOk;
    }
    case P::kFathers:
    case P::kMothers: {
      PtrArray parents;
      GetParents(parents);
      PtrArray& list = value.SetHeldList(this, id);
      for (void* p : parents)
        if ((static_cast<CIndividual*>(p)->GetGender() == kGenderMale) == (id == P::kFathers)) list.Add(p);
      return kPropOk;
    }
    case P::kSiblingsStep:
    case P::kSiblingsOther: {
      PtrArray& list = value.SetHeldList(this, id);
      if (id == P::kSiblingsStep) GetSiblingsStep(list);
      else GetSiblingsOther(list);
      return kPropOk;
    }
    case P::kFamily:
      if (IRuntimeObject* family = GetBirthFamily()) value.SetObject(family);
      return kPropOk;
    case P::kIsAdopted:
      if (IsAdopted()) SetUtf8Value(value, "Y");
      return kPropOk;
    case P::kChildrenAge:
    case P::kAgeAtChildBirths:
    case P::kMothersAgeAtBirth:
    case P::kFathersAgeAtBirth: {
      if (IsLabel()) return kPropOk;
      const std::string text = id == P::kChildrenAge        ? ChildrenAges(flags)
                               : id == P::kAgeAtChildBirths ? AgesAtChildBirths(flags)
                                                            : ParentAgesAtBirth(id == P::kFathersAgeAtBirth, flags);
      if (!text.empty()) SetUtf8Value(value, text);
      return kPropOk;
    }
    case P::kFather:
    case P::kMother:
      if (CIndividual* parent = id == P::kFather ? GetFather() : GetMother()) value.SetObject(parent);
      return kPropOk;
    case P::kSources: {
      // The person's own sources, then those of the events, each once.
      PtrArray* list = &value.SetHeldList(this, id);
      if (const PtrArray* own = h.GetReferenceList(kRefSlotSources)) {
        for (void* source : *own)
          if (source && static_cast<IRuntimeObject*>(source)->GetTypeCode() == kTypeSourceCitation)
            list->AddUnique(source);
      }
      for (const EventRef& ref : kEventRefs) {
        if (ref.type != kTypeSourceCitation) continue;
        // The list column of the table chooses the array, so birth and death sources are found in
        // one loop.
        const PtrArray* sources = (ref.list ? h.m_deathRefs : h.m_birthRefs).GetNested(ref.slot);
        if (!sources) continue;
        for (void* source : *sources)
          if (source) list->AddUnique(source);
      }
      return kPropOk;
    }
    case P::kFamilyRank: value.SetIntegerOrEmpty(GetFamilyRank()); return kPropOk;
    case P::kFAMC:
    case P::kFAMS: {
      ICrossReferenceWriter* writer = GetCrossReferenceWriter();
      // A family reference is given only while a cross reference writer is active and the request
      // has flag 0x100000. Only the first family is written.
      if (!writer || !(flags & 0x100000)) return kPropOk;
      PtrArray families;
      std::vector<int32_t> types;
      RelativesOf(id == P::kFAMC, families, &types);
      if (families.IsEmpty()) return kPropOk;
      auto* family = static_cast<CDocObject*>(static_cast<IRuntimeObject*>(families.GetAt(0))->QueryKind(kKindDocObject));
      if (!family) return kPropOk;
      TextBuffer out;
      writer->AppendCrossReference(*family, family->GetId(), out);
      value.SetPooledText(GetPacked(out));
      return kPropOk;
    }
    case P::kContactAddress: {
      // The places of the last contact that has any.
      if (const PtrArray* contacts = h.m_records.GetNested(kListContacts)) {
        for (int32_t i = contacts->GetCount() - 1; i >= 0; --i) {
          auto* contact = static_cast<IRuntimeObject*>(contacts->GetAt(i));
          if (!contact || contact->GetTypeCode() != kTypeContact) continue;
          // Each contact is tried with a separate value, so the caller's value is not touched by
          // contacts that have no place.
          PropertyValue places;
          contact->GetProperty(Props::Contact::kPlace, places, flags);
          if (places.IsEmpty()) continue;
          return contact->GetProperty(Props::Contact::kPlace, value, flags);
        }
      }
      return kPropOk;
    }
    default: break;
  }
  // Most of what a file holds are items of the lists: looked for first.
  int32_t item = 0;
  bool isDate = false;
  if (TextBuffer* list = ItemListOf(id, item, isDate)) {
    if (isDate) value.SetCompactDateFromItem(*list, item);
    else value.SetTextItem(*list, item);
    return kPropOk;
  }
  for (const EventRef& ref : kEventRefs) {
    if (ref.id != id) continue;
    const PtrArray* slot = (ref.list ? h.m_deathRefs : h.m_birthRefs).GetNested(ref.slot);
    // One record is given for an event, the first of the slot, even if the slot holds several.
    if (auto* record = slot ? static_cast<IRuntimeObject*>(slot->GetFirst()) : nullptr) {
      value.SetObject(record, kPvListItem);
      value.SetBinding(this, id);
    }
    return kPropOk;
  }
  for (const RecordList& records : kRecordLists) {
    if (records.id != id) continue;
    PtrArray& list = value.SetHeldList(this, id);
    // The value's list receives the entries of the person's list, so the caller works on a list
    // apart from the stored one.
    if (const PtrArray* own = h.m_records.GetNested(records.slot)) list.Append(*own);
    return kPropOk;
  }
  bool handled = false;
  const uint32_t shortcut = GetRecordShortcut(id, value, flags, handled);
  // The flag separates a shortcut without a record, which is answered as an empty value, from an
  // id that is no shortcut and goes on to the base class.
  if (handled) return shortcut;
  return CNodeObject::GetProperty(id, value, flags);
}

namespace {

// The item lists as MarkUnstoredProperties reads them: 0 names, 1 birth,
// 2 death, 3 other, and how many items of each the properties use.
constexpr int32_t kItemLists = 4;
// The highest item number used in each list plus one: birth uses items 0 to 10, so 11. A new row
// in kItemSlots with a higher number needs this raised, which the assertion below enforces.
constexpr int32_t kItemsUsed[kItemLists] = {kNameItemCount, 11, 8, 3};
constexpr int32_t kMostItemsUsed = 11;

constexpr bool ItemsWithinUse() {
  for (const ItemSlot& slot : kItemSlots)
    if (slot.list < 0 || slot.list >= kItemLists || slot.item < 0 || slot.item >= kItemsUsed[slot.list]) return false;
  for (const int32_t used : kItemsUsed)
    if (used > kMostItemsUsed) return false;
  return true;
}
static_assert(ItemsWithinUse());

// The ids each item answers, and each whole list, as marks: made once from
// the table of item slots.
struct ItemMarks {
  UnstoredProperties ofItem[kItemLists][kMostItemsUsed];
  UnstoredProperties ofList[kItemLists];
  UnstoredProperties birthRefs, deathRefs;  // the events' places and sources
  UnstoredProperties ofRecords;             // the record lists and shortcuts
};

const ItemMarks& TheItemMarks() {
  // Built at the first call and shared by all individuals afterwards. Initialising a local static
  // happens once, also with several threads.
  static const ItemMarks marks = [] {
    ItemMarks made;
    for (const ItemSlot& slot : kItemSlots) {
      made.ofItem[slot.list][slot.item].Set(slot.id);
      made.ofList[slot.list].Set(slot.id);
    }
    for (const EventRef& ref : kEventRefs) (ref.list ? made.deathRefs : made.birthRefs).Set(ref.id);
    for (const RecordList& records : kRecordLists) made.ofRecords.Set(records.id);
    for (const RecordShortcut& shortcut : kRecordShortcuts) made.ofRecords.Set(shortcut.id);
    // The contact address is neither a list nor a shortcut in the tables but is read from the
    // contacts, so it is added by hand.
    made.ofRecords.Set(P::kContactAddress);
    return made;
  }();
  return marks;
}

// An item whose every reading is empty: missing, or no byte at all (a
// date's empty form too).
bool IsBareItem(const char* item) { return !item || !*item; }

bool IsEmptyList(const PtrArray* list) { return !list || list->IsEmpty(); }


}  // namespace

// Mirrors the getters: whatever they answer from a field, the field is
// looked at here, once per object; what they compute from other objects is
// left to be asked.
void CIndividual::MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) {
  // The marks describe the storage form alone, since other requests may get computed values from
  // empty fields. A getter whose stored answer changes must be matched here, or a property with
  // content could be marked as empty.
  if (!(flags & kPropFlagStorage)) return;
  const CIndividual& h = *m_holder;
  const ItemMarks& marks = TheItemMarks();
  auto mark = [&empty](int32_t id) { empty.Set(id); };

  // The item lists, each read once instead of once per item. Most items are
  // empty: a list's ids are marked whole, then those of the items that hold
  // something unmarked (no id belongs to two items). The dates and the age
  // of death among them: the stored form gives them as stored, never
  // computed from one another.
  const TextBuffer* lists[kItemLists] = {&h.m_names, &h.m_birth, &h.m_death, &h.m_other};
  const char* names[kNameItemCount] = {};
  for (int32_t l = 0; l < kItemLists; ++l) {
    // With only the birth date present, all birth ids are marked and then the id of item 0 is
    // unmarked. Both spellings of an item are handled at once, because its marks hold every id
    // that names it.
    empty.Add(marks.ofList[l]);
    if (lists[l]->GetLength() == 0) continue;
    const char* items[kMostItemsUsed] = {};
    SplitItems(*lists[l], items, kItemsUsed[l], nullptr);
    for (int32_t i = 0; i < kItemsUsed[l]; ++i)
      if (!IsBareItem(items[i])) empty.Remove(marks.ofItem[l][i]);
    // The name items are kept for the comparison with the formatted names below, so the list is
    // split only once.
    if (l == 0) std::copy(items, items + kNameItemCount, names);
  }

  // A full or display name is left out when empty, or when it is what its
  // format makes of the parts (the parts gathered once for both).
  const bool fileForm = IsFileForm(flags);
  NameParts parts;
  bool partsRead = false;
  std::string made;
  // The typed format is rejected before this is compared, so the first call that gets through
  // makes a name.
  int32_t madeFormat = kNameFormatCustom;
  auto madeByFormat = [&](const char* stored, int32_t format) {
    if (!fileForm || format == kNameFormatCustom) return false;
    if (!partsRead) {
      // The parts are converted only when a name has to be compared, and index 0, the full name,
      // is left out as in CollectNameParts.
      for (size_t i = 1; i < parts.size(); ++i) parts[i] = Utf8Of(names[i]);
      partsRead = true;
    }
    if (format != madeFormat) {
      FormatPersonName(parts, made, format);
      madeFormat = format;
    }
    return PackedReadsAsUtf8(stored, made);
  };
  // Follows the test in the getter: the full name is left out of a file when reading would make it
  // again.
  if (IsBareItem(names[0]) || madeByFormat(names[0], h.m_fullFormat)) mark(P::kName);
  const char* display[2] = {};
  SplitItems(m_displayName, display, 2, nullptr);
  if (IsBareItem(display[0]) || madeByFormat(display[0], m_displayFormat)) mark(P::kNameDisplay);
  if (IsBareItem(display[1])) mark(P::kHyperlink);

  // Places and sources of the events, the record lists and their shortcuts.
  bool eventSources = false;
  for (const PtrArrayOfArrays* refs : {&h.m_birthRefs, &h.m_deathRefs}) {
    if (refs->IsEmpty()) {
      empty.Add(refs == &h.m_birthRefs ? marks.birthRefs : marks.deathRefs);
      continue;
    }
    for (const EventRef& ref : kEventRefs) {
      // Each pass looks only at the rows of its own array; the same slot number means something
      // else in the other one.
      if ((ref.list ? &h.m_deathRefs : &h.m_birthRefs) != refs) continue;
      if (IsEmptyList(refs->GetNested(ref.slot))) mark(ref.id);
      else if (ref.type == kTypeSourceCitation) eventSources = true;
    }
  }
  // The list of all sources gathers the person's own and those of the events, so it is empty only
  // when both are.
  if (!eventSources && IsEmptyList(h.GetReferenceList(kRefSlotSources))) mark(P::kSources);
  if (h.m_records.IsEmpty()) {
    empty.Add(marks.ofRecords);
  } else {
    for (const RecordList& records : kRecordLists)
      if (IsEmptyList(h.m_records.GetNested(records.slot))) mark(records.id);
    // Only an empty list marks a shortcut. A record that exists but lacks the text stays unmarked,
    // and the getter finds out.
    for (const RecordShortcut& shortcut : kRecordShortcuts)
      if (IsEmptyList(h.m_records.GetNested(shortcut.list))) mark(shortcut.id);
    if (IsEmptyList(h.m_records.GetNested(kListContacts))) mark(P::kContactAddress);
  }

  // Enumerations at their first value, flags unset, no colours.
  if (h.m_cause == 0) mark(P::kDeathCause);
  if (((h.m_person & kPersonChildlessMask) >> 4) == 0) mark(P::kDeathChildless);
  if ((h.m_personD & kPersonOrientationMask) == 0) mark(P::kSexualOrientation);
  if ((h.m_personD & (kPersonManToWoman | kPersonWomanToMan)) == 0) mark(P::kTransgender);
  if (GetMedicalSymbol() == 0) mark(P::kDisplayMedicalSymbol);
  if (GetHyperlinkAction() == 0) mark(P::kHyperlinkAction);
  if (GetFillMask() == 0) mark(P::kDisplayColorsGenderFillMask);
  // Three lines is the default that the getter leaves out of the storage form.
  if (GetDisplayLines() == 3) mark(P::kNameDisplayLines);
  // A holder has no other individual to refer to.
  if (IsHolder()) mark(P::kIndividualInternalHyperlink);
  if (!IsLabel()) {
    mark(P::kExclude_from_report);
    mark(P::kIs_alias);
  }
  // Yes-or-no values a file leaves out when false.
  if (flags & kPropFlagOmitFalse) {
    if (!IsLabel()) mark(P::kIsLabel);
    if (!IsDeceased()) {
      // With a death date but no deceased flag the getter writes "N", so the id must not be marked
      // in that case.
      if (IsItemEmpty(h.m_death, 0)) mark(P::kIsDead);
      mark(P::kIs_dead);
    }
    if (!IsHidden()) mark(P::kPositionIsHidden);
  }
  // The ID, zqID and pictures are the base classes' (the sources are the
  // person's own, above).
  MarkUnstoredBaseProperties(empty, flags, false);
  if (!m_colors)
    for (int32_t id = P::kDisplayColorsGenderSymbol; id <= P::kDisplayColorsLabelFillBottom; ++id) mark(id);
}

// Finds the last record of a list, for contacts the last of the wanted kind, and makes one on
// request. The list holds references, while the document takes over a new record through the hook.
IRuntimeObject* CIndividual::LastRecord(int32_t list, int32_t contactKind, bool make) {
  CIndividual& h = *m_holder;
  if (const PtrArray* records = h.m_records.GetNested(list)) {
    for (int32_t i = records->GetCount() - 1; i >= 0; --i) {
      auto* record = static_cast<IRuntimeObject*>(records->GetAt(i));
      if (!record) continue;
      // Kind 1 accepts only work place contacts and kind 0 only the others; a negative kind
      // accepts any record.
      if (contactKind >= 0 && IsWorkPlaceContact(record) != (contactKind == 1)) continue;
      return record;
    }
  }
  CGlobal* owner = GetOwnerDocument();
  // Nothing is made without a document to take the record. The null answer makes SetRecordShortcut
  // refuse the value.
  if (!make || !owner || !g_documentHooks.adoptRecord) return nullptr;
  CItemRecord* record = nullptr;
  if (list == kListOccupations) record = new COccupation;
  else if (list == kListEducations) record = new CEducation;
  else record = new CContact;
  // Without this type the next search for a work place contact would pass the new record over and
  // make another one.
  if (contactKind == 1) record->SetPropertyEnumIndex(Props::Contact::kType, kContactTypeWorkPlace);
  // The person names its records by their keys in a file: a record made
  // here has one from the start.
  record->GetOrCreateUniqueId();
  // The list changes with the record: both in the same undo step.
  NoteObjectChange(&h);
  // The document has the record before the person's list refers to it.
  g_documentHooks.adoptRecord(owner, record);
  h.m_records.GetOrCreate(list)->Add(record);
  return record;
}

uint32_t CIndividual::GetRecordShortcut(int32_t id, PropertyValue& value, uint32_t flags, bool& handled) {
  for (const RecordShortcut& shortcut : kRecordShortcuts) {
    if (shortcut.id != id) continue;
    handled = true;
    // For occupations and educations only the last record is asked, and an empty text there is the
    // answer. Contacts are searched further back until one has the text.
    if (shortcut.list != kListContacts) {
      IRuntimeObject* record = LastRecord(shortcut.list, -1, false);
      return record ? record->GetProperty(shortcut.property, value, flags) : kPropOk;
    }
    // The contacts from the last to the first: the first that has the text.
    const PtrArray* contacts = m_holder->m_records.GetNested(kListContacts);
    if (!contacts) return kPropOk;
    for (int32_t i = contacts->GetCount() - 1; i >= 0; --i) {
      auto* contact = static_cast<IRuntimeObject*>(contacts->GetAt(i));
      if (!contact || IsWorkPlaceContact(contact) != (shortcut.contactKind == 1)) continue;
      // A value of its own keeps the caller's value untouched by contacts without the text.
      PropertyValue text;
      contact->GetProperty(shortcut.property, text, flags);
      if (text.ToText().IsEmpty()) continue;
      return contact->GetProperty(shortcut.property, value, flags);
    }
    return kPropOk;
  }
  return kPropOk;
}

uint32_t CIndividual::SetRecordShortcut(int32_t id, const PropertyValue& value, uint32_t flags, bool& handled) {
  for (const RecordShortcut& shortcut : kRecordShortcuts) {
    if (shortcut.id != id) continue;
    handled = true;
    // An empty text makes no record.
    const bool empty = value.ToText().IsEmpty();
    // Writes to the last record of the kind. An empty text clears the property in an existing
    // record but does not make a new one.
    IRuntimeObject* record = LastRecord(shortcut.list, shortcut.contactKind, !empty);
    // Outside a document no record can be made: the text is refused, never
    // dropped in silence (a loader keeps what a property refuses).
    if (!record) return empty ? kPropOk : kPropNotHandled;
    // Noted before the record is changed, so that undo keeps its earlier state.
    NoteObjectChange(record);
    return record->SetProperty(shortcut.property, value, flags);
  }
  return kPropOk;
}

// Gives the person's place among the children of the birth family, counted from 1, and 0 when
// there is no family or the person is not found in it.
int32_t CIndividual::GetFamilyRank() {
  if (!g_families || IsLabel()) return 0;
  IRuntimeObject* family = GetBirthFamily();
  if (!family) return 0;
  PtrArray children;
  g_families->GetChildren(family, children);
  int32_t own = -1;
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    // The holder's place is preferred. Children X, this appearance, holder give 3; the
    // appearance's own place 2 is used only when the holder is not in the list.
    if (children.GetAt(i) == m_holder) return i + 1;
    if (children.GetAt(i) == this && own < 0) own = i;
  }
  return own < 0 ? 0 : own + 1;
}

// Answers first what belongs to this appearance: position, display name, display bits, labels,
// date texts, hyperlink and colours. What is left is asked of the person's data.
uint32_t CIndividual::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case P::kID:
    case P::kZqID:
    case P::kPosition:
    case P::kPositionX:
    case P::kPositionY:
    case P::kPositionZ:
    case P::kPositionSize:
    case P::kPositionZarqMap:
    case P::kPositionIsHidden:
      return CNodeObject::GetProperty(id, value, flags);
    case P::kNameDisplay:
      // A display name its format would make again is not written to a file.
      if (IsFileForm(flags) && IsNameMadeByFormat(m_displayName, m_displayFormat)) return kPropOk;
      value.SetTextItem(m_displayName, 0);
      return kPropOk;
    case P::kNameDisplayFormat: {
      const int32_t fallback = g_documentHooks.displayFormat && GetOwnerDocument()
                                   ? g_documentHooks.displayFormat(GetOwnerDocument())
                                   : kDefaultDisplayNameFormat;
      if (m_displayFormat != fallback) SetUtf8Value(value, NameFormatTemplate(m_displayFormat));
      return kPropOk;
    }
    case P::kNameDisplayLines:
      if (!((flags & kPropFlagStorage) && GetDisplayLines() == 3)) value.SetInteger(GetDisplayLines());
      return kPropOk;
    case P::kIndividualInternalHyperlink:
      if (!IsHolder()) value.SetObject(m_holder);
      return kPropOk;
    case P::kDisplayFlagsEnable: {
      // Each letter stands for a flag that is set, and case matters: "v" is the one-line display
      // of this appearance, "V" the vertical line of the person.
      std::string letters;
      if (m_displayA & kIndBorder) letters += 'b';
      if (m_displayB & kIndBorderBox) letters += 'd';
      if (m_displayB & kIndHalo) letters += 'O';
      if (m_displayB & kIndPregnancy) letters += 'p';
      // One line takes more than one bit, so the whole mask has to be compared; a single bit of it
      // means something else.
      if ((m_displayA & kIndOneLine) == kIndOneLine) letters += 'v';
      if (GetPersonByteD() & kPersonLineV) letters += 'V';
      if (GetPersonByteD() & kPersonLineH) letters += 'H';
      if (!letters.empty()) SetUtf8Value(value, letters);
      return kPropOk;
    }
    case P::kDisplayFlagsDisable: {
      std::string letters;
      // These flags record what is hidden, so an individual that shows everything gives no
      // letters.
      if (m_displayB & kIndGenderHidden) letters += 'g';
      if (m_displayB & kIndCrossHidden) letters += 'x';
      if (m_displayB & kIndAgeHidden) letters += 'a';
      if (m_displayB & kIndMedicalHidden) letters += 'm';
      if (m_displayA & kIndTopHidden) letters += 'L';
      if (m_displayA & kIndBottomHidden) letters += 'l';
      if (!letters.empty()) SetUtf8Value(value, letters);
      return kPropOk;
    }
    case P::kDisplayColorsGenderFillMask:
      if (GetFillMask()) value.SetInteger(GetFillMask());
      return kPropOk;
    case P::kDisplayMedicalSymbol: SetEnumUnlessStoredDefault(value, GetMedicalSymbol(), flags); return kPropOk;
    case P::kPositionBoundaryRect: value.SetRect(m_bounds); return kPropOk;
    case P::kDisplayLabelTopText:
    case P::kDisplayLabelBottomText:
    case P::kDisplayLabelTopDimension:
    case P::kDisplayLabelBottomDimension: {
      // The label texts exist only after a layout. When a change has invalidated it, the layout is
      // made now instead of giving old lines.
      if (!(m_flags & kDrawLayoutValid)) UpdateLayoutNow();
      const TextBuffer& layout =
          (id == P::kDisplayLabelTopText || id == P::kDisplayLabelTopDimension) ? m_topLines : m_bottomLines;
      if (id == P::kDisplayLabelTopDimension || id == P::kDisplayLabelBottomDimension) {
        const uint64_t size = GetTextLayoutSize(layout);
        value.SetDimension(PackedSizeWidth(size), PackedSizeHeight(size));
        return kPropOk;
      }
      TextBuffer wide;
      TextLayoutToText(wide, layout);
      if (wide.GetLength() > 2) {
        TextBuffer packed;
        value.SetPooledText(SetPackedFromWide(packed, wide.GetWideChars()));
      }
      return kPropOk;
    }
    case P::kYoB_YoD:
    case P::kDoB_DoD:
    case P::kDoB_DoD_2lines:
    case P::kYoB_YoD_ID:
    case P::kDoB_DoD_ID:
    case P::kBirthday_DoD: {
      const std::string text = DateLabelText(id);
      if (!text.empty()) SetUtf8Value(value, text);
      return kPropOk;
    }
    case P::kHyperlinkInternal: value.SetBool(IsShownTwice()); return kPropOk;
    case P::kHyperlink: value.SetTextItem(m_displayName, 1); return kPropOk;
    case P::kHyperlinkAction: SetEnumUnlessStoredDefault(value, GetHyperlinkAction(), flags); return kPropOk;
    case P::kHyperlinkTarget: {
      const std::string text = GetHyperlinkText();
      if (!text.empty()) SetUtf8Value(value, text);
      return kPropOk;
    }
    default: break;
  }
  if (id >= P::kDisplayColorsGenderSymbol && id <= P::kDisplayColorsLabelFillBottom) {
    ColorValue colour = 0;
    if (m_colors) m_colors->GetColorProperty(id, colour);
    // Colour 0 means that the individual has none of its own and the default applies, so no value
    // is given.
    if (colour) value.SetColor(colour);
    return kPropOk;
  }
  // In these export requests the person's data is given by the holder alone, so a person drawn
  // three times is not written three times.
  if (!IsHolder() && (flags & kRequestExportModes)) return kPropOk;
  return GetPersonProperty(id, value, flags);
}

// Stores the person's data in the holder, whichever appearance is addressed. Ids with rules of
// their own come first, then event references, record lists, shortcuts and text items, and finally
// the base class.
uint32_t CIndividual::SetPersonProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  CIndividual& h = *m_holder;
  // The text form only where a case stores text: enumerations, flags and
  // references (most of what a file sets) never need it.
  switch (id) {
    case P::kName: {
      const PropertyText text = value.ToText();
      Mark(kMarkName);
      if ((flags & kPropFlagFromFile) && (flags & kPropFlagGedcomFile)) {
        // "given names /surname/": no length limit on either part.
        const std::string utf8 = text.ToUtf8();
        const size_t slash = utf8.find('/');
        auto trim = [](std::string t) {
          const size_t a = t.find_first_not_of(" \t");
          const size_t b = t.find_last_not_of(" \t");
          return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        // "John Paul /Smith/" gives the first name "John Paul" and the last name "Smith". Without
        // a slash the whole text is the first name, and without a closing slash the last name runs
        // to the end.
        SetItemUtf8(h.m_names, kNameItemFirst, trim(utf8.substr(0, slash)).c_str());
        if (slash != std::string::npos) {
          const size_t end = utf8.find('/', slash + 1);
          SetItemUtf8(h.m_names, kNameItemLast, trim(utf8.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1)).c_str());
        }
        // Tells the completion after loading that name parts exist, so it does not copy the full
        // name into the first name.
        h.Mark(kMarkNamePart);
        return kPropOk;
      }
      SetItem(h.m_names, 0, text.GetOrEmpty());
      // A full name given outside a load (a script, the property sheet)
      // other than what its format makes is the person's own: the format
      // no longer makes it. A load decides once every part is read.
      if (!GetLoaderLookup() && h.m_fullFormat != kNameFormatCustom && !IsNameMadeByFormat(h.m_names, h.m_fullFormat))
        h.m_fullFormat = kNameFormatCustom;
      return kPropOk;
    }
    case P::kNameFormat:
    case P::kNameFullFormat:
      // The template is looked up only while a file is read; outside a read
      // the text is informative and the format stays.
      if (g_documentHooks.importNameFormat && GetLoaderLookup()) {
        const int32_t index = g_documentHooks.importNameFormat(value.ToText().ToUtf8().c_str());
        // A template that is not recognised gives 0, the format of typed names, so the name from
        // the file is kept.
        h.m_fullFormat = static_cast<uint8_t>(index > 0 && index < kNameFormatCount ? index : 0);
      }
      // Marked even when the template was not looked up. The completion after loading replaces
      // only formats that have no mark.
      Mark(kMarkFullFormat);
      return kPropOk;
    case P::kGender:
    case P::kDeathCause:
    case P::kDeathChildless:
    case P::kSexualOrientation:
    case P::kTransgender: {
      // An enumerated value carries its index, a word is looked up in the list of the property,
      // and a plain number is tried last.
      int32_t n = value.IsEnumerated() ? value.GetWord1() : GetEnumValue(value, id);
      if (n < 0 && value.ToInteger(n) != kPropOk) return kPropWrongType;
      if (id == P::kGender) SetGender(n);
      else if (id == P::kDeathCause) SetCauseOfDeath(n);
      else if (id == P::kDeathChildless) SetChildless(n);
      else if (id == P::kSexualOrientation) SetPersonByteD(static_cast<uint8_t>((h.m_personD & ~kPersonOrientationMask) | (n & 7)));
      else SetPersonByteD(static_cast<uint8_t>((h.m_personD & ~0x30) | (n & 0x30)));
      return kPropOk;
    }
    case P::kIsDead:
    case P::kIs_dead: SetDeceased(value.IsTrue()); return kPropOk;
    // GEDCOM's "1 DEAT Y" (or a DEAT line with any other word): deceased
    // unless the value reads as false; a DEAT line without a word only
    // carries the event's details.
    case P::kDeath: {
      const std::string word = value.ToText().ToUtf8();
      // A blank text leaves the flag as it is. A single word that does not read as false is enough
      // to set it.
      if (word.find_first_not_of(" \t") == std::string::npos) return kPropOk;
      SetDeceased(!value.IsFalse());
      return kPropOk;
    }
    case P::kIsLabel:
    case P::kExclude_from_report:
    case P::kIs_alias:
      h.m_person = static_cast<uint8_t>(value.IsTrue() ? (h.m_person | kPersonIsLabel) : (h.m_person & ~kPersonIsLabel));
      return kPropOk;
    case P::kDeathAge: {
      const std::string utf8 = value.ToText().ToUtf8();
      StoreDateTextItem(h.m_death, 1, utf8.c_str(), true);
      InvalidateGeometry();
      return kPropOk;
    }
    case P::kBirthPregnancyLength:
    case P::kBirthPregnancy_length:
      // The last argument is true for lengths of time, as for the age above, and false for dates.
      StoreDateTextItem(h.m_birth, 1, value.ToText().ToUtf8().c_str(), true);
      return kPropOk;
    case P::kSources: return h.CNodeObject::SetProperty(id, value, flags);
    default: break;
  }
  for (const EventRef& ref : kEventRefs) {
    if (ref.id != id) continue;
    PtrArrayOfArrays& refs = ref.list ? h.m_deathRefs : h.m_birthRefs;
    // A list replaces the whole slot, while a single record below is checked and stored on its
    // own.
    if (value.GetKind() == kPvObjectList) return SetReferenceList(refs, ref.slot, value, ref.type);
    // One record (or its ID); nothing clears the slot; a record of another
    // kind is refused.
    IRuntimeObject* record = nullptr;
    const uint32_t r = value.ToObject(record, ref.type);
    if (r == kPropNoValue || (r == kPropOk && !record)) {
      // A slot that was never created holds nothing and must not be addressed.
      if (ref.slot < refs.GetCount()) refs.ClearNested(ref.slot);
      return kPropOk;
    }
    if (r != kPropOk) return r;
    if (record->GetTypeCode() != ref.type) return kPropWrongType;
    PtrArray* slot = refs.GetOrCreate(ref.slot);
    // A single record replaces everything the slot held. It is checked before this, so a refused
    // value leaves the old records in place.
    slot->RemoveAll();
    slot->Add(record);
    return kPropOk;
  }
  for (const RecordList& records : kRecordLists) {
    if (records.id != id) continue;
    return SetReferenceList(h.m_records, records.slot, value, records.type);
  }
  bool handled = false;
  const uint32_t shortcut = SetRecordShortcut(id, value, flags, handled);
  if (handled) return shortcut;
  int32_t item = 0;
  bool isDate = false;
  if (TextBuffer* list = ItemListOf(id, item, isDate)) {
    if (isDate) {
      // Only a date the user typed may be refused and put back.
      const bool mayRefuse = (id == P::kBirthDate || id == P::kDeathDate) && (flags & kPropFlagTyped);
      TextBuffer saved;
      // The copy is made only when the date can be refused, and covers the whole list, so
      // restoring it also brings back the other items exactly.
      if (mayRefuse) saved.CopyFrom(*list);
      const uint32_t kind = value.GetKind();
      std::string scratch;
      // A value that is already an encoded date is stored as it is. Text has to be parsed first.
      if (kind == kPvCompactDate || kind == kPvCompactDateRef) StoreEncodedDateItem(*list, item, value.GetDateData());
      else StoreDateTextItem(*list, item, value.Utf8Form(scratch), false);
      if (mayRefuse) {
        const char* birth = GetItemIfNotEmpty(h.m_birth, 0);
        const char* death = GetItemIfNotEmpty(h.m_death, 0);
        // Dates kept as free text cannot be ordered, so they raise no question, and neither do
        // equal dates. Only an answer of Yes lets the new date stay.
        if (birth && death && !GetFreeTextOfEncoded(birth) && !GetFreeTextOfEncoded(death) &&
            CompareEncodedDates(birth, death) > 0 &&
            AskBirthAfterDeath() != IDYES) {
          // Returns before the deceased flag and the geometry are touched, so a refused date
          // leaves no trace.
          list->TakeOver(saved);
          return kPropDateRefused;
        }
      }
      // A death date implies a deceased person. An explicit "N" holds only when it is set after
      // the date, because this line would otherwise overrule it.
      if (id == P::kDeathDate && !IsItemEmpty(h.m_death, 0)) SetDeceased(true);
    } else {
      PropertyText scratch;
      SetItem(*list, item, value.TextForm(scratch));
    }
    if ((id == P::kBirthBaptismGodfather || id == P::kBirthBaptismGodmother) && g_documentHooks.godparentIdsInFile &&
        g_documentHooks.godparentIdsInFile())
      h.Mark(kMarkGodparentIds);
    if (list == &h.m_names) {
      // The holder is marked, since the parts belong to it and the completion asks it there.
      h.Mark(kMarkNamePart);
      h.InvalidateGeometry();
      // While a document loads, every name part would format the names again;
      // the completion after loading formats them once.
      if (!GetLoaderLookup()) UpdateFormattedNames();
    }
    InvalidateGeometry();
    return kPropOk;
  }
  return CNodeObject::SetProperty(id, value, flags);
}

// Stores what belongs to this appearance and sends everything else to SetPersonProperty. Some ids
// go straight to a base class, and the end of a load arrives here as a property too.
uint32_t CIndividual::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  const auto letterText = [&](std::string& out) -> uint32_t {
    // The flag properties take text only; other kinds of value are answered as not handled, and
    // nothing has changed by then.
    if (value.GetKind() != kPvText && value.GetKind() != kPvTextRaw) return kPropNotHandled;
    out = value.ToText().ToUtf8();
    return kPropOk;
  };
  switch (id) {
    case P::kID: return CZarqObject::SetProperty(id, value, flags);
    case P::kFAMC:
    case P::kFAMS:
      // A GEDCOM record names the person's families by reference; the loader
      // reading it links them (a parent of FAMS, a child of FAMC).
      if (IObjectLookup* loader = GetLoaderLookup()) {
        const PropertyText text = value.ToText();
        if (IsPackedTextEmpty(text.GetOrEmpty())) return kPropOk;
        // The family must already be known to the loader, otherwise the property is answered as
        // not found.
        IRuntimeObject* family = loader->FindObjectById(text.GetOrEmpty(), kTypeFamily);
        if (!family) return kPropNotFound;
        if (loader->LinkToFamily(*this, *family, id == P::kFAMS ? kLinkTypeParent : kLinkTypeBiological))
          return kPropOk;
      }
      return CZarqObject::SetProperty(id, value, flags);
    case P::kNameDisplay:
      SetItem(m_displayName, 0, value.ToText().GetOrEmpty());
      // Marks that the file gave a display name of its own.
      Mark(kMarkDisplayName);
      InvalidateGeometry();
      return kPropOk;
    case P::kNameDisplayFormat:
      // Outside a read the format stays (the template is informative).
      if (g_documentHooks.importNameFormat && GetLoaderLookup()) {
        const int32_t index = g_documentHooks.importNameFormat(value.ToText().ToUtf8().c_str());
        m_displayFormat = static_cast<uint8_t>(index > 0 && index < kNameFormatCount ? index : 0);
      }
      Mark(kMarkDisplayFormat);
      return kPropOk;
    case kPropEndOfLoad:
      CompleteAfterLoad();
      return kPropOk;
    case P::kNameDisplayLines: {
      int32_t n = 0;
      if (value.ToInteger(n) != kPropOk || n < 1 || n > 7) return kPropWrongType;
      SetDisplayLines(n);
      return kPropOk;
    }
    case P::kIndividualInternalHyperlink:
    case P::kHyperlink_data_source: {
      IRuntimeObject* object = nullptr;
      // The result is not needed: when the value names no individual the pointer stays null or has
      // another kind, and Register then makes this individual its own holder.
      value.ToObject(object, kTypeIndividual);
      // A file naming an appearance, or making this a holder's appearance
      // while others appear through it, is answered as wrong (the loader
      // logs it); the individual is kept one level below the holder.
      const bool asNamed =
          Register(object && object->GetTypeCode() == kTypeIndividual ? static_cast<CIndividual*>(object) : nullptr);
      return asNamed ? kPropOk : kPropWrongType;
    }
    case P::kDisplayFlagsEnable: {
      std::string letters;
      if (const uint32_t r = letterText(letters); r != kPropOk) return r;
      if (letters.empty()) return kPropOk;
      // The text states the whole set and is not added to the old one: "b" alone sets the border
      // and leaves the one-line display, the border box and the halo off. An empty text has
      // already returned without a change.
      m_displayA &= static_cast<uint8_t>(~(kIndOneLine | kIndBorder));
      m_displayB &= static_cast<uint8_t>(~(kIndBorderBox | kIndHalo));
      // The lines are collected in a copy and stored once after the loop, because this byte
      // belongs to the person and not to the appearance.
      uint8_t d = GetPersonByteD() & static_cast<uint8_t>(~(kPersonLineH | kPersonLineV));
      uint32_t result = kPropOk;
      for (char c : letters) {
        switch (c) {
          case 'b':
            m_displayA |= kIndBorder;
            // Up to the beta 20 the letter also made the labels transparent.
            if (const IObjectLookup* loader = GetLoaderLookup();
                loader && (loader->GetCompatibilityFlags() & kLoadUpToBeta20))
              Mark(kMarkTransparentLabels);
            break;
          case 'd': m_displayB |= kIndBorderBox; break;
          case 'O': m_displayB |= kIndHalo; break;
          case 'p': m_displayB |= kIndPregnancy; break;
          case 'v': m_displayA |= kIndOneLine; break;
          case 'V': d |= kPersonLineV; break;
          case 'H': d |= kPersonLineH; break;
          case 't': Mark(kMarkTransparentLabels); break;
          // Accepted without effect, so the letter is not reported as wrong.
          case 'o': break;
          // An unknown letter does not stop the others from taking effect; only the result reports
          // it.
          default: result = kPropWrongType; break;
        }
      }
      SetPersonByteD(d);
      InvalidateGeometry();
      return result;
    }
    case P::kDisplayFlagsDisable: {
      std::string letters;
      if (const uint32_t r = letterText(letters); r != kPropOk) return r;
      if (letters.empty()) return kPropOk;
      m_displayA &= static_cast<uint8_t>(~(kIndTopHidden | kIndBottomHidden));
      m_displayB &= static_cast<uint8_t>(~(kIndGenderHidden | kIndCrossHidden | kIndAgeHidden | kIndMedicalHidden));
      // Stands before the loop because an unknown letter returns from inside it, after earlier
      // letters have already changed the flags.
      InvalidateGeometry();
      for (char c : letters) {
        switch (c) {
          case 'g': m_displayB |= kIndGenderHidden; break;
          case 'x': m_displayB |= kIndCrossHidden; break;
          case 'a': m_displayB |= kIndAgeHidden; break;
          case 'm': m_displayB |= kIndMedicalHidden; break;
          case 'L': m_displayA |= kIndTopHidden; break;
          case 'l': m_displayA |= kIndBottomHidden; break;
          default: return kPropWrongType;
        }
      }
      return kPropOk;
    }
    case P::kDisplayColorsGenderFillMask: {
      std::string digits;
      if (const uint32_t r = letterText(digits); r != kPropOk) return r;
      if (digits.empty()) return kPropOk;
      int32_t n = 0;
      // The mask has one bit for each of four quarters, hence 0 to 15.
      if (value.ToInteger(n) != kPropOk || n < 0 || n > 15) return kPropWrongType;
      SetFillMask(n);
      InvalidateGeometry();
      return kPropOk;
    }
    case P::kDisplayMedicalSymbol:
    case P::kHyperlinkAction: {
      int32_t n = value.IsEnumerated() ? value.GetWord1() : GetEnumValue(value, id);
      if (n < 0 && value.ToInteger(n) != kPropOk) return kPropWrongType;
      // An enumerated value has not been checked yet, so the range is tested whichever way the
      // number came.
      if (n < 0 || n > (id == P::kHyperlinkAction ? 5 : 4)) return kPropWrongType;
      if (id == P::kDisplayMedicalSymbol) SetMedicalSymbol(n);
      else {
        // The action takes the low three bits of the byte and the other bits are kept.
        m_hyperlink = static_cast<uint8_t>((m_hyperlink & ~7) | n);
        ClearCachedLinks();
      }
      InvalidateGeometry();
      return kPropOk;
    }
    case P::kHyperlink:
      SetItem(m_displayName, 1, value.ToText().GetOrEmpty());
      // Whether the bottom label is a link may depend on the target that has just changed.
      ClearCachedLinks();
      return kPropOk;
    case P::kPositionBoundaryRect:
    case P::kPositionBoundary_rect: {
      RECT r{};
      if (value.ToRect(r) != kPropOk) return kPropWrongType;
      m_bounds = r;
      return kPropOk;
    }
    case P::kDisplayMultipleCultures:
    case P::kDisplayImmigration:
      // Nothing is stored in the individual: a symbol is drawn above it.
      if (value.IsTrue() && g_documentHooks.addSpecialSymbol && GetOwnerDocument())
        g_documentHooks.addSpecialSymbol(GetOwnerDocument(), GetPageIndex(), m_position.x, m_position.y - 20,
                                         id == P::kDisplayMultipleCultures ? 1 : 0);
      return kPropOk;
    default: break;
  }
  if (id >= P::kDisplayColorsGenderSymbol && id <= P::kDisplayColorsLabelFillBottom) {
    ColorValue colour = 0;
    if (value.ToColor(colour) != kPropOk) return kPropWrongType;
    if (!EnsureColors()) return kPropNotHandled;  // only a document can own a record
    m_colors->SetColorProperty(id, colour);
    InvalidateGeometry();
    return kPropOk;
  }
  // Low ids belong to the base class except those listed, which go on to the person's data below.
  if (id >= P::kID && id <= 49 && id != P::kName && id != P::kNameDisplay && id != 5 && id != 7 && id != 17 && id != 18)
    return CNodeObject::SetProperty(id, value, flags);
  return SetPersonProperty(id, value, flags);
}

// ---------------------------------------------------------------------------
// Archive

OldDisplayFlags ConvertOldDisplayFlags(uint32_t word) {
  // The old word says what is shown where the new bytes say what is hidden, so most tests are
  // inverted. The word 0x458003 gives three lines, a visible top label, a border, and gender and
  // cross shown; 0x20000 is missing, so the age is hidden.
  OldDisplayFlags out;
  out.displayA = static_cast<uint8_t>(ClampOldDisplayLines(static_cast<int32_t>(word & 7)));
  if (!(word & 0x8000)) out.displayA |= kIndTopHidden;
  if (word & 0x400000) out.displayA |= kIndBorder;
  if (!(word & 0x10000)) out.displayB |= kIndGenderHidden;
  if (!(word & 0x40000)) out.displayB |= kIndCrossHidden;
  if (!(word & 0x20000)) out.displayB |= kIndAgeHidden;
  if (word & 0x800000) out.person |= kPersonIsLabel;
  // The name format and the bottom label are meaningful only when the highest bit is set. Without
  // it both keep their defaults.
  if (word & 0x80000000u) {
    if (word & 0x1000) out.displayFormat = 1;
    else if (word & 0x2000) out.displayFormat = 10;
    else if (word & 0x100000) out.displayFormat = 8;
    if (!(word & 0x4000)) out.displayA |= kIndBottomHidden;
  }
  return out;
}

// Lines 8-11 would spill into the one-line bits of the display byte.
int32_t ClampOldDisplayLines(int32_t lines) { return lines < 1 ? 3 : std::min(lines, 7); }

void CIndividual::Serialize(CObjectArchive& archive) {
  // Refused before the base class reads anything, so no half-read individual results.
  if (archive.IsOldFormat() && archive.IsReading()) {
    // The 1.x record beyond its flag word is not described well enough to
    // read it byte for byte; refusing it is better than misreading it.
    throw CStorageException(CStorageException::kWrongVersion);
  }
  // The order of the transfers is the file format. The same calls read and write, so a field added
  // or moved here changes both at once and makes existing archives unreadable without a new
  // version.
  CNodeObject::Serialize(archive);
  archive.TransferUInt8(m_displayFormat);
  archive.TransferUInt8(m_displayA);
  archive.TransferUInt8(m_displayB);
  archive.TransferUInt8(m_symbol);
  archive.TransferUInt8(m_hyperlink);
  // The whole list, not only a custom name: item 1 is the hyperlink target,
  // which a formatted name must not lose. A formatted item 0 is made again
  // after reading.
  ArchiveTransferItems(archive, m_displayName);
  // Goes through a local pointer so that passes other than the data pass leave the member as it
  // is.
  CObjectColors* colors = m_colors;
  archive.TransferObjectRef(colors);
  if (archive.IsReading() && archive.IsDataPass()) m_colors = colors;
  // The document's default record named as the individual's own is no
  // record of its own: the defaults apply anyway.
  if (archive.GetMode() == kArchivePassDropReferences && m_colors && g_documentHooks.defaultColors &&
      GetOwnerDocument() && m_colors == g_documentHooks.defaultColors(GetOwnerDocument()))
    m_colors = nullptr;
  CIndividual* holder = m_holder;
  archive.TransferObjectRef(holder);
  // Uses Register and not a plain assignment, so the holder's lists are filled and a chain in the
  // file is folded.
  if (archive.IsReading() && archive.IsDataPass()) Register(holder);
  // Whether the person data follows is stored, not derived from the holder
  // reference: a reference to an object read later resolves only in the
  // second reading, and the bytes must not depend on it.
  uint8_t holds = IsHolder() ? 1 : 0;
  archive.TransferUInt8(holds);
  // The byte is only ever written as 0 or 1, so another value shows that the reading has lost its
  // place.
  if (holds > 1) throw CStorageException(CStorageException::kCorrupted);
  if (holds) {
    uint32_t full = m_fullFormat;
    archive.TransferUInt32(full);
    // The format is one byte in memory but four in the archive. It is checked at full width,
    // because cutting it first could turn a wrong number such as 256 into a valid 0.
    m_fullFormat = static_cast<uint8_t>(full < kNameFormatCount ? full : kDefaultFullNameFormat);
    archive.TransferUInt8(m_person);
    archive.TransferUInt8(m_personD);
    archive.TransferUInt8(m_cause);
    ArchiveTransferItems(archive, m_names);
    ArchiveTransferItems(archive, m_birth);
    ArchiveTransferItems(archive, m_death);
    ArchiveTransferItems(archive, m_other);
    archive.TransferArrayOfRefArrays(m_birthRefs);
    archive.TransferArrayOfRefArrays(m_deathRefs);
    archive.TransferArrayOfRefArrays(m_records);
  }
  int32_t mode = m_dateMode;
  archive.TransferInt32(mode);
  // Modes outside 121 to 126 become 121, so an unset 0 is read as 121.
  m_dateMode = (mode >= 121 && mode <= 126) ? mode : 121;
  if (archive.IsReading() && archive.IsDataPass()) {
    // Repairs values no setter would store: no display lines become three, an unknown format the
    // default, and an action above 5 becomes 0.
    if ((m_displayA & kIndLinesMask) == 0) m_displayA |= 3;
    if (m_displayFormat >= kNameFormatCount) m_displayFormat = kDefaultDisplayNameFormat;
    if ((m_hyperlink & 7) > 5) m_hyperlink &= static_cast<uint8_t>(~7);
    m_dupLinks = 0;
    // Made after the formats are repaired and the name parts are read.
    UpdateFormattedNames();
    InvalidateGeometry();
  }
}

// ---------------------------------------------------------------------------
// Completion, data level, tool tip, redirection

int32_t CIndividual::GetDataLevel() {
  // Counts which of ten kinds of data the person has: pictures, the four text lists, contacts,
  // educations, occupations, places and sources. A person with only a name and a birth place has
  // level 2. The amount within a kind does not matter.
  CIndividual& h = *m_holder;
  int32_t level = 0;
  level += h.GetPictureCount() > 0;
  level += !AreAllItemsEmpty(h.m_other);
  level += !AreAllItemsEmpty(h.m_death);
  level += !AreAllItemsEmpty(h.m_birth);
  level += !AreAllItemsEmpty(h.m_names);
  auto hasRecords = [&h](int32_t list) {
    const PtrArray* records = h.m_records.GetNested(list);
    return records && records->CountNonNull() > 0;
  };
  level += hasRecords(kListContacts);
  level += hasRecords(kListEducations);
  level += hasRecords(kListOccupations);
  // Birth and death count together as one kind, so the places add 1 at most, and so do the sources
  // below.
  level += HasRefOfType(h.m_birthRefs, 0, kTypePlace) || HasRefOfType(h.m_deathRefs, 1, kTypePlace);
  level += HasRefOfType(h.m_birthRefs, 0, kTypeSourceCitation) || HasRefOfType(h.m_deathRefs, 1, kTypeSourceCitation);
  return level;
}

void CIndividual::CompleteAfterLoad() {
  if (Marked(kMarkCompleted)) return;
  Mark(kMarkCompleted);  // first: completing another individual may come back here
  CIndividual& h = *m_holder;
  // A file with only a full or display name gives no parts, and formatting would then produce
  // nothing. The whole name becomes the first name: "Ann Lee" is stored as first name "Ann Lee".
  if (!h.Marked(kMarkNamePart)) {
    std::string first = ItemUtf8(h.m_names, 0);
    if (first.empty()) first = ItemUtf8(m_displayName, 0);
    if (!first.empty()) SetItemUtf8(h.m_names, kNameItemFirst, first.c_str());
  }
  CGlobal* owner = GetOwnerDocument();
  // Formats the file did not name are taken from the document, or from the constant when there is
  // none.
  if (!Marked(kMarkDisplayFormat))
    m_displayFormat = static_cast<uint8_t>(g_documentHooks.displayFormat && owner ? g_documentHooks.displayFormat(owner)
                                                                                   : kDefaultDisplayNameFormat);
  // The mark is set on the individual that received the property, which may be an appearance, so
  // both it and the holder are asked.
  if (!Marked(kMarkFullFormat) && !h.Marked(kMarkFullFormat))
    h.m_fullFormat = static_cast<uint8_t>(g_documentHooks.fullNameFormat && owner ? g_documentHooks.fullNameFormat(owner)
                                                                                   : kDefaultFullNameFormat);
  // Names the file gave as they read stay so when their format makes
  // others (most files give none: nothing to keep).
  const std::string keptDisplay = IsItemEmpty(m_displayName, 0) ? std::string() : ItemUtf8(m_displayName, 0);
  const std::string keptFull = IsItemEmpty(h.m_names, 0) ? std::string() : ItemUtf8(h.m_names, 0);
  UpdateFormattedNames();
  // If the file gave "Annie" and the format makes "Ann Lee", the name goes back to "Annie" and the
  // format becomes the typed one, so later updates leave it alone.
  if (!keptDisplay.empty() && !ItemEqualsUtf8(m_displayName, 0, keptDisplay)) SetCustomDisplayName(keptDisplay.c_str());
  if (!keptFull.empty() && !ItemEqualsUtf8(h.m_names, 0, keptFull)) SetCustomFullName(keptFull.c_str());
  if (h.Marked(kMarkGodparentIds)) {
    // Removed before the lookup, so another appearance of the same person does not take the names
    // written below for IDs.
    h.SetScratch(h.GetScratch() & ~static_cast<uintptr_t>(kMarkGodparentIds));
    IObjectLookup* lookup = GetLoaderLookup() ? GetLoaderLookup() : GetActiveDocumentLookup();
    for (int32_t item : {10, 9}) {  // the godfather, the godmother
      const std::string id = ItemUtf8(h.m_birth, item);
      // An empty item has no godparent to look for. When the ID is not found, the text of the item
      // stays as the file gave it.
      if (id.empty() || !lookup) continue;
      CIndividual* godparent = AsIndividual(lookup->FindObjectById(id.c_str(), kTypeIndividual));
      // A person named as their own godparent is left alone.
      if (!godparent || &godparent->Holder() == &h) continue;
      // Completed first (its own name may still be unformatted); the mark
      // set on entry stops a pair naming each other from going round.
      godparent->CompleteAfterLoad();
      const std::string name = ItemUtf8(godparent->m_holder->m_names, 0);
      if (!name.empty()) SetItemUtf8(h.m_birth, item, name.c_str());
    }
  }
  // The colours can only be set in a record, and the individual may not have one yet.
  if (Marked(kMarkTransparentLabels) && EnsureColors()) {
    m_colors->Set(5, 0x1000000);
    m_colors->Set(6, 0x1000000);
  }
}

void CIndividual::GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) {
  (void)view;
  std::string text;
  const RECT bottom = GetBottomLabelRect();
  // The right and bottom edges are outside the label, as is usual for a RECT.
  const bool overBottom = x >= bottom.left && x < bottom.right && y >= bottom.top && y < bottom.bottom;
  // Only a link to another appearance is described by its text. In every other case the tip shows
  // the full name, the age in parentheses and the comment on a line of its own.
  if (overBottom && IsBottomLabelHyperlink() && IsShownTwice()) {
    text = GetHyperlinkText();
  } else {
    text = GetFullName();
    if (!IsLabel()) {
      const std::string age = ComputeAgeText();
      if (!age.empty()) text += " (" + age + ")";
    }
    const std::string comment = ItemUtf8(m_holder->m_other, 0);
    if (!comment.empty()) text += "\n" + comment;
  }
  SetPackedFromUtf8(packedOut, text.c_str());
}

IArchiveObject* CIndividual::GetReferenceSubstitute() {
  if (!IsShownTwice()) return nullptr;
  PtrArray all;
  CollectDuplicates(all);
  CIndividual* samePage = nullptr;
  CIndividual* anyPage = nullptr;
  for (void* p : all) {
    auto* other = static_cast<CIndividual*>(p);
    // This individual, the holder and appearances whose scratch value is 0 are no candidates. The
    // last candidate on the same page is preferred, then the last on any page, and then the
    // holder, unless this is the holder.
    if (other == this || other == m_holder || other->GetScratch() == 0) continue;
    if (other->GetPageIndex() == GetPageIndex()) samePage = other;
    anyPage = other;
  }
  if (samePage) return samePage;
  if (anyPage) return anyPage;
  return m_holder != this ? m_holder : nullptr;
}

std::string CIndividual::ResolvedTarget() {
  std::string target = ItemUtf8(m_displayName, 1);
  if (target.empty()) return target;
  // Shorter targets cannot end in the four characters looked for, and the subtraction below would
  // wrap around.
  if (target.size() >= 4) {
    std::string tail = target.substr(target.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A target ending in "?id=", in any case, gets the person's ID appended. Without an ID the
    // ending is removed, so no empty query remains.
    if (tail == "?id=") {
      const std::string id = Utf8Of(m_holder->GetId());
      if (id.empty()) {
        target.resize(target.size() - 4);
      } else {
        // The ID goes into a query: characters outside the unreserved set
        // are percent-encoded.
        static const char kHex[] = "0123456789ABCDEF";
        for (unsigned char c : id) {
          // The ID is taken byte by byte in UTF-8: a blank becomes %20, and a character of two
          // bytes becomes two escapes.
          if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            target += static_cast<char>(c);
          } else {
            target += '%';
            target += kHex[c >> 4];
            target += kHex[c & 15];
          }
        }
      }
    }
  }
  // Comes last, so the hook sees the finished target.
  if (g_documentHooks.resolvePath && GetOwnerDocument()) target = g_documentHooks.resolvePath(GetOwnerDocument(), target);
  return target;
}

// ---------------------------------------------------------------------------
// Sort orders

int CompareIndividualsByGender(const void* a, const void* b, void*) {
  auto rank = [](const void* p) {
    const int32_t g = static_cast<const CIndividual*>(p)->GetGender();
    // Unknown gender is moved behind the others: a gender takes two bits, so 4 is greater than any
    // of them.
    return g == kGenderUnknown ? 4 : g;
  };
  return rank(a) - rank(b);
}

int CompareIndividualsByX(const void* a, const void* b, void*) {
  const int32_t xa = static_cast<const CIndividual*>(a)->GetX();
  const int32_t xb = static_cast<const CIndividual*>(b)->GetX();
  // Comparing instead of subtracting gives the right sign also when the difference would not fit
  // into 32 bits.
  return (xa > xb) - (xa < xb);
}

int CompareIndividualsByBirth(const void* a, const void* b, void*) {
  PropertyValue va;
  PropertyValue vb;
  // The storage form gives the date as it was stored, so a birth date worked out from the death
  // does not influence the order. The casts are needed because GetProperty is not const; the
  // objects are only read.
  const_cast<CIndividual*>(static_cast<const CIndividual*>(a))->GetProperty(Props::Individual::kBirthDate, va, kPropFlagStorage);
  const_cast<CIndividual*>(static_cast<const CIndividual*>(b))->GetProperty(Props::Individual::kBirthDate, vb, kPropFlagStorage);
  return CompareEncodedDates(va.GetDateData(), vb.GetDateData());
}

namespace {

// The search record of an object of a result list, or null.
const CChildHolder* SearchRecordOf(const void* item) {
  // Results may be objects of other kinds than individuals, so the object is asked for its owner
  // interface before its child is looked for.
  auto* object = static_cast<COwnerObject*>(
      const_cast<IRuntimeObject*>(static_cast<const IRuntimeObject*>(item))->QueryKind(kKindOwnerObject));
  return object ? static_cast<const CChildHolder*>(object->GetChildOfType(273)) : nullptr;
}

bool IsLabelObject(const void* item) {
  const CIndividual* person = AsIndividual(const_cast<void*>(item));
  return person && person->IsLabel();
}

}  // namespace

int CompareIndividualsByMatchScore(const void* a, const void* b, void* context) {
  const CChildHolder* ra = SearchRecordOf(a);
  const CChildHolder* rb = SearchRecordOf(b);
  // Objects with a search record come before those without one, and two without are equal.
  if (!ra || !rb) return ra ? -1 : (rb ? 1 : 0);
  // A higher score comes first. Equal scores put labels last.
  if (ra->words[1] != rb->words[1]) return ra->words[1] > rb->words[1] ? -1 : 1;
  const bool labelA = IsLabelObject(a);
  const bool labelB = IsLabelObject(b);
  if (labelA != labelB) return labelA ? 1 : -1;
  const char* search = static_cast<const char*>(context);
  // The text decides only at a score of 1000 and when a search text was passed as the context.
  // Otherwise the two stay equal.
  if (ra->words[1] != 1000 || !search || !*search) return 0;
  auto textOf = [](const CChildHolder* r) {
    // The word holds a pointer to the record's text, and null reads as an empty text.
    const auto* text = reinterpret_cast<const TextBuffer*>(r->words[3]);
    return text ? PropertyText::FromPacked(GetPacked(*text)).ToUtf8() : std::string();
  };
  const std::string ta = textOf(ra);
  const std::string tb = textOf(rb);
  // The shorter text comes first, counted in bytes of UTF-8. Of two equally long texts the one
  // identical to the search text wins.
  if (ta.size() != tb.size()) return ta.size() < tb.size() ? -1 : 1;
  const bool equalA = ta == search;
  const bool equalB = tb == search;
  if (equalA != equalB) return equalA ? -1 : 1;
  return 0;
}

int32_t GetRowWidth(const PtrArray& objects, bool includeFirst, bool includeLast) {
  struct Row {
    const CChildHolder* record;
    int32_t x;
  };
  std::vector<Row> rows;
  for (void* item : objects) {
    auto* node = item ? static_cast<CNodeObject*>(static_cast<IRuntimeObject*>(item)->QueryKind(kKindNodeObject)) : nullptr;
    if (!node) continue;
    // Only nodes that carry a layout record count. Items that are null, of another kind or without
    // a record are left out of the row.
    if (auto* record = static_cast<const CChildHolder*>(node->GetChildOfType(278))) rows.push_back({record, node->GetX()});
  }
  if (rows.empty()) return 0;
  if (rows.size() >= 2) {
    const intptr_t group = rows.front().record->words[11];
    bool same = group != 0;
    for (const Row& row : rows) same = same && row.record->words[11] == group;
    // A row whose objects all share one group other than 0 has no width of its own. A single
    // object is not tested for this.
    if (same) return 0;
  }
  int64_t width = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const intptr_t* w = rows[i].record->words;
    const int64_t left = w[3], right = w[5], margin = w[7], x = rows[i].x;
    // With x 50, left 40, right 70 and margin 5 an object counts in full as 70 - 40 + 10 = 40. As
    // an excluded first it counts from its x to the right, 70 + 5 - 50 = 25, and as an excluded
    // last from the left to its x, 50 + 5 - 40 = 15.
    if (i == 0 && !includeFirst) width += right + margin - x;
    else if (i + 1 == rows.size() && rows.size() > 1 && !includeLast) width += x + margin - left;
    else width += right - left + 2 * margin;
  }
  // The sum is kept in 64 bits and limited here, so a very long row cannot wrap to a wrong sign.
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

void CIndividual::StripPrivateData(bool clearNames, int32_t birthDate) {
  CIndividual& h = *m_holder;
  DateValue birth;
  // The birth date is read before the lists are cleared, because the part that may stay is written
  // back afterwards.
  const bool hasBirth = birthDate != kStripBirthRemove && GetDateItem(h.m_birth, 0, birth);
  if (clearNames) h.m_names.Clear();
  h.m_birth.Clear();
  h.m_death.Clear();
  h.m_other.Clear();
  h.m_birthRefs.DeleteAll();
  h.m_deathRefs.DeleteAll();
  for (const RecordList& records : kRecordLists)
    if (records.slot == kListOccupations || records.slot == kListEducations || records.slot == kListContacts)
      if (records.slot < h.m_records.GetCount()) h.m_records.ClearNested(records.slot);
  if (hasBirth) {
    StoreDateValueItem(h.m_birth, 0, birth);
    // 12 March 1980 becomes March 1980. With any other setting that keeps the birth, the date
    // stays whole.
    if (birthDate == kStripBirthYearAndMonth) DropDayOfDateItem(h.m_birth, 0);
  }
  // The list names only the other appearances, so the holder is added to a copy and the stored
  // list is not changed.
  std::vector<CIndividual*> appearances = h.m_appearances;
  appearances.push_back(&h);
  for (CIndividual* a : appearances) {
    if (!a) continue;
    if (PtrArray* pictures = a->GetReferenceList(kRefSlotPictures)) pictures->RemoveAll();
    if (!a->GetPrimarySlot().IsEmpty()) a->AddPrimaryPicture(nullptr);
    if (clearNames) a->m_displayName.Clear();
    // The laid-out label lines and the age text still contain the removed data. They are emptied
    // at once and not left until the next layout.
    a->m_topLines.Clear();
    a->m_bottomLines.Clear();
    a->m_ageText.clear();
    a->InvalidateGeometry();
  }
  // When the names are kept, they are made again from the parts. When they were cleared, there is
  // nothing left to format.
  if (!clearNames) UpdateFormattedNames();
}
