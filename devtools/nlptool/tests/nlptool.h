// Running nlptool as a user does, for the subcommands' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "pel/testdata.h"

namespace nlptooltest {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

// nlptool SUBCOMMAND ARGS..., run in the test's folder.
inline ProgramRun Run(const ScratchDir& dir, const char* subcommand, std::vector<std::string> args) {
  args.insert(args.begin(), {pel::testing::BinPath("nlptool"), subcommand});
  return pel::testing::RunCaptured(args, dir.path());
}

// The terminal's text is UTF-8, while narrow literals here are compiled to CP932.
inline std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace nlptooltest

#define NLPTOOL_SKIP_WITHOUT_DICTIONARY(dic)                                              \
  const std::string dic = pel::testing::SystemDictionary();                                \
  if (dic.empty()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)"
