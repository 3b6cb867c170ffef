// Text utilities: numbers in field text, and the ANSI (code page 932) conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docconv {

// A decimal or hexadecimal number of a NUL-terminated text; the arithmetic wraps at 32 bits.
int32_t ParseNumberText(const char16_t* text, int32_t decimal, int32_t* error);
// NUL-terminated conversions into an output of `size` units (the NUL included): 1 done, 0
// when the output is too small (or its size is not positive) or the text does not convert.
int32_t ToWide(const char* text, char16_t* out, int16_t size);
int32_t ToNarrow(const char16_t* text, char* out, int16_t size);
// A text of any length through ToWide and ToNarrow, in pieces that fit their 16-bit sizes,
// never cut inside a double-byte character or a surrogate pair; NULs inside are kept. False
// when a piece does not convert (the output then holds the pieces before it).
bool ToWideLong(std::string_view text, std::u16string* out);
bool ToNarrowLong(std::u16string_view text, std::string* out);

// The name with its extension replaced (or appended) within `size` bytes; false when the result
// does not fit.
bool ReplaceFileExtension(char* name, size_t size, const char* extension);

}  // namespace docconv
