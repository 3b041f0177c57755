/*
 * Finds report skins, in folders on disk or in images built into the program, and gives both kinds
 * the same way to list and read files. A built-in skin has only its header checked at first; its
 * files are unpacked into memory when the storage is first asked for. The configuration and the
 * dictionary are read through the common file reader, once each, and kept with failures included
 * until a folder skin's reload sees a change. The list owns its skins, and the entries made for
 * the combo boxes point into it.
 */
#include "report/ReportSkin.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/LanguageTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kSkinLogWarning = 4;
constexpr int32_t kSkinLogError = 5;
constexpr size_t kDisplayNameMax = 128;
// No skin of ours comes near this; a header claiming more is damaged.
constexpr uint32_t kMostUnpackedSkin = 256u << 20;
// Bounds the search for a line end, so that a damaged image is not scanned to its end for one.
constexpr size_t kMostHeaderField = 256;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters: the
// bytes 0, 1, 0, 0 give 256.
uint32_t ReadLe32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void LogKeyed(LogControl* log, int32_t kind, const char* key, const std::u16string& a,
              const std::u16string& b = std::u16string()) {
  if (!log) return;
  // An empty second text selects the form with one argument, so a message with two places needs a
  // second text that is not empty.
  std::u16string text = b.empty() ? FormatKeyedMessage(key, a.c_str()) : FormatKeyedMessage(key, a.c_str(), b.c_str());
  text += u'\n';
  LogAppendKind(log, kind, text.c_str());
}

fs::path NativePath(const std::u16string& path) { return fs::path(U16ToUtf8(path)); }

bool StorageListingHides(const char16_t* name, bool isFolder, void*) {
  // True for an entry that may be seen, the reverse of IsHiddenEntry. A null name is taken as
  // empty, which does not count as hidden.
  return !ReportSkin::IsHiddenEntry(name ? std::u16string_view(name) : std::u16string_view(), isFolder);
}

// The segments of a path inside a skin; false when one is "..", the path is
// absolute, or a segment is hidden.
bool SplitSkinPath(std::u16string_view name, std::vector<std::u16string>& segments) {
  segments.clear();
  if (name.empty() || name[0] == u'/' || name[0] == u'\\') return false;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find_first_of(u"/\\", at);
    if (end == std::u16string_view::npos) end = name.size();
    const std::u16string_view segment = name.substr(at, end - at);
    at = end + 1;
    // Empty and "." segments are dropped, not refused: "img//./a.png" gives "img" and "a.png".
    if (segment.empty() || segment == u".") continue;
    // A colon could name a drive or a stream on Windows, and a zero character would cut the path
    // short in a C call, so both are refused along with "..".
    if (segment == u".." || segment.find(u'\0') != std::u16string_view::npos ||
        segment.find(u':') != std::u16string_view::npos)
      return false;
    segments.emplace_back(segment);
  }
  // Every segment but the last is judged as a folder: "_x/a.png" is refused while "img/_a.png"
  // passes. This has to wait until all the segments are known.
  for (size_t k = 0; k < segments.size(); ++k)
    if (ReportSkin::IsHiddenEntry(segments[k], k + 1 < segments.size())) return false;
  // A path such as "." leaves no segments and is refused too.
  return !segments.empty();
}

std::u16string JoinSegments(const std::vector<std::u16string>& segments) {
  std::u16string path;
  for (const std::u16string& s : segments) {
    if (!path.empty()) path += u'/';
    path += s;
  }
  return path;
}

// A mark of the configuration's and the dictionary's times that changes when
// either file is written, appears or goes.
int64_t FilesStamp(const fs::path& folder) {
  uint64_t stamp = 0;
  for (const char* name : {"Config.xml", "Dictionary.xml"}) {
    std::error_code ec;
    const auto time = fs::last_write_time(folder / name, ec);
    // A missing file adds 1 and an existing one its time plus 2. The multiplication makes the
    // order count, so two files exchanging times change the mark. With both missing the result is
    // 1 * 1000003 + 1 = 1000004. The arithmetic is unsigned, where overflow simply wraps.
    stamp = stamp * 1000003u + (ec ? 1u : static_cast<uint64_t>(time.time_since_epoch().count()) + 2u);
  }
  return static_cast<int64_t>(stamp);
}

// A skin name as one segment of a folder name.
std::u16string SafeFolderName(std::u16string_view name) {
  // Forbidden characters become "_", then spaces and dots are cut from both ends: "A/B: test."
  // gives "A_B_ test".
  std::u16string out;
  for (char16_t c : name) {
    if (c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      c = u'_';
    out += c;
  }
  while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
  while (!out.empty() && (out.front() == u' ' || out.front() == u'.')) out.erase(out.begin());
  // A name made of dots and spaces alone, such as "..", would otherwise leave nothing to name the
  // folder by.
  if (out.empty()) out = u"Skin";
  return out;
}

// The prefix is empty at the root and otherwise ends in "/", so each name is the full path from
// the skin's root, which is also what FindFolder is asked for. A hidden folder is skipped with all
// it holds.
void CollectFiles(const DirectoryListing& tree, std::u16string prefix, CFileStorage& storage,
                  std::vector<std::u16string>& out) {
  for (StorageEntry* e : tree.SortedEntries()) {
    const std::u16string name = prefix + e->name;
    if (ReportSkin::IsHiddenEntry(e->name, e->IsFolder())) continue;
    if (e->IsFolder()) {
      DirectoryListing* sub = storage.FindFolder(name.c_str());
      if (sub) CollectFiles(*sub, name + u"/", storage, out);
    } else {
      out.push_back(name);
    }
  }
}

}  // namespace

// The image holds the language and the title, each ended by a line feed, a zero byte, the unpacked
// and packed sizes in four bytes each, then the stream. For "EN" and "Basic" the zero is at 9, the
// sizes at 10 and 14 and the stream at 18. On failure the header may be partly filled, so its
// fields count only when true is returned.
bool ReadBuiltInSkinHeader(const void* image, size_t size, BuiltInSkinHeader& header, std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  header = BuiltInSkinHeader{};
  if (!image) return fail("there is no image");
  const auto* p = static_cast<const unsigned char*>(image);
  size_t at = 0;
  // Reads up to the next line feed and steps past it. A zero byte, the end of the image or an
  // overlong text makes it fail.
  auto field = [&](std::string& out) {
    const size_t start = at;
    while (at < size && at - start <= kMostHeaderField && p[at] != '\n' && p[at] != 0) ++at;
    if (at >= size || p[at] != '\n') return false;
    out.assign(reinterpret_cast<const char*>(p + start), at - start);
    ++at;
    return true;
  };
  std::string title;
  if (!field(header.language) || header.language.empty()) return fail("the language is missing");
  if (!field(title)) return fail("the title is missing");
  if (at >= size || p[at] != 0) return fail("the header does not end in a zero byte");
  ++at;
  // At this point "at" cannot exceed the size, so the subtraction does not wrap.
  if (size - at < 8) return fail("the sizes are cut short");
  header.unpackedSize = ReadLe32(p + at);
  header.packedSize = ReadLe32(p + at + 4);
  at += 8;
  header.streamOffset = at;
  header.title = Utf8ToU16(title);
  // The stream must fill the rest of the image exactly; bytes left over are refused just as
  // missing ones are.
  if (header.packedSize != size - at) return fail("the packed size disagrees with the stream");
  // Checked here because Unpack allocates this many bytes on the header's word, before a single
  // byte is unpacked.
  if (header.unpackedSize == 0 || header.unpackedSize > kMostUnpackedSkin)
    return fail("the unpacked size is out of range");
  return true;
}

// Both paths are resolved, links included, and then compared part by part, so "/skins/ab" does not
// pass as inside "/skins/a" as it would by comparing text. The root itself counts as inside, and a
// path that cannot be resolved counts as outside. The path need not exist.
bool PathResolvesInside(const fs::path& root, const fs::path& path) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto b = base.begin();
  auto r = real.begin();
  for (; b != base.end(); ++b, ++r) {
    // A root written "/skins/" can end in an empty part that the other path has no match for.
    if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
    if (r == real.end() || *r != *b) return false;
  }
  return true;
}

ReportSkin::~ReportSkin() = default;

bool ReportSkin::IsHiddenEntry(std::u16string_view name, bool isFolder) noexcept {
  if (name.empty()) return false;
  return name[0] == u'#' || (isFolder && name[0] == u'_');
}

// Gives a skin that can list and read files, but Config.xml is not read yet; a caller that needs a
// valid skin must also call LoadConfig. The trailing separators are cut first, since the folder's
// name is what follows the last one: "skins/Blue/" gives "Blue".
std::unique_ptr<ReportSkin> ReportSkin::FromFolder(const std::u16string& folder, LogControl* log) {
  std::unique_ptr<ReportSkin> skin(new ReportSkin());
  std::u16string path = folder;
  while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
  std::error_code ec;
  if (!fs::is_directory(NativePath(path), ec)) {
    LogKeyed(log, kSkinLogError, "logConfigInvalid0", path);
    return nullptr;
  }
  skin->m_flags = kSkinFolder;
  skin->m_folder = path;
  const size_t slash = path.find_last_of(u"/\\");
  skin->m_folderName = slash == std::u16string::npos ? path : path.substr(slash + 1);
  skin->m_displayName = skin->m_folderName.substr(0, kDisplayNameMax);
  skin->m_storage = std::make_unique<CFileStorage>();
  // Set before the folder is, so that no listing is read without the filter.
  skin->m_storage->SetListingFilter(&StorageListingHides, nullptr);
  if (skin->m_storage->SetFolder(path.c_str()) != 0) {
    LogKeyed(log, kSkinLogError, "logConfigInvalid0", path);
    return nullptr;
  }
  // The starting point for Reload, which compares later times with this mark.
  skin->m_stamp = FilesStamp(NativePath(path));
  return skin;
}

// The image is pointed to, not copied, so it must outlive the skin. Only the header is checked
// here; a damaged stream shows up at the first use of the files.
std::unique_ptr<ReportSkin> ReportSkin::FromBuiltIn(const void* image, size_t size, LogControl* log) {
  BuiltInSkinHeader header;
  std::string reason;
  if (!ReadBuiltInSkinHeader(image, size, header, &reason)) {
    LogKeyed(log, kSkinLogError, "logBuiltInSkinDamaged0", Utf8ToU16(reason));
    return nullptr;
  }
  std::unique_ptr<ReportSkin> skin(new ReportSkin());
  skin->m_flags = kSkinBuiltIn | kSkinUnpackPending;
  skin->m_image = static_cast<const unsigned char*>(image);
  skin->m_imageSize = size;
  skin->m_displayName = header.title.substr(0, kDisplayNameMax);
  skin->m_folderName = header.title;
  // A first value from the header, so that the skin has a language before its configuration is
  // read; LoadConfig may replace it.
  skin->m_language = header.language.substr(0, 2);
  return skin;
}

bool ReportSkin::Unpack(LogControl* log) {
  // Nothing is pending for a folder skin or for one already unpacked, and the answer is then
  // whether a storage exists.
  if (!(m_flags & kSkinUnpackPending)) return m_storage != nullptr;
  // A failure is remembered, so later calls neither unpack again nor log the same damage twice.
  if (m_unpackFailed) return false;
  BuiltInSkinHeader header;
  std::string reason;
  // The header is read again because FromBuiltIn keeps neither the stream's offset nor the two
  // sizes.
  bool ok = ReadBuiltInSkinHeader(m_image, m_imageSize, header, &reason);
  std::vector<unsigned char> unpacked;
  if (ok) {
    unpacked.resize(header.unpackedSize);
    size_t length = unpacked.size();
    const uint32_t code = UncompressBuffer(unpacked.data(), &length, m_image + header.streamOffset, header.packedSize);
    // The length goes in as the room available and comes out as the bytes written. Less than the
    // header promised is an error too, even when the code is 0.
    if (code != 0 || length != header.unpackedSize) {
      ok = false;
      reason = code == 122 ? "the stream holds more than its unpacked size"
                           : (code == 0 ? "the stream holds less than its unpacked size" : "the stream is damaged");
    }
  }
  std::unique_ptr<CFileStorage> storage;
  if (ok) {
    // The package is read into a local storage that becomes the skin's only once all of it has
    // been read.
    storage = std::make_unique<CFileStorage>();
    storage->SetMemoryMode();
    if (!ZipPackage::ReadAll(*storage, unpacked.data(), unpacked.size(), &reason)) ok = false;
  }
  if (!ok) {
    // Nothing half read stays: the skin has no files at all.
    m_unpackFailed = true;
    LogKeyed(log, kSkinLogError, "logBuiltInSkinDamaged0", m_displayName + u": " + Utf8ToU16(reason));
    return false;
  }
  m_storage = std::move(storage);
  m_flags &= ~kSkinUnpackPending;
  return true;
}

// The first call for a built-in skin does the unpacking. Null means that it failed, so callers
// must test the result.
CFileStorage* ReportSkin::GetStorage(LogControl* log) {
  if (m_flags & kSkinUnpackPending) Unpack(log);
  return m_storage.get();
}

bool ReportSkin::ReadFile(std::u16string_view name, std::string& bytes, LogControl* log) {
  // Emptied first, so that a refused name does not leave the caller with the bytes of an earlier
  // file.
  bytes.clear();
  std::vector<std::u16string> segments;
  if (!SplitSkinPath(name, segments)) return false;
  CFileStorage* storage = GetStorage(log);
  if (!storage) return false;
  const std::u16string path = JoinSegments(segments);
  if (IsFolderSkin()) {
    // Links inside the skin may point anywhere: only what resolves inside
    // the skin's own folder is read.
    const fs::path native = NativePath(m_folder) / fs::path(U16ToUtf8(path));
    if (!PathResolvesInside(NativePath(m_folder), native)) return false;
    std::error_code ec;
    // A folder or a device is refused; a link is followed, which is why the check on where it
    // leads comes first.
    if (!fs::is_regular_file(native, ec)) return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
  // A built-in skin's files are in memory, where the storage's own lookup is enough and there are
  // no disk links to resolve.
  StorageEntry* entry = storage->FindEntry(path.c_str());
  if (!entry || entry->IsFolder()) return false;
  uint32_t error = 0;
  TextBuffer* data = storage->LoadEntryData(entry, &error);
  if (!data) return false;
  // An empty file may have no character pointer, and assign must not be given a null one.
  bytes.assign(data->GetChars() ? data->GetChars() : "", static_cast<size_t>(data->GetLength()));
  return true;
}

std::vector<std::u16string> ReportSkin::ListFiles(LogControl* log) {
  std::vector<std::u16string> files;
  CFileStorage* storage = GetStorage(log);
  if (!storage) return files;
  if (IsFolderSkin()) {
    // Listings still waiting to be read would leave their files out of the walk below.
    storage->ReadPendingListings();
    CollectFiles(storage->Root(), std::u16string(), *storage, files);
    const fs::path root = NativePath(m_folder);
    // Drops links that lead out of the skin. ReadFile would refuse them, and Customize stops at
    // the first file it cannot read.
    std::erase_if(files, [&](const std::u16string& f) { return !PathResolvesInside(root, root / fs::path(U16ToUtf8(f))); });
  } else {
    CollectFiles(storage->Root(), std::u16string(), *storage, files);
  }
  std::sort(files.begin(), files.end());
  return files;
}

const XmlNode* ReportSkin::LoadConfig(LogControl* log) {
  // A failed attempt also counts as done, so the error is logged once and null is given from then
  // on, until Reload clears the mark.
  if (m_skin || m_configTried) return m_skin;
  m_configTried = true;
  const std::u16string where = IsFolderSkin() ? m_folder : m_displayName;
  std::string bytes;
  if (!ReadFile(u"Config.xml", bytes, log)) {
    LogKeyed(log, kSkinLogError, "logConfigInvalid0", where);
    return nullptr;
  }
  TextBuffer text;
  text.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  m_config.Clear();
  const XmlNode* root = m_config.ParseCopy(log, text) ? m_config.GetRoot("Skin", log) : nullptr;
  if (!root) {
    LogKeyed(log, kSkinLogError, "logConfigInvalid0", where);
    // The nodes belong to m_config, so the tree is cleared only on the way out, when no pointer
    // into it has been kept.
    m_config.Clear();
    return nullptr;
  }
  m_skin = root;
  const char* name = root->GetAttribute("Name");
  m_name = name ? Utf8ToU16(name) : std::u16string();
  const char* language = root->GetAttribute("Language");
  // The first two letters are taken, "english" giving "en" and then "EN" below. A missing or
  // shorter value leaves the language as it was, for a built-in skin that of its header.
  if (language && std::strlen(language) >= 2) m_language.assign(language, 2);
  for (char& c : m_language) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (IsFolderSkin()) {
    std::u16string display = m_folderName;
    // The folder "Blue" with the name "Sky" is shown as "Blue  (Sky)", which tells apart copies
    // that share a name. A built-in skin keeps the title of its header.
    if (!m_name.empty() && m_name != m_folderName) display += u"  (" + m_name + u")";
    m_displayName = display.substr(0, kDisplayNameMax);
  }
  return m_skin;
}

const SkinDictionary& ReportSkin::LoadDictionary(LogControl* log) {
  if (m_dictionaryLoaded) return m_dictionary;
  m_dictionaryLoaded = true;
  std::string bytes;
  // A dictionary is optional: without the file the empty one is returned and nothing is logged.
  // The mark set above keeps later calls from looking for it again.
  if (!ReadFile(u"Dictionary.xml", bytes, log)) return m_dictionary;
  if (!m_dictionary.Load(bytes)) {
    LogKeyed(log, kSkinLogError, "logConfigInvalid0", (IsFolderSkin() ? m_folder : m_displayName) + u"/Dictionary.xml");
    return m_dictionary;
  }
  // A key given twice: the first one is what every lookup finds.
  std::vector<std::pair<const XmlNode*, std::string>> work{{m_dictionary.Root(), std::string()}};
  // Walks the tree with a stack of its own instead of recursion, so deep nesting does not use up
  // the call stack. A null root ends it at once.
  while (!work.empty()) {
    auto [node, path] = work.back();
    work.pop_back();
    // One set for each parent: "Menu/Title" and "Page/Title" do not clash, but two "Title" entries
    // under "Menu" do. The children of a repeated entry are not walked.
    std::set<std::string> seen;
    for (const XmlNode* child = node ? node->firstChild : nullptr; child; child = child->next) {
      if (child->IsComment() || !child->HasName()) continue;
      const std::string childPath = path.empty() ? std::string(child->name) : path + "/" + child->name;
      if (!seen.insert(child->name).second)
        LogKeyed(log, kSkinLogWarning, "logDictionaryDuplicateEntry0", Utf8ToU16(childPath));
      else if (child->firstChild)
        work.emplace_back(child, childPath);
    }
  }
  return m_dictionary;
}

// True only when Config.xml or Dictionary.xml changed; a change to another file of the skin is not
// noticed here. Afterwards, nodes obtained earlier from LoadConfig or LoadDictionary are no longer
// valid, and both must be called again.
bool ReportSkin::Reload() {
  if (!IsFolderSkin()) return false;
  const int64_t stamp = FilesStamp(NativePath(m_folder));
  if (stamp == m_stamp) return false;
  // Stored before anything is read again, so a file that turns out to be broken is not reloaded
  // until it changes once more.
  m_stamp = stamp;
  m_config.Clear();
  m_skin = nullptr;
  m_configTried = false;
  m_dictionary.Clear();
  m_dictionaryLoaded = false;
  if (m_storage) m_storage->Refresh();
  return true;
}

// Null until LoadConfig has succeeded, and again after a Reload that found a change.
const char* ReportSkin::GetVersion() const { return m_skin ? m_skin->GetAttribute("Version") : nullptr; }

bool ReportSkin::GetFolder(std::u16string& path) const {
  path = IsFolderSkin() ? m_folder : std::u16string();
  return IsFolderSkin();
}

SkinCustomizeOutcome ReportSkin::Customize(const std::u16string& skinsFolder, ReportSkinList& list, LogControl* log) {
  SkinCustomizeOutcome outcome;
  // Called for the skin's name. Its result is not tested, because the folder name serves when the
  // configuration gives none.
  LoadConfig(log);
  const std::u16string name = !m_name.empty() ? m_name : m_folderName;
  std::u16string folder = skinsFolder;
  while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
  folder += u"/Customized " + SafeFolderName(name);
  outcome.folder = folder;
  const fs::path target = NativePath(folder);
  std::error_code ec;
  // The presence of Config.xml marks a copy as existing, and the user's changes in it are not
  // overwritten. A folder of that name without the file is filled.
  if (fs::exists(target / "Config.xml", ec)) {
    outcome.result = SkinCustomizeResult::AlreadyExists;
    return outcome;
  }
  LogKeyed(log, 2, "logSkinCopying1", name, folder);
  // This unpacks a built-in skin if need be. Hidden entries are not listed, so they are not copied
  // either.
  const std::vector<std::u16string> files = ListFiles(log);
  for (const std::u16string& file : files) {
    std::string bytes;
    if (!ReadFile(file, bytes, log)) {
      LogKeyed(log, kSkinLogError, "msgFileErrorRead0", file);
      return outcome;
    }
    const fs::path out = target / fs::path(U16ToUtf8(file));
    fs::create_directories(out.parent_path(), ec);
    std::ofstream stream(out, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because a write still held in the buffer may fail only when it is
    // flushed. A folder that could not be created shows up here as well, through a stream that
    // never opened.
    stream.close();
    if (!stream) {
      LogKeyed(log, kSkinLogError, "msgFileErrorWrite0", Utf8ToU16(out.string()));
      return outcome;
    }
  }
  std::unique_ptr<ReportSkin> copy = FromFolder(folder, log);
  if (!copy || !copy->LoadConfig(log)) return outcome;
  // Taken before the move: the pointer stays good because only the ownership passes to the list,
  // not the object.
  outcome.skin = copy.get();
  outcome.result = SkinCustomizeResult::Copied;
  list.push_back(std::move(copy));
  return outcome;
}

void LoadSkinList(ReportSkinList& list, const std::u16string& skinsFolder, LogControl* log) {
  // Destroys the skins of the former list, so pointers from ListSkinsForCombo or Customize must
  // not be used after this.
  list.clear();
  for (const BuiltInSkinImage& image : BuiltInSkinImages()) {
    std::unique_ptr<ReportSkin> skin = ReportSkin::FromBuiltIn(image.bytes, image.size, log);
    if (skin) list.push_back(std::move(skin));
  }
  if (skinsFolder.empty()) return;
  const fs::path root = NativePath(skinsFolder);
  std::error_code ec;
  std::vector<fs::path> folders;
  // The error code forms do not throw: a missing or unreadable folder ends the loop, and the skins
  // found so far are kept.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    // A link to a folder elsewhere also passes as a directory, so where it leads is checked
    // separately.
    if (!PathResolvesInside(root, it->path())) {
      LogKeyed(log, kSkinLogWarning, "logSkinOutsideFolder0", Utf8ToU16(it->path().string()));
      continue;
    }
    folders.push_back(it->path());
  }
  // The order in which a directory is read is unspecified; sorting keeps the list the same from
  // one run to the next, after the built-in skins.
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    std::unique_ptr<ReportSkin> skin = ReportSkin::FromFolder(Utf8ToU16(folder.string()), log);
    if (skin && skin->LoadConfig(log)) list.push_back(std::move(skin));
  }
}

namespace {

bool SameLanguage(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

}  // namespace

std::vector<SkinComboEntry> ListSkinsForCombo(const ReportSkinList& list, std::string_view languageFilter) {
  std::vector<SkinComboEntry> entries;
  const bool all = languageFilter.empty() || languageFilter == "*";
  for (const std::unique_ptr<ReportSkin>& skin : list) {
    if (!all && !SameLanguage(skin->GetLanguage(), languageFilter)) continue;
    // The entry holds a bare pointer, valid as long as the skin stays in the list.
    entries.push_back({skin->GetDisplayName() + u"  " + Utf8ToU16(skin->GetLanguage()), skin.get()});
  }
  return entries;
}

std::vector<SkinLanguageEntry> ListSkinLanguages(const ReportSkinList& list) {
  std::vector<SkinLanguageEntry> entries;
  entries.push_back({std::u16string(), "*", static_cast<int32_t>(list.size())});
  for (const std::unique_ptr<ReportSkin>& skin : list) {
    // The search starts after the first entry, which stands for all skins and whose "*" is not a
    // language.
    auto found = std::find_if(entries.begin() + 1, entries.end(),
                              [&](const SkinLanguageEntry& e) { return SameLanguage(e.value, skin->GetLanguage()); });
    if (found == entries.end()) {
      entries.push_back({std::u16string(), skin->GetLanguage(), 0});
      // Adding an entry may move the vector's contents, so the iterator is taken anew.
      found = entries.end() - 1;
    }
    ++found->count;
  }
  // The texts are made only now, when the counts are final. Skins in EN, EN and FR give a first
  // entry ending in "(3)", then one for EN with "(2)" and one for FR with "(1)".
  for (size_t i = 0; i < entries.size(); ++i) {
    SkinLanguageEntry& e = entries[i];
    const std::u16string count = u"  (" + Utf8ToU16(std::to_string(e.count)) + u")";
    if (i == 0) {
      e.text = u"<List All>" + count;
      continue;
    }
    const std::string name = LanguageDisplayName(e.value.c_str());
    e.text = Utf8ToU16(e.value) + u"  " + Utf8ToU16(name) + count;
  }
  return entries;
}
