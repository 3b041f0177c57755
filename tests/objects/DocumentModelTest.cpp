// A document built through the model's one start-up call, with the real
// kinds: every hook the data object answers for them, the new-object
// helpers, the family-tree page commands, the records that live for their
// referrers, and objects freed while others still name them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/ObjectFactory.h"
#include "document/base/ObjectLists.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/PageObjects.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/TextExport.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"

namespace {

struct Seams {
  ArchiveObjectFactory factory = GetArchiveObjectFactory();
  IPropertyCatalogue* catalogue = GetPropertyCatalogue();
  DocumentXmlWriter writer = SetDocumentXmlWriter(nullptr);
  IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  IRecordDocumentHost* records = SetRecordDocumentHost(nullptr);
  IPictureDocumentHost* pictures = SetPictureDocumentHost(nullptr);
  IPersonFamilies* families = SetPersonFamilies(nullptr);
  KinshipFunc kinship = SetKinshipFunc(nullptr);
  UnionRecordSink unions = SetUnionRecordSink(nullptr);
  void Restore() {
    SetArchiveObjectFactory(factory);
    SetPropertyCatalogue(catalogue);
    SetDocumentXmlWriter(writer);
    SetIndividualDocumentHooks(hooks);
    SetRecordDocumentHost(records);
    SetPictureDocumentHost(pictures);
    SetPersonFamilies(families);
    SetKinshipFunc(kinship);
    SetUnionRecordSink(unions);
  }
};

class DocumentModelTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  void TearDown() override { saved.Restore(); }
  Seams saved;
};

std::string Encoded(int32_t year, int32_t month, int32_t day) {
  DateValue date;
  date.flags = DateValue::kFullDate;
  date.year = year, date.month = month, date.day = day;
  char bytes[kMaxEncodedDate] = {};
  date.Encode(bytes);
  return bytes;
}

void SetPageDate(CZarqMap& page, int32_t year, int32_t month, int32_t day) {
  DateValue date;
  date.flags = DateValue::kFullDate;
  date.year = year, date.month = month, date.day = day;
  PropertyValue value;
  value.SetDateRef(&date);
  ASSERT_EQ(page.SetProperty(CZarqMap::kPropDateReference, value, 0), kPropOk);
}

// A change as the program makes it: one undo step that notes the objects
// first, so that their kept images stay current.
template <class F>
void Edit(CGlobal& doc, std::initializer_list<IRuntimeObject*> objects, F change) {
  doc.History().BeginTransaction(u"Edit", 0);
  for (IRuntimeObject* o : objects) doc.History().NoteChange(o);
  change();
  doc.History().EndTransaction(nullptr);
}

TEST_F(DocumentModelTest, StartUpInstallsEverySeam) {
  // A second call is harmless.
  InstallDocumentModel();
  EXPECT_EQ(GetArchiveObjectFactory(), &CreateObjectByType);
  EXPECT_NE(GetPropertyCatalogue(), nullptr);
  const DocumentXmlWriter writer = SetDocumentXmlWriter(nullptr);
  EXPECT_NE(writer, nullptr);
  SetDocumentXmlWriter(writer);
  const IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  SetIndividualDocumentHooks(hooks);
  EXPECT_NE(hooks.displayFormat, nullptr);
  EXPECT_NE(hooks.fullNameFormat, nullptr);
  EXPECT_NE(hooks.referenceDate, nullptr);
  EXPECT_NE(hooks.defaultColors, nullptr);
  EXPECT_NE(hooks.resolvePath, nullptr);
  IRecordDocumentHost* records = SetRecordDocumentHost(nullptr);
  EXPECT_NE(records, nullptr);
  SetRecordDocumentHost(records);
  IPictureDocumentHost* pictures = SetPictureDocumentHost(nullptr);
  EXPECT_NE(pictures, nullptr);
  SetPictureDocumentHost(pictures);
  // The collection set a file names is made like the document's own: a
  // copy of the built-in schema.
  std::unique_ptr<IArchiveObject> set(CreateObjectByType(CCollectionSet::kTypeCode));
  ASSERT_NE(set, nullptr);
  EXPECT_NE(static_cast<CCollectionSet*>(set.get())->GetCollection(kTypeIndividual), nullptr);
}

TEST_F(DocumentModelTest, IndividualsReadTheirDocument) {
  CGlobal doc;
  doc.Settings().SetDisplayNameFormat(5);
  doc.Settings().SetFullNameFormat(9);
  doc.Settings().SetDisplayLines(2);
  std::unique_ptr<CIndividual> person(doc.NewIndividual());
  EXPECT_EQ(person->GetOwnerDocument(), &doc);
  EXPECT_EQ(person->GetDisplayNameFormat(), 5);
  EXPECT_EQ(person->GetFullNameFormat(), 9);
  EXPECT_EQ(person->GetDisplayLines(), 2);
  EXPECT_TRUE(doc.DrawnObjects().IsEmpty());  // not yet in the lists

  IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  SetIndividualDocumentHooks(hooks);
  EXPECT_EQ(hooks.displayFormat(&doc), 5);
  EXPECT_EQ(hooks.fullNameFormat(&doc), 9);
  EXPECT_EQ(hooks.defaultColors(&doc), &doc.Colors());
  // No date anywhere: none (ages run to today); the document's date; a
  // page's own date wins on that page only.
  CZarqMap* second = doc.AddPage(1, u"Second");
  ASSERT_NE(second, nullptr);
  const int32_t secondIndex = doc.Pages().GetIndexOf(second);
  EXPECT_EQ(hooks.referenceDate(&doc, 0), "");
  DateValue reference;
  reference.flags = DateValue::kFullDate;
  reference.year = 2000, reference.month = 6, reference.day = 1;
  doc.Settings().SetReferenceDate(reference);
  EXPECT_EQ(hooks.referenceDate(&doc, 0), Encoded(2000, 6, 1));
  SetPageDate(*second, 1990, 1, 2);
  EXPECT_EQ(hooks.referenceDate(&doc, secondIndex), Encoded(1990, 1, 2));
  EXPECT_EQ(hooks.referenceDate(&doc, 0), Encoded(2000, 6, 1));
  EXPECT_EQ(hooks.referenceDate(&doc, 77), Encoded(2000, 6, 1));  // no such page

  // The age drawn in the symbol measures to that date.
  person->SetPageIndex(secondIndex);
  PropertyValue birth;
  birth.SetPooledText(std::string_view("1980"));
  person->SetProperty(Props::Individual::kBirthDate, birth, 0);
  EXPECT_EQ(person->ComputeAgeText(), "10");
}

TEST_F(DocumentModelTest, NewObjectsArePlacedAndUndoable) {
  CGlobal doc;
  CIndividual* man = doc.NewIndividualAt(nullptr, 100, 200, kGenderMale);
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(man->GetGender(), kGenderMale);
  // The symbol's top-left corner is at the point.
  const int32_t half = man->GetX() - 100;
  EXPECT_GT(half, 0);
  EXPECT_EQ(man->GetY() - 200, half);
  CFamily* family = doc.NewFamilyAt(nullptr, 300, 40);
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(family->GetLeftEnd(), 300);
  EXPECT_EQ(family->GetY(), 40);
  const int32_t steps = doc.History().GetStepCount();
  CIndividual* child = doc.NewChildOf(nullptr, 320, 120, family, kLinkTypeBiological, kGenderFemale, "Ann");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);  // the child and its link: one step
  EXPECT_EQ(child->GetNamePart(kNameItemFirst), "Ann");
  EXPECT_EQ(child->GetBirthFamily(), family);
  EXPECT_EQ(doc.NewChildOf(nullptr, 0, 0, nullptr, kLinkTypeBiological, 0, "x"), nullptr);

  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_LT(doc.DrawnObjects().Find(child), 0);
  EXPECT_EQ(doc.DrawnObjects().GetCount(), 2);  // the man and the family
  doc.History().Redo(nullptr, affected);
  EXPECT_GE(doc.DrawnObjects().Find(child), 0);
  EXPECT_EQ(doc.DrawnObjects().GetCount(), 4);

  // The formats of one individual become the document's.
  man->SetDisplayNameFormat(3);
  man->SetFullNameFormat(4);
  man->SetDisplayLines(5);
  doc.CopyNameFormatsFrom(*man);
  EXPECT_EQ(doc.Settings().GetDisplayNameFormat(), 3);
  EXPECT_EQ(doc.Settings().GetFullNameFormat(), 4);
  EXPECT_EQ(doc.Settings().GetDisplayLines(), 5);
}

TEST_F(DocumentModelTest, FontsAndDefaultTagText) {
  CGlobal doc;
  doc.Settings().SetFont("Serif Test Face");
  struct Case {
    uint32_t flags;
    bool names, dates, labels;  // the document's own font
  };
  for (const Case& c : {Case{0, true, true, true}, Case{DisplaySettings::kNamesUseDefaultFont, false, true, true},
                        Case{DisplaySettings::kDatesUseDefaultFont | DisplaySettings::kLabelsUseDefaultFont, true,
                             false, false}}) {
    doc.Settings().SetFlags(c.flags);
    const bool own[] = {c.names, c.dates, c.labels};
    for (int32_t kind : {CGlobal::kFontNames, CGlobal::kFontDates, CGlobal::kFontLabels}) {
      DisplayFontRef font = doc.FontFor(kind);
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->name == "Serif Test Face", own[kind]) << c.flags << " " << kind;
    }
  }
  // The page's text, else the document's.
  EXPECT_STREQ(doc.GetDefaultTagText(nullptr), "");
  doc.Settings().SetText(5, "Document tag");
  EXPECT_STREQ(doc.GetDefaultTagText(nullptr), "Document tag");
  SetItem(doc.GetPage(0)->Texts(), 5, "Page tag");
  EXPECT_STREQ(doc.GetDefaultTagText(nullptr), "Page tag");
}

TEST_F(DocumentModelTest, RecordsAndPicturesFindTheirDocument) {
  CGlobal doc;
  doc.AttachDocument(nullptr, "/home/ann/trees");
  auto* bookmark = new CBookmark;
  doc.AddObjectUndoable(bookmark, nullptr);
  CIndividual* person = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  IRecordDocumentHost* records = SetRecordDocumentHost(nullptr);
  SetRecordDocumentHost(records);
  ASSERT_NE(records->GetBookmarks(&doc), nullptr);
  EXPECT_EQ(records->GetBookmarks(&doc)->GetCount(), 1);
  EXPECT_EQ(records->GetBookmarks(&doc)->GetAt(0), bookmark);
  EXPECT_TRUE(records->IsInDocument(&doc, person));
  CIndividual loose;
  EXPECT_FALSE(records->IsInDocument(&doc, &loose));
  EXPECT_FALSE(records->IsInDocument(nullptr, person));
  CZarqMap* page = doc.AddPage(1, u"Cousins");
  const int32_t index = doc.Pages().GetIndexOf(page);
  EXPECT_EQ(records->GetPageName(&doc, index), u"Cousins");
  EXPECT_EQ(records->FindPageIndex(&doc, u"Cousins"), index);
  EXPECT_EQ(records->FindPageIndex(&doc, u"Nobody"), -1);
  EXPECT_EQ(records->GetPageName(&doc, 99), u"");
  // A bookmark's text names its target's page through the host.
  bookmark->SetLocation(person, 100, index, 0, 0);
  EXPECT_NE(bookmark->GetTargetText().find(u"Cousins"), std::u16string::npos);

  IPictureDocumentHost* pictures = SetPictureDocumentHost(nullptr);
  SetPictureDocumentHost(pictures);
  EXPECT_EQ(pictures->GetPictureCache(&doc), &doc.PictureCache());
  EXPECT_EQ(pictures->GetDocumentFolder(&doc), u"/home/ann/trees");
  EXPECT_EQ(doc.PictureCache().GetBasePath(), u"/home/ann/trees");
  EXPECT_EQ(pictures->GetPictureCache(nullptr), nullptr);
}

TEST_F(DocumentModelTest, ObjectsFindTheirDocumentsCustomTags) {
  CGlobal doc;
  CCollection* individuals = doc.GetCollection(kTypeIndividual);
  ASSERT_NE(individuals, nullptr);
  const int32_t tag = individuals->AddCustomTag("EyeColour")->GetId();
  CIndividual* person = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  CIndividual loose;
  EXPECT_NE(FindPropertyDefinition(person, tag), nullptr);
  EXPECT_EQ(FindPropertyDefinition(&loose, tag), nullptr);  // the built-in schema has no such tag
  EXPECT_EQ(person->GetCollection(), individuals);
  EXPECT_EQ(loose.GetCollection(), CCollectionSet::Static().GetCollection(kTypeIndividual));
  EXPECT_NE(person->GetPropertyDef(tag), nullptr);
  EXPECT_EQ(loose.GetPropertyDef(tag), nullptr);
  EXPECT_NE(loose.GetPropertyDef(Props::Individual::kBirthDate), nullptr);
  EXPECT_EQ(person->GetPropertyDef(-1), nullptr);
  EXPECT_EQ(person->GetPropertyDef(1 << 20), nullptr);
  // The labelled line names a custom tag by its own name.
  TextBuffer line;
  person->AppendLabelledValue(line, tag, "brown");
  EXPECT_NE(PackedTextToNarrow(GetPacked(line)).find("EyeColour"), std::string::npos);
}

class RecordingHost final : public IDocumentHost {
 public:
  void SetDocumentModified(bool modified) override { this->modified = modified; }
  void UpdateAllViews(int32_t, const RECT*) override {}
  bool modified = false;
};

TEST_F(DocumentModelTest, TheDocumentOfAnObjectIsItsOwnersHost) {
  CGlobal doc;
  RecordingHost host;
  CIndividual* person = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  EXPECT_EQ(person->GetDocument(), nullptr);
  doc.AttachDocument(&host, "");
  EXPECT_EQ(person->GetDocument(), &host);
  CIndividual loose;
  EXPECT_EQ(loose.GetDocument(), nullptr);
}

// A sheet that renames the object and answers as told.
class RenamingSheet final : public IPropertySheetHost {
 public:
  int RunSheet(CZarqObject& object, uint32_t, void*, void*) override {
    object.SetPropertyText(kPropId, "renamed");
    ++runs;
    return answer;
  }
  int answer = kSheetOk;
  int runs = 0;
};

TEST_F(DocumentModelTest, PropertySheetsAreUndoSteps) {
  CGlobal doc;
  CIndividual* person = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  Edit(doc, {person}, [&] { person->SetPropertyText(kPropId, "before"); });
  RenamingSheet sheet;
  IPropertySheetHost* previous = SetPropertySheetHost(&sheet);
  int parent = 0;  // any window
  const int32_t steps = doc.History().GetStepCount();

  sheet.answer = kSheetCancel;
  EXPECT_EQ(person->ShowProperties(0, &parent, nullptr), kSheetCancel);
  EXPECT_STREQ(person->GetId(), "before");
  EXPECT_EQ(doc.History().GetStepCount(), steps);

  sheet.answer = kSheetOk;
  EXPECT_EQ(person->ShowProperties(0, &parent, nullptr), kSheetOk);
  EXPECT_STREQ(person->GetId(), "renamed");
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);
  EXPECT_TRUE(doc.IsModified());
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_STREQ(person->GetId(), "before");
  doc.History().Redo(nullptr, affected);
  EXPECT_STREQ(person->GetId(), "renamed");

  // In the caller's open step: one step for everything the caller does.
  doc.History().BeginTransaction(u"Edit", 0);
  person->ShowProperties(CZarqObject::kSheetInCallerStep, &parent, nullptr);
  doc.History().EndTransaction(nullptr);
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);  // renamed to the same: nothing new
  SetPropertySheetHost(previous);
}

TEST_F(DocumentModelTest, DeceasedCommandAndLinkRoutes) {
  CGlobal doc;
  CIndividual* a = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  CIndividual* b = doc.NewIndividualAt(nullptr, 100, 0, kGenderFemale);
  CFamily* family = doc.NewFamilyAt(nullptr, 0, 200);
  PtrArray selection;
  CommandState state;
  selection.Add(family);
  EXPECT_FALSE(QueryDeceasedState(selection, state));
  EXPECT_FALSE(state.enabled);
  ToggleDeceased(selection);  // nothing to do
  selection.Add(a);
  selection.Add(b);
  EXPECT_FALSE(QueryDeceasedState(selection, state));
  EXPECT_TRUE(state.enabled);
  Edit(doc, {b}, [&] { b->SetDeceased(true); });
  EXPECT_FALSE(QueryDeceasedState(selection, state));  // not every one
  // Any alive: those die; then all deceased: all live again.
  Edit(doc, {}, [&] { ToggleDeceased(selection); });
  EXPECT_TRUE(a->IsDeceased());
  EXPECT_TRUE(b->IsDeceased());
  EXPECT_TRUE(QueryDeceasedState(selection, state));
  Edit(doc, {}, [&] { ToggleDeceased(selection); });
  EXPECT_FALSE(a->IsDeceased());
  EXPECT_FALSE(b->IsDeceased());
  // A copy shares the flag through its holder, and the step undoes it.
  CIndividual* copy = a->CreateDuplicate();
  doc.AddObjectUndoable(copy, nullptr);
  PtrArray copyOnly;
  copyOnly.Add(copy);
  Edit(doc, {}, [&] { ToggleDeceased(copyOnly); });
  EXPECT_TRUE(a->IsDeceased());
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_FALSE(a->IsDeceased());
  EXPECT_FALSE(copy->IsDeceased());

  // Automatic routes go; a hand-made one stays.
  auto* automatic = new CPedigreeLink;
  automatic->SetEnds(a, family, kLinkTypeParent);
  automatic->SetAutoRoute(40);
  auto* manual = new CPedigreeLink;
  manual->SetEnds(b, family, kLinkTypeParent);
  manual->SetAutoRoute(60);
  manual->SetOptions(manual->GetOptions() & ~kLinkAutoRoute);
  ASSERT_GT(manual->Points().GetCount(), 0);
  doc.AddObjectUndoable(automatic, nullptr);
  doc.AddObjectUndoable(manual, nullptr);
  ASSERT_GT(automatic->Points().GetCount(), 0);
  PtrArray links;
  links.Add(automatic);
  links.Add(manual);
  links.Add(a);
  Edit(doc, {}, [&] { ResetPedigreeLinkRoutes(links); });
  EXPECT_EQ(automatic->Points().GetCount(), 0);
  EXPECT_FALSE(automatic->GetOptions() & kLinkAutoRoute);
  EXPECT_GT(manual->Points().GetCount(), 0);
  doc.History().Undo(nullptr, affected);
  EXPECT_GT(automatic->Points().GetCount(), 0);
  EXPECT_TRUE(automatic->GetOptions() & kLinkAutoRoute);
}

// A picture lives for the objects that show it: it goes with the last of
// them, and comes back with it; a picture nothing showed stays.
TEST_F(DocumentModelTest, RecordsGoWithTheirLastReferrer) {
  CGlobal doc;
  CIndividual* a = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  CIndividual* b = doc.NewIndividualAt(nullptr, 100, 0, kGenderFemale);
  auto* shared = new CPicture;
  auto* own = new CPicture;
  auto* unused = new CPicture;
  auto* place = new CPlace;
  for (IRuntimeObject* record : {static_cast<IRuntimeObject*>(shared), static_cast<IRuntimeObject*>(own),
                                 static_cast<IRuntimeObject*>(unused), static_cast<IRuntimeObject*>(place)})
    doc.AddObjectUndoable(record, nullptr);
  PtrArray both, justA;
  both.Add(shared);
  both.Add(own);
  justA.Add(shared);
  Edit(doc, {a, b}, [&] {
    a->SetPropertyList(kPropPictures, both);
    b->SetPropertyList(kPropPictures, justA);
  });
  auto in = [&](IRuntimeObject* o) { return doc.OtherObjects().Find(o) >= 0; };

  PtrArray gone;
  gone.Add(a);
  doc.DeleteObjects(gone, nullptr);
  EXPECT_TRUE(in(shared));  // b still shows it
  EXPECT_FALSE(in(own));
  EXPECT_TRUE(in(unused));
  EXPECT_TRUE(in(place));
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_TRUE(in(own));
  ASSERT_EQ(a->GetPictureCount(), 2);

  // Mergeable: contacts and places; other records are not.
  EXPECT_TRUE(place->IsMergeable());
  EXPECT_TRUE(CContact().IsMergeable());
  EXPECT_FALSE(COccupation().IsMergeable());
  EXPECT_FALSE(shared->IsMergeable());
}

// --- the person's records, places and sources -------------------------------

std::string ModelTextOf(IRuntimeObject& o, int32_t id) {
  PropertyValue value;
  o.GetProperty(id, value, 0);
  return value.ToText().ToUtf8();
}

uint32_t SetModelText(IRuntimeObject& o, int32_t id, const char* utf8) {
  PropertyValue value;
  value.SetPooledText(std::string_view(utf8));
  return o.SetProperty(id, value, 0);
}

IRuntimeObject* ObjectOf(const PropertyValue& value) {
  IRuntimeObject* object = nullptr;
  value.ToObject(object, 0);
  return object;
}

int32_t CountOfType(CGlobal& doc, int32_t type) {
  PtrArray out;
  doc.CollectObjectsOfType(type, out);
  return out.GetCount();
}

TEST_F(DocumentModelTest, ShortcutsMakeTheRecordTheyNeed) {
  namespace P = Props::Individual;
  CGlobal doc;
  CIndividual* person = doc.NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  // An empty text makes nothing.
  EXPECT_EQ(SetModelText(*person, P::kOccupation, ""), kPropOk);
  EXPECT_EQ(CountOfType(doc, kTypeOccupation), 0);
  struct Case {
    int32_t id;
    const char* text;
    int32_t recordType;
  };
  for (const Case& c : {Case{P::kOccupation, "Baker", kTypeOccupation}, Case{P::kEmployer, "Mill", kTypeOccupation},
                        Case{P::kIncome, "100", kTypeOccupation},
                        Case{P::kEducationDiscipline, "Law", kTypeEducation},
                        Case{P::kEducationLevel, "", kTypeEducation}, Case{P::kContactTelephoneWork, "555-1", kTypeContact},
                        Case{P::kContactTelephone, "555-2", kTypeContact}, Case{P::kContactEmail, "a@b.c", kTypeContact},
                        Case{P::kHomepage, "http://a.b", kTypeContact},
                        Case{P::kContactTelephoneMobile, "555-3", kTypeContact}}) {
    uint32_t result = 0;
    Edit(doc, {person}, [&] { result = SetModelText(*person, c.id, c.text); });
    EXPECT_EQ(result, kPropOk) << c.id;
    EXPECT_EQ(ModelTextOf(*person, c.id), c.text) << c.id;
  }
  // One occupation, one education, and two contacts: the work place's and
  // the other one.
  EXPECT_EQ(CountOfType(doc, kTypeOccupation), 1);
  EXPECT_EQ(CountOfType(doc, kTypeEducation), 1);
  EXPECT_EQ(CountOfType(doc, kTypeContact), 2);
  ASSERT_NE(person->GetRecords(2), nullptr);
  EXPECT_EQ(person->GetRecords(2)->GetCount(), 2);
  EXPECT_EQ(ModelTextOf(*person, P::kContactHomepage), "http://a.b");  // the retired and current names agree
  EXPECT_EQ(ModelTextOf(*person, P::kEmail), "a@b.c");
  // The work telephone is not the private one, and the reverse.
  EXPECT_EQ(ModelTextOf(*person, P::kContactTelephoneWork), "555-1");
  EXPECT_EQ(ModelTextOf(*person, P::kContactTelephone), "555-2");
  auto* work = static_cast<IRuntimeObject*>(person->GetRecords(2)->GetAt(0));
  EXPECT_EQ(ModelTextOf(*work, Props::Contact::kTelephone), "555-1");
  // A copy of the person answers the same records.
  CIndividual* copy = person->CreateDuplicate();
  doc.AddObjectUndoable(copy, nullptr);
  EXPECT_EQ(ModelTextOf(*copy, P::kOccupation), "Baker");
  // The records make a hyperlink of the homepage.
  EXPECT_TRUE(person->IsBottomLabelHyperlink());
  // Outside a document nothing owns a record: nothing is made, and the
  // text is refused rather than dropped.
  CIndividual loose;
  EXPECT_EQ(SetModelText(loose, P::kOccupation, "Smith"), kPropNotHandled);
  EXPECT_EQ(SetModelText(loose, P::kOccupation, ""), kPropOk);
  EXPECT_EQ(ModelTextOf(loose, P::kOccupation), "");

  // The records live for the person: they go with it and come back with it.
  PtrArray gone;
  gone.Add(person);
  gone.Add(copy);
  doc.DeleteObjects(gone, nullptr);
  EXPECT_EQ(CountOfType(doc, kTypeOccupation), 0);
  EXPECT_EQ(CountOfType(doc, kTypeContact), 0);
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_EQ(CountOfType(doc, kTypeContact), 2);
  EXPECT_EQ(ModelTextOf(*person, P::kEmployer), "Mill");
}

TEST_F(DocumentModelTest, EventPlacesAndSourcesCountAndTravel) {
  namespace P = Props::Individual;
  CGlobal doc;
  CIndividual* person = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  auto* place = new CPlace;
  place->SetPropertyText(kPropId, "place1");
  doc.AddObjectUndoable(place, nullptr);
  // Each kind of data a person holds raises the level by one: a name alone,
  // then a birth place, a birth date, a comment, a death item, a contact,
  // an education and an occupation.
  person->SetNamePart(kNameItemFirst, "Ann");
  EXPECT_EQ(person->GetDataLevel(), 1);
  PropertyValue ref;
  ref.SetObject(place);
  ASSERT_EQ(person->SetProperty(P::kBirthPlace, ref, 0), kPropOk);
  EXPECT_EQ(person->GetDataLevel(), 2);
  SetModelText(*person, P::kBirthDate, "1900");
  EXPECT_EQ(person->GetDataLevel(), 3);
  SetModelText(*person, P::kComment, "note");
  SetModelText(*person, P::kDeathFuneralsAgency, "Grey & Sons");
  SetModelText(*person, P::kContactEmail, "x@y.z");
  SetModelText(*person, P::kEducationDiscipline, "Law");
  SetModelText(*person, P::kOccupation, "Baker");
  EXPECT_EQ(person->GetDataLevel(), 8);
  PropertyValue got;
  person->GetProperty(P::kBirthPlace, got, 0);
  EXPECT_EQ(ObjectOf(got), place);
  // A place is no source: a source slot refuses it.
  EXPECT_EQ(person->SetProperty(P::kBirthSource, ref, 0), kPropWrongType);
  got.Clear();
  person->GetProperty(P::kBirthSource, got, 0);
  EXPECT_EQ(ObjectOf(got), nullptr);
  EXPECT_EQ(person->GetDataLevel(), 8);
  // Sources: of the events and the person's own, each once.
  auto* source = new CSourceCitation;
  auto* other = new CSourceCitation;
  source->SetPropertyText(kPropId, "source1");
  other->SetPropertyText(kPropId, "source2");
  doc.AddObjectUndoable(source, nullptr);
  doc.AddObjectUndoable(other, nullptr);
  PropertyValue sourceRef;
  sourceRef.SetObject(source);
  ASSERT_EQ(person->SetProperty(P::kBirthSource, sourceRef, 0), kPropOk);
  ASSERT_EQ(person->SetProperty(P::kDeathFuneralsSource, sourceRef, 0), kPropOk);
  EXPECT_EQ(person->GetDataLevel(), 9);
  PtrArray own;
  own.Add(other);
  own.Add(source);
  person->SetPropertyList(P::kSources, own);
  PtrArray sources;
  person->GetPropertyList(P::kSources, sources);
  ASSERT_EQ(sources.GetCount(), 2);
  EXPECT_EQ(sources.GetAt(0), other);
  EXPECT_EQ(sources.GetAt(1), source);
  EXPECT_TRUE(source->IsMergeable());

  // The place is referred to by the person (back references), and goes
  // with it.
  doc.UpdateReferences();
  EXPECT_GE(place->BackReferences().Find(person), 0);

  // Written and read again, every value is there.
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(doc, xml, 0), kWriteOk);
  std::unique_ptr<CGlobal> read = LoadDocumentText(xml.GetChars(), static_cast<size_t>(xml.GetLength()), nullptr);
  ASSERT_NE(read, nullptr);
  PtrArray people;
  read->CollectObjectsOfType(kTypeIndividual, people);
  ASSERT_EQ(people.GetCount(), 1);
  auto* again = static_cast<CIndividual*>(people.GetAt(0));
  EXPECT_EQ(again->GetDataLevel(), 9);
  EXPECT_EQ(ModelTextOf(*again, P::kOccupation), "Baker");
  EXPECT_EQ(ModelTextOf(*again, P::kContactEmail), "x@y.z");
  got.Clear();
  again->GetProperty(P::kBirthPlace, got, 0);
  ASSERT_NE(ObjectOf(got), nullptr);
  EXPECT_STREQ(static_cast<CDocObject*>(ObjectOf(got))->GetId(), "place1");

  // The archive form (undo images, copies) keeps them too.
  CIndividual image;
  ASSERT_TRUE(image.ReadImage(person->MakeImage()));
  EXPECT_EQ(image.GetDataLevel(), 9);
}

TEST_F(DocumentModelTest, ColoursSymbolsAndRank) {
  namespace P = Props::Individual;
  CGlobal doc;
  CIndividual* person = doc.NewIndividualAt(nullptr, 100, 100, kGenderMale);
  PropertyValue colour;
  colour.SetColor(0x0000FF);
  EXPECT_EQ(person->GetColors(), nullptr);
  EXPECT_EQ(person->SetProperty(P::kDisplayColorsGenderSymbol, colour, 0), kPropOk);
  ASSERT_NE(person->GetColors(), nullptr);
  PropertyValue back;
  person->GetProperty(P::kDisplayColorsGenderSymbol, back, 0);
  EXPECT_FALSE(back.IsEmpty());
  CIndividual loose;
  EXPECT_EQ(loose.SetProperty(P::kDisplayColorsGenderSymbol, colour, 0), kPropNotHandled);
  // A colour read from a file makes its record in the document read.
  {
    TextBuffer xml;
    ASSERT_EQ(WriteDocument(doc, xml, 0), kWriteOk);
    std::unique_ptr<CGlobal> read = LoadDocumentText(xml.GetChars(), static_cast<size_t>(xml.GetLength()), nullptr);
    ASSERT_NE(read, nullptr);
    PtrArray people;
    read->CollectObjectsOfType(kTypeIndividual, people);
    ASSERT_EQ(people.GetCount(), 1);
    auto* again = static_cast<CIndividual*>(people.GetAt(0));
    ASSERT_NE(again->GetColors(), nullptr);
    PropertyValue readBack;
    again->GetProperty(P::kDisplayColorsGenderSymbol, readBack, 0);
    EXPECT_EQ(readBack.ToText().ToUtf8(), back.ToText().ToUtf8());
  }
  // The document's default record named as the individual's own is dropped
  // by the reference passes.
  person->SetColors(&doc.Colors());
  person->ReleaseReferences();
  EXPECT_EQ(person->GetColors(), nullptr);

  // The symbols of 286 and 287 are made above the individual, nothing is
  // stored in it; false makes none.
  PropertyValue yes, no;
  yes.SetBool(true);
  no.SetBool(false);
  person->SetProperty(P::kDisplayImmigration, no, 0);
  EXPECT_EQ(CountOfType(doc, kTypeSpecialSymbol), 0);
  person->SetProperty(P::kDisplayImmigration, yes, 0);
  person->SetProperty(P::kDisplayMultipleCultures, yes, 0);
  PtrArray symbols;
  doc.CollectObjectsOfType(kTypeSpecialSymbol, symbols);
  ASSERT_EQ(symbols.GetCount(), 2);
  auto* immigration = static_cast<CSpecialSymbol*>(symbols.GetAt(0));
  auto* cultures = static_cast<CSpecialSymbol*>(symbols.GetAt(1));
  EXPECT_EQ(immigration->GetSymbol(), 0);
  EXPECT_EQ(cultures->GetSymbol(), 1);
  EXPECT_EQ(immigration->GetX(), person->GetX());
  EXPECT_EQ(immigration->GetY(), person->GetY() - 20);
  EXPECT_EQ(immigration->GetColor(), ColorValue(255));
  PropertyValue stored;
  person->GetProperty(P::kDisplayImmigration, stored, 0);
  EXPECT_FALSE(stored.IsTrue());
  // Asked again, each finds its symbol there instead of stacking a second;
  // moved elsewhere, the individual gets a symbol at its new place.
  person->SetProperty(P::kDisplayImmigration, yes, 0);
  person->SetProperty(P::kDisplayMultipleCultures, yes, 0);
  EXPECT_EQ(CountOfType(doc, kTypeSpecialSymbol), 2);
  person->MoveBy(40, 0);
  person->SetProperty(P::kDisplayImmigration, yes, 0);
  EXPECT_EQ(CountOfType(doc, kTypeSpecialSymbol), 3);
  person->MoveBy(-40, 0);

  // Family rank: the place among the family's children; 0 without one.
  CFamily* family = doc.NewFamilyAt(nullptr, 0, 300);
  CIndividual* first = doc.NewChildOf(nullptr, 0, 400, family, kLinkTypeBiological, kGenderMale, "First");
  CIndividual* second = doc.NewChildOf(nullptr, 100, 400, family, kLinkTypeBiological, kGenderMale, "Second");
  doc.UpdateReferences();
  const int32_t rankFirst = first->GetFamilyRank();
  const int32_t rankSecond = second->GetFamilyRank();
  EXPECT_GE(rankFirst, 1);
  EXPECT_GE(rankSecond, 1);
  EXPECT_NE(rankFirst, rankSecond);
  EXPECT_EQ(rankFirst + rankSecond, 3);
  EXPECT_EQ(person->GetFamilyRank(), 0);
  PropertyValue rank;
  second->GetProperty(P::kFamilyRank, rank, 0);
  EXPECT_EQ(rank.ToText().ToUtf8(), std::to_string(rankSecond));
}

// Colour records of individuals belong to their document, through every
// way a tree moves: a copy through the object archive, a merge into another
// tree.
TEST_F(DocumentModelTest, ColourRecordsTravelWithTheirDocument) {
  namespace P = Props::Individual;
  PropertyValue red, green;
  red.SetColor(0x0000FF);
  green.SetColor(0x00FF00);
  auto colourOf = [](CIndividual& p) {
    PropertyValue value;
    p.GetProperty(P::kDisplayColorsGenderSymbol, value, 0);
    return value.ToText().ToUtf8();
  };
  auto source = std::make_unique<CGlobal>();
  CIndividual* own = source->NewIndividualAt(nullptr, 0, 0, kGenderMale);
  ASSERT_EQ(own->SetProperty(P::kDisplayColorsGenderSymbol, red, 0), kPropOk);
  CIndividual* plain = source->NewIndividualAt(nullptr, 100, 0, kGenderMale);
  const std::string redText = colourOf(*own);

  std::unique_ptr<CGlobal> clone = CloneDataObject(*source);
  ASSERT_NE(clone, nullptr);
  PtrArray people;
  clone->CollectObjectsOfType(kTypeIndividual, people);
  ASSERT_EQ(people.GetCount(), 2);
  int32_t coloured = 0;
  for (void* p : people) coloured += colourOf(*static_cast<CIndividual*>(p)) == redText;
  EXPECT_EQ(coloured, 1);

  // Into a tree that has objects: the source's records come along, and the
  // source's own default colours stay with its individuals.
  constexpr int32_t kGenderSymbolIndex = 4;
  source->Colors().Set(kGenderSymbolIndex, 0x00FF00);
  CGlobal target;
  target.Colors().Set(kGenderSymbolIndex, 0x123456);
  target.NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  target.MergeDocument(*source, nullptr, false);
  source.reset();
  EXPECT_EQ(colourOf(*own), redText);
  EXPECT_EQ(ResolveObjectColor(plain->GetColors(), target.Colors(), kGenderSymbolIndex), ColorValue(0x00FF00));
}

// The GEDCOM writer's cross-references: "@" around the ID.
class AtWriter final : public ICrossReferenceWriter {
 public:
  void AppendCrossReference(IRuntimeObject&, const char* id, TextBuffer& packedOut) override {
    AppendPacked8Bit(packedOut, (std::string("@") + id + "@").c_str());
  }
};

TEST_F(DocumentModelTest, FamilyCrossReferencesOnlyForTheGedcomWriter) {
  namespace P = Props::Individual;
  CGlobal doc;
  CIndividual* parent = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  CFamily* family = doc.NewFamilyAt(nullptr, 0, 100);
  family->SetPropertyText(kPropId, "F1");
  auto* link = new CPedigreeLink;
  link->SetEnds(parent, family, kLinkTypeParent);
  doc.AddObjectUndoable(link, nullptr);
  CIndividual* child = doc.NewChildOf(nullptr, 0, 200, family, kLinkTypeBiological, kGenderFemale, "Kim");
  doc.UpdateReferences();
  auto text = [](CIndividual& p, int32_t id, uint32_t flags) {
    PropertyValue value;
    p.GetProperty(id, value, flags);
    return value.ToText().ToUtf8();
  };
  EXPECT_EQ(text(*child, P::kFAMC, 0x100000), "");  // no writer
  AtWriter writer;
  ScopedCrossReferenceWriter scope(&writer);
  EXPECT_EQ(text(*child, P::kFAMC, 0), "");  // not asked for the cross-reference form
  EXPECT_EQ(text(*child, P::kFAMC, 0x100000), "@F1@");
  EXPECT_EQ(text(*child, P::kFAMS, 0x100000), "");
  EXPECT_EQ(text(*parent, P::kFAMS, 0x100000), "@F1@");
  EXPECT_EQ(text(*parent, P::kFAMC, 0x100000), "");
}

bool g_godparentIds = false;

// Early files name godparents by the IDs of other individuals; after the
// load their names stand there, also for a pair naming each other.
TEST_F(DocumentModelTest, GodparentIdsBecomeNames) {
  namespace P = Props::Individual;
  IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  hooks.godparentIdsInFile = [] { return g_godparentIds; };
  SetIndividualDocumentHooks(hooks);
  CGlobal doc;
  ScopedActiveGlobal active(&doc);
  CIndividual* ann = doc.NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  CIndividual* bob = doc.NewIndividualAt(nullptr, 100, 0, kGenderMale);
  CIndividual* cid = doc.NewIndividualAt(nullptr, 200, 0, kGenderMale);
  ann->SetPropertyText(kPropId, "I1");
  bob->SetPropertyText(kPropId, "I2");
  cid->SetPropertyText(kPropId, "I3");
  g_godparentIds = true;
  ann->SetNamePart(kNameItemFirst, "Ann");
  bob->SetNamePart(kNameItemFirst, "Bob");
  SetModelText(*ann, P::kBirthBaptismGodfather, "I2");
  SetModelText(*bob, P::kBirthBaptismGodmother, "I1");
  SetModelText(*cid, P::kBirthBaptismGodmother, "I9");  // nobody: the text stays
  g_godparentIds = false;
  CIndividual* dan = doc.NewIndividualAt(nullptr, 300, 0, kGenderMale);
  SetModelText(*dan, P::kBirthBaptismGodfather, "I1");  // a later file: a name, not an ID
  PropertyValue end;
  for (CIndividual* p : {ann, bob, cid, dan}) p->SetProperty(kPropEndOfLoad, end, 0);
  EXPECT_EQ(ModelTextOf(*ann, P::kBirthBaptismGodfather), "Bob");
  EXPECT_EQ(ModelTextOf(*bob, P::kBirthBaptismGodmother), "Ann");
  EXPECT_EQ(ModelTextOf(*cid, P::kBirthBaptismGodmother), "I9");
  EXPECT_EQ(ModelTextOf(*dan, P::kBirthBaptismGodfather), "I1");
}

TEST(RowWidth, FromTheLayoutRecords) {
  // Three objects at x 100, 200, 300, each 20 left and right of its x with
  // a margin of 5; one more without a record.
  std::vector<std::unique_ptr<CIndividual>> people;
  PtrArray row;
  auto add = [&](int32_t x, intptr_t group, bool record) {
    auto person = std::make_unique<CIndividual>();
    person->MoveBy(x - person->GetX(), 0);
    if (record) {
      auto* layout = static_cast<CChildHolder*>(person->GetOrCreateChild(278));
      layout->words[3] = x - 20;
      layout->words[5] = x + 20;
      layout->words[7] = 5;
      layout->words[11] = group;
    }
    row.Add(person.get());
    people.push_back(std::move(person));
  };
  add(100, 0, true);
  add(150, 0, false);
  add(200, 1, true);
  add(300, 0, true);
  struct Case {
    bool first, last;
    int32_t width;
  };
  // Whole: 3 x (40 + 10) = 150. The first counts 20 + 5, the last 20 + 5.
  for (const Case& c : {Case{true, true, 150}, Case{false, true, 125}, Case{true, false, 125}, Case{false, false, 100}})
    EXPECT_EQ(GetRowWidth(row, c.first, c.last), c.width) << c.first << c.last;
  // One object: only the first rule.
  PtrArray one;
  one.Add(people[0].get());
  EXPECT_EQ(GetRowWidth(one, false, false), 25);
  EXPECT_EQ(GetRowWidth(one, true, false), 50);
  // All of one non-zero group: nothing to add.
  static_cast<CChildHolder*>(people[0]->GetChildOfType(278))->words[11] = 1;
  static_cast<CChildHolder*>(people[3]->GetChildOfType(278))->words[11] = 1;
  EXPECT_EQ(GetRowWidth(row, true, true), 0);
  EXPECT_EQ(GetRowWidth(PtrArray(), true, true), 0);
}

TEST(IndividualSort, ByMatchScore) {
  struct Hit {
    intptr_t score;
    const char* text;  // null: no search record
    bool label;
  };
  // Expected order: higher scores first; persons before labels; at 1000
  // the shorter text first, then the exact one.
  const Hit hits[] = {{1000, "Annabel", false}, {5, "x", false},     {1000, "Ann", true}, {1000, "Anne", false},
                      {1000, "Ann", false},     {0, nullptr, false}, {1000, "Ane", false}};
  std::vector<std::unique_ptr<CIndividual>> people;
  std::vector<std::unique_ptr<TextBuffer>> texts;
  PtrArray list;
  for (const Hit& h : hits) {
    auto person = std::make_unique<CIndividual>();
    if (h.text) {
      auto* record = static_cast<CChildHolder*>(person->GetOrCreateChild(273));
      ASSERT_NE(record, nullptr);
      record->words[1] = h.score;
      texts.push_back(std::make_unique<TextBuffer>());
      SetPackedFromUtf8(*texts.back(), h.text);
      record->words[3] = reinterpret_cast<intptr_t>(texts.back().get());
    }
    if (h.label) {
      PropertyValue yes;
      yes.SetBool(true);
      person->SetProperty(Props::Individual::kIsLabel, yes, 0);
    }
    list.Add(person.get());
    people.push_back(std::move(person));
  }
  const char* search = "Ann";
  list.SortAscending(&CompareIndividualsByMatchScore, const_cast<char*>(search));
  auto at = [&](int32_t i) { return static_cast<CIndividual*>(list.GetAt(i)); };
  // 1000 persons: "Ann" (3, exact), "Ane" (3), "Anne" (4), "Annabel" (7);
  // then the 1000 label; then 5; then the one without a record.
  EXPECT_EQ(at(0), people[4].get());
  EXPECT_EQ(at(1), people[6].get());
  EXPECT_EQ(at(2), people[3].get());
  EXPECT_EQ(at(3), people[0].get());
  EXPECT_EQ(at(4), people[2].get());
  EXPECT_EQ(at(5), people[1].get());
  EXPECT_EQ(at(6), people[5].get());
}

// --- objects freed while others still name them -----------------------------

// Two parents with their family and links, a child with a copy on a second
// page, and an emotional relationship between the parents.
struct Tree {
  CGlobal doc;
  CIndividual* father = nullptr;
  CIndividual* mother = nullptr;
  CIndividual* child = nullptr;
  CIndividual* copy = nullptr;
  CFamily* family = nullptr;
  CPedigreeLink* fatherLink = nullptr;
  CPedigreeLink* motherLink = nullptr;
  CEmotionalRelationship* relationship = nullptr;

  Tree() {
    father = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
    mother = doc.NewIndividualAt(nullptr, 200, 0, kGenderFemale);
    family = doc.NewFamilyAt(nullptr, 20, 60);
    fatherLink = Link(father);
    motherLink = Link(mother);
    child = doc.NewChildOf(nullptr, 100, 160, family, kLinkTypeBiological, kGenderFemale, "Ann");
    CZarqMap* second = doc.AddPage(1, u"Second");
    copy = child->CreateDuplicate();
    copy->SetPageIndex(doc.Pages().GetIndexOf(second));
    doc.AddObjectUndoable(copy, nullptr);
    relationship = CreateEmotionalRelationship(doc, nullptr, father, mother, 1);
    doc.UpdateReferences();
  }
  CPedigreeLink* Link(CIndividual* parent) {
    auto* link = new CPedigreeLink;
    link->SetEnds(parent, family, kLinkTypeParent);
    doc.AddObjectUndoable(link, nullptr);
    return link;
  }
  void Delete(std::initializer_list<IRuntimeObject*> objects) {
    PtrArray list;
    for (IRuntimeObject* o : objects) list.Add(o);
    doc.DeleteObjects(list, nullptr);
  }
  void Undo() {
    PtrArray affected;
    doc.History().Undo(nullptr, affected);
  }
  void Redo() {
    PtrArray affected;
    doc.History().Redo(nullptr, affected);
  }
};

TEST_F(DocumentModelTest, FreedObjectsAreNeverReadAgain) {
  // Each script edits a tree and frees objects on the way; ASan watches
  // every step, and the tree is destroyed at the end with what is left.
  struct Script {
    const char* name;
    std::function<void(Tree&)> run;
  };
  const Script scripts[] = {
      {"delete a parent, undo, redo, free the history",
       [](Tree& t) {
         t.Delete({t.father});
         t.Undo();
         t.Redo();
         t.doc.History().Clear();
       }},
      {"delete the links first, then the individuals",
       [](Tree& t) {
         t.Delete({t.fatherLink, t.motherLink});
         t.Delete({t.father, t.mother});
         t.Delete({t.family});
         t.doc.History().Clear();
       }},
      {"delete the family, then its links' individuals, free in reverse by undo and a new step",
       [](Tree& t) {
         t.Delete({t.family});
         t.Delete({t.child});
         t.Undo();
         t.Undo();
         t.Delete({t.relationship});  // drops the undone steps
         t.doc.History().Clear();
       }},
      {"the person's holder goes while its copy stays",
       [](Tree& t) {
         t.Delete({t.child});
         t.doc.History().Clear();
         EXPECT_EQ(t.copy->GetNamePart(kNameItemFirst), "Ann");
         EXPECT_TRUE(t.copy->IsHolder());
       }},
      {"the copy goes first, then the holder",
       [](Tree& t) {
         t.Delete({t.copy});
         t.Delete({t.child});
         t.doc.History().Clear();
       }},
      {"the holder goes first, then the copy, both steps freed",
       [](Tree& t) {
         t.Delete({t.child});
         t.Delete({t.copy});
         t.doc.History().Clear();
       }},
      {"a link in the history, its family removed for good",
       [](Tree& t) {
         t.Delete({t.fatherLink});
         PtrArray list;
         list.Add(t.family);
         t.doc.RemoveObjects(list);
         t.doc.History().Clear();
       }},
      {"an individual removed for good with its links and copy",
       [](Tree& t) {
         PtrArray list;
         list.Add(t.child);
         t.doc.RemoveObjects(list);
         EXPECT_EQ(t.copy->GetNamePart(kNameItemFirst), "Ann");
         t.Undo();  // the child's insert step: nothing of it is left to take out
         t.doc.History().Clear();
       }},
      {"the parents removed for good, the relationship in the history",
       [](Tree& t) {
         t.Delete({t.relationship});
         PtrArray list;
         list.Add(t.father);
         list.Add(t.mother);
         t.doc.RemoveObjects(list);
         t.Undo();
         t.Redo();
         t.doc.History().Clear();
       }},
      {"the holder's deletion falls off a short history, then a later edit of its copy is undone",
       [](Tree& t) {
         t.doc.History().SetStepLimit(2);
         t.Delete({t.child});
         Edit(t.doc, {t.copy}, [&] { t.copy->SetDisplayLines(5); });
         Edit(t.doc, {t.father}, [&] { t.father->SetDeceased(true); });  // the deletion goes
         t.Undo();
         t.Undo();
         EXPECT_EQ(t.copy->GetNamePart(kNameItemFirst), "Ann");
         t.Redo();
       }},
      {"everything undone, then a new step drops every insert",
       [](Tree& t) {
         while (t.doc.History().CanUndo()) t.Undo();
         t.doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
         t.doc.History().Clear();
       }},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    Tree tree;
    script.run(tree);
    tree.doc.UpdateReferences();
  }
}

// Each family lists exactly the links of the document that end on it.
void ExpectFamiliesListTheirLinks(CGlobal& doc) {
  PtrArray families, links;
  doc.CollectObjectsOfType(kTypeFamily, families);
  doc.CollectObjectsOfType(kTypePedigreeLink, links);
  for (void* f : families) {
    auto* family = static_cast<CFamily*>(f);
    PtrArray ending;
    for (void* l : links)
      if (static_cast<CPedigreeLink*>(l)->GetFamily() == family) ending.Add(l);
    EXPECT_EQ(family->GetLinks().GetCount(), ending.GetCount()) << family->GetId();
    for (void* l : ending) EXPECT_GE(family->GetLinks().Find(l), 0) << family->GetId();
  }
  for (void* l : links) {
    auto* link = static_cast<CPedigreeLink*>(l);
    EXPECT_EQ(link->GetSecond(), link->GetFamily());
    EXPECT_EQ(link->GetFirst(), link->GetIndividual());
  }
}

std::vector<CNodeObject*> ParentsOf(const CFamily& family) {
  std::vector<CNodeObject*> parents;
  family.GetParents(parents);
  return parents;
}

TEST_F(DocumentModelTest, ClosingAfterEditsReadsNothingFreed) {
  // The document closes with its history still holding what the edits took
  // out: nothing freed on the way may be read again (ASan watches).
  struct Script {
    const char* name;
    std::function<void(Tree&)> run;
  };
  const Script scripts[] = {
      {"delete a parent, then close", [](Tree& t) { t.Delete({t.father}); }},
      {"delete the links, then the family, then close",
       [](Tree& t) {
         t.Delete({t.fatherLink});
         t.Delete({t.family});
       }},
      {"delete the holder, then its copy, then close",
       [](Tree& t) {
         t.Delete({t.child});
         t.Delete({t.copy});
       }},
      {"delete everything, undo half, then close",
       [](Tree& t) {
         t.Delete({t.relationship});
         t.Delete({t.mother, t.child});
         t.Delete({t.family});
         t.Undo();
       }},
      {"delete a page's objects with the page, then close",
       [](Tree& t) {
         PtrArray objects;
         objects.Add(t.doc.Pages().GetPageOrNull(t.copy->GetPageIndex()));
         t.doc.DeleteObjectsAndPages(nullptr, objects);
       }},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    Tree tree;
    script.run(tree);
    ExpectFamiliesListTheirLinks(tree.doc);
  }
}

TEST_F(DocumentModelTest, MergingThenClosingReadsNothingFreed) {
  // The source's pages go with the merge; its objects named them among
  // their referrers.
  for (const bool withDeletion : {false, true}) {
    SCOPED_TRACE(withDeletion);
    auto target = std::make_unique<CGlobal>();
    target->NewIndividualAt(nullptr, 0, 0, kGenderFemale);
    {
      Tree source;
      if (withDeletion) source.Delete({source.relationship});
      source.doc.UpdateReferences();
      target->MergeDocument(source.doc, nullptr, true);
    }
    ExpectFamiliesListTheirLinks(*target);
    PtrArray families;
    target->CollectObjectsOfType(kTypeFamily, families);
    ASSERT_EQ(families.GetCount(), 1);
    EXPECT_EQ(ParentsOf(*static_cast<CFamily*>(families.GetAt(0))).size(), 2u);
    // Closed straight away: the referrers read on the way are the merged
    // ones, never refreshed since.
    target.reset();
  }
}

TEST_F(DocumentModelTest, AFamilysLinksFollowEveryPathThatWritesTheirReference) {
  // Copy to page: the copies end on the copied family, the original keeps
  // its own three; undone, the copies go.
  {
    Tree t;
    PtrArray objects, copies;
    objects.Add(t.family);
    objects.Add(t.fatherLink);
    objects.Add(t.motherLink);
    t.doc.CopyObjectsToPage(objects, t.copy->GetPageIndex(), copies, nullptr);
    EXPECT_EQ(t.family->GetLinks().GetCount(), 3);
    CFamily* copiedFamily = nullptr;
    for (void* item : copies)
      if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeFamily) copiedFamily = static_cast<CFamily*>(item);
    ASSERT_NE(copiedFamily, nullptr);
    EXPECT_EQ(copiedFamily->GetLinks().GetCount(), 2);
    EXPECT_EQ(ParentsOf(*copiedFamily).size(), 2u);
    ExpectFamiliesListTheirLinks(t.doc);
    t.Undo();
    ExpectFamiliesListTheirLinks(t.doc);
    EXPECT_EQ(t.family->GetLinks().GetCount(), 3);
    t.Redo();
    ExpectFamiliesListTheirLinks(t.doc);
  }
  // A reference pass: the family replaced by another, undone and redone.
  {
    Tree t;
    CFamily* other = t.doc.NewFamilyAt(nullptr, 300, 60);
    t.doc.ReplaceObject(nullptr, t.family, other);
    EXPECT_EQ(t.fatherLink->GetFamily(), other);
    EXPECT_EQ(ParentsOf(*other).size(), 2u);
    EXPECT_EQ(other->GetLinks().GetCount(), 3);
    ExpectFamiliesListTheirLinks(t.doc);
    t.Undo();
    EXPECT_EQ(t.fatherLink->GetFamily(), t.family);
    EXPECT_EQ(t.family->GetLinks().GetCount(), 3);
    EXPECT_TRUE(other->GetLinks().IsEmpty());
    ExpectFamiliesListTheirLinks(t.doc);
    t.Redo();
    EXPECT_EQ(ParentsOf(*other).size(), 2u);
    ExpectFamiliesListTheirLinks(t.doc);
  }
  // A link set to another family and back by its property, as an undo step.
  {
    Tree t;
    CFamily* other = t.doc.NewFamilyAt(nullptr, 300, 60);
    PropertyValue value;
    value.SetObject(other);
    Edit(t.doc, {t.fatherLink}, [&] {
      EXPECT_EQ(t.fatherLink->SetProperty(Props::PedigreeLink::kFamily, value, 0), kPropOk);
    });
    EXPECT_EQ(other->GetLinks().GetCount(), 1);
    EXPECT_EQ(t.family->GetLinks().GetCount(), 2);
    t.Undo();
    EXPECT_TRUE(other->GetLinks().IsEmpty());
    ExpectFamiliesListTheirLinks(t.doc);
  }
  // A load: written and read back, every family lists what ends on it.
  {
    Tree t;
    AssignMissingIds(t.doc.DrawnObjects());  // as a save does
    TextBuffer xml;
    ASSERT_EQ(WriteDocument(t.doc, xml, 0), kWriteOk);
    std::unique_ptr<CGlobal> read = LoadDocumentText(xml.GetChars(), static_cast<size_t>(xml.GetLength()), nullptr);
    ASSERT_NE(read, nullptr);
    ExpectFamiliesListTheirLinks(*read);
    PtrArray families;
    read->CollectObjectsOfType(kTypeFamily, families);
    ASSERT_EQ(families.GetCount(), 1);
    EXPECT_EQ(static_cast<CFamily*>(families.GetAt(0))->GetLinks().GetCount(), 3)
        << std::string(xml.GetChars(), static_cast<size_t>(xml.GetLength()));
    // And a clone of the whole document, as the report worker makes.
    std::unique_ptr<CGlobal> clone = CloneDataObject(*read);
    ASSERT_NE(clone, nullptr);
    ExpectFamiliesListTheirLinks(*clone);
  }
}

TEST_F(DocumentModelTest, AReferenceToAnObjectWithoutANameIsKept) {
  // Objects whose name is empty: a family without parents, an individual
  // without a name, a twin bar without links. Setting them is setting them.
  Tree t;
  CFamily* bare = t.doc.NewFamilyAt(nullptr, 300, 60);
  CIndividual* nameless = t.doc.NewIndividualAt(nullptr, 400, 0, kGenderMale);
  ASSERT_TRUE(PropertyValue().IsEmpty());
  const auto set = [](IRuntimeObject& object, int32_t id, IRuntimeObject* target) {
    PropertyValue value;
    value.SetObject(target);
    EXPECT_TRUE(value.ToText(0).IsEmpty());
    return object.SetProperty(id, value, 0);
  };
  EXPECT_EQ(set(*t.fatherLink, Props::PedigreeLink::kFamily, bare), kPropOk);
  EXPECT_EQ(t.fatherLink->GetFamily(), bare);
  EXPECT_EQ(set(*t.fatherLink, Props::PedigreeLink::kIndividual, nameless), kPropOk);
  EXPECT_EQ(t.fatherLink->GetIndividual(), nameless);
  EXPECT_EQ(set(*t.relationship, Props::EmotionalRelationship::kEntity2, nameless), kPropOk);
  EXPECT_EQ(t.relationship->GetSecond(), nameless);
  ExpectFamiliesListTheirLinks(t.doc);

  std::unique_ptr<IArchiveObject> family(CreateObjectByType(kTypeFamily));
  std::unique_ptr<IArchiveObject> twinObject(CreateObjectByType(kTypeTwin));
  auto* twin = dynamic_cast<CTwin*>(twinObject.get());
  ASSERT_NE(twin, nullptr);
  auto* familyObject = dynamic_cast<CFamily*>(family.get());
  EXPECT_EQ(set(*twin, Props::Twin::kFamily, familyObject), kPropOk);
  EXPECT_EQ(twin->GetFamily(), familyObject);
  twinObject.reset();

  // A union's place list: a list holding a place without a name is taken;
  // a lone object is no list and changes nothing; an empty value empties it.
  std::unique_ptr<IArchiveObject> unionObject(CreateObjectByType(kTypeUnion));
  std::unique_ptr<IArchiveObject> place(CreateObjectByType(kTypePlace));
  auto* marriage = dynamic_cast<IRuntimeObject*>(unionObject.get());
  auto* unnamed = dynamic_cast<IRuntimeObject*>(place.get());
  ASSERT_TRUE(marriage && unnamed);
  PtrArray one;
  one.Add(unnamed);
  PropertyValue list;
  list.SetList(&one);
  ASSERT_EQ(marriage->SetProperty(Props::Marriage::kPlace, list, 0), kPropOk);
  const auto places = [&] {
    PropertyValue value;
    marriage->GetProperty(Props::Marriage::kPlace, value, 0);
    const PtrArray* held = value.GetObjectList();
    return held ? held->GetCount() : 0;
  };
  EXPECT_EQ(places(), 1);
  EXPECT_NE(set(*marriage, Props::Marriage::kPlace, unnamed), kPropOk);
  EXPECT_EQ(places(), 1);
  EXPECT_EQ(marriage->SetProperty(Props::Marriage::kPlace, PropertyValue(), 0), kPropOk);
  EXPECT_EQ(places(), 0);
}

}  // namespace

// The stored form leaves out what a read makes again: enumerations at their
// first value and names their formats make; anything else is kept, and a
// file that still carries the defaults reads the same.
TEST_F(DocumentModelTest, StoredFormLeavesDefaultsAndFormattedNamesOut) {
  namespace P = Props::Individual;
  namespace F = Props::Family;
  CGlobal doc;
  CIndividual* plain = doc.NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  CIndividual* marked = doc.NewIndividualAt(nullptr, 100, 0, kGenderMale);
  plain->SetPropertyText(kPropId, "I1");
  marked->SetPropertyText(kPropId, "I2");
  plain->SetNamePart(kNameItemFirst, "Ann");
  plain->SetNamePart(kNameItemLast, "Berg");
  marked->SetNamePart(kNameItemFirst, "Bob");
  // Each value that is not the default, as the property page sets it.
  const struct {
    int32_t id;
    const char* text;
  } kMarks[] = {{P::kDisplayMedicalSymbol, "4"}, {P::kDeathCause, "2"},   {P::kDeathChildless, "1"},
                {P::kSexualOrientation, "1"},    {P::kTransgender, "16"}, {P::kHyperlinkAction, "2"}};
  for (const auto& mark : kMarks) ASSERT_EQ(SetModelText(*marked, mark.id, mark.text), kPropOk) << mark.id;
  marked->SetCustomFullName("Robert the Elder");
  marked->SetCustomDisplayName("Uncle Bob");
  CFamily* none = doc.NewFamilyAt(nullptr, 0, 100);
  CFamily* some = doc.NewFamilyAt(nullptr, 100, 100);
  none->SetPropertyText(kPropId, "F1");
  some->SetPropertyText(kPropId, "F2");
  some->SetFamilyLineCode(2);
  some->SetRelationType(3);
  // A link on the page of both its ends, and one whose individual lies on
  // another page than its family: only that one keeps its page.
  ASSERT_NE(doc.AddPage(-1, u"Second"), nullptr);
  const int32_t second = doc.Pages().GetCount() - 1;
  CIndividual* away = doc.NewIndividualAt(nullptr, 300, 0, kGenderMale);
  away->SetPropertyText(kPropId, "I3");
  away->SetNamePart(kNameItemFirst, "Cy");
  away->SetPageIndex(second);
  auto* together = new CPedigreeLink;
  together->SetEnds(plain, none, kLinkTypeParent);
  doc.AddToLists(together);
  auto* apart = new CPedigreeLink;
  apart->SetEnds(away, some, kLinkTypeParent);
  doc.AddToLists(apart);
  apart->SetPage(-1);
  ASSERT_TRUE(apart->IsMisplaced());
  const std::string apartPage = PackedTextToNarrow(apart->GetPageName());
  const std::string awayPage = PackedTextToNarrow(away->GetPageName());
  ASSERT_NE(apartPage, awayPage);
  {
    PropertyValue stored;
    together->GetProperty(Props::PedigreeLink::kPositionZarqMap, stored, kPropFlagStorage);
    EXPECT_TRUE(stored.IsEmpty());
    apart->GetProperty(Props::PedigreeLink::kPositionZarqMap, stored, kPropFlagStorage);
    EXPECT_FALSE(stored.IsEmpty());
  }

  // Asked for the stored form, the defaults and formatted names are empty;
  // asked plainly, they are there.
  for (const int32_t id : {P::kDisplayMedicalSymbol, P::kDeathCause, P::kDeathChildless, P::kSexualOrientation,
                           P::kTransgender, P::kHyperlinkAction, P::kName, P::kNameDisplay}) {
    PropertyValue stored, shown;
    plain->GetProperty(id, stored, kPropFlagsXmlForm);
    plain->GetProperty(id, shown, 0);
    EXPECT_TRUE(stored.IsEmpty()) << id;
    EXPECT_FALSE(shown.IsEmpty()) << id;
  }
  for (const int32_t id : {F::kFamilyLine, F::kRelation}) {
    PropertyValue stored, shown;
    none->GetProperty(id, stored, kPropFlagStorage);
    none->GetProperty(id, shown, 0);
    EXPECT_TRUE(stored.IsEmpty()) << id;
    EXPECT_FALSE(shown.IsEmpty()) << id;
  }

  // The names are made again by a read of the file, not by a reader of an
  // exported column: the text export's display form keeps them.
  for (const int32_t id : {P::kName, P::kNameDisplay}) {
    PropertyValue exported;
    plain->GetProperty(id, exported, kTextExportDisplayFlags);
    EXPECT_EQ(exported.ToText().ToUtf8(), "Ann Berg") << id;
  }

  TextBuffer xml;
  ASSERT_EQ(WriteDocument(doc, xml, 0), kWriteOk);
  const std::string text(xml.GetChars(), static_cast<size_t>(xml.GetLength()));
  for (const char* left : {"Symbol=\"0\"", "<Cause>0<", "Childless=\"0\"", "Action=\"0\"", "<SexualOrientation>0<",
                           "<Transgender>0<", "<FamilyLine>0<", "<Relation>0<", "Ann Berg"})
    EXPECT_EQ(text.find(left), std::string::npos) << left;
  for (const char* kept : {"Robert the Elder", "Uncle Bob", "<First>Ann</First>"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;

  // Read back, every value is there and the document writes the same bytes.
  auto check = [&](const std::string& file) {
    std::unique_ptr<CGlobal> read = LoadDocumentText(file.data(), file.size(), nullptr);
    ASSERT_NE(read, nullptr);
    auto* ann = static_cast<CIndividual*>(read->FindObjectById("I1", kTypeIndividual));
    auto* bob = static_cast<CIndividual*>(read->FindObjectById("I2", kTypeIndividual));
    auto* f1 = read->FindObjectById("F1", kTypeFamily);
    auto* f2 = read->FindObjectById("F2", kTypeFamily);
    ASSERT_TRUE(ann && bob && f1 && f2);
    EXPECT_EQ(ann->GetFullName(), "Ann Berg");
    EXPECT_EQ(ann->GetDisplayName(), plain->GetDisplayName());
    EXPECT_EQ(bob->GetFullName(), "Robert the Elder");
    EXPECT_EQ(bob->GetDisplayName(), "Uncle Bob");
    for (const int32_t id : {P::kDisplayMedicalSymbol, P::kDeathCause, P::kDeathChildless, P::kSexualOrientation,
                             P::kTransgender, P::kHyperlinkAction}) {
      EXPECT_EQ(ModelTextOf(*ann, id), ModelTextOf(*plain, id)) << id;
      EXPECT_EQ(ModelTextOf(*bob, id), ModelTextOf(*marked, id)) << id;
    }
    for (const int32_t id : {F::kFamilyLine, F::kRelation}) {
      EXPECT_EQ(ModelTextOf(*f1, id), ModelTextOf(*none, id)) << id;
      EXPECT_EQ(ModelTextOf(*f2, id), ModelTextOf(*some, id)) << id;
    }
    PtrArray links;
    read->CollectObjectsOfType(kTypePedigreeLink, links);
    ASSERT_EQ(links.GetCount(), 2);
    for (void* item : links) {
      auto* link = static_cast<CPedigreeLink*>(item);
      const bool isApart = PackedTextToNarrow(link->GetIndividual()->GetPageName()) == awayPage;
      EXPECT_EQ(PackedTextToNarrow(link->GetPageName()),
                isApart ? apartPage : PackedTextToNarrow(link->GetFamily()->GetPageName()));
    }
    TextBuffer again;
    ASSERT_EQ(WriteDocument(*read, again, 0), kWriteOk);
    EXPECT_EQ(std::string(again.GetChars(), static_cast<size_t>(again.GetLength())), text);
  };
  check(text);
  // A file written before carries the defaults and the formatted names.
  std::string old = text;
  const std::string person = "<Individual ID=\"I1\">";
  const size_t at = old.find(person);
  ASSERT_NE(at, std::string::npos);
  old.insert(at + person.size(),
             "<Name>Ann Berg<Display>Ann Berg</Display></Name><Display><Medical Symbol=\"0\"/></Display>"
             "<Death Childless=\"0\"><Cause>0</Cause></Death><Hyperlink Action=\"0\"/>"
             "<SexualOrientation>0</SexualOrientation><Transgender>0</Transgender>");
  const std::string family = "<Family ID=\"F1\">";
  const size_t familyAt = old.find(family);
  ASSERT_NE(familyAt, std::string::npos);
  old.insert(familyAt + family.size(), "<FamilyLine>0</FamilyLine><Relation>0</Relation>");
  check(old);
}

namespace {

// Which kinds carry ID numbers: the people, families, records and twins do;
// the connections, labels, shapes and households do not (the social
// entity, a box like the label, does).
TEST_F(DocumentModelTest, OnlyNumberedKindsGetIdNumbers) {
  struct Kind {
    int32_t code;
    bool unnumbered;
  };
  const Kind kinds[] = {
      {kTypeIndividual, false},          {kTypeFamily, false},
      {kTypePedigreeLink, true},         {kTypeEmotionalRelationship, true},
      {kTypeTwin, false},                {kTypeLabel, true},
      {kTypeShape, true},                {kTypeSocialEntity, false},
      {kTypeSocialRelationship, true},   {kTypeHousehold, true},
      {kTypePlace, false},               {kTypeSpecialSymbol, false},
  };
  for (const Kind& kind : kinds) {
    std::unique_ptr<IArchiveObject> made(CreateObjectByType(kind.code));
    ASSERT_NE(made, nullptr) << kind.code;
    EXPECT_EQ(static_cast<IRuntimeObject*>(made.get())->IsUnnumbered(), kind.unnumbered) << kind.code;
  }

  CGlobal doc;
  CFamily* family = doc.NewFamilyAt(nullptr, 0, 300);
  CIndividual* child = doc.NewChildOf(nullptr, 0, 400, family, kLinkTypeBiological, kGenderMale, "First");
  ASSERT_NE(child, nullptr);
  doc.UpdateReferences();
  PtrArray all;
  for (const PtrArray* list : {&doc.DrawnObjects(), &doc.OtherObjects()}) all.Append(*list);
  for (void* item : all) SetItem(static_cast<CDocObject*>(item)->GetTextList(), 0, "");
  EXPECT_GT(AssignMissingIds(all), 0);
  int32_t links = 0;
  for (void* item : all) {
    auto* object = static_cast<CDocObject*>(item);
    if (object->GetTypeCode() == kTypePedigreeLink) {
      ++links;
      EXPECT_STREQ(object->GetId(), "");
    } else if (object->GetTypeCode() == kTypeIndividual || object->GetTypeCode() == kTypeFamily) {
      EXPECT_STRNE(object->GetId(), "") << object->GetTypeCode();
    }
  }
  EXPECT_EQ(links, 1);

  // A stored file whose link has an ID (as older files have) keeps it: the
  // loader takes what the file says.
  PtrArray linkList;
  doc.CollectObjectsOfType(kTypePedigreeLink, linkList);
  ASSERT_EQ(linkList.GetCount(), 1);
  SetItem(static_cast<CDocObject*>(linkList.GetAt(0))->GetTextList(), 0, "pl00007");
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(doc, xml, 0), kWriteOk);
  std::unique_ptr<CGlobal> read = LoadDocumentText(xml.GetChars(), static_cast<size_t>(xml.GetLength()), nullptr);
  ASSERT_NE(read, nullptr);
  PtrArray readLinks;
  read->CollectObjectsOfType(kTypePedigreeLink, readLinks);
  ASSERT_EQ(readLinks.GetCount(), 1);
  EXPECT_STREQ(static_cast<CDocObject*>(readLinks.GetAt(0))->GetId(), "pl00007");
  auto* readLink = static_cast<CPedigreeLink*>(readLinks.GetAt(0));
  EXPECT_NE(readLink->GetFamily(), nullptr);
  EXPECT_NE(readLink->GetIndividual(), nullptr);
}

// The real individual answers the person and genealogy-node kinds, so the
// commands that act on a selected person find it.
TEST_F(DocumentModelTest, IndividualsAreSelectedPersonNodes) {
  CGlobal doc;
  CIndividual* person = doc.NewIndividualAt(nullptr, 100, 100, kGenderFemale);
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(person->QueryKind(kKindPersonNode), person);
  EXPECT_EQ(person->QueryKind(kKindGenealogyNode), person);
  EXPECT_EQ(person->QueryKind(kKindNodeObject), person);
  EXPECT_EQ(person->QueryKind(kTypeFamily), nullptr);
  CFamily* family = doc.NewFamilyAt(nullptr, 0, 300);
  EXPECT_EQ(family->QueryKind(kKindPersonNode), nullptr);
  PtrArray selection;
  selection.Add(person);
  EXPECT_EQ(GetSelectedPersonNode(selection), person);
  selection.Add(doc.NewIndividualAt(nullptr, 200, 100, kGenderMale));
  CDrawObject* second = nullptr;
  EXPECT_EQ(GetSelectedPersonNodes(selection, &second), person);
  EXPECT_EQ(second, selection.GetAt(1));
}

}  // namespace

namespace {

// Sheet titles name one object's kind as the user reads it: "Individual
// Properties", "New Union", never the element names of the file.
TEST_F(DocumentModelTest, KindDisplayNamesTitleTheSheets) {
  CGlobal doc;
  CIndividual* person = doc.NewIndividualAt(nullptr, 100, 100, kGenderFemale);
  CFamily* family = doc.NewFamilyAt(nullptr, 0, 300);
  std::unique_ptr<IArchiveObject> marriage(CreateObjectByType(kTypeUnion));
  std::unique_ptr<IArchiveObject> source(CreateObjectByType(kTypeSourceCitation));
  EXPECT_STREQ(person->GetKindDisplayName(), "Individual");
  EXPECT_STREQ(family->GetKindDisplayName(), "Family");
  EXPECT_STREQ(static_cast<CDocObject*>(marriage.get())->GetKindDisplayName(), "Union");
  EXPECT_STREQ(static_cast<CDocObject*>(source.get())->GetKindDisplayName(), "Source / Citation");
  EXPECT_STREQ(doc.GetPage(0)->GetKindDisplayName(), "ZarqMap");  // no display name: the element
  const FormatArg name[] = {FormatArg(person->GetKindDisplayName())};
  EXPECT_EQ(FormatMessageText(15, 0x41, FormatArgs(name, 1)), u"Individual Properties");
  EXPECT_EQ(FormatMessageText(16, 0x41, FormatArgs(name, 1)), u"New Individual");
}

}  // namespace
