#pragma once
// Deflate for the whole program: whole-buffer compression (the binary object
// archive, stored blocks; large package entries in blocks on worker
// threads), the CRC-32 of ZIP and gzip, raw inflation of
// package entries and a streaming inflater for downloaded bodies. zlib is
// the named dependency; its calls are made in Compression.cpp only, so that
// the package, gzip and archive code never sees a z_stream.
//
// Errors are the program's numbers (platform/Errors.h): 0 success, 122 room
// too small, 14 out of memory, 13 invalid data, 1359 any other failure.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Errors.h"

// ERROR_INTERNAL_ERROR: a failure of the compressor that is none of the above.
inline constexpr uint32_t kErrorInternal = err::InternalError;

// The most that inflating one body (a gzip answer, an archive's block) may
// produce. A few bytes of deflate data can claim gigabytes; nothing is
// allocated beyond this, whatever a header says. (Text buffers hold at most
// 2 GiB - 1.) Package entries have limits of their own (ZipPackage.h).
inline constexpr size_t kMaxInflatedBody = size_t(1) << 30;

// zlib's compress at the default level: `source` becomes a zlib stream (2-byte
// header, deflate data, Adler-32) at `destination`. *destinationLength gives
// the room and receives the size written. False when the room is too small
// or zlib fails (the length is then unspecified).
bool CompressBuffer(const void* source, size_t sourceLength, void* destination, size_t* destinationLength);

// The same deflate data without the zlib header and Adler-32 (what a ZIP
// entry holds), at the same default level: nothing is computed that the
// caller throws away. Same room, length and failure rules as CompressBuffer;
// the room CompressBufferBound gives always suffices.
bool DeflateRawBuffer(const void* source, size_t sourceLength, void* destination, size_t* destinationLength);

// The room CompressBuffer needs at most for `sourceLength` bytes.
size_t CompressBufferBound(size_t sourceLength);

// Who deflates the blocks of a large buffer: the shared workers with the
// calling thread (WorkerPool::Shared), or the calling thread alone. Both
// give the same bytes; the choice only changes the time it takes.
enum class DeflateWorkers { kShared, kCallerOnly };

// Large buffers are deflated in blocks of this size, from this size on.
inline constexpr size_t kDeflateBlockSize = size_t(128) << 10;
inline constexpr size_t kDeflateBlocksFrom = 4 * kDeflateBlockSize;

// Raw deflate data at the default level, as DeflateRawBuffer, with the
// CRC-32 of the source in *crc. Below kDeflateBlocksFrom bytes the data is
// DeflateRawBuffer's, made on the calling thread. From there on the source
// is cut into blocks of kDeflateBlockSize (the last may be shorter), deflated
// side by side: each block is primed with the 32 KB before it as its
// dictionary, so that matches reach back across the cut as in one stream,
// and all but the last end with a flush to a byte boundary, the last with
// the end of the stream; their concatenation is one deflate stream that
// any inflater reads. Its bytes depend only on the source, never on the
// threads that made it, and its size stays close to the one-piece stream's
// (a flush costs a few bytes, a block's fresh codes a few more).
// False when the room (*destinationLength; DeflateRawBound always
// suffices) is too small, memory runs out or zlib fails: nothing is then
// written past the room, whose bytes, *destinationLength and *crc are
// unspecified.
bool DeflateRawWithCrc(const void* source, size_t sourceLength, void* destination, size_t* destinationLength,
                       uint32_t* crc, DeflateWorkers workers = DeflateWorkers::kShared);

// The room DeflateRawWithCrc needs at most for `sourceLength` bytes.
size_t DeflateRawBound(size_t sourceLength);

// DeflateRawWithCrc for a buffer that is still being written (a document's
// text while it is made): the writer offers what it has written so far,
// and each block that is complete, and not the last, is copied with the
// 32 KB before it to a packer thread that deflates it meanwhile. Finish
// takes the whole buffer and gives exactly the bytes DeflateRawWithCrc
// gives for it: a block deflated early is used only when its copy still
// matches the buffer, every other block is made then. Offers are only a
// head start: none at all, a shorter buffer than offered or other bytes
// give the right result too. One thread uses an object; the packer sees
// only its copies (never the buffer, which may move while it grows). With
// one processor nothing is done early.
class BlockDeflateStream {
 public:
  BlockDeflateStream();
  // Stops the packer; a stream never finished leaves nothing behind.
  ~BlockDeflateStream();
  BlockDeflateStream(const BlockDeflateStream&) = delete;
  BlockDeflateStream& operator=(const BlockDeflateStream&) = delete;

  // The `length` bytes written so far at `written` (the same buffer each
  // time, grown). Running out of memory only ends the head start.
  void Offer(const void* written, size_t length) noexcept;
  // As DeflateRawWithCrc for the whole source; once per stream.
  bool Finish(const void* source, size_t sourceLength, void* destination, size_t* destinationLength, uint32_t* crc,
              DeflateWorkers workers = DeflateWorkers::kShared);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Where a deflate stream's bytes go, in order; false stops the stream (a
// full disk, no memory).
class DeflateOutput {
 public:
  virtual ~DeflateOutput() = default;
  virtual bool Put(const void* data, size_t size) = 0;
};

// DeflateRawWithCrc of a text that is handed over in pieces and never held
// whole: the pieces are gathered into blocks of kDeflateBlockSize, a batch
// of complete blocks (not the last: a byte must follow it) is deflated side
// by side (with kShared on the workers, while the caller goes on writing
// the next batch; with kCallerOnly on the calling thread, before Write
// returns) and passed on in order, and only the 32 KB before the next block
// is kept. The bytes passed on are exactly those DeflateRawWithCrc gives for
// the whole text, whatever the cut of the pieces; what is held at any time
// is two batches of blocks and their deflated data, never the whole. The
// output is called on the writer's thread only.
class DeflateWriter {
 public:
  explicit DeflateWriter(DeflateOutput& out, DeflateWorkers workers = DeflateWorkers::kShared);
  ~DeflateWriter();
  DeflateWriter(const DeflateWriter&) = delete;
  DeflateWriter& operator=(const DeflateWriter&) = delete;

  // False once the output refused bytes, memory ran out or zlib failed;
  // every later call is then false too.
  bool Write(const void* data, size_t size);
  // Ends the stream; once. *crc receives the CRC-32 of everything written.
  bool Finish(uint32_t* crc);
  uint64_t BytesIn() const noexcept { return m_in; }
  uint64_t BytesOut() const noexcept { return m_out; }

 private:
  struct Batch;
  bool StartBatch();
  bool EmitInFlight();
  bool Emit(const Batch& batch);

  DeflateOutput& m_output;
  DeflateWorkers m_workers;
  std::unique_ptr<Batch> m_inFlight;     // the batch being deflated, not yet passed on
  std::unique_ptr<uint8_t[]> m_pending;  // the window, then the blocks not yet deflated
  size_t m_window = 0;                   // bytes of m_pending before the first block
  size_t m_held = 0;                     // bytes of m_pending after the window
  uint64_t m_in = 0;
  uint64_t m_out = 0;
  uint32_t m_crc = 0;
  bool m_started = false;  // a batch went out: the text is a blocked stream
  bool m_failed = false;
  bool m_finished = false;
};

// zlib's uncompress: the zlib stream at `source` inflated into `destination`,
// whose room *destinationLength gives and which receives the size produced.
// 0, or 122 when the room is too small, 14 out of memory, 13 damaged or cut
// data, 1359 anything else.
uint32_t UncompressBuffer(void* destination, size_t* destinationLength, const void* source, size_t sourceLength);

// The standard reflected CRC-32 (polynomial 0xEDB88320, initial value all
// ones, final complement) of a byte block, as ZIP and gzip store it. Each
// call starts anew: Crc32Update("123456789", 9) is 0xCBF43926.
uint32_t Crc32Update(const void* data, size_t length);
// The CRC-32 continued over more bytes: Crc32Continue(Crc32Update(a), b) is
// the CRC of a followed by b; Crc32Continue(0, a) equals Crc32Update(a).
uint32_t Crc32Continue(uint32_t crc, const void* data, size_t length);

// Raw deflate data (no wrapper) inflated into exactly `outLength` bytes. The
// stream must end, having produced exactly `outLength` bytes, within the
// `inLength` input bytes; *consumed (when given) receives the input bytes it
// took. 0, or 13 for damaged data, a stream that ends early or late, or one
// that is cut off; 14 out of memory.
uint32_t InflateRaw(void* out, size_t outLength, const void* in, size_t inLength, size_t* consumed = nullptr);

// An inflate stream fed in pieces. Opened with window bits 47 by default, so
// that a zlib or a gzip wrapper is recognised by its first bytes; -15 reads
// raw deflate data.
class InflateStream {
 public:
  enum Status : int {
    kMore = 0,      // all input taken or the output room is full; not ended
    kEnded = 1,     // the stream ended; input after its end is left unread
    kDamaged = -1,  // the data is not a valid stream (or not of the wrapper)
    kNoMemory = -2,
  };

  InflateStream() noexcept;
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // (Re)opens the stream; false when zlib could not be set up.
  bool Open(int windowBits = 47);
  // Starts a new stream with the same window bits (a following gzip member).
  bool Reset();
  void Close() noexcept;
  bool IsOpen() const noexcept { return m_stream != nullptr; }

  // Inflates from *in (advanced past what was read, *inLength reduced) into
  // at most outRoom bytes at out (*produced receives the count), flushing
  // what it can (Z_SYNC_FLUSH).
  Status Inflate(const uint8_t** in, size_t* inLength, uint8_t* out, size_t outRoom, size_t* produced);

  // Bytes inflated since the stream was (re)opened.
  uint64_t TotalOut() const noexcept;

 private:
  struct State;
  State* m_stream = nullptr;
  int m_windowBits = 47;
};
