// Drawing helpers and kit utilities, on memory device contexts with pinned pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "gdi/gdi.h"
#include "pel/testing.h"
#include "qvkit/qvdraw.h"
#include "qvkit/qvutil.h"
#include "win32/globalmem.h"

namespace {

// A 32-bit surface filled with one colour.
class Surface {
 public:
  // The bitmap is made from the screen DC, not from the new memory DC: a fresh memory DC holds a 1
  // x 1 monochrome bitmap, and one compatible with it would lose the colours. The displaced bitmap
  // is kept in old for the destructor.
  Surface(int w, int h, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc.m_hDC = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc.m_hDC, bitmap);
    RECT r{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc.m_hDC, &r, b);
    DeleteObject(b);
  }
  // The bitmap is selected out first, because GDI does not delete a bitmap that is still selected
  // into a DC. The member dc is destroyed after this body runs, so its handle is cleared to keep
  // it from holding a deleted DC.
  ~Surface() {
    SelectObject(dc.m_hDC, old);
    DeleteObject(bitmap);
    DeleteDC(dc.m_hDC);
    dc.m_hDC = nullptr;
  }
  // The mask keeps the three colour bytes. GetPixel answers CLR_INVALID outside the bitmap, which
  // masks to 0xFFFFFF, so a coordinate out of range reads as white and not as an error.
  COLORREF At(int x, int y) { return GetPixel(dc.m_hDC, x, y) & 0xFFFFFF; }
  CDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// A bitmap drawn pixel by pixel.
HBITMAP Paint(int w, int h, COLORREF (*colour)(int x, int y)) {
  // Draws on a temporary Surface and then takes its bitmap away from it. The caller owns the
  // result and has to call DeleteObject on it.
  Surface s(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(s.dc.m_hDC, x, y, colour(x, y));
  // Selecting the original bitmap back frees the painted one from this DC, so the caller can
  // select it into another.
  SelectObject(s.dc.m_hDC, s.old);
  HBITMAP b = s.bitmap;
  // The Surface destructor will still select old and delete bitmap, so it gets a 1 x 1 substitute.
  // Without it the bitmap just returned would be deleted on the way out.
  s.bitmap = CreateCompatibleBitmap(s.dc.m_hDC, 1, 1);
  s.old = SelectObject(s.dc.m_hDC, s.bitmap);
  return b;
}

const COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255);

TEST(QvDrawButtonFrame, DefaultPressedIsADarkOuterFrameAndAFlatShadowInnerFrame) {
  Surface s(20, 20, kWhite);
  RECT r{0, 0, 20, 20};
  // Each frame is one pixel thick: the outer one has its corners at 0 and 19, the inner one at 1
  // and 18, and the face starts at 2. The rectangle passed in comes back as that interior, 2,2 to
  // 18,18.
  QvDrawButtonFrame(&s.dc, &r, 0x06 | QVFRAME_INNER);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  struct Pin {
    int x, y;
    COLORREF c;
  } pins[] = {{0, 0, dark}, {19, 0, dark}, {0, 19, dark}, {19, 19, dark}, {1, 1, shadow}, {18, 1, shadow},
              {1, 18, shadow}, {18, 18, shadow}, {2, 2, face}, {10, 10, face}};
  for (auto& p : pins) EXPECT_EQ(s.At(p.x, p.y), p.c) << p.x << "," << p.y;
  EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{2, 2, 18, 18}));

  // Raised, no face: the inside keeps what was there.
  Surface t(20, 20, kWhite);
  // A second surface and a fresh rectangle are needed, since the call above shrank r.
  RECT q{0, 0, 20, 20};
  QvDrawButtonFrame(&t.dc, &q, QVFRAME_NOFACE);
  EXPECT_EQ(t.At(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(t.At(19, 19), dark);
  EXPECT_EQ(t.At(1, 1), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(t.At(18, 18), shadow);
  EXPECT_EQ(t.At(10, 10), kWhite);
  EXPECT_TRUE(EqualRect(&q, &(const RECT&)RECT{0, 0, 20, 20}));  // no 0x01: unchanged
  QvDrawButtonFrame(&t.dc, &q, 32);  // out of range: nothing
  // Pressed swaps the outer colours, dark at the top left and highlight at the bottom right.
  // QVFRAME_NOFACE is not passed this time, so the centre, still white until here, turns to the
  // face colour.
  QvDrawEdgeFrame(&t.dc, &q, QVFRAME_PRESSED | QVFRAME_INNER);
  EXPECT_EQ(t.At(0, 0), dark);
  EXPECT_EQ(t.At(19, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(t.At(10, 10), face);
}

TEST(QvDrawBitmap, AMaskedBitmapDrawsHalfItsWidthAndStretchWinsOverCentre) {
  // 22 x 11: mask white in columns 0-4 (transparent), black 5-10; picture red where the mask
  // is black, black elsewhere.
  HBITMAP masked = Paint(22, 11, [](int x, int) -> COLORREF {
    if (x < 11) return x < 5 ? kWhite : RGB(0, 0, 0);
    return x - 11 < 5 ? RGB(0, 0, 0) : kRed;
  });
  Surface s(40, 20, kBlue);
  // The 22 columns split into an 11-wide mask and an 11-wide picture, drawn unscaled at the top
  // left. Target column 7 has a black mask, so it takes picture column 7, which is source column
  // 18 and red; column 2 has a white mask and stays blue. Row 11 is just below the 11 rows drawn.
  QvDrawBitmap(&s.dc, RECT{0, 0, 40, 20}, masked, QVDRAW_MASKED);
  EXPECT_EQ(s.At(2, 5), kBlue);
  EXPECT_EQ(s.At(7, 5), kRed);
  EXPECT_EQ(s.At(10, 10), kRed);
  EXPECT_EQ(s.At(11, 5), kBlue);  // the picture is 11 wide
  EXPECT_EQ(s.At(7, 11), kBlue);
  DeleteObject(masked);

  HBITMAP red = Paint(4, 4, [](int, int) { return kRed; });
  Surface c(20, 20, kBlue);
  // The offset is (20 - 4) / 2 = 8 in both directions.
  QvDrawBitmap(&c.dc, RECT{0, 0, 20, 20}, red, QVDRAW_CENTRE);
  EXPECT_EQ(c.At(7, 7), kBlue);  // centred: 8..11
  EXPECT_EQ(c.At(8, 8), kRed);
  EXPECT_EQ(c.At(11, 11), kRed);
  EXPECT_EQ(c.At(12, 12), kBlue);
  Surface st(20, 20, kBlue);
  // Centring alone would leave both corners blue, so red there shows that stretching took
  // precedence.
  QvDrawBitmap(&st.dc, RECT{0, 0, 20, 20}, red, QVDRAW_STRETCH | QVDRAW_CENTRE);
  EXPECT_EQ(st.At(0, 0), kRed);
  EXPECT_EQ(st.At(19, 19), kRed);
  Surface none(20, 20, kBlue);
  QvDrawBitmap(&none.dc, RECT{0, 0, 20, 20}, red, 0x100);
  EXPECT_EQ(none.At(0, 0), kBlue);
  DeleteObject(red);
}

TEST(QvDrawBitmap, HalftoneCheckerboardAndTheTwoDisabledLooks) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = GetSysColor(COLOR_BTNSHADOW);
  HBITMAP half = QvCreateHalftoneBitmap();
  ASSERT_NE(half, nullptr);
  {
    Surface s(8, 8, 0);
    QvDrawBitmap(&s.dc, RECT{0, 0, 8, 8}, half, 0);
    // An even x + y gives the face colour, an odd one the highlight. The assertion ends the test
    // at the first wrong pixel, which avoids up to 64 reports of one mistake.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(s.At(x, y), ((x + y) % 2) ? light : face) << x << "," << y;
  }
  DeleteObject(half);

  // A face-coloured 8 x 8 with a black square at 2..5.
  HBITMAP glyph = Paint(8, 8, [](int x, int y) -> COLORREF {
    return x >= 2 && x <= 5 && y >= 2 && y <= 5 ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE);
  });
  Surface e(10, 10, kWhite);
  // The shadow copy covers 2..5 and the highlight copy 3..6. They overlap at (5,5), where the
  // shadow has to win, so the highlight shows just along column 6 and row 6. Column 7 is past both
  // copies.
  QvDrawBitmap(&e.dc, RECT{0, 0, 10, 10}, glyph, QVDRAW_DISABLED | QVDRAW_EMBOSSED);
  EXPECT_EQ(e.At(2, 2), shadow);
  EXPECT_EQ(e.At(5, 5), shadow);
  EXPECT_EQ(e.At(6, 6), light);  // the highlight one pixel right and down
  EXPECT_EQ(e.At(0, 0), kWhite);  // face pixels leave the target
  EXPECT_EQ(e.At(7, 3), kWhite);

  Surface h(10, 10, kWhite);
  QvDrawBitmap(&h.dc, RECT{0, 0, 8, 8}, glyph, QVDRAW_DISABLED | QVDRAW_HALFTONE);
  EXPECT_EQ(h.At(3, 3), RGB(0, 0, 0));  // the picture's own pixels
  EXPECT_EQ(h.At(0, 0), face);  // face pixels show the checkerboard (its top row is 0x55)
  EXPECT_EQ(h.At(1, 0), light);
  EXPECT_EQ(h.At(9, 9), kWhite);  // outside the rectangle
  DeleteObject(glyph);

  // Wider than high: the overlay covers the full height.
  HBITMAP wide = Paint(16, 8, [](int x, int) -> COLORREF { return x < 8 ? GetSysColor(COLOR_BTNFACE) : kRed; });
  Surface w(16, 8, kWhite);
  // The checkerboard keeps its parity down to the bottom: (0,7) sums to 7, odd, so highlight;
  // (1,7) sums to 8, even, so face. The red half has no face pixels and comes through unchanged.
  QvDrawBitmap(&w.dc, RECT{0, 0, 16, 8}, wide, QVDRAW_DISABLED | QVDRAW_HALFTONE);
  EXPECT_EQ(w.At(0, 7), light);  // the last row keeps the pattern
  EXPECT_EQ(w.At(1, 7), face);
  EXPECT_EQ(w.At(12, 7), kRed);
  DeleteObject(wide);
}

TEST(QvFillHalftone, TwoColoursInACheckerboardAndTheDcsColoursBack) {
  Surface s(6, 6, kWhite);
  // Unusual text and background colours are set first, so that a fill which changes them and does
  // not put them back is noticed below.
  SetTextColor(s.dc.m_hDC, RGB(1, 2, 3));
  SetBkColor(s.dc.m_hDC, RGB(4, 5, 6));
  QvFillHalftone(&s.dc, RECT{1, 1, 5, 5}, kRed, kBlue);
  EXPECT_EQ(s.At(0, 0), kWhite);
  // Which colour comes first is left open. The checks ask that horizontal neighbours differ,
  // diagonal ones match, and both colours come from the pair passed in.
  EXPECT_NE(s.At(1, 1), s.At(2, 1));
  EXPECT_EQ(s.At(1, 1), s.At(2, 2));
  for (COLORREF c : {s.At(1, 1), s.At(2, 1)}) EXPECT_TRUE(c == kRed || c == kBlue) << std::hex << c;
  EXPECT_EQ(GetTextColor(s.dc.m_hDC), RGB(1, 2, 3));
  EXPECT_EQ(GetBkColor(s.dc.m_hDC), RGB(4, 5, 6));
  EXPECT_EQ(QvLoadBitmapResource(nullptr, MAKEINTRESOURCEA(9999)), nullptr);
}

TEST(QvBitmapLabelBase, NoStockEventsAndEveryPropertyReadsZero) {
  CQvBitmapLabelBase label;
  EXPECT_EQ(label.Core().stockMask, 0x80000000u);
  QvPropValue v;
  // A non-zero start value shows that the call really writes the zero.
  v.value = 7;
  EXPECT_EQ(label.CtrlGetProperty(-501, VT_I4, &v), S_OK);
  EXPECT_EQ(v.value, 0);
  EXPECT_EQ(label.pictures_.count, 0);
  EXPECT_EQ(label.pictures_.items, nullptr);
}

TEST(QvDrawDib, PalettesOfTheColourTableAndDrawingOfAMaskedDib) {
  std::vector<BYTE> b(sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD) + 4 * 2, 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(b.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = 4;
  info->bmiHeader.biHeight = 2;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 8;
  // The palette takes its size from this count, not from the 256 colours that 8 bits allow: four
  // entries are asked for below and three come back.
  info->bmiHeader.biClrUsed = 3;
  info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  // RGBQUAD is ordered blue, green, red, reserved, so 255 in third place is red. The reserved byte
  // ends up in peFlags.
  info->bmiColors[2] = RGBQUAD{0, 0, 255, 1};  // red, flags 1
  HPALETTE p = QvCreateDibPalette(info);
  ASSERT_NE(p, nullptr);
  PALETTEENTRY e[4] = {};
  EXPECT_EQ(GetPaletteEntries(p, 0, 4, e), 3u);
  EXPECT_EQ(e[2].peRed, 255);
  EXPECT_EQ(e[2].peBlue, 0);
  EXPECT_EQ(e[2].peFlags, 1);

  // Masked 4 x 2 (8-bit, 3 colours: rows of 4 bytes after the table of 3): mask white,black;
  // picture black,red.
  b.resize(sizeof(BITMAPINFOHEADER) + 3 * sizeof(RGBQUAD) + 8);
  // The pointer is fetched again because resizing a vector may invalidate it.
  info = reinterpret_cast<BITMAPINFO*>(b.data());
  BYTE* bits = b.data() + sizeof(BITMAPINFOHEADER) + 3 * sizeof(RGBQUAD);
  // Indices into the colour table: 1 is white, 0 black, 2 red. Four bytes already meet the DWORD
  // alignment of DIB rows, so no padding follows, and both rows are equal, so the bottom-up row
  // order does not matter.
  const BYTE row[4] = {1, 0, 0, 2};
  std::memcpy(bits, row, 4);
  std::memcpy(bits + 4, row, 4);
  Surface s(10, 10, kBlue);
  // Half of the width of 4 is drawn: column 0 is transparent, column 1 red, and column 2 is
  // already outside the picture.
  QvDrawDib(&s.dc, RECT{0, 0, 10, 10}, info, p, QVDRAW_MASKED);
  EXPECT_EQ(s.At(0, 0), kBlue);
  EXPECT_EQ(s.At(1, 1), kRed);
  EXPECT_EQ(s.At(2, 0), kBlue);
  DeleteObject(p);

  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biClrUsed = 0;
  // No colour table: a palette without entries, which the GDI here does not make.
  HPALETTE empty = QvCreateDibPalette(info);
  if (empty) {
    EXPECT_EQ(GetPaletteEntries(empty, 0, 4, e), 0u);
    DeleteObject(empty);
  }
  EXPECT_EQ(QvCreateDibPalette(nullptr), nullptr);
}

TEST(QvGradient, TheRecordEndsWithTheTwoClosingStops) {
  QvGradientRecord r{};
  // The fourth field, blue, becomes the stop at 0 and the third, red, the stop at 100. The type
  // argument 3 is stored as 2.
  QvBuildGradient(&r, QvTransitionColors{nullptr, 0, kRed, kBlue}, 3, 45, POINT{20, 80});
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.angle, 45);
  EXPECT_EQ(r.pointX, 20);
  EXPECT_EQ(r.pointY, 80);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.stops[0].position, 0);
  EXPECT_EQ(r.stops[0].color, kBlue);
  EXPECT_EQ(r.stops[1].position, 100);
  EXPECT_EQ(r.stops[1].color, kRed);
  QvTransitionStop stops[] = {{30, RGB(1, 2, 3)}, {60, RGB(4, 5, 6)}};
  // The same record is filled again. A count of 4, two given stops plus the two closing ones,
  // shows that building starts over and does not append; the closing pair follows the caller's
  // stops.
  QvBuildGradient(&r, QvTransitionColors{stops, 2, kRed, kBlue}, 1, 0, POINT{50, 50});
  ASSERT_EQ(r.count, 4);
  EXPECT_EQ(r.stops[1].position, 60);
  EXPECT_EQ(r.stops[2].color, kBlue);
  // The record's layout: stops from byte 20, eight bytes each.
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&r);
  EXPECT_EQ(bytes[12], 4);
  EXPECT_EQ(bytes[20], 30);
  // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) starts with 1.
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[28], 60);
}

// A stand-in for the gradient renderer: the first stop's colour over the rectangle.
HGLOBAL Flat(const RECT* rect, const QvGradientRecord* record) {
  int w = rect->right - rect->left, h = rect->bottom - rect->top;
  // DIB rows are padded to a multiple of four bytes: a width of 9 needs 27 bytes and gets 28.
  size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + stride * h);
  // A movable block is a handle, not an address, and has to be locked before it is written. It is
  // unlocked again before the handle passes to the caller.
  auto* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
  *hd = BITMAPINFOHEADER{};
  hd->biSize = sizeof *hd;
  hd->biWidth = w;
  hd->biHeight = h;
  hd->biPlanes = 1;
  hd->biBitCount = 24;
  // A 24-bit DIB without a colour table has its pixels straight after the header, each stored
  // blue, green, red.
  BYTE* px = reinterpret_cast<BYTE*>(hd + 1);
  COLORREF c = record->stops[0].color;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      px[y * stride + x * 3] = GetBValue(c);
      px[y * stride + x * 3 + 1] = GetGValue(c);
      px[y * stride + x * 3 + 2] = GetRValue(c);
    }
  GlobalUnlock(g);
  return g;
}
HGLOBAL Fails(const RECT*, const QvGradientRecord*) { return nullptr; }
// Renders a valid bitmap five pixels wider than asked, to test that a size mismatch is refused.
// The rectangle is copied, so the caller's stays as it was.
HGLOBAL WrongSize(const RECT* rect, const QvGradientRecord* record) {
  RECT bigger = *rect;
  bigger.right += 5;
  return Flat(&bigger, record);
}

TEST(QvGradient, PaintsWhatTheOperationRendersDirectOrAsABrushAndNothingWhenItFails) {
  QvGradientRecord r{};
  // With no stops of its own the record begins with the closing stop at 0, so Flat paints in
  // RGB(0, 160, 0).
  QvBuildGradient(&r, QvTransitionColors{nullptr, 0, kWhite, RGB(0, 160, 0)}, 1, 0, POINT{50, 50});
  for (BOOL direct : {TRUE, FALSE}) {
    Surface s(30, 30, kBlue);
    PKCTX ctx = PK_CreateContext(nullptr);
    ASSERT_TRUE(PK_Attach(ctx, s.dc.m_hDC));
    QvSetGradientOperation(Flat);
    COLORREF text = SetTextColor(s.dc.m_hDC, RGB(9, 9, 9));
    // Right and bottom are exclusive: (24,19) is the last painted pixel, while columns 4 and 25
    // and row 20 stay blue.
    EXPECT_TRUE(QvPaintGradient(ctx, RECT{5, 5, 25, 20}, r, direct)) << direct;
    PK_Detach(ctx);
    EXPECT_EQ(s.At(5, 5), RGB(0, 160, 0)) << direct;
    EXPECT_EQ(s.At(24, 19), RGB(0, 160, 0)) << direct;
    EXPECT_EQ(s.At(4, 5), kBlue) << direct;
    EXPECT_EQ(s.At(25, 19), kBlue) << direct;
    EXPECT_EQ(s.At(10, 20), kBlue) << direct;
    EXPECT_EQ(GetTextColor(s.dc.m_hDC), RGB(9, 9, 9));
    SetTextColor(s.dc.m_hDC, text);
    PK_Attach(ctx, s.dc.m_hDC);
    // Both failures must return FALSE and leave the target alone. Pixel (0,0) lies in this
    // rectangle but outside the earlier one, so it is still blue to begin with.
    for (QvGradientOperation bad : {Fails, WrongSize}) {
      QvSetGradientOperation(bad);
      EXPECT_FALSE(QvPaintGradient(ctx, RECT{0, 0, 4, 4}, r, direct));
    }
    PK_Detach(ctx);
    EXPECT_EQ(s.At(0, 0), kBlue);
    PK_DestroyContext(ctx);
  }
  // The operation is set globally and would outlast this test, so it is reset.
  QvSetGradientOperation(nullptr);
}

TEST(QvVariantStrings, ACopyInAndTheStringTakenOut) {
  VARIANT v;
  ASSERT_EQ(QvMakeStringVariant(u"漢字", &v), 1);
  EXPECT_EQ(v.vt, VT_BSTR);
  // Ownership moves to the caller, who frees the string with SysFreeString.
  BSTR s = QvTakeVariantString(&v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::u16string(pel::com::BstrView(s)), u"漢字");
  SysFreeString(s);
  VARIANT inner, outer;
  ASSERT_EQ(QvMakeStringVariant(nullptr, &inner), 1);
  EXPECT_EQ(SysStringLen(inner.bstrVal), 0u);
  VariantInit(&outer);
  outer.vt = VT_BYREF | VT_VARIANT;
  outer.pvarVal = &inner;
  // The reference is followed to inner, and the string is taken from there. Its bstrVal is then
  // null, so t is the one remaining owner and the string is freed once.
  BSTR t = QvTakeVariantString(&outer);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(inner.bstrVal, nullptr);
  SysFreeString(t);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  // A number is not converted to text; the result is null.
  EXPECT_EQ(QvTakeVariantString(&number), nullptr);
  IUnknown* none = nullptr;
  EXPECT_EQ(QvReleaseInterface(&none), 0u);
}

LRESULT CALLBACK WheelDriver(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // The message number is assigned at run time, so it cannot be a case label. The same name yields
  // the same number for sender and receiver.
  if (msg == RegisterWindowMessageA("MSH_SCROLL_LINES_MSG")) return 9;
  return DefWindowProcA(hwnd, msg, w, l);
}

TEST(QvWheelLines, TheSystemSettingOnNtAndTheDriversAnswerOnOlderSystems) {
  pel::testing::FreshStateRoot root;
  EXPECT_EQ(QvGetWheelScrollLines(), 3);
  SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 5, nullptr, 0);
  EXPECT_EQ(QvGetWheelScrollLines(), 5);
  SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the next call reads the version.
  std::ofstream(root.path() + "/osversion") << "win95\n";
  EXPECT_EQ(QvGetWheelScrollLines(), 3);  // no driver window
  WNDCLASSA wc{};
  wc.lpfnWndProc = WheelDriver;
  wc.lpszClassName = "MouseZ";
  RegisterClassA(&wc);
  HWND driver = CreateWindowExA(0, "MouseZ", "Magellan MSWHEEL", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(driver, nullptr);
  // The system setting is 3 here, so 9 can have come from the driver window alone.
  EXPECT_EQ(QvGetWheelScrollLines(), 9);
  DestroyWindow(driver);
}

TEST(QvMeasureWindowText, MeasuresInTheWindowsFont) {
  HWND w = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HFONT big = CreateFontA(-30, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ Ｐゴシック");
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
  SIZE s = QvMeasureWindowText(w, "ABC");
  // The expected size is measured independently, with the same font in a separate memory DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, big);
  SIZE expected{};
  GetTextExtentPoint32A(dc, "ABC", 3, &expected);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(s.cx, expected.cx);
  EXPECT_EQ(s.cy, expected.cy);
  // Guards against both measurements agreeing on a small default font.
  EXPECT_GT(s.cy, 20);
  // The window goes first, since it still refers to the font; WM_SETFONT does not hand over
  // ownership, so the font is deleted here.
  DestroyWindow(w);
  DeleteObject(big);
}

}  // namespace
