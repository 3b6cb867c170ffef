// Words from outside through the built-in recognisers stacked in one layered lexicon: every
// lookup either takes words whose extent lies inside the text or leaves the next word as it
// was, and the walk over the sentence ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lexicon/recognisers.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"

namespace {

using namespace orvane;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The next word without consuming it.
std::string Peek(Preprocessor& stream) {
  int32_t mark = stream.MarkLookahead();
  const char* text;
  int32_t length;
  std::string word = stream.ReadWord(&text, &length) ? std::string(text, static_cast<size_t>(length)) : "\x01";
  stream.RewindLookahead(mark);
  stream.EndMarking();
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  // The first byte orders the layers; the rest is the text.
  uint8_t order = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.c_str();  // up to the first NUL, as the scanner reads it

  DateLexicon dates(nullptr, 1, 1, order & 1);
  OrdinalLexicon ordinals(nullptr, 2, 3);
  IntegerLexicon integers(nullptr, 3);
  CaliberLexicon calibres(nullptr, 4);
  AlphaNumericLexicon alnum(nullptr, 5);
  Lexicon* all[] = {&dates, &ordinals, &integers, &calibres, &alnum};
  LayeredLexicon stack(nullptr);
  for (int i = 0; i < 5; ++i) stack.AddLayer(all[(i + (order >> 1)) % 5]);

  StringFieldScan scan(text.c_str(), 0, 4, 0, 0);
  Preprocessor stream(&scan);
  int32_t start;
  if (!stream.NextDocument() || !stream.NextField(&start) || !stream.NextParagraph() || !stream.NextSentence())
    return 0;
  const uint32_t end = static_cast<uint32_t>(text.size());
  for (size_t steps = 0; steps <= text.size() + 1; ++steps) {
    std::string next = Peek(stream);
    if (next == "\x01") return 0;
    WordRecord record = {};
    record.layer = -1;
    if (stack.Lookup(&stream, &record)) {
      Check(record.layer >= 0 && record.layer < 5);
      Check(record.length > 0 && record.offset < end && record.length <= end - record.offset);
      Check(std::memcmp(text.data() + record.offset, next.data(), next.size()) == 0);
      stream.ClearLookahead();
    } else {
      Check(record.layer == -1);
      Check(Peek(stream) == next);
      const char* word;
      int32_t length;
      Check(stream.ReadWord(&word, &length) == 1);
      stream.ClearLookahead();
    }
  }
  Check(false);  // every step takes at least one word
  return 0;
}
