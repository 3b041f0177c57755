#pragma once
// The memory watch: how much memory the program may still use, so that the
// picture caches stay within it. The application timer runs the
// housekeeping; picture loaders on other threads read the figures (they are
// atomic) and reserve memory for the images they are about to make.
//
// The figures come from /proc/meminfo: MemAvailable is the free physical
// memory, swap stands for the page file. Of the page file, the program
// counts an allowance of "Memory.PageFilePercent" (0-1000, default 300)
// percent of the physical memory, at most the whole page file and at least
// what is in use:
//   usable free = free physical + allowance - page file in use
//   percentage free = usable free x 100 / (physical + allowance)
//   threshold = (physical + allowance) / 10, at most 4000 KB
// and memory is low while the usable free memory is below the threshold.
// All sizes are in KB.

#include <cstdint>
#include <string>

struct MemoryFigures {
  int64_t totalPhysical = 0;
  int64_t freePhysical = 0;
  int64_t totalPageFile = 0;
  int64_t freePageFile = 0;
};

// Reads the figures from a meminfo file; false (figures untouched) when it
// lacks MemTotal or cannot be read. MemAvailable is taken when present,
// else MemFree + Buffers + Cached.
bool ReadMemoryFigures(const char* path, MemoryFigures& out);
// The file the watch reads ("/proc/meminfo"); tests point it elsewhere.
void SetMemoryInfoPath(const std::string& path);
// The settings of the watch (the application reads them at start-up).
void SetMemoryWatchSettings(int32_t pageFilePercent, bool displayDebugInfo);
void LoadMemoryWatchSettings();

// Reads the figures and recomputes the usable memory, its percentage, the
// threshold and the low flag.
void UpdateMemoryStatus();
bool IsMemoryLow();
int64_t GetUsableFreeMemory();
int32_t GetMemoryPercentFree();
int64_t GetLowMemoryThreshold();
// "Memory Status: %d%% Free [...]" for the status bar.
std::u16string FormatMemoryStatus();
// Where the status text goes when "Memory.DisplayDebugInfo" is set.
using MemoryStatusSink = void (*)(const std::u16string& text);
void SetMemoryStatusSink(MemoryStatusSink sink);

// Charges count x size bytes (an image's pixels, 4 bytes each: count x size
// / 256 KB) against the usable memory; false, and memory low, when that
// leaves less than the threshold.
bool ReserveMemory(uint64_t count, uint64_t size);
// Waits in steps of 100 ms while memory is low: true as soon as it is not,
// false when the time ran out.
bool WaitForMemory(uint32_t milliseconds);

// The application timer's housekeeping: when memory is short, trims the
// images not used for a while and the off-screen buffer. The age (in the
// image cache's ticks) is 1 when memory is low or under 6% is free;
// otherwise nothing is trimmed while the free physical memory exceeds the
// threshold by more than 1024 KB, else the age is 1000, or above 10% free
// 10000 (under 26%) or 100000. A trim waits until that many ticks have
// passed since the last one (or the tick counter went back).
void MemoryHousekeeping();
void SuspendMemoryHousekeeping();
void ResumeMemoryHousekeeping();
// The age the housekeeping would trim with for these figures; 0: none.
uint32_t HousekeepingTrimAge(bool low, int32_t percentFree, int64_t freePhysical, int64_t threshold);

// Installs the watch as the picture loaders' low-memory probe.
void InstallMemoryWatch();
