#pragma once
// Libraries loaded on first use. The program looks up optional parts of the
// system by library name and entry-point name and falls back, or leaves a
// feature out, when one is missing. On Linux no Windows library is loaded:
// each name stands for a feature that this build may offer, and the
// subsystem that implements the feature installs a provider for the name
// (its availability test and its entry points):
//
//   "comdlg32"  file, colour, font and print dialogs      (the controls, wx)
//   "oleaut32"  automation values and type information    (the report layer)
//   "shell32"   special folders, folder browsing, opening (xdg-open; the
//               built-in test asks for xdg-open on the PATH)
//   "hlink"     hyperlink navigation                      (as "shell32")
//   "urlmon"    downloads to a file or the cache          (online, libcurl)
//   "wininet"   HTTP and FTP                              (online, libcurl)
//   "jscript"   the script engine                         (the report layer,
//               Duktape)
//   "user32"    monitor functions and other window extras (the controls)
//
// Loading means asking the provider's test once. A name whose loading failed
// (no provider, or its test said no) is never tried again; a missing library
// or entry point gives null.

#include <atomic>
#include <cstdint>
#include <mutex>

using DelayLoadedProc = void (*)();

struct DelayLoadedExport {
  const char* name;  // compared exactly, as GetProcAddress does
  DelayLoadedProc proc;
};

// What this build offers under one library name.
struct DelayLoadedProvider {
  // Whether the feature works on this system; null: it does.
  bool (*isAvailable)() = nullptr;
  const DelayLoadedExport* exports = nullptr;
  int32_t exportCount = 0;
};

class CDelayLoadedLibrary {
 public:
  // The module handle's states: not tried yet, loaded, loading failed.
  enum State : int { kNotTried = 0, kLoaded = 1, kFailed = -1 };

  constexpr CDelayLoadedLibrary(const char* name, const DelayLoadedProvider* provider = nullptr) noexcept
      : m_name(name), m_provider(provider) {}
  CDelayLoadedLibrary(const CDelayLoadedLibrary&) = delete;
  CDelayLoadedLibrary& operator=(const CDelayLoadedLibrary&) = delete;

  const char* GetName() const noexcept { return m_name; }

  // Installs the provider (null removes it). Subsystems install theirs at
  // start-up, before the first use; a name that already failed to load stays
  // failed.
  void SetProvider(const DelayLoadedProvider* provider) noexcept;

  // Loads on first use; the entry point of that name, or null when the
  // library or the entry point is missing.
  DelayLoadedProc GetProc(const char* name);
  template <class F>
  F GetProcAs(const char* name) {
    return reinterpret_cast<F>(GetProc(name));
  }

  // Loads on first use; true when the library is there.
  bool IsLoaded();

  State GetState() const noexcept { return static_cast<State>(m_state.load(std::memory_order_acquire)); }

 private:
  bool Load();

  const char* m_name;
  std::atomic<const DelayLoadedProvider*> m_provider;
  std::atomic<int> m_state{kNotTried};
  std::mutex m_loadLock;
};

// One instance per library name.
extern CDelayLoadedLibrary g_libComdlg32;
extern CDelayLoadedLibrary g_libOleaut32;
extern CDelayLoadedLibrary g_libShell32;
extern CDelayLoadedLibrary g_libUrlmon;
extern CDelayLoadedLibrary g_libWininet;
extern CDelayLoadedLibrary g_libHlink;
extern CDelayLoadedLibrary g_libJScript;

// The module of "User32", loaded once.
CDelayLoadedLibrary& GetUser32();

// The instance for a library name (ASCII case-blind, a ".dll" ending
// ignored); null for a name this build knows nothing of, such as "vbscript"
// or "psapi".
CDelayLoadedLibrary* FindDelayLoadedLibrary(const char* name);

// The built-in availability test of "shell32" and "hlink": an executable
// xdg-open in one of the PATH folders.
bool IsShellOpenerPresent();
