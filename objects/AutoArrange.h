#pragma once
// AutoArrange: the family-tree layout of one diagram page. Every person
// stands in the row of their generation, parents above their family line,
// children below it under a children line over exactly them, siblings in the
// family's children order (the explicit order, then birth date, then x).
// Partners stand side by side around the person they married (the first on
// one side, later ones on the other), so a chain of remarriages grows by one
// person's room a link; a line that would lie on another line of its row
// hangs a little lower instead. A family without parents gets a line above
// its children. Nothing is drawn on anything else: each row keeps the room
// every label needs, at the places nearest to those wished for (children
// under their parents, parents over their children).
//
// A run works on a set of objects of one page. Every arranged individual
// and family carries a layout record (a child object of type 278) for the
// duration of the run. The run takes time in proportion to the tree times
// the logarithm of its widest row, and memory in proportion to the tree.
//
// The run leaves the document's object lists as they were, clears the
// arranging flag and removes every layout record on every exit, exceptions
// included; the cursor shown before the run is shown again.
//
// Labels are measured on the arranging device: Pango on an image surface in
// the program; tests install a device of fixed-width letters.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/containers/PtrArray.h"
#include "platform/WinTypes.h"

class CDrawObject;
class CGlobal;
class IDrawDevice;
class IPageCommandHost;

// Option bit 0: lay the separate trees side by side (in shelves, when many
// small trees would make a band) and centre the page on the origin
// afterwards.
inline constexpr uint32_t kArrangeSideBySide = 1;
// The options an import arranges with.
inline constexpr uint32_t kArrangeImportOptions = 3;
// The grid step that the moves of a whole tree keep to.
inline constexpr int32_t kArrangeGridStep = 5;
// The layout record's type code.
inline constexpr int32_t kLayoutRecordType = 278;
// Trees of more individuals than this are only put on a grid by an import.
inline constexpr int32_t kArrangeMaxIndividuals = 5000;
// Half the side of the square around the origin a saved tree should lie in.
inline constexpr int32_t kCentredLimit = 5000;
// Sizes from which the size warning speaks.
inline constexpr int32_t kTooLargeSize = 65536;

// The device that family labels are measured on; null restores the default
// (a Cairo image surface measuring through Pango).
using ArrangeMeasurerFactory = std::unique_ptr<IDrawDevice> (*)();
ArrangeMeasurerFactory SetArrangeMeasurer(ArrangeMeasurerFactory factory);

// The status bar's text while a run lasts (empty: cleared); the view
// installs it. The text is the UTF-8 of the current language.
using ArrangeStatusSink = void (*)(const char* utf8);
ArrangeStatusSink SetArrangeStatusSink(ArrangeStatusSink sink);

// The progress of a run: called with the part done (0 to 1, never
// falling; 1 last when the run ends with something arranged) at its start
// and then between trees and between the sweeps of a large tree, never
// more often than every few thousand people's work; answers false to stop
// the run. An empty function is never called.
using ArrangeProgress = std::function<bool(double done)>;
// What a stopped run answers. The objects may have moved part of the way:
// the caller rolls back the undo step the run was noted to (the commands
// below do), or puts the tree on its grid (an import does).
inline constexpr int32_t kArrangeStopped = -1;

// Arranges the objects (of the page) that the set holds, with the families
// and pedigree links a trivial arrangement took off the page. Answers the
// number of trees placed (at least 1; 0 when there was nothing to do), or
// kArrangeStopped.
int32_t AutoArrange(CGlobal& global, const PtrArray& objects, int32_t page, uint32_t options,
                    const ArrangeProgress& progress = {});
// Arranges and then moves the objects back by a grid-snapped offset, so
// that the anchor (its handle point -1) ends where it was. Null: no anchor.
// False when stopped (nothing is moved back).
bool AutoArrangeKeepingAnchor(CGlobal& global, const PtrArray& objects, int32_t page, CDrawObject* anchor,
                              const ArrangeProgress& progress = {});
// Every object of the page; answers as AutoArrange.
int32_t AutoArrangePage(CGlobal& global, int32_t page, uint32_t options, const ArrangeProgress& progress = {});
// The page's individuals on a square grid of 200 sorted by their names;
// the page's families and pedigree links leave the page (a later AutoArrange
// brings them back). Answers the number of individuals placed.
int32_t TrivialAutoArrange(CGlobal& global, int32_t page);
// Moves every object of the page so that the middle of the page's bounds
// comes to the origin (snapped to the grid step); answers the offset.
POINT BalanceTreeAtOrigin(CGlobal& global, int32_t page);

// The checks before a save ask the user through the windows, which install
// the asker; without one nothing is shown and nothing moves.
class ITreeSizeAsker {
 public:
  virtual ~ITreeSizeAsker() = default;
  // The tree is larger than 65535 units in one direction: the warning
  // (the size and "wide" or "tall") unless the user turned it off.
  virtual void WarnTooLarge(const std::string& pathName, int32_t size, bool tall) = 0;
  // The tree is not centred: 0 cancel the save, 1 centre it, 2 save as it is.
  virtual int32_t AskNotCentred(const std::string& pathName) = 0;
};
ITreeSizeAsker* SetTreeSizeAsker(ITreeSizeAsker* asker);
enum : int32_t {
  kAnswerCancel = 0,
  kAnswerCentre = 1,
  kAnswerLeave = 2,
};
// Once for each loaded document: warns of a tree too large and offers to
// centre one that lies away from the origin. 0 when the save is to stop.
int32_t CheckDiagramExtents(CGlobal& global, int32_t page, const std::string& pathName);

// --- the view's commands (each one undo step; refused on a read-only
// document). The page is the view's current page. An arrangement the
// progress stops takes its undo step back whole: the document is as it was
// and the history has no new step; the command answers false.
enum : uint32_t {
  kCommandMoveFamilyHere = 849,
  kCommandBalanceTree = 967,
  kCommandArrangePage = 968,
  kCommandArrangeSelection = 969,
  kCommandArrangeTrivial = 970,
};
// 967. False when refused.
bool BalanceTreeCommand(CGlobal& global, IPageCommandHost& host, int32_t page);
// 968: the page with options 0.
bool AutoArrangePageCommand(CGlobal& global, IPageCommandHost& host, int32_t page,
                            const ArrangeProgress& progress = {});
// 969: the selection with the pedigree links between selected objects; the
// object a link joins to one outside the selection stays where it is (when
// there is exactly one).
bool AutoArrangeSelectionCommand(CGlobal& global, IPageCommandHost& host, int32_t page, const PtrArray& selection,
                                 const ArrangeProgress& progress = {});
// 970.
bool TrivialArrangeCommand(CGlobal& global, IPageCommandHost& host, int32_t page);
// 849: the selected family (an individual's family when an individual is
// selected) with its relatives comes to the page; when anything came, what
// came is arranged around the family. False when refused or nothing came.
bool MoveFamilyToPageCommand(CGlobal& global, IPageCommandHost& host, int32_t page, const PtrArray& selection);
// The anchor of an arranged selection: the one selected object that a
// pedigree link joins to an object outside the selection; null for none or
// several.
CDrawObject* FindSelectionAnchor(CGlobal& global, const PtrArray& selection);
