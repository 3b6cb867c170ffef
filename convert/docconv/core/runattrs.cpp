#include "runattrs.h"

#include <cstring>

#include "byteorder.h"

namespace docconv {

namespace {

// Field number, offset and width of each field of the record.
struct Field {
  uint8_t number, offset, width;
};
constexpr Field kFields[20] = {{1, 0, 2},   {2, 2, 2},   {3, 4, 2},   {4, 6, 1},   {5, 7, 1},
                               {6, 8, 1},   {7, 9, 1},   {8, 10, 2},  {9, 12, 1},  {10, 13, 1},
                               {11, 14, 1}, {12, 15, 1}, {13, 16, 2}, {14, 18, 2}, {15, 20, 4},
                               {16, 24, 4}, {17, 28, 4}, {18, 32, 2}, {19, 34, 2}, {20, 36, 4}};
static_assert(sizeof(RunAttrs) == 40);

}  // namespace

void InitRunAttributes(RunAttrs* r) {
  *r = RunAttrs{0xFFFF, 0, 0xFFFF, 0,   0,   128, 128, 0xFFFF, 255, 255, 255, 255, 0, 0xFFFF,
                0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0};
}

bool operator==(const RunAttrs& a, const RunAttrs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CRunAttributeStream::Reset() {
  InitRunAttributes(&previous_);
  pending_ = 0;
  bytes_.count = 0;
}

int32_t CRunAttributeStream::Room(uint32_t n) {
  if (bytes_.capacity - bytes_.count >= n) return 0;
  if (bytes_.capacity > 0xFFFFFFFFu - 1024) return VESSEL_E_MEMORY;
  uint32_t count = bytes_.count;
  int32_t r = bytes_.Reserve(bytes_.capacity + 1024);
  bytes_.count = count;
  return r;
}

void CRunAttributeStream::Put(const void* data, uint32_t n) {
  std::memcpy(bytes_.items + bytes_.count, data, n);
  bytes_.count += n;
}

int32_t CRunAttributeStream::FlushRepeat() {
  if (pending_ == 0) return 0;
  if (int32_t r = Room(5); r < 0) return r;
  uint8_t entry[5] = {0};
  uint32_t be = SwapBytes32U(pending_);
  std::memcpy(entry + 1, &be, 4);
  Put(entry, 5);
  pending_ = 0;
  return 0;
}

int32_t CRunAttributeStream::EncodeRunAttributes(RunAttrs record, uint32_t n) {
  if (record == previous_) {
    pending_ += n;
    return 0;
  }
  if (int32_t r = FlushRepeat(); r < 0) return r;
  if (int32_t r = Room(1); r < 0) return r;
  const uint8_t marker = 0xFE;
  Put(&marker, 1);
  const auto* now = reinterpret_cast<const uint8_t*>(&record);
  const auto* before = reinterpret_cast<const uint8_t*>(&previous_);
  for (const Field& f : kFields) {
    if (std::memcmp(now + f.offset, before + f.offset, f.width) == 0) continue;
    if (int32_t r = Room(f.width == 4 ? 6 : 2u + f.width); r < 0) return r;
    uint8_t entry[6] = {f.number, f.width};
    if (f.width == 1) {
      entry[2] = now[f.offset];
    } else if (f.width == 2) {
      uint16_t v;
      std::memcpy(&v, now + f.offset, 2);
      v = SwapBytes16(v);
      std::memcpy(entry + 2, &v, 2);
    } else {
      uint32_t v;
      std::memcpy(&v, now + f.offset, 4);
      v = SwapBytes32U(v);
      std::memcpy(entry + 2, &v, 4);
    }
    Put(entry, 2u + f.width);
  }
  if (int32_t r = Room(2); r < 0) return r;
  const uint8_t close[2] = {0xFF, 0x00};
  Put(close, 2);
  previous_ = record;
  pending_ = n ? n - 1 : 0;
  return 0;
}

}  // namespace docconv
