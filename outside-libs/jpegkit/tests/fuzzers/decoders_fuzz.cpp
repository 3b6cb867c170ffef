// Picture files come from anywhere: both decoders take any bytes safely.
#include <cstddef>
#include <cstdint>

#include "gfcdecoder/gfcdecoder.h"
#include "win32/globalmem.h"
#include "win32/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HMODULE jpeg = LoadLibraryA("jpegkit.DLL");
  static HMODULE gif = LoadLibraryA("gifkit.DLL");
  static auto jpegConvert = reinterpret_cast<GFCConvertJpegProc>(GetProcAddress(jpeg, "GFCConvertJpeg"));
  static auto gifConvert =
      reinterpret_cast<GFCConvertTransparentGifProc>(GetProcAddress(gif, "GFCConvertTransparentGif"));
  if (!jpegConvert || !gifConvert) return 0;
  for (int which = 0; which < 2; ++which) {
    GFCConvertRecord record{};
    record.self = &record;
    GFCSource source{uint32_t(size), data, 0, nullptr};
    int32_t frames = 0;
    if (which == 0) jpegConvert(&record, &source, 1);
    else gifConvert(&record, &source, 1, &frames);
    for (HGLOBAL h : record.frames)
      if (h) GlobalFree(h);
    for (HGLOBAL h : record.masks)
      if (h) GlobalFree(h);
  }
  return 0;
}
