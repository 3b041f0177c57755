#pragma once
// Code-page conversion over ICU converters: the program names code pages by
// their Windows numbers; this maps them onto ICU's converters. 1200, 1201
// (UTF-16 little- and big-endian) and 65001 (UTF-8) are handled here too.

#include <cstdint>
#include <string>

// True when a converter exists for the code page.
bool IcuHasCodePage(uint32_t codePage);
// The ICU name of the converter of a code page, or null.
const char* IcuConverterName(uint32_t codePage);
// The largest number of bytes one character takes (0 when there is no converter).
int IcuMaxCharSize(uint32_t codePage);
// Fills leadBytes[256] with the lead bytes of a double-byte code page (all
// false for single-byte ones); false when there is no converter.
bool IcuGetLeadBytes(uint32_t codePage, bool leadBytes[256]);

// 8-bit text of the code page to UTF-16 (appended to out). Bytes that the code
// page does not define become U+FFFD; lossy (when given) tells so. The
// controls 1A, 1C and 7F stay themselves, as Windows keeps them, also where
// ICU's IBM tables rotate them. False (out unchanged) when there is no
// converter.
bool IcuDecode(uint32_t codePage, const char* bytes, int32_t length, std::u16string& out, bool* lossy = nullptr);
// 8-bit text of the code page straight to UTF-8 into out (capacity bytes;
// 3 * length + 4 is always enough), as IcuDecode would give it. Returns the
// bytes written, or -1 when there is no converter or out is too small.
int32_t IcuDecodeToUtf8(uint32_t codePage, const char* bytes, int32_t length, char* out, int32_t capacity,
                        bool* lossy = nullptr);
// UTF-16 to 8-bit text of the code page (appended to out). Characters the code
// page lacks become '?' (the code page's own substitute for multi-byte ones);
// lossy tells so. False when there is no converter.
bool IcuEncode(uint32_t codePage, const char16_t* text, int32_t length, std::string& out, bool* lossy = nullptr);
