// Every window the gallery opens driven at the display with real X events (gallery --drive,
// under openbox and the tests' input method: the test "gallery_tests.display"): the table of
// checks is printed, and every fault it finds fails the case unless it is one of the faults
// still open, listed in tests/data/open-drive-faults.txt by window and check; a listed fault
// that no longer shows fails it too, so that the list only shrinks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <iostream>

#include "pel/testing.h"

namespace {

std::set<std::string> OpenFaults() {
  std::set<std::string> open;
  std::ifstream in(std::string(PEL_TEST_DATA_DIR) + "/open-drive-faults.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') open.insert(line);
  return open;
}

TEST(GalleryDrive, OnTheDisplayEveryWindowTakesKeysClicksAndMenus) {
  const std::string scratch = ::testing::TempDir() + "gallery-drive-run", out = ::testing::TempDir() + "gallery-drive";
  std::filesystem::create_directories(scratch);
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("gallery"), "--drive", out}, scratch);
  std::istringstream lines(run.out);
  std::set<std::string> found, open = OpenFaults();
  int rows = 0;
  std::string table;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("drive\t", 0) != 0) continue;
    ++rows;
    table += line + "\n";
    // drive, part, window, check, tried, faults
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.size() != 6 || f[5] == "-") continue;
    found.insert(f[2] + "\t" + f[3]);
  }
  std::cout << table;
  EXPECT_GE(rows, 100) << run.err;
  for (const std::string& f : found) EXPECT_TRUE(open.count(f)) << "a new fault: " << f;
  for (const std::string& f : open) EXPECT_TRUE(found.count(f)) << "no longer found (take it off the list): " << f;
  std::filesystem::remove_all(out);
  std::filesystem::remove_all(scratch);
}

}  // namespace
