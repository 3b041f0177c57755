#pragma once
// Pins fontconfig to the DejaVu fonts before anything measures text, so
// that measured widths do not depend on the fonts installed on the machine.
// Call PinDejaVuFonts() at the start of a test program (before the first
// Pango call: fontconfig reads its configuration once per process).

#include <cstdlib>
#include <string>

#include "platform/CairoCanvas.h"
#include "support/TestSupport.h"

namespace testsupport {

inline void PinDejaVuFonts() {
  static const bool done = [] {
    const std::string dir = std::string(ZQ_TEST_TMP_DIR) + "/fontconfig";
    std::filesystem::create_directories(dir + "/cache");
    const std::string conf = dir + "/fonts.conf";
    // Written under a private name and renamed, so that test programs
    // starting side by side never read a half-written file.
    const std::string temporary = conf + "." + std::to_string(getpid());
    WriteFile(temporary,
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
              "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
              "  <cachedir>" + dir + "/cache</cachedir>\n"
              "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
              "</fontconfig>\n");
    std::filesystem::rename(temporary, conf);
    std::atexit(ReleaseTextRenderingCaches);
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    return true;
  }();
  (void)done;
}

}  // namespace testsupport
