// A GEDCOM tree of 200 people (several marriages, half-siblings, people
// without a family, children listed out of birth order) read and arranged
// as an import arranges it, measured through Pango: it must read right, and
// it is drawn to PNG pictures (whole and a part at full size) for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "document/files/DocumentImporter.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "foundation/drawing/SymbolSize.h"
#include "objects/AutoArrange.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/lines/ObjectColors.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "platform/CairoCanvas.h"
#include "tests/objects/ArrangedLayoutChecker.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TestSupport.h"
#include "support/TestPaths.h"

namespace {

template <class T>
std::vector<T*> All(CGlobal& doc, int32_t type) {
  PtrArray list;
  doc.GetObjectsOfType(list, type);
  std::vector<T*> out;
  for (void* item : list) out.push_back(static_cast<T*>(static_cast<IRuntimeObject*>(item)));
  return out;
}

std::string BirthOf(CNodeObject* node) {
  PropertyValue v;
  node->GetProperty(Props::Individual::kBirthDate, v, 0);
  return v.GetDateData() ? v.GetDateData() : "";
}

TEST(AutoArrangeImport, AnImportedTreeOfTwoHundredReadsRight) {
  testsupport::PinDejaVuFonts();
  InstallDocumentModel();
  LogControl log;
  std::unique_ptr<CGlobal> doc = LoadDocumentFile(testsupport::DataPath("document/tree200.ged").c_str(), &log, 0);
  ASSERT_TRUE(doc);
  const std::vector<CIndividual*> people = All<CIndividual>(*doc, kTypeIndividual);
  const std::vector<CFamily*> families = All<CFamily>(*doc, kTypeFamily);
  ASSERT_EQ(people.size(), 200u);

  for (CFamily* f : families) {
    std::vector<CNodeObject*> parents, children;
    f->GetParents(parents);
    f->GetChildren(children);
    POINT a[4];
    f->GetAnchorPoints(a);
    for (CNodeObject* p : parents) {
      EXPECT_LT(p->GetY(), f->GetY()) << "a parent above the line";
      // One married once stands at an end of the line; one married more
      // often at an end of the chain of their families' lines.
      PtrArray unions;
      static_cast<CIndividual*>(p)->GetFamilies(unions);
      if (unions.GetCount() == 1) {
        EXPECT_TRUE(p->GetX() == a[0].x || p->GetX() == a[1].x) << "a parent at its line's end";
      }
    }
    for (size_t i = 0; i < children.size(); ++i) {
      EXPECT_GT(children[i]->GetY(), a[2].y) << "a child below the line";
      // Siblings in birth order, left to right, in one row.
      if (i > 0) {
        EXPECT_EQ(children[i]->GetY(), children[i - 1]->GetY());
        EXPECT_GT(children[i]->GetX(), children[i - 1]->GetX());
        EXPECT_LE(CompareEncodedDates(BirthOf(children[i - 1]).c_str(), BirthOf(children[i]).c_str()), 0);
      }
    }
    // Every child's link starts on its own family's children line.
    for (void* item : f->GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(item);
      if (link->IsParentLink()) continue;
      LinkEnds ends;
      link->GetEndPoints(ends);
      EXPECT_EQ(ends.start.y, a[2].y);
      EXPECT_GE(ends.start.x, a[2].x - 1);
      EXPECT_LE(ends.start.x, a[3].x + 1);
    }
  }
  // No symbol stands on another, nor on a family line it does not belong to.
  const auto symbol = [](CIndividual* p) {
    const int32_t s = SymbolSizeFromCode(p->GetSizeCode());
    return RECT{p->GetX() - s, p->GetY() - s, p->GetX() + s, p->GetY() + s};
  };
  const auto meets = [](const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  int32_t overlaps = 0;
  for (size_t i = 0; i < people.size(); ++i)
    for (size_t j = i + 1; j < people.size(); ++j)
      if (meets(symbol(people[i]), symbol(people[j]))) ++overlaps;
  EXPECT_EQ(overlaps, 0);
  int32_t onForeignLines = 0;
  for (CFamily* f : families) {
    std::vector<CNodeObject*> parents;
    f->GetParents(parents);
    std::vector<CNodeObject*> children;
    f->GetChildren(children);
    POINT a[4];
    f->GetAnchorPoints(a);
    const RECT line{a[0].x, a[0].y, a[1].x + 1, a[0].y + 1};
    const RECT childLine{a[2].x, a[2].y, a[3].x + 1, a[2].y + 1};
    for (CIndividual* p : people) {
      if (std::find(parents.begin(), parents.end(), p) == parents.end() && meets(symbol(p), line)) {
        ++onForeignLines;
        ADD_FAILURE() << p->GetDisplayName() << " on the line of a family of " << parents.size() << " parents";
      }
      if (std::find(children.begin(), children.end(), p) == children.end() && meets(symbol(p), childLine)) {
        ++onForeignLines;
        ADD_FAILURE() << p->GetDisplayName() << " on a children line";
      }
    }
  }
  EXPECT_EQ(onForeignLines, 0);
  // No two families share a stretch of line at one height.
  struct Span {
    int32_t y, left, right;
    CFamily* family;
  };
  std::vector<Span> spans;
  for (CFamily* f : families) {
    POINT a[4];
    f->GetAnchorPoints(a);
    spans.push_back({a[0].y, a[0].x, a[1].x, f});
    if (f->HasChildLine()) spans.push_back({a[2].y, a[2].x, a[3].x, f});
  }
  int32_t sharedLines = 0;
  for (size_t i = 0; i < spans.size(); ++i)
    for (size_t j = i + 1; j < spans.size(); ++j)
      if (spans[i].family != spans[j].family && spans[i].y == spans[j].y && spans[i].left < spans[j].right &&
          spans[j].left < spans[i].right) {
        ++sharedLines;
        std::printf("lines at %d: %s %d..%d and %s %d..%d\n", spans[i].y, spans[i].family->GetId(), spans[i].left,
                    spans[i].right, spans[j].family->GetId(), spans[j].left, spans[j].right);
      }
  EXPECT_EQ(sharedLines, 0);
  // The page lies about the origin.
  RECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (void* item : doc->DrawnObjects()) {
    const RECT& b = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item))->GetBounds();
    all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
           std::max(all.bottom, b.bottom)};
  }
  EXPECT_LE(std::abs(all.left + all.right), 10);
  EXPECT_LE(std::abs(all.top + all.bottom), 10);

  // The pictures in the colours a new document shows.
  doc->Colors().SetDefaults();
  const std::string folder = ZQ_TEST_TMP_DIR;
  const RECT margin{all.left - 20, all.top - 20, all.right + 20, all.bottom + 20};
  const double whole = std::min(1.0, 3000.0 / (margin.right - margin.left));
  EXPECT_TRUE(arrangecheck::DrawToPng(*doc, margin, whole, folder + "/autoarrange-tree200-whole.png"));
  const RECT part{-700, margin.top, 700, margin.top + 900};
  EXPECT_TRUE(arrangecheck::DrawToPng(*doc, part, 1.0, folder + "/autoarrange-tree200-zoomed.png"));
  std::printf("pictures: %s/autoarrange-tree200-{whole,zoomed}.png (%ld x %ld units)\n", folder.c_str(),
              static_cast<long>(all.right - all.left), static_cast<long>(all.bottom - all.top));
}

}  // namespace

namespace {

// An import whose layout is stopped (its progress answered no) ends as a
// tree too big to arrange does, with a warning of its own: the individuals
// on the grid and the families off the page; one left to run arranges.
TEST(AutoArrangeImport, AStoppedLayoutLeavesTheTreeOnItsGrid) {
  InstallDocumentModel();
  const std::string text =
      "0 HEAD\r\n0 @I1@ INDI\r\n1 NAME Adam /Smith/\r\n1 SEX M\r\n1 FAMS @F1@\r\n"
      "0 @I2@ INDI\r\n1 NAME Eve /Jones/\r\n1 SEX F\r\n1 FAMS @F1@\r\n"
      "0 @I3@ INDI\r\n1 NAME Cain /Smith/\r\n1 SEX M\r\n1 FAMC @F1@\r\n"
      "0 @F1@ FAM\r\n1 HUSB @I1@\r\n1 WIFE @I2@\r\n1 CHIL @I3@\r\n0 TRLR\r\n";
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop);
    LogControl log;
    CDocumentImporter importer(&log);
    int calls = 0;
    importer.SetArrangeProgress([&calls, stop](double) {
      ++calls;
      return !stop;
    });
    ASSERT_TRUE(importer.LoadText(text.data(), text.size()));
    std::unique_ptr<CGlobal> doc = importer.HandOver();
    ASSERT_TRUE(doc);
    EXPECT_EQ(calls, stop ? 1 : 2);
    const std::string messages = U16ToUtf8(log.Text());
    // A stop is the user's, not the tree's size: it is said so.
    EXPECT_EQ(messages.find("AutoArrange of the family tree (3 individuals) was cancelled") != std::string::npos,
              stop)
        << messages;
    EXPECT_EQ(messages.find("too big"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Sorting Names...") != std::string::npos, stop);
    const std::vector<CFamily*> families = All<CFamily>(*doc, kTypeFamily);
    ASSERT_EQ(families.size(), 1u);
    EXPECT_EQ(families[0]->HasFlags(kDrawHidden), stop) << "the grid takes the families off the page";
    for (CIndividual* person : All<CIndividual>(*doc, kTypeIndividual)) {
      if (!stop) continue;
      EXPECT_EQ(person->GetX() % 200, 0);
      EXPECT_EQ(person->GetY() % 200, 0);
    }
  }
}

}  // namespace
