#include "localisation/TranslationTables.h"

#include "foundation/xml/XmlNode.h"

namespace {

const BindingRow kNoBindings[] = {{nullptr, 0}};

const BindingRow kSharedTexts[] = {
    {"btnOK", 1}, {"btnCancel", 2}, {"btnHelp", 9}, {"btnClose", 8}, {nullptr, 0}};

const BindingRow kSheetButtons[] = {{"btnOK", 1}, {"btnCancel", 2}, {"btnHelp", 9}, {nullptr, 0}};

const BindingRow kFileImport[] = {
    {"txtFileName", 2207}, {"btnBrowse", 1050}, {"btnImport", 1}, {"btnCancel", 2},
    {"msgMissingFileName", 0x10463}, {nullptr, 0}};

const BindingRow kReportGenerator[] = {{"logInvalidEncoding2", 0x104AF},
                                       {"logInvalidEscape1", 0x104B0},
                                       {"logIndexBeyondArguments1", 0x104B1},
                                       {"logArgumentNotText1", 0x104B2},
                                       {nullptr, 0}};

// The messages of the XML reader's error codes 0x48000C9-0x48000DC, which
// double as message identifiers of dialog 72.
const BindingRow kErrorCodes[] = {
    {"errInvalidCharset", 0xC9},        {"errCodePageUnavailable", 0xCA}, {"errClosingMismatch", 0xD2},
    {"errAttributeNameInvalid", 0xD3},  {"errAttributeOpeningQuote", 0xD4},
    {"errAttributeClosingQuote", 0xD5}, {"errAttributeValueMissing", 0xD6}, {"errUnexpectedEnd", 0xD7},
    {"errCDataNotClosed", 0xD8},        {"errElementNotClosed", 0xD9},    {"errInvalidText", 0xDA},
    {"errNestedTooDeep", 0xDB},         {"errRootMissing", 0xDC},         {nullptr, 0}};

const DialogRow kDialogs[] = {
    {0, "Fallback", 0, kSharedTexts},
    {1556, "CustomTags", 0, kNoBindings},
    {1746, "PictureList", 0, kNoBindings},
    {1776, "SourceList", 0, kNoBindings},
    {1753, "References", 0, kNoBindings},
    {150, "IndividualGeneral", 0, kNoBindings},
    {106, "IndividualBirth", 0, kNoBindings},
    {151, "IndividualDeath", 0, kNoBindings},
    {1755, "EducationList", 0, kNoBindings},
    {1756, "OccupationList", 0, kNoBindings},
    {1779, "ContactList", 0, kNoBindings},
    {1759, "IndividualHyperlink", 0, kNoBindings},
    {152, "IndividualDisplay", 0, kNoBindings},
    {153, "IndividualFamily", 0, kNoBindings},
    {160, "FamilyGeneral", 0, kNoBindings},
    {1772, "FamilyUnions", 0, kNoBindings},
    {162, "FamilySummary", 0, kNoBindings},
    {163, "FamilyWizard", 0, kNoBindings},
    {164, "FamilyWizardNewChild", 0, kNoBindings},
    {1774, "ChangeChildOrder", 0, kNoBindings},
    {1773, "ChangeSpouseOrder", 0, kNoBindings},
    {1788, "Wizard", 0, kNoBindings},
    {215, "Find", 0, kNoBindings},
    {1544, "FindResults", 0, kNoBindings},
    {102, "FileImport", 0, kFileImport},
    {1748, "FileImportSummary", 0, kNoBindings},
    {1749, "FileImportOptions", 0, kNoBindings},
    {195, "FileExportGedcom", 0, kNoBindings},
    {190, "FileExportText", 0, kNoBindings},
    {1800, "FileFind", 0, kNoBindings},
    {1577, "Login", 0, kNoBindings},
    {1781, "FileSend", 0, kNoBindings},
    {1782, "FileBackup", 0, kNoBindings},
    {1581, "FileOpenInbox", 0, kNoBindings},
    {1784, "FileVersionUnknown", 0, kNoBindings},
    {1564, "FileVersionWarning", 0, kNoBindings},
    {156, "ReportGenerator", 0, kReportGenerator},
    {241, "ReportGeneratorOptions", 0, kNoBindings},
    {1561, "ReportGeneratorPrivacy", 0, kNoBindings},
    {240, "WebPublishing", 0, kNoBindings},
    {1563, "WebPublishingCreateAccount", 0, kNoBindings},
    {1548, "WebPublishingPassword", 0, kNoBindings},
    {1783, "Contact", 0, kNoBindings},
    {1777, "Education", 0, kNoBindings},
    {1778, "Occupation", 0, kNoBindings},
    {1754, "Picture", 0, kNoBindings},
    {1752, "Source", 0, kNoBindings},
    {1745, "Place", 0, kNoBindings},
    {1775, "Bookmark", 0, kNoBindings},
    {1765, "Shape", 0, kNoBindings},
    {1764, "Label", 0, kNoBindings},
    {1802, "Comments", 0, kNoBindings},
    {1750, "PedigreeLink", 0, kNoBindings},
    {1761, "EmotionalRelationship", 0, kNoBindings},
    {1771, "SocialRelationship", 0, kNoBindings},
    {1763, "Twins", 0, kNoBindings},
    {100, "About", 0, kNoBindings},
    {213, "CheckForUpdates", 0, kNoBindings},
    {1799, "Download", 0, kNoBindings},
    {172, "PrintPageSetup", 0, kNoBindings},
    {203, "OptionsAndPreferences", 0, kNoBindings},
    {202, "SampleFiles", 0, kNoBindings},
    {1549, "AutoArrange", 0, kNoBindings},
    {1560, "WarningCutAndPaste", 0, kNoBindings},
    {1766, "PicturesRelink", 0, kNoBindings},
    {1767, "PicturesPickSource", 0, kNoBindings},
    {1558, "TagEditor", 0, kNoBindings},
    {1768, "Document", 0, kNoBindings},
    {201, "Zoom", 0, kNoBindings},
    {108, "GridFindAndReplace", 0, kNoBindings},
    {103, "GridColumnProperties", 0, kNoBindings},
    {109, "GridPickText", 0, kNoBindings},
    {72, "ErrorCodes", kDialogDirectiveTexts, kErrorCodes},
};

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
};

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
    {"msgNoInternet", 89},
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
    // Identifiers that the lower layers ask by number beside the table above.
    {"msgFamilyHasTooManyParents0", 291},
    {"msgBookmarkHotKeyInvalid", 48},
};

}  // namespace

std::span<const DialogRow> DialogTable() { return kDialogs; }

const DialogRow* FindDialogRow(uint32_t resourceId) {
  for (const DialogRow& row : kDialogs)
    if (row.resourceId == resourceId) return &row;
  return nullptr;
}

const DialogRow* FindDialogRowByKey(const char* key) {
  if (!key) return nullptr;
  for (const DialogRow& row : kDialogs)
    if (XmlNamesEqual(row.key, key)) return &row;
  return nullptr;
}

const BindingRow* FindBindingRow(const DialogRow& dialog, uint32_t rowId) {
  for (const BindingRow* row = dialog.bindings; row->key; ++row)
    if (row->id == rowId) return row;
  return nullptr;
}

const BindingRow* SheetButtonBindings() { return kSheetButtons; }

std::span<const CommandRow> CommandTable() { return kCommands; }

const CommandRow* FindCommandRow(uint32_t commandId) {
  for (const CommandRow& row : kCommands)
    if ((row.id & 0xFFFF) == commandId && (row.id & kCommandPopupHeader) != kCommandPopupHeader) return &row;
  return nullptr;
}

const CommandRow* FindCommandRowExact(uint32_t id) {
  for (const CommandRow& row : kCommands)
    if (row.id == id) return &row;
  return nullptr;
}

std::span<const GeneralMessageRow> GeneralMessageRows() { return kGeneralMessages; }
