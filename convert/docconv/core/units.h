// Fixed conversions of Word97 properties into the output document's units and codes.
#pragma once

#include <cstdint>

namespace docconv {

int32_t ConvUnits254Per720(int32_t length);  // 1/7200 inch to 1/100 mm
int32_t ConvTwipsToHundredthMm(int32_t twips);
uint32_t ColorIndexToRGB(uint32_t index);  // COLORREF; 0 for automatic, black and unknown
uint16_t MapShadingPattern(uint16_t shading);
void DecodeColorWord(uint16_t shading, uint16_t* code, uint32_t* colour);
void DecodeColorWord2(uint16_t shading, uint16_t* code, uint32_t* foreground, uint32_t* background);
uint16_t MapUnderlineKind(uint32_t kind);
uint16_t MapStyleCodeBySize(uint32_t lineType, uint32_t width);  // width in eighths of a point
uint8_t MapFontAlignment(uint16_t alignment);
// Rebuilds the path as drive + folder + name + "." + extension, in place; `size` is the room
// of the buffer in units (the NUL included). False, the path unchanged, when it does not fit.
bool ReplaceExtensionW(char16_t* path, uint32_t size, const char16_t* extension);
bool ReplaceExtensionA(char* path, uint32_t size, const char* extension);  // Shift-JIS
void SwapInts(int32_t& a, int32_t& b);

}  // namespace docconv
