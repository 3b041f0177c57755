/*
 * Builds each non-null string as one heap block of byte count, units and terminator, and keeps
 * only a pointer to the units. Copies allocate their own block, moves hand the pointer over, and
 * length and release both step back to the block's start.
 */
#include "platform/Bstr.h"

#include <cstring>
#include <new>

namespace {

// The length prefix is 4 bytes, as in the automation layout; the units start
// right after it, so the allocation keeps them 2-byte aligned.
constexpr size_t kPrefix = sizeof(uint32_t);
// Keeps prefix, units and terminator together within 32 bits, so the byte count cannot overflow.
constexpr size_t kMaxUnits = (UINT32_MAX - kPrefix - 2) / 2;

char16_t* AllocUnits(const char16_t* units, size_t n) {
  if (n > kMaxUnits) throw std::bad_alloc();
  // Two units take 4 + 4 + 2 = 10 bytes, and the prefix stores 4.
  auto* raw = static_cast<char*>(::operator new(kPrefix + n * 2 + 2));
  uint32_t bytes = static_cast<uint32_t>(n * 2);
  std::memcpy(raw, &bytes, kPrefix);
  auto* data = reinterpret_cast<char16_t*>(raw + kPrefix);
  if (units) std::memcpy(data, units, n * 2);
  else std::memset(data, 0, n * 2);
  data[n] = 0;
  return data;
}

}  // namespace

Bstr::Bstr(const char16_t* units, size_t n) : m_units(AllocUnits(units, n)) {}

Bstr Bstr::FromText(const char16_t* text) {
  if (!text) return Bstr();
  size_t n = 0;
  while (text[n]) ++n;
  return Bstr(text, n);
}

Bstr::Bstr(const Bstr& other) : m_units(other.m_units ? AllocUnits(other.m_units, other.Length()) : nullptr) {}

Bstr& Bstr::operator=(const Bstr& other) {
  if (this != &other) {
    // Allocated before the old block is freed, so a throw leaves this string unchanged.
    char16_t* units = other.m_units ? AllocUnits(other.m_units, other.Length()) : nullptr;
    Free();
    m_units = units;
  }
  return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) {
    Free();
    m_units = other.m_units;
    other.m_units = nullptr;
  }
  return *this;
}

size_t Bstr::Length() const noexcept {
  if (!m_units) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(m_units) - kPrefix, kPrefix);
  return bytes / 2;
}

void Bstr::Free() noexcept {
  FreeRaw(m_units);
  m_units = nullptr;
}

void Bstr::FreeRaw(char16_t* units) noexcept {
  // Only pointers made by AllocUnits fit here, since the block starts 4 bytes earlier.
  if (units) ::operator delete(reinterpret_cast<char*>(units) - kPrefix);
}
