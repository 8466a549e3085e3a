// SPDX-License-Identifier: MIT
// Runs the window's tests inside one application object, without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "skarnel_application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  SkarnelApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
