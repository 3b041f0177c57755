/*
 * Writes edited texts into a language pack and gathers the lists that a translation editor shows.
 * A store operation shapes the typed text after English where it has a reference, finds or creates
 * the element in its section and sets an attribute on it; the versions taking an HWND read the
 * window and pass its text on. Control and tag texts also choose between their own element and the
 * "Fallback" one, a choice that needs the shared text as it was before the write. SaveEditedPack
 * then brings the marked edits to disk. The key map and the row builders leave the pack unchanged.
 */
#include "localisation/TranslationStore.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/FileUtils.h"
#include "foundation/text/Format.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

// Accepts vertical tab and form feed, which StoreIsBlank does not; it is used for the leading
// white space of the reference.
bool StoreIsLeadingSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool StoreIsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The run of blanks and line breaks at the end of a text, never its first
// character.
std::string_view StoreTrailingRun(std::string_view text) {
  // "Name:\r\n" gives "\r\n", and two blanks give one, because the first character is held back.
  // The result is a view into the caller's characters and must not outlive them.
  size_t start = text.size();
  while (start > 1 && StoreIsBlank(text[start - 1])) --start;
  return text.substr(start);
}

// Looks for three ASCII dots; the single ellipsis character does not count.
bool StoreEndsWithEllipsis(std::string_view text) { return text.size() >= 3 && text.substr(text.size() - 3) == "..."; }

std::string StoreWindowText(HWND window) { return U16ToUtf8(GetWholeWindowText(window)); }

// A typed text as the pack stores it: the empty text for nothing.
const char* StoredText(const std::optional<std::string>& text) { return text ? text->c_str() : ""; }

// A keyed element of a section, created (and indexed) when missing.
XmlNode* StoreSectionElement(CLanguageDictionary& pack, const char* section, const char* element, const char* key) {
  XmlNode* parent = pack.EditSection(section);
  XmlNode* first = parent->firstChild;
  XmlNode* found = pack.EditDocument().FindOrAddChildWithAttribute(parent, element, "ID", key);
  // A new element is recognised by its place: it is the first child now and was not before. That
  // is why `first` is read ahead of the call, and why an element that already existed is not
  // indexed again.
  if (found == parent->firstChild && found != first) pack.IndexElement(section, key, found);
  return found;
}

// Does not index the child. A caller whose child is looked up by key alone, as a shared control
// is, must index it itself.
XmlNode* StoreEditedChild(CLanguageDictionary& pack, XmlNode* parent, const char* element, const char* key) {
  return pack.EditDocument().FindOrAddChildWithAttribute(parent, element, "ID", key);
}

// The shared routing of control and tag texts: the "Fallback" owner when
// asked for, or when a first text is stored for a key that has no shared
// text yet.
bool StoreTargetIsShared(const char* text, const char* shared, bool toShared, bool firstIsShared) {
  // With firstIsShared, a text goes to the shared owner while no shared text exists. Once there is
  // one, or when the text was cleared (null), the write stays with its own owner unless toShared
  // is set.
  return toShared || (firstIsShared && text && !shared);
}

}  // namespace

// Builds the result in the order leading space, body, trailing run, ellipsis. Reference " &Save
// As..." with "Speichern" typed gives " Speichern..."; reference "Name:\r\n" with "  Nom : " typed
// gives "Nom :\r\n".
std::optional<std::string> NormalizeEditedText(const char* edited, const char* reference) {
  if (!edited || !*edited) return std::nullopt;
  if (!reference) return std::string(edited);
  std::string out;
  for (const char* r = reference; StoreIsLeadingSpace(*r); ++r) out.push_back(*r);
  while (StoreIsBlank(*edited)) ++edited;
  const std::string_view text(edited);
  const std::string_view ownRun = StoreTrailingRun(text);
  const std::string_view referenceRun = StoreTrailingRun(reference);
  if (ownRun == referenceRun) {
    out += text;
  } else {
    out += text.substr(0, text.size() - ownRun.size());
    out += referenceRun;
  }
  // Tested after the trailing run is in place. A reference such as "Wait...\n" ends in a line
  // break, and so does the result by now, so neither counts as ending in an ellipsis and the dots
  // stay as typed.
  const bool outEllipsis = StoreEndsWithEllipsis(out);
  if (outEllipsis != StoreEndsWithEllipsis(reference)) {
    // Takes off exactly three dots: "Open...." becomes "Open.".
    if (outEllipsis) out.resize(out.size() - 3);
    else out += "...";
  }
  return out;
}

std::optional<std::string> NormalizeWindowText(HWND window, const char* reference) {
  const std::string typed = StoreWindowText(window);
  return NormalizeEditedText(typed.c_str(), reference);
}

// --- dialogs

XmlNode* FindDialogElement(CLanguageDictionary& pack, const char* dialogKey) {
  if (!dialogKey || pack.IsEmpty()) return nullptr;
  // The lookup is const, but the caller handed in the pack for editing, so the element may be
  // changed.
  return const_cast<XmlNode*>(pack.FindDialog(dialogKey));
}

XmlNode* StoreDialogCaption(CLanguageDictionary& pack, const char* dialogKey, const char16_t* caption) {
  XmlNode* dialog = StoreSectionElement(pack, "Dialogs", "Dialog", dialogKey);
  // A null caption leaves an existing "Caption" alone, which lets FindOrCreateDialogElement use
  // this function just to create the element. An empty caption is written.
  if (caption) pack.EditDocument().SetAttributeWide(dialog, "Caption", caption);
  return dialog;
}

XmlNode* FindOrCreateDialogElement(CLanguageDictionary& pack, const char* dialogKey) {
  if (XmlNode* dialog = FindDialogElement(pack, dialogKey)) return dialog;
  return StoreDialogCaption(pack, dialogKey, nullptr);
}

// With firstIsShared, the first dialog to store "Abbrechen" for a control fills the "Fallback"
// dialog. A second dialog storing the same text gets its own "C" element with an empty "T", and so
// keeps following the shared text. Without a dialog or control key the result is null and the pack
// stays untouched.
XmlNode* StoreControlTextValue(CLanguageDictionary& pack, const CLanguageDictionary& english,
                               const char* dialogKey, const char* controlKey, const char* typed, bool toShared,
                               bool firstIsShared) {
  if (!dialogKey || !controlKey) return nullptr;
  // Done before the routing and the comparison, so that both see the text in the form in which it
  // would be stored.
  std::optional<std::string> text = NormalizeEditedText(typed, english.LookupDialogTextOne(dialogKey, controlKey));
  // A copy: the shared text lives in the element about to be written.
  const char* sharedNow = pack.SharedControlText(controlKey);
  const std::optional<std::string> shared = sharedNow ? std::optional<std::string>(sharedNow) : std::nullopt;
  // `sharedNow` may still be used here because nothing has been written yet; the comparison
  // further down uses the copy.
  const bool toFallback = StoreTargetIsShared(text ? text->c_str() : nullptr, sharedNow, toShared, firstIsShared);
  XmlNode* dialog = FindOrCreateDialogElement(pack, toFallback ? kFallbackDialogKey : dialogKey);
  XmlNode* control = StoreEditedChild(pack, dialog, "C", controlKey);
  // Shared texts are found by control key under "Fallback", so the element is indexed there on a
  // shared write, whether it is new or not. Only a dialog's own text is compared with the shared
  // one; doing so for a shared write would empty the shared text whenever it was stored again
  // unchanged.
  if (toFallback) pack.IndexElement("Fallback", controlKey, control);
  else if (shared && text && *shared == *text) text.reset();
  pack.EditDocument().SetAttribute(control, "T", StoredText(text));
  return control;
}

XmlNode* StoreControlText(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* dialogKey,
                          const char* controlKey, HWND editor, bool toShared, bool firstIsShared) {
  const std::string typed = StoreWindowText(editor);
  return StoreControlTextValue(pack, english, dialogKey, controlKey, typed.c_str(), toShared, firstIsShared);
}

// --- other sections

XmlNode* StoreMenuItemAttrValue(CLanguageDictionary& pack, const CLanguageDictionary& english,
                                const char* commandKey, const char* attribute, const char* typed) {
  if (!commandKey || !attribute) return nullptr;
  // The reference is the English value of the same attribute, so a status text "S" is shaped after
  // the English status text and not after the menu text.
  const auto text = NormalizeEditedText(typed, english.SectionAttrOne("MenuItems", commandKey, attribute));
  XmlNode* item = StoreSectionElement(pack, "MenuItems", "Item", commandKey);
  pack.EditDocument().SetAttribute(item, attribute, StoredText(text));
  return item;
}

XmlNode* StoreMenuItemAttr(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* commandKey,
                           const char* attribute, HWND editor) {
  const std::string typed = StoreWindowText(editor);
  return StoreMenuItemAttrValue(pack, english, commandKey, attribute, typed.c_str());
}

// Works on two levels: the "Enum" element is found by name in the section and indexed when new,
// then its "E" child by value key. No English reference takes part, so blanks and dots stay as
// typed; a null text is stored as "".
XmlNode* StoreEnumerationAttrValue(CLanguageDictionary& pack, const char* enumName, const char* valueKey,
                                   const char* attribute, const char* typed) {
  if (!enumName || !valueKey || !attribute) return nullptr;
  XmlNode* enumeration = StoreSectionElement(pack, "Enumerations", "Enum", enumName);
  XmlNode* value = StoreEditedChild(pack, enumeration, "E", valueKey);
  pack.EditDocument().SetAttribute(value, attribute, typed ? typed : "");
  return value;
}

XmlNode* StoreEnumerationAttr(CLanguageDictionary& pack, const char* enumName, const char* valueKey,
                              const char* attribute, HWND editor) {
  const std::string typed = StoreWindowText(editor);
  return StoreEnumerationAttrValue(pack, enumName, valueKey, attribute, typed.c_str());
}

// Routes like StoreControlTextValue, but judges the shared text by property path and attribute
// together: a shared "N" does not stop the first "D" of the same path from going to "Fallback".
// Only the "Tag" element is indexed, not the property below it.
XmlNode* StoreTagTextValue(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* collection,
                           const char* propertyPath, const char* attribute, const char* typed, bool toShared,
                           bool firstIsShared) {
  if (!collection || !propertyPath || !attribute) return nullptr;
  std::optional<std::string> text =
      NormalizeEditedText(typed, english.TagTextOne(collection, propertyPath, attribute));
  const char* sharedNow = pack.TagTextOne(kFallbackDialogKey, propertyPath, attribute);
  const std::optional<std::string> shared = sharedNow ? std::optional<std::string>(sharedNow) : std::nullopt;
  const bool toFallback = StoreTargetIsShared(text ? text->c_str() : nullptr, sharedNow, toShared, firstIsShared);
  XmlNode* tag = StoreSectionElement(pack, "Tags", "Tag", toFallback ? kFallbackDialogKey : collection);
  XmlNode* property = StoreEditedChild(pack, tag, "T", propertyPath);
  // The target must be known first: emptying a shared write that equals the present shared text
  // would erase that text.
  if (!toFallback && shared && text && *shared == *text) text.reset();
  pack.EditDocument().SetAttribute(property, attribute, StoredText(text));
  return property;
}

XmlNode* StoreTagText(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* collection,
                      const char* propertyPath, const char* attribute, HWND editor, bool toShared,
                      bool firstIsShared) {
  const std::string typed = StoreWindowText(editor);
  return StoreTagTextValue(pack, english, collection, propertyPath, attribute, typed.c_str(), toShared,
                           firstIsShared);
}

// The name sits on the tag element itself, not on a property below it. A null text is stored as
// the empty one and so clears the name.
XmlNode* StoreTagName(CLanguageDictionary& pack, const char* collection, const char16_t* text, bool plural) {
  if (!collection) return nullptr;
  XmlNode* tag = StoreSectionElement(pack, "Tags", "Tag", collection);
  pack.EditDocument().SetAttributeWide(tag, plural ? "Plural" : "Singular", text ? text : u"");
  return tag;
}

// Messages have no shared owner to choose: "T" is set on the "M" element directly, and an emptied
// text is stored as "".
XmlNode* StoreMessageTextValue(CLanguageDictionary& pack, const CLanguageDictionary& english,
                               const char* messageKey, const char* typed) {
  if (!messageKey) return nullptr;
  const auto text = NormalizeEditedText(typed, english.SectionAttrOne("Messages", messageKey, "T"));
  XmlNode* message = StoreSectionElement(pack, "Messages", "M", messageKey);
  pack.EditDocument().SetAttribute(message, "T", StoredText(text));
  return message;
}

XmlNode* StoreMessageText(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* messageKey,
                          HWND editor) {
  const std::string typed = StoreWindowText(editor);
  return StoreMessageTextValue(pack, english, messageKey, typed.c_str());
}

uint32_t SaveEditedPack(CLanguageDictionary& pack, const char* path) {
  // A result of 0 therefore means either a good write or nothing to write.
  if (!pack.IsEdited()) return 0;
  TextBuffer text;
  pack.WriteText(text);
  const uint32_t result = WriteFileBytes(path, text.GetChars(), static_cast<size_t>(text.GetLength()));
  // A failed write keeps the marks: the edits are still to be saved.
  if (result == 0) pack.ClearEdited();
  return result;
}

// --- shared keys

void SharedKeyMap::Add(const char* key, const char* owner) {
  if (!key || !owner) return;
  auto& owners = m_owners[key];
  // The newest owner goes to the front. Duplicates are not filtered, so an owner added twice for a
  // key counts twice.
  owners.insert(owners.begin(), owner);
}

int SharedKeyMap::Count(const char* key) const {
  const auto* owners = Owners(key);
  return owners ? static_cast<int>(owners->size()) : 0;
}

// The key stays in the map with an empty list: Owners then returns an empty vector, not null, and
// a later Add starts the list afresh.
void SharedKeyMap::Clear(const char* key) {
  if (!key) return;
  auto found = m_owners.find(key);
  if (found != m_owners.end()) found->second.clear();
}

// The result points at the map's own list, so a later Add or Clear of the key changes what the
// caller sees.
const std::vector<std::string>* SharedKeyMap::Owners(const char* key) const {
  if (!key) return nullptr;
  auto found = m_owners.find(key);
  return found == m_owners.end() ? nullptr : &found->second;
}

std::string SharedKeyMap::Describe(const char* format, const char* key) const {
  const int count = Count(key);
  // Null and unknown keys count 0 and leave here as well, so Owners cannot return null below.
  if (count <= 1) return {};
  TextBuffer header;
  AppendFormatUtf8(header, format ? format : "", count, key);
  std::string out(header.GetChars() ? header.GetChars() : "", static_cast<size_t>(header.GetLength()));
  std::vector<std::u16string> owners;
  // The names are sorted as UTF-16 copies because CompareTextW takes wide text; the map keeps its
  // own order. Owners "Print", "Export" and "Page" end up as "Export, Page, Print." after the
  // header.
  for (const std::string& owner : *Owners(key)) owners.push_back(Utf8ToU16(owner));
  std::stable_sort(owners.begin(), owners.end(),
                   [](const std::u16string& a, const std::u16string& b) { return CompareTextW(a.c_str(), b.c_str()) < 0; });
  for (size_t i = 0; i < owners.size(); ++i) {
    if (i) out += ", ";
    out += U16ToUtf8(owners[i]);
  }
  out += ".";
  return out;
}

// Needs an empty map to start with: a second run over the same map would double the counts and
// make single owners look shared. A binding table ends at the row with a null key. The two
// description keys are cleared after the loop, since the loop would otherwise add their owners
// again.
void BuildControlKeyMap(SharedKeyMap& map) {
  for (const DialogTableRow* row : AllDialogRows())
    for (const DialogBinding* b = row->bindings; b && b->key; ++b) map.Add(b->key, row->key);
  // Every dialog has its own description; these keys are never one text.
  map.Clear("txtDescription");
  map.Clear("txtDescription3");
}

// --- choosers

std::vector<DialogComboRow> DialogComboRows(const CLanguageDictionary* pack, const CLanguageDictionary& english) {
  // A dialog without bindings still gets its row, with progress "0/0" and nothing missing.
  std::vector<DialogComboRow> rows;
  for (const DialogTableRow* entry : AllDialogRows()) {
    const DialogTableRow& table = *entry;
    DialogComboRow row;
    row.key = table.key ? table.key : "";
    // Points into the dialog table rather than at a copy; FindDialogComboRow reads the resource
    // identifier through it.
    row.row = &table;
    for (const DialogBinding* b = table.bindings; b && b->key; ++b) {
      ++row.total;
      if (pack && pack->LookupDialogTextOne(table.key, b->key)) ++row.translated;
    }
    // The two captions are read separately, and one that a pack lacks stays empty; the English
    // caption does not stand in for the current one.
    if (const XmlNode* dialog = english.FindDialog(table.key))
      if (const char* caption = dialog->GetAttribute("Caption")) row.englishCaption = caption;
    if (const XmlNode* dialog = pack ? pack->FindDialog(table.key) : nullptr)
      if (const char* caption = dialog->GetAttribute("Caption")) row.currentCaption = caption;
    // With 12 controls of which 9 are translated, this gives "3 missing" and "9/12".
    if (row.translated < row.total) row.missing = std::to_string(row.total - row.translated) + " missing";
    row.progress = std::to_string(row.translated) + "/" + std::to_string(row.total);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The first match wins if several rows carry the same identifier.
int FindDialogComboRow(const std::vector<DialogComboRow>& rows, uint32_t resourceId) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].row && rows[i].row->resourceId == resourceId) return static_cast<int>(i);
  return -1;
}

std::vector<EnumerationComboRow> EnumerationComboRows(const CLanguageDictionary* pack,
                                                      const CLanguageDictionary& english, const char* enumName,
                                                      const char* secondAttribute) {
  std::vector<EnumerationComboRow> rows;
  const XmlNode* enumeration = english.FindEnumeration(enumName);
  if (!enumeration) return rows;
  // Takes the pack's own text first, then the English attribute, then "" when neither has one. It
  // returns copies, so the rows do not depend on the dictionaries afterwards.
  auto text = [&](const XmlNode* value, const char* id, const char* attribute) {
    if (const char* own = pack ? pack->EnumerationAttrOne(enumName, id, attribute) : nullptr) return std::string(own);
    const char* base = value->GetAttribute(attribute);
    return std::string(base ? base : "");
  };
  // English decides which values appear: one that exists only in the pack gets no row. Children
  // other than "E", or without an "ID", are passed over.
  for (const XmlNode* value = enumeration->firstChild; value; value = value->next) {
    if (!value->NameIs("E")) continue;
    const char* id = value->GetAttribute("ID");
    if (!id) continue;
    EnumerationComboRow row{id, text(value, id, "T"), {}};
    if (secondAttribute) row.second = text(value, id, secondAttribute);
    rows.push_back(std::move(row));
  }
  return rows;
}

// --- helpers

int EndsWithDigit(const char* text) {
  // The test for an empty text must come first, because the length minus one would wrap around.
  // Looking at one byte is enough in UTF-8, where no byte of a longer character falls in '0' to
  // '9'.
  if (!text || !*text) return 0;
  const char last = text[std::strlen(text) - 1];
  return last >= '0' && last <= '9' ? 64 : 0;
}

int HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") ? 1 : 0; }

const char* TextAttributeIf(bool flag) { return flag ? "T" : nullptr; }
