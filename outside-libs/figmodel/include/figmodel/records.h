// The figure-object records that the builder writes and the model keeps, little-endian:
//   0 mark (u8), 1 flags (u8), 2 type word (u16, 0x6000 + type), 4 length (u16), then per type.
// Primitives: 6 attribute word, 8 line width, 10 colour, 14 0, 16 geometry.
// Containers: 6 member count, an offset table of u16 offsets from the record's start, members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace figrec {

enum : uint16_t { kLine = 1, kEllipse = 4, kPolyline = 6, kBezier = 9, kFillGroup = 10, kGroup = 11, kText = 22 };
constexpr uint16_t kTypeBase = 0x6000;
constexpr uint32_t kGroupHeader = 52;
constexpr uint32_t kFillGroupHeader = 44;
constexpr uint32_t kExtensionBytes = 6;
constexpr uint8_t kMemberMark = 0xFF;

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
inline uint16_t Type(const uint8_t* r) { return U16(r + 2) & 0x1F; }
// A text record's length is 32-bit; every other record's is 16-bit.
inline uint32_t Length(const uint8_t* r) { return Type(r) == kText ? U32(r + 4) : U16(r + 4); }
// The length of a record of which only `available` bytes are there: 0 when they do not hold
// its length field (8 bytes for a text record, 6 for any other).
inline uint32_t Length(const uint8_t* r, size_t available) {
  if (available < 6 || (Type(r) == kText && available < 8)) return 0;
  return Length(r);
}

// What a record's own counts need, read from no more than the `available` bytes at r (its
// header and, for polylines and Bezier paths, the point or anchor count at 16); 0 for an unknown
// type or type word. A record too short to hold its counts needs more than it has.
inline uint32_t NeededLength(const uint8_t* r, uint32_t available) {
  if (available < 8) return 8;
  if ((U16(r + 2) & 0xFFE0) != kTypeBase) return 0;
  bool ext = (U16(r + 6) & 0x80) != 0;
  uint16_t type = Type(r);
  if ((type == kPolyline || type == kBezier) && available < 18) return 18;
  if (type == kText && available < 72) return 72;
  switch (type) {
    case kLine: return 32 + (ext ? kExtensionBytes : 0);
    case kEllipse: return 34 + (ext ? kExtensionBytes : 0);
    case kPolyline: return 18 + 8u * U16(r + 16) + (ext ? kExtensionBytes : 0);
    case kBezier: {  // the anchor count a holds at least 3a - 2 points (a is 2 or more)
      uint32_t a = U16(r + 16);
      return a < 2 ? 0 : 18 + 8u * (3 * a - 2) + (ext ? kExtensionBytes : 0);
    }
    case kGroup: return kGroupHeader + 2u * U16(r + 6);
    case kFillGroup: return kFillGroupHeader + 2u * U16(r + 6);
    // Header, the paragraph entries (count + 2 past the one at 32), the two leading run
    // entries of each table, the text with its two CRs, the fonts and the closing zero.
    case kText: return 72 + 24u * (U16(r + 32) + 2u) + 44 + 12 + 2u * U16(r + 34) + 6 + 170u * U16(r + 60);
    default: return 0;
  }
}

}  // namespace figrec
