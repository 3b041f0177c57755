/*
 * Expands short format strings such as "#A: %d" into UTF-16 or UTF-8 text, and writes rectangles
 * and points as comma-separated numbers. An ArgReader hands out the arguments strictly in order
 * and checks each against its directive; the shared loop FormatDirectives then passes the value to
 * an output class that converts it to its own encoding. The XML and fixed-buffer formatters run
 * loops of their own with smaller directive sets, over the same ArgReader. The first argument that
 * is missing or does not fit ends the formatting, is reported to the developer and turns the
 * result false, while the text produced before it is kept.
 */
#include "foundation/text/Format.h"

#include <charconv>
#include <cstring>
#include <string>

#include "foundation/services/DeveloperReport.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"

namespace {

// The most units of a window's text that a directive reads.
constexpr int32_t kWindowTextUnits = 2000;

// What a directive asks for, as opposed to what an argument is (FormatArg::Kind). Several kinds
// can satisfy one want, and Accepts holds that table.
enum class Want { Latin1Text, Utf8Text, WideText, PackedText, Integer, Real, Window, Any };

// A Narrow argument carries no encoding of its own, so it fits the Latin-1, UTF-8 and packed
// directives alike, and the directive decides how its bytes are read. An argument marked Utf8 fits
// '#U' but not '#A'. Null fits the text and window directives, so whatever writes those must cope
// with a null pointer.
bool Accepts(Want want, const FormatArg& a) {
  using K = FormatArg::Kind;
  const K k = a.kind();
  switch (want) {
    case Want::Latin1Text: return k == K::Narrow || k == K::Latin1 || k == K::Null;
    case Want::Utf8Text: return k == K::Narrow || k == K::Utf8 || k == K::Null;
    case Want::WideText: return k == K::Wide || k == K::Null;
    case Want::PackedText: return k == K::Narrow || k == K::Packed || k == K::Null;
    case Want::Integer: return a.IsInteger();
    // Integers are welcome here, so "%g" works with an int argument; the caller converts it to
    // double.
    case Want::Real: return a.IsInteger() || k == K::Double;
    case Want::Window: return k == K::Window || k == K::Null;
    case Want::Any: return true;
  }
  return false;
}

// Hands out the arguments in order and words the note of the first one that
// does not fit its directive.
class ArgReader {
 public:
  explicit ArgReader(FormatArgs args) : m_args(args) {}

  // Moves on to the next argument only when this one fits. After a failure m_next still points at
  // the offending argument, which is what Note counts from.
  const FormatArg* Take(char lead, char directive, Want want) {
    const FormatArg* a = m_args.At(m_next);
    if (!a) {
      Note(lead, directive, "missing");
      return nullptr;
    }
    if (!Accepts(want, *a)) {
      Note(lead, directive, Describe(*a).c_str());
      return nullptr;
    }
    ++m_next;
    return a;
  }
  // The next argument as a 32-bit word (an integer of the signed or unsigned
  // 32-bit range).
  bool TakeWord(char lead, char directive, uint32_t& word) {
    const FormatArg* a = Take(lead, directive, Want::Integer);
    if (!a) return false;
    if (a->GetWord32(word)) return true;
    // Take has already stepped past the argument, so step back before Note: for the first argument
    // m_next is 1 here, and without the decrement the note would blame argument 2.
    --m_next;
    Note(lead, directive, "does not fit 32 bits");
    return false;
  }

  const std::string& note() const { return m_note; }
  // Tells the developer which directive of the format went wrong; the text
  // itself never shows it.
  void Report(const char* format) const {
    ReportDeveloperError((m_note + " in the format \"" + (format ? format : "") + "\"").c_str());
  }

 private:
  // "is an integer", "is a UTF-16 text", "is null".
  static std::string Describe(const FormatArg& a) {
    // Null is worded without an article, unlike the kind names below.
    if (a.kind() == FormatArg::Kind::Null) return "is null";
    const char* name = a.KindName();
    return std::string(name[0] == 'i' || name[0] == '8' ? "is an " : "is a ") + name;
  }
  void Note(char lead, char directive, const char* what) {
    m_note = std::string(1, lead) + directive + ": argument " + std::to_string(m_next + 1) + " " + what;
  }

  FormatArgs m_args;
  // Zero-based index of the argument to hand out next; notes show it one higher.
  int m_next = 0;
  std::string m_note;
};

std::u16string WindowText(HWND window) {
  if (!window) return {};
  // One unit more than the limit leaves room for the terminator. The string is then cut to the
  // count returned, and a count of zero or below gives an empty text.
  std::u16string text(kWindowTextUnits + 1, u'\0');
  const int32_t n = GetWindowTextWide(window, text.data(), kWindowTextUnits + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// The bits of an integer argument.
uint64_t IntegerBits(const FormatArg& a) {
  // A negative Int keeps its two's complement bits, so -1 counts as non-zero for '#Z' and '#z'.
  return a.kind() == FormatArg::Kind::Int ? static_cast<uint64_t>(a.int_value()) : a.uint_value();
}

void AppendAscii(std::u16string& out, const char* text, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(text[i]));
}

// Real numbers as printf's "%.<precision>g" writes them, whatever the locale.
int FormatReal(char* out, size_t room, double value, int precision) {
  // The precision counts significant digits, not decimals: 1234.5 with precision 3 gives
  // "1.23e+03", with precision 5 "1234.5". A number that does not fit the room yields length 0, so
  // nothing is written for it.
  const auto r = std::to_chars(out, out + room, value, std::chars_format::general, precision);
  return r.ec == std::errc() ? static_cast<int>(r.ptr - out) : 0;
}

void AppendUnits(TextBuffer& buffer, const std::u16string& text) {
  // Append takes a length in bytes, hence twice the number of units.
  if (!text.empty()) buffer.Append(text.data(), static_cast<int32_t>(2 * text.size()));
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 on always becomes two
// bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. A null text adds nothing.
void AppendLatin1Utf8Bytes(std::string& out, const char* text) {
  for (; text && *text; ++text) {
    const auto b = static_cast<unsigned char>(*text);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
}

void AppendWideUtf8Bytes(std::string& out, const char16_t* text, int32_t units) {
  if (!text || units <= 0) return;
  const size_t at = out.size();
  // Reserves for the worst case: a unit needs at most three UTF-8 bytes, and a surrogate pair
  // needs four for its two units. The spare byte leaves room for a terminator; the second resize
  // cuts the string back to the bytes really encoded.
  out.resize(at + 3 * static_cast<size_t>(units) + 1);
  const int32_t n = Utf8EncodeN(out.data() + at, text, units);
  out.resize(at + static_cast<size_t>(n));
}

// The first byte tells how the rest is stored, and the tagged forms skip it. Without a known tag
// the first byte is itself text, so the default case starts at packed and not at packed + 1.
void AppendPackedUtf8Bytes(std::string& out, const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  switch (static_cast<uint8_t>(packed[0])) {
    case kPackedUtf8:
      out += packed + 1;
      return;
    case kPackedWide: {
      std::u16string wide;
      AppendPackedToWide(wide, packed);
      AppendWideUtf8Bytes(out, wide.data(), static_cast<int32_t>(wide.size()));
      return;
    }
    case kPackedEscaped:
      AppendLatin1Utf8Bytes(out, packed + 1);
      return;
    default:
      AppendLatin1Utf8Bytes(out, packed);
      return;
  }
}

// The directive formatter over its output: UTF-16 units or UTF-8 bytes.
// Out::kWideDirectives adds '#M', '%L', '%f' and '%g'; Out::kXmlDirectives
// adds the escaped texts '$u', '$w' and '$x'. Elsewhere the two outputs read
// the same directives the same way.
template <class Out>
bool FormatDirectives(Out& out, const char* format, FormatArgs args) {
  // A null format counts as success and writes nothing.
  if (!format) return true;
  ArgReader reader(args);
  // Lets each case report and stop in one statement. What has already gone to the output stays
  // there.
  auto fail = [&] {
    reader.Report(format);
    return false;
  };
  // Shared by the numeric directives; each one writes its text out before the next can reuse the
  // array.
  char number[kIntegerTextRoom + 16];
  for (const char* p = format; *p;) {
    const char c = *p;
    // Where Out::kXmlDirectives is false, '$' is ordinary text and is copied like any letter.
    if (c != '#' && c != '%' && !(Out::kXmlDirectives && c == '$')) {
      out.Char(c);
      ++p;
      continue;
    }
    const char d = p[1];
    // A lead character at the very end of the format is dropped. Returning here also keeps the p
    // += 2 below from stepping over the terminator.
    if (d == '\0') return true;
    const FormatArg* a = nullptr;
    uint32_t word = 0;
    if (c == '#') {
      switch (d) {
        case 'M':
          if (!Out::kWideDirectives) {
            out.Char('#');
            out.Char(d);
            break;
          }
          [[fallthrough]];
        case 'A':
          if (!(a = reader.Take(c, d, Want::Latin1Text))) return fail();
          out.Latin1(a->narrow());
          break;
        case 'U':
          if (!(a = reader.Take(c, d, Want::Utf8Text))) return fail();
          out.Utf8(a->narrow());
          break;
        case 'W':
          if (!(a = reader.Take(c, d, Want::WideText))) return fail();
          out.Wide(a->wide());
          break;
        case 'X':
          if (!(a = reader.Take(c, d, Want::PackedText))) return fail();
          out.Packed(a->narrow());
          break;
        case 'H':
          if (!(a = reader.Take(c, d, Want::Window))) return fail();
          out.Window(a->window());
          break;
        case 'C':
          if (!(a = reader.Take(c, d, Want::Integer))) return fail();
          out.CharacterCode(IntegerBits(*a));
          break;
        case 'Z':
          if (!(a = reader.Take(c, d, Want::Integer))) return fail();
          // '#Z' ends the text at this point when its argument is not zero, and '#z' when it is
          // zero; both count as success. "a#Zb" gives "ab" for 0 and "a" for 1. The arguments
          // meant for the rest are then not read or checked.
          if (IntegerBits(*a) != 0) return true;
          break;
        case 'z':
          if (!(a = reader.Take(c, d, Want::Integer))) return fail();
          if (IntegerBits(*a) == 0) return true;
          break;
        case '%':
          // '#' and then the '%' directive that follows.
          out.Char('#');
          // Steps over the '#' alone, so that the next round sees '%' as a lead character: "#%d"
          // with 5 gives "#5".
          ++p;
          continue;
        default:
          out.Char('#');
          out.Char(d);
          break;
      }
    } else if (c == '%') {
      int n = 0;
      switch (d) {
        case '%':
          out.Char('%');
          break;
        case 'd':
        case 'D':
          if (!reader.TakeWord(c, d, word)) return fail();
          // The word is read as signed, so an unsigned argument of 4294967295 is formatted as -1.
          // Use '%L' in UTF-16 output for large unsigned values.
          n = FormatIntegerN(number, sizeof number, static_cast<int32_t>(word),
                             d == 'D' ? uint32_t{kFormatThousands} : 0u);
          out.Ascii(number, n);
          break;
        case 'p':
          if (!reader.TakeWord(c, d, word)) return fail();
          n = FormatIntegerN(number, sizeof number, static_cast<int32_t>(word), kFormatHex | 8);
          out.Ascii(number, n);
          break;
        case 'L':
          if (!Out::kWideDirectives) {
            out.Char(d);
            break;
          }
          if (!(a = reader.Take(c, d, Want::Integer))) return fail();
          // Unsigned values travel in a signed parameter, and kFormatUnsigned says how to read the
          // bits: 18446744073709551615 is passed as -1 with that flag.
          n = a->kind() == FormatArg::Kind::Int
                  ? FormatInteger64N(number, sizeof number, a->int_value(), kFormatThousands)
                  : FormatInteger64N(number, sizeof number, static_cast<int64_t>(a->uint_value()),
                                     kFormatThousands | kFormatUnsigned);
          out.Ascii(number, n);
          break;
        case 'f':
        case 'g': {
          if (!Out::kWideDirectives) {
            out.Char(d);
            break;
          }
          if (!(a = reader.Take(c, d, Want::Real))) return fail();
          const double value = a->kind() == FormatArg::Kind::Double ? a->double_value()
                               : a->kind() == FormatArg::Kind::Int  ? static_cast<double>(a->int_value())
                                                                     : static_cast<double>(a->uint_value());
          // '%f' means three significant digits here and '%g' five; neither fixes the number of
          // decimals as printf's "%f" would.
          n = FormatReal(number, sizeof number, value, d == 'f' ? 3 : 5);
          out.Ascii(number, n);
          break;
        }
        default:
          // Nothing for the '%'; the character is ordinary text.
          out.Char(d);
          break;
      }
    } else if constexpr (Out::kXmlDirectives) {
      // Want::Any stands for "no such directive" here. It takes no argument, so a stray "$$" does
      // not shift the arguments that follow.
      const Want want = d == 'u' ? Want::Utf8Text : d == 'w' ? Want::WideText : d == 'x' ? Want::PackedText : Want::Any;
      // Any other character after '$' is dropped with it.
      if (want != Want::Any) {
        if (!(a = reader.Take(c, d, want))) return fail();
        out.XmlEscaped(d, *a);
      }
    }
    // Lead and directive are both consumed; '#%' is the one case that skips this with its
    // continue.
    p += 2;
  }
  return true;
}

// Output in UTF-16. Bytes of the format itself are taken as Latin-1, one unit each. The string
// belongs to the caller and must outlive this object.
class WideOut {
 public:
  static constexpr bool kWideDirectives = true;
  static constexpr bool kXmlDirectives = false;
  explicit WideOut(std::u16string& out) : m_out(out) {}

  // The cast prevents sign extension: where char is signed, the byte 0xE9 would otherwise become
  // U+FFE9.
  void Char(char c) { m_out.push_back(static_cast<unsigned char>(c)); }
  void Ascii(const char* text, int n) { AppendAscii(m_out, text, n); }
  void Latin1(const char* text) { AppendLatin1ToWide(m_out, text); }
  void Utf8(const char* text) { AppendUtf8ToWide(m_out, text); }
  void Wide(const char16_t* text) {
    if (text) m_out += text;
  }
  void Packed(const char* text) { AppendPackedToWide(m_out, text); }
  void Window(HWND window) { m_out += WindowText(window); }
  void CharacterCode(uint64_t bits) {
    // Only the low 16 bits count, and a zero unit is left out so that no terminator lands inside
    // the text.
    if (const auto unit = static_cast<char16_t>(bits)) m_out.push_back(unit);
  }

 private:
  std::u16string& m_out;
};

// Output in UTF-8. Bytes of the format are copied unchanged, so a format with characters beyond
// ASCII must itself be UTF-8, unlike with WideOut.
class Utf8Out {
 public:
  static constexpr bool kWideDirectives = false;
  static constexpr bool kXmlDirectives = true;
  explicit Utf8Out(std::string& out) : m_out(out) {}

  void Char(char c) { m_out.push_back(c); }
  void Ascii(const char* text, int n) { m_out.append(text, static_cast<size_t>(n > 0 ? n : 0)); }
  void Latin1(const char* text) { AppendLatin1Utf8Bytes(m_out, text); }
  void Utf8(const char* text) {
    if (text) m_out += text;
  }
  void Wide(const char16_t* text) { AppendWideUtf8Bytes(m_out, text, WideLength(text)); }
  void Packed(const char* text) { AppendPackedUtf8Bytes(m_out, text); }
  void Window(HWND window) {
    const std::u16string text = WindowText(window);
    AppendWideUtf8Bytes(m_out, text.data(), static_cast<int32_t>(text.size()));
  }
  // The low byte, as the Latin-1 character it stands for, so that the output
  // stays UTF-8.
  void CharacterCode(uint64_t bits) {
    // The zero after the byte ends the text for AppendLatin1Utf8Bytes. A code whose low byte is 0
    // therefore writes nothing.
    const char byte[2] = {static_cast<char>(bits), 0};
    AppendLatin1Utf8Bytes(m_out, byte);
  }
  // The XML-escaped text through the XML writer's escaping.
  void XmlEscaped(char directive, const FormatArg& a) {
    // The escaping functions write to a TextBuffer and this class to a std::string, so the text
    // passes through a temporary buffer.
    TextBuffer scratch;
    if (directive == 'u') AppendXmlEscaped(scratch, a.narrow());
    else if (directive == 'w') AppendXmlEscapedWide(scratch, a.wide());
    else AppendXmlEscapedPacked(scratch, a.narrow());
    if (scratch.GetLength() > 0) m_out.append(scratch.GetChars(), static_cast<size_t>(scratch.GetLength()));
  }

 private:
  std::string& m_out;
};

bool FormatWideCore(std::u16string& out, const char* format, FormatArgs args) {
  WideOut sink(out);
  return FormatDirectives(sink, format, args);
}

bool FormatUtf8Core(std::string& out, const char* format, FormatArgs args) {
  Utf8Out sink(out);
  return FormatDirectives(sink, format, args);
}

}  // namespace

// ---------------------------------------------------------------------------
// UTF-8 output primitives

void AppendLatin1AsUtf8(TextBuffer& buffer, const char* text) {
  std::string bytes;
  AppendLatin1Utf8Bytes(bytes, text);
  buffer.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  buffer.TerminateNarrow();
}

// A null text or a count of zero or below adds no characters, but the terminator is still written.
void AppendWideAsUtf8N(TextBuffer& buffer, const char16_t* text, int32_t units) {
  std::string bytes;
  AppendWideUtf8Bytes(bytes, text, units);
  buffer.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  buffer.TerminateNarrow();
}

void AppendWideAsUtf8(TextBuffer& buffer, const char16_t* text) { AppendWideAsUtf8N(buffer, text, WideLength(text)); }

void AppendPackedAsUtf8(TextBuffer& buffer, const char* packed) {
  std::string bytes;
  AppendPackedUtf8Bytes(bytes, packed);
  buffer.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  buffer.TerminateNarrow();
}

void AppendWindowTextAsUtf8(TextBuffer& buffer, HWND window) {
  const std::u16string text = WindowText(window);
  AppendWideAsUtf8N(buffer, text.data(), static_cast<int32_t>(text.size()));
}

// ---------------------------------------------------------------------------
// Formatters

FormatResult AppendFormatUtf8V(TextBuffer& buffer, const char* format, FormatArgs args) {
  if (!buffer.GetData()) buffer.ResetWithCapacity(200);
  // The whole text is built apart from the buffer and appended at the end, so an argument may
  // point into the buffer's own text. On failure the part built so far is still appended, and ok
  // is false.
  std::string out;
  const bool ok = FormatUtf8Core(out, format, args);
  buffer.Append(out.data(), static_cast<int32_t>(out.size()));
  return {buffer.TerminateNarrow(), ok};
}

bool AppendFormatToWideString(std::u16string& out, const char* format, FormatArgs args) {
  return FormatWideCore(out, format, args);
}

bool AppendFormatToWide(TextBuffer& buffer, const char* format, FormatArgs args) {
  std::u16string out;
  const bool ok = FormatWideCore(out, format, args);
  AppendUnits(buffer, out);
  buffer.TerminateWide();
  return ok;
}

// A smaller language than FormatDirectives: '%' is ordinary text, '#A' goes in as it stands, '#u',
// '#w' and '#x' go in escaped, and any other character after '#' is dropped with it without using
// an argument. Markup in the format and in '#A' arguments must therefore be well-formed already.
bool AppendFormatXmlV(TextBuffer& buffer, const char* format, FormatArgs args) {
  bool ok = true;
  if (format) {
    ArgReader reader(args);
    std::u16string out;
    for (const char* p = format; *p; ++p) {
      if (*p != '#') {
        out.push_back(static_cast<unsigned char>(*p));
        continue;
      }
      const char d = *++p;
      // Without this break the loop's own ++p would step past the terminator.
      if (d == '\0') break;
      const FormatArg* a = nullptr;
      if (d == 'A') {
        if (!(a = reader.Take('#', d, Want::Latin1Text))) ok = false;
        else AppendLatin1ToWide(out, a->narrow());
      } else if (d == 'u' || d == 'w' || d == 'x') {
        const Want want = d == 'u' ? Want::Utf8Text : d == 'w' ? Want::WideText : Want::PackedText;
        if (!(a = reader.Take('#', d, want))) {
          ok = false;
        } else {
          std::u16string text;
          if (d == 'u') AppendUtf8ToWide(text, a->narrow());
          else if (d == 'w') text = a->wide() ? a->wide() : u"";
          else AppendPackedToWide(text, a->narrow());
          // Flags of 0 select the attribute-value form, so a"b becomes a&quot;b. The HtmlEncode
          // contract on U+FFFF holds for these arguments too.
          HtmlEncodeTo(out, text, 0);
        }
      }
      if (!ok) {
        reader.Report(format);
        break;
      }
    }
    AppendUnits(buffer, out);
  }
  buffer.TerminateWide();
  return ok;
}

void AppendXmlAttribute(TextBuffer& buffer, const char* name, const char* utf8Value) {
  // An empty value leaves out the attribute altogether instead of writing name="".
  if (!utf8Value || !*utf8Value) return;
  // The name is inserted unescaped and only the value is encoded: "id" with a&b gives a space and
  // then id="a&amp;b".
  AppendFormatXml(buffer, " #A=\"#u\"", name, FormatArg::Utf8(utf8Value));
}

// Formats into a caller's array of capacity units, terminator included. '%' followed by any
// character, even a second '%', takes a 32-bit argument and writes it as unsigned decimal. '#'
// with a letter other than A, U or W uses up one argument of any kind and writes nothing.
FormatResult FormatTextWV(char16_t* dst, int32_t capacity, const char* format, FormatArgs args) {
  std::u16string out;
  bool ok = true;
  if (format) {
    ArgReader reader(args);
    for (const char* p = format; *p && ok; ++p) {
      const char c = *p;
      if (c != '#' && c != '%') {
        out.push_back(static_cast<unsigned char>(c));
        continue;
      }
      const char d = *++p;
      if (d == '\0') break;
      const FormatArg* a = nullptr;
      uint32_t word = 0;
      if (c == '%') {
        if (reader.TakeWord(c, d, word)) {
          // Enough for the ten digits of 4294967295.
          char16_t digits[12];
          const char16_t* end = WriteUnsignedW(digits, word);
          out.append(digits, static_cast<size_t>(end - digits));
        } else {
          ok = false;
        }
      } else if (d == 'A') {
        if ((a = reader.Take(c, d, Want::Latin1Text))) AppendLatin1ToWide(out, a->narrow());
        else ok = false;
      } else if (d == 'U') {
        if ((a = reader.Take(c, d, Want::Utf8Text))) AppendUtf8ToWide(out, a->narrow());
        else ok = false;
      } else if (d == 'W') {
        if ((a = reader.Take(c, d, Want::WideText))) {
          if (a->wide()) out += a->wide();
        } else {
          ok = false;
        }
      } else if (!reader.Take(c, d, Want::Any)) {
        ok = false;
      }
      if (!ok) reader.Report(format);
    }
  }
  FormatResult result;
  result.ok = ok;
  if (!dst || capacity <= 0) {
    // With nowhere to write, the call succeeds only when there was nothing to write.
    result.ok = result.ok && out.empty();
    return result;
  }
  size_t n = out.size();
  if (n > static_cast<size_t>(capacity - 1)) {
    n = static_cast<size_t>(capacity - 1);
    // Never ends the cut text on half a surrogate pair. With capacity 5 and "abc" followed by a
    // pair, n is first 4, out[3] is the high surrogate, and n drops to 3.
    if (n > 0 && IsHighSurrogate(out[n - 1])) --n;
    result.ok = false;
  }
  std::memcpy(dst, out.data(), n * sizeof(char16_t));
  dst[n] = 0;
  result.length = static_cast<int32_t>(n);
  return result;
}

// ---------------------------------------------------------------------------
// Geometry texts

int32_t RectToText(char* out, int32_t size, const RECT& rect) {
  if (!out || size <= 0) return 0;
  // Held in 64 bits so that the product is too: negating a top of -2147483648 would overflow 32
  // bits.
  const int64_t sign = GetAxisYSign();
  const int n = std::snprintf(out, static_cast<size_t>(size), "%d,%lld,%d,%lld", rect.left,
                              static_cast<long long>(rect.top * sign), rect.right,
                              static_cast<long long>(rect.bottom * sign));
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  // snprintf returns the length it wanted, not what it wrote. "10,20,30,40" into 8 bytes leaves
  // "10,20,3"; n is 11 and the result is 7.
  return n < size ? n : size - 1;
}

const char* RectToText(TextBuffer& buffer, const RECT& rect) {
  char* at = buffer.PrepareReceive(64);
  const int32_t n = RectToText(at, buffer.GetCapacity(), rect);
  // The text was written straight into the buffer's storage, so its end must be set before the
  // terminator is placed and the text is returned.
  buffer.SetEnd(at + n);
  buffer.TerminateNarrow();
  return buffer.GetChars();
}

void AppendPointText(TextBuffer& buffer, int32_t x, int32_t y) {
  char text[48];
  // Only y is multiplied by the axis sign, as in RectToText, with the cast made before the product
  // to avoid 32-bit overflow.
  const int n = std::snprintf(text, sizeof text, "%d,%lld", x, static_cast<long long>(y) * GetAxisYSign());
  buffer.Append(text, n);
  buffer.TerminateNarrow();
}
