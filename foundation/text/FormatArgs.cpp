/*
 * Turns one typed formatter argument into what a directive needs: a 32-bit word, a name for its
 * kind, or its text appended as UTF-16. The stored kind alone decides which value member is read.
 * Numbers pass through a small stack array of ASCII digits, while texts are decoded straight into
 * the output string.
 */
#include "foundation/text/FormatArgs.h"

#include <charconv>

#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

// Accepts -2147483648 to 4294967295, so signed and unsigned 32-bit values both pass: -1 becomes
// 0xFFFFFFFF. On false, out keeps its old value.
bool FormatArg::GetWord32(uint32_t& out) const {
  if (kind_ == Kind::Int) {
    if (int_ < INT32_MIN || int_ > static_cast<int64_t>(UINT32_MAX)) return false;
    out = static_cast<uint32_t>(int_);
    return true;
  }
  if (kind_ == Kind::UInt) {
    if (uint_ > UINT32_MAX) return false;
    out = static_cast<uint32_t>(uint_);
    return true;
  }
  return false;
}

const char* FormatArg::KindName() const {
  switch (kind_) {
    case Kind::Wide: return "UTF-16 text";
    case Kind::Narrow: return "8-bit text";
    case Kind::Latin1: return "Latin-1 text";
    case Kind::Utf8: return "UTF-8 text";
    case Kind::Packed: return "packed text";
    case Kind::Int:
    case Kind::UInt: return "integer";
    case Kind::Double: return "real number";
    case Kind::Window: return "window";
    case Kind::Null: return "null";
  }
  return "unknown";
}

namespace {

void AppendAscii(std::u16string& out, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(text[i]));
}

}  // namespace

void FormatArg::AppendTo(std::u16string& out, uint32_t kindFlags) const {
  // A 64-bit integer takes at most 20 characters and a real number with 15 significant digits
  // fewer than 30, so to_chars cannot run out of room and its error code is not checked.
  char digits[48];
  switch (kind_) {
    case Kind::Wide:
      if (wide_) out += wide_;
      return;
    case Kind::Int: {
      auto r = std::to_chars(digits, digits + sizeof digits, int_);
      AppendAscii(out, digits, static_cast<size_t>(r.ptr - digits));
      return;
    }
    case Kind::UInt: {
      auto r = std::to_chars(digits, digits + sizeof digits, uint_);
      AppendAscii(out, digits, static_cast<size_t>(r.ptr - digits));
      return;
    }
    case Kind::Double: {
      auto r = std::to_chars(digits, digits + sizeof digits, double_, std::chars_format::general, 15);
      AppendAscii(out, digits, static_cast<size_t>(r.ptr - digits));
      return;
    }
    case Kind::Window: {
      std::u16string text(2001, u'\0');
      const int32_t n = GetWindowTextWide(window_, text.data(), static_cast<int32_t>(text.size()));
      if (n > 0) out.append(text.data(), static_cast<size_t>(n));
      return;
    }
    case Kind::Null: return;
    default: break;
  }
  Kind form = kind_;
  if (form == Kind::Narrow) {
    // PackedText wins when both bits are set, as in 0xA0. Tagged texts skip this choice.
    form = (kindFlags & 0x80) ? Kind::Packed : (kindFlags & 0x20) ? Kind::Latin1 : Kind::Utf8;
  }
  if (form == Kind::Latin1) AppendLatin1ToWide(out, narrow_);
  else if (form == Kind::Packed) AppendPackedToWide(out, narrow_);
  else AppendUtf8ToWide(out, narrow_);
}
