/*
 * Escapes text for HTML, URLs and JavaScript literals, and turns HTML and URL escapes back into
 * text. The encoding rules sit in templates that write through a small adapter, either over a
 * TextBuffer or over a std::u16string, so both kinds of target get the same result. UTF-8 and
 * packed input is widened to UTF-16 first and then takes the same path. The HTML encoder also
 * reads back what the target already holds, so earlier content can change how a leading space or a
 * separator passage comes out. The query-parameter functions build 8-bit text instead, so one
 * buffer must not mix them with the UTF-16 functions.
 */
#include "foundation/text/Encoders.h"

#include <cstring>
#include <string>

#include "foundation/text/CodePages.h"
#include "foundation/text/HtmlText.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"

namespace {

// Output into a TextBuffer's UTF-16 text: appended unit by unit and readable
// backwards (the separator passage looks at what is already there).
class BufferOut {
 public:
  explicit BufferOut(TextBuffer& buffer) : m_buffer(buffer) {}
  void push_back(char16_t u) { m_buffer.AppendWideChar(u); }
  void append(const char16_t* s, size_t n) {
    // The buffer counts in bytes, hence 2 * n here and the halving in size(); the UTF-16 view
    // holds only while the buffer's length is even.
    if (n) m_buffer.Append(s, static_cast<int32_t>(2 * n));
  }
  size_t size() const { return static_cast<size_t>(m_buffer.GetLength()) / 2; }
  char16_t at(size_t i) const {
    char16_t u;
    // Copied bytewise because the buffer hands out char data, which need not be aligned for a
    // char16_t read.
    std::memcpy(&u, m_buffer.GetChars() + 2 * i, 2);
    return u;
  }

 private:
  TextBuffer& m_buffer;
};

// Offers the same members as BufferOut, so that the templates below compile against either. It
// keeps a reference, so the string must outlive it, and at() does no range check.
class StringOut {
 public:
  explicit StringOut(std::u16string& s) : m_s(s) {}
  void push_back(char16_t u) { m_s.push_back(u); }
  void append(const char16_t* s, size_t n) { m_s.append(s, n); }
  size_t size() const { return m_s.size(); }
  char16_t at(size_t i) const { return m_s[i]; }

 private:
  std::u16string& m_s;
};

template <class Out>
void PutAscii(Out& out, const char* text) {
  // The cast to unsigned char keeps a byte from being sign-extended when it is widened to UTF-16.
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
}

template <class Out>
void PutDecimalRef(Out& out, uint32_t codePoint) {
  // Sixteen bytes hold the longest case: "&#", ten digits for a 32-bit value, ";" and the
  // terminator make 14.
  char digits[16];
  std::snprintf(digits, sizeof digits, "&#%u;", codePoint);
  PutAscii(out, digits);
}

// Writes the lead character and two hex digits, high half first: lead '%' with byte 0x26 gives
// "%26". The URL encoders pass '%', the JavaScript one 'x'.
template <class Out>
void PutHexByte(Out& out, char lead, uint8_t b) {
  out.push_back(static_cast<unsigned char>(lead));
  out.push_back(static_cast<unsigned char>(kHexDigits[b >> 4]));
  out.push_back(static_cast<unsigned char>(kHexDigits[b & 15]));
}

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// True when the output, up to pos, ends with the text.
template <class Out>
bool EndsWithAscii(const Out& out, size_t pos, const char* text) {
  const size_t n = std::strlen(text);
  // Without this test pos - n would wrap around for a text longer than the output.
  if (pos < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (out.at(pos - n + i) != static_cast<unsigned char>(text[i])) return false;
  return true;
}

// True when the output, up to pos, ends with a line-break tag.
template <class Out>
bool EndsWithBreakTag(const Out& out, size_t pos) {
  if (pos == 0 || out.at(pos - 1) != u'>') return false;
  // Walks back from the '>' to the nearest '<', at most seven units, which is enough for the six
  // of "<br />" and keeps the search short after a long tag.
  size_t start = pos - 1;
  while (start > 0 && pos - start < 8 && out.at(start) != u'<') --start;
  if (out.at(start) != u'<') return false;
  std::string tag;
  // Lower-casing makes "<BR>" match too; the mask reduces each unit to 7 bits before it is
  // narrowed to char.
  for (size_t i = start; i < pos; ++i) tag.push_back(static_cast<char>(ToLowerAsciiChar(out.at(i) & 0x7F)));
  return tag == "<br />" || tag == "<br/>" || tag == "<br>";
}

// Tops up the separators at the end of the output to the wanted number instead of adding them
// blindly. Going backwards, a whole run of white space counts as one, and so does each "&nbsp;" or
// "&#32;". With 3 wanted and one blank already there, found is 1, so one spaceText and one plain
// blank are added.
template <class Out>
void AddSeparators(Out& out, int wanted, const char* spaceText) {
  if (wanted <= 0) return;
  size_t pos = out.size();
  int found = 0;
  while (found < wanted && pos > 0) {
    if (IsWhite(out.at(pos - 1))) {
      ++found;
      while (pos > 0 && IsWhite(out.at(pos - 1))) --pos;
    } else if (EndsWithAscii(out, pos, "&nbsp;")) {
      ++found;
      pos -= 6;
    } else if (EndsWithAscii(out, pos, "&#32;")) {
      ++found;
      pos -= 5;
    } else {
      break;
    }
  }
  // Nothing is added at the very start of the output or after a line-break tag, even when existing
  // separators lie between that point and the end.
  if (found >= wanted || pos == 0 || EndsWithBreakTag(out, pos)) return;
  for (int i = found + 1; i < wanted; ++i) PutAscii(out, spaceText);
  // The last separator is a plain blank, so the loop above writes one fewer than are missing.
  out.push_back(u' ');
}

// Writes each line break as CR LF. The first break character met fixes the other one as its
// partner, and partners are skipped: in "\r\n\r\n" each CR writes a break and each LF is dropped,
// while "\n\n" gives two breaks because CR is the partner there.
template <class Out>
void NormalizeLineBreaksCore(Out& out, const char16_t* text, size_t n) {
  char16_t partner = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      out.push_back(c);
      continue;
    }
    if (!partner) partner = c == u'\r' ? u'\n' : u'\r';
    if (c == partner) continue;
    out.push_back(u'\r');
    out.push_back(u'\n');
  }
}

// One character that is not special: copied, or as a reference with
// kHtmlEncodeAscii; unpaired surrogates become U+FFFD. Returns the units
// taken.
template <class Out>
size_t PutHtmlChar(Out& out, const char16_t* text, size_t i, size_t n, uint32_t flags) {
  const char16_t c = text[i];
  if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
    if (flags & kHtmlEncodeAscii) {
      // The pair must be joined before it is written as a number: D83D DE00 becomes "&#128512;",
      // not two references to surrogates, which HTML does not allow.
      PutDecimalRef(out, CombineSurrogates(c, text[i + 1]));
    } else {
      out.push_back(c);
      out.push_back(text[i + 1]);
    }
    return 2;
  }
  const char16_t unit = (IsHighSurrogate(c) || IsLowSurrogate(c)) ? char16_t(0xFFFD) : c;
  if (unit >= 128 && (flags & kHtmlEncodeAscii)) PutDecimalRef(out, unit);
  else out.push_back(unit);
  return 1;
}

// Encodes n units in one pass. Blanks, line breaks and passages are handled as groups that advance
// i themselves and continue; single characters break out of the switch to the ++i at the end.
template <class Out>
void HtmlEncodeCore(Out& out, const char16_t* text, size_t n, uint32_t flags) {
  if (!text || n == 0) return;
  // This flag overrides the others: nothing is escaped and passage marks are copied like other
  // characters.
  if (flags & kHtmlEncodeLineBreaksOnly) {
    NormalizeLineBreaksCore(out, text, n);
    return;
  }
  const bool body = (flags & kHtmlEncodeBody) != 0;
  // For body text, runs of blanks and tabs must survive the collapsing of white space, so
  // non-breaking spaces and a tag are used. Otherwise the characters are written as numeric
  // references to themselves.
  const char* spaceText = body ? "&nbsp;" : "&#32;";
  const char* breakText = body ? "<br />" : "&#10;";
  const char* tabText = body ? "&nbsp;&nbsp;&nbsp;&nbsp;" : "&#9;";

  size_t i = 0;
  if (text[0] == u' ' && !(flags & kHtmlEncodeKeepLeadingSpace)) {
    // In body text a leading blank needs protection only at the start of the output or after
    // another blank, where it would collapse; after a letter or a tag it goes through the normal
    // blank handling below.
    if (!body || out.size() == 0 || out.at(out.size() - 1) == u' ') {
      PutAscii(out, spaceText);
      i = 1;
    }
  }
  char16_t partner = 0;
  while (i < n) {
    const char16_t c = text[i];
    switch (c) {
      case u' ': {
        size_t j = i;
        while (j < n && text[j] == u' ') ++j;
        // All blanks of a run but the last are written as spaceText, which leaves a plain blank
        // where the line may wrap: "a   b" in body text becomes "a&nbsp;&nbsp; b".
        for (size_t k = i + 1; k < j; ++k) PutAscii(out, spaceText);
        // A run that reaches the end of the text has its last blank protected as well, since what
        // follows is not known here; kHtmlEncodePlainTrailingSpace turns that off.
        if (j == n && !(flags & kHtmlEncodePlainTrailingSpace)) PutAscii(out, spaceText);
        else out.push_back(u' ');
        i = j;
        continue;
      }
      case u'"': PutAscii(out, "&quot;"); break;
      case u'&': PutAscii(out, "&amp;"); break;
      case u'<': PutAscii(out, "&lt;"); break;
      case u'>': PutAscii(out, "&gt;"); break;
      case u'\'': PutAscii(out, "&#39;"); break;
      case u'\t': PutAscii(out, tabText); break;
      case u'\r':
      case u'\n':
        // The same partner rule as in NormalizeLineBreaksCore, so a CR LF pair gives one
        // breakText.
        if (!partner) partner = c == u'\r' ? u'\n' : u'\r';
        if (c != partner) PutAscii(out, breakText);
        break;
      // A passage is the mark and a kind character, the content, then the same mark and kind
      // again. A mark of another kind inside the content does not close it.
      case kPassageMark: {
        if (i + 1 >= n) return;
        const char16_t kind = text[i + 1];
        size_t close = i + 2;
        while (close + 1 < n && !(text[close] == kPassageMark && text[close + 1] == kind)) ++close;
        if (close + 1 >= n) return;  // unclosed: the output ends
        const size_t first = i + 2;
        // Set before the passage is handled, so that each continue below resumes just after the
        // closing mark and kind.
        i = close + 2;
        if (kind == kPassageSeparators) {
          // The content's first unit is the number of separators as a character code, not a digit;
          // an empty passage asks for 0 and adds nothing.
          AddSeparators(out, first < close ? static_cast<int>(text[first]) : 0, spaceText);
          continue;
        }
        // The content goes out unencoded, which is how ready markup gets through the encoder;
        // whoever builds the passage must have escaped it.
        out.append(text + first, close - first);
        // After an upper-case passage the blanks and tabs that follow are dropped and the next
        // character is capitalised. A character that neither branch below takes, such as a digit,
        // '<' or another mark, is left for the main loop to encode.
        if (kind != kPassageUpperCase) continue;
        while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
        if (i >= n) continue;
        const char16_t next = text[i];
        if (next >= u'a' && next <= u'z') {
          out.push_back(static_cast<char16_t>(next - 32));
          ++i;
        } else if (next > u'z' && next != kPassageMark &&
                   (!IsHighSurrogate(next) || (i + 1 < n && IsLowSurrogate(text[i + 1]))) &&
                   !IsLowSurrogate(next)) {
          // The character is copied out with a terminator so that the
          // upper-casing never reads past the text.
          char16_t one[3] = {next, IsHighSurrogate(next) ? text[i + 1] : u'\0', u'\0'};
          const char16_t* cursor = one;
          const uint32_t upper = NextUpperCodePoint(cursor);
          // The cursor shows how many units were read, one or two, so a surrogate pair is skipped
          // whole.
          i += static_cast<size_t>(cursor - one);
          // A code point above 0xFFFF does not fit the single unit pushed below, so it is written
          // as a reference even without kHtmlEncodeAscii.
          if (upper > 0xFFFF || (flags & kHtmlEncodeAscii)) {
            PutDecimalRef(out, upper);
          } else {
            out.push_back(static_cast<char16_t>(upper));
          }
        }
        continue;
      }
      default:
        // Control characters without a case of their own become references, for example 7 gives
        // "&#7;".
        if (c < 32) {
          PutDecimalRef(out, c);
          break;
        }
        i += PutHtmlChar(out, text, i, n, flags);
        continue;
    }
    ++i;
  }
}

// Maps null to an empty view, so the functions that use it treat a null text as an empty one.
std::u16string_view ViewOf(const char16_t* text) {
  return text ? std::u16string_view(text, static_cast<size_t>(WideLength(text))) : std::u16string_view();
}

std::u16string Utf8ToWideText(const char* utf8) { return utf8 ? Utf8ToU16(utf8) : std::u16string(); }

std::u16string PackedToWideText(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return {};
  // The decoded size is in bytes, so half of it is the number of units, with one to spare; the
  // string is then cut to the count the decoder reports.
  std::u16string decoded(static_cast<size_t>(PackedTextDecodedSize(packed)) / 2 + 1, u'\0');
  int32_t units = 0;
  DecodePackedText(decoded.data(), packed, &units);
  decoded.resize(static_cast<size_t>(units));
  return decoded;
}

// UTF-8 bytes of a UTF-16 text, unpaired surrogates left out.
std::string Utf8Bytes(std::u16string_view text) {
  if (text.empty()) return {};
  // Three bytes per unit are enough: a single unit needs at most three, and a surrogate pair needs
  // four for its two units.
  std::string bytes(3 * text.size() + 1, '\0');
  const int32_t n = Utf8EncodeN(bytes.data(), text.data(), static_cast<int32_t>(text.size()));
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

bool IsAlnumAscii(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Form-style encoding of the UTF-8 bytes: only ASCII letters and digits stay, a blank becomes '+',
// and every other byte is escaped, '-' and '.' included.
template <class Out>
void UrlEncodeCore(Out& out, std::u16string_view text) {
  for (unsigned char b : Utf8Bytes(text)) {
    if (b == ' ') out.push_back(u'+');
    else if (IsAlnumAscii(b)) out.push_back(b);
    else PutHexByte(out, '%', b);
  }
}

// Encodes a whole URL, leaving its structure intact. The first '?' or '#' switches to the rules
// for the part after it: "a b?c d" becomes "a%20b?c+d", and a backslash turns into '/' before that
// point but "%5C" after it.
template <class Out>
void UrlEncodeKeepReservedCore(Out& out, std::u16string_view text) {
  const std::string bytes = Utf8Bytes(text);
  bool query = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (IsAlnumAscii(b) || (b < 128 && std::strchr("!$&'()*+,-./:;=[]_~@", b))) {
      out.push_back(b);
    } else if (b == '#' || b == '?') {
      out.push_back(b);
      query = true;
    } else if (b == ' ') {
      if (query) out.push_back(u'+');
      else PutAscii(out, "%20");
    } else if (b == '\\') {
      if (query) PutAscii(out, "%5C");
      else out.push_back(u'/');
    } else if (b == '%') {
      // A '%' with two hex digits behind it is taken as an existing escape and kept, so encoded
      // input is not encoded twice: "a%20b" stays, while "100%" becomes "100%25".
      if (i + 2 < bytes.size() && IsHexDigitChar(static_cast<unsigned char>(bytes[i + 1])) &&
          IsHexDigitChar(static_cast<unsigned char>(bytes[i + 2])))
        out.push_back(u'%');
      else PutAscii(out, "%25");
    } else {
      PutHexByte(out, '%', b);
    }
  }
}

// Escapes the content of a string literal; the surrounding quotes are the caller's. Quotes, '&',
// '<' and '>' are written as hex escapes, so that the literal can also stand inside HTML without
// forming markup or references there.
template <class Out>
void JavaScriptEscapeCore(Out& out, std::u16string_view text, uint32_t flags) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == u' ') {
      size_t j = i;
      while (j < n && text[j] == u' ') ++j;
      // As in the HTML encoder only the last blank of a run stays plain, so white-space collapsing
      // cannot shorten the text: two blanks become "\x20" and a blank.
      for (size_t k = i + 1; k < j; ++k) PutAscii(out, "\\x20");
      out.push_back(u' ');
      i = j - 1;
      continue;
    }
    // U+2028 and U+2029 are escaped even without kJavaScriptAscii because JavaScript treats them
    // as line terminators, which older engines reject inside a literal.
    const bool escape = c < 32 || c == u'"' || c == u'&' || c == u'\'' || c == u'<' || c == u'>' ||
                        c == u'\\' || c == 0x2028 || c == 0x2029 || (c >= 127 && (flags & kJavaScriptAscii));
    if (!escape) {
      out.push_back(c);
    } else if (c == u'\n') {
      PutAscii(out, "\\n");
    } else if (c == u'\t') {
      PutAscii(out, "\\t");
    } else if (c == u'\\') {
      PutAscii(out, "\\\\");
    } else if (c <= 0xFF) {
      out.push_back(u'\\');
      PutHexByte(out, 'x', static_cast<uint8_t>(c));
    } else {
      out.push_back(u'\\');
      out.push_back(u'u');
      // Four hex digits from the highest down: 0x2028 gives 2, 0, 2, 8. A surrogate pair becomes
      // two such escapes, which JavaScript joins again.
      for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(static_cast<unsigned char>(kHexDigits[(c >> shift) & 15]));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// HTML

void HtmlEncodeN(TextBuffer& out, const char16_t* text, int32_t units, uint32_t flags) {
  BufferOut o(out);
  if (text && units > 0) HtmlEncodeCore(o, text, static_cast<size_t>(units), flags);
  // Done even when nothing was encoded, so the buffer ends as terminated UTF-16 on every call.
  out.TerminateWide();
}

void HtmlEncode(TextBuffer& out, const char16_t* text, uint32_t flags) {
  HtmlEncodeN(out, text, WideLength(text), flags);
}

void HtmlEncodeUtf8(TextBuffer& out, const char* utf8, uint32_t flags) {
  const std::u16string wide = Utf8ToWideText(utf8);
  HtmlEncodeN(out, wide.data(), static_cast<int32_t>(wide.size()), flags);
}

void HtmlEncodePacked(TextBuffer& out, const char* packed, uint32_t flags) {
  const std::u16string wide = PackedToWideText(packed);
  HtmlEncodeN(out, wide.data(), static_cast<int32_t>(wide.size()), flags);
}

void HtmlEncodeBody(TextBuffer& out, const char16_t* text, uint32_t flags) {
  // Empty text returns before HtmlEncodeN, so the buffer is not terminated here; a caller that
  // needs that does it itself, as AppendHtmlLink does.
  if (!text || !*text) return;
  HtmlEncode(out, text, flags | kHtmlEncodeBody);
}

void HtmlEncodeBodyUtf8(TextBuffer& out, const char* utf8, uint32_t flags) {
  if (!utf8 || !*utf8) return;
  HtmlEncodeUtf8(out, utf8, flags | kHtmlEncodeBody);
}

void HtmlEncodeBodyPacked(TextBuffer& out, const char* packed, uint32_t flags) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  HtmlEncodePacked(out, packed, flags | kHtmlEncodeBody);
}

void HtmlEncodeTo(std::u16string& out, std::u16string_view text, uint32_t flags) {
  StringOut o(out);
  HtmlEncodeCore(o, text.data(), text.size(), flags);
}

const char* HtmlEncodeToUtf8(TextBuffer& buffer, const char16_t* text) {
  // The conversion below reads the entire buffer as UTF-16, so earlier content must go first.
  buffer.Clear();
  if (!text || !*text) return kEmptyText;
  HtmlEncode(buffer, text, kHtmlEncodeAscii);
  ConvertTextFromCodePage(buffer, 1200);
  return buffer.CStr();
}

void NormalizeLineBreaks(TextBuffer& out, const char16_t* text) {
  BufferOut o(out);
  const std::u16string_view view = ViewOf(text);
  NormalizeLineBreaksCore(o, view.data(), view.size());
  out.TerminateWide();
}

void NormalizeLineBreaksTo(std::u16string& out, std::u16string_view text) {
  StringOut o(out);
  NormalizeLineBreaksCore(o, text.data(), text.size());
}

void HtmlDecode(TextBuffer& out, const char16_t* text) {
  const std::u16string_view view = ViewOf(text);
  if (!view.empty()) {
    const std::string utf8 = Utf8Bytes(view);
    // HtmlToText works on UTF-8, so its result needs a buffer of its own before it is widened and
    // appended to the UTF-16 in out.
    TextBuffer plain;
    HtmlToText(plain, utf8.c_str(), kHtmlCrLf);
    const std::u16string decoded = Utf8ToU16(plain.CStr());
    BufferOut o(out);
    o.append(decoded.data(), decoded.size());
  }
  out.TerminateWide();
}

// ---------------------------------------------------------------------------
// URLs

void UrlEncode(TextBuffer& out, const char16_t* text) {
  BufferOut o(out);
  UrlEncodeCore(o, ViewOf(text));
  out.TerminateWide();
}

void UrlEncodeTo(std::u16string& out, std::u16string_view text) {
  StringOut o(out);
  UrlEncodeCore(o, text);
}

void UrlEncodeNarrow(TextBuffer& out, const char16_t* text) {
  std::u16string wide;
  UrlEncodeTo(wide, ViewOf(text));
  std::string narrow(wide.begin(), wide.end());  // ASCII only
  out.Append(narrow.data(), static_cast<int32_t>(narrow.size()));
  out.TerminateNarrow();
}

// Builds 8-bit "name=value" pairs: after "a=1", the name b with the value "x y" gives "a=1&b=x+y".
// The '&' depends only on the buffer not being empty, so it should hold nothing but the query. The
// name is written as given and must already be URL-safe; a null value gives "b=".
void AppendQueryParam(TextBuffer& out, const char* name, const char16_t* value) {
  if (out.GetLength() > 0) out.AppendByte('&');
  if (name) out.Append(name, static_cast<int32_t>(std::strlen(name)));
  out.AppendByte('=');
  UrlEncodeNarrow(out, value);
}

void AppendQueryParamUtf8(TextBuffer& out, const char* name, const char* utf8Value) {
  const std::u16string wide = Utf8ToWideText(utf8Value);
  AppendQueryParam(out, name, wide.c_str());
}

void AppendQueryParamFromWindow(TextBuffer& out, const char* name, HWND window) {
  char16_t text[301];
  const int32_t n = GetWindowTextWide(window, text, 301);
  // A window without text adds nothing at all, whereas AppendQueryParam with an empty value would
  // still write the name and '='.
  if (n <= 0) return;
  AppendQueryParam(out, name, text);
}

void UrlEncodeKeepReserved(TextBuffer& out, const char16_t* text) {
  BufferOut o(out);
  UrlEncodeKeepReservedCore(o, ViewOf(text));
  out.TerminateWide();
}

void UrlEncodeKeepReservedTo(std::u16string& out, std::u16string_view text) {
  StringOut o(out);
  UrlEncodeKeepReservedCore(o, text);
}

// Gathers bytes first and decodes them as UTF-8 only at the end, because one character can be
// spread over several escapes: "%C3%A9" is the two bytes of U+00E9. A '%' without two hex digits
// after it stays as it is.
void UrlDecode(TextBuffer& out, const char16_t* text) {
  const std::u16string_view view = ViewOf(text);
  std::string bytes;
  bytes.reserve(view.size());
  for (size_t i = 0; i < view.size(); ++i) {
    const char16_t c = view[i];
    if (c == u'+') {
      bytes.push_back(' ');
    } else if (c == u'%' && i + 2 < view.size() && view[i + 1] < 128 && view[i + 2] < 128 &&
               IsHexDigitChar(static_cast<unsigned char>(view[i + 1])) &&
               IsHexDigitChar(static_cast<unsigned char>(view[i + 2]))) {
      bytes.push_back(static_cast<char>(HexDigitValue(static_cast<unsigned char>(view[i + 1])) * 16 +
                                        HexDigitValue(static_cast<unsigned char>(view[i + 2]))));
      i += 2;
    } else if (c < 256) {
      bytes.push_back(static_cast<char>(c));
    } else {
      // Kept as its UTF-8 bytes; an unpaired surrogate has none and becomes
      // U+FFFD.
      uint32_t codePoint = c;
      if (IsHighSurrogate(c) && i + 1 < view.size() && IsLowSurrogate(view[i + 1])) {
        codePoint = CombineSurrogates(c, view[i + 1]);
        ++i;
      } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
        codePoint = 0xFFFD;
      }
      char utf8[4];
      const int n = CodePointToUtf8(codePoint, utf8);
      bytes.append(utf8, static_cast<size_t>(n));
    }
  }
  if (!bytes.empty()) {
    // One unit per byte is enough, since a UTF-8 sequence never gives more units than it has
    // bytes; four bytes make a surrogate pair.
    std::u16string decoded(bytes.size() + 1, u'\0');
    const int32_t units = Utf8DecodeLen(decoded.data(), bytes.data(), static_cast<int32_t>(bytes.size()));
    BufferOut o(out);
    o.append(decoded.data(), static_cast<size_t>(units));
  }
  out.TerminateWide();
}

// ---------------------------------------------------------------------------
// JavaScript

void JavaScriptEscape(TextBuffer& out, const char16_t* text, uint32_t flags) {
  BufferOut o(out);
  JavaScriptEscapeCore(o, ViewOf(text), flags);
  out.TerminateWide();
}

void JavaScriptEscapeTo(std::u16string& out, std::u16string_view text, uint32_t flags) {
  StringOut o(out);
  JavaScriptEscapeCore(o, text, flags);
}

// ---------------------------------------------------------------------------
// Links

void AppendHtmlLink(TextBuffer& out, const char16_t* url, const char16_t* text, const char16_t* attributes) {
  // Without a URL only the text is written. The terminator is set here because HtmlEncodeBody
  // skips it for empty text.
  if (!url || !*url) {
    HtmlEncodeBody(out, text);
    out.TerminateWide();
    return;
  }
  std::u16string link = u"<a href=\"";
  // A double quote in the URL becomes "%22", so it does not end the href attribute early.
  UrlEncodeKeepReservedTo(link, ViewOf(url));
  link += u'"';
  if (attributes && *attributes) {
    link += u' ';
    // The attributes are inserted unencoded, so the caller must pass finished HTML such as
    // name="value" pairs.
    link += attributes;
  }
  link += u'>';
  BufferOut o(out);
  o.append(link.data(), link.size());
  // An empty text shows the URL itself. The output now ends in '>' and not in a blank, so a single
  // leading blank of the text stays a plain one.
  HtmlEncodeBody(out, text && *text ? text : url);
  o.append(u"</a>", 4);
  out.TerminateWide();
}

// The element text of the first "<tag>" replaced by the HTML-encoded text.
void TextBuffer::ReplaceElementTextHtml(const char* tag, const char16_t* text) {
  std::u16string encoded;
  // Encoded without the body flag, so line breaks become "&#10;" and not tags; a null text gives
  // an empty replacement.
  HtmlEncodeTo(encoded, ViewOf(text), 0);
  ReplaceElementTextWide(tag, encoded.c_str());
}
