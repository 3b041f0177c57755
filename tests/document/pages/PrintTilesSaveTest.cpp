// A page's print layout travels with the document in the package and in
// the compact (Fast Save) form.
#include <gtest/gtest.h>

#include <string>

#include "document/Global.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/MessageLog.h"
#include "objects/individuals/Individual.h"
#include "tests/support/TestSupport.h"

namespace {

PropertyValue PrintSaveText(const char* text) {
  PropertyValue v;
  v.SetText(text);
  return v;
}

// The storage flag asks for the value the page itself keeps, so a default taken from a printer
// cannot pass for one that was saved.
std::string PrintSaveRead(CZarqMap& page, int32_t id) {
  PropertyValue v;
  page.GetProperty(id, v, kPropFlagStorage);
  return v.ToText().ToUtf8();
}

class PrintTilesSaveTest : public ::testing::TestWithParam<bool> {
 protected:
  // Both installs must come before a document is created and saved, so they run ahead of each test
  // body.
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
  }
  // The documents hold a pointer to this log. As a fixture member it outlives them, because they
  // are local to the test body.
  LogControl log;
  testsupport::TempDir dir;
};

TEST_P(PrintTilesSaveTest, PageLayoutValuesSurviveSaveAndReopen) {
  const bool fastSave = GetParam();
  const std::string path = dir / (fastSave ? "Fast.zql" : "Package.zql");
  {
    // The first document lives in its own block and is gone before the file is opened again, so
    // what is checked below can come only from the file.
    CZarqDoc doc(&log);
    CGlobal& g = doc.Global();
    auto* a = new CIndividual;
    a->SetIdText("I1");
    g.AddToLists(a);
    CZarqMap* first = g.Pages().GetPageAt(0);
    CZarqMap* second = g.AddPage(1, u"Second");
    ASSERT_NE(second, nullptr);
    // The two pages get different values, so a value that is dropped or lands on the wrong page is
    // noticed.
    ASSERT_EQ(first->SetProperty(CZarqMap::kPropPrintLandscape, PrintSaveText("Y"), 0), kPropOk);
    ASSERT_EQ(first->SetProperty(CZarqMap::kPropPrintPagesHorizontal, PrintSaveText("4"), 0), kPropOk);
    ASSERT_EQ(first->SetProperty(CZarqMap::kPropPrintDimensionPaper, PrintSaveText("216 x 279 mm"), 0), kPropOk);
    ASSERT_EQ(second->SetProperty(CZarqMap::kPropPrintSinglePage, PrintSaveText("Y"), 0), kPropOk);
    ASSERT_EQ(second->SetProperty(CZarqMap::kPropPrintScale, PrintSaveText("35"), 0), kPropOk);
    // The form is chosen before saving. Opening needs no such hint and has to recognise it from
    // the file.
    g.SetFastSave(fastSave);
    ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  }
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  CZarqMapList& pages = reopened.Global().Pages();
  // This stops the test before page 1 is fetched from a list that is too short.
  ASSERT_GE(pages.GetCount(), 2);
  CZarqMap* first = pages.GetPageAt(0);
  CZarqMap* second = pages.GetPageAt(1);
  EXPECT_NE(first->GetFlags() & CZarqMap::kFlagLandscape, 0u);
  // The flag set on the other page must be clear here, which shows that flags do not leak between
  // pages.
  EXPECT_EQ(first->GetFlags() & CZarqMap::kFlagSinglePage, 0u);
  EXPECT_EQ(PrintSaveRead(*first, CZarqMap::kPropPrintPagesHorizontal), "4");
  EXPECT_EQ(PrintSaveRead(*first, CZarqMap::kPropPrintDimensionPaper), "216 x 279 mm");
  EXPECT_NE(second->GetFlags() & CZarqMap::kFlagSinglePage, 0u);
  EXPECT_EQ(second->GetFlags() & CZarqMap::kFlagLandscape, 0u);
  EXPECT_EQ(PrintSaveRead(*second, CZarqMap::kPropPrintScale), "35");
}

// The whole test runs once for each form: false saves the package, true the compact form.
INSTANTIATE_TEST_SUITE_P(BothFormats, PrintTilesSaveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FastSave" : "Package"; });

}  // namespace
