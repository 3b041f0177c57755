// The property tree of a document: one element per object under the root,
// dotted names as nested elements, attribute properties first, reference
// lists left out, zqIDs made on request, and the builder's thread pointer.

#include "document/editing/PropertyTree.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "tests/objects/GenealogyFixture.h"
#include "tests/objects/AtBirthView.h"

namespace {

using genealogytest::AtBirthView;

void SetTreeText(IRuntimeObject& o, int32_t id, const char* text) {
  PropertyValue v;
  v.SetPooledText(std::string_view(text));
  ASSERT_EQ(o.SetProperty(id, v, 0), kPropOk) << id;
}

std::string Written(const XmlDocument& tree) {
  TextBuffer out;
  tree.WriteTo(out, 0);
  return std::string(out.CStr());
}

TEST(PropertyTree, DottedNamesNestAndAttributesComeFirst) {
  InstallGlobalServices();
  CGlobal doc;
  AtBirthView view;
  auto* family = new CFamily;
  doc.AddObjectUndoable(family, &view);
  family->MoveBy(100, 100);
  SetTreeText(*family, Props::Family::kDisplayText, "The Smiths \xE9");  // 8-bit e-acute
  SetTreeText(*family, Props::Family::kDisplayColor, "255");
  auto* child = new genealogytest::Person;
  doc.AddObjectUndoable(child, &view);
  auto* link = new CPedigreeLink;
  doc.AddObjectUndoable(link, &view);
  link->SetEnds(child, family, kLinkTypeBiological);

  XmlDocument tree;
  BuildPropertyTree(doc, tree, 0);
  XmlNode* root = tree.Root();
  EXPECT_STREQ(root->name, "Zarquel");
  XmlNode* node = root->FindChildExact("Family");
  ASSERT_NE(node, nullptr) << Written(tree);
  // Texts are UTF-8 in the tree.
  EXPECT_STREQ(node->GetChildValue("DisplayText"), "The Smiths \xC3\xA9");
  // "Position.Top.Left" is three elements deep.
  const XmlNode* left = node->FindPath("Position.Top.Left");
  ASSERT_NE(left, nullptr) << Written(tree);
  EXPECT_EQ(std::string(left->parent->name), "Top");
  // Attribute properties first: the colour (an attribute of the text)
  // comes before the display text among the family's elements.
  int colour = -1, text = -1, i = 0;
  for (const XmlNode* c = node->firstChild; c; c = c->next, ++i) {
    if (std::string(c->name) == "Display" && colour < 0) colour = i;
    if (std::string(c->name) == "DisplayText") text = i;
  }
  EXPECT_GE(colour, 0) << Written(tree);
  EXPECT_LT(colour, text) << Written(tree);
  // Lists of references write nothing; the link carries its own ends.
  EXPECT_EQ(node->FindChild("Children"), nullptr) << Written(tree);
  EXPECT_EQ(node->FindChild("zqID"), nullptr) << "no zqID unless asked";
  EXPECT_EQ(CPropertyTreeBuilder::Active(), nullptr);

  XmlDocument withIds;
  withIds.Root()->name = "Mine";
  withIds.SetValue(withIds.NewChildElement(nullptr, "Second"), "2");
  withIds.SetValue(withIds.NewChildElement(nullptr, "Kept"), "yes");
  BuildPropertyTreeWithIds(doc, withIds);
  EXPECT_STREQ(withIds.Root()->name, "Mine") << "a root's own name stays";
  EXPECT_STREQ(withIds.Root()->GetChildValue("Kept"), "yes") << "and what it held";
  EXPECT_STREQ(withIds.Root()->firstChild->name, "Kept");
  EXPECT_STREQ(withIds.Root()->firstChild->next->name, "Second");
  const XmlNode* idNode = withIds.Root()->FindChildExact("Family")->FindChild("zqID");
  ASSERT_NE(idNode, nullptr) << Written(withIds);
  EXPECT_EQ(std::string(idNode->value).size(), 32u);
  EXPECT_EQ(withIds.Root()->FindChildExact("Family")->firstChild, idNode) << Written(withIds);
}

TEST(PropertyTree, TheRunningBuilderIsPerThreadAndNests) {
  InstallGlobalServices();
  CGlobal doc;
  {
    CPropertyTreeBuilder outer(doc, 0);
    EXPECT_EQ(CPropertyTreeBuilder::Active(), &outer);
    EXPECT_EQ(outer.GetFlags(), 0x88100001u);
    {
      CPropertyTreeBuilder inner(doc, kPropFlagCreateZqId);
      EXPECT_EQ(inner.GetFlags(), 0x88300002u);
      EXPECT_EQ(CPropertyTreeBuilder::Active(), &inner);
    }
    EXPECT_EQ(CPropertyTreeBuilder::Active(), &outer);
    CPropertyTreeBuilder* seen = &outer;
    std::thread([&seen] { seen = CPropertyTreeBuilder::Active(); }).join();
    EXPECT_EQ(seen, nullptr);
  }
  EXPECT_EQ(CPropertyTreeBuilder::Active(), nullptr);
}

}  // namespace
