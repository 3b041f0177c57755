/*
 * Holds one language pack as a parsed XML tree with indexes by ID, and answers text lookups from
 * it. Load parses the bytes, takes the root and has BuildIndexes fill the indexes; while m_root is
 * null the lookups in this pack answer null. The methods ending in One ask a single pack, and the
 * chain methods repeat them along m_fallback until a non-empty text turns up. The editing methods
 * change the same tree, so a new element needs IndexElement before an indexed lookup can find it.
 * Returned texts and nodes belong to the tree and do not outlive a Clear or Load.
 */
#include "localisation/LanguageDictionary.h"

#include <cctype>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"

CLanguageDictionary::CLanguageDictionary(const CLanguageDictionary* fallback) : m_fallback(fallback) {}

void CLanguageDictionary::SetCode(const char* code) {
  m_code.clear();
  // A null code gives an empty one, and "pt-br" becomes "PT-BR". The cast to unsigned char is
  // needed because toupper is undefined for the negative values that bytes from 0x80 up have where
  // char is signed.
  for (const char* p = code; p && *p && m_code.size() < kLanguageCodeMax; ++p)
    m_code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
}

void CLanguageDictionary::Clear() {
  // m_root, m_dialogs and the indexes point into this tree, so they are dropped together with it;
  // one left behind would dangle.
  m_document.Clear();
  m_root = nullptr;
  m_version = 0;
  m_digest = {};
  m_dialogs = nullptr;
  m_dialogIndex.RemoveAll();
  m_fallbackControls.RemoveAll();
  m_menuItems.RemoveAll();
  m_messages.RemoveAll();
  m_enumerations.RemoveAll();
  m_tags.RemoveAll();
}

bool CLanguageDictionary::Load(const void* bytes, size_t length, ErrorInfo& errors) {
  Clear();
  // The length is cast to int32_t below. This limit lies 15 under the largest int32_t, so the cast
  // cannot turn negative.
  if (length > 0x7FFFFFF0u) {
    errors.SetCode(MSG_XML_INVALID_TEXT);
    errors.SetMessageUtf8("The language pack is too large");
    return false;
  }
  // Taken from the raw bytes before parsing, so that it can be compared with the digest recorded
  // for the file. The Clear calls on the failure paths below reset it.
  m_digest = CMD5::Of(bytes, length);
  m_document.SetTextCopy(bytes, static_cast<int32_t>(length));
  // Texts keep their blanks: two spaces after a full stop, a trailing blank
  // before an argument ("Line {0}: ").
  m_document.SetFlags(m_document.GetFlags() | kXmlKeepWhiteSpace);
  // A truncated pack parses as far as it goes but is not taken: half a pack
  // would silently show English for everything after the cut.
  if (m_document.Parse(errors) != 0) {
    Clear();
    return false;
  }
  XmlNode* root = m_document.Root()->FindSingleRoot(kLanguagePackRoot);
  // Well-formed XML of another kind ends here. Parse returned 0, so the reason has to be filled in
  // by hand.
  if (!root) {
    errors.SetCode(MSG_XML_ROOT_MISSING);
    errors.SetMessageUtf8("Unable to find root node named <ZarquelLanguagePack>");
    Clear();
    return false;
  }
  m_root = root;
  const char* version = root->GetAttribute("Version");
  // A missing or empty attribute gives 0 without asking for a number; "7" gives 7.
  m_version = version && *version ? root->GetPathInteger("Version") : 0;
  BuildIndexes();
  return true;
}

// Needs a non-null m_root and empty indexes, as it only adds. Load gets there through Clear,
// RestoreSection by emptying the indexes itself.
void CLanguageDictionary::BuildIndexes() {
  m_dialogs = m_root->FindChild("Dialogs");
  m_dialogIndex.AddChildren(m_dialogs);
  // The "Fallback" dialog is found through m_dialogIndex, so the dialogs have to be indexed first.
  m_fallbackControls.AddChildren(m_dialogIndex.Find("Fallback"));
  m_menuItems.AddChildren(m_root->FindChild("MenuItems"));
  m_messages.AddChildren(m_root->FindChild("Messages"));
  m_enumerations.AddChildren(m_root->FindChild("Enumerations"));
  m_tags.AddChildren(m_root->FindChild("Tags"));
}

// --- one dictionary

const XmlNode* CLanguageDictionary::FindDialog(const char* dialogKey) const {
  return m_root && dialogKey ? m_dialogIndex.Find(dialogKey) : nullptr;
}

// The dialog's own control wins; if it is absent or its "T" is empty, the shared control of the
// same key answers. A null or unknown dialogKey therefore still gets the shared text. Controls of
// ordinary dialogs are searched among the dialog's children, since just those of "Fallback" have
// an index.
const char* CLanguageDictionary::LookupDialogTextOne(const char* dialogKey, const char* controlKey) const {
  if (!m_root || !controlKey) return nullptr;
  if (const XmlNode* dialog = FindDialog(dialogKey)) {
    if (const XmlNode* first = dialog->firstChild) {
      if (const XmlNode* control = first->FindSiblingById(controlKey))
        if (const char* text = NonEmpty(control->GetAttribute("T"))) return text;
    }
  }
  const XmlNode* shared = m_fallbackControls.Find(controlKey);
  return shared ? NonEmpty(shared->GetAttribute("T")) : nullptr;
}

// Only "MenuItems" and "Messages" are accepted; another section name gives null even when the pack
// has that section.
const char* CLanguageDictionary::SectionAttrOne(const char* section, const char* key, const char* attribute) const {
  if (!m_root || !section || !key) return nullptr;
  const XmlIdIndex* index = nullptr;
  if (XmlNamesEqual(section, "MenuItems")) index = &m_menuItems;
  else if (XmlNamesEqual(section, "Messages")) index = &m_messages;
  if (!index) return nullptr;
  const XmlNode* element = index->Find(key);
  return element ? NonEmpty(element->GetAttribute(attribute)) : nullptr;
}

const char* CLanguageDictionary::EnumerationAttrOne(const char* enumName, const char* valueKey,
                                                    const char* attribute) const {
  if (!m_root || !enumName || !valueKey) return nullptr;
  const XmlNode* enumeration = m_enumerations.Find(enumName);
  if (!enumeration || !enumeration->firstChild) return nullptr;
  // The values of an enumeration are not indexed themselves, so they are searched among its
  // children.
  const XmlNode* value = enumeration->firstChild->FindSiblingById(valueKey);
  return value ? NonEmpty(value->GetAttribute(attribute)) : nullptr;
}

const XmlNode* CLanguageDictionary::FindEnumeration(const char* enumName) const {
  return m_root && enumName ? m_enumerations.Find(enumName) : nullptr;
}

const XmlNode* CLanguageDictionary::FindTag(const char* tagId) const {
  return m_root && tagId ? m_tags.Find(tagId) : nullptr;
}

const char* CLanguageDictionary::TagTextOne(const char* tagId, const char* propertyPath, const char* attribute) const {
  // FindTag already answers null for an empty dictionary or a null tagId, which leaves
  // propertyPath to be checked here.
  const XmlNode* tag = FindTag(tagId);
  if (!tag || !tag->firstChild || !propertyPath) return nullptr;
  const XmlNode* property = tag->firstChild->FindSiblingById(propertyPath);
  return property ? NonEmpty(property->GetAttribute(attribute)) : nullptr;
}

// --- along the chain

const char* CLanguageDictionary::LookupDialogText(const char* dialogKey, const char* controlKey) const {
  // Each pack is asked in full, its shared controls included, before the next one. A translated
  // shared text thus beats an English text written for this very dialog. The walk stops at a null
  // m_fallback, so a chain must not lead back to itself.
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback)
    if (const char* text = d->LookupDialogTextOne(dialogKey, controlKey)) return text;
  return nullptr;
}

// A dialog whose caption is missing or empty does not end the search; the next pack is asked.
// There is no shared caption to fall back on.
const char* CLanguageDictionary::LookupCaption(const char* dialogKey) const {
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback)
    if (const XmlNode* dialog = d->FindDialog(dialogKey))
      if (const char* text = NonEmpty(dialog->GetAttribute("Caption"))) return text;
  return nullptr;
}

const char* CLanguageDictionary::GetMenuItemAttr(const char* commandKey, const char* attribute) const {
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback)
    if (const char* text = d->SectionAttrOne("MenuItems", commandKey, attribute)) return text;
  return nullptr;
}

const char* CLanguageDictionary::GetMessage(const char* messageKey) const {
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback)
    if (const char* text = d->SectionAttrOne("Messages", messageKey, "T")) return text;
  return nullptr;
}

const char* CLanguageDictionary::GetEnumerationAttr(const char* enumName, const char* valueKey,
                                                    const char* attribute) const {
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback)
    if (const char* text = d->EnumerationAttrOne(enumName, valueKey, attribute)) return text;
  return nullptr;
}

const char* CLanguageDictionary::GetTagText(const char* tagId, const char* propertyPath, const char* attribute,
                                            bool useFallbackTag) const {
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback) {
    if (const char* text = d->TagTextOne(tagId, propertyPath, attribute)) return text;
    // With a tag lacking "N" here, this pack's "Fallback" tag answers before the next pack's own
    // tag does: a general translated text is preferred to an exact English one.
    if (useFallbackTag)
      if (const char* text = d->TagTextOne("Fallback", propertyPath, attribute)) return text;
  }
  return nullptr;
}

const char* CLanguageDictionary::GetTagAttr(const char* tagId, const char* attribute) const {
  for (const CLanguageDictionary* d = this; d; d = d->m_fallback)
    if (const XmlNode* tag = d->FindTag(tagId))
      if (const char* text = NonEmpty(tag->GetAttribute(attribute))) return text;
  return nullptr;
}

// --- editing

const char* CLanguageDictionary::SharedControlText(const char* controlKey) const {
  if (!m_root || !controlKey) return nullptr;
  const XmlNode* shared = m_fallbackControls.Find(controlKey);
  return shared ? NonEmpty(shared->GetAttribute("T")) : nullptr;
}

XmlNode* CLanguageDictionary::EditRoot() {
  // An empty dictionary becomes an empty pack: the document's own root node gets the pack's name,
  // and IsEmpty turns false. Code and fallback survive the Clear.
  if (!m_root) {
    Clear();
    XmlNode* root = m_document.Root();
    root->name = kLanguagePackRoot;
    m_root = root;
  }
  // The root is the document's own node (Load takes the single top-level
  // element), so editing through it is editing the document.
  return const_cast<XmlNode*>(m_root);
}

XmlNode* CLanguageDictionary::EditSection(const char* section) {
  XmlNode* root = EditRoot();
  XmlNode* found = root->FindChild(section);
  if (found) return found;
  // The new section has no elements yet, so no index changes. Elements put into it later have to
  // be entered with IndexElement.
  found = m_document.NewChildElement(root, section);
  if (XmlNamesEqual(section, "Dialogs")) m_dialogs = found;
  return found;
}

// Unknown index names are ignored. Enumeration values, tag properties and controls of ordinary
// dialogs need no entry, because lookups reach them through their parent's children.
void CLanguageDictionary::IndexElement(const char* index, const char* key, XmlNode* element) {
  if (!index || !key || !element) return;
  XmlIdIndex* target = nullptr;
  if (XmlNamesEqual(index, "Dialogs")) target = &m_dialogIndex;
  else if (XmlNamesEqual(index, "Fallback")) target = &m_fallbackControls;
  else if (XmlNamesEqual(index, "MenuItems")) target = &m_menuItems;
  else if (XmlNamesEqual(index, "Messages")) target = &m_messages;
  else if (XmlNamesEqual(index, "Enumerations")) target = &m_enumerations;
  else if (XmlNamesEqual(index, "Tags")) target = &m_tags;
  if (target) target->Set(key, element);
}

void CLanguageDictionary::WriteText(TextBuffer& out) const { m_document.WriteTo(out, 0); }

void CLanguageDictionary::ClearEdited() noexcept {
  if (m_root) const_cast<XmlNode*>(m_root)->ClearModified();
}

void CLanguageDictionary::RestoreSection(const char* section, const XmlNode* saved) {
  // With neither a pack nor a saved section there is nothing to restore. Returning here keeps
  // EditRoot from turning an empty dictionary into a pack.
  if (!section || (!m_root && !saved)) return;
  XmlNode* root = EditRoot();
  XmlNode* current = root->FindChild(section);
  if (saved) {
    if (!current) current = m_document.NewChildElement(root, section);
    m_document.ReplaceWithCopy(current, saved);
  } else if (current) {
    m_document.FreeSubtree(current);
  }
  // Nodes of the replaced or freed section may still be in the indexes, and BuildIndexes only
  // adds, so all of them are emptied first.
  m_dialogs = nullptr;
  m_dialogIndex.RemoveAll();
  m_fallbackControls.RemoveAll();
  m_menuItems.RemoveAll();
  m_messages.RemoveAll();
  m_enumerations.RemoveAll();
  m_tags.RemoveAll();
  BuildIndexes();
  // The root's mark is worked out afresh from its direct attributes and children. If Messages and
  // Tags were edited and Messages is put back unmarked, Tags still keeps the root marked;
  // restoring Tags as well removes the mark.
  bool edited = false;
  for (const XmlNode* n = root->firstAttribute; n && !edited; n = n->next) edited = n->IsModified();
  for (const XmlNode* n = root->firstChild; n && !edited; n = n->next) edited = n->IsModified();
  if (edited) root->flags |= kXmlModified;
  else root->flags &= ~kXmlModified;
}
