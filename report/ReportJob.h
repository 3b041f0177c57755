#pragma once
// The report job: the report generator's settings, its log and status
// lines, and one report run at a time on a worker thread.
//
// Generate checks the settings, copies the document (the clone, filtered for
// privacy) and starts a std::thread that owns the clone and the publishing
// target through shared pointers. The document's own data object stays what
// the windows paint; the worker reads only the clone. The worker never
// touches a window: its log lines, status lines and its end reach the job on
// the main thread through the job's post function (wx's CallAfter in the
// program). Everything else here runs on the main thread.
//
// A first Cancel sets the run's cancel flag (polled by the run) and
// interrupts the running script, so that a script that never returns ends
// at once; a second one only notes the time, later ones interrupt the
// script again. When more than 9999 ms passed since the
// second press the job gives the worker up: it logs
// "logAbortedAbnormally", becomes usable again at once, and the worker
// (interrupted, never killed) ends on its own later, still owning
// everything it uses. WaitForReportWorkers joins such workers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/services/MessageLog.h"
#include "report/WebConnection.h"

class CFileStorage;
class CGlobal;

// --- settings ("ReportGenerator" section of the program's profile)

inline constexpr char kReportSettingsSection[] = "ReportGenerator";

enum : uint32_t {
  kReportFlagDirectionByHand = 0x1000,     // the automatic text direction box is off
  kReportFlagRightToLeft = 0x2000,         // with kReportFlagDirectionByHand
  kReportFlagLinkFullPath = 0x10000,       // link pictures of this computer instead of copying them
  kReportFlagLinkLocalNetwork = 0x20000,   // link pictures of the local network
  kReportFlagLinkWeb = 0x40000,            // link pictures that are on the web
  kReportFlagNoParametersDialog = 0x1000000,
  kReportFlagsDefault = kReportFlagLinkWeb,
};

struct ReportSettings {
  std::u16string sourceGedcom;    // "Path.SourceGEDCOM"
  std::u16string output;          // "Path.Output"
  std::u16string dataSource;      // "DataSource"
  std::u16string pictures;        // "Path.Pictures"
  uint32_t flags = kReportFlagsDefault;
  uint32_t privacy = 0;
  std::u16string skinName;        // "SkinName"
  std::u16string skinLanguage;    // "SkinLanguage"
  std::u16string languageFilter;  // "LanguageCodeFilter"
  std::u16string skins;           // "Path.Skins"

  // The stored values, each missing one given its default; `title` is the
  // document's title (the GEDCOM file's name when converting).
  static ReportSettings Load(std::u16string_view title);
  void Save() const;
};

// The user's documents folder, without a trailing separator: the desktop's
// XDG_DOCUMENTS_DIR (user-dirs.dirs in the XDG configuration folder), else
// ~/Documents when it exists, else the home folder.
std::u16string ReportDocumentsFolder();
// documents + "/Zarquel Reports/" + title.
std::u16string DefaultReportOutput(std::u16string_view title);
// The XDG data home + "/Zarquel/Skins".
std::u16string DefaultReportSkinsFolder();
// The folder a user picked in the destination browser: "Zarquel Reports"
// and the title are appended when it is the documents folder itself or a
// path shorter than 4 characters (such as "/" or "/tm").
std::u16string BrowsedReportFolder(std::u16string_view chosen, std::u16string_view documents,
                                   std::u16string_view title);

// The log's time prefix: "[" + the milliseconds with at least four digits
// and a point before the last three + "] " (250 → "[0.250] ").
std::u16string FormatReportLogTime(int64_t milliseconds);

enum class ReportDestinationKind { Folder, Ftp, WebService };
// "ftp://..." or "ftp.host/..." is FTP; "zarquel://..." or "http(s)://..."
// the web service; anything else a folder.
ReportDestinationKind ClassifyReportDestination(std::u16string_view destination);
// A server folder whose name holds a character FTP servers often refuse (a
// space, one at or above 127, " ` @ ! % & # + * ? [ ] = ' : ; | < > ^).
bool IsRiskyFtpFolder(std::u16string_view folder);

// "Resume Report": a process-wide choice that lasts until the program ends
// and is never saved. A run to a local folder then writes only the files
// that are not there yet (a page already written is counted as skipped),
// so that an interrupted report can be finished without writing it all
// again. Atomic.
void SetReportResume(bool on) noexcept;
bool IsReportResume() noexcept;

// The direction of a report's text. By hand (kReportFlagDirectionByHand)
// the flags decide; automatically the report runs right to left when the
// skin's language is written so (HE, AR, FA), or else when most of the
// named individuals of `data` (the run's copy of the document) have names
// that read right to left.
bool IsReportRightToLeft(uint32_t flags, std::u16string_view skinLanguage, CGlobal& data);

// The report generator's documentation page, opened by the main page's
// Documentation button: the settings value "DocumentationAddress" of the
// section when it holds a web address, else kReportDocumentationAddress.
inline constexpr char kReportDocumentationAddress[] = "https://www.zarquel.org/help/report-generator/";
std::u16string ReportDocumentationAddress();

// --- the cancel button's press sequence

enum class CancelPressAction {
  CloseSheet,     // no run: the page's ordinary cancel
  SetCancelFlag,  // first press
  NoteTime,       // second press
  AbortScript,    // later presses within 9999 ms of the second
  GiveUp,         // later presses after more than 9999 ms
};

class CancelPressSequence {
 public:
  CancelPressAction Press(bool running, int64_t nowMilliseconds);
  void Reset() noexcept { *this = CancelPressSequence(); }

 private:
  int m_presses = 0;
  int64_t m_secondPress = 0;
};

// --- the job

// What the run uses of a skin: its folder (a built-in skin's files are
// unpacked into one first) and its names.
struct ReportJobSkin {
  std::u16string folder;
  std::u16string displayName;
  std::u16string language;
};

// The current open job (scripts reach the report flags through it); null
// when none. Atomic.
class ReportJob;
ReportJob* GetOpenReportJob();

// Keeps in a report's clone only what is drawn on the page: every drawn
// object of another page goes, with what becomes invalid without it. A
// page that does not exist leaves the clone whole. Returns how many drawn
// objects went.
int32_t RestrictCloneToPage(CGlobal& clone, int32_t page);
// Removes from a report's clone the records nothing refers to (pages and
// bookmarks stay), again while a removal leaves others unreferenced.
// Returns how many objects went, those taken along included.
int32_t RemoveStrayObjects(CGlobal& clone);

class ReportJob {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, steady
  using Post = std::function<void(std::function<void()>)>;

  // `document` null: GEDCOM conversion. `title` names the default output
  // folder. The job loads the settings.
  ReportJob(CGlobal* document, std::u16string title);
  // A worker still running is given up (as after the last cancel press) and
  // keeps what it uses; nothing it reads is freed here.
  ~ReportJob();
  ReportJob(const ReportJob&) = delete;
  ReportJob& operator=(const ReportJob&) = delete;

  CGlobal* GetDocument() const noexcept { return m_document; }
  // The diagram page the next run reports on (-1: the whole document).
  void SetDataSourcePage(int32_t page) noexcept { m_dataSourcePage = page; }
  int32_t GetDataSourcePage() const noexcept { return m_dataSourcePage; }
  const std::u16string& GetTitle() const noexcept { return m_title; }
  ReportSettings& Settings() noexcept { return m_settings; }
  LogControl& Log() noexcept { return m_log; }
  // Tests replace the clock and the post (default: steady clock, CallAfter).
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  void SetPost(Post post) { m_post = std::move(post); }

  // The page's listeners (main thread).
  std::function<void(int line, const std::u16string& text)> onStatus;  // line 0 or 1
  std::function<void(bool running)> onRunning;
  std::function<void(bool succeeded)> onRunEnded;
  // Asks for the password of a connection saved without one (the login
  // prompt); false when the user declines, and nothing starts. Without it
  // the connection is tried with an empty password.
  std::function<bool(WebConnection& connection)> askPassword;

  // --- the log
  void AppendLog(uint32_t colour, std::u16string_view text);
  // From now on every line starts with the time since this call (a run
  // calls it when its worker starts).
  void StartLogClock() { m_startTick = Now(); }
  // A dictionary text of the report generator (English when no language
  // has it) with "{n}" arguments.
  void LogJob(uint32_t colour, const char* key, std::u16string_view a0 = {}, std::u16string_view a1 = {});
  void LogProcessingTemplate(std::u16string_view name);
  void LogSkippingFile(std::u16string_view name);
  void LogWritingExtraFile(std::u16string_view name);
  void LogFileError(uint32_t code, std::u16string_view name);
  // 'R' reading, 'G' generating (counts a file), 'W' writing: first line;
  // 'C' copying: second line. A null name blanks the line.
  void ShowAction(char action, const char16_t* name);
  const std::u16string& StatusLine(int line) const { return m_status[line & 1]; }
  void SetFileEstimate(int32_t estimate) noexcept { m_estimate = estimate; }

  // --- the run
  enum class GenerateResult {
    Started,
    Busy,              // a run is active
    NoSkin,            // "msgSkinSelect"
    NoGedcom,          // "msgMissingFileNameGedcom"
    NoDestination,     // "msgMissingFolderReport"
    NotStarted,        // logged: the destination, the document or the publishing failed
    InvalidConnection, // "msgInvalidWebConnectionString": a server destination that does not read
  };
  // Starts a run of the skin with the current settings. `privacyForced`
  // becomes true when a server destination turned the privacy filter on
  // (the caller shows "msgPrivacyFilterEnabled").
  GenerateResult Generate(const ReportJobSkin* skin, bool* privacyForced = nullptr);
  CancelPressAction CancelReportJob();
  // Ends a running run before the program closes: cancels it (interrupting
  // its script and its transfers), waits for its worker and finishes the
  // run here, so that nothing of it outlives the windows and documents
  // about to go. What the worker still posted is dropped. Main thread.
  void StopAndJoin();
  bool IsRunning() const noexcept { return m_running; }
  // The result of the last run that ended (1 success).
  int LastResult() const noexcept { return m_lastResult; }
  // What the last run's target wrote and what it skipped as unchanged.
  int32_t LastWrittenCount() const noexcept { return m_lastWritten; }
  int32_t LastUnchangedCount() const noexcept { return m_lastUnchanged; }
  // The files of the last run that were there already and, in a resumed
  // run, kept as they were.
  int32_t LastSkippedCount() const noexcept { return m_lastSkipped; }

  // A dictionary text of the report generator, English when none.
  static std::u16string Text(const char* key);

 private:
  struct Run;
  struct Mailbox;
  void StartWorker(std::shared_ptr<Run> run);
  void DeliverLog(uint32_t colour, std::u16string text);
  // `startPage`: the report's first page to open (its file or address),
  // empty for none.
  void FinishReportJob(int result, bool joined, const std::u16string& startPage = {});
  // Opens a server destination on the target; false when it failed (logged).
  GenerateResult OpenWebDestination(CFileStorage& target, const ReportJobSkin& skin, std::u16string& address);
  void GiveUpWorker();
  int64_t Now() const { return m_clock(); }

  CGlobal* m_document;
  int32_t m_dataSourcePage = -1;
  std::u16string m_title;
  ReportSettings m_settings;
  LogControl m_log;
  std::u16string m_status[2];
  Clock m_clock;
  Post m_post;
  CancelPressSequence m_presses;
  std::optional<int64_t> m_startTick;
  std::atomic<int32_t> m_estimate{0};
  std::atomic<int32_t> m_current{0};
  bool m_running = false;
  int m_lastResult = 0;
  int32_t m_lastWritten = 0;
  int32_t m_lastUnchanged = 0;
  int32_t m_lastSkipped = 0;
  std::shared_ptr<Run> m_run;
  std::shared_ptr<Mailbox> m_mailbox;
  std::thread m_worker;
};

// Joins every report worker this process gave up (they end on their own
// once interrupted). The program calls it at exit; tests before they end.
void WaitForReportWorkers();
