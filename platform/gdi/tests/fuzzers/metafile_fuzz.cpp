// Metafiles come from files and the clipboard: any bytes are read and played safely, as an
// enhanced metafile and as the bits of a Windows metafile.
#include <cstddef>
#include <cstdint>

#include "gdi/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, CreateCompatibleBitmap(d, 64, 48));
    return d;
  }();
  RECT r{0, 0, 63, 47};
  if (HENHMETAFILE e = SetEnhMetaFileBits(UINT(size), data)) {
    PlayEnhMetaFile(dc, e, &r);
    DeleteEnhMetaFile(e);
  }
  if (HENHMETAFILE w = SetWinMetaFileBits(UINT(size), data, nullptr, nullptr)) {
    PlayEnhMetaFile(dc, w, &r);
    DeleteEnhMetaFile(w);
  }
  return 0;
}
