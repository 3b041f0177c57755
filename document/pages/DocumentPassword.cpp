/*
 * Turns a typed password into bytes in one of three encodings, takes the MD5 of them and compares
 * it with the stored digests. MatchDocumentPassword drives the work: it cuts the text, has
 * DigestDocumentPassword make one digest per encoding, and folds the comparisons into a single
 * result. The buffers filled on the way are overwritten with zeros before they are released, and
 * the caller's text is emptied as well, so it cannot be used after the call.
 */
#include "document/pages/DocumentPassword.h"

#include <string>

#include "foundation/services/MD5.h"
#include "foundation/text/Unicode.h"

namespace {

// The characters of 0x80-0x9F in Windows-1252; 0 where the page has none.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// U+20AC is entry 0 of the table and becomes byte 0x80. The zero entries match nothing, because a
// zero character already took the branch below 0x80. One character without a code fails the whole
// text.
bool ToWindows1252(std::u16string_view text, std::string& out) {
  out.clear();
  for (const char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    int found = -1;
    for (int i = 0; i < 32 && found < 0; ++i)
      if (kHighControls[i] == c) found = i;
    if (found < 0) return false;
    out += static_cast<char>(0x80 + found);
  }
  return true;
}

// Half a surrogate pair has no UTF-8 form: such a text gives no bytes.
bool ToUtf8(std::u16string_view text, std::string& out) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t error = -1;
  // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair takes four for its two
  // units.
  out.assign(static_cast<size_t>(length) * 3 + 1, '\0');
  out.resize(static_cast<size_t>(Utf8EncodeN(out.data(), text.data(), length, &error)));
  if (error < 0) return true;
  WipeBytes(out.data(), out.size());
  out.clear();
  return false;
}

void ToUtf16Le(std::u16string_view text, std::string& out) {
  out.clear();
  for (const char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

void WipeString(std::string& bytes) {
  // Goes by capacity, not size, because clear() and a shrinking resize leave old characters beyond
  // the end.
  WipeBytes(bytes.data(), bytes.capacity());
  bytes.clear();
}

}  // namespace

void WipeBytes(void* bytes, size_t length) {
  // Writes through a volatile pointer count as observable, so the compiler may not remove them
  // even when the memory is released right after.
  volatile unsigned char* at = static_cast<volatile unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) at[i] = 0;
}

void WipeText(std::u16string& text) {
  WipeBytes(text.data(), text.capacity() * sizeof(char16_t));
  text.clear();
}

bool DigestDocumentPassword(std::u16string_view text, PasswordBytes form, uint8_t out[16]) {
  std::string bytes;
  // Four bytes per unit cover the largest request, 3n + 1 in ToUtf8, so the string does not move
  // to a new buffer and leave an old copy unwiped.
  bytes.reserve(text.size() * 4);  // one buffer, wiped whole afterwards
  bool ok = true;
  switch (form) {
    case PasswordBytes::kWindows1252: ok = ToWindows1252(text, bytes); break;
    case PasswordBytes::kUtf8: ok = ToUtf8(text, bytes); break;
    case PasswordBytes::kUtf16Le: ToUtf16Le(text, bytes); break;
  }
  if (ok) {
    Md5OfBuffer(out, bytes.data(), bytes.size());
  } else {
    WipeBytes(out, 16);
  }
  WipeString(bytes);
  return ok;
}

bool MatchDocumentPassword(std::u16string& typed, const uint8_t (&digests)[32], uint32_t which) {
  std::u16string_view text(typed);
  if (text.size() > kMaxDocumentPasswordLength) {
    // With a high surrogate at index 98 the cut falls to 98 units, since its other half would be
    // lost.
    size_t cut = kMaxDocumentPasswordLength;
    // A pair is kept whole or left out whole.
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text = text.substr(0, cut);
  }
  unsigned difference = 1;  // becomes 0 once any pair compares equal
  for (const PasswordBytes form : {PasswordBytes::kWindows1252, PasswordBytes::kUtf8, PasswordBytes::kUtf16Le}) {
    uint8_t digest[16];
    const bool made = DigestDocumentPassword(text, form, digest);
    for (int slot = 0; slot < 2; ++slot) {
      unsigned bits = 0;
      // The XORs are gathered with OR, so bits is 0 only if all 16 bytes agree, and the loop runs
      // to its end either way.
      for (int i = 0; i < 16; ++i) bits |= static_cast<unsigned>(digest[i] ^ digests[16 * slot + i]);
      const bool named = (which & (1u << slot)) != 0;
      // A digest that could not be made is all zeros and must not count, even against a stored
      // digest of zeros; hence the test of `made`.
      const unsigned equal = (made && named && bits == 0) ? 0u : 1u;
      difference &= equal;
    }
    WipeBytes(digest, sizeof digest);
  }
  // The view `text` points into `typed`, so this has to come after its last use.
  WipeText(typed);
  return difference == 0;
}
