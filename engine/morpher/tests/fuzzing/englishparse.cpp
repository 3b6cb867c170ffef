// Text from outside through the English edition's sentence parser with the English
// language file (en.lng) beside the program and no dictionary: the single-byte scanner's words, the
// morpher's look-ups and the grammar. Every record appended lies inside the text, and a term
// spans only records appended before it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "morpher/nlparser.h"
#include "nlp/engfscan.h"
#include "nlp/preproc.h"
#include "ovkit/edition.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace {

using namespace orvane;

void Check(bool ok) {
  if (!ok) std::abort();
}

LanguageSpec* English() {
  static LanguageSpec* language = []() -> LanguageSpec* {
    const std::string lng = pel::testing::BinPath("en.lng");
    if (access(lng.c_str(), R_OK) != 0) return nullptr;
    SetEngineEdition(EngineEdition::kEnglish);
    static OSFile file(lng.c_str(), 0, 0);
    return new LanguageSpec(&file);
  }();
  return language;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LanguageSpec* language = English();
  if (!language) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\0') c = ' ';
  Morpher morpher(language);
  std::unique_ptr<StringFieldScan> scan(NewPlainStringScan(text.c_str(), 0, 4, 0, 0));
  Preprocessor pp(scan.get());
  MemoryStack buffer(256, 256, SystemAllocator::Instance());
  WordRecord record{};
  {
    NLParser parser(language, &pp, &morpher);
    int32_t start;
    while (pp.NextDocument())
      while (pp.NextField(&start))
        while (pp.NextParagraph())
          while (pp.NextSentence()) parser.Parse(&buffer, &record, kWordRecordSize);
  }
  Check(buffer.Size() % kWordRecordSize == 0);
  const int32_t n = buffer.Size() / kWordRecordSize;
  for (int32_t i = 0; i < n; ++i) {
    const WordRecord* r = WordRecordAt(buffer.Base(), kWordRecordSize, i);
    Check(r->offset + r->length <= text.size());
    Check(r->termType == 0 || (r->span >= 1 && r->span <= i + 1));
  }
  return 0;
}
