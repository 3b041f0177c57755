#pragma once
// What the online services show through the program's windows: the wait
// cursor while a call of the main thread runs, and the two questions about
// a document of another version (the program's start-up installs them,
// from app/online/; tests install fakes). The services themselves know no
// window: without hooks nothing is shown, the document of an unreadable
// version is refused as before, and one of a newer version is not opened.
//
// Hooks are installed before any worker starts and read under a lock, so a
// worker never sees half of a set.

#include <functional>
#include <string>

struct OnlineWindowHooks {
  // Shows the wait cursor; true when it did (endBusy is then called once).
  // Called on any thread: the hook decides whether this one may show it.
  std::function<bool()> beginBusy;
  std::function<void()> endBusy;
  // "Incorrect File Version": this version cannot read the document.
  std::function<void(const std::u16string& versionText, const std::u16string& fileName)> incorrectFileVersion;
  // "Possible Data Loss": true when the user chose to open it anyway.
  std::function<bool(const std::u16string& versionText, const std::u16string& fileName)> fileVersionWarning;
};

// Installs the hooks and returns the ones installed before.
OnlineWindowHooks SetOnlineWindowHooks(OnlineWindowHooks hooks);
OnlineWindowHooks GetOnlineWindowHooks();

// The wait cursor for the life of a call, where the hooks show one.
class OnlineBusyCursor {
 public:
  OnlineBusyCursor();
  ~OnlineBusyCursor();
  OnlineBusyCursor(const OnlineBusyCursor&) = delete;
  OnlineBusyCursor& operator=(const OnlineBusyCursor&) = delete;

 private:
  std::function<void()> m_end;
};
