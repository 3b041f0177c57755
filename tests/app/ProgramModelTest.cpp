// The model as the program's own start-up sets it up: the colour texts of
// stored documents and the page statistics go through the hooks
// InstallProgramServices installs, not through test stand-ins.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppShell.h"
#include "app/StartUp.h"
#include "controls/IndividualPages.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/ZarqMap.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "objects/annotations/Shapes.h"
#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"

namespace {

class ProgramModel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/config");
    SetMachineSettingsFolder(dir.path() + "/machine");
    InstallProgramServices();
  }
  void TearDown() override { FlushSettings(); }

  // The shapes of a document in the order they were added.
  static std::vector<CShape*> ShapesOf(CGlobal& global) {
    PtrArray list;
    global.CollectObjectsOfType(kTypeShape, list);
    std::vector<CShape*> shapes;
    for (void* item : list) shapes.push_back(static_cast<CShape*>(static_cast<IRuntimeObject*>(item)));
    return shapes;
  }

  testsupport::TempDir dir;
};

}  // namespace

TEST_F(ProgramModel, SpecialColoursAreStoredByNameAndReadBack) {
  std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(4);
  ASSERT_TRUE(tree);
  struct {
    ColorValue line, fill;
  } const colours[] = {{0, 0x1000000}, {0x2000000, 0x2000000}, {0x123456, 0}};
  for (const auto& c : colours) {
    auto* shape = new CShape;
    shape->SetLineColor(c.line);
    shape->SetFillColor(c.fill);
    tree->AddObjectUndoable(shape, nullptr);
  }
  const std::string path = dir.path() + "/colours.zql";
  {
    CZarqDoc doc;
    doc.SetGlobal(std::move(tree));
    ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  }
  // What another reader of the package sees: the names, never the numbers
  // the program keeps them as.
  const testsupport::CommandResult xml = testsupport::RunCommand("unzip -p '" + path + "' Data.xml");
  ASSERT_EQ(xml.exitCode, 0);
  for (const char* text : {"Automatic", "Transparent", "#000000", "#563412"})
    EXPECT_NE(xml.output.find(text), std::string::npos) << text;
  for (const char* number : {"\"16777216\"", "\"33554432\"", ">16777216<", ">33554432<"})
    EXPECT_EQ(xml.output.find(number), std::string::npos) << number;

  CZarqDoc reopened;
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  const std::vector<CShape*> shapes = ShapesOf(reopened.Global());
  ASSERT_EQ(shapes.size(), 3u);
  for (size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(shapes[i]->GetLineColor(), colours[i].line) << i;
    EXPECT_EQ(shapes[i]->GetFillColor(), colours[i].fill) << i;
  }
}

TEST_F(ProgramModel, PageStatisticsCountWhatLiesOnEachPage) {
  std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(12);
  ASSERT_TRUE(tree);
  PtrArray individuals, families;
  tree->CollectObjectsOfType(kTypeIndividual, individuals);
  tree->CollectObjectsOfType(kTypeFamily, families);
  ASSERT_GT(families.GetCount(), 0);
  tree->Pages().UpdateStatistics(tree->DrawnObjects());
  const CPageStatistics* first = tree->Pages().GetPageOrNull(0)->GetStatistics();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->individuals, individuals.GetCount());
  EXPECT_EQ(first->families, families.GetCount());
  EXPECT_EQ(first->hyperlinked, 0);
}

// The individual's sheet opens on the Zarqgram page as the options' "Display
// Zarqgram Dialog" box says.
TEST_F(ProgramModel, TheZarqgramPageFollowsTheOptionalDialogsBit) {
  const uint32_t saved = GetOptionalDialogs();
  SetOptionalDialogs(saved | kOptionalDiagramDialog);
  EXPECT_TRUE(IsZarqgramPageOffered());
  SetOptionalDialogs(saved & ~kOptionalDiagramDialog);
  EXPECT_FALSE(IsZarqgramPageOffered());
  SetOptionalDialogs(saved);
}
