// Conversions between the picture forms of a document: packed DIBs, Windows metafiles (with or
// without the placeable header), enhanced metafiles and JPEG streams (through jpegkit). Every
// output is a byte value the caller frees with Val_Free; on failure none is given. Metafiles are
// recorded, played and translated by the platform's GDI, never parsed here.
#pragma once

#include <cstdint>

#include "gdi/metafile.h"

namespace docconv {

inline constexpr int32_t kPictureNotDecoded = int32_t(0x800F0021);
// The largest bitmap a metafile is rendered into (the reference device's size is the file's;
// a larger one is scaled down to it).
inline constexpr uint32_t kMaxRenderPixels = 4096u * 4096u;
inline constexpr int32_t kMaxRenderSide = 16384;

// A placeable header for a picture of width × height pixels (the factor 2537 is the one the
// readers of these files expect).
void PlaceableHeader(int32_t width, int32_t height, uint8_t out[22]);

int32_t DibToPlaceableWmf(const uint8_t* dib, uint32_t size, void** wmf, uint32_t* wmfSize, METAFILEPICT* pict);
int32_t DibToWmf(const uint8_t* dib, uint32_t size, void** wmf, uint32_t* wmfSize, METAFILEPICT* pict);
int32_t WmfToDib(const uint8_t* wmf, uint32_t size, void** dib, uint32_t* dibSize);
int32_t EmfToDib(const uint8_t* emf, uint32_t size, void** dib, uint32_t* dibSize);
int32_t EmfToWmf(const uint8_t* emf, uint32_t size, int32_t xExt, int32_t yExt, void** wmf, uint32_t* wmfSize,
                 METAFILEPICT* pict);
int32_t WmfToEmf(const uint8_t* wmf, uint32_t size, int32_t xExt, int32_t yExt, void** emf, uint32_t* emfSize,
                 METAFILEPICT* pict);
// jpegkit is found beside the program and kept loaded after its first use.
int32_t JpegToPlaceableWmf(const uint8_t* jpeg, uint32_t size, void** wmf, uint32_t* wmfSize, METAFILEPICT* pict);

}  // namespace docconv
