// The document hooks of the kinds, answered by a real data object.
#include "objects/DocumentHooks.h"

#include <gtest/gtest.h>

#include "document/Global.h"
#include "objects/families/Family.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/PersonFamilies.h"

namespace {

// Checks the hooks through which families and individuals reach the document that holds them, with
// a real CGlobal answering. The hooks are process-wide and each setter returns the value it
// replaces, so SetUp empties all four and keeps the old ones for TearDown. Tests that need the
// hooks call InstallKindDocumentHooks themselves; the path test calls ResolveAgainstDocumentFolder
// directly and runs with the four left empty.
class DocumentHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHooks = SetIndividualDocumentHooks({});
    previousSink = SetUnionRecordSink(nullptr);
    previousFamilies = SetPersonFamilies(nullptr);
    previousKinship = SetKinshipFunc(nullptr);
  }
  void TearDown() override {
    SetIndividualDocumentHooks(previousHooks);
    SetUnionRecordSink(previousSink);
    SetPersonFamilies(previousFamilies);
    SetKinshipFunc(previousKinship);
  }
  IndividualDocumentHooks previousHooks;
  UnionRecordSink previousSink = nullptr;
  IPersonFamilies* previousFamilies = nullptr;
  KinshipFunc previousKinship = nullptr;
};

TEST_F(DocumentHooksTest, OneCallInstallsEverySeamAndKeepsOtherHooks) {
  IndividualDocumentHooks loader;
  loader.godparentIdsInFile = [] { return true; };
  // Set before the install, to show that installing fills in other members and leaves this one as
  // it was.
  SetIndividualDocumentHooks(loader);
  InstallKindDocumentHooks();
  const IndividualDocumentHooks now = GetIndividualDocumentHooks();
  EXPECT_EQ(now.godparentIdsInFile, loader.godparentIdsInFile);
  EXPECT_NE(now.resolvePath, nullptr);
  // These three are read through their setters, which empties them; TearDown then restores what
  // was there before the test.
  EXPECT_NE(SetUnionRecordSink(nullptr), nullptr);
  EXPECT_NE(SetPersonFamilies(nullptr), nullptr);
  EXPECT_EQ(SetKinshipFunc(nullptr), &CollectImmediateKin);
}

TEST_F(DocumentHooksTest, UnionRecordsJoinTheDocument) {
  InstallKindDocumentHooks();
  CGlobal doc;
  auto* family = new CFamily;
  // The family joins the document first, because the new union record goes into the document that
  // owns the family.
  doc.AddObjectUndoable(family, nullptr);
  CUnion* record = family->FindUnion(0, true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetOwnerDocument(), &doc);
  const bool listed = doc.OtherObjects().Find(record) >= 0 || doc.RemainingObjects().Find(record) >= 0;
  EXPECT_TRUE(listed);
  EXPECT_EQ(family->FindUnion(0, true), record);  // asked again: the same record
  // A family outside any document makes none (nothing would own it).
  CFamily loose;
  EXPECT_EQ(loose.FindUnion(0, true), nullptr);
}

TEST_F(DocumentHooksTest, RelativeTargetsResolveAgainstTheDocumentFolder) {
  CGlobal doc;
  struct Case {
    const char* target;
    const char* expected;
  };
  // Without a folder nothing changes.
  EXPECT_EQ(ResolveAgainstDocumentFolder(&doc, "pics/a.jpg"), "pics/a.jpg");
  EXPECT_EQ(ResolveAgainstDocumentFolder(nullptr, "pics/a.jpg"), "pics/a.jpg");
  doc.AttachDocument(nullptr, "/home/ann/trees");
  // The folder is put in front and ".." is worked out: /home/ann/trees with ../b.png gives
  // /home/ann/b.png. An absolute path, a web address and an empty target come back unchanged.
  for (const Case& c : {Case{"pics/a.jpg", "/home/ann/trees/pics/a.jpg"}, Case{"../b.png", "/home/ann/b.png"},
                        Case{"/abs/c.png", "/abs/c.png"}, Case{"https://example.org/x", "https://example.org/x"},
                        Case{"", ""}}) {
    EXPECT_EQ(ResolveAgainstDocumentFolder(&doc, c.target), c.expected) << c.target;
  }
}

}  // namespace
