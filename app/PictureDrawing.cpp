#include "app/PictureDrawing.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/thread.h>

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "document/drawn/BoxObject.h"
#include "foundation/drawing/DrawContext.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"

namespace {

thread_local bool t_readNow = false;

// Every diagram view repaints once a picture it may show has been read.
class DiagramPictureReads final : public CPictureJobClient {
 public:
  DiagramPictureReads() { SetWake(&Wake, nullptr); }

 protected:
  void OnPictureRead(CPictureFileInfo&, uint32_t) override {
    if (m_repaintDue || !wxTheApp) return;
    // Many reads finishing together repaint once.
    m_repaintDue = true;
    wxTheApp->CallAfter([this] {
      m_repaintDue = false;
      RepaintViews();
    });
  }

 private:
  static void Wake(CMainThreadJobClient* client, void*) {
    // Called on the worker that finished; the results are applied on the
    // user-interface thread.
    if (wxTheApp) wxTheApp->CallAfter([client] { client->DeliverResults(); });
  }
  static void RepaintViews() {
    ForEachDocument([](CZarqDocument& doc) {
      for (wxView* view : doc.GetViewsVector())
        if (auto* diagram = dynamic_cast<CZarqView*>(view)) diagram->InvalidateAll();
      return true;
    });
  }
  bool m_repaintDue = false;
};

DiagramPictureReads& Reads() {
  static DiagramPictureReads reads;
  return reads;
}

CPictureBase* AsPicture(IRuntimeObject* object) {
  return object ? static_cast<CPictureBase*>(object->QueryKind(kKindPictureRecord)) : nullptr;
}

enum class Thumbnail { kReady, kReading, kFailed };

// The image of a picture, read at once or in the background as the thread
// asks; null unless it is ready.
CImageCacheEntry* ThumbnailOf(CPictureBase& picture, Thumbnail& state) {
  state = Thumbnail::kFailed;
  CPictureFileInfo* record = picture.GetCacheRecord();
  if (!record) return nullptr;
  if (CImageCacheEntry* ready = record->GetThumbnail()) {
    state = Thumbnail::kReady;
    return ready;
  }
  const uint32_t read = record->GetState() & kPictureReadMask;
  if (read != kPictureNotRead) return nullptr;
  if (t_readNow) {
    CImageCacheEntry* image = record->GetThumbnailSync();
    if (image) state = Thumbnail::kReady;
    return image;
  }
  // Records belong to the user-interface thread: a worker drawing (a report)
  // uses what is in memory and asks for nothing.
  if (!wxThread::IsMain()) return nullptr;
  state = Thumbnail::kReading;
  return record->GetThumbnailAsync(Reads());
}

bool DrawLabelPicture(IRuntimeObject* object, CDrawContext& dc, const RECT& inner) {
  CPictureBase* picture = AsPicture(object);
  if (!picture || !dc.Device()) return false;
  Thumbnail state;
  CImageCacheEntry* image = ThumbnailOf(*picture, state);
  if (image) return image->DrawStretched(*dc.Device(), inner);
  // A picture on its way is not a broken one.
  return state == Thumbnail::kReading;
}

bool LabelPictureSize(IRuntimeObject* object, int32_t& width, int32_t& height) {
  CPictureBase* picture = AsPicture(object);
  SIZE size{};
  if (!picture || !picture->GetFittedSize(size, 0, 0) || size.cx <= 0 || size.cy <= 0) return false;
  width = size.cx;
  height = size.cy;
  return true;
}

int32_t HitLabelPicture(IRuntimeObject* object, const RECT& inner, int32_t x, int32_t y) {
  CPictureBase* picture = AsPicture(object);
  CPictureFileInfo* record = picture ? picture->GetCacheRecord() : nullptr;
  int32_t width = 0, height = 0;
  if (!record || !record->GetDimensions(width, height) || width <= 0 || height <= 0) return -1;
  RECT place = inner;
  if (!ShrinkRectToAspect(width, height, place)) return -1;
  return x >= place.left && x < place.right && y >= place.top && y < place.bottom ? 1 : 0;
}

bool DrawPersonPicture(CIndividual& person, CDrawContext& dc, const RECT& rect) {
  IRuntimeObject* primary = person.GetPrimaryPicture() ? person.GetPrimaryPicture() : person.GetFirstPicture();
  CPictureBase* picture = AsPicture(primary);
  if (!picture || !dc.Device() || rect.right <= rect.left || rect.bottom <= rect.top) return false;
  Thumbnail state;
  CImageCacheEntry* image = ThumbnailOf(*picture, state);
  // Until the photo is ready the person shows the symbol.
  return image && image->DrawStretched(*dc.Device(), rect);
}

}  // namespace

ScopedPictureReadsNow::ScopedPictureReadsNow() : m_previous(t_readNow) { t_readNow = true; }
ScopedPictureReadsNow::~ScopedPictureReadsNow() { t_readNow = m_previous; }

void InstallPictureDrawing() {
  Reads();
  SetBoxPictureHooks(BoxPictureHooks{&HitLabelPicture, &DrawLabelPicture, &LabelPictureSize});
  SetIndividualPictureHook(&DrawPersonPicture);
}

size_t DeliverPictureReads() { return Reads().DeliverResults(); }
