// Compiles arbitrary bytes as a report template (a skin from anywhere is
// such bytes), with include files cut from the same bytes. Any input must
// end in a result, never a crash or a sanitizer report; a compiled template
// has one map entry per script line, and every WriteTemplate slice lies in
// the literal text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/TemplateCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // The first byte picks the mode; after a NUL come the include files'
  // bytes: "a.js" the rest, "b.js" the rest doubled.
  const uint32_t mode = size ? data[0] & 0x13 : 0;
  const std::string_view rest = size ? all.substr(1) : all;
  const size_t split = rest.find('\0');
  const std::string_view text = rest.substr(0, split);
  const std::string include = split == std::string_view::npos ? std::string() : std::string(rest.substr(split + 1));
  TemplateCompiler compiler(
      [&](const std::u16string& name, std::string& bytes) {
        if (name == u"a.js") bytes = include;
        else if (name == u"b.js") bytes = include + include;
        else return false;
        return true;
      },
      mode);
  CompiledTemplate compiled;
  if (compiler.Compile(text, compiled) != 0) {
    if (compiled.messages.empty()) std::abort();
    return 0;
  }
  size_t lines = 0;
  for (char16_t c : compiled.script) lines += c == u'\n';
  if (lines + 1 != compiled.lines.size()) std::abort();
  const std::u16string_view call = (mode & TemplateCompiler::kModeJScript) ? u"Report.WriteTemplate(" : u"Report.WriteTemplate ";
  // Only the compiler's own statements begin a line with the call and hold
  // nothing but two numbers.
  for (size_t at = 0; at < compiled.script.size();) {
    const size_t end = compiled.script.find(u'\n', at);
    const std::u16string_view line =
        std::u16string_view(compiled.script).substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
    at = end == std::u16string::npos ? compiled.script.size() : end + 1;
    if (line.substr(0, call.size()) != call) continue;
    uint64_t offset = 0, length = 0;
    size_t k = call.size();
    bool ok = k < line.size() && line[k] >= u'0' && line[k] <= u'9';
    while (ok && k < line.size() && line[k] >= u'0' && line[k] <= u'9') offset = offset * 10 + (line[k++] - u'0');
    ok = ok && k < line.size() && line[k++] == u',';
    while (ok && k < line.size() && line[k] >= u'0' && line[k] <= u'9') length = length * 10 + (line[k++] - u'0');
    const std::u16string_view tail = line.substr(k);
    const bool ours = ok && (tail == u");\r" || tail == u"\r");
    if (ours && offset + length > compiled.literal.size()) std::abort();
  }
  return 0;
}
