// The in-place sort of fixed-size elements, and compiled patterns: deterministic automata
// over integer symbols, read from a backing store, that find the longest accepted prefix.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/base.h"

namespace orvane {

class BackingStore;

struct ORV_API Sorts {
  // Sorts [first, end) in ascending order of compare(keyOf(a), keyOf(b)); not stable.
  static void QuickSort(char* first, char* end, Comparison compare, KeyAccessor keyOf,
                        int32_t eltSize);
};

class RegexInput {
 public:
  virtual ~RegexInput() = default;
  // 1 with the next symbol, 0 at the end.
  virtual int Next(int32_t* symbol) = 0;
  // Remember the current position.
  virtual void Mark() = 0;
  // Go back to the last remembered position.
  virtual void Reset() = 0;
};

struct RegexState {
  int32_t acceptWord = 0;  // 0: not accepting; else the attached value + 1
  int32_t transitionCount = 0;
  int32_t* transitions = nullptr;  // pairs (symbol, next state), ascending by symbol

  int IsAccepting(int32_t* acceptWordOut) const;
  int Transition(int32_t symbol, int32_t* nextState) const;
};

class ORV_API Regex {
 public:
  explicit Regex(BackingStore& store);
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  ~Regex();

  // 1 when some prefix (possibly empty) is accepted, with the value of the longest one; the
  // input then stands right after that prefix, else at its start.
  int Match(RegexInput& input, int32_t* value) const;

  int32_t FirstWord() const { return firstWord_; }
  int32_t StateCount() const { return stateCount_; }
  const RegexState& State(int32_t i) const { return states_[i]; }

 private:
  void Release();

  int32_t firstWord_ = 0;
  int32_t stateCount_ = 0;
  RegexState* states_ = nullptr;
};

}  // namespace orvane
