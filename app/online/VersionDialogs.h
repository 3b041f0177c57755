#pragma once
// The windows shown when a document comes from another version of the
// program: "Incorrect File Version" (1784), when this version cannot read
// it, and "Possible Data Loss" (1564), when a newer version wrote it and
// this one may read only part of it. Both can ask the web service where the
// needed version is (online/FileVersions.h) and download it
// (app/online/UpdateDialogs.h).

#include <cstdint>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "online/FileVersions.h"

inline constexpr uint32_t kIncorrectVersionDialogId = 1784;
inline constexpr uint32_t kDataLossDialogId = 1564;
enum : int32_t {
  kVersionTextId = 2901,
  kVersionStepsId = 2902,
  kVersionLogId = 2903,
  kVersionFindId = 2904,
};

class CFileVersionDialog : public CDialogBase {
 public:
  // warning: Possible Data Loss; else Incorrect File Version. The flags'
  // bit 0 marks a beta version.
  CFileVersionDialog(bool warning, std::u16string versionText, uint32_t versionNumber, uint32_t versionFlags,
                     std::u16string fileName, wxWindow* parent = nullptr);
  const VersionUrl& Found() const { return m_found; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnFind();
  void Log(const std::u16string& text);
  bool m_warning;
  std::u16string m_version;
  uint32_t m_number;
  std::u16string m_product;
  std::u16string m_file;
  VersionUrl m_found;
};

// The two windows as the document loading asks for them; FileVersionWarning
// is true when the user chose to open the document anyway.
void ShowIncorrectFileVersionDialog(const std::u16string& versionText, uint32_t versionNumber,
                                    const std::u16string& fileName);
bool ShowFileVersionWarning(const std::u16string& versionText, const std::u16string& fileName);
