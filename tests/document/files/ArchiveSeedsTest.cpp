// The seeds of the fuzzers that read binary archives of the real kinds
// (fuzz/corpus/package_read, clipboard_paste and record_archive): clipboard
// packages of each drawn kind with what it brings along, the package of a
// whole document, and the archives of a Fast Save in both of its forms,
// each as written and in the plain form (neither compressed nor
// scrambled), where a fuzzer's changes reach the objects' fields.
//
// The committed seeds are checked here: each still loads, and together
// they hold every kind the factory makes that a document can contain.
// With ZQ_WRITE_FUZZ_SEEDS set the test writes them anew from the document
// in tests/data/document/every-kind.xml and from three imported GEDCOM
// trees (run it after a change of the archive form and commit the files).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/editing/ClipboardPackage.h"
#include "document/files/DocumentImporter.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "foundation/storage/ObjectArchive.h"
#include "objects/DocumentHooks.h"
#include "platform/CompoundFile.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

using Bytes = std::vector<uint8_t>;

const char* const kSeedFolders[] = {"package_read", "clipboard_paste", "record_archive"};

// The plain form of an archive, and the kinds of the objects it holds
// (empty when it does not load).
Bytes PlainForm(const Bytes& bytes, std::set<int32_t>* kinds = nullptr) {
  CObjectArchive archive;
  archive.SetObjectFactory(&CreateObjectByType);
  PtrArray* loaded = archive.LoadGraphFromBlock(bytes.data(), bytes.size());
  if (!loaded) return {};
  Bytes plain(archive.GetData(), archive.GetData() + archive.GetSize());
  if (kinds) {
    for (void* item : *loaded) kinds->insert(static_cast<IArchiveObject*>(item)->GetTypeCode());
  }
  PtrArray objects;
  objects.TakeOver(*loaded);
  TakeLoadedDataObject(objects);
  return plain;
}

// The archive of a compound file's contents stream (after its state byte).
Bytes ContentsArchive(const std::string& path) {
  compound::Reader reader;
  if (reader.OpenFile(path.c_str()) != 0) return {};
  Bytes contents;
  if (reader.ReadStream(CZarqDoc::kContentsStream, contents, 64u << 20) != 0 || contents.size() < 2) return {};
  return Bytes(contents.begin() + 1, contents.end());
}

class ArchiveSeeds : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }

  // Every seed by name, made from the every-kind document.
  std::map<std::string, Bytes> MakeSeeds() {
    std::map<std::string, Bytes> seeds;
    const std::string text = ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/document/every-kind.xml");
    std::unique_ptr<CGlobal> doc = LoadDocumentText(text.data(), text.size(), &log);
    EXPECT_TRUE(doc);
    if (!doc) return seeds;
    // The document text has no place for a privacy profile; the binary
    // forms keep one.
    doc->AddToLists(CreateDocumentObject(kTypePrivacyProfile));
    auto add = [&](const std::string& name, const Bytes& bytes) {
      EXPECT_FALSE(bytes.empty()) << name;
      seeds[name] = bytes;
      seeds[name + "-plain"] = PlainForm(bytes);
    };
    // One package per drawn kind, with the ends of its connections and the
    // records it names.
    std::set<int32_t> done;
    for (void* item : doc->DrawnObjects()) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!done.insert(object->GetTypeCode()).second) continue;
      PtrArray selection;
      selection.Add(object);
      Bytes bytes;
      EXPECT_TRUE(CopyToArchive(*doc, selection, 0, bytes)) << object->GetTypeCode();
      add("copy-kind-" + std::to_string(object->GetTypeCode()), bytes);
    }
    PtrArray all;
    all.Copy(doc->DrawnObjects());
    Bytes whole;
    EXPECT_TRUE(CopyToArchive(*doc, all, 1, whole));
    add("copy-everything", whole);
    // Real family trees as their GEDCOM files import: the graphs a user
    // copies, with names, dates, places and sources as they come.
    for (const char* tree : {"Sopranos", "Harry_Potter", "Lincoln+Family"}) {
      std::unique_ptr<CGlobal> imported =
          LoadDocumentFile(testsupport::DataPath(std::string("gedcom/") + tree + ".ged").c_str(), &log, 0);
      EXPECT_TRUE(imported) << tree;
      if (!imported) continue;
      PtrArray drawn;
      drawn.Copy(imported->DrawnObjects());
      Bytes package;
      EXPECT_TRUE(CopyToArchive(*imported, drawn, 0, package)) << tree;
      add(std::string("copy-gedcom-") + tree, package);
    }

    TempDir dir;
    CZarqDoc saved(&log);
    saved.SetGlobal(std::move(doc));
    saved.Global().SetFastSave(true);
    EXPECT_TRUE(saved.SaveDocument((dir / "Fast.zql").c_str()));
    add("fast-save", ContentsArchive(dir / "Fast.zql"));
    // The older form holds no individuals: a tree of what it does hold.
    CZarqDoc older(&log);
    CGlobal& tree = older.Global();
    tree.NewFamilyAt(nullptr, 20, 60);
    for (int32_t kind : {kTypeLabel, kTypeShape, kTypePlace}) tree.AddToLists(CreateDocumentObject(kind));
    EXPECT_TRUE(older.SaveVersion1Copy((dir / "Old.zql").c_str()));
    const Bytes old = ContentsArchive(dir / "Old.zql");
    EXPECT_FALSE(old.empty());
    seeds["fast-save-version1"] = old;  // stored plain already
    return seeds;
  }

  LogControl log;
};

}  // namespace

TEST_F(ArchiveSeeds, TheSeedsLoadAndHoldEveryKind) {
  const std::string corpus = std::string(ZQ_SOURCE_DIR) + "/fuzz/corpus/";
  if (std::getenv("ZQ_WRITE_FUZZ_SEEDS")) {
    for (const auto& [name, bytes] : MakeSeeds()) {
      for (const char* folder : kSeedFolders) {
        std::filesystem::create_directories(corpus + folder);
        WriteFile(corpus + folder + "/" + name, std::string(bytes.begin(), bytes.end()));
      }
    }
  }
  // The committed seeds, read as the fuzzers read them.
  std::set<int32_t> kinds;
  const std::map<std::string, Bytes> expected = MakeSeeds();
  ASSERT_FALSE(expected.empty());
  for (const auto& [name, made] : expected) {
    for (const char* folder : kSeedFolders) {
      const std::string text = ReadFile(corpus + folder + "/" + name);
      ASSERT_FALSE(text.empty()) << folder << "/" << name << " is missing: run with ZQ_WRITE_FUZZ_SEEDS=1";
      const Bytes seed(text.begin(), text.end());
      EXPECT_FALSE(PlainForm(seed, &kinds).empty()) << folder << "/" << name << " no longer loads";
    }
  }
  // Every kind of a document's contents, drawn objects and records alike.
  for (int32_t kind : {kTypeGlobal, kTypeZarqMap, kTypeDocumentSettings, kTypeObjectColors, kTypeBookmark,
                       kTypeIndividual, kTypeFamily, kTypePedigreeLink, kTypePicture, kTypeEmotionalRelationship,
                       kTypeTwin, kTypeLabel, kTypeShape, kTypeSocialEntity, kTypePlace, kTypeSourceCitation,
                       kTypeEducation, kTypeOccupation, kTypeContact, kTypeUnion, kTypeSocialRelationship,
                       kTypeHousehold, kTypeSecret, kTypeSpecialSymbol, kTypePrivacyProfile})
    EXPECT_TRUE(kinds.count(kind)) << "no seed holds kind " << kind;
}
