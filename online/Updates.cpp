/*
 * Turns the service's GetUpdates answer into a sorted list of offers, fetches one setup program at
 * a time on a detached worker, and starts it as a child process. Building the request and sending
 * it are separate steps, so the automatic check can do the first on the caller's thread and the
 * second on its own worker. A download's outcome travels through the shared DownloadJob, whose
 * state is stored last, after the error and the damage text. PrepareDownloadFolder deletes the
 * files it finds, so it belongs before a download into that folder, not during one.
 */
#include "online/Updates.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/SetupPayload.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "online/ErrorMessages.h"
#include "online/FileVersions.h"
#include "online/InternetSession.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "platform/UserFolders.h"
#include "platform/WinTypes.h"

extern char** environ;

namespace {

// Held while StartDownload looks for a running job and registers the new one, so two callers at
// once cannot both start.
std::mutex g_downloadLock;
// Weak, so that it does not keep a finished job alive; the worker and whoever called StartDownload
// own the job.
std::weak_ptr<DownloadJob> g_running;
// Null means LaunchSetup uses SpawnSetup.
std::atomic<SetupLauncher> g_launcher{nullptr};
std::mutex g_folderLock;
std::string g_programFolder;

std::u16string Child(const XmlNode* node, const char* name) {
  const char* value = node ? node->GetChildValue(name) : nullptr;
  return Utf8ToU16(value ? value : "");
}

// Reads the leading dotted numbers and stops at the first character that does not fit: "2.10b3"
// gives 2 and 10, "1..2" gives only 1, and text that starts with a letter gives an empty list,
// which compares like version 0.
std::vector<long long> VersionParts(const std::u16string& text) {
  std::vector<long long> parts;
  long long value = 0;
  bool inNumber = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      value = value * 10 + (c - u'0');
      inNumber = true;
      // Capping after each digit keeps the next multiplication far inside the range of long long,
      // however long the digit run is. Two parts above the cap therefore compare as equal.
      if (value > 1000000000) value = 1000000000;
    } else if (c == u'.' && inNumber) {
      parts.push_back(value);
      value = 0;
      inNumber = false;
    } else {
      break;
    }
  }
  if (inNumber) parts.push_back(value);
  return parts;
}

// Returns once the child is started; 0 says nothing about how the setup itself ends, since its
// exit status is collected and dropped.
uint32_t SpawnSetup(const std::string& path, const std::vector<std::string>& arguments) {
  if (::chmod(path.c_str(), 0700) != 0) return err::ErrorFromErrno(errno);
  std::vector<std::string> words;
  words.push_back(path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, so the list must be complete before this loop
  // (growing it could move the strings) and must live until posix_spawn returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself, so rc is converted here and not errno.
  if (rc != 0) return err::ErrorFromErrno(rc);
  // The setup runs on its own; its end is collected so it leaves nothing.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return 0;
}

}  // namespace

// 1572864 bytes give "1.5". The longest int64_t value needs 13 digits before the point, so the
// buffer is large enough.
std::u16string MegabytesText(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return Utf8ToU16(text);
}

// Fills `offer` from one version element. It is reset first, so nothing of an earlier offer
// remains, and a missing child becomes an empty text. The result is false when there is no version
// number, since such an offer could not be compared.
bool ReadUpdateOffer(const XmlNode* version, UpdateOffer& offer) {
  if (!version) return false;
  offer = UpdateOffer();
  offer.product = Child(version, "Product");
  offer.version = Child(version, "VersionNumber");
  offer.title = Child(version, "Title");
  offer.description = Child(version, "Description");
  if (const XmlNode* items = version->FindChild("Items")) {
    for (const XmlNode* item = items->firstChild; item; item = item->next)
      if (item->NameIs("VersionItem")) offer.items.push_back(Child(item, "Title"));
  }
  const char* size = version->GetChildValue("Size");
  // A missing or non-numeric size becomes 0, which StartDownload takes as "not announced": the
  // size comparison is then left out and the session's cap applies.
  offer.size = size ? std::strtoll(size, nullptr, 10) : 0;
  const char* url = version->GetChildValue("DownloadUrl");
  offer.url = url ? url : "";
  return !offer.version.empty();
}

// Compares part by part as numbers, not as text: "1.10" is newer than "1.9", while "1.2" and
// "1.2.0" are equal, so neither is newer. Being false for equal versions is also what the sort in
// InvokeGetUpdates needs from its comparison.
bool IsVersionNewer(const std::u16string& version, const std::u16string& than) {
  const std::vector<long long> a = VersionParts(version);
  const std::vector<long long> b = VersionParts(than);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const long long x = i < a.size() ? a[i] : 0;
    const long long y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

void MakeGetUpdatesRequest(WebRequest& request) {
  request.Begin("GetUpdates");
  request.AddParam("DateSince", kUpdatesSince);
  request.AddUsageAndEnd(nullptr);
}

uint32_t GetUpdates(WebServiceCall& call, std::vector<UpdateOffer>& offers) {
  WebRequest request;
  MakeGetUpdatesRequest(request);
  return InvokeGetUpdates(call, request, offers);
}

uint32_t InvokeGetUpdates(WebServiceCall& call, const WebRequest& request, std::vector<UpdateOffer>& offers) {
  offers.clear();
  const uint32_t rc = call.Invoke(request);
  if (rc) return rc;
  // The versions are the result's children, or those of a "Versions" list.
  const XmlNode* result = call.GetResult();
  // When the call leaves no result, `list` is null and the loop does not run: the caller gets 0
  // with no offers.
  const XmlNode* list = result && result->FindChild("Versions") ? result->FindChild("Versions") : result;
  for (const XmlNode* child = list ? list->firstChild : nullptr; child; child = child->next) {
    UpdateOffer offer;
    if (child->NameIs("Version") && ReadUpdateOffer(child, offer)) offers.push_back(std::move(offer));
  }
  // Stable, so offers with equal version numbers stay in the order the service sent them.
  std::stable_sort(offers.begin(), offers.end(),
                   [](const UpdateOffer& a, const UpdateOffer& b) { return IsVersionNewer(a.version, b.version); });
  return 0;
}

bool IsSecureSetupUrl(const std::string& url) {
  // The scheme takes 8 characters, so a ninth must exist; it is read below as the first character
  // of the host.
  if (url.size() <= 8) return false;
  for (size_t i = 0; i < 8; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != "https://"[i]) return false;
  return url[8] != '/' && url[8] != ':';
}

std::string FileNameOfUrl(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) path = path.substr(scheme + 3);
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  if (name.empty()) return kSetupProgramName;
  const std::u16string safe = MakeSafeFileName(Utf8ToU16(name).c_str());
  return safe.empty() ? std::string(kSetupProgramName) : U16ToUtf8(safe);
}

std::string GetDownloadFolder() { return userfolders::UserCacheFolder() + "/zarquel/downloads"; }

uint32_t PrepareDownloadFolder(const std::string& folder) {
  // The result is not looked at: if the folder could not be made, lstat below fails and its error
  // is returned.
  CreateFolderPathA(folder.c_str());
  struct stat st {};
  // lstat does not follow a link, so a link in the folder's place fails the S_ISDIR test even when
  // it points to a directory.
  if (::lstat(folder.c_str(), &st) != 0) return err::ErrorFromErrno(errno);
  // Nobody else may place or swap a file that is about to be run.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return err::AccessDenied;
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return err::ErrorFromErrno(errno);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code ignored;
    // Errors are dropped here: a file that cannot be removed does not fail the preparation.
    // Subfolders are left alone.
    if (!entry.is_directory(ignored)) std::filesystem::remove(entry.path(), ignored);
  }
  return 0;
}

// Meant for a job that has ended, because the texts use `received` and `damage` as the worker left
// them. Codes without a text of their own here go to DescribeErrorCode.
std::u16string DownloadFailureText(const DownloadJob& job) {
  const uint32_t error = job.error;
  if (job.state == DownloadJob::kCancelled) return {};
  if (error == kSetupSizeMismatch)
    return OnlineText("msgSetupSizeMismatch2",
                      "The file that arrived has {0} bytes; the service announced {1}. It was deleted and not "
                      "started.",
                      static_cast<int64_t>(job.received), job.expectedSize);
  if (error == kSetupDamaged)
    return OnlineText("msgSetupDamaged1",
                      "The setup program that arrived is damaged ({0}). It was deleted and not started.",
                      Utf8ToU16(job.damage).c_str());
  if (error == err::InternetTimeout)
    return OnlineText("msgDownloadStalled1",
                      "The server stopped sending the file for {0} seconds, so the download was given up. "
                      "Nothing was started.",
                      static_cast<int64_t>((InternetSession::GetOptions().stallTimeoutMs + 999) / 1000));
  if (error == err::FileTooLarge)
    return OnlineText("msgDownloadTooLarge1",
                      "The server sent more than {0} MB, more than any setup program has; the download was "
                      "given up. Nothing was started.",
                      MegabytesText(static_cast<int64_t>(InternetSession::GetOptions().maxBodySize)).c_str());
  return DescribeErrorCode(error);
}

// The worker goes through fixed stages: transfer, cancel, size, payload, then publishing the
// outcome. Each stage can turn the result into a failure, and a file that fails the size or
// payload check is deleted before the state tells anyone that the job ended.
std::shared_ptr<DownloadJob> StartDownload(const std::string& url, const std::string& path, int64_t expectedSize,
                                           bool checkSetup) {
  std::lock_guard<std::mutex> hold(g_downloadLock);
  if (auto running = g_running.lock(); running && running->state == DownloadJob::kRunning) return nullptr;
  auto job = std::make_shared<DownloadJob>();
  job->url = url;
  job->path = path;
  job->expectedSize = expectedSize;
  job->checkSetup = checkSetup;
  g_running = job;
  // The thread holds its own reference to the job, so the caller may drop the returned pointer
  // while the transfer runs.
  std::thread([job] {
    // Never more than was announced (or, unannounced, than any answer may
    // be): an endless answer must not fill the disk.
    const uint64_t cap = job->expectedSize > 0 ? static_cast<uint64_t>(job->expectedSize)
                                               : static_cast<uint64_t>(InternetSession::GetOptions().maxBodySize);
    const uint32_t rc = DownloadUrlToFile(
        job->url, job->path, &job->cancel,
        [&job](int64_t now, int64_t total) {
          job->received = now;
          // A total that is not positive is skipped, so `total` keeps its last known value.
          if (total > 0) job->total = total;
        },
        cap);
    int state = DownloadJob::kDone;
    uint32_t error = rc;
    // Looked at before rc, so a cancelled transfer is reported as cancelled, whatever error it
    // ended with.
    if (job->cancel) {
      state = DownloadJob::kCancelled;
    } else if (rc == err::FileTooLarge && job->expectedSize > 0) {
      state = DownloadJob::kFailed;
      error = kSetupSizeMismatch;
    } else if (rc != 0) {
      state = DownloadJob::kFailed;
    } else if (job->expectedSize > 0) {
      // The cap only catches a file that is too long; this catches one that is too short. With
      // 1000 bytes announced and 900 on disk, the file is removed, `received` becomes 900 for the
      // message, and the job fails.
      std::error_code ec;
      const auto size = std::filesystem::file_size(job->path, ec);
      if (ec || static_cast<int64_t>(size) != job->expectedSize) {
        // Not the file that was announced: it is never kept to be run.
        std::filesystem::remove(job->path, ec);
        job->received = ec ? 0 : static_cast<int64_t>(size);
        state = DownloadJob::kFailed;
        error = kSetupSizeMismatch;
      }
    }
    if (state == DownloadJob::kDone && job->checkSetup) {
      std::string why;
      if (!setup::CheckSetupProgramFile(job->path, why)) {
        std::error_code ec;
        std::filesystem::remove(job->path, ec);
        job->damage = why;
        state = DownloadJob::kFailed;
        error = kSetupDamaged;
      }
    }
    if (state == DownloadJob::kCancelled) {
      std::error_code ec;
      // rc 0 means the cancel came after the whole file had arrived, so it still has to be
      // deleted.
      if (rc == 0) std::filesystem::remove(job->path, ec);
    }
    job->error = error;
    {
      // Deregisters the job before its end becomes visible, so whoever sees it ended can start the
      // next download at once.
      std::lock_guard<std::mutex> hold(g_downloadLock);
      if (g_running.lock() == job) g_running.reset();
    }
    // Must stay the last store. `damage` is a plain string, and a reader may touch it only because
    // this atomic store comes after it was written.
    job->state = state;
  }).detach();
  return job;
}

std::shared_ptr<DownloadJob> RunningDownload() {
  std::lock_guard<std::mutex> hold(g_downloadLock);
  auto job = g_running.lock();
  return job && job->state == DownloadJob::kRunning ? job : nullptr;
}

// Polls the state every 5 ms. The state is tested before the time, so an ended job gives true even
// with 0 milliseconds; a false result leaves the download running.
bool WaitForDownloadEnd(const DownloadJob& job, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (job.state == DownloadJob::kRunning) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Passing null brings SpawnSetup back.
SetupLauncher SetSetupLauncher(SetupLauncher launcher) { return g_launcher.exchange(launcher); }

uint32_t LaunchSetup(const std::string& path, const std::vector<std::string>& arguments) {
  const SetupLauncher launcher = g_launcher.load();
  return launcher ? launcher(path, arguments) : SpawnSetup(path, arguments);
}

void SetProgramFolderForSetup(std::string folder) {
  std::lock_guard<std::mutex> hold(g_folderLock);
  g_programFolder = std::move(folder);
}

// Falls back to the folder of the running executable, and to "." when the link in /proc cannot be
// read.
std::string ProgramFolderForSetup() {
  std::lock_guard<std::mutex> hold(g_folderLock);
  if (!g_programFolder.empty()) return g_programFolder;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::vector<std::string> DefaultSetupArguments() { return {"/Path", ProgramFolderForSetup()}; }

// ---------------------------------------------------------------------------
// The automatic check at start

bool IsAutomaticUpdateCheckDue(int64_t now, int64_t lastCheck) {
  // 0 is also what Start passes when the stored text is missing or unreadable, so a damaged
  // setting leads to a check and does not block it.
  if (lastCheck <= 0 || lastCheck > now) return true;
  return now - lastCheck >= kUpdateCheckInterval;
}

std::vector<UpdateOffer> NewerThanThisBuild(const std::vector<UpdateOffer>& offers) {
  std::vector<UpdateOffer> newer;
  for (const UpdateOffer& offer : offers)
    if (IsVersionNewer(offer.version, Utf8ToU16(kThisVersion))) newer.push_back(offer);
  return newer;
}

// Shared by the owner, the worker and the posted call, so each can outlive the others. `lock`
// guards only `ended`; `stopped` is atomic because it is read without the lock.
struct AutomaticUpdateCheck::State {
  std::atomic<bool> stopped{false};
  Found found;
  WebServiceCall call;
  WebRequest request;
  // Set by the worker as its last act.
  std::mutex lock;
  std::condition_variable endedSignal;
  bool ended = false;
};

namespace {

// Nobody waits for the check: a network that drops packets must not keep it
// (and with it the program's exit) busy for the minutes the system allows.
constexpr int32_t kAutomaticCheckConnectMs = 5000;
constexpr int32_t kAutomaticCheckTotalMs = 30000;
// The longest the program's exit waits for the worker after its cancel.
constexpr auto kAutomaticCheckStopWait = std::chrono::seconds(1);

}  // namespace

AutomaticUpdateCheck::~AutomaticUpdateCheck() { Stop(); }

bool AutomaticUpdateCheck::Start(Found found) {
  // The thread stays joinable after its work is done, so a second Start is refused until Stop has
  // been called.
  if (m_worker.joinable()) return false;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const std::u16string last = GetProfileString(kProfileSettings, kLastUpdateCheckValue, u"");
  int64_t lastCheck = 0;
  for (char16_t c : last) {
    // Anything but digits makes the value 0. The limit is tested before each multiplication:
    // INT64_MAX / 20 times 10 plus 9 still fits in int64_t.
    if (c < u'0' || c > u'9' || lastCheck > INT64_MAX / 20) {
      lastCheck = 0;
      break;
    }
    lastCheck = lastCheck * 10 + (c - u'0');
  }
  if (!IsAutomaticUpdateCheckDue(now, lastCheck)) return false;
  // Quietly: a computer offline at start is told nothing.
  if (!InternetSession::Open()) return false;
  // Written before the request is sent, so a check that then fails still counts and the next is
  // due a day later. When no session opened, nothing was written and the next start tries again.
  WriteProfileString(kProfileSettings, kLastUpdateCheckValue, Utf8ToU16(std::to_string(now)).c_str());
  auto state = std::make_shared<State>();
  state->found = std::move(found);
  // Nothing of the window's: no status bar, no log.
  state->call.SetStatusMode(-1);
  state->call.LimitTime(kAutomaticCheckConnectMs, kAutomaticCheckTotalMs);
  MakeGetUpdatesRequest(state->request);
  m_state = state;
  m_worker = std::thread([state, post = m_post] {
    // An inner function, so that its early returns still reach the code below that sets `ended`;
    // without that, Stop would wait its full time.
    [&state, &post] {
      std::vector<UpdateOffer> offers;
      if (InvokeGetUpdates(state->call, state->request, offers) != 0 || state->stopped) return;
      std::vector<UpdateOffer> newer = NewerThanThisBuild(offers);
      if (newer.empty() || !post) return;
      post([state, newer = std::move(newer)] {
        // Tested again because Stop may run between the posting of this call and its turn in the
        // event loop.
        if (!state->stopped && state->found) state->found(newer);
      });
    }();
    std::lock_guard<std::mutex> hold(state->lock);
    state->ended = true;
    state->endedSignal.notify_all();
  });
  return true;
}

void AutomaticUpdateCheck::Stop() {
  if (!m_state) return;
  // Set before the cancel: if the request finishes anyway with a good answer, the worker still
  // sees `stopped` and posts nothing.
  m_state->stopped = true;
  m_state->call.Cancel();
  // False on a repeated Stop, such as the destructor's after an explicit one.
  if (!m_worker.joinable()) return;
  // The cancel reaches the request at every stage, so the worker ends at
  // once. Should something below still hold it, the exit does not wait:
  // the worker shares its state, and once stopped it delivers nothing.
  bool ended = false;
  {
    std::unique_lock<std::mutex> hold(m_state->lock);
    // The predicate covers a worker that signalled before this wait began, and wake-ups without a
    // signal.
    ended = m_state->endedSignal.wait_for(hold, kAutomaticCheckStopWait, [this] { return m_state->ended; });
  }
  if (ended) {
    // Short, because the worker sets `ended` as its final step.
    m_worker.join();
  } else {
    // Destroying a std::thread that is still joinable ends the program, so a worker that is still
    // busy has to be let go.
    m_worker.detach();
  }
}
