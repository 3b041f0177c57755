/*
 * Ties textual keys to the numeric identifiers of dialogs, their controls and messages, commands
 * and general messages, so that a caller can go from one to the other. The built-in data are
 * constant arrays. A dialog row points to a binding list, so a control's key is found in two
 * steps: first the dialog row, then FindBindingRow on it. Rows added at run time sit in a separate
 * map behind one mutex, and they take precedence over a built-in row with the same number. The
 * single-row lookups return pointers to the stored rows, not copies, and nullptr when nothing
 * matches.
 */
#include "localisation/TranslationTables.h"

#include <map>
#include <mutex>

#include "foundation/xml/XmlNode.h"

namespace {

// A row with a null key ends each binding list. The lists are passed on as bare pointers, which
// lose the array length, so this row is what stops FindBindingRow; without it the loop would read
// past the array. New entries belong before it, because entries placed after it are not reached.
const DialogBinding kSharedTexts[] = {
    {"btnOK", 1}, {"btnCancel", 2}, {"btnHelp", 9}, {"btnClose", 8}, {nullptr, 0}};

// Controls and messages share one list: btnBrowse has 1050, while msgMissingFileName has 0x10463,
// a number above 16 bits. FindBindingRow compares the full value, so 0x10463 does not match a
// request for 0x463. Identifier 1 belongs to btnImport here, although kSharedTexts gives it to
// btnOK, so a key cannot be derived from the number alone.
const DialogBinding kFileImport[] = {
    {"txtFileName", 2207}, {"btnBrowse", 1050}, {"btnImport", 1}, {"btnCancel", 2},
    {"msgMissingFileName", 0x10463}, {nullptr, 0}};

// Identifiers have a meaning only within their own dialog. 1011 is btnSelect here, txtCodePage in
// the two export lists, btnProperties in kSourceList and btnCheck in kObjectPick. That is why a
// lookup needs the dialog row as well as the number.
const DialogBinding kFileImportSummary[] = {
    {"chkEntireFile", 2209}, {"chkSectionFrom", 1003}, {"btnSelect", 1011}, {"chkIncludeRelatives", 1010},
    {nullptr, 0}};

// Reached through dialog row 1749. The import dialogs 102, 1748 and 1749 have separate lists, and
// a search in one does not continue in the others, so a text shown in two of them needs an entry
// in both.
const DialogBinding kFileImportOptions[] = {{"txtCodePage", 2310}, {"chkSkipAutoArrange", 2420}, {nullptr, 0}};

// The numbers 1002, 1011 and 1004 have the same keys here as in kFileExportText, but the lists are
// independent. A change to one of these shared entries has to be made in both if the dialogs are
// to stay alike.
const DialogBinding kFileExportGedcom[] = {
    {"btnBrowse", 1002}, {"txtCodePage", 1011}, {"chkByteOrderMark", 1004}, {"chkForOtherPrograms", 1012},
    {"btnOK", 1},        {"btnCancel", 2},      {nullptr, 0}};

// Replaces the single chkForOtherPrograms box of the GEDCOM list with four boxes, 1005 to 1008,
// two for headings and two for values.
const DialogBinding kFileExportText[] = {
    {"btnBrowse", 1002},          {"txtCodePage", 1011},       {"chkByteOrderMark", 1004},
    {"chkHeadingsDisplay", 1005}, {"chkHeadingsTags", 1006},   {"chkValuesDisplay", 1007},
    {"chkValuesRaw", 1008},       {"btnOK", 1},                {"btnCancel", 2},
    {nullptr, 0}};

// Holds log messages only, with consecutive identifiers from 0x104AF to 0x104B3, and no controls.
// Asking this dialog for identifier 1 therefore gives nullptr, not btnOK.
const DialogBinding kReportGenerator[] = {{"logInvalidEncoding2", 0x104AF},
                                       {"logInvalidEscape1", 0x104B0},
                                       {"logIndexBeyondArguments1", 0x104B1},
                                       {"logArgumentNotText1", 0x104B2},
                                       {"logInvalidSortKey1", 0x104B3},
                                       {nullptr, 0}};

// The Options dialog: the boxes and groups that have dictionary texts (the
// labels' identifiers are the program's own).
const DialogBinding kOptionsAndPreferences[] = {
    {"chkAutomaticReload", 2092},    {"chkDisplayGridLines", 2093},  {"chkDisplayBackgroundImage", 2011},
    {"chkMouseWheelReverse", 2090},  {"chkMemoryStatistics", 2023},  {"txtMouseZoom", 2600},
    {"txtMemoryMonitor", 2601},      {"txtMemoryDescription", 2602}, {"txtMemoryPercent", 2603},
    {"btnOK", 1},                    {"btnCancel", 2},               {nullptr, 0}};

// The messages of the object search (the Find dialog's controls join them
// with the dialog).
const DialogBinding kFind[] = {{"msgNoMatchFound", 0x10500},   {"logSearchResults0", 0x10501},
                               {"logSearching0", 0x10502},     {"logSearchFound3", 0x10503},
                               {"logSearchSummary0", 0x10504}, {"txtFind", 2026},
                               {"chkSearchNames", 2379},       {"chkSearchOther", 1016},
                               {"chkSearchDates", 2033},       {"chkSearchIDs", 2380},
                               {"chkSearchEnumerations", 2381}, {"chkSearchRelatedText", 2382},
                               {"chkEntireDocument", 2027},    {"chkCurrentZarqMap", 2028},
                               {"chkSelectedObjects", 2029},   {"chkPreviousSearchResults", 2030},
                               {"chkSearchResultNew", 2034},   {"chkSearchResultAppend", 2035},
                               {"chkSearchResultSubtract", 2036}, {"chkExactPhrase", 2046},
                               {"chkMatchEachWord", 1009},     {"chkFuzzyMatch", 2044},
                               {"chkMatchWholeWordOnly", 2045}, {"chkMatchCase", 2043},
                               {"chkIgnorePunctuation", 2383}, {"chkMessageLogSummary", 2031},
                               {"chkMessageLogDetailed", 2032}, {"chkMessageLogNone", 2037},
                               {"btnOK", 1},                   {"btnCancel", 2},
                               {nullptr, 0}};

// The messages of the XML reader's error codes 0x48000C9-0x48000DC, which
// double as message identifiers of dialog 72.
const DialogBinding kErrorCodes[] = {
    {"errInvalidCharset", 0xC9},        {"errCodePageUnavailable", 0xCA}, {"errClosingMismatch", 0xD2},
    {"errAttributeNameInvalid", 0xD3},  {"errAttributeOpeningQuote", 0xD4},
    {"errAttributeClosingQuote", 0xD5}, {"errAttributeValueMissing", 0xD6}, {"errUnexpectedEnd", 0xD7},
    {"errCDataNotClosed", 0xD8},        {"errElementNotClosed", 0xD9},    {"errInvalidText", 0xDA},
    {"errNestedTooDeep", 0xDB},         {"errRootMissing", 0xDC},         {nullptr, 0}};

// The grid's questions and notices, messages of the table layout's dialog.
const DialogBinding kFindResults[] = {
    {"msgGridCellRefused1", 0x10435}, {"msgGridNoMatch2", 0x10436}, {nullptr, 0}};

// The grid's own dialogs (their grids' column titles are looked up by key).
const DialogBinding kGridColumnProperties[] = {
    {"txtColumnsSelect", 1043}, {"txtColumnsMove", 1044}, {"btnMoveFirst", 1027}, {"btnMoveBefore", 1025},
    {"btnMoveAfter", 1026},     {"btnMoveLast", 1028},    {"btnResetLayout", 1029}, {"btnOK", 1},
    {"btnCancel", 2},           {nullptr, 0}};
// Identifiers 1 and 2 stand for btnFindNext and btnClose here, not for OK and Cancel, so this
// dialog cannot share kOkCancel. Note that btnClose is 2 in this list but 8 in kSharedTexts: the
// same key may have different numbers in different dialogs.
const DialogBinding kGridFindAndReplace[] = {
    {"txtFind", 2650},      {"txtPickText", 2323},    {"txtReplaceWith", 1042}, {"chkMatchCase", 2043},
    {"chkEntireCells", 1041}, {"btnFindNext", 1},     {"btnClose", 2},          {"btnReplace", 1039},
    {"btnReplaceAll", 1040}, {nullptr, 0}};
// Has the same entries as kOkCancel but is a list of its own, so an entry added here affects
// dialog 109 alone.
const DialogBinding kGridPickText[] = {{"btnOK", 1}, {"btnCancel", 2}, {nullptr, 0}};
// The Pick dialog: its buttons; the texts it formats are read by key.
// OK and Cancel of dialogs whose other controls take their texts in code.
const DialogBinding kOkCancel[] = {{"btnOK", 1}, {"btnCancel", 2}, {nullptr, 0}};
// Has its own list because of btnCheck. Adding that entry to kOkCancel instead would also bind
// 1011 in the four dialogs that share that list.
const DialogBinding kObjectPick[] = {{"btnOK", 1}, {"btnCancel", 2}, {"btnCheck", 1011}, {nullptr, 0}};
// The Sources page: its field labels (each its field's identifier + 20000).
const DialogBinding kSourceList[] = {
    {"txtTitle", 22353},           {"txtMediaType", 22469},     {"txtOriginator", 22360},
    {"txtReferenceNumber", 22374}, {"txtWhereInSource", 22369}, {"txtConfidenceLevel", 22468},
    {"txtPublisher", 22367},       {"txtPublicationDate", 22365}, {"txtPublicationPlace", 22366},
    {"txtRepository", 22370},      {"txtParentSource", 22368},  {"txtQuotedText", 22332},
    {"txtComment", 22331},         {"btnNew", 1012},            {"btnAdd", 1013},
    {"btnProperties", 1011},       {"btnRemove", 1014},         {nullptr, 0}};

// The Tag Editor's buttons (its grids' titles and the Tag Definitions'
// columns are read by key).
const DialogBinding kTagEditor[] = {
    {"btnNewLayout", 2324}, {"btnDeleteLayout", 2325}, {"btnMoveUp", 1013},     {"btnMoveDown", 1014},
    {"btnPreview", 2066},   {"btnNewTag", 2326},       {"btnDeleteTag", 2327},  {"btnTagMoveUp", 1015},
    {"btnTagMoveDown", 1016}, {nullptr, 0}};

// The Phrase Editor's labels and buttons (its grids' titles, messages and
// status texts are read by key).
const DialogBinding kPhraseEditor[] = {
    {"txtTemplate", 2590},       {"txtComparison", 2591},        {"txtTestValues", 2592},
    {"txtDescriptions", 2593},   {"chkConvertLineBreaks", 2564}, {"lnkDocumentation", 2570},
    {"btnPickPhrase", 2574},     {"btnPickNext", 2575},          {"btnPickPrevious", 2576},
    {"btnOK", 1},                {"btnCancel", 2},               {nullptr, 0}};

// Each resource number occurs once. That matters because FindDialogRow returns the first match, so
// a second row with the same number would stay hidden from it. The rows are not sorted by number,
// and lookups scan them in order. A null binding list is valid and means that FindBindingRow finds
// nothing for that dialog. Rows that leave out the last field get its default, not
// kDialogDirectiveTexts. kOkCancel serves rows 163, 164, 1574 and 125, so editing it changes all
// four.
const DialogTableRow kDialogs[] = {
    {0, "Fallback", kSharedTexts},
    {1556, "CustomTags", nullptr},
    {1746, "PictureList", nullptr},
    {1776, "SourceList", kSourceList},
    {1753, "References", nullptr},
    {150, "IndividualGeneral", nullptr},
    {106, "IndividualBirth", nullptr},
    {151, "IndividualDeath", nullptr},
    {1755, "EducationList", nullptr},
    {1756, "OccupationList", nullptr},
    {1779, "ContactList", nullptr},
    {1759, "IndividualHyperlink", nullptr},
    {1785, "IndividualZarqgram", nullptr},
    {152, "IndividualDisplay", nullptr},
    {153, "IndividualFamily", nullptr},
    {160, "FamilyGeneral", nullptr},
    {1772, "FamilyUnions", nullptr},
    {162, "FamilySummary", nullptr},
    {163, "FamilyWizard", kOkCancel},
    {164, "FamilyWizardNewChild", kOkCancel},
    {1774, "ChangeChildOrder", nullptr},
    {1773, "ChangeSpouseOrder", nullptr},
    {1788, "Wizard", nullptr},
    {215, "Find", kFind},
    {1544, "FindResults", kFindResults},
    {102, "FileImport", kFileImport},
    {1748, "FileImportSummary", kFileImportSummary},
    {1749, "FileImportOptions", kFileImportOptions},
    {195, "FileExportGedcom", kFileExportGedcom},
    {190, "FileExportText", kFileExportText},
    {1800, "FileFind", nullptr},
    {1577, "Login", nullptr},
    {1781, "FileSend", nullptr},
    {1782, "FileBackup", nullptr},
    {1581, "FileOpenInbox", nullptr},
    {1784, "FileVersionUnknown", nullptr},
    {1564, "FileVersionWarning", nullptr},
    {156, "ReportGenerator", kReportGenerator},
    {241, "ReportGeneratorOptions", nullptr},
    {1561, "ReportGeneratorPrivacy", nullptr},
    {240, "WebPublishing", nullptr},
    {1563, "WebPublishingCreateAccount", nullptr},
    {1548, "WebPublishingPassword", nullptr},
    {1783, "Contact", nullptr},
    {1777, "Education", nullptr},
    {1778, "Occupation", nullptr},
    {1754, "Picture", nullptr},
    {1752, "Source", nullptr},
    {1745, "Place", nullptr},
    {1573, "PhraseEditor", kPhraseEditor},
    {1574, "PhrasePick", kOkCancel},
    {1775, "Bookmark", nullptr},
    {1797, "Household", nullptr},
    {1798, "SpecialSymbol", nullptr},
    {1765, "Shape", nullptr},
    {1764, "Label", nullptr},
    {1802, "Comments", nullptr},
    {1750, "PedigreeLink", nullptr},
    {1761, "EmotionalRelationship", nullptr},
    {1771, "SocialRelationship", nullptr},
    {1763, "Twins", nullptr},
    {1786, "Secret", nullptr},
    {100, "About", nullptr},
    {213, "CheckForUpdates", nullptr},
    {1799, "Download", nullptr},
    {172, "PrintPageSetup", nullptr},
    {203, "OptionsAndPreferences", kOptionsAndPreferences},
    {202, "SampleFiles", nullptr},
    {1549, "AutoArrange", nullptr},
    {1560, "WarningCutAndPaste", nullptr},
    {1766, "PicturesRelink", nullptr},
    {1767, "PicturesPickSource", nullptr},
    {1558, "TagEditor", kTagEditor},
    {1768, "Document", nullptr},
    {1762, "ZarqMaps", nullptr},
    {1758, "Statistics", nullptr},
    {1557, "Font", nullptr},
    {500, "PasswordConfirmation", nullptr},
    {201, "Zoom", nullptr},
    {108, "GridFindAndReplace", kGridFindAndReplace},
    {103, "GridColumnProperties", kGridColumnProperties},
    {109, "GridPickText", kGridPickText},
    {1747, "ObjectPick", kObjectPick, kDialogDirectiveTexts},
    {125, "ConfirmDelete", kOkCancel, kDialogDirectiveTexts},
    {72, "ErrorCodes", kErrorCodes, kDialogDirectiveTexts},
    {1582, "JoinCollaborationProject", nullptr},
    {1583, "CreateCollaborationProject", nullptr},
    {1584, "InviteCollaborationUsers", nullptr},
    {1586, "XmlDiff", nullptr},
    {1587, "CollaborationDataHistory", nullptr},
};

// The first nine rows are menu headings, numbered 0 to 8 and marked with kCommandPopupHeader so
// that they can be told apart from commands. Some commands hold more than 16 bits, such as
// 0x1001150; FindCommandRow compares only their low word, 0x1150, while FindCommandRowExact needs
// the whole value. Row order matters when numbers repeat: 12000 belongs to NewHyperlink0 and,
// further down, to CopyToZarqMap0, and both searches by number return the earlier row.
const CommandRow kCommands[] = {
    {"File", kCommandPopupHeader | 0},
    {"Edit", kCommandPopupHeader | 1},
    {"View", kCommandPopupHeader | 2},
    {"TableLayout", kCommandPopupHeader | 3},
    {"Display", kCommandPopupHeader | 4},
    {"Tools", kCommandPopupHeader | 5},
    {"Language", kCommandPopupHeader | 6},
    {"Window", kCommandPopupHeader | 7},
    {"Help", kCommandPopupHeader | 8},
    {"FileNew", 57600},
    {"FileOpen", 57601},
    {"FileSave", 57603},
    {"FileSaveAs", 57604},
    {"FileMostRecentOpen0", 0x1001150},
    {"Undo0", 0x208793D},
    {"Redo0", 0x208793C},
    {"Cut", 57635},
    {"Copy", 57634},
    {"Paste", 57637},
    {"Zoom100", 1933},
    {"LanguageAutoSelect", 3100},
    {"LanguageSelect0", 3101},
    {"MoveToZarqMap0", 10000},
    {"NewHyperlink0", 12000},
    {"WindowActivate", kFirstWindowCommand},
    {"MessageLog", 1121},
    {"TagEditor", 1119},
    {"TipOfTheDay", 1055},
    // Every command of the program by its own name, as its menus show it.
    {"AppExit", 57665},
    {"ViewStatusBar", 59393},
    {"AutomaticUpdates", 3010},
    {"LanguageList", 3009},
    {"FileOpenFromDatabase", 3021},
    {"FileSaveToDatabase", 3022},
    {"FileInbox", 3023},
    {"FileSendToUser", 3024},
    {"FileOnlineBackup", 3025},
    {"HelpCheckForUpdates", 3026},
    {"HelpTopics", 57667},
    {"AppAbout", 57664},
    {"GedcomToHtml", 1088},
    {"GenerateReport", 977},
    {"FileExportGedcomViaReport", 3003},
    {"Options", 1001},
    {"Alphabets", 1118},
    {"LanguageTranslateMessages", 3004},
    {"LanguageTranslateDialogs", 3005},
    {"LanguageTranslateMenus", 3006},
    {"LanguageTranslateEnumerations", 3007},
    {"LanguageTranslateTags", 3008},
    {"FileFind", 1046},
    {"SampleFiles", 1057},
    {"PhraseEditor", 3018},
    {"NavigateBack", 978},
    {"NavigateForward", 979},
    {"ViewToolbar", 59392},
    {"ViewNavigationToolbar", 1032},
    {"ViewEmotionalToolbar", 4095},
    {"ViewSocialToolbar", 4165},
    {"ViewZarqgramToolbar", 4166},
    {"ViewBookmarkToolbar", 4190},
    {"FileClose", 57602},
    {"WindowNew", 57648},
    {"WindowSplit", 57653},
    {"RefreshAll", 1002},
    {"ViewEmotionalRelationships", 1190},
    {"TagDefinitions", 4021},
    {"ZoomIn", 1925},
    {"ZoomOut", 1926},
    {"ZoomToFit", 1927},
    {"ZoomCustom", 1940},
    {"ZoomSet", 1045},
    {"ZoomPrevious", 1040},
    {"DisplayGridLines", 1019},
    {"DisplayDataTips", 1020},
    {"ReadOnlyProtect", 1082},
    {"Zoom25", 1930},
    {"Zoom50", 1931},
    {"Zoom75", 1932},
    {"Zoom125", 1934},
    {"Zoom150", 1935},
    {"Zoom200", 1936},
    {"Zoom250", 1937},
    {"Zoom300", 1938},
    {"Zoom400", 1939},
    {"Properties", 1038},
    {"DisplayKinshipDiagram", 4119},
    {"DisplaySingleDiagonal", 4120},
    {"DisplayDiamondUnknown", 4121},
    {"DisplayAdoptedBrackets", 4122},
    {"DisplayMedicalPedigree", 4123},
    {"DisplayPictures", 4898},
    {"DisplayDates", 4899},
    {"BookmarkPreviousPlace", 4200},
    {"BookmarkAskName", 4220},
    {"DisplayLinesAutomatic", 4900},
    {"DisplayLines0", 4901},
    {"DisplayFormatNothing", 5000},
    {"DisplayFormat0", 5001},
    {"BookmarkGoTo1", 4201},
    {"BookmarkSet1", 4211},
    {"BookmarkGoTo2", 4202},
    {"BookmarkSet2", 4212},
    {"BookmarkGoTo3", 4203},
    {"BookmarkSet3", 4213},
    {"BookmarkGoTo4", 4204},
    {"BookmarkSet4", 4214},
    {"BookmarkGoTo5", 4205},
    {"BookmarkSet5", 4215},
    {"BookmarkGoTo6", 4206},
    {"BookmarkSet6", 4216},
    {"BookmarkGoTo7", 4207},
    {"BookmarkSet7", 4217},
    {"BookmarkGoTo8", 4208},
    {"BookmarkSet8", 4218},
    {"BookmarkGoTo9", 4209},
    {"BookmarkSet9", 4219},
    {"FileExportXml", 972},
    {"FileExportGedcom", 973},
    {"FileExportText", 974},
    {"FileSaveVersion1", 975},
    {"FileExportPicture", 976},
    {"FileAttachmentsMoveOrRename", 4156},
    {"FlushCachedPictureProperties", 4157},
    {"FilePrint", 57607},
    {"FilePrintPreview", 57609},
    {"FilePrintSetup", 57606},
    {"FilePageSetup", 1044},
    {"DisplayPageLayout", 4168},
    {"ZarqMapInsert", 4025},
    {"ZarqMapDelete", 4026},
    {"ZarqMapRename", 4027},
    {"ZarqMapMoveLeft", 4029},
    {"ZarqMapMoveRight", 4030},
    {"ZarqMapSortByName", 4152},
    {"ZarqMapSortBySize", 4153},
    {"ZarqMapHistoryBack", 4125},
    {"ZarqMapHistory", 4126},
    {"ZarqMapPrevious", 4154},
    {"ZarqMapNext", 4155},
    {"ZarqMapList", 4180},
    {"ZarqMapSinglePagePrinting", 1043},
    {"ZarqMapLandscape", 3002},
    {"ZarqMapHistory0", 4130},
    {"MoveToZarqMapNew", 9996},
    {"MoveToZarqMapNamed", 9997},
    {"CopyToZarqMapNew", 11998},
    {"CopyToZarqMapNamed", 11999},
    {"CopyToZarqMap0", 12000},
    {"ZoomRectangle", 1039},
    {"NewLegend", 501},
    {"NewLegendZarqgramSymbolsCommon", 502},
    {"NewLegendZarqgramSymbolsAll", 503},
    {"NewLegendEmotionalRelationships", 504},
    {"NewLegendFamilyRelationships", 505},
    {"NewLegendZarqgramAddictionAndIllness", 506},
    {"NewLegendMedicalConditions", 507},
    {"TableLayoutShow", 510},
    {"TableLayoutFindResults", 691},
    {"TableLayoutIndividuals", 511},
    {"TableLayoutFamilies", 512},
    {"TableLayoutUnions", 513},
    {"TableLayoutTwins", 514},
    {"TableLayoutEmotionalRelationships", 515},
    {"TableLayoutLabels", 516},
    {"TableLayoutShapes", 517},
    {"TableLayoutHouseholds", 518},
    {"TableLayoutPictures", 519},
    {"TableLayoutPlaces", 520},
    {"TableLayoutContacts", 521},
    {"TableLayoutEducations", 522},
    {"TableLayoutOccupations", 523},
    {"TableLayoutSources", 524},
    {"TableLayoutBookmarks", 525},
    {"TableLayoutSocialRelationships", 526},
    {"TableLayoutSocialEntities", 527},
    {"TableLayoutSecrets", 528},
    {"TableLayoutSpecialSymbols", 529},
    {"TableLayoutPedigreeLinks", 530},
    {"ProblemSpotter", 531},
    {"ProblemSpotterSelection", 532},
    {"Find", 690},
    {"PositionRestoreOrderZ", 701},
    {"PositionReSnapToGrid", 702},
    {"PositionBringForward", 703},
    {"PositionSendBackward", 704},
    {"PositionBringToFront", 705},
    {"PositionSendToBack", 706},
    {"SelectionCompressTree", 710},
    {"SelectionInflateTree", 711},
    {"SizeMakeAllEqual", 717},
    {"SizeEnlarge", 718},
    {"SizeReduce", 719},
    {"SizeTiny", 720},
    {"SizeSmall", 721},
    {"SizeMedium", 722},
    {"SizeLarge", 723},
    {"SizeXLarge", 724},
    {"SizeXXLarge", 725},
    {"SizeXXXLarge", 726},
    {"SizeXXXXLarge", 727},
    {"LabelProperties", 735},
    {"LabelFitToPicture", 736},
    {"LabelFitToText", 737},
    {"LabelFitAutomatically", 738},
    {"LabelOutlineText", 739},
    {"NewTextLabelBorder", 747},
    {"NewTextLabel", 748},
    {"NewPicture", 749},
    {"InsertExistingPicture", 750},
    {"DisplayPrimaryPicture", 751},
    {"DisplayPrimaryPictureLarge", 752},
    {"SocialRelationshipSwapEntities", 759},
    {"NewSocialEntity", 760},
    {"NewSecret", 761},
    {"NewHousehold", 762},
    {"HouseholdInclude", 763},
    {"HouseholdExclude", 764},
    {"NewShapeFreehand", 765},
    {"NewShapePolygon", 766},
    {"ShapeClosedFigure", 767},
    {"NewShapeLine", 768},
    {"IndexPerson", 769},
    {"AddictionGambling", 771},
    {"AddictionDrugAbuse", 772},
    {"AddictionAlcoholism", 773},
    {"MedicalConditionDepression", 774},
    {"MedicalConditionObesity", 775},
    {"MedicalConditionHeartDisease", 776},
    {"MedicalConditionHypertension", 777},
    {"MedicalConditionHIV", 778},
    {"MedicalConditionSTD", 779},
    {"MedicalConditionDiabetes", 780},
    {"MedicalConditionHepatitis", 781},
    {"MedicalConditionAutism", 782},
    {"MedicalConditionArthritis", 783},
    {"MedicalConditionAlzheimer", 784},
    {"MedicalConditionCancer", 785},
    {"ZarqgramIllness", 790},
    {"ZarqgramAbuse", 791},
    {"ZarqgramAbuseSuspected", 792},
    {"ZarqgramIllnessRemission", 793},
    {"ZarqgramAbuseRecovery", 794},
    {"ZarqgramRecovery", 795},
    {"ZarqgramIllnessSerious", 796},
    {"ZarqgramRecoveryFromAddictionOnly", 797},
    {"ZarqgramRecoveryFromMentalProblem", 798},
    {"SelectionProperties", 809},
    {"NewMale", 811},
    {"NewFemale", 812},
    {"NewUnknownGender", 813},
    {"FamilyWizard", 814},
    {"NewParents", 815},
    {"NewMate", 816},
    {"NewSon", 817},
    {"NewDaughter", 818},
    {"NewChild", 819},
    {"IndividualsDeceased", 823},
    {"NewTwins", 824},
    {"TwinsIdentical", 825},
    {"TwinsFraternal", 826},
    {"TwinsUnknown", 827},
    {"TwinsBalanceCenter", 828},
    {"TwinsUnlink", 829},
    {"HyperlinkNavigate", 830},
    {"HyperlinkNext", 831},
    {"HyperlinkPrevious", 832},
    {"HyperlinkUnassigned", 833},
    {"LinkAsParent", 835},
    {"LinkAsChild", 836},
    {"LinkAsMate", 837},
    {"PedigreeLinkParent", 840},
    {"PedigreeLinkChildBiological", 841},
    {"PedigreeLinkChildAdopted", 842},
    {"PedigreeLinkChildFoster", 843},
    {"SourceAssignNew", 845},
    {"SourceAssignExisting", 846},
    {"ContactAssignExisting", 847},
    {"MoveToZarqMapFamily", 849},
    {"EmotionalRelationship0", 851},
    {"NewEmotionalRelationship", 850},
    {"NewSocialRelationship", 890},
    {"NewSocialRelationshipCaretaker", 891},
    {"NewSeparation", 930},
    {"NewDivorce", 931},
    {"NewSeparationRepaired", 932},
    {"NewDivorceRepaired", 933},
    {"NewSpecialSymbolImmigration", 935},
    {"NewSpecialSymbolMultipleCultures", 936},
    {"SelectInvert", 949},
    {"SelectOneGeneration", 950},
    {"SelectConnected", 951},
    {"SelectAncestorsAndLinks", 952},
    {"SelectDescendantsAndLinks", 953},
    {"SelectAncestorsAndDescendants", 954},
    {"SelectAncestors", 955},
    {"SelectDescendants", 956},
    {"SelectParents", 957},
    {"SelectChildren", 958},
    {"SelectMates", 959},
    {"SelectSiblings", 960},
    {"BalanceTreeAtOrigin", 967},
    {"AutoArrangeZarqMap", 968},
    {"AutoArrangeSelection", 969},
    {"AutoArrangeTrivial", 970},
    {"Import", 971},
    {"SelectCenter", 980},
    {"DeletePictures", 1127},
    {"DeletePlaces", 1128},
    {"DeleteContacts", 1129},
    {"DeleteEducations", 1130},
    {"DeleteOccupations", 1131},
    {"DeleteSources", 1132},
    {"DeleteBookmarks", 1133},
    {"DeleteStrayObjects", 4159},
    {"DeleteUnions", 4171},
    {"Clear", 57632},
    {"SelectAll", 57642},
    {"Undo", 57643},
    {"Redo", 57644},
    {"RelationValue0", 400},
    {"FamilyRelation0", 550},
    {"CollaborationCreate", 3014},
    {"CollaborationInvite", 3015},
    {"CollaborationJoin", 3016},
    {"XmlDiff", 3032},
    {"CollaborationHistory", 3034},
    {"CollaborationProperties", 3035},
};

// Neither column can be treated as a sorted, unique index. The numbers do not ascend (46 is
// followed by 89 and then 57), and msgFamilyHasTooManyParents0 is listed under both 83 and 291, so
// one text answers to two numbers. Where kPhraseTemplateBit is combined with a number, the flag is
// stored in the same field: txtMenageATrois0 holds 14 with that bit added, so code that compares
// numbers has to take the flag into account.
const GeneralMessageRow kGeneralMessages[] = {
    {"tipGettingStarted", 1},
    {"txtStatusBarObjectsSelected0", 2},
    {"txtStatusBarObjectSelected1", 3},
    {"txtStatusBarObjectPosition1", 4},
    {"txtStatusBarObjectCenter", 5},
    {"txtShowAll", 6},
    {"txtChildrenNone", 7},
    {"txtChildrenOne", 8},
    {"txtChildren0", 9},
    {"txtHasChildren1", 10},
    {"txtParentsNone", 11},
    {"txtParentSingle", 12},
    {"txtParentSingle0", 13},
    {"txtMenageATrois0", 14 | kPhraseTemplateBit},
    {"txtProperties0", 15},
    {"txtNew0", 16},
    {"txtLegendZarqgramSymbols", 17},
    {"txtLegendFamilyRelationships", 18},
    {"txtLegendEmotionalRelationships", 19},
    {"txtLegendAddictionsAndIllnesses", 20},
    {"txtLegendMedicalConditions", 21},
    {"msgCannotOpen0", 22},
    {"msgFileErrorRead0", 23},
    {"msgFileErrorWrite0", 24},
    {"msgFileErrorUpload0", 25},
    {"msgFileErrorDelete0", 26},
    {"msgFileErrorRename1", 27},
    {"msgFileErrorCopy1", 28},
    {"msgFileAlreadyExists0", 29},
    {"msgErrorCannotCreateDirectory0", 30},
    {"msgErrorDriveInvalid", 31},
    {"msgErrorPathNotFound", 32},
    {"msgErrorFileNotFound", 33},
    {"msgErrorFileBadPathName", 34},
    {"msgErrorFileReadOnly", 35},
    {"msgErrorFileAccessDeniedReadOnly", 36},
    {"msgErrorFileAccessDeniedSecurity", 37},
    {"msgErrorFileSharingViolation", 38},
    {"msgErrorFileWriteFault", 39},
    {"msgErrorFileDiskFull", 40},
    {"msgErrorNetworkDownloadFailed", 41},
    {"msgErrorNetworkServerNameUnresolved", 42},
    {"msgErrorNetworkServerConnectFailed", 43},
    {"msgErrorNetworkSSL", 44},
    {"msgErrorNetworkTimeOut", 45},
    {"msgErrorLoginFailure", 46},
    {"msgInternetNotAvailable", 89},
    {"msgErrorImageLoad1", 57},
    {"msgErrorImageTypeUnknown", 58},
    {"msgErrorImageCorrupted", 59},
    {"logError", 60},
    {"logErrorAtLine0", 61},
    {"logLine0", 62},
    {"msgStorageUnableToRead1", 63},
    {"msgStorageInvalidHeader", 64},
    {"msgStorageCorruptedData", 65},
    {"msgStorageEndOfFile", 66},
    {"msgStorageOutOfMemory", 67},
    {"msgSavePictureCache0", 115},
    {"msgDocumentReadOnlyProtected", 68},
    {"msgZarqgramNotCentered0", 82},
    {"msgValueEmpty", 69},
    {"msgInternalError2", 70},
    {"msgInvalidNumberRange2", 79},
    {"msgAlphabetNotInstalled1", 80},
    {"msgAlphabetConversionLoss1", 81},
    {"msgZarqMapEmpty", 71},
    {"msgZarqMapAlreadyExists0", 72},
    {"msgZarqMapDelete2", 73 | kPhraseTemplateBit},
    {"msgInvalidData", 76},
    {"msgIllegalCharacter0", 77},
    {"msgAlreadyAssigned0", 78},
    {"msgUniquePlaceName0", 116},
    {"msgUniqueSourceName0", 117},
    {"msgCreateAdoptiveParents0", 84 | kPhraseTemplateBit},
    {"msgFamilyHasTooManyParents0", 83},
    {"msgMenageATrois0", 85 | kPhraseTemplateBit},
    {"msgParentAmbiguity1", 86 | kPhraseTemplateBit},
    {"msgFamilyAmbiguity2", 87 | kPhraseTemplateBit},
    {"msgChildAmbiguity2", 88 | kPhraseTemplateBit},
    {"msgConnectingToZarquel", 90},
    {"msgEmailInvalid", 91},
    {"msgEmailInvalid0", 92},
    {"msgEmailLoginMissing", 95},
    {"msgEmailUnknown0", 93},
    {"msgEmailRecipientMissing", 96},
    {"msgEmailRecipientUnknown0", 94},
    {"msgEmailAccountCreating0", 100},
    {"msgEmailAccountCreated0", 101},
    {"msgEmailAccountCreateError0", 102},
    {"errEmailOrUsernameUnknown", 103},
    {"errMailServerUnreachable", 104},
    {"errMailboxDoesNotExist", 105},
    {"errMailDelayed", 106},
    {"errMailRejectedAsSpam", 107},
    {"errMailCannotBeSent", 108},
    {"msgPasswordResend", 110},
    {"msgPasswordSendSuccess0", 111},
    {"msgPasswordSendError0", 112},
    {"msgPasswordConfirm", 113},
    {"msgPasswordInvalid", 114},
    {"logNoActionAccountMissing0", 97},
    {"logNoActionFileAlreadyExists0", 98},
    {"logFileUploading1", 99},
    {"logSessionInitFailed0", 74},
    {"msgCollaborationProjectInvitedFailure", 54},
    {"msgCollaborationProjectInviteFailure", 55},
    {"msgCollaborationNameMissing", 56},
    {"_msgLangPackError0", 118 | kPhraseTemplateBit},
    {"_msgLangPackCompletionStatus", 119},
    {"logErrorSendingFile1", 120},
    // Identifiers that the lower layers ask by number beside the table above.
    {"msgFamilyHasTooManyParents0", 291},
    {"msgBookmarkHotKeyInvalid", 48},
    {"txtTagDefinitions", 4021},
    // Report publishing.
    {"logCacheCorrupted0", 4601},
    {"msgWebDirectoryLongUrl1", 4602},
    {"msgWebDirectoryDangerous0", 4603},
    {"msgUsernameTaken0", 4604},
    {"msgWebAccountCreated0", 4605},
};

}  // namespace

// Uses the same numbers for OK, Cancel and Help as kSharedTexts, but without btnClose. It stands
// outside the unnamed namespace, unlike the lists above, and no row of kDialogs points to it. It
// ends with a null key like the others, so it can be walked in the same way.
const DialogBinding kSheetButtonBindings[] = {{"btnOK", 1}, {"btnCancel", 2}, {"btnHelp", 9}, {nullptr, 0}};

// Gives a view of the built-in rows only, without copying them; the array lasts as long as the
// program. Rows added through RegisterDialogRow do not appear here, and rows they override still
// do. AllDialogRows gives the merged set.
std::span<const DialogTableRow> DialogTable() { return kDialogs; }

namespace {

// Rows registered at run time, read from any thread.
std::mutex& RegisteredLock() {
  // A static inside a function is created on first use, and C++ makes that creation thread-safe.
  // The mutex therefore exists even if a row is registered while other globals are still being
  // initialised.
  static std::mutex lock;
  return lock;
}
// Returns the map itself and takes no lock, so a caller must hold RegisteredLock for as long as it
// uses the reference or an iterator from it. The map is ordered by resource number, which decides
// the order in which FindDialogRowByKey tries registered rows and AllDialogRows appends them.
std::map<uint32_t, const DialogTableRow*>& Registered() {
  // The values are plain pointers that the map does not own: erasing an entry drops the pointer
  // and leaves the row itself untouched.
  static std::map<uint32_t, const DialogTableRow*> rows;
  return rows;
}

}  // namespace

// Looks among the registered rows first and then in kDialogs. If a row is registered under 1752,
// for example, a search for 1752 returns that row; once it is unregistered, the same search
// returns the built-in "Source" row again. The result may point to a registered row, so it stays
// valid only as long as whoever registered that row keeps it alive.
const DialogTableRow* FindDialogRow(uint32_t resourceId) {
  {
    // The inner block limits the lock to the map search. The iterator must not be used after the
    // block, since another thread could then erase its entry; only the row pointer leaves it.
    std::lock_guard<std::mutex> hold(RegisteredLock());
    const auto found = Registered().find(resourceId);
    if (found != Registered().end()) return found->second;
  }
  // No lock is needed here because kDialogs is constant and cannot change while it is scanned.
  for (const DialogTableRow& row : kDialogs)
    if (row.resourceId == resourceId) return &row;
  return nullptr;
}

// Searches in the same order as FindDialogRow, but compares keys with XmlNamesEqual instead of
// numbers. If several registered rows match, the one with the lowest resource number is returned,
// because the map is walked in ascending order.
const DialogTableRow* FindDialogRowByKey(const char* key) {
  // A null key returns early, before the lock is taken and before XmlNamesEqual would receive it.
  if (!key) return nullptr;
  {
    // The lock is held for the whole walk, not just for one search step, because a row registered
    // or removed by another thread would change the map under the loop.
    std::lock_guard<std::mutex> hold(RegisteredLock());
    for (const auto& [id, row] : Registered())
      if (XmlNamesEqual(row->key, key)) return row;
  }
  for (const DialogTableRow& row : kDialogs)
    if (XmlNamesEqual(row.key, key)) return &row;
  return nullptr;
}

// Searches one dialog's list and does not fall back to kSharedTexts or another dialog. With the
// FileImport row, 1050 gives btnBrowse, while 9 gives nullptr even though kSharedTexts has btnHelp
// under 9. If a number occurred twice in a list, the first entry would be returned.
const DialogBinding* FindBindingRow(const DialogTableRow& dialog, uint32_t rowId) {
  // The first test covers dialogs without a binding list, the second stops at the closing row. As
  // the key is tested before the identifier, the closing row's 0 is not compared, and a request
  // for 0 does not return that row.
  for (const DialogBinding* row = dialog.bindings; row && row->key; ++row)
    if (row->id == rowId) return row;
  return nullptr;
}

// Merges both sources so that each resource number appears once. Built-in rows keep their table
// order, a registered row with the same number takes the built-in row's place, and the remaining
// registered rows follow in ascending order. With rows registered under 215 and 3000, the first
// stands where "Find" would be and the second comes after the last built-in row. The vector is the
// caller's own, but its pointers still refer to the shared rows.
std::vector<const DialogTableRow*> AllDialogRows() {
  std::vector<const DialogTableRow*> rows;
  // RegisteredLock is not recursive, and it is held from here until the function returns. Calling
  // FindDialogRow or another function that locks it from inside this body would block the thread
  // on itself.
  std::lock_guard<std::mutex> hold(RegisteredLock());
  // Works on a copy of the map because entries are removed from it below as they are placed.
  // Erasing from Registered() itself would unregister the rows.
  std::map<uint32_t, const DialogTableRow*> extra = Registered();
  for (const DialogTableRow& row : kDialogs) {
    const auto found = extra.find(row.resourceId);
    if (found == extra.end()) {
      rows.push_back(&row);
    } else {
      // The row pointer is read before the erase, which makes the iterator invalid. Removing the
      // entry keeps the final loop from adding the same row a second time.
      rows.push_back(found->second);
      extra.erase(found);
    }
  }
  // What is left in the copy has no counterpart in kDialogs.
  for (const auto& [id, row] : extra) rows.push_back(row);
  return rows;
}

// Stores the pointer and not a copy, so the row must outlive its registration and any use of
// pointers that lookups have already returned. Its resourceId should not change while it is
// registered: the map keeps the number read here, and both the search by number and the removal go
// by that stored number.
void RegisterDialogRow(const DialogTableRow* row) {
  // Null is ignored, so the loops over registered rows can use the stored pointers without testing
  // them.
  if (!row) return;
  std::lock_guard<std::mutex> hold(RegisteredLock());
  // Assignment through the index operator adds a new entry or replaces the existing one. A second
  // registration under the same number thus wins, and the earlier row is not remembered.
  Registered()[row->resourceId] = row;
}

// Removes whichever row is currently registered under the number, not a particular row. After two
// registrations under one number, a single call removes the later row and does not bring back the
// earlier one. Built-in rows are not affected, and a number that is not registered is simply
// ignored.
void UnregisterDialogRow(uint32_t resourceId) {
  std::lock_guard<std::mutex> hold(RegisteredLock());
  Registered().erase(resourceId);
}

// Includes the menu heading rows, so code that walks the span and wants commands only has to test
// for kCommandPopupHeader itself.
std::span<const CommandRow> CommandTable() { return kCommands; }

// Finds a command by the low 16 bits of its stored number. The row stored as 0x208793D, for
// instance, is compared as 0x793D, which is 31037. The argument is not masked, so a value above
// 0xFFFF never matches and gives nullptr; FindCommandRowExact is the one to use for full numbers.
const CommandRow* FindCommandRow(uint32_t commandId) {
  // The second test leaves out the menu headings, whose own numbers 0 to 8 could otherwise be
  // taken for commands. It compares with the whole constant and not with zero, so a row counts as
  // a heading only if all the bits of kCommandPopupHeader are set.
  for (const CommandRow& row : kCommands)
    if ((row.id & 0xFFFF) == commandId && (row.id & kCommandPopupHeader) != kCommandPopupHeader) return &row;
  return nullptr;
}

// Compares the stored value as a whole, with its high bits, and does not leave out headings:
// kCommandPopupHeader | 0 finds "File". In return, the low word alone is not enough, so 0x1150
// does not find the row stored as 0x1001150.
const CommandRow* FindCommandRowExact(uint32_t id) {
  for (const CommandRow& row : kCommands)
    if (row.id == id) return &row;
  return nullptr;
}

// Hands out the rows as stored, with kPhraseTemplateBit still in the numbers and with the repeated
// key. There is no search function for this table here, so the caller walks the span and handles
// both cases itself.
std::span<const GeneralMessageRow> GeneralMessageRows() { return kGeneralMessages; }
