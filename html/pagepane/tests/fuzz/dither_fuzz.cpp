// Random packed DIBs through the web-cube dithering: it reads only the bytes it is given and
// a result holds the cube's header, table and rows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pagepane/htmdither.h"
#include "win32/globalmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small sizes keep the runs fast: the header's sides are taken modulo 64.
  if (size < 40) return 0;
  std::vector<uint8_t> dib(data, data + size);
  int32_t w, h;
  std::memcpy(&w, dib.data() + 4, 4);
  std::memcpy(&h, dib.data() + 8, 4);
  w %= 64, h %= 64;
  std::memcpy(dib.data() + 4, &w, 4);
  std::memcpy(dib.data() + 8, &h, 4);
  auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  HGLOBAL out = HtmDitherToWebPalette(header, nullptr, dib.size());
  if (out) {
    const size_t need = 40 + 864 + size_t((w + 3) / 4) * 4 * size_t(h);
    if (GlobalSize(out) < need) std::abort();
    GlobalFree(out);
  }
  return 0;
}
