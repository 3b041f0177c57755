// MD5 throughput of our digest and OpenSSL's over the same 64 MiB buffer,
// one-shot and fed in 64 KiB pieces (the way files are digested while they
// are read).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/services/MD5.h"

#ifdef ZQ_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// Measures how fast one shared random buffer is digested, by our MD5 and, where OpenSSL is built
// in, by its EVP calls. Every benchmark fetches the buffer before its timed loop, so generating it
// is not counted. Each side has a one-shot run and a piecewise run, and all report bytes per
// second over the same size.
constexpr size_t kBufferSize = size_t{64} << 20;
constexpr size_t kPiece = size_t{64} << 10;

const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> bytes(kBufferSize);
    std::mt19937_64 gen(20240229);
    for (size_t i = 0; i < bytes.size(); i += 8) {
      uint64_t v = gen();
      // Writes eight bytes at a time with no tail handling, so kBufferSize must stay a multiple of
      // 8.
      std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
  }();
  return buffer;
}

void BM_Md5_Ours(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Buffer();
  for (auto _ : state) {
    uint8_t digest[16];
    Md5OfBuffer(digest, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5_Ours)->Unit(benchmark::kMillisecond);

void BM_Md5_OursPieces(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Buffer();
  for (auto _ : state) {
    Md5Context context;
    // Each update takes a full kPiece, 1,024 of them for 64 MiB. A buffer size that is not a
    // multiple of kPiece would make the last update read past the end.
    for (size_t at = 0; at < bytes.size(); at += kPiece) Md5Update(context, bytes.data() + at, kPiece);
    uint8_t digest[16];
    Md5Final(context, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5_OursPieces)->Unit(benchmark::kMillisecond);

#ifdef ZQ_HAVE_OPENSSL
void BM_Md5_OpenSsl(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Buffer();
  for (auto _ : state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5_OpenSsl)->Unit(benchmark::kMillisecond);

void BM_Md5_OpenSslPieces(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Buffer();
  // One context serves all rounds: EVP_DigestInit_ex resets it at the start of each, so its
  // allocation stays outside the timing.
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  for (auto _ : state) {
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    for (size_t at = 0; at < bytes.size(); at += kPiece) EVP_DigestUpdate(context, bytes.data() + at, kPiece);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5_OpenSslPieces)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
