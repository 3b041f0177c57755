#pragma once
// What the Phrase Editor computes, apart from its window so that it runs
// and is tested without a display: the test values a template is tried
// with, every combination of them evaluated, the texts the translation
// editor gets back, and the phrases of a report skin's dictionary.
//
// Test values are groups "{n}=a|b|c" (argument n, its alternatives split at
// "|", an empty alternative allowed), joined by ", ". "{n:m}=..." ties
// argument n to argument m: tied arguments advance together (the k-th
// alternative of one with the k-th of the other) instead of multiplying the
// combinations; a tie links both ways, and a chain of ties makes one group.
// Descriptions are groups "{n}=text" in the same form. A group ends where
// the next "{n}=" begins; the blanks and the one comma before it belong to
// no value, so "{0}=Name, {1}=Code? {2}=Text" gives three descriptions.
//
// Combinations are enumerated like an odometer: each group of tied
// arguments is one wheel, wheels in the order of their lowest argument, the
// last one turning fastest. A group whose arguments hold alternatives of
// different counts turns as often as the longest one; the shorter ones are
// empty past their end. No more than kPhraseEditorMaxRows rows are made;
// the number of combinations is counted in full (saturating), so a caller
// always knows how many were left out.
//
// Texts are UTF-16, as the templates are.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CLanguageDictionary;
struct XmlNode;

inline constexpr int kPhraseEditorMaxRows = 99999;

// One argument's sample values.
struct PhraseTestGroup {
  std::vector<std::u16string> alternatives;
  int tiedTo = -1;  // the argument named after ":" in "{n:m}", else -1
};
// Argument number -> its group (a later group of the same number replaces
// an earlier one). Text outside any group is ignored.
std::map<int, PhraseTestGroup> ParsePhraseTestValues(std::u16string_view text);
// The text of the groups, in the order of their numbers: "{n}=" (or
// "{n:m}=" for a tie) and the alternatives joined by "|", groups joined by
// ", ".
std::u16string FormatPhraseTestValues(const std::map<int, PhraseTestGroup>& groups);
// Argument number -> description.
std::map<int, std::u16string> ParsePhraseDescriptions(std::u16string_view text);

struct PhraseResultRow {
  std::u16string phrase;
  std::u16string comparison;
  std::vector<std::u16string> arguments;
};

struct PhraseEvaluation {
  // The template's parse error (the only row then holds it), else empty.
  std::u16string error;
  // The comparison template's parse error, shown in its column.
  std::u16string comparisonError;
  // The highest argument index of either template, plus one.
  int argumentCount = 0;
  std::vector<PhraseResultRow> rows;
  // Every combination of the test values (at most UINT64_MAX).
  uint64_t combinations = 0;
  bool Capped() const { return combinations > rows.size() && error.empty(); }
};

// Parses the template (and the comparison, when not empty) and evaluates
// them for every combination of the test values, markers resolved; at most
// maxRows rows. A parse error of the template gives one row: the error text
// followed by " ''".
PhraseEvaluation EvaluatePhraseCombinations(std::u16string_view templ, std::u16string_view comparison,
                                            std::u16string_view testValues, int maxRows = kPhraseEditorMaxRows);

// The editor's texts.
struct PhraseEditorState {
  std::u16string templ;
  std::u16string comparison;
  std::u16string testValues;
  std::u16string descriptions;
  // The skin dictionary last used (UTF-8 path), empty for none.
  std::string dictionaryPath;
  // Opened for one message (OK ends it) rather than stand-alone.
  bool dialogMode = false;

  // The content of a new stand-alone editor: a template about a file that
  // could not be written, with sample paths, error codes and their texts.
  void SetDefaultContent();
  // A cell of the arguments grid changed: alternative `alternative` of
  // argument `argument` becomes value (the alternatives before it are made
  // empty when missing) and the test values text is written again. False
  // (nothing changed) for a negative position or an unchanged value.
  bool SetAlternative(int argument, int alternative, std::u16string_view value);
};

// --- the translation editor's messages

// True when an English text goes to the plain text editor instead: it
// spans several lines and holds no brace.
bool IsPlainMultiLineText(std::u16string_view english);

// What the editor starts with for entry `key` of a pack section: the pack's
// "T" and "Test" (English's when the pack has none), the English "T" as the
// comparison and its "Desc" as the descriptions.
PhraseEditorState PhraseStateForMessage(const XmlNode* section, const XmlNode* englishSection, const char* key);

// Writes the editor's result back into the pack: "T" when the template
// differs from the pack's text (an untouched English text is not copied
// into a pack that had none), "Test" when the test values differ from both
// the pack's and English's; test values put back to English's leave the
// pack with no value of its own. The entry ("M" in the "Messages" section,
// else "C") is created by its "ID" when missing and entered in the pack's
// index. Returns how many attributes changed.
int WritePhraseMessage(CLanguageDictionary& pack, XmlNode& section, const XmlNode* englishSection, const char* key,
                       std::u16string_view templ, std::u16string_view testValues);

// --- skin dictionaries

// True when a text holds a placeholder: "{" followed by a digit, optionally
// after "?" or "!".
bool HasPhrasePlaceholder(std::u16string_view text);

struct PhrasePickEntry {
  std::string id;  // the element's name
  int line = 0;
  std::u16string text;
  std::u16string test;
  std::u16string description;
};

struct PhraseDictionary {
  enum class Status { Ok, CannotOpen, NotDictionary };
  Status status = Status::Ok;
  uint32_t error = 0;  // the error of the read, for CannotOpen
  std::vector<PhrasePickEntry> entries;
};
// The entries of the "ReportGenerator" section of a skin dictionary file
// whose "T" holds a placeholder, in file order. A "Test" or "Desc" an entry
// lacks may come from a comment just before it: "Test=..." gives the test
// values, any other comment the description. A file that cannot be read is
// CannotOpen; one whose root is not "Dictionary" with a "ReportGenerator"
// child (or that is not XML) is NotDictionary.
PhraseDictionary ReadPhraseDictionary(const std::string& path);
// The index of the entry whose text is the template (-1 when none is).
int FindPhraseEntry(const std::vector<PhrasePickEntry>& entries, std::u16string_view templ);
