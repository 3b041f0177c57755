// A list of references in the document text: joined by a comma and a
// blank, each reference with its class where another object shares its
// key; read back from that form and from the comma alone that older files
// (and ID lists) use.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/MessageLog.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"

namespace {

std::string Write(CGlobal& doc) {
  TextBuffer out;
  EXPECT_EQ(WriteDocument(doc, out, kWriteNoHeader), kWriteOk);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

std::string MembersOf(CGlobal& doc) {
  PtrArray households;
  doc.CollectObjectsOfType(kTypeHousehold, households);
  EXPECT_EQ(households.GetCount(), 1);
  if (households.IsEmpty()) return "";
  auto* household = static_cast<IRuntimeObject*>(households.GetAt(0));
  const int32_t id = doc.GetCollection(kTypeHousehold)->FindDefinitionByName("Objects")->GetId();
  TextBuffer text;
  ScopedActiveGlobal active(&doc);
  doc.GetPropertyText(*household, id, 0, text);
  return text.CStr();
}

}  // namespace

TEST(ReferenceListText, AHouseholdsMembersAreJoinedByACommaAndABlankAndReadBothWays) {
  InstallDocumentModel();
  CGlobal doc;
  CIndividual* x1 = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  x1->SetIdText("X1");
  x1->SetNamePart(kNameItemFirst, "Xavier");
  CIndividual* y1 = doc.NewIndividualAt(nullptr, 200, 0, kGenderFemale);
  y1->SetIdText("Y1");
  y1->SetNamePart(kNameItemFirst, "Yvonne");
  // A family with the first one's key: a reference that accepts any drawn
  // object must name the class.
  doc.NewFamilyAt(nullptr, 100, 60)->SetIdText("X1");
  auto* household = new CHousehold;
  household->SetIdText("H1");
  doc.AddToLists(household);
  PtrArray both;
  both.Add(x1);
  both.Add(y1);
  household->SetMembers(both);
  const std::string text = Write(doc);
  EXPECT_NE(text.find("<Objects>Individual:X1, Y1</Objects>"), std::string::npos) << text;

  LogControl log;
  std::unique_ptr<CGlobal> back = LoadDocumentText(text.data(), text.size(), &log);
  ASSERT_TRUE(back);
  const std::string members = MembersOf(*back);
  EXPECT_NE(members.find("Xavier"), std::string::npos) << members;
  EXPECT_NE(members.find("Yvonne"), std::string::npos) << members;
  EXPECT_EQ(Write(*back), text);

  // The comma alone, as files written before give it.
  std::string older = text;
  older.replace(older.find("X1, Y1"), 6, "X1,Y1");
  std::unique_ptr<CGlobal> old = LoadDocumentText(older.data(), older.size(), &log);
  ASSERT_TRUE(old);
  EXPECT_EQ(MembersOf(*old), members);
  EXPECT_EQ(Write(*old), text);
}
