#pragma once
// The Phrase Editor: a translator or a skin author writes a phrase template
// and sees at once what it gives for every combination of sample arguments
// (report/PhraseEditorModel.h computes them). It opens stand-alone (a tool
// window that stays open beside the program, whose first button reads
// "Close" and on which a skin dictionary file can be dropped), from the
// Report Generator sheet, or from the translation editor for one message,
// whose result is then written back into the pack being translated.
// Phrases can be picked from a report skin's dictionary. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "controls/DialogHooks.h"

class CLanguageDictionary;
class wxDialog;
class wxWindow;
struct XmlNode;

inline constexpr uint32_t kPhraseEditorTemplate = 1573;
inline constexpr uint32_t kPhrasePickTemplate = 1574;
inline constexpr int kCmdPhraseEditor = 3018;

// The editor's controls.
enum PhraseEditorControl : int {
  kPhraseResultsGrid = 2561,
  kPhraseArgumentsGrid = 2562,
  kPhraseDescriptionsEdit = 2563,
  kPhraseConvertCheck = 2564,
  kPhraseStatusText = 2565,
  kPhraseTestValuesEdit = 2566,
  kPhraseTemplateEdit = 2567,
  kPhrasePositionText = 2568,
  kPhraseDocumentationLink = 2570,
  kPhraseComparisonEdit = 2573,
  kPhrasePickButton = 2574,
  kPhrasePickNextButton = 2575,
  kPhrasePickPreviousButton = 2576,
  kPhrasePickGrid = 2577,
};

// Opens the editor stand-alone with its default content, or brings the one
// already open to the front; returns its window.
wxDialog* ShowPhraseEditor(wxWindow* parent = nullptr);
// The stand-alone editor when one is open, else null.
wxDialog* FindPhraseEditor();

// Opens the editor modally on one entry of a pack section being translated
// and writes the result back (see DialogHooks::editPhraseMessage, which
// app's start-up points here). True when the user pressed OK.
bool EditPhraseMessage(wxWindow* parent, const char* key, CLanguageDictionary& pack, XmlNode& section,
                       const XmlNode* englishSection, DialogHooks::PlainMessageEditor plainEditor);

// Where the dictionary of the current custom report skin lies (UTF-8 path),
// empty when there is none. Nothing answers until the report settings
// install it; the editor then says how a skin is customised.
using SkinDictionaryLocator = std::function<std::string()>;
void SetSkinDictionaryLocator(SkinDictionaryLocator locator);
