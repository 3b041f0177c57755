#pragma once
// The view's commands on what the selection is related to, and the new
// objects placed by hand: a picture of the document's own in a new box
// (750), the ends of a social relationship swapped (759), the shape
// presets and the closed-figure switch (765-768), an individual's
// hyperlink followed and its other appearances (830-832), the link tool
// started for a parent or child link (835, 836) or a social relationship
// (890, 891), and the selection by relationship (949-960).
//
// Each is a row of the view's editing table (app/ViewEditCommands.h): the
// table refuses a read-only document and opens the undo step, unless the
// row says otherwise.

#include <cstdint>

class CZarqView;
struct CommandUiState;

inline constexpr int32_t kCmdInsertExistingPicture = 750;
inline constexpr int32_t kCmdSwapEntities = 759;
inline constexpr int32_t kCmdNewShapeArrow = 765;
inline constexpr int32_t kCmdNewShapePolygon = 766;
inline constexpr int32_t kCmdShapeClosedFigure = 767;
inline constexpr int32_t kCmdNewShapeLine = 768;
inline constexpr int32_t kCmdHyperlinkNavigate = 830;
inline constexpr int32_t kCmdHyperlinkNext = 831;
inline constexpr int32_t kCmdHyperlinkPrevious = 832;
inline constexpr int32_t kCmdLinkAsParent = 835;
inline constexpr int32_t kCmdLinkAsChild = 836;
inline constexpr int32_t kCmdNewSocialRelationship = 890;
inline constexpr int32_t kCmdNewSocialRelationshipCaretaker = 891;
inline constexpr int32_t kCmdSelectRelationalFirst = 949;
inline constexpr int32_t kCmdSelectRelationalLast = 960;

// 750: the Pick dialog of the document's pictures; the one picked goes in
// a new picture box that follows the mouse.
bool RunInsertExistingPicture(CZarqView& view, int32_t id);
void QueryInsertExistingPicture(CZarqView& view, int32_t id, CommandUiState& state);
// 759: the one selected social relationship runs the other way.
bool RunSwapEntities(CZarqView& view, int32_t id);
void QuerySwapEntities(CZarqView& view, int32_t id, CommandUiState& state);
// 765, 766, 768: a new arrow, octagon or line that follows the mouse.
bool RunNewShape(CZarqView& view, int32_t id);
// 767: the one selected shape closed or opened (checked when closed).
bool RunShapeClosed(CZarqView& view, int32_t id);
void QueryShapeClosed(CZarqView& view, int32_t id, CommandUiState& state);
// 830-832: the selected individual's hyperlink, next or previous
// appearance; no undo.
bool RunHyperlink(CZarqView& view, int32_t id);
void QueryHyperlink(CZarqView& view, int32_t id, CommandUiState& state);
// 835, 836, 890, 891: the link tool from the one selected object; the link
// is the tool's own undo step.
bool RunLinkTool(CZarqView& view, int32_t id);
void QueryLinkTool(CZarqView& view, int32_t id, CommandUiState& state);
// 949-960: the selection by relationship; no undo.
bool RunSelectRelational(CZarqView& view, int32_t id);
void QuerySelectRelational(CZarqView& view, int32_t id, CommandUiState& state);

class wxMenu;
// The menus that reach these commands: Edit > Select, the Insert menu and
// the view menu's hyperlink items.
void AppendSelectRelationalMenu(wxMenu& edit);
wxMenu* CreateInsertMenu();
void AppendHyperlinkMenuItems(wxMenu& view);
