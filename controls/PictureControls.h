#pragma once
// Pictures in dialogs: the "Picture" control that shows one picture record
// inside a page, the floating preview ("PictureWnd") that follows the
// picture under attention, and the "Icon" control that shows one of the
// program's own images.
//
// Both picture windows read through the document's picture cache and get
// their background reads as job clients. A read finishes on a worker; its
// result waits in the client until the main loop delivers it, and the
// delivery first checks that the window is still there (a dialog may have
// closed in between).
//
// The preview is one window for the whole program. It opens where the user
// last left it (a rectangle of four integers in the settings), or 200 x 200
// beside the pointer when nothing sensible was saved, and shows without
// taking the focus from the dialog that asked for it. Closing the last
// picture control closes the preview too.
//
// Main thread only.

#include <wx/frame.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>

#include "controls/HoverTracker.h"
#include "platform/WinTypes.h"

class CPictureBase;
class CImageCacheEntry;

// The settings of the preview ("Settings" section).
inline constexpr char kPreviewAutoResizeSetting[] = "PicturePreview.AutomaticResize";
inline constexpr char kPreviewPositionSetting[] = "PicturePreview.WindowPosition";
// The preview's context menu commands.
inline constexpr int32_t kCmdPreviewClose = 1058;
inline constexpr int32_t kCmdPreviewAutoResize = 1059;
// The program's cursor over a picture that opens the preview.
inline constexpr int32_t kCursorPicturePreview = 320;

// Sent (posted) to the window that opened the preview when the user closes
// it; never for ClosePicturePreview.
wxDECLARE_EVENT(EVT_PICTURE_PREVIEW_CLOSED, wxCommandEvent);

// --- the picture control

class CPictureControl final : public wxWindow {
 public:
  CPictureControl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(120, 120));
  ~CPictureControl() override;

  // The control behind a window, or null.
  static CPictureControl* From(wxWindow* window);

  // Shows the picture (null: nothing); with cancel, the reads this control
  // asked for are dropped first. The preview follows.
  void SetPicture(CPictureBase* picture, bool cancel);
  // Gives the shown picture another file: the same file changes nothing, an
  // empty path shows nothing and reads nothing.
  void SetPicturePath(const char16_t* path);
  CPictureBase* GetPicture() const { return m_picture; }
  // The image as it is now (null while it is being read or when it failed).
  CImageCacheEntry* GetShownImage() const;
  // Where the image is drawn, in client coordinates; false when none is.
  bool GetImageRect(RECT& out) const;
  // Background reads asked for by this control that wait to be delivered.
  size_t GetWaitingReads() const;
  // Pictures are never mirrored, whatever the dialog's direction.
  void SetLayoutDirection(wxLayoutDirection) override { wxWindow::SetLayoutDirection(wxLayout_LeftToRight); }

 private:
  class Reads;
  void AskThumbnail();
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void UpdateCursor(const wxPoint& at);

  CPictureBase* m_picture = nullptr;
  std::unique_ptr<Reads> m_reads;
};

// The messages of the picture control, as calls: set the picture, set it
// after dropping the control's reads, change its file. Windows that are not
// picture controls are left alone.
void SetControlPicture(wxWindow* control, CPictureBase* picture);
void SetControlPictureCancel(wxWindow* control, CPictureBase* picture);
void SetControlPicturePath(wxWindow* control, const char16_t* path);
// Picture controls that exist now.
int GetPictureControlCount();

// --- the preview

// Makes the preview when needed and shows the picture without taking the
// focus; `owner` hears EVT_PICTURE_PREVIEW_CLOSED when the user closes it.
void ShowPicturePreview(CPictureBase* picture, wxWindow* owner);
// Shows another picture when the preview exists.
void PreviewFollow(CPictureBase* picture);
// Hides it, saving its place, without telling the owner (a document or a
// dialog is closing).
void ClosePicturePreview();
bool IsPicturePreviewVisible();
// Shows the control's picture and brings the preview to the front.
void OpenPreviewFromControl(wxWindow* control);
// The preview's window (null until first used) and picture.
wxFrame* GetPicturePreviewWindow();
CPictureBase* GetPicturePreviewPicture();
bool IsPicturePreviewAutoResize();
void SetPicturePreviewAutoResize(bool on);
// Destroys the preview window (the program ends; tests start afresh).
void DestroyPicturePreview();

// The preview's saved rectangle as its setting text ("left,top,right,bottom")
// and back; false for text that is not four integers.
std::u16string FormatPreviewRect(const RECT& rect);
bool ParsePreviewRect(const std::u16string& text, RECT& rect);
// Where a preview opens: at the saved rectangle, or 200 x 200 five pixels
// right of and above the pointer when the rectangle is narrower or lower
// than 50 pixels; not yet brought onto the screen.
RECT PreviewOpeningRect(const RECT& saved, POINT cursor);
// The client size after the automatic resize: each direction smaller than
// the image grows to the image plus 6, the other keeps its size.
wxSize PreviewGrownClientSize(const wxSize& client, int32_t imageWidth, int32_t imageHeight);

// --- the icon control

// Shows one of the program's images (the style's low 12 bits name it) at
// the top-left on white, with two texts for its hover action.
// Resting the mouse on the icon shows its texts in a DataTip: A above B,
// either alone when the other is empty.
class CIconControl final : public wxWindow, public IHoverTarget {
 public:
  CIconControl(wxWindow* parent, int id, uint32_t style);
  ~CIconControl() override;
  void OnHoverLeave(intptr_t wParam, intptr_t lParam) override;
  void OnHoverShowTip(intptr_t wParam, intptr_t lParam) override;
  void OnHoverHideTip(intptr_t wParam, intptr_t lParam) override;
  // The tip the hover shows (empty: none).
  std::u16string GetTipText() const;
  int32_t GetResourceId() const { return m_resourceId; }
  void SetTextA(const char16_t* text) { m_textA = text ? text : u""; }
  void SetTextB(const char16_t* text) { m_textB = text ? text : u""; }
  const std::u16string& GetTextA() const { return m_textA; }
  const std::u16string& GetTextB() const { return m_textB; }
  bool HasImage() const;
  void SetLayoutDirection(wxLayoutDirection) override { wxWindow::SetLayoutDirection(wxLayout_LeftToRight); }

 private:
  void OnPaint(wxPaintEvent& event);
  int32_t m_resourceId;
  std::unique_ptr<CImageCacheEntry> m_image;
  std::u16string m_textA;
  std::u16string m_textB;
};

// Registers the "Picture" and "Icon" control classes.
void InstallPictureControls();
