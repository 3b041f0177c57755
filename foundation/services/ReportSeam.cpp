/*
 * Holds the process-wide link to the running report and the settings that go with it. Logging,
 * page links and number words load the installed run and fall back when it is null. Single-word
 * settings are atomics, while the line-break text and the image callback with its context have a
 * mutex each. Date formatting reaches the run through two small callbacks that end in
 * PhraseNumberWords.
 */
#include "foundation/services/ReportSeam.h"

#include <atomic>
#include <mutex>

#include "foundation/text/Unicode.h"

namespace {

std::atomic<IReportRun*> g_run{nullptr};
std::atomic<uint32_t> g_encodingFlags{0};
std::atomic<int32_t> g_axisYSign{-1};

std::mutex g_lineBreakLock;
std::u16string g_lineBreak = u"\r\n";

// Guards the callback and its context as a pair, so that no reader gets one without the matching
// other.
std::mutex g_imageCallbackLock;
ImageLoadCallback g_imageCallback = nullptr;
void* g_imageContext = nullptr;

// English texts of the report generator's messages, for dictionaries that do
// not hold them yet.
struct BuiltInText {
  uint32_t id;
  const char16_t* text;
};
const BuiltInText kBuiltInTexts[] = {
    {MSG_REPORT_INVALID_ENCODING, u"Invalid encoding '{0}' in placeholder {1} of message {2}."},
    {MSG_REPORT_INVALID_ESCAPE, u"Invalid escape sequence '\\{0}' in message {1}."},
    {MSG_REPORT_INDEX_BEYOND_ARGUMENTS, u"Placeholder {0} is beyond the arguments of message {1}."},
    {MSG_REPORT_ARGUMENT_NOT_TEXT, u"Argument {0} of message {1} cannot be converted to text."},
    {MSG_REPORT_INVALID_SORT_KEY, u"Invalid sort key ({0}): \"{1}\"; the order is left unchanged."},
};

// Null for an identifier outside the table, which tells the logger to rely on the dictionary
// alone.
const char16_t* BuiltInText(uint32_t id) {
  for (const auto& row : kBuiltInTexts)
    if (row.id == id) return row.text;
  return nullptr;
}

bool OrdinalCallback(int32_t number, bool inWords, std::u16string& out, void*) {
  return PhraseNumberWords(number, inWords ? PhraseNumberForm::Word : PhraseNumberForm::Number, out);
}

bool CardinalCallback(int32_t number, std::u16string& out, void*) {
  return PhraseNumberWords(number, PhraseNumberForm::Cardinal, out);
}

}  // namespace

IReportRun* SetActiveReport(IReportRun* run) { return g_run.exchange(run); }
IReportRun* GetActiveReport() { return g_run.load(); }

void LogToActiveReportV(uint32_t id, uint32_t flags, FormatArgs args) {
  IReportRun* run = g_run.load();
  if (!run) return;
  std::u16string line;
  const char* text = GetMessageText(id);
  const char16_t* builtIn = BuiltInText(id);
  // An empty dictionary text counts as missing. The dictionary wins when it has a text, and an
  // identifier with neither still goes through FormatMessageText.
  if ((!text || !*text) && builtIn) {
    FormatTemplate(line, builtIn, flags, args);
  } else {
    line = FormatMessageText(id, flags, args);
  }
  run->AppendLogLine(line.c_str());
}

const char* GetReportHref(const CDocObject* object) {
  IReportRun* run = g_run.load();
  return run && object ? run->GetHref(object) : nullptr;
}

bool PhraseNumberWords(int32_t number, PhraseNumberForm form, std::u16string& out) {
  if (IReportRun* run = g_run.load()) {
    // The run writes into a local string, so a partial or refused answer never reaches the
    // caller's text.
    std::u16string words;
    if (run->NumberWords(number, form, words) && !words.empty()) {
      out += words;
      return true;
    }
  }
  // False does not mean that nothing was appended: with no run, 12 added to "Day " gives "Day 12"
  // and false.
  out += Utf8ToU16(std::to_string(number));
  return false;
}

DateNumberWords ReportDateNumberWords() {
  DateNumberWords words;
  words.ordinal = OrdinalCallback;
  words.cardinal = CardinalCallback;
  return words;
}

uint32_t GetReportEncodingFlags() { return g_encodingFlags.load(); }
void SetReportEncodingFlags(uint32_t flags) { g_encodingFlags.store(flags); }

int32_t GetAxisYSign() { return g_axisYSign.load(); }
// Stores only -1 or 1: -5 becomes -1, and 0 becomes 1.
void SetAxisYSign(int32_t sign) { g_axisYSign.store(sign < 0 ? -1 : 1); }

std::u16string GetReportLineBreakText() {
  // The lock is held while the result is copied, so the caller's string is unaffected by a later
  // change.
  std::lock_guard<std::mutex> hold(g_lineBreakLock);
  return g_lineBreak;
}

void SetReportLineBreakText(std::u16string_view text) {
  std::lock_guard<std::mutex> hold(g_lineBreakLock);
  g_lineBreak.assign(text);
}

void SetImageLoadCallback(ImageLoadCallback callback, void* context) {
  std::lock_guard<std::mutex> hold(g_imageCallbackLock);
  g_imageCallback = callback;
  // Removing the callback also drops its context, so no stale pointer is kept.
  g_imageContext = callback ? context : nullptr;
}

bool NotifyImageLoad(const char16_t* path, uint32_t status) {
  ImageLoadCallback callback;
  void* context;
  {
    // The pair is copied under the lock and called after its release. The callback may therefore
    // call SetImageLoadCallback itself without deadlocking on this non-recursive mutex. A call
    // already past this block can still use the old context after a replacement, so that context
    // must stay valid until such calls end.
    std::lock_guard<std::mutex> hold(g_imageCallbackLock);
    callback = g_imageCallback;
    context = g_imageContext;
  }
  if (!callback) return false;
  callback(path, status, context);
  return true;
}
