// Live retranslation: RetranslateAll with a menu bar of the whole command
// table and 20 open windows (10 dialogs and 10 property sheets of two built
// pages each, 12 translated controls a window or page), side by side in the
// same run with a plain wx relabel of the same controls, captions, tabs and
// menu items from prepared lists of texts. Each round switches between two
// languages whose every text differs, so both rewrite everything; loading
// the pack is left out of the time. Target: RetranslateAll at most 2x the
// plain relabel.
//
// The sheets are modal: they are opened one inside the other and the
// measurement runs inside the innermost. Run under xvfb-run when there is no
// display.

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "bench/support/WxBench.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/Retranslate.h"
#include "foundation/services/ErrorInfo.h"
#include "localisation/DialogTable.h"
#include "localisation/Dictionary.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/Translation.h"
#include "localisation/TranslationTables.h"

namespace {

constexpr int kDialogs = 10;
constexpr int kSheets = 10;
constexpr int kPagesPerSheet = 2;
constexpr int kControls = 12;
constexpr int32_t kFirstControl = 1100;
constexpr uint32_t kDialogTemplate = 64100;
constexpr uint32_t kPageTemplate = 64101;
constexpr int kFirstMenuItem = 30000;

std::vector<DialogBinding> MakeBindings() {
  static std::vector<std::string> keys;
  std::vector<DialogBinding> bindings;
  for (int i = 0; i < kControls; ++i) keys.push_back("txtBench" + std::to_string(i));
  for (int i = 0; i < kControls; ++i)
    bindings.push_back({keys[static_cast<size_t>(i)].c_str(), static_cast<uint32_t>(kFirstControl + i)});
  bindings.push_back({"btnOK", 1});
  bindings.push_back({"btnCancel", 2});
  bindings.push_back({nullptr, 0});
  return bindings;
}
const std::vector<DialogBinding>& Bindings() {
  static const std::vector<DialogBinding> bindings = MakeBindings();
  return bindings;
}
DialogTableRow g_dialogRow{kDialogTemplate, "BenchDialog", nullptr};
DialogTableRow g_pageRow{kPageTemplate, "BenchPage", nullptr};

void AddLabels(wxWindow& window, wxSizer& sizer) {
  for (int i = 0; i < kControls; ++i)
    sizer.Add(new wxStaticText(&window, kFirstControl + i, "label " + std::to_string(i)), 0, wxALL, 2);
}

class BenchDialog final : public CDialogBase {
 public:
  explicit BenchDialog(wxWindow* parent) : CDialogBase(kDialogTemplate, parent) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddLabels(*this, *sizer);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL, 4);
    SetSizer(sizer);
  }
};

class BenchPage final : public CPropertyPageBase {
 public:
  BenchPage() : CPropertyPageBase(kPageTemplate) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddLabels(*this, *sizer);
    SetSizer(sizer);
  }
};

// --- the two languages

// The pack of language `n` (0 or 1): every text of the bench's windows and
// of the command table, each different in the two.
std::string PackText(int n) {
  const std::string tag = n == 0 ? "Alpha" : "Beta";
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"X" +
                    std::to_string(n) + "\">\n<Dialogs>\n";
  xml += "<Dialog ID=\"Fallback\"><C ID=\"btnOK\" T=\"" + tag + " OK\"/><C ID=\"btnCancel\" T=\"" + tag +
         " Cancel\"/></Dialog>\n";
  for (const char* dialog : {"BenchDialog", "BenchPage"}) {
    xml += "<Dialog ID=\"" + std::string(dialog) + "\" Caption=\"" + tag + " " + dialog + "\">\n";
    for (int i = 0; i < kControls; ++i)
      xml += "<C ID=\"txtBench" + std::to_string(i) + "\" T=\"" + tag + " text &amp;" + std::to_string(i) + "\"/>\n";
    xml += "</Dialog>\n";
  }
  xml += "</Dialogs>\n<MenuItems>\n";
  for (const CommandRow& row : CommandTable())
    xml += "<Item ID=\"" + std::string(row.key) + "\" T=\"" + tag + " " + row.key + "\"/>\n";
  xml += "</MenuItems>\n</ZarquelLanguagePack>\n";
  return xml;
}

void SelectPack(int n) {
  static const std::string texts[2] = {PackText(0), PackText(1)};
  auto dictionary = std::make_unique<CLanguageDictionary>();
  ErrorInfo errors;
  if (!dictionary->Load(texts[n].data(), texts[n].size(), errors)) std::abort();
  dictionary->SetCode(n == 0 ? "X0" : "X1");
  SetCurrentDictionary(std::move(dictionary));
}

// --- the windows

wxFrame* g_frame = nullptr;
std::vector<BenchDialog*> g_dialogs;
std::vector<CPropertySheetBase*> g_sheets;
// The menu bar's items and the command key of each.
std::vector<std::pair<wxMenuItem*, const char*>> g_menuItems;

void BuildMenuBar() {
  auto* bar = new wxMenuBar;
  wxMenu* menu = nullptr;
  int id = kFirstMenuItem;
  for (const CommandRow& row : CommandTable()) {
    if (!menu || menu->GetMenuItemCount() >= 40) {
      menu = new wxMenu;
      bar->Append(menu, "Menu " + std::to_string(bar->GetMenuCount()));
    }
    g_menuItems.emplace_back(menu->Append(id++, row.key), row.key);
  }
  g_frame->SetMenuBar(bar);
}

// The frames' share of RetranslateAll: each command's item gets its text.
void TranslateBenchMenus() {
  for (auto& [item, key] : g_menuItems) {
    const char* text = GetMenuItemText(key);
    if (!text || !*text) continue;
    const wxString label = wxString::FromUTF8(text);
    if (item->GetItemLabel() != label) item->SetItemLabel(label);
  }
}

// --- the plain relabel: the same controls from prepared lists

struct PlainTexts {
  wxString ok, cancel, dialogCaption, pageCaption;
  std::vector<wxString> controls;
  std::vector<wxString> menus;
};
PlainTexts g_plain[2];

void PrepareTexts() {
  for (int n = 0; n < 2; ++n) {
    const std::string tag = n == 0 ? "Alpha" : "Beta";
    PlainTexts& t = g_plain[n];
    t.ok = tag + " OK";
    t.cancel = tag + " Cancel";
    t.dialogCaption = tag + " BenchDialog";
    t.pageCaption = tag + " BenchPage";
    for (int i = 0; i < kControls; ++i) t.controls.push_back(tag + " text &" + std::to_string(i));
    for (const auto& [item, key] : g_menuItems) t.menus.push_back(wxString::FromUTF8(tag + " " + key));
  }
}

void RelabelControls(wxWindow& window, const PlainTexts& t) {
  for (int i = 0; i < kControls; ++i)
    if (wxWindow* control = window.FindWindow(kFirstControl + i)) control->SetLabel(t.controls[static_cast<size_t>(i)]);
  window.Layout();
}

void PlainRelabel(const PlainTexts& t) {
  for (BenchDialog* dialog : g_dialogs) {
    RelabelControls(*dialog, t);
    dialog->FindWindow(wxID_OK)->SetLabel(t.ok);
    dialog->FindWindow(wxID_CANCEL)->SetLabel(t.cancel);
    dialog->SetTitle(t.dialogCaption);
  }
  for (CPropertySheetBase* sheet : g_sheets) {
    sheet->FindWindow(wxID_OK)->SetLabel(t.ok);
    sheet->FindWindow(wxID_CANCEL)->SetLabel(t.cancel);
    for (int p = 0; p < sheet->GetPageCount(); ++p) {
      sheet->GetBookCtrl()->SetPageText(static_cast<size_t>(p), t.pageCaption);
      RelabelControls(*sheet->GetPage(p), t);
    }
  }
  for (size_t i = 0; i < g_menuItems.size(); ++i) g_menuItems[i].first->SetItemLabel(t.menus[i]);
}

void BM_RetranslateAll(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    n = 1 - n;
    SelectPack(n);
    state.ResumeTiming();
    RetranslateAll();
  }
  // The last round's texts are in the windows.
  const wxString expected = g_plain[n].controls[3];
  if (g_dialogs.back()->FindWindow(kFirstControl + 3)->GetLabel() != expected)
    state.SkipWithError(("a dialog does not show the language's texts: " +
                         g_dialogs.back()->FindWindow(kFirstControl + 3)->GetLabel().utf8_string() + " / " +
                         expected.utf8_string())
                            .c_str());
  else if (g_sheets.front()->GetPage(1)->FindWindow(kFirstControl + 3)->GetLabel() != expected)
    state.SkipWithError("a sheet's page does not show the language's texts");
  else if (g_menuItems.back().first->GetItemLabel() != g_plain[n].menus.back())
    state.SkipWithError("the menus do not show the language's texts");
  state.counters["windows"] = static_cast<double>(g_dialogs.size() + g_sheets.size());
  state.counters["menu items"] = static_cast<double>(g_menuItems.size());
}

void BM_PlainRelabel(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    n = 1 - n;
    PlainRelabel(g_plain[n]);
  }
}

// RetranslateAll first: a text the plain relabel wrote behind its back would
// count as the window's own and be kept.
BENCHMARK(BM_RetranslateAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainRelabel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int g_result = 0;

void RunBenchmarks() {
  for (int i = 0; i < kDialogs; ++i) {
    auto* dialog = new BenchDialog(g_frame);
    dialog->CreateModeless();
    g_dialogs.push_back(dialog);
  }
  PrepareTexts();
  benchsupport::RatioReporter reporter(
      {{"RetranslateAll", "PlainRelabel", "RetranslateAll / plain wx relabel, 20 windows and the command table", 2.0,
        benchsupport::Clock::kReal}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (BenchDialog* dialog : g_dialogs) dialog->Destroy();
  g_dialogs.clear();
}

// Opens sheet `n` modally; inside it the next one, and inside the last the
// measurement.
void OpenSheet(int n) {
  if (n == kSheets) {
    RunBenchmarks();
    return;
  }
  CPropertySheetBase sheet(g_frame);
  for (int p = 0; p < kPagesPerSheet; ++p) sheet.AddPageTranslated(new BenchPage);
  sheet.SetTitleUtf8("Bench sheet");
  g_sheets.push_back(&sheet);
  wxTheApp->CallAfter([&sheet, n] {
    for (int p = 0; p < kPagesPerSheet; ++p) sheet.BuildPage(p);
    OpenSheet(n + 1);
    sheet.EndDialog(IDCANCEL);
  });
  sheet.DoModal();
  g_sheets.pop_back();
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::WxBench bench(argc, argv);
  if (!bench.IsOk()) return 1;
  InstallLocalisation();
  InstallControls();
  g_dialogRow.bindings = Bindings().data();
  g_pageRow.bindings = Bindings().data();
  RegisterDialogRow(&g_dialogRow);
  RegisterDialogRow(&g_pageRow);
  SetRetranslateHooks({nullptr, &TranslateBenchMenus});
  g_frame = new wxFrame(nullptr, wxID_ANY, "bench");
  BuildMenuBar();
  g_frame->Show();
  SelectPack(0);
  OpenSheet(0);
  g_frame->Destroy();
  return g_result;
}
