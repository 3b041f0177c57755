#include "platform/IcuConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Code pages whose ICU names do not follow "windows-N" / "cpN" / "ibm-N".
struct NamedPage {
  uint32_t codePage;
  const char* icuName;
};
constexpr NamedPage kNamedPages[] = {
    {20127, "US-ASCII"},    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {38598, "ISO-8859-8-I"}, {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"}, {20866, "KOI8-R"},      {21866, "KOI8-U"},      {10000, "macintosh"},
    {10006, "x-mac-greek"}, {10007, "x-mac-cyrillic"}, {10029, "x-mac-centraleurroman"},
    {10081, "x-mac-turkish"}, {51932, "EUC-JP"},    {51949, "EUC-KR"},      {51936, "GB2312"},
    {708, "ISO-8859-6"},    {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {52936, "HZ-GB-2312"},  {54936, "GB18030"},     {65000, "UTF-7"},       {65001, "UTF-8"},
    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {936, "windows-936"},   {949, "windows-949"},
    {950, "windows-950"},   {932, "windows-932"},   {20932, "EUC-JP"},      {51950, "x-euc-tw"},
};

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr TryOpen(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name, &status);
  if (U_FAILURE(status)) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  return ConverterPtr(c);
}

// The name under which a code page opens, resolved once per code page.
std::mutex g_namesLock;
std::unordered_map<uint32_t, std::string>& NameCache() {
  static auto* cache = new std::unordered_map<uint32_t, std::string>();
  return *cache;
}

const char* ResolveName(uint32_t codePage) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  auto& cache = NameCache();
  auto it = cache.find(codePage);
  if (it != cache.end()) return it->second.empty() ? nullptr : it->second.c_str();
  std::string found;
  if (codePage != 0 && codePage <= 0xFFFF) {
    for (const NamedPage& p : kNamedPages)
      if (p.codePage == codePage && TryOpen(p.icuName)) found = p.icuName;
    if (found.empty()) {
      const char* patterns[] = {"windows-%u", "cp%u", "ibm-%u"};
      for (const char* pattern : patterns) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, codePage);
        if (TryOpen(name)) {
          found = name;
          break;
        }
      }
    }
  }
  auto [pos, inserted] = cache.emplace(codePage, found);
  return pos->second.empty() ? nullptr : pos->second.c_str();
}

ConverterPtr Open(uint32_t codePage) {
  const char* name = ResolveName(codePage);
  return name ? TryOpen(name) : nullptr;
}

// IBM's tables of the PC code pages (and of Shift-JIS) give the bytes 1A,
// 1C and 7F the characters U+001C, U+007F and U+001A; Windows, and every
// other converter, keep each of them as itself. Found once per code page.
bool RotatesControls(uint32_t codePage) {
  static std::mutex lock;
  static auto* known = new std::unordered_map<uint32_t, bool>();
  std::lock_guard<std::mutex> hold(lock);
  auto found = known->find(codePage);
  if (found != known->end()) return found->second;
  bool rotates = false;
  if (ConverterPtr c = Open(codePage)) {
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), out, 4, "\x1A", 1, &status);
    rotates = U_SUCCESS(status) && n == 1 && out[0] == 0x1C;
  }
  known->emplace(codePage, rotates);
  return rotates;
}

// Undoes that rotation in decoded text: undefined bytes come out as U+FFFD,
// so each of the three characters can only have come from its rotated byte.
void UnrotateControls(char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == 0x1C) text[i] = 0x1A;
    else if (text[i] == 0x7F) text[i] = 0x1C;
    else if (text[i] == 0x1A) text[i] = 0x7F;
  }
}

// Bytes whose meaning in ICU's tables differs from the one Windows and the
// C library's converters give them (the micro sign of the DOS pages, 852's
// not sign that ICU leaves undefined, the Windows forms of Mac Cyrillic, the
// C1 controls of EUC-KR, ASCII's backslash in ISO-2022-KR, SO and SI passed
// on where no shift is defined). `icu` is what ICU gives, U+FFFD where it
// refuses the byte.
struct ByteCorrection {
  uint16_t codePage;
  uint8_t byte;
  char16_t icu;
  char16_t unit;
};
constexpr ByteCorrection kByteCorrections[] = {
    {437, 0xE6, 0x03BC, 0x00B5},   {852, 0xAA, 0xFFFD, 0x00AC},   {861, 0xE6, 0x03BC, 0x00B5},
    {862, 0xE6, 0x03BC, 0x00B5},   {869, 0x88, 0x0387, 0x00B7},   {869, 0xEF, 0x00B4, 0x0384},
    {10007, 0xA2, 0x0490, 0x00A2}, {10007, 0xFF, 0x20AC, 0x00A4}, {50220, 0x0E, 0xFFFD, 0x000E},
    {50220, 0x0F, 0xFFFD, 0x000F}, {50221, 0x0E, 0xFFFD, 0x000E}, {50221, 0x0F, 0xFFFD, 0x000F},
    {50225, 0x5C, 0x20A9, 0x005C}, {51949, 0x8E, 0xFFFD, 0x008E}, {51949, 0x8F, 0xFFFD, 0x008F},
};

bool HasCorrections(uint32_t codePage) {
  for (const ByteCorrection& c : kByteCorrections)
    if (c.codePage == codePage) return true;
  return false;
}

const ByteCorrection* FindCorrection(uint32_t codePage, uint8_t byte) {
  for (const ByteCorrection& c : kByteCorrections)
    if (c.codePage == codePage && c.byte == byte) return &c;
  return nullptr;
}

// Decoded text of a corrected code page made right. A single-byte page gave
// one unit per byte, so each byte's unit is mended in its place; in the
// multi-byte ones a refused byte is mended by the callback, and a unit that
// only that one byte gives is mended wherever it stands.
void ApplyCorrections(uint32_t codePage, bool singleByte, const char* bytes, int32_t length, char16_t* text,
                      size_t units) {
  if (singleByte && units == static_cast<size_t>(length)) {
    for (size_t i = 0; i < units; ++i) {
      const ByteCorrection* c = FindCorrection(codePage, static_cast<uint8_t>(bytes[i]));
      if (c && text[i] == c->icu) text[i] = c->unit;
    }
    return;
  }
  for (const ByteCorrection& c : kByteCorrections) {
    if (c.codePage != codePage || c.icu == 0xFFFD) continue;
    for (size_t i = 0; i < units; ++i)
      if (text[i] == c.icu) text[i] = c.unit;
  }
}

// Remembers that a substitution happened, then substitutes as ICU would.
struct LossContext {
  bool lost = false;
  // The code page, for the bytes ICU refuses that it does define.
  uint32_t codePage = 0;
};

void FromUnicodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                         UChar32 cp, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason <= UCNV_IRREGULAR) static_cast<LossContext*>(const_cast<void*>(context))->lost = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, cp, reason, status);
}

void ToUnicodeCallback(const void* context, UConverterToUnicodeArgs* args, const char* bytes, int32_t length,
                       UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;
  auto* loss = static_cast<LossContext*>(const_cast<void*>(context));
  if (length == 1) {
    if (const ByteCorrection* c = FindCorrection(loss->codePage, static_cast<uint8_t>(bytes[0]));
        c && c->icu == 0xFFFD) {
      *status = U_ZERO_ERROR;
      ucnv_cbToUWriteUChars(args, reinterpret_cast<const UChar*>(&c->unit), 1, 0, status);
      return;
    }
  }
  loss->lost = true;
  // Always U+FFFD: ICU's own substitute for a single-byte code page is the
  // control character SUB, which would pass for text.
  static const UChar kReplacement[] = {0xFFFD};
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, kReplacement, 1, 0, status);
}

}  // namespace

bool IcuHasCodePage(uint32_t codePage) { return ResolveName(codePage) != nullptr; }

const char* IcuConverterName(uint32_t codePage) { return ResolveName(codePage); }

int IcuMaxCharSize(uint32_t codePage) {
  ConverterPtr c = Open(codePage);
  return c ? ucnv_getMaxCharSize(c.get()) : 0;
}

bool IcuGetLeadBytes(uint32_t codePage, bool leadBytes[256]) {
  std::memset(leadBytes, 0, 256 * sizeof(bool));
  ConverterPtr c = Open(codePage);
  if (!c) return false;
  if (ucnv_getType(c.get()) != UCNV_DBCS && ucnv_getType(c.get()) != UCNV_MBCS) return true;
  if (ucnv_getMaxCharSize(c.get()) < 2) return true;
  // A lead byte is one that, alone, leaves the converter waiting for more.
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  for (int b = 0x80; b < 256; ++b) {
    char one[1] = {static_cast<char>(b)};
    UChar out[4];
    status = U_ZERO_ERROR;
    ucnv_reset(c.get());
    ucnv_toUChars(c.get(), out, 4, one, 1, &status);
    leadBytes[b] = status == U_TRUNCATED_CHAR_FOUND;
  }
  return true;
}

bool IcuDecode(uint32_t codePage, const char* bytes, int32_t length, std::u16string& out, bool* lossy) {
  ConverterPtr c = Open(codePage);
  if (!c) return false;
  LossContext loss;
  loss.codePage = codePage;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), ToUnicodeCallback, &loss, nullptr, nullptr, &status);
  if (length <= 0) {
    if (lossy) *lossy = false;
    return true;
  }
  size_t base = out.size();
  // Every byte gives at most two units (a surrogate pair for a four-byte
  // sequence gives fewer units than bytes).
  out.resize(base + static_cast<size_t>(length) * 2 + 2);
  status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c.get(), out.data() + base, static_cast<int32_t>(out.size() - base), bytes, length,
                            &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    out.resize(base);
    return false;
  }
  out.resize(base + static_cast<size_t>(n));
  if (RotatesControls(codePage)) UnrotateControls(out.data() + base, static_cast<size_t>(n));
  if (HasCorrections(codePage))
    ApplyCorrections(codePage, ucnv_getMaxCharSize(c.get()) == 1, bytes, length, out.data() + base,
                     static_cast<size_t>(n));
  if (lossy) *lossy = loss.lost;
  return true;
}

int32_t IcuDecodeToUtf8(uint32_t codePage, const char* bytes, int32_t length, char* out, int32_t capacity,
                        bool* lossy) {
  if (HasCorrections(codePage)) {
    // Mended in UTF-16, where each byte's unit can be found.
    std::u16string wide;
    if (!out || capacity < 1 || !IcuDecode(codePage, bytes, length, wide, lossy)) return -1;
    ConverterPtr utf8 = TryOpen("UTF-8");
    if (!utf8) return -1;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(utf8.get(), out, capacity, reinterpret_cast<const UChar*>(wide.data()),
                                            static_cast<int32_t>(wide.size()), &status);
    return U_FAILURE(status) ? -1 : written;
  }
  ConverterPtr source = Open(codePage);
  ConverterPtr utf8 = TryOpen("UTF-8");
  if (!source || !utf8 || !out || capacity < 1) return -1;
  LossContext loss;
  loss.codePage = codePage;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(source.get(), ToUnicodeCallback, &loss, nullptr, nullptr, &status);
  char* target = out;
  const char* from = bytes;
  status = U_ZERO_ERROR;
  if (length > 0)
    ucnv_convertEx(utf8.get(), source.get(), &target, out + capacity, &from, bytes + length, nullptr, nullptr,
                   nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return -1;
  const int32_t written = static_cast<int32_t>(target - out);
  // The rotated controls are single bytes in UTF-8 too.
  if (RotatesControls(codePage)) {
    for (char* p = out; p < target; ++p) {
      if (*p == 0x1C) *p = 0x1A;
      else if (*p == 0x7F) *p = 0x1C;
      else if (*p == 0x1A) *p = 0x7F;
    }
  }
  if (lossy) *lossy = loss.lost;
  return written;
}

namespace {

bool EncodeRun(UConverter* c, uint32_t codePage, const char16_t* text, int32_t length, std::string& out,
               bool* lossy) {
  LossContext loss;
  UErrorCode status = U_ZERO_ERROR;
  if (ucnv_getMinCharSize(c) == 1) ucnv_setSubstChars(c, "?", 1, &status);
  status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, FromUnicodeCallback, &loss, nullptr, nullptr, &status);
  if (length <= 0) {
    if (lossy) *lossy = false;
    return true;
  }
  // The three controls go to the bytes of their own numbers (see
  // RotatesControls): handed to the converter as the characters it writes
  // there.
  std::u16string rotated;
  if (RotatesControls(codePage)) {
    rotated.assign(text, static_cast<size_t>(length));
    for (char16_t& u : rotated) {
      if (u == 0x1A) u = 0x1C;
      else if (u == 0x1C) u = 0x7F;
      else if (u == 0x7F) u = 0x1A;
    }
    text = rotated.data();
  }
  size_t base = out.size();
  int32_t room = UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(c));
  out.resize(base + static_cast<size_t>(room));
  status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(c, out.data() + base, room, text, length, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    out.resize(base);
    return false;
  }
  out.resize(base + static_cast<size_t>(n));
  if (lossy) *lossy = loss.lost;
  return true;
}

}  // namespace

bool IcuEncode(uint32_t codePage, const char16_t* text, int32_t length, std::string& out, bool* lossy) {
  ConverterPtr c = Open(codePage);
  if (!c) return false;
  if (length <= 0 || !HasCorrections(codePage) || ucnv_getMaxCharSize(c.get()) != 1)
    return EncodeRun(c.get(), codePage, text, length, out, lossy);
  // The mended characters go back to their bytes; the runs between them
  // take the converter's way.
  bool anyLost = false;
  int32_t start = 0;
  for (int32_t i = 0; i <= length; ++i) {
    const ByteCorrection* mended = nullptr;
    if (i < length) {
      for (const ByteCorrection& k : kByteCorrections)
        if (k.codePage == codePage && k.unit == text[i]) mended = &k;
      if (!mended) continue;
    }
    if (i > start) {
      bool runLost = false;
      if (!EncodeRun(c.get(), codePage, text + start, i - start, out, &runLost)) return false;
      anyLost = anyLost || runLost;
    }
    if (mended) out.push_back(static_cast<char>(mended->byte));
    start = i + 1;
  }
  if (lossy) *lossy = anyLost;
  return true;
}
