// Bitmap and icon resources come from libraries: any bytes are read safely.
#include <cstddef>
#include <cstdint>

#include "gdi/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HBITMAP b = pel::gdi::BitmapFromBytes(data, size)) DeleteObject(b);
  int count = pel::gdi::IconCountOfBytes(data, size);
  for (int k = 0; k < count && k < 64; ++k)
    if (HICON i = pel::gdi::IconFromBytes(data, size, k)) DestroyIcon(i);
  return 0;
}
