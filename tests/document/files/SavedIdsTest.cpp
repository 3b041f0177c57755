// Objects the user makes carry no ID until the document is written; links
// and relationships name their ends by ID in the file. Every way a document
// leaves the program as a file that opens again (the package, Fast Save,
// the XML form) numbers what has no number first, so that each numbered
// object comes back with an ID of its own and every link with its ends.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Relationships.h"
#include "objects/families/Family.h"
#include "objects/families/FamilyBuilder.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "tests/support/TestSupport.h"

namespace {

// Each way the model makes objects, into one document.
void MakeOfEveryKind(CGlobal& data) {
  const std::function<void(CGlobal&)> ways[] = {
      [](CGlobal& d) { d.NewIndividualAt(nullptr, 0, 0, kGenderFemale); },
      [](CGlobal& d) {
        CFamily* family = d.NewFamilyAt(nullptr, 400, 200);
        d.NewChildOf(nullptr, 400, 300, family, kLinkTypeBiological, kGenderMale, "Child");
        d.NewChildOf(nullptr, 460, 300, family, kLinkTypeAdopted, kGenderFemale, "");
      },
      [](CGlobal& d) {
        CIndividual* child = d.NewIndividualAt(nullptr, 800, 300, kGenderMale);
        CFamilyBuilder builder(d, child->GetPageIndex());
        builder.AddParents(*child, kLinkTypeBiological);
        builder.Commit(nullptr);
      },
      [](CGlobal& d) {
        CIndividual* he = d.NewIndividualAt(nullptr, 1200, 0, kGenderMale);
        CIndividual* she = d.NewIndividualAt(nullptr, 1300, 0, kGenderFemale);
        CreateEmotionalRelationship(d, nullptr, he, she, 3);
      },
      [](CGlobal& d) { CreateFirstContent(d, nullptr); },
      // A place record, made by typing a place: an object of the other list.
      [](CGlobal& d) {
        CIndividual* born = d.NewIndividualAt(nullptr, 1600, 0, kGenderFemale);
        born->SetPropertyTextMarked(Props::Individual::kBirthPlace, "Elmwood");
      },
  };
  for (const auto& make : ways) make(data);
}

struct Census {
  int numbered = 0;
  int withoutId = 0;
  int repeated = 0;
  int linksWithoutEnds = 0;
};

Census Count(CGlobal& data) {
  Census census;
  PtrArray all;
  data.CountAll(all);
  std::set<std::pair<int32_t, std::string>> seen;
  for (void* item : all) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (auto* link = dynamic_cast<CPedigreeLink*>(object); link && (!link->GetIndividual() || !link->GetFamily()))
      ++census.linksWithoutEnds;
    auto* doc = dynamic_cast<CDocObject*>(object);
    if (!doc || doc->IsUnnumbered()) continue;
    ++census.numbered;
    if (IsPackedTextEmpty(doc->GetId())) {
      ++census.withoutId;
      continue;
    }
    if (!seen.insert({doc->GetTypeCode(), doc->GetId()}).second) ++census.repeated;
  }
  return census;
}

}  // namespace

TEST(SavedIdsTest, EveryObjectTheModelMakesComesBackWithItsOwnId) {
  InstallDocumentModel();
  struct SavePath {
    const char* name;
    const char* file;
    std::function<bool(CZarqDoc&, const std::string&)> save;
  };
  const SavePath paths[] = {
      {"package", "tree.zql", [](CZarqDoc& doc, const std::string& path) { return doc.SaveDocument(path.c_str()); }},
      {"fast save", "tree.zql",
       [](CZarqDoc& doc, const std::string& path) {
         doc.Global().SetFastSave(true);
         return doc.SaveDocument(path.c_str());
       }},
      {"XML form", "tree.xml",
       [](CZarqDoc& doc, const std::string& path) { return doc.Global().SaveXmlFile(path.c_str()) == 0; }},
  };
  for (const SavePath& way : paths) {
    SCOPED_TRACE(way.name);
    testsupport::TempDir dir;
    LogControl log;
    CZarqDoc doc(&log);
    MakeOfEveryKind(doc.Global());
    const Census made = Count(doc.Global());
    ASSERT_GT(made.withoutId, 0) << "the fixture makes objects without IDs";
    const std::string path = dir / way.file;
    ASSERT_TRUE(way.save(doc, path));

    CZarqDoc reopened(&log);
    ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
    const Census read = Count(reopened.Global());
    EXPECT_EQ(read.numbered, made.numbered);
    EXPECT_EQ(read.withoutId, 0);
    EXPECT_EQ(read.repeated, 0);
    EXPECT_EQ(read.linksWithoutEnds, 0);
    // A person added to the reopened document is numbered after those in
    // use, never as one of them.
    MakeOfEveryKind(reopened.Global());
    const std::string again = dir / (std::string("again-") + way.file);
    ASSERT_TRUE(way.save(reopened, again));
    CZarqDoc third(&log);
    ASSERT_TRUE(third.OpenDocument(again.c_str()));
    const Census twice = Count(third.Global());
    EXPECT_GT(twice.numbered, read.numbered);
    EXPECT_EQ(twice.withoutId, 0);
    EXPECT_EQ(twice.repeated, 0);
    EXPECT_EQ(twice.linksWithoutEnds, 0);
  }
}
