// Word files of any content: reading every line gives result codes and bounded fields, never a
// crash or a read past a buffer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "morphkit/morphkit.h"
#include "pel/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    return pel::testing::RunScratchFolder() + "/morphkit-words-" + std::to_string(getpid()) + ".txt";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (Morph_OpenWordFile(path.c_str()) == 0) {
    char word[MORPH_WORD_ROOM], line[MORPH_LINE_ROOM], reading[MORPH_WORD_ROOM];
    char c1[MORPH_WORD_ROOM], c2[MORPH_WORD_ROOM], c3[MORPH_WORD_ROOM], pos[MORPH_POS_ROOM];
    UserWordRecord r{word, line, reading, c1, c2, c3, pos, 0, 0, 0};
    for (int i = 0; i < 10000; ++i) {
      const int16_t result = Morph_ReadWord(&r);
      if (result == 1 || result == MORPH_REG_READ_ERROR) break;
      if (std::strlen(line) >= MORPH_LINE_ROOM || r.number < 0 || r.number > 100) std::abort();
    }
    Morph_CloseWordFile();
  }
  std::remove(path.c_str());
  return 0;
}
