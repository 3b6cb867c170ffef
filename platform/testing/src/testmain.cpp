// The main of every test program: each program (so each test case, as CTest runs them one per
// process) gets a fresh state root and its own temporary folder, so tests never touch a user's
// data, run in parallel, and are caught when they leave files behind. XDG_CONFIG_HOME points
// at the state root as well, so that desktop settings (autostart entries) stay in it too.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pel/testing.h"

int main(int argc, char** argv) {
  // Tests draw headless even on a desktop; the display tests ask for the display themselves.
  setenv("PELLUCRANE_HEADLESS", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  return pel::testing::RunInFreshFolders([] {
    if (const char* home = getenv("PELLUCRANE_HOME")) setenv("XDG_CONFIG_HOME", home, 1);
    return RUN_ALL_TESTS();
  });
}
