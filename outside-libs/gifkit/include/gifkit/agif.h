// The block-fed entries of gifkit, the HTML control's call pattern: the context is what
// GFCConstructGif returned; the file arrives in pieces and each finished frame of the animation
// comes out as a picture of its own, composed on the logical screen as it is to be shown.
//
//   GFCConvertAGif (context, block, final): appends `length` bytes (0 is allowed) and hands
//     over at most one frame. status 1: `bitmap` is a 24-bit packed DIB of the logical screen
//     in moveable global memory, the caller's, and `mask` its 1-bit mask (1 where the frame
//     shows; its pixels are black wherever the mask is 0) or null when nothing is transparent;
//     x and y 0, flag 1, width and height the screen's. When a block finished several frames,
//     calls with length 0 fetch the others. status 0: no frame ready; `done` is 1 once the
//     trailer was read and every frame handed over. status -2: `error` says why; the stream
//     stays refused until GFCDeleteAGif. With `final` set, a stream that has not reached its
//     trailer once its frames are handed over is truncated.
//   GFCDeleteAGif (context): drops the stream (input, screen, frames not fetched); the next
//     convert call begins a new file. Frames handed over are not touched.
#pragma once

#include <cstdint>

#include "gfcdecoder/gfcblock.h"

enum GFCAGifError : int32_t {
  GFC_AGIF_OK = 0,
  GFC_AGIF_TRUNCATED = 1,  // the data ended before the trailer
  GFC_AGIF_CORRUPT = 2,    // not a GIF, or its blocks or compressed data are damaged
  GFC_AGIF_NO_IMAGE = 3,   // a complete file without a frame
  GFC_AGIF_TOO_LARGE = 4,  // the screen, a frame or the input is beyond the decoder's limits
  GFC_AGIF_NO_MEMORY = 5,
  GFC_AGIF_BAD_CALL = 6,   // not a live context, or a negative length
};

struct GFCConvertAGifBlock {
  GFCConvertBlock block;  // length and data in; status, bitmap, x, y, flag, width, height out
  HGLOBAL mask;           // out (status 1)
  int32_t frame;          // out (status 1): the frame's index, 0 first
  uint16_t delay;         // out (status 1): how long it shows, in 1/100 s
  uint16_t reserved;
  int32_t done;           // out: 1 once the whole animation was handed over
  int32_t error;          // out: GFCAGifError (status -2)
};

// The most input one stream accumulates.
constexpr uint32_t kAGifInputLimit = 16u << 20;

typedef void (*GFCConvertAGifProc)(void* context, GFCConvertAGifBlock* block, int32_t final);
typedef void (*GFCDeleteAGifProc)(void* context);
