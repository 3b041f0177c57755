#pragma once
// The shared real trees (shared/data/gedcom) lie beside the checkout, or
// beside the folder of the worktrees; ZQ_GEDCOM_DIR names another folder.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

// The folder of the shared trees; when none is found, the first place
// looked at, for the message that says so.
inline std::string SharedGedcomFolder(const std::string& sourceDir) {
  if (const char* folder = std::getenv("ZQ_GEDCOM_DIR"); folder && *folder) return folder;
  for (const char* up : {"/../shared/data/gedcom", "/../../shared/data/gedcom"}) {
    const std::string folder = sourceDir + up;
    if (std::filesystem::is_directory(folder)) return folder;
  }
  return sourceDir + "/../shared/data/gedcom";
}

}  // namespace benchsupport
