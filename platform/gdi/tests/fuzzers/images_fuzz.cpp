// Bitmap and icon resources come from libraries: any bytes are read safely.
#include <cstddef>
#include <cstdint>

#include "gdi/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HBITMAP b = pel::gdi::BitmapFromBytes(data, size)) DeleteObject(b);
  if (HICON i = pel::gdi::IconFromBytes(data, size)) DestroyIcon(i);
  return 0;
}
