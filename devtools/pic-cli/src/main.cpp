// pic-cli COMMAND IN OUT [XEXT YEXT]: one picture conversion of the converter. Bitmaps are read
// and written as BMP files, metafiles as their bits (a placeable header on input is taken off,
// except for the JPEG and placeable outputs, which keep theirs). A failure prints the code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "pictures.h"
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
  std::fprintf(stderr,
               "usage: pic-cli png2dib IN.png OUT.bmp | dib2pwmf IN.bmp OUT.wmf | dib2wmf IN.bmp OUT.wmf |\n"
               "       wmf2dib IN.wmf OUT.bmp | emf2dib IN.emf OUT.bmp | emf2wmf IN.emf OUT.wmf [XEXT YEXT] |\n"
               "       wmf2emf IN.wmf OUT.emf [XEXT YEXT] | jpeg2wmf IN.jpg OUT.wmf\n");
  return 2;
}

// The output value written (a DIB as a BMP file) and freed; the METAFILEPICT goes to stdout.
int Finish(const char* what, int32_t r, void* out, uint32_t size, const char* path, bool dib, const METAFILEPICT* pict) {
  if (r < 0) return Fail(what, r);
  std::string head = dib ? BitmapFileHeader(static_cast<uint8_t*>(out), size) : std::string();
  bool ok = WriteAll(path, head, out, size);
  docconv::Val_Free(out);
  if (pict) std::printf("mm %d xExt %d yExt %d\n", int(pict->mm), int(pict->xExt), int(pict->yExt));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) return Usage();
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
  // BMP files give their packed DIB; placeable metafiles their plain bits.
  uint32_t skip = 0;
  if (input.size() > 14 && input.compare(0, 2, "BM") == 0) skip = 14;
  if (input.size() > 22 && std::memcmp(bytes, "\xD7\xCD\xC6\x9A", 4) == 0) skip = 22;
  // The layer reads the DIB's header in place: give it aligned bytes.
  const std::string body = input.substr(skip);
  const auto* in = reinterpret_cast<const uint8_t*>(body.data());
  const uint32_t n = uint32_t(body.size());
  const int32_t x = argc == 6 ? std::atoi(argv[4]) : 0, y = argc == 6 ? std::atoi(argv[5]) : 0;
  void* out = nullptr;
  uint32_t size = 0;
  METAFILEPICT pict{};
  int32_t r = 1;
  bool dib = false, withPict = true;
  if (command == "dib2pwmf") {
    r = docconv::DibToPlaceableWmf(in, n, &out, &size, &pict);
  } else if (command == "dib2wmf") {
    r = docconv::DibToWmf(in, n, &out, &size, &pict);
  } else if (command == "wmf2dib") {
    r = docconv::WmfToDib(in, n, &out, &size);
    dib = true, withPict = false;
  } else if (command == "emf2dib") {
    r = docconv::EmfToDib(in, n, &out, &size);
    dib = true, withPict = false;
  } else if (command == "emf2wmf") {
    r = docconv::EmfToWmf(in, n, x, y, &out, &size, &pict);
  } else if (command == "wmf2emf") {
    r = docconv::WmfToEmf(in, n, x, y, &out, &size, &pict);
  } else if (command == "jpeg2wmf") {
    r = docconv::JpegToPlaceableWmf(bytes, uint32_t(input.size()), &out, &size, &pict);
  }
  if (r == 1) return Usage();
  return Finish(command.c_str(), r, out, size, argv[3], dib, withPict ? &pict : nullptr);
}
