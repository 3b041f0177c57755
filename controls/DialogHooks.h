#pragma once
// What the dialog bases call in parts of the controls that arrive later: the
// "Translate this dialog" caption button, the program's rich-text edit
// control (EditW), the URL control, the colour controls, and the pages of
// custom tags and records that object sheets share. Each part installs its
// function when it exists; until then the call does nothing (or makes no
// page), so a dialog still opens and translates.

#include <cstdint>
#include <string>

class CLanguageDictionary;
class CPropertyPageBase;
class wxTopLevelWindow;
class wxWindow;
class IRuntimeObject;
struct XmlNode;

struct DialogHooks {
  // Adds the caption button that opens the translation editor.
  void (*addCaptionButton)(wxTopLevelWindow& window) = nullptr;
  // Switches an EditW control to rich-text mode; with tabs, tab stops every
  // 10 dialog units.
  void (*setRichText)(wxWindow& control, bool withTabs) = nullptr;
  // Sets the text and target of a URL control (text null: the target alone).
  void (*setUrl)(wxWindow& control, const char16_t* text, const char16_t* target) = nullptr;
  // Links a colour control to up to three windows it updates; sets its value.
  void (*linkColor)(wxWindow& control, wxWindow* a, wxWindow* b, wxWindow* c) = nullptr;
  void (*setColor)(wxWindow& control, uint32_t colour) = nullptr;

  // The custom-tag groups of an object's collection: their count, and for a
  // group its name (UTF-8) and the number of its tags.
  int (*customTagGroupCount)(IRuntimeObject& object) = nullptr;
  const char* (*customTagGroupName)(IRuntimeObject& object, int group) = nullptr;
  int (*customTagGroupTagCount)(IRuntimeObject& object, int group) = nullptr;
  // A new page (on the heap; the sheet deletes it) for one group, or for
  // the Pictures (1746), Sources (1776) and References (1753) pages of an
  // object; null when the part is not there.
  CPropertyPageBase* (*makeCustomTagPage)(void* view, IRuntimeObject& object, int group) = nullptr;
  CPropertyPageBase* (*makeRecordPage)(void* view, IRuntimeObject& object, uint32_t templateId) = nullptr;

  // The translation editor's way to the Phrase Editor (a higher layer): opens
  // it modally on the entry of `key` (its "ID") of a section being
  // translated: `section` is the element of `pack` that holds the entry (a
  // "Dialog" or the "Messages" section), `englishSection` English's
  // counterpart (may be null). After OK the template ("T") and the test
  // values ("Test") are written back into `section` (the entry is created,
  // and entered in the pack's index, when missing). An English text of
  // several lines without braces is no template: it goes to `plainEditor`
  // (the translation editor's own text editor: edits the text in place, true
  // on OK) when one is given. True when the user pressed OK.
  using PlainMessageEditor = bool (*)(wxWindow* parent, std::u16string& text, const char16_t* english);
  bool (*editPhraseMessage)(wxWindow* parent, const char* key, CLanguageDictionary& pack, XmlNode& section,
                            const XmlNode* englishSection, PlainMessageEditor plainEditor) = nullptr;
};

// Installs the hooks (each null member keeps doing nothing); returns the
// previous set.
DialogHooks SetDialogHooks(const DialogHooks& hooks);
const DialogHooks& GetDialogHooks();
