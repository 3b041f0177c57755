// Scripts reading a generated document through IZarqObject, IZarqObjects,
// tag paths, Nothing and the enumerators.

#include <gtest/gtest.h>

#include <cstring>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "objects/DocumentHooks.h"
#include "report/AutomationObjects.h"
#include "tests/report/ScriptTestObject.h"
#include "tests/support/FakeReportRun.h"
#include "tests/support/GeneratedDocuments.h"

using namespace scripttest;

namespace {

// Runs scripts, and direct Invoke calls, against an object model laid over a generated document,
// and compares what they log or return. The fixture builds the document, then the model that wraps
// its objects, then the script engine, which gets the collections Individuals and Families by
// name; Run passes a script to the engine and hands back its logged lines. Teardown goes the other
// way, because the engine holds references into the model, and the model stops the program if it
// is destroyed while any are left. Locals declared after the fixture are destroyed before it and
// so release their references in time.
struct ModelFixture {
  std::unique_ptr<CGlobal> document;
  std::unique_ptr<ScriptObjectModel> model;
  std::unique_ptr<Fixture> script;

  // The cancel flag reaches only the model here; a test that wants the engine to stop as well
  // passes the same flag to the host. Kind 200 becomes Individuals and kind 201 Families.
  explicit ModelFixture(int individuals = 12, const std::atomic<bool>* cancel = nullptr) {
    InstallDocumentModel();
    document = testsupport::MakeGeneratedDocument(individuals);
    model = std::make_unique<ScriptObjectModel>(*document, cancel);
    script = std::make_unique<Fixture>();
    script->host.AddNamedObject("Individuals", model->NewCollectionOfKind(200));
    script->host.AddNamedObject("Families", model->NewCollectionOfKind(201));
  }
  ~ModelFixture() {
    // The order every report keeps: the engine, then the objects, then the document.
    script.reset();
    model.reset();
    document.reset();
  }
  // Returns the lines of this script alone, since earlier output is cleared first. The log helper
  // is put in front as a line of its own, so reported error lines are one further down than in the
  // text passed. A script error fails the test and is then cleared, so that it is not reported
  // again by the next Run.
  std::vector<std::string> Run(const std::u16string& text) {
    script->Out().lines.clear();
    EXPECT_TRUE(script->Run(u"function log(x) { Out.Log(String(x)); }\n" + text));
    for (const ScriptError& e : script->host.errors) ADD_FAILURE() << Narrow(e.description) << " line " << e.scriptLine;
    script->host.errors.clear();
    return script->Out().lines;
  }
};

// A value factory that records what it was asked to make.
class RecordingFactory final : public IScriptValueFactory {
 public:
  // Records the length of the date text and not the text itself, so tests can check only that a
  // date was asked for.
  ScriptRef NewDate(const char* compact) override { return Made("date " + std::to_string(std::strlen(compact))); }
  ScriptRef NewTimeSpan(const char*) override { return Made("span"); }
  ScriptRef NewRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return Made("rect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b));
  }
  ScriptRef NewRepertory() override { return Made("repertory"); }
  std::vector<std::string> made;

 private:
  // Each request gets a new object, so the caller receives a real object value while the order of
  // requests is kept in made.
  ScriptRef Made(std::string what) {
    made.push_back(std::move(what));
    return ScriptRef::Adopt(new TestObject);
  }
};

// Nothing stands in for a missing object. Count, in any letter case, has id 2; every other name
// tried, even an empty or dotted one, gets id 1.
TEST(AutomationObjects, NothingAnswersEveryNameAndEnumeratesNothing) {
  IScriptObject* nothing = EmptyScriptObject();
  const struct {
    const char16_t* name;
    int32_t id;
  } names[] = {{u"Count", 2}, {u"cOUNT", 2}, {u"Counts", 1}, {u"", 1}, {u"Name.First", 1}, {u"_NewEnum", 1}};
  for (const auto& n : names) {
    int32_t id = 0;
    EXPECT_EQ(nothing->GetIdsOfNames(n.name, id), S_OK);
    EXPECT_EQ(id, n.id) << Narrow(n.name);
  }
  ScriptValue v;
  // Id 2 answers zero, id 1 answers Nothing again and id 0, the default value, is an empty text.
  // That lets a script walk none.Father.Name.Last without an error and print it as an empty
  // string.
  EXPECT_EQ(nothing->Invoke(2, kInvokeGet, {}, &v), S_OK);
  EXPECT_EQ(v.Number(), 0);
  EXPECT_EQ(nothing->Invoke(1, kInvokeGet, {}, &v), S_OK);
  EXPECT_TRUE(IsEmptyScriptObject(v.ObjectValue()));
  EXPECT_EQ(nothing->Invoke(0, kInvokeGet, {}, &v), S_OK);
  EXPECT_EQ(v.GetKind(), ScriptValue::Kind::Text);
  EXPECT_TRUE(v.TextValue().empty());
  EXPECT_EQ(nothing->Invoke(kDispIdNewEnum, kInvokeGet, {}, &v), S_OK);
  // Compared by address: the enumerator is one shared object, which an empty value list also
  // yields below.
  ASSERT_EQ(v.ObjectValue(), EmptyScriptEnumerator());
  std::vector<ScriptValue> got;
  EXPECT_EQ(EmptyScriptEnumerator()->Next(5, got), S_FALSE);
  EXPECT_EQ(EmptyScriptEnumerator()->Skip(1), S_FALSE);
  EXPECT_TRUE(got.empty());
  // A get needs somewhere to put its result, so a null pointer is refused; a put and a method call
  // accept one.
  EXPECT_EQ(nothing->Invoke(7, kInvokeGet, {}, nullptr), E_POINTER);
  EXPECT_EQ(nothing->Invoke(7, kInvokePut, {&v, 1}, nullptr), S_OK);  // a put succeeds and does nothing
  EXPECT_EQ(nothing->Invoke(7, kInvokeMethod, {}, nullptr), S_OK);
  EXPECT_EQ(NewValueEnumerator({}).Get(), EmptyScriptEnumerator());

  ModelFixture f;
  // In a tree of 12 the valid indexes are 0 to 11, so 99, -1 and 12 all give Nothing instead of
  // raising an error.
  EXPECT_EQ(f.Run(u"var none = Individuals(99);\n"
                  u"log(none.Count); log('[' + none.Father.Name.Last + ']'); log('[' + none + ']');\n"
                  u"var n = 0; for (var e = new Enumerator(none); !e.atEnd(); e.moveNext()) n++; log(n);\n"
                  u"log(new VBArray(none).toArray().length);\n"
                  u"log(Individuals(-1).Count + Individuals(12).Count);\n"),
            (std::vector<std::string>{"0", "[]", "[]", "0", "0", "0"}));
}

TEST(AutomationObjects, CollectionsCountEnumerateAndIndex) {
  ModelFixture f;
  // Indexing, Item, ToArray and the enumerator have to lead to the same objects, and the === lines
  // check identity, not just equal names. Individuals(70) and Families(70) are identical because
  // both are Nothing. The number -2147352571 is 0x80020005, a type mismatch, raised for an index
  // that is not a number.
  EXPECT_EQ(f.Run(u"log(Individuals.Count);\n"
                  u"var names = [];\n"
                  u"for (var e = new Enumerator(Individuals); !e.atEnd(); e.moveNext()) names.push(e.item().Name.First);\n"
                  u"log(names.length + ' ' + names[0] + ' ' + names[11]);\n"
                  u"var a = new VBArray(Individuals.ToArray()).toArray();\n"
                  u"log(a.length + ' ' + a[3].Name.First + ' ' + Individuals.ToArray()[3].Name.First);\n"
                  u"log(Individuals.Item(2).Name.First + ' ' + Individuals(2).Name.First + ' ' + Individuals.item(2.0).name.first);\n"
                  u"log(Individuals.Clone().Count + ' ' + Families.Count);\n"
                  u"var a = Individuals(4), b = Individuals.Clone()(4);\n"
                  u"log((a == b) + ' ' + (a === Individuals.ToArray()[4]) + ' ' + (a == Individuals(5)) + ' ' + (Individuals(70) === Families(70)));\n"
                  u"log(Individuals.ToString('Name.First', '-', '|').split('|').length);\n"
                  u"var threw = 'no'; try { Individuals.Item('x'); } catch (e) { threw = e.number == -2147352571; } log(threw);\n"
                  u"try { Individuals.Item(1, 2); } catch (e) { log(e.message); }\n"),
            (std::vector<std::string>{"12", "12 Jean-0 Jean-11", "12 Jean-3 Jean-3", "Jean-2 Jean-2 Jean-2", "12 4",
                                      "true true false true", "12",
                                      "true", "IZarqObjects.Item: Invalid number of parameters (0x8002000E)"}));
}

TEST(AutomationObjects, ReverseAndSortAsStatementsOrValues) {
  ModelFixture f;
  // Collects the report's log lines while the scripts run; the invalid sort keys are looked for
  // there.
  testsupport::FakeReportRun run;
  // Reverse works in place even when merely read as a property, and r shows the same order as the
  // collection. One unknown key leaves the order alone although Name.First is valid, so Jean-11
  // stays first. Names sort as text, with Jean-10 and Jean-11 before Jean-2, which makes Jean-9
  // first after the reversal. The genders join to 1122 instead of adding up to 6.
  EXPECT_EQ(f.Run(u"Individuals.Reverse;\n"
                  u"log(Individuals(0).Name.First);\n"
                  u"Individuals.Reverse();\n"
                  u"log(Individuals(0).Name.First);\n"
                  u"var r = Individuals.Reverse;\n"
                  u"log(r.Count + ' ' + r(0).Name.First + ' ' + Individuals(0).Name.First);\n"
                  u"Individuals.SortBy('NoSuchTag, Name.First');\n"
                  u"log(Individuals(0).Name.First);\n"
                  u"log(typeof Individuals.SortBy('NoSuchTag'));\n"
                  u"Individuals.SortBy('Name.First').Reverse;\n"
                  u"log(Individuals(0).Name.First);\n"
                  u"Individuals.SortByGender;\n"
                  u"log(Individuals(0).Gender + Individuals(5).Gender + Individuals(6).Gender + Individuals(11).Gender);\n"),
            (std::vector<std::string>{"Jean-11", "Jean-0", "12 Jean-11 Jean-11", "Jean-11", "undefined", "Jean-9",
                                      "1122"}));
  // Two invalid keys: one line each in the report's log, naming the tag.
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_NE(Narrow(run.lines[0]).find("NoSuchTag"), std::string::npos) << Narrow(run.lines[0]);
  // The line quotes the whole key list as well, so a report's author can find the call.
  EXPECT_NE(Narrow(run.lines[0]).find("NoSuchTag, Name.First"), std::string::npos);
}

// Works on the collection members directly by id, so that each result code and count can be
// checked without a script in between.
TEST(AutomationObjects, AddUniqueAddAndRemoveRules) {
  ModelFixture f;
  auto& model = *f.model;
  ScriptRef all = model.NewCollectionOfKind(200);
  std::vector<ScriptValue> people;
  for (int i = 0; i < 4; ++i) {
    ScriptValue v;
    // Calling the default member with an index fetches one person as a script value.
    ASSERT_EQ(all->Invoke(kDispIdValue, kInvokeGet, {std::vector<ScriptValue>{ScriptValue::Integer(i)}}, &v), S_OK);
    people.push_back(v);
  }
  // Builds a collection from indexes into people, unwrapping each script value to its document
  // object first. Repeated indexes are kept, so {3, 3} holds the same person twice.
  auto collectionOf = [&](std::initializer_list<int> which) {
    std::vector<IRuntimeObject*> objects;
    for (int i : which) {
      std::vector<IRuntimeObject*> one;
      bool single;
      ScriptValueToObjects(people[static_cast<size_t>(i)], one, single);
      objects.push_back(one.front());
    }
    return ScriptValue::Object(model.NewCollection(objects));
  };
  // Id 6 is a collection's count, unlike Nothing, where the count is id 2.
  auto count = [](const ScriptRef& c) {
    ScriptValue n;
    c->Invoke(6, kInvokeGet, {}, &n);
    return static_cast<int>(n.Number());
  };
  // AddUnique answers an index for a single object but a number of additions for a collection: {0,
  // 2, 3, 3} added to {0, 1} skips 0, adds 2 and 3, skips the second 3, and so answers 2 with a
  // count of 4. An empty value, null or Nothing answers -1 and adds nothing. Add does not look for
  // duplicates, so {0, 0} also brings the count to 4.
  const struct {
    const char* name;
    int32_t member;  // 1 Add, 2 AddUnique, 3 Remove
    ScriptValue argument;
    HRESULT hr;
    int result;  // AddUnique's answer (-2: none looked at)
    int countAfter;
  } cases[] = {
      {"present object: its index", 2, people[1], S_OK, 1, 2},
      {"new object: its index", 2, people[2], S_OK, 2, 3},
      {"collection: how many were new", 2, collectionOf({0, 2, 3, 3}), S_OK, 2, 4},
      {"empty value", 2, ScriptValue(), S_OK, -1, 2},
      {"null", 2, ScriptValue::Null(), S_OK, -1, 2},
      {"Nothing", 2, ScriptValue::Object(ScriptRef(EmptyScriptObject())), S_OK, -1, 2},
      {"a text", 2, ScriptValue::Text(u"Jean-0"), DISP_E_TYPEMISMATCH, -2, 2},
      {"a number", 1, ScriptValue::Integer(3), DISP_E_TYPEMISMATCH, -2, 2},
      {"an array", 3, ScriptValue::Array({people[0]}), DISP_E_TYPEMISMATCH, -2, 2},
      {"a plain script object", 1, ScriptValue::Foreign(), DISP_E_TYPEMISMATCH, -2, 2},
      {"another program object", 1, ScriptValue::Object(ScriptRef::Adopt(new TestObject)), DISP_E_TYPEMISMATCH, -2, 2},
      {"Add a present object again", 1, people[0], S_OK, -2, 3},
      {"Add a collection whole", 1, collectionOf({0, 0}), S_OK, -2, 4},
      {"Add Nothing", 1, ScriptValue::Object(ScriptRef(EmptyScriptObject())), S_OK, -2, 2},
      {"Remove every occurrence", 3, people[0], S_OK, -2, 1},
      {"Remove a collection's items", 3, collectionOf({0, 1}), S_OK, -2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRef collection = Narrow(u"x").empty() ? ScriptRef() : model.NewCollection({});
    // Every case starts from {0, 1}.
    collection = collectionOf({0, 1}).ObjectRef();
    ScriptValue result;
    EXPECT_EQ(collection->Invoke(c.member, kInvokeMethod, {&c.argument, 1}, &result), c.hr);
    if (c.result != -2) {
      EXPECT_EQ(result.Number(), c.result);
    }
    // Checked for refused arguments too: after a type mismatch the count is still 2.
    EXPECT_EQ(count(collection), c.countAfter);
  }
  // From a script a type mismatch is an error the script can catch.
  EXPECT_EQ(f.Run(u"var c = Individuals.Clone();\n"
                  u"try { c.AddUnique('Jean-0'); } catch (e) { log(e.number == -2147352571); }\n"
                  u"log(c.Count + ' ' + c.AddUnique(c(3)) + ' ' + c.AddUnique(undefined) + ' ' + c.Count);\n"),
            (std::vector<std::string>{"true", "12 3 -1 12"}));
}

TEST(AutomationObjects, PropertyValuesBecomeScriptValuesByKind) {
  ModelFixture f;
  RecordingFactory factory;
  auto& model = *f.model;
  auto* person = static_cast<IRuntimeObject*>(nullptr);
  {
    PtrArray people;
    f.document->GetObjectsOfType(people, 200);
    person = static_cast<IRuntimeObject*>(people.GetAt(0));
  }
  // The lists are declared before the property values that receive their addresses, so they
  // outlive them.
  PtrArray emptyList, twoPeople;
  twoPeople.Add(person);
  twoPeople.Add(person);
  RECT rect{1, 2, 3, 4};
  PropertyValue empty, integer, boolean, nullObject, object, listEmpty, listTwo, text, rectangle;
  integer.SetInteger(-7);
  boolean.SetBool(true);
  nullObject.SetObject(nullptr);
  object.SetObject(person);
  listEmpty.SetList(&emptyList);
  listTwo.SetList(&twoPeople);
  text.SetPooledText(std::string_view("plain"));
  rectangle.SetRect(rect);
  // An empty value, a null object and an empty list all become Nothing, so a script can go on
  // along a path without testing for null. A null text means that the wording is not checked.
  const struct {
    const char* name;
    PropertyValue* value;
    ScriptValue::Kind kind;
    const char* text;  // text form, or what the object is
  } cases[] = {
      {"empty", &empty, ScriptValue::Kind::Object, "Nothing"},
      {"integer", &integer, ScriptValue::Kind::Integer, "-7"},
      {"boolean", &boolean, ScriptValue::Kind::Boolean, "True"},
      {"no object", &nullObject, ScriptValue::Kind::Object, "Nothing"},
      {"object", &object, ScriptValue::Kind::Object, "object"},
      {"empty list", &listEmpty, ScriptValue::Kind::Object, "Nothing"},
      {"list", &listTwo, ScriptValue::Kind::Object, "object"},
      {"text", &text, ScriptValue::Kind::Text, "plain"},
      {"rectangle without factory", &rectangle, ScriptValue::Kind::Text, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before a factory is set, which is why the rectangle comes out as text here.
    const ScriptValue v = model.ToScriptValue(*c.value);
    EXPECT_EQ(v.GetKind(), c.kind);
    std::u16string t;
    if (c.kind != ScriptValue::Kind::Object) {
      ASSERT_TRUE(v.ToText(t));
      if (c.text) {
        EXPECT_EQ(Narrow(t), c.text);
      }
    } else if (std::string(c.text) == "Nothing") {
      EXPECT_TRUE(IsEmptyScriptObject(v.ObjectValue()));
    } else {
      // An object that is neither null nor the shared Nothing is enough; which object it is stays
      // unchecked.
      EXPECT_FALSE(IsEmptyScriptObject(v.ObjectValue()));
      EXPECT_NE(v.ObjectValue(), nullptr);
    }
  }
  // With the run's factory, rectangles and dates become its objects.
  model.SetValueFactory(&factory);
  EXPECT_TRUE(model.ToScriptValue(rectangle).IsObject());
  PropertyValue noRect;
  // Marks the value as a rectangle without giving coordinates; the factory is expected to be asked
  // for 0 0 0 0.
  noRect.SetKindWord(kPvRect);
  model.ToScriptValue(noRect);
  EXPECT_EQ(f.Run(u"log(typeof Individuals(0).Birth.Date); log(typeof Individuals(0).Session);"),
            (std::vector<std::string>{"function", "function"}));
  // Four requests in call order: the two direct conversions, then the date and the session read by
  // the script.
  EXPECT_EQ(factory.made.size(), 4u);
  EXPECT_EQ(factory.made[0], "rect 1 2 3 4");
  EXPECT_EQ(factory.made[1], "rect 0 0 0 0");
  EXPECT_EQ(factory.made[2].rfind("date ", 0), 0u);
  EXPECT_EQ(factory.made[3], "repertory");
}

TEST(AutomationObjects, TagsPathsAndMembersOfAnObject) {
  ModelFixture f;
  testsupport::FakeReportRun run;
  // The address that the hyperlinks below must point to.
  run.href = "people/I1.htm";
  std::vector<std::u16string> hrefs;
  // Assigning Href in a script ends up in this callback. It refers to hrefs, which must therefore
  // stay alive while scripts run.
  f.model->SetHrefSetter([&](IRuntimeObject&, const std::u16string& href) { hrefs.push_back(href); });
  // Names match in any letter case. An unknown tag raises 0x80020003, member not found, through
  // TagValue but is plain undefined as a property. Link texts are escaped, including the
  // placeholder for the absent middle name. FindFamilies answers 0x80004001, not implemented, and
  // FindMate refuses a person as its argument with a type mismatch.
  EXPECT_EQ(f.Run(u"var p = Individuals(0);\n"
                  u"log(p + '|' + p.Class + '|' + p.NAME.first + '|' + p.TagValue('Name.Last'));\n"
                  u"log(Individuals(1).Birth.Place + '|' + Individuals(1).Birth.Place.Name);\n"
                  u"try { p.TagValue('NoSuchTag'); } catch (e) { log(e.number == -2147352573); }\n"
                  u"log(p.NoSuchTag === undefined);\n"
                  u"log(p.ToHtmlHyperlink('Name.Last', 'class=\"x\"'));\n"
                  u"log(Individuals.ToHtmlHyperlinksNN('Name.Middle', '', ' / ').split(' / ')[0]);\n"
                  u"try { p.FindFamilies(); } catch (e) { log(e.number == -2147467263); }\n"
                  u"try { p.FindMate(p); } catch (e) { log(e.number == -2147352571); }\n"
                  u"p.Href = 'other.htm';\n"),
            (std::vector<std::string>{"Jean-0 Martin & Fils|Individuals|Jean-0|Martin & Fils", "Bristol|Bristol",
                                      "true", "true",
                                      "<a href=\"people/I1.htm\" class=\"x\">Martin &amp; Fils</a>",
                                      "<a href=\"people/I1.htm\">&lt;NoName&gt;</a>", "true", "true"}));
  EXPECT_EQ(hrefs, std::vector<std::u16string>{u"other.htm"});
}

TEST(AutomationObjects, TextsKeepEveryUnitBothWays) {
  ModelFixture f;
  PtrArray people;
  f.document->GetObjectsOfType(people, 200);
  // Cast in two steps: the array's pointer is read as IRuntimeObject, as elsewhere here, and only
  // then taken down to the derived class, so that any offset between base and derived is applied.
  auto* person = static_cast<CDocObject*>(static_cast<IRuntimeObject*>(people.GetAt(0)));
  // Latin, CJK, an emoji (a surrogate pair) and an unpaired surrogate.
  person->SetPropertyTextMarked(Props::Individual::kNameFirst, "Kraków 北京 \xF0\x9F\x98\x80");
  // Length counts UTF-16 units: six for the first word, a space, two characters, a space and a
  // surrogate pair make 12. Index 4 is the accented letter, f3, and index 10 the pair's first
  // half, d83d.
  EXPECT_EQ(f.Run(u"var n = Individuals(0).Name.First;\n"
                  u"log(n.length + ' ' + n.charCodeAt(4).toString(16) + ' ' + n.charCodeAt(10).toString(16) + ' ' + n);\n"
                  u"log(Individuals.ToString('Name.First', '', '|').split('|')[0] == n);\n"
                  u"Out.Log('\\uD800x'.length);\n"),
            (std::vector<std::string>{"12 f3 d83d Kraków 北京 😀", "true", "2"}));
}

TEST(AutomationObjects, YCoordinatesFollowTheScriptingSign) {
  ModelFixture f;
  PtrArray people;
  f.document->GetObjectsOfType(people, 200);
  static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(people.GetAt(0)))->SetPosition(30, 40);
  // The sign is global state, so it is saved here and put back before the checks that could end
  // the test early.
  const int32_t before = GetAxisYSign();
  std::vector<std::string> seen;
  for (int32_t sign : {-1, 1}) {
    SetAxisYSign(sign);
    const auto lines = f.Run(u"log(Individuals(0).Position.x + ' ' + Individuals(0).Position.y);");
    seen.insert(seen.end(), lines.begin(), lines.end());
  }
  SetAxisYSign(before);
  ASSERT_EQ(seen.size(), 2u);
  // The first three characters are x and a space, and the rest is y. The test does not fix which
  // sign gives the negative value, only that the two are opposites, such as 40 and -40.
  EXPECT_EQ(seen[0].substr(0, 3), "30 ");
  // Only y turns with the sign.
  EXPECT_EQ(seen[0].substr(3), seen[1].substr(3)[0] == '-' ? seen[1].substr(4) : "-" + seen[1].substr(3));
}

// A list read from a tag differs from a collection: an index past its end gives null instead of
// Nothing, and its text form is a hint to convert it. Names count from 0, so the mate I8 is
// Jean-7. The script searches for Jean-0 by name and does not rely on the order.
TEST(AutomationObjects, ListTagsAndFindMate) {
  ModelFixture f;
  // Family F1: parents I1 and I8, child I15 (wrapped to I3 in a tree of 12).
  EXPECT_EQ(f.Run(u"var fam = Families(0);\n"
                  u"var dad = null; for (var i = 0; i < Individuals.Count; i++) if (Individuals(i).Name.First == 'Jean-0') dad = Individuals(i);\n"
                  u"var list = dad.Families;\n"
                  u"log(list.Count + ' ' + (list(0).Class) + ' ' + list(5) + ' ' + list.ToZarqCollection().Count);\n"
                  u"log(list);\n"
                  u"log(dad.FindMate(fam).Name.First);\n"
                  u"log(new VBArray(list.ToArray()).toArray().length);\n"),
            (std::vector<std::string>{"1 Families null 1", "[Use ToZarqCollection to convert the 1 objects into a collection]",
                                      "Jean-7", "1"}));
}

TEST(AutomationObjects, CancelledReportStopsScriptsWithAbort) {
  std::atomic<bool> cancel{false};
  ModelFixture f(12, &cancel);
  // The same flag goes to the engine, so that both the model's objects and the running script see
  // the cancellation.
  f.script->host.SetCancelFlag(&cancel);
  ScriptRef collection = f.model->NewCollectionOfKind(200);
  ScriptValue first;
  ASSERT_EQ(collection->Invoke(kDispIdValue, kInvokeGet, {std::vector<ScriptValue>{ScriptValue::Integer(0)}}, &first), S_OK);
  IScriptObject* person = first.ObjectValue();
  int32_t id = 0;
  ASSERT_EQ(person->GetIdsOfNames(u"Name.First", id), S_OK);
  EXPECT_EQ(id, 0x10000000 + 51);  // a property's id is the bit plus its number
  cancel = true;
  ScriptValue v;
  // A cancelled report refuses property reads and the default value alike, even on an object
  // obtained earlier.
  EXPECT_EQ(person->Invoke(id, kInvokeGet, {}, &v), E_ABORT);
  EXPECT_EQ(person->Invoke(0, kInvokeGet, {}, &v), E_ABORT);
  cancel = false;
  // Sets the flag from inside the running script, between its two log lines; only the first may
  // appear.
  f.script->Out().call = [&] { cancel = true; };
  f.script->Out().lines.clear();
  // Calls the engine directly because the fixture's Run expects success, and for the same reason
  // the lines had to be cleared by hand.
  EXPECT_FALSE(f.script->Run(u"Out.Log(Individuals(0).Name.First);\nOut.Call();\nOut.Log(Individuals(0).Name.First);"));
  EXPECT_EQ(f.script->Out().lines, std::vector<std::string>{"Jean-0"});
  // An abort is not recorded as a script error.
  EXPECT_TRUE(f.script->host.errors.empty());
}

TEST(AutomationObjectsDeathTest, ObjectsGoingWhileAScriptHoldsThemStopTheProgram) {
  // Runs the dying part in a freshly started copy of the test program, since forking with other
  // threads alive is unreliable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ModelFixture f;
        ScriptValue item;
        ScriptRef all = f.model->NewCollectionOfKind(200);
        all->Invoke(kDispIdValue, kInvokeGet, {std::vector<ScriptValue>{ScriptValue::Integer(0)}}, &item);
        f.script->host.AddNamedObject("i", item.ObjectRef());
        item = ScriptValue();
        f.model.reset();  // wrong order: the host still holds one
      },
      "destroyed while a script still holds 1 of them");
}

TEST(AutomationObjects, TheEngineLetsGoOfEveryObjectBeforeTheDocumentGoes) {
  ModelFixture f;
  int64_t during = 0;
  // Counts references while the script's array still holds its three objects.
  f.script->Out().call = [&] { during = f.model->ReferencesHeld(); };
  f.Run(u"var keep = [Individuals(0), Individuals(1), Individuals(1).Birth.Place];\nOut.Call();");
  // A lower bound, because the engine may hold temporary references besides the three kept ones.
  EXPECT_GE(during, 3);
  // A loop item held as a named object stays referenced until the host goes.
  ScriptValue item;
  ScriptRef all = f.model->NewCollectionOfKind(200);
  all->Invoke(kDispIdValue, kInvokeGet, {std::vector<ScriptValue>{ScriptValue::Integer(0)}}, &item);
  f.script->host.AddNamedObject("i", item.ObjectRef());
  // Drops the local reference, which leaves the host as the item's only holder.
  item = ScriptValue();
  EXPECT_EQ(f.Run(u"log(i.Name.First);"), std::vector<std::string>{"Jean-0"});
  // The first script's objects have been let go, and the collection still in scope is not part of
  // this count.
  EXPECT_EQ(f.model->ReferencesHeld(), 1);
  // Only the engine goes; the model must stay alive so that its count can be read afterwards.
  f.script.reset();
  EXPECT_EQ(f.model->ReferencesHeld(), 0);
  EXPECT_EQ(LiveScriptBindings(), 0);
}

}  // namespace
