// A packed history request from another window's shared block: unpacking reads inside the
// bytes given, and what it accepted packs back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "trailbook/trailbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CHistRequest r;
  const BYTE* end = r.Unpack(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (!end) return 0;
  const size_t used = static_cast<size_t>(end - bytes.data());
  if (used > size || r.GetPackedSize() != used) abort();
  std::vector<BYTE> again(used);
  r.Pack(again.data());
  if (std::memcmp(again.data(), bytes.data(), used) != 0) abort();
  return 0;
}
