// A second process for the editing tests:
//   peer hold-analysis DIC READY   opens DIC for analysis, creates READY, waits to be killed
//   peer hold-edit DIC READY       the same with a writable edit session
//   peer batch DIC WORDS READY N   registers the word file WORDS into DIC, creating READY after
//                                  N words (the test kills it somewhere after that)
//   peer fsize DIC WORDS LIMIT OUT registers WORDS while the file may grow by LIMIT bytes only;
//                                  writes how many were registered to OUT, exits with the failure
// Every waiting peer ends by itself after a minute, so a failed test leaves nothing behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "morphkit/morphkit.h"

namespace {

void Touch(const char* path) {
  if (FILE* f = std::fopen(path, "w")) std::fclose(f);
}

[[noreturn]] void WaitToBeKilled() {
  for (int i = 0; i < 600; ++i) usleep(100 * 1000);
  std::_Exit(3);
}

struct Buffers {
  char word[MORPH_WORD_ROOM], line[MORPH_LINE_ROOM], reading[MORPH_WORD_ROOM];
  char c1[MORPH_WORD_ROOM], c2[MORPH_WORD_ROOM], c3[MORPH_WORD_ROOM], pos[MORPH_POS_ROOM];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string what = argv[1];
  const char* dic = argv[2];
  if (what == "hold-analysis") {
    if (Morph_OpenDictionary(dic, 3) != 0) return 1;
    Touch(argv[3]);
    WaitToBeKilled();
  }
  if (what == "hold-edit") {
    if (Morph_OpenEditDictionary(MORPH_EDIT_WRITE, dic) != 0) return 1;
    Touch(argv[3]);
    WaitToBeKilled();
  }
  if ((what == "batch" || what == "fsize") && argc == 6) {
    if (what == "fsize") {
      struct stat st;
      if (stat(dic, &st) != 0) return 1;
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(st.st_size) + rlim_t(std::atol(argv[4])), RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    }
    if (Morph_OpenEditDictionary(MORPH_EDIT_WRITE, dic) != 0 || Morph_OpenWordFile(argv[3]) != 0) return 1;
    Morph_BeginBatch();
    Buffers b{};
    UserWordRecord r{b.word, b.line, b.reading, b.c1, b.c2, b.c3, b.pos, 0, 0, 0};
    const long readyAfter = what == "batch" ? std::atol(argv[5]) : -1;
    auto report = [&]() {
      if (what != "fsize") return;
      if (FILE* f = std::fopen(argv[5], "w")) {
        std::fprintf(f, "%u\n", unsigned(r.registered));
        std::fclose(f);
      }
    };
    for (;;) {
      const int16_t result = Morph_RegisterFromWordFile(&r);
      if (result == 1) break;
      if (result != 0) {
        report();
        return -result;
      }
      if (long(r.registered) == readyAfter) Touch(argv[4]);
    }
    report();
    Morph_EndBatch();
    return Morph_CloseEditDictionary(MORPH_EDIT_WRITE) == 0 ? 0 : 1;
  }
  return 2;
}
