/*
 * Finds the available language packs, loads the chosen one and makes it current for the whole
 * program. InitLanguages sets the folders and makes the first choice; SelectLanguage loads a new
 * dictionary, publishes it through SetCurrentDictionary and then runs the hooks. The list of packs
 * is built on first need from two folders, the cache index and the built-in table.
 * WriteLanguageCache saves a pack and brings the list and the index up to date. All of this shares
 * one State without a lock: other threads may read the two atomics, while the rest is for the
 * thread that changes languages.
 */
#include "localisation/LanguagePacks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstring>
#include <map>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageTable.h"
#include "platform/FileReplace.h"
#include "platform/PosixFileCalls.h"
#include "platform/UserFolders.h"

extern const unsigned char kEnglishPackXml[];
extern const size_t kEnglishPackXmlSize;

namespace {

// The packs built into the program: {name, version}. Only English is; its
// version is 0 as the pack has no "Version".
struct BuiltInPack {
  const char* code;
  int32_t version;
  const unsigned char* bytes;
  // The address is used because the value is defined in another source file and cannot be a
  // constant here. It is read when the pack is loaded.
  const size_t* size;
};
const BuiltInPack kBuiltInPacks[] = {{"EN", 0, kEnglishPackXml, &kEnglishPackXmlSize}};

const BuiltInPack* FindBuiltInPack(const char* code) {
  for (const BuiltInPack& pack : kBuiltInPacks)
    if (XmlNamesEqual(pack.code, code)) return &pack;
  return nullptr;
}

// A pack file in a folder replaces the built-in pack of its name only when it
// is newer than the program's packs (21 January 2016, 00:00 UTC).
constexpr int64_t kBuiltInPacksDateNs = 1453334400LL * 1000000000LL;

bool SameCode(const std::string& a, const char* b) { return b && XmlNamesEqual(a.c_str(), b); }

// Follows the same rule as CLanguageDictionary::SetCode, so that map keys, the chosen code and a
// dictionary's code agree.
std::string UpperCode(const char* code) {
  std::string out;
  for (const char* p = code; p && *p && out.size() < static_cast<size_t>(kLanguageCodeMax); ++p)
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
  return out;
}

// How long a replaced dictionary stays readable after a change: far longer
// than any lookup and copy of a text takes.
constexpr std::chrono::seconds kRetiredGrace{10};

std::string WithSlash(std::string folder) {
  // An empty folder means none is set and stays empty; a slash added to it would name the root of
  // the file system.
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

struct State {
  std::unique_ptr<CLanguageDictionary> current;
  // Dictionaries replaced, with the time they went: a thread that looked up
  // a text just before a change still reads it while it copies it.
  std::vector<std::pair<std::unique_ptr<CLanguageDictionary>, std::chrono::steady_clock::time_point>> retired;
  // The same object as current, published so that other threads can read it without a lock.
  // SetCurrentDictionary keeps the two in step.
  std::atomic<const CLanguageDictionary*> currentPointer{nullptr};
  std::string code;  // as chosen; empty: automatic
  std::string programFolder;
  std::string userFolder;
  std::atomic<int32_t> rightToLeft{0};
  std::vector<LanguageEntry> list;
  bool listBuilt = false;
  LanguageHooks hooks;
};

State& Globals() {
  static State state;
  return state;
}

// --- the folders' pack files

struct PackFile {
  std::string name;  // without ".xml"
  std::string path;
  int64_t writeTimeNs = 0;
};

bool EndsWithXml(const std::string& name) {
  // The name must have at least one character before the extension: "de.xml" has 6 and is compared
  // from position 2, while ".xml" alone is refused.
  return name.size() > 4 && XmlNamesEqual(name.c_str() + name.size() - 4, ".xml");
}

// The "*.xml" files of a folder by name (case-blind), at most `room` of
// them, taken in the order of their names so that the choice does not
// depend on the file system's order.
void ScanFolder(const std::string& folder, std::map<std::string, PackFile>& files, int& room) {
  if (folder.empty()) return;
  std::vector<PosixFindEntry> found;
  PosixFindEntry entry;
  if (PosixFind* find = PosixFindFirst(folder.c_str(), "*", entry)) {
    do {
      if (!(entry.attributes & 0x10) && EndsWithXml(entry.name)) found.push_back(entry);
    } while (PosixFindNext(find, entry));
    PosixFindClose(find);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const PosixFindEntry& f : found) {
    std::string name = f.name.substr(0, f.name.size() - 4);
    std::string key = UpperCode(name.c_str());
    // UpperCode cuts at kLanguageCodeMax characters, so a longer name could take the key of a
    // different pack. Such files are left out.
    if (key.empty() || name.size() > static_cast<size_t>(kLanguageCodeMax)) continue;
    // Names that differ in case alone share a key, and the later one in sort order replaces the
    // earlier without using more room: "DE.xml" sorts before "de.xml", so "de.xml" stays.
    auto existing = files.find(key);
    if (existing == files.end()) {
      // Goes on instead of stopping, because a later file may still replace one whose key is
      // already taken.
      if (room <= 0) continue;
      --room;
    }
    files[key] = PackFile{name, folder + f.name, f.writeTimeNs};
  }
}

struct CacheRecord {
  int32_t version = 0;
  CMD5::Digest digest{};
};

// The records of the user's cache index by pack name (upper case).
std::map<std::string, CacheRecord> ReadCacheIndex(const std::string& folder) {
  // Each failure below returns an empty map, which leaves the packs without a recorded version and
  // digest.
  std::map<std::string, CacheRecord> records;
  if (folder.empty()) return records;
  XmlDocument document;
  if (document.LoadFile((folder + kLanguageCacheName).c_str()) != 0) return records;
  ErrorInfo errors;
  if (document.Parse(errors) != 0) return records;  // a broken index only costs versions
  const XmlNode* root = document.GetRoot("ZarquelCache");
  if (!root) return records;
  for (const XmlNode* f = root->FindChild("F"); f; f = f->FindNextSameName()) {
    const char* text = f->value;
    if (!text) continue;
    // The index names files, the map names packs: "de.xml" is stored under "DE", the form of key
    // that ScanFolder makes.
    std::string name = text;
    if (EndsWithXml(name)) name.resize(name.size() - 4);
    CacheRecord record;
    record.version = f->GetPathInteger("Version");
    Md5FromHex(record.digest.data(), f->GetAttribute("MD5"));
    records[UpperCode(name.c_str())] = record;
  }
  return records;
}

std::string SortKey(const LanguageEntry& entry) {
  // The code follows the name so that two entries with the same display name still have a fixed
  // order.
  return LanguageDisplayName(entry.code.c_str(), kLanguageNameSlash) + "  {" + entry.code + "}";
}

// Sorting moves entries within the vector, so a pointer to an entry taken earlier may show another
// language afterwards.
void SortList(std::vector<LanguageEntry>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const LanguageEntry& a, const LanguageEntry& b) { return SortKey(a) < SortKey(b); });
}

// Builds the list when needed. The pointer leads into the list and ends with the next
// ResetLanguageList or BuildLanguageList; it is not const because LoadLanguagePack stores the
// version it found.
LanguageEntry* FindEntry(const char* code) {
  State& s = Globals();
  if (!s.listBuilt) BuildLanguageList();
  for (LanguageEntry& entry : s.list)
    if (SameCode(entry.code, code)) return &entry;
  return nullptr;
}

void ReportRefusedPack(const std::string& path, ErrorInfo& errors) {
  ShowMessageLog();
  const std::u16string wide = Utf8ToU16(path.c_str());
  MessageLogPrintfColor(LogColourOfKind(6), "Unable to load language pack '#W'\n", wide.c_str());
  if (errors.GetCode()) {
    MessageLogAppendTab();
    MessageLogAppendKind(6, errors.GetMessage());
    MessageLogAppendNewLine();
  }
}

}  // namespace

// --- the dictionaries

namespace {

const CLanguageDictionary& LoadEnglish(CLanguageDictionary& english) {
  ErrorInfo errors;
  // The pack is compiled in and checked by the tests; were it ever damaged,
  // every lookup would find nothing and callers show their keys, rather than
  // the program refusing to start.
  english.Load(kEnglishPackXml, kEnglishPackXmlSize, errors);
  english.SetCode("EN");
  english.SetVersion(0);
  return english;
}

}  // namespace

const CLanguageDictionary& DefaultDictionary() {
  // The dictionary cannot be copied, so it is filled in place. Initialising the second static runs
  // LoadEnglish exactly once, and another thread arriving meanwhile waits for it. Both last until
  // the program ends, which lets other dictionaries keep a plain pointer as fallback.
  static CLanguageDictionary dictionary;
  static const CLanguageDictionary& english = LoadEnglish(dictionary);
  return english;
}

// The acquire pairs with the release store in SetCurrentDictionary: a thread that sees the new
// pointer also sees the finished tree behind it.
const CLanguageDictionary* GetCurrentDictionary() { return Globals().currentPointer.load(std::memory_order_acquire); }

const CLanguageDictionary& ActiveDictionary() {
  const CLanguageDictionary* current = GetCurrentDictionary();
  return current ? *current : DefaultDictionary();
}

CLanguageDictionary* EditCurrentDictionary() { return Globals().current.get(); }

void SetCurrentDictionary(std::unique_ptr<CLanguageDictionary> dictionary) {
  State& s = Globals();
  // The fallback is set before the pointer is published, since readers may walk the chain from
  // that moment on.
  if (dictionary) dictionary->SetFallback(&DefaultDictionary());
  // An empty dictionary is not kept. The current pointer becomes null and ActiveDictionary answers
  // with the English one.
  if (dictionary && dictionary->IsEmpty()) dictionary.reset();
  s.currentPointer.store(dictionary.get(), std::memory_order_release);
  const auto now = std::chrono::steady_clock::now();
  // Old dictionaries are freed here and not by a timer. One retired at second 0 survives a change
  // at second 5 and goes with a change at second 12. The one being replaced now is added after
  // this step.
  std::erase_if(s.retired, [&](const auto& r) { return now - r.second > kRetiredGrace; });
  if (s.current) s.retired.emplace_back(std::move(s.current), now);
  s.current = std::move(dictionary);
}

// --- folders

void SetLanguageFolders(const std::string& programFolder, const std::string& userFolder) {
  State& s = Globals();
  // Later code joins folder and file name directly and relies on the slash at the end.
  s.programFolder = WithSlash(programFolder);
  s.userFolder = WithSlash(userFolder);
  ResetLanguageList();
}

const std::string& GetProgramLanguageFolder() { return Globals().programFolder; }
const std::string& GetLanguageFolder() { return Globals().userFolder; }

std::string DefaultUserLanguageFolder() {
  const std::string data = userfolders::UserDataFolder();
  // Empty when there is no user data folder; WriteLanguageCache then has nowhere to save and
  // returns 3.
  return data.empty() ? std::string() : data + "/zarquel/Lang/";
}

// --- the list

void ResetLanguageList() {
  State& s = Globals();
  // This ends pointers and references into the list held by callers. The next lookup builds it
  // again.
  s.list.clear();
  s.listBuilt = false;
}

void BuildLanguageList() {
  State& s = Globals();
  s.list.clear();
  s.list.reserve(32);
  s.listBuilt = true;
  std::map<std::string, PackFile> files;
  // One allowance for both scans: the user's packs take their places first and the program's
  // folder gets what is left. A shipped pack uses a place even if the user has one of the same
  // name.
  int room = kMaxLanguageFiles;
  // The user's folder first: its packs hide the program's of the same name.
  ScanFolder(s.userFolder, files, room);
  {
    std::map<std::string, PackFile> shipped;
    ScanFolder(s.programFolder, shipped, room);
    // emplace leaves an existing key alone, which is what lets the user's pack win.
    for (auto& [key, file] : shipped) files.emplace(key, std::move(file));
  }
  // Keeps a file named ZarquelCache.xml, in whatever case, from being listed as a language.
  files.erase("ZARQUELCACHE");
  const std::map<std::string, CacheRecord> cache = ReadCacheIndex(s.userFolder);
  // The pack itself is not opened here. Version and digest come from the cache index by the pack's
  // name, and without a record the entry keeps its defaults.
  auto fileEntry = [&](const std::string& key, const PackFile& file) {
    LanguageEntry entry;
    entry.code = file.name;
    entry.source = kLanguageSourceFile;
    entry.path = file.path;
    entry.writeTimeNs = file.writeTimeNs;
    if (auto record = cache.find(key); record != cache.end()) {
      entry.version = record->second.version;
      entry.digest = record->second.digest;
    }
    return entry;
  };
  for (const BuiltInPack& pack : kBuiltInPacks) {
    // The keys are upper case and this search is case-sensitive, so codes in kBuiltInPacks must be
    // upper case too.
    auto file = files.find(pack.code);
    // A built-in code gets one entry in either case. An EN.xml written in 2015 is passed over for
    // the built-in pack, one written in 2020 is listed in its place.
    if (file != files.end() && file->second.writeTimeNs > kBuiltInPacksDateNs) {
      s.list.push_back(fileEntry(file->first, file->second));
    } else {
      LanguageEntry entry;
      entry.code = pack.code;
      entry.version = pack.version;
      s.list.push_back(entry);
    }
    // Taken out whether it was used or not, or the loop below would list the code a second time.
    if (file != files.end()) files.erase(file);
  }
  for (const auto& [key, file] : files) s.list.push_back(fileEntry(key, file));
  SortList(s.list);
}

const std::vector<LanguageEntry>& GetLanguageList() {
  State& s = Globals();
  if (!s.listBuilt) BuildLanguageList();
  return s.list;
}

const LanguageEntry* FindLanguageEntry(const char* code) { return FindEntry(code); }

std::string GetAutomaticLanguage() {
  const char* code = LanguageCodeOfUser();
  // A null code, or a language for which no pack is listed, ends in "EN".
  if (code)
    if (const LanguageEntry* entry = FindEntry(code)) return entry->code;
  return "EN";
}

// --- loading

bool LoadLanguagePack(CLanguageDictionary& dictionary, const char* code, ErrorInfo& errors) {
  // Returns false only for a pack whose contents were refused. True with the dictionary still
  // empty means that English answers for every text.
  std::string chosen = code && *code ? std::string(code) : GetAutomaticLanguage();
  dictionary.Clear();
  // Set before the early returns, so that the caller finds the resolved code even when nothing is
  // loaded or the pack is refused. It also brings the code to upper case for the comparisons
  // below.
  dictionary.SetCode(chosen.c_str());
  if (XmlNamesEqual(dictionary.GetCode(), "EN")) return true;  // the default dictionary answers
  LanguageEntry* entry = FindEntry(dictionary.GetCode());
  if (!entry) return true;  // no pack: every text in English
  if (entry->source == kLanguageSourceFile) {
    TextBuffer bytes;
    // A file that cannot be read is not an error: control falls through to the built-in packs, and
    // without one the dictionary stays empty.
    if (bytes.LoadFromFile(entry->path.c_str(), false) == 0) {
      if (!dictionary.Load(bytes.GetData(), static_cast<size_t>(bytes.GetLength()), errors)) return false;
      dictionary.SetCode(chosen.c_str());
      // The entry takes the version written in the pack before the dictionary's may be set to -1.
      // With version 7 and a differing digest, the list says 7 and the dictionary -1.
      entry->version = dictionary.GetVersion();
      // A digest that differs from the downloaded one (or none recorded):
      // the file was changed here, and is offered for upload, not replaced.
      if (dictionary.GetDigest() != entry->digest) dictionary.SetVersion(-1);
      return true;
    }
  }
  if (const BuiltInPack* pack = FindBuiltInPack(dictionary.GetCode())) {
    if (!dictionary.Load(pack->bytes, *pack->size, errors)) return false;
    dictionary.SetCode(chosen.c_str());
  }
  return true;
}

void SetLanguageHooks(LanguageHooks hooks) { Globals().hooks = std::move(hooks); }

// The code, dictionary and direction in force change only after the new pack has loaded, so a
// refused pack leaves the previous language as it was and its direction is returned.
int32_t SelectLanguage(const char* code, int mode) {
  State& s = Globals();
  // Stays empty for the automatic choice. The shortcut below leaves that case out, so the user's
  // language is looked up again each time.
  const std::string wanted = UpperCode(code);
  // The language in force stays; the answer is still its direction, which
  // callers apply to their windows.
  if (mode != kSelectReload && !wanted.empty() && SameCode(s.code, wanted.c_str())) return s.rightToLeft.load();
  auto dictionary = std::make_unique<CLanguageDictionary>(&DefaultDictionary());
  ErrorInfo errors;
  if (!LoadLanguagePack(*dictionary, wanted.c_str(), errors)) {
    // The dictionary's code is used because wanted may be empty. A failed load empties the tree
    // but keeps the code.
    const LanguageEntry* entry = FindEntry(dictionary->GetCode());
    ReportRefusedPack(entry ? entry->path : wanted, errors);
    return s.rightToLeft.load();
  }
  s.code = wanted;
  // Has to be read before the move below leaves the pointer null. It goes by the resolved code, so
  // an automatic choice counts as the language it found.
  const bool rtl = IsRightToLeftLanguage(*dictionary);
  SetCurrentDictionary(std::move(dictionary));
  // Runs after the swap, so texts fetched by the hook come from the new dictionary.
  if (s.hooks.applyCatalogueTexts) s.hooks.applyCatalogueTexts();
  s.rightToLeft.store(rtl ? kRightToLeft : 0);
  // At start-up the choice comes from the settings, so it is not written back. In the other modes
  // the direction is already stored when retranslateWindows runs, so GetRightToLeft gives the new
  // value.
  if (mode != kSelectAtStartUp) {
    RegWriteTextUtf8(GetSettingsKey(true), "Language", s.code.c_str());
    if (s.hooks.checkForNewerPack) s.hooks.checkForNewerPack(s.code.c_str());
    if (s.hooks.retranslateWindows) s.hooks.retranslateWindows();
  }
  return s.rightToLeft.load();
}

void InitLanguages(const std::string& programDataFolder) {
  char code[33] = {};
  char folder[1024] = {};
  HKEY settings = GetSettingsKey(false);
  if (settings) {
    // A setting that cannot be read leaves the code empty, which SelectLanguage takes as the
    // automatic choice.
    if (!RegReadTextUtf8(settings, "Language", code, sizeof code)) code[0] = 0;
    if (!RegReadTextUtf8(settings, "LanguageFolder", folder, sizeof folder)) folder[0] = 0;
  }
  const std::string program = programDataFolder.empty() ? std::string() : WithSlash(programDataFolder) + "Lang/";
  // The folders must be set before the selection, which may scan them for packs. A folder from the
  // settings takes the place of the default one.
  SetLanguageFolders(program, folder[0] ? std::string(folder) : DefaultUserLanguageFolder());
  (void)DefaultDictionary();
  // Without this, a repeated call with an unchanged code would take the shortcut in SelectLanguage
  // and ignore the new folders.
  Globals().code.clear();
  SelectLanguage(code, kSelectAtStartUp);
}

// --- the cache index

void SetCurrentPackVersion(int32_t version) {
  // Does nothing while no pack is current, so the default dictionary keeps its version 0.
  if (Globals().current) Globals().current->SetVersion(version);
}

CLanguageDictionary* StartCurrentLanguagePack() {
  State& s = Globals();
  // Returns the pack already there, or null when the choice is automatic, English or a code that
  // FindLanguage does not know. Otherwise an empty pack is started for the chosen code.
  if (s.current || !IsTranslationInForce()) return s.current.get();
  const LanguageInfo* language = FindLanguage(s.code.c_str());
  auto pack = std::make_unique<CLanguageDictionary>(&DefaultDictionary());
  // Creating the root makes the pack count as non-empty; SetCurrentDictionary would otherwise
  // discard it.
  XmlNode* root = pack->EditRoot();
  pack->EditDocument().SetAttribute(root, "Language", s.code.c_str());
  if (language && language->englishName) pack->EditDocument().SetAttribute(root, "Name", language->englishName);
  pack->SetCode(s.code.c_str());
  pack->SetVersion(0);
  // Naming the pack is no edit: a pack nobody translated is not offered for
  // upload, and Cancel has nothing to count.
  pack->ClearEdited();
  SetCurrentDictionary(std::move(pack));
  return s.current.get();
}

std::string FormatLanguageCache() {
  std::string out = "<?xml version='1.0' encoding='utf-8'?>\r\n<ZarquelCache Version='1.0'>\r\n";
  for (const LanguageEntry& entry : GetLanguageList()) {
    // An entry whose digest is all zero has no recorded download to compare with, so it gets no
    // line in the index.
    if (std::all_of(entry.digest.begin(), entry.digest.end(), [](uint8_t b) { return b == 0; })) continue;
    // Two digits for each of the 16 bytes of an MD5, and the closing zero.
    char hex[33];
    BytesToHex(hex, entry.digest.data(), entry.digest.size());
    std::string name;
    // Pack names are file names: escape what XML would misread.
    for (char c : entry.code) {
      if (c == '&') name += "&amp;";
      else if (c == '<') name += "&lt;";
      else if (c == '>') name += "&gt;";
      else name.push_back(c);
    }
    out += "<F MD5='" + std::string(hex) + "' Version='" + std::to_string(entry.version) + "'>" + name +
           ".xml</F>\r\n";
  }
  out += "</ZarquelCache>";
  return out;
}

uint32_t WriteLanguageCache(const TextBuffer& packText) {
  State& s = Globals();
  const CLanguageDictionary* current = GetCurrentDictionary();
  // Without a current dictionary the chosen code names the file. Under the automatic choice that
  // is empty, and the call ends with 3 before anything is written.
  const std::string code = current ? current->GetCode() : UpperCode(s.code.c_str());
  if (s.userFolder.empty() || code.empty()) return 3;  // PathNotFound: nowhere to keep it
  if (!s.listBuilt) BuildLanguageList();
  LanguageEntry* entry = nullptr;
  // Only an entry whose path begins with the user's folder is overwritten. A pack from the
  // program's folder does not match, so its translation is saved as a new file in the user's
  // folder.
  for (LanguageEntry& e : s.list)
    if (SameCode(e.code, code.c_str()) && e.source == kLanguageSourceFile &&
        e.path.compare(0, s.userFolder.size(), s.userFolder) == 0)
      entry = &e;
  const std::string path = entry ? entry->path : s.userFolder + code + ".xml";
  const uint32_t error = fileio::ReplaceFileContents(path.c_str(), packText.GetData(),
                                                     static_cast<size_t>(std::max<int32_t>(packText.GetLength(), 0)));
  // The list and the index change only once the pack has been written, so after a failure they
  // still describe the earlier state.
  if (error) {
    ShowFileErrorMessage(path.c_str(), error);
    return error;
  }
  if (!entry) {
    // A built-in or shipped entry of the code gives way to the saved file.
    s.list.erase(std::remove_if(s.list.begin(), s.list.end(),
                                [&](const LanguageEntry& e) { return SameCode(e.code, code.c_str()); }),
                 s.list.end());
    LanguageEntry added;
    added.code = code;
    s.list.push_back(added);
    // Taken after push_back, which may move the vector's elements to new memory.
    entry = &s.list.back();
  }
  entry->source = kLanguageSourceFile;
  entry->path = path;
  entry->version = current ? current->GetVersion() : 0;
  // The digest is renewed just for an unedited pack with a positive version. Version 7 saved
  // unedited therefore matches its record and loads as 7. An edited one keeps the old digest,
  // which no longer fits the changed text, and loads as -1.
  const bool edited = current && current->GetRoot() && current->GetRoot()->IsModified();
  if (entry->version > 0 && !edited)
    entry->digest = CMD5::Of(packText.GetData(), static_cast<size_t>(std::max<int32_t>(packText.GetLength(), 0)));
  const std::string index = FormatLanguageCache();
  // entry must not be used from here on, as sorting may put another language in its place.
  SortList(s.list);
  const std::string indexPath = s.userFolder + kLanguageCacheName;
  const uint32_t indexError = fileio::ReplaceFileContents(indexPath.c_str(), index.data(), index.size());
  // The pack is already saved at this point; a failure of the index is shown and returned without
  // undoing that.
  if (indexError) ShowFileErrorMessage(indexPath.c_str(), indexError);
  return indexError;
}

// --- queries

int IsRightToLeftCode(const char* code) {
  // Compares the whole code, so "he" counts but "HE-IL" does not. A null code gives 0.
  return code && (XmlNamesEqual(code, "HE") || XmlNamesEqual(code, "AR") || XmlNamesEqual(code, "FA")) ? 1 : 0;
}

int IsRightToLeftLanguage(const CLanguageDictionary& dictionary) { return IsRightToLeftCode(dictionary.GetCode()); }

int32_t GetRightToLeft() { return Globals().rightToLeft.load(); }

// Empty under the automatic choice. The pointer leads into State's string and is good until the
// code changes.
const char* GetCurrentLanguageCode() { return Globals().code.c_str(); }

const char* GetTranslationCode() {
  const std::string& code = Globals().code;
  // Null for both English and the automatic choice, even if the latter has loaded a translated
  // pack.
  return code.empty() || SameCode(code, "EN") ? nullptr : code.c_str();
}

bool IsAutomaticLanguage() { return Globals().code.empty(); }

bool IsTranslationInForce() {
  const std::string& code = Globals().code;
  // Beyond the test in GetTranslationCode, the language table has to know the code.
  return !code.empty() && !SameCode(code, "EN") && FindLanguage(code.c_str()) != nullptr;
}

std::string GetCurrentLanguageName() {
  const State& s = Globals();
  const CLanguageDictionary* current = GetCurrentDictionary();
  // Under the automatic choice the loaded dictionary tells which language was found; with none
  // loaded the name is that of "EN".
  const std::string code = !s.code.empty() ? s.code : current ? current->GetCode() : "EN";
  return LanguageDisplayName(code.c_str());
}
