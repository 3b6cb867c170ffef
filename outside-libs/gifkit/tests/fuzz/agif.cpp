// GIF files come from any server, in blocks of any size: the block-fed entries take any bytes
// cut anywhere safely. The first byte of the input picks the block size.
#include <cstddef>
#include <cstdint>

#include "gfcdecoder/gfcdecoder.h"
#include "gifkit/agif.h"
#include "win32/globalmem.h"
#include "win32/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HMODULE gif = LoadLibraryA("gifkit.DLL");
  static auto construct = reinterpret_cast<GFCConstructProc>(GetProcAddress(gif, "GFCConstructGif"));
  static auto destruct = reinterpret_cast<GFCDestructProc>(GetProcAddress(gif, "GFCDestructGif"));
  static auto convert = reinterpret_cast<GFCConvertAGifProc>(GetProcAddress(gif, "GFCConvertAGif"));
  static auto remove = reinterpret_cast<GFCDeleteAGifProc>(GetProcAddress(gif, "GFCDeleteAGif"));
  if (!construct || !destruct || !convert || !remove || size == 0) return 0;
  const size_t piece = size_t(data[0]) * 4 + 1;
  ++data, --size;
  void* context = construct(8);
  if (!context) return 0;
  for (int round = 0; round < 2; ++round) {  // the second after GFCDeleteAGif, half the file
    const size_t end = round == 0 ? size : size / 2;
    GFCConvertAGifBlock b{};
    for (size_t at = 0;;) {
      const size_t n = end - at < piece ? end - at : piece;
      b.block.length = int32_t(n);
      b.block.data = data + at;
      at += n;
      const int32_t final = at == end;
      for (int fetched = 0;; ++fetched) {
        convert(context, &b, final);
        if (b.block.status != 1) break;
        GlobalFree(b.block.bitmap);
        if (b.mask) GlobalFree(b.mask);
        b.block.length = 0;
      }
      if (final || b.block.status == -2) break;
    }
    remove(context);
  }
  destruct(context);
  return 0;
}
