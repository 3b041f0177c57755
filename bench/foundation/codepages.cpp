// Decoding 10 MB of national text to UTF-8: ConvertToUtf8 beside glibc's
// iconv command on the same file, for Windows-1252, Shift-JIS (932) and GBK
// (936). Each run reports our time, iconv's (the whole command, reading the
// file and writing to /dev/null) and their ratio: above 1, we are faster.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "foundation/text/CodePages.h"
#include "foundation/text/TextBuffer.h"

namespace {

constexpr size_t kTextSize = size_t{10} << 20;

struct Page {
  uint32_t codePage;
  const char* iconvName;
};

// Text as people write it: words of ASCII letters with the page's own
// characters among them (accented letters for 1252, kana and ideographs for
// the double-byte pages), spaces and line breaks.
std::u16string SampleText(uint32_t codePage, size_t units) {
  std::mt19937 random(codePage);
  std::u16string text;
  text.reserve(units + 16);
  const std::u16string latin = u"\u00E9\u00E8\u00E0\u00FC\u00F6\u00E7\u00F1\u00DF";
  while (text.size() < units) {
    const unsigned kind = random() % 10;
    for (unsigned n = 2 + random() % 7; n > 0; --n) {
      if (codePage == 1252) {
        text.push_back(kind < 8 ? static_cast<char16_t>(u'a' + random() % 26) : latin[random() % latin.size()]);
      } else if (kind < 3) {
        text.push_back(static_cast<char16_t>(u'a' + random() % 26));
      } else if (codePage == 932 && kind < 6) {
        text.push_back(static_cast<char16_t>(0x3041 + random() % 83));  // hiragana
      } else {
        text.push_back(static_cast<char16_t>(0x4E00 + random() % 3000));  // common ideographs
      }
    }
    text.push_back(random() % 12 ? u' ' : u'\n');
  }
  return text;
}

// The page's text file, made once.
// The files made, removed when the run ends.
struct SampleFiles {
  std::map<uint32_t, std::string> paths;
  ~SampleFiles() {
    for (const auto& [page, path] : paths) std::remove(path.c_str());
  }
};

const std::string& SampleFile(uint32_t codePage) {
  static SampleFiles made;
  std::map<uint32_t, std::string>& files = made.paths;
  auto found = files.find(codePage);
  if (found != files.end()) return found->second;
  const std::u16string text = SampleText(codePage, kTextSize / (codePage == 1252 ? 1 : 2));
  TextBuffer encoded;
  EncodeText(encoded, codePage, text.data(), static_cast<int32_t>(text.size()));
  const std::string path = "/tmp/zq-bench-codepage-" + std::to_string(codePage) + "-" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary).write(encoded.GetChars(), encoded.GetLength());
  return files.emplace(codePage, path).first->second;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_DecodeToUtf8(benchmark::State& state, Page page) {
  const std::string& path = SampleFile(page.codePage);
  const std::string bytes = ReadAll(path);
  const std::string command = std::string("iconv -f ") + page.iconvName + " -t UTF-8 " + path + " > /dev/null";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    TextBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    const auto start = std::chrono::steady_clock::now();
    CharsetError error;
    const uint32_t result = ConvertToUtf8(buffer, nullptr, page.codePage, &error);
    const auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(result);
    if (std::system(command.c_str()) != 0) state.SkipWithError("iconv failed");
    const auto end = std::chrono::steady_clock::now();
    const double ourSeconds = std::chrono::duration<double>(middle - start).count();
    ours += ourSeconds;
    theirs += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(ourSeconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["iconv_ms"] = theirs / n * 1000;
  state.counters["iconv/ours"] = ours > 0 ? theirs / ours : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_DecodeToUtf8, cp1252, Page{1252, "CP1252"})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, cp932, Page{932, "CP932"})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, cp936, Page{936, "CP936"})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
