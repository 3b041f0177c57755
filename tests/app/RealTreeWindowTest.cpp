// The largest public tree of the test data (2,145 people: presidents of a
// republic with their ancestors, several marriages, cousins marrying) opened
// in the editor as a user opens a GEDCOM file: arranged on import, it reads
// right as a reader reads it (no label box or symbol on another, every link
// starting on its own line, no line laid on another), and it is pictured
// whole and at full size about three people for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "document/Global.h"
#include "document/drawn/PageObjects.h"
#include "objects/individuals/Individual.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/objects/ArrangedLayoutChecker.h"

namespace {

class RealTreeWindow : public apptest::EditorFixture {};

TEST_F(RealTreeWindow, TheLargestPublicTreeOpensReadable) {
  const std::string ged = dir.path() + "/US+Presidents+Trees+I.ged";
  std::filesystem::copy_file(testsupport::DataPath("gedcom/US+Presidents+Trees+I.ged"), ged);
  ASSERT_NO_FATAL_FAILURE(StartEditor({ged}, wxSize(1400, 1000)));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  PtrArray all;
  CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
  int32_t people = 0;
  for (void* item : all)
    if (dynamic_cast<CIndividual*>(static_cast<CDrawObject*>(item))) ++people;
  EXPECT_EQ(people, 2145);
  const arrangecheck::Reading reading = arrangecheck::ReadPage(view->GetData(), view->GetPageIndex());
  EXPECT_TRUE(reading.Clean()) << reading.Text();
  std::printf("%s", reading.Text().c_str());

  const RECT whole = GetObjectsUnionRect(all);
  view->ZoomToRect(whole, 100);
  testsupport::PumpEvents(300);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-real-tree-2145-whole").empty());
  view->SetZoom(100);
  for (const char* name : {"Franklin Delano Roosevelt", "John Fitzgerald Kennedy", "George Washington"}) {
    CIndividual* person = nullptr;
    for (void* item : all) {
      auto* p = dynamic_cast<CIndividual*>(static_cast<CDrawObject*>(item));
      if (p && !person && p->GetDisplayName().find(name) != std::string::npos) person = p;
    }
    ASSERT_NE(person, nullptr) << name;
    view->CenterOn(person->GetPosition());
    testsupport::PumpEvents(300);
    std::string file = std::string("app-real-tree-2145-") + name;
    std::replace(file.begin(), file.end(), ' ', '-');
    EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), file).empty());
  }
}

}  // namespace
