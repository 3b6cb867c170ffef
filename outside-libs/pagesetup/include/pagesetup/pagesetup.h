// pagesetup: the page-setup data of printed documents, imported by ordinal (the numbers in the
// comments are its contract).
//
// A paper request is five u16 values: paper kind code, size class, orientation (0 portrait,
// 1 landscape), width and height in 1/40 mm as printed (landscape already exchanged).
// The page-setup block is the 256 bytes the library keeps for a page, big-endian:
//   0 "PGST", 4 u16 version 1, 6 u16 kind code, 8 u16 size class, 10 u16 orientation,
//   12 u32 width, 16 u32 height (1/40 mm), 20 u32 printable width, 24 u32 printable height
//   (the paper less the unprintable edge on each side), 28 u32 that edge, 32 the paper's name
//   in ASCII (NUL-padded to 32 bytes), the rest 0.
#pragma once

#include <cstdint>

#include "win32/types.h"

#define PAGESETUP_API extern "C" PEL_EXPORT

constexpr uint32_t kPageSetupBlockBytes = 256;
constexpr uint32_t kPageSetupEdge = 200;  // 5 mm in 1/40 mm

// The library's own 164-byte form of a page: u32 kind code, size class, orientation, width,
// height, printable width, printable height, edge (native order), then the name (32 bytes)
// and 100 reserved bytes.
constexpr uint32_t kPageSetupFormBytes = 164;

// 25: an empty block: the tag, version 1, A4 portrait (8400 x 11880) with its printable area.
// 0 for a null argument.
PAGESETUP_API int32_t PgsInitBlock(uint8_t* out);
// 27: the block in the library's form; 0 (and `form` untouched) for a null argument or a
// block without the tag.
PAGESETUP_API int32_t PgsBlockToForm(const uint8_t* block, uint8_t* form);
// 28: the block again from the form; 0 (and `block` untouched) for a null argument.
PAGESETUP_API int32_t PgsFormToBlock(const uint8_t* form, uint8_t* block);
// 26: writes the page-setup block of `paper` into the first 256 bytes of `out` (what follows
// them is left alone). 0 for a null argument or a request with no width or height.
PAGESETUP_API int32_t PgsFillBlock(const uint16_t* paper, uint8_t* out);
