// The installer's record, a folder's mail list and a trash list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "almail_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  almail::ParseUninst(bytes, "C:\\WINDOWS\\x");
  almail::EntryList(bytes);
  almail::TrashList(bytes);
  return 0;
}
