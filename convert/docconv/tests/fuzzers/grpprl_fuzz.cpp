// Property modifier lists through the shared walk and the character conversion. Input: u16
// prm, then the modifiers.
#include <cstdint>
#include <cstdlib>

#include "grpprl.h"
#include "wordconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t prm = uint16_t(data[0] | data[1] << 8);
  data += 2, size -= 2;
  const uint32_t n = uint32_t(size);
  uint32_t total = 0;
  docconv::CGrpprlWalk walk(data, n);
  for (docconv::Sprm s; walk.Next(&s);) {
    if (s.operand < data || s.operand + s.length > data + n) std::abort();
    total += s.length + 2;
  }
  if (total > n) std::abort();
  static const uint8_t kNone = 0;
  docconv::CWordConverter c;
  docconv::RunAttrs narrow, wide;
  // Without a document the reader knows no complex prm: only simple ones apply.
  c.ConvertCharacterProperties(0, &narrow, &wide, 0, uint16_t(prm & 0xFFFE), n, n ? data : &kNone);
  uint8_t inTable = 0;
  c.IsParagraphInTable(0, &inTable);
  return 0;
}
