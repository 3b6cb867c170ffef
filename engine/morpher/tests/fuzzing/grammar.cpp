// Grammar tables and programs from outside run by the morpheme parser over sentences of the
// Japanese language file (ja.lng) beside the program, with the system dictionary: the input's first
// byte chooses the sentence, the next 4 x 2 x states x classes bytes the table entries (signed
// bytes), the rest the program words (signed bytes). Every step ends, every record appended is
// one of the sentence's morphemes, and every term span stays inside the buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "japanese.h"
#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "morpher/nlparser.h"
#include "morpher/nuvautil.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace {

using namespace orvane;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Setup : fuzzjapanese::Language {
  std::vector<int32_t> tables, program;
};

Setup* Language() {
  static Setup* setup = []() -> Setup* {
    auto* s = new Setup;
    if (!fuzzjapanese::Load(s)) {
      delete s;
      return nullptr;
    }
    s->tables = s->languageSpec->grammarTables;
    s->program = s->languageSpec->grammarProgram;
    return s;
  }();
  return setup;
}

const char* const kSentences[] = {
    "デフォルトの設定ファイル・ディレクトリを一覧表示します。",
    "（㎏）と＄１００、３°、１＋２、Ａ・Ｂの値。",
    "ls -l /srv",
    "",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup* s = Language();
  if (!s || size == 0) return 0;
  LanguageSpec& languageSpec = *s->languageSpec;
  const std::string text = kSentences[data[0] % std::size(kSentences)];
  size_t at = 1;
  languageSpec.grammarTables = s->tables;
  for (int32_t& v : languageSpec.grammarTables)
    if (at < size) v = static_cast<int8_t>(data[at++]);
  languageSpec.grammarProgram.clear();
  while (at < size) languageSpec.grammarProgram.push_back(static_cast<int8_t>(data[at++]));

  Morpher morpher(&languageSpec);
  StringFieldScan scan(text.c_str(), 0, 4, 0, 0);
  Preprocessor pp(&scan);
  MemoryStack buffer(256, 256, SystemAllocator::Instance());
  WordRecord record{};
  int32_t morphemes = 0;
  {
    NLParser parser(&languageSpec, &pp, &morpher);
    int32_t start;
    if (pp.NextDocument() && pp.NextField(&start) && pp.NextParagraph() && pp.NextSentence()) {
      morphemes = static_cast<int32_t>(text.size());
      parser.Parse(&buffer, &record, kWordRecordSize);
    }
  }
  const int32_t n = buffer.Size() / kWordRecordSize;
  Check(buffer.Size() % kWordRecordSize == 0);
  // A step runs its program forwards, so it appends at most once per program word; a morpheme
  // is given a bounded number of steps, and the end step appends the last one once more.
  const int64_t perStep = std::max<int64_t>(8, static_cast<int64_t>(languageSpec.grammarProgram.size()));
  Check(n <= (morphemes + 1) * (NLParser::kMaxRepeats + 1) * perStep);
  for (int32_t i = 0; i < n; ++i) {
    const WordRecord* r = WordRecordAt(buffer.Base(), kWordRecordSize, i);
    Check(r->offset + r->length <= text.size());
  }
  return 0;
}
