/*
 * Turns phrase templates with numbered arguments into text, leaving out bracketed sub-phrases
 * whose arguments are empty: "{0}[ of {1}]" gives "3 of 9" for 3 and 9, but "3" when the second is
 * empty. A parser builds a tree of sub-phrases, an evaluator walks it over a vector of argument
 * texts, and a last pass resolves the markers that the evaluator left in the output. Messages and
 * scripts share this path and differ in how they supply arguments and report errors. Validation
 * compares the argument numbers of a translation with the English ones. Tag templates have a
 * separate, simpler grammar.
 */
#include "localisation/PhraseTemplate.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "foundation/automation/Variant.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/Translation.h"

namespace {

// A marker is U+FFFF followed by one of the kinds below. U+FFFF is a noncharacter and the kinds
// are low surrogates without a high one before them, so well-formed text does not contain such a
// pair.
constexpr char16_t kMarker = 0xFFFF;
constexpr char16_t kSpaceMarker = 0xDC00;
constexpr char16_t kUpperMarker = 0xDC01;
constexpr char16_t kRawMarker = 0xDC02;
constexpr int kMaxOpenSubPhrases = 19;
// A template quoted in an error text is cut to this many units when it is
// longer than any template accepted.
constexpr size_t kQuotedTemplateCut = 200;

struct SubPhrase;

// One struct serves all kinds of item; fields that a kind does not use keep their defaults.
struct Item {
  enum class Type : uint8_t { Literal, Placeholder, Condition, Space, Upper, Child } type = Type::Literal;
  bool allOf = false;         // joined by '&' or '^'
  bool raw = false;           // 'h'
  bool optional = false;      // "{!n"
  bool hasValue = false;
  bool valueNegated = false;  // "!="
  bool negated = false;       // "{?!" or an odd number of "{!}"
  int spaces = 0;
  std::u16string text;  // literal text, or the value after '='
  // Kept in the order written: a placeholder takes the first filled one, and a condition with a
  // value compares the first one only.
  std::vector<int> indices;
  // Shared and constant, so copying an item does not copy the tree under it; the pointer also lets
  // the two structs contain each other.
  std::shared_ptr<const SubPhrase> child;
};

struct SubPhrase {
  std::vector<Item> items;
};

std::u16string Number(int64_t n) { return Utf8ToU16(std::to_string(n)); }

// Replaces the '#W' '#C' '%d' directives of an error text in order.
std::u16string ErrorText(const char* format, std::initializer_list<std::u16string> values) {
  std::u16string out;
  auto it = values.begin();
  // Inserted values are not scanned again, so a quoted template that itself contains "#W" or "%d"
  // comes out as it is. A directive without a value left is dropped.
  for (const char* p = format; *p; ++p) {
    if ((p[0] == '#' && (p[1] == 'W' || p[1] == 'C')) || (p[0] == '%' && p[1] == 'd')) {
      if (it != values.end()) out += *it++;
      ++p;
      continue;
    }
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  }
  return out;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

struct PhraseTemplate::Tree {
  SubPhrase root;
  bool hasArguments = false;
  int highest = -1;
};

namespace {

// Recursive-descent parser for one template. An object serves a single Parse call, since error_
// and previous_ are not reset.
class Parser {
 public:
  Parser(std::u16string_view text, uint32_t flags) : t_(text), unquoted_((flags & kPhraseParseUnquoted) != 0) {}

  bool Parse(PhraseTemplate::Tree& tree) {
    tree_ = &tree;
    if (t_.size() > kMaxPhraseTemplateLength) {
      // The limit taken as a zero-based position is the first unit too many, so the error points
      // there.
      IllegalCharacter(kMaxPhraseTemplateLength);
      return false;
    }
    ParseSub(tree.root, 0);
    return error_.empty();
  }
  const std::u16string& error() const { return error_; }

 private:
  std::u16string Templ() const {
    if (unquoted_) return std::u16string();
    if (t_.size() > kMaxPhraseTemplateLength) return std::u16string(t_.substr(0, kQuotedTemplateCut)) + u"...";
    return std::u16string(t_);
  }
  std::u16string Pos(size_t at) const { return Number(static_cast<int64_t>(at) + 1); }

  void Fail(std::u16string message) {
    // The first error wins; it also ends the loops of the enclosing sub-phrases, so they neither
    // read on nor replace it.
    if (error_.empty()) error_ = std::move(message);
  }

  void IllegalCharacter(size_t at) {
    // A position at the end of the text has no unit to quote, so a space takes its place.
    std::u16string c(1, at < t_.size() ? t_[at] : u' ');
    Fail(ErrorText("Illegal character '#C' at position %d in template '#W'", {c, Pos(at), Templ()}));
  }
  void IllegalIndex(size_t at) {
    Fail(ErrorText("Illegal argument index at position %d in template '#W'", {Pos(at), Templ()}));
  }
  void MissingBrace() { Fail(ErrorText("Missing closing } in template '#W'", {Templ()})); }

  void AddLiteral(SubPhrase& sub, char16_t c) {
    if (sub.items.empty() || sub.items.back().type != Item::Type::Literal) sub.items.push_back(Item());
    sub.items.back().text.push_back(c);
    // From here on a condition is refused in this sub-phrase until a placeholder or a nested
    // sub-phrase clears the flag.
    literalInNode_ = true;
  }

  void NoteIndices(const Item& item) {
    tree_->hasArguments = true;
    for (int index : item.indices) tree_->highest = std::max(tree_->highest, index);
  }

  // Reads a placeholder or condition body from p (after "{", "{!", "{?" or
  // "{?!"); fills item, returns the position after '}'.
  size_t ParseBody(size_t p, Item& item, bool condition) {
    // True at the start and after each operator, when only an index may follow. For "{0|1=x}" it
    // goes false after 0, true after '|', false after 1, and then "=x" ends the body. The returned
    // position means something only while error_ is empty.
    bool wantIndex = true;
    for (;;) {
      if (p >= t_.size()) {
        MissingBrace();
        return p;
      }
      char16_t c = t_[p];
      if (IsDigit(c)) {
        if (!wantIndex) {  // "{0h1}": a second index needs an operator
          IllegalCharacter(p);
          return p;
        }
        // Saturates rather than overflows: a long run of digits is refused.
        const size_t first = p;
        int64_t n = 0;
        while (p < t_.size() && IsDigit(t_[p])) {
          if (n <= kMaxPhraseIndex) n = n * 10 + (t_[p] - u'0');
          ++p;
        }
        if (n > kMaxPhraseIndex) {
          IllegalIndex(first);
          return p;
        }
        item.indices.push_back(static_cast<int>(n));
        if (p < t_.size() && t_[p] == u'h') {
          // One 'h' marks the whole item: "{0|1h}" writes argument 0 raw as well.
          item.raw = true;
          ++p;
        }
        wantIndex = false;
        continue;
      }
      if (c == u'|' || c == u'&' || c == u'^' || c == u'}' || c == u'=') {
        // Refuses an operator without an index before it, as in "{|1}", and one without an index
        // after it, as in "{0|}".
        if (wantIndex) {
          IllegalIndex(p);
          return p;
        }
      }
      if (c == u'|') {
        wantIndex = true;
        ++p;
        continue;
      }
      if (c == u'&' || c == u'^') {
        if (!condition) {
          IllegalCharacter(p);
          return p;
        }
        // The flag holds for the whole condition, whichever operators stand beside this one.
        item.allOf = true;
        wantIndex = true;
        ++p;
        continue;
      }
      if (c == u'}') return p + 1;
      if (c == u'!' || c == u'=') {
        if (c == u'!') {
          if (p + 1 >= t_.size() || t_[p + 1] != u'=') {
            IllegalCharacter(p);
            return p;
          }
          if (wantIndex) {
            IllegalIndex(p);
            return p;
          }
          item.valueNegated = true;
          ++p;
        }
        ++p;
        // The value runs to the next '}' and may hold operators and brackets, but no '}'. It may
        // be empty: "{?0=}" is true when argument 0 is empty.
        size_t end = t_.find(u'}', p);
        if (end == std::u16string_view::npos) {
          MissingBrace();
          return t_.size();
        }
        item.hasValue = true;
        item.text.assign(t_.substr(p, end - p));
        return end + 1;
      }
      IllegalCharacter(p);
      return p;
    }
  }

  // Parses until the end of the text (depth 0) or the ']' that closes this
  // sub-phrase; returns the position after it. Depth is bounded by
  // kMaxOpenSubPhrases, so is the recursion.
  size_t ParseSub(SubPhrase& sub, int depth, size_t p = 0) {
    size_t subStart = p;
    // One flag serves all depths, so it is cleared on entry and again when a nested sub-phrase
    // returns.
    literalInNode_ = false;
    while (p < t_.size() && error_.empty()) {
      char16_t c = t_[p];
      if (c == u'[') {
        // depth counts the sub-phrases already open: nineteen may nest, and the twentieth '[' is
        // refused.
        if (depth + 1 > kMaxOpenSubPhrases) {
          IllegalCharacter(p);
          return p;
        }
        Item item;
        item.type = Item::Type::Child;
        auto child = std::make_shared<SubPhrase>();
        p = ParseSub(*child, depth + 1, p + 1);
        item.child = std::move(child);
        sub.items.push_back(std::move(item));
        // The nested sub-phrase may have set the flag with its own text. Clearing it lets a
        // condition follow, as in "[a]{?0}".
        literalInNode_ = false;
        continue;
      }
      if (c == u']') {
        if (depth == 0) {
          Fail(ErrorText("Too many ] in template '#W'", {Templ()}));
          return p;
        }
        return p + 1;
      }
      if (c != u'{') {
        AddLiteral(sub, c);
        ++p;
        continue;
      }
      size_t open = p;
      char16_t d = p + 1 < t_.size() ? t_[p + 1] : 0;
      // "{[", "{]" and "{{" write the second character as plain text; there is no closing brace to
      // skip.
      if (d == u'[' || d == u']' || d == u'{') {
        AddLiteral(sub, d);
        p += 2;
        continue;
      }
      if (d == u'\\') {
        size_t end = t_.find(u'}', p);
        if (end == std::u16string_view::npos) {
          MissingBrace();
          return t_.size();
        }
        std::u16string_view name = t_.substr(p + 2, end - p - 2);
        if (name == u"n" || name == u"br") {
          // The line break counts as literal text, so a condition cannot follow it directly.
          AddLiteral(sub, u'\n');
        } else if (name == u"U") {
          Item item;
          item.type = Item::Type::Upper;
          sub.items.push_back(item);
        } else {
          IllegalCharacter(p + 2);
          return p;
        }
        p = end + 1;
        continue;
      }
      if (d == u' ') {
        size_t q = p + 1;
        while (q < t_.size() && t_[q] == u' ') ++q;
        if (q >= t_.size() || t_[q] != u'}') {
          if (q >= t_.size()) MissingBrace();
          else IllegalCharacter(q);
          return q;
        }
        Item item;
        item.type = Item::Type::Space;
        // The count is later written as a single unit between markers. The cap keeps it from being
        // 0xFFFF, which would read as a marker.
        item.spaces = static_cast<int>(std::min<size_t>(q - p - 1, 0xFFFE));
        sub.items.push_back(item);
        p = q + 1;
        continue;
      }
      if (d == u'!' && p + 2 < t_.size() && t_[p + 2] == u'}') {
        // "{!}" repeats the last condition parsed, inverted, even one from an earlier sub-phrase:
        // "[{?0}yes][{!}no]" gives "yes" when argument 0 is filled and "no" when it is empty.
        if (!previous_) {
          Fail(ErrorText("The negative condition at position %d must have a previous condition for template '#W'",
                         {Pos(open), Templ()}));
          return p;
        }
        Item item = *previous_;
        item.negated = !item.negated;
        sub.items.push_back(item);
        // The inverted copy becomes the previous condition, so a further "{!}" turns it back.
        previous_ = std::make_shared<Item>(item);
        tree_->hasArguments = true;
        literalInNode_ = false;
        p += 3;
        continue;
      }
      if (d == u'?') {
        Item item;
        item.type = Item::Type::Condition;
        size_t q = p + 2;
        if (q < t_.size() && t_[q] == u'!') {
          item.negated = true;
          ++q;
        }
        size_t end = ParseBody(q, item, true);
        if (!error_.empty()) return end;
        // Conditions come before the literal text of their sub-phrase; "[a{?0}]" is refused.
        if (literalInNode_) {
          // Cuts the braces off: open is at '{' and end is just after '}', so "{?0}" is quoted as
          // "?0".
          std::u16string condition(t_.substr(open + 1, end - open - 2));
          std::u16string subText(t_.substr(subStart, open - subStart));
          Fail(ErrorText("The condition {#W} at position %d must be at the beginning of the sub-phrase '#W' from "
                         "template '#W'",
                         {condition, Pos(open), subText, Templ()}));
          return end;
        }
        NoteIndices(item);
        sub.items.push_back(item);
        previous_ = std::make_shared<Item>(item);
        p = end;
        continue;
      }
      if (IsDigit(d) || (d == u'!' && p + 2 < t_.size() && IsDigit(t_[p + 2]))) {
        Item item;
        item.type = Item::Type::Placeholder;
        size_t q = p + 1;
        if (d == u'!') {
          // An optional argument is written when it is filled, but does not by itself keep the
          // sub-phrase, nor does its being empty count against it.
          item.optional = true;
          ++q;
        }
        p = ParseBody(q, item, false);
        if (!error_.empty()) return p;
        NoteIndices(item);
        sub.items.push_back(item);
        literalInNode_ = false;
        continue;
      }
      // A NUL unit in the text also makes d zero; the second test tells it from a '{' at the very
      // end.
      if (d == 0 && p + 1 >= t_.size()) {
        MissingBrace();
        return p;
      }
      if (d == u'|' || d == u'&' || d == u'^' || d == u'}' || d == u'=') {
        IllegalIndex(p + 1);
        return p;
      }
      IllegalCharacter(p + 1);
      return p;
    }
    // The innermost open sub-phrase gets here first, so its depth is the number of brackets still
    // open. The outer ones then find the error set.
    if (depth > 0 && error_.empty()) Fail(ErrorText("Missing %d closing ] in template '#W'", {Number(depth), Templ()}));
    return p;
  }

  std::u16string_view t_;
  bool unquoted_;
  PhraseTemplate::Tree* tree_ = nullptr;
  std::u16string error_;
  // The last condition parsed at any depth, for "{!}"; null until there is one.
  std::shared_ptr<Item> previous_;
  bool literalInNode_ = false;
};

// Bits of a sub-phrase's result word. A parent ORs in what its children return, so a kept child
// also helps to keep its parent, while a dropped child returns 0 and counts for nothing.
constexpr uint32_t kConditionTrue = 0x20000000;
constexpr uint32_t kConditionFalse = 0x10000000;
constexpr uint32_t kWritten = 0x40000000;
constexpr uint32_t kRequiredEmpty = 0x80000000;

// Walks a parsed tree once over a fixed set of argument texts. It holds a reference to the values,
// so they must outlive it.
class Evaluator {
 public:
  explicit Evaluator(const std::vector<std::u16string>& values) : values_(values) {}

  // Appends the sub-phrase's text to out and returns its result word.
  uint32_t Run(const SubPhrase& sub, std::u16string& out) {
    // Text goes straight to out, and a sub-phrase that is dropped cuts out back to this length.
    size_t start = out.size();
    uint32_t result = 0;
    bool lastConditionFalse = false;
    for (const Item& item : sub.items) {
      // Once a placeholder has asked for an argument beyond the count, the whole walk stops. Text
      // appended by then stays in out.
      if (beyond_ >= 0) return result;
      switch (item.type) {
        case Item::Type::Literal: out += item.text; break;
        // The stretch takes five units: an opening pair, the count and a closing pair.
        // ResolveMarkers needs the closing pair to know where to go on.
        case Item::Type::Space:
          out.push_back(kMarker);
          out.push_back(kSpaceMarker);
          out.push_back(static_cast<char16_t>(item.spaces));
          out.push_back(kMarker);
          out.push_back(kSpaceMarker);
          break;
        case Item::Type::Upper:
          for (int k = 0; k < 2; ++k) {
            out.push_back(kMarker);
            out.push_back(kUpperMarker);
          }
          break;
        case Item::Type::Placeholder: result |= Placeholder(item, out); break;
        case Item::Type::Condition: {
          bool truth = Condition(item);
          result |= truth ? kConditionTrue : kConditionFalse;
          lastConditionFalse = !truth;
          break;
        }
        case Item::Type::Child:
          // A child after a false condition is not evaluated unless something earlier in this
          // sub-phrase was true. Bad indices inside a skipped child therefore go unreported.
          if (lastConditionFalse && !(result & kConditionTrue)) break;
          result |= Run(*item.child, out);
          break;
      }
    }
    if (beyond_ >= 0) return result;
    bool keep;
    // A true condition keeps the sub-phrase unless a required argument was empty; failing that, a
    // false condition drops it; otherwise it needs a written argument. So "[abc]" vanishes, as
    // does a whole template that is only literal text.
    if ((result & kConditionTrue) && !(result & kRequiredEmpty)) keep = true;
    else if (result & kConditionFalse) keep = false;
    else keep = (result & kWritten) != 0;
    if (!keep) {
      out.resize(start);
      return 0;
    }
    return result;
  }

  int beyond() const { return beyond_; }

 private:
  // Null for an index beyond the count; never reads outside the values.
  const std::u16string* Arg(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= values_.size()) return nullptr;
    return &values_[static_cast<size_t>(index)];
  }

  uint32_t Placeholder(const Item& item, std::u16string& out) {
    uint32_t result = 0;
    // The first filled argument wins and later ones are not looked at: "{0|5}" with argument 0
    // filled raises no error when there is no argument 5.
    for (int index : item.indices) {
      const std::u16string* value = Arg(index);
      if (!value) {
        beyond_ = index;
        return result;
      }
      if (value->empty()) {
        // With a value after '=' an empty argument is no loss, since that value takes its place.
        if (!item.optional && !item.hasValue) result |= kRequiredEmpty;
        continue;
      }
      // A value that already contains U+FFFF goes in without raw markers around it.
      bool wrap = item.raw && value->find(kMarker) == std::u16string::npos;
      if (wrap) out += {kMarker, kRawMarker};
      out += *value;
      if (wrap) out += {kMarker, kRawMarker};
      if (!item.optional) result |= kWritten;
      return result;
    }
    // No argument was filled, so the value is written: "{0=none}" gives "none". After "!=" it is
    // written too but does not count as written, so "[{0!=none}]" alone still vanishes.
    if (item.hasValue) {
      out += item.text;
      if (!item.valueNegated && !item.optional) result |= kWritten;
    }
    return result;
  }

  bool Condition(const Item& item) const {
    bool truth;
    if (item.hasValue) {
      // "!=" compares like "=" here; only placeholders give it a meaning.
      const std::u16string* value = item.indices.empty() ? nullptr : Arg(item.indices[0]);
      // In a condition an index beyond the values counts as an empty argument, whereas a
      // placeholder stops the evaluation for it.
      truth = value ? *value == item.text : item.text.empty();
    } else {
      bool any = false, all = true;
      for (int index : item.indices) {
        const std::u16string* value = Arg(index);
        bool filled = value && !value->empty();
        any = any || filled;
        all = all && filled;
      }
      truth = item.allOf ? all : any;
    }
    return item.negated ? !truth : truth;
  }

  const std::vector<std::u16string>& values_;
  int beyond_ = -1;
};

// The argument vector of a message (at most 15 entries).
std::vector<std::u16string> MessageValues(uint32_t flags, FormatArgs args) {
  // The low four bits of flags give the number of arguments, limited to those really passed. The
  // next four bits go to the conversion of each argument.
  int count = static_cast<int>(flags & 0x0F);
  if (count > args.count) count = args.count;
  std::vector<std::u16string> values(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) args.items[i].AppendTo(values[static_cast<size_t>(i)], flags & 0xF0);
  return values;
}

// Resolves the markers; with keepRaw the raw markers stay for the caller.
std::u16string ResolveMarkers(std::u16string_view text, bool keepRaw) {
  std::u16string out;
  out.reserve(text.size());
  bool upperNext = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != kMarker) {
      // The pending upper-casing waits for the next ordinary character, so it passes over raw
      // markers and reaches the first letter of a raw value.
      if (upperNext) {
        upperNext = false;
        // Room for a surrogate pair and a closing zero. The pair is taken whole, because
        // upper-casing works on code points.
        char16_t unit[3] = {c, 0, 0};
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) unit[1] = text[++i];
        const char16_t* cursor = unit;
        char16_t upper[2];
        int n = CodePointToUtf16(NextUpperCodePoint(cursor), upper);
        out.append(upper, static_cast<size_t>(n));
        continue;
      }
      out.push_back(c);
      continue;
    }
    if (i + 1 >= text.size()) break;  // an unterminated marker ends the text
    char16_t kind = text[i + 1];
    if (kind == kRawMarker) {
      if (keepRaw) out += {kMarker, kRawMarker};
      i += 1;  // the marker goes, the text between stays
      continue;
    }
    if (kind == kUpperMarker) {
      // A pair of pairs: skip the second one too.
      i += 1;
      // The evaluator writes the upper marker twice; both pairs go, and together they affect one
      // character.
      if (i + 2 < text.size() && text[i + 1] == kMarker && text[i + 2] == kUpperMarker) i += 2;
      upperNext = true;
      continue;
    }
    // Any other marked stretch (the space marker) is dropped up to its close.
    size_t close = std::u16string_view::npos;
    // The search starts after the opening pair. For a space item it passes the count and stops at
    // the closing pair, so all five units go; if no close is found, the rest of the text is
    // dropped.
    for (size_t k = i + 2; k + 1 < text.size(); ++k)
      if (text[k] == kMarker && text[k + 1] == kind) {
        close = k;
        break;
      }
    if (close == std::u16string_view::npos) break;
    i = close + 1;
  }
  return out;
}

// The text a script value gives as a phrase argument; false when it has none.
bool VariantArgument(const Variant& source, std::u16string& out) {
  const Variant& value = source.Dereferenced();
  out.clear();
  switch (value.Type()) {
    // These give an empty text and still succeed, so conditions see them as not filled.
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
      return true;
    case VT_BSTR:
      out.assign(value.TextValue().View());
      return true;
    case VT_BOOL:
      // False stays empty, which lets a script switch a sub-phrase on and off with a Boolean.
      if (value.IntegerValue() != 0) out = u"True";
      return true;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // A null object reference counts as empty; a real object has no text and is refused.
      return value.ObjectValue() == nullptr;
    default:
      break;
  }
  Bstr text;
  if (!value.ChangeTypeToText(text)) return false;
  out.assign(text.View());
  return true;
}

PhraseOutcome Outcome(PhraseOutcome::Status status, int code = -1) {
  PhraseOutcome outcome;
  outcome.status = status;
  outcome.code = code;
  return outcome;
}

// Parses and evaluates for a script; text receives the marked text.
PhraseOutcome EvaluateForScript(std::u16string& text, std::u16string_view templ, const SafeArray* args) {
  PhraseTemplate phrase;
  PhraseOutcome outcome;
  if (!phrase.Parse(templ, &outcome.error)) {
    outcome.status = PhraseOutcome::Status::ParseError;
    return outcome;
  }
  // One number carries all outcomes, with -1 for success. Bad arguments must be tested before the
  // plain ">= 0", which would take them for bad indices.
  const int result = phrase.EvaluateVariants(text, args);
  if (result == PhraseTemplate::kBadArrayShape) return Outcome(PhraseOutcome::Status::BadShape);
  if (result >= PhraseTemplate::kBadArgumentBase)
    return Outcome(PhraseOutcome::Status::BadArgument, result - PhraseTemplate::kBadArgumentBase);
  if (result >= 0) return Outcome(PhraseOutcome::Status::BadIndex, result);
  // A template without arguments is reported apart, because it evaluates to an empty text.
  return Outcome(phrase.HasArguments() ? PhraseOutcome::Status::Formatted : PhraseOutcome::Status::NoArguments);
}

// The argument indices a template uses, or false when it does not parse.
bool IndicesOf(std::u16string_view templ, std::set<int>& indices, std::u16string* error);

}  // namespace

// --- PhraseTemplate

PhraseTemplate::PhraseTemplate() : m_tree(std::make_unique<Tree>()) {}
// Defined here, where Tree is complete, as the unique_ptr needs that to delete it. After a move
// the source has no tree and must be parsed or assigned again before it is evaluated.
PhraseTemplate::~PhraseTemplate() = default;
PhraseTemplate::PhraseTemplate(PhraseTemplate&&) noexcept = default;
PhraseTemplate& PhraseTemplate::operator=(PhraseTemplate&&) noexcept = default;

bool PhraseTemplate::Parse(std::u16string_view text, std::u16string* errors, uint32_t flags) {
  m_tree = std::make_unique<Tree>();
  Parser parser(text, flags);
  if (parser.Parse(*m_tree)) return true;
  // Discards the half-built tree, so a template that failed evaluates to nothing. The error is
  // appended to what the caller's string already holds.
  m_tree = std::make_unique<Tree>();
  if (errors) *errors += parser.error();
  return false;
}

bool PhraseTemplate::ParseUtf8(const char* text, std::u16string* errors, uint32_t flags) {
  return Parse(Utf8ToU16(text ? std::string_view(text) : std::string_view()), errors, flags);
}

bool PhraseTemplate::HasArguments() const { return m_tree && m_tree->hasArguments; }

int PhraseTemplate::HighestIndex() const { return m_tree ? m_tree->highest : -1; }

// Appends to buffer and returns the index that was beyond the arguments, or -1. The text still
// holds its markers, which the caller has to resolve.
int PhraseTemplate::Evaluate(std::u16string& buffer, uint32_t flags, FormatArgs args) const {
  const std::vector<std::u16string> values = MessageValues(flags, args);
  Evaluator evaluator(values);
  evaluator.Run(m_tree->root, buffer);
  return evaluator.beyond();
}

int PhraseTemplate::EvaluateVariants(std::u16string& buffer, const SafeArray* array) const {
  std::vector<std::u16string> values;
  // Without an array there are no values, so a placeholder reports its index as beyond the count.
  if (array) {
    if (array->Dimensions() != 1) return kBadArrayShape;
    values.resize(static_cast<size_t>(array->Count()));
    for (int32_t i = 0; i < array->Count(); ++i)
      if (!VariantArgument(*array->At(i), values[static_cast<size_t>(i)])) return kBadArgumentBase + i;
  }
  Evaluator evaluator(values);
  evaluator.Run(m_tree->root, buffer);
  return evaluator.beyond();
}

// --- script phrases

PhraseOutcome FormatPhrase(std::u16string& out, std::u16string_view templ, const SafeArray* args) {
  // Evaluating into a local string leaves out untouched when the outcome is an error.
  std::u16string text;
  PhraseOutcome outcome = EvaluateForScript(text, templ, args);
  if (outcome.ok()) out += ResolveMarkers(text, false);
  return outcome;
}

PhraseOutcome WritePhrase(std::u16string& out, std::u16string_view templ, const SafeArray* args,
                          const PhraseEncoder& encode) {
  std::u16string text;
  PhraseOutcome outcome = EvaluateForScript(text, templ, args);
  if (!outcome.ok()) return outcome;
  const std::u16string resolved = ResolveMarkers(text, true);
  std::u16string_view rest = resolved;
  bool raw = false;
  // Each raw marker flips the mode, so text before, inside and after a raw value reaches the
  // encoder as separate stretches with raw false, true, false. Empty stretches are not passed on.
  for (;;) {
    const size_t marker = rest.find(std::u16string_view(u"\xFFFF\xDC02", 2));
    std::u16string_view stretch = rest.substr(0, marker);
    if (!stretch.empty()) {
      if (encode) encode(out, stretch, raw);
      else out += stretch;
    }
    if (marker == std::u16string_view::npos) break;
    rest.remove_prefix(marker + 2);
    raw = !raw;
  }
  return outcome;
}

// --- message templates

int EvaluatePhraseTemplate(std::u16string& out, std::u16string_view templ, uint32_t flags, FormatArgs args,
                           std::u16string* error) {
  PhraseTemplate phrase;
  std::u16string description;
  if (!phrase.Parse(templ, &description)) {
    if (error) *error = description;
    // -2 stands apart from -1, which Evaluate returns on success. Here the error replaces the
    // caller's string instead of being appended.
    return -2;
  }
  return phrase.Evaluate(out, flags, args);
}

bool PhraseTemplateHasArguments(std::u16string_view templ) {
  PhraseTemplate phrase;
  // Also false for a template that does not parse, so false alone does not prove it to be plain
  // text.
  return phrase.Parse(templ) && phrase.HasArguments();
}

std::u16string ResolvePhraseMarkers(std::u16string_view text) { return ResolveMarkers(text, false); }

void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ, FormatArgs args) {
  PhraseTemplate phrase;
  std::u16string error;
  if (!phrase.Parse(templ, &error)) {
    // The parse error takes the place of the message text, so it shows up where the message would.
    out += error;
    return;
  }
  // The evaluator would drop a template without arguments as an empty phrase, so it goes to
  // FormatTemplate instead.
  if (!phrase.HasArguments()) {
    FormatTemplate(out, templ, flags, args);
    return;
  }
  // A separate buffer, so that markers are resolved in the new text only and not in what out
  // already holds.
  std::u16string text;
  phrase.Evaluate(text, flags, args);
  out += ResolvePhraseMarkers(text);
}

namespace {

void CollectIndices(const SubPhrase& sub, std::set<int>& indices) {
  for (const Item& item : sub.items) {
    // Conditions count as well as placeholders, and the set merges repeated indices.
    indices.insert(item.indices.begin(), item.indices.end());
    if (item.child) CollectIndices(*item.child, indices);
  }
}

bool IndicesOf(std::u16string_view templ, std::set<int>& indices, std::u16string* error) {
  PhraseTemplate::Tree tree;
  Parser parser(templ, 0);
  if (!parser.Parse(tree)) {
    if (error) *error += parser.error();
    return false;
  }
  CollectIndices(tree.root, indices);
  return true;
}

std::u16string IndexList(const std::set<int>& indices) {
  std::u16string out;
  for (int index : indices) {
    if (!out.empty()) out += u", ";
    out += u"{" + Number(index) + u"}";
  }
  return out.empty() ? u"none" : out;
}

// The English text of a message identifier, or null.
const char* EnglishMessageText(uint32_t id) {
  const CLanguageDictionary& english = DefaultDictionary();
  // Identifiers from 0x100000 up belong to dialogs and get null here, so their templates are not
  // compared with English.
  if (id < 0x100000) {
    const char* key = GetMessageKey(id);
    return key ? english.GetMessage(key) : nullptr;
  }
  return nullptr;
}

}  // namespace

bool ValidateTranslatedTemplate(std::u16string_view english, std::u16string_view translated, std::u16string& errors) {
  std::set<int> englishIndices, translatedIndices;
  // The translation is parsed first because its errors are the ones to report, even when the
  // English text does not parse.
  if (!IndicesOf(translated, translatedIndices, &errors)) return false;
  if (!IndicesOf(english, englishIndices, nullptr)) return true;  // nothing to hold it against
  // Order and repetition do not matter: "{1}: {0}" matches "{0} of {1}", while "{1}" alone fails
  // with {1} against {0}, {1}.
  if (englishIndices == translatedIndices) return true;
  errors += u"The template '" + std::u16string(translated) + u"' uses the arguments " + IndexList(translatedIndices) +
            u" where the English text '" + std::u16string(english) + u"' uses " + IndexList(englishIndices) + u".";
  return false;
}

bool ValidateMessageTemplate(uint32_t id, std::u16string& errors) {
  const std::u16string text = Utf8ToU16(GetMessageText(id));
  std::u16string problem;
  if (text.empty()) {
    problem = u"The template is empty.";
  } else {
    PhraseTemplate phrase;
    if (phrase.Parse(text, &problem)) {
      if (!phrase.HasArguments()) {
        // Without arguments the evaluator yields nothing, which is what this problem text states.
        problem = ErrorText("The template '#W' will always produce an empty phrase.", {text});
      } else if (const char* english = EnglishMessageText(id)) {
        const std::u16string englishText = Utf8ToU16(english);
        // The result is not needed, since a mismatch leaves its text in problem, which is tested
        // below.
        if (englishText != text) ValidateTranslatedTemplate(englishText, text, problem);
      }
    }
  }
  if (problem.empty()) return true;
  errors += problem;
  errors += u'\n';
  // The problem is followed by a line saying where the text comes from: the key for a general
  // message, a description for the rest.
  if (const char* key = id < 0x100000 ? GetMessageKey(id) : nullptr) {
    errors += Utf8ToU16(key) + u": " + text;
  } else {
    TextBuffer source;
    errors += DescribeMessageSource(source, id, text.c_str());
  }
  return false;
}

// --- tag templates

bool TagTemplate::Parse(std::u16string_view text, const TagResolver& resolve, std::u16string* errors) {
  m_segments.clear();
  // A segment is a stretch of literal text and the tag list after it. "No. {A,B:3}!" gives one
  // with "No. ", two properties and length 3, then one with just "!".
  Segment current;
  auto fail = [&](const char* format, std::u16string_view what) {
    // Clearing the segments makes a failed template expand to nothing.
    m_segments.clear();
    if (errors) *errors += ErrorText(format, {std::u16string(what)});
    return false;
  };
  size_t p = 0;
  while (p < text.size()) {
    const char16_t c = text[p];
    if (c != u'{') {
      current.literal.push_back(c);
      ++p;
      continue;
    }
    if (p + 1 < text.size() && text[p + 1] == u'{') {
      current.literal.push_back(u'{');
      p += 2;
      continue;
    }
    // A tag list: names separated by spaces or commas, ":n", then "}".
    const size_t listStart = p + 1;
    ++p;
    bool closed = false;
    for (;;) {
      while (p < text.size() && (text[p] == u' ' || text[p] == u',')) ++p;
      if (p >= text.size()) break;
      if (text[p] == u'}') {
        closed = true;
        ++p;
        break;
      }
      if (text[p] == u':') {
        ++p;
        int64_t length = 0;
        while (p < text.size() && IsDigit(text[p])) {
          // Stops growing once past INT32_MAX, so a long run of digits cannot overflow; the result
          // is clipped below. A ':' without digits gives 0, which means no cut.
          if (length <= INT32_MAX) length = length * 10 + (text[p] - u'0');
          ++p;
        }
        // The length ends the list: after its digits only '}' is accepted, not even a space.
        if (p >= text.size() || text[p] != u'}')
          return fail("Missing closing } for tag '#W'", text.substr(listStart, p - listStart));
        current.length = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
        closed = true;
        ++p;
        break;
      }
      const size_t nameStart = p;
      while (p < text.size() && text[p] != u' ' && text[p] != u',' && text[p] != u':' && text[p] != u'}') ++p;
      const std::u16string_view name = text.substr(nameStart, p - nameStart);
      // Zero means an unknown name, so without a resolver every name is refused.
      const uint32_t property = resolve ? resolve(name) : 0;
      if (property == 0) return fail("Invalid tag name '#W'", name);
      current.properties.push_back(property);
    }
    if (!closed) return fail("Missing closing } for tag '#W'", text.substr(listStart));
    m_segments.push_back(std::move(current));
    current = Segment();
  }
  if (!current.literal.empty()) m_segments.push_back(std::move(current));
  return true;
}

void TagTemplate::Expand(std::u16string& out, const TagReader& read) const {
  for (const Segment& segment : m_segments) {
    out += segment.literal;
    for (uint32_t property : segment.properties) {
      std::u16string value = read ? read(property) : std::u16string();
      // The properties are alternatives: the first with a value is written and ends the list. The
      // literal text before them stays even when all are empty.
      if (value.empty()) continue;
      if (segment.length > 0) {
        // Cut on whole characters: a surrogate pair is never split.
        size_t units = 0;
        // The length counts characters, not units: 2 applied to a surrogate pair followed by "ab"
        // keeps the pair and "a", three units.
        for (int32_t n = 0; n < segment.length && units < value.size(); ++n)
          units += IsHighSurrogate(value[units]) && units + 1 < value.size() && IsLowSurrogate(value[units + 1]) ? 2 : 1;
        value.resize(units);
      }
      out += value;
      break;
    }
  }
}
