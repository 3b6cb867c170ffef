// The box scripts/demo builds from the samples, built in a test's folder by LWDBBLDJ, and the
// number of hits the search server's own client finds for a query in it: what a navigator road
// on the same box must show.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pel/testing.h"

namespace navtest {

// Builds `work`/samples (with the ovprefs that name it) and answers vixquery's hit count for
// `query` (UTF-8); -1, with the failure recorded, when a tool fails.
inline long BuildSampleBox(const std::string& work, const std::string& query) {
  pel::testing::WriteFile(work + "/stdfscan.def", pel::testing::ReadFile(std::string(PEL_SAMPLES_BOX) + "/stdfscan.def"));
  pel::testing::WriteFile(work + "/ovprefs", "DataPath \"" + work + ";" + pel::testing::BinPath("") + "\"\n");
  pel::testing::WriteFile(work + "/list", std::string("samples\nfile:///") + PEL_SAMPLES_DIR + "\tTRUE\n");
  pel::testing::RunOptions in{};
  in.workDir = work;
  auto built = pel::testing::RunCaptured({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"}, work, in);
  if (built.code != 100) {
    ADD_FAILURE() << "LWDBBLDJ ended with " << built.code << ": " << built.err;
    return -1;
  }
  auto vq = pel::testing::RunCaptured({pel::testing::BinPath("vixquery"), "--count", "1", "--db", work + "/samples", query},
                                      work);
  if (vq.code != 0) {
    ADD_FAILURE() << "vixquery ended with " << vq.code << ": " << vq.err;
    return -1;
  }
  long hits = -1;
  std::istringstream lines(vq.out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("hits: ", 0) == 0) hits = std::stol(l.substr(6));
  if (hits < 0) ADD_FAILURE() << "vixquery gave no hit count: " << vq.out;
  return hits;
}

}  // namespace navtest
