// pic-cli COMMAND IN OUT: png2dib (PNG into a BMP file). A failure prints the converter's code.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "png.h"
#include "values.h"

namespace {

bool ReadAll(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteAll(const char* path, const std::string& head, const void* data, uint32_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(head.data(), std::streamsize(head.size()));
  out.write(static_cast<const char*>(data), size);
  return bool(out);
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

// A file header for a packed DIB: the pixels follow the header and the colour table.
std::string BitmapFileHeader(const uint8_t* dib, uint32_t size) {
  uint32_t colours = 0, bits = dib[14];
  std::memcpy(&colours, dib + 32, 4);
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  std::string h = "BM";
  h.append(Le32(14 + size)).append(Le32(0)).append(Le32(14 + 40 + 4 * colours));
  return h;
}

int Fail(const char* what, int32_t code) {
  std::fprintf(stderr, "pic-cli: %s failed: 0x%08X\n", what, unsigned(code));
  return 1;
}

int Usage() {
  std::fprintf(stderr, "usage: pic-cli png2dib IN.png OUT.bmp\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::string command = argv[1], input;
  if (!ReadAll(argv[2], &input)) {
    std::fprintf(stderr, "pic-cli: cannot read %s\n", argv[2]);
    return 1;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  if (command == "png2dib") {
    docconv::CPngDecoder decoder;
    decoder.Init();
    void* dib = nullptr;
    uint32_t size = 0;
    int32_t r = decoder.DecodeToDib(bytes, uint32_t(input.size()), &dib, &size);
    decoder.FreeBuffers();
    if (r < 0) return Fail("png2dib", r);
    bool ok = WriteAll(argv[3], BitmapFileHeader(static_cast<uint8_t*>(dib), size), dib, size);
    docconv::Val_Free(dib);
    return ok ? 0 : 1;
  }
  return Usage();
}
