// The uuencoded-block scanner on any bytes: blocks lie inside the text in order without
// overlap, and the parse gives one item more than there are blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailwire/uuparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString text{std::string_view(reinterpret_cast<const char*>(data), size)};
  CUUEncodeParser p;
  CDWordArray starts, lengths;
  int n = p.FindBlocks(text, starts, lengths);
  DWORD last = 0;
  for (int i = 0; i < n; ++i) {
    if (starts[i] < last || starts[i] + lengths[i] > size || lengths[i] == 0) abort();
    last = starts[i] + lengths[i];
  }
  p.Parse(text);
  if (p.GetCount() != n + 1) abort();
  for (int i = 0; i < p.GetCount(); ++i) p.GetDecodedData(i);
  return 0;
}
