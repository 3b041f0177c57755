#include "report/ReportSkin.h"

#include "foundation/services/MessageLog.h"
#include "foundation/storage/FileStorage.h"

std::span<const BuiltInSkinImage> BuiltInSkinImages() { return {}; }

bool ReadBuiltInSkinHeader(const void* image, size_t size, BuiltInSkinHeader& header, std::string* reason) {
  return false;
}

ReportSkin::~ReportSkin() = default;

std::unique_ptr<ReportSkin> ReportSkin::FromFolder(const std::u16string& folder, LogControl* log) { return nullptr; }
std::unique_ptr<ReportSkin> ReportSkin::FromBuiltIn(const void* image, size_t size, LogControl* log) { return nullptr; }
const XmlNode* ReportSkin::LoadConfig(LogControl* log) { return nullptr; }
const SkinDictionary& ReportSkin::LoadDictionary(LogControl* log) { return m_dictionary; }
bool ReportSkin::Reload() { return false; }
const char* ReportSkin::GetVersion() const { return nullptr; }
bool ReportSkin::GetFolder(std::u16string& path) const {
  path = m_folder;
  return IsFolderSkin();
}
CFileStorage* ReportSkin::GetStorage(LogControl* log) { return m_storage.get(); }
bool ReportSkin::ReadFile(std::u16string_view name, std::string& bytes, LogControl* log) { return false; }
std::vector<std::u16string> ReportSkin::ListFiles(LogControl* log) { return {}; }
SkinCustomizeOutcome ReportSkin::Customize(const std::u16string& skinsFolder, ReportSkinList& list, LogControl* log) {
  return {};
}
bool ReportSkin::IsHiddenEntry(std::u16string_view name, bool isFolder) noexcept { return false; }
bool ReportSkin::Unpack(LogControl* log) { return false; }

void LoadSkinList(ReportSkinList& list, const std::u16string& skinsFolder, LogControl* log) { list.clear(); }
std::vector<SkinComboEntry> ListSkinsForCombo(const ReportSkinList& list, std::string_view languageFilter) { return {}; }
std::vector<SkinLanguageEntry> ListSkinLanguages(const ReportSkinList& list) { return {}; }
