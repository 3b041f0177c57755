#pragma once
// The program's fonts, made once and shared: the dialog font, a cache of
// font families by face name (each with a ladder of eight pixel sizes for
// the zoom levels of the diagram and the text fonts of edit fields derived
// from it), and the active document's choice of fonts for edit fields.
//
// Heights are pixels (the em), as the diagram and the settings count them;
// a font goes to Pango as that many pixels in points at the screen's
// resolution (pixels x 72 / dots per inch). The text font is 8.5 points at the screen's
// resolution: the -11 pixel ladder font on a 96-dpi screen, else
// (h/2 + 8h)/72 pixels with h minus the screen's dots per inch (-14 at 120).
//
// A face's fonts are made when first asked for (on the main thread, where
// wx fonts live); its ladder of drawing fonts (the diagram's device fonts)
// may be read from any thread. Faces are counted references: the last
// Release destroys a face and every font it made.

#include <wx/font.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/drawing/DrawDevice.h"

class wxWindow;

// Start-up (while the main frame is made): the screen's resolution (dpi 0:
// the screen's own), the global face from the setting "FontName" ("Arial"
// when empty) and the dialog font. Again later: the same with a new
// resolution.
void InitFonts(int dpi = 0);

inline constexpr int kFaceLadderSizes = 8;
inline constexpr int kFaceSizeIndexes = 16;

class CFaceFonts {
 public:
  // The ladder's heights (pixels, as negative character heights) and the
  // ladder step of each of the 16 size indexes.
  static int32_t LadderHeight(int step);
  static int SizeIndexToStep(int sizeIndex);

  const std::string& GetFaceName() const { return m_face; }  // UTF-8

  // The ladder font of a size index (0-15; others are held to the range).
  const wxFont& GetFontBySize(int sizeIndex);
  const wxFont& GetUnderlinedFontBySize(int sizeIndex);
  // The same as a font of the drawing device (any thread).
  HFONT GetDrawFontBySize(int sizeIndex) const;
  // The text font and its forms, made on first use.
  const wxFont& GetTextFont();
  const wxFont& GetTextFontItalic();
  const wxFont& GetTextFontUnderlinedItalic();
  const wxFont& GetTextFontUnderlined();
  // The text font's height in pixels (negative, as the settings count it).
  int32_t GetTextFontHeight() const { return m_textHeight; }

  void Retain();
  void Release();
  int RefCount() const { return m_refs.load(); }

 private:
  friend CFaceFonts* GetFaceFonts(const std::string& utf8Face);
  friend void InitFonts(int dpi);
  explicit CFaceFonts(std::string face, int32_t textHeight);
  ~CFaceFonts();
  wxFont Make(int32_t height, bool italic, bool underlined) const;

  std::string m_face;
  int32_t m_textHeight;
  std::atomic<int> m_refs{0};
  std::array<DrawFont, kFaceLadderSizes> m_drawLadder;
  std::array<wxFont, kFaceLadderSizes> m_ladder;
  std::array<wxFont, kFaceLadderSizes> m_underlinedLadder;
  wxFont m_text, m_textItalic, m_textUnderlinedItalic, m_textUnderlined;
};

// The cached face (compared exactly), made when missing, with one more
// reference the caller releases.
CFaceFonts* GetFaceFonts(const std::string& utf8Face);

// Minus the screen's dots per inch, as taken by InitFonts (-96 before).
int32_t GetScreenHeightUnit();
// The text font's height for a screen height unit.
int32_t TextFontHeightFor(int32_t heightUnit);
CFaceFonts* GetGlobalFaceFonts();
const wxFont& GetDialogFont();
const wxFont& GetDialogFontItalic();

// Derived fonts (new fonts; wx counts their references).
wxFont MakeUnderlinedFont(const wxFont& font);
wxFont MakeUnderlinedItalicFont(const wxFont& font);
wxFont MakeBoldFont(const wxFont& font);
wxFont MakeBoldItalicFont(const wxFont& font);
wxFont MakeItalicFont(const wxFont& font);
wxFont MakeStrikeOutFont(const wxFont& font);

// The active document's fonts: its face and its option bits (0x10, 0x20 and
// 0x40: the first, second and edit-field uses take the system font). The
// application sets them when the active document changes (null: none).
inline constexpr uint32_t kDocumentFont1System = 0x10;
inline constexpr uint32_t kDocumentFont2System = 0x20;
inline constexpr uint32_t kDocumentEditFontSystem = 0x40;
void SetActiveDocumentFonts(CFaceFonts* faces, uint32_t optionBits);
// The document's text font, or null with its system-font bit or without a
// document.
const wxFont* GetDocumentFont1();
const wxFont* GetDocumentFont2();
const wxFont* GetDocumentEditFont();
// Its italic form, or the italic dialog font with the system-font bit.
const wxFont* GetDocumentEditFontItalic();
// Gives a control the document's edit font (or its italic form), else the
// dialog font.
void SetEditFont(wxWindow& window, bool italic);

wxFont GetWindowFont(const wxWindow& window);
void SetWindowFont(wxWindow& window, const wxFont& font);

// Installs the fonts into the model's slots: the display-font cache, the
// default font name and the fonts of drawn objects.
void InstallFonts();
