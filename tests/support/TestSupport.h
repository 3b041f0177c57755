#pragma once
// Small helpers shared by the tests: a private temporary folder per test,
// whole-file reads and writes, and running an independent command-line tool
// (unzip, python3, xmllint, md5sum...) to check our formats.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace testsupport {

// A fresh folder that is removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir() {
    std::filesystem::path base = ZQ_TEST_TMP_DIR;
    std::filesystem::create_directories(base);
    std::string pattern = (base / "zq-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Path of a file in tests/data.
inline std::string DataPath(const std::string& name) { return std::string(ZQ_TEST_DATA_DIR) + "/" + name; }

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output only
};

// Runs a shell command and captures its standard output.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Deterministic pseudo-random bytes for round-trip tests.
inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// A name and a number after it ("k12"), as tests name their keys and files.
// Built by appending: "k" + std::to_string(i) inlines an insert at the
// front of the number's string in which GCC 12 at -O3 sees a false overflow.
inline std::string Numbered(std::string name, long long number) {
  name += std::to_string(number);
  return name;
}

// Quotes a text for the shell.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace testsupport
