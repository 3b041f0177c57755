#pragma once
// The program's one set of text operations over UTF-8, UTF-16 and the ANSI
// code page: the UTF-8 codec (invalid bytes survive as Latin-1), the marked
// compact form that carries UTF-16 through 8-bit window text, locale-aware
// comparison, sort keys and case/accent folding, right-to-left detection, the
// ANSI and keyboard code-page state and the table of wide entry points.
//
// Texts are zero-terminated unless a length is passed. A null text reads as
// empty. Sizes of output buffers are in units of the output (bytes for
// 8-bit/UTF-8, char16_t for UTF-16) and include the terminator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

// ---------------------------------------------------------------------------
// Platform state

// Sets the ANSI code page (Windows-1252 unless set otherwise), classifies the
// platform and fills the entry-point table; returns and stores the is-NT flag,
// which is always 1 here: the table is native.
int InitTextLayer();
// The is-NT flag (1 once the layer is initialised; the layer initialises itself
// on first use).
int IsNtPlatform();
// Windows-version class: 0 Windows 95, 2 later 9x, 1 NT 4, 3 NT 5.0, 4 later.
// Always 4 here.
int GetWindowsVersionClass();

// The program's current 8-bit code page ("CP_ACP").
uint32_t GetAnsiCodePage();
// Makes code page the ANSI code page; false (nothing changed) when no
// converter exists for it.
bool SetAnsiCodePage(uint32_t codePage);
// True for a code page with lead bytes (double-byte code pages such as 932,
// 936, 949, 950).
bool IsMultiByteCodePage(uint32_t codePage);
// True when b is a lead byte of the ANSI code page.
bool IsAnsiLeadByte(uint8_t b);

// The code page of the current keyboard layout's language. The program's
// controls tell the layer about layout changes (SetKeyboardLayout); until then
// it is the ANSI code page. A change after the first call writes
// "Keyboard Input Language Changed: Code Page %d (HKL=%p)\n" to the debug log.
uint32_t GetKeyboardCodePage();
void SetKeyboardLayout(const void* layoutHandle, uint32_t codePage);
// An 8-bit character typed in the keyboard code page becomes UTF-16; a lead
// byte is held and yields 0 until its trail byte arrives.
char16_t TranslateKeyboardChar(uint32_t ch);

// Receives the layer's debug-log lines; null (the default) drops them.
using TextLayerDebugLog = void (*)(const char* line);
void SetTextLayerDebugLog(TextLayerDebugLog sink);

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16
//
// Error positions are indexes into the input (units for UTF-16, bytes for
// UTF-8); -1 when there was no error. An output pointer may be null to measure.

// UTF-16 to UTF-8; returns the byte count without terminator (a terminator is
// written). Unpaired surrogates are skipped; the first one's position is
// reported. Room needed: 3 bytes per unit + 1.
int32_t Utf8Encode(char* out, const char16_t* text, int32_t* errorPos = nullptr);
// The same over length units (zero units inside are encoded like any other).
int32_t Utf8EncodeN(char* out, const char16_t* text, int32_t length, int32_t* errorPos = nullptr);

// UTF-8 to UTF-16; returns the unit count without terminator (a terminator is
// written). A byte that does not start a well-formed sequence (bad trail
// bytes, a lone trail byte, an overlong form, an encoded surrogate, a code
// point above U+10FFFF, a cut sequence) is copied as the unit of the same
// value (Latin-1), and so is every further byte examined for that sequence;
// the first bad byte's position is reported. Room needed: 1 unit per byte + 1.
int32_t Utf8Decode(char16_t* out, const char* text, int32_t* errorPos = nullptr);
// The same over length bytes.
int32_t Utf8DecodeLen(char16_t* out, const char* text, int32_t length, int32_t* errorPos = nullptr);
// Utf8Decode without the error position.
int32_t Utf8DecodeTo(char16_t* out, const char* text);
// Utf8Decode into size units (terminator included); a longer result is cut
// before the character that does not fit (a surrogate pair is never split).
// Returns the units written without terminator. size <= 0 writes nothing.
int32_t Utf8DecodeN(char16_t* out, const char* text, int32_t size);
// Utf8Encode into size bytes (terminator included), cut before the character
// that does not fit. Returns the bytes written without terminator.
int32_t WideToUtf8N(char* out, const char16_t* text, int32_t size);

// One code point as UTF-16 (1 unit, or a surrogate pair above 0xFFFF) or UTF-8
// (1-4 bytes); returns the units written (no terminator). Values above
// 0x10FFFF and surrogates are written as U+FFFD.
int CodePointToUtf16(uint32_t codePoint, char16_t* out);
int CodePointToUtf8(uint32_t codePoint, char* out);

constexpr bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr uint32_t CombineSurrogates(char16_t high, char16_t low) {
  return 0x10000u + ((static_cast<uint32_t>(high) - 0xD800u) << 10) + (static_cast<uint32_t>(low) - 0xDC00u);
}
// The length of text cut to at most max units between code points: a
// surrogate pair that the cut would split goes as a whole.
size_t CodePointCutLength(std::u16string_view text, size_t max);
// Copies one unit, or a surrogate pair as a whole; returns 1 or 2.
int CopyCodePoint(char16_t* dst, const char16_t* src);
// The code point at src (a pair as one); advance tells how many units it took.
uint32_t ReadCodePoint(const char16_t* src, int* advance);

// Length of a zero-terminated UTF-16 text (0 for null).
int32_t WideLength(const char16_t* text);

// Conveniences for code that holds std::string / std::u16string.
std::u16string Utf8ToU16(std::string_view utf8);
std::string U16ToUtf8(std::u16string_view text);

// ---------------------------------------------------------------------------
// Marked compact text: a UTF-16 text carried through 8-bit window text.
// A text of characters below 128 that does not begin with the byte 1 travels
// as it is; otherwise byte 1, one code per character (blank 1, 'a'-'z' 2-27,
// 'A'-'Z' 28-53, '0'-'9' 54-63, other characters below 1024 two bytes, from
// 1024 on three bytes), then a zero byte.

// Writes the form of text (terminator included); returns the byte count
// without terminator. out may be null to measure. Room: 3 bytes per unit + 2.
int32_t EncodeMarkedCompact(char* out, const char16_t* text);
// True when the 8-bit text is in the marked compact form.
constexpr bool IsMarkedCompact(const char* text) { return text && static_cast<uint8_t>(text[0]) == 1; }
// Decodes the marked form (text starting with byte 1) into out (room: one unit
// per byte + 1); a text without the mark is widened byte by byte. Returns the
// units without terminator. A cut multi-byte code ends the text.
int32_t DecodeMarkedCompact(char16_t* out, const char* text);

// ---------------------------------------------------------------------------
// Window text. The program's own controls answer the private messages
// 0x91B (set UTF-16 text), 0x91C (get UTF-16 text) and 0x91D (get the
// alternative text); other windows only know 8-bit text. The controls
// subsystem supplies the host; without one every window reads as empty and
// refuses text.

enum : uint32_t {
  WM_ZQ_SETTEXTW = 0x91B,
  WM_ZQ_GETTEXTW = 0x91C,
  WM_ZQ_GETTEXTALTW = 0x91D,
};

class IWindowTextHost {
 public:
  virtual ~IWindowTextHost() = default;
  // A private message to a window; an answer of 0 (or, for 0x91B, <= 0) means
  // the window is not one of the program's own.
  virtual intptr_t SendTextMessage(HWND window, uint32_t message, uintptr_t wParam, void* lParam) = 0;
  // The 8-bit system text of a window: copies at most size - 1 bytes plus a
  // terminator, returns the bytes copied.
  virtual int32_t GetWindowTextA(HWND window, char* out, int32_t size) = 0;
  virtual int32_t GetWindowTextLengthA(HWND window) = 0;
  virtual bool SetWindowTextA(HWND window, const char* text) = 0;
};
// Installs the host (null removes it); returns the previous one.
IWindowTextHost* SetWindowTextHost(IWindowTextHost* host);
// The installed host, or null.
IWindowTextHost* GetWindowTextHost();

// Reads the window's text into out (size units with terminator); returns the
// length. With trim, blanks and tabs at both ends are removed.
int32_t GetWindowTextWide(HWND window, char16_t* out, int32_t size, bool trim = false);
int32_t GetWindowTextAlt(HWND window, char16_t* out, int32_t size, bool trim = false);
// The window's whole text, however long; trimmed as GetWindowTextWide trims.
std::u16string GetWholeWindowText(HWND window, bool trim = false);
// Wide read, then UTF-8 cut to size bytes; returns the bytes.
int32_t GetWindowTextUtf8(HWND window, char* out, int32_t size);
int32_t GetWindowTextLengthA(HWND window);
// True when the window's text differs from text (compared over size units).
bool WindowTextDiffers(HWND window, const char16_t* text, int32_t size);
// Sets the window's text; foreign windows get the marked compact form.
bool SetWindowTextWide(HWND window, const char16_t* text);
// Sets the window's text from UTF-8 (null as empty); foreign windows get the
// text converted to the ANSI code page.
bool SetWindowTextUtf8AnsiFallback(HWND window, const char* utf8);
bool SetWindowTextUtf8(HWND window, const char* utf8);
// At most 30 ANSI characters of the window's text, widened; returns the length.
int32_t GetWindowTextShort(HWND window, char16_t* out, int32_t size);

// ---------------------------------------------------------------------------
// Locale operations (the user's default locale unless said otherwise).
// Results of the comparisons are -1, 0, 1.

int CompareTextW(const char16_t* a, const char16_t* b);        // empties sort last
int CompareTextNoCaseW(const char16_t* a, const char16_t* b);  // case and accents disregarded
int CompareTextNumericW(const char16_t* a, const char16_t* b); // natural order, empties last

// Sort keys, compared bytewise (memcmp/strcmp order) in the order of
// CompareTextW (MakeSortKeyW) or disregarding case, accents, symbols and width
// (MakeSortKeyLooseW). Writes at most size bytes, the key ends with a zero
// byte, and returns the key's bytes with that zero; with size 0 only
// measures. A failure (or too small a buffer) gives the empty key: one zero
// byte, length 1 (nothing is written when size is 0).
int32_t MakeSortKeyW(uint8_t* out, int32_t size, const char16_t* text);
int32_t MakeSortKeyLooseW(uint8_t* out, int32_t size, const char16_t* text);
// The same with the mapping flags of the program (0x1400 = sort key with
// string sort; 0x1 case, 0x2 non-spacing marks, 0x4 symbols, 0x20000 width
// disregarded) and an explicit length (-1: zero-terminated).
int32_t MakeSortKeyFlagsW(uint8_t* out, int32_t size, const char16_t* text, int32_t length, uint32_t flags);

// The case and accent mappings write at most size units (terminator
// included) and return the units written without terminator; out may equal
// text (in place). Characters keep their count, so in place is always safe.
int32_t LowerCaseW(char16_t* out, int32_t size, const char16_t* text);
void LowerCaseW(char16_t* text);  // in place
int32_t UpperCaseW(char16_t* out, int32_t size, const char16_t* text);
// Non-spacing marks removed, then lower-cased.
int32_t FoldAccentsLowerCaseW(char16_t* out, int32_t size, const char16_t* text);
// Non-spacing marks, symbols, punctuation and blanks removed, then lower-cased.
int32_t FoldAccentsSymbolsLowerCaseW(char16_t* out, int32_t size, const char16_t* text);
// The variant that first cuts the text to size - 1 units.
int32_t FoldAccentsSymbolsLowerCaseCutW(char16_t* out, int32_t size, const char16_t* text);
// Non-spacing marks removed (English (United States) rules).
int32_t RemoveAccentsEnglishW(char16_t* out, int32_t size, const char16_t* text);
// Symbols, punctuation and blanks removed.
int32_t RemoveSymbolsW(char16_t* out, int32_t size, const char16_t* text);

// The counted-string variants (length -1: zero-terminated); a null or empty
// text gives a null string.
class Bstr;
Bstr RemoveAccentsBstr(const char16_t* text, int32_t length);
Bstr RemoveAccentsLowerBstr(const char16_t* text, int32_t length);
Bstr RemoveAccentsUpperBstr(const char16_t* text, int32_t length);
Bstr RemoveSymbolsBstr(const char16_t* text, int32_t length);

// std::u16string forms of the same mappings.
std::u16string RemoveAccents(std::u16string_view text);
std::u16string RemoveAccentsLower(std::u16string_view text);
std::u16string RemoveAccentsUpper(std::u16string_view text);
std::u16string RemoveSymbols(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);

// 'a'-'z' minus 32; characters above 127 accent-removed and upper-cased;
// others unchanged.
char16_t ToUpperBaseCharW(char16_t c);
// The code point at the cursor (a pair as one) upper-cased; the cursor
// advances past it. At the terminator returns 0 and does not advance.
uint32_t NextUpperCodePoint(const char16_t*& cursor);

// True when the text (length units, -1: zero-terminated; at most the first
// 10000 characters looked at) reads right to left: its first character of a
// strong bidi class decides (R and AL are right to left); a right-to-left
// mark decides so too.
bool ContainsRightToLeftText(const char16_t* text, int32_t length);

// Character types of the first kind (CT_CTYPE1).
enum : uint16_t {
  C1_UPPER = 0x0001,
  C1_LOWER = 0x0002,
  C1_DIGIT = 0x0004,
  C1_SPACE = 0x0008,
  C1_PUNCT = 0x0010,
  C1_CNTRL = 0x0020,
  C1_BLANK = 0x0040,
  C1_XDIGIT = 0x0080,
  C1_ALPHA = 0x0100,
  C1_DEFINED = 0x0200,
};
// Character types of the second kind (CT_CTYPE2): bidi classes.
enum : uint16_t {
  C2_LEFTTORIGHT = 1,
  C2_RIGHTTOLEFT = 2,
  C2_EUROPENUMBER = 3,
  C2_EUROPESEPARATOR = 4,
  C2_EUROPETERMINATOR = 5,
  C2_ARABICNUMBER = 6,
  C2_COMMONSEPARATOR = 7,
  C2_BLOCKSEPARATOR = 8,
  C2_SEGMENTSEPARATOR = 9,
  C2_WHITESPACE = 10,
  C2_OTHERNEUTRAL = 11,
  C2_NOTAPPLICABLE = 0,
};
enum : uint32_t { CT_CTYPE1 = 1, CT_CTYPE2 = 2, CT_CTYPE3 = 4 };

// True when the type (CT_CTYPE1) has any bit of 0x78 (space, punctuation,
// control, blank) or none of 0x187 (letters, digits): the character ends a word.
constexpr bool IsWordCharType(uint16_t type) { return (type & 0x78) != 0 || (type & 0x187) == 0; }

// ---------------------------------------------------------------------------
// The wide entry-point table. Always native here (the is-NT flag is 1): each
// slot is this layer's implementation over ICU and POSIX. File paths are
// program paths (UTF-16, '\\' or '/' as separators); the file slots leave
// errno set on failure (err::LastError() gives the program's error number).

// Locale identifiers the program passes.
enum : uint32_t {
  LOCALE_USER_DEFAULT = 0x400,
  LOCALE_SYSTEM_DEFAULT = 0x800,
  LOCALE_INVARIANT = 0x7F,
  LOCALE_EN_US = 0x409,
};
// Comparison and mapping flags.
enum : uint32_t {
  NORM_IGNORECASE = 0x1,
  NORM_IGNORENONSPACE = 0x2,
  NORM_IGNORESYMBOLS = 0x4,
  SORT_STRINGSORT = 0x1000,
  NORM_IGNOREWIDTH = 0x20000,
  NORM_IGNOREKANATYPE = 0x10000,
  LCMAP_LOWERCASE = 0x100,
  LCMAP_UPPERCASE = 0x200,
  LCMAP_SORTKEY = 0x400,
};
// Results of CompareStringW.
enum : int { CSTR_LESS_THAN = 1, CSTR_EQUAL = 2, CSTR_GREATER_THAN = 3 };

// File attributes, access, sharing and creation values.
enum : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x1,
  FILE_ATTRIBUTE_HIDDEN = 0x2,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF,
  GENERIC_READ = 0x80000000,
  GENERIC_WRITE = 0x40000000,
  FILE_SHARE_READ = 0x1,
  FILE_SHARE_WRITE = 0x2,
  CREATE_NEW = 1,
  CREATE_ALWAYS = 2,
  OPEN_EXISTING = 3,
  OPEN_ALWAYS = 4,
  TRUNCATE_EXISTING = 5,
  FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000,
  MOVEFILE_REPLACE_EXISTING = 0x1,
  MOVEFILE_COPY_ALLOWED = 0x2,
};

// One entry of a folder search, in the program's layout.
struct WIN32_FIND_DATAW {
  uint32_t dwFileAttributes = 0;
  FILETIME ftCreationTime;  // Linux keeps no creation time: the change time
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  uint32_t nFileSizeHigh = 0;
  uint32_t nFileSizeLow = 0;
  char16_t cFileName[260] = {};
  char16_t cAlternateFileName[14] = {};  // always empty
};
class FindFileHandle;

// A measuring request of the drawing layer: the extent of text in the font
// selected into dc; with extents, the cumulative extent after each unit and,
// with maxExtent >= 0, how many units fit.
struct TextExtentQuery {
  void* dc = nullptr;
  const char16_t* text = nullptr;
  int32_t length = 0;
  int32_t maxExtent = -1;
  int32_t* fit = nullptr;
  int32_t* extents = nullptr;
  SIZE size;
};

struct WideEntryPoints {
  // Cumulative extents of characters; answered by the drawing layer once it
  // registers (SetTextExtentFunctions), false until then.
  bool (*GetTextExtentExPointW)(TextExtentQuery& query);
  // Returns CSTR_* or 0 on failure. Lengths -1 mean zero-terminated.
  int (*CompareStringW)(uint32_t locale, uint32_t flags, const char16_t* a, int32_t aLength, const char16_t* b,
                        int32_t bLength);
  // LCMAP_LOWERCASE / LCMAP_UPPERCASE (with NORM_* folding) write UTF-16 into
  // dst (dstSize units); LCMAP_SORTKEY writes bytes (dstSize bytes); a bare
  // NORM_* mask folds. Returns the units/bytes written with the terminator
  // counted when the source length was -1; dstSize 0 measures; 0 on failure.
  int32_t (*LCMapStringW)(uint32_t locale, uint32_t flags, const char16_t* src, int32_t srcLength, void* dst,
                          int32_t dstSize);
  // types receives one word per unit of src (CT_CTYPE1/2/3).
  bool (*GetStringTypeW)(uint32_t infoType, const char16_t* src, int32_t length, uint16_t* types);
  uint32_t (*GetFileAttributesW)(const char16_t* path);
  bool (*SetFileAttributesW)(const char16_t* path, uint32_t attributes);
  // Returns a file descriptor, or -1.
  int (*CreateFileW)(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags);
  bool (*MoveFileExW)(const char16_t* from, const char16_t* to, uint32_t flags);
  bool (*DeleteFileW)(const char16_t* path);
  bool (*CreateDirectoryW)(const char16_t* path);
  // Returns null when nothing matches (errno ENOENT) or the folder cannot be read.
  FindFileHandle* (*FindFirstFileW)(const char16_t* pattern, WIN32_FIND_DATAW* data);
  bool (*FindNextFileW)(FindFileHandle* handle, WIN32_FIND_DATAW* data);
  // Locale information (LOCALE_* types); returns units written with the
  // terminator, size 0 measures, 0 on failure.
  int32_t (*GetLocaleInfoW)(uint32_t locale, uint32_t type, char16_t* out, int32_t size);
  // Always native.
  bool (*GetTextExtentPoint32W)(TextExtentQuery& query);
};

// The table (initialising the layer on first use).
const WideEntryPoints& WideApi();
// The drawing layer registers its measuring functions here.
void SetTextExtentFunctions(bool (*extentEx)(TextExtentQuery&), bool (*extent)(TextExtentQuery&));
// Ends a search of FindFirstFileW.
void FindCloseW(FindFileHandle* handle);

// Direct forms of the table's locale slots.
int CompareStringW(uint32_t locale, uint32_t flags, const char16_t* a, int32_t aLength, const char16_t* b,
                   int32_t bLength);
int32_t LCMapStringW(uint32_t locale, uint32_t flags, const char16_t* src, int32_t srcLength, void* dst,
                     int32_t dstSize);
bool GetStringTypeW(uint32_t infoType, const char16_t* src, int32_t length, uint16_t* types);
int32_t GetLocaleInfoW(uint32_t locale, uint32_t type, char16_t* out, int32_t size);

// Locale information types understood by GetLocaleInfoW.
enum : uint32_t {
  LOCALE_SLANGUAGE = 0x2,
  LOCALE_SENGLANGUAGE = 0x1001,
  LOCALE_SDECIMAL = 0xE,
  LOCALE_STHOUSAND = 0xF,
  LOCALE_SNATIVEDIGITS = 0x13,
  LOCALE_SSHORTDATE = 0x1F,
  LOCALE_SLONGDATE = 0x20,
  LOCALE_IDEFAULTANSICODEPAGE = 0x1004,
  LOCALE_SDAYNAME1 = 0x2A,            // .. SDAYNAME7 = 0x30 (Monday first)
  LOCALE_SABBREVDAYNAME1 = 0x31,      // .. 0x37
  LOCALE_SMONTHNAME1 = 0x38,          // .. SMONTHNAME12 = 0x43
  LOCALE_SMONTHNAME13 = 0x100E,
  LOCALE_SABBREVMONTHNAME1 = 0x44,    // .. 0x4F
  LOCALE_SABBREVMONTHNAME13 = 0x100F,
  LOCALE_SISO639LANGNAME = 0x59,
  LOCALE_SISO3166CTRYNAME = 0x5A,
};
