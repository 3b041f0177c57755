/*
 * These tests pin down how one document's display settings are held, saved and read back. Setters
 * fill a fixed block of bytes and the texts beside it. An archive turns the object into the file
 * form, while the image form serves undo, and both must give the same object back. The password
 * dialog and the font cache are installed hooks shared by the whole process, so a test that
 * installs its own puts the earlier one back at its end.
 */
#include "document/pages/DisplaySettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Utf8(const char* packed) { return PropertyText::FromPacked(packed).ToUtf8(); }

// The bytes are copied into a vector because the archive that produced the block is local to this
// function. A null block is recorded as a failure and gives an empty vector, so the calling test
// still runs on.
Bytes SaveInFileForm(DisplaySettings& settings) {
  CObjectArchive out;
  const uint8_t* block = out.SaveObjectToBlock(&settings, false);
  EXPECT_NE(block, nullptr);
  return block ? Bytes(block, block + out.GetSize()) : Bytes();
}

// The two hashes share no 16-byte run, so a search for one in a saved block cannot match the
// other.
const uint8_t kHashA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kHashB[16] = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};

// Gives the settings values that differ from the defaults, so that a field lost in a round trip
// shows up. A failed ASSERT leaves only this function: the date and the font would then stay unset
// while the calling test continues.
void Fill(DisplaySettings& s) {
  s.SetDisplayNameFormat(21);
  s.SetFullNameFormat(40);
  s.SetDisplayLines(5);
  s.SetFlags(DisplaySettings::kNamesUseDefaultFont | DisplaySettings::kLabelsUseDefaultFont);
  s.SetText(DisplaySettings::kItemTitle, "The Smiths");
  // The leading 0xFE byte belongs to the packed form and is absent from the text read back later.
  // The literal is split before the last "e" because e is a hex digit and would otherwise be taken
  // into the \x9F escape.
  s.SetText(DisplaySettings::kItemComment, "\xFE" "Gr\xC3\xBC\xC3\x9F" "e");
  s.SetText(DisplaySettings::kItemPasswordHint, "the dog");
  s.SetPasswordHash(0, kHashA);
  s.SetPasswordHash(1, kHashB);
  DateValue date;
  ASSERT_TRUE(date.ParseUtf8("12 MAR 1987"));
  s.SetReferenceDate(date);
  s.SetFont("DejaVu Serif");
}

TEST(DisplaySettings, StartsWithTheDocumentedDefaults) {
  DisplaySettings s;
  EXPECT_EQ(s.GetDisplayNameFormat(), 16);
  EXPECT_EQ(s.GetFullNameFormat(), 37);
  EXPECT_EQ(s.GetDisplayLines(), 3);
  EXPECT_EQ(s.GetFlags(), 0u);
  // Bytes 0 to 2 hold the three nonzero defaults 16, 37 and 3, so the check for zeros starts at 3.
  for (size_t i = 3; i < kSettingsBlockSize; ++i) EXPECT_EQ(s.GetBlock()[i], 0) << i;
  EXPECT_EQ(Utf8(s.GetFontName()), "Sans");
  EXPECT_EQ(s.GetFont()->name, "Sans");
  EXPECT_FALSE(s.HasFontChanged());
  EXPECT_TRUE(s.CheckPassword("Family.zqm")) << "no password: no dialog";
}

// The flags take bytes 4 to 7, lowest byte first: 0x00300070 is stored as 70 00 30 00. Byte 3
// stays zero between the line count and the flags.
TEST(DisplaySettings, TheBlockHasAFixedLittleEndianLayout) {
  DisplaySettings s;
  s.SetFlags(0x00300070);
  const auto& b = s.GetBlock();
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(b[4], 0x70);
  EXPECT_EQ(b[5], 0x00);
  EXPECT_EQ(b[6], 0x30);
  EXPECT_EQ(b[7], 0x00);
}

TEST(DisplaySettings, EverythingTravelsThroughTheBinaryBlockAndBack) {
  DisplaySettings original;
  Fill(original);
  const Bytes block = SaveInFileForm(original);

  // The 144 bytes are in the block as they are held.
  const auto& raw = original.GetBlock();
  EXPECT_NE(std::search(block.begin(), block.end(), raw.begin(), raw.end()), block.end());

  DisplaySettings back;
  CObjectArchive in;
  // A successful load returns the very object passed in, and a failed one returns null.
  ASSERT_EQ(in.LoadObject(block.data(), block.size(), &back), &back);
  EXPECT_EQ(back.GetBlock(), original.GetBlock());
  EXPECT_EQ(Utf8(back.GetText(DisplaySettings::kItemTitle)), "The Smiths");
  EXPECT_EQ(Utf8(back.GetText(DisplaySettings::kItemComment)), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(back.GetReferenceDate(), original.GetReferenceDate());
  EXPECT_EQ(back.GetFont()->name, "DejaVu Serif");
  EXPECT_TRUE(back.HasFontChanged()) << "a different font name read lays out again";
  // Saving the loaded object again must give identical bytes, which also covers the fields not
  // compared one by one above, such as the password hint.
  EXPECT_EQ(SaveInFileForm(back), block);

  // The memory form (undo) gives the same object back too.
  const SnapshotBytes image = original.MakeImage();
  DisplaySettings copy;
  ASSERT_TRUE(copy.ReadImage(image));
  EXPECT_EQ(copy.MakeImage(), image);
}

// Undo compares and restores images, so an edit that leaves the image unchanged would be lost to
// it. Each edit must therefore use a value other than the default.
TEST(DisplaySettings, EveryFieldIsInTheImage) {
  using Edit = void (*)(DisplaySettings&);
  const Edit edits[] = {
      [](DisplaySettings& s) { s.SetDisplayNameFormat(1); },
      [](DisplaySettings& s) { s.SetFullNameFormat(2); },
      [](DisplaySettings& s) { s.SetDisplayLines(1); },
      [](DisplaySettings& s) { s.SetFlags(DisplaySettings::kDatesUseDefaultFont); },
      [](DisplaySettings& s) { s.SetText(DisplaySettings::kItemDescription, "About"); },
      [](DisplaySettings& s) { s.SetText(DisplaySettings::kItemNameDisplay, "Name"); },
      [](DisplaySettings& s) { s.SetPasswordHash(0, kHashA); },
      [](DisplaySettings& s) { s.SetFont("DejaVu Sans Mono"); },
      [](DisplaySettings& s) {
        DateValue d;
        d.ParseUtf8("2000");
        s.SetReferenceDate(d);
      },
  };
  for (Edit edit : edits) {
    // A fresh object for each edit keeps one change from hiding that another has no effect.
    DisplaySettings s;
    const SnapshotBytes before = s.MakeImage();
    edit(s);
    EXPECT_NE(s.MakeImage(), before);
  }
}

TEST(DisplaySettings, ACutBlockIsAnErrorAndChangesNothing) {
  DisplaySettings original;
  Fill(original);
  const Bytes block = SaveInFileForm(original);
  // The recorder has to exist before the loads, since it collects the message boxes they raise.
  MessageBoxRecorder boxes;
  // The cuts run from no data at all to a block short of its last byte, so a loss at the very end
  // must be noticed as well.
  for (size_t keep : {size_t{0}, size_t{12}, size_t{40}, block.size() / 2, block.size() - 1}) {
    CObjectArchive in;
    Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(keep));
    DisplaySettings target;
    EXPECT_EQ(in.LoadObject(cut.data(), cut.size(), &target), nullptr) << keep;
  }
  EXPECT_EQ(boxes.boxes().size(), 5u) << "each failure is reported";
}

// An absent hash takes no room in the file: one hash adds exactly its 16 bytes, and nothing is
// written in place of the second.
TEST(DisplaySettings, OnlyTheHashesPresentAreStored) {
  DisplaySettings none, one;
  one.SetPasswordHash(0, kHashA);
  const size_t without = SaveInFileForm(none).size();
  const Bytes with = SaveInFileForm(one);
  EXPECT_EQ(with.size(), without + 16);
  EXPECT_NE(std::search(with.begin(), with.end(), kHashA, kHashA + 16), with.end());
  EXPECT_EQ(std::search(with.begin(), with.end(), kHashB, kHashB + 16), with.end());
  // A null pointer removes the hash in that slot. With slot 1 never set, no password remains.
  one.SetPasswordHash(0, nullptr);
  EXPECT_FALSE(one.HasPassword());
}

TEST(DisplaySettings, APasswordAsksTheInstalledDialog) {
  // These are static so that the lambda below can write to them without capturing anything.
  static std::string seenHint;
  static uint32_t seenWhich = 0;
  DisplaySettings s;
  s.SetPasswordHash(1, kHashB);
  s.SetText(DisplaySettings::kItemPasswordHint, "the dog");
  EXPECT_FALSE(s.CheckPassword("Family.zqm")) << "no dialog installed: a protected document stays closed";
  // The prompt gets both hashes as one run of 32 bytes, with slot 1 starting at offset 16. Its
  // answer becomes the result of CheckPassword.
  PasswordPrompt previous = SetPasswordPrompt([](const char*, const uint8_t (&hashes)[32], uint32_t which, const char* hint) {
    seenHint = Utf8(hint);
    seenWhich = which;
    return std::memcmp(hashes + 16, kHashB, 16) == 0;
  });
  EXPECT_TRUE(s.CheckPassword("Family.zqm"));
  EXPECT_EQ(seenHint, "the dog");
  // With just slot 1 filled, the prompt is told 2.
  EXPECT_EQ(seenWhich, 2u);
  SetPasswordPrompt(previous);
}

TEST(DisplaySettings, FontsComeFromTheInstalledCache) {
  static int made = 0;
  // This cache remembers the last font made and builds a new record when another name is asked
  // for. Both objects below ask for the same name in turn, so they must end up with the same
  // pointer.
  DisplayFontCache previous = SetDisplayFontCache([](const char* name) {
    static DisplayFontRef shared;
    if (!shared || shared->name != name) {
      auto font = std::make_shared<DisplayFont>();
      font->name = name;
      shared = font;
      ++made;
    }
    return shared;
  });
  DisplaySettings a, b;
  a.SetFont("DejaVu Sans Mono");
  b.SetFont("DejaVu Sans Mono");
  EXPECT_EQ(a.GetFont(), b.GetFont()) << "one shared record per font";
  EXPECT_TRUE(a.HasFontChanged());
  // The hook outlives this test, so the earlier cache is put back for the tests that follow.
  SetDisplayFontCache(previous);
}

// Detaching empties the object's lists into the pair, and attaching moves them back. The same
// pointer must return, not a copy of the object it points to.
TEST(DisplaySettings, DetachedListsComeBack) {
  DisplaySettings s;
  auto* holder = new DisplaySettings;
  s.Objects().Add(holder);
  DisplaySettings::ListPair pair;
  s.DetachLists(pair);
  EXPECT_TRUE(s.Objects().IsEmpty());
  EXPECT_EQ(pair.first.GetSingle(), holder);
  s.AttachLists(pair);
  EXPECT_EQ(s.Objects().GetSingle(), holder);
}

}  // namespace
