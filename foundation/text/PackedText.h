#pragma once
// PackedText: a zero-terminated byte string whose first byte says how the
// rest is encoded, so that the common 8-bit text costs nothing extra and
// UTF-8 or UTF-16 is used only when a text needs it.
//
//   first byte   form            rest
//   0            empty text      nothing more
//   0xFF         UTF-16          UTF-16 units (little-endian), a zero unit
//   0xFE         UTF-8           UTF-8 bytes, a zero byte
//   0xFD         escaped 8-bit   8-bit text whose own first byte is 253-255
//   1-252        plain 8-bit     the first character; 8-bit text, a zero byte
//
// Plain 8-bit text is read as Latin-1 (byte value = code point) by every
// converter to UTF-16 or UTF-8. The UTF-16 units of the 0xFF form start at an
// odd address: they are read and written byte-wise here, never through a
// char16_t pointer into the packed bytes.
//
// A TextBuffer holding several PackedTexts back to back, each with its
// terminator, is a text item list; item n is found by stepping over n items.
// Every walk is bounded by the buffer's length: an item whose terminator lies
// beyond it ends the list, and the operations that edit a list drop such a
// truncated tail so that nothing appended later is read as part of it.
//
// UTF-16 text in a TextBuffer (the wide convention): UTF-16 units followed by
// a zero unit, the length counting the terminator; empty means length <= 2.
//
// The operations the design places on TextBuffer are free functions here
// taking the buffer as their first argument (GetPacked(buf), SetItem(buf, n,
// text), GetWide(buf)...).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/services/Messages.h"
#include "foundation/text/TextBuffer.h"
#include "platform/Bstr.h"
#include "platform/WindowHandle.h"

// ---------------------------------------------------------------------------
// Markers

enum : uint8_t {
  kPackedEmpty = 0,
  kPackedEscaped = 0xFD,
  kPackedUtf8 = 0xFE,
  kPackedWide = 0xFF,
};

// True when a plain 8-bit text must be escaped (its first byte is a marker).
inline bool NeedsPackedEscape(const char* text) { return text && static_cast<uint8_t>(text[0]) > 252; }

// A UTF-16 unit at a byte address of any alignment.
char16_t LoadPackedUnit(const char* at);
void StorePackedUnit(char* at, char16_t unit);

// ---------------------------------------------------------------------------
// Tests and sizes

// First byte 0; 0xFF with a zero first unit; 0xFE/0xFD with a zero second
// byte. Null reads as empty.
bool IsPackedTextEmpty(const char* text);
bool IsPackedTextNullOrEmpty(const char* text);
// The text's UTF-8 bytes where they lie, when it is stored as it reads in
// UTF-8 (the UTF-8 marker, or ASCII only); null for null and for texts that
// need converting (8-bit with high bytes, escaped, UTF-16).
const char* PackedUtf8View(const char* text);
// Null, empty, or only spaces (units or bytes of value 32 after the marker).
bool IsPackedTextBlank(const char* text);
// The first character as a byte: a UTF-16 unit of 256 or above gives 255;
// UTF-8 and escaped forms give the byte after the marker.
uint8_t FirstCharOfPacked(const char* text);
// True when the first character is '1', 'T', 't', 'Y' or 'y'.
bool ParseBoolText(const char* text);
// True when the first character is '0', 'F', 'f', 'N' or 'n'.
bool IsFalseText(const char* text);

// All bytes of a PackedText, marker and terminator included (an empty UTF-16
// text, FF 00 00, has size 3); 0 for null.
int32_t PackedTextSize(const char* text);
// The same when at most `available` bytes may be read; -1 when the text's
// terminator does not lie within them (a truncated text).
int32_t PackedTextSizeIn(const char* text, int32_t available);

// Copies the whole text when it fits in maxBytes; else copies what fits and
// ends it: the UTF-16 form with an odd length and a zero unit last, the other
// forms with a zero as byte maxBytes - 1. A cut never splits a UTF-8 sequence
// or a surrogate pair. Returns the bytes written (terminator included).
int32_t CopyPackedTruncated(char* dst, const char* text, int32_t maxBytes);

// Bytes enough for the UTF-16 form with terminator (2 x units + 3 for the
// UTF-16 form, 2 x size for the others).
int32_t PackedTextDecodedSize(const char* text);
// Bytes enough for a UTF-8 form: 1 for the UTF-8 form (used in place);
// (2 x units + 3) x 3 / 2 for the UTF-16 form; 2 x size for 8-bit forms.
int32_t PackedTextUtf8Size(const char* text);
// The UTF-16 case of PackedTextUtf8Size, 1 for the other forms.
int32_t PackedWideUtf8Size(const char* text);

// ---------------------------------------------------------------------------
// Conversions (destinations come from the caller, sized with the functions
// above).

// To UTF-16 with terminator; returns dst. `units` receives the unit count.
char16_t* DecodePackedText(char16_t* dst, const char* text, int32_t* units = nullptr);
// Decoded 8-bit texts appended to a UTF-16 string (a null text appends
// nothing): Latin-1 (each byte one code point), UTF-8, PackedText.
void AppendLatin1ToWide(std::u16string& out, const char* text);
void AppendUtf8ToWide(std::u16string& out, const char* utf8);
void AppendPackedToWide(std::u16string& out, const char* packed);
// The text as UTF-8: the UTF-8 form in place (after the marker), the others
// encoded into buf (8-bit text as Latin-1).
const char* PackedTextToUtf8(char* buf, const char* text);
// 8-bit text in place; escaped and UTF-8 forms in place after the marker; the
// UTF-16 form encoded as UTF-8 into buf.
const char* PackedTextTo8BitOrUtf8(char* buf, const char* text);
// The text in the current ANSI code page into buf (size bytes, terminator
// included; cut to fit); characters without an ANSI form become '?'. Returns buf.
char* PackedTextToAnsi(char* buf, int32_t size, const char* text);
// The ANSI form of a PackedText in the buffer; null when some character has
// no ANSI form; cut at maxBytes when 0 < maxBytes < its length; the shared
// empty text for an empty input.
const char* ToAnsiChecked(TextBuffer& buffer, const char* text, int32_t maxBytes = 0);
// A UTF-8 text whose bytes are all below 0x80 is returned unchanged;
// otherwise dst (room: length + 2) receives 0xFE and the text.
const char* MakePackedUtf8(char* dst, const char* utf8);
// A new copy (delete[]) of UTF-16 text encoded as UTF-8; null for empty.
char* WideToNewUtf8(const char16_t* text);

// Equal after decoding both to UTF-16; null and empty equal each other.
bool EqualPackedTexts(const char* a, const char* b);
// A UTF-16 text (null as empty) equals a PackedText.
bool EqualsPackedW(const char16_t* wide, const char* packed);
// Empty (or null) texts sort after non-empty ones; else the locale comparison
// of the decoded texts. -1, 0, 1.
int ComparePackedTexts(const char* a, const char* b);
// The largest run of decimal digits, read as a number; 0 when none.
uint32_t LargestNumberInPackedText(const char* text);

// Thin conversions into caller buffers; each returns the buffer.
char16_t* WidenText(char16_t* out, const char* text);          // byte by byte
char16_t* CopyWideTo(char16_t* out, const char16_t* text);
char16_t* AnsiToWide(char16_t* out, const char* text);         // ANSI code page
char* WideToAnsi(char* out, const char16_t* text);             // ANSI code page
char16_t* AnsiToWideCp(char16_t* out, const char* text);       // current 8-bit code page
char* WideToAnsiCp(char* out, const char16_t* text);
char* Utf8ToAnsiCp(char* out, const char* utf8);
char* Latin1ToAnsiCp(char* out, const char* latin1);
char* WideToUtf8(char* out, const char16_t* text);
char16_t* Utf8ToWide(char16_t* out, const char* utf8);
char* ToUpperAscii(char* text);                                // a-z upper-cased in place
// A new counted string; null for an empty text.
Bstr Utf8ToBstr(const char* utf8);

// Buffer sizes in bytes for the thin conversions.
int32_t WideSizeOfAnsi(const char* text);         // 2 x (length + 1)
int32_t AnsiSize(const char* text);               // length + 1
int32_t WideSize(const char16_t* text);           // bytes with terminator
int32_t Utf8BufferSizeOfWide(const char16_t* text);  // 2 x (bytes + 2)
int32_t PackedSizeOfAnsi(const char* text);       // length + 2

// ---------------------------------------------------------------------------
// A TextBuffer holding one PackedText, terminator counted.

// The PackedText when the length is above 1, else the shared empty text.
const char* GetPacked(const TextBuffer& buffer);

// Appends by the text's marker (empty: nothing).
void AppendPacked(TextBuffer& buffer, const char* packed);
// Appends 8-bit text, keeping the buffer's form.
void AppendPacked8Bit(TextBuffer& buffer, const char* text);
// Appends UTF-8 text; an 8-bit buffer becomes UTF-8 form.
void AppendPackedUtf8(TextBuffer& buffer, const char* utf8);
// Appends UTF-16 text; an 8-bit buffer becomes UTF-16 form, a UTF-8 buffer
// receives it as UTF-8.
void AppendPackedWide(TextBuffer& buffer, const char16_t* text);
void AppendPackedWideN(TextBuffer& buffer, const char16_t* text, int32_t units);
// Appends ANSI text (converted from the ANSI code page) in UTF-16 form; a
// UTF-8 buffer receives it as UTF-8.
void AppendPackedFromAnsi(TextBuffer& buffer, const char* ansi);
// Rewrites an 8-bit buffer (plain or escaped) into UTF-16 (255) or UTF-8
// (254) form without its terminator, with room for `extra` more bytes; returns
// where appending continues.
char* ConvertPackedForm(TextBuffer& buffer, uint8_t marker, int32_t extra);

void SetPacked(TextBuffer& buffer, const char* packed);
const char* SetPackedFromWide(TextBuffer& buffer, const char16_t* text);
const char* SetPackedFromUtf8(TextBuffer& buffer, const char* utf8);
void SetPackedFrom8Bit(TextBuffer& buffer, const char* text);

// Prepares a UTF-16-form buffer for raw UTF-16 appends: a length >= 2 drops
// the counted terminator; an empty buffer receives the marker 255. Close it
// with ClosePackedWide.
void OpenPackedWide(TextBuffer& buffer);
// Appends the zero unit again (counted); returns the PackedText.
const char* ClosePackedWide(TextBuffer& buffer);

// An empty text adds nothing; otherwise the 8-bit separator first when the
// buffer is not empty, then the text.
void AppendPackedWithSeparator(TextBuffer& buffer, const char* separator, const char* packed);
inline void AppendPackedWithSpace(TextBuffer& buffer, const char* packed) {
  AppendPackedWithSeparator(buffer, " ", packed);
}
inline void AppendPackedWithComma(TextBuffer& buffer, const char* packed) {
  AppendPackedWithSeparator(buffer, ", ", packed);
}
// ", " and UTF-8 text.
void AppendUtf8WithComma(TextBuffer& buffer, const char* utf8);
// Appends each non-empty PackedText with ", " between (as
// AppendPackedWithSeparator); returns how many were appended.
int AppendPackedList(TextBuffer& buffer, std::initializer_list<const char*> texts);
template <class... Texts>
int AppendPackedList(TextBuffer& buffer, const char* first, Texts... rest) {
  return AppendPackedList(buffer, {first, static_cast<const char*>(rest)...});
}

// Formats with the program's 8-bit directives (the formatter of
// AppendFormatToWideV below) into the UTF-16 form: opens it (marker 255 when
// empty), formats, counts the terminator again. False when a directive did
// not match its argument (the output then ends there).
bool AppendFormatPackedWideV(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
bool AppendFormatPackedWide(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatPackedWideV(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// Clears, then AppendFormatPackedWide; returns the PackedText.
const char* FormatAsPackedWideV(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
const char* FormatAsPackedWide(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatAsPackedWideV(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// The same with a UTF-16 "{n}" format and its flag word (message flags).
const char* FormatAsPackedWideFlagsV(TextBuffer& buffer, uint32_t flags, const char16_t* format, FormatArgs args);
template <class... Args>
const char* FormatAsPackedWideFlags(TextBuffer& buffer, uint32_t flags, const char16_t* format,
                                    const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatAsPackedWideFlagsV(buffer, flags, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// A dictionary message in UTF-16 form; returns the PackedText.
const char* FormatMessageAsPackedV(TextBuffer& buffer, uint32_t flags, uint32_t id, FormatArgs args);
template <class... Args>
const char* FormatMessageAsPacked(TextBuffer& buffer, uint32_t flags, uint32_t id, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatMessageAsPackedV(buffer, flags, id, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The window's text as marker 255 + UTF-16, terminator counted; flags bit 0
// trims blanks and tabs at both ends. Returns the PackedText.
const char* GetWindowTextPacked(TextBuffer& buffer, HWND window, uint32_t flags = 0);
// As above; true when the text differs from what the buffer held.
bool GetWindowTextPackedChanged(TextBuffer& buffer, HWND window, uint32_t flags = 0);

// On a UTF-16-form file name: no extension: appends "." and the extension; an
// empty one (a name ending in '.'): appends the extension. Returns the
// UTF-16 name (the units after the marker, copied to an aligned buffer of
// the calling thread that stays valid until the next call).
const char16_t* EnsureExtension(TextBuffer& buffer, const char16_t* extension);

// "%d", "%d,%d", "%dx%d" as 8-bit text, terminator counted.
const char* SetDecimal(TextBuffer& buffer, int32_t n);
const char* SetPointText(TextBuffer& buffer, int32_t x, int32_t y);
const char* SetSizeText(TextBuffer& buffer, int32_t width, int32_t height);
// Trims spaces and tabs at both ends of the UTF-16 or 8-bit text in place.
void TrimPacked(TextBuffer& buffer);

// ---------------------------------------------------------------------------
// Text item lists

// Offset of item n, or -1 when the list has no complete item n.
int32_t ItemOffset(const TextBuffer& buffer, int32_t n);
// Item n, or the shared empty text when absent.
const char* GetItem(const TextBuffer& buffer, int32_t n);
// Item n, null when absent or empty.
const char* GetItemIfNotEmpty(const TextBuffer& buffer, int32_t n);
// Part k of item n: k = 0 the item itself; k > 0 the position just after the
// k-th separator inside the item (for a UTF-16 item the unit bytes without
// marker, to be read with LoadPackedUnit); the shared empty text when the
// item or the separator is missing.
const char* GetItemPart(const TextBuffer& buffer, int32_t n, int32_t k, char16_t separator);
// Pointers to the first count items (null for missing ones); rest receives
// the bytes after them.
void SplitItems(const TextBuffer& buffer, const char** items, int32_t count, ByteSpan* rest);

// Replaces item n (null: an empty item); a shorter list is first filled with
// empty items. The text may lie inside the same buffer.
void SetItem(TextBuffer& buffer, int32_t n, const char* packed);
inline void SetItemText(TextBuffer& buffer, int32_t n, const char* packed) { SetItem(buffer, n, packed); }
// As marker 255 + UTF-16; an empty text gives an empty item.
void SetItemWide(TextBuffer& buffer, int32_t n, const char16_t* text);
// As 0xFE + text when some byte is 0x80 or above, else as plain 8-bit text.
void SetItemUtf8(TextBuffer& buffer, int32_t n, const char* utf8);
// The window's text in UTF-16 form.
void SetItemFromWindow(TextBuffer& buffer, int32_t n, HWND window);
// Decimal text; an empty item for 0.
void SetItemInteger(TextBuffer& buffer, int32_t n, int32_t v);
// 13 for v < 0, else SetItemInteger and 0.
uint32_t SetItemNonNegative(TextBuffer& buffer, int32_t n, int32_t v);
// Item n becomes item n, the separator (only when item n is not empty) and
// the text.
void AppendToItem(TextBuffer& buffer, int32_t n, const char* separator, const char* packed);
inline void ClearItem(TextBuffer& buffer, int32_t n) { SetItem(buffer, n, ""); }
// atoi of item n, clamped to the 32-bit range; 0 when absent (a UTF-16 or
// UTF-8 item reads as 0).
int32_t GetItemInteger(const TextBuffer& buffer, int32_t n);
int32_t CountItems(const TextBuffer& buffer);
int32_t CountNonEmptyItems(const TextBuffer& buffer);
// Keeps the first n items.
void TruncateItems(TextBuffer& buffer, int32_t n);
// True for no block, length <= 1, or only empty items.
bool AreAllItemsEmpty(const TextBuffer& buffer);
bool IsItemEmpty(const TextBuffer& buffer, int32_t n);
// The first non-empty item among the listed item numbers (a negative number
// ends the list); null when none.
const char* FirstNonEmptyItem(const TextBuffer& buffer, std::initializer_list<int32_t> indices);
// Byte offset of the first item equal to the text (compared decoded); -1
// when absent or the list is empty.
int32_t FindItem(const TextBuffer& buffer, const char* packed);
// Removes that item; its former offset, -1 when absent.
int32_t RemoveItem(TextBuffer& buffer, const char* packed);
void RemoveItemAt(TextBuffer& buffer, int32_t n);
// Appends a non-empty text unless an equal item exists.
void AddItemUnique(TextBuffer& buffer, const char* packed);
// Most-recently-used list: an empty text does nothing; an equal item is
// removed; the text becomes item 0; only the first max items remain.
void PushRecentItem(TextBuffer& buffer, const char* packed, int32_t max);
void PushRecentWide(TextBuffer& buffer, const char16_t* text, int32_t max);
void PushRecentFromWindow(TextBuffer& buffer, HWND window, int32_t max);
// Rewrites every item into its narrowest form and drops empty items at the end.
void CompactItems(TextBuffer& buffer);
// Appends one item (its bytes as stored) to the end of the list.
void AppendPackedTextItem(TextBuffer& buffer, const char* packed);
// Reads the item at the cursor into out (a PackedText, terminator counted)
// and advances; false at the end of the list or on a truncated item.
bool ReadPackedTextItem(const TextBuffer& buffer, int32_t& cursor, TextBuffer& out);

// Sends every non-empty item to the program's combo control; with setText the
// control's text becomes item 0.
void FillComboBox(const TextBuffer& buffer, HWND combo, bool setText);
// Empties the combo, then FillComboBox without / with the text.
void LoadComboBox(const TextBuffer& buffer, HWND combo);
void LoadComboBoxWithText(const TextBuffer& buffer, HWND combo);
// PushRecentWide (text, 20), then LoadComboBoxWithText.
void PushRecentAndFill(TextBuffer& buffer, HWND combo, const char16_t* text);

// ---------------------------------------------------------------------------
// UTF-16 text in a TextBuffer (wide convention, terminator counted)

bool IsEmptyWide(const TextBuffer& buffer);
int32_t GetLengthWide(const TextBuffer& buffer);
// The UTF-16 data when the length is above 1, else a shared empty text.
const char16_t* GetWide(const TextBuffer& buffer);
// A counted string of (length - 2) / 2 units; null when the length is below 3.
Bstr ToBSTRWide(const TextBuffer& buffer);
// Copy with terminator; empty clears. Returns the text.
const char16_t* SetWide(TextBuffer& buffer, const char16_t* text);
const char16_t* SetWideN(TextBuffer& buffer, const char16_t* text, int32_t units);
const char16_t* SetWideFromAscii(TextBuffer& buffer, const char* text);  // byte by byte
const char16_t* SetWideFromUtf8(TextBuffer& buffer, const char* utf8);
const char16_t* SetWideFromAnsi(TextBuffer& buffer, const char* ansi);
const char16_t* SetWideFromPacked(TextBuffer& buffer, const char* packed);
// A window's text (flags bit 0 trims blanks and tabs); returns it.
const char16_t* GetWindowTextWide(TextBuffer& buffer, HWND window, uint32_t flags = 0);
// Length - 2 when possible; returns the new length.
int32_t DropTerminatorWide(TextBuffer& buffer);
// Each drops the counted terminator, appends and counts the terminator again.
void AppendUnitWide(TextBuffer& buffer, char16_t unit);
void AppendAsciiWide(TextBuffer& buffer, const char* text);
void AppendWideText(TextBuffer& buffer, const char16_t* text);
void AppendPackedAsWideText(TextBuffer& buffer, const char* packed);
void AppendNewLineWide(TextBuffer& buffer);      // "\r\n"
void AppendTwoNewLinesWide(TextBuffer& buffer);
// The 8-bit separator (only when the buffer is not empty) and the text.
void AppendWithSeparatorWide(TextBuffer& buffer, const char* separator, const char16_t* text);
inline void AppendWithCommaWide(TextBuffer& buffer, const char16_t* text) {
  AppendWithSeparatorWide(buffer, ", ", text);
}
inline void AppendWithNewLineWide(TextBuffer& buffer, const char16_t* text) {
  AppendWithSeparatorWide(buffer, "\n", text);
}
// Appends '/' unless the text already ends with '/'.
void EnsureTrailingSlashWide(TextBuffer& buffer);
// '?' when the text has no '?' yet, else '&', then name "=" value (UTF-8).
void AppendQueryParameterWide(TextBuffer& buffer, const char* name, const char* utf8Value);
// Assigns; true only when the contents changed (clearing a non-empty buffer
// counts).
bool SetWideIfChanged(TextBuffer& buffer, const char16_t* text);
bool SetWideIfChanged(TextBuffer& buffer, const TextBuffer& other);
// The 8-bit-format formatter into the wide convention (appending / clearing).
bool AppendFormatWideV(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
bool AppendFormatWide(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatWideV(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
const char16_t* FormatWideV(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
const char16_t* FormatWide(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatWideV(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// ---------------------------------------------------------------------------
// The program's 8-bit-format UTF-16 formatter ('#' and '%' directives),
// appending to a buffer's UTF-16 text with an uncounted terminator. It is the
// formatter of foundation/Format.h (AppendFormatToWideString), with its
// directives and its reading of '#' and '%' before other characters, except
// that a directive whose argument is missing or of the wrong kind ends the
// output quietly, without the bracketed note: the window-text and log
// writers show their users what came before. The result is then false.
bool AppendFormatToWideV(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
bool AppendFormatToWide(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatToWideV(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The program's shared scratch buffer: one per thread.
TextBuffer& SharedScratchBuffer();
