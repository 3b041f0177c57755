#pragma once
// The diagram view's export and picture maintenance commands (their
// handlers are CZarqView members, app/ViewExportCommands.cpp), and the
// document work behind the picture maintenance.

#include <cstddef>
#include <string>
#include <vector>

class CGlobal;
class CPictureBase;
class wxMenu;

enum : int {
  kCmdExportXml = 972,
  kCmdExportGedcom = 973,
  kCmdExportText = 974,
  kCmdSaveVersion1 = 975,
  // The English text is "Export Picture..." (PNG, SVG or PDF).
  kCmdExportPicture = 976,
  kCmdGenerateReport = 977,
  kCmdExportGedcomViaReport = 3003,
  kCmdMovePictures = 4156,
  kCmdFlushPictures = 4157,
};

// Forgets what is known of every picture file of the document (the facts
// stored with each picture and the cache's records and images), so that
// each file is read again on its next use; the number of pictures whose
// stored facts went (the document is then modified).
size_t FlushCachedPictureProperties(CGlobal& global);
// The document's pictures (their records), in the document's order.
std::vector<CPictureBase*> PicturesOf(CGlobal& global);

// Gives the pictures whose stored path lies in the folder `from` the same
// path under `to` ("*" moves every picture: `to` and its file name); the
// paths change, not the files. The number changed; `renamed` receives a
// line per picture.
size_t MovePictureFiles(CGlobal& global, const std::u16string& from, const std::u16string& to,
                        std::vector<std::u16string>* renamed = nullptr);

// The File menu's export items, in a submenu "Export" (the view answers
// them).
void AppendExportMenu(wxMenu& fileMenu);
