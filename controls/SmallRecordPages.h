#pragma once
// The property pages of the smaller kinds: bookmarks, contacts (their own
// sheet and the contact list of an object that has contacts), households
// and special symbols, and the functions that add them to a kind's sheet
// (the rows of the page factory).
//
// The contact pages open the e-mail address as a "mailto:" link and the
// home page as a web address; nothing else opens from them, whatever the
// fields hold, since the texts come from documents other people wrote.

#include <cstdint>
#include <string>

#include "controls/PropertyBinding.h"
#include "controls/RecordListPage.h"

class CBookmark;
class CContact;
class CGlobal;
class CGridWindow;
class CPickControl;
class CPropertySheetBase;

inline constexpr uint32_t kBookmarkPageTemplate = 1775;
inline constexpr uint32_t kContactPageTemplate = 1783;
inline constexpr uint32_t kContactListPageTemplate = 1779;
inline constexpr uint32_t kHouseholdPageTemplate = 1797;
inline constexpr uint32_t kSpecialSymbolPageTemplate = 1798;

// The location the document's active view shows, as a bookmark names a
// position ("Position x,y @ ZarqMap"); empty without an active view.
std::u16string GetActiveViewLocationText(CGlobal* document);

class CBookmarkPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kTargetRadio = 1003,
    kPositionRadio = 1004,
    kName = 2463,
    kHotKey = 2464,
    kTargetText = 2465,
    kViewLocation = 2466,
    kComment = 2331,
  };
  CBookmarkPage(void* view, CZarqObject& bookmark);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;
  bool OnApply() override;
};

// What a contact page edits, shared by the sheet page and the list page.
class CContactFields {
 public:
  enum : int32_t {
    kPlace = 2470,
    kPlaceSummary = 2472,
    kSource = 2750,
    kType = 2471,
    kDateStart = 2371,
    kDateEnd = 2372,
    kDuration = 2373,
    kEmail = 1137,
    kMailButton = 1014,
    kHomePage = 2382,
    kHomePageButton = 1051,
    kTelephone = 2378,
    kMobile = 2380,
    kFax = 2381,
    kComment = 2331,
  };
  // "mailto:" and the address, or empty when the text is not one address.
  static std::u16string MailLink(const std::u16string& text);
  // The web address (http or https; a text without a scheme gets "http://"),
  // or empty for any other scheme or a text that is not one address.
  static std::u16string WebLink(const std::u16string& text);
  // Hands the link to the program's link opener; false when there is none
  // or the text is not such a link.
  static bool OpenMail(const std::u16string& text);
  static bool OpenHomePage(const std::u16string& text);

 protected:
  // Makes the controls; the mail button takes mailButtonId (the list page's
  // own buttons use 1014).
  void MakeContactControls(wxWindow& page, wxSizer& into, int mailButtonId);
  void ExchangeContact(CObjectPropertyPage& page, ExchangeContext& context, CZarqObject& contact, int32_t flags);
  // The buttons follow their fields; the summary follows the place.
  void RefreshContactButtons(wxWindow& page);
  void RefreshPlaceSummary(wxWindow& page);
  CPickControl* m_place = nullptr;
  CPickControl* m_source = nullptr;
  wxWindow* m_mailButton = nullptr;
};

class CContactPage final : public CObjectPropertyPage, public CContactFields {
 public:
  CContactPage(void* view, CZarqObject& contact);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

// The contacts of an object in a grid, the current one's values below it.
class CContactListPage : public CRecordListPage, public CContactFields {
 public:
  CContactListPage(void* view, CZarqObject& owner, int32_t listPropertyId);

 protected:
  void CreateControls() override;
  void ExchangeRecord(ExchangeContext& context) override;
  const ColumnDef* GridColumns() const override;
};

class CHouseholdPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kMembers = 2042,
    kComment = 2331,
    kLineColor = 2408,
    kFillColor = 2407,
    kPattern = 2411,
    kSize = 2413,
  };
  explicit CHouseholdPage(void* view, CZarqObject& household);
  CGridWindow* MemberGrid() const { return m_grid; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  CGridWindow* m_grid = nullptr;
};

class CSpecialSymbolPage final : public CObjectPropertyPage {
 public:
  enum : int32_t { kSymbol = 2788, kColor = 2740, kComment = 2331 };
  explicit CSpecialSymbolPage(void* view, CZarqObject& symbol);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

// The sheets' page sets (the page factory's row functions; each returns the
// number of pages it added).
int AddBookmarkPages(void* sheet, CZarqObject& object, bool firstPage);
int AddContactPages(void* sheet, CZarqObject& object, bool firstPage);
int AddHouseholdPages(void* sheet, CZarqObject& object, bool firstPage);
int AddSpecialSymbolPages(void* sheet, CZarqObject& object, bool firstPage);
