#pragma once
// Real picture files made at test time by Pillow (Debian's python3-pil, run
// by the system's Python), each with the pixels Pillow reads from it, so that
// a decoder of ours is checked against a reader nobody here wrote. See
// tests/support/images/make_test_images.py for the files made.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

struct ReferencePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::string rgb;  // 3 bytes a pixel, top row first

  // 0x00RRGGBB of a pixel.
  uint32_t Rgb(int32_t x, int32_t y) const {
    const size_t i = 3 * (static_cast<size_t>(y) * width + x);
    return (static_cast<uint32_t>(static_cast<uint8_t>(rgb[i])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(rgb[i + 1])) << 8) | static_cast<uint8_t>(rgb[i + 2]);
  }
};

class TestImageFolder {
 public:
  // Makes the files; Ok() is false (with the tool's output in Error()) when
  // Pillow is not there.
  TestImageFolder() {
    const std::string script = std::string(ZQ_SOURCE_DIR) + "/tests/support/images/make_test_images.py";
    CommandResult r = RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(m_dir.path()) + " 2>&1");
    m_ok = r.exitCode == 0;
    m_error = r.output;
  }
  bool Ok() const { return m_ok; }
  const std::string& Error() const { return m_error; }
  std::string Path(const std::string& name) const { return m_dir / name; }
  std::string Bytes(const std::string& name) const { return ReadFile(Path(name)); }

  ReferencePixels Reference(const std::string& name) const {
    ReferencePixels out;
    const std::string text = ReadFile(Path(name) + ".ref");
    const size_t nl = text.find('\n');
    if (nl == std::string::npos) return out;
    out.width = std::atoi(text.c_str());
    out.height = std::atoi(text.c_str() + text.find(' ') + 1);
    out.rgb = text.substr(nl + 1);
    return out;
  }

 private:
  TempDir m_dir;
  bool m_ok = false;
  std::string m_error;
};

// The images made once for a whole test program.
inline const TestImageFolder& Images() {
  static TestImageFolder folder;
  return folder;
}

}  // namespace testsupport
