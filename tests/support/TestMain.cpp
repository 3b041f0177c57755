// The test programs of the language layer and every layer above it start the
// way the program does: with the language layer's texts installed, so the
// messages they check read in English.
#include <gtest/gtest.h>

#include "localisation/Dictionary.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  InstallLocalisation();
  return RUN_ALL_TESTS();
}
