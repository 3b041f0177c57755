/*
 * Keeps one family of the drawing: a horizontal line between the parents, an optional second line
 * for the children, the connector between them, and the texts, marks and unions that go with it.
 * Line ends are stored as offsets from a reference point (the position for the upper line, the
 * child point for the lower), so moving a point carries its line along. Setters change fields and
 * invalidate the geometry; UpdateLayout then works out the bounds, label and end mark area that
 * Draw and the hit tests read. Handle codes tie FindHitCode, GetHandlePoint and DragHandle
 * together. Properties and the archive reach the same fields, and wedding data is passed on to
 * union records, found or created through a sink set from outside.
 */
#include "objects/families/Family.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "document/base/DocumentServices.h"
#include "document/catalogue/PropertyIds.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/dates/DateValue.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/PatternLine.h"

namespace P = Props::Family;

namespace {

// Display switches shared by all families. Readers load the word relaxed, which is enough because
// nothing else is published together with it.
std::atomic<uint32_t> g_appDisplayFlags{0};
// Puts a newly created union into a document. While it is null, FindUnion can find unions but not
// create them, and the property setters that need a new one answer kPropNotHandled.
UnionRecordSink g_unionSink = nullptr;

// The old flat marriage properties: the union type they belong to and the
// union property that holds them now.
struct FlatUnionId {
  // A type of 0 matches a union of any type, just as in FindUnion, which receives this field
  // unchanged.
  int32_t id, type, unionId;
};
// Searched from the top by id. Several ids may lead to one union property, as 127 and 128 both do,
// so the table can't be turned round to get from a union property back to a single old id.
constexpr FlatUnionId kFlatUnionIds[] = {
    {120, 1, Props::Marriage::kComment},     {121, 1, Props::Marriage::kDate},
    {122, 1, Props::Marriage::kPlace},       {123, 1, Props::Marriage::kOfficiator},
    {124, 1, Props::Marriage::kWitnesses},   {126, 1, Props::Marriage::kSource},
    {127, 1, Props::Marriage::kIsAnnulled},  {128, 1, Props::Marriage::kIsAnnulled},
    {131, 2, Props::Marriage::kDate},        {132, 2, Props::Marriage::kPlace},
    {133, 2, Props::Marriage::kOfficiator},  {134, 2, Props::Marriage::kWitnesses},
    {135, 2, Props::Marriage::kSource},      {136, 2, Props::Marriage::kIsAnnulled},
    {137, 2, Props::Marriage::kIsAnnulled},
    // A divorce (or separation) ends the couple's first union, whatever its
    // type: type 0 below.
    {142, 0, Props::Marriage::kDivorceDate},   {143, 0, Props::Marriage::kDivorcePlace},
    {144, 0, Props::Marriage::kDivorceSource}, {145, 0, Props::Marriage::kDivorceDate},
    {146, 0, Props::Marriage::kDivorcePlace},  {147, 0, Props::Marriage::kDivorceSource},
    {148, 0, Props::Marriage::kDivorceRequestedBy}, {149, 0, Props::Marriage::kDivorceOfficiator},
    {150, 0, Props::Marriage::kDivorceAttorneyHusband}, {151, 0, Props::Marriage::kDivorceAttorneyWife},
};

// These marks are zero or positive, while the status codes that StatusLetterMark returns for known
// letters are negative. DrawRelationMarks relies on that to handle both sets in one switch.
enum : int32_t { kMarkNone = 0, kMarkBack = 1, kMarkSlash = 2, kMarkTriple = 3, kMarkCross = 4, kMarkDouble = 5,
                 kMarkHouse = 6 };

// Indexed by relation kind: colour, line pattern, whether a house stands on the line, and the
// mark. Kind 4, for example, is colour 0x80, pattern 0, no house and the double stroke. Kinds are
// stored in files and named by number in this code (4, 15, 21, 27), so an entry can't change its
// place. The table needs 32 entries because GetRelationStyle masks with 31.
constexpr RelationStyle kStyles[32] = {
    {0x808080, 0, false, kMarkNone},      {0x2000000, 0, false, kMarkNone},  {0x80, 0, false, kMarkBack},
    {0x80, 0, false, kMarkSlash},         {0x80, 0, false, kMarkDouble},     {0x80, 0, false, kMarkTriple},
    {0x2000000, 0, false, kMarkCross},    {0xFF0000, 6, false, kMarkNone},   {0xFF0000, 6, true, kMarkNone},
    {0xFF0000, 6, false, kMarkBack},      {0xFF0000, 6, false, kMarkCross},  {0xFF0000, 3, true, kMarkNone},
    {0xFF0000, 3, false, kMarkBack},      {0xFF0000, 3, false, kMarkSlash},  {0xFF0000, 3, false, kMarkCross},
    {0xFF0000, 4, true, kMarkNone},       {0xFF0000, 4, false, kMarkBack},   {0xFF0000, 4, false, kMarkCross},
    {0xFF0000, 10, true, kMarkNone},      {0xFF0000, 10, false, kMarkBack},  {0xFF0000, 10, false, kMarkCross},
    {0xFF0000, 1, false, kMarkNone},      {0xFF0000, 1, false, kMarkBack},   {0xFF0000, 2, false, kMarkNone},
    {0xFF0000, 2, false, kMarkBack},      {0xFF0000, 2, false, kMarkCross},  {0xFF0000, 9, false, kMarkNone},
    {0xA08CFF, 9, false, kMarkNone},      {0xA08CFF, 9, false, kMarkBack},   {0xFF, 8, false, kMarkNone},
    {0x808080, 12, false, kMarkNone},     {0xFF0000, 1, false, kMarkNone},
};

// A family read from a file may stand anywhere in the coordinate range: the
// sums of its drawing, bounds and hit tests are worked out in 64 bits and a
// result beyond the range stops at its edge.
int32_t Shift(int32_t v, int64_t by) { return ClampToInt32(int64_t{v} + by); }
// The sum is taken in 64 bits, since two coordinates near the edge of the range would overflow 32;
// the half always fits again. Division rounds towards zero, so the middle of 0 and -3 is -1.
int32_t Middle(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); }
// The square a handle or mark fills around a point.
RECT SquareAt(int32_t x, int32_t y) { return HandleRect(RECT{x, y, x, y}); }

// True within a square of 9 by 9 units around the point: 4 units away on either axis still counts,
// 5 does not. The differences are taken in 64 bits so that distant coordinates can't wrap round
// and seem close.
bool Near(int32_t x, int32_t y, int32_t px, int32_t py) {
  return std::llabs(int64_t{x} - px) <= 4 && std::llabs(int64_t{y} - py) <= 4;
}

void Stroke(IDrawDevice& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// Draws the outline of a house in one closed stroke, centred on the line. For b = 5 the walls
// stand at cx - 9 and cx + 9, run from y + 5 up to y - 5, and the roof peaks at y - 10. Callers
// leave a gap of 2 * b in the line on each side, so the line doesn't run through the house.
void DrawHouse(IDrawDevice& dc, int32_t cx, int32_t y, int32_t b) {
  const int32_t left = Shift(cx, -2LL * b + 1), right = Shift(cx, 2LL * b - 1);
  const int32_t low = Shift(y, b), high = Shift(y, -int64_t{b});
  const POINT pts[6] = {{left, low}, {left, high}, {cx, Shift(y, -2LL * b)}, {right, high}, {right, low}, {left, low}};
  dc.MoveTo(pts[0].x, pts[0].y);
  for (int i = 1; i < 6; ++i) dc.LineTo(pts[i].x, pts[i].y);
}

// Reads a decimal number and leaves p on the first character after it. With no digit at p it
// returns 0 and moves nothing, so callers test for a digit first.
int32_t ReadPosition(const char*& p, bool withFraction) {
  int64_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // The cap is applied at every digit, so a number of any length can't overflow v; the remaining
    // digits are still consumed and don't turn into entries of their own.
    v = std::min<int64_t>(v * 10 + (*p - '0'), kStatusPositionLimit);
    ++p;
  }
  // A dot belongs to the number only when a digit follows it; otherwise it stays unread, and
  // ParseStatusEntries takes it as the letter of the next entry.
  if (withFraction && *p == '.' && std::isdigit(static_cast<unsigned char>(p[1]))) {
    ++p;
    // The first digit after the dot alone decides the rounding: 12.5 gives 13 and 12.49 gives 12.
    // The other fraction digits are skipped.
    if (*p >= '5') v = std::min<int64_t>(v + 1, kStatusPositionLimit);
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  return static_cast<int32_t>(v);
}

// The packed form of an 8-bit text.
std::string MakePackedLatin1(const std::string& text) {
  // A text whose first byte is 253 to 255 gets 0xFD put in front of it, and any other text is
  // returned unchanged. Narrow text built here has to pass through this before it is stored as
  // packed text.
  if (!text.empty() && static_cast<uint8_t>(text[0]) > 252) return std::string(1, static_cast<char>(0xFD)) + text;
  return text;
}

// A horizontal line from x1 to x2, open for `gap` on each side of `centre`
// (where a house mark stands).
void LineWithGap(PatternPen& pen, int32_t x1, int32_t x2, int32_t y, int32_t centre, int32_t gap) {
  pen.MoveTo(x1, y);
  // With a gap of 0 the line is drawn in one piece. Otherwise it becomes two strokes: from 0 to
  // 100 around centre 50 with a gap of 10, they run 0 to 40 and 60 to 100.
  if (gap > 0) {
    pen.LineTo(Shift(centre, -int64_t{gap}), y);
    pen.MoveTo(Shift(centre, gap), y);
  }
  pen.LineTo(x2, y);
}

}  // namespace

// Returns the sink it replaces, so that a caller can put the former one back. The pointer is a
// plain variable, not an atomic like the display flags, so it must not be changed while another
// thread may be creating unions.
UnionRecordSink SetUnionRecordSink(UnionRecordSink sink) {
  const UnionRecordSink previous = g_unionSink;
  g_unionSink = sink;
  return previous;
}

uint32_t GetAppDisplayFlags() { return g_appDisplayFlags.load(std::memory_order_relaxed); }
uint32_t SetAppDisplayFlags(uint32_t flags) { return g_appDisplayFlags.exchange(flags); }

// The mask keeps the index inside the table whatever number comes in: 32 reads entry 0 and -1
// reads entry 31. It doesn't report a bad kind, so range checks belong to the setters.
const RelationStyle& GetRelationStyle(int32_t kind) { return kStyles[static_cast<uint32_t>(kind) & 31]; }

// Gives 0 for a letter it doesn't know. Draw takes that as "no change" and goes on with the mark
// code it already has.
int32_t StatusLetterMark(char letter) {
  switch (letter) {
    case 'd': return kMarkDivorce;
    case 'm': return kMarkDivorceReconciled;
    case 'r': return kMarkSeparationReconciled;
    case 's': return kMarkSeparation;
    default: return 0;
  }
}

// An entry is one character of any kind and the number right behind it, if there is one. "d40s"
// gives d at 40 and s at -1, where -1 means no position. Each round consumes at least the letter,
// so the loop ends on any text; null gives an empty list. The index in this list is the entry
// number that the handle codes from 20 upwards are built on.
std::vector<StatusEntry> ParseStatusEntries(const char* text) {
  std::vector<StatusEntry> out;
  if (!text) return out;
  const char* p = text;
  while (*p) {
    StatusEntry e{*p, -1};
    ++p;
    if (std::isdigit(static_cast<unsigned char>(*p))) e.position = ReadPosition(p, true);
    out.push_back(e);
  }
  return out;
}

// Draws the marks centred between x1 and x2; a caller with one point passes it twice. For size 7
// the half height m is 5: a single stroke spans 5 units to each side, the two twin strokes run
// from -9 to 1 and from -1 to 9, and the three of the triple are centred at -10, 0 and 10.
void DrawRelationMarks(IDrawDevice& dc, int32_t kind, int32_t x1, int32_t x2, int32_t y, int32_t size) {
  const int32_t m = size / 2 + 2;
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(x1) + x2) / 2);
  const int32_t low = Shift(y, m), high = Shift(y, -int64_t{m});
  auto back = [&] { Stroke(dc, Shift(cx, m), low, Shift(cx, -int64_t{m}), high); };
  auto slash = [&] { Stroke(dc, Shift(cx, -int64_t{m}), low, Shift(cx, m), high); };
  auto twin = [&] {
    Stroke(dc, Shift(cx, -2LL * m + 1), low, Shift(cx, 1), high);
    Stroke(dc, Shift(cx, -1), low, Shift(cx, 2LL * m - 1), high);
  };
  int32_t mark = kind;
  // A value of 0 or more is a relation kind and is looked up in the style table, where a house
  // takes precedence over the marks. A negative value is a status mark code and goes to the switch
  // as it is.
  if (kind >= 0) {
    const RelationStyle& s = GetRelationStyle(kind);
    mark = s.house ? kMarkHouse : s.marks;
  }
  switch (mark) {
    case kMarkBack: back(); break;
    case kMarkSlash:
    case kMarkSeparation: slash(); break;
    case kMarkDouble:
    case kMarkDivorce: twin(); break;
    case kMarkDivorceReconciled: twin(); back(); break;
    case kMarkTriple:
      for (int32_t c : {Shift(cx, -2LL * m), cx, Shift(cx, 2LL * m)})
        Stroke(dc, Shift(c, -int64_t{m}), low, Shift(c, m), high);
      break;
    case kMarkCross:
    case kMarkSeparationReconciled: back(); slash(); break;
    case kMarkHouse: DrawHouse(dc, cx, y, size / 2 + 2); break;
    default: break;
  }
}

// Draws a relation at the fixed size 7 without needing a family. Draw follows the same scheme with
// sizes taken from the object, so a change to how a kind looks has to be made in both.
void DrawFamilyRelation(IDrawDevice& dc, int32_t kind, int32_t x1, int32_t x2, int32_t y) {
  const RelationStyle& style = GetRelationStyle(kind);
  ScopedPen selected(dc, GetPenForStyle(style.colour, 7));
  PatternPen pen(dc);
  pen.SetPattern(style.pattern, 2);
  const int32_t cx = Middle(x1, x2);
  int32_t gap = 0;
  if (style.house) {
    DrawHouse(dc, cx, y, 7 / 2 + 2);
    // Twice the house's half size: 7 / 2 + 2 is 5, which gives 10. The line then stops one unit
    // outside the walls, which stand at 9.
    gap = 10;
  }
  // Kind 21 is a double line: the upper one in pattern 1 at y - 3, the lower one in pattern 0 at y
  // + 2. Changing y itself makes the common code below draw the lower line. The mask matches the
  // one in GetRelationStyle, so an out-of-range kind gets line and style from the same entry.
  if ((kind & 31) == 21) {
    pen.SetPattern(1, 2);
    pen.MoveTo(x1, Shift(y, -3));
    pen.LineTo(x2, Shift(y, -3));
    pen.SetPattern(0, 2);
    y = Shift(y, 2);
  }
  LineWithGap(pen, x1, x2, y, cx, gap);
  if (!style.house) DrawRelationMarks(dc, kind, x1, x2, y, 7);
}

// The old format has eight codes for the 32 kinds, so this direction loses detail: kinds 11 to 20
// all become 3. A kind outside the table's range becomes 1.
int32_t RelationKindTo1x(int32_t kind) {
  switch (kind) {
    case 0: case 1: case 6: return 1;
    case 2: case 3: return 7;
    case 4: case 5: return 8;
    case 7: case 8: case 10: return 2;
    case 9: return 6;
    case 23: case 24: case 25: return 4;
    case 26: return 5;
    case 21: case 22: case 27: case 28: case 29: case 30: case 31: return 6;
    default: return kind >= 11 && kind <= 20 ? 3 : 1;
  }
}

// Picks one kind to stand for each old code, chosen so that RelationKindTo1x leads back to the
// same code: 3 becomes 15, which is written as 3 again. The reverse doesn't hold: kind 3 is
// written as 7 and comes back as 2. Other codes pass through, and SetRelationType ignores those
// outside 0 to 31.
int32_t RelationKindFrom1x(int32_t code) {
  switch (code) {
    case 1: return 1;
    case 2: return 7;
    case 3: return 15;
    case 4: return 23;
    case 5: return 26;
    case 6: return 30;
    case 7: return 2;
    case 8: return 4;
    default: return code;
  }
}

// ---------------------------------------------------------------------------

CFamily::CFamily() { InitZOrder(); }
CFamily::~CFamily() {
  // Whatever the order objects are deleted in, no link keeps a dangling
  // family.
  for (void* item : m_links)
    if (item) static_cast<CPedigreeLink*>(item)->ForgetFamily();
}

IRuntimeObject* CFamily::QueryKind(int32_t kind) {
  if (kind == kKindGenealogyNode || kind == kTypeFamily) return this;
  return CNodeObject::QueryKind(kind);
}

// A kind outside 0 to 31 is ignored without notice and the former relation stays. The kind shares
// m_familyFlags with the line code and the label and solid line bits, hence the mask.
void CFamily::SetRelationType(int32_t kind) noexcept {
  if (kind < 0 || kind > 31) return;
  m_familyFlags = (m_familyFlags & ~kFamilyRelationMask) | static_cast<uint32_t>(kind);
  InvalidateGeometry();
}

// Keeps the low four bits of the code, so 16 would be stored as 0. SetProperty lets 0 to 3
// through; a direct caller has to keep to that range itself.
void CFamily::SetFamilyLineCode(int32_t code) noexcept {
  m_familyFlags = (m_familyFlags & ~kFamilyLineMask) | ((static_cast<uint32_t>(code) & 0xF) << kFamilyLineShift);
  InvalidateGeometry();
}

// Centres the line on the reference point. The left end is derived from the right one, so that the
// two always differ by exactly the width: 101 gives 50 on the right and -51 on the left, the odd
// unit going to the left.
void CFamily::SetWidth(int32_t width) noexcept {
  m_right = width / 2;
  m_left = width / 2 - width;
  InvalidateGeometry();
}

// The two ends are offsets from point.x, not positions on the page.
void CFamily::SetChildLine(POINT point, int32_t left, int32_t right) noexcept {
  m_childPoint = point;
  m_childLeft = left;
  m_childRight = right;
  InvalidateGeometry();
}

// A line colour of 0 means that none was chosen, and the relation's own colour is used. The
// traditional display makes kind 27 black, but a colour set on the family still comes first.
ColorValue CFamily::GetDrawColor() const noexcept {
  if (m_lineColor) return m_lineColor;
  const int32_t kind = GetRelationType();
  if (kind == 27 && (GetAppDisplayFlags() & kAppDisplayTraditional)) return 0;
  return GetRelationStyle(kind).colour;
}

// m_familyTexts holds three items: 0 is the label over the line, 1 the comment and 2 the status
// string. The label's size depends on the text, so the geometry bits are cleared and the next Draw
// goes through UpdateLayout before it uses the size.
void CFamily::SetDisplayText(const char* packed) {
  SetItem(m_familyTexts, 0, packed);
  m_flags &= ~kDrawGeometryValid;
}

const char* CFamily::GetStatusString() const { return GetItem(m_familyTexts, 2); }

void CFamily::SetStatusString(const char* text) {
  SetItem(m_familyTexts, 2, text);
  InvalidateGeometry();
}

// Accepts the status codes from -10 to -7 and ignores others. The letter is found by counting down
// from -7: code -8 gives index 1, the letter d. The position is the distance from the left end of
// the line. Entries are sorted afterwards, so the new one need not be the last, and entry numbers
// obtained earlier may name another entry.
void CFamily::AddStatusEntry(int32_t markCode, int32_t position) {
  const char letters[4] = {'m', 'd', 'r', 's'};  // -7 .. -10
  if (markCode > kMarkDivorceReconciled || markCode < kMarkSeparation) return;
  std::string s = PackedTextToNarrow(GetStatusString());
  s += letters[-7 - markCode];
  s += std::to_string(std::clamp(position, 0, kStatusPositionLimit));
  SetStatusString(MakePackedLatin1(s).c_str());
  NormalizeStatusEntries();
}

// Brings the status string into order: entries without a position are dropped, the rest sorted by
// position and then letter, and repeated ones written once. "s80d40d40m" becomes "d40s80".
// Fractions are rounded by the parser and so disappear here.
void CFamily::NormalizeStatusEntries() {
  std::vector<StatusEntry> entries = ParseStatusEntries(PackedTextToNarrow(GetStatusString()).c_str());
  std::erase_if(entries, [](const StatusEntry& e) { return e.position < 0; });
  std::stable_sort(entries.begin(), entries.end(), [](const StatusEntry& a, const StatusEntry& b) {
    if (a.position != b.position) return a.position < b.position;
    return static_cast<uint8_t>(a.letter) < static_cast<uint8_t>(b.letter);
  });
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Equal entries are neighbours after the sort, so comparing with the one before finds every
    // repeat.
    if (i && entries[i].letter == entries[i - 1].letter && entries[i].position == entries[i - 1].position) continue;
    out += entries[i].letter;
    out += std::to_string(entries[i].position);
  }
  SetStatusString(MakePackedLatin1(out).c_str());
}

// Rewrites entry n and copies the others character by character, so their fractions and their
// order survive. For "d40s80", entry 1 and position 95 the result is "d40s95". A negative position
// removes the number but keeps the letter; an n that doesn't exist changes nothing. It doesn't
// sort, because a handle being dragged names its entry by number and must keep finding it even
// after passing another mark.
void CFamily::SetStatusEntryPosition(int32_t n, int32_t position) {
  const std::string s = PackedTextToNarrow(GetStatusString());
  std::string out;
  int32_t entry = -1;
  const char* p = s.c_str();
  while (*p) {
    ++entry;
    out += *p++;
    const char* digits = p;
    // Called just to move p past the number; the value isn't needed.
    if (std::isdigit(static_cast<unsigned char>(*p))) ReadPosition(p, true);
    if (entry == n) {
      if (position >= 0) out += std::to_string(std::min(position, kStatusPositionLimit));
    } else {
      out.append(digits, p);
    }
  }
  SetStatusString(MakePackedLatin1(out).c_str());
}

// Returns -1 both for an entry that doesn't exist and for one without a number; callers treat the
// two alike.
int32_t CFamily::GetStatusEntryPosition(int32_t n) const {
  const std::vector<StatusEntry> entries = ParseStatusEntries(PackedTextToNarrow(GetStatusString()).c_str());
  return n >= 0 && n < static_cast<int32_t>(entries.size()) ? entries[static_cast<size_t>(n)].position : -1;
}

// The list refers to links without owning them: each link appears once, and the destructor tells
// the links to forget the family instead of deleting them.
void CFamily::AddLink(CPedigreeLink* link) {
  if (link) m_links.AddUnique(link);
}

void CFamily::RemoveLink(CPedigreeLink* link) { m_links.Remove(link); }

// Gives the parents from left to right as they stand on the page; those at the same x keep the
// order of their links. Links that have no individual yet are skipped. GetPartner and GetSpouse
// depend on this order, so moving a parent past the other can change who counts as husband or wife
// when gender doesn't settle it.
void CFamily::GetParents(std::vector<CNodeObject*>& out) const {
  out.clear();
  for (void* item : m_links) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link && link->IsParentLink() && link->GetIndividual()) out.push_back(link->GetIndividual());
  }
  std::stable_sort(out.begin(), out.end(), [](CNodeObject* a, CNodeObject* b) { return a->GetX() < b->GetX(); });
}

// Sorts by CompareChildren, that is by the stored order and then the birth date. The place on the
// page decides just between children that compare equal, and then only when byPosition is set.
void CFamily::GetChildren(std::vector<CNodeObject*>& out, bool byPosition) const {
  out.clear();
  for (void* item : m_links) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link && !link->IsParentLink() && link->GetIndividual()) out.push_back(link->GetIndividual());
  }
  if (out.size() < 2) return;
  std::stable_sort(out.begin(), out.end(), [&](CNodeObject* a, CNodeObject* b) {
    const int c = CompareChildren(a, b);
    if (c != 0) return c < 0;
    return byPosition && a->GetX() < b->GetX();
  });
}

// Children named in m_childrenOrder come first, in its order. The others share the rank INT32_MAX,
// so they follow and are compared by birth date. With the order C, A and the unlisted B and D, the
// result is C, A, then B and D by date.
int CFamily::CompareChildren(CNodeObject* a, CNodeObject* b) const {
  const auto rank = [this](CNodeObject* c) {
    const int32_t i = m_childrenOrder.Find(c);
    return i < 0 ? INT32_MAX : i;
  };
  const auto birth = [](CNodeObject* c) {
    PropertyValue v;
    c->GetProperty(Props::Individual::kBirthDate, v, 0);
    // The data is copied because it is read from v, which ends with this lambda; a child without a
    // date gives an empty string.
    return std::string(v.GetDateData() ? v.GetDateData() : "");
  };
  const int32_t ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  return CompareEncodedDates(birth(a).c_str(), birth(b).c_str());
}

CNodeObject* CFamily::GetLastChild() const {
  std::vector<CNodeObject*> children;
  GetChildren(children);
  return children.empty() ? nullptr : children.back();
}

// Looks for the genders first and fills gaps by place afterwards. With an unknown person on the
// left and a man on the right, the man is the husband and the other becomes the wife. A lone
// parent of unknown gender becomes the husband, leaving no wife, and two men give a husband and no
// wife. GetPartner differs in that last case: it names the second man as the other partner. The
// two are therefore not interchangeable.
CNodeObject* CFamily::GetSpouse(bool wife) const {
  std::vector<CNodeObject*> parents;
  GetParents(parents);
  auto gender = [](CNodeObject* o) {
    PropertyValue v;
    int32_t g = 0;
    if (o->GetProperty(Props::Individual::kGender, v, 0) != kPropOk || v.ToInteger(g) != kPropOk) return 0;
    return g;
  };
  CNodeObject* husband = nullptr;
  CNodeObject* spouse = nullptr;
  for (CNodeObject* p : parents) {
    if (!husband && gender(p) == 1) husband = p;
    if (!spouse && gender(p) == 2) spouse = p;
  }
  // Without a parent of the gender: the husband is the leftmost parent and
  // the wife the rightmost that is of neither the other gender nor taken.
  if (!husband)
    for (CNodeObject* p : parents)
      if (gender(p) != 2 && p != spouse) {
        husband = p;
        break;
      }
  if (!spouse)
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
      if (gender(*it) != 1 && *it != husband) {
        spouse = *it;
        break;
      }
  return wife ? spouse : husband;
}

bool CFamily::HasHyperlink() const {
  std::vector<CNodeObject*> parents;
  GetParents(parents);
  for (CNodeObject* p : parents) {
    PropertyValue v;
    if (p->GetProperty(Props::Individual::kHyperlinkInternal, v, 0) == kPropOk && v.IsTrue()) return true;
  }
  return false;
}

// Decides whether a link being drawn may end on this family, and if so moves the point onto the
// line it would join. It also records which line that is in m_linkTargetOnChildren, which Draw
// reads for the highlight. The hit test uses m_bounds, so the layout must be up to date.
int32_t CFamily::HitTestLinkTarget(void* linkTool, POINT& point) {
  auto* dragged = static_cast<IRuntimeObject*>(linkTool);
  if (!dragged || dragged->GetTypeCode() != kTypePedigreeLink) return kHitNone;
  auto* link = static_cast<CPedigreeLink*>(dragged);
  // Only a link that starts at an individual and still looks for its
  // family; an individual is linked to a family once.
  CNodeObject* individual = link->GetIndividual();
  if (!individual || link->GetFamily()) return kHitNone;
  for (void* item : m_links) {
    auto* other = static_cast<CPedigreeLink*>(item);
    if (other && other != link && other->GetIndividual() == individual) return kHitNone;
  }
  if (FindHitCode(point.x, point.y) == 0) return kHitNone;
  // Parent links always join the family line. A child link joins the children line, or the family
  // line as long as there is no children line.
  const bool children = !link->IsParentLink() && HasChildLine();
  m_linkTargetOnChildren = children;
  const int32_t left = children ? GetChildLeftEnd() : GetLeftEnd();
  const int32_t right = children ? GetChildRightEnd() : GetRightEnd();
  // Dragging can put the left end to the right of the right one, and std::clamp needs its lower
  // bound first, so the ends are put in order here.
  point.x = std::clamp(point.x, std::min(left, right), std::max(left, right));
  point.y = children ? m_childPoint.y : m_position.y;
  return kHitBody;
}

CPedigreeLink* CFamily::FindPedigreeLinkOfChild(const CNodeObject* child) const {
  for (void* item : m_links) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link && !link->IsParentLink() && link->GetIndividual() == child) return link;
  }
  return nullptr;
}

// Prefers the first union that has a date and otherwise takes the first one at all; null means
// there are no unions. Reading and setting the marriage date both start here, so a date that was
// set is replaced and not added to a second union.
CUnion* CFamily::FindDatedUnion() const {
  CUnion* first = nullptr;
  for (void* item : m_unions) {
    auto* u = static_cast<CUnion*>(item);
    if (!u) continue;
    if (!first) first = u;
    PropertyValue date;
    u->GetProperty(Props::Marriage::kDate, date, 0);
    if (!date.IsEmpty()) return u;
  }
  return first;
}

// Type 0 accepts a union of any type, and a union created for it becomes a religious one. Without
// create the family is left unchanged, which is what the reading of properties needs.
CUnion* CFamily::FindUnion(int32_t type, bool create) {
  for (void* item : m_unions) {
    auto* u = static_cast<CUnion*>(item);
    if (u && (type == 0 || u->GetUnionType() == type)) return u;
  }
  if (!create || !g_unionSink) return nullptr;
  auto* u = new CUnion;
  u->SetUnionType(type == 0 ? kUnionReligious : type);
  // The sink takes over the union when it answers true. When it refuses, the union still belongs
  // to this function and is deleted, and it hasn't been put in m_unions yet, so no dangling entry
  // remains.
  if (!g_unionSink(GetOwnerDocument(), u)) {
    delete u;
    return nullptr;
  }
  m_unions.Add(u);
  return u;
}

// The points are left and right of the family line, then left and right of the children line.
// Without a children line the second pair repeats the first, and SetAnchorPoints recognises that.
void CFamily::GetAnchorPoints(POINT out[4]) const noexcept {
  out[0] = {GetLeftEnd(), m_position.y};
  out[1] = {GetRightEnd(), m_position.y};
  if (HasChildLine()) {
    out[2] = {GetChildLeftEnd(), m_childPoint.y};
    out[3] = {GetChildRightEnd(), m_childPoint.y};
  } else {
    out[2] = out[0];
    out[3] = out[1];
  }
}

void CFamily::SetAnchorPoints(const POINT in[4]) noexcept {
  m_left = CoordinateDelta(in[0].x, m_position.x);
  m_right = CoordinateDelta(in[1].x, m_position.x);
  // Has to be set before the test below, which compares the lower pair with the new height. A
  // lower pair at the same height, as GetAnchorPoints gives it without a children line, leaves the
  // children line's fields alone. The heights of the two right-hand points are not read.
  m_position.y = in[0].y;
  if (in[2].y > m_position.y) {
    m_childPoint.y = in[2].y;
    m_childLeft = CoordinateDelta(in[2].x, m_childPoint.x);
    m_childRight = CoordinateDelta(in[3].x, m_childPoint.x);
  }
  InvalidateGeometry();
}

// Takes positions on the page and turns them into offsets; the reference point doesn't move, and
// may end up outside the line.
void CFamily::SetLineEnds(int32_t leftEnd, int32_t rightEnd) noexcept {
  m_left = CoordinateDelta(leftEnd, m_position.x);
  m_right = CoordinateDelta(rightEnd, m_position.x);
  InvalidateGeometry();
}

void CFamily::UpdateAfterArrange(bool firstOfGroup, bool lastOfGroup) {
  // Starting from the child point makes the children line reach at least to where the connector
  // meets it, even if all the children stand to one side. With the point at 100 and children at
  // 150 and 200, the line runs from 100 to 200.
  int32_t lo = m_childPoint.x, hi = m_childPoint.x;
  for (void* item : m_links) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (!link) continue;
    link->UpdateInvertedMark();
    link->InvalidateGeometry();
    if (link->IsParentLink() || !link->GetIndividual()) continue;
    const int32_t x = link->GetIndividualX();
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  if (HasChildLine()) {
    m_childLeft = CoordinateDelta(lo, m_childPoint.x);
    m_childRight = CoordinateDelta(hi, m_childPoint.x);
    // The reference point stays over the children point; the ends stay.
    const int32_t target = m_childPoint.x;
    if (target >= GetLeftEnd() && target <= GetRightEnd()) {
      // Both ends are read before the reference point moves, because they are computed from it;
      // SetLineEnds then restores them as offsets from the new place.
      const int32_t l = GetLeftEnd(), r = GetRightEnd();
      m_position.x = target;
      SetLineEnds(l, r);
    }
  } else {
    // Child links hanging from the line are brought onto it; the outer
    // families of the group reach out to their outermost child instead.
    for (void* item : m_links) {
      auto* link = static_cast<CPedigreeLink*>(item);
      if (!link || link->IsParentLink()) continue;
      PointList& points = link->Points();
      // Example for a line from 0 to 100 with a child column at 130: in the last family of the
      // group the line grows to 130, while in any other the link's first point is moved to 100, so
      // that the line doesn't run into the neighbouring family.
      const int32_t column = link->GetColumnX();
      if (column < GetLeftEnd()) {
        if (firstOfGroup) m_left = CoordinateDelta(column, m_position.x);
        else if (!points.IsEmpty()) points.SetAt(0, GetLeftEnd(), points.GetAt(0).y);
      } else if (column > GetRightEnd()) {
        if (lastOfGroup) m_right = CoordinateDelta(column, m_position.x);
        else if (!points.IsEmpty()) points.SetAt(0, GetRightEnd(), points.GetAt(0).y);
      }
    }
  }
  InvalidateGeometry();
}

// Lays out the lines of the families that share a person with the moved one at the same height, so
// that they meet instead of covering each other. The group holds direct neighbours only: a family
// that shares somebody just with another neighbour isn't included. Each item in candidates must be
// a CFamily or null, since it is cast without a check.
void ArrangeFamilyLine(CFamily& moved, const PtrArray& candidates) {
  auto individualsOf = [](const CFamily& f) {
    std::vector<const CNodeObject*> out;
    for (void* item : f.GetLinks())
      if (item && static_cast<CPedigreeLink*>(item)->GetIndividual())
        out.push_back(static_cast<CPedigreeLink*>(item)->GetIndividual());
    return out;
  };
  const std::vector<const CNodeObject*> own = individualsOf(moved);
  std::vector<CFamily*> group{&moved};
  for (void* item : candidates) {
    auto* f = static_cast<CFamily*>(item);
    if (!f || f == &moved || f->GetY() != moved.GetY()) continue;
    for (const CNodeObject* i : individualsOf(*f)) {
      if (std::find(own.begin(), own.end(), i) != own.end()) {
        group.push_back(f);
        break;
      }
    }
  }
  // Each family spans its parents.
  for (CFamily* f : group) {
    std::vector<CNodeObject*> parents;
    f->GetParents(parents);
    // A family without parents has nothing to span and keeps its present ends.
    if (parents.empty()) continue;
    int32_t lo = parents.front()->GetX(), hi = lo;
    for (CNodeObject* p : parents) lo = std::min(lo, p->GetX()), hi = std::max(hi, p->GetX());
    // With one parent the span would have no length, so the line is given 100 units to the right
    // of that parent.
    if (parents.size() == 1) hi = lo + 100;
    f->SetLineEnds(lo, hi);
  }
  std::stable_sort(group.begin(), group.end(), [](CFamily* a, CFamily* b) {
    if (a->GetLeftEnd() != b->GetLeftEnd()) return a->GetLeftEnd() < b->GetLeftEnd();
    return a->GetRightEnd() < b->GetRightEnd();
  });
  // Overlaps go in the order of the left ends.
  int32_t l = group.front()->GetLeftEnd(), r = group.front()->GetRightEnd();
  // l and r hold the span reached so far. Parents at 100 and 200, and at 100 and 300, start at the
  // same place, so the second family is cut to 200 to 300. For spans 0 to 300 and 100 to 300 the
  // left ends differ, so the first is cut to 0 to 100. Spans that merely touch are left as they
  // are.
  for (size_t i = 1; i < group.size(); ++i) {
    CFamily* previous = group[i - 1];
    CFamily* next = group[i];
    int32_t d = next->GetLeftEnd(), e = next->GetRightEnd();
    if (d < r) {
      if (l < d) {
        previous->SetLineEnds(previous->GetLeftEnd(), d);
        e = r;
      } else {
        next->SetLineEnds(r, next->GetRightEnd());
      }
      d = l;
    }
    l = d;
    r = e;
  }
  // Comes last because it compares child links with the final line ends. The flags let the outer
  // families of the sorted group grow outwards, where no neighbour is in the way.
  for (size_t i = 0; i < group.size(); ++i) group[i]->UpdateAfterArrange(i == 0, i + 1 == group.size());
}

// --- properties -------------------------------------------------------------

namespace {

// Gives 0 for null and for a node that isn't an individual, so such a parent counts as having no
// known gender.
int32_t GenderOf(const CNodeObject* node) {
  const auto* person = dynamic_cast<const CIndividual*>(node);
  return person ? person->GetGender() : 0;
}

}  // namespace

// Of two parents, a male second one is the husband and the first the wife;
// else a female first one is the wife and the other the husband; else the
// first is the husband. A single parent is the wife when female.
CNodeObject* CFamily::GetPartner(bool wife) const {
  std::vector<CNodeObject*> parents;
  GetParents(parents);
  if (parents.empty()) return nullptr;
  // A lone parent fills one role, and the other gives null. The comparison of the two truth values
  // also puts a parent of unknown gender in the husband's place.
  if (parents.size() == 1) return (GenderOf(parents[0]) == kGenderFemale) == wife ? parents[0] : nullptr;
  // Only the two leftmost parents are considered, even if more are linked.
  CNodeObject* husband = parents[0];
  CNodeObject* other = parents[1];
  if (GenderOf(parents[1]) == kGenderMale || GenderOf(parents[0]) == kGenderFemale) std::swap(husband, other);
  return wife ? other : husband;
}

// A GEDCOM family record names its members ("HUSB", "WIFE", "CHIL") by
// reference; only the loader reading such a file can link them.
uint32_t CFamily::LinkMemberByReference(const PropertyValue& value, int32_t linkType) {
  // Four outcomes are possible: an empty reference is accepted and does nothing, an unknown one
  // gives kPropNotFound, a link the loader refuses gives kPropNotHandled, and so does any call
  // made while no loader is at work.
  IObjectLookup* loader = GetLoaderLookup();
  if (!loader) return kPropNotHandled;
  const PropertyText text = value.ToText();
  if (IsPackedTextEmpty(text.GetOrEmpty())) return kPropOk;
  IRuntimeObject* member = loader->FindObjectById(text.GetOrEmpty(), kTypeIndividual);
  // The loader has logged the miss.
  if (!member) return kPropNotFound;
  return loader->LinkToFamily(*member, *this, linkType) ? kPropOk : kPropNotHandled;
}

// Many cases clear the value when there is nothing to report, but some leave it as it came in,
// such as a missing husband or wife or an empty children order. Callers should therefore pass in
// an empty value. With the storage flag, colours at their defaults are left out;
// MarkUnstoredProperties tests for the same defaults, so the two have to be changed together.
uint32_t CFamily::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  const int32_t x = m_position.x, y = m_position.y;
  switch (id) {
    case P::kName: {
      std::vector<CNodeObject*> parents;
      GetParents(parents);
      // Joined as UTF-8: names outside Latin-1 (and those stored as UTF-8)
      // keep their characters.
      std::string name;
      for (size_t i = 0; i < parents.size() && i < 2; ++i) {
        PropertyValue n;
        parents[i]->GetProperty(3, n, 0);
        const PropertyText t = n.ToText();
        if (!name.empty()) name += " & ";
        name += t.ToUtf8();
      }
      if (name.empty()) {
        value.Clear();
      } else {
        TextBuffer packed;
        SetPackedFromUtf8(packed, name.c_str());
        value.SetPooledText(GetPacked(packed));
      }
      return kPropOk;
    }
    case P::kDisplayText: value.SetTextItem(m_familyTexts, 0); return kPropOk;
    case P::kDisplayTextDimension: value.SetDimension(m_labelSize.cx, m_labelSize.cy); return kPropOk;
    case P::kIsLabel: value.SetBool((m_familyFlags & kFamilyIsLabel) != 0); return kPropOk;
    case P::kEndOfFamily: value.SetBool(GetFamilyLineCode() == kFamilyLineNoMoreChildren); return kPropOk;
    // None (0) is each one's default: the storage form leaves it out.
    case P::kFamilyLine:
      if (!IsStoredDefault(flags, GetFamilyLineCode() == 0)) value.SetEnum(GetFamilyLineCode());
      return kPropOk;
    case P::kRelation:
      if (!IsStoredDefault(flags, GetRelationType() == 0)) value.SetEnum(GetRelationType());
      return kPropOk;
    case P::kComment: value.SetTextItem(m_familyTexts, 1); return kPropOk;
    case P::kChildrenCount: {
      std::vector<CNodeObject*> children;
      GetChildren(children);
      value.SetInteger(static_cast<int32_t>(children.size()));
      return kPropOk;
    }
    case P::kHusband:
    case P::kWife:
      if (CNodeObject* partner = GetPartner(id == P::kWife)) value.SetObject(partner);
      return kPropOk;
    case P::kParents:
    case P::kChildren: {
      std::vector<CNodeObject*> list;
      if (id == P::kParents) GetParents(list);
      else GetChildren(list);
      PtrArray& out = value.SetHeldList(this, id);
      for (CNodeObject* o : list) out.Add(o);
      return kPropOk;
    }
    case P::kUnions:
    case P::kMarriages: value.SetList(&m_unions); return kPropOk;
    case P::kChildrenOrder:
      if (!m_childrenOrder.IsEmpty()) value.SetList(&m_childrenOrder);
      return kPropOk;
    case P::kRelationships: value.SetTextItem(m_familyTexts, 2); return kPropOk;
    case P::kPositionTopLeft: value.SetPoint(GetLeftEnd(), y); return kPropOk;
    case P::kPositionTopRight: value.SetPoint(GetRightEnd(), y); return kPropOk;
    case P::kPositionWidth: value.SetInteger(CoordinateDelta(m_right, m_left)); return kPropOk;
    case P::kPositionBottom:
      // The child point is reported only when it stands off the reference x. When both share the
      // same x the value is empty, and the height of the children line is still given by its left
      // and right ends.
      if (HasChildLine() && m_childPoint.x != x) value.SetPoint(m_childPoint.x, m_childPoint.y);
      else value.Clear();
      return kPropOk;
    case P::kPositionBottomLeft:
    case P::kPositionBottomRight:
    case P::kPositionBottomWidth:
      if (!HasChildLine()) value.Clear();
      else if (id == P::kPositionBottomLeft) value.SetPoint(GetChildLeftEnd(), m_childPoint.y);
      else if (id == P::kPositionBottomRight) value.SetPoint(GetChildRightEnd(), m_childPoint.y);
      else value.SetInteger(CoordinateDelta(m_childRight, m_childLeft));
      return kPropOk;
    case P::kPositionPoints: {
      if (m_connector.IsEmpty()) {
        value.Clear();
        return kPropOk;
      }
      TextBuffer text;
      m_connector.AppendText(text, GetYSign());
      value.SetHeldText(text);
      return kPropOk;
    }
    case P::kDisplayColorLabel:
      if ((flags & kPropFlagStorage) && m_labelColor == kColorExplicitBlack) value.Clear();
      else value.SetColor(m_labelColor);
      return kPropOk;
    case P::kDisplayColorLabelFill:
      if ((flags & kPropFlagStorage) && m_labelFill == 0xFFFFFF) value.Clear();
      else value.SetColor(m_labelFill);
      return kPropOk;
    case P::kDisplayColor:
      if ((flags & kPropFlagStorage) && m_lineColor == 0) value.Clear();
      else value.SetColor(m_lineColor);
      return kPropOk;
    case P::kDisplaySolidLine: value.SetBool((m_familyFlags & kFamilySolidLine) != 0); return kPropOk;
    case P::kMarriageDate: {
      CUnion* u = FindDatedUnion();
      if (!u) {
        value.Clear();
        return kPropOk;
      }
      return u->GetProperty(Props::Marriage::kDate, value, flags);
    }
    case P::kAgeAtWeddingHusband:
    case P::kAgeAtWeddingWife: {
      // The age needs a spouse in the wanted role, a union and both dates; if one of them is
      // absent, the value is cleared and the call still succeeds.
      CNodeObject* spouse = GetSpouse(id == P::kAgeAtWeddingWife);
      CUnion* u = FindDatedUnion();
      if (!spouse || !u) {
        value.Clear();
        return kPropOk;
      }
      PropertyValue birth, wedding;
      spouse->GetProperty(Props::Individual::kBirthDate, birth, 0);
      u->GetProperty(Props::Marriage::kDate, wedding, 0);
      if (!birth.GetDateData() || !wedding.GetDateData()) {
        value.Clear();
        return kPropOk;
      }
      value.SetAgeBetweenTexts(birth.GetDateData(), wedding.GetDateData());
      return kPropOk;
    }
    case P::kDivorce:
      // Only the GEDCOM form names a divorce this way.
      if ((flags & kPropFlagsGedcomForm) == kPropFlagsGedcomForm && GetRelationType() == 4) value.SetText("Y");
      else value.Clear();
      return kPropOk;
    default:
      for (const FlatUnionId& flat : kFlatUnionIds) {
        // The old names of a union's citations read what they set: a file
        // that cites a marriage twice adds the second beside the first.
        if (flat.id != id || (flat.unionId != Props::Marriage::kSource && flat.unionId != Props::Marriage::kDivorceSource))
          continue;
        CUnion* u = FindUnion(flat.type, false);
        if (!u) break;
        return u->GetProperty(flat.unionId, value, flags);
      }
      // A built-in id without a case above ends here as not handled; other ids go on to the base
      // class.
      if (id > P::kDisplaySolidLine && id < P::kBuiltInBound) {
        value.Clear();
        return kPropNotHandled;
      }
      return CNodeObject::GetProperty(id, value, flags);
  }
}

// Tells a writer in advance which properties would come out empty, so that it needn't ask for
// each. A property marked here wrongly would be lost from the file, so every test must agree with
// what GetProperty does under the storage flag.
void CFamily::MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) {
  if (!(flags & kPropFlagStorage)) return;
  auto mark = [&empty](int32_t id) { empty.Set(id); };
  // The texts read once; an item with no byte at all reads as empty.
  const char* texts[3] = {};
  SplitItems(m_familyTexts, texts, 3, nullptr);
  if (!texts[0] || !*texts[0]) mark(P::kDisplayText);
  if (!texts[1] || !*texts[1]) mark(P::kComment);
  if (!texts[2] || !*texts[2]) mark(P::kRelationships);
  if (GetFamilyLineCode() == 0) mark(P::kFamilyLine);
  if (GetRelationType() == 0) mark(P::kRelation);
  if (m_unions.IsEmpty()) {
    mark(P::kUnions);
    mark(P::kMarriages);
  }
  if (!HasChildLine()) {
    for (const int32_t id : {P::kPositionBottom, P::kPositionBottomLeft, P::kPositionBottomRight, P::kPositionBottomWidth})
      mark(id);
  }
  if (m_connector.IsEmpty()) mark(P::kPositionPoints);
  if (m_labelColor == kColorExplicitBlack) mark(P::kDisplayColorLabel);
  if (m_labelFill == 0xFFFFFF) mark(P::kDisplayColorLabelFill);
  if (m_lineColor == 0) mark(P::kDisplayColor);
  // Yes-or-no values a file leaves out when false.
  if (flags & kPropFlagOmitFalse) {
    if (!(m_familyFlags & kFamilyIsLabel)) mark(P::kIsLabel);
    if (!(m_familyFlags & kFamilySolidLine)) mark(P::kDisplaySolidLine);
    if (GetFamilyLineCode() != kFamilyLineNoMoreChildren) mark(P::kEndOfFamily);
    if (!IsHidden()) mark(P::kPositionIsHidden);
  }
  MarkUnstoredBaseProperties(empty, flags, true);
}

// Setters check the value before changing anything, and most take an empty value as "leave as it
// is". The comment, the label and the relationships are exceptions: an empty value empties them.
uint32_t CFamily::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  // The text is cleared even when no union could be made, so this runs once for a family. The call
  // doesn't return here but goes on through the switch below.
  if (id == -10 && !m_pendingWedding.empty()) {
    // The wedding date of an old file goes to a union once the document is
    // read (the record needs the document to live in).
    PropertyValue date;
    date.SetPooledText(std::string_view(m_pendingWedding));
    if (CUnion* u = FindUnion(0, true)) u->SetProperty(Props::Marriage::kDate, date, 0);
    m_pendingWedding.clear();
  }
  // A point value carries y as the outside world sees it (growing upwards).
  auto point = [&value](POINT& p) -> uint32_t {
    if (value.IsKind(kPvPoint)) p = {value.GetWord1(), value.GetWord2()};
    else if (value.ToPair(p) != kPropOk) return kPropWrongType;
    // Multiplied in 64 bits because turning the sign of the lowest 32-bit number gives 2147483648,
    // which doesn't fit; such a point is refused.
    const int64_t y = static_cast<int64_t>(p.y) * GetYSign();
    if (y < INT32_MIN || y > INT32_MAX) return kPropWrongType;
    p.y = static_cast<int32_t>(y);
    return kPropOk;
  };
  // A point of the family's lines handed to `store`; an empty value changes
  // nothing.
  const auto setPoint = [&](auto store) -> uint32_t {
    if (value.IsEmpty()) return kPropOk;
    POINT p{};
    if (const uint32_t r = point(p)) return r;
    store(p);
    InvalidateGeometry();
    return kPropOk;
  };
  switch (id) {
    case P::kDisplayText: {
      const PropertyText t = value.ToText();
      SetDisplayText(t.GetOrEmpty());
      return kPropOk;
    }
    case P::kIsLabel: value.SetBitFromTruth(m_familyFlags, kFamilyIsLabel); InvalidateGeometry(); return kPropOk;
    case P::kChildrenOrderUnknown: return kPropOk;
    case P::kDisplaySolidLine: value.SetBitFromTruth(m_familyFlags, kFamilySolidLine); return kPropOk;
    case P::kEnd_of_family:
    case P::kEndOfFamily: SetFamilyLineCode(value.IsTrue() ? kFamilyLineNoMoreChildren : 0); return kPropOk;
    case P::kFamilyLine:
    case P::kRelation: {
      int32_t n = 0;
      // Family line codes run from 0 to 3 and relation kinds from 0 to 31. Both ways of giving the
      // number are held to the limit, so the masks in the setters never cut anything off here.
      const int32_t top = id == P::kFamilyLine ? 3 : 31;
      // A combo of the enumeration hands its entry over as such.
      if (value.IsEnumerated()) {
        n = value.GetWord1();
        if (n < 0 || n > top) return kPropWrongType;
      } else if (value.ToIntegerInRange(n, 0, top) != kPropOk) {
        return kPropWrongType;
      }
      if (id == P::kFamilyLine) SetFamilyLineCode(n);
      else SetRelationType(n);
      return kPropOk;
    }
    case P::kComment:
    case P::kRelationships: {
      const PropertyText t = value.ToText();
      SetItem(m_familyTexts, id == P::kComment ? 1 : 2, t.GetOrEmpty());
      InvalidateGeometry();
      return kPropOk;
    }
    case P::kPositionTopLeft:
    case P::kPositionTopRight:
      // The end is stored as an offset from the reference x, so the position must be set before
      // the ends. Both ends share one height, and the one set last decides it.
      return setPoint([&](POINT p) {
        (id == P::kPositionTopLeft ? m_left : m_right) = CoordinateDelta(p.x, m_position.x);
        m_position.y = p.y;
      });
    // The children ends are offsets from this point, so setting it shifts a line that is already
    // there; a caller that gives positions sets this first and the two ends after it.
    case P::kPositionBottom: return setPoint([&](POINT p) { m_childPoint = p; });
    case P::kPositionBottomLeft:
    case P::kPositionBottomRight:
      return setPoint([&](POINT p) {
        (id == P::kPositionBottomLeft ? m_childLeft : m_childRight) = CoordinateDelta(p.x, m_childPoint.x);
        m_childPoint.y = p.y;
      });
    case P::kPositionPoints: {
      const PropertyText t = value.ToText();
      const uint32_t r = m_connector.FromText(t.Get(), GetYSign());
      InvalidateGeometry();
      return r;
    }
    case P::kDisplayColorLabel:
    case P::kDisplayColorLabelFill:
    case P::kDisplayColor: {
      uint32_t c = 0;
      if (value.IsEmpty()) return kPropOk;
      if (const uint32_t r = value.ToColorOrZero(c)) return r;
      (id == P::kDisplayColor ? m_lineColor : id == P::kDisplayColorLabel ? m_labelColor : m_labelFill) = c;
      return kPropOk;
    }
    case P::kHusband:
    case P::kWife:
    case P::kCHIL: return LinkMemberByReference(value, id == P::kCHIL ? kLinkTypeBiological : kLinkTypeParent);
    case P::kChildrenOrder: {
      return SetReferenceList(m_childrenOrder, value, kTypeIndividual);
    }
    case P::kMarriages:
    case P::kUnions: {
      return SetReferenceList(m_unions, value, kTypeUnion);
    }
    case P::kMarriageDate: {
      if (value.IsEmpty()) return kPropOk;
      CUnion* u = FindDatedUnion();
      // No union at all means that one is created, of the type FindUnion uses for type 0.
      if (!u) u = FindUnion(0, true);
      if (!u) return kPropNotHandled;
      return u->SetProperty(Props::Marriage::kDate, value, flags);
    }
    case P::kMarriage: {
      // An imported file's bare "married" event: the couple is married and
      // has a union for the details that follow it.
      if (value.IsEmpty() || value.IsFalse()) return kPropOk;
      if (GetRelationType() == 0) SetRelationType(1);
      return FindUnion(0, true) ? kPropOk : kPropNotHandled;
    }
    case P::kDivorce:
      // A divorce named by an imported file: the relation becomes a divorce
      // unless the file already gave a separation of its own.
      if (value.IsEmpty() || !value.IsTrue()) return kPropOk;
      if (GetRelationType() <= 1) SetRelationType(4);
      return kPropOk;
    case P::kDivorceComment: {
      const PropertyText t = value.ToText();
      // The text is added to the family's comment and not to a union. A line break separates it
      // from what is already there, and each call adds another paragraph, so setting it twice
      // doesn't replace the first.
      std::string s = PackedTextToNarrow(GetItem(m_familyTexts, 1));
      if (!s.empty()) s += "\r\n";
      s += "Divorce Comment: " + PackedTextToNarrow(t.GetOrEmpty());
      SetItem(m_familyTexts, 1, MakePackedLatin1(s).c_str());
      return kPropOk;
    }
    default:
      for (const FlatUnionId& flat : kFlatUnionIds) {
        if (flat.id != id) continue;
        // Checked before the search, so an empty value never creates a union.
        if (value.IsEmpty()) return kPropOk;
        // The comment and the divorce go to the first union of any type,
        // the rest to the union of their own type.
        CUnion* u = id == P::kMarriageComment ? FindUnion(0, false) : FindUnion(flat.type, false);
        // Creates the union when the first search found none. A couple with just a type 1 union
        // that is given property 131, which belongs to type 2, therefore ends up with two unions.
        if (!u) u = FindUnion(flat.type, true);
        if (!u) return kPropNotHandled;
        return u->SetProperty(flat.unionId, value, flags);
      }
      return CNodeObject::SetProperty(id, value, flags);
  }
}

// --- archive ----------------------------------------------------------------

void CFamily::SerializeOld(CObjectArchive& archive) {
  // Every Transfer call either writes its variable or overwrites it, depending on the direction,
  // so the order of the calls is the layout of the file. When reading, results are gathered in
  // local variables and applied after the last transfer, except for the lines, which go straight
  // to their fields.
  const bool reading = archive.IsReading();
  uint32_t word = 0;
  if (!reading) {
    const uint32_t number = GetIdNumber();
    // The old word has 16 bits for the number. A larger one, such as 70000, is written as 0, and a
    // 0 that is read sets no number. Bit 0x80000 carries the "no more children" mark.
    word = number <= 0xFFFF ? number : 0;
    if (GetFamilyLineCode() == kFamilyLineNoMoreChildren) word |= 0x80000;
  }
  archive.TransferUInt32(word);
  SerializeLines(archive);
  int32_t code = RelationKindTo1x(GetRelationType());
  archive.TransferInt32(code);
  // The pictures of a family follow as picture records; none are written
  // here, and a file that holds some is refused rather than misread.
  int32_t pictures = 0;
  archive.TransferInt32(pictures);
  if (pictures != 0) throw CStorageException(CStorageException::kCorrupted);
  TextBuffer display, name;
  if (!reading) {
    for (auto [buffer, item] : {std::pair<TextBuffer*, int32_t>{&display, 0}, {&name, 1}}) {
      const char* text = GetItem(m_familyTexts, item);
      // The size counts one closing byte, which is left off; a size of 1 is an empty text and is
      // skipped.
      if (text && PackedTextSize(text) > 1) buffer->Assign(text, PackedTextSize(text) - 1);
    }
  }
  archive.TransferTextAnsi(display);
  archive.TransferTextAnsi(name);
  TextBuffer wedding;
  if (!reading) {
    // The old form has room for one wedding date, so the first union of any type supplies it,
    // written out as English text.
    if (CUnion* u = FindUnion(0, false)) {
      PropertyValue date;
      u->GetProperty(Props::Marriage::kDate, date, 0);
      DateValue value;
      if (const DateValue* d = date.GetDateValue()) value = *d;
      else if (date.GetDateData() && *date.GetDateData()) value.Decode(date.GetDateData());
      std::string english;
      value.FormatEnglish(english);
      SetItem(wedding, 0, english.c_str());
    }
  }
  ArchiveTransferItems(archive, wedding);
  if (!reading) return;
  // Cleared before the relation and the line code are set, so that an unknown relation code leaves
  // 0 and no bit remains from before.
  m_familyFlags = 0;
  SetRelationType(RelationKindFrom1x(code));
  if (word & 0x80000) SetFamilyLineCode(kFamilyLineNoMoreChildren);
  if (word & 0xFFFF) {
    PropertyValue id;
    id.SetInteger(static_cast<int32_t>(word & 0xFFFF));
    SetProperty(kPropId, id, 0);
  }
  SetItem(m_familyTexts, 0, display.CStr());
  SetItem(m_familyTexts, 1, name.CStr());
  // Kept as text until SetProperty is called with id -10, when the union can be created.
  m_pendingWedding = PackedTextToNarrow(GetItem(wedding, 0));
  if (m_left > m_right) std::swap(m_left, m_right);
  InvalidateGeometry();
}

// The parents' line and the children's line, stored alike in both forms.
void CFamily::SerializeLines(CObjectArchive& archive) {
  // Both file formats contain these values in this order, so a field added or moved here would
  // make existing files unreadable in either.
  archive.TransferInt32(m_left);
  archive.TransferInt32(m_right);
  archive.TransferInt32(m_childPoint.x);
  archive.TransferInt32(m_childPoint.y);
  archive.TransferInt32(m_childLeft);
  archive.TransferInt32(m_childRight);
  m_connector.Serialize(archive);
}

// The base part comes first in both formats, and the old one then takes its own way. The calls
// below fix the layout of the current format for reading and writing alike.
void CFamily::Serialize(CObjectArchive& archive) {
  CNodeObject::Serialize(archive);
  if (archive.IsOldFormat()) {
    SerializeOld(archive);
    return;
  }
  archive.TransferUInt32(m_familyFlags);
  TransferColor(archive, m_lineColor);
  TransferColor(archive, m_labelColor);
  TransferColor(archive, m_labelFill);
  SerializeLines(archive);
  ArchiveTransferItems(archive, m_familyTexts);
  archive.TransferRefArray(m_unions, kTypeUnion);
  archive.TransferRefArray(m_links, kTypePedigreeLink);
  archive.TransferInt32(m_labelSize.cx);
  archive.TransferInt32(m_labelSize.cy);
  if (archive.IsReading()) {
    // The links decide which family they end on (each joins its family's
    // list as its reference is written): a stored list keeps only those that
    // name this family, each once, so a copy never counts its original's
    // links, a link read later adds itself, and a link that goes takes its
    // only entry with it.
    PtrArray mine;
    for (void* item : m_links)
      if (static_cast<CPedigreeLink*>(item)->GetFamily() == this) mine.AddUnique(item);
    m_links.Swap(mine);
    if (m_left > m_right) std::swap(m_left, m_right);
    InvalidateGeometry();
  }
}

// --- geometry ---------------------------------------------------------------

void CFamily::MoveBy(int32_t dx, int32_t dy) {
  // The base class moves the position. The line ends are offsets and follow by themselves; the
  // child point and the connector's points are page coordinates and have to be moved here.
  CNodeObject::MoveBy(dx, dy);
  m_childPoint.x = ClampToInt32(int64_t{m_childPoint.x} + dx);
  m_childPoint.y = ClampToInt32(int64_t{m_childPoint.y} + dy);
  m_connector.Offset(dx, dy);
  InvalidateGeometry();
}

void CFamily::SnapToGrid() {
  // The position moves onto the line, its ends staying where they are.
  const int32_t left = GetLeftEnd(), right = GetRightEnd();
  // A reference point to the left of the line is brought to its left end, one to the right to its
  // right end. With the position at 50 and offsets 20 and 120 the ends are 70 and 170, and the
  // position becomes 70. The offsets are out of step until they are set again below.
  if (m_left > 0) m_position.x = left;
  if (m_right < 0) m_position.x = right;
  const int32_t leftEnd = ::SnapToGrid(left);
  const int32_t rightEnd = ::SnapToGrid(right);
  CNodeObject::SnapToGrid();
  m_left = CoordinateDelta(leftEnd, m_position.x);
  m_right = CoordinateDelta(rightEnd, m_position.x);
  // Read before the child point is snapped, since these ends are computed from it.
  const int32_t childLeft = ::SnapToGrid(GetChildLeftEnd());
  const int32_t childRight = ::SnapToGrid(GetChildRightEnd());
  m_childPoint = SnapPointToGridInRect(m_childPoint.x, m_childPoint.y, nullptr);
  m_childLeft = CoordinateDelta(childLeft, m_childPoint.x);
  m_childRight = CoordinateDelta(childRight, m_childPoint.x);
  m_connector.SnapToGrid();
  InvalidateGeometry();
}

// Height of the label's lower edge above the line: 4 for sizes up to 4, 3 for 5 to 9 and 5 above
// that. Kind 21 doubles it to clear its second line, and a house needs 10, or 8 for sizes up to 4.
// Draw and GetLabelRect both use it, so the text and its hit area stay together.
int32_t CFamily::LabelRaise() const noexcept {
  const int32_t s = GetSizeCode();
  const int32_t kind = GetRelationType();
  if (GetRelationStyle(kind).house) return s > 4 ? 10 : 8;
  int32_t b = s <= 4 ? 4 : (s > 9 ? 5 : 3);
  if (kind == 21) b *= 2;
  return b;
}

RECT CFamily::GetLabelRect() const noexcept {
  if (m_labelSize.cx <= 0 && m_labelSize.cy <= 0) return RECT{0, 0, 0, 0};
  const int32_t ax = LabelX();
  const int32_t ay = Shift(m_position.y, -int64_t{LabelRaise()});
  // Rounded up, so the rectangle is never narrower than the text: a width of 41 gives 21 on each
  // side.
  const int64_t half = (int64_t{m_labelSize.cx} + 1) / 2;
  return RECT{Shift(ax, -half), Shift(ay, -int64_t{m_labelSize.cy}), Shift(ax, half), ay};
}

int32_t CFamily::LabelX() const noexcept { return Shift(m_position.x, (int64_t{m_left} + m_right) / 2); }
int32_t CFamily::ChildMiddle() const noexcept {
  return Shift(m_childPoint.x, (int64_t{m_childLeft} + m_childRight) / 2);
}

void CFamily::ComputeBounds() {
  const int64_t x = m_position.x, y = m_position.y;
  int64_t left = x + m_left - 10, top = y - 10, right = x + m_right + 10, bottom = m_childPoint.y;
  if (HasChildLine()) {
    left = std::min<int64_t>(left, GetChildLeftEnd());
    right = std::max<int64_t>(right, GetChildRightEnd());
    if (!m_connector.IsEmpty()) {
      const RECT c = m_connector.GetBounds();
      left = std::min<int64_t>(left, c.left);
      top = std::min<int64_t>(top, c.top);
      right = std::max<int64_t>(right, c.right);
      bottom = std::max<int64_t>(bottom, c.bottom);
    }
  }
  // The child point may stand above the family line when there is no children line; this keeps the
  // bottom from ending up above the top.
  bottom = std::max(bottom, top);
  m_bounds = {ClampToInt32(left - 4), ClampToInt32(top - 4), ClampToInt32(right + 1 + 5),
              ClampToInt32(bottom + 10 + 5)};
}

// Does nothing while the bounds are valid. Otherwise it computes the bounds from the lines,
// measures the label if its layout is out of date, places the end mark area and then widens the
// bounds by the label. Without a device the label can't be measured and counts as having no size.
void CFamily::UpdateLayout(CDrawContext& dc) {
  if (m_flags & kDrawBoundsValid) return;
  ComputeBounds();
  if (!(m_flags & kDrawLayoutValid)) {
    m_labelSize = {0, 0};
    const char* text = GetItem(m_familyTexts, 0);
    if (dc.Device() && !IsPackedTextNullOrEmpty(text)) {
      std::u16string wide;
      AppendPackedToWide(wide, text);
      ScopedFont font(*dc.Device(), GetObjectFont(&dc, GetSizeCode()));
      m_labelSize = dc.Device()->GetTextExtent(wide.c_str(), static_cast<int32_t>(wide.size()));
    }
  }
  m_endMarkArea = {0, 0, 0, 0};
  if (GetFamilyLineCode() != 0) {
    const int32_t c = HasChildLine() ? GetChildRightEnd() : GetRightEnd();
    const int32_t b = HasChildLine() ? m_childPoint.y : m_position.y;
    // A square of 15 units, left of and below the right end of the lowest line. The end marks in
    // Draw fall inside it, and FindHitCode uses it to let a click on them select the family.
    m_endMarkArea = {Shift(c, -15), b, c, Shift(b, 15)};
  }
  const RECT label = GetLabelRect();
  // An absent label gives a rectangle of zeros; including it would stretch the bounds to the
  // origin of the page.
  if (label.right > label.left || label.bottom > label.top) {
    m_bounds = {std::min(m_bounds.left, label.left), std::min(m_bounds.top, label.top),
                std::max(m_bounds.right, label.right), std::max(m_bounds.bottom, label.bottom)};
  }
  m_flags |= kDrawGeometryValid;
}

void CFamily::DrawLines(IDrawDevice& dc, PatternPen& pen, int32_t gap) {
  const int32_t y = m_position.y;
  const int32_t l = GetLeftEnd(), r = GetRightEnd(), mid = Middle(l, r);
  LineWithGap(pen, l, r, y, mid, gap);
  if (HasChildLine()) {
    // The connector leaves from the reference point, which need not be the middle of the line, and
    // ends at the child point.
    m_connector.DrawPolyline(pen, &m_position, &m_childPoint);
    pen.MoveTo(GetChildLeftEnd(), m_childPoint.y);
    pen.LineTo(GetChildRightEnd(), m_childPoint.y);
  }
  (void)dc;
}

// The layout must be valid first, as the label and the marks are placed by it. The house is drawn
// before the lines because it determines the gap they leave. Status marks replace the relation's
// own marks, and the end marks and link highlight come last, on top of the lines.
void CFamily::Draw(CDrawContext& context) {
  IDrawDevice* device = context.Device();
  if (!device) return;
  IDrawDevice& dc = *device;
  if (!(m_flags & kDrawGeometryValid)) UpdateLayout(context);
  if (m_flags & kDrawClassBit) {  // icon mode: the icons and nothing else
    const std::vector<IconItem> icons = GetIconList();
    DrawIconList(dc, icons.data(), static_cast<int32_t>(icons.size()));
    return;
  }
  const int32_t s = GetSizeCode();
  const int32_t d = kLineWeights[s];
  const int32_t kind = GetRelationType();
  const RelationStyle& style = GetRelationStyle(kind);
  const int32_t y = m_position.y;
  const int32_t l = GetLeftEnd(), r = GetRightEnd(), mid = Middle(l, r);

  // The label, centred over the line.
  const char* text = GetItem(m_familyTexts, 0);
  if ((m_labelSize.cx > 0 || m_labelSize.cy > 0) && !IsPackedTextNullOrEmpty(text)) {
    std::u16string wide;
    AppendPackedToWide(wide, text);
    ScopedFont font(dc, GetObjectFont(&context, s));
    const COLORREF previous = dc.SetTextColor(m_labelColor & kColorMask);
    DrawTextAligned(dc, wide.c_str(), LabelX(), Shift(y, -int64_t{LabelRaise()}), 0xA000000, m_labelFill);
    dc.SetTextColor(previous);
  }

  const ColorValue colour = GetDrawColor();
  ScopedPen selected(dc, GetPenForStyle(colour, s));
  PatternPen pen(dc);
  // The solid line flag overrides the pattern of the relation but leaves its colour and marks.
  pen.SetPattern((m_familyFlags & kFamilySolidLine) ? 0 : style.pattern, d);

  int32_t gap = 0;
  const bool traditional = (GetAppDisplayFlags() & kAppDisplayTraditional) != 0;
  // In the traditional display kind 15 gets no house and so no gap either. Its style still counts
  // as a house further down, so no other marks take its place.
  if (style.house && !(traditional && kind == 15)) {
    const int32_t b = s / 2 + 2;
    DrawHouse(dc, mid, y, b);
    gap = 2 * b;
  }
  if (kind == 21) {
    pen.SetPattern(1, d);
    const int32_t above = Shift(y, -2LL * d);
    if (gap > 0) {
      pen.MoveTo(l, above);
      pen.LineTo(Shift(mid, -int64_t{gap}), above);
      pen.MoveTo(Shift(mid, gap), above);
      pen.LineTo(r, above);
    } else {
      pen.MoveTo(l, above);
      pen.LineTo(r, above);
    }
    pen.SetPattern(0, d);
  }

  // Status entries: each one with digits draws its marks along the line.
  bool statusDrawn = false;
  {
    const std::string status = PackedTextToNarrow(GetStatusString());
    // Begins as the relation kind and changes with each known letter. "d40s80" draws the divorce
    // mark 40 units from the left end and the separation mark at 80. A number after an unknown
    // letter repeats the mark in force, and a letter without a number draws nothing itself but
    // still sets the code.
    int32_t code = kind;
    const char* p = status.c_str();
    while (*p) {
      if (const int32_t mark = StatusLetterMark(*p)) code = mark;
      ++p;
      if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
      const int32_t position = ReadPosition(p, true);
      // A mark beyond the right end is drawn at that end: on a line from 100 to 200, position 150
      // comes out at 200. The stored position isn't changed.
      const int32_t at = static_cast<int32_t>(std::min<int64_t>(r, static_cast<int64_t>(l) + position));
      DrawRelationMarks(dc, code, at, at, y, s);
      statusDrawn = true;
    }
  }

  DrawLines(dc, pen, gap);
  if (!statusDrawn && !style.house) DrawRelationMarks(dc, kind, l, r, y, s);

  if ((context.Option(2) & kDisplayShowMarkers) && HasHyperlink())
    dc.FillSolidRect(RECT{Shift(mid, -10), Shift(y, -7), Shift(mid, -5), Shift(y, -2)}, 0x0000FF);

  // End-of-family marks below the right end of the lowest line.
  const int32_t code = GetFamilyLineCode();
  if (code != 0) {
    int64_t xe = HasChildLine() ? GetChildRightEnd() : r;
    int64_t ye = HasChildLine() ? m_childPoint.y : y;
    const auto stroke = [&dc](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
      Stroke(dc, ClampToInt32(x1), ClampToInt32(y1), ClampToInt32(x2), ClampToInt32(y2));
    };
    if (code == kFamilyLineNoMoreChildren) {
      if (s >= 9) --xe;
      ScopedPen none(dc, nullptr);
      dc.FillRect(RECT{ClampToInt32(xe - 7), ClampToInt32(ye + 3), ClampToInt32(xe - 2), ClampToInt32(ye + 8)},
                  GetCachedBrush(colour));
    } else {
      // Thicker lines take up more room, so the mark is moved a little further in and down to stay
      // clear of them.
      if (s == 9 || s == 10) --xe, ++ye;
      else if (s >= 11) xe -= 2, ye += 2;
      if (code == kFamilyLinePossiblyMore) {
        stroke(xe - 6, ye + 10, xe - 6, ye + 2);
        stroke(xe - 10, ye + 6, xe - 2, ye + 6);
      } else if (code == kFamilyLineToComplete) {
        stroke(xe - 9, ye + 3, xe - 3, ye + 9);
        stroke(xe - 3, ye + 3, xe - 9, ye + 9);
      }
    }
  }

  // A family under the linking tool shows where a link would end: on the
  // children line when the link hangs from it, else on the family line.
  if (m_flags & kDrawLinkHighlight) {
    dc.SetBkColor(0x0000FF);
    // The remembered choice of line may date from a time when there was a children line, so its
    // presence is tested again.
    const bool children = HasChildLine() && m_linkTargetOnChildren;
    const int32_t ly = children ? m_childPoint.y : y;
    const int32_t a = children ? GetChildLeftEnd() : l;
    const int32_t b = children ? GetChildRightEnd() : r;
    for (int32_t hx : {a, Middle(a, b), b}) dc.FillSolidRect(SquareAt(hx, ly), 0x0000FF);
  }
}

// Codes 10, 11 and 12 are the left end, middle and right end of the family line; 15, 16 and 17 are
// the same for the children line; 13 and 18 are the connector's start and end, and 20 plus n is
// status entry n. Handles come before the lines, so an end can be grabbed although it also lies on
// the line. It reads m_bounds, which must have been computed; points outside give 0 at once.
int32_t CFamily::FindHitCode(int32_t x, int32_t y) {
  const RECT& b = m_bounds;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return 0;
  const int32_t fy = m_position.y;
  const int32_t l = GetLeftEnd(), r = GetRightEnd(), mid = Middle(l, r);
  if (Near(x, y, l, fy)) return 10;
  // The right end is held back until the status entries have been tested, because a mark drawn on
  // that end would otherwise be impossible to grab.
  int32_t deferred = Near(x, y, r, fy) ? 12 : 0;
  if (!deferred) {
    if (HasChildLine()) {
      const int32_t cy = m_childPoint.y;
      const int32_t cl = GetChildLeftEnd(), cr = GetChildRightEnd();
      if (Near(x, y, cr, cy)) return 17;
      if (Near(x, y, cl, cy)) return 15;
      if (Near(x, y, mid, fy)) return 11;
      if (Near(x, y, ChildMiddle(), cy)) return 16;
      const int32_t hit = m_connector.HitTestHandle(x, y, &m_position, &m_childPoint);
      if (hit == kHandleStart) return 13;
      if (hit == kHandleEnd) return 18;
      if (hit != 0) return hit;
    } else if (Near(x, y, mid, fy)) {
      // Without a children line the middle answers as the connector's end. DragHandle then moves
      // the child point to the mouse, which is how a children line is pulled out of the family
      // line.
      return 18;
    }
  }
  const int32_t s = GetSizeCode();
  const std::vector<StatusEntry> entries = ParseStatusEntries(PackedTextToNarrow(GetStatusString()).c_str());
  if (!entries.empty() && std::llabs(int64_t{y} - fy) <= s + 2) {
    for (size_t n = 0; n < entries.size(); ++n) {
      if (entries[n].position < 0) continue;
      const int64_t at = static_cast<int64_t>(l) + entries[n].position;
      if (std::llabs(x - at) <= s + 2 || at >= r) return 20 + static_cast<int32_t>(n);
    }
  }
  if (deferred) return deferred;
  if (HitTestSegment(x, y, l, fy, r, fy)) return kHitBody;
  if (HasChildLine() && HitTestSegment(x, y, GetChildLeftEnd(), m_childPoint.y,
                                       GetChildRightEnd(), m_childPoint.y))
    return kHitBody;
  auto inside = [x, y](const RECT& rc) { return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom; };
  if (inside(GetLabelRect()) || inside(m_endMarkArea)) return kHitBody;
  return 0;
}

// Draw and HitTestPoint both take the icons from here, so what is drawn and what is hit agree. The
// first icon stands above the line near its right end, or above the whole bounds when the label
// reaches into its place. The other two need a line of at least 100 units.
std::vector<IconItem> CFamily::GetIconList() const {
  std::vector<IconItem> icons;
  const RECT label = GetLabelRect();
  const int32_t ix = Shift(GetRightEnd(), -20);
  const bool labelBeyond = label.right > label.left && label.right > ix;
  icons.push_back({ix, labelBeyond ? Shift(m_bounds.top, -16) : Shift(m_position.y, -18), kFamilyIcon});
  if (int64_t{m_right} - m_left >= 100) {
    icons.push_back({Shift(GetRightEnd(), -40), Shift(m_position.y, 4), kFamilyIconChildren});
    icons.push_back({ix, Shift(m_position.y, 4), kFamilyIconUnions});
  }
  return icons;
}

int32_t CFamily::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  if (m_flags & kDrawClassBit) {
    const std::vector<IconItem> icons = GetIconList();
    const int32_t n = static_cast<int32_t>(icons.size());
    if (FindIcon(x, y, icons.data(), n) != 0) {
      if (flags & kHitIconTip) IconToolTip(x, y, icons.data(), n);
      return kHitIcon;
    }
  }
  const int32_t code = FindHitCode(x, y);
  // Handle codes are returned as they are when handles are asked for. With other flags just the
  // two middles, 11 and 16, keep their code, and with no flags every hit is the body.
  if (code == 0 || (flags & kHitHandles) || (flags != 0 && (code == 11 || code == 16))) return code;
  return kHitBody;
}

// The counterpart of FindHitCode: gives the place of a handle code. DragHandle uses it as the
// anchor of a move and DrawSelection for its squares. A code that matches nothing gives the
// reference point, and the result is still true.
bool CFamily::GetHandlePoint(POINT& out, int32_t handle) {
  const int32_t y = m_position.y;
  const int32_t l = GetLeftEnd(), r = GetRightEnd();
  switch (handle) {
    case 10: out = {l, y}; return true;
    case 12: out = {r, y}; return true;
    case 11:
    case -1: out = {Middle(l, r), y}; return true;
    case 15: out = {GetChildLeftEnd(), m_childPoint.y}; return true;
    case 17: out = {GetChildRightEnd(), m_childPoint.y}; return true;
    case 16: out = {ChildMiddle(), m_childPoint.y}; return true;
    case 18: out = m_childPoint; return true;
    default: break;
  }
  // Codes 20 to 89 leave room for 70 status entries. The point isn't held at the right end as it
  // is in Draw.
  if (handle >= 20 && handle < 90) {
    const int32_t position = GetStatusEntryPosition(handle - 20);
    if (position >= 0) {
      out = {Shift(l, position), y};
      return true;
    }
  }
  if (handle >= kHandleStart) {
    out = m_connector.GetHandlePoint(handle, &m_position, &m_childPoint);
    return true;
  }
  out = m_position;
  return true;
}

// An end handle changes one offset and leaves the rest in place. Handles 11 and 13 move the whole
// family by the distance from the anchor to the mouse, and 16 and 18 move the child point, with
// the children line following through its offsets. The handle is passed by reference because its
// point may disappear, in which case it becomes 0 and the caller must stop using it.
void CFamily::DragHandle(int32_t& handle, POINT p, uint32_t flags) {
  switch (handle) {
    case 10: m_left = CoordinateDelta(p.x, m_position.x); break;
    case 12: m_right = CoordinateDelta(p.x, m_position.x); break;
    case 11:
    case 13: {
      POINT anchor{};
      GetHandlePoint(anchor, handle);
      MoveBy(CoordinateDelta(p.x, anchor.x), CoordinateDelta(p.y, anchor.y));
      break;
    }
    case 15: m_childLeft = CoordinateDelta(p.x, m_childPoint.x); break;
    case 17: m_childRight = CoordinateDelta(p.x, m_childPoint.x); break;
    case 16:
    case 18: {
      POINT anchor{};
      GetHandlePoint(anchor, handle);
      m_childPoint.x = ClampToInt32(int64_t{m_childPoint.x} + p.x - anchor.x);
      m_childPoint.y = ClampToInt32(int64_t{m_childPoint.y} + p.y - anchor.y);
      break;
    }
    default:
      if (handle >= 20 && handle < 90) {
        // Held at 0 or more, since a negative position would make SetStatusEntryPosition remove
        // the number and the mark would vanish during the drag.
        SetStatusEntryPosition(handle - 20, std::max(0, CoordinateDelta(p.x, GetLeftEnd())));
      } else if (handle > kHandleEnd || handle == kHandleStartMid || handle == kHandleEndMid) {
        m_connector.MoveHandle(handle, p.x, p.y);
        // Points are merged only when the drag ends, so that a point can be moved across a
        // neighbour without being lost on the way.
        if ((flags & kDragFinished) && m_connector.FindMergeNeighbour(handle, &m_position, &m_childPoint) != 0) {
          m_connector.RemoveHandlePoint(handle);
          handle = 0;
        }
      }
      break;
  }
  InvalidateGeometry();
  ComputeBounds();
  // ComputeBounds leaves the label out, so its height and 8 units are allowed for here. The exact
  // bounds follow with the next layout.
  if (m_labelSize.cy > 0) m_bounds.top = std::min(m_bounds.top, Shift(m_position.y, -int64_t{m_labelSize.cy} - 8));
}

// The squares are placed by GetHandlePoint, so they stand where FindHitCode looks for the handles.
// Status entries and the inner points of the connector can be dragged too but get no square here.
void CFamily::DrawSelection(IDrawDevice& dc) {
  constexpr COLORREF colour = 0x800000;
  auto square = [&dc](POINT p) { dc.FillRect(SquareAt(p.x, p.y), GetCachedBrush(colour)); };
  POINT p{};
  for (int32_t h : {10, 11, 12}) {
    GetHandlePoint(p, h);
    square(p);
  }
  if (HasChildLine()) {
    for (int32_t h : {15, 16, 17}) {
      GetHandlePoint(p, h);
      square(p);
    }
  }
}
