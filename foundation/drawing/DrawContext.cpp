/*
 * Prepares a device for drawing a document, on the screen, in a view or into a PDF or SVG file,
 * and puts everything back afterwards. A CDrawContext is opened by one of its Begin methods and
 * closed by End, at the latest in its destructor. View drawing may go through the thread's
 * COffscreenDC, a reusable bitmap that copies its content to the target when the pass ends. A
 * document override, held per thread, can replace the document of a view.
 */
#include "foundation/drawing/DrawContext.h"

#include <atomic>

#include "foundation/drawing/TextDrawing.h"

namespace {

// Points to the caller's document, which must outlive the scope that set it.
thread_local const DrawDocument* t_override = nullptr;
// The screen belongs to the main thread; the source is installed there at
// start-up.
ScreenDeviceSource g_screenSource;
// Atomic because every thread has its own offscreen bitmap and may ask for the time.
std::atomic<DrawTickSource> g_tickSource{nullptr};

uint32_t Tick() {
  // Loaded once, so the pointer tested is also the one called, even if another thread exchanges
  // the source in between.
  DrawTickSource source = g_tickSource.load();
  return source ? source() : 0;
}

constexpr int32_t kClipInflation = 2;
constexpr int32_t kGrowthSlack = 32;

}  // namespace

// Scopes nest: each remembers the document before it, so they must end in reverse order on the
// same thread.
DrawingOverrideScope::DrawingOverrideScope(const DrawDocument& document) : m_previous(t_override) {
  t_override = &document;
}
DrawingOverrideScope::~DrawingOverrideScope() { t_override = m_previous; }
const DrawDocument* GetDrawingOverride() { return t_override; }

ScreenDeviceSource SetScreenDeviceSource(ScreenDeviceSource source) {
  const ScreenDeviceSource previous = g_screenSource;
  g_screenSource = source;
  return previous;
}

DrawTickSource SetDrawTickSource(DrawTickSource source) { return g_tickSource.exchange(source); }

// ---------------------------------------------------------------------------
// COffscreenDC

IDrawDevice& COffscreenDC::Begin(IDrawDevice& target, bool drawDirect) {
  RECT clip;
  if (target.GetClipBox(clip) == NULLREGION) return target;
  // Two logical units of margin on each side: a clip from (10, 10) to (110, 60) becomes (8, 8) to
  // (112, 62).
  m_rect = {clip.left - kClipInflation, clip.top - kClipInflation, clip.right + kClipInflation,
            clip.bottom + kClipInflation};
  const POINT topLeft = target.LogicalToDevice({m_rect.left, m_rect.top});
  const POINT bottomRight = target.LogicalToDevice({m_rect.right, m_rect.bottom});
  m_deviceRect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  // Comes after the rectangles are set, because BeginView reads them for direct drawing too. An
  // open pass holds the bitmap, so a nested one draws directly.
  if (drawDirect || m_target) return target;

  // The bitmap uses the target's own mapping, so it must reach from the device origin to the far
  // edge, not just cover the rectangle's width.
  const int32_t needWidth = m_deviceRect.right;
  const int32_t needHeight = m_deviceRect.bottom;
  if (needWidth <= 0 || needHeight <= 0) return target;
  // Grows with slack and otherwise keeps its size: a width of 400 asked for 500 becomes 532, and a
  // later need of 520 fits without a new bitmap.
  const int32_t width = m_width < needWidth ? needWidth + kGrowthSlack : m_width;
  const int32_t height = m_height < needHeight ? needHeight + kGrowthSlack : m_height;
  if (!m_image || width != m_width || height != m_height) {
    // Frees the old bitmap first and zeroes the sizes, so after a failed creation the next pass
    // tries again.
    ReleaseBitmap();
    m_image = CCairoDevice::CreateImage(width, height);
    if (!m_image) return target;
    m_width = width;
    m_height = height;
  }
  m_lastUse = Tick();
  double scale, offsetX, offsetY;
  target.GetMapping(scale, offsetX, offsetY);
  m_image->SetMapping(scale, offsetX, offsetY);
  // Saved before clipping, so the restore in End removes this pass's clip and selections from the
  // reused bitmap.
  m_image->SaveDC();
  m_image->IntersectClipRect(m_rect);
  // Marks the pass as open, only after everything that can fail.
  m_target = &target;
  return *m_image;
}

void COffscreenDC::End(IDrawDevice& dc) {
  // A device that is not the bitmap was drawn on directly and has nothing to copy.
  if (!m_target || &dc != m_image.get()) return;
  m_target->CopyFrom(*m_image, m_rect);
  m_image->RestoreDC();
  m_target = nullptr;
}

void COffscreenDC::Trim(uint32_t age) {
  if (!m_image || m_target) return;
  const uint32_t now = Tick();
  // Last used at 5000 with an age of 1000, the bitmap stays at 6000 and goes at 6001. A clock that
  // has moved back also frees it. Without a tick source both times are 0 and it stays.
  if (now < m_lastUse || now - m_lastUse > age) ReleaseBitmap();
}

void COffscreenDC::ReleaseBitmap() {
  if (m_target) return;  // never under an open pass
  m_image.reset();
  m_width = m_height = 0;
}

void COffscreenDC::OnDisplayChange(int32_t bitsPerPixel) {
  if (bitsPerPixel != GetBitsPerPixel()) Destroy();
}

COffscreenDC& ThreadOffscreenDC() {
  thread_local COffscreenDC offscreen;
  return offscreen;
}

// ---------------------------------------------------------------------------
// CDrawContext

CDrawContext::CDrawContext() : m_savedRtlAlign(SetRightToLeftTextAlign(0)) {}

// Closes a context that was left open; after an explicit End this does nothing.
CDrawContext::~CDrawContext() { End(); }

void CDrawContext::TakeView(const DrawViewState& view) {
  for (int i = 0; i < 3; ++i) m_options[i] = view.options[i];
  m_zoom = view.zoom;
}

void CDrawContext::Init(const DrawDocument& document, IDrawDevice* device, const DrawViewState* view) {
  m_document = document;
  m_device = device;
  m_zoom = 100;
  if (view) TakeView(*view);
}

bool CDrawContext::BeginScreen(const DrawDocument& document, const uint32_t options[3]) {
  // Without a source, or without a screen from it, the method fails before changing the context.
  IDrawDevice* screen = g_screenSource.acquire ? g_screenSource.acquire() : nullptr;
  if (!screen) return false;
  // Tells End that this device must be given back to the source.
  m_releaseScreen = true;
  Init(document, screen, nullptr);
  for (int i = 0; i < 3; ++i) m_options[i] = options[i];
  return true;
}

bool CDrawContext::BeginScreenForView(const DrawViewState& view) {
  return BeginScreen(view.document, view.options);
}

void CDrawContext::BeginView(const DrawViewState& view, IDrawDevice& target, bool allowOffscreen) {
  const DrawDocument* override = GetDrawingOverride();
  // The override replaces only the document; options and zoom still come from the view.
  m_document = override ? *override : view.document;
  TakeView(view);
  m_printing = target.IsPrinting();
  if (!m_printing) m_outputQuality = (m_options[2] & kDisplayForOutput) != 0 || m_document.outputState;
  COffscreenDC& offscreen = ThreadOffscreenDC();
  const bool direct = m_printing || !allowOffscreen;
  m_device = &offscreen.Begin(target, direct);
  // A different device means the bitmap is in use, and End must copy it to the target.
  if (m_device != &target) m_offscreenTarget = &target;
  m_rect = offscreen.GetRect();
  m_deviceRect = offscreen.GetDeviceRect();
  // The bitmap still holds the last pass's pixels, so it is painted over before any drawing.
  FillBackground(m_rect);
}

bool CDrawContext::BeginMetafile(const DrawViewState& view, const std::string& path, const RECT* rect,
                                 MetafileFormat format) {
  TakeView(view);
  // Must follow TakeView, which has just set the view's zoom: a metafile is drawn at 100.
  m_zoom = 100;
  m_document = view.document;
  const RECT area = rect ? *rect : view.document.pageBounds;
  const int32_t width = area.right - area.left;
  const int32_t height = area.bottom - area.top;
  std::unique_ptr<CairoCanvas> canvas = format == MetafileFormat::Pdf ? CairoCanvas::CreatePdf(path, width, height)
                                                                      : CairoCanvas::CreateSvg(path, width, height);
  if (!canvas) return false;
  m_metafile = std::make_unique<CCairoDevice>(std::move(canvas));
  // Moves the area's corner to the origin: with left 100 and top 50 the offsets are -100 and -50,
  // matching the device rectangle below.
  m_metafile->SetMapping(1, -area.left, -area.top);
  m_device = m_metafile.get();
  m_rect = area;
  m_deviceRect = {0, 0, width, height};
  return true;
}

// Returns 87 and leaves the bytes alone when no metafile is open, otherwise the result of
// finishing it.
uint32_t CDrawContext::CloseMetafile(std::string* bytes) {
  if (!m_metafile) return 87;
  // Finished before the bytes are read, so they include what is written at the close.
  const uint32_t result = m_metafile->Canvas().Finish();
  if (bytes) *bytes = m_metafile->Canvas().Bytes();
  // Cleared before the device is destroyed, so no dangling pointer stays behind.
  if (m_device == m_metafile.get()) m_device = nullptr;
  m_metafile.reset();
  return result;
}

void CDrawContext::End() {
  if (m_ended) return;
  // Set at once, so the clean-up below runs a single time however often End is called.
  m_ended = true;
  SetRightToLeftTextAlign(m_savedRtlAlign);
  if (m_metafile) {
    CloseMetafile(nullptr);
  } else {
    // The copy needs the device, so it runs before the device is released and the pointer cleared.
    if (m_offscreenTarget && m_device) ThreadOffscreenDC().End(*m_device);
    if (m_releaseScreen && g_screenSource.release) g_screenSource.release(m_device);
  }
  m_offscreenTarget = nullptr;
  m_releaseScreen = false;
  m_device = nullptr;
  m_scratch.Free();
}

void CDrawContext::FillBackground(const RECT& rect) {
  if (m_device) m_device->FillSolidRect(rect, m_background);
}

HPEN CDrawContext::SelectCachedPen(int32_t index) {
  // Null without a device or drawing objects, otherwise the previous pen, which the caller can
  // select again when done.
  if (!m_device || !m_document.drawObjects) return nullptr;
  return m_device->SelectPen(m_document.drawObjects->GetPen(index));
}

HBRUSH CDrawContext::SelectCachedBrush(int32_t index) {
  if (!m_device || !m_document.drawObjects) return nullptr;
  return m_device->SelectBrush(m_document.drawObjects->GetBrush(index));
}
