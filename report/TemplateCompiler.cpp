/*
 * Turns the bytes of a template into one script, a pool of literal text and a map from script
 * lines back to template lines. Compile has DecodeTemplate settle the encoding and produce UTF-8,
 * then a TemplateScanner walks that text once, moving literal runs into the pool and code blocks
 * into the script, with included files inserted where their directive stands. Script and map must
 * grow in step: whatever appends script lines also pushes one map entry for each of them, or later
 * errors would name the wrong line. The first error ends the scan with a nonzero code, and what
 * was built up to then stays in the result.
 */
#include "report/TemplateCompiler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/HtmlText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

// Entry 0 is a placeholder, so script lines index the vector directly. Zero, negative and too
// large numbers take the fallback below rather than reading outside it.
void CompiledTemplate::MapLine(int32_t scriptLine, int32_t& templateLine, std::u16string& file) const {
  if (scriptLine > 0 && static_cast<size_t>(scriptLine) < lines.size()) {
    templateLine = lines[static_cast<size_t>(scriptLine)].line;
    file = lines[static_cast<size_t>(scriptLine)].file;
    return;
  }
  templateLine = 0;
  file.clear();
}

namespace {

constexpr int32_t kTemplateWarning = 4;
constexpr int32_t kTemplateError = 5;

std::u16string TemplateNumber(int64_t n) { return Utf8ToU16(std::to_string(n)); }

// Covers ASCII white space only and does not depend on the locale, so the bytes of a UTF-8
// sequence never count as blanks.
bool IsTemplateSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Folds ASCII letters only. Different lengths are unequal, so a caller may pass a substr that was
// cut short by the end of the text and simply gets false.
bool TemplateEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Counts line feeds alone: CR LF is one break and a lone CR is none. The template line numbers and
// the script line map both rest on this count.
int32_t CountBreaks(std::string_view text) {
  int32_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Four bytes hold the longest UTF-8 form, that of a code point up to 0x10FFFF; callers pass
// nothing larger.
void AppendCodePointUtf8(std::string& out, uint32_t cp) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(CodePointToUtf8(cp, bytes)));
}

// What a numeric reference stands for, as browsers read it: the C1 range as
// Windows-1252, NUL, surrogates and values past Unicode as U+FFFD, the other
// controls and the non-characters as nothing (-1).
int64_t ReferencedCodePoint(uint32_t value) {
  // Indexed by value - 0x80: &#150; is 0x96, index 22, and gives 0x2013. Positions without a
  // Windows-1252 character hold their own value.
  static constexpr uint16_t kC1[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (value == 0) return 0xFFFD;
  if (value == 0x0D) return 0x0D;
  if (value >= 0x80 && value <= 0x9F) return kC1[value - 0x80];
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0xFFFD;
  // The last test catches the final two code points of every plane, for example 0x1FFFF, because
  // only the low 16 bits are compared. The result -1 means "a reference, but write nothing", so
  // the caller still consumes it.
  if ((value >= 0x01 && value <= 0x08) || value == 0x0B || (value >= 0x0E && value <= 0x1F) || value == 0x7F ||
      (value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE)
    return -1;
  return value;
}

// At '&': decodes a reference the way browsers do (numeric references of
// any size, and the named ones an HTML editor writes into code: amp, lt, gt,
// quot, apos, nbsp; the first five also without their ';', as the standard
// keeps them for old pages, and their upper-case forms) and advances past it. False (nothing consumed)
// when the text there is no reference the decoder knows.
bool DecodeReference(std::string_view s, size_t& i, std::string& out) {
  // j runs ahead while i stays at '&'; i is moved only on the paths that return true, which keeps
  // the promise that a failure consumes nothing.
  size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const size_t digits = j;
    uint32_t value = 0;
    while (j < s.size()) {
      const char c = s[j];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      // Anything past Unicode stays past it, however long the number.
      value = value > 0x10FFFF ? 0x110000 : value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      ++j;
    }
    // Without a digit, as in "&#;" or "&#x;", this is no reference and the '&' stays in the code.
    // The ';' after the digits is optional.
    if (j == digits) return false;
    if (j < s.size() && s[j] == ';') ++j;
    const int64_t cp = ReferencedCodePoint(value);
    if (cp >= 0) AppendCodePointUtf8(out, static_cast<uint32_t>(cp));
    i = j;
    return true;
  }
  // The name ends at a delimiter or after 32 characters. strchr also finds the terminator of its
  // list, so a NUL in the text ends the name too. In "a & b" the name is empty, which lets a
  // script's '&' operator through unchanged.
  size_t end = j;
  while (end < s.size() && end - j < 32 && !std::strchr("\t\n\f <&#;", s[end])) ++end;
  if (end == j) return false;
  const bool semicolon = end < s.size() && s[end] == ';';
  struct Named {
    const char* name;
    uint32_t cp;
    bool legacy;  // also without ';'
  };
  static constexpr Named kNamed[] = {{"amp", '&', true},  {"lt", '<', true},   {"gt", '>', true},
                                     {"quot", '"', true}, {"nbsp", 0xA0, true}, {"apos", '\'', false},
                                     {"AMP", '&', true},  {"LT", '<', true},   {"GT", '>', true},
                                     {"QUOT", '"', true}};
  const std::string_view name = s.substr(j, end - j);
  for (const Named& n : kNamed) {
    if (name == n.name && (semicolon || n.legacy)) {
      AppendCodePointUtf8(out, n.cp);
      i = end + (semicolon ? 1 : 0);
      return true;
    }
  }
  // The longest old name the text begins with; the rest stays text.
  const size_t whole = name.size() + (semicolon ? 1 : 0);
  // The full name has already been tried, so the search starts one shorter and stops at 2, the
  // length of "lt". For "&ltx;" it tries "ltx", then "lt", writes '<' and leaves "x;" as text. The
  // name is not empty here, so whole - 1 cannot wrap below zero.
  for (size_t x = whole - 1; x >= 2; --x) {
    for (const Named& n : kNamed) {
      if (n.legacy && x <= name.size() && name.substr(0, x) == n.name) {
        AppendCodePointUtf8(out, n.cp);
        i = j + x;
        return true;
      }
    }
  }
  return false;
}

// The code of an inline block as an HTML editor may have saved it: markup
// dropped ("<br>" and "</p>" a line break), references decoded, runs of
// white space made one blank unless inside "pre". `sourceLines` receives,
// for each line break written, the number of line breaks of the block before
// the one it stands for.
std::string CleanInline(std::string_view code, bool inPre, std::vector<int32_t>& sourceLines) {
  // Outside "pre" a line feed of the source becomes a blank, so code spread over several lines
  // joins into one script line. Only a break tag or a decoded line feed starts a new one. Each
  // '\n' written must push one entry to sourceLines, since AppendInline builds the line map from
  // them.
  std::string out;
  out.reserve(code.size());
  sourceLines.clear();
  int32_t line = 0;
  bool space = false;
  size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (IsTemplateSpace(c)) {
      if (inPre) {
        // The text after this break sits on the next source line, hence line + 1; line itself is
        // advanced further down, for both modes.
        if (c == '\n') sourceLines.push_back(line + 1);
        out += c;
      } else if (!space) {
        out += ' ';
      }
      space = true;
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    space = false;
    if (c == '&') {
      const size_t before = out.size();
      if (DecodeReference(code, i, out)) {
        // A line feed a reference wrote is a line of its own.
        for (size_t k = before; k < out.size(); ++k)
          if (out[k] == '\n') sourceLines.push_back(line);
        continue;
      }
    } else if (c == '<' && i + 1 < code.size()) {
      const char next = code[i + 1];
      // A comment that is never closed is not dropped: its '<' falls through and is copied as
      // code.
      if (code.compare(i, 4, "<!--") == 0) {
        const size_t end = code.find("-->", i + 4);
        if (end != std::string_view::npos) {
          line += CountBreaks(code.substr(i, end + 3 - i));
          i = end + 3;
          continue;
        }
      } else if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!') {
        const size_t end = code.find('>', i + 1);
        if (end != std::string_view::npos) {
          const std::string tag(code.substr(i, end + 1 - i));
          const bool breaks = IsBrTag(tag.c_str()) || TemplateEqualsNoCase(std::string_view(tag).substr(0, 4), "</p>");
          if (breaks) {
            sourceLines.push_back(line);
            out += '\n';
          }
          line += CountBreaks(tag);
          i = end + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// --------------------------------------------------------------- encoding

// The charset a `meta` element names (charset="..." or http-equiv
// Content-Type with a content holding "charset="); empty when none does.
std::string FindDeclaredCharset(std::string_view text) {
  size_t at = 0;
  // Looks at every '<' until a meta element yields a charset; the first one that does wins, and
  // those without one are passed over.
  while ((at = text.find('<', at)) != std::string_view::npos) {
    // The character after the name must end it, which keeps "<metadata" from matching.
    if (at + 5 <= text.size() && TemplateEqualsNoCase(text.substr(at + 1, 4), "meta") &&
        (at + 5 == text.size() || IsTemplateSpace(text[at + 5]) || text[at + 5] == '/')) {
      const size_t end = text.find('>', at);
      const std::string tag(text.substr(at + 5, end == std::string_view::npos ? std::string_view::npos : end - at - 5));
      TextBuffer list;
      // The '>' was cut off with the rest of the text and is put back for the parser; an element
      // that is never closed is read to the end of the text.
      ParseAttributeList(list, (tag + ">").c_str());
      if (const char* charset = FindAttributeValue(list, "charset"); charset && *charset) return charset;
      const char* equiv = FindAttributeValue(list, "http-equiv");
      const char* content = FindAttributeValue(list, "content");
      if (equiv && content && TemplateEqualsNoCase(equiv, "content-type")) {
        std::string value(content);
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // The search runs on a lower-case copy, but the name is cut from the original. ASCII
        // folding keeps the length, so offsets agree, and the warnings quote the charset as the
        // template spells it.
        const size_t key = lower.find("charset=");
        if (key != std::string::npos) {
          size_t begin = key + 8, stop = begin;
          while (stop < value.size() && value[stop] != ';' && !IsTemplateSpace(value[stop]) && value[stop] != '"' &&
                 value[stop] != '\'')
            ++stop;
          if (stop > begin) return value.substr(begin, stop - begin);
        }
      }
    }
    ++at;
  }
  return {};
}

// A page in this list means the bytes can be kept as UTF-8 once they have been checked as such;
// any other page needs conversion.
bool IsUnicodeCodePage(uint32_t cp) { return cp == 65001 || cp == 65000 || cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001; }

// The line of the first byte that is no part of valid UTF-8, or 0.
int32_t FirstInvalidUtf8Line(std::string_view text) {
  size_t i = 0;
  int32_t line = 1;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') ++line;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length: C2 to DF two, E0 and up three, F0 to F4 four, and 0 for a
    // stray continuation byte or C0 and C1. Bytes above F4 also come out as three, which is why
    // the next line tests for them separately. A sequence cut off by the end of the text is
    // invalid.
    const size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + length > text.size() || !IsValidUtf8(text.data() + i, length)) return line;
    i += length;
  }
  return 0;
}

bool HasNonAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The text is UTF-8 whatever the source was; encoding describes the source bytes.
struct DecodedTemplate {
  std::string text;
  uint32_t encoding = 0;
};

// Evidence is weighed in a fixed order: a UTF-8 mark, then a UTF-16 mark or text that looks like
// UTF-16, then the declared charset checked against the bytes. A mark beats any meta element,
// which is not even read in that case.
DecodedTemplate DecodeTemplate(std::string_view bytes, std::vector<TemplateMessage>& messages) {
  DecodedTemplate d;
  auto warn = [&](std::u16string text, uint32_t colour = 0) {
    messages.push_back({kTemplateWarning, colour, std::move(text)});
  };
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    d.text.assign(bytes.substr(3));
    d.encoding = 65001 | kTemplateUnicodeSafe;
    // The mark has settled the encoding, so bad bytes are repaired in place instead of having the
    // whole text read as windows-1252, and no warning is given.
    if (FirstInvalidUtf8Line(d.text) != 0) {
      TextBuffer buffer;
      buffer.Append(d.text.data(), static_cast<int32_t>(d.text.size()));
      RepairUtf8(buffer);
      d.text.assign(buffer.GetChars(), static_cast<size_t>(buffer.GetLength()));
    }
    return d;
  }
  bool bigEndian = false;
  const bool utf16Mark = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                               (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  // Without a byte-order mark, UTF-16 is considered only if a NUL turns up in the first 512 bytes,
  // so ordinary single-byte or UTF-8 text does not reach the IsTextUnicode test.
  const bool hasNul = bytes.substr(0, 512).find('\0') != std::string_view::npos;
  if (utf16Mark || (hasNul && bytes.size() >= 4 && IsTextUnicode(bytes.data(), static_cast<int32_t>(bytes.size()), &bigEndian))) {
    std::u16string wide;
    size_t start = utf16Mark ? 2 : 0;
    const bool big = utf16Mark ? bytes[0] == '\xFE' : bigEndian;
    // Joins byte pairs in the detected order: 41 00 in little endian and 00 41 in big endian both
    // give 0x41. An odd last byte is dropped.
    for (size_t k = start; k + 1 < bytes.size(); k += 2) {
      const auto lo = static_cast<unsigned char>(bytes[k + (big ? 1 : 0)]);
      const auto hi = static_cast<unsigned char>(bytes[k + (big ? 0 : 1)]);
      wide += static_cast<char16_t>(lo | hi << 8);
    }
    d.text = U16ToUtf8(wide);
    d.encoding = (big ? 1201u : 1200u) | kTemplateUnicodeSafe;
    return d;
  }
  const std::string declared = FindDeclaredCharset(bytes);
  const int32_t badLine = FirstInvalidUtf8Line(bytes);
  // Zero stands for two cases, no declaration and an unknown name; the branches below tell them
  // apart by declared.empty().
  uint32_t cp = declared.empty() ? 0 : CodePageFromName(declared.c_str());
  auto convert = [&](uint32_t codePage) {
    TextBuffer buffer;
    buffer.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    CharsetError error;
    ConvertToUtf8(buffer, nullptr, codePage, &error);
    d.text.assign(buffer.GetChars() ? buffer.GetChars() : "", static_cast<size_t>(buffer.GetLength()));
  };
  // Each branch replaces cp when the declaration is absent, unknown or contradicted by the bytes.
  // A national charset over pure ASCII contradicts nothing, so it is kept and leads to the
  // conversion and its warnings below.
  if (!declared.empty() && cp == 0) {
    warn(u"The template names the charset '" + Utf8ToU16(declared) +
         u"', which Zarquel does not know; the template is read as " + (badLine ? u"windows-1252" : u"UTF-8") +
         u".\n");
    cp = badLine ? 1252 : 65001;
  } else if (!declared.empty() && IsUnicodeCodePage(cp) && badLine) {
    warn(u"The template declares the charset '" + Utf8ToU16(declared) + u"' but line " + TemplateNumber(badLine) +
         u" is not UTF-8; the template is read as windows-1252.\n");
    cp = 1252;
  } else if (!declared.empty() && !IsUnicodeCodePage(cp) && !badLine && HasNonAscii(bytes)) {
    warn(u"The template declares the charset '" + Utf8ToU16(declared) +
         u"' but its text is UTF-8; the template is read as UTF-8.\n");
    cp = 65001;
  } else if (declared.empty()) {
    if (badLine) {
      warn(u"The template names no charset and line " + TemplateNumber(badLine) +
           u" is not UTF-8; the template is read as windows-1252.\n");
      cp = 1252;
    } else {
      cp = 65001;
    }
  }
  // A Unicode page gets here only when badLine is 0, so the bytes are valid UTF-8 and are taken as
  // they are. This holds even if the declaration named another Unicode page; the result is still
  // marked 65001.
  if (IsUnicodeCodePage(cp)) {
    d.text.assign(bytes);
    d.encoding = 65001 | kTemplateUnicodeSafe;
    return d;
  }
  convert(cp);
  // Leaves out kTemplateUnicodeSafe, which is how a user of the result tells a converted national
  // template from a Unicode one.
  d.encoding = cp & kTemplateCodePageMask;
  warn(u"The template uses the charset '" + Utf8ToU16(declared.empty() ? CodePageName(cp) : declared) + u"' ('" +
       Utf8ToU16(CodePageName(cp)) + u"', code page " + TemplateNumber(cp) +
       u") which is not suited for Unicode!\n\tPlease change to: <meta http-equiv=\"Content-Type\" "
       u"content=\"text/html; charset=utf-8\">\n");
  warn(u"Safe Encoding Enabled\n", kTemplateSafeEncodingColour);
  return d;
}

// --------------------------------------------------------------- compiling

struct TemplateScanner {
  CompiledTemplate& out;
  // Mode bits of TemplateCompiler: they choose the syntax of the WriteTemplate calls and whether
  // inline blocks are cleaned.
  uint32_t mode;
  const TemplateFileReader& reader;
  std::vector<std::u16string> includes;  // the files being inserted, outermost first
  std::u16string file;                   // empty: the template itself
  // How many "pre" elements of the literal text are open at the current position. AppendInline
  // needs it to decide whether white space in a block counts.
  int preDepth = 0;
  // Literal text collected but not yet written out. Pieces split by an escaped opener gather here,
  // so they end up in a single WriteTemplate call.
  std::string pending;
  // The template line where pending begins, recorded when its first piece is added.
  int32_t pendingLine = 1;

  // Records the message and hands the code back, so callers can write "return Fail(...)". The
  // codes are all nonzero, and each caller passes them up at once, so a compile has at most one
  // error message.
  uint32_t Fail(uint32_t code, std::u16string text) {
    out.messages.push_back({kTemplateError, 0, std::move(text)});
    return code;
  }

  void AppendCode(std::string_view code, int32_t line) {
    out.script += Utf8ToU16(code);
    out.script += u"\r\n";
    const int32_t breaks = CountBreaks(code);
    for (int32_t k = 0; k <= breaks; ++k) out.lines.push_back({line + k, file});
  }

  // The call names a byte offset and byte length in the UTF-8 pool, not characters. With 12 bytes
  // already there and 5 pending it writes "Report.WriteTemplate 12,5". It does nothing when no
  // text is pending, so adjacent blocks get no empty call.
  void FlushLiteral() {
    if (pending.empty()) return;
    const size_t start = out.literal.size();
    out.literal += pending;
    char statement[80];
    std::snprintf(statement, sizeof statement,
                  (mode & TemplateCompiler::kModeJScript) ? "Report.WriteTemplate(%zu,%zu);\r\n"
                                                           : "Report.WriteTemplate %zu,%zu\r\n",
                  start, pending.size());
    for (const char* p = statement; *p; ++p) out.script += static_cast<char16_t>(*p);
    out.lines.push_back({pendingLine, file});
    pending.clear();
  }

  // After cleaning, script lines no longer match source lines one to one, so the map takes the
  // block's own line first and then one entry for each break CleanInline reported.
  void AppendInline(std::string_view body, int32_t line) {
    if (!(mode & TemplateCompiler::kModeCleanInline)) {
      AppendCode(body, line);
      return;
    }
    std::vector<int32_t> sources;
    const std::string cleaned = CleanInline(body, preDepth > 0, sources);
    out.script += Utf8ToU16(cleaned);
    out.script += u"\r\n";
    out.lines.push_back({line, file});
    for (int32_t offset : sources) out.lines.push_back({line + offset, file});
  }

  // A code block that begins with '@'.
  uint32_t Directive(std::string_view body, int32_t line) {
    // Index 0 is the '@' that brought the block here. The word is compared without regard to case,
    // and blanks around it and around the file name are allowed.
    size_t i = 1;
    while (i < body.size() && IsTemplateSpace(body[i])) ++i;
    size_t word = i;
    while (word < body.size() && ((body[word] | 0x20) >= 'a' && (body[word] | 0x20) <= 'z')) ++word;
    if (TemplateEqualsNoCase(body.substr(i, word - i), "IncludeFile")) {
      size_t q = word;
      while (q < body.size() && IsTemplateSpace(body[q])) ++q;
      const size_t close = q < body.size() && body[q] == '"' ? body.find('"', q + 1) : std::string_view::npos;
      // When there is no closing quote, rest is npos, the loop does not run and the test below
      // fails. That test also refuses an empty name and anything but blanks after the quote; all
      // of these are reported as an invalid directive.
      size_t rest = close == std::string_view::npos ? close : close + 1;
      while (rest < body.size() && IsTemplateSpace(body[rest])) ++rest;
      if (close != std::string_view::npos && close > q + 1 && rest == body.size())
        return Include(Utf8ToU16(body.substr(q + 1, close - q - 1)), line);
    }
    std::string text(body);
    while (!text.empty() && IsTemplateSpace(text.back())) text.pop_back();
    if (text.size() > 200) text.resize(200);
    return Fail(kTemplateErrorDirective,
                u"Invalid processing directive '" + Utf8ToU16(text) + u"' at line " + TemplateNumber(line) + Where() + u"\n");
  }

  std::u16string Where() const { return file.empty() ? std::u16string() : u" of '" + file + u"'"; }

  uint32_t Include(const std::u16string& name, int32_t line) {
    const std::u16string folded = LowerCase(name);
    // Compares with the files now open, not with all files seen, so the same file may be included
    // twice in a row but not from within itself. Names are compared in lower case. The message
    // spells out the path, such as 'a' includes 'b' includes 'a'.
    for (const std::u16string& open : includes) {
      if (LowerCase(open) == folded) {
        std::u16string chain;
        for (const std::u16string& f : includes) chain += u"'" + f + u"' includes ";
        return Fail(kTemplateErrorIncludeCycle, u"The include file '" + name + u"' includes itself: " + chain + u"'" +
                                                    name + u"' (line " + TemplateNumber(line) + Where() + u")\n");
      }
    }
    // Checked before the new file is added: with 16 files open, a seventeenth fails.
    if (static_cast<int>(includes.size()) >= kTemplateMaxIncludeDepth)
      return Fail(kTemplateErrorIncludeDepth, u"The include file '" + name + u"' at line " + TemplateNumber(line) + Where() +
                                                  u" is nested more than " + TemplateNumber(kTemplateMaxIncludeDepth) +
                                                  u" include files deep\n");
    std::string bytes;
    if (!reader || !reader(name, bytes)) {
      return Fail(kTemplateErrorIncludeRead, FormatKeyedMessage("msgFileErrorRead0", name.c_str()) + u" Line " +
                                                 TemplateNumber(line) + Where() + u" (the skin has no such file)\n");
    }
    // A mark left in place would land as a character in the middle of the script. The bytes do not
    // go through DecodeTemplate; AppendCode reads them as UTF-8.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const std::u16string saved = file;
    // While the file is being inserted, the map entries and error texts take its name from `file`.
    // Both values are put back on failure as well, so the caller continues with its own name.
    includes.push_back(name);
    file = name;
    const uint32_t result = InsertCode(bytes);
    file = saved;
    includes.pop_back();
    return result;
  }

  // An included file: code, in which directives may include further files.
  uint32_t InsertCode(std::string_view text) {
    // Lines are counted from 1 within the included file, since its map entries carry its own name.
    // Only "<%[@" is looked for; everything else in the file is passed on as code.
    int32_t line = 1;
    size_t at = 0;
    while (true) {
      const size_t directive = text.find("<%[@", at);
      const std::string_view code = text.substr(at, directive == std::string_view::npos ? std::string_view::npos
                                                                                        : directive - at);
      if (!code.empty()) AppendCode(code, line);
      line += CountBreaks(code);
      if (directive == std::string_view::npos) return 0;
      const size_t end = text.find("]%>", directive + 4);
      if (end == std::string_view::npos)
        return Fail(kTemplateErrorUnclosed,
                    u"The code block opened at line " + TemplateNumber(line) + Where() + u" is never closed\n");
      const std::string_view body = text.substr(directive + 3, end - directive - 3);
      if (const uint32_t result = Directive(body, line)) return result;
      line += CountBreaks(body);
      at = end + 3;
    }
  }

  // Copies nothing until a block or the end is reached. "Hi @[x]@!" becomes WriteTemplate 0,3,
  // then x, then WriteTemplate 3,1, with "Hi !" in the pool.
  uint32_t Run(std::string_view text) {
    int32_t line = 1;
    bool anyLiteral = false;
    size_t literalStart = 0;  // the literal text from here to i is not yet pending
    size_t i = 0;
    const size_t n = text.size();
    auto takeLiteral = [&](size_t end) {
      if (end > literalStart) {
        // line has already moved past the text being taken, so its breaks are subtracted to get
        // back to the line it starts on. Later pieces of the same run leave the value alone.
        if (pending.empty()) pendingLine = line - CountBreaks(text.substr(literalStart, end - literalStart));
        pending.append(text.substr(literalStart, end - literalStart));
      }
    };
    while (i < n) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
        ++i;
        // White space counts as literal text as well, so the skipping after leading blocks applies
        // only if the template's very first characters open a block.
        anyLiteral = true;
        continue;
      }
      const bool code = c == '<' && i + 2 < n && text[i + 1] == '%' && text[i + 2] == '[';
      const bool inlineBlock = c == '@' && i + 1 < n && text[i + 1] == '[';
      if (!code && !inlineBlock) {
        // Only literal text is watched for "pre" tags; code blocks are jumped over whole. A
        // closing tag without an open one is ignored, which keeps the depth from going negative.
        if (c == '<' && i + 4 < n) {
          const char after = i + 4 < n ? text[i + 4] : '\0';
          const char after2 = i + 5 < n ? text[i + 5] : '\0';
          if (TemplateEqualsNoCase(text.substr(i + 1, 3), "pre") && (after == '>' || after == '/' || IsTemplateSpace(after)))
            ++preDepth;
          else if (text[i + 1] == '/' && TemplateEqualsNoCase(text.substr(i + 2, 3), "pre") && (after2 == '>' || IsTemplateSpace(after2)) &&
                   preDepth > 0)
            --preDepth;
        }
        anyLiteral = true;
        ++i;
        continue;
      }
      const size_t openLength = code ? 3 : 2;
      if (i + openLength < n && text[i + openLength] == '[') {
        // The escaped opener is text: "<%[[" writes "<%[".
        takeLiteral(i + openLength);
        i += openLength + 1;
        literalStart = i;
        anyLiteral = true;
        continue;
      }
      const std::string_view closer = code ? "]%>" : "]@";
      // The first closer ends the block, even one inside a string of the script.
      const size_t end = text.find(closer, i + openLength);
      if (end == std::string_view::npos)
        return Fail(kTemplateErrorUnclosed, u"The code block opened at line " + TemplateNumber(line) + u" is never closed\n");
      // The text before the block must be flushed before its code is appended, or the output would
      // come out of order.
      takeLiteral(i);
      FlushLiteral();
      const std::string_view body = text.substr(i + openLength, end - i - openLength);
      if (code && !body.empty() && body[0] == '@') {
        if (const uint32_t result = Directive(body, line)) return result;
      } else if (code) {
        AppendCode(body, line);
      } else {
        AppendInline(body, line);
      }
      line += CountBreaks(body);
      i = end + closer.size();
      // Leading code blocks write nothing, not even the white space between
      // them.
      if (!anyLiteral) {
        // In "<%[a]%>\n\n<%[b]%>" the two line feeds are passed over and only counted. If no block
        // follows, i stays put and the white space becomes literal text.
        size_t k = i;
        while (k < n && IsTemplateSpace(text[k])) ++k;
        if (text.compare(k, 2, "<%") == 0 || (text.compare(k, 2, "@[") == 0 && text.compare(k, 3, "@[[") != 0)) {
          line += CountBreaks(text.substr(i, k - i));
          i = k;
        }
      }
      literalStart = i;
    }
    takeLiteral(n);
    FlushLiteral();
    return 0;
  }
};

}  // namespace

uint32_t TemplateCompiler::Compile(std::string_view bytes, CompiledTemplate& out) {
  out.script.clear();
  out.literal.clear();
  out.lines.clear();
  out.messages.clear();
  // Room for a page's template at once: most are far below this.
  if (out.script.capacity() < 65000) out.script.reserve(65000);
  if (out.literal.capacity() < 65000) out.literal.reserve(65000);
  // Fills the unused entry 0, so the first script line gets index 1.
  out.lines.push_back({});
  DecodedTemplate decoded = DecodeTemplate(bytes, out.messages);
  out.encoding = decoded.encoding;
  TemplateScanner compiler{out, m_mode, m_reader};
  const uint32_t result = compiler.Run(decoded.text);
  if (m_log) {
    for (const TemplateMessage& m : out.messages) {
      // A message with a colour of its own is logged in that colour; the others are logged by
      // kind. This runs after a failed scan too, so the error reaches the log.
      if (m.colour) LogAppendText(m_log, static_cast<int32_t>(m.colour), m.text.c_str());
      else LogAppendKind(m_log, m.kind, m.text.c_str());
    }
  }
  return result;
}

uint32_t CompileTemplate(std::string_view bytes, bool jscript, const TemplateFileReader& reader,
                         CompiledTemplate& out, std::u16string& error) {
  // No log is passed, so messages are found only in the result and, for errors, in the error text.
  TemplateCompiler compiler(reader, TemplateCompiler::kModeCleanInline | (jscript ? static_cast<uint32_t>(TemplateCompiler::kModeJScript) : 0u));
  const uint32_t result = compiler.Compile(bytes, out);
  error.clear();
  // Warnings are left out: after a successful compile error is empty even if out.messages is not.
  // The final line feeds are then cut off.
  for (const TemplateMessage& m : out.messages)
    if (m.kind == kTemplateError) error += m.text;
  while (!error.empty() && error.back() == u'\n') error.pop_back();
  return result;
}
