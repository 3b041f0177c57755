/*
 * Writes a reported line to the Message Log and then hands it to the installed hook or the default
 * one.
 */
#include "foundation/services/DeveloperReport.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cassert>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"

namespace {

// The Message Log's kind of an error line (dark red, bold).
constexpr int32_t kErrorKind = 5;

void StopInDebugBuilds([[maybe_unused]] const char* line) {
#ifndef NDEBUG
  // The assert shows its own expression and not the contents of line, so they are printed first.
  std::fprintf(stderr, "Program error: %s\n", line);
#endif
  assert(!"a mistake in the program's own code; see the Message Log" && line);
}

std::atomic<DeveloperReportHook> g_hook{nullptr};

}  // namespace

DeveloperReportHook SetDeveloperReportHook(DeveloperReportHook hook) { return g_hook.exchange(hook); }

void ReportDeveloperError(const char* line) {
  thread_local bool reporting = false;
  if (reporting || !line) return;
  reporting = true;
  const std::u16string text = u"Program error: " + Utf8ToU16(line) + u"\r\n";
  MessageLogAppendKind(kErrorKind, text.c_str());
  // Cleared before the hook runs, so only reports raised during the log write are dropped.
  reporting = false;
  const DeveloperReportHook hook = g_hook.load();
  (hook ? hook : StopInDebugBuilds)(line);
}
