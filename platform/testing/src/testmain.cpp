// The main of every test program: each program (so each test case, as CTest runs them one per
// process) gets a fresh state root and its own temporary folder, so tests never touch a user's
// data, run in parallel, and are caught when they leave files behind.
#include <gtest/gtest.h>

#include "pel/testing.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return pel::testing::RunInFreshFolders([] { return RUN_ALL_TESTS(); });
}
