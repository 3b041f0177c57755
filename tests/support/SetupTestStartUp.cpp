// The start-up of the installer's test program: the installer stands on the
// platform and foundation layers alone, so nothing of the editor's start-up
// is installed.
#include "support/TestStartUp.h"

namespace testsupport {

std::string TestProgramName() { return "zarquel-setup-test"; }

void StartProgramForTests() {}

}  // namespace testsupport
