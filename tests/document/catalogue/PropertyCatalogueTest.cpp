/*
 * Checks the built-in property tables and the catalogue made from them. The first tests walk the
 * raw rows for bad ids, types and references, then compare them with CCollectionSet::Static(),
 * which holds each collection's definitions by id and by name. Later ones cover lookups, lists,
 * texts, document sets, column layouts, enumeration texts and the planning of grid columns.
 * Document sets from MakeDocumentSet share the built-in definitions with the static set and add
 * their own tags. Some tests change process-wide state, namely the catalogue slot, the settings
 * folder and the family relation texts, so the order of setting and restoring matters there.
 */
#include "document/catalogue/PropertyCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "document/catalogue/PropertyIds.h"
#include "foundation/services/EnumTables.h"
#include "foundation/settings/SettingsStore.h"
#include "support/TestSupport.h"

namespace {

// Folds names so that two that differ only in case count as duplicates. The cast to unsigned char
// is needed because tolower is undefined for negative values other than EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The accepted numbers form two ranges with 522 left out between them, so a row that uses 522
// fails.
bool IsKnownValueType(uint32_t v) { return (v >= 514 && v <= 521) || (v >= 523 && v <= 527); }

// ---------------------------------------------------------------------------
// The whole table set

// The rows themselves: a mistyped id, type word, enumeration or reference
// fails here before any object reads it.
TEST(BuiltInTables, EveryRowIsWellFormed) {
  const CCollectionSet& set = CCollectionSet::Static();
  // These two sets span the whole catalogue, since type ids and element names must be unique among
  // the collections. The sets for row ids and names are made anew for each collection.
  std::set<int32_t> typeIds;
  std::set<std::string> elementNames;
  // Enumerations that belong to object kinds not built yet; any other
  // unknown name is a typing error in a row.
  const std::set<std::string> pendingEnums = {"SpecialSymbol"};
  for (const BuiltInCollection& header : BuiltInCollections()) {
    SCOPED_TRACE(header.pluralElement);
    // insert reports false in second when the value was already there, which is how duplicates are
    // found here and below.
    EXPECT_TRUE(typeIds.insert(header.typeId).second);
    EXPECT_TRUE(elementNames.insert(Lower(header.singularElement)).second);
    std::set<int32_t> ids;
    std::set<std::string> names;
    // A collection's rows come in several parts, some of them shared with other collections. Ids
    // and names must be unique over the parts together, not just within one.
    for (const auto& part : header.parts) {
      for (const PropertyRow& row : part) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ids.insert(row.id).second) << "duplicate id " << row.id;
        EXPECT_TRUE(names.insert(Lower(row.name)).second) << "duplicate name";
        EXPECT_GT(row.id, 0);
        // The bound is exclusive: it is one past the range in which built-in ids may lie.
        EXPECT_LT(row.id, header.builtInBound);
        const uint32_t value = row.type & kTypeValueMask;
        // A plain row carries a value type and may not be a list. Any other row refers to a kind
        // of object, and there the list bit is allowed.
        if (row.type & kTypePlain) {
          EXPECT_TRUE(IsKnownValueType(value)) << std::hex << row.type;
          EXPECT_FALSE(row.type & kTypeList) << std::hex << row.type;
        } else {
          const int32_t kind = static_cast<int32_t>(row.type & kTypeKindMask);
          // Apart from the kind and the list bit, nothing may be set in the value part of a
          // reference.
          EXPECT_FALSE(value & ~(kTypeKindMask | kTypeList)) << std::hex << row.type;
          // A kind is known if it has a collection, or if it is one of the four that stand for a
          // profile or a whole family of objects and have none.
          const bool known = set.GetCollection(kind) != nullptr || kind == kKindPrivacyProfile ||
                             kind == kKindAnyDocObject || kind == kKindAnyDrawObject || kind == kKindAnyNodeObject;
          EXPECT_TRUE(known) << "reference to kind " << kind;
        }
        // An enumeration must name its table, and a row of another type must not name one.
        if (value == kValueEnumeration) {
          ASSERT_NE(row.enumName, nullptr);
          if (!pendingEnums.count(row.enumName)) {
            // Asked through the catalogue and not in the row, so this also shows that the name was
            // resolved to a table.
            EXPECT_NE(set.GetCollection(header.typeId)->GetEnumTable(row.id), nullptr) << row.enumName;
          }
        } else {
          EXPECT_EQ(row.enumName, nullptr);
        }
        if (row.type & kTypeGedcom) {
          // For a GEDCOM row the note holds the keyword, which may contain capital letters only.
          ASSERT_NE(row.note, nullptr);
          EXPECT_TRUE(std::all_of(row.note, row.note + std::strlen(row.note), [](char c) { return std::isupper(c); }));
        }
        // A retired row stays readable so that older data can be taken in, but its value is never
        // written again under that name.
        if (row.type & kTypeRetired) {
          EXPECT_TRUE(row.type & kTypeImport) << "a retired row is read";
          EXPECT_FALSE(row.type & kTypeExport) << "a retired row is never written";
        }
      }
    }
  }
  EXPECT_EQ(typeIds.size(), 30u);
}

// The expected size of one collection, kept apart from the rows so that a row lost or added by
// accident shows up as a difference.
struct CollectionShape {
  int32_t typeId;
  int32_t rows;   // own rows and the shared groups it starts with
  // The highest id in use. It can be well above the number of rows because ids have gaps.
  int32_t maxId;
};

// For individuals, 175 rows spread over ids up to 287. Collections with two zeros have no built-in
// rows at all.
const CollectionShape kShapes[] = {
    {102, 36, 94},  {117, 27, 67},  {200, 175, 287}, {201, 87, 158}, {223, 24, 53}, {202, 34, 79},
    {210, 36, 63},  {217, 30, 67},  {220, 29, 49},   {221, 26, 46},  {222, 26, 46}, {219, 40, 62},
    {218, 0, 0},    {119, 16, 39},  {211, 28, 74},   {212, 26, 62},  {213, 34, 65}, {214, 24, 68},
    {234, 25, 56},  {216, 35, 65},  {230, 29, 71},   {231, 0, 0},    {232, 0, 0},   {235, 20, 51},
    {236, 21, 52},  {110, 4, 16},   {111, 1, 1},     {112, 5, 34},   {113, 4, 43},  {251, 5, 31},
};

// The catalogue built from the rows answers each row by name and by id,
// and the counts per collection are those of the schema.
TEST(BuiltInTables, TheCatalogueHoldsEveryRowByNameAndId) {
  const CCollectionSet& set = CCollectionSet::Static();
  for (const CollectionShape& shape : kShapes) {
    const CCollection* collection = set.GetCollection(shape.typeId);
    ASSERT_NE(collection, nullptr) << shape.typeId;
    SCOPED_TRACE(collection->GetPluralElement());
    int32_t rows = 0, maxId = 0;
    // Ids start at 1, and an unused id gives null, which is a gap and not an error.
    for (int32_t id = 1; id < collection->GetIdCount(); ++id) {
      const CPropertyDef* definition = collection->GetDefinition(id);
      if (!definition) continue;
      ++rows;
      // Ids are visited in rising order, so the last one stored is the highest.
      maxId = id;
      EXPECT_EQ(definition->GetId(), id);
      EXPECT_TRUE(definition->GetIdWord() & kIdHidden) << "built-in rows carry bit 28";
      // Finding the same pointer by name shows that the name index and the id table agree, and
      // that no other row has taken the name.
      EXPECT_EQ(collection->FindDefinitionByName(definition->GetName()), definition) << definition->GetName();
    }
    EXPECT_EQ(rows, shape.rows);
    EXPECT_EQ(maxId, shape.maxId);
    EXPECT_LT(maxId, collection->GetBuiltInBound());
    // The two are equal because the static set has no custom tags. In a document set the id count
    // grows with each tag.
    EXPECT_EQ(collection->GetIdCount(), collection->GetBuiltInBound());
  }
  // The loop above cannot notice a row that never reached the catalogue under its own id. Going
  // from the rows to the definitions closes that gap.
  for (const BuiltInCollection& header : BuiltInCollections())
    for (const auto& part : header.parts)
      for (const PropertyRow& row : part) {
        const CPropertyDef* definition = set.GetCollection(header.typeId)->GetDefinition(row.id);
        ASSERT_NE(definition, nullptr) << row.name;
        EXPECT_STREQ(definition->GetName(), row.name);
        EXPECT_EQ(definition->GetTypeWord(), row.type) << row.name;
      }
}

// A retired row names the row that replaces it; the name must lead to a
// current row, also when it points into the first union or is relative.
TEST(BuiltInTables, EveryRenamedRetiredRowResolvesToACurrentRow) {
  const CCollectionSet& set = CCollectionSet::Static();
  int resolved = 0;
  for (const CCollection& collection : set) {
    for (int32_t id = 1; id < collection.GetIdCount(); ++id) {
      const CPropertyDef* definition = collection.GetDefinition(id);
      // Some retired rows have no note and therefore no replacement. They are passed over.
      if (!definition || !definition->IsRetired() || !definition->GetNote()) continue;
      SCOPED_TRACE(std::string(collection.GetPluralElement()) + " " + definition->GetName());
      const CCollection* where = nullptr;
      // The replacement may lie in another collection than the retired row, so the call also
      // reports through its last argument where it was found.
      const CPropertyDef* target = collection.ResolveReplacement(*definition, set, &where);
      ASSERT_NE(target, nullptr) << definition->GetNote();
      EXPECT_FALSE(target->IsRetired());
      ++resolved;
    }
  }
  // A lower limit, so the test cannot pass by finding no retired rows to resolve.
  EXPECT_GE(resolved, 60);

  const CCollection* families = set.GetCollection(201);
  const CCollection* where = nullptr;
  // The case that leaves its own collection: a retired row of families whose replacement is the
  // date row of the marriages, type 223.
  const CPropertyDef* civilDate = families->FindDefinitionByName("Marriage.civil.date");
  ASSERT_NE(civilDate, nullptr);
  const CPropertyDef* target = families->ResolveReplacement(*civilDate, set, &where);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(where->GetTypeId(), 223);
  EXPECT_EQ(target->GetId(), Props::Marriage::kDate);

  const CCollection* individuals = set.GetCollection(200);
  // The two constants differ in an underscore. The spelling with it is the retired row, and it
  // resolves to the one without within the same collection.
  const CPropertyDef* pregnancy = individuals->GetDefinition(Props::Individual::kBirthPregnancy_length);
  target = individuals->ResolveReplacement(*pregnancy, set, &where);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetId(), Props::Individual::kBirthPregnancyLength);
}

TEST(BuiltInTables, CollectionHeadersFollowTheSchema) {
  const CCollectionSet& set = CCollectionSet::Static();
  const CCollection* first = set.begin();
  EXPECT_EQ(first->GetTypeId(), 102);
  // The iterators are plain pointers into one array, so their difference is the number of
  // collections.
  EXPECT_EQ(set.end() - set.begin(), 30);
  const CCollection* marriages = set.GetCollection(223);
  EXPECT_STREQ(marriages->GetPluralElement(), "Marriages");
  EXPECT_STREQ(marriages->GetSingularDisplayName(), "Union");
  EXPECT_STREQ(set.GetCollection(219)->GetSingularDisplayName(), "Source / Citation");
  // A collection without a display name answers null, not an empty text, so callers have to check.
  EXPECT_EQ(set.GetCollection(117)->GetSingularDisplayName(), nullptr);
  EXPECT_EQ(set.GetCollection(117)->GetFlags(), 0x10u);
  EXPECT_EQ(set.GetCollection(251)->GetFlags(), 0x10u);
  EXPECT_EQ(set.GetCollection(218)->GetGroup(), 5);
  EXPECT_EQ(set.GetCollection(112)->GetGroup(), 3);
  EXPECT_EQ(set.GetCollection(110)->GetGroup(), 1);
  // The default columns are an array without a stored length. An entry with id 0 ends it, as the
  // second entry of type 112 shows.
  const ColumnDef* columns = set.GetCollection(200)->GetDefaultColumns();
  EXPECT_EQ(columns[0].id, 1);
  EXPECT_EQ(columns[0].flags, 0x11000046u);
  const ColumnDef* tagColumns = set.GetCollection(112)->GetDefaultColumns();
  EXPECT_EQ(tagColumns[0].flags, 0x11040046u);
  EXPECT_EQ(tagColumns[1].id, 0);
  EXPECT_EQ(set.GetCollection(999), nullptr);
}

// The same name in two collections is two rows; labels and social entities
// share the label rows, social entities add their contacts.
TEST(BuiltInTables, SharedAndRepeatedNames) {
  const CCollectionSet& set = CCollectionSet::Static();
  // Ids belong to a collection. The same name is 50 in one and 51 in the other, so an id means
  // nothing without its type.
  EXPECT_EQ(set.GetCollection(202)->GetPropertyIdByName("Position.Points"), 50);
  EXPECT_EQ(set.GetCollection(234)->GetPropertyIdByName("Position.Points"), 51);
  const CCollection* labels = set.GetCollection(213);
  const CCollection* entities = set.GetCollection(216);
  // Walks the labels and expects the same id, name and type word among the social entities. The
  // reverse is not required, since those have rows of their own.
  for (int32_t id = 1; id < labels->GetIdCount(); ++id) {
    const CPropertyDef* label = labels->GetDefinition(id);
    if (!label) continue;
    const CPropertyDef* entity = entities->GetDefinition(id);
    ASSERT_NE(entity, nullptr) << label->GetName();
    EXPECT_STREQ(entity->GetName(), label->GetName());
    EXPECT_EQ(entity->GetTypeWord(), label->GetTypeWord());
  }
  // Id 18 is a gap in the labels, and the social entities use it for their contacts. Giving it to
  // a label row would make the two clash.
  EXPECT_EQ(labels->GetDefinition(18), nullptr);
  EXPECT_EQ(entities->GetPropertyIdByName("Contacts"), 18);
  // The without-pictures collections leave out the first three common rows.
  EXPECT_EQ(set.GetCollection(202)->GetDefinition(14), nullptr);
  EXPECT_NE(set.GetCollection(211)->GetDefinition(14), nullptr);
}

// ---------------------------------------------------------------------------
// Lookups

TEST(PropertyCatalogue, LookupsByNameDisregardCase) {
  const CCollectionSet& set = CCollectionSet::Static();
  // Collections are found by the singular element name, in whatever case it is written.
  const CCollection* individuals = set.FindCollectionByName("individual");
  ASSERT_NE(individuals, nullptr);
  EXPECT_EQ(individuals->GetTypeId(), 200);
  EXPECT_EQ(set.FindCollectionByName("global")->GetTypeId(), 102);
  EXPECT_EQ(set.FindCollectionByName("GLOBAL")->GetTypeId(), 102);
  EXPECT_EQ(set.FindCollectionByName("Individuals"), nullptr) << "the singular element name only";
  EXPECT_EQ(set.FindCollectionByName(nullptr), nullptr);
  EXPECT_STREQ(CCollectionSet::ElementNameOfType(223), "Marriage");
  EXPECT_EQ(CCollectionSet::ElementNameOfType(5), nullptr);
  EXPECT_EQ(CCollectionSet::TypeOfElementName("sourcecitation"), 219);
  // 0 stands for no type, for an unknown name as well as for null.
  EXPECT_EQ(CCollectionSet::TypeOfElementName("Nothing"), 0);
  EXPECT_EQ(CCollectionSet::TypeOfElementName(nullptr), 0);

  // Full dotted names are compared without regard to case, at each level of nesting.
  EXPECT_EQ(individuals->GetPropertyIdByName("birth.date"), 145);
  EXPECT_EQ(individuals->GetPropertyIdByName("BIRTH.BAPTISM.DATE"), 155);
  EXPECT_EQ(individuals->GetPropertyIdByName("Nothing.Here"), 0);
  // Takes UTF-16 and has three kinds of answer: the id, 0 for an empty or null name, and -1 for a
  // name that is not found.
  EXPECT_EQ(individuals->FindPropertyId(u"Death.Cause"), 173);
  EXPECT_EQ(individuals->FindPropertyId(u""), 0);
  EXPECT_EQ(individuals->FindPropertyId(nullptr), 0);
  // Callers can tell this from an absent name. The check after it uses U+4E00, whose low byte is
  // 0: a conversion that kept just the low byte would end the name after Birth.
  EXPECT_EQ(individuals->FindPropertyId(u"Nothing"), -1);
  // A character outside Latin-1 never turns into another name.
  EXPECT_EQ(individuals->FindPropertyId(u"Birth\u4E00Date"), -1);
  EXPECT_STREQ(individuals->GetPropertyName(140), "Gender");
  // Id 0 and ids past the end give null instead of reading outside the table.
  EXPECT_EQ(individuals->GetPropertyName(0), nullptr);
  EXPECT_EQ(individuals->GetPropertyName(100000), nullptr);
  EXPECT_EQ(individuals->GetEnumTable(140), Enums::Gender);
  // A date row has no enumeration, so the answer is null.
  EXPECT_EQ(individuals->GetEnumTable(145), nullptr);
  EXPECT_EQ(individuals->GetEnumTable(Props::Individual::kTransgender), Enums::TransgenderDirection);
}

TEST(PropertyCatalogue, NamingNodesPrefixTheirRowsAndHaveNoId) {
  const CCollectionSet& set = CCollectionSet::Static();
  const CCollection* individuals = set.GetCollection(200);
  const CPropertyDef* birth = individuals->FindDefinitionByName("Birth");
  ASSERT_NE(birth, nullptr);
  EXPECT_TRUE(birth->IsGroup());
  // A naming node exists only to hold the first part of longer names. Its id is 0, the same answer
  // as for an unknown name, so FindDefinitionByName is needed to tell the two apart.
  EXPECT_EQ(individuals->GetPropertyIdByName("Birth"), 0);
  EXPECT_NE(individuals->FindDefinitionByName("Display.Flags"), nullptr);
  EXPECT_EQ(individuals->GetPropertyIdByName("Display.Flags.Enable"), 130);
  // Goes through the whole id table, slot 0 included, to show that the node cannot be reached by
  // id.
  for (int32_t id = 0; id < individuals->GetIdCount(); ++id) EXPECT_NE(individuals->GetDefinition(id), birth);
  // A row defined after rows under it takes the naming node's place.
  const CCollection* families = set.GetCollection(201);
  // Row 90 sits below Display.Color, so its name needs a node there before row 91 is defined. Row
  // 91 then has to take over that place and still leave 90 reachable beneath it.
  EXPECT_EQ(families->GetPropertyIdByName("Display.Color"), 91);
  EXPECT_EQ(families->GetPropertyIdByName("Display.Color.Label.Fill"), 90);
}

TEST(PropertyCatalogue, ListsLeaveOutWhatTheirReadersMustNotSee) {
  const CCollectionSet& set = CCollectionSet::Static();
  const CCollection* families = set.GetCollection(201);
  PtrArray builtIn, persistent, enums;
  // The three lists are drawn from the same rows by different rules. The checks below look at what
  // each has to leave out.
  families->ListBuiltIn(builtIn);
  families->ListPersistent(persistent);
  families->ListEnumerations(enums, nullptr, nullptr);
  for (void* item : builtIn) {
    const auto* definition = static_cast<const CPropertyDef*>(item);
    EXPECT_FALSE(definition->IsRetired()) << definition->GetName();
    EXPECT_FALSE(definition->IsGedcomRow()) << definition->GetName();
  }
  for (void* item : persistent) EXPECT_TRUE(static_cast<const CPropertyDef*>(item)->IsPersistent());
  // The retired row is missing from the list but still found in the collection, because reading
  // older data depends on it.
  EXPECT_EQ(CCollection::FindInListByName(builtIn, "marriage.civil.date"), nullptr);
  EXPECT_NE(families->FindDefinitionByName("marriage.civil.date"), nullptr) << "still read";
  EXPECT_NE(CCollection::FindInListByName(builtIn, "unions"), nullptr);
  EXPECT_EQ(CCollection::FindInListByName(builtIn, nullptr), nullptr);
  // Position.Size, Relation and FamilyLine; the retired requested_by is left out.
  EXPECT_EQ(enums.GetCount(), 3);
  // With a filter that takes only the family relation table: the one the
  // Relation row answers now, which an earlier refresh of its texts (another
  // test, or the options) may have replaced.
  PtrArray filtered;
  // The filter gets the table of each enumeration row and decides whether the row is listed.
  // Without a filter, as in the first call, no row is turned down.
  families->ListEnumerations(
      filtered, [](const EnumEntry* table, void*) { return table == GetFamilyRelationTable(); }, nullptr);
  ASSERT_EQ(filtered.GetCount(), 1);
  EXPECT_EQ(static_cast<const CPropertyDef*>(filtered.GetAt(0))->GetId(), 55);
  PtrArray gedcom;
  families->ListByMask(gedcom, kTypeGedcom);
  EXPECT_EQ(gedcom.GetCount(), 2);  // Marriage, CHIL
  TextBuffer names;
  // Writes the names one after another, each with a zero byte behind it. Two names of 14
  // characters make 30 bytes, so the comparison gives the length explicitly and does not stop at
  // the first zero.
  CCollection::DisplayNamesOf(gedcom, names);
  EXPECT_EQ(std::string(names.CStr(), static_cast<size_t>(names.GetLength())),
            std::string("Gedcom Keyword\0Gedcom Keyword\0", 30));
}

TEST(PropertyCatalogue, TextsOfTheRows) {
  const CCollection* individuals = CCollectionSet::Static().GetCollection(200);
  // GEDCOM rows share one display name, and their description is put together from the keyword in
  // the note, here DEAT.
  const CPropertyDef* death = individuals->GetDefinition(168);
  EXPECT_STREQ(death->GetDisplayName(), "Gedcom Keyword");
  EXPECT_STREQ(death->GetDescription(), "Mapping to keyword DEAT");
  EXPECT_STREQ(individuals->GetDefinition(258)->GetDescription(), "Mapping to keyword CAUS");
  // These rows have texts of their own, which take the place of the name.
  EXPECT_STREQ(individuals->GetDisplayName(145), "Date of Birth");
  EXPECT_STREQ(individuals->GetDisplayName(3), "Full Name");
  EXPECT_STREQ(individuals->GetDefinition(140)->GetDescription(), "Gender of the individual (M, F, P or ?)");
  // Rows without a text of their own show their name.
  EXPECT_STREQ(individuals->GetDisplayName(287), "Display.Immigration");
  // A retired row describes itself by the name that replaced it.
  EXPECT_STREQ(individuals->GetDefinition(169)->GetDescription(), "IsDead");
}

// One expectation for DescribeType: a collection, the name of a row in it, and the text that row
// should give.
struct TypeCase {
  int32_t typeId;
  const char* name;
  const char* text;
};

TEST(PropertyCatalogue, DescribeType) {
  const CCollectionSet& set = CCollectionSet::Static();
  // The expected texts begin with a tab because DescribeType puts one in front. A pair of brackets
  // after the kind marks a list, as in Children against Family.
  const TypeCase cases[] = {
      {200, "IsLabel", "\tBoolean: { true, false }"},
      {211, "Display.IsClosed", ""},  // not a row of that collection: skipped below
      {214, "Display.IsClosed", "\tBoolean: { true, false }"},
      {200, "Position", "\tPoint (x,y)"},
      {201, "Position.Points", "\tPoint (x,y)"},
      {200, "Position.BoundaryRect", "\tRectangle"},
      {200, "Birth.Date", "\tDate"},
      {200, "Death.Age", "\tAge"},
      {200, "Name.First", "\tText"},
      {201, "Children.Age", "\tText Numeric"},
      {200, "ID", "\tNumber(s)"},
      {200, "Children", "\tIndividuals [ ]"},
      {200, "Family", "\tFamily"},
      {200, "Birth.Place", "\tPlace"},
      {200, "DependentsUI", "\tObjects [ ]"},
      {217, "Parent", "\tPlace"},
      {235, "Position.Size", "\tEnumeration ObjectSize: { "},
      {200, "Text.Dimension", ""},
      {212, "Display.Vertical", ""},
  };
  for (const TypeCase& c : cases) {
    const CPropertyDef* definition = set.GetCollection(c.typeId)->FindDefinitionByName(c.name);
    if (!definition) continue;
    SCOPED_TRACE(c.name);
    const std::string text = definition->DescribeType(set);
    // For enumerations the table gives just the beginning, since the texts of the rows follow it.
    // For the other types the whole text is compared as well.
    EXPECT_EQ(text.substr(0, std::strlen(c.text)), c.text);
    if (std::strncmp(c.text, "\tEnumeration", 12) != 0) {
      EXPECT_EQ(text, c.text);
    }
  }
  // Enumerations list the texts of their rows up to the first without a key.
  const CPropertyDef* gender = set.GetCollection(200)->GetDefinition(140);
  const std::string text = gender->DescribeType(set);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(text.rfind("\tEnumeration Gender: { ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 2), " }");
  // A comma shows that more than one entry was listed.
  EXPECT_NE(text.find(", "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Document sets

TEST(PropertyCatalogue, DocumentSetsShareBuiltInsAndKeepTheirOwnTags) {
  const CCollectionSet& builtIn = CCollectionSet::Static();
  // Two documents, so that a tag added to one can be looked for in the other and in the static
  // set.
  auto first = CCollectionSet::MakeDocumentSet();
  auto second = CCollectionSet::MakeDocumentSet();
  CCollection* individuals = first->GetCollection(200);
  // Compares pointers, not contents: a document's collection refers to the very definitions of the
  // static set and does not copy them.
  EXPECT_EQ(individuals->GetDefinition(145), builtIn.GetCollection(200)->GetDefinition(145));
  EXPECT_EQ(individuals->FindDefinitionByName("Birth.Date"), builtIn.GetCollection(200)->GetDefinition(145));
  CPropertyDef* tag = individuals->AddCustomTag("Nickname2");
  EXPECT_EQ(tag->GetId(), 288);
  EXPECT_EQ(individuals->FindDefinitionByName("NICKNAME2"), tag);
  // Had the tag gone into shared storage, it would show up here or in the static set.
  EXPECT_EQ(second->GetCollection(200)->FindDefinitionByName("Nickname2"), nullptr);
  EXPECT_EQ(builtIn.GetCollection(200)->FindDefinitionByName("Nickname2"), nullptr);
  // The static id count stays at 288, which is also why a tag in another document can start at 288
  // again.
  EXPECT_EQ(builtIn.GetCollection(200)->GetIdCount(), 288);
  // Re-reading the headers keeps the document's tags and bits.
  individuals->CreateDefaultTagGroup();
  // Takes the header data from the static set once more. The same tag pointer must remain valid,
  // and the mark set just before must not be overwritten by the static flags.
  first->RefreshFromStatic();
  EXPECT_EQ(individuals->FindDefinitionByName("Nickname2"), tag);
  EXPECT_TRUE(individuals->GetFlags() & kCollectionDefaultGroup);
  EXPECT_EQ(individuals->GetGroup(), 0);
  // The set is document object 110 and answers its own value.
  EXPECT_EQ(first->GetTypeCode(), 110);
  first->SetValue(7);
  PropertyValue value;
  // Property 1 of the set is the value given to SetValue, and the call returns 0 when it has
  // answered.
  EXPECT_EQ(first->GetProperty(1, value, 0), 0u);
  EXPECT_EQ(value.GetWord1(), 7);
}

TEST(PropertyCatalogue, ListsOfCollections) {
  auto set = CCollectionSet::MakeDocumentSet();
  PtrArray objects, tagData;
  // The first argument is the group from the collection's header. Group 0 holds the 23 object
  // collections, group 3 holds two others.
  set->ListCollections(0, objects);
  set->ListCollections(3, tagData);
  EXPECT_EQ(objects.GetCount(), 23);
  EXPECT_EQ(tagData.GetCount(), 2);
  PtrArray writer;
  // The writer always gets the same three collections, and an object collection joins them once it
  // has a custom tag. That is why the count goes from 3 to 4 below.
  set->ListWriterCollections(writer);
  EXPECT_EQ(writer.GetCount(), 3);  // Tags, TagData, DialogLayout
  set->GetCollection(217)->AddCustomTag("Parish");
  // Emptied before the second call so that the count covers that call alone.
  writer.RemoveAll();
  set->ListWriterCollections(writer);
  ASSERT_EQ(writer.GetCount(), 4);
  // The object collection comes ahead of the three fixed ones.
  EXPECT_EQ(static_cast<CCollection*>(writer.GetAt(0))->GetTypeId(), 217);
}

// The property values and base classes reach the catalogue through the
// service slot.
TEST(PropertyCatalogue, ServesTheModelThroughItsSlot) {
  // The slot is shared by the whole process. The previous catalogue is kept so that it can be put
  // back at the end, for the tests that follow.
  IPropertyCatalogue* previous = SetPropertyCatalogue(&BuiltInPropertyCatalogue());
  IPropertyCatalogue* catalogue = GetPropertyCatalogue();
  const IPropertyDefinition* gender = catalogue->FindDefinition(200, 140);
  ASSERT_NE(gender, nullptr);
  EXPECT_EQ(gender->GetEnumTable(), Enums::Gender);
  // An unknown id and an unknown collection both give null here, whereas the name of an unknown
  // collection further down is an empty text.
  EXPECT_EQ(catalogue->FindDefinition(200, 9999), nullptr);
  EXPECT_EQ(catalogue->FindDefinition(5, 1), nullptr);
  EXPECT_STREQ(catalogue->GetCollectionName(201), "Families");
  EXPECT_STREQ(catalogue->GetPropertyName(201, 77), "Unions");
  EXPECT_STREQ(catalogue->GetDisplayName(200, 145), "Date of Birth");
  EXPECT_STREQ(catalogue->GetCollectionName(5), "");
  // A reference to any drawn object is stored through the key property.
  EXPECT_TRUE(catalogue->FindDefinition(117, 36)->GetDefinitionFlags() & kDefinitionStoredByKey);
  // Row 143 is the counterpart without the flag, so the check before it cannot pass by the flag
  // being set everywhere.
  EXPECT_FALSE(catalogue->FindDefinition(200, 143)->GetDefinitionFlags() & kDefinitionStoredByKey);
  SetPropertyCatalogue(previous);
}

TEST(PropertyCatalogue, IsKindOfAsksThePrototype) {
  auto set = CCollectionSet::MakeDocumentSet();
  // Without a factory there is no prototype.
  EXPECT_FALSE(set->GetCollection(200)->IsKindOf(262));
}

TEST(PropertyCatalogue, ColumnLayoutsAreKeptPerCollection) {
  testsupport::TempDir dir;
  // The settings folder is global, so the old one is remembered and restored at the end. Layouts
  // are written below a temporary directory in between.
  const std::string previous = GetSettingsFolder();
  SetSettingsFolder(dir.path() + "/user");
  TextBuffer layout, back;
  // Nothing has been written yet, and a missing layout is reported as false.
  EXPECT_FALSE(CCollectionSet::ReadColumnLayout(200, back));
  layout.AssignString("1,70;36,60");
  // Writing returns 0 on success, while reading returns true.
  EXPECT_EQ(CCollectionSet::WriteColumnLayout(200, layout), 0u);
  layout.AssignString("dialog");
  // The dialog layout goes to the same type as the column layout. Both are read back only after
  // both were written, so one overwriting the other would be noticed.
  EXPECT_EQ(CCollectionSet::WriteDialogLayout(200, layout), 0u);
  ASSERT_TRUE(CCollectionSet::ReadColumnLayout(200, back));
  EXPECT_EQ(std::string(back.CStr(), 10), "1,70;36,60");
  ASSERT_TRUE(CCollectionSet::ReadDialogLayout(200, back));
  EXPECT_EQ(std::string(back.CStr(), 6), "dialog");
  EXPECT_FALSE(CCollectionSet::ReadColumnLayout(201, back)) << "another collection has its own";
  // Type 5 has no collection: reading reports false and writing gives a nonzero result.
  EXPECT_FALSE(CCollectionSet::ReadColumnLayout(5, back));
  EXPECT_NE(CCollectionSet::WriteColumnLayout(5, layout), 0u);
  SetSettingsFolder(previous);
}

TEST(PropertyCatalogue, FamilyRelationTextsFollowTheOption) {
  // The definition stays the same throughout, but the table it answers depends on the last
  // refresh.
  const IPropertyDefinition* relation = CCollectionSet::Static().GetCollection(201)->GetDefinition(55);
  // The option switches two rows against each other. With true, liaison has a text and separation
  // has none, and with false it is the other way round.
  RefreshFamilyRelationTexts(true);
  const EnumEntry* table = relation->GetEnumTable();
  EXPECT_STREQ(EnumTextFromId(1, table), "Marriage");
  EXPECT_STREQ(EnumTextFromId(21, table), "Committed (long-term) relationship");
  EXPECT_STRNE(EnumTextFromId(31, table), "") << "liaison is offered";
  EXPECT_EQ(table[1].text, nullptr) << "separation is not offered";
  RefreshFamilyRelationTexts(false);
  // The table has to be asked for again, because a refresh may put a new one in place of the one
  // fetched before.
  table = relation->GetEnumTable();
  EXPECT_STREQ(table[1].text, "Separation in fact");
  // The loop ends at the first row without a key, not at one without a text, because a row that is
  // not offered keeps its key and loses only its text.
  for (const EnumEntry* row = table; row->key; ++row) {
    if (row->id == 31) {
      EXPECT_EQ(row->text, nullptr);
    }
  }
  // Rows are never taken out, so the table keeps its length and each row its position, whichever
  // option is set.
  EXPECT_EQ(EnumTableRowCount(table), EnumTableRowCount(Enums::FamilyRelation));
}

TEST(PropertyCatalogue, EnumeratedValuesAsText) {
  // The enumerated values are looked up by id. The unset value 0 has an empty key, not null.
  EXPECT_STREQ(GenderKeyOf(2), "F");
  EXPECT_STREQ(GenderTextOf(1), "Male");
  EXPECT_STREQ(GenderKeyOf(0), "");
  // The seventh entry counted from zero, compared with the built-in table itself so that the text
  // is not repeated here.
  EXPECT_STREQ(CauseOfDeathRow7Text(), Enums::CauseOfDeath[7].text);
  EXPECT_STREQ(PedigreeLinkTextOf(3), "Adopted Child");
  EXPECT_STREQ(SpecialSymbolTextOf(1), "Multiple Cultures");
  PropertyValue value;
  // Industries are looked up by a stored key text, not by an id. The value may hold that text in
  // either of the two forms tried here.
  value.SetPooledText(std::string_view("Transportation_Logistics"));
  EXPECT_STREQ(IndustryTextOfKey(value), "Transportation (logistics)");
  value.SetText("\xFE" "SOFTWARE");  // UTF-8 behind its marker
  EXPECT_STREQ(IndustryTextOfKey(value), "Software");
  value.SetPooledText(std::string_view("no-such-industry"));
  EXPECT_EQ(IndustryTextOfKey(value), nullptr);
  // A value that holds no text cannot carry a key, so it gives null just like an unknown key.
  value.SetInteger(3);
  EXPECT_EQ(IndustryTextOfKey(value), nullptr);
}

TEST(PropertyCatalogue, TheIndividualsMenuNamesOnlyItsRows) {
  const CCollection* individuals = CCollectionSet::Static().GetCollection(200);
  int entries = 0;
  for (const PropertyMenuSection& section : IndividualPropertyMenu()) {
    // The menu stores bare ids, so a row that is removed or renumbered would leave an entry
    // pointing at nothing.
    for (int32_t id : section.ids) {
      EXPECT_NE(individuals->GetDefinition(id), nullptr) << id;
      ++entries;
    }
  }
  // The total is 65. It has to be changed together with the menu.
  EXPECT_EQ(entries, 11 + 5 + 9 + 16 + 17 + 7);
  // The command number carries the property id: 5145 is 5000 plus 145, on top of the high part.
  EXPECT_EQ(PropertyMenuCommand(145), 0x1000000u + 5145u);
}

// The static set is read from every thread (report workers): its caches
// must never answer one name with another's collection.
TEST(PropertyCatalogue, TheStaticSetAnswersRightFromSeveralThreads) {
  const CCollectionSet& set = CCollectionSet::Static();
  // Both threads count into this, so it has to be atomic. Failures are counted and checked once at
  // the end, after the threads have finished.
  std::atomic<int> wrong{0};
  // The lambda refers to locals of the test by reference, so both threads must be joined before
  // the test returns.
  auto reader = [&](int32_t typeA, const char* nameA, int32_t typeB, const char* nameB) {
    for (int i = 0; i < 20000; ++i) {
      // Alternates between two types on every round, so a remembered last answer is always the
      // wrong one for the next question.
      const bool a = (i & 1) != 0;
      const CCollection* byType = set.GetCollection(a ? typeA : typeB);
      // The lookups by type and by name run side by side, because each could keep its own last
      // result.
      const CCollection* byName = set.FindCollectionByName(a ? nameA : nameB);
      if (!byType || byType->GetTypeId() != (a ? typeA : typeB)) ++wrong;
      if (!byName || byName->GetTypeId() != (a ? typeA : typeB)) ++wrong;
    }
  };
  // The two threads use four different types between them, so an answer that leaks from one to the
  // other does not match and is counted.
  std::thread first(reader, 200, "Individual", 201, "Family");
  std::thread second(reader, 217, "Place", 223, "Marriage");
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(PropertyCatalogue, GridColumnsOfACollection) {
  auto set = CCollectionSet::MakeDocumentSet();
  CCollection& maps = *set->GetCollection(117);
  // Without a column list the plan falls back on the collection's own default columns, and with
  // flags of 0 it also applies the saved layout.
  GridPlan plan = PlanGridColumns(maps, nullptr, 0);
  EXPECT_TRUE(plan.permanentNameTitle);
  EXPECT_TRUE(plan.applySavedLayout);
  ASSERT_EQ(plan.columns.size(), 8u);
  EXPECT_EQ(plan.columns[0].definition->GetId(), 30);
  EXPECT_EQ(plan.columns[0].columnFlags, 0x32000064u);
  EXPECT_EQ(plan.columns[0].title, "Name");
  // The sort mode is derived from the type of the row, not from the column entry.
  EXPECT_EQ(plan.columns[4].sortMode, GridSortMode::Numeric);

  CCollection& individuals = *set->GetCollection(200);
  // Added so that the plan has a custom tag to put behind the configured columns.
  individuals.AddCustomTag("Hobby");
  plan = PlanGridColumns(individuals, nullptr, kGridRowNumbers | kGridCustomStyle | kGridNoPermanentName);
  EXPECT_FALSE(plan.permanentNameTitle);
  // One column for the row numbers, four from the defaults and one for the tag.
  ASSERT_EQ(plan.columns.size(), 1u + 4u + 1u);
  EXPECT_EQ(plan.columns[0].title, "[row#]");
  EXPECT_EQ(plan.columns[0].columnKind, 213);
  EXPECT_EQ(plan.columns[0].columnFlags, 0x10040028u);
  // The key of a tag column is the tag's name with a space in front.
  EXPECT_EQ(plan.columns.back().key, " Hobby");
  EXPECT_EQ(plan.columns.back().columnFlags, 0x32040046u);

  // An unknown id ends the list, and no custom tag follows.
  const ColumnDef columns[] = {{145, 0x46}, {9999, 0x46}, {146, 0x46}, {0, 0}};
  plan = PlanGridColumns(individuals, columns, kGridRowNumbersPlain);
  // Only the row number column and 145 remain. The unknown 9999 stops the walk, so 146 is not
  // reached although it is valid, and the tag Hobby is left out too.
  ASSERT_EQ(plan.columns.size(), 2u);
  // The plain variant of the row number column has a kind of its own, 209 instead of 213.
  EXPECT_EQ(plan.columns[0].columnKind, 209);
  EXPECT_EQ(plan.columns[1].sortMode, GridSortMode::Date);
  EXPECT_EQ(plan.columns[1].title, "Date of Birth");
  // Starts at the third entry, behind the unknown id, so the list is read to its closing zero. The
  // tag would follow in that case, and the flag is what keeps it out, leaving one column.
  plan = PlanGridColumns(individuals, columns + 2, kGridNoCustomTags);
  ASSERT_EQ(plan.columns.size(), 1u);

  // Pairs the name of a row with the sort mode expected for its type.
  struct SortCase {
    const char* name;
    GridSortMode mode;
  };
  // The less obvious cases are here: an age sorts like a date, a list of references by the numbers
  // in its text, and an enumeration as plain text.
  const SortCase sorts[] = {{"Death.Age", GridSortMode::Date}, {"Children", GridSortMode::NumbersInText},
                            {"ID", GridSortMode::Numeric},     {"Name.Last", GridSortMode::Text},
                            {"Gender", GridSortMode::Text},    {"Children.Age", GridSortMode::NumbersInText}};
  for (const SortCase& c : sorts)
    EXPECT_EQ(GridSortModeOf(*individuals.FindDefinitionByName(c.name)), c.mode) << c.name;
}

}  // namespace
