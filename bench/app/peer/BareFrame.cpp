// The toolkit's own floor for the start-up benchmark: a program that does
// nothing but start wxWidgets on GTK, show a main window with a menu bar, a
// tool bar, a status bar and a drawing pane, and end at the pane's first
// paint. No document, settings, fonts or templates: whatever the editor
// takes beyond this is ours to shorten; this much is the toolkit's.

#include <wx/artprov.h>
#include <wx/wx.h>

namespace {

class Pane : public wxWindow {
 public:
  explicit Pane(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.DrawText("Ready", 10, 10);
      if (!painted_) {
        painted_ = true;
        CallAfter([] { wxTheApp->ExitMainLoop(); });
      }
    });
  }

 private:
  bool painted_ = false;
};

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Start-up floor", wxDefaultPosition, wxSize(1024, 768));
    auto* bar = new wxMenuBar;
    for (const char* title : {"&File", "&Edit", "&View", "&Insert", "&Tools", "&Help"}) {
      auto* menu = new wxMenu;
      for (int item = 0; item < 12; ++item) menu->Append(wxID_ANY, wxString::Format("Item %d", item));
      bar->Append(menu, title);
    }
    frame->SetMenuBar(bar);
    wxToolBar* tools = frame->CreateToolBar();
    for (int tool = 0; tool < 12; ++tool)
      tools->AddTool(wxID_ANY, wxString::Format("Tool %d", tool), wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR));
    tools->Realize();
    frame->CreateStatusBar(3);
    new Pane(frame);
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(BareApp);
