#pragma once
// The drawing context: one record per drawing pass, on the caller's stack,
// that carries the device objects draw into, the data object being drawn
// with its pen and brush table and colour record, the display options and
// the zoom. Its Begin forms choose the target:
//   BeginView      the view's paint device, through the off-screen buffer
//                  (no flicker) unless printing or the caller asks to draw
//                  direct;
//   BeginScreen    the main window's device without buffering;
//   BeginMetafile  a picture of a page: SVG or PDF (vector), written to a
//                  file or kept in memory for the clipboard;
//   Init           any device (a printer page, an image, a recording).
// End (also run by the destructor) finishes the pass: the off-screen buffer
// is copied to the target, the screen device is given back, a metafile
// still open is completed.
//
// The data object, its tables and the view belong to the model and the
// application; this layer only carries them, by pointer. State the program
// keeps for all drawing (the drawing override, the right-to-left word, the
// off-screen buffer) is per thread, so a report worker drawing to an image
// never disturbs the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/text/TextBuffer.h"

class CGlobal;        // the document's data object
class CObjectColors;  // the document's default colour record

// The pens and brushes of a document's display settings, by index.
class IDrawObjectTable {
 public:
  virtual ~IDrawObjectTable() = default;
  virtual HPEN GetPen(int32_t index) = 0;
  virtual HBRUSH GetBrush(int32_t index) = 0;
};

// What a pass draws: the data object with its tables, and what the page
// drawing asks of its document.
struct DrawDocument {
  CGlobal* data = nullptr;
  IDrawObjectTable* drawObjects = nullptr;
  CObjectColors* colors = nullptr;
  bool outputState = false;  // the document is being drawn for output
  RECT pageBounds{};         // bounds of the current page, logical units
};

// Display-option bits of the third word.
enum : uint32_t {
  kDisplayDrawPictures = 0x800000,
  kDisplayForOutput = 0x40000,
};
inline constexpr uint32_t kDefaultDisplayOptions[3] = {121, 0, 0x1010000};

// What the view hands a pass.
struct DrawViewState {
  DrawDocument document;
  uint32_t options[3] = {kDefaultDisplayOptions[0], kDefaultDisplayOptions[1], kDefaultDisplayOptions[2]};
  int32_t zoom = 100;
};

// The data object drawn in place of the view's while another document is
// exported (per thread, for one scope).
class DrawingOverrideScope {
 public:
  explicit DrawingOverrideScope(const DrawDocument& document);
  ~DrawingOverrideScope();
  DrawingOverrideScope(const DrawingOverrideScope&) = delete;
  DrawingOverrideScope& operator=(const DrawingOverrideScope&) = delete;

 private:
  const DrawDocument* m_previous;
};
const DrawDocument* GetDrawingOverride();

// The main window's device for drawing outside a paint event; installed by
// the application on the main thread at start-up (until then BeginScreen
// fails).
struct ScreenDeviceSource {
  IDrawDevice* (*acquire)() = nullptr;
  void (*release)(IDrawDevice*) = nullptr;
};
ScreenDeviceSource SetScreenDeviceSource(ScreenDeviceSource source);

// The program tick counter that ages the off-screen buffer; installed by the
// application (0 until then).
using DrawTickSource = uint32_t (*)();
DrawTickSource SetDrawTickSource(DrawTickSource source);

// The off-screen buffer: one image the size of the largest area drawn so
// far (grown with 32 pixels of slack in the dimension that was short), kept
// between passes and freed when it has not been used for a while. One per
// thread.
class COffscreenDC {
 public:
  // The device to draw into: the buffer, or the target itself when the
  // target's clip is empty, direct drawing is asked, a pass is already open
  // or the buffer cannot be made.
  IDrawDevice& Begin(IDrawDevice& target, bool drawDirect);
  // Copies the drawn rectangle onto the target when dc is the buffer and
  // frees the buffer for the next pass.
  void End(IDrawDevice& dc);
  // Frees the image when no pass is open and it was last used more than age
  // ticks ago (or the tick counter went back).
  void Trim(uint32_t age);
  void ReleaseBitmap();
  void Destroy() { ReleaseBitmap(); }
  int32_t GetBitsPerPixel() const { return m_image ? 32 : 0; }
  void OnDisplayChange(int32_t bitsPerPixel);

  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  const RECT& GetRect() const { return m_rect; }              // logical, inflated by 2
  const RECT& GetDeviceRect() const { return m_deviceRect; }  // device corners
  bool IsOpen() const { return m_target != nullptr; }

 private:
  std::unique_ptr<CCairoDevice> m_image;
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint32_t m_lastUse = 0;
  RECT m_rect{};
  RECT m_deviceRect{};
  IDrawDevice* m_target = nullptr;
};
COffscreenDC& ThreadOffscreenDC();

enum class MetafileFormat { Svg, Pdf };

class CDrawContext {
 public:
  CDrawContext();
  ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  void Init(const DrawDocument& document, IDrawDevice* device, const DrawViewState* view);
  bool BeginScreen(const DrawDocument& document, const uint32_t options[3]);
  bool BeginScreenForView(const DrawViewState& view);
  void BeginView(const DrawViewState& view, IDrawDevice& target, bool allowOffscreen);
  // The page (or rect) of the view as SVG or PDF, one logical unit being
  // 1/96 inch; an empty path keeps the picture in memory. False when the
  // file cannot be created.
  bool BeginMetafile(const DrawViewState& view, const std::string& path, const RECT* rect, MetafileFormat format);
  // Completes the metafile: 0 or the error number (a full disk, say); the
  // bytes of an in-memory picture go to bytes.
  uint32_t CloseMetafile(std::string* bytes);
  void End();

  void FillBackground(const RECT& rect);
  HPEN SelectCachedPen(int32_t index);
  HBRUSH SelectCachedBrush(int32_t index);

  IDrawDevice* Device() const { return m_device; }
  CGlobal* Data() const { return m_document.data; }
  const DrawDocument& Document() const { return m_document; }
  CObjectColors* Colors() const { return m_document.colors; }
  uint32_t Option(int32_t i) const { return (i >= 0 && i < 3) ? m_options[i] : 0; }
  int32_t Zoom() const { return m_zoom; }
  bool IsOutputQuality() const { return m_outputQuality; }
  bool IsPrinting() const { return m_printing; }
  const RECT& DrawRect() const { return m_rect; }
  const RECT& DeviceRect() const { return m_deviceRect; }
  COLORREF Background() const { return m_background; }
  void SetBackground(COLORREF colour) { m_background = colour; }
  TextBuffer& Scratch() { return m_scratch; }

 private:
  void TakeView(const DrawViewState& view);

  DrawDocument m_document;
  uint32_t m_options[3] = {kDefaultDisplayOptions[0], kDefaultDisplayOptions[1], kDefaultDisplayOptions[2]};
  TextBuffer m_scratch;
  int32_t m_zoom = 100;
  bool m_outputQuality = false;
  bool m_printing = false;
  bool m_releaseScreen = false;
  bool m_ended = false;
  std::unique_ptr<CCairoDevice> m_metafile;
  IDrawDevice* m_device = nullptr;
  IDrawDevice* m_offscreenTarget = nullptr;
  RECT m_rect{};
  RECT m_deviceRect{};
  COLORREF m_background = 0xFFFFFF;
  uint32_t m_savedRtlAlign = 0;
};
