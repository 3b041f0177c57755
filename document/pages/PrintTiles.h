#pragma once
// How a page is printed as a mosaic of sheets: the program's page settings
// (section "Print" of the settings store), the printer's metrics and the
// usable area they leave, the size of a sheet in printer pixels (from the
// page's own paper dimension text, or from the printer), and the grid of
// tiles that covers the page's drawing.
//
// The printer itself is the application's: it installs an IPrinterSource
// that reads the framework's printer defaults. Without one (a test, a tool
// without windows) no metrics are known and every page is one tile. Sizes
// of the drawing are document units, hundredths of an inch at scale 100;
// margins and the clipping threshold are thousandths of an inch.
//
// All numbers are formatted and parsed independently of the user's locale:
// a German desktop must not turn "8.5 x 11" into "8,5 x 11".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class CZarqMap;

// --- the page settings

enum : uint32_t {
  kPagePrintHeader = 0x1,
  kPagePrintFooter = 0x2,
  kPagePrintMarginLines = 0x4,
  kPageSkipBlankPages = 0x8,
  kPagePrintHyperlinks = 0x100,
  kPageNoCenterHorizontally = 0x200,
  kPageNoCenterVertically = 0x400,
  kPageEasyClipping = 0x4000,
  kPageSettingsDefaultFlags = 0x4008,
};

inline constexpr char kPrintSection[] = "Print";
// What a stored threshold is clamped to when read, and what the dialog
// accepts (a stored value between them shows as the dialog's maximum).
inline constexpr int32_t kPageThresholdStoredMax = 1000;
inline constexpr int32_t kPageThresholdMax = 500;
inline constexpr int32_t kPageMarginMax = 4000;

struct PageSettings {
  uint32_t flags = kPageSettingsDefaultFlags;
  int32_t threshold = 100;
  int32_t marginLeft = 500;
  int32_t marginTop = 500;
  int32_t marginRight = 500;
  int32_t marginBottom = 500;
  bool operator==(const PageSettings&) const = default;
};

// The program's one record (the defaults until loaded).
PageSettings& GetPageSettings();
// Reads the record from "Print" (threshold clamped to 0..1000, margins to
// 0..4000) and clears the printer metrics, whose margins depend on it.
void LoadPageSettings();
void SavePageSettings();
// The threshold as the dialog shows and accepts it.
inline int32_t ThresholdForDialog(const PageSettings& s) {
  return s.threshold < 0 ? 0 : (s.threshold > kPageThresholdMax ? kPageThresholdMax : s.threshold);
}

// --- the printer

enum : int32_t { kOrientationPortrait = 1, kOrientationLandscape = 2 };

// What a printer device tells, in its pixels.
struct PrinterDeviceInfo {
  int32_t orientation = kOrientationPortrait;
  int32_t ppiX = 0;
  int32_t ppiY = 0;
  int32_t physicalWidth = 0;
  int32_t physicalHeight = 0;
  int32_t printableWidth = 0;
  int32_t printableHeight = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
};

// The device's values with what the page settings make of them.
struct PrinterMetrics {
  bool valid = false;  // false: no printer is known; one tile per page
  PrinterDeviceInfo device;
  int32_t unprintableRight = 0;
  int32_t unprintableBottom = 0;
  // The settings' margins less the unprintable width on that side, pixels.
  int32_t marginLeft = 0;
  int32_t marginTop = 0;
  int32_t marginRight = 0;
  int32_t marginBottom = 0;
  // The printable size less the margins, never under one inch.
  int32_t usableWidth = 0;
  int32_t usableHeight = 0;
};

PrinterMetrics DerivePrinterMetrics(const PrinterDeviceInfo& device, const PageSettings& settings);

// The application's printer: the framework's defaults.
class IPrinterSource {
 public:
  virtual ~IPrinterSource() = default;
  // The default printer's values in the given orientation; false when
  // there is none.
  virtual bool QueryDefaultPrinter(int32_t orientation, PrinterDeviceInfo& out) = 0;
  // Makes the orientation the default for the next print job.
  virtual void SetDefaultOrientation(int32_t orientation) = 0;
};
// Installs the source (null removes it); returns the previous one. The
// metrics known so far are cleared.
IPrinterSource* SetPrinterSource(IPrinterSource* source);

// The metrics of the device when given (printing), else the cached metrics
// of the default printer, taken when not yet known.
const PrinterMetrics& GetPrinterMetrics(const PrinterDeviceInfo* device = nullptr);
// Sets the default printer's orientation and forgets the metrics when they
// were taken for the other one.
void SetPrinterOrientation(int32_t orientation);
void ClearPrinterMetrics();

// --- sheets and tiles

// A paper dimension text: "8.5 x 11" (inches; "in" or a double quote may
// follow), "216 x 279 mm", "21.6 x 27.9 cm", "612 x 792 pt", picas and
// points "17pc6pt x 47pc" or "17p6 x 47". A unit written after the second
// number alone applies to both; "x", "X", "*" or a comma separate. Sizes
// in inches; false for anything else, a size of 0 or less, or one above
// kPaperMaxInches.
inline constexpr double kPaperMaxInches = 10000.0;
bool ParsePaperDimension(std::string_view text, double& widthInches, double& heightInches);
// The examples the refusal of a paper dimension shows.
std::u16string PaperDimensionRefusal();

// The page's orientation (landscape flag of its flags word).
int32_t PageOrientation(const CZarqMap& page);
// The usable size of one sheet in printer pixels: the page's paper
// dimension (swapped for landscape, less the margins, at least one inch)
// when it parses, else the printer's usable size (swapped when the page's
// orientation is not the printer's). {0, 0} without valid metrics.
SIZE GetPageSize(const CZarqMap& page, const PrinterMetrics& metrics);

// The most tiles a page may be printed on.
inline constexpr int64_t kMaxTiles = 100000;

struct TileGrid {
  bool tooMany = false;  // more than kMaxTiles: refused
  int32_t scale = 100;
  int32_t across = 1;
  int32_t down = 1;
  RECT document{};  // the page bounds, at least 100 each way
  int32_t documentWidth = 100;
  int32_t documentHeight = 100;
  int32_t tileWidth = 100;
  int32_t tileHeight = 100;
  int64_t TileCount() const { return int64_t{across} * down; }
};

// The page's choices (items of its text list and the fit flag).
struct PageLayoutChoice {
  bool fit = false;
  int32_t scale = 0;  // 0 or less: 100
  int32_t across = 0;
  int32_t down = 0;
};
PageLayoutChoice ReadLayoutChoice(const CZarqMap& page);

// The grid for a drawing of `bounds` on sheets of `sheet` pixels.
TileGrid ComputeTileGrid(const PageLayoutChoice& choice, const RECT& bounds, SIZE sheet, const PrinterMetrics& metrics);
// The grid of the page: its orientation chosen for the printer (the metrics
// taken again when it changes), from the device's metrics when printing.
TileGrid ComputeTiles(const CZarqMap& page, const PrinterDeviceInfo* device = nullptr);
// The same, kept in the page's print layout record.
TileGrid ComputeTilesForPage(CZarqMap& page, const PrinterDeviceInfo* device = nullptr);

// The rectangle the tiles cover: at the drawing's left or top (flags
// 0x200, 0x400), else centred on it.
RECT MosaicRect(const TileGrid& grid, uint32_t flags);
// The tile at column, row of the mosaic.
RECT TileRect(const TileGrid& grid, uint32_t flags, int32_t column, int32_t row);

// --- texts (inches, locale-independent)

// printf's "%g" / "%0.3f" / "%.04f" without the locale.
std::string FormatGeneral(double value);
std::string FormatFixed(double value, int32_t decimals);
// Parses a plain decimal number ("4", "4.001", ".5"); false otherwise.
bool ParseDecimal(std::string_view text, double& value);
// "8.5 x 11": the physical sheet of the printer.
std::string PaperSizeText(const PrinterMetrics& metrics);
// The printable area in inches, "8 x 10.5".
std::string PrintableAreaText(const PrinterMetrics& metrics);
// "left=%g, right=%g, top=%g, bottom=%g": the unprintable edges in inches.
std::string HardwareMarginsText(const PrinterMetrics& metrics);
// The preview's two lines.
std::string PrinterAspectText(const TileGrid& grid, const PrinterMetrics& metrics);
std::string DocumentAspectText(const TileGrid& grid);
