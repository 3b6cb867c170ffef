// Rules as the painter draws them: a sunken band, a solid one without shading, a shaded one
// filled with the rule's own colour inside its sunken edge (unless the page's colours are
// ignored), and on paper a solid band whatever the shading, read back by pixel. With
// PAGEPANE_PAINT_DUMP set to a folder, each picture is left there as a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmsettings.h"

namespace {

constexpr uint32_t kNoShade = 0x4000;  // the rule attribute's no-shading flag

// A window the painter draws into; its pixels are read back after a PNG dump (the dump
// repaints it whole). With PAGEPANE_PAINT_DUMP set the PNG stays, named after the case.
CHtmPainter* g_painter = nullptr;
LRESULT CALLBACK PaintedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (dc && g_painter) g_painter->Paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Painted {
  HWND hwnd;
  HDC dc = nullptr;
  int w, h;
  Painted(CHtmPainter& painter, int width, int height, const std::string& name) : w(width), h(height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintedProc;
    wc.lpszClassName = "RulePainted";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "RulePainted", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    g_painter = &painter;
    const char* dir = std::getenv("PAGEPANE_PAINT_DUMP");
    const std::string png = dir ? std::string(dir) + "/" + name + ".png" : testing::TempDir() + "rule-shot.png";
    pel::gdi::SaveWindowPng(hwnd, png);
    if (!dir) remove(png.c_str());
    g_painter = nullptr;
    dc = GetWindowDC(hwnd);
  }
  ~Painted() {
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
  }
};

// The colours down the rule's middle column, top to bottom, without repeats.
std::vector<COLORREF> Column(const Painted& c, int x) {
  std::vector<COLORREF> out;
  for (int y = 0; y < c.h; ++y) {
    const COLORREF v = GetPixel(c.dc, x, y);
    if (out.empty() || out.back() != v) out.push_back(v);
  }
  return out;
}

// A store holding one rule of six pixels alone on its line.
std::unique_ptr<CHtmBlockStore> RuleStore(uint32_t flags, COLORREF colour) {
  auto store = std::make_unique<CHtmBlockStore>();
  if (!store->Open() || !store->SelectBlock(store->Root())) return nullptr;
  HtmBlockEntry e;
  store->ReadBlockEntry(store->Root(), &e);
  if (!store->UpdateBlockRect(store->Root(), {0, 0, 14000, kHtmNone}, e.margins)) return nullptr;
  HtmCharAttr rule;
  HtmRunAttrInit(&rule);
  rule.size = 100;
  rule.sizeNumber = 1;  // percent
  rule.spacing = store->OnePixelX() * 6;
  rule.flags |= flags;
  rule.color = colour;
  const char16_t code = 12;
  if (!store->SelectBlock(store->Root()) ||
      !store->StoreRunText(DWORD(store->CurrentState().textLength), 1, reinterpret_cast<const HtmTextUnit*>(&code),
                           &rule, true) ||
      !store->SelectAndLayout(store->Root(), false))
    return nullptr;
  return store;
}

TEST(Rules, ShadedPlainAndColouredByPixel) {
  const COLORREF white = 0xFFFFFF, dark = 0x606060, light = 0xDDDDDD, green = RGB(0, 0x99, 0);
  HtmColorSettings ignoring;
  ignoring.nonDocColor = 1;
  const struct {
    const char* name;
    uint32_t flags;
    COLORREF colour;
    const HtmColorSettings* settings;
    std::vector<COLORREF> column;
    bool paper = false;
  } cases[] = {
      // Sunken: the shaded edge above, the lit one below, the page between.
      {"rule-shaded", 0, 0xFFFFFFFF, nullptr, {white, dark, white, light, white}},
      {"rule-noshade", kNoShade, 0xFFFFFFFF, nullptr, {white, dark, white}},
      // Shaded in its own colour: filled with it inside the sunken edge.
      {"rule-coloured", 0, green, nullptr, {white, dark, green, light, white}},
      {"rule-coloured-noshade", kNoShade, 0x02000000 | green, nullptr, {white, green, white}},
      // The page's colours ignored: the rule's own colour gives way.
      {"rule-coloured-ignored", 0, green, &ignoring, {white, dark, white, light, white}},
      // On paper a shaded rule is a band of its fill colour: its own, else the shaded edge's.
      {"rule-shaded-paper", 0, 0xFFFFFFFF, nullptr, {white, dark, white}, true},
      {"rule-coloured-paper", 0, green, nullptr, {white, green, white}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = RuleStore(c.flags, c.colour);
    ASSERT_TRUE(store);
    CHtmPainter painter(*store);
    painter.m_pSettings = c.settings;
    painter.m_bPaperRules = c.paper;
    Painted canvas(painter, 300, 60, c.name);
    EXPECT_EQ(Column(canvas, 150), c.column);
    // The solid band is the rule's six pixels.
    if (c.column.size() == 3) {
      int rows = 0;
      for (int y = 0; y < canvas.h; ++y) rows += GetPixel(canvas.dc, 150, y) == c.column[1];
      EXPECT_EQ(rows, 6);
    }
  }
}

}  // namespace
