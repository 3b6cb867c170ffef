// String functions over NUL-terminated byte strings. Copies are malloc blocks that the caller
// releases with free. Only the ASCII letters A to Z are folded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ovkit/api.h"

namespace orvane {

class ORV_API StrUtil {
 public:
  // Copy of the first n bytes (n 0: the whole text); a null text is an invalid argument.
  static char* Duplicate(const char* text, int32_t n = 0);
  // As Duplicate, but a null text or an exhausted heap gives null.
  static char* DuplicateOrNull(const char* text, int32_t n = 0);
  // As Duplicate with the letters A to Z lowered.
  static char* DuplicateLower(const char* text, int32_t n = 0);
  // A copy with the letters a to z raised (for keywords matched in upper case); a null text is
  // empty.
  static std::string UpperCopy(std::string_view text);
  static std::string UpperCopy(const char* text) { return UpperCopy(std::string_view(text ? text : "")); }
  // ASCII letters folded, other bytes kept: the English edition's copies of query texts.
  static char* DuplicateFolded(const char* text, int32_t n = 0) { return DuplicateLower(text, n); }

  // Bytes compared as signed 8-bit values after folding A to Z.
  static int CompareNoCase(const char* a, const char* b);
  static int CompareNoCaseN(const char* a, const char* b, int32_t n);
  static int IsPrefix(const char* prefix, const char* text);
  static int IsPrefixNoCase(const char* prefix, const char* text);

  static constexpr uint32_t kToNul = 0xFFFFFFFFu;
  // Copies source to destination with every run of white space (bytes 9 to 13 and 32)
  // dropped at the start and the end and made one blank elsewhere (two line feeds when
  // keepParagraphs is set and the run holds two or more). n kToNul: the source ends at its
  // NUL, and a NUL is written after the result; otherwise n is the source length. Source and
  // destination may be the same buffer. Returns the result length.
  static uint32_t CompressWhitespace(const char* source, char* destination, uint32_t n,
                                     int keepParagraphs);

  // a followed by b, in a new block.
  static char* Concatenate(const char* a, const char* b);
  // count texts one after another, in a new block.
  static char* ConcatenateN(int count, ...);
  // Copies at most n bytes, stopping before the source's NUL; writes no NUL. Returns the
  // position after the last byte copied.
  static char* CopyN(char* destination, const char* source, int32_t n);
  static char* CopyLowerN(char* destination, const char* source, int32_t n);

  static bool IsSpace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }
  static unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
  }
};

}  // namespace orvane
