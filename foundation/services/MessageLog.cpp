#include "foundation/services/MessageLog.h"

#include <atomic>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

const char16_t kTrimMark[] = u"[...]";

std::atomic<bool> g_messageLogVisible{false};
std::mutex g_observerLock;
std::function<void(bool)> g_visibilityObserver;

void TellVisibility(bool visible) {
  std::function<void(bool)> observer;
  {
    std::lock_guard<std::mutex> hold(g_observerLock);
    observer = g_visibilityObserver;
  }
  if (observer) observer(visible);
}

}  // namespace

int32_t LogColourOfKind(int32_t kind) {
  switch (kind) {
    case 1: return 0x404040;
    case 2: return 0x8000;
    case 3: return 0xC40000;
    case 4: return 0x60FF;
    case 5: return 0x80000C4;
    case 6:
    case 7: return 0x80000FF;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------

int32_t LogControl::AppendText(int32_t colourWord, const char16_t* text) {
  return AppendText(colourWord, text ? std::u16string_view(text) : std::u16string_view());
}

int32_t LogControl::AppendText(int32_t colourWord, std::u16string_view text) {
  if (text.empty()) return 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The oldest quarter of an overlong log gives way before the new text.
    if (m_trimLimit > 0 && m_trimLimit < m_length) {
      int64_t drop = m_trimLimit / 4;
      LogRun first = m_runs.front();
      first.text.clear();
      size_t i = 0;
      while (i < m_runs.size() && drop >= static_cast<int64_t>(m_runs[i].text.size())) {
        drop -= static_cast<int64_t>(m_runs[i].text.size());
        m_length -= static_cast<int64_t>(m_runs[i].text.size());
        ++i;
      }
      m_runs.erase(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(i));
      if (drop > 0 && !m_runs.empty()) {
        m_runs.front().text.erase(0, static_cast<size_t>(drop));
        m_length -= drop;
      }
      if (!m_runs.empty() && m_runs.front().colour == first.colour && m_runs.front().bold == first.bold) {
        m_runs.front().text.insert(0, kTrimMark);
      } else {
        first.text = kTrimMark;
        m_runs.insert(m_runs.begin(), std::move(first));
      }
      m_length += static_cast<int64_t>(std::char_traits<char16_t>::length(kTrimMark));
    }
    LogRun format;
    if (colourWord == kLogKeepFormat) {
      if (!m_runs.empty()) {
        format.colour = m_runs.back().colour;
        format.bold = m_runs.back().bold;
      }
    } else {
      format.colour = static_cast<uint32_t>(colourWord) & 0xFFFFFF;
      format.bold = (static_cast<uint32_t>(colourWord) & kLogBold) != 0;
    }
    if (!m_runs.empty() && m_runs.back().colour == format.colour && m_runs.back().bold == format.bold) {
      m_runs.back().text.append(text);
    } else {
      format.text.assign(text);
      m_runs.push_back(std::move(format));
    }
    m_length += static_cast<int64_t>(text.size());
    ++m_revision;
  }
  Notify();
  return static_cast<int32_t>(text.size());
}

void LogControl::Clear() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_runs.clear();
    m_length = 0;
    ++m_revision;
  }
  Notify();
}

std::u16string LogControl::Text() const {
  std::lock_guard<std::mutex> hold(m_lock);
  std::u16string text;
  text.reserve(static_cast<size_t>(m_length));
  for (const LogRun& run : m_runs) text += run.text;
  return text;
}

std::vector<LogRun> LogControl::Runs() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_runs;
}

int64_t LogControl::Length() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_length;
}

void LogControl::SetTrimLimit(int32_t limit) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_trimLimit = limit;
}

int32_t LogControl::TrimLimit() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_trimLimit;
}

uint64_t LogControl::Revision() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_revision;
}

void LogControl::SetChangeObserver(std::function<void()> observer) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_observer = std::move(observer);
}

void LogControl::Notify() {
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    observer = m_observer;
  }
  if (observer) observer();
}

// ---------------------------------------------------------------------------

int32_t LogAppendText(LogControl* log, int32_t colourWord, const char16_t* text) {
  return log ? log->AppendText(colourWord, text) : 0;
}

int32_t LogSetText(LogControl* log, int32_t colourWord, const char16_t* text) {
  if (!log) return 0;
  log->Clear();
  return log->AppendText(colourWord, text);
}

int32_t LogAppendNewLine(LogControl* log) { return LogAppendText(log, kLogKeepFormat, u"\r\n"); }
int32_t LogAppendTab(LogControl* log) { return LogAppendText(log, kLogKeepFormat, u"\t"); }

int32_t LogAppendKind(LogControl* log, int32_t kind, const char16_t* text) {
  return LogAppendText(log, LogColourOfKind(kind), text);
}

int32_t LogAppendUtf8(LogControl* log, int32_t colourWord, const char* utf8) {
  if (!log || !utf8 || !*utf8) return 0;
  const std::u16string text = Utf8ToU16(utf8);
  return log->AppendText(colourWord, text);
}

int32_t LogAppendUtf8Line(LogControl* log, int32_t colourWord, const char* utf8) {
  if (!log) return 0;
  const int32_t n = LogAppendUtf8(log, colourWord, utf8);
  return n + LogAppendNewLine(log);
}

int32_t LogPrintfColorV(LogControl* log, int32_t colourWord, const char* format, FormatArgs args) {
  if (!log) return 0;
  // A buffer of its own: the arguments may point into the shared scratch buffer.
  TextBuffer text;
  const bool ok = AppendFormatToWideV(text, format, args);
  const int32_t n = log->AppendText(colourWord, text.GetLength() ? text.GetWideChars() : u"");
  return ok ? n : -1 - n;
}

int32_t LogPrintfV(LogControl* log, int32_t kind, const char* format, FormatArgs args) {
  return LogPrintfColorV(log, LogColourOfKind(kind), format, args);
}

int32_t LogPrintMessageColorV(LogControl* log, int32_t colourWord, uint32_t id, uint32_t options, FormatArgs args) {
  if (!log) return 0;
  TextBuffer text;
  FormatMessageV(text, options | MSGF_NEWLINE_AFTER, id, args);
  const std::u16string_view view(text.GetLength() ? text.GetWideChars() : u"",
                                 static_cast<size_t>(text.GetLength() / 2));
  return log->AppendText(colourWord, view);
}

int32_t LogPrintMessageV(LogControl* log, int32_t kind, uint32_t id, uint32_t options, FormatArgs args) {
  return LogPrintMessageColorV(log, LogColourOfKind(kind), id, options, args);
}

// ---------------------------------------------------------------------------

LogControl* GetMessageLogEdit() {
  static LogControl messageLog;
  return &messageLog;
}

void ShowMessageLog() {
  g_messageLogVisible = true;
  TellVisibility(true);
}

void ShowMessageLogIfLog(LogControl* log) {
  if (log && log == GetMessageLogEdit()) ShowMessageLog();
}

void HideMessageLog() {
  g_messageLogVisible = false;
  TellVisibility(false);
}

bool IsMessageLogVisible() { return g_messageLogVisible; }

void SetMessageLogVisibilityObserver(std::function<void(bool visible)> observer) {
  std::lock_guard<std::mutex> hold(g_observerLock);
  g_visibilityObserver = std::move(observer);
}

int32_t MessageLogAppend(int32_t colourWord, const char16_t* text) {
  return LogAppendText(GetMessageLogEdit(), colourWord, text);
}
int32_t MessageLogAppendKind(int32_t kind, const char16_t* text) {
  return LogAppendKind(GetMessageLogEdit(), kind, text);
}
int32_t MessageLogAppendNewLine() { return LogAppendNewLine(GetMessageLogEdit()); }
int32_t MessageLogAppendTab() { return LogAppendTab(GetMessageLogEdit()); }
