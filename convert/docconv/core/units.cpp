/*
 * Pure lookups and integer conversions from Word property values to output codes, plus an in-place
 * change of a path's extension. The functions keep no state, and values outside a table fall to a
 * default instead of an error. The two shading decoders share the pattern and colour lookups but
 * treat white differently. Both extension functions find where the file name starts and leave the
 * rebuilding to one template.
 */
#include "units.h"

#include <string>
#include <string_view>

#include "win32/codepage.h"

namespace docconv {

// The product is formed in 64 bits so that large lengths do not overflow; the division truncates
// towards zero. 7200 gives 2540.
int32_t ConvUnits254Per720(int32_t length) { return int32_t(int64_t(length) * 254 / 720); }
// 567 twips count as one centimetre, so an inch of 1440 twips gives 2539, not 2540.
int32_t ConvTwipsToHundredthMm(int32_t twips) { return int32_t(int64_t(twips) * 1000 / 567); }

uint32_t ColorIndexToRGB(uint32_t index) {
  // Red is in the low byte: index 2 is blue (0xFF0000) and index 6 is red (0x0000FF).
  static constexpr uint32_t kColours[17] = {0,        0,        0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                            0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                            0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};
  index &= 0xFF;
  return index < 17 ? kColours[index] : 0;
}

uint16_t MapShadingPattern(uint16_t shading) {
  // The top six bits select the pattern; the ten bits below hold two colour indices and play no
  // part here.
  switch (shading >> 10) {
    case 2: case 3: case 37: return 10;
    case 4: case 38: return 20;
    case 5: case 6: return 30;
    case 7: case 43: case 44: return 40;
    case 8: case 46: return 50;
    case 9: case 49: case 51: return 60;
    case 10: case 52: return 70;
    case 11: case 12: return 80;
    case 13: case 57: case 58: return 90;
    case 14: case 15: return 106;
    case 16: case 22: return 105;
    case 17: case 23: return 104;
    case 18: case 19: return 103;
    case 20: case 25: return 101;
    case 21: case 24: return 102;
    default: return 100;
  }
}

void DecodeColorWord(uint16_t shading, uint16_t* code, uint32_t* colour) {
  *code = MapShadingPattern(shading);
  uint32_t fore = shading & 0x1F, back = (shading >> 5) & 0x1F;
  // A nonzero foreground index wins over the background. 0x0C46 holds pattern 3, background 2 and
  // foreground 6, and gives code 10 with red.
  if (fore) {
    *colour = ColorIndexToRGB(fore);
  } else {
    *colour = ColorIndexToRGB(back);
    // White from the background index stays white only without a pattern: 0x0100 gives white,
    // 0x0900 gives 0.
    if (*colour == 0xFFFFFF && (shading >> 10) != 0) *colour = 0;
  }
}

void DecodeColorWord2(uint16_t shading, uint16_t* code, uint32_t* foreground, uint32_t* background) {
  *code = MapShadingPattern(shading);
  uint32_t fore = shading & 0x1F, back = (shading >> 5) & 0x1F;
  *foreground = fore ? ColorIndexToRGB(fore) : 0xFFFFFF;
  *background = back ? ColorIndexToRGB(back) : 0xFFFFFF;
  // A missing background index was set to white just above, so it ends as 0 just like a real white
  // one; the foreground keeps its white.
  if (*background == 0xFFFFFF) *background = 0;
}

uint16_t MapUnderlineKind(uint32_t kind) {
  switch (kind & 0xFF) {
    case 3: return 7;
    case 4: case 5: case 7: case 39: return 4;
    case 6: return 2;
    case 9: return 8;
    case 10: return 10;
    case 11: return 12;
    case 20: case 23: case 55: return 6;
    case 25: return 9;
    case 26: return 11;
    case 27: return 13;
    case 43: return 14;
    default: return 1;
  }
}

uint16_t MapStyleCodeBySize(uint32_t lineType, uint32_t width) {
  uint32_t type = lineType & 0xFF, w = width & 0xFF;
  // These types ignore the width; most others below pick a code by width class, where the limits
  // 6, 8 and 18 belong to the thinner class.
  if (type == 3 || (type >= 10 && type <= 19)) return 7;
  switch (type) {
    case 6: case 7: case 22: return w <= 6 ? 4 : w > 18 ? 6 : 5;
    case 8: return w > 8 ? 9 : 8;
    case 9: return w > 8 ? 11 : 10;
    case 20: case 21: return w > 8 ? 13 : 12;
    case 23: case 24: case 25: return 15;
    default: return w <= 6 ? 1 : w > 18 ? 3 : 2;
  }
}

uint8_t MapFontAlignment(uint16_t alignment) {
  switch (alignment) {
    case 0: return 2;
    case 2: case 3: return 0;
    default: return 1;
  }
}

namespace {

// The extension starts at the last point of the file name (after the last separator).
template <class Char>
size_t ExtensionStart(std::basic_string_view<Char> path, size_t nameStart) {
  // A point before the name belongs to a folder: in C:\a.b\name the name starts at 7 and the point
  // is at 4, so the extension is appended. The plain search also suits Shift-JIS, where a point is
  // not a valid trail byte.
  size_t dot = path.rfind(Char('.'));
  return dot == std::basic_string_view<Char>::npos || dot < nameStart ? path.size() : dot;
}

template <class Char>
bool Replace(Char* path, uint32_t size, std::basic_string_view<Char> extension, size_t nameStart) {
  std::basic_string_view<Char> p(path);
  std::basic_string<Char> rebuilt(p.substr(0, ExtensionStart(p, nameStart)));
  rebuilt.push_back(Char('.'));
  rebuilt.append(extension);
  // The extra unit is the NUL: "a.html" needs a size of 7. The path is not written before this
  // test.
  if (rebuilt.size() + 1 > size) return false;
  std::copy(rebuilt.begin(), rebuilt.end(), path);
  path[rebuilt.size()] = Char(0);
  return true;
}

}  // namespace

bool ReplaceExtensionW(char16_t* path, uint32_t size, const char16_t* extension) {
  std::u16string_view p(path);
  size_t sep = p.find_last_of(u"\\/:");
  return Replace<char16_t>(path, size, extension, sep == std::u16string_view::npos ? 0 : sep + 1);
}

bool ReplaceExtensionA(char* path, uint32_t size, const char* extension) {
  // A trail byte of a double-byte character may look like a separator: scan by characters.
  std::string_view p(path);
  size_t nameStart = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // A pair such as 0x83 0x5C is skipped whole, so its second byte is not taken for a backslash.
    // A lead byte at the very end has no partner and is handled as a single character.
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (p[i] == '\\' || p[i] == '/' || p[i] == ':') nameStart = i + 1;
  }
  return Replace<char>(path, size, extension, nameStart);
}

void SwapInts(int32_t& a, int32_t& b) {
  int32_t t = a;
  a = b;
  b = t;
}

}  // namespace docconv
