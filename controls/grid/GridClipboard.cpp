/*
 * Carries text between the grid and the system clipboard in two forms: plain text, and one cell's
 * raw text as UTF-8 bytes under a private format. Writing packs both into one composite object, so
 * a single SetData call offers them together and the reader picks a form. The clipboard is held by
 * a scoped guard, and a failed allocation becomes a return code instead of an exception.
 */
#include "controls/grid/GridClipboard.h"

#include <wx/clipbrd.h>

#include <memory>
#include <new>

#include "controls/WindowHandle.h"

namespace {

bool g_cellFormatRegistered = false;

// Closes the clipboard however the caller leaves.
class OpenClipboard {
 public:
  // Close has to pair with a successful Open, so the result is kept and the destructor does
  // nothing after a failed one.
  OpenClipboard() : m_open(wxTheClipboard->Open()) {}
  ~OpenClipboard() {
    if (m_open) wxTheClipboard->Close();
  }
  // A copied guard would close the clipboard twice.
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  bool IsOpen() const noexcept { return m_open; }

 private:
  bool m_open;
};

}  // namespace

const wxDataFormat& GridCellClipboardFormat() {
  // The lambda runs once, on the first call, so the flag turns true together with the creation of
  // the format.
  static const wxDataFormat format = [] {
    g_cellFormatRegistered = true;
    return wxDataFormat(wxString::FromUTF8("Zarquel.GridCell"));
  }();
  return format;
}

bool IsGridCellClipboardFormatRegistered() noexcept { return g_cellFormatRegistered; }

int32_t GridClipboardSetText(std::u16string_view text, const std::u16string* cellRaw) {
  // Empty text with a non-empty raw cell still goes on: the cell format then carries the content.
  if (text.empty() && !(cellRaw && !cellRaw->empty())) return 0;
  try {
    auto all = std::make_unique<wxDataObjectComposite>();
    all->Add(new wxTextDataObject(ToWxString(text)), true);
    if (cellRaw) {
      // The buffer may point into the string: both live to the copy.
      const wxString raw = ToWxString(*cellRaw);
      const wxScopedCharBuffer utf8 = raw.utf8_str();
      auto* cell = new wxCustomDataObject(GridCellClipboardFormat());
      cell->SetData(utf8.length(), utf8.data());
      all->Add(cell);
    }
    OpenClipboard clipboard;
    if (!clipboard.IsOpen()) return kClipboardUnavailable;
    // The open clipboard owns the data from the call on, whether it could
    // place it or not: it is handed over, never deleted here.
    if (!wxTheClipboard->SetData(all.release())) return kClipboardUnavailable;
    return 0;
  } catch (const std::bad_alloc&) {
    return kClipboardOutOfMemory;
  }
}

int32_t GridClipboardGetText(std::u16string& out) {
  out.clear();
  try {
    OpenClipboard clipboard;
    if (!clipboard.IsOpen() || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return kClipboardUnavailable;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return kClipboardUnavailable;
    out = FromWxString(data.GetText());
    return 0;
  } catch (const std::bad_alloc&) {
    return kClipboardOutOfMemory;
  }
}

int32_t GridClipboardGetCell(std::u16string& out) {
  out.clear();
  try {
    OpenClipboard clipboard;
    if (!clipboard.IsOpen() || !wxTheClipboard->IsSupported(GridCellClipboardFormat())) return kClipboardUnavailable;
    wxCustomDataObject data(GridCellClipboardFormat());
    if (!wxTheClipboard->GetData(data)) return kClipboardUnavailable;
    const auto* bytes = static_cast<const char*>(data.GetData());
    // The size is passed along because the bytes were stored without a terminating zero.
    out = FromWxString(wxString::FromUTF8(bytes ? bytes : "", data.GetSize()));
    return 0;
  } catch (const std::bad_alloc&) {
    return kClipboardOutOfMemory;
  }
}
