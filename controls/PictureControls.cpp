/*
 * Shows pictures in dialog controls and in one floating preview, and draws the program's own
 * images in icon controls. A picture window keeps a plain pointer to a picture it does not own and
 * asks that picture's cache record for the image. If the image is not in memory, a read starts
 * through the window's WindowReads member, and its result arrives on the main loop, where it
 * causes a repaint if the record is still the one shown. Setting a picture on a control also hands
 * it to a visible preview, and a click on the image opens the preview. The preview is held by a
 * weak reference, so the free functions also work before it exists, and the count of living
 * controls decides when it closes.
 */
#include "controls/PictureControls.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "controls/CommandImages.h"
#include "controls/ControlClasses.h"
#include "controls/DataTip.h"
#include "controls/HoverTracker.h"
#include "controls/Menus.h"
#include "controls/Monitors.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"

wxDEFINE_EVENT(EVT_PICTURE_PREVIEW_CLOSED, wxCommandEvent);

namespace {

// Background reads of a window: a worker only keeps the finished read and
// asks the main loop to deliver it; the delivery runs only while the window
// still owns this object, which is gone together with its window.
class WindowReads : public CPictureJobClient {
 public:
  using ReadFunc = std::function<void(CPictureFileInfo&, uint32_t)>;
  // The integer in the token means nothing; its lifetime is what counts. It expires with this
  // object, which is how a queued delivery learns that the window is gone.
  explicit WindowReads(ReadFunc onRead) : m_onRead(std::move(onRead)), m_alive(std::make_shared<int>(0)) {
    SetWake(&Wake, this);
  }
  // No worker can reach the wake once the reads are cancelled, so the token
  // goes only after that.
  ~WindowReads() override { Cancel(); }

 protected:
  void OnPictureRead(CPictureFileInfo& record, uint32_t result) override {
    if (m_onRead) m_onRead(record, result);
  }

 private:
  // Runs on whatever thread finished the read, so it touches no window and just queues a call. The
  // closure holds a raw self plus a weak token, and must lock the token before using self, because
  // the window may be destroyed between the queueing and the call.
  static void Wake(CMainThreadJobClient*, void* context) {
    auto* self = static_cast<WindowReads*>(context);
    std::weak_ptr<int> alive = self->m_alive;
    if (wxTheApp)
      wxTheApp->CallAfter([self, alive] {
        if (alive.lock()) self->DeliverResults();
      });
  }

  ReadFunc m_onRead;
  std::shared_ptr<int> m_alive;
};

CPictureFileInfo* RecordOf(CPictureBase* picture) { return picture ? picture->GetCacheRecord() : nullptr; }

// The image of a picture when it is in memory; otherwise a read is asked
// for (once) and null returned.
CImageCacheEntry* ThumbnailOf(CPictureBase* picture, CPictureJobClient* reads) {
  CPictureFileInfo* record = RecordOf(picture);
  if (!record) return nullptr;
  if (CImageCacheEntry* image = record->GetThumbnail()) return image;
  // Without a client there is nobody to deliver a result to, so no read is started.
  if (!reads) return nullptr;
  return record->GetThumbnailAsync(*reads);
}

// Paints the image fitted into the client area on white.
void PaintFitted(wxWindow& window, CImageCacheEntry* image, RECT* drawn) {
  // A paint handler has to create a wxPaintDC even when there is no image; on Windows the area
  // would otherwise stay invalid and paint events would keep coming.
  wxPaintDC dc(&window);
  PaintThroughDevice(window, dc, [&](IDrawDevice& device) {
    const wxSize size = window.GetClientSize();
    const RECT whole{0, 0, size.x, size.y};
    device.FillSolidRect(whole, 0xFFFFFF);
    bool scaled = false;
    // `drawn` is written only after a successful draw, so a caller that passes it must set it
    // beforehand.
    if (image && image->DrawFitted(device, whole, scaled) && drawn) image->GetFittedRect(whole, *drawn, scaled);
  });
}

// Raised in the CPictureControl constructor and lowered in its destructor; at zero the preview is
// closed.
int g_pictureControls = 0;

}  // namespace

// ---------------------------------------------------------------------------
// The preview

namespace {

// Declared ahead because the frame's constructor needs it, while its body needs the complete frame
// class.
void NotePreviewRead(CPictureFileInfo& record, uint32_t result);

// SetPicture starts a read when one is needed, OnRead resizes and repaints once the image is
// there, and Hide drops the picture and its reads. Closing by the user ends in Hide, so the same
// window serves the next picture.
class PreviewFrame final : public wxFrame {
 public:
  PreviewFrame(wxWindow* parent, const RECT& rect)
      : wxFrame(parent, wxID_ANY, wxEmptyString, wxPoint(rect.left, rect.top),
                wxSize(rect.right - rect.left, rect.bottom - rect.top),
                wxCAPTION | wxRESIZE_BORDER | wxCLOSE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW | wxSTAY_ON_TOP |
                    wxFRAME_NO_TASKBAR),
        m_reads([](CPictureFileInfo& record, uint32_t result) { NotePreviewRead(record, result); }) {
    // Pictures are never mirrored.
    SetLayoutDirection(wxLayout_LeftToRight);
    // The same limit as in PreviewOpeningRect, which discards saved rectangles under 50 pixels:
    // the smallest window the user can drag is still restored next time.
    SetMinSize(wxSize(50, 50));
    m_canvas = new wxWindow(this, wxID_ANY);
    m_canvas->SetLayoutDirection(wxLayout_LeftToRight);
    // PaintFitted fills the whole client area itself, so a separate background erase would only
    // flicker.
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Image() asks for a read when the image is no longer in memory, so a paint can bring it back;
    // the delivery then refreshes the canvas.
    m_canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintFitted(*m_canvas, Image(), nullptr); });
    m_canvas->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { CloseByUser(); });
    m_canvas->Bind(wxEVT_CHAR_HOOK, &PreviewFrame::OnKey, this);
    Bind(wxEVT_CHAR_HOOK, &PreviewFrame::OnKey, this);
    m_canvas->Bind(wxEVT_CONTEXT_MENU, &PreviewFrame::OnContextMenu, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      // The preview stays for the next picture; only the program's end
      // destroys it.
      if (!event.CanVeto()) {
        // Skipping lets wxWidgets destroy the frame. The weak reference in Preview() then becomes
        // null by itself.
        event.Skip();
        return;
      }
      event.Veto();
      CloseByUser();
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CloseByUser(); }, MenuItemId(kCmdPreviewClose));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SetAutoResize(!m_autoResize); }, MenuItemId(kCmdPreviewAutoResize));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Check(m_autoResize); },
         MenuItemId(kCmdPreviewAutoResize));
    // Set directly, since SetAutoResize would write the setting straight back.
    m_autoResize = GetProfileInt(kProfileSettings, kPreviewAutoResizeSetting, 1) != 0;
  }

  CPictureBase* GetPicture() const { return m_picture; }
  bool IsAutoResize() const { return m_autoResize; }
  void SetAutoResize(bool on) {
    m_autoResize = on;
    WriteProfileInt(kProfileSettings, kPreviewAutoResizeSetting, on ? 1 : 0);
    if (on) Resize();
  }
  void SetOwner(wxWindow* owner) { m_owner = owner; }

  // The picture is replaced before anything else, so a late read of the previous one fails the
  // record test in OnRead. If the image is in memory the window resizes now; if not, Resize
  // returns early and OnRead does it later. Null leaves an empty title and a white canvas.
  void SetPicture(CPictureBase* picture) {
    m_picture = picture;
    const std::u16string name = picture ? picture->GetName() : std::u16string();
    SetTitle(ToWxString(name));
    // The returned image is ignored; the call is here to start the read.
    ThumbnailOf(m_picture, &m_reads);
    Resize();
    m_canvas->Refresh();
  }

  CImageCacheEntry* Image() { return ThumbnailOf(m_picture, &m_reads); }

  // Grows the client area towards the image's size and never shrinks it. For example, a 200 x 200
  // client and an 800 x 150 image ask for 806 x 200; with the window's left at 1000, a work area
  // ending at 1600 and a 16 pixel frame, the width is cut to 584.
  void Resize() {
    CPictureFileInfo* record = RecordOf(m_picture);
    CImageCacheEntry* image = record ? record->GetThumbnail() : nullptr;
    if (!m_autoResize || !image) return;
    int32_t width = image->GetWidth(), height = image->GetHeight();
    // The record's dimensions stand in when the image reports none; without either the window
    // keeps its size.
    if ((width <= 0 || height <= 0) && !record->GetDimensions(width, height)) return;
    const wxSize client = GetClientSize();
    wxSize grown = PreviewGrownClientSize(client, width, height);
    // A photograph larger than the screen grows the window to the screen.
    const wxRect outer = GetRect();
    const RECT work = GetMonitorWorkRect(MonitorFromPointNearest(outer.x, outer.y));
    const wxSize frame = outer.GetSize() - client;
    // The inner maximum keeps a window that already reaches past the screen edge at its present
    // size, as the room left may be smaller than the client or even negative.
    grown.x = std::min(grown.x, std::max(client.x, static_cast<int>(work.right - outer.x) - frame.x));
    grown.y = std::min(grown.y, std::max(client.y, static_cast<int>(work.bottom - outer.y) - frame.y));
    if (grown != client) SetClientSize(grown);
  }

  void OnRead(CPictureFileInfo& record) {
    // Reads of the picture controls arrive here too, so the record decides. Hide clears m_picture,
    // so a late read cannot bring a closed preview back.
    if (RecordOf(m_picture) != &record) return;
    Resize();
    m_canvas->Refresh();
    if (record.IsReadOk() && !IsShown()) ShowWithoutActivating();
  }

  // Hides the window, keeping its place for the next time.
  void Hide(bool notify) {
    // The place is saved only while the window is visible. The steps after this block run in any
    // case, so Hide can be called again on a hidden preview.
    if (IsShown()) {
      const wxRect r = GetRect();
      const RECT saved{r.x, r.y, r.x + r.width, r.y + r.height};
      WriteProfileString(kProfileSettings, kPreviewPositionSetting, FormatPreviewRect(saved).c_str());
      WriteProfileInt(kProfileSettings, kPreviewAutoResizeSetting, m_autoResize ? 1 : 0);
      // Qualified because Hide(bool) of this class hides the inherited name.
      wxFrame::Hide();
    }
    m_picture = nullptr;
    m_reads.Cancel();
    if (notify && m_owner) {
      // wxQueueEvent takes ownership of the event and delivers it later, so the owner handles it
      // when this preview is already hidden and empty.
      wxCommandEvent* event = new wxCommandEvent(EVT_PICTURE_PREVIEW_CLOSED);
      wxQueueEvent(m_owner.get(), event);
    }
    // With the owner forgotten, a second Hide sends no second event.
    m_owner = nullptr;
  }

  void CloseByUser() { Hide(true); }

 private:
  void OnKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      CloseByUser();
      return;
    }
    event.Skip();
  }
  void OnContextMenu(wxContextMenuEvent& event) {
    std::unique_ptr<wxMenu> menu(CopyContextMenu(kContextPicturePreview));
    if (!menu) return;
    const wxPoint at = GetContextMenuPoint(event, *m_canvas);
    ShowPopupMenu(menu.get(), at.x, at.y, this);
  }

  wxWindow* m_canvas = nullptr;
  WindowReads m_reads;
  // Not owned. Cleared by Hide, since the picture may be deleted while the window waits hidden.
  CPictureBase* m_picture = nullptr;
  // Becomes null when the owner is destroyed, and then no event is posted.
  wxWeakRef<wxWindow> m_owner;
  bool m_autoResize = true;
};

// Returned by reference so that MakePreview can assign it and DestroyPicturePreview can clear it.
// It also becomes null when the frame is destroyed along with its parent.
wxWeakRef<PreviewFrame>& Preview() {
  static wxWeakRef<PreviewFrame> preview;
  return preview;
}

// Called for the preview's own reads and for those of each picture control, so an image that a
// control asked for also reaches a preview showing the same record.
void NotePreviewRead(CPictureFileInfo& record, uint32_t) {
  if (PreviewFrame* preview = Preview().get()) preview->OnRead(record);
}

// Missing or malformed text gives an all-zero rectangle, which PreviewOpeningRect takes as too
// small and replaces with a place beside the pointer.
RECT SavedPreviewRect() {
  RECT saved{0, 0, 0, 0};
  const std::u16string text = GetProfileString(kProfileSettings, kPreviewPositionSetting, u"");
  if (!ParsePreviewRect(text, saved)) saved = RECT{0, 0, 0, 0};
  return saved;
}

PreviewFrame* MakePreview() {
  if (PreviewFrame* preview = Preview().get()) return preview;
  const wxPoint mouse = wxGetMousePosition();
  RECT rect = PreviewOpeningRect(SavedPreviewRect(), POINT{mouse.x, mouse.y});
  // A saved place may lie on a monitor that is no longer attached, so the rectangle is clamped
  // before the window is made.
  ClampRectToWorkArea(rect);
  // Without a parent of its own it goes with the program's main window.
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  auto* preview = new PreviewFrame(parent, rect);
  preview->SetSize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  Preview() = preview;
  return preview;
}

}  // namespace

std::u16string FormatPreviewRect(const RECT& rect) {
  char text[64];
  // Four 32-bit numbers of at most 11 characters, three commas and the terminator need 48 bytes,
  // so 64 are enough.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
  return Utf8ToU16(text);
}

// Spaces around the numbers are accepted. "1,2,3" fails on the missing comma after the third
// number and "1,2,3,4,5" on the text left after the fourth. `rect` is written only on success.
bool ParsePreviewRect(const std::u16string& text, RECT& rect) {
  const std::string narrow = U16ToUtf8(text);
  long values[4];
  const char* p = narrow.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    while (*p == ' ') ++p;
    // Tested before strtol, which would also accept a plus sign and skip tabs or line breaks.
    if (!(*p == '-' || (*p >= '0' && *p <= '9'))) return false;
    values[i] = std::strtol(p, &end, 10);
    // A lone minus sign leaves end at p. The range keeps the values within 32 bits and the widths
    // computed from them far from overflow.
    if (end == p || values[i] < -1000000 || values[i] > 1000000) return false;
    p = end;
    while (*p == ' ') ++p;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p) return false;
  rect = RECT{static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]), static_cast<int32_t>(values[2]),
              static_cast<int32_t>(values[3])};
  return true;
}

RECT PreviewOpeningRect(const RECT& saved, POINT cursor) {
  // Also catches a rectangle whose right lies left of its left, as its width is negative. With the
  // pointer at 300,400 the result is 305,395,505,595.
  if (saved.right - saved.left < 50 || saved.bottom - saved.top < 50)
    return RECT{cursor.x + 5, cursor.y - 5, cursor.x + 5 + 200, cursor.y - 5 + 200};
  return saved;
}

wxSize PreviewGrownClientSize(const wxSize& client, int32_t imageWidth, int32_t imageHeight) {
  wxSize grown = client;
  // A 200 x 200 client with a 300 x 150 image becomes 306 x 200; an image exactly as wide as the
  // client changes nothing.
  if (client.x < imageWidth) grown.x = imageWidth + 6;
  if (client.y < imageHeight) grown.y = imageHeight + 6;
  return grown;
}

void ShowPicturePreview(CPictureBase* picture, wxWindow* owner) {
  PreviewFrame* preview = MakePreview();
  // The owner and the picture are set before the window is shown, so it appears with its title
  // and, if the image is in memory, at its final size. A new owner replaces the previous one,
  // which then hears nothing of the close.
  preview->SetOwner(owner);
  preview->SetPicture(picture);
  if (!preview->IsShown()) preview->ShowWithoutActivating();
}

void PreviewFollow(CPictureBase* picture) {
  PreviewFrame* preview = Preview().get();
  // A hidden preview keeps no picture that could go meanwhile.
  if (preview && preview->IsShown()) preview->SetPicture(picture);
}

void ClosePicturePreview() {
  if (PreviewFrame* preview = Preview().get()) preview->Hide(false);
}

bool IsPicturePreviewVisible() {
  PreviewFrame* preview = Preview().get();
  return preview && preview->IsShown();
}

void OpenPreviewFromControl(wxWindow* control) {
  CPictureControl* picture = CPictureControl::From(control);
  if (!picture) return;
  ShowPicturePreview(picture->GetPicture(), control);
  if (PreviewFrame* preview = Preview().get()) preview->Raise();
}

wxFrame* GetPicturePreviewWindow() { return Preview().get(); }

CPictureBase* GetPicturePreviewPicture() {
  PreviewFrame* preview = Preview().get();
  return preview ? preview->GetPicture() : nullptr;
}

bool IsPicturePreviewAutoResize() {
  PreviewFrame* preview = Preview().get();
  // Without a window the stored setting answers, with the same default of 1 that the frame's
  // constructor uses.
  return preview ? preview->IsAutoResize() : GetProfileInt(kProfileSettings, kPreviewAutoResizeSetting, 1) != 0;
}

void SetPicturePreviewAutoResize(bool on) {
  if (PreviewFrame* preview = Preview().get()) preview->SetAutoResize(on);
  else WriteProfileInt(kProfileSettings, kPreviewAutoResizeSetting, on ? 1 : 0);
}

void DestroyPicturePreview() {
  PreviewFrame* preview = Preview().get();
  if (!preview) return;
  // Saves the place and drops the reads while the frame is still whole. The reference is cleared
  // before the delete, so that nothing called during destruction finds the half-destroyed window.
  preview->Hide(false);
  Preview() = nullptr;
  delete preview;
}

// ---------------------------------------------------------------------------
// The picture control

class CPictureControl::Reads final : public WindowReads {
 public:
  using WindowReads::WindowReads;
};

CPictureControl::CPictureControl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  m_reads = std::make_unique<Reads>([this](CPictureFileInfo& record, uint32_t result) {
    // Passed on before this control's own test, because the preview compares the record with its
    // own picture.
    NotePreviewRead(record, result);
    if (RecordOf(m_picture) != &record) return;
    Refresh();
    // The image may have appeared under a resting pointer, with no mouse movement to change the
    // cursor.
    UpdateCursor(ScreenToClient(wxGetMousePosition()));
  });
  // Pictures are never mirrored, whatever the dialog's direction.
  SetLayoutDirection(wxLayout_LeftToRight);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(size);
  ++g_pictureControls;
  Bind(wxEVT_PAINT, &CPictureControl::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CPictureControl::OnMouse, this);
  Bind(wxEVT_MOTION, &CPictureControl::OnMouse, this);
}

CPictureControl::~CPictureControl() {
  // No read of this control is delivered from here on.
  m_reads.reset();
  // With other controls left the preview stays open but is emptied, because its picture may have
  // been the one this control showed.
  if (--g_pictureControls <= 0) {
    g_pictureControls = 0;
    ClosePicturePreview();
  } else {
    PreviewFollow(nullptr);
  }
}

CPictureControl* CPictureControl::From(wxWindow* window) { return dynamic_cast<CPictureControl*>(window); }

// The control does not own the picture, so whoever deletes it must first set another one or null
// here.
void CPictureControl::SetPicture(CPictureBase* picture, bool cancel) {
  m_picture = picture;
  Refresh();
  // Has to come before AskThumbnail, or it would drop the read just asked for.
  if (cancel) m_reads->Cancel();
  PreviewFollow(picture);
  AskThumbnail();
}

void CPictureControl::AskThumbnail() { ThumbnailOf(m_picture, m_reads.get()); }

void CPictureControl::SetPicturePath(const char16_t* path) {
  if (!m_picture) return;
  const std::u16string wanted = path ? path : u"";
  if (CPictureFileInfo* record = RecordOf(m_picture)) {
    // The same file again changes nothing.
    if (record->GetPath() == wanted || m_picture->GetFullPath() == wanted) return;
  } else if (m_picture->GetStoredPath() == wanted) {
    return;
  }
  // Everything still waiting belongs to the file being left, and the read of the new file is asked
  // for further down.
  m_reads->Cancel();
  // The picture leaves its record to the other pictures of that file and
  // takes the record of the new one.
  m_picture->SetPath(wanted.c_str());
  if (!wanted.empty()) {
    if (CPictureFileInfo* record = RecordOf(m_picture)) {
      // A file read before may have changed on disk since.
      if (!record->GetThumbnail() && (record->GetState() & kPictureReadMask) != kPictureNotRead) record->Reset();
    }
    AskThumbnail();
  }
  Refresh();
  // The picture object is the same but its file is not, so the preview has to fetch its title and
  // image again.
  PreviewFollow(m_picture);
}

CImageCacheEntry* CPictureControl::GetShownImage() const {
  CPictureFileInfo* record = RecordOf(m_picture);
  return record ? record->GetThumbnail() : nullptr;
}

// The callers read `out` only after a true result.
bool CPictureControl::GetImageRect(RECT& out) const {
  CImageCacheEntry* image = GetShownImage();
  if (!image) return false;
  const wxSize size = GetClientSize();
  bool scaled = false;
  return image->GetFittedRect(RECT{0, 0, size.x, size.y}, out, scaled);
}

size_t CPictureControl::GetWaitingReads() const { return m_reads->GetWaitingCount(); }

// Painting starts no read here; SetPicture and SetPicturePath ask for it.
void CPictureControl::OnPaint(wxPaintEvent&) { PaintFitted(*this, GetShownImage(), nullptr); }

void CPictureControl::UpdateCursor(const wxPoint& at) {
  RECT image;
  // The right and bottom edges lie outside: an image from 0 to 100 covers x from 0 to 99.
  const bool over = GetImageRect(image) && at.x >= image.left && at.x < image.right && at.y >= image.top &&
                    at.y < image.bottom;
  // The pointer says that a click opens the preview.
  SetCursor(over ? wxCursor(wxCURSOR_MAGNIFIER) : wxCursor(wxCURSOR_ARROW));
}

void CPictureControl::OnMouse(wxMouseEvent& event) {
  UpdateCursor(event.GetPosition());
  if (event.LeftDown()) {
    RECT image;
    const wxPoint at = event.GetPosition();
    // A click on the white margin around the fitted image does nothing.
    if (GetImageRect(image) && at.x >= image.left && at.x < image.right && at.y >= image.top && at.y < image.bottom)
      OpenPreviewFromControl(this);
  }
  event.Skip();
}

void SetControlPicture(wxWindow* control, CPictureBase* picture) {
  if (CPictureControl* c = CPictureControl::From(control)) c->SetPicture(picture, false);
}

void SetControlPictureCancel(wxWindow* control, CPictureBase* picture) {
  if (CPictureControl* c = CPictureControl::From(control)) c->SetPicture(picture, true);
}

void SetControlPicturePath(wxWindow* control, const char16_t* path) {
  if (CPictureControl* c = CPictureControl::From(control)) c->SetPicturePath(path);
}

int GetPictureControlCount() { return g_pictureControls; }

// ---------------------------------------------------------------------------
// The icon control

CIconControl::CIconControl(wxWindow* parent, int id, uint32_t style)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(32, 32), wxBORDER_NONE),
      m_resourceId(static_cast<int32_t>(style & 0xFFF)) {
  SetLayoutDirection(wxLayout_LeftToRight);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  std::vector<uint32_t> argb;
  int32_t width = 0, height = 0;
  // Without a loadable image the control keeps its 32 x 32 size and paints plain white.
  if (LoadToolbarBitmap(m_resourceId, argb, width, height) && width > 0 && height > 0) {
    ImagePixels pixels;
    if (pixels.Allocate(width, height)) {
      // The pixels are stored row by row: with a width of 16, the pixel at x 3, y 2 is element 35.
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) pixels.Set(x, y, argb[static_cast<size_t>(y) * width + x]);
      // Applied before SetBitmap, since the pixels are moved away there.
      ApplyTransparencyMask(pixels);
      m_image = std::make_unique<CImageCacheEntry>();
      m_image->SetBitmap(std::move(pixels));
      SetMinSize(wxSize(width, height));
    }
  }
  Bind(wxEVT_PAINT, &CIconControl::OnPaint, this);
  // Tells the tracker that the mouse is over this control; the tip itself is handled in the
  // OnHover methods.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    GetHoverTracker().SetWindow(ToHandle(this));
    event.Skip();
  });
}

// The tracker must not keep the handle of a window that no longer exists.
CIconControl::~CIconControl() { GetHoverTracker().Forget(ToHandle(this)); }

std::u16string CIconControl::GetTipText() const {
  // With one text empty the other is returned; with both empty the result is empty and
  // OnHoverShowTip shows nothing.
  if (m_textA.empty() || m_textB.empty()) return m_textA.empty() ? m_textB : m_textA;
  return m_textA + u"\n" + m_textB;
}

void CIconControl::OnHoverLeave(intptr_t, intptr_t) { HideDataTip(); }

void CIconControl::OnHoverShowTip(intptr_t, intptr_t) {
  const std::u16string tip = GetTipText();
  if (!tip.empty()) ShowDataTipWide(tip.c_str());
}

void CIconControl::OnHoverHideTip(intptr_t, intptr_t) {
  // A tip whose time is over goes as well as one the mouse moved away from.
  HideDataTip();
  GetHoverTracker().SetWindowAndParams(ToHandle(this), 0, 0);
}

bool CIconControl::HasImage() const { return m_image && m_image->HasBitmap(); }

void CIconControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintThroughDevice(*this, dc, [this](IDrawDevice& device) {
    const wxSize size = GetClientSize();
    device.FillSolidRect(RECT{0, 0, size.x, size.y}, 0xFFFFFF);
    device.SetTextColor(0);
    if (m_image) m_image->Draw(device, 0, 0);
  });
}

// The picture factory ignores the style, while the icon takes its image number from it. The
// windows made belong to their parent, as children do in wxWidgets.
void InstallPictureControls() {
  RegisterControlClassFactory("Picture", [](wxWindow* parent, int id, uint32_t) -> wxWindow* {
    return new CPictureControl(parent, id);
  });
  RegisterControlClassFactory("Icon", [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return new CIconControl(parent, id, style);
  });
}
