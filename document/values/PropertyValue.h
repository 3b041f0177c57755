#pragma once
// PropertyValue: the tagged value of one property of a document object. Every
// GetProperty and SetProperty exchanges one; the XML loader fills them from
// text, the writer turns them into text, the pages and grids bind them to
// controls and the scripts see them as automation values.
//
// Kind word: the low byte is the kind, the higher bits are flags (kPv*
// below). The payload depends on the kind: integers and coordinates, a
// borrowed pointer (an object's text item, an object, a list, a date), or
// data the value holds itself (a GUID, a rectangle, a compact or computed
// date, and every text or list that the design kept in a process-wide
// buffer). What a value holds is copied with it, so a value never points
// into another value, and the text forms return owned text: two results in
// one expression never share storage, and a report worker that reads
// objects never races the main thread over a common buffer.
//
// Borrowed payloads (an object's text item, its lists, its dates) are valid
// while the object lives unchanged, as the property operations promise.
//
// The Y sign (-1 unless a thread says otherwise) belongs to the calling
// thread: point and y-coordinate setters multiply by it so that stored y
// grows downwards while files and scripts see y growing upwards. A report
// run that wants another sign sets it on its own thread (ScopedYSign).

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/containers/PtrArray.h"
#include "foundation/dates/DateValue.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"

class IRuntimeObject;
class CDocObject;
class IPropertyDefinition;
struct EnumEntry;

// ---------------------------------------------------------------------------
// Kinds, flags and results

enum : uint32_t {
  kPvEmpty = 0,
  kPvInteger = 2,
  kPvBool = 3,
  kPvColor = 4,
  kPvPair = 5,
  kPvPoint = 6,
  kPvDimension = 7,
  kPvTextLines = 9,
  kPvGuid = 10,
  kPvCompactDate = 11,
  kPvCompactAge = 12,
  kPvRuntimeObject = 15,
  kPvRuntimeObjectAlt = 16,
  kPvObject = 17,
  kPvBackReferences = 20,
  kPvObjectList = 21,
  kPvRect = 26,
  kPvDate = 27,
  kPvText = 64,
  kPvTextRaw = 65,
  kPvCompactDateRef = 66,
  kPvCompactAgeRef = 67,
  kPvEnum = 0x80,
  kPvEnumTable = 0x81,
  kPvEnumDef = 0x82,
  kPvEnumBound = 0x83,

  kPvKindMask = 0xFF,
  kPvTextFamily = 0x40,
  kPvBoundFlag = 0x1000,
  kPvPrimaryFlag = 0x2000,
  kPvListFormatFlag = 0x4000,
  kPvPooled = 0x10000,
  kPvTemporary = 0x20000,
  kPvComputed = 0x40000,
  kPvListFormatShift = 28,
  kPvListFormatMask = 0x70000000,
  kPvPassFlags = 0x80000000,

  kPvListItem = 0x1011,     // 4113: one object, an element of the owner's list
  kPvOwnerList = 0x1015,    // 4117: an object list of the owner
  kPvBoundEnumValue = 0x1083,  // 4227
  kPvPooledText = 0x10040,
  kPvSharedList = 0x11015,
  kPvComputedDate = 0x4000B,
  kPvComputedAge = 0x4000C,
};

// Results of the property operations and the converters.
enum : uint32_t {
  kPropOk = 0,
  kPropWrongType = 13,
  kPropNotHandled = 87,
  kPropNoValue = 4306,
  kPropNotFound = 0x800000D,
};

// Flags of GetProperty, SetProperty and the text forms.
enum : uint32_t {
  kPropFlagNoCopy = 0x10000,       // text forms: the caller takes the text as it is
  kPropFlagTemporary = 0x20000,    // ToText: copy temporary payloads out
  kPropFlagCountZero = 0x80000,    // counts: zero is a value; colours: "none"
  kPropFlagStorage = 0x100000,     // storage form (computed values and defaults empty)
  kPropFlagCreateZqId = 0x200000,  // make the zqID when missing
  kPropFlagOmitFalse = 0x8000000,  // a false boolean appends nothing
  kPropFlagNoRecurse = 0x10000000,  // an object's answer is not turned into text again
  kPropFlagTyped = 0x80000000,     // SetProperty: typed by the user
  kPropFlagsXmlForm = 0x88100001,
  kPropFlagsGedcomForm = 0x88300001,
};

// True when a getter asked for the storage form holds its default: the value
// is left empty, and a read of the file without it gives the same object.
constexpr bool IsStoredDefault(uint32_t flags, bool isDefault) noexcept {
  return isDefault && (flags & kPropFlagStorage) != 0;
}

// True for the forms a file is written in (the XML and GEDCOM forms), not
// for the display form of the text export: a value that reading the file
// makes again (a name its format makes of the parts) is left out of a file
// only, never out of an exported column.
constexpr bool IsFileForm(uint32_t flags) noexcept {
  return (flags & (kPropFlagStorage | kPropFlagOmitFalse)) == (kPropFlagStorage | kPropFlagOmitFalse);
}

// The colour that draws nothing is the drawing device's kColorTransparent.

// ---------------------------------------------------------------------------
// The Y sign of the calling thread

int32_t GetYSign();
void SetYSign(int32_t sign);
class ScopedYSign {
 public:
  explicit ScopedYSign(int32_t sign) : m_previous(GetYSign()) { SetYSign(sign); }
  ~ScopedYSign() { SetYSign(m_previous); }
  ScopedYSign(const ScopedYSign&) = delete;
  ScopedYSign& operator=(const ScopedYSign&) = delete;

 private:
  int32_t m_previous;
};

// ---------------------------------------------------------------------------
// Owned text results

// A PackedText owned by the caller, or null (distinct from the empty text).
class PropertyText {
 public:
  PropertyText() = default;
  static PropertyText FromPacked(const char* packed);
  static PropertyText FromBuffer(const TextBuffer& packedBuffer);

  bool IsNull() const noexcept { return m_null; }
  // Null or empty.
  bool IsEmpty() const noexcept;
  // The PackedText, or null.
  const char* Get() const noexcept { return m_null ? nullptr : m_bytes.data(); }
  // Never null: the empty text for null.
  const char* GetOrEmpty() const noexcept { return m_null ? "" : m_bytes.data(); }
  std::string ToUtf8() const;
  std::u16string ToWide() const;

 private:
  std::string m_bytes;  // the PackedText with its terminator (and one more zero)
  bool m_null = true;
};

// ---------------------------------------------------------------------------
// The value

class PropertyValue {
 public:
  PropertyValue() = default;
  PropertyValue(const PropertyValue& other);
  PropertyValue& operator=(const PropertyValue& other);
  PropertyValue(PropertyValue&& other) noexcept;
  PropertyValue& operator=(PropertyValue&& other) noexcept;
  ~PropertyValue() = default;

  // --- the kind word
  uint32_t GetKindWord() const noexcept { return m_kind; }
  uint32_t GetKind() const noexcept { return m_kind & kPvKindMask; }
  void SetKindWord(uint32_t kind) noexcept { m_kind = kind; }
  void AddFlags(uint32_t flags) noexcept { m_kind |= flags; }
  bool IsKind(uint32_t kind) const noexcept { return GetKind() == kind; }
  bool IsTextKind() const noexcept { return (m_kind & kPvTextFamily) != 0 && (m_kind & kPvEnum) == 0; }
  bool IsEnumerated() const noexcept { return (m_kind & kPvEnum) != 0; }
  bool IsComputed() const noexcept { return (m_kind & kPvComputed) != 0; }
  bool IsBound() const noexcept { return (m_kind & kPvBoundFlag) != 0; }

  // --- payload access
  int32_t GetWord1() const noexcept { return m_int1; }
  int32_t GetWord2() const noexcept { return m_int2; }
  // Bound kinds: the property id and the owner.
  int32_t GetBoundId() const noexcept { return m_boundId; }
  IRuntimeObject* GetOwner() const noexcept { return m_owner; }
  void SetBinding(IRuntimeObject* owner, int32_t id) noexcept;
  // With kPvPrimaryFlag: the primary element of an object list.
  IRuntimeObject* GetPrimary() const noexcept { return m_primary; }
  // With kPvListFormatFlag: the text-form flags of a list.
  uint32_t GetListFormat() const noexcept { return m_listFormat; }
  void SetListFormat(uint32_t format) noexcept;
  // Text kinds: the PackedText (borrowed or held), or null.
  const char* GetText() const noexcept { return IsTextPayload() ? static_cast<const char*>(m_pointer) : nullptr; }
  const void* GetPointer() const noexcept { return m_pointer; }

  // --- setters
  void Clear() noexcept;
  void SetInteger(int32_t n) noexcept { Set(kPvInteger, n, 0); }
  void SetIntegerOrEmpty(int32_t n) noexcept;
  void SetCount(int32_t n, uint32_t flags) noexcept;
  void SetYCoordinate(int32_t n) noexcept;
  void SetTenths(int32_t n) noexcept { Set(kPvInteger, n / 10, 0); }
  void SetIntegerFromItem(const TextBuffer& list, int32_t index);
  void SetBool(bool b) noexcept { Set(kPvBool, b ? 1 : 0, 0); }
  void SetColor(uint32_t colour) noexcept { Set(kPvColor, static_cast<int32_t>(colour), 0); }
  void SetPair(int32_t a, int32_t b) noexcept { Set(kPvPair, a, b); }
  void SetPoint(int32_t x, int32_t y) noexcept;
  void SetDimension(int32_t width, int32_t height) noexcept { Set(kPvDimension, width, height); }
  // "x,y, x,y, ..." of the points (count pairs of x and y), held.
  void SetPointListText(const int32_t* xy, int32_t count);
  // Only when a record is given.
  void SetGuid(const uint8_t* sixteenBytes);
  void SetGuid(const GUID* guid);
  void SetDateRef(const DateValue* date);
  void SetCompactDateRef(const char* encoded);
  void SetCompactDateFromItem(const TextBuffer& list, int32_t index);
  void SetCompactDateParsed(const TextBuffer& list, int32_t index);
  void SetAgeBetween(const DateValue& from, const DateValue& to);
  void SetAgeBetweenTexts(const char* encodedFrom, const char* encodedTo);
  // The age from the date to the reference date (today unless set).
  void SetAgeToReference(const char* encodedDate);
  void SetDateOrComputed(const char* storedEncoded, const char* baseEncoded, const char* ageEncoded, uint32_t flags);
  void SetDateOrComputedBack(const char* baseEncoded, const char* storedEncoded, const char* ageEncoded,
                             uint32_t flags);
  void SetAgeOrComputed(const char* date1Encoded, const char* date2Encoded, const char* storedEncoded,
                        uint32_t flags);
  // The same with items a, b, c of a list.
  void SetDateOrComputedItems(const TextBuffer& list, int32_t stored, int32_t base, int32_t age, uint32_t flags);
  void SetDateOrComputedBackItems(const TextBuffer& list, int32_t base, int32_t stored, int32_t age,
                                  uint32_t flags);
  void SetAgeOrComputedItems(const TextBuffer& list, int32_t date1, int32_t date2, int32_t stored,
                             uint32_t flags);
  void InitListItem(const PtrArray* list, int32_t index, IRuntimeObject* owner, int32_t id);
  void SetListElement(const PtrArrayOfArrays* lists, int32_t index, IRuntimeObject* owner, int32_t id);
  // A list the value holds, filled from the source with the objects of that
  // type code (every object for 0).
  void SetSharedList(const PtrArray* source, IRuntimeObject* owner, int32_t id, int32_t typeCode);
  // A list the value holds, filled by the caller (kind 0x11015 with bit 31).
  PtrArray& SetHeldList(IRuntimeObject* owner, int32_t id);
  // Only when the rectangle is not all zero.
  void SetRect(const RECT& rect);
  void SetTextItem(const TextBuffer& list, int32_t index);
  // A text borrowed from its owner (kind 64 unless another text kind).
  void SetText(const char* packed, uint32_t kind = kPvText) noexcept;
  // A text the value holds (kind 0x10040).
  void SetPooledText(const char* packed);
  void SetPooledText(std::string_view latin1);
  void SetHeldText(const TextBuffer& packedBuffer);
  void SetEnumFromItem(const TextBuffer& list, int32_t index, IRuntimeObject* owner, int32_t id);
  void SetEnum(int32_t index) noexcept { Set(kPvEnum, index, 0); }
  void SetEnumWithTable(int32_t index, const EnumEntry* table) noexcept;
  void SetEnumWithDefinition(int32_t index, const IPropertyDefinition* definition) noexcept;
  void SetObject(IRuntimeObject* object, uint32_t kind = kPvObject) noexcept;
  void SetList(const PtrArray* list, uint32_t kind = kPvObjectList) noexcept;
  // Kind 21 with bit 0x2000: the list and its primary element.
  void SetListWithPrimary(const PtrArray* list, IRuntimeObject* primary) noexcept;

  // --- converters: 0, 13 wrong type or bad text, 4306 empty, 0x800000d not found
  uint32_t ToInteger(int32_t& out) const;
  uint32_t ToIntegerNegated(int32_t& out) const;
  uint32_t ToIntegerTimes10(int32_t& out) const;
  uint32_t ToIntegerInRange(int32_t& out, int32_t lo, int32_t hi) const;
  uint32_t ToIntegerOrZero(int32_t& out) const;
  uint32_t ToColor(uint32_t& out) const;
  uint32_t ToColorOrZero(uint32_t& out) const;
  uint32_t ToColorEither(uint32_t& out, uint32_t flags) const;
  uint32_t ToPair(POINT& out) const;
  uint32_t ToPointNegated(POINT& out) const;
  uint32_t ToPointInternal(POINT& out) const;
  uint32_t ToRect(RECT& out) const;
  uint32_t ToDimension(SIZE& out) const;
  uint32_t ToObject(IRuntimeObject*& out, int32_t typeCode) const;
  uint32_t ToList(PtrArray& out, int32_t typeCode) const;
  int32_t ToIntegerQuick() const;
  const uint32_t* GetColorPayload() const noexcept;
  // The compact date bytes of 11, 12, 66, 67; the empty text otherwise.
  const char* GetDateData() const noexcept;
  // The full or computed date of 27, 0x4000B, 0x4000C; null otherwise.
  const DateValue* GetDateValue() const noexcept;
  int32_t GetEnumIndex() const noexcept { return IsEnumerated() ? m_int1 : -1; }
  const EnumEntry* GetEnumTable() const;
  // The enumeration's key of the index (null without a table or row).
  const char* GetEnumName() const;
  IRuntimeObject* GetObject() const;
  const PtrArray* GetObjectList() const noexcept;
  const uint8_t* GetGuidBytes() const noexcept { return IsKind(kPvGuid) ? m_inline : nullptr; }
  bool IsTrue() const;
  bool IsFalse() const;
  bool IsEmpty() const;
  // Sets or clears the bit by IsTrue; returns the truth.
  bool SetBitFromTruth(uint32_t& word, uint32_t bit) const;
  // When both are equal texts, or both enumerated (or the other a pointer
  // kind) with the same payload, this value's payload becomes empty and this
  // value is returned; else the other.
  const PropertyValue& MergeEqual(PropertyValue& other);

  // --- text forms
  // The text form (null for an empty value); always owned by the result.
  PropertyText ToText(uint32_t flags = 0) const;
  // The PackedText form without a copy when the value is a text (valid as
  // long as the value's text is); other kinds are made text in `scratch`.
  // Never null.
  const char* TextForm(PropertyText& scratch) const;
  // The UTF-8 form without a copy when the text is ASCII or UTF-8 already;
  // other texts and kinds are converted into `scratch`. Never null.
  const char* Utf8Form(std::string& scratch) const;
  // Appends the text form to a PackedText buffer (terminator counted).
  void AppendText(TextBuffer& buffer, uint32_t flags = 0) const;

 private:
  void SetDateFromAge(const char* storedEncoded, const char* baseEncoded, const char* ageEncoded, uint32_t flags,
                      bool backwards);
  void Set(uint32_t kind, int32_t a, int32_t b) noexcept {
    Clear();
    m_kind = kind;
    m_int1 = a;
    m_int2 = b;
  }
  bool IsTextPayload() const noexcept {
    const uint32_t k = GetKind();
    return k == kPvText || k == kPvTextRaw;
  }
  void HoldText(std::string bytes, uint32_t kind);
  void Repoint(const PropertyValue& from) noexcept;
  uint32_t ParseIntegerText(int32_t& out, uint32_t parseFlags) const;
  void SetComputedDate(const DateValue& date, uint32_t kind);

  uint32_t m_kind = 0;
  int32_t m_int1 = 0;
  int32_t m_int2 = 0;
  const void* m_pointer = nullptr;  // word 1 as a pointer
  const void* m_pointer2 = nullptr;  // word 2 as a pointer (table, definition)
  int32_t m_boundId = 0;
  IRuntimeObject* m_owner = nullptr;
  IRuntimeObject* m_primary = nullptr;
  uint32_t m_listFormat = 0;
  uint8_t m_inline[16] = {};  // GUID, rectangle, inline compact date
  DateValue m_date;           // a computed date or age
  std::string m_heldText;     // a text the value holds (PackedText + terminator)
  PtrArray m_heldList;        // a list the value holds
};

// A list of references set from a value: an empty value or a blank text
// empties the list; a list, or a text of IDs that all resolve, replaces it;
// anything else leaves the list as it was and answers the converter's error.
uint32_t SetReferenceList(PtrArray& list, const PropertyValue& value, int32_t typeCode);

// The number parser's options of the converters.
inline constexpr uint32_t kIntegerParseOptions = 0x4006;
inline constexpr uint32_t kIntegerRangeParseOptions = 0x4002;

// The text as 8-bit or UTF-8 bytes: plain and escaped 8-bit text as it is,
// UTF-8 after its marker, UTF-16 encoded as UTF-8; "" for null.
std::string PackedTextToNarrow(const char* packed);

// 32 hex digits of 16 bytes (owned).
std::string GuidBytesText(const uint8_t* bytes);
// The text of a GUID, filling an all-zero one with a new identity first.
std::string GuidText(GUID* guid);
// "%s x %s" of two numbers, swapped when asked.
std::string FormatSizePair(int32_t x, int32_t y, bool swap);
