/*
 * Turns sample values for a template's arguments into rows of finished phrases, and moves texts
 * between the editor and a language pack or skin dictionary. Test values and descriptions go
 * through one group splitter; the evaluator then parses the templates, joins tied arguments into
 * wheels and steps the wheels row by row. The editor's state is plain text, so a changed grid cell
 * means parsing that text, altering one alternative and formatting it again. Reading a pack entry
 * fills gaps from English, and writing has to recognise those borrowed texts so that they are not
 * copied into the pack.
 */
#include "report/PhraseEditorModel.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <numeric>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/FormatArgs.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/PhraseTemplate.h"

namespace {

// The template takes at most this many arguments (the count of a message's
// argument list); indices past it evaluate as beyond the count.
constexpr int kMaxEvaluatedArguments = 15;
// 32 MiB, or 33,554,432 bytes; a file of exactly this size is still read.
constexpr uintmax_t kMaxDictionaryBytes = 32u << 20;

bool IsPhraseDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsPhraseBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Reads a decimal number at p (at least one digit, bounded); false when
// there is none or it is too long to be an argument.
bool ReadGroupNumber(std::u16string_view text, size_t& p, int& out) {
  size_t start = p;
  int64_t value = 0;
  while (p < text.size() && IsPhraseDigit(text[p])) {
    value = value * 10 + (text[p] - u'0');
    // Checked after each digit, so a long run of digits stops here before value can overflow.
    // Leading zeros do no harm: "007" reads as 7.
    if (value > kMaxPhraseIndex) return false;
    ++p;
  }
  out = static_cast<int>(value);
  return p > start;
}

// The two positions are offsets into the scanned text. A group's value runs from its own
// valueBegin to the begin of the next header.
struct TestGroupHeader {
  size_t begin = 0;       // the "{"
  size_t valueBegin = 0;  // after "="
  int argument = 0;
  int tiedTo = -1;
};

// A group header "{n}=" or "{n:m}=" (blanks allowed before "=") at p.
bool ReadGroupHeader(std::u16string_view text, size_t p, TestGroupHeader& header) {
  // p is a copy, so a failed attempt does not move the caller's scan. The header may be half
  // filled by then and counts only when the result is true.
  if (p >= text.size() || text[p] != u'{') return false;
  header.begin = p++;
  if (!ReadGroupNumber(text, p, header.argument)) return false;
  header.tiedTo = -1;
  if (p < text.size() && text[p] == u':') {
    ++p;
    if (!ReadGroupNumber(text, p, header.tiedTo)) return false;
  }
  if (p >= text.size() || text[p] != u'}') return false;
  ++p;
  while (p < text.size() && (text[p] == u' ' || text[p] == u'\t')) ++p;
  if (p >= text.size() || text[p] != u'=') return false;
  // May equal the text's length when "=" is the last character; the value is then empty, and
  // substr still accepts that start.
  header.valueBegin = p + 1;
  return true;
}

// Every group of the text with its raw value.
struct RawTestGroup {
  // The value is a view into the text given to SplitTestGroups and must not outlive it.
  TestGroupHeader header;
  std::u16string_view value;
};
// Works in two passes, because a value's end is known only once the next header has been found. In
// "{0}=Name, {1}=Code" the headers begin at 0 and 10 and the first value starts at 4, so its raw
// form is "Name, ", trimmed to "Name". A brace that does not open a full header stays part of the
// value around it.
std::vector<RawTestGroup> SplitTestGroups(std::u16string_view text) {
  std::vector<TestGroupHeader> headers;
  for (size_t p = 0; p < text.size(); ++p) {
    TestGroupHeader header;
    if (text[p] == u'{' && ReadGroupHeader(text, p, header)) {
      headers.push_back(header);
      // One short of the value, since the loop's own ++p then lands on its first character. An
      // empty value thus lets the next header be seen at once.
      p = header.valueBegin - 1;
    }
  }
  std::vector<RawTestGroup> groups;
  for (size_t i = 0; i < headers.size(); ++i) {
    const size_t end = i + 1 < headers.size() ? headers[i + 1].begin : text.size();
    std::u16string_view value = text.substr(headers[i].valueBegin, end - headers[i].valueBegin);
    // The separator before the next group belongs to no value.
    if (i + 1 < headers.size()) {
      while (!value.empty() && IsPhraseBlank(value.back())) value.remove_suffix(1);
      // Just one comma goes: "a,, {1}=" leaves "a,". A "|" before the comma stays, so "{0}=a|,
      // {1}=b" still gives argument 0 an empty second alternative.
      if (!value.empty() && value.back() == u',') value.remove_suffix(1);
      while (!value.empty() && IsPhraseBlank(value.back())) value.remove_suffix(1);
    }
    while (!value.empty() && (value.back() == u'\r' || value.back() == u'\n')) value.remove_suffix(1);
    groups.push_back({headers[i], value});
  }
  return groups;
}

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  // Dividing first tests for overflow without causing it; the check for zero guards the division.
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// The groups of tied arguments among 0..count-1 (each a sorted list), in the
// order of their lowest argument.
std::vector<std::vector<int>> OdometerWheels(const std::map<int, PhraseTestGroup>& groups, int count) {
  // A union-find over the argument numbers: each argument starts as its own root, and a tie merges
  // two roots. With count 0 there are no wheels, which the caller counts as one combination.
  std::vector<int> parent(static_cast<size_t>(count));
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int a) {
    while (parent[static_cast<size_t>(a)] != a) a = parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
    return a;
  };
  for (const auto& [argument, group] : groups) {
    // A tie to an argument that neither template uses is ignored, and the argument turns on its
    // own.
    if (argument >= count || group.tiedTo < 0 || group.tiedTo >= count) continue;
    const int a = root(argument), b = root(group.tiedTo);
    // The lower number stays root, so a root is the lowest argument of its wheel. With count 3 and
    // the tie "{2:1}", the roots are 0, 1, 1 and the wheels {0} and {1, 2}.
    if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
  }
  std::vector<std::vector<int>> wheels;
  std::vector<int> wheelOf(static_cast<size_t>(count), -1);
  for (int i = 0; i < count; ++i) {
    const int r = root(i);
    // Arguments are visited in rising order, so a wheel is created at its lowest member and its
    // list comes out sorted.
    if (wheelOf[static_cast<size_t>(r)] < 0) {
      wheelOf[static_cast<size_t>(r)] = static_cast<int>(wheels.size());
      wheels.emplace_back();
    }
    wheels[static_cast<size_t>(wheelOf[static_cast<size_t>(r)])].push_back(i);
  }
  return wheels;
}

// The list holds pointers into the strings of arguments, which must therefore stay unchanged until
// Evaluate returns.
std::u16string EvaluatePhraseRow(const PhraseTemplate& templ, const std::vector<std::u16string>& arguments) {
  std::vector<FormatArg> list;
  const int count = std::min(static_cast<int>(arguments.size()), kMaxEvaluatedArguments);
  list.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) list.emplace_back(arguments[static_cast<size_t>(i)].c_str());
  // An extra null entry after the arguments, not included in count; it also keeps the list from
  // being empty when there are no arguments.
  list.emplace_back(nullptr);
  std::u16string text;
  templ.Evaluate(text, static_cast<uint32_t>(count), FormatArgs(list.data(), count));
  return ResolvePhraseMarkers(text);
}

// A null section, a section without children and a null key give null, so callers can pass the
// result straight to PackEntryAttribute.
const XmlNode* FindPackEntry(const XmlNode* section, const char* key) {
  if (!section || !key || !section->firstChild) return nullptr;
  return section->firstChild->FindSiblingById(key);
}

// A missing entry, a missing attribute and an empty attribute all come back as an empty string;
// the fallbacks to English rely on this.
std::u16string PackEntryAttribute(const XmlNode* entry, const char* name) {
  const char* value = entry ? entry->GetAttribute(name) : nullptr;
  return value ? Utf8ToU16(value) : std::u16string();
}

std::u16string TrimmedPhrase(std::u16string_view text) {
  while (!text.empty() && IsPhraseBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsPhraseBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

// Splitting at "|" always yields at least one alternative: "{0}=" gives a single empty one, and
// "{0}=a||b" gives three with the middle one empty.
std::map<int, PhraseTestGroup> ParsePhraseTestValues(std::u16string_view text) {
  std::map<int, PhraseTestGroup> groups;
  for (const RawTestGroup& raw : SplitTestGroups(text)) {
    PhraseTestGroup group;
    // An argument tied to itself, as in "{1:1}=", is kept as untied, so formatting writes it back
    // as "{1}=".
    group.tiedTo = raw.header.tiedTo == raw.header.argument ? -1 : raw.header.tiedTo;
    size_t start = 0;
    for (;;) {
      const size_t bar = raw.value.find(u'|', start);
      group.alternatives.emplace_back(raw.value.substr(start, bar == std::u16string_view::npos ? raw.value.npos : bar - start));
      if (bar == std::u16string_view::npos) break;
      start = bar + 1;
    }
    groups[raw.header.argument] = std::move(group);
  }
  return groups;
}

std::u16string FormatPhraseTestValues(const std::map<int, PhraseTestGroup>& groups) {
  std::u16string text;
  for (const auto& [argument, group] : groups) {
    if (!text.empty()) text += u", ";
    text += u'{' + Utf8ToU16(std::to_string(argument));
    if (group.tiedTo >= 0) text += u':' + Utf8ToU16(std::to_string(group.tiedTo));
    text += u"}=";
    for (size_t i = 0; i < group.alternatives.size(); ++i) {
      if (i) text += u'|';
      text += group.alternatives[i];
    }
  }
  return text;
}

// Uses the test values' splitter, but "|" has no meaning here and a tie in the header is dropped.
// The last of several descriptions for one number wins.
std::map<int, std::u16string> ParsePhraseDescriptions(std::u16string_view text) {
  std::map<int, std::u16string> descriptions;
  for (const RawTestGroup& raw : SplitTestGroups(text)) descriptions[raw.header.argument] = TrimmedPhrase(raw.value);
  return descriptions;
}

PhraseEvaluation EvaluatePhraseCombinations(std::u16string_view templ, std::u16string_view comparison,
                                            std::u16string_view testValues, int maxRows) {
  PhraseEvaluation result;
  PhraseTemplate main;
  if (!main.Parse(templ, &result.error, kPhraseParseUnquoted)) {
    if (result.error.empty()) result.error = u"The template cannot be read.";
    PhraseResultRow row;
    // The error takes the place of a phrase, so the caller can show it in the table like any other
    // row. Its argument list stays empty.
    row.phrase = result.error + u" ''";
    result.rows.push_back(std::move(row));
    result.combinations = 1;
    return result;
  }
  PhraseTemplate other;
  bool hasComparison = !comparison.empty();
  // A faulty comparison does not stop the evaluation: the main phrases are still made, and the
  // error text fills the comparison column of every row.
  if (hasComparison && !other.Parse(comparison, &result.comparisonError, kPhraseParseUnquoted)) {
    if (result.comparisonError.empty()) result.comparisonError = u"The template cannot be read.";
    hasComparison = false;
  }
  // A missing or unreadable comparison counts as -1 and so adds no arguments.
  result.argumentCount = std::max(main.HighestIndex(), hasComparison ? other.HighestIndex() : -1) + 1;
  const int count = result.argumentCount;

  const std::map<int, PhraseTestGroup> groups = ParsePhraseTestValues(testValues);
  const std::vector<std::vector<int>> wheels = OdometerWheels(groups, count);
  // Null means the argument has no test values. The pointers stay valid because groups is not
  // changed after this.
  auto alternativesOf = [&](int argument) -> const std::vector<std::u16string>* {
    auto found = groups.find(argument);
    return found == groups.end() ? nullptr : &found->second.alternatives;
  };
  std::vector<size_t> lengths;
  result.combinations = 1;
  for (const auto& wheel : wheels) {
    // A wheel without any test values still has one position, in which its arguments are empty.
    // For three arguments holding 3, 4 and 4 alternatives with the last two tied, the lengths are
    // 3 and 4, giving 12 combinations; untied they would give 48.
    size_t length = 1;
    for (int argument : wheel)
      if (const auto* alternatives = alternativesOf(argument)) length = std::max(length, alternatives->size());
    lengths.push_back(length);
    result.combinations = SaturatingProduct(result.combinations, length);
  }

  std::vector<size_t> position(wheels.size(), 0);
  const std::u16string comparisonText = hasComparison ? std::u16string() : result.comparisonError;
  // A negative maxRows makes no rows, while combinations keeps the full count.
  const uint64_t rows = std::min<uint64_t>(result.combinations, static_cast<uint64_t>(std::max(maxRows, 0)));
  result.rows.reserve(static_cast<size_t>(std::min<uint64_t>(rows, 4096)));
  for (uint64_t n = 0; n < rows; ++n) {
    std::vector<std::u16string> arguments(static_cast<size_t>(count));
    for (size_t w = 0; w < wheels.size(); ++w)
      for (int argument : wheels[w]) {
        const auto* alternatives = alternativesOf(argument);
        // A tied argument with fewer alternatives than its wheel's length fails this test in the
        // later positions and keeps the empty string it was created with.
        if (alternatives && position[w] < alternatives->size())
          arguments[static_cast<size_t>(argument)] = (*alternatives)[position[w]];
      }
    PhraseResultRow row;
    row.phrase = EvaluatePhraseRow(main, arguments);
    row.comparison = hasComparison ? EvaluatePhraseRow(other, arguments) : comparisonText;
    // Moved only after both evaluations, which read these strings.
    row.arguments = std::move(arguments);
    result.rows.push_back(std::move(row));
    // The odometer: the last wheel turns fastest.
    for (size_t w = wheels.size(); w-- > 0;) {
      // A wheel that has not reached its end stops the carry; otherwise it returns to 0 and the
      // wheel before it advances. Lengths 3 and 4 give (0,0) to (0,3), then (1,0).
      if (++position[w] < lengths[w]) break;
      position[w] = 0;
    }
  }
  return result;
}

// Fills the four texts and leaves dictionaryPath and dialogMode alone. The trailing "|" gives
// argument 2 a fourth, empty alternative, so the tied code 999 is shown without a message.
void PhraseEditorState::SetDefaultContent() {
  templ = u"Unable to write file '{0}' (err={1} : {2=Unknown Error})";
  comparison.clear();
  descriptions = u"{0}=Filename, {1}=Error Code? {2}=Error message description (if any)";
  testValues =
      u"{0}=/home/anna/Family.zql|/media/usb/Backup/Family tree.zql|Notes.txt, "
      u"{1}=161|5|112|999, "
      u"{2:1}=The specified path is invalid.|Access is denied.|There is not enough space on the disk.|";
}

bool PhraseEditorState::SetAlternative(int argument, int alternative, std::u16string_view value) {
  // The upper bound matches the one in ReadGroupNumber; a larger number would be written out but
  // not recognised as a group when read again.
  if (argument < 0 || alternative < 0 || argument > kMaxPhraseIndex) return false;
  std::map<int, PhraseTestGroup> groups = ParsePhraseTestValues(testValues);
  auto found = groups.find(argument);
  const auto at = static_cast<size_t>(alternative);
  if (found == groups.end()) {
    if (value.empty()) return false;
    found = groups.emplace(argument, PhraseTestGroup{}).first;
    found->second.alternatives.clear();
  }
  auto& alternatives = found->second.alternatives;
  if (at < alternatives.size() && alternatives[at] == value) return false;
  // The gap is filled with empty alternatives: setting alternative 3 to "x" in "a" gives "a|||x".
  // An empty value past the end changes nothing, so the list does not grow.
  if (at >= alternatives.size()) {
    if (value.empty()) return false;
    alternatives.resize(at + 1);
  }
  alternatives[at] = std::u16string(value);
  // The whole text is rewritten in its standard form: groups sorted by number, repeated groups
  // reduced to the last, and text before the first group dropped.
  testValues = FormatPhraseTestValues(groups);
  return true;
}

bool IsPlainMultiLineText(std::u16string_view english) {
  return english.find_first_of(u"\r\n") != std::u16string_view::npos &&
         english.find_first_of(u"{}") == std::u16string_view::npos;
}

PhraseEditorState PhraseStateForMessage(const XmlNode* section, const XmlNode* englishSection, const char* key) {
  const XmlNode* own = FindPackEntry(section, key);
  const XmlNode* english = FindPackEntry(englishSection, key);
  PhraseEditorState state;
  state.dialogMode = true;
  state.comparison = PackEntryAttribute(english, "T");
  state.descriptions = PackEntryAttribute(english, "Desc");
  state.templ = PackEntryAttribute(own, "T");
  // The editor opens on the English text when the pack has none; WritePhraseMessage later compares
  // with the same text to tell whether it was touched.
  if (state.templ.empty()) state.templ = state.comparison;
  state.testValues = PackEntryAttribute(own, "Test");
  if (state.testValues.empty()) state.testValues = PackEntryAttribute(english, "Test");
  return state;
}

// First decides what differs, then edits, so a call that changes nothing never asks for the
// editable document.
int WritePhraseMessage(CLanguageDictionary& pack, XmlNode& section, const XmlNode* englishSection, const char* key,
                       std::u16string_view templ, std::u16string_view testValues) {
  if (!key || !*key) return 0;
  const XmlNode* own = FindPackEntry(&section, key);
  const XmlNode* english = FindPackEntry(englishSection, key);
  const std::u16string ownText = PackEntryAttribute(own, "T");
  const std::u16string ownTest = PackEntryAttribute(own, "Test");
  const std::u16string englishText = PackEntryAttribute(english, "T");
  const std::u16string englishTest = PackEntryAttribute(english, "Test");

  // Compares with what PhraseStateForMessage showed: a pack without text that gets the English
  // template back is unchanged, but a pack with its own text that is set to the English wording is
  // written.
  const bool writeText = templ != ownText && !(ownText.empty() && templ == englishText);
  std::u16string test(testValues);
  bool writeTest = false;
  // Values equal to the pack's own need no write. That includes emptied values when the pack has
  // none, after which the editor shows English's again.
  if (test != ownTest) {
    if (test == englishTest) {
      // Put back to English: the pack keeps no value of its own.
      test.clear();
      writeTest = !ownTest.empty();
    } else {
      writeTest = true;
    }
  }
  if (!writeText && !writeTest) return 0;

  XmlDocument& document = pack.EditDocument();
  XmlNode* entry = const_cast<XmlNode*>(own);
  if (!entry) {
    // The section's element name picks the new entry's tag. Only entries under "Messages", or in a
    // section whose "ID" is "Fallback", are indexed here; entries of other sections are just added
    // to the document.
    const bool messages = section.NameIs("Messages");
    entry = document.FindOrAddChildWithAttribute(&section, messages ? "M" : "C", "ID", key);
    const char* owner = section.GetAttribute("ID");
    if (messages) pack.IndexElement("Messages", key, entry);
    else if (owner && XmlNamesEqual(owner, "Fallback")) pack.IndexElement("Fallback", key, entry);
  }
  int changed = 0;
  if (writeText) {
    const std::u16string value(templ);
    document.SetAttributeWide(entry, "T", value.c_str());
    ++changed;
  }
  if (writeTest) {
    document.SetAttributeWide(entry, "Test", test.c_str());
    ++changed;
  }
  return changed;
}

// The loop bound guarantees a character after the brace, but skipping "?" or "!" can reach the
// end, hence the second check. "{?0" is accepted without a closing brace; "{name}" is not.
bool HasPhrasePlaceholder(std::u16string_view text) {
  for (size_t p = 0; p + 1 < text.size(); ++p) {
    if (text[p] != u'{') continue;
    size_t q = p + 1;
    if (text[q] == u'?' || text[q] == u'!') ++q;
    if (q < text.size() && IsPhraseDigit(text[q])) return true;
  }
  return false;
}

PhraseDictionary ReadPhraseDictionary(const std::string& path) {
  PhraseDictionary result;
  // A skin's dictionary is a few hundred lines; a file far larger is no
  // dictionary and is not read whole.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // When the size cannot be determined the check is passed over, and LoadFile reports the error
  // instead.
  if (!ec && size > kMaxDictionaryBytes) {
    result.status = PhraseDictionary::Status::NotDictionary;
    return result;
  }
  XmlDocument document;
  // Must be set before Parse, since the loop below takes missing test values and descriptions from
  // comment nodes.
  document.SetFlags(document.GetFlags() | kXmlKeepComments);
  if (const uint32_t error = document.LoadFile(path.c_str())) {
    result.status = PhraseDictionary::Status::CannotOpen;
    result.error = error;
    return result;
  }
  ErrorInfo errors;
  const uint32_t parsed = document.Parse(errors);
  const XmlNode* root = document.Root();
  // The root is looked at only after a parse without errors.
  const XmlNode* section = parsed == 0 && root->NameIs("Dictionary") ? root->FindChild("ReportGenerator") : nullptr;
  if (!section) {
    result.status = PhraseDictionary::Status::NotDictionary;
    return result;
  }
  const XmlNode* comment = nullptr;
  for (const XmlNode* node = section->firstChild; node; node = node->next) {
    if (node->IsComment()) {
      comment = node;
      continue;
    }
    const XmlNode* before = comment;
    // A comment serves only the next element and is used up even if that element has no
    // placeholder, so it cannot drift to a later entry. Of several comments in a row, the last
    // counts.
    comment = nullptr;
    const std::u16string text = PackEntryAttribute(node, "T");
    if (!HasPhrasePlaceholder(text)) continue;
    PhrasePickEntry entry;
    entry.id = node->name ? node->name : "";
    entry.line = static_cast<int>(node->GetLine());
    entry.text = text;
    entry.test = PackEntryAttribute(node, "Test");
    entry.description = PackEntryAttribute(node, "Desc");
    if (before && before->value) {
      const std::u16string note = TrimmedPhrase(Utf8ToU16(before->value));
      // The 5 below is the length of "Test=". Such a comment is ignored when the entry has its own
      // "Test"; it never becomes the description.
      if (note.starts_with(u"Test=")) {
        if (entry.test.empty()) entry.test = TrimmedPhrase(std::u16string_view(note).substr(5));
      } else if (entry.description.empty()) {
        entry.description = note;
      }
    }
    result.entries.push_back(std::move(entry));
  }
  return result;
}

// The match is exact, blanks and case included, and the first of several equal texts is returned.
int FindPhraseEntry(const std::vector<PhrasePickEntry>& entries, std::u16string_view templ) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].text == templ) return static_cast<int>(i);
  return -1;
}
