#pragma once
// The language list (template 1571): every language a pack may be written
// in, with how complete its translation is on the web service, the newest
// version there, the version on this computer and the difference. Opening
// it (and its Refresh button) asks the service for the listing while the
// "ask the web site" box is checked; OK chooses the selected language,
// reloading and downloading it when the service has another version.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/grid/Grid.h"

class CGridWindow;

inline constexpr uint32_t kLanguageListDialogId = 1571;
inline constexpr int32_t kLanguageListGridId = 2042;
inline constexpr int32_t kLanguageListAskServiceId = 2556;
inline constexpr int32_t kLanguageListRefreshId = 2557;
inline constexpr int32_t kLanguageListOptionsId = 2558;

// The grid's columns, in order.
enum : int32_t {
  kLanguageColumnCode = 0,
  kLanguageColumnEnglish,
  kLanguageColumnNative,
  kLanguageColumnCompletion,
  kLanguageColumnWebVersion,
  kLanguageColumnLocalVersion,
  kLanguageColumnDifference,
  kLanguageColumnCount,
};

// One row as the list shows it.
struct LanguageListRow {
  std::string code, englishName, nativeName;
  int32_t completion = -1;    // percent; -1 not in the last listing
  int32_t webVersion = 0;     // 0: none known
  int32_t localVersion = -1;  // the version of the pack here (-1: changed here since its download)
  bool hasPack = false;       // a pack of the language is on this computer
  // The service has a version other than the one here.
  bool HasNewerOrOther() const { return webVersion > 0 && webVersion != LocalVersion(); }
  int32_t LocalVersion() const { return hasPack && localVersion > 0 ? localVersion : 0; }
};
// Every language of the table with the last listing and the packs on disk.
std::vector<LanguageListRow> MakeLanguageListRows();
// The tip of a column's header (empty for none).
const char* LanguageColumnTip(int32_t column);

class CLanguageListDialog : public CDialogBase, public CGridCallback {
 public:
  explicit CLanguageListDialog(wxWindow* parent = nullptr);
  ~CLanguageListDialog() override;

  CGridWindow* GridWindow() const { return m_grid; }
  // The code of the selected row, empty without one.
  std::string SelectedCode() const;
  // After OK: the language chosen and how to select it (a version
  // difference reloads and downloads).
  const std::string& ChosenCode() const { return m_chosen; }
  int ChosenMode() const { return m_chosenMode; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnDeferredInit() override;
  intptr_t OnNotify(GridNotify& notify) override;

 private:
  void FetchListing();
  void FillRows();
  void Choose();

  CGridWindow* m_grid = nullptr;
  std::vector<LanguageListRow> m_rows;
  std::string m_chosen;
  int m_chosenMode = 0;
};

// The dialog, modal over `parent` (null: the main window); true when closed
// with OK (the chosen language is current then). A language without a pack
// here gets a new, empty one (LanguagePacks.h) and the offer to download it.
bool ShowLanguageList(wxWindow* parent = nullptr);
