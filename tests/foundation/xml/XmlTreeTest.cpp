// Queries, editing, copies, removal, ordering and counting on the XML tree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlIdIndex.h"
#include "foundation/xml/XmlWriter.h"
#include "support/XmlNodes.h"

namespace {

using testsupport::Compact;
using testsupport::Value;

// Parses a copy of the text held by the document, so a temporary string may be passed. The
// assertion leaves this helper alone, not the calling test, and it requires the function to return
// void.
void Parse(XmlDocument& doc, const std::string& text) {
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  ErrorInfo errors;
  ASSERT_EQ(doc.Parse(errors), 0u) << text;
}

// The root has attributes that compete with its elements: Name with the Name element, and
// Birth.Date with the Date inside Birth. The results show which one a path reaches.
TEST(XmlTreeTest, DottedPaths) {
  XmlDocument doc;
  Parse(doc,
        "<Root Name='attr' Birth.Date='dotted attr'>"
        "<Name>element</Name><Birth Place='P'><Date>1900</Date><Place>child wins</Place></Birth>"
        "<Items><Item ID='a'/><Item ID='b'/></Items></Root>");
  const XmlNode* root = doc.Root();
  struct Case {
    const char* path;
    const char* value;
  };
  const Case cases[] = {
      {"Name", "element"},              // element before attribute
      {"name", "element"},              // names compare without regard to case
      {"Birth.Date", "1900"},
      {"BIRTH.place", "child wins"},    // the last segment: elements first
      {"Items.Item.ID", "a"},           // first match wins
      {"Nothing.Date", "<null>"},       // no such element, no such attribute
      {"Missing", "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(root->FindPath(c.path)), c.value) << c.path;
  // When a segment finds no element, the rest is an attribute of the start.
  XmlDocument other;
  Parse(other, "<Root Birth.Date='dotted attr' Plain='p'><Other/></Root>");
  // There is no Birth element here, so the whole of "Birth.Date" is looked up as one attribute
  // name.
  EXPECT_EQ(Value(other.Root()->FindPath("Birth.Date")), "dotted attr");
  EXPECT_EQ(Value(other.Root()->FindPath("Plain")), "p");
  // Other is found, so Plain is sought there and the search does not fall back to the attribute of
  // the same name on the root.
  EXPECT_EQ(other.Root()->FindPath("Other.Plain"), nullptr);

  // FindNextSameName starts behind the node itself, so from the first Item it reaches the second.
  EXPECT_EQ(Value(root->FindChild("Items")->firstChild->FindNextSameName()->FindAttribute("ID")), "b");
  EXPECT_STREQ(root->GetPathValueOrEmpty("Nothing"), "");
  // Items exists but has no value, and this form treats that as nothing found. GetPathValueOr
  // below gives its fallback for the same reason.
  EXPECT_EQ(root->GetPathValueNonEmpty("Items"), nullptr);
  EXPECT_TRUE(root->ChildValueIs("Name", "element"));
  // Names are compared without regard to case, but values here are compared exactly.
  EXPECT_FALSE(root->ChildValueIs("Name", "Element"));
  EXPECT_EQ(root->FindChildExact("name"), nullptr);
  EXPECT_EQ(root->FindChildExact("Name"), root->FindChild("name"));
  EXPECT_STREQ(root->GetPathValueOr("Items", "none"), "none");
  EXPECT_STREQ(root->GetPathValueOr("Birth.Date", "none"), "1900");
}

// Names are folded byte by byte through a table of 256 entries read as Windows-1252, so accents,
// typographic quotes and dashes match their plain forms.
TEST(XmlTreeTest, NameFolding) {
  EXPECT_TRUE(XmlNamesEqual("Hello", "hELLO"));
  EXPECT_TRUE(XmlNamesEqual("\xC9lan", "elan"));         // Windows-1252 accents
  EXPECT_TRUE(XmlNamesEqual("na\xEFve", "naive"));
  EXPECT_TRUE(XmlNamesEqual("it`s", "it's"));
  EXPECT_TRUE(XmlNamesEqual("\x93q\x94", "\"q\""));
  // The literal is split because a hexadecimal escape takes in each hex digit that follows, and
  // the b would become part of it.
  EXPECT_TRUE(XmlNamesEqual("a\x96" "b", "a-b"));
  EXPECT_FALSE(XmlNamesEqual("ab", "abc"));
  EXPECT_FALSE(XmlNamesEqual("a_b", "a-b"));
  EXPECT_EQ(kXmlNameFold[static_cast<unsigned char>('Q')], 'q');
  // One byte folds to one byte, so the sharp s cannot become two letters and folds to b.
  EXPECT_EQ(kXmlNameFold[0xDF], 'b');
}

TEST(XmlTreeTest, NumbersAndAttributes) {
  XmlDocument doc;
  Parse(doc, "<R Dec='12' Hex='0x1F' Neg='-3' Bad='12abc' Empty=''><Version> 7 </Version>"
             "<Flag>true</Flag><A ID='Ab'/><A ID='cd'/></R>");
  const XmlNode* r = doc.Root();
  EXPECT_EQ(r->GetPathInteger("Dec"), 12);
  EXPECT_EQ(r->GetPathInteger("Hex"), 31);
  EXPECT_EQ(r->GetPathInteger("Neg"), -3);
  EXPECT_EQ(r->GetPathInteger("Version"), 7);
  // Text that is not wholly a number gives -1, while an empty or absent value gives 0. A caller
  // that must tell these from real numbers uses GetPathIntegerOr, which gives its default for the
  // bad and the empty one alike.
  EXPECT_EQ(r->GetPathInteger("Bad"), -1);
  EXPECT_EQ(r->GetPathInteger("Empty"), 0);
  EXPECT_EQ(r->GetPathInteger("Absent"), 0);
  EXPECT_EQ(r->GetPathIntegerOr("Bad", 5), 5);
  EXPECT_EQ(r->GetPathIntegerOr("Empty", 5), 5);
  EXPECT_EQ(r->GetPathIntegerOr("Hex", 5), 31);
  EXPECT_TRUE(r->ChildIsTrue("Flag"));
  const char* out = "untouched";
  // The result says whether the attribute exists, but the variable is written only when the value
  // is not empty. A default set beforehand therefore survives an empty attribute, even though the
  // call returns true.
  EXPECT_TRUE(r->GetAttributeInto("Empty", &out));
  EXPECT_STREQ(out, "untouched");
  EXPECT_TRUE(r->GetAttributeInto("Dec", &out));
  EXPECT_STREQ(out, "12");
  EXPECT_FALSE(r->GetAttributeInto("Absent", &out));
  const XmlNode* first = r->FindChild("A");
  // The search begins with the node itself, not with its next sibling, and ID values are compared
  // without regard to case.
  EXPECT_EQ(first->FindSiblingById("AB"), first);
  EXPECT_EQ(first->FindSiblingById("CD"), first->next);
  EXPECT_EQ(first->FindSiblingById("x"), nullptr);
  EXPECT_TRUE(first->HasId("ab"));
}

TEST(XmlTreeTest, EditingMarksTheChangedChain) {
  XmlDocument doc;
  Parse(doc, "<R><S><T/></S><U/></R>");
  XmlNode* t = doc.Root()->FindPath("S.T");
  XmlNode* u = doc.Root()->FindChild("U");
  // The mark goes from the element up through its ancestors, so a walk from the root can find the
  // change; the sibling U stays unmarked. ClearModified works the other way and clears the whole
  // tree below the node, attributes included.
  doc.NewAttribute(t, "a", "1");
  EXPECT_TRUE(t->IsModified());
  EXPECT_TRUE(t->parent->IsModified());
  EXPECT_TRUE(doc.Root()->IsModified());
  EXPECT_FALSE(u->IsModified());
  doc.Root()->ClearModified();
  EXPECT_FALSE(t->IsModified());
  EXPECT_FALSE(t->firstAttribute->IsModified());

  // Setting a value to what it is changes nothing.
  doc.SetAttribute(t, "a", "1");
  EXPECT_FALSE(doc.Root()->IsModified());
  doc.SetAttribute(t, "A", "2");  // found without regard to case
  // The value was replaced in place: "A" matched "a", so no second attribute was made.
  EXPECT_EQ(t->CountAttributes(), 1);
  EXPECT_STREQ(t->GetAttribute("a"), "2");
  doc.SetAttributeWide(t, "w", u"\u00e9t\u00e9");
  EXPECT_STREQ(t->GetAttribute("w"), "\xC3\xA9t\xC3\xA9");
  EXPECT_STREQ(t->firstAttribute->name, "w");  // new attributes go in front
  // A null value is stored as an empty string, so the attribute exists and reads as "".
  doc.SetAttribute(t, "e", nullptr);
  EXPECT_STREQ(t->GetAttribute("e"), "");

  // A value that lies inside the old value is copied before the old goes.
  doc.SetValue(u, "abcdef");
  const int32_t freeBlocks = doc.Pool().GetFreeBlockCount();
  // The new value "cdef" is the tail of the block about to be released, which is the reason for
  // the order of copying and freeing.
  doc.SetValue(u, u->value + 2);
  EXPECT_STREQ(u->value, "cdef");
  EXPECT_GE(doc.Pool().GetFreeBlockCount(), freeBlocks);
  EXPECT_TRUE(doc.Pool().CheckConsistency());

  // A null parent stands for the root. New children go in front, so a series of calls leaves the
  // children in the reverse order.
  XmlNode* added = doc.FindOrAddChild(nullptr, "New");
  EXPECT_EQ(doc.FindOrAddChild(nullptr, "new"), added);
  EXPECT_EQ(doc.Root()->firstChild, added);
  XmlNode* item = doc.FindOrAddChildWithAttribute(added, "Item", "Key", "Alpha");
  // Both the element name and the attribute value are matched without regard to case, so this
  // finds the Item with Alpha. Beta matches nothing and adds a second Item, which gives the count
  // of 2.
  EXPECT_EQ(doc.FindOrAddChildWithAttribute(added, "ITEM", "Key", "ALPHA"), item);
  EXPECT_NE(doc.FindOrAddChildWithAttribute(added, "Item", "Key", "Beta"), item);
  EXPECT_EQ(added->CountChildren(), 2);
}

TEST(XmlTreeTest, RemovePrunesEmptiedAncestors) {
  XmlDocument doc;
  Parse(doc, "<R><A zqID='1'><B><C x='1'/></B></A><K>kept<L><M/></L></K><N/></R>");
  XmlNode* root = doc.Root();
  // The target goes even though it has an attribute of its own. Then each ancestor left without
  // content goes too, and a zqID alone does not count as content.
  EXPECT_TRUE(root->RemovePath("A.B.C"));
  EXPECT_EQ(root->FindChild("A"), nullptr);  // B held only C, A only B and a zqID
  // L is emptied and goes with M, and the pruning stops at K because of its text. The empty N
  // stays, since it is not on the path.
  EXPECT_TRUE(root->FindPath("K.L.M")->Remove());
  EXPECT_NE(root->FindChild("K"), nullptr);  // K has a value
  EXPECT_EQ(root->FindPath("K.L"), nullptr);
  EXPECT_EQ(Compact(root), "<R><K>kept</K><N/></R>");
  // An attribute is removed from its element's attributes.
  XmlDocument other;
  Parse(other, "<R><A x='1' y='2'/></R>");
  EXPECT_TRUE(other.Root()->RemovePath("A.x"));
  // A still has y and is therefore not pruned.
  EXPECT_EQ(Compact(other.Root()), "<R><A y=\"2\"/></R>");
  EXPECT_FALSE(other.Root()->Remove());  // the root has no parent
  EXPECT_FALSE(other.Root()->RemovePath("Nothing"));
  // Unlink takes the node alone, leaving its emptied parent in place.
  XmlNode* a = other.Root()->FindChild("A");
  EXPECT_TRUE(a->FindAttribute("y")->Unlink());
  EXPECT_EQ(Compact(other.Root()), "<R><A/></R>");
  EXPECT_TRUE(a->Unlink());
  // The second call finds no parent to take the node from and reports false. The node itself can
  // still be read after it was unlinked.
  EXPECT_FALSE(a->Unlink());
  EXPECT_EQ(a->parent, nullptr);
}

TEST(XmlTreeTest, CopiesKeepDocumentOrder) {
  XmlDocument source;
  Parse(source, "<R a='1' b='2'><X>x<Y c='3'/></X><Z/><!-- kept? --></R>");
  // The user pointer is copied as it stands, so source and copy then refer to the same object.
  source.Root()->firstChild->user = &source;
  XmlDocument copy;
  copy.CopyFrom(source);
  // The comment in the source text is not part of the expected result, because the parse was not
  // asked to keep comments.
  const std::string expected = Compact(source.Root());
  EXPECT_EQ(Compact(copy.Root()), expected);
  EXPECT_EQ(copy.Root()->firstChild->user, &source);
  EXPECT_EQ(copy.Root()->FindPath("X.Y")->parent, copy.Root()->FindChild("X"));
  EXPECT_NE(copy.Root()->FindChild("X")->name, source.Root()->FindChild("X")->name);  // a pool copy
  EXPECT_TRUE(copy.Root()->FindChild("X")->flags & kXmlPoolNode);

  // AppendCopy adds after what is there, in order, and marks the element.
  XmlDocument target;
  Parse(target, "<T old='0'><Old/></T>");
  // The attributes and children of the source are added, not the source element itself, so no R
  // appears inside T.
  EXPECT_TRUE(target.Root()->AppendCopy(source.Root()));
  EXPECT_EQ(Compact(target.Root()), "<T old=\"0\" a=\"1\" b=\"2\"><Old/><X>x<Y c=\"3\"/></X><Z/></T>");
  EXPECT_TRUE(target.Root()->IsModified());
  // A node may take a copy of its own child, or of itself.
  XmlNode* x = target.Root()->FindChild("X");
  // The source lies inside the node that is being replaced, so it has to be copied before the old
  // content is released. X then takes over the name, attribute and children of Y, and its text is
  // gone.
  EXPECT_TRUE(x->ReplaceWithCopy(x->FindChild("Y")));
  EXPECT_EQ(Compact(x), "<Y c=\"3\"/>");
  // T has the three children Old, Y and Z and receives copies of those three, which makes 6. The
  // walk must end at the child that was last at the start, or it would go on to copy its own
  // copies.
  target.AppendCopy(target.Root(), target.Root());
  EXPECT_EQ(target.Root()->CountChildren(), 6);

  XmlNode* inserted = target.InsertCopyAfter(target.Root()->FindChild("Old"), source.Root()->FindChild("Z"));
  EXPECT_EQ(target.Root()->FindChild("Old")->next, inserted);
  EXPECT_EQ(inserted->parent, target.Root());
  EXPECT_TRUE(target.Pool().CheckConsistency());

  // A node that belongs to no document cannot take copies.
  XmlNode loose{};
  EXPECT_FALSE(loose.CopyFrom(source.Root()));
  // A document may copy a part of itself.
  copy.CopyFrom(copy.Root()->FindChild("X"));
  EXPECT_EQ(Compact(copy.Root()), "<X>x<Y c=\"3\"/></X>");
}

TEST(XmlTreeTest, FreeSubtreeGivesEverythingBack) {
  XmlDocument doc;
  // A null parent adds R below the unnamed root, so R can be looked up and freed later while the
  // root remains.
  XmlNode* root = doc.NewChildElement(nullptr, "R");
  for (int i = 0; i < 50; ++i) {
    XmlNode* e = doc.NewChildElement(root, "E");
    doc.SetAttribute(e, "k", std::to_string(i).c_str());
    doc.SetValue(e, "some value");
  }
  XmlDocument copy;
  copy.CopyFrom(doc);
  XmlNode* r = copy.Root()->FindChild("R");
  ASSERT_NE(r, nullptr);
  copy.FreeSubtree(r);
  EXPECT_EQ(copy.Root()->FindChild("R"), nullptr);
  EXPECT_TRUE(copy.Pool().CheckConsistency());
  // Free neighbours are merged, so a wholly free chunk is a single block and the two counts agree.
  // A block still in use between free ones would split its chunk and raise the number of free
  // blocks.
  EXPECT_EQ(copy.Pool().GetFreeBlockCount(), copy.Pool().GetChunkCount());
}

TEST(XmlTreeTest, SortOrdersByIdThenName) {
  XmlDocument doc;
  Parse(doc, "<R z='1' ID='x' b='2'><c/><B ID='IDzz'/><a ID='Y'/><b/><A ID='y'/></R>");
  // An element with an ID is keyed by that value and one without by its name. The children's keys
  // c, 0, y, b, y become 0, b, c, y, y, with a staying in front of A.
  doc.Root()->Sort();
  // Keys: ID sorts as "0"; "IDzz" as "0"; others lowered; equal keys keep
  // their order.
  EXPECT_EQ(Compact(doc.Root()), "<R ID=\"x\" b=\"2\" z=\"1\"><B ID=\"IDzz\"/><b/><c/><a ID=\"Y\"/><A ID=\"y\"/></R>");
}

TEST(XmlTreeTest, CountChangesAgainstACounterpart) {
  XmlDocument before;
  Parse(before, "<R v='1'><P ID='a' n='x'/><P ID='b' n='y'/><Q>text</Q></R>");
  XmlDocument after;
  after.CopyFrom(before);
  // The marks are cleared before the edits, so that what is counted is the edits below and not the
  // making of the copy.
  after.Root()->ClearModified();
  XmlNode* r = after.Root();
  after.SetAttribute(r, "v", "2");                          // 1
  after.SetAttribute(r, "ID", "ignored");                  // the key itself does not count
  XmlNode* b = r->firstChild->FindSiblingById("b");
  after.SetAttribute(b, "n", "z");                          // 1, matched by ID
  after.SetValue(r->FindChild("Q"), "changed");             // 1
  after.SetAttribute(after.NewChildElement(r, "New"), "k", "v");  // 1: no counterpart attribute
  EXPECT_EQ(r->CountChanges(before.Root(), "ID"), 4);
  // The name of the key attribute is matched without regard to case.
  EXPECT_EQ(r->CountChangedValues(before.Root(), "id"), 4);
  // Without a counterpart every modified attribute that is not empty counts.
  EXPECT_EQ(r->CountChanges(nullptr, "ID"), 3);
}

TEST(XmlTreeTest, DeletionMarkIsASkeleton) {
  XmlDocument source;
  Parse(source, "<Individual ID='I1' zqID='Z'><Name>Jean</Name><Birth><Date>1900</Date></Birth><Empty/></Individual>");
  XmlDocument marks;
  XmlNode* target = marks.NewChildElement(nullptr, "placeholder");
  // The target's name and content are replaced by those of the skeleton. Attributes keep their
  // names but lose their values, a leaf with text gets zqDeleted instead of the text, and neither
  // the parent Birth nor the valueless Empty is marked.
  marks.MakeDeletionMark(target, source.Root());
  EXPECT_STREQ(target->name, source.Root()->name);
  EXPECT_NE(target->name, source.Root()->name) << "the marks own their names";
  const std::string skeleton =
      "<Individual ID=\"\" zqID=\"\"><Name zqDeleted=\"T\"/><Birth><Date zqDeleted=\"T\"/></Birth><Empty/></Individual>";
  EXPECT_EQ(Compact(target), skeleton);

  // The marks outlive the document they were made from.
  {
    auto gone = std::make_unique<XmlDocument>();
    Parse(*gone, "<Family ID='F1'><Husband>x</Husband></Family>");
    // Marking the same target again replaces the first skeleton completely; nothing of Individual
    // is left in the result.
    marks.MakeDeletionMark(target, gone->Root());
  }
  EXPECT_EQ(Compact(target), "<Family ID=\"\"><Husband zqDeleted=\"T\"/></Family>");
}

TEST(XmlTreeTest, OrderHelpersAndUnwrap) {
  XmlDocument doc;
  XmlNode* r = doc.NewParsedNode("R");
  doc.NewParsedChild(r, "first");
  doc.NewParsedChild(r, "second");
  doc.NewParsedAttribute(r, "a", "1");
  doc.NewParsedAttribute(r, "b", "2");
  // After this call both lists read in the order in which the nodes were made. ReverseAttributes
  // then turns the attributes round and leaves the children alone.
  r->RestoreDocumentOrder();
  EXPECT_EQ(Compact(r), "<R a=\"1\" b=\"2\"><first/><second/></R>");
  r->ReverseAttributes();
  EXPECT_EQ(Compact(r), "<R b=\"2\" a=\"1\"><first/><second/></R>");

  XmlNode* list = nullptr;
  for (const char* name : {"x", "y"}) {
    XmlNode* a = doc.NewParsedNode(name);
    a->value = "v";
    // Each attribute is put in front, so the list runs y, x. AdoptAttributes turns it round to x,
    // y and sets the parent, which these nodes do not have yet.
    a->next = list;
    list = a;
  }
  XmlNode* s = doc.NewParsedNode("S");
  s->AdoptAttributes(list);
  EXPECT_EQ(Compact(s), "<S x=\"v\" y=\"v\"/>");
  EXPECT_EQ(s->firstAttribute->parent, s);

  XmlDocument wrapped;
  XmlNode* inner = wrapped.NewChildElement(nullptr, "Inner");
  wrapped.NewChildElement(inner, "Leaf");
  // The document's root takes over the name and children of its sole child. Leaf must be given the
  // new parent, or it would still point to the node that was dissolved.
  wrapped.Root()->UnwrapUnnamed();
  EXPECT_STREQ(wrapped.Root()->name, "Inner");
  EXPECT_EQ(wrapped.Root()->firstChild->parent, wrapped.Root());

  XmlDocument ids;
  Parse(ids, "<R><A x='1' ID='a'/></R>");
  // The call is made on the root but reaches the attributes of the child A. Moving an attribute
  // counts as a change and marks it.
  ids.Root()->MoveIdAttributesFirst();
  EXPECT_STREQ(ids.Root()->firstChild->firstAttribute->name, "ID");
  EXPECT_TRUE(ids.Root()->firstChild->firstAttribute->IsModified());
}

TEST(XmlTreeTest, IdIndex) {
  XmlDocument doc;
  Parse(doc, "<Dialogs><Dialog ID='Find'/><Dialog ID='find'/><Dialog/><Dialog ID='Zoom'/></Dialogs>");
  XmlIdIndex index(100);
  index.AddChildren(doc.Root());
  // The four dialogs give two entries: Find and find are the same key, and the one without an ID
  // is skipped.
  EXPECT_EQ(index.GetCount(), 2);
  EXPECT_EQ(index.Find("FIND"), doc.Root()->firstChild);  // the first one is kept
  EXPECT_EQ(index.Find("zoom"), doc.Root()->firstChild->next->next->next);
  EXPECT_EQ(index.Find("none"), nullptr);
  std::string key = "Temporary";
  index.Set(key.c_str(), doc.Root());
  // The string is changed after the call to show that the index holds its own copy of the key and
  // does not point to the caller's buffer.
  key = "overwritten";
  EXPECT_EQ(index.Find("temporary"), doc.Root());
  // Setting a null node makes the key read as absent.
  index.Set("Find", nullptr);
  EXPECT_EQ(index.Find("find"), nullptr);
}

// Every walk works at the deepest nesting the parser accepts, and deeper
// trees built by editing, without recursion.
TEST(XmlTreeTest, DeepTreesInEveryWalk) {
  std::string text;
  // An attribute on each level gives the walks over attributes work at full depth too.
  for (int i = 0; i < kXmlMaxDepth; ++i) text += "<a v='1'>";
  for (int i = 0; i < kXmlMaxDepth; ++i) text += "</a>";
  XmlDocument doc;
  Parse(doc, text);
  XmlDocument copy;
  copy.CopyFrom(doc);
  copy.Root()->Sort();
  copy.Root()->RestoreDocumentOrder();
  copy.Root()->MoveIdAttributesFirst();
  // With one child and one attribute on each level, sorting has nothing to move, so the copy still
  // pairs with the source level by level.
  EXPECT_EQ(copy.Root()->CountChanges(doc.Root(), "ID"), 0);
  TextBuffer out;
  XmlWriter::WriteNode(copy.Root(), out, 0);
  XmlDocument back;
  back.TakeText(out);
  ErrorInfo errors;
  EXPECT_EQ(back.Parse(errors), 0u);
  XmlDocument marks;
  marks.MakeDeletionMark(marks.Root(), copy.Root());
  copy.Root()->ClearModified();
  copy.FreeSubtree(copy.Root()->firstChild);
  EXPECT_TRUE(copy.Pool().CheckConsistency());

  XmlDocument built;
  XmlNode* node = built.Root();
  // Each new node becomes the parent of the next, which gives one chain of 100000 levels without
  // passing through the parser and its depth limit.
  for (int i = 0; i < 100000; ++i) node = built.NewParsedChild(node, "d");
  built.SetValue(node, "bottom");
  XmlDocument builtCopy;
  builtCopy.CopyFrom(built);
  EXPECT_EQ(builtCopy.Root()->CountChanges(built.Root(), "ID"), 0);
  TextBuffer written;
  XmlWriter::WriteNode(builtCopy.Root(), written, 0);
  // Each level writes <d></d>, 7 bytes, and the innermost adds the 6 of "bottom": 700006. The
  // unnamed root writes no tag of its own.
  EXPECT_EQ(written.GetLength(), 100000 * 7 + 6);
  builtCopy.FreeSubtree(builtCopy.Root()->firstChild);
  EXPECT_TRUE(builtCopy.Pool().CheckConsistency());
}

}  // namespace
