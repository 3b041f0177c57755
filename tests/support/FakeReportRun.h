#pragma once
// A report run for tests (foundation/services/ReportSeam.h): it keeps the
// lines written to its log, gives every document object the same page link
// (none unless set) and answers numbers in words from a table. Unless asked
// not to, it is the active report while it lives.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/ReportSeam.h"

namespace testsupport {

// A document object to ask the run about; only its address counts.
inline const CDocObject* SomeObject() { return reinterpret_cast<const CDocObject*>(&SomeObject); }

class FakeReportRun : public IReportRun {
 public:
  explicit FakeReportRun(bool install = true) : m_installed(install) {
    if (install) m_previous = SetActiveReport(this);
  }
  ~FakeReportRun() override {
    if (m_installed) SetActiveReport(m_previous);
  }
  FakeReportRun(const FakeReportRun&) = delete;
  FakeReportRun& operator=(const FakeReportRun&) = delete;

  void AppendLogLine(const char16_t* text) override { lines.push_back(text); }
  const char* GetHref(const CDocObject* object) override { return object ? href : nullptr; }
  bool NumberWords(int32_t number, PhraseNumberForm form, std::u16string& out) override {
    const auto found = words.find({number, form});
    if (found == words.end()) return false;
    out += found->second;
    return true;
  }

  std::vector<std::u16string> lines;
  const char* href = nullptr;
  std::map<std::pair<int32_t, PhraseNumberForm>, std::u16string> words;

 private:
  bool m_installed;
  IReportRun* m_previous = nullptr;
};

}  // namespace testsupport
