// gifkit: the GIF member of the decoder family, on giflib. Every frame (up to 20) comes out as
// an 8-bit packed DIB of the logical screen's size with its colour table; a frame with a
// transparent colour also gets a 1-bit mask (1 where the frame shows).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "decoder.h"
#include "gfcdecoder/gfcdecoder.h"
#include "gfcdecoder/packeddib.h"
#include "win32/owned.h"

namespace gifkit {
// Never destroyed: a page loader's thread may still convert while the process exits.
alignas(gfcdecoder::LiveSet) static unsigned char liveStorage[sizeof(gfcdecoder::LiveSet)];
gfcdecoder::LiveSet& liveDecoders = *new (liveStorage) gfcdecoder::LiveSet;
}  // namespace gifkit

namespace {

using gifkit::Decoder;
using gifkit::liveDecoders;

struct Reader {
  const uint8_t* data;
  size_t size, at;
};

int Read(GifFileType* gif, GifByteType* out, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  size_t n = std::min<size_t>(size_t(std::max(count, 0)), r->size - r->at);
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
  return int(n);
}

// One frame on the logical screen: the pixels outside the frame are the transparent colour
// (with a mask) or the background colour.
bool BuildFrame(const GifFileType* gif, int index, uint32_t w, uint32_t h, HGLOBAL* image, HGLOBAL* mask,
                uint16_t* delay) {
  const SavedImage& frame = gif->SavedImages[index];
  const GifImageDesc& d = frame.ImageDesc;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), index, &gcb);
  *delay = uint16_t(std::max(gcb.DelayTime, 0));
  const bool transparent = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
  pel::win32::UniqueGlobal picture(gfc::NewDib(w, h, 8, 256));
  pel::win32::UniqueGlobal bits(transparent ? gfc::NewDib(w, h, 1, 2) : nullptr);
  *image = *mask = nullptr;
  if (!picture || (transparent && !bits)) return false;
  pel::win32::GlobalLockGuard pixels(picture.get()), maskBits(bits.get());
  auto* p = pixels.as<uint8_t>();
  uint8_t* table = p + 40;
  for (int i = 0; i < 256; ++i) {
    if (map && i < map->ColorCount) {
      table[4 * i] = map->Colors[i].Blue, table[4 * i + 1] = map->Colors[i].Green, table[4 * i + 2] = map->Colors[i].Red;
    } else {
      table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
    }
  }
  uint8_t* rows = table + 1024;
  const uint32_t stride = gfc::RowBytes(w, 8);
  const uint8_t fill = uint8_t(transparent ? gcb.TransparentColor : gif->SBackGroundColor);
  uint8_t* m = nullptr;
  uint32_t mstride = gfc::RowBytes(w, 1);
  if (maskBits) {
    m = maskBits.as<uint8_t>();
    m[40 + 4] = m[40 + 5] = m[40 + 6] = 0xFF;  // entry 1 white, entry 0 black
    m += 48;
  }
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* out = rows + size_t(h - 1 - y) * stride;
    uint8_t* mo = m ? m + size_t(h - 1 - y) * mstride : nullptr;
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t v = fill;
      const int64_t fx = int64_t(x) - d.Left, fy = int64_t(y) - d.Top;
      if (frame.RasterBits && fx >= 0 && fy >= 0 && fx < d.Width && fy < d.Height)
        v = frame.RasterBits[size_t(fy) * size_t(d.Width) + size_t(fx)];
      out[x] = v;
      if (mo && !(transparent && v == gcb.TransparentColor)) mo[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  pixels.reset();
  maskBits.reset();
  *image = picture.release();
  *mask = bits.release();
  return true;
}

}  // namespace

extern "C" PEL_EXPORT void* GFCConstructGif(int32_t) {
  auto* d = new (std::nothrow) Decoder;
  if (!d) return nullptr;
  liveDecoders.Add(d);
  return d;
}

extern "C" PEL_EXPORT void GFCDestructGif(void* decoder) {
  if (!liveDecoders.Remove(decoder)) return;
  auto* d = static_cast<Decoder*>(decoder);
  gifkit::DeleteStream(d);
  d->magic = 0;
  delete d;
}

// `frames` receives the number of frames delivered.
extern "C" PEL_EXPORT void GFCConvertTransparentGif(void* record, GFCSource* source, int32_t, int32_t* frames) {
  if (frames) *frames = 0;
  auto* conv = static_cast<GFCConvertRecord*>(record);
  if (!conv || !source) return;
  source->status = -2;
  source->image = nullptr;
  // A conversion record: known by its own address or by the decoder handle it carries.
  if ((conv->self != conv && !liveDecoders.Contains(conv->decoder)) || !source->data) return;
  Reader reader{static_cast<const uint8_t*>(source->data), source->size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, Read, &error);
  if (!gif) return;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    return;
  }
  // The logical screen, grown to the first frame when it claims less.
  const GifImageDesc& first = gif->SavedImages[0].ImageDesc;
  uint32_t w = uint32_t(std::max(gif->SWidth, 0)), h = uint32_t(std::max(gif->SHeight, 0));
  if (w == 0 || h == 0) {
    w = uint32_t(std::max(first.Left + first.Width, 0));
    h = uint32_t(std::max(first.Top + first.Height, 0));
  }
  int count = std::min(gif->ImageCount, int(GFC_MAX_FRAMES)), built = 0;
  for (int i = 0; i < count; ++i) {
    if (!BuildFrame(gif, i, w, h, &conv->frames[i], &conv->masks[i], &conv->frameValues[i])) break;
    ++built;
  }
  DGifCloseFile(gif, &error);
  if (built == 0) return;
  source->status = 1;
  source->image = conv->frames[0];
  if (frames) *frames = built;
}
