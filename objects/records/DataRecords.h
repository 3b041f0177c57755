#pragma once
// The record kinds of a document that have no drawing of their own:
// bookmarks, contacts, educations, occupations, places and privacy
// profiles. Each keeps its texts in one packed item list (item numbers
// below), its references to places and sources in an array of reference
// lists, and answers the computed properties every record has: its name
// (3), its text (5), how much it holds (7, DataLevel) and whether it is
// empty (-16).
//
// Enumerated items hold the value as a small decimal number; date items
// hold the compact date form. Where a record needs its document (the
// bookmarks of the document, page names, whether an object is still in it)
// it asks the installed IRecordDocumentHost.

#include <cstdint>
#include <string>

#include "document/base/RuntimeObject.h"
#include "objects/pictures/PictureRecord.h"

class IRecordDocumentHost {
 public:
  virtual ~IRecordDocumentHost() = default;
  // The document's bookmarks (null when it has none).
  virtual const PtrArray* GetBookmarks(CGlobal* document) = 0;
  virtual std::u16string GetPageName(CGlobal* document, int32_t pageIndex) = 0;
  // -1 when no page has that name.
  virtual int32_t FindPageIndex(CGlobal* document, const std::u16string& name) = 0;
  virtual bool IsInDocument(CGlobal* document, IRuntimeObject* object) = 0;
};
IRecordDocumentHost* SetRecordDocumentHost(IRecordDocumentHost* host);

// Property ids (the catalogue's, document/PropertyIds.h; the privacy
// profile's have no names there).
enum : int32_t {
  kBookmarkPropHotKey = Props::Bookmark::kHotKey,
  kBookmarkPropName = Props::Bookmark::kName,
  kBookmarkPropComment = Props::Bookmark::kComment,
  kBookmarkPropPosition = Props::Bookmark::kPosition,
  kBookmarkPropZoom = Props::Bookmark::kZoom,
  kBookmarkPropZarqMap = Props::Bookmark::kZarqMap,
  kBookmarkPropTargetType = Props::Bookmark::kTargetType,
  kBookmarkPropTarget = Props::Bookmark::kTarget,

  kContactPropPlace = Props::Contact::kPlace,
  kContactPropSource = Props::Contact::kSource,
  kContactPropTelephone = Props::Contact::kTelephone,
  kContactPropMobile = Props::Contact::kMobile,
  kContactPropFax = Props::Contact::kFax,
  kContactPropEmail = Props::Contact::kEmail,
  kContactPropHomepage = Props::Contact::kHomepage,
  kContactPropSummary = Props::Contact::kSummary,
  kContactPropComment = Props::Contact::kComment,
  kContactPropType = Props::Contact::kType,
  kContactPropDateStart = Props::Contact::kDateStart,
  kContactPropDateEnd = Props::Contact::kDateEnd,
  kContactPropDuration = Props::Contact::kDuration,
  kContactPropStartDate = Props::Contact::kStartDate,
  kContactPropEndDate = Props::Contact::kEndDate,

  kEducationPropProgram = Props::Education::kProgram,
  kEducationPropInstitution = Props::Education::kInstitution,
  kEducationPropPlace = Props::Education::kPlace,
  kEducationPropSchool = Props::Education::kSchool,
  kEducationPropSource = Props::Education::kSource,
  kEducationPropLevel = Props::Education::kLevel,
  kEducationPropYears = Props::Education::kLevelYears,
  kEducationPropAchievement = Props::Education::kAchievement,
  kEducationPropTermination = Props::Education::kTermination,
  kEducationPropDateStart = Props::Education::kDateStart,
  kEducationPropDateEnd = Props::Education::kDateEnd,
  kEducationPropDuration = Props::Education::kDuration,
  kEducationPropStudyType = Props::Education::kStudyType,
  kEducationPropComment = Props::Education::kComment,
  kEducationPropStartDate = Props::Education::kStartDate,
  kEducationPropEndDate = Props::Education::kEndDate,
  kEducationPropStudyTypeAlias = Props::Education::kStudy_type,
  kEducationPropAchievementLegacy = Props::Education::kLevelAchievement,

  kOccupationPropTitle = Props::Occupation::kTitle,
  kOccupationPropCompany = Props::Occupation::kCompany,
  kOccupationPropIndustry = Props::Occupation::kIndustry,
  kOccupationPropPlace = Props::Occupation::kPlace,
  kOccupationPropSource = Props::Occupation::kSource,
  kOccupationPropDateStart = Props::Occupation::kDateStart,
  kOccupationPropDateEnd = Props::Occupation::kDateEnd,
  kOccupationPropDuration = Props::Occupation::kDuration,
  kOccupationPropWorkType = Props::Occupation::kWorkType,
  kOccupationPropTermination = Props::Occupation::kTermination,
  kOccupationPropIncome = Props::Occupation::kIncome,
  kOccupationPropComment = Props::Occupation::kComment,
  kOccupationPropWorkTypeAlias = Props::Occupation::kWork_type,
  kOccupationPropStartDate = Props::Occupation::kStartDate,
  kOccupationPropEndDate = Props::Occupation::kEndDate,

  kPlacePropParent = Props::Place::kParent,
  kPlacePropChildren = Props::Place::kChildren,
  kPlacePropCategory = Props::Place::kCategory,
  kPlacePropName = Props::Place::kName,
  kPlacePropDescription = Props::Place::kDescription,
  kPlacePropStreet = Props::Place::kStreet,
  kPlacePropCity = Props::Place::kCity,
  kPlacePropState = Props::Place::kState,
  kPlacePropCountry = Props::Place::kCountry,
  kPlacePropCounty = Props::Place::kCounty,
  kPlacePropZip = Props::Place::kZip,
  kPlacePropComment = Props::Place::kComment,
  kPlacePropLatitude = Props::Place::kLatitude,
  kPlacePropLongitude = Props::Place::kLongitude,
  kPlacePropPostalCode = Props::Place::kPostal_code,
  kPlacePropPrefix = Props::Place::kPrefix,
  kPlacePropNameNarrative = Props::Place::kNameNarrative,
  kPlacePropAddress = Props::Place::kAddress,
  kPlacePropAddr = Props::Place::kADDR,

  kPrivacyPropName = 32,
  kPrivacyPropDescription = 33,
  kPrivacyPropLevel = 34,
};

// A record with an item list and reference lists.
class CItemRecord : public CDataRecord {
 public:
  TextBuffer& GetItems() { return m_items; }
  const TextBuffer& GetItems() const { return m_items; }
  PtrArrayOfArrays& GetRefs() { return m_refs; }
  uint32_t GetFlags() const { return m_flags; }
  std::u16string ItemText(int32_t n) const;
  // The text of one of this record's properties (enumerations as their
  // names where the catalogue knows them).
  std::u16string PropertyTextOf(int32_t id);

 protected:
  uint32_t m_flags = 0;
  TextBuffer m_items;
  PtrArrayOfArrays m_refs;
  PtrArray m_further;
};

class CBookmark final : public CItemRecord {
 public:
  int32_t GetTypeCode() const override { return kTypeBookmark; }
  const char* GetIdPrefix() const override { return "bookmark"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsValid() override { return true; }

  int32_t GetHotKey() const { return static_cast<int32_t>(m_flags & 0xF); }
  void SetHotKey(int32_t key);
  int32_t GetZoom() const { return m_zoom; }
  void SetLocation(IRuntimeObject* target, int32_t zoom, int32_t page, int32_t x, int32_t y);
  IRuntimeObject* GetTarget() const { return m_target; }
  int32_t GetPage() const { return m_page; }
  POINT GetPoint() const { return POINT{m_x, m_y}; }
  // "#U: #X @ #X" for a target still in the document, "Position %d,%d @ #X"
  // for a position, then " (zoom %d%%)" when the zoom is not 100.
  std::u16string GetTargetText();

 private:
  int32_t m_zoom = 100;
  int32_t m_page = 0;
  int32_t m_x = 0;
  int32_t m_y = 0;
  IRuntimeObject* m_target = nullptr;
  TextBuffer m_items2;
};

// Hot keys of a document's bookmarks. The mask of keys in use is cached and
// rebuilt whenever any bookmark's key changed since (a process-wide change
// count) or the list changed length.
bool IsHotKeyUsed(const PtrArray& bookmarks, int32_t key);
void ClearHotKey(const PtrArray& bookmarks, int32_t key, const CBookmark* except = nullptr);
CBookmark* FindBookmarkByHotKey(const PtrArray& bookmarks, int32_t key);
CBookmark* FindBookmarkByTarget(const PtrArray& bookmarks, const IRuntimeObject* target);

class CContact final : public CItemRecord {
 public:
  bool IsValid() override { return IsReferredByStayingObject(*this); }
  bool IsMergeable() const override { return true; }
  enum : int32_t { kRefSources = 0, kRefPlaces = 1 };
  int32_t GetTypeCode() const override { return kTypeContact; }
  const char* GetIdPrefix() const override { return "contact"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  std::u16string GetSummary();
};

class CEducation final : public CItemRecord {
 public:
  bool IsValid() override { return IsReferredByStayingObject(*this); }
  enum : int32_t { kRefPlaces = 0, kRefSources = 1 };
  int32_t GetTypeCode() const override { return kTypeEducation; }
  const char* GetIdPrefix() const override { return "edu"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  std::u16string GetNameText();
};

class COccupation final : public CItemRecord {
 public:
  bool IsValid() override { return IsReferredByStayingObject(*this); }
  enum : int32_t { kRefPlaces = 0, kRefSources = 1 };
  int32_t GetTypeCode() const override { return kTypeOccupation; }
  const char* GetIdPrefix() const override { return "occu"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  // The first line becomes the title, the text after the line breaks the
  // comment.
  void SetFromText(const std::u16string& text);
  TextBuffer& GetLegacyItems() { return m_legacy; }

 private:
  TextBuffer m_legacy;
};

class CPlace final : public CHierarchicalRecord {
 public:
  bool IsValid() override { return IsReferredByStayingObject(*this); }
  bool IsMergeable() const override { return true; }
  int32_t GetTypeCode() const override { return kTypePlace; }
  const char* GetIdPrefix() const override { return "place"; }
  uint32_t GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  // Item n of this place, else of the nearest enclosing place that has it
  // (at most 21 places up).
  std::u16string GetAddressPart(int32_t item) const;
  std::u16string GetAddress();
  // The name, and the address in brackets when there is one.
  std::u16string GetSummary();
  std::u16string GetNarrativeName();
  // After loading: a place without a name is named from its street and
  // parent, or from its ID.
  void FixNameAfterLoad();
  int32_t GetCategory() const { return static_cast<int32_t>(m_word & 0xFF); }
  int32_t GetPrefix() const { return static_cast<int32_t>((m_word >> 12) & 0xF); }
  TextBuffer& GetItems() { return m_items; }
  PtrArrayOfArrays& GetRefs() { return m_refs; }

 private:
  uint32_t m_word = 0;
  TextBuffer m_items;
  TextBuffer m_items2;
  PtrArrayOfArrays m_refs;
  PtrArray m_children;
};

class CPrivacyProfile final : public CItemRecord {
 public:
  int32_t GetTypeCode() const override { return kTypePrivacyProfile; }
  const char* GetIdPrefix() const override { return "privacy"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsValid() override { return false; }
  CPrivacyProfile() { m_flags = 200; }
  int32_t GetLevel() const { return static_cast<int32_t>(m_flags & 0xFF); }
  uint32_t GetOptions() const { return m_options; }
  // The option bit of a property id, 0 for none.
  static uint32_t OptionBitOf(int32_t id);

 private:
  uint32_t m_options = 0;
  TextBuffer m_block;
};
