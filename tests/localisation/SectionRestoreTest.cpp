// Putting a section of an edited pack back from a copy taken before the
// edits: the pack reads as before (its text byte for byte, its lookups,
// its "edited" mark), new elements of the edits are gone from every index,
// and edits of other sections stay.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationStore.h"

namespace {

const char kRestorePack[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ZarquelLanguagePack Language=\"FR\" Version=\"3\">\n"
    "\t<Dialogs>\n"
    "\t\t<Dialog ID=\"Fallback\">\n"
    "\t\t\t<C ID=\"btnOK\" T=\"D'accord\"/>\n"
    "\t\t</Dialog>\n"
    "\t\t<Dialog ID=\"Find\" Caption=\"Rechercher\">\n"
    "\t\t\t<C ID=\"txtFind\" T=\"&amp;Rechercher :\"/>\n"
    "\t\t</Dialog>\n"
    "\t</Dialogs>\n"
    "\t<MenuItems>\n"
    "\t\t<Item ID=\"File\" T=\"&amp;Fichier\"/>\n"
    "\t</MenuItems>\n"
    "</ZarquelLanguagePack>\n";

std::unique_ptr<CLanguageDictionary> RestoreTestLoad() {
  auto pack = std::make_unique<CLanguageDictionary>(&DefaultDictionary());
  ErrorInfo errors;
  EXPECT_TRUE(pack->Load(kRestorePack, sizeof(kRestorePack) - 1, errors));
  return pack;
}

std::string RestoreTestText(const CLanguageDictionary& pack) {
  TextBuffer text;
  pack.WriteText(text);
  return std::string(text.GetChars(), static_cast<size_t>(text.GetLength()));
}

// A copy of a section as the translation editor keeps it.
struct SectionCopy {
  XmlDocument document;
  const XmlNode* node = nullptr;
  SectionCopy(const CLanguageDictionary& pack, const char* section) {
    if (const XmlNode* found = pack.GetRoot() ? pack.GetRoot()->FindChild(section) : nullptr) {
      document.CopyFrom(found);
      node = document.Root();
    }
  }
};

std::string RestoreTestShown(const char* text) { return text ? text : "<null>"; }

TEST(SectionRestoreTest, EditsOfTheSectionAreUndoneAndNothingPointsIntoThem) {
  auto pack = RestoreTestLoad();
  const std::string before = RestoreTestText(*pack);
  SectionCopy saved(*pack, "Dialogs");
  ASSERT_NE(saved.node, nullptr);

  // A changed text, a new dialog, a new shared text and a caption with
  // characters that XML escapes.
  StoreControlTextValue(*pack, DefaultDictionary(), "Find", "txtFind", "&Chercher <vite> \"&\"", false, false);
  StoreControlTextValue(*pack, DefaultDictionary(), "Options", "chkNew", "Nouveau", false, false);
  StoreControlTextValue(*pack, DefaultDictionary(), "Find", "btnNew", "Partag\xC3\xA9", true, false);
  StoreDialogCaption(*pack, "Options", u"\u05D0\u05E4\u05E9\u05E8\u05D5\u05D9\u05D5\u05EA");
  ASSERT_TRUE(pack->IsEdited());
  ASSERT_NE(pack->FindDialog("Options"), nullptr);
  EXPECT_EQ(pack->GetRoot()->FindChild("Dialogs")->CountChangedValues(saved.node, "ID"), 4);

  pack->RestoreSection("Dialogs", saved.node);
  EXPECT_EQ(RestoreTestText(*pack), before);
  EXPECT_FALSE(pack->IsEdited());
  // The indexes were built again: the new elements are gone from them, the
  // old ones are the restored nodes (AddressSanitizer sees any stale one).
  EXPECT_EQ(pack->FindDialog("Options"), nullptr);
  EXPECT_EQ(pack->SharedControlText("btnNew"), nullptr);
  EXPECT_EQ(RestoreTestShown(pack->LookupDialogTextOne("Find", "txtFind")), "&Rechercher :");
  EXPECT_EQ(RestoreTestShown(pack->SharedControlText("btnOK")), "D'accord");
  EXPECT_EQ(RestoreTestShown(pack->LookupCaption("Find")), "Rechercher");
  // Another edit after the restore writes into the restored tree.
  StoreControlTextValue(*pack, DefaultDictionary(), "Find", "txtFind", "Trouver", false, false);
  EXPECT_EQ(RestoreTestShown(pack->LookupDialogTextOne("Find", "txtFind")), "Trouver");
  EXPECT_TRUE(pack->IsEdited());
}

TEST(SectionRestoreTest, TheEditedMarkFollowsWhatIsLeftEdited) {
  struct Case {
    const char* what;
    bool editOtherSection;   // a menu text changed too
    bool editedBeforeCopy;   // the section held unsaved edits when copied
    bool expectEdited;
  };
  const Case cases[] = {
      {"only the section", false, false, false},
      {"another section too", true, false, true},
      {"unsaved edits before the copy", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pack = RestoreTestLoad();
    if (c.editedBeforeCopy)
      StoreControlTextValue(*pack, DefaultDictionary(), "Find", "txtFind", "Avant", false, false);
    const std::string before = RestoreTestText(*pack);
    SectionCopy saved(*pack, "Dialogs");
    StoreControlTextValue(*pack, DefaultDictionary(), "Find", "txtFind", "Pendant", false, false);
    if (c.editOtherSection) StoreMenuItemAttrValue(*pack, DefaultDictionary(), "File", "T", "&Dossier");
    pack->RestoreSection("Dialogs", saved.node);
    EXPECT_EQ(pack->IsEdited(), c.expectEdited);
    EXPECT_EQ(RestoreTestShown(pack->LookupDialogTextOne("Find", "txtFind")),
              c.editedBeforeCopy ? "Avant" : "&Rechercher :");
    if (!c.editOtherSection) { EXPECT_EQ(RestoreTestText(*pack), before); }
    else { EXPECT_EQ(RestoreTestShown(pack->SectionAttrOne("MenuItems", "File", "T")), "&Dossier"); }
  }
}

TEST(SectionRestoreTest, ASectionTheCopyLackedIsRemoved) {
  auto pack = RestoreTestLoad();
  const std::string before = RestoreTestText(*pack);
  SectionCopy saved(*pack, "Messages");
  ASSERT_EQ(saved.node, nullptr);
  StoreMessageTextValue(*pack, DefaultDictionary(), "txtColorMore", "Plus de couleurs...");
  ASSERT_NE(pack->SectionAttrOne("Messages", "txtColorMore", "T"), nullptr);
  pack->RestoreSection("Messages", saved.node);
  EXPECT_EQ(pack->SectionAttrOne("Messages", "txtColorMore", "T"), nullptr);
  EXPECT_EQ(RestoreTestText(*pack), before);
  EXPECT_FALSE(pack->IsEdited());

  // An empty dictionary with nothing to restore stays empty.
  CLanguageDictionary empty(&DefaultDictionary());
  empty.RestoreSection("Messages", nullptr);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
