#pragma once
// What the layers below the report generator ask of it: the running report's
// log, the page links it gives document objects, its numbers in words, and
// the program-wide settings it owns (the encoding flag word of the "{n&x}"
// encoders, the scripting y-axis sign, the line-break text of "{\n}", the
// picture-loading status callback).
//
// The report generator installs its run with SetActiveReport for the time of
// a run and removes it afterwards; until then, and whenever no report runs,
// every question is answered with "no report runs": logging does nothing, no
// object has a page link and numbers are written in digits.
//
// A run may live on a worker thread: the installed pointer and the settings
// are safe to read from any thread; the run object must outlive its
// installation.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates/DateValue.h"
#include "foundation/services/Messages.h"

class CDocObject;

// Messages of the report generator's dialog (resource 156) that the
// formatters write to the running report's log.
enum : uint32_t {
  // logInvalidEncoding2: {0} the encoder letter, {1} the placeholder index,
  // {2} the format.
  MSG_REPORT_INVALID_ENCODING = 0x9C104AF,
  // {0} the character after "{\", {1} the format.
  MSG_REPORT_INVALID_ESCAPE = 0x9C104B0,
  // {0} the placeholder index, {1} the format.
  MSG_REPORT_INDEX_BEYOND_ARGUMENTS = 0x9C104B1,
  // {0} the placeholder index, {1} the format.
  MSG_REPORT_ARGUMENT_NOT_TEXT = 0x9C104B2,
  // logInvalidSortKey1: {0} what is wrong, {1} the sort order.
  MSG_REPORT_INVALID_SORT_KEY = 0x9C104B3,
};

// How a number is asked for in words: as the report writes numbers ("D",
// "12th"), its word for the number ("DD", "twelfth"), or its "_Cardinal_%d"
// entry ("DDD", "twelve").
enum class PhraseNumberForm { Number, Word, Cardinal };

class IReportRun {
 public:
  virtual ~IReportRun() = default;
  // One formatted line for the run's log.
  virtual void AppendLogLine(const char16_t* text) = 0;
  // The page link the run attached to the object, or null.
  virtual const char* GetHref(const CDocObject* object) = 0;
  // The number in the form asked for; false when the run's phrase
  // dictionary has nothing for it.
  virtual bool NumberWords(int32_t number, PhraseNumberForm form, std::u16string& out) = 0;
};

// Installs the running report (null: none runs); returns the previous one.
IReportRun* SetActiveReport(IReportRun* run);
IReportRun* GetActiveReport();
inline bool IsReportRunning() { return GetActiveReport() != nullptr; }

// Formats the dictionary message of the identifier with the flags and
// arguments and appends it to the running report's log; nothing when no
// report runs. The report generator's own messages that the dictionary does
// not (yet) hold are written with their built-in English texts.
void LogToActiveReportV(uint32_t id, uint32_t flags, FormatArgs args);
template <class... Args>
void LogToActiveReport(uint32_t id, uint32_t flags, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  LogToActiveReportV(id, flags, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The report page link of an object, or null (always null when no report
// runs).
const char* GetReportHref(const CDocObject* object);

// Appends the number in the form asked for, as the running report writes it;
// digits when no report runs or its dictionary has no words for the number
// (false then).
bool PhraseNumberWords(int32_t number, PhraseNumberForm form, std::u16string& out);
// Date formatting callbacks that ask PhraseNumberWords; the report run
// installs them (SetDateNumberWords) for its time.
DateNumberWords ReportDateNumberWords();

// The program-wide encoding flag word that the encoder letters 'j', 't' and
// 'x' of "{n&L}" placeholders pass on (0 at start).
uint32_t GetReportEncodingFlags();
void SetReportEncodingFlags(uint32_t flags);

// The scripting y-axis sign: -1 at start; +1 while a report asks for
// upward y values.
int32_t GetAxisYSign();
void SetAxisYSign(int32_t sign);

// The program's line-break text that "{\n}" and "{\br}" write ("\r\n"
// unless the report generator sets another).
std::u16string GetReportLineBreakText();
void SetReportLineBreakText(std::u16string_view text);

// The status callback of picture loading: (path, status code, context)
// instead of the status-bar messages while a report runs; null removes it.
using ImageLoadCallback = void (*)(const char16_t* path, uint32_t status, void* context);
void SetImageLoadCallback(ImageLoadCallback callback, void* context);
// Hands (path, status) to the installed callback; false when none is
// installed (the caller then shows its own status text).
bool NotifyImageLoad(const char16_t* path, uint32_t status);
