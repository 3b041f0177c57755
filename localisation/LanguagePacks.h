#pragma once
// The program's languages: the built-in English dictionary, the current
// language's dictionary in front of it, the list of packs that can be
// chosen, the cache index that remembers what was downloaded, and the choice
// of a language at start-up and from the Language menu.
//
// Packs are files "<code>.xml" in two folders: the program's data folder
// (read-only, packs shipped with the program) and the user's language folder
// ($XDG_DATA_HOME/zarquel/Lang/, or the "LanguageFolder" setting), which
// receives downloaded and edited packs and the cache index
// "ZarquelCache.xml". A pack in the user's folder hides one of the same code
// in the program's. Only English is built into the program.
//
// The current dictionary is replaced, never changed in place, and only on the
// main thread; lookups from other threads read whichever dictionary is
// current when they start (see LanguageDictionary.h for how long texts
// live).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/MD5.h"
#include "localisation/LanguageDictionary.h"

class ErrorInfo;
class TextBuffer;

// --- the dictionaries

// The built-in English pack; the end of every chain.
const CLanguageDictionary& DefaultDictionary();
// The current language's dictionary, or null when the language is English
// (every text then comes from the default dictionary).
const CLanguageDictionary* GetCurrentDictionary();
// Where every lookup starts: the current dictionary, else the default one.
const CLanguageDictionary& ActiveDictionary();
// The current dictionary for the owner of its edits and versions (main
// thread only, while no other thread reads it); null for English.
CLanguageDictionary* EditCurrentDictionary();
// Makes a loaded dictionary current (null: English); its fallback becomes
// the default dictionary. The dictionary it replaces stays readable for a
// grace period of seconds (freed at a later change).
void SetCurrentDictionary(std::unique_ptr<CLanguageDictionary> dictionary);

// --- the language list

inline constexpr int32_t kLanguageSourceBuiltIn = 0;
inline constexpr int32_t kLanguageSourceFile = 42;
// At most this many pack files are listed (in the order of their names).
inline constexpr int kMaxLanguageFiles = 200;

struct LanguageEntry {
  std::string code;     // the pack's file name without ".xml", or the built-in name
  int32_t source = kLanguageSourceBuiltIn;
  int32_t version = 0;  // the pack version known for it
  CMD5::Digest digest{};  // of the downloaded file, from the cache index; zero: none
  std::string path;     // the pack file (source kLanguageSourceFile)
  int64_t writeTimeNs = 0;
};

// Fills the list from the built-in packs and the two folders (the user's
// cache index gives versions and digests); sorted by display name.
void BuildLanguageList();
// The list, built on first need.
const std::vector<LanguageEntry>& GetLanguageList();
// The entry of a code (case-blind), or null; builds the list on first need.
const LanguageEntry* FindLanguageEntry(const char* code);
// Forgets the list, so that the next user builds it again.
void ResetLanguageList();

// --- folders

// The program's data folder of packs and the user's folder; each ends in '/'
// (an empty one is not searched). InitLanguages sets them.
void SetLanguageFolders(const std::string& programFolder, const std::string& userFolder);
const std::string& GetProgramLanguageFolder();
const std::string& GetLanguageFolder();
// $XDG_DATA_HOME/zarquel/Lang/ (empty when no home is known).
std::string DefaultUserLanguageFolder();

// --- choosing a language

// At start-up: the "Language" and "LanguageFolder" settings, the folders
// (programDataFolder + "Lang/", the user's folder), then SelectLanguage
// (setting, 0).
void InitLanguages(const std::string& programDataFolder);

// What SelectLanguage does besides loading, installed by the higher layers:
// the texts of tags and enumerations into the property catalogue (always),
// and, when the user chose the language (mode 1 or 2), the question to the
// web service for a newer pack and the translation of every open window.
struct LanguageHooks {
  std::function<void()> applyCatalogueTexts;
  std::function<void(const char* code)> checkForNewerPack;
  std::function<void()> retranslateWindows;
};
void SetLanguageHooks(LanguageHooks hooks);

enum : int {
  kSelectAtStartUp = 0,
  kSelectFromMenu = 1,
  kSelectReload = 2,  // the same language again, after a download
};
// Makes a language current (an empty code: the language of the user's
// locale when a pack exists for it, else English). Returns the right-to-left
// value (kRightToLeft or 0). A pack that does not load (damaged, truncated,
// not a pack) is refused: "Unable to load language pack '<path>'" and the
// reason go to the Message Log, which is shown, and the language in force
// stays.
int32_t SelectLanguage(const char* code, int mode);
// Loads the pack of a code into a dictionary (emptied first; an empty code
// is the automatic language). English and codes without a pack leave it
// empty and succeed; false when the pack file is damaged (errors tells why).
bool LoadLanguagePack(CLanguageDictionary& dictionary, const char* code, ErrorInfo& errors);
// The language of the user's locale when the list has a pack for it, else
// "EN".
std::string GetAutomaticLanguage();

// After a pack of the current language was downloaded or uploaded: saves the
// text as "<code>.xml" in the user's folder, records its version and (when
// the version is above 0 and the pack is not being edited) the digest of the
// saved text in the list, and rewrites the cache index. 0 or the error of
// the save, which is also reported.
uint32_t WriteLanguageCache(const TextBuffer& packText);
// The version the web service gave for the current pack (main thread).
void SetCurrentPackVersion(int32_t version);
// A new translator's start: when a language of the table other than English
// is in force and no pack of it exists, it gets a new, empty pack (its root
// names the code and the language; every text still shows in English until
// it is translated), made current. Nothing is written: the pack reaches the
// user's folder when its edits are saved. Returns the current dictionary
// (null for English, automatic-English and codes the table lacks).
CLanguageDictionary* StartCurrentLanguagePack();
// The cache index's text for the list as it is.
std::string FormatLanguageCache();
inline constexpr char kLanguageCacheName[] = "ZarquelCache.xml";

// --- queries

inline constexpr int32_t kRightToLeft = 256;
// 1 for Hebrew, Arabic and Persian ("HE", "AR", "FA", any case).
int IsRightToLeftLanguage(const CLanguageDictionary& dictionary);
int IsRightToLeftCode(const char* code);
// kRightToLeft when the current language is written right to left, else 0.
int32_t GetRightToLeft();
// The code as chosen (empty: automatic).
const char* GetCurrentLanguageCode();
// The code of the language in force, or null when it is English or
// automatic-English.
const char* GetTranslationCode();
bool IsAutomaticLanguage();
// A language other than English that the table knows is in force.
bool IsTranslationInForce();
// The name of the current language in the table, else its code.
std::string GetCurrentLanguageName();
