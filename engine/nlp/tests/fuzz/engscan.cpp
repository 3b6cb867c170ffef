// Strings through the English string scanner and the preprocessor. The first byte chooses
// skipped numbers (bit 0), the walk (bit 1: whole sentences) and a base offset (bit 2); the
// rest, up to a NUL, is the string.
#include <cstdint>
#include <cstring>
#include <string>

#include "scanfuzz.h"
#include "nlp/engfscan.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  input.resize(std::strlen(input.c_str()));
  const int32_t base = (mode & 4) ? 1000 : 0;
  auto* scan = new EnglishStringFieldScan(input.c_str(), 0, 4, mode & 1, base);
  {
    Preprocessor pp(scan);
    // Offsets are those of the string within its document: the walk checks them against the
    // document, here the string after base bytes of padding.
    scanfuzz::Walk(pp, std::string(static_cast<size_t>(base), ' ') + input, (mode & 2) != 0);
  }
  // Plain token reading ends too, with every token inside the string.
  scan->Reset(input.c_str(), 0, 4, mode & 1, base, 1);
  size_t steps = 0;
  for (ScanToken t; (t = scan->ScanWord(nullptr)) != ScanToken::EndOfInput; ++steps) {
    scanfuzz::Check(steps <= input.size() * 2 + 4);
    scanfuzz::Check(scan->TokenOffset() >= base && scan->TokenEnd() <= base + static_cast<int32_t>(input.size()));
  }
  delete scan;
  return 0;
}
