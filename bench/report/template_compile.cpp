// The template compiler on a 1 MB template (HTML with entities, "pre"
// sections, code blocks, inline blocks an HTML editor saved with entities,
// escaped openers), beside Python doing the same block split on the same
// file with `re` and cleaning the inline blocks with `html.unescape`. One
// run, the same file, each side timed inside its own process over the same
// number of rounds (Python's start-up is not counted).
//
// Printed: both medians and the ratio ours over Python's. Both sides must
// find the same literal text, else the run fails; without python3 it fails
// too: there is nothing to compare with.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/TemplateCompiler.h"

namespace {

// 1,048,576 bytes, a floor rather than an exact size: the generator tests the length before each
// round, so the template overshoots by part of one person's markup and the closing tags.
constexpr size_t kTemplateBytes = size_t(1) << 20;
// Odd, so the sorted times have a true middle: index 15 / 2 = 7, with seven times on either side.
// Python gets the same number as its second argument.
constexpr int kRounds = 15;

using Clock = std::chrono::steady_clock;

// Nothing here is random: the person number is all that varies, so each run of the bench measures
// the same bytes.
std::string MakeTemplate() {
  std::string t = "<html><head><meta charset=\"utf-8\"><title>Bench</title></head><body>\n";
  for (int i = 0; t.size() < kTemplateBytes; ++i) {
    const std::string n = std::to_string(i);
    // Entities in literal text stay undecoded in the Python split, so "&amp;" counts as five bytes
    // there.
    t += "<h2>Person " + n + " &amp; family</h2>\n<p class=\"life\">Born in Gen&egrave;ve, moved to Krak&#243;w "
         "&mdash; a life of " + n + " years.</p>\n";
    t += "<%[\nvar p" + n + " = people.Item(" + n + ");\nif (p" + n + ") {\n  total += " + n + ";\n}\n]%>\n";
    // Outside "pre" the split decodes the entities and folds the line break with its indent into
    // one space. Person 0 gives: Report.Write("Name: " + p0.Name && 'x')
    t += "<p>@[ Report.Write(&quot;Name: &quot; +\n   p" + n + ".Name &amp;&amp; &#39;x&#39;) ]@</p>\n";
    // Persons 0, 7, 14 and so on: inside "pre" the inline block must keep its double spaces, which
    // exercises the depth count.
    if (i % 7 == 0) t += "<pre>\n  keep   this   spacing " + n + "\n@[ Report.Write(  i  ) ]@\n</pre>\n";
    // Each escaped opener loses its last bracket and joins the literal text around it, "<%[["
    // becoming "<%[".
    if (i % 11 == 0) t += "<p>Escaped: <%[[ and @[[ stay text.</p>\n";
  }
  return t + "</body></html>\n";
}

// The escaped openers come first in the pattern; otherwise "<%[[" would match as a code block and
// swallow text up to the next "]%>". Chunks wait in pending until a real block arrives, so an
// escaped opener doesn't split a literal run. The "pre" depth is counted from literal chunks alone
// and carries over from block to block. The last line prints the median and the literal length in
// UTF-8 bytes, the unit main compares.
const char kPython[] = R"PY(
import html, re, sys, time
text = open(sys.argv[1], encoding='utf-8').read()
rounds = int(sys.argv[2])
block = re.compile(r'<%\[\[|@\[\[|<%\[(.*?)\]%>|@\[(.*?)\]@', re.S)
space = re.compile(r'[ \t\r\n\f\v]+')
pre_open = re.compile(r'<pre[>/\s]', re.I)
pre_close = re.compile(r'</pre[>\s]', re.I)
def compile_template(text):
    script, literal, pending = [], [], []
    depth = 0
    offset = 0
    pos = 0
    for m in block.finditer(text):
        chunk = text[pos:m.start()]
        depth += len(pre_open.findall(chunk)) - len(pre_close.findall(chunk))
        depth = max(depth, 0)
        pending.append(chunk)
        pos = m.end()
        whole = m.group(0)
        if whole == '<%[[' or whole == '@[[':
            pending.append(whole[:-1])
            continue
        lit = ''.join(pending)
        pending = []
        if lit:
            script.append('Report.WriteTemplate(%d,%d);' % (offset, len(lit)))
            literal.append(lit)
            offset += len(lit)
        if m.group(1) is not None:
            script.append(m.group(1))
        else:
            code = html.unescape(m.group(2))
            script.append(code if depth > 0 else space.sub(' ', code))
    pending.append(text[pos:])
    lit = ''.join(pending)
    if lit:
        script.append('Report.WriteTemplate(%d,%d);' % (offset, len(lit)))
        literal.append(lit)
    return '\r\n'.join(script), ''.join(literal)
times = []
for _ in range(rounds):
    start = time.perf_counter()
    script, literal = compile_template(text)
    times.append((time.perf_counter() - start) * 1000)
times.sort()
print('%.3f %d' % (times[len(times) // 2], len(literal.encode('utf-8'))))
)PY";

}  // namespace

int main() {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "FAILED: python3 is not installed: there is no peer to compare with\n");
    return 1;
  }
  const std::string text = MakeTemplate();
  // mkdtemp writes the final name into this array, so it has to be writable.
  char pattern[] = "/tmp/zq-template-compile-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern) ? pattern : "/tmp/zq-template-compile";
  // Both streams are temporaries that close at the end of their statement, so the files are
  // complete before Python opens them.
  std::ofstream(folder / "template.htm", std::ios::binary) << text;
  std::ofstream(folder / "split.py") << kPython;

  TemplateCompiler compiler(nullptr, TemplateCompiler::kModeJScript | TemplateCompiler::kModeCleanInline);
  CompiledTemplate compiled;
  std::vector<double> ours;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    // Only the compile lies between the two clock readings; the result is checked after the time
    // is stored.
    const uint32_t result = compiler.Compile(text, compiled);
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (result != 0) {
      std::fprintf(stderr, "FAILED: the template does not compile (%u)\n", result);
      return 1;
    }
  }
  std::sort(ours.begin(), ours.end());
  const double oursMs = ours[ours.size() / 2];

  const std::string command = "python3 " + (folder / "split.py").string() + " " + (folder / "template.htm").string() +
                              " " + std::to_string(kRounds);
  FILE* pipe = popen(command.c_str(), "r");
  double peerMs = 0;
  size_t peerLiteral = 0;
  const int read = pipe ? std::fscanf(pipe, "%lf %zu", &peerMs, &peerLiteral) : 0;
  // pclose waits for Python to exit, so the folder may be removed only after it.
  const int status = pipe ? pclose(pipe) : -1;
  std::filesystem::remove_all(folder);
  if (read != 2 || status != 0) {
    std::fprintf(stderr, "FAILED: the Python split did not run\n");
    return 1;
  }
  // Only the lengths are compared, with ours taken from the last round.
  if (peerLiteral != compiled.literal.size()) {
    std::fprintf(stderr, "FAILED: the literal text differs: ours %zu bytes, Python's %zu\n", compiled.literal.size(),
                 peerLiteral);
    return 1;
  }
  std::printf("template: %zu bytes, %zu script lines, %zu literal bytes; median of %d rounds each\n", text.size(),
              compiled.lines.size() - 1, compiled.literal.size(), kRounds);
  std::printf("template compiler:                 %8.2f ms\n", oursMs);
  std::printf("Python re + html.unescape split:   %8.2f ms\n", peerMs);
  // Below 1 means ours is faster. The ratio is only printed and doesn't change the exit code.
  std::printf("ratio ours / Python = %.3f\n", oursMs / peerMs);
  return 0;
}
