/*
 * Keeps coloured log text in memory as runs of equal format, cuts its oldest part when it grows
 * past a limit, and tells a window how to catch up with what changed. The log's lock guards the
 * runs and a position that counts everything ever appended or cut since the last clear; a window
 * hands back the position it last showed and gets either a full refill or just the cut and the new
 * tail. Observers are called after the locks are released, so they may call back into the log. The
 * free functions turn kinds, UTF-8, formats and message ids into appends, and one shared log
 * serves as the program's message log.
 */
#include "foundation/services/MessageLog.h"

#include <algorithm>
#include <atomic>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

const char16_t kTrimMark[] = u"[...]";

std::atomic<bool> g_messageLogVisible{false};
std::mutex g_observerLock;
std::function<void(bool)> g_visibilityObserver;

// The observer is copied under the lock and called outside it, so it may itself replace the
// observer without a deadlock. A copy already taken can still run once after such a replacement.
void TellVisibility(bool visible) {
  std::function<void(bool)> observer;
  {
    std::lock_guard<std::mutex> hold(g_observerLock);
    observer = g_visibilityObserver;
  }
  if (observer) observer(visible);
}

}  // namespace

// Gives a colour word as AppendText takes it: the low 24 bits are the colour, and kinds 5 to 7
// also set a bit above them. Kind 5 gives 0x80000C4, whose colour part is 0xC4. Unknown kinds get
// 0.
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

namespace {

// Must stay the length of kTrimMark without its terminator, as all the cutting below counts with
// it.
constexpr int64_t kTrimMarkLength = 5;

// The characters a text window shows for the units: a surrogate pair is one,
// a carriage return none (windows break lines at the line feed).
int64_t CountShownChars(std::u16string_view text) {
  // "a\r\n" has three units but counts as 2. Half a surrogate pair standing alone counts as one.
  int64_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r') continue;
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    ++n;
  }
  return n;
}

}  // namespace

// The caller must hold m_lock. Keeps the rule that the log's length, less the mark if there is
// one, equals end minus start of the position. A limit of 0 or below turns trimming off.
void LogControl::TrimLocked() {
  if (m_trimLimit <= 0 || m_trimLimit >= m_length || m_runs.empty()) return;
  const int64_t limit = m_trimLimit;
  // Cutting a quarter of the limit at once keeps the next appends from trimming each time. With a
  // limit of 1000, a log of 1001 units loses 250; one of 1500 would still be too long at 1250, so
  // it loses 750 and is back at three quarters of the limit, before the mark is added.
  int64_t drop = limit / 4;
  // A log pushed far past the limit (one long append) is brought back at once.
  if (m_length - drop > limit) drop = m_length - limit * 3 / 4;
  const int64_t markLength = m_position.marked ? kTrimMarkLength : 0;
  // The old mark is part of what is dropped but was never appended text: of 250 units in a marked
  // log, 5 are the mark and 245 count as stream.
  int64_t streamDrop = std::max<int64_t>(drop - markLength, 0);
  // Otherwise the mark would only be replaced by the same mark.
  if (streamDrop == 0 && m_position.marked) return;
  // Saved before any run is erased, because the new mark takes the format of the text that stood
  // first.
  LogRun format = m_runs.front();
  format.text.clear();
  // The old mark goes first, then the oldest units of the stream.
  int64_t remove = markLength + streamDrop;
  int64_t removedChars = 0;
  size_t whole = 0;
  // Units of the old mark still to be passed over, so that they are not counted among the removed
  // characters.
  int64_t skipMark = markLength;
  while (whole < m_runs.size() && remove >= static_cast<int64_t>(m_runs[whole].text.size())) {
    const std::u16string& t = m_runs[whole].text;
    const int64_t n = static_cast<int64_t>(t.size());
    const int64_t markHere = std::min(skipMark, n);
    removedChars += CountShownChars(std::u16string_view(t).substr(static_cast<size_t>(markHere)));
    skipMark -= markHere;
    remove -= n;
    m_length -= n;
    ++whole;
  }
  m_runs.erase(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(whole));
  if (remove > 0 && !m_runs.empty()) {
    std::u16string& t = m_runs.front().text;
    // A surrogate pair is never split.
    if (static_cast<size_t>(remove) < t.size() && IsLowSurrogate(t[static_cast<size_t>(remove)]) &&
        IsHighSurrogate(t[static_cast<size_t>(remove) - 1])) {
      // Both numbers grow together, or the position's start would fall one unit behind the text
      // really removed.
      ++remove;
      ++streamDrop;
    }
    const int64_t markHere = std::min(skipMark, remove);
    removedChars += CountShownChars(std::u16string_view(t).substr(static_cast<size_t>(markHere),
                                                                   static_cast<size_t>(remove - markHere)));
    t.erase(0, static_cast<size_t>(remove));
    m_length -= remove;
  }
  // The mark joins the first run if the formats agree and gets a run of its own if not, so
  // neighbouring runs still differ in format.
  if (!m_runs.empty() && m_runs.front().colour == format.colour && m_runs.front().bold == format.bold) {
    m_runs.front().text.insert(0, kTrimMark);
  } else {
    format.text = kTrimMark;
    m_runs.insert(m_runs.begin(), std::move(format));
  }
  m_length += kTrimMarkLength;
  m_position.start += streamDrop;
  m_position.startChars += removedChars;
  m_position.marked = true;
}

// Returns the number of UTF-16 units added; an empty text adds nothing and tells no observer. The
// trim looks at the length before this append, so the log may stand over its limit until the next
// one, and the newest text is always stored whole.
int32_t LogControl::AppendText(int32_t colourWord, std::u16string_view text) {
  if (text.empty()) return 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The oldest part of an overlong log gives way before the new text.
    TrimLocked();
    LogRun format;
    // Continues in the format of the last run; in an empty log the defaults of LogRun apply.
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
    m_position.end += static_cast<int64_t>(text.size());
    m_position.endChars += CountShownChars(text);
    ++m_revision;
  }
  // Must stay outside the block above: Notify takes the same mutex, which cannot be locked twice
  // by one thread.
  Notify();
  return static_cast<int32_t>(text.size());
}

void LogControl::Clear() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_runs.clear();
    m_length = 0;
    // The generation survives the reset and goes up by one, so a position from before the clear is
    // recognised even if its offsets happen to fit the new text.
    const uint64_t generation = m_position.generation + 1;
    m_position = LogPosition{};
    m_position.generation = generation;
    ++m_revision;
  }
  Notify();
}

LogPosition LogControl::Position() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_position;
}

LogUpdate LogControl::ChangesSince(const LogPosition& shown) const {
  std::lock_guard<std::mutex> hold(m_lock);
  LogUpdate update;
  update.now = m_position;
  // A position from before a clear, one whose end has already been cut away, or one that does not
  // lie within this log cannot be brought up to date in steps, so the window gets all runs anew.
  if (shown.generation != m_position.generation || shown.end < m_position.start || shown.end > m_position.end ||
      shown.start > m_position.start) {
    update.refill = true;
    update.appended = m_runs;
    return update;
  }
  if (m_position.start != shown.start || m_position.marked != shown.marked) {
    // Counted in shown characters, since that is what the window removes: a marked window that
    // lags by 245 cut characters removes 250, its old mark included.
    update.cutChars = (shown.marked ? kTrimMarkLength : 0) + (m_position.startChars - shown.startChars);
    update.mark = LogRun{m_runs.front().colour, m_runs.front().bold, kTrimMark};
  }
  // The stream units the window lacks are the last ones of the log.
  int64_t need = m_position.end - shown.end;
  size_t first = m_runs.size();
  while (need > 0 && first > 0) {
    --first;
    need -= static_cast<int64_t>(m_runs[first].text.size());
  }
  for (size_t i = first; i < m_runs.size(); ++i) {
    update.appended.push_back(m_runs[i]);
    if (i == first && need < 0) update.appended.back().text.erase(0, static_cast<size_t>(-need));
  }
  return update;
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
  // Only stored here; a lower limit shortens the log at the next append.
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

// Clearing and appending each notify, so an observer hears of a non-empty text twice. After the
// clear there is no last run, so kLogKeepFormat means the default format here.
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
  // Nothing to convert gives 0; otherwise the result counts UTF-16 units, not the bytes of the
  // UTF-8 text.
  if (!log || !utf8 || !*utf8) return 0;
  const std::u16string text = Utf8ToU16(utf8);
  return log->AppendText(colourWord, text);
}

// Rebuilds a colour word from each run's colour and bold flag, so the copied text keeps its look,
// and returns the sum of units added.
int32_t LogAppendRichEdit(LogControl* log, const LogControl* source) {
  if (!log || !source) return 0;
  int32_t n = 0;
  // A copy first: the source may be the log itself, or written meanwhile.
  for (const LogRun& run : source->Runs())
    n += log->AppendText(static_cast<int32_t>(run.colour | (run.bold ? kLogBold : 0)), run.text);
  return n;
}

int32_t LogAppendUtf8Line(LogControl* log, int32_t colourWord, const char* utf8) {
  if (!log) return 0;
  // The line break follows even if the text is null or empty; the result is then 2, for "\r\n".
  const int32_t n = LogAppendUtf8(log, colourWord, utf8);
  return n + LogAppendNewLine(log);
}

int32_t LogPrintfColorV(LogControl* log, int32_t colourWord, const char* format, FormatArgs args) {
  if (!log) return 0;
  // A buffer of its own: the arguments may point into the shared scratch buffer.
  TextBuffer text;
  const bool ok = AppendFormatToWideV(text, format, args);
  const int32_t n = log->AppendText(colourWord, text.GetLength() ? text.GetWideChars() : u"");
  // A format that failed still has its partial text logged, and the negative result carries the
  // count: 12 units give -13, none give -1. A caller gets the count back as -1 minus the result.
  return ok ? n : -1 - n;
}

int32_t LogPrintfV(LogControl* log, int32_t kind, const char* format, FormatArgs args) {
  return LogPrintfColorV(log, LogColourOfKind(kind), format, args);
}

int32_t LogPrintMessageColorV(LogControl* log, int32_t colourWord, uint32_t id, uint32_t options, FormatArgs args) {
  if (!log) return 0;
  TextBuffer text;
  FormatMessageV(text, options | MSGF_NEWLINE_AFTER, id, args);
  // The buffer's length is in bytes, so 24 bytes make a view of 12 units.
  const std::u16string_view view(text.GetLength() ? text.GetWideChars() : u"",
                                 static_cast<size_t>(text.GetLength() / 2));
  return log->AppendText(colourWord, view);
}

int32_t LogPrintMessageV(LogControl* log, int32_t kind, uint32_t id, uint32_t options, FormatArgs args) {
  return LogPrintMessageColorV(log, LogColourOfKind(kind), id, options, args);
}

// ---------------------------------------------------------------------------

LogControl* GetMessageLogEdit() {
  // Created at the first call and kept until the program ends; callers never get null and must not
  // delete it.
  static LogControl messageLog;
  return &messageLog;
}

void ShowMessageLog() {
  // Set before the observer is told, so an observer that asks IsMessageLogVisible sees the new
  // state. It is told on every call, even if the log was visible already.
  g_messageLogVisible = true;
  TellVisibility(true);
}

void ShowMessageLogIfLog(LogControl* log) {
  // Other logs, and null, leave the message log's window as it is.
  if (log && log == GetMessageLogEdit()) ShowMessageLog();
}

void HideMessageLog() {
  g_messageLogVisible = false;
  TellVisibility(false);
}

bool IsMessageLogVisible() { return g_messageLogVisible; }

void SetMessageLogVisibilityObserver(std::function<void(bool visible)> observer) {
  std::lock_guard<std::mutex> hold(g_observerLock);
  // The new observer is not told the current state; it hears from the next show or hide on. An
  // empty function removes it.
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
// The message log may be its own source here, since the runs are copied before the first append.
int32_t MessageLogAppendRichEdit(const LogControl* source) { return LogAppendRichEdit(GetMessageLogEdit(), source); }
