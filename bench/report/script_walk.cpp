// A report script walking 10,000 individuals of a generated document
// through IZarqObjects and building one text of names and birth years,
// beside node running the same loop over the same data given as a JSON
// array, and the same walk in C++ over the catalogue. One run each.
//
// Printed: the times and two ratios, ours over node's:
//  - end to end (ours: engine start, compile, walk, text; node: the process
//    from start to exit, reading and parsing its JSON file included), target
//    below 1;
//  - the loop alone (each timed inside its script), target at most 10: an
//    interpreter cannot match node's compiler there.
// Both sides must build the same text, else the run fails. Without node the
// run fails too: there is nothing to compare with.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/support/Goal.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "report/AutomationObjects.h"
#include "report/ScriptHost.h"
#include "report/TypeLibrary.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

constexpr int kPeople = 10000;

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The loop, the same text on both sides: `people` is the collection (ours)
// or the array (node's); `read` gives one person's three fields.
const char kLoop[] = R"JS(
var started = Date.now();
var parts = [];
for (var i = 0, n = count(people); i < n; i++) {
  var p = item(people, i);
  var birth = String(p.Birth.Date);
  parts.push(p.Name.First + ' ' + p.Name.Last + ' ' + birth.slice(birth.length - 4));
}
var text = parts.join('\n');
var loopMs = Date.now() - started;
)JS";

// The script's results reach the bench through this object.
class Sink final : public CountedScriptObject<IScriptObject> {
 public:
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    id = EqualsAsciiCaseBlind(name, std::string_view("Text")) ? 1 : EqualsAsciiCaseBlind(name, std::string_view("LoopMs")) ? 2 : -1;
    return id > 0 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(int32_t id, uint16_t, ScriptArgs args, ScriptValue*) override {
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    if (id == 1) text = args[0].TextValue();
    if (id == 2) loopMs = args[0].Number();
    return S_OK;
  }
  const ScriptInterface* GetInterface() const noexcept override { return &kInterface; }
  std::u16string text;
  double loopMs = -1;

 private:
  static constexpr ScriptMember kMembers[] = {{"Text", 1, kInvokeMethod, 1, 0, "text"},
                                              {"LoopMs", 2, kInvokeMethod, 1, 0, "ms"}};
  static constexpr ScriptInterface kInterface = {"IBenchSink", {}, "bench", kMembers};
};

class Host final : public CScriptHost {
 public:
  std::string error;

 protected:
  void ReportScriptError(const ScriptError& e) override { error = U16ToUtf8(e.description); }
};

void AppendJsonString(std::string& out, const std::string& utf8) {
  out += '"';
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string Text(CDocObject& object, int32_t id) { return U16ToUtf8(object.GetPropertyText(id).ToWide()); }

}  // namespace

int main() {
  if (std::system("command -v node >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "FAILED: node is not installed (tools/install-deps.sh): there is no peer to compare with\n");
    return 1;
  }
  InstallDocumentModel();
  std::unique_ptr<CGlobal> document = testsupport::MakeGeneratedDocument(kPeople);
  PtrArray people;
  document->GetObjectsOfType(people, 200);

  // The same data for node, as its JSON array.
  std::string json = "[";
  for (int32_t i = 0; i < people.GetCount(); ++i) {
    auto& person = *static_cast<CDocObject*>(static_cast<IRuntimeObject*>(people.GetAt(i)));
    json += i ? ",{" : "{";
    json += "\"first\":";
    AppendJsonString(json, Text(person, Props::Individual::kNameFirst));
    json += ",\"last\":";
    AppendJsonString(json, Text(person, Props::Individual::kNameLast));
    json += ",\"birth\":";
    AppendJsonString(json, Text(person, Props::Individual::kBirthDate));
    json += "}";
  }
  json += "]";
  char pattern[] = "/tmp/zq-script-walk-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern) ? pattern : "/tmp/zq-script-walk";
  std::ofstream(folder / "people.json") << json;
  std::ofstream(folder / "walk.js")
      << "var started0 = process.hrtime.bigint();\n"
         "var data = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));\n"
         "var people = data.map(function (d) { return {Name: {First: d.first, Last: d.last}, Birth: {Date: d.birth}}; });\n"
         "function count(c) { return c.length; }\nfunction item(c, i) { return c[i]; }\n"
      << kLoop
      << "require('fs').writeFileSync(process.argv[3], text);\n"
         "console.log(loopMs);\n";

  // node: the whole process.
  const auto nodeStart = Clock::now();
  const std::string command = "node " + (folder / "walk.js").string() + " " + (folder / "people.json").string() + " " +
                              (folder / "node.txt").string();
  FILE* pipe = popen(command.c_str(), "r");
  char line[64] = {};
  const bool read = pipe && std::fgets(line, sizeof line, pipe);
  const int status = pipe ? pclose(pipe) : -1;
  const double nodeMs = Ms(Clock::now() - nodeStart);
  if (!read || status != 0) {
    std::fprintf(stderr, "FAILED: node did not run the walk (status %d)\n", status);
    return 1;
  }
  const double nodeLoopMs = std::atof(line);
  std::string nodeText;
  {
    std::ifstream in(folder / "node.txt", std::ios::binary);
    nodeText.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(folder);

  // Ours: engine start, compile, run (walk and text).
  ScriptObjectModel model(*document);
  ScriptRef sink = ScriptRef::Adopt(new Sink);
  double oursMs = 0;
  {
    Host host;
    const auto start = Clock::now();
    std::string language = "JScript";
    HRESULT hr = 0;
    if (host.StartScriptEngine(language, hr) != kScriptStartOk) {
      std::fprintf(stderr, "FAILED: the script engine did not start (hr=0x%08X)\n", static_cast<unsigned>(hr));
      return 1;
    }
    host.AddNamedObject("people", model.NewCollectionOfKind(200));
    host.AddNamedObject("Bench", sink);
    const std::u16string script = u"function count(c) { return c.Count; }\nfunction item(c, i) { return c(i); }\n" +
                                  Utf8ToU16(kLoop) + u"Bench.Text(text);\nBench.LoopMs(loopMs);\n";
    if (!host.ParseScript(script) || !host.RunScript()) {
      std::fprintf(stderr, "FAILED: the script failed: %s\n", host.error.c_str());
      return 1;
    }
    oursMs = Ms(Clock::now() - start);
  }
  const auto& result = *static_cast<Sink*>(sink.Get());

  // C++ over the catalogue: the floor.
  const auto cppStart = Clock::now();
  std::string cppText;
  for (int32_t i = 0; i < people.GetCount(); ++i) {
    auto& person = *static_cast<CDocObject*>(static_cast<IRuntimeObject*>(people.GetAt(i)));
    const std::string birth = Text(person, Props::Individual::kBirthDate);
    if (i) cppText += '\n';
    cppText += Text(person, Props::Individual::kNameFirst) + ' ' + Text(person, Props::Individual::kNameLast) + ' ' +
               birth.substr(birth.size() >= 4 ? birth.size() - 4 : 0);
  }
  const double cppMs = Ms(Clock::now() - cppStart);

  const std::string oursText = U16ToUtf8(result.text);
  std::printf("%d individuals, %zu characters of text\n", kPeople, oursText.size());
  std::printf("%-28s %10s %10s\n", "", "total ms", "loop ms");
  std::printf("%-28s %10.1f %10.1f\n", "ours (Duktape, IZarqObjects)", oursMs, result.loopMs);
  std::printf("%-28s %10.1f %10.1f\n", "node (JSON array)", nodeMs, nodeLoopMs);
  std::printf("%-28s %10s %10.1f\n", "C++ over the catalogue", "", cppMs);
  // node's loop may take under a millisecond's resolution: count it as 1.
  const double loopRatio = result.loopMs / std::max(nodeLoopMs, 1.0);
  benchsupport::AtMost("script walk, end to end: ours / node", oursMs / nodeMs, 1);
  benchsupport::AtMost("script walk, loop only: ours / node", loopRatio, 10);
  if (oursText != nodeText || oursText != cppText) {
    std::fprintf(stderr, "FAILED: the texts differ (ours %zu, node %zu, C++ %zu characters)\n", oursText.size(),
                 nodeText.size(), cppText.size());
    return 1;
  }
  return 0;
}
