// The object stream helpers: which pass moves which field, item lists and
// their tail form, single items, zero-terminated texts, reserved gaps,
// member lists and reference lists.

#include "foundation/storage/ObjectStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "support/ArchiveTestKinds.h"

using namespace archivetest;

namespace {

using Bytes = std::vector<uint8_t>;
using Body = std::function<void(CObjectArchive&)>;

// Writes a hook object in a data mode; returns the whole block.
Bytes Write(uint32_t mode, const Body& body) {
  // The hook lives on this function's stack and only lends its body, so the callback decides which
  // transfer helpers run inside the object's data.
  Hook hook;
  hook.body = body;
  CObjectArchive ar;
  if (mode == kArchiveModeSave) {
    // A failed save returns an empty block, which DataOf passes on as empty.
    if (!ar.SaveObjectToBlock(&hook, false)) return {};
  } else {
    // The mode must be set before the transfer, because it decides which form the helpers write.
    // This path handles a single object, without the load/save entry points.
    ar.SetMode(mode);
    IArchiveObject* slot = &hook;
    ar.TransferObject(slot);
  }
  // The bytes are copied out because the archive is local and its buffer cannot be relied on after
  // the return.
  return Bytes(ar.GetData(), ar.GetData() + ar.GetSize());
}

// The hook's data bytes of a block (after its chunk header).
Bytes DataOf(const Bytes& block, uint32_t mode) {
  // The header length depends on the form: 25 bytes when saved, 28 plus a pointer in memory, so 36
  // on a 64-bit build.
  const size_t skip = mode == kArchiveModeSave ? 25 : 28 + sizeof(void*);
  // A block shorter than its header gives an empty result, the same as a header with no data
  // behind it.
  return block.size() >= skip ? Bytes(block.begin() + skip, block.end()) : Bytes();
}

// Reads a block written by Write in the matching reading mode; the storage
// error code, -1 when none.
int32_t Read(uint32_t writeMode, const Bytes& block, const Body& body) {
  Hook hook;
  hook.body = body;
  CObjectArchive ar;
  ar.SetObjectFactory(CreateTestObject);
  MessageBoxRecorder boxes;
  if (writeMode == kArchiveModeSave) {
    // The return value is not used here; the outcome is taken from the archive's last error
    // instead.
    ar.LoadObject(block.data(), block.size(), &hook);
    return ar.GetLastError();
  }
  // This path reports failure by throwing, so the code is taken from the exception to give callers
  // one kind of result for both forms.
  try {
    ar.SetMode(kArchiveModeReadMemory);
    // The bytes belong to the caller's vector, so the archive must not free them, and the block
    // has to outlive the archive.
    ar.SetBlock(block.data(), block.size(), CObjectArchive::kBorrow);
    IArchiveObject* slot = &hook;
    ar.TransferObject(slot);
  } catch (const CStorageException& e) {
    return e.GetCode();
  }
  return -1;
}

TEST(ObjectStream, DataAndFullPassFields) {
  TextBuffer text;
  text.Assign("abc", 3);
  uint8_t raw[3] = {7, 8, 9};
  // Each row wraps one helper and states in which form it should leave data bytes. The lambdas
  // capture text and raw by reference, so a helper that altered them would show in the checks at
  // the end of the loop.
  const struct {
    const char* name;
    Body write;
    bool inSave;    // moved in the load/save form
    bool inMemory;  // moved in the memory form
  } table[] = {
      {"TextInDataPass", [&](CObjectArchive& a) { ArchiveTransferTextInDataPass(a, text); }, true, true},
      {"TextInFullPass", [&](CObjectArchive& a) { ArchiveTransferTextInFullPass(a, text); }, false, true},
      {"Text", [&](CObjectArchive& a) { ArchiveTransferText(a, text); }, true, true},
      {"Items", [&](CObjectArchive& a) { ArchiveTransferItems(a, text); }, true, true},
      {"CString", [&](CObjectArchive& a) { ArchiveTransferCString(a, text); }, true, true},
      {"BytesInFullPass", [&](CObjectArchive& a) { ArchiveTransferBytesInFullPass(a, raw, 3); }, false, true},
      {"Bytes", [&](CObjectArchive& a) { ArchiveWriteBytes(a, raw, 3); }, true, true},
  };
  for (const auto& row : table) {
    const Bytes save = DataOf(Write(kArchiveModeSave, row.write), kArchiveModeSave);
    const Bytes memory = DataOf(Write(kArchiveModeWriteMemory, row.write), kArchiveModeWriteMemory);
    EXPECT_EQ(!save.empty(), row.inSave) << row.name;
    EXPECT_EQ(!memory.empty(), row.inMemory) << row.name;
    // The reference passes move nothing and leave the fields alone.
    for (uint32_t pass : {kArchivePassReplaceReferences, kArchivePassDropReferences}) {
      // The helper is called directly, without a hook object around it, so there is no header and
      // a single byte written would make the size nonzero.
      CObjectArchive ar;
      ar.SetMode(pass);
      row.write(ar);
      EXPECT_EQ(ar.GetSize(), 0) << row.name << " pass " << pass;
    }
    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_EQ(raw[2], 9);
  }
}

// One write body runs in both forms and a mirrored body reads it back. The order of calls must
// match, since each helper takes up where the previous one stopped.
TEST(ObjectStream, FieldsComeBackInTheirOwnForms) {
  TextBuffer items;
  SetItem(items, 0, "ID00001");
  SetItemWide(items, 1, u"\u00C5sa");
  TextBuffer cstring;
  // The explicit length 5 keeps the bytes behind the embedded zero in the buffer, so the cut to
  // "ab" has to come from the transfer.
  cstring.Assign("ab\0cd", 5);
  uint8_t raw[4] = {1, 2, 3, 4};
  int32_t number = 1234;
  const Body write = [&](CObjectArchive& a) {
    ArchiveTransferItems(a, items);
    ArchiveTransferCString(a, cstring);
    ArchiveWriteZeroByte(a);
    ArchiveSkipBytes(a, 300);
    ArchiveTransferBytesInFullPass(a, raw, 4);
    ArchiveTransferInt(a, number);
  };
  for (uint32_t mode : {kArchiveModeSave, kArchiveModeWriteMemory}) {
    const Bytes block = Write(mode, write);
    TextBuffer items2, cstring2;
    uint8_t raw2[4] = {};
    int32_t number2 = 0;
    const Body read = [&](CObjectArchive& a) {
      ArchiveTransferItems(a, items2);
      ArchiveTransferCString(a, cstring2);
      // The zero byte and the gap are called for when reading as well: they must advance past
      // their 301 bytes, or the number after them would be read from the wrong place.
      ArchiveWriteZeroByte(a);
      ArchiveSkipBytes(a, 300);
      ArchiveTransferBytesInFullPass(a, raw2, 4);
      ArchiveTransferInt(a, number2);
    };
    ASSERT_EQ(Read(mode, block, read), -1) << mode;
    EXPECT_TRUE(items2.Equals(items));
    EXPECT_STREQ(cstring2.CStr(), "ab") << "up to the first zero";
    EXPECT_EQ(cstring2.GetLength(), 2);
    EXPECT_EQ(number2, 1234);
    // The full pass bytes are not in the saved form, so there raw2 keeps the zeros it was
    // initialised with.
    EXPECT_EQ(raw2[3], mode == kArchiveModeWriteMemory ? 4 : 0);
  }
  // The reserved gap is zeros, 300 of them after the zero byte.
  const Bytes data = DataOf(Write(kArchiveModeSave, write), kArchiveModeSave);
  // The gap starts after one byte and the item list, then one byte and the two characters "ab".
  const size_t gap = 1 + static_cast<size_t>(items.GetLength()) + 1 + 2;
  // More than gap + 301 bytes keeps the loop in bounds and leaves room for the number that
  // follows.
  ASSERT_GT(data.size(), gap + 301);
  for (size_t i = gap; i < gap + 301; ++i) ASSERT_EQ(data[i], 0) << i;
}

TEST(ObjectStream, TextPassGathersItemLists) {
  TextBuffer items, other;
  SetItem(items, 0, "x");
  CObjectArchive ar;
  ar.SetMode(kArchivePassTexts);
  ArchiveTransferItems(ar, items);
  ArchiveTransferTextInDataPass(ar, other);
  ASSERT_EQ(ar.GetCollectedTexts().GetCount(), 1);
  // The pass collects the address of the buffer itself, not a copy; the data pass text is not
  // collected, hence the count of one.
  EXPECT_EQ(ar.GetCollectedTexts().GetAt(0), static_cast<void*>(&items));
  EXPECT_EQ(ar.GetSize(), 0);
}

TEST(ObjectStream, ItemsTailKeepsItemNumbers) {
  TextBuffer list;
  SetItem(list, 0, "ID7");
  SetItem(list, 1, "0123456789ABCDEF0123456789ABCDEF");
  SetItemWide(list, 2, u"Name \u00E9");
  const Body writeTail = [&](CObjectArchive& a) { ArchiveTransferItemsTail(a, list, true); };

  const Bytes saved = Write(kArchiveModeSave, writeTail);
  const Bytes data = DataOf(saved, kArchiveModeSave);
  const int32_t first = PackedTextSize(GetItem(list, 0));
  // The extra 1 is the byte stored ahead of the text; item 0 is left out of the rest.
  ASSERT_EQ(data.size(), 1u + static_cast<size_t>(list.GetLength() - first)) << "only the items after the first";
  TextBuffer back;
  ASSERT_EQ(Read(kArchiveModeSave, saved, [&](CObjectArchive& a) { ArchiveTransferItemsTail(a, back, true); }), -1);
  // Item 0 is not stored, so reading puts an empty one in its place and the others keep numbers 1
  // and 2.
  EXPECT_STREQ(GetItem(back, 0), "");
  EXPECT_STREQ(GetItem(back, 1), GetItem(list, 1));
  EXPECT_TRUE(EqualPackedTexts(GetItem(back, 2), GetItem(list, 2)));

  // Any other mode moves the whole list.
  const Bytes memory = Write(kArchiveModeWriteMemory, writeTail);
  ASSERT_EQ(Read(kArchiveModeWriteMemory, memory, [&](CObjectArchive& a) { ArchiveTransferItemsTail(a, back, true); }),
            -1);
  EXPECT_TRUE(back.Equals(list));
  // Without the flag the save mode moves it whole as well.
  const Bytes whole = Write(kArchiveModeSave, [&](CObjectArchive& a) { ArchiveTransferItemsTail(a, list, false); });
  ASSERT_EQ(Read(kArchiveModeSave, whole, [&](CObjectArchive& a) { ArchiveTransferItemsTail(a, back, false); }), -1);
  EXPECT_TRUE(back.Equals(list));
}

// The item number is not part of the data: item 1 is written and comes back as item 3, because the
// reader names the slot.
TEST(ObjectStream, SingleItems) {
  TextBuffer list;
  SetItem(list, 0, "zero");
  SetItemWide(list, 1, u"one \u20AC");
  const Bytes block = Write(kArchiveModeSave, [&](CObjectArchive& a) {
    ArchiveTransferItem(a, list, 1);
    ArchiveTransferItem(a, list, 5);  // absent: an empty item
  });
  TextBuffer back;
  // The old text proves that reading an empty item overwrites the slot instead of skipping it.
  SetItem(back, 5, "old");
  ASSERT_EQ(Read(kArchiveModeSave, block, [&](CObjectArchive& a) {
              ArchiveTransferItem(a, back, 3);
              ArchiveTransferItem(a, back, 5);
            }),
            -1);
  EXPECT_TRUE(EqualPackedTexts(GetItem(back, 3), GetItem(list, 1)));
  EXPECT_STREQ(GetItem(back, 5), "");
  EXPECT_STREQ(GetItem(back, 0), "");

  // A stored item must be one whole PackedText.
  for (const Bytes& bad : {Bytes{3, 'a', 'b', 'c'}, Bytes{3, 'a', 0, 'c'}, Bytes{2, 0xFF, 'a'}}) {
    Bytes crafted = Write(kArchiveModeSave, [](CObjectArchive&) {});
    crafted.insert(crafted.end(), bad.begin(), bad.end());
    // The size byte must cover the appended data, so that the item is what gets refused. With four
    // bytes added to the 25 of the header, it becomes 29 - 20 = 9.
    crafted[20] = static_cast<uint8_t>(crafted.size() - 20);
    EXPECT_EQ(Read(kArchiveModeSave, crafted, [&](CObjectArchive& a) { ArchiveTransferItem(a, back, 0); }),
              CStorageException::kCorrupted);
  }
}

TEST(ObjectStream, MemberListsHoldOnlyDrawnObjects) {
  Node a;
  Drawn d;
  Node notDrawn;
  // The array holds untyped pointers, so objects go in as IArchiveObject* and must be cast back
  // through that same type, as done after loading.
  a.drawn.Add(static_cast<IArchiveObject*>(&d));
  CObjectArchive ok;
  ok.AddRoot(&a);
  ok.AddRoot(&d);
  ASSERT_NE(ok.SaveGraphToBlock(true), nullptr);
  MessageBoxRecorder boxes;
  CObjectArchive in;
  in.SetObjectFactory(CreateTestObject);
  PtrArray* objects = in.LoadGraphFromBlock(ok.GetData(), static_cast<size_t>(ok.GetSize()));
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(static_cast<Node*>(static_cast<IArchiveObject*>(objects->GetAt(0)))->drawn.GetCount(), 1);
  // The loaded objects are new ones from the factory and are freed here; a and d stay on the
  // stack.
  DeleteObjects(*objects);

  a.drawn.Add(static_cast<IArchiveObject*>(&notDrawn));
  CObjectArchive bad;
  bad.AddRoot(&a);
  bad.AddRoot(&notDrawn);
  // Saving accepts the wrong member; the check happens on loading, which returns null and leaves
  // the code.
  ASSERT_NE(bad.SaveGraphToBlock(false), nullptr);
  CObjectArchive refuse;
  refuse.SetObjectFactory(CreateTestObject);
  EXPECT_EQ(refuse.LoadGraphFromBlock(bad.GetData(), static_cast<size_t>(bad.GetSize())), nullptr);
  EXPECT_EQ(refuse.GetLastError(), CStorageException::kCorrupted);
}

TEST(ObjectStream, ReferenceListsInTheDropPass) {
  Leaf x;
  // Slot 0 gets x and a null, slot 2 a single null, and slots 1, 3 and 4 have no list.
  auto build = [&](PtrArrayOfArrays& arrays) {
    arrays.GetOrCreate(0)->Add(static_cast<IArchiveObject*>(&x));
    arrays.GetNested(0)->Add(nullptr);
    arrays.SetCount(5);
    arrays.GetOrCreate(2)->Add(nullptr);
  };
  CObjectArchive ar;
  ar.SetMode(kArchivePassDropReferences);

  PtrArrayOfArrays lists;
  build(lists);
  ASSERT_EQ(lists.GetCount(), 5);
  ArchiveTransferReferenceLists(ar, lists);
  // Slots 3 and 4 are cut. Slot 1 is empty too but stays, because slot 2 behind it still has a
  // list.
  EXPECT_EQ(lists.GetCount(), 3) << "only the trailing empty slots go";
  EXPECT_EQ(lists.GetNested(0)->GetCount(), 2) << "nested lists are left as they are";
  ASSERT_NE(lists.GetNested(2), nullptr);

  PtrArrayOfArrays always;
  build(always);
  ArchiveTransferReferenceListsAlways(ar, always);
  EXPECT_EQ(always.GetNested(0)->GetCount(), 1) << "nulls dropped";
  EXPECT_EQ(always.GetNested(2), nullptr) << "the emptied list is deleted";
  // This variant cleans inside the lists but does not shorten the outer array, even though slots 2
  // to 4 are now empty.
  EXPECT_EQ(always.GetCount(), 5);

  PtrArray members;
  members.Add(nullptr);
  members.Add(static_cast<IArchiveObject*>(&x));
  ArchiveTransferMemberList(ar, members);
  EXPECT_EQ(members.GetCount(), 1);
  // With no null left to drop, the live reference stays.
  ArchiveTransferRefArray(ar, members);
  EXPECT_EQ(members.GetCount(), 1);
}

}  // namespace
