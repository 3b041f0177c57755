/*
 * Forwards the program's clipboard calls to one installed implementation, after checking arguments
 * and turning an allocation failure on reading into a result code. Writes and replacement of the
 * implementation also advance a shared generation counter, by which readers can tell that cached
 * knowledge is out of date. The in-memory implementation keeps formats and text separately, and
 * its own methods leave that counter alone.
 */
#include "document/editing/Clipboard.h"

#include <atomic>
#include <new>

#include "foundation/text/Unicode.h"

namespace {

// Not owned: replacing it deletes nothing, so whoever installed an implementation must keep it
// alive until it is replaced.
IClipboard* g_clipboard = nullptr;
// Compare for equality only, since the unsigned count wraps round to 0.
std::atomic<uint32_t> g_generation{0};

}  // namespace

IClipboard* SetClipboard(IClipboard* clipboard) {
  IClipboard* previous = g_clipboard;
  g_clipboard = clipboard;
  NoteClipboardChanged();
  return previous;
}

uint32_t ClipboardGeneration() { return g_generation.load(std::memory_order_acquire); }

void NoteClipboardChanged() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

IClipboard* GetClipboard() { return g_clipboard; }

int32_t ClipboardSetData(const char* format, const void* bytes, size_t size, bool emptyFirst) {
  if (!g_clipboard || !format || !*format || (!bytes && size)) return kClipboardNoData;
  if (size > kClipboardMaxBytes) return kClipboardOutOfMemory;
  // Advanced before the attempt, so a write that fails changes the generation too.
  NoteClipboardChanged();
  return g_clipboard->SetData(format, bytes, size, emptyFirst);
}

int32_t ClipboardGetData(const char* format, std::vector<uint8_t>& out) {
  out.clear();
  if (!g_clipboard || !format || !*format) return kClipboardNoData;
  int32_t result = kClipboardNoData;
  try {
    result = g_clipboard->GetData(format, out);
  } catch (const std::bad_alloc&) {
    result = kClipboardOutOfMemory;
  }
  // A failed read may have left partial bytes in out, and a successful one may exceed the limit;
  // both end with out empty, the latter reported as 14.
  if (result != kClipboardDone || out.size() > kClipboardMaxBytes) {
    if (result == kClipboardDone) result = kClipboardOutOfMemory;
    out.clear();
    out.shrink_to_fit();
  }
  return result;
}

bool ClipboardHasData(const char* format) {
  return g_clipboard && format && *format && g_clipboard->HasData(format);
}

int32_t ClipboardSetText(const char16_t* text, int32_t count) {
  // Tested before the implementation, so empty text answers 0 even when none is installed.
  if (!text || !*text) return kClipboardDone;
  // The text never runs past its terminator, whatever count the caller
  // gives: a count that leaves it out must not read beyond the buffer.
  size_t length = 0;
  while (text[length] && (count <= 0 || length < static_cast<size_t>(count))) ++length;
  if (!g_clipboard) return kClipboardNoData;
  NoteClipboardChanged();
  return g_clipboard->SetText(std::u16string_view(text, length));
}

bool ClipboardGetText(std::u16string& out) {
  out.clear();
  if (!g_clipboard) return false;
  try {
    if (g_clipboard->GetText(out) != kClipboardDone) out.clear();
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  // Text from another program may carry its terminator along.
  const size_t end = out.find(u'\0');
  // "ab", a terminator and "cd" come back as "ab"; text that starts with a terminator counts as
  // none.
  if (end != std::u16string::npos) out.resize(end);
  return !out.empty();
}

bool ClipboardHasText() { return g_clipboard && g_clipboard->HasText(); }

// ---------------------------------------------------------------------------
// In memory

int32_t MemoryClipboard::SetData(const char* format, const void* bytes, size_t size, bool emptyFirst) {
  if (emptyFirst) {
    m_formats.clear();
    m_text.clear();
    m_hasText = false;
  }
  const auto* first = static_cast<const uint8_t*>(bytes);
  // Replaces earlier bytes of the same format; null with size 0 stores an empty entry, which
  // HasData still reports.
  m_formats[format].assign(first, first + size);
  return kClipboardDone;
}

int32_t MemoryClipboard::GetData(const char* format, std::vector<uint8_t>& out) {
  out.clear();
  const auto found = m_formats.find(format);
  if (found == m_formats.end()) return kClipboardNoData;
  out = found->second;
  return kClipboardDone;
}

bool MemoryClipboard::HasData(const char* format) { return m_formats.count(format) != 0; }

int32_t MemoryClipboard::SetText(std::u16string_view text) {
  // Text has to go in before any formats meant to stand beside it, which then follow with
  // emptyFirst false.
  m_formats.clear();
  m_text.assign(text);
  m_hasText = true;
  return kClipboardDone;
}

int32_t MemoryClipboard::GetText(std::u16string& out) {
  if (!m_hasText) return kClipboardNoData;
  out = m_text;
  return kClipboardDone;
}

bool MemoryClipboard::HasText() { return m_hasText; }

void MemoryClipboard::SetLegacyText(std::string_view utf8) {
  // Like SetText, but the generation stays put unless the caller also calls NoteClipboardChanged.
  m_formats.clear();
  m_text = Utf8ToU16(utf8);
  m_hasText = true;
}
