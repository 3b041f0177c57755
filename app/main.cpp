// The editor's entry point.
#include "app/StartUp.h"

int main(int argc, char** argv) { return RunZarquel(argc, argv); }
