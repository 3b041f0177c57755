// Tag names: the check's three answers and the repair, byte by byte for
// ASCII and one '_' per character beyond it.

#include "document/catalogue/TagNames.h"

#include <gtest/gtest.h>

namespace {

TEST(TagNames, Check) {
  struct Case {
    const char* name;
    uint32_t result;
  } cases[] = {
      {"_a.1", 0},
      {"Birth.Place_2", 0},
      {nullptr, kTagNameEmpty},
      {"", kTagNameEmpty},
      {"1abc", kTagNameAlphaStart},
      {".a", kTagNameAlphaStart},
      {"a-b", kTagNameAlphaNumeric},
      {"a b", kTagNameAlphaNumeric},
      {"caf\xC3\xA9", kTagNameAlphaNumeric},
      {"\xC3\xA9t\xC3\xA9", kTagNameAlphaStart},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckTagName(c.name), c.result) << (c.name ? c.name : "(null)");
}

TEST(TagNames, Repair) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1st-place", "_st_place"},
      {"_a.b", "_a.b"},
      {"caf\xC3\xA9 au lait", "caf__au_lait"},
      {"\xE2\x82\xAC" "price", "_price"},           // a three-byte character is one '_'
      {"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "a__"},  // two characters, two '_'
      {"", "_"},
  };
  for (const Case& c : cases) {
    std::string name = c.in;
    MakeTagName(name);
    EXPECT_EQ(name, c.out) << c.in;
    EXPECT_EQ(CheckTagName(name.c_str()), 0u) << name;
  }
}

}  // namespace
