#pragma once
// The program's counted UTF-16 string in the shape of an automation BSTR: it
// may be null (distinct from empty), knows its length, may hold zero units
// inside, and always has one zero unit after its last unit so that its text
// can be handed to functions that stop at a terminator. The variant type of
// the report subsystem carries it.

#include <cstddef>
#include <cstdint>
#include <string_view>

class Bstr {
 public:
  Bstr() noexcept = default;
  // `n` units copied from `units`; a null `units` gives n zero units (the
  // caller fills them through Data()).
  Bstr(const char16_t* units, size_t n);
  // The text up to its terminator; null stays null.
  static Bstr FromText(const char16_t* text);
  static Bstr FromView(std::u16string_view text) { return Bstr(text.data() ? text.data() : u"", text.size()); }

  Bstr(const Bstr& other);
  Bstr& operator=(const Bstr& other);
  Bstr(Bstr&& other) noexcept : m_units(other.m_units) { other.m_units = nullptr; }
  Bstr& operator=(Bstr&& other) noexcept;
  ~Bstr() { Free(); }

  bool IsNull() const noexcept { return m_units == nullptr; }
  // Units, not counting the terminator; 0 for null.
  size_t Length() const noexcept;
  size_t ByteLength() const noexcept { return Length() * 2; }
  bool IsEmpty() const noexcept { return Length() == 0; }
  // The units, or null for a null string.
  char16_t* Data() noexcept { return m_units; }
  const char16_t* Data() const noexcept { return m_units; }
  // Never null: a null string reads as empty text.
  const char16_t* CStr() const noexcept { return m_units ? m_units : u""; }
  std::u16string_view View() const noexcept { return {CStr(), Length()}; }
  char16_t operator[](size_t i) const noexcept { return m_units[i]; }

  void Free() noexcept;
  // Hands the units to the caller, who gives them back with FromRaw or frees
  // them with FreeRaw.
  char16_t* Detach() noexcept {
    char16_t* units = m_units;
    m_units = nullptr;
    return units;
  }
  static Bstr FromRaw(char16_t* units) noexcept {
    Bstr b;
    b.m_units = units;
    return b;
  }
  static void FreeRaw(char16_t* units) noexcept;

  // Null and empty differ here; equal texts with equal lengths are equal.
  friend bool operator==(const Bstr& a, const Bstr& b) noexcept {
    return a.IsNull() == b.IsNull() && a.View() == b.View();
  }

 private:
  char16_t* m_units = nullptr;  // past a 32-bit byte-length prefix
};
