// The main of every test program: each program (so each test case, as CTest runs them one per
// process) gets a fresh state root, so tests never touch a user's data and run in parallel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "pel/testing.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<pel::testing::ScratchDir> home;
  if (!getenv("PEL_TEST_KEEP_HOME")) {
    home = std::make_unique<pel::testing::ScratchDir>("home");
    setenv("PELLUCRANE_HOME", home->path().c_str(), 1);
  }
  int rc = RUN_ALL_TESTS();
  return rc;
}
