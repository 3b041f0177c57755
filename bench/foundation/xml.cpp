// XML throughput beside pugixml, on the same generated 50 MB document of the
// program's own shape (collections of records with ID attributes, nested
// property elements with short texts, a few entities and runs of blanks):
// parsing the bytes into a tree (each side copies the bytes first, as its
// loader does), and writing the tree back as indented text into a buffer
// that each side keeps from round to round. Run it for a few seconds
// (--benchmark_min_time=3): the first round of each pays for fresh pages.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlWriter.h"

#ifdef ZQ_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

constexpr size_t kDocumentSize = size_t{50} << 20;

// Freed memory stays in the heap, so that neither side pays the kernel again
// for pages it used in the previous round: what is compared is the work of
// the parsers and writers, not the page faults of a virtual machine.
const bool kHeapKept = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  return true;
}();

const std::string& Document() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kDocumentSize + 4096);
    out += "<?xml version='1.0' encoding='utf-8'?>\r\n<Zarquel>\r\n\t<Individuals>\r\n";
    char line[512];
    for (unsigned i = 0; out.size() < kDocumentSize; ++i) {
      std::snprintf(line, sizeof line,
                    "\t\t<Individual ID=\"I%05u\" zqID=\"%08X%08X%08X%08X\">\r\n"
                    "\t\t\t<Name First=\"Jean-%u\" Last=\"Dupont &amp; Fils\">Jean Dupont %u</Name>\r\n"
                    "\t\t\t<Gender>%c</Gender>\r\n"
                    "\t\t\t<Birth>\r\n\t\t\t\t<Date>%u MAR %u</Date>\r\n\t\t\t\t<Place>Lyon, Rh&#244;ne</Place>\r\n"
                    "\t\t\t</Birth>\r\n"
                    "\t\t\t<Position x=\"%u\" y=\"%u\" Flags=\"0x%X\"/>\r\n"
                    "\t\t\t<Comment>First line&#10;second &#32;line</Comment>\r\n"
                    "\t\t</Individual>\r\n",
                    i, i * 2654435761u, i ^ 0x5bd1e995u, i * 40503u, ~i, i, i, (i & 1) ? 'M' : 'F', 1 + i % 28,
                    1800 + i % 200, i % 5000, i % 3000, i & 0xFFFF);
      out += line;
    }
    out += "\t</Individuals>\r\n</Zarquel>\r\n";
    return out;
  }();
  return text;
}

void BM_Parse_Ours(benchmark::State& state) {
  const std::string& text = Document();
  // One document for every run of this benchmark, as pugixml's pages stay in
  // the heap from run to run.
  static XmlDocument doc;
  for (auto _ : state) {
    doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
    ErrorInfo errors;
    if (doc.Parse(errors) != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.Root()->firstChild);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Parse_Ours)->Unit(benchmark::kMillisecond);

void BM_Write_Ours(benchmark::State& state) {
  const std::string& text = Document();
  XmlDocument doc;
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  ErrorInfo errors;
  if (doc.Parse(errors) != 0) state.SkipWithError("parse failed");
  int64_t written = 0;
  static TextBuffer out;
  for (auto _ : state) {
    out.Clear();
    doc.WriteTo(out, 1);
    written = out.GetLength();
    benchmark::DoNotOptimize(out.GetChars());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);

#ifdef ZQ_HAVE_PUGIXML
void BM_Parse_Pugixml(benchmark::State& state) {
  const std::string& text = Document();
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.first_child().internal_object());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Parse_Pugixml)->Unit(benchmark::kMillisecond);

class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

void BM_Write_Pugixml(benchmark::State& state) {
  const std::string& text = Document();
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) state.SkipWithError("parse failed");
  int64_t written = 0;
  static StringWriter writer;
  for (auto _ : state) {
    writer.text.clear();
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    written = static_cast<int64_t>(writer.text.size());
    benchmark::DoNotOptimize(writer.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}
BENCHMARK(BM_Write_Pugixml)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
