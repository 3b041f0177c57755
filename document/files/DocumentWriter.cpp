#include "document/files/DocumentWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectContainer.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/ObjectKeyTable.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/storage/Compression.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"
#include "platform/Errors.h"

namespace {

constexpr char kProductName[] = "Zarquel";
constexpr char kProductFullName[] = "Zarquel - family diagrams that tell the whole story";
constexpr char kMakerAddress[] = "https://www.zarquel.org/";

// The output is built as UTF-8 from the start. Values are escaped for an
// attribute (no raw line break, tab or run of blanks is left, so the parser's
// white-space collapsing gives every one back); characters XML 1.0 cannot
// carry in any form (controls other than tab, CR and LF; U+FFFE and U+FFFF,
// which the encoder would also take for its own marks) become U+FFFD, so
// that the document stays well-formed.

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

bool IsAsciiText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF) without U+FFFE or U+FFFF: decoding it and encoding the result
// again gives back the same bytes, so it can be escaped as it stands.
bool IsPlainUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<size_t>(end - p) < length) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[k] & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return false;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return false;
    p += length;
  }
  return true;
}

// The bytes that need a look of their own: blanks, markup, controls.
struct EscapeTable {
  bool special[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) special[c] = true;
    for (unsigned char c : {' ', '"', '&', '<', '>', '\''}) special[c] = true;
  }
};
constexpr EscapeTable kEscape;

void AppendEscapedUtf8(std::string& out, std::string_view value) {
  if (value.empty()) return;
  size_t i = 0;
  if (value[0] == ' ') {
    out += "&#32;";
    i = 1;
  }
  // The first line break met decides which of CR and LF is the partner
  // that a pair's second half is.
  char partner = 0;
  const size_t n = value.size();
  while (i < n) {
    size_t plain = i;
    while (plain < n && !kEscape.special[static_cast<unsigned char>(value[plain])]) ++plain;
    out.append(value.data() + i, plain - i);
    i = plain;
    if (i >= n) break;
    const char c = value[i];
    switch (c) {
      case ' ': {
        size_t j = i;
        while (j < n && value[j] == ' ') ++j;
        for (size_t k = i + 1; k < j; ++k) out += "&#32;";
        if (j == n) out += "&#32;";
        else out.push_back(' ');
        i = j;
        continue;
      }
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += "&#9;"; break;
      case '\r':
      case '\n':
        if (!partner) partner = c == '\r' ? '\n' : '\r';
        if (c != partner) out += "&#10;";
        break;
      default: out += "\xEF\xBF\xBD"; break;  // the other controls
    }
    ++i;
  }
}

// The same for any other text: through UTF-16, as the text is decoded.
void AppendEscapedWide(std::string& out, const std::u16string& value) {
  if (value.empty()) return;
  std::u16string safe(value);
  for (char16_t& c : safe) {
    if (IsControlWrittenAsReplacement(c) || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
  }
  std::u16string escaped;
  HtmlEncodeTo(escaped, safe, 0);
  out += U16ToUtf8(escaped);
}

// A property text (PackedText) escaped into the output.
void AppendEscapedPacked(std::string& out, const char* packed) {
  if (IsPackedTextEmpty(packed)) return;
  const auto first = static_cast<unsigned char>(packed[0]);
  if (first < 0x80) {
    const std::string_view text(packed);
    if (IsAsciiText(text)) return AppendEscapedUtf8(out, text);
  } else if (first == kPackedUtf8) {
    const std::string_view text(packed + 1);
    if (IsPlainUtf8(text)) return AppendEscapedUtf8(out, text);
  }
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  AppendEscapedWide(out, wide);
}

// The key of an object as the index compares it: equal for texts that are
// equal in UTF-16, whatever form each is stored in.
std::string IndexKeyOf(const char* packed) {
  if (IsPackedTextEmpty(packed)) return {};
  if (static_cast<unsigned char>(packed[0]) < 0x80 && IsAsciiText(packed)) return packed;
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  std::string key;
  bool ascii = true;
  for (char16_t c : wide) ascii = ascii && c < 0x80;
  if (ascii) {
    for (char16_t c : wide) key.push_back(static_cast<char>(c));
    return key;
  }
  // A first byte no ASCII key has, then the UTF-16 units as they are.
  key.push_back('\xFF');
  for (char16_t c : wide) {
    key.push_back(static_cast<char>(c & 0xFF));
    key.push_back(static_cast<char>(c >> 8));
  }
  return key;
}

size_t g_textLimit = 0;  // SetDocumentTextLimitForTests

// The document's text, appended straight into the caller's buffer: a
// tree of tens of thousands of people makes megabytes that are not built
// aside and copied again.
class TextSink {
 public:
  explicit TextSink(TextBuffer& out) : m_out(out) { MakeRoom(0); }
  // A hint: an estimate beyond what one request may ask is cut to that,
  // and the text grows from there as far as it needs (a large tree's
  // estimate is no reason to give up before a byte is written).
  void reserve(size_t room) { MakeRoom(std::min(room, kLargestRequest)); }
  TextSink& operator+=(std::string_view text) {
    Put(text.data(), text.size());
    return *this;
  }
  TextSink& operator+=(char byte) {
    push_back(byte);
    return *this;
  }
  void push_back(char byte) {
    if (m_at == m_end) MakeRoom(1);
    *m_at++ = byte;
  }
  void append(size_t count, char byte) {
    if (static_cast<size_t>(m_end - m_at) < count) MakeRoom(count);
    std::memset(m_at, static_cast<unsigned char>(byte), count);
    m_at += count;
  }
  // The buffer's length made what was written; the text as it stands.
  std::string_view Finish() {
    Commit();
    return {m_out.GetChars(), static_cast<size_t>(m_out.GetLength())};
  }
  // What is written so far, without ending the writing.
  std::string_view View() { return Finish(); }

  // From now on the text is passed on to `drain` in pieces (Flush) and
  // never held whole.
  void SetDrain(XmlSink* drain) noexcept { m_drain = drain; }
  bool Draining() const noexcept { return m_drain != nullptr; }
  // Passes what is written on to the drain once it holds `atLeast` bytes,
  // and starts the buffer again. The drain's refusal ends the writing as
  // running out of room would: a text too large for where it goes as
  // std::length_error, anything else as std::bad_alloc.
  void Flush(size_t atLeast) {
    if (!m_drain) return;
    Commit();
    const int32_t length = m_out.GetLength();
    if (length == 0 || static_cast<size_t>(length) < atLeast) return;
    const uint32_t error = m_drain->Write(m_out.GetChars(), length);
    if (error == err::FileTooLarge) throw std::length_error("document text");
    if (error) throw std::bad_alloc();
    m_drained += static_cast<uint64_t>(length);
    m_out.Truncate(0);
    m_at = m_out.GetChars();
  }

 private:
  void Put(const char* bytes, size_t count) {
    if (static_cast<size_t>(m_end - m_at) < count) MakeRoom(count);
    if (count) std::memcpy(m_at, bytes, count);
    m_at += count;
  }
  void Commit() { m_out.AddLength(static_cast<int32_t>(m_at - (m_out.GetChars() + m_out.GetLength()))); }
  // Room for `need` more bytes past the written ones, and one for the
  // buffer's terminator; the buffer grows by its own (doubling) rule.
  void MakeRoom(size_t need) {
    if (m_at) Commit();
    // A text longer than a buffer holds is a limit of the format, not of
    // memory: said apart, so that a save names it rightly.
    if (need > kLargestRequest || static_cast<int64_t>(m_out.GetLength()) + static_cast<int64_t>(need) >= INT32_MAX)
      throw std::length_error("document text");
    if (g_textLimit && m_drained + static_cast<size_t>(m_out.GetLength()) + need > g_textLimit) throw std::bad_alloc();
    m_out.EnsureRoom(static_cast<int32_t>(need) + 1);
    char* begin = m_out.GetChars();
    m_at = begin + m_out.GetLength();
    m_end = begin + m_out.GetCapacity() - 1;
  }

  static constexpr size_t kLargestRequest = static_cast<size_t>(INT32_MAX / 2);

  TextBuffer& m_out;
  char* m_at = nullptr;
  char* m_end = nullptr;
  XmlSink* m_drain = nullptr;
  uint64_t m_drained = 0;  // bytes passed on to the drain
};

// The text passed on to a drain in pieces of about this size.
constexpr size_t kDrainPiece = size_t(1) << 20;

// The elements of one top-level object, built before they are written:
// the properties come in id order, and the parts of their dotted names
// gather under one element per distinct name in first-use order. Names are
// views of the catalogue's texts; values are kept escaped in one buffer.
// The tree is reset, not freed, between objects.
class OutTree {
 public:
  static constexpr int32_t kNone = -1;

  void Reset(std::string_view rootName) {
    m_nodes.clear();
    m_attributes.clear();
    m_values.clear();
    m_nodes.push_back(Node{rootName});
  }
  static constexpr int32_t Root() { return 0; }
  // The child element of that name, made when there is none yet.
  int32_t Child(int32_t parent, std::string_view name) {
    for (int32_t child = m_nodes[static_cast<size_t>(parent)].firstChild; child != kNone;
         child = m_nodes[static_cast<size_t>(child)].next)
      if (m_nodes[static_cast<size_t>(child)].name == name) return child;
    return NewChild(parent, name);
  }
  // A new last child element, whatever the others are named.
  int32_t NewChild(int32_t parent, std::string_view name) {
    const auto index = static_cast<int32_t>(m_nodes.size());
    m_nodes.push_back(Node{name});
    Node& owner = m_nodes[static_cast<size_t>(parent)];
    if (owner.lastChild == kNone) owner.firstChild = index;
    else m_nodes[static_cast<size_t>(owner.lastChild)].next = index;
    owner.lastChild = index;
    return index;
  }
  // Escapes `packed` into the value of the node, or of its attribute `name`.
  void SetValue(int32_t node, const char* packed) {
    Node& target = m_nodes[static_cast<size_t>(node)];
    target.value = Escape(packed);
  }
  void SetAttribute(int32_t node, std::string_view name, const char* packed) {
    Node& owner = m_nodes[static_cast<size_t>(node)];
    for (int32_t a = owner.firstAttribute; a != kNone; a = m_attributes[static_cast<size_t>(a)].next) {
      if (m_attributes[static_cast<size_t>(a)].name == name) {
        m_attributes[static_cast<size_t>(a)].value = Escape(packed);
        return;
      }
    }
    const auto index = static_cast<int32_t>(m_attributes.size());
    m_attributes.push_back(Attribute{name, Escape(packed), kNone});
    Node& again = m_nodes[static_cast<size_t>(node)];
    if (again.lastAttribute == kNone) again.firstAttribute = index;
    else m_attributes[static_cast<size_t>(again.lastAttribute)].next = index;
    again.lastAttribute = index;
  }
  // Writes an already escaped ASCII text as a node's value.
  void SetEscapedValue(int32_t node, std::string_view escaped) {
    const Range range{static_cast<uint32_t>(m_values.size()), static_cast<uint32_t>(escaped.size())};
    m_values += escaped;
    m_nodes[static_cast<size_t>(node)].value = range;
  }
  void Write(TextSink& out, int32_t node, int depth) const;

 private:
  struct Range {
    uint32_t begin = 0;
    uint32_t length = 0;
  };
  struct Node {
    std::string_view name;
    Range value;
    int32_t firstChild = kNone, lastChild = kNone, next = kNone;
    int32_t firstAttribute = kNone, lastAttribute = kNone;
  };
  struct Attribute {
    std::string_view name;
    Range value;
    int32_t next;
  };
  Range Escape(const char* packed) {
    const auto begin = m_values.size();
    AppendEscapedPacked(m_values, packed);
    return Range{static_cast<uint32_t>(begin), static_cast<uint32_t>(m_values.size() - begin)};
  }
  std::string_view ValueOf(Range range) const { return std::string_view(m_values).substr(range.begin, range.length); }

  std::vector<Node> m_nodes;
  std::vector<Attribute> m_attributes;
  std::string m_values;
};

void OutTree::Write(TextSink& out, int32_t index, int depth) const {
  const Node& node = m_nodes[static_cast<size_t>(index)];
  out.append(static_cast<size_t>(2 * depth), ' ');
  out.push_back('<');
  out += node.name;
  for (int32_t a = node.firstAttribute; a != kNone; a = m_attributes[static_cast<size_t>(a)].next) {
    const Attribute& attribute = m_attributes[static_cast<size_t>(a)];
    out.push_back(' ');
    out += attribute.name;
    out += "=\"";
    out += ValueOf(attribute.value);
    out.push_back('"');
  }
  if (node.firstChild == kNone && node.value.length == 0) {
    out += "/>\r\n";
    return;
  }
  out.push_back('>');
  out += ValueOf(node.value);
  if (node.firstChild != kNone) {
    out += "\r\n";
    for (int32_t child = node.firstChild; child != kNone; child = m_nodes[static_cast<size_t>(child)].next)
      Write(out, child, depth + 1);
    out.append(static_cast<size_t>(2 * depth), ' ');
  }
  out += "</";
  out += node.name;
  out += ">\r\n";
}

// A persistent property of a collection with its dotted name split once.
struct PropertySlot {
  const CPropertyDef* definition;
  std::vector<std::string_view> parts;
  bool attribute;
  bool subObject;
};

// The persistent properties of a collection, in the order they are asked.
// When they come in rising id order below kUnstoredIdLimit, as a
// collection lists them, the ones an object may hold are found a word of
// ids at a time, instead of testing every property of the kind.
struct SlotPlan {
  std::vector<PropertySlot> slots;
  bool byId = false;
  uint64_t persistent[UnstoredProperties::kWords] = {};
  std::vector<uint16_t> slotOfId;  // by id, when byId
};

class DocumentWriter final : public IReferenceTextWriter {
 public:
  DocumentWriter(CGlobal& global, uint32_t mode) : m_global(global), m_mode(mode) {}

  void Write(TextSink& text);
  void SetStream(BlockDeflateStream* stream) noexcept { m_stream = stream; }

  // IReferenceTextWriter
  void AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) override;
  const char* ReferenceListSeparator() const override { return ", "; }

 private:
  // The number of objects indexed.
  size_t IndexObjects();
  void WriteHeader(std::string& text);
  void WriteObject(IRuntimeObject& object, const SlotPlan& plan);
  void WriteSlot(IRuntimeObject& object, const PropertySlot& slot);
  void WriteSubObject(IRuntimeObject& object, int32_t node);
  void WriteTagDefinitions(CCollectionSet& set, int32_t node);
  void SetValue(int32_t node, const PropertySlot& slot, const char* packed);
  const SlotPlan& SlotsOf(const CCollection& collection);

  CGlobal& m_global;
  uint32_t m_mode;
  BlockDeflateStream* m_stream = nullptr;
  uint32_t m_propertyFlags = kPropFlagsXmlForm;
  // The objects by key, for references that need their class to be told
  // apart.
  CObjectKeyTable m_byKey;
  IRuntimeObject* m_writingSubObject = nullptr;
  UnstoredProperties m_unstored;  // of the object being written
  OutTree m_tree;
  TextBuffer m_text;  // one property's text, reused
  std::unordered_map<const CCollection*, SlotPlan> m_slots;
  std::unordered_set<int32_t> m_typesPresent;  // the kinds of the tree's objects
};

const SlotPlan& DocumentWriter::SlotsOf(const CCollection& collection) {
  auto [it, added] = m_slots.try_emplace(&collection);
  if (!added) return it->second;
  SlotPlan& plan = it->second;
  PtrArray definitions;
  collection.ListPersistent(definitions);
  for (void* item : definitions) {
    const auto& definition = *static_cast<const CPropertyDef*>(item);
    PropertySlot slot{&definition, {}, (definition.GetTypeWord() & kTypeAttribute) != 0,
                      (definition.GetTypeWord() & kTypeSubObject) != 0};
    std::string_view name = definition.GetName() ? definition.GetName() : "";
    for (;;) {
      const size_t point = name.find('.');
      slot.parts.push_back(name.substr(0, point));
      if (point == std::string_view::npos) break;
      name.remove_prefix(point + 1);
    }
    plan.slots.push_back(std::move(slot));
  }
  plan.byId = true;
  int32_t previous = -1;
  for (const PropertySlot& slot : plan.slots) {
    const int32_t id = slot.definition->GetId();
    if (id <= previous || id >= kUnstoredIdLimit) plan.byId = false;
    previous = id;
  }
  if (plan.byId) {
    plan.slotOfId.assign(static_cast<size_t>(kUnstoredIdLimit), 0);
    for (size_t i = 0; i < plan.slots.size(); ++i) {
      const auto id = static_cast<uint32_t>(plan.slots[i].definition->GetId());
      plan.persistent[id / 64] |= uint64_t{1} << (id % 64);
      plan.slotOfId[id] = static_cast<uint16_t>(i);
    }
  }
  return plan;
}

size_t DocumentWriter::IndexObjects() {
  PtrArray all;
  m_global.GetAllObjects(all);
  int32_t lastType = 0;
  for (void* item : all) {
    // Objects mostly come grouped by kind: the set is asked once per run.
    const int32_t type = static_cast<IRuntimeObject*>(item)->GetTypeCode();
    if (type != lastType || m_typesPresent.empty()) m_typesPresent.insert(type);
    lastType = type;
    auto* doc = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    if (!doc) continue;
    // A record without a drawing is reached only through references, and a
    // reference names the key: one without a key would be written cut off
    // from everything that points at it. It gets its zqID before anything
    // is written (the second save then writes the same bytes).
    if (IsPackedTextEmpty(doc->GetKeyText()) && doc->QueryKind(kKindDataRecord)) doc->GetOrCreateUniqueId();
    const std::string key = IndexKeyOf(doc->GetKeyText());
    if (!key.empty()) m_byKey.Add(key, doc);
  }
  return static_cast<size_t>(all.GetCount());
}

void DocumentWriter::AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) {
  auto* doc = dynamic_cast<CDocObject*>(&object);
  if (!doc) return;
  const char* key = doc->GetKeyText();
  if (IsPackedTextEmpty(key)) return;
  const bool ambiguous = m_byKey.Find(IndexKeyOf(key), [&](IRuntimeObject* other) {
    return other != &object && (query == 0 || other->QueryKind(query) != nullptr);
  }) != nullptr;
  if (ambiguous) {
    const char* element = CCollectionSet::ElementNameOfType(object.GetTypeCode());
    if (element && *element) {
      std::u16string text = WideOfUtf8(element);
      text.push_back(u':');
      text += WideOfPacked(key);
      TextBuffer packed;
      SetPackedFromWide(packed, text.c_str());
      AppendPacked(packedOut, GetPacked(packed));
      return;
    }
  }
  AppendPacked(packedOut, key);
}

void DocumentWriter::SetValue(int32_t node, const PropertySlot& slot, const char* packed) {
  // Each point of the dotted name opens one nested element; an attribute
  // definition puts its last part on the element above.
  int32_t current = node;
  for (size_t i = 0; i + 1 < slot.parts.size(); ++i) current = m_tree.Child(current, slot.parts[i]);
  if (slot.attribute) m_tree.SetAttribute(current, slot.parts.back(), packed);
  else m_tree.SetValue(m_tree.Child(current, slot.parts.back()), packed);
}

void DocumentWriter::WriteObject(IRuntimeObject& object, const SlotPlan& plan) {
  // The object tells once which of its properties are empty, from its own
  // fields: most of the hundreds a kind has are, and asking each builds a
  // value only to find it empty.
  m_unstored.Clear();
  if (!(m_mode & kWriteAskEveryProperty)) object.MarkUnstoredProperties(m_unstored, m_propertyFlags);
  if (plan.byId) {
    for (size_t w = 0; w < UnstoredProperties::kWords; ++w) {
      for (uint64_t ask = plan.persistent[w] & ~m_unstored.Word(w); ask != 0; ask &= ask - 1) {
        const size_t id = 64 * w + static_cast<size_t>(std::countr_zero(ask));
        WriteSlot(object, plan.slots[plan.slotOfId[id]]);
      }
    }
    return;
  }
  for (const PropertySlot& slot : plan.slots)
    if (!m_unstored.Has(slot.definition->GetId())) WriteSlot(object, slot);
}

void DocumentWriter::WriteSlot(IRuntimeObject& object, const PropertySlot& slot) {
  if (slot.subObject) {
    WriteSubObject(object, OutTree::Root());
    return;
  }
  // A text value is escaped into the tree from where it lies; only other
  // kinds are made text first.
  PropertyValue value;
  object.GetProperty(slot.definition->GetId(), value, m_propertyFlags);
  const char* packed = value.GetText();
  if (!packed) {
    if (value.GetKind() == kPvEmpty) return;
    m_text.Clear();
    value.AppendText(m_text, m_propertyFlags | kPropFlagNoCopy);
    packed = GetPacked(m_text);
  }
  if (IsPackedTextEmpty(packed)) return;
  SetValue(OutTree::Root(), slot, packed);
}

void DocumentWriter::WriteSubObject(IRuntimeObject& object, int32_t node) {
  // Only the data object holds sub-objects: its tags property names the
  // collection set, which carries the custom tag definitions.
  if (&object != static_cast<IRuntimeObject*>(&m_global)) return;
  IRuntimeObject* sub = m_global.GetSubObject(CGlobal::kPropTags);
  if (!sub || sub == &object || sub == m_writingSubObject) return;
  auto* set = dynamic_cast<CCollectionSet*>(sub);
  if (!set) return;
  m_writingSubObject = sub;
  WriteTagDefinitions(*set, node);
  m_writingSubObject = nullptr;
}

// The custom tags of each collection, under an element named by that
// collection: one TagData per tag, one DialogLayout per tag group.
void DocumentWriter::WriteTagDefinitions(CCollectionSet& set, int32_t node) {
  CCollection* tagData = set.GetCollection(112);
  CCollection* layouts = set.GetCollection(113);
  if (!tagData || !layouts) return;
  const std::vector<PropertySlot>& tagRows = SlotsOf(*tagData).slots;
  const std::vector<PropertySlot>& layoutRows = SlotsOf(*layouts).slots;
  for (CCollection& collection : set) {
    // Hidden tags (the placeholders of a default group among them) stay in
    // the program; the groups travel only beside a tag the file shows.
    PtrArray tags;
    collection.ListVisibleCustomTags(tags);
    if (tags.IsEmpty()) continue;
    int32_t owner = OutTree::kNone;
    // A collection element is opened by its first tag or layout: a new one
    // each time, never merged with an element of the same name.
    auto newChild = [&](int32_t parent, const char* name) { return m_tree.NewChild(parent, name ? name : ""); };
    for (void* item : tags) {
      auto& tag = *static_cast<CPropertyDef*>(item);
      if (owner == OutTree::kNone) owner = newChild(node, collection.GetSingularElement());
      const int32_t child = newChild(owner, tagData->GetSingularElement());
      for (const PropertySlot& row : tagRows) {
        PropertyValue value;
        CCollection::GetTagProperty(tag, row.definition->GetId(), value, m_propertyFlags);
        const PropertyText text = value.ToText(m_propertyFlags);
        const char* packed = text.GetOrEmpty();
        if (!IsPackedTextEmpty(packed)) SetValue(child, row, packed);
      }
    }
    for (int32_t i = 0; i < collection.GetTagGroupCount(); ++i) {
      TagGroup* group = collection.GetTagGroup(i);
      if (!group) continue;
      if (owner == OutTree::kNone) owner = newChild(node, collection.GetSingularElement());
      const int32_t child = newChild(owner, layouts->GetSingularElement());
      for (const PropertySlot& row : layoutRows) {
        PropertyValue value;
        collection.GetTagGroupProperty(*group, row.definition->GetId(), value, m_propertyFlags);
        const PropertyText text = value.ToText(m_propertyFlags);
        const char* packed = text.GetOrEmpty();
        if (!IsPackedTextEmpty(packed)) SetValue(child, row, packed);
      }
    }
  }
}

void DocumentWriter::WriteHeader(std::string& text) {
  const uint32_t codePage = (m_mode & kWriteCodePageMask) ? (m_mode & kWriteCodePageMask) : 65001;
  text += "<?xml version='1.0' encoding='";
  text += CodePageName(codePage);
  text += "'?>\r\n<Zarquel>\r\n";
  if (m_mode & kWriteNoHeader) return;
  // The product name and its line break stand raw: the block is the
  // program's own, never read back as a value.
  text += "  <Software>";
  text += kProductName;
  text += "\r\n";
  const std::pair<const char*, const char*> block[] = {
      {"Name", kProductFullName}, {"Version", kDocumentVersionText}, {"Address", kMakerAddress}};
  for (const auto& [name, value] : block) {
    text += "    <";
    text += name;
    text += '>';
    AppendEscapedUtf8(text, value);
    text += "</";
    text += name;
    text += ">\r\n";
  }
  text += "  </Software>\r\n";
  DateValue today;
  today.SetToday();
  std::u16string date;
  today.FormatInCalendar(date);
  text += "  <Date>";
  AppendEscapedWide(text, date);
  text += "</Date>\r\n\r\n";
}

void DocumentWriter::Write(TextSink& text) {
  // Room for 512 bytes per object, so that the text rarely moves; a text
  // passed on in pieces needs room for a piece and an object.
  const size_t objectCount = IndexObjects();
  text.reserve(text.Draining() ? 2 * kDrainPiece : static_cast<size_t>(512) * (objectCount + 1));
  ScopedReferenceTextWriter references(this);
  std::string header;
  WriteHeader(header);
  text += header;
  CCollectionSet& set = m_global.Collections();
  IObjectContainer& container = m_global;
  for (CCollection& collection : set) {
    // A kind no object of the tree has is not looked for.
    const int32_t type = collection.GetTypeId();
    if (type != kTypeGlobal && type != kTypeZarqMap && !m_typesPresent.count(type)) continue;
    PtrArray objects;
    container.GetObjectsOfKind(objects, type);
    if (objects.IsEmpty()) continue;
    const std::string_view plural = collection.GetPluralElement() ? collection.GetPluralElement() : "";
    const std::string_view element = collection.GetSingularElement() ? collection.GetSingularElement() : "";
    const bool wrapped = !plural.empty() && plural != element;
    if (wrapped) {
      text.push_back('<');
      text += plural;
      text += ">\r\n";
    }
    const SlotPlan& plan = SlotsOf(collection);
    for (void* item : objects) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!object) continue;
      m_tree.Reset(element);
      WriteObject(*object, plan);
      m_tree.Write(text, OutTree::Root(), 0);
      if (m_stream) {
        const std::string_view written = text.View();
        m_stream->Offer(written.data(), written.size());
      }
      text.Flush(kDrainPiece);
    }
    if (wrapped) {
      text += "</";
      text += plural;
      text += ">\r\n";
    }
  }
  text += "</Zarquel>";
}

bool WriteForGlobal(CGlobal& global, TextBuffer& out, BlockDeflateStream* stream) {
  return WriteDocument(global, out, 0, stream) == kWriteOk;
}

}  // namespace

namespace {

// Dates in the one form every reader of the document understands, for as
// long as a write runs, however it ends.
class FixedDatesWhileWriting {
 public:
  explicit FixedDatesWhileWriting(uint32_t mode) { UseFixedDateSettings(m_saved, (mode & kWriteGedcom) != 0); }
  ~FixedDatesWhileWriting() { SetDateSettings(m_saved); }
  FixedDatesWhileWriting(const FixedDatesWhileWriting&) = delete;
  FixedDatesWhileWriting& operator=(const FixedDatesWhileWriting&) = delete;

 private:
  DateSettings m_saved;
};

}  // namespace

uint32_t WriteDocumentTo(CGlobal& global, XmlSink& sink, uint32_t mode) {
  mode &= ~(kWriteCodePageMask | kWriteByteOrderMark);
  TextBuffer piece;
  TextSink text(piece);
  text.SetDrain(&sink);
  {
    FixedDatesWhileWriting dates(mode);
    DocumentWriter writer(global, mode);
    writer.Write(text);
  }
  text.Flush(0);
  const uint32_t error = sink.Finish();
  if (error == err::FileTooLarge) throw std::length_error("document text");
  if (error) throw std::bad_alloc();
  return kWriteOk;
}

uint32_t WriteDocument(CGlobal& global, TextBuffer& out, uint32_t mode, BlockDeflateStream* stream) {
  out.Clear();
  TextSink text(out);
  {
    FixedDatesWhileWriting dates(mode);
    DocumentWriter writer(global, mode);
    // Only the text that is the result is worth deflating early.
    const bool utf8 = (mode & kWriteCodePageMask) == 0 || (mode & kWriteCodePageMask) == 65001;
    if (utf8 && !(mode & kWriteByteOrderMark)) writer.SetStream(stream);
    writer.Write(text);
  }
  const uint32_t codePage = (mode & kWriteCodePageMask) ? (mode & kWriteCodePageMask) : 65001;
  const std::string_view written = text.Finish();
  if (codePage == 65001 && !(mode & kWriteByteOrderMark)) return kWriteOk;
  const std::u16string wide = Utf8ToU16(written);
  out.Assign(wide.data(), static_cast<int32_t>(wide.size() * sizeof(char16_t)));
  return ConvertTextToCodePage(out, codePage | (mode & kWriteByteOrderMark));
}

void InstallDocumentWriter() {
  SetDocumentXmlWriter(&WriteForGlobal);
  SetDocumentXmlStreamWriter([](CGlobal& global, XmlSink& sink) { WriteDocumentTo(global, sink, 0); });
}

void SetDocumentTextLimitForTests(size_t bytes) { g_textLimit = bytes; }
