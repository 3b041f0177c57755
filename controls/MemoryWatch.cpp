/*
 * Reads the system's memory figures, works out how much the program may still use, and trims the
 * image caches when that runs short. UpdateMemoryStatus turns the file's numbers into atomics,
 * which the query functions, ReserveMemory and the housekeeping read without a lock. Reservations
 * lower the stored figure between updates, and the next update replaces it with a measured one.
 * Amounts from the file are in KB.
 */
#include "controls/MemoryWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "foundation/drawing/DrawContext.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/ImageCache.h"
#include "objects/pictures/PictureCache.h"

namespace {

// Guards g_infoPath alone; the other shared values are atomics.
std::mutex g_pathLock;
std::string g_infoPath = "/proc/meminfo";

std::atomic<int32_t> g_pageFilePercent{300};
std::atomic<bool> g_displayDebugInfo{false};
std::atomic<MemoryStatusSink> g_statusSink{nullptr};

// The figures of the last update, read by other threads without a lock.
std::atomic<int64_t> g_usableFree{INT64_MAX / 4};
// Until the first successful update memory counts as plentiful, so nothing is refused or trimmed
// for lack of figures.
std::atomic<int32_t> g_percentFree{100};
std::atomic<int64_t> g_threshold{4000};
std::atomic<bool> g_low{false};
std::atomic<int64_t> g_totalPhysical{0}, g_freePhysical{0}, g_totalPageFile{0}, g_freePageFile{0};
std::atomic<int64_t> g_allowance{0};
std::atomic<int> g_suspended{0};
std::atomic<uint32_t> g_lastTrim{0};

}  // namespace

// Takes lines such as "MemTotal: 8000 kB", giving key "MemTotal" and value 8000; lines without a
// colon or a usable number are skipped. On failure, out is left untouched.
bool ReadMemoryFigures(const char* path, MemoryFigures& out) {
  std::ifstream file(path ? path : "");
  if (!file) return false;
  int64_t total = -1, available = -1, free = 0, buffers = 0, cached = 0, swapTotal = 0, swapFree = 0;
  std::string line;
  while (std::getline(file, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    long long value = 0;
    if (std::sscanf(line.c_str() + colon + 1, "%lld", &value) != 1 || value < 0) continue;
    if (key == "MemTotal") total = value;
    else if (key == "MemAvailable") available = value;
    else if (key == "MemFree") free = value;
    else if (key == "Buffers") buffers = value;
    else if (key == "Cached") cached = value;
    else if (key == "SwapTotal") swapTotal = value;
    else if (key == "SwapFree") swapFree = value;
  }
  if (total <= 0) return false;
  out.totalPhysical = total;
  // Kernels that do not report MemAvailable get an estimate: 500 free, 100 buffers and 400 cached
  // give 1000. The cap keeps free from exceeding total.
  out.freePhysical = std::min(total, available >= 0 ? available : free + buffers + cached);
  out.totalPageFile = swapTotal;
  out.freePageFile = std::min(swapTotal, swapFree);
  return true;
}

void SetMemoryInfoPath(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_pathLock);
  g_infoPath = path;
}

void SetMemoryWatchSettings(int32_t pageFilePercent, bool displayDebugInfo) {
  // A percentage outside the range keeps the current one, while the debug flag is still taken.
  if (pageFilePercent >= 0 && pageFilePercent <= 1000) g_pageFilePercent = pageFilePercent;
  g_displayDebugInfo = displayDebugInfo;
}

void LoadMemoryWatchSettings() {
  uint32_t percent = 300, debug = 0;
  if (HKEY key = GetSettingsKey(false)) {
    // A stored percentage outside 0..1000 keeps the default.
    if (!RegReadDwordInRange(key, "Memory.PageFilePercent", percent, 0, 1000)) percent = 300;
    RegReadDword(key, "Memory.DisplayDebugInfo", debug);
    RegCloseKey(key);
  }
  SetMemoryWatchSettings(static_cast<int32_t>(percent), debug != 0);
}

void UpdateMemoryStatus() {
  MemoryFigures f;
  std::string path;
  {
    // Held just for the copy, so reading the file does not block SetMemoryInfoPath.
    std::lock_guard<std::mutex> hold(g_pathLock);
    path = g_infoPath;
  }
  if (!ReadMemoryFigures(path.c_str(), f)) return;  // the last figures stay
  const int64_t inUse = f.totalPageFile - f.freePageFile;
  int64_t allowance = f.totalPhysical * g_pageFilePercent.load() / 100;
  // With 8000 physical (2000 free), 4000 swap (3000 free) and 300 percent, the allowance is 24000,
  // cut to 4000. It never drops below the swap in use, so the swap share of usable cannot be
  // negative.
  allowance = std::max(std::min(allowance, f.totalPageFile), inUse);
  const int64_t usable = f.freePhysical + allowance - inUse;
  const int64_t base = f.totalPhysical + allowance;
  // Continuing the example: usable is 2000 + 4000 - 1000 = 5000 of a base of 12000, so 41 percent
  // is free and the threshold is 1200. Above a base of 40000 it stays at 4000.
  const int64_t threshold = std::min<int64_t>(base / 10, 4000);
  g_totalPhysical = f.totalPhysical;
  g_freePhysical = f.freePhysical;
  g_totalPageFile = f.totalPageFile;
  g_freePageFile = f.freePageFile;
  g_allowance = allowance;
  g_usableFree = usable;
  g_percentFree = static_cast<int32_t>(base > 0 ? usable * 100 / base : 0);
  g_threshold = threshold;
  g_low = usable < threshold;
  if (g_displayDebugInfo)
    if (MemoryStatusSink sink = g_statusSink.load()) sink(FormatMemoryStatus());
}

bool IsMemoryLow() { return g_low.load(); }
int64_t GetUsableFreeMemory() { return g_usableFree.load(); }
int32_t GetMemoryPercentFree() { return g_percentFree.load(); }
int64_t GetLowMemoryThreshold() { return g_threshold.load(); }

std::u16string FormatMemoryStatus() {
  const int64_t allowance = g_allowance.load();
  const int64_t inUse = g_totalPageFile.load() - g_freePageFile.load();
  char text[256];
  std::snprintf(text, sizeof text,
                "Memory Status: %d%% Free [TotalFree=%lld/%lld KB, PhysicalFree=%lld/%lld, PageFileFree=%lld/%lld]",
                g_percentFree.load(), static_cast<long long>(g_usableFree.load()),
                static_cast<long long>(g_totalPhysical.load() + allowance), static_cast<long long>(g_freePhysical.load()),
                static_cast<long long>(g_totalPhysical.load()), static_cast<long long>(allowance - inUse),
                static_cast<long long>(allowance));
  return Utf8ToU16(text);
}

void SetMemoryStatusSink(MemoryStatusSink sink) { g_statusSink = sink; }

// Charges count * size / 256 against the usable figure, so 1000 items of 1024 cost 4000. A false
// result does not take the charge back; it stands until the next update.
bool ReserveMemory(uint64_t count, uint64_t size) {
  // In 64 bits: a large image must not wrap to a small charge.
  const uint64_t kb = count > 0 && size > UINT64_MAX / count ? UINT64_MAX / 256 : count * size / 256;
  const int64_t charge = static_cast<int64_t>(std::min<uint64_t>(kb, INT64_MAX / 4));
  // Saturating, so that any number of huge charges cannot wrap around.
  int64_t current = g_usableFree.load();
  int64_t left = 0;
  // A failed exchange reloads current and left is worked out again, so charges made by several
  // threads at once all count.
  do {
    left = std::max(current - charge, INT64_MIN / 2);
  } while (!g_usableFree.compare_exchange_weak(current, left));
  if (left < g_threshold.load()) {
    g_low = true;
    return false;
  }
  return true;
}

// Blocks the calling thread, measuring again every 100 ms. With 0 it only reports the present
// state.
bool WaitForMemory(uint32_t milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (!IsMemoryLow()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    UpdateMemoryStatus();
  }
}

// Gives the age to trim by, 0 for no trim. When physical memory is short, 8 percent free gives
// 1000, 20 gives 10000 and 50 gives 100000.
uint32_t HousekeepingTrimAge(bool low, int32_t percentFree, int64_t freePhysical, int64_t threshold) {
  if (low || percentFree < 6) return 1;
  if (freePhysical > threshold + 1024) return 0;
  if (percentFree > 10) return percentFree < 26 ? 10000 : 100000;
  return 1000;
}

void MemoryHousekeeping() {
  if (g_suspended.load() > 0) return;
  UpdateMemoryStatus();
  const uint32_t age = HousekeepingTrimAge(g_low.load(), g_percentFree.load(), g_freePhysical.load(), g_threshold.load());
  if (age == 0) return;
  const uint32_t now = GetImageCacheTick();
  const uint32_t last = g_lastTrim.load();
  // The age is also the least gap between trims: at age 10000 and a last trim at 50000, tick 55000
  // is skipped and 60000 trims. A tick below the last one, as after a wrap, does not hold trimming
  // back.
  if (now - last < age && now >= last) return;
  g_lastTrim = now;
  // The pictures' images live in the image cache: one trim serves both.
  TrimImageCache(age);
  ThreadOffscreenDC().Trim(age);
  // Measured again so that the stored figures include what the trim released.
  UpdateMemoryStatus();
}

// Suspensions are counted, so two calls need two resumes before housekeeping runs again.
void SuspendMemoryHousekeeping() { ++g_suspended; }
void ResumeMemoryHousekeeping() {
  if (g_suspended.load() > 0) --g_suspended;
}

// The probe only reads the stored flag, so asking it costs no file access.
void InstallMemoryWatch() { SetLowMemoryProbe(&IsMemoryLow); }
