#include "objects/individuals/NameFormats.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Entries with typographic quotes are UTF-8; every entry is read as UTF-8.
const char* const kNameFormats[kNameFormatCount] = {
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

struct Piece {
  bool isPart = false;
  int32_t item = 0;     // name item of a part
  std::string literal;  // text of a literal
};

// The part code at s (after '%'): the name item and the code's length.
bool ParsePartCode(const char* s, int32_t& item, int32_t& length) {
  length = 1;
  switch (*s) {
    case 'F': item = kNameItemFirst; return true;
    case 'M': item = kNameItemMiddle; return true;
    case 'L':
      if (s[1] == '2') {
        item = kNameItemLast2;
        length = 2;
      } else {
        item = kNameItemLast;
      }
      return true;
    case 'N': item = kNameItemNick; return true;
    case 'A': item = kNameItemAlternative; return true;
    case 'T': item = kNameItemTitle; return true;
    case 'S': item = kNameItemSuffix; return true;
    default: return false;
  }
}

std::vector<Piece> SplitWord(std::string_view word) {
  std::vector<Piece> pieces;
  std::string literal;
  for (size_t i = 0; i < word.size();) {
    int32_t item = 0;
    int32_t length = 0;
    // The code parser looks one byte past a '%': the word's own bytes, or
    // the terminator of a copy.
    if (word[i] == '%' && i + 1 < word.size() &&
        ParsePartCode(std::string(word.substr(i + 1, 2)).c_str(), item, length)) {
      if (!literal.empty()) pieces.push_back({false, 0, literal});
      literal.clear();
      pieces.push_back({true, item, {}});
      i += 1 + static_cast<size_t>(length);
    } else {
      literal += word[i++];
    }
  }
  if (!literal.empty()) pieces.push_back({false, 0, literal});
  return pieces;
}

// One blank-separated word of a template, split once.
struct TemplateWord {
  std::string text;
  std::vector<Piece> pieces;
  bool plain = false;  // no part code: kept only between two kept words
};

// Whether a word expands to a text: a plain word always does, a word of
// parts when one of its parts is given.
bool WordIsGiven(const TemplateWord& word, const NameParts& parts) {
  bool anyPart = false;
  for (const Piece& p : word.pieces) {
    if (!p.isPart) continue;
    anyPart = true;
    if (!parts[static_cast<size_t>(p.item)].empty()) return true;
  }
  return !anyPart;
}

// Appends one blank-separated word (given, as above) to `out`.
void AppendWord(std::string& out, const TemplateWord& word, const NameParts& parts) {
  const std::vector<Piece>& pieces = word.pieces;
  bool anyPart = false;
  for (const Piece& p : pieces) anyPart = anyPart || p.isPart;
  if (!anyPart) {  // plain words ("o.s.") stay when a neighbour stays
    out += word.text;
    return;
  }
  const size_t start = out.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.isPart) {
      out += parts[static_cast<size_t>(p.item)];
      continue;
    }
    // A literal between two parts stays only when both are given; one
    // before the first part or after the last belongs to the whole word.
    const bool hasBefore = i > 0;
    const bool hasAfter = i + 1 < pieces.size();
    if (hasBefore && hasAfter) {
      const Piece& a = pieces[i - 1];
      const Piece& b = pieces[i + 1];
      const bool aGiven = !a.isPart || !parts[static_cast<size_t>(a.item)].empty();
      const bool bGiven = !b.isPart || !parts[static_cast<size_t>(b.item)].empty();
      if (aGiven && bGiven && out.size() > start) out += p.literal;
    } else {
      out += p.literal;
    }
  }
}

// One blank-separated word: empty when none of its parts is given.
std::string ExpandWord(const TemplateWord& word, const NameParts& parts) {
  std::string out;
  if (WordIsGiven(word, parts)) AppendWord(out, word, parts);
  return out;
}

std::vector<TemplateWord> SplitTemplate(std::string_view templ) {
  std::vector<TemplateWord> words;
  size_t start = 0;
  while (start <= templ.size()) {
    size_t end = templ.find(' ', start);
    if (end == std::string_view::npos) end = templ.size();
    const std::string_view text = templ.substr(start, end - start);
    if (!text.empty()) {
      TemplateWord& word = words.emplace_back();
      word.text = text;
      word.pieces = SplitWord(text);
      word.plain = word.pieces.size() == 1 && !word.pieces[0].isPart;
    }
    start = end + 1;
  }
  return words;
}

// Loading a document formats every person's names with the same one or two
// templates: each template is split into words once per thread, not once
// per person. Custom texts are never templates, so the set stays small; it
// is emptied should a caller pass many distinct ones.
const std::vector<TemplateWord>& SplitTemplateOnce(std::string_view templ) {
  constexpr size_t kMaxTemplates = 256;
  thread_local std::unordered_map<std::string, std::vector<TemplateWord>> split;
  // The two templates of the latest calls: a load or a save formats each
  // person's display name and full name in turn.
  struct Recent {
    std::string text;
    const std::vector<TemplateWord>* split = nullptr;
  };
  thread_local Recent recent[2];
  for (const Recent& r : recent)
    if (r.split && templ == r.text) return *r.split;
  std::string key(templ);
  auto found = split.find(key);
  if (found == split.end()) {
    if (split.size() >= kMaxTemplates) {
      split.clear();
      recent[0] = recent[1] = Recent{};
    }
    found = split.emplace(key, SplitTemplate(templ)).first;
  }
  recent[1] = std::move(recent[0]);
  recent[0] = Recent{std::move(key), &found->second};
  return *recent[0].split;
}

bool IsDangling(char c) { return c == ' ' || c == ',' || c == '-'; }

}  // namespace

const char* NameFormatTemplate(int32_t index) {
  return index >= 0 && index < kNameFormatCount ? kNameFormats[index] : nullptr;
}

int32_t FindNameFormat(const char* utf8Template) {
  if (!utf8Template) return -1;
  for (int32_t i = 0; i < kNameFormatCount; ++i)
    if (std::strcmp(kNameFormats[i], utf8Template) == 0) return i;
  return -1;
}

std::string ExpandNameTemplate(const char* utf8Template, const NameParts& parts) {
  std::string out;
  ExpandNameTemplate(out, utf8Template, parts);
  return out;
}

void ExpandNameTemplate(std::string& out, const char* utf8Template, const NameParts& parts) {
  out.clear();
  if (!utf8Template) return;
  // Groups "{=...}" first: kept (without the braces) when a part inside is
  // given, else dropped.
  std::string templ;
  // Most templates have no group: taken whole, where they stand.
  const char* firstGroup = std::strstr(utf8Template, "{=");
  for (const char* s = firstGroup ? utf8Template : ""; *s;) {
    if (s[0] == '{' && s[1] == '=') {
      const char* end = std::strchr(s, '}');
      if (!end) {
        templ += s;
        break;
      }
      TemplateWord inner;
      inner.text.assign(s + 2, end);
      inner.pieces = SplitWord(inner.text);
      if (!ExpandWord(inner, parts).empty()) templ += inner.text;
      s = end + 1;
      continue;
    }
    templ += *s++;
  }
  // Words; a plain word (no part) stays only between two kept words.
  const std::vector<TemplateWord>& split =
      SplitTemplateOnce(firstGroup ? std::string_view(templ) : std::string_view(utf8Template));
  // Which words stay, then the kept ones appended straight to the result:
  // no text per word.
  const size_t count = split.size();
  thread_local std::vector<uint8_t> given;
  given.assign(count, 0);
  for (size_t i = 0; i < count; ++i) given[i] = WordIsGiven(split[i], parts) ? 1 : 0;
  for (size_t i = 0; i < count; ++i) {
    if (!given[i]) continue;
    if (split[i].plain) {
      bool before = false;
      bool after = false;
      for (size_t j = 0; j < i; ++j) before |= given[j] && !split[j].plain;
      for (size_t j = i + 1; j < count; ++j) after |= given[j] && !split[j].plain;
      if (!before || !after) continue;
    }
    if (!out.empty()) out += ' ';
    AppendWord(out, split[i], parts);
  }
  while (!out.empty() && IsDangling(out.back())) out.pop_back();
  size_t lead = 0;
  while (lead < out.size() && IsDangling(out[lead])) ++lead;
  out.erase(0, lead);
}
