/*
 * Resolves a dialog's template number, or its dictionary key, to the row that ties the two
 * together and points to the dialog's control bindings. Rows come from a constant table built into
 * the program and from a map filled at run time. Both lookups search the map first, so a
 * registered row hides a built-in one until it is unregistered. The map holds bare pointers and
 * nothing here copies or frees a row.
 */
#include "controls/DialogTable.h"

#include <map>
#include <strings.h>

// The header declares this array extern; without that declaration in view, a const array would be
// local to this file. Its size isn't visible to users, so the null row must stay last.
const DialogBinding kSheetButtonBindings[] = {
    {"btnOK", 1},
    {"btnCancel", 2},
    {"btnHelp", 9},
    {nullptr, 0},
};

namespace {

// 0x10463 has bit 0x10000 set, so that row names a message and is no control identifier; the other
// rows are controls.
const DialogBinding kFileImportBindings[] = {
    {"txtFileName", 2207},
    {"btnBrowse", 1050},
    {"btnImport", 1},
    {"btnCancel", 2},
    {"msgMissingFileName", 0x10463},
    {nullptr, 0},
};

// Every translated dialog by template number; the order is the packs'.
const DialogTableRow kDialogTable[] = {
    {1556, "CustomTags", nullptr},
    {1746, "PictureList", nullptr},
    {1776, "SourceList", nullptr},
    {1753, "References", nullptr},
    {150, "IndividualGeneral", nullptr},
    {106, "IndividualBirth", nullptr},
    {151, "IndividualDeath", nullptr},
    {1755, "EducationList", nullptr},
    {1756, "OccupationList", nullptr},
    {1779, "ContactList", nullptr},
    {1759, "IndividualHyperlink", nullptr},
    {152, "IndividualDisplay", nullptr},
    {153, "IndividualFamily", nullptr},
    {160, "FamilyGeneral", nullptr},
    {1772, "FamilyUnions", nullptr},
    {162, "FamilySummary", nullptr},
    {163, "FamilyWizard", nullptr},
    {164, "FamilyWizardNewChild", nullptr},
    {1774, "ChangeChildOrder", nullptr},
    {1773, "ChangeSpouseOrder", nullptr},
    {1788, "Wizard", nullptr},
    {215, "Find", nullptr},
    {1544, "FindResults", nullptr},
    {102, "FileImport", kFileImportBindings},
    {1748, "FileImportSummary", nullptr},
    {1749, "FileImportOptions", nullptr},
    {195, "FileExportGedcom", nullptr},
    {190, "FileExportText", nullptr},
    {1800, "FileFind", nullptr},
    {1577, "Login", nullptr},
    {1781, "FileSend", nullptr},
    {1782, "FileBackup", nullptr},
    {1581, "FileOpenInbox", nullptr},
    {1784, "FileVersionUnknown", nullptr},
    {1564, "FileVersionWarning", nullptr},
    {156, "ReportGenerator", nullptr},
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
    {1775, "Bookmark", nullptr},
    {1765, "Shape", nullptr},
    {1764, "Label", nullptr},
    {1802, "Comments", nullptr},
    {1750, "PedigreeLink", nullptr},
    {1761, "EmotionalRelationship", nullptr},
    {1771, "SocialRelationship", nullptr},
    {1763, "Twins", nullptr},
    {100, "About", nullptr},
    {213, "CheckForUpdates", nullptr},
    {1799, "Download", nullptr},
    {172, "PrintPageSetup", nullptr},
    {203, "OptionsAndPreferences", nullptr},
    {202, "SampleFiles", nullptr},
    {1549, "AutoArrange", nullptr},
    {1560, "WarningCutAndPaste", nullptr},
    {1766, "PicturesRelink", nullptr},
    {1767, "PicturesPickSource", nullptr},
    {1558, "TagEditor", nullptr},
    {1768, "Document", nullptr},
    {201, "Zoom", nullptr},
    {108, "GridFindAndReplace", nullptr},
    {103, "GridColumnProperties", nullptr},
    {109, "GridPickText", nullptr},
};

// Rows registered at run time; main thread only, like every window.
std::map<uint32_t, const DialogTableRow*>& Registered() {
  // Built at the first call, so a row can be registered even during static initialisation of
  // another source file.
  static std::map<uint32_t, const DialogTableRow*> rows;
  return rows;
}

}  // namespace

const DialogTableRow* FindDialogRow(uint32_t resourceId) {
  const auto found = Registered().find(resourceId);
  if (found != Registered().end()) return found->second;
  // The table isn't sorted by number, hence the linear scan. 102 gives "FileImport" with its
  // bindings, while 1556 gives a row whose bindings are null, which callers must allow for.
  for (const DialogTableRow& row : kDialogTable)
    if (row.resourceId == resourceId) return &row;
  return nullptr;
}

const DialogTableRow* FindDialogRowByKey(const char* key) {
  if (!key) return nullptr;
  // The map runs in ascending number order: if two registered rows share a key, the lower number
  // wins. strcasecmp needs a non-null key in each row.
  for (const auto& [id, row] : Registered())
    if (strcasecmp(row->key, key) == 0) return row;
  for (const DialogTableRow& row : kDialogTable)
    if (strcasecmp(row.key, key) == 0) return &row;
  return nullptr;
}

void RegisterDialogRow(const DialogTableRow* row) {
  // Registering a number again overwrites the earlier pointer.
  if (row) Registered()[row->resourceId] = row;
}

// Erasing a number that isn't registered does nothing.
void UnregisterDialogRow(uint32_t resourceId) { Registered().erase(resourceId); }
