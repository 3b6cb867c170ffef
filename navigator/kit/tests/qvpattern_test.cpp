// Pattern bits, the hatching patterns built on them, and the stored gradation table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qvkit/qvgradtable.h"
#include "qvkit/qvpattern.h"
#include "qvkit/qvprofile.h"

namespace {

// The text of a side-8 pattern from its eight row bytes.
std::string Text8(const BYTE (&rows)[8]) {
  // Four bytes hold the two hex digits and the terminator. Eight rows with a comma before all but
  // the first give 8 * 2 + 7 = 23 characters.
  std::string s;
  char hex[4];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", rows[i]);
    if (i) s.push_back(',');
    s.append(hex);
  }
  return s;
}

// Each row is the two-digit text repeated side / 8 times. Filled(16, "a5") gives 16 rows of "a5a5"
// joined by 15 commas, 79 characters.
std::string Filled(int side, const char* row) {
  std::string s;
  for (int i = 0; i < side; ++i) {
    if (i) s.push_back(',');
    for (int b = 0; b < side / 8; ++b) s.append(row);
  }
  return s;
}

TEST(PatternBits, CheckTextKnowsTheFourForms) {
  // CheckText answers with the side of the form it recognises and with 0 for a refusal.
  EXPECT_EQ(Filled(8, "FF").size(), 23u);
  EXPECT_EQ(CQvPatternBits::CheckText(Filled(8, "FF").c_str()), 8);
  EXPECT_EQ(CQvPatternBits::CheckText(Filled(16, "a5").c_str()), 16);  // lower case
  EXPECT_EQ(CQvPatternBits::CheckText(Filled(24, "0f").c_str()), 24);
  EXPECT_EQ(CQvPatternBits::CheckText(Filled(32, "C3").c_str()), 32);
  std::string semi = Filled(8, "FF");
  // Index 2 is the first separator. The length stays 23, so the refusal can only come from the
  // character itself.
  semi[2] = ';';
  EXPECT_EQ(CQvPatternBits::CheckText(semi.c_str()), 0);
  EXPECT_EQ(CQvPatternBits::CheckText((Filled(8, "FF") + ",").c_str()), 0);  // 24 characters
  std::string bad = Filled(16, "FF");
  // Index 5 is the first digit of the second row: four digits and a comma come before it.
  bad[5] = 'G';
  EXPECT_EQ(CQvPatternBits::CheckText(bad.c_str()), 0);
  bad = Filled(8, "FF");
  bad[1] = ',';  // a comma inside a row
  EXPECT_EQ(CQvPatternBits::CheckText(bad.c_str()), 0);
  EXPECT_EQ(CQvPatternBits::CheckText(nullptr), 0);
  EXPECT_EQ(CQvPatternBits::CheckText(""), 0);
}

TEST(PatternBits, TextGivesTheDiagonal) {
  // One byte a row, top row first, with 0x80 as the leftmost pixel. Row y therefore sets only
  // pixel x == y.
  const BYTE rows[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  CQvPatternBits p;
  ASSERT_EQ(p.SetFromText(Text8(rows).c_str(), 8), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.GetPixel(x, y), x == y ? 1 : 0) << x << "," << y;
  BYTE back[8];
  EXPECT_EQ(p.GetBits(back, 4), 0);  // too small: nothing copied
  EXPECT_EQ(p.GetBits(back, 8), 8);
  EXPECT_EQ(std::memcmp(back, rows, 8), 0);
  // Too short to hold eight rows: refused, never read past its end.
  EXPECT_EQ(p.SetFromText("FF,FF", 8), 0);
  EXPECT_EQ(p.SetFromText(nullptr, 8), 0);
  EXPECT_EQ(CQvPatternBits::HexPairToByte("a5"), 0xA5);
  EXPECT_EQ(CQvPatternBits::HexPairToByte("0F"), 0x0F);
}

TEST(PatternBits, PixelsRotateInvertAndClear) {
  CQvPatternBits p;
  EXPECT_EQ(p.SetPixel(0, 0, 1), 0);  // no side yet
  p.Create(8, 0);
  EXPECT_EQ(p.GetPixel(0, 0), 0);  // no bits read as clear
  EXPECT_EQ(p.SetPixel(8, 0, 1), 0);
  EXPECT_EQ(p.SetPixel(-1, 0, 1), 0);
  EXPECT_EQ(p.SetPixel(0, 0, 1), 1);
  // One set corner shows the direction: (0, 0) moves to (7, 0), a clockwise quarter turn. The
  // other direction would put it at (0, 7).
  EXPECT_EQ(p.Rotate(), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.GetPixel(x, y), x == 7 && y == 0 ? 1 : 0);
  CQvPatternBits fresh;
  fresh.Create(8, 0);
  EXPECT_EQ(fresh.IsAllSet(), 0);
  // Missing bits count as clear here too, so inverting a pattern that has a side but no buffer
  // yields a fully set one.
  EXPECT_EQ(fresh.Invert(), 1);
  EXPECT_EQ(fresh.IsAllSet(), 1);
  // Clear gives up the buffer but keeps the side. Reset below drops the side as well, after which
  // Clear and Invert both answer 0.
  EXPECT_EQ(fresh.Clear(), 1);
  EXPECT_EQ(fresh.GetSize(), 8);
  EXPECT_EQ(fresh.GetBitsBuffer(), nullptr);
  EXPECT_EQ(fresh.IsAllClear(), 0);  // no bits
  fresh.Reset();
  EXPECT_EQ(fresh.Clear(), 0);
  EXPECT_EQ(fresh.Invert(), 0);
  EXPECT_EQ(fresh.Create(12, 1), 0);  // not a pattern side
}

TEST(PatternBits, ResizeRepeatsAndShrinksBack) {
  CQvPatternBits p;
  p.Create(8, 0);
  p.SetPixel(1, 1, 1);
  // Doubling the side turns each source pixel into a 2 x 2 block, so (1, 1) covers 2 to 3 both
  // ways. Going back to 8 must restore the single pixel.
  ASSERT_EQ(p.Resize(16), 1);
  EXPECT_EQ(p.GetSize(), 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(p.GetPixel(x, y), x >= 2 && x <= 3 && y >= 2 && y <= 3 ? 1 : 0);
  ASSERT_EQ(p.Resize(8), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.GetPixel(x, y), x == 1 && y == 1 ? 1 : 0);
  // 24 to 16: every set source pixel still shows in the smaller one.
  CQvPatternBits q;
  q.Create(24, 0);
  q.SetPixel(23, 23, 1);
  // The ratio is 1.5, so target pixel 15 covers source 22.5 to 24. Sampling only at 15 * 24 / 16,
  // rounded down to 22, would lose source pixel 23.
  ASSERT_EQ(q.Resize(16), 1);
  EXPECT_EQ(q.GetPixel(15, 15), 1);
  CQvPatternBits none;
  none.Create(8, 0);
  EXPECT_EQ(none.Resize(32), 1);
  EXPECT_EQ(none.GetSize(), 32);
  CQvPatternBits zero;
  EXPECT_EQ(zero.Resize(8), 0);
}

TEST(PatternBits, LinesTouchTheirPixels) {
  CQvPatternBits p;
  p.Create(8, 0);
  POINT pts[4] = {};
  // The result counts the pixels on the line, not the points stored: the array takes 4, yet the
  // answer is 8.
  EXPECT_EQ(p.DrawLine({0, 0}, {7, 7}, 1, pts, 4), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.GetPixel(i, i), 1);
  EXPECT_EQ(pts[0].x, 0);
  EXPECT_EQ(pts[3].x, 3);  // scanned top to bottom
  EXPECT_EQ(p.DrawLine({0, 3}, {7, 3}, 1, nullptr, 0), 8);
  EXPECT_EQ(p.GetPixel(5, 3), 1);
  // Drawn from right to left with value 0, the same row is cleared. That also removes (3, 3) from
  // the diagonal, while (2, 2) above it stays.
  EXPECT_EQ(p.DrawLine({7, 3}, {0, 3}, 0, nullptr, 0), 8);
  EXPECT_EQ(p.GetPixel(5, 3), 0);
  EXPECT_EQ(p.GetPixel(3, 3), 0);
  EXPECT_EQ(p.GetPixel(2, 2), 1);
  EXPECT_EQ(p.DrawLine({2, 5}, {2, 5}, 1, nullptr, 0), 1);  // a point
  CQvPatternBits none;
  EXPECT_EQ(none.DrawLine({0, 0}, {3, 3}, 1, nullptr, 0), 0);
}

TEST(PatternBits, HatchStylesBecomePatterns) {
  CQvPatternBits p;
  p.Create(16, 0);
  EXPECT_EQ(p.Generate(0), 0);
  EXPECT_EQ(p.Generate(91), 0);
  EXPECT_EQ(p.GetSize(), 16);  // unchanged
  EXPECT_EQ(p.GetBitsBuffer(), nullptr);
  ASSERT_EQ(p.Generate(2), 1);  // the solid hatch: every pixel a hatch pixel
  // Generate replaces the former side of 16 with 8. It still needs a side beforehand, as the
  // refusal on the empty pattern at the end shows.
  EXPECT_EQ(p.GetSize(), 8);
  EXPECT_EQ(p.IsAllSet(), 1);
  int differing = 0;
  for (int style = 3; style <= 90; ++style) {
    ASSERT_EQ(p.Generate(style), 1) << style;
    // Flat results are tolerated for single styles, so the 88 styles are judged by a total.
    if (!p.IsAllSet() && !p.IsAllClear()) ++differing;
  }
  EXPECT_GT(differing, 60);  // real hatches, not flat fills
  CQvPatternBits none;
  EXPECT_EQ(none.Generate(5), 0);
}

TEST(PatternBits, DrawTilesTheRectangle) {
  CQvPatternBits p;
  p.Create(8, 0);
  p.SetPixel(0, 0, 1);
  PKImageRecord record{};
  record.width = 20;
  record.height = 20;
  record.bitsPerPixel = 24;
  record.initial = 0x00FF00;
  PKCTX ctx = PK_CreateImageContext(&record);
  ASSERT_NE(ctx, nullptr);
  // The rectangle is 15 pixels wide and high, not a multiple of 8. Tiles start at 2 and 10, and
  // the second one is cut off. The green ground shows which pixels were left alone.
  p.Draw(ctx, RECT{2, 2, 17, 17}, 0x0000FF, 0xFFFFFF);
  // The image outlives its context, so pixels can be read after this call and the image needs its
  // own release.
  PK_DestroyContext(ctx);
  EXPECT_EQ(PK_GetImagePixel(record.image, 2, 2), 0x0000FFu);   // the origin at the corner
  EXPECT_EQ(PK_GetImagePixel(record.image, 10, 10), 0x0000FFu);  // tiled
  EXPECT_EQ(PK_GetImagePixel(record.image, 3, 2), 0xFFFFFFu);
  EXPECT_EQ(PK_GetImagePixel(record.image, 16, 16), 0xFFFFFFu);
  EXPECT_EQ(PK_GetImagePixel(record.image, 17, 17), 0x00FF00u);  // right and bottom excluded
  EXPECT_EQ(PK_GetImagePixel(record.image, 1, 1), 0x00FF00u);
  PK_FreeImage(record.image);
}

// ---- hatching patterns

TEST(HatchingPattern, TextsScaleToTheirSlotAndPack) {
  const BYTE rows[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  std::string t8 = Text8(rows);
  CxplHatchingPattern p(t8.c_str(), t8.c_str(), nullptr, Filled(32, "F0").c_str());
  EXPECT_EQ(p.GetBits(16)->GetSize(), 16);
  EXPECT_EQ(p.GetBits(16)->GetPixel(1, 1), 1);  // the 8 x 8 text scaled up
  EXPECT_EQ(p.GetBits(16)->GetPixel(2, 2), 0);
  EXPECT_EQ(p.GetBits(24)->GetBitsBuffer(), nullptr);
  EXPECT_EQ(p.GetBits(12), nullptr);
  BYTE record[kQvPackedPatternSize];
  std::memset(record, 0xEE, sizeof record);
  p.Pack(record);
  // The first byte flags the sides that have bits: 1 for side 8, 2 for 16, 4 for 24 and 8 for 32,
  // here 1 + 2 + 8. The bits follow at fixed offsets whether present or not: 8 bytes from 1, 32
  // from 9, 72 from 41 and 128 from 113.
  EXPECT_EQ(record[0], 0x0B);  // 8, 16 and 32; bit 2 clear
  EXPECT_EQ(record[1], 0x80);
  EXPECT_EQ(record[41], 0xEE);  // the 24-pixel bytes are not written
  EXPECT_EQ(record[113], 0xF0);
  CxplHatchingPattern back(record);
  EXPECT_EQ(back.GetBits(24)->GetSize(), 24);
  EXPECT_EQ(back.GetBits(24)->GetBitsBuffer(), nullptr);
  // Each 0xF0 byte sets its left four pixels, so x = 3 is the last set one and x = 4 the first
  // clear one.
  EXPECT_EQ(back.GetBits(32)->GetPixel(3, 31), 1);
  EXPECT_EQ(back.GetBits(32)->GetPixel(4, 31), 0);
  // An invalid text changes nothing; an empty one frees the bits.
  EXPECT_EQ(back.SetText(8, "XYZ"), 0);
  EXPECT_EQ(back.GetBits(8)->GetPixel(0, 0), 1);
  EXPECT_EQ(back.SetText(8, ""), 1);
  EXPECT_EQ(back.GetBits(8)->GetBitsBuffer(), nullptr);
  EXPECT_EQ(back.GetBits(8)->GetSize(), 8);
}

TEST(HatchingPattern, TableCopiesItsPatterns) {
  CxplHatchingPatternTable a;
  a.Add(Filled(8, "AA").c_str(), nullptr, nullptr, nullptr);
  a.Add(nullptr, Filled(16, "55").c_str(), nullptr, nullptr);
  CxplHatchingPatternTable b;
  b.Add(nullptr, nullptr, nullptr, nullptr);
  // Assign drops the entry b already had and makes its own pattern objects, hence the differing
  // pointers below.
  b.Assign(a);
  ASSERT_EQ(b.GetCount(), 2);
  EXPECT_EQ(b.GetAt(0)->GetBits(8)->GetPixel(0, 0), 1);
  // 0x55 starts with a clear bit, so pixel 1 is the first set one, whereas 0xAA above starts with
  // a set bit.
  EXPECT_EQ(b.GetAt(1)->GetBits(16)->GetPixel(1, 0), 1);
  EXPECT_NE(b.GetAt(0), a.GetAt(0));
  EXPECT_EQ(b.GetAt(2), nullptr);
  EXPECT_EQ(b.GetAt(-1), nullptr);
}

// ---- gradation table

TEST(GradationTable, SettersKeepTheirRanges) {
  // Values out of range fall back to a default and are not clamped: 101 becomes 50, not 100.
  CxplGradation g(6, 101, -1, 360);
  EXPECT_EQ(g.GetType(), 1);
  EXPECT_EQ(g.GetPointX(), 50);
  EXPECT_EQ(g.GetPointY(), 50);
  EXPECT_EQ(g.GetAngle(), 0);
  CxplGradation a(2, 10, 20, 30), b(2, 10, 20, 40), c(1, 10, 20, 30), d(1, 10, 20, 40);
  EXPECT_TRUE(a.IsEqual(b));  // type 2 has no angle
  EXPECT_FALSE(c.IsEqual(d));
  CxplGradationTable t;
  t.AddNew(1, 10, 20, 40);
  t.Add(a);
  // The search goes by IsEqual: b matches the stored a despite its angle of 40, while c fails
  // against the type 1 entry because 30 differs from 40.
  EXPECT_EQ(t.IndexOf(b), 1);
  EXPECT_EQ(t.IndexOf(c), -1);
  t.RemoveAt(5);
  EXPECT_EQ(t.GetCount(), 2);
  t.RemoveAt(0);
  EXPECT_EQ(t.GetAt(0)->GetType(), 2);
}

TEST(GradationTable, StoredValuesAreCheckedOnLoad) {
  {
    // The inner block ends the raw profile's life before the table loads the same key.
    CQvProfile raw;
    raw.Open("COMMON\\GradLoad");
    ASSERT_TRUE(raw.IsOpen());
    raw.WriteInt(nullptr, "Count", 2);
    // Types are stored one lower than they are held, so 4 loads as 5. Sections are numbered from
    // 1.
    raw.WriteInt("Gradation1", "Type", 4);
    raw.WriteInt("Gradation1", "PointX", 150);
    raw.WriteInt("Gradation1", "PointY", 20);
    raw.WriteInt("Gradation1", "Angle", 400);
    raw.WriteInt("Gradation2", "PointX", 5);  // no type: type 2
  }
  CxplGradationTable t;
  ASSERT_EQ(t.Load("GradLoad"), 1);
  ASSERT_EQ(t.GetCount(), 2);
  EXPECT_EQ(t.GetAt(0)->GetType(), 5);
  EXPECT_EQ(t.GetAt(0)->GetPointX(), 50);
  EXPECT_EQ(t.GetAt(0)->GetPointY(), 20);
  EXPECT_EQ(t.GetAt(0)->GetAngle(), 0);
  EXPECT_EQ(t.GetAt(1)->GetType(), 2);
  EXPECT_EQ(t.GetAt(1)->GetPointX(), 5);
  // A missing coordinate loads as 0, unlike the stored 150 above, which is out of range and
  // becomes 50.
  EXPECT_EQ(t.GetAt(1)->GetPointY(), 0);
  {
    CQvProfile raw;
    raw.Open("COMMON\\GradBad");
    raw.WriteInt(nullptr, "Count", -3);
  }
  // A negative count is refused before the table's present entries are touched.
  EXPECT_EQ(t.Load("GradBad"), 0);
  EXPECT_EQ(t.GetCount(), 2);  // unchanged
}

TEST(GradationTable, SavingFewerEntriesDropsTheOldSections) {
  CxplGradationTable five;
  for (int i = 0; i < 5; ++i) five.AddNew(1 + i, i, 2 * i, 10 * i);
  ASSERT_EQ(five.Save("GradSave"), 1);
  CxplGradationTable three;
  three.AddNew(3, 1, 2, 3);
  three.AddNew(4, 4, 5, 6);
  three.AddNew(5, 7, 8, 9);
  // Saving over the same name must also remove Gradation4 and Gradation5, left by the longer
  // table.
  ASSERT_EQ(three.Save("GradSave"), 1);
  CQvProfile raw;
  raw.Open("COMMON\\GradSave");
  ASSERT_TRUE(raw.IsOpen());
  int count = 0;
  raw.GetInt(nullptr, "Count", &count, 0);
  EXPECT_EQ(count, 3);
  int type = -1;
  EXPECT_NE(raw.GetInt("Gradation3", "Type", &type, -1), 0);
  // The third entry has type 5, stored as 4. The default of -1 cannot be mistaken for it.
  EXPECT_EQ(type, 4);
  char name[32];
  std::vector<std::string> sections;
  for (DWORD i = 0; raw.EnumSubKey(raw.Key(), i, name, sizeof name); ++i) sections.push_back(name);
  EXPECT_EQ(sections, (std::vector<std::string>{"Gradation1", "Gradation2", "Gradation3"}));
  CxplGradationTable back;
  ASSERT_EQ(back.Load("GradSave"), 1);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_TRUE(back.GetAt(2)->IsEqual(*three.GetAt(2)));
  EXPECT_EQ(back.GetAt(0)->GetAngle(), 3);
}

}  // namespace
