/*
 * Converts pictures by letting GDI record, play or translate them and copying the result into a
 * new byte value. DIBs are checked, then drawn into a memory metafile; enhanced metafiles are
 * rendered through a bitmap, and Windows metafiles reach a DIB by way of an enhanced one. JPEG
 * data is first decoded by a library loaded on demand, then takes the DIB path. The public
 * conversions clear their outputs before anything can fail, and the GDI handles are held by owners
 * that release them on every return.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "gdi/owned.h"
#include "gfcdecoder/gfcdecoder.h"
#include "values.h"
#include "win32/errors.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/system.h"

namespace docconv {

namespace {

// Negative as a signed number, so the `r < 0` tests catch it.
constexpr int32_t kFail = int32_t(0x80004005);

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The header of a packed DIB and where its bits begin; false when the header, the colour table
// or the rows do not fit the bytes given.
bool ReadDib(const uint8_t* dib, uint32_t size, BITMAPINFOHEADER* h, uint32_t* bitsAt) {
  // 40 bytes is the fixed part of the header, which must be there before any field is read.
  if (!dib || size < 40) return false;
  std::memcpy(h, dib, 40);
  if (h->biSize < 40 || h->biSize > size || h->biWidth <= 0 || h->biHeight == 0) return false;
  uint32_t colours = h->biClrUsed;
  // No colour count at these depths means a full table: 8 bits give 256 entries of 4 bytes, so the
  // bits start 1024 bytes after the header.
  if (colours == 0 && (h->biBitCount == 1 || h->biBitCount == 4 || h->biBitCount == 8)) colours = 1u << h->biBitCount;
  uint64_t at = uint64_t(h->biSize) + uint64_t(colours) * 4;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, rounded up to 12 bytes. A
  // negative height marks rows stored top down, so its absolute value counts them.
  uint64_t rows = (uint64_t(h->biWidth) * h->biBitCount + 31) / 32 * 4 * uint64_t(std::abs(int64_t(h->biHeight)));
  if (h->biCompression != BI_RGB || at + rows > size) return false;
  *bitsAt = uint32_t(at);
  return true;
}

// The DIB drawn once into a new memory metafile; its bits in a byte value `offset` bytes in.
int32_t RecordDib(const uint8_t* dib, uint32_t size, uint32_t offset, void** out, uint32_t* outSize,
                  BITMAPINFOHEADER* h) {
  uint32_t bitsAt = 0;
  if (!ReadDib(dib, size, h, &bitsAt)) return kFail;
  HDC dc = CreateMetaFileA(nullptr);
  if (!dc) return kFail;
  if (!SetWindowExtEx(dc, h->biWidth, std::abs(h->biHeight), nullptr)) {
    // Closing is what ends the recording DC; the metafile it yields is then deleted by its owner.
    pel::gdi::UniqueMetafile dropped(CloseMetaFile(dc));
    return kFail;
  }
  int rows = std::abs(h->biHeight);
  StretchDIBits(dc, 0, 0, h->biWidth, rows, 0, 0, h->biWidth, rows, dib + bitsAt,
                reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
  pel::gdi::UniqueMetafile mf(CloseMetaFile(dc));
  // The first call only asks for the length. With 500 bytes of metafile and an offset of 22 the
  // value is 522 bytes long, and its first 22 are left for the caller to fill.
  UINT n = GetMetaFileBitsEx(mf.get(), 0, nullptr);
  int32_t r = n ? Val_CreateBytes(n + offset, out) : kFail;
  if (r >= 0) {
    GetMetaFileBitsEx(mf.get(), n, static_cast<uint8_t*>(*out) + offset);
    *outSize = n + offset;
  }
  return r;
}

// The extents are stored as given, and hMF is not touched; a null pict means the caller does not
// want them.
void Pict(METAFILEPICT* pict, int32_t x, int32_t y) {
  if (!pict) return;
  pict->mm = MM_ANISOTROPIC;
  pict->xExt = x;
  pict->yExt = y;
}

void Clear(void** out, uint32_t* size) {
  *out = nullptr;
  *size = 0;
}

// An enhanced metafile rendered onto white at its reference device's size, as a 24-bit DIB
// with one spare byte a row.
int32_t RenderEmf(HENHMETAFILE emf, void** dib, uint32_t* dibSize) {
  ENHMETAHEADER header{};
  if (!GetEnhMetaFileHeader(emf, sizeof header, &header)) return kFail;
  int32_t cx = header.szlDevice.cx, cy = header.szlDevice.cy;
  if (cx <= 0 || cy <= 0) return kFail;
  // The size comes from the file (a printer's page can be 10,000 pixels a side): a larger
  // device is drawn at the largest size with its proportions, so the value's length stays in
  // 32 bits.
  if (uint64_t(cx) * uint64_t(cy) > kMaxRenderPixels || cx > kMaxRenderSide || cy > kMaxRenderSide) {
    // The smallest of the three factors meets every limit. A device of 10,000 × 10,000 is scaled
    // by 0.4096 to about 4096 a side; one of 20,000 × 100 has few enough pixels, but its width
    // forces 0.8192.
    double scale = std::min({std::sqrt(double(kMaxRenderPixels) / (double(cx) * double(cy))),
                             double(kMaxRenderSide) / cx, double(kMaxRenderSide) / cy});
    cx = std::max(1, int32_t(cx * scale));
    // A very thin device would round down to nothing: 40,000 × 1 is scaled by 0.4096, and the
    // height is held at 1.
    cy = std::max(1, int32_t(cy * scale));
  }
  const uint32_t stride = (uint32_t(cx) * 3 + 3) / 4 * 4;
  const uint64_t total = 40 + (uint64_t(stride) + 1) * uint64_t(cy);
  if (total > 0x7FFFFFFF) return kFail;
  // Released in the reverse order: the memory DC, the bitmap, then the screen's DC.
  pel::gdi::WindowDC screen(nullptr);
  if (!screen) return kFail;
  // Made from the screen's DC, because a fresh memory DC holds a monochrome bitmap and would give
  // another one.
  pel::gdi::UniqueBitmap bmp(CreateCompatibleBitmap(screen.get(), cx, cy));
  pel::gdi::MemoryDC mem(CreateCompatibleDC(screen.get()));
  HGDIOBJ old = bmp && mem ? SelectObject(mem.get(), bmp.get()) : nullptr;
  int32_t r = old ? 0 : kFail;
  if (r >= 0) {
    // A new bitmap's contents are undefined and the metafile may not paint everywhere, so the
    // white has to come first.
    PatBlt(mem.get(), 0, 0, cx, cy, WHITENESS);
    RECT rect{0, 0, cx, cy};
    PlayEnhMetaFile(mem.get(), emf, &rect);
    // GetDIBits needs the bitmap out of any DC, and a bitmap still selected cannot be deleted.
    SelectObject(mem.get(), old);
    r = Val_CreateBytes(uint32_t(total), dib);
  }
  if (r >= 0) {
    auto* out = static_cast<uint8_t*>(*dib);
    // Rows fill only stride × cy bytes after the header; zeroing gives the spare bytes at the end
    // a fixed value.
    std::memset(out, 0, size_t(total));
    // The positive height asks for rows bottom up. At 24 bits there is no colour table, so the
    // bits follow directly at byte 40.
    BITMAPINFOHEADER h{40, cx, cy, 1, 24, BI_RGB, stride * uint32_t(cy), 0, 0, 0, 0};
    BITMAPINFO info{};
    info.bmiHeader = h;
    if (GetDIBits(mem.get(), bmp.get(), 0, UINT(cy), out + 40, &info, DIB_RGB_COLORS) <= 0) {
      // The caller frees only what a successful call returns, so the value must go here.
      Val_Free(*dib);
      *dib = nullptr;
      r = kFail;
    } else {
      std::memcpy(out, &h, 40);
      *dibSize = uint32_t(total);
    }
  }
  return r;
}

}  // namespace

void PlaceableHeader(int32_t width, int32_t height, uint8_t out[22]) {
  std::memset(out, 0, 22);
  const uint32_t key = PLACEABLE_METAFILE_KEY;
  std::memcpy(out, &key, 4);
  // Multiplied as unsigned so that overflow is defined, then made signed again for the division:
  // 480 pixels give 480 × 2537 / 96 = 12685.
  PutLe16(out + 10, uint32_t(int32_t(uint32_t(width) * 2537u) / 96));
  PutLe16(out + 12, uint32_t(int32_t(uint32_t(height) * 2537u) / 96));
  PutLe16(out + 14, 1440);
  uint16_t sum = 0;
  // The checksum is the XOR of the ten 16-bit words before it, so every other field must be in
  // place by now.
  for (int i = 0; i < 20; i += 2) sum ^= uint16_t(out[i] | out[i + 1] << 8);
  PutLe16(out + 20, sum);
}

int32_t DibToPlaceableWmf(const uint8_t* dib, uint32_t size, void** wmf, uint32_t* wmfSize, METAFILEPICT* pict) {
  Clear(wmf, wmfSize);
  BITMAPINFOHEADER h{};
  if (int32_t r = RecordDib(dib, size, 22, wmf, wmfSize, &h); r < 0) return r;
  // Fills the 22 bytes RecordDib left free; the header needs the size that RecordDib read from the
  // DIB.
  PlaceableHeader(h.biWidth, h.biHeight, static_cast<uint8_t*>(*wmf));
  Pict(pict, h.biWidth, h.biHeight);
  return 0;
}

int32_t DibToWmf(const uint8_t* dib, uint32_t size, void** wmf, uint32_t* wmfSize, METAFILEPICT* pict) {
  Clear(wmf, wmfSize);
  BITMAPINFOHEADER h{};
  if (int32_t r = RecordDib(dib, size, 0, wmf, wmfSize, &h); r < 0) return r;
  Pict(pict, h.biWidth, h.biHeight);
  return 0;
}

int32_t EmfToDib(const uint8_t* emf, uint32_t size, void** dib, uint32_t* dibSize) {
  Clear(dib, dibSize);
  pel::gdi::UniqueEnhMetafile h(SetEnhMetaFileBits(size, emf));
  if (!h) return kFail;
  return RenderEmf(h.get(), dib, dibSize);
}

int32_t WmfToDib(const uint8_t* wmf, uint32_t size, void** dib, uint32_t* dibSize) {
  Clear(dib, dibSize);
  void* emf = nullptr;
  uint32_t emfSize = 0;
  // The enhanced metafile is only a step on the way, so no extents are asked for; it is freed
  // below whether or not the rendering succeeds.
  if (int32_t r = WmfToEmf(wmf, size, 0, 0, &emf, &emfSize, nullptr); r < 0) return r;
  int32_t r = EmfToDib(static_cast<uint8_t*>(emf), emfSize, dib, dibSize);
  Val_Free(emf);
  return r;
}

int32_t EmfToWmf(const uint8_t* emf, uint32_t size, int32_t xExt, int32_t yExt, void** wmf, uint32_t* wmfSize,
                 METAFILEPICT* pict) {
  Clear(wmf, wmfSize);
  pel::gdi::UniqueEnhMetafile h(SetEnhMetaFileBits(size, emf));
  if (!h) return kFail;
  pel::gdi::WindowDC screen(nullptr);
  int32_t r = kFail;
  if (screen) {
    UINT n = GetWinMetaFileBits(h.get(), 0, nullptr, MM_ANISOTROPIC, screen.get());
    r = n ? Val_CreateBytes(n, wmf) : kFail;
    if (r >= 0) {
      // Both calls must use the same mapping mode and reference DC, or the lengths could differ. A
      // different count discards the value, and pict is then left as it was.
      if (GetWinMetaFileBits(h.get(), n, static_cast<uint8_t*>(*wmf), MM_ANISOTROPIC, screen.get()) != n) {
        Val_Free(*wmf);
        *wmf = nullptr;
        r = kFail;
      } else {
        *wmfSize = n;
        Pict(pict, xExt, yExt);
      }
    }
  }
  return r;
}

int32_t WmfToEmf(const uint8_t* wmf, uint32_t size, int32_t xExt, int32_t yExt, void** emf, uint32_t* emfSize,
                 METAFILEPICT* pict) {
  Clear(emf, emfSize);
  pel::gdi::WindowDC screen(nullptr);
  if (!screen) return kFail;
  // The bytes go to GDI as they are, and xExt and yExt do not affect the translation: they are
  // only copied to pict on success.
  pel::gdi::UniqueEnhMetafile h(SetWinMetaFileBits(size, wmf, screen.get(), nullptr));
  int32_t r = kFail;
  if (h) {
    UINT n = GetEnhMetaFileBits(h.get(), 0, nullptr);
    r = n ? Val_CreateBytes(n, emf) : kFail;
    if (r >= 0) {
      GetEnhMetaFileBits(h.get(), n, static_cast<uint8_t*>(*emf));
      *emfSize = n;
      Pict(pict, xExt, yExt);
    }
  }
  return r;
}

namespace {

// The function pointers are valid only while the module stays loaded.
struct Jpegkit {
  HMODULE module = nullptr;
  GFCConstructProc construct = nullptr;
  GFCConvertJpegProc convert = nullptr;
  GFCDeleteJpegProc remove = nullptr;
  GFCDestructProc destruct = nullptr;
};

// Loaded from the program's folder at the first JPEG picture and kept for the process; a
// library that is missing is looked for again at the next picture.
const Jpegkit* LoadJpegkit() {
  static std::mutex lock;
  static Jpegkit kit;
  // Held for the whole load, so two threads cannot both fill the kit. The pointer returned can be
  // used after unlocking, since a filled kit is not written again.
  std::lock_guard<std::mutex> guard(lock);
  if (kit.module) return &kit;
  char program[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string folder(program, n);
  size_t slash = folder.find_last_of("/\\");
  // A failed name lookup gives an empty string and ends here too. Otherwise the slash is kept, so
  // the library's name can be appended directly.
  if (slash == std::string::npos) return nullptr;
  folder.resize(slash + 1);
  pel::win32::UniqueLibrary library(LoadLibraryA(folder.append("jpegkit.dll").c_str()));
  HMODULE m = library.get();
  if (!m) return nullptr;
  // Collected in a local first: if a function is missing, the shared kit stays empty, the library
  // is unloaded on return and the next call starts over.
  Jpegkit k;
  k.module = m;
  k.construct = reinterpret_cast<GFCConstructProc>(GetProcAddress(m, "GFCConstructJpeg"));
  k.convert = reinterpret_cast<GFCConvertJpegProc>(GetProcAddress(m, "GFCConvertJpeg"));
  k.remove = reinterpret_cast<GFCDeleteJpegProc>(GetProcAddress(m, "GFCDeleteJpeg"));
  k.destruct = reinterpret_cast<GFCDestructProc>(GetProcAddress(m, "GFCDestructJpeg"));
  if (!k.construct || !k.convert || !k.remove || !k.destruct) return nullptr;
  library.release();  // kept for the process's life
  kit = k;
  return &kit;
}

}  // namespace

int32_t JpegToPlaceableWmf(const uint8_t* jpeg, uint32_t size, void** wmf, uint32_t* wmfSize, METAFILEPICT* pict) {
  Clear(wmf, wmfSize);
  // Zeroed up front, so a failure leaves no old extents behind.
  if (pict) std::memset(pict, 0, sizeof *pict);
  const Jpegkit* kit = LoadJpegkit();
  if (!kit) return kFail;
  void* decoder = kit->construct(0);
  if (!decoder) return kFail;
  GFCJpegContext context{};
  context.decoder = decoder;
  context.source.size = size;
  context.source.data = jpeg;
  kit->convert(&context, &context.source, 1);
  // Stays the result unless an image comes back, which separates undecoded data from the kFail of
  // a missing library or decoder.
  int32_t r = kPictureNotDecoded;
  if (context.source.status == 1 && context.source.image) {
    // jpegkit's bitmap: a packed DIB whose length is its header's, table's and rows' together.
    const auto* dib = static_cast<const uint8_t*>(context.source.image);
    HGLOBAL block = context.owned;
    // The block's size bounds what ReadDib may accept. It is capped before narrowing to 32 bits,
    // and without a block the conversion fails.
    SIZE_T held = block ? GlobalSize(block) : 0;
    r = held ? DibToPlaceableWmf(dib, uint32_t(std::min<SIZE_T>(held, 0x7FFFFFFF)), wmf, wmfSize, pict) : kFail;
    // Only after the conversion, which still reads the image; the decoder itself is destroyed
    // last.
    kit->remove(&context);
  } else if (context.source.status != 1) {
    kit->remove(&context);
  }
  kit->destruct(decoder);
  return r;
}

}  // namespace docconv
