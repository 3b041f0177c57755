/*
 * Finds the picture for a command number and draws the picture strips in memory. MapCommandImage
 * replaces a command by the one whose image it shares, FindCommandImage looks that up in the
 * button tables, and GetCommandImage builds the toolbar's strip on first use and keeps it.
 * LoadToolbarBitmap draws a strip cell by cell, with DrawKnown first and DrawGeneric for the rest.
 * Lookup and drawing take the cell position from the same tables, so the order of a table can be
 * changed without the two drifting apart.
 */
#include "controls/CommandImages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>

#include "document/drawn/BitmapStrip.h"

namespace {

// --- the toolbars' buttons, separators left out (the position is the image)

constexpr uint16_t kBar268[] = {
    4173, 4176, 4177, 57604, 3021, 3022, 3028, 1951, 1950, 971, 705, 706, 703, 704, 701, 40023, 40022, 4153, 4179,
    40049, 40050, 40051, 40052, 40020, 40054, 57632, 40011, 40055, 40041, 3019, 840, 841, 819, 845, 846, 848,
    1088, 970, 967, 1118, 3018, 4021, 1119, 1001, 4156, 4157, 762, 10000, 4025, 823, 1082, 57670, 57664, 1055,
    4240, 3010, 735, 736, 737, 739, 3014, 3015, 3016, 3017, 3034, 1086, 57606, 4168, 1043, 3002, 3032, 1046, 711,
    710, 531, 3044};
constexpr uint16_t kBar128[] = {57600, 57601, 57603, 1044, 57609, 57607, 57635, 57634, 57637, 57643, 57644,
                                811,   812,   816,   815,  817,   818,   814,   824,   836,   835,   837,
                                969,   968,   749,   747,  748,   765,   768,   761,   760,   890};
constexpr uint16_t kBar144[] = {830, 831, 832, 978, 979, 510, 690, 691, 1925, 1926, 1039, 1040, 949, 980, 950, 951,
                                952, 953, 954, 955, 956, 957, 958, 959, 960,  718,  719,  702,  1019, 1190, 501, 977};
constexpr uint16_t kBar145[] = {853, 854, 875, 876, 851, 852, 878, 856, 857, 879, 880, 858, 877, 859, 860, 861,
                                862, 863, 864, 865, 866, 867, 870, 868, 869, 871, 884, 883, 885, 882, 881, 872};
// 760 and 890 also stand in bar 128, which is searched earlier, so a lookup gives them positions
// 30 and 31 there. 759 is found here, at position 2.
constexpr uint16_t kBar265[] = {760, 890, 759};
// The position is not the number less 4200: 4201 is cell 0, 4200 is cell 9 and 4211 is cell 11.
constexpr uint16_t kBar270[] = {4201, 4202, 4203, 4204, 4205, 4206, 4207, 4208, 4209, 4200, 525,
                                4211, 4212, 4213, 4214, 4215, 4216, 4217, 4218, 4219, 4220};
constexpr uint16_t kBar271[] = {935, 936, 930, 931, 932, 933, 790, 791, 792, 796, 793, 794, 795, 797, 798, 771,
                                772, 773, 774, 775, 785, 776, 777, 778, 779, 781, 780, 783, 782, 784, 891, 769};
// 525, 510 and 691 are also in bars 270 and 144, which come first in the search. Their cells here
// are drawn, but FindCommandImage does not return them.
constexpr uint16_t kBar143[] = {1113, 1114, 1200, 1201, 4169, 1202, 1203,  1213, 1214, 1210, 1211,
                                1212, 1204, 1205, 1206, 1207, 1208, 1209,  525,  510,  691,  2039,
                                1016, 1015, 1078, 1112, 1101, 809,  1117, 1079, 40042, 1077};

// The order matters twice: the first bar that holds a command wins the lookup, and a bar's place
// in this list shifts the tile colour in DrawGeneric.
constexpr int32_t kToolbars[] = {268, 128, 144, 145, 265, 270, 271, 143};

// The spans point at static arrays and stay valid. An unknown id gives an empty span, which
// LoadToolbarBitmap reports as failure, so a new bar needs a case here as well as an entry in
// kToolbars.
std::span<const uint16_t> Buttons(int32_t id) {
  switch (id) {
    case 268: return kBar268;
    case 128: return kBar128;
    case 144: return kBar144;
    case 145: return kBar145;
    case 265: return kBar265;
    case 270: return kBar270;
    case 271: return kBar271;
    case 143: return kBar143;
    default: return {};
  }
}

// --- commands that show another command's image

struct ImageMap {
  // Both ends belong to the range; a single command has first equal to last.
  uint32_t first;
  uint32_t last;
  uint32_t image;
};
// Single commands and ranges; searched in order, so the exception 9997
// stands before its range.
constexpr ImageMap kImageMap[] = {
    {502, 507, 501},       {511, 511, 1200},     {512, 512, 1201},     {813, 813, 1201},     {513, 513, 4169},
    {550, 550, 4169},      {31552, 31552, 4169}, {514, 514, 1202},     {515, 515, 1203},     {850, 850, 1203},
    {31553, 31554, 1203},  {516, 516, 1210},     {517, 517, 1211},     {518, 518, 1212},     {519, 519, 1204},
    {4898, 4898, 1204},    {520, 520, 1205},     {521, 521, 1206},     {847, 847, 1206},     {522, 522, 1207},
    {523, 523, 1208},      {524, 524, 1209},     {526, 526, 1213},     {527, 527, 1214},     {528, 528, 761},
    {529, 529, 935},       {530, 530, 841},      {842, 843, 841},      {532, 532, 531},      {750, 751, 735},
    {844, 844, 845},       {849, 849, 10000},    {1038, 1038, 809},    {3035, 3035, 809},    {1045, 1045, 1039},
    {1057, 1057, 4176},    {57616, 57631, 4176}, {3000, 3000, 701},    {3001, 3001, 718},    {3004, 3009, 4177},
    {3100, 3100, 4177},    {3029, 3029, 40054},  {4001, 4001, 40011},  {4003, 4003, 57637},  {40007, 40007, 57637},
    {4029, 4029, 40051},   {4030, 4030, 40052},  {4106, 4106, 40041},  {57642, 57642, 40041}, {4110, 4110, 57634},
    {40001, 40005, 57634}, {4152, 4152, 40023},  {4180, 4180, 823},    {31548, 31548, 57644}, {31549, 31549, 57643},
    {31556, 31556, 977},   {40021, 40021, 1112}, {40053, 40053, 1079}, {40056, 40056, 2039}, {2900, 2900, 57632},
    {3030, 3030, 57632},   {4026, 4026, 57632},  {4178, 4178, 57632},  {4230, 4230, 57632},  {57633, 57633, 57632},
    {400, 499, 57632},     {9997, 9997, 4025},   {9995, 11000, 10000}, {11997, 13000, 830},  {4241, 4400, 4240},
};

// --- drawing the pictures

constexpr uint32_t Argb(uint32_t rgb) { return 0xFF000000u | rgb; }
// The colours used for drawing have alpha 0xFF, while an untouched pixel stays 0 and so has alpha
// 0.
constexpr uint32_t kInk = Argb(0x202020);
constexpr uint32_t kPaper = Argb(0xFFFFFF);

// One picture's area inside a whole strip. Coordinates count from the cell's own top left corner,
// and every shape ends in Set, which drops points outside the cell, so a shape that is too large
// cannot spill into its neighbour. The pixel vector belongs to the caller and must outlive the
// cell at its full size.
class Cell {
 public:
  Cell(std::vector<uint32_t>& pixels, int32_t stride, int32_t left) : m_pixels(pixels), m_stride(stride), m_left(left) {}
  void Set(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= kCommandImageWidth || y >= kCommandImageHeight) return;
    // With a stride of 48 and a left edge of 16, the point (3, 2) is element 2 * 48 + 19 = 115.
    m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_stride) + static_cast<size_t>(m_left + x)] = c;
  }
  // Both corners are included, so (10, 1) to (12, 2) covers six pixels. Reversed corners draw
  // nothing.
  void Fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, uint32_t c) {
    Line(x0, y0, x1, y0, c);
    Line(x0, y1, x1, y1, c);
    Line(x0, y0, x0, y1, c);
    Line(x1, y0, x1, y1, c);
  }
  // The frame comes second because the fill covers the border pixels too.
  void Box(int x0, int y0, int x1, int y1, uint32_t fill, uint32_t edge) {
    Fill(x0, y0, x1, y1, fill);
    Frame(x0, y0, x1, y1, edge);
  }
  // Bresenham's line for any direction, with both ends drawn; equal ends give one pixel. dy is
  // kept negative so that one error term serves both axes. From (0, 0) to (3, 1) the error starts
  // at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
  void Line(int x0, int y0, int x1, int y1, uint32_t c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
      Set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void Disc(int cx, int cy, int r, uint32_t fill, uint32_t edge) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        // Squared distances avoid a root. With radius 3, values up to 4 are filled, 5 to 9 form
        // the edge and larger ones are left alone.
        const int d = x * x + y * y;
        if (d <= r * r) Set(cx + x, cy + y, d > (r - 1) * (r - 1) ? edge : fill);
      }
  }
  // A digit of a 3 x 5 font.
  void Digit(int x, int y, int digit, uint32_t c) {
    static constexpr uint16_t kFont[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                           0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    const uint16_t bits = kFont[digit % 10];
    // The 15 bits run row by row from the top left, which is bit 14, to the bottom right, bit 0.
    // Row 1, column 2 is therefore bit 14 - 5 = 9.
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (bits & (1u << (14 - (row * 3 + col)))) Set(x + col, y + row, c);
  }

 private:
  std::vector<uint32_t>& m_pixels;
  // The width of the whole strip in pixels, not of this cell.
  int32_t m_stride;
  int32_t m_left;
};

void Page(Cell& c) {
  c.Box(3, 1, 12, 14, kPaper, kInk);
  c.Line(9, 1, 12, 4, kInk);
  // Writing 0 makes pixels transparent again. The corner has to be cut after the box is drawn, or
  // the box would fill it in.
  c.Fill(10, 1, 12, 2, 0);
  c.Set(12, 3, 0);
}

void Arrow(Cell& c, bool left, uint32_t colour) {
  // The head is five upright lines, each two pixels taller than the one before: for a left arrow,
  // one pixel at x = 2 up to nine at x = 6. The right arrow mirrors this from x = 13, and the
  // shaft is then added behind it.
  for (int i = 0; i < 5; ++i) c.Line(left ? 2 + i : 13 - i, 7 - i, left ? 2 + i : 13 - i, 7 + i, colour);
  c.Fill(left ? 7 : 3, 5, left ? 13 : 8, 9, colour);
}

// A picture that says what the command does, where one is easy to draw.
bool DrawKnown(Cell& c, uint32_t command) {
  // A false result means that nothing was drawn, so the caller can give the untouched cell to
  // DrawGeneric.
  switch (command) {
    case kCheckMarkCommand:
      for (int i = 0; i < 2; ++i) {
        c.Line(2, 7 + i, 5, 10 + i, Argb(0x1E8C2E));
        c.Line(5, 10 + i, 12, 3 + i, Argb(0x1E8C2E));
      }
      return true;
    case 57600:  // new
      Page(c);
      c.Line(5, 12, 7, 12, Argb(0xE0A000));
      return true;
    case 57601:  // open
      c.Box(1, 4, 14, 13, Argb(0xF2C94C), Argb(0x8A6D1F));
      c.Box(1, 2, 6, 4, Argb(0xF2C94C), Argb(0x8A6D1F));
      return true;
    case 57603:  // save
    case 57604:  // save as
      c.Box(1, 1, 14, 13, Argb(0x2F6FD0), Argb(0x173A70));
      c.Box(4, 1, 11, 6, kPaper, Argb(0x173A70));
      c.Fill(4, 9, 11, 13, Argb(0x173A70));
      // Save as is the save picture with a red stroke, drawn last so that it lies on top.
      if (command == 57604) c.Line(9, 13, 14, 8, Argb(0xE03030));
      return true;
    case 57607:  // print
      c.Box(4, 1, 11, 6, kPaper, kInk);
      c.Box(1, 6, 14, 11, Argb(0x9A9A9A), kInk);
      c.Box(4, 10, 11, 14, kPaper, kInk);
      return true;
    case 57635:  // cut
      c.Line(4, 1, 10, 9, kInk);
      c.Line(11, 1, 5, 9, kInk);
      // The discs follow the blades in order to cover their lower ends.
      c.Disc(4, 11, 3, kPaper, Argb(0xC02020));
      c.Disc(11, 11, 3, kPaper, Argb(0xC02020));
      return true;
    case 57634:  // copy
      c.Box(1, 1, 9, 10, kPaper, kInk);
      // The second sheet overlaps the first and has to be drawn after it to appear in front.
      c.Box(6, 4, 14, 14, kPaper, kInk);
      c.Line(8, 7, 12, 7, Argb(0x2F6FD0));
      c.Line(8, 9, 12, 9, Argb(0x2F6FD0));
      return true;
    case 57637:  // paste
      c.Box(1, 2, 11, 14, Argb(0xB07A3A), Argb(0x5A3A10));
      c.Box(4, 1, 8, 3, Argb(0xC0C0C0), kInk);
      c.Box(6, 6, 14, 14, kPaper, kInk);
      return true;
    case 57643:  // undo
      Arrow(c, true, Argb(0x2F6FD0));
      return true;
    case 57644:  // redo
      Arrow(c, false, Argb(0x2F6FD0));
      return true;
    case 57632:  // delete
      // Three copies of each diagonal, shifted sideways by one pixel, make the cross thicker.
      for (int i = -1; i <= 1; ++i) {
        c.Line(3 + i, 2, 12 + i, 12, Argb(0xD02020));
        c.Line(12 + i, 2, 3 + i, 12, Argb(0xD02020));
      }
      return true;
    case 809:  // properties
      c.Box(2, 1, 13, 14, kPaper, kInk);
      for (int y = 4; y <= 11; y += 3) {
        c.Fill(4, y, 5, y + 1, Argb(0x2F6FD0));
        c.Line(7, y, 11, y, kInk);
      }
      return true;
    case 10000:  // a diagram page
      c.Box(1, 3, 14, 13, kPaper, kInk);
      // Drawn after the box, so the tab replaces part of its upper edge.
      c.Fill(2, 1, 7, 3, Argb(0x4C9A4C));
      c.Box(3, 6, 6, 9, Argb(0x7FB2FF), kInk);
      c.Disc(11, 8, 2, Argb(0xFF9FC0), kInk);
      c.Line(6, 8, 9, 8, kInk);
      return true;
    case 4176:  // a window
      c.Box(1, 2, 14, 13, kPaper, kInk);
      c.Fill(2, 3, 13, 4, Argb(0x2F6FD0));
      return true;
    case 4025:  // a new page
      c.Box(1, 3, 14, 13, kPaper, kInk);
      c.Fill(7, 5, 8, 11, Argb(0x1E8C2E));
      c.Fill(4, 7, 11, 9, Argb(0x1E8C2E));
      return true;
    case 1200:  // the individuals: a man and a woman as the diagram draws them
      c.Box(1, 4, 7, 10, Argb(0x7FB2FF), kInk);
      c.Disc(11, 7, 3, Argb(0xFF9FC0), kInk);
      return true;
    case 1201:  // the families: a couple joined, their child below
      c.Box(1, 1, 5, 5, Argb(0x7FB2FF), kInk);
      c.Disc(12, 3, 2, Argb(0xFF9FC0), kInk);
      c.Line(3, 6, 3, 7, kInk);
      c.Line(12, 6, 12, 7, kInk);
      c.Line(3, 7, 12, 7, kInk);
      c.Line(7, 8, 7, 9, kInk);
      c.Box(5, 10, 9, 14, Argb(0xC8E6C8), kInk);
      return true;
    default:
      break;
  }
  if (command >= 4200 && command <= 4220) {  // bookmarks: a flag with its number
    // Numbers below 4211 get a red flag, those from 4211 a blue one, and 4220 a grey one without a
    // digit. The digit is the last one of the command: 4207 is a red 7, 4217 a blue 7.
    const bool go = command >= 4211;
    const uint32_t flag = command == 4220 ? Argb(0x9A9A9A) : go ? Argb(0x2F6FD0) : Argb(0xD04040);
    c.Line(2, 1, 2, 14, kInk);
    c.Box(3, 1, 13, 8, flag, kInk);
    if (command != 4220) c.Digit(7, 2, static_cast<int>(command % 10), kPaper);
    return true;
  }
  return false;
}

// Any other command: a tile of its toolbar's colour with a shape and colour
// chosen by its position, so that neighbours never look alike.
void DrawGeneric(Cell& c, int32_t toolbar, int32_t index) {
  static constexpr uint32_t kTiles[] = {0xE8EEF8, 0xF4EEDC, 0xE6F2E6, 0xF6E6EE, 0xEEEEEE, 0xFFF4D6, 0xE6F0F4, 0xF0E8F6};
  static constexpr uint32_t kColours[] = {0x2F6FD0, 0xD04040, 0x1E8C2E, 0xC08000, 0x8040C0, 0x008080, 0x606060};
  // An id that is not in the list gives 8, which the remainder below brings back to tile 0, so the
  // index stays in range.
  const int bar = static_cast<int>(std::find(std::begin(kToolbars), std::end(kToolbars), toolbar) - std::begin(kToolbars));
  // 42 shapes and colours on a tile; the next 42 buttons on another tile.
  c.Box(0, 0, 15, 14, Argb(kTiles[(bar + index / 42) % 8]), Argb(0xA0A0A0));
  // The colour changes with each button and the shape after every seven. Index 8 gives colour 1
  // and shape 1; index 50 gives the same pair, but 50 / 42 = 1 moves it to the next tile colour.
  const uint32_t ink = Argb(kColours[index % 7]);
  switch ((index / 7) % 6) {
    case 0: c.Disc(7, 7, 4, ink, kInk); break;
    case 1: c.Box(3, 3, 12, 11, ink, kInk); break;
    case 2:
      // A triangle that widens by one pixel on each side every two rows, from x = 7 to 8 at the
      // top to 3 to 12 at the bottom.
      for (int y = 3; y <= 11; ++y) c.Line(7 - (y - 3) / 2, y, 8 + (y - 3) / 2, y, ink);
      break;
    case 3:
      // A diamond, widest in its middle row at x = 3 to 12 and two pixels wide at both tips.
      for (int y = -4; y <= 4; ++y) c.Line(7 - (4 - std::abs(y)), 7 + y, 8 + (4 - std::abs(y)), 7 + y, ink);
      break;
    case 4:
      c.Fill(6, 2, 9, 12, ink);
      c.Fill(2, 6, 13, 8, ink);
      break;
    default:
      // Four bars on a common base at y = 12, with tops at 9, 7, 6 and 4, so they rise to the
      // right.
      for (int x = 3; x <= 12; x += 3) c.Fill(x, 12 - x / 2 - 2, x + 1, 12, ink);
      break;
  }
}

// Owns the strips by toolbar id. Entries are not removed, so pointers given out by GetCommandImage
// last until the program's statics are destroyed.
struct Strips {
  std::map<int32_t, std::unique_ptr<CBitmapStrip>> byToolbar;
};
// Created on the first call. The map has no lock of its own.
Strips& TheStrips() {
  static Strips strips;
  return strips;
}

}  // namespace

std::span<const int32_t> CommandImageToolbars() { return kToolbars; }

std::span<const uint16_t> ToolbarButtons(int32_t toolbarId) { return Buttons(toolbarId); }

// The replacement is made once and its result is not looked up again. 9997 gives 4025 while 9996
// falls into the later range and gives 10000; a command without an entry, such as 57600, stands
// for itself.
uint32_t MapCommandImage(uint32_t command) {
  // Tested before the table, so all numbers above this limit share the window picture.
  if (command > 65279) return 4176;
  for (const ImageMap& map : kImageMap)
    if (command >= map.first && command <= map.last) return map.image;
  return command;
}

// The outputs are written only on success. Command 519, for example, maps to 1204, which is first
// found in bar 143 at position 12.
bool FindCommandImage(uint32_t command, int32_t& toolbarId, int32_t& index) {
  if (command == 0) return false;
  const uint32_t image = MapCommandImage(command);
  for (int32_t toolbar : kToolbars) {
    const std::span<const uint16_t> buttons = Buttons(toolbar);
    const auto found = std::find(buttons.begin(), buttons.end(), image);
    if (found != buttons.end()) {
      toolbarId = toolbar;
      index = static_cast<int32_t>(found - buttons.begin());
      return true;
    }
  }
  return false;
}

CBitmapStrip* GetCommandImage(uint32_t command, int32_t* index) {
  int32_t toolbar = 0, position = 0;
  if (!FindCommandImage(command, toolbar, position)) return nullptr;
  // A reference to the map's own slot, which is created empty on first access, so filling it below
  // stores the strip for later calls.
  std::unique_ptr<CBitmapStrip>& strip = TheStrips().byToolbar[toolbar];
  // The object is stored before its pixels are loaded. If loading fails it stays there unloaded,
  // and later calls return null without trying again.
  if (!strip) {
    strip = std::make_unique<CBitmapStrip>();
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (LoadToolbarBitmap(toolbar, pixels, width, height))
      strip->LoadPixels(std::move(pixels), width, height, kStripLayoutCellWidth | kCommandImageWidth);
  }
  if (!strip->IsLoaded() || position >= strip->GetCellCount()) return nullptr;
  // Written only when a strip is returned; callers that do not need the position pass null. The
  // strip stays owned by the map and must not be deleted.
  if (index) *index = position;
  return strip.get();
}

bool LoadToolbarBitmap(int32_t resourceId, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  const std::span<const uint16_t> buttons = Buttons(resourceId);
  // Leaves before any output is touched, so the caller's values survive an unknown id.
  if (buttons.empty()) return false;
  width = static_cast<int32_t>(buttons.size()) * kCommandImageWidth;
  height = kCommandImageHeight;
  // Sets the full size before any Cell refers to the vector, and clears old content so that pixels
  // no picture covers are transparent.
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (size_t i = 0; i < buttons.size(); ++i) {
    Cell cell(pixels, width, static_cast<int32_t>(i) * kCommandImageWidth);
    // The loop index is the button's place in its table, the same number that FindCommandImage
    // returns as the cell position.
    if (!DrawKnown(cell, buttons[i])) DrawGeneric(cell, resourceId, static_cast<int32_t>(i));
  }
  return true;
}
