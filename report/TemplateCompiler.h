#pragma once
// Templates of a report skin: output text with script code between "<%["
// and "]%>" (statements) or "@[" and "]@" (statements written inside HTML,
// cleaned of the markup and entities an HTML editor puts in). A template
// compiles to one script whose calls of Report.WriteTemplate(offset, length)
// copy the literal text back between the code, and to a map from script
// lines to template lines, so that an error names the template line (or the
// included file and its own line).
//
// "<%[[" and "@[[" stand for the literal texts "<%[" and "@[". A code block
// "<%[@IncludeFile "name"]%>" inserts that skin file's code; an included file
// may include others the same way, at most 16 deep, and a file that includes
// itself (directly or not) is an error, as is any other directive.
//
// The template's encoding: a byte-order mark or a UTF-16 text is Unicode;
// otherwise the charset a `meta` element names is used (a single-byte or
// national charset is converted and warned about, with "Safe Encoding
// Enabled"); a `meta` that lies (UTF-8 declared for text that is not, or a
// national charset declared for text that is plainly UTF-8) is warned about
// and the bytes are read as what they are.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class LogControl;

// Compile errors (besides a missing include file, which gives 2).
inline constexpr uint32_t kTemplateErrorDirective = 0x8000057;    // an unknown processing directive
inline constexpr uint32_t kTemplateErrorUnclosed = 0x8000058;     // a block that is never closed
inline constexpr uint32_t kTemplateErrorIncludeCycle = 0x8000059; // a file that includes itself
inline constexpr uint32_t kTemplateErrorIncludeDepth = 0x800005A; // includes nested deeper than kTemplateMaxIncludeDepth
inline constexpr uint32_t kTemplateErrorIncludeRead = 2;          // an include file the skin does not have
inline constexpr int kTemplateMaxIncludeDepth = 16;

// Encoding flags of a compiled template.
inline constexpr uint32_t kTemplateCodePageMask = 0xFFFF;
inline constexpr uint32_t kTemplateUnicodeSafe = 0x10000000;

// The colour of the "Safe Encoding Enabled" line (0x00BBGGRR).
inline constexpr uint32_t kTemplateSafeEncodingColour = 0x800000;

// A message of the compiler: kind 4 a warning, 5 an error; colour 0 for the
// kind's own.
struct TemplateMessage {
  int32_t kind = 4;
  uint32_t colour = 0;
  std::u16string text;
};

struct CompiledTemplate {
  std::u16string script;
  std::string literal;  // the output text, UTF-8
  struct Line {
    int32_t line = 0;
    std::u16string file;  // empty for the template itself
  };
  // One entry per script line; entry 0 is unused.
  std::vector<Line> lines;
  // Low 16 bits the template's code page (65001, 1200...), plus
  // kTemplateUnicodeSafe when the template is Unicode.
  uint32_t encoding = 0;
  // Warnings and errors, in order, each ending in a line feed.
  std::vector<TemplateMessage> messages;

  // The template line and file of a script line (1-based); {0, ""} when the
  // line has no entry.
  void MapLine(int32_t scriptLine, int32_t& templateLine, std::u16string& file) const;
};

// Reads a skin file for an include; false when there is none.
using TemplateFileReader = std::function<bool(const std::u16string& name, std::string& bytes)>;

class TemplateCompiler {
 public:
  // Mode bits.
  enum : uint32_t {
    kModeCleanInline = 0x3,  // inline blocks are cleaned of HTML (a report run always sets it)
    kModeJScript = 0x10,     // WriteTemplate calls in JScript syntax
  };

  // The reader gives include files (none: every include fails). Messages
  // also go to the log when one is given.
  TemplateCompiler(TemplateFileReader reader, uint32_t mode, LogControl* log = nullptr)
      : m_reader(std::move(reader)), m_mode(mode), m_log(log) {}

  // 0, or one of the errors above (its message in out.messages and the log).
  uint32_t Compile(std::string_view bytes, CompiledTemplate& out);

 private:
  TemplateFileReader m_reader;
  uint32_t m_mode;
  LogControl* m_log;
};

// The compiler in a report run's mode (inline blocks cleaned); `error`
// receives the error messages. `jscript` picks the statement syntax of the
// WriteTemplate calls.
uint32_t CompileTemplate(std::string_view bytes, bool jscript, const TemplateFileReader& reader,
                         CompiledTemplate& out, std::u16string& error);
