#pragma once
// What tests compare of a run's output as plain strings: a text buffer's
// bytes as they stand, and everything a log was told, as UTF-8.

#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace testsupport {

inline std::string BufferBytes(const TextBuffer& buffer) {
  return std::string(buffer.CStr(), static_cast<size_t>(buffer.GetLength()));
}

inline std::string LogText(const LogControl& log) {
  std::u16string all;
  for (const LogRun& run : log.Runs()) all += run.text;
  return U16ToUtf8(all);
}

}  // namespace testsupport
