#pragma once
// The program's start-up: every service the lower layers leave to the
// application is installed here, in one place, before any window opens.
// main() calls RunZarquel, which calls InstallProgramServices first.

#include <string>
#include <vector>

// Installs the language layer, the controls, the document model and every
// slot the layers below declare (their Set... installers). Installing again
// changes nothing.
void InstallProgramServices();

// The whole program: the services, the switches that end at once
// ("/install", "/uninstall"), the hand-over to an editor already running,
// then the windows. The process's exit code.
int RunZarquel(int argc, char** argv);
