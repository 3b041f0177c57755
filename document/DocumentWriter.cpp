/*
 * Writes the document as one XML text. WriteDocument fixes the date settings, runs a
 * DocumentWriter and encodes the UTF-16 result as the mode asks. The writer indexes the objects by
 * key, registers itself for references, and writes the header; then it goes through the
 * collections, building a small OutNode tree for each object, printing it and dropping it. While
 * it is registered, references are worded by AppendReference, which needs the finished index. The
 * custom tags are written as part of the data object itself.
 */
#include "document/DocumentWriter.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/DocumentServices.h"
#include "document/Global.h"
#include "document/ObjectContainer.h"
#include "document/PropertyCatalogue.h"
#include "document/PropertyValue.h"
#include "document/RuntimeObject.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

// WriteHeader puts this into the text without escaping, so it must not contain characters that are
// special in XML.
constexpr char kProductName[] = "Zarquel";
constexpr char kProductFullName[] = "Zarquel - family diagrams that tell the whole story";
constexpr char kMakerAddress[] = "https://www.zarquel.org/";

// One element of the output: attributes and children in the order they were
// first named.
struct OutNode {
  // Names are plain bytes, widened one by one on output, while values are already UTF-16.
  std::string name;
  std::u16string value;
  std::vector<std::pair<std::string, std::u16string>> attributes;
  std::vector<std::unique_ptr<OutNode>> children;

  // Returns the existing child of that name or adds one, so properties with a common first part
  // end up in one element. Repeated elements cannot be made this way; WriteTagDefinitions adds to
  // `children` directly. The pointer stays valid as the list grows, because each node is allocated
  // separately.
  OutNode* Child(std::string_view childName) {
    for (auto& child : children)
      if (child->name == childName) return child.get();
    children.push_back(std::make_unique<OutNode>());
    children.back()->name = childName;
    return children.back().get();
  }
  // The reference points into the vector and can dangle once another attribute is added, so assign
  // through it at once.
  std::u16string& Attribute(std::string_view attributeName) {
    for (auto& [n, v] : attributes)
      if (n == attributeName) return v;
    attributes.emplace_back(std::string(attributeName), std::u16string());
    return attributes.back().second;
  }
};

std::u16string WideOfPacked(const char* packed) {
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  return wide;
}

std::u16string WideOfUtf8(const char* utf8) {
  std::u16string wide;
  if (utf8) AppendUtf8ToWide(wide, utf8);
  return wide;
}

// Copies byte by byte without decoding, so the text must be ASCII. The step through unsigned char
// matters where char is signed: byte 0xE9 would otherwise widen to 0xFFE9 instead of 0x00E9.
void AppendAscii(std::u16string& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// Attribute-mode escaping: no raw line break, tab or run of blanks is left
// in a value, so the parser's white-space collapsing gives every one back.
// Characters XML 1.0 cannot carry in any form (controls other than tab,
// CR and LF; U+FFFE and U+FFFF, which the encoder would also take for its
// own marks) become U+FFFD, so that the document stays well-formed.
void AppendEscaped(std::u16string& out, const std::u16string& value) {
  if (value.empty()) return;
  std::u16string safe(value);
  for (char16_t& c : safe) {
    if ((c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
  }
  // The encoder fills a string of its own, so whatever it does with earlier content of its target
  // cannot affect the document text.
  std::u16string escaped;
  HtmlEncodeTo(escaped, safe, 0);
  out += escaped;
}

// Made for a single run: Write fills the index, and the writer keeps a reference to the global
// object and plain pointers to the others, owning none of them. The objects must therefore stay in
// place until the run is over.
class DocumentWriter final : public IReferenceTextWriter {
 public:
  DocumentWriter(CGlobal& global, uint32_t mode) : m_global(global), m_mode(mode) {}

  void Write(std::u16string& text);

  // IReferenceTextWriter
  void AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) override;

 private:
  void IndexObjects();
  void WriteHeader(std::u16string& text);
  void WriteObject(IRuntimeObject& object, CCollection& collection, IObjectContainer& container, OutNode& node);
  void WriteSubObject(IRuntimeObject& object, OutNode& node);
  void WriteTagDefinitions(CCollectionSet& set, OutNode& node);
  void WriteNode(std::u16string& text, const OutNode& node, int depth) const;
  static void SetValue(OutNode& node, const CPropertyDef& definition, std::u16string value);

  CGlobal& m_global;
  uint32_t m_mode;
  // Used both for reading a property and for turning it into text, so the two steps agree on the
  // form.
  uint32_t m_propertyFlags = kPropFlagsXmlForm;
  // The objects by key, for references that need their class to be told
  // apart.
  std::unordered_multimap<std::u16string, IRuntimeObject*> m_byKey;
  // Set while the sub-object is being written, so that a nested call for the same one returns at
  // once instead of recursing.
  IRuntimeObject* m_writingSubObject = nullptr;
};

// Builds a multimap because objects may share a key. Objects without a key are left out;
// AppendReference returns before searching for an empty key, so it does not miss them.
void DocumentWriter::IndexObjects() {
  PtrArray all;
  m_global.GetAllObjects(all);
  for (void* item : all) {
    // The array holds void pointers, from which dynamic_cast cannot start, so the item is first
    // cast to the interface.
    auto* doc = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    if (!doc) continue;
    std::u16string key = WideOfPacked(doc->GetKeyText());
    if (!key.empty()) m_byKey.emplace(std::move(key), doc);
  }
}

// Writes the bare key when that is enough and puts the element name and a colon before it when it
// is not. If a second object shares the key "7" and also answers to the queried kind, the result
// is "Element:7", with the object's own element name. If the second object does not answer to that
// kind, plain "7" is written. An object without a key adds nothing.
void DocumentWriter::AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) {
  auto* doc = dynamic_cast<CDocObject*>(&object);
  if (!doc) return;
  const char* key = doc->GetKeyText();
  if (IsPackedTextEmpty(key)) return;
  const std::u16string wideKey = WideOfPacked(key);
  bool ambiguous = false;
  auto [first, last] = m_byKey.equal_range(wideKey);
  for (auto it = first; it != last && !ambiguous; ++it) {
    // The object is normally in the index itself and must not count as its own rival.
    if (it->second == &object) continue;
    // A query of 0 sets no kind, so another holder of the key is enough to make it ambiguous.
    ambiguous = query == 0 || it->second->QueryKind(query) != nullptr;
  }
  if (ambiguous) {
    const char* element = CCollectionSet::ElementNameOfType(object.GetTypeCode());
    // Without an element name there is nothing to tell the objects apart by, and the bare key is
    // written after all.
    if (element && *element) {
      std::u16string text = WideOfUtf8(element);
      text.push_back(u':');
      text += wideKey;
      TextBuffer packed;
      SetPackedFromWide(packed, text.c_str());
      AppendPacked(packedOut, GetPacked(packed));
      return;
    }
  }
  AppendPacked(packedOut, key);
}

void DocumentWriter::SetValue(OutNode& node, const CPropertyDef& definition, std::u16string value) {
  // Each point of the dotted name opens one nested element; an attribute
  // definition puts its last part on the element above.
  std::string_view name = definition.GetName();
  // For the name "A.B.C" the loop opens A and then B, leaving "C". As an element, C goes under B
  // and takes the value; as an attribute, it is set on B. A name without a point stays at the
  // given node. Setting the same name again replaces the value.
  OutNode* current = &node;
  const bool attribute = (definition.GetTypeWord() & kTypeAttribute) != 0;
  for (;;) {
    const size_t point = name.find('.');
    if (point == std::string_view::npos) break;
    current = current->Child(name.substr(0, point));
    name.remove_prefix(point + 1);
  }
  if (attribute) current->Attribute(name) = std::move(value);
  else current->Child(name)->value = std::move(value);
}

// The order of the persistent definitions decides the order in which elements are first made.
// Properties with empty text are skipped, so they leave neither an element nor an attribute
// behind.
void DocumentWriter::WriteObject(IRuntimeObject& object, CCollection& collection, IObjectContainer& container,
                                 OutNode& node) {
  PtrArray definitions;
  collection.ListPersistent(definitions);
  for (void* item : definitions) {
    const auto& definition = *static_cast<const CPropertyDef*>(item);
    // A sub-object is written as structure by its own method, so no text is asked for it.
    if (definition.GetTypeWord() & kTypeSubObject) {
      WriteSubObject(object, node);
      continue;
    }
    TextBuffer text;
    container.GetPropertyText(object, definition.GetId(), m_propertyFlags, text);
    const char* packed = GetPacked(text);
    if (IsPackedTextEmpty(packed)) continue;
    SetValue(node, definition, WideOfPacked(packed));
  }
}

void DocumentWriter::WriteSubObject(IRuntimeObject& object, OutNode& node) {
  // Only the data object holds sub-objects: its tags property names the
  // collection set, which carries the custom tag definitions.
  if (&object != static_cast<IRuntimeObject*>(&m_global)) return;
  IRuntimeObject* sub = m_global.GetSubObject(CGlobal::kPropTags);
  // Also stops when the sub-object is the data object itself or is already being written, either
  // of which could otherwise lead to endless nesting.
  if (!sub || sub == &object || sub == m_writingSubObject) return;
  auto* set = dynamic_cast<CCollectionSet*>(sub);
  if (!set) return;
  m_writingSubObject = sub;
  WriteTagDefinitions(*set, node);
  m_writingSubObject = nullptr;
}

// The custom tags of each collection, under an element named by that
// collection: one TagData per tag, one DialogLayout per tag group.
void DocumentWriter::WriteTagDefinitions(CCollectionSet& set, OutNode& node) {
  // These two collections are used as descriptions: their persistent definitions list what is
  // written for a tag and for a tag group, and their singular names become the element names. If
  // either is absent, nothing is written.
  CCollection* tagData = set.GetCollection(112);
  CCollection* layouts = set.GetCollection(113);
  if (!tagData || !layouts) return;
  PtrArray tagRows, layoutRows;
  tagData->ListPersistent(tagRows);
  layouts->ListPersistent(layoutRows);
  for (CCollection& collection : set) {
    if (collection.CountCustomTags() == 0 && collection.GetTagGroupCount() == 0) continue;
    // Built apart and attached at the end only if it has children, so that no empty element
    // appears, for instance when the groups are all null.
    auto owner = std::make_unique<OutNode>();
    owner->name = collection.GetSingularElement();
    PtrArray tags;
    collection.ListCustomTags(tags);
    for (void* item : tags) {
      auto& tag = *static_cast<CPropertyDef*>(item);
      auto child = std::make_unique<OutNode>();
      child->name = tagData->GetSingularElement();
      for (void* row : tagRows) {
        const auto& definition = *static_cast<const CPropertyDef*>(row);
        PropertyValue value;
        // Two definitions meet here: `tag` is the thing being described, and `definition` says
        // which of its properties to fetch.
        CCollection::GetTagProperty(tag, definition.GetId(), value, m_propertyFlags);
        const PropertyText text = value.ToText(m_propertyFlags);
        // The pointer belongs to `text`, which therefore has to live until the value has been
        // widened.
        const char* packed = text.GetOrEmpty();
        if (!IsPackedTextEmpty(packed)) SetValue(*child, definition, WideOfPacked(packed));
      }
      owner->children.push_back(std::move(child));
    }
    for (int32_t i = 0; i < collection.GetTagGroupCount(); ++i) {
      TagGroup* group = collection.GetTagGroup(i);
      if (!group) continue;
      auto child = std::make_unique<OutNode>();
      child->name = layouts->GetSingularElement();
      for (void* row : layoutRows) {
        const auto& definition = *static_cast<const CPropertyDef*>(row);
        PropertyValue value;
        collection.GetTagGroupProperty(*group, definition.GetId(), value, m_propertyFlags);
        const PropertyText text = value.ToText(m_propertyFlags);
        const char* packed = text.GetOrEmpty();
        if (!IsPackedTextEmpty(packed)) SetValue(*child, definition, WideOfPacked(packed));
      }
      owner->children.push_back(std::move(child));
    }
    if (!owner->children.empty()) node.children.push_back(std::move(owner));
  }
}

// Prints a node and, by recursion, its children, indented by two blanks per level. The value
// follows the opening tag directly and, without children, the closing tag follows the value
// directly, so the layout adds no white space to it.
void DocumentWriter::WriteNode(std::u16string& text, const OutNode& node, int depth) const {
  text.append(static_cast<size_t>(2 * depth), u' ');
  text.push_back(u'<');
  AppendAscii(text, node.name);
  for (const auto& [name, value] : node.attributes) {
    text.push_back(u' ');
    AppendAscii(text, name);
    text += u"=\"";
    AppendEscaped(text, value);
    text.push_back(u'"');
  }
  // The short form depends on children and value alone; attributes have already been written by
  // then.
  if (node.children.empty() && node.value.empty()) {
    text += u"/>\r\n";
    return;
  }
  text.push_back(u'>');
  AppendEscaped(text, node.value);
  if (!node.children.empty()) {
    text += u"\r\n";
    for (const auto& child : node.children) WriteNode(text, *child, depth + 1);
    // The closing tag is indented only after children, since otherwise it stands on the same line
    // as the value.
    text.append(static_cast<size_t>(2 * depth), u' ');
  }
  text += u"</";
  AppendAscii(text, node.name);
  text += u">\r\n";
}

void DocumentWriter::WriteHeader(std::u16string& text) {
  // A code page of 0 in the mode means 65001, UTF-8. WriteDocument derives it by the same rule,
  // and the two must agree, or the declaration would name a different encoding from that of the
  // bytes.
  const uint32_t codePage = (m_mode & kWriteCodePageMask) ? (m_mode & kWriteCodePageMask) : 65001;
  text += u"<?xml version='1.0' encoding='";
  AppendAscii(text, CodePageName(codePage));
  text += u"'?>\r\n<Zarquel>\r\n";
  // The declaration and the root's opening tag are already written, so this leaves out just the
  // program block and the date. Write closes the root in both cases.
  if (m_mode & kWriteNoHeader) return;
  // Only the children of this node are printed; its own tags are written by hand below, which is
  // why the children start at depth 2.
  OutNode software;
  software.name = "Software";
  AppendAscii(software.Child("Name")->value, kProductFullName);
  AppendAscii(software.Child("Version")->value, kDocumentVersionText);
  AppendAscii(software.Child("Address")->value, kMakerAddress);
  // The product name and its line break stand raw: the block is the
  // program's own, never read back as a value.
  text += u"  <Software>";
  AppendAscii(text, kProductName);
  text += u"\r\n";
  for (const auto& child : software.children) WriteNode(text, *child, 2);
  text += u"  </Software>\r\n";
  DateValue today;
  today.SetToday();
  std::u16string date;
  // Follows the fixed date settings that WriteDocument has put in force before the writer runs.
  today.FormatInCalendar(date);
  text += u"  <Date>";
  AppendEscaped(text, date);
  text += u"</Date>\r\n\r\n";
}

void DocumentWriter::Write(std::u16string& text) {
  // Must come first: AppendReference judges ambiguity by this index, and an empty one would make
  // every key look unique.
  IndexObjects();
  // Registers this writer until the end of the function, so it covers the texts fetched in the
  // loop below.
  ScopedReferenceTextWriter references(this);
  WriteHeader(text);
  CCollectionSet& set = m_global.Collections();
  IObjectContainer& container = m_global;
  for (CCollection& collection : set) {
    PtrArray objects;
    container.GetObjectsOfKind(objects, collection.GetTypeId());
    if (objects.IsEmpty()) continue;
    const std::string_view plural = collection.GetPluralElement();
    // The plural element encloses the objects only if it exists and differs from the singular;
    // otherwise an element would sit inside another of the same name.
    const bool wrapped = !plural.empty() && plural != collection.GetSingularElement();
    if (wrapped) {
      text.push_back(u'<');
      AppendAscii(text, plural);
      text += u">\r\n";
    }
    for (void* item : objects) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!object) continue;
      // A new tree for each object, released after printing, so only the text grows with the size
      // of the document.
      OutNode node;
      node.name = collection.GetSingularElement();
      WriteObject(*object, collection, container, node);
      WriteNode(text, node, 0);
    }
    if (wrapped) {
      text += u"</";
      AppendAscii(text, plural);
      text += u">\r\n";
    }
  }
  text += u"</Zarquel>";
}

// Mode 0 means UTF-8 without a byte order mark and with the header; the result code is reduced to
// whether it is kWriteOk.
bool WriteForGlobal(CGlobal& global, TextBuffer& out) { return WriteDocument(global, out, 0) == kWriteOk; }

}  // namespace

uint32_t WriteDocument(CGlobal& global, TextBuffer& out, uint32_t mode) {
  // Dates in the one form every reader of the document understands.
  DateSettings saved;
  // The settings in force are kept in `saved` and put back once the text is complete. Both calls
  // are needed, since the date settings outlast this function.
  UseFixedDateSettings(saved, (mode & kWriteGedcom) != 0);
  std::u16string text;
  text.reserve(512 * 64);
  {
    DocumentWriter writer(global, mode);
    writer.Write(text);
  }
  SetDateSettings(saved);
  const uint32_t codePage = (mode & kWriteCodePageMask) ? (mode & kWriteCodePageMask) : 65001;
  // Plain UTF-8 is encoded directly. UTF-8 with a byte order mark takes the general path below,
  // like the other code pages.
  if (codePage == 65001 && !(mode & kWriteByteOrderMark)) {
    std::string utf8 = U16ToUtf8(text);
    out.Clear();
    out.Assign(utf8.data(), static_cast<int32_t>(utf8.size()));
    return kWriteOk;
  }
  out.Clear();
  // The buffer takes a length in bytes, so 1000 UTF-16 units are passed as 2000. The conversion
  // then works on `out` itself, and its result is the result of the function.
  out.Assign(text.data(), static_cast<int32_t>(text.size() * sizeof(char16_t)));
  return ConvertTextToCodePage(out, codePage | (mode & kWriteByteOrderMark));
}

// Registers the mode 0 form as the document's XML writer; code that writes through that hook needs
// this call to have been made first.
void InstallDocumentWriter() { SetDocumentXmlWriter(&WriteForGlobal); }
