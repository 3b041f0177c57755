#pragma once
// The value objects of report scripts: the data sorter, the object
// repertory and its entries, the string dictionary, the name dictionary,
// and the date, time-span and rectangle objects that reading a property
// gives. Each is owned by the script that made it (its creator holds the
// first reference; the last release deletes it).
//
// Texts sort by their locale sort keys (ICU collation of the user's
// locale, case and accents significant), compared byte by byte; the empty
// key sorts first. Orders outside ASCII follow ICU's rules for the locale.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "report/AutomationObjects.h"
#include "report/ScriptValue.h"

// Reads a file that a script names for a report: a relative name from the
// skin, anything else from disk. False when there is no such file.
using ReportFileReader = std::function<bool(std::u16string_view name, std::string& bytes)>;

// The largest name dictionary read (bytes); a larger file is refused whole.
inline constexpr size_t kMaxNameDictionaryBytes = size_t{16} << 20;

class ReportValueFactory : public IScriptValueFactory {
 public:
  explicit ReportValueFactory(ScriptObjectModel& model);
  ~ReportValueFactory() override;

  ScriptRef NewDate(const char* compactDate) override;
  ScriptRef NewTimeSpan(const char* compactDate) override;
  ScriptRef NewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  ScriptRef NewRepertory() override;
  ScriptRef NewDataSorter();
  ScriptRef NewStringDictionary();
  ScriptRef NewNameDictionary();
  // A date or span object over a value already decoded (and free text for
  // a date kept as text).
  ScriptRef NewDateValue(const DateValue& date, std::u16string_view freeText = {});
  ScriptRef NewTimeSpanValue(const DateValue& span, std::u16string_view freeText = {});

  // Where BuildLookupTable reads its files; without one, from disk.
  void SetFileReader(ReportFileReader reader) { m_reader = std::move(reader); }
  const ReportFileReader& GetFileReader() const noexcept { return m_reader; }
  ScriptObjectModel& Model() noexcept { return m_model; }

 private:
  ScriptObjectModel& m_model;
  ReportFileReader m_reader;
};

// --- text order

// The sort key of a text (its zero byte not included): ICU's key under the
// user's locale without case- or accent-blind rules. Empty for an empty text.
std::string ReportSortKey(std::u16string_view text);
// Bytewise unsigned comparison of two keys; the empty key first.
int CompareReportSortKeys(std::string_view a, std::string_view b);

// --- numbers in words for narrative dates and spans

// An entry of the running report's skin dictionary; false when it has none.
using ReportDictionaryLookup = std::function<bool(const std::string& key, std::u16string& text)>;
// The digit whose "_OrdinalFormat_" entry an ordinal falls back to: the last
// digit, and 0 for numbers ending in 11, 12 and 13.
int OrdinalFormatDigit(int64_t number);
// "_Cardinal_<n>", else the number in digits (false then).
bool FormatReportCardinal(int32_t number, const ReportDictionaryLookup& lookup, std::u16string& out);
// "_Ordinal_<n>", else the number through the ordinal format of its digit
// ("_OrdinalFormat_<d>", defaulting to "_OrdinalFormat_"; "{}" in the format
// stands for the digits). False when no format exists (digits alone).
bool FormatReportOrdinal(int32_t number, const ReportDictionaryLookup& lookup, std::u16string& out);
