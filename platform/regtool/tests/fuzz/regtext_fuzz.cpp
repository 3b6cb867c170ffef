// Import texts of any shape: parsing never fails unsafely, and whatever parses exports to a
// text that parses back to the same trees.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regtool/regtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<pel::regtool::RootTree> roots;
  std::string error;
  if (!pel::regtool::ParseText(text, &roots, &error)) return 0;
  for (const auto& r : roots) {
    std::string again = pel::regtool::ExportText({pel::registry::RootName(r.root)}, r.tree);
    std::vector<pel::regtool::RootTree> back;
    if (!pel::regtool::ParseText(again, &back, &error) || back.size() != 1 || back[0].root != r.root ||
        !(back[0].tree == r.tree))
      __builtin_trap();
  }
  return 0;
}
