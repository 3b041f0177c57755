#pragma once
// Shared pieces of the installer's tests: a recording stand-in for the
// dialogs, payloads built from a few files, and a plan whose every folder
// lies in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "setup/Installer.h"
#include "setup/Payload.h"
#include "support/TestSupport.h"

namespace setuptest {

// Answers the installation's questions from a script and records them.
class RecordingUi : public setup::InstallUi {
 public:
  void ShowStep(const std::string& text) override { steps.push_back(text); }
  setup::FileErrorChoice AskFileError(const std::string& text) override {
    fileErrors.push_back(text);
    if (fileAnswers.empty()) return setup::FileErrorChoice::kAbort;
    const setup::FileErrorChoice answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  setup::Answer AskYesNoCancel(const std::string& text) override {
    questions.push_back(text);
    return yesNoAnswer;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInformation(const std::string& text) override { information.push_back(text); }
  bool WaitForProgramEnd(const std::string& path) override {
    inUse.push_back(path);
    return programEnds;
  }

  std::vector<std::string> steps, fileErrors, questions, errors, information, inUse;
  std::deque<setup::FileErrorChoice> fileAnswers;
  setup::Answer yesNoAnswer = setup::Answer::kNo;
  bool programEnds = false;
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// 2021-03-04 05:06:07.1234567 UTC as 100 ns ticks since 1601.
inline constexpr uint64_t kSomeTime = 132593079671234567ull;
inline constexpr int64_t kSomeTimeSeconds = 1614834367;
inline constexpr long kSomeTimeNanoseconds = 123456700;

inline setup::PackItem Item(const std::string& path, const std::string& content, uint64_t time = kSomeTime) {
  return setup::PackItem{path, Bytes(content), time};
}

// A text that packs well, of about `size` bytes.
inline std::string Repetitive(size_t size, char seed = 'a') {
  std::string text;
  while (text.size() < size) text += std::string("family ") + seed + " diagram line " + std::to_string(text.size() % 97) + "\n";
  text.resize(size);
  return text;
}

// Whether a tool the tests check with is installed.
inline bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A plan for folders under a temporary folder; nothing is launched and the
// editor's registration is not waited for.
inline setup::InstallPlan PlanIn(const testsupport::TempDir& dir) {
  setup::InstallPlan plan;
  plan.installFolder = dir / "install";
  plan.skinsFolder = dir / "skins";
  plan.dataHome = dir / "data";
  plan.desktopFolder = dir / "Desktop";
  plan.silent = false;
  plan.launch = false;
  plan.registerWaitMs = 10000;
  plan.closeWaitMs = 3000;
  return plan;
}

}  // namespace setuptest
