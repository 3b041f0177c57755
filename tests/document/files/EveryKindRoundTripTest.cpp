// A document that holds every kind of object with a value in every kind of
// property must come back byte for byte through each way the program keeps
// a document: the document text, the package and the binary archive.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <iterator>
#include <string>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

// Every object of the document: its ID (its key in the rows below), its
// kind, the page it is drawn on and, for a second appearance of an
// individual, the individual it shows again (made as the program makes it,
// once the values of the others are set).
struct ObjectRow {
  const char* id;
  int32_t kind;
  int32_t page;
  const char* appearanceOf = nullptr;
};

constexpr ObjectRow kObjects[] = {
    {"I1", kTypeIndividual, 0},
    {"I2", kTypeIndividual, 0},
    {"I3", kTypeIndividual, 0},
    {"I4", kTypeIndividual, 1, "I1"},
    {"F1", kTypeFamily, 0},
    {"U1", kTypeUnion, 0},
    {"L1", kTypePedigreeLink, 0},
    {"L2", kTypePedigreeLink, 0},
    {"T1", kTypeTwin, 0},
    {"E1", kTypeEmotionalRelationship, 0},
    {"R1", kTypeSocialRelationship, 0},
    {"N1", kTypeLabel, 0},
    {"S1", kTypeShape, 0},
    {"H1", kTypeHousehold, 0},
    {"X1", kTypeSecret, 0},
    {"Y1", kTypeSpecialSymbol, 0},
    {"G1", kTypeSocialEntity, 0},
    {"M1", kTypePicture, 0},
    {"P1", kTypePlace, 0},
    {"P2", kTypePlace, 0},
    {"G1", kTypePlace, 0},  // the social entity's key too: references name the class
    {"C1", kTypeSourceCitation, 0},
    {"C2", kTypeSourceCitation, 0},
    {"D1", kTypeEducation, 0},
    {"O1", kTypeOccupation, 0},
    {"K1", kTypeContact, 0},
    {"B1", kTypeBookmark, 0},
    {"V1", kTypePrivacyProfile, 0},  // no collection: kept by the binary forms only
};

// One value: the object's ID, the property's dotted name in its
// collection, the value as the document text gives it.
struct ValueRow {
  const char* id;
  const char* property;
  const char* text;
};

// Texts carry non-ASCII letters and the characters XML escapes.
constexpr ValueRow kValues[] = {
    // individuals: texts, dates and ages, enumerations, colours,
    // references and reference lists, points and rectangles
    {"I1", "Name.First", "Zo\xC3\xAB <&> \"Ann\" 'A'"},
    {"I1", "Name.Last", "\xC3\x85str\xC3\xB6m"},
    {"I1", "Name.Nick", "Zed"},
    {"I1", "Gender", "F"},
    {"I1", "Birth.Date", "abt 1850"},
    {"I1", "Birth.Place", "P1"},
    {"I1", "Birth.Source", "C2"},
    {"I1", "Birth.BloodType", "2"},
    {"I1", "Death.Date", "bef 12 May 1920"},
    {"I1", "Death.Age", "69"},
    {"I1", "Death.Cause", "3"},
    {"I1", "IsDead", "Y"},
    // The writer stores every line break as one LF.
    {"I1", "Comment", "line one\nline two\ttab  two blanks"},
    {"I1", "Position", "100,200"},
    {"I1", "Position.Size", "L"},
    {"I1", "Display.Colors.Gender.Fill", "#1A2B3C"},
    {"I1", "Sources", "C1,C2"},
    {"I1", "Occupations", "O1"},
    {"I1", "Educations", "D1"},
    {"I1", "Contacts", "K1"},
    {"I1", "Pictures", "M1"},
    {"I1", "Hyperlink", "https://example.org/a?b=1&c=2"},
    {"I2", "Name.First", "Bo"},
    {"I2", "Gender", "M"},
    {"I2", "Birth.Date", "1875"},
    {"I2", "Position", "300,200"},
    {"I3", "Name.First", "Cy"},
    {"I3", "Position", "500,200"},
    {"I4", "Position", "40,40"},
    // a family and its union
    {"F1", "Position", "200,100"},
    {"F1", "FamilyLine", "1"},
    {"F1", "Comment", "\xE2\x82\xAC family"},
    {"F1", "Unions", "U1"},
    {"U1", "Type", "1"},
    {"U1", "Date", "May 1870"},
    {"U1", "Place", "P2"},
    {"U1", "IsAnnulled", "Y"},
    {"U1", "Witnesses", "W & W"},
    // pedigree links from the family to its children, and their twins
    {"L1", "Family", "F1"},
    {"L1", "Individual", "I2"},
    {"L1", "PedigreeLink", "2"},
    {"L1", "Adoption.Date", "1876"},
    {"L1", "Adoption.Agency", "Agency"},
    {"L2", "Family", "F1"},
    {"L2", "Individual", "I3"},
    // A link the file gives no type is biological: the fixture gives it.
    {"L2", "PedigreeLink", "2"},
    {"T1", "Family", "F1"},
    {"T1", "TwinLink", "1"},
    {"T1", "Display.Color", "#102030"},
    {"L1", "Twin", "T1"},
    {"L2", "Twin", "T1"},
    // relationships: an emotional one between two individuals, a social one
    // ending at a social entity
    {"E1", "Entity1", "I1"},
    {"E1", "Entity2", "I2"},
    {"E1", "EmotionalLink", "3"},
    {"E1", "Comment", "close"},
    {"R1", "Entity1", "I3"},
    {"R1", "Entity2", "G1"},
    {"R1", "Connection", "2"},
    {"R1", "Display.Color.Line", "#00FF00"},
    // labels, shapes, households, symbols, social entities
    {"N1", "Text", "Note \xE2\x80\x94 <b>"},
    {"N1", "Position", "10,500"},
    {"N1", "Position.Width", "200"},
    {"N1", "Text.DrawOutline", "Y"},
    {"N1", "Text.Alignment.Horizontal", "1"},
    {"N1", "Display.Color.Fill", "#FFEEDD"},
    {"S1", "Position.Points", "0,0, 50,-10, 50,50"},
    {"S1", "Display.Arrow.End", "1"},
    {"S1", "Display.Color.Fill", "#ABCDEF"},
    {"H1", "Objects", "I1,I2"},
    {"H1", "Display.Color.Line", "#800000"},
    {"H1", "Comment", "home"},
    {"X1", "Position", "700,700"},
    {"X1", "Color", "#FF0000"},
    {"X1", "Comment", "hush"},
    {"Y1", "Position", "800,700"},
    {"Y1", "Symbol", "MultipleCultures"},
    {"G1", "Text", "Club"},
    {"G1", "Position", "600,500"},
    // pictures, places, sources, records
    {"M1", "Path.Relative", "pictures/a&b \xC3\xA9.png"},
    {"M1", "Name", "Portr\xC3\xA4t"},
    {"M1", "Date", "aft 1900"},
    {"P1", "Name", "K\xC3\xB8" "benhavn"},
    {"P1", "Parent", "P2"},
    {"P1", "Latitude", "55.67"},
    {"P2", "Name", "Danmark"},
    {"P2", "Category", "2"},
    {"Place:G1", "Name", "Vereinsheim"},
    {"C1", "Title", "Register <1850>"},
    {"C1", "Parent", "C2"},
    {"C1", "ConfidenceLevel", "3"},
    {"C1", "Publication.Date", "1851"},
    {"C2", "Title", "Archive"},
    {"D1", "Program", "Latin"},
    // A load gives an empty institution the place's name: it has its own.
    {"D1", "Institution", "Universit\xC3\xA9"},
    {"D1", "Level.Years", "4"},
    {"D1", "DateStart", "1860"},
    {"D1", "Duration", "4"},
    {"D1", "Place", "P1"},
    {"O1", "Title", "Smith"},
    {"O1", "Industry", "3"},
    {"O1", "DateStart", "Jan 1870"},
    {"K1", "Email", "a@example.org"},
    {"K1", "Place", "P1"},
    {"B1", "Name", "Start"},
    {"B1", "Position", "100,100"},
    {"B1", "Zoom", "150"},
    {"B1", "HotKey", "3"},
    {"B1", "Comment", "back <here>"},
    {"B1", "ZarqMap", "Zwei \xC3\xA9"},
    // small integers, numeric texts, the other yes/no
    {"T1", "Display.Vertical", "1"},
    {"C1", "Edition", "2"},
    {"M1", "Path.Preserve", "Y"},
    // the data object and the second page
    {"Global", "Document.Title", "Stammbaum \xC3\x9F & more"},
    {"Global", "Document.Description", "<all kinds>"},
    {"Global", "DateReference", "1 Jan 2000"},
    {"Global", "Display.Lines", "2"},
    {"Global", "Display.Tag", "Hobby.Main"},
    {"Global", "Options.HideGridlines", "Y"},
    {"Global", "Display.Colors.Gender.Text", "#336699"},
    {"Page2", "Description", "second \xC3\xA9"},
    {"Page2", "Title", "Title <2>"},
    {"Page2", "Zoom", "75"},
    {"Page2", "Position", "30,40"},
    {"Page2", "BoundaryRect", "0,0,800,600"},
    {"Page2", "DateReference", "abt Mar 1900"},
    {"Page2", "Print.Landscape", "Y"},
    {"Page2", "Print.Scale", "80"},
    // custom tags (defined below) on a drawn object and on a record
    {"I1", "Hobby.Main", "Schach & Go \xE2\x99\x9F"},
    {"I2", "Hobby.Main", "Go"},
    {"P1", "Archive", "<box 7>"},
};

// Custom tags of the document: the collection, the tag's name, its display
// name and its description.
struct TagRow {
  int32_t kind;
  const char* name;
  const char* display;
  const char* description;
};

constexpr TagRow kTags[] = {
    {kTypeIndividual, "Hobby.Main", "Hobby \xC3\xA9", "What <they> do & why"},
    {kTypePlace, "Archive", "Archiv", ""},
};

std::string Packed(const char* utf8) {
  for (const char* p = utf8; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return std::string("\xFE") + utf8;  // the UTF-8 marker
  return utf8;
}

std::string WriteDocumentText(CGlobal& global) {
  TextBuffer out;
  EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader), kWriteOk);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

class EveryKindRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }

  // Builds the document into `doc`.
  void Fill(CGlobal& doc) {
    ASSERT_TRUE(doc.AddPage(1, u"Zwei \xE9"));
    for (const TagRow& row : kTags) {
      CCollection* collection = doc.GetCollection(row.kind);
      ASSERT_NE(collection, nullptr) << row.name;
      CPropertyDef* tag = collection->AddCustomTag(row.name);
      ASSERT_NE(tag, nullptr) << row.name;
      EXPECT_TRUE(collection->SetCustomTagDisplayName(tag->GetId(), row.display)) << row.name;
      if (*row.description) {
        EXPECT_TRUE(collection->SetCustomTagDescription(*tag, row.description)) << row.name;
      }
    }
    // A tag group of the individuals' tags.
    CCollection* individuals = doc.GetCollection(kTypeIndividual);
    TagGroup& group = individuals->AddTagGroup();
    SetPacked(group.name, Packed("Freizeit \xC3\xA9").c_str());
    SetPacked(group.description, "after <work>");
    group.ids.push_back(individuals->FindDefinitionByName("Hobby.Main")->GetId());
    for (const bool appearances : {false, true}) {
      for (const ObjectRow& row : kObjects) {
        if ((row.appearanceOf != nullptr) != appearances) continue;
        IRuntimeObject* object = nullptr;
        if (row.appearanceOf) {
          auto* shown = static_cast<CIndividual*>(Find(doc, row.appearanceOf));
          ASSERT_NE(shown, nullptr) << row.id;
          object = shown->CreateDuplicate();
        } else {
          object = CreateDocumentObject(row.kind);
        }
        ASSERT_NE(object, nullptr) << row.id;
        auto* docObject = static_cast<CDocObject*>(object->QueryKind(kKindDocObject));
        ASSERT_NE(docObject, nullptr) << row.id;
        docObject->SetIdText(row.id);
        doc.AddToLists(object);
        if (row.page != 0) {
          auto* drawn = static_cast<CDrawObject*>(object->QueryKind(kKindDrawObject));
          ASSERT_NE(drawn, nullptr) << row.id;
          drawn->SetPageIndex(row.page);
        }
      }
      ScopedActiveGlobal active(&doc);
      for (const ValueRow& row : kValues) {
        IRuntimeObject* object = Find(doc, row.id);
        const bool ofAppearance = IsAppearance(row.id);
        if (ofAppearance != appearances) continue;
        ASSERT_NE(object, nullptr) << row.id;
        const CCollection* collection = doc.GetCollection(object->GetTypeCode());
        ASSERT_NE(collection, nullptr) << row.id;
        const int32_t id = PropertyId(*collection, row.property);
        ASSERT_GT(id, 0) << row.id << " " << row.property;
        EXPECT_EQ(doc.SetPropertyFromText(*object, id, Packed(row.text).c_str()), 0u)
            << row.id << " " << row.property << " = " << row.text;
      }
    }
    // The values were given as a file gives them: the end of a load
    // resolves what a load resolves (the display tag given by name).
    PropertyValue end;
    doc.SetProperty(kPropFixUp, end, kPropFlagFromFile);
  }
  // The privacy profile's values, which no collection names.
  static constexpr struct {
    int32_t id;
    const char* text;
  } kPrivacyValues[] = {
      {kPrivacyPropName, "Familie \xC3\xA9"},
      {kPrivacyPropDescription, "only <close> kin"},
      {kPrivacyPropLevel, "7"},
  };
  static void FillPrivacy(CGlobal& doc) {
    IRuntimeObject* profile = Find(doc, "V1");
    ASSERT_NE(profile, nullptr);
    for (const auto& row : kPrivacyValues)
      EXPECT_EQ(doc.SetPropertyFromText(*profile, row.id, Packed(row.text).c_str()), 0u) << row.text;
  }
  static void ExpectSamePrivacy(CGlobal& original, CGlobal& copy) {
    auto* a = static_cast<CDocObject*>(Find(original, "V1"));
    auto* b = static_cast<CDocObject*>(Find(copy, "V1"));
    ASSERT_NE(b, nullptr) << "the privacy profile";
    for (const auto& row : kPrivacyValues) {
      EXPECT_EQ(b->GetPropertyText(row.id).ToUtf8(), a->GetPropertyText(row.id).ToUtf8()) << row.text;
      EXPECT_FALSE(a->GetPropertyText(row.id).ToUtf8().empty()) << row.text;
    }
  }
  static int32_t PropertyId(const CCollection& collection, const char* name) {
    const CPropertyDef* definition = collection.FindDefinitionByName(name);
    return definition ? definition->GetId() : 0;
  }
  static bool IsAppearance(const char* id) {
    for (const ObjectRow& row : kObjects)
      if (std::string(row.id) == id) return row.appearanceOf != nullptr;
    return false;
  }
  static IRuntimeObject* Find(CGlobal& doc, const char* id) {
    if (std::string(id) == "Global") return &doc;
    if (std::string(id) == "Page2") return doc.GetPage(1);
    // "Class:ID" for a key two kinds share.
    int32_t kind = 0;
    std::string key = id;
    if (const size_t colon = key.find(':'); colon != std::string::npos) {
      kind = CCollectionSet::TypeOfElementName(key.substr(0, colon).c_str());
      key.erase(0, colon + 1);
    }
    PtrArray all;
    doc.CountAll(all);
    for (void* item : all) {
      auto* object = static_cast<IRuntimeObject*>(item);
      auto* docObject = static_cast<CDocObject*>(object->QueryKind(kKindDocObject));
      if (docObject && std::string(docObject->GetId()) == key && (kind == 0 || object->GetTypeCode() == kind))
        return object;
    }
    return nullptr;
  }
  // Each row's value as the document gives it back, in both documents.
  // `cleared`: a row the test emptied on purpose after the fill.
  static void ExpectSameValues(CGlobal& original, CGlobal& copy, const char* how, const char* cleared = "") {
    for (const ValueRow& row : kValues) {
      IRuntimeObject* a = Find(original, row.id);
      IRuntimeObject* b = Find(copy, row.id);
      ASSERT_NE(b, nullptr) << how << " " << row.id;
      const int32_t id = PropertyId(*original.GetCollection(a->GetTypeCode()), row.property);
      TextBuffer textA;
      TextBuffer textB;
      {
        ScopedActiveGlobal active(&original);
        original.GetPropertyText(*a, id, kPropFlagsXmlForm, textA);
      }
      {
        ScopedActiveGlobal active(&copy);
        copy.GetPropertyText(*b, id, kPropFlagsXmlForm, textB);
      }
      // A value the object silently dropped would compare equal: none may.
      if (std::string(row.id) + " " + row.property != cleared) {
        EXPECT_FALSE(IsPackedTextBlank(textA.CStr())) << row.id << " " << row.property << " was not kept";
      }
      EXPECT_EQ(std::string(textB.CStr(), static_cast<size_t>(textB.GetLength())),
                std::string(textA.CStr(), static_cast<size_t>(textA.GetLength())))
          << how << ": " << row.id << " " << row.property;
    }
  }
  LogControl log;
};

TEST_F(EveryKindRoundTripTest, TheDocumentTextComesBackByteForByte) {
  CGlobal doc;
  Fill(doc);
  const std::string first = WriteDocumentText(doc);
  TempDir dir;
  WriteFile(dir / "Data.xml", first);
  EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / "Data.xml") + " 2>&1").exitCode, 0);

  // The parts that have no row of their own are in the text too.
  for (const char* part : {"<TagData Name=\"Hobby.Main\"", "<DialogLayout", "Freizeit \xC3\xA9", "<ZarqMap Name=\"Zwei \xC3\xA9\"",
                           "<Individual ID=\"I4\"", "Entity2=\"SocialEntity:G1\"", "<Place ID=\"G1\""})
    EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;

  std::unique_ptr<CGlobal> loaded = LoadDocumentText(first.data(), first.size(), &log);
  ASSERT_TRUE(loaded);
  ExpectSameValues(doc, *loaded, "loaded");
  const std::string second = WriteDocumentText(*loaded);
  EXPECT_EQ(second, first);
}

// The package's Data.xml, its save date blanked.
std::string DataXmlOfPackage(const TempDir& dir, const std::string& name) {
  const std::string folder = dir / (name + ".out");
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(dir / name) + " >/dev/null 2>&1").exitCode, 0) << name;
  EXPECT_EQ(RunCommand("mkdir -p " + ShellQuote(folder) + " && cd " + ShellQuote(folder) + " && unzip -q ../" +
                       ShellQuote(name) + " Data.xml")
                .exitCode,
            0)
      << name;
  EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(folder + "/Data.xml") + " 2>&1").exitCode, 0) << name;
  std::string text = ReadFile(folder + "/Data.xml");
  const size_t begin = text.find("<Date>");
  const size_t end = text.find("</Date>");
  EXPECT_TRUE(begin != std::string::npos && end != std::string::npos && begin < end) << text.substr(0, 400);
  if (begin != std::string::npos && end != std::string::npos && begin < end) text.erase(begin, end - begin);
  return text;
}

TEST_F(EveryKindRoundTripTest, ThePackageOpensToTheSameDataXml) {
  TempDir dir;
  CZarqDoc doc(&log);
  Fill(doc.Global());
  ASSERT_TRUE(doc.SaveDocument((dir / "Every.zql").c_str()));
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument((dir / "Every.zql").c_str()));
  ExpectSameValues(doc.Global(), reopened.Global(), "reopened");
  ASSERT_TRUE(reopened.SaveDocument((dir / "Again.zql").c_str()));
  const std::string first = DataXmlOfPackage(dir, "Every.zql");
  EXPECT_NE(first.find("<Individual ID=\"I4\""), std::string::npos);
  EXPECT_EQ(DataXmlOfPackage(dir, "Again.zql"), first);
}

TEST_F(EveryKindRoundTripTest, AFastSaveOpensToTheSameText) {
  TempDir dir;
  CZarqDoc doc(&log);
  Fill(doc.Global());
  FillPrivacy(doc.Global());
  // The binary form of a page keeps no print flags (see the clone below),
  // and its view state keeps the view flags but not the display tag and
  // lines.
  CGlobal& global = doc.Global();
  ASSERT_EQ(global.SetPropertyFromText(*global.GetPage(1), PropertyId(*global.GetCollection(kTypeZarqMap), "Print.Landscape"),
                                       "N"),
            0u);
  ASSERT_EQ(global.SetPropertyFromText(global, PropertyId(*global.GetCollection(kTypeGlobal), "Display.Lines"), "0"), 0u);
  ASSERT_EQ(global.SetPropertyFromText(global, PropertyId(*global.GetCollection(kTypeGlobal), "Display.Tag"), "121"), 0u);
  global.SetProperty(kPropFixUp, PropertyValue(), kPropFlagFromFile);
  global.SetFastSave(true);
  const std::string path = dir / "Every.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  ExpectSameValues(global, reopened.Global(), "fast saved", "Page2 Print.Landscape");
  ExpectSamePrivacy(global, reopened.Global());
  EXPECT_EQ(WriteDocumentText(reopened.Global()), WriteDocumentText(global));
}

TEST_F(EveryKindRoundTripTest, TheArchiveCloneWritesTheSameText) {
  CGlobal doc;
  Fill(doc);
  FillPrivacy(doc);
  // The binary form of a page keeps no print flags (they stay with the
  // text form and the undo snapshots): the copy's page has none to lose.
  ASSERT_EQ(doc.SetPropertyFromText(*doc.GetPage(1), PropertyId(*doc.GetCollection(kTypeZarqMap), "Print.Landscape"), "N"),
            0u);
  const std::string first = WriteDocumentText(doc);
  std::unique_ptr<CGlobal> clone = CloneDataObject(doc);
  ASSERT_TRUE(clone);
  ExpectSameValues(doc, *clone, "cloned", "Page2 Print.Landscape");
  ExpectSamePrivacy(doc, *clone);
  EXPECT_EQ(WriteDocumentText(*clone), first);
  // And the clone of the clone.
  std::unique_ptr<CGlobal> again = CloneDataObject(*clone);
  ASSERT_TRUE(again);
  EXPECT_EQ(WriteDocumentText(*again), first);
}

}  // namespace

namespace {

// Objects may tell the writer which properties they leave empty, so that it
// does not ask them: the text must be the one asking every property gives,
// whatever was set, cleared or left at its default.
struct EditRow {
  const char* id;
  const char* property;
  const char* text;  // "" clears
};

// Each group of edits is applied to a fresh copy of the document above.
constexpr EditRow kSetThenCleared[] = {
    {"I2", "Name.Nick", "Nicky"},     {"I2", "Name.Nick", ""},
    {"I2", "Death.Date", "1950"},     {"I2", "Death.Date", ""},
    {"I1", "Occupations", ""},        {"I1", "Contacts", ""},
    {"I1", "Educations", ""},         {"I1", "Sources", ""},
    {"I1", "Birth.Place", ""},        {"I1", "Birth.Source", ""},
    {"I1", "Comment", ""},            {"I1", "Hobby.Main", ""},
    {"I1", "Death.Age", ""},          {"I1", "Death.Date", ""},
    {"L1", "Adoption.Date", ""},      {"L1", "Adoption.Agency", ""},
    {"F1", "Comment", ""},            {"U1", "Date", ""},
    {"U1", "Place", ""},              {"U1", "Witnesses", ""},
};
// Items set far down a list whose earlier items stay empty.
constexpr EditRow kGapsInLists[] = {
    {"I2", "Name.Suffix", "Jr."},     {"I2", "Birth.Doctor", "Dr <No>"},
    {"I3", "Death.Age", "40"},        {"I3", "Death.Comment", "at sea"},
    {"I3", "Birth.Baptism.Godfather", "Ed"},
    {"I3", "Immigration.Date", "1901"},
    {"I2", "Occupation", "Miller"},   {"I3", "Contact.Email", "c@example.org"},
    {"L2", "Adoption.Agency", "Home"},
    {"U1", "IsAnnulled", "N"},
};
// A middle name changes what the formats make of the parts; the names of
// their own are given below as the person's dialog gives them.
constexpr EditRow kOwnNames[] = {
    {"I3", "Name.Middle", "Middle"},
    // A full name of the person's own, given as a script would: written
    // as such, and read back the same.
    {"I1", "Name", "Lady Zo\xC3\xAB of the Fens"},
};

class WriterAsksOnlyWhatIsStored : public EveryKindRoundTripTest {
 protected:
  static std::string WriteAskingAll(CGlobal& global) {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader | kWriteAskEveryProperty), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }
  void Apply(CGlobal& doc, const EditRow* rows, size_t count) {
    ScopedActiveGlobal active(&doc);
    for (size_t i = 0; i < count; ++i) {
      const EditRow& row = rows[i];
      IRuntimeObject* object = Find(doc, row.id);
      ASSERT_NE(object, nullptr) << row.id;
      const int32_t id = PropertyId(*doc.GetCollection(object->GetTypeCode()), row.property);
      ASSERT_GT(id, 0) << row.id << " " << row.property;
      EXPECT_EQ(doc.SetPropertyFromText(*object, id, Packed(row.text).c_str()), 0u) << row.id << " " << row.property;
    }
  }
  // What every object of the document marks as empty is empty: each
  // marked id is asked as the writer would ask it.
  static void ExpectMarksHold(CGlobal& doc, const char* how) {
    ScopedActiveGlobal active(&doc);
    PtrArray all;
    doc.GetAllObjects(all);
    all.Add(&doc);
    int32_t marked = 0;
    for (void* item : all) {
      auto* object = static_cast<IRuntimeObject*>(item);
      for (const uint32_t flags : {static_cast<uint32_t>(kPropFlagsXmlForm), static_cast<uint32_t>(kPropFlagStorage),
                                    static_cast<uint32_t>(kPropFlagsXmlForm | kPropFlagCreateZqId),
                                    static_cast<uint32_t>(kPropFlagsGedcomForm)}) {
        UnstoredProperties empty;
        object->MarkUnstoredProperties(empty, flags);
        for (int32_t id = 0; id < kUnstoredIdLimit; ++id) {
          if (!empty.Has(id)) continue;
          ++marked;
          PropertyValue value;
          object->GetProperty(id, value, flags);
          TextBuffer text;
          value.AppendText(text, flags | kPropFlagNoCopy);
          EXPECT_TRUE(IsPackedTextEmpty(GetPacked(text)))
              << how << ": kind " << object->GetTypeCode() << " id " << id << " flags " << std::hex << flags;
        }
      }
      // Outside the stored form nothing is marked.
      UnstoredProperties none;
      object->MarkUnstoredProperties(none, 0);
      EXPECT_TRUE(none.IsEmpty()) << how << ": kind " << object->GetTypeCode();
    }
    EXPECT_GT(marked, 0) << how;
  }
  // Both ways write the same text, before and after a load; the loaded
  // text writes back to itself.
  void ExpectSameBothWays(CGlobal& doc, const char* how) {
    ExpectMarksHold(doc, how);
    const std::string quick = WriteDocumentText(doc);
    EXPECT_EQ(quick, WriteAskingAll(doc)) << how;
    std::unique_ptr<CGlobal> loaded = LoadDocumentText(quick.data(), quick.size(), &log);
    ASSERT_TRUE(loaded) << how;
    ExpectMarksHold(*loaded, how);
    EXPECT_EQ(WriteDocumentText(*loaded), quick) << how;
    EXPECT_EQ(WriteAskingAll(*loaded), quick) << how;
  }
};

TEST_F(WriterAsksOnlyWhatIsStored, TheTextIsTheOneEveryQuestionGives) {
  struct Case {
    const char* how;
    const EditRow* rows;
    size_t count;
  };
  const Case cases[] = {
      {"as filled", nullptr, 0},
      {"set then cleared", kSetThenCleared, std::size(kSetThenCleared)},
      {"gaps in lists", kGapsInLists, std::size(kGapsInLists)},
      {"own names", kOwnNames, std::size(kOwnNames)},
  };
  for (const Case& c : cases) {
    CGlobal doc;
    Fill(doc);
    Apply(doc, c.rows, c.count);
    if (c.rows == kOwnNames) {
      static_cast<CIndividual*>(Find(doc, "I2"))->SetCustomFullName("Robert the Bold");
      static_cast<CIndividual*>(Find(doc, "I3"))->SetCustomDisplayName("Cy (shown)");
      const std::string text = WriteDocumentText(doc);
      EXPECT_NE(text.find("Robert the Bold"), std::string::npos) << text;
      EXPECT_NE(text.find("Cy (shown)"), std::string::npos) << text;
      EXPECT_NE(text.find("Lady Zo\xC3\xAB of the Fens"), std::string::npos) << text;
    }
    ExpectSameBothWays(doc, c.how);
  }
  // A full name set to exactly what its format makes is left out again.
  CGlobal doc;
  Fill(doc);
  auto* bo = static_cast<CIndividual*>(Find(doc, "I2"));
  const std::string formatted = bo->GetFullName();
  const EditRow same[] = {{"I2", "Name", formatted.c_str()}};
  Apply(doc, same, 1);
  ExpectSameBothWays(doc, "name as its format makes it");
  EXPECT_FALSE(formatted.empty());
  EXPECT_EQ(WriteDocumentText(doc).find("<Name>" + formatted), std::string::npos) << WriteDocumentText(doc);
}

TEST_F(WriterAsksOnlyWhatIsStored, AnImportedTreeIsWrittenTheSameBothWays) {
  std::unique_ptr<CGlobal> tree = LoadDocumentFile(testsupport::DataPath("document/family.ged").c_str(), &log);
  ASSERT_TRUE(tree);
  ExpectSameBothWays(*tree, "imported");
}

// The fixture grows with the model: a kind the factory makes, or a kind of
// value a stored property has, that the document above leaves out fails
// here until it gets a row.
TEST_F(EveryKindRoundTripTest, TheFixtureHoldsEveryKindAndEveryKindOfValue) {
  std::set<int32_t> kinds;
  for (const ObjectRow& row : kObjects) kinds.insert(row.kind);
  kinds.insert(kTypeGlobal);                // the "Global" rows
  kinds.insert(kTypeZarqMap);               // the "Page2" rows
  kinds.insert(CCollectionSet::kTypeCode);  // the custom tags
  kinds.insert(kTypeObjectColors);          // the data object's own colours
  kinds.insert(kTypeDocumentSettings);      // the view settings: a document's, not a tree's
  for (int32_t code : FactoryCodes()) EXPECT_TRUE(kinds.count(code)) << "kind " << code << " has no object";

  // A value's kind: its plain type, or a single reference, a reference
  // list, a sub-object.
  auto classOf = [](const CPropertyDef& definition) -> uint32_t {
    if (definition.GetTypeWord() & kTypeSubObject) return 1;
    if (definition.IsReference()) return definition.IsList() ? 3 : 2;
    return definition.GetValueType();
  };
  CGlobal doc;
  Fill(doc);
  std::set<uint32_t> covered = {1};  // the tags and tag groups under the data object
  for (const ValueRow& row : kValues) {
    IRuntimeObject* object = Find(doc, row.id);
    ASSERT_NE(object, nullptr) << row.id;
    const CCollection* collection = doc.GetCollection(object->GetTypeCode());
    covered.insert(classOf(*collection->FindDefinitionByName(row.property)));
  }
  for (const CCollection& collection : doc.Collections()) {
    PtrArray definitions;
    collection.ListPersistent(definitions);
    for (void* item : definitions) {
      const auto& definition = *static_cast<const CPropertyDef*>(item);
      if (definition.IsRetired() || definition.IsGedcomRow()) continue;
      EXPECT_TRUE(covered.count(classOf(definition)))
          << collection.GetSingularElement() << "." << definition.GetName() << " type " << std::hex
          << definition.GetTypeWord();
    }
  }
}

}  // namespace
