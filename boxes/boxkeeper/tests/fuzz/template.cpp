// The preference-file template as a user or an installer may have left it: any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "boxmodel/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string out = boxmodel::FilledTemplate(text, "\"/a;/b\"");
  // Lines are only ever replaced, never lost: as many line ends come out as went in, or one
  // more when the replaced line was the last one and had none.
  size_t in = 0, got = 0;
  for (char c : text) in += c == '\n';
  for (char c : out) got += c == '\n';
  if (got != in && got != in + 1) abort();
  return 0;
}
