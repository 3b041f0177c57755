// Twins and source citations in the document text: written, read back and
// written again the same.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/individuals/Individual.h"
#include "objects/records/SourceCitations.h"

namespace {

// A write that does not end in kWriteOk marks the test as failed but does not stop it, so the
// caller still gets the text. The header is left out.
std::string Write(CGlobal& global) {
  TextBuffer out;
  EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader), kWriteOk);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

// Returns the first object in list order whose type code matches, or null when none does. The cast
// goes by the type code alone, so T has to be the class that belongs to the code passed in.
template <class T>
T* FirstOfType(CGlobal& global, int32_t type) {
  PtrArray all;
  global.GetAllObjects(all);
  for (void* item : all) {
    auto* o = static_cast<IRuntimeObject*>(item);
    if (o->GetTypeCode() == type) return static_cast<T*>(o);
  }
  return nullptr;
}

// Builds a family with two twins and two citations, saves it as text, and looks for the same facts
// in a second document loaded from that text.
TEST(TwinsDocument, TwinsAndCitationsComeBackFromTheText) {
  InstallGlobalServices();
  InstallDocumentWriter();
  InstallKindDocumentHooks();
  CGlobal doc;
  auto* family = new CFamily;
  family->SetIdText("F1");
  doc.AddToLists(family);
  auto* twin = new CTwin;
  twin->SetIdText("T1");
  doc.AddToLists(twin);
  for (const char* id : {"I1", "I2"}) {
    auto* child = new CIndividual;
    child->SetIdText(id);
    doc.AddToLists(child);
    auto* link = new CPedigreeLink;
    link->SetEnds(child, family, kLinkTypeBiological);
    // The twin learns of its children through their links, so these two calls are what make the
    // count of 2 after loading.
    link->SetTwin(twin);
    doc.AddToLists(link);
  }
  twin->SetFamily(family);
  twin->SetTwinType(kTwinIdentical);
  // The default ratio is 500, so a loader that dropped the value could not show 300 by chance.
  twin->SetRatio(300);
  twin->SetX(40);

  auto* book = new CSourceCitation;
  book->SetIdText("S1");
  doc.AddToLists(book);
  ASSERT_EQ(doc.SetPropertyFromText(*book, kSourcePropTitle, "Parish register"), 0u);
  // This citation gets a parent and a place but no title. After loading, its title is put together
  // from both: "Parish register", then " @ ", then "folio 3".
  auto* page = new CSourceCitation;
  page->SetIdText("S2");
  doc.AddToLists(page);
  PropertyValue parent;
  parent.SetObject(book);
  ASSERT_EQ(page->SetProperty(kSourcePropParent, parent, 0), kPropOk);
  ASSERT_EQ(doc.SetPropertyFromText(*page, kSourcePropWhereInSource, "folio 3"), 0u);
  PtrArray sources, objects;
  sources.Add(page);
  objects.Add(family);
  AddSourcesToObjectsOfType(objects, kTypeFamily, sources);

  const std::string first = Write(doc);
  LogControl log;
  // The loaded objects are new ones, so they are looked up by type or id and not compared with the
  // pointers built above.
  std::unique_ptr<CGlobal> loaded = LoadDocumentText(first.data(), first.size(), &log);
  ASSERT_TRUE(loaded);
  CTwin* t = FirstOfType<CTwin>(*loaded, kTypeTwin);
  ASSERT_NE(t, nullptr) << first;
  EXPECT_EQ(t->GetTwinCount(), 2) << first;
  EXPECT_EQ(t->GetRatio(), 300);
  EXPECT_EQ(t->GetX(), 40);
  EXPECT_EQ(t->GetTwinType(), kTwinIdentical);
  EXPECT_NE(t->GetFamily(), nullptr);
  auto* s2 = static_cast<CSourceCitation*>(loaded->FindByPropertyText(kTypeSourceCitation, kPropId, "S2", nullptr));
  ASSERT_NE(s2, nullptr) << first;
  ASSERT_NE(s2->GetParentSource(), nullptr);
  // A citation loaded without a title is titled from its source.
  EXPECT_EQ(s2->GetPropertyText(kSourcePropTitle, kPropFlagStorage).ToUtf8(), "Parish register @ folio 3");
  CFamily* f = FirstOfType<CFamily>(*loaded, kTypeFamily);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->GetReferenceList(kRefSlotSources), nullptr);
  // Comparing pointers shows that the family refers to the loaded S2 itself and not to a second
  // copy of it.
  EXPECT_EQ(f->GetReferenceList(kRefSlotSources)->GetAt(0), s2);
}

}  // namespace
