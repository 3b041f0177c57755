#include "foundation/text/FormatPlaceholders.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/automation/Variant.h"
#include "foundation/services/DeveloperReport.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/Format.h"
#include "foundation/text/Unicode.h"

namespace {

constexpr int kMaxArguments = 10;
// Indexes of script placeholders stop growing here (and never overflow);
// any larger index is beyond every array a script can pass.
constexpr int kIndexCeiling = 100000000;

bool IsDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsEncoderLetter(char16_t c) {
  return c != 0 && std::u16string_view(u"JTUXjtux").find(c) != std::u16string_view::npos;
}

void AppendUnits(TextBuffer& out, std::u16string_view text) {
  if (!text.empty()) out.Append(text.data(), static_cast<int32_t>(2 * text.size()));
}

void WriteEncoded(TextBuffer& out, char16_t letter, const std::u16string& text) {
  const uint32_t report = GetReportEncodingFlags();
  const auto units = static_cast<int32_t>(text.size());
  switch (letter) {
    case u'J': JavaScriptEscape(out, text.c_str(), kJavaScriptAscii); break;
    case u'T': HtmlEncodeN(out, text.data(), units, kHtmlEncodeBody | kHtmlEncodeAscii); break;
    case u'U': UrlEncode(out, text.c_str()); break;
    case u'X': HtmlEncodeN(out, text.data(), units, kHtmlEncodeAscii); break;
    case u'j': JavaScriptEscape(out, text.c_str(), report); break;
    case u't': HtmlEncodeN(out, text.data(), units, report | kHtmlEncodeBody); break;
    case u'u': UrlEncodeKeepReserved(out, text.c_str()); break;
    case u'x': HtmlEncodeN(out, text.data(), units, report & ~kHtmlEncodeBody); break;
    default: AppendUnits(out, text); break;
  }
}

// Writes a formatting error to the running report's log. The log line is a
// message formatted by this formatter in turn: an error in that text (a
// translated message with a bad encoder letter) ends its line but is not
// reported again, which would never end.
template <class... Args>
void LogFormatError(uint32_t id, uint32_t flags, const Args&... args) {
  thread_local bool reporting = false;
  if (reporting) return;
  struct Reporting {
    Reporting() { reporting = true; }
    ~Reporting() { reporting = false; }
  } scope;
  LogToActiveReport(id, flags, args...);
}

// Where the placeholders' texts come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool ForScripts() const = 0;
  virtual int Count() const = 0;
  // Appends the text of argument index (< Count()); false when it has none.
  virtual bool Text(int index, std::u16string& out) const = 0;
  // True when an argument did not match what the caller declared of it (it
  // wrote nothing).
  virtual bool Mismatched() const { return false; }
};

class TypedSource final : public Source {
 public:
  TypedSource(uint32_t flags, FormatArgs args) : m_flags(flags), m_args(args) {}
  bool ForScripts() const override { return false; }
  int Count() const override {
    const int n = static_cast<int>(m_flags & MSGF_COUNT_MASK);
    return n > kMaxArguments ? kMaxArguments : n;
  }
  // The flag word's kind says how an untagged 8-bit text is read. Any other
  // value than the four kinds leaves that reading undecided, and under the
  // UTF-16 kind such an argument is not what the caller declared: it writes
  // nothing, and the developer is told. Arguments that carry their kind
  // (UTF-16 and tagged 8-bit texts, numbers, windows) write themselves.
  bool Text(int index, std::u16string& out) const override {
    const FormatArg* a = m_args.At(index);
    if (!a) return true;
    const uint32_t kind = m_flags & 0xF0;
    if (a->kind() == FormatArg::Kind::Narrow && kind != MSGF_KIND_LATIN1 && kind != MSGF_KIND_UTF8 &&
        kind != MSGF_KIND_PACKED) {
      m_mismatch = true;
      char kindText[8];
      std::snprintf(kindText, sizeof kindText, "0x%02X", static_cast<unsigned>(kind));
      ReportDeveloperError((std::string("{") + std::to_string(index) + "}: argument " + std::to_string(index + 1) +
                            " is an 8-bit text, and the flag word's argument kind " + kindText +
                            " does not say how to read it")
                               .c_str());
      return true;
    }
    a->AppendTo(out, kind);
    return true;
  }
  bool Mismatched() const override { return m_mismatch; }

 private:
  uint32_t m_flags;
  FormatArgs m_args;
  mutable bool m_mismatch = false;
};

class VariantSource final : public Source {
 public:
  explicit VariantSource(const SafeArray* array) : m_array(array) {}
  bool ForScripts() const override { return true; }
  int Count() const override { return m_array ? m_array->Count() : 0; }
  bool Text(int index, std::u16string& out) const override {
    const Variant* v = m_array ? m_array->At(index) : nullptr;
    if (!v) return false;
    switch (v->Type()) {
      case VT_EMPTY:
      case VT_ERROR: return true;
      case VT_I2:
      case VT_I4:
      case VT_INT: out += Utf8ToU16(std::to_string(v->IntegerValue())); return true;
      case VT_BSTR: out += v->TextValue().View(); return true;
      default: {
        Bstr text;
        if (!v->ChangeTypeToText(text)) return false;
        out += text.View();
        return true;
      }
    }
  }

 private:
  const SafeArray* m_array;
};

// Formats into the buffer's UTF-16 text (no terminator); false when the
// output ended at an error.
bool FormatCore(TextBuffer& out, uint32_t flags, std::u16string_view f, const Source& source) {
  const bool scripts = source.ForScripts();
  const bool literalBraces = !scripts && (flags & MSGF_LITERAL_BRACES);
  const int count = source.Count();
  const std::u16string format(f);  // the format as the log quotes it
  std::u16string literal;
  auto flush = [&] {
    AppendUnits(out, literal);
    literal.clear();
  };
  int next = 0;
  size_t i = 0;
  const size_t n = f.size();
  while (i < n) {
    const char16_t c = f[i];
    if (c != u'{') {
      literal.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      if (literalBraces) {
        literal.push_back(c);
        ++i;
        continue;
      }
      flush();
      return false;  // the format ends inside a placeholder
    }
    const char16_t d = f[i + 1];
    if (d == u'{') {
      literal.push_back(u'{');
      i += 2;
      continue;
    }
    if (scripts && d == u'\\') {
      if (f.substr(i, 4) == u"{\\n}" || f.substr(i, 5) == u"{\\br}") {
        literal += GetReportLineBreakText();
        i += f[i + 2] == u'n' ? 4 : 5;
        continue;
      }
      flush();
      const std::u16string character(i + 2 < n ? 1 : 0, i + 2 < n ? f[i + 2] : u'\0');
      LogFormatError(MSG_REPORT_INVALID_ESCAPE, 0x12, character, format);
      return false;
    }
    int index;
    size_t j;
    char16_t letter = 0;
    bool closed = true;
    if (IsDigitUnit(d)) {
      index = d - u'0';
      j = i + 2;
      while (scripts && j < n && IsDigitUnit(f[j])) {
        index = std::min(kIndexCeiling, index * 10 + (f[j] - u'0'));
        ++j;
      }
      if (j >= n) {
        flush();
        return false;
      }
      if (f[j] == u'&') {
        if (j + 1 >= n) {
          flush();
          return false;
        }
        letter = f[j + 1];
        j += 2;
        if (j < n && f[j] == u'}') ++j;
        else closed = false;
      } else if (f[j] == u'}') {
        ++j;
      } else {
        // Not a placeholder: the brace is text.
        literal.push_back(u'{');
        ++i;
        continue;
      }
    } else {
      if (literalBraces) {
        literal.push_back(u'{');
        literal.push_back(d);
        i += 2;
        continue;
      }
      index = next;
      j = d == u'}' ? i + 2 : i + 1;
    }
    flush();
    if (letter && !IsEncoderLetter(letter)) {
      LogFormatError(MSG_REPORT_INVALID_ENCODING, 0x13, std::u16string(1, letter), index, format);
      return false;
    }
    if (!closed) {
      i = j;
      continue;
    }
    if (index >= count) {
      if (scripts) LogFormatError(MSG_REPORT_INDEX_BEYOND_ARGUMENTS, 0x12, index, format);
      return false;
    }
    std::u16string text;
    if (!source.Text(index, text)) {
      LogFormatError(MSG_REPORT_ARGUMENT_NOT_TEXT, 0x12, index, format);
      return false;
    }
    if (letter) WriteEncoded(out, letter, text);
    else AppendUnits(out, text);
    next = index + 1;
    i = j;
  }
  flush();
  return !source.Mismatched();
}

std::u16string_view ViewOf(const char16_t* text) {
  return text ? std::u16string_view(text, static_cast<size_t>(WideLength(text))) : std::u16string_view();
}

bool AppendWithFlags(TextBuffer& buffer, uint32_t flags, std::u16string_view format, FormatArgs args) {
  if (flags & MSGF_TAB_BEFORE) buffer.AppendWideChar(u'\t');
  const bool ok = FormatCore(buffer, flags, format, TypedSource(flags, args));
  if (flags & MSGF_NEWLINE_AFTER) buffer.AppendWideChar(u'\n');
  if (flags & MSGF_TAB_AFTER) buffer.AppendWideChar(u'\t');
  buffer.TerminateWide();
  return ok;
}

const char16_t* WideTextOf(TextBuffer& buffer) {
  buffer.TerminateWide();
  return buffer.GetWideChars();
}

}  // namespace

bool AppendFormatV(TextBuffer& buffer, uint32_t flags, const char16_t* format, FormatArgs args) {
  return AppendWithFlags(buffer, flags, ViewOf(format), args);
}

bool AppendFormatMarkedV(TextBuffer& buffer, uint32_t flags, const char* format, FormatArgs args) {
  const std::u16string wide = format ? Utf8ToU16(format) : std::u16string();
  return AppendWithFlags(buffer, flags, wide, args);
}

const char16_t* FormatV(TextBuffer& buffer, uint32_t flags, const char16_t* format, FormatArgs args) {
  buffer.Clear();
  AppendFormatV(buffer, flags, format, args);
  return WideTextOf(buffer);
}

const char16_t* FormatMarkedV(TextBuffer& buffer, uint32_t flags, const char* format, FormatArgs args) {
  buffer.Clear();
  AppendFormatMarkedV(buffer, flags, format, args);
  return WideTextOf(buffer);
}

bool AppendFormatToString(std::u16string& out, uint32_t flags, std::u16string_view format, FormatArgs args) {
  TextBuffer buffer;
  const bool ok = AppendWithFlags(buffer, flags, format, args);
  out.append(buffer.GetWideChars() ? buffer.GetWideChars() : u"", static_cast<size_t>(buffer.GetLength() / 2));
  return ok;
}

bool AppendFormatVariants(TextBuffer& buffer, const char16_t* format, const SafeArray* args) {
  bool ok = false;
  if (!args || args->Dimensions() == 1) ok = FormatCore(buffer, 0, ViewOf(format), VariantSource(args));
  buffer.TerminateWide();
  return ok;
}

const char16_t* FormatVariants(TextBuffer& buffer, const char16_t* format, const SafeArray* args) {
  buffer.Clear();
  AppendFormatVariants(buffer, format, args);
  return WideTextOf(buffer);
}

const char16_t* FormatVariantsMarked(TextBuffer& buffer, const char* format, const SafeArray* args) {
  const std::u16string wide = format ? Utf8ToU16(format) : std::u16string();
  buffer.Clear();
  AppendFormatVariants(buffer, wide.c_str(), args);
  return WideTextOf(buffer);
}
