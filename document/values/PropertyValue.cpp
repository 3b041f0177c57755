/*
 * Holds one property's value as a kind number with two integers, a pointer and small buffers of
 * its own, and converts it to integers, colours, points, objects, lists or text. A setter either
 * borrows, with m_pointer at the caller's data, which must outlive the value, or holds, with
 * m_pointer at the value's own text, list, date or inline bytes; copying and moving must therefore
 * re-aim m_pointer. Converters such as ToInteger answer a kProp code and parse text payloads on
 * demand, finding objects by ID through the loader or the active document. AppendText leads back
 * to text, and ToText, TextForm and IsEmpty use it for kinds that have no simpler answer.
 */
#include "document/values/PropertyValue.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <limits>

#include "document/base/DocumentServices.h"
#include "document/base/RuntimeObject.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Guid.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"

namespace {

// One sign for each thread: a SetYSign on one thread does not turn the coordinates that another
// thread stores.
thread_local int32_t t_ySign = -1;

// Kinds 13 to 68 count as keeping their payload in m_pointer. The list kinds 18 to 22 lie inside
// this range, so the null test in IsEmpty also covers them before it dereferences the list.
bool IsPointerKind(uint32_t kind) { return kind >= 13 && kind <= 68; }
bool IsListKind(uint32_t kind) { return kind >= 18 && kind <= 22; }

// Copies a packed text with the size PackedTextSize reports, since UTF-16 content can contain zero
// bytes that would end a plain C string copy. At least one byte is returned, so data() can be read
// as a packed text even for null.
std::string HeldBytes(const char* packed) {
  if (!packed) return std::string(1, '\0');
  const int32_t size = PackedTextSize(packed);
  return std::string(packed, static_cast<size_t>(size > 0 ? size : 1));
}

// Numbers are written for every property of every object a save writes: no
// formatting engine on the way.
void AppendDecimal(TextBuffer& buffer, int64_t n) {
  // The longest 64-bit number, -9223372036854775808, has 20 characters; one byte of the 24 is kept
  // back for the terminator.
  char text[24];
  *std::to_chars(text, text + sizeof text - 1, n).ptr = '\0';
  AppendPacked8Bit(buffer, text);
}

// "x<separator>y" of two integers.
void AppendPairText(TextBuffer& buffer, int32_t a, char separator, int32_t b) {
  // Each number needs at most 11 characters, so two of them, the separator and the terminator take
  // 24 of the 32 bytes.
  char text[32];
  char* end = std::to_chars(text, text + 12, a).ptr;
  *end++ = separator;
  *std::to_chars(end, end + 12, b).ptr = '\0';
  AppendPacked8Bit(buffer, text);
}

void AppendWideString(TextBuffer& buffer, const std::u16string& text) {
  if (!text.empty()) AppendPackedWideN(buffer, text.data(), static_cast<int32_t>(text.size()));
}

// "x,y" pairs separated by commas, spaces or tabs, optionally in
// parentheses; exactly `count` numbers and nothing else.
bool ParseNumbers(const char* text, int32_t* out, int count) {
  // For "(3, 4)" and count 2 the loop skips the parenthesis, reads 3, skips the comma and the
  // blank, reads 4, and the last skip takes the closing parenthesis. A comma is skipped only from
  // the second number on, so ",3,4" fails.
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    while (*p == ' ' || *p == '\t' || *p == '(' || *p == ')' || (i > 0 && *p == ',')) ++p;
    NumberParse record;
    record.flags = kParseAllowTrailing | kParseNoLeadingSpace;
    record.text = p;
    // An end that has not moved means that no digit was read; accepting it would store a number
    // the text does not contain.
    if (!ParseNumber(record) || record.end == p) return false;
    out[i] = record.value;
    p = record.end;
  }
  while (*p == ' ' || *p == '\t' || *p == ')') ++p;
  return *p == 0;
}

// Moves p past the token, so repeated calls walk the text: "a1, b2;c3" gives a1, b2, c3 and then
// null. The returned pointer belongs to token and lasts until the next call with the same string.
const char* NextIdToken(const char*& p, std::string& token) {
  while (*p == ' ' || *p == '\t' || *p == ',' || *p == ';' || *p == '\r' || *p == '\n') ++p;
  if (!*p) return nullptr;
  const char* start = p;
  while (*p && *p != ' ' && *p != '\t' && *p != ',' && *p != ';' && *p != '\r' && *p != '\n') ++p;
  token.assign(start, p);
  return token.c_str();
}

IRuntimeObject* LookUp(IObjectLookup* lookup, const char* utf8Id, int32_t typeCode) {
  // The lookup takes a PackedText: plain ASCII stands as it is, anything else
  // goes in its UTF-8 form.
  bool ascii = static_cast<uint8_t>(utf8Id[0]) <= 252;
  for (const char* q = utf8Id; *q && ascii; ++q) ascii = static_cast<uint8_t>(*q) < 0x80;
  if (ascii) return lookup->FindObjectById(utf8Id, typeCode);
  std::string packed = "\xFE";
  packed += utf8Id;
  return lookup->FindObjectById(packed.c_str(), typeCode);
}

IObjectLookup* CurrentLookup() {
  // While a loader is registered its lookup wins over the active document, so references in a file
  // being read resolve against the objects of that load.
  if (IObjectLookup* loader = GetLoaderLookup()) return loader;
  return GetActiveDocumentLookup();
}

}  // namespace

// ---------------------------------------------------------------------------

int32_t GetYSign() { return t_ySign; }
// Only the sign of the argument counts, and 0 becomes 1, so SignedY multiplies by exactly 1 or -1.
void SetYSign(int32_t sign) { t_ySign = sign < 0 ? -1 : 1; }

// Gives the text behind a packed text's marker. Escaped and UTF-8 forms lose their first byte,
// unmarked 8-bit text is copied byte for byte without conversion, and UTF-16 is encoded as UTF-8.
// Callers that need Latin-1 turned into UTF-8 use PropertyText::ToUtf8 instead.
std::string PackedTextToNarrow(const char* packed) {
  if (!packed || IsPackedTextEmpty(packed)) return {};
  const uint8_t first = static_cast<uint8_t>(packed[0]);
  if (first == kPackedEscaped || first == kPackedUtf8) return std::string(packed + 1);
  if (first != kPackedWide) return std::string(packed);
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  std::string out;
  // One UTF-16 unit yields at most three bytes, and a surrogate pair four bytes for two units, so
  // the string does not have to grow.
  out.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i keeps the low half from being read again as a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no UTF-8 form and becomes the replacement character.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// PropertyText

PropertyText PropertyText::FromPacked(const char* packed) {
  PropertyText t;
  if (!packed) return t;
  // From here null and empty text are different states: a text made from an empty packed text
  // answers IsNull with false but IsEmpty with true.
  t.m_null = false;
  t.m_bytes = HeldBytes(packed);
  return t;
}

PropertyText PropertyText::FromBuffer(const TextBuffer& packedBuffer) {
  return FromPacked(GetPacked(packedBuffer));
}

bool PropertyText::IsEmpty() const noexcept { return m_null || IsPackedTextEmpty(m_bytes.data()); }

std::string PropertyText::ToUtf8() const {
  if (m_null) return {};
  const char* p = m_bytes.data();
  const uint8_t first = static_cast<uint8_t>(p[0]);
  if (first == kPackedUtf8 || first == kPackedWide) return PackedTextToNarrow(p);
  // 8-bit text is Latin-1.
  std::u16string wide;
  AppendPackedToWide(wide, p);
  std::string out;
  // The characters come from 8-bit text and so lie below 0x100, which makes two bytes enough: 0xE9
  // becomes C3 A9.
  for (char16_t c : wide) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string PropertyText::ToWide() const {
  std::u16string out;
  if (!m_null) AppendPackedToWide(out, m_bytes.data());
  return out;
}

// ---------------------------------------------------------------------------
// Copying: a value that holds its payload points at its own copy.

void PropertyValue::Repoint(const PropertyValue& from) noexcept {
  // Must run after the payload members have been copied. A pointer that matches none of from's own
  // buffers is borrowed data, and both values go on sharing it.
  if (!from.m_pointer) return;
  if (from.m_pointer == from.m_heldText.data()) m_pointer = m_heldText.data();
  else if (from.m_pointer == &from.m_heldList) m_pointer = &m_heldList;
  else if (from.m_pointer == from.m_inline) m_pointer = m_inline;
  else if (from.m_pointer == &from.m_date) m_pointer = &m_date;
}

PropertyValue::PropertyValue(const PropertyValue& other)
    : m_kind(other.m_kind),
      m_int1(other.m_int1),
      m_int2(other.m_int2),
      m_pointer(other.m_pointer),
      m_pointer2(other.m_pointer2),
      m_boundId(other.m_boundId),
      m_owner(other.m_owner),
      m_primary(other.m_primary),
      m_listFormat(other.m_listFormat),
      m_date(other.m_date),
      m_heldText(other.m_heldText) {
  std::memcpy(m_inline, other.m_inline, sizeof m_inline);
  m_heldList.Copy(other.m_heldList);
  Repoint(other);
}

PropertyValue& PropertyValue::operator=(const PropertyValue& other) {
  if (this != &other) {
    // The copy is made first and then moved in, so if copying the text throws, this value still
    // has its old content.
    PropertyValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PropertyValue::PropertyValue(PropertyValue&& other) noexcept
    : m_kind(other.m_kind),
      m_int1(other.m_int1),
      m_int2(other.m_int2),
      m_pointer(other.m_pointer),
      m_pointer2(other.m_pointer2),
      m_boundId(other.m_boundId),
      m_owner(other.m_owner),
      m_primary(other.m_primary),
      m_listFormat(other.m_listFormat),
      m_date(other.m_date) {
  std::memcpy(m_inline, other.m_inline, sizeof m_inline);
  // Must be decided before the string is moved: a short string lives inside the string object, so
  // its data() address changes with the move and the comparison would no longer hold.
  const bool heldText = other.m_pointer && other.m_pointer == other.m_heldText.data();
  m_heldText = std::move(other.m_heldText);
  m_heldList.TakeOver(other.m_heldList);
  if (heldText) m_pointer = m_heldText.data();
  else if (other.m_pointer == &other.m_heldList) m_pointer = &m_heldList;
  else Repoint(other);
  // Leaves the source an empty value, without a pointer to a list or text that now belongs to this
  // one.
  other.Clear();
}

PropertyValue& PropertyValue::operator=(PropertyValue&& other) noexcept {
  if (this == &other) return *this;
  // Rebuilding in place reuses the move constructor and its pointer rules. This works because that
  // constructor is noexcept: the object cannot be left destroyed. The self-test above is needed,
  // since the source would otherwise be destroyed first.
  this->~PropertyValue();
  new (this) PropertyValue(std::move(other));
  return *this;
}

// ---------------------------------------------------------------------------
// Setters

void PropertyValue::Clear() noexcept {
  // Resets the binding and the list format as well as the payload. Setters that call it must
  // therefore apply SetBinding, m_primary or SetListFormat afterwards, or those settings are lost.
  m_kind = 0;
  m_int1 = m_int2 = 0;
  m_pointer = m_pointer2 = nullptr;
  m_boundId = 0;
  m_owner = m_primary = nullptr;
  m_listFormat = 0;
  std::memset(m_inline, 0, sizeof m_inline);
  m_date.Clear();
  m_heldText.clear();
  m_heldList.RemoveAll();
}

void PropertyValue::SetBinding(IRuntimeObject* owner, int32_t id) noexcept {
  m_owner = owner;
  m_boundId = id;
}

void PropertyValue::SetListFormat(uint32_t format) noexcept {
  m_listFormat = format;
  m_kind |= kPvListFormatFlag;
}

// Zero counts as no value here; SetCount does the same unless kPropFlagCountZero asks for the zero
// to be kept.
void PropertyValue::SetIntegerOrEmpty(int32_t n) noexcept {
  if (n) Set(kPvInteger, n, 0);
  else Clear();
}

void PropertyValue::SetCount(int32_t n, uint32_t flags) noexcept {
  if (n || (flags & kPropFlagCountZero)) Set(kPvInteger, n, 0);
  else Clear();
}

namespace {

// y turned by the Y sign; the lowest value has no opposite and becomes the
// highest rather than overflowing.
int32_t SignedY(int32_t y) noexcept {
  const int64_t turned = static_cast<int64_t>(y) * GetYSign();
  return turned > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(turned);
}

}  // namespace

void PropertyValue::SetYCoordinate(int32_t n) noexcept { Set(kPvInteger, SignedY(n), 0); }

// The sign is applied when the point is stored, so a later SetYSign does not change it. With the
// initial sign -1, a point (3, 10) is held as (3, -10).
void PropertyValue::SetPoint(int32_t x, int32_t y) noexcept { Set(kPvPoint, x, SignedY(y)); }

// The temporary borrows the item only for the length of the conversion. A text that is no number
// leaves this value empty, whereas a text "0" gives a real integer 0.
void PropertyValue::SetIntegerFromItem(const TextBuffer& list, int32_t index) {
  PropertyValue text;
  text.SetTextItem(list, index);
  int32_t n = 0;
  if (text.ToInteger(n) == kPropOk) Set(kPvInteger, n, 0);
  else Clear();
}

// The bytes must bring their own terminator. They arrive by value, so the caller's text has been
// copied before Clear drops the old payload, even when it was read from this very value. The
// pointer is taken only after the move, when the bytes have their final address.
void PropertyValue::HoldText(std::string bytes, uint32_t kind) {
  Clear();
  m_heldText = std::move(bytes);
  m_kind = kind;
  m_pointer = m_heldText.data();
}

void PropertyValue::SetPointListText(const int32_t* xy, int32_t count) {
  std::string text;
  char pair[32];
  for (int32_t i = 0; xy && i < count; ++i) {
    // The separator precedes every pair but the first, so (1,2) and (3,4) give "1,2, 3,4". A pair
    // takes at most 25 characters, and y is written as given, without the Y sign.
    std::snprintf(pair, sizeof pair, "%s%d,%d", i ? ", " : "", xy[2 * i], xy[2 * i + 1]);
    text += pair;
  }
  text.push_back('\0');
  HoldText(std::move(text), kPvPooledText);
}

void PropertyValue::SetGuid(const uint8_t* sixteenBytes) {
  // Null leaves the previous value standing; it does not empty it.
  if (!sixteenBytes) return;
  Clear();
  m_kind = kPvGuid;
  std::memcpy(m_inline, sixteenBytes, 16);
}

void PropertyValue::SetGuid(const GUID* guid) {
  if (!guid) return;
  uint8_t bytes[16];
  GuidToBytes(*guid, bytes);
  SetGuid(bytes);
}

void PropertyValue::SetDateRef(const DateValue* date) {
  Clear();
  m_kind = kPvDate;
  // The date is borrowed, so it must stay in place as long as this value or a copy of it is used.
  m_pointer = date;
}

void PropertyValue::SetCompactDateRef(const char* encoded) {
  Clear();
  m_kind = kPvCompactDateRef;
  m_pointer = encoded;
}

void PropertyValue::SetCompactDateFromItem(const TextBuffer& list, int32_t index) {
  // Keeps the pointer that GetItem returns. SetCompactDateParsed is the variant that converts a
  // written date and stores the result in the value itself.
  SetCompactDateRef(GetItem(list, index));
}

void PropertyValue::SetCompactDateParsed(const TextBuffer& list, int32_t index) {
  Clear();
  m_kind = kPvCompactDate;
  const std::string text = PackedTextToNarrow(GetItem(list, index));
  char encoded[kMaxEncodedDate] = {};
  // If the text cannot be encoded, m_inline keeps the zeros from Clear. The whole array is copied,
  // so kMaxEncodedDate must not exceed the size of m_inline.
  if (EncodeDateText(encoded, text.c_str(), false)) std::memcpy(m_inline, encoded, sizeof encoded);
  m_pointer = m_inline;
}

// date must not refer to this value's own m_date, as GetDateValue may return it: Clear has emptied
// that before the assignment reads it.
void PropertyValue::SetComputedDate(const DateValue& date, uint32_t kind) {
  Clear();
  m_kind = kind;
  m_date = date;
  m_pointer = &m_date;
}

void PropertyValue::SetAgeBetween(const DateValue& from, const DateValue& to) {
  // An age needs both ends; with one missing the value becomes empty.
  if (from.IsEmpty() || to.IsEmpty()) {
    Clear();
    return;
  }
  DateValue age;
  age.SetDifference(from, to);
  SetComputedDate(age, kPvComputedAge);
}

void PropertyValue::SetAgeBetweenTexts(const char* encodedFrom, const char* encodedTo) {
  DateValue from, to;
  from.Decode(encodedFrom);
  to.Decode(encodedTo);
  SetAgeBetween(from, to);
}

void PropertyValue::SetAgeToReference(const char* encodedDate) {
  DateValue from;
  from.Decode(encodedDate);
  // The age is fixed at the moment of the call; the value does not follow the calendar afterwards.
  SetAgeBetween(from, DateValue::Today());
}

namespace {
const char* OrEmpty(const char* text) { return text ? text : kEmptyText; }
}  // namespace

// A stored date wins; without one the date is computed from the base date
// and the age, forwards (a date of birth plus an age) or backwards.
void PropertyValue::SetDateFromAge(const char* storedEncoded, const char* baseEncoded, const char* ageEncoded,
                                   uint32_t flags, bool backwards) {
  // With kPropFlagStorage the stored date is given even when it is empty, so a computed date is
  // not passed off as an entered one. Without an age there is nothing to compute either.
  if (!IsEncodedDateEmpty(storedEncoded) || (flags & kPropFlagStorage) || IsEncodedDateEmpty(ageEncoded)) {
    SetCompactDateRef(OrEmpty(storedEncoded));
    return;
  }
  DateValue base, age;
  base.Decode(OrEmpty(baseEncoded));
  age.Decode(OrEmpty(ageEncoded));
  // The arithmetic changes base in place, so base is the result when it succeeds. An empty base or
  // a failed calculation falls back to the stored date, which is empty at this point.
  if (base.IsEmpty() || !(backwards ? base.SubtractSpan(age) : base.AddDateValueSpan(age))) {
    SetCompactDateRef(OrEmpty(storedEncoded));
    return;
  }
  SetComputedDate(base, kPvComputedDate);
}

void PropertyValue::SetDateOrComputed(const char* storedEncoded, const char* baseEncoded, const char* ageEncoded,
                                      uint32_t flags) {
  SetDateFromAge(storedEncoded, baseEncoded, ageEncoded, flags, false);
}

// The base date comes first and the stored date second, the reverse of SetDateOrComputed. The
// pointers have the same type, so the compiler does not notice a mix-up; the Items variants keep
// the same two orders.
void PropertyValue::SetDateOrComputedBack(const char* baseEncoded, const char* storedEncoded,
                                          const char* ageEncoded, uint32_t flags) {
  SetDateFromAge(storedEncoded, baseEncoded, ageEncoded, flags, true);
}

void PropertyValue::SetAgeOrComputed(const char* date1Encoded, const char* date2Encoded, const char* storedEncoded,
                                     uint32_t flags) {
  // A stored age wins over one computed from the two dates, and with kPropFlagStorage the stored
  // age is used even when empty.
  if (!IsEncodedDateEmpty(storedEncoded) || (flags & kPropFlagStorage)) {
    Clear();
    m_kind = kPvCompactAgeRef;
    m_pointer = OrEmpty(storedEncoded);
    return;
  }
  SetAgeBetweenTexts(OrEmpty(date1Encoded), OrEmpty(date2Encoded));
}

void PropertyValue::SetDateOrComputedItems(const TextBuffer& list, int32_t stored, int32_t base, int32_t age,
                                           uint32_t flags) {
  SetDateOrComputed(GetItem(list, stored), GetItem(list, base), GetItem(list, age), flags);
}

void PropertyValue::SetDateOrComputedBackItems(const TextBuffer& list, int32_t base, int32_t stored, int32_t age,
                                               uint32_t flags) {
  SetDateOrComputedBack(GetItem(list, base), GetItem(list, stored), GetItem(list, age), flags);
}

void PropertyValue::SetAgeOrComputedItems(const TextBuffer& list, int32_t date1, int32_t date2, int32_t stored,
                                          uint32_t flags) {
  SetAgeOrComputed(GetItem(list, date1), GetItem(list, date2), GetItem(list, stored), flags);
}

void PropertyValue::InitListItem(const PtrArray* list, int32_t index, IRuntimeObject* owner, int32_t id) {
  Clear();
  m_kind = kPvListItem;
  // The item is borrowed from the list, and the index is passed to GetAt unchecked, so a range
  // check is up to the caller or GetAt.
  m_pointer = list ? list->GetAt(index) : nullptr;
  SetBinding(owner, id);
}

void PropertyValue::SetListElement(const PtrArrayOfArrays* lists, int32_t index, IRuntimeObject* owner, int32_t id) {
  Clear();
  m_kind = kPvOwnerList;
  m_pointer = lists ? lists->GetNested(index) : nullptr;
  SetBinding(owner, id);
}

// Collects the matching objects of source into the value's own list, so later changes to source do
// not show here. Type code 0 takes every object, and null entries are dropped. Only pointers are
// copied, not the objects.
void PropertyValue::SetSharedList(const PtrArray* source, IRuntimeObject* owner, int32_t id, int32_t typeCode) {
  PtrArray& list = SetHeldList(owner, id);
  // Replaces the kind that SetHeldList set and so drops kPvPassFlags; the pointer and the binding
  // stay.
  m_kind = kPvSharedList;
  if (!source) return;
  for (void* item : *source) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object && (typeCode == 0 || object->GetTypeCode() == typeCode)) list.Add(object);
  }
}

// Returns the value's own list for the caller to fill. The reference stays usable while the value
// exists, but the next setter that clears the value also empties this list.
PtrArray& PropertyValue::SetHeldList(IRuntimeObject* owner, int32_t id) {
  Clear();
  m_kind = kPvSharedList | kPvPassFlags;
  m_pointer = &m_heldList;
  SetBinding(owner, id);
  return m_heldList;
}

void PropertyValue::SetRect(const RECT& rect) {
  // A rectangle of four zeros is not stored, and the value keeps what it held before.
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) return;
  Clear();
  m_kind = kPvRect;
  std::memcpy(m_inline, &rect, sizeof rect);
  m_pointer = m_inline;
}

void PropertyValue::SetTextItem(const TextBuffer& list, int32_t index) { SetText(GetItem(list, index)); }

void PropertyValue::SetText(const char* packed, uint32_t kind) noexcept {
  Clear();
  m_kind = kind;
  m_pointer = packed;
}

void PropertyValue::SetPooledText(const char* packed) { HoldText(HeldBytes(packed), kPvPooledText); }

void PropertyValue::SetPooledText(std::string_view latin1) {
  std::string bytes;
  // In a packed text a first byte above 252 is a marker. A Latin-1 text that happens to begin with
  // such a byte gets the escape marker in front, so that its first character is not taken for an
  // encoding.
  if (!latin1.empty() && static_cast<uint8_t>(latin1[0]) > 252) bytes.push_back(static_cast<char>(kPackedEscaped));
  bytes.append(latin1);
  bytes.push_back('\0');
  HoldText(std::move(bytes), kPvPooledText);
}

void PropertyValue::SetHeldText(const TextBuffer& packedBuffer) { SetPooledText(GetPacked(packedBuffer)); }

void PropertyValue::SetEnumFromItem(const TextBuffer& list, int32_t index, IRuntimeObject* owner, int32_t id) {
  PropertyValue text;
  text.SetTextItem(list, index);
  // An item that is no number gives 0 here, where SetIntegerFromItem would leave its value empty.
  const int32_t n = text.ToIntegerQuick();
  Set(kPvBoundEnumValue, n, 0);
  SetBinding(owner, id);
}

void PropertyValue::SetEnumWithTable(int32_t index, const EnumEntry* table) noexcept {
  // No table is searched yet: GetEnumTable reads m_pointer2 when a name or text is wanted, so the
  // table must outlive the value.
  Set(kPvEnumTable, index, 0);
  m_pointer2 = table;
}

void PropertyValue::SetEnumWithDefinition(int32_t index, const IPropertyDefinition* definition) noexcept {
  Set(kPvEnumDef, index, 0);
  m_pointer2 = definition;
}

void PropertyValue::SetObject(IRuntimeObject* object, uint32_t kind) noexcept {
  Clear();
  m_kind = kind;
  m_pointer = object;
}

void PropertyValue::SetList(const PtrArray* list, uint32_t kind) noexcept {
  Clear();
  m_kind = kind;
  m_pointer = list;
}

void PropertyValue::SetListWithPrimary(const PtrArray* list, IRuntimeObject* primary) noexcept {
  SetList(list, kPvObjectList | kPvPrimaryFlag);
  // Set after SetList, whose Clear resets m_primary.
  m_primary = primary;
}

// ---------------------------------------------------------------------------
// Converters

uint32_t PropertyValue::ParseIntegerText(int32_t& out, uint32_t parseFlags) const {
  // Writes out only on kPropOk. An empty text is kPropNoValue, which callers treat as "not given",
  // and a text that does not parse is kPropWrongType.
  const char* text = GetText();
  if (IsPackedTextEmpty(text)) return kPropNoValue;
  // A marker text (UTF-16, UTF-8, escaped) is decoded before parsing.
  const std::string narrow = PackedTextToNarrow(text);
  NumberParse record;
  if (!ParseNumber(record, narrow.c_str(), parseFlags)) return kPropWrongType;
  out = record.value;
  return kPropOk;
}

uint32_t PropertyValue::ToInteger(int32_t& out) const {
  if (GetKind() == kPvInteger) {
    out = m_int1;
    return kPropOk;
  }
  if (GetKind() == kPvEmpty) return kPropNoValue;
  if (IsTextPayload()) return ParseIntegerText(out, kIntegerParseOptions);
  return kPropWrongType;
}

uint32_t PropertyValue::ToIntegerNegated(int32_t& out) const {
  int32_t n = 0;
  const uint32_t r = ToInteger(n);
  if (r != kPropOk) return r;
  // The lowest 32-bit number has no opposite, so it is refused rather than overflowing.
  if (n == std::numeric_limits<int32_t>::min()) return kPropWrongType;
  out = -n;
  return kPropOk;
}

uint32_t PropertyValue::ToIntegerTimes10(int32_t& out) const {
  int32_t n = 0;
  const uint32_t r = ToInteger(n);
  if (r != kPropOk) return r;
  // The product is formed in 64 bits and then checked: 214748364 gives 2147483640 and passes,
  // 214748365 would give 2147483650 and is refused.
  const int64_t times10 = static_cast<int64_t>(n) * 10;
  if (times10 > std::numeric_limits<int32_t>::max() || times10 < std::numeric_limits<int32_t>::min())
    return kPropWrongType;
  out = static_cast<int32_t>(times10);
  return kPropOk;
}

uint32_t PropertyValue::ToIntegerInRange(int32_t& out, int32_t lo, int32_t hi) const {
  int32_t n = 0;
  uint32_t r;
  // Repeats the steps of ToInteger because texts are parsed here with kIntegerRangeParseOptions.
  // Both limits belong to the range, and a number outside it leaves out untouched.
  if (GetKind() == kPvInteger) {
    n = m_int1;
    r = kPropOk;
  } else if (GetKind() == kPvEmpty) {
    r = kPropNoValue;
  } else if (IsTextPayload()) {
    r = ParseIntegerText(n, kIntegerRangeParseOptions);
  } else {
    r = kPropWrongType;
  }
  if (r != kPropOk) return r;
  if (n < lo || n > hi) return kPropWrongType;
  out = n;
  return kPropOk;
}

uint32_t PropertyValue::ToIntegerOrZero(int32_t& out) const {
  const uint32_t r = ToInteger(out);
  // Only a missing value is turned into 0; a wrong type is still reported, with out left alone.
  if (r != kPropNoValue) return r;
  out = 0;
  return kPropOk;
}

uint32_t PropertyValue::ToColor(uint32_t& out) const {
  const uint32_t k = GetKind();
  if (k == kPvInteger || k == kPvColor) {
    out = static_cast<uint32_t>(m_int1);
    return kPropOk;
  }
  if (k == kPvEmpty) return kPropNoValue;
  if (IsTextPayload()) {
    if (IsPackedTextEmpty(GetText())) return kPropNoValue;
    uint32_t colour = 0;
    const uint32_t r = ParseColorText(GetText(), colour);
    // The parser fills a local, so a text it rejects does not disturb the caller's colour.
    if (r == kPropOk) out = colour;
    return r;
  }
  return kPropWrongType;
}

uint32_t PropertyValue::ToColorOrZero(uint32_t& out) const {
  const uint32_t r = ToColor(out);
  if (r != kPropNoValue) return r;
  out = 0;
  return kPropOk;
}

uint32_t PropertyValue::ToColorEither(uint32_t& out, uint32_t flags) const {
  // Bit 0 of the flags decides whether a missing colour counts as 0.
  return (flags & 1) ? ToColorOrZero(out) : ToColor(out);
}

uint32_t PropertyValue::ToPair(POINT& out) const {
  switch (GetKind()) {
    case kPvPair: out = {m_int1, m_int2}; return kPropOk;
    case kPvPoint: out = {m_int1, -m_int2}; return kPropOk;
    case kPvEmpty: return kPropNoValue;
    default: break;
  }
  if (!IsTextPayload()) return kPropWrongType;
  // Blank text means no value, while text that does not hold exactly two numbers is a wrong type.
  // In both cases out keeps its content, unlike in ToPointInternal.
  if (IsPackedTextBlank(GetText())) return kPropNoValue;
  int32_t n[2];
  if (!ParseNumbers(PackedTextToNarrow(GetText()).c_str(), n, 2)) return kPropWrongType;
  out = {n[0], n[1]};
  return kPropOk;
}

uint32_t PropertyValue::ToPointNegated(POINT& out) const {
  POINT p;
  const uint32_t r = ToPair(p);
  if (r != kPropOk) return r;
  out = {p.x, -p.y};
  return kPropOk;
}

uint32_t PropertyValue::ToPointInternal(POINT& out) const {
  switch (GetKind()) {
    case kPvPair: out = {m_int1, -m_int2}; return kPropOk;
    case kPvPoint: out = {m_int1, m_int2}; return kPropOk;
    default: break;
  }
  int32_t n[2];
  if (IsTextPayload() && !IsPackedTextBlank(GetText()) && ParseNumbers(PackedTextToNarrow(GetText()).c_str(), n, 2)) {
    out = {n[0], -n[1]};
    return kPropOk;
  }
  // Failure sets the point to (0, 0), so a caller that ignores the result still has defined
  // coordinates. The text is tested for blank a second time only to choose between the two failure
  // codes.
  out = {0, 0};
  if (GetKind() == kPvEmpty || (IsTextPayload() && IsPackedTextBlank(GetText()))) return kPropNoValue;
  return kPropWrongType;
}

uint32_t PropertyValue::ToRect(RECT& out) const {
  if (GetKind() == kPvRect) {
    // MergeEqual leaves a merged rectangle with a null pointer, and that state reads as no value.
    if (!m_pointer) return kPropNoValue;
    std::memcpy(&out, m_pointer, sizeof out);
    return kPropOk;
  }
  if (GetKind() == kPvEmpty) return kPropNoValue;
  if (!IsTextPayload()) return kPropWrongType;
  return ParseRectText(out, PackedTextToNarrow(GetText()).c_str());
}

uint32_t PropertyValue::ToDimension(SIZE& out) const {
  if (GetKind() == kPvDimension) {
    out = {m_int1, m_int2};
    return kPropOk;
  }
  if (GetKind() == kPvEmpty) return kPropNoValue;
  if (!IsTextPayload()) return kPropWrongType;
  std::string text = PackedTextToNarrow(GetText());
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return kPropNoValue;
  text.erase(0, start);
  for (char& c : text) {
    // Turns the size separator into one ParseNumbers accepts: "640 x 480" becomes "640 , 480" and
    // gives 640 and 480. A comma in the original text works as well.
    if (c == 'x' || c == 'X') c = ',';
  }
  int32_t n[2];
  if (!ParseNumbers(text.c_str(), n, 2)) return kPropWrongType;
  out = {n[0], n[1]};
  return kPropOk;
}

// Takes an object as it is, or finds the one whose ID the text gives. out is written only on
// success; kPropNotFound means that there was an ID but the lookup had no object for it.
uint32_t PropertyValue::ToObject(IRuntimeObject*& out, int32_t typeCode) const {
  const uint32_t k = GetKind();
  if (k == kPvEmpty) return kPropNoValue;
  if (k == kPvObject) {
    out = static_cast<IRuntimeObject*>(const_cast<void*>(m_pointer));
    return kPropOk;
  }
  if (!IsTextPayload()) return kPropWrongType;
  if (IsPackedTextBlank(GetText())) return kPropNoValue;
  IObjectLookup* lookup = CurrentLookup();
  if (!lookup) return kPropNoValue;
  std::string narrow = PackedTextToNarrow(GetText());
  const char* p = narrow.c_str();
  std::string token;
  if (lookup == GetLoaderLookup()) {
    // The loader knows every form a file gives a reference in, names of
    // places with blanks and commas included: it takes the whole text.
    const size_t first = narrow.find_first_not_of(" \t\r\n");
    const size_t last = narrow.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return kPropNoValue;
    token = narrow.substr(first, last - first + 1);
  } else if (!NextIdToken(p, token)) {
    return kPropNoValue;
  }
  IRuntimeObject* found = LookUp(lookup, token.c_str(), typeCode);
  if (!found) return kPropNotFound;
  out = found;
  return kPropOk;
}

uint32_t PropertyValue::ToList(PtrArray& out, int32_t typeCode) const {
  const uint32_t k = GetKind();
  if (k == kPvEmpty) return kPropNoValue;
  if (k == kPvObjectList) {
    const auto* list = static_cast<const PtrArray*>(m_pointer);
    if (!list) out.RemoveAll();
    else if (list != &out) out.Copy(*list);
    return kPropOk;
  }
  if (!IsTextPayload()) return kPropWrongType;
  if (IsPackedTextBlank(GetText())) return kPropNoValue;
  IObjectLookup* lookup = CurrentLookup();
  // Answers kPropWrongType where ToObject answers kPropNoValue. SetReferenceList empties its list
  // on kPropNoValue, so this code keeps the existing references when no lookup is at hand.
  if (!lookup) return kPropWrongType;
  const std::string narrow = PackedTextToNarrow(GetText());
  const char* p = narrow.c_str();
  std::string token;
  // The objects gather in a local list and reach out only when every ID was found. One unknown ID
  // fails the whole call and leaves out as it was.
  PtrArray found;
  while (NextIdToken(p, token)) {
    IRuntimeObject* object = LookUp(lookup, token.c_str(), typeCode);
    if (!object) return kPropNotFound;
    found.Add(object);
  }
  out.TakeOver(found);
  return kPropOk;
}

uint32_t SetReferenceList(PtrArray& list, const PropertyValue& value, int32_t typeCode) {
  if (value.IsEmpty()) {
    list.RemoveAll();
    return kPropOk;
  }
  const uint32_t result = value.ToList(list, typeCode);
  // A text of blanks can pass the IsEmpty test above and be recognised only by ToList; it clears
  // the list too. On kPropNotFound and kPropWrongType the old references stay.
  if (result == kPropNoValue) list.RemoveAll();
  return result;
}

// For callers that need no error code: whatever is not an integer or a text starting with a number
// gives 0, and text behind the number is ignored.
int32_t PropertyValue::ToIntegerQuick() const {
  if (GetKind() == kPvInteger) return m_int1;
  if (!IsTextPayload()) return 0;
  const std::string narrow = PackedTextToNarrow(GetText());
  NumberParse record;
  if (!ParseNumber(record, narrow.c_str(), kParseAllowTrailing)) return 0;
  return record.value;
}

const uint32_t* PropertyValue::GetColorPayload() const noexcept {
  // Points into this value, so the pointer is good only until the value is changed, moved or
  // destroyed.
  return GetKind() == kPvColor ? reinterpret_cast<const uint32_t*>(&m_int1) : nullptr;
}

const char* PropertyValue::GetDateData() const noexcept {
  // A computed date exists only as a DateValue in m_date and has no encoded bytes. GetDateValue is
  // its counterpart and returns null for the encoded kinds.
  if (IsComputed()) return kEmptyText;
  switch (GetKind()) {
    case kPvCompactDate:
    case kPvCompactAge: return reinterpret_cast<const char*>(m_inline);
    case kPvCompactDateRef:
    case kPvCompactAgeRef: return m_pointer ? static_cast<const char*>(m_pointer) : kEmptyText;
    default: return kEmptyText;
  }
}

const DateValue* PropertyValue::GetDateValue() const noexcept {
  if (GetKind() == kPvDate) return static_cast<const DateValue*>(m_pointer);
  if (IsComputed() && (GetKind() == kPvCompactDate || GetKind() == kPvCompactAge)) return &m_date;
  return nullptr;
}

const EnumEntry* PropertyValue::GetEnumTable() const {
  switch (GetKind()) {
    case kPvEnumTable: return static_cast<const EnumEntry*>(m_pointer2);
    case kPvEnumDef: {
      const auto* definition = static_cast<const IPropertyDefinition*>(m_pointer2);
      return definition ? definition->GetEnumTable() : nullptr;
    }
    case kPvEnumBound: {
      // A bound enumeration carries no table. It is found through the owner and the property ID on
      // each call, so SetBinding must have run and the owner must still exist.
      const IPropertyDefinition* definition = FindPropertyDefinition(m_owner, m_boundId);
      return definition ? definition->GetEnumTable() : nullptr;
    }
    default: return nullptr;
  }
}

const char* PropertyValue::GetEnumName() const {
  const EnumEntry* table = GetEnumTable();
  return table ? EnumKeyFromId(m_int1, table) : nullptr;
}

IRuntimeObject* PropertyValue::GetObject() const {
  auto* object = static_cast<IRuntimeObject*>(const_cast<void*>(m_pointer));
  switch (GetKind()) {
    case kPvRuntimeObject:
    // Objects of the runtime kinds are asked for their kKindZarqObject side, and the answer may be
    // null although the value holds an object.
    case kPvRuntimeObjectAlt: return object ? object->QueryKind(kKindZarqObject) : nullptr;
    case kPvObject: return object;
    default: return nullptr;
  }
}

const PtrArray* PropertyValue::GetObjectList() const noexcept {
  return GetKind() == kPvObjectList ? static_cast<const PtrArray*>(m_pointer) : nullptr;
}

// Not the opposite of IsFalse: an empty value, an empty text or an object answers false to both,
// so a caller must ask the question it means.
bool PropertyValue::IsTrue() const {
  const uint32_t k = GetKind();
  if (k == kPvInteger || k == kPvBool) return m_int1 != 0;
  if (IsTextPayload()) return !IsPackedTextEmpty(GetText()) && ParseBoolText(GetText());
  return false;
}

bool PropertyValue::IsFalse() const {
  const uint32_t k = GetKind();
  if (k == kPvInteger || k == kPvBool) return m_int1 == 0;
  if (IsTextPayload()) return !IsPackedTextEmpty(GetText()) && IsFalseText(GetText());
  return false;
}

bool PropertyValue::IsEmpty() const {
  const uint32_t k = GetKind();
  if (k == kPvEmpty) return true;
  if (IsPointerKind(k) && !m_pointer) return true;
  // The line above has already dealt with a null pointer, so this dereference depends on the order
  // of the two tests.
  if (IsListKind(k)) return static_cast<const PtrArray*>(m_pointer)->IsEmpty();
  // A reference holds an object, whatever that object's name says: a record
  // with no title, or one not read yet while a file loads, is still there.
  if (k == kPvRuntimeObject || k == kPvRuntimeObjectAlt || k == kPvObject) return false;
  if (k == kPvText || k == kPvTextRaw) return IsPackedTextEmpty(GetText());
  if (k == kPvCompactDateRef || k == kPvCompactAgeRef) return IsEncodedDateEmpty(static_cast<const char*>(m_pointer));
  // The remaining kinds are empty when their text is. An integer 0 writes "0" and a false boolean
  // "N", so both count as present.
  return ToText(0).IsEmpty();
}

// The bit is also cleared when the value is neither true nor false, such as an empty one.
bool PropertyValue::SetBitFromTruth(uint32_t& word, uint32_t bit) const {
  const bool truth = IsTrue();
  if (truth) word |= bit;
  else word &= ~bit;
  return truth;
}

// Compares two values and changes this one. If they are equal, this value's payload is emptied and
// it is returned; if they differ, other is returned and neither is changed. The caller must
// therefore use the returned reference and not expect this value to survive.
const PropertyValue& PropertyValue::MergeEqual(PropertyValue& other) {
  if (IsTextPayload() && other.IsTextPayload()) {
    if (!EqualPackedTexts(GetText(), other.GetText())) return other;
    // The pointer may have led into m_heldText, so it is aimed at the constant empty text once the
    // string is cleared.
    m_heldText.clear();
    m_pointer = kEmptyText;
    return *this;
  }
  const uint32_t k = GetKind();
  const uint32_t ok = other.GetKind();
  const bool mine = IsEnumerated() || IsPointerKind(k);
  const bool theirs = other.IsEnumerated() || IsPointerKind(ok);
  if (!mine || !theirs) return other;
  // Enumerated values compare by number. Rectangles compare by their 16 bytes, because each one
  // points at its own m_inline and the addresses would always differ. The other pointer kinds are
  // equal only when they share the same data.
  const bool samePayload = IsEnumerated() ? other.IsEnumerated() && m_int1 == other.m_int1
                         : k == kPvRect ? ok == kPvRect && std::memcmp(m_inline, other.m_inline, 16) == 0
                                        : m_pointer == other.m_pointer;
  if (!samePayload) return other;
  if (IsEnumerated()) m_int1 = 0;
  else m_pointer = nullptr;
  m_heldList.RemoveAll();
  return *this;
}

// ---------------------------------------------------------------------------
// Text forms

const char* PropertyValue::TextForm(PropertyText& scratch) const {
  // A text payload is returned without a copy and lasts as long as this value's data. For other
  // kinds the result lives in scratch, so the caller must keep scratch while it uses the pointer.
  if (IsTextPayload()) return GetText() ? GetText() : kEmptyText;
  scratch = ToText();
  return scratch.GetOrEmpty();
}

const char* PropertyValue::Utf8Form(std::string& scratch) const {
  // Null from PackedUtf8View sends the value through the conversion below, and then the result
  // belongs to scratch.
  if (const char* utf8 = PackedUtf8View(IsTextPayload() ? GetText() : nullptr)) return utf8;
  scratch = ToText().ToUtf8();
  return scratch.c_str();
}

PropertyText PropertyValue::ToText(uint32_t flags) const {
  if (GetKind() == kPvEmpty) return {};
  if (IsTextPayload()) return PropertyText::FromPacked(GetText() ? GetText() : kEmptyText);
  TextBuffer buffer;
  AppendText(buffer, flags | kPropFlagNoCopy);
  // Copies the bytes into the result, since the local buffer ends with this call.
  return PropertyText::FromPacked(GetPacked(buffer));
}

namespace {

// Chooses how an object is named. A request for a unique ID comes first and may create one, then
// the storage forms, then the bare ID inside a recursion, and last the object's name. The order
// matters: a save must not write a display name that could not be looked up again.
void AppendObjectText(TextBuffer& buffer, IRuntimeObject* object, const PropertyValue& value, uint32_t flags) {
  if (!object) return;
  auto* doc = dynamic_cast<CDocObject*>(object);
  if (!doc) {
    char text[96];
    std::snprintf(text, sizeof text, "IRuntimeObject %p (rtc=%d)", static_cast<void*>(object), object->GetTypeCode());
    AppendPacked8Bit(buffer, text);
    return;
  }
  if (flags & kPropFlagCreateZqId) {
    AppendPacked(buffer, doc->GetOrCreateUniqueId());
    return;
  }
  if (flags & kPropFlagStorage) {
    const IPropertyDefinition* definition =
        value.IsBound() ? FindPropertyDefinition(value.GetOwner(), value.GetBoundId()) : nullptr;
    if (definition && (definition->GetDefinitionFlags() & kDefinitionStoredByKey) && definition->GetKeyPropertyId() &&
        !(flags & kPropFlagNoRecurse)) {
      PropertyValue key;
      doc->GetProperty(definition->GetKeyPropertyId(), key, flags);
      // The key may itself refer to an object stored by key. kPropFlagNoRecurse closes this branch
      // for the second round, so the recursion ends after one step.
      key.AppendText(buffer, flags | kPropFlagNoRecurse);
      return;
    }
    if (IReferenceTextWriter* writer = GetReferenceTextWriter()) {
      // The kind the referring property accepts tells the writer which other
      // objects the same key could be mistaken for.
      const int32_t query = definition ? static_cast<int32_t>(definition->GetDefinitionFlags() & 0x1FF) : 0;
      writer->AppendReference(*doc, query, buffer);
      return;
    }
    AppendPacked(buffer, doc->GetId());
    return;
  }
  if (flags & kPropFlagNoRecurse) {
    // An object reached again while its own answer is being written: its ID
    // stands for it, never another round.
    AppendPacked(buffer, doc->GetId());
    return;
  }
  PropertyValue name;
  doc->GetProperty(kPropName, name, flags);
  // If the name property holds an object, the flag makes that object write its ID instead of
  // asking for a name again.
  name.AppendText(buffer, flags | kPropFlagNoRecurse);
}

}  // namespace

void PropertyValue::AppendText(TextBuffer& buffer, uint32_t flags) const {
  if (IsEnumerated()) {
    const EnumEntry* table = GetEnumTable();
    const char* text = nullptr;
    // Storage gets the entry's key and display gets its text. Without a table, or for a number the
    // table lacks, the number itself is written, so the value is not lost.
    if (table) text = (flags & kPropFlagStorage) ? EnumKeyFromId(m_int1, table) : EnumTextFromId(m_int1, table);
    if (text) AppendPacked(buffer, text);
    else AppendDecimal(buffer, m_int1);
    return;
  }
  // Computed dates and ages must be handled before the switch: they share kind numbers with the
  // encoded ones, and GetDateData would give those cases an empty text.
  if (IsComputed() && GetKind() == kPvCompactDate) {
    std::u16string text;
    m_date.FormatInCalendar(text);
    AppendWideString(buffer, text);
    return;
  }
  if (IsComputed() && GetKind() == kPvCompactAge) {
    std::u16string text;
    m_date.FormatSpan(text, true);
    AppendWideString(buffer, text);
    return;
  }
  switch (GetKind()) {
    case kPvInteger: AppendDecimal(buffer, m_int1); return;
    case kPvBool:
      if (m_int1) AppendPacked8Bit(buffer, "Y");
      else if (!(flags & kPropFlagOmitFalse)) AppendPacked8Bit(buffer, "N");
      // False writes "N" unless kPropFlagOmitFalse asks for nothing at all.
      return;
    case kPvColor:
      // The word "none" needs kPropFlagCountZero; without the flag a transparent colour goes
      // through AppendColorText like any other.
      if (static_cast<uint32_t>(m_int1) == kColorTransparent && (flags & kPropFlagCountZero))
        AppendPacked8Bit(buffer, "none");
      else
        AppendColorText(buffer, static_cast<uint32_t>(m_int1));
      return;
    case kPvPair:
    case kPvPoint: AppendPairText(buffer, m_int1, ',', m_int2); return;
    case kPvDimension: AppendPairText(buffer, m_int1, 'x', m_int2); return;
    case kPvGuid: AppendPacked8Bit(buffer, GuidBytesText(m_inline).c_str()); return;
    case kPvRuntimeObject:
    case kPvRuntimeObjectAlt:
    case kPvObject:
      AppendObjectText(buffer, static_cast<IRuntimeObject*>(const_cast<void*>(m_pointer)), *this, flags);
      return;
    case kPvBackReferences:
    case kPvObjectList: {
      const auto* list = static_cast<const PtrArray*>(m_pointer);
      if (!list || list->IsEmpty()) return;
      uint32_t listFlags = (m_kind & kPvPassFlags) ? flags : flags | kPvPassFlags;
      if (m_kind & kPvListFormatFlag) listFlags = (listFlags & ~0x7FFFu) | (m_listFormat & 0x7FFF);
      const bool storage = (flags & kPropFlagStorage) != 0;
      const uint32_t selector = (m_kind & kPvListFormatMask) | (listFlags & 0x40000000);
      const IReferenceTextWriter* writer = storage ? GetReferenceTextWriter() : nullptr;
      // When saving, the registered writer names the separator, with a plain comma if there is no
      // writer. Display text uses ", " or, when the selector bit is set, a comma between tabs.
      const char* separator = writer                       ? writer->ReferenceListSeparator()
                              : storage                    ? ","
                              : (selector & 0x40000000) ? "\t, \t"
                                                          : ", ";
      bool first = true;
      for (void* item : *list) {
        auto* object = static_cast<IRuntimeObject*>(item);
        if (!object) continue;
        // Each element is written to a buffer of its own first, so that one without text adds no
        // separator: the names "A", "" and "B" give "A, B".
        TextBuffer one;
        PropertyValue element;
        element.SetObject(object);
        // The element takes over the list's binding, from which AppendObjectText finds the
        // definition of the referring property and with it the storage form.
        element.SetBinding(m_owner, m_boundId);
        element.m_kind |= (m_kind & kPvBoundFlag);
        element.AppendText(one, flags);
        if (IsPackedTextEmpty(GetPacked(one))) continue;
        if (!first) AppendPacked8Bit(buffer, separator);
        AppendPacked(buffer, GetPacked(one));
        first = false;
      }
      return;
    }
    case kPvRect: {
      RECT r;
      std::memcpy(&r, m_inline, sizeof r);
      char text[64];
      // The form ParseRectText reads back: the y values negated.
      std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.left, -r.top, r.right, -r.bottom);
      AppendPacked8Bit(buffer, text);
      return;
    }
    case kPvDate: {
      const auto* date = static_cast<const DateValue*>(m_pointer);
      if (!date) return;
      // Files get the English form as 8-bit text; display gets the calendar's own form, which may
      // need wide characters.
      if (flags & kPropFlagStorage) {
        std::string text;
        date->FormatEnglish(text);
        AppendPacked8Bit(buffer, text.c_str());
      } else {
        std::u16string text;
        date->FormatInCalendar(text);
        AppendWideString(buffer, text);
      }
      return;
    }
    case kPvCompactDate:
    case kPvCompactDateRef: {
      const char* bytes = GetDateData();
      if (IsEncodedDateEmpty(bytes)) return;
      // The buffer is handed to the conversion as working space and must live until AppendPacked
      // has copied the result.
      TextBuffer text;
      AppendPacked(buffer, EncodedDateToText(text, bytes, (flags & kPropFlagStorage) ? kEncodedTextEnglish : 0));
      return;
    }
    case kPvCompactAge:
    case kPvCompactAgeRef: {
      const char* bytes = GetDateData();
      if (IsEncodedDateEmpty(bytes)) return;
      TextBuffer text;
      AppendPacked(buffer, EncodedSpanToText(text, bytes));
      return;
    }
    case kPvText:
    case kPvTextRaw: AppendPacked(buffer, GetText()); return;
    default: return;
  }
}

// ---------------------------------------------------------------------------

std::string GuidBytesText(const uint8_t* bytes) {
  if (!bytes) return {};
  char text[kGuidHexSize];
  GuidToHex(text, GuidFromBytes(bytes));
  return text;
}

std::string GuidText(GUID* guid) {
  if (!guid) return {};
  // Changes the caller's GUID: a null one is replaced by a new one before it is written, so a
  // second call with the same variable gives the same text.
  if (IsNullGuid(*guid)) NewGuid(*guid);
  return GuidToHexString(*guid);
}

std::string FormatSizePair(int32_t x, int32_t y, bool swap) {
  // Works on the parameters' copies: 640 and 480 with swap give "480 x 640", and the caller's
  // numbers stay as they are.
  if (swap) std::swap(x, y);
  return std::to_string(x) + " x " + std::to_string(y);
}
