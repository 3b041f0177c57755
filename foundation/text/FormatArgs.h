#pragma once
// The typed argument of the program's formatters. The design's formatters
// read their arguments from a C variable-argument list; here every argument
// carries its kind, so a directive that names another kind is an error that
// the formatter reports instead of reading memory as the wrong type.
//
// Kinds: UTF-16 text, 8-bit text whose reading the directive (or the message
// flags) decides, 8-bit text fixed as Latin-1, UTF-8 or PackedText, signed
// and unsigned integers of any width, real numbers, windows (the "#H"
// directive reads the window's text) and the null argument, which every text
// directive reads as an empty text.
//
// One argument type serves every formatter: the '#'/'%' directive
// formatters, the "{n}" placeholders and the dictionary messages (whose
// flag word chooses how an untagged 8-bit text is read).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/WindowHandle.h"

class FormatArg {
 public:
  enum class Kind : uint8_t { Wide, Narrow, Latin1, Utf8, Packed, Int, UInt, Double, Window, Null };

  FormatArg(std::nullptr_t) : kind_(Kind::Null) {}
  FormatArg(const char16_t* s) : kind_(Kind::Wide), wide_(s) {}
  FormatArg(const std::u16string& s) : kind_(Kind::Wide), wide_(s.c_str()) {}
  FormatArg(const char* s) : kind_(Kind::Narrow), narrow_(s) {}
  FormatArg(const std::string& s) : kind_(Kind::Narrow), narrow_(s.c_str()) {}
  FormatArg(HWND window) : kind_(Kind::Window), window_(window) {}
  template <std::signed_integral T>
  FormatArg(T v) : kind_(Kind::Int), int_(static_cast<int64_t>(v)) {}
  template <std::unsigned_integral T>
  FormatArg(T v) : kind_(Kind::UInt), uint_(static_cast<uint64_t>(v)) {}
  template <std::floating_point T>
  FormatArg(T v) : kind_(Kind::Double), double_(static_cast<double>(v)) {}
  template <class E>
    requires std::is_enum_v<E>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
  // Any other pointer (a byte array, an object) is no formatter argument: it
  // would otherwise turn silently into a boolean.
  template <class T>
  FormatArg(const T*) = delete;

  // 8-bit texts whose form is fixed whatever the directive or flags say.
  static FormatArg Latin1(const char* s) { return FormatArg(Kind::Latin1, s); }
  static FormatArg Utf8(const char* s) { return FormatArg(Kind::Utf8, s); }
  static FormatArg Packed(const char* s) { return FormatArg(Kind::Packed, s); }

  Kind kind() const { return kind_; }
  const char16_t* wide() const { return wide_; }
  const char* narrow() const { return narrow_; }
  int64_t int_value() const { return int_; }
  uint64_t uint_value() const { return uint_; }
  double double_value() const { return double_; }
  HWND window() const { return window_; }

  bool IsInteger() const { return kind_ == Kind::Int || kind_ == Kind::UInt; }
  bool IsText() const { return kind_ <= Kind::Packed || kind_ == Kind::Null; }
  // The integer as a 32-bit word when it lies in the signed or unsigned
  // 32-bit range (the range a 32-bit directive can show); false otherwise.
  bool GetWord32(uint32_t& out) const;
  // A few words for error texts: "UTF-16 text", "number", "window"...
  const char* KindName() const;

  // Appends the argument's text as UTF-16: texts decoded by their form (an
  // untagged 8-bit text by the message kind flags: 0x20 Latin-1, 0x80
  // PackedText, otherwise UTF-8), integers in decimal, real numbers in the
  // shortest form of up to 15 significant digits, windows by their text,
  // null as nothing.
  void AppendTo(std::u16string& out, uint32_t kindFlags) const;

 private:
  FormatArg(Kind k, const char* s) : kind_(k), narrow_(s) {}
  Kind kind_;
  const char16_t* wide_ = nullptr;
  const char* narrow_ = nullptr;
  HWND window_ = nullptr;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double double_ = 0.0;
};

// A view of the arguments of one formatting call.
struct FormatArgs {
  const FormatArg* items = nullptr;
  int count = 0;
  FormatArgs() = default;
  FormatArgs(const FormatArg* p, int n) : items(p), count(n) {}
  template <int N>
  FormatArgs(const FormatArg (&list)[N]) : items(list), count(N) {}

  const FormatArg* At(int i) const { return items && i >= 0 && i < count ? &items[i] : nullptr; }
};
