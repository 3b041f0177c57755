// A small family imported from a GEDCOM file and drawn as the view draws a
// page: through the document's page drawing, with the document's own
// colours. The drawing is recorded (fills, order, label lines) and also
// painted with Cairo into a PNG in the test folder, for the eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"
#include "platform/CairoCanvas.h"
#include "support/PinnedFonts.h"
#include "support/RecordingDevice.h"
#include "support/TestSupport.h"

namespace {

struct DrawnTreeSeams {
  ArchiveObjectFactory factory = GetArchiveObjectFactory();
  IPropertyCatalogue* catalogue = GetPropertyCatalogue();
  DocumentXmlWriter writer = SetDocumentXmlWriter(nullptr);
  IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  IRecordDocumentHost* records = SetRecordDocumentHost(nullptr);
  IPictureDocumentHost* pictures = SetPictureDocumentHost(nullptr);
  IPersonFamilies* families = SetPersonFamilies(nullptr);
  void Restore() {
    SetArchiveObjectFactory(factory);
    SetPropertyCatalogue(catalogue);
    SetDocumentXmlWriter(writer);
    SetIndividualDocumentHooks(hooks);
    SetRecordDocumentHost(records);
    SetPictureDocumentHost(pictures);
    SetPersonFamilies(families);
  }
};

class DrawnTree : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::PinDejaVuFonts();
    InstallDocumentModel();
  }
  void TearDown() override { saved.Restore(); }

  std::unique_ptr<CGlobal> Import(const char* name) {
    LogControl log;
    std::unique_ptr<CGlobal> tree = LoadDocumentFile(testsupport::DataPath(name).c_str(), &log);
    EXPECT_TRUE(tree) << name;
    return tree;
  }

  DrawnTreeSeams saved;
};

std::vector<CIndividual*> People(CGlobal& tree) {
  std::vector<CIndividual*> people;
  for (void* item : tree.DrawnObjects())
    if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual)
      people.push_back(static_cast<CIndividual*>(item));
  return people;
}

std::vector<std::string> LinesOf(const TextBuffer& layout) {
  std::vector<std::string> lines;
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return lines;
  const char16_t* at = view.chars;
  for (int32_t i = 0; i < view.lineCount; ++i) {
    lines.push_back(U16ToUtf8(std::u16string_view(at, view.lineLengths[i])));
    at += view.lineLengths[i];
  }
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Every name is laid out in whole words: its lines, split at blanks, give
// back the words of the name in order.
void ExpectNamesBreakBetweenWords(CGlobal& tree) {
  for (CIndividual* person : People(tree)) {
    const std::string name = person->GetDisplayNameRaw();
    const std::vector<std::string> lines = LinesOf(person->GetBottomLines());
    ASSERT_FALSE(lines.empty()) << name;
    std::vector<std::string> words;
    for (const std::string& line : lines)
      for (std::string& word : Words(line)) words.push_back(std::move(word));
    std::string joined;
    for (const std::string& line : lines) joined += "[" + line + "]";
    EXPECT_EQ(words, Words(name)) << joined;
  }
}

POINT ParsePoint(const std::string& text) {
  POINT p{};
  std::sscanf(text.c_str(), "%d,%d", &p.x, &p.y);
  return p;
}

// The segments the recording drew, each with the index of its call.
struct Segment {
  size_t call;
  POINT a, b;
};
std::vector<Segment> SegmentsOf(const std::vector<std::string>& calls) {
  std::vector<Segment> out;
  POINT at{};
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& c = calls[i];
    if (c.rfind("MoveTo ", 0) == 0) {
      at = ParsePoint(c.substr(7));
    } else if (c.rfind("LineTo ", 0) == 0) {
      const POINT to = ParsePoint(c.substr(7));
      out.push_back({i, at, to});
      at = to;
    } else if (c.rfind("Polyline ", 0) == 0) {
      std::istringstream in(c.substr(9));
      std::vector<POINT> points;
      for (std::string p; in >> p;) points.push_back(ParsePoint(p));
      for (size_t k = 1; k < points.size(); ++k) out.push_back({i, points[k - 1], points[k]});
    }
  }
  return out;
}

bool Crosses(const Segment& s, const RECT& r) {
  const int32_t steps = std::max(std::abs(s.b.x - s.a.x), std::abs(s.b.y - s.a.y));
  for (int32_t k = 0; k <= steps; ++k) {
    const int32_t x = steps ? s.a.x + (s.b.x - s.a.x) * k / steps : s.a.x;
    const int32_t y = steps ? s.a.y + (s.b.y - s.a.y) * k / steps : s.a.y;
    if (x > r.left && x < r.right - 1 && y > r.top && y < r.bottom - 1) return true;
  }
  return false;
}

TEST_F(DrawnTree, AnImportedFamilyDrawsInTheDefaultColoursWithWholeWordsOverItsLines) {
  std::unique_ptr<CGlobal> tree = Import("objects/branwell-family.ged");
  ASSERT_TRUE(tree);
  ASSERT_EQ(People(*tree).size(), 6u);

  // The document's own record holds the defaults.
  CObjectColors defaults;
  defaults.SetDefaults();
  for (int32_t i = 0; i < kObjectColorCount; ++i) EXPECT_EQ(tree->Colors().Get(i), defaults.Get(i)) << i;

  // So does a new document, the tree saved and loaded again, and a stored
  // document that names no colours (as every file written while the record
  // started empty).
  CGlobal fresh;
  TextBuffer saved;
  ASSERT_EQ(WriteDocument(*tree, saved, 0), kWriteOk);
  std::unique_ptr<CGlobal> reloaded =
      LoadDocumentText(saved.GetChars(), static_cast<size_t>(saved.GetLength()), nullptr);
  ASSERT_TRUE(reloaded);
  const std::string older = "<?xml version='1.0' encoding='UTF-8'?>\r\n<Zarquel>\r\n<Individuals>\r\n"
                            "<Individual ID=\"I1\"/>\r\n</Individuals>\r\n</Zarquel>\r\n";
  std::unique_ptr<CGlobal> stored = LoadDocumentText(older.data(), older.size(), nullptr);
  ASSERT_TRUE(stored);
  for (CGlobal* other : {&fresh, stored.get()})
    for (int32_t i = 0; i < kObjectColorCount; ++i) EXPECT_EQ(other->Colors().Get(i), defaults.Get(i)) << i;
  // A colour's text keeps what drawing reads (the colour and bit 24); the
  // other flag bits of a stored value are not written.
  for (int32_t i = 0; i < kObjectColorCount; ++i)
    EXPECT_EQ(reloaded->Colors().Get(i) & 0x1FFFFFF, defaults.Get(i) & 0x1FFFFFF) << i;

  // The drawn list is in draw-layer order: the lines under the people.
  int32_t previous = 0;
  for (void* item : tree->DrawnObjects()) {
    const int32_t z = static_cast<CDrawObject*>(item)->GetZOrder();
    EXPECT_GE(z, previous);
    previous = z;
  }

  testsupport::RecordingDevice device;
  // The import arranges the tree around the origin.
  device.clipBox = RECT{-100000, -100000, 100000, 100000};
  CDrawContext dc;
  DrawViewState state;
  state.document = tree->GetDrawDocument();
  dc.BeginView(state, device, false);
  tree->DrawPage(dc, 0);
  ASSERT_EQ(dc.Colors(), &tree->Colors());

  // Fills: white behind the labels and in the symbols, black outlines and
  // text; nothing filled black. (The age inside a symbol stands on the
  // symbol's own fill.) Each label stands on one white box, filled before
  // its lines, that covers the whole text block: no gap between the lines
  // nor at the edges.
  std::vector<RECT> labels;
  for (CIndividual* person : People(*tree)) {
    labels.push_back(person->GetTopLabelRect());
    labels.push_back(person->GetBottomLabelRect());
  }
  auto inLabel = [&](POINT p) {
    return std::any_of(labels.begin(), labels.end(), [&](const RECT& r) {
      return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
    });
  };
  std::vector<RECT> whiteFills;
  int32_t texts = 0;
  for (const std::string& call : device.calls) {
    if (call.rfind("FillSolidRect ", 0) == 0 || call.rfind("FillRect ", 0) == 0 ||
        call.rfind("SelectBrush ", 0) == 0) {
      EXPECT_EQ(call.find("#000000"), std::string::npos) << call;
    }
    if (call.rfind("FillSolidRect (", 0) == 0 && call.find(" #FFFFFF") != std::string::npos) {
      RECT r{};
      std::sscanf(call.c_str(), "FillSolidRect (%d,%d,%d,%d)", &r.left, &r.top, &r.right, &r.bottom);
      whiteFills.push_back(r);
    }
    if (call.rfind("TextOut ", 0) == 0) {
      EXPECT_NE(call.find(" text=#000000"), std::string::npos) << call;
      const POINT at = ParsePoint(call.substr(8));
      if (!inLabel(at)) continue;
      ++texts;
      // Every point of the label the line stands in is under a white fill
      // made before the line.
      for (const RECT& label : labels) {
        if (at.x < label.left || at.x > label.right || at.y < label.top || at.y >= label.bottom) continue;
        for (int32_t y = label.top; y < label.bottom; ++y) {
          for (int32_t x = label.left; x < label.right; ++x) {
            const bool covered = std::any_of(whiteFills.begin(), whiteFills.end(), [&](const RECT& f) {
              return x >= f.left && x < f.right && y >= f.top && y < f.bottom;
            });
            if (!covered) {
              ADD_FAILURE() << "no fill under " << x << "," << y << " of the label of " << call;
              y = label.bottom;
              break;
            }
          }
        }
      }
    }
  }
  EXPECT_GE(texts, 12);  // a name and dates for every one
  EXPECT_FALSE(device.Only("SelectBrush #FFFFFF").empty());

  ExpectNamesBreakBetweenWords(*tree);

  // No line is drawn over a name once the name is painted.
  const std::vector<Segment> segments = SegmentsOf(device.calls);
  for (CIndividual* person : People(*tree)) {
    const RECT label = person->GetBottomLabelRect();
    size_t painted = device.calls.size();
    for (size_t i = 0; i < device.calls.size(); ++i) {
      const std::string& c = device.calls[i];
      if (c.rfind("TextOut ", 0) != 0) continue;
      const POINT p = ParsePoint(c.substr(8));
      // Centred on the person: an odd width's middle rounds towards zero.
      if (std::abs(p.x - person->GetX()) <= 1 && p.y >= label.top && p.y < label.bottom) {
        painted = i;
        break;
      }
    }
    ASSERT_LT(painted, device.calls.size()) << person->GetDisplayNameRaw();
    for (const Segment& s : segments) {
      if (s.call > painted && Crosses(s, label)) {
        ADD_FAILURE() << person->GetDisplayNameRaw() << " crossed by " << device.calls[s.call];
      }
    }
  }

  // The same page with Cairo and the real fonts, for the eye.
  const RECT bounds = tree->GetPageBounds(0, dc);
  const int32_t margin = 20;
  const int32_t width = bounds.right - bounds.left + 2 * margin;
  const int32_t height = bounds.bottom - bounds.top + 2 * margin;
  ASSERT_GT(width, 2 * margin);
  ASSERT_GT(height, 2 * margin);
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(width, height);
  ASSERT_TRUE(image);
  image->FillSolidRect(RECT{0, 0, width, height}, 0xFFFFFF);
  image->SetMapping(1, margin - bounds.left, margin - bounds.top);
  {
    CDrawContext cairo;
    DrawViewState view;
    view.document = tree->GetDrawDocument();
    cairo.Init(view.document, image.get(), &view);
    tree->RecomputeAllGeometry();  // measured again, in the real fonts
    tree->DrawPage(cairo, 0);
  }
  ExpectNamesBreakBetweenWords(*tree);
  const std::string png = std::string(ZQ_TEST_TMP_DIR) + "/branwell-family.png";
  EXPECT_EQ(image->Canvas().WritePng(png), 0u) << png;
  // The symbols are filled white: within each, dark pixels are only those
  // of the age text and the cross, never most of it.
  for (CIndividual* person : People(*tree)) {
    const POINT p = image->LogicalToDevice(POINT{person->GetX(), person->GetY()});
    int32_t dark = 0, all = 0;
    for (int32_t dy = -5; dy <= 5; ++dy) {
      for (int32_t dx = -5; dx <= 5; ++dx, ++all) {
        const uint32_t pixel = image->Canvas().GetPixel(p.x + dx, p.y + dy);
        if ((pixel & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && ((pixel >> 16) & 0xFF) < 0x80) ++dark;
      }
    }
    EXPECT_LT(dark, all / 2) << person->GetDisplayNameRaw();
  }
}

}  // namespace
