#pragma once
// File storages (foundation/FileStorage.h) in tests: putting a file's data
// in, and a fixture with an empty folder storage rooted in a temporary
// folder, logging to a log of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "support/TestSupport.h"

namespace testsupport {

// A UTF-8 text (a path) as UTF-16.
inline std::u16string W(const std::string& s) { return Utf8ToU16(s); }

inline uint32_t Put(CFileStorage& s, const std::string& path, const std::string& data, uint32_t flags = 0,
                    const FILETIME* time = nullptr) {
  return s.PutFileUtf8(path.c_str(), data.data(), data.size(), flags, time);
}

// The storage is rooted in the folder "out" once the test calls Open().
class FolderStorage : public ::testing::Test {
 protected:
  std::u16string Root() const { return W(m_dir.path() + "/out"); }
  void Open() {
    std::filesystem::create_directories(m_dir / "out");
    ASSERT_EQ(m_s.SetFolder(Root().c_str()), 0u);
    m_s.SetLog(&m_log);
  }
  TempDir m_dir;
  CFileStorage m_s;
  LogControl m_log;
};

}  // namespace testsupport
