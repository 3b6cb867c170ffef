// morphdump [--dic FILE] [--utf8] [--wakati] [FILE]
// Analyses each line of FILE (or standard input; CP932, or UTF-8 with --utf8) with morphkit
// and prints per morpheme: offset, length, code, detailed part of speech, reading and surface
// (shown in UTF-8). --wakati prints the surfaces of a line separated by spaces instead.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "morphkit/morphkit.h"
#include "win32/codepage.h"
#include "win32/stateroot.h"

namespace {

std::string BesideProgram(const char* name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string dir(self, size_t(n));
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

std::string Show(std::string_view cp932) { return pel::cp932::ToUtf8Lossy(cp932); }

}  // namespace

int main(int argc, char** argv) {
  pel::RequireStateRoot("morphdump");
  std::string dic = BesideProgram("korimo.dic"), file;
  bool utf8 = false, wakati = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dic" && i + 1 < argc) dic = argv[++i];
    else if (a == "--utf8") utf8 = true;
    else if (a == "--wakati") wakati = true;
    else if (!a.empty() && a[0] != '-') file = a;
    else {
      std::fprintf(stderr, "usage: morphdump [--dic FILE] [--utf8] [--wakati] [FILE]\n");
      return 2;
    }
  }
  if (const int16_t r = Morph_OpenDictionary(dic.c_str(), 3)) {
    std::fprintf(stderr, "morphdump: cannot open %s (result %d)\n", dic.c_str(), r);
    return 1;
  }
  std::ifstream in;
  if (!file.empty()) {
    in.open(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "morphdump: cannot read %s\n", file.c_str());
      return 1;
    }
  }
  std::istream& input = file.empty() ? std::cin : in;
  int failures = 0;
  for (std::string line; std::getline(input, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (utf8) {
      auto converted = pel::cp932::FromUtf8(line);
      if (!converted) {
        std::printf("! not convertible to CP932\n");
        continue;
      }
      line = *converted;
    }
    int16_t error = 0;
    const MorphemeEntry* m = Morph_AnalyzeText(line.c_str(), &error);
    if (!m) {
      std::printf("! error %d\n", error);
      ++failures;
      continue;
    }
    std::string words;
    for (; (m->code & MORPH_CODE_MASK) != MORPH_CODE_END; ++m) {
      const std::string surface = line.substr(size_t(m->offset), size_t(m->length));
      if (wakati) {
        if (!words.empty()) words += ' ';
        words += Show(surface);
        continue;
      }
      const MorphemeInfo* info = Morph_DecodeMorphemeInfo(m->info);
      std::printf("%d\t%d\t%u\t%u\t%s\t%s\n", m->offset, m->length, unsigned(m->code & MORPH_CODE_MASK),
                  unsigned(info->posCodes[0]), Show(info->reading).c_str(), Show(surface).c_str());
    }
    if (wakati) std::printf("%s\n", words.c_str());
    else std::printf("EOS\t%d\n", m->offset);
  }
  Morph_CloseDictionary();
  return failures ? 3 : 0;
}
