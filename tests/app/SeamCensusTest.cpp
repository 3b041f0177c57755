// Every slot the layers below the application declare (a Set... installer
// that returns the implementation it replaces, or a hook setter) is filled
// by the program's start-up, InstallProgramServices, the first thing main()
// does. The headers are read to find the slots: a new slot that this table
// does not know fails the census until its installer is added to the
// start-up (or it is listed below with the reason it waits).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/AppShell.h"
#include "app/StartUp.h"
#include "controls/DialogHooks.h"
#include "controls/Retranslate.h"
#include "controls/TranslationEditor.h"
#include "controls/TranslateTrigger.h"
#include "controls/TranslationEditor.h"
#include "controls/IndividualPages.h"
#include "controls/PropertyBinding.h"
#include "controls/UrlControl.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/BitmapStrip.h"
#include "document/drawn/BoxObject.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/Clipboard.h"
#include "document/editing/LinkCreation.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/DisplaySettings.h"
#include "document/pages/PrintTiles.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/ControlSeam.h"
#include "foundation/services/DeveloperReport.h"
#include "foundation/services/DialogHelpers.h"
#include "foundation/services/ListMenuSeam.h"
#include "foundation/services/Messages.h"
#include "foundation/services/NavigationHistory.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/settings/Settings.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/Unicode.h"
#include "objects/AutoArrange.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/UsedColors.h"
#include "objects/pictures/ImageCache.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "online/OnlineWindowHooks.h"
#include "online/WebService.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Finds the slots by scanning header text and compares their names with three tables, then tests
// the start-up on the slots that can be read back. SlotOf judges one line at a time, DeclaredSlots
// gathers the names it accepts, and the first test looks each name up in the tables. CheckedSlots
// pairs a setter's name with two callbacks, one telling whether the slot is filled and one
// emptying it. The second test empties these slots, runs InstallProgramServices twice and asks
// them again. The slots outlive a single test, so that test leaves behind what the start-up
// installed.
struct Slot {
  std::function<bool()> installed;  // swaps the slot out and back
  // One way only: what was installed is not kept, so the slot stays empty until something installs
  // again. In this program of tests that is the InstallProgramServices call after the clearing
  // loop.
  std::function<void()> clear;
};

// Makes one table entry. #Set turns the setter's own name into the key, which is how an entry
// matches the name SlotOf cuts out of the header. The only way to read such a slot is to replace
// its content, so it is empty for a moment between the two Set calls.
#define POINTER_SLOT(Set)                  \
  {                                        \
    #Set, Slot {                           \
      [] {                                 \
        auto previous = Set(nullptr);      \
        Set(previous);                     \
        return previous != nullptr;        \
      },                                   \
          [] { Set(nullptr); }             \
    }                                      \
  }
// The same for a slot that holds a struct of hooks. A struct has no null of its own, so one member
// stands for the whole: it must be null in Type{} and set by the start-up. The other members are
// not looked at, so a hook left out beside it goes unnoticed here.
#define STRUCT_SLOT(Set, Type, member)          \
  {                                             \
    #Set, Slot {                                \
      [] {                                      \
        auto previous = Set(Type{});            \
        Set(previous);                          \
        return previous.member != nullptr;      \
      },                                        \
          [] { Set(Type{}); }                   \
    }                                           \
  }

// The slots whose installer can be read back.
std::map<std::string, Slot> CheckedSlots() {
  // A key belongs here only if SlotOf accepts the setter's declaration as well, because the first
  // test also looks up every key of this table among the declared names.
  return {
      POINTER_SLOT(SetWindowTextHost),
      POINTER_SLOT(SetStorageTransfers),
      POINTER_SLOT(SetListMenuSeam),
      POINTER_SLOT(SetControlSeam),
      POINTER_SLOT(SetMessageTexts),
      POINTER_SLOT(SetHyperlinkOpener),
      POINTER_SLOT(SetDeveloperReportHook),
      POINTER_SLOT(SetDialogHost),
      POINTER_SLOT(SetDrawTickSource),
      POINTER_SLOT(SetPrinterSource),
      POINTER_SLOT(SetCursorSetter),
      POINTER_SLOT(SetTableLayoutColumnsWriter),
      POINTER_SLOT(SetArchiveObjectFactory),
      POINTER_SLOT(SetIncorrectFileVersionHandler),
      POINTER_SLOT(SetLinkStartHook),
      POINTER_SLOT(SetKinshipFunc),
      POINTER_SLOT(SetDocumentXmlWriter),
      POINTER_SLOT(SetDocumentXmlStreamWriter),
      POINTER_SLOT(SetPageImageExporter),
      POINTER_SLOT(SetImportDialogRunner),
      POINTER_SLOT(SetPropertyCatalogue),
      POINTER_SLOT(SetPropertySheetHost),
      POINTER_SLOT(SetPrototypeFactory),
      POINTER_SLOT(SetCatalogueWindows),
      POINTER_SLOT(SetPropertyPageFactory),
      POINTER_SLOT(SetPickObjectsFunc),
      POINTER_SLOT(SetDrawnFlagsReader),
      POINTER_SLOT(SetPageObjectClassifier),
      POINTER_SLOT(SetDisplayFontCache),
      POINTER_SLOT(SetDefaultFontNameFunc),
      POINTER_SLOT(SetPasswordPrompt),
      POINTER_SLOT(SetProtectedPackageAsker),
      POINTER_SLOT(SetBitmapResourceLoader),
      POINTER_SLOT(SetIconStripLookup),
      POINTER_SLOT(SetIconStatusSink),
      POINTER_SLOT(SetDrawingDocumentResolver),
      POINTER_SLOT(SetObjectFontFunc),
      POINTER_SLOT(SetSourceUrlOpener),
      POINTER_SLOT(SetRecordDocumentHost),
      POINTER_SLOT(SetPictureDocumentHost),
      POINTER_SLOT(SetImageLoadStatus),
      POINTER_SLOT(SetLowMemoryProbe),
      POINTER_SLOT(SetPersonFamilies),
      POINTER_SLOT(SetOnlineServices),
      POINTER_SLOT(SetAccountPasswordPrompt),
      POINTER_SLOT(SetOnlineStatusHook),
      POINTER_SLOT(SetIndividualPictureHook),
      POINTER_SLOT(SetUnionRecordSink),
      POINTER_SLOT(SetFamilyFormer),
      POINTER_SLOT(SetArrangeStatusSink),
      POINTER_SLOT(SetTreeSizeAsker),
      POINTER_SLOT(SetClipboard),
      POINTER_SLOT(SetUrlTargetOpener),
      POINTER_SLOT(SetZarqgramPageOption),
      POINTER_SLOT(SetActiveColorDocumentSource),
      STRUCT_SLOT(SetScreenDeviceSource, ScreenDeviceSource, acquire),
      STRUCT_SLOT(SetColorTextHooks, ColorTextHooks, parseText),
      STRUCT_SLOT(SetBoxPictureHooks, BoxPictureHooks, draw),
      STRUCT_SLOT(SetIndividualDocumentHooks, IndividualDocumentHooks, displayFormat),
      STRUCT_SLOT(SetDialogHooks, DialogHooks, makeCustomTagPage),
      STRUCT_SLOT(SetRetranslateHooks, RetranslateHooks, translateMenus),
      STRUCT_SLOT(SetTranslationEditorHooks, TranslationEditorHooks, exchange),
      STRUCT_SLOT(SetOnlineWindowHooks, OnlineWindowHooks, fileVersionWarning),
      POINTER_SLOT(SetTranslateTriggerAction),
      // Its empty state is a clock of its own: installed means the program's
      // tick counter drives it.
      {"SetImageCacheClock", Slot{[] {
                                    // This clock is judged by its effect: the program's counter is
                                    // set to a value, and the cache's tick must then show the same
                                    // value. The counter is not put back afterwards, so it keeps
                                    // this value after each check.
                                    SetProgramTickCounter(0x5A5A5A);
                                    return GetImageCacheTick() == 0x5A5A5Au;
                                  },
                                  [] { SetImageCacheClock(nullptr); }}},
      {"SetMessageBoxSink", Slot{[] {
                                   MessageBoxSink previous = SetMessageBoxSink({});
                                   // The sink is judged by its conversion to bool, and an empty
                                   // one counts as not installed.
                                   const bool installed = static_cast<bool>(previous);
                                   SetMessageBoxSink(previous);
                                   return installed;
                                 },
                                 [] { SetMessageBoxSink({}); }}},
  };
}

// Hook setters that cannot be read back: installed by the start-up where
// named (the tests of those layers check them), or excluded with the reason.
const std::map<std::string, std::string> kUnreadableSlots = {
    {"SetLanguageHooks", "InstallProgramServices: the catalogue's texts follow the language"},
    {"SetLanguagePackExchangeHooks", "InstallProgramServices: a new pack translates the windows again, an upload "
                                     "asks for the account"},
    {"SetTextExtentFunctions", "InstallProgramServices: text measured by the drawing device"},
    {"SetDateSettingsChangeHook", "InstallProgramServices: the open documents' dates and search texts follow "
                                  "the date settings"},
    {"SetDialogItemResolver", "InstallControls"},
    {"SetMessageLogVisibilityObserver", "InstallControls"},
    {"SetMessageLogKeepClear", "the main window, made by the start-up: what its background shows at the bottom "
                               "right (the version text), from its making to its end"},
    {"SetActiveDocumentLookup", "the active document: the document windows set it while a document is active"},
    {"SetTextLayerDebugLog", "a debugging aid: its lines are dropped unless a developer installs a sink"},
    {"SetReplaceHookForTests", "tests only"},
    {"SetArrangeMeasurer", "its empty state is the program's own: labels measured through Pango, in the "
                           "document's fonts"},
    {"SetHoverClock", "its empty state is the program's own: the hover tracker on the steady clock"},
    {"SetDataTipForegroundProbe", "its empty state is the program's own: whether a window of ours is active"},
    {"SetColorDialogRunner", "its empty state is the program's own: the desktop's colour dialog"},
    {"SetSourceFileChooser", "its empty state is the program's own: the desktop's file dialog"},
    {"SetSetupLauncher", "its empty state is the program's own: the downloaded setup started with posix_spawn"},
    {"SetWebPublishingBrowser", "InstallProgramServices: the Web Publishing dialog's links open through the link "
                                "launcher"},
};

// Slots whose implementation is not part of this program yet.
const std::map<std::string, std::string> kExcludedSlots = {
    {"SetActiveReport", "report generator"},
    {"SetReportLinkFunc", "report generator"},
    {"SetObsoleteTagFunc", "report generator"},
    {"SetImageLoadCallback", "report generator (its picture status while a report runs)"},
    {"SetEditWFontSubstitution", "the language's font for its alphabet comes with the code pages and alphabets"},
};

// Brings two spellings of a type to one form, so that they can be compared as plain text. "static
// const Type* " becomes "staticconstType*", then "constType*", then "Type*".
std::string Squeezed(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  // The order matters: each word is taken off once and only at the very front, so "const" is
  // reached only after a "static" before it has gone.
  for (const char* word : {"static", "const"})
    if (text.rfind(word, 0) == 0) text = text.substr(std::strlen(word));
  return text;
}

// The slot a declaration line installs, or "": "Type SetName(Type name);"
// and "Type* SetName(Type* name);", the installer giving back what it
// replaces, or "void SetName(...)" taking a function, hook or callback.
std::string SlotOf(const std::string& text) {
  // The length test comes first because size() - 2 would wrap around on a shorter line. The line
  // must end in ");", so a declaration is found only when it closes on the line it starts on, with
  // nothing after it.
  if (text.size() < 3 || text[0] == ' ' || text.compare(text.size() - 2, 2, ");") != 0) return {};
  const size_t open = text.find('(');
  if (open == std::string::npos) return {};
  const std::string head = text.substr(0, open);
  // Without a separator find_last_of gives npos, and npos + 1 is 0: the name has no return type
  // before it. A start at the end of the head means that no name follows the last separator.
  const size_t nameStart = head.find_last_of(" *&") + 1;
  if (nameStart == 0 || nameStart >= head.size()) return {};
  const std::string name = head.substr(nameStart);
  // The capital after "Set" keeps out names such as "Setup". The length test protects name[3], and
  // the cast is needed because isupper is undefined for negative char values.
  if (name.size() < 4 || name.compare(0, 3, "Set") != 0 || !std::isupper(static_cast<unsigned char>(name[3])))
    return {};
  // The name starts after the last separator, so a '*' stays with the type: "Type* SetName" gives
  // "Type*" and "SetName".
  const std::string type = Squeezed(head.substr(0, nameStart));
  // Takes what lies between the first '(' and the closing ");". For "Foo* SetFoo(Foo* foo);" the
  // length is 22 and open is 11, which leaves 22 - 2 - 11 - 1 = 8 characters, "Foo* foo".
  const std::string params = text.substr(open + 1, text.size() - 2 - open - 1);
  if (type == "void") {
    // A void setter returns nothing to compare, so the text of its parameters decides. A mark
    // counts in the type or in the parameter's name, and case matters; a plain "void SetName(int
    // value);" has none and is no slot.
    for (const char* mark : {"Hook", "Callback", "Log", "Resolver", "Func", "std::function", "(*"})
      if (params.find(mark) != std::string::npos) return name;
    return {};
  }
  // Setters of plain values may also return the old value, as in "bool SetName(bool on);", and
  // would pass the comparison of types below.
  if (type == "bool" || type == "int" || type == "int32_t" || type == "uint32_t" || type.empty()) return {};
  if (params.find(',') != std::string::npos) return {};
  const size_t paramName = params.find_last_of(" *&");
  if (paramName == std::string::npos) return {};
  // The separator is kept, so "Type* name" gives "Type*". For a struct passed as "const Type&
  // name" the result is "Type&", and the next line drops the '&' so that it equals a return type
  // of "Type".
  std::string paramType = Squeezed(params.substr(0, paramName + 1));
  if (!paramType.empty() && paramType.back() == '&') paramType.pop_back();
  return paramType == type ? name : std::string();
}

// Every slot declared in a header of the layers below the application.
std::set<std::string> DeclaredSlots() {
  // A set, so a setter declared in two headers counts once.
  std::set<std::string> slots;
  for (const char* folder : {"platform", "foundation", "localisation", "document", "objects", "controls", "report",
                             "online"}) {
    const fs::path root = fs::path(ZQ_SOURCE_DIR) / folder;
    // The directory iterator would throw on a folder that does not exist. Skipping it means that a
    // wrong source path yields no names at all, which the first test's lower limit on the count
    // catches.
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        // Free functions only: members are indented.
        const std::string slot = SlotOf(line);
        if (!slot.empty()) slots.insert(slot);
      }
    }
  }
  return slots;
}

}  // namespace

TEST(SeamCensus, EverySlotOfTheLowerLayersIsKnownToTheStartUp) {
  const std::map<std::string, Slot> checked = CheckedSlots();
  const std::set<std::string> declared = DeclaredSlots();
  // With no names found the loop below would pass without checking anything, so the test stops
  // here.
  ASSERT_GT(declared.size(), 40u) << "the headers were not found under " << ZQ_SOURCE_DIR;
  // Only the checked table is also compared the other way round. An entry of the other two tables
  // whose setter has been removed causes no failure and has to be taken out by hand.
  for (const std::string& name : declared) {
    EXPECT_TRUE(checked.count(name) || kUnreadableSlots.count(name) || kExcludedSlots.count(name))
        << name << " is a slot of a lower layer that the program's start-up does not install";
  }
  // The table names no slot that is gone.
  for (const auto& [name, slot] : checked) EXPECT_TRUE(declared.count(name)) << name;
}

TEST(SeamCensus, TheStartUpFillsEverySlotFromNothing) {
  const std::map<std::string, Slot> checked = CheckedSlots();
  // Every slot is emptied before any is examined, so the start-up has to work with all of these
  // empty at once and cannot lean on what an earlier test installed.
  for (const auto& [name, slot] : checked) slot.clear();
  // Shows that each reader can report an empty slot. Without this, a reader that answered true
  // whatever the slot held would make the checks after the start-up meaningless.
  for (const auto& [name, slot] : checked) EXPECT_FALSE(slot.installed()) << name << " did not clear";
  InstallProgramServices();
  for (const auto& [name, slot] : checked) EXPECT_TRUE(slot.installed()) << name << " is empty after start-up";
  // Installing again changes nothing and empties nothing.
  InstallProgramServices();
  // The loop before put back what it swapped out, so the second installation ran over filled
  // slots; this loop shows that none of them was left empty by it.
  for (const auto& [name, slot] : checked) EXPECT_TRUE(slot.installed()) << name;
}
