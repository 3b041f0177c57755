#include "foundation/storage/ZipPackage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "support/Buffers.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

namespace {

using testsupport::BytesOf;
using testsupport::Le16At;
using testsupport::Le32At;
using testsupport::RunCommand;
using testsupport::SetLe16At;
using testsupport::SetLe32At;
using testsupport::ShellQuote;
using testsupport::TempDir;

// A text buffer holding bytes given as a string.
struct Buffer : TextBuffer {
  explicit Buffer(const std::string& s) { Set(s); }
  void Set(const std::string& s) { Assign(s.data(), static_cast<int32_t>(s.size())); }
};

// Every file of a storage by its path ("dir/name") with its bytes.
void Collect(const DirectoryListing& tree, const std::string& prefix, std::map<std::string, std::string>& out) {
  tree.ForEach([&](StorageEntry* e) {
    std::string name = prefix + U16ToUtf8(e->name);
    if (e->IsFolder()) {
      if (e->folder) Collect(*e->folder, name + "/", out);
    } else {
      out[name] = BytesOf(e->data);
    }
  });
}
std::map<std::string, std::string> Contents(CFileStorage& storage) {
  std::map<std::string, std::string> out;
  Collect(storage.Root(), "", out);
  return out;
}

std::map<std::string, std::string> Sample() {
  std::string xml = "<?xml version='1.0' encoding='utf-8'?>\n<Zarquel>";
  for (int i = 0; i < 500; ++i) xml += "<Individual ID='I" + std::to_string(i) + "' Name='Ann'/>";
  xml += "</Zarquel>";
  return {
      {"Data.xml", xml},
      {"DataLastSync.xml", xml.substr(0, 1000)},
      {"empty.txt", ""},
      {"Pictures/photo.bin", testsupport::RandomBytes(70000, 42)},
      {"Pictures/Ünïcödé Ωmega.txt", "non-ASCII name"},
      {"a/b/c/deep.txt", "three folders down"},
  };
}

std::string WritePackage(const std::map<std::string, std::string>& files) {
  CFileStorage storage;
  storage.SetMemoryMode();
  for (const auto& [name, data] : files) {
    EXPECT_EQ(storage.PutFileUtf8(name.c_str(), data.data(), data.size(), kPutKeepInMemory), 0u) << name;
  }
  TextBuffer out;
  EXPECT_EQ(ZipPackage::WriteAll(storage, out), 0u);
  return BytesOf(out);
}

// Lists a package with Python's zipfile: testzip() result, then one line
// per entry: name, flag bits, size, md5 of the data.
const char* kPyList = R"(
import hashlib, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip())
for i in z.infolist():
    print("%s|%d|%d|%s" % (i.filename, i.flag_bits, i.file_size, hashlib.md5(z.read(i)).hexdigest()))
)";

std::string Md5Hex(const std::string& data) {
  TempDir dir;
  testsupport::WriteFile(dir / "x", data);
  return RunCommand("md5sum < " + ShellQuote(dir / "x") + " | cut -c1-32").output.substr(0, 32);
}

TEST(ZipPackageWrite, EmptyPackageIsTheEndRecordAlone) {
  CFileStorage storage;
  storage.SetMemoryMode();
  TextBuffer out;
  ASSERT_EQ(ZipPackage::WriteAll(storage, out), 0u);
  std::string p = BytesOf(out);
  ASSERT_EQ(p.size(), 22u);
  EXPECT_EQ(Le32At(p, 0), 0x06054B50u);
  for (size_t at = 4; at < 22; ++at) EXPECT_EQ(p[at], 0) << at;
  // And it reads back as a package without entries.
  CFileStorage back;
  EXPECT_EQ(ZipPackage::ReadAll(back, out), 1);
  EXPECT_EQ(back.Root().GetCount(), 0);
  TempDir dir;
  testsupport::WriteFile(dir / "e.zip", p);
  auto r = RunCommand("python3 -c \"import zipfile,sys;print(len(zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                      ShellQuote(dir / "e.zip"));
  EXPECT_EQ(r.output, "0\n");
}

TEST(ZipPackageWrite, ExactLayoutOfAOneEntryPackage) {
  Buffer xml("<Zarquel Version='4'/>");
  TextBuffer pkg;
  ASSERT_TRUE(MakeDocumentPackage(pkg, xml));
  std::string p = BytesOf(pkg);
  ASSERT_TRUE(IsZipPackage(pkg));
  std::vector<char> z(200);
  size_t zn = z.size();
  ASSERT_TRUE(CompressBuffer(xml.GetChars(), xml.GetLength(), z.data(), &zn));
  const uint32_t crc = Crc32Update(xml.GetChars(), xml.GetLength());
  const uint32_t csize = static_cast<uint32_t>(zn - 6);

  // Local header.
  EXPECT_EQ(Le32At(p, 0), 0x04034B50u);
  EXPECT_EQ(Le16At(p, 4), 20);
  EXPECT_EQ(Le16At(p, 6), 0);
  EXPECT_EQ(Le16At(p, 8), 8);
  EXPECT_EQ(Le16At(p, 10), 0) << "DOS time 0";
  EXPECT_EQ(Le32At(p, 14), crc);
  EXPECT_EQ(Le32At(p, 18), csize);
  EXPECT_EQ(Le32At(p, 22), static_cast<uint32_t>(xml.GetLength()));
  EXPECT_EQ(Le16At(p, 26), 8);
  EXPECT_EQ(Le16At(p, 28), 0);
  EXPECT_EQ(p.substr(30, 8), "Data.xml");
  EXPECT_EQ(p.substr(38, csize), std::string(z.data() + 2, csize)) << "zlib's deflate data, wrapper dropped";
  // Central directory entry.
  const size_t c = 38 + csize;
  EXPECT_EQ(Le32At(p, c), 0x02014B50u);
  EXPECT_EQ(Le16At(p, c + 4), 20);
  EXPECT_EQ(Le16At(p, c + 6), 20);
  EXPECT_EQ(Le16At(p, c + 8), 0);
  EXPECT_EQ(Le16At(p, c + 10), 8);
  EXPECT_EQ(Le16At(p, c + 12), Le16At(p, 10));
  EXPECT_EQ(Le16At(p, c + 14), Le16At(p, 12));
  EXPECT_EQ(Le32At(p, c + 16), crc);
  EXPECT_EQ(Le32At(p, c + 20), csize);
  EXPECT_EQ(Le32At(p, c + 24), static_cast<uint32_t>(xml.GetLength()));
  EXPECT_EQ(Le16At(p, c + 28), 8);
  for (size_t at = 30; at < 42; ++at) EXPECT_EQ(p[c + at], 0) << at;
  EXPECT_EQ(Le32At(p, c + 42), 0u);
  EXPECT_EQ(p.substr(c + 46, 8), "Data.xml");
  // End record; nothing follows it.
  const size_t e = c + 54;
  ASSERT_EQ(p.size(), e + 22);
  EXPECT_EQ(Le32At(p, e), 0x06054B50u);
  EXPECT_EQ(Le32At(p, e + 4), 0u);
  EXPECT_EQ(Le16At(p, e + 8), 1);
  EXPECT_EQ(Le16At(p, e + 10), 1);
  EXPECT_EQ(Le32At(p, e + 12), 54u);
  EXPECT_EQ(Le32At(p, e + 16), c);
  EXPECT_EQ(Le16At(p, e + 20), 0);
}

TEST(ZipPackageWrite, EmptyDocumentPackage) {
  TextBuffer xml;
  TextBuffer pkg;
  ASSERT_TRUE(MakeDocumentPackage(pkg, xml));
  std::string p = BytesOf(pkg);
  EXPECT_EQ(Le32At(p, 14), 0u) << "CRC of nothing";
  EXPECT_EQ(Le32At(p, 22), 0u);
  TempDir dir;
  testsupport::WriteFile(dir / "d.zql", p);
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(dir / "d.zql") + " 2>&1").exitCode, 0);
  CFileStorage back;
  ASSERT_EQ(ZipPackage::ReadAll(back, pkg), 1);
  auto files = Contents(back);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files["Data.xml"], "");
}

TEST(ZipPackageWrite, OtherToolsReadOurPackagesWithTheSameNamesAndBytes) {
  auto files = Sample();
  std::string p = WritePackage(files);
  TempDir dir;
  testsupport::WriteFile(dir / "p.zql", p);
  testsupport::WriteFile(dir / "list.py", kPyList);

  auto unzip = RunCommand("unzip -t " + ShellQuote(dir / "p.zql") + " 2>&1");
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;

  auto py = RunCommand("python3 " + ShellQuote(dir / "list.py") + " " + ShellQuote(dir / "p.zql"));
  ASSERT_EQ(py.exitCode, 0);
  std::map<std::string, std::string> seen;
  size_t at = py.output.find('\n');
  EXPECT_EQ(py.output.substr(0, at), "None") << "testzip() found a bad entry";
  for (size_t next; at + 1 < py.output.size(); at = next) {
    next = py.output.find('\n', at + 1);
    std::string line = py.output.substr(at + 1, next - at - 1);
    size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
    std::string name = line.substr(0, a);
    int flags = std::stoi(line.substr(a + 1, b - a - 1));
    EXPECT_EQ((flags & 0x800) != 0, !std::all_of(name.begin(), name.end(), [](char ch) { return ch > 0; }))
        << "UTF-8 flag of " << name;
    seen[name] = line.substr(c + 1);
  }
  ASSERT_EQ(seen.size(), files.size());
  for (const auto& [name, data] : files) EXPECT_EQ(seen[name], Md5Hex(data)) << name;

  // unzip extracts the non-ASCII name as UTF-8.
  auto x = RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -q p.zql -d out && cat " +
                      ShellQuote("out/Pictures/Ünïcödé Ωmega.txt"));
  EXPECT_EQ(x.output, "non-ASCII name");
}

// A package's bytes without its date and time (local header and the first
// directory entry), to compare packages made a moment apart.
std::string WithoutDate(std::string p) {
  if (p.size() < 22 + 30) return p;
  const size_t directory = Le32At(p, p.size() - 22 + 16);
  for (size_t at : {size_t(10), directory + 12}) p.replace(at, 4, 4, '\0');
  return p;
}

// A Data.xml large enough to be deflated in blocks, with stretches of
// bytes that do not compress in its text.
std::string LargeXml(size_t n, uint32_t seed) {
  std::string xml = "<?xml version='1.0' encoding='utf-8'?>\n<Zarquel>";
  for (int i = 0; xml.size() < n; ++i) {
    xml += "<Individual ID='I" + std::to_string(i) + "' Name='Ann " + std::to_string(i * 7919 % 1000) + "'/>\n";
  }
  xml.resize(n);
  const std::string noise = testsupport::RandomBytes(std::min<size_t>(n, 100000), seed);
  for (size_t at = 20000; at < n; at += 400000) xml.replace(at, std::min(noise.size(), n - at), noise, 0, n - at);
  return xml;
}

// Large entries are deflated in blocks on worker threads: the packages stay
// valid for other tools at the sizes around the cuts, read back to the same
// bytes, state the sizes of the data they hold, and do not depend on the
// threads that made them.
TEST(ZipPackageWrite, LargeEntriesDeflatedInBlocksAreValidEverywhere) {
  const size_t sizes[] = {0, kDeflateBlocksFrom, kDeflateBlocksFrom + 1, 3 * 1000 * 1000 + 17};
  TempDir dir;
  testsupport::WriteFile(dir / "list.py", kPyList);
  for (size_t n : sizes) {
    const std::string xmlText = LargeXml(n, static_cast<uint32_t>(n));
    Buffer xml(xmlText);
    TextBuffer pkg, alone;
    ASSERT_TRUE(MakeDocumentPackage(pkg, xml));
    ASSERT_TRUE(MakeDocumentPackage(alone, xml, DeflateWorkers::kCallerOnly));
    const std::string p = BytesOf(pkg);
    EXPECT_EQ(WithoutDate(p), WithoutDate(BytesOf(alone))) << n;
    // Deflated while it was written, as a save does: the same package.
    BlockDeflateStream stream;
    for (size_t at = 7000; at < n; at += 7000) stream.Offer(xmlText.data(), at);
    TextBuffer streamed;
    ASSERT_TRUE(MakeDocumentPackage(streamed, xml, stream));
    EXPECT_EQ(WithoutDate(p), WithoutDate(BytesOf(streamed))) << n;
    // The directory follows the data at the compressed size the headers state.
    const size_t directory = Le32At(p, p.size() - 22 + 16);
    EXPECT_EQ(Le32At(p, 18), directory - 38) << n;
    EXPECT_EQ(Le32At(p, directory + 20), directory - 38) << n;
    EXPECT_EQ(Le32At(p, 14), Crc32Update(xmlText.data(), n)) << n;
    CFileStorage back;
    std::string reason;
    ASSERT_EQ(ZipPackage::ReadAll(back, pkg, &reason), 1) << reason;
    EXPECT_TRUE(Contents(back)["Data.xml"] == xmlText) << n;
    // A wrong CRC-32 is found in a large entry too.
    std::string wrong = p;
    SetLe32At(wrong, 14, Le32At(p, 14) ^ 0x00800000u);
    SetLe32At(wrong, directory + 16, Le32At(p, 14) ^ 0x00800000u);
    CFileStorage refused;
    EXPECT_EQ(ZipPackage::ReadAll(refused, Buffer(wrong), &reason), 0) << n;
    EXPECT_EQ(reason, "The entry 'Data.xml' fails its CRC-32 check.") << n;

    const std::string file = dir / (std::to_string(n) + ".zql");
    testsupport::WriteFile(file, p);
    auto unzip = RunCommand("unzip -tq " + ShellQuote(file) + " 2>&1");
    EXPECT_EQ(unzip.exitCode, 0) << n << unzip.output;
    auto py = RunCommand("python3 " + ShellQuote(dir / "list.py") + " " + ShellQuote(file));
    EXPECT_EQ(py.output, "None\nData.xml|0|" + std::to_string(n) + "|" + Md5Hex(xmlText) + "\n") << n;
  }
  // A storage of several large entries beside small ones.
  auto files = Sample();
  files["Large/one.xml"] = LargeXml(kDeflateBlocksFrom * 2 + 3, 1);
  files["Large/two.bin"] = testsupport::RandomBytes(kDeflateBlocksFrom + kDeflateBlockSize, 2);
  testsupport::WriteFile(dir / "all.zql", WritePackage(files));
  auto unzip = RunCommand("unzip -tq " + ShellQuote(dir / "all.zql") + " 2>&1");
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
  CFileStorage back;
  Buffer image(testsupport::ReadFile(dir / "all.zql"));
  ASSERT_EQ(ZipPackage::ReadAll(back, image), 1);
  EXPECT_EQ(Contents(back), files);
}

// Documents saved on several threads at once share the workers: each
// package is still the one its thread would have made alone.
TEST(ZipPackageWrite, SeveralThreadsPackAtOnce) {
  constexpr size_t kThreads = 4;
  std::vector<std::string> inputs, expected;
  for (size_t t = 0; t < kThreads; ++t) {
    inputs.push_back(LargeXml(kDeflateBlocksFrom + t * 300001, static_cast<uint32_t>(t + 100)));
    Buffer xml(inputs.back());
    TextBuffer pkg;
    ASSERT_TRUE(MakeDocumentPackage(pkg, xml, DeflateWorkers::kCallerOnly));
    expected.push_back(WithoutDate(BytesOf(pkg)));
  }
  std::vector<int> same(kThreads, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Buffer xml(inputs[t]);
      for (int round = 0; round < 3; ++round) {
        TextBuffer pkg;
        if (MakeDocumentPackage(pkg, xml) && WithoutDate(BytesOf(pkg)) == expected[t]) ++same[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(same[t], 3) << "thread " << t;
}

TEST(ZipPackageRead, RoundTripKeepsNamesBytesAndTimes) {
  auto files = Sample();
  CFileStorage storage;
  storage.SetMemoryMode();
  FILETIME when;
  ASSERT_TRUE(DosDateTimeToFileTime(static_cast<uint16_t>((44 << 9) | (2 << 5) | 29), (13 << 11) | (45 << 5) | 29,
                                    &when));  // 2024-02-29 13:45:58
  for (const auto& [name, data] : files) {
    ASSERT_EQ(storage.PutFileUtf8(name.c_str(), data.data(), data.size(), kPutKeepInMemory, &when), 0u);
  }
  TextBuffer image;
  ASSERT_EQ(ZipPackage::WriteAll(storage, image), 0u);
  CFileStorage back;
  std::string reason;
  ASSERT_EQ(ZipPackage::ReadAll(back, image, &reason), 1) << reason;
  EXPECT_EQ(back.GetMode(), kStorageMemory);
  EXPECT_EQ(Contents(back), files);
  StorageEntry* e = back.FindEntryUtf8("pictures/ÜNÏCÖDÉ ωMEGA.TXT");
  ASSERT_NE(e, nullptr) << "names fold alike when read back";
  EXPECT_EQ(e->lastWriteTime, when);
  EXPECT_EQ(e->size, 14);
  EXPECT_EQ(e->data.GetChars()[14], 0);
  EXPECT_EQ(e->data.GetChars()[15], 0) << "two zero bytes after the data";
  TextBuffer* data = ZipPackage::GetEntryData(back, "Data.xml");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(BytesOf(*data), files["Data.xml"]);
  EXPECT_EQ(ZipPackage::GetEntryData(back, "Missing.xml"), nullptr);
}

// Packages made by other tools, read back exactly.
class ForeignPackages : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, data] : Sample()) {
      if (name.find('/') == std::string::npos) {
        testsupport::WriteFile(m_dir / ("in/" + name), data);
      }
    }
  }
  std::map<std::string, std::string> Expected() const {
    std::map<std::string, std::string> out;
    for (const auto& [name, data] : Sample()) {
      if (name.find('/') == std::string::npos) out[name] = data;
    }
    return out;
  }
  std::map<std::string, std::string> Read(const std::string& path, std::string* reason = nullptr) {
    CFileStorage storage;
    Buffer image(testsupport::ReadFile(path));
    std::string why;
    EXPECT_EQ(ZipPackage::ReadAll(storage, image, &why), 1) << why;
    if (reason) *reason = why;
    return Contents(storage);
  }
  TempDir m_dir;
  bool m_made = [this] {
    std::filesystem::create_directories(m_dir / "in");
    return true;
  }();
};

TEST_F(ForeignPackages, ZipDeflatedStoredAndStreamed) {
  const std::string in = ShellQuote(m_dir / "in");
  struct Case {
    const char* what;
    std::string command;
  } cases[] = {
      {"deflated, with extra fields", "cd " + in + " && zip -q ../z1.zip *"},
      {"stored", "cd " + in + " && zip -q -0 ../z2.zip *"},
      // Written to a pipe: sizes and CRC follow the data (flag bit 3).
      {"streamed", "cd " + in + " && zip -q - * | cat > ../z3.zip"},
      // Read from a pipe: ZIP64 local headers and data descriptors.
      {"streamed ZIP64", "cd " + in + " && cat Data.xml | zip -q - - | cat > ../z4.zip"},
      // Every entry and the end with ZIP64 records.
      {"forced ZIP64", "cd " + in + " && zip -q -fz ../z5.zip *"},
  };
  int n = 1;
  for (const Case& c : cases) {
    ASSERT_EQ(RunCommand(c.command + " 2>&1").exitCode, 0) << c.what;
    std::string path = m_dir / (testsupport::Numbered("z", n++) + ".zip");
    if (n == 5) {
      auto files = Read(path);
      EXPECT_EQ(files["-"], Expected()["Data.xml"]) << c.what;
      EXPECT_EQ(Le16At(testsupport::ReadFile(path), 4), 45) << "made as ZIP64";
      continue;
    }
    EXPECT_EQ(Read(path), Expected()) << c.what;
  }
  const std::string forced = testsupport::ReadFile(m_dir / "z5.zip");
  EXPECT_EQ(Le32At(forced, forced.size() - 22 - 20), 0x07064B50u) << "a ZIP64 end record and locator";
  // The streamed package really carries data descriptors.
  std::string streamed = testsupport::ReadFile(m_dir / "z3.zip");
  EXPECT_TRUE(Le16At(streamed, 6) & 0x8);
}

TEST_F(ForeignPackages, PythonDeflatedStoredAndNonSeekable) {
  const char* script = R"(
import io, os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(src))
class Pipe(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
    def seekable(self): return False
for kind, method in (("deflated", zipfile.ZIP_DEFLATED), ("stored", zipfile.ZIP_STORED)):
    with zipfile.ZipFile(os.path.join(out, kind + ".zip"), "w", method) as z:
        z.writestr(zipfile.ZipInfo("folder/"), b"")
        for n in names: z.write(os.path.join(src, n), n)
with open(os.path.join(out, "pipe.zip"), "wb") as f:
    with zipfile.ZipFile(Pipe(f), "w", zipfile.ZIP_DEFLATED) as z:
        for n in names:
            with open(os.path.join(src, n), "rb") as g: z.writestr(n, g.read())
)";
  testsupport::WriteFile(m_dir / "make.py", script);
  ASSERT_EQ(RunCommand("python3 " + ShellQuote(m_dir / "make.py") + " " + ShellQuote(m_dir / "in") + " " +
                       ShellQuote(m_dir.path()) + " 2>&1")
                .exitCode,
            0);
  for (const char* name : {"deflated.zip", "stored.zip", "pipe.zip"}) {
    EXPECT_EQ(Read(m_dir / name), Expected()) << name;
  }
  std::string pipe = testsupport::ReadFile(m_dir / "pipe.zip");
  EXPECT_TRUE(Le16At(pipe, 6) & 0x8) << "written with data descriptors";
  CFileStorage storage;
  ASSERT_EQ(ZipPackage::ReadAll(storage, Buffer(testsupport::ReadFile(m_dir / "stored.zip"))), 1);
  StorageEntry* folder = storage.FindEntryUtf8("folder");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsFolder());
}

// --- damaged and hostile packages

std::string Refused(const std::string& image) {
  CFileStorage storage;
  std::string reason;
  EXPECT_EQ(ZipPackage::ReadAll(storage, image.data(), image.size(), &reason), 0);
  EXPECT_FALSE(reason.empty());
  return reason;
}

TEST(ZipPackageRead, RefusesDamagedPackagesWithAReason) {
  std::map<std::string, std::string> one = {{"Data.xml", std::string(3000, 'x') + "end"}};
  const std::string good = WritePackage(one);
  const uint32_t csize = Le32At(good, 18);
  const size_t central = 30 + 8 + csize;
  const size_t end = good.size() - 22;
  {
    CFileStorage s;
    ASSERT_EQ(ZipPackage::ReadAll(s, good.data(), good.size()), 1);
  }
  struct Case {
    const char* what;
    std::string image;
    const char* reasonHas;
  };
  std::vector<Case> cases;
  auto with = [&](auto change) {
    std::string s = good;
    change(s);
    return s;
  };
  cases.push_back({"comment", with([](std::string& s) { SetLe16At(s, s.size() - 2, 4), s += "note"; }), "end record"});
  cases.push_back({"moved directory", with([&](std::string& s) { s.insert(end, "PADDING!"); }), "directory"});
  cases.push_back({"bad CRC", with([&](std::string& s) { SetLe32At(s, 14, Le32At(s, 14) ^ 1); }), "CRC"});
  cases.push_back({"damaged data", with([&](std::string& s) { s[40] ^= 0x40; }), "Data.xml"});
  cases.push_back({"size larger than the data gives",
                   with([&](std::string& s) { SetLe32At(s, 22, Le32At(s, 22) + 1); }), "size"});
  cases.push_back({"size smaller than the data gives",
                   with([&](std::string& s) { SetLe32At(s, 22, Le32At(s, 22) - 1); }), "size"});
  cases.push_back({"compressed size past the end",
                   with([&](std::string& s) { SetLe32At(s, 18, 0x7FFFFFF0); }), "past the end"});
  cases.push_back({"huge stated size",
                   with([&](std::string& s) { SetLe32At(s, 22, 0xFFFFFFF0); }), "size"});
  cases.push_back({"local offset past the end",
                   with([&](std::string& s) { SetLe32At(s, central + 42, 0x10000); }), "local header"});
  cases.push_back({"name length past the end",
                   with([&](std::string& s) { SetLe16At(s, 26, 0xFFFF); }), "local header"});
  cases.push_back({"directory entry past the end",
                   with([&](std::string& s) { SetLe16At(s, central + 32, 0x4000); }), "past its end"});
  cases.push_back({"count larger than the directory",
                   with([&](std::string& s) { SetLe16At(s, end + 8, 200), SetLe16At(s, end + 10, 200); }), "counts"});
  cases.push_back({"directory size larger than the package",
                   with([&](std::string& s) { SetLe32At(s, end + 12, 0x100000); }), "larger"});
  cases.push_back({"other method", with([&](std::string& s) { SetLe16At(s, 8, 12), SetLe16At(s, central + 10, 12); }),
                   "method 12"});
  cases.push_back({"encrypted", with([&](std::string& s) { SetLe16At(s, 6, 1), SetLe16At(s, central + 8, 1); }),
                   "encrypted"});
  cases.push_back({"several disks", with([&](std::string& s) { SetLe16At(s, end + 4, 1); }), "disks"});
  cases.push_back({"not a package", "this is plain text, long enough to be looked at as a package", "end record"});
  cases.push_back({"too short", "PK\x05\x06", "short"});
  for (const Case& c : cases) {
    std::string reason = Refused(c.image);
    EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << c.what << ": " << reason;
  }
  // Every cut of the package is refused, none crashes.
  for (size_t n = 0; n < good.size(); n += 7) Refused(good.substr(0, n));
}

// A flipped byte in a local header's name is damage, as unzip and Python's
// zipfile say too, not a new name for the entry.
TEST(ZipPackageRead, LocalNameThatDiffersFromTheDirectoryIsDamage) {
  std::string p = WritePackage({{"Data.xml", "<Zarquel/>"}});
  ASSERT_EQ(p.substr(30, 8), "Data.xml");
  p[30] = 'E';  // the local header now says "Eata.xml"
  const std::string reason = Refused(p);
  EXPECT_NE(reason.find("damaged"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Data.xml"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Eata.xml"), std::string::npos) << reason;
  CFileStorage s;
  EXPECT_EQ(ZipPackage::ReadAll(s, p.data(), p.size()), 0);
  EXPECT_EQ(s.FindEntryUtf8("Eata.xml"), nullptr);

  TempDir dir;
  testsupport::WriteFile(dir / "p.zql", p);
  EXPECT_NE(RunCommand("unzip -tq " + ShellQuote(dir / "p.zql") + " 2>&1").exitCode, 0);
  EXPECT_NE(RunCommand("python3 -c \"import zipfile,sys;zipfile.ZipFile(sys.argv[1]).read('Data.xml')\" " +
                       ShellQuote(dir / "p.zql") + " 2>/dev/null")
                .exitCode,
            0);
}

// A ZIP64 package of another writer (its own end record and locator before
// the classic end record) is read, whether the classic record holds the
// escape values or the real ones.
TEST(ZipPackageRead, Zip64EndRecordsOfOtherWritersAreRead) {
  const std::string good = WritePackage({{"Data.xml", "<Zarquel/>"}});
  const size_t end = good.size() - 22;
  const uint16_t count = Le16At(good, end + 10);
  const uint32_t directorySize = Le32At(good, end + 12);
  const uint32_t directoryOffset = Le32At(good, end + 16);
  auto le = [](uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string zip64End = le(0x06064B50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
                               le(count, 8) + le(count, 8) + le(directorySize, 8) + le(directoryOffset, 8);
  const std::string locator = le(0x07064B50, 4) + le(0, 4) + le(end, 8) + le(1, 4);
  for (bool escaped : {true, false}) {
    std::string p = good.substr(0, end) + zip64End + locator + good.substr(end);
    if (escaped) {
      const size_t at = p.size() - 22;
      SetLe16At(p, at + 8, 0xFFFF);
      SetLe16At(p, at + 10, 0xFFFF);
      SetLe32At(p, at + 12, 0xFFFFFFFF);
      SetLe32At(p, at + 16, 0xFFFFFFFF);
    }
    // A real ZIP64 package: Python's zipfile reads it.
    TempDir dir;
    testsupport::WriteFile(dir / "p.zip", p);
    auto py = RunCommand(
        "python3 -c \"import zipfile,sys;print(zipfile.ZipFile(sys.argv[1]).read('Data.xml').decode())\" " +
        ShellQuote(dir / "p.zip") + " 2>&1");
    EXPECT_EQ(py.output, "<Zarquel/>\n") << escaped;
    CFileStorage back;
    std::string reason;
    ASSERT_EQ(ZipPackage::ReadAll(back, p.data(), p.size(), &reason), 1) << escaped << ": " << reason;
    EXPECT_EQ(Contents(back)["Data.xml"], "<Zarquel/>") << escaped;
  }
}

TEST(ZipPackageRead, EntriesBeforeAFailureStayAndTheFailingOneIsNotMade) {
  std::string p = WritePackage({{"a.txt", "first"}, {"b.txt", "second"}});
  CFileStorage order;
  ASSERT_EQ(ZipPackage::ReadAll(order, p.data(), p.size()), 1);
  // Damage the CRC of whichever entry the package holds second.
  size_t c = p.size() - 22 - Le32At(p, p.size() - 10);
  size_t second = c + 46 + Le16At(p, c + 28);
  std::string secondName = p.substr(second + 46, Le16At(p, second + 28));
  size_t local = Le32At(p, second + 42);
  SetLe32At(p, local + 14, Le32At(p, local + 14) ^ 0x100);
  CFileStorage s;
  EXPECT_EQ(ZipPackage::ReadAll(s, p.data(), p.size()), 0);
  EXPECT_EQ(s.Root().GetCount(), 1);
  EXPECT_EQ(s.FindEntryUtf8(secondName.c_str()), nullptr);
}

TEST(ZipPackageRead, StoredEntriesAreCheckedToo) {
  TempDir dir;
  testsupport::WriteFile(dir / "a.txt", "stored text, checked by its CRC");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && zip -q -0 -X s.zip a.txt").exitCode, 0);
  std::string s = testsupport::ReadFile(dir / "s.zip");
  size_t data = 30 + Le16At(s, 26) + Le16At(s, 28);
  s[data + 3] ^= 0x20;
  EXPECT_NE(Refused(s).find("CRC"), std::string::npos);
}

TEST(ZipPackageRead, RefusesNamesThatLeaveTheStorage) {
  for (const char* name : {"../evil.txt", "a/../../evil.txt", "/etc/passwd", "C:/evil.txt", "\\\\server\\share\\x"}) {
    std::string p = WritePackage({{"placeholder-name-0123456789", "x"}});
    // Same length names keep every offset; the name sits in both headers.
    std::string n(name);
    n.resize(27, 'x');
    p.replace(30, 27, n);
    size_t central = 30 + 27 + Le32At(p, 18);
    p.replace(central + 46, 27, n);
    EXPECT_NE(Refused(p).find("cannot be used"), std::string::npos) << name;
  }
}

// Folders nested far deeper than any thread's stack could follow by
// recursion: writing walks them with its own stack, and the storage frees
// them the same way. The writer refuses a name nested beyond what the reader
// opens, so no package it makes is one that cannot be read again; a package
// made elsewhere with such a name is refused when read.
TEST(ZipPackageRead, NamesNestedBeyondTheCapAreNeitherWrittenNorRead) {
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += "d/";
  deep += "leaf.txt";
  {
    CFileStorage storage;
    storage.SetMemoryMode();
    ASSERT_EQ(storage.PutFileUtf8(deep.c_str(), "x", 1, kPutKeepInMemory), 0u);
    ASSERT_EQ(storage.PutFileUtf8("top.txt", "y", 1, kPutKeepInMemory), 0u);
    TextBuffer out;
    EXPECT_EQ(ZipPackage::WriteAll(storage, out), err::BadPathName);
  }

  // At the cap a name is written and read like any other.
  std::string atCap;
  for (size_t i = 1; i < kZipMaxPathDepth; ++i) atCap += "f/";
  atCap += "leaf.txt";
  const std::string package = WritePackage({{atCap, "z"}});
  CFileStorage storage;
  std::string reason;
  ASSERT_EQ(ZipPackage::ReadAll(storage, package.data(), package.size(), &reason), 1) << reason;
  EXPECT_NE(ZipPackage::GetEntryData(storage, atCap.c_str()), nullptr);
  // One level more is refused by the writer...
  {
    CFileStorage deeper;
    deeper.SetMemoryMode();
    ASSERT_EQ(deeper.PutFileUtf8(("f/" + atCap).c_str(), "z", 1, kPutKeepInMemory), 0u);
    TextBuffer out;
    EXPECT_EQ(ZipPackage::WriteAll(deeper, out), err::BadPathName);
  }
  // ...and by the reader, in a package whose name was made deeper in place
  // (same length, so every offset still holds).
  std::string deeperName = atCap;
  deeperName.replace(deeperName.size() - 8, 8, "l/e/a.tx");
  std::string image = package;
  for (size_t at = image.find(atCap); at != std::string::npos; at = image.find(atCap, at + 1))
    image.replace(at, atCap.size(), deeperName);
  EXPECT_NE(Refused(image).find("nested too deep"), std::string::npos);
}

TEST(ZipPackageRead, OverlappingEntriesAreRefused) {
  std::string p = WritePackage({{"a.txt", std::string(500, 'a')}, {"b.txt", std::string(500, 'b')}});
  // Point the second central entry, under the first one's name, at the first
  // local header.
  size_t c = p.size() - 22 - Le32At(p, p.size() - 10);
  size_t second = c + 46 + Le16At(p, c + 28);
  uint32_t other = Le32At(p, c + 42);
  SetLe32At(p, second + 42, other);
  p.replace(second + 46, 5, p.substr(c + 46, 5));
  EXPECT_NE(Refused(p).find("overlap"), std::string::npos);
}

TEST(ExtractPackageEntry, ReplacesTheImageOrSaysWhy) {
  auto files = Sample();
  Buffer buffer(WritePackage(files));
  ErrorInfo errors;
  ASSERT_EQ(ExtractPackageEntry(buffer, "data.XML", errors), 0u);
  EXPECT_EQ(BytesOf(buffer), files["Data.xml"]);

  buffer.Set(WritePackage(files));
  EXPECT_EQ(ExtractPackageEntry(buffer, "CollaborationInfo.xml", errors), 2u);
  EXPECT_EQ(errors.GetCode() & 0xFFFF, 2u);
  EXPECT_EQ(U16ToUtf8(errors.GetMessage(false)), "Unable to find file 'CollaborationInfo.xml' from storage");
  EXPECT_TRUE(IsZipPackage(buffer)) << "left as it was";

  ErrorInfo damaged;
  std::string bad = WritePackage(files);
  bad.resize(bad.size() - 1);
  buffer.Set(bad);
  EXPECT_EQ(ExtractPackageEntry(buffer, "Data.xml", damaged), 13u);
  EXPECT_EQ(U16ToUtf8(damaged.GetMessage(false)),
            "Unable to decompress data - the compression format is unknown or its data is corrupted");
  EXPECT_TRUE(damaged.HasDetail());
  EXPECT_EQ(buffer.GetLength(), static_cast<int32_t>(bad.size()));
}

TEST(ZipPackage, PutEntryDataAndIsZipPackage) {
  CFileStorage storage;
  storage.SetMemoryMode();
  Buffer data("<CollaborationInfo/>");
  ASSERT_EQ(ZipPackage::PutEntryData(storage, "CollaborationInfo.xml", data), 0u);
  TextBuffer* back = ZipPackage::GetEntryData(storage, "collaborationinfo.xml");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(BytesOf(*back), "<CollaborationInfo/>");
  EXPECT_FALSE(IsZipPackage(Buffer("PK\x03")));
  EXPECT_TRUE(IsZipPackage(Buffer(std::string("PK\x03\x04", 4))));
  EXPECT_FALSE(IsZipPackage(Buffer("<?xml version='1.0'?>")));
}

TEST(DosDateTime, ConversionsAndLimits) {
  struct Case {
    uint16_t date, time;
  } cases[] = {
      {(0 << 9) | (1 << 5) | 1, 0},                           // 1980-01-01 00:00:00
      {(44 << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 29},  // 2024-02-29 13:45:58
      {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &ft));
    uint16_t d = 0, t = 0;
    EXPECT_TRUE(FileTimeToDosDateTime(ft, &d, &t));
    EXPECT_EQ(d, c.date);
    EXPECT_EQ(t, c.time);
  }
  FILETIME ft;
  EXPECT_FALSE(DosDateTimeToFileTime((44 << 9) | (4 << 5) | 31, 0, &ft)) << "31 April";
  EXPECT_FALSE(DosDateTimeToFileTime((44 << 9) | (13 << 5) | 1, 0, &ft));
  EXPECT_FALSE(DosDateTimeToFileTime((44 << 9) | (1 << 5) | 1, 24 << 11, &ft));
  // 1970-01-01 is before DOS time began; FILETIME 0 too.
  uint16_t d = 0, t = 0;
  FILETIME epoch{0xD53E8000u, 0x019DB1DEu};
  EXPECT_FALSE(FileTimeToDosDateTime(epoch, &d, &t));
  EXPECT_EQ(d, (1 << 5) | 1);
  EXPECT_EQ(t, 0);
  EXPECT_FALSE(FileTimeToDosDateTime(FILETIME{}, &d, &t));
}

// --- ZIP64 records and entries written in pieces

// Sizes, offsets and counts from `from` on written as ZIP64 records while
// it lives.
struct Zip64From {
  explicit Zip64From(uint64_t from) { ZipPackage::SetZip64ThresholdForTests(from); }
  ~Zip64From() { ZipPackage::SetZip64ThresholdForTests(kZip64From); }
  Zip64From(const Zip64From&) = delete;
  Zip64From& operator=(const Zip64From&) = delete;
};

struct AvailableMemory {
  explicit AvailableMemory(uint64_t bytes) { ZipPackage::SetAvailableMemoryForTests(bytes); }
  ~AvailableMemory() { ZipPackage::SetAvailableMemoryForTests(0); }
  AvailableMemory(const AvailableMemory&) = delete;
  AvailableMemory& operator=(const AvailableMemory&) = delete;
};

std::string StreamedPackage(const std::string& data, size_t piece, DeflateWorkers workers) {
  TextBuffer package;
  ZipEntryStream stream(package, "Data.xml", workers);
  for (size_t at = 0; at < data.size(); at += piece) {
    EXPECT_EQ(stream.Write(data.data() + at, std::min(piece, data.size() - at)), 0u);
  }
  EXPECT_EQ(stream.Finish(), 0u);
  EXPECT_EQ(stream.Finish(), err::InvalidParameter) << "once";
  return BytesOf(package);
}

// A document's text handed over in pieces makes exactly the package of the
// whole text: around the cut of the blocks and of the batches that go out
// while the rest is still being written, in any size of piece.
TEST(ZipEntryStream, MakesThePackageOfTheWholeTextWhateverTheCut) {
  const size_t sizes[] = {0,
                          5,
                          kDeflateBlocksFrom - 1,
                          kDeflateBlocksFrom,
                          16 * kDeflateBlockSize,
                          16 * kDeflateBlockSize + 1,
                          40 * kDeflateBlockSize + 12345};
  for (size_t n : sizes) {
    const std::string text = LargeXml(n, static_cast<uint32_t>(n) + 7);
    TextBuffer whole;
    ASSERT_TRUE(MakeZipSingleEntry(whole, text.data(), static_cast<int32_t>(n), "Data.xml"));
    const std::string expected = WithoutDate(BytesOf(whole));
    for (size_t piece : {size_t(1), size_t(1000), size_t(65536), size_t(3000000)}) {
      if (piece == 1 && n > 3 * kDeflateBlocksFrom) continue;
      const auto workers = piece % 2 ? DeflateWorkers::kCallerOnly : DeflateWorkers::kShared;
      EXPECT_TRUE(WithoutDate(StreamedPackage(text, piece, workers)) == expected) << n << " in pieces of " << piece;
    }
  }
}

// With the threshold lowered, a small package carries every ZIP64 record a
// package past 4 GiB needs (local and central fields, the ZIP64 end record
// and its locator): unzip, zipinfo and Python read it, and so do we.
TEST(ZipPackageWrite, Zip64RecordsAreReadByOtherTools) {
  TempDir dir;
  testsupport::WriteFile(dir / "list.py", kPyList);
  const auto files = Sample();
  const std::string big = LargeXml(kDeflateBlocksFrom * 3 + 11, 3);
  for (uint64_t from : {uint64_t(0), uint64_t(1000)}) {
    Zip64From forced(from);
    struct Made {
      std::string what;
      std::string bytes;
      std::map<std::string, std::string> files;
    };
    std::vector<Made> made;
    made.push_back({"storage", WritePackage(files), files});
    made.push_back({"streamed", StreamedPackage(big, 70000, DeflateWorkers::kShared), {{"Data.xml", big}}});
    TextBuffer single;
    ASSERT_TRUE(MakeZipSingleEntry(single, big.data(), static_cast<int32_t>(big.size()), "Data.xml"));
    made.push_back({"single", BytesOf(single), {{"Data.xml", big}}});
    for (const Made& m : made) {
      const std::string what = m.what + " from " + std::to_string(from);
      const std::string& p = m.bytes;
      ASSERT_GT(p.size(), 200u) << what;
      const size_t end = p.size() - 22;
      ASSERT_EQ(Le32At(p, end - 20), 0x07064B50u) << what << ": the locator before the end record";
      EXPECT_EQ(Le32At(p, end + 16), 0xFFFFFFFFu) << what << ": the directory offset is escaped";
      if (from == 0) { EXPECT_EQ(Le16At(p, end + 10), 0xFFFF) << what << ": the count is escaped"; }
      // Past the threshold, the first entry's sizes go into its local ZIP64
      // field; a small entry of a package keeps the classic header.
      const bool localZip64 = from == 0 || m.what != "storage";
      EXPECT_EQ(Le16At(p, 4), localZip64 ? 45 : 20) << what;
      EXPECT_EQ(Le32At(p, 22) == 0xFFFFFFFFu, localZip64) << what << ": sizes in the local ZIP64 field";
      const std::string file = dir / (m.what + std::to_string(from) + ".zip");
      testsupport::WriteFile(file, p);
      auto unzip = RunCommand("unzip -t " + ShellQuote(file) + " 2>&1");
      EXPECT_EQ(unzip.exitCode, 0) << what << unzip.output;
      EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << what << unzip.output;
      auto zipinfo = RunCommand("zipinfo -v " + ShellQuote(file) + " 2>&1");
      EXPECT_EQ(zipinfo.exitCode, 0) << what << zipinfo.output;
      EXPECT_NE(zipinfo.output.find("ID 0x0001 (PKWARE 64-bit sizes)"), std::string::npos) << what << zipinfo.output;
      EXPECT_NE(zipinfo.output.find(testsupport::Numbered(" ", m.files.at("Data.xml").size()) + " bytes"), std::string::npos)
          << what << zipinfo.output;
      CFileStorage back;
      std::string reason;
      ASSERT_EQ(ZipPackage::ReadAll(back, p.data(), p.size(), &reason), 1) << what << ": " << reason;
      EXPECT_EQ(Contents(back), m.files) << what;
      auto py = RunCommand("python3 " + ShellQuote(dir / "list.py") + " " + ShellQuote(file) + " 2>&1");
      EXPECT_EQ(py.output.substr(0, 5), "None\n") << what << py.output;
      EXPECT_NE(py.output.find("Data.xml|0|" + std::to_string(m.files.at("Data.xml").size()) + "|" +
                               Md5Hex(m.files.at("Data.xml"))),
                std::string::npos)
          << what << py.output;
    }
  }
}

// Damaged or cut ZIP64 records are refused with a reason, never read past.
TEST(ZipPackageRead, RefusesDamagedZip64Records) {
  std::string good;
  {
    Zip64From forced(0);
    good = WritePackage({{"Data.xml", "<Zarquel>some text</Zarquel>"}});
  }
  const size_t end = good.size() - 22;
  const size_t locator = end - 20;
  const size_t record = locator - 56;
  const size_t central = Le32At(good, record + 48);
  const size_t centralExtra = central + 46 + 8;
  ASSERT_EQ(Le16At(good, centralExtra), 1) << "the central ZIP64 field";
  ASSERT_EQ(Le16At(good, central + 30), 28) << "size, compressed size and offset";
  auto set64 = [](std::string& s, size_t at, uint64_t v) {
    SetLe32At(s, at, static_cast<uint32_t>(v));
    SetLe32At(s, at + 4, static_cast<uint32_t>(v >> 32));
  };
  struct Case {
    const char* what;
    std::string image;
    const char* reasonHas;
  };
  std::vector<Case> cases;
  auto with = [&](auto change) {
    std::string s = good;
    change(s);
    return s;
  };
  cases.push_back({"locator places the record past the end",
                   with([&](std::string& s) { set64(s, locator + 8, uint64_t(1) << 40); }), "ZIP64 end record"});
  cases.push_back({"locator places the record inside the data",
                   with([&](std::string& s) { set64(s, locator + 8, 4); }), "ZIP64 end record"});
  cases.push_back({"record size too long", with([&](std::string& s) { set64(s, record + 4, 45); }), "locator"});
  cases.push_back({"record size huge", with([&](std::string& s) { set64(s, record + 4, ~uint64_t(0)); }), "locator"});
  cases.push_back({"count beyond the directory",
                   with([&](std::string& s) { set64(s, record + 24, 9), set64(s, record + 32, 9); }), "counts"});
  cases.push_back({"huge count", with([&](std::string& s) { set64(s, record + 24, ~uint64_t(0) / 2),
                                                             set64(s, record + 32, ~uint64_t(0) / 2); }),
                   "counts"});
  cases.push_back({"directory size past the package",
                   with([&](std::string& s) { set64(s, record + 40, uint64_t(1) << 33); }), "larger"});
  cases.push_back({"directory offset elsewhere", with([&](std::string& s) { set64(s, record + 48, 3); }),
                   "directory"});
  cases.push_back({"several disks", with([&](std::string& s) { SetLe32At(s, locator + 16, 2); }), "disks"});
  cases.push_back({"locator missing", with([&](std::string& s) { SetLe32At(s, locator, 0); }),
                   "needs a ZIP64 end record"});
  cases.push_back({"central field cut to one value",
                   with([&](std::string& s) { SetLe16At(s, centralExtra + 2, 8); }), "cut short"});
  cases.push_back({"central field longer than its block",
                   with([&](std::string& s) { SetLe16At(s, centralExtra + 2, 40); }), "cut short"});
  cases.push_back({"central block shortened",
                   with([&](std::string& s) { SetLe16At(s, central + 30, 12); }), "cut short"});
  cases.push_back({"central field of another tag",
                   with([&](std::string& s) { SetLe16At(s, centralExtra, 0x5455); }), "cut short"});
  cases.push_back({"local field missing", with([&](std::string& s) { SetLe16At(s, 30 + 8, 0x5455); }),
                   "local header"});
  cases.push_back({"local block shortened", with([&](std::string& s) { SetLe16At(s, 28, 8); }), "local header"});
  cases.push_back({"local size lies", with([&](std::string& s) { set64(s, 30 + 8 + 4, 1u << 30); }), "size"});
  cases.push_back({"local compressed size past the end",
                   with([&](std::string& s) { set64(s, 30 + 8 + 12, uint64_t(1) << 36); }), "past the end"});
  cases.push_back({"central offset past the end",
                   with([&](std::string& s) { set64(s, centralExtra + 4 + 16, uint64_t(1) << 36); }),
                   "local header"});
  for (const Case& c : cases) {
    std::string reason = Refused(c.image);
    EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << c.what << ": " << reason;
  }
  // Every cut of the package is refused, none crashes.
  for (size_t n = 0; n < good.size(); ++n) Refused(good.substr(0, n));
}

// A few bytes of deflate data may claim gigabytes. A stated size is believed
// only as far as the compressed data can give it, as far as a document's
// text packs, and as far as there is memory; an entry that holds more than
// it says is damage. Nothing is allocated for a refused entry.
TEST(ZipPackageRead, ZipBombsAreRefusedBeforeTheyFillMemory) {
  // 300 MB of zeros pack into some 300 KB: a ratio of a thousand.
  TextBuffer bomb;
  {
    ZipEntryStream stream(bomb, "Data.xml");
    const std::string zeros(size_t(1) << 20, '\0');
    for (int i = 0; i < 300; ++i) ASSERT_EQ(stream.Write(zeros.data(), zeros.size()), 0u);
    ASSERT_EQ(stream.Finish(), 0u);
  }
  ASSERT_LT(bomb.GetLength(), 1 << 20);
  std::string reason = Refused(BytesOf(bomb));
  EXPECT_NE(reason.find("expand"), std::string::npos) << reason;

  // A small entry of the same kind is read, as far as memory allows.
  TextBuffer small;
  const std::string zeros(size_t(4) << 20, '\0');
  ASSERT_TRUE(MakeZipSingleEntry(small, zeros.data(), static_cast<int32_t>(zeros.size()), "Data.xml"));
  {
    AvailableMemory little(size_t(3) << 20);
    reason = Refused(BytesOf(small));
    EXPECT_NE(reason.find("memory"), std::string::npos) << reason;
    // Two entries each within the memory are refused together.
    TextBuffer a, b;
    CFileStorage storage;
    storage.SetMemoryMode();
    ASSERT_EQ(storage.PutFileUtf8("a", zeros.data(), 2 << 20, kPutKeepInMemory), 0u);
    ASSERT_EQ(storage.PutFileUtf8("b", zeros.data(), 2 << 20, kPutKeepInMemory), 0u);
    ASSERT_EQ(ZipPackage::WriteAll(storage, a), 0u);
    reason = Refused(BytesOf(a));
    EXPECT_NE(reason.find("memory"), std::string::npos) << reason;
  }
  CFileStorage back;
  ASSERT_EQ(ZipPackage::ReadAll(back, small, &reason), 1) << reason;
  EXPECT_TRUE(Contents(back)["Data.xml"] == zeros);

  // Sizes that lie: beyond what deflate gives, smaller than what the data
  // gives (the inflater stops at the stated size and finds more).
  std::string p = BytesOf(small);
  const size_t central = Le32At(p, p.size() - 22 + 16);
  for (uint32_t stated : {0xFFFFFFF0u, 0x7FFFFFF0u, uint32_t(zeros.size() / 2), 1u}) {
    std::string lying = p;
    SetLe32At(lying, 22, stated);
    SetLe32At(lying, central + 24, stated);
    reason = Refused(lying);
    EXPECT_NE(reason.find("size"), std::string::npos) << stated << ": " << reason;
  }
}

// A document package that also keeps the data as last synchronised: taking
// "Data.xml" out inflates that entry alone, so the memory of the other is
// neither needed nor counted; any spelling the storage accepts finds it.
TEST(ExtractPackageEntry, InflatesOnlyTheEntryAskedFor) {
  const std::string data = LargeXml(size_t(2) << 20, 5);
  const std::string pkg = WritePackage({{"Data.xml", data}, {"DataLastSync.xml", data}});
  AvailableMemory room(data.size() + data.size() / 2);
  EXPECT_NE(Refused(pkg).find("memory"), std::string::npos);
  for (const char* name : {"Data.xml", "DATA.XML"}) {
    Buffer image(pkg);
    ErrorInfo errors;
    ASSERT_EQ(ExtractPackageEntry(image, name, errors), 0u) << name;
    EXPECT_TRUE(BytesOf(image) == data) << name;
  }
  // The others are still checked: a damaged one refuses the package.
  std::string damaged = pkg;
  const size_t central = Le32At(pkg, pkg.size() - 22 + 16);
  const size_t second = central + 46 + Le16At(pkg, central + 28);
  const size_t local = Le32At(pkg, second + 42);
  SetLe32At(damaged, local + 18, 0x7FFFFFF0);
  Buffer image(damaged);
  ErrorInfo errors;
  EXPECT_EQ(ExtractPackageEntry(image, "Data.xml", errors), err::InvalidData);
  EXPECT_TRUE(BytesOf(image) == damaged);
}

// A document's text past 1 GiB (a tree of a million people and more) is
// written and read back whole: it packs as text does, well within the
// ratio a large entry may claim. It needs some 1.5 GB and a minute: run it
// by hand with --gtest_also_run_disabled_tests.
TEST(ZipPackageRead, DISABLED_AnEntryPastOneGibibyteIsReadBack) {
  const size_t size = (size_t(1) << 30) + (size_t(200) << 20);
  const std::string piece = LargeXml(size_t(1) << 20, 11);
  TextBuffer package;
  uint32_t crc = 0;
  {
    ZipEntryStream stream(package, "Data.xml");
    for (size_t at = 0; at < size; at += piece.size()) {
      const size_t n = std::min(piece.size(), size - at);
      ASSERT_EQ(stream.Write(piece.data(), n), 0u);
      crc = Crc32Continue(crc, piece.data(), n);
    }
    ASSERT_EQ(stream.Finish(), 0u);
  }
  CFileStorage back;
  std::string reason;
  ASSERT_EQ(ZipPackage::ReadAll(back, package, &reason), 1) << reason;
  TextBuffer* data = ZipPackage::GetEntryData(back, "Data.xml");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(static_cast<size_t>(data->GetLength()), size);
  EXPECT_EQ(Crc32Update(data->GetChars(), static_cast<size_t>(data->GetLength())), crc);
}

}  // namespace
