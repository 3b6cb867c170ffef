// Text turned by a font's escapement, and the vertical forms of characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gdi/gdi.h"
#include "pel/canvas.h"

namespace {

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Ink InkOf(const pel::testing::Canvas& c) {
  Ink k;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (GetPixel(c.dc, x, y) != RGB(255, 255, 255)) {
        ++k.count;
        k.left = std::min(k.left, x), k.right = std::max(k.right, x);
        k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
      }
  return k;
}

HFONT MakeFont(int escapement, const char* face = "MS Gothic", int height = -40) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  strcpy(lf.lfFaceName, face);
  return CreateFontIndirectA(&lf);
}

// Draws `text` at (100, 100) with the font and alignment; returns the ink.
Ink Draw(HFONT font, UINT align, const std::u16string& text, SIZE* extent = nullptr) {
  pel::testing::Canvas c(200, 200);
  HGDIOBJ old = SelectObject(c.dc, font);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextAlign(c.dc, align);
  EXPECT_TRUE(TextOutW(c.dc, 100, 100, text.data(), int(text.size())));
  if (extent) {
    EXPECT_TRUE(GetTextExtentPoint32W(c.dc, text.data(), int(text.size()), extent));
  }
  SelectObject(c.dc, old);
  return InkOf(c);
}

// Counter-clockwise as the screen shows it: at 900 the baseline runs up and the glyph's top
// faces left, at 2700 the baseline runs down and the top faces right; the cell hangs from the
// reference point on the glyph's "down" side, the ink stands on the baseline's "up" side.
TEST(RotatedText, EscapementTurnsTheGlyphsAboutTheReferencePoint) {
  struct Case {
    int escapement;
    UINT align;
    bool right, below;  // which side of (100, 100) the ink lies on
  };
  const Case cases[] = {
      {900, TA_TOP | TA_LEFT, true, false},
      {2700, TA_BASELINE | TA_LEFT, true, true},
      {2700, TA_TOP | TA_LEFT, false, true},
      {900, TA_BASELINE | TA_LEFT, false, false},
  };
  HFONT plain = MakeFont(0);
  SIZE upright{};
  const Ink flat = Draw(plain, TA_TOP | TA_LEFT, u"A", &upright);
  EXPECT_GT(flat.Height(), flat.Width());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.escapement);
    HFONT font = MakeFont(k.escapement);
    SIZE extent{};
    const Ink ink = Draw(font, k.align, u"AAA", &extent);
    // Three letters along a vertical baseline: taller than wide, and the extent unturned.
    EXPECT_GT(ink.Height(), ink.Width() * 2);
    EXPECT_GT(extent.cx, extent.cy);
    EXPECT_TRUE(k.right ? ink.left >= 99 : ink.right <= 100) << ink.left << ".." << ink.right;
    EXPECT_TRUE(k.below ? ink.top >= 99 : ink.bottom <= 100) << ink.top << ".." << ink.bottom;
    // One letter turned is as wide as the upright one is tall.
    const Ink one = Draw(font, k.align, u"A");
    EXPECT_NEAR(one.Width(), flat.Height(), 1);
    EXPECT_NEAR(one.Height(), flat.Width(), 1);
    DeleteObject(font);
  }
  // No escapement draws what the CP932 call draws.
  pel::testing::Canvas a(200, 200);
  SelectObject(a.dc, plain);
  SetBkMode(a.dc, TRANSPARENT);
  TextOutA(a.dc, 100, 100, "A", 1);
  const Ink narrow = InkOf(a);
  EXPECT_EQ(narrow.left, flat.left);
  EXPECT_EQ(narrow.top, flat.top);
  EXPECT_EQ(narrow.count, flat.count);
  EXPECT_GE(flat.left, 99);
  EXPECT_GE(flat.top, 99);
  DeleteObject(plain);
}

// A turned run's underline and opaque background turn with it.
TEST(RotatedText, BackgroundAndUnderlineTurnWithTheText) {
  LOGFONTA lf{};
  lf.lfHeight = -20;
  lf.lfEscapement = 2700;
  lf.lfUnderline = TRUE;
  strcpy(lf.lfFaceName, "MS Gothic");
  HFONT font = CreateFontIndirectA(&lf);
  pel::testing::Canvas c(200, 200);
  SelectObject(c.dc, font);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(255, 0, 0));
  SetTextAlign(c.dc, TA_TOP | TA_LEFT);
  SIZE extent{};
  GetTextExtentPoint32W(c.dc, u"ABCD", 4, &extent);
  TextOutW(c.dc, 100, 50, u"ABCD", 4);
  // The red cell runs down from the reference point and hangs to its left.
  int red = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetPixel(c.dc, x, y) == RGB(255, 0, 0)) {
        ++red;
        EXPECT_LE(x, 100);
        EXPECT_GE(y, 50);
        EXPECT_LE(y, 50 + extent.cx);
      }
  EXPECT_GT(red, extent.cx * extent.cy / 2);
  // The underline: a black column left of the glyphs, the whole run long.
  const Ink ink = InkOf(c);
  EXPECT_GE(ink.Height(), extent.cx - 2);
  DeleteObject(font);
}

// IPA Gothic has no vertical presentation forms in its map but vertical alternates: a
// vertical bracket (or an "@" face's bracket) is drawn as the alternate, not as the
// horizontal one and not blank.
TEST(RotatedText, VerticalFormsDrawTheFontsVerticalAlternates) {
  HFONT plain = MakeFont(0), vertical = MakeFont(0, "@MS Gothic");
  const Ink bracket = Draw(plain, TA_TOP | TA_LEFT, u"\u300C");
  const Ink form = Draw(plain, TA_TOP | TA_LEFT, u"\uFE41");
  const Ink atFace = Draw(vertical, TA_TOP | TA_LEFT, u"\u300C");
  ASSERT_GT(bracket.count, 10);
  // The horizontal bracket's long stroke stands, the vertical one's lies.
  EXPECT_GT(bracket.Height(), bracket.Width());
  EXPECT_GT(form.Width(), form.Height());
  EXPECT_EQ(form.left, atFace.left);
  EXPECT_EQ(form.count, atFace.count);
  // The long vowel mark and the wave dash turn from rows into columns.
  for (const char16_t* s : {u"\u30FC", u"\u301C"}) {
    const Ink row = Draw(plain, TA_TOP | TA_LEFT, s);
    const Ink column = Draw(vertical, TA_TOP | TA_LEFT, s);
    EXPECT_GT(row.Width(), row.Height() * 2) << int(s[0]);
    EXPECT_GT(column.Height(), column.Width() * 2) << int(s[0]);
  }
  // Kanji have no alternate: the "@" face draws them as they are.
  const Ink kanji = Draw(plain, TA_TOP | TA_LEFT, u"\u65E5");
  const Ink kanjiAt = Draw(vertical, TA_TOP | TA_LEFT, u"\u65E5");
  EXPECT_EQ(kanji.count, kanjiAt.count);
  EXPECT_EQ(kanji.left, kanjiAt.left);
  // The advance of an alternate is its character's.
  SIZE a{}, b{};
  pel::testing::Canvas c(10, 10);
  SelectObject(c.dc, plain);
  GetTextExtentPoint32W(c.dc, u"\u300C", 1, &a);
  SelectObject(c.dc, vertical);
  GetTextExtentPoint32W(c.dc, u"\u300C", 1, &b);
  EXPECT_EQ(a.cx, b.cx);
  DeleteObject(plain);
  DeleteObject(vertical);
}

// The UTF-16 calls draw what the CP932 ones draw, advances included (one per UTF-16 unit; a
// surrogate pair moves by the sum of its two), and measure the same.
TEST(RotatedText, WideTextDrawsAsTheCodePageText) {
  HFONT font = MakeFont(0, "MS Gothic", -20);
  pel::testing::Canvas a(200, 40), w(200, 40);
  for (HDC dc : {a.dc, w.dc}) {
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  const INT dx[] = {40, 40, 40}, byteDx[] = {40, 0, 40, 40};  // 日 is two bytes
  ExtTextOutA(a.dc, 5, 5, 0, nullptr, "A\x93\xfa" "B", 4, byteDx);
  ExtTextOutW(w.dc, 5, 5, 0, nullptr, u"A\u65e5B", 3, dx);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(GetPixel(a.dc, x, y), GetPixel(w.dc, x, y)) << x << "," << y;
  SIZE sa{}, sw{};
  GetTextExtentPoint32A(a.dc, "A\x93\xfa" "B", 4, &sa);
  GetTextExtentPoint32W(w.dc, u"A\u65e5B", 3, &sw);
  EXPECT_EQ(sa.cx, sw.cx);
  EXPECT_EQ(sa.cy, sw.cy);
  // A character beyond the 16-bit range takes the two advances of its pair.
  pel::testing::Canvas p(200, 40);
  SelectObject(p.dc, font);
  const INT pairDx[] = {30, 10, 40};
  EXPECT_TRUE(ExtTextOutW(p.dc, 5, 5, 0, nullptr, u"\U00020B9FA", 3, pairDx));
  int right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetPixel(p.dc, x, y) == 0) right = std::max(right, x);
  EXPECT_GE(right, 5 + 40);  // the "A" after it stands at 40
  EXPECT_LT(right, 5 + 40 + 20);
  EXPECT_FALSE(ExtTextOutW(p.dc, 0, 0, 0, nullptr, nullptr, 2, nullptr));
  DeleteObject(font);
}

}  // namespace
