// Shared by the format scanners' fuzz runs: a document walk through the preprocessor that
// either ends within a bound or stops with a format error, with sentences checked against the
// input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "nlp/preproc.h"

namespace scanfuzz {

using namespace orvane;

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Messages of damaged inputs go nowhere.
inline void Quiet() {
  static std::ostringstream sink;
  static bool done = [] {
    std::cerr.rdbuf(sink.rdbuf());
    return true;
  }();
  (void)done;
  sink.str("");
}

// The walk of documents, fields, paragraphs and sentences as the NLP manager reads them:
// either each sentence whole (the Japanese path; checked to be the input's bytes at their
// offset), or word by word with look-ahead, phrases and rewinds. The step bound turns a walk
// that would not end into a failure.
inline void Walk(Preprocessor& pp, const std::string& input, bool sentences) {
  const size_t limit = input.size() * 8 + 64;
  char buffer[kSentenceBufferSize];
  const char* text;
  int32_t length;
  size_t steps = 0;
  auto more = [&] { return ++steps < limit; };
  while (more() && pp.NextDocument()) {
    int32_t start;
    while (more() && pp.NextField(&start))
      while (more() && pp.NextParagraph())
        while (more() && pp.NextSentence()) {
          if (sentences) {
            if (!pp.ReadSentence(buffer)) continue;
            size_t n = std::strlen(buffer);
            Check(n <= 2001 && static_cast<size_t>(pp.sentence.length) == n);
            Check(pp.sentence.start >= 0 && static_cast<size_t>(pp.sentence.start) + n <= input.size());
            std::string expected = input.substr(static_cast<size_t>(pp.sentence.start), n);
            for (char& c : expected)
              if (c == '\0') c = ' ';
            Check(expected == std::string(buffer, n));
            continue;
          }
          for (int round = 0; more() && pp.HasWord(); ++round) {
            int32_t mark = pp.MarkLookahead();
            int read = 0;
            while (read < 1 + round % 3 && pp.ReadWord(&text, &length)) {
              Check(length >= 0 && text != nullptr);
              ++read;
            }
            if (round % 2) {
              WordRecord record{};
              pp.SetPhraseExtent(&record);
            } else {
              pp.RewindLookahead(mark);
              pp.EndMarking();
              if (pp.ReadWord(&text, &length)) pp.UnreadWord();
              if (pp.ReadWord(&text, &length)) {
              }
            }
          }
          pp.ClearLookahead();
          while (more() && pp.ReadWord(&text, &length)) {
          }
        }
  }
  Check(steps < limit);
}

}  // namespace scanfuzz
