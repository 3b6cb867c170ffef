// Editing a damaged dictionary: registering, deleting and browsing give result codes, never a
// crash, a write outside the file's free space or a read past a buffer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "morphkit/morphkit.h"
#include "pel/testing.h"

namespace {

UserWordRecord Record(char* word, char* reading, char* c1, char* pos) {
  static char line[MORPH_LINE_ROOM], empty1[MORPH_WORD_ROOM], empty2[MORPH_WORD_ROOM];
  return UserWordRecord{word, line, reading, c1, empty1, empty2, pos, 0, 0, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    return pel::testing::RunScratchFolder() + "/morphkit-edit-" + std::to_string(getpid()) + ".dic";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()) == 0) {
    char w1[MORPH_WORD_ROOM] = "あい", r1[MORPH_WORD_ROOM] = "ｱｲ", w2[MORPH_WORD_ROOM] = "かきくけこ",
         r2[MORPH_WORD_ROOM] = "ｶｷｸｹｺ", cand[MORPH_WORD_ROOM] = "柿", none[MORPH_WORD_ROOM] = "",
         pos[MORPH_POS_ROOM] = "名詞";
    UserWordRecord a = Record(w1, r1, none, pos), b = Record(w2, r2, cand, pos);
    Morph_RegisterWord(&a);
    Morph_RegisterWord(&b);
    Morph_DeleteWord(&a);
    const RangeRecord all{"", ""};
    if (Morph_BeginRange(&all) == 0) {
      UserWordRecord out = Record(w1, r1, cand, pos);
      for (int i = 0; i < 2000 && Morph_NextWord(&out) > 0; ++i) {
      }
      Morph_EndRange();
    }
    if (Morph_OpenDictionary(path.c_str(), 3) == 0) {
      int16_t error;
      Morph_AnalyzeText("あいかきくけこ", &error);
      Morph_CloseDictionary();
    }
    Morph_CloseEditDictionary(MORPH_EDIT_WRITE);
  }
  std::remove(path.c_str());
  return 0;
}
