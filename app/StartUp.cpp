#include "app/CommandRegistry.h"
#include "app/StartUp.h"
#include "app/LanguageMenu.h"
#include "app/TableLayoutWindow.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/docview.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/DiagramPrintout.h"
#include "app/AppShell.h"
#include "app/CommandLine.h"
#include "app/DocumentWindows.h"
#include "app/ControlLinks.h"
#include "app/Editor.h"
#include "app/Hyperlinks.h"
#include "app/LinkLauncher.h"
#include "app/MainFrame.h"
#include "app/MouseTools.h"
#include "app/PageExport.h"
#include "app/PictureDrawing.h"
#include "app/ZarqView.h"
#include "app/ShellTypes.h"
#include "app/SingleInstance.h"
#include "app/StartUpTiming.h"
#include "app/ZarqApp.h"
#include "controls/CatalogueWindows.h"
#include "controls/Clipboard.h"
#include "controls/ImportFileDialog.h"
#include "controls/IndividualPages.h"
#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogHooks.h"
#include "controls/Retranslate.h"
#include "controls/TranslateTrigger.h"
#include "controls/TranslationEditor.h"
#include "controls/PasswordDialog.h"
#include "app/report/PhraseEditor.h"
#include "online/LanguagePackExchange.h"
#include "app/online/LanguagePackOptionsDialog.h"
#include "app/online/AccountPasswordDialog.h"
#include "online/OnlineServiceSlot.h"
#include "online/StorageTransfers.h"
#include "app/report/WebPublishingDialog.h"
#include "online/Updates.h"
#include "app/online/OnlineWindows.h"
#include "app/online/VersionDialogs.h"
#include "online/WebService.h"
#include "online/WebService.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/BitmapStrip.h"
#include "document/drawn/BoxObject.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/LinkCreation.h"
#include "document/Global.h"
#include "document/pages/DisplaySettings.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/GlobalLock.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/DeveloperReport.h"
#include "foundation/services/Messages.h"
#include "foundation/services/NavigationHistory.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/Settings.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/Unicode.h"
#include "localisation/Dictionary.h"
#include "localisation/LanguagePacks.h"
#include "objects/DocumentHooks.h"
#include "objects/families/FamilyBuilder.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/ImageCache.h"
#include "objects/pictures/PictureCache.h"
#include "objects/records/SourceCitations.h"
#include "objects/search/ObjectSearch.h"
#include "platform/CairoCanvas.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"
#include "app/report/ReportGeneratorSheet.h"

namespace {

// --- links

// Places reached by a link: the program's own documents open (or come to
// the front) in the editor; everything else goes to the desktop.
class AppHyperlinkOpener final : public IHyperlinkOpener {
 public:
  bool OpenHyperlinkFrom(const std::u16string& place, const std::u16string&, uint32_t, INavigationView*,
                         INavigationView*& arrived) override {
    arrived = nullptr;
    return OpenHyperlink(place);
  }
};

bool OpenSourceUrl(const std::u16string& url) { return OpenUrl(url) == err::Success; }

// --- drawing

uint32_t ProgramTick() { return GetProgramTickCounter(); }

// --- status texts from workers and the model

class StatusImageLoads final : public IImageLoadStatus {
 public:
  void OnImageLoadStatus(const char16_t* path, uint32_t status) override {
    std::u16string text;
    if (status == kImageStatusDownloading) text = u"Downloading " + std::u16string(path ? path : u"") + u"...";
    else if (status == kImageStatusReading) text = u"Reading " + std::u16string(path ? path : u"") + u"...";
    // Loads run on workers too: the status bar is the main thread's.
    if (wxTheApp) wxTheApp->CallAfter([text] { SetStatusText(text.c_str()); });
  }
};

void ShowIconStatus(int32_t iconId) {
  if (iconId == 0) ClearStatusText();
  else SetStatusMessage(static_cast<uint32_t>(iconId));
}

// The Incorrect File Version window, which can find and fetch the version
// the file needs.
void ShowIncorrectFileVersion(const char* fileName, const ArchiveVersionInfo& version) {
  std::u16string name = Utf8ToU16(fileName ? fileName : "");
  const size_t slash = name.find_last_of(u'/');
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  ShowIncorrectFileVersionDialog(Utf8ToU16(version.text), version.version, name);
}

// Developer mistakes are in the Message Log already; the editor goes on.
void KeepGoingAfterDeveloperReport(const char* line) {}

// --- stand-ins for windows later parts of the program provide


// The program has no bitmap resources of its own yet.
bool NoBitmapResource(int32_t, std::vector<uint32_t>&, int32_t&, int32_t&) { return false; }

// A new language, calendar or date format changes the texts the documents
// show (dates, enumerations, spans) without changing any document: what
// was read from those texts is read again, and every window shows them anew.
void ForgetDisplayTexts() {
  ForEachDocument([](CZarqDocument& zarq) {
    CGlobal& global = zarq.Global();
    GetSearchIndex(global).Invalidate();
    // The problems' texts hold formatted spans.
    global.SetProblemFlags(global.GetProblemFlags() & ~kProblemListCurrent);
    if (CTableLayoutDlg* table = CTableLayoutDlg::Find(zarq)) table->RedrawGrid();
    zarq.wxDocument::UpdateAllViews(nullptr, nullptr);
    return true;
  });
}

// The texts of the catalogue's tables follow the language: the family
// relations are the one table built from the dictionary.
void ApplyCatalogueTexts() {
  RefreshFamilyRelationTexts((GetAppFlags() & kAppFlagPlainRelationMarks) != 0);
  ForgetDisplayTexts();
}

// Text measured by the drawing device a query names.
bool MeasureTextExtentEx(TextExtentQuery& query) {
  auto* device = static_cast<IDrawDevice*>(query.dc);
  if (!device || !query.text || query.length < 0) return false;
  std::vector<int32_t> extents;
  device->GetTextExtentExPoint(query.text, query.length, extents);
  int32_t fit = 0;
  for (int32_t i = 0; i < query.length && i < static_cast<int32_t>(extents.size()); ++i) {
    if (query.maxExtent >= 0 && extents[static_cast<size_t>(i)] > query.maxExtent) break;
    if (query.extents) query.extents[i] = extents[static_cast<size_t>(i)];
    ++fit;
  }
  if (query.fit) *query.fit = fit;
  query.size = device->GetTextExtent(query.text, query.length);
  return true;
}

bool MeasureTextExtent(TextExtentQuery& query) {
  auto* device = static_cast<IDrawDevice*>(query.dc);
  if (!device || !query.text || query.length < 0) return false;
  query.size = device->GetTextExtent(query.text, query.length);
  return true;
}

// --- memory

// Called by the allocator when a request cannot be met: the pictures are
// let go and the request is tried again; when nothing could be freed the
// request fails (std::bad_alloc) and the main loop tells the user.
void OnOutOfMemory() {
  if (FlushImageCache()) return;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// --- dates
// A new calendar or date language changes every date the diagrams
// show and the texts Find matches, without changing any document.
void OnDateSettingsChanged(bool after, void*) {
  if (after) ForgetDisplayTexts();
  // Open date and span fields keep their values in the new calendar.
  ReformatOpenDateFields(after);
}

}  // namespace

void InstallProgramServices() {
  static AppHyperlinkOpener hyperlinks;
  static StatusImageLoads imageLoads;

  EnableGlobalLock(true);
  InstallLocalisation();
  // The controls install the fonts (object, display and default font
  // names) and the memory watch (the pictures' low-memory probe).
  InstallControls();
  InstallDocumentModel();
  // The page layout lays pages out on the framework's printer.
  InstallPrinting();

  // Links
  SetHyperlinkOpener(&hyperlinks);
  SetSourceUrlOpener(&OpenSourceUrl);
  // The URL control's targets and the colour palette's document.
  InstallControlLinks();
  // Drawing
  SetDrawTickSource(&ProgramTick);
  // The desktop's clipboard under Copy, Cut and Paste.
  InstallClipboard();
  // The diagram view: the cursors, the screen device, the icon strips.
  InstallViewServices();
  SetBitmapResourceLoader(&NoBitmapResource);
  SetIconStatusSink(&ShowIconStatus);
  // Pictures
  SetImageCacheClock(&ProgramTick);
  SetImageLoadStatus(&imageLoads);
  // Files, settings and mistakes
  SetIncorrectFileVersionHandler(&ShowIncorrectFileVersion);
  // The table layout view's column sets go out with the other settings.
  SetTableLayoutColumnsWriter(&CTableLayoutDlg::WriteColumnSets);
  SetDeveloperReportHook(&KeepGoingAfterDeveloperReport);
  SetDateSettingsChangeHook(&OnDateSettingsChanged, nullptr);
  // Windows of later parts
  // A page as a PNG, SVG or PDF picture.
  InstallPageExport();
  // File > Import: a file merged into the open document.
  InstallImportFileDialog();
  // The translation editor tries a message's template out in the Phrase
  // Editor and takes the result back.
  {
    DialogHooks hooks = GetDialogHooks();
    hooks.editPhraseMessage = &EditPhraseMessage;
    SetDialogHooks(hooks);
  }
  // The password of a protected document, and the question before it is
  // saved as a package.
  InstallPasswordDialogs();
  // The web service's client behind the lower layers' online calls, and the
  // account's password prompt it shows.
  InstallOnlineServices();
  // New Skin and Edit Skin show the skin's folder in the file manager.
  SetReportFolderOpener([](const std::u16string& folder) { ShellOpenReport(folder, "explore"); });
  // FTP and web-service publishing targets transfer through the online core.
  InstallStorageTransfers();
  // The Web Publishing dialog's links open in the user's browser.
  SetWebPublishingBrowser([](const std::u16string& url) { ShellOpenReport(url); });
  SetAccountPasswordPrompt(&ShowAccountPasswordPrompt);
  // The wait cursor of online calls and the windows about other versions.
  InstallOnlineWindowHooks();
  SetProgramFolderForSetup(GetProgramFolder());
  SetOnlineStatusHook([](uint32_t messageId) {
    if (messageId) SetStatusMessage(messageId);
    else ClearStatusText();
  });
  // The mouse tools, and the link tool's share of a new link.
  InstallMouseTools();
  SetLinkStartHook(&StartLinkFromTool);
  SetCatalogueWindows(&GetGridCatalogueWindows());
  SetZarqgramPageOption([] { return (GetOptionalDialogs() & kOptionalDiagramDialog) != 0; });
  // Labels' pictures and persons' photos on the diagram.
  InstallPictureDrawing();
  // A child link dropped on an individual joins or forms its family.
  SetFamilyFormer(&FormFamilyFromLink);
  // Language: the catalogue's texts and the open windows' menus and
  // toolbars follow it; a language the user chose asks the web service for
  // a newer pack, and a pack that came translates the windows again.
  LanguageHooks language;
  language.applyCatalogueTexts = &ApplyCatalogueTexts;
  language.checkForNewerPack = [](const char*) { LanguagePackExchange(kOpLanguagePackGet); };
  language.retranslateWindows = &RetranslateOpenWindows;
  SetLanguageHooks(language);
  SetLanguagePackExchangeHooks({&RetranslateOpenWindows, [] { return ShowLanguagePackOptions(true); }});
  // Live retranslation: the catalogue and the frames' menus follow every
  // dialog and sheet.
  SetRetranslateHooks({&ApplyCatalogueTexts, &TranslateFrameMenus});
  // Every translated dialog and sheet offers to translate itself.
  DialogHooks dialogs = GetDialogHooks();
  dialogs.addCaptionButton = &AddTranslateTrigger;
  SetDialogHooks(dialogs);
  SetTranslateTriggerAction(&OpenTranslationEditor);
  // The translation editor edits the pack in place and shows each edit at
  // once.
  InstallTranslationEditor(&ApplyCatalogueTexts, &ForgetDisplayTexts);
#ifndef NDEBUG
  // Two rows of one id would leave one of them out of every menu.
  if (const std::vector<std::string> clashes = DuplicateCommandIds(); !clashes.empty()) {
    for (const std::string& clash : clashes) std::fprintf(stderr, "command id claimed twice: %s\n", clash.c_str());
    std::abort();
  }
#endif
  SetTextExtentFunctions(&MeasureTextExtentEx, &MeasureTextExtent);

  std::set_new_handler(&OnOutOfMemory);
}

int RunZarquel(int argc, char** argv) {
  StartUpTimingBegin();
  InstallProgramServices();
  MarkStartUp("program services and language layer");
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const CommandLine line = ParseCommandLine(arguments);

  // The switches that end at once need no display.
  if (line.action != CommandLine::Action::kStart) {
    std::string error;
    const bool ok = line.action == CommandLine::Action::kInstall
                        ? RegisterDocumentType(true, error)
                        : UninstallShellTypes(UserDataHome(), error);
    if (!ok) std::fprintf(stderr, "zarquel: %s\n", error.c_str());
    return ok ? 0 : 1;
  }
  // One editor per user and display: a later start hands its files over.
  if (HandOverToRunningEditor(InstanceSocketPath(), line.files)) return 0;

  wxApp::SetInstance(new CZarqApp(line));
  return wxEntry(argc, argv);
}
