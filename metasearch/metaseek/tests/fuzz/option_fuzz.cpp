// Command lines and option-file lines from any bytes: arguments split at byte 0, then parsed
// with the program's option string; every line of the same bytes split as an option-file line.
#include <cstdint>
#include <string>
#include <vector>

#include "metaseek.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"metaseek"};
  size_t at = 0;
  while (at <= bytes.size() && args.size() < 64) {
    size_t z = bytes.find('\0', at);
    args.push_back(bytes.substr(at, z == std::string::npos ? std::string::npos : z - at));
    if (z == std::string::npos) break;
    at = z + 1;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  metaseek::OptionState s;
  s.printErrors = false;
  for (int i = 0; i < 200; ++i) {
    int c = metaseek::GetOption(s, int(args.size()), argv.data(), "r:f:i:h:o:l:t:s:c:e:u:n:v:m:w:p:X");
    if (c == -1) break;
    if (s.index > int(args.size())) __builtin_trap();
  }
  char letter;
  std::string value;
  for (const std::string& a : args) metaseek::SplitOptionLine(a, letter, value);
  metaseek::SiblingPath(bytes.substr(0, bytes.find('\0')), ".ini");
  return 0;
}
