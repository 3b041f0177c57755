#pragma once
// The desktop's clipboard behind the model's clipboard calls
// (document/editing/Clipboard.h), over wxClipboard: each named format is a
// custom data format of the toolkit carrying the bytes as they are (on GTK
// the format's name is the selection target other programs ask for, so
// "image/png" is a PNG any program can paste); text goes as the toolkit's
// text object, which offers both the UTF-8 and the legacy targets.
//
// Formats set without emptying the clipboard join what this program put
// there last, as long as it is still there; all of them are offered
// together.

#include <map>
#include <string>
#include <vector>

#include "document/editing/Clipboard.h"

class CWxClipboard final : public IClipboard {
 public:
  int32_t SetData(const char* format, const void* bytes, size_t size, bool emptyFirst) override;
  int32_t GetData(const char* format, std::vector<uint8_t>& out) override;
  bool HasData(const char* format) override;
  int32_t SetText(std::u16string_view text) override;
  int32_t GetText(std::u16string& out) override;
  bool HasText() override;

 private:
  int32_t Publish();
  std::map<std::string, std::vector<uint8_t>> m_items;
};

// The program's clipboard (one for the process); installs it as the model's.
void InstallClipboard();
