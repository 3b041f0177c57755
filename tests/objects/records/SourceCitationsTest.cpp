// Sources and citations: their fields, what a citation takes from its
// parent source, the title made after loading, the archive and the command
// that attaches a new citation to objects.

#include "objects/records/SourceCitations.h"
#include "tests/objects/ArchiveRoundTrip.h"
#include "tests/objects/PropertyAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/ObjectFactory.h"
#include "foundation/text/PackedText.h"
#include "objects/records/DataRecords.h"

namespace {

// Wraps a bare pointer in a property value and sends it through the generic setter, so the parent
// tests can check the result code and not only the stored parent.
uint32_t SetObject(IRuntimeObject& o, int32_t id, IRuntimeObject* target) {
  PropertyValue v;
  v.SetObject(target);
  return o.SetProperty(id, v, 0);
}


// One row pairs a property id with the UTF-8 text written to it. The texts in the table all
// differ, so a value that landed in another field's slot shows up as a mismatch when it is read
// back.
struct Case {
  int32_t id;
  const char* text;
};

// Every text field, with the list and item it lives in.
const Case kFields[] = {
    {kSourcePropTitle, "Parish register"}, {kSourcePropSubtitle, "Baptisms"},
    {kSourcePropDescription, "reg."},      {kSourcePropOriginator, "The vicar"},
    {kSourcePropEditor, "A. Clerk"},       {kSourcePropEdition, "2nd"},
    {kSourcePropSeriesName, "Registers"},  {kSourcePropSeriesIssue, "4"},
    {kSourcePropPublisher, "Diocese"},     {kSourcePropIsbn, "978-0-00"},
    {kSourcePropReferenceNumber, "PR/7"},  {kSourcePropUrl, "https://example.org/pr7"},
    {kSourcePropQuotedText, "baptised"},   {kSourcePropWhereInSource, "folio 12"},
    {kSourcePropText, "transcript"},       {kSourcePropComment, "faded \xC3\xA9"},
};

TEST(SourceCitations, FieldsAliasesAndTheirArchive) {
  CSourceCitation source;
  source.SetIdText("source00001");
  // The loop asserts rather than expects, because the data level checked further down counts all
  // sixteen of these texts.
  for (const Case& c : kFields) ASSERT_EQ(SetText(source, c.id, c.text), kPropOk) << c.id;
  EXPECT_EQ(SetText(source, kSourcePropPublicationDate, "12 MAR 1850"), kPropOk);
  EXPECT_EQ(SetInt(source, kSourcePropMediaType, 2), kPropOk);
  EXPECT_EQ(SetInt(source, kSourcePropConfidenceLevel, 3), kPropOk);
  CPlace place;
  place.SetIdText("place00001");
  PtrArray places;
  places.Add(&place);
  PropertyValue placeList;
  placeList.SetList(&places);
  EXPECT_EQ(source.SetProperty(kSourcePropPublicationPlace, placeList, 0), kPropOk);

  // The GEDCOM keywords reach the same fields; the name is the title.
  const std::pair<int32_t, int32_t> aliases[] = {
      {kSourcePropAuthor, kSourcePropOriginator},     {kSourcePropAbbreviation, kSourcePropDescription},
      {kSourcePropPublication, kSourcePropPublisher}, {kSourcePropTextAlias, kSourcePropQuotedText},
      {kSourcePropPage, kSourcePropWhereInSource},    {kSourcePropQuality, kSourcePropConfidenceLevel},
      {kPropName, kSourcePropTitle}};
  // Each target field was filled above, so a match can't come from two empty fields. The quality
  // alias is compared through its text form although the field behind it is an enumeration.
  for (auto [alias, field] : aliases) EXPECT_EQ(TextOf(source, alias), TextOf(source, field)) << alias;
  // These two lines look below the properties at the packed lists themselves and pin the
  // positions: item 4 of list K is the place in the source, item 1 of list B the publisher. The
  // inheritance test relies on the same publisher slot.
  EXPECT_EQ(PackedTextToNarrow(GetItem(source.GetListK(), 4)), "folio 12");
  EXPECT_EQ(PackedTextToNarrow(GetItem(source.GetListB(), 1)), "Diocese");
  EXPECT_EQ(source.GetUrl(), u"https://example.org/pr7");

  // Negative enumerated values are refused and change nothing.
  EXPECT_EQ(SetInt(source, kSourcePropMediaType, -1), kPropWrongType);
  // This write goes through the alias, so it shows that the alias applies the same range check.
  // That the level is still 3 afterwards is checked on the copies below.
  EXPECT_EQ(SetInt(source, kSourcePropQuality, -4), kPropWrongType);
  PropertyValue media;
  source.GetProperty(kSourcePropMediaType, media, 0);
  EXPECT_EQ(media.GetEnumIndex(), 2);

  PropertyValue level;
  source.GetProperty(kPropRecordDataLevel, level, 0);
  // Sixteen texts, then date, media type and confidence level, then the one place give 20. The id
  // text set at the start adds nothing to the count.
  EXPECT_EQ(level.GetWord1(), 16 + 3 + 1) << "texts, date and enumerations, and the place";

  // Run on both copies, with a label that tells in a failure message which route lost the value.
  // The date is compared with the source's own reading instead of the literal, so the check
  // doesn't depend on how a date is written out.
  auto check = [&](IRuntimeObject& copy, const char* how) {
    for (const Case& c : kFields) EXPECT_EQ(TextOf(copy, c.id), c.text) << how << " id " << c.id;
    EXPECT_EQ(TextOf(copy, kSourcePropPublicationDate), TextOf(source, kSourcePropPublicationDate)) << how;
    PropertyValue v;
    copy.GetProperty(kSourcePropConfidenceLevel, v, 0);
    EXPECT_EQ(v.GetEnumIndex(), 3) << how;
  };
  CSourceCitation snapshot;
  ASSERT_TRUE(snapshot.ReadImage(source.MakeImage()));
  check(snapshot, "snapshot");
  // Only the citation is handed over. The place is reached through its publication list alone, and
  // the checks at the end need it to come back as a real place object.
  auto loaded = SaveAndLoad({&source});
  ASSERT_FALSE(loaded.empty());
  ASSERT_EQ(loaded[0]->GetTypeCode(), kTypeSourceCitation);
  check(*loaded[0], "archive");
  PropertyValue loadedPlaces;
  loaded[0]->GetProperty(kSourcePropPublicationPlace, loadedPlaces, 0);
  ASSERT_NE(loadedPlaces.GetObjectList(), nullptr);
  ASSERT_EQ(loadedPlaces.GetObjectList()->GetCount(), 1);
  EXPECT_EQ(static_cast<IRuntimeObject*>(loadedPlaces.GetObjectList()->GetAt(0))->GetTypeCode(), kTypePlace);
}

TEST(SourceCitations, CitationsInheritFromTheirSource) {
  // The chain has two links, page to chapter to book, so a value found only in the book must be
  // read past a chapter that lacks it.
  CSourceCitation book, chapter, page;
  chapter.SetParentRecord(&book);
  page.SetParentRecord(&chapter);
  SetText(book, kSourcePropTitle, "County History");
  SetText(book, kSourcePropPublisher, "Press");
  SetText(chapter, kSourcePropSubtitle, "Chapter 3");

  // Empty fields read through the chain, marked computed, but not in the
  // storage form.
  EXPECT_EQ(TextOf(page, kSourcePropPublisher), "Press");
  EXPECT_EQ(TextOf(page, kSourcePropSubtitle), "Chapter 3");
  PropertyValue v;
  page.GetProperty(kSourcePropTitle, v, 0);
  EXPECT_TRUE(v.IsComputed());
  // The storage flag turns inheritance off. It is the way to tell an own value from one that is
  // merely read through the parent.
  EXPECT_EQ(TextOf(page, kSourcePropTitle, kPropFlagStorage), "");

  // Writing what the parent already gives stores nothing: the citation
  // follows later changes of its source.
  EXPECT_EQ(SetText(page, kSourcePropPublisher, "Press"), kPropOk);
  // The raw slot is inspected because a plain read would give "Press" whether or not the page had
  // stored a copy.
  EXPECT_TRUE(IsItemEmpty(page.GetListB(), 1));
  SetText(book, kSourcePropPublisher, "New Press");
  EXPECT_EQ(TextOf(page, kSourcePropPublisher), "New Press");
  // A different value is its own; the flag stores a value as given.
  EXPECT_EQ(SetText(page, kSourcePropPublisher, "Other"), kPropOk);
  EXPECT_EQ(TextOf(page, kSourcePropPublisher, kPropFlagStorage), "Other");
  // The book already has this very title, so without the flag the write would store nothing, as
  // with the publisher above. The storage read on the next line proves that the chapter now has
  // its own copy.
  EXPECT_EQ(SetText(chapter, kSourcePropTitle, "County History", kSourceSetAsGiven), kPropOk);
  EXPECT_EQ(TextOf(chapter, kSourcePropTitle, kPropFlagStorage), "County History");

  // Values of the record base are not read through the parent, so one the
  // parent also has is kept.
  CSourceCitation shared;
  PtrArray list;
  list.Add(&shared);
  PropertyValue sources;
  sources.SetList(&list);
  ASSERT_EQ(book.SetProperty(kPropSources, sources, 0), kPropOk);
  // The page gets the same list as the book. Dropping it as already given would lose it, since a
  // read on the page would not find the book's list.
  ASSERT_EQ(page.SetProperty(kPropSources, sources, 0), kPropOk);
  ASSERT_NE(page.GetReferenceList(kRefSlotSources), nullptr);
  EXPECT_EQ(page.GetReferenceList(kRefSlotSources)->GetCount(), 1);
  CPicture picture;
  PropertyValue primary;
  primary.SetObject(&picture);
  ASSERT_EQ(book.SetProperty(kPropPrimaryPicture, primary, 0), kPropOk);
  ASSERT_EQ(page.SetProperty(kPropPrimaryPicture, primary, 0), kPropOk);
  EXPECT_EQ(page.GetPictureCount(), 1);

  // The parent reads back as the object it is.
  PropertyValue parent;
  page.GetProperty(kSourcePropParent, parent, 0);
  EXPECT_EQ(parent.GetObject(), &chapter);
}

TEST(SourceCitations, AParentThatWouldCloseALoopIsRefused) {
  CSourceCitation a, b, c;
  ASSERT_EQ(SetObject(b, kSourcePropParent, &a), kPropOk);
  ASSERT_EQ(SetObject(c, kSourcePropParent, &b), kPropOk);
  // The parents already run c to b to a, so making c the parent of a would close the ring a, c, b,
  // a. The next line tries the shortest ring, an object that is its own parent.
  EXPECT_EQ(SetObject(a, kSourcePropParent, &c), kPropWrongType);
  EXPECT_EQ(SetObject(a, kSourcePropParent, &a), kPropWrongType);
  EXPECT_EQ(a.GetParentRecord(), nullptr);
  // A place is no source.
  CPlace place;
  // Only the refusal is pinned here, not a particular result code.
  EXPECT_NE(SetObject(a, kSourcePropParent, &place), kPropOk);
  EXPECT_EQ(a.GetParentRecord(), nullptr);
  // An empty value clears the parent.
  PropertyValue none;
  EXPECT_EQ(c.SetProperty(kSourcePropParent, none, 0), kPropOk);
  EXPECT_EQ(c.GetParentRecord(), nullptr);
  // Reading through a long chain ends.
  std::vector<std::unique_ptr<CSourceCitation>> chain;
  // Element i has element i - 1 as its parent, which puts the root 39 steps above the last one.
  // The setter accepts every link, so the length limit applies to reading and not to linking.
  for (int i = 0; i < 40; ++i) {
    chain.push_back(std::make_unique<CSourceCitation>());
    if (i > 0) {
      ASSERT_EQ(SetObject(*chain[i], kSourcePropParent, chain[i - 1].get()), kPropOk);
    }
  }
  SetText(*chain[0], kSourcePropComment, "root");
  // Thirty-nine steps are too many and give an empty text, while ten still reach the root. The
  // exact limit is left open between those two.
  EXPECT_EQ(TextOf(*chain[39], kSourcePropComment), "");
  EXPECT_EQ(TextOf(*chain[10], kSourcePropComment), "root");
}

TEST(SourceCitations, ParentsReadFromAnImageNeverLoopForever) {
  // An image whose parent is the very citation it is read into: the
  // self-reference is dropped.
  CSourceCitation a, b;
  b.SetParentRecord(&a);
  SetText(b, kSourcePropComment, "b");
  ASSERT_TRUE(a.ReadImage(b.MakeImage()));
  EXPECT_EQ(a.GetParentRecord(), nullptr);
  // Only the parent is dropped; the other fields of the image still arrive.
  EXPECT_EQ(TextOf(a, kSourcePropComment), "b");

  // A loop made by images (x -> y -> x) is refused by the setter but may
  // come from stored data: reading, writing and the title fix-up still end.
  CSourceCitation x, y, z;
  z.SetParentRecord(&x);
  y.SetParentRecord(&x);
  // The probe exists just to produce an image that names y as parent, and it is gone before x
  // reads that image. Since y already has x as its parent, the read closes the ring.
  ASSERT_TRUE(x.ReadImage([&] {
    CSourceCitation probe;
    probe.SetParentRecord(&y);
    return probe.MakeImage();
  }()));
  ASSERT_EQ(x.GetParentRecord(), &y);
  ASSERT_EQ(y.GetParentRecord(), &x);
  // The object z hangs outside the ring, and no publisher is set anywhere, so this read enters the
  // ring and must give up with an empty text.
  EXPECT_EQ(TextOf(z, kSourcePropPublisher), "");
  EXPECT_EQ(SetText(x, kSourcePropPublisher, "P"), kPropOk);
  EXPECT_EQ(TextOf(y, kSourcePropPublisher), "P");
  SetText(y, kSourcePropWhereInSource, "p. 2");
  y.FixTitleAfterLoad();
  // Neither x nor y has a title or a description, so both lookups go round the ring without result
  // and the title falls back to the plain prefix.
  EXPECT_EQ(TextOf(y, kSourcePropTitle, kPropFlagStorage), "Citation: p. 2");
  // Upwards from z come y, x, y and so on, but never z itself. The last line is different: with z
  // now below y, the path from z passes through x, so x may not take z as its parent.
  EXPECT_EQ(SetObject(z, kSourcePropParent, &y), kPropOk) << "joining the loop from outside is no loop";
  EXPECT_EQ(SetObject(x, kSourcePropParent, &z), kPropWrongType);
}

TEST(SourceCitations, TitleMadeAfterLoading) {
  // A null member means that the field is left unset.
  struct TitleCase {
    const char* parentTitle;
    const char* parentDescription;
    const char* description;
    const char* where;
    const char* title;  // before the fix-up
    const char* expected;
  };
  // With a place in the source, the title starts with the parent's title, failing that with a
  // description in braces, own or inherited, and failing that with "Citation: ". Without one, only
  // a description counts, so the sixth row ignores "Census 1881" and the seventh makes no title. A
  // title already present is kept.
  const TitleCase cases[] = {
      {"Census 1881", nullptr, "desc", "p. 4", nullptr, "Census 1881 @ p. 4"},
      {nullptr, nullptr, "desc", "p. 4", nullptr, "{desc} @ p. 4"},
      {nullptr, "parent desc", nullptr, "p. 4", nullptr, "{parent desc} @ p. 4"},
      {nullptr, nullptr, nullptr, "p. 4", nullptr, "Citation: p. 4"},
      {nullptr, nullptr, "desc", nullptr, nullptr, "{desc}"},
      {"Census 1881", "parent desc", nullptr, nullptr, nullptr, "{parent desc}"},
      {"Census 1881", nullptr, nullptr, nullptr, nullptr, ""},
      {"Census 1881", nullptr, "desc", "p. 4", "Kept", "Kept"},
      // Letters beyond ASCII and beyond Latin-1 come through whole.
      {"Registre de Gen\xC3\xA8ve", nullptr, nullptr, "f\xC2\xB0 12 \xE2\x80\x93 verso", nullptr,
       "Registre de Gen\xC3\xA8ve @ f\xC2\xB0 12 \xE2\x80\x93 verso"},
      {nullptr, nullptr, "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C", nullptr, nullptr,
       "{\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C}"},
  };
  for (const TitleCase& c : cases) {
    CSourceCitation parent, citation;
    citation.SetParentRecord(&parent);
    if (c.parentTitle) SetText(parent, kSourcePropTitle, c.parentTitle);
    if (c.parentDescription) SetText(parent, kSourcePropDescription, c.parentDescription);
    if (c.description) SetText(citation, kSourcePropDescription, c.description);
    if (c.where) SetText(citation, kSourcePropWhereInSource, c.where);
    if (c.title) SetText(citation, kSourcePropTitle, c.title);
    PropertyValue none;
    // Here the fix-up is triggered by writing an empty value to a property; the case without a
    // parent below calls the method directly.
    citation.SetProperty(kPropFixUp, none, 0);
    // The storage form is essential: in the seventh row a plain read would return the inherited
    // "Census 1881" instead of the expected empty text.
    EXPECT_EQ(TextOf(citation, kSourcePropTitle, kPropFlagStorage), c.expected) << c.expected;
  }
  // Without a parent.
  CSourceCitation lone;
  SetText(lone, kSourcePropWhereInSource, "line 9");
  lone.FixTitleAfterLoad();
  EXPECT_EQ(TextOf(lone, kSourcePropTitle), "Citation: line 9");
}

TEST(SourceCitations, ArchiveKeepsParentAndDropsASelfReference) {
  CSourceCitation book, citation;
  book.SetIdText("source00001");
  citation.SetIdText("source00002");
  SetText(book, kSourcePropTitle, "Book");
  SetText(citation, kSourcePropWhereInSource, "p. 1");
  citation.SetParentRecord(&book);
  // The citation is passed ahead of its parent, so the link must survive with the parent later in
  // the list.
  auto loaded = SaveAndLoad({&citation, &book});
  ASSERT_GE(loaded.size(), 2u);
  auto* c = static_cast<CSourceCitation*>(loaded[0].get());
  ASSERT_NE(c->GetParentSource(), nullptr);
  // The plain "Book" also shows that no title was made during this load, since the fix-up would
  // have stored "Book @ p. 1".
  EXPECT_EQ(TextOf(*c, kSourcePropTitle), "Book") << "inherited after loading";
  EXPECT_EQ(TextOf(*c, kSourcePropWhereInSource), "p. 1");

  // An empty citation says so.
  CSourceCitation empty;
  PropertyValue v;
  empty.GetProperty(kPropIsEmptyRecord, v, 0);
  EXPECT_TRUE(v.IsTrue());
  empty.GetProperty(kPropRecordDataLevel, v, 0);
  // Without any data the level is an empty value, not a zero.
  EXPECT_TRUE(v.IsEmpty());
  // The text joins the fields that say something.
  SetText(empty, kSourcePropSubtitle, "Sub");
  SetText(empty, kSourcePropComment, "Note");
  EXPECT_EQ(TextOf(empty, kPropRecordText), "Sub, Note");
}

TEST(SourceCitations, UrlOpensThroughTheInstalledOpener) {
  // Static, so that the lambda below can write to it without a capture.
  static std::u16string opened;
  CSourceCitation parent, citation;
  citation.SetParentRecord(&parent);
  EXPECT_FALSE(citation.OpenUrl());
  SetText(parent, kSourcePropUrl, "https://example.org/a");
  EXPECT_FALSE(citation.OpenUrl()) << "no opener installed";
  SourceUrlOpener previous = SetSourceUrlOpener([](const std::u16string& url) {
    opened = url;
    return true;
  });
  EXPECT_TRUE(citation.OpenUrl());
  // The citation has no address of its own; the opener receives the one inherited from the parent.
  EXPECT_EQ(opened, u"https://example.org/a");
  // The opener is shared state outside the test, so the earlier one is put back.
  SetSourceUrlOpener(previous);
}

// ---------------------------------------------------------------------------
// The New Source command

struct SheetHost : IPropertySheetHost {
  int answer = kSheetOk;
  int runs = 0;
  // Plays the user: it fills in a title and then returns the preset answer. The title is written
  // even when the answer is cancel, so a cancelled command has an already edited citation to
  // discard.
  int RunSheet(CZarqObject& object, uint32_t, void*, void*) override {
    ++runs;
    static_cast<CDocObject&>(object).SetPropertyText(kSourcePropTitle, "Letter");
    return answer;
  }
};

class NewSourceTest : public ::testing::Test {
 protected:
  // Leaves the document and the target list with two contacts at positions 0 and 1 and a place
  // after them. The place is there to show that the type filter leaves it alone.
  void SetUp() override {
    previous = SetPropertySheetHost(&host);
    for (int i = 0; i < 2; ++i) {
      auto* contact = new CContact;
      doc.AddObjectUndoable(contact, nullptr);
      targets.Add(contact);
    }
    place = new CPlace;
    doc.AddObjectUndoable(place, nullptr);
    targets.Add(place);
  }
  // The installed host is a member of the fixture and dies with it, so it must not stay
  // registered. This also covers the test that sets the host to null.
  void TearDown() override { SetPropertySheetHost(previous); }

  // An object that has never been given a source may have no list at all, which counts as zero.
  static int32_t SourceCount(IRuntimeObject* o) {
    PtrArray* list = static_cast<CZarqObject*>(o->QueryKind(kKindZarqObject))->GetReferenceList(kRefSlotSources);
    return list ? list->GetCount() : 0;
  }

  IPropertySheetHost* previous = nullptr;
  SheetHost host;
  CGlobal doc;
  PtrArray targets;
  CPlace* place = nullptr;
};

TEST_F(NewSourceTest, OkAttachesToObjectsOfTheTypeAsOneStep) {
  // Taken after the set-up, so steps recorded for adding the targets don't disturb the comparison.
  const int32_t steps = doc.History().GetStepCount();
  CSourceCitation* citation = NewSourceCitation(doc, nullptr, kTypeContact, targets);
  ASSERT_NE(citation, nullptr);
  EXPECT_EQ(TextOf(*citation, kSourcePropTitle), "Letter");
  // Adding the citation to the document and attaching it to both contacts makes a single step, so
  // the one undo below has to take back all of it.
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);
  EXPECT_GE(doc.OtherObjects().Find(citation), 0);
  EXPECT_EQ(SourceCount(static_cast<IRuntimeObject*>(targets.GetAt(0))), 1);
  EXPECT_EQ(SourceCount(static_cast<IRuntimeObject*>(targets.GetAt(1))), 1);
  EXPECT_EQ(SourceCount(place), 0) << "not of the type";

  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_EQ(SourceCount(static_cast<IRuntimeObject*>(targets.GetAt(0))), 0);
  EXPECT_EQ(SourceCount(static_cast<IRuntimeObject*>(targets.GetAt(1))), 0);
  // A negative index means not found. The citation leaves the document on undo, and redo brings
  // back the same object, since it is looked up by the same pointer.
  EXPECT_LT(doc.OtherObjects().Find(citation), 0);
  doc.History().Redo(nullptr, affected);
  EXPECT_EQ(SourceCount(static_cast<IRuntimeObject*>(targets.GetAt(0))), 1);
  EXPECT_GE(doc.OtherObjects().Find(citation), 0);
}

TEST_F(NewSourceTest, CancelReadOnlyAndNoSheetLeaveEverythingAsItWas) {
  const int32_t steps = doc.History().GetStepCount();
  const int32_t objects = doc.OtherObjects().GetCount();
  host.answer = kSheetCancel;
  EXPECT_EQ(NewSourceCitation(doc, nullptr, kTypeContact, targets), nullptr);
  EXPECT_EQ(host.runs, 1);

  host.answer = kSheetOk;
  // The flag is added to the current ones and later removed alone, so other view flags are kept.
  doc.SetViewFlags(doc.GetViewFlags() | kViewReadOnly);
  EXPECT_EQ(NewSourceCitation(doc, nullptr, kTypeContact, targets), nullptr);
  EXPECT_EQ(host.runs, 1) << "a read-only document shows no sheet";
  doc.SetViewFlags(doc.GetViewFlags() & ~kViewReadOnly);

  SetPropertySheetHost(nullptr);
  EXPECT_EQ(NewSourceCitation(doc, nullptr, kTypeContact, targets), nullptr);

  // One comparison covers all three refused calls: none may leave a history step, an extra object
  // or an attached source behind.
  EXPECT_EQ(doc.History().GetStepCount(), steps);
  EXPECT_EQ(doc.OtherObjects().GetCount(), objects);
  EXPECT_EQ(SourceCount(static_cast<IRuntimeObject*>(targets.GetAt(0))), 0);
}

TEST(SourceCitations, AddingSourcesKeepsEachOnceAndOnlyCitations) {
  CContact a, b;
  CSourceCitation s1, s2;
  CPlace notASource;
  PtrArray objects, sources;
  objects.Add(&a);
  objects.Add(&b);
  sources.Add(&s1);
  sources.Add(&notASource);
  // Both contacts gain s1, hence 2; the place among the sources is passed over.
  EXPECT_EQ(AddSourcesToObjectsOfType(objects, kTypeContact, sources), 2);
  EXPECT_EQ(AddSourcesToObjectsOfType(objects, kTypeContact, sources), 0) << "already there";
  sources.Add(&s2);
  // Although s2 is new to both contacts, the list of objects holds no place, so nothing is
  // attached.
  EXPECT_EQ(AddSourcesToObjectsOfType(objects, kTypePlace, sources), 0);
  // Type 0 matches objects of any type. The citation s1 is already present, so each contact gains
  // only s2 and ends with two sources.
  EXPECT_EQ(AddSourcesToObjectsOfType(objects, 0, sources), 2);
  EXPECT_EQ(a.GetReferenceList(kRefSlotSources)->GetCount(), 2);
}

}  // namespace
