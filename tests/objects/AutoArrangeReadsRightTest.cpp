// Arranged trees read as a reader expects (ArrangedLayoutChecker.h): real
// GEDCOM files as an import arranges them, measured through Pango, and
// generated trees and hostile graphs measured with letters of fixed width.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/MessageLog.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/drawing/DrawContext.h"
#include "objects/AutoArrange.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"
#include "support/TestPaths.h"
#include "tests/objects/ArrangedLayoutChecker.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TestSupport.h"

namespace {

class ArrangeReadsRight : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testsupport::PinDejaVuFonts();
    InstallDocumentModel();
  }
};

// Several marriages of men and women, half-siblings, spouses marrying in,
// single parents, childless couples, people without families, children
// listed out of birth order and some without a birth date.
TEST_P(ArrangeReadsRight, AnImportedFile) {
  LogControl log;
  std::unique_ptr<CGlobal> doc =
      LoadDocumentFile(testsupport::DataPath(std::string("document/") + GetParam()).c_str(), &log, 0);
  ASSERT_TRUE(doc);
  const arrangecheck::Result result = arrangecheck::CheckArrangedPage(*doc, 0);
  EXPECT_EQ(result.exemptPeople, 0) << "these files hold no loops nor children of two families";
  EXPECT_TRUE(result.faults.empty()) << result.faults.size() << " faults:\n" << result.Text();
}

INSTANTIATE_TEST_SUITE_P(Gedcom, ArrangeReadsRight,
                         ::testing::Values("tree200.ged", "remarriages.ged", "halfsiblings.ged", "family.ged"));

using testsupport::RecordingDevice;
std::unique_ptr<IDrawDevice> FixedWidth() { return std::make_unique<RecordingDevice>(); }

class ArrangeReadsRightGenerated : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDocumentModel();
    previous = SetArrangeMeasurer(FixedWidth);
  }
  void TearDown() override { SetArrangeMeasurer(previous); }
  ArrangeMeasurerFactory previous = nullptr;

  struct Doc {
    CGlobal doc;
    CIndividual* Person(int32_t gender, int32_t x = 0, int32_t y = 0, const char* first = "P") {
      auto* p = new CIndividual;
      doc.AddToLists(p);
      p->SetNamePart(kNameItemFirst, first);
      p->SetGender(gender);
      p->MoveTo(x, y);
      return p;
    }
    CFamily* Family(int32_t x = 0, int32_t y = 0) {
      auto* f = new CFamily;
      doc.AddToLists(f);
      f->MoveTo(x, y);
      return f;
    }
    void Link(CNodeObject* p, CFamily* f, int32_t type) {
      auto* l = new CPedigreeLink;
      l->SetEnds(p, f, type);
      doc.AddToLists(l);
    }
  };
};

// Trees as genealogies hold them: generations, spouses marrying in, people
// married two or three times (men and women), children without families.
TEST_F(ArrangeReadsRightGenerated, FamilyTrees) {
  std::mt19937 random(52122);
  int64_t misread = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    const bool remarriages = round >= 60;
    Doc t;
    std::vector<CIndividual*> persons;
    std::vector<CFamily*> open;
    const auto person = [&](int32_t gender) {
      persons.push_back(t.Person(gender));
      return persons.back();
    };
    const auto marry = [&](CIndividual* a, CIndividual* b) {
      CFamily* f = t.Family();
      t.Link(a, f, kLinkTypeParent);
      t.Link(b, f, kLinkTypeParent);
      open.push_back(f);
    };
    const int size = 10 + static_cast<int>(random() % 120);
    marry(person(kGenderMale), person(kGenderFemale));
    for (size_t next = 0; static_cast<int>(persons.size()) < size && next < open.size(); ++next) {
      const int count = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < count; ++c) {
        const int32_t gender = 1 + static_cast<int32_t>(random() % 2);
        CIndividual* child = person(gender);
        t.Link(child, open[next], kLinkTypeBiological);
        if (random() % 10 < 7) {
          marry(child, person(3 - gender));
          for (int again = 0; remarriages && again < 2 && random() % 4 == 0; ++again) marry(child, person(3 - gender));
        }
      }
    }
    AutoArrangePage(t.doc, 0, kArrangeImportOptions);
    const arrangecheck::Result result = arrangecheck::CheckArrangedPage(t.doc, 0);
    EXPECT_EQ(result.exemptPeople, 0);
    EXPECT_TRUE(result.faults.empty()) << result.faults.size() << " faults:\n" << result.Text();
    const arrangecheck::Reading reading = arrangecheck::ReadPage(t.doc, 0);
    EXPECT_TRUE(reading.Clean()) << reading.Text();
    // No line across a name, no person's links on each other.
    EXPECT_EQ(reading.linesOnNames, 0) << reading.Text();
    EXPECT_EQ(reading.ownLinksOnEachOther, 0) << reading.Text();
    EXPECT_EQ(reading.childrenInParentsRow, 0) << reading.Text();
    misread += reading.partnersBetweenSiblings;
    if (HasFailure()) break;
  }
  std::printf("generated trees: %lld people standing between siblings where a reader takes them for one more\n",
              static_cast<long long>(misread));
  // What is left: siblings whose partners are themselves children of the
  // row's families, both orders of which cannot be kept.
  EXPECT_LE(misread, 20);
}

// Hostile graphs: a person their own ancestor, a person parent and child of
// one family, children of several families, families without parents or
// without children, empty names. The people the rules cannot place in one
// spot are exempted by the checker; everything else must read right, but
// for what a family placed only once no family could progress otherwise
// (its neighbours' own families still open) may leave: a child a later
// group move took off its family's children line. Those are counted and
// kept to the count left.
constexpr size_t kHostileFaultsLeft = 4;
// Read with no one exempted, one graph of the 40 has two links on a stretch
// of each other: a person linked twice to one family (as a parent and as a
// child of it) stands in a row its other links cannot all reach cleanly.
constexpr int64_t kHostileUnreadLeft = 2;
TEST_F(ArrangeReadsRightGenerated, HostileGraphs) {
  std::mt19937 random(20261213);
  int64_t acrossNames = 0;
  int32_t exempted = 0;
  size_t faults = 0;
  int64_t unread = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Doc t;
    std::vector<CIndividual*> persons;
    std::vector<CFamily*> families;
    const int people = 5 + static_cast<int>(random() % 60);
    const int groups = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < people; ++i)
      persons.push_back(t.Person(static_cast<int32_t>(random() % 4), static_cast<int32_t>(random() % 2000),
                                 static_cast<int32_t>(random() % 2000), random() % 5 == 0 ? "" : "P"));
    for (int i = 0; i < groups; ++i)
      families.push_back(t.Family(static_cast<int32_t>(random() % 2000), static_cast<int32_t>(random() % 2000)));
    const int links = static_cast<int>(random() % static_cast<unsigned>(3 * people));
    for (int i = 0; i < links; ++i) {
      CIndividual* p = persons[random() % persons.size()];
      CFamily* f = families[random() % families.size()];
      t.Link(p, f, random() % 3 == 0 ? kLinkTypeParent : static_cast<int32_t>(2 + random() % 3));
      if (random() % 10 == 0) t.Link(p, f, kLinkTypeParent);
    }
    const uint32_t options = random() % 2;
    AutoArrangePage(t.doc, 0, options);
    const arrangecheck::Result result = arrangecheck::CheckArrangedPage(t.doc, 0, options & kArrangeSideBySide);
    // Read as a reader reads it, with no one exempted, when the trees stand
    // side by side (arranged where they stood, two trees may meet).
    if (options & kArrangeSideBySide) {
      const arrangecheck::Reading reading = arrangecheck::ReadPage(t.doc, 0);
      unread += reading.labelOverlaps + reading.symbolOverlaps + reading.linksOffLine + reading.linesOnLines;
      acrossNames += reading.linesOnNames + reading.ownLinksOnEachOther;
      if (!reading.Clean()) std::printf("round %d %s", round, reading.Text().c_str());
    }
    exempted += result.exemptPeople;
    faults += result.faults.size();
    for (const std::string& fault : result.faults) {
      // Symbols on each other, or trees far apart, never.
      EXPECT_EQ(fault.find("on each other"), std::string::npos) << fault;
      EXPECT_EQ(fault.find("far"), std::string::npos) << fault;
      EXPECT_EQ(fault.find(" wide"), std::string::npos) << fault;
    }
  }
  std::printf("hostile graphs: %d people exempted, %zu faults, %lld things a reader cannot read, %lld lines across "
              "names or of one person on each other\n",
              exempted, faults, static_cast<long long>(unread), static_cast<long long>(acrossNames));
  EXPECT_LE(unread, kHostileUnreadLeft);
  EXPECT_LE(faults, kHostileFaultsLeft);
}

// The checker itself finds what it is written for: a tidy arrangement is
// spoiled in one way at a time.
TEST_F(ArrangeReadsRightGenerated, TheCheckerSeesWhatDoesNotReadRight) {
  struct Case {
    const char* fault;
    int spoil;
  };
  for (const Case c : {Case{"on the", 0}, Case{"out of order", 1}, Case{"runs into", 2}, Case{"on each other", 3}}) {
    SCOPED_TRACE(c.fault);
    Doc t;
    CIndividual* father = t.Person(kGenderMale);
    CIndividual* mother = t.Person(kGenderFemale);
    CIndividual* older = t.Person(kGenderFemale);
    CIndividual* younger = t.Person(kGenderMale);
    EXPECT_EQ(t.doc.SetPropertyFromText(*older, Props::Individual::kBirthDate, "3 MAR 1950"), kPropOk);
    EXPECT_EQ(t.doc.SetPropertyFromText(*younger, Props::Individual::kBirthDate, "15 DEC 1965"), kPropOk);
    CFamily* f = t.Family();
    t.Link(father, f, kLinkTypeParent);
    t.Link(mother, f, kLinkTypeParent);
    t.Link(younger, f, kLinkTypeBiological);
    t.Link(older, f, kLinkTypeBiological);
    CIndividual* a = t.Person(kGenderMale);
    CIndividual* b = t.Person(kGenderFemale);
    CFamily* g = t.Family();
    t.Link(a, g, kLinkTypeParent);
    t.Link(b, g, kLinkTypeParent);
    AutoArrangePage(t.doc, 0, kArrangeImportOptions);
    const arrangecheck::Result tidy = arrangecheck::CheckArrangedPage(t.doc, 0);
    ASSERT_TRUE(tidy.faults.empty()) << tidy.Text();
    EXPECT_LT(older->GetX(), younger->GetX()) << "the older child first";
    POINT line[4];
    g->GetAnchorPoints(line);
    switch (c.spoil) {
      case 0: {  // the second couple's line dropped onto a child
        const int32_t dx = older->GetX() - (line[0].x + line[1].x) / 2, dy = older->GetY() - line[0].y;
        for (CDrawObject* o : std::initializer_list<CDrawObject*>{a, b, g}) o->MoveBy(dx, dy);
        break;
      }
      case 1: {  // the children change places
        const int32_t dx = younger->GetX() - older->GetX();
        older->MoveBy(dx, 0);
        younger->MoveBy(-dx, 0);
        break;
      }
      case 2: {  // the second couple's line amid the children's links
        POINT l[4];
        f->GetAnchorPoints(l);
        const int32_t dx = (older->GetX() + younger->GetX()) / 2 - (line[0].x + line[1].x) / 2;
        const int32_t dy = (l[2].y + older->GetY()) / 2 - line[0].y;
        for (CDrawObject* o : std::initializer_list<CDrawObject*>{a, b, g}) o->MoveBy(dx, dy);
        break;
      }
      case 3:  // one child on the other
        younger->MoveBy(older->GetX() - younger->GetX() + 4, 0);
        break;
    }
    for (CDrawObject* o : std::initializer_list<CDrawObject*>{father, mother, older, younger, a, b, f, g}) {
      o->InvalidateGeometry();
    }
    RecordingDevice device;
    CDrawContext dc;
    dc.Init(DrawDocument{}, &device, nullptr);
    for (void* item : t.doc.DrawnObjects()) static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item))->UpdateLayout(dc);
    const arrangecheck::Result spoiled = arrangecheck::CheckArrangedPage(t.doc, 0);
    bool found = false;
    for (const std::string& fault : spoiled.faults) found = found || fault.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << spoiled.Text();
  }
}

}  // namespace
