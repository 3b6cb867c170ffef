// Pattern rules and a pattern word lexicon for the tests, compiled by rescomp: adjectives and
// nouns, where a phrase is adjectives then nouns, optionally continued by adjective-noun pairs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pel/testing.h"

namespace morphertest {

inline const char* kPatternRules =
    "category none 0x100\n"
    "category adj 0x111\n"
    "category noun 0x122\n"
    "default none\n"
    "class cls\n"
    "states 4\n"
    "accept 2\n"
    "go 0 adj 1\n"
    "go 1 adj 1\n"
    "go 1 noun 2\n"
    "go 2 noun 2\n"
    "go 2 adj 3\n"
    "go 3 noun 2\n"
    "trailer kept for nobody\n";

inline const char* kPatternWords =
    "big\tadj\n"
    "red\tadj\n"
    "cold\tadj\n"
    "car\tnoun\n"
    "dog\tnoun\n"
    "ice cream\tnoun\n"
    "ice\tnoun\n";

inline int Rescomp(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {pel::testing::BinPath("rescomp")};
  argv.insert(argv.end(), args.begin(), args.end());
  return pel::testing::RunProgram(argv);
}

// name.cpm and name.cpl in the folder; the rules text may be replaced.
inline void CompilePatterns(const pel::testing::ScratchDir& dir, const std::string& name,
                            const std::string& rules = kPatternRules, const std::string& words = kPatternWords) {
  pel::testing::WriteFile(dir / (name + "-rules.txt"), rules);
  pel::testing::WriteFile(dir / (name + "-words.txt"), words);
  ASSERT_EQ(Rescomp({"cpm", "--source", dir / (name + "-rules.txt"), "--out", dir / (name + ".cpm"), "--charset",
                     "CP932"}),
            0);
  ASSERT_EQ(Rescomp({"cpl", "--cpm", dir / (name + ".cpm"), "--source", dir / (name + "-words.txt"), "--out",
                     dir / (name + ".cpl"), "--charset", "CP932"}),
            0);
}

}  // namespace morphertest
