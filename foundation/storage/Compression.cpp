#include "foundation/storage/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "foundation/services/WorkerPool.h"
#include "platform/Errors.h"
#include "platform/ThreadPriority.h"

// zlib is the program's named dependency for deflate; this file is the only
// one that calls it, so the rest of the program deals in the error numbers
// and the small stream object declared in the header.

namespace {

constexpr size_t kMaxChunk = UINT_MAX;

uint32_t ErrorOfZlib(int rc) {
  switch (rc) {
    case Z_OK:
    case Z_STREAM_END:
      return err::Success;
    case Z_BUF_ERROR:
      return err::InsufficientBuffer;
    case Z_MEM_ERROR:
      return err::OutOfMemory;
    case Z_DATA_ERROR:
    case Z_NEED_DICT:
      return err::InvalidData;
    default:
      return kErrorInternal;
  }
}

}  // namespace

bool CompressBuffer(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) {
  if (!destinationLength || !destination) return false;
  if (!source && sourceLength != 0) return false;
  static const Bytef kNothing = 0;
  uLongf room = static_cast<uLongf>(*destinationLength);
  int rc = ::compress(static_cast<Bytef*>(destination), &room,
                      source ? static_cast<const Bytef*>(source) : &kNothing, static_cast<uLong>(sourceLength));
  if (rc != Z_OK) return false;
  *destinationLength = static_cast<size_t>(room);
  return true;
}

bool DeflateRawBuffer(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) {
  if (!destinationLength || !destination) return false;
  if (!source && sourceLength != 0) return false;
  if (sourceLength > kMaxChunk || *destinationLength > kMaxChunk) return false;
  z_stream zs{};
  // The settings compress() uses, less the wrapper.
  if (::deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  static const Bytef kNothing = 0;
  zs.next_in = source ? const_cast<Bytef*>(static_cast<const Bytef*>(source)) : const_cast<Bytef*>(&kNothing);
  zs.avail_in = static_cast<uInt>(sourceLength);
  zs.next_out = static_cast<Bytef*>(destination);
  zs.avail_out = static_cast<uInt>(*destinationLength);
  const int rc = ::deflate(&zs, Z_FINISH);
  const size_t written = static_cast<size_t>(zs.total_out);
  ::deflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  *destinationLength = written;
  return true;
}

size_t CompressBufferBound(size_t sourceLength) { return static_cast<size_t>(::compressBound(sourceLength)); }

namespace {

// How far back deflate looks for a match: the dictionary a block is primed with.
constexpr size_t kDeflateWindow = size_t(32) << 10;
// deflateBound counts a stream that is finished, not the empty stored block
// (5 bytes) that a sync flush ends a block with, nor the bits it pads.
constexpr size_t kFlushRoom = 16;

// One block of a blocked stream, made by whichever thread took it; read by
// the caller once all have run.
struct DeflatedBlock {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  uint32_t crc = 0;
  bool ok = false;
};

size_t BlockLength(size_t sourceLength, size_t index) {
  return std::min(kDeflateBlockSize, sourceLength - index * kDeflateBlockSize);
}

// Deflates `length` bytes at `in`, primed with the `window` bytes before
// them; touches only those bytes and its own result.
void DeflateBytes(const uint8_t* in, size_t length, size_t window, bool last, DeflatedBlock& out) {
  out.crc = static_cast<uint32_t>(::crc32_z(0, in, length));
  z_stream zs{};
  if (::deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t room = static_cast<size_t>(::deflateBound(&zs, static_cast<uLong>(length))) + kFlushRoom;
  out.bytes.reset(new (std::nothrow) uint8_t[room]);
  if (out.bytes && (window == 0 || ::deflateSetDictionary(&zs, in - window, static_cast<uInt>(window)) == Z_OK)) {
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = out.bytes.get();
    zs.avail_out = static_cast<uInt>(room);
    const int rc = ::deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush is complete only when it left room unused.
    out.ok = zs.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_out > 0);
    out.size = room - zs.avail_out;
  }
  ::deflateEnd(&zs);
}

// Block `index` of `blocks` of the source.
void DeflateBlock(const uint8_t* source, size_t sourceLength, size_t index, size_t blocks, DeflatedBlock& out) {
  const size_t start = index * kDeflateBlockSize;
  DeflateBytes(source + start, BlockLength(sourceLength, index), std::min(kDeflateWindow, start), index + 1 == blocks,
               out);
}

// The blocks' data one after the other at `destination`, and the CRC-32 of
// the whole source; false when one failed or the room is too small.
bool JoinBlocks(const DeflatedBlock* out, size_t blocks, size_t sourceLength, void* destination,
                size_t* destinationLength, uint32_t* crc) {
  size_t total = 0;
  uint32_t whole = 0;
  for (size_t i = 0; i < blocks; ++i) {
    if (!out[i].ok) return false;
    total += out[i].size;
    whole = static_cast<uint32_t>(::crc32_combine(whole, out[i].crc, static_cast<z_off_t>(BlockLength(sourceLength, i))));
  }
  if (total > *destinationLength) return false;
  auto* at = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < blocks; ++i) {
    std::memcpy(at, out[i].bytes.get(), out[i].size);
    at += out[i].size;
  }
  *destinationLength = total;
  *crc = whole;
  return true;
}

// Deflates every block `out` does not hold yet, on the shared workers with
// the calling thread or on the calling thread alone, then joins them all.
bool DeflateRestAndJoin(const uint8_t* in, size_t sourceLength, size_t blocks, DeflatedBlock* out,
                        DeflateWorkers workers, void* destination, size_t* destinationLength, uint32_t* crc) {
  try {
    std::vector<size_t> missing;
    missing.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i)
      if (!out[i].ok) missing.push_back(i);
    const auto deflateOne = [&](size_t k) { DeflateBlock(in, sourceLength, missing[k], blocks, out[missing[k]]); };
    // The shared pool starts on first use: that may run out of memory too.
    WorkerPool* pool = workers == DeflateWorkers::kShared ? WorkerPool::Shared() : nullptr;
    if (pool) {
      pool->RunEach(missing.size(), deflateOne);
    } else {
      for (size_t k = 0; k < missing.size(); ++k) deflateOne(k);
    }
  } catch (const std::bad_alloc&) {
    return false;  // the job could not be handed over
  }
  return JoinBlocks(out, blocks, sourceLength, destination, destinationLength, crc);
}

}  // namespace

size_t DeflateRawBound(size_t sourceLength) {
  return CompressBufferBound(sourceLength) + (sourceLength / kDeflateBlockSize + 1) * kFlushRoom * 2;
}

bool DeflateRawWithCrc(const void* source, size_t sourceLength, void* destination, size_t* destinationLength,
                       uint32_t* crc, DeflateWorkers workers) {
  if (!destinationLength || !destination || !crc) return false;
  if (!source && sourceLength != 0) return false;
  if (sourceLength < kDeflateBlocksFrom) {
    if (!DeflateRawBuffer(source, sourceLength, destination, destinationLength)) return false;
    *crc = Crc32Update(source, sourceLength);
    return true;
  }
  const auto* in = static_cast<const uint8_t*>(source);
  const size_t blocks = (sourceLength + kDeflateBlockSize - 1) / kDeflateBlockSize;
  std::unique_ptr<DeflatedBlock[]> out(new (std::nothrow) DeflatedBlock[blocks]);
  if (!out) return false;
  return DeflateRestAndJoin(in, sourceLength, blocks, out.get(), workers, destination, destinationLength, crc);
}

struct BlockDeflateStream::State {
  // Block i of the buffer as offered: the window before it, then the block.
  struct Job {
    std::unique_ptr<uint8_t[]> bytes;
    size_t window = 0;
    DeflatedBlock result;
    bool done = false;  // set by the packer; read once it has ended
  };

  std::mutex mutex;
  std::condition_variable wake;
  // Appended by the caller only, under the mutex; a job does not move.
  std::vector<std::unique_ptr<Job>> jobs;
  size_t next = 0;  // the packer's next job (under the mutex)
  bool stopping = false;
  bool failed = false;  // no more head start (memory, or no thread)
  std::thread packer;

  void Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || next < jobs.size(); });
      if (stopping) return;
      Job& job = *jobs[next++];
      lock.unlock();
      DeflateBytes(job.bytes.get() + job.window, kDeflateBlockSize, job.window, false, job.result);
      lock.lock();
      job.done = true;
    }
  }

  void Stop() noexcept {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (packer.joinable()) packer.join();
  }
};

BlockDeflateStream::BlockDeflateStream() {
  // With one processor the packer would only take turns with the writer.
  if (UsableProcessorCount() > 1) m_state.reset(new (std::nothrow) State);
}

BlockDeflateStream::~BlockDeflateStream() {
  if (m_state) m_state->Stop();
}

void BlockDeflateStream::Offer(const void* written, size_t length) noexcept {
  State* state = m_state.get();
  // A buffer this short may yet end in one piece.
  if (!state || state->failed || state->stopping || !written || length < kDeflateBlocksFrom) return;
  const auto* bytes = static_cast<const uint8_t*>(written);
  // Block i is complete and not the last once a byte follows it.
  for (size_t i = state->jobs.size(); (i + 1) * kDeflateBlockSize < length; ++i) {
    auto job = std::unique_ptr<State::Job>(new (std::nothrow) State::Job);
    const size_t start = i * kDeflateBlockSize;
    if (job) {
      job->window = std::min(kDeflateWindow, start);
      job->bytes.reset(new (std::nothrow) uint8_t[job->window + kDeflateBlockSize]);
    }
    if (!job || !job->bytes) {
      state->failed = true;
      return;
    }
    std::memcpy(job->bytes.get(), bytes + start - job->window, job->window + kDeflateBlockSize);
    try {
      {
        std::lock_guard lock(state->mutex);
        state->jobs.push_back(std::move(job));
      }
      if (!state->packer.joinable()) state->packer = std::thread([state] { state->Loop(); });
    } catch (...) {  // no room for the job, or no thread: Finish makes the blocks
      state->failed = true;
      return;
    }
    state->wake.notify_one();
  }
}

bool BlockDeflateStream::Finish(const void* source, size_t sourceLength, void* destination,
                                size_t* destinationLength, uint32_t* crc, DeflateWorkers workers) {
  if (m_state) m_state->Stop();
  if (!m_state || m_state->jobs.empty() || sourceLength < kDeflateBlocksFrom || !source)
    return DeflateRawWithCrc(source, sourceLength, destination, destinationLength, crc, workers);
  if (!destinationLength || !destination || !crc) return false;
  const auto* in = static_cast<const uint8_t*>(source);
  const size_t blocks = (sourceLength + kDeflateBlockSize - 1) / kDeflateBlockSize;
  std::unique_ptr<DeflatedBlock[]> out(new (std::nothrow) DeflatedBlock[blocks]);
  if (!out) return false;
  for (size_t i = 0; i < blocks && i < m_state->jobs.size(); ++i) {
    State::Job& job = *m_state->jobs[i];
    // A block deflated early counts only as the buffer now holds it, and
    // never as the last one (that one ends the stream).
    const size_t start = i * kDeflateBlockSize;
    if (job.done && job.result.ok && i + 1 < blocks && start + kDeflateBlockSize <= sourceLength &&
        std::memcmp(job.bytes.get(), in + start - job.window, job.window + kDeflateBlockSize) == 0)
      out[i] = std::move(job.result);
  }
  m_state->jobs.clear();
  return DeflateRestAndJoin(in, sourceLength, blocks, out.get(), workers, destination, destinationLength, crc);
}

namespace {

// Blocks deflated side by side in one batch of a DeflateWriter: enough to
// keep the workers busy, few enough that a batch is a few megabytes.
constexpr size_t kWriterBatchBlocks = 16;
static_assert(kWriterBatchBlocks * kDeflateBlockSize >= kDeflateBlocksFrom,
              "a batch goes out only once the text is known to be blocked");
constexpr size_t kWriterRoom = kDeflateWindow + (kWriterBatchBlocks + 1) * kDeflateBlockSize;

}  // namespace

// A batch of blocks and the window before them, deflated together, on a
// thread of its own or the caller's.
struct DeflateWriter::Batch {
  std::unique_ptr<uint8_t[]> bytes;  // the window, then the blocks
  size_t window = 0;
  size_t held = 0;  // bytes of the blocks
  size_t blocks = 0;
  bool last = false;  // the last block ends the stream
  std::unique_ptr<DeflatedBlock[]> out;
  std::thread runner;

  ~Batch() {
    if (runner.joinable()) runner.join();
  }
  size_t Length(size_t i) const { return std::min(kDeflateBlockSize, held - i * kDeflateBlockSize); }
  // Every block; one that could not be made stays not ok.
  void Run(DeflateWorkers workers) noexcept {
    const uint8_t* first = bytes.get() + window;
    const auto deflateOne = [&](size_t i) {
      DeflateBytes(first + i * kDeflateBlockSize, Length(i), i == 0 ? window : kDeflateWindow,
                   last && i + 1 == blocks, out[i]);
    };
    try {
      WorkerPool* pool = workers == DeflateWorkers::kShared ? WorkerPool::Shared() : nullptr;
      if (pool) {
        pool->RunEach(blocks, deflateOne);
      } else {
        for (size_t i = 0; i < blocks; ++i) deflateOne(i);
      }
    } catch (...) {  // the job could not be handed over: its blocks fail
    }
  }
};

DeflateWriter::DeflateWriter(DeflateOutput& out, DeflateWorkers workers) : m_output(out), m_workers(workers) {}

DeflateWriter::~DeflateWriter() = default;

bool DeflateWriter::Write(const void* data, size_t size) {
  if (m_failed || m_finished) return false;
  if (!data && size) return false;
  if (!m_pending) {
    m_pending.reset(new (std::nothrow) uint8_t[kWriterRoom]);
    if (!m_pending) return !(m_failed = true);
  }
  const auto* in = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t take = std::min(size, kWriterRoom - m_window - m_held);
    std::memcpy(m_pending.get() + m_window + m_held, in, take);
    m_held += take;
    m_in += take;
    in += take;
    size -= take;
    // A full batch goes once a byte follows it: none of its blocks is the last.
    if (m_held > kWriterBatchBlocks * kDeflateBlockSize && !StartBatch()) return false;
  }
  return true;
}

bool DeflateWriter::StartBatch() {
  auto batch = std::unique_ptr<Batch>(new (std::nothrow) Batch);
  std::unique_ptr<uint8_t[]> next(new (std::nothrow) uint8_t[kWriterRoom]);
  if (batch) batch->out.reset(new (std::nothrow) DeflatedBlock[kWriterBatchBlocks]);
  if (!batch || !next || !batch->out) return !(m_failed = true);
  // The next block is primed with the 32 KB before it.
  const size_t used = kWriterBatchBlocks * kDeflateBlockSize;
  std::memcpy(next.get(), m_pending.get() + m_window + used - kDeflateWindow, kDeflateWindow + (m_held - used));
  batch->bytes = std::move(m_pending);
  batch->window = m_window;
  batch->held = used;
  batch->blocks = kWriterBatchBlocks;
  m_pending = std::move(next);
  m_window = kDeflateWindow;
  m_held -= used;
  m_started = true;
  // The batch before this one goes out first.
  if (!EmitInFlight()) return false;
  if (m_workers == DeflateWorkers::kShared) {
    try {
      Batch* running = batch.get();
      batch->runner = std::thread([running] { running->Run(DeflateWorkers::kShared); });
    } catch (...) {  // no thread: the caller deflates it
      batch->Run(m_workers);
    }
  } else {
    batch->Run(m_workers);
  }
  m_inFlight = std::move(batch);
  return true;
}

bool DeflateWriter::Emit(const Batch& batch) {
  for (size_t i = 0; i < batch.blocks; ++i) {
    const DeflatedBlock& block = batch.out[i];
    if (!block.ok || !m_output.Put(block.bytes.get(), block.size)) return false;
    m_out += block.size;
    m_crc = static_cast<uint32_t>(::crc32_combine(m_crc, block.crc, static_cast<z_off_t>(batch.Length(i))));
  }
  return true;
}

bool DeflateWriter::EmitInFlight() {
  if (!m_inFlight) return true;
  if (m_inFlight->runner.joinable()) m_inFlight->runner.join();
  const bool ok = Emit(*m_inFlight);
  m_inFlight.reset();
  return ok || !(m_failed = true);
}

bool DeflateWriter::Finish(uint32_t* crc) {
  if (m_failed || m_finished || !crc) return false;
  m_finished = true;
  if (!m_started && m_held < kDeflateBlocksFrom) {
    // A short text is one piece, as DeflateRawWithCrc makes it.
    static const uint8_t kNothing = 0;
    const uint8_t* in = m_pending ? m_pending.get() : &kNothing;
    size_t room = DeflateRawBound(m_held);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[room]);
    if (!bytes || !DeflateRawBuffer(in, m_held, bytes.get(), &room) || !m_output.Put(bytes.get(), room)) {
      m_failed = true;
      return false;
    }
    m_out += room;
    *crc = Crc32Update(in, m_held);
    return true;
  }
  if (!EmitInFlight()) return false;
  // The rest, its last block ending the stream, deflated now.
  Batch rest;
  rest.blocks = (m_held + kDeflateBlockSize - 1) / kDeflateBlockSize;
  rest.out.reset(new (std::nothrow) DeflatedBlock[std::max<size_t>(rest.blocks, 1)]);
  if (!rest.out) return !(m_failed = true);
  rest.bytes = std::move(m_pending);
  rest.window = m_window;
  rest.held = m_held;
  rest.last = true;
  rest.Run(m_workers);
  if (!Emit(rest)) return !(m_failed = true);
  *crc = m_crc;
  return true;
}

uint32_t UncompressBuffer(void* destination, size_t* destinationLength, const void* source, size_t sourceLength) {
  if (!destinationLength) return err::InvalidParameter;
  if (!source || sourceLength == 0) return err::InvalidData;
  uint8_t scratch = 0;
  // zlib refuses a null output even when no room is asked for.
  Bytef* out = destination ? static_cast<Bytef*>(destination) : &scratch;
  uLongf room = destination ? static_cast<uLongf>(*destinationLength) : 0;
  uLong used = static_cast<uLong>(sourceLength);
  int rc = ::uncompress2(out, &room, static_cast<const Bytef*>(source), &used);
  if (rc != Z_OK) return ErrorOfZlib(rc);
  *destinationLength = static_cast<size_t>(room);
  return err::Success;
}

uint32_t Crc32Continue(uint32_t crc, const void* data, size_t length) {
  const auto* p = static_cast<const Bytef*>(data);
  uLong value = crc;
  if (!p) return crc;
  // crc32_z takes a size_t length; no piecing needed.
  value = ::crc32_z(value, p, length);
  return static_cast<uint32_t>(value);
}

uint32_t Crc32Update(const void* data, size_t length) { return Crc32Continue(0, data, length); }

uint32_t InflateRaw(void* out, size_t outLength, const void* in, size_t inLength, size_t* consumed) {
  if (consumed) *consumed = 0;
  if (outLength > kMaxChunk || inLength > kMaxChunk) return err::InvalidData;
  if (!in && inLength != 0) return err::InvalidData;
  z_stream zs{};
  int rc = ::inflateInit2(&zs, -MAX_WBITS);
  if (rc != Z_OK) return rc == Z_MEM_ERROR ? err::OutOfMemory : kErrorInternal;
  static const Bytef kNoInput = 0;
  uint8_t scratch = 0;
  zs.next_in = in ? const_cast<Bytef*>(static_cast<const Bytef*>(in)) : const_cast<Bytef*>(&kNoInput);
  zs.avail_in = static_cast<uInt>(inLength);
  zs.next_out = outLength ? static_cast<Bytef*>(out) : &scratch;
  zs.avail_out = static_cast<uInt>(outLength);
  rc = ::inflate(&zs, Z_FINISH);
  if (rc != Z_STREAM_END && zs.avail_out == 0 && rc != Z_DATA_ERROR && rc != Z_MEM_ERROR) {
    // The room is full but the stream has not said it ended: one more byte
    // of room tells an end code still to be read from data that goes on.
    zs.next_out = &scratch;
    zs.avail_out = 1;
    rc = ::inflate(&zs, Z_FINISH);
    if (zs.avail_out == 0) rc = Z_DATA_ERROR;  // longer than stated
  }
  uint32_t result = err::Success;
  if (rc == Z_MEM_ERROR) result = err::OutOfMemory;
  else if (rc != Z_STREAM_END || zs.total_out != outLength) result = err::InvalidData;
  if (consumed) *consumed = static_cast<size_t>(zs.total_in);
  ::inflateEnd(&zs);
  return result;
}

// ------------------------------------------------------------ InflateStream

struct InflateStream::State {
  z_stream zs{};
};

InflateStream::InflateStream() noexcept = default;

InflateStream::~InflateStream() { Close(); }

void InflateStream::Close() noexcept {
  if (!m_stream) return;
  ::inflateEnd(&m_stream->zs);
  delete m_stream;
  m_stream = nullptr;
}

bool InflateStream::Open(int windowBits) {
  Close();
  auto* state = new (std::nothrow) State;
  if (!state) return false;
  if (::inflateInit2(&state->zs, windowBits) != Z_OK) {
    delete state;
    return false;
  }
  m_stream = state;
  m_windowBits = windowBits;
  return true;
}

bool InflateStream::Reset() {
  if (!m_stream) return Open(m_windowBits);
  return ::inflateReset(&m_stream->zs) == Z_OK;
}

uint64_t InflateStream::TotalOut() const noexcept { return m_stream ? m_stream->zs.total_out : 0; }

InflateStream::Status InflateStream::Inflate(const uint8_t** in, size_t* inLength, uint8_t* out, size_t outRoom,
                                             size_t* produced) {
  *produced = 0;
  if (!m_stream) return kDamaged;
  z_stream& zs = m_stream->zs;
  uint8_t scratch = 0;
  for (;;) {
    uInt inChunk = static_cast<uInt>(std::min(*inLength, kMaxChunk));
    uInt outChunk = static_cast<uInt>(std::min(outRoom - *produced, kMaxChunk));
    zs.next_in = const_cast<Bytef*>(*in ? *in : &scratch);
    zs.avail_in = inChunk;
    zs.next_out = outChunk ? out + *produced : &scratch;
    zs.avail_out = outChunk;
    int rc = ::inflate(&zs, Z_SYNC_FLUSH);
    size_t took = inChunk - zs.avail_in;
    size_t gave = outChunk - zs.avail_out;
    *in += took;
    *inLength -= took;
    *produced += gave;
    if (rc == Z_STREAM_END) return kEnded;
    if (rc == Z_MEM_ERROR) return kNoMemory;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return kDamaged;
    // Z_BUF_ERROR only says that no progress was possible: input or room ran
    // out, which the caller sees in the counts.
    if (*inLength == 0 || *produced == outRoom || (took == 0 && gave == 0)) return kMore;
  }
}
