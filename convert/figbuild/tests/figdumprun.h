// figdump run as a user runs it, in a scratch folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"

namespace figdumprun {

class Fixture : public ::testing::Test {
 protected:
  pel::testing::ScratchDir dir;
  // figdump's standard output; its exit code in `*code`, its standard error in dir/stderr.
  std::string Run(std::vector<std::string> args, int* code) {
    args.insert(args.begin(), pel::testing::BinPath("figdump"));
    auto run = pel::testing::RunCaptured(args, dir.path());
    *code = run.code;
    return pel::testing::ReadFile(dir / "stdout");
  }
};

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace figdumprun
