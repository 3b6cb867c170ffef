// metaseek's result file as any page or program could leave it: the reader never reads past the
// text, keeps its five arrays the same length, and hands "URL=" text only to known records.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "websearch_model.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  thlm::ws::Hits hits;
  std::vector<thlm::ws::SiteRecord> records{{"goo", "", 1}, {"Infoseek Japan", "", 0}, {"odd", "", 1}};
  thlm::ws::ParseResults(text, &hits, &records);
  size_t n = hits.Count();
  Check(hits.url.size() == n && hits.score.size() == n && hits.title.size() == n && hits.summary.size() == n);
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) {
    bytes += hits.engine[i].size() + hits.url[i].size() + hits.title[i].size() + hits.summary[i].size();
    Check(hits.title[i].find('"') == std::string::npos && hits.summary[i].find('"') == std::string::npos);
  }
  Check(bytes <= size);
  for (const auto& r : records) Check(r.url.size() <= size);
  return 0;
}
