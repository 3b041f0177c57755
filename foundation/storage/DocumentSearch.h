#pragma once
// The search for diagram documents (files named "*.zql", the case as
// written) on the user's disks, run on a worker thread.
//
// Roots are searched in the order given; a root is skipped when an earlier
// root already covers it: the folder equals that root, or lies below it
// ("Docs" covers "Docs/Trees", never "DocsOld") on the same file system,
// for the walk of a root stays on its root's file system. Each root is
// walked without recursion (a list of folders still to read), with no limit
// on path length:
//   - names beginning with '.' are skipped, folders and files alike;
//   - symbolic links are never followed, to folders or to files;
//   - a folder already read (by device and inode) is not read again, so no
//     loop of bind mounts or hard-linked folders can make the walk endless;
//   - /proc and /sys are never entered.
// The stop is tested before every entry; a stopped search keeps what it
// found. Sizes are 64-bit. Names are bytes as the file system keeps them.

#include <cstdint>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

struct FoundDocument {
  std::string path;    // full path
  std::string name;    // its last part
  std::string folder;  // the path without the last part
  uint64_t size = 0;
  int64_t writeTimeNs = 0;
};

// Told what the search does, on the searching thread.
class IDocumentSearchSink {
 public:
  virtual ~IDocumentSearchSink() = default;
  virtual void OnFolder(const std::string& folder) = 0;
  virtual void OnDocument(const FoundDocument& document) = 0;
};

struct DocumentSearchCounts {
  int64_t folders = 0;
  int64_t documents = 0;
  bool stopped = false;
};

// True for a file name the search lists.
bool IsDocumentFileName(const std::string& name);

class CDocumentSearch {
 public:
  CDocumentSearch(IDocumentSearchSink& sink, std::stop_token stop) : m_sink(sink), m_stop(std::move(stop)) {}

  // Walks the root unless an earlier root covers it (or it is no folder);
  // true when it was walked. The root is then recorded.
  bool SearchRoot(const std::string& root);
  bool IsCovered(const std::string& folder) const;
  const DocumentSearchCounts& Counts() const noexcept { return m_counts; }

 private:
  struct Root {
    std::string path;
    uint64_t device;
  };
  void Walk(const std::string& root, uint64_t device);

  IDocumentSearchSink& m_sink;
  std::stop_token m_stop;
  DocumentSearchCounts m_counts;
  std::vector<Root> m_roots;
  std::set<std::pair<uint64_t, uint64_t>> m_visited;
};

// The roots in the order they are searched: the documents and desktop
// folders, the folders of the recent files (empty entries and online ones,
// beginning with ':', skipped; each folder resolved, and skipped when it
// cannot be), then the mount points of the local file systems. Empty
// folders are left out; each path once.
std::vector<std::string> DocumentSearchRoots(const std::string& documents, const std::string& desktop,
                                             const std::vector<std::string>& recentFiles,
                                             const std::vector<std::string>& mountPoints);

// Every root in order, then the counts.
DocumentSearchCounts SearchDocuments(const std::vector<std::string>& roots, IDocumentSearchSink& sink,
                                     std::stop_token stop);
