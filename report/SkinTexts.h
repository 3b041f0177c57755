#pragma once
// A skin's own dictionary ("Dictionary.xml") and the texts it gives the
// report engine for the time of a run: the names of unnamed persons, the
// words for husband and wife, the date phrases and the display texts of
// enumeration values.
//
// The texts are a context of the run, not of the program: SkinTextContext
// installs them on the thread that runs the report only, so the main
// thread's texts never change while a report runs on a worker, and
// RestoreSkinTexts (also run by the destructor, so a failed run restores
// them too) puts the thread back on the program's own texts.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dates/DatePhrases.h"
#include "foundation/services/EnumTables.h"
#include "foundation/xml/XmlDocument.h"

struct XmlNode;

class SkinDictionary {
 public:
  SkinDictionary() = default;
  SkinDictionary(const SkinDictionary&) = delete;
  SkinDictionary& operator=(const SkinDictionary&) = delete;

  // Parses the text (UTF-8 XML); false when it does not parse or its root
  // is not `Dictionary` (the dictionary is then empty).
  bool Load(std::string_view text);
  // Forgets everything loaded.
  void Clear();
  bool IsLoaded() const noexcept { return m_root != nullptr; }

  const XmlNode* Root() const noexcept { return m_root; }
  const XmlNode* Enumerations() const noexcept { return m_enumerations; }
  const XmlNode* ReportGenerator() const noexcept { return m_reportGenerator; }
  const XmlNode* DateFormatting() const noexcept { return m_dateFormatting; }
  // The attribute T of the child of `ReportGenerator` of that name, or null.
  const char* GetReportText(const char* name) const;
  // Why the last Load failed (empty after a success).
  const std::string& GetError() const noexcept { return m_error; }

 private:
  XmlDocument m_document;
  const XmlNode* m_root = nullptr;
  const XmlNode* m_enumerations = nullptr;
  const XmlNode* m_reportGenerator = nullptr;
  const XmlNode* m_dateFormatting = nullptr;
  std::string m_error;
};

// The report engine's own words, replaced by a skin for its run.
struct ReportTexts {
  std::string noName = "<NoName>";  // UTF-8
  std::string husband = "Husband";
  std::string wife = "Wife";
  std::u16string fmtHusbandAndWife = u"{} and {}";
  std::u16string fmtPlaceNarrative = u" in {}";
};

// The texts in force on the calling thread: its run's, else the built-in.
const ReportTexts& GetReportTexts();

class SkinTextContext final : public IEnumTextOverride {
 public:
  SkinTextContext() = default;
  ~SkinTextContext() override;
  SkinTextContext(const SkinTextContext&) = delete;
  SkinTextContext& operator=(const SkinTextContext&) = delete;

  // Restores, then (with a dictionary) takes every text the dictionary
  // gives over the built-in ones and installs them on the calling thread.
  // An absent or empty text keeps the built-in one.
  void ApplySkinTexts(const SkinDictionary* dictionary);
  // The calling thread reads the program's texts again.
  void RestoreSkinTexts();

  const DatePhrases& Phrases() const noexcept { return m_phrases; }
  const ReportTexts& Texts() const noexcept { return m_texts; }
  const char* RowText(const EnumEntry* table, const EnumEntry& row) const override;

 private:
  void ApplyEnumerations(const XmlNode* enumerations);
  void ApplyDates(const XmlNode* formatting);

  DatePhrases m_phrases;
  ReportTexts m_texts;
  // Display texts by row (PackedText: 0xFE and UTF-8 when not ASCII).
  std::map<const EnumEntry*, std::string> m_rows;
  bool m_installed = false;
  const DatePhrases* m_previousPhrases = nullptr;
  const IEnumTextOverride* m_previousEnums = nullptr;
  const ReportTexts* m_previousTexts = nullptr;
};
