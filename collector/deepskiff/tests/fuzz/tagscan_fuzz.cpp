// The tag scanner over a page in blocks of a size the first byte chooses, every found value
// resolved and normalised as the link handler does.
#include <cstdint>
#include <string>

#include "tagscanner.h"
#include "urltools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t block = 1 + data[0] % 64;
  std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
  deepskiff::CTagScanner scanner(31, "http://h/dir/page.html", [](const std::string& value, const std::string& base, int) {
    std::string url = deepskiff::NormalizeLink(base, value);
    std::string n = deepskiff::NormalizeUrl(url);
    if (n.size() > url.size()) __builtin_trap();
    deepskiff::IsSameSite(base, n);
    deepskiff::IsUnderPage(base, n);
    return true;
  });
  for (size_t at = 0; at < page.size(); at += block) scanner.Feed(page.data() + at, std::min(block, page.size() - at));
  scanner.Title();
  deepskiff::NormalizeUrl(page);
  deepskiff::ExtractMetaRefreshUrl(page);
  return 0;
}
