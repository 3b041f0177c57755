// Binary archives of a real document (every kind of object: individuals,
// families, pedigree links, relationships, households, pages and records)
// with one byte changed. Such bytes reach the program from the clipboard
// (another process may put anything there) and from a Fast Save file. Every
// load either gives a sound document or fails with a message; nothing it
// made is freed twice or left behind (the sanitizers watch both).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/editing/ClipboardPackage.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "platform/CompoundFile.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The same archive, decompressed and unscrambled: the form in which each
// byte of an object's fields stands in the block as it is read.
std::vector<uint8_t> PlainArchive(const std::vector<uint8_t>& bytes) {
  CObjectArchive archive;
  archive.SetObjectFactory(&CreateObjectByType);
  PtrArray* loaded = archive.LoadGraphFromBlock(bytes.data(), bytes.size());
  EXPECT_NE(loaded, nullptr);
  if (!loaded) return {};
  std::vector<uint8_t> plain(archive.GetData(), archive.GetData() + archive.GetSize());
  TakeLoadedDataObject(*loaded);
  return plain;
}

std::string WriteText(CGlobal& global) {
  TextBuffer out;
  EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader), kWriteOk);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

class DamagedArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDocumentModel();
    const std::string text = ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/document/every-kind.xml");
    ASSERT_FALSE(text.empty());
    doc = LoadDocumentText(text.data(), text.size(), &log);
    ASSERT_TRUE(doc);
    for (int32_t kind : {kTypeIndividual, kTypeFamily, kTypePedigreeLink, kTypeEmotionalRelationship,
                         kTypeSocialRelationship, kTypeHousehold, kTypePlace, kTypeSourceCitation, kTypeOccupation}) {
      PtrArray found;
      doc->CollectObjectsOfType(kind, found);
      ASSERT_FALSE(found.IsEmpty()) << "the document has no object of kind " << kind;
    }
    ASSERT_GE(doc->Pages().GetCount(), 2);
  }

  // Each byte from `from` on changed in turn by each delta: +1 and -1 make
  // a count one more or one less, a kind code the neighbouring kind, a
  // reference the next object. `load` reads the bytes and says whether they
  // gave a document; a refusal must have said so, in a message box or in
  // the log.
  template <class Load>
  void EveryByteChanged(const std::vector<uint8_t>& plain, size_t from, std::initializer_list<int> deltas,
                        Load&& load) {
    std::vector<std::function<uint8_t(uint8_t)>> changes;
    for (int delta : deltas) changes.push_back([delta](uint8_t b) { return static_cast<uint8_t>(b + delta); });
    EachChange(plain, from, changes, load);
  }
  // Each bit from byte `from` on turned over in turn.
  template <class Load>
  void EveryBitChanged(const std::vector<uint8_t>& plain, size_t from, Load&& load) {
    std::vector<std::function<uint8_t(uint8_t)>> changes;
    for (int bit = 0; bit < 8; ++bit) changes.push_back([bit](uint8_t b) { return static_cast<uint8_t>(b ^ (1u << bit)); });
    EachChange(plain, from, changes, load);
  }
  template <class Load>
  void EachChange(const std::vector<uint8_t>& plain, size_t from,
                  const std::vector<std::function<uint8_t(uint8_t)>>& changes, Load&& load) {
    MessageBoxRecorder boxes(IDOK);
    int refused = 0;
    int taken = 0;
    for (size_t at = from; at < plain.size(); ++at) {
      for (size_t which = 0; which < changes.size(); ++which) {
        std::vector<uint8_t> damaged = plain;
        damaged[at] = changes[which](damaged[at]);
        const size_t shown = boxes.boxes().size();
        const uint64_t logged = log.Revision();
        if (load(damaged)) {
          ++taken;
        } else {
          ++refused;
          EXPECT_TRUE(boxes.boxes().size() > shown || log.Revision() > logged)
              << "byte " << at << ", change " << which << ": refused without a word";
        }
        if (::testing::Test::HasFailure()) return;
      }
    }
    // Both outcomes happen: the loop did reach the objects' fields.
    EXPECT_GT(refused, 0);
    EXPECT_GT(taken, 0);
  }

  // Opens a compound file of these contents (the state byte, then the
  // archive) from the path; whatever opens is written as text.
  bool OpenContents(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> file;
    EXPECT_EQ(compound::Write({{CZarqDoc::kContentsStream, bytes.data(), bytes.size()}}, file), 0u);
    WriteFile(path, std::string(file.begin(), file.end()));
    CZarqDoc opened(&log);
    if (!opened.OpenDocument(path.c_str())) return false;
    WriteText(opened.Global());
    return true;
  }

  LogControl log;
  std::unique_ptr<CGlobal> doc;
};

}  // namespace

TEST_F(DamagedArchive, EveryByteOfAClipboardPackageLoadsOrIsRefused) {
  PtrArray all;
  all.Copy(doc->DrawnObjects());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CopyToArchive(*doc, all, 0, bytes));
  const std::vector<uint8_t> plain = PlainArchive(bytes);
  ASSERT_FALSE(plain.empty());
  // The plain form reads as it is.
  ASSERT_TRUE(ReadArchivePackage(plain.data(), plain.size()));

  // The header's version and flags are the header tests' business; from
  // the root chunk on every byte is the objects'.
  EveryByteChanged(plain, 20, {1, -1}, [&](const std::vector<uint8_t>& damaged) {
    std::unique_ptr<CGlobal> package = ReadArchivePackage(damaged.data(), damaged.size());
    if (!package) return false;
    // What loads pastes as a document whose references all lead somewhere.
    CGlobal target;
    if (!PastePackage(target, *package, nullptr, false, nullptr)) WriteText(*package);
    else WriteText(target);
    return true;
  });
}

// The package of a real family tree (imported from its GEDCOM file: people
// with their names, dates, places and sources, families and their links),
// with each single bit turned over, pasted into a document that holds a
// person of its own: it reads and pastes, or it is refused with a word.
TEST_F(DamagedArchive, EveryBitOfARealTreesPackageLoadsOrIsRefused) {
  std::unique_ptr<CGlobal> tree = LoadDocumentFile(testsupport::DataPath("gedcom/Sopranos.ged").c_str(), &log, 0);
  ASSERT_TRUE(tree);
  PtrArray all;
  all.Copy(tree->DrawnObjects());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CopyToArchive(*tree, all, 0, bytes));
  const std::vector<uint8_t> plain = PlainArchive(bytes);
  ASSERT_FALSE(plain.empty());
  ASSERT_TRUE(ReadArchivePackage(plain.data(), plain.size()));
  EveryBitChanged(plain, 20, [&](const std::vector<uint8_t>& damaged) {
    std::unique_ptr<CGlobal> package = ReadArchivePackage(damaged.data(), damaged.size());
    if (!package) return false;
    // Pasting runs every reference of what was read; writing reads them all.
    CGlobal target;
    target.NewIndividualAt(nullptr, 100, 60, kGenderFemale);
    if (PastePackage(target, *package, nullptr, true, nullptr)) WriteText(target);
    else WriteText(*package);
    return true;
  });
}

TEST_F(DamagedArchive, EveryByteOfAFastSaveOpensOrIsRefused) {
  TempDir dir;
  const std::string path = dir / "Every.zql";
  {
    CZarqDoc saved(&log);
    saved.SetGlobal(std::move(doc));
    saved.Global().SetFastSave(true);
    ASSERT_TRUE(saved.SaveDocument(path.c_str()));
  }
  compound::Reader reader;
  ASSERT_EQ(reader.OpenFile(path.c_str()), 0u);
  std::vector<uint8_t> contents;
  ASSERT_EQ(reader.ReadStream(CZarqDoc::kContentsStream, contents, 64u << 20), 0u);
  ASSERT_GT(contents.size(), 1u);
  // The first byte is the document's state; the archive follows.
  std::vector<uint8_t> plain(1, contents[0]);
  const std::vector<uint8_t> archive = PlainArchive(std::vector<uint8_t>(contents.begin() + 1, contents.end()));
  ASSERT_FALSE(archive.empty());
  plain.insert(plain.end(), archive.begin(), archive.end());

  auto open = [&](const std::vector<uint8_t>& bytes) { return OpenContents(dir / "Damaged.zql", bytes); };
  ASSERT_TRUE(open(plain));
  // One byte after the other from the archive's root chunk on (the state
  // byte and the header come before it).
  EveryByteChanged(plain, 21, {1}, open);
}

TEST_F(DamagedArchive, EveryByteOfAVersion1FileOpensOrIsRefused) {
  // The older form holds no individuals; families, labels, shapes and
  // records it does, stored plain.
  TempDir dir;
  CZarqDoc older(&log);
  CGlobal& tree = older.Global();
  CFamily* family = tree.NewFamilyAt(nullptr, 20, 60);
  ASSERT_NE(family, nullptr);
  for (int32_t kind : {kTypeLabel, kTypeShape, kTypePlace, kTypeSourceCitation}) tree.AddToLists(CreateDocumentObject(kind));
  const std::string path = dir / "Old.zql";
  ASSERT_TRUE(older.SaveVersion1Copy(path.c_str()));
  compound::Reader reader;
  ASSERT_EQ(reader.OpenFile(path.c_str()), 0u);
  std::vector<uint8_t> plain;
  ASSERT_EQ(reader.ReadStream(CZarqDoc::kContentsStream, plain, 64u << 20), 0u);
  ASSERT_TRUE(OpenContents(dir / "Damaged.zql", plain));
  EveryByteChanged(plain, 13, {1, -1}, [&](const std::vector<uint8_t>& damaged) {
    return OpenContents(dir / "Damaged.zql", damaged);
  });
}
