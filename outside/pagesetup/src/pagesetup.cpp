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
  auto inner = [](uint32_t v) { return v > 2 * kPageSetupEdge ? v - 2 * kPageSetupEdge : 0; };
  Put32(out + 20, inner(paper[3]));
  Put32(out + 24, inner(paper[4]));
  Put32(out + 28, kPageSetupEdge);
  std::strncpy(reinterpret_cast<char*>(out + 32), NameOf(paper[0]), 31);
  return 1;
}
