// Any bytes as a phrase template and its arguments, as a downloaded language
// pack or a report skin could hold them. The template either parses or
// fails with one of the parser's error texts; evaluation never reads past its
// arguments and a bad index is always one the template names; the tag
// template parser fails only with its own two texts.
//
// Input: one flag byte, then the template and up to 15 arguments separated
// by zero bytes, all UTF-8 (bit 0 of the flag byte: the template is read as
// UTF-16 units instead, to reach lone surrogates and marker units).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/automation/Variant.h"
#include "foundation/text/Unicode.h"
#include "localisation/PhraseTemplate.h"

namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsParserError(std::u16string_view error) {
  static const std::u16string_view kTexts[] = {
      u"Missing ", u"Too many ] in template", u"The negative condition at position ", u"The condition {",
      u"Illegal argument index at position ", u"Illegal character '"};
  for (std::u16string_view text : kTexts)
    if (StartsWith(error, text)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (size_t{1} << 20)) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> parts(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 16) parts.emplace_back();
    else parts.back().push_back(static_cast<char>(data[i]));
  }
  std::u16string templ;
  if (flags & 1) {
    for (size_t i = 0; i + 1 < parts[0].size(); i += 2)
      templ.push_back(static_cast<char16_t>(static_cast<uint8_t>(parts[0][i]) |
                                            static_cast<uint8_t>(parts[0][i + 1]) << 8));
  } else {
    templ = Utf8ToU16(parts[0]);
  }
  std::vector<std::u16string> values;
  std::vector<Variant> variants;
  for (size_t i = 1; i < parts.size(); ++i) {
    values.push_back(Utf8ToU16(parts[i]));
    variants.push_back(flags & 2 && parts[i].size() == 1 ? Variant::Boolean(parts[i][0] & 1)
                                                          : Variant::Text(values.back()));
  }

  PhraseTemplate phrase;
  std::u16string error;
  const bool parsed = phrase.Parse(templ, &error, flags & 4 ? kPhraseParseUnquoted : 0);
  if (parsed != error.empty()) abort();
  if (!parsed && !IsParserError(error)) abort();
  if (parsed) {
    if (phrase.HighestIndex() > kMaxPhraseIndex) abort();
    std::vector<FormatArg> args;
    for (const std::u16string& v : values) args.emplace_back(v.c_str());
    std::u16string out;
    const int count = static_cast<int>(args.size());
    const int bad = phrase.Evaluate(out, static_cast<uint32_t>(count) | MSGF_KIND_WIDE,
                                    FormatArgs(args.data(), count));
    if (bad != -1 && (bad < count || bad > phrase.HighestIndex())) abort();
    ResolvePhraseMarkers(out);
    SafeArray array(variants);
    std::u16string scripted;
    const PhraseOutcome outcome = FormatPhrase(scripted, templ, &array);
    if (outcome.status == PhraseOutcome::Status::ParseError) abort();
    if (!outcome.ok() && !scripted.empty()) abort();
  }
  std::u16string message;
  std::vector<FormatArg> none;
  AppendPhraseMessage(message, 0, templ, FormatArgs(none.data(), 0));

  TagTemplate tags;
  std::u16string tagError;
  const auto resolve = [](std::u16string_view name) -> uint32_t {
    return !name.empty() && name.size() < 12 && name[0] >= u'A' && name[0] <= u'Z' ? static_cast<uint32_t>(name.size()) : 0;
  };
  if (tags.Parse(templ, resolve, &tagError)) {
    std::u16string expanded;
    tags.Expand(expanded, [&](uint32_t property) {
      return property <= values.size() ? values[property - 1] : std::u16string();
    });
  } else if (!StartsWith(tagError, u"Invalid tag name '") && !StartsWith(tagError, u"Missing closing } for tag '")) {
    abort();
  }
  return 0;
}
