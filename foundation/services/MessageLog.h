#pragma once
// Logs: the read-only coloured text into which long operations (opening and
// saving documents, imports, report runs, web exchanges) write their lines.
// A LogControl holds a log's text in memory as runs of one colour word each;
// a log window shows it. The Message Log is the process-wide log, shown
// whenever an operation writes to it.
//
// Colour words are COLORREF values (0x00BBGGRR) in their low 24 bits; bit
// 0x8000000 asks for bold; -1 continues in the format at the end of the log.
// Message kinds select a colour word: 1 dark grey, 2 green, 3 blue, 4
// orange, 5 dark red bold, 6 and 7 red bold, any other black.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/services/Messages.h"

inline constexpr int32_t kLogKeepFormat = -1;
inline constexpr uint32_t kLogBold = 0x8000000;

// The colour word of a message kind.
int32_t LogColourOfKind(int32_t kind);

// One stretch of a log's text in one format.
struct LogRun {
  uint32_t colour = 0;  // COLORREF
  bool bold = false;
  std::u16string text;
  friend bool operator==(const LogRun&, const LogRun&) = default;
};

// Where a window showing a log stands. Since the last Clear, the log's text
// is a stream of appended units of which the trims dropped a prefix: the
// text is the "[...]" mark (once anything was dropped) followed by the stream
// from `start` to `end`. Positions are counted twice: in UTF-16 units, and
// in shown characters (code points, carriage returns not counted), which is
// how a text window counts them.
struct LogPosition {
  uint64_t generation = ~uint64_t{0};  // raised by Clear; the default matches no log
  int64_t start = 0;
  int64_t end = 0;
  int64_t startChars = 0;
  int64_t endChars = 0;
  bool marked = false;
};

// What a window must do to show a log again, from where it stood.
struct LogUpdate {
  // Redraw everything: the log was cleared, or the window fell so far behind
  // that the text it lacks was already trimmed away. `appended` then holds
  // the whole log (the mark included) and `cutChars` is 0.
  bool refill = false;
  // Shown characters to remove from the window's front (its old mark
  // included); when non-zero the window then puts `mark` in front.
  int64_t cutChars = 0;
  LogRun mark;
  // The runs to add at the end, in order.
  std::vector<LogRun> appended;
  LogPosition now;
};

class LogControl {
 public:
  // When the log holds more characters than the limit before an append, its
  // first limit / 4 characters give way to "[...]"; when that cut would still
  // leave more than the limit, the cut keeps only the last three quarters of
  // the limit, so no log grows without end. The mark itself is never cut in
  // half. The default of 1000000 is the program's limit on current systems;
  // 0 or less never trims.
  static constexpr int32_t kDefaultTrimLimit = 1000000;

  LogControl() = default;
  LogControl(const LogControl&) = delete;
  LogControl& operator=(const LogControl&) = delete;

  // Appends text in the format of the colour word (kLogKeepFormat: the format
  // at the end); returns the units appended, 0 for a null or empty text
  // (which neither appends nor trims).
  int32_t AppendText(int32_t colourWord, const char16_t* text);
  int32_t AppendText(int32_t colourWord, std::u16string_view text);
  void Clear();

  std::u16string Text() const;
  std::vector<LogRun> Runs() const;
  int64_t Length() const;
  void SetTrimLimit(int32_t limit);
  int32_t TrimLimit() const;
  // Raised by every change, so that a window showing the log can tell it
  // must repaint.
  uint64_t Revision() const;
  LogPosition Position() const;
  // The changes since a window stood at `shown`: only what was appended and
  // what the trims cut at the front, so a window keeps up without redrawing
  // a long log.
  LogUpdate ChangesSince(const LogPosition& shown) const;
  // Called after every change (outside the log's lock), e.g. by the window
  // that shows the log; an empty function removes it.
  void SetChangeObserver(std::function<void()> observer);

 private:
  void Notify();

  void TrimLocked();

  mutable std::mutex m_lock;
  std::vector<LogRun> m_runs;
  int64_t m_length = 0;
  LogPosition m_position{0};
  int32_t m_trimLimit = kDefaultTrimLimit;
  uint64_t m_revision = 0;
  std::function<void()> m_observer;
};

// --- log operations (a null log does nothing and returns 0)

int32_t LogAppendText(LogControl* log, int32_t colourWord, const char16_t* text);
// Empties the log, then LogAppendText.
int32_t LogSetText(LogControl* log, int32_t colourWord, const char16_t* text);
int32_t LogAppendNewLine(LogControl* log);  // "\r\n" in the current format
int32_t LogAppendTab(LogControl* log);
int32_t LogAppendKind(LogControl* log, int32_t kind, const char16_t* text);
int32_t LogAppendUtf8(LogControl* log, int32_t colourWord, const char* utf8);
int32_t LogAppendUtf8Line(LogControl* log, int32_t colourWord, const char* utf8);
// Copies the whole text of another log, run by run in its formats, to the
// end of log (trimming as any append does). A log copied into itself copies
// what it held before.
int32_t LogAppendRichEdit(LogControl* log, const LogControl* source);

// Format with the program's 8-bit directives ("#A", "#U", "#W", "#X", "%d"...;
// see AppendFormatToWide) and append. A directive whose argument is missing
// or of the wrong kind ends the text there; the part before it is still
// written and the result is negative.
int32_t LogPrintfColorV(LogControl* log, int32_t colourWord, const char* format, FormatArgs args);
int32_t LogPrintfV(LogControl* log, int32_t kind, const char* format, FormatArgs args);
template <class... Args>
int32_t LogPrintfColor(LogControl* log, int32_t colourWord, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return LogPrintfColorV(log, colourWord, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
template <class... Args>
int32_t LogPrintf(LogControl* log, int32_t kind, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return LogPrintfV(log, kind, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// A dictionary message (option 0x1000, a line feed after it, added to the
// caller's options) appended in a colour or kind.
int32_t LogPrintMessageColorV(LogControl* log, int32_t colourWord, uint32_t id, uint32_t options, FormatArgs args);
int32_t LogPrintMessageV(LogControl* log, int32_t kind, uint32_t id, uint32_t options, FormatArgs args);
template <class... Args>
int32_t LogPrintMessage(LogControl* log, int32_t kind, uint32_t id, uint32_t options, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return LogPrintMessageV(log, kind, id, options, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// --- the Message Log (process-wide)

// The Message Log's control. It exists for the whole run, so that lines
// written before its window is created are kept and shown with the rest.
LogControl* GetMessageLogEdit();
// Shows the Message Log without activating it; ShowMessageLogIfLog only when
// log is the Message Log's control.
void ShowMessageLog();
void ShowMessageLogIfLog(LogControl* log);
void HideMessageLog();
bool IsMessageLogVisible();
// Told when the Message Log is shown or hidden (the window that shows it).
void SetMessageLogVisibilityObserver(std::function<void(bool visible)> observer);

int32_t MessageLogAppend(int32_t colourWord, const char16_t* text);
int32_t MessageLogAppendKind(int32_t kind, const char16_t* text);
int32_t MessageLogAppendNewLine();
int32_t MessageLogAppendTab();
int32_t MessageLogAppendRichEdit(const LogControl* source);
template <class... Args>
int32_t MessageLogPrintfColor(int32_t colourWord, const char* format, const Args&... args) {
  return LogPrintfColor(GetMessageLogEdit(), colourWord, format, args...);
}
template <class... Args>
int32_t MessageLogPrintf(int32_t kind, const char* format, const Args&... args) {
  return LogPrintf(GetMessageLogEdit(), kind, format, args...);
}
template <class... Args>
int32_t MessageLogPrintMessage(int32_t colourWord, uint32_t id, uint32_t options, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return LogPrintMessageColorV(GetMessageLogEdit(), colourWord, id, options,
                               FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
