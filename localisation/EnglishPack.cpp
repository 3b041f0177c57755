/*
 * Holds the English texts as constant tables and answers lookups in them through one dictionary
 * object without state. A numbered message takes two steps: its number leads to a key, through
 * kGeneralMessages for general messages or FindDialogMessage for dialog messages, and the key then
 * leads to a text through Text or DialogText. A null result means that there is no text here, and
 * the caller has to choose a substitute. The one thing that changes at run time is the pointer to
 * the current dictionary, which starts null and is swapped atomically. The English dictionary is
 * reached by its own function and is not installed as the current one here.
 */
#include "localisation/Dictionary.h"

#include <atomic>
#include <cstring>

#include "foundation/services/Messages.h"

// The English texts the program is written with. Language packs replace them
// key by key; a key a pack lacks falls back to these.

namespace {

// Each key here has its text in kMessageTexts, so a new message needs a row in both tables. The
// number and kPhraseTemplateBit share one field: the bit has to be masked off before numbers are
// compared. The bit stands on exactly those rows whose English text has bracketed parts, so adding
// or removing brackets there means changing the flag here. Rows are not sorted by number (115
// stands between 67 and 68), which rules out a binary search. A key may stand under two numbers,
// as msgFamilyHasTooManyParents0 does under 83 and 291, and both then lead to the same text.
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

// A row of the tables that are searched by key alone. Both pointers refer to string literals, so a
// text handed out stays valid for the whole run and must not be freed.
struct KeyText {
  // Must not be null, because Find passes it to strcmp. It is compared byte by byte, so case
  // matters.
  const char* key;
  // A null here could not be told from a missing key, since Find returns this pointer as it is.
  const char* text;
};

// The digit that ends a key is the highest placeholder index of its text, not the number of
// placeholders shown: msgInvalidNumberRange2 is passed arguments 0 to 2 but shows only {1} and
// {2}. Keep the indices when rewording, since they tie each place to an argument whatever the word
// order. Most rows get their number from kGeneralMessages; logInvalidEncoding2 has no row there
// and is found by its key only.
const KeyText kMessageTexts[] = {
    {"tipGettingStarted", "To get started, choose File > New to create a family tree, or File > Open to open an existing one."},
    {"txtStatusBarObjectsSelected0", "{0} objects selected"},
    {"txtStatusBarObjectSelected1", "{0} selected: {1}"},
    {"txtStatusBarObjectPosition1", "Position: {0}, {1}"},
    {"txtStatusBarObjectCenter", "Center"},
    {"txtShowAll", "Show All"},
    {"txtChildrenNone", "No children"},
    {"txtChildrenOne", "One child"},
    {"txtChildren0", "{0} children"},
    {"txtHasChildren1", "{0} has {1} children"},
    {"txtParentsNone", "No parents"},
    {"txtParentSingle", "Single parent"},
    {"txtParentSingle0", "Single parent: {0}"},
    {"txtMenageATrois0", "[{?0}Ménage à trois with {0}][{!}Ménage à trois]"},
    {"txtProperties0", "{0} Properties"},
    {"txtNew0", "New {0}"},
    {"txtLegendZarqgramSymbols", "Zarqgram Symbols"},
    {"txtLegendFamilyRelationships", "Family Relationships"},
    {"txtLegendEmotionalRelationships", "Emotional Relationships"},
    {"txtLegendAddictionsAndIllnesses", "Addictions and Illnesses"},
    {"txtLegendMedicalConditions", "Medical Conditions"},
    {"msgCannotOpen0", "Unable to open '{0}'."},
    {"msgFileErrorRead0", "Unable to read file '{0}'."},
    {"msgFileErrorWrite0", "Unable to write file '{0}'."},
    {"msgFileErrorUpload0", "Unable to upload file '{0}'."},
    {"msgFileErrorDelete0", "Unable to delete file '{0}'."},
    {"msgFileErrorRename1", "Error renaming file '{0}' to '{1}'"},
    {"msgFileErrorCopy1", "Unable to copy file '{0}' to '{1}'."},
    {"msgFileAlreadyExists0", "The file '{0}' already exists."},
    {"msgErrorCannotCreateDirectory0", "Unable to create directory '{0}'."},
    {"msgErrorDriveInvalid", "The drive is invalid."},
    {"msgErrorPathNotFound", "The path was not found."},
    {"msgErrorFileNotFound", "The file was not found."},
    {"msgErrorFileBadPathName", "The file name or path is invalid."},
    {"msgErrorFileReadOnly", "The file is read-only."},
    {"msgErrorFileAccessDeniedReadOnly", "Access is denied because the file is read-only."},
    {"msgErrorFileAccessDeniedSecurity", "Access is denied; you do not have permission to use this file."},
    {"msgErrorFileSharingViolation", "The file is in use by another program."},
    {"msgErrorFileWriteFault", "The file could not be written."},
    {"msgErrorFileDiskFull", "The disk is full."},
    {"msgErrorNetworkDownloadFailed", "The download failed."},
    {"msgErrorNetworkServerNameUnresolved", "The server name could not be resolved."},
    {"msgErrorNetworkServerConnectFailed", "Unable to connect to the server."},
    {"msgErrorNetworkSSL", "The secure connection to the server failed."},
    {"msgErrorNetworkTimeOut", "The server did not answer in time."},
    {"msgErrorLoginFailure", "The login failed; check your username and password."},
    {"msgErrorImageLoad1", "Unable to load image '{0}' ({1})"},
    {"msgErrorImageTypeUnknown", "The image type is unknown."},
    {"msgErrorImageCorrupted", "The image file is corrupted."},
    {"logError", "Error: "},
    {"logErrorAtLine0", "Error at line {0}: "},
    {"logLine0", "Line {0}: "},
    {"msgStorageUnableToRead1", "Unable to read from storage '{0}'.\n\n{1}"},
    {"msgStorageInvalidHeader", "The storage header is invalid.  Zarquel cannot continue because the data format is unknown."},
    {"msgStorageCorruptedData", "Some internal data has been corrupted."},
    {"msgStorageEndOfFile", "Premature end of file."},
    {"msgStorageOutOfMemory", "Out of memory!  Could not allocate memory to create object."},
    {"msgSavePictureCache0", "Do you want to save the picture cache '{0}'?"},
    {"msgDocumentReadOnlyProtected", "This document is protected against changes."},
    {"msgZarqgramNotCentered0", "The family tree {0} is not centered!"},
    {"msgValueEmpty", "Please enter a value; this field cannot be empty."},
    {"msgInternalError2", "An internal error occurred without displaying a message to the user (err={0}, ieTagData={1}, idDlgItem={2})"},
    {"msgInvalidNumberRange2", "Please enter a number between {1} and {2}."},
    {"msgAlphabetNotInstalled1", "The alphabet of code page {0} ({1}) is not installed on this computer."},
    {"msgAlphabetConversionLoss1", "Some characters could not be converted to code page {0} ({1}) and were replaced by '?'."},
    {"msgZarqMapEmpty", "The ZarqMap is empty."},
    {"msgZarqMapAlreadyExists0", "A ZarqMap named '{0}' already exists."},
    {"msgZarqMapDelete2", "Are you sure you want to delete the ZarqMap '{0}'[ and its {1} objects][{?2} ({2} individuals)]?"},
    {"msgInvalidData", "The data is invalid."},
    {"msgIllegalCharacter0", "The permanent ID '{0}' contains an illegal character.\n\nThe ID must have only alphanumeric characters (A..Z, 0..9) and the underscore (_)."},
    {"msgAlreadyAssigned0", "The permanent ID '{0}' is already assigned.  Do you want to assign this permanent ID anyway?"},
    {"msgUniquePlaceName0", "The place name '{0}' is already used; place names must be unique."},
    {"msgUniqueSourceName0", "The source name '{0}' is already used; source names must be unique."},
    {"msgCreateAdoptiveParents0", "Do you want to create adoptive parents[ for {0}]?"},
    {"msgFamilyHasTooManyParents0", "This family already has parents.  Do you want this family to have {0} parents?"},
    {"msgMenageATrois0", "Do you want to create a ménage à trois[ with {0}]?"},
    {"msgParentAmbiguity1", "[{?0&1}{0} already has parents in the family of {1}.][{!}This individual already has parents.]  Do you want to add another family of parents?"},
    {"msgFamilyAmbiguity2", "[{?0&1}{0} and {1} already form a family][{!}The couple already form a family][ with {2}].  Do you want to create another family?"},
    {"msgChildAmbiguity2", "[{?0}{0} is already a child of this family][{!}The individual is already a child of this family][ ({1}, {2})].  Do you want to link the child again?"},
    {"msgNoInternet", "No Internet connection is available."},
    {"msgConnectingToZarquel", "Connecting to Zarquel web site..."},
    {"msgEmailInvalid", "The e-mail address is invalid."},
    {"msgEmailInvalid0", "The e-mail address '{0}' is invalid."},
    {"msgEmailLoginMissing", "Please enter your e-mail address or username."},
    {"msgEmailUnknown0", "The e-mail address '{0}' is unknown."},
    {"msgEmailRecipientMissing", "Please enter the e-mail address of the recipient."},
    {"msgEmailRecipientUnknown0", "The recipient '{0}' is unknown."},
    {"msgEmailAccountCreating0", "Creating the account for '{0}'..."},
    {"msgEmailAccountCreated0", "The account for '{0}' has been created."},
    {"msgEmailAccountCreateError0", "Unable to create the account for '{0}'."},
    {"errEmailOrUsernameUnknown", "The e-mail address or username is unknown."},
    {"errMailServerUnreachable", "The mail server cannot be reached."},
    {"errMailboxDoesNotExist", "The mailbox does not exist."},
    {"errMailDelayed", "The mail has been delayed."},
    {"errMailRejectedAsSpam", "The mail was rejected as spam."},
    {"errMailCannotBeSent", "The mail cannot be sent."},
    {"msgPasswordResend", "Do you want your password to be sent to your e-mail address?"},
    {"msgPasswordSendSuccess0", "Your password has been sent to '{0}'."},
    {"msgPasswordSendError0", "Unable to send the password to '{0}'."},
    {"msgPasswordConfirm", "The password and its confirmation do not match."},
    {"msgPasswordInvalid", "The password is invalid."},
    {"logNoActionAccountMissing0", "No action taken: the account '{0}' is missing."},
    {"logNoActionFileAlreadyExists0", "No action taken: the file '{0}' already exists."},
    {"logFileUploading1", "Uploading file '{0}' ({1})..."},
    {"logSessionInitFailed0", "Unable to initialize publishing session for directory '{0}'"},
    {"msgCollaborationProjectInvitedFailure", "Unable to join the collaboration project."},
    {"msgCollaborationProjectInviteFailure", "Unable to invite to the collaboration project."},
    {"msgCollaborationNameMissing", "Please enter a name for the collaboration project."},
    {"_msgLangPackError0", "[{?0}Language pack error: {0}][{!}Language pack error]"},
    {"_msgLangPackCompletionStatus", "The language pack is complete."},
    {"msgBookmarkHotKeyInvalid", "The hot key must be a digit from 0 to 9."},
    {"logInvalidEncoding2", "Invalid encoding '{0}' in placeholder {1} of message {2}."},
};

// The ampersand marks the next letter as the menu's access key, by the Windows convention, so
// "&Undo {0}" answers to U. A literal ampersand in such a text would have to be doubled.
const KeyText kMenuItems[] = {
    {"Undo0", "&Undo {0}"},
    {"Redo0", "&Redo {0}"},
    {"DisplayLines0", "Display {0} Lines"},
};

// Captions and names that are looked up by key alone.
const KeyText kCaptions[] = {
    {"CustomTags", "Custom Tags"},
    {"IndividualDeath", "Death"},
};

// Titles and help texts of the catalogue's properties, keyed by object
// element and property name; a row without a text here shows its name.
const KeyText kPropertyNames[] = {
    {"GedcomKeyword", "Gedcom Keyword"},
    {"Individual.Name", "Full Name"},
    {"Individual.Birth.Date", "Date of Birth"},
    {"Individual.Display.Colors.Gender.Fill.Mask", "Gender Fill Mask"},
};

// Independent of kPropertyNames: a property may have a row in one table and none in the other.
// Individual.Gender has a help text here but no title there, so the section "Properties" gives
// null for it while "PropertyDescriptions" gives this text. The whole dotted path is the key;
// Individual.Display.Colors.Gender.Symbol does not fall back to a shorter path.
const KeyText kPropertyDescriptions[] = {
    {"Individual.Gender", "Gender of the individual (M, F, P or ?)"},
    {"Individual.Display.Colors.Gender.Symbol", "Color to draw the gender symbol (typically a square or a circle)"},
};

// A text that belongs to one dialog. The number and the key identify it together, so two dialogs
// can use the same key for different texts.
struct DialogKeyText {
  // Dialog 0 holds the button texts common to all dialogs, but DialogText treats it like any other
  // number and does not turn to it by itself.
  uint32_t dialogId;
  // Must not be null, because it goes to strcmp once the dialog number matches.
  const char* key;
  // The texts of dialog 72 take their arguments through '#U' and '%d' strictly in order, with no
  // index to reorder them. errCodePageUnavailable therefore needs the number first and the
  // encoding second, and a rewording has to keep that sequence.
  const char* text;
};

// Dialog 72 holds the messages of the program's own error codes.
const DialogKeyText kDialogTexts[] = {
    {0, "btnClose", "Close"},
    {0, "btnCancel", "Cancel"},
    {0, "btnOK", "OK"},
    {1556, "txtDescription", "Description"},
    {151, "msgDOBvsDOD", "The date of birth must be prior the date of death.\n\nDo you still want to enter this date?"},
    {1759, "msgHyperlinkTest",
     "The internal hyperlink can only be tested within the genealogy tree.  Click on the OK button and click on "
     "the hyperlink or press the J key to jump to the next hyperlink."},
    {72, "errInvalidCharset", "Invalid charset encoding '#U'... assuming UTF-8..."},
    {72, "errCodePageUnavailable",
     "The Code Page %d (encoding '#U') is not available on this computer; therefore UTF-8 encoding will be "
     "assumed"},
    {72, "errClosingMismatch", "The closing element <#U> does not match its opening element <#U> from line %d"},
    {72, "errAttributeNameInvalid", "The attribute name '#U' is invalid"},
    {72, "errAttributeOpeningQuote", "The attribute '#U' is missing an opening quote for its value"},
    {72, "errAttributeClosingQuote", "The attribute '#U' is missing its closing quote for its value"},
    {72, "errAttributeValueMissing", "The attribute '#U' is missing a value"},
    {72, "errUnexpectedEnd", "Unexpected end of file at line %d"},
    {72, "errCDataNotClosed", "Premature end of file while looking for termination of <![CDATA[ from line %d"},
    {72, "errElementNotClosed", "The element <#U> from line %d is not closed at the end of the text"},
    {72, "errInvalidText", "The text is not valid XML: #U"},
    {72, "errNestedTooDeep", "The elements are nested more than %d levels deep"},
    {72, "errRootMissing", "The root element is missing"},
};

// An identifier is the dialog number shifted left by 20 bits, joined with the message's own
// number: 72 is 0x48, which gives 0x4800000, and with 0xC9 the first row is 0x48000C9. The second
// field repeats the dialog number and has to agree with the upper bits. Each key needs its row
// under dialog 72 in kDialogTexts, or the identifier is found but has no text.
const DialogMessageRow kDialogMessages[] = {
    {0x48000C9, 72, "errInvalidCharset", true},
    {0x48000CA, 72, "errCodePageUnavailable", true},
    {0x48000D2, 72, "errClosingMismatch", true},
    {0x48000D3, 72, "errAttributeNameInvalid", true},
    {0x48000D4, 72, "errAttributeOpeningQuote", true},
    {0x48000D5, 72, "errAttributeClosingQuote", true},
    {0x48000D6, 72, "errAttributeValueMissing", true},
    {0x48000D7, 72, "errUnexpectedEnd", true},
    {0x48000D8, 72, "errCDataNotClosed", true},
    {0x48000D9, 72, "errElementNotClosed", true},
    {0x48000DA, 72, "errInvalidText", true},
    {0x48000DB, 72, "errNestedTooDeep", true},
    {0x48000DC, 72, "errRootMissing", true},
};

// Takes the table by reference to an array, so the compiler deduces N and the loop follows the
// table as rows are added. A plain pointer would not match this parameter.
template <size_t N>
const char* Find(const KeyText (&table)[N], const char* key) {
  // A linear search that needs no sorted rows. The first match wins, so a second row with the same
  // key in one table would never be reached. "txtShowAll" gives "Show All", while "txtshowall"
  // matches nothing.
  for (const KeyText& row : table)
    if (std::strcmp(row.key, key) == 0) return row.text;
  // Null tells an absent key apart from an empty text, which a row could hold.
  return nullptr;
}

// Has no members and reads only constant tables, so one shared object can serve several threads at
// once without a lock.
class English final : public ILanguageDictionary {
 public:
  // The section name picks the table and the key is then looked up in that table alone; a key that
  // stands in another section is not found. Section names are matched exactly, including case.
  const char* Text(const char* section, const char* key) const override {
    // Has to come before the comparisons, since strcmp must not be given a null pointer. A null
    // argument thus gives the same answer as an unknown key.
    if (!section || !key) return nullptr;
    // Gives the raw text with its placeholders and brackets still in it; filling in the arguments
    // is left to the caller.
    if (std::strcmp(section, "Messages") == 0) return Find(kMessageTexts, key);
    if (std::strcmp(section, "MenuItems") == 0) return Find(kMenuItems, key);
    // This section reads the captions, not kDialogTexts: without a dialog number a key such as
    // btnOK cannot be resolved, so Text("Dialogs", "btnOK") gives null. Control and message texts
    // of a dialog go through DialogText.
    if (std::strcmp(section, "Dialogs") == 0) return Find(kCaptions, key);
    if (std::strcmp(section, "Properties") == 0) return Find(kPropertyNames, key);
    if (std::strcmp(section, "PropertyDescriptions") == 0) return Find(kPropertyDescriptions, key);
    // Enumerations carry their English texts in their own tables.
    return nullptr;
  }
  // Looks in exactly the dialog asked for. DialogText(0, "btnOK") gives "OK" but DialogText(1556,
  // "btnOK") gives null, so a caller that wants the shared buttons has to ask again with dialog 0.
  const char* DialogText(uint32_t dialogId, const char* key) const override {
    // Only the key needs this check; an unknown dialog number simply matches no row.
    if (!key) return nullptr;
    // The number is compared first, so strcmp runs only on rows of the right dialog. Rows of one
    // dialog need not stand together.
    for (const DialogKeyText& row : kDialogTexts)
      if (row.dialogId == dialogId && std::strcmp(row.key, key) == 0) return row.text;
    return nullptr;
  }
};

// Does not own what it points to. The atomic protects the pointer but not the object: a thread may
// still be using a dictionary it loaded just before a swap, so whoever installed it must keep it
// alive until no reader can hold it.
std::atomic<const ILanguageDictionary*> g_current{nullptr};

}  // namespace

// Null is accepted and puts back the state of program start, with no dictionary set.
const ILanguageDictionary* SetLanguageDictionary(const ILanguageDictionary* dictionary) {
  // Swapping and fetching the old pointer in one step means that two threads setting a dictionary
  // at once each get the one they really replaced. The caller can keep the result to restore it
  // later, or to release it if it owns it.
  return g_current.exchange(dictionary);
}

// Gives null as long as none is set, so check the result before use; it does not fall back to
// English here.
const ILanguageDictionary* GetLanguageDictionary() { return g_current.load(); }

// Works whether or not a current dictionary is set, which makes it the last resort for a key that
// the current one lacks.
const ILanguageDictionary& EnglishDictionary() {
  // Built on the first call, which the language makes safe between threads, so static initialisers
  // in other source files can call this without depending on the order of initialisation.
  static const English english;
  return english;
}

// Hands out a view of the table itself, not a copy; the rows are constant and live as long as the
// program.
GeneralMessageTable GeneralMessages() {
  // The size of the whole array divided by the size of one row gives the row count, so added rows
  // are counted without further change. This holds only while kGeneralMessages is an array and not
  // a pointer. Both rows of a repeated key are counted.
  return {kGeneralMessages, static_cast<int>(sizeof kGeneralMessages / sizeof kGeneralMessages[0])};
}

// The first step from a dialog message's identifier to its text. For 0x48000D7 it gives the row
// with dialog 72 and errUnexpectedEnd, and DialogText with those two values gives "Unexpected end
// of file at line %d".
const DialogMessageRow* FindDialogMessage(uint32_t id) {
  // Compares the full identifier, dialog bits included, so passing 0xD7 alone finds nothing. The
  // search is linear, which lets the numbers have gaps, as between 0xCA and 0xD2.
  for (const DialogMessageRow& row : kDialogMessages)
    if (row.id == id) return &row;
  // Reached for every identifier outside the table, general message numbers among them, so callers
  // must test the pointer before they read the row.
  return nullptr;
}
