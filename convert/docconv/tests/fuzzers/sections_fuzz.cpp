// The Word97 section reader: the PlcfSed and the DOP of the table stream, named by the FIB, and
// the "WordDocument" stream their SEPX offsets point into. Input: u32 length of the PlcfSed, its
// bytes, u32 length of the DOP, its bytes, then the document stream. Each section's page size,
// margins, grid, columns and header slots, and the page-layout styles made of them.
#include <cstdint>
#include <string>

#include "wordblock.h"
#include "wordconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t n = size;
  std::string table;
  uint32_t plc = wordblock::U32(p, n);
  if (plc > n) plc = static_cast<uint32_t>(n);
  table.assign(reinterpret_cast<const char*>(p), plc);
  p += plc, n -= plc;
  uint32_t dop = wordblock::U32(p, n);
  if (dop > n) dop = static_cast<uint32_t>(n);
  table.append(reinterpret_cast<const char*>(p), dop);
  p += dop, n -= dop;
  wordblock::Fib fib;
  fib.Pair(202, 0, plc);
  fib.Pair(0x192, plc, dop);
  const docconv::SetUpStreams s{docconv::Span(fib.bytes), docconv::Span(table), docconv::Span(p, n)};
  docconv::CWordConverter c;
  c.ConvertSectionLayouts(s, wordblock::Output());
  return 0;
}
