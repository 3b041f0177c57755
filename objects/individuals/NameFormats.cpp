/*
 * Builds a person's display name from a template in which codes such as %F and %L stand for name
 * parts. Text between the codes is held back until it is known whether the parts on both sides are
 * empty, so a missing part takes its spaces, brackets and quotes with it. The overloads all end in
 * the one that walks a template; a preset number only selects an entry of the fixed table first.
 * The same table serves the search for a template's number and the list of previews, which tries
 * the presets in an order of its own.
 */
#include "objects/individuals/NameFormats.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// Entries with typographic quotes are UTF-8; every entry is read as UTF-8.
constexpr const char* kNameFormats[kNameFormatCount] = {
    "Custom",
    "%F",
    "%F.",
    "%F %M",
    "%F. %M.",
    "%F %M.",
    "%F %L",
    "%F. %L",
    "%F %L %L2",
    "%L",
    "%L %L2",
    "%N",
    "%N %L",
    "%N %L (%L2)",
    "%N %L-%L2",
    "%N %L \u201C%L2\u201D",
    "%F %M %L (%L2)",
    "%F %M %L-%L2",
    "%F %M %L \u201C%L2\u201D",
    "%F %M. %L (%L2)",
    "%F (%N) %M %L (%L2)",
    "%F (%N) %M. %L (%L2)",
    "%A",
    "%A %L",
    "%A %L (%L2)",
    "%T %L",
    "%T %L %S",
    "%T %L, %S",
    "%T %L %L2 %S",
    "%T %L %L2, %S",
    "%T %F %L %L2 %S",
    "%T %F. %L %L2 %S",
    "%T %F. %M. %L %L2 %S",
    "%L, %S",
    "%F %L, %S",
    "%T %F %M %L (%L2) %S",
    "%T %F %M. %L (%L2) %S",
    "%T %F (%N) %M %L (%L2) %S",
    "%T %F (%N) %M. %L (%L2) %S",
    "%L, %F",
    "%L, %F.",
    "%L, %F. %S",
    "%L, %F %M",
    "%L, %F %M.",
    "%L, %F. %M.",
    "%L (%L2), %F %M",
    "%L (%L2), %F %M.",
    "%T %L, %F %S",
    "%T %L, %F. %S",
    "%L %F",
    "%L %M %F",
    "%L %M. %F",
    "%L (%L2) %M %F",
    "%L2 (%L) %M %F",
    "%L-%L2 %M %F",
    "%L2-%L %M %F",
    "%L (%L2) %F %M",
    "%L (%L2) %F %M.",
    "%L-%L2 %F %M",
    "%L-%L2 %F %M.",
    "%T %L (%L2) %F %S",
    "%T %L (%L2) %M %F %S",
    "%T %L (%L2) %M. %F %S",
    "%T %L (%L2) %F %M %S",
    "%T %L (%L2) %F %M. %S",
    "%T %L %F %S",
    "%T %L %M %F %S",
    "%T %L %M. %F %S",
    "%T %L %F %M %S",
    "%T %L %F %M. %S",
    "%T %L %F. %M. %S",
    "%F%L",
    "%F%M%L",
    "%F%M%L%L2",
    "%T%F%M%L%S",
    "%T%F%M%L%L2%S",
    "%L%F",
    "%T%L%F%S",
    "%L%M%F",
    "%T%L%M%F%S",
    "%L%L2%M%F",
    "%T%L%L2%M%F%S",
    "%T %F %M %L %L2, %S",
    "%T %F %M \u201C%N\u201D %L %L2, %S",
    "%T %F %L %L2, %S",
    "%T %F \u201C%N\u201D %L %L2, %S",
    "%T %N %L %L2, %S",
    "%T %A %L %L2, %S",
    "%F %L2 (%L)",
    "%F %M %L2 (%L)",
    "%F %M. %L2 (%L)",
    "%F %L2 o.s. %L",
    "%F %M %L2 o.s. %L",
    "%F %M. %L2 o.s. %L",
    "%T %F %M \u201C%N\u201D %L (%L2) %A",
    "%T %F (%M) \u201C%N\u201D %L (%L2) %A",
    "%T %F-%M \u201C%N\u201D %L (%L2) %A",
    "%T %F \u201C%N\u201D %L (%L2) %A",
    "%T %M \u201C%N\u201D %L (%L2) %A",
    "%T %F \u201C%N\u201D %L (%L2) {=%S} %A",
    "%T %F %M \u201C%N\u201D %L (%L2) {=%S} %A",
    "%A %L %F",
    "%T %F (%N) %L",
    "%F (%N) %L",
    "%F %L2",
    "%F %L2 %L",
    "%F %M %L",
};

// 1 to 106, the similar ones side by side.
constexpr std::array<uint8_t, kNameFormatPresetCount> MakePreviewOrder() {
  // The numbers are positions in kNameFormats, so an entry inserted in the middle of that table
  // would shift those after it. Each preset is listed once; a number left out would leave a 0 at
  // the end, which formats as the fallback.
  std::array<uint8_t, kNameFormatPresetCount> order{};
  size_t n = 0;
  auto one = [&](int v) { order[n++] = static_cast<uint8_t>(v); };
  auto run = [&](int from, int to) {
    for (int v = from; v <= to; ++v) one(v);
  };
  for (int v : {1, 2, 3, 4, 5, 6, 104, 7, 8, 105, 88, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 89, 106, 19, 90, 20,
                21, 22, 23, 101, 24, 103, 102})
    one(v);
  run(25, 30);
  for (int v : {84, 31, 32, 82, 83, 85, 86, 87}) one(v);
  run(33, 38);
  run(94, 100);
  run(39, 81);
  for (int v : {91, 92, 93}) one(v);
  return order;
}
constexpr std::array<uint8_t, kNameFormatPresetCount> kPreviewOrder = MakePreviewOrder();

// The length of the UTF-8 sequence at `s` (at least 1, at most what is
// left): a broken sequence counts byte by byte so nothing is read past the end.
size_t SequenceLength(std::string_view s, size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  // The lead byte tells the length: 0xE2 begins three bytes. A stray continuation byte counts as
  // one.
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  if (at + n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
  return n;
}

// The length must come from SequenceLength at the same place, which has checked that the bytes
// exist. E2 80 9C gives 0x2000 + 0 + 0x1C = 0x201C, an opening quote.
uint32_t CodePointAt(std::string_view s, size_t at, size_t length) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
  switch (length) {
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    case 4: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    default: return b(0);
  }
}

// An opening mark belongs to the part after it and is written when that part is present.
bool IsOpeningMark(uint32_t c) {
  switch (c) {
    case 0x28: case 0x3C: case 0x5B: case 0x7B: case 0xAB: case 0x2018: case 0x201C: case 0x2039: return true;
    default: return false;
  }
}

// A closing mark belongs to the part before it. The low quotes 0x201A and 0x201E count as closing
// too.
bool IsClosingMark(uint32_t c) {
  switch (c) {
    case 0x29: case 0x3E: case 0x5D: case 0x7D: case 0xBB: case 0x2019: case 0x201A: case 0x201D: case 0x201E:
    case 0x203A: return true;
    default: return false;
  }
}

// One of these bytes in a template's text decides for the single character after it, in place of
// the rule for its kind, and is not written itself.
constexpr char kIfNextPresent = 1;
constexpr char kIfPreviousPresent = 2;
constexpr char kAlways = 3;

// Which of the held-back characters may be written now.
struct SeparatorState {
  bool nextPresent = false;
  bool previousPresent = false;
  // Set when the part about to be written is not empty and some part was written before it;
  // ordinary characters such as spaces and commas depend on it.
  bool between = false;
};

void WritePending(std::string& out, std::string_view pending, const SeparatorState& state) {
  for (size_t i = 0; i < pending.size();) {
    const char c = pending[i];
    if (c == kIfNextPresent || c == kIfPreviousPresent || c == kAlways) {
      // A marker with no character after it is dropped.
      if (++i >= pending.size()) break;
      const size_t n = SequenceLength(pending, i);
      if (c == kAlways || (c == kIfNextPresent ? state.nextPresent : state.previousPresent)) out.append(pending, i, n);
      i += n;
      continue;
    }
    const size_t n = SequenceLength(pending, i);
    const uint32_t cp = CodePointAt(pending, i, n);
    // In "%L (%L2)" with no second name, the space has nothing to separate and the bracket nothing
    // to open, so both go; the closing bracket then finds its part missing and goes too.
    const bool write = IsOpeningMark(cp) ? state.nextPresent : IsClosingMark(cp) ? state.previousPresent : state.between;
    if (write) out.append(pending, i, n);
    i += n;
  }
}

bool IsCombiningMark(uint32_t c) { return (c >= 0x300 && c <= 0x36F) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF); }

// The initial of a part: its first character with the marks that belong to
// it (an "E" and its accent typed apart), or nothing for an empty part. A
// character beyond the 16-bit range is one character, kept whole.
std::string_view InitialOf(std::string_view part) {
  if (part.empty()) return {};
  size_t end = SequenceLength(part, 0);
  // Marks are taken as long as they follow one another, so an initial with two accents keeps both.
  while (end < part.size()) {
    const size_t n = SequenceLength(part, end);
    if (!IsCombiningMark(CodePointAt(part, end, n))) break;
    end += n;
  }
  return part.substr(0, end);
}

// The part a code after "%" reads and the code's length, or -1 when the
// character is not a code (it then stands for itself).
int32_t PartOfCode(std::string_view code, size_t& length) {
  length = 1;
  switch (code[0]) {
    case 'F': return kNameItemFirst;
    case 'M': return kNameItemMiddle;
    case 'N': return kNameItemNick;
    case 'A': return kNameItemAlternative;
    case 'T': return kNameItemTitle;
    case 'S': return kNameItemSuffix;
    case 'L':
      // The two-character codes are tried before the plain L, or "%L2" would read as the last name
      // followed by a "2".
      if (code.size() > 1 && code[1] == '2') {
        length = 2;
        return kNameItemLast2;
      }
      if (code.size() > 1 && code[1] == 'P') {
        length = 2;
        return kNameItemSpare;
      }
      return kNameItemLast;
    default: return -1;
  }
}

}  // namespace

const char* NameFormatTemplate(int32_t index) {
  // Null for a number outside the table. Number 0 is valid here, although it is no preset.
  return index >= 0 && index < kNameFormatCount ? kNameFormats[index] : nullptr;
}

int32_t FindNameFormat(std::string_view utf8Template) {
  // Built once on first use. The keys are views of the table's constant strings, so they stay
  // valid without copies.
  static const std::unordered_map<std::string_view, int32_t> lookup = [] {
    std::unordered_map<std::string_view, int32_t> map;
    for (int32_t i = 0; i < kNameFormatCount; ++i) map.emplace(kNameFormats[i], i);
    return map;
  }();
  const auto found = lookup.find(utf8Template);
  return found == lookup.end() ? -1 : found->second;
}

void FormatPersonName(const NameParts& parts, std::string& out, int32_t index) {
  // Number 0 and numbers outside the table use kFallbackNameFormat instead of failing.
  const bool preset = index >= 1 && index < kNameFormatCount;
  FormatPersonName(parts, out, std::string_view(kNameFormats[preset ? index : kFallbackNameFormat]));
}

void FormatPersonName(const NameParts& parts, std::string& out, std::string_view templ) {
  // Cleared before the parts are read, so a part must not be a view of this same string.
  out.clear();
  // Literal text waits here until the parts on both sides are known. Most
  // of it is one or two characters, within the string's own room.
  std::string pending;
  SeparatorState state;
  bool written = false;
  for (size_t i = 0; i < templ.size();) {
    if (templ[i] != '%') {
      const size_t next = templ.find('%', i);
      const size_t end = next == std::string_view::npos ? templ.size() : next;
      pending.append(templ, i, end - i);
      i = end;
      continue;
    }
    if (++i >= templ.size()) {  // a "%" at the very end is text
      pending += '%';
      break;
    }
    size_t length = 1;
    const int32_t item = PartOfCode(templ.substr(i), length);
    // The "%" is dropped and the character stays, so "%%" writes one percent sign. It joins the
    // waiting text and follows the same rules.
    if (item < 0) {
      const size_t n = SequenceLength(templ, i);
      pending.append(templ, i, n);
      i += n;
      continue;
    }
    i += length;
    std::string_view text = parts[static_cast<size_t>(item)];
    bool initial = false;
    // The dot belongs to the code only after a first or middle name, where it asks for the
    // initial. An empty part drops its dot as well; after other codes a dot is plain text.
    if ((item == kNameItemFirst || item == kNameItemMiddle) && i < templ.size() && templ[i] == '.') {
      ++i;
      text = InitialOf(text);
      initial = true;
    }
    if (text.empty()) {
      // With nextPresent and between still false, this writes closing marks of the part before,
      // but no spaces. In "%F %M %L" without a middle name the first space goes here and the
      // second is kept by the last name: "First Last".
      WritePending(out, pending, state);
      state.previousPresent = false;
    } else {
      // Nothing goes before the first written part, so an empty title leaves no leading space.
      if (written) state.between = true;
      state.nextPresent = true;
      WritePending(out, pending, state);
      state = SeparatorState{};
      state.previousPresent = true;
      written = true;
      out += text;
      if (initial) out += '.';
    }
    pending.clear();
  }
  // No part follows the end of the template, so plain text there is not written; a closing mark
  // is, if its part was.
  state.between = false;
  WritePending(out, pending, state);
}

std::string FormatPersonName(const NameParts& parts, int32_t index) {
  std::string out;
  FormatPersonName(parts, out, index);
  return out;
}

std::string FormatPersonName(const NameParts& parts, std::string_view utf8Template) {
  std::string out;
  FormatPersonName(parts, out, utf8Template);
  return out;
}

const std::array<uint8_t, kNameFormatPresetCount>& NameFormatPreviewOrder() { return kPreviewOrder; }

const NameParts& NameFormatSampleParts() {
  // The order must follow the kNameItem numbers, which index this array. The last, spare part is
  // empty.
  static const NameParts samples = {"Full", "First", "Middle", "Last", "Last2", "Nick", "Alternative", "Title", "Suffix", ""};
  return samples;
}

std::vector<NameFormatPreview> NameFormatPreviews(const NameParts& parts) {
  std::vector<NameFormatPreview> previews;
  std::unordered_set<std::string> seen;
  std::string text;
  for (const uint8_t index : kPreviewOrder) {
    FormatPersonName(parts, text, index);
    // Presets that give the same text appear once, under the one that comes first in the preview
    // order. Without a middle name "%F %L" and "%F %M %L" match, and number 6 is kept, not 106.
    if (text.empty() || !seen.insert(text).second) continue;
    previews.push_back({index, text});
  }
  return previews;
}
