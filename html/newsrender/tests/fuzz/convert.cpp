// Whole-article conversion and the converters on any bytes: the length reported is what a
// second call with that room writes, and no code's conversion grows past five bytes a byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codes.h"
#include "newsrender/newsrender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int length = 0;
  NWRConvKanjiCodeFromBuff(data, static_cast<int>(size), nullptr, 0, &length);
  if (length > 0) {
    std::vector<char> out(static_cast<size_t>(length));
    int again = 0;
    if (NWRConvKanjiCodeFromBuff(data, static_cast<int>(size), out.data(), length, &again) != 1 || again != length)
      abort();
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (nwr::Code code : {nwr::kDetect, nwr::kCopy, nwr::kSjis, nwr::kEuc, nwr::kJis, nwr::kUtf16})
    if (nwr::ToSjis(text, code).size() > 5 * size + 2) abort();
  nwr::DecodeHeaderValue(text, -1);
  nwr::DecodeQpLine(text);
  std::string word = nwr::EncodeWordJis(text);
  (void)word;
  return 0;
}
