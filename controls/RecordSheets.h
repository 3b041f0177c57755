#pragma once
// The General pages of the record kinds that stand for something outside
// the diagram (places, educations, occupations, sources) and the functions
// that add each kind's pages to its sheet (rows of the page factory).
//
// Place names and source titles name the record wherever it is chosen, so
// each must be given and unique in the document: saving an empty one or one
// another record of the kind already has is refused, and the page stays open
// on the field. A value a record only inherits from its parent is not its
// own and is not tested. A source sheet opened from within another sheet
// skips the title test, since the outer sheet may be in the middle of
// making the record the title would clash with.
//
// Parent choices (a place within a place, a citation within a source) are
// stored at once; a parent that lies within the record itself is refused,
// since every inherited value would then chase itself round the loop.
//
// A source's location field takes a file chosen with Browse or dropped on
// the page; Open hands the text to the program's link opener only, which
// decides what may open.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/PropertyBinding.h"

class CPickControl;
class wxWindow;

inline constexpr uint32_t kPlacePageTemplate = 1745;
inline constexpr uint32_t kSourcePageTemplate = 1752;
inline constexpr uint32_t kEducationPageTemplate = 1777;
inline constexpr uint32_t kOccupationPageTemplate = 1778;

// Messages of refused names (formatted with the name).
inline constexpr uint32_t kMsgPlaceNameUsed = 116;
inline constexpr uint32_t kMsgSourceTitleUsed = 117;

class CPlacePage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kName = 2316,
    kParent = 2467,
    kCategory = 2344,
    kDescription = 2318,
    kStreet = 2319,
    kCity = 2320,
    kZip = 1004,
    kCounty = 1006,
    kState = 2321,
    kCountry = 2322,
    kLatitude = 2323,
    kLongitude = 1005,
    kPrefix = 2345,
    kNarrative = 2431,
    kComment = 2331,
  };
  CPlacePage(void* view, CZarqObject& place);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void StoreNameAndPrefix();
  void ParentChosen();
  CPickControl* m_parent = nullptr;
};

class CSourcePage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kParent = 2368,
    kTitle = 2353,
    kSubtitle = 2354,
    kDescription = 2361,
    kMediaType = 2469,
    kOriginator = 2360,
    kEditor = 2373,
    kEdition = 2362,
    kSeriesName = 2363,
    kSeriesIssue = 2364,
    kIsbn = 2371,
    kReferenceNumber = 2374,
    kUrl = 2372,
    kBrowse = 1050,
    kOpenUrl = 1051,
    kPublicationDate = 2365,
    kPublisher = 2367,
    kPublicationPlace = 2366,
    kRepository = 2370,
    kWhereInSource = 2369,
    kQuotedText = 2332,
    kConfidence = 2468,
    kComment = 2331,
  };
  CSourcePage(void* view, CZarqObject& source);
  // A file chosen or dropped: its path goes into the location field.
  // False (nothing changed) for an empty path.
  bool TakeFile(const std::u16string& path);
  // Hands the location's text to the program's link opener; false when
  // the field is empty or nothing opened it.
  bool OpenLocation();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void ParentChosen();
  void RefreshOpenButton();
  CPickControl* m_parent = nullptr;
};

// The file chooser of the source's Browse: the chosen path, or empty when
// the user cancelled. Null restores the file dialog; returns the previous.
using SourceFileChooser = std::u16string (*)(wxWindow* parent, const std::u16string& title);
SourceFileChooser SetSourceFileChooser(SourceFileChooser chooser);

class CEducationPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kProgram = 1050,
    kInstitution = 2479,
    kPlace = 2374,
    kSource = 2750,
    kLevel = 2370,
    kYears = 2480,
    kAchievement = 2377,
    kTermination = 2478,
    kStudyType = 2376,
    kDateStart = 2371,
    kDateEnd = 2372,
    kDuration = 2373,
    kComment = 2331,
  };
  CEducationPage(void* view, CZarqObject& education);
  // The leading digits of a text ("12abc": "12"; "abc": "").
  static std::u16string LeadingDigits(const std::u16string& text);
  // The level list's texts: the level table's names, sorted.
  static std::vector<std::u16string> LevelNames();

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

class COccupationPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kTitle = 2376,
    kCompany = 2377,
    kPlace = 2370,
    kSource = 2750,
    kIndustry = 2374,
    kWorkType = 2375,
    kTermination = 2378,
    kDateStart = 2371,
    kDateEnd = 2372,
    kDuration = 2373,
    kComment = 2331,
  };
  COccupationPage(void* view, CZarqObject& occupation);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

// Whether making `parent` the parent of `record` would put the record
// within itself (the parent is the record or lies within it); the chain is
// followed as far as it goes, a loop already in it included.
bool WouldParentMakeLoop(const CZarqObject& record, const IRuntimeObject* parent);

// The sheets' page sets (the page factory's row functions; each returns the
// number of pages it added).
int AddPlacePages(void* sheet, CZarqObject& object, bool firstPage);
int AddEducationPages(void* sheet, CZarqObject& object, bool firstPage);
int AddOccupationPages(void* sheet, CZarqObject& object, bool firstPage);
int AddSourcePages(void* sheet, CZarqObject& object, bool firstPage);
