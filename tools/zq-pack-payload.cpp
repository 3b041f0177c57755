// The packer of the installer: appends the files of an install tree (and of
// a skins tree, under ':') with the agreement text to the setup program.
//
//   zq-pack-payload --base zarquel-setup --out zarquel-setup-full
//                   [--agreement FILE] [--plain-agreement] [--level N]
//                   [--skins DIR] TREE
//
// Paths are stored relative to their tree with '\' between folders, in
// sorted order so that two runs over the same files give the same bytes;
// each file keeps its modification time. Empty files, links and anything
// but plain files are left out (with a note).

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup/Payload.h"

namespace fs = std::filesystem;

namespace {

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool AddTree(const std::string& tree, const std::string& prefix, std::vector<setup::PackItem>& items) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(tree, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    files.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "zq-pack-payload: %s: %s\n", tree.c_str(), ec.message().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    setup::PackItem item;
    std::string relative = fs::relative(file, tree).generic_string();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    item.storedPath = prefix + relative;
    if (!ReadAll(file.string(), item.bytes)) {
      std::fprintf(stderr, "zq-pack-payload: cannot read %s\n", file.c_str());
      return false;
    }
    if (item.bytes.empty()) {
      std::fprintf(stderr, "zq-pack-payload: empty file left out: %s\n", file.c_str());
      continue;
    }
    struct stat st{};
    if (stat(file.c_str(), &st) == 0) item.fileTime = setup::TicksFromUnixTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base, out, agreement, skins, tree;
  int level = 9;
  bool plainAgreement = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](std::string& value) {
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    std::string number;
    if ((a == "--base" && next(base)) || (a == "--out" && next(out)) || (a == "--agreement" && next(agreement)) ||
        (a == "--skins" && next(skins))) {
      continue;
    } else if (a == "--level" && next(number)) {
      level = std::atoi(number.c_str());
    } else if (a == "--plain-agreement") {
      plainAgreement = true;
    } else if (!a.empty() && a[0] != '-' && tree.empty()) {
      tree = a;
    } else {
      std::fprintf(stderr, "usage: zq-pack-payload --base PROGRAM --out FILE [--agreement TEXT] [--plain-agreement]"
                           " [--level N] [--skins DIR] TREE\n");
      return 2;
    }
  }
  if (base.empty() || out.empty() || tree.empty() || level < 0 || level > 9) {
    std::fprintf(stderr, "zq-pack-payload: --base, --out and a tree are needed (level 0 to 9)\n");
    return 2;
  }
  std::vector<setup::PackItem> items;
  if (!AddTree(tree, "", items) || (!skins.empty() && !AddTree(skins, ":", items))) return 1;
  std::vector<uint8_t> program, text;
  if (!ReadAll(base, program) || program.empty()) {
    std::fprintf(stderr, "zq-pack-payload: cannot read %s\n", base.c_str());
    return 1;
  }
  if (!agreement.empty() && !ReadAll(agreement, text)) {
    std::fprintf(stderr, "zq-pack-payload: cannot read %s\n", agreement.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = setup::AppendBlocks(
      program, setup::PackPayload(items, level),
      setup::PackAgreement(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), !plainAgreement,
                           level));
  const std::string temporary = out + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
      std::fprintf(stderr, "zq-pack-payload: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  chmod(temporary.c_str(), 0755);
  // What was written is read back as the setup will read it: a setup that
  // would refuse its own data is never handed out.
  std::string why;
  if (!setup::CheckSetupProgramFile(temporary, why)) {
    std::fprintf(stderr, "zq-pack-payload: %s does not read back: %s\n", temporary.c_str(), why.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  std::error_code ec;
  fs::rename(temporary, out, ec);
  if (ec) {
    std::fprintf(stderr, "zq-pack-payload: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("%s: %zu files\n", out.c_str(), items.size());
  return 0;
}
