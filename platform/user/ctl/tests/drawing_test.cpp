// How windows look, checked as properties of their pixels (never whole pictures, which change
// with every font): the dialog's ground, its caption band and frame, round radio buttons against
// ticked check boxes, disabled controls, font styles, mnemonic underlines, clipped labels and
// the stock icons.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "user/dialogs.h"

namespace {

INT_PTR CALLBACK Plain(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// The window's pixels in window coordinates, after a whole repaint (as the PNG dump does).
struct Shot {
  HWND hwnd;
  HDC dc;
  explicit Shot(HWND h) : hwnd(h) {
    std::string png = testing::TempDir() + "drawing-shot.png";
    pel::gdi::SaveWindowPng(h, png);
    remove(png.c_str());
    dc = GetWindowDC(h);
  }
  ~Shot() { ReleaseDC(hwnd, dc); }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  int Count(RECT r, COLORREF c) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
};

// A control's rectangle in its dialog's window coordinates.
RECT InWindow(HWND dlg, int id) {
  RECT r, w;
  GetWindowRect(GetDlgItem(dlg, id), &r);
  GetWindowRect(dlg, &w);
  OffsetRect(&r, -w.left, -w.top);
  return r;
}

struct Drawing : ::testing::Test {
  HWND dlg = nullptr;
  void SetUp() override {
    dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(120), nullptr, Plain, 0);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
  }
  void TearDown() override { DestroyWindow(dlg); }
};

TEST_F(Drawing, DialogHasTheFaceGroundARaisedFrameAndAnActiveCaptionWithItsTitle) {
  Shot s(dlg);
  RECT w;
  GetWindowRect(dlg, &w);
  const int width = w.right - w.left, height = w.bottom - w.top;
  pel::user::NonClientRects nc{};
  ASSERT_TRUE(pel::user::GetNonClientRects(dlg, &nc));
  // The ground between the controls.
  RECT client;
  GetClientRect(dlg, &client);
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  const int cx = o.x - w.left, cy = o.y - w.top;
  EXPECT_EQ(s.At(cx + client.right - 3, cy + client.bottom / 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(s.At(cx + 2, cy + client.bottom - 3), GetSysColor(COLOR_BTNFACE));
  // The frame: light outer top-left, dark outer bottom-right.
  EXPECT_EQ(s.At(width / 2, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(s.At(0, height / 2), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(s.At(width / 2, height - 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(s.At(width - 1, height / 2), GetSysColor(COLOR_3DDKSHADOW));
  // The caption band: the active colour, the title's glyphs at its left, the close button at its right.
  ASSERT_FALSE(IsRectEmpty(&nc.caption));
  EXPECT_EQ(GetActiveWindow(), dlg);
  RECT band = nc.caption;
  band.bottom -= 1;
  const int bandArea = (band.right - band.left) * (band.bottom - band.top);
  EXPECT_GT(s.Count(band, GetSysColor(COLOR_ACTIVECAPTION)), bandArea / 2);
  RECT title{band.left, band.top, band.left + 80, band.bottom};
  EXPECT_GT(s.Count(title, GetSysColor(COLOR_CAPTIONTEXT)), 40);
  RECT close{band.right - 18, band.top + 2, band.right - 2, band.bottom - 2};
  EXPECT_GT(s.Count(close, GetSysColor(COLOR_BTNFACE)), 60);
  EXPECT_GT(s.Count(close, GetSysColor(COLOR_BTNTEXT)), 10);
  // Another window active: the band turns to the inactive colour.
  HWND other = CreateWindowExA(0, "#32770", "other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300, 100, 60, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(GetActiveWindow(), dlg);
  {
    Shot t(dlg);
    EXPECT_GT(t.Count(band, GetSysColor(COLOR_INACTIVECAPTION)), bandArea / 2);
  }
  DestroyWindow(other);
}

TEST_F(Drawing, LookFaultsNamesABlackGroundAndPassesADrawnDialog) {
  EXPECT_EQ(pel::gdi::LookFaults(dlg), "");
  // A plain window without a class brush: its ground stays black, and the check says so.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DrawingBare";
  RegisterClassA(&wc);
  HWND bare = CreateWindowExA(0, "DrawingBare", "bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  EXPECT_NE(pel::gdi::LookFaults(bare).find("black ground"), std::string::npos);
  DestroyWindow(bare);
}

TEST_F(Drawing, CompositeDumpShowsADroppedListOverItsDialog) {
  HWND combo = GetDlgItem(dlg, 602);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT c, w;
  GetWindowRect(combo, &c);
  GetWindowRect(dlg, &w);
  const std::string plain = testing::TempDir() + "drawing-plain.png", both = testing::TempDir() + "drawing-both.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(dlg, plain));
  ASSERT_TRUE(pel::gdi::SaveCompositePng(dlg, both));
  // Read back: below the combo the composite shows the list's white rows, the plain dump the ground.
  auto pixel = [](const std::string& path, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return RGB(rgb[at], rgb[at + 1], rgb[at + 2]);
  };
  const int x = c.left - w.left + 10, y = c.bottom - w.top + 6;
  EXPECT_EQ(pixel(plain, x, y), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(pixel(both, x, y), GetSysColor(COLOR_WINDOW));
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  remove(plain.c_str());
  remove(both.c_str());
}

TEST_F(Drawing, RadioIsRoundWithADotCheckBoxTickedThirdStateGreyed) {
  CheckDlgButton(dlg, 201, BST_CHECKED);
  CheckDlgButton(dlg, 202, BST_CHECKED);
  CheckDlgButton(dlg, 203, BST_INDETERMINATE);
  Shot s(dlg);
  auto box = [&](int id) {
    RECT r = InWindow(dlg, id);
    int top = r.top + (r.bottom - r.top - 13) / 2;
    return RECT{r.left, top, r.left + 13, top + 13};
  };
  const RECT radio = box(201), check = box(202), third = box(203);
  // Round: the corners keep the dialog's ground; a square box's corner is its edge.
  EXPECT_EQ(s.At(radio.left, radio.top), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(s.At(radio.right - 1, radio.bottom - 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(s.At(check.left, check.top), GetSysColor(COLOR_BTNSHADOW));
  // The centres: the radio's dot and the check box's tick are the text colour, in different places.
  EXPECT_EQ(s.At(radio.left + 6, radio.top + 6), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(s.At(radio.left + 3, radio.top + 6), GetSysColor(COLOR_WINDOW));  // the well around the dot
  EXPECT_EQ(s.At(check.left + 3, check.top + 6), GetSysColor(COLOR_BTNTEXT));  // the tick's short stroke
  EXPECT_EQ(s.At(check.left + 9, check.top + 3), GetSysColor(COLOR_BTNTEXT));  // its long stroke
  EXPECT_EQ(s.At(check.left + 3, check.top + 3), GetSysColor(COLOR_WINDOW));
  // The third state: a grey tick on the face colour.
  EXPECT_EQ(s.At(third.left + 3, third.top + 6), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(third.left + 3, third.top + 3), GetSysColor(COLOR_BTNFACE));
  // Unchecked, the radio's centre is the well.
  CheckDlgButton(dlg, 201, BST_UNCHECKED);
  Shot t(dlg);
  EXPECT_EQ(t.At(radio.left + 6, radio.top + 6), GetSysColor(COLOR_WINDOW));
}

// A focused check box has its focus rectangle round its text, clear of every glyph, and no
// wider than the text as drawn (the mnemonic's '&' takes no room).
TEST_F(Drawing, TheFocusRectangleGoesRoundTheTextClearOfItsGlyphs) {
  HWND check = GetDlgItem(dlg, 202);
  const RECT r = InWindow(dlg, 202);
  auto pixels = [&] {
    Shot s(dlg);
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(s.At(x, y));
    return out;
  };
  const std::vector<COLORREF> plain = pixels();
  SetFocus(check);
  ASSERT_EQ(GetFocus(), check);
  const std::vector<COLORREF> focused = pixels();
  RECT ink{9999, 9999, -1, -1}, ring{9999, 9999, -1, -1};
  bool overlaps = false;
  const int w = r.right - r.left;
  for (int y = 0; y < r.bottom - r.top; ++y)
    for (int x = 14; x < w; ++x) {  // right of the box
      const size_t i = static_cast<size_t>(y * w + x);
      const bool glyph = plain[i] == GetSysColor(COLOR_BTNTEXT), changed = focused[i] != plain[i];
      overlaps |= glyph && changed;
      RECT& grow = glyph ? ink : ring;
      if (glyph || changed)
        grow = RECT{std::min<LONG>(grow.left, x), std::min<LONG>(grow.top, y), std::max<LONG>(grow.right, x + 1),
                    std::max<LONG>(grow.bottom, y + 1)};
    }
  EXPECT_FALSE(overlaps);
  ASSERT_GT(ring.right, ring.left);
  EXPECT_LT(ring.left, ink.left);
  EXPECT_GT(ring.right, ink.right);
  EXPECT_LT(ring.top, ink.top);
  EXPECT_GT(ring.bottom, ink.bottom);
  HDC dc = GetDC(check);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(check, WM_GETFONT, 0, 0)));
  RECT text{0, 0, 200, 0};
  DrawTextA(dc, "&Check", -1, &text, DT_SINGLELINE | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(check, dc);
  EXPECT_EQ(ring.right - ring.left, text.right + 2);
}

TEST_F(Drawing, DisabledControlsStayVisibleAndLookDisabled) {
  Shot s(dlg);
  // A disabled check box: its well is the face colour, its label grey.
  RECT off = InWindow(dlg, 204);
  int top = off.top + (off.bottom - off.top - 13) / 2;
  EXPECT_EQ(s.At(off.left + 6, top + 6), GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(s.Count(RECT{off.left + 16, off.top, off.right, off.bottom}, GetSysColor(COLOR_GRAYTEXT)), 5);
  // A borderless disabled edit keeps its text, grey.
  RECT plain = InWindow(dlg, 401);
  EXPECT_GT(s.Count(plain, GetSysColor(COLOR_GRAYTEXT)), 10);
  // A disabled drop list: a face-coloured field, its arrow greyed; the enabled one white with a black arrow.
  RECT dis = InWindow(dlg, 601), en = InWindow(dlg, 602);
  EXPECT_EQ(s.At(dis.left + 6, (dis.top + dis.bottom) / 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(s.At(en.left + 6, (en.top + en.bottom) / 2), GetSysColor(COLOR_WINDOW));
  // (inside the arrow button, whose edge is black in both)
  RECT disArrow{dis.right - 16, dis.top + 4, dis.right - 5, dis.bottom - 4},
      enArrow{en.right - 16, en.top + 4, en.right - 5, en.bottom - 4};
  EXPECT_EQ(s.Count(disArrow, GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(s.Count(enArrow, GetSysColor(COLOR_BTNTEXT)), 3);
  // A drop list has a border: its outer pixels are not the dialog's ground.
  EXPECT_NE(s.At(en.left, (en.top + en.bottom) / 2), GetSysColor(COLOR_BTNFACE));
  // No stray scroll bar beside the drop list's button: the field reaches the button.
  EXPECT_EQ(s.At(en.right - 22, (en.top + en.bottom) / 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(Drawing, BordersAndEdgesOfChildren) {
  HWND edged = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 130, 60, 20, dlg, nullptr,
                               nullptr, nullptr);
  Shot s(dlg);
  RECT e;
  GetWindowRect(edged, &e);
  RECT w;
  GetWindowRect(dlg, &w);
  OffsetRect(&e, -w.left, -w.top);
  // The client edge: shadow then dark shadow at the top-left, highlight at the bottom-right.
  EXPECT_EQ(s.At(e.left + 10, e.top), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(e.left + 10, e.top + 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(s.At(e.left + 10, e.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  // WS_BORDER: one pixel of the frame colour.
  RECT framed = InWindow(dlg, 402);
  EXPECT_EQ(s.At(framed.left + 5, framed.top), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(s.At(framed.left + 5, framed.top + 1), GetSysColor(COLOR_WINDOW));
  // SS_SUNKEN: a one-pixel sunken edge.
  RECT sunk = InWindow(dlg, 301);
  EXPECT_EQ(s.At(sunk.left + 5, sunk.top), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(sunk.left + 5, sunk.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}

// Text on a white memory surface.
struct Page {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(GetDC(nullptr), 300, 60);
  HGDIOBJ old = SelectObject(dc, bm);
  Page() {
    RECT all{0, 0, 300, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  int Ink(RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == RGB(0, 0, 0);
    return n;
  }
  // The columns holding ink, first and last; the rows likewise.
  RECT InkBox() const {
    RECT b{300, 60, -1, -1};
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 300; ++x)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) b = RECT{std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x), std::max<LONG>(b.bottom, y)};
    return b;
  }
};

HFONT Font(int weight, bool italic, bool underline, bool strike) {
  return CreateFontA(-16, 0, 0, 0, weight, italic, underline, strike, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ ゴシック");
}

TEST(Text, BoldItalicUnderlineAndStrikeOutChangeTheGlyphs) {
  struct Case {
    int weight;
    bool italic, underline, strike;
  };
  auto draw = [](const Case& c, RECT* box, int* ink, SIZE* extent) {
    Page p;
    HFONT f = Font(c.weight, c.italic, c.underline, c.strike);
    HGDIOBJ old = SelectObject(p.dc, f);
    TextOutA(p.dc, 10, 10, "Iil漢字", 7);
    GetTextExtentPoint32A(p.dc, "Iil漢字", 7, extent);
    *box = p.InkBox();
    *ink = p.Ink(RECT{0, 0, 300, 60});
    SelectObject(p.dc, old);
    DeleteObject(f);
  };
  RECT plainBox;
  int plainInk;
  SIZE plainSize;
  draw({FW_NORMAL, false, false, false}, &plainBox, &plainInk, &plainSize);
  ASSERT_GT(plainInk, 30);
  RECT box;
  int ink;
  SIZE size;
  // Bold: more ink and a wider run.
  draw({FW_BOLD, false, false, false}, &box, &ink, &size);
  EXPECT_GT(ink, plainInk * 5 / 4);
  EXPECT_GT(size.cx, plainSize.cx);
  // Italic: the same ink leaning right, so its top rows reach further right than the plain ones.
  draw({FW_NORMAL, true, false, false}, &box, &ink, &size);
  EXPECT_GT(box.right, plainBox.right);
  // Underline: a row of ink under the baseline, the run's whole width.
  {
    Page p;
    HFONT f = Font(FW_NORMAL, false, true, false);
    HGDIOBJ old = SelectObject(p.dc, f);
    TEXTMETRICA tm;
    GetTextMetricsA(p.dc, &tm);
    EXPECT_TRUE(tm.tmUnderlined);
    TextOutA(p.dc, 10, 10, "ab", 2);
    SIZE sz;
    GetTextExtentPoint32A(p.dc, "ab", 2, &sz);
    bool row = false;
    for (int y = 10 + tm.tmAscent; y < 10 + tm.tmHeight && !row; ++y)
      row = p.Ink(RECT{10, y, 10 + sz.cx, y + 1}) == sz.cx;
    EXPECT_TRUE(row);
    SelectObject(p.dc, old);
    DeleteObject(f);
  }
  // Strike-out: a full row through the middle of the run.
  {
    Page p;
    HFONT f = Font(FW_NORMAL, false, false, true);
    HGDIOBJ old = SelectObject(p.dc, f);
    TEXTMETRICA tm;
    GetTextMetricsA(p.dc, &tm);
    TextOutA(p.dc, 10, 10, "oo", 2);
    SIZE sz;
    GetTextExtentPoint32A(p.dc, "oo", 2, &sz);
    bool row = false;
    for (int y = 10 + tm.tmAscent / 3; y < 10 + tm.tmAscent && !row; ++y)
      row = p.Ink(RECT{10, y, 10 + sz.cx, y + 1}) == sz.cx;
    EXPECT_TRUE(row);
    SelectObject(p.dc, old);
    DeleteObject(f);
  }
}

TEST(Text, MnemonicIsUnderlinedEllipsisEndsAClippedLabelAdvancesPlaceCharacters) {
  Page p;
  HFONT f = Font(FW_NORMAL, false, false, false);
  HGDIOBJ old = SelectObject(p.dc, f);
  TEXTMETRICA tm;
  GetTextMetricsA(p.dc, &tm);
  // "&Save": a row of the text colour under the S, none under the rest.
  RECT r{10, 5, 200, 30};
  DrawTextA(p.dc, "&Save", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
  SIZE s;
  GetTextExtentPoint32A(p.dc, "S", 1, &s);
  SIZE all;
  GetTextExtentPoint32A(p.dc, "Save", 4, &all);
  const int row = 5 + tm.tmAscent + 1;
  EXPECT_EQ(p.Ink(RECT{10, row, 10 + s.cx, row + 1}), s.cx);
  EXPECT_LT(p.Ink(RECT{10 + s.cx + 1, row, 10 + all.cx, row + 1}), all.cx - s.cx - 1);
  // "&&" is a plain ampersand, DT_NOPREFIX shows the "&".
  RECT calc{0, 0, 200, 30};
  DrawTextA(p.dc, "a&&b", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  SIZE amp;
  GetTextExtentPoint32A(p.dc, "a&b", 3, &amp);
  EXPECT_EQ(calc.right, amp.cx);
  // A label too long for its rectangle ends in "...", inside the rectangle.
  const char* longText = "とても長いラベルは最後が省略される";
  RECT cut{0, 0, 120, 20};
  DrawTextA(p.dc, longText, -1, &cut, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(cut.right, 120);
  Page q;
  HGDIOBJ qold = SelectObject(q.dc, f);
  RECT place{10, 30, 130, 50};
  DrawTextA(q.dc, longText, -1, &place, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  SIZE dots;
  GetTextExtentPoint32A(q.dc, "...", 3, &dots);
  RECT ink = q.InkBox();
  EXPECT_LE(ink.right, 130);
  // The last ink is three dots on the baseline: nothing above them in the last columns.
  EXPECT_EQ(q.Ink(RECT{ink.right - 2, 30, ink.right + 1, 30 + tm.tmAscent - 3}), 0);
  EXPECT_GT(q.Ink(RECT{ink.right - dots.cx, 30 + tm.tmAscent - 3, ink.right + 1, 30 + tm.tmAscent + 1}), 2);
  SelectObject(q.dc, qold);
  // ExtTextOutA's advances: each character where the array puts it (bytes of a pair summed).
  Page e;
  HGDIOBJ eold = SelectObject(e.dc, f);
  const INT dx[] = {40, 40, 20, 20};
  ExtTextOutA(e.dc, 10, 10, 0, nullptr, "ll字", 4, dx);
  EXPECT_GT(e.Ink(RECT{10, 10, 30, 40}), 0);
  EXPECT_EQ(e.Ink(RECT{25, 10, 49, 40}), 0);  // the gap the first advance leaves
  EXPECT_GT(e.Ink(RECT{50, 10, 70, 40}), 0);
  EXPECT_GT(e.Ink(RECT{90, 10, 110, 40}), 0);  // the pair at 10 + 40 + 40
  SelectObject(e.dc, eold);
  SelectObject(p.dc, old);
  DeleteObject(f);
}

TEST(Text, JapaneseWrapsBetweenCharactersNotOnlyAtBlanks) {
  Page p;
  HFONT f = Font(FW_NORMAL, false, false, false);
  HGDIOBJ old = SelectObject(p.dc, f);
  // One blank early, then a long run without one: the second line must not be the whole run.
  const std::string text = "A 日本語の文章は空白がなくても文字と文字の間で折り返される";
  RECT r{0, 0, 120, 0};
  const int h = DrawTextA(p.dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
  TEXTMETRICA tm;
  GetTextMetricsA(p.dc, &tm);
  EXPECT_GE(h / tm.tmHeight, 4);
  EXPECT_LE(r.right, 120);
  // The first line holds more than the "A": the break goes between the Japanese characters.
  RECT one{0, 0, 120, 0};
  DrawTextA(p.dc, text.c_str(), -1, &one, DT_CALCRECT | DT_WORDBREAK);
  SIZE a;
  GetTextExtentPoint32A(p.dc, "A", 1, &a);
  EXPECT_GT(one.right, 120 * 3 / 4);
  // Wrapped into a rectangle two lines high: two lines drawn, the second ending in "...", nothing
  // cut through below them.
  Page q;
  HGDIOBJ qold = SelectObject(q.dc, f);
  RECT two{0, 0, 120, 2 * tm.tmHeight + tm.tmHeight / 2};
  DrawTextA(q.dc, text.c_str(), -1, &two, DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS);
  RECT ink = q.InkBox();
  EXPECT_LT(ink.bottom, 2 * tm.tmHeight);
  const int base = tm.tmHeight + tm.tmAscent;
  EXPECT_EQ(q.Ink(RECT{ink.right - 1, tm.tmHeight, ink.right + 1, base - 3}), 0);  // dots on the baseline
  EXPECT_GT(q.Ink(RECT{ink.right - 1, base - 3, ink.right + 1, base + 1}), 0);
  SelectObject(q.dc, qold);
  SelectObject(p.dc, old);
  DeleteObject(f);
}

TEST(Icons, StockIconsAreDistinctPicturesAndCursorsHaveAShape) {
  struct Case {
    LPCSTR id;
    COLORREF centre;  // the colour at the picture's middle or its mark
  } cases[] = {{IDI_HAND, RGB(255, 255, 255)}, {IDI_QUESTION, RGB(0, 0, 255)}, {IDI_ASTERISK, RGB(0, 0, 255)},
               {IDI_EXCLAMATION, RGB(0, 0, 0)}, {IDI_APPLICATION, RGB(255, 255, 255)}};
  std::vector<std::vector<COLORREF>> seen;
  for (const Case& c : cases) {
    HICON icon = LoadIconA(nullptr, c.id);
    ASSERT_TRUE(icon);
    Page p;
    RECT all{0, 0, 300, 60};
    FillRect(p.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    DrawIcon(p.dc, 0, 0, icon);
    std::vector<COLORREF> px;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) px.push_back(GetPixel(p.dc, x, y));
    // A picture, not a blank square: several colours, the ground showing at a corner.
    EXPECT_EQ(px[0], GetSysColor(COLOR_BTNFACE)) << reinterpret_cast<uintptr_t>(c.id);
    int marked = 0;
    for (int y = 12; y < 24; ++y)
      for (int x = 12; x < 20; ++x) marked += px[size_t(y) * 32 + x] == c.centre;
    EXPECT_GT(marked, 4) << reinterpret_cast<uintptr_t>(c.id);
    for (const auto& other : seen) EXPECT_NE(other, px);
    seen.push_back(px);
  }
  EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), LoadIconA(nullptr, IDI_ERROR));
  // Cursors: the arrow and the I-beam are different shapes with clear ground around them.
  Page p;
  DrawIcon(p.dc, 0, 0, LoadCursorA(nullptr, IDC_ARROW));
  DrawIcon(p.dc, 40, 0, LoadCursorA(nullptr, IDC_IBEAM));
  EXPECT_GT(p.Ink(RECT{0, 0, 32, 32}), 20);
  EXPECT_GT(p.Ink(RECT{40, 0, 72, 32}), 20);
  EXPECT_EQ(GetPixel(p.dc, 31, 0), RGB(255, 255, 255));
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), LoadIconA(nullptr, IDI_APPLICATION));
}

}  // namespace

// Children draw on their parent's surface: a parent that does not clip them paints over them
// when it is invalidated, so they are invalidated with it and drawn again afterwards; one that
// clips them leaves them alone.
LRESULT CALLBACK PaintsRed(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProcA(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  DeleteObject(red);
  EndPaint(h, &ps);
  return 0;
}

TEST(Invalidation, AParentThatDoesNotClipItsChildrenHasThemDrawnAgain) {
  WNDCLASSA parentClass{}, childClass{};
  parentClass.lpfnWndProc = DefWindowProcA;
  parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  parentClass.lpszClassName = "InvalidationParent";
  childClass.lpfnWndProc = PaintsRed;
  childClass.lpszClassName = "InvalidationChild";
  RegisterClassA(&parentClass);
  RegisterClassA(&childClass);
  for (DWORD clip : {DWORD{0}, DWORD{WS_CLIPCHILDREN}}) {
    SCOPED_TRACE(clip);
    HWND parent = CreateWindowExA(0, "InvalidationParent", "", WS_POPUP | WS_VISIBLE | clip, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "InvalidationChild", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 20, 60, 40, parent,
                                 nullptr, nullptr, nullptr);
    auto drain = [] {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    drain();
    RECT left{0, 0, 100, 100};  // over part of the child, not all of it
    InvalidateRect(parent, &left, TRUE);
    RECT due{};
    EXPECT_EQ(GetUpdateRect(child, &due, FALSE) != FALSE, clip == 0);
    if (!clip) {
      EXPECT_EQ(due.right, 100 - 50 - 1);  // client coordinates, inside the border
    }
    drain();
    HDC dc = GetDC(parent);
    EXPECT_EQ(GetPixel(dc, 70, 40), RGB(255, 0, 0));  // the child's drawing, not the parent's ground
    EXPECT_EQ(GetPixel(dc, 20, 40), RGB(255, 255, 255));
    ReleaseDC(parent, dc);
    DestroyWindow(parent);
  }
}
