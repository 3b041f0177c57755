#pragma once
// One run of a report: a skin (a folder holding "Config.xml", an optional
// "Dictionary.xml" and templates mixing output text with script code) over
// a document, written into a publishing target. RunReport reads the
// configuration, plans the output pages (one per template, or one per
// object of a collection), compiles each template, runs it once per page
// through the script host with the report objects, writes the pages and the
// extra files, and logs progress, errors and the summary.
//
// A run lives on one thread (the report's worker). While it runs, its skin's
// texts are in force on that thread only; every other thread keeps the
// program's texts, and the run's thread has them back when RunReport
// returns, whatever the outcome. Only Cancel (and reading the statistics)
// may come from another thread.
//
// Every name a page or a script writes to is checked first: an absolute
// name, a drive, a ".." segment or a NUL is refused with an error in the
// log, so nothing is ever written outside the target's folder.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/services/ReportSeam.h"
#include "foundation/xml/XmlDocument.h"
#include "report/ScriptHost.h"
#include "report/SkinTexts.h"
#include "report/TemplateCompiler.h"

class CFileStorage;
class CGlobal;
class IRuntimeObject;
class IScriptValueFactory;
class ReportValueFactory;
class ScriptObjectModel;
struct XmlNode;

// The kinds of log lines (the colours are the log's).
enum class ReportLogKind : uint8_t { Comment = 1, Progress = 2, Summary = 3, Warning = 4, Error = 5 };

// Log colours as the log keeps them (0x00BBGGRR).
inline constexpr uint32_t kReportColourError = 0xC4;
inline constexpr uint32_t kReportColourComment = 0x808080;
inline constexpr uint32_t kReportColourNotice = 0x800000;

struct ReportLogLine {
  ReportLogKind kind;
  uint32_t colour;  // 0 for the kind's own colour
  std::u16string text;
};

// The counters of a run; reset together with the cancel flag when a run
// starts, readable from any thread.
struct ReportStatistics {
  std::atomic<int32_t> generated{0};
  std::atomic<int32_t> skipped{0};
  std::atomic<int32_t> unchanged{0};
  std::atomic<int32_t> written{0};
  std::atomic<int32_t> estimate{0};
  // Files other than pages the run wrote: skin files it copied, the
  // document's copies.
  std::atomic<int32_t> files{0};
};

// Privacy bits of the report options that concern the extra files.
enum : uint32_t {
  kReportNoDocumentCopy = 0x10000,
  kReportNoXmlCopy = 0x20000,
  kReportNoGedcomCopy = 0x40000,
};

// Text modes of the report buffer.
enum : uint32_t {
  kReportTextHtml = 0x10000,
  kReportTextPlain = 0x40000,
  kReportTextSafe = 0x80000,
};

// Abort levels.
enum : int32_t { kAbortNone = 0, kAbortPage = 1, kAbortTemplate = 2, kAbortReport = 3 };

class ReportBufferObject;
class ReportGeneratorObject;
class LanguageDictionaryObject;

class ReportGenerator final : public IReportRun {
 public:
  // The document must outlive the generator. The skin is a folder.
  ReportGenerator(CGlobal& document, std::u16string skinFolder);
  ~ReportGenerator() override;
  ReportGenerator(const ReportGenerator&) = delete;
  ReportGenerator& operator=(const ReportGenerator&) = delete;

  // Where log lines go as they are written (any line is also kept).
  void SetLogSink(std::function<void(const ReportLogLine&)> sink) { m_logSink = std::move(sink); }
  void SetPrivacy(uint32_t privacy) noexcept { m_privacy = privacy; }

  // 1 when every template ran to its end and the extra files were written,
  // else 0. Once per generator.
  int RunReport(CFileStorage& target);
  // Any thread: cancels the run and interrupts the running script (a script
  // that never returns to the run's polls, such as an endless loop or one
  // allocating without end, stops within a few thousand steps). A cancel
  // that comes before RunReport is kept: the run then stops at its first
  // poll, and the engine is interrupted as soon as it exists.
  void Cancel() { Abort(); }
  void Abort();
  bool IsCancelled() const noexcept { return m_cancel.load(); }
  const ReportStatistics& Statistics() const noexcept { return m_stats; }

  const std::vector<ReportLogLine>& LogLines() const noexcept { return m_log; }
  // After RunReport: the configuration's "StartPage" and its "_PathPictures"
  // parameter (empty when absent), and the skin's files the run read (paths
  // in lower case), which the skin's publishing then leaves out.
  std::u16string GetStartPage() const;
  std::u16string GetPicturesFolder() const;
  const std::unordered_set<std::u16string>& UsedSkinFiles() const noexcept { return m_usedSkinFiles; }
  const std::vector<std::u16string>& Errors() const noexcept { return m_errors; }
  int32_t GetAbortLevel() const noexcept { return m_abortLevel.load(); }

  // --- log services
  void WriteLog(ReportLogKind kind, std::u16string_view text, uint32_t colour = 0);
  // Distinct texts only; an empty one is ignored.
  void AddError(std::u16string_view text);
  void LogConfigError(uint32_t line, std::u16string_view message);

  // --- output services (names are checked; refused ones log and fail)
  // The target name of a script's or the configuration's name, or false
  // (with an error logged) when it leaves the output folder.
  bool CheckOutputName(std::u16string_view name, std::u16string& out);
  bool WriteOutputFile(std::u16string_view name, const void* data, size_t size);
  bool WritePage(std::u16string_view name);
  void HandleWriteError(uint32_t code, std::u16string_view name);
  bool CopySkinFile(std::u16string_view source, std::u16string_view destination);
  bool CopySkinFolder(std::u16string_view folder, std::u16string_view destination);
  // Bytes written; -1 when the local file cannot be read or may not be
  // published, -3 when the write failed or the destination was refused. A
  // skin publishes only a file of its own folder (a relative name is the
  // skin's) or a picture file the report's document refers to; anything
  // else (an absolute path elsewhere, "..", a link leading out) is refused
  // with an error naming the file.
  int64_t UploadLocalFile(std::u16string_view path, std::u16string_view destination);
  // The picture a script value stands for (a document picture object)
  // written as PNG under the name: S_OK, E_INVALIDARG for anything that is
  // no picture (or a refused name), E_FAIL when it cannot be read.
  HRESULT WritePicture(std::u16string_view name, const ScriptValue& picture);
  // A skin file's bytes; false when the skin has none of that name (or the
  // name leaves the skin's folder).
  bool ReadSkinFile(std::u16string_view name, std::string& bytes) const;
  bool ReadSkinFileAt(const std::u16string& relative, std::string& bytes) const;
  const char* GetParameter(const std::string& name) const;
  // The phrase template of a skin dictionary key, formatted; null text and
  // false when the key is missing.
  bool SkinText(const std::string& key, std::u16string& out) const;
  // A phrase template filled with the arguments; false (logged with the
  // method's name) when it cannot be.
  // `arguments` is the script's argument (a value or an array; may be
  // empty). Formatted by the run's Util, which logs what fails.
  bool FormatPhrase(const char* method, std::u16string_view templ, const ScriptValue& arguments, std::u16string& out);

  // IReportRun
  void AppendLogLine(const char16_t* text) override;
  const char* GetHref(const CDocObject* object) override;
  bool NumberWords(int32_t number, PhraseNumberForm form, std::u16string& out) override;

 private:
  // Whether a skin may publish that local file (see UploadLocalFile).
  bool MayUpload(const std::filesystem::path& local);
  friend class ReportBufferObject;
  friend class ReportGeneratorObject;
  friend class ReportDocumentObject;
  friend class LanguageDictionaryObject;

  struct Collection {
    std::string name;
    std::vector<IRuntimeObject*> objects;
    ScriptRef object;
  };
  struct PagePlan {
    uint32_t line = 0;
    uint32_t templateLine = 0;
    std::u16string templateName;
    std::u16string outputName;  // empty for a loop
    bool isLoop = false;
    std::string loopCollection;
    std::string loopItemName;
    std::string outputFormat;
    std::vector<IRuntimeObject*> objects;
    std::vector<std::u16string> names;
  };

  bool LoadConfig();
  void RegisterCollections();
  void PlanPages(const XmlNode* generator);
  bool PlanLoop(const XmlNode* report, PagePlan& plan, const std::string& outputTemplate);
  std::u16string UniqueName(const std::u16string& name, uint32_t line);
  std::u16string ExpandLoopName(const std::string& outputTemplate, IRuntimeObject& object);
  bool RunTemplate(PagePlan& plan);
  bool WriteExtraFiles();
  void LogSummary();
  void ReportScriptError(const ScriptError& error);
  void SetHref(IRuntimeObject& object, const std::u16string& href);
  void Sleep(int32_t milliseconds);

  CGlobal& m_document;
  std::u16string m_skinFolder;
  CFileStorage* m_target = nullptr;
  uint32_t m_privacy = 0;
  std::function<void(const ReportLogLine&)> m_logSink;

  XmlDocument m_config;
  const XmlNode* m_skin = nullptr;
  const XmlNode* m_generator = nullptr;
  const XmlNode* m_parameters = nullptr;
  std::u16string m_skinName;
  std::u16string m_skinVersion;
  std::string m_skinLanguage = "EN";
  std::string m_scriptLanguage;
  std::u16string m_extraXml, m_extraGed, m_extraZql;
  // Written by ReadSkinFile on the run's thread only.
  mutable std::unordered_set<std::u16string> m_usedSkinFiles;

  SkinDictionary m_dictionary;
  SkinTextContext m_texts;

  std::vector<ReportLogLine> m_log;
  std::vector<std::u16string> m_errors;
  std::unordered_set<std::u16string> m_errorSet;
  std::unordered_map<const void*, std::string> m_hrefs;  // by document object
  std::unordered_set<std::u16string> m_usedNames;        // lower-cased
  std::vector<Collection> m_collections;
  std::vector<PagePlan> m_plans;

  std::atomic<bool> m_cancel{false};
  std::atomic<int32_t> m_abortLevel{0};
  ReportStatistics m_stats;
  std::chrono::steady_clock::time_point m_start;

  // The current page.
  std::u16string m_templateName;
  std::u16string m_outputName;
  std::string m_loopCollection;
  std::string m_loopItemName;
  int32_t m_loopCount = 0;
  int32_t m_loopIndex = -1;
  ScriptRef m_loopItem;
  uint32_t m_textMode = kReportTextHtml | kReportTextSafe;
  CompiledTemplate m_compiled;

  // Declared last: the script objects outlive the engine, which goes first.
  std::unique_ptr<ReportBufferObject> m_buffer;
  std::unique_ptr<ReportGeneratorObject> m_generatorObject;
  std::unique_ptr<LanguageDictionaryObject> m_languageDictionary;
  std::unique_ptr<ScriptObjectModel> m_model;
  std::unique_ptr<ReportValueFactory> m_values;
  ScriptRef m_util;
  std::unique_ptr<CReportScriptHost> m_host;
  // Guards m_host's creation and end against Abort from another thread.
  std::mutex m_hostMutex;
  bool m_abortRequested = false;
  IReportRun* m_previousRun = nullptr;
  bool m_installed = false;
};

// Turns "#RRGGBB" (exactly six hexadecimal digits) into the log's colour
// 0x00BBGGRR; false for anything else.
bool ParseHtmlColour(std::u16string_view text, uint32_t& colour);
