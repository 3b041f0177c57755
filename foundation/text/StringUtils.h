#pragma once
// Small operations on 8-bit and UTF-16 texts: trimming, collapsing and
// removing in place, searching with and without regard to case, copies that
// return lengths, comparisons across text forms, double-zero-terminated
// string lists, and the text-buffer helpers of the same kind.
//
// Null texts read as empty unless said otherwise. "Without regard to case"
// means ASCII letters only, through the program's case-folding table.

#include <cstddef>
#include <cstdint>
#include <string_view>

class TextBuffer;

// The program's case-folding table: ASCII letters fold to lower case, every
// other byte stays itself.
extern const uint8_t kCaseFold[256];

// --- trimming and rewriting in place

// Spaces and tabs removed at both ends; returns the new length.
int32_t TrimBlanksA(char* text);
int32_t TrimBlanksW(char16_t* text);
// Tab, LF, CR and space cleared at the end; the first unit always stays.
void TrimTrailingWhitespaceW(char16_t* text);
// Every occurrence of c removed from a PackedText (UTF-16, UTF-8 or 8-bit
// form); a plain text whose new first byte is a marker byte is escaped.
void RemoveCharPacked(char* packed, char16_t c);
// Runs of spaces become one space.
void CollapseSpacesW(char16_t* text);
void CollapseSpacesPacked(char* packed);
// CR LF, LF CR, a lone CR and a lone LF each become one LF.
void NormalizeNewlinesA(char* text);
void NormalizeNewlinesW(char16_t* text);
// Every occurrence of part removed (an empty part removes nothing).
void RemoveSubstringW(char16_t* text, const char16_t* part);
// The same on a wide buffer (terminator counted).
void RemoveSubstringWide(TextBuffer& buffer, const char16_t* part);

// --- characters and searching

inline constexpr int ToLowerAsciiChar(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
// The first c, null when absent.
const char16_t* FindCharW(const char16_t* text, char16_t c);
// The first occurrence of part; null for an empty part or when absent.
const char16_t* FindTextW(const char16_t* text, const char16_t* part);
const char* FindTextNoCaseA(const char* text, const char* part);
// The position after name when text begins with it without regard to case,
// else null.
const char* SkipPrefixNoCase(const char* text, const char* name);
const char16_t* SkipPrefixFoldW(const char16_t* text, const char16_t* name);

// --- copies

// A heap copy (delete[]); null for null or empty.
char* DuplicateString(const char* text);
// Copies text and fills the rest of size bytes with zeros (0). A text that
// does not fit is cut and terminated, and the first character left out is
// returned.
int CopyPadded(char* out, const char* text, size_t size);
// The n-th string of a double-zero-terminated list; null past the end.
const char* GetNthString(const char* list, int32_t n);
// The index of a string equal to text without regard to ASCII case; -1.
int32_t FindStringInListNoCase(const char* list, const char* text);
// Copies returning the length.
int32_t CopyTextW(char16_t* out, const char16_t* text);
int32_t CopyTextA(char* out, const char* text);
int32_t WidenAsciiCopy(char16_t* out, const char* text);  // byte by byte
int32_t TextLengthW(const char16_t* text);
// At most n - 1 units, always terminated (n > 0); returns the units.
int32_t CopyTextWN(char16_t* out, const char16_t* text, int32_t n);
// A PackedText decoded and copied with CopyTextWN; returns the units.
int32_t DecodePackedN(char16_t* out, const char* packed, int32_t n);
// Copies only from the first differing unit; 1 when something changed.
int CopyIfChangedW(char16_t* out, const char16_t* text);

// --- comparisons (equality after decoding; null as empty)

bool EqualTextA(const char* a, const char* b);
bool EqualTextW(const char16_t* a, const char16_t* b);
bool EqualUtf8W(const char* utf8, const char16_t* wide);
bool EqualsAsciiPacked(const char* text, const char* packed);  // 8-bit text read as Latin-1
// Without regard to ASCII case.
bool EqualNoCaseA(const char* a, const char* b);
// The same for counted texts (embedded zeros compare like any byte).
bool EqualNoCaseA(std::string_view a, std::string_view b);
bool EqualNoCaseW(const char16_t* a, const char16_t* b);
bool EqualNoCaseWA(const char16_t* wide, const char* text);
bool StartsWithNoCaseWA(const char16_t* wide, const char* text);
// The PackedText begins with the 8-bit text (unit by unit for UTF-16, after
// the marker for the marked forms).
bool PackedStartsWith(const char* packed, const char* text);

// --- text-buffer helpers

// On a wide buffer (terminator counted): without keepControls, characters
// below 32 become spaces first; a text longer than maxUnits is cut to
// maxUnits units whose last three are "..." (a surrogate pair is never split).
void TruncateWithEllipsisW(TextBuffer& buffer, int32_t maxUnits, bool keepControls);
// The UTF-8 form with its terminator counted; returns it.
const char* SetUtf8FromWide(TextBuffer& buffer, const char16_t* text);
// 8-bit text whose terminator stays counted.
void AppendStringCounted(TextBuffer& buffer, const char* text);
// The separator (only when the buffer is not empty) and the text, terminator
// counted; an empty text adds nothing.
void AppendWithSeparatorCounted(TextBuffer& buffer, const char* separator, const char* text);
// A wide buffer written as a UTF-8 file at a native path; nothing (0) for an
// empty buffer. Returns 0 or the error.
uint32_t SaveWideAsUtf8File(const TextBuffer& buffer, const char* path);
