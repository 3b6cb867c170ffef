// Expected cell widths from the layer's own rendering: a face drawn at an em of 1024 pixels
// gives each character's advance in 1/1024 em, independently of the text library.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "win32/windows.h"

// The advances (1/1024 em) of the characters of a CP932 text in a face; empty on failure.
inline std::vector<int32_t> PixelAdvances(const char* face, const char* text, LONG weight = FW_NORMAL) {
  std::vector<int32_t> out;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  LOGFONTA lf{};
  lf.lfHeight = -1024;
  lf.lfWeight = weight;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ was = SelectObject(dc, font);
  for (const char* p = text; *p;) {
    const unsigned char b = static_cast<unsigned char>(*p);
    const int n = ((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc)) && p[1] ? 2 : 1;
    SIZE size{};
    if (!GetTextExtentPoint32A(dc, p, n, &size)) {
      out.clear();
      break;
    }
    out.push_back(size.cx);
    p += n;
  }
  SelectObject(dc, was);
  DeleteObject(font);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

// The cell widths of a text at an em size: em × advance / 1024 each, as the store keeps them.
inline std::vector<int32_t> PixelCellWidths(const char* face, const char* text, int32_t em,
                                            LONG weight = FW_NORMAL) {
  std::vector<int32_t> w = PixelAdvances(face, text, weight);
  for (int32_t& x : w) x = int32_t(int64_t(em) * x / 1024);
  return w;
}

inline int32_t PixelTextWidth(const char* face, const char* text, int32_t em, LONG weight = FW_NORMAL) {
  int32_t sum = 0;
  for (int32_t x : PixelCellWidths(face, text, em, weight)) sum += x;
  return sum;
}
