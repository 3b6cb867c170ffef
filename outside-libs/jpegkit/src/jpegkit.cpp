// jpegkit: the JPEG member of the decoder family, on libjpeg-turbo. Pictures come out as
// 24-bit packed DIBs (grey ones too, through the library's colour conversion).
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include "gfcdecoder/gfcdecoder.h"
#include "gfcdecoder/liveset.h"
#include "gfcdecoder/packeddib.h"

// The layer's types already name INT32; the library's own would clash.
#define XMD_H
#include <jpeglib.h>

namespace {

constexpr uint32_t kMagic = 0x4A504547;  // "JPEG"

// Never destroyed: a page loader's thread may still convert while the process exits.
alignas(gfcdecoder::LiveSet) unsigned char liveStorage[sizeof(gfcdecoder::LiveSet)];
gfcdecoder::LiveSet& liveDecoders = *new (liveStorage) gfcdecoder::LiveSet;

struct Decoder {
  uint32_t magic = kMagic;
  int32_t mode = 0;
};

struct ErrorExit {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<ErrorExit*>(info->err);
  std::longjmp(e->jump, 1);
}
void OnMessage(j_common_ptr, int) {}  // warnings (a corrupt but readable stream) stay quiet

// The picture as a 24-bit packed DIB; null when the stream is not a readable JPEG. Only plain
// data lives across the library calls, so the error jump leaves nothing behind.
HGLOBAL Decode(const uint8_t* data, uint32_t size) {
  if (!data || size < 4) return nullptr;
  jpeg_decompress_struct info;
  ErrorExit err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.emit_message = OnMessage;
  HGLOBAL volatile dib = nullptr;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    if (row) std::free(row);
    if (dib) GlobalFree(dib);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  if (info.image_width > gfc::kMaxSide || info.image_height > gfc::kMaxSide ||
      uint64_t(info.image_width) * info.image_height > gfc::kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  jpeg_start_decompress(&info);
  const uint32_t w = info.output_width, h = info.output_height;
  dib = gfc::NewDib(w, h, 24, 0);
  row = static_cast<uint8_t*>(std::malloc(size_t(w) * 3));
  if (!dib || !row || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::free(row);
    if (dib) GlobalFree(dib);
    return nullptr;
  }
  auto* base = static_cast<uint8_t*>(GlobalLock(dib)) + 40;
  const uint32_t stride = gfc::RowBytes(w, 24);
  while (info.output_scanline < h) {
    JSAMPROW rows[1] = {row};
    const uint32_t y = info.output_scanline;
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    uint8_t* out = base + size_t(h - 1 - y) * stride;  // bottom-up
    for (uint32_t x = 0; x < w; ++x) {
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  GlobalUnlock(dib);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(row);
  return dib;
}

}  // namespace

extern "C" PEL_EXPORT void* GFCConstructJpeg(int32_t mode) {
  auto* d = new (std::nothrow) Decoder;
  if (!d) return nullptr;
  d->mode = mode;
  liveDecoders.Add(d);
  return d;
}

extern "C" PEL_EXPORT void GFCDestructJpeg(void* decoder) {
  if (!liveDecoders.Remove(decoder)) return;
  auto* d = static_cast<Decoder*>(decoder);
  d->magic = 0;
  delete d;
}

// The record is the caller's decoding context when `source` is the context's own source field;
// otherwise a conversion record, known by its own address or by the decoder handle it carries.
extern "C" PEL_EXPORT void GFCConvertJpeg(void* record, GFCSource* source, int32_t) {
  if (!record || !source) return;
  auto* context = static_cast<GFCJpegContext*>(record);
  const bool asContext = source == &context->source;
  auto* conv = static_cast<GFCConvertRecord*>(record);
  if (!asContext && conv->self != conv && !liveDecoders.Contains(conv->decoder)) {
    source->status = -2;
    return;
  }
  HGLOBAL dib = Decode(static_cast<const uint8_t*>(source->data), source->size);
  if (!dib) {
    source->status = -2;
    source->image = nullptr;
    return;
  }
  source->status = 1;
  if (asContext) {
    if (context->owned) GlobalFree(context->owned);
    context->owned = dib;
    source->image = GlobalLock(dib);
  } else {
    conv->frames[0] = dib;
    source->image = dib;
  }
}

extern "C" PEL_EXPORT void GFCDeleteJpeg(void* record) {
  auto* context = static_cast<GFCJpegContext*>(record);
  if (!context || !context->owned) return;
  GlobalUnlock(context->owned);
  GlobalFree(context->owned);
  context->owned = nullptr;
  context->source.image = nullptr;
}
