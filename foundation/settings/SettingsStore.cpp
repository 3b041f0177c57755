/*
 * Keeps trees of named keys and typed values in memory and saves each tree as one XML file. A key
 * handle is the address of a tree node, or one of three reserved root numbers that lead to the
 * user's or the machine's store. A store reads its file at first use; later writes change the tree
 * and mark it, and a flush puts it on disk. The flush takes a lock file, merges what another
 * process wrote meanwhile, sets aside a file it could not fully understand, then replaces the
 * contents. Each store guards its tree with its own recursive lock; a second lock guards the
 * process's pair of stores.
 */
#include "foundation/settings/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/containers/ByteOrder.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "foundation/xml/XmlWriter.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/UserFolders.h"

// One value of a key. Names are compared without regard to case, and the empty name is the key's
// default value. The two flags serve only the merge in FlushLocked and are not written to the
// file.
struct SettingsValue {
  std::string name;
  uint32_t type = REG_NONE;
  std::vector<uint8_t> data;
  bool dirty = false;  // changed here and not yet written
  bool seen = false;   // found in the file while merging
};

// One key of the tree. Its address is handed out as an HKEY, so a node must not move or be freed
// while its store lives; nothing here removes a node from a loaded tree.
struct SettingsKeyNode {
  // Lets a bare handle be traced to its store, and lets a store refuse handles that belong to
  // another one.
  SettingsStore* store = nullptr;
  SettingsKeyNode* parent = nullptr;
  std::string name;
  // 0 for the root, one more for each level below; compared with kMaxSettingsKeyDepth before a key
  // is added from a path or from the file.
  int depth = 0;
  // Held by pointer so that growth of the vector leaves the nodes, and the handles to them, where
  // they are.
  std::vector<std::unique_ptr<SettingsKeyNode>> subkeys;
  std::vector<SettingsValue> values;
};

// Reserved numbers, not addresses: they must be compared and must not be dereferenced. This one
// selects the user's store, the two below select the machine's.
HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));

namespace {

constexpr char kRootElement[] = "ZarquelSettings";
constexpr char kKeyElement[] = "Key";
constexpr char kValueElement[] = "Value";
constexpr char kStringElement[] = "String";
constexpr char kNameAttribute[] = "Name";
constexpr char kTypeAttribute[] = "Type";
constexpr char kEncodingAttribute[] = "Encoding";
constexpr char kVersionAttribute[] = "Version";
constexpr char kHexEncoding[] = "hex";
constexpr char kFileName[] = "settings.xml";

// Must be asked before a handle is used as a node pointer, since a root number points to no node.
bool IsRoot(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS; }

SettingsKeyNode* FindSubKey(const SettingsKeyNode& key, std::string_view name) {
  for (const auto& sub : key.subkeys)
    if (EqualNoCaseA(sub->name, name)) return sub.get();
  return nullptr;
}

// Checks neither for a duplicate name nor for the depth limit; callers search with FindSubKey
// first, and the limit is applied where paths and files are read.
SettingsKeyNode* AddSubKey(SettingsKeyNode& key, std::string_view name) {
  auto sub = std::make_unique<SettingsKeyNode>();
  sub->store = key.store;
  sub->parent = &key;
  sub->name.assign(name);
  sub->depth = key.depth + 1;
  key.subkeys.push_back(std::move(sub));
  return key.subkeys.back().get();
}

// The pointer goes into the vector and is good only until a value is added to or removed from this
// key.
SettingsValue* FindValue(SettingsKeyNode& key, std::string_view name) {
  for (SettingsValue& v : key.values)
    if (EqualNoCaseA(v.name, name)) return &v;
  return nullptr;
}

// --- value encodings in the file

struct TypeName {
  uint32_t type;
  const char* name;
};
// Used in both directions. A type that is not listed is written as its decimal number, and
// TextToType takes that number back.
constexpr TypeName kTypeNames[] = {
    {REG_NONE, "REG_NONE"},         {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},     {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::string TypeToText(uint32_t type) {
  for (const TypeName& t : kTypeNames)
    if (t.type == type) return t.name;
  return std::to_string(type);
}

// Accepts digits only, with no sign or blanks, and leaves out untouched on failure.
bool ParseDecimal(const char* text, uint64_t limit, uint64_t& out) {
  if (!text || !*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Tested after each digit so that the sum cannot wrap: with the limit 4294967295, "4294967296"
    // stands at 429496729 before its last digit, then reaches 4294967296 and is refused.
    if (v > limit) return false;
  }
  out = v;
  return true;
}

bool TextToType(const char* text, uint32_t& type) {
  if (!text) return false;
  for (const TypeName& t : kTypeNames)
    if (EqualNoCaseA(t.name, text)) {
      type = t.type;
      return true;
    }
  uint64_t v;
  if (!ParseDecimal(text, 0xFFFFFFFFu, v)) return false;
  type = static_cast<uint32_t>(v);
  return true;
}

// Two digits per byte, the high half first: the bytes 1F 0A become "1F0A".
std::string ToHex(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Null or empty text is a block of no bytes. An odd number of digits or any other character,
// blanks included, fails; out may then hold the bytes read so far, so the caller must discard it.
bool FromHex(const char* text, std::vector<uint8_t>& out) {
  out.clear();
  if (!text) return true;
  size_t n = std::strlen(text);
  if (n % 2) return false;
  out.reserve(n / 2);
  for (size_t i = 0; i < n; i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

// Counts in 16-bit units, not bytes: unit 2 is the bytes 4 and 5, low byte first. The caller must
// know that the unit lies inside the data.
char16_t UnitAt(const std::vector<uint8_t>& data, size_t unit) {
  return LoadLe16(data.data() + 2 * unit);
}

// The units [first, end) as UTF-8 when the XML file can carry them exactly:
// well-formed UTF-16 without zeros and without control characters other
// than tab, line feed and carriage return.
bool UnitsAsText(const std::vector<uint8_t>& data, size_t first, size_t end, std::string& out) {
  std::u16string units;
  units.reserve(end - first);
  for (size_t i = first; i < end; ++i) {
    char16_t u = UnitAt(data, i);
    // A zero would end the text early when it is read back, and U+FFFE and U+FFFF are not
    // characters of XML 1.0; such data goes to the hexadecimal form.
    if (u == 0 || u == 0xFFFE || u == 0xFFFF) return false;
    if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') return false;
    if (IsHighSurrogate(u)) {
      // The second half of a pair must lie before end; a lone half has no UTF-8 form that would
      // give the same units back.
      if (i + 1 >= end || !IsLowSurrogate(UnitAt(data, i + 1))) return false;
      units += u;
      units += UnitAt(data, ++i);
      continue;
    }
    if (IsLowSurrogate(u)) return false;
    units += u;
  }
  out = U16ToUtf8(units);
  return true;
}

// The counterpart of UnitsAsText: units are stored low byte first, as UnitAt reads them, and the
// terminator is added because the file does not hold it. Null gives the terminator alone.
void AppendUnits(std::vector<uint8_t>& data, const char* utf8) {
  std::u16string units = Utf8ToU16(utf8 ? std::string_view(utf8) : std::string_view());
  for (char16_t u : units) {
    data.push_back(static_cast<uint8_t>(u & 0xFF));
    data.push_back(static_cast<uint8_t>(u >> 8));
  }
  data.push_back(0);
  data.push_back(0);
}

// How a value is written: its text, its list of texts, or hexadecimal digits
// for bytes that the readable forms would not give back exactly.
struct EncodedValue {
  bool hex = false;
  std::string text;
  std::vector<std::string> strings;
};

// Picks a readable form only when Decode would rebuild the same bytes from it, and hexadecimal
// digits otherwise. A REG_SZ of 41 00 00 00 is written as "A"; one holding a single zero byte has
// no whole unit and is written as "00" in hex.
EncodedValue Encode(const SettingsValue& v) {
  EncodedValue e;
  const std::vector<uint8_t>& d = v.data;
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // The last unit must be the terminator, which is left out of the text. Two zero bytes give
      // an empty text, still in the readable form.
      if (d.size() >= 2 && d.size() % 2 == 0 && UnitAt(d, d.size() / 2 - 1) == 0 &&
          UnitsAsText(d, 0, d.size() / 2 - 1, e.text))
        return e;
      break;
    case REG_DWORD:
      if (d.size() == 4) {
        e.text = std::to_string(LoadLe32(d.data()));
        return e;
      }
      break;
    case REG_MULTI_SZ: {
      // The smallest readable list is the final terminator alone, which gives no items.
      if (d.size() < 2 || d.size() % 2 != 0 || UnitAt(d, d.size() / 2 - 1) != 0) break;
      size_t units = d.size() / 2 - 1;  // the final terminator
      size_t i = 0;
      bool ok = true;
      // Walks item by item. For "a", 0, "b", 0, 0 there are 5 units, so units is 4: i goes 0, 2, 4
      // and the items are "a" and "b". An item that runs up to units has no terminator of its own,
      // so the list falls back to hex.
      while (ok && i < units) {
        size_t end = i;
        while (end < units && UnitAt(d, end) != 0) ++end;
        std::string s;
        // An empty text inside would end the list when it is read.
        if (end == units || end == i || !UnitsAsText(d, i, end, s)) ok = false;
        else e.strings.push_back(std::move(s));
        i = end + 1;
      }
      if (ok) return e;
      e.strings.clear();
      break;
    }
    default:
      break;
  }
  e.hex = true;
  e.text = ToHex(d);
  return e;
}

// Rebuilds the bytes from the form that Encode chose. On false v may be partly filled, and
// ReadKeyElement drops it.
bool Decode(const XmlNode* element, uint32_t type, SettingsValue& v) {
  v.type = type;
  v.data.clear();
  const char* encoding = element->GetAttribute(kEncodingAttribute);
  const char* text = element->value;
  // An Encoding attribute overrides the form that the type would have; the type itself still comes
  // from the Type attribute. An encoding other than hex is refused rather than read as text.
  if (encoding) {
    if (!EqualNoCaseA(encoding, kHexEncoding)) return false;
    return FromHex(text, v.data);
  }
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      AppendUnits(v.data, text);
      return true;
    case REG_DWORD: {
      uint64_t n;
      if (!ParseDecimal(text, 0xFFFFFFFFu, n)) return false;
      // Low byte first, as Encode loads it: 257 becomes 01 01 00 00.
      for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
      return true;
    }
    case REG_MULTI_SZ:
      for (const XmlNode* s = element->firstChild; s; s = s->next) {
        if (s->IsComment()) continue;
        // An empty item would read as the end of the list and hide the items after it, so the
        // whole value is refused.
        if (!s->NameIs(kStringElement) || !s->value || !*s->value) return false;
        AppendUnits(v.data, s->value);
      }
      // The list's final terminator; AppendUnits has already closed each item with its own.
      v.data.push_back(0);
      v.data.push_back(0);
      return true;
    default:
      return FromHex(text, v.data);
  }
}

// Reads the keys and values of one element into key; false when some entry
// was not understood (it is skipped, the rest is read).
bool ReadKeyElement(const XmlNode* element, SettingsKeyNode& key) {
  bool clean = true;
  for (const XmlNode* child = element->firstChild; child; child = child->next) {
    if (child->IsComment()) continue;
    const char* name = child->GetAttribute(kNameAttribute);
    if (!name) {
      clean = false;
      continue;
    }
    if (child->NameIs(kKeyElement)) {
      // OpenKey splits paths at the backslash, so a key with one in its name could not be reached.
      // The depth test also bounds this recursion. A refused key is skipped with everything below
      // it.
      if (!*name || std::strchr(name, '\\') || key.depth + 1 > kMaxSettingsKeyDepth) {
        clean = false;
        continue;
      }
      // Keys whose names differ only in case are joined into one node, since a search would find
      // only the first of them.
      SettingsKeyNode* sub = FindSubKey(key, name);
      if (!sub) sub = AddSubKey(key, name);
      if (!ReadKeyElement(child, *sub)) clean = false;
    } else if (child->NameIs(kValueElement)) {
      uint32_t type;
      SettingsValue v;
      v.name = name;
      if (!TextToType(child->GetAttribute(kTypeAttribute), type) || !Decode(child, type, v)) {
        clean = false;
        continue;
      }
      // When a name occurs twice in a key, the later value replaces the earlier one.
      if (SettingsValue* existing = FindValue(key, name)) *existing = std::move(v);
      else key.values.push_back(std::move(v));
    } else {
      clean = false;
    }
  }
  return clean;
}

// Walks the lists backwards so that the file keeps the order of the tree. Values are made after
// the sub keys and therefore stand before them in the file.
void WriteKeyElement(XmlDocument& doc, XmlNode* element, const SettingsKeyNode& key) {
  // New children go in front: the last one made is written first.
  for (auto it = key.subkeys.rbegin(); it != key.subkeys.rend(); ++it) {
    XmlNode* child = doc.NewChildElement(element, kKeyElement);
    doc.NewAttribute(child, kNameAttribute, (*it)->name.c_str());
    WriteKeyElement(doc, child, **it);
  }
  for (auto it = key.values.rbegin(); it != key.values.rend(); ++it) {
    EncodedValue e = Encode(*it);
    XmlNode* child = doc.NewChildElement(element, kValueElement);
    if (e.hex) doc.NewAttribute(child, kEncodingAttribute, kHexEncoding);
    doc.NewAttribute(child, kTypeAttribute, TypeToText(it->type).c_str());
    doc.NewAttribute(child, kNameAttribute, it->name.c_str());
    if (!e.hex && it->type == REG_MULTI_SZ) {
      for (auto s = e.strings.rbegin(); s != e.strings.rend(); ++s)
        doc.SetValue(doc.NewChildElement(child, kStringElement), s->c_str());
    } else if (!e.text.empty()) {
      doc.SetValue(child, e.text.c_str());
    }
  }
}

// Called after a successful write, when the tree and the file agree and no value counts as a local
// change any more.
void ClearFlags(SettingsKeyNode& key) {
  for (SettingsValue& v : key.values) v.dirty = v.seen = false;
  for (auto& sub : key.subkeys) ClearFlags(*sub);
}

// Joins the file's tree into ours value by value: a value changed here and not yet written wins,
// any other takes the file's type and data. If this process changed A and another changed B, both
// changes survive.
void MergeKey(SettingsKeyNode& ours, const SettingsKeyNode& disk) {
  for (const SettingsValue& dv : disk.values) {
    SettingsValue* ov = FindValue(ours, dv.name);
    if (!ov) {
      ours.values.push_back(dv);
      // Without this mark DropUnseen would remove the value that was just taken over.
      ours.values.back().seen = true;
      ours.values.back().dirty = false;
      continue;
    }
    ov->seen = true;
    if (!ov->dirty) {
      ov->type = dv.type;
      ov->data = dv.data;
    }
  }
  for (const auto& ds : disk.subkeys) {
    SettingsKeyNode* os = FindSubKey(ours, ds->name);
    if (!os) os = AddSubKey(ours, ds->name);
    MergeKey(*os, *ds);
  }
}

// Values another process removed (neither in the file nor changed here).
void DropUnseen(SettingsKeyNode& key) {
  // Only values are removed. Key nodes stay even when the file no longer has them, so handles to
  // them keep working.
  key.values.erase(std::remove_if(key.values.begin(), key.values.end(),
                                  [](const SettingsValue& v) { return !v.dirty && !v.seen; }),
                   key.values.end());
  for (auto& sub : key.subkeys) DropUnseen(*sub);
}

// "a/b.xml" gives "a", "/b.xml" gives "/", and a name without a slash gives the current folder.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::unique_ptr<SettingsKeyNode> NewRoot(SettingsStore* store) {
  auto root = std::make_unique<SettingsKeyNode>();
  root->store = store;
  return root;
}

}  // namespace

// ---------------------------------------------------------------------------
// SettingsStore

SettingsStore::SettingsStore(std::string filePath) : m_path(std::move(filePath)) {}

// Writes what is still pending, even inside an open batch. An error is lost here, so a caller that
// needs to know must call Flush first.
SettingsStore::~SettingsStore() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  FlushLocked();
}

void SettingsStore::EnsureLoaded() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
}

bool SettingsStore::IsLoaded() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_loaded;
}

// Loads the file first if needed. A later flush that reads the file again replaces this result.
uint32_t SettingsStore::LoadError() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  return m_loadError;
}

std::string SettingsStore::SetAsidePath() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_setAsidePath;
}

bool SettingsStore::HasPendingChanges() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_dirty;
}

// Inside a batch this reports success without writing; the save and its error come from the
// EndBatch that closes the outermost batch.
uint32_t SettingsStore::Flush() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_batchDepth > 0) return err::Success;
  return FlushLocked();
}

void SettingsStore::BeginBatch() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ++m_batchDepth;
}

// Batches nest, and only the last one to end saves. With no batch open this is a plain flush.
uint32_t SettingsStore::EndBatch() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_batchDepth > 0 && --m_batchDepth > 0) return err::Success;
  return FlushLocked();
}

void SettingsStore::LoadLocked() {
  if (m_loaded) return;
  // Set before the read, so a failed load is not tried again on every access; the store works on
  // with what could be read, and FlushLocked reads again before it writes.
  m_loaded = true;
  m_root = NewRoot(this);
  uint32_t error = 0;
  ReadFileInto(*m_root, error);
  m_loadError = error;
}

// Also used by the flush to read the file into a separate tree. True only when the file is
// missing, which counts as an empty store, or was understood completely.
bool SettingsStore::ReadFileInto(SettingsKeyNode& root, uint32_t& error) {
  error = err::Success;
  // Taken before the contents are read: if the file changes in between, the next flush sees a
  // different identity and merges.
  m_identity = fileio::GetFileIdentity(m_path.c_str());
  if (!m_identity.exists) return true;
  if (m_identity.size > kMaxSettingsFileSize) {
    error = err::InvalidData;
    return false;
  }
  XmlDocument doc;
  uint32_t e = doc.LoadFile(m_path.c_str());
  if (e != err::Success) {
    error = e;
    return false;
  }
  ErrorInfo info;
  const XmlNode* top = nullptr;
  if (doc.Parse(info, nullptr) == 0) top = doc.Root()->FindSingleRoot(kRootElement);
  if (!top) {
    error = err::InvalidData;
    return false;
  }
  // The entries that were understood stay in root; the error makes the flush keep the old file
  // under another name before writing.
  if (!ReadKeyElement(top, root)) error = err::InvalidData;
  return error == err::Success;
}

void SettingsStore::MergeFromDisk(const SettingsKeyNode& disk) {
  struct Unmark {
    static void Run(SettingsKeyNode& key) {
      for (SettingsValue& v : key.values) v.seen = false;
      for (auto& sub : key.subkeys) Run(*sub);
    }
  };
  // The order matters: marks from an earlier merge are cleared, MergeKey marks what the file
  // holds, and only then are the unmarked and unchanged values dropped.
  Unmark::Run(*m_root);
  MergeKey(*m_root, disk);
  DropUnseen(*m_root);
}

std::string SettingsStore::SerializeLocked() {
  XmlDocument doc;
  XmlNode* root = doc.Root();
  root->name = kRootElement;
  doc.NewAttribute(root, kVersionAttribute, "1");
  WriteKeyElement(doc, root, *m_root);
  TextBuffer out;
  doc.WriteTo(out, 0);
  std::string bytes(out.GetChars() ? out.GetChars() : "", static_cast<size_t>(out.GetLength()));
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

// Renames the file to the first free name: ".bad" is added to the path, then ".bad1" up to
// ".bad999", so copies kept earlier are not overwritten. A missing file needs nothing and counts
// as success.
uint32_t SettingsStore::SetAsideLocked() {
  m_setAsideDone = true;
  if (fileio::GetPathKind(m_path.c_str()) == fileio::PathKind::Missing) return err::Success;
  for (int i = 0; i < 1000; ++i) {
    std::string aside = m_path + ".bad" + (i ? std::to_string(i) : std::string());
    if (fileio::GetPathKind(aside.c_str()) != fileio::PathKind::Missing) continue;
    uint32_t e = fileio::RenameFile(m_path.c_str(), aside.c_str());
    if (e == err::Success) m_setAsidePath = aside;
    return e;
  }
  return err::AlreadyExists;
}

// Writes the tree if it has changes. An early return with an error leaves m_dirty and the values'
// flags set, so a later flush tries again with nothing forgotten.
uint32_t SettingsStore::FlushLocked() {
  if (!m_loaded || !m_dirty) return err::Success;
  uint32_t e = fileio::CreateFolders(FolderOf(m_path).c_str());
  if (e != err::Success) return e;
  // Taken before the identity is compared, so that another process using the same lock cannot
  // write between that check and the replacement. It is a separate file because the settings file
  // itself is renamed and replaced below.
  fileio::FileLock lock;
  e = lock.Lock((m_path + ".lock").c_str());
  if (e != err::Success) return e;

  fileio::FileIdentity now = fileio::GetFileIdentity(m_path.c_str());
  // The earlier read failed for a reason other than bad contents, so the tree lacks what the file
  // holds; it must be read even if its identity has not changed.
  bool unreadable = m_loadError != err::Success && m_loadError != err::InvalidData;
  if (!(now == m_identity) || unreadable) {
    auto disk = NewRoot(this);
    uint32_t error = err::Success;
    ReadFileInto(*disk, error);
    if (error != err::Success && error != err::InvalidData) {
      // A file that cannot be read now is never written over.
      m_loadError = error;
      return error;
    }
    // The contents were not known to be bad before, so the step below has to set this file aside.
    if (error == err::InvalidData && m_loadError != err::InvalidData) m_setAsideDone = false;
    m_loadError = error;
    MergeFromDisk(*disk);
  }
  // The old contents are moved away before the new ones are written, because the tree lacks the
  // entries that were not understood. If the rename fails nothing is written, and the next flush
  // tries it again.
  if (m_loadError == err::InvalidData && !m_setAsideDone) {
    e = SetAsideLocked();
    if (e != err::Success) {
      m_setAsideDone = false;
      return e;
    }
  }
  std::string bytes = SerializeLocked();
  e = fileio::ReplaceFileContents(m_path.c_str(), bytes.data(), bytes.size());
  if (e != err::Success) return e;
  ClearFlags(*m_root);
  m_dirty = false;
  // Remembers our own write; otherwise the next flush would take it for another process's change
  // and merge it.
  m_identity = fileio::GetFileIdentity(m_path.c_str());
  return err::Success;
}

HKEY SettingsStore::Root() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  return m_root.get();
}

// Walks the path one name at a time. For "Software\zarquel.org" end is 8, then 20, and i passes
// the size at 21. Empty names are skipped, so leading, doubled and trailing backslashes do no
// harm, and an empty path returns the starting key. A null or root parent starts at this store's
// root.
HKEY SettingsStore::OpenKey(HKEY parent, std::string_view path, bool create) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  SettingsKeyNode* node = parent && !IsRoot(parent) ? parent : m_root.get();
  // A handle from another store is refused; its node is guarded by a different lock.
  if (node->store != this) return nullptr;
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find('\\', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(i, end - i);
    i = end + 1;
    if (name.empty()) continue;
    SettingsKeyNode* sub = FindSubKey(*node, name);
    if (!sub) {
      if (!create || node->depth + 1 > kMaxSettingsKeyDepth) return nullptr;
      sub = AddSubKey(*node, name);
      // A new key is a change in itself and is saved even if it gets no value.
      m_dirty = true;
    }
    node = sub;
  }
  return node;
}

// Changes the tree only; the file follows at the next flush. An existing value keeps the spelling
// of its name and takes the new type and data. Null data is accepted only with size 0.
uint32_t SettingsStore::SetValue(HKEY key, const char* name, uint32_t type, const void* data, size_t size) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  SettingsKeyNode* node = IsRoot(key) ? m_root.get() : key;
  if (!node || node->store != this) return err::InvalidHandle;
  if (size && !data) return err::InvalidParameter;
  std::string_view n(name ? name : "");
  SettingsValue* v = FindValue(*node, n);
  if (!v) {
    node->values.emplace_back();
    v = &node->values.back();
    v->name.assign(n);
  }
  v->type = type;
  v->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  v->dirty = true;
  m_dirty = true;
  return err::Success;
}

// Copies the data out under the lock, so the result does not change with later writes. Either
// output may be null, and neither is touched when the value is missing.
bool SettingsStore::GetValue(HKEY key, const char* name, uint32_t* type, std::vector<uint8_t>* bytes) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  SettingsKeyNode* node = IsRoot(key) ? m_root.get() : key;
  if (!node || node->store != this) return false;
  SettingsValue* v = FindValue(*node, name ? name : "");
  if (!v) return false;
  if (type) *type = v->type;
  if (bytes) *bytes = v->data;
  return true;
}

// Copies of the names in the order of the tree; an empty list for a null handle or one from
// another store.
std::vector<std::string> SettingsStore::ValueNames(HKEY key) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  std::vector<std::string> names;
  SettingsKeyNode* node = IsRoot(key) ? m_root.get() : key;
  if (node && node->store == this)
    for (const SettingsValue& v : node->values) names.push_back(v.name);
  return names;
}

std::vector<std::string> SettingsStore::SubKeyNames(HKEY key) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  LoadLocked();
  std::vector<std::string> names;
  SettingsKeyNode* node = IsRoot(key) ? m_root.get() : key;
  if (node && node->store == this)
    for (const auto& sub : node->subkeys) names.push_back(sub->name);
  return names;
}

// The root numbers are compared first because key->store would read through an address that is not
// a node.
SettingsStore* SettingsStore::Of(HKEY key) {
  if (!key) return nullptr;
  if (key == HKEY_CURRENT_USER) return &UserSettings();
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_USERS) return &MachineSettings();
  return key->store;
}

// Under HKEY_USERS the first name must be ".DEFAULT", in any case, and is cut off:
// ".DEFAULT\Software\X" opens "Software\X" in the machine's store, and ".DEFAULT" alone opens its
// root. Any other first name gives null.
HKEY OpenSettingsKey(HKEY parent, std::string_view path, bool create) {
  if (!parent) return nullptr;
  if (parent == HKEY_USERS) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    size_t end = path.find('\\');
    if (!EqualNoCaseA(path.substr(0, end), ".DEFAULT")) return nullptr;
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  SettingsStore* store = SettingsStore::Of(parent);
  return store ? store->OpenKey(parent, path, create) : nullptr;
}

// ---------------------------------------------------------------------------
// The process's stores

namespace {

// The current pair of stores and their folders. This lock covers their creation and replacement
// only; the trees have their own. Replace takes a store's lock while holding this one, so code
// inside a store must not ask for this one.
struct Stores {
  std::mutex lock;
  std::string userFolder;
  std::string machineFolder;
  std::unique_ptr<SettingsStore> user;
  std::unique_ptr<SettingsStore> machine;
  // Stores replaced by SetSettingsFolder stay until the end, so that handles
  // into them never dangle.
  std::vector<std::unique_ptr<SettingsStore>> retired;
};

// Built at the first call and destroyed at the end of the process, when the destructor of each
// store writes its pending changes.
Stores& TheStores() {
  static Stores stores;
  return stores;
}

std::string DefaultUserFolder() {
  if (auto dir = userfolders::GetEnvironment("ZARQUEL_SETTINGS_DIR"); dir && !dir->empty()) return *dir;
  std::string config = userfolders::UserConfigFolder();
  return (config.empty() ? std::string(".") : config) + "/zarquel";
}

std::string DefaultMachineFolder() {
  if (auto dir = userfolders::GetEnvironment("ZARQUEL_MACHINE_SETTINGS_DIR"); dir && !dir->empty()) return *dir;
  return userfolders::SystemConfigFolder() + "/zarquel";
}

// Creates the store on demand without reading its file yet. The default folder is worked out once
// and kept, so a later change of the environment has no effect. The caller must hold the lock of
// Stores.
SettingsStore& StoreIn(std::unique_ptr<SettingsStore>& store, std::string& folder, std::string (*defaultFolder)()) {
  if (!store) {
    if (folder.empty()) folder = defaultFolder();
    store = std::make_unique<SettingsStore>(folder + "/" + kFileName);
  }
  return *store;
}

// Saves the old store and retires it; handles into it go on working, but on the old file. The next
// store is made at the next use, and an empty new folder then selects the default. Trailing
// slashes are removed, while "/" alone stays.
void Replace(std::unique_ptr<SettingsStore>& store, std::string& folder, const std::string& newFolder,
             std::vector<std::unique_ptr<SettingsStore>>& retired) {
  if (store) {
    store->Flush();
    retired.push_back(std::move(store));
  }
  folder = newFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
}

}  // namespace

// The reference stays good after SetSettingsFolder, but it then means the retired store; ask again
// to get the current one.
SettingsStore& UserSettings() {
  Stores& s = TheStores();
  std::lock_guard<std::mutex> guard(s.lock);
  return StoreIn(s.user, s.userFolder, DefaultUserFolder);
}

SettingsStore& MachineSettings() {
  Stores& s = TheStores();
  std::lock_guard<std::mutex> guard(s.lock);
  return StoreIn(s.machine, s.machineFolder, DefaultMachineFolder);
}

void SetSettingsFolder(const std::string& folder) {
  Stores& s = TheStores();
  std::lock_guard<std::mutex> guard(s.lock);
  Replace(s.user, s.userFolder, folder, s.retired);
}

void SetMachineSettingsFolder(const std::string& folder) {
  Stores& s = TheStores();
  std::lock_guard<std::mutex> guard(s.lock);
  Replace(s.machine, s.machineFolder, folder, s.retired);
}

// Settles the default folder if none is set yet, so the store created later uses the folder
// reported here.
std::string GetSettingsFolder() {
  Stores& s = TheStores();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.userFolder.empty()) s.userFolder = DefaultUserFolder();
  return s.userFolder;
}

std::string GetMachineSettingsFolder() {
  Stores& s = TheStores();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.machineFolder.empty()) s.machineFolder = DefaultMachineFolder();
  return s.machineFolder;
}

// Flushes both stores even if the first fails, and returns the user's error before the machine's.
// A store that has not been loaded has nothing to write.
uint32_t FlushSettings() {
  uint32_t first = UserSettings().Flush();
  uint32_t second = MachineSettings().Flush();
  return first != err::Success ? first : second;
}
