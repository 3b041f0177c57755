#pragma once
// The property sheet of an individual: the Zarqgram page (when the program
// offers it), General, Birth, Death, the education and occupation lists,
// contacts, pictures, sources, Hyperlink, then the Display and Family pages
// and the custom tags.
//
// Several controls act at once (gender, the deceased box, the causes of
// death, the name formats, the number of name lines, the hyperlink): they
// change the individual before OK, inside the undo step the sheet runs in,
// so Cancel takes them back. Pages that show the same value (the names, the
// dates, the deceased state) load when they become current and save when
// they are left, so the value the user last saw is the one kept: at OK only
// the current page writes its controls.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "controls/PropertyBinding.h"
#include "document/base/RuntimeObject.h"
#include "foundation/containers/PtrArray.h"

class CIndividual;
class CGridWindow;
class CPropertySheetBase;
class wxCommandEvent;

inline constexpr uint32_t kZarqgramPageTemplate = 1785;
inline constexpr uint32_t kIndividualGeneralTemplate = 150;
inline constexpr uint32_t kIndividualBirthTemplate = 106;
inline constexpr uint32_t kIndividualDeathTemplate = 151;
inline constexpr uint32_t kIndividualHyperlinkTemplate = 1759;
// The paste command of the name fields' context menu.
inline constexpr int32_t kCmdPasteSplitName = 4003;

// Whether the sheet starts with the Zarqgram page: the program's option,
// installed at start-up (no page without it).
using ZarqgramPageOption = bool (*)();
ZarqgramPageOption SetZarqgramPageOption(ZarqgramPageOption option);
bool IsZarqgramPageOffered();

// A pasted name cut at runs of blanks, tabs and line ends: the first word
// the first name, the second the middle name, the rest of the text the last
// name; of two words the second is the last name.
struct SplitName {
  std::u16string first;
  std::u16string middle;
  std::u16string last;
};
SplitName SplitPastedName(std::u16string_view text);

// The appearances an open sheet redraws (kind 282): the other individuals
// and the emotional relationships that share the person's data, then the
// individual itself. It lives first in the individual's owned objects from
// the sheet's opening until the General page goes, and is never saved or
// recorded for undo (owned objects are neither).
class CDuplicateList final : public IRuntimeObject {
 public:
  int32_t GetTypeCode() const override;
  const PtrArray& Objects() const noexcept { return m_objects; }
  void Collect(CIndividual& individual);

 private:
  PtrArray m_objects;
};
// Puts a fresh list first in the individual's owned objects.
void AttachDuplicateList(CIndividual& individual);
void DetachDuplicateList(CIndividual& individual);
// Redraws the individual and every appearance of the person (through the
// list while a sheet has one).
void RefreshIndividualAppearances(CIndividual& individual);

// What the individual's pages share: the reload when shown, the save at OK
// by the current page only, and the immediate handlers of the names, gender
// and deceased state.
class CIndividualPage : public CObjectPropertyPage {
 public:
  CIndividualPage(void* view, CIndividual& individual, uint32_t templateId);
  ~CIndividualPage() override;
  CIndividual& Individual() const;
  // The clipboard's text cut into the name fields (the context command,
  // offered only while the clipboard holds text and the page has the fields).
  bool CanPasteSplitName();
  bool PasteSplitName();
  // Fills a Title (1026) or Suffix (1025) list from the texts of the document.
  void FillNamePartList(int32_t controlId);

 protected:
  bool OnInitDialog() override;
  bool OnApply() override;
  bool IsLoaded() const { return m_loaded; }
  // Controls changed by code, not by the user: handlers stay still.
  bool IsQuiet() const { return m_quiet > 0 || IsExchanging() || !m_loaded; }
  struct QuietScope {
    explicit QuietScope(CIndividualPage& page) : m_page(page) { ++m_page.m_quiet; }
    ~QuietScope() { --m_page.m_quiet; }
    CIndividualPage& m_page;
  };

  // The makers of the shared controls.
  void AddGenderRadios(wxWindow* parent, class wxSizer& into);
  void RecheckGender();
  // The name combos: 1029 full name, 1015 display name.
  void ExchangeNameCombos(ExchangeContext& context);
  void RefreshNames(int32_t changedControl);
  void BindNameHandlers();
  void BindImmediateChoice(int32_t controlId, int32_t propertyId);
  void ExchangeDateTriple(ExchangeContext& context);
  // Stores a name part typed into its field (its property id).
  void StoreNamePart(int32_t controlId);
  virtual void AfterIndividualChange() {}

 private:
  void OnPageChanged(class wxBookCtrlEvent& event);
  void OnContextMenu(class wxContextMenuEvent& event);

  int m_quiet = 0;
  bool m_loaded = false;
  bool m_pageBound = false;
};

class CIndividualGeneralPage final : public CIndividualPage {
 public:
  enum : int32_t {
    kTitle = 1026, kFirst = 1030, kMiddle = 1031, kNick = 1006, kLast = 1002, kLast2 = 1004,
    kSuffix = 1025, kAlternative = 1003, kFullName = 1029, kDisplayName = 1015, kPreview = 1027,
    kLines = 1000, kLinesSpin = 1059, kComment = 2331, kBirthDate = 1007, kDeathDate = 1009,
    kDeathAge = 1010, kChildless = 2333, kOccupation = 2376, kEmployer = 2377, kTelephone = 1011,
    kMobile = 2380, kWorkTelephone = 1013, kEmail = 1137, kSendMail = 1014,
  };
  explicit CIndividualGeneralPage(void* view, CIndividual& individual);
  ~CIndividualGeneralPage() override;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void RefreshMailButton();
  void OnLinesChanged();
};

class CZarqgramPage final : public CIndividualPage {
 public:
  enum : int32_t {
    kPregnancy = 1042, kAbortion = 1043, kMiscarriage = 1044, kDeceased = 1041,
    kBirthPlace = 1018, kDiscipline = 1050, kEducationLevel = 2370, kIncome = 2351,
    kCurrentPlace = 1020, kImmigrationPlace = 1019, kImmigrationDate = 1008,
    kOrientation = 2334, kTransgender = 2335, kIllnesses = 2752,
  };
  explicit CZarqgramPage(void* view, CIndividual& individual);
  // Re-reads the four boxes and the gender buttons from the individual.
  void RereadStates();

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
  void AfterIndividualChange() override { RereadStates(); }

 private:
  void OnStateBox(wxCommandEvent& event);
};

class CIndividualBirthPage final : public CIndividualPage {
 public:
  explicit CIndividualBirthPage(void* view, CIndividual& individual);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

class CIndividualDeathPage final : public CIndividualPage {
 public:
  enum : int32_t { kDeceased = 1041, kCause = 2329 };
  explicit CIndividualDeathPage(void* view, CIndividual& individual);
  // Every control but the box follows the deceased state.
  void EnableForDeceased();

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
  void AfterIndividualChange() override { EnableForDeceased(); }
};

class CIndividualHyperlinkPage final : public CIndividualPage {
 public:
  enum : int32_t {
    kHyperlink = 1001, kBrowse = 1050, kPreserveFullPath = 1010, kTest = 2404, kAction = 2403,
    kDuplicates = 2042,
  };
  explicit CIndividualHyperlinkPage(void* view, CIndividual& individual);
  ~CIndividualHyperlinkPage() override;
  CGridWindow* DuplicateGrid() const { return m_grid; }
  const PtrArray& Duplicates() const { return m_duplicates; }
  // The path as stored: as given, or relative to the document's folder.
  std::u16string StoredPath(const std::u16string& chosen) const;
  // Selects the duplicate of that row in the document's active view.
  bool SelectDuplicate(int32_t row);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  bool OnApply() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void RefreshTest();
  void FillDuplicates();
  CGridWindow* m_grid = nullptr;
  PtrArray m_duplicates;
};

// The page factory's row of individuals; the number of pages added.
int AddIndividualPages(void* sheet, CZarqObject& object, bool firstPage);
