#pragma once
// Where another version of the program is found: the web service's answer
// to a document that this version cannot read, or that a newer version
// wrote (GetVersionUrl), and how its setup installs beside this one. The
// windows that ask are the program's (app/online/VersionDialogs.h).

#include <cstdint>
#include <string>
#include <vector>

#include "online/WebService.h"

// Documents of this version number and above may be saved with Fast Save.
inline constexpr uint32_t kFastSaveVersion = 69633;
inline constexpr const char* kThisVersion = "3.0.0.7";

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
