// Received bytes through detection and the streaming conversion in the block sizes the input
// chooses: no crash, no write past the destination, and every call's counts stay in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "streaming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int type = data[0] % 7;
  const size_t block = 1 + data[1] % 32;
  data += 2;
  size -= 2;
  GetKanjiCodeType(data, static_cast<int>(size));
  uint32_t jis = 0, order = 0;
  adfuzz::FeedInBlocks(data, size, block, [&](const unsigned char* source, uint32_t length, uint32_t* used,
                                              unsigned char* out, uint32_t room, uint32_t* written) {
    ConvertKanjiCodeEx(source, length, used, out, room, written, type, &jis, &order);
  });
  CAccString jisText;
  SjisToJis(data, static_cast<int>(size), jisText);
  std::vector<char> b64(static_cast<size_t>(CalcSizeForBase64(static_cast<int>(size))) + 1);
  if (EncodeByBase64(data, static_cast<int>(size), b64.data()) != CalcSizeForBase64(static_cast<int>(size)))
    std::abort();
  return 0;
}
