// NNTP and SMTP replies of any bytes, whole or cut anywhere: the readers' judgements stay
// inside the bytes and agree with a plain reading.
#include <cstdint>
#include <cstdlib>

#include "accessdesk/accessdesk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const int n = size > 1 << 20 ? 1 << 20 : static_cast<int>(size);
  for (int cut = 0; cut <= n; cut += 1 + n / 16) {
    int end = FindNewsTerminator(text, cut);
    if (end != -1 && end != cut) std::abort();
    if (end == cut && text[cut - 2] != '.' && text[cut - 3] != '.') std::abort();
    int code = SmtpReplyCode(text, cut);
    if (code < 0 || code > 999) std::abort();
    if (SmtpReplyComplete(text, cut) && text[cut - 1] != '\n') std::abort();
  }
  return 0;
}
