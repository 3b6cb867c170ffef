// The HTML sub-engine's inner parts, shared by the module and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vessel/vare.h"

namespace tagseek {

// The engine's single entry (the module exports it under its own name).
int32_t Call(int32_t command, VareParams* params, VareStatus* status);

// Byte-level scanner of the text pass: Shift-JIS with ISO-2022-JP runs in, one character (one
// or two Shift-JIS bytes) at a time out. Line ends become LF, other control bytes are dropped.
struct ByteScanner {
  bool jis = false;
  // Decodes one unit from `b` (n bytes available, `final` when no more follow). Returns the
  // bytes used (0: more bytes are needed) and puts a kept character into *ch (0: none).
  size_t Step(const uint8_t* b, size_t n, bool final, char16_t* ch);
};

// Shift-JIS (with ISO-2022-JP runs) to UTF-16, line ends and control bytes kept.
std::u16string Widen(std::string_view bytes);

// The body conversion of a block's raw text: tags removed, block tags give their breaks, XMP
// regions verbatim (depth carried in *xmp), TAB/LF/CR dropped and entities decoded.
void ConvertMarkup(std::u16string_view in, std::u16string& out, int* xmp);

// The length of an ISO-2022-JP escape at b: +n starts a double-byte run, -n ends one, 0 none;
// kEscapeMore when more bytes are needed to tell.
constexpr int kEscapeMore = 99;
int JisEscape(const uint8_t* b, size_t n, bool final);

// Tag names: upper-cased ASCII letters; a trailing "/" of an empty-element tag is not part of
// the name.
std::u16string TagName(std::u16string_view tag);

// Converts a 16-bit JIS code to Shift-JIS.
uint16_t JisToSjis(uint16_t jis);

}  // namespace tagseek
