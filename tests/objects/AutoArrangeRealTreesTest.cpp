// Real family trees (tests/data/gedcom/: public trees of 8 to 2,145 people
// and small cuts of them on which an arrangement once went wrong), imported
// as a user imports them and read as a reader reads the page: no label box
// or symbol on another, every link starting on its line, no line laid on
// another, and a page no wider than the tree needs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/MessageLog.h"
#include "objects/AutoArrange.h"
#include "objects/DocumentHooks.h"
#include "support/TestPaths.h"
#include "tests/objects/ArrangedLayoutChecker.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TestSupport.h"

namespace {

class RealTreeArranged : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testsupport::PinDejaVuFonts();
    InstallDocumentModel();
  }
};

std::unique_ptr<CGlobal> Import(const std::string& name) {
  LogControl log;
  return LoadDocumentFile(testsupport::DataPath("gedcom/" + name).c_str(), &log, 0);
}

// The page is at most this many times as wide as its widest row of people
// with their labels side by side (the room the rows below need besides).
constexpr int64_t kWidthPerWidestRow = 3;

TEST_P(RealTreeArranged, ReadsRightWithNoOneExempted) {
  std::unique_ptr<CGlobal> doc = Import(GetParam());
  ASSERT_TRUE(doc);
  const arrangecheck::Reading reading = arrangecheck::ReadPage(*doc, 0);
  std::printf("%s: %s", GetParam(), reading.Text().c_str());
  EXPECT_TRUE(reading.Clean()) << reading.Text();
  EXPECT_LE(reading.width, kWidthPerWidestRow * reading.widestRow + 2000) << reading.Text();
  // The stricter reading of the tree's structure (siblings in birth order,
  // rows of generations kept apart) is reported, not required: loops and
  // marriages between sibling groups in real trees ask for orders that
  // cannot all hold at once.
  const arrangecheck::Result structure = arrangecheck::CheckArrangedPage(*doc, 0);
  std::printf("  structure: %zu remarks, %d people on loops or in several families\n", structure.faults.size(),
              structure.exemptPeople);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealTreeArranged,
    ::testing::Values("Sopranos.ged", "Lincoln+Family.ged", "Harry_Potter.ged", "shakespeare.ged", "bach.ged",
                      "Yuan+Dynasty.ged", "Hawaiian+Kings.ged", "Japanese+Imperial+Family.ged",
                      "EnglishTudorRoyalFamily.ged", "washington.ged", "US+Presidents+Trees+I.ged",
                      "layout-cases/spouses-stacked.ged", "layout-cases/grandparents-stacked.ged",
                      "layout-cases/spouse-link-misses-line.ged", "layout-cases/parentless-family-child-off-line.ged",
                      "layout-cases/child-of-two-generations-inverted.ged", "layout-cases/remarriage-chain-8.ged",
                      "layout-cases/remarriage-chain-16.ged"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      std::string name;
      for (const char* c = info.param; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// A chain of remarriages (A married B, B married C, ...) grows in width with
// the number of people, not faster.
TEST(RealTreeArrangedChain, RemarriageChainsGrowLinearly) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  std::unique_ptr<CGlobal> eight = Import("layout-cases/remarriage-chain-8.ged");
  std::unique_ptr<CGlobal> sixteen = Import("layout-cases/remarriage-chain-16.ged");
  ASSERT_TRUE(eight && sixteen);
  const int64_t w8 = arrangecheck::ReadPage(*eight, 0).width;
  const int64_t w16 = arrangecheck::ReadPage(*sixteen, 0).width;
  std::printf("remarriage chains: 8 people %lld wide, 16 people %lld wide\n", static_cast<long long>(w8),
              static_cast<long long>(w16));
  EXPECT_LE(w16, 2 * w8 + 400);
}

}  // namespace
