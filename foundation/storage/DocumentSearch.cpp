/*
 * Walks the given root folders with a list of folders still to read, and reports each folder and
 * each matching file to a sink. SearchDocuments hands the roots in order to SearchRoot, which
 * drops those that are covered, in a pseudo tree or not folders, records the rest and passes them
 * to Walk. The recorded roots and the set of visited device and inode pairs are shared by the
 * walks of one search, so the order of the roots decides which of them reports a folder.
 * DocumentSearchRoots builds such an ordered list beforehand.
 */
#include "foundation/storage/DocumentSearch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/FolderScan.h"

namespace {

constexpr char kExtension[] = ".zql";

// Without a trailing separator, except the root itself.
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Both paths must already be trimmed. The character after the root's text has to be '/', so
// "/a/Docs" holds "/a/Docs/Trees" but not "/a/DocsOld"; the root "/" ends in its own separator and
// is handled first.
bool IsBelowOrSame(const std::string& folder, const std::string& root) {
  if (root == "/") return !folder.empty() && folder[0] == '/';
  return folder.compare(0, root.size(), root) == 0 && (folder.size() == root.size() || folder[root.size()] == '/');
}

bool IsPseudoTree(const std::string& folder) { return IsBelowOrSame(folder, "/proc") || IsBelowOrSame(folder, "/sys"); }

// The folder must not be empty, since its last character is read. "/" and "a" give "/a", not
// "//a".
std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool IsDocumentFileName(const std::string& name) {
  constexpr size_t n = sizeof(kExtension) - 1;
  // The name must be longer than the extension, so a file called just ".zql" does not count; the
  // comparison is exact, so "A.ZQL" does not either.
  return name.size() > n && name.compare(name.size() - n, n, kExtension) == 0;
}

bool CDocumentSearch::IsCovered(const std::string& folder) const {
  const std::string path = Trimmed(folder);
  EntryFacts facts;
  // When the facts cannot be read there is no device to compare, and lying below an earlier root
  // by name is then enough to count as covered.
  const bool known = GetEntryFacts(path.c_str(), facts);
  for (const Root& root : m_roots)
    if (IsBelowOrSame(path, root.path) && (path == root.path || !known || facts.device == root.device)) return true;
  return false;
}

bool CDocumentSearch::SearchRoot(const std::string& folder) {
  if (folder.empty() || m_stop.stop_requested()) return false;
  const std::string root = Trimmed(folder);
  if (IsPseudoTree(root) || IsCovered(root)) return false;
  EntryFacts facts;
  if (!GetEntryFacts(root.c_str(), facts) || facts.kind != FolderEntry::kFolder) return false;
  // Recorded before the walk, with its device, so that later roots are measured against it even if
  // the walk finds nothing.
  m_roots.push_back({root, facts.device});
  Walk(root, facts.device);
  return true;
}

void CDocumentSearch::Walk(const std::string& root, uint64_t device) {
  EntryFacts rootFacts;
  // A root may reach a folder that was already read under another path; the failed insert ends the
  // walk here, though SearchRoot still returns true.
  if (!GetEntryFacts(root.c_str(), rootFacts) || !m_visited.insert({rootFacts.device, rootFacts.inode}).second) return;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    m_sink.OnFolder(folder);
    ++m_counts.folders;
    CFolderReader reader(folder);
    FolderEntry entry;
    // Sub-folders are read in the order the folder lists them.
    const size_t firstPending = pending.size();
    while (true) {
      if (m_stop.stop_requested()) {
        m_counts.stopped = true;
        return;
      }
      if (!reader.Next(entry)) break;
      if (entry.name[0] == '.') continue;
      if (entry.kind == FolderEntry::kFolder) {
        const std::string path = Join(folder, entry.name);
        EntryFacts facts;
        if (IsPseudoTree(path) || !reader.Facts(entry.name, facts) || facts.kind != FolderEntry::kFolder) continue;
        // Another file system is a root of its own, and a folder met twice
        // is read once.
        if (facts.device != device || !m_visited.insert({facts.device, facts.inode}).second) continue;
        pending.push_back(path);
      } else if (entry.kind == FolderEntry::kFile && IsDocumentFileName(entry.name)) {
        EntryFacts facts;
        if (!reader.Facts(entry.name, facts) || facts.kind != FolderEntry::kFile) continue;
        FoundDocument found;
        found.path = Join(folder, entry.name);
        found.name = entry.name;
        found.folder = folder;
        found.size = facts.size;
        found.writeTimeNs = facts.writeTimeNs;
        ++m_counts.documents;
        m_sink.OnDocument(found);
      }
    }
    // Folders are taken from the back of the list, so the ones just added are turned round: a, b,
    // c become c, b, a, and a is read next with its whole subtree before b.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstPending), pending.end());
  }
}

std::vector<std::string> DocumentSearchRoots(const std::string& documents, const std::string& desktop,
                                             const std::vector<std::string>& recentFiles,
                                             const std::vector<std::string>& mountPoints) {
  std::vector<std::string> roots;
  auto add = [&roots](const std::string& path) {
    if (path.empty()) return;
    std::string trimmed = Trimmed(path);
    if (std::find(roots.begin(), roots.end(), trimmed) == roots.end()) roots.push_back(std::move(trimmed));
  };
  add(documents);
  add(desktop);
  for (const std::string& file : recentFiles) {
    if (file.empty() || file[0] == ':') continue;
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string folder = slash == 0 ? std::string("/") : file.substr(0, slash);
    // realpath allocates the result with malloc, hence the free deleter. Resolving links lets two
    // spellings of one folder meet in the duplicate test of add.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    if (real) add(real.get());
  }
  for (const std::string& point : mountPoints) add(point);
  return roots;
}

DocumentSearchCounts SearchDocuments(const std::vector<std::string>& roots, IDocumentSearchSink& sink,
                                     std::stop_token stop) {
  CDocumentSearch search(sink, std::move(stop));
  for (const std::string& root : roots) search.SearchRoot(root);
  return search.Counts();
}
