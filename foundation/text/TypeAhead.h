#pragma once
// The type-ahead text of lists and grids: the characters typed in quick
// succession, so that a list can jump to the first item that begins with
// them. A pause of more than 799 ms starts a new text.

#include <cstdint>

class TypeAhead {
 public:
  static constexpr int32_t kMaxUnits = 56;
  static constexpr uint32_t kPauseMs = 799;

  TypeAhead() { Init(); }
  // Empty text; the last key counts as 800 ms ago.
  void Init();
  void Init(uint32_t nowTick);
  // A character below 32 empties the text; otherwise, after a pause of more
  // than 799 ms the text starts anew; the character is appended (nothing
  // beyond 56 units) and the tick stored.
  void OnChar(char16_t c);
  void OnChar(char16_t c, uint32_t nowTick);

  const char16_t* Text() const { return m_text; }
  int32_t Length() const { return m_length; }
  char16_t FirstChar() const { return m_text[0]; }

  // Milliseconds of a monotonic clock, wrapping like a 32-bit tick count.
  static uint32_t Now();

 private:
  char16_t m_text[kMaxUnits + 1] = {};
  int32_t m_length = 0;
  uint32_t m_lastTick = 0;
};

// The type-ahead text shared by all grids (main thread).
TypeAhead& SharedTypeAhead();
