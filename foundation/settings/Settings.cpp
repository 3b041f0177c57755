/*
 * Implements registry-style settings calls on top of SettingsStore: a key handle leads to its
 * store, and typed readers and writers turn texts, lists, numbers and rectangles into
 * little-endian value bytes and back. Writing a value only sets it in the store; RegCloseKey
 * flushes it, which is why the saving functions end with that call. The path-addressed values,
 * item lists and settings block are built from these pieces. SettingsExchange carries a direction,
 * so that one routine both loads and saves, and SaveSettingsBlock puts its writes into one batch.
 */
#include "foundation/settings/Settings.h"

#include <atomic>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/ByteOrder.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/UserFolders.h"

namespace {

std::string AppKeyPath() { return std::string("Software\\") + kSettingsCompanyKey + "\\" + kSettingsProfileName; }

// The writers here all end in this function, so a key that belongs to no store gives InvalidHandle
// whatever the type of value.
uint32_t SetRaw(HKEY key, const char* name, uint32_t type, const void* data, size_t size) {
  SettingsStore* store = SettingsStore::Of(key);
  if (!store) return err::InvalidHandle;
  return store->SetValue(key, name, type, data, size);
}

bool GetRaw(HKEY key, const char* name, uint32_t& type, std::vector<uint8_t>& bytes) {
  SettingsStore* store = SettingsStore::Of(key);
  return store && store->GetValue(key, name, &type, &bytes);
}

void AppendUnit(std::vector<uint8_t>& data, char16_t u) {
  data.push_back(static_cast<uint8_t>(u & 0xFF));
  data.push_back(static_cast<uint8_t>(u >> 8));
}

// Little-endian UTF-16 with its terminator, whatever the host's byte order: "A" becomes 41 00 00
// 00, and an empty text two zero bytes.
std::vector<uint8_t> TextBytes(std::u16string_view text) {
  std::vector<uint8_t> data;
  data.reserve(text.size() * 2 + 2);
  for (char16_t u : text) AppendUnit(data, u);
  AppendUnit(data, 0);
  return data;
}

// The units of a value up to its first zero unit (an odd last byte is not a
// unit).
std::u16string UnitsOf(const std::vector<uint8_t>& bytes, size_t& position) {
  std::u16string text;
  while (position + 1 < bytes.size()) {
    const char16_t u = LoadLe16(bytes.data() + position);
    position += 2;
    if (u == 0) return text;
    text += u;
  }
  // No terminator was found. Moving to the end skips an odd last byte too, so a caller looping
  // until the position reaches the size always finishes: with 5 bytes the position goes from 4 to
  // 5.
  position = bytes.size();
  return text;
}

bool ReadText(HKEY key, const char* name, std::u16string& text) {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  if (!GetRaw(key, name, type, bytes)) return false;
  // UTF-16 kept as REG_BINARY is how a text with no ANSI form was stored by
  // the program where the registry was ANSI; it reads the same.
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_BINARY) return false;
  size_t position = 0;
  text = UnitsOf(bytes, position);
  return true;
}

std::u16string WidenAnsi(const char* text) {
  if (!text || !*text) return std::u16string();
  std::vector<char16_t> wide(static_cast<size_t>(WideSizeOfAnsi(text)) / 2 + 1);
  AnsiToWide(wide.data(), text);
  return std::u16string(wide.data());
}

// Left, top, right and bottom, each as four bytes with the lowest first. The shifts work on the
// unsigned value, so negative coordinates survive: -2 becomes FE FF FF FF, and UnpackRect restores
// it.
void PackRect(const RECT& r, uint8_t out[16]) {
  const int32_t v[4] = {r.left, r.top, r.right, r.bottom};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * b));
}

RECT UnpackRect(const uint8_t in[16]) {
  int32_t v[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(in[4 * i + b]) << (8 * b);
    v[i] = static_cast<int32_t>(u);
  }
  return RECT{v[0], v[1], v[2], v[3]};
}

// Splits "Sub\Name" into the sub key and the value name.
bool SplitPath(const char* path, std::string& subKey, std::string& name) {
  if (!path) return false;
  std::string_view p(path);
  // Only the first backslash separates: "A\B\C" gives the sub key "A" and the name "B\C". Without
  // one the sub key is empty, which callers take as the settings key itself.
  size_t slash = p.find('\\');
  if (slash == std::string_view::npos) {
    subKey.clear();
    name.assign(p);
  } else {
    subKey.assign(p.substr(0, slash));
    name.assign(p.substr(slash + 1));
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

HKEY RegOpenKeyRead(HKEY root, const char* subKey) { return OpenSettingsKey(root, subKey ? subKey : "", false); }

HKEY RegCreateKeyWrite(HKEY root, const char* subKey) { return OpenSettingsKey(root, subKey ? subKey : "", true); }

// Closing here means saving: the store that the key belongs to is flushed, and the result is the
// error of that flush.
uint32_t RegCloseKey(HKEY key) {
  SettingsStore* store = SettingsStore::Of(key);
  return store ? store->Flush() : err::InvalidHandle;
}

HKEY GetAppRegistryKey(bool create) { return OpenSettingsKey(HKEY_CURRENT_USER, AppKeyPath(), create); }

HKEY GetSectionKey(const char* section, bool create) {
  HKEY app = GetAppRegistryKey(create);
  // The section is checked only after the application's key was opened, so with create set an
  // empty section name returns null but may still create that key.
  if (!app || !section || !*section) return nullptr;
  return OpenSettingsKey(app, section, create);
}

HKEY GetSettingsKey(bool create) { return GetSectionKey(kSettingsSection, create); }

SettingsWriteBatch::SettingsWriteBatch() : m_store(&UserSettings()) { m_store->BeginBatch(); }

// ---------------------------------------------------------------------------
// Texts

uint32_t RegWriteTextW(HKEY key, const char* name, const char16_t* text) {
  // A null or empty text is stored as a single zero byte. UnitsOf finds no whole unit in it, so it
  // reads back as an empty text and not as a missing value.
  if (!text || !*text) {
    const uint8_t zero = 0;
    return SetRaw(key, name, REG_SZ, &zero, 1);
  }
  std::vector<uint8_t> data = TextBytes(text);
  return SetRaw(key, name, REG_SZ, data.data(), data.size());
}

uint32_t RegWriteText(HKEY key, const char* name, const char* ansi) {
  std::u16string wide = WidenAnsi(ansi);
  return RegWriteTextW(key, name, wide.c_str());
}

uint32_t RegWriteTextUtf8(HKEY key, const char* name, const char* utf8) {
  std::u16string wide = Utf8ToU16(utf8 ? utf8 : "");
  return RegWriteTextW(key, name, wide.c_str());
}

uint32_t RegWriteTextWInKey(const char* subKey, const char* name, const char16_t* text) {
  HKEY settings = GetSettingsKey(true);
  HKEY key = settings ? OpenSettingsKey(settings, subKey ? subKey : "", true) : nullptr;
  if (!key) return err::InvalidParameter;
  uint32_t error = RegWriteTextW(key, name, text);
  // The store is flushed even when the write failed; the write's error, being the earlier one, is
  // preferred in the result.
  uint32_t saved = RegCloseKey(key);
  return error != err::Success ? error : saved;
}

// Unlike RegWriteText, this stores an empty text as a full two-byte terminator, because it does
// not go through RegWriteTextW.
uint32_t RegWriteStringA(HKEY key, const char* name, const char* text) {
  std::vector<uint8_t> data = TextBytes(WidenAnsi(text));
  return SetRaw(key, name, REG_SZ, data.data(), data.size());
}

bool RegReadTextW(HKEY key, const char* name, char16_t* out, int32_t length) {
  std::u16string text;
  if (!out || length <= 0 || !ReadText(key, name, text)) return false;
  // All or nothing: a text of 5 units needs a length of 6, and with less the call returns false
  // and leaves out untouched. RegReadTextUtf8 cuts instead.
  if (text.size() + 1 > static_cast<size_t>(length)) return false;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return true;
}

// A text that is too long is cut and still returns true, so the caller cannot tell from the
// result. With a length of 3, "aé" (61 C3 A9) starts at n = 2; the byte there is a continuation
// byte, so n drops to 1 and out receives "a".
bool RegReadTextUtf8(HKEY key, const char* name, char* out, int32_t length) {
  std::u16string text;
  if (!out || length <= 0 || !ReadText(key, name, text)) return false;
  std::string utf8 = U16ToUtf8(text);
  size_t n = utf8.size();
  if (n + 1 > static_cast<size_t>(length)) {
    // Cut to what fits, never inside a character: continuation bytes that
    // would lose their lead byte go too.
    n = static_cast<size_t>(length) - 1;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, utf8.data(), n);
  out[n] = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Lists

uint32_t RegWriteStringList(HKEY key, const char* name, const TextBuffer& list) {
  // Turns the list's items into REG_MULTI_SZ bytes, each text followed by a zero unit and one more
  // zero unit after the last. The items "ab" and "c" become 61 00 62 00 00 00 63 00 00 00 00 00.
  std::vector<uint8_t> data;
  const char* bytes = list.GetChars();
  const int32_t length = list.GetLength();
  int32_t at = 0;
  while (bytes && at < length) {
    const auto marker = static_cast<uint8_t>(bytes[at]);
    if (marker == 0) break;
    std::u16string text;
    int32_t size;
    // The first byte tells the two item forms apart: from kPackedEscaped upwards it is a packed
    // text whose size must be worked out, below that it is UTF-8 running to a zero byte or the end
    // of the list.
    if (marker >= kPackedEscaped) {
      size = PackedTextSizeIn(bytes + at, length - at);
      if (size < 0) break;  // a cut item ends the list
      // The decoded size is halved to count units. Taking it as at least 4 keeps a negative or
      // tiny result from giving a useless buffer: the smallest is 4 / 2 + 2 = 4 units.
      std::vector<char16_t> units(static_cast<size_t>(std::max(PackedTextDecodedSize(bytes + at), 4)) / 2 + 2);
      int32_t n = 0;
      DecodePackedText(units.data(), bytes + at, &n);
      text.assign(units.data(), static_cast<size_t>(std::max(n, 0)));
    } else {
      int32_t end = at;
      while (end < length && bytes[end]) ++end;
      text = Utf8ToU16(std::string_view(bytes + at, static_cast<size_t>(end - at)));
      // Counts the terminator as well. When the last item has none, the position ends at length +
      // 1, which still stops the loop.
      size = end - at + 1;
    }
    // An empty text would look like the end of the list to a reader of REG_MULTI_SZ, so writing
    // stops here and items behind it are left out.
    if (text.empty()) break;
    for (char16_t u : text) AppendUnit(data, u);
    AppendUnit(data, 0);
    at += size;
  }
  // Also written for an empty list, which is then stored as just two zero bytes.
  AppendUnit(data, 0);
  return SetRaw(key, name, REG_MULTI_SZ, data.data(), data.size());
}

bool RegReadStringList(HKEY key, const char* name, TextBuffer& out) {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  if (!GetRaw(key, name, type, bytes)) return false;
  if (type != REG_MULTI_SZ && type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // Cleared only once the value was found with a fitting type, so a failed read leaves the
  // caller's list as it was.
  out.Clear();
  size_t position = 0;
  while (position < bytes.size()) {
    std::u16string text = UnitsOf(bytes, position);
    if (text.empty()) break;
    // Items come back in one form, whichever form they were written from: the kPackedWide byte,
    // then UTF-16 with its terminator. "ab" takes 1 + 6 = 7 bytes.
    out.AppendByte(static_cast<char>(kPackedWide));
    std::vector<uint8_t> item = TextBytes(text);
    out.Append(item.data(), static_cast<int32_t>(item.size()));
    // A plain text value counts as a list of one item; anything behind its first zero unit is
    // ignored.
    if (type != REG_MULTI_SZ) break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Numbers and binary values

namespace {

bool ReadDword(HKEY key, const char* name, uint32_t& value) {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  if (!GetRaw(key, name, type, bytes) || type != REG_DWORD || bytes.size() != 4) return false;
  value = LoadLe32(bytes.data());
  return true;
}

}  // namespace

// True means that a number is stored, not that it was accepted: with the range 0-100 and a stored
// 250, the result is true and out keeps its old value. Both bounds 0 mean no check, so a range
// holding only 0 cannot be asked for.
bool RegReadDwordInRange(HKEY key, const char* name, uint32_t& out, uint32_t minimum, uint32_t maximum) {
  uint32_t value;
  if (!ReadDword(key, name, value)) return false;
  if ((minimum == 0 && maximum == 0) || (minimum <= value && value <= maximum)) out = value;
  return true;
}

bool RegReadDwordInRange(HKEY key, const char* name, int32_t& out, int32_t minimum, int32_t maximum) {
  uint32_t raw;
  if (!ReadDword(key, name, raw)) return false;
  // Compared as a signed number: a stored FFFFFFFF is -1 here and falls outside 0-100, whereas the
  // unsigned form sees 4294967295.
  const auto value = static_cast<int32_t>(raw);
  if ((minimum == 0 && maximum == 0) || (minimum <= value && value <= maximum)) out = value;
  return true;
}

bool RegReadDword(HKEY key, const char* name, uint32_t& out) { return RegReadDwordInRange(key, name, out, 0u, 0u); }

uint32_t RegWriteDword(HKEY key, const char* name, uint32_t value) {
  uint8_t bytes[4];
  StoreLe32(bytes, value);
  return SetRaw(key, name, REG_DWORD, bytes, 4);
}

std::unique_ptr<uint8_t[]> RegReadAlloc(HKEY key, const char* name, uint32_t* type, uint32_t wantedType,
                                        uint32_t* size) {
  uint32_t t = 0;
  std::vector<uint8_t> bytes;
  // A wanted type of 0 accepts every type. When null is returned, type and size have not been
  // written.
  if (!GetRaw(key, name, t, bytes) || (wantedType != 0 && t != wantedType)) return nullptr;
  // At least one byte is allocated, so a value that exists but is empty gives a block with size 0,
  // and null is left to mean missing or of another type.
  auto block = std::make_unique<uint8_t[]>(std::max<size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), block.get());
  if (type) *type = t;
  if (size) *size = static_cast<uint32_t>(bytes.size());
  return block;
}

bool RegReadToBuffer(HKEY key, const char* name, TextBuffer& out) {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  if (!GetRaw(key, name, type, bytes)) return false;
  out.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
  return true;
}

// The stored type is not looked at, only the length; on any mismatch out keeps its contents, so
// callers can fill it with defaults beforehand.
bool RegReadBinaryExact(HKEY key, const char* name, void* out, uint32_t size) {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
  if (!out || !GetRaw(key, name, type, bytes) || bytes.size() != size) return false;
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(out));
  return true;
}

uint32_t RegWriteBinary(HKEY key, const char* name, const void* bytes, uint32_t size) {
  return SetRaw(key, name, REG_BINARY, bytes, size);
}

uint32_t RegWriteBinaryBuffer(HKEY key, const char* name, const TextBuffer& bytes) {
  return SetRaw(key, name, REG_BINARY, bytes.GetChars(), static_cast<size_t>(bytes.GetLength()));
}

// ---------------------------------------------------------------------------
// Path-addressed values

bool RegReadPathValue(const char* path, TextBuffer& out) {
  std::string subKey, name;
  if (!SplitPath(path, subKey, name)) return false;
  HKEY key = GetSettingsKey(false);
  // Without a sub key the value is read from the settings key itself. Reading creates neither key.
  if (key && !subKey.empty()) key = OpenSettingsKey(key, subKey, false);
  return key && RegReadToBuffer(key, name.c_str(), out);
}

uint32_t RegWritePathValue(const char* path, const void* bytes, uint32_t size) {
  std::string subKey, name;
  if (!SplitPath(path, subKey, name)) return err::InvalidParameter;
  HKEY key = GetSettingsKey(true);
  if (key && !subKey.empty()) key = OpenSettingsKey(key, subKey, true);
  if (!key) return err::InvalidParameter;
  uint32_t error = RegWriteBinary(key, name.c_str(), bytes, size);
  uint32_t saved = RegCloseKey(key);
  return error != err::Success ? error : saved;
}

uint32_t RegWritePathValueBuffer(const char* path, const TextBuffer& bytes) {
  return RegWritePathValue(path, bytes.GetChars(), static_cast<uint32_t>(bytes.GetLength()));
}

// ---------------------------------------------------------------------------
// Exchange

SettingsExchange SettingsExchange::ForSection(const char* section, int direction) {
  return SettingsExchange(GetSectionKey(section, direction == kWrite), direction);
}

uint32_t SettingsExchange::Close() {
  HKEY key = m_key;
  // Cleared before the flush, so a second Close finds no key and returns Success without flushing
  // again. An exchange that reads has nothing to save and also returns Success.
  m_key = nullptr;
  if (!key || m_direction != kWrite) return err::Success;
  return RegCloseKey(key);
}

// One call serves both directions, chosen by the exchange. When writing, true means that the value
// was set, not yet that it was flushed; when reading, a missing value returns false and leaves the
// variable alone.
bool ExchangeDword(SettingsExchange& ex, const char* name, uint32_t& value) {
  if (ex.IsWriting()) return RegWriteDword(ex.Key(), name, value) == err::Success;
  return RegReadDword(ex.Key(), name, value);
}

bool ExchangeDword(SettingsExchange& ex, const char* name, int32_t& value) {
  if (ex.IsWriting()) return RegWriteDword(ex.Key(), name, static_cast<uint32_t>(value)) == err::Success;
  return RegReadDwordInRange(ex.Key(), name, value, 0, 0);
}

bool ExchangeStringList(SettingsExchange& ex, const char* name, TextBuffer& list) {
  if (ex.IsWriting()) return RegWriteStringList(ex.Key(), name, list) == err::Success;
  return RegReadStringList(ex.Key(), name, list);
}

bool ExchangeBinary(SettingsExchange& ex, const char* name, void* data, uint32_t size) {
  if (ex.IsWriting()) return RegWriteBinary(ex.Key(), name, data, size) == err::Success;
  return RegReadBinaryExact(ex.Key(), name, data, size);
}

bool ExchangeBuffer(SettingsExchange& ex, const char* name, TextBuffer& bytes) {
  if (ex.IsWriting()) return RegWriteBinaryBuffer(ex.Key(), name, bytes) == err::Success;
  return RegReadToBuffer(ex.Key(), name, bytes);
}

// ---------------------------------------------------------------------------
// Item lists

bool LoadItemsFromProfile(TextBuffer& list, const char* name) {
  HKEY key = GetSettingsKey(false);
  return key && RegReadStringList(key, name, list);
}

uint32_t SaveItemsToProfile(const TextBuffer& list, const char* name) {
  HKEY key = GetSettingsKey(true);
  if (!key) return err::InvalidParameter;
  uint32_t error = RegWriteStringList(key, name, list);
  uint32_t saved = RegCloseKey(key);
  return error != err::Success ? error : saved;
}

void LoadItemsAndFill(TextBuffer& list, HWND combo, const char* name) {
  // The result is not needed: when nothing could be loaded, the combo box is filled from what the
  // list already held.
  LoadItemsFromProfile(list, name);
  FillComboBox(list, combo, true);
}

// ---------------------------------------------------------------------------
// Default save folder

bool GetDefaultSaveFolder(char16_t* out, int32_t size) {
  std::u16string folder;
  HKEY key = RegOpenKeyRead(HKEY_CURRENT_USER, (std::string("Software\\") + kSettingsCompanyKey).c_str());
  bool found = key && ReadText(key, "PathSaveAs", folder);
  // The machine's default user is asked only when the user has no such text value. An empty one
  // counts as found and ends the search.
  if (!found) {
    key = RegOpenKeyRead(HKEY_USERS, (std::string(".DEFAULT\\Software\\") + kSettingsProductKey).c_str());
    found = key && ReadText(key, "PathSaveAs", folder);
  }
  if (!found || !out || size <= 0) return false;
  // The folder may hold environment variables. The expansion works on UTF-8, hence the conversion
  // there and back, and the size is checked afterwards because expanding changes the length.
  std::u16string expanded = Utf8ToU16(userfolders::ExpandEnvironmentStrings(U16ToUtf8(folder)));
  if (expanded.size() + 1 > static_cast<size_t>(size)) return false;
  std::copy(expanded.begin(), expanded.end(), out);
  out[expanded.size()] = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Saved settings block

SavedSettingsBlock& GetSavedSettingsBlock() {
  static SavedSettingsBlock block;
  return block;
}

// Names the values once for both directions, so loading looks for exactly what saving wrote.
// Results are dropped on purpose of continuing: a value that is missing leaves its field as it was
// and the others are still exchanged.
void ExchangeSettingsBlock(SettingsExchange& ex, SavedSettingsBlock& block) {
  ExchangeDword(ex, "ZarqMapsWidth", block.zarqMapsWidth);
  ExchangeStringList(ex, "Find.What", block.findWhat);
  ExchangeDword(ex, "Find.SearchWhere", block.findSearchWhere);
  ExchangeDword(ex, "Find.FuzzyMatchPercent", block.findFuzzyMatchPercent);
  uint8_t rect[16];
  // Packed first in both directions: writing needs the bytes, while reading overwrites them. The
  // field is replaced only after a read that found exactly 16 bytes.
  PackRect(block.tableLayoutWindowPosition, rect);
  if (ExchangeBinary(ex, "TableLayout.WindowPosition", rect, sizeof rect) && ex.IsReading())
    block.tableLayoutWindowPosition = UnpackRect(rect);
  ExchangeBuffer(ex, "FamilyWizard.ColumnsChildren", block.familyWizardColumnsChildren);
}

namespace {
// Atomic, so that setting a writer on one thread while another saves gives either the old or the
// new pointer.
std::atomic<TableLayoutColumnsWriter> g_tableLayoutWriter{nullptr};
}  // namespace

// Returns the writer that was set before, so the caller can put it back later; null removes the
// current one.
TableLayoutColumnsWriter SetTableLayoutColumnsWriter(TableLayoutColumnsWriter writer) {
  return g_tableLayoutWriter.exchange(writer);
}

namespace {
// The value path of a column set; false for a name that cannot stand in one.
bool TableLayoutColumnsPath(const char* collectionName, std::string& path) {
  // The cast to unsigned in the check below matters: where char is signed, bytes from 0x80 up
  // would be negative and count as control characters, refusing names with non-ASCII letters.
  if (!collectionName || !*collectionName) return false;
  for (const char* c = collectionName; *c; ++c)
    if (*c == '\\' || static_cast<unsigned char>(*c) < 0x20) return false;
  // SplitPath cuts at this backslash: the collection "Main" is stored as the value "Columns.Main"
  // in the sub key "TableLayout" of the settings key.
  path = "TableLayout\\Columns.";
  path += collectionName;
  return true;
}
}  // namespace

uint32_t WriteTableLayoutColumns(const char* collectionName, const void* layout, uint32_t size) {
  std::string path;
  if (!TableLayoutColumnsPath(collectionName, path)) return 87;
  return RegWritePathValue(path.c_str(), layout, size);
}

bool ReadTableLayoutColumns(const char* collectionName, TextBuffer& out) {
  std::string path;
  if (!TableLayoutColumnsPath(collectionName, path)) return false;
  return RegReadPathValue(path.c_str(), out);
}

void LoadSettingsBlock(SavedSettingsBlock& block) {
  SettingsExchange ex = SettingsExchange::ForSection(kSettingsSection, SettingsExchange::kRead);
  ExchangeSettingsBlock(ex, block);
}

uint32_t SaveSettingsBlock(SavedSettingsBlock& block) {
  // Started before the section key is opened, so that the block's values and those of the columns
  // writer fall into the same batch.
  SettingsWriteBatch batch;
  {
    SettingsExchange ex = SettingsExchange::ForSection(kSettingsSection, SettingsExchange::kWrite);
    ExchangeSettingsBlock(ex, block);
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // writer is replaced meanwhile.
    if (TableLayoutColumnsWriter writer = g_tableLayoutWriter.load()) writer();
  }
  // Reached after the inner scope has ended the exchange. The result is that of the batch alone: a
  // single value that could not be set is not reported, since ExchangeSettingsBlock drops those
  // results.
  return batch.Finish();
}
