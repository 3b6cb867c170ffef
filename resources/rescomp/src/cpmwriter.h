// The pattern-rules writer (".cpm"): a category set and a deterministic automaton over the
// categories, laid out as the engine's pattern lexicon reads them. The words of a pattern
// lexicon (".cpl") are an ordinary compiled lexicon over the rules' categories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct CpmRules {
  std::vector<std::string> categoryNames;
  std::vector<uint32_t> categoryValues;  // the low byte is the category's tag
  int32_t defaultCategory = 0;
  std::vector<std::string> classNames;
  struct State {
    bool accepting = false;
    std::vector<std::pair<int32_t, int32_t>> transitions;  // (category, next state)
  };
  std::vector<State> states;  // state 0 starts
  std::string trailer;        // bytes after the automaton, read and dropped
};

// The source, line by line ("#" starts a comment):
//   category NAME VALUE      a category (its index is its place) and its value
//   default NAME             the default category
//   class NAME               a class name of the set
//   states N                 the automaton's states, 0 to N-1; state 0 starts
//   accept STATE...          accepting states
//   go STATE CATEGORY NEXT   the transition on a category
//   trailer TEXT             bytes kept after the automaton
bool ParseCpmSource(const std::string& text, CpmRules* rules, std::string* error);

// The words and texts after the store header: the version key, the six header words, the
// category set, the automaton and the trailer.
bool BuildCpm(const CpmRules& rules, bool swapped, std::string* image, std::string* error);

}  // namespace rescomp
