#pragma once
// Where the tests find the checkout, its test data, the program and the folder
// they write into. The folders are known only when the build is configured;
// they are compiled into one small unit of each test program, so that every
// other test unit is the same text in every checkout and a compiler cache
// filled by one clone serves the next.

namespace testsupport {

const char* SourceDir();
const char* TestDataDir();
const char* TestTmpDir();
// The editor's own program, for the tests that start it ("" where the build
// has none).
const char* ProgramPath();

}  // namespace testsupport

#define ZQ_SOURCE_DIR (::testsupport::SourceDir())
#define ZQ_TEST_DATA_DIR (::testsupport::TestDataDir())
#define ZQ_TEST_TMP_DIR (::testsupport::TestTmpDir())
#define ZQ_ZARQUEL_EXE (::testsupport::ProgramPath())
