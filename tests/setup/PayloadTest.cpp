// The installer's two blocks, written by the packer and read back: files
// packed and plain, skins paths, folders, padding and times survive the
// round trip; every damaged directory is refused with its message before a
// file is written; paths that would leave their folder are refused; the
// agreement's forms and the trailer that finds both blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "setup/Installer.h"
#include "setup/Payload.h"
#include "setup/SetupTesting.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using setuptest::Item;
using setuptest::RecordingUi;

// The seed makes the bytes the same in every run, so a failure can be repeated. Deflate gains
// nothing on such bytes, which makes the packer store the file plain.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random() & 0xFF);
  return bytes;
}

// Writes the low byte first whatever the machine's own order: 300, or 0x12C, becomes 2C 01 00 00.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A payload assembled by hand: a raw directory (packed here, its stated
// unpacked size given) and the file data after it.
std::vector<uint8_t> RawPayload(const std::vector<uint8_t>& directory, uint32_t statedSize,
                                const std::vector<uint8_t>& data) {
  // compressBound gives the room compress2 may need at worst. compress2 then sets the same
  // variable to the size it used, and the resize drops the rest.
  uLongf room = compressBound(directory.size());
  std::vector<uint8_t> packed(room);
  compress2(packed.data(), &room, directory.data(), directory.size(), 6);
  packed.resize(room);
  std::vector<uint8_t> out;
  // Two sizes come first, then the packed directory, then zeros up to a multiple of 4 counted from
  // the start of the payload. A stream of 21 bytes ends at 8 + 21 = 29 and gets three zeros, so
  // the file data starts at 32. The stated size is written as given, so that a test can make it
  // wrong.
  PutLe32(out, uint32_t(packed.size()));
  PutLe32(out, statedSize);
  out.insert(out.end(), packed.begin(), packed.end());
  while (out.size() % 4) out.push_back(0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// One directory entry; the path padded with zeros to 4.
void PutEntry(std::vector<uint8_t>& dir, uint32_t size, uint32_t stored, const std::string& path) {
  // An entry is 16 bytes of numbers, the path and its zero, then the padding. "first.txt" takes 16
  // + 9 + 1 = 26 bytes and is filled up to 28. The 64-bit time goes in as two halves, the low one
  // first.
  PutLe32(dir, size);
  PutLe32(dir, stored);
  PutLe32(dir, uint32_t(setuptest::kSomeTime));
  PutLe32(dir, uint32_t(setuptest::kSomeTime >> 32));
  dir.insert(dir.end(), path.begin(), path.end());
  dir.push_back(0);
  while (dir.size() % 4) dir.push_back(0);
}

// Lists folders as well as files, with paths relative to the folder. The names are sorted because
// a directory is read in no fixed order. An error ends the walk quietly, so a folder that does not
// exist gives an empty list.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    files.push_back(fs::relative(it->path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(PayloadRoundTrip, EveryFileComesBackWithItsBytesPlaceModeAndTime) {
  const std::string packable = setuptest::Repetitive(70000);
  const std::string random = RandomBytes(4099, 7);
  // The positions matter: the checks below pick entries by index, and the table of expected files
  // refers to items by number.
  const std::vector<setup::PackItem> items = {
      Item("zarquel", random),                                  // plain (does not pack), a program
      Item("README.txt", packable),                             // packed
      Item("a", "x"),                                           // one byte: three of padding
      Item("SampleFiles\\Family Tree.zql", "PK\x03\x04 five"),  // a folder with a blank in its name
      Item("SampleFiles\\Deep\\er\\odd.bin", RandomBytes(7, 3), setuptest::kSomeTime + 10'000'000),
      Item(":Classic\\skin.xml", setuptest::Repetitive(999, 'k')),
      Item(":Classic\\images\\dot.png", RandomBytes(33, 9)),
      Item("tools.sh", "#!/bin/sh\n"),
  };
  const std::vector<uint8_t> payload = setup::PackPayload(items, 9);

  std::vector<setup::PayloadEntry> entries;
  std::string message;
  ASSERT_TRUE(setup::ReadPayloadDirectory(payload.data(), payload.size(), entries, message)) << message;
  ASSERT_EQ(entries.size(), items.size());
  size_t expectedEnd = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(items[i].storedPath);
    EXPECT_EQ(entries[i].size, items[i].bytes.size());
    EXPECT_EQ(entries[i].dataOffset % 4, 0u);
    // Padding bytes are zeros up to the next file.
    for (size_t at = entries[i].dataOffset + entries[i].storedSize; at % 4; ++at) EXPECT_EQ(payload[at], 0);
    // Rounds the stored size up to a multiple of 4: 1 becomes 4, 7 becomes 8 and 4099 becomes
    // 4100. After the loop this is the padded end of the last file, and it must be the end of the
    // payload, with nothing left over.
    expectedEnd = entries[i].dataOffset + ((entries[i].storedSize + 3) & ~size_t(3));
  }
  EXPECT_EQ(expectedEnd, payload.size());
  // There is no separate mark for a plain file: equal sizes say that the data was not packed.
  EXPECT_EQ(entries[0].storedSize, entries[0].size) << "random bytes are stored plain";
  EXPECT_LT(entries[1].storedSize, entries[1].size / 10) << "a repetitive text is packed";
  // The leading ":" has become the flag and is no longer part of the path.
  EXPECT_TRUE(entries[5].underSkins);
  EXPECT_EQ(entries[5].relativePath, "Classic/skin.xml");

  testsupport::TempDir dir;
  RecordingUi ui;
  setup::Installation installation(setuptest::PlanIn(dir), ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  ASSERT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
  installation.CloseRecord();
  EXPECT_TRUE(ui.fileErrors.empty());

  struct Expect {
    std::string path;
    size_t item;
    mode_t mode;
  };
  const Expect expected[] = {
      {dir / "install/zarquel", 0, 0555},
      {dir / "install/README.txt", 1, 0444},
      {dir / "install/a", 2, 0555},
      {dir / "install/SampleFiles/Family Tree.zql", 3, 0444},
      {dir / "install/SampleFiles/Deep/er/odd.bin", 4, 0444},
      {dir / "skins/Classic/skin.xml", 5, 0444},
      {dir / "skins/Classic/images/dot.png", 6, 0444},
      {dir / "install/tools.sh", 7, 0555},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.path);
    // The times before the read below moves the access time.
    struct stat st{};
    ASSERT_EQ(stat(e.path.c_str(), &st), 0);
    const std::string content = testsupport::ReadFile(e.path);
    EXPECT_EQ(content, std::string(items[e.item].bytes.begin(), items[e.item].bytes.end()));
    EXPECT_EQ(setuptest::ModeOf(e.path), e.mode);
    // Item 4 was packed with a time 10,000,000 units later. A unit is 100 nanoseconds, so its file
    // must be exactly one second younger, which shows that each file gets the time from its own
    // entry.
    const int64_t extra = e.item == 4 ? 1 : 0;
    EXPECT_EQ(st.st_mtim.tv_sec, setuptest::kSomeTimeSeconds + extra);
    EXPECT_EQ(st.st_mtim.tv_nsec, setuptest::kSomeTimeNanoseconds);
    EXPECT_EQ(st.st_atim.tv_sec, setuptest::kSomeTimeSeconds + extra);
  }
  // Nothing else: no temporary files left beside the installed ones.
  EXPECT_EQ(FilesUnder(dir / "skins"), (std::vector<std::string>{"Classic", "Classic/images", "Classic/images/dot.png",
                                                                 "Classic/skin.xml"}));
}

TEST(PayloadRoundTrip, LevelZeroStoresEverythingPlainAndEmptyFilesAreLeftOut) {
  const std::vector<setup::PackItem> items = {Item("one.txt", setuptest::Repetitive(5000)), Item("empty.txt", ""),
                                              Item("two.txt", "22")};
  const std::vector<uint8_t> payload = setup::PackPayload(items, 0);
  std::vector<setup::PayloadEntry> entries;
  std::string message;
  ASSERT_TRUE(setup::ReadPayloadDirectory(payload.data(), payload.size(), entries, message)) << message;
  // The directory ends at an entry whose size is 0, so an empty file cannot be written into it.
  // The packer leaves it out, and "two.txt" moves up to the second place.
  ASSERT_EQ(entries.size(), 2u) << "a size of 0 would end the directory";
  EXPECT_EQ(entries[0].storedSize, 5000u);
  EXPECT_EQ(entries[1].relativePath, "two.txt");
}

TEST(PayloadDirectory, EveryDamageIsRefusedWithItsMessageAndNothingIsWritten) {
  // The smallest complete payload: one entry of 28 bytes and the closing zero word make the stated
  // 32, and the five bytes of "Hello" are padded to 8. The damaged cases start from it.
  const std::vector<uint8_t> good = RawPayload(
      [] {
        std::vector<uint8_t> dir;
        PutEntry(dir, 5, 5, "first.txt");
        PutLe32(dir, 0);
        return dir;
      }(),
      32, {'H', 'e', 'l', 'l', 'o', 0, 0, 0});
  // The same directory once more in its unpacked form, so that it can be packed with a wrong
  // stated size. The check that it has 32 bytes keeps the 36 and 28 below one word too large and
  // one word too small.
  std::vector<uint8_t> sane;
  PutEntry(sane, 5, 5, "first.txt");
  PutLe32(sane, 0);
  ASSERT_EQ(sane.size(), 32u);

  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    const char* message;
  };
  std::vector<Case> cases;
  // Six bytes do not even hold the two sizes, which take eight.
  cases.push_back({"six bytes", std::vector<uint8_t>(good.begin(), good.begin() + 6), "truncated"});
  {
    std::vector<uint8_t> p = good;
    // This is the low byte of the packed size. The other three are zero for so small a directory,
    // so the size becomes 240, while the whole payload has at most 64 bytes.
    p[0] = 0xF0;  // the directory's packed size beyond the end
    cases.push_back({"packed size too large", p, "beyond its end"});
  }
  cases.push_back({"stated size too large", RawPayload(sane, 36, {'H', 'e', 'l', 'l', 'o', 0, 0, 0}),
                   "does not unpack to its stated size"});
  cases.push_back({"stated size too small", RawPayload(sane, 28, {'H', 'e', 'l', 'l', 'o', 0, 0, 0}),
                   "does not unpack to its stated size"});
  {
    std::vector<uint8_t> p = good;
    // Offset 12 lies four bytes into the stream, past the two bytes of the zlib header. Should the
    // changed data still inflate, the checksum at the end of the stream would not match.
    p[12] ^= 0x55;  // inside the deflate data
    cases.push_back({"stream damaged", p, "does not unpack to its stated size"});
  }
  // Builds a directory with one entry; without the closing zero word it simply stops after that
  // entry.
  auto withEntry = [](uint32_t size, uint32_t stored, const std::string& path, bool end) {
    std::vector<uint8_t> dir;
    PutEntry(dir, size, stored, path);
    if (end) PutLe32(dir, 0);
    return dir;
  };
  const std::vector<uint8_t> data(64, 'z');
  // States the true unpacked size, so the directory itself unpacks and only the entry in it can be
  // the reason for the refusal.
  auto add = [&](const char* name, const std::vector<uint8_t>& dir, const char* message,
                 const std::vector<uint8_t>& fileData) {
    cases.push_back({name, RawPayload(dir, uint32_t(dir.size()), fileData), message});
  };
  add("stored size 0 for a file", withEntry(10, 0, "x.txt", true), "damaged", data);
  add("stored size above the size", withEntry(10, 11, "x.txt", true), "damaged", data);
  // This entry is also beyond what its 16 stored bytes could give, as the next one is. The
  // different message shows that the limit on a file's size is checked first.
  add("size beyond any file", withEntry(0x7FFFFFFF, 16, "x.txt", true), "too large", data);
  // Deflate gives at most about 1032 bytes for each stored byte, so 16 bytes can give some 16512.
  // The stated 16577 is refused from the numbers alone, before memory is set aside or anything is
  // unpacked.
  add("size beyond what its stream can give", withEntry(16 * 1032 + 65, 16, "x.txt", true), "damaged", data);
  // The file data has 64 bytes and the entry claims 100.
  add("data beyond the end", withEntry(100, 100, "x.txt", true), "truncated at", data);
  add("no end of directory", withEntry(8, 8, "x.txt", false), "has no end", data);
  {
    std::vector<uint8_t> dir;
    // The four numbers take 16 bytes and the eight letters end exactly where the directory ends. A
    // search for the closing zero must stop there and not run on into other memory.
    PutLe32(dir, 8);
    PutLe32(dir, 8);
    PutLe32(dir, 0);
    PutLe32(dir, 0);
    for (char c : std::string("abcdefgh")) dir.push_back(uint8_t(c));
    add("path without its zero", dir, "not terminated", data);
  }
  {
    std::vector<uint8_t> dir;
    // Only half of the four numbers are there, so the entry ends before its time.
    PutLe32(dir, 8);
    PutLe32(dir, 8);
    add("entry cut short", dir, "ends inside an entry", data);
  }
  // Paths that would leave the install or skins folder.
  for (const char* path : {"..\\..\\etc\\passwd", "\\etc\\passwd", "/etc/passwd", "C:\\boot.ini", ":..\\x.txt",
                           "a\\..\\..\\b", "a/../../b", "a\\\\b", "a\\.\\b", ":", "a\x01" "b", "sub\\"}) {
    // The sizes and the data are in order here, so the path is the one thing wrong. Backslash and
    // slash both count as separators. The literal with the control character is written in two
    // parts, because "\x01b" would be read as one longer hexadecimal number.
    cases.push_back({path, RawPayload(withEntry(8, 8, path, true), uint32_t(withEntry(8, 8, path, true).size()), data),
                     "outside its folders"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<setup::PayloadEntry> entries;
    std::string message;
    EXPECT_FALSE(setup::ReadPayloadDirectory(c.payload.data(), c.payload.size(), entries, message));
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // A refused directory hands out no entries, not even those read before the fault.
    EXPECT_TRUE(entries.empty());

    testsupport::TempDir dir;
    RecordingUi ui;
    setup::Installation installation(setuptest::PlanIn(dir), ui);
    // The same bytes go through the whole installation. It must fail with exit code 13, and its
    // error must contain the message that the reader gave.
    ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
    EXPECT_FALSE(installation.ExtractPayload(c.payload.data(), c.payload.size()));
    EXPECT_EQ(installation.ExitCode(), 13u);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find(message), std::string::npos) << ui.errors[0];
    EXPECT_FALSE(fs::exists(dir / "install")) << "the folder this run made goes again";
    EXPECT_FALSE(fs::exists(dir / "skins"));
    // From the install folder the first of the bad paths, "..\..\etc\passwd", would lead to an
    // "etc" beside the test's folder.
    EXPECT_FALSE(fs::exists(dir.path() + "/../etc"));
  }
  // The sane payload itself reads.
  std::vector<setup::PayloadEntry> entries;
  std::string message;
  // The payload that the damaged copies were made from is accepted, so their refusal comes from
  // the changes and not from the way it was built by hand.
  EXPECT_TRUE(setup::ReadPayloadDirectory(good.data(), good.size(), entries, message)) << message;
}

TEST(PayloadDirectory, ADamagedFileStopsTheWholeInstallationBeforeAnyFileIsWritten) {
  const std::vector<setup::PackItem> items = {Item("first.txt", "first"),
                                              Item("second.txt", setuptest::Repetitive(20000)),
                                              Item("third.txt", "third")};
  std::vector<uint8_t> payload = setup::PackPayload(items, 6);
  std::vector<setup::PayloadEntry> entries;
  std::string message;
  ASSERT_TRUE(setup::ReadPayloadDirectory(payload.data(), payload.size(), entries, message));
  // The damage must fall into a packed file. A directory entry carries no checksum, so a changed
  // byte in a plain file would not be noticed.
  ASSERT_LT(entries[1].storedSize, entries[1].size);
  payload[entries[1].dataOffset + entries[1].storedSize / 2] ^= 0xFF;

  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "asked");
    testsupport::TempDir dir;
    RecordingUi ui;
    setup::InstallPlan plan = setuptest::PlanIn(dir);
    plan.silent = silent;
    setup::Installation installation(plan, ui);
    ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
    EXPECT_FALSE(installation.ExtractPayload(payload.data(), payload.size()));
    EXPECT_EQ(installation.ExitCode(), 13u);
    EXPECT_TRUE(ui.fileErrors.empty()) << "nothing to retry or ignore: the setup itself is damaged";
    // A silent run shows nothing and tells its caller through the exit code alone; otherwise the
    // error names the damaged file.
    EXPECT_EQ(ui.errors.size(), silent ? 0u : 1u);
    if (!silent) { EXPECT_NE(ui.errors[0].find("second.txt"), std::string::npos) << ui.errors[0]; }
    // "first.txt" comes before the damage and is whole, yet it is not there either: the entire
    // payload is checked before the first file is written.
    EXPECT_FALSE(fs::exists(dir / "install"));
  }
}

// The check unpacks the files on several threads and hands what it
// unpacked on: the kept bytes are each file's own, only a leading run of
// files within the budget is kept, and of two damaged files the earlier
// one is named whichever worker reached it first.
TEST(PayloadUnpacking, KeptBytesAreEachFilesOwnWithinTheBudgetAndTheFirstDamageIsNamed) {
  std::vector<setup::PackItem> items;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    // Every third file is random and so stored plain, the others are packed. The lengths and
    // letters differ from file to file, so bytes handed to the wrong file would be noticed.
    items.push_back(i % 3 ? Item(name, setuptest::Repetitive(100 + i * 37, char('a' + i % 26)))
                          : Item(name, RandomBytes(50 + i, unsigned(i))));
  }
  const std::vector<uint8_t> payload = setup::PackPayload(items, 6);
  size_t firstHalf = 0;
  for (size_t i = 0; i < items.size() / 2; ++i) firstHalf += items[i].bytes.size();

  // The four budgets keep nothing, exactly files 0 to 149, the same files again, and everything.
  // File 150 has 50 + 150 = 200 bytes, so the third budget is one byte short of it, and a file is
  // kept whole or not at all.
  for (const size_t budget : {size_t(0), firstHalf, firstHalf + items[150].bytes.size() - 1, SIZE_MAX}) {
    SCOPED_TRACE(budget);
    std::vector<setup::PayloadEntry> entries;
    std::vector<std::vector<uint8_t>> unpacked;
    std::string message;
    ASSERT_TRUE(setup::UnpackWholePayload(payload.data(), payload.size(), entries, unpacked, budget, message))
        << message;
    // The list has a place for every file whatever the budget; a file that was not kept has an
    // empty one. No file here is empty itself, the smallest having 50 bytes, so an empty place can
    // only mean "not kept".
    ASSERT_EQ(unpacked.size(), items.size());
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const bool expectKept = budget == SIZE_MAX || (budget >= firstHalf && i < items.size() / 2);
      ASSERT_EQ(!unpacked[i].empty(), expectKept) << i;
      if (expectKept) {
        EXPECT_EQ(unpacked[i], items[i].bytes) << i;
      }
      kept += unpacked[i].size();
    }
    EXPECT_LE(kept, budget);
  }

  std::vector<setup::PayloadEntry> entries;
  std::string message;
  ASSERT_TRUE(setup::ReadPayloadDirectory(payload.data(), payload.size(), entries, message));
  std::vector<uint8_t> damaged = payload;
  // Neither 250 nor 40 is a multiple of 3, so both files are packed and the changed byte breaks
  // their streams. The later file is damaged first here, but the order of the damage must not
  // matter.
  for (const size_t i : {size_t(250), size_t(40)}) {
    ASSERT_LT(entries[i].storedSize, entries[i].size) << i;
    damaged[entries[i].dataOffset + entries[i].storedSize / 2] ^= 0x5A;
  }
  // The workers run in a different order each time, so one round could name the right file by
  // luck.
  for (int round = 0; round < 20; ++round) {
    std::vector<setup::PayloadEntry> read;
    std::vector<std::vector<uint8_t>> unpacked;
    EXPECT_FALSE(setup::UnpackWholePayload(damaged.data(), damaged.size(), read, unpacked, SIZE_MAX, message));
    EXPECT_EQ(message, "The setup data of a file is damaged: f40.txt");
    // After a failure both lists are empty, although many of the files were unpacked without
    // trouble.
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(unpacked.empty());
  }
}

TEST(PayloadPaths, OnlyPlainRelativePathsAreAccepted) {
  struct Case {
    const char* stored;
    bool ok;
    bool skins;
    const char* relative;
  };
  // Dots count only when they make up a whole part, so "..a" and "b.." are ordinary names. A colon
  // is allowed in first place alone, where it selects the skins folder, and something must follow
  // it. Both slashes are accepted and come out as "/".
  const Case cases[] = {
      {"zarquel", true, false, "zarquel"},
      {"SampleFiles\\A.zql", true, false, "SampleFiles/A.zql"},
      {":Skin\\x.htm", true, true, "Skin/x.htm"},
      {"a/b", true, false, "a/b"},
      {"..a\\b..", true, false, "..a/b.."},
      {"", false, false, ""},
      {":", false, true, ""},
      {"..", false, false, ""},
      {".\\x", false, false, ""},
      {"x\\..", false, false, ""},
      {"\\\\server\\share", false, false, ""},
      {"D:x", false, false, ""},
      {"a::b", false, false, ""},
      {"a\nb", false, false, ""},
      {"a\\\\b", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    bool skins = false;
    std::string relative;
    EXPECT_EQ(setup::CheckedRelativePath(c.stored, skins, relative), c.ok);
    // The two results are compared only for accepted paths. After a refusal they may hold
    // anything, as ":" suggests, which has its flag set in the table but is refused.
    if (c.ok) {
      EXPECT_EQ(relative, c.relative);
      EXPECT_EQ(skins, c.skins);
    }
  }
  bool skins = false;
  std::string relative;
  // 255 bytes is the longest name that common Linux file systems take for one part of a path. Both
  // sides of the limit are tried.
  EXPECT_FALSE(setup::CheckedRelativePath(std::string(256, 'n'), skins, relative)) << "a name longer than 255";
  EXPECT_TRUE(setup::CheckedRelativePath(std::string(255, 'n'), skins, relative));
}

TEST(PayloadModes, ProgramsAreNamedByRule) {
  struct Case {
    const char* path;
    bool skins;
    uint32_t mode;
  };
  // The cases show the rule: a name without a dot directly in the install folder is a program, and
  // so is any ".sh" file there or deeper. "Lang/FR" has no dot but lies in a subfolder, and
  // "LICENSE" belongs to the skins, so both are only readable.
  const Case cases[] = {
      {"zarquel", false, 0555},       {"zarquel-uninstall", false, 0555}, {"install.sh", false, 0555},
      {"bin/helper.sh", false, 0555}, {"README.txt", false, 0444},        {"Lang/FR", false, 0444},
      {"LICENSE", true, 0444},        {"Samples/x.zql", false, 0444},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::ModeForPayloadPath(c.path, c.skins), c.mode) << c.path;
}

TEST(Agreement, EveryFormAndEveryLie) {
  // Takes a correct block from the packer and then overwrites the first number, the unpacked size,
  // with the stated one. The second number, the packed size, is raised only on request. The stream
  // itself is never touched, so the numbers alone are wrong.
  auto packed = [](const std::string& text, int32_t stated, int32_t extraStored = 0) {
    std::vector<uint8_t> block = setup::PackAgreement(text, true, 6);
    std::memcpy(block.data(), &stated, 4);
    if (extraStored) {
      uint32_t size = 0;
      std::memcpy(&size, block.data() + 4, 4);
      size += uint32_t(extraStored);
      std::memcpy(block.data() + 4, &size, 4);
    }
    return block;
  };
  // A negative first number marks plain text and gives its length: -5 is followed by five bytes.
  auto plain = [](const std::string& text, int32_t n) {
    std::vector<uint8_t> block(4);
    std::memcpy(block.data(), &n, 4);
    block.insert(block.end(), text.begin(), text.end());
    return block;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    std::optional<std::string> text;
  };
  // Text beyond the stated length is ignored in a plain block, but a stream must give exactly the
  // stated size. INT32_MIN has no positive counterpart in 32 bits, so simply turning its sign
  // would overflow. A size of 1 << 28 is refused because the few stored bytes cannot give that
  // much. The five-byte block stops inside its second number.
  const Case cases[] = {
      {"plain", plain("Hello", -5), "Hello"},
      {"plain, shorter than stated", plain("Hell", -5), std::nullopt},
      {"plain, longer than stated", plain("Hello!", -5), "Hello"},
      {"empty", plain("", 0), ""},
      {"most negative", plain("x", INT32_MIN), std::nullopt},
      {"packed", packed("Hello", 5), "Hello"},
      {"packed by the packer", setup::PackAgreement("Terms\r\nof use\n", true, 9), "Terms\r\nof use\n"},
      {"plain by the packer", setup::PackAgreement("Terms", false, 9), "Terms"},
      {"stream unpacks to fewer", packed("Hell", 5), std::nullopt},
      {"stream unpacks to more", packed("Hello!", 5), std::nullopt},
      {"packed size beyond the block", packed("Hello", 5, 1), std::nullopt},
      {"three bytes", std::vector<uint8_t>{1, 0, 0}, std::nullopt},
      {"more than the stream can give", packed("Hello", 1 << 28), std::nullopt},
      {"no packed size", std::vector<uint8_t>{5, 0, 0, 0, 9}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(setup::LoadAgreementText(c.block.data(), c.block.size()), c.text);
  }
  // A null pointer with size 0 is accepted as input and means that there is no text, which differs
  // from the empty text of the "empty" case.
  EXPECT_EQ(setup::LoadAgreementText(nullptr, 0), std::nullopt);
}

TEST(AppendedBlocks, TheTrailerFindsBothBlocksAndALyingOneIsRefused) {
  testsupport::TempDir dir;
  // The literal is split after \x7f because "E" is a hexadecimal digit and would otherwise be
  // taken into the number.
  const std::vector<uint8_t> program = setuptest::Bytes("\x7f" "ELF pretend program");
  const std::vector<uint8_t> payload = setup::PackPayload({Item("a.txt", "aaaa")}, 6);
  const std::vector<uint8_t> agreement = setup::PackAgreement("Terms", true, 6);
  const std::vector<uint8_t> whole = setup::AppendBlocks(program, payload, agreement);
  // Writes the bytes to a file in the test's folder and returns its path. The returned string
  // lives until the end of the full expression, long enough for the c_str() handed to Open.
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir / name;
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  };

  setup::AppendedBlocks blocks;
  std::string message;
  ASSERT_TRUE(blocks.Open(write("setup", whole).c_str(), message)) << message;
  ASSERT_TRUE(blocks.HasTrailer());
  EXPECT_EQ(std::vector<uint8_t>(blocks.Payload(), blocks.Payload() + blocks.PayloadSize()), payload);
  EXPECT_EQ(setup::LoadAgreementText(blocks.Agreement(), blocks.AgreementSize()), "Terms");
  EXPECT_EQ(std::vector<uint8_t>(blocks.Program(), blocks.Program() + blocks.ProgramSize()), program);

  setup::AppendedBlocks bare;
  // A program without a trailer is not an error for Open. It succeeds, and the caller must ask
  // HasTrailer before relying on a payload.
  ASSERT_TRUE(bare.Open(write("bare", program).c_str(), message));
  EXPECT_FALSE(bare.HasTrailer());
  EXPECT_EQ(bare.PayloadSize(), 0u);

  // Each of the trailer's four numbers made to point outside the file.
  for (int field = 0; field < 4; ++field) {
    SCOPED_TRACE(field);
    std::vector<uint8_t> lying = whole;
    // The trailer is the last thing in the file and its four numbers of 8 bytes begin 8 bytes into
    // it, so number 2 starts at 8 + 16 = 24. Setting the seventh byte of a number, low byte first,
    // adds 0x7F shifted left by 48 bits, far beyond the size of the file.
    const size_t at = lying.size() - setup::kTrailerSize + 8 + size_t(field) * 8;
    lying[at + 6] = 0x7F;
    setup::AppendedBlocks damaged;
    std::string why;
    EXPECT_FALSE(damaged.Open(write("lying" + std::to_string(field), lying).c_str(), why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
  }
  setup::AppendedBlocks missing;
  EXPECT_FALSE(missing.Open((dir / "nothing").c_str(), message));
}

// The setup program reaches its own file through a link (/proc/self/exe);
// the editor's check of a downloaded one refuses any link, and both refuse
// what is not a file with a payload.
TEST(AppendedBlocks, LinksFoldersAndEmptyFilesAreJudgedByTheirCaller) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> whole = setup::AppendBlocks(setuptest::Bytes("\x7f" "ELF"),
                                                         setup::PackPayload({Item("a.txt", "aaaa")}, 6),
                                                         setup::PackAgreement("Terms", false, 0));
  const std::string real = dir / "setup";
  testsupport::WriteFile(real, std::string(whole.begin(), whole.end()));
  const std::string link = dir / "link";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  const std::string empty = dir / "empty";
  testsupport::WriteFile(empty, "");
  const std::string bare = dir / "bare";
  const std::string bareBytes = "\x7f" "ELF without blocks";
  testsupport::WriteFile(bare, bareBytes);

  std::string message;
  // The check accepts the real file, so the refusal of the link below can only come from its being
  // a link.
  EXPECT_TRUE(setup::CheckSetupProgramFile(real, message)) << message;
  setup::AppendedBlocks blocks;
  // LoadSetupBlocks opens the same file through the link. The agreement is read before the object
  // is opened again, since its bytes belong to the first mapping.
  ASSERT_TRUE(setup::LoadSetupBlocks(link, blocks, message)) << message;
  EXPECT_EQ(setup::LoadAgreementText(blocks.Agreement(), blocks.AgreementSize()), "Terms");
  // A second open of the same object replaces the first mapping.
  ASSERT_TRUE(blocks.Open(bare.c_str(), message));
  EXPECT_FALSE(blocks.HasTrailer());
  // Without a trailer the whole file counts as the program.
  EXPECT_EQ(blocks.ProgramSize(), bareBytes.size());

  // A link gets the same message as a missing file, and a folder the same as an empty file. The
  // bare program, which Open accepted above, is refused here because it carries no payload.
  const struct {
    std::string path;
    const char* said;
  } refused[] = {
      {link, "Unable to read the setup program"},
      {dir.path(), "empty or not a file"},
      {empty, "empty or not a file"},
      {bare, "carries no files"},
      {(dir / "missing"), "Unable to read the setup program"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_FALSE(setup::CheckSetupProgramFile(c.path, why));
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}
