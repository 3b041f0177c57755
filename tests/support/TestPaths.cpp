// The one test unit that names the folders of this checkout and build.
#include "support/TestPaths.h"

#ifndef ZQ_PROGRAM_PATH
#define ZQ_PROGRAM_PATH ""
#endif

namespace testsupport {

const char* SourceDir() { return ZQ_CONFIGURED_SOURCE_DIR; }
const char* TestDataDir() { return ZQ_CONFIGURED_SOURCE_DIR "/tests/data"; }
const char* TestTmpDir() { return ZQ_CONFIGURED_BINARY_DIR "/test-tmp"; }
const char* ProgramPath() { return ZQ_PROGRAM_PATH; }

}  // namespace testsupport
