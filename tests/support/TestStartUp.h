#pragma once
// What a test program with windows starts before its tests run: each program
// links the one start-up of its own (the editor's services, or none for the
// installer, which stands on the platform and foundation layers alone) beside
// the shared main (tests/support/WxTestMain.cpp).

#include <string>

namespace testsupport {

// The program name wx is started with.
std::string TestProgramName();

// Installs the services the program's own start-up would install, as far as
// its tests need them.
void StartProgramForTests();

}  // namespace testsupport
