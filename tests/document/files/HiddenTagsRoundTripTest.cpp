// The hidden placeholders of a collection's default tag group are no tags
// of the user's: they stay hidden through a save and reopen in every form
// the program keeps a document in, and the visible tags stay visible.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "objects/DocumentHooks.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::TempDir;

std::vector<std::string> VisibleTags(CGlobal& doc, int32_t kind) {
  PtrArray tags;
  doc.GetCollection(kind)->ListVisibleCustomTags(tags);
  std::vector<std::string> names;
  for (void* item : tags) names.emplace_back(static_cast<CPropertyDef*>(item)->GetName());
  return names;
}

class HiddenTags : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }

  // The individuals have only the five hidden placeholders; the places
  // have one placeholder renamed into a tag of their own before the four
  // still hidden.
  void Fill(CGlobal& doc) {
    doc.GetCollection(kTypeIndividual)->CreateDefaultTagGroup();
    CCollection& places = *doc.GetCollection(kTypePlace);
    places.CreateDefaultTagGroup();
    ASSERT_TRUE(places.RenameCustomTag(places.GetBuiltInBound(), "Archive"));
    ASSERT_EQ(VisibleTags(doc, kTypeIndividual), std::vector<std::string>{});
    ASSERT_EQ(VisibleTags(doc, kTypePlace), std::vector<std::string>{"Archive"});
  }

  LogControl log;
};

}  // namespace

TEST_F(HiddenTags, StayHiddenThroughEveryForm) {
  TempDir dir;
  using Reopen = std::function<std::unique_ptr<CGlobal>(CZarqDoc&)>;
  auto throughFile = [&](bool fast) {
    return [&, fast](CZarqDoc& doc) -> std::unique_ptr<CGlobal> {
      const std::string path = dir / (fast ? "Fast.zql" : "Package.zql");
      doc.Global().SetFastSave(fast);
      EXPECT_TRUE(doc.SaveDocument(path.c_str()));
      auto reopened = std::make_unique<CZarqDoc>(&log);
      if (!reopened->OpenDocument(path.c_str())) return nullptr;
      return CloneDataObject(reopened->Global());
    };
  };
  const struct {
    const char* form;
    Reopen reopen;
  } forms[] = {
      {"document text",
       [&](CZarqDoc& doc) {
         TextBuffer text;
         EXPECT_EQ(WriteDocument(doc.Global(), text, 0), kWriteOk);
         return LoadDocumentText(text.CStr(), static_cast<size_t>(text.GetLength()), &log);
       }},
      {"binary archive", [](CZarqDoc& doc) { return CloneDataObject(doc.Global()); }},
      {"package", throughFile(false)},
      {"Fast Save", throughFile(true)},
  };
  for (const auto& form : forms) {
    CZarqDoc doc(&log);
    Fill(doc.Global());
    std::unique_ptr<CGlobal> back = form.reopen(doc);
    ASSERT_TRUE(back) << form.form;
    EXPECT_EQ(VisibleTags(*back, kTypeIndividual), std::vector<std::string>{}) << form.form;
    EXPECT_EQ(VisibleTags(*back, kTypePlace), std::vector<std::string>{"Archive"}) << form.form;
    // And once more: what came back keeps them so.
    std::unique_ptr<CGlobal> again = CloneDataObject(*back);
    ASSERT_TRUE(again) << form.form;
    EXPECT_EQ(VisibleTags(*again, kTypeIndividual), std::vector<std::string>{}) << form.form;
  }
}
