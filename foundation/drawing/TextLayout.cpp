#include "foundation/drawing/TextLayout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drawing/Geometry.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

constexpr int32_t kMaxLayoutUnits = 0xFFFF;
constexpr int32_t kMinLayoutWidth = 8;
constexpr int32_t kWidestFitting = 5000;
constexpr int32_t kStepWideningLimit = 600;

struct Line {
  int32_t start;   // first unit in the text
  int32_t length;  // units kept in the layout
  int32_t width;   // measured extent
};

bool IsBreakBefore(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; }
bool IsOtherBreakAfter(char16_t c) {
  switch (c) {
    case u'#': case u'%': case u'&': case u')': case u'*': case u'+': case u'.':
    case u':': case u'=': case u'>': case u'@': case u']': case u'}': case u'~':
      return true;
    default:
      return false;
  }
}
bool IsSlashLike(char16_t c) { return c == u'/' || c == u'\\' || c == u'_'; }
bool IsAnyBreakAfter(char16_t c) { return c == u'-' || IsSlashLike(c) || IsOtherBreakAfter(c); }

// The measured text: cumulative extents of every unit in reading order.
class Measured {
 public:
  Measured(const char16_t* text, int32_t length, std::vector<int32_t>&& extents)
      : m_text(text), m_length(length), m_extents(std::move(extents)) {}

  // The extent of units [from, to] (inclusive), as measured from the start
  // of the line.
  int32_t Extent(int32_t from, int32_t to) const {
    if (to < from) return 0;
    return m_extents[static_cast<size_t>(to)] - (from > 0 ? m_extents[static_cast<size_t>(from) - 1] : 0);
  }
  int32_t Total() const { return m_length > 0 ? m_extents[static_cast<size_t>(m_length) - 1] : 0; }
  char16_t At(int32_t i) const { return m_text[i]; }
  int32_t Length() const { return m_length; }
  // The index past the character at i (a surrogate pair is one character).
  int32_t NextChar(int32_t i) const {
    return (i + 1 < m_length && IsHighSurrogate(m_text[i]) && IsLowSurrogate(m_text[i + 1])) ? i + 2 : i + 1;
  }
  // Moves a cut back so that it does not split a surrogate pair.
  int32_t CharBoundary(int32_t i) const {
    return (i > 0 && i < m_length && IsLowSurrogate(m_text[i]) && IsHighSurrogate(m_text[i - 1])) ? i - 1 : i;
  }

 private:
  const char16_t* m_text;
  int32_t m_length;
  std::vector<int32_t> m_extents;
};

// The end (exclusive) of a line that overflowed at `overflow`, searching
// backwards for a break; -1 when there is none.
int32_t FindBreakBackwards(const Measured& m, int32_t start, int32_t overflow, int32_t width, bool forward) {
  int32_t lowest = start;
  if (!forward) {
    // Not before the first character that reaches half the width.
    lowest = overflow;
    for (int32_t k = start; k < overflow; ++k) {
      if (m.Extent(start, k) >= width / 2) {
        lowest = k;
        break;
      }
    }
  }
  // A space, carriage return or line feed: the line ends before it (and
  // before a carriage return in front of it), keeping at least one unit.
  for (int32_t k = overflow; k >= lowest && k > start; --k) {
    if (IsBreakBefore(m.At(k))) {
      int32_t end = k;
      if (m.At(k) == u'\n' && end - 1 > start && m.At(end - 1) == u'\r') --end;
      return end;
    }
  }
  // Characters after which a line may end, by priority.
  for (bool (*accept)(char16_t) : {+[](char16_t c) { return c == u'-'; }, &IsSlashLike, &IsOtherBreakAfter}) {
    for (int32_t k = overflow - 1; k >= lowest && k >= start; --k) {
      if (accept(m.At(k))) return k + 1;
    }
  }
  return -1;
}

// The end of a line that finds no break backwards, under the forward rule:
// the next break character, or the end of the text.
int32_t FindBreakForwards(const Measured& m, int32_t overflow) {
  for (int32_t j = overflow; j < m.Length(); ++j) {
    if (IsBreakBefore(m.At(j))) return j;
    if (IsAnyBreakAfter(m.At(j))) return j + 1;
  }
  return m.Length();
}

std::vector<Line> BreakLines(const Measured& m, int32_t width, uint32_t flags) {
  std::vector<Line> lines;
  const int32_t length = m.Length();
  const bool forward = (flags & kTextLayoutBreakForward) != 0;
  int32_t pos = 0;
  while (pos < length) {
    const int32_t start = pos;
    int32_t end = start;    // end of the line's characters (exclusive)
    int32_t next = start;   // where skipping begins
    bool consumedLineFeed = false;
    if (m.At(start) == u'\n') {
      // An empty line of the text: the line holds its line feed.
      end = next = start + 1;
      consumedLineFeed = true;
    } else {
      int32_t i = start;
      int32_t overflow = -1;
      while (i < length && m.At(i) != u'\n') {
        if (m.Extent(start, i) > width) {
          overflow = i;
          break;
        }
        i = m.NextChar(i);
      }
      if (overflow < 0) {
        end = next = i;
        if (i < length && end - 1 > start && m.At(end - 1) == u'\r') --end;
      } else if (overflow == start) {
        end = next = m.NextChar(start);  // a line has at least one character
      } else {
        int32_t cut = FindBreakBackwards(m, start, overflow, width, forward);
        if (cut < 0) cut = forward ? FindBreakForwards(m, overflow) : overflow;
        cut = m.CharBoundary(cut);
        if (cut <= start) cut = m.NextChar(start);
        end = next = cut;
        if (end < length && m.At(end) == u'\n' && end - 1 > start && m.At(end - 1) == u'\r') --end;
      }
    }
    lines.push_back({start, end - start, m.Extent(start, end - 1)});
    pos = next;
    if (!consumedLineFeed && pos < length && m.At(pos) == u'\n') ++pos;
    while (pos < length && m.At(pos) == u'\r') ++pos;
    while (pos < length && m.At(pos) == u' ') ++pos;
  }
  return lines;
}

std::vector<Line> OneCharPerLine(const Measured& m) {
  std::vector<Line> lines;
  for (int32_t i = 0; i < m.Length();) {
    const int32_t next = m.NextChar(i);
    lines.push_back({i, next - i, m.Extent(i, next - 1)});
    i = next;
  }
  return lines;
}

std::vector<Line> FitLines(const Measured& m, int32_t width, uint32_t flags, int32_t maxLines) {
  std::vector<Line> lines = BreakLines(m, width, flags);
  if (flags & kTextLayoutWidenInSteps) {
    const int32_t step = width / 2;
    while (lines.size() >= 3 && width <= kStepWideningLimit) {
      width += step;
      lines = BreakLines(m, width, flags);
    }
    return lines;
  }
  int32_t lineFeeds = 0;
  for (int32_t i = 0; i < m.Length(); ++i) lineFeeds += m.At(i) == u'\n';
  const int32_t limit = std::max(maxLines, lineFeeds);
  while (static_cast<int32_t>(lines.size()) > limit) {
    int64_t sum = 0;
    for (const Line& line : lines) sum += line.width;
    int64_t grow = (sum - static_cast<int64_t>(limit) * width) / limit;
    if (grow < 1) {
      grow = 1;
      if (lineFeeds >= maxLines) break;
    }
    if (width + grow > kWidestFitting) break;
    width += static_cast<int32_t>(grow);
    lines = BreakLines(m, width, flags);
  }
  return lines;
}

uint16_t Word(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }

void StoreLayout(TextBuffer& layout, const Measured& m, const std::vector<Line>& lines, int32_t width,
                 int32_t lineHeight) {
  int32_t chars = 0;
  for (const Line& line : lines) chars += line.length;
  const int32_t words = 3 + static_cast<int32_t>(lines.size()) + chars;
  char* out = layout.Allocate(words * 2);
  std::vector<uint16_t> header;
  header.reserve(3 + lines.size());
  header.push_back(Word(width));
  header.push_back(Word(lineHeight));
  header.push_back(Word(static_cast<int64_t>(lines.size())));
  for (const Line& line : lines) header.push_back(Word(line.length));
  std::memcpy(out, header.data(), header.size() * 2);
  char* at = out + header.size() * 2;
  for (const Line& line : lines) {
    for (int32_t i = 0; i < line.length; ++i) {
      const char16_t c = m.At(line.start + i);
      std::memcpy(at, &c, 2);
      at += 2;
    }
  }
}

}  // namespace

bool ReadTextLayout(const TextBuffer& layout, TextLayoutView& view) {
  view = TextLayoutView();
  const int32_t bytes = layout.GetLength();
  if (bytes < 6) return false;
  const auto* words = reinterpret_cast<const uint16_t*>(layout.GetBytes());
  const int32_t available = bytes / 2;
  const int32_t count = words[2];
  if (3 + count > available) return false;
  int64_t chars = 0;
  for (int32_t i = 0; i < count; ++i) chars += words[3 + i];
  if (3 + count + chars > available) return false;
  view.width = words[0];
  view.lineHeight = words[1];
  view.lineCount = count;
  view.lineLengths = words + 3;
  view.chars = reinterpret_cast<const char16_t*>(words + 3 + count);
  view.charCount = static_cast<int32_t>(chars);
  return true;
}

void BuildTextLayout(IDrawDevice& dc, TextBuffer& layout, const char16_t* text, int32_t length, int32_t width,
                     uint32_t flags) {
  if (length < 0) length = WideLength(text);
  if (!text || length == 0) {
    layout.Clear();
    return;
  }
  if (length > kMaxLayoutUnits) {
    length = kMaxLayoutUnits;
    if (IsHighSurrogate(text[length - 1])) --length;
  }
  width = std::max(width, kMinLayoutWidth);
  int32_t maxLines = static_cast<int32_t>(flags & kTextLayoutMaxLinesMask);
  if (maxLines == 0) maxLines = kTextLayoutMaxLinesMask;
  int32_t lineHeight = dc.GetTextMetrics().tmHeight;
  if (flags & kTextLayoutTightLines) lineHeight -= lineHeight < 15 ? 1 : 2;
  const int32_t haloRoom = (flags & kTextLayoutHaloRoom) ? 2 : 0;

  // Line and paragraph separators are measured as spaces: a line feed's own
  // width never counts (lines never hold one), and the text stays one
  // paragraph for the shaper, which lays out thousands of paragraphs far
  // more slowly than one long line.
  std::u16string measuredText(text, static_cast<size_t>(length));
  for (char16_t& c : measuredText)
    if (c == u'\n' || c == u'\r' || c == u'\x85' || c == u'\x2028' || c == u'\x2029') c = u' ';
  std::vector<int32_t> extents;
  dc.GetTextExtentExPoint(measuredText.data(), length, extents);
  extents.resize(static_cast<size_t>(length), extents.empty() ? 0 : extents.back());
  const Measured measured(text, length, std::move(extents));

  // A text with a line feed is never one line: drawn as one, its line feeds
  // would show as boxes.
  const bool hasLineFeed = std::find(text, text + length, u'\n') != text + length;
  std::vector<Line> lines;
  if (!(flags & (kTextLayoutMultiLine | kTextLayoutOneCharPerLine)) && !hasLineFeed &&
      (maxLines == 1 || measured.Total() <= width)) {
    lines.push_back({0, length, measured.Total()});
  } else if (flags & kTextLayoutOneCharPerLine) {
    lines = OneCharPerLine(measured);
  } else {
    lines = FitLines(measured, width, flags, maxLines);
  }
  int32_t widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  StoreLayout(layout, measured, lines, widest + haloRoom, lineHeight);
}

void BuildTextLayoutUtf8(IDrawDevice& dc, TextBuffer& layout, const char* utf8, int32_t width, uint32_t flags) {
  std::u16string wide;
  if (utf8) AppendUtf8ToWide(wide, utf8);
  BuildTextLayout(dc, layout, wide.data(), static_cast<int32_t>(wide.size()), width, flags);
}

void BuildTextLayoutPacked(IDrawDevice& dc, TextBuffer& layout, const char* packed, int32_t width,
                           uint32_t flags) {
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  BuildTextLayout(dc, layout, wide.data(), static_cast<int32_t>(wide.size()), width, flags);
}

uint64_t MeasureTextWide(IDrawDevice& dc, const char16_t* text) {
  const int32_t length = WideLength(text);
  if (length == 0) return 0;
  const SIZE size = dc.GetTextExtent(text, length);
  return (static_cast<uint64_t>(static_cast<uint32_t>(size.cy)) << 32) | static_cast<uint32_t>(size.cx);
}

int32_t MeasureTextWidthUtf8(IDrawDevice& dc, const char* utf8) {
  std::u16string wide;
  if (utf8) AppendUtf8ToWide(wide, utf8);
  if (wide.empty()) return 0;
  return dc.GetTextExtent(wide.data(), static_cast<int32_t>(wide.size())).cx;
}

uint64_t GetTextLayoutSize(const TextBuffer& layout) {
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return 0;
  const uint32_t height = static_cast<uint32_t>(view.lineCount * view.lineHeight);
  return (static_cast<uint64_t>(height) << 32) | static_cast<uint32_t>(view.width);
}

// Worked out in 64 bits: a box at the edge of the coordinate range gives a
// rectangle that stops there.
bool GetTextLayoutRectAt(RECT& rect, const TextBuffer& layout, int32_t x, int32_t y, uint32_t flags) {
  rect = RECT();
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return false;
  const int64_t width = view.width;
  const int64_t height = int64_t{view.lineCount} * view.lineHeight;
  int64_t left = x, top = y;
  switch ((flags & kTextAlignMask) >> kTextAlignShift) {
    case 1: left = x - width; break;
    case 2: left = x - (width + 1) / 2; break;
    default: break;
  }
  if (flags & kTextVCenter) top -= height / 2;
  if (flags & kTextBottom) top -= height;
  rect = {ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width), ClampToInt32(top + height)};
  return true;
}

bool GetTextLayoutRectIn(RECT& rect, const TextBuffer& layout, const RECT& box, uint32_t flags) {
  rect = RECT();
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return false;
  const int64_t width = view.width;
  const int64_t height = int64_t{view.lineCount} * view.lineHeight;
  int64_t left = box.left, top = box.top;
  switch ((flags & kTextAlignMask) >> kTextAlignShift) {
    case 1: left = box.right - width; break;
    case 2: left = box.left + (int64_t{box.right} - box.left - width) / 2; break;
    default: break;
  }
  if (flags & kTextVCenter) {
    top = box.top + (int64_t{box.bottom} - box.top - height) / 2;
  } else if (flags & kTextBottom) {
    top = box.bottom - height;
  }
  left = std::max<int64_t>(left, box.left);
  top = std::max<int64_t>(top, box.top);
  rect = {ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width), ClampToInt32(top + height)};
  return true;
}

void TextLayoutToText(TextBuffer& out, const TextBuffer& layout) {
  out.Clear();
  TextLayoutView view;
  if (ReadTextLayout(layout, view)) {
    const char16_t* at = view.chars;
    for (int32_t i = 0; i < view.lineCount; ++i) {
      const int32_t n = view.lineLengths[i];
      if (i > 0) out.AppendWideStringN(u"\r\n", 2);
      // A line that holds only its line feed is an empty line.
      if (!(n == 1 && at[0] == u'\n')) out.Append(at, n * 2);
      at += n;
    }
  }
  out.TerminateWide();
}
