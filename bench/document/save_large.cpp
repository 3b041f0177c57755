// Saving a large generated tree and opening it again, as a user does: the
// GEDCOM file of tests/support/LargeTree.h imported, saved as a package,
// the package opened in a fresh document. 100,000 individuals by default;
// other sizes are an argument (by hand, not in the test run: a million
// takes minutes and several gigabytes):
//     bench_save_large --individuals=100000,1000000
// Each size runs in processes of its own, so that the peak resident size
// getrusage reports (ru_maxrss) is that of the work measured: one process
// imports and saves (its peak is the import's, the larger), one opens the
// saved package (its peak is the reopening's). Within the first, the save's
// own peak above the open document is read from /proc/self/status (VmHWM,
// reset through /proc/self/clear_refs before the save), beside the open
// document's resident size, both per individual: a save must need no more
// than the document it saves. For comparison the same process then makes
// the package in memory alone, as a save makes it (the text deflated piece
// by piece as it is written) and as saves made it before (the whole text
// first, then its package): their times and peaks above the document. So
// are the XML and GEDCOM exports to files, streamed as they are made now
// and whole as they were.
// Times are on the clock (the machine may be shared) with the processor
// time of the thread that ran the step beside them.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PackageSink.h"
#include "bench/support/StepMeasure.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/files/ZarqDoc.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "objects/DocumentHooks.h"
#include "tests/support/LargeTree.h"

namespace {

using benchsupport::Measure;
using benchsupport::StatusBytes;
using benchsupport::Step;

int64_t MaxRssBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// What the processes of one size send back through a pipe.
struct SaveReport {
  bool ok = false;
  Step import, save, streamed, wholeText;
  // The exports to files: as they are written now (piece by piece into the
  // file) and as they were (the whole text first, then the file).
  Step xmlExport, xmlWhole, gedcomExport, gedcomWhole;
  int64_t xmlBytes = 0, gedcomBytes = 0;
  int64_t documentBytes = 0;  // resident after the import
  int64_t processPeak = 0;    // getrusage of the importing and saving process
};

struct ReopenReport {
  bool ok = false;
  Step reopen;
  int64_t documentBytes = 0;
  int64_t processPeak = 0;
};

// Runs `work` in a child process and reads its report back.
template <typename Report, typename Work>
Report InChild(Work&& work) {
  int channel[2];
  Report report;
  if (pipe(channel) != 0) return report;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const Report made = work();
    const ssize_t written = write(channel[1], &made, sizeof made);
    _exit(written == static_cast<ssize_t>(sizeof made) ? 0 : 1);
  }
  close(channel[1]);
  if (child > 0) {
    if (read(channel[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) report = Report{};
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(channel[0]);
  return report;
}

void RunSize(int32_t individuals) {
  char pattern[] = "/tmp/zq-savelarge-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::printf("no temporary folder\n");
    return;
  }
  const std::string folder = pattern;
  const std::string gedcomPath = folder + "/tree.ged";
  const std::string savedPath = folder + "/tree.zql";
  // The file is made in a process of its own: the text does not stay
  // resident in the processes measured.
  struct Made {
    bool ok = false;
  };
  InChild<Made>([&] {
    const std::string text = testsupport::LargeTreeGedcom(individuals);
    std::ofstream(gedcomPath, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return Made{true};
  });

  const SaveReport saved = InChild<SaveReport>([&] {
    InstallDocumentModel();
    SaveReport report;
    auto doc = std::make_unique<CZarqDoc>();
    bool ok = true;
    report.import = Measure([&] { ok = doc->OpenDocument(gedcomPath.c_str()); });
    report.documentBytes = StatusBytes("VmRSS");
    report.save = Measure([&] { ok = doc->SaveDocument(savedPath.c_str()) && ok; });
    // The package alone, in memory, made as a save makes it and as saves
    // made it before (the whole text, then its package): the save above
    // also places the boxes and writes the file.
    report.streamed = Measure([&] {
      TextBuffer package;
      benchsupport::PackageSink sink(package);
      doc->Global().UpdateReferences();
      ok = WriteDocumentTo(doc->Global(), sink, 0) == kWriteOk && ok;
    });
    // As saves made the package before: the whole text, then its package.
    report.wholeText = Measure([&] {
      TextBuffer xml, package;
      BlockDeflateStream deflate;
      doc->Global().UpdateReferences();
      WriteDocument(doc->Global(), xml, 0, &deflate);
      ok = MakeDocumentPackage(package, xml, deflate) && ok;
    });
    const std::string xmlPath = folder + "/tree.xml", gedcomOut = folder + "/export.ged";
    report.xmlExport = Measure([&] { ok = doc->Global().SaveXmlFile(xmlPath.c_str()) == 0 && ok; });
    report.xmlWhole = Measure([&] {
      TextBuffer xml;
      ok = doc->Global().WriteXml(xml) && ok;
      ok = WriteFileBytes(xmlPath.c_str(), xml.CStr(), static_cast<size_t>(xml.GetLength())) == 0 && ok;
    });
    report.gedcomExport = Measure([&] {
      FileBytesSink file(gedcomOut.c_str());
      ok = WriteGedcomTo(doc->Global(), file, 65001) == kWriteOk && file.Commit() == 0 && ok;
    });
    report.gedcomWhole = Measure([&] {
      TextBuffer bytes;
      ok = WriteGedcom(doc->Global(), bytes, 65001) == kWriteOk && ok;
      ok = WriteFileBytes(gedcomOut.c_str(), bytes.CStr(), static_cast<size_t>(bytes.GetLength())) == 0 && ok;
    });
    std::error_code sizeError;
    report.xmlBytes = static_cast<int64_t>(std::filesystem::file_size(xmlPath, sizeError));
    report.gedcomBytes = static_cast<int64_t>(std::filesystem::file_size(gedcomOut, sizeError));
    report.processPeak = MaxRssBytes();
    report.ok = ok;
    std::fflush(stdout);
    return report;
  });

  const ReopenReport reopened = InChild<ReopenReport>([&] {
    InstallDocumentModel();
    ReopenReport report;
    auto doc = std::make_unique<CZarqDoc>();
    bool ok = true;
    report.reopen = Measure([&] { ok = doc->OpenDocument(savedPath.c_str()); });
    report.documentBytes = StatusBytes("VmRSS");
    report.processPeak = MaxRssBytes();
    PtrArray people;
    doc->Global().GetObjectsOfType(people, kTypeIndividual);
    report.ok = ok && people.GetCount() == individuals;
    return report;
  });

  std::error_code error;
  const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(savedPath, error));
  // The size of Data.xml, as its local header states it.
  uint8_t header[30] = {};
  std::ifstream(savedPath, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  const uint32_t textBytes = header[22] | header[23] << 8 | header[24] << 16 | uint32_t{header[25]} << 24;
  std::filesystem::remove_all(folder, error);

  const double n = individuals;
  const auto mb = [](int64_t bytes) { return static_cast<double>(bytes) / 1e6; };
  const auto step = [&](const char* what, const Step& s) {
    std::printf("  %-34s %9.2f s (cpu %8.2f s)  peak above %9.1f MB  (%7.0f bytes/individual)\n", what, s.seconds,
                s.cpuSeconds, mb(s.peakBytes), static_cast<double>(s.peakBytes) / n);
  };
  std::printf("\n%d individuals: saved and reopened whole: %s\n", individuals,
              saved.ok && reopened.ok ? "yes" : "NO");
  std::printf("  package file %.1f MB (%.0f bytes/individual), Data.xml %.1f MB (%.3f GiB)\n", mb(fileBytes),
              static_cast<double>(fileBytes) / n, mb(textBytes), static_cast<double>(textBytes) / (1 << 30));
  step("import (GEDCOM)", saved.import);
  std::printf("  %-34s %9.1f MB  (%7.0f bytes/individual)\n", "open document resident", mb(saved.documentBytes),
              static_cast<double>(saved.documentBytes) / n);
  step("save (text streamed into package)", saved.save);
  step("package streamed, in memory", saved.streamed);
  step("package of the whole text, before", saved.wholeText);
  std::printf("  XML export %.1f MB, GEDCOM export %.1f MB\n", mb(saved.xmlBytes), mb(saved.gedcomBytes));
  step("XML export, streamed to the file", saved.xmlExport);
  step("XML export of the whole text, before", saved.xmlWhole);
  step("GEDCOM export, streamed to the file", saved.gedcomExport);
  step("GEDCOM export, whole text held", saved.gedcomWhole);
  std::printf("  %-34s %9.1f MB\n", "import+save process max RSS", mb(saved.processPeak));
  step("reopen", reopened.reopen);
  std::printf("  %-34s %9.1f MB  (%7.0f bytes/individual)\n", "reopened document resident",
              mb(reopened.documentBytes), static_cast<double>(reopened.documentBytes) / n);
  std::printf("  %-34s %9.1f MB  (%7.0f bytes/individual)\n", "reopen process max RSS", mb(reopened.processPeak),
              static_cast<double>(reopened.processPeak) / n);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int32_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--individuals=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0) continue;  // others are the bench runner's
    for (const char* at = argv[i] + std::strlen(prefix); *at;) {
      char* end = nullptr;
      const long value = std::strtol(at, &end, 10);
      if (end == at) break;
      if (value > 0 && value <= 20000000) sizes.push_back(static_cast<int32_t>(value));
      at = *end == ',' ? end + 1 : end;
    }
  }
  if (sizes.empty()) sizes.push_back(100000);
  for (int32_t individuals : sizes) RunSize(individuals);
  return 0;
}
