// Arbitrary bytes as received mail: parsed, every header field, lookup, body group, part and
// attachment read, every result freed.
#include <cstddef>
#include <cstdint>

#include "mailface/mailface.h"

namespace {
// Feeds one input through the mail text readers and hands each block they return back to MT_Free,
// trapping if a returned pointer is not a registered block. One text handle serves the whole run:
// it is filled by the parse, read by each group of getters in turn, then ended. Results that come
// as lists are held in Lists, whose destructor frees them when their scope closes, before the
// handle goes.
void Take(void* block) {
  if (block && !MT_Free(block)) __builtin_trap();  // every result is a registered block
}

// Up to six list pairs of one reader.
struct Lists {
  // Zeroed so that a slot the call leaves alone stays null, which Take passes over.
  char** l[6] = {};
  int32_t** n[6] = {};
  ~Lists() {
    for (int i = 0; i < 6; ++i) Take(l[i]), Take(n[i]);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Started once for the process; later inputs share it.
  static const bool started = MailfaceStart();
  // Inputs up to 1048576 bytes are parsed, which also keeps the size well within the int that the
  // parser takes.
  if (!started || size > (1u << 20)) return 0;
  void* text = MT_Init();
  // The result is ignored on purpose of coverage: the getters below have to cope with a refused
  // text as well.
  MT_ParseMailText(text, reinterpret_cast<const char*>(data), static_cast<int>(size));
  char* out = nullptr;
  int n = 0;
// Pastes the stem into two calls, so Subject gives MT_GetSubjectE and MT_GetSubjectD, raw and
// decoded.
#define READ(Stem)                                          \
  if (MT_Get##Stem##E(text, &out, &n)) Take(out);           \
  if (MT_Get##Stem##D(text, &out, &n)) Take(out);
  MAILFACE_FIELDS(READ)
#undef READ
  if (MT_FindD(text, "Subject", 7, &out, &n)) Take(out);
  {
    Lists a;
    MT_GetNameValueD(text, &a.l[0], &a.n[0], &a.l[1], &a.n[1]);
  }
  MT_GetAttachCount(text);
  {
    Lists a;
    MT_GetAttach(text, &a.l[0], &a.n[0], &a.l[1], &a.n[1], &a.l[2], &a.n[2], &a.l[3], &a.n[3], &a.l[4], &a.n[4]);
  }
  {
    int mode = 0, fields = 0;
    char* t[5] = {};
    int tn[5] = {};
    Lists a;
    MT_GetRoot(text, &mode, &t[0], &tn[0], &t[1], &tn[1], &t[2], &tn[2], &t[3], &tn[3], &t[4], &tn[4], &fields, &a.l[0],
               &a.n[0], &a.l[1], &a.n[1]);
    for (char* s : t) Take(s);
  }
  // Every body group once; the walk ends.
  intptr_t position = MT_GetMainHeadPosition(text);
  // The loop ends when the position becomes 0; the guard bounds a walk that would not get there.
  for (int guard = 0; position && guard < 100000; ++guard) {
    char* t[6] = {};
    int tn[6] = {};
    Lists a;
    MT_GetMainNext(text, &position, &t[0], &tn[0], &t[1], &tn[1], &t[2], &tn[2], &t[3], &tn[3], &t[4], &tn[4], &a.l[0],
                   &a.n[0], &a.l[1], &a.n[1], &a.l[2], &a.n[2], &a.l[3], &a.n[3], &a.l[4], &a.n[4], &t[5], &tn[5],
                   &a.l[5], &a.n[5]);
    for (char* s : t) Take(s);
  }
  for (auto files : {&MT_GetMainFileE, &MT_GetMainFileD, &MT_GetAttachFileE, &MT_GetAttachFileD}) {
    Lists a;
    files(text, &a.l[0], &a.n[0], &a.l[1], &a.n[1], &a.l[2], &a.n[2], &a.l[3], &a.n[3], &a.l[4], &a.n[4], &a.l[5],
          &a.n[5]);
  }
  for (auto parts : {&MT_GetPartE, &MT_GetPartD}) {
    int count = 0;
    // These two lists come without length lists, so they do not fit the pairs in Lists and are
    // freed by hand.
    char **names = nullptr, **ids = nullptr;
    Lists a;
    parts(text, "text/plain", &count, &names, &ids, &a.l[0], &a.n[0], &a.l[1], &a.n[1]);
    Take(names), Take(ids);
  }
  MT_Term(text);
  return 0;
}
