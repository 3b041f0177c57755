// The picture-change stamp behind the document's close question, the
// copying of updated picture facts, and the state texts of unread files in
// the current language.

#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"
#include "support/FakeMessageTexts.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Follows one picture from an unread file through reading, committing and saving, and then checks
// the words shown for files that could not be read. A fixture installs a host whose cache hands
// out the file records. Reading changes the record and the cache's stamp, committing copies the
// facts into the picture, and marking the stamp as saved settles only the stamp. The two answers
// are therefore checked separately at each step.
struct FactsStampHost final : IPictureDocumentHost {
  CPictureCache* GetPictureCache(CGlobal*) override { return &cache; }
  std::u16string GetDocumentFolder(CGlobal*) override { return {}; }
  CPictureCache cache;
};

class PictureFactsStamp : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = SetPictureDocumentHost(&host); }
  // The host is a member of the fixture and dies with it, so the previous one is put back before
  // the global pointer could outlive it.
  void TearDown() override { SetPictureDocumentHost(m_previous); }
  FactsStampHost host;
  IPictureDocumentHost* m_previous = nullptr;
};

}  // namespace

TEST_F(PictureFactsStamp, OnlyAReadSinceTheSaveWithNewFactsAsksAndCommittingSettlesIt) {
  const testsupport::TestImageFolder& images = testsupport::Images();
  ASSERT_TRUE(images.Ok()) << images.Error();
  CPicture picture;
  picture.SetFile(Utf8ToU16(images.Path("rgb.png")).c_str(), true);
  PtrArray pictures;
  // The array holds a bare pointer to the picture on the stack, which has to outlive it.
  pictures.Add(&picture);
  CPictureCache& cache = host.cache;

  EXPECT_FALSE(cache.HasReadsSinceSave());
  CPictureFileInfo* record = picture.GetCacheRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(HasUpdatedPictureFacts(pictures)) << "nothing read yet";

  record->ReadImage(false);
  EXPECT_TRUE(cache.HasReadsSinceSave());
  EXPECT_TRUE(HasUpdatedPictureFacts(pictures));
  EXPECT_EQ(picture.GetFileInfoList().GetLength(), 0) << "asking copies nothing";
  EXPECT_TRUE(HasUpdatedPictureFacts(pictures)) << "and asking twice answers the same";

  // Returns the number of pictures whose facts were updated, so a second call with nothing new
  // gives 0.
  EXPECT_EQ(CommitPictureFacts(pictures), 1u);
  EXPECT_GT(picture.GetFileInfoList().GetLength(), 0);
  EXPECT_FALSE(HasUpdatedPictureFacts(pictures));
  EXPECT_EQ(CommitPictureFacts(pictures), 0u);

  // Saving takes the stamp; a read that learns the same facts again makes
  // the stamp move but finds nothing new to save.
  cache.MarkReadStampSaved();
  EXPECT_FALSE(cache.HasReadsSinceSave());
  record->ReadImage(false);
  EXPECT_TRUE(cache.HasReadsSinceSave());
  // The stamp alone would ask about saving after every read. Comparing the facts keeps a repeated
  // read of an unchanged file from doing so.
  EXPECT_FALSE(HasUpdatedPictureFacts(pictures));
}

TEST_F(PictureFactsStamp, StateTextsComeFromTheLanguagePackWithEnglishBehind) {
  testsupport::TempDir dir;
  CPicture missing;
  missing.SetFile(Utf8ToU16(dir / "gone.png").c_str(), true);
  CPictureFileInfo* record = missing.GetCacheRecord();
  ASSERT_NE(record, nullptr);
  std::string text;
  // The return value 1 means the file is not readable as a picture so far, and the text may still
  // be empty.
  EXPECT_EQ(record->GetStateText(text), 1);
  EXPECT_EQ(text, "") << "not read yet: nothing to say";
  record->ReadImage(false);
  EXPECT_EQ(record->GetStateText(text), 1);
  EXPECT_EQ(text, "file not found");
  {
    // The replacement texts are confined to this block, so the rows below see the English ones.
    testsupport::FakeMessageTexts texts;
    texts.texts["Messages|txtPictureFileNotFound"] = "\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5 \xD7\x97\xD7\xA1\xD7\xA8";
    // The record is not read again: the text is looked up at each call and not stored with the
    // result, so a change of language shows at once.
    EXPECT_EQ(record->GetStateText(text), 1);
    EXPECT_EQ(text, "\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5 \xD7\x97\xD7\xA1\xD7\xA8");
    // The read result 2 leads to the same message as the record's state.
    EXPECT_EQ(std::string(PictureReadResultText(2)), "\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5 \xD7\x97\xD7\xA1\xD7\xA8");
  }
  struct Row {
    uint32_t state;
    const char* english;
  };
  const Row rows[] = {{kPictureDownloadFailed, "download failed"}, {kPictureUnknownType, "unknown image type"},
                      {kPictureCorrupted, "file corrupted"},       {kPictureOutOfMemory, "out of memory"},
                      {kPictureReading, "reading..."},             {7, "unknown error"}};
  for (const Row& row : rows) EXPECT_STREQ(PictureStateText(row.state), row.english) << row.state;
}
