/*
 * Puts the program's data and text on the wxWidgets clipboard and reads them back. m_items
 * remembers the bytes of each custom format offered, so that SetData can add one format and
 * Publish can offer the whole set again as a new composite. Text does not go through m_items.
 * SetData takes no lock itself, because HasData and Publish each open the clipboard and close it
 * again on return.
 */
#include "controls/Clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <new>

#include "foundation/text/Unicode.h"

namespace {

wxDataFormat FormatOf(const char* name) { return wxDataFormat(wxString::FromUTF8(name)); }

}  // namespace

int32_t CWxClipboard::Publish() {
  wxClipboardLocker locker;
  if (!locker) return kClipboardNoData;
  auto* composite = new wxDataObjectComposite;
  bool first = true;
  // The diagram's own format first: a program that takes the first
  // target it knows gets the objects, not their picture.
  auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    auto* object = new wxCustomDataObject(FormatOf(name.c_str()));
    object->SetData(bytes.size(), bytes.data());
    // Only the first object added is marked as preferred. The composite takes ownership of each
    // object.
    composite->Add(object, first);
    first = false;
  };
  const auto own = m_items.find(kClipboardFormatZarqMap);
  if (own != m_items.end()) add(own->first, own->second);
  for (const auto& [name, bytes] : m_items) {
    if (name != kClipboardFormatZarqMap) add(name, bytes);
  }
  // The clipboard owns the composite from here on, so it is not deleted in this method.
  return wxTheClipboard->SetData(composite) ? kClipboardDone : kClipboardNoData;
}

int32_t CWxClipboard::SetData(const char* format, const void* bytes, size_t size, bool emptyFirst) {
  try {
    if (!emptyFirst && !m_items.empty()) {
      // What this program put there last may have been replaced by another
      // program meanwhile: then it is not ours to offer again.
      const std::string any = m_items.begin()->first;
      // One format is enough as a test, since Publish offers them all together.
      if (!HasData(any.c_str())) m_items.clear();
    }
    if (emptyFirst) m_items.clear();
    const auto* first = static_cast<const uint8_t*>(bytes);
    // The bytes are copied, and a format already present is replaced.
    m_items[format].assign(first, first + size);
  } catch (const std::bad_alloc&) {
    // Nothing is published in this case, so the system clipboard keeps what it had.
    return kClipboardOutOfMemory;
  }
  return Publish();
}

int32_t CWxClipboard::GetData(const char* format, std::vector<uint8_t>& out) {
  out.clear();
  wxClipboardLocker locker;
  if (!locker) return kClipboardNoData;
  const wxDataFormat wanted = FormatOf(format);
  if (!wxTheClipboard->IsSupported(wanted)) return kClipboardNoData;
  wxCustomDataObject object(wanted);
  if (!wxTheClipboard->GetData(object)) return kClipboardNoData;
  const size_t size = object.GetSize();
  // Tested before the copy, so an oversized item costs no second buffer; it reports the same code
  // as a failed allocation.
  if (size > kClipboardMaxBytes) return kClipboardOutOfMemory;
  const auto* data = static_cast<const uint8_t*>(object.GetData());
  // An item of size 0 passes and gives an empty result with success.
  if (size && !data) return kClipboardNoData;
  try {
    out.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    out.clear();
    return kClipboardOutOfMemory;
  }
  return kClipboardDone;
}

bool CWxClipboard::HasData(const char* format) {
  wxClipboardLocker locker;
  return !!locker && wxTheClipboard->IsSupported(FormatOf(format));
}

int32_t CWxClipboard::SetText(std::u16string_view text) {
  // Drops the remembered formats, or a later SetData without emptyFirst could offer them again
  // beside its own.
  m_items.clear();
  wxClipboardLocker locker;
  if (!locker) return kClipboardNoData;
  const std::string utf8 = U16ToUtf8(text);
  return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(utf8.data(), utf8.size())))
             ? kClipboardDone
             : kClipboardNoData;
}

int32_t CWxClipboard::GetText(std::u16string& out) {
  out.clear();
  wxClipboardLocker locker;
  if (!locker) return kClipboardNoData;
  // Either text format will do, as wxTextDataObject reads both.
  if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && !wxTheClipboard->IsSupported(wxDF_TEXT))
    return kClipboardNoData;
  wxTextDataObject object;
  if (!wxTheClipboard->GetData(object)) return kClipboardNoData;
  const std::string utf8 = object.GetText().utf8_string();
  out = Utf8ToU16(utf8);
  return kClipboardDone;
}

bool CWxClipboard::HasText() {
  wxClipboardLocker locker;
  return !!locker && (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT));
}

void InstallClipboard() {
  // Static, because the pointer handed over must stay valid after this function returns.
  static CWxClipboard clipboard;
  SetClipboard(&clipboard);
}
