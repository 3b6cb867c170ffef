// Stored term morphers and term lexicons from outside: the first byte chooses the reader
// (0 the first term-morpher form, 1 the counting form, 2 the word list), the rest is the
// whole file. Every damaged file gives an engine exception; one that reads answers lookups.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "pel/testing.h"
#include "pel/testdata.h"

namespace {

using namespace orvane;

// Removed with the run's folder at exit.
const std::string& FuzzFile() {
  static const std::string path = pel::testing::RunScratchFolder() + "/morpher-storedcodes";
  return path;
}

LRUCache& Pages() {
  static LRUCache lru(32, 8192 + static_cast<int32_t>(sizeof(CacheEntry)));
  return lru;
}

struct Named : Lexicon {
  explicit Named(const char* name) : Lexicon(nullptr, name) {}
  void PrintMorpheme(std::ostream&, uint32_t) override {}
};

void UseMorpher(TermMorpher& m) {
  Named t("t");
  m.AddLexicon(&t);
  for (uint32_t value : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    WordRecord r = {};
    r.layer = 0;
    r.value = value;
    try {
      m.VisitRecord(&r);
    } catch (const LexiconListMismatch&) {
      return;
    }
  }
  std::ostringstream out;
  m.PrintStatistics(out);
}

void UseWords(TermLexicon& lex) {
  WordRecord r = {};
  for (const char* w : {"cat", "emu", "new york"}) {
    if (lex.LookupString(w, static_cast<int32_t>(std::string(w).size()), &r)) {
      std::ostringstream out;
      lex.PrintMorpheme(out, r.value);
      lex.GetCode(r.value);
    }
  }
  for (uint32_t n : {0u, 8192u, 8200u, 0x7FFFFFFFu}) lex.GetCode(n);
}

}  // namespace

extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !pel::testing::WriteFuzzFile(FuzzFile(), data, size)) return 0;
  try {
    OSFile file(FuzzFile().c_str(), 0, 0);
    switch (data[0] % 3) {
      case 0: {
        CodeCounter counter;
        TermMorpher m(nullptr, &Pages(), new BackingStore(&file), &counter);
        UseMorpher(m);
        break;
      }
      case 1: {
        CountingTermMorpher m(nullptr, &Pages(), new BackingStore(&file));
        UseMorpher(m);
        break;
      }
      default: {
        TermLexicon lex(nullptr, &Pages(), &file);
        UseWords(lex);
        break;
      }
    }
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
