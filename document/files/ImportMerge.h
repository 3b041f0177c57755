#pragma once
// Importing a file into an open document: the work of the Import File
// dialog without its windows, so that it runs (and is tested) headless.
//
// A session keeps the tree it loaded for as long as the same file (and code
// page) is asked for, so that choosing an object from the file and then
// importing it reads the file once. Import then cuts the tree down to the
// section asked for (one individual or family, with its ancestors, its
// descendants and its relatives within a number of generations), lays it
// out, and merges it into the document as one undo step. Nothing reaches the
// document before that step: a file that does not load, or an ID the tree
// does not hold, leaves the document, its undo history and its modified flag
// as they were.
//
// The settings live in the "Import" section: "CodePage", "Flags", "ID",
// "ID.Distance" and the file history "File" (newest first, at most 20).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"

class CDocumentImporter;
class CDrawObject;
class CGlobal;
class IDocumentView;
class LogControl;

// The settings section.
inline constexpr char kImportSettingsSection[] = "Import";
// The flags.
inline constexpr uint32_t kImportSectionOnly = 0x10000;
inline constexpr uint32_t kImportAncestors = 0x20000;
inline constexpr uint32_t kImportDescendants = 0x40000;
inline constexpr uint32_t kImportWithinDistance = 0x80000;
inline constexpr uint32_t kImportSkipArrange = 0x1000000;
inline constexpr uint32_t kImportDefaultFlags = 0xE0000;
// The generations a distance may name; the file history's length.
inline constexpr int32_t kImportMaxDistance = 99;
inline constexpr int32_t kImportHistoryLength = 20;
// Above this many individuals the layout message asks for patience.
inline constexpr int32_t kImportPatienceIndividuals = 1000;

struct ImportSettings {
  uint32_t codePage = 0;
  uint32_t flags = kImportDefaultFlags;
  std::string id;        // UTF-8
  int32_t distance = 1;  // generations, 0 to 99
  std::vector<std::string> files;  // UTF-8 paths, newest first

  // Reads the section; values that are missing keep their defaults.
  void Load();
  // 0, or the error of the settings write.
  uint32_t Save() const;
  // The file goes to the front of the history (once; the oldest beyond the
  // limit go).
  void AddFile(const std::string& path);
  static int32_t ClampDistance(int64_t generations);
};

// What the user asked for.
struct ImportRequest {
  std::string path;  // UTF-8
  uint32_t codePage = 0;
  uint32_t flags = kImportDefaultFlags;
  std::string id;  // the section's start object
  int32_t distance = 1;
};

enum class ImportResult {
  kMerged,          // the tree is now the document's
  kNoFile,          // no file name given
  kLoadFailed,      // the file did not load (the reason is in the log and FailureText)
  kUnknownId,       // the section's ID names no individual or family
  kNothingToMerge,  // the tree (or the section) holds no object
};

class CImportSession {
 public:
  CImportSession();
  ~CImportSession();
  CImportSession(const CImportSession&) = delete;
  CImportSession& operator=(const CImportSession&) = delete;

  // Loads the file into a tree of its own, or keeps the tree already loaded
  // from the same file with the same code page. The loader writes to the
  // log (null: none). False when the name is empty or the file does not
  // load; FailureText then says why.
  bool Load(const std::string& path, uint32_t codePage, LogControl* log);
  // Steps of an import after the load: the section cut, the layout and the
  // merge into the document (one undo step, with the view's undo view).
  // The tree belongs to the document after kMerged.
  ImportResult Import(CGlobal& document, IDocumentView* view, const ImportRequest& request, LogControl* log);
  // Load, then Import.
  ImportResult Run(CGlobal& document, IDocumentView* view, const ImportRequest& request, LogControl* log);

  // The loaded tree (null when none).
  CGlobal* Tree() const noexcept { return m_tree.get(); }
  const std::string& LoadedPath() const noexcept { return m_path; }
  // How many times a file was read by this session.
  int32_t ReadCount() const noexcept { return m_reads; }
  // Whether the last Import made a layout (and so snapped the merge).
  bool MadeLayout() const noexcept { return m_madeLayout; }
  // Why the last Load or Import failed, as the user should read it (UTF-8;
  // names the file). Empty after a success.
  const std::string& FailureText() const noexcept { return m_failure; }
  // Drops the loaded tree.
  void Forget();

 private:
  // The individual or family of the tree whose ID (or zqID) is `id`.
  CDrawObject* FindStart(const std::string& id) const;
  // Cuts the tree to the section; false when the ID is unknown.
  bool CutSection(const ImportRequest& request, LogControl* log);
  void Layout(const ImportRequest& request, LogControl* log);

  std::unique_ptr<CGlobal> m_tree;
  std::string m_path;
  uint32_t m_codePage = 0;
  uint32_t m_loaderFlags = 0;
  int32_t m_reads = 0;
  bool m_madeLayout = false;
  std::string m_failure;
};

// The selection of a section: the start object and, as the flags say, its
// ancestors and its descendants (each walked from the start object) and its
// relatives within `distance` generations of the individuals chosen so far
// (the start family too). The list receives the selection.
void SelectImportSection(CGlobal& tree, CDrawObject& start, uint32_t flags, int32_t distance, PtrArray& selection);

// Whether a GEDCOM text ends with its trailer record ("0 TRLR"); a text cut
// short does not.
bool GedcomHasTrailer(const std::string& bytes);
