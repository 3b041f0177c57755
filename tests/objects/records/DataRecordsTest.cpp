// The data records and the picture records: their property maps, computed
// texts, fix-ups and archives (memory snapshots and saved graphs).

#include "objects/records/DataRecords.h"
#include "tests/objects/ArchiveRoundTrip.h"
#include "tests/objects/PropertyAccess.h"

#include "document/base/ObjectFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "support/TestImages.h"

namespace {

using testsupport::TempDir;
using testsupport::Images;

// Sets record properties through the generic property interface, reads them back as text, and
// repeats the check on copies. Copies come from a memory snapshot, made with MakeImage and taken
// in by ReadImage, or from a graph written and loaded by SaveAndLoad; the two do not carry the
// same data, since a snapshot leaves out a picture's file facts. Bookmark and picture tests first
// install a document host, which the records ask for bookmarks, page names, the folder and the
// picture cache, and put the previous one back at the end.
uint32_t SetObjects(IRuntimeObject& o, int32_t id, std::initializer_list<IRuntimeObject*> objects) {
  PtrArray list;
  for (IRuntimeObject* x : objects) list.Add(x);
  PropertyValue v;
  v.SetList(&list);
  return o.SetProperty(id, v, 0);
}

// A table of text properties: set each, read it back, then through a
// memory snapshot and a saved graph.
struct TextCase {
  int32_t id;
  const char* text;
};

// Sets all properties before reading any of them back, so two ids that share one stored item by
// mistake show up: the later text would have replaced the earlier one. The ids in a list must
// therefore be distinct items, without aliases.
template <class T>
void CheckTextProperties(std::initializer_list<TextCase> cases) {
  T record;
  record.SetIdText("rec00001");
  for (const TextCase& c : cases) ASSERT_EQ(SetText(record, c.id, c.text), kPropOk) << c.id;
  for (const TextCase& c : cases) EXPECT_EQ(TextOf(record, c.id), c.text) << "id " << c.id;

  T copy;
  ASSERT_TRUE(copy.ReadImage(record.MakeImage()));
  for (const TextCase& c : cases) EXPECT_EQ(TextOf(copy, c.id), c.text) << "snapshot, id " << c.id;

  auto loaded = SaveAndLoad({&record});
  // Checked before the first element is used, because a failed load gives an empty list.
  ASSERT_FALSE(loaded.empty());
  for (const TextCase& c : cases) EXPECT_EQ(TextOf(*loaded[0], c.id), c.text) << "archive, id " << c.id;
}

TEST(DataRecords, TextPropertiesRoundTrip) {
  // The comment contains a character outside ASCII, so the way through the record's own text form
  // and both archives is tested with UTF-8 of more than one byte.
  CheckTextProperties<CContact>({{kContactPropTelephone, "555-1"}, {kContactPropMobile, "555-2"},
                                 {kContactPropFax, "555-3"}, {kContactPropEmail, "a@b.example"},
                                 {kContactPropHomepage, "https://b.example"}, {kContactPropComment, "note \xC3\xA9"}});
  CheckTextProperties<CEducation>({{kEducationPropProgram, "Physics"}, {kEducationPropInstitution, "Uni"},
                                   {kEducationPropLevel, "Master"}, {kEducationPropAchievement, "cum laude"},
                                   {kEducationPropComment, "two years abroad"}});
  CheckTextProperties<COccupation>({{kOccupationPropTitle, "Chef"}, {kOccupationPropCompany, "Inn"},
                                    {kOccupationPropIncome, "high"}, {kOccupationPropComment, "nights"}});
  CheckTextProperties<CPlace>({{kPlacePropName, "Home"}, {kPlacePropDescription, "old house"},
                               {kPlacePropStreet, "Main St 1"}, {kPlacePropCity, "Springfield"},
                               {kPlacePropState, "IL"}, {kPlacePropCountry, "USA"}, {kPlacePropCounty, "Sangamon"},
                               {kPlacePropZip, "62701"}, {kPlacePropComment, "c"}, {kPlacePropLatitude, "39.8"},
                               {kPlacePropLongitude, "-89.6"}});
  CheckTextProperties<CBookmark>({{kBookmarkPropName, "Start"}, {kBookmarkPropComment, "first page"}});
  CheckTextProperties<CPrivacyProfile>({{kPrivacyPropName, "Public"}, {kPrivacyPropDescription, "for the web"}});
}

TEST(DataRecords, AliasesReachTheSameItems) {
  CPlace place;
  // Writing goes through one id and reading through the other, so the test fails if the alias has
  // an item of its own.
  SetText(place, kPlacePropPostalCode, "12345");
  EXPECT_EQ(TextOf(place, kPlacePropZip), "12345");
  SetText(place, kPlacePropAddr, "Elm Road");
  EXPECT_EQ(TextOf(place, kPlacePropStreet), "Elm Road");

  CContact contact;
  EXPECT_EQ(SetText(contact, kContactPropStartDate, "1990"), kPropOk);
  // The two ids are compared with each other and only checked for not being empty, which leaves
  // the format of the date text open.
  EXPECT_EQ(TextOf(contact, kContactPropDateStart), TextOf(contact, kContactPropStartDate));
  EXPECT_FALSE(TextOf(contact, kContactPropDateStart).empty());
  EXPECT_TRUE(TextOf(contact, kContactPropDateEnd).empty());

  CEducation education;
  // The value is set through the alias and read through the main id as a number, not as text.
  SetInt(education, kEducationPropStudyTypeAlias, 2);
  PropertyValue v;
  education.GetProperty(kEducationPropStudyType, v, 0);
  EXPECT_EQ(v.GetWord1(), 2);
  // A negative study type is refused, and the years on the next line are still accepted as a plain
  // number.
  EXPECT_EQ(SetInt(education, kEducationPropStudyType, -1), kPropWrongType);
  SetInt(education, kEducationPropYears, 4);
  EXPECT_EQ(TextOf(education, kEducationPropYears), "4");
}

TEST(DataRecords, EnumeratedFieldsAndTheirErrors) {
  CContact contact;
  EXPECT_EQ(SetInt(contact, kContactPropType, 3), kPropOk);
  // The contact type sits in the low four bits of the flags, so it ranges from 0 to 15. A 16 would
  // spill into the next bit, which is why it is refused below.
  EXPECT_EQ(contact.GetFlags() & 0xF, 3u);
  EXPECT_EQ(SetInt(contact, kContactPropType, -1), kPropWrongType);
  EXPECT_EQ(SetInt(contact, kContactPropType, 16), kPropWrongType);
  EXPECT_EQ(contact.GetFlags() & 0xF, 3u) << "an error changes nothing";
  // The contact type is archived (it would otherwise escape undo).
  CContact copy;
  ASSERT_TRUE(copy.ReadImage(contact.MakeImage()));
  EXPECT_EQ(copy.GetFlags() & 0xF, 3u);

  CPlace place;
  EXPECT_EQ(SetInt(place, kPlacePropCategory, 7), kPropOk);
  // Category and prefix are set one after the other and read back together, so one overwriting the
  // other would be noticed.
  EXPECT_EQ(SetInt(place, kPlacePropPrefix, 3), kPropOk);
  EXPECT_EQ(place.GetCategory(), 7);
  EXPECT_EQ(place.GetPrefix(), 3);
  EXPECT_EQ(SetInt(place, kPlacePropPrefix, 16), kPropWrongType);
}

TEST(Bookmarks, HotKeysFromFilesAndFromTheUser) {
  // Stands in for the document. A bookmark that is given a key by the user finds the other
  // bookmarks through this list.
  struct Host final : IRecordDocumentHost {
    const PtrArray* GetBookmarks(CGlobal*) override { return &bookmarks; }
    std::u16string GetPageName(CGlobal*, int32_t page) override { return u"Page " + Utf8ToU16(std::to_string(page)); }
    int32_t FindPageIndex(CGlobal*, const std::u16string&) override { return -1; }
    bool IsInDocument(CGlobal*, IRuntimeObject* o) override { return o != nullptr; }
    PtrArray bookmarks;
  } host;
  // The host is a local variable, so the previous one has to be restored before the test ends.
  IRecordDocumentHost* previous = SetRecordDocumentHost(&host);
  CBookmark a, b;
  host.bookmarks.Add(&a);
  host.bookmarks.Add(&b);

  EXPECT_EQ(SetInt(a, kBookmarkPropHotKey, 10), kPropWrongType) << "from a file";
  {
    // Catches the message box so that the test does not stop for it. The same value 10 gives a
    // plain error when it comes from a file, but a message and another result code when the typed
    // flag is set.
    MessageBoxRecorder boxes;
    EXPECT_EQ(SetInt(a, kBookmarkPropHotKey, 10, kPropFlagTyped), kPropNotFound) << "from the user";
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  EXPECT_EQ(SetInt(a, kBookmarkPropHotKey, 3), kPropOk);
  EXPECT_TRUE(IsHotKeyUsed(host.bookmarks, 3));
  EXPECT_FALSE(IsHotKeyUsed(host.bookmarks, 4));
  // The typed flag lets the user's choice win: b takes key 3 and a is left with 0, so the key
  // still belongs to one bookmark.
  EXPECT_EQ(SetInt(b, kBookmarkPropHotKey, 3, kPropFlagTyped), kPropOk);
  EXPECT_EQ(a.GetHotKey(), 0) << "the user's key is taken from the other bookmark";
  EXPECT_EQ(FindBookmarkByHotKey(host.bookmarks, 3), &b);
  // The cached mask follows every change.
  b.SetHotKey(0);
  // After this change neither bookmark has key 3. A mask kept from before would still report it as
  // used.
  EXPECT_FALSE(IsHotKeyUsed(host.bookmarks, 3));
  a.SetHotKey(9);
  EXPECT_TRUE(IsHotKeyUsed(host.bookmarks, 9));

  // Texts of the target record.
  a.SetLocation(nullptr, 100, 2, 10, 20);
  EXPECT_EQ(TextOf(a, kPropRecordText), "Position 10,20 @ Page 2");
  a.SetLocation(nullptr, 150, 2, 10, 20);
  EXPECT_EQ(TextOf(a, kPropRecordText), "Position 10,20 @ Page 2 (zoom 150%)");
  a.SetLocation(nullptr, 0, 2, 10, 20);
  EXPECT_EQ(TextOf(a, kPropRecordText), "");

  // The location words go through the archive.
  a.SetLocation(nullptr, 75, 4, -5, 6);
  CBookmark copy;
  ASSERT_TRUE(copy.ReadImage(a.MakeImage()));
  EXPECT_EQ(copy.GetZoom(), 75);
  EXPECT_EQ(copy.GetPage(), 4);
  EXPECT_EQ(copy.GetPoint(), (POINT{-5, 6}));
  EXPECT_EQ(copy.GetHotKey(), 9);
  SetRecordDocumentHost(previous);
}

TEST(Educations, LegacyAchievementAndTheName) {
  struct Case {
    int32_t legacy;
    const char* termination;
  } cases[] = {{1, "1"}, {2, "2"}, {4, "2"}, {7, "9"}};
  for (const Case& c : cases) {
    CEducation e;
    SetInt(e, kEducationPropAchievementLegacy, c.legacy);
    EXPECT_EQ(PackedTextToNarrow(GetItem(e.GetItems(), 8)), c.termination) << c.legacy;
    if (c.legacy == 7) {
      EXPECT_EQ(PackedTextToNarrow(GetItem(e.GetItems(), 9)), "7");
    }
  }
  CPlace place;
  SetText(place, kPlacePropName, "Oxford");
  CEducation e;
  SetText(e, kEducationPropProgram, "Law");
  EXPECT_EQ(TextOf(e, kPropName), "Law");
  SetObjects(e, kEducationPropPlace, {&place});
  // The name is the program followed by the institution. While there is no institution the linked
  // place supplies the second part, and an institution set later takes over from it.
  EXPECT_EQ(TextOf(e, kPropName), "Law @ Oxford");
  SetText(e, kEducationPropInstitution, "Balliol");
  EXPECT_EQ(TextOf(e, kPropName), "Law @ Balliol");
  // After loading an empty institution takes the place's name.
  CEducation loaded;
  SetObjects(loaded, kEducationPropPlace, {&place});
  // Setting this property carries no value; it runs the fix-ups that follow a load.
  loaded.SetProperty(kPropFixUp, PropertyValue(), 0);
  EXPECT_EQ(TextOf(loaded, kEducationPropInstitution), "Oxford");
  PropertyValue empty;
  CEducation blank;
  blank.GetProperty(kPropIsEmptyRecord, empty, 0);
  EXPECT_TRUE(empty.IsTrue());
}

TEST(Occupations, TextAndLegacyIndustry) {
  COccupation o;
  // The first line becomes the title. The blank line after it is dropped and the rest becomes the
  // comment, while a text of one line leaves the comment empty.
  o.SetFromText(u"Chef\r\n\r\nNight shift");
  EXPECT_EQ(TextOf(o, kOccupationPropTitle), "Chef");
  EXPECT_EQ(TextOf(o, kOccupationPropComment), "Night shift");
  COccupation single;
  single.SetFromText(u"Baker");
  EXPECT_EQ(TextOf(single, kOccupationPropTitle), "Baker");
  EXPECT_EQ(TextOf(single, kOccupationPropComment), "");

  // Without an enumeration that knows it, a sector given as text is kept as
  // legacy text and moves into the comment after loading.
  EXPECT_EQ(SetText(o, kOccupationPropIndustry, "Catering"), kPropOk);
  EXPECT_EQ(TextOf(o, kOccupationPropIndustry), "");
  COccupation copy;
  // The fix-up is run on a copy made from a snapshot, which also proves that the legacy text is
  // archived.
  ASSERT_TRUE(copy.ReadImage(o.MakeImage()));
  copy.SetProperty(kPropFixUp, PropertyValue(), 0);
  // The old sector is put in front of the existing comment on a line of its own, so neither text
  // is lost.
  EXPECT_EQ(TextOf(copy, kOccupationPropComment), "Industry Sector: Catering\r\nNight shift");
  // Emptying the legacy items keeps a second fix-up from adding the line again.
  EXPECT_TRUE(AreAllItemsEmpty(copy.GetLegacyItems()));
  EXPECT_EQ(SetInt(o, kOccupationPropIndustry, 4), kPropOk);
  EXPECT_EQ(TextOf(o, kPropName), "Chef");
}

TEST(Places, AddressesAndNames) {
  CPlace country, city, street;
  SetText(country, kPlacePropName, "France");
  SetText(country, kPlacePropCountry, "France");
  SetText(city, kPlacePropName, "Paris");
  SetText(city, kPlacePropCity, "Paris");
  city.SetParentRecord(&country);
  SetText(street, kPlacePropStreet, "Rue X 1");
  street.SetParentRecord(&city);
  // Part 6 is the country. The street has none and neither has the city, so the search climbs
  // through both to the top place.
  EXPECT_EQ(street.GetAddressPart(6), u"France");
  // Each part comes from the nearest place that has it, and missing parts leave no stray comma.
  EXPECT_EQ(street.GetAddress(), u"Rue X 1, Paris, France");
  SetText(street, kPlacePropZip, "75001");
  EXPECT_EQ(street.GetAddress(), u"Rue X 1, Paris, 75001, France") << "street, city, county, state, zip, country";

  // A place without a name is named after loading.
  street.FixNameAfterLoad();
  // A name is made from the enclosing place's name and the street. Without an enclosing place the
  // address is used, without an address the ID in braces, and with none of these the name stays
  // empty.
  EXPECT_EQ(TextOf(street, kPlacePropName), "Paris @ Rue X 1");
  CPlace orphan;
  SetText(orphan, kPlacePropStreet, "Lone Rd");
  orphan.FixNameAfterLoad();
  EXPECT_EQ(TextOf(orphan, kPlacePropName), "Address: Lone Rd");
  CPlace bare;
  bare.SetIdText("place00007");
  bare.FixNameAfterLoad();
  EXPECT_EQ(TextOf(bare, kPlacePropName), "{place00007}");
  // A place within another without a name of its own (a citation of it)
  // goes by the enclosing one's; one with no ID either gets no name made
  // of empty braces.
  CPlace cited;
  cited.SetParentRecord(&city);
  cited.FixNameAfterLoad();
  EXPECT_EQ(TextOf(cited, kPlacePropName), "Paris");
  CPlace nameless;
  nameless.FixNameAfterLoad();
  EXPECT_EQ(TextOf(nameless, kPlacePropName), "");
  // The summary puts the address in brackets after the name.
  EXPECT_EQ(city.GetSummary(), u"Paris (Paris, France)");

  // A chain longer than 21 places is not followed to its end.
  std::vector<std::unique_ptr<CPlace>> chain;
  for (int i = 0; i < 30; ++i) {
    chain.push_back(std::make_unique<CPlace>());
    // Each place lies within the one before it, so chain[0] is the outermost and chain[i] has i
    // places above it.
    if (i > 0) chain[i]->SetParentRecord(chain[i - 1].get());
  }
  SetText(*chain[0], kPlacePropCountry, "Far");
  EXPECT_EQ(chain[29]->GetAddressPart(6), u"");
  // From chain[20] the walk visits 21 places, itself included, and just reaches the one with the
  // country. From chain[29] it would need 30, so it ends without a result.
  EXPECT_EQ(chain[20]->GetAddressPart(6), u"Far");
}

TEST(Places, ArchiveKeepsParentAndWord) {
  CPlace parent, child;
  parent.SetIdText("place00001");
  child.SetIdText("place00002");
  SetText(parent, kPlacePropName, "Region");
  SetText(child, kPlacePropName, "Town");
  SetInt(child, kPlacePropCategory, 5);
  child.SetParentRecord(&parent);
  // The child is saved ahead of its parent, so the link has to be restored to a place that comes
  // later in the list.
  auto loaded = SaveAndLoad({&child, &parent});
  ASSERT_GE(loaded.size(), 2u);
  // Objects come back in the order in which they were given, so the first one is the child.
  auto* c = static_cast<CPlace*>(loaded[0].get());
  EXPECT_EQ(TextOf(*c, kPlacePropName), "Town");
  EXPECT_EQ(c->GetCategory(), 5);
  ASSERT_NE(c->GetParentRecord(), nullptr);
  EXPECT_EQ(TextOf(*c->GetParentRecord(), kPlacePropName), "Region");
}

TEST(PrivacyProfiles, OptionBitsAndLevel) {
  CPrivacyProfile p;
  EXPECT_EQ(p.GetLevel(), 200);
  // The 25 ids have gaps, such as 36 to 39 and 63 to 64, so a bit cannot be worked out from an id
  // by plain subtraction.
  const int32_t ids[] = {35, 40, 41, 42, 43, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 65, 66, 67, 68, 69, 70, 71, 72};
  uint32_t all = 0;
  for (int32_t id : ids) {
    const uint32_t bit = CPrivacyProfile::OptionBitOf(id);
    ASSERT_NE(bit, 0u) << id;
    // The variable all collects the bits seen so far; an overlap means that setting one option
    // would also switch another.
    EXPECT_EQ(all & bit, 0u) << "each id its own bit";
    all |= bit;
    PropertyValue yes;
    yes.SetBool(true);
    p.SetProperty(id, yes, 0);
  }
  // Equality proves both that each property set its bit and that none set a bit besides.
  EXPECT_EQ(p.GetOptions(), all);
  PropertyValue no;
  no.SetBool(false);
  p.SetProperty(69, no, 0);
  // Id 69 owns the top bit. Clearing it must leave the others as they are, which also tests the
  // mask as an unsigned value.
  EXPECT_EQ(p.GetOptions(), all & ~0x80000000u);
  EXPECT_EQ(SetText(p, kPrivacyPropLevel, "120"), kPropOk);
  EXPECT_EQ(SetText(p, kPrivacyPropLevel, "loud"), kPropWrongType);
  // The word that is not a number was refused and left the level at 120.
  EXPECT_EQ(p.GetLevel(), 120);
  SetText(p, kPrivacyPropName, "Family");
  CPrivacyProfile copy;
  ASSERT_TRUE(copy.ReadImage(p.MakeImage()));
  EXPECT_EQ(copy.GetOptions(), p.GetOptions());
  EXPECT_EQ(copy.GetLevel(), 120);
  EXPECT_EQ(TextOf(copy, kPropName), "Family");
}

// ---------------------------------------------------------------------------
// Pictures

struct PictureHost final : IPictureDocumentHost {
  CPictureCache* GetPictureCache(CGlobal*) override { return &cache; }
  std::u16string GetDocumentFolder(CGlobal*) override { return folder; }
  CPictureCache cache;
  std::u16string folder;
};

class PictureTest : public ::testing::Test {
 protected:
  // The folder is set first because the cache takes its base path from it, and the host is
  // installed only when both are ready. Relative paths in the pictures and in the cache then start
  // from the same place.
  void SetUp() override {
    m_host.folder = Utf8ToU16(m_dir.path());
    m_host.cache.SetBasePath(m_host.folder.c_str());
    m_previous = SetPictureDocumentHost(&m_host);
    std::filesystem::create_directories(m_dir / "sub");
    std::filesystem::create_directories(m_dir / "other");
  }
  void TearDown() override { SetPictureDocumentHost(m_previous); }
  std::u16string Path(const std::string& name) { return Utf8ToU16(m_dir / name); }

  TempDir m_dir;
  PictureHost m_host;
  IPictureDocumentHost* m_previous = nullptr;
};

TEST_F(PictureTest, RelativeAndPreservedPaths) {
  CPicture picture;
  picture.SetFile(Path("sub/photo.jpg").c_str(), false);
  EXPECT_EQ(TextOf(picture, kPicturePropRelative), "sub/photo.jpg");
  EXPECT_EQ(TextOf(picture, kPicturePropPath), m_dir / "sub/photo.jpg");
  EXPECT_EQ(TextOf(picture, kPicturePropName), "photo") << "a nameless picture takes the file's title";
  EXPECT_EQ(TextOf(picture, kPicturePropPreserve), "N");
  PropertyValue yes;
  yes.SetBool(true);
  // Turning preserve on changes the stored path itself: the relative text becomes the full path.
  picture.SetProperty(kPicturePropPreserve, yes, kPropFlagTyped);
  EXPECT_EQ(TextOf(picture, kPicturePropRelative), m_dir / "sub/photo.jpg");
  EXPECT_EQ(TextOf(picture, kPicturePropPreserve), "Y");

  SetText(picture, kPicturePropName, "Grandma");
  // Passing false switches back to a relative path although preserve had been turned on before.
  picture.SetFile(Path("other/b.png").c_str(), false);
  EXPECT_EQ(TextOf(picture, kPicturePropName), "Grandma") << "a named picture keeps its name";
  EXPECT_EQ(TextOf(picture, kPicturePropRelative), "other/b.png");

  // A path written on another system is found by its tail beside the
  // document, and kept as written.
  testsupport::WriteFile(m_dir / "sub/old.png", "x");
  CPicture foreign;
  // Only the tail sub/old.png exists beside the document. The backslashes have to be understood as
  // separators for it to be found.
  SetText(foreign, kPicturePropRelative, "C:\\Users\\Ann\\Pictures\\sub\\old.png");
  EXPECT_EQ(TextOf(foreign, kPicturePropPath), m_dir / "sub/old.png");
  EXPECT_EQ(TextOf(foreign, kPicturePropRelative), "C:\\Users\\Ann\\Pictures\\sub\\old.png");

  // A file chosen by the user: a new path clears the collaboration stamp.
  SetText(picture, kPicturePropTimestamp, "20261212");
  picture.TakeChosenFile(Path("other/b.png").c_str());
  EXPECT_EQ(TextOf(picture, kPicturePropTimestamp), "20261212") << "the same file";
  picture.TakeChosenFile(Path("sub/new.png").c_str());
  EXPECT_EQ(TextOf(picture, kPicturePropTimestamp), "");
  EXPECT_EQ(TextOf(picture, kPicturePropRelative), "sub/new.png");
  EXPECT_EQ(TextOf(picture, kPicturePropName), "Grandma");

  // Without a document folder nothing is made relative.
  m_host.folder.clear();
  CPicture loose;
  loose.SetFile(u"/somewhere/c.png", false);
  EXPECT_EQ(TextOf(loose, kPicturePropRelative), "/somewhere/c.png");
}

TEST_F(PictureTest, FileFactsFromTheCacheAndTheArchive) {
  ASSERT_TRUE(Images().Ok());
  std::filesystem::copy_file(Images().Path("rgb24.bmp"), m_dir / "sub/a.bmp");
  CPicture picture;
  picture.SetIdText("pic00001");
  picture.SetFile(Path("sub/a.bmp").c_str(), false);
  CPictureFileInfo* record = picture.GetCacheRecord();
  ASSERT_NE(record, nullptr);
  // The second call returns the same record, so the read below is seen by the picture.
  EXPECT_EQ(picture.GetCacheRecord(), record);
  // The picture does not read the file itself: facts reach the record here and are copied into the
  // picture by RefreshFileInfo.
  record->ReadImage(false);
  EXPECT_TRUE(picture.RefreshFileInfo());
  EXPECT_FALSE(picture.RefreshFileInfo()) << "nothing new since the last copy";
  EXPECT_EQ(TextOf(picture, kPicturePropDimension), "13x7");
  EXPECT_EQ(TextOf(picture, kPicturePropBitsPerPixel), "24");
  const uint64_t size = std::filesystem::file_size(m_dir / "sub/a.bmp");
  EXPECT_EQ(TextOf(picture, kPicturePropFileSize), std::to_string(size));
  EXPECT_EQ(TextOf(picture, kPicturePropFileSizeKB), std::to_string((size + 1023) / 1024));
  SIZE fitted;
  ASSERT_TRUE(picture.GetFittedSize(fitted, 26, 7));
  // The smaller of the two ratios counts: 26/13 is 2 but 7/7 is 1, so the picture keeps its 13 x
  // 7.
  EXPECT_EQ(fitted, (SIZE{13, 7}));
  ASSERT_TRUE(picture.GetFittedSize(fitted, 6, 100));
  // Limited by the width, 6/13 makes the height about 3.2. Only the width is checked, which leaves
  // the rounding open.
  EXPECT_EQ(fitted.cx, 6);

  // A memory snapshot does not carry the file facts; a saved graph does.
  CPicture snapshot;
  ASSERT_TRUE(snapshot.ReadImage(picture.MakeImage()));
  EXPECT_EQ(TextOf(snapshot, kPicturePropDimension, kPropFlagStorage), "");
  EXPECT_EQ(TextOf(snapshot, kPicturePropRelative), "sub/a.bmp");
  auto loaded = SaveAndLoad({&picture});
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(TextOf(*loaded[0], kPicturePropDimension, kPropFlagStorage), "13x7");
}

TEST_F(PictureTest, FileSizeInKilobytes) {
  CPicture picture;
  SetText(picture, kPicturePropFileSize, "1025");
  // 1025 bytes are one more than a full kilobyte and round up to 2.
  EXPECT_EQ(TextOf(picture, kPicturePropFileSizeKB), "2");
  SetText(picture, kPicturePropFileSize, "5000000000");
  // 5000000000 / 1024 is 4882812.5, rounded up. The byte count does not fit in 32 bits, so it has
  // to be handled in a wider type.
  EXPECT_EQ(TextOf(picture, kPicturePropFileSizeKB), "4882813") << "sizes past 4 GB do not wrap";
  EXPECT_EQ(SetText(picture, kPicturePropFileSize, "-3"), kPropWrongType);
}

TEST_F(PictureTest, PackageNames) {
  testsupport::WriteFile(m_dir / "sub/photo.jpg", "x");
  testsupport::WriteFile(m_dir / "other/photo.jpg", "y");
  CPicture a, b, c, d, e;
  a.SetIdText("pic00001");
  b.SetIdText("pic00002");
  a.SetFile(Path("sub/photo.jpg").c_str(), true);
  b.SetFile(Path("other/photo.jpg").c_str(), true);
  c.SetFile(u"sub/photo.jpg", false);  // relative, the same file as a
  c.SetPath(u"sub/photo.jpg");
  d.SetFile(u"http://example.com/x.png", false);
  // This file is never created, so it cannot be packed and has to be named by its place on disk.
  e.SetFile(Path("missing/gone.jpg").c_str(), true);
  PtrArray list;
  for (CPicture* p : {&a, &b, &d, &e}) list.Add(p);
  AssignPackageNames(list, 0, nullptr);
  // The first picture keeps the plain file name. The second file has the same name but another
  // folder, so its ID and a number are put in front to keep the two entries apart.
  EXPECT_EQ(a.GetCacheRecord()->GetPackageName(), u"*pictures/photo.jpg");
  EXPECT_EQ(b.GetCacheRecord()->GetPackageName(), u"*pictures/pic00002.0.photo.jpg");
  // A web picture is not packed and keeps its address as the name.
  EXPECT_EQ(d.GetCacheRecord()->GetPackageName(), u"http://example.com/x.png");
  EXPECT_EQ(e.GetCacheRecord()->GetPackageName(), u"@file://" + Path("missing/gone.jpg"));
  EXPECT_EQ(TextOf(a, kPicturePropReport), "*pictures/photo.jpg");
  EXPECT_EQ(TextOf(a, kPicturePropFileUnique, kPropFlagStorage), "photo.jpg");

  PtrArray relative;
  relative.Add(&c);
  // The name is kept in the cache record, which c shares with a. This call replaces the name that
  // a received above, so a's checks have to come first.
  AssignPackageNames(relative, 0, u"images/");
  EXPECT_EQ(c.GetCacheRecord()->GetPackageName(), u"@file://" + Path("sub/photo.jpg"))
      << "a relative path stays outside unless copying is asked for";
  AssignPackageNames(relative, kPackageCopyRelative, u".");
  // The folder text is put in front of the file name as it stands, with no separator added.
  EXPECT_EQ(c.GetCacheRecord()->GetPackageName(), u"@.photo.jpg");

  // A hostile file name never makes an entry that climbs out.
  testsupport::WriteFile(m_dir / "sub/..evil", "z");
  CPicture f;
  f.SetFile(Path("sub/..evil").c_str(), true);
  PtrArray hostile;
  hostile.Add(&f);
  AssignPackageNames(hostile, kPackageRawFileNames, nullptr);
  // The leading dots are removed even when raw file names are asked for.
  EXPECT_EQ(f.GetCacheRecord()->GetPackageName(), u"*pictures/evil");
}

TEST_F(PictureTest, PictureListsInTheArchive) {
  CContact owner;
  CPicture first, second;
  first.SetIdText("pic00001");
  second.SetIdText("pic00002");
  SetText(first, kPicturePropName, "One");
  SetText(second, kPicturePropName, "Two");
  second.SetDocumentIndex(7);
  SetObjects(owner, kPropPictures, {&first, &second});
  // Makes the second picture primary, so that a reader which simply takes the first one fails the
  // test.
  owner.AddPrimaryPicture(&second);

  CObjectArchive out;
  out.SetMode(kArchiveModeWriteMemory);
  // The archive may already hold bytes before the list, so only those from this position on are
  // copied to the reader.
  const int32_t start = out.GetPosition();
  SerializePictureList(out, owner, nullptr);
  EXPECT_EQ(second.GetPictureFlags() & CPicture::kPicturePrimaryMark, 0u) << "the mark is only written";
  const std::vector<uint8_t> bytes(out.GetData() + start, out.GetData() + out.GetSize());

  CObjectArchive in;
  in.SetMode(kArchiveModeReadMemory);
  in.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  in.SetPosition(0);
  CContact target;
  PtrArray loaded;
  SerializePictureList(in, target, &loaded);
  // Checked before the elements are fetched, since fewer pictures would leave nothing to point to.
  ASSERT_EQ(loaded.GetCount(), 2);
  auto* p1 = static_cast<CPicture*>(static_cast<IRuntimeObject*>(loaded.GetAt(0)));
  auto* p2 = static_cast<CPicture*>(static_cast<IRuntimeObject*>(loaded.GetAt(1)));
  EXPECT_EQ(TextOf(*p1, kPicturePropName), "One");
  EXPECT_EQ(TextOf(*p2, kPicturePropName), "Two");
  EXPECT_EQ(p2->GetDocumentIndex(), 7);
  EXPECT_EQ(target.GetPictureCount(), 2);
  // The mark in the archived flags tells the reader which picture is primary. It is then removed
  // from the flags, as it was on the writing side.
  EXPECT_EQ(target.GetPrimaryPicture(), p2);
  EXPECT_EQ(p2->GetPictureFlags() & CPicture::kPicturePrimaryMark, 0u);
  // The reader created these pictures and neither the list nor the target frees them, so the test
  // does.
  delete p1;
  delete p2;
}

}  // namespace

namespace {

// Writes the seeds of the record archive fuzzer (fuzz/corpus/record_archive)
// into the folder named by ZQ_WRITE_FUZZ_SEEDS: saved graphs of each kind
// and of them all.
TEST(RecordArchiveSeeds, DISABLED_WriteFuzzSeeds) {
  // GoogleTest skips tests whose names begin with DISABLED_ unless told to run them, so the
  // variable matters only for a deliberate run. Without it the test fails before anything is
  // written.
  const char* folder = std::getenv("ZQ_WRITE_FUZZ_SEEDS");
  ASSERT_NE(folder, nullptr);
  CBookmark bookmark;
  CPicture picture;
  CPlace place;
  CEducation education;
  COccupation occupation;
  CContact contact;
  CPrivacyProfile profile;
  CDocObject* all[] = {&bookmark, &picture, &place, &education, &occupation, &contact, &profile};
  int n = 0;
  for (CDocObject* o : all) {
    // The counter gives the IDs rec00000 to rec00006, one for each object, so they stay distinct
    // when all are saved together.
    o->SetIdText(("rec0000" + std::to_string(n)).c_str());
    SetText(*o, kPropName, "Name");
    // A fresh archive for each object, so that a file holds a single root.
    CObjectArchive one;
    one.AddRoot(o);
    const uint8_t* block = one.SaveGraphToBlock(true);
    ASSERT_NE(block, nullptr);
    // The type code in the file name keeps the seeds apart. The block is copied with its explicit
    // size because it may contain zero bytes.
    testsupport::WriteFile(std::string(folder) + "/kind-" + std::to_string(o->GetTypeCode()),
                           std::string(reinterpret_cast<const char*>(block), one.GetSize()));
    ++n;
  }
  // The links are made only after the single files are written, which keeps those free of
  // references. In the joint graph two records point to the same place, so the seed covers a
  // shared object as well.
  SetObjects(contact, kContactPropPlace, {&place});
  SetObjects(education, kEducationPropPlace, {&place});
  SetObjects(contact, kPropPictures, {&picture});
  CObjectArchive out;
  for (CDocObject* o : all) out.AddRoot(o);
  const uint8_t* block = out.SaveGraphToBlock(true);
  ASSERT_NE(block, nullptr);
  testsupport::WriteFile(std::string(folder) + "/graph",
                         std::string(reinterpret_cast<const char*>(block), out.GetSize()));
}

}  // namespace
