// A nickname book: the first half of the input is the .toc, the rest the .txt.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  eudora::ParseNicknames(bytes.substr(0, size / 2), bytes.substr(size / 2));
  eudora::NicknameEntry e;
  eudora::ParseNotes(bytes, &e);
  return 0;
}
