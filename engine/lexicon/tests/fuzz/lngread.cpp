// Language specifications from outside: the first byte chooses the byte order, the rest is
// the record after the store header. A damaged record is refused; a specification that reads
// normalises words with its rules and answers its grammar entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../wordlist.h"
#include "fuzzfile.h"
#include "lexicon/langspec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzfile::Write("lexicon-lngread", data[0] & 1, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    orvane::OSFile file(fuzzfile::Path(nullptr).c_str(), 0, 0);
    orvane::LanguageSpec spec(&file);
    WordList words(&spec);
    for (const char* w : {"cat", "ran", "ra", "run", "make", "fly"}) words.Add(w, 0);
    for (const char* w : {"cats", "running", "making", "flies", "unmade", "r\x81\x40n", "ab"}) {
      orvane::WordRecord r = {};
      if (spec.Normalize(w, static_cast<int32_t>(std::string(w).size()), &words, &r) &&
          r.category >= spec.CategoryCount())
        std::abort();
    }
    orvane::GrammarEntry e;
    const int32_t states = spec.grammarStateCount < 64 ? spec.grammarStateCount : 64;
    const int32_t classes = spec.classCount < 64 ? spec.classCount : 64;
    for (int32_t state = -1; state <= states; ++state)
      for (int32_t cls = -1; cls <= classes; ++cls)
        if (spec.Grammar(state, cls, &e) &&
            (e.nextState < 0 || e.nextState >= spec.grammarStateCount || e.programOffset < 0 ||
             e.programOffset >= static_cast<int32_t>(spec.grammarProgram.size())))
          std::abort();
    for (int32_t code = 0; code < orvane::CategorySet::kCodeMapSize; ++code)
      if (spec.CategoryOfCode(code) >= spec.CategoryCount() && spec.CategoryCount() > 0) std::abort();
  } catch (const orvane::Exception&) {
  }
  return 0;
}
