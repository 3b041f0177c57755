/*
 * Path text is handled here as plain arrays in either UTF-16 or bytes, with '/' and '\' both
 * accepted as separators, and one set of templates in the unnamed namespace serves both widths.
 * Those helpers find the file name, the extension dot and the root, and edit arrays in place
 * within a given size, answering -1 when the result does not fit. On top of them sit the
 * comparing, relative and joining functions, which work on stored paths, and a conversion to UTF-8
 * with '/' that comes before the native file calls. Writing goes through a check for a read-only
 * mark and then a fold of error codes into a small set. File times are compared with a tolerance
 * and parsed from text, which lets a save ask before older content replaces a newer file.
 */
#include "foundation/storage/FileUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/dates/DateValue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileReplace.h"
#include "platform/LocaleDates.h"
#include "platform/PosixFileCalls.h"

namespace {

constexpr uint32_t kNetworkBusy = 54;
constexpr uint32_t kWriteFault = 29;
constexpr uint32_t kInvalidDrive = 15;
// Longest native path the file calls accept (PATH_MAX without the terminator).
constexpr size_t kMaxNativePath = 4095;

template <class C>
constexpr bool IsSep(C c) {
  return c == C('/') || c == C('\\');
}

// Counts units, not characters, and takes null as empty, so callers can measure an optional
// argument without a test of their own.
template <class C>
size_t Length(const C* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Changes the ASCII letters alone and leaves other units as they are, so the result does not
// depend on a locale and UTF-8 bytes above 127 pass through.
template <class C>
constexpr C AsciiLower(C c) {
  return (c >= C('A') && c <= C('Z')) ? C(c + 32) : c;
}

template <class C>
bool IsAsciiLetter(C c) {
  return (c >= C('A') && c <= C('Z')) || (c >= C('a') && c <= C('z'));
}

// A native absolute path: one '/' and no second separator after it.
template <class C>
bool IsNativeAbsolute(const C* path) {
  // Reading path[1] is within the array because path[0] was just found not to be the terminator.
  // "//server" fails here and counts as a UNC path instead.
  return path && path[0] == C('/') && !IsSep(path[1]);
}

template <class C>
bool IsUncPath(const C* path) {
  return path && IsSep(path[0]) && IsSep(path[1]);
}

template <class C>
bool HasDriveLetter(const C* path) {
  return path && IsAsciiLetter(path[0]) && path[1] == C(':');
}

// The separator a path is written with: '/' for a path that uses only '/',
// else '\\', which the program writes.
template <class C>
C SeparatorOf(const C* path, size_t n) {
  // One '\' anywhere decides the answer: "a/b" gives '/', while "a/b\c" and "abc" both give '\'.
  bool slash = false;
  for (size_t i = 0; i < n; ++i) {
    if (path[i] == C('\\')) return C('\\');
    if (path[i] == C('/')) slash = true;
  }
  return slash ? C('/') : C('\\');
}

// The result points into the path itself. For "C:\a\b.txt" it is "b.txt", for a path that ends in
// a separator it is the terminator, and without a separator it is the whole path.
template <class C>
const C* FileNameOf(const C* path) {
  if (!path) return nullptr;
  const C* name = path;
  for (const C* p = path; *p; ++p)
    if (IsSep(*p)) name = p + 1;
  return name;
}

// The extension's dot and the end of the scanned name ('?' or the end).
template <class C>
const C* FindExtensionDot(const C* path, const C** scanEnd = nullptr) {
  const C* dot = nullptr;
  const C* p = path;
  if (p) {
    for (; *p && *p != C('?'); ++p) {
      // A separator forgets an earlier dot, so "a.b/c" has no extension. Of several dots in the
      // name the last one wins, and one after '?' is not reached.
      if (IsSep(*p)) dot = nullptr;
      else if (*p == C('.')) dot = p;
    }
  }
  if (scanEnd) *scanEnd = p;
  return dot;
}

// Replaces path[from, to) by the replacement of n units; -1 when the result
// does not fit the array.
template <class C>
int32_t ReplaceRange(C* path, int32_t size, size_t from, size_t to, const C* replacement, size_t n) {
  size_t length = Length(path);
  // Lengths here exclude the terminator: in "a.txt", replacing [2, 5) by "md" gives 5 - 3 + 2 = 4,
  // which needs an array of 5 units.
  size_t newLength = length - (to - from) + n;
  if (size <= 0 || newLength + 1 > static_cast<size_t>(size)) return -1;
  // The tail moves with its terminator (the + 1) and before the new text is written, since a
  // longer replacement would otherwise overwrite the tail. When the size test fails, the array has
  // not been touched.
  std::memmove(path + from + n, path + to, (length - to + 1) * sizeof(C));
  if (n) std::memcpy(path + from, replacement, n * sizeof(C));
  return static_cast<int32_t>(newLength);
}

// Returns the units written without the terminator, or -1 with the output left as it was. The
// memmove permits the text to lie inside the output array.
template <class C>
int32_t CopyInto(C* out, int32_t size, const C* text, size_t n) {
  if (!out || size <= 0 || n + 1 > static_cast<size_t>(size)) return -1;
  if (n) std::memmove(out, text, n * sizeof(C));
  out[n] = 0;
  return static_cast<int32_t>(n);
}

// Keeps whatever follows '?': "a.txt?v" with "md" becomes "a.md?v", and "a?v" becomes "a.md?v".
// The extension is given without its dot, and a null or empty one leaves the name ending in a dot.
template <class C>
int32_t SetExtensionT(C* path, int32_t size, const C* extension) {
  if (!path) return -1;
  const C* end = nullptr;
  const C* dot = FindExtensionDot(path, &end);
  size_t extLength = Length(extension);
  if (dot) return ReplaceRange(path, size, static_cast<size_t>(dot + 1 - path), static_cast<size_t>(end - path),
                               extension, extLength);
  std::basic_string<C> insert(1, C('.'));
  if (extension) insert.append(extension, extLength);
  size_t at = static_cast<size_t>(end - path);
  return ReplaceRange(path, size, at, at, insert.data(), insert.size());
}

// The extension is given without a dot and compared without regard to ASCII case.
template <class C>
bool HasExtensionT(const C* path, const C* extension) {
  const C* dot = FindExtensionDot(path);
  if (!dot || !extension) return false;
  const C* p = dot + 1;
  const C* e = extension;
  for (; *e; ++p, ++e) {
    if (!*p || *p == C('?') || AsciiLower(*p) != AsciiLower(*e)) return false;
  }
  // The path's extension must end where the given one does, so "a.html" does not match "htm". An
  // empty extension matches a name that ends in a dot.
  return !*p || *p == C('?');
}

template <class C>
int32_t AppendSeparatorT(C* path, int32_t size) {
  if (!path) return -1;
  size_t n = Length(path);
  // An empty path stays empty, because a separator added to it would turn "no folder" into a root.
  if (n == 0 || IsSep(path[n - 1])) return static_cast<int32_t>(n);
  // Two more units are needed, the separator and the terminator.
  if (size <= 0 || n + 2 > static_cast<size_t>(size)) return -1;
  path[n] = SeparatorOf(path, n);
  path[n + 1] = 0;
  return static_cast<int32_t>(n + 1);
}

template <class C>
int32_t AppendToFolderT(C* folder, int32_t size, const C* name) {
  if (!folder) return -1;
  while (name && IsSep(*name)) ++name;
  size_t nameLength = Length(name);
  size_t n = Length(folder);
  // With no folder text the name stands alone, without a separator in front. A null name has
  // length 0, so the folder is passed merely as a non-null source from which nothing is copied.
  if (n == 0) return CopyInto(folder, size, name ? name : folder, nameLength);
  bool addSeparator = !IsSep(folder[n - 1]);
  size_t total = n + (addSeparator ? 1 : 0) + nameLength;
  if (size <= 0 || total + 1 > static_cast<size_t>(size)) return -1;
  if (addSeparator) {
    // The separator is chosen from the folder's n units before n grows; total was worked out
    // earlier and remains the final length.
    C sep = SeparatorOf(folder, n);
    folder[n++] = sep;
  }
  if (nameLength) std::memcpy(folder + n, name, nameLength * sizeof(C));
  folder[total] = 0;
  return static_cast<int32_t>(total);
}

template <class C>
bool IsRelativeT(const C* path) {
  if (!path || !*path) return true;
  // Any leading dot counts as relative, so ".\a", "..\a" and ".name" all answer true before the
  // other tests.
  if (path[0] == C('.')) return true;
  if (IsUncPath(path)) return false;
  if (path[0] == C('/')) return false;
  bool colon = false;
  for (const C* p = path; *p; ++p) {
    // The first separator decides: a colon before it, as in "C:\a", makes the path absolute. A
    // single leading '\' has no colon before it and so counts as relative, while a leading '/' was
    // settled above.
    if (IsSep(*p)) return !colon;
    if (*p == C(':')) colon = true;
  }
  return true;
}

// The comparison form of a path: separators made '\\' and, for the Windows
// forms, locale lower case (which keeps the number of units).
std::u16string ComparisonForm(std::u16string_view path, bool exactCase) {
  // Callers use positions found in this form as offsets into the original text, which is why the
  // unit count must match.
  std::u16string out = exactCase ? std::u16string(path) : LowerCase(path);
  if (out.size() != path.size()) out.assign(path);  // a mapping that changed the count is not used
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

// Where the elements of a path begin after its root ("X:\", "/", the server
// and share of a UNC path), and whether it has one.
size_t RootLength(std::u16string_view p) {
  // The separator after the colon belongs to the root when present: "C:\a" gives 3 and "C:" gives
  // 2.
  if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == u':') return p.size() > 2 && IsSep(p[2]) ? 3 : 2;
  if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
    size_t i = 2;
    // Steps over two elements, each with its separator: "\\srv\share\x" gives 12, the position of
    // "x". A path that ends sooner gives its full length.
    for (int parts = 0; parts < 2 && i < p.size(); ++parts) {
      while (i < p.size() && !IsSep(p[i])) ++i;
      if (i < p.size()) ++i;
    }
    return i;
  }
  if (!p.empty() && IsSep(p[0])) return 1;
  return 0;
}

void SetWideResult(TextBuffer& out, std::u16string_view text) {
  SetWideN(out, text.data(), static_cast<int32_t>(text.size()));
}

// A folder that exists already is what the caller wanted, so it counts as success; the ways a path
// can be unusable become one error.
uint32_t FoldFolderError(uint32_t error) {
  switch (error) {
    case err::AlreadyExists:
      return err::Success;
    case err::PathNotFound:
    case kInvalidDrive:
    case err::InvalidName:
      return err::BadPathName;
    default:
      return error;
  }
}

uint32_t CreateFolderNative(const std::string& native) {
  // The limit is tested in UTF-8 bytes after conversion, which can be more than the number of
  // UTF-16 units.
  if (native.size() > kMaxNativePath) return err::FilenameTooLong;
  return FoldFolderError(fileio::CreateFolders(native.c_str()));
}

// FNV-1a over the units: the stable part of a fallback file name.
uint32_t TextHash(const char16_t* text) {
  uint32_t h = 2166136261u;
  for (const char16_t* p = text; p && *p; ++p) {
    // Each unit goes in as two bytes, low one first, so the result does not depend on the
    // machine's byte order. The product wraps at 32 bits, as the hash requires.
    h = (h ^ (*p & 0xFF)) * 16777619u;
    h = (h ^ (*p >> 8)) * 16777619u;
  }
  return h;
}

std::u16string FormatFileTimeText(const FILETIME& time) {
  SYSTEMTIME local;
  if (!FileTimeToLocalSystemTime(time, local)) return std::u16string(u"?");
  // Six fields of at most five digits, five separators and the terminator need 36 characters, so
  // even odd field values fit.
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                local.wHour, local.wMinute, local.wSecond);
  return Utf8ToU16(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// File and folder parts

const char16_t* GetFileNameFromPath(const char16_t* path) { return FileNameOf(path); }
const char* GetFileNameFromPathA(const char* path) { return FileNameOf(path); }

int32_t CopyFileNameFromPath(char16_t* out, int32_t size, const char16_t* path) {
  const char16_t* name = FileNameOf(path);
  return CopyInto(out, size, name ? name : u"", Length(name));
}

// The folder keeps its last separator: "C:\a\b.txt" becomes "C:\a\" and the result is its length,
// 5. A bare name becomes empty.
int32_t CutFileName(char16_t* path) {
  if (!path) return 0;
  char16_t* name = const_cast<char16_t*>(FileNameOf(path));
  *name = 0;
  return static_cast<int32_t>(name - path);
}

const char16_t* GetPathFolderPart(const char16_t* path, TextBuffer& out) {
  size_t n = Length(path);
  const char16_t* name = FileNameOf(path);
  // A bare name has no folder to cut off, so the whole text is returned; "a\b" gives "a\".
  size_t keep = name && name != path ? static_cast<size_t>(name - path) : n;
  SetWideResult(out, std::u16string_view(path ? path : u"", keep));
  return GetWide(out);
}

int32_t GetParentFolder(char16_t* out, int32_t size, const char16_t* path) {
  std::u16string_view p(path ? path : u"");
  size_t end = p.size();
  while (end > 1 && IsSep(p[end - 1])) --end;
  // Trailing separators were skipped above, so "C:\a\b\" is searched as "C:\a\b". The last
  // separator is at 4 and the result is "C:\a"; for "C:\a" it is at 2 and stays, giving "C:\".
  size_t cut = std::u16string_view::npos;
  for (size_t i = end; i-- > 0;)
    if (IsSep(p[i])) {
      cut = i;
      break;
    }
  if (cut == std::u16string_view::npos) return CopyInto(out, size, u"", 0);
  // A root keeps its separator: "C:\" and "/" are folders, "C:" is not.
  bool keepSeparator = IsNativeAbsolute(path) ? cut == 0 : cut < 4;
  return CopyInto(out, size, p.data(), keepSeparator ? cut + 1 : cut);
}

const char16_t* GetFileTitleFromPath(const char16_t* path, TextBuffer& out) {
  const char16_t* name = FileNameOf(path);
  // The search starts at the name, and its last dot ends the title: "c.tar.gz" gives "c.tar".
  const char16_t* dot = FindExtensionDot(name);
  size_t n = dot ? static_cast<size_t>(dot - name) : Length(name);
  SetWideResult(out, std::u16string_view(name ? name : u"", n));
  return GetWide(out);
}

// ---------------------------------------------------------------------------
// Extensions

const char16_t* GetExtension(const char16_t* path) {
  const char16_t* end = nullptr;
  const char16_t* dot = FindExtensionDot(path, &end);
  // More than four units after the dot do not count as an extension: "a.html" gives "html",
  // "a.jsonl" gives null. The length stops at '?', but the returned pointer runs on through the
  // text after it.
  if (!dot || end - (dot + 1) > 4) return nullptr;
  return dot + 1;
}

// Unlike the wide form, this one sets no limit on the extension's length.
const char* GetExtensionA(const char* path) {
  const char* dot = FindExtensionDot(path);
  return dot ? dot + 1 : nullptr;
}

// The dot is overwritten by a terminator and the text behind it stays in the array, so the
// returned pointer is still readable and a caller can undo the cut by writing '.' just before it.
char16_t* CutExtension(char16_t* path) {
  char16_t* dot = const_cast<char16_t*>(FindExtensionDot(path));
  if (!dot) return nullptr;
  *dot = 0;
  return dot + 1;
}

char* CutExtensionA(char* path) {
  char* dot = const_cast<char*>(FindExtensionDot(path));
  if (!dot) return nullptr;
  *dot = 0;
  return dot + 1;
}

int32_t SetExtension(char16_t* path, int32_t size, const char16_t* extension) {
  return SetExtensionT(path, size, extension);
}

int32_t SetExtensionA(char* path, int32_t size, const char* extension) {
  return SetExtensionT(path, size, extension);
}

int32_t SetExtensionIfMissing(char16_t* path, int32_t size, const char16_t* extension) {
  if (!path) return -1;
  const char16_t* end = nullptr;
  const char16_t* dot = FindExtensionDot(path, &end);
  // A name ending in a bare dot counts as having no extension, so "a." with "md" goes on and
  // becomes "a.md", while "a.txt" is left alone.
  if (dot && dot + 1 != end) return static_cast<int32_t>(Length(path));
  return SetExtensionT(path, size, extension);
}

// Returns the place in the copy where an extension is to be written: at "txt" for "a.txt", after
// an added dot for "a". Room for the new extension is not checked here, so the caller must keep
// within the rest of the array.
char16_t* CopyWithExtensionSlot(char16_t* out, int32_t size, const char16_t* path) {
  if (CopyInto(out, size, path ? path : u"", Length(path)) < 0) return nullptr;
  const char16_t* end = nullptr;
  const char16_t* dot = FindExtensionDot(out, &end);
  if (dot) return out + (dot + 1 - out);
  size_t at = static_cast<size_t>(end - out);
  if (ReplaceRange(out, size, at, at, u".", 1) < 0) {
    // The copy fitted but the dot did not; the output is emptied so that a path without its slot
    // is not left behind.
    out[0] = 0;
    return nullptr;
  }
  return out + at + 1;
}

bool HasExtension(const char16_t* path, const char16_t* extension) { return HasExtensionT(path, extension); }
bool HasExtensionA(const char* path, const char* extension) { return HasExtensionT(path, extension); }

// ---------------------------------------------------------------------------
// Joining

int32_t AppendBackslash(char16_t* path, int32_t size) { return AppendSeparatorT(path, size); }
int32_t AppendBackslashA(char* path, int32_t size) { return AppendSeparatorT(path, size); }

int32_t AppendToFolderPath(char16_t* folder, int32_t size, const char16_t* name) {
  return AppendToFolderT(folder, size, name);
}

int32_t AppendToFolderPathA(char* folder, int32_t size, const char* name) {
  return AppendToFolderT(folder, size, name);
}

int32_t AppendToFolderPathUtf8(char16_t* folder, int32_t size, const char* utf8Name) {
  // Converted before joining, so the size limit counts UTF-16 units and not the bytes of the name.
  std::u16string name = Utf8ToU16(utf8Name ? std::string_view(utf8Name) : std::string_view());
  return AppendToFolderT(folder, size, name.c_str());
}

const char16_t* AppendToFolderPath(TextBuffer& folder, const char16_t* name) {
  std::u16string text(GetWide(folder));
  // The two extra units hold a separator and the terminator, so the join fits. It is built apart
  // from the buffer, which is written only after both inputs have been read.
  std::u16string joined(text.size() + Length(name) + 2, u'\0');
  std::copy(text.begin(), text.end(), joined.begin());
  int32_t n = AppendToFolderT(joined.data(), static_cast<int32_t>(joined.size()), name);
  SetWideResult(folder, std::u16string_view(joined.data(), n < 0 ? 0 : static_cast<size_t>(n)));
  return GetWide(folder);
}

// ---------------------------------------------------------------------------
// Comparison and relative paths

const char16_t* GetPathInsideFolder(const char16_t* folder, const char16_t* path) {
  if (!path) return nullptr;
  const char16_t* p = path;
  if (p[0] == u'.' && IsSep(p[1])) p += 2;
  if (!folder || !*folder || (folder[0] == u'.' && folder[1] == 0)) return p;
  // A native folder is compared exactly and any other without regard to case.
  bool exact = IsNativeAbsolute(folder);
  std::u16string f = ComparisonForm(folder, exact);
  std::u16string q = ComparisonForm(p, exact);
  // Folder "C:\Docs" and path "c:/docs/a.txt" both start with "c:\docs" in this form. The match
  // ends at 7 on a separator, so the result starts at 8, "a.txt".
  if (q.size() < f.size() || q.compare(0, f.size(), f) != 0) return nullptr;
  size_t n = f.size();
  if (f.back() == u'\\' || n == q.size()) return p + n;
  if (q[n] == u'\\') return p + n + 1;
  return nullptr;  // "C:\Docs" does not hold "C:\Docsx\a"
}

// The two arguments are not interchangeable: a trailing separator on the path is accepted
// ("C:\Docs" with "C:\Docs\"), but one on the folder alone makes it longer than the path and the
// answer is false.
bool IsSamePath(const char16_t* folder, const char16_t* path) {
  const char16_t* rest = GetPathInsideFolder(folder, path);
  return rest && *rest == 0;
}

bool IsRelativePath(const char* path) { return IsRelativeT(path); }
bool IsRelativePathW(const char16_t* path) { return IsRelativeT(path); }

bool IsCurrentFolderRef(const char16_t* path) {
  return path && path[0] == u'.' && (path[1] == 0 || (IsSep(path[1]) && path[2] == 0));
}

// Returns 1 when a relative path was made and 0 when the target was copied as given. Base
// "C:\Docs\a" and target "C:\Docs\b\c.txt" agree up to 8, the last common separator is at 7, one
// base level remains, and the result is "..\b\c.txt".
int MakeRelativePath(const char16_t* base, const char16_t* target, TextBuffer& out) {
  std::u16string_view t(target ? target : u"");
  if (!base || !*base || (!t.empty() && t[0] == u'.')) {
    SetWideResult(out, t);
    return 0;
  }
  std::u16string_view b(base);
  bool exact = IsNativeAbsolute(base);
  std::u16string bc = ComparisonForm(b, exact);
  std::u16string tc = ComparisonForm(t, exact);
  // "C:\Docs\" is the folder "C:\Docs"; a root keeps its separator.
  while (bc.size() > (exact ? 1u : 3u) && bc.back() == u'\\') bc.pop_back();
  size_t n = 0;
  size_t lastSeparator = std::u16string::npos;
  while (n < bc.size() && n < tc.size() && bc[n] == tc[n]) {
    // Names can agree in part, so the cut falls at the last common separator and not at n. For
    // "C:\Docs" and "C:\Docsx\a" that is 2, which gives "..\Docsx\a".
    if (bc[n] == u'\\') lastSeparator = n;
    ++n;
  }
  if (n == bc.size() && (n == tc.size() || (tc[n] == u'\\' && n + 1 == tc.size()))) {
    SetWideResult(out, u".");
    return 1;
  }
  size_t baseRest;    // where the base's own levels begin
  size_t targetRest;  // where the target's rest begins
  // The base matched whole and the target goes on below it: "C:\Docs" with "C:\Docs\x" takes 7 and
  // 8, leaving no levels and the rest "x". For base "C:\" the separator at 2 is already part of
  // the match, so the next branch handles it.
  if (n == bc.size() && n < tc.size() && tc[n] == u'\\' && n != 2 && n != 3) {
    baseRest = n;
    targetRest = n + 1;
  } else if (lastSeparator != std::u16string::npos) {
    baseRest = lastSeparator + 1;
    targetRest = lastSeparator + 1;
  } else {
    // Nothing in common up to a separator, as with two drives, leaves no relative path, so the
    // target is stored in full.
    SetWideResult(out, t);
    return 0;
  }
  // Counts elements and not separators, so doubled or trailing ones in the base add no extra "..".
  int levels = 0;
  bool inElement = false;
  for (size_t i = baseRest; i < bc.size(); ++i) {
    if (bc[i] == u'\\') inElement = false;
    else if (!inElement) {
      inElement = true;
      ++levels;
    }
  }
  char16_t sep = SeparatorOf(base, b.size());
  std::u16string result;
  for (int i = 0; i < levels; ++i) {
    result += u"..";
    result += sep;
  }
  // The rest comes from the target as given, not from its lower-case form. The separators after
  // ".." follow the base's style, and those in the rest stay the target's.
  result.append(t.substr(targetRest));
  if (result.empty()) result = u".";
  SetWideResult(out, result);
  return 1;
}

// Returns 1 when the output was built from the base and 0 when it is the path as given. Base
// "C:\Docs\a" with "..\b.txt" starts as "C:\Docs\a\", drops back to "C:\Docs\" and ends as
// "C:\Docs\b.txt".
int ResolveRelativePath(const char16_t* base, const char16_t* path, TextBuffer& out) {
  std::u16string_view b(base ? base : u"");
  std::u16string_view p(path ? path : u"");
  if (p.empty() || IsCurrentFolderRef(path)) {
    SetWideResult(out, b);
    return 1;
  }
  if (b.empty() || !IsRelativePathW(path)) {
    SetWideResult(out, p);
    return 0;
  }
  char16_t sep = SeparatorOf(base, b.size());
  std::u16string result(b);
  // The loop below relies on the output ending in a separator whenever an element is added or
  // removed. All separators of the base are then rewritten in one style.
  if (!IsSep(result.back())) result += sep;
  for (char16_t& c : result)
    if (IsSep(c)) c = sep;
  // The base's root is never removed by "..".
  size_t floor = RootLength(result);
  size_t i = 0;
  if (!result.empty() && IsSep(result.back())) {
    while (i < p.size() && IsSep(p[i])) ++i;
  }
  while (i < p.size()) {
    size_t end = i;
    while (end < p.size() && !IsSep(p[end])) ++end;
    std::u16string_view element = p.substr(i, end - i);
    bool hasSeparator = end < p.size();
    if (element == u".") {
      // dropped
    } else if (element == u"..") {
      // Remove the last element written (the output ends with a separator).
      size_t stop = result.size();
      if (stop > 0 && IsSep(result[stop - 1])) --stop;
      // The path climbs above the root: "C:\a" with "..\..\x" is at "C:\" when the second ".."
      // comes. The half-built result is dropped and the path returned unchanged.
      if (stop <= floor) {
        SetWideResult(out, p);
        return 0;
      }
      size_t start = stop;
      while (start > floor && !IsSep(result[start - 1])) --start;
      // Erases from the element's first unit, so the separator before it stays and the next
      // element can follow directly.
      result.erase(start);
    } else if (!element.empty()) {
      result.append(element);
      // A separator is written only where the path had one, so a trailing one survives. Doubled
      // ones give empty elements, which add nothing.
      if (hasSeparator) result += sep;
    }
    i = hasSeparator ? end + 1 : end;
  }
  SetWideResult(out, result);
  return 1;
}

// ---------------------------------------------------------------------------
// Native paths

std::string ToNativePath(const char16_t* path) {
  std::string out = U16ToUtf8(path ? std::u16string_view(path) : std::u16string_view());
  // Replacing single bytes works on UTF-8 because the bytes of a multibyte character are all above
  // 127 and cannot equal '\'. A drive letter stays: "C:\a" becomes "C:/a".
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ToNativePathA(const char* path) {
  std::string out(path ? path : "");
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Even when the answer is false, out holds the last path considered, unless the stored path was
// empty; callers must use the return value to tell whether anything exists there.
bool LocateStoredPath(const char16_t* storedPath, const char16_t* documentFolder, std::string& out) {
  out.clear();
  if (!storedPath || !*storedPath) return false;
  bool haveFolder = documentFolder && *documentFolder;
  if (IsRelativePathW(storedPath) && haveFolder) {
    TextBuffer joined;
    ResolveRelativePath(documentFolder, storedPath, joined);
    out = ToNativePath(GetWide(joined));
    return fileio::GetPathKind(out.c_str()) != fileio::PathKind::Missing;
  }
  out = ToNativePath(storedPath);
  bool foreign = HasDriveLetter(storedPath) || IsUncPath(storedPath);
  // The path as stored is tried first and wins over a match found near the document.
  if (fileio::GetPathKind(out.c_str()) != fileio::PathKind::Missing) return true;
  if (!foreign || !haveFolder) return false;
  // The elements after the drive or the server and share.
  std::u16string_view p(storedPath);
  size_t i = RootLength(p);
  // These views point into storedPath, which has to stay unchanged while they are in use.
  std::vector<std::u16string_view> elements;
  while (i < p.size()) {
    size_t end = i;
    while (end < p.size() && !IsSep(p[end])) ++end;
    if (end > i) elements.push_back(p.substr(i, end - i));
    i = end + 1;
  }
  if (elements.empty()) return false;
  std::string folder = ToNativePath(documentFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Longer tails come first, as they keep more of the stored structure. For "C:\Work\Img\a.png"
  // and folder "/d" the tries are "/d/Work/Img/a.png", "/d/Img/a.png" and "/d/a.png".
  for (size_t first = 0; first < elements.size(); ++first) {
    std::string candidate = folder;
    for (size_t k = first; k < elements.size(); ++k) {
      if (elements[k] == u".." || elements[k] == u".") continue;  // a tail never climbs out
      candidate += '/';
      candidate += U16ToUtf8(elements[k]);
    }
    if (fileio::GetPathKind(candidate.c_str()) != fileio::PathKind::Missing) {
      out = candidate;
      return true;
    }
    // If none exists, the shortest candidate, directly in the document's folder, is what the
    // caller gets with false.
    if (first + 1 == elements.size()) out = candidate;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Safe file names

std::u16string MakeSafeFileName(const char16_t* text, char16_t replacement) {
  const char16_t* p = text ? text : u"";
  while (*p == u'.') ++p;
  std::u16string source(p);
  // Accents are removed only when a unit above 126 occurs; plain ASCII text skips that step.
  if (std::any_of(source.begin(), source.end(), [](char16_t c) { return c > 126; }))
    source = RemoveAccents(source);
  std::u16string out;
  // Marks that a character was dropped after a lower-case letter, so the next letter written is
  // raised to keep the words apart: "my file name" becomes "myFileName".
  bool capitalise = false;
  auto write = [&](char16_t c) {
    if (capitalise && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    capitalise = false;
    out += c;
  };
  for (char16_t c : source) {
    bool letterOrDigit = IsAsciiLetter(c) || (c >= u'0' && c <= u'9');
    if (letterOrDigit) {
      write(c);
      continue;
    }
    // With a zero replacement a separator is not turned into anything and is dropped below like
    // other punctuation.
    if (IsSep(c) && replacement) c = replacement;
    if (c == u'-' || c == u'.' || c == u'_' || (replacement && c == replacement)) {
      // These marks are not written first or twice in a row: "-a--b" becomes "a-b". Writing one
      // also clears a pending capital, since the mark already parts the words.
      if (!out.empty() && out.back() != c) write(c);
      continue;
    }
    // An apostrophe does not start a new word, so "don't" becomes "dont" and not "donT".
    if (!out.empty() && out.back() >= u'a' && out.back() <= u'z' && c != u'\'') capitalise = true;
  }
  // Removing one dot is enough, because a run of dots was never written.
  if (!out.empty() && out.back() == u'.') out.pop_back();
  if (out.empty()) {
    // Nothing of the name survives (another script): a stable name instead.
    out = u"File";
    // The hash covers the text as given, leading dots included, so the same input yields the same
    // name each time. Empty input gives plain "File".
    if (text && *text) {
      char hex[12];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(TextHash(text)));
      for (const char* h = hex; *h; ++h) out += static_cast<char16_t>(*h);
    }
  }
  return out;
}

int32_t MakeSafeFileName(char16_t* out, int32_t size, const char16_t* text, char16_t replacement) {
  std::u16string name = MakeSafeFileName(text, replacement);
  if (!out || size <= 0) return -1;
  // Too long a name is shortened here instead of failing, with one unit kept for the terminator.
  // The cut can expose a dot at the end, so trailing dots are dropped once more.
  size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  while (n > 0 && name[n - 1] == u'.') --n;
  return CopyInto(out, size, name.data(), n);
}

void TextBuffer::AppendSafeFileName(const char* packed, int32_t maxUnits) {
  // The decoded size is halved to count 16-bit units, with spare room and at least four units. The
  // vector starts as zeros, so the text is terminated even if decoding writes nothing.
  std::vector<char16_t> decoded(static_cast<size_t>(std::max(PackedTextDecodedSize(packed), 4)) / 2 + 2);
  DecodePackedText(decoded.data(), packed ? packed : "");
  std::u16string name = MakeSafeFileName(decoded.data());
  // A limit of zero or less means no limit.
  if (maxUnits > 0 && name.size() > static_cast<size_t>(maxUnits)) {
    name.resize(static_cast<size_t>(maxUnits));
    while (!name.empty() && name.back() == u'.') name.pop_back();
  }
  AppendWideStringN(name.data(), static_cast<int32_t>(name.size()));
  TerminateWide();
}

// ---------------------------------------------------------------------------
// Existence

bool IsExistingFile(const char16_t* path) {
  if (!path || !*path) return false;
  uint32_t a = WideApi().GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsExistingFileA(const char* path) {
  if (!path || !*path) return false;
  fileio::PathKind kind = fileio::GetPathKind(ToNativePathA(path).c_str());
  // Anything that exists and is not a folder counts as a file here.
  return kind == fileio::PathKind::File || kind == fileio::PathKind::Other;
}

bool IsExistingFolder(const char16_t* path) {
  if (!path || !*path) return false;
  uint32_t a = WideApi().GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFolderA(const char* path) {
  return path && *path && fileio::GetPathKind(ToNativePathA(path).c_str()) == fileio::PathKind::Folder;
}

// ---------------------------------------------------------------------------
// Folders and files

uint32_t CreateFolderPath(const char16_t* path) {
  // Only a path with a single leading '/' is accepted. "C:\a" would otherwise become the relative
  // native path "C:/a" and could create folders under the current one.
  if (!path || !*path || !IsNativeAbsolute(path)) return err::BadPathName;
  return CreateFolderNative(ToNativePath(path));
}

uint32_t CreateFolderPathA(const char* path) {
  if (!path || !*path || !IsNativeAbsolute(path)) return err::BadPathName;
  return CreateFolderNative(ToNativePathA(path));
}

uint32_t CreateParentFolders(const char16_t* path) {
  if (!path || !*path) return err::BadPathName;
  std::u16string folder(path);
  // The length up to the name includes the separator: "/a/b.txt" passes "/a/" on. A relative path
  // with a folder part is then refused by CreateFolderPath.
  size_t name = static_cast<size_t>(FileNameOf(path) - path);
  if (name == 0) return err::Success;  // a bare name has no folder to create
  folder.resize(name);
  return CreateFolderPath(folder.c_str());
}

namespace {

// A file marked read-only is never replaced, whichever save or export
// reaches it: the caller reports error 5 and the file stays as it was.
bool IsMarkedReadOnly(const char* path) {
  const uint32_t attributes = PosixGetFileAttributes(path);
  // A result of 0xFFFFFFFF or one with the 0x10 bit answers false, so a file that does not exist
  // yet is not refused by this test.
  return attributes != 0xFFFFFFFF && (attributes & 0x10) == 0 && (attributes & 0x1);
}

// The errors a write reports as they come; any other is a write fault.
uint32_t WriteError(uint32_t error) {
  switch (error) {
    case err::Success:
    case err::PathNotFound:
    case err::AccessDenied:
    case err::SharingViolation:
    case kNetworkBusy:
    case err::DiskFull:
    case err::InvalidName:
      return error;
    case err::WriteProtect:
      // A read-only file system denies the write like a protected file would.
      return err::AccessDenied;
    case err::FilenameTooLong:
      return err::InvalidName;
    default:
      return kWriteFault;
  }
}

}  // namespace

uint32_t WriteFileBytes(const char* path, const void* data, size_t size, const FILETIME* creation,
                        const FILETIME* lastWrite, bool flush) {
  (void)creation;
  // Tested before the replacement starts, so a refused write leaves nothing changed. The creation
  // time is accepted but not used.
  if (IsMarkedReadOnly(path)) return err::AccessDenied;
  return WriteError(fileio::ReplaceFileContents(path, data, size, lastWrite, flush));
}

FileBytesSink::FileBytesSink(const char* nativePath) {
  // A file marked read-only is not opened at all; the error is kept and the later calls report it.
  m_error = IsMarkedReadOnly(nativePath) ? err::AccessDenied : WriteError(m_file.Open(nativePath));
}

uint32_t FileBytesSink::Write(const char* text, int32_t length) {
  // The first error sticks: later writes do nothing and return it, so a caller may write many
  // pieces and look at the result of Commit alone. A length of zero or less is no error.
  if (m_error || length <= 0) return m_error;
  m_error = WriteError(m_file.Write(text, static_cast<size_t>(length)));
  return m_error;
}

uint32_t FileBytesSink::Commit() {
  // After a failed open or write the file is not committed. Abandon runs in both cases and does
  // not affect the returned error.
  if (!m_error) m_error = WriteError(m_file.Commit());
  m_file.Abandon();
  return m_error;
}

uint32_t WriteFileBytesVia(const char* path, const char* stagingName, const void* data, size_t size,
                           fileio::ReplaceStage* failedAt) {
  if (IsMarkedReadOnly(path)) {
    // The replacing call is not reached on this path, so the stage has to be filled in here for
    // the caller.
    if (failedAt) *failedAt = fileio::ReplaceStage::kWriting;
    return err::AccessDenied;
  }
  return WriteError(fileio::ReplaceFileContentsVia(path, stagingName, data, size, failedAt));
}

uint32_t WriteFileWithTimes(const char16_t* path, const void* data, size_t size, const FILETIME* creation,
                            const FILETIME* lastWrite) {
  if (!path || !*path) return err::PathNotFound;
  return WriteFileBytes(ToNativePath(path).c_str(), data, size, creation, lastWrite);
}

uint32_t WriteFileSimple(const char16_t* path, const void* data, size_t size) {
  return WriteFileWithTimes(path, data, size, nullptr, nullptr);
}

uint32_t TextBuffer::SaveToFileWithTime(const char* path, const char* timeText) const {
  FILETIME time;
  // Text that gives no time does not stop the save; the file is written without a set time.
  if (!ParseFileTimeText(timeText, time)) return SaveToFile(path);
  return WriteFileBytes(path, GetChars(), static_cast<size_t>(GetLength()), &time, &time);
}

// ---------------------------------------------------------------------------
// File times

int CompareFileTimes(const FILETIME& a, const FILETIME& b) {
  // The difference of two 64-bit tick counts needs 65 bits.
  __int128 diff = static_cast<__int128>(FileTimeTicks(b)) - static_cast<__int128>(FileTimeTicks(a));
  // A tick is 100 ns, so ten million make a second. The division drops the fraction towards zero,
  // so 29.9 seconds count as 29 in both directions.
  __int128 seconds = diff / 10000000;
  // -1 means that b is later by at least 30 seconds, 1 that it is earlier by as much. Times closer
  // than that are equal, which does not carry over: two gaps of 20 seconds make 40, so this cannot
  // serve as a sort order.
  if (seconds >= 30) return -1;
  if (seconds <= -30) return 1;
  return 0;
}

bool ParseFileTimeText(const char* text, FILETIME& out) {
  // Cleared first, so a false answer leaves a zero time.
  out = FILETIME{};
  if (!text || !*text) return false;
  size_t n = std::strlen(text);
  // Exactly 16 hex digits are a raw tick count, most significant digit first, the form
  // FileTimeToHexText writes. Other text is read as a date, and there a zero time counts as
  // failure.
  if (n == 16 && std::all_of(text, text + 16, [](char c) { return IsHexDigitChar(static_cast<unsigned char>(c)); })) {
    uint64_t v = 0;
    for (size_t i = 0; i < 16; ++i) v = (v << 4) | static_cast<uint64_t>(HexDigitValue(static_cast<unsigned char>(text[i])));
    out = FileTimeFromTicks(v);
    return true;
  }
  DateValue date;
  if (!date.ParseIsoTimestamp(std::string_view(text, n)) && !date.ParseUtf8(text)) return false;
  FILETIME t = date.ToFileTime();
  if (FileTimeTicks(t) == 0) return false;
  out = t;
  return true;
}

bool FileTimeMatchesText(const FILETIME& time, const char* text) {
  FILETIME t;
  return ParseFileTimeText(text, t) && CompareFileTimes(time, t) == 0;
}

bool FileTimeTextsEqual(const char* a, const char* b) {
  FILETIME ta, tb;
  bool hasA = ParseFileTimeText(a, ta);
  bool hasB = ParseFileTimeText(b, tb);
  // Two texts without a readable time are equal, and one with a time differs from one without.
  if (!hasA || !hasB) return hasA == hasB;
  return CompareFileTimes(ta, tb) == 0;
}

std::string FileTimeToHexText(const FILETIME& time) {
  char hex[20];
  // The high half comes first and both are padded to eight digits, so the text has 16 digits and
  // ParseFileTimeText reads back the same value.
  std::snprintf(hex, sizeof hex, "%08X%08X", static_cast<unsigned>(time.dwHighDateTime),
                static_cast<unsigned>(time.dwLowDateTime));
  return std::string(hex, 16);
}

bool GetFileWriteTime(const char16_t* path, FILETIME& out) {
  out = FILETIME{};
  if (!path || !*path) return false;
  WIN32_FIND_DATAW data;
  FindFileHandle* find = WideApi().FindFirstFileW(path, &data);
  if (!find) return false;
  // The handle is closed at once; the time is taken from the local copy in data.
  FindCloseW(find);
  out = data.ftLastWriteTime;
  return true;
}

bool IsFileNewerThanText(const char16_t* path, const char* text) {
  FILETIME fileTime, textTime;
  if (!GetFileWriteTime(path, fileTime) || !ParseFileTimeText(text, textTime)) return false;
  // True only if the file is at least 30 seconds later than the text's time; a missing file or
  // unreadable text gives false.
  return CompareFileTimes(textTime, fileTime) == -1;
}

// True means the question was asked and the answer was not Yes, so the caller should not
// overwrite. False covers both a Yes and the cases that need no question.
bool ConfirmOverwriteNewer(const char16_t* path, const char* text) {
  FILETIME fileTime, textTime;
  if (!GetFileWriteTime(path, fileTime) || !ParseFileTimeText(text, textTime)) return false;
  if (CompareFileTimes(textTime, fileTime) != -1) return false;
  std::u16string fullPath(path);
  std::u16string name(GetFileNameFromPath(path));
  std::u16string fileTimeText = FormatFileTimeText(fileTime);
  std::u16string dataTimeText = FormatFileTimeText(textTime);
  // The order must follow the five slots of the message: full path, name, the file's time, the new
  // data's time, and the name again.
  const FormatArg args[] = {FormatArg(fullPath), FormatArg(name), FormatArg(fileTimeText),
                            FormatArg(dataTimeText), FormatArg(name)};
  std::u16string message;
  FormatTemplate(message,
                 u"You are about to overwrite file '#W' with older content.\n\nThe file '#W' was modified on #W and "
                 u"you are about to overwrite this file with data from #W.\n\nAre you sure you want to overwrite "
                 u"file '#W' with an older file?",
                 5, FormatArgs(args), true);
  return AppMessageBox(MB_YESNOCANCEL | MB_ICONQUESTION, message) != IDYES;
}

// The text has 10 characters, so it is read as a date and not as hex ticks.
void BuildDateFileTime(FILETIME& out) { ParseFileTimeText("2016-01-21", out); }
