// The Word97 font table reader: the input is the SttbfFfn block of the table stream, named whole
// by the FIB. Every FFN with its face name, and the faces registered for each.
#include <cstdint>

#include "wordblock.h"
#include "wordconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wordblock::Fib fib;
  fib.Pair(274, 0, static_cast<uint32_t>(size));
  const docconv::SetUpStreams s{docconv::Span(fib.bytes), docconv::Span(data, size), docconv::Span()};
  docconv::CWordConverter c;
  c.ConvertFontTable(s);
  return 0;
}
