#include "localisation/PhraseTemplate.h"

#include <memory>
#include <vector>

#include "foundation/text/Unicode.h"

namespace {

constexpr char16_t kMarker = 0xFFFF;
constexpr char16_t kSpaceMarker = 0xDC00;
constexpr char16_t kUpperMarker = 0xDC01;
constexpr char16_t kRawMarker = 0xDC02;
constexpr int kMaxOpenSubPhrases = 19;

struct SubPhrase;

struct Item {
  enum class Type { Literal, Placeholder, Condition, Space, Upper, Child } type = Type::Literal;
  std::u16string text;  // literal text, or the value after '='
  std::vector<int> indices;
  bool allOf = false;        // joined by '&' or '^'
  bool raw = false;          // 'h'
  bool optional = false;     // "{!n"
  bool hasValue = false;
  bool valueNegated = false;  // "!="
  bool negated = false;       // "{?!" or an odd number of "{!}"
  int spaces = 0;
  std::shared_ptr<SubPhrase> child;
};

struct SubPhrase {
  std::vector<Item> items;
};

std::u16string Number(int n) {
  std::u16string s;
  std::string digits = std::to_string(n);
  for (char c : digits) s.push_back(static_cast<char16_t>(c));
  return s;
}

// Replaces the '#W' '#C' '%d' directives of an error text in order.
std::u16string ErrorText(const char* format, std::initializer_list<std::u16string> values) {
  std::u16string out;
  auto it = values.begin();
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

class Parser {
 public:
  explicit Parser(std::u16string_view text) : t_(text) {}

  bool Parse(SubPhrase& root) {
    ParseSub(root, 0);
    return error_.empty();
  }
  const std::u16string& error() const { return error_; }
  bool hasArguments() const { return hasArguments_; }

 private:
  std::u16string Templ() const { return std::u16string(t_); }
  std::u16string Pos(size_t at) const { return Number(static_cast<int>(at) + 1); }

  void Fail(std::u16string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  void IllegalCharacter(size_t at) {
    std::u16string c(1, at < t_.size() ? t_[at] : u' ');
    Fail(ErrorText("Illegal character '#C' at position %d in template '#W'", {c, Pos(at), Templ()}));
  }

  void AddLiteral(SubPhrase& sub, char16_t c) {
    if (sub.items.empty() || sub.items.back().type != Item::Type::Literal) sub.items.push_back(Item());
    sub.items.back().text.push_back(c);
    literalInNode_ = true;
  }

  // Reads a placeholder or condition body from p (after "{", "{!", "{?" or
  // "{?!"); fills item, returns the position after '}'.
  size_t ParseBody(size_t p, Item& item, bool condition) {
    bool wantIndex = true;
    for (;;) {
      if (p >= t_.size()) {
        Fail(ErrorText("Missing closing } in template '#W'", {Templ()}));
        return p;
      }
      char16_t c = t_[p];
      if (c >= u'0' && c <= u'9') {
        int n = 0;
        while (p < t_.size() && t_[p] >= u'0' && t_[p] <= u'9') n = n * 10 + (t_[p++] - u'0');
        if (n > 14) n = 15;  // beyond any argument vector: reported at evaluation
        item.indices.push_back(n);
        if (p < t_.size() && t_[p] == u'h') {
          item.raw = true;
          ++p;
        }
        wantIndex = false;
        continue;
      }
      if (c == u'|' || c == u'&' || c == u'^' || c == u'}' || c == u'=' ) {
        if (wantIndex) {
          Fail(ErrorText("Illegal argument index at position %d in template '#W'", {Pos(p), Templ()}));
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
            Fail(ErrorText("Illegal argument index at position %d in template '#W'", {Pos(p), Templ()}));
            return p;
          }
          item.valueNegated = true;
          ++p;
        }
        ++p;
        size_t end = t_.find(u'}', p);
        if (end == std::u16string_view::npos) {
          Fail(ErrorText("Missing closing } in template '#W'", {Templ()}));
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
  // sub-phrase; returns the position after it.
  size_t ParseSub(SubPhrase& sub, int depth, size_t p = 0) {
    size_t subStart = p;
    literalInNode_ = false;
    while (p < t_.size() && error_.empty()) {
      char16_t c = t_[p];
      if (c == u'[') {
        if (depth + 1 > kMaxOpenSubPhrases) {
          IllegalCharacter(p);
          return p;
        }
        Item item;
        item.type = Item::Type::Child;
        item.child = std::make_shared<SubPhrase>();
        p = ParseSub(*item.child, depth + 1, p + 1);
        sub.items.push_back(std::move(item));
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
      if (d == u'[' || d == u']' || d == u'{') {
        AddLiteral(sub, d);
        p += 2;
        continue;
      }
      if (d == u'\\') {
        size_t end = t_.find(u'}', p);
        if (end == std::u16string_view::npos) {
          Fail(ErrorText("Missing closing } in template '#W'", {Templ()}));
          return t_.size();
        }
        std::u16string_view name = t_.substr(p + 2, end - p - 2);
        if (name == u"n" || name == u"br") {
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
          if (q >= t_.size()) Fail(ErrorText("Missing closing } in template '#W'", {Templ()}));
          else IllegalCharacter(q);
          return q;
        }
        Item item;
        item.type = Item::Type::Space;
        item.spaces = static_cast<int>(q - p - 1);
        sub.items.push_back(item);
        p = q + 1;
        continue;
      }
      if (d == u'!' && p + 2 < t_.size() && t_[p + 2] == u'}') {
        if (!previous_) {
          Fail(ErrorText("The negative condition at position %d must have a previous condition for template '#W'",
                         {Pos(open), Templ()}));
          return p;
        }
        Item item = *previous_;
        item.negated = !item.negated;
        sub.items.push_back(item);
        previous_ = std::make_shared<Item>(item);
        hasArguments_ = true;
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
        if (literalInNode_) {
          std::u16string condition(t_.substr(open + 1, end - open - 2));
          std::u16string subText(t_.substr(subStart, open - subStart));
          Fail(ErrorText("The condition {#W} at position %d must be at the beginning of the sub-phrase '#W' from "
                         "template '#W'",
                         {condition, Pos(open), subText, Templ()}));
          return end;
        }
        sub.items.push_back(item);
        previous_ = std::make_shared<Item>(item);
        hasArguments_ = true;
        p = end;
        continue;
      }
      if ((d >= u'0' && d <= u'9') || (d == u'!' && p + 2 < t_.size() && t_[p + 2] >= u'0' && t_[p + 2] <= u'9')) {
        Item item;
        item.type = Item::Type::Placeholder;
        size_t q = p + 1;
        if (d == u'!') {
          item.optional = true;
          ++q;
        }
        p = ParseBody(q, item, false);
        if (!error_.empty()) return p;
        sub.items.push_back(item);
        hasArguments_ = true;
        literalInNode_ = false;
        continue;
      }
      if (d == 0) {
        Fail(ErrorText("Missing closing } in template '#W'", {Templ()}));
        return p;
      }
      if (d == u'|' || d == u'&' || d == u'^' || d == u'}' || d == u'=') {
        Fail(ErrorText("Illegal argument index at position %d in template '#W'", {Pos(p + 1), Templ()}));
        return p;
      }
      IllegalCharacter(p + 1);
      return p;
    }
    if (depth > 0 && error_.empty())
      Fail(ErrorText("Missing %d closing ] in template '#W'", {Number(depth), Templ()}));
    return p;
  }

  std::u16string_view t_;
  std::u16string error_;
  std::shared_ptr<Item> previous_;
  bool literalInNode_ = false;
  bool hasArguments_ = false;
};

constexpr uint32_t kConditionTrue = 0x20000000;
constexpr uint32_t kConditionFalse = 0x10000000;
constexpr uint32_t kWritten = 0x40000000;
constexpr uint32_t kRequiredEmpty = 0x80000000;

class Evaluator {
 public:
  Evaluator(uint32_t flags, FormatArgs args) {
    count_ = static_cast<int>(flags & 0x0F);
    if (count_ > args.count) count_ = args.count;
    values_.resize(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) args.items[i].AppendTo(values_[static_cast<size_t>(i)], flags & 0xF0);
  }

  // Appends the sub-phrase's text to out and returns its result word.
  uint32_t Run(const SubPhrase& sub, std::u16string& out) {
    size_t start = out.size();
    uint32_t result = 0;
    bool lastConditionFalse = false;
    for (const Item& item : sub.items) {
      if (beyond_ >= 0) return result;
      switch (item.type) {
        case Item::Type::Literal: out += item.text; break;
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
          if (lastConditionFalse && !(result & kConditionTrue)) break;
          result |= Run(*item.child, out);
          break;
      }
    }
    if (beyond_ >= 0) return result;
    bool keep;
    if ((result & kConditionTrue) && !(result & kRequiredEmpty)) keep = true;
    else if (result & kConditionFalse) keep = false;
    else if (result & kRequiredEmpty) keep = (result & kWritten) != 0;
    else keep = (result & kWritten) != 0;
    if (!keep) {
      out.resize(start);
      return 0;
    }
    return result;
  }

  int beyond() const { return beyond_; }

 private:
  const std::u16string* Arg(int index) {
    if (index >= count_) return nullptr;
    return &values_[static_cast<size_t>(index)];
  }

  uint32_t Placeholder(const Item& item, std::u16string& out) {
    uint32_t result = 0;
    for (int index : item.indices) {
      const std::u16string* value = Arg(index);
      if (!value) {
        beyond_ = index;
        return result;
      }
      if (value->empty()) {
        if (!item.optional && !item.hasValue) result |= kRequiredEmpty;
        continue;
      }
      bool wrap = item.raw && value->find(kMarker) == std::u16string::npos;
      if (wrap) out += {kMarker, kRawMarker};
      out += *value;
      if (wrap) out += {kMarker, kRawMarker};
      if (!item.optional) result |= kWritten;
      return result;
    }
    if (item.hasValue) {
      out += item.text;
      if (!item.valueNegated && !item.optional) result |= kWritten;
    }
    return result;
  }

  bool Condition(const Item& item) {
    bool truth;
    if (item.hasValue) {
      const std::u16string* value = item.indices.empty() ? nullptr : Arg(item.indices[0]);
      std::u16string empty;
      truth = (value ? *value : empty) == item.text;
      if (item.valueNegated) truth = !truth;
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

  int count_ = 0;
  std::vector<std::u16string> values_;
  int beyond_ = -1;
};

}  // namespace

int EvaluatePhraseTemplate(std::u16string& out, std::u16string_view templ, uint32_t flags, FormatArgs args,
                           std::u16string* error) {
  SubPhrase root;
  Parser parser(templ);
  if (!parser.Parse(root)) {
    if (error) *error = parser.error();
    return -2;
  }
  Evaluator evaluator(flags, args);
  evaluator.Run(root, out);
  return evaluator.beyond();
}

bool PhraseTemplateHasArguments(std::u16string_view templ) {
  SubPhrase root;
  Parser parser(templ);
  return parser.Parse(root) && parser.hasArguments();
}

std::u16string ResolvePhraseMarkers(std::u16string_view text) {
  std::u16string out;
  bool upperNext = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != kMarker) {
      if (upperNext) {
        upperNext = false;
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
      i += 1;  // the marker goes, the text between stays
      continue;
    }
    if (kind == kUpperMarker) {
      // A pair of pairs: skip the second one too.
      i += 1;
      if (i + 2 < text.size() && text[i + 1] == kMarker && text[i + 2] == kUpperMarker) i += 2;
      upperNext = true;
      continue;
    }
    // Any other marked stretch (the space marker) is dropped up to its close.
    size_t close = std::u16string_view::npos;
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

void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ, FormatArgs args) {
  SubPhrase root;
  Parser parser(templ);
  if (!parser.Parse(root)) {
    out += parser.error();
    return;
  }
  if (!parser.hasArguments()) {
    FormatTemplate(out, templ, flags, args);
    return;
  }
  Evaluator evaluator(flags, args);
  std::u16string text;
  evaluator.Run(root, text);
  out += ResolvePhraseMarkers(text);
}
