// An address file with its groups.
#include <cstddef>
#include <cstdint>
#include <string>

#include "almail_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  almail::AddressBook book;
  almail::AddressGroup top;
  almail::ReadAddressFile(std::string(reinterpret_cast<const char*>(data), size), &top, &book);
  return 0;
}
