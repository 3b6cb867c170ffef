// Character classes of the analysis.
#pragma once

#include <cstdint>

namespace morphkit {

// Class word bits: the class number in the low 9 bits (0x100: the character was half-width).
inline constexpr uint16_t kClassMask = 0x01FF;
inline constexpr uint16_t kHalfWidth = 0x0100;
inline constexpr uint16_t kFirstByte = 0x1000;
inline constexpr uint16_t kSecondByte = 0x2000;
inline constexpr uint16_t kSplitMark = 0x4000;

// Class of a double-byte character.
inline uint16_t DoubleByteClass(uint8_t a, uint8_t b) {
  const uint16_t c = uint16_t((a << 8) | b);
  if (c == 0x815B) return 1;
  if (c >= 0x824F && c <= 0x8258) return 3;
  if (c >= 0x8260 && c <= 0x829A) return 5;
  if (c >= 0x8340 && c <= 0x8396) return 6;
  if (c >= 0x829F && c <= 0x82F1) return 7;
  if (c == 0x8158) return 9;
  if (c >= 0x8152 && c <= 0x8156) return 10;
  if (c == 0x8157 || c == 0x8159) return 11;
  if (c == 0x815A) return 8;
  if (c == 0x8142 || c == 0x8144) return 12;
  if (c == 0x8141 || c == 0x8143) return 13;
  if (c >= 0x8165 && c <= 0x817A) return (b & 1) ? 14 : 15;
  if (c == 0x8140) return 16;
  if (a == 0x82 || (a >= 0x88 && a <= 0xEA)) return 8;
  return 11;
}

// Class of a single-byte character (always with 0x100).
inline uint16_t SingleByteClass(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 0x105;
  if (c >= 0xA6 && c <= 0xDF) return 0x106;
  if (c >= '0' && c <= '9') return 0x108;
  switch (c) {
    case '.': case 0xA1: return 0x10C;
    case ',': case 0xA4: return 0x10D;
    case '(': case '<': case '[': case '{': case 0xA2: return 0x10E;
    case ')': case '>': case ']': case '}': case 0xA3: return 0x10F;
    case ' ': case '\t': return 0x110;
    case '%': return 0x111;
    case 0xA5: return 0x112;
    default: return 0x10B;
  }
}

// The code of a character-run node of a class, 0 for none.
inline uint16_t RunCode(uint16_t cls, int mode) {
  switch (cls) {
    case 1: case 9: case 10: case 11: return 505;
    case 3: return mode == 2 ? 502 : 22;
    case 0x108: return mode == 2 ? 507 : 22;
    case 5: return 503;
    case 6: return 501;
    case 7: return 500;
    case 8: return 504;
    case 12: case 0x10C: return 492;
    case 13: case 0x10D: return 493;
    case 14: case 0x10E: return 494;
    case 15: case 0x10F: return 495;
    case 16: case 0x110: return 497;
    case 0x105: return 508;
    case 0x106: return 506;
    case 0x10B: case 0x112: return 509;
    case 0x111: return 58;
    default: return 0;
  }
}

}  // namespace morphkit
