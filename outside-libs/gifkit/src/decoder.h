// gifkit's decoding context, shared by its whole-file and block-fed entries.
#pragma once

#include <cstdint>

#include "gfcdecoder/liveset.h"

namespace gifkit {

constexpr uint32_t kMagic = 0x47494621;  // "GIF!"

struct AGifStream;

struct Decoder {
  uint32_t magic = kMagic;
  AGifStream* stream = nullptr;  // the block-fed entries' file, made at their first call
};

extern gfcdecoder::LiveSet& liveDecoders;

// Frees the block-fed stream of a context (nothing when it has none).
void DeleteStream(Decoder* d);

}  // namespace gifkit
