#pragma once
// The special mouse tools of the diagram view, each current from the
// command that starts it until its gesture ends, Esc, a lost focus or a lost
// capture, after which the default tool is current again:
//
//  - the link tool draws a new link (pedigree link, emotional or social
//    relationship) from the object it started at to the target clicked;
//    the link is one undo step, taken out again when the tool is cancelled;
//  - the zoom-rectangle tool zooms the view to a rectangle dragged out
//    towards the lower right (zoom in) or the upper left (zoom out);
//  - the special-relationship tool puts a separation or divorce mark on
//    the family clicked, where it was clicked along the line;
//  - the household tool adds the individual clicked to a household, or
//    takes it out;
//  - the format painter gives the individual clicked a format (a condition
//    symbol's command).
//
// The household tool and the painter show their change live on the
// individual under the pointer, inside one open undo transaction: moving on
// to another individual takes the change back exactly (the transaction is
// cancelled and opened again), a click on an individual commits it, and a
// click on nothing, Esc or a lost focus cancels it, so the document is
// left byte for byte as it was.
//
// The tools are static objects made by InstallMouseTools at start-up, after
// the default tool, in the order link, zoom, household, special
// relationship, painter. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/MouseTool.h"
#include "document/editing/LinkCreation.h"
#include "objects/annotations/Relationships.h"

class CFamily;
class CGlobal;
class CHousehold;
class CIndividual;
class CNodeObject;
class CPedigreeLink;

// The program's cursor ids of the tools (the images are ours); ids the model
// gives its handles (310-315) are not the tools'.
enum : int32_t {
  kCursorLinkTool = 300,
  kCursorZoomIn = 320,
  kCursorZoomOut = 321,
  kCursorZoomTool = 326,
  kCursorHouseholdTool = 301,
  kCursorSpecialRelationshipTool = 302,
  kCursorFormatPainter = 1120,
};

// The view's command that toggles the zoom-rectangle tool.
inline constexpr int kCmdZoomRectangle = 1039;
// The undo step of the household tool.
inline constexpr uint32_t kUndoHouseholdMembers = 762;
// The commands of the special relationships and of the formats.
inline constexpr int kCmdSpecialRelationshipFirst = 930;
inline constexpr int kCmdSpecialRelationshipLast = 933;
inline constexpr int kCmdFormatFirst = 769;
inline constexpr int kCmdFormatLast = 798;

// The tools' status-bar texts.
inline constexpr char16_t kStatusLinkTool[] = u"To create a link, use the mouse and click on a target object.";
inline constexpr char16_t kStatusZoomTool[] =
    u"Use the mouse to define a rectangle to zoom the window in the specified area.";
inline constexpr char16_t kStatusSpecialRelationshipTool[] =
    u"Use the mouse to place the special relationship over a family";
inline constexpr char16_t kStatusHouseholdTool[] =
    u"Use the mouse to select the individual you wish to add or remove from the household";
inline constexpr char16_t kStatusFormatPainter[] =
    u"Use the mouse select which individual you want to apply the formatting";
// Shown when a link drawn from an individual is dropped on another
// individual while no family can be formed that way.
inline constexpr char16_t kStatusNoFamilyFromLink[] =
    u"A family cannot be formed by linking two individuals yet: link the individual to a family instead.";

class CLinkTool final : public CMouseTool, public ILinkTool {
 public:
  int32_t GetTypeCode() const override { return kToolLink; }
  int32_t Activate(CZarqView& view) override;
  // Takes the link out of the document again (its one undo step is never
  // recorded), then hands over to the default tool.
  void Cancel(CZarqView& view) override;
  void OnViewKillFocus(CZarqView& view) override { Cancel(view); }
  // A click completes the link on the target under it, or leaves a bend
  // point where there is none.
  void OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnLButtonDblClk(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnRButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  // The link's free end follows the (snapped) pointer.
  void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void Draw(CZarqView& view, CDrawContext& dc, bool after) override;
  bool AllowsDataTips(CZarqView&) override { return true; }

  // --- ILinkTool: the model hands over the link it started; the tool
  // becomes current in the view that started it.
  void Begin(std::unique_ptr<CLinkCreation> creation) override;
  POINT GetLastMousePoint() override { return m_lastPoint; }

  // The link being drawn, or null, and the view it is drawn in.
  CLinkCreation* Creation() const { return m_creation.get(); }
  CZarqView* DrawnIn() const { return m_view; }
  // The style the social-relationship links start with (the last one
  // drawn).
  const CSocialRelationship::ToolState& SocialState() const { return m_social; }
  // Starts drawing a link of the type from the source in the view; false
  // (nothing changes) on a read-only document or for a type that is no
  // link.
  bool BeginLink(CZarqView& view, CDrawObject& source, int32_t linkType, intptr_t extra);

 private:
  void Track(CZarqView& view, int32_t x, int32_t y, int32_t step);
  void Finish(CZarqView& view);

  std::unique_ptr<CLinkCreation> m_creation;
  CZarqView* m_view = nullptr;  // the view the link is drawn in
  POINT m_lastPoint{0, 0};
  bool m_clicked = false;
  bool m_tracking = false;
  std::u16string m_status;
  CSocialRelationship::ToolState m_social;
};

// The zoom that a rectangle dragged from `from` to `to` gives in a client of
// width x height logical units at `zoom` percent: towards the lower right
// zoom x min(W/|dx|, H/|dy|), towards the upper left zoom / max(W/|dx|,
// H/|dy|), truncated; 0 for the other directions, an empty rectangle or an
// empty client. Values outside 5..1000 are the caller's to refuse.
int32_t ZoomForRectangle(POINT from, POINT to, int32_t width, int32_t height, int32_t zoom);

class CZoomRectTool final : public CMouseTool {
 public:
  int32_t GetTypeCode() const override { return kToolZoomRect; }
  int32_t Activate(CZarqView& view) override;
  int32_t OnChar(CZarqView& view, int32_t character, int32_t repeat, uint32_t flags) override;
  void OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  // Zooms to the rectangle (5..1000 %, else nothing changes) and hands
  // over to the default tool.
  void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void Cancel(CZarqView& view) override;
  void Draw(CZarqView& view, CDrawContext& dc, bool after) override;
  bool IsDragging() const { return m_dragging; }

 private:
  RECT DragRect() const;
  bool m_dragging = false;
};

class CSpecialRelationshipTool final : public CMouseTool {
 public:
  int32_t GetTypeCode() const override { return kToolSpecialRelationship; }
  int32_t Activate(CZarqView& view) override;
  void Cancel(CZarqView& view) override;
  void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  // On a family: the mark at max(0, pointer x - the line's left end), one
  // undo step named by the command.
  void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void Draw(CZarqView& view, CDrawContext& dc, bool after) override;

  void SetCommand(int32_t command, int32_t kind) { m_command = command, m_kind = kind; }
  int32_t GetCommand() const { return m_command; }
  int32_t GetKind() const { return m_kind; }
  CFamily* GetFamily() const { return m_family; }

 private:
  void SetFamily(CZarqView& view, CFamily* family);
  int32_t m_command = 0;
  int32_t m_kind = 0;
  CFamily* m_family = nullptr;
};

// The tools that preview their change on the individual under the pointer
// inside an undo transaction of their own (the household's members and the
// format painter): Esc, a lost focus or another tool rolls the preview back
// whole.
class CIndividualPreviewTool : public CMouseTool {
 public:
  void Cancel(CZarqView& view) override;
  CIndividual* GetIndividual() const { return m_individual; }
  // The view whose document holds the open transaction.
  CZarqView* View() const { return m_view; }

 protected:
  CIndividual* m_individual = nullptr;
  bool m_open = false;
  CZarqView* m_view = nullptr;
};

class CHouseholdTool final : public CIndividualPreviewTool {
 public:
  int32_t GetTypeCode() const override { return kToolHousehold; }
  // Opens the undo transaction the preview runs in.
  int32_t Activate(CZarqView& view) override;
  void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  // On an individual: its membership changed, one undo step; on nothing:
  // no change and no step.
  void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;

  void SetHousehold(CHousehold* household, int32_t value) { m_household = household, m_value = value; }
  CHousehold* GetHousehold() const { return m_household; }
  int32_t GetValue() const { return m_value; }

 private:
  void Preview(CZarqView& view, CIndividual* individual);
  CHousehold* m_household = nullptr;
  int32_t m_value = 0;
};

// Gives one individual a format (a condition symbol's command, 769-798,
// objects/individuals/Conditions.h): the symbol's fill, the next free fill
// quarter, a pattern of the quarters and lines, or the index person. The
// changes are noted for undo. False when nothing changes.
bool ApplyIndividualFormat(CIndividual& individual, int32_t format);
// The colours a format gives the symbol: the fill and the four quarters
// (0: not touched) and the quarters it marks used; false for no format.
struct FormatLook {
  uint32_t fill = 0;
  uint32_t quarters[4] = {0, 0, 0, 0};
  int32_t quarterMask = 0;
};
bool GetFormatLook(int32_t format, FormatLook& look);

class CFormatPainterTool final : public CIndividualPreviewTool {
 public:
  int32_t GetTypeCode() const override { return kToolFormatPainter; }
  // Opens the undo transaction named by the format; the sample takes the
  // format.
  int32_t Activate(CZarqView& view) override;
  void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void Draw(CZarqView& view, CDrawContext& dc, bool after) override;

  void SetFormat(int32_t format) { m_format = format; }
  int32_t GetFormat() const { return m_format; }
  // The sample drawn at the pointer while no individual is under it; made
  // the first time the painter runs.
  bool HasSample() const { return m_sample != nullptr; }

 private:
  struct Sample;
  void Preview(CZarqView& view, CIndividual* individual);
  int32_t m_format = 0;
  POINT m_point{0, 0};
  std::unique_ptr<Sample> m_sample;
};

// The tools, made in their order by InstallMouseTools.
CLinkTool& GetLinkTool();
CZoomRectTool& GetZoomRectTool();
CHouseholdTool& GetHouseholdTool();
CSpecialRelationshipTool& GetSpecialRelationshipTool();
CFormatPainterTool& GetFormatPainterTool();
// Makes the tools (the default one first) at start-up.
void InstallMouseTools();
// A view is closing: a gesture under way in it (a link being drawn, a
// preview in an open transaction) is cancelled, so that no tool keeps a
// document that goes.
void ForgetViewInTools(CZarqView& view);
// The same for a document about to close, before its objects go.
void ForgetDocumentInTools(const CGlobal& data);

// The special relationship of a command: 930 -10, 931 -9, 932 -8, 933 -7,
// any other command is the kind itself.
int32_t SpecialRelationshipKind(int32_t command);
// Remembers the command and its kind and makes the special-relationship
// tool current; false on a read-only document.
bool BeginSpecialRelationshipTool(CZarqView& view, int32_t command);
// Remembers the household and the value and makes the household tool
// current; false on a read-only document or without a household.
bool BeginHouseholdTool(CZarqView& view, CHousehold* household, int32_t value);
// With individuals selected on the current page the format goes to each of
// them in one undo step named by the format; otherwise the painter starts
// with it. False on a read-only document or for an id that is no format.
bool ApplyFormatOrBeginPainter(CZarqView& view, int32_t format);
// Starts the link tool from the one selected object of the current page;
// false when the selection is not one object.
bool BeginLinkFromSelection(CZarqView& view, int32_t linkType, intptr_t extra);

// The link-start hook the model calls for a new link: an emotional
// relationship takes the look of its command (`extra`, 851-887, or the look
// itself), a social relationship the style of the last one drawn (and the
// caretaker preset for its command).
void StartLinkFromTool(CLinkObject& link, CDrawObject& source, intptr_t extra);

// The view's commands that start a tool: the zoom rectangle (1039), the
// special relationships (930-933) and the formats (769-798); true when the
// command was one of them (refused or not).
bool RunToolCommand(CZarqView& view, int id);
