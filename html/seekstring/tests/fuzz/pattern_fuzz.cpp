// Patterns and subjects from any bytes, in both builds: the first byte splits the input into a
// pattern and a subject, the second sets the mode and direction. Compile refuses or compiles,
// searches stay inside the subject and end (the step limit holds), replacements stay sound.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "seekstring/regexp.h"

namespace {

template <class Engine, class Unit>
void Run(const std::basic_string<Unit>& pattern, const std::basic_string<Unit>& subject, int mode, int dir) {
  Engine re;
  if (re.Compile(pattern.c_str()) != 0) {
    re.SetString(subject.data(), int(subject.size()));
    if (re.SearchFirst() != REGEXP_ERROR) std::abort();
    return;
  }
  re.SetMode(mode);
  re.SetDirection(dir);
  re.SetString(subject.data(), int(subject.size()));
  re.CompileReplaceStr(pattern.c_str());
  for (int i = 0; i < 8; ++i) {
    int s = i ? re.SearchNext() : re.SearchFirst();
    if (s != REGEXP_FOUND) break;
    for (int g = 0; g <= 9; ++g) {
      int p = re.GetFoundPos(g), n = re.GetFoundLen(g);
      if (p < 0 || n < 0 || p + n > re.SubjectLength()) std::abort();
    }
    if (i == 2 && !re.Replace()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t cut = 2 + (size > 2 ? data[0] % (size - 1) : 0);
  if (cut > size) cut = size;
  const int mode = data[1] & 15, dir = (data[1] >> 4) & 1;
  std::string pattern(reinterpret_cast<const char*>(data + 2), cut - 2);
  std::string subject(reinterpret_cast<const char*>(data + cut), size - cut);
  while (!pattern.empty() && pattern.find('\0') != std::string::npos) pattern.erase(pattern.find('\0'), 1);
  Run<CByteRegExp, char>(pattern, subject, mode, dir);
  // The same bytes as UTF-16 units, two at a time.
  std::u16string p16, s16;
  for (size_t i = 0; i + 1 < pattern.size(); i += 2) {
    char16_t u = char16_t(uint8_t(pattern[i]) | (uint8_t(pattern[i + 1]) << 8));
    if (u) p16.push_back(u);
  }
  for (size_t i = 0; i + 1 < subject.size(); i += 2) s16.push_back(char16_t(uint8_t(subject[i]) | (uint8_t(subject[i + 1]) << 8)));
  Run<CRegExp, char16_t>(p16, s16, mode, dir);
  return 0;
}
