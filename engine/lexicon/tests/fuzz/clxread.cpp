// Compiled lexicons from outside: the first byte chooses the byte order (bit 0) and the form
// (bit 1: cached), the rest is the record after the store header, given the identifier of
// the language it is opened with so that runs reach the lookups. A damaged file is refused;
// one that opens answers lookups, phrases and prints without reading outside itself.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "../lngimage.h"
#include "fuzzfile.h"
#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"

namespace {

orvane::LanguageSpec* Language() {
  static orvane::LanguageSpec* spec = [] {
    const std::string path = fuzzfile::Path("lexicon-clxread") + ".lng";
    LngImage l;
    l.categoryNames = {"noun", "verb", "place"};
    l.categoryValues = {0x11, 0x22, 0x33};
    l.Write(path);
    orvane::OSFile f(path.c_str(), 0, 0);
    auto* s = new orvane::LanguageSpec(&f);
    unlink(path.c_str());
    return s;
  }();
  return spec;
}

void Walk(orvane::CompiledLexicon& lex, const char* text) {
  orvane::StringFieldScan scan(text, 0, 4, 0, 0);
  orvane::Preprocessor pp(&scan);
  int32_t start;
  if (!pp.NextDocument() || !pp.NextField(&start) || !pp.NextParagraph() || !pp.NextSentence()) return;
  for (int guard = 0; guard < 64; ++guard) {
    pp.haveWord = 0;
    orvane::WordRecord r = {};
    if (lex.Lookup(&pp, &r)) {
      std::ostringstream out;
      lex.PrintMorpheme(out, r.value);
      lex.PrintNormalForm(out, r.value);
      continue;
    }
    const char* w;
    int32_t n;
    if (!pp.ReadWord(&w, &n)) break;
    for (int32_t wanted = 0; wanted < 4; ++wanted) {
      orvane::WordRecord s = {};
      lex.LookupStringAs(w, n, wanted, wanted & 1, &s);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  orvane::LanguageSpec* spec = Language();
  std::string record(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool swapped = data[0] & 1;
  // The language identifier sits at words 6-9 (layout 1) or 517-520 (layout 0) of the record.
  if (record.size() >= 4) {
    uint32_t key;
    std::memcpy(&key, record.data(), 4);
    if (swapped) key = __builtin_bswap32(key);
    const size_t at = (key & 0xFF) == 0 ? 4 * 517 : 4 * 6;
    if (record.size() >= at + 16) {
      for (int i = 0; i < 4; ++i) {
        uint32_t w = spec->sourceStamp[i];
        if (swapped) w = __builtin_bswap32(w);
        std::memcpy(&record[at + 4 * static_cast<size_t>(i)], &w, 4);
      }
    }
  }
  fuzzfile::Write("lexicon-clxread", swapped, record);
  try {
    orvane::OSFile file(fuzzfile::Path(nullptr).c_str(), 0, 0);
    std::unique_ptr<orvane::CompiledLexicon> lex;
    if (data[0] & 2) lex = std::make_unique<orvane::CachedLexicon>(spec, nullptr, &file, 1);
    else lex = std::make_unique<orvane::FastLexicon>(spec, &file, 1);
    for (const char* text : {"cat dog", "new york city", "running", "new jersey", "a b c d", "big bigram3 end"})
      Walk(*lex, text);
    std::ostringstream out;
    for (uint32_t v : {0u, 4u, 2760u, 2764u, 2836u, 2864u, 0xFFFFFFFFu}) lex->PrintMorpheme(out, v);
  } catch (const orvane::Exception&) {
  }
  return 0;
}
