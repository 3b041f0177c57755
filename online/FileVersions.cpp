/*
 * Asks the web service for another version's download and builds the arguments for its setup. The
 * functions share no state. GetVersionUrl leaves the size at 0 when unknown, which
 * VersionDownloadKilobytes accepts.
 */
#include "online/FileVersions.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/text/Unicode.h"
#include "online/Updates.h"

uint32_t GetVersionUrl(WebServiceCall& call, const std::u16string& fileVersion, bool warning, VersionUrl& out) {
  // Cleared first, so a failed call leaves no old address behind.
  out = VersionUrl();
  WebRequest request;
  request.Begin("GetVersionUrl");
  request.AddParamWide("FileVersion", fileVersion.c_str());
  request.AddParam("Operation", warning ? "VersionWarning" : "VersionUnknown");
  request.AddUsageAndEnd(nullptr);
  const uint32_t rc = call.Invoke(request);
  if (rc) return rc;
  const char* url = call.GetResultText("DownloadUrl");
  out.url = url ? url : "";
  const char* size = call.GetResultText("Size");
  out.size = size && *size ? std::strtoll(size, nullptr, 10) : 0;
  if (out.size < 0) out.size = 0;
  return 0;
}

int64_t VersionDownloadKilobytes(int64_t size) { return (size > 0 ? size : 1024) / 1024; }

std::vector<std::string> SideBySideSetupArguments(const std::u16string& version) {
  const std::filesystem::path folder(ProgramFolderForSetup());
  std::string parent = folder.parent_path().string();
  if (parent.empty()) parent = "/";
  // "/opt/app" has the parent "/opt", which becomes "/opt/"; a root parent already ends in a
  // slash.
  if (parent.back() != '/') parent += '/';
  return {"/ND", "/Path", parent + "Zarquel " + U16ToUtf8(version)};
}
