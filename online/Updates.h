#pragma once
// Newer versions of the program: the web service's offer (GetUpdates), the
// download of a setup program by a worker, and starting it.
//
// A setup is run only when everything about it holds: its address is https
// (never plain http, whatever the service itself uses), the file that
// arrived has exactly the size the service announced (the transfer stops as
// soon as more arrives, and at the session's answer cap when no size was
// announced), its payload reads whole the way the setup itself reads it,
// and the user pressed Install. It is downloaded into, and run from, a
// folder only the user may enter (0700); a failed download leaves nothing
// there. The address and the local path are shown before it starts; it
// is started with an argument vector (no shell), as the project's installer
// "zarquel-setup".
//
// The download's state is owned by the job, not by its window: the worker
// thread writes only the job's atomic fields, the window reads them on a
// timer, so a window closed in the middle of a transfer cancels it and
// nothing is ever sent to a window that is gone. One download runs at a
// time in the process. The windows that show all this are the program's
// (app/online/UpdateDialogs.h); nothing here knows a window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/WebService.h"

inline constexpr const char* kUpdatesSince = "2016-01-21";
inline constexpr const char* kSetupProgramName = "zarquel-setup";

// One version the service offers.
struct UpdateOffer {
  std::u16string product;
  std::u16string version;
  std::u16string title;
  std::u16string description;
  std::vector<std::u16string> items;
  int64_t size = 0;
  std::string url;
};

// `GetUpdates` with the build's date and the account: the offered versions,
// newest first (by their dotted version numbers). 0 or the error.
uint32_t GetUpdates(WebServiceCall& call, std::vector<UpdateOffer>& offers);
// The same in two steps: the request made (it reads the account, so on the
// main thread), then sent and read (on any thread).
void MakeGetUpdatesRequest(WebRequest& request);
uint32_t InvokeGetUpdates(WebServiceCall& call, const WebRequest& request, std::vector<UpdateOffer>& offers);
bool ReadUpdateOffer(const XmlNode* version, UpdateOffer& offer);
// True when a dotted version "a.b.c.d" is newer than another (missing parts
// count as 0; text after a number is ignored).
bool IsVersionNewer(const std::u16string& version, const std::u16string& than);
// An https:// address with a host.
bool IsSecureSetupUrl(const std::string& url);
// The file name part of an address ("setup.bin" of "https://h/d/setup.bin?x").
std::string FileNameOfUrl(const std::string& url);
// Where downloads go: the cache folder ($XDG_CACHE_HOME, else ~/.cache),
// "zarquel/downloads".
std::string GetDownloadFolder();
// Makes the download folder the user's alone: created 0700, refused when it
// is a link or another user's; files of earlier downloads in it are removed.
// 0 or the error.
uint32_t PrepareDownloadFolder(const std::string& folder);

// --- the download

struct DownloadJob {
  enum State : int { kRunning, kDone, kFailed, kCancelled };
  std::string url;
  std::string path;
  int64_t expectedSize = 0;  // 0: not known
  std::atomic<bool> cancel{false};
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> total{0};
  std::atomic<int> state{kRunning};
  std::atomic<uint32_t> error{0};
  // Set before the job ends: the download is a setup program whose payload
  // must read whole; why it did not (read once the job ended).
  bool checkSetup = false;
  std::string damage;
};
// The error of a download whose size is not the one announced.
inline constexpr uint32_t kSetupSizeMismatch = 0x4800150;
// The error of a downloaded setup program whose payload is damaged.
inline constexpr uint32_t kSetupDamaged = 0x4800151;

// Starts the worker; null when a download runs already (nothing starts).
// With `checkSetup` the file is a setup program: it is kept only when its
// payload reads whole. No more than the expected size (or, without one,
// the session's answer cap) is ever written.
std::shared_ptr<DownloadJob> StartDownload(const std::string& url, const std::string& path, int64_t expectedSize,
                                           bool checkSetup = false);
// A size in megabytes with one decimal ("1.5").
std::u16string MegabytesText(int64_t bytes);
// The text that tells why a download ended without a file (empty for a
// cancel).
std::u16string DownloadFailureText(const DownloadJob& job);
// The running download, or null.
std::shared_ptr<DownloadJob> RunningDownload();
// Waits for the job's end at most that long; true when it ended.
bool WaitForDownloadEnd(const DownloadJob& job, int milliseconds);

// Starts the downloaded setup with the arguments (the program itself is
// argument 0), after making it executable for the user; 0 or the error.
// Tests and the program both run it for real; a launcher can be installed
// in its place (returns the previous one).
using SetupLauncher = uint32_t (*)(const std::string& path, const std::vector<std::string>& arguments);
SetupLauncher SetSetupLauncher(SetupLauncher launcher);
uint32_t LaunchSetup(const std::string& path, const std::vector<std::string>& arguments);
// The default arguments: "/Path" and the program's folder.
std::vector<std::string> DefaultSetupArguments();
// The program's folder (set by the program's start-up; the executable's
// folder until then).
void SetProgramFolderForSetup(std::string folder);
std::string ProgramFolderForSetup();

// --- the automatic check at start (automatic updates on)

// The time of the last automatic check, seconds since 1970, in "Settings".
inline constexpr char kLastUpdateCheckValue[] = "Updates.LastCheck";
inline constexpr int64_t kUpdateCheckInterval = 24 * 60 * 60;
// A check is due a day after the last one, at once when there was none,
// and when the last one lies in the future (a clock set back).
bool IsAutomaticUpdateCheckDue(int64_t now, int64_t lastCheck);
// The offers of a version newer than this build's.
std::vector<UpdateOffer> NewerThanThisBuild(const std::vector<UpdateOffer>& offers);

// One check, owned by the program: the request is made on the main thread,
// sent by a worker, and what it found reaches the main thread as a call
// handed to the owner's post function (the program's event loop; without
// one nothing is delivered), so start-up never waits on the network. The request gives up
// connecting (name lookup included) after a few seconds and ends within
// half a minute in all. Stop (and the destructor) cancels the request and
// waits for the worker at most a second, so the program's exit never waits
// on the network; nothing is delivered after it.
class AutomaticUpdateCheck {
 public:
  using Found = std::function<void(const std::vector<UpdateOffer>& newer)>;
  // Runs a call on the main thread later; called from the worker.
  using Post = std::function<void(std::function<void()> call)>;
  explicit AutomaticUpdateCheck(Post post = {}) : m_post(std::move(post)) {}
  ~AutomaticUpdateCheck();
  AutomaticUpdateCheck(const AutomaticUpdateCheck&) = delete;
  AutomaticUpdateCheck& operator=(const AutomaticUpdateCheck&) = delete;

  // When a check is due (kLastUpdateCheckValue) and an Internet session
  // opens: records the time and starts the worker. `found` runs on the main
  // thread only when versions newer than this build are offered. True when
  // a check started.
  bool Start(Found found);
  void Stop();

 private:
  struct State;
  Post m_post;
  std::shared_ptr<State> m_state;
  std::thread m_worker;
};
