// The interface tables scripts are dispatched through.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "report/ScriptValue.h"
#include "report/TypeLibrary.h"

namespace {

// Folds A to Z only, by adding 32 ('A' 65 becomes 'a' 97), and leaves other bytes alone, so the
// result does not depend on the C locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

TEST(TypeLibrary, EveryTableHasUniqueIdsNamesAndTheWellKnownSlots) {
  ASSERT_TRUE(LoadTypeLibrary());
  EXPECT_TRUE(RegisterTypeLibrary());
  const auto all = AllScriptInterfaces();
  // The loop casts its index to ScriptInterfaceId, so the table must hold one entry per id, in id
  // order.
  ASSERT_EQ(all.size(), static_cast<size_t>(kScriptInterfaceCount));
  std::set<std::string> interfaceNames;
  // Data2 and Data4 are the same for all the interfaces, as checked below, so Data1 has to tell
  // them apart.
  std::set<uint32_t> firstGroups;
  for (size_t i = 0; i < all.size(); ++i) {
    const ScriptInterface& iface = all[i];
    SCOPED_TRACE(iface.name);
    // Compares addresses: the lookups must return the table's own entry and not a copy of it.
    EXPECT_EQ(GetInterfaceTypeInfo(static_cast<ScriptInterfaceId>(i)), &iface);
    EXPECT_TRUE(interfaceNames.insert(iface.name).second);
    EXPECT_TRUE(firstGroups.insert(iface.iid.Data1).second);
    // One tail for the library, the document class and every interface.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(iface.iid.Data4), 8),
              std::string(reinterpret_cast<const char*>(kTypeLibraryId.Data4), 8));
    EXPECT_EQ(iface.iid.Data2, kTypeLibraryId.Data2);
    EXPECT_FALSE(iface.iid == kTypeLibraryId || iface.iid == kDocumentClassId);
    EXPECT_EQ(FindScriptInterface(iface.iid), &iface);
    EXPECT_EQ(FindScriptInterface(Lower(iface.name)), &iface);
    ASSERT_FALSE(iface.members.empty());
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (const ScriptMember& member : iface.members) {
      SCOPED_TRACE(member.name);
      EXPECT_TRUE(ids.insert(member.dispId).second);
      EXPECT_TRUE(names.insert(Lower(member.name)).second);
      EXPECT_NE(member.invoke, 0);
      // Both sides are truth values, so this holds in two directions: _NewEnum has the enumerator
      // id, and no other member has it.
      EXPECT_EQ(std::string(member.name) == "_NewEnum", member.dispId == kDispIdNewEnum);
      EXPECT_EQ(FindMemberById(&iface, member.dispId), &member);
      EXPECT_EQ(FindMemberByName(&iface, Lower(member.name)), &member);
      // The parameter list names as many parameters as the counts say.
      const std::string params = member.params;
      // One more than the commas, with the empty list as 0: "a,[b]" has one comma, so two are
      // listed, and one bracket, so one of them is optional.
      const size_t listed = params.empty() ? 0 : 1 + static_cast<size_t>(std::count(params.begin(), params.end(), ','));
      if (params.find("...") == std::string::npos) {  // a list of any length
        EXPECT_EQ(listed, size_t{member.required} + member.optional) << params;
        EXPECT_EQ(static_cast<size_t>(std::count(params.begin(), params.end(), '[')), size_t{member.optional}) << params;
      }
    }
  }
  // The default members and enumerators the object model relies on.
  const struct {
    ScriptInterfaceId id;
    const char* defaultMember;  // at 0
    bool enumerable;            // _NewEnum at -4
  } slots[] = {
      {ScriptInterfaceId::Object, "_Value", false},
      {ScriptInterfaceId::Objects, "Item", true},
      {ScriptInterfaceId::DataSorter, "Object", true},
      {ScriptInterfaceId::ObjectRepertory, "Object", true},
      {ScriptInterfaceId::ObjectRepertoryEntry, "Object", true},
      {ScriptInterfaceId::StringDictionary, "KeyValue", false},
      {ScriptInterfaceId::NameDictionary, "Lookup", false},
      {ScriptInterfaceId::Date, "ToString", false},
      {ScriptInterfaceId::TimeSpan, "ToString", false},
      {ScriptInterfaceId::Rect, "ToString", false},
  };
  for (const auto& slot : slots) {
    const ScriptInterface* iface = GetInterfaceTypeInfo(slot.id);
    SCOPED_TRACE(iface->name);
    // Stops the test on a missing default member, since the next line reads its name.
    ASSERT_NE(FindMemberById(iface, kDispIdValue), nullptr);
    EXPECT_STREQ(FindMemberById(iface, kDispIdValue)->name, slot.defaultMember);
    EXPECT_EQ(FindMemberById(iface, kDispIdNewEnum) != nullptr, slot.enumerable);
  }
  const ScriptInterface* objects = GetInterfaceTypeInfo(ScriptInterfaceId::Objects);
  // The ids are fixed numbers, and the case of the spelling must not change them.
  EXPECT_EQ(FindMemberByName(objects, std::string_view("SORTBY"))->dispId, 56);
  EXPECT_EQ(FindMemberByName(objects, std::string_view("sortbygender"))->dispId, 57);
  EXPECT_EQ(FindMemberByName(objects, std::string_view("Reverse"))->dispId, 58);
}

TEST(TypeLibrary, LookupIsAsciiCaseBlindOnly) {
  const ScriptInterface* objects = GetInterfaceTypeInfo(ScriptInterfaceId::Objects);
  using namespace std::literals;
  // The sv suffix keeps the full length, so the null after "Item" counts as a fifth character and
  // the name must not match. U+0130 and U+017F are letters that Unicode case rules relate to i and
  // s; here they must stay different.
  const struct {
    std::u16string_view name;
    bool found;
  } cases[] = {
      {u"count"sv, true},    {u"COUNT"sv, true},       {u"CoUnT"sv, true},   {u"Count "sv, false},
      {u"Coun"sv, false},    {u""sv, false},           {u"\u0130tem"sv, false}, {u"Item\0"sv, false},
      {u"c\u00D6unt"sv, false}, {u"_newenum"sv, true}, {u"To\u017Ftring"sv, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindMemberByName(objects, c.name) != nullptr, c.found) << std::string(c.name.begin(), c.name.end());
  EXPECT_EQ(FindScriptInterface(std::string_view("izarqobjects")), objects);
  // A name that merely begins like a known one is not a match.
  EXPECT_EQ(FindScriptInterface(std::string_view("IZarqObjectsX")), nullptr);
  // Both lookups accept a missing table and find nothing in it.
  EXPECT_EQ(FindMemberById(nullptr, 0), nullptr);
  EXPECT_EQ(FindMemberByName(nullptr, std::string_view("Count")), nullptr);
}

}  // namespace
