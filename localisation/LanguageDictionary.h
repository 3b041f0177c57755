#pragma once
// One language pack in memory and the chain of packs every lookup walks.
//
// A pack is a UTF-8 XML file (root "ZarquelLanguagePack", attributes
// Language, Name, Version) with five sections, every name compared without
// regard to ASCII case:
//   Dialogs/Dialog(ID, Caption)/C(ID, T, Test, Desc)   "Fallback" holds the
//                                                      texts shared by all
//   Tags/Tag(ID, Singular, Plural)/T(ID, N, D)
//   Enumerations/Enum(ID)/E(ID, T, Tip)
//   MenuItems/Item(ID, T, A, S)
//   Messages/M(ID, T, Test, Desc)
//
// A dictionary is filled once (Load) and then only read, so the report worker
// may read it while the main thread shows windows. Changing the language
// builds a new dictionary and swaps it in (LanguagePacks.h); the texts that
// lookups return point into the tree, and a replaced dictionary stays
// readable for some seconds after the change, so a thread that looked a text
// up just before a change can still copy it. Code that keeps a text copies
// it at once.
//
// Every lookup through the chain asks this dictionary, then its fallback and
// so on, and takes the first non-empty text: a text a pack lacks (or leaves
// empty) shows in English, the built-in pack at the end of every chain.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/services/MD5.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlIdIndex.h"

class ErrorInfo;

inline constexpr int kLanguageCodeMax = 31;

class CLanguageDictionary {
 public:
  explicit CLanguageDictionary(const CLanguageDictionary* fallback = nullptr);
  CLanguageDictionary(const CLanguageDictionary&) = delete;
  CLanguageDictionary& operator=(const CLanguageDictionary&) = delete;

  // Empties the tree, its text and the indexes; version 0. Code and fallback
  // stay.
  void Clear();
  // Parses a pack from its bytes (a copy is kept). A text that does not
  // parse, that ends before its elements are closed, or whose root is not a
  // language pack is refused: false, the dictionary left empty, and errors
  // holding the reason. The version is the root's "Version" (0 when absent);
  // the digest the MD5 of the bytes.
  bool Load(const void* bytes, size_t length, ErrorInfo& errors);

  // --- identity
  // Upper-case, at most kLanguageCodeMax characters ("EN", "PT-BR").
  const char* GetCode() const noexcept { return m_code.c_str(); }
  void SetCode(const char* code);
  // The pack's version; -1 when its file was changed after it was
  // downloaded.
  int32_t GetVersion() const noexcept { return m_version; }
  void SetVersion(int32_t version) noexcept { m_version = version; }
  const CMD5::Digest& GetDigest() const noexcept { return m_digest; }
  const CLanguageDictionary* GetFallback() const noexcept { return m_fallback; }
  void SetFallback(const CLanguageDictionary* fallback) noexcept { m_fallback = fallback; }
  bool IsEmpty() const noexcept { return m_root == nullptr; }
  // The root element, or null when empty.
  const XmlNode* GetRoot() const noexcept { return m_root; }

  // --- lookups in this dictionary alone (null when absent)
  const XmlNode* FindDialog(const char* dialogKey) const;
  // The "T" of the dialog's control, else of the "Fallback" dialog's; null
  // when both are absent or empty.
  const char* LookupDialogTextOne(const char* dialogKey, const char* controlKey) const;
  // An attribute of an element of a section keyed by "ID": MenuItems/Item,
  // Messages/M.
  const char* SectionAttrOne(const char* section, const char* key, const char* attribute) const;
  // An attribute of Enumerations/Enum(enumName)/E(valueKey).
  const char* EnumerationAttrOne(const char* enumName, const char* valueKey, const char* attribute) const;
  // Tags/Tag(tagId) itself, and an attribute of its T(propertyPath).
  const XmlNode* FindTag(const char* tagId) const;
  // Enumerations/Enum(enumName) itself.
  const XmlNode* FindEnumeration(const char* enumName) const;
  const char* TagTextOne(const char* tagId, const char* propertyPath, const char* attribute) const;

  // --- lookups along the chain (first non-empty text, else null)
  const char* LookupDialogText(const char* dialogKey, const char* controlKey) const;
  const char* LookupCaption(const char* dialogKey) const;
  // attribute "T" (menu text), "A" (accelerator) or "S" (status-bar text).
  const char* GetMenuItemAttr(const char* commandKey, const char* attribute) const;
  const char* GetMessage(const char* messageKey) const;
  const char* GetEnumerationAttr(const char* enumName, const char* valueKey, const char* attribute) const;
  // "N" or "D" of a property path of a collection's tag; with
  // useFallbackTag, the tag "Fallback" answers where the collection's is
  // empty (in each dictionary before the next).
  const char* GetTagText(const char* tagId, const char* propertyPath, const char* attribute,
                         bool useFallbackTag) const;
  // "Singular" or "Plural" of a collection's tag.
  const char* GetTagAttr(const char* tagId, const char* attribute) const;

  // --- editing (the translation editor's pack: main thread only, while no
  // other thread reads this dictionary)
  // The non-empty "T" of the control in the "Fallback" dialog, or null.
  const char* SharedControlText(const char* controlKey) const;
  // The root, a new empty pack root when the dictionary is empty.
  XmlNode* EditRoot();
  XmlDocument& EditDocument() noexcept { return m_document; }
  // The section element of that name, created when missing.
  XmlNode* EditSection(const char* section);
  // Enters an element of a section ("Dialogs", "MenuItems", "Messages",
  // "Enumerations", "Tags") or a control of the "Fallback" dialog
  // ("Fallback") in its index under the key; an entry of the key is
  // replaced, so repeated stores leave one.
  void IndexElement(const char* index, const char* key, XmlNode* element);
  // True when a value of the pack changed since it was loaded or saved.
  bool IsEdited() const noexcept { return m_root && m_root->IsModified(); }
  // The pack as formatted XML with its declaration (appended to out).
  void WriteText(TextBuffer& out) const;
  // After a save: no value counts as changed any more.
  void ClearEdited() noexcept;
  // Puts a section back as it was: a copy of `saved` (a copy of the section
  // taken earlier, its marks included) replaces it, or, with saved null, the
  // section is removed. Every lookup index is built again, so that no index
  // keeps a node of the replaced section, and the root counts as edited only
  // while one of its sections or attributes still does.
  void RestoreSection(const char* section, const XmlNode* saved);

 private:
  static const char* NonEmpty(const char* text) noexcept { return text && *text ? text : nullptr; }
  void BuildIndexes();

  XmlDocument m_document;
  const XmlNode* m_root = nullptr;
  std::string m_code;
  int32_t m_version = 0;
  CMD5::Digest m_digest{};
  const CLanguageDictionary* m_fallback;
  // The sections and the indexes of their elements by "ID".
  const XmlNode* m_dialogs = nullptr;
  XmlIdIndex m_dialogIndex{100};
  XmlIdIndex m_fallbackControls{64};
  XmlIdIndex m_menuItems{400};
  XmlIdIndex m_messages{128};
  XmlIdIndex m_enumerations{40};
  XmlIdIndex m_tags{20};
};

// The root element's name of every pack.
inline constexpr char kLanguagePackRoot[] = "ZarquelLanguagePack";
