// Damaged old dictionaries: opening one as a merge source and merging it into a sound current
// dictionary gives result codes, never a crash or a read past a buffer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "morphkit/morphkit.h"
#include "pel/testing.h"

namespace {

void Write(const std::string& path, const void* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = [] {
    return pel::testing::RunScratchFolder() + "/morphkit-merge-" + std::to_string(getpid());
  }();
  static const std::string current = [] {
    std::ifstream in(MORPH_FUZZ_DICTIONARY, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  Write(base + "-new.dic", current.data(), current.size());
  Write(base + "-old.dic", data, size);
  if (Morph_OpenEditDictionary(MORPH_EDIT_WRITE, (base + "-new.dic").c_str()) == 0) {
    if (Morph_OpenEditDictionary(MORPH_EDIT_MERGE_SOURCE, (base + "-old.dic").c_str()) == 0) {
      char word[MORPH_WORD_ROOM], line[MORPH_LINE_ROOM], reading[MORPH_WORD_ROOM];
      char c1[MORPH_WORD_ROOM], c2[MORPH_WORD_ROOM], c3[MORPH_WORD_ROOM], pos[MORPH_POS_ROOM];
      UserWordRecord r{word, line, reading, c1, c2, c3, pos, 0, 0, 0};
      for (int i = 0; i < 1100 && Morph_MergeStep(&r) == 2; ++i) {
      }
      Morph_CloseEditDictionary(MORPH_EDIT_MERGE_SOURCE);
    }
    Morph_CloseEditDictionary(MORPH_EDIT_WRITE);
  }
  std::remove((base + "-new.dic").c_str());
  std::remove((base + "-old.dic").c_str());
  return 0;
}
