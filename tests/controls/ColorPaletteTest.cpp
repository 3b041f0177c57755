// The colour palette and the colour picker: item values and selection by
// value, the geometry and hit test, the keyboard table with its wraps; then
// the windows driven with the mouse and the keys: a generated document of
// 10,000 objects whose used colours the palette lists (against a count the
// test keeps), a choice, a click outside that cancels, linked palettes that
// do not echo for ever, "More Colors..." with the stored custom colours, and
// screenshots in English and Hebrew.

#include "controls/ColorPalette.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/ColorPicker.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/settings/Profile.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/UsedColors.h"
#include "support/FakeLanguagePack.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

// Checks the palette first as plain state, then as live windows. The state maps item numbers to
// colours, rectangles and key steps: 1 to 5 are the special rows, 6 to 21 the swatches, and 22
// onwards the used colours. The window tests share a fixture that supplies the active document
// through a callback, records the palette's events on the parent panel and sends real mouse and
// key input. Used colours are held in one shared list, so it is reset around each test, and the
// document must be in place before a palette opens.
std::vector<uint32_t> PaletteUsed(int n) {
  std::vector<uint32_t> used;
  for (int i = 0; i < n; ++i) used.push_back(static_cast<uint32_t>(0x102030 + i * 0x030201));
  return used;
}

// The state keeps a pointer to the vector, not a copy, so the caller's vector must outlive it; a
// temporary would leave the pointer dangling.
ColorPaletteState StateWith(const std::vector<uint32_t>& used, uint32_t options) {
  ColorPaletteState state;
  state.used = &used;
  state.options = options;
  return state;
}

}  // namespace

TEST(ColorPaletteModel, ItemValuesAndSelectionByValue) {
  const std::vector<uint32_t> used = {0x123456, 0xFF, 0xABCDEF};
  ColorPaletteState state = StateWith(used, 0);
  state.automatic = 0x00FF00;
  state.custom = 0x654321;
  // Value and displayed colour differ for item 1 alone: it stands for 0, no colour of its own, but
  // is painted in the automatic colour. Item 25 lies past the three used colours and gives the
  // same value as item 0.
  struct Value {
    int32_t item;
    uint32_t value, displayed;
  } values[] = {
      {0, 0x1000000, 0x1000000}, {1, 0, 0x00FF00},   {2, 0x654321, 0x654321}, {3, 0x654321, 0x654321},
      {4, 0x1000000, 0x1000000}, {5, 0xFFFFFFFF, 0xFFFFFFFF}, {6, 0x2000000, 0x2000000}, {21, 0xFFFFFF, 0xFFFFFF},
      {22, 0x123456, 0x123456},  {24, 0xABCDEF, 0xABCDEF},    {25, 0x1000000, 0x1000000},
  };
  for (const Value& v : values) {
    EXPECT_EQ(state.ItemValue(v.item), v.value) << v.item;
    EXPECT_EQ(state.DisplayedValue(v.item), v.displayed) << v.item;
  }

  // Selecting the value of a hidden special row also switches that row on, which shownRow checks.
  // High bits do not hinder a match: 0x4FFFFFF finds the white swatch, item 21. A colour found
  // nowhere, such as 0x777777, becomes the custom colour.
  struct Select {
    uint32_t value;
    int32_t item;
    uint32_t shownRow;
  } selects[] = {
      {0, 1, kPaletteShowAutomatic},
      {0x1000000, 4, kPaletteShowTransparent},
      {0xFFFFFFFF, 5, kPaletteShowRestore},
      // A swatch wins over the custom item and over an equal used colour.
      {0xFF, 18, 0},
      {0x2000000, 6, 0},
      {0x4FFFFFF, 21, 0},
      {0xABCDEF, 24, 0},
      {0x777777, 2, 0},
  };
  for (const Select& s : selects) {
    // Selecting may change the options and the custom colour, so each case needs a state of its
    // own.
    ColorPaletteState fresh = StateWith(used, 0);
    EXPECT_EQ(fresh.SelectValue(s.value), s.item) << std::hex << s.value;
    EXPECT_EQ(fresh.selected, s.item);
    if (s.shownRow) {
      EXPECT_TRUE(fresh.options & s.shownRow) << std::hex << s.value;
    }
    if (s.item == 2) {
      EXPECT_EQ(fresh.custom, s.value);
    }
  }
}

TEST(ColorPaletteModel, GeometryAndHitTest) {
  // Window sizes: automatic row, more row, transparent and restore rows.
  struct Size {
    int used;
    uint32_t options;
    int32_t height;
  } sizes[] = {
      {0, 0, 66},
      {0, kPaletteShowAutomatic, 96},
      {1, 0, 84},
      {8, kPaletteShowAutomatic, 114},
      {9, kPaletteShowAutomatic | kPaletteShowTransparent | kPaletteShowRestore, 168},
      {32, kPaletteHideMore, 120},
  };
  // The heights add up from fixed parts: 42 for the swatches, 18 for each started row of eight
  // used colours, 30 for Automatic, 18 each for More, Transparent and Restore, and 6 at the end.
  // Nine used colours with every row shown give 42 + 36 + 30 + 54 + 6 = 168.
  for (const Size& s : sizes) {
    const std::vector<uint32_t> used = PaletteUsed(s.used);
    const ColorPaletteState state = StateWith(used, s.options);
    EXPECT_EQ(state.WindowSize().cy, s.height) << s.used << " " << std::hex << s.options;
    EXPECT_EQ(state.WindowSize().cx, 153);
    // The extra size counts on both sides: 153 + 2 * 2 = 157.
    EXPECT_EQ(state.WindowSize(SIZE{2, 2}).cx, 157);
  }

  const std::vector<uint32_t> used = PaletteUsed(3);
  ColorPaletteState state = StateWith(used, kPaletteShowAutomatic | kPaletteShowRestore);
  const SIZE client = state.WindowSize();
  EXPECT_EQ(state.GridRect().top, 30);
  EXPECT_EQ(state.GridRect().bottom, 30 + 18 + 42);
  const RECT swatch9 = state.ItemRect(15);  // column 1 of row 1
  // Cells are 18 apart inside a margin of 3, and the first swatch is item 6. Item 15 is therefore
  // cell 9: row 1, column 1.
  EXPECT_EQ(swatch9.left, 3 + 18);
  EXPECT_EQ(swatch9.top, 30 + 3 + 18);
  const RECT firstUsed = state.ItemRect(22);
  EXPECT_EQ(firstUsed.top, 30 + 3 + 36);
  EXPECT_EQ(state.ItemRect(4).right, 0) << "a hidden row has no rectangle";
  const RECT restore = state.ItemRect(5);
  EXPECT_EQ(restore.top, 90 + 18) << "Restore follows More when Transparent is hidden";
  // Point (22, 70) falls in column 1 of the third row, cell 17, so item 23. Point (60, 70) in the
  // same row would be item 25, but three used colours end at 24, so nothing is hit. The row at y
  // 95 is shared: its left part is the custom colour, the rest is More.
  struct Hit {
    POINT p;
    int32_t item;
  } hits[] = {
      {{-1, 40}, 0},         {{10, 10}, 1},        {{4, 34}, 6},         {{146, 34}, 13},
      {{4, 52}, 14},         {{22, 70}, 23},       {{60, 70}, 0},        {{150, 40}, 0},
      {{5, 95}, 2},          {{60, 95}, 3},        {{60, 115}, 5},       {{60, 130}, 0},
      {{200, 10}, 0},
  };
  for (const Hit& h : hits) EXPECT_EQ(state.HitTest(h.p, client), h.item) << h.p.x << "," << h.p.y;
  state.options = kPaletteHideMore;
  // With Automatic hidden and one row of used colours the grid ends at 60, so y 64 is where the
  // More row would otherwise begin.
  EXPECT_EQ(state.HitTest(POINT{5, 64}, state.WindowSize()), 0) << "no custom item without More";
  EXPECT_EQ(state.HitTest(POINT{5, 5}, state.WindowSize()), 6) << "without Automatic the grid starts at the top";
}

TEST(ColorPaletteModel, KeyboardTableWithItsWraps) {
  const std::vector<uint32_t> none;
  const ColorPaletteState all = StateWith(none, kPaletteShowAutomatic | kPaletteShowTransparent | kPaletteShowRestore);
  // Left and Right walk one ring: 6 to 21, then 2, 3, 4, 1 and back to 6. Up and Down move by
  // eight cells, so 9 goes down to 17; leaving the grid at the bottom leads to 2, leaving it at
  // the top leads to 1. From 0, nothing selected, both Right and Down start at 1.
  struct Step {
    int32_t from;
    int key;
    int32_t to;
  } steps[] = {
      {9, WXK_HOME, 6},   {9, WXK_END, 21},   {1, WXK_LEFT, 4},   {2, WXK_LEFT, 21},  {3, WXK_LEFT, 2},
      {4, WXK_LEFT, 3},   {6, WXK_LEFT, 1},   {10, WXK_LEFT, 9},  {15, WXK_UP, 7},    {8, WXK_UP, 1},
      {2, WXK_UP, 14},    {1, WXK_UP, 4},     {21, WXK_RIGHT, 2}, {2, WXK_RIGHT, 3},  {3, WXK_RIGHT, 4},
      {4, WXK_RIGHT, 1},  {1, WXK_RIGHT, 6},  {5, WXK_RIGHT, 6},  {0, WXK_RIGHT, 1},  {9, WXK_DOWN, 17},
      {17, WXK_DOWN, 2},  {1, WXK_DOWN, 6},   {0, WXK_DOWN, 1},
  };
  for (const Step& s : steps) EXPECT_EQ(all.NextItemForKey(s.from, s.key), s.to) << s.from << " key " << s.key;

  // Hidden rows are passed over by the same key; used colours are reached
  // and the walk wraps after the last of them.
  const std::vector<uint32_t> used = PaletteUsed(3);
  const ColorPaletteState plain = StateWith(used, 0);
  EXPECT_EQ(plain.NextItemForKey(3, WXK_RIGHT), 6) << "4 and 1 hidden";
  EXPECT_EQ(plain.NextItemForKey(6, WXK_LEFT), 3) << "1, then 4 hidden";
  EXPECT_EQ(plain.NextItemForKey(21, WXK_RIGHT), 22);
  EXPECT_EQ(plain.NextItemForKey(24, WXK_RIGHT), 2);
  // Used colours continue the grid's columns: 14 + 8 = 22 exists, while 17 + 8 = 25 is past the
  // last used colour, so that walk goes on to item 2.
  EXPECT_EQ(plain.NextItemForKey(14, WXK_DOWN), 22);
  EXPECT_EQ(plain.NextItemForKey(17, WXK_DOWN), 2);
  EXPECT_EQ(plain.NextItemForKey(9, WXK_UP), 3) << "Up from the first row: 1 and then 4 hidden";
  // A key outside the table returns the item it came from.
  EXPECT_EQ(plain.NextItemForKey(9, 'A'), 9);
}

// ---------------------------------------------------------------------------
// Windows

namespace {

// The document the palette collects its colours from. The source callback takes no arguments, so a
// test hands the document over here and clears the pointer again before the document dies; null
// means no document.
CGlobal* g_paletteDocument = nullptr;
CGlobal* PaletteDocument() { return g_paletteDocument; }

// The red part sits in the lowest byte, while the text puts red first: 0x0A1420 becomes "#20140A".
std::string PaletteColourText(ColorValue c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return text;
}

// The colour of a field: 50 colours, the lower ones far more often.
ColorValue FieldColour(int n) {
  // For n = 10 this is 14 + 3 = 17. The large document takes 13 colours in each of 1667 rounds, so
  // n stays below 21671 and its square still fits a 32-bit int.
  const int k = (n * n / 7 + n / 3) % 50;
  return static_cast<ColorValue>(0x0A1420 + k * 0x020305);
}

// Code and value of one event share the same index in the two vectors.
struct RecordedPaletteEvents {
  std::vector<int> codes;
  std::vector<uint32_t> values;
};

class ColorPaletteWindows : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    if (IsSkipped()) return;
    InstallDocumentModel();
    ResetUsedColors();
    // The source is global, so the earlier one is kept and put back in TearDown.
    m_previousSource = SetActiveColorDocumentSource(&PaletteDocument);
    frame = new wxFrame(nullptr, wxID_ANY, "Colours", wxPoint(30, 30), wxSize(480, 420));
    panel = new wxPanel(frame);
    // Command events travel from a control up to its parents, so binding on the panel hears every
    // palette and picker placed on it.
    panel->Bind(EVT_ZQ_COLOR_PALETTE, [this](wxCommandEvent& event) {
      events.codes.push_back(event.GetInt());
      events.values.push_back(static_cast<uint32_t>(event.GetExtraLong()));
    });
    frame->Show();
    frame->Raise();
    PumpEvents(100);
  }
  void TearDown() override {
    // The windows go first, and the events are pumped so that the deletion really happens, before
    // the colour source and the used colours they rely on are taken away.
    if (frame) frame->Destroy();
    PumpEvents(50);
    SetActiveColorDocumentSource(m_previousSource);
    g_paletteDocument = nullptr;
    ResetUsedColors();
    SettingsWindowTest::TearDown();
  }
  // Takes screen coordinates. The pause between move and click lets the window handle the move
  // before the press arrives.
  void ClickAt(wxPoint screen) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    PumpEvents(40);
    sim.MouseClick();
    PumpEvents(120);
  }
  void ClickFace(CColorPicker& picker) { ClickAt(picker.ClientToScreen(wxPoint(20, picker.GetClientSize().y / 2))); }
  // Item rectangles are in the palette's own coordinates, so the centre is converted to the screen
  // before the click.
  void ClickItem(CColorPalette& palette, int32_t item) {
    const RECT r = palette.State().ItemRect(item);
    ClickAt(palette.ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
  }
  // Sends the key to the window with the focus, so a test must focus its picker before the first
  // key.
  void Key(int key) {
    wxUIActionSimulator().Char(key);
    PumpEvents(60);
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  RecordedPaletteEvents events;
  ActiveColorDocumentSource m_previousSource = nullptr;
};

}  // namespace

TEST_F(ColorPaletteWindows, PaletteListsTheUsedColoursOfALargeDocument) {
  auto doc = std::make_unique<CGlobal>();
  std::map<uint32_t, int> counted;  // colour bits → uses, kept by the test
  // Keeps the test's own count beside the program's. 0 and 0x1000000 stand for automatic and
  // transparent, not for real colours, so they are left out; the mask removes any flag bits.
  auto count = [&](ColorValue c) {
    if (c != 0 && c != 0x1000000) ++counted[c & 0xFFFFFF];
  };
  // A new document already has default object colours, which the program counts as well.
  for (int i = 0; i < kObjectColorCount; ++i) count(doc->Colors().Get(i));
  int n = 0;
  int objects = 0;
  // Each round adds six objects of different kinds, so the collection has to read colours from
  // records, properties and direct setters alike. The loop ends at 10,002 objects.
  while (objects < 10000) {
    auto* person = new CIndividual;
    doc->AddToLists(person);
    CObjectColors* record = doc->NewColorRecord();
    for (int q = 8; q < 12; ++q) {
      record->Set(q, FieldColour(n++));
      count(record->Get(q));
    }
    person->SetColors(record);
    auto* family = new CFamily;
    doc->AddToLists(family);
    const ColorValue line = FieldColour(n++), label = FieldColour(n++), fill = FieldColour(n++);
    doc->SetPropertyFromText(*family, Props::Family::kDisplayColor, PaletteColourText(line).c_str());
    doc->SetPropertyFromText(*family, Props::Family::kDisplayColorLabel, PaletteColourText(label).c_str());
    doc->SetPropertyFromText(*family, Props::Family::kDisplayColorLabelFill, PaletteColourText(fill).c_str());
    for (ColorValue c : {line, label, fill}) count(c);
    auto* link = new CPedigreeLink;
    doc->AddToLists(link);
    link->SetColor(FieldColour(n++));
    count(link->GetColor());
    auto* box = new CLabel;
    doc->AddToLists(box);
    const ColorValue text = FieldColour(n++), boxFill = FieldColour(n++), border = FieldColour(n++);
    doc->SetPropertyFromText(*box, Props::TextBox::kDisplayColorText, PaletteColourText(text).c_str());
    doc->SetPropertyFromText(*box, Props::TextBox::kDisplayColorFill, PaletteColourText(boxFill).c_str());
    doc->SetPropertyFromText(*box, Props::TextBox::kDisplayColorBorder, PaletteColourText(border).c_str());
    for (ColorValue c : {text, boxFill, border}) count(c);
    auto* shape = new CShape;
    doc->AddToLists(shape);
    shape->SetLineColor(FieldColour(n++));
    shape->SetFillColor(0xFFFFFF);  // a swatch: never listed
    count(shape->GetLineColor());
    count(0xFFFFFF);
    auto* social = new CSocialRelationship;
    doc->AddToLists(social);
    const ColorValue socialLine = FieldColour(n++);
    doc->SetPropertyFromText(*social, Props::SocialRelationship::kDisplayColorLine, PaletteColourText(socialLine).c_str());
    count(socialLine);
    objects += 6;
  }
  ASSERT_GE(doc->DrawnObjects().GetCount(), 10000);
  // Published when the document is complete; the list is collected from it when the picker opens.
  g_paletteDocument = doc.get();

  // The expected list: no swatch, larger counts first, 32 at most.
  std::vector<std::pair<int, uint32_t>> ranked;
  for (const auto& [bits, uses] : counted) {
    bool swatch = false;
    for (ColorValue s : kPaletteSwatches) swatch = swatch || (s & 0xFFFFFF) == bits;
    if (!swatch) ranked.emplace_back(uses, bits);
  }
  // Sorted by count alone, so colours with equal counts stand in no fixed order. The check below
  // therefore compares the count at each rank, not the colour itself.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ASSERT_GT(ranked.size(), 32u) << "the document must use more colours than the palette lists";

  auto* picker = new CColorPicker(panel, 7001, 0, wxPoint(10, 10), wxSize(120, 26));
  PumpEvents(50);
  ClickFace(*picker);
  ASSERT_TRUE(picker->IsPaletteOpen());
  ASSERT_TRUE(picker->PopupWindow()->IsShown());
  CColorPalette& palette = picker->Palette();
  const std::vector<ColorValue>& listed = GetUsedColorList();
  ASSERT_EQ(listed.size(), 32u);
  for (size_t i = 0; i < listed.size(); ++i) {
    // A listed colour the test never counted would give 0 here and fail against its rank.
    EXPECT_EQ(counted[listed[i] & 0xFFFFFF], ranked[i].first) << "rank " << i << " colour " << std::hex << listed[i];
  }
  // The 33rd most used colour is left out unless it ties with the 32nd.
  if (ranked[32].first < ranked[31].first) {
    EXPECT_EQ(std::find(listed.begin(), listed.end(), ranked[32].second), listed.end());
  }
  EXPECT_EQ(palette.GetSize().y, 72 + 48 + 18) << "four rows of used colours";
  // Marks the tenth used colour as hot, so that the screenshot shows the highlight.
  palette.State().hot = 22 + 9;
  palette.Refresh();
  PumpEvents(60);
  EXPECT_FALSE(testsupport::SaveScreenshot(*picker->PopupWindow(), "colorpalette-used-english").empty());

  // A used colour chosen with the mouse.
  ClickItem(palette, 22 + 5);
  EXPECT_FALSE(picker->IsPaletteOpen());
  EXPECT_EQ(GetColorPaletteValue(picker), listed[5]);
  // A choice sends one 7705 with the chosen colour as its value; opening the palette sends
  // nothing.
  ASSERT_EQ(events.codes, std::vector<int>{7705});
  EXPECT_EQ(events.values.back(), listed[5]);

  // A click outside cancels and keeps the value.
  ClickFace(*picker);
  ASSERT_TRUE(picker->IsPaletteOpen());
  ClickAt(frame->ClientToScreen(wxPoint(400, 350)));
  EXPECT_FALSE(picker->IsPaletteOpen());
  EXPECT_FALSE(picker->PopupWindow()->IsShown());
  // Closing without a choice sends 7706, and the value stays what it was.
  EXPECT_EQ(events.codes, (std::vector<int>{7705, 7706}));
  EXPECT_EQ(GetColorPaletteValue(picker), listed[5]);

  // The same document: the list is not collected again; the picker's end
  // forgets it. A choice among the used colours survives a new list.
  EXPECT_FALSE(RefreshUsedColors(doc.get()));
  const uint32_t chosen = listed[5];
  // Emptying the list while a used colour is selected shows that the picker keeps the colour
  // itself and not just its place in the list.
  ResetUsedColors();
  EXPECT_EQ(GetColorPaletteValue(picker), chosen);
  ClickFace(*picker);
  EXPECT_EQ(picker->Palette().State().selected, 22 + 5) << "the same colour's cell in the list made again";
  picker->CloseDropDown(false);
  // With no document the new list cannot contain the colour, so the selection has to move to the
  // custom item while the value stays.
  g_paletteDocument = nullptr;
  ResetUsedColors();
  picker->OpenDropDown();
  ASSERT_TRUE(picker->IsPaletteOpen());
  EXPECT_EQ(picker->Palette().State().selected, kPaletteItemCustom) << "no longer listed: the custom colour";
  EXPECT_EQ(GetColorPaletteValue(picker), chosen);
  picker->CloseDropDown(false);
  picker->Destroy();
  PumpEvents(20);
  EXPECT_TRUE(GetUsedColorList().empty());
}

TEST_F(ColorPaletteWindows, KeysWalkThePaletteAndEnterChooses) {
  auto* picker = new CColorPicker(panel, 7002, 0, wxPoint(10, 10), wxSize(120, 26));
  SetColorPaletteOptions(picker, kPaletteShowAutomatic, 0x0000FF);
  // Value 0 selects the automatic row, item 1, which fixes where the key walk begins.
  SelectColorPaletteValue(picker, 0);
  picker->SetFocus();
  PumpEvents(60);
  // The first Down on a closed picker opens the palette without moving the hot item.
  Key(WXK_DOWN);
  ASSERT_TRUE(picker->IsPaletteOpen());
  CColorPalette& palette = picker->Palette();
  EXPECT_EQ(palette.State().hot, 1) << "the walk starts on the selection";
  Key(WXK_RIGHT);
  EXPECT_EQ(palette.State().hot, 6);
  // From 6, Down leads to 14 in the second swatch row, and Down again leaves the grid for item 2.
  Key(WXK_DOWN);
  Key(WXK_DOWN);
  EXPECT_EQ(palette.State().hot, 2) << "below the last row: the custom colour";
  Key(WXK_END);
  Key(WXK_RIGHT);
  EXPECT_EQ(palette.State().hot, 2) << "after item 21 the walk wraps to 2";
  // Home goes to 6 and two steps right reach 8, the swatch whose value 0x8000 Enter then stores.
  Key(WXK_HOME);
  Key(WXK_RIGHT);
  Key(WXK_RIGHT);
  EXPECT_EQ(palette.State().hot, 8);
  Key(WXK_RETURN);
  EXPECT_FALSE(picker->IsPaletteOpen());
  EXPECT_EQ(GetColorPaletteValue(picker), 0x8000u);
  EXPECT_EQ(events.codes, std::vector<int>{7705});

  // Escape cancels.
  Key(WXK_DOWN);
  ASSERT_TRUE(picker->IsPaletteOpen());
  Key(WXK_ESCAPE);
  EXPECT_FALSE(picker->IsPaletteOpen());
  // Escape reports a cancel like an outside click, and the value chosen earlier stays.
  EXPECT_EQ(events.codes, (std::vector<int>{7705, 7706}));
  EXPECT_EQ(GetColorPaletteValue(picker), 0x8000u);
}

TEST_F(ColorPaletteWindows, LinkedPalettesPassChangesOnOnce) {
  auto* a = new CColorPalette(panel, 7011);
  auto* b = new CColorPalette(panel, 7012);
  auto* picker = new CColorPicker(panel, 7013, 0, wxPoint(200, 10), wxSize(120, 26));
  a->Move(10, 10);
  b->Move(10, 200);
  // Linked both ways, and a full list of links takes no more.
  LinkColorPalettes(a, b, picker);
  // The link back makes a circle, so a change that was passed on without a check would run between
  // a and b for ever.
  LinkColorPalettes(b, a, nullptr);
  // The list of a is already full with b and the picker, so this call must change nothing.
  LinkColorPalettes(a, a, nullptr);
  SelectColorPaletteValue(a, 0xFF);
  EXPECT_EQ(b->State().selected, 18);
  EXPECT_EQ(GetColorPaletteValue(picker), 0xFFu);

  // A choice with the mouse reaches the links too.
  PumpEvents(60);
  ClickItem(*b, 22 - 1);  // white
  EXPECT_EQ(GetColorPaletteValue(a), 0xFFFFFFu);
  EXPECT_EQ(GetColorPaletteValue(picker), 0xFFFFFFu);
  // One event for the whole test so far: selecting by code sends none, and palettes changed
  // through a link stay silent too.
  EXPECT_EQ(events.codes, std::vector<int>{7705});

  // A release away from the press restores the selection.
  const RECT from = b->State().ItemRect(6), to = b->State().ItemRect(9);
  wxUIActionSimulator sim;
  // Pressed on item 6 and released on item 9, each five pixels inside its cell, with pumping
  // between the steps so that the palette sees press, move and release separately.
  sim.MouseMove(b->ClientToScreen(wxPoint(from.left + 5, from.top + 5)));
  PumpEvents(30);
  sim.MouseDown();
  PumpEvents(30);
  sim.MouseMove(b->ClientToScreen(wxPoint(to.left + 5, to.top + 5)));
  PumpEvents(30);
  sim.MouseUp();
  PumpEvents(60);
  EXPECT_EQ(GetColorPaletteValue(b), 0xFFFFFFu);
  // The abandoned press sends neither a choice nor a cancel.
  EXPECT_EQ(events.codes.size(), 1u);

  // The dialogs' hooks: link, and "set" gives the automatic colour.
  GetDialogHooks().setColor(*picker, 0x00FF00);
  EXPECT_EQ(picker->Palette().State().automatic, 0x00FF00u);
  SelectColorPaletteValue(picker, 0);
  // Value 0 remains "automatic", so the colour shown follows the automatic colour the hook has
  // just set.
  EXPECT_EQ(picker->Palette().State().DisplayedValue(picker->Palette().State().selected), 0x00FF00u);
  EXPECT_EQ(a->State().selected, 21) << "a is not linked from the picker";
}

namespace {
uint32_t g_dialogStart = 0;
int g_dialogCalls = 0;
// Plays a dialog answered with black and one changed custom colour. It notes the colour it was
// opened with, so the test can check the starting value.
bool ChooseBlackAndOneCustom(wxWindow*, uint32_t& colour, std::array<uint32_t, 16>& custom) {
  ++g_dialogCalls;
  g_dialogStart = colour;
  colour = 0;
  custom[3] = 0x0A0B0C;
  return true;
}
// Chooses a colour but leaves the custom colours alone, the case in which nothing may be written
// to the profile.
bool ChooseTealUnchanged(wxWindow*, uint32_t& colour, std::array<uint32_t, 16>&) {
  ++g_dialogCalls;
  colour = 0x808000 + 1;
  return true;
}
// Returns false as a cancelled dialog does and touches neither argument.
bool CancelDialog(wxWindow*, uint32_t&, std::array<uint32_t, 16>&) {
  ++g_dialogCalls;
  return false;
}
}  // namespace

TEST_F(ColorPaletteWindows, MoreColorsStoresExplicitBlackAndTheCustomColours) {
  auto* palette = new CColorPalette(panel, 7021);
  palette->Move(10, 10);
  palette->SetColorOptions(kPaletteShowAutomatic, 0x00C0FF);
  PumpEvents(60);
  g_dialogCalls = 0;

  const ColorDialogRunner previous = SetColorDialogRunner(&ChooseBlackAndOneCustom);
  ClickItem(*palette, kPaletteItemMore);
  EXPECT_EQ(g_dialogCalls, 1);
  EXPECT_EQ(g_dialogStart, 0x00C0FFu) << "no value yet: the automatic colour";
  // A plain 0 would mean the automatic colour, so black chosen in the dialog is kept as 0x2000000,
  // the value of the black swatch.
  EXPECT_EQ(palette->GetColorValue(), 0x2000000u) << "black from the dialog is black chosen on purpose";
  EXPECT_EQ(palette->State().selected, kPaletteItemCustom);
  EXPECT_EQ(events.codes, std::vector<int>{7705});
  // Sixteen custom colours of four bytes each. Entry 3 starts at byte 12 with its lowest byte
  // first, so 0x0A0B0C is stored as 0C 0B 0A 00.
  uint8_t bytes[64] = {};
  ASSERT_TRUE(GetProfileBinary(kProfileSettings, "CustomColors", bytes, 64));
  EXPECT_EQ(bytes[12], 0x0C);
  EXPECT_EQ(bytes[13], 0x0B);
  EXPECT_EQ(bytes[14], 0x0A);
  EXPECT_EQ(bytes[15], 0x00);
  EXPECT_EQ(bytes[0], 0xFF) << "untouched custom colours are white";
  EXPECT_EQ(ReadCustomColors()[3], 0x0A0B0Cu);

  // Unchanged custom colours are not written again; the colour joins the
  // used colours.
  WriteProfileBinary(kProfileSettings, "CustomColors", bytes, 63);
  EXPECT_EQ(ReadCustomColors()[3], 0xFFFFFFu) << "a value of another size is not ours";
  SetColorDialogRunner(&ChooseTealUnchanged);
  ClickItem(*palette, kPaletteItemMore);
  uint8_t after[64];
  // The 63-byte value written above serves as a marker: a new write would have made the entry 64
  // bytes long again, and this read would succeed.
  EXPECT_FALSE(GetProfileBinary(kProfileSettings, "CustomColors", after, 64));
  EXPECT_EQ(palette->GetColorValue(), 0x808001u);
  EXPECT_NE(std::find(GetUsedColorList().begin(), GetUsedColorList().end(), 0x808001u), GetUsedColorList().end());

  // Cancelled: the owner hears 7706 and the value stays.
  SetColorDialogRunner(&CancelDialog);
  ClickItem(*palette, kPaletteItemMore);
  // Two choices, then one cancel; the cancelled dialog adds 7706 and no further choice.
  EXPECT_EQ(events.codes, (std::vector<int>{7705, 7705, 7706}));
  EXPECT_EQ(palette->GetColorValue(), 0x808001u);
  // The runner is global, so the earlier one is put back for the tests that follow.
  SetColorDialogRunner(previous);
}

TEST_F(ColorPaletteWindows, ScreenshotsInEnglishAndHebrew) {
  // Static because the palettes keep a pointer to it and are destroyed in TearDown, after the
  // test's own variables are gone.
  static std::vector<uint32_t> used = {0x3366CC, 0x99CC33, 0xCC6699, 0x336699, 0x669933, 0xFFCC99, 0x996633,
                                       0x6633CC, 0x33CCCC, 0xCC3333, 0x999966};
  auto* picker = new CColorPicker(panel, 7031, 0, wxPoint(10, 10), wxSize(140, 26));
  auto* automatic = new CColorPicker(panel, 7032, 0, wxPoint(160, 10), wxSize(140, 26));
  SetColorPaletteOptions(automatic, kPaletteShowAutomatic | kPaletteShowTransparent | kPaletteShowRestore, 0xFFFFFFFF);
  SelectColorPaletteValue(automatic, 0);
  SelectColorPaletteValue(picker, 0x3366CC);
  CColorPalette& palette = picker->Palette();
  SetColorPaletteOptions(picker, kPaletteShowAutomatic | kPaletteShowTransparent | kPaletteShowRestore, 0x00AA00);
  PumpEvents(60);
  ClickFace(*picker);
  ASSERT_TRUE(picker->IsPaletteOpen());
  // A fixed list replaces the collected one so that the picture does not depend on a document.
  // Eleven colours need two rows, so the palette is measured again and the popup resized to match.
  palette.State().used = &used;
  palette.Measure();
  picker->PopupWindow()->SetClientSize(palette.GetSize());
  palette.State().SelectValue(0x3366CC);
  palette.State().hot = 9;
  palette.Refresh();
  PumpEvents(80);
  EXPECT_EQ(palette.State().selected, 22);
  EXPECT_FALSE(testsupport::SaveScreenshot(*picker->PopupWindow(), "colorpalette-english").empty());
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "colorpicker-english").empty());
  Key(WXK_ESCAPE);
  ASSERT_FALSE(picker->IsPaletteOpen());

  testsupport::FakeLanguagePack hebrew;
  hebrew.texts = {{"Messages|txtColorAutomatic", "\xD7\x90\xD7\x95\xD7\x98\xD7\x95\xD7\x9E\xD7\x98\xD7\x99"},
                  {"Messages|txtColorMore", "\xD7\xA6\xD7\x91\xD7\xA2\xD7\x99\xD7\x9D \xD7\xA0\xD7\x95\xD7\xA1\xD7\xA4\xD7\x99\xD7\x9D..."},
                  {"Messages|txtColorTransparent", "\xD7\xA9\xD7\xA7\xD7\x95\xD7\xA3 / \xD7\x9C\xD7\x9C\xD7\x90 \xD7\xA6\xD7\x91\xD7\xA2"},
                  {"Messages|txtColorRestore", "\xD7\xA9\xD7\x97\xD7\x96\xD7\xA8"}};
  // The English palette goes back to the shared list, so that it no longer depends on the fixed
  // one.
  palette.State().used = &GetUsedColorList();
  // Set before the next picker is made, because that one has to be built right to left from the
  // start.
  SetRightToLeftLayout(true);
  ApplyRtlLayout(*frame);
  automatic->Refresh();
  // Made right to left, as a dialog of the language makes it: the list
  // drops from the face's right edge.
  auto* hebrewPicker = new CColorPicker(panel, 7033, 0, wxPoint(10, 60), wxSize(140, 26));
  CColorPalette& hebrewPalette = hebrewPicker->Palette();
  SetColorPaletteOptions(hebrewPicker, kPaletteShowAutomatic | kPaletteShowTransparent | kPaletteShowRestore, 0x00AA00);
  SelectColorPaletteValue(hebrewPicker, 0x3366CC);
  hebrewPicker->SetFocus();
  PumpEvents(60);
  // Opened with the key instead of a click, so no position on the mirrored face has to be worked
  // out.
  Key(WXK_DOWN);
  ASSERT_TRUE(hebrewPicker->IsPaletteOpen());
  hebrewPalette.State().used = &used;
  hebrewPalette.Measure();
  hebrewPicker->PopupWindow()->SetClientSize(hebrewPalette.GetSize());
  hebrewPalette.State().SelectValue(0x3366CC);
  hebrewPalette.Refresh();
  PumpEvents(80);
  const wxRect face = hebrewPicker->GetScreenRect(), list = hebrewPicker->PopupWindow()->GetScreenRect();
  // In a right-to-left layout the list lines up with the face on the right; equal right edges show
  // this whatever the widths are.
  EXPECT_EQ(list.GetRight(), face.GetRight()) << "face " << face.x << "+" << face.width << ", list " << list.x << "+"
                                              << list.width << ", frame " << frame->GetScreenRect().x;
  EXPECT_FALSE(testsupport::SaveScreenshot(*hebrewPicker->PopupWindow(), "colorpalette-hebrew").empty());
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "colorpicker-hebrew").empty());
  Key(WXK_ESCAPE);
  EXPECT_FALSE(hebrewPicker->IsPaletteOpen());
  hebrewPalette.State().used = &GetUsedColorList();
  // The direction is a global setting and would otherwise mirror the windows of later tests.
  SetRightToLeftLayout(false);
}
