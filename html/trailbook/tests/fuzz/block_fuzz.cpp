// A shared block another process wrote: strings and reads stay inside the mapping whatever the
// lengths say.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "trailbook/trailbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  CSharedBlock writer;
  if (!writer.Create("FuzzBlock", 1, static_cast<DWORD>(size))) return 0;
  std::memcpy(writer.GetData(), data, size);
  CSharedBlock reader;
  if (!reader.Open("FuzzBlock", 1)) abort();
  CString s;
  for (int i = 0; i < 64 && reader.GetPosition() < reader.GetMappedSize(); ++i) {
    reader.ReadString(s);
    char four[4];
    reader.Read(four, sizeof four);
  }
  if (reader.GetPosition() > reader.GetMappedSize()) abort();
  return 0;
}
