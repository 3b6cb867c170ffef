// A global policy made from the words of a command line, for the tests of the policy layer and
// of the layers above it.
#pragma once

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ovpol/options.h"
#include "ovpol/policy.h"

namespace orvane::testing {

// The words are kept alive: the environment may point into them.
inline std::unique_ptr<OrvanePolicy> MakePolicy(std::vector<std::string> words,
                                                ProgramOption* const* options = nullptr) {
  static std::deque<std::vector<std::string>> kept;
  kept.push_back(std::move(words));
  static std::deque<std::vector<char*>> argvs;
  argvs.emplace_back();
  for (std::string& w : kept.back()) argvs.back().push_back(w.data());
  argvs.back().push_back(nullptr);
  int argc = static_cast<int>(kept.back().size());
  char** argv = argvs.back().data();
  std::ostringstream out;
  return std::make_unique<OrvanePolicy>(&argc, &argv, "prog", options, nullptr, out, 3);
}

}  // namespace orvane::testing
