/*
 * Moves a page between three representations: the five-value request, the big-endian block and the
 * native-order form. A request becomes a block in PgsFillBlock, which PgsInitBlock also uses for
 * its default page. The two converters walk one field table in opposite directions, so a block
 * filled here survives the round trip byte for byte. Each entry point checks its arguments before
 * it writes, so a refusal leaves the output as it was.
 */
#include "pagesetup/pagesetup.h"

#include <cstring>

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Get32(const uint8_t* p) { return Get16(p) << 16 | Get16(p + 2); }

// The block's fields as the form holds them, in order: (offset in the block, width).
constexpr struct {
  uint32_t at, width;
} kFields[] = {{6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 4}, {24, 4}, {28, 4}};
constexpr uint32_t kNameAt = 32, kNameBytes = 32;

const char* NameOf(uint16_t kind) {
  switch (kind) {
    case 17: return "A1";
    case 18: return "A2";
    case 19: return "A3";
    case 20: return "A4";
    case 34: return "B3";
    case 35: return "B4";
    case 36: return "B5";
    case 37: return "B6";
    case 49: return "Postcard";
    case 2571: return "Letter";
    case 3851: return "Tabloid";
    default: return "User";
  }
}

}  // namespace

int32_t PgsFillBlock(const uint16_t* paper, uint8_t* out) {
  if (!paper || !out || paper[3] == 0 || paper[4] == 0) return 0;
  std::memset(out, 0, kPageSetupBlockBytes);
  std::memcpy(out, "PGST", 4);
  Put16(out + 4, 1);
  Put16(out + 6, paper[0]);
  Put16(out + 8, paper[1]);
  Put16(out + 10, paper[2]);
  Put32(out + 12, paper[3]);
  Put32(out + 16, paper[4]);
  // The comparison keeps the unsigned subtraction from wrapping: 8400 gives 8000, while 400 or
  // less gives 0.
  auto inner = [](uint32_t v) { return v > 2 * kPageSetupEdge ? v - 2 * kPageSetupEdge : 0; };
  Put32(out + 20, inner(paper[3]));
  Put32(out + 24, inner(paper[4]));
  Put32(out + 28, kPageSetupEdge);
  // Copying at most 31 characters leaves the field's last byte at the memset's zero, which ends
  // the name.
  std::strncpy(reinterpret_cast<char*>(out + 32), NameOf(paper[0]), 31);
  return 1;
}

int32_t PgsInitBlock(uint8_t* out) {
  const uint16_t a4[5] = {20, 0, 0, 8400, 11880};
  return out ? PgsFillBlock(a4, out) : 0;
}

int32_t PgsBlockToForm(const uint8_t* block, uint8_t* form) {
  if (!block || !form || std::memcmp(block, "PGST", 4) != 0) return 0;
  std::memset(form, 0, kPageSetupFormBytes);
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t v = kFields[i].width == 2 ? Get16(block + kFields[i].at) : Get32(block + kFields[i].at);
    std::memcpy(form + 4 * i, &v, 4);
  }
  std::memcpy(form + 32, block + kNameAt, kNameBytes);
  // A block from elsewhere may fill all 32 name bytes, so the last is forced to zero.
  form[32 + kNameBytes - 1] = 0;
  return 1;
}

int32_t PgsFormToBlock(const uint8_t* form, uint8_t* block) {
  if (!form || !block) return 0;
  std::memset(block, 0, kPageSetupBlockBytes);
  std::memcpy(block, "PGST", 4);
  Put16(block + 4, 1);
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t v = 0;
    std::memcpy(&v, form + 4 * i, 4);
    // The two-byte fields keep only the low half of the form's value: 65556 is stored as 20.
    if (kFields[i].width == 2)
      Put16(block + kFields[i].at, v);
    else
      Put32(block + kFields[i].at, v);
  }
  std::memcpy(block + kNameAt, form + 32, kNameBytes);
  block[kNameAt + kNameBytes - 1] = 0;
  return 1;
}
