// Plain language features print the same in our host as in node, an engine
// nobody here wrote: strings, dates, sorting, regular expressions, JSON and
// numbers. Only what both promise is compared (no local time zone, no
// locale, no engine-specific texts).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "tests/report/ScriptTestObject.h"

using namespace scripttest;

namespace {

const char* const kSnippets[] = {
    // strings
    "'abc'.toUpperCase() + '-' + 'x'.repeat(3) + '-' + '  pad '.trim()",
    "'a,b,,c'.split(',').length + ' ' + 'a,b,,c'.split(',', 2).join('|')",
    "'Kraków'.length + ' ' + '\\uD83D\\uDE00'.length + ' ' + 'Kraków'.charCodeAt(4)",
    "encodeURIComponent('é & ü/?') + ' ' + decodeURIComponent('%E2%82%AC')",
    "'abcdef'.substring(4, 1) + 'abcdef'.substr(-3, 2) + 'abcdef'.slice(-2)",
    "'Straße'.toLowerCase() + ' ' + 'ǅ'.toUpperCase().charCodeAt(0)",
    "escape('a b+é') + ' ' + unescape('%u20AC')",
    "String.fromCharCode(72, 105) + ' ' + 'x'.localeCompare('x')",
    // dates (UTC only)
    "new Date(Date.UTC(2000, 1, 29, 12, 30)).toISOString()",
    "new Date(0).getTime() + ' ' + Date.UTC(1970, 0, 2)",
    "new Date('2026-12-14T01:02:03.004Z').getUTCDay() + ' ' + new Date('2026-12-14T01:02:03Z').getUTCMilliseconds()",
    "new Date(Date.UTC(1899, 11, 30)).getTime() / 86400000",
    "JSON.stringify(new Date(Date.UTC(1700, 2, 3)))",
    "isNaN(new Date('not a date').getTime())",
    // sorting
    "[3, 1, 2, 10].sort().join()",
    "[3, 1, 2, 10].sort(function (a, b) { return a - b; }).join()",
    "['b', 'a', 'C', 'B'].sort().join() + ' ' + ['b', 'a', 'C'].reverse().join('')",
    "[{k: 2, v: 'x'}, {k: 1, v: 'y'}, {k: 2, v: 'z'}, {k: 1, v: 'w'}].sort(function (a, b) { return a.k - b.k; }).map(function (o) { return o.v; }).join('')",
    "[5, undefined, 1, , 3].sort().length + ' ' + [5, undefined, 1, 3].sort().join('/')",
    // regular expressions
    "'2026-12-14'.replace(/(\\d+)-(\\d+)-(\\d+)/, '$3/$2/$1')",
    "/^(\\w+)\\s(\\w+)$/.exec('hello world')[2] + ' ' + /a+/g.test('baaa')",
    "'a1b22c333'.match(/\\d+/g).join('|') + ' ' + 'aBc'.replace(/b/i, function (m) { return '[' + m + ']'; })",
    "'one  two   three'.split(/\\s+/).length + ' ' + /(?:x|y)z/.source",
    "'Jean-12 Dupont'.replace(/(\\w+)-(\\d+)/, function (all, name, n) { return name + (Number(n) + 1); })",
    // JSON
    "JSON.stringify({b: [1, 'x', null, true], a: {c: 1.5}})",
    "JSON.parse('{\"x\": [1, 2, {\"y\": \"z\\\\u00e9\"}]}').x[2].y",
    "JSON.stringify('line\\nbreak \"quoted\" \\u0001')",
    "JSON.stringify({a: undefined, f: function () {}, n: NaN, i: -Infinity})",
    "JSON.stringify([1, [2, [3]]], null, 2).split('\\n').length",
    // numbers
    "(0.1 + 0.2) + ' ' + 1e21 + ' ' + 1 / 3",
    "(123.456).toFixed(1) + ' ' + (0.000001234).toPrecision(2) + ' ' + (255).toString(16) + ' ' + (-7.5).toFixed(0)",
    "parseInt('08') + ' ' + parseInt('0x1F') + ' ' + parseFloat('3.14abc') + ' ' + Number('') + ' ' + Number(' 12 ')",
    "Math.max(1, 5, 3) + ' ' + Math.round(-2.5) + ' ' + Math.round(2.5) + ' ' + (7 % -3) + ' ' + (-7 % 3)",
    "(2147483647 + 1) + ' ' + (1 << 31) + ' ' + (-1 >>> 0) + ' ' + (5 / 0) + ' ' + (0 / 0)",
    "(1e-7).toString() + ' ' + (123e-20) + ' ' + Number.MAX_VALUE + ' ' + (-0).toString()",
    "(1234.5678).toExponential(2) + ' ' + Number.MIN_VALUE + ' ' + (9007199254740992).toString()",
    // objects and arrays
    "Object.keys({b: 1, a: 2, 1: 3}).join() + ' ' + typeof null + ' ' + typeof undefined",
    "[1, 2, 3].map(function (x) { return x * x; }).filter(function (x) { return x > 1; }).reduce(function (a, b) { return a + b; })",
    "[1, 2, 3].indexOf(2) + ' ' + Array.isArray([]) + ' ' + [].concat([1], 2, [[3]]).length",
};

TEST(ScriptDifferential, PlainSnippetsPrintAsInNode) {
  std::string program;
  // Both engines get this same text, one print call per entry. Only the definition of print put in
  // front of it differs between them.
  for (const char* snippet : kSnippets) program += std::string("print(") + snippet + ");\n";

  // node first: without it there is nothing to compare with, which is a
  // failure of the test machine, not a pass.
  const auto folder = std::filesystem::temp_directory_path() / ("zq-differential-" + std::to_string(::getpid()));
  // The process id in the folder name keeps two test processes running at once from overwriting
  // each other's snippets.js.
  std::filesystem::create_directories(folder);
  const auto file = folder / "snippets.js";
  {
    // The inner block closes the stream, so the file is completely written before node opens it.
    std::ofstream out(file);
    // String(x) makes console.log print plain text instead of its own formatting of a value; the
    // host's print below converts the same way.
    out << "function print(x) { console.log(String(x)); }\n" << program;
  }
  std::string nodeOutput;
  {
    // Joining stderr to the output puts node's own error text into the failure messages below. It
    // also means that a warning from node adds lines and fails the count check.
    const std::string command = "node " + file.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) nodeOutput.append(buffer, n);
    // pclose waits for node to end and returns its wait status, which is 0 only for a normal exit
    // with code 0. A shell that can't find node gives a nonzero status too.
    const int status = pclose(pipe);
    // Removed before the assertion, since a failing ASSERT returns from the test at once.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(status, 0) << "node could not run the snippets (is it installed? tools/install-deps.sh):\n" << nodeOutput;
  }
  std::vector<std::string> expected;
  std::istringstream lines(nodeOutput);
  // getline drops the newline and yields no extra empty entry after the last one, so the number of
  // lines equals the number of print calls.
  for (std::string line; std::getline(lines, line);) expected.push_back(line);
  // The final loop uses one index for three sequences, so a wrong count has to stop the test here
  // and not merely be noted.
  ASSERT_EQ(expected.size(), std::size(kSnippets)) << nodeOutput;

  Fixture f;
  // The snippets are UTF-8, which node reads from the file directly, while the host takes UTF-16.
  // After the conversion 'Kraków'.length counts 6 code units in both.
  ASSERT_TRUE(f.Run(u"function print(x) { Out.Log(String(x)); }\n" + Utf8ToU16(program)));
  ASSERT_EQ(f.Out().lines.size(), std::size(kSnippets));
  // EXPECT lets the loop go on after a difference, so one run shows all differing snippets, each
  // with its source text.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(f.Out().lines[i], expected[i]) << kSnippets[i];
}

}  // namespace
