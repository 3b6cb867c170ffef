// Arbitrary bytes as received mail: parsed, every header field, lookup and attachment read,
// every result freed.
#include <cstddef>
#include <cstdint>

#include "mailface/mailface.h"

namespace {
void Take(void* block) {
  if (block && !MT_Free(block)) __builtin_trap();  // every result is a registered block
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = MailfaceStart();
  if (!started || size > (1u << 20)) return 0;
  void* text = MT_Init();
  MT_ParseMailText(text, reinterpret_cast<const char*>(data), static_cast<int>(size));
  char* out = nullptr;
  int n = 0;
#define READ(Stem)                                          \
  if (MT_Get##Stem##E(text, &out, &n)) Take(out);           \
  if (MT_Get##Stem##D(text, &out, &n)) Take(out);
  MAILFACE_FIELDS(READ)
#undef READ
  if (MT_FindD(text, "Subject", 7, &out, &n)) Take(out);
  char **names = nullptr, **values = nullptr;
  int32_t **nameLengths = nullptr, **valueLengths = nullptr;
  if (MT_GetNameValueD(text, &names, &nameLengths, &values, &valueLengths)) {
    Take(names), Take(nameLengths), Take(values), Take(valueLengths);
  }
  char *lists[5][1] = {};
  int32_t **lengths[5] = {};
  char** l[5] = {};
  MT_GetAttachCount(text);
  if (MT_GetAttach(text, &l[0], &lengths[0], &l[1], &lengths[1], &l[2], &lengths[2], &l[3], &lengths[3], &l[4],
                   &lengths[4]))
    for (int i = 0; i < 5; ++i) Take(l[i]), Take(lengths[i]);
  (void)lists;
  MT_Term(text);
  return 0;
}
