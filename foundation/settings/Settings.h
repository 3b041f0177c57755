#pragma once
// The typed settings operations that every settings block uses, over the
// program's settings store (foundation/SettingsStore.h): texts, lists of
// texts, numbers checked against a range, binary blocks, values addressed by
// a sub key and a name, the application's keys and sections, and a small
// exchange object that reads or writes a block of settings with one routine.
//
// The application's key is "Software\<company>\Zarquel" in the user's store;
// its sections ("Settings", "Import", "ReportGenerator", ...) are its sub
// keys, and "Settings" is the program's settings key. Values keep their
// types: texts are stored as UTF-16 with their terminator (REG_SZ), lists as
// REG_MULTI_SZ, numbers as REG_DWORD, blocks as REG_BINARY, so that the type
// and exact-size rules below hold.
//
// Texts read into a caller's array are always terminated; a value that does
// not fit the array is refused (false, the array left as it was), never cut.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/settings/SettingsStore.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

// The company key under "Software" (named after the maker's web domain), the
// profile, and the machine-wide product key of the default save folder.
inline constexpr char kSettingsCompanyKey[] = "zarquel.org";
inline constexpr char kSettingsProfileName[] = "Zarquel";
inline constexpr char kSettingsProductKey[] = "www.zarquel.org";
inline constexpr char kSettingsSection[] = "Settings";

// ---------------------------------------------------------------------------
// Keys

// The key at the path below root (a key or one of HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS); null when it does not exist.
HKEY RegOpenKeyRead(HKEY root, const char* subKey);
// The same, created when missing.
HKEY RegCreateKeyWrite(HKEY root, const char* subKey);
// Ends the use of a handle: the store's pending changes are written. Returns
// 0 or the error of the write.
uint32_t RegCloseKey(HKEY key);

// "Software\<company>\Zarquel" of the user's store; its section (a sub key);
// the "Settings" section. Null for a read of a key that does not exist.
HKEY GetAppRegistryKey(bool create);
HKEY GetSectionKey(const char* section, bool create);
HKEY GetSettingsKey(bool create);

// ---------------------------------------------------------------------------
// Texts (name null or empty: the key's default value)

// An empty or null text writes REG_SZ holding one zero byte; else REG_SZ with
// the text and its terminator. 0, or 6 for a null key.
uint32_t RegWriteTextW(HKEY key, const char* name, const char16_t* text);
// ANSI text (null as empty), widened from the ANSI code page.
uint32_t RegWriteText(HKEY key, const char* name, const char* ansi);
uint32_t RegWriteTextUtf8(HKEY key, const char* name, const char* utf8);
// In a sub key of the settings key, created when missing.
uint32_t RegWriteTextWInKey(const char* subKey, const char* name, const char16_t* text);
// 8-bit text in the ANSI code page, REG_SZ with its terminator (an empty
// text too).
uint32_t RegWriteStringA(HKEY key, const char* name, const char* text);

// Reads a text value (REG_SZ, REG_EXPAND_SZ, or UTF-16 kept as REG_BINARY)
// into out, `length` units with the terminator. True when it was read; false
// when it is missing, of another type, or longer than length - 1 units.
bool RegReadTextW(HKEY key, const char* name, char16_t* out, int32_t length);
// The same as UTF-8 into `length` bytes with the terminator; a longer text
// is cut to at most length - 1 bytes at a character boundary (true as for a
// text that fits).
bool RegReadTextUtf8(HKEY key, const char* name, char* out, int32_t length);

// ---------------------------------------------------------------------------
// Lists of texts

// Writes a list as REG_MULTI_SZ: every item converted to UTF-16 and joined,
// each with its terminator, plus a final terminator; a list shorter than two
// bytes writes two zero bytes. The items are consecutive zero-terminated
// UTF-8 texts, or PackedText items (as RegReadStringList and the program's
// item lists hold them, told apart by their marker byte, which UTF-8 never
// starts with); an empty item ends the list.
uint32_t RegWriteStringList(HKEY key, const char* name, const TextBuffer& list);
// Reads a REG_MULTI_SZ (or a single REG_SZ) value into out as PackedText
// items in UTF-16 form (0xFF, the text, its terminator). False when the
// value is missing or of another type (out is left as it was).
bool RegReadStringList(HKEY key, const char* name, TextBuffer& out);

// ---------------------------------------------------------------------------
// Numbers and binary values

// The value must be a REG_DWORD of 4 bytes, else false. It is stored into
// out only when minimum <= value <= maximum, or when both bounds are 0; true
// is returned whenever it was read, stored or not. The signed form compares
// as signed numbers.
bool RegReadDwordInRange(HKEY key, const char* name, uint32_t& out, uint32_t minimum, uint32_t maximum);
bool RegReadDwordInRange(HKEY key, const char* name, int32_t& out, int32_t minimum, int32_t maximum);
bool RegReadDword(HKEY key, const char* name, uint32_t& out);
uint32_t RegWriteDword(HKEY key, const char* name, uint32_t value);

// A new block with the value when it exists and is of the wanted type (any
// type for 0); type and size receive its type and size. Null otherwise.
std::unique_ptr<uint8_t[]> RegReadAlloc(HKEY key, const char* name, uint32_t* type, uint32_t wantedType,
                                        uint32_t* size);
// The raw bytes of the value (any type); false when missing.
bool RegReadToBuffer(HKEY key, const char* name, TextBuffer& out);
// Copies the value only when its size is exactly `size` bytes; returns that.
bool RegReadBinaryExact(HKEY key, const char* name, void* out, uint32_t size);
uint32_t RegWriteBinary(HKEY key, const char* name, const void* bytes, uint32_t size);
uint32_t RegWriteBinaryBuffer(HKEY key, const char* name, const TextBuffer& bytes);

// ---------------------------------------------------------------------------
// Values addressed by a path below the settings key: with a '\\' the part
// before the first one is a sub key and the rest the value name
// ("TableLayout\Columns.I"); otherwise a value of the settings key itself.

bool RegReadPathValue(const char* path, TextBuffer& out);
uint32_t RegWritePathValue(const char* path, const void* bytes, uint32_t size);
uint32_t RegWritePathValueBuffer(const char* path, const TextBuffer& bytes);

// Holds the writes of a store back while it lives (many values, one save).
class SettingsWriteBatch {
 public:
  explicit SettingsWriteBatch(SettingsStore& store) : m_store(&store) { m_store->BeginBatch(); }
  SettingsWriteBatch();  // the user's store
  ~SettingsWriteBatch() { Finish(); }
  SettingsWriteBatch(const SettingsWriteBatch&) = delete;
  SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;
  // Ends the batch now; 0 or the error of the save.
  uint32_t Finish() {
    if (!m_store) return 0;
    SettingsStore* store = m_store;
    m_store = nullptr;
    return store->EndBatch();
  }

 private:
  SettingsStore* m_store;
};

// ---------------------------------------------------------------------------
// Settings exchange: one routine reads or writes a block of settings.

class SettingsExchange {
 public:
  enum : int { kRead = 0, kWrite = 1 };

  SettingsExchange(HKEY key, int direction) : m_key(key), m_direction(direction) {}
  // The application's section key: opened for reading (null when missing:
  // every read then keeps its default), created for writing.
  static SettingsExchange ForSection(const char* section, int direction);
  ~SettingsExchange() { Close(); }
  SettingsExchange(SettingsExchange&& other) noexcept : m_key(other.m_key), m_direction(other.m_direction) {
    other.m_key = nullptr;
  }
  SettingsExchange& operator=(SettingsExchange&&) = delete;
  SettingsExchange(const SettingsExchange&) = delete;

  HKEY Key() const { return m_key; }
  bool IsReading() const { return m_direction == kRead; }
  bool IsWriting() const { return m_direction == kWrite; }
  // Ends the exchange; a write is saved. Returns 0 or the error of the save.
  uint32_t Close();

 private:
  HKEY m_key;
  int m_direction;
};

// Reading: true when the value was read (and the variable set); writing:
// true when it was written.
bool ExchangeDword(SettingsExchange& ex, const char* name, uint32_t& value);
bool ExchangeDword(SettingsExchange& ex, const char* name, int32_t& value);
bool ExchangeStringList(SettingsExchange& ex, const char* name, TextBuffer& list);
// Exactly `size` bytes.
bool ExchangeBinary(SettingsExchange& ex, const char* name, void* data, uint32_t size);
// Raw bytes of any size.
bool ExchangeBuffer(SettingsExchange& ex, const char* name, TextBuffer& bytes);

// ---------------------------------------------------------------------------
// Item lists of the program's combo boxes kept in the "Settings" section.

bool LoadItemsFromProfile(TextBuffer& list, const char* name);
uint32_t SaveItemsToProfile(const TextBuffer& list, const char* name);
// LoadItemsFromProfile, then the combo filled with the items, its text the
// first one.
void LoadItemsAndFill(TextBuffer& list, HWND combo, const char* name);

// ---------------------------------------------------------------------------
// Default save folder: "PathSaveAs" of the company key ("Software\<company>")
// of the user's store, else of the product key of the machine's store
// (HKEY_USERS ".DEFAULT\Software\<product>"), with its environment variables
// expanded ("%HOME%", "$HOME", "${HOME}"). False when neither is set or the
// folder does not fit `size` units.
bool GetDefaultSaveFolder(char16_t* out, int32_t size = 260);

// ---------------------------------------------------------------------------
// The saved settings block, read at start and written at exit in the
// "Settings" section.

struct SavedSettingsBlock {
  uint32_t zarqMapsWidth = 0;            // "ZarqMapsWidth"
  TextBuffer findWhat;                   // "Find.What" (item list)
  uint32_t findSearchWhere = 255;        // "Find.SearchWhere"
  uint32_t findFuzzyMatchPercent = 70;   // "Find.FuzzyMatchPercent"
  RECT tableLayoutWindowPosition;        // "TableLayout.WindowPosition" (16 bytes)
  TextBuffer familyWizardColumnsChildren;  // "FamilyWizard.ColumnsChildren" (raw bytes)
};

// The program's block.
SavedSettingsBlock& GetSavedSettingsBlock();
// Reads or writes the block's values through the exchange.
void ExchangeSettingsBlock(SettingsExchange& ex, SavedSettingsBlock& block);
void LoadSettingsBlock(SavedSettingsBlock& block);
inline void LoadSettingsBlock() { LoadSettingsBlock(GetSavedSettingsBlock()); }
// Writes the block, then the table layout's column sets (the values
// "TableLayout\Columns.%s", through the application shell), and saves. 0 or the error of
// the save.
uint32_t SaveSettingsBlock(SavedSettingsBlock& block);
// The application shell keeps the column layouts of its table windows and
// writes them with the settings block; it installs this writer when it
// starts (null: nothing to write).
using TableLayoutColumnsWriter = void (*)();
TableLayoutColumnsWriter SetTableLayoutColumnsWriter(TableLayoutColumnsWriter writer);
// One column set of the table layout, kept under "TableLayout\Columns.%s"
// with the name of the kind's collection ("Individuals"). A name that is
// empty, or holds a '\\' or a control character, names no value: writing
// it is refused (87) and reading it finds nothing.
uint32_t WriteTableLayoutColumns(const char* collectionName, const void* layout, uint32_t size);
bool ReadTableLayoutColumns(const char* collectionName, TextBuffer& out);
inline uint32_t SaveSettingsBlock() { return SaveSettingsBlock(GetSavedSettingsBlock()); }
