/*
 * Exercises CHashTable, its arena and the two sets built on the same ideas, StringSet and
 * WideNameSet. A key type or custom callbacks fix how keys are hashed and compared; entries are
 * then made in the arena, given a key and linked into a chain of their bucket, where lookups and
 * walks find them. The checks pin down exact hash values, bucket counts, chunk sizes and the
 * walking order, because other results follow from them, such as the order of entries in a
 * package. A change to hashing or growth will therefore fail several tests at once.
 */
#include "foundation/containers/HashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/IcuCollation.h"
#include "support/TestSupport.h"

namespace {

// The checks below expect this bit in each hash, so a key whose sum is 0, such as the empty text,
// still gets a non-zero hash. That leaves 0 free to mark an entry that is not linked.
constexpr uint32_t kBit = 0x10000000;

// An entry with a counter, a key pointer and a value, as the indexes use.
struct KeyEntry : HashEntry {
  // Key first, then value: the entries AddIfAbsent makes are read through this struct in the
  // pointer test, so the order of the two fields must match theirs.
  const void* key;
  void* value;
};

const void* KeyOfEntry(const void* e) { return static_cast<const KeyEntry*>(e)->key; }

// Collects the keys in walking order. The callback captures nothing and gets the vector through
// the user pointer. It reads each key as an 8-bit text through the pointer in the entry, so it
// suits neither wide nor inline keys.
std::vector<std::string> WalkOrder(const CHashTable& table) {
  std::vector<std::string> out;
  table.ForEach([](void* e, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(
        static_cast<const char*>(CHashTable::KeyInField(e)));
  }, &out);
  return out;
}

TEST(HashTableTest, HashesOfTheKeyTypes) {
  EXPECT_EQ(CHashTable::HashText(""), kBit);
  EXPECT_EQ(CHashTable::HashText("a"), 97u | kBit);
  // Each step multiplies by 33 and adds the next byte: 97 x 33 + 98 = 3299. The byte E9 in the
  // next check counts as 233; read as a signed char it would be negative and change the hash.
  EXPECT_EQ(CHashTable::HashText("ab"), (97u * 33 + 98) | kBit);
  EXPECT_EQ(CHashTable::HashText("\xE9"), 0xE9u | kBit);
  // Case-blind 8-bit keys count the terminating zero.
  EXPECT_EQ(CHashTable::HashTextNoCase("A"), (97u * 33) | kBit);
  EXPECT_EQ(CHashTable::HashTextNoCase("Ab"), CHashTable::HashTextNoCase("aB"));
  EXPECT_EQ(CHashTable::HashWide(u"ab"), (97u * 33 + 98) | kBit);
  EXPECT_EQ(CHashTable::HashWide(u"\u20ac"), 0x20ACu | kBit);
  EXPECT_EQ(CHashTable::HashWideNoCase(u"AB"), CHashTable::HashWide(u"ab"));
  EXPECT_NE(CHashTable::HashWideNoCase(u"\u00c9"), CHashTable::HashWideNoCase(u"\u00e9"));
  // Pointers: (low 16 bits) x 33 + (high 16 bits) of the folded value.
  EXPECT_EQ(CHashTable::HashPointer(reinterpret_cast<void*>(uintptr_t{0x00030002})), (2u * 33 + 3) | kBit);
  EXPECT_EQ(CHashTable::HashPointer(reinterpret_cast<void*>(uintptr_t{1} << 32)), 33u | kBit);
  EXPECT_EQ(CHashTable::HashBytes("ab", 2), CHashTable::HashText("ab"));
  // Long texts (hashed several bytes at a time) against the plain recurrence.
  std::mt19937 gen(3);
  for (size_t n = 0; n < 70; ++n) {
    std::string text;
    // Gives bytes from 1 to 255: a zero would end the text early, and the high half checks that
    // bytes are taken as unsigned.
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(1 + gen() % 255));
    // Both sums wrap at 32 bits as unsigned numbers, which the hash under test has to reproduce;
    // the extra factor 33 below stands for the terminating zero of the case-blind form.
    uint32_t exact = 0, folded = 0;
    for (unsigned char c : text) {
      exact = exact * 33 + c;
      folded = folded * 33 + ((c >= 'A' && c <= 'Z') ? c + 32 : c);
    }
    EXPECT_EQ(CHashTable::HashText(text.c_str()), exact | kBit) << n;
    EXPECT_EQ(CHashTable::HashTextNoCase(text.c_str()), (folded * 33) | kBit) << n;
  }
  // Words whose first hash wraps around still never hash to 0.
  EXPECT_NE(CHashTable::HashText("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), 0u);
}

TEST(HashTableTest, BucketArrayGrowsTo32Then256Then2048) {
  CHashTable table(nullptr, kHashKeyText);
  // A table has no buckets until its first entry goes in.
  EXPECT_EQ(table.GetBucketCount(), 0);
  std::vector<std::string> keys;
  for (int i = 0; i < 2100; ++i) keys.push_back("key" + std::to_string(i));
  std::map<int, int> bucketsAfter;
  for (int i = 0; i < 2100; ++i) {
    ASSERT_EQ(table.AddIfAbsent(keys[i].c_str(), nullptr), 1);
    bucketsAfter[i + 1] = table.GetBucketCount();
  }
  // The size is checked before an entry is linked, and it grows eightfold once the count has
  // reached the mask. The 32nd insert finds 31 entries in 32 buckets and makes 256 of them.
  EXPECT_EQ(bucketsAfter[1], 32);
  EXPECT_EQ(bucketsAfter[31], 32);
  EXPECT_EQ(bucketsAfter[32], 256);  // count 31 reached mask 31
  EXPECT_EQ(bucketsAfter[255], 256);
  EXPECT_EQ(bucketsAfter[256], 2048);
  EXPECT_EQ(bucketsAfter[2047], 2048);
  EXPECT_EQ(bucketsAfter[2048], 16384);  // count 2047 reached mask 2047
  for (const std::string& k : keys) EXPECT_NE(table.Lookup(k.c_str()), nullptr) << k;
  EXPECT_EQ(table.Lookup("key2100"), nullptr);
}

TEST(HashTableTest, PresizedTableKeepsItsBucketsUntilFull) {
  CHashTable table;
  table.Init(kHashKeyTextNoCase, 100);
  // The wanted 100 is rounded up to the next power of two, since a bucket is picked by masking the
  // hash.
  EXPECT_EQ(table.GetBucketCount(), 128);
  std::vector<std::string> keys;
  for (int i = 0; i < 128; ++i) keys.push_back(testsupport::Numbered("k", i));
  for (int i = 0; i < 127; ++i) table.AddIfAbsent(keys[i].c_str(), nullptr);
  EXPECT_EQ(table.GetBucketCount(), 128);
  // The 128th insert finds 127 entries, equal to the mask, so the array grows to 8 x 128 = 1024.
  table.AddIfAbsent(keys[127].c_str(), nullptr);
  EXPECT_EQ(table.GetBucketCount(), 1024);
}

// The counters stand outside the test so that the callbacks, which capture nothing, can reach
// them.
int g_getKeyCalls = 0;
int g_hashCalls = 0;
int g_compareCalls = 0;

TEST(HashTableTest, LookupOnAnEmptyTableCallsNoCallback) {
  CHashTable table;
  table.InitCustom(
      [](const void* e) -> const void* { ++g_getKeyCalls; return static_cast<const KeyEntry*>(e)->key; },
      [](const void* a, const void* b) { ++g_compareCalls; return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0; },
      [](const void* k) { ++g_hashCalls; return CHashTable::HashText(static_cast<const char*>(k)); });
  // With no entries both calls return before hashing, so a custom callback need not cope with a
  // table that was never filled.
  EXPECT_EQ(table.Lookup("x"), nullptr);
  EXPECT_EQ(table.RemoveKey("x"), nullptr);
  EXPECT_EQ(g_getKeyCalls + g_hashCalls + g_compareCalls, 0);
  // Once filled, the custom callbacks decide.
  table.SetEntryLayout(sizeof(KeyEntry), 0);
  bool added = false;
  auto* e = static_cast<KeyEntry*>(table.FindOrAdd("x", &added));
  EXPECT_TRUE(added);
  // FindOrAdd links a new entry without knowing where its key belongs, so the caller must store
  // the key at once. A later comparison reads it through the first callback.
  e->key = "x";
  EXPECT_EQ(table.Lookup("x"), e);
  EXPECT_GT(g_hashCalls, 0);
  EXPECT_GT(g_compareCalls, 0);
  // Emptied again: still no calls.
  table.RemoveAll();
  // The buckets are still there after RemoveAll, so it must be the count, not a missing array,
  // that cuts the lookup short.
  int before = g_getKeyCalls + g_hashCalls + g_compareCalls;
  EXPECT_EQ(table.Lookup("x"), nullptr);
  EXPECT_EQ(g_getKeyCalls + g_hashCalls + g_compareCalls, before);
}

TEST(HashTableTest, EightBitKeyTypes) {
  // The characters '[' and '{' differ only in bit 0x20, just as 'A' and 'a' do, so folding by
  // setting that bit for any character would make them equal.
  struct Case {
    int32_t type;
    const char* stored;
    const char* asked;
    bool found;
  } cases[] = {
      {kHashKeyText, "Name", "Name", true},
      {kHashKeyText, "Name", "name", false},
      {kHashKeyTextNoCase, "Name", "NAME", true},
      {kHashKeyTextNoCase, "JOHN SMITH", "john smith", true},
      {kHashKeyTextNoCase, "Jos\xC3\xA9", "JOS\xC3\x89", false},  // only ASCII letters fold
      {kHashKeyTextNoCase, "Jose", "Jos\xC3\xA9", false},
      {kHashKeyTextNoCase, "a[", "A{", false},  // '[' and '{' are not letters
      {99, "Name", "Name", true},               // unknown types are type 0
      {99, "Name", "NAME", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.stored + " / " + c.asked);
    CHashTable table(nullptr, c.type);
    table.AddIfAbsent(c.stored, nullptr);
    EXPECT_EQ(table.Lookup(c.asked) != nullptr, c.found);
    // AddIfAbsent must agree with Lookup: 0 when an equal key is already there, 1 when the entry
    // is new.
    EXPECT_EQ(table.AddIfAbsent(c.asked, nullptr), c.found ? 0 : 1);
  }
}

TEST(HashTableTest, WideKeyTypes) {
  // The plain case-blind type folds A to Z only, whereas the locale type also ignores accents and
  // treats composed and decomposed letters alike. A key type must hash and compare by the same
  // rule.
  struct Case {
    int32_t type;
    const char16_t* stored;
    const char16_t* asked;
    bool found;
  } cases[] = {
      {kHashKeyWide, u"Photo.JPG", u"Photo.JPG", true},
      {kHashKeyWide, u"Photo.JPG", u"photo.jpg", false},
      {kHashKeyWideNoCase, u"Photo.JPG", u"photo.jpg", true},
      {kHashKeyWideNoCase, u"\u00c9t\u00e9", u"\u00e9T\u00e9", false},  // only ASCII letters fold
      {kHashKeyWideLocale, u"Photo.JPG", u"photo.jpg", true},
      {kHashKeyWideLocale, u"\u00c9T\u00c9", u"\u00e9t\u00e9", true},
      {kHashKeyWideLocale, u"Ecole", u"\u00e9cole", true},   // accents disregarded
      {kHashKeyWideLocale, u"M\u00fcller", u"MULLER", true},
      {kHashKeyWideLocale, u"e\u0301", u"\u00e9", true},     // decomposed and composed forms
      {kHashKeyWideLocale, u"Ecole", u"Ecoles", false},
      {kHashKeyWideLocale, u"abc", u"abd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CHashTable table(nullptr, c.type);
    table.AddIfAbsent(c.stored, nullptr);
    EXPECT_EQ(table.Lookup(c.asked) != nullptr, c.found);
  }
}

TEST(HashTableTest, CapitalsAndAccentsAcrossTypesOneAndThree) {
  // Type 1 finds a name written in capitals under its lower-case spelling,
  // not a spelling that differs by an accented letter; type 3 finds both.
  CHashTable ascii(nullptr, kHashKeyTextNoCase);
  ascii.AddIfAbsent("RENEE", nullptr);
  EXPECT_NE(ascii.Lookup("renee"), nullptr);
  EXPECT_EQ(ascii.Lookup("ren\xC3\xA9"), nullptr);
  CHashTable locale(nullptr, kHashKeyWideLocale);
  locale.AddIfAbsent(u"RENEE", nullptr);
  EXPECT_NE(locale.Lookup(u"renee"), nullptr);
  EXPECT_NE(locale.Lookup(u"ren\u00e9e"), nullptr);
}

TEST(HashTableTest, LocaleKeysThatCompareEqualAreAlwaysFound) {
  // Whatever the locale calls equal must share the hash, or a lookup would
  // miss it: try pairs of every kind against the comparison itself.
  const char16_t* texts[] = {u"stra\u00dfe", u"STRASSE", u"Strasse", u"\uff21\uff22",  u"AB", u"ab",
                             u"co\u00f6perate", u"cooperate", u"\u00c5ngstr\u00f6m", u"angstrom",
                             u"\u00e6on", u"aeon", u"\u0130stanbul", u"istanbul", u"caf\u00e9", u"cafe",
                             u"\u1e9e", u"ss", u"a\u200db", u"ab", u"\u01c4", u"D\u017d", u"\u212b", u"\u00e5"};
  CHashTable table(nullptr, kHashKeyWideLocale);
  // Texts equal to an earlier one are not added again, so the table holds one entry for each group
  // the locale calls equal.
  for (const char16_t* t : texts) table.AddIfAbsent(t, nullptr);
  for (const char16_t* a : texts) {
    for (const char16_t* b : texts) {
      // Pairs that differ are skipped: they may share a hash or not. For an equal pair the entry
      // found can hold another spelling than the one asked for, so it is compared by the locale,
      // not by its bytes.
      if (CompareTextNoCaseW(a, b) != 0) continue;
      HashEntry* e = table.Lookup(b);
      ASSERT_NE(e, nullptr) << std::string(U16ToUtf8(b));
      EXPECT_EQ(CompareTextNoCaseW(static_cast<const char16_t*>(table.KeyOf(e)), b), 0);
    }
  }
}

TEST(HashTableTest, TheUserLocaleStaysWhileALocaleKeyedTableExists) {
  // The stored hashes are sort keys of the user's locale: a change of that
  // locale under a living table would make its entries silently missing.
  ASSERT_TRUE(IcuSetUserLocale("en_US"));
  {
    CHashTable table(nullptr, kHashKeyWideLocale);
    table.AddIfAbsent(u"\u00c5sa", nullptr);
    ASSERT_NE(table.Lookup(u"asa"), nullptr) << "accents disregarded in English";
    // In Swedish the letter is one of its own, and every hash would change.
    EXPECT_FALSE(IcuSetUserLocale("sv"));
    EXPECT_NE(table.Lookup(u"\u00c5sa"), nullptr);
    EXPECT_NE(table.Lookup(u"asa"), nullptr);
    EXPECT_TRUE(IcuSetUserLocale("en_US")) << "the locale already set is no change";
    // Another table of the same kind holds it too; one of another kind not.
    CHashTable other(nullptr, kHashKeyWideLocale);
    // Changing the key type gives up this table's hold on the locale, while a Destroy, as on the
    // next table, does not.
    other.Init(nullptr, kHashKeyWide);
    CHashTable second(nullptr, kHashKeyWideLocale);
    second.Destroy();  // emptied, but still keyed by the locale
    // Refused because two locale-keyed tables are still alive here; both are gone after the
    // closing brace, and only then does the change below succeed.
    EXPECT_FALSE(IcuSetUserLocale("sv"));
  }
  // Once every such table is gone, the locale changes, and a new table
  // hashes by the new one.
  ASSERT_TRUE(IcuSetUserLocale("sv"));
  CHashTable swedish(nullptr, kHashKeyWideLocale);
  swedish.AddIfAbsent(u"\u00c5sa", nullptr);
  EXPECT_NE(swedish.Lookup(u"\u00c5SA"), nullptr);
  // In Swedish the ring makes a different letter, so the lookup that succeeded under English fails
  // here.
  EXPECT_EQ(swedish.Lookup(u"asa"), nullptr);
  // The table is still alive at this point, so without giving up its key type it would block the
  // last change of locale.
  swedish.InitCustom(nullptr, nullptr, nullptr);  // no longer keyed by the locale
  EXPECT_TRUE(IcuSetUserLocale(""));
}

TEST(HashTableTest, PointerAndIntegerKeys) {
  CHashTable table(nullptr, kHashKeyPointer);
  std::string a = "same", b = "same";
  int value1 = 1, value2 = 2;
  EXPECT_EQ(table.AddIfAbsent(&a, &value1), 1);
  EXPECT_EQ(table.AddIfAbsent(&b, &value2), 1);  // equal contents, other pointer
  // The key is known already, so the new value is dropped and the first one stays, as the next
  // check shows.
  EXPECT_EQ(table.AddIfAbsent(&a, &value2), 0);
  EXPECT_EQ(static_cast<KeyEntry*>(table.Lookup(&a))->value, &value1);
  EXPECT_EQ(static_cast<KeyEntry*>(table.Lookup(&b))->value, &value2);
  // Command identifiers as integer keys, zero included.
  CHashTable ids(nullptr, kHashKeyPointer);
  // Every seventh number goes in, starting with 0, which is a null pointer as a key. A null key
  // must therefore not be taken for "no key" with this type.
  for (uintptr_t id = 0; id < 5000; id += 7) ids.AddIfAbsent(reinterpret_cast<void*>(id), nullptr);
  for (uintptr_t id = 0; id < 5000; ++id)
    EXPECT_EQ(ids.Lookup(reinterpret_cast<void*>(id)) != nullptr, id % 7 == 0) << id;
}

TEST(HashTableTest, FindOrAddGivesZeroedEntriesEvenFromReusedMemory) {
  struct Counter : HashEntry {
    const char* key;
    int32_t count;
    int32_t more[5];
  };
  CHashTable table(KeyOfEntry, kHashKeyText);
  table.SetEntryLayout(sizeof(Counter), 0);
  // By hand, "a" comes three times, "b" once and "c" twice, which gives the three entries and the
  // counts 3 and 2 checked below.
  const char* words[] = {"a", "b", "c", "a", "a", "c"};
  for (int round = 0; round < 2; ++round) {
    for (const char* w : words) {
      bool added = false;
      auto* e = static_cast<Counter*>(table.FindOrAdd(w, &added));
      if (added) {
        // The entry size given to the table covers the whole Counter, so the fields after the
        // header are cleared too. In the second round the memory is full of -1 from the first, and
        // a missing clear would show here.
        EXPECT_EQ(e->key, nullptr);
        EXPECT_EQ(e->count, 0);
        for (int32_t m : e->more) EXPECT_EQ(m, 0);
        e->key = w;
      }
      ++e->count;
      std::fill(std::begin(e->more), std::end(e->more), -1);  // dirty the memory
    }
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(static_cast<Counter*>(table.Lookup("a"))->count, 3);
    EXPECT_EQ(static_cast<Counter*>(table.Lookup("c"))->count, 2);
    table.RemoveAll();  // the arena memory is handed out again
  }
}

TEST(HashTableTest, RemovalAndRehash) {
  CHashTable table(KeyOfEntry, kHashKeyText);
  table.SetEntryLayout(sizeof(KeyEntry), 0);
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back(testsupport::Numbered("n", i));
  std::vector<KeyEntry*> entries;
  for (const std::string& k : keys) {
    auto* e = static_cast<KeyEntry*>(table.NewEntry());
    // The key must be set before InsertEntry, which computes the hash from it to find the bucket.
    e->key = k.c_str();
    entries.push_back(e);
    table.InsertEntry(e);
  }
  EXPECT_EQ(table.GetCount(), 300);
  // The removed entry itself comes back; its memory stays in the arena, so the pointer is still
  // good and the entry can be linked again further down.
  for (int i = 0; i < 300; i += 2) EXPECT_EQ(table.RemoveKey(keys[i].c_str()), entries[i]);
  EXPECT_EQ(table.GetCount(), 150);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(table.Lookup(keys[i].c_str()) != nullptr, i % 2 == 1) << i;
  // A removed entry is no longer linked: unlinking it again changes nothing.
  EXPECT_EQ(entries[0]->hash, 0u);
  EXPECT_FALSE(table.UnlinkEntry(entries[0]));
  EXPECT_EQ(table.RemoveKey("n0"), nullptr);
  EXPECT_EQ(table.GetCount(), 150);
  // It can be linked again.
  EXPECT_EQ(table.InsertEntry(entries[0]), 151);
  EXPECT_EQ(table.Lookup("n0"), entries[0]);
  // An entry whose key changed is found under the new key after a rehash.
  std::string renamed = "renamed";
  // Between these two lines the entry sits in the bucket of its old key, where a lookup by either
  // name may miss it. RehashEntry has to follow a changed key directly.
  entries[1]->key = renamed.c_str();
  table.RehashEntry(entries[1]);
  EXPECT_EQ(table.Lookup("renamed"), entries[1]);
  EXPECT_EQ(table.Lookup("n1"), nullptr);
  EXPECT_EQ(table.GetCount(), 151);

  // Linking an entry a second time used to make it its own successor, so
  // that every later lookup in its bucket went round for ever.
  ASSERT_EQ(table.InsertEntry(entries[3]), -1);
  ASSERT_EQ(table.InsertEntry(entries[0]), -1);
  EXPECT_EQ(table.GetCount(), 151);
  EXPECT_EQ(table.Lookup("absent"), nullptr);
  int walked = 0;
  table.ForEachEntry([&](HashEntry*) { ++walked; });
  EXPECT_EQ(walked, 151);
  // An entry of the caller's own memory may go in again once the table
  // that held it was emptied.
  KeyEntry own{};
  // This entry is on the stack, so the table links memory it did not allocate. RemoveAll then
  // starts the count anew, and the insert after it returns 1.
  own.key = "own";
  EXPECT_EQ(table.InsertEntry(&own), 152);
  EXPECT_EQ(table.InsertEntry(&own), -1);
  table.RemoveAll();
  EXPECT_EQ(table.InsertEntry(&own), 1);
  EXPECT_EQ(table.Lookup("own"), &own);
}

TEST(HashTableTest, KeysInlineBehindOtherFields) {
  struct Head {
    HashEntry header;
    int32_t count;
    int32_t spare;
    // the key's units follow
  };
  CHashTable table(nullptr, kHashKeyWideNoCase);
  // The offset is counted from the end of the HashEntry header, so the key begins right behind the
  // whole Head, where the copy below puts it.
  table.SetInlineKey(sizeof(Head) - sizeof(HashEntry));
  table.SetEntryLayout(sizeof(Head), 0);
  const char16_t* words[] = {u"Alpha", u"beta", u"ALPHA", u"Gamma", u"alpha", u"BETA"};
  for (const char16_t* w : words) {
    bool added;
    // Counts the zero unit too: "Alpha" needs (5 + 1) x 2 = 12 bytes, the same 12 that is passed
    // for "Delta" further down.
    size_t bytes = (std::char_traits<char16_t>::length(w) + 1) * 2;
    auto* e = reinterpret_cast<Head*>(table.FindOrAdd(w, &added, static_cast<int32_t>(bytes)));
    // Only a new entry gets the text, so the first spelling stays: "ALPHA" and "alpha" raise the
    // count of the entry that reads "Alpha".
    if (added) std::memcpy(e + 1, w, bytes);
    ++e->count;
  }
  EXPECT_EQ(table.GetCount(), 3);
  auto* alpha = reinterpret_cast<Head*>(table.Lookup(u"aLpHa"));
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->count, 3);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(table.KeyOf(&alpha->header))), u"Alpha");
  EXPECT_EQ(reinterpret_cast<Head*>(table.Lookup(u"beta"))->count, 2);
  // Entries linked by hand are hashed by their inline key.
  auto* e = reinterpret_cast<Head*>(table.NewEntry(12));
  // The inline key has to be in place before InsertEntry, which hashes the bytes behind the head.
  std::memcpy(e + 1, u"Delta", 12);
  table.InsertEntry(&e->header);
  EXPECT_EQ(table.Lookup(u"DELTA"), &e->header);
}

TEST(HashTableTest, SharedKeysAreWalkedFromTheNewest) {
  CHashTable table(KeyOfEntry, kHashKeyTextNoCase);
  table.SetEntryLayout(sizeof(KeyEntry), 0);
  const char* spellings[] = {"Smith", "SMITH", "smith"};
  std::vector<KeyEntry*> added;
  for (const char* s : spellings) {
    auto* e = static_cast<KeyEntry*>(table.NewEntry());
    e->key = s;
    table.InsertEntry(e);
    added.push_back(e);
    // Without regard to case the three rounds of fillers are the same 40 keys, so only the first
    // round adds any. With "Smith" that makes 41 entries, enough for the bucket array to grow once
    // before the second spelling is linked. The arena copy is needed because the temporary string
    // ends with the statement.
    for (int i = 0; i < 40; ++i) table.AddIfAbsent(table.AllocCopyString((testsupport::Numbered("x", i) + s).c_str()), nullptr);
  }
  std::vector<HashEntry*> found;
  // InsertEntry allows entries with equal keys, unlike AddIfAbsent. Lookup gives the newest, and
  // LookupNext goes on along the chain and needs the key again to pass over strangers in the same
  // bucket.
  for (HashEntry* e = table.Lookup("smith"); e; e = table.LookupNext(e, "smith")) found.push_back(e);
  EXPECT_EQ(found, (std::vector<HashEntry*>{added[2], added[1], added[0]}));
}

TEST(HashTableTest, IterationOrderIsBucketsAscendingThenNewestFirst) {
  std::vector<std::string> keys;
  // 7919 has no factor in common with 1000, so the products modulo 1000 give each number once:
  // 1000 different keys in mixed order.
  for (int i = 0; i < 1000; ++i) keys.push_back("Entry/" + std::to_string(i * 7919 % 1000) + ".xml");
  CHashTable table(nullptr, kHashKeyTextNoCase);
  for (const std::string& k : keys) table.AddIfAbsent(k.c_str(), nullptr);
  // The documented order, derived independently of the chains.
  uint32_t mask = static_cast<uint32_t>(table.GetBucketCount()) - 1;
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Lower buckets come first, and within a bucket the later insert comes first, since new entries
  // go to the head of their chain.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    uint32_t ba = CHashTable::HashTextNoCase(keys[a].c_str()) & mask;
    uint32_t bb = CHashTable::HashTextNoCase(keys[b].c_str()) & mask;
    return ba != bb ? ba < bb : a > b;
  });
  std::vector<std::string> expected;
  for (size_t i : order) expected.push_back(keys[i]);
  // The expected order is built from the hash and the mask alone, so a chain turned round while
  // the buckets grow would show here.
  EXPECT_EQ(WalkOrder(table), expected);

  // The same inserts give the same order; every walking form agrees.
  CHashTable again(nullptr, kHashKeyTextNoCase);
  for (const std::string& k : keys) again.AddIfAbsent(k.c_str(), nullptr);
  EXPECT_EQ(WalkOrder(again), expected);
  PtrArray array;
  table.CopyToArray(array);
  ASSERT_EQ(array.GetCount(), 1000);
  std::vector<std::string> fromArray, fromNext;
  for (void* e : array) fromArray.push_back(static_cast<const char*>(CHashTable::KeyInField(e)));
  for (HashEntry* e = table.GetFirstEntry(); e; e = table.GetNextEntry(e))
    fromNext.push_back(static_cast<const char*>(CHashTable::KeyInField(e)));
  EXPECT_EQ(fromArray, expected);
  EXPECT_EQ(fromNext, expected);
  auto* firstLong = static_cast<const char*>(CHashTable::KeyInField(
      table.FindFirst([](void* e, void*) -> void* {
        // Names of 11 characters are those with one digit, such as "Entry/7.xml". The walk stops
        // at the first result that is not null and returns it.
        return std::strlen(static_cast<const char*>(CHashTable::KeyInField(e))) == 11 ? e : nullptr;
      }, nullptr)));
  EXPECT_EQ(firstLong, *std::find_if(expected.begin(), expected.end(), [](auto& s) { return s.size() == 11; }));
}

TEST(HashTableTest, IterationOrderOfPackageEntryNamesIsFixed) {
  // The order in which a package's entries are written follows from this
  // walk; it must not change between runs or versions.
  CHashTable table(nullptr, kHashKeyTextNoCase);
  for (const char* name : {"Data.xml", "DataLastSync.xml", "CollaborationInfo.xml", "Pictures/a.jpg",
                           "Pictures/b.png", "Thumbnail.png"})
    table.AddIfAbsent(name, nullptr);
  // The list is written out instead of computed, so a changed hash, bucket count or chain order
  // fails here even if the table stays consistent in itself.
  EXPECT_EQ(WalkOrder(table), (std::vector<std::string>{"DataLastSync.xml", "Pictures/a.jpg", "Pictures/b.png",
                                                        "CollaborationInfo.xml", "Thumbnail.png", "Data.xml"}));
}

TEST(HashTableTest, WalkersMayUnlinkTheEntryTheyAreGiven) {
  CHashTable table(nullptr, kHashKeyText);
  std::vector<std::string> keys;
  for (int i = 0; i < 500; ++i) keys.push_back(std::to_string(i));
  for (const std::string& k : keys) table.AddIfAbsent(k.c_str(), nullptr);
  int visited = 0;
  table.ForEachEntry([&](HashEntry* e) {
    ++visited;
    // The callback unlinks the entry that is being visited, so the walk must not depend on that
    // entry's link afterwards. All 500 are still visited.
    if (std::atoi(static_cast<const char*>(CHashTable::KeyInField(e))) % 3 == 0) table.UnlinkEntry(e);
  });
  EXPECT_EQ(visited, 500);
  // Of the numbers 0 to 499, 167 are multiples of 3 (0 to 498), which leaves 333.
  EXPECT_EQ(table.GetCount(), 500 - 167);
}

TEST(HashTableTest, CopyToArraySortedPutsLargestCountsFirst) {
  struct Counted : HashEntry {
    int32_t count;
    int32_t colour;
  };
  CHashTable table([](const void* e) -> const void* {
    // The key is the colour itself, cast to a pointer value, so no text or separate key memory is
    // needed.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<const Counted*>(e)->colour));
  }, kHashKeyPointer);
  table.SetEntryLayout(sizeof(Counted), 0);
  int32_t uses[][2] = {{0xFF0000, 3}, {0x00FF00, 9}, {0x0000FF, 3}, {0x123456, -1}, {0xABCDEF, 12}, {0x777777, 3}};
  for (auto& u : uses) {
    bool added;
    auto* e = static_cast<Counted*>(table.FindOrAdd(reinterpret_cast<const void*>(static_cast<uintptr_t>(u[0])), &added));
    // The colour is the key that the getter above reads, so it has to be filled in before the next
    // FindOrAdd.
    e->colour = u[0];
    e->count = u[1];
  }
  PtrArray walk, sorted;
  table.CopyToArray(walk);
  // With a null entry in front, the sort must cover the appended part only; comparing the null
  // would read a count from nowhere.
  sorted.Add(nullptr);  // appends after what the array holds
  table.CopyToArraySorted(sorted);
  ASSERT_EQ(sorted.GetCount(), 7);
  EXPECT_EQ(sorted.GetAt(0), nullptr);
  std::vector<int32_t> counts;
  for (int i = 1; i < 7; ++i) counts.push_back(sorted.At<Counted>(i)->count);
  EXPECT_EQ(counts, (std::vector<int32_t>{12, 9, 3, 3, 3, -1}));
  // Equal counts keep the walking order.
  std::vector<void*> threesWalk, threesSorted;
  for (void* e : walk) if (static_cast<Counted*>(e)->count == 3) threesWalk.push_back(e);
  // Position 0 is the null, 1 and 2 hold the counts 12 and 9, so the three equal counts are at 3
  // to 5.
  for (int i = 3; i < 6; ++i) threesSorted.push_back(sorted.GetAt(i));
  EXPECT_EQ(threesSorted, threesWalk);
}

TEST(HashTableTest, ArenaChunksGrowWithTheNewest) {
  CHashTable table(nullptr, kHashKeyText);
  // Sets 40 bytes for an entry and 8 expected extra bytes. The first chunk is the request plus
  // room for 100 of both: 40 + 100 x 48 = 4840.
  table.SetEntryLayout(40, 8);
  table.NewEntry();
  EXPECT_EQ(table.GetChunkCapacity(0), 40 + 100 * (40 + 8));
  while (table.GetChunkCount() == 1) table.NewEntry(4);
  // Index 0 is the newest chunk. It holds the request that did not fit, 40 + 4, plus the size of
  // the chunk before it, 4840, which makes 4884.
  EXPECT_EQ(table.GetChunkCapacity(0), 44 + 4840);
  table.AllocCopy("0123456789", 10);
  void* big = table.AllocEntryBytes(20000);
  // One request larger than any chunk so far follows the same rule: 20000 + 4884 = 24884.
  EXPECT_EQ(table.GetChunkCapacity(0), 20000 + 4884);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 8, 0u);
  // Entries are 8-byte aligned whatever came before them.
  table.AllocCopy("x", 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.NewEntry(1)) % 8, 0u);
}

TEST(HashTableTest, RemoveAllKeepsOneChunkOfTheUsedSize) {
  CHashTable table(KeyOfEntry, kHashKeyText);
  table.SetEntryLayout(sizeof(KeyEntry), 0);
  std::vector<std::string> keys;
  for (int i = 0; i < 5000; ++i) keys.push_back("key-" + std::to_string(i));
  auto fill = [&] {
    for (const std::string& k : keys) {
      bool added;
      auto* e = static_cast<KeyEntry*>(table.FindOrAdd(k.c_str(), &added));
      // The texts go into the arena too, so the merged chunk has to hold entries and copies, and
      // both count toward its size.
      e->key = table.AllocCopyString(k.c_str());
    }
  };
  fill();
  // Must hold before the rest means anything: with a single chunk there would be nothing to merge.
  ASSERT_GT(table.GetChunkCount(), 1);
  int32_t buckets = table.GetBucketCount();
  table.RemoveAll();
  EXPECT_EQ(table.GetCount(), 0);
  // The bucket array keeps its size, so filling the table again does not have to regrow it.
  EXPECT_EQ(table.GetBucketCount(), buckets);
  EXPECT_EQ(table.GetChunkCount(), 1);
  EXPECT_EQ(table.Lookup(keys[0].c_str()), nullptr);
  fill();  // the same contents fit the merged chunk
  EXPECT_EQ(table.GetChunkCount(), 1);
  EXPECT_EQ(table.GetCount(), 5000);
  for (const std::string& k : keys) ASSERT_NE(table.Lookup(k.c_str()), nullptr);
}

TEST(HashTableTest, DetachAndRestoreMoveTheWholeState) {
  CHashTable table(nullptr, kHashKeyText);
  // The key texts are arena copies, so they move along with the entries when the state is
  // detached.
  for (const char* k : {"one", "two", "three"}) table.AddIfAbsent(table.AllocCopyString(k), nullptr);
  CHashTableState holder;
  table.DetachTo(holder);
  EXPECT_EQ(holder.GetCount(), 3);
  // After the detach the table has neither entries nor chunks, but it keeps its key type and can
  // be filled at once.
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.GetChunkCount(), 0);
  EXPECT_EQ(table.Lookup("one"), nullptr);
  table.AddIfAbsent("other", nullptr);  // the emptied table works on its own
  // Restoring replaces, it does not merge: "other" is gone afterwards, and the holder is left
  // empty.
  table.RestoreFrom(holder);
  EXPECT_TRUE(holder.IsEmpty());
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_NE(table.Lookup("two"), nullptr);
  EXPECT_EQ(table.Lookup("other"), nullptr);
  // Restoring an empty holder empties the table.
  table.RestoreFrom(holder);
  EXPECT_EQ(table.GetCount(), 0);
  // A holder that is never restored frees what it holds.
  table.AddIfAbsent(table.AllocCopyString("kept"), nullptr);
  CHashTableState dropped;
  // Nothing is checked after this; the holder's destructor frees the entry and its text when the
  // test ends.
  table.DetachTo(dropped);
}

TEST(HashTableTest, OutsideBufferAsFirstChunk) {
  // Static, so that the memory outlives the table using it, and aligned to 8, which makes buffer +
  // 4 a start that must be refused.
  alignas(8) static char buffer[4096];
  CHashTable table(nullptr, kHashKeyText);
  EXPECT_FALSE(table.AttachChunk(buffer + 4, 1000));  // not aligned
  ASSERT_TRUE(table.AttachChunk(buffer, sizeof buffer));
  EXPECT_FALSE(table.AttachChunk(buffer, sizeof buffer));  // only as the first chunk
  // The chunk keeps 16 bytes of the buffer for its own head, so 4080 are left to hand out.
  EXPECT_EQ(table.GetChunkCapacity(0), 4096 - 16);
  char* copy = table.AllocCopyString("inside");
  EXPECT_TRUE(copy >= buffer && copy < buffer + sizeof buffer);
  // Three hundred entries with their texts need more than the buffer holds, so the arena goes on
  // in chunks of its own.
  for (int i = 0; i < 300; ++i) table.AddIfAbsent(table.AllocCopyString(std::to_string(i).c_str()), nullptr);
  EXPECT_GT(table.GetChunkCount(), 1);
  EXPECT_NE(table.Lookup("299"), nullptr);
  table.ForgetArena();  // frees the own chunks only
  EXPECT_EQ(table.GetChunkCount(), 0);
  EXPECT_EQ(table.GetCount(), 0);
  // The buffer can be attached anew because ForgetArena left the table without chunks; after a
  // mere RemoveAll one chunk would still be there.
  ASSERT_TRUE(table.AttachChunk(buffer, sizeof buffer));
  table.AddIfAbsent(table.AllocCopyString("again"), nullptr);
  // Must not free the attached buffer, which is static memory and does not come from the heap.
  table.Destroy();
}

TEST(HashTableTest, ArenaCopies) {
  CHashTable table(nullptr, kHashKeyWide);
  EXPECT_EQ(table.AllocCopyString(nullptr), nullptr);
  EXPECT_EQ(table.AllocCopyWide(nullptr), nullptr);
  // A single byte puts the arena at an odd address, so that the wide copy after it has to be moved
  // to an even one.
  table.AllocCopy("x", 1);
  char16_t* wide = table.AllocCopyWide(u"w\u00e9");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 2, 0u);
  EXPECT_EQ(std::u16string(wide), u"w\u00e9");
  table.AllocCopy("x", 1);
  char16_t* marked = table.AllocMarkedWide(u"abc");
  // The marker stands one unit before the returned pointer, so the text reads as a normal wide
  // string while code that knows of the marker can look back at it.
  EXPECT_EQ(marked[-1], 0xFFFF);
  EXPECT_EQ(std::u16string(marked), u"abc");
  table.AllocCopy("xyz", 3);
  // Three bytes were taken just before, so without this call the next text would not start at a
  // multiple of 4.
  table.AlignArena();
  char* after = table.AllocCopyString("");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(after) % 4, 0u);
}

TEST(HashTableTest, ArenaCopiesOfPackedTexts) {
  // The length is given because the bytes contain zeros: the marker, E9 00, 20 00 and the zero
  // unit make 7. Built from the bare literal, the string would end after E9.
  const std::string wideForm("\xFF\xE9\x00\x20\x00\x00\x00", 7);
  // The first byte can say how the rest is stored: FE before UTF-8, FF before UTF-16, FD before
  // single bytes that are kept as they are. Without a marker the wide form reads UTF-8 and takes a
  // byte that does not fit as one Latin-1 character.
  struct Case {
    std::string packed;
    const char* bytes;        // AllocCopyPacked
    std::u16string wide;      // AllocWideFromMarked
  } cases[] = {
      {"plain \xE9", "plain \xE9", u"plain \u00e9"},   // unmarked text read as UTF-8: the bad byte as Latin-1
      {"\xFE\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {wideForm, "\xC3\xA9 ", u"\u00e9 "},
      {"\xFD\xFFz", "\xFFz", u"\u00ffz"},
      {"caf\xC3\xA9", "caf\xC3\xA9", u"caf\u00e9"},  // unmarked UTF-8
  };
  CHashTable table(nullptr, kHashKeyText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_STREQ(table.AllocCopyPacked(c.packed.c_str()), c.bytes);
    // Again one odd byte, so the wide form has to align itself.
    table.AllocCopy("x", 1);
    char16_t* wide = table.AllocWideFromMarked(c.packed.c_str());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 2, 0u);
    EXPECT_EQ(std::u16string(wide), c.wide);
  }
  EXPECT_EQ(table.AllocCopyPacked(nullptr), nullptr);
  // Empty packed text gives null, just like a null pointer, but the wide form below tells the two
  // apart and returns an empty string.
  EXPECT_EQ(table.AllocCopyPacked(""), nullptr);
  EXPECT_EQ(table.AllocWideFromMarked(nullptr), nullptr);
  EXPECT_EQ(std::u16string(table.AllocWideFromMarked("")), u"");

  StringSet set;
  const char* stored = set.AddPacked("\xFE\xC3\xA9t\xC3\xA9");
  EXPECT_STREQ(stored, "\xC3\xA9t\xC3\xA9");
  // The same three letters, this time as UTF-16: FF and four units make 9 bytes. Texts are stored
  // in their UTF-8 form, so the different packing still gives the pointer stored first.
  EXPECT_EQ(set.AddPacked(std::string("\xFF\xE9\x00t\x00\xE9\x00\x00\x00", 9).c_str()), stored);
  EXPECT_EQ(set.Add("\xC3\xA9t\xC3\xA9"), stored);
  EXPECT_EQ(set.AddPacked(""), nullptr);
  EXPECT_EQ(set.AddPacked(std::string("\xFF\x00\x00", 3).c_str()), nullptr);
}

TEST(HashTableTest, ManyKeysAgainstAModel) {
  CHashTable table(KeyOfEntry, kHashKeyText);
  table.SetEntryLayout(sizeof(KeyEntry), 0);
  std::map<std::string, intptr_t> model;
  std::mt19937 gen(7);
  for (int step = 0; step < 60000; ++step) {
    // 60000 steps over 20000 names make repeats frequent, so finds, adds and removals of known
    // keys all occur. The fixed seed repeats the same sequence in each run.
    std::string k = testsupport::Numbered("k", gen() % 20000);
    if (gen() % 4 == 0) {
      HashEntry* removed = table.RemoveKey(k.c_str());
      // The model's erase returns how many keys it took out, so this demands that both sides knew
      // the key or neither did.
      EXPECT_EQ(removed != nullptr, model.erase(k) == 1);
    } else {
      bool added;
      auto* e = static_cast<KeyEntry*>(table.FindOrAdd(k.c_str(), &added));
      EXPECT_EQ(added, model.count(k) == 0);
      // The string k ends with this step, so the entry needs a copy that lives as long as the
      // table. A removed key that comes back gets a new entry and a new copy.
      if (added) e->key = table.AllocCopyString(k.c_str());
      e->value = reinterpret_cast<void*>(static_cast<intptr_t>(step));
      model[k] = step;
    }
  }
  EXPECT_EQ(table.GetCount(), static_cast<int32_t>(model.size()));
  for (auto& [k, v] : model) {
    auto* e = static_cast<KeyEntry*>(table.Lookup(k.c_str()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(e->value), v);
  }
  int walked = 0;
  table.ForEachEntry([&](HashEntry*) { ++walked; });
  // The walk follows the chains, while GetCount reads the running total; an entry lost or linked
  // twice would make them differ.
  EXPECT_EQ(walked, table.GetCount());
}

TEST(HashTableTest, StringSetStoresEachTextOnce) {
  StringSet set;
  const char* a = set.Add("alpha");
  EXPECT_STREQ(a, "alpha");
  std::string again = "alpha";
  // An equal text from another buffer gives the pointer stored first, so texts of one set can be
  // compared by address.
  EXPECT_EQ(set.Add(again.c_str()), a);
  EXPECT_NE(set.Add("Alpha"), a);  // exact comparison
  EXPECT_EQ(set.Find("alpha"), a);
  EXPECT_EQ(set.Find("beta"), nullptr);
  EXPECT_EQ(set.Add(nullptr), nullptr);
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.GetBucketCount(), 128);
  EXPECT_EQ(set.GetEntrySize(), 16);

  // Growth of string sets: 128 buckets, then 8 x the bucket count.
  StringSet big;
  std::vector<int32_t> seen;
  for (int i = 0; i < 1100; ++i) {
    big.Add(testsupport::Numbered("s", i).c_str());
    // Notes a bucket count only when it changes. The 128th text makes 1024 buckets and the 1024th
    // makes 8192, so 1100 texts show both steps.
    if (seen.empty() || seen.back() != big.GetBucketCount()) seen.push_back(big.GetBucketCount());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{128, 1024, 8192}));
  for (int i = 0; i < 1100; ++i) EXPECT_STREQ(big.Find(testsupport::Numbered("s", i).c_str()), testsupport::Numbered("s", i).c_str());

  StringSet blind(kHashKeyTextNoCase);
  // Whichever call runs first stores its spelling, and the other gets the same pointer, so the
  // order of evaluation does not matter.
  EXPECT_EQ(blind.Add("ID"), blind.Add("id"));
}

TEST(HashTableTest, WideNameSetGivesFreeVariantsOfTakenNames) {
  WideNameSet names;
  const char16_t* stored = names.Add(u"Photo.jpg");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::u16string(stored), u"Photo.jpg");
  // Null means that the name is taken, so unlike StringSet this set does not return the stored
  // text for a repeat.
  EXPECT_EQ(names.Add(u"PHOTO.JPG"), nullptr);  // ASCII case-blind
  EXPECT_TRUE(names.Contains(u"photo.JPG"));

  struct Case {
    const char16_t* text;
    int32_t counter;
    const char16_t* expected;
    int32_t next;
  } cases[] = {
      {u"Photo.jpg", 0, u"Photo0.jpg", 1},
      {u"Photo.jpg", 1, u"Photo1.jpg", 2},
      {u"Photo.jpg", 0, u"Photo2.jpg", 3},  // 0 and 1 are taken
      {u"dir.v2/readme", 0, u"dir.v2/readme0", 1},
      {u"a\\b.c\\name.tar.gz", 5, u"a\\b.c\\name.tar5.gz", 6},
      {u"noext", 7, u"noext7", 8},
      {u"", 0, u"0", 1},
  };
  // The number goes before the last dot of the file name; in "dir.v2/readme" the only dot belongs
  // to the folder, so it goes at the end. Taken numbers are skipped: from 0, with Photo0 and
  // Photo1 stored, the result is Photo2 and the counter ends at 3. Results are added to the set,
  // so the order of the rows matters.
  for (const Case& c : cases) {
    int32_t counter = c.counter;
    const char16_t* result = names.AddNumbered(c.text, &counter);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::u16string(result), c.expected);
    EXPECT_EQ(counter, c.next);
  }
  // Without a counter the numbers start at 0. The plain "noext" was never added, yet the name is
  // numbered all the same.
  EXPECT_EQ(std::u16string(names.AddNumbered(u"noext", nullptr)), u"noext0");
}

}  // namespace
