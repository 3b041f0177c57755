// Real family trees (tests/data/gedcom/: public trees of 8 to 2,145 people
// and small cuts of them on which an arrangement once went wrong), imported
// as a user imports them and read as a reader reads the page: no label box
// or symbol on another, every link starting on its line, no line laid on
// another, and a page no wider than the tree needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>
#include <memory>
#include <sstream>
#include <map>
#include <string>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/PageObjects.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"
#include "objects/lines/ObjectColors.h"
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

// Where everything of the page stands: each object's kind, flags and
// position, a family's four line ends, a link's bends.
std::vector<std::string> Snapshot(CGlobal& doc) {
  std::vector<std::string> out;
  for (void* item : doc.DrawnObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    auto* drawn = object ? static_cast<CDrawObject*>(object->QueryKind(kKindDrawObject)) : nullptr;
    if (!drawn) continue;
    POINT at{};
    drawn->GetHandlePoint(at, -1);
    // Whether cached bounds are still valid is no part of where things stand.
    const uint32_t flags = drawn->GetFlags() & ~static_cast<uint32_t>(kDrawBoundsValid | kDrawLayoutValid);
    std::string line = std::to_string(drawn->GetTypeCode()) + " flags " + std::to_string(flags) + " at " +
                       std::to_string(at.x) + "," + std::to_string(at.y);
    if (drawn->GetTypeCode() == kTypeFamily) {
      POINT a[4];
      static_cast<CFamily*>(drawn)->GetAnchorPoints(a);
      for (const POINT& p : a) line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    } else if (drawn->GetTypeCode() == kTypePedigreeLink) {
      const PointList& bends = static_cast<CPedigreeLink*>(drawn)->Points();
      for (int32_t i = 0; i < bends.GetCount(); ++i)
        line.append(" ").append(std::to_string(bends.GetAt(i).x)).append(",").append(std::to_string(bends.GetAt(i).y));
    }
    out.push_back(std::move(line));
  }
  return out;
}

struct StepHost : IPageCommandHost {
  explicit StepHost(CGlobal& g) : global(g) {}
  bool IsReadOnlyRefused() override { return false; }
  void SelectObject(CDrawObject*) override {}
  void BeginTransaction(uint32_t id) override { global.History().BeginTransaction(u"step", id); }
  void EndTransaction() override { global.History().EndTransaction(nullptr); }
  IDrawDevice* MeasuringDevice() override { return device.get(); }
  CGlobal& global;
  std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(16, 16);
};

// The page is at most this many times as wide as its widest row of people
// with their labels side by side (the room the rows below need besides).
constexpr int64_t kWidthPerWidestRow = 3;

// The most crossings, the widest page, the most lines across names and the
// most people standing among another family's children each of these
// trees has been arranged into, what the layout gives today:
// a change that does worse on any of them is a step back. Links to people
// of other rows run round every name at right angles and so cross a few
// more lines than the straight ones that ran over names. Where both
// partners of a couple have brothers and sisters in their row and neither
// is the eldest or youngest, someone must stand among a family's children
// while each family keeps its order of birth.
struct Ceiling {
  const char* file;
  int64_t crossings, width, linesOnNames, partnersBetweenSiblings;
};
constexpr Ceiling kCeilings[] = {
    {"Lincoln+Family.ged", 0, 520, 0, 0},
    {"Hawaiian+Kings.ged", 84, 1850, 0, 5},
    // Its two records of one ID are two people, each in the families its
    // own lines name; the link of the Fujiwara daughter who married her
    // sister's son (K?my?) runs across five more lines since.
    {"Japanese+Imperial+Family.ged", 41, 910, 0, 3},
    {"EnglishTudorRoyalFamily.ged", 576, 6400, 0, 46},
    {"washington.ged", 63, 7710, 0, 51},
    {"US+Presidents+Trees+I.ged", 252, 12470, 0, 6},
};

TEST_P(RealTreeArranged, ReadsRightWithNoOneExemptedAndStaysWhenArrangedAgain) {
  std::unique_ptr<CGlobal> doc = Import(GetParam());
  ASSERT_TRUE(doc);
  const arrangecheck::Reading reading = arrangecheck::ReadPage(*doc, 0);
  std::printf("%s: %s", GetParam(), reading.Text().c_str());
  EXPECT_TRUE(reading.Clean()) << reading.Text();
  // No line runs across a name, and a person's links to several families
  // never lie on each other, on any tree.
  EXPECT_EQ(reading.linesOnNames, 0) << reading.Text();
  EXPECT_EQ(reading.ownLinksOnEachOther, 0) << reading.Text();
  // No child stands in a parent's row, where they read as a partner.
  EXPECT_EQ(reading.childrenInParentsRow, 0) << reading.Text();
  // Nor, on the small cuts, anyone between siblings where they read as one
  // more (a partner married in stands outside their partner's siblings).
  if (std::string(GetParam()).rfind("layout-cases/", 0) == 0) {
    EXPECT_EQ(reading.partnersBetweenSiblings, 0) << reading.Text();
  }
  EXPECT_LE(reading.width, kWidthPerWidestRow * reading.widestRow + 2000) << reading.Text();
  for (const Ceiling& ceiling : kCeilings)
    if (std::string(ceiling.file) == GetParam()) {
      EXPECT_LE(reading.crossings, ceiling.crossings) << reading.Text();
      EXPECT_LE(reading.width, ceiling.width) << reading.Text();
      EXPECT_LE(reading.linesOnNames, ceiling.linesOnNames) << reading.Text();
      EXPECT_LE(reading.partnersBetweenSiblings, ceiling.partnersBetweenSiblings) << reading.Text();
    }
  // The whole page as a picture, for a look.
  {
    std::string name;
    for (const char* c = GetParam(); *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
    RECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (void* item : doc->DrawnObjects()) {
      const RECT& b = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item))->GetBounds();
      all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
             std::max(all.bottom, b.bottom)};
    }
    const RECT area{all.left - 20, all.top - 20, all.right + 20, all.bottom + 20};
    doc->Colors().SetDefaults();
    EXPECT_TRUE(arrangecheck::DrawToPng(*doc, area, std::min(1.0, 4000.0 / (area.right - area.left)),
                                        std::string(ZQ_TEST_TMP_DIR) + "/arranged-" + name + ".png"));
    // Three places of the page at full size, as the view shows them.
    for (int place = 1; place <= 3; ++place) {
      const int32_t cx = all.left + (all.right - all.left) * place / 4;
      const int32_t cy = all.top + (all.bottom - all.top) * place / 4;
      const RECT part{cx - 800, cy - 500, cx + 800, cy + 500};
      EXPECT_TRUE(arrangecheck::DrawToPng(*doc, part, 1.0, std::string(ZQ_TEST_TMP_DIR) + "/arranged-" + name + "-at-" +
                                                               std::to_string(place) + ".png"));
    }
  }
  // The stricter reading of the tree's structure (rows of generations kept
  // apart) is reported, not required: loops in real trees put a person in
  // one row and their family's other people in another.
  const arrangecheck::Result structure = arrangecheck::CheckArrangedPage(*doc, 0);
  std::printf("  structure: %zu remarks, %d people on loops or in several families\n", structure.faults.size(),
              structure.exemptPeople);
  // Siblings of one row, though, stand in their family's order.
  for (const std::string& fault : structure.faults)
    EXPECT_EQ(fault.find("siblings out of order"), std::string::npos) << fault;
  // The page command (what Tools > AutoArrange > ZarqMap runs) on the tree
  // its import has just arranged moves nothing, bends nothing and flags
  // nothing.
  const std::vector<std::string> before = Snapshot(*doc);
  StepHost host(*doc);
  ASSERT_TRUE(AutoArrangePageCommand(*doc, host, 0));
  const std::vector<std::string> after = Snapshot(*doc);
  ASSERT_EQ(before.size(), after.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i] && changed++ < 4) ADD_FAILURE() << before[i] << "\n became " << after[i];
  EXPECT_EQ(changed, 0u) << "of " << before.size() << " objects changed when arranged again";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealTreeArranged,
    ::testing::Values("Sopranos.ged", "Lincoln+Family.ged", "Harry_Potter.ged", "shakespeare.ged", "bach.ged",
                      "Yuan+Dynasty.ged", "Hawaiian+Kings.ged", "Japanese+Imperial+Family.ged",
                      "EnglishTudorRoyalFamily.ged", "washington.ged", "US+Presidents+Trees+I.ged",
                      "layout-cases/spouses-stacked.ged", "layout-cases/grandparents-stacked.ged",
                      "layout-cases/spouse-link-misses-line.ged", "layout-cases/parentless-family-child-off-line.ged",
                      "layout-cases/child-of-two-generations-inverted.ged", "layout-cases/remarriage-chain-8.ged",
                      "layout-cases/remarriage-chain-16.ged", "layout-cases/parentless-spouse-between-sisters.ged",
                      "layout-cases/parentless-families-lines-cross.ged", "layout-cases/line-through-name-cousins.ged"),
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

// Couples whose partners both have brothers and sisters in their row stand
// as a chain: one family's children, the couple, the other family's
// children, each family in its order of birth, the partners facing each
// other where one is the youngest of theirs and the other the eldest; one
// married into two such families stands between them. Siblings without a
// birth date may stand in any order, so a partner among them goes to the
// side of their partner's family.
TEST(RealTreeArrangedChain, PartnersFromTwoFamiliesStandBetweenTheirBrothersAndSisters) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  struct ChainCase {
    const char* name;
    // "id sex year" each (year "-": no birth date); "parents : children"
    // each, the parents' ids first.
    std::vector<std::string> people, families;
  };
  const std::vector<std::string> elders = {"pa M 1770", "ma F 1772", "pb M 1771", "mb F 1773", "k M 1830",
                                           "j F 1832"};
  const std::vector<std::string> a = {"a1 M 1800", "a2 F 1801", "a3 M 1802"}, b = {"b1 F 1803", "b2 M 1804", "b3 F 1805"};
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = elders;
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  const ChainCase cases[] = {
      {"the youngest son marries the eldest daughter", with({}),
       {"pa ma : a1 a2 a3", "pb mb : b1 b2 b3", "a3 b1 : k"}},
      {"the eldest son marries the youngest daughter", with({}),
       {"pa ma : a1 a2 a3", "pb mb : b1 b2 b3", "a1 b3 : k"}},
      {"one man married into both families", with({"x M 1799"}),
       {"pa ma : a2 a1", "pb mb : b1 b3 b2", "x a2 : k", "x b1 : j"}},
      {"middle children without birth dates",
       {"pa M 1770", "ma F 1772", "pb M 1771", "mb F 1773", "k M 1830", "a1 M -", "a2 M -", "a3 M -", "b1 F -",
        "b2 F -", "b3 F -"},
       {"pa ma : a1 a2 a3", "pb mb : b1 b2 b3", "a2 b2 : k"}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> sexOf;
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    std::map<std::string, std::string> links;
    for (size_t f = 0; f < c.families.size(); ++f) {
      std::istringstream in(c.families[f]);
      std::string word;
      bool children = false;
      while (in >> word) {
        if (word == ":") children = true;
        else links[word] += (children ? "1 FAMC @F" : "1 FAMS @F") + std::to_string(f) + "@\n";
      }
    }
    for (const std::string& line : c.people) {
      std::istringstream in(line);
      std::string who, sex, year;
      in >> who >> sex >> year;
      sexOf[who] = sex;
      ged += "0 @I" + who + "@ INDI\n1 NAME " + who + " /Chain/\n1 SEX " + sex + "\n";
      if (year != "-") ged += "1 BIRT\n2 DATE " + year + "\n";
      ged += links[who];
    }
    for (size_t f = 0; f < c.families.size(); ++f) {
      std::istringstream in(c.families[f]);
      std::string word;
      bool children = false;
      ged += "0 @F" + std::to_string(f) + "@ FAM\n";
      while (in >> word) {
        if (word == ":") children = true;
        else if (children) ged += "1 CHIL @I" + word + "@\n";
        else ged += std::string(sexOf[word] == "M" ? "1 HUSB" : "1 WIFE") + " @I" + word + "@\n";
      }
    }
    ged += "0 TRLR\n";
    const std::string path = std::string(ZQ_TEST_TMP_DIR) + "/chain-" + std::to_string(&c - cases) + ".ged";
    {
      std::ofstream out(path, std::ios::binary);
      out << ged;
    }
    LogControl log;
    std::unique_ptr<CGlobal> doc = LoadDocumentFile(path.c_str(), &log, 0);
    ASSERT_TRUE(doc);
    const arrangecheck::Reading reading = arrangecheck::ReadPage(*doc, 0);
    EXPECT_TRUE(reading.ReadsRight()) << reading.Text();
    const arrangecheck::Result structure = arrangecheck::CheckArrangedPage(*doc, 0);
    EXPECT_TRUE(structure.faults.empty()) << structure.Text();
  }
}

// A line of descent through families of one parent (fathers, mothers, or
// each in turn, as lists of rulers give them) goes straight down: each
// child stands under its parent, and twelve generations are no wider than
// two.
TEST(RealTreeArrangedChain, ALineOfDescentThroughOneParentFamiliesGoesStraightDown) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  // The parents' genders, generation by generation, repeated.
  for (const std::string genders : {"M", "F", "MF"}) {
    SCOPED_TRACE(genders);
    const auto gender = [&genders](int g) {
      return genders[static_cast<size_t>(g) % genders.size()] == 'F' ? kGenderFemale : kGenderMale;
    };
    int64_t twoGenerations = 0;
    for (const int depth : {2, 12}) {
      CGlobal doc;
      const auto person = [&doc](int32_t gender, int g) {
        auto* p = new CIndividual;
        doc.AddToLists(p);
        p->SetNamePart(kNameItemFirst, ("Ruler " + std::to_string(g)).c_str());
        p->SetGender(gender);
        return p;
      };
      const auto link = [&doc](CNodeObject* p, CFamily* f, int32_t type) {
        auto* l = new CPedigreeLink;
        l->SetEnds(p, f, type);
        doc.AddToLists(l);
      };
      std::vector<std::pair<CIndividual*, CIndividual*>> descents;  // (parent, child)
      CIndividual* parent = person(gender(0), 0);
      for (int g = 1; g <= depth; ++g) {
        auto* f = new CFamily;
        doc.AddToLists(f);
        CIndividual* child = person(gender(g), g);
        link(parent, f, kLinkTypeParent);
        link(child, f, kLinkTypeBiological);
        descents.emplace_back(parent, child);
        parent = child;
      }
      AutoArrangePage(doc, 0, kArrangeImportOptions);
      const arrangecheck::Reading reading = arrangecheck::ReadPage(doc, 0);
      EXPECT_TRUE(reading.Clean()) << reading.Text();
      EXPECT_EQ(reading.crossings, 0) << reading.Text();
      for (const auto& [above, below] : descents) EXPECT_EQ(below->GetX(), above->GetX());
      if (depth == 2) twoGenerations = reading.width;
      else { EXPECT_LE(reading.width, twoGenerations + 10) << reading.Text(); }
    }
  }
}

// A couple over their one child, who stands at the end of their row
// beside a partner from outside, is not centred over the child out beyond
// the row below: the couple moves in as far as its line still reaches over
// the child, so the page is no wider than that row. Either way round.
TEST(RealTreeArrangedChain, ACoupleOverAChildAtTheRowsEndDoesNotStandOut) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  for (const bool childIsMan : {true, false}) {
    SCOPED_TRACE(childIsMan ? "a son" : "a daughter");
    CGlobal doc;
    const auto person = [&doc](int32_t gender, const char* name) {
      auto* p = new CIndividual;
      doc.AddToLists(p);
      p->SetNamePart(kNameItemFirst, name);
      p->SetGender(gender);
      return p;
    };
    const auto link = [&doc](CNodeObject* p, CFamily* f, int32_t type) {
      auto* l = new CPedigreeLink;
      l->SetEnds(p, f, type);
      doc.AddToLists(l);
    };
    const auto family = [&doc]() {
      auto* f = new CFamily;
      doc.AddToLists(f);
      return f;
    };
    CIndividual* father = person(kGenderMale, "Abel");
    CIndividual* mother = person(kGenderFemale, "Bess");
    CIndividual* child = person(childIsMan ? kGenderMale : kGenderFemale, "Carl");
    CIndividual* partner = person(childIsMan ? kGenderFemale : kGenderMale, "Dora");
    CFamily* parents = family();
    CFamily* couple = family();
    link(father, parents, kLinkTypeParent);
    link(mother, parents, kLinkTypeParent);
    link(child, parents, kLinkTypeBiological);
    link(child, couple, kLinkTypeParent);
    link(partner, couple, kLinkTypeParent);
    AutoArrangePage(doc, 0, kArrangeImportOptions);
    const arrangecheck::Reading reading = arrangecheck::ReadPage(doc, 0);
    EXPECT_TRUE(reading.Clean()) << reading.Text();
    EXPECT_EQ(reading.crossings, 0) << reading.Text();
    // The parent on the child's outer side stands over the child, the
    // other over the middle of the row below.
    const bool childRight = child->GetX() > partner->GetX();
    CIndividual* outer = (father->GetX() > mother->GetX()) == childRight ? father : mother;
    EXPECT_EQ(outer->GetX(), child->GetX()) << reading.Text();
    const int64_t rowBelow = static_cast<int64_t>(std::max(child->GetBounds().right, partner->GetBounds().right)) -
                             std::min(child->GetBounds().left, partner->GetBounds().left);
    EXPECT_LE(reading.width, rowBelow + 40) << reading.Text();
  }
}

// A generated family tree of 10,000 people (generations, spouses marrying
// in, some marrying twice) in a GEDCOM file is arranged by its import, not
// only put on a grid, and reads right.
TEST(RealTreeArrangedChain, AnImportArrangesTenThousandPeople) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  std::mt19937 random(62);
  std::vector<int> sex{1, 2};
  std::vector<std::pair<int, int>> couples{{0, 1}};
  std::vector<int> childOf{-1, -1};
  for (size_t next = 0; sex.size() < 10000 && next < couples.size(); ++next) {
    const int count = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < count && sex.size() < 10000; ++c) {
      const int child = static_cast<int>(sex.size());
      sex.push_back(1 + static_cast<int>(random() % 2));
      childOf.push_back(static_cast<int>(next));
      for (int marriage = 0; marriage < 2 && sex.size() < 10000 && random() % 10 < (marriage == 0 ? 7u : 1u);
           ++marriage) {
        const int spouse = static_cast<int>(sex.size());
        sex.push_back(3 - sex[static_cast<size_t>(child)]);
        childOf.push_back(-1);
        couples.emplace_back(child, spouse);
      }
    }
  }
  std::string text = "0 HEAD\n1 CHAR UTF-8\n";
  for (size_t i = 0; i < sex.size(); ++i) {
    text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Family/\n1 SEX " +
            (sex[i] == 1 ? "M" : "F") + "\n";
    if (childOf[i] >= 0) text += "1 FAMC @F" + std::to_string(childOf[i]) + "@\n";
  }
  std::vector<std::vector<size_t>> kids(couples.size());
  for (size_t i = 0; i < childOf.size(); ++i)
    if (childOf[i] >= 0) kids[static_cast<size_t>(childOf[i])].push_back(i);
  for (size_t f = 0; f < couples.size(); ++f) {
    auto [husband, wife] = couples[f];
    if (sex[static_cast<size_t>(husband)] != 1) std::swap(husband, wife);
    text += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(husband) + "@\n1 WIFE @I" +
            std::to_string(wife) + "@\n";
    for (size_t i : kids[f]) text += "1 CHIL @I" + std::to_string(i) + "@\n";
  }
  text += "0 TRLR\n";
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/ten-thousand.ged";
  std::ofstream(file, std::ios::binary) << text;
  LogControl log;
  std::unique_ptr<CGlobal> doc = LoadDocumentFile(file.c_str(), &log, 0);
  ASSERT_TRUE(doc);
  const arrangecheck::Reading reading = arrangecheck::ReadPage(*doc, 0);
  std::printf("10,000 people: %s", reading.Text().c_str());
  EXPECT_TRUE(reading.Clean()) << reading.Text();
  // Arranged in rows of generations, not on the grid of 200.
  EXPECT_LT(reading.height, 4000);
}

}  // namespace

namespace {

// The reading finds what it is written for: a tidy couple with two children
// beside a second couple, spoiled one way at a time.
TEST(RealTreeArrangedChain, TheReadingSeesWhatAReaderSees) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  struct Case {
    const char* what;
    int64_t arrangecheck::Reading::*count;
  };
  const Case cases[] = {{"a child moved onto its sibling's name", &arrangecheck::Reading::labelOverlaps},
                        {"a child's symbol onto its sibling's", &arrangecheck::Reading::symbolOverlaps},
                        {"a parent moved past the end of the line", &arrangecheck::Reading::linksOffLine},
                        {"the second couple's line laid on the first's", &arrangecheck::Reading::linesOnLines},
                        {"a woman of the second couple moved onto the first's line", &arrangecheck::Reading::linesOnNames}};
  for (size_t spoil = 0; spoil < std::size(cases); ++spoil) {
    SCOPED_TRACE(cases[spoil].what);
    CGlobal doc;
    const auto person = [&doc](int32_t gender, const char* name) {
      auto* p = new CIndividual;
      doc.AddToLists(p);
      p->SetNamePart(kNameItemFirst, name);
      p->SetGender(gender);
      return p;
    };
    const auto link = [&doc](CNodeObject* p, CFamily* f, int32_t type) {
      auto* l = new CPedigreeLink;
      l->SetEnds(p, f, type);
      doc.AddToLists(l);
    };
    CIndividual* father = person(kGenderMale, "Father");
    CIndividual* mother = person(kGenderFemale, "Mother");
    CIndividual* first = person(kGenderFemale, "First");
    CIndividual* second = person(kGenderMale, "Second");
    CIndividual* a = person(kGenderMale, "Other");
    CIndividual* b = person(kGenderFemale, "Another");
    auto* f = new CFamily;
    doc.AddToLists(f);
    auto* g = new CFamily;
    doc.AddToLists(g);
    link(father, f, kLinkTypeParent);
    link(mother, f, kLinkTypeParent);
    link(first, f, kLinkTypeBiological);
    link(second, f, kLinkTypeBiological);
    link(a, g, kLinkTypeParent);
    link(b, g, kLinkTypeParent);
    AutoArrangePage(doc, 0, kArrangeImportOptions);
    const arrangecheck::Reading tidy = arrangecheck::ReadPage(doc, 0);
    ASSERT_TRUE(tidy.Clean()) << tidy.Text();
    switch (spoil) {
      case 0:
        second->MoveBy(first->GetX() - second->GetX() + 20, 0);
        break;
      case 1:
        second->MoveBy(first->GetX() - second->GetX() + 4, 0);
        break;
      case 2:
        mother->MoveBy(f->GetRightEnd() - mother->GetX() + 30, 0);
        break;
      case 3: {
        POINT line[4];
        f->GetAnchorPoints(line);
        POINT other[4];
        g->GetAnchorPoints(other);
        const int32_t dx = line[0].x - other[0].x + 5, dy = line[0].y - other[0].y;
        for (CDrawObject* o : std::initializer_list<CDrawObject*>{a, b, g}) o->MoveBy(dx, dy);
        break;
      }
      case 4:
        b->MoveBy((f->GetLeftEnd() + f->GetRightEnd()) / 2 - b->GetX(), f->GetY() - b->GetY());
        break;
    }
    std::unique_ptr<IDrawDevice> device = CCairoDevice::CreateImage(16, 16);
    CDrawContext dc;
    dc.Init(DrawDocument{}, device.get(), nullptr);
    for (void* item : doc.DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item));
      object->InvalidateGeometry();
      object->UpdateLayout(dc);
    }
    const arrangecheck::Reading spoiled = arrangecheck::ReadPage(doc, 0);
    EXPECT_GT(spoiled.*(cases[spoil].count), 0) << spoiled.Text();
  }
}

}  // namespace

namespace {

// A GEDCOM file of unconnected trees: "deep" is a couple with six children
// of whom only the first has descendants, one child each for six more
// generations (wide at the top, one couple wide below), under `above`
// generations of one child each (narrow above its wide generation too);
// "small" is a couple with a child. Each family is given as (husband, wife,
// children).
std::unique_ptr<CGlobal> ImportTrees(bool deep, bool small, int above = 0) {
  struct Fam {
    int husband, wife;
    std::vector<int> children;
  };
  std::vector<int> sex;
  std::vector<Fam> families;
  const auto person = [&](int s) {
    sex.push_back(s);
    return static_cast<int>(sex.size()) - 1;
  };
  if (deep) {
    int heir = person(1);
    for (int g = 0; g < above; ++g) {
      families.push_back({heir, person(2), {person(1)}});
      heir = families.back().children.front();
    }
    Fam top{heir, person(2), {}};
    for (int c = 0; c < 6; ++c) top.children.push_back(person(1));
    families.push_back(top);
    heir = top.children.front();
    for (int g = 0; g < 6; ++g) {
      families.push_back({heir, person(2), {person(1)}});
      heir = families.back().children.front();
    }
  }
  if (small) families.push_back({person(1), person(2), {person(2)}});
  std::string text = "0 HEAD\n1 CHAR UTF-8\n";
  for (size_t i = 0; i < sex.size(); ++i)
    text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Someone" + std::to_string(i) + " /Apart/\n1 SEX " +
            (sex[i] == 1 ? "M" : "F") + "\n";
  for (size_t f = 0; f < families.size(); ++f) {
    text += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(families[f].husband) +
            "@\n1 WIFE @I" + std::to_string(families[f].wife) + "@\n";
    for (int c : families[f].children) text += "1 CHIL @I" + std::to_string(c) + "@\n";
  }
  text += "0 TRLR\n";
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/apart.ged";
  std::ofstream(file, std::ios::binary) << text;
  LogControl log;
  return LoadDocumentFile(file.c_str(), &log, 0);
}

}  // namespace

// A small tree beside a tree that is narrow in its lower generations moves
// into the room left there instead of standing beyond the large tree's
// widest row, and still touches nothing of it.
// Where the large tree's wide generation lies halfway down, beside the
// small tree's middle, the small tree stands higher or lower, beside the
// narrow generations.
TEST(RealTreeArrangedChain, ASmallTreeSitsInTheRoomBesideALargeOne) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  for (const int above : {0, 4}) {
    SCOPED_TRACE(above);
    std::unique_ptr<CGlobal> both = ImportTrees(true, true, above);
    std::unique_ptr<CGlobal> deep = ImportTrees(true, false, above);
    std::unique_ptr<CGlobal> small = ImportTrees(false, true);
    ASSERT_TRUE(both && deep && small);
    const arrangecheck::Reading reading = arrangecheck::ReadPage(*both, 0);
    const int64_t deepWidth = arrangecheck::ReadPage(*deep, 0).width;
    const int64_t smallWidth = arrangecheck::ReadPage(*small, 0).width;
    EXPECT_TRUE(reading.Clean()) << reading.Text();
    EXPECT_EQ(reading.crossings, 0) << reading.Text();
    EXPECT_LT(reading.width, deepWidth + smallWidth / 2) << reading.Text() << "deep tree alone " << deepWidth;
    // Arranging again leaves everything where it stands.
    const std::vector<std::string> before = Snapshot(*both);
    StepHost host(*both);
    ASSERT_TRUE(AutoArrangePageCommand(*both, host, 0));
    EXPECT_EQ(Snapshot(*both), before);
  }
}
