/*
 * Keeps an export dialog's choices between runs, turns them into the writers' mode word, and takes
 * a converted text to its file. Load and Save exchange the same value names under one section.
 * WriteMode is for use before the conversion; the result code of that conversion then goes to
 * FinishExport. Both forms of FinishExport ask DecideAfterConversion, which only picks an action
 * and a text, while the message boxes are shown by the helper between them.
 */
#include "document/files/ExportSettings.h"

#include <string_view>

#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

constexpr uint32_t kAnselCodePage = 1;

// ANSEL is caught before the lookup; for other pages a null or empty display name falls back to
// CodePageName.
std::string AlphabetName(uint32_t codePage) {
  if (codePage == kAnselCodePage) return "ANSEL";
  const char* name = CodePageDisplayName(codePage);
  return name && *name ? std::string(name) : CodePageName(codePage);
}

}  // namespace

bool ExportSettings::Load(const char* section) {
  SettingsExchange ex = SettingsExchange::ForSection(section, SettingsExchange::kRead);
  if (!ex.Key()) return false;
  ExchangeDword(ex, "Flags", flags);
  ExchangeDword(ex, "CodePage", codePage);
  TextBuffer list;
  if (RegReadStringList(ex.Key(), "Path", list)) {
    // Cleared only once a list was read, so a failed read leaves the paths as they were.
    paths.Clear();
    // Empty items are skipped but still use up a place: of 25 stored items with the third empty,
    // 19 are kept.
    for (int32_t i = 0; i < CountItems(list) && i < kExportPathHistory; ++i) {
      const char* item = GetItem(list, i);
      if (!IsPackedTextEmpty(item)) AppendPackedTextItem(paths, item);
    }
  }
  return true;
}

uint32_t ExportSettings::Save(const char* section) const {
  SettingsExchange ex = SettingsExchange::ForSection(section, SettingsExchange::kWrite);
  if (!ex.Key()) return 6;
  // Copies, because the exchange takes its value by non-const reference and this method is const.
  uint32_t f = flags, c = codePage;
  ExchangeDword(ex, "Flags", f);
  ExchangeDword(ex, "CodePage", c);
  RegWriteStringList(ex.Key(), "Path", paths);
  return ex.Close();
}

void ExportSettings::SetPath(const std::u16string& path) { PushRecentWide(paths, path.c_str(), kExportPathHistory); }

std::u16string ExportSettings::GetPath() const {
  std::u16string out;
  if (CountItems(paths) > 0) AppendPackedToWide(out, GetItem(paths, 0));
  return out;
}

uint32_t ExportSettings::WriteMode() const {
  // 0 is resolved before it enters the mode word, where the writer would take it as UTF-8. Code
  // page 65001 with no flags gives 0xFDE9 | 0x10000 = 0x1FDE9.
  const uint32_t chosen = codePage ? codePage : GetAnsiCodePage();
  uint32_t mode = chosen & kWriteCodePageMask;
  if (!(flags & kExportNoByteOrderMark) && CodePageTakesByteOrderMark(chosen)) mode |= kWriteByteOrderMark;
  if (flags & kExportForOtherPrograms) mode |= kWriteGedcomForOtherPrograms;
  return mode;
}

// Any other result keeps the defaults: Write, with an empty message.
ExportDecision DecideAfterConversion(uint32_t result, uint32_t codePage) {
  ExportDecision decision;
  const std::string name = AlphabetName(codePage);
  const std::string number = std::to_string(codePage);
  if (result == kWriteAlphabetMissing) {
    decision.action = ExportAction::Refuse;
    decision.message = FillMessageText("msgExportAlphabetMissing1", name, number);
  } else if (result == kWriteCharactersLost) {
    decision.action = ExportAction::AskYesNo;
    decision.message = FillMessageText("msgExportCharactersLost1", name, number);
  }
  return decision;
}

namespace {

// Whether the user lets the converted text be written (a missing alphabet
// refused, characters that would be lost asked about).
bool ResultMayBeWritten(uint32_t result, uint32_t codePage) {
  const ExportDecision decision = DecideAfterConversion(result, codePage);
  switch (decision.action) {
    case ExportAction::Refuse:
      AppMessageBox(MB_ICONWARNING, Utf8ToU16(decision.message));
      return false;
    case ExportAction::AskYesNo:
      return AppMessageBox(MB_YESNO | MB_ICONQUESTION, Utf8ToU16(decision.message)) == IDYES;
    case ExportAction::Write: break;
  }
  return true;
}

}  // namespace

bool FinishExport(const TextBuffer& bytes, uint32_t result, uint32_t codePage, const char* path) {
  if (!ResultMayBeWritten(result, codePage)) return false;
  if (!path || !*path) {
    ShowFileErrorMessage("", err::PathNotFound);
    return false;
  }
  return bytes.SaveToFileReportError(path) == err::Success;
}

bool FinishExport(FileBytesSink& file, uint32_t result, uint32_t codePage, const char* path) {
  // A write that failed says so before any question about the text.
  if (!file.GetError() && !ResultMayBeWritten(result, codePage)) {
    file.Abandon();
    return false;
  }
  // Also reached when the file already holds an error, with the question skipped.
  const uint32_t error = file.Commit();
  if (error) ShowFileErrorMessage(path ? path : "", error);
  return error == err::Success;
}
