// robots.txt from any bytes, then paths (the file's own lines among them) put to its rules: no
// crash, no read past the text, and a matching that ends for any pattern.
#include <cstdint>
#include <string>
#include <string_view>

#include "robots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  deepskiff::RobotsRules rules;
  rules.Parse(text);
  for (const char* path : {"/", "/a/b.html", "/x?y=1", ""}) rules.Allowed(path);
  std::string_view rest(text);
  for (int lines = 0; !rest.empty() && lines < 64; ++lines) {
    const size_t lf = rest.find('\n');
    rules.Allowed(rest.substr(0, lf));
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }
  return 0;
}
