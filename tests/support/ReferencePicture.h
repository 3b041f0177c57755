#pragma once
// Whole-picture comparisons of drawn canvases with the reference PNGs of
// tests/data. Antialiasing may differ a little between library versions, so a
// pixel counts as different only when a channel differs by more than the
// tolerance; each test says how many such pixels it accepts.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/CairoCanvas.h"
#include "support/TestSupport.h"

namespace testsupport {

// The pixels of the canvas that differ from the reference (a path below
// tests/data) by more than `tolerance` levels in a channel; -1 when the
// reference cannot be read or has another size. With ZQ_UPDATE_REFERENCE set
// in the environment the canvas first becomes the new reference. When any
// pixel differs, the picture drawn is kept in the test's temporary folder as
// "<name>-actual.png" for a look.
inline int CountDifferingPixels(CairoCanvas& canvas, const std::string& reference, int tolerance) {
  const std::string path = DataPath(reference);
  if (std::getenv("ZQ_UPDATE_REFERENCE") && canvas.WritePng(path) != 0) return -1;
  std::unique_ptr<CairoCanvas> expected = CairoCanvas::LoadPng(path);
  if (!expected || expected->GetDeviceWidth() != canvas.GetDeviceWidth() ||
      expected->GetDeviceHeight() != canvas.GetDeviceHeight())
    return -1;
  const std::vector<COLORREF> want = expected->GetPixels();
  const std::vector<COLORREF> got = canvas.GetPixels();
  int differing = 0;
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((want[i] >> shift) & 0xFF) - static_cast<int>((got[i] >> shift) & 0xFF)) >
          tolerance) {
        ++differing;
        break;
      }
    }
  }
  if (differing > 0) {
    const size_t slash = reference.find_last_of('/');
    std::string name = reference.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.rfind('.'));
    canvas.WritePng(std::string(ZQ_TEST_TMP_DIR) + "/" + name + "-actual.png");
  }
  return differing;
}

}  // namespace testsupport
