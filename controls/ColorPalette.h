#pragma once
// The colour palette ("ColorPalette"): a grid of the 16 fixed swatches and
// the colours the document already uses (most used first), with optional
// rows for "Automatic", "Transparent / No Color" and "Restore", and "More
// Colors..." for the desktop's colour dialog. It is the pop-up of the colour
// picker (controls/ColorPicker.h) and may stand in a dialog by itself.
//
// Items: 0 none, 1 "Automatic", 2 the custom colour, 3 "More Colors...",
// 4 "Transparent / No Color", 5 "Restore", 6-21 the swatches, 22 and up the
// used colours. Values are colour words (objects/lines/ColorValue.h): 0
// automatic, 0x1000000 transparent, 0xFFFFFFFF (-1) restore.
//
// ColorPaletteState is the palette without a window (geometry, hit test,
// values, the keyboard table), so that it can be checked headless; the
// window (CColorPalette) paints it through the drawing device and turns
// mouse and keys into choices. The owner learns of a choice (7705) or a
// cancel (7706) through EVT_ZQ_COLOR_PALETTE. Main thread only.

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

class IDrawDevice;

// Messages of the palette, by the numbers other windows speak in.
inline constexpr uint32_t kMsgColorPaletteSelect = 2356;     // 0x934 select a value
inline constexpr uint32_t kMsgColorPaletteOptions = 7702;    // 0x1E16 options OR-ed in, automatic colour
inline constexpr uint32_t kMsgColorPaletteLink = 7703;       // 0x1E17 link two palettes
inline constexpr uint32_t kMsgColorPaletteGetValue = 7704;   // 0x1E18 the selected item's value
inline constexpr uint32_t kMsgColorPaletteChosen = 7705;     // 0x1E19 to the owner: a colour was chosen
inline constexpr uint32_t kMsgColorPaletteCancelled = 7706;  // 0x1E1A to the owner: cancelled

// Option flags.
enum : uint32_t {
  kPaletteShowAutomatic = 0x100,
  kPaletteShowTransparent = 0x200,
  kPaletteShowRestore = 0x400,
  kPaletteHideMore = 0x800,
  kPaletteOwnedState = 0x1000,
};

// Items.
enum : int32_t {
  kPaletteItemNone = 0,
  kPaletteItemAutomatic = 1,
  kPaletteItemCustom = 2,
  kPaletteItemMore = 3,
  kPaletteItemTransparent = 4,
  kPaletteItemRestore = 5,
  kPaletteItemFirstSwatch = 6,
  kPaletteItemLastSwatch = 21,
  kPaletteItemFirstUsed = 22,
};

inline constexpr uint32_t kPaletteValueTransparent = 0x1000000;
inline constexpr uint32_t kPaletteValueRestore = 0xFFFFFFFF;
inline constexpr int32_t kPaletteCell = 18;
inline constexpr int32_t kPaletteWidth = 153;

class ColorPaletteState {
 public:
  ColorPaletteState();

  uint32_t options = 0;
  uint32_t automatic = 0;  // what "Automatic" stands for
  uint32_t custom = 0;     // the last colour from "More Colors..." or from outside
  int32_t selected = kPaletteItemNone;
  int32_t hot = kPaletteItemNone;
  int32_t pressed = kPaletteItemNone;
  // The used colours shown (the shared list unless a test gives its own).
  const std::vector<uint32_t>* used = nullptr;

  int32_t UsedCount() const;
  uint32_t UsedColour(int32_t index) const;
  uint32_t ItemValue(int32_t item) const;
  uint32_t DisplayedValue(int32_t item) const;
  // The selected item's value. A used colour is kept by value (in custom):
  // the shared list may be rebuilt for another document while a palette
  // still shows its choice, and an index would then name another colour.
  uint32_t SelectedValue() const;
  // Message 2356 without the links: the item that shows the value (the
  // rows of the special values are shown); the new selected item.
  int32_t SelectValue(uint32_t value);
  bool IsItemShown(int32_t item) const;
  int32_t LastItem() const { return kPaletteItemFirstUsed + UsedCount() - 1; }

  // Geometry (client coordinates).
  int32_t GridTop() const;
  int32_t UsedHeight() const;
  RECT GridRect() const;
  // The window's size; a drop-down adds the system edges on each side.
  SIZE WindowSize(SIZE edges = SIZE{0, 0}) const;
  // Empty for a hidden or unknown item.
  RECT ItemRect(int32_t item) const;
  int32_t HitTest(POINT point, SIZE client) const;
  // The keyboard table: the new hot item for a key (wx key code), or h.
  int32_t NextItemForKey(int32_t h, int keyCode) const;
};

// What a palette tells its owner: the event's int is 7705 or 7706, its
// extra long the value.
wxDECLARE_EVENT(EVT_ZQ_COLOR_PALETTE, wxCommandEvent);

// Windows that take the palette messages: the palette and the colour picker.
class IColorPaletteMessages {
 public:
  virtual ~IColorPaletteMessages() = default;
  virtual void SelectColorValue(uint32_t value) = 0;               // 2356
  virtual void SetColorOptions(uint32_t options, uint32_t automatic) = 0;  // 7702
  virtual void LinkColorWindows(wxWindow* a, wxWindow* b) = 0;     // 7703
  virtual uint32_t GetColorValue() const = 0;                      // 7704
};

// The senders (a window that takes no palette messages ignores them; the
// value of such a window is 0x1000000).
void SetColorPaletteOptions(wxWindow* window, uint32_t options, uint32_t automatic);
void SetColorPaletteOptions(wxWindow* window, uint32_t automatic);
void LinkColorPalettes(wxWindow* window, wxWindow* a, wxWindow* b);
void SelectColorPaletteValue(wxWindow* window, uint32_t value);
uint32_t GetColorPaletteValue(wxWindow* window);

// The colour dialog of "More Colors...": the colour to start with and the 16
// custom colours in, the choice and the custom colours out; false when
// cancelled. The desktop's dialog unless a test installs another.
using ColorDialogRunner = bool (*)(wxWindow* parent, uint32_t& colour, std::array<uint32_t, 16>& custom);
ColorDialogRunner SetColorDialogRunner(ColorDialogRunner runner);
// The custom colours of "CustomColors" (16 little-endian COLORREFs); white
// where nothing (or a value of another size) is stored.
std::array<uint32_t, 16> ReadCustomColors();
void WriteCustomColors(const std::array<uint32_t, 16>& colours);

class CColorPalette : public wxWindow, public IColorPaletteMessages {
 public:
  // style: bits 4-7 are the caller's; the owner hears of choices (null: the
  // parent).
  CColorPalette(wxWindow* parent, wxWindowID id, uint32_t style = 0, wxWindow* owner = nullptr);
  ~CColorPalette() override;

  ColorPaletteState& State() noexcept { return m_state; }
  const ColorPaletteState& State() const noexcept { return m_state; }
  void SetOwner(wxWindow* owner) { m_owner = owner; }

  // IColorPaletteMessages
  void SelectColorValue(uint32_t value) override;
  void SetColorOptions(uint32_t options, uint32_t automatic) override;
  void LinkColorWindows(wxWindow* a, wxWindow* b) override;
  uint32_t GetColorValue() const override;

  // Sizes the window to the palette (plus the edges of a drop-down).
  void Measure(SIZE edges = SIZE{0, 0});
  // As a pop-up the palette holds the mouse, so that a press outside it
  // cancels.
  void BeginTracking();
  void EndTracking();

  // The input, as the mouse and the keys give it (client coordinates).
  void MouseMove(POINT point);
  void MouseDown(POINT point);
  void MouseUp(POINT point);
  // True when the key was used (arrows, Home, End, Enter, Space, Escape).
  bool Key(int keyCode);
  // "More Colors...": the colour dialog, then the choice.
  void ChooseMoreColors();

  void Paint(IDrawDevice& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void SetHot(int32_t item);
  void Choose(int32_t item);
  void Notify(uint32_t code, uint32_t value);
  void TellLinks(uint32_t value);
  void RepaintItem(int32_t item);

  ColorPaletteState m_state;
  wxWindow* m_owner = nullptr;
  std::array<wxWeakRef<wxWindow>, 4> m_links;
  bool m_telling = false;
  // A release away from the pressed item puts this selection back.
  int32_t m_selectionBeforePress = kPaletteItemNone;
};

// The "ColorPalette" class's factory in the control registry.
void RegisterColorPaletteControl();
