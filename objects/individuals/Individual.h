#pragma once
// The individual (kind 200): one appearance of a person on a diagram page:
// the gender symbol centred on its position, the top label (dates) above it
// and the bottom label (the display name) below it. A person shown on
// several pages has one appearance per page; they all share one person-data
// holder, the first appearance, which keeps the names, events and flags of
// the person. Appearances that are not the holder forward person-data
// properties to it.
//
// The holder knows its other appearances through its back references (an
// appearance refers to its holder). When the holder is deleted, the person
// data moves to a surviving appearance (the last one on the same page, else
// the last one on any page), which becomes the holder of the others, so
// deleting one appearance never loses the person.

#include <cstdint>
#include <string>
#include <vector>

#include "document/drawn/DrawObject.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "objects/individuals/NameFormats.h"

class CObjectColors;
class CIndividual;

// Display byte A.
enum : uint8_t {
  kIndLinesMask = 0x07,
  kIndOneLineA = 0x08,
  kIndOneLineB = 0x10,
  kIndOneLine = 0x18,
  kIndTopHidden = 0x20,
  kIndBottomHidden = 0x40,
  kIndBorder = 0x80,
};
// Display byte B.
enum : uint8_t {
  kIndGenderHidden = 0x01,
  kIndPregnancy = 0x02,
  kIndBorderBox = 0x04,
  kIndHalo = 0x08,
  kIndCrossHidden = 0x10,
  kIndAgeHidden = 0x20,
  kIndMedicalHidden = 0x40,
  kIndQuestionHidden = 0x80,
};
// Person byte.
enum : uint8_t {
  kPersonGenderMask = 0x03,
  kPersonDeceased = 0x08,
  kPersonChildlessMask = 0x30,
  kPersonChildless = 0x10,
  kPersonIsLabel = 0x80,
};
// Person byte D.
enum : uint8_t {
  kPersonOrientationMask = 0x07,
  kPersonManToWoman = 0x10,
  kPersonWomanToMan = 0x20,
  kPersonLineH = 0x40,
  kPersonLineV = 0x80,
};
// Duplicate byte.
enum : uint8_t {
  kDupShownTwice = 0x01,
  kDupLinkYes = 0x02,
  kDupLinkNo = 0x04,
};
enum : int32_t {
  kGenderUnknown = 0,
  kGenderMale = 1,
  kGenderFemale = 2,
  kGenderPet = 3,
};
enum : int32_t {
  kCauseAbortion = 7,
  kCauseMiscarriage = 8,
  kCauseStillbirth = 9,
};
enum : int32_t {
  kHyperlinkAutomatic = 0,
  kHyperlinkNext = 1,
  kHyperlinkExternal = 2,
  kHyperlinkHomepage = 3,
  kHyperlinkEmail = 4,
  kHyperlinkNone = 5,
};
// HitTestPoint: the bottom label is a hyperlink (a command icon is kHitIcon).
inline constexpr int32_t kHitHyperlink = 29;
// Request flags: the export modes in which a duplicate repeats no person data.
inline constexpr uint32_t kRequestExportModes = 0x2000000 | 0x100000;
// Drawing-context flags (third option word) read by the symbol drawing.
enum : uint32_t {
  kIndDrawReducedLoss = 0x1000000,
  kIndDrawSingleStroke = 0x2000000,  // also a male as a triangle
  kIndDrawSingleStroke2 = 0x10000000,
  kIndDrawUnknownDiamond = 0x20000000,
  kIndDrawMarker = 0x40000000,
  // The screen's small squares: a link on the label, a person shown twice.
  kIndDrawLinkMarkers = 0x80000000,
  kIndDrawYearsBeside = 0x400000,
};

// The families of a person, as the family objects answer them. The family
// kind installs it; without it a person has no relatives.
class IPersonFamilies {
 public:
  virtual ~IPersonFamilies() = default;
  // The families in which the person (any of its appearances) is a parent,
  // or a child; with asChild, linkTypes receives each family's link type
  // (2 biological, above 2 adoptive or foster).
  virtual void CollectFamilies(CIndividual& person, bool asChild, PtrArray& families, std::vector<int32_t>* linkTypes) = 0;
  virtual void GetParents(IRuntimeObject* family, PtrArray& out) = 0;
  virtual void GetChildren(IRuntimeObject* family, PtrArray& out) = 0;
  virtual bool IsLabelFamily(IRuntimeObject* family) { (void)family; return false; }
};
IPersonFamilies* SetPersonFamilies(IPersonFamilies* families);

// What an individual asks of its document beyond pages; the data object
// installs it. Without it the formats are the built-in defaults and there
// is no reference date.
struct IndividualDocumentHooks {
  int32_t (*displayFormat)(CGlobal* owner) = nullptr;
  int32_t (*fullNameFormat)(CGlobal* owner) = nullptr;
  // The reference date (compact form) of a page, else of the document;
  // empty for none.
  std::string (*referenceDate)(CGlobal* owner, int32_t pageIndex) = nullptr;
  // The document's default colour record.
  CObjectColors* (*defaultColors)(CGlobal* owner) = nullptr;
  // The index of a name-format template in the reader's lookup table (0
  // for a text it does not hold). Asked only while a document is read:
  // outside a read a template is informative and changes no format.
  int32_t (*importNameFormat)(const char* utf8Template) = nullptr;
  // A relative hyperlink target resolved against the document's folder.
  std::string (*resolvePath)(CGlobal* owner, const std::string& target) = nullptr;
  // True while a file is read that names godparents by the IDs of other
  // individuals of the file (files of the early versions); the completion
  // after loading puts their names in place.
  bool (*godparentIdsInFile)() = nullptr;
  // A new colour record of all automatic values, owned by the document;
  // null when none can be made.
  CObjectColors* (*newColors)(CGlobal* owner) = nullptr;
  // A record the person made (an occupation, education or contact) joins
  // the document, which owns it from now on (one undo step outside a read).
  void (*adoptRecord)(CGlobal* owner, IRuntimeObject* record) = nullptr;
  // A special symbol (0 immigration, 1 multiple cultures) at the point of
  // the page joins the document the same way.
  void (*addSpecialSymbol)(CGlobal* owner, int32_t page, int32_t x, int32_t y, int32_t symbol) = nullptr;
};
// Scratch-word marks left by the property setters while a file is read,
// read by the completion at the end of loading (SetProperty -10).
enum : uint32_t {
  kMarkDisplayName = 0x10000,
  kMarkName = 0x20000,
  kMarkDisplayFormat = 0x40000,
  kMarkFullFormat = 0x80000,
  kMarkNamePart = 0x100000,
  kMarkGodparentIds = 0x400000,
  kMarkTransparentLabels = 0x800000,
  kMarkCompleted = 0x1000000,
};
inline constexpr int32_t kPropEndOfLoad = -10;
inline constexpr int32_t kPropSummary = 5;
IndividualDocumentHooks SetIndividualDocumentHooks(IndividualDocumentHooks hooks);
const IndividualDocumentHooks& GetIndividualDocumentHooks();

// A picture of the person drawn in a rectangle; the picture cache installs
// it. False when no picture is ready (the symbol is drawn instead).
using IndividualPictureHook = bool (*)(CIndividual& person, CDrawContext& dc, const RECT& rect);
IndividualPictureHook SetIndividualPictureHook(IndividualPictureHook hook);

// The display settings of the 1.x archive's flag word.
struct OldDisplayFlags {
  uint8_t displayA = 3;
  uint8_t displayB = 0;
  uint8_t person = 0;
  int32_t displayFormat = -1;  // -1: the flag word chooses none
};
OldDisplayFlags ConvertOldDisplayFlags(uint32_t word);
// The display lines of a 1.x record (up to 11 there) within 1-7.
int32_t ClampOldDisplayLines(int32_t lines);

// Sort orders of person lists (PtrArray::SortAscending): by gender (not
// given sorts after pets), by x position, by birth date.
int CompareIndividualsByGender(const void* a, const void* b, void* context);
int CompareIndividualsByX(const void* a, const void* b, void* context);
int CompareIndividualsByBirth(const void* a, const void* b, void* context);
// By match score, for objects that carry a search record (the child of type
// 273: word 1 the score, word 3 a TextBuffer* with the matched text; an
// object without one sorts after one with it): the higher score first; on
// equal scores persons before label individuals; at the score 1000 with a
// search text (context: a const char* UTF-8, or null), the shorter matched
// text first, then the one equal to the search text.
int CompareIndividualsByMatchScore(const void* a, const void* b, void* context);

// The width a row of drawn objects takes in the automatic layout, from each
// object's layout record (the child of type 278: words 3 left edge, 5 right
// edge, 7 margin, 11 group): 0 when two or more objects have a record and
// all share one non-zero group; else the sum of right - left + 2 margins,
// except that the first object counts only right + margin - x unless
// includeFirst, and the last only x + margin - left unless includeLast
// (x its position); a single object only by the first rule.
int32_t GetRowWidth(const PtrArray& objects, bool includeFirst, bool includeLast);

// "<NoName>": how an empty name reads wherever a name is shown.
extern const char* const kNoNameText;

// The kinds an individual answers beyond those of every node: its own
// (200), the persons (271, with the social entities) and the genealogy
// nodes (302, with the families). Stand-ins of an individual in tests
// answer the same.
bool IsIndividualKind(int32_t kind);

class CIndividual final : public CNodeObject {
 public:
  CIndividual();
  ~CIndividual() override;

  int32_t GetTypeCode() const override { return kTypeIndividual; }
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsValid() override { return true; }
  void MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) override;
  const char* GetIdPrefix() const override { return "ind"; }

  void UpdateLayout(CDrawContext& dc) override;
  void DrawBackground(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  int32_t GetDefaultZOrder() const override { return 150; }
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  int32_t GetHandleCursor(int32_t, uint32_t) override { return 0; }
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  CDrawObject* FindDuplicateOnPage(int32_t pageIndex) override;
  // The end of a link drawn onto the individual (IndividualLinkTargetTest).
  int32_t HitTestLinkTarget(void* linkTool, POINT& point) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;
  IArchiveObject* GetReferenceSubstitute() override;

  // --- appearance fields
  int32_t GetDisplayNameFormat() const noexcept { return m_displayFormat; }
  void SetDisplayNameFormat(int32_t format);
  int32_t GetDisplayLines() const noexcept { return m_displayA & kIndLinesMask; }
  bool SetDisplayLines(int32_t lines);
  uint8_t GetDisplayA() const noexcept { return m_displayA; }
  uint8_t GetDisplayB() const noexcept { return m_displayB; }
  void SetDisplayA(uint8_t v) { m_displayA = v; InvalidateGeometry(); }
  void SetDisplayB(uint8_t v) { m_displayB = v; InvalidateGeometry(); }
  int32_t GetMedicalSymbol() const noexcept { return m_symbol & 7; }
  void SetMedicalSymbol(int32_t s) { m_symbol = static_cast<uint8_t>((m_symbol & ~7) | (s & 7)); }
  int32_t GetFillMask() const noexcept { return m_symbol >> 4; }
  void SetFillMask(int32_t m) { m_symbol = static_cast<uint8_t>((m_symbol & 0x0F) | ((m & 15) << 4)); }
  int32_t GetHyperlinkAction() const noexcept { return m_hyperlink & 7; }
  CObjectColors* GetColors() const noexcept { return m_colors; }
  void SetColors(CObjectColors* colors) noexcept { m_colors = colors; }
  int32_t GetDateMode() const noexcept { return m_dateMode; }
  std::string GetDisplayName() const;  // "<NoName>" when empty
  std::string GetDisplayNameRaw() const;
  void SetCustomDisplayName(const char* utf8);
  const std::string& GetAgeText() const noexcept { return m_ageText; }
  const TextBuffer& GetTopLines() const noexcept { return m_topLines; }
  const TextBuffer& GetBottomLines() const noexcept { return m_bottomLines; }
  RECT GetTopLabelRect() const;
  // The command icons shown around the symbol in icon mode (flags bit 29).
  int32_t GetCommandIcons(struct IconItem* out);
  RECT GetBottomLabelRect() const;

  // --- person data (through the holder)
  CIndividual& Holder() noexcept { return *m_holder; }
  const CIndividual& Holder() const noexcept { return *m_holder; }
  bool IsHolder() const noexcept { return m_holder == this; }
  int32_t GetGender() const noexcept { return m_holder->m_person & kPersonGenderMask; }
  void SetGender(int32_t gender);
  bool IsDeceased() const noexcept { return (m_holder->m_person & kPersonDeceased) != 0; }
  void SetDeceased(bool on);
  bool IsLabel() const noexcept { return (m_holder->m_person & kPersonIsLabel) != 0; }
  int32_t GetCauseOfDeath() const noexcept { return m_holder->m_cause; }
  void SetCauseOfDeath(int32_t cause) { m_holder->m_cause = static_cast<uint8_t>(cause); InvalidateGeometry(); }
  uint8_t GetPersonByte() const noexcept { return m_holder->m_person; }
  uint8_t GetPersonByteD() const noexcept { return m_holder->m_personD; }
  void SetPersonByteD(uint8_t v) { m_holder->m_personD = v; InvalidateGeometry(); }
  void SetChildless(int32_t yesNoUnknown);
  int32_t GetFullNameFormat() const noexcept { return m_holder->m_fullFormat; }
  void SetFullNameFormat(int32_t format);
  std::string GetFullName() const;  // "<NoName>" when empty
  std::string GetNamePart(int32_t item) const;
  void SetNamePart(int32_t item, const char* utf8);
  void SetCustomFullName(const char* utf8);
  // What a report of a living person keeps (the privacy filter, on the
  // clone of a document): every text, event place and source, occupation,
  // education, contact and picture of the person goes, on every appearance;
  // the names too with `clearNames`; the date of birth stays whole, cut to
  // its year and month, or goes (kStripBirth...). Links to families and
  // children stay, so the tree keeps its shape.
  enum : int32_t { kStripBirthRemove = 0, kStripBirthYearAndMonth = 1, kStripBirthFull = 2 };
  void StripPrivateData(bool clearNames, int32_t birthDate);
  // Refreshes the formatted display and full names.
  void UpdateFormattedNames();
  // The short age text drawn in the symbol.
  std::string ComputeAgeText() const;
  bool IsShownTwice() const noexcept { return (m_holder->m_dup & kDupShownTwice) != 0; }

  // --- duplicates
  // A new appearance sharing this person's data (the caller places it on a
  // page and adds it to the document).
  CIndividual* CreateDuplicate();
  // Every other appearance of the person, then the holder.
  void CollectDuplicates(PtrArray& out) const;
  CIndividual* NextAppearance() const;
  CIndividual* PreviousAppearance() const;
  CIndividual* FindAppearanceOnPage(int32_t pageIndex) const;
  // The other appearances of the person, as the holder keeps them.
  const std::vector<CIndividual*>& GetAppearances() const noexcept { return m_holder->m_appearances; }
  // This appearance takes the person data and becomes the holder of every
  // other appearance, the former holder included.
  void BecomeHolder();

  // --- relatives (nothing without the family seam or for a label)
  void GetParents(PtrArray& out);
  void GetChildren(PtrArray& out);
  void GetMates(PtrArray& out);
  void GetFamilies(PtrArray& out);
  CIndividual* GetFather();
  CIndividual* GetMother();
  void GetSiblingsAll(PtrArray& out);
  void GetSiblings(PtrArray& out);
  void GetSiblingsHalf(PtrArray& out);
  // Children of the other parents of this person's parents, sorted by birth.
  void GetSiblingsStep(PtrArray& out);
  // Children of the person's adoptive families, sorted by birth.
  void GetSiblingsOther(PtrArray& out);
  // The birth family (link type 2), else the adoptive one; null for none.
  IRuntimeObject* GetBirthFamily();
  bool IsAdopted();
  // "age, age": the person's age at each child's birth; the age of the
  // mothers (or fathers) at the person's birth.
  // The list texts of 222-225, shaped by the request flags.
  std::string ChildrenAges(uint32_t flags);
  std::string AgesAtChildBirths(uint32_t flags);
  std::string ParentAgesAtBirth(bool fathers, uint32_t flags);
  // "parents: A and B", "single parent: A", "no parents", "%d parents: ...".
  std::string GetParentsText();

  // The hyperlink of the bottom label (worked out and cached).
  bool IsBottomLabelHyperlink();
  std::string GetHyperlinkText();
  // The target text with "?id=" completed by the person's ID (or cut at
  // the "?" without one) and resolved against the document's folder.
  std::string ResolvedTarget();
  // How many kinds of data the person has (0-10).
  int32_t GetDataLevel();
  // The 1-based place of the person among the sorted children of its birth
  // family (else its adoptive family); 0 without one.
  int32_t GetFamilyRank();
  // The person's records of a kind: 0 occupations, 1 educations, 2 contacts.
  const PtrArray* GetRecords(int32_t list) const { return m_holder->m_records.GetNested(list); }
  // The completion after a file was read (run once).
  void CompleteAfterLoad();

 private:
  friend class IndividualPainter;
  uint32_t GetPersonProperty(int32_t id, PropertyValue& value, uint32_t flags);
  uint32_t SetPersonProperty(int32_t id, const PropertyValue& value, uint32_t flags);
  TextBuffer* ItemListOf(int32_t id, int32_t& item, bool& isDate);
  NameParts CollectNameParts() const;
  // Whether item 0 of the list (a full or display name) is what the format
  // makes of the name's parts; a custom format never is.
  bool IsNameMadeByFormat(const TextBuffer& list, int32_t format) const;
  // Makes this an appearance of the holder (null: its own holder). One level
  // only: an appearance named as holder stands for its own holder, and an
  // individual that held others hands them on to its new holder. False when
  // the holder named would have made such a chain.
  bool Register(CIndividual* holder);
  void Mark(uint32_t bits) { SetScratch(GetScratch() | bits); }
  bool Marked(uint32_t bits) const { return (GetScratch() & bits) != 0; }
  void HandOverPersonData();
  void TakePersonData(CIndividual& from);
  void ClearCachedLinks();
  // The individual's own colour record, made by the document when missing;
  // false outside a document.
  bool EnsureColors();
  std::string ReferenceDate() const;
  std::string DateLabelText(int32_t mode) const;
  void RelativesOf(bool asChild, PtrArray& families, std::vector<int32_t>* types);
  // The parents (or children) of the families the person is a child (or a
  // partner) of; othersOnly leaves out the person and label symbols.
  void CollectFamilyMembers(bool asChild, bool parents, bool othersOnly, PtrArray& out);
  CIndividual* GetParentOfSide(bool mother);
  // The record shortcuts (occupation, education, contact properties).
  uint32_t GetRecordShortcut(int32_t id, PropertyValue& value, uint32_t flags, bool& handled);
  uint32_t SetRecordShortcut(int32_t id, const PropertyValue& value, uint32_t flags, bool& handled);
  // The last record of list 0-2 (contacts: of type 5, or of the others);
  // with `make` a new one when there is none, joined to the document.
  IRuntimeObject* LastRecord(int32_t list, int32_t contactKind, bool make);

  // per appearance
  uint8_t m_displayFormat = kDefaultDisplayNameFormat;
  uint8_t m_displayA = 3;
  uint8_t m_displayB = 0;
  uint8_t m_symbol = 0;
  uint8_t m_hyperlink = 0;
  uint8_t m_dupLinks = 0;  // bits 1 and 2 of the duplicate byte, per appearance
  CObjectColors* m_colors = nullptr;
  TextBuffer m_displayName;  // item 0 the name, item 1 the hyperlink target
  CIndividual* m_holder = this;
  int32_t m_dateMode = 121;
  TextBuffer m_topLines;
  TextBuffer m_bottomLines;
  std::string m_ageText;
  // on the holder
  // Every other appearance whose holder this is, kept apart from the back
  // references (rebuilt on demand, so possibly stale) for the hand-over
  // when the holder is freed.
  std::vector<CIndividual*> m_appearances;
  uint8_t m_dup = 0;
  uint8_t m_fullFormat = kDefaultFullNameFormat;
  uint8_t m_person = 0;
  uint8_t m_personD = 0;
  uint8_t m_cause = 0;
  TextBuffer m_names;
  TextBuffer m_birth;
  TextBuffer m_death;
  TextBuffer m_other;
  // Places and sources of the events (one slot each, see kEventRefs in the
  // source) and the person's records: 0 occupations, 1 educations,
  // 2 contacts, 4 the families and 5 the children in the user's order.
  PtrArrayOfArrays m_birthRefs;
  PtrArrayOfArrays m_deathRefs;
  PtrArrayOfArrays m_records;
};
