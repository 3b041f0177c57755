#pragma once
// The system clipboard as the model and the controls use it: named formats
// of raw bytes (the diagram's own "Zarquel.ZarqMap", the pictures of the
// copied objects beside it) and plain text. The windows layer installs the
// implementation over the desktop's clipboard; until one is installed every
// call answers "no data" and sets nothing. MemoryClipboard keeps everything
// in the process, for tests and for a program without a desktop.
//
// Every operation answers a code rather than throwing: 0 done, 14 out of
// memory, 30 no such data or the clipboard could not be opened.
//
// Main thread only: the desktop's clipboard belongs to the window toolkit.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kClipboardDone = 0;
inline constexpr int32_t kClipboardOutOfMemory = 14;
inline constexpr int32_t kClipboardNoData = 30;
// The most bytes one format may bring in: anything larger is refused as if
// memory had run out, before it is copied.
inline constexpr size_t kClipboardMaxBytes = size_t{512} << 20;

// The diagram's own format: an object archive of the copied objects.
inline constexpr char kClipboardFormatZarqMap[] = "Zarquel.ZarqMap";
// Pictures of the copied objects for other programs.
inline constexpr char kClipboardFormatPng[] = "image/png";
inline constexpr char kClipboardFormatSvg[] = "image/svg+xml";

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Puts the bytes on the clipboard under the format; with emptyFirst
  // everything else goes, otherwise what this program put there last stays
  // beside it.
  virtual int32_t SetData(const char* format, const void* bytes, size_t size, bool emptyFirst) = 0;
  // The bytes of the format (emptied first); 30 when there are none.
  virtual int32_t GetData(const char* format, std::vector<uint8_t>& out) = 0;
  virtual bool HasData(const char* format) = 0;
  // Plain text; the clipboard is emptied first.
  virtual int32_t SetText(std::u16string_view text) = 0;
  virtual int32_t GetText(std::u16string& out) = 0;
  virtual bool HasText() = 0;
};

// Installs the implementation (null removes it); returns the previous one.
IClipboard* SetClipboard(IClipboard* clipboard);
IClipboard* GetClipboard();

// The program's calls. ClipboardGetData empties out on any failure.
int32_t ClipboardSetData(const char* format, const void* bytes, size_t size, bool emptyFirst);
int32_t ClipboardGetData(const char* format, std::vector<uint8_t>& out);
bool ClipboardHasData(const char* format);
// Nothing for a null or empty text (the clipboard stays as it is); a count
// of 0 or less takes the text up to its terminator, a positive count takes
// that many characters, never more than the terminator allows.
int32_t ClipboardSetText(const char16_t* text, int32_t count = 0);
// The text on the clipboard; false (out empty) when there is none.
bool ClipboardGetText(std::u16string& out);
bool ClipboardHasText();

// A number that changes whenever the clipboard may hold something else:
// every write through the calls above, a new implementation, and each
// NoteClipboardChanged (the windows call it on the desktop's change
// notice). What was learnt of the clipboard stays true while it is equal.
uint32_t ClipboardGeneration();
void NoteClipboardChanged();

// Everything in memory: formats by name, and the text.
class MemoryClipboard final : public IClipboard {
 public:
  int32_t SetData(const char* format, const void* bytes, size_t size, bool emptyFirst) override;
  int32_t GetData(const char* format, std::vector<uint8_t>& out) override;
  bool HasData(const char* format) override;
  int32_t SetText(std::u16string_view text) override;
  int32_t GetText(std::u16string& out) override;
  bool HasText() override;

  // Text put there by another program's 8-bit form (the legacy target):
  // read back widened from UTF-8.
  void SetLegacyText(std::string_view utf8);
  size_t CountFormats() const { return m_formats.size() + (m_hasText ? 1 : 0); }

 private:
  std::map<std::string, std::vector<uint8_t>> m_formats;
  std::u16string m_text;
  bool m_hasText = false;
};
