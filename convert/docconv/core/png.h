// PNG pictures of a Word97 document into packed bottom-up DIBs (8 bits with a 256-entry table,
// or 24 bits). The bytes are outside input: every chunk is checked, and nothing is written past
// any block the decoder makes.
#pragma once

#include <zlib.h>

#include <cstdint>

namespace docconv {

inline constexpr int32_t kPngReadFault = int32_t(0x8003001E);
inline constexpr int32_t kPngNotPng = int32_t(0x800F0010);
inline constexpr int32_t kPngNoMemory = int32_t(0x8007000E);

struct PngReadState;
struct PngImageInfo;

class CPngDecoder {
 public:
  virtual ~CPngDecoder() { FreeBuffers(); }
  // Init, DecodeToDib and FreeBuffers in one call, as the picture reader uses it.
  virtual int32_t Decode(const uint8_t* png, uint32_t size, void** dib, uint32_t* dibSize);

  void Init();
  int32_t DecodeToDib(const uint8_t* png, uint32_t size, void** dib, uint32_t* dibSize);
  void FreeBuffers();

 private:
  int32_t ReadBytes(void* to, uint32_t n);
  int32_t ReadChunkData(void* to, uint32_t n);
  int32_t FinishChunk(uint32_t skip, bool* mismatch);
  int32_t ReadChunkHead(uint32_t* length);
  int32_t ReadHeaderChunks();
  void ReadTrailerChunks();
  int32_t HandleChunk(uint32_t length, bool trailer, bool* stop);
  int32_t HandleHeader(uint32_t length);
  int32_t HandlePalette(uint32_t length);
  int32_t HandleText(uint32_t length, bool compressed);
  int32_t HandlePcal(uint32_t length);
  int32_t SetUpOutput();
  int32_t SetUpRows();
  int32_t FeedCompressed();
  int32_t ReadImage();
  int32_t ReadRow(uint8_t* row, uint32_t y);
  int32_t FinishStream();
  void StartPass();
  void PlaceRow(uint8_t* row);
  void ConvertRow(const uint8_t* row, uint32_t index);
  int32_t BuildDib(void** dib, uint32_t* dibSize);
  void ReleaseReader();

  uint8_t colStart_[7], colStep_[7], rowStart_[7], rowStep_[7];
  const uint8_t* src_ = nullptr;
  uint32_t size_ = 0, pos_ = 0;
  PngReadState* state_ = nullptr;
  PngImageInfo* info_ = nullptr;
  uint8_t* palette_ = nullptr;
  // Output description.
  uint32_t outBits_ = 0, outRow_ = 0;
  uint8_t* pixels_ = nullptr;
  uint8_t* table_ = nullptr;
  uint8_t** rows_ = nullptr;
};

}  // namespace docconv
