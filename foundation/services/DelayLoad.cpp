/*
 * Answers whether an optional library is on offer and finds its entry points in a provider's
 * table. GetProc and IsLoaded both go through Load, which settles the state once as loaded or
 * failed. Replacing a provider after that changes the table GetProc searches, but not the settled
 * state. Providers and their tables are held by pointer, so they must outlive their use.
 */
#include "foundation/services/DelayLoad.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

void CDelayLoadedLibrary::SetProvider(const DelayLoadedProvider* provider) noexcept {
  m_provider.store(provider, std::memory_order_release);
}

bool CDelayLoadedLibrary::Load() {
  const int state = m_state.load(std::memory_order_acquire);
  // A settled state never changes again, so later calls return here without taking the lock.
  if (state != kNotTried) return state == kLoaded;
  // Workers may ask at the same time as the main thread: the test runs once.
  std::lock_guard<std::mutex> lock(m_loadLock);
  // Threads that waited for the lock find the state settled by the first one and skip the test.
  if (m_state.load(std::memory_order_relaxed) == kNotTried) {
    const DelayLoadedProvider* provider = m_provider.load(std::memory_order_acquire);
    // The availability test runs with m_loadLock held, so it must not ask this same library.
    const bool ok = provider && (!provider->isAvailable || provider->isAvailable());
    m_state.store(ok ? kLoaded : kFailed, std::memory_order_release);
  }
  return m_state.load(std::memory_order_relaxed) == kLoaded;
}

bool CDelayLoadedLibrary::IsLoaded() { return Load(); }

DelayLoadedProc CDelayLoadedLibrary::GetProc(const char* name) {
  if (!name || !Load()) return nullptr;
  // The provider is read afresh; if it was removed after loading, this gives null while IsLoaded
  // stays true.
  const DelayLoadedProvider* provider = m_provider.load(std::memory_order_acquire);
  if (!provider || !provider->exports) return nullptr;
  for (int32_t i = 0; i < provider->exportCount; ++i) {
    const DelayLoadedExport& e = provider->exports[i];
    if (e.name && std::strcmp(e.name, name) == 0) return e.proc;
  }
  return nullptr;
}

bool IsShellOpenerPresent() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view folders(path);
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    // For "/usr/bin:/bin" the colon is at 8: the folder is "/usr/bin" and "/bin" remains. The next
    // pass finds no colon, takes all of "/bin" and leaves nothing, which ends the loop.
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    // With an error code, a missing or unreadable folder is skipped instead of throwing.
    std::error_code ec;
    const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-open";
    const std::filesystem::file_status status = std::filesystem::status(candidate, ec);
    if (ec || !std::filesystem::is_regular_file(status)) continue;
    using std::filesystem::perms;
    // One execute bit of any class is enough; whether this user holds it is not checked.
    if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none)
      return true;
  }
  return false;
}

namespace {

// The shell's features stand on xdg-open until the controls add their
// entry points.
constexpr DelayLoadedProvider kShellOpenerProvider{&IsShellOpenerPresent, nullptr, 0};

}  // namespace

// Constant initialization makes these objects usable from other static initializers, whatever
// their order.
constinit CDelayLoadedLibrary g_libComdlg32("comdlg32");
constinit CDelayLoadedLibrary g_libOleaut32("oleaut32");
constinit CDelayLoadedLibrary g_libShell32("shell32", &kShellOpenerProvider);
constinit CDelayLoadedLibrary g_libUrlmon("urlmon");
constinit CDelayLoadedLibrary g_libWininet("wininet");
constinit CDelayLoadedLibrary g_libHlink("hlink", &kShellOpenerProvider);
constinit CDelayLoadedLibrary g_libJScript("jscript");

namespace {
constinit CDelayLoadedLibrary g_libUser32("user32");
}

CDelayLoadedLibrary& GetUser32() { return g_libUser32; }

CDelayLoadedLibrary* FindDelayLoadedLibrary(const char* name) {
  if (!name) return nullptr;
  std::string_view wanted(name);
  if (wanted.size() > 4) {
    const std::string_view ending = wanted.substr(wanted.size() - 4);
    if ((ending[0] == '.') && (ending[1] | 0x20) == 'd' && (ending[2] | 0x20) == 'l' && (ending[3] | 0x20) == 'l')
      wanted.remove_suffix(4);
  }
  // A new library object must be added to this list, or lookup by name will not find it.
  CDelayLoadedLibrary* const all[] = {&g_libComdlg32, &g_libOleaut32, &g_libShell32, &g_libUrlmon,
                                      &g_libWininet,  &g_libHlink,    &g_libJScript,  &g_libUser32};
  for (CDelayLoadedLibrary* library : all) {
    const std::string_view known(library->GetName());
    if (known.size() != wanted.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < known.size() && equal; ++i) {
      char c = wanted[i];
      // Only the wanted name is lowered, so the names given to the constructors must be in lower
      // case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      equal = c == known[i];
    }
    if (equal) return library;
  }
  return nullptr;
}
