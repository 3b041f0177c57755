#pragma once
// The objects through which a report script talks to its run rather than
// to the document: Report (the output buffer of the current page),
// ReportGenerator (paths, files, the page counter) and LanguageDictionary
// (alias Dic: the skin's Dictionary.xml). The run owns one of each; they
// are never deleted through their references.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/ScriptValue.h"

class ReportGenerator;
class SkinDictionary;
struct XmlNode;

// An object owned by the run: references are not counted.
class RunOwnedScriptObject : public IScriptObject {
 public:
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override;
  ~RunOwnedScriptObject() override = default;
};

class ReportBufferObject final : public RunOwnedScriptObject {
 public:
  explicit ReportBufferObject(ReportGenerator& run);
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override;
  const ScriptInterface* GetInterface() const noexcept override;

  // A new page: the buffer emptied, the Br text that of the text mode.
  void ResetPage();
  std::u16string& Text() noexcept { return m_text; }
  // Appends text encoded for the run's text mode.
  void AppendEncoded(std::u16string_view text);

 private:
  ReportGenerator& m_run;
  std::u16string m_text;
  std::u16string m_tagBr;
  std::u16string m_tagHyperlink;
  std::chrono::steady_clock::time_point m_created;
  std::chrono::steady_clock::time_point m_lastTick;
  bool m_ticked = false;
};

// ReportGenerator.Document: the document of the run (its copy), read only.
class ReportDocumentObject final : public RunOwnedScriptObject {
 public:
  explicit ReportDocumentObject(ReportGenerator& run) : m_run(run) {}
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override;
  const ScriptInterface* GetInterface() const noexcept override;

 private:
  ReportGenerator& m_run;
};

class ReportGeneratorObject final : public RunOwnedScriptObject {
 public:
  explicit ReportGeneratorObject(ReportGenerator& run) : m_run(run), m_document(run) {}
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override;
  const ScriptInterface* GetInterface() const noexcept override;
  // What ReportGenerator.Document gives (and any object's Document).
  IScriptObject* DocumentObject() noexcept { return &m_document; }

 private:
  ReportGenerator& m_run;
  ReportDocumentObject m_document;
};

class LanguageDictionaryObject final : public RunOwnedScriptObject {
 public:
  explicit LanguageDictionaryObject(ReportGenerator& run) : m_run(run) {}
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override;
  const ScriptInterface* GetInterface() const noexcept override;

  // Takes the entries and formats of the skin's dictionary (duplicates are
  // logged with their line; the first stays).
  void Fill(const SkinDictionary& dictionary);
  // The entry's text, or null.
  const std::string* Find(std::string_view key) const;
  std::u16string OrdinalFormatted(int32_t value) const;
  std::u16string Cardinal(int32_t value) const;

 private:
  struct Entry {
    std::string text;
    const XmlNode* element;
  };
  const Entry* FindEntry(std::string_view key) const;
  void LogFailed(const char* method, std::u16string_view key) const;

  ReportGenerator& m_run;
  std::unordered_map<std::string, Entry> m_entries;  // ASCII-lower-cased keys
  std::u16string m_ordinal[10];
  std::u16string m_plural = u"{}s";
  std::u16string m_count = u"{} {}";
  std::u16string m_cardinal = u"{} {}";
  std::vector<std::u16string> m_keywords;
};

// The arguments of a formatting call: an array's items, or the value alone.
std::vector<std::u16string> ScriptArgumentTexts(ScriptArgs args, size_t from);
