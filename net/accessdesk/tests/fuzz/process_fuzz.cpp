// Server answers cut into blocks through ProcessAccessData: no crash, no read past a block, and
// the reading always ends. The first byte chooses the block sizes, the conversion mode and
// whether the answer came on the HTTP road (where its framing holds).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"

namespace {
BOOL CALLBACK Take(CAccessObject*, const char*, int, LPARAM, LPARAM) { return TRUE; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string head(reinterpret_cast<const char*>(data), size < 24 ? size : 24);
  if (head.find("304") != std::string::npos) return 0;  // a 304 restarts the access on the network
  const unsigned seed = data[0];
  ++data;
  --size;
  CAccessObject a;
  accflat::Copy(&a.url, "http://h/x");
  accflat::Copy(&a.requestTarget, "/x");
  a.receiveBuffer = new CAccHeapBuffer;
  a.redirectCount = 5;  // redirects would start new loaders
  a.conversionMode = seed % 7;
  a.requestFlags = (seed & 0x80) ? ACC_UTF16 : 0;
  a.proc = &Take;
  a.state = 0x20;
  a.thread->framing.http = (seed & 0x40) != 0;  // an answer of the HTTP road: framed, or a failure
  size_t at = 0, step = 1 + (seed % 13) * 97;
  bool go = true;
  while (go && at < size) {
    size_t n = size - at < step ? size - at : step;
    char* block = static_cast<char*>(std::malloc(n));  // exact size, so that a read past it is seen
    std::memcpy(block, data + at, n);
    go = ProcessAccessData(&a, block, static_cast<int>(n)) != FALSE;
    std::free(block);
    at += n;
    step = 1 + (step * 31 + seed) % 4099;
  }
  for (int rounds = 0; go; ++rounds) {
    go = ProcessAccessData(&a, nullptr, 0) != FALSE;
    if (rounds > 100000) std::abort();
  }
  return 0;
}
