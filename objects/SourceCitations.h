#pragma once
// Sources and citations: the record of a book, a document or a web page,
// or of a citation within one (its parent source). Objects refer to them
// through the sources slot of their reference lists.
//
// A citation keeps its texts in three packed item lists (A: what the
// source is, B: how it was published, K: what is cited from it), its
// publication places and repositories in two reference lists, and takes
// every value it leaves empty from its parent chain. Writing a value the
// parent already gives stores nothing, so the citation keeps following its
// parent.

#include <cstdint>
#include <string>

#include "document/RuntimeObject.h"
#include "objects/PictureRecord.h"

class IDocumentView;

enum : int32_t {
  kSourcePropParent = Props::SourceCitation::kParent,
  kSourcePropChildren = Props::SourceCitation::kChildren,
  kSourcePropTitle = Props::SourceCitation::kTitle,
  kSourcePropSubtitle = Props::SourceCitation::kSubtitle,
  kSourcePropDescription = Props::SourceCitation::kDescription,
  kSourcePropMediaType = Props::SourceCitation::kMediaType,
  kSourcePropOriginator = Props::SourceCitation::kOriginator,
  kSourcePropEdition = Props::SourceCitation::kEdition,
  kSourcePropSeriesName = Props::SourceCitation::kSeriesName,
  kSourcePropSeriesIssue = Props::SourceCitation::kSeriesIssue,
  kSourcePropPublicationDate = Props::SourceCitation::kPublicationDate,
  kSourcePropPublicationPlace = Props::SourceCitation::kPublicationPlace,
  kSourcePropPublisher = Props::SourceCitation::kPublicationPublisher,
  kSourcePropUrl = Props::SourceCitation::kUrl,
  kSourcePropQuotedText = Props::SourceCitation::kQuotedText,
  kSourcePropWhereInSource = Props::SourceCitation::kWhereInSource,
  kSourcePropRepository = Props::SourceCitation::kRepository,
  kSourcePropConfidenceLevel = Props::SourceCitation::kConfidenceLevel,
  kSourcePropText = 50,
  kSourcePropComment = Props::SourceCitation::kComment,
  kSourcePropEditor = Props::SourceCitation::kEditor,
  kSourcePropIsbn = Props::SourceCitation::kISBN,
  kSourcePropReferenceNumber = Props::SourceCitation::kReferenceNumber,
  // The GEDCOM keywords of some of the fields above.
  kSourcePropAuthor = Props::SourceCitation::kAUTH,
  kSourcePropAbbreviation = Props::SourceCitation::kABBR,
  kSourcePropPublication = Props::SourceCitation::kPUBL,
  kSourcePropTextAlias = Props::SourceCitation::kTEXT,
  kSourcePropPage = Props::SourceCitation::kPAGE,
  kSourcePropRepositoryAlias = Props::SourceCitation::kREPO,
  kSourcePropQuality = Props::SourceCitation::kQUAY,
};

// SetProperty flag: store the value as given, without comparing it with
// the parent's.
inline constexpr uint32_t kSourceSetAsGiven = 0x40000000;

class CSourceCitation final : public CHierarchicalRecord {
 public:
  enum : int32_t { kRefPublicationPlaces = 0, kRefRepositories = 1 };

  int32_t GetTypeCode() const override { return kTypeSourceCitation; }
  const char* GetIdPrefix() const override { return "source"; }
  uint32_t GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  // A Parent that would make the citation its own ancestor is refused (13).
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  CSourceCitation* GetParentSource() const;
  // True when the source is this citation or one of its ancestors (as far
  // as the parent chain is followed).
  bool HasAncestor(const CSourceCitation* source) const;
  // The URL, inherited from the parent chain when empty.
  std::u16string GetUrl();
  // Opens the URL through the installed opener; false without one or
  // without a URL.
  bool OpenUrl();
  // After loading: a citation without a title is titled from its parent,
  // its description and where in the source it cites.
  void FixTitleAfterLoad();

  TextBuffer& GetListA() { return m_a; }
  TextBuffer& GetListB() { return m_b; }
  TextBuffer& GetListK() { return m_k; }
  PtrArrayOfArrays& GetRefs() { return m_refs; }

 private:
  uint32_t SetOwnProperty(int32_t id, const PropertyValue& value, uint32_t flags);
  int32_t CountData() const;

  uint32_t m_word = 0;
  PtrArrayOfArrays m_refs;
  PtrArray m_children;
  TextBuffer m_a;
  TextBuffer m_b;
  TextBuffer m_k;
};

// Opens a URL (installed by the application; tests install fakes).
using SourceUrlOpener = bool (*)(const std::u16string& url);
SourceUrlOpener SetSourceUrlOpener(SourceUrlOpener opener);

// Adds the citation to the sources of every object of the list whose type
// code is `typeCode` (0: every object); the number of objects that gained it.
int32_t AddSourcesToObjectsOfType(const PtrArray& objects, int32_t typeCode, const PtrArray& sources);

// The command whose undo step NewSourceCitation records.
inline constexpr intptr_t kCommandNewSource = 845;

// The New Source command: a new citation owned by the document is shown in
// its property sheet; on OK it is inserted and added to the sources of
// every given object of the type, as one undo step. Returns the citation,
// or null when the document may not be edited, no sheet could be shown or
// the user cancelled (the citation is then deleted).
CSourceCitation* NewSourceCitation(CGlobal& document, IDocumentView* view, int32_t typeCode, const PtrArray& objects);
