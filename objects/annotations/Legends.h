#pragma once
// Legends: groups of sample objects with explanatory labels inside a frame
// label, added to a page by the New Legend commands (501-507):
//   501 the symbols, relations, relationships and colours the page uses,
//       built about the origin and then centred on the view's centre;
//   502/503 the common or all family-diagram symbols;
//   504 the emotional relationships; 505 the family relations;
//   506 addictions and illnesses; 507 medical conditions.
// Each legend is added whole, in one undo step, through
// CGlobal::AddObjectsToPage. Text widths come from the measuring device
// given; a text that cannot be measured counts as 0 wide, so no frame or
// label ever gets a negative width.

#include <cstdint>

#include "foundation/containers/PtrArray.h"
#include "platform/WinTypes.h"

class CGlobal;
class IDocumentView;
class IDrawDevice;

inline constexpr int32_t kCommandLegendFirst = 501;
inline constexpr int32_t kCommandLegendLast = 507;
// A colour group of the page legend lists at most this many members.
inline constexpr int32_t kLegendGroupListLimit = 100;

struct LegendRequest {
  CGlobal* data = nullptr;
  IDocumentView* view = nullptr;  // its page takes the objects; null: the default page
  int32_t page = 0;               // the page 501 describes
  POINT centre{0, 0};             // the view's centre point
  IDrawDevice* measure = nullptr;
  // The application's alternative relation names option: the family
  // relations legend shows one column.
  bool alternativeRelations = false;
};

// The centre of the objects' places: boxes by their rectangles, family
// lines by their ends, other node objects by their positions; links have
// none of their own.
POINT LegendCentre(const PtrArray& objects);

// Builds the legend of the command and adds it in one undo step; `added`
// receives the new objects. False (nothing added) for another command or a
// request without document or measuring device.
bool AddLegend(const LegendRequest& request, int32_t command, PtrArray& added);
