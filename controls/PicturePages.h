#pragma once
// The picture pages of property sheets: the "General" page of a picture
// record, and the "Pictures" page of the objects that have pictures (the
// pictures in a grid, the selected one's values and its image beside them).
//
// Both pages edit what the sheet applies: typing another file, choosing one
// or dropping one on the page changes the page's fields and the image shown
// (through a scratch picture of the page), and only OK writes the picture.
// A file that is not a picture that can be read changes nothing and the
// user is told why.

#include <cstdint>
#include <memory>
#include <string>

#include "controls/PropertyBinding.h"
#include "controls/RecordListPage.h"

class CPicture;
class CPictureBase;
class CPropertyPageBase;
class IRuntimeObject;

inline constexpr uint32_t kPictureGeneralTemplate = 1754;
inline constexpr uint32_t kPicturesPageTemplate = 1746;

// The controls both pages share.
struct PictureFieldIds {
  static constexpr int32_t kRelative = 1042;
  static constexpr int32_t kFullPath = 1043;
  static constexpr int32_t kPreserve = 1010;
  static constexpr int32_t kName = 1049;
  static constexpr int32_t kDate = 2039;
  static constexpr int32_t kPlace = 2368;
  static constexpr int32_t kSource = 2369;
  static constexpr int32_t kComment = 2331;
  static constexpr int32_t kBrowse = 1050;
  static constexpr int32_t kPrimary = 1018;
  static constexpr int32_t kImage = 1056;
};

// Whether the file is a picture the program can read: 0, or the read's
// error (2 not found, the unknown-type and corrupted codes...).
uint32_t CheckPictureFile(const std::u16string& fullPath);

class CPictureGeneralPage final : public CObjectPropertyPage {
 public:
  CPictureGeneralPage(void* view, CZarqObject& picture);
  ~CPictureGeneralPage() override;
  // The user gave the path field another file (typed, chosen or dropped):
  // false when it cannot be read (the fields stay as they were).
  bool TakePath(const std::u16string& path);
  CPictureBase& Shown() const;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  std::unique_ptr<CPicture> m_shown;
  std::u16string m_lastPath;
};

class CPicturesPage final : public CRecordListPage {
 public:
  CPicturesPage(void* view, CZarqObject& object);
  ~CPicturesPage() override;
  // As the General page's, for the selected picture (a new one when none
  // is selected).
  bool TakePath(const std::u16string& path);
  // A file dropped on the page: false (and a message) when it is no
  // readable picture.
  bool DropFile(const std::u16string& path);
  // The picture the page makes primary when applied (null: the first).
  IRuntimeObject* GetPrimaryChoice() const { return m_primary; }
  CPictureBase& Shown() const;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void ExchangeRecord(ExchangeContext& context) override;
  bool ValidateRecord(CZarqObject& record) override;
  bool OnApply() override;
  const ColumnDef* GridColumns() const override;

 private:
  void ShowCurrent();
  IRuntimeObject* m_primary = nullptr;
  std::unique_ptr<CPicture> m_shown;
  std::u16string m_lastPath;
};

// The Pictures page of an object (null when the object has none), and the
// pages of a picture record's sheet (for the page factory); the number of
// pages added.
CPropertyPageBase* MakePicturesPage(void* view, IRuntimeObject& object);
int AddPicturePropertyPages(void* sheet, CZarqObject& picture, bool flag);
