// The Word97 style sheet reader: the input is the STSH block of the table stream, named whole by
// the FIB. Every style's modifiers, its base chain and the style tables it registers.
#include <cstdint>

#include "wordblock.h"
#include "wordconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wordblock::Fib fib;
  fib.Pair(0xA2, 0, static_cast<uint32_t>(size));
  const docconv::SetUpStreams s{docconv::Span(fib.bytes), docconv::Span(data, size), docconv::Span()};
  docconv::CWordConverter c;
  c.ConvertStyleSheet(s, wordblock::Output());
  return 0;
}
