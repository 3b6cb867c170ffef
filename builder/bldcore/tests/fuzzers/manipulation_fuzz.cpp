// Manipulation file lines through the section and item readers: any bytes, any tabs and
// colons, odd and foreign hexadecimal digits.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lwdbbld/manipulate.h"

using namespace lwdbbld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != '\t') {
      std::string a1, a2;
      int section = ParseManipulationSection(line, &a1, &a2);
      if (section < kSectionNone || section > kSectionDelete || a1.size() > line.size() || a2.size() > line.size())
        abort();
      continue;
    }
    size_t start = line.find_first_not_of('\t');
    if (start == std::string::npos) continue;
    SourceEntry entry;
    ParseSourceItem(line.substr(start), &entry);
    if (entry.path.size() > line.size() || entry.data.size() > line.size() / 2 + 1) abort();
    if (entry.subfolders != 0 && entry.subfolders != 1) abort();
  }
  return 0;
}
