// A save is a fixed point: a document saved, reopened and saved again gives
// the same "Data.xml" bytes, for every real tree and every small export
// case, and after random edits of an imported tree (a failure shrunk to
// the fewest edits that still show it).

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectContainer.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ZarqDoc.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/ZipPackage.h"
#include "objects/DocumentHooks.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::DataPath;
using testsupport::LogText;
using testsupport::TempDir;

// The trees of the shared data, and the small files of the export cases.
std::vector<std::string> TreeFiles() {
  std::vector<std::string> files;
  for (const char* tree : {"Sopranos", "Lincoln+Family", "Harry_Potter", "shakespeare", "bach", "Yuan+Dynasty",
                           "Hawaiian+Kings", "Japanese+Imperial+Family", "EnglishTudorRoyalFamily", "washington",
                           "US+Presidents+Trees+I"})
    files.push_back(DataPath(std::string("gedcom/") + tree + ".ged"));
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("gedcom/export-cases")))
    if (entry.path().extension() == ".ged") files.push_back(entry.path().string());
  return files;
}

// The "Data.xml" entry of a saved package, without the line that names the
// day it was written.
std::string SavedDataXml(const std::string& package) {
  TextBuffer bytes;
  EXPECT_EQ(bytes.LoadFromFile(package.c_str(), false), 0) << package;
  ErrorInfo errors;
  EXPECT_EQ(ExtractPackageEntry(bytes, "Data.xml", errors), 0u) << package;
  std::string xml(bytes.CStr(), static_cast<size_t>(bytes.GetLength()));
  const size_t date = xml.find("\n  <Date>");
  if (date == std::string::npos) {
    const size_t at = xml.find("<Date>");
    if (at != std::string::npos) xml.erase(at, xml.find('\n', at) - at);
  } else {
    xml.erase(date, xml.find('\n', date + 1) - date);
  }
  return xml;
}

// The first lines where two texts differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return "first save:  " + a.substr(from, 240) + "\nsecond save: " + b.substr(from, 240);
}

class SaveFixedPointTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  LogControl log;
  TempDir dir;
};

TEST_F(SaveFixedPointTest, EveryTreeSavedReopenedAndSavedAgainIsTheSameBytes) {
  int n = 0;
  for (const std::string& file : TreeFiles()) {
    SCOPED_TRACE(file);
    const std::string first = dir / ("first" + std::to_string(n) + ".zql");
    const std::string second = dir / ("second" + std::to_string(n++) + ".zql");
    CZarqDoc imported(&log);
    ASSERT_TRUE(imported.OpenDocument(file.c_str())) << LogText(log);
    ASSERT_TRUE(imported.SaveDocument(first.c_str())) << LogText(log);
    CZarqDoc reopened(&log);
    ASSERT_TRUE(reopened.OpenDocument(first.c_str())) << LogText(log);
    ASSERT_TRUE(reopened.SaveDocument(second.c_str())) << LogText(log);
    const std::string a = SavedDataXml(first), b = SavedDataXml(second);
    EXPECT_TRUE(a == b) << FirstDifference(a, b);
    // A nameless record would be named by its key after a reopen.
    EXPECT_EQ(a.find(">{"), std::string::npos) << FirstDifference(a, a.substr(a.find(">{") - 200));
  }
}

// ---------------------------------------------------------------------------
// Random edits

// One edit: a property of the n-th object of a kind set to a text, or the
// n-th object of a kind deleted.
struct Edit {
  int32_t kind;
  int32_t index;
  int32_t property;  // 0: the object is deleted
  std::string text;
};

std::string Describe(const std::vector<Edit>& edits) {
  std::string out;
  for (const Edit& e : edits)
    out += "  kind " + std::to_string(e.kind) + " #" + std::to_string(e.index) +
           (e.property ? " property " + std::to_string(e.property) + " = \"" + e.text + "\"" : " deleted") + "\n";
  return out;
}

void Apply(CGlobal& doc, const std::vector<Edit>& edits) {
  IObjectContainer& container = doc;
  for (const Edit& e : edits) {
    PtrArray objects;
    container.GetObjectsOfKind(objects, e.kind);
    if (objects.IsEmpty()) continue;
    auto* object = static_cast<IRuntimeObject*>(objects.GetAt(e.index % objects.GetCount()));
    if (!object) continue;
    if (e.property == 0) {
      PtrArray gone;
      gone.Add(object);
      doc.RemoveObjects(gone);
      continue;
    }
    // Texts beyond ASCII travel behind the UTF-8 marker.
    std::string packed = e.text;
    for (char c : e.text)
      if (static_cast<unsigned char>(c) > 127) {
        packed = "\xFE" + e.text;
        break;
      }
    container.SetPropertyFromText(*object, e.property, packed.c_str());
  }
}

std::string Xml(CGlobal& doc) {
  TextBuffer out;
  doc.WriteXml(out);
  std::string xml(out.CStr(), static_cast<size_t>(out.GetLength()));
  const size_t at = xml.find("<Date>");
  if (at != std::string::npos) xml.erase(at, xml.find('\n', at) - at);
  return xml;
}

// The first save of the edited tree and the save of its reopening; empty
// when they are the same.
std::string Broken(const std::string& gedcom, const std::vector<Edit>& edits) {
  std::unique_ptr<CGlobal> doc = LoadDocumentText(gedcom.data(), gedcom.size(), nullptr, kImportNoLayout);
  if (!doc) return "the tree did not load";
  Apply(*doc, edits);
  const std::string first = Xml(*doc);
  std::unique_ptr<CGlobal> reopened = LoadDocumentText(first.data(), first.size(), nullptr, kImportNoLayout);
  if (!reopened) return "the first save did not load";
  const std::string second = Xml(*reopened);
  return first == second ? std::string() : FirstDifference(first, second);
}

std::vector<Edit> RandomEdits(std::mt19937& random, int32_t count) {
  namespace I = Props::Individual;
  namespace F = Props::Family;
  static const char* const kTexts[] = {"Anna", "  two  blanks ", "line\r\nbreak", "tab\there", "Zoë & <Ünal>",
                                       "\"quoted\" 'apostrophe'", "1 JAN 1850", "ABT 1700", "BEF 3 MAR 1900",
                                       "Rockingham County, NH, USA", "@I1@", "", "x", "M", "F", "2", "Y", "N",
                                       "{place00001}", "a,b c"};
  struct Target {
    int32_t kind, property;
  };
  static const Target kTargets[] = {
      {kTypeIndividual, I::kNameFirst}, {kTypeIndividual, I::kNameLast},  {kTypeIndividual, I::kComment},
      {kTypeIndividual, I::kBirthDate}, {kTypeIndividual, I::kGender},    {kTypeIndividual, I::kIsDead},
      {kTypeIndividual, I::kNameSuffix}, {kTypeFamily, F::kComment},      {kTypeFamily, F::kRelation},
      {kTypeFamily, F::kMarriageDate},  {kTypeIndividual, 0},             {kTypeFamily, 0},
      {kTypePlace, Props::Place::kName}, {kTypePlace, 0},
  };
  std::vector<Edit> edits;
  for (int32_t i = 0; i < count; ++i) {
    const Target& t = kTargets[random() % std::size(kTargets)];
    edits.push_back({t.kind, static_cast<int32_t>(random() % 1000), t.property, kTexts[random() % std::size(kTexts)]});
  }
  return edits;
}

TEST_F(SaveFixedPointTest, RandomEditsOfAnImportedTreeKeepTheSaveAFixedPoint) {
  const std::string gedcom = testsupport::ReadFile(DataPath("gedcom/Hawaiian+Kings.ged"));
  ASSERT_FALSE(gedcom.empty());
  std::mt19937 random(20261214);
  for (int round = 0; round < 40; ++round) {
    std::vector<Edit> edits = RandomEdits(random, 1 + static_cast<int32_t>(random() % 12));
    std::string failure = Broken(gedcom, edits);
    if (failure.empty()) continue;
    // Shrunk: an edit is left out while the save still differs.
    for (size_t i = 0; i < edits.size();) {
      std::vector<Edit> fewer = edits;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      std::string still = Broken(gedcom, fewer);
      if (still.empty()) {
        ++i;
        continue;
      }
      edits = std::move(fewer);
      failure = std::move(still);
    }
    FAIL() << "round " << round << ": after the edits\n" << Describe(edits) << failure;
  }
}

}  // namespace
