/*
 * Searches folders for the program's documents on a worker thread and lists them in a single
 * window, from which a row can be opened. Show makes the window and starts the first search; the
 * worker's Sink posts rows and folder names to the window's thread through CallAfter. Each post
 * carries the number of its search, so that late ones from an earlier search are ignored. The
 * found documents stay in m_rows, and the list items hold indexes into it, so the two must be
 * filled and emptied together. OnEnd joins the worker, sorts the list and shows the totals.
 */
#include "app/FileFindWindow.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/filehistory.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <utility>

#include "app/Editor.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"
#include "platform/FolderScan.h"

namespace {

// The one open window, null when there is none. It is read and written without a lock, so it
// belongs to the window's thread.
CFileFindWindow* s_window = nullptr;
// Where a search starts when set; while it is empty, Start uses DefaultFileSearchRoots.
FileSearchRootsSource s_roots;

constexpr char kDialogKey[] = "FileFind";
// The formatter's flags for arguments in UTF-8 (the count goes in the low
// bits), as the keyed messages use it.
constexpr uint32_t kUtf8Arguments = 0x100040u;

// A missing translation and an empty one both fall back to the English text.
std::u16string DialogText(const char* key, const char* english) {
  const char* text = ActiveDictionary().LookupDialogText(kDialogKey, key);
  return Utf8ToU16(text && *text ? text : english);
}

wxString Shown(const std::u16string& text) { return ToWxString(text); }

// File names are bytes: a name that is no UTF-8 shows replacement
// characters, and the row keeps the bytes to open it.
wxString ShownPath(const std::string& bytes) {
  std::u16string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length of the sequence, and 0 marks a byte that cannot start one. C3
    // A9 has length 2 and starts with code 3; the second byte adds its low six bits, 3 * 64 + 41 =
    // 233, which is U+00E9.
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t code = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    // The length is checked against the end of the name first, so a sequence cut short there is
    // invalid and the loop below does not read past it.
    bool valid = length > 0 && i + static_cast<size_t>(length) <= bytes.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      valid = (c & 0xC0) == 0x80;
      code = (code << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    // One byte is skipped, not the whole sequence, so that reading resumes at the next possible
    // start. The overlong C0 AF decodes to 2F, below the least value 80 for two bytes, and gives
    // two replacement characters, one for each byte.
    if (!valid) {
      out += char16_t{0xFFFD};
      ++i;
      continue;
    }
    char16_t units[2];
    out.append(units, static_cast<size_t>(CodePointToUtf16(code, units)));
    i += static_cast<size_t>(length);
  }
  return Shown(out);
}

std::string Thousands(int64_t value) {
  char number[40];
  FormatInteger64N(number, sizeof number, value, kFormatThousands);
  return number;
}

// The nanoseconds are cut to whole seconds, and wxDateTime formats them in the local time zone.
wxString DateOf(int64_t ns) {
  return wxDateTime(static_cast<time_t>(ns / 1000000000)).Format("%Y-%m-%d %H:%M");
}

}  // namespace

// Returns the source it replaces, so that a caller can put it back afterwards. An empty source
// restores the default roots from the next search on.
FileSearchRootsSource SetFileSearchRootsSource(FileSearchRootsSource source) {
  FileSearchRootsSource previous = std::move(s_roots);
  s_roots = std::move(source);
  return previous;
}

std::vector<std::string> DefaultFileSearchRoots() {
  std::vector<std::string> recent;
  // The 16 recent-file commands are asked in turn. Numbers beyond the list give empty strings,
  // which are passed on too; without an editor the recent list is simply empty.
  if (Editor* editor = GetEditor())
    for (int id = 57616; id <= 57631; ++id) recent.push_back(editor->GetRecentFile(id));
  const wxStandardPaths& paths = wxStandardPaths::Get();
  return DocumentSearchRoots(paths.GetDocumentsDir().utf8_string(),
                             paths.GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string(), recent,
                             GetLocalMountPoints());
}

std::u16string FileSearchEndText(int64_t folders, int64_t documents, bool stopped) {
  const std::u16string format = DialogText(
      "txtSearchAndFound2", "Searched {0} folders and found {1} Zarquel files [{?2} (until you stopped the search)]");
  std::u16string out;
  const std::u16string folderCount = Utf8ToU16(Thousands(folders)), documentCount = Utf8ToU16(Thousands(documents));
  // The third argument carries no text of its own: "1" or empty tells the phrase whether its
  // bracketed part applies.
  const FormatArg args[] = {FormatArg(folderCount), FormatArg(documentCount), FormatArg(stopped ? u"1" : u"")};
  AppendPhraseMessage(out, 3 | MSGF_KIND_WIDE, format, FormatArgs(args, 3));
  // The spaces around the bracketed part: one between words, none at the end.
  std::u16string text;
  // A space is copied only after a character that is not a space, so runs shrink to one and
  // leading spaces vanish. At most one space can then be left at the end.
  for (char16_t c : out)
    if (c != u' ' || (!text.empty() && text.back() != u' ')) text += c;
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

// The worker's side: batches of rows and the folder being read, posted to
// the window at most a few times a second.
class CFileFindWindow::Sink final : public IDocumentSearchSink {
 public:
  Sink(CFileFindWindow& window, int generation) : m_window(window), m_generation(generation) {}
  void OnFolder(const std::string& folder) override {
    const auto now = std::chrono::steady_clock::now();
    // A folder read less than 100 ms after the last posted one is not shown, which keeps a fast
    // scan from flooding the event queue. The waiting rows go out along with a folder that is.
    if (now - m_lastPost < std::chrono::milliseconds(100)) return;
    m_lastPost = now;
    Flush();
    // The folder name is copied into the call because it runs later, on the window's thread. The
    // window's current generation is compared there too, not on the worker.
    m_window.CallAfter([window = &m_window, folder, g = m_generation] {
      if (g == window->m_generation) window->OnFolder(folder);
    });
  }
  void OnDocument(const FoundDocument& document) override {
    m_batch.push_back(document);
    // A full batch is posted without waiting for the next folder, so one folder with very many
    // documents still fills the list as it goes.
    if (m_batch.size() >= 200) Flush();
  }
  // Hands the collected rows over by moving them, then clears the vector so that it is surely
  // empty for the next batch. The worker must call it once more after the search, or the last rows
  // would be lost.
  void Flush() {
    if (m_batch.empty()) return;
    m_window.CallAfter([window = &m_window, batch = std::move(m_batch), g = m_generation]() mutable {
      if (g == window->m_generation) window->OnFound(std::move(batch));
    });
    m_batch.clear();
  }

 private:
  CFileFindWindow& m_window;
  const int m_generation;
  std::vector<FoundDocument> m_batch;
  std::chrono::steady_clock::time_point m_lastPost{};
};

// Makes the window and starts a search on the first call; later calls bring the same window back,
// restored if it was minimised, with its results intact.
CFileFindWindow* CFileFindWindow::Show(wxWindow* parent) {
  if (!s_window) {
    s_window = new CFileFindWindow(parent);
    // Over the main window's work, below its title and menu bar, not where
    // the window manager finds room; later where the user left it.
    PlaceOverOwner(*s_window, parent);
    s_window->Start();
  }
  // The call names wxFrame because the static Show of this class hides the inherited one.
  s_window->wxFrame::Show();
  s_window->Iconize(false);
  s_window->Raise();
  return s_window;
}

CFileFindWindow* CFileFindWindow::Get() { return s_window; }

CFileFindWindow::CFileFindWindow(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(820, 460),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
  const char* caption = ActiveDictionary().LookupCaption(kDialogKey);
  SetTitle(wxString::FromUTF8(caption && *caption ? caption : "Find Zarquel Files"));
  auto* panel = new wxPanel(this);
  m_list = new wxListCtrl(panel, kFileFindGridId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  const struct {
    const char* title;
    int width;
    wxListColumnFormat align;
  } columns[] = {{"Path", 230, wxLIST_FORMAT_LEFT},
                 {"Name", 160, wxLIST_FORMAT_LEFT},
                 {"Folder", 170, wxLIST_FORMAT_LEFT},
                 {"Size", 90, wxLIST_FORMAT_RIGHT},
                 {"Modified", 130, wxLIST_FORMAT_LEFT}};
  // The order of the columns is the order of the cell numbers that OnFound fills, 0 for the path
  // to 4 for the time.
  for (const auto& column : columns) m_list->AppendColumn(column.title, column.align, column.width);
  // A long folder name is shortened in the middle, and the label keeps its size when the text
  // changes, so the button beside it stays put.
  m_status = new wxStaticText(panel, kFileFindStatusId, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
  m_button = new wxButton(panel, kFileFindButtonId, Shown(DialogText("btnSearch", "&Search Files")));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_status, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  row->Add(m_button, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_list, 1, wxEXPAND | wxALL, 8);
  column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  panel->SetSizer(column);
  m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartOrStopSearch(); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CFileFindWindow::OnActivate, this);
  Bind(wxEVT_CLOSE_WINDOW, &CFileFindWindow::OnClose, this);
}

CFileFindWindow::~CFileFindWindow() {
  // The worker ends before anything it posts to can go.
  StopAndWait();
  // After a close s_window is already null or points to a newer window, which this late destructor
  // must leave alone.
  if (s_window == this) s_window = nullptr;
}

// Blocks until the worker has noticed the request and returned. Without a running worker it does
// nothing, so it can be called at any time on the window's thread.
void CFileFindWindow::StopAndWait() {
  if (m_worker.joinable()) {
    m_worker.request_stop();
    m_worker.join();
  }
}

void CFileFindWindow::StartOrStopSearch() {
  // Stopping is only a request: m_searching and the button text stay as they are until OnEnd
  // arrives, and a second press just repeats the request.
  if (m_searching) {
    m_worker.request_stop();
    return;
  }
  Start();
}

void CFileFindWindow::Start() {
  // The old worker holds a plain pointer to the old sink, so it must have ended before m_sink is
  // replaced below.
  StopAndWait();
  m_list->DeleteAllItems();
  m_rows.clear();
  m_searching = true;
  m_button->SetLabel(Shown(DialogText("btnSearchStop", "&Stop Search")));
  std::vector<std::string> roots = s_roots ? s_roots() : DefaultFileSearchRoots();
  // Whatever an earlier search still had posted is dropped on arrival.
  const int generation = ++m_generation;
  m_sink = std::make_unique<Sink>(*this, generation);
  m_worker = std::jthread([this, roots = std::move(roots), sink = m_sink.get(), generation](std::stop_token stop) {
    const DocumentSearchCounts counts = SearchDocuments(roots, *sink, std::move(stop));
    // The last rows are posted before the end. Posted calls run in order, so OnEnd sorts a
    // complete list.
    sink->Flush();
    CallAfter([this, counts, generation] {
      if (generation == m_generation) OnEnd(counts);
    });
  });
}

void CFileFindWindow::OnFolder(const std::string& folder) {
  // Keeps a folder name from replacing the totals once the search has ended.
  if (!m_searching) return;
  std::u16string text;
  const std::u16string format = DialogText("txtSearching0", "Searching folder {0}...");
  const std::u16string shown = Utf8ToU16(folder);
  const FormatArg args[] = {FormatArg(shown), FormatArg(nullptr)};
  FormatTemplate(text, format, kUtf8Arguments | 1, FormatArgs(args, 1));
  m_status->SetLabel(Shown(text));
}

void CFileFindWindow::OnFound(std::vector<FoundDocument> found) {
  // Freezing the list turns the inserts of a batch into one repaint.
  m_list->Freeze();
  for (FoundDocument& document : found) {
    const long row = m_list->InsertItem(m_list->GetItemCount(), ShownPath(document.path));
    m_list->SetItem(row, 1, ShownPath(document.name));
    m_list->SetItem(row, 2, ShownPath(document.folder));
    m_list->SetItem(row, 3, wxString::FromUTF8(Thousands(static_cast<int64_t>(document.size))));
    m_list->SetItem(row, 4, DateOf(document.writeTimeNs));
    // The item stores the index its document is about to get: with 200 rows held, the next item
    // stores 200. The append must follow directly.
    m_list->SetItemData(row, static_cast<long>(m_rows.size()));
    m_rows.push_back(std::move(document));
  }
  m_list->Thaw();
}

void CFileFindWindow::OnEnd(DocumentSearchCounts counts) {
  m_searching = false;
  // Posting this call was the worker's last act, so the join is short.
  if (m_worker.joinable()) m_worker.join();
  SortNewestFirst();
  m_status->SetLabel(Shown(FileSearchEndText(counts.folders, counts.documents, counts.stopped)));
  m_button->SetLabel(Shown(DialogText("btnSearch", "&Search Files")));
}

// Sorts the list items and not m_rows, whose order the stored indexes depend on. The newest come
// first; with equal times the paths are compared byte by byte.
void CFileFindWindow::SortNewestFirst() {
  m_list->SortItems(
      [](wxIntPtr a, wxIntPtr b, wxIntPtr data) {
        const auto& rows = *reinterpret_cast<const std::vector<FoundDocument>*>(data);
        const int64_t ta = rows[static_cast<size_t>(a)].writeTimeNs, tb = rows[static_cast<size_t>(b)].writeTimeNs;
        if (ta != tb) return ta > tb ? -1 : 1;
        return rows[static_cast<size_t>(a)].path < rows[static_cast<size_t>(b)].path ? -1 : 1;
      },
      reinterpret_cast<wxIntPtr>(&m_rows));
}

const std::string& CFileFindWindow::PathOfRow(long row) const {
  static const std::string none;
  if (row < 0 || row >= m_list->GetItemCount()) return none;
  // After sorting, the row number no longer matches the position in m_rows, so the stored index is
  // used. A row outside the list gives an empty path, which OpenRow refuses.
  const size_t index = static_cast<size_t>(m_list->GetItemData(row));
  return index < m_rows.size() ? m_rows[index].path : none;
}

bool CFileFindWindow::OpenRow(long row) {
  const std::string& path = PathOfRow(row);
  Editor* editor = GetEditor();
  if (path.empty() || !editor) return false;
  const bool opened = editor->OpenDocumentFile(path) != nullptr;
  m_list->SetFocus();
  return opened;
}

void CFileFindWindow::OnActivate(wxListEvent& event) { OpenRow(event.GetIndex()); }

void CFileFindWindow::OnClose(wxCloseEvent&) {
  StopAndWait();
  // Cleared before Destroy, which deletes a frame later, so that a Show in between makes a new
  // window instead of raising the dying one.
  s_window = nullptr;
  Destroy();
}

wxString CFileFindWindow::StatusText() const { return m_status->GetLabel(); }
wxString CFileFindWindow::ButtonText() const { return m_button->GetLabel(); }
