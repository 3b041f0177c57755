// The close question of a document that has no changes of its own but whose
// pictures were read meanwhile: it offers to save the picture facts, and
// once saved (or when nothing new was learnt) it asks nothing.

#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>

#include "app/DocumentWindows.h"
#include "document/Global.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"
#include "tests/app/EditorTestFixture.h"

namespace {

class PictureCloseQuestion : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Photos.zql", 3));
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image(30, 20);
    image.SetRGB(wxRect(0, 0, 30, 20), 200, 90, 40);
    file = dir.path() + "/photo.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG));
  }
  std::string file;
};

}  // namespace

TEST_F(PictureCloseQuestion, UpdatedPictureFactsAskToBeSavedAndASaveSettlesThem) {
  CGlobal& data = doc->Global();
  auto* picture = new CPicture;
  picture->SetFile(Utf8ToU16(file).c_str(), true);
  data.AddObjectUndoable(picture, nullptr);
  ASSERT_TRUE(doc->Save());
  ASSERT_FALSE(doc->IsModified());
  EXPECT_FALSE(data.PictureCache().HasReadsSinceSave());

  // A read learns the file's size and dimensions: the document has no
  // changes, yet the question comes, and Cancel keeps it open.
  CPictureFileInfo* record = picture->GetCacheRecord();
  ASSERT_NE(record, nullptr);
  record->ReadImage(false);
  {
    MessageBoxRecorder boxes(IDCANCEL);
    EXPECT_FALSE(doc->OnSaveModified());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("contains updated picture properties"), std::string::npos) << boxes.LastText();
    EXPECT_NE(boxes.LastText().find("Photos"), std::string::npos) << boxes.LastText();
  }
  // Yes saves the facts with the document.
  {
    MessageBoxRecorder boxes(IDYES);
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  EXPECT_GT(picture->GetFileInfoList().GetLength(), 0);
  EXPECT_FALSE(data.PictureCache().HasReadsSinceSave());
  // Nothing new since: no question.
  {
    MessageBoxRecorder boxes(IDCANCEL);
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_TRUE(boxes.boxes().empty());
  }
  // Read again, the same facts: still no question.
  record->ReadImage(false);
  {
    MessageBoxRecorder boxes(IDCANCEL);
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_TRUE(boxes.boxes().empty());
  }
}
