// The character attributes every output character carries, and their compact stream behind
// a story's UTF-16 text: per stretch either the fields that changed against the stretch
// before, or a count of characters that keep them.
#pragma once

#include <cstdint>

#include "arrays.h"

namespace docconv {

#pragma pack(push, 1)
struct RunAttrs {
  uint16_t style;        // 1
  uint16_t size;         // 2, 1/100 mm
  uint16_t font;         // 3
  uint8_t widthScale;    // 4
  uint8_t heightScale;   // 5
  uint8_t field6;        // 6
  uint8_t field7;        // 7
  uint16_t field8;       // 8
  uint8_t field9;        // 9
  uint8_t outline10;     // 10
  uint8_t outline11;     // 11
  uint8_t shading;       // 12: 100 highlight, 255 none
  uint16_t decoration;   // 13: underline, strike and border codes
  uint16_t relief;       // 14
  uint32_t colour;       // 15
  uint32_t decorationColour;  // 16
  uint32_t field17;      // 17
  int16_t spacing;       // 18
  int16_t baseline;      // 19
  uint32_t flags;        // 20
};
#pragma pack(pop)

void InitRunAttributes(RunAttrs* record);
bool operator==(const RunAttrs& a, const RunAttrs& b);

// The encoder state of the output text store: the previous record, the pending repeat count
// and the attribute bytes. A story is encoded once between two resets.
class CRunAttributeStream {
 public:
  CRunAttributeStream() { Reset(); }
  // Accounts for the next n characters of the output text. A failed growth returns the
  // storage layer's code at once; the bytes already written stay.
  int32_t EncodeRunAttributes(RunAttrs record, uint32_t n);
  // The pending count as the closing repeat entry (none when it is 0).
  int32_t FlushRepeat();
  // Back to the defaults with no bytes and no pending count.
  void Reset();
  // No bytes and no pending count; the previous record stays (a new build of the same story).
  void ClearBytes() {
    bytes_.count = 0;
    pending_ = 0;
  }
  void FreeBytes() { bytes_.Free(); }

  const uint8_t* Bytes() const { return bytes_.items; }
  uint32_t Length() const { return bytes_.count; }
  uint32_t Pending() const { return pending_; }

 private:
  int32_t Room(uint32_t n);
  void Put(const void* data, uint32_t n);

  RunAttrs previous_{};
  uint32_t pending_ = 0;
  CVesselBuffer<uint8_t> bytes_;
};

}  // namespace docconv
