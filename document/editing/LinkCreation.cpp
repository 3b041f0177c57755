/*
 * Draws a new link between two objects as one undo step that stays open while the mouse moves.
 * StartLinkCreation makes the link object and hands a CLinkCreation to the tool; each Track call
 * then lets the link's own drag code pick a target and move the route, and redraws what changed.
 * The step is committed when that code answers kLinkDragComplete and cancelled when the state is
 * destroyed earlier. The redraw area is shared: Track clears it, the target and link bounds widen
 * it, and FlushDirty hands it to the drawing document.
 */
#include "document/editing/LinkCreation.h"

#include <algorithm>
#include <cstring>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/services/Messages.h"

CLinkCreation::CLinkCreation(CGlobal& data, IDocumentView* view, CDrawObject& source, CLinkObject& link, POINT point,
                             intptr_t extra)
    : m_data(data), m_view(view), m_extra(extra), m_source(source), m_link(link), m_point(point) {
  data.History().BeginTransaction(u"New Link", 0);
  m_transactionOpen = true;
  // The source is noted before AttachStart touches it, so that closing the transaction compares it
  // and undo can restore it.
  data.History().NoteChange(&source);
  link.AttachStart(source);
  // Two equal points: the first stays at the start, the last is the one RelationshipLinkDrag
  // overwrites with the mouse position.
  link.Points().RemoveAll();
  link.Points().Append(point.x, point.y);
  link.Points().Append(point.x, point.y);
  link.UpdateBounds();
  data.AddObject(&link, view);
  link.SetPageIndex(source.GetPageIndex());
}

CLinkCreation::~CLinkCreation() {
  SetTarget(nullptr);
  // Never completed: the insertion is taken back and the link is gone.
  if (m_transactionOpen) m_data.History().CancelTransaction(UndoView());
}

IUndoView* CLinkCreation::UndoView() const { return m_view ? m_view->GetUndoView() : nullptr; }

void CLinkCreation::AddDirty(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // An empty collected area is replaced, not joined; joining with {0,0,0,0} would stretch it to
  // the page origin. Otherwise the union is kept: {10,10,20,20} and {15,5,30,12} give
  // {10,5,30,20}.
  if (m_dirty.right <= m_dirty.left || m_dirty.bottom <= m_dirty.top) {
    m_dirty = r;
    return;
  }
  m_dirty = {std::min(m_dirty.left, r.left), std::min(m_dirty.top, r.top), std::max(m_dirty.right, r.right),
             std::max(m_dirty.bottom, r.bottom)};
}

void CLinkCreation::SetTarget(CDrawObject* target) {
  // Moving within the same target returns here, so it causes no redraw.
  if (target == m_target) return;
  if (m_target) {
    m_target->SetFlagBits(kDrawLinkHighlight, false);
    AddDirty(m_target->GetBounds());
  }
  m_target = target;
  if (m_target) {
    m_target->SetFlagBits(kDrawLinkHighlight, true);
    AddDirty(m_target->GetBounds());
  }
}

bool CLinkCreation::Step(int32_t step) {
  // The bounds are added before and after the drag step, because the link leaves its old place as
  // well as taking a new one.
  AddDirty(m_link.GetBounds());
  const int32_t answer = m_link.OnLinkDrag(step, this);
  AddDirty(m_link.GetBounds());
  if (answer != kLinkDragComplete) return false;
  SetTarget(nullptr);
  if (m_transactionOpen) {
    // Cleared first, so the destructor does not cancel a transaction that is already closed.
    m_transactionOpen = false;
    m_data.History().EndTransaction(UndoView());
  }
  m_data.SetModified();
  m_complete = true;
  return true;
}

const char* LinkStatusText(const char* key) {
  const char* text = GetDictionaryText("Messages", key);
  return text ? text : "";
}

bool CLinkCreation::Track(POINT point, int32_t step, const char** statusChanged) {
  m_dirty = {0, 0, 0, 0};
  m_point = point;
  const bool done = Step(step);
  FlushDirty();
  const char* status = m_message ? m_message : LinkStatusText("statusLinkCreation");
  // Texts are compared, not pointers, and the first call reports a change because nothing was
  // shown yet. LinkStatusText turning null into "" is what keeps strcmp valid.
  const bool changed = !m_shownStatus || std::strcmp(m_shownStatus, status) != 0;
  // Only the pointer is kept, so the text must stay alive until the next Track call has compared
  // it.
  if (changed) m_shownStatus = status;
  if (statusChanged) *statusChanged = changed ? status : nullptr;
  return done;
}

void CLinkCreation::FlushDirty() {
  if (m_dirty.right > m_dirty.left && m_dirty.bottom > m_dirty.top) {
    if (IDrawingDocument* doc = GetDrawingDocument(&m_data)) doc->InvalidateRect(m_dirty);
  }
  m_dirty = {0, 0, 0, 0};
}

void CLinkCreation::DrawCursorMark(IDrawDevice& dc) const {
  if (!m_target) return;
  // At x = 100 the edges are 96 and 105, which makes 9 units.
  dc.FillRect(RECT{m_point.x - 4, m_point.y - 4, m_point.x + 5, m_point.y + 5}, GetCachedBrush(0x0000FF));
}

int32_t RelationshipLinkDrag(CLinkObject& link, int32_t step, CLinkCreation& creation) {
  POINT point = creation.GetPoint();
  CDrawObject* target = HitTestLinkTargetOnPage(creation.Data().DrawnObjects(), &link, &link,
                                                link.GetPageIndex(), point);
  creation.SetTarget(target);
  PointList& points = link.Points();
  if (points.IsEmpty()) points.Append(point.x, point.y);
  points.SetAt(points.GetCount() - 1, point.x, point.y);
  // The step itself (1 or 2) is the answer unless the link completes, so CLinkCreation::Step
  // carries on.
  int32_t answer = step;
  if (step == kLinkStepRelease) {
    if (target) {
      link.SetEnds(link.GetFirst(), target);
      // The moving point goes because the target now ends the route.
      points.RemoveAt(points.GetCount() - 1);
      IUndoView* undo = creation.View() ? creation.View()->GetUndoView() : nullptr;
      // This runs while the transaction is still open; Step closes it only after receiving the
      // answer.
      creation.Data().PlaceBelow(undo, &link, link.GetFirst(), target);
      answer = kLinkDragComplete;
    } else {
      // The point now appears twice: one copy stays as the bend, the other follows the mouse.
      // Released at (50,40), the route (10,10),(50,40) becomes (10,10),(50,40),(50,40).
      points.Append(point.x, point.y);
    }
  }
  link.UpdateBounds();
  return answer;
}

// --- starting a link ----------------------------------------------------------

namespace {
LinkStartHook g_linkStartHook = nullptr;
}

LinkStartHook SetLinkStartHook(LinkStartHook hook) {
  LinkStartHook previous = g_linkStartHook;
  g_linkStartHook = hook;
  return previous;
}

CLinkCreation* StartLinkCreation(CGlobal& data, IDocumentView* view, ILinkTool& tool, CDrawObject& source,
                                 int32_t linkType, intptr_t extra) {
  if (linkType != kTypePedigreeLink && linkType != kTypeEmotionalRelationship &&
      linkType != kTypeSocialRelationship)
    return nullptr;
  std::unique_ptr<IArchiveObject> made(CreateObjectByType(linkType));
  auto* link = dynamic_cast<CLinkObject*>(made.get());
  if (!link) return nullptr;
  // Released only after the cast succeeded; until then the unique_ptr frees an object of the wrong
  // class.
  made.release();
  if (linkType == kTypePedigreeLink) {
    PropertyValue type;
    // A zero or negative extra falls back to 2, while 1 stays 1.
    type.SetInteger(extra > 0 ? static_cast<int32_t>(extra) : 2);
    link->SetProperty(Props::PedigreeLink::kPedigreeLink, type, 0);
  }
  link->SetSizeCode(source.GetSizeCode());
  auto creation = std::make_unique<CLinkCreation>(data, view, source, *link, tool.GetLastMousePoint(), extra);
  // The hook runs once the constructor has attached the link, and the bounds are computed again
  // afterwards because it may change how the link looks.
  if (g_linkStartHook) g_linkStartHook(*link, source, extra);
  link->UpdateBounds();
  // Taken before the move; the returned pointer is valid only as long as the tool keeps the state.
  CLinkCreation* state = creation.get();
  tool.Begin(std::move(creation));
  return state;
}

CLinkCreation* StartPedigreeLink(CGlobal& data, IDocumentView* view, ILinkTool& tool, CDrawObject& source,
                                 intptr_t extra) {
  return StartLinkCreation(data, view, tool, source, kTypePedigreeLink, extra);
}

CLinkCreation* StartEmotionalRelationship(CGlobal& data, IDocumentView* view, ILinkTool& tool,
                                          CDrawObject& source, intptr_t extra) {
  return StartLinkCreation(data, view, tool, source, kTypeEmotionalRelationship, extra);
}

CLinkCreation* StartSocialRelationship(CGlobal& data, IDocumentView* view, ILinkTool& tool, CDrawObject& source,
                                       intptr_t extra) {
  return StartLinkCreation(data, view, tool, source, kTypeSocialRelationship, extra);
}
