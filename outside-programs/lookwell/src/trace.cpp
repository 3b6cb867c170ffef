/*
 * Picks the lines that begin with a given head out of a trace text and returns what follows it.
 */
#include "lookwell/trace.h"

namespace lookwell {

std::vector<std::string> TraceLines(std::string_view text, std::string_view head) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.substr(0, head.size()) == head) out.emplace_back(line.substr(head.size()));
    at = end + 1;
  }
  return out;
}

}  // namespace lookwell
