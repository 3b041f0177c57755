// A page exported as a picture from the File menu, in the running editor,
// and the pictures of the diagram: persons' photos and labels' pictures,
// read in the background and shown on the screen. The files written are
// read back by tools nobody here wrote (wx's PNG reader, xmllint,
// pdfinfo); a write that fails shows the message and leaves no file; a
// page wider than a PNG can be is scaled down to fit and the status bar
// says so.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>
#include <wx/progdlg.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/PageExport.h"
#include "app/PictureDrawing.h"
#include "app/StartUp.h"
#include "app/ViewExportCommands.h"
#include "controls/ExportProgress.h"
#include "app/ZarqView.h"
#include "controls/RelinkPictures.h"
#include "document/base/KindCodes.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/services/Messages.h"
#include "objects/DocumentHooks.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Labels.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

// Answers the export's file dialog with a name, as a user would type it.
class ExportFileAnswer final : public wxModalDialogHook {
 public:
  explicit ExportFileAnswer(std::string path) : m_path(std::move(path)) { Register(); }
  ~ExportFileAnswer() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (!files) return wxID_NONE;
    title = files->GetMessage().utf8_string();
    wildcard = files->GetWildcard().utf8_string();
    files->SetPath(wxString::FromUTF8(m_path.c_str()));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
  std::string title, wildcard;

 private:
  std::string m_path;
};

// Solid colours, told apart on the screen and in the files.
constexpr unsigned char kPhotoRgb[3] = {40, 170, 90};
constexpr unsigned char kLabelRgb[3] = {240, 140, 20};

bool Near(unsigned char a, unsigned char b) { return a + 12 >= b && b + 12 >= a; }
bool NearRgb(const wxImage& image, int x, int y, const unsigned char (&rgb)[3]) {
  return Near(image.GetRed(x, y), rgb[0]) && Near(image.GetGreen(x, y), rgb[1]) && Near(image.GetBlue(x, y), rgb[2]);
}
std::string RgbText(const wxImage& image, int x, int y) {
  return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
         std::to_string(image.GetBlue(x, y));
}

// A photo-sized picture in one colour with a dark one-pixel border.
void WriteImage(const std::string& path, int width, int height, const unsigned char (&rgb)[3], wxBitmapType type) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  wxImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      image.SetRGB(x, y, edge ? 20 : rgb[0], edge ? 20 : rgb[1], edge ? 20 : rgb[2]);
    }
  ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path.c_str()), type)) << path;
}

class PageExportWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Family.zql", 7, wxSize(1100, 760)));
    testsupport::PumpEvents(100);
  }
  CGlobal& Data() { return doc->Global(); }

  CPicture* NewPicture(const std::string& file) {
    // Made whole before it enters the document, as the history images it
    // then.
    auto* picture = new CPicture;
    picture->SetFile(Utf8ToU16(file).c_str(), true);
    Data().AddObjectUndoable(picture, nullptr);
    pictures.push_back(picture);
    return picture;
  }
  std::vector<CIndividual*> Persons() {
    std::vector<CIndividual*> out;
    for (void* item : Data().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() == kTypeIndividual) out.push_back(static_cast<CIndividual*>(object));
    }
    return out;
  }
  CLabel* NewPictureLabel(CPicture* picture, int32_t x, int32_t y, int32_t width, int32_t height) {
    auto* label = new CLabel;
    label->SetOwnerDocument(&Data());
    label->SetPictureFile(picture);
    label->SetRectXYWH(x, y, width, height);
    Data().AddObject(label, view);
    return label;
  }
  // Three persons with photos (PNG, JPEG, and one whose file is gone: the
  // symbol stays), a label with a picture and one whose file cannot be read
  // (the red cross); persons' pictures shown.
  void DecorateTree() {
    photo = dir.path() + "/photo.png";
    WriteImage(photo, 60, 80, kPhotoRgb, wxBITMAP_TYPE_PNG);
    jpeg = dir.path() + "/photo.jpg";
    WriteImage(jpeg, 64, 64, kPhotoRgb, wxBITMAP_TYPE_JPEG);
    labelPicture = dir.path() + "/house.png";
    WriteImage(labelPicture, 120, 60, kLabelRgb, wxBITMAP_TYPE_PNG);
    std::vector<CIndividual*> persons = Persons();
    ASSERT_GE(persons.size(), 3u);
    const char* files[] = {photo.c_str(), jpeg.c_str(), "/no/such/photo.png"};
    for (int i = 0; i < 3; ++i) {
      PtrArray list;
      list.Add(NewPicture(files[i]));
      persons[static_cast<size_t>(i)]->SetPropertyList(kPropPictures, list);
      photographed.push_back(persons[static_cast<size_t>(i)]);
    }
    const RECT tree = GetObjectsUnionRect(Data().DrawnObjects());
    label = NewPictureLabel(NewPicture(labelPicture), tree.right + 40, tree.top, 120, 60);
    broken = NewPictureLabel(NewPicture(dir.path() + "/not-a-picture.png"), tree.right + 40, tree.top + 100, 80, 80);
    std::ofstream(dir.path() + "/not-a-picture.png") << "this is text";
    view->SetDisplayFlags(view->GetDisplayFlags() | kDisplayDrawPictures);
    Data().RecomputeAllGeometry();
    Data().RecalcPageBounds(view->GetPageIndex());
    view->RecomputeExtent();
    view->ZoomToRect(GetObjectsUnionRect(Data().DrawnObjects()), 100);
  }
  // Waits until the background reads of every picture were applied.
  bool WaitForPictures() {
    for (int i = 0; i < 100; ++i) {
      view->Canvas()->Refresh(false);
      view->Canvas()->Update();
      testsupport::PumpEvents(50);
      bool all = true;
      for (CPicture* picture : pictures) {
        CPictureFileInfo* record = picture->GetCacheRecord();
        if (record && !record->GetThumbnail() && (record->GetState() & kPictureReadMask) == kPictureNotRead)
          all = false;
      }
      if (all) return true;
    }
    return false;
  }
  // What the canvas shows.
  wxImage Screen() { return CanvasImage(); }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Where a person's photo goes: its bounds above the bottom label.
  static RECT PhotoRect(CIndividual& person) {
    RECT r = person.GetBounds();
    const RECT bottom = person.GetBottomLabelRect();
    if (bottom.bottom > bottom.top) r.bottom = std::min(r.bottom, bottom.top);
    return r;
  }

  std::string photo, jpeg, labelPicture;
  std::vector<CPicture*> pictures;
  std::vector<CIndividual*> photographed;
  CLabel* label = nullptr;
  CLabel* broken = nullptr;
};

TEST_F(PageExportWindow, PhotosAndLabelPicturesAreReadInTheBackgroundAndShown) {
  DecorateTree();
  // The first paint only asks for the images; they arrive later.
  ASSERT_TRUE(WaitForPictures());
  const wxImage screen = Screen();
  for (int i = 0; i < 2; ++i) {
    const POINT p = view->LogicalToDevice(Centre(PhotoRect(*photographed[static_cast<size_t>(i)])));
    EXPECT_TRUE(NearRgb(screen, p.x, p.y, kPhotoRgb)) << "person " << i << ": " << RgbText(screen, p.x, p.y);
  }
  // The person whose photo is gone keeps the symbol: no photo colour.
  const POINT gone = view->LogicalToDevice(Centre(PhotoRect(*photographed[2])));
  EXPECT_FALSE(NearRgb(screen, gone.x, gone.y, kPhotoRgb));
  RECT inner{};
  ASSERT_TRUE(label->InnerRect(inner));
  const POINT labelPoint = view->LogicalToDevice(Centre(inner));
  EXPECT_TRUE(NearRgb(screen, labelPoint.x, labelPoint.y, kLabelRgb)) << RgbText(screen, labelPoint.x, labelPoint.y);
  // The unreadable picture draws the red cross through its box's corners.
  const RECT b = broken->GetRect();
  const POINT nearCorner = view->LogicalToDevice(POINT{b.left + 10, b.top + 10});
  bool red = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = nearCorner.x + dx, y = nearCorner.y + dy;
      if (screen.GetRed(x, y) > 180 && screen.GetGreen(x, y) < 120 && screen.GetBlue(x, y) < 120) red = true;
    }
  EXPECT_TRUE(red) << RgbText(screen, nearCorner.x, nearCorner.y);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-pictures-on-diagram").empty());

  // A click on the label's picture hits the label.
  EXPECT_EQ(view->HitTest(Centre(inner)), label);
}

TEST_F(PageExportWindow, ThePageIsExportedAsPngSvgAndPdfFromTheFileMenu) {
  DecorateTree();
  wxMenuBar* bar = view->GetFrame() ? dynamic_cast<wxFrame*>(view->GetFrame())->GetMenuBar() : nullptr;
  if (!bar) bar = editor->Frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenuItem* item = bar->FindItem(kCmdExportPicture);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText().utf8_string(), "Export Picture...");
  // Nothing read yet: the files must still hold every photo.
  FlushCachedPictureProperties(Data());
  const int32_t page = view->GetPageIndex();
  PagePicture expected;
  ASSERT_EQ(DrawPagePicture(Data(), page, PagePictureFormat::kPng, expected), 0u);
  const RECT bounds = expected.bounds;
  ASSERT_GT(bounds.right - bounds.left, 100);

  const std::string png = dir.path() + "/out/Family.png";
  fs::create_directories(dir.path() + "/out");
  {
    ExportFileAnswer answer(png);
    Menu(kCmdExportPicture);
    EXPECT_EQ(answer.title, "Export Picture");
    EXPECT_NE(answer.wildcard.find("*.svg"), std::string::npos) << answer.wildcard;
  }
  ASSERT_TRUE(fs::exists(png));
  wxImage image;
  ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(png.c_str()), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(image.GetWidth(), bounds.right - bounds.left);
  EXPECT_EQ(image.GetHeight(), bounds.bottom - bounds.top);
  auto at = [&](POINT logical) { return POINT{logical.x - bounds.left, logical.y - bounds.top}; };
  const POINT person = at(Centre(PhotoRect(*photographed[0])));
  EXPECT_TRUE(NearRgb(image, person.x, person.y, kPhotoRgb)) << RgbText(image, person.x, person.y);
  const POINT jpegPerson = at(Centre(PhotoRect(*photographed[1])));
  EXPECT_TRUE(NearRgb(image, jpegPerson.x, jpegPerson.y, kPhotoRgb)) << RgbText(image, jpegPerson.x, jpegPerson.y);
  RECT inner{};
  ASSERT_TRUE(label->InnerRect(inner));
  const POINT labelPoint = at(Centre(inner));
  EXPECT_TRUE(NearRgb(image, labelPoint.x, labelPoint.y, kLabelRgb)) << RgbText(image, labelPoint.x, labelPoint.y);
  // No grid and no markers: the page's corner is white.
  EXPECT_EQ(RgbText(image, 0, 0), "255,255,255");
  // Kept beside the screenshots, to be looked at.
  fs::create_directories(ZQ_TEST_TMP_DIR);
  fs::copy_file(png, std::string(ZQ_TEST_TMP_DIR) + "/app-page-export.png", fs::copy_options::overwrite_existing);

  const std::string svg = dir.path() + "/out/Family.svg";
  {
    ExportFileAnswer answer(svg);
    Menu(kCmdExportPicture);
  }
  ASSERT_TRUE(fs::exists(svg));
  const testsupport::CommandResult lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(svg) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  const std::string svgText = testsupport::ReadFile(svg);
  EXPECT_NE(svgText.find("<svg"), std::string::npos);
  EXPECT_NE(svgText.find("<image"), std::string::npos) << "the photos are in the SVG";
  // The root's width: the page's units at 1/96 inch, however it is written.
  const size_t widthAt = svgText.find("width=\"", svgText.find("<svg"));
  ASSERT_NE(widthAt, std::string::npos);
  char* unit = nullptr;
  const double svgWidth = std::strtod(svgText.c_str() + widthAt + 7, &unit);
  const double inUnits = std::strncmp(unit, "pt", 2) == 0 ? svgWidth / 0.75 : svgWidth;
  EXPECT_NEAR(inUnits, bounds.right - bounds.left, 0.01) << svgText.substr(0, 300);

  const std::string pdf = dir.path() + "/out/Family.PDF";
  {
    ExportFileAnswer answer(pdf);
    Menu(kCmdExportPicture);
  }
  ASSERT_TRUE(fs::exists(pdf)) << "the type comes from the extension whatever its case";
  const testsupport::CommandResult info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(pdf) + " 2>&1");
  ASSERT_EQ(info.exitCode, 0) << info.output;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(info.output, match, std::regex(R"(Pages:\s+(\d+))"))) << info.output;
  EXPECT_EQ(match[1].str(), "1");
  // 1/96 inch a unit: 0.75 point.
  ASSERT_TRUE(std::regex_search(info.output, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")))
      << info.output;
  EXPECT_NEAR(std::stod(match[1].str()), (bounds.right - bounds.left) * 0.75, 0.01);
  EXPECT_NEAR(std::stod(match[2].str()), (bounds.bottom - bounds.top) * 0.75, 0.01);

  // A name typed without a picture extension takes the chosen type's.
  const std::string bare = dir.path() + "/out/Plain";
  {
    ExportFileAnswer answer(bare);
    Menu(kCmdExportPicture);
  }
  EXPECT_TRUE(fs::exists(bare + ".png"));
}

TEST_F(PageExportWindow, AFailedWriteShowsTheMessageAndLeavesNoFile) {
  DecorateTree();
  const std::string blocker = dir.path() + "/blocker";
  std::ofstream(blocker) << "a file where a folder should be";
  for (const char* name : {"/picture.png", "/picture.svg", "/picture.pdf"}) {
    const std::string target = blocker + name;
    MessageBoxRecorder boxes(IDOK);
    {
      ExportFileAnswer answer(target);
      Menu(kCmdExportPicture);
    }
    ASSERT_EQ(boxes.boxes().size(), 1u) << name;
    EXPECT_EQ(boxes.LastText(), "Unable to write file '" + target + "'.");
    EXPECT_FALSE(fs::exists(target));
  }
  // A folder as the target: refused as well, the folder untouched.
  const std::string folder = dir.path() + "/taken.png";
  fs::create_directories(folder);
  MessageBoxRecorder boxes(IDOK);
  {
    ExportFileAnswer answer(folder);
    Menu(kCmdExportPicture);
  }
  EXPECT_EQ(boxes.LastText(), "Unable to write file '" + folder + "'.");
  EXPECT_TRUE(fs::is_directory(folder));
}

// A page wider than one image surface (32,767 pixels): a label far to the
// right of the tree.
class PageExportWide : public PageExportWindow {
 protected:
  void SetUp() override {
    PageExportWindow::SetUp();
    if (IsSkipped()) return;
    const RECT tree = GetObjectsUnionRect(Data().DrawnObjects());
    auto* far = new CLabel;
    far->SetOwnerDocument(&Data());
    far->SetRectXYWH(tree.left + 40000, tree.top, 200, 100);
    Data().AddObject(far, view);
    Data().RecalcPageBounds(view->GetPageIndex());
  }
  // Whether column x of the image has a dark pixel.
  static bool Inked(const wxImage& image, int fromX, int toX) {
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = std::max(0, fromX); x < std::min(toX, image.GetWidth()); ++x)
        if (image.GetRed(x, y) < 128) return true;
    return false;
  }
};

TEST_F(PageExportWide, APngWiderThanAnImageSurfaceIsWrittenWholeInBands) {
  const std::string png = dir.path() + "/wide.png";
  SetStatusText(u"");
  {
    ExportFileAnswer answer(png);
    Menu(kCmdExportPicture);
  }
  ASSERT_TRUE(fs::exists(png));
  wxImage image;
  ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(png.c_str()), wxBITMAP_TYPE_PNG));
  PagePicture expected;
  ASSERT_EQ(DrawPagePicture(Data(), view->GetPageIndex(), PagePictureFormat::kSvg, expected), 0u);
  const int64_t width = int64_t{expected.bounds.right} - expected.bounds.left;
  const int64_t height = int64_t{expected.bounds.bottom} - expected.bounds.top;
  ASSERT_GT(width, 32767);
  EXPECT_EQ(image.GetWidth(), width) << "one unit a pixel, however wide";
  EXPECT_EQ(image.GetHeight(), height);
  EXPECT_EQ(U16ToUtf8(GetStatusText()).find("scaled"), std::string::npos);
  // The tree at the left, the far label's border at the right edge, both
  // sides of the pieces' seam at 32,767 drawn.
  EXPECT_TRUE(Inked(image, 0, 2000));
  EXPECT_TRUE(Inked(image, image.GetWidth() - 8, image.GetWidth()));
}

TEST_F(PageExportWindow, BandsJoinWithoutASeam) {
  // The same page drawn in one band and in bands of 16 rows: every pixel
  // the same, so an object across a band's edge is drawn whole.
  PictureOptions one, many;
  many.bandBytes = 1;  // the smallest band: 16 rows
  PagePicture whole, banded;
  ASSERT_EQ(DrawPagePicture(Data(), view->GetPageIndex(), PagePictureFormat::kPng, whole, one), 0u);
  ASSERT_EQ(DrawPagePicture(Data(), view->GetPageIndex(), PagePictureFormat::kPng, banded, many), 0u);
  EXPECT_EQ(whole.bands, 1);
  EXPECT_GT(banded.bands, 4);
  wxMemoryInputStream a(whole.bytes.data(), whole.bytes.size()), b(banded.bytes.data(), banded.bytes.size());
  wxImage first(a, wxBITMAP_TYPE_PNG), second(b, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(first.IsOk() && second.IsOk());
  ASSERT_EQ(first.GetSize(), second.GetSize());
  const size_t bytes = static_cast<size_t>(first.GetWidth()) * static_cast<size_t>(first.GetHeight()) * 3;
  EXPECT_EQ(std::memcmp(first.GetData(), second.GetData(), bytes), 0);
}

TEST_F(PageExportWide, PicturesBeyondTheirFormatsLimitsAreScaledAndSaySo) {
  // A PNG limit met (made small here: a gigapixel takes minutes to draw).
  PictureOptions small;
  small.pngSideLimit = 10000;
  PagePicture png;
  ASSERT_EQ(DrawPagePicture(Data(), view->GetPageIndex(), PagePictureFormat::kPng, png, small), 0u);
  EXPECT_TRUE(png.scaled);
  EXPECT_EQ(png.width, 10000);
  const int64_t width = int64_t{png.bounds.right} - png.bounds.left;
  const int64_t height = int64_t{png.bounds.bottom} - png.bounds.top;
  EXPECT_NEAR(png.height, static_cast<double>(height) * 10000 / width, 1.0);
  EXPECT_NE(U16ToUtf8(ScaledPictureStatus(png)).find("scaled down to 10000 x " + std::to_string(png.height)),
            std::string::npos);
  PictureOptions few;
  few.pngPixelLimit = 1000000;
  ASSERT_EQ(DrawPagePicture(Data(), view->GetPageIndex(), PagePictureFormat::kPng, png, few), 0u);
  EXPECT_TRUE(png.scaled);
  EXPECT_LE(int64_t{png.width} * png.height, 1000000);

  // The PDF: 40,000 units are 30,000 points, past the 14,400 readers open.
  const std::string pdf = dir.path() + "/wide.pdf";
  SetStatusText(u"");
  {
    ExportFileAnswer answer(pdf);
    Menu(kCmdExportPicture);
  }
  ASSERT_TRUE(fs::exists(pdf));
  const testsupport::CommandResult info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(pdf) + " 2>&1");
  ASSERT_EQ(info.exitCode, 0) << info.output;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(info.output, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")))
      << info.output;
  EXPECT_NEAR(std::stod(match[1].str()), 14400, 1.0);
  EXPECT_NEAR(std::stod(match[2].str()), height * 0.75 * 19200 / width, 1.0);
  const std::string status = U16ToUtf8(GetStatusText());
  EXPECT_NE(status.find("scaled down to 14400 x"), std::string::npos) << status;
  EXPECT_NE(status.find("14,400 points"), std::string::npos) << status;
  // The far label is on the page, at its right edge.
  const std::string stem = dir.path() + "/wide-pdf";
  ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 4 -png -singlefile " + testsupport::ShellQuote(pdf) + " " +
                                    testsupport::ShellQuote(stem)).exitCode,
            0);
  wxImage page;
  ASSERT_TRUE(page.LoadFile(wxString::FromUTF8((stem + ".png").c_str()), wxBITMAP_TYPE_PNG));
  EXPECT_TRUE(Inked(page, page.GetWidth() - 3, page.GetWidth()));
}

TEST_F(PageExportWide, TheProgressWindowShowsAndCancelWritesNothing) {
  const std::string png = dir.path() + "/cancelled.png";
  int steps = 0;
  std::string shot;
  CExportProgress::SetStepHookForTests([&](wxProgressDialog& window) {
    ++steps;
    if (steps == 1) {
      EXPECT_TRUE(window.IsShown());
      EXPECT_EQ(window.GetTitle(), "Export Picture");
      shot = testsupport::SaveScreenshot(window, "export-progress");
    }
    if (steps == 2) {
      // Cancel pressed as the button's click reaches the window.
      wxWindow* cancel = window.FindWindow(wxID_CANCEL);
      ASSERT_NE(cancel, nullptr);
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(cancel);
      cancel->GetEventHandler()->ProcessEvent(click);
    }
  });
  SetStatusText(u"");
  {
    ExportFileAnswer answer(png);
    Menu(kCmdExportPicture);
  }
  CExportProgress::SetStepHookForTests(nullptr);
  EXPECT_EQ(steps, 2) << "the drawing stopped at the step Cancel was pressed in";
  EXPECT_FALSE(shot.empty());
  EXPECT_FALSE(fs::exists(png)) << "a cancelled export writes nothing";
  EXPECT_NE(U16ToUtf8(GetStatusText()).find("cancelled"), std::string::npos);
  EXPECT_EQ(wxWindow::FindWindowByName("ExportProgress"), nullptr) << "the window went with the export";
}

TEST_F(PageExportWindow, TheSvgHoldsTheNamesAsText) {
  const std::string svg = dir.path() + "/names.svg";
  {
    ExportFileAnswer answer(svg);
    Menu(kCmdExportPicture);
  }
  ASSERT_TRUE(fs::exists(svg));
  // Kept beside the screenshots, to be looked at.
  fs::create_directories(ZQ_TEST_TMP_DIR);
  fs::copy_file(svg, std::string(ZQ_TEST_TMP_DIR) + "/app-page-export-names.svg", fs::copy_options::overwrite_existing);
  const testsupport::CommandResult lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(svg) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  const std::string text = testsupport::ReadFile(svg);
  // Every person's name is the content of a <text> element, searchable,
  // and no glyph outline stands in for it.
  int found = 0;
  for (CIndividual* person : Persons()) {
    const std::string name = person->GetDisplayName();
    if (name.empty()) continue;
    // The name's words as the drawing may break it over lines.
    const std::string word = name.substr(0, name.find(' '));
    if (text.find(">" + word) != std::string::npos) ++found;
  }
  EXPECT_EQ(found, static_cast<int>(Persons().size()));
  EXPECT_EQ(text.find("<symbol"), std::string::npos) << "no glyphs";
  EXPECT_NE(text.find("<text"), std::string::npos);
  // xmllint's XPath: the first text element has content.
  const testsupport::CommandResult texts = testsupport::RunCommand(
      "xmllint --xpath \"count(//*[local-name()='text'])\" " + testsupport::ShellQuote(svg) + " 2>&1");
  EXPECT_GE(std::atoi(texts.output.c_str()), static_cast<int>(Persons().size())) << texts.output;
}

TEST_F(PageExportWindow, NothingIsExportedFromADocumentWithoutObjects) {
  // The menu item is off, and the command does nothing when sent anyway.
  PtrArray all;
  for (void* item : Data().DrawnObjects()) all.Add(item);
  Data().DeleteObjects(all, nullptr);
  wxUpdateUIEvent update(kCmdExportPicture);
  view->GetFrame()->GetEventHandler()->ProcessEvent(update);
  EXPECT_TRUE(update.GetSetEnabled());
  EXPECT_FALSE(update.GetEnabled());
  ExportFileAnswer answer(dir.path() + "/empty.png");
  Menu(kCmdExportPicture);
  EXPECT_TRUE(answer.title.empty()) << "no dialog";
  EXPECT_FALSE(fs::exists(dir.path() + "/empty.png"));
}

TEST_F(PageExportWindow, TheDocumentDrawsItsPagesAsPicturesAndRefusesAPageItLacks) {
  DecorateTree();
  std::string bytes;
  ASSERT_TRUE(doc->GetPictureOfZarqMap(view->GetPageIndex(), PagePictureFormat::kPdf, bytes));
  EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
  EXPECT_FALSE(doc->GetPictureOfZarqMap(999, PagePictureFormat::kPng, bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(doc->SavePictureOfZarqMap(999, dir.path() + "/none.png"), 0u);
  EXPECT_FALSE(fs::exists(dir.path() + "/none.png"));
  EXPECT_NE(doc->SavePictureOfZarqMap(view->GetPageIndex(), dir.path() + "/page.gif"), 0u) << "no such type";
  EXPECT_EQ(doc->SavePictureOfZarqMap(view->GetPageIndex(), dir.path() + "/page.svg"), 0u);
  ASSERT_TRUE(doc->CopyPictureOfZarqMapToClipboard(view->GetPageIndex()));
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
  wxBitmapDataObject bitmap;
  EXPECT_TRUE(wxTheClipboard->GetData(bitmap));
  wxTheClipboard->Close();
  PagePicture expected;
  ASSERT_EQ(DrawPagePicture(Data(), view->GetPageIndex(), PagePictureFormat::kPng, expected), 0u);
  EXPECT_EQ(bitmap.GetBitmap().GetWidth(), expected.width);
}

// The document's XML export from the same submenu, under the name the
// dialog gives.
TEST_F(PageExportWindow, TheXmlExportWritesItsFile) {
  const std::string xml = dir.path() + "/Family.xml";
  {
    ExportFileAnswer answer(xml);
    Menu(kCmdExportXml);
    EXPECT_EQ(answer.title, "Export XML");
  }
  ASSERT_TRUE(fs::exists(xml));
  const testsupport::CommandResult lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(xml) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  // A failed write says so.
  MessageBoxRecorder boxes(IDOK);
  std::ofstream(dir.path() + "/blocker") << "x";
  {
    ExportFileAnswer answer(dir.path() + "/blocker/Family.xml");
    Menu(kCmdExportXml);
  }
  EXPECT_EQ(boxes.LastText(), "Unable to write file '" + dir.path() + "/blocker/Family.xml'.");
}

// The older form cannot hold individuals: the user is told why, and no file
// is written.
TEST_F(PageExportWindow, TheOlderFormRefusesADocumentWithIndividualsAndSaysWhy) {
  const std::string old = dir.path() + "/Family v1.zql";
  MessageBoxRecorder boxes(IDOK);
  {
    ExportFileAnswer answer(old);
    Menu(kCmdSaveVersion1);
  }
  EXPECT_FALSE(fs::exists(old));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("version 1.x"), std::string::npos) << boxes.LastText();
  EXPECT_NE(boxes.LastText().find("individuals"), std::string::npos) << boxes.LastText();
}

// Rename Files / Move Pictures: the paths under the source folder move to
// the destination when Rename is pressed; Cancel puts them back, Close
// keeps them; the folders are remembered.
TEST_F(PageExportWindow, MovingPicturesIsUndoneByCancelAndKeptByClose) {
  DecorateTree();
  std::vector<std::u16string> before;
  for (CPicture* picture : pictures) before.push_back(picture->GetStoredPath());
  std::vector<std::u16string> during;
  std::string log;
  auto answer = [&](int button, bool shot) {
    return [&, button, shot](wxDialog& dialog) {
      std::vector<wxTextCtrl*> fields;
      for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(text);
      ASSERT_EQ(fields.size(), 3u);
      fields[0]->SetValue(wxString::FromUTF8(dir.path().c_str()));
      fields[1]->SetValue("/moved/pictures");
      wxCommandEvent rename(wxEVT_BUTTON, CRelinkPicturesDialog::kRelink);
      rename.SetEventObject(dialog.FindWindow(CRelinkPicturesDialog::kRelink));
      dialog.FindWindow(CRelinkPicturesDialog::kRelink)->GetEventHandler()->ProcessEvent(rename);
      log = fields[2]->GetValue().utf8_string();
      during.clear();
      for (CPicture* picture : pictures) during.push_back(picture->GetStoredPath());
      if (shot) {
        testsupport::PumpEvents(100);
        EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "app-move-pictures-dialog").empty());
      }
      wxCommandEvent end(wxEVT_BUTTON, button);
      end.SetEventObject(dialog.FindWindow(button));
      dialog.FindWindow(button)->GetEventHandler()->ProcessEvent(end);
    };
  };
  {
    testsupport::ModalDialogs dialogs;
    dialogs.Queue(answer(wxID_CANCEL, true));
    Menu(kCmdMovePictures);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].title, "Relink Pictures");
  }
  // The three files of the test folder moved; the two elsewhere did not.
  EXPECT_EQ(during[0], u"/moved/pictures/photo.png");
  EXPECT_EQ(during[2], before[2]) << "outside the folder";
  EXPECT_NE(log.find("4 files renamed."), std::string::npos) << log;
  EXPECT_NE(log.find("Press the \"Close\" button"), std::string::npos) << log;
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i]->GetStoredPath(), before[i]) << "Cancel";
  EXPECT_EQ(U16ToUtf8(GetProfileString(kProfileSettings, kRelinkDestinationSetting, u"")), "/moved/pictures");

  {
    testsupport::ModalDialogs dialogs;
    dialogs.Queue(answer(wxID_OK, false));
    Menu(kCmdMovePictures);
  }
  EXPECT_EQ(pictures[0]->GetStoredPath(), u"/moved/pictures/photo.png") << "Close keeps the paths";
  EXPECT_TRUE(Data().IsModified());
  // One undo step takes the whole renaming back.
  PtrArray affected;
  Data().History().Undo(nullptr, affected);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i]->GetStoredPath(), before[i]) << "undone";
}

// Refreshing the pictures drops the picture properties the document
// stores: a protected document refuses it, as it refuses moving them.
TEST_F(PageExportWindow, FlushingPicturesIsRefusedOnAReadOnlyDocument) {
  DecorateTree();
  ASSERT_TRUE(WaitForPictures());
  Menu(kCmdReadOnlyProtect);
  ASSERT_TRUE(view->IsReadOnly());
  Data().SetModifiedFlag(false);
  {
    MessageBoxRecorder boxes(IDOK);
    Menu(kCmdFlushPictures);
    EXPECT_EQ(boxes.boxes().size(), 1u) << "the read-only message";
  }
  EXPECT_FALSE(Data().IsModified());
  Menu(kCmdReadOnlyProtect);
  ASSERT_FALSE(view->IsReadOnly());
  {
    MessageBoxRecorder boxes(IDOK);
    Menu(kCmdFlushPictures);
    EXPECT_TRUE(boxes.boxes().empty()) << "an open document flushes at once";
  }
}

}  // namespace

// The picture maintenance behind 4156 and 4157, on a document without
// windows.
TEST(PageExportPictureMaintenance, MovingPicturesRewritesThePathsInTheFolderOnly) {
  CGlobal global;
  std::vector<CPicture*> pictures;
  for (const char16_t* path : {u"/photos/old/a.png", u"/photos/old/sub/b.jpg", u"/elsewhere/c.png"}) {
    auto* picture = new CPicture;
    global.AddObjectUndoable(picture, nullptr);
    picture->SetFile(path, true);
    pictures.push_back(picture);
  }
  std::vector<std::u16string> lines;
  EXPECT_EQ(MovePictureFiles(global, u"/photos/old", u"/photos/new", &lines), 2u);
  EXPECT_EQ(pictures[0]->GetStoredPath(), u"/photos/new/a.png");
  EXPECT_EQ(pictures[1]->GetStoredPath(), u"/photos/new/sub/b.jpg");
  EXPECT_EQ(pictures[2]->GetStoredPath(), u"/elsewhere/c.png") << "outside the folder: unchanged";
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], u"Renamed '/photos/old/a.png' to '/photos/new/a.png'");
  // "/photos/ol" is no folder of "/photos/old/...": nothing moves.
  EXPECT_EQ(MovePictureFiles(global, u"/photos/ne", u"/x"), 0u);
  EXPECT_EQ(MovePictureFiles(global, u"*", u"/all/"), 3u);
  EXPECT_EQ(pictures[1]->GetStoredPath(), u"/all/b.jpg");
  EXPECT_EQ(pictures[2]->GetStoredPath(), u"/all/c.png");
  EXPECT_EQ(MovePictureFiles(global, u"*", u""), 0u) << "no destination";
}

TEST(PageExportPictureMaintenance, FlushingForgetsTheFactsAndTheImages) {
  // The pictures find their document's cache through the model's hooks.
  InstallDocumentModel();
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/p.png";
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  {
    wxImage image(8, 6);
    image.SetRGB(wxRect(0, 0, 8, 6), 10, 20, 30);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG));
  }
  CGlobal global;
  auto* picture = new CPicture;
  global.AddObjectUndoable(picture, nullptr);
  picture->SetFile(Utf8ToU16(file).c_str(), true);
  CPictureFileInfo* record = picture->GetCacheRecord();
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->GetThumbnailSync(), nullptr);
  picture->RefreshFileInfo();
  ASSERT_GT(picture->GetFileInfoList().GetLength(), 0) << "the dimension and size are stored";
  global.SetModifiedFlag(false);

  EXPECT_EQ(FlushCachedPictureProperties(global), 1u);
  EXPECT_EQ(picture->GetFileInfoList().GetLength(), 0);
  EXPECT_EQ(record->GetThumbnail(), nullptr);
  EXPECT_EQ(record->GetState() & kPictureReadOk, 0u) << "read again on the next use";
  EXPECT_TRUE(global.IsModified());
  // The next use reads the file again.
  SIZE size{};
  ASSERT_TRUE(picture->GetFittedSize(size, 0, 0));
  EXPECT_EQ(size.cx, 8);
  EXPECT_EQ(size.cy, 6);
}
