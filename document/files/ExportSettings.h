#pragma once
// What the two export dialogs share without a window: their remembered
// settings (flags, code page, the path and its history), and what a dialog
// must do with the result of the code-page conversion before it writes.

#include <cstdint>
#include <string>

#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"

inline constexpr char kGedcomExportSection[] = "Export.Gedcom";
inline constexpr char kTextExportSection[] = "Export.Text";

// Flag bits of the settings.
inline constexpr uint32_t kExportNoByteOrderMark = 0x40000000;
inline constexpr uint32_t kExportSecondHeadings = 0x10000000;  // text export: the headings of the second kind
inline constexpr uint32_t kExportRawValues = 0x20000000;       // text export: values as stored
// GEDCOM export: for other programs, without the program's own data.
inline constexpr uint32_t kExportForOtherPrograms = 0x08000000;
// Bit n (0 to 8) leaves out the n-th type of the text export.
inline constexpr uint32_t kExportTypeMask = 0x1FF;

// The most paths the history keeps.
inline constexpr int32_t kExportPathHistory = 20;

struct ExportSettings {
  uint32_t flags = 0;
  uint32_t codePage = 0;  // 0: the program's default (ANSI) code page
  TextBuffer paths;       // item list, the current path first

  // Reads "Flags", "CodePage" and "Path" of the section (under the
  // application's key); values missing or of the wrong type keep their
  // defaults. True when the section exists.
  bool Load(const char* section);
  // Writes them; 0 or the error of the save.
  uint32_t Save(const char* section) const;
  // The path becomes the current one, at the top of the history.
  void SetPath(const std::u16string& path);
  std::u16string GetPath() const;
  // The byte-order mark may only be chosen for these code pages.
  static bool CodePageTakesByteOrderMark(uint32_t codePage) {
    return codePage == 65001 || codePage == 1200 || codePage == 1201;
  }
  // The writers' mode word: the code page (0 the ANSI code page), with the
  // byte-order mark when the flags and the code page allow it, and the
  // GEDCOM form for other programs when the flags ask for it.
  uint32_t WriteMode() const;
};

// What an export dialog does with a conversion result.
enum class ExportAction {
  Write,      // write the file
  AskYesNo,   // ask the message; write only on Yes
  Refuse,     // show the message (exclamation icon), keep the dialog open, write nothing
};
struct ExportDecision {
  ExportAction action = ExportAction::Write;
  std::string message;  // UTF-8, empty for Write
};
// 10001: the alphabet is missing; 10002: characters would become "?".
// `codePage` is the one the user chose (1 for ANSEL).
ExportDecision DecideAfterConversion(uint32_t result, uint32_t codePage);

// The last steps of an export dialog's OK, after the text was converted:
// the result is tested (a missing alphabet is refused with its message; for
// characters that would be lost the user is asked, and only Yes goes on),
// then the bytes replace the file at the path in one step (never a
// half-written file; a failure shows "Unable to write file" with the
// system's error). True when the file was written and the dialog may close;
// false keeps it open, with nothing written.
bool FinishExport(const TextBuffer& bytes, uint32_t result, uint32_t codePage, const char* path);
// The same for a text already written piece by piece to `file`: the file
// replaces the one at the path only when the result lets it (else it is
// abandoned and the old file stays).
bool FinishExport(FileBytesSink& file, uint32_t result, uint32_t codePage, const char* path);
