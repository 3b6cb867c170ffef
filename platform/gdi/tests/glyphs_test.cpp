// What the stand-in faces draw at dialog sizes: digits as wide as in the faces the dialogs were
// laid out for, and bold kanji that stay readable at caption size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"

namespace {

HFONT Font(int pixels, int weight, const char* face = "ＭＳ Ｐゴシック") {
  return CreateFontA(-pixels, 0, 0, 0, weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, face);
}

// The ink of one character drawn black on white at (1, 1): rows of '#' and '.'.
std::vector<std::string> Ink(const char* ch, int pixels, int weight) {
  const int w = pixels * 2, h = pixels * 2;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = Font(pixels, weight);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 1, 1, ch, static_cast<int>(strlen(ch)));
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x, y) == RGB(0, 0, 0)) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

int Advance(const char* text, int pixels, int weight, const char* face = "ＭＳ Ｐゴシック") {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = Font(pixels, weight, face);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &s);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return s.cx;
}

TEST(Glyphs, DigitsOfTheProportionalFacesAreHalfTheEm) {
  // Number fields are sized for digits of half the em ("30" in a field that holds two).
  for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック"})
    for (int pixels : {12, 16}) {
      EXPECT_EQ(Advance("0123456789", pixels, FW_NORMAL, face), 5 * pixels) << face << " " << pixels;
      EXPECT_EQ(Advance("0", pixels, FW_NORMAL, face), pixels / 2) << face << " " << pixels;
    }
  // Letters stay proportional.
  EXPECT_GT(Advance("W", 12, FW_NORMAL), Advance("i", 12, FW_NORMAL));
  // The digits are drawn, and within their advance.
  const auto zero = Ink("0", 12, FW_NORMAL);
  int ink = 0, right = 0;
  for (const std::string& row : zero)
    for (size_t x = 0; x < row.size(); ++x)
      if (row[x] == '#') ++ink, right = std::max(right, static_cast<int>(x));
  EXPECT_GT(ink, 10);
  EXPECT_LE(right, 1 + 6);
}

TEST(Glyphs, SmallBoldKanjiKeepTheirGapsAndStandOneStrikeWider) {
  int plainAll = 0, boldAll = 0;
  for (const char* ch : {"情", "報", "設", "新", "規", "三", "川"}) {
    const auto plain = Ink(ch, 12, FW_NORMAL), bold = Ink(ch, 12, FW_BOLD);
    int plainInk = 0, boldInk = 0;
    for (size_t y = 0; y < plain.size(); ++y)
      for (size_t x = 0; x < plain[y].size(); ++x) {
        const bool p = plain[y][x] == '#', b = bold[y][x] == '#';
        plainInk += p, boldInk += b;
        EXPECT_TRUE(!p || b) << ch << ": bold loses the stroke at " << x << "," << y;
        // Bold grows along the line only: the gaps between horizontal strokes stay open...
        const bool left = x > 0 && plain[y][x - 1] == '#';
        EXPECT_TRUE(!b || p || left) << ch << ": bold ink where no stroke was, at " << x << "," << y;
        // ...and so do the one-pixel gaps between vertical strokes.
        if (!p && left && x + 1 < plain[y].size() && plain[y][x + 1] == '#') {
          EXPECT_FALSE(b) << ch << ": a one-pixel gap closed at " << x << "," << y;
        }
      }
    EXPECT_GT(boldInk, plainInk) << ch << " is not bolder";
    plainAll += plainInk, boldAll += boldInk;
    EXPECT_EQ(Advance(ch, 12, FW_BOLD), Advance(ch, 12, FW_NORMAL) + 1) << ch;
  }
  EXPECT_GT(boldAll, plainAll + plainAll / 4);  // clearly heavier as a whole
  // Large bold thickens the outline instead, in both directions.
  EXPECT_GT(Advance("情", 24, FW_BOLD), Advance("情", 24, FW_NORMAL));
}

}  // namespace
