// The viewer's readers of the channel's request items and of its command line: any bytes give
// an answer or a refusal, and what is taken is an address the viewer may open.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lookwell/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string item(reinterpret_cast<const char*>(data), size);
  lookwell::OpenUrl open;
  if (lookwell::ParseOpenUrl(item, &open) && !lookwell::IsOpenableUrl(open.url)) std::abort();
  int32_t id = 0;
  lookwell::ParseWindowId(item, &id);
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= item.size(); ++i)
    if (i == item.size() || item[i] == ' ') {
      words.push_back(item.substr(start, i - start));
      start = i + 1;
    }
  lookwell::CommandLine line;
  std::string error;
  if (lookwell::ParseCommandLine(words, &line, &error) && !line.url.empty() && !lookwell::IsOpenableUrl(line.url))
    std::abort();
  return 0;
}
