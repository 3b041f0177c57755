#pragma once
// The generated documents that the tests and the benchmarks share, the same
// for the same size:
//  - MakeGeneratedDocument: n individuals (names, genders, birth and death
//    dates and places, comments), the places as records, families of three
//    (two parents and a child, the child a parent of a later family, so the
//    links reach across the whole file), each with a marriage date and a
//    comment; not placed on a page;
//  - MakeGeneratedGedcom: the same people, families and links as a GEDCOM
//    5.5.1 file (UTF-8, inline notes with CONT and CONC lines, five sources
//    cited with pages, one shared note record);
//  - MakeArrangedTree: a family tree of n individuals in generations (four
//    children per couple, LargeTree.h), imported as the program imports a
//    GEDCOM file, so it is arranged on its first page around the origin:
//    what a view shows.
// The model must be installed first (InstallDocumentModel).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/values/PropertyValue.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "tests/support/LargeTree.h"

namespace testsupport {

inline const char* const kGeneratedPlaces[] = {"Lyon, Rh\xC3\xB4ne", "Bristol", "Gen\xC3\xA8ve", "Porto", "Krak\xC3\xB3w"};

inline void SetGeneratedText(CGlobal& doc, IRuntimeObject& object, int32_t id, const std::string& text) {
  doc.SetPropertyFromText(object, id, text.c_str());
}

inline std::string GeneratedKey(char prefix, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, number);
  return text;
}

inline void SetGeneratedRecord(IRuntimeObject& object, int32_t id, IRuntimeObject* record) {
  PropertyValue value;
  value.SetObject(record);
  object.SetProperty(id, value, 0);
}

inline std::unique_ptr<CGlobal> MakeGeneratedDocument(int individuals) {
  auto doc = std::make_unique<CGlobal>();
  // The places are records of their own, which the people refer to.
  std::vector<CPlace*> places;
  for (size_t k = 0; k < std::size(kGeneratedPlaces); ++k) {
    auto* place = new CPlace;
    place->SetIdText(GeneratedKey('P', static_cast<int>(k) + 1).c_str());
    doc->AddToLists(place);
    SetGeneratedText(*doc, *place, Props::Place::kName, kGeneratedPlaces[k]);
    places.push_back(place);
  }
  std::vector<CIndividual*> people(individuals);
  for (int i = 0; i < individuals; ++i) {
    auto* person = new CIndividual;
    person->SetIdText(GeneratedKey('I', i + 1).c_str());
    doc->AddToLists(person);
    SetGeneratedText(*doc, *person, Props::Individual::kNameFirst, "Jean-" + std::to_string(i));
    SetGeneratedText(*doc, *person, Props::Individual::kNameLast, i % 3 ? "Dupont" : "Martin & Fils");
    SetGeneratedText(*doc, *person, Props::Individual::kGender, i % 2 ? "1" : "2");
    SetGeneratedText(*doc, *person, Props::Individual::kBirthDate,
        std::to_string(1 + i % 28) + " MAR " + std::to_string(1700 + i % 250));
    SetGeneratedRecord(*person, Props::Individual::kBirthPlace, places[static_cast<size_t>(i % 5)]);
    if (i % 4 == 0) {
      SetGeneratedText(*doc, *person, Props::Individual::kDeathDate, std::to_string(1760 + i % 250));
      SetGeneratedRecord(*person, Props::Individual::kDeathPlace, places[static_cast<size_t>((i + 2) % 5)]);
    }
    SetGeneratedText(*doc, *person, Props::Individual::kComment,
        "Moved to the city in " + std::to_string(1720 + i % 250) + ".\r\nWorked  as a weaver.");
    people[i] = person;
  }
  // Families of a father, a mother and a child each, the child the parent of
  // a later family: the links reach across the whole file.
  for (int f = 0; f * 3 + 2 < individuals + 2 && f * 3 < individuals; ++f) {
    auto* family = new CFamily;
    family->SetIdText(GeneratedKey('F', f + 1).c_str());
    doc->AddToLists(family);
    SetGeneratedText(*doc, *family, Props::Family::kMarriageDate, std::to_string(1750 + f % 200));
    SetGeneratedText(*doc, *family, Props::Family::kComment, "Married in the parish church.");
    for (int k = 0; k < 3 && f * 3 + k < individuals; ++k) {
      auto* link = new CPedigreeLink;
      link->SetEnds(people[(f * 3 + k * 7) % individuals], family, k < 2 ? kLinkTypeParent : kLinkTypeBiological);
      doc->AddToLists(link);
    }
  }
  return doc;
}

// The same people, families and links as a GEDCOM file. Each person's
// comment is an inline note whose second line is a CONT line and whose
// first line is split by a CONC line; each family's comment is a note
// record shared by all families; every birth cites one of five sources.
inline std::string MakeGeneratedGedcom(int individuals) {
  std::string text;
  text.reserve(static_cast<size_t>(individuals) * 400);
  text += "0 HEAD\r\n1 SOUR Bench\r\n1 SUBM @U1@\r\n1 GEDC\r\n2 VERS 5.5.1\r\n2 FORM LINEAGE-LINKED\r\n"
          "1 CHAR UTF-8\r\n0 @U1@ SUBM\r\n1 NAME Bench\r\n";
  const int families = (individuals + 2) / 3;
  // The families each person belongs to, as parent and as child.
  std::vector<std::vector<std::string>> asSpouse(individuals), asChild(individuals);
  std::string familyRecords;
  for (int f = 0; f < families && f * 3 < individuals; ++f) {
    const std::string family = GeneratedKey('F', f + 1);
    familyRecords += "0 @" + family + "@ FAM\r\n";
    for (int k = 0; k < 3 && f * 3 + k < individuals; ++k) {
      const int person = (f * 3 + k * 7) % individuals;
      const std::string id = GeneratedKey('I', person + 1);
      familyRecords += std::string(k == 0 ? "1 HUSB @" : k == 1 ? "1 WIFE @" : "1 CHIL @") + id + "@\r\n";
      (k < 2 ? asSpouse : asChild)[static_cast<size_t>(person)].push_back(family);
    }
    familyRecords += "1 MARR\r\n2 DATE " + std::to_string(1750 + f % 200) + "\r\n1 NOTE @N1@\r\n";
  }
  for (int i = 0; i < individuals; ++i) {
    text += "0 @" + GeneratedKey('I', i + 1) + "@ INDI\r\n";
    text += "1 NAME Jean-" + std::to_string(i) + (i % 3 ? " /Dupont/\r\n" : " /Martin & Fils/\r\n");
    text += i % 2 ? "1 SEX M\r\n" : "1 SEX F\r\n";
    text += "1 BIRT\r\n2 DATE " + std::to_string(1 + i % 28) + " MAR " + std::to_string(1700 + i % 250) + "\r\n";
    text += std::string("2 PLAC ") + kGeneratedPlaces[i % 5] + "\r\n";
    text += "2 SOUR @S" + std::to_string(1 + i % 5) + "@\r\n3 PAGE p. " + std::to_string(1 + i % 300) + "\r\n";
    if (i % 4 == 0) {
      text += "1 DEAT\r\n2 DATE " + std::to_string(1760 + i % 250) + "\r\n";
      text += std::string("2 PLAC ") + kGeneratedPlaces[(i + 2) % 5] + "\r\n";
    }
    text += "1 NOTE Moved to the city\r\n2 CONC  in " + std::to_string(1720 + i % 250) +
            ".\r\n2 CONT Worked  as a weaver.\r\n";
    for (const std::string& family : asSpouse[static_cast<size_t>(i)]) text += "1 FAMS @" + family + "@\r\n";
    for (const std::string& family : asChild[static_cast<size_t>(i)]) text += "1 FAMC @" + family + "@\r\n";
  }
  text += familyRecords;
  text += "0 @N1@ NOTE Married in the parish\r\n1 CONC  church.\r\n";
  for (int s = 1; s <= 5; ++s)
    text += "0 @S" + std::to_string(s) + "@ SOUR\r\n1 TITL Parish register " + std::to_string(s) + "\r\n";
  text += "0 TRLR\r\n";
  return text;
}

inline std::unique_ptr<CGlobal> MakeArrangedTree(int individuals) {
  const std::string gedcom = LargeTreeGedcom(individuals);
  return LoadDocumentText(gedcom.data(), gedcom.size(), nullptr);
}

}  // namespace testsupport
