#pragma once
// Code pages and text encodings: the table of known character sets with
// their names, the detection of a text file's encoding and the conversion of
// whole buffers between UTF-8, UTF-16 and national code pages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ErrorInfo;
class TextBuffer;

// One row of the character-set table. When the first name begins with '=',
// the names of the row are compared exactly (apart from ASCII case);
// otherwise '-' and '_' are ignored on both sides.
struct CharsetInfo {
  uint16_t codePage;
  uint16_t familyCodePage;  // the Windows code page of the same script
  const char* displayName;
  const char* const* names;  // null-terminated list
};

// The table (71 rows, ordered by display name).
struct CharsetTable {
  const CharsetInfo* rows;
  int count;
  const CharsetInfo* begin() const { return rows; }
  const CharsetInfo* end() const { return rows + count; }
};
CharsetTable CodePageTable();

const CharsetInfo* FindCharsetByCodePage(uint32_t codePage);
const CharsetInfo* FindCharsetByName(const char* name);
// The row's code page (and family); else "cp" followed by decimal digits gives
// that number (family 0); anything else 0.
uint32_t CodePageFromName(const char* name, uint32_t* familyCodePage = nullptr);
// The row's first name (without '='), else "cp%d".
std::string CodePageName(uint32_t codePage);
// The display name of a code page ("" when the table lacks it).
const char* CodePageDisplayName(uint32_t codePage);
// "%s  (code page %d)", or "<unknown>" without a row.
std::string DescribeCodePage(const CharsetInfo* row);
// True when the system can convert the code page (UTF-16 forms included).
bool IsValidCodePage(uint32_t codePage);

// Items of the code-page list control: "%s  (%d)" per row (installed code
// pages only when asked) with the code page as item data. The control itself
// belongs to the controls; this is its content and selection.
struct CodePageItem {
  std::string text;
  uint32_t codePage;
};
std::vector<CodePageItem> CodePageComboItems(bool installedOnly);
// The index of the item of a code page, or -1.
int FindCodePageItem(const std::vector<CodePageItem>& items, uint32_t codePage);

// --- detection

// True when the bytes look like UTF-16 without a byte-order mark; with
// bigEndian the byte order found (else little-endian).
bool IsTextUnicode(const void* bytes, int32_t size, bool* bigEndian = nullptr);

// Makes a loaded file's bytes UTF-8 in place and returns the text: empty text
// gives 65001 and the shared empty text; a UTF-8 byte-order mark is
// overwritten by three blanks (65001); FF FE (1200) and FE FF (1201), or on the
// is-NT platform a text that IsTextUnicode accepts, are converted from UTF-16
// (mark dropped); anything else stays and gives 0.
const char* DecodeTextFileToUtf8(TextBuffer& buffer, uint32_t* codePage);

// --- conversions

// Result flags of ConvertTextFromCharset.
enum : uint32_t {
  CHARSET_UNKNOWN = 0x2000000,
  CHARSET_NOT_NEEDED = 0x10000000,
  CHARSET_UNAVAILABLE = 0x1000000,
};
// The warning a charset conversion records (code 0 when none): 0x48000C9 with
// the name, or 0x48000CA with the code page and the name.
struct CharsetError {
  uint32_t code = 0;
  uint32_t codePage = 0;
  std::string name;
};
// Converts the buffer's text to UTF-8 in place: with codePage 0 the name is
// looked up; an unknown name records 0x48000C9 and returns 0x2000000; 1200,
// 1201, 65001 return the code page | 0x10000000 unconverted; an installed code
// page converts and returns the code page; another records 0x48000CA and
// returns the code page | 0x1000000 unconverted.
//
// Whatever is not converted (UTF-8 and UTF-16 names, whose text is taken as
// UTF-8 already, an unknown name, a missing code page) is checked as UTF-8:
// every invalid or truncated sequence becomes U+FFFD, so that the text that
// goes on (into an XML tree, to the wide conversions) is always valid UTF-8.
uint32_t ConvertToUtf8(TextBuffer& buffer, const char* name, uint32_t codePage, CharsetError* error);
// The same, with the recorded error set into errors (the form whose caller
// reports it).
uint32_t ConvertToUtf8(TextBuffer& buffer, const char* name, uint32_t codePage, ErrorInfo& errors);
// The older name of ConvertToUtf8.
inline uint32_t ConvertTextFromCharset(TextBuffer& buffer, const char* name, uint32_t codePage, CharsetError* error) {
  return ConvertToUtf8(buffer, name, codePage, error);
}

// Replaces every invalid, overlong, surrogate or truncated UTF-8 sequence
// of the buffer (each maximal bad part) by U+FFFD; returns how many were
// replaced. A valid text is left as it is, in place.
int32_t RepairUtf8(TextBuffer& buffer);
// True when the bytes are valid UTF-8.
bool IsValidUtf8(const char* bytes, size_t length);

// --- the active code page: the code page of 8-bit text without a charset
// (text imports, the system's 8-bit window texts). Linux has no system
// code page; it starts as Windows-1252.

// Makes a code page active and rebuilds its table of lead bytes (all false
// for a single-byte page); false (nothing changed) for a code page that has
// no converter or that is not 8-bit (UTF-16).
bool SetActiveCodePage(uint32_t codePage);
uint32_t GetActiveCodePage();
// True when the byte begins a two-byte character of the active code page.
bool IsActiveLeadByte(uint8_t byte);

// The items of an encoding list: with withAuto first "Auto-Detect /
// Auto-Select" (code page 0: the reader detects it), then the short list of
// the usual encodings (UTF-8, UTF-16, UTF-16 big-endian, Windows-1252), then
// every row of the table. Without withAuto (a writer, which cannot detect)
// the automatic item is left out.
std::vector<CodePageItem> EncodingComboItems(bool withAuto);
// Re-encodes the buffer's 8-bit text of a code page as UTF-8 in place; 1200
// reads the buffer as UTF-16 (1201 big-endian). Returns 0, or 1113 when the
// code page has no converter.
uint32_t ConvertTextFromCodePage(TextBuffer& buffer, uint32_t codePage);
// Converts an 8-bit text from the code page to UTF-8 in place (text owned by
// the buffer) and returns the code page used (low 16 bits).
uint32_t ConvertTextFromCodePageLogged(TextBuffer& buffer, uint32_t codePage);
// Converts the UTF-16 text of the buffer (its length in bytes, no terminator
// counted) to the code page (low 16 bits; flag 0x10000 writes a byte-order
// mark for 65001, 1200, 1201); returns 0, 10001 (the code page is not
// installed: the ANSI code page was used) or 10002 (characters were replaced).
uint32_t ConvertTextToCodePage(TextBuffer& buffer, uint32_t codePageAndFlags);
// Writes UTF-16 text (length units, -1 terminated) in the code page of the
// low 16 bits of flags into buffer (replacing its content); 0x10000 a
// byte-order mark, 0x20000 a first line "[Charset=%s]\r\n". Returns 0, 10001
// or 10002 as above.
uint32_t EncodeText(TextBuffer& buffer, uint32_t flags, const char16_t* text, int32_t length);
// Reads bytes (size) into buffer as UTF-16 with the detection of
// DecodeTextFileToUtf8; a text without marks is read as UTF-8. Returns the
// code page detected (65001 for plain text).
uint32_t ReadTextAsWide(TextBuffer& buffer, const void* bytes, int32_t size);
// Replaces the buffer's 8-bit text of the code page by UTF-16 (terminated);
// 0, or 1113 when there is no converter.
uint32_t ConvertToWide(TextBuffer& buffer, uint32_t codePage);
