/*
 * Holds an XML document as a tree of linked nodes and edits, copies, deletes and writes it. Three
 * stores back the tree: m_text keeps the source text, m_arena the nodes made for parsing, and
 * m_pool the nodes and strings made by editing and copying. Flag bits on a node tell which of its
 * parts came from the pool, and the freeing code depends on them, because arena and text memory
 * goes only as a whole. A parse stores its text first and builds nodes afterwards. A registry
 * shared by all documents leads from a root node back to its document.
 */
#include "foundation/xml/XmlDocument.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/HtmlText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"

namespace {

// Live documents by the address of their root node, so that operations
// called on a node can find the pool of the tree it belongs to.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
// The map is allocated once and never deleted, so a document destroyed during program exit can
// still unregister. Callers hold RegistryLock for as long as they use the map or an iterator into
// it.
std::unordered_map<const XmlNode*, XmlDocument*>& Registry() {
  static auto* registry = new std::unordered_map<const XmlNode*, XmlDocument*>();
  return *registry;
}

bool IsEmptyText(const char* text) { return !text || !*text; }

// Returns the address of the null link that ends the list. For an empty list that is the head
// pointer itself, so appending needs no special case.
XmlNode** TailLink(XmlNode** head) noexcept {
  while (*head) head = &(*head)->next;
  return head;
}

bool IsWithin(const XmlNode* node, const XmlNode* top) noexcept {
  for (; node; node = node->parent)
    if (node == top) return true;
  return false;
}

// Moves the lists of `from` (a scratch node) behind the lists of `to`.
void SpliceLists(XmlNode* to, XmlNode* from) noexcept {
  // Only the top level needs a new parent, since deeper nodes already point at their own copied
  // parents. The scratch node is often a local variable, so a parent pointer left on it would
  // dangle.
  for (XmlNode* a = from->firstAttribute; a; a = a->next) a->parent = to;
  for (XmlNode* c = from->firstChild; c; c = c->next) c->parent = to;
  *TailLink(&to->firstAttribute) = from->firstAttribute;
  *TailLink(&to->firstChild) = from->firstChild;
  from->firstAttribute = from->firstChild = nullptr;
}

bool IsSpaceByte(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

// ---------------------------------------------------------------- life cycle

XmlDocument::XmlDocument() {
  ResetRoot();
  std::lock_guard<std::mutex> lock(RegistryLock());
  // The key is the address of the m_root member, so the document must stay where it was built
  // while it is registered.
  Registry()[&m_root] = this;
}

XmlDocument::~XmlDocument() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().erase(&m_root);
}

// Gives null for a null node and for a tree whose top is not a registered root, such as one still
// being built under a scratch node. The lock covers only the lookup, so the caller must keep the
// document alive while using the result.
XmlDocument* XmlDocument::FromNode(const XmlNode* node) {
  if (!node) return nullptr;
  const XmlNode* top = node->GetTop();
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto found = Registry().find(top);
  return found == Registry().end() ? nullptr : found->second;
}

void XmlDocument::ResetRoot() noexcept { m_root = XmlNode{kEmptyText, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr}; }

// The root is reset first so that it never points into released memory. Node and string pointers
// obtained from the document earlier are invalid afterwards.
void XmlDocument::Clear() {
  ResetRoot();
  m_text.Clear();
  m_arena.Reset();
  m_pool.FreeAll();
}

void XmlDocument::TakeText(TextBuffer& text) { m_text.TakeOver(text); }

// Nodes of an earlier parse may point into the text being replaced, so the root lets go of them.
// TakeText alone leaves the tree as it is.
void XmlDocument::TakeTextAndReset(TextBuffer& text) {
  TakeText(text);
  ResetRoot();
}

void XmlDocument::SetTextCopy(const TextBuffer& text) { SetTextCopy(text.GetChars(), text.GetLength()); }

void XmlDocument::SetTextCopy(const void* bytes, int32_t length) {
  length = std::max(length, 0);
  const char* own = m_text.GetChars();
  // True when the input overlaps the current block, counted up to one byte past its capacity. With
  // a block at 1000 and a capacity of 100, ten bytes from 1050 overlap, while ten bytes from 990
  // end at 1000 and do not.
  const bool aliases = own && bytes && static_cast<const char*>(bytes) < own + m_text.GetCapacity() + 1 &&
                       static_cast<const char*>(bytes) + length > own;
  if (!aliases && m_text.GetCapacity() >= static_cast<int64_t>(length) + 2) {
    // The block is reused: a document parsed again and again keeps its pages.
    char* data = m_text.GetChars();
    if (length > 0) std::memcpy(data, bytes, static_cast<size_t>(length));
    // Two zero bytes end the text, so it is terminated both as 8-bit text and as UTF-16. They are
    // not part of the length; the + 2 in the capacity test pays for them.
    data[length] = data[length + 1] = 0;
    m_text.Clear();
    m_text.AddLength(length);
    return;
  }
  // A new block; the bytes may be this document's own text, so the copy is
  // made before the old block goes.
  TextBuffer copy;
  copy.ResetWithCapacity(CheckedBufferSize(static_cast<int64_t>(length) + 2));
  if (bytes && length > 0) copy.Append(bytes, length);
  copy.AppendByteRepeated(0, 2);
  copy.Truncate(length);
  m_text.TakeOver(copy);
}

uint32_t XmlDocument::LoadFile(const char* path) { return m_text.LoadFromFile(path, false); }

void XmlDocument::SetTextFromWindow(HWND window) {
  const std::u16string text = GetWholeWindowText(window);
  // The length is in bytes, two for each UTF-16 unit, so m_text receives the window's text as
  // UTF-16 without conversion.
  SetTextCopy(text.data(), static_cast<int32_t>(text.size() * 2));
}

void XmlDocument::PrepareParse(int32_t textLength) {
  ResetRoot();
  m_arena.Reset();
  // Room for the nodes of a text of this length: a node record is 64 bytes
  // here (twice the 32-bit design's), and a document of short elements and
  // attributes takes about three bytes of nodes per byte of text. Pages of
  // the room that are never used are never touched.
  if (textLength > 0) {
    // Up to 128 MiB of text the first term is the smaller: 1000 bytes reserve 3000. Beyond that
    // the surplus stays at 256 MiB, so 200 MiB reserve 456 MiB instead of 600. The next line keeps
    // the result inside 32 bits.
    const int64_t room = std::min<int64_t>(3 * static_cast<int64_t>(textLength), textLength + (int64_t{256} << 20));
    m_arena.Reserve(static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX - 8192)));
  }
}

// ---------------------------------------------------------------- parsing with reports

bool XmlDocument::ParseAndReport(LogControl* log, char* text) {
  ErrorInfo errors;
  const uint32_t result = Parse(errors, text);
  // Logging and the result are separate: a recorded code is reported even when Parse returns 0,
  // and the return value follows Parse alone.
  if (errors.GetCode() != 0) ReportErrorToLog(errors, log);
  return result == 0;
}

bool XmlDocument::ParseCopy(LogControl* log, const TextBuffer& text) {
  SetTextCopy(text);
  return ParseAndReport(log, m_text.GetChars());
}

// Logs nothing; the caller gets Parse's own code, with 0 for success, and the error details are
// dropped. The null text argument stands for the copy just stored.
uint32_t XmlDocument::ParseBytes(const void* bytes, int32_t length) {
  SetTextCopy(bytes, length);
  ErrorInfo errors;
  return Parse(errors, nullptr);
}

XmlNode* XmlDocument::ParseAndGetRoot(LogControl* log, const char* rootName) {
  if (!ParseAndReport(log, nullptr)) return nullptr;
  if (!IsEmptyText(rootName)) return GetRoot(rootName, log);
  // Without a requested name the root node itself is the answer, provided it has a name or at
  // least one child. An empty tree is logged as a missing root although the parse succeeded.
  if (m_root.HasName() || m_root.firstChild) return &m_root;
  ErrorInfo errors;
  errors.SetXmlParseError(kXmlErrRootMissing);
  ReportErrorToLog(errors, log);
  return nullptr;
}

XmlNode* XmlDocument::GetRoot(const char* rootName, LogControl* log) {
  XmlNode* node = m_root.FindSingleRoot(rootName);
  if (!node) LogPrintf(log, 5, "Unable to find root node named <#U>\n", rootName ? rootName : "");
  return node;
}

int XmlDocument::ShowXmlInWindow(const char* text, HWND window, uint32_t writerFlags, int32_t indent) {
  if (!text) return 0;
  // Kept aside: the text may be this document's own, which parsing changes.
  const std::string original(text);
  SetTextCopy(original.data(), static_cast<int32_t>(std::min<size_t>(original.size(), INT32_MAX)));
  if (!ParseAndReport(nullptr, nullptr)) {
    // Parsing may already have changed the stored copy, so the window gets the text as it was
    // passed in.
    SetWindowTextUtf8(window, original.c_str());
    return 0;
  }
  // A negative indent counts as 0 and a large one is cut to the depth bits, so it cannot spill
  // into the other writer flags.
  const uint32_t depth = static_cast<uint32_t>(std::max(indent, 0)) & kXmlWriteDepthMask;
  XmlWriter::ShowInWindow(&m_root, window, (writerFlags & ~kXmlWriteDepthMask) | depth);
  return 1;
}

int XmlDocument::ShowXmlInWindow(const TextBuffer& text, HWND window, uint32_t writerFlags, int32_t indent) {
  if (!text.GetChars()) return 0;
  // The copy supplies the terminator the text overload depends on. That overload stops at the
  // first zero byte, so text after an embedded zero is not shown.
  const std::string copy(text.GetChars(), static_cast<size_t>(text.GetLength()));
  return ShowXmlInWindow(copy.c_str(), window, writerFlags, indent);
}

void XmlDocument::WriteTo(TextBuffer& out, uint32_t writerFlags) const {
  // Asks for the source length plus 2000 bytes, so 10000 bytes of source ask for 12000. The sum is
  // formed in 64 bits and capped before it is narrowed.
  out.EnsureRoom(static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_text.GetLength()) + 2000, INT32_MAX / 2)));
  if (!(writerFlags & kXmlWriteNoDeclaration)) XmlWriter::WriteDeclaration(out);
  // The root may have siblings at the top level, so the loop follows next and writes them too.
  for (const XmlNode* node = &m_root; node; node = node->next)
    XmlWriter::WriteNode(node, out, writerFlags | kXmlWriteFormatted, nullptr);
  out.TerminateNarrow();
}

// ---------------------------------------------------------------- editing

XmlNode* XmlDocument::NewPoolNode() {
  auto* node = static_cast<XmlNode*>(m_pool.AllocZeroed(sizeof(XmlNode)));
  node->name = kEmptyText;
  // This bit lets FreeContents and FreeSubtree return the record to the pool by itself. Arena
  // nodes lack it and must never be passed to m_pool.Free.
  node->flags = kXmlPoolNode;
  return node;
}

// Keeps the flag in step with the pointer: a pool copy sets ownFlag, while null or empty text
// clears it and yields the shared kEmptyText, which must not be freed.
const char* XmlDocument::PoolCopy(const char* text, uint32_t* flags, uint32_t ownFlag) {
  if (IsEmptyText(text)) {
    *flags &= ~ownFlag;
    return kEmptyText;
  }
  *flags |= ownFlag;
  return m_pool.CopyString(text);
}

void XmlDocument::MarkModified(XmlNode* node) noexcept {
  if (node) node->MarkModified();
}

// The name pointer is stored without a copy, so it must outlive the node; a string literal does.
// The new node goes in front of its siblings, so adding "a" and then "b" gives the order b, a.
XmlNode* XmlDocument::NewChildElement(XmlNode* parent, const char* name) {
  if (!parent) parent = &m_root;
  XmlNode* node = NewPoolNode();
  node->name = name ? name : kEmptyText;
  node->parent = parent;
  node->next = parent->firstChild;
  parent->firstChild = node;
  node->MarkModified();
  return node;
}

XmlNode* XmlDocument::FindOrAddChild(XmlNode* parent, const char* name) {
  if (!parent) parent = &m_root;
  if (XmlNode* found = parent->FindChild(name)) return found;
  return NewChildElement(parent, name);
}

// The value is copied into the pool, but the name is only borrowed, as in NewChildElement. The
// attribute becomes the first in the list.
XmlNode* XmlDocument::NewAttribute(XmlNode* parent, const char* name, const char* value) {
  if (!parent) parent = &m_root;
  XmlNode* node = NewPoolNode();
  node->name = name ? name : kEmptyText;
  node->value = PoolCopy(value, &node->flags, kXmlOwnsValue);
  node->parent = parent;
  node->next = parent->firstAttribute;
  parent->firstAttribute = node;
  node->MarkModified();
  return node;
}

void XmlDocument::SetValue(XmlNode* node, const char* value) {
  if (!node || EqualTextA(node->value, value)) return;
  // The copy is taken before the old value goes: the new one may lie in it.
  uint32_t flags = node->flags;
  const char* copy = PoolCopy(value, &flags, kXmlOwnsValue);
  // The old flags still describe the old value here, which is why PoolCopy worked on a separate
  // variable. A value lying in the text or the arena has no ownership bit and is left alone.
  if (node->flags & kXmlOwnsValue) m_pool.Free(const_cast<char*>(node->value));
  node->value = copy;
  node->flags = flags;
  node->MarkModified();
}

// Returns the element and not the attribute. A null node means the root, as in the other editing
// calls.
XmlNode* XmlDocument::SetAttribute(XmlNode* node, const char* name, const char* value) {
  if (!node) node = &m_root;
  if (XmlNode* attribute = node->FindAttribute(name)) SetValue(attribute, value);
  else NewAttribute(node, name, value);
  return node;
}

XmlNode* XmlDocument::SetAttributeWide(XmlNode* node, const char* name, const char16_t* value) {
  const std::string utf8 = value ? U16ToUtf8(value) : std::string();
  return SetAttribute(node, name, utf8.c_str());
}

// The first match in list order wins. A new child borrows both the element and the attribute name,
// so those strings must outlive it, while the value is copied.
XmlNode* XmlDocument::FindOrAddChildWithAttribute(XmlNode* parent, const char* element, const char* attribute,
                                                  const char* value) {
  if (!parent) parent = &m_root;
  for (XmlNode* c = parent->firstChild; c; c = c->next)
    if (c->NameIs(element) && EqualNoCaseA(c->GetAttribute(attribute), value)) return c;
  XmlNode* child = NewChildElement(parent, element);
  NewAttribute(child, attribute, value);
  return child;
}

// The record comes from the arena without the pool flag, and the name is borrowed. It lives until
// the arena is reset by PrepareParse or Clear.
XmlNode* XmlDocument::NewParsedNode(const char* name) {
  auto* node = m_arena.AllocStruct<XmlNode>();
  node->name = name ? name : kEmptyText;
  return node;
}

// Links in front like NewChildElement but does not mark anything as modified, since building a
// tree is not an edit.
XmlNode* XmlDocument::NewParsedChild(XmlNode* parent, const char* name) {
  if (!parent) parent = &m_root;
  XmlNode* node = NewParsedNode(name);
  node->parent = parent;
  node->next = parent->firstChild;
  parent->firstChild = node;
  return node;
}

XmlNode* XmlDocument::NewParsedAttribute(XmlNode* parent, const char* name, const char* value) {
  if (!parent) parent = &m_root;
  XmlNode* node = NewParsedNode(name);
  node->value = value ? value : kEmptyText;
  node->parent = parent;
  node->next = parent->firstAttribute;
  parent->firstAttribute = node;
  return node;
}

// Unless raw is set, text consisting only of blanks is ignored and the rest is decoded in place,
// so the buffer must be writable. The first piece is stored by pointer and must live as long as
// the element; later pieces are joined to it.
void XmlDocument::AppendText(XmlNode* element, char* text, bool raw) {
  if (!element || !text) return;
  if (!raw) {
    const char* p = text;
    while (*p && IsSpaceByte(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return;
    HtmlToText(text, text, (m_flags & kXmlKeepWhiteSpace) ? kHtmlKeepWhiteSpace : 0);
  }
  if (!element->value) {
    element->value = text;
    return;
  }
  const size_t old = std::strlen(element->value);
  const size_t add = std::strlen(text);
  if (old + add + 2 > static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
  // The two extra bytes hold the separating blank and the terminator: "ab" and "cd" take 6 bytes
  // and become "ab cd". Copying add + 1 bytes brings the terminator along.
  auto* joined = static_cast<char*>(m_arena.Alloc(static_cast<int32_t>(old + add + 2)));
  std::memcpy(joined, element->value, old);
  joined[old] = ' ';
  std::memcpy(joined + old + 1, text, add + 1);
  element->value = joined;
}

// ---------------------------------------------------------------- copies

namespace {

// Copies the attribute and child lists of source onto the ends of target's,
// and so on down, level by level, so that no walk goes deeper than a loop.
// make(from, parent, isAttribute) makes each copy; visit(to, from) runs on
// each copied element once its attributes are in place and before its
// children are. Elements without attributes or children are visited only
// with visitLeaves.
template <class Make, class Visit>
void CopyNodeLists(XmlNode* target, const XmlNode* source, Make make, Visit visit, bool visitLeaves) {
  // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack. Elements
  // are taken last in, first out, but the tail links keep the source order within each list.
  std::vector<std::pair<const XmlNode*, XmlNode*>> pending{{source, target}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    XmlNode** attributeTail = TailLink(&to->firstAttribute);
    for (const XmlNode* a = from->firstAttribute; a; a = a->next) {
      *attributeTail = make(a, to, true);
      attributeTail = &(*attributeTail)->next;
    }
    visit(to, from);
    XmlNode** childTail = TailLink(&to->firstChild);
    for (const XmlNode* c = from->firstChild; c; c = c->next) {
      XmlNode* copy = make(c, to, false);
      *childTail = copy;
      childTail = &copy->next;
      // An element without attributes or children has nothing left to copy, so it is queued only
      // if visit must see it. For a child A holding B and an empty child C, only A is queued when
      // visitLeaves is false.
      if (visitLeaves || c->firstAttribute || c->firstChild) pending.emplace_back(c, copy);
    }
  }
}

}  // namespace


void XmlDocument::CopyChildren(XmlNode* target, const XmlNode* source, uint32_t extraFlags) {
  auto copyNode = [this, extraFlags](const XmlNode* from, XmlNode* parent, bool) {
    XmlNode* node = NewPoolNode();
    // The source's ownership bits are left out because they describe the source's strings;
    // PoolCopy sets them again for the copies made here.
    node->flags = (from->flags & (kXmlLineMask | kXmlModified)) | kXmlPoolNode | extraFlags;
    node->name = from->IsComment() ? kXmlCommentName : PoolCopy(from->name, &node->flags, kXmlOwnsName);
    // A null value stays null while an empty one becomes kEmptyText, so the copy keeps that
    // difference.
    node->value = from->value ? PoolCopy(from->value, &node->flags, kXmlOwnsValue) : nullptr;
    node->user = from->user;
    node->parent = parent;
    return node;
  };
  CopyNodeLists(target, source, copyNode, [](XmlNode*, const XmlNode*) {}, false);
}

// Overwrites the target's name, value, flags, user and lists, but keeps its parent and next, so a
// linked target stays in place. The old strings and lists are not freed here; ReplaceWithCopy
// calls FreeContents first for that.
void XmlDocument::CopyTree(XmlNode* target, const XmlNode* source) {
  if (!target || !source) return;
  // Built aside first: the source may lie inside the target's tree.
  XmlNode built{};
  CopyChildren(&built, source, 0);
  // The pool bit is the target's own, because it describes where the target record was allocated,
  // not what is copied into it.
  uint32_t flags = (source->flags & (kXmlLineMask | kXmlModified)) | (target->flags & kXmlPoolNode);
  const char* name = source->IsComment() ? kXmlCommentName : PoolCopy(source->name, &flags, kXmlOwnsName);
  const char* value = source->value ? PoolCopy(source->value, &flags, kXmlOwnsValue) : nullptr;
  target->name = name;
  target->value = value;
  target->flags = flags;
  target->user = source->user;
  target->firstAttribute = nullptr;
  target->firstChild = nullptr;
  SpliceLists(target, &built);
}

void XmlDocument::CopyFrom(const XmlNode* source) {
  if (!source) {
    Clear();
    return;
  }
  const XmlNode* top = source->GetTop();
  bool own = false;
  // The top of source can be m_root or a sibling after it, so the whole top-level list is checked.
  // Clearing first would release the very nodes to be copied.
  for (const XmlNode* s = &m_root; s && !own; s = s->next) own = s == top;
  if (own) {
    // Copying a part of this very document: through a scratch document.
    XmlDocument scratch;
    scratch.CopyTree(&scratch.m_root, source);
    Clear();
    CopyTree(&m_root, &scratch.m_root);
    return;
  }
  Clear();
  CopyTree(&m_root, source);
}

XmlNode* XmlDocument::InsertCopyAfter(XmlNode* node, const XmlNode* source) {
  if (!node || !source) return nullptr;
  XmlNode* copy = NewPoolNode();
  CopyTree(copy, source);
  // CopyTree leaves parent and next alone, so the links are set here. The copy takes over the old
  // successor before node is pointed at the copy.
  copy->parent = node->parent;
  copy->next = node->next;
  node->next = copy;
  copy->MarkModified();
  return copy;
}

// The element keeps its name, value and existing lists, and the copies follow them. Because they
// are built aside, an element can be appended to itself: children a, b become a, b, a, b.
void XmlDocument::AppendCopy(XmlNode* element, const XmlNode* source) {
  if (!element || !source) return;
  XmlNode built{};
  CopyChildren(&built, source, 0);
  SpliceLists(element, &built);
  element->MarkModified();
}

// Empties the node but keeps its record, parent and next. The subtree is walked with an explicit
// stack, and the lists of a node are queued before its record is freed, since the links lie in
// that record.
void XmlDocument::FreeContents(XmlNode* node) {
  std::vector<XmlNode*> pending;
  for (XmlNode* a = node->firstAttribute; a; a = a->next) pending.push_back(a);
  for (XmlNode* c = node->firstChild; c; c = c->next) pending.push_back(c);
  node->firstAttribute = nullptr;
  node->firstChild = nullptr;
  while (!pending.empty()) {
    XmlNode* n = pending.back();
    pending.pop_back();
    for (XmlNode* a = n->firstAttribute; a; a = a->next) pending.push_back(a);
    for (XmlNode* c = n->firstChild; c; c = c->next) pending.push_back(c);
    if (n->flags & kXmlOwnsName) m_pool.Free(const_cast<char*>(n->name));
    // Strings are checked apart from the record: a parsed node in the arena may own a pool value
    // after SetValue.
    if (n->flags & kXmlOwnsValue) m_pool.Free(const_cast<char*>(n->value));
    if (n->flags & kXmlPoolNode) m_pool.Free(n);
  }
  if (node->flags & kXmlOwnsName) m_pool.Free(const_cast<char*>(node->name));
  if (node->flags & kXmlOwnsValue) m_pool.Free(const_cast<char*>(node->value));
  node->name = kEmptyText;
  node->value = nullptr;
  node->flags &= ~(kXmlOwnsName | kXmlOwnsValue);
}

void XmlDocument::ReplaceWithCopy(XmlNode* node, const XmlNode* source) {
  if (!node || !source || node == source) return;
  if (IsWithin(source, node)) {
    // The source goes with the node's contents: copied aside first.
    XmlNode* scratch = NewPoolNode();
    CopyTree(scratch, source);
    FreeContents(node);
    node->name = scratch->name;
    node->value = scratch->value;
    // The ownership bits move with the name and value pointers, while the pool bit stays that of
    // node's own record.
    node->flags = (scratch->flags & ~kXmlPoolNode) | (node->flags & kXmlPoolNode);
    node->user = scratch->user;
    SpliceLists(node, scratch);
    // Only the record is freed. Its strings and lists now belong to node, so FreeContents on the
    // scratch node would destroy them.
    m_pool.Free(scratch);
    return;
  }
  FreeContents(node);
  CopyTree(node, source);
}

void XmlDocument::FreeSubtree(XmlNode* node) {
  if (!node) return;
  // Unlinking comes first, so that no parent or sibling list still leads to the node once its
  // memory goes.
  node->Unlink();
  FreeContents(node);
  // The root is a member of the document and cannot be freed, so it returns to its initial empty
  // state.
  if (node == &m_root) {
    ResetRoot();
    return;
  }
  if (node->flags & kXmlPoolNode) {
    m_pool.Free(node);
  } else {
    // An arena record cannot be released alone. It is blanked instead, so a pointer still held to
    // it finds an empty node.
    node->name = kEmptyText;
    node->value = kEmptyText;
    node->flags = 0;
  }
}

void XmlDocument::MakeDeletionMark(XmlNode* target, const XmlNode* source) {
  if (!target || !source) return;
  // The names are copied into this document's arena: the source document
  // may go long before the marks do. Names repeat, so each is copied once.
  std::unordered_map<const char*, const char*> names;
  auto ownName = [this, &names](const char* name) {
    if (!name) return name;
    // The key is the pointer, not the characters: a name shared by many nodes is copied once,
    // while equal names at different addresses get a copy each.
    auto [at, added] = names.emplace(name, nullptr);
    if (added) at->second = m_arena.CopyStringOrEmpty(name);
    return at->second;
  };
  auto mark = [this, &ownName](XmlNode* to, const XmlNode* from) {
    to->name = ownName(from->name);
    to->user = from->user;
    // An element that had text is emptied and gets a last attribute zqDeleted="T". So a name
    // element with id="5" and the text Ann keeps an empty id followed by zqDeleted, and one
    // without text gets no such attribute.
    if (!IsEmptyText(from->value)) {
      to->value = kEmptyText;
      XmlNode* deleted = m_arena.AllocStruct<XmlNode>();
      deleted->name = "zqDeleted";
      deleted->value = "T";
      deleted->flags = from->flags & kXmlLineMask;
      deleted->parent = to;
      *TailLink(&to->firstAttribute) = deleted;
    }
  };
  if (target->flags & kXmlOwnsName) m_pool.Free(const_cast<char*>(target->name));
  if (target->flags & kXmlOwnsValue) m_pool.Free(const_cast<char*>(target->value));
  // The ownership bits are dropped because the new name lies in the arena; leaving them set would
  // hand arena memory to the pool later.
  target->flags = (source->flags & (kXmlLineMask | kXmlModified)) | (target->flags & kXmlPoolNode);
  target->value = nullptr;
  target->firstAttribute = nullptr;
  target->firstChild = nullptr;
  // Skeleton copies: attributes keep their names with empty values; elements
  // are named by mark once their attributes are in place.
  auto skeleton = [this, &ownName](const XmlNode* from, XmlNode* parent, bool attribute) {
    XmlNode* copy = m_arena.AllocStruct<XmlNode>();
    copy->flags = from->flags & (kXmlLineMask | kXmlModified);
    copy->parent = parent;
    if (attribute) {
      copy->name = ownName(from->name);
      copy->value = kEmptyText;
      copy->user = from->user;
    }
    return copy;
  };
  // Leaves are visited too, because mark is what names an element; without that, childless
  // elements would stay unnamed and unmarked.
  CopyNodeLists(target, source, skeleton, mark, true);
}
