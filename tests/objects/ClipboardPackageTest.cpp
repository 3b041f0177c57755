// The clipboard's package of diagram objects with the real kinds: a
// selection travels with the ends of its connections and the records it
// names, arrives in another document (or the same one) as objects of that
// document in one undo step, and bytes that are not a sound package are
// refused with a message, leaving the document as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/ClipboardPackage.h"
#include "document/pages/GridGeometry.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"

namespace {

class ClipboardPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = GetArchiveObjectFactory();
    catalogue = GetPropertyCatalogue();
    InstallDocumentModel();
    father = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
    mother = doc.NewIndividualAt(nullptr, 200, 0, kGenderFemale);
    family = doc.NewFamilyAt(nullptr, 20, 60);
    fatherLink = Link(father);
    motherLink = Link(mother);
    child = doc.NewChildOf(nullptr, 100, 160, family, kLinkTypeBiological, kGenderFemale, "Ann");
    father->SetNamePart(kNameItemFirst, "Otto");
    mother->SetNamePart(kNameItemFirst, "Zo\xC3\xAB");
    doc.GetPage(0)->SetPageName(u"First");
    doc.AddPage(1, u"Second");
    doc.UpdateReferences();
  }
  void TearDown() override {
    SetArchiveObjectFactory(factory);
    SetPropertyCatalogue(catalogue);
  }
  CPedigreeLink* Link(CIndividual* parent) {
    auto* link = new CPedigreeLink;
    link->SetEnds(parent, family, kLinkTypeParent);
    doc.AddObjectUndoable(link, nullptr);
    return link;
  }
  // The family with everything in it.
  const PtrArray& WholeFamily() {
    PtrArray& list = whole;
    list.RemoveAll();
    for (IRuntimeObject* o : std::initializer_list<IRuntimeObject*>{father, mother, family, fatherLink, motherLink})
      list.Add(o);
    list.Add(child);
    for (void* item : doc.DrawnObjects()) {
      auto* link = dynamic_cast<CPedigreeLink*>(static_cast<IRuntimeObject*>(item));
      if (link && link->GetFirst() == child) list.AddUnique(link);
    }
    return list;
  }
  PtrArray whole;
  static std::map<int32_t, int> CountByType(CGlobal& global) {
    std::map<int32_t, int> counts;
    for (void* item : global.DrawnObjects()) ++counts[static_cast<IRuntimeObject*>(item)->GetTypeCode()];
    return counts;
  }
  static std::multiset<std::string> Names(CGlobal& global) {
    std::multiset<std::string> names;
    for (void* item : global.DrawnObjects()) {
      if (auto* person = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item)))
        names.insert(person->GetDisplayNameRaw());
    }
    return names;
  }
  // Every connection of the document joins objects of the document.
  static void ExpectLinksStayInside(CGlobal& global) {
    std::set<const void*> own(global.DrawnObjects().begin(), global.DrawnObjects().end());
    for (void* item : global.DrawnObjects()) {
      auto* link = dynamic_cast<CLinkObject*>(static_cast<IRuntimeObject*>(item));
      if (!link) continue;
      EXPECT_TRUE(!link->GetFirst() || own.count(static_cast<IRuntimeObject*>(link->GetFirst())));
      EXPECT_TRUE(!link->GetSecond() || own.count(static_cast<IRuntimeObject*>(link->GetSecond())));
    }
  }

  ArchiveObjectFactory factory = nullptr;
  IPropertyCatalogue* catalogue = nullptr;
  CGlobal doc;
  CIndividual* father = nullptr;
  CIndividual* mother = nullptr;
  CIndividual* child = nullptr;
  CFamily* family = nullptr;
  CPedigreeLink* fatherLink = nullptr;
  CPedigreeLink* motherLink = nullptr;
};

// The view a paste runs in: only its page matters here.
class PageView final : public IDocumentView {
 public:
  explicit PageView(int32_t page) : m_page(page) {}
  int32_t GetCurrentPage() override { return m_page; }
  uint32_t GetViewFlags() override { return kViewFlagsAtBirth; }

 private:
  int32_t m_page;
};

}  // namespace

TEST_F(ClipboardPackage, AFamilyArrivesWholeInAnotherDocumentOnItsPage) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CopyToArchive(doc, WholeFamily(), 0, bytes));
  // The load/save form of the archive: other processes may read it.
  ASSERT_GE(bytes.size(), 24u);
  uint32_t magic = 0, flags = 0;
  std::memcpy(&magic, bytes.data(), 4);
  std::memcpy(&flags, bytes.data() + 8, 4);
  EXPECT_EQ(magic, kArchiveMagic);
  EXPECT_NE(flags & kArchiveFlagFileForm, 0u);
  // Copying changed nothing of the source.
  EXPECT_EQ(doc.DrawnObjects().GetCount(), static_cast<int32_t>(WholeFamily().GetCount()));
  EXPECT_EQ(doc.GetPage(0)->GetPageNameWide(), u"First");

  CGlobal target;
  target.NewIndividualAt(nullptr, 0, 0, kGenderMale)->SetNamePart(kNameItemFirst, "Resident");
  CZarqMap* onto = target.AddPage(1, u"Onto");
  const int32_t page = target.Pages().GetIndexOf(onto);
  const int32_t steps = target.History().GetStepCount();
  PageView view(page);
  PtrArray pasted;
  ASSERT_TRUE(PasteFromArchive(target, bytes.data(), bytes.size(), &view, true, &pasted));
  EXPECT_EQ(target.History().GetStepCount(), steps + 1);

  std::map<int32_t, int> expected = CountByType(doc);
  ++expected[kTypeIndividual];
  EXPECT_EQ(CountByType(target), expected);
  std::multiset<std::string> names = Names(doc);
  names.insert("Resident");
  EXPECT_EQ(Names(target), names);
  EXPECT_EQ(pasted.GetCount(), WholeFamily().GetCount());
  for (void* item : pasted) {
    auto* object = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item));
    EXPECT_EQ(object->GetPageIndex(), page);
    EXPECT_GE(target.DrawnObjects().Find(item), 0);
  }
  ExpectLinksStayInside(target);
  // The package's pages stay behind: the target has its own two.
  EXPECT_EQ(target.Pages().GetCount(), 2);

  // One undo takes the whole paste away.
  PtrArray affected;
  target.History().Undo(nullptr, affected);
  EXPECT_EQ(Names(target), std::multiset<std::string>{"Resident"});
}

TEST_F(ClipboardPackage, ASelectedLineBringsItsEndsAndPastesBesideTheOriginal) {
  PtrArray selection;
  selection.Add(fatherLink);
  PtrArray collected;
  CollectPackageObjects(selection, collected);
  EXPECT_EQ(collected.GetCount(), 3);  // the line, the father, the family
  EXPECT_GE(collected.Find(father), 0);
  EXPECT_GE(collected.Find(family), 0);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CopyToArchive(doc, selection, 1, bytes));
  std::unique_ptr<CGlobal> package = ReadArchivePackage(bytes.data(), bytes.size());
  ASSERT_TRUE(package);
  EXPECT_EQ(GetPackageSourcePage(*package), u"Second");

  // Into its own document: copies beside the originals, never on them.
  const int32_t before = doc.DrawnObjects().GetCount();
  const RECT original = father->GetBounds();
  PageView view(0);
  PtrArray pasted;
  ASSERT_TRUE(PastePackage(doc, *package, &view, true, &pasted));
  EXPECT_EQ(doc.DrawnObjects().GetCount(), before + 3);
  EXPECT_TRUE(package->DrawnObjects().IsEmpty());
  CIndividual* copy = nullptr;
  for (void* item : pasted) {
    if (auto* person = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item))) copy = person;
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, father);
  EXPECT_EQ(copy->GetDisplayNameRaw(), father->GetDisplayNameRaw());
  const RECT moved = copy->GetBounds();
  EXPECT_TRUE(moved.left != original.left || moved.top != original.top);
  // A copy is an object of its own.
  EXPECT_STRNE(copy->GetOrCreateUniqueId(), father->GetOrCreateUniqueId());
  ExpectLinksStayInside(doc);

  // Nothing drawn in the selection: nothing to copy.
  PtrArray none;
  EXPECT_FALSE(CopyToArchive(doc, none, 0, bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ClipboardPackage, DamagedBytesAreRefusedAndChangeNothing) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(CopyToArchive(doc, WholeFamily(), 0, good));
  MessageBoxRecorder boxes(IDOK);

  CGlobal target;
  target.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  auto expectUnchanged = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    const int32_t objects = target.DrawnObjects().GetCount();
    const int32_t position = target.History().GetStepCount();
    const size_t shown = boxes.boxes().size();
    PtrArray pasted;
    const bool taken = PasteFromArchive(target, bytes.data(), bytes.size(), nullptr, true, &pasted);
    if (!taken) {
      EXPECT_EQ(target.DrawnObjects().GetCount(), objects) << what;
      EXPECT_EQ(target.History().GetStepCount(), position) << what;
      EXPECT_TRUE(pasted.IsEmpty()) << what;
      EXPECT_GT(boxes.boxes().size(), shown) << what << ": refused without a word";
    } else {
      // A change the archive cannot tell from real data still gives a
      // sound document.
      ExpectLinksStayInside(target);
    }
    return taken;
  };

  // Every cut short.
  for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 7)) {
    std::vector<uint8_t> shortened(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(expectUnchanged(shortened, "cut at " + std::to_string(n)));
  }
  // Bytes flipped everywhere.
  for (size_t i = 0; i < good.size(); i += 3) {
    std::vector<uint8_t> flipped = good;
    flipped[i] ^= static_cast<uint8_t>(0x5A + i);
    expectUnchanged(flipped, "flipped at " + std::to_string(i));
  }
  // Header lengths that promise more than there is.
  for (size_t at : {20u, 24u}) {
    std::vector<uint8_t> lying = good;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(lying.data() + at, &huge, 4);
    EXPECT_FALSE(expectUnchanged(lying, "length at " + std::to_string(at)));
  }
  // Not an archive at all.
  std::vector<uint8_t> text(400, 'A');
  EXPECT_FALSE(expectUnchanged(text, "text"));
  // An archive, but of one object and no data object.
  {
    CObjectArchive archive;
    archive.AddRoot(father);
    const uint8_t* block = archive.SaveGraphToBlock(true);
    ASSERT_NE(block, nullptr);
    std::vector<uint8_t> lone(block, block + archive.GetSize());
    EXPECT_FALSE(expectUnchanged(lone, "no data object"));
  }
  // Nothing at all.
  EXPECT_FALSE(expectUnchanged({}, "empty"));

  // The good bytes still paste after all that: the three individuals of
  // the family arrive.
  const int individuals = CountByType(target)[kTypeIndividual];
  EXPECT_TRUE(expectUnchanged(good, "good"));
  EXPECT_EQ(CountByType(target)[kTypeIndividual], individuals + 3);
}

TEST_F(ClipboardPackage, RecordsTheListsLeaveOutArriveInsteadOfBeingFreed) {
  // The father names a place: a record of its own that travels with him.
  auto* place = new CPlace;
  doc.AddToLists(place);
  doc.SetPropertyFromText(*place, Props::Place::kName, "Gen\xC3\xA8ve");
  PropertyValue value;
  value.SetObject(place);
  father->SetProperty(Props::Individual::kBirthPlace, value, 0);
  doc.UpdateReferences();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CopyToArchive(doc, WholeFamily(), 0, bytes));
  std::unique_ptr<CGlobal> normal = ReadArchivePackage(bytes.data(), bytes.size());
  ASSERT_TRUE(normal);
  const int32_t others = normal->OtherObjects().GetCount();
  // The page the objects came from and at least one record they name.
  ASSERT_GT(others, 1);

  // A package written by someone else: its data object names the drawn
  // objects only, while they still refer to their records.
  std::vector<uint8_t> crafted;
  {
    CGlobal carrier;
    carrier.DrawnObjects().Append(WholeFamily());
    CObjectArchive archive;
    archive.AddRoot(&carrier);
    for (void* item : WholeFamily()) archive.AddRoot(static_cast<IRuntimeObject*>(item));
    const uint8_t* block = archive.SaveGraphToBlock(true);
    ASSERT_NE(block, nullptr);
    crafted.assign(block, block + archive.GetSize());
    carrier.DrawnObjects().RemoveAll();
    carrier.MarkReferencesStale();
  }
  std::unique_ptr<CGlobal> package = ReadArchivePackage(crafted.data(), crafted.size());
  ASSERT_TRUE(package);
  EXPECT_EQ(package->OtherObjects().GetCount(), others);
  // Pasted and drawn, nothing it names has gone.
  CGlobal target;
  PtrArray pasted;
  ASSERT_TRUE(PastePackage(target, *package, nullptr, false, &pasted));
  EXPECT_EQ(Names(target), Names(doc));
  ExpectLinksStayInside(target);
  target.UpdateReferences();
  PtrArray places;
  target.CollectObjectsOfType(kTypePlace, places);
  ASSERT_EQ(places.GetCount(), 1);
  TextBuffer name;
  target.GetPropertyText(*static_cast<IRuntimeObject*>(places.GetAt(0)), Props::Place::kName, 0, name);
  EXPECT_STREQ(name.CStr(), "Gen\xC3\xA8ve");
}
