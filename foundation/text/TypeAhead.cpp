/*
 * Collects typed characters into one fixed buffer, using a clock tick to decide whether a
 * character continues the text or starts a new one.
 */
#include "foundation/text/TypeAhead.h"

#include <chrono>

uint32_t TypeAhead::Now() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

void TypeAhead::Init() { Init(Now()); }

void TypeAhead::Init(uint32_t nowTick) {
  m_length = 0;
  m_text[0] = 0;
  // May wrap below zero; the unsigned difference in OnChar is still 800.
  m_lastTick = nowTick - (kPauseMs + 1);
}

void TypeAhead::OnChar(char16_t c) { OnChar(c, Now()); }

void TypeAhead::OnChar(char16_t c, uint32_t nowTick) {
  if (c < 32) {
    m_length = 0;
    m_text[0] = 0;
    return;
  }
  // Unsigned difference: right across the wrap of the tick count.
  if (nowTick - m_lastTick > kPauseMs) m_length = 0;
  // A full text drops the character, yet the tick below still moves on.
  if (m_length < kMaxUnits) m_text[m_length++] = c;
  m_text[m_length] = 0;
  m_lastTick = nowTick;
}

TypeAhead& SharedTypeAhead() {
  static TypeAhead typeAhead;
  return typeAhead;
}
