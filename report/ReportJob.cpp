/*
 * Turns a document, or a GEDCOM file, into a published report on a worker thread while the main
 * thread keeps the log and the status lines. Generate checks the settings, opens the folder or
 * server, prepares a private copy of the data and passes it all to StartWorker in a shared Run.
 * The worker runs a ReportGenerator, publishes the skin's files and the pictures, and reports back
 * by posting calls through a Mailbox, which drops them once the job has let go of that run.
 * Stopping goes the other way: flags and a mutex in Run carry a cancel or an abort to the
 * generator and to running transfers. A worker that does not stop in time is moved to a list that
 * WaitForReportWorkers joins later.
 */
#include "report/ReportJob.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "controls/Translation.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/drawn/DrawObject.h"
#include "foundation/containers/PtrArray.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "online/StorageTransfers.h"
#include "platform/UserFolders.h"
#include "report/PrivacyFilter.h"
#include "report/ReportGenerator.h"
#include "report/ReportPublishing.h"
#include "report/WebPublishing.h"

namespace {

// The template number under which Text looks for a translated wording before it falls back to
// kEnglish.
constexpr uint32_t kReportTemplate = 156;
// These colours are in the log's 0x00BBGGRR order, so the lowest byte is red: 0x60FF is red 255,
// green 96 and no blue, while 0xC40000 is a pure blue.
constexpr uint32_t kGrey = 0x404040;
constexpr uint32_t kGreen = 0x8000;
constexpr uint32_t kBlue = 0xC40000;
constexpr uint32_t kOrange = 0x60FF;
constexpr uint32_t kRed = 0xC4;

std::atomic<ReportJob*> g_openJob{nullptr};
std::atomic<bool> g_resume{false};

// Workers given up: joined by WaitForReportWorkers. Each keeps its run
// alive through its own shared pointer as well.
struct GivenUpWorker {
  std::thread thread;
  std::shared_ptr<void> run;
};
// Guards the list behind GivenUp; hold it for each access to that list.
std::mutex g_givenUpMutex;
// Allocated once and never destroyed, so that no destructor runs over the list at program exit:
// destroying a std::thread that has not been joined would end the process through std::terminate.
std::vector<GivenUpWorker>& GivenUp() {
  static auto* workers = new std::vector<GivenUpWorker>;
  return *workers;
}

struct EnglishText {
  const char* key;
  const char* text;
};
// Wordings used when the program's translations have none for a key. Text searches the table from
// the top, and Fill replaces the {0} and {1} marks, so a new entry must use the same marks as its
// callers supply arguments for.
constexpr EnglishText kEnglish[] = {
    {"logAborting", "Aborting the report..."},
    {"logAborted", "The report was aborted."},
    {"logAbortingInProgress", "The report is still being aborted: its script is interrupted now."},
    {"logAbortedAbnormally",
     "The report did not stop within 10 seconds and was abandoned: it ends on its own in the background, and "
     "the report in the folder is incomplete."},
    {"logGeneratingReport0", "Generating the report into the folder '{0}'"},
    {"logResume",
     "Resuming the report: the files already in the folder are kept as they are, only the missing ones are "
     "written."},
    {"logCloning0", "Copying the document '{0}' for the report"},
    {"logReadingGedcom0", "Reading the GEDCOM file '{0}'"},
    {"logReportReady", "The report is ready."},
    {"logProcessingTemplate0", "Processing template {0}"},
    {"logSkippingFile0", "Skipping file {0}"},
    {"logWritingExtraFile0", "Writing {0}"},
    {"logWarningFtpDirectory",
     "The server folder's name holds characters that some FTP servers refuse (a space, an accented letter or one "
     "of \" ` @ ! % & # + * ? [ ] = ' : ; | < > ^)."},
    {"logPublishingReport0", "Publishing the report to {0}"},
    {"logConnectingToServer0", "Connecting to the server {0}..."},
    {"logCreatingFtpDirectory1", "Creating the folder '{0}' on the server {1}"},
    {"logWritingFilesFromSkin", "Writing the skin's files"},
    {"logWritingPictures0", "Writing {0} pictures"},
    {"msgInvalidWebConnectionString",
     "The destination cannot be read as a web connection. Choose it again with the Web Publishing button."},
    {"msgFileErrorRead0", "Unable to read file '{0}'."},
    {"msgFileErrorWrite0", "Unable to write file '{0}'."},
    {"logFolderNotWritable0", "The folder '{0}' cannot be created or written."},
    {"logDocumentNotCopied", "The document could not be copied for the report."},
    {"logGedcomNotRead0", "The GEDCOM file '{0}' could not be read."},
    {"msgSkinSelect", "Please select a skin for the report."},
    {"msgMissingFolderReport", "Please enter the folder where the report is to be written."},
    {"msgMissingFileNameGedcom", "Please enter the GEDCOM file to convert to HTML."},
    {"msgPrivacyFilterEnabled",
     "The report is published on a server: the privacy filter has been turned on, so that the living "
     "individuals are removed from it. The Privacy tab turns it off again."},
    {"txtActionR", "Reading"},
    {"txtActionG", "Generating"},
    {"txtActionW", "Writing"},
    {"txtActionC", "Copying"},
    {"ReportGeneratorCaption", "Report Generator"},
    {"ReportGeneratorCaptionGedcomToHtml", "Convert GEDCOM to HTML"},
};

std::u16string Trimmed(std::u16string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
  while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
  return std::u16string(text.substr(a, b - a));
}

// Replaces each {0} with a0, then each {1} with a1. The search goes on behind the inserted text,
// so an argument that contains its own mark, such as a folder named "{0}", is inserted once and
// does not loop for ever.
std::u16string Fill(std::u16string text, std::u16string_view a0, std::u16string_view a1) {
  const std::u16string_view args[] = {a0, a1};
  for (int i = 0; i < 2; ++i) {
    const std::u16string mark = i == 0 ? u"{0}" : u"{1}";
    for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + args[i].size()))
      text.replace(at, mark.size(), args[i]);
  }
  return text;
}

std::u16string StoredText(const char* entry, const std::u16string& fallback) {
  return GetProfileString(kReportSettingsSection, entry, fallback.c_str());
}

// Cuts the text to at most that many UTF-16 units; shorter texts pass unchanged.
std::u16string Limited(std::u16string text, size_t units) {
  if (text.size() > units) text.resize(units);
  return text;
}

}  // namespace

// --- settings

std::u16string ReportDocumentsFolder() {
  // The desktop's own answer: XDG_DOCUMENTS_DIR of user-dirs.dirs, a line
  // such as XDG_DOCUMENTS_DIR="$HOME/Documents". Read here and not through
  // userfolders::ReadXdgUserFolder: the two disagree on lines a user may
  // have written, and each answer is what a stored default rests on. Here a
  // value that is neither "$HOME/..." nor absolute names no folder (as the
  // desktop's own reader takes it), the last of two lines wins, the home
  // folder itself is a folder, and with no line ~/Documents is taken when
  // it exists; the shared reader (the installer's install folder, the file
  // dialogs) puts a relative value under the home folder and takes the home
  // folder for "none".
  const std::string home = userfolders::HomeFolder();
  std::string folder;
  std::ifstream dirs(userfolders::UserConfigFolder() + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    const size_t at = line.find_first_not_of(" \t");
    // The key must be the first thing on the line after blanks, so a line commented out with #
    // does not match.
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    std::string value = line.substr(at + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Drops the five characters of $HOME and puts the home folder in their place: with the home
    // folder /home/a, "$HOME/Texts" becomes /home/a/Texts.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') folder = value;
  }
  // The error code overload keeps is_directory from throwing when the folder cannot be examined;
  // it then counts as absent and the home folder is used.
  std::error_code ec;
  if (folder.empty() && std::filesystem::is_directory(home + "/Documents", ec)) folder = home + "/Documents";
  if (folder.empty()) folder = home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return Utf8ToU16(folder);
}

std::u16string DefaultReportOutput(std::u16string_view title) {
  return ReportDocumentsFolder() + u"/Zarquel Reports/" + std::u16string(title);
}

std::u16string DefaultReportSkinsFolder() { return Utf8ToU16(userfolders::UserDataFolder()) + u"/Zarquel/Skins"; }

// A chosen folder is taken as it stands unless it is the documents folder itself or shorter than
// four characters; then a subfolder for the report is added, so that the pages do not land among
// other files. With /home/a/Documents as both folders and the title T the result is
// /home/a/Documents/Zarquel Reports/T; the root "/" gives /Zarquel Reports/T, while "/abc" is
// kept.
std::u16string BrowsedReportFolder(std::u16string_view chosen, std::u16string_view documents,
                                   std::u16string_view title) {
  std::u16string folder(chosen);
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  std::u16string home(documents);
  while (home.size() > 1 && home.back() == u'/') home.pop_back();
  if (folder != home && folder.size() >= 4) return folder;
  // After the trimming above only the root still ends in a slash, and it must not get a second
  // one.
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  return folder + u"Zarquel Reports/" + std::u16string(title);
}

// The entry names and the length limits here must stay the same as in Save, or a value would not
// come back as it was stored. The title serves only for the default output folder, so a stored
// output wins over it.
ReportSettings ReportSettings::Load(std::u16string_view title) {
  ReportSettings s;
  s.sourceGedcom = StoredText("Path.SourceGEDCOM", u"");
  s.output = StoredText("Path.Output", DefaultReportOutput(title));
  s.dataSource = StoredText("DataSource", u"");
  s.pictures = Limited(StoredText("Path.Pictures", u"Pictures"), 260);
  s.flags = static_cast<uint32_t>(GetProfileInt(kReportSettingsSection, "Flags", kReportFlagsDefault));
  s.privacy = static_cast<uint32_t>(GetProfileInt(kReportSettingsSection, "Privacy", 0));
  s.skinName = Limited(StoredText("SkinName", u""), 128);
  s.skinLanguage = Limited(StoredText("SkinLanguage", u"EN"), 3);
  s.languageFilter = StoredText("LanguageCodeFilter", u"");
  s.skins = Limited(StoredText("Path.Skins", DefaultReportSkinsFolder()), 250);
  return s;
}

// Writes all the settings, also those the user never touched: a default that Load computed becomes
// a stored value here and no longer follows the title or the documents folder.
void ReportSettings::Save() const {
  const char* s = kReportSettingsSection;
  WriteProfileString(s, "Path.SourceGEDCOM", sourceGedcom.c_str());
  WriteProfileString(s, "Path.Output", output.c_str());
  WriteProfileString(s, "DataSource", dataSource.c_str());
  WriteProfileString(s, "Path.Pictures", Limited(pictures, 260).c_str());
  WriteProfileInt(s, "Flags", static_cast<int32_t>(flags));
  WriteProfileInt(s, "Privacy", static_cast<int32_t>(privacy));
  WriteProfileString(s, "SkinName", Limited(skinName, 128).c_str());
  WriteProfileString(s, "SkinLanguage", Limited(skinLanguage, 3).c_str());
  WriteProfileString(s, "LanguageCodeFilter", languageFilter.c_str());
  WriteProfileString(s, "Path.Skins", Limited(skins, 250).c_str());
}

// Shows milliseconds as seconds with three decimals. Padding to four digits leaves at least one
// digit before the point: 5 becomes "0005" and then "[0.005] ", and 12345 becomes "[12.345] ". A
// negative time is shown as zero.
std::u16string FormatReportLogTime(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(milliseconds));
  std::string text(digits);
  text.insert(text.size() - 3, ".");
  return u"[" + Utf8ToU16(text) + u"] ";
}

// Decides by the start of the text alone, ignoring blanks around it and the case of ASCII letters.
// A name that starts with "ftp." counts as FTP even without a scheme; whatever matches no prefix,
// an empty text included, is a folder.
ReportDestinationKind ClassifyReportDestination(std::u16string_view destination) {
  std::string lower = U16ToUtf8(Trimmed(destination));
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower.rfind("ftp://", 0) == 0 || lower.rfind("ftp.", 0) == 0) return ReportDestinationKind::Ftp;
  if (lower.rfind("zarquel://", 0) == 0 || lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
    return ReportDestinationKind::WebService;
  return ReportDestinationKind::Folder;
}

// True as soon as one character is listed or has a code of 127 or more, so an é (233) is enough.
// Slashes are not listed, so a nested folder passes. The result leads only to a warning in the
// log, not to a refusal.
bool IsRiskyFtpFolder(std::u16string_view folder) {
  static constexpr std::u16string_view kRisky = u" \"`@!%&#+*?[]='':;|<>^";
  for (char16_t c : folder)
    if (c >= 127 || kRisky.find(c) != std::u16string_view::npos) return true;
  return false;
}

void SetReportResume(bool on) noexcept { g_resume.store(on); }
bool IsReportResume() noexcept { return g_resume.load(); }

// A direction set by hand decides first, then a right-to-left skin language, and only then the
// names in the data. For the last, more than half of the named individuals must have right-to-left
// text in their name: 2 of 3 is enough (4 > 3), 2 of 4 is not (4 > 4 fails), and data without
// named people gives left-to-right.
bool IsReportRightToLeft(uint32_t flags, std::u16string_view skinLanguage, CGlobal& data) {
  if (flags & kReportFlagDirectionByHand) return (flags & kReportFlagRightToLeft) != 0;
  if (IsRightToLeftCode(U16ToUtf8(skinLanguage).c_str())) return true;
  PtrArray people;
  data.GetObjectsOfType(people, kTypeIndividual);
  int32_t named = 0, rightToLeft = 0;
  for (int32_t i = 0; i < people.GetCount(); ++i) {
    auto* object = static_cast<IRuntimeObject*>(people.GetAt(i));
    if (!object || object->GetTypeCode() != kTypeIndividual) continue;
    auto* person = static_cast<CIndividual*>(object);
    // A person drawn twice counts once; a label is no person.
    if (!person->IsHolder() || person->IsLabel()) continue;
    const std::string name = person->GetFullName();
    // People without a real name say nothing about the direction and must not count in the total,
    // or they would weigh for left-to-right.
    if (name.empty() || name == "<NoName>") continue;
    ++named;
    const std::u16string wide = Utf8ToU16(name);
    rightToLeft += ContainsRightToLeftText(wide.c_str(), static_cast<int32_t>(wide.size()));
  }
  return named > 0 && rightToLeft * 2 > named;
}

std::u16string ReportDocumentationAddress() {
  const std::u16string stored = Trimmed(StoredText("DocumentationAddress", u""));
  const std::string lower = [&] {
    std::string text = U16ToUtf8(stored.substr(0, 8));
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
  }();
  // Only a web address: the button must not run whatever a settings file says.
  if (lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0) return stored;
  return Utf8ToU16(kReportDocumentationAddress);
}

// Each press during a run goes one step further. The first asks for a cancel, the second only
// notes the time, and later ones abort the script until more than 9999 ms have passed since the
// second: with the second press at 1000, a press at 10999 still aborts and one at 11000 gives up.
// The noted time does not move with later presses, so pressing often does not put off the giving
// up.
CancelPressAction CancelPressSequence::Press(bool running, int64_t now) {
  if (!running) {
    // Starts the count afresh, so that presses left from an earlier run do not shorten the steps
    // of the next.
    Reset();
    return CancelPressAction::CloseSheet;
  }
  ++m_presses;
  if (m_presses == 1) return CancelPressAction::SetCancelFlag;
  if (m_presses == 2) {
    m_secondPress = now;
    return CancelPressAction::NoteTime;
  }
  return now - m_secondPress > 9999 ? CancelPressAction::GiveUp : CancelPressAction::AbortScript;
}

// --- the run

// Read and written on the main thread only.
struct ReportJob::Mailbox {
  // Null once the job has gone or has let go of the run that holds this box; calls posted through
  // it then do nothing.
  ReportJob* job = nullptr;
};

// What the worker owns. The main thread reaches the generator only through
// Cancel and Abort, under the mutex that the worker holds while it publishes
// and withdraws the generator.
int32_t RestrictCloneToPage(CGlobal& clone, int32_t page) {
  // A page the copy does not have leaves the copy whole, and 0 is returned.
  if (!clone.GetPage(page)) return 0;
  // The objects are collected first and removed in one call afterwards, since removing them inside
  // the loop would change the list being walked.
  PtrArray others;
  for (void* item : clone.DrawnObjects()) {
    auto* drawn = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject));
    if (drawn && drawn->GetPageIndex() != page) others.Add(item);
  }
  const int32_t count = others.GetCount();
  if (count == 0) return 0;
  clone.RemoveObjects(others);
  clone.ForceUpdateReferences();
  return count;
}

int32_t RemoveStrayObjects(CGlobal& clone) {
  // Counted on the lists: a removal takes along what becomes invalid
  // without the record.
  const int32_t before = clone.OtherObjects().GetCount() + clone.DrawnObjects().GetCount();
  // Repeats until a round finds nothing, because removing one record can leave another without a
  // reference: if A alone refers to B, the first round takes A and the second takes B. The
  // references must be updated after each round, or the next would judge by the old ones.
  for (;;) {
    PtrArray stray;
    clone.GetUnreferencedRecords(stray);
    if (stray.IsEmpty()) break;
    clone.RemoveObjects(stray);
    clone.ForceUpdateReferences();
  }
  return before - clone.OtherObjects().GetCount() - clone.DrawnObjects().GetCount();
}

// The state of one run, shared by the job, the worker's function and, after a giving up, the list
// of abandoned workers. The last owner frees the data and the target, so an abandoned worker can
// go on using them after the job has been destroyed. The job sets the plain fields before the
// thread starts; the flags and the counters are atomic because both threads use them.
struct ReportJob::Run {
  std::unique_ptr<CGlobal> data;  // the clone (or the converted GEDCOM file)
  std::shared_ptr<CFileStorage> target;
  std::u16string skinFolder;
  uint32_t privacy = 0;
  uint32_t reportFlags = 0;
  // The folder, or the address the published report is browsed at.
  std::u16string address;
  bool local = true;
  std::atomic<int32_t> written{0};
  std::atomic<int32_t> unchanged{0};
  std::atomic<int32_t> skipped{0};
  std::shared_ptr<Mailbox> mailbox;
  Post post;
  std::atomic<bool> cancel{false};
  std::atomic<bool> abort{false};
  std::mutex mutex;
  // Points to a local object of the worker and is set only while RunReport can be running; read it
  // with the mutex held.
  ReportGenerator* generator = nullptr;

  // Both also end the transfer running to a server at once: a stalled
  // server would otherwise hold the run until its timeout.
  void Cancel() {
    // The flag is set before the lock is taken. The worker tests it under the same mutex when it
    // publishes its generator, so a cancel either finds the generator here or is seen by the
    // worker there, and none is lost between the two.
    cancel.store(true);
    std::lock_guard<std::mutex> lock(mutex);
    if (target) CancelStorageTransfers(*target);
    if (generator) generator->Cancel();
  }
  // Sets cancel as well, since most steps of the worker test only that flag. The separate abort
  // flag also keeps the worker from allowing transfers again for the end of the publication.
  void Abort() {
    cancel.store(true);
    abort.store(true);
    std::lock_guard<std::mutex> lock(mutex);
    if (target) CancelStorageTransfers(*target);
    if (generator) generator->Abort();
  }
  // Runs `deliver` on the main thread with the job, unless the job has gone
  // or has given this run up meanwhile.
  void Send(std::function<void(ReportJob&)> deliver) {
    // The box is tested when the call is delivered, not when it is posted, so calls already
    // waiting in the queue are dropped too. The shared pointer in the call keeps the box alive
    // until then.
    post([box = mailbox, deliver = std::move(deliver)] {
      if (box->job) deliver(*box->job);
    });
  }
  // Only the pointer of the key travels with the call, so the key must live until delivery: pass a
  // string literal. The argument is moved along as a value.
  void Log(uint32_t colour, const char* key, std::u16string arg = {}) {
    Send([colour, key, arg = std::move(arg)](ReportJob& job) { job.LogJob(colour, key, arg); });
  }
  void Show(char action, std::u16string name, bool blank = false) {
    Send([action, name = std::move(name), blank](ReportJob& job) { job.ShowAction(action, blank ? nullptr : name.c_str()); });
  }
  // The publishing's progress: the file being copied on the second status
  // line, a failure in the log; publishing goes on until the cancel flag.
  bool Progress(uint32_t code, const std::u16string& source, const std::u16string& destination) {
    switch (code) {
      case kPublishFileStart: Show('C', destination); break;
      case kPublishDownloadStart: Show('R', source); break;
      case kPublishDownloadDone: Show('R', {}, true); break;
      case 0:
      // These two codes neither change the status line nor write to the log.
      case 183: break;
      default: {
        // Code 2 and a failed download concern the file being read, so the source is named; other
        // failures name the destination.
        const bool unread = code == 2 || code == kPublishDownloadFailed;
        const std::u16string name = unread ? source : destination;
        const char* key = unread ? "msgFileErrorRead0" : "msgFileErrorWrite0";
        // The program's own message is preferred; when it has none under this key, the job's
        // wording from Text is filled instead.
        std::u16string line =
            GetMessageIdByKey(key) ? Utf8ToU16(FillMessageText(key, U16ToUtf8(name))) : Fill(Text(key), name, {});
        // A failed download is told with its own reason (a 404, a refused address).
        const uint32_t reason = code == kPublishDownloadFailed ? LastPictureDownloadError() : 0;
        // The download's own reason replaces the general code when there is one, and the reported
        // bit is masked out before the code is described.
        const uint32_t why = reason ? reason : code;
        line += u"\n\t" + DescribeErrorCode(why & ~ErrorInfo::kReportedBit) + u"\n";
        Send([line = std::move(line)](ReportJob& job) { job.AppendLog(kRed, line); });
      }
    }
    // False tells the publishing to stop. A file that failed does not by itself make it false, so
    // one unreadable picture does not end the run.
    return !cancel.load();
  }
  // After the pages: the skin's own files (those the run read, and "Code",
  // left out), then the pictures when the skin gives them a folder. 1, or 0
  // when cancelled.
  int PublishFiles(ReportGenerator& generator) {
    const PublishCallback progress = [this](uint32_t code, const std::u16string& from, const std::u16string& to) {
      return Progress(code, from, to);
    };
    Log(kGreen, "logWritingFilesFromSkin");
    Send([](ReportJob& job) { job.SetFileEstimate(0); });
    CFileStorage skin;
    if (skin.SetFolder(skinFolder.c_str()) == 0) {
      // The entries must be marked before PublishFolder is called, as the mark is what tells it to
      // leave them out. A used name that has no entry in the skin's folder is passed over.
      for (const std::u16string& used : generator.UsedSkinFiles())
        if (StorageEntry* entry = skin.FindEntry(used.c_str())) entry->flags |= kEntryUsed;
      if (StorageEntry* code = skin.FindEntry(u"Code")) code->flags |= kEntryUsed;
      // An error or a cancel here ends the publishing with 0 and the pictures are not begun.
      if (PublishFolder(*target, skin, skin.Root(), u"", progress, reportFlags) != 0 || cancel.load()) return 0;
    }
    std::u16string folder = generator.GetPicturesFolder();
    if (folder.empty()) return 1;
    while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
    PtrArray pictures;
    data->GetObjectsOfType(pictures, kTypePicture);
    const int32_t count = pictures.GetCount();
    Send([count](ReportJob& job) { job.SetFileEstimate(count); });
    Log(kGreen, "logWritingPictures0", Utf8ToU16(std::to_string(count)));
    for (int32_t i = 0; i < count && !cancel.load(); ++i) {
      auto* object = static_cast<IRuntimeObject*>(pictures.GetAt(i));
      auto* record = static_cast<CPictureBase*>(object->QueryKind(kKindPictureRecord));
      if (!record) continue;
      const std::u16string path = record->GetFullPath();
      // The slashes at the end of the folder were removed above, so exactly one stands between
      // folder and name: "img/" and "a.jpg" give "+img/a.jpg".
      std::u16string published = u"+" + folder + u"/" + PublishedPictureName(path);
      const uint32_t rc = PublishPicture(*target, published, path, progress, &cancel);
      // After these codes the next picture is tried, so a missing or already present file does not
      // keep the others from being published; another code ends the loop.
      if (rc != 0 && rc != 2 && rc != 183 && rc != kPublishDownloadFailed) break;
    }
    return cancel.load() ? 0 : 1;
  }
};

ReportJob* GetOpenReportJob() { return g_openJob.load(); }

// The settings are loaded with m_title, not with the moved-from parameter, so the class must
// declare m_title before m_settings: members are initialised in the order of their declaration.
ReportJob::ReportJob(CGlobal* document, std::u16string title)
    : m_document(document),
      m_title(std::move(title)),
      m_settings(ReportSettings::Load(m_title)),
      m_clock([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }),
      m_post([](std::function<void()> call) {
        // CallAfter queues the call for the main event loop, which is how the worker's messages
        // reach the main thread. Without an application object the call is dropped.
        if (wxTheApp) wxTheApp->CallAfter(std::move(call));
      }),
      m_mailbox(std::make_shared<Mailbox>()) {
  m_mailbox->job = this;
  g_openJob.store(this);
}

ReportJob::~ReportJob() {
  // The callbacks go first, because GiveUpWorker below would otherwise call into an owner that may
  // be half destroyed.
  onStatus = nullptr;
  onRunning = nullptr;
  onRunEnded = nullptr;
  if (m_running) GiveUpWorker();
  // Needed even after GiveUpWorker, which puts a new box pointing to this job in place.
  m_mailbox->job = nullptr;
  ReportJob* self = this;
  // Clears the global pointer only if it still names this job; a job opened later has put itself
  // there and must stay.
  g_openJob.compare_exchange_strong(self, nullptr);
}

// Looks in the dialog's translations first, then in kEnglish, and returns the key itself when both
// have nothing, so a missing wording shows up as its key instead of an empty line.
std::u16string ReportJob::Text(const char* key) {
  if (const char* text = LookUpDialogText(kReportTemplate, key); text && *text) return Utf8ToU16(text);
  for (const EnglishText& entry : kEnglish)
    if (std::string_view(entry.key) == key) return Utf8ToU16(entry.text);
  return Utf8ToU16(key);
}

void ReportJob::AppendLog(uint32_t colour, std::u16string_view text) {
  // The time is written only while the log clock runs. Lines logged before StartWorker, or after
  // the clock is reset at the end of a run, carry none.
  if (m_startTick) m_log.AppendText(static_cast<int32_t>(kGrey), FormatReportLogTime(Now() - *m_startTick));
  m_log.AppendText(static_cast<int32_t>(colour), text);
}

void ReportJob::LogJob(uint32_t colour, const char* key, std::u16string_view a0, std::u16string_view a1) {
  AppendLog(colour, Fill(Text(key), a0, a1) + u"\n");
}

void ReportJob::LogProcessingTemplate(std::u16string_view name) { LogJob(kGreen, "logProcessingTemplate0", name); }

void ReportJob::LogSkippingFile(std::u16string_view name) {
  AppendLog(kGrey, u"\t" + Fill(Text("logSkippingFile0"), name, {}) + u"\n");
}

void ReportJob::LogWritingExtraFile(std::u16string_view name) {
  const std::u16string text(name);
  ShowAction('W', text.c_str());
  LogJob(kGreen, "logWritingExtraFile0", name);
}

void ReportJob::LogFileError(uint32_t code, std::u16string_view name) {
  std::string reason;
  if (code == 13) reason = FillMessageText("msgErrorImageCorrupted");
  else if (code == 0x4800137) reason = FillMessageText("msgErrorImageTypeUnknown");
  else reason = "err=" + std::to_string(static_cast<int32_t>(code));
  AppendLog(kOrange, Utf8ToU16(FillMessageText("msgErrorImageLoad1", U16ToUtf8(name), reason)) + u"\n");
}

// Copying has the second status line, the other actions the first. A null name blanks the line;
// otherwise the text is the counter, the action's word and the name: with an estimate of 12, the
// third 'G' call shows "[3/12] Generating" and the name. Only 'G' moves the counter, and without
// an estimate the counter is left out.
void ReportJob::ShowAction(char action, const char16_t* name) {
  const int line = action == 'C' ? 1 : 0;
  if (!name) {
    m_status[line] = u" ";
  } else {
    if (action == 'G') m_current.fetch_add(1);
    std::u16string text;
    const int32_t estimate = m_estimate.load();
    if (estimate > 0)
      text = u"[" + Utf8ToU16(std::to_string(m_current.load())) + u"/" + Utf8ToU16(std::to_string(estimate)) + u"] ";
    // Builds the key of the action's word, such as txtActionG for 'G'. A new action letter
    // therefore needs its own entry in kEnglish.
    const char key[] = {'t', 'x', 't', 'A', 'c', 't', 'i', 'o', 'n', action, 0};
    text += Text(key) + u" " + name;
    m_status[line] = std::move(text);
  }
  if (onStatus) onStatus(line, m_status[line]);
}

// Everything up to StartWorker happens on the calling thread, so a problem with the settings, the
// destination or the data comes back as a result before a worker exists. Started means only that
// the run has begun; its outcome arrives later through FinishReportJob.
ReportJob::GenerateResult ReportJob::Generate(const ReportJobSkin* skin, bool* privacyForced) {
  if (privacyForced) *privacyForced = false;
  if (m_running) return GenerateResult::Busy;
  if (!skin || skin->folder.empty()) return GenerateResult::NoSkin;
  m_log.Clear();
  m_startTick.reset();
  m_settings.sourceGedcom = Trimmed(m_settings.sourceGedcom);
  // A job with a document needs no GEDCOM file; the field matters only when the file is the
  // source.
  if (!m_document && m_settings.sourceGedcom.empty()) return GenerateResult::NoGedcom;
  m_settings.output = Trimmed(m_settings.output);
  if (m_settings.output.empty()) return GenerateResult::NoDestination;
  m_settings.skinName = skin->displayName;
  m_settings.skinLanguage = skin->language;
  m_settings.Save();

  const ReportDestinationKind kind = ClassifyReportDestination(m_settings.output);
  auto target = std::make_shared<CFileStorage>();
  std::u16string address;
  if (kind != ReportDestinationKind::Folder) {
    // A report on a server is public: living individuals stay out of it
    // unless the user turns the filter off again on purpose.
    constexpr uint32_t kForced = 0x10800000;
    // Both bits must be present: with only one of them set, the mask test fails and both are set
    // and saved.
    if ((m_settings.privacy & kForced) != kForced) {
      m_settings.privacy |= kForced;
      m_settings.Save();
      if (privacyForced) *privacyForced = true;
    }
    if (const GenerateResult opened = OpenWebDestination(*target, *skin, address); opened != GenerateResult::Started)
      return opened;
  } else {
    std::error_code ec;
    const std::filesystem::path folder(U16ToUtf8(m_settings.output));
    std::filesystem::create_directories(folder, ec);
    // The errors of create_directories are not looked at, since a folder that already exists is
    // fine; what counts is that a folder is there now and that the target accepts it.
    if (!std::filesystem::is_directory(folder, ec) || target->SetFolder(m_settings.output.c_str()) != 0) {
      LogJob(kRed, "logFolderNotWritable0", m_settings.output);
      return GenerateResult::NotStarted;
    }
    LogJob(kGreen, "logGeneratingReport0", m_settings.output);
    if (IsReportResume()) {
      LogJob(kOrange, "logResume");
      // Resuming applies to folders only. With this option the target keeps the files it already
      // has, and only the missing ones are written.
      target->SetOptions(target->GetOptions() | kStorageRefuseOverwrite);
    }
    address = m_settings.output;
  }

  auto run = std::make_shared<Run>();
  if (m_document) {
    LogJob(kGreen, "logCloning0", m_title);
    // The worker gets this copy and never the document itself, so the removals and the privacy
    // filter below leave the user's data as it is, and the document stays with the main thread.
    run->data = CloneDataObject(*m_document);
    if (!run->data) {
      LogJob(kRed, "logDocumentNotCopied");
      return GenerateResult::NotStarted;
    }
  } else {
    LogJob(kGreen, "logReadingGedcom0", m_settings.sourceGedcom);
    run->data = LoadDocumentFile(U16ToUtf8(m_settings.sourceGedcom).c_str(), &m_log);
    if (!run->data) {
      LogJob(kRed, "logGedcomNotRead0", m_settings.sourceGedcom);
      return GenerateResult::NotStarted;
    }
  }
  // The order of the next steps matters. The page restriction comes before the removal of stray
  // objects, so that records used only on the dropped pages go as well; the filter follows, and
  // the text direction is then judged by the people who are left.
  if (m_document && m_dataSourcePage >= 0) RestrictCloneToPage(*run->data, m_dataSourcePage);
  if (!(m_settings.privacy & kPrivacyKeepStrayObjects)) RemoveStrayObjects(*run->data);
  // The filter works on the copy only; a converted GEDCOM file is filtered
  // too, as its people are as alive as a document's.
  ApplyPrivacyFilter(*run->data, m_settings.privacy, &m_log);
  // Decided on what the report shows: the filtered copy.
  run->data->SetGlobalFlag(kGlobalRightToLeft, IsReportRightToLeft(m_settings.flags, skin->language, *run->data));
  run->target = std::move(target);
  run->skinFolder = skin->folder;
  run->privacy = m_settings.privacy;
  run->reportFlags = m_settings.flags;
  run->address = std::move(address);
  run->local = kind == ReportDestinationKind::Folder;
  // The run keeps the box of this moment. When the job later replaces its own box, this run still
  // posts to the old one, and that is what silences it.
  run->mailbox = m_mailbox;
  run->post = m_post;
  StartWorker(std::move(run));
  return GenerateResult::Started;
}

ReportJob::GenerateResult ReportJob::OpenWebDestination(CFileStorage& target, const ReportJobSkin& skin,
                                                       std::u16string& address) {
  WebConnection connection;
  if (!ParseWebConnection(m_settings.output, connection)) {
    LogJob(kRed, "msgInvalidWebConnectionString");
    return GenerateResult::InvalidConnection;
  }
  // Asks only when the stored connection has no password and a callback is set. A refusal ends the
  // start without a line in the log, since the user has just made that choice.
  if (connection.password.empty() && askPassword && !askPassword(connection)) return GenerateResult::NotStarted;
  // An address given in the connection wins over the one built from its parts. Slashes at the end
  // are removed because the start page is later joined to it with one.
  address = connection.url.empty() ? WebConnectionUrl(connection) : connection.url;
  while (!address.empty() && address.back() == u'/') address.pop_back();
  LogJob(kGreen, "logPublishingReport0", address);
  // Told before connecting, so that a server refusing the folder is
  // understood.
  if (IsRiskyFtpFolder(connection.directory)) LogJob(kOrange, "logWarningFtpDirectory");
  LogJob(kGreen, "logConnectingToServer0", connection.server);
  const bool ftp = connection.kind == WebConnectionKind::Ftp;
  // Connection and listing failures are told in the job's log; once the
  // worker owns the target they go to the program's log.
  target.SetLog(&m_log);
  // Takes the job's log away from the target on each way out, the early returns included: the log
  // belongs to the main thread, and the worker must not write to it directly.
  struct Unlog {
    CFileStorage& target;
    ~Unlog() { target.SetLog(nullptr); }
  } unlog{target};
  // Connecting and opening the publication run on the calling thread, so a refusal can still be
  // returned as NotStarted.
  if (target.Connect(ftp ? kStorageFtp : kStorageWebService, connection.server.c_str(),
                     U16ToUtf8(connection.user).c_str(), U16ToUtf8(connection.password).c_str(), connection.port) != 0)
    return GenerateResult::NotStarted;
  if (ftp) LogJob(kGreen, "logCreatingFtpDirectory1", connection.directory, connection.server);
  const std::string title = U16ToUtf8(m_title);
  if (target.PublishReportBegin(connection.directory.c_str(), title.c_str(), title.c_str(),
                                U16ToUtf8(skin.displayName).c_str(), "") != 0)
    return GenerateResult::NotStarted;
  return GenerateResult::Started;
}

// Marks the job as running before the thread exists, so that a second Generate is answered with
// Busy at once and the worker's first messages find the counters and the clock ready.
void ReportJob::StartWorker(std::shared_ptr<Run> run) {
  m_run = run;
  m_presses.Reset();
  m_current = 0;
  m_estimate = 0;
  m_running = true;
  StartLogClock();
  if (onRunning) onRunning(true);
  // The function captures the shared run and not the job. The job may be destroyed while an
  // abandoned worker goes on, so it must be reached only through Send.
  auto body = [run] {
    int result = 0;
    std::u16string startPage;
    {
      // The generator lives in a block of its own, so it is gone before the job is told of the
      // end.
      ReportGenerator generator(*run->data, run->skinFolder);
      generator.SetPrivacy(run->privacy);
      generator.SetLogSink([run](const ReportLogLine& line) {
        const uint32_t colour =
            line.colour ? line.colour : static_cast<uint32_t>(LogColourOfKind(static_cast<int32_t>(line.kind)));
        run->Send([colour, text = line.text](ReportJob& job) { job.DeliverLog(colour, text); });
      });
      {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->generator = &generator;
        // Catches a cancel or an abort that came before the generator could be reached. Abort is
        // tested first because it sets both flags.
        if (run->abort.load()) generator.Abort();
        else if (run->cancel.load()) generator.Cancel();
      }
      ResetPublishingCounters();
      result = generator.RunReport(*run->target);
      {
        std::lock_guard<std::mutex> lock(run->mutex);
        // Withdrawn under the mutex before the block ends, so that Cancel and Abort can no longer
        // reach a generator that is about to be destroyed.
        run->generator = nullptr;
      }
      // The skin's files and the pictures follow only after a complete run; a failed or cancelled
      // one goes straight to the end of the publication.
      if (result == 1 && !run->cancel.load()) result = run->PublishFiles(generator);
      GetPublishingCounters().pages = generator.Statistics().generated.load();
      GetPublishingCounters().runFiles = generator.Statistics().files.load();
      run->skipped = generator.Statistics().skipped.load();
      // Also after a failure or a cancel: what was written is remembered
      // for the next run. A cancel stopped the transfers; the end of the
      // publication may use them again, unless the run was aborted.
      {
        std::lock_guard<std::mutex> lock(run->mutex);
        if (!run->abort.load()) ResumeStorageTransfers(*run->target);
      }
      PublishReportEnd(*run->target);
      // Read after the publication has ended, so that files written by that last step are counted
      // too.
      run->written = run->target->GetWrittenCount();
      run->unchanged = run->target->GetUnchangedCount();
      const std::u16string page = generator.GetStartPage();
      // Set only for a complete report: with the address /home/a/R and the page index.html it is
      // /home/a/R/index.html. An empty start page means that nothing is opened at the end.
      if (result == 1 && !run->cancel.load() && !page.empty()) startPage = run->address + u"/" + page;
    }
    run->Send([result, startPage](ReportJob& job) { job.FinishReportJob(result, false, startPage); });
  };
  try {
    m_worker = std::thread(body);
  } catch (const std::system_error&) {
    // No thread to be had: the run happens here, its lines still arrive
    // through the post.
    body();
  }
}

// Writes the line to the log and shows its first line, without leading tabs and blanks, as the
// status: "\tSkipping file a.html\n" gives "Skipping file a.html". A text that starts with a line
// break leaves the status as it was.
void ReportJob::DeliverLog(uint32_t colour, std::u16string text) {
  AppendLog(colour, text);
  // The run's latest step, on the first status line.
  std::u16string first = text.substr(0, text.find(u'\n'));
  while (!first.empty() && (first[0] == u'\t' || first[0] == u' ')) first.erase(0, 1);
  if (first.empty()) return;
  m_status[0] = std::move(first);
  if (onStatus) onStatus(0, m_status[0]);
}

// Ends a run on the main thread, called by the worker's last message or by StopAndJoin, which has
// already joined and passes true.
void ReportJob::FinishReportJob(int result, bool joined, const std::u16string& startPage) {
  // The worker posts this call as its last act, so the join waits only for the thread to leave its
  // function. It must come before another run can assign m_worker, since assigning to a joinable
  // std::thread ends the process.
  if (!joined && m_worker.joinable()) m_worker.join();
  // The flag and the counters are read now because the run is released just below.
  const bool cancelled = m_run && m_run->cancel.load();
  m_lastWritten = m_run ? m_run->written.load() : 0;
  m_lastUnchanged = m_run ? m_run->unchanged.load() : 0;
  m_lastSkipped = m_run ? m_run->skipped.load() : 0;
  m_run.reset();  // the clone and the target go with the last owner
  m_lastResult = result;
  if (cancelled) LogJob(kBlue, "logAborted");
  else if (result == 1) LogJob(kGreen, "logReportReady");
  if (!cancelled && result == 1 && !startPage.empty()) BrowsePublishedReport(startPage);
  m_running = false;
  // The clock stops only after the closing lines above, so those still carry their time.
  m_startTick.reset();
  m_presses.Reset();
  ShowAction('G', nullptr);
  ShowAction('C', nullptr);
  m_settings.Save();
  // The callbacks come last, when the job is idle again, so a listener may start the next run from
  // inside them.
  if (onRunning) onRunning(false);
  if (onRunEnded) onRunEnded(result == 1 && !cancelled);
}

// Aborts the run and waits for the worker however long it takes, unlike GiveUpWorker, which leaves
// it behind. Does nothing when no run is going.
void ReportJob::StopAndJoin() {
  if (!m_running) return;
  if (m_run) m_run->Abort();
  if (m_worker.joinable()) m_worker.join();
  // The worker's own end (and its last log lines) would come through the
  // post after this: they go to a box nobody reads.
  m_mailbox->job = nullptr;
  m_mailbox = std::make_shared<Mailbox>();
  m_mailbox->job = this;
  // Abort has set the cancel flag, so this is logged as an aborted report and no page is opened.
  FinishReportJob(0, true);
}

// Lets go of a worker that did not stop: it is told to abort, its messages are cut off and its
// thread is parked, and the job is free for another run at once, without waiting.
void ReportJob::GiveUpWorker() {
  LogJob(kRed, "logAbortedAbnormally");
  if (m_run) m_run->Abort();
  // Whatever the worker still sends is dropped; the next run has a new box.
  m_mailbox->job = nullptr;
  m_mailbox = std::make_shared<Mailbox>();
  m_mailbox->job = this;
  if (m_worker.joinable()) {
    std::lock_guard<std::mutex> lock(g_givenUpMutex);
    // The thread is moved out because m_worker must be empty before the next run or the job's
    // destruction; a std::thread still joinable at either point ends the process. The run goes
    // along, so its data outlives the thread's use of it.
    GivenUp().push_back({std::move(m_worker), m_run});
  }
  m_run.reset();
  m_lastResult = 0;
  m_running = false;
  m_startTick.reset();
  m_presses.Reset();
  ShowAction('G', nullptr);
  ShowAction('C', nullptr);
  m_settings.Save();
  if (onRunning) onRunning(false);
  if (onRunEnded) onRunEnded(false);
}

// Carries out what the press sequence decides and returns the decision, because closing the sheet
// is left to the caller. The second press changes nothing in the run; it only starts the ten
// seconds after which a further press gives up.
CancelPressAction ReportJob::CancelReportJob() {
  const CancelPressAction action = m_presses.Press(m_running, Now());
  switch (action) {
    case CancelPressAction::CloseSheet:
    case CancelPressAction::NoteTime:
      break;
    case CancelPressAction::SetCancelFlag:
      if (m_run) m_run->Cancel();
      LogJob(kBlue, "logAborting");
      break;
    case CancelPressAction::AbortScript:
      LogJob(kOrange, "logAbortingInProgress");
      if (m_run) m_run->Abort();
      break;
    case CancelPressAction::GiveUp:
      GiveUpWorker();
      break;
  }
  return action;
}

// Blocks until the abandoned workers have ended.
void WaitForReportWorkers() {
  std::vector<GivenUpWorker> workers;
  {
    std::lock_guard<std::mutex> lock(g_givenUpMutex);
    // The list is emptied under the lock and joined outside it, so that a long wait does not block
    // a job that is giving up another worker meanwhile.
    workers.swap(GivenUp());
  }
  for (GivenUpWorker& worker : workers)
    if (worker.thread.joinable()) worker.thread.join();
}
