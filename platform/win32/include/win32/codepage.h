// Code pages. The system's text is CP932; UTF-8 appears only at the Linux boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace pel::cp932 {

// Lead byte of a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Whole-text conversions through iconv's CP932; nullopt when the input is not valid.
std::optional<std::string> ToUtf8(std::string_view cp932);
std::optional<std::string> FromUtf8(std::string_view utf8);
std::optional<std::u16string> ToUtf16(std::string_view cp932);
std::optional<std::string> FromUtf16(std::u16string_view utf16);

// For messages and terminal output: invalid bytes become U+FFFD instead of failing.
std::string ToUtf8Lossy(std::string_view cp932);

}  // namespace pel::cp932
