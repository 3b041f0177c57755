/*
 * Exercises the free functions that search, filter, delete, number, describe and archive the
 * objects in a PtrArray, whose slots may be null. OwnedObjects builds the input: unique_ptrs own
 * the objects while the array holds the raw pointers, so functions that merely move pointers leave
 * nothing to clean up. A test whose function deletes through the array must call Release first, or
 * the objects would be deleted twice.
 */
#include "document/base/ObjectArrays.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextCounters.h"
#include "tests/document/DocumentTestKinds.h"

namespace {

using testkinds::Record;
using ListedIndividual = Record<kTypeIndividual>;
using ListedLabel = Record<kTypeLabel>;
using ListedSource = Record<kTypeSourceCitation>;

// A list that owns its objects unless a test hands them over.
struct OwnedObjects {
  std::vector<std::unique_ptr<IRuntimeObject>> owned;
  PtrArray array;
  template <class T>
  T* Add(const char* id = "", const char* name = "") {
    auto object = std::make_unique<T>();
    object->SetIdText(id);
    if (*name) object->SetName(name);
    // Taken before the move, which leaves `object` empty. The object itself stays where it is, so
    // the pointer remains good.
    T* raw = object.get();
    owned.push_back(std::move(object));
    array.Add(raw);
    return raw;
  }
  // The test deletes through the array: the owner forgets them.
  void Release() {
    // The entries stay in the vector as null pointers, so its destructor has nothing left to
    // delete.
    for (auto& o : owned) o.release();
  }
};

}  // namespace

TEST(ObjectArrays, FindAndFilterByTypeAndKind) {
  OwnedObjects o;
  IRuntimeObject* i1 = o.Add<ListedIndividual>();
  o.array.Add(nullptr);
  IRuntimeObject* s1 = o.Add<ListedSource>();
  IRuntimeObject* i2 = o.Add<ListedIndividual>();
  EXPECT_EQ(FindByType(o.array, kTypeIndividual), i1);
  EXPECT_EQ(FindSingleByType(o.array, kTypeIndividual), nullptr);  // two of them
  EXPECT_EQ(FindSingleByType(o.array, kTypeSourceCitation), s1);
  EXPECT_EQ(FindByKind(o.array, kKindDataRecord), i1);
  EXPECT_EQ(FindByKind(o.array, kKindDrawObject), nullptr);

  PtrArray sources;
  AppendSourceCitations(sources, o.array);
  EXPECT_EQ(sources.GetCount(), 1);
  // Four slots plus the two individuals again make six. A loop that followed the growing count
  // would go on finding its own additions.
  AppendOfType(o.array, o.array, kTypeIndividual);  // the array as its own source
  EXPECT_EQ(o.array.GetCount(), 6);

  PtrArray copy;
  copy.Copy(o.array);
  // The result counts the one citation, not the null that goes with it: six slots become four.
  EXPECT_EQ(RemoveOfType(copy, kTypeSourceCitation), 1);
  EXPECT_EQ(copy.GetCount(), 4);  // the null went too
  EXPECT_EQ(copy.Find(nullptr), -1);

  PtrArray moved;
  PtrArray src;
  src.Copy(o.array);
  // Unlike RemoveOfType, this keeps the null. The four individual slots move out, and the null and
  // the citation stay behind in their order.
  MoveOfType(moved, src, kTypeIndividual);
  EXPECT_EQ(moved.GetCount(), 4);
  ASSERT_EQ(src.GetCount(), 2);
  EXPECT_EQ(src.GetAt(0), nullptr);
  EXPECT_EQ(src.GetAt(1), s1);
  EXPECT_EQ(TakeByType(o.array, kTypeSourceCitation), s1);
  EXPECT_EQ(o.array.Find(s1), -1);
  (void)i2;
}

TEST(ObjectArrays, DeletingKeepsNullsUnlessTwoWent) {
  {
    OwnedObjects o;
    o.Add<ListedSource>();
    o.array.Add(nullptr);
    o.Add<ListedIndividual>();
    o.Release();
    // With a single deletion the null slot survives, so two of the three slots are left.
    EXPECT_EQ(DeleteOfType(o.array, kTypeSourceCitation), 1);
    ASSERT_EQ(o.array.GetCount(), 2);
    EXPECT_EQ(o.array.GetAt(0), nullptr);
    DeleteAll(o.array);
    EXPECT_EQ(o.array.GetCount(), 0);
  }
  {
    OwnedObjects o;
    o.Add<ListedSource>();
    o.array.Add(nullptr);
    o.Add<ListedSource>();
    IRuntimeObject* keep = o.Add<ListedIndividual>();
    o.Release();
    // Two deletions also take out the null: of four slots only the individual is left.
    EXPECT_EQ(DeleteOfType(o.array, kTypeSourceCitation), 2);
    ASSERT_EQ(o.array.GetCount(), 1);
    EXPECT_EQ(o.array.GetAt(0), keep);
    // The result is 0, the slot the object stood in, and -1 for something the array does not hold.
    // `keep` is deleted here and must not be used afterwards.
    EXPECT_EQ(RemoveAndDelete(o.array, keep), 0);
    EXPECT_EQ(RemoveAndDelete(o.array, nullptr), -1);
  }
}

TEST(ObjectArrays, IdsAreFoundCaseBlindAndNumbered) {
  OwnedObjects o;
  IRuntimeObject* a = o.Add<ListedLabel>("lbl00004");
  IRuntimeObject* b = o.Add<ListedIndividual>("Ind00002");
  IRuntimeObject* c = o.Add<ListedIndividual>("ind00001");
  EXPECT_EQ(FindByIdNoCase(o.array, "IND00002", nullptr), b);
  EXPECT_EQ(FindByIdNoCase(o.array, "ind00002", b), nullptr);  // except
  EXPECT_EQ(FindByIdNoCase(o.array, "", nullptr), nullptr);
  // Non-ASCII letters are not folded.
  IRuntimeObject* umlaut = o.Add<ListedLabel>("\xC4x");
  // C4 and E4 are the Latin-1 codes of one letter in its two cases. The next search shows that the
  // x beside it is still folded.
  EXPECT_EQ(FindByIdNoCase(o.array, "\xE4X", nullptr), nullptr);
  EXPECT_EQ(FindByIdNoCase(o.array, "\xC4X", nullptr), umlaut);

  IRuntimeObject* d = o.Add<ListedLabel>("x4");
  EXPECT_EQ(FindByIdNumber(o.array, "number 4", nullptr), d);  // the last match
  o.Add<ListedIndividual>("i4");
  EXPECT_EQ(FindByIdNumber(o.array, "4", nullptr), o.owned.back().get());  // an individual first
  (void)a, (void)c;

  OwnedObjects n;
  n.Add<ListedLabel>("a1");
  n.Add<ListedLabel>("a2");
  n.Add<ListedLabel>("a4");
  n.Add<ListedLabel>("");
  // The numbers 1, 2 and 4 are taken. Start 0 gives one past the highest, 4 + 1 = 5, while start 2
  // moves on to the gap at 3. With the last argument true, start 4 leads to 3, which is below the
  // start.
  EXPECT_EQ(NextFreeIdNumber(n.array, 0, false), 5u);
  EXPECT_EQ(NextFreeIdNumber(n.array, 2, false), 3u);
  EXPECT_EQ(NextFreeIdNumber(n.array, 4, true), 3u);
  EXPECT_EQ(NextFreeIdNumber(n.array, 3, true), 3u);  // 1 and 2 are used
  OwnedObjects none;
  none.Add<ListedLabel>("nothing");
  // No id here contains a digit, so the start of 7 is ignored and numbering begins at 1.
  EXPECT_EQ(NextFreeIdNumber(none.array, 7, false), 1u);
  OwnedObjects full;
  // 2147483647 is the largest signed 32-bit value, so there is no next number, and 0 stands for
  // that.
  full.Add<ListedLabel>("a2147483647");
  EXPECT_EQ(NextFreeIdNumber(full.array, 0, false), 0u);  // no number left
}

TEST(ObjectArrays, NamesAndDescriptions) {
  OwnedObjects o;
  IRuntimeObject* ann = o.Add<ListedLabel>("l1", "Ann");
  o.Add<ListedLabel>("l2", "Bob");
  o.Add<ListedLabel>("l3", "Cy");
  EXPECT_EQ(FindByName(o.array, u"Ann"), ann);
  EXPECT_EQ(FindByName(o.array, u""), nullptr);
  TextBuffer out;
  // The last argument decides about the count in front: three objects against 2 show [3], against
  // 4 they do not.
  EXPECT_STREQ(PackedTextToNarrow(DescribeObjectArray(o.array, out, 0, 2)).c_str(), "[3] Ann, Bob, Cy");
  EXPECT_STREQ(PackedTextToNarrow(DescribeObjectArray(o.array, out, 0, 4)).c_str(), "Ann, Bob, Cy");
  EXPECT_STREQ(PackedTextToNarrow(DescribeObjectArray(o.array, out, 0x40000000, 1)).c_str(),
               "\t[3] \tAnn\t, \tBob\t, \tCy");
  EXPECT_STREQ(PackedTextToNarrow(DescribeObjectArray(o.array, out, 0x80000, 1)).c_str(),
               "[Use ToZarqCollection to convert the 3 objects into a collection]");
  // 0x10000000 leaves the buffer as it was.
  EXPECT_STREQ(DescribeObjectArray(o.array, out, 0x10000000, 1), "");
  // The buffer still holds the text of the call before, so with this flag a caller has to use the
  // returned pointer and not the buffer.
  EXPECT_FALSE(out.IsEmpty());
  // A null first slot gives no leading separator.
  PtrArray withNull;
  withNull.Add(nullptr);
  withNull.Append(o.array);
  EXPECT_STREQ(PackedTextToNarrow(DescribeObjectArray(withNull, out, 0, 100)).c_str(), "Ann, Bob, Cy");
  CUniqueTextList texts;
  CollectPropertyTexts(o.array, kTypeLabel, kPropName, texts);
  EXPECT_EQ(texts.GetCount(), 3);
}

TEST(ObjectArrays, PointersMoveOnlyThroughTheMemoryForm) {
  OwnedObjects o;
  o.Add<ListedLabel>();
  o.Add<ListedLabel>();
  CObjectArchive writer;
  writer.SetMode(kArchiveModeWriteMemory);
  // Reading from here leaves out anything the archive may have put in front by itself.
  const int32_t start = writer.GetPosition();
  SerializePointers(o.array, writer);
  const std::vector<uint8_t> bytes(writer.GetData() + start, writer.GetData() + writer.GetSize());
  // A four-byte count and then the pointers: with 8-byte pointers that is 4 + 16 = 20 bytes.
  EXPECT_EQ(bytes.size(), 4 + 2 * sizeof(void*));  // whole pointers, never truncated
  CObjectArchive reader;
  reader.SetMode(kArchiveModeReadMemory);
  reader.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  reader.SetPosition(0);
  PtrArray back;
  SerializePointers(back, reader);
  // The addresses themselves come back, not copies of the objects, so the bytes mean something
  // only in this process and while the objects live.
  EXPECT_TRUE(back.IsEqual(o.array));
  // A count larger than the bytes that follow is refused.
  std::vector<uint8_t> hostile = bytes;
  // Read as little-endian this count is 0x0FFFFFFF, or 268435455, with two pointers behind it. It
  // is positive even as a signed number, so a check for negative counts would not catch it.
  hostile[0] = 0xFF, hostile[1] = 0xFF, hostile[2] = 0xFF, hostile[3] = 0x0F;
  CObjectArchive bad;
  bad.SetMode(kArchiveModeReadMemory);
  bad.Append(hostile.data(), static_cast<int32_t>(hostile.size()));
  bad.SetPosition(0);
  PtrArray none;
  EXPECT_THROW(SerializePointers(none, bad), CStorageException);
  // The refusal comes before anything is added: the array is still empty after the exception.
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(ObjectArrays, KindFiltersAndIdentityChecks) {
  OwnedObjects o;
  o.Add<ListedIndividual>("i1");
  o.array.Add(nullptr);
  o.Add<testkinds::Place>("p1");
  testkinds::Plain plain;
  // `plain` lives on the stack and is not in `owned`, so this array must not be given to a
  // function that deletes.
  o.array.Add(&plain);
  PtrArray related;
  CollectRelated(related, o.array, kKindHierarchicalRecord);
  EXPECT_EQ(related.GetCount(), 1);
  PtrArray kinds;
  kinds.Copy(o.array);
  EXPECT_EQ(KeepOfKind(kinds, kKindDataRecord), 2);  // the null and the plain object went
  EXPECT_EQ(kinds.GetCount(), 2);
  PtrArray only;
  only.Copy(o.array);
  KeepOnlyType(only, kTypeIndividual);
  EXPECT_EQ(only.GetCount(), 1);
  EXPECT_FALSE(HasZqIdWithoutId(o.array));
  auto* record = static_cast<CDocObject*>(o.owned[0].get());
  record->GetOrCreateUniqueId();
  // A unique id alone does not count, since the record still has its id text i1. Only when that
  // text is emptied below does the check report it.
  EXPECT_FALSE(HasZqIdWithoutId(o.array));
  record->SetIdText("");
  EXPECT_TRUE(HasZqIdWithoutId(o.array));
}
