// Rules as the painter draws them: a sunken band, a solid one without shading, a solid one in
// the rule's own colour (unless the page's colours are ignored), read back by pixel. With
// PAGEPANE_PAINT_DUMP set to a folder, each canvas is left there as a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmsettings.h"
#include "pel/canvas.h"

namespace {

using pel::testing::Canvas;

constexpr uint32_t kNoShade = 0x4000;  // the rule attribute's no-shading flag

void DumpPng(const Canvas& c, const std::string& name) {
  const char* dir = std::getenv("PAGEPANE_PAINT_DUMP");
  if (!dir) return;
  const std::string ppm = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(ppm.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const COLORREF v = GetPixel(c.dc, x, y);
      const unsigned char rgb[3] = {GetRValue(v), GetGValue(v), GetBValue(v)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
  const std::string command = "convert " + ppm + " " + std::string(dir) + "/" + name + ".png && rm " + ppm;
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "convert failed";
}

// The colours down the rule's middle column, top to bottom, without repeats.
std::vector<COLORREF> Column(const Canvas& c, int x) {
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
  } cases[] = {
      // Sunken: the shaded edge above, the lit one below, the page between.
      {"rule-shaded", 0, 0xFFFFFFFF, nullptr, {white, dark, white, light, white}},
      {"rule-noshade", kNoShade, 0xFFFFFFFF, nullptr, {white, dark, white}},
      {"rule-coloured", 0, green, nullptr, {white, green, white}},
      {"rule-coloured-noshade", kNoShade, 0x02000000 | green, nullptr, {white, green, white}},
      // The page's colours ignored: the rule's own colour gives way.
      {"rule-coloured-ignored", 0, green, &ignoring, {white, dark, white, light, white}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = RuleStore(c.flags, c.colour);
    ASSERT_TRUE(store);
    CHtmPainter painter(*store);
    painter.m_pSettings = c.settings;
    Canvas canvas(300, 60);
    painter.Paint(canvas.dc);
    DumpPng(canvas, c.name);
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
