/*
 * Reads and writes OLE compound documents held in memory, using libgsf for the format. Reading
 * goes from Open or OpenFile to Take, which alone builds the library's objects; after that List
 * walks the tree and ReadStream descends one path a level at a time. Write works the other way: it
 * checks the paths, builds storages as streams need them, closes from the innermost outwards and
 * copies the finished bytes out. Both directions share SplitPath and IsValidName, so a name is
 * accepted or refused by the same rule. Failures come back as error codes, and library references
 * are held in Ref.
 */
#include "platform/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/Errors.h"
#include "platform/FileIO.h"

namespace compound {

namespace {

void InitialiseLibrary() {
  static std::once_flag once;
  // Threads that arrive together wait here until the one call of gsf_init has returned.
  std::call_once(once, [] { gsf_init(); });
}

// One reference of a library object, released when it goes.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  // Takes over the reference the caller already owns and adds none, so it suits pointers fresh
  // from a library call that returns a new reference.
  explicit Ref(T* object) noexcept : m_object(object) {}
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    // Self-assignment must do nothing: Reset would release the object and then keep the pointer to
    // it.
    if (this != &other) {
      Reset(other.m_object);
      other.m_object = nullptr;
    }
    return *this;
  }
  T* Get() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }
  // Gives up the held reference before adopting the new one, so it must not be passed the pointer
  // it already holds.
  void Reset(T* object = nullptr) noexcept {
    if (m_object) g_object_unref(m_object);
    m_object = object;
  }

 private:
  T* m_object = nullptr;
};

// The parts of a path, each a valid name; false for a malformed path.
bool SplitPath(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!IsValidName(part)) return false;
    parts.emplace_back(part);
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool IsStorage(GsfInput* input) {
  // The library reports a negative child count for something that cannot have children, so an
  // empty storage, with a count of 0, still counts as a storage.
  return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

// Appends in depth-first order, a storage ahead of its contents, with paths built from the prefix
// of the level above. A child the library cannot open or name is passed over and the walk goes on.
void ListInto(GsfInfile* storage, const std::string& prefix, std::vector<Entry>& out, int depth) {
  // Storages nest at most as deep as a hostile file makes them; the walk
  // stops well before the stack would.
  if (depth > 64) return;
  const int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    Ref<GsfInput> child(gsf_infile_child_by_index(storage, i));
    const char* name = gsf_infile_name_by_index(storage, i);
    if (!child || !name) continue;
    Entry entry;
    entry.path = prefix.empty() ? std::string(name) : prefix + "/" + name;
    entry.isStorage = IsStorage(child.Get());
    if (!entry.isStorage) {
      const gsf_off_t size = gsf_input_size(child.Get());
      entry.size = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    out.push_back(entry);
    if (entry.isStorage) ListInto(GSF_INFILE(child.Get()), entry.path, out, depth + 1);
  }
}

}  // namespace

bool HasSignature(const void* data, size_t size) noexcept {
  // The null and length tests come first, so the comparison stays inside the caller's bytes.
  return data && size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// Decodes the name as strict UTF-8 while counting its length in UTF-16 units, the measure
// kMaxNameUnits is compared with. For example, bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9,
// which is one unit.
bool IsValidName(std::string_view name) noexcept {
  if (name.empty()) return false;
  size_t units = 0;
  for (size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    uint32_t code = 0;
    size_t length = 0;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      length = 4;
    } else {
      return false;
    }
    // A sequence cut off by the end of the name is refused before its continuation bytes are read.
    if (i + length > name.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the smallest code that needs that many bytes. C0 AF decodes to
    // 0x2F in two bytes, below 0x80, so this overlong slash is refused.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code < 0x20 || code == 0x7F || code == '/' || code == '\\' || code == ':' || code == '!') return false;
    // Codes from 0x10000 up take a surrogate pair in UTF-16.
    units += code >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units <= kMaxNameUnits;
}

// ---------------------------------------------------------------------------
// Reading

struct Reader::Impl {
  std::vector<uint8_t> bytes;  // the library reads these in place
  Ref<GsfInput> input;
  Ref<GsfInfile> root;
};

Reader::Reader() = default;
Reader::~Reader() = default;

bool Reader::IsOpen() const noexcept { return m_impl != nullptr; }

uint32_t Reader::Open(const void* data, size_t size) {
  m_impl.reset();
  // Tested before the copy, so oversized or foreign data costs no allocation.
  if (!HasSignature(data, size) || size > kMaxFileSize) return err::InvalidData;
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return Take(std::move(bytes));
}

uint32_t Reader::Take(std::vector<uint8_t> bytes) {
  m_impl.reset();
  if (!HasSignature(bytes.data(), bytes.size()) || bytes.size() > kMaxFileSize) return err::InvalidData;
  InitialiseLibrary();
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  // FALSE leaves ownership of the buffer with bytes, which must not be resized while input exists.
  impl->input.Reset(gsf_input_memory_new(impl->bytes.data(), static_cast<gsf_off_t>(impl->bytes.size()), FALSE));
  if (!impl->input) return err::NotEnoughMemory;
  GError* error = nullptr;
  impl->root.Reset(gsf_infile_msole_new(impl->input.Get(), &error));
  if (error) g_error_free(error);
  if (!impl->root) return err::InvalidData;
  // Stored only once everything has opened, so a failed call leaves the reader closed.
  m_impl = std::move(impl);
  return err::Success;
}

uint32_t Reader::OpenFile(const char* nativePath) {
  m_impl.reset();
  fileio::FileHandle file;
  uint32_t error = fileio::OpenForReading(nativePath, file);
  if (error) return error;
  uint64_t size = 0;
  error = fileio::GetFileSize(file, size);
  if (error) return error;
  // The limit is applied before the buffer is allocated.
  if (size > kMaxFileSize) return err::InvalidData;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t got = 0;
  error = fileio::ReadAt(file, 0, bytes.data(), bytes.size(), got);
  if (error) return error;
  // Drops the unfilled tail if fewer bytes were read than the size promised.
  bytes.resize(got);
  return Take(std::move(bytes));
}

std::vector<Entry> Reader::List() const {
  std::vector<Entry> out;
  if (m_impl) ListInto(m_impl->root.Get(), std::string(), out, 0);
  return out;
}

// For "a/b", "a" must be a storage and "b" a stream. A stream in the middle of a path gives
// FileNotFound, while a storage at its end gives InvalidData. On an error return out is empty.
uint32_t Reader::ReadStream(std::string_view path, std::vector<uint8_t>& out, uint64_t limit) const {
  out.clear();
  if (!m_impl) return err::InvalidHandle;
  std::vector<std::string> parts;
  if (!SplitPath(path, parts)) return err::InvalidName;
  // Each level holds a reference of its own: a child keeps no reference to
  // the storage it came from that the caller could rely on.
  Ref<GsfInput> current;
  GsfInfile* storage = m_impl->root.Get();
  for (size_t i = 0; i < parts.size(); ++i) {
    Ref<GsfInput> child(gsf_infile_child_by_name(storage, parts[i].c_str()));
    if (!child) return err::FileNotFound;
    const bool isStorage = IsStorage(child.Get());
    if (i + 1 < parts.size()) {
      if (!isStorage) return err::FileNotFound;
      current = std::move(child);
      storage = GSF_INFILE(current.Get());
    } else {
      if (isStorage) return err::InvalidData;
      current = std::move(child);
    }
  }
  GsfInput* stream = current.Get();
  const gsf_off_t size = gsf_input_size(stream);
  if (size < 0) return err::InvalidData;
  // The size comes from the document, so it is held against both limits before memory is reserved
  // for it.
  if (static_cast<uint64_t>(size) > limit || static_cast<uint64_t>(size) > kMaxFileSize) return err::InsufficientBuffer;
  try {
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return err::NotEnoughMemory;
  }
  constexpr size_t kPiece = 64 * 1024;
  for (size_t done = 0; done < out.size();) {
    // A stream of 150000 bytes is read as 65536, 65536 and 18928.
    const size_t n = std::min(kPiece, out.size() - done);
    if (!gsf_input_read(stream, n, out.data() + done)) {
      out.clear();
      return err::InvalidData;
    }
    done += n;
  }
  return err::Success;
}

// ---------------------------------------------------------------------------
// Writing

uint32_t Write(const std::vector<StreamSource>& streams, std::vector<uint8_t>& out) {
  out.clear();
  // Every path is checked before anything is written.
  std::set<std::string> streamPaths;
  std::set<std::string> storagePaths;
  std::vector<std::string> parts;
  for (const StreamSource& source : streams) {
    // A null data pointer is accepted for an empty stream only.
    if (!SplitPath(source.path, parts) || (source.size && !source.data)) return err::InvalidName;
    if (!streamPaths.insert(source.path).second) return err::AlreadyExists;
    std::string prefix;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      // "a/b/c" adds "a" and then "a/b" to the storages.
      prefix += (i ? "/" : "") + parts[i];
      storagePaths.insert(prefix);
    }
  }
  for (const std::string& storage : storagePaths) {
    // One name cannot be both: streams "a" and "a/b" together are refused.
    if (streamPaths.count(storage)) return err::InvalidName;
  }

  InitialiseLibrary();
  Ref<GsfOutput> sink(gsf_output_memory_new());
  if (!sink) return err::GenFailure;
  Ref<GsfOutfile> root(gsf_outfile_msole_new(sink.Get()));
  if (!root) return err::GenFailure;
  bool failed = false;
  // Storages stay open until everything below them is written; they close
  // deepest first.
  std::map<std::string, Ref<GsfOutput>> storages;
  // Finds or creates the storages above a stream and returns the innermost, or the root for a path
  // without a slash. For "a/b/c" it visits "a" and "a/b", and a later "a/b/d" finds both in the
  // map. The pointer is borrowed from the map or root; null means a storage could not be created.
  auto storageFor = [&](const std::string& path) -> GsfOutfile* {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return root.Get();
    std::string walked;
    GsfOutfile* parent = root.Get();
    size_t start = 0;
    while (start < slash) {
      const size_t next = path.find('/', start);
      const std::string name = path.substr(start, next - start);
      walked += (walked.empty() ? "" : "/") + name;
      auto it = storages.find(walked);
      if (it == storages.end()) {
        GsfOutput* made = gsf_outfile_new_child(parent, name.c_str(), TRUE);
        if (!made) return nullptr;
        it = storages.emplace(walked, Ref<GsfOutput>(made)).first;
      }
      parent = GSF_OUTFILE(it->second.Get());
      start = next + 1;
    }
    return parent;
  };
  for (const StreamSource& source : streams) {
    GsfOutfile* parent = storageFor(source.path);
    if (!parent) {
      failed = true;
      break;
    }
    const size_t slash = source.path.find_last_of('/');
    const std::string name = slash == std::string::npos ? source.path : source.path.substr(slash + 1);
    Ref<GsfOutput> stream(gsf_outfile_new_child(parent, name.c_str(), FALSE));
    if (!stream) {
      failed = true;
      break;
    }
    if (source.size && !gsf_output_write(stream.Get(), source.size, static_cast<const guint8*>(source.data))) failed = true;
    // The stream is closed even after a failed write, and before the next one is started.
    if (!gsf_output_close(stream.Get())) failed = true;
    if (failed) break;
  }
  // A path sorts before its own extensions, "a" before "a/b", so walking the map backwards meets
  // inner storages first. This also runs after a failure above.
  for (auto it = storages.rbegin(); it != storages.rend(); ++it) {
    if (!gsf_output_is_closed(it->second.Get()) && !gsf_output_close(it->second.Get())) failed = true;
  }
  // The root closes last, and the sink's size and bytes are taken only after that.
  if (!gsf_output_close(GSF_OUTPUT(root.Get()))) failed = true;
  if (failed) return err::GenFailure;
  const gsf_off_t size = gsf_output_size(sink.Get());
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.Get()));
  if (size <= 0 || !bytes) return err::GenFailure;
  // The bytes belong to the sink, so they are copied while it is still held.
  out.assign(bytes, bytes + size);
  if (!gsf_output_is_closed(sink.Get())) gsf_output_close(sink.Get());
  return err::Success;
}

}  // namespace compound
