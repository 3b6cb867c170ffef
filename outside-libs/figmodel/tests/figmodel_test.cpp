// The figure model: its ordinals, its documents and pages, and its geometry services.
#include "figmodel/figmodel.h"

#include <gtest/gtest.h>

#include <vector>

#include "figmodel/records.h"
#include "win32/windows.h"

namespace {

// Looks each ordinal up in the loaded library and compares it with the address of the linked
// function, so a wrong number or a swapped entry shows up.
TEST(FigModelExports, OrdinalsResolveToTheFunctions) {
  HMODULE lib = LoadLibraryA("figmodel.dll");
  ASSERT_NE(lib, nullptr);
  struct {
    WORD ordinal;
    FARPROC proc;
  } expected[] = {
      {11, reinterpret_cast<FARPROC>(&FigModelInit)},           {12, reinterpret_cast<FARPROC>(&FigModelEnd)},
      {20, reinterpret_cast<FARPROC>(&FigModelOpenPage)},       {21, reinterpret_cast<FARPROC>(&FigModelClosePage)},
      {23, reinterpret_cast<FARPROC>(&FigModelPageInfo)},       {35, reinterpret_cast<FARPROC>(&FigModelAddObject)},
      {56, reinterpret_cast<FARPROC>(&FigModelRecordLength)},   {63, reinterpret_cast<FARPROC>(&FigModelFlattenEllipse)},
      {92, reinterpret_cast<FARPROC>(&FigModelCurvePoints)},    {121, reinterpret_cast<FARPROC>(&FigModelSine)},
      {122, reinterpret_cast<FARPROC>(&FigModelCosine)},        {126, reinterpret_cast<FARPROC>(&FigModelLength)},
      {127, reinterpret_cast<FARPROC>(&FigModelDirection)},
  };
  // MAKEINTRESOURCEA passes the ordinal in place of a name pointer, which makes GetProcAddress
  // search by number.
  for (const auto& e : expected) EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(e.ordinal)), e.proc) << e.ordinal;
  FreeLibrary(lib);
}

TEST(FigModelGeometry, SineCosineDirectionAndLength) {
  // 23040 and -5760 check the wrap at both ends of the turn. 1920 is 30 degrees: 0.5 * 16384 =
  // 8192, and 0.8660 * 16384 rounds to 14189.
  struct {
    int16_t angle;
    int16_t sine, cosine;
  } cases[] = {{0, 0, 16384}, {5760, 16384, 0}, {11520, 0, -16384}, {17280, -16384, 0}, {23040, 0, 16384},
               {-5760, -16384, 0}, {1920, 8192, 14189}};
  for (const auto& c : cases) {
    EXPECT_EQ(FigModelSine(c.angle), c.sine) << c.angle;
    EXPECT_EQ(FigModelCosine(c.angle), c.cosine) << c.angle;
  }
  int32_t o[2] = {0, 0}, right[2] = {10, 0}, up[2] = {0, -10}, left[2] = {-10, 0}, down[2] = {0, 10};
  EXPECT_EQ(FigModelDirection(o, right), 0);
  EXPECT_EQ(FigModelDirection(o, down), 5760);  // y grows down the page, as the arcs' angles do
  EXPECT_EQ(FigModelDirection(o, left), 11520);
  EXPECT_EQ(FigModelDirection(o, up), 17280);
  EXPECT_EQ(FigModelDirection(o, o), 0);
  EXPECT_EQ(FigModelLength(3, 4), 5);
  EXPECT_EQ(FigModelLength(0, 0), 0);
}

// The rotation at 32 stays 0 until a test sets it. The buffer is longer than the stored length of
// 34, which is what an ellipse with a zero attribute word needs.
std::vector<uint8_t> Ellipse(int32_t cx, int32_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end) {
  std::vector<uint8_t> r(42, 0);
  figrec::Put16(&r[2], figrec::kTypeBase + figrec::kEllipse);
  figrec::Put16(&r[4], 34);
  figrec::Put32(&r[16], static_cast<uint32_t>(cx));
  figrec::Put32(&r[20], static_cast<uint32_t>(cy));
  figrec::Put16(&r[24], static_cast<uint16_t>(rx));
  figrec::Put16(&r[26], static_cast<uint16_t>(ry));
  figrec::Put16(&r[28], static_cast<uint16_t>(start));
  figrec::Put16(&r[30], static_cast<uint16_t>(end));
  return r;
}

TEST(FigModelFlatten, WholeEllipseIsClosedAndBoundedArcIsPartial) {
  std::vector<uint8_t> out(46408);
  auto whole = Ellipse(100, 200, 50, 20, 0, 23040);
  // A capacity of 46388 leaves room for (46388 - 4) / 8 - 2 = 5796 points, so here the result is
  // limited by the point constant and not by the buffer.
  int32_t n = FigModelFlattenEllipse(1, whole.data(), out.data(), 40, 46388);
  ASSERT_EQ(n, FIGMODEL_ELLIPSE_POINTS + 1);
  EXPECT_EQ(static_cast<int32_t>(figrec::U32(out.data())), n);
  // Angle 0 lies along +x: 100 + 50 = 150, at the height of the centre.
  EXPECT_EQ(figrec::I32(&out[4]), 150);
  EXPECT_EQ(figrec::I32(&out[8]), 200);
  EXPECT_EQ(figrec::I32(&out[4 + 8 * (n - 1)]), 150);  // closed
  EXPECT_EQ(figrec::I32(&out[8 + 8 * (n - 1)]), 200);
  // Points stay within centre plus or minus radius on each axis, which holds because this ellipse
  // is not rotated.
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_LE(std::abs(figrec::I32(&out[4 + 8 * i]) - 100), 50);
    EXPECT_LE(std::abs(figrec::I32(&out[8 + 8 * i]) - 200), 20);
  }
  // A quarter arc from 0 to 90 degrees ends below the centre (y grows down the page).
  auto quarter = Ellipse(0, 0, 100, 100, 0, 5760);
  n = FigModelFlattenEllipse(1, quarter.data(), out.data(), 40, 46388);
  // A quarter of the full turn gets 90 steps and so 91 points.
  EXPECT_EQ(n, FIGMODEL_ELLIPSE_POINTS / 4 + 1);
  EXPECT_EQ(figrec::I32(&out[4 + 8 * (n - 1)]), 0);
  EXPECT_EQ(figrec::I32(&out[8 + 8 * (n - 1)]), 100);
  // Turned by a quarter (5760), the start moves from +x to +y.
  figrec::Put16(&quarter[32], 5760);
  n = FigModelFlattenEllipse(1, quarter.data(), out.data(), 40, 46388);
  EXPECT_EQ(figrec::I32(&out[4]), 0);
  EXPECT_EQ(figrec::I32(&out[8]), 100);
  // A small buffer bounds the count, leaving room for the two points a sector appends.
  n = FigModelFlattenEllipse(1, whole.data(), out.data(), 40, 512);
  // 508 / 8 is 63 after rounding down, less two: 61 points.
  EXPECT_EQ(n, (512 - 4) / 8 - 2);
  // 20 bytes is below the 36-byte minimum, so nothing is written.
  EXPECT_EQ(FigModelFlattenEllipse(1, whole.data(), out.data(), 40, 20), 0);
  std::vector<uint8_t> notEllipse(42, 0);
  // A zero type word is not an ellipse, whatever the capacity.
  EXPECT_EQ(FigModelFlattenEllipse(1, notEllipse.data(), out.data(), 40, 512), 0);
}

// Takes x and y in turn and stores the length the record needs without extra attribute words: two
// points give 18 + 16 = 34 bytes.
std::vector<uint8_t> Polyline(std::initializer_list<int32_t> xy) {
  uint32_t n = static_cast<uint32_t>(xy.size() / 2);
  std::vector<uint8_t> r(18 + 8 * n, 0);
  r[0] = 1;
  figrec::Put16(&r[2], figrec::kTypeBase + figrec::kPolyline);
  figrec::Put16(&r[4], static_cast<uint32_t>(r.size()));
  figrec::Put16(&r[16], n);
  size_t i = 0;
  for (int32_t v : xy) figrec::Put32(&r[18 + 4 * i++], static_cast<uint32_t>(v));
  return r;
}

// Follows one document through its life: refused before opening, filled on two pages, closed, and
// gone with its model. The calls build on each other, so their order matters.
TEST(FigModelDocuments, RecordsGoToTheOpenDocumentsCurrentPage) {
  uint32_t m = FigModelInit();
  ASSERT_NE(m, 0u);
  uint32_t block[4] = {7, 8, 9, 10};
  auto line = Polyline({0, 0, 10, 10});
  EXPECT_EQ(FigModelAddObject(m, line.data()), 0);  // no document open yet
  ASSERT_NE(FigModelOpenPage(m, block, 2, 0), 0);
  FigModelPageInfo(m, block, 1);
  EXPECT_NE(FigModelAddObject(m, line.data()), 0);
  // Jumps from page 1 to 3; page 2 gets no record and does not appear among the two pages
  // collected below.
  FigModelPageInfo(m, block, 3);
  EXPECT_NE(FigModelAddObject(m, line.data()), 0);
  EXPECT_NE(FigModelAddObject(m, line.data()), 0);
  auto bad = line;
  figrec::Put16(&bad[4], 20);  // shorter than its two points need
  EXPECT_EQ(FigModelAddObject(m, bad.data()), 0);
  // The stored 20 is less than the need, so the need is returned: 18 + 2 * 8 = 34. Adding the same
  // record was refused.
  EXPECT_EQ(FigModelRecordLength(m, bad.data(), 0), 34);
  std::vector<FigModelPage> pages;
  ASSERT_TRUE(FigModelCollect(m, block, &pages));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].number, 1);
  EXPECT_EQ(pages[0].records.size(), 1u);
  EXPECT_EQ(pages[1].number, 3);
  EXPECT_EQ(pages[1].records.size(), 2u);
  // The stored copy matches the caller's bytes in full, header included.
  EXPECT_EQ(pages[1].records[0], line);
  FigModelClosePage(m, block);
  // Its only document is closed, so the model has no current one to add to.
  EXPECT_EQ(FigModelAddObject(m, line.data()), 0);
  // A zero first handle names no document, even though the model itself is valid.
  uint32_t none[4] = {0, 0, 0, 0};
  EXPECT_EQ(FigModelOpenPage(m, none, 2, 0), 0);
  FigModelEnd(m);
  // Ending the model removes its handle, so the lookup fails although the block was valid before.
  EXPECT_FALSE(FigModelCollect(m, block, &pages));
}

}  // namespace
