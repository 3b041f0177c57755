#pragma once
// The state of a link being drawn with the mouse: from a source object, a
// new pedigree link, emotional or social relationship follows the mouse
// until it is dropped on a target. The state highlights the target under
// the mouse (flag bit 27), collects the areas to redraw, and completes the
// link when the link's own drag step says so. It owns nothing: the link
// belongs to the data object from the start, the target to its page.

#include <cstdint>

#include "document/drawn/DrawObject.h"
#include "document/drawn/LinkObject.h"

#include <memory>

class CGlobal;
class IDocumentView;
class IUndoView;

// Answers of OnLinkDrag: carry on, or the link is complete.
inline constexpr int32_t kLinkDragComplete = 3;
enum : int32_t {
  kLinkStepMove = 1,
  kLinkStepRelease = 2,
};

// A link being drawn is one undo step: its insertion and the ends it gets
// are committed together when it completes. A state destroyed before that
// (the tool was cancelled) takes the link out of the document again, and
// the link is then gone; so a state never outlives its data object.
class CLinkCreation final : public IRuntimeObject {
 public:
  // The link is attached to the source (where its class puts a starting
  // end), gets the point twice as its route, and is added to the data
  // object on the source's page.
  CLinkCreation(CGlobal& data, IDocumentView* view, CDrawObject& source, CLinkObject& link, POINT point,
                intptr_t extra = 0);
  ~CLinkCreation() override;
  CLinkCreation(const CLinkCreation&) = delete;
  CLinkCreation& operator=(const CLinkCreation&) = delete;
  int32_t GetTypeCode() const override { return kTypeLinkCreation; }

  // Moves the highlight; the old and new targets' areas are to be redrawn.
  void SetTarget(CDrawObject* target);
  CDrawObject* GetTarget() const noexcept { return m_target; }
  void SetPoint(POINT p) noexcept { m_point = p; }
  POINT GetPoint() const noexcept { return m_point; }
  // The link's drag step; true when the link is complete (the tool stops).
  bool Step(int32_t step);
  bool IsComplete() const noexcept { return m_complete; }
  // The view redraws the collected area (nothing when it is empty); the
  // area is cleared.
  void FlushDirty();
  const RECT& GetDirty() const noexcept { return m_dirty; }
  void AddDirty(const RECT& r);
  // The link tool's mouse move (kLinkStepMove) or release
  // (kLinkStepRelease) at the snapped point: the area to redraw starts
  // empty, the point is stored, the link steps and the area is redrawn.
  // statusChanged gets the status-bar text (the state's message, else the
  // default one) when it differs from the one shown before, else null.
  // True when the link completed.
  bool Track(POINT point, int32_t step, const char** statusChanged);
  // While a target is highlighted, a 9 x 9 red square at the point.
  void DrawCursorMark(IDrawDevice& dc) const;
  // The status text of the link (UTF-8), or null for the default one.
  void SetMessage(const char* utf8) noexcept { m_message = utf8; }
  const char* GetMessage() const noexcept { return m_message; }

  CGlobal& Data() const noexcept { return m_data; }
  IDocumentView* View() const noexcept { return m_view; }
  CDrawObject& Source() const noexcept { return m_source; }
  CLinkObject& Link() const noexcept { return m_link; }
  intptr_t Extra() const noexcept { return m_extra; }

 private:
  CGlobal& m_data;
  IDocumentView* m_view;
  intptr_t m_extra;
  CDrawObject& m_source;
  CLinkObject& m_link;
  POINT m_point{0, 0};
  CDrawObject* m_target = nullptr;
  const char* m_message = nullptr;
  IUndoView* UndoView() const;

  RECT m_dirty{0, 0, 0, 0};
  bool m_complete = false;
  bool m_transactionOpen = false;
  const char* m_shownStatus = nullptr;
};

// The link tool of the view (kind 297), as the model starts it: it takes
// the state (deleting one it held), starts, captures the mouse and from
// then on steps the state on mouse moves and releases.
class ILinkTool {
 public:
  virtual ~ILinkTool() = default;
  virtual void Begin(std::unique_ptr<CLinkCreation> creation) = 0;
  // The last mouse point on the page (page units).
  virtual POINT GetLastMousePoint() = 0;
};

// The tool's own share of a new link, run after the link was attached to
// its source: the relationship tools give it their current type, style and
// size. The view installs it; returns the previous hook.
using LinkStartHook = void (*)(CLinkObject& link, CDrawObject& source, intptr_t extra);
LinkStartHook SetLinkStartHook(LinkStartHook hook);

// Starts drawing a new link of the type (a pedigree link, an emotional or a
// social relationship) from the source; `extra` is the caller's word (for
// a pedigree link its link type: 1 a parent link, above 1 a child link).
// The state goes to the tool, which owns it; null for another type.
CLinkCreation* StartLinkCreation(CGlobal& data, IDocumentView* view, ILinkTool& tool, CDrawObject& source,
                                 int32_t linkType, intptr_t extra);
CLinkCreation* StartPedigreeLink(CGlobal& data, IDocumentView* view, ILinkTool& tool, CDrawObject& source,
                                 intptr_t extra);
CLinkCreation* StartEmotionalRelationship(CGlobal& data, IDocumentView* view, ILinkTool& tool,
                                          CDrawObject& source, intptr_t extra);
CLinkCreation* StartSocialRelationship(CGlobal& data, IDocumentView* view, ILinkTool& tool, CDrawObject& source,
                                       intptr_t extra);

// A status-bar text of the linking tool by its message key, in the current
// language ("statusLinkCreation" while a link is drawn and its state has
// none); the empty text when no language has it. Never null.
const char* LinkStatusText(const char* key);

// The drag step shared by the relationships: the node under the mouse
// becomes the target; on release over a node it becomes the second end,
// the link goes below both ends and the point that followed the mouse
// goes; on release elsewhere a bend point stays at the mouse.
int32_t RelationshipLinkDrag(CLinkObject& link, int32_t step, CLinkCreation& creation);
