// Pixels of the software GDI in memory DCs and window DCs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/canvas.h"
#include "pel/testing.h"

namespace {

// Draws figures, blits, text and controls through GDI calls and reads the pixels back, so that
// extents are held to the exact pixel. The memory tests draw on a fresh Canvas, which starts out
// white, and mostly compare a row at a time as text, where a missing or extra pixel shows up at
// its column. The window tests paint through window DCs, read back the same way, and also count
// the surfaces behind the windows. Tests share no canvas, but window classes stay registered for
// the process, so the tests that register one use different names.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0);

// Adds text rows to the shared test canvas and inherits its constructors, so Canvas(16, 12) is 16
// pixels wide and 12 high.
struct Canvas : pel::testing::Canvas {
  using pel::testing::Canvas::Canvas;
  // The row as '#' (black), '.' (white), 'r' (red) or '?' (other).
  std::string Row(int y, int from, int to) const {
    std::string s;
    // The range is half open: Row(1, 0, 8) reads columns 0 to 7 and gives eight characters, so an
    // expected string must be exactly to - from long.
    for (int x = from; x < to; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // Colours must match exactly. A column outside the bitmap reads as CLR_INVALID and so
      // becomes '?' too.
      s += c == kBlack ? '#' : c == kWhite ? '.' : c == kRed ? 'r' : '?';
    }
    return s;
  }
};

TEST(Gdi, RectangleOutlineAndFillExtents) {
  Canvas c(16, 12);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(c.dc, red);
  // Right and bottom are exclusive: the default black pen outlines columns 1 to 6 and rows 1 to 4,
  // leaving columns 2 to 5 of rows 2 and 3 to the brush.
  Rectangle(c.dc, 1, 1, 7, 5);
  EXPECT_EQ(c.Row(0, 0, 8), "........");
  EXPECT_EQ(c.Row(1, 0, 8), ".######.");
  EXPECT_EQ(c.Row(2, 0, 8), ".#rrrr#.");
  EXPECT_EQ(c.Row(4, 0, 8), ".######.");
  EXPECT_EQ(c.Row(5, 0, 8), "........");
  // Without an outline the fill stops one pixel short: the callers' "+1".
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  // The box again ends before 13 and 11, but the column and row the pen would have taken on the
  // right and bottom stay unpainted: red covers columns 9 to 11 and rows 7 to 9.
  Rectangle(c.dc, 9, 7, 13, 11);
  EXPECT_EQ(c.Row(7, 8, 14), ".rrr..");
  EXPECT_EQ(c.Row(9, 8, 14), ".rrr..");
  EXPECT_EQ(c.Row(10, 8, 14), "......");
  // FillRect covers left..right-1, FrameRect the same outline.
  RECT r{0, 7, 3, 9};
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.Row(8, 0, 4), "###.");
  EXPECT_EQ(c.Row(9, 0, 4), "....");
  RECT f{0, 0, 4, 3};
  Canvas c2(6, 4);
  // FrameRect draws its one-pixel border with the brush, not the pen, and leaves the inside alone:
  // only columns 1 and 2 of row 1 stay white.
  FrameRect(c2.dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c2.Row(0, 0, 5), "####.");
  EXPECT_EQ(c2.Row(1, 0, 5), "#..#.");
  EXPECT_EQ(c2.Row(2, 0, 5), "####.");
  // A brush has to leave the DC before it is deleted, as GDI does not delete an object that is
  // still selected.
  SelectObject(c.dc, oldBrush);
  DeleteObject(red);
}

TEST(Gdi, LinesLeaveOutTheirEndPoint) {
  Canvas c(8, 8);
  MoveToEx(c.dc, 1, 1, nullptr);
  LineTo(c.dc, 6, 1);
  EXPECT_EQ(c.Row(1, 0, 8), ".#####..");
  // The current point is now (6, 1), which the first line left white. This line paints rows 1 to 3
  // of column 6 and stops short of row 4.
  LineTo(c.dc, 6, 4);  // goes on from the last end point, which is drawn now
  EXPECT_EQ(c.Row(1, 0, 8), ".######.");
  EXPECT_EQ(c.Row(3, 0, 8), "......#.");
  EXPECT_EQ(c.Row(4, 0, 8), "........");
  MoveToEx(c.dc, 0, 5, nullptr);
  // The diagonal covers (0, 5), (1, 6) and (2, 7). Its end point (3, 8) lies below the 8-row
  // bitmap, which a line may do since that point is not drawn.
  LineTo(c.dc, 3, 8);
  EXPECT_EQ(GetPixel(c.dc, 2, 7), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 3, 8), CLR_INVALID);  // outside the bitmap
  // R2_NOT ignores the pen colour and inverts what is there: on row 1, white column 0 turns black,
  // black columns 1 and 2 turn white, and column 3, the end point, stays black.
  SetROP2(c.dc, R2_NOT);
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 3, 1);
  EXPECT_EQ(c.Row(1, 0, 4), "#..#");
}

TEST(Gdi, TernaryRasterOperations) {
  // The three values mix set and clear bits so that the operations give different results. For
  // 0x00B8074A, s & d is 0x00A000 and ~s & p is 0x5A0F12, which together make 0x5AAF12.
  const uint32_t s = 0x00F0CC, d = 0x0FAA33, p = 0x5A0F96;
  struct Case {
    DWORD rop;
    uint32_t want;
  } cases[] = {
      {SRCCOPY, s},
      {SRCAND, s & d},
      {SRCPAINT, s | d},
      {0x00EE0086, s | d},
      {SRCINVERT, s ^ d},
      {0x00B8074A, (s & d) | (~s & p & 0xFFFFFF)},  // destination where the source is set
      {PATCOPY, p},
      {DSTINVERT, ~d & 0xFFFFFF},
      {BLACKNESS, 0},
  };
  // The values above are written as 0xRRGGBB, while a COLORREF keeps red in the low byte. The
  // operations work bit by bit, so swapping the channels of inputs and result alike does not
  // change the outcome.
  auto color = [](uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); };
  for (auto& c : cases) {
    SCOPED_TRACE(c.rop);
    // New canvases for each case keep one operation's result from becoming the next one's
    // destination. The second pixel is there to show that a one-pixel blit does not spill over.
    Canvas src(2, 1), dst(2, 1);
    SetPixel(src.dc, 0, 0, color(s));
    SetPixel(dst.dc, 0, 0, color(d));
    HBRUSH brush = CreateSolidBrush(color(p));
    HGDIOBJ old = SelectObject(dst.dc, brush);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), color(c.want));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), kWhite);
    SelectObject(dst.dc, old);
    DeleteObject(brush);
  }
}

TEST(Gdi, MonochromeSourcesTakeTheDestinationsColours) {
  // A 1-bit mask: 1 bits become the background colour (all ones), 0 bits the text colour.
  const BYTE bits[2] = {0xA0, 0};  // 1 0 1 0 0 0 0 0
  // The high bit is the leftmost pixel, so 0xA0 sets pixels 0 and 2. CreateBitmap takes rows
  // padded to 16 bits, hence the second byte for only eight pixels.
  HBITMAP mask = CreateBitmap(8, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(mdc, mask);
  EXPECT_EQ(GetPixel(mdc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack);
  Canvas dst(4, 1);
  RECT all{0, 0, 4, 1};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), red = CreateSolidBrush(kRed);
  FillRect(dst.dc, &all, red);
  SelectObject(dst.dc, blue);
  // The destination stays where the mask is set; the pattern goes where it is clear.
  BitBlt(dst.dc, 0, 0, 4, 1, mdc, 0, 0, 0x00B8074A);
  // With the default colours a set mask bit turns into white, all ones, so s & d keeps the red. A
  // clear bit turns into black, all zeros, so ~s & p lets the blue brush through.
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dst.dc, 2, 0), kRed);
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(0, 0, 255));
  // Blue and the mask are still selected and must be replaced before they are deleted. Red was
  // only passed to FillRect, so it needs no such step.
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(mdc, oldMask);
  DeleteObject(blue);
  DeleteObject(red);
  DeleteObject(mask);
  DeleteDC(mdc);
}

TEST(Gdi, StretchModes) {
  Canvas src(4, 1), dst(2, 1);
  // The source row is now ".#..", with the black pixel in the half that shrinks into destination
  // pixel 0.
  SetPixel(src.dc, 1, 0, kBlack);
  struct Case {
    int mode;
    const char* row;
  } cases[] = {{BLACKONWHITE, "#."}, {COLORONCOLOR, ".."}};
  for (auto& c : cases) {
    // The mode belongs to the destination DC. BLACKONWHITE ANDs the merged pixels, so white and
    // black give black in pixel 0; COLORONCOLOR drops pixels, and here the dropped one is the
    // black one.
    SetStretchBltMode(dst.dc, c.mode);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.Row(0, 0, 2), c.row) << c.mode;
  }
  // Growing repeats pixels.
  Canvas big(8, 1);
  // Each source pixel fills two columns, so black column 1 lands in columns 2 and 3.
  StretchBlt(big.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(big.Row(0, 0, 8), "..##....");
}

TEST(Gdi, HalftoneCheckerboardFollowsTheBrushOrigin) {
  Canvas c(4, 2);
  HBRUSH half = CreateHalftoneBrush();
  RECT r{0, 0, 4, 2};
  FillRect(c.dc, &r, half);
  EXPECT_EQ(c.Row(0, 0, 4), "#.#.");
  EXPECT_EQ(c.Row(1, 0, 4), ".#.#");
  // Moving the origin one pixel right shifts the pattern by one column, which swaps black and
  // white. The second fill writes both colours, so nothing of the first shows through.
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &r, half);
  EXPECT_EQ(c.Row(0, 0, 4), ".#.#");
  DeleteObject(half);
}

TEST(Gdi, ClippingRegions) {
  Canvas c(8, 1);
  // Without a clip region the exclusion starts from the whole surface, leaving columns 0 to 1 and
  // 4 to 7 open to drawing.
  ExcludeClipRect(c.dc, 2, 0, 4, 1);
  RECT all{0, 0, 8, 1};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.Row(0, 0, 8), "##..####");
  HRGN rgn = CreateRectRgn(5, 0, 7, 1);
  // This replaces the earlier clip rather than narrowing it. The DC takes a copy, so rgn can still
  // be used below and deleted while the clip is in force.
  SelectClipRgn(c.dc, rgn);
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(c.Row(0, 0, 8), "##..#..#");  // only 5 and 6 turned white
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  HRGN other = CreateRectRgn(0, 0, 6, 1);
  // The destination may also be a source. Columns 0 to 5 minus 5 to 6 leave 0 to 4, still one
  // rectangle and so SIMPLEREGION.
  EXPECT_EQ(CombineRgn(other, other, rgn, RGN_DIFF), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(other, 4, 0));
  EXPECT_FALSE(PtInRegion(other, 5, 0));
  DeleteObject(rgn);
  DeleteObject(other);
}

// Inversion is its own undo; a filled region paints its pieces only.
TEST(Gdi, InvertRectAndFillRgn) {
  Canvas c(8, 1);
  RECT left{0, 0, 3, 1};
  FillRect(c.dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT mid{2, 0, 6, 1};
  // Columns 2 to 5 flip: black 2 turns white, and white 3 to 5 turn black.
  EXPECT_TRUE(InvertRect(c.dc, &mid));
  EXPECT_EQ(c.Row(0, 0, 8), "##.###..");
  RECT empty{4, 0, 4, 1};
  // An empty rectangle counts as success and changes nothing, whereas a null one fails. The row
  // check after the next inversion would show a stray pixel from either.
  EXPECT_TRUE(InvertRect(c.dc, &empty));
  EXPECT_FALSE(InvertRect(c.dc, nullptr));
  EXPECT_TRUE(InvertRect(c.dc, &mid));
  EXPECT_EQ(c.Row(0, 0, 8), "###.....");
  HRGN a = CreateRectRgn(4, 0, 5, 1), b = CreateRectRgn(6, 0, 8, 1);
  CombineRgn(a, a, b, RGN_OR);
  HBRUSH red = CreateSolidBrush(kRed);
  // The region is column 4 plus columns 6 and 7. Column 5 lies inside its bounding box but in
  // neither piece, so it must stay white.
  EXPECT_TRUE(FillRgn(c.dc, a, red));
  EXPECT_EQ(c.Row(0, 0, 8), "###.r.rr");
  EXPECT_FALSE(FillRgn(c.dc, nullptr, red));
  DeleteObject(red);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Gdi, FiguresAndBitmapsFromDIBs) {
  Canvas c(12, 12);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  // Polygon closes the figure from the last point to the first. The slanted side runs along x + y
  // = 10, so (2, 2) is inside and (9, 9) is outside.
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 9, 9), kWhite);
  Canvas e(10, 10);
  SelectObject(e.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(e.dc, 0, 0, 10, 10);
  EXPECT_EQ(GetPixel(e.dc, 5, 5), kBlack);
  EXPECT_EQ(GetPixel(e.dc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(e.dc, 9, 9), kWhite);
  // A bottom-up 24-bit DIB: the first row in memory is the bottom one.
  BITMAPINFO bi{};
  // A positive height means bottom-up rows. Two 24-bit pixels take 6 bytes, and DIB rows are
  // padded to 4-byte multiples, so each row below has 8 bytes, with blue first in every pixel.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[16] = {0, 0, 255, 255, 255, 255, 0, 0,  // bottom: red, white
                         0, 0, 0, 255, 0, 0, 0, 0};        // top: black, blue
  Canvas d(2, 2);
  // The return value is the number of scan lines set, here both.
  EXPECT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(d.dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(d.dc, 0, 1), kRed);
  // 7 is not a bit depth a DIB can have, so the call must fail with 0 instead of reading the bits.
  bi.bmiHeader.biBitCount = 7;
  EXPECT_EQ(StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
}

// A window that paints a background, a rectangle and a Japanese line.
const char kText[] = "情報ボックスの作成";
// Paints the text at the top left of the client area, where the test that uses it later looks for
// ink. Other messages go to the default procedure.
LRESULT CALLBACK Painter(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading, so a full-width
    // glyph is about 16 pixels wide.
    lf.lfHeight = -16;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    strcpy(lf.lfFaceName, "ＭＳ Ｐゴシック");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, kText, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    // The font has to be out of the DC before it is deleted, and EndPaint must close the
    // BeginPaint above on this path.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST(Gdi, ChildWindowsAreClippedOutOfTheirParent) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Plain";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "Plain", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 40, 30, nullptr,
                                nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "Plain", "", WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, parent, nullptr, nullptr,
                               nullptr);
  HDC cdc = GetDC(child);
  RECT cr{0, 0, 10, 10};
  // The child covers 10 to 19 of the parent both ways. It is painted white first so that the
  // parent's black fill would show if it reached in there.
  FillRect(cdc, &cr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(child, cdc);
  HDC dc = GetDC(parent);
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(dc, 5, 5), kBlack);
  EXPECT_EQ(GetPixel(dc, 12, 12), kWhite);  // the child's pixels are left alone
  EXPECT_EQ(GetPixel(dc, 20, 20), kBlack);
  ReleaseDC(parent, dc);
  // The child's own DC draws at its place and not beyond its client area.
  cdc = GetDC(child);
  // In the parent's coordinates this rectangle spans 5 to 39, well past the child on all sides.
  // The pixels (9, 9) and (20, 20) touch the child's corners from outside and must stay black.
  RECT big{-5, -5, 30, 30};
  FillRect(cdc, &big, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(GetPixel(cdc, 0, 0), RGB(128, 128, 128));
  ReleaseDC(child, cdc);
  dc = GetDC(parent);
  EXPECT_EQ(GetPixel(dc, 9, 9), kBlack);
  EXPECT_EQ(GetPixel(dc, 20, 20), kBlack);
  ReleaseDC(parent, dc);
  // Destroying the parent destroys the child with it.
  DestroyWindow(parent);
}

// Every top-level window that was drawn in has a surface of its full size; a destroyed one's
// goes with it, its children's never existed apart, and a DC released late still drew safely.
TEST(Gdi, DestroyedWindowsLetTheirSurfacesGo) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Surfaced";
  RegisterClassA(&wc);
  // Counts are compared with this starting value, so surfaces left by other tests do not matter.
  const size_t before = pel::gdi::WindowSurfaceCount();
  std::vector<HWND> tops;
  for (int i = 0; i < 3; ++i) {
    HWND top = CreateWindowExA(0, "Surfaced", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    HWND child = CreateWindowExA(0, "Surfaced", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, top, nullptr, nullptr,
                                 nullptr);
    // Six windows are drawn in, but the count rises by three: a child draws into the surface of
    // its top-level window.
    for (HWND h : {top, child}) {
      HDC dc = GetDC(h);
      RECT r{0, 0, 20, 20};
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      ReleaseDC(h, dc);
    }
    tops.push_back(top);
  }
  EXPECT_EQ(pel::gdi::WindowSurfaceCount(), before + 3);
  // This DC is taken while the window lives and used after it is gone. The fill must neither fail
  // badly nor bring a surface back, and the release gets the handle of a destroyed window.
  HDC late = GetDC(tops[0]);
  DestroyWindow(tops[0]);
  EXPECT_EQ(pel::gdi::WindowSurfaceCount(), before + 2);
  RECT r{0, 0, 20, 20};
  FillRect(late, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(tops[0], late);
  EXPECT_EQ(pel::gdi::WindowSurfaceCount(), before + 2) << "a late release makes no new surface";
  DestroyWindow(tops[1]);
  DestroyWindow(tops[2]);
  EXPECT_EQ(pel::gdi::WindowSurfaceCount(), before);
}

TEST(Gdi, JapaneseTextWithIpaGothicAndAPngDump) {
  // The proportional gothic, fixed-width gothic and mincho names must each lead to their own font
  // file.
  EXPECT_EQ(pel::gdi::FontFileFor("ＭＳ Ｐゴシック"), "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf");
  EXPECT_EQ(pel::gdi::FontFileFor("ＭＳ ゴシック"), "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
  EXPECT_EQ(pel::gdi::FontFileFor("ＭＳ 明朝"), "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf");
  WNDCLASSA wc{};
  wc.lpfnWndProc = Painter;
  wc.lpszClassName = "Painter";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "Painter", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 24, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  // Sends WM_PAINT at once, without a message loop, so Painter's pixels are there before they are
  // read below.
  UpdateWindow(h);
  HDC dc = GetDC(h);
  LOGFONTA lf{};
  lf.lfHeight = -16;
  strcpy(lf.lfFaceName, "ＭＳ Ｐゴシック");
  // Face and height match Painter's font, so the measured extent applies to the painted line. The
  // character set stays 0 here, yet the metrics are expected to report SHIFTJIS_CHARSET.
  HFONT font = CreateFontIndirectA(&lf);
  SelectObject(dc, font);
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32A(dc, kText, static_cast<int>(strlen(kText)), &extent));
  // The text has nine characters. At 16 pixels each they would take 144, between the bounds of 72
  // and 153, which leave room for proportional widths.
  EXPECT_GT(extent.cx, 9 * 8);
  EXPECT_LT(extent.cx, 9 * 17);
  RECT calc{0, 0, 200, 24};
  // DT_CALCRECT only measures. As the rectangle starts at (0, 0), its right and bottom become the
  // width and height of the text.
  DrawTextA(dc, kText, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right, extent.cx);
  EXPECT_EQ(calc.bottom, extent.cy);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, extent.cy);
  EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
  // The glyphs' ink lies inside the extent, and there is ink.
  int ink = 0, right = -1;
  // Only fully black pixels count as ink, so blended edge pixels are passed over. The rightmost
  // one is a column index and must therefore be below the width.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetPixel(dc, x, y) == kBlack) ++ink, right = std::max(right, x);
  EXPECT_GT(ink, 100);
  EXPECT_LT(right, extent.cx);
  ReleaseDC(h, dc);
  DeleteObject(font);

  pel::testing::ScratchDir dir("gdi");
  std::string png = dir / "window.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(h, png));
  std::string bytes = pel::testing::ReadFile(png);
  // Stops here if there is nothing past the 8-byte PNG signature, whose bytes 1 to 3 are the
  // letters checked next.
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // The outside check of the file runs only where pngcheck is installed; elsewhere the test passes
  // without it.
  if (access("/usr/bin/pngcheck", X_OK) == 0) {
    EXPECT_EQ(pel::testing::RunProgram({"/usr/bin/pngcheck", "-q", png}), 0);
  }
  DestroyWindow(h);
}

TEST(Gdi, DefaultEraseUsesTheClassBrush) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Erased";
  // A class may name a system colour instead of a brush. The index is passed plus one so that
  // colour 0 is not mistaken for no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "Erased", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  InvalidateRect(h, nullptr, TRUE);
  PAINTSTRUCT ps;
  // BeginPaint sends WM_ERASEBKGND, and the default procedure fills with the class brush. fErase
  // is then false because nothing is left for the caller to erase.
  HDC dc = BeginPaint(h, &ps);
  EXPECT_FALSE(ps.fErase);
  EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(COLOR_BTNFACE));
  EndPaint(h, &ps);
  // The paint cycle has validated the window, so no update region remains.
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  DestroyWindow(h);
}

}  // namespace

namespace {

TEST(Gdi, FrameControlsAndEdges) {
  struct Case {
    UINT type, state;
    COLORREF topLeft, centre;
  } cases[] = {
      {DFC_BUTTON, DFCS_BUTTONPUSH, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNFACE)},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_BTNFACE)},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_BTNTEXT)},
      {DFC_BUTTON, DFCS_BUTTONCHECK, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_WINDOW)},
      {DFC_SCROLL, DFCS_SCROLLDOWN, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNTEXT)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.state);
    // An odd size gives a true centre: (6, 6) has six pixels on every side, and so falls on the
    // button's face, the check mark or the scroll arrow.
    Canvas cv(13, 13);
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(cv.dc, &r, c.type, c.state));
    EXPECT_EQ(GetPixel(cv.dc, 0, 0), c.topLeft);
    EXPECT_EQ(GetPixel(cv.dc, 6, 6), c.centre);
  }
  // DrawEdge with BF_ADJUST gives back the rectangle inside the edge.
  Canvas cv(10, 10);
  RECT r{0, 0, 10, 10};
  // A raised edge is two pixels thick, an outer and an inner line, so 0 moves to 2 and 10 to 8.
  DrawEdge(cv.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 8);
  EXPECT_EQ(GetPixel(cv.dc, 9, 9), GetSysColor(COLOR_3DDKSHADOW));
  RECT focus{0, 0, 4, 3};
  Canvas f(4, 3);
  // The dots fall where x + y is even, on the border only: in row 1 column 3 is set, while column
  // 1 is inside and stays white.
  DrawFocusRect(f.dc, &focus);
  EXPECT_EQ(f.Row(0, 0, 4), "#.#.");
  EXPECT_EQ(f.Row(1, 0, 4), "...#");
  // The dots are drawn by inverting, so a second call with the same rectangle restores the pixels;
  // with a different one it would leave dots behind.
  DrawFocusRect(f.dc, &focus);  // drawn twice, it is gone
  EXPECT_EQ(f.Row(0, 0, 4), "....");
}

}  // namespace
