#pragma once
// Report runs for tests: a skin written into a temporary folder (or the
// program's own narrative skin), run headless over a generated document into
// a folder target, with the log kept.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "report/ReportGenerator.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace reporttest {

namespace fs = std::filesystem;

inline std::string NarrativeSkin() { return std::string(ZQ_SOURCE_DIR) + "/skins/Narrative"; }

// A skin of the given files (name → text).
inline void WriteSkin(const std::string& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) {
    fs::create_directories(fs::path(folder + "/" + name).parent_path());
    testsupport::WriteFile(folder + "/" + name, text);
  }
}

// A Config.xml in JScript around the given Report elements.
inline std::string Config(const std::string& reports, const std::string& language = "JScript") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Skin Name=\"Test\" Version=\"2.5\">\n"
         "<ReportGenerator ScriptLanguage=\"" + language + "\">\n" + reports + "\n</ReportGenerator>\n</Skin>\n";
}

struct RunResult {
  int result = -1;
  std::vector<std::string> log;     // every line, UTF-8
  std::vector<std::string> errors;  // the distinct errors
  int32_t generated = 0, written = 0, skipped = 0;

  std::string Log() const {
    std::string all;
    for (const std::string& line : log) all += line;
    return all;
  }
  bool Logged(const std::string& part) const { return Log().find(part) != std::string::npos; }
};

inline RunResult RunSkin(CGlobal& document, const std::string& skin, const std::string& output, uint32_t privacy = 0) {
  RunResult r;
  fs::create_directories(output);
  CFileStorage target;
  target.SetFolder(Utf8ToU16(output).c_str());
  ReportGenerator generator(document, Utf8ToU16(skin));
  generator.SetPrivacy(privacy);
  r.result = generator.RunReport(target);
  // The run writes its pages without waiting for the disk, and gives the
  // storage back as it found it.
  EXPECT_TRUE(target.GetFlushWrites());
  for (const ReportLogLine& line : generator.LogLines()) r.log.push_back(U16ToUtf8(line.text));
  for (const std::u16string& error : generator.Errors()) r.errors.push_back(U16ToUtf8(error));
  r.generated = generator.Statistics().generated.load();
  r.written = generator.Statistics().written.load();
  r.skipped = generator.Statistics().skipped.load();
  return r;
}

// Every file below a folder, relative, sorted.
inline std::set<std::string> ListFiles(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    files.insert(fs::relative(it->path(), folder).generic_string() + (it->is_directory() ? "/" : ""));
  return files;
}

inline std::unique_ptr<CGlobal> GeneratedDocument(int individuals) {
  InstallDocumentModel();
  return testsupport::MakeGeneratedDocument(individuals);
}

}  // namespace reporttest
