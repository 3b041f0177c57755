#pragma once
// Each 16-bit unit of a zero-terminated wide text XOR one fixed byte, in
// place up to the terminator; applying it twice gives the text back. It
// keeps the stored account password from being read at a glance; it is no
// protection (the settings file itself is private to its user).
inline constexpr char16_t kWideScrambleKey = 0x5A;
inline void ScrambleWide(char16_t* text) noexcept {
  for (; text && *text; ++text) {
    // A unit equal to the key would become the terminator: such units stay.
    if (*text != kWideScrambleKey) *text = static_cast<char16_t>(*text ^ kWideScrambleKey);
  }
}
