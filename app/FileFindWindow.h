#pragma once
// The document file search window (dialog 1800, command 1046, Ctrl+Shift+F):
// searches the user's documents and desktop folders, the folders of the
// recent files and the local disks for diagram documents on a worker
// thread (foundation/storage/DocumentSearch.h) and lists them, newest
// first once the search ends; a double click (or Enter) on a row opens the
// document as a recent document is opened. At most one window exists; it
// is modeless and starts searching when it is made.
//
// The window owns its worker: Stop only asks, and closing the window or
// quitting the program asks and then waits for the worker, which tests the
// stop before every folder entry. The worker touches no window: its rows
// and status texts reach the window as posted events. Main thread only,
// but for the worker's sink.

#include <wx/frame.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/storage/DocumentSearch.h"

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

inline constexpr int kCmdFileFind = 1046;
enum : int {
  kFileFindGridId = 2042,
  kFileFindStatusId = 2393,
  kFileFindButtonId = 2796,
};

// The folders a search starts from; the program's own by default (tests
// give theirs). Returns the previous source.
using FileSearchRootsSource = std::function<std::vector<std::string>()>;
FileSearchRootsSource SetFileSearchRootsSource(FileSearchRootsSource source);
std::vector<std::string> DefaultFileSearchRoots();

// The end text: "Searched {0} folders and found {1} ... files" with both
// counts in thousands, and the stopped part when the search was stopped.
std::u16string FileSearchEndText(int64_t folders, int64_t documents, bool stopped);

class CFileFindWindow final : public wxFrame {
 public:
  // Makes the window on first use (starting a search) and shows it.
  static CFileFindWindow* Show(wxWindow* parent);
  // The window, or null when none exists.
  static CFileFindWindow* Get();
  ~CFileFindWindow() override;

  // Search/Stop (button 2796): stops a running search, else starts one.
  void StartOrStopSearch();
  bool IsSearching() const noexcept { return m_searching; }
  // Opens the document of a row (as a recent document).
  bool OpenRow(long row);
  // Asks the worker to stop and waits for it (the window stays).
  void StopAndWait();

  wxListCtrl& List() const noexcept { return *m_list; }
  wxString StatusText() const;
  wxString ButtonText() const;
  // The full path of a row (bytes as the file system keeps them).
  const std::string& PathOfRow(long row) const;

 private:
  class Sink;
  explicit CFileFindWindow(wxWindow* parent);
  void Start();
  void OnFound(std::vector<FoundDocument> found);
  void OnFolder(const std::string& folder);
  void OnEnd(DocumentSearchCounts counts);
  void OnClose(wxCloseEvent& event);
  void OnActivate(wxListEvent& event);
  void SortNewestFirst();

  wxListCtrl* m_list = nullptr;
  wxStaticText* m_status = nullptr;
  wxButton* m_button = nullptr;
  std::vector<FoundDocument> m_rows;  // in the list's order (item data)
  bool m_searching = false;
  int m_generation = 0;
  std::unique_ptr<Sink> m_sink;
  std::jthread m_worker;
};
