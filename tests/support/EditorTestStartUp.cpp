// The start-up of the editor's test programs, from the controls up: the
// language layer's texts and the controls' services.
#include "controls/ControlServices.h"
#include "foundation/services/Messages.h"
#include "localisation/Dictionary.h"
#include "support/TestStartUp.h"

namespace testsupport {

std::string TestProgramName() { return "zarquel-test"; }

void StartProgramForTests() {
  InstallLocalisation();
  InstallControls();
  // A message box nobody answers would stop the run: tests that show one
  // record it (MessageBoxRecorder), the others get the default answer.
  SetMessageBoxSink({});
}

}  // namespace testsupport
