#pragma once
// Report skins: where a skin's files come from, its configuration
// ("Config.xml", root element `Skin`) and its dictionary ("Dictionary.xml").
//
// A skin is either built into the program (packed at build time from the
// project's own skins/ folder: the language, a line feed, the title, a line
// feed and a zero byte, then two 32-bit little-endian sizes, unpacked and
// packed, and a zlib stream of the file store's packed form, a ZIP package)
// or a folder of its own under the skins folder. Both are read through a
// CFileStorage, in which entries whose name begins with '#', and folders
// whose name begins with '_', are hidden from the listing.
//
// A built-in skin is unpacked on first use; one whose sizes disagree with its
// stream, or whose stream does not inflate to a package, is refused with a
// message and never half read. Folder skins are listed without following
// symbolic links that lead out of the skins folder.
//
// A skin belongs to one thread at a time: the sheet on the main thread while
// it is idle, the report worker while a report runs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml/XmlDocument.h"
#include "report/SkinTexts.h"

class CFileStorage;
class LogControl;
struct XmlNode;

// ReportSkin flags.
enum : uint32_t {
  kSkinUnpackPending = 0x80000000,  // a built-in skin whose files are still packed
  kSkinFolder = 0x20000000,         // a skin in a folder of its own (a user skin)
  kSkinBuiltIn = 0x10000000,        // a skin built into the program
};

// The packed image of one built-in skin as the program holds it.
struct BuiltInSkinImage {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
};

// The skins built into the program, in the order they were packed.
std::span<const BuiltInSkinImage> BuiltInSkinImages();

// The header of a built-in skin image, read without unpacking anything.
struct BuiltInSkinHeader {
  std::string language;  // as packed ("EN")
  std::u16string title;
  uint32_t unpackedSize = 0;
  uint32_t packedSize = 0;
  size_t streamOffset = 0;  // where the zlib stream begins in the image
};
// False (with the reason) when the image is cut short, lacks its separators,
// or its packed size does not match the bytes that follow the sizes.
bool ReadBuiltInSkinHeader(const void* image, size_t size, BuiltInSkinHeader& header, std::string* reason = nullptr);

// Whether `path`, with every link in it resolved, lies in `root` (itself
// resolved): what a skin may read and what it may not.
bool PathResolvesInside(const std::filesystem::path& root, const std::filesystem::path& path);

class ReportSkin;
using ReportSkinList = std::vector<std::unique_ptr<ReportSkin>>;

// What Customize did.
enum class SkinCustomizeResult {
  Copied,         // the copy was made and added to the list
  AlreadyExists,  // the folder already holds "Config.xml": nothing written ("msgSkinAlreadyExists0")
  Failed,         // a file could not be read or written (logged)
};
struct SkinCustomizeOutcome {
  SkinCustomizeResult result = SkinCustomizeResult::Failed;
  std::u16string folder;       // "Customized " + the skin's name, under the skins folder
  ReportSkin* skin = nullptr;  // the new folder skin (owned by the list) when Copied
};

class ReportSkin {
 public:
  ~ReportSkin();
  ReportSkin(const ReportSkin&) = delete;
  ReportSkin& operator=(const ReportSkin&) = delete;

  // A skin over a folder (a path of the file system). Null, with a message in
  // the log, when the folder cannot be listed.
  static std::unique_ptr<ReportSkin> FromFolder(const std::u16string& folder, LogControl* log);
  // A built-in skin over its packed image (which must outlive the skin). Null,
  // with a message in the log, when the image's header cannot be read.
  static std::unique_ptr<ReportSkin> FromBuiltIn(const void* image, size_t size, LogControl* log);

  uint32_t GetFlags() const noexcept { return m_flags; }
  bool IsBuiltIn() const noexcept { return (m_flags & kSkinBuiltIn) != 0; }
  bool IsFolderSkin() const noexcept { return (m_flags & kSkinFolder) != 0; }

  // The folder's name, followed by "  (" + the `Name` attribute + ")" when
  // they differ; for a built-in skin its title. At most 128 characters.
  const std::u16string& GetDisplayName() const noexcept { return m_displayName; }
  // The configuration's `Name` (empty until the configuration is loaded).
  const std::u16string& GetName() const noexcept { return m_name; }
  // The two-letter language of the `Language` attribute; "EN" by default.
  const std::string& GetLanguage() const noexcept { return m_language; }

  // The `Skin` element of "Config.xml", or null. Unpacks a built-in skin on
  // first use. A missing, unreadable or invalid configuration writes
  // "logConfigInvalid0" {skin folder} as an error after the parser's own
  // messages.
  const XmlNode* LoadConfig(LogControl* log);
  // The skin's dictionary, read from "Dictionary.xml" on first use; an absent
  // file gives an empty dictionary; a key given twice is logged as
  // "logDictionaryDuplicateEntry0" (the first one stays).
  const SkinDictionary& LoadDictionary(LogControl* log);
  // When the skin's files changed since they were read, drops the parsed
  // configuration and dictionary so that they are read again; true when it
  // did.
  bool Reload();
  // The `Version` attribute of `Skin`, or null.
  const char* GetVersion() const;
  // The skin's folder; false (and an empty path) for a built-in skin.
  bool GetFolder(std::u16string& path) const;

  // The skin's files (unpacked on first use). Null for a built-in skin whose
  // image cannot be unpacked (logged once).
  CFileStorage* GetStorage(LogControl* log = nullptr);
  // The bytes of a skin file (a path inside the skin). False when the skin
  // has no such file, the path leaves the skin, or the entry is hidden.
  bool ReadFile(std::u16string_view name, std::string& bytes, LogControl* log = nullptr);
  // The visible files of the skin ('/'-separated paths), sorted.
  std::vector<std::u16string> ListFiles(LogControl* log = nullptr);

  // Copies the skin (built-in or read-only) to the folder "Customized " +
  // its name under the skins folder, logging "logSkinCopying1" {name,
  // folder}, and adds the new folder skin to the list. The name is made safe
  // for a file name first; an existing "Config.xml" there is never
  // overwritten.
  SkinCustomizeOutcome Customize(const std::u16string& skinsFolder, ReportSkinList& list, LogControl* log);

  // Whether an entry of a skin is hidden from its listing.
  static bool IsHiddenEntry(std::u16string_view name, bool isFolder) noexcept;

 private:
  ReportSkin() = default;
  friend struct ReportSkinAccess;
  bool Unpack(LogControl* log);

  uint32_t m_flags = 0;
  std::u16string m_folder;       // empty for a built-in skin
  std::u16string m_folderName;   // the last segment of the folder
  std::u16string m_displayName;
  std::u16string m_name;
  std::string m_language = "EN";
  const unsigned char* m_image = nullptr;  // built-in
  size_t m_imageSize = 0;
  bool m_unpackFailed = false;
  std::unique_ptr<CFileStorage> m_storage;
  XmlDocument m_config;
  const XmlNode* m_skin = nullptr;
  bool m_configTried = false;
  SkinDictionary m_dictionary;
  bool m_dictionaryLoaded = false;
  int64_t m_stamp = 0;  // the files' times when they were read
};

// Fills the list: first every built-in skin (in the order they were packed),
// then every sub-folder of the skins folder whose name does not begin with
// '.', each taken when its store opens and its configuration loads (a folder
// that fails is logged and left out). A symbolic link that leads out of the
// skins folder is not followed. The list is emptied first.
void LoadSkinList(ReportSkinList& list, const std::u16string& skinsFolder, LogControl* log);

// One entry of the skin combo box: "{display name}  {language}".
struct SkinComboEntry {
  std::u16string text;
  ReportSkin* skin = nullptr;
};
// The skins whose language equals the filter (case-blind); no filter, an
// empty one or "*" lists all. In list order.
std::vector<SkinComboEntry> ListSkinsForCombo(const ReportSkinList& list, std::string_view languageFilter);

// One entry of the language filter: first "<List All>  (n)" with the value
// "*", then one "{code}  {language name}  (n)" per language (codes compared
// case-blind, in the order they first appear) with the code as its value.
struct SkinLanguageEntry {
  std::u16string text;
  std::string value;
  int32_t count = 0;
};
std::vector<SkinLanguageEntry> ListSkinLanguages(const ReportSkinList& list);
