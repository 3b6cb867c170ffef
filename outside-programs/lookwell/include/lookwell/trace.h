// The viewer's trace: when LOOKWELL_TRACE names a file, the program appends one line for each
// thing it was given ("argv <word>", "request <url> <target>", "channel <topic> <item>",
// "finish <code>"). Tests read it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lookwell {

// The lines of the text that begin with `head`, without it, in order.
std::vector<std::string> TraceLines(std::string_view text, std::string_view head);

}  // namespace lookwell
