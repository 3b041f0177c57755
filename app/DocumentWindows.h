#pragma once
// The windows of an open document: the wx document that owns the model's
// document (CZarqDoc) and answers for it to the data object (IDocumentHost),
// its view, and the child frame (a tab of the main window) that shows it.
//
// The diagram view itself is app/ZarqView.h.

#include <wx/docmdi.h>
#include <wx/docview.h>

#include <memory>
#include <string>

#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "app/ZarqView.h"


// Command ids of the document: the program's numbers, which the translation
// tables know the items by. wx takes window and menu ids below 0x7FFF only,
// so the framework's commands (57600 and up) run 0x8000 lower in the
// windows; ProgramCommandId gives the number back.
constexpr int WxCommandId(int programId) { return programId >= 0x8000 ? programId - 0x8000 : programId; }
constexpr int ProgramCommandId(int wxId) { return wxId >= 0x6000 && wxId < 0x7FFF ? wxId + 0x8000 : wxId; }
enum : int {
  kCmdRefreshAll = 1002,
  kCmdFileNew = WxCommandId(57600),
  kCmdFileOpen = WxCommandId(57601),
  kCmdFileClose = WxCommandId(57602),
  kCmdWindowNew = WxCommandId(57648),
  kCmdFileSave = WxCommandId(57603),
  kCmdFileSaveAs = WxCommandId(57604),
  kCmdFileMruFirst = WxCommandId(57616),
  kCmdFileMruLast = WxCommandId(57631),
  kCmdAppExit = WxCommandId(57665),
  kCmdViewEmotionalRelationships = 1190,
  kCmdTagEditor = 1119,
  kCmdTagDefinitions = 4021,
};

enum class PagePictureFormat : int;

class CZarqDocument : public wxDocument, public IDocumentHost {
 public:
  CZarqDocument();
  ~CZarqDocument() override;

  CZarqDoc& Model() { return *m_model; }
  CGlobal& Global() { return m_model->Global(); }

  // The window title: the file title, " *" when modified.
  std::string TitleText() const;
  // The title of one of the document's frames: with more than one, each
  // is numbered (":1", ":2"...) in the order the frames were opened.
  std::string FrameTitleText(const wxView* view) const;
  // Every frame of the document shows its title again.
  void RefreshTitles();

  // --- wxDocument
  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& path) override;
  bool OnSaveDocument(const wxString& path) override;
  bool OnCloseDocument() override;
  bool Save() override;
  bool SaveAs() override;
  bool OnSaveModified() override;
  bool IsModified() const override;
  void Modify(bool modified) override;
  bool DeleteContents() override { return true; }

  // --- IDocumentHost
  void SetDocumentModified(bool modified) override;
  void UpdateAllViews(int32_t hint, const RECT* rect) override;

  // Asks for the name to save under (a file dialog in the document's folder,
  // the file title as the default name); empty when cancelled.
  std::string AskSaveName();

  // Pictures of a page (app/PageExport.cpp): in memory, written to a file
  // by its extension (0 or the error), or on the clipboard as a bitmap with
  // an SVG beside it. A page that does not exist gives no picture.
  bool GetPictureOfZarqMap(int32_t page, PagePictureFormat format, std::string& bytes);
  uint32_t SavePictureOfZarqMap(int32_t page, const std::string& path);
  bool CopyPictureOfZarqMapToClipboard(int32_t page);

 private:
  void Attach();
  bool SaveTo(const std::string& path);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);

  std::unique_ptr<CZarqDoc> m_model;

  wxDECLARE_DYNAMIC_CLASS(CZarqDocument);
  wxDECLARE_EVENT_TABLE();
};

class CChildFrame : public wxDocMDIChildFrame {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
  ~CChildFrame() override;

 private:
  wxMenu* m_recentFiles = nullptr;
};

// The counts a document's page shows (and the tests compare).
struct DocumentCounts {
  int individuals = 0;
  int families = 0;
  int pages = 0;
};
DocumentCounts CountDocument(CGlobal& global);
