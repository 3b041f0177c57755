#pragma once
// The Report Generator sheet: its main page (the report job: data source,
// skin and language lists, destination, log, two status lines and
// Generate / Cancel), Options, Privacy and, with a document, the document's
// own properties page. Opened from a document's view ("Generate Report") or
// without one ("Convert GEDCOM to HTML").
//
// While a report runs, the pages and the other tabs are disabled, the
// Generate button reads Cancel, and every request to close the sheet is a
// cancel press of the job: the sheet closes only when no run is active.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportChoices.h"

class CGlobal;
class ReportJob;
class wxWindow;

inline constexpr uint32_t kReportMainPageTemplate = 156;
inline constexpr uint32_t kReportOptionsPageTemplate = 241;
inline constexpr uint32_t kReportPrivacyPageTemplate = 1561;

// The controls a user (and a window test) finds on the pages.
enum : int32_t {
  kReportDataSource = 3601,
  kReportSourceGedcom = 3602,
  kReportBrowseGedcom = 3603,
  kReportSkinList = 3604,
  kReportLanguageFilter = 3605,
  kReportNewSkin = 3606,
  kReportEditSkin = 3607,
  kReportDestination = 3608,
  kReportBrowseDestination = 3609,
  kReportWebPublishing = 3610,
  kReportDirectionAutomatic = 3611,
  kReportDirectionLtr = 3612,
  kReportDirectionRtl = 3613,
  kReportLog = 2064,
  kReportStatus1 = 3614,
  kReportStatus2 = 3615,
  kReportGenerate = 3616,
  kReportDocumentation = 3617,
  kReportOptionResume = 3620,
  kReportOptionParameters = 3621,
  kReportOptionLinkFullPath = 3622,
  kReportOptionLinkLocalNetwork = 3623,
  kReportOptionLinkWeb = 3624,
  kReportOptionPictures = 3625,
  kReportOptionSkins = 3626,
  kReportPrivacyFirst = 3630,  // one check box per privacy choice, in the page's order
};

// Opens a folder in the desktop's file manager (the program installs it;
// null: New Skin and Edit Skin only copy).
void SetReportFolderOpener(std::function<void(const std::u16string& folder)> opener);

// Runs the sheet modally. `document` null: GEDCOM conversion (then `title`
// is ignored). `view` is the view the document's page works for. `page`:
// the page to show first. `configure` (tests) sees the job before the sheet
// shows. Returns the sheet's result (IDOK / IDCANCEL).
int ShowReportGenerator(wxWindow* parent, CGlobal* document, void* view, const std::u16string& title,
                        const std::string& fileName, int page = 0,
                        const std::function<void(ReportJob&)>& configure = {});
// The sheet's job while it is open (tests), else null.
ReportJob* GetReportGeneratorJob();
// For closing the program while the sheet is open: a running report is
// cancelled and its worker joined, and the sheet is told to close. True when
// a sheet was open: it is gone only once its modal loop has returned, so the
// caller tries its own close again after that (the sheet holds the
// document).
bool EndReportGeneratorForExit();
