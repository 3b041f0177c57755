#pragma once
// Phrase templates: message texts that read naturally whatever their
// arguments, e.g. "[{?0=1}One picture][{!}{0} pictures] removed". Literal
// text, placeholders {n} (optional {!n}, with a default {n=text}), conditions
// {?n}, {?!n}, {?n=value}, {?n&m}, {?n|m} and the negation {!} of the
// previous condition; sub-phrases in [...] disappear when their condition is
// false, or when they write no argument.
//
// Templates come from downloaded language packs and report skins, so every
// bad template ends in one of the parser's error texts, never in a crash or
// an unbounded walk: nesting is limited to 19 open sub-phrases, templates to
// kMaxPhraseTemplateLength units, and indices to kMaxPhraseIndex.
//
// A condition written with "!=" ("{?0!=x}") tests equality like "=": stored
// language packs were written against that behaviour.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/Messages.h"

class SafeArray;

// The longest template accepted, in UTF-16 units; a longer one is refused
// with the illegal-character error at the first unit past the bound.
inline constexpr size_t kMaxPhraseTemplateLength = 65536;
// The largest argument index a template may name; a larger one (as written,
// before any overflow) is an illegal argument index.
inline constexpr int kMaxPhraseIndex = 9998;
// Parse flag: the error texts leave the template out ("''" in its place).
inline constexpr uint32_t kPhraseParseUnquoted = 0x10000;

// A parsed template, evaluated any number of times (from any thread: the
// parsed tree is not changed by evaluation).
class PhraseTemplate {
 public:
  // Results of EvaluateVariants besides -1 and a bad index.
  static constexpr int kBadArrayShape = 9999;       // not a one-dimensional array
  static constexpr int kBadArgumentBase = 10001;    // + position of a value without text

  PhraseTemplate();
  ~PhraseTemplate();
  PhraseTemplate(PhraseTemplate&&) noexcept;
  PhraseTemplate& operator=(PhraseTemplate&&) noexcept;

  // Parses the template (replacing any earlier one). False after appending
  // the error's description to errors (when given); the template is then
  // empty. flags: kPhraseParseUnquoted.
  bool Parse(std::u16string_view text, std::u16string* errors = nullptr, uint32_t flags = 0);
  // The same for UTF-8 text (null counts as empty).
  bool ParseUtf8(const char* text, std::u16string* errors = nullptr, uint32_t flags = 0);

  // Whether any node has a placeholder or condition.
  bool HasArguments() const;
  // The largest argument index used, -1 when none is.
  int HighestIndex() const;

  // Evaluates with the arguments (count and 8-bit kind from the low byte of
  // flags, as message flags) and appends the text with its markers to
  // buffer. Returns -1, or the first argument index beyond the count (the
  // text then ends where evaluation stopped).
  int Evaluate(std::u16string& buffer, uint32_t flags, FormatArgs args) const;
  // For scripts: the arguments are the values of a one-dimensional array
  // (null: none). Empty, null and error values and null objects are empty
  // arguments; texts are taken as they are (also through a reference); true
  // is a fixed non-empty text and false is empty; other values are changed
  // to text. Returns -1, a bad index as Evaluate, kBadArrayShape, or
  // kBadArgumentBase + the position of a value that has no text (nothing is
  // evaluated then).
  int EvaluateVariants(std::u16string& buffer, const SafeArray* array) const;

  struct Tree;

 private:
  std::unique_ptr<Tree> m_tree;
};

// What formatting a script's phrase came to.
struct PhraseOutcome {
  enum class Status {
    Formatted,     // the text was appended
    NoArguments,   // the template has no placeholder: its text is always empty
    ParseError,    // `error` holds the parser's description
    BadIndex,      // `code` is the first argument index beyond the count
    BadShape,      // the arguments were not a one-dimensional array
    BadArgument,   // `code` is the position of an argument without text
  };
  Status status = Status::Formatted;
  int code = -1;
  std::u16string error;
  // True when text was (or could have been) written: Formatted or NoArguments.
  bool ok() const { return status == Status::Formatted || status == Status::NoArguments; }
};

// The scripts' FormatPhrase: parses and evaluates the template with the
// array's values and appends the final text (markers resolved) to out. On
// any failure out is left as it was.
PhraseOutcome FormatPhrase(std::u16string& out, std::u16string_view templ, const SafeArray* args);
// The scripts' WritePhrase, for a page writer that encodes what it writes:
// as FormatPhrase, but each stretch of the text goes through `encode`, raw
// arguments ("{0h}") with raw true (meant to be copied as they are).
using PhraseEncoder = std::function<void(std::u16string& out, std::u16string_view text, bool raw)>;
PhraseOutcome WritePhrase(std::u16string& out, std::u16string_view templ, const SafeArray* args,
                          const PhraseEncoder& encode);

// Evaluates a template with the arguments (count and 8-bit kind from the low
// byte of flags) and appends the text to out; markers are left in the text
// (0xFFFF 0xDC00 n: n spaces wanted; 0xFFFF 0xDC01 twice: upper-case the next
// character; 0xFFFF 0xDC02 around a raw argument). Returns -1, or the first
// argument index beyond the count (the text then ends there). On a parse
// error returns -2 and appends nothing; error receives the description.
int EvaluatePhraseTemplate(std::u16string& out, std::u16string_view templ, uint32_t flags, FormatArgs args,
                           std::u16string* error);
// True when the template has a placeholder or condition (a template of
// literal text alone evaluates to nothing).
bool PhraseTemplateHasArguments(std::u16string_view templ);
// The final text: raw markers dropped (their text kept), the code point
// after the upper-case marker upper-cased (outside the BMP too), space
// markers dropped; an unterminated marker ends the text.
std::u16string ResolvePhraseMarkers(std::u16string_view text);
// For dictionary messages: evaluates the template and appends the resolved
// text; a parse error puts its description in place of the message; a
// template without placeholders is formatted by the plain formatter instead.
void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ, FormatArgs args);

// Checks the phrase message of an identifier: its text must parse and have
// placeholders. False after appending to errors the problem (an empty text,
// the parse error, or "The template '#W' will always produce an empty
// phrase.") followed by a line break and the message's source.
bool ValidateMessageTemplate(uint32_t id, std::u16string& errors);
// A translation's template against the English one: false (with the
// differences described in errors) when the translation does not parse or
// uses other argument indices than the English text.
bool ValidateTranslatedTemplate(std::u16string_view english, std::u16string_view translated,
                                std::u16string& errors);

// Tag templates for report texts over object properties: literal text,
// "{{" for "{", and "{Tag,Tag:n}" for the text of the first of the tags
// whose value is not empty, cut to n characters when n is given.
class TagTemplate {
 public:
  // The property id of a tag name of the collection, 0 when it has none.
  using TagResolver = std::function<uint32_t(std::u16string_view name)>;
  // The text of a property of the object being expanded.
  using TagReader = std::function<std::u16string(uint32_t property)>;

  struct Segment {
    std::u16string literal;
    std::vector<uint32_t> properties;  // empty for the trailing literal
    int32_t length = 0;                // 0: the whole text
  };

  // False after appending "Invalid tag name '#W'" or "Missing closing } for
  // tag '#W'" to errors (when given).
  bool Parse(std::u16string_view text, const TagResolver& resolve, std::u16string* errors = nullptr);
  // Appends the text for one object.
  void Expand(std::u16string& out, const TagReader& read) const;
  const std::vector<Segment>& Segments() const { return m_segments; }

 private:
  std::vector<Segment> m_segments;
};
