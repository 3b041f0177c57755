// The object archive's messages for damaged archives: the foundation reports
// them, the language layer gives their English texts.

#include "foundation/storage/ObjectArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/containers/PtrArray.h"
#include "foundation/services/Messages.h"
#include "platform/WinTypes.h"
#include "support/ArchiveGraph.h"
#include "support/ArchiveTestKinds.h"
#include "support/Bytes.h"

using namespace archivetest;

namespace {

using testsupport::Le32At;
using testsupport::SetLe32At;

// One way to spoil a saved archive and what the load must then report. The damage function edits a
// freshly saved block in place, so the rows don't affect one another. The code is checked besides
// the text because codes 4, 5 and 6 share one message. The name becomes part of the test's name,
// so it has to be unique and made of letters, digits and underscores.
struct DamageCase {
  const char* name;
  void (*damage)(Bytes& block);
  int32_t code;
  uint32_t messageId;
};

// The edits rely on fixed offsets: a flag word at 8 and the root length at 20, directly after the
// 20-byte header. Integers are little-endian, so bit 0 of byte 10 is bit 16 of the word at 8. A
// root length one too large runs past the data and gives code 2, whereas 0x80000000 is negative as
// a signed 32-bit value and gives code 5. A block cut to 8 bytes can't hold a header and gives
// code 6.
const DamageCase kDamage[] = {
    {"BadMagic", [](Bytes& b) { b[0] ^= 1; }, 0, MSG_STORAGE_INVALID_HEADER},
    {"LoadFormFlagMissing", [](Bytes& b) { b[10] &= static_cast<uint8_t>(~1); }, 0, MSG_STORAGE_INVALID_HEADER},
    {"Truncated", [](Bytes& b) { b.erase(b.end() - 3, b.end()); }, 2, MSG_STORAGE_END_OF_FILE},
    {"RootLengthBeyondData", [](Bytes& b) { SetLe32At(b, 20, Le32At(b, 20) + 1); }, 2, MSG_STORAGE_END_OF_FILE},
    {"HeaderOnly", [](Bytes& b) { b.erase(b.begin() + 20, b.end()); }, 2, MSG_STORAGE_END_OF_FILE},
    {"UnknownTypeCode", [](Bytes& b) { b[TypeByteOf(b, 0)] = 99; }, 4, MSG_STORAGE_CORRUPTED_DATA},
    {"TypeOfAnotherLayout", [](Bytes& b) { b[TypeByteOf(b, 0)] = kDrawnType; }, 5, MSG_STORAGE_CORRUPTED_DATA},
    {"ContainerTypeChanged", [](Bytes& b) { b[24] = kNodeType; }, 5, MSG_STORAGE_CORRUPTED_DATA},
    {"ChunkLengthTooShort", [](Bytes& b) { SetLe32At(b, 26, 4); }, 5, MSG_STORAGE_CORRUPTED_DATA},
    {"MostNegativeRootLength", [](Bytes& b) { SetLe32At(b, 20, 0x80000000u); }, 5, MSG_STORAGE_CORRUPTED_DATA},
    {"ScrambleVariantOutOfTable", [](Bytes& b) { SetLe32At(b, 8, Le32At(b, 8) | (12u << kArchiveScrambleShift)); }, 5,
     MSG_STORAGE_CORRUPTED_DATA},
    {"CountBeyondTheBytes", [](Bytes& b) { b[25] = 0x7F; b[26] = 0xFF; }, 2, MSG_STORAGE_END_OF_FILE},
    {"NoHeader", [](Bytes& b) { b.erase(b.begin() + 8, b.end()); }, 6, MSG_STORAGE_CORRUPTED_DATA},
};

class ArchiveDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ArchiveDamage, ReportsItsCodeAndMessage) {
  const DamageCase& dc = GetParam();
  Graph g;
  Bytes block = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  dc.damage(block);
  // The recorder has to be in place before Loaded is constructed, since the load happens there and
  // shows its box at once.
  MessageBoxRecorder boxes;
  Loaded loaded(block, "family.zql");
  EXPECT_EQ(loaded.objects, nullptr);
  EXPECT_EQ(loaded.ar.GetLastError(), dc.code);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].type, MB_ICONERROR);
  EXPECT_EQ(boxes.LastText(),
            std::string("Unable to read from storage 'family.zql'.\n\n") + GetMessageText(dc.messageId));
}

INSTANTIATE_TEST_SUITE_P(Codes, ArchiveDamage, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(ObjectArchiveDamage, MessagesOfEveryCode) {
  const struct {
    int32_t code;
    const char* text;
  } table[] = {
      {0, "The storage header is invalid.  Zarquel cannot continue because the data format is unknown."},
      {1, "The storage header is invalid.  Zarquel cannot continue because the data format is unknown."},
      {2, "Premature end of file."},
      {3, "Out of memory!  Could not allocate memory to create object."},
      {4, "Some internal data has been corrupted."},
      {5, "Some internal data has been corrupted."},
      {6, "Some internal data has been corrupted."},
      {7, "Some internal data has been corrupted."},
  };
  // Codes 0 and 1 share one text and 4 to 7 another, so the code is streamed out to tell which row
  // failed.
  for (const auto& row : table) {
    EXPECT_STREQ(CStorageException(row.code).GetMessageText(), row.text) << row.code;
    EXPECT_NE(std::string(CStorageException(row.code).what()), "");
  }
}

TEST(ObjectArchiveDamage, OtherVersionGoesToTheVersionDialogWithItsText) {
  static std::string seenName;
  static ArchiveVersionInfo seen;
  auto previous = SetIncorrectFileVersionHandler([](const char* name, const ArchiveVersionInfo& v) {
    seenName = name;
    seen = v;
  });
  Graph g;
  Bytes block = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  SetLe32At(block, 4, 0x20500);
  // Seven characters and the terminating zero fill bytes 12 to 19 exactly, so the root length at
  // 20 stays intact.
  std::memcpy(block.data() + 12, "3.1.0.2", 8);
  MessageBoxRecorder boxes;
  {
    Loaded loaded(block, "newer.zql");
    EXPECT_EQ(loaded.objects, nullptr);
    EXPECT_EQ(loaded.ar.GetLastError(), CStorageException::kWrongVersion);
  }
  EXPECT_TRUE(boxes.boxes().empty()) << "the dialog, not the error box";
  EXPECT_EQ(seenName, "newer.zql");
  EXPECT_EQ(seen.version, 0x20500u);
  EXPECT_STREQ(seen.text, "3.1.0.2");
  // With the earlier handler back in place, the same block loaded again reaches the error box
  // instead of the lambda above.
  SetIncorrectFileVersionHandler(previous);

  // Without the dialog the user still learns that the format is unknown.
  Loaded again(block, "newer.zql");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("The storage header is invalid."), std::string::npos);
}

TEST(ObjectArchiveDamage, ObjectTransferInAPass) {
  CObjectArchive ar;
  ar.SetMode(kArchivePassMark);
  IArchiveObject* slot = nullptr;
  try {
    ar.TransferObject(slot);
    ADD_FAILURE() << "no exception";
  } catch (const CStorageException& e) {
    EXPECT_EQ(e.GetCode(), CStorageException::kNoObjectTransfer);
  }
  PtrArray array;
  EXPECT_THROW(ar.TransferObjectArray(array), CStorageException);

  // Through a graph operation the error is reported.
  Graph g;
  Bytes block = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  MessageBoxRecorder boxes;
  Loaded loaded(block, "x.zql");
  ASSERT_NE(loaded.objects, nullptr);
  // The hook's body throws when the archive's search reaches it. FindObjectByType still returns
  // the hook, so the failure shows only in the last error and the message box.
  Hook hook;
  hook.body = [](CObjectArchive& a) {
    IArchiveObject* none = nullptr;
    a.TransferObject(none);
  };
  loaded.objects->Add(Ptr(&hook));
  EXPECT_EQ(loaded.ar.FindObjectByType(kHookType), &hook);
  // The hook lives on the stack and is destroyed before loaded, so it must leave the object list
  // first or the list would keep a dangling pointer.
  loaded.objects->Remove(Ptr(&hook));
  EXPECT_EQ(loaded.ar.GetLastError(), CStorageException::kNoObjectTransfer);
  EXPECT_EQ(boxes.LastText(), "Unable to read from storage 'x.zql'.\n\nSome internal data has been corrupted.");
}

TEST(ObjectArchiveDamage, NoHeaderAtAll) {
  CObjectArchive ar;
  ar.SetFileName("none");
  MessageBoxRecorder boxes;
  // A null block of length zero is reported like a block too short for its header, with the same
  // code and a box.
  EXPECT_EQ(ar.LoadGraphFromBlock(nullptr, 0), nullptr);
  EXPECT_EQ(ar.GetLastError(), CStorageException::kNoHeader);
  EXPECT_EQ(boxes.LastText(), "Unable to read from storage 'none'.\n\nSome internal data has been corrupted.");
}

}  // namespace
