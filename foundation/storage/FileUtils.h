#pragma once
// File and path utilities of the program.
//
// Program paths are UTF-16 (or, in the functions ending in A, 8-bit UTF-8)
// texts in which '/' and '\\' are both separators. Documents store paths in
// the Windows form ("C:\Pictures\a.jpg", "..\b.png"); the program keeps them
// as stored and turns them into native paths only to reach a file
// (ToNativePath, LocateStoredPath). On this system a path that starts with a
// single '/' is absolute, and paths that start with '/' are compared with
// regard to case, because the file system does; the Windows forms keep their
// case-blind rules.
//
// Functions that write into a caller's array take its size in units
// (terminator included) and never write past it: when the result would not
// fit they return -1 and leave the array as it was. Wide results in a
// TextBuffer follow the wide convention (UTF-16 units, terminator counted).
//
// WriteFileBytes takes a native path; the other file functions take program
// paths.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/xml/XmlWriter.h"
#include "platform/FileReplace.h"
#include "platform/WinTypes.h"

class TextBuffer;

// ---------------------------------------------------------------------------
// File and folder parts (no separator: the whole text is the file name)

// The text after the last separator.
const char16_t* GetFileNameFromPath(const char16_t* path);
const char* GetFileNameFromPathA(const char* path);
// Copies the file name; returns its length.
int32_t CopyFileNameFromPath(char16_t* out, int32_t size, const char16_t* path);
// Ends the path after its last separator (the folder part with its separator
// remains; a path without one becomes empty). Returns the new length.
int32_t CutFileName(char16_t* path);
// The path up to and including its last separator; a path without one is
// copied whole. Returns the wide text.
const char16_t* GetPathFolderPart(const char16_t* path, TextBuffer& out);
// The path without its last element; a trailing separator is not an element;
// a cut within the first four characters (a drive root) keeps the separator.
int32_t GetParentFolder(char16_t* out, int32_t size, const char16_t* path);
// The file name without its last extension. Returns the wide text.
const char16_t* GetFileTitleFromPath(const char16_t* path, TextBuffer& out);

// ---------------------------------------------------------------------------
// Extensions: the text after the last '.' that follows the last separator;
// a '?' ends the scan, so that the query of a URL is never read. The
// returned pointers point into the path (an empty extension is the path's
// terminator); null means there is none.

// The extension when it has at most 4 characters.
const char16_t* GetExtension(const char16_t* path);
// The extension of any length.
const char* GetExtensionA(const char* path);
// Ends the path at the dot; returns the extension (which still follows the
// new terminator), or null when there was none.
char16_t* CutExtension(char16_t* path);
char* CutExtensionA(char* path);
// Replaces the extension, or appends '.' and the extension (before a query).
// Returns the new length.
int32_t SetExtension(char16_t* path, int32_t size, const char16_t* extension);
int32_t SetExtensionA(char* path, int32_t size, const char* extension);
// Only when the path has no extension or an empty one.
int32_t SetExtensionIfMissing(char16_t* path, int32_t size, const char16_t* extension);
// Copies the path, adding '.' when it has no extension; returns where the
// extension starts in out (null when it does not fit).
char16_t* CopyWithExtensionSlot(char16_t* out, int32_t size, const char16_t* path);
// True when the extension equals the text without regard to ASCII case; a
// '?' in the path counts as its end.
bool HasExtension(const char16_t* path, const char16_t* extension);
bool HasExtensionA(const char* path, const char* extension);

// ---------------------------------------------------------------------------
// Joining. The separator added is '/' when the folder is written with '/'
// only (a native path), else '\\' as the program writes its paths.

// A separator unless the path is empty or already ends with one; returns the
// length.
int32_t AppendBackslash(char16_t* path, int32_t size);
int32_t AppendBackslashA(char* path, int32_t size);
// The folder, exactly one separator, the name (a leading separator of the
// name is dropped; an empty folder takes the name alone). Returns the length.
int32_t AppendToFolderPath(char16_t* folder, int32_t size, const char16_t* name);
int32_t AppendToFolderPathA(char* folder, int32_t size, const char* name);
int32_t AppendToFolderPathUtf8(char16_t* folder, int32_t size, const char* utf8Name);
// The same on a wide-convention buffer; returns the wide text.
const char16_t* AppendToFolderPath(TextBuffer& folder, const char16_t* name);

// ---------------------------------------------------------------------------
// Comparison and relative paths

// The rest of the path after the folder (the end of the path when they are
// the same), or null when the path is not inside the folder. Windows-form
// paths are compared after locale lower-casing, native paths exactly; '/'
// equals '\\'. A leading "./" of the path, and a folder that is "." or
// empty, are skipped.
const char16_t* GetPathInsideFolder(const char16_t* folder, const char16_t* path);
bool IsSamePath(const char16_t* folder, const char16_t* path);

// A path that begins with '.' is relative; one that begins with two
// separators (UNC) or with a single '/' (a native path) is absolute; a ':'
// followed later by a separator makes a drive path or a URL absolute; any
// other path (a single leading '\\' included) is relative.
bool IsRelativePath(const char* path);
bool IsRelativePathW(const char16_t* path);
// A single dot, alone or followed by one separator.
bool IsCurrentFolderRef(const char16_t* path);

// The target relative to the base folder into out; 1 when a relative form
// was written, 0 when the target was copied unchanged (no folder in common,
// an empty base, a target that is already relative).
int MakeRelativePath(const char16_t* base, const char16_t* target, TextBuffer& out);
// A relative path joined to the base folder, "." and ".." elements applied;
// 1 when resolved, 0 when the path was copied unchanged (not relative, an
// empty base, or a path that climbs above the start of the base).
int ResolveRelativePath(const char16_t* base, const char16_t* path, TextBuffer& out);

// ---------------------------------------------------------------------------
// Native paths for file access

// The program path as a native path: UTF-8 with '/' separators.
std::string ToNativePath(const char16_t* path);
std::string ToNativePathA(const char* path);
// The native path at which a stored path is to be found: a relative path
// joined to the document's folder; a native path as it is; a drive-letter or
// UNC path, which cannot exist here, looked up by its tail beside the
// document (its last elements, longest tail first). True when the result
// exists; otherwise out holds the most likely place (the file name beside
// the document, or the converted path when no folder is given).
bool LocateStoredPath(const char16_t* storedPath, const char16_t* documentFolder, std::string& out);

// ---------------------------------------------------------------------------
// Safe file names

// A file name made of the text's ASCII letters and digits, '-', '.' and '_'
// (never leading, never doubled), with the separators turned into the
// replacement when one is given; a dropped character after a lower-case
// letter (other than an apostrophe) capitalises the next lower-case letter;
// accents are removed first and a final '.' is dropped. A text that leaves
// nothing (a name written in another script) gives "File" followed by eight
// hexadecimal digits that depend only on the text. Returns the length.
int32_t MakeSafeFileName(char16_t* out, int32_t size, const char16_t* text, char16_t replacement = 0);
std::u16string MakeSafeFileName(const char16_t* text, char16_t replacement = 0);

// ---------------------------------------------------------------------------
// Existence (paths that cannot be examined do not exist)

// The path exists and is not a folder.
bool IsExistingFile(const char16_t* path);
bool IsExistingFileA(const char* path);
inline bool FileExists(const char* path) { return IsExistingFileA(path); }
// The path exists and is a folder.
bool IsExistingFolder(const char16_t* path);
bool IsExistingFolderA(const char* path);

// ---------------------------------------------------------------------------
// Folders and files

// Creates the folder and every missing folder above it; 0 when it exists.
// The path must be a native absolute path: a relative path, a UNC path or a
// drive-letter path (no drive exists here) gives 161 (bad path name), and so
// do 3, 15 and 123 from the file system and an element that exists as a
// file; other errors are returned as they come.
uint32_t CreateFolderPath(const char16_t* path);
uint32_t CreateFolderPathA(const char* path);
// The same for the folder part of a file path.
uint32_t CreateParentFolders(const char16_t* path);

// Writes `size` bytes as the whole file; an existing file is replaced in one
// step (a temporary file in the same folder, flushed, renamed over it), so
// that a crash never leaves it half written. A missing folder of the path is
// created and the write tried once more. With `lastWrite` the file's
// modification time is set; Linux keeps no creation time, so `creation`
// belongs to the program's own records and is not applied. Returns 0 when
// every byte was written; a failure gives 3, 5, 32, 54, 112 or 123 as they
// come, and 29 (write fault) for any other.
uint32_t WriteFileBytes(const char* nativePath, const void* data, size_t size, const FILETIME* creation = nullptr,
                        const FILETIME* lastWrite = nullptr, bool flush = true);
// The same for an existing file replaced through a complete copy named
// `stagingName` beside it (fileio::ReplaceFileContentsVia); `failedAt` says
// whether removing a leftover copy, writing, or the last rename failed
// (then the new bytes stay under the staging name).
uint32_t WriteFileBytesVia(const char* nativePath, const char* stagingName, const void* data, size_t size,
                           fileio::ReplaceStage* failedAt);
// A file written piece by piece (an export too large to hold whole) that
// replaces the file at the path only when Commit is called: until then the
// old file is untouched, and a failure, Abandon or the destructor leave
// nothing behind. Errors as WriteFileBytes gives them (a file marked
// read-only is refused with 5 when opened). Finish only reports the first
// error: the caller commits once it has decided to keep the text.
class FileBytesSink final : public XmlSink {
 public:
  explicit FileBytesSink(const char* nativePath);
  uint32_t Write(const char* text, int32_t length) override;
  uint32_t Finish() override { return m_error; }
  uint32_t Commit();
  void Abandon() noexcept { m_file.Abandon(); }
  uint32_t GetError() const noexcept { return m_error; }

 private:
  fileio::ReplacementFile m_file;
  uint32_t m_error = 0;
};

// The same for a program path.
uint32_t WriteFileWithTimes(const char16_t* path, const void* data, size_t size, const FILETIME* creation,
                            const FILETIME* lastWrite);
uint32_t WriteFileSimple(const char16_t* path, const void* data, size_t size);

// ---------------------------------------------------------------------------
// File times (FILETIME: 100 ns units since 1601, UTC)

// The difference b - a in whole seconds: -1 when b is 30 seconds or more
// later, 1 when it is 30 seconds or more earlier, 0 otherwise.
int CompareFileTimes(const FILETIME& a, const FILETIME& b);
// An empty (or null) text gives none (false); exactly 16 hexadecimal digits
// are the 64-bit value, most significant digit first; anything else is read
// as a date or time stamp. False when the text gives no time.
bool ParseFileTimeText(const char* text, FILETIME& out);
// The text's time equals the time within the tolerance of CompareFileTimes.
bool FileTimeMatchesText(const FILETIME& time, const char* text);
// Both texts give times equal within the tolerance, or neither gives one.
bool FileTimeTextsEqual(const char* a, const char* b);
// The 16 hexadecimal digits of a time (the form ParseFileTimeText reads).
std::string FileTimeToHexText(const FILETIME& time);
// The last-write time of the first entry matching the path (which may hold
// the wildcards '*' and '?' in its last element); false when none matches.
bool GetFileWriteTime(const char16_t* path, FILETIME& out);
// The file's time is at least 30 seconds later than the text's.
bool IsFileNewerThanText(const char16_t* path, const char* text);
// When the file is newer than the data about to be written over it (whose
// time the text gives), asks whether to overwrite it anyway; true (do not
// overwrite) unless the user answers Yes.
bool ConfirmOverwriteNewer(const char16_t* path, const char* text);
// The FILETIME of the program's build date, 2016-01-21.
void BuildDateFileTime(FILETIME& out);
