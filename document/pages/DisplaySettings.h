#pragma once
// How a family tree is drawn and described: name formats, display lines,
// the display font, the reference date for ages, the document's title,
// description and comment, and the document password. Embedded in the
// data object and moved with it through the object archive.
//
// The settings block is 144 bytes stored as one unit. Its layout is fixed
// here, little-endian, so files stay the same on every build:
//   0  display-name format preset (initial 16)
//   1  full-name format preset (initial 37)
//   2  display lines (initial 3)
//   3  zero
//   4  the settings flags (32-bit): 0x10 names, 0x20 dates, 0x40 labels use
//      the program's default font; 0x100000 a first and 0x200000 a second
//      password hash follow in the archive
//   8  zero up to 144; bytes read from a file are kept as they are.
//
// The display font is a shared record of the program's font cache (the
// controls install the cache; without one the settings keep records of
// their own that carry only the name).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "document/base/RuntimeObject.h"
#include "foundation/dates/DateValue.h"

inline constexpr int32_t kTypeDisplaySettings = 116;
inline constexpr int32_t kSettingsBlockSize = 144;

// The shared record of one font.
struct DisplayFont {
  std::string name;  // UTF-8
  void* handle = nullptr;  // the cache's own (a font object of the controls)
};
using DisplayFontRef = std::shared_ptr<const DisplayFont>;

// The program's font cache: the shared record of a font name (UTF-8).
using DisplayFontCache = DisplayFontRef (*)(const char* utf8Name);
DisplayFontCache SetDisplayFontCache(DisplayFontCache cache);
DisplayFontRef AcquireDisplayFont(const char* utf8Name);
// The name of the program's default font (UTF-8); "Sans" until the
// controls install their own.
using DefaultFontNameFunc = const char* (*)();
DefaultFontNameFunc SetDefaultFontNameFunc(DefaultFontNameFunc func);
const char* GetDefaultFontName();

// The password dialog (the controls install it): true when the user gave
// the password that matches one of the hashes present (`which`: 1 the first,
// 2 the second, 3 both). The hint is a PackedText, "" when none.
using PasswordPrompt = bool (*)(const char* documentName, const uint8_t (&hashes)[32], uint32_t which,
                                const char* hint);
PasswordPrompt SetPasswordPrompt(PasswordPrompt prompt);

class DisplaySettings final : public IRuntimeObject {
 public:
  // Flags of the settings block.
  static constexpr uint32_t kNamesUseDefaultFont = 0x10;
  static constexpr uint32_t kDatesUseDefaultFont = 0x20;
  static constexpr uint32_t kLabelsUseDefaultFont = 0x40;
  static constexpr uint32_t kHasPasswordHash = 0x100000;
  static constexpr uint32_t kHasSecondPasswordHash = 0x200000;
  // Items of the document texts.
  enum : int32_t {
    kItemTitle = 0,
    kItemDescription = 1,
    kItemComment = 3,
    kItemNameDisplay = 5,
    kItemPasswordHint = 7,
  };

  DisplaySettings();
  ~DisplaySettings() override;
  int32_t GetTypeCode() const override { return kTypeDisplaySettings; }
  void Serialize(CObjectArchive& archive) override;

  // --- the settings block
  using Block = std::array<uint8_t, kSettingsBlockSize>;
  const Block& GetBlock() const noexcept { return m_block; }
  uint8_t GetDisplayNameFormat() const noexcept { return m_block[0]; }
  void SetDisplayNameFormat(uint8_t preset) noexcept { m_block[0] = preset; }
  uint8_t GetFullNameFormat() const noexcept { return m_block[1]; }
  void SetFullNameFormat(uint8_t preset) noexcept { m_block[1] = preset; }
  uint8_t GetDisplayLines() const noexcept { return m_block[2]; }
  void SetDisplayLines(uint8_t lines) noexcept { m_block[2] = lines; }
  uint32_t GetFlags() const noexcept;
  void SetFlags(uint32_t flags) noexcept;

  // --- texts (PackedText)
  TextBuffer& Texts() noexcept { return m_texts; }
  const char* GetText(int32_t item) const;
  void SetText(int32_t item, const char* packed);
  const char* GetFontName() const;

  // --- the reference date for ages
  const DateValue& GetReferenceDate() const noexcept { return m_referenceDate; }
  void SetReferenceDate(const DateValue& date) noexcept { m_referenceDate = date; }

  // --- the display font
  const DisplayFontRef& GetFont() const noexcept { return m_font; }
  // The shared record of that font (UTF-8 name); the changed flag is set
  // so the next drawing lays out again.
  void SetFont(const char* utf8Name);
  bool HasFontChanged() const noexcept { return m_fontChanged; }
  void ClearFontChanged() noexcept { m_fontChanged = false; }

  // --- password
  // Stores one hash (slot 0 or 1; null clears it) and its flag.
  void SetPasswordHash(int slot, const uint8_t* sixteenBytes);
  bool HasPassword() const noexcept { return (GetFlags() & (kHasPasswordHash | kHasSecondPasswordHash)) != 0; }
  // True without a password; otherwise the password dialog decides (no
  // dialog installed: false, a protected document is not opened unasked).
  bool CheckPassword(const char* documentName) const;

  // --- the two lists (moved out while archives are merged)
  PtrArray& Objects() noexcept { return m_objects; }
  PtrArray& SecondObjects() noexcept { return m_second; }
  using ListPair = std::pair<PtrArray, PtrArray>;
  void DetachLists(ListPair& out);
  void AttachLists(ListPair& in);

 private:
  Block m_block{};
  PtrArray m_objects;
  PtrArray m_second;
  TextBuffer m_fontName;
  TextBuffer m_texts;
  TextBuffer m_extraText;
  PtrArray m_extraList;
  uint8_t m_hashes[32] = {};
  DateValue m_referenceDate;
  DisplayFontRef m_font;
  bool m_fontChanged = false;
};
