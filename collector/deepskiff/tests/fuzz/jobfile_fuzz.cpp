// The job-file reader on any bytes: header keys and entries found anywhere in lines.
#include <cstdint>
#include <string>

#include "jobfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  deepskiff::JobHeader h;
  deepskiff::ParseJobHeader(text, &h);
  for (const auto& e : deepskiff::ParseJobEntries(text))
    if (e.url.size() > text.size()) __builtin_trap();
  deepskiff::JobPathOfWord(text);
  return 0;
}
