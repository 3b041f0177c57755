#pragma once
// Records the lines reported to the developer (foundation/DeveloperReport.h)
// while it lives, in place of the debug build's assertion, so that a test can
// make such a mistake on purpose and see it reported. One at a time.

#include <string>
#include <vector>

#include "foundation/services/DeveloperReport.h"
#include "foundation/services/ScopedInstall.h"

namespace testsupport {

class RecordedDeveloperReports {
 public:
  RecordedDeveloperReports() { Current() = this; }
  ~RecordedDeveloperReports() { Current() = nullptr; }
  RecordedDeveloperReports(const RecordedDeveloperReports&) = delete;
  RecordedDeveloperReports& operator=(const RecordedDeveloperReports&) = delete;

  std::vector<std::string> lines;

  // The lines so far, emptied.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }

 private:
  static RecordedDeveloperReports*& Current() {
    static RecordedDeveloperReports* current = nullptr;
    return current;
  }
  static void Record(const char* line) {
    if (RecordedDeveloperReports* r = Current()) r->lines.emplace_back(line);
  }
  ScopedInstall<DeveloperReportSlot, SetDeveloperReportHook> m_installed{&Record};
};

}  // namespace testsupport
