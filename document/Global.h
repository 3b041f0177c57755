#pragma once
// The family-tree data object: every object of one open document, the
// document-wide settings, the diagram pages, the property catalogue of the
// document and its undo history. The document owns exactly one; the loader
// builds a fresh one for every file it reads; writers and exports read it.
// It is itself a document object (type 102, element "Global"), so its
// settings go through the same property interface as any other object.
//
// Every object of the document lies in exactly one of three lists:
//   drawn      objects drawn on a page (kind 267), kept in drawing order
//   other      the other family-tree objects (kind 262: records, pages)
//   remaining  everything else (tag definitions, dialog layouts...)
// or is the colour record, the collection set, the page list or the display
// settings, which the data object holds itself. Pages (CZarqMap) are
// family-tree objects and so lie in the other list; the page list only
// refers to them.
//
// The flags word (one map for every user of the word):
//   0x00010000  the lists do not own their objects (nothing is deleted)
//   0x00020000  the page extents were tested before a save
//   0x00040000  an automatic arrangement is running
//   0x00080000  the collaboration GUID exists
//   0x00200000  a report's copy whose text runs right to left
//   0x00800000  a page copy is running
//   0x01000000  household membership must be recomputed
//   0x10000000  set at birth (kept so that stored images stay as they are)
// The problem list keeps its state (list current, window visible) in a word
// of its own (GetProblemFlags), and the view state a document carries lives
// in the view flags below: neither shares this word. The list-current bit
// reads as clear once anything changed after it was set: every change moves
// the change counter, so no edit path has to remember to clear it.
//
// The view flags are the initial display options of the next view opened on
// the document: 0x10000 gridlines, 0x100000 nameless bookmarks, 0x200000
// read-only, 0x400000 genogram dates, 0x800000 pictures, 0x1000000 loss of
// pregnancy drawn reduced, 0x2000000 anthropological kinship diagram,
// 0x10000000 single diagonal line, 0x20000000 diamond for unknown gender,
// 0x40000000 adopted child in brackets, 0x8000000 some option was given
// explicitly, 0x4000000 the display tag is a name still to be resolved; the
// low 16 bits the active page given by the file.
//
// Back references (the objects that refer to an object) are rebuilt on
// demand: adding or removing objects marks them stale, UpdateReferences
// rebuilds them once. Every reader of the whole tree calls it first.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/base/DocumentServices.h"
#include "document/base/KindIndex.h"
#include "document/base/ObjectContainer.h"
#include "document/base/RuntimeObject.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/ObjectStore.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/DisplaySettings.h"
#include "document/pages/ZarqMap.h"

class BlockDeflateStream;
class XmlSink;
class CCollection;
class CCollectionSet;
class CFamily;
class CIndividual;
class CObjectColors;
class CUsedColorStats;
class CPictureCache;

enum : uint32_t {
  kGlobalListsNotOwned = 0x10000,
  kGlobalExtentsTested = 0x20000,
  kGlobalArranging = 0x40000,
  kGlobalGuidExists = 0x80000,
  kGlobalRightToLeft = 0x200000,
  kGlobalPageCopy = 0x800000,
  kGlobalRecomputeHouseholds = 0x1000000,
  kGlobalFlagsAtBirth = 0x10000000,
};
enum : uint32_t {
  kOptionHideEmotional = 0x80000,
  kOptionCollaboration = 0x100000,
  kOptionFastSave = 0x200000,
};
enum : uint32_t {
  kViewGridlines = 0x10000,
  kViewNamelessBookmarks = 0x100000,
  kViewReadOnly = 0x200000,
  kViewGenogramDates = 0x400000,
  kViewPictures = 0x800000,
  kViewLossReduced = 0x1000000,
  kViewKinshipDiagram = 0x2000000,
  kViewTagNamePending = 0x4000000,
  kViewExplicit = 0x8000000,
  kViewSingleDiagonal = 0x10000000,
  kViewDiamondUnknown = 0x20000000,
  kViewAdoptedBrackets = 0x40000000,
  kViewPageMask = 0xFFFF,
  kViewFlagsAtBirth = 0x1010000,
};
// The problem list's word (GetProblemFlags).
enum : uint32_t {
  kProblemListCurrent = 0x4000000,
  kProblemWindowVisible = 0x8000000,
};
inline constexpr int32_t kDefaultDisplayTag = 121;  // YoB_YoD
inline constexpr int32_t kCollaborationBlockSize = 48;

// Modes of SelectRelatives.
enum : uint32_t {
  kRelativesAll = 0x10000,
  kRelativesAncestorsThenLinks = 0x40000,
  kRelativesDescendantsThenLinks = 0x80000,
  kRelativesAncestors = 0x100000,
  kRelativesDescendants = 0x200000,
  kRelativesGenerationMask = 0xFF,
};

// The family-tree kinds answer for their immediate kin: the objects one
// step towards the ancestors (or the descendants) and the connections
// walked to reach them. An individual's step up is the family it is a
// child of, a family's step up are its partners, so one generation is two
// steps. Installed by the family-tree kinds; without it nothing is related.
using KinshipFunc = void (*)(CDrawObject& from, bool towardsAncestors, PtrArray& kin, PtrArray& connections);
KinshipFunc SetKinshipFunc(KinshipFunc func);

// The view an operation runs in, as the data object sees it: its page, its
// display options and the undo view. Null stands for no view: the
// document's own options answer.
class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  virtual int32_t GetCurrentPage() = 0;
  virtual uint32_t GetViewFlags() = 0;
  virtual int32_t GetDisplayTag() { return kDefaultDisplayTag; }
  virtual int32_t GetDisplayLines() { return 0; }
  virtual IUndoView* GetUndoView() { return nullptr; }
};

// The document that holds the data object, as the data object sees it: its
// modified flag, its views (update hints: 0 redraw everything, 4 a page's
// new bounds with the rectangle) and the picture folder. The document class
// installs itself by AttachDocument; without it nothing is told.
class IDocumentHost {
 public:
  virtual ~IDocumentHost() = default;
  virtual void SetDocumentModified(bool modified) = 0;
  virtual void UpdateAllViews(int32_t hint, const RECT* rect) = 0;
  // Opens a context on one of the document's views for measuring; false
  // while the document has no view.
  virtual bool BeginLayoutContext(CDrawContext& dc) { (void)dc; return false; }
};
// The hints the model passes to the views, with their numbers.
inline constexpr int32_t kHintRedrawAll = 0;
inline constexpr int32_t kHintInvalidateRect = 1;  // the rectangle, in page units
inline constexpr int32_t kHintDeselect = 2;
inline constexpr int32_t kHintClearSelection = 3;
inline constexpr int32_t kHintPageBounds = 4;
inline constexpr int32_t kHintCentre = 5;

// The writer of the document text (Data.xml), installed by the writer;
// until then the XML export has nothing to write and answers false.
// A stream given is offered the text as it is written (a save deflates it
// meanwhile); null for none.
using DocumentXmlWriter = bool (*)(CGlobal& global, TextBuffer& out, BlockDeflateStream* stream);
DocumentXmlWriter SetDocumentXmlWriter(DocumentXmlWriter writer);
// The same writer passing the text on to a sink in pieces while it is
// written (the XML export to a file), installed with it. A sink's error
// stops it with std::length_error (223) or std::bad_alloc (any other).
using DocumentXmlStreamWriter = void (*)(CGlobal& global, XmlSink& sink);
DocumentXmlStreamWriter SetDocumentXmlStreamWriter(DocumentXmlStreamWriter writer);
// The picture export of a page (the controls write it through a Cairo
// surface); null means no export.
using PageImageExporter = bool (*)(CGlobal& global, int32_t page);
PageImageExporter SetPageImageExporter(PageImageExporter exporter);
// The Import File dialog over a view (the windows install it); its result,
// or 0 while none is installed.
using ImportDialogRunner = int32_t (*)(CGlobal& global, IDocumentView* view);
ImportDialogRunner SetImportDialogRunner(ImportDialogRunner runner);

// State the object kinds work out from a document and keep beside it (the
// problem list, the find results, the search's folded texts): owned by the
// data object and dropped with it, never written to a file.
class IGlobalAttachment {
 public:
  virtual ~IGlobalAttachment() = default;
};
enum class GlobalAttachment : int32_t { kProblemList, kFindResults, kSearchIndex, kCount };

class CGlobal final : public CZarqObject,
                      public IObjectContainer,
                      public IObjectStore,
                      public IObjectLookup,
                      public IDrawingDocument {
 public:
  // Property ids of the Global collection.
  enum : int32_t {
    kPropFullNameFormat = 31,
    kPropDisplayNameFormat = 32,
    kPropNameDisplayLines = 33,
    kPropFont = 34,
    kPropDateReference = 35,
    kPropDisplayTag = 37,
    kPropDisplayLines = 38,
    kPropTitle = 40,
    kPropDescription = 41,
    kPropComment = 42,
    kPropPrivacyReport = 43,
    kPropActiveZarqMap = 45,
    kPropHideEmotional = 46,
    kPropHideGridlines = 47,
    kPropNamelessBookmarks = 48,
    kPropReadOnly = 49,
    kPropSingleDiagonal = 50,
    kPropDiamondUnknown = 51,
    kPropAdoptedBrackets = 52,
    kPropKinshipDiagram = 53,
    kPropGenogramDates = 54,
    kPropPictures = 55,
    kPropTags = 39,
    kPropFirstColor = 81,
    kPropLastColor = 95,
  };

  CGlobal();
  ~CGlobal() override;

  // --- the object interface
  int32_t GetTypeCode() const override { return kTypeGlobal; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  // --- IObjectContainer (the loader, the archive, the catalogue)
  IRuntimeObject* CreateObject(int32_t typeCode, const char* element) override;
  uint32_t SetPropertyFromText(IRuntimeObject& object, int32_t propertyId, const char* packed,
                               uint32_t flags = kPropFlagFromFile) override;
  // 102 this object, 117 the pages in display order, else the drawn
  // objects of the type or, when none, the other objects of it.
  void GetObjectsOfKind(PtrArray& out, int32_t typeCode) override;
  void GetPropertyText(IRuntimeObject& object, int32_t propertyId, uint32_t flags, TextBuffer& out) override;
  IRuntimeObject* GetSubObject(int32_t propertyId) override;
  using CDocObject::GetPropertyText;

  // --- IObjectStore (the owner of the undo history)
  void GatherAll(PtrArray& out) override;
  void AddList(const PtrArray& objects) override;
  void RemoveList(const PtrArray& objects) override;
  void AfterChange() override;
  void MarkReferencesStale() override { m_referencesStale = true; }
  void ContentChanged(bool updateViews) override;
  void PagesRestored() override { ++m_changeCounter; }
  void InvalidateAllLayouts() override { RecomputeAllGeometry(); }
  // Whatever the document and its history still hold lets go of the
  // objects: references to them become null (and leave lists), and they
  // leave every back-reference list. Nothing while the document closes.
  void ObjectsFreed(const PtrArray& objects) override;

  // --- IObjectLookup: drawn objects first, then the other objects; ID
  // compared with ASCII letters case-blind; type 0 any.
  IRuntimeObject* FindObjectById(const char* id, int32_t typeCode) override;
  void CollectObjectsOfType(int32_t typeCode, PtrArray& out) override;

  // --- IDrawingDocument
  const char* GetPageName(int32_t pageIndex) override;
  int32_t FindPageIndex(const char* packedName) override;
  IRuntimeObject* GetPageObject(int32_t pageIndex) override { return m_pages.GetPageOrNull(pageIndex); }
  const PtrArray* GetPageList() override { return &m_pages.DisplayOrder(); }
  void CollectDependents(CDrawObject& object, PtrArray& out) override;
  // Both go to the document's views: an object that changes alone redraws
  // its rectangle and measures itself as the views draw it.
  void InvalidateRect(const RECT& rect) override;
  bool BeginLayoutContext(CDrawContext& dc) override;

  // --- members
  uint32_t GetGlobalFlags() const noexcept { return m_flags; }
  void SetGlobalFlag(uint32_t bits, bool on) noexcept { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  uint32_t GetOptions() const noexcept { return m_options; }
  void SetOption(uint32_t bits, bool on) noexcept { m_options = on ? (m_options | bits) : (m_options & ~bits); }
  uint32_t GetViewFlags() const noexcept { return m_viewFlags; }
  void SetViewFlags(uint32_t flags) noexcept { m_viewFlags = flags; }
  int32_t GetDisplayTag() const noexcept { return m_displayTag; }
  const char* GetPendingTagName() const;
  int32_t GetDisplayLines() const noexcept { return m_displayLines; }
  uint32_t GetProblemFlags() const noexcept {
    return m_problemStamp == m_changeCounter ? m_problemFlags : (m_problemFlags & ~kProblemListCurrent);
  }
  void SetProblemFlags(uint32_t flags) noexcept {
    m_problemFlags = flags;
    m_problemStamp = m_changeCounter;
  }
  uint32_t GetChangeCounter() const noexcept { return m_changeCounter; }
  uint32_t GetFontGeneration() const noexcept { return m_fontGeneration; }
  PtrArray& DrawnObjects() noexcept { return m_drawn; }
  PtrArray& OtherObjects() noexcept { return m_other; }
  PtrArray& RemainingObjects() noexcept { return m_remaining; }
  CObjectColors& Colors() noexcept { return *m_colors; }
  CCollectionSet& Collections() noexcept { return *m_collections; }
  CZarqMapList& Pages() noexcept { return m_pages; }
  DisplaySettings& Settings() noexcept { return m_settings; }
  UndoHistory& History() noexcept { return m_history; }
  std::array<uint8_t, kCollaborationBlockSize>& CollaborationBlock() noexcept { return m_collaboration; }
  const uint8_t* GetCollaborationGuid() const noexcept { return m_guid; }
  void SetFastSave(bool on) noexcept { SetOption(kOptionFastSave, on); }
  bool IsEmpty() const noexcept { return m_drawn.IsEmpty() && m_history.GetActionCount() == 0; }
  bool IsModified() const noexcept { return m_modified; }
  void SetModifiedFlag(bool on) noexcept { m_modified = on; }

  // --- attachments (null until set)
  IGlobalAttachment* GetAttachment(GlobalAttachment key) const noexcept {
    return m_attachments[static_cast<size_t>(key)].get();
  }
  void SetAttachment(GlobalAttachment key, std::unique_ptr<IGlobalAttachment> attachment) noexcept {
    m_attachments[static_cast<size_t>(key)] = std::move(attachment);
  }

  // --- the document
  // The document from now on (null while the loader builds the object);
  // the undo history takes every object's snapshot afresh.
  void AttachDocument(IDocumentHost* host, const char* utf8BaseFolder);
  IDocumentHost* GetDocument() const noexcept { return m_host; }
  const std::string& GetBaseFolder() const noexcept { return m_baseFolder; }

  // --- the lists
  // Owner set; into the drawn, other or remaining list by kind.
  void AddToLists(IRuntimeObject* object);
  void RemoveFromLists(IRuntimeObject* object);
  CCollection* GetCollection(int32_t typeCode);
  // Drawn and other objects; the count.
  int32_t GetAllObjects(PtrArray& out);
  // Drawn, other and remaining objects; the count.
  int32_t CountAll(PtrArray& out);
  // Every numbered object without an ID gets the next number of its kind,
  // so that what refers to it finds it in the file: each save calls it
  // before writing. Returns how many got one.
  int32_t AssignMissingIds();
  // Counts every colour the document's records and drawn objects use
  // (objects/lines/UsedColors.h).
  void CollectUsedColors(CUsedColorStats& stats);
  // Drawn objects of the type, or the other objects when none is drawn.
  void GetObjectsOfType(PtrArray& out, int32_t typeCode);
  // The drawn object with that ID (case-blind), or null.
  CDrawObject* FindObjectById(const char* id);
  // First other object of the type whose property text is the text.
  IRuntimeObject* FindByPropertyText(int32_t typeCode, int32_t propertyId, const char* packed,
                                     const IRuntimeObject* exclude);
  CZarqMap* GetPage(int32_t index) { return m_pages.GetPageOrNull(index); }
  // A new page in display order (not undoable: the page list's own edits
  // are), in the other list like every page.
  CZarqMap* AddPage(int32_t position, std::u16string_view name);
  // A page for the object's page index when there is none.
  CZarqMap* EnsurePageExists(CDrawObject& object);
  void SortDrawList();
  void CompactLists();
  // The other objects nothing refers to (bookmarks and pages excepted).
  void GetUnreferencedRecords(PtrArray& out);

  // --- back references
  void UpdateReferences();
  void InvalidateReferences();
  void ForceUpdateReferences();
  bool AreReferencesStale() const noexcept { return m_referencesStale; }

  // --- edits, each one undo step
  // Onto the view's page (the default page without a view), recorded.
  void AddObject(IRuntimeObject* object, IDocumentView* view);
  void AddObjectUndoable(IRuntimeObject* object, IUndoView* view);
  void RecordInsertedObjects(const PtrArray& objects, IUndoView* view);
  void AddObjectsToPage(const PtrArray& objects, IDocumentView* view);
  // The list and everything that becomes invalid without it.
  void DeleteObjects(const PtrArray& objects, IUndoView* view);
  // The same for a selection that may hold pages: a page goes with the
  // objects that lie on it; the last page stays. One undo step.
  void DeleteObjectsAndPages(IUndoView* view, const PtrArray& objects);
  // References to the object go to the replacement (none: they go); the
  // object and what becomes invalid are removed.
  void ReplaceObject(IUndoView* view, IRuntimeObject* object, IRuntimeObject* replacement);
  // The families without a connection.
  int32_t RemoveEmptyFamilies(IUndoView* view);
  // Adds to the list what becomes invalid once its objects are gone.
  void RemoveInvalidObjects(PtrArray& list);
  // Not undoable: out of the lists and deleted, with what becomes invalid.
  void RemoveObjects(PtrArray& list);
  void SetModified();
  void OnObjectsChanged() { ContentChanged(true); }

  // --- drawing
  // Back references first; when the display settings changed (a new
  // font), every drawn object lays itself out again. Then the page.
  void DrawPage(CDrawContext& dc, int32_t page);
  // What a drawing pass of this document carries: the document and its
  // default colour record.
  DrawDocument GetDrawDocument();
  // Every drawn object lays itself out again at the next drawing.
  void RecomputeAllGeometry();

  // --- page bounds, cached against the change counter
  RECT GetPageBounds(int32_t page, CDrawContext& dc);
  void RecalcPageBounds(int32_t page);
  void ResetPageCentres();

  // --- drawing order
  // Puts the object 5 below the lower of the two when it is not below
  // both already (never below 20); one undo step.
  void PlaceBelow(IUndoView* view, CDrawObject* object, CDrawObject* above1, CDrawObject* above2);
  void SetLayer(IUndoView* view, CDrawObject* object, int32_t layer);
  // The selection among the other objects of the view's page that meet it;
  // each is one undo step, or nothing when the selection is already there.
  // True when something changed.
  bool BringForward(const PtrArray& selection, IDocumentView* view);
  bool SendBackward(const PtrArray& selection, IDocumentView* view);
  bool BringToFront(const PtrArray& selection, IDocumentView* view);
  bool SendToBack(const PtrArray& selection, IDocumentView* view);
  // Every selected object back to its class's layer, one undo step.
  void ResetLayers(const PtrArray& selection, IDocumentView* view);

  // --- emotional relationships (kind 211)
  void HideEmotionalRelationships() { SetEmotionalHidden(true); }
  void ShowEmotionalRelationships() { SetEmotionalHidden(false); }
  void ToggleEmotionalRelationships() { SetEmotionalHidden(!(m_options & kOptionHideEmotional)); }

  // --- new family-tree objects
  // A new individual the document owns (not yet in its lists), with the
  // document's display-name format, full-name format and display lines.
  CIndividual* NewIndividual();
  // A new object whose top-left corner is at the point, on the view's page
  // (the default page without a view); each is one undo step.
  CIndividual* NewIndividualAt(IDocumentView* view, int32_t x, int32_t y, int32_t gender);
  CFamily* NewFamilyAt(IDocumentView* view, int32_t x, int32_t y);
  // A new individual at the point, named (UTF-8; empty for none), linked to
  // the family by a new pedigree link of the type; both in one undo step.
  // Null without a family.
  CIndividual* NewChildOf(IDocumentView* view, int32_t x, int32_t y, CFamily* family, int32_t linkType,
                          int32_t gender, const char* utf8Name);
  // The individual's display-name format, full-name format and display
  // lines become the document's.
  void CopyNameFormatsFrom(const CIndividual& individual);
  // The display font of names (0), dates (1) or labels (2): the program's
  // default font where the display settings say so, else the document's.
  enum : int32_t { kFontNames = 0, kFontDates = 1, kFontLabels = 2 };
  DisplayFontRef FontFor(int32_t kind);
  // The default name-display text (PackedText) of the view's page, else of
  // the document; "" when neither has one.
  const char* GetDefaultTagText(IDocumentView* view);
  // A colour record of all automatic values for one or more objects of the
  // document; the document owns it until it closes (undo may give it back
  // to an object at any time).
  CObjectColors* NewColorRecord();
  // A colour record read with the document's objects joins the others.
  void AdoptColorRecord(std::unique_ptr<CObjectColors> record);
  // The picture files of the document's pictures (paths relative to the
  // document's folder).
  CPictureCache& PictureCache() noexcept { return *m_pictureCache; }

  // --- further services
  // The document's reference date when set, else today.
  const DateValue& GetReferenceDate() const;
  // The view state a 1.x archive left among the remaining objects (taken
  // out of the list; the caller owns it), or null.
  IRuntimeObject* TakeViewSettings();
  // The view state of another document (display tag and lines, view flags),
  // which its archive leaves to the view settings: a copy of the tree
  // shows what the original shows.
  void CopyViewStateFrom(const CGlobal& other);
  // The view state a document file kept beside the tree (the page index in
  // the low bits of the flags is left as it is).
  void SetViewState(int32_t displayTag, int32_t displayLines, uint32_t viewFlags);
  void ClearScratchWords();
  // Objects of one type that share an ID are one object: references to the
  // later ones go to the first, and the later ones are deleted (not
  // undoable; for trees read from a file or the clipboard). Returns how
  // many went.
  int32_t MergeDuplicates();

  // --- merging, selection and copies
  // Takes every object of the source (which is left empty) as one undo step.
  void MergeDocument(CGlobal& source, IDocumentView* view, bool arrange);
  // Appends the relatives of the list's objects (modes above).
  void SelectRelatives(uint32_t mode, PtrArray& list);
  // Copies of the objects on the page; references between copied objects
  // go to the copies. One undo step; the copies into newList.
  void CopyObjectsToPage(const PtrArray& objects, int32_t page, PtrArray& newList, IUndoView* view);
  // The grid's delete-column command: asks when values exist; 1 deleted.
  int32_t DeleteCustomTagColumn(int32_t typeCode, int32_t tagIndex, IUndoView* view);

  // --- collaboration
  void SetCollaborationPage(const CZarqMap& page);
  const char* GetCollaborationPageName() const;

  // --- exports
  bool WriteXml(TextBuffer& out, BlockDeflateStream* stream = nullptr);
  // 0, or the error of the file write (the file is replaced in one step).
  uint32_t SaveXmlFile(const char* nativePath);
  // False when there is nothing to export or no exporter.
  bool ExportPageImage(IDocumentView* view);
  // Merges a file the user chooses into this document (one undo step).
  int32_t RunImportDialog(IDocumentView* view);

  // --- the active view (for the options that read "what the user sees")
  void SetActiveView(IDocumentView* view) noexcept { m_activeView = view; }
  IDocumentView* GetActiveView() const noexcept { return m_activeView; }

 private:
  uint32_t ReadViewFlags() const;
  void SetViewBit(uint32_t bit, bool on);
  void SetEmotionalHidden(bool hidden);
  // Shifts the selection's layers; moveFirst/moveAfter: -1 to the front of
  // the drawn list, 1 to its end, 0 not moved.
  bool ShiftLayers(const PtrArray& selection, IDocumentView* view, int32_t amount, int32_t moveFirst,
                   int32_t moveAfter);
  void MoveToEnd(const PtrArray& selection, bool front);
  void FinishLoad();
  void NormaliseLists();
  int32_t CurrentPageOf(IDocumentView* view) const;
  void ForEachObject(void (*fn)(IRuntimeObject&, void*), void* context);
  void SetAllScratch(uintptr_t value);
  void RunPassOverLiving(uint32_t pass, const ReferenceRedirect* redirect);
  void NoteReferrers(const PtrArray& objects);
  void HandOverDeletedHolders(const PtrArray& list);
  // On close: every object lets go of what the history holds, in one pass.
  void ReleaseHeldObjects();
  // The transaction body shared by the deletions.
  void DeleteWithDependents(PtrArray& list, IUndoView* view, const ReferenceRedirect* redirect);

  uint32_t m_flags = kGlobalFlagsAtBirth;
  uint32_t m_options = 0;
  int32_t m_displayTag = kDefaultDisplayTag;
  TextBuffer m_pendingTagName;
  int32_t m_displayLines = 0;
  uint32_t m_viewFlags = kViewFlagsAtBirth;
  uint32_t m_problemFlags = 0;
  uint32_t m_problemStamp = 0;
  PtrArray m_drawn;
  PtrArray m_other;
  PtrArray m_remaining;
  // The objects of each type in m_drawn and m_other, kept until they change.
  ObjectKindIndex m_kindIndex;
  PtrArray m_snapshotList;
  std::unique_ptr<CObjectColors> m_colors;
  std::unique_ptr<CCollectionSet> m_collections;
  std::unique_ptr<CPictureCache> m_pictureCache;
  std::vector<std::unique_ptr<CObjectColors>> m_colorRecords;
  CZarqMapList m_pages;
  uint32_t m_fontGeneration = 1;
  uint32_t m_changeCounter = 1;
  std::array<uint8_t, kCollaborationBlockSize> m_collaboration{};
  uint8_t m_guid[16] = {};
  TextBuffer m_collaborationPage;
  int32_t m_cachedCount = -1;
  DisplaySettings m_settings;
  int32_t m_pageCopyCount = 0;
  bool m_referencesStale = true;
  bool m_modified = false;
  bool m_closing = false;
  IDocumentView* m_activeView = nullptr;
  IDocumentHost* m_host = nullptr;
  std::string m_baseFolder;
  UndoHistory m_history;
  std::array<std::unique_ptr<IGlobalAttachment>, static_cast<size_t>(GlobalAttachment::kCount)> m_attachments;
};

// The data object's lookups and pages serve the drawn objects and the
// property values while it is the active document; scopes nest and restore
// what was active before.
class ScopedActiveGlobal {
 public:
  explicit ScopedActiveGlobal(CGlobal* global);
  ~ScopedActiveGlobal();
  ScopedActiveGlobal(const ScopedActiveGlobal&) = delete;
  ScopedActiveGlobal& operator=(const ScopedActiveGlobal&) = delete;

 private:
  IObjectLookup* m_previous;
};

// Makes the drawn objects find their document through their owner.
void InstallGlobalServices();

// The data object among the objects an archive loaded; everything loaded
// that it does not hold is deleted (a damaged archive may carry objects no
// list names). Null, with everything deleted, when there is none.
std::unique_ptr<CGlobal> TakeLoadedDataObject(PtrArray& loaded);

// A copy of the data object through the object archive (for a report run);
// null on error (reported).
std::unique_ptr<CGlobal> CloneDataObject(CGlobal& source);
