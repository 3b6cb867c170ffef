// Picture files come from anywhere: the BMP reader and the DIB-to-image builder take any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qvkit/qvpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact size: a read past the end is seen
  HGLOBAL dib = nullptr;
  try {
    dib = QvPackedDibFromBmp(copy.data(), copy.size());
  } catch (CException* e) {
    e->Delete();
  }
  if (dib) {
    if (PKIMAGE image = QvImageFromDib(dib, 40, 30, 24, TRUE)) PK_DeleteImage(image);
    GlobalFree(dib);
  }
  return 0;
}
