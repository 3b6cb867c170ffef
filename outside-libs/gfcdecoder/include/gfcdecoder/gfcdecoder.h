// The records and entries of the GIF and JPEG decoder libraries (jpegkit, gifkit), one header
// for the libraries and every caller. Slots that hold addresses or handles are pointer-sized;
// the other fields keep their widths and their order.
//
// Two call patterns:
// - Conversion record: the caller reserves a GFCConvertRecord, stores the decoder handle and
//   its own address in it, and passes it with a GFCSource (file image, size). The decoder
//   puts a packed DIB in moveable global memory into frames[i] for each frame (GIF: up to 20;
//   JPEG: one) and, for a GIF frame with a transparent colour, a 1-bit packed DIB into
//   masks[i] (1 where the picture shows, 0 where it is transparent). The caller owns and frees
//   every handle. status 1: decoded; `image` is non-zero when a picture was produced. A record
//   is known by its own address or by the decoder handle it carries.
// - Decoding context (JPEG only): the caller zeroes a GFCJpegContext, stores the decoder handle
//   and the source, and passes the context with the address of its own `source`. On status 1,
//   `source.image` is the address of a packed DIB that jpegkit owns until GFCDeleteJpeg.
#pragma once

#include <cstdint>

#include "win32/types.h"

// The source record (16 bytes in the 32-bit original).
struct GFCSource {
  uint32_t size;     // bytes at data
  const void* data;  // the whole file image
  int32_t status;    // set by the decoder: 1 decoded, -2 refused
  void* image;       // set by the decoder: non-zero when a picture was produced (see above)
};

enum { GFC_MAX_FRAMES = 20 };

// The conversion record (404 bytes in the 32-bit original).
struct GFCConvertRecord {
  uint32_t reserved0;
  uint16_t depth;  // colour depth: 8 for GIF, the requested depth for JPEG
  uint16_t one;    // 1
  void* decoder;   // the construct entry's handle
  HGLOBAL frames[GFC_MAX_FRAMES];
  GFCConvertRecord* self;  // the record's own address
  uint32_t zero96, zero100;
  uint32_t reserved104;
  uint32_t zero108, zero112;
  uint16_t reserved116, zero118, zero120, reserved122;
  HGLOBAL masks[GFC_MAX_FRAMES];
  uint16_t frameValues[GFC_MAX_FRAMES];  // GIF: each frame's delay in 1/100 s
  uint8_t decoderOwn[160];
};

// The decoding context of the word processor's converter (420 bytes in the 32-bit original).
struct GFCJpegContext {
  uint32_t reserved0;
  uint32_t reserved4;
  void* decoder;        // the construct entry's handle
  HGLOBAL owned;        // jpegkit's: the block behind source.image
  uint8_t decoderOwn[380];
  GFCSource source;     // size and data set by the caller; status and image by jpegkit
};

typedef void* (*GFCConstructProc)(int32_t mode);
typedef void (*GFCDestructProc)(void* decoder);
typedef void (*GFCConvertJpegProc)(void* record, GFCSource* source, int32_t final);
typedef void (*GFCDeleteJpegProc)(void* context);
typedef void (*GFCConvertTransparentGifProc)(void* record, GFCSource* source, int32_t final, int32_t* frames);
