// Pattern rules from outside: the whole input is a rules file. A damaged one gives an engine
// exception; one that reads runs its automaton over a fixed sentence whose words get their
// categories from their first letters.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lexicon/resstop.h"
#include "morpher/normlex.h"
#include "morpher/pmlexicon.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace {

using namespace orvane;

// Removed with the run's folder at exit.
const std::string& FuzzFile() {
  static const std::string path = pel::testing::RunScratchFolder() + "/morpher-patternrules";
  return path;
}

// Every word is known; its category is its first letter's code modulo four.
struct Letters : Lexicon {
  Letters() : Lexicon(nullptr, "letters") {}
  int LookupString(const char* text, int32_t length, WordRecord* record) override {
    if (length <= 0) return 0;
    record->category = static_cast<uint8_t>(static_cast<unsigned char>(text[0]) % 4);
    record->value = static_cast<uint32_t>(length);
    record->wordCount = 1;
    return 1;
  }
  void PrintMorpheme(std::ostream&, uint32_t) override {}
};

[[noreturn]] void Raise(const char* reason) { throw Exception(reason, "ResourceStop"); }

}  // namespace

extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool handled = (SetResourceStopHandler(Raise), true);
  (void)handled;
  FILE* out = std::fopen(FuzzFile().c_str(), "wb");
  if (!out) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  try {
    OSFile file(FuzzFile().c_str(), 0, 0);
    BackingStore store(&file);
    PMRuleSet rules(store);
    StringFieldScan scan("abc bcd cde dab abd bca", 0, 4, 0, 0);
    Preprocessor pp(&scan);
    int32_t start;
    if (pp.NextDocument() && pp.NextField(&start) && pp.NextParagraph() && pp.NextSentence()) {
      Letters letters;
      std::vector<PatternMatch> stack;
      pp.holdExtents = 1;
      for (int i = 0; i < 4 && pp.HasWord(); ++i) {
        MorphIterator it(&pp, &letters);
        pp.MarkLookahead();
        stack.clear();
        if (!rules.Match(it, &stack) || stack.empty()) break;
      }
    }
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
