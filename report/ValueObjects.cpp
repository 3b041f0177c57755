#include "report/ValueObjects.h"

ReportValueFactory::ReportValueFactory(ScriptObjectModel& model) : m_model(model) {}
ReportValueFactory::~ReportValueFactory() = default;

ScriptRef ReportValueFactory::NewDate(const char*) { return ScriptRef(); }
ScriptRef ReportValueFactory::NewTimeSpan(const char*) { return ScriptRef(); }
ScriptRef ReportValueFactory::NewRect(int32_t, int32_t, int32_t, int32_t) { return ScriptRef(); }
ScriptRef ReportValueFactory::NewRepertory() { return ScriptRef(); }
ScriptRef ReportValueFactory::NewDataSorter() { return ScriptRef(); }
ScriptRef ReportValueFactory::NewStringDictionary() { return ScriptRef(); }
ScriptRef ReportValueFactory::NewNameDictionary() { return ScriptRef(); }
ScriptRef ReportValueFactory::NewDateValue(const DateValue&, std::u16string_view) { return ScriptRef(); }
ScriptRef ReportValueFactory::NewTimeSpanValue(const DateValue&, std::u16string_view) { return ScriptRef(); }

std::string ReportSortKey(std::u16string_view) { return std::string(); }
int CompareReportSortKeys(std::string_view a, std::string_view b) { return a.compare(b); }
int OrdinalFormatDigit(int64_t number) { return static_cast<int>(number % 10); }
bool FormatReportCardinal(int32_t, const ReportDictionaryLookup&, std::u16string&) { return false; }
bool FormatReportOrdinal(int32_t, const ReportDictionaryLookup&, std::u16string&) { return false; }
