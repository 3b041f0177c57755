#include "report/TemplateCompiler.h"

#include <cstdio>
#include <string>

#include "foundation/text/Encoders.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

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

constexpr uint32_t kErrorInvalidDirective = 0x8000057;
constexpr uint32_t kErrorIncludeMissing = 2;
constexpr int kMaxIncludeDepth = 8;

struct Compiler {
  CompiledTemplate& out;
  bool jscript;
  const TemplateFileReader& reader;
  std::u16string& error;
  std::u16string file;  // the file being compiled (empty: the template)
  int depth = 0;

  int32_t CountLines(std::string_view text) const {
    int32_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }

  // Appends code that spans template lines from `line` on, one map entry
  // per script line, and ends it with a line break.
  void AppendCode(std::string_view code, int32_t line) {
    out.script += Utf8ToU16(code);
    out.script += u"\r\n";
    const int32_t breaks = CountLines(code);
    for (int32_t k = 0; k <= breaks; ++k) out.lines.push_back({line + k, file});
  }

  void FlushLiteral(std::string& pending, int32_t line) {
    if (pending.empty()) return;
    const size_t start = out.literal.size();
    out.literal += pending;
    char statement[96];
    std::snprintf(statement, sizeof statement, jscript ? "Report.WriteTemplate(%zu,%zu);" : "Report.WriteTemplate %zu,%zu",
                  start, pending.size());
    out.script += Utf8ToU16(statement);
    out.script += u"\r\n";
    out.lines.push_back({line, file});
    pending.clear();
  }

  // The code of an inline block as an HTML editor may have saved it:
  // entities decoded, white space runs made one space.
  static std::string CleanInline(std::string_view code) {
    TextBuffer decoded;
    const std::u16string wide = Utf8ToU16(code);
    HtmlDecode(decoded, wide.c_str());
    std::u16string text(decoded.GetWideChars() ? decoded.GetWideChars() : u"", static_cast<size_t>(decoded.GetLength() / 2));
    while (!text.empty() && text.back() == 0) text.pop_back();
    std::u16string cleaned;
    bool space = false;
    for (char16_t c : text) {
      if (c == u'\n') {
        cleaned += c;  // kept, so that the line map stays right
        space = false;
      } else if (c == u' ' || c == u'\t' || c == u'\r' || c == 0xA0) {
        if (!space) cleaned += u' ';
        space = true;
      } else {
        cleaned += c;
        space = false;
      }
    }
    return U16ToUtf8(cleaned);
  }

  uint32_t Directive(std::string_view code, int32_t line) {
    size_t i = 1;
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t' || code[i] == '\r' || code[i] == '\n')) ++i;
    constexpr std::string_view kInclude = "IncludeFile";
    std::string_view rest = code.substr(i);
    bool isInclude = rest.size() >= kInclude.size();
    for (size_t k = 0; isInclude && k < kInclude.size(); ++k)
      isInclude = (rest[k] | 0x20) == (kInclude[k] | 0x20);
    if (isInclude) {
      const size_t open = rest.find('"', kInclude.size());
      const size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
      if (close != std::string_view::npos) {
        const std::u16string name = Utf8ToU16(rest.substr(open + 1, close - open - 1));
        std::string bytes;
        if (depth >= kMaxIncludeDepth || !reader || !reader(name, bytes)) {
          error = u"Unable to read file '" + name + u"' at line " + Utf8ToU16(std::to_string(line)) +
                  u" (the skin has no such file)";
          return kErrorIncludeMissing;
        }
        const std::u16string saved = file;
        file = name;
        ++depth;
        AppendCode(bytes, 1);
        --depth;
        file = saved;
        return 0;
      }
    }
    error = u"Invalid processing directive '" + Utf8ToU16(code.substr(0, 80)) + u"' at line " +
            Utf8ToU16(std::to_string(line));
    return kErrorInvalidDirective;
  }

  uint32_t Run(std::string_view text) {
    std::string pending;
    int32_t line = 1;
    int32_t pendingLine = 1;
    bool anyLiteral = false;
    size_t i = 0;
    while (i < text.size()) {
      const bool code = text.compare(i, 3, "<%[") == 0;
      const bool inlineBlock = !code && text.compare(i, 2, "@[") == 0;
      if (code || inlineBlock) {
        const size_t openLength = code ? 3 : 2;
        if (i + openLength < text.size() && text[i + openLength] == '[') {
          pending.append(text.substr(i, openLength));  // the escaped opener is text
          i += openLength + 1;
          continue;
        }
        const std::string_view closer = code ? "]%>" : "]@";
        const size_t end = text.find(closer, i + openLength);
        if (end == std::string_view::npos) {
          error = u"The code block opened at line " + Utf8ToU16(std::to_string(line)) + u" is never closed";
          return 0x8000058;
        }
        FlushLiteral(pending, pendingLine);
        std::string_view body = text.substr(i + openLength, end - i - openLength);
        if (code && !body.empty() && body[0] == '@') {
          if (const uint32_t result = Directive(body, line)) return result;
        } else {
          AppendCode(code ? std::string(body) : CleanInline(body), line);
        }
        line += CountLines(body);
        i = end + closer.size();
        // Leading code blocks write nothing, not even the white space
        // between them.
        if (!anyLiteral) {
          size_t k = i;
          while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r' || text[k] == '\n')) ++k;
          if (text.compare(k, 3, "<%[") == 0 || (text.compare(k, 2, "@[") == 0 && text.compare(k, 3, "@[[") != 0)) {
            line += CountLines(text.substr(i, k - i));
            i = k;
          }
        }
        pendingLine = line;
        continue;
      }
      if (pending.empty()) pendingLine = line;
      if (text[i] == '\n') ++line;
      pending += text[i];
      anyLiteral = true;
      ++i;
    }
    FlushLiteral(pending, pendingLine);
    return 0;
  }
};

}  // namespace

uint32_t CompileTemplate(std::string_view bytes, bool jscript, const TemplateFileReader& reader,
                         CompiledTemplate& out, std::u16string& error) {
  out = CompiledTemplate{};
  out.lines.push_back({});
  error.clear();
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    bytes.remove_prefix(3);
  Compiler compiler{out, jscript, reader, error};
  return compiler.Run(bytes);
}
