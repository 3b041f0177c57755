#pragma once
// The property pages of the links: social and emotional relationships,
// pedigree links and twins, the look new social relationships start with,
// and the functions that add each kind's pages to a sheet (the rows of the
// page factory).
//
// A link's type is stored the moment it is chosen, and Swap reverses the
// link at once; both are noted in the sheet's undo step, so Cancel takes
// them back.
//
// Main thread only.

#include <wx/odcombo.h>

#include <cstdint>
#include <string>

#include "controls/PropertyBinding.h"
#include "objects/lines/ColorValue.h"

class CDrawObject;
class CGridWindow;
class CSocialRelationship;

inline constexpr uint32_t kSocialRelationshipPageTemplate = 1771;
inline constexpr uint32_t kEmotionalRelationshipPageTemplate = 1761;
inline constexpr uint32_t kPedigreeLinkPageTemplate = 1750;
inline constexpr uint32_t kTwinPageTemplate = 1763;

// What the page shows for an end of a link: a box's first line of text,
// anything else's display name; empty for no end.
std::u16string LinkEndName(CDrawObject* end);

// The look of a social relationship that new ones take: its pattern, its
// two arrows, its line colour and its line thickness (size code). Two looks
// are the same when each of these named fields is.
struct SocialLinkLook {
  int32_t pattern = 0;
  int32_t arrowBegin = 0;
  int32_t arrowEnd = 0;
  ColorValue lineColor = kColorExplicitBlack;
  int32_t sizeCode = 0;
  static SocialLinkLook Of(const CSocialRelationship& link);
  bool operator==(const SocialLinkLook&) const = default;
};
// The program's look for new social relationships; at start the look a new
// social relationship has.
SocialLinkLook GetSocialRelationshipDefaults();
void SetSocialRelationshipDefaults(const SocialLinkLook& look);

class CSocialRelationshipPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kConnection = 2438,
    kLineColor = 2435,
    kPattern = 2411,
    kArrowBegin = 2414,
    kArrowEnd = 2415,
    kSize = 2413,
    kComment = 2331,
    kEntity1 = 2436,
    kEntity2 = 2437,
    kSwap = 1011,
    kSetAsDefault = 2412,
  };
  explicit CSocialRelationshipPage(void* view, CZarqObject& link);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;
  // With "Set as default value" checked, the saved look becomes the
  // program's look for new social relationships.
  bool OnApply() override;

 private:
  void ShowEntities();
  void OnSwap();
};

// The emotional relationship's type list: each item drawn as a sample of
// its look, the model's own line drawing, 5 pixels in from both edges.
class CEmotionalTypeCombo final : public wxOwnerDrawnComboBox {
 public:
  CEmotionalTypeCombo(wxWindow* parent, wxWindowID id);
  // The look of an item (its data); 0 for none.
  int32_t LookOf(int item) const;

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  wxCoord OnMeasureItemWidth(size_t item) const override;
};

class CEmotionalRelationshipPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kType = 2398,
    kDescription = 2324,
    kComment = 2331,
    kEntity1 = 2399,
    kEntity2 = 2400,
    kSwap = 1011,
  };
  explicit CEmotionalRelationshipPage(void* view, CZarqObject& link);

  // What the description box says of a look: its tip, else its name.
  static std::string DescriptionOf(int32_t type);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void ShowEntitiesAndDescription();
  void OnTypeChosen();
  void OnSwap();
};

class CPedigreeLinkPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kIndividual = 2337,
    kFamily = 2338,
    kType = 2339,
    kColor = 2397,
    kSolidLine = 1009,
    kBirthDate = 1007,
    kAdoptionDate = 2340,
    kAdoptionAge = 2341,
    kAdoptionPlace = 2342,
    kAdoptionAgency = 2343,
    kAdoptionSource = 2344,
    kComment = 2331,
  };
  explicit CPedigreeLinkPage(void* view, CZarqObject& link);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  // The two ends' boxes and the adoption controls, by the link's type.
  void ShowLinkState();
  void OnTypeChosen();
};

class CTwinPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kSiblings = 2042,
    kType = 2405,
    kColor = 2397,
    kSolidLine = 1009,
    kComment = 2331,
  };
  explicit CTwinPage(void* view, CZarqObject& twin);
  CGridWindow* SiblingGrid() const { return m_grid; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void OnTypeChosen();
  CGridWindow* m_grid = nullptr;
};

// The sheets' page sets (the page factory's row functions; each returns the
// number of pages it added).
int AddSocialRelationshipPages(void* sheet, CZarqObject& object, bool firstPage);
int AddEmotionalRelationshipPages(void* sheet, CZarqObject& object, bool firstPage);
int AddPedigreeLinkPages(void* sheet, CZarqObject& object, bool firstPage);
int AddTwinPages(void* sheet, CZarqObject& object, bool firstPage);
