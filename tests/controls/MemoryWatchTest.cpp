// The memory watch over fake meminfo files: the usable memory, the low flag,
// reservations, the wait and when the housekeeping trims.
#include "controls/MemoryWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "objects/pictures/PictureCache.h"
#include "support/TestSupport.h"

namespace {

class MemoryWatch : public ::testing::Test {
 protected:
  void TearDown() override {
    SetMemoryInfoPath("/proc/meminfo");
    SetMemoryWatchSettings(300, false);
    SetMemoryStatusSink(nullptr);
    UpdateMemoryStatus();
  }
  // A meminfo file with these figures (KB); returns its path, in use.
  std::string Fake(long long total, long long available, long long swapTotal, long long swapFree,
                   bool withAvailable = true) {
    const std::string path = dir.path() + "/meminfo" + std::to_string(++files);
    std::ofstream out(path);
    out << "MemTotal:       " << total << " kB\n"
        << "MemFree:        " << available / 2 << " kB\n";
    if (withAvailable) out << "MemAvailable:   " << available << " kB\n";
    out << "Buffers:        " << available / 4 << " kB\n"
        << "Cached:         " << available / 4 << " kB\n"
        << "SwapCached:            0 kB\n"
        << "SwapTotal:      " << swapTotal << " kB\n"
        << "SwapFree:       " << swapFree << " kB\n"
        << "HugePages_Total:       0\n";
    out.close();
    SetMemoryInfoPath(path);
    return path;
  }
  testsupport::TempDir dir;
  int files = 0;
};

TEST_F(MemoryWatch, UsableMemoryCountsAnAllowanceOfThePageFile) {
  struct Case {
    int32_t percent;
    long long total, available, swapTotal, swapFree;
    int64_t usable;
    int32_t percentFree;
    int64_t threshold;
    bool low;
  };
  const Case cases[] = {
      // 0%: only free physical memory counts (no swap in use).
      {0, 8000000, 2000000, 4000000, 4000000, 2000000, 25, 4000, false},
      // 300% of 8 GB is capped at the whole page file (4 GB).
      {300, 8000000, 2000000, 4000000, 4000000, 6000000, 50, 4000, false},
      // At least the page file in use: 0% but 1 GB swapped.
      {0, 8000000, 2000000, 4000000, 3000000, 2000000, 22, 4000, false},
      // A small machine: the threshold is a tenth, and memory is low.
      {0, 30000, 2000, 0, 0, 2000, 6, 3000, true},
  };
  for (const Case& c : cases) {
    SetMemoryWatchSettings(c.percent, false);
    Fake(c.total, c.available, c.swapTotal, c.swapFree);
    UpdateMemoryStatus();
    EXPECT_EQ(GetUsableFreeMemory(), c.usable) << c.percent << "% of " << c.total;
    EXPECT_EQ(GetMemoryPercentFree(), c.percentFree);
    EXPECT_EQ(GetLowMemoryThreshold(), c.threshold);
    EXPECT_EQ(IsMemoryLow(), c.low);
  }
  // Without MemAvailable, the free, buffered and cached memory.
  SetMemoryWatchSettings(0, false);
  Fake(8000000, 2000000, 0, 0, false);
  UpdateMemoryStatus();
  EXPECT_EQ(GetUsableFreeMemory(), 2000000);
  SetMemoryWatchSettings(5000, false);  // outside 0..1000: the setting stays
  Fake(1000000, 500000, 1000000, 1000000);
  UpdateMemoryStatus();
  EXPECT_EQ(GetUsableFreeMemory(), 500000) << "still 0%";
}

TEST_F(MemoryWatch, BadFilesLeaveTheLastFigures) {
  SetMemoryWatchSettings(0, false);
  Fake(8000000, 3000000, 0, 0);
  UpdateMemoryStatus();
  const int64_t before = GetUsableFreeMemory();
  SetMemoryInfoPath(dir.path() + "/missing");
  UpdateMemoryStatus();
  EXPECT_EQ(GetUsableFreeMemory(), before);
  const std::string garbage = dir.path() + "/garbage";
  std::ofstream(garbage) << "MemTotal: lots\nMemAvailable: -5 kB\n\xFF\xFE\n";
  SetMemoryInfoPath(garbage);
  UpdateMemoryStatus();
  EXPECT_EQ(GetUsableFreeMemory(), before);
  MemoryFigures figures;
  EXPECT_FALSE(ReadMemoryFigures(garbage.c_str(), figures));
}

TEST_F(MemoryWatch, ReservationsChargeImagesIn64Bits) {
  SetMemoryWatchSettings(0, false);
  Fake(8000000, 100000, 0, 0);
  UpdateMemoryStatus();
  EXPECT_TRUE(ReserveMemory(1000, 1000));  // a megapixel: 3906 KB
  EXPECT_EQ(GetUsableFreeMemory(), 100000 - 1000 * 1000 / 256);
  EXPECT_FALSE(IsMemoryLow());
  // 100000 x 100000 pixels would wrap in 32 bits to a small charge.
  EXPECT_FALSE(ReserveMemory(100000, 100000));
  EXPECT_TRUE(IsMemoryLow());
  EXPECT_FALSE(ReserveMemory(UINT64_MAX, UINT64_MAX)) << "no overflow either";
  UpdateMemoryStatus();
  EXPECT_FALSE(IsMemoryLow()) << "the next update measures again";
}

TEST_F(MemoryWatch, WaitingEndsWhenMemoryComesBackOrTheTimeRunsOut) {
  SetMemoryWatchSettings(0, false);
  Fake(30000, 1000, 0, 0);
  UpdateMemoryStatus();
  ASSERT_TRUE(IsMemoryLow());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForMemory(250));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  Fake(30000, 20000, 0, 0);
  EXPECT_TRUE(WaitForMemory(5000));
  EXPECT_TRUE(WaitForMemory(0)) << "not low: at once";
}

TEST_F(MemoryWatch, TheTrimAgeAndTheStatusLine) {
  EXPECT_EQ(HousekeepingTrimAge(true, 50, 100000, 4000), 1u);
  EXPECT_EQ(HousekeepingTrimAge(false, 5, 100000, 4000), 1u);
  EXPECT_EQ(HousekeepingTrimAge(false, 50, 5025, 4000), 0u) << "physical memory to spare";
  EXPECT_EQ(HousekeepingTrimAge(false, 8, 5024, 4000), 1000u);
  EXPECT_EQ(HousekeepingTrimAge(false, 10, 4000, 4000), 1000u);
  EXPECT_EQ(HousekeepingTrimAge(false, 11, 4000, 4000), 10000u);
  EXPECT_EQ(HousekeepingTrimAge(false, 26, 4000, 4000), 100000u);

  static std::u16string shown;
  SetMemoryStatusSink([](const std::u16string& text) { shown = text; });
  SetMemoryWatchSettings(100, true);
  Fake(1000000, 400000, 2000000, 1500000);
  UpdateMemoryStatus();
  // Allowance 1000000 (100%), 500000 in use: usable 900000 of 2000000.
  EXPECT_EQ(shown, u"Memory Status: 45% Free [TotalFree=900000/2000000 KB, PhysicalFree=400000/1000000, "
                   u"PageFileFree=500000/1000000]");
  EXPECT_EQ(SetLowMemoryProbe(nullptr), &IsMemoryLow) << "installed as the picture loaders' probe";
  SetLowMemoryProbe(&IsMemoryLow);

  // Suspended housekeeping does nothing, not even measure.
  SuspendMemoryHousekeeping();
  Fake(30000, 1000, 0, 0);
  MemoryHousekeeping();
  EXPECT_FALSE(IsMemoryLow());
  ResumeMemoryHousekeeping();
  MemoryHousekeeping();
  EXPECT_TRUE(IsMemoryLow());
}

}  // namespace
