#pragma once
// Templates of a report skin: output text with script code between "<%["
// and "]%>" (statements) or "@[" and "]@" (statements written inside HTML,
// cleaned of the entities an HTML editor puts in). A template compiles to
// one script whose calls of Report.WriteTemplate(offset, length) copy the
// literal text back between the code, and to a map from script lines to
// template lines, so that an error names the template line.
//
// "<%[[" and "@[[" stand for the literal texts "<%[" and "@[". A code block
// "<%[@IncludeFile "name"]%>" inserts that skin file's code.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CompiledTemplate {
  std::u16string script;
  std::string literal;  // the output text, UTF-8
  struct Line {
    int32_t line = 0;
    std::u16string file;  // empty for the template itself
  };
  // One entry per script line; entry 0 is unused.
  std::vector<Line> lines;

  // The template line and file of a script line (1-based); {0, ""} when the
  // line has no entry.
  void MapLine(int32_t scriptLine, int32_t& templateLine, std::u16string& file) const;
};

// Reads a skin file for an include; false when there is none.
using TemplateFileReader = std::function<bool(const std::u16string& name, std::string& bytes)>;

// 0, or an error code with a readable message in `error`. `jscript` picks
// the statement syntax of the WriteTemplate calls.
uint32_t CompileTemplate(std::string_view bytes, bool jscript, const TemplateFileReader& reader,
                         CompiledTemplate& out, std::u16string& error);
