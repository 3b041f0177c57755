#pragma once
// The document loader: one input (a document package, a document XML text,
// a GEDCOM file; later a 1.x compound file) becomes a new, complete
// family-tree data object. The format is detected from the first bytes; the
// text is parsed into an element tree; pass 1 makes one object per
// collection element and enters its key (zqID, else ID) in the ID table;
// pass 2 reads every property by its dotted name, so that references find
// objects that stand later in the file. Unknown elements with text become
// custom tags whose values the objects keep; places and sources named by
// references that match none are made on demand; a GEDCOM value an object
// refuses is kept in a "_GEDCOM_ERROR." tag. Invalid values and unknown
// references are logged and the load goes on. A tree whose individuals
// mostly lack positions is arranged. What was done
// is written to a log, each line in the colour of its level, a line equal
// to the one before left out.
//
// One importer is active on a thread at a time; while it loads, references
// read by property setters are resolved through it.

#include <cstdint>
#include <memory>
#include <set>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/base/DocumentServices.h"
#include "document/base/ObjectContainer.h"
#include "document/files/ObjectKeyTable.h"
#include "document/files/PropertyNameCache.h"
#include "foundation/containers/PointerPairTable.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/AutoArrange.h"

class CCollection;
class CCollectionSet;
class CGlobal;
class IObjectContainer;
class IRuntimeObject;
class LogControl;
struct XmlNode;

// The format (low byte of the format and flag word).
inline constexpr uint32_t kImportFormatMask = 0xFF;
inline constexpr uint32_t kImportCompoundFile = 1;
inline constexpr uint32_t kImportPackage = 2;
inline constexpr uint32_t kImportXmlText = 3;
inline constexpr uint32_t kImportGedcom = 4;
// What the file held, and how to load it.
inline constexpr uint32_t kImportHadIds = 0x100;
inline constexpr uint32_t kImportHadZqIds = 0x200;
inline constexpr uint32_t kImportHadFamilies = 0x400;
inline constexpr uint32_t kImportHadPedigreeLinks = 0x800;
inline constexpr uint32_t kImportLayoutNeeded = 0x2000;
inline constexpr uint32_t kImportNoLayout = 0x4000;

// Log levels.
inline constexpr int32_t kLogInformation = 2;
inline constexpr int32_t kLogProgress = 3;
inline constexpr int32_t kLogWarning = 4;
inline constexpr int32_t kLogError = 5;
// With a level: the line number of the current element goes in front.
inline constexpr uint32_t kLogWithLine = 0x80000000;

// Nested elements deeper than this end the load with an error: the readers
// recurse once per level.
inline constexpr int32_t kImportMaxDepth = 256;
// Trees with more individuals than this are too big for the automatic
// layout: their individuals are only put on a grid. The layout takes time
// in proportion to the tree (a few seconds at this size).
inline constexpr int32_t kImportMaxAutoArrange = 100000;

class CDocumentImporter final : public IObjectLookup {
 public:
  // `log` may be null (nothing is written).
  explicit CDocumentImporter(LogControl* log, uint32_t flags = 0);
  ~CDocumentImporter() override;
  CDocumentImporter(const CDocumentImporter&) = delete;
  CDocumentImporter& operator=(const CDocumentImporter&) = delete;

  // The whole file, then DetectAndParse and BuildObjects.
  bool LoadFile(const char* nativePath, int32_t codePage = 0);
  // A text in memory (its bytes as they would stand in a file).
  bool LoadText(const void* bytes, size_t length, int32_t codePage = 0);

  // The new data object, owned by the caller from now on; null when the
  // load failed or it was already taken.
  std::unique_ptr<CGlobal> HandOver();

  uint32_t GetFlags() const noexcept { return m_flags; }
  // The progress of the tree's layout (see AutoArrange); when it answers
  // stop, the tree's individuals are put on the grid instead, as for a tree
  // too big to arrange.
  void SetArrangeProgress(ArrangeProgress progress) { m_arrangeProgress = std::move(progress); }
  uint32_t GetFormat() const noexcept { return m_flags & kImportFormatMask; }
  int32_t GetErrorCount() const noexcept { return m_errors; }
  // The lines of a GEDCOM file that were skipped (damaged or not text),
  // each named in the log.
  int32_t GetSkippedLines() const noexcept { return m_skippedLines; }
  // Writes "[Import Summary]" and the counts of what was made.
  void WriteSummary();

  // Resolves a reference text: "Class:ID" names the collection, else the
  // whole text is the key. Null when nothing matches (logged).
  IRuntimeObject* ResolveObjectRef(std::string_view text, int32_t typeCode);

  // IObjectLookup (property setters while the load runs)
  IRuntimeObject* FindObjectById(const char* id, int32_t typeCode) override;
  // A GEDCOM read only: one pedigree link per individual and family.
  bool LinkToFamily(IRuntimeObject& individual, IRuntimeObject& family, int32_t linkType) override;
  uint32_t GetCompatibilityFlags() const override { return m_compatibility; }

  // Writes one line: the text of the message key, its "{0}" and "{1}"
  // replaced by the arguments.
  void Log(int32_t level, const char* key, std::string_view arg0 = {}, std::string_view arg1 = {});

 private:
  bool DetectAndParse(int32_t codePage);
  bool ParseGedcom(std::string_view text, int32_t codePage);
  // `gedcom`: the values are read as a GEDCOM file gives them.
  bool BuildObjects(bool gedcom);
  bool CreateObjects(XmlNode* element, int32_t depth);
  bool ReadProperties(CCollection& collection, XmlNode* element, IObjectContainer& container,
                      IRuntimeObject& object, int32_t depth);
  void SetFromText(CCollection& collection, IObjectContainer& container, IRuntimeObject& object,
                   int32_t propertyId, const char* utf8);
  void ReadTagDefinitions(CCollection& owner, XmlNode* element);
  void ReadTagLayout(CCollection& owner, XmlNode* element, const char* name);
  IRuntimeObject* MakePage(XmlNode* element);
  // The GEDCOM records whose ID an earlier record of the file has: each
  // stays a record of its own (links to the ID go to the first) and gets an
  // ID no record of the file has ("I59_2"), logged with its line.
  void GiveDuplicatesIdsOfTheirOwn();
  bool CheckVersion();
  IRuntimeObject* FindByKey(std::string_view key, int32_t typeCode);
  void RebuildTableFromIds();
  // A place or source named by a reference that matches none: made with the
  // text as its name and entered under it, so later references share it.
  IRuntimeObject* MakeRecordOnDemand(std::string_view text, int32_t typeCode);
  // A GEDCOM record cited with details of its own: a new record of the same
  // kind whose parent is the cited one.
  IRuntimeObject* MakeCitationOf(IRuntimeObject& cited);
  // Whether the text names a collection of the document (the part before
  // the colon of "Class:ID").
  bool IsClassPrefix(std::string_view name);
  // Whether the value of a GEDCOM source reference is a further citation:
  // the object already holds a source in that single reference.
  bool IsFurtherCitation(const CPropertyDef& definition, IRuntimeObject& object);
  // A further citation added to a property that keeps a list of them (a
  // marriage's); false when the property keeps one only.
  bool AppendCitation(const CPropertyDef& definition, IRuntimeObject& object, const char* value);
  // A GEDCOM place value: one place named by the whole text (or its
  // "_XREF"), made on demand.
  void SetPlace(CCollection& collection, IRuntimeObject& object, int32_t propertyId, const char* value);
  // A person's dead flag, when the file gives it, read again after the
  // other properties: a death date read after it marks the person dead,
  // and a file that says "IsDead N" beside a death date means not dead.
  void ReadDeadFlagLast(CCollection& collection, XmlNode* element, IObjectContainer& container,
                        IRuntimeObject& person);
  // A GEDCOM line met again among its siblings ("1 EVEN" a second time)
  // whose value would go to a custom tag: a custom tag holds one value per
  // object, so the further lines are renamed "EVEN__2", "EVEN__3"..., each a
  // tag of its own. Lines the model reads itself (NAME, MARR, OCCU...) keep
  // their names. `met` counts the names met so far under the same line.
  void NumberRepeatedLine(CCollection& collection, const CPropertyNameCache::Slot* slot, XmlNode& line,
                          std::vector<std::pair<std::string_view, int32_t>>& met);
  // The children of `element` read as properties of the citation made for
  // it; false when the input nests too deep.
  bool ReadCitationDetails(XmlNode* element, IObjectContainer& container, IRuntimeObject& citation, int32_t depth);
  // The lines under a family's CHIL line ("2 _PREF Y") describe the child's
  // link to the family: once every link is made, they are read as the
  // link's own. A CHIL line without its link keeps them with the family.
  bool ReadChildLinkDetails();
  // A GEDCOM OCCU line of a person: an occupation record of its own (a
  // second OCCU must not rename the first), the line's value its title, its
  // details (DATE the start, PLAC, NOTE, SOUR...) the record's.
  bool ReadOccupation(XmlNode* element, IObjectContainer& container, IRuntimeObject& person, int32_t depth);
  // A GEDCOM marriage the family's own marriage properties cannot hold (a
  // second one, or one of another kind): a union of its own.
  static std::string_view XrefOfItem(std::string_view xrefs, const char* value, std::string_view item);
  bool ReadUnion(XmlNode* element, IObjectContainer& container, IRuntimeObject& family, int32_t depth);
  // An element "Source" that names no property cites a source record (made
  // on demand); false when the object keeps no citations or none resolves.
  bool CiteSource(IRuntimeObject& object, const char* value);
  // A GEDCOM value the object refused is kept in its "_GEDCOM_ERROR." tag.
  // Whether a zqID read as a property is already another object's key (then
  // logged and kept aside); a free one is entered as this object's key.
  bool ClaimsTakenKey(CCollection& collection, IRuntimeObject& object, const char* utf8);
  void KeepGedcomError(CCollection& collection, IRuntimeObject& object, const std::string& field, const char* utf8);
  // Every custom tag of the new document gets a valid name that no other
  // property of its collection has.
  void ValidateCustomTags();
  void Arrange(int32_t individuals);

  LogControl* m_log;
  uint32_t m_flags;
  ArrangeProgress m_arrangeProgress;
  int32_t m_errors = 0;
  int32_t m_skippedLines = 0;
  // The place form of a GEDCOM header ("1 PLAC" "2 FORM City, County...").
  std::string m_headerPlaceForm;
  // The records of kinds the import makes no objects of ("0 @R1@ TITL",
  // "0 @U1@ _EVENT_DEFN", "0 SUBN"), as the file wrote them, by the number
  // of their first line; those the tree does not take are kept whole in
  // m_keptRecords, one after the other, and reach the document.
  std::unordered_map<uint32_t, std::string> m_rawRecords;
  std::string m_keptRecords;
  XmlDocument m_xml;
  XmlNode* m_root = nullptr;
  TextBuffer m_text;
  std::string m_path;  // the dotted name being read
  CPropertyNameCache m_names;  // the definitions the element names name
  const CPropertyNameCache::Slot* m_pathSlot = nullptr;  // the slot of m_path's last element
  CObjectKeyTable m_ids;
  bool m_tableRebuilt = false;
  bool m_firstPageTaken = false;
  // The GEDCOM file is one this program wrote: its extension tags
  // ("_POSITION") are the program's own names with an underscore before.
  bool m_ownGedcom = false;
  // The flags the values of the file are set with (BuildObjects).
  uint32_t m_valueFlags = kPropFlagFromFile;
  // Objects whose ID the file gave only for its own cross-references
  // ("_FILEID"): they lose it once the references are made.
  std::vector<class CDocObject*> m_fileOnlyIds;
  struct DuplicateId {
    class CDocObject* object;
    XmlNode* element;
    std::string key;
  };
  std::vector<DuplicateId> m_duplicateIds;
  // The records of a GEDCOM file that gave one ID, by the first of them
  // (which keeps the ID): each with its element, the first's first. A
  // family's line naming the ID means the one whose own lines name the
  // family.
  std::unordered_map<IRuntimeObject*, std::vector<std::pair<IRuntimeObject*, XmlNode*>>> m_sharedIds;
  IRuntimeObject& MemberNamingFamily(IRuntimeObject& individual, IRuntimeObject& family);
  // Element names without the underscore of the program's own line.
  std::deque<std::string> m_plainNames;
  int32_t m_positioned = 0;  // individuals whose position the file gave
  uint32_t m_signatureCodePage = 0;  // from a byte-order mark
  std::string m_sourcePath;
  std::unordered_set<std::u16string> m_pageNames;
  PtrArray m_pending;  // XmlNode*, in file order
  PtrArray m_pendingObjects;
  PtrArray m_created;
  std::unique_ptr<CGlobal> m_global;
  XmlNode* m_current = nullptr;
  // The citation record the last reference made for a GEDCOM citation with
  // details; the reader hands those details to it.
  IRuntimeObject* m_madeCitation = nullptr;
  std::u16string m_lastMessage;
  ScopedLoaderLookup* m_lookupScope = nullptr;
  uint32_t m_compatibility = 0;  // kLoadBeta... bits of a beta build's file
  // The individual and family of each link made from GEDCOM references: the
  // family names its members and each member its families, one link.
  CPointerPairTable<bool> m_familyLinks;
  // Families' CHIL lines with lines below them, with their family.
  std::vector<std::pair<XmlNode*, IRuntimeObject*>> m_childLinkDetails;
};

// Closing a document while a load waits for the user (the newer-version
// warning) ends that load: the flag is cleared before the warning and read
// after it.
void SignalDocumentClosed() noexcept;

// Loads a file (package, document XML) into a new data object, logging to
// `log`; null on failure.
std::unique_ptr<CGlobal> LoadDocumentFile(const char* nativePath, LogControl* log, uint32_t flags = 0);
// The same for a text in memory; a text of 0 or 1 bytes yields null.
std::unique_ptr<CGlobal> LoadDocumentText(const void* bytes, size_t length, LogControl* log, uint32_t flags = 0);
