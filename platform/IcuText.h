#pragma once
// Character properties, case mapping, accent/symbol/width folding and
// locale information over ICU.

#include <cstdint>
#include <string>

// Simple (one code point to one) case mappings: texts keep their length.
uint32_t IcuToLower(uint32_t codePoint);
uint32_t IcuToUpper(uint32_t codePoint);

// Fold flags of IcuFoldText (the program's mapping flags).
enum : uint32_t {
  ICU_FOLD_MARKS = 0x2,       // non-spacing marks removed
  ICU_FOLD_SYMBOLS = 0x4,     // punctuation, symbols and separators removed
  ICU_FOLD_LOWER = 0x100,     // lower-cased
  ICU_FOLD_UPPER = 0x200,     // upper-cased
  ICU_FOLD_WIDTH = 0x20000,   // full- and half-width forms to their normal forms
};
// Appends the folded text (length units, -1 zero-terminated) to out. Marks
// are removed on the canonical decomposition and the rest recomposed, so
// that "é" becomes "e" and Hangul syllables stay whole.
void IcuFoldText(const char16_t* text, int32_t length, uint32_t flags, std::u16string& out);

// Character types of one code point: the first kind (upper, lower, digit,
// space, punctuation, control, blank, hex digit, alpha, defined bits), the
// second kind (bidi class as 1 L, 2 R/AL, 3 EN, 4 ES, 5 ET, 6 AN, 7 CS, 8 B,
// 9 S, 10 WS, 11 ON, 0 other) and the third kind (non-spacing, diacritic,
// vowel mark, symbol, katakana, hiragana, half width, full width, ideograph,
// kashida, alpha).
uint16_t IcuCharType1(uint32_t codePoint);
uint16_t IcuCharType2(uint32_t codePoint);
uint16_t IcuCharType3(uint32_t codePoint);
// 1 for a strong left-to-right character, 2 for a strong right-to-left one
// (classes R and AL), 0 for neutral and weak ones.
int IcuBidiStrength(uint32_t codePoint);

// Locale information of an ICU locale name ("" the process default) for the
// program's LOCALE_* types; false when the type is not known.
bool IcuLocaleInfo(const char* locale, uint32_t type, std::u16string& out);
// The process locale's ICU name ("en_US"...).
std::string IcuDefaultLocale();
