#include "document/files/ObjectKeyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Stand-ins: the table keeps and compares the pointers, never follows them.
struct StandIns {
  explicit StandIns(size_t count) : storage(count) {}
  IRuntimeObject* operator[](size_t i) { return reinterpret_cast<IRuntimeObject*>(&storage[i]); }
  std::vector<long long> storage;
};

const auto kAny = [](IRuntimeObject*) { return true; };

// The order the objects under one key are offered in, by their numbers.
std::vector<size_t> OfferedOrder(const CObjectKeyTable& table, std::string_view key, StandIns& objects, size_t count) {
  std::vector<size_t> order;
  std::vector<bool> refused(count, false);
  for (;;) {
    IRuntimeObject* found = table.Find(key, [&](IRuntimeObject* object) {
      for (size_t i = 0; i < count; ++i)
        if (objects[i] == object) return !refused[i];
      return false;
    });
    if (!found) return order;
    for (size_t i = 0; i < count; ++i)
      if (objects[i] == found) {
        order.push_back(i);
        refused[i] = true;
      }
  }
}

TEST(ObjectKeyTableTest, ObjectsSharingAKeyComeFirstAddedThenNewestFirst) {
  struct Case {
    size_t sharing;
    std::vector<size_t> order;
  };
  const Case cases[] = {
      {1, {0}},
      {2, {0, 1}},
      {3, {0, 2, 1}},
      // More than the lookup keeps on the stack.
      {11, {0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    StandIns objects(c.sharing + 1);
    CObjectKeyTable table;
    table.Add("other", objects[c.sharing]);
    for (size_t i = 0; i < c.sharing; ++i) table.Add("X1", objects[i]);
    EXPECT_EQ(OfferedOrder(table, "X1", objects, c.sharing), c.order) << c.sharing << " objects";
  }
}

TEST(ObjectKeyTableTest, KeysAreKeptAndTellApartThroughGrowth) {
  constexpr size_t kCount = 20000;
  StandIns objects(kCount + 1);
  CObjectKeyTable table;
  EXPECT_EQ(table.Find("I1", kAny), nullptr);  // empty table
  for (size_t i = 0; i < kCount; ++i) {
    std::string key = testsupport::Numbered("I", static_cast<long long>(i));  // gone after the call: the table keeps a copy
    table.Add(key, objects[i]);
  }
  table.Add("", objects[kCount]);
  // A key with a zero byte inside is a key of its own.
  table.Add(std::string_view("I1\0x", 4), objects[0]);
  EXPECT_EQ(table.GetCount(), kCount + 2);
  for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(table.Find(testsupport::Numbered("I", static_cast<long long>(i)), kAny), objects[i]) << i;
  EXPECT_EQ(table.Find("", kAny), objects[kCount]);
  const char* const absent[] = {"I", "i1", "I20000", "I01", " I1", "I1 ", "I1\xC3\xA9"};
  for (const char* key : absent) EXPECT_EQ(table.Find(key, kAny), nullptr) << key;
  // A refusal goes on to the next object, and past the last one to nothing.
  EXPECT_EQ(table.Find("I7", [](IRuntimeObject*) { return false; }), nullptr);
}

TEST(ObjectKeyTableTest, ShortAndLongKeysAlike) {
  // Keys around the length kept in the entry itself, and keys that share
  // their first bytes with a longer one.
  const std::string keys[] = {"12345678", "123456789", "1234567", "abcdefgh", "abcdefghijklmnopqrstuvwxyz012345",
                              std::string("\0\0\0\0\0\0\0\0", 8), std::string("\0\0\0\0\0\0\0\0\0", 9)};
  StandIns objects(std::size(keys));
  CObjectKeyTable table;
  for (size_t i = 0; i < std::size(keys); ++i) table.Add(keys[i], objects[i]);
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(table.Find(keys[i], kAny), objects[i]) << i;
  for (const char* absent : {"12345679", "1234567890", "abcdefg", "abcdefghi"})
    EXPECT_EQ(table.Find(absent, kAny), nullptr) << absent;
}

TEST(ObjectKeyTableTest, AnObjectOfTheTagAskedForIsTakenUnaskedInItsTurn) {
  StandIns objects(3);
  CObjectKeyTable table;
  table.Add("X1", objects[0], 10);
  table.Add("X1", objects[1], 20);
  table.Add("X1", objects[2], 20);
  int asked = 0;
  const auto refuse = [&](IRuntimeObject*) {
    ++asked;
    return false;
  };
  // The first added comes first when it has the tag; else the newest of
  // the tag, the others asked in between.
  EXPECT_EQ(table.Find("X1", 10, refuse), objects[0]);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(table.Find("X1", 20, refuse), objects[2]);
  EXPECT_EQ(asked, 1) << "only the one before it in the order";
  asked = 0;
  EXPECT_EQ(table.Find("X1", 30, refuse), nullptr);
  EXPECT_EQ(asked, 3);
  // What `accept` takes still counts for an object of another tag.
  EXPECT_EQ(table.Find("X1", 30, [&](IRuntimeObject* object) { return object == objects[1]; }), objects[1]);
}

}  // namespace
