#pragma once
// The property pages of labels, social entities, shapes and secrets, the
// Comments page, and the functions that add each kind's pages to a sheet
// (the rows of the page factory). A union has no sheet of its own: its row
// adds the pages of the family that holds it.
//
// Changes the pages make at once (label padding and outline, the shape's
// closed figure) are noted in the sheet's undo step like every other
// change, so Cancel takes them back too.
//
// Main thread only.

#include <cstdint>

#include "controls/PropertyBinding.h"

class CFamily;
class CGlobal;
class CUnion;

inline constexpr uint32_t kLabelPageTemplate = 1764;
inline constexpr uint32_t kCommentsPageTemplate = 1802;
inline constexpr uint32_t kShapePageTemplate = 1765;
inline constexpr uint32_t kSecretPageTemplate = 1786;

// The largest padding a label takes, in pixels.
inline constexpr int32_t kLabelPaddingMax = 100;

// The General page of labels and social entities.
class CLabelPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kText = 2413,
    kTextColor = 2406,
    kFillColor = 2407,
    kBorderColor = 2408,
    kOutline = 2785,
    kSize = 2415,
    kAlignHorizontal = 2416,
    kAlignVertical = 2417,
    kBorderPattern = 2411,
    kBorderWidth = 2414,
    kPadding = 2418,
    kPaddingSpin = 2419,
  };
  CLabelPage(void* view, CZarqObject& box);

  // The padding the field's text asks for: its leading digits, at most
  // kLabelPaddingMax; -1 when it has none.
  static int32_t PaddingFromText(const std::u16string& text);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  // The padding field changed: store its value (never while the page
  // loads), save the page and redraw.
  void OnPaddingChanged();
  void OnOutlineClicked();
  bool m_settingPadding = false;
};

// The object's comment alone.
class CCommentsPage final : public CObjectPropertyPage {
 public:
  enum : int32_t { kComment = 2331 };
  CCommentsPage(void* view, CZarqObject& object, int32_t commentId);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  int32_t m_commentId;
};

class CShapePage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kLineColor = 2408,
    kFillColor = 2407,
    kPattern = 2411,
    kArrowBegin = 2414,
    kArrowEnd = 2415,
    kSize = 2413,
    kClosed = 2412,
    kComment = 2331,
  };
  explicit CShapePage(void* view, CZarqObject& shape);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  // A closed figure has a fill and no arrows; an open one the reverse.
  void ShowClosedState();
  void OnClosedClicked();
};

class CSecretPage final : public CObjectPropertyPage {
 public:
  enum : int32_t { kColor = 2740, kComment = 2331 };
  explicit CSecretPage(void* view, CZarqObject& secret);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

// The family that holds the union in the document, or null.
CFamily* FindFamilyOfUnion(CGlobal& document, const CUnion& record);

// The sheets' page sets (the page factory's row functions; each returns the
// number of pages it added).
int AddLabelPages(void* sheet, CZarqObject& object, bool firstPage);
int AddSocialEntityPages(void* sheet, CZarqObject& object, bool firstPage);
int AddShapePages(void* sheet, CZarqObject& object, bool firstPage);
int AddSecretPages(void* sheet, CZarqObject& object, bool firstPage);
// The pages of the family that holds the union, through the family's own
// row of the factory; none when no family holds it or the family has no row.
int AddUnionPages(void* sheet, CZarqObject& object, bool firstPage);
