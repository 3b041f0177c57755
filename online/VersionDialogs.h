#pragma once
// The windows shown when a document comes from another version of the
// program: "Incorrect File Version" (1784), when this version cannot read
// it, and "Possible Data Loss" (1564), when a newer version wrote it and
// this one may read only part of it. Both can ask the web service where the
// needed version is (GetVersionUrl) and download it (online/Updates.h).

#include <cstdint>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "online/WebService.h"

inline constexpr uint32_t kIncorrectVersionDialogId = 1784;
inline constexpr uint32_t kDataLossDialogId = 1564;
// Documents of this version number and above may be saved with Fast Save.
inline constexpr uint32_t kFastSaveVersion = 69633;
inline constexpr const char* kThisVersion = "3.0.0.7";

enum : int32_t {
  kVersionTextId = 2901,
  kVersionStepsId = 2902,
  kVersionLogId = 2903,
  kVersionFindId = 2904,
};

// What the service answered: the download's address and size (bytes; 0 when
// it gave none).
struct VersionUrl {
  std::string url;
  int64_t size = 0;
};
// `GetVersionUrl` for the document's version text; the operation is
// "VersionWarning" for Possible Data Loss, "VersionUnknown" for Incorrect
// File Version. 0 or the error.
uint32_t GetVersionUrl(WebServiceCall& call, const std::u16string& fileVersion, bool warning, VersionUrl& out);
// The size shown in kilobytes: the size / 1024, where a missing size counts
// as 1024 bytes (1 KB).
int64_t VersionDownloadKilobytes(int64_t size);
// The setup's arguments that install the needed version beside this one:
// "/ND", "/Path" and "<parent of the program's folder>/Zarquel <version>".
std::vector<std::string> SideBySideSetupArguments(const std::u16string& version);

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
