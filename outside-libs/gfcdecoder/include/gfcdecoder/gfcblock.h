// The convert record of the decoder family's block-fed members (xbmdecode), and the three
// entries every member exports under its format word. Shared by the library and its callers.
// Address and handle slots are pointer-sized; the other fields keep their widths and order.
#pragma once

#include <cstdint>

#include "win32/types.h"

struct GFCConvertBlock {
  int32_t length;    // in: bytes at data (the XBM member reads the low 16 bits, signed)
  const void* data;  // in: the next piece of the image file
  int32_t status;    // out: 1 bitmap delivered, 0 more data needed, -2 not a valid image
  HGLOBAL bitmap;    // out: a packed DIB in moveable global memory, the caller's (status 1)
  int16_t x, y;      // out: 0 on delivery
  int32_t flag;      // out: 1 on delivery
  int16_t width, height;  // out: the image's size on delivery
};

typedef void* (*GFCConstructBlockProc)(int32_t mode);
typedef void (*GFCConvertBlockProc)(void* context, GFCConvertBlock* block, int32_t reserved);
typedef void (*GFCDestructBlockProc)(void* context);

// The most input one XBM context accumulates; a block that would go past it is refused (-2).
constexpr uint32_t kXbmInputLimit = 1048576;
// The largest picture (width x height) the XBM member decodes.
constexpr int32_t kXbmMaxPixels = 5625;
