// LAYER and ILAYER on pages from nginx: parsed into their own content, placed at the page's
// position or in the line, filled with their colour, drawn in z order above the page, and left
// out while hidden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagepane/htmform.h"
#include "pagepane/htmlayer.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmview.h"
#include "pel/canvas.h"
#include "pel/testing.h"

namespace {

constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF, kWhite = 0xFFFFFF;

class Layers : public Loading {
 protected:
  // Loads a served page and paints the view.
  bool Show(const std::string& name) {
    if (!Load(server_.Url("/" + name)) || !PumpUntil([&] { return Top().m_bLayoutDone; })) return false;
    HWND view = Top().GetViewHwnd();
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    PumpFor(50);
    return true;
  }
  std::vector<CHtmLayerElement*> Found() {
    std::vector<CHtmLayerElement*> found;
    Collect(Top().m_document.FirstNode(), found);
    return found;
  }
  static void Collect(CHtmNode* n, std::vector<CHtmLayerElement*>& found) {
    for (; n; n = n->m_pNext)
      if (auto* l = dynamic_cast<CHtmLayerElement*>(n)) {
        found.push_back(l);
        Collect(l->Content()->m_pFirstChild, found);
      } else if (auto* c = dynamic_cast<CHtmContainer*>(n)) {
        Collect(c->m_pFirstChild, found);
      }
  }
  HtmBlockEntry Entry(const CHtmLayerElement* l) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(l->m_nBlock, &e));
    return e;
  }
  // The layer's block in the view's client pixels.
  RECT InView(const CHtmLayerElement* l) { return Top().Painter()->BlockRectToClient(Entry(l).placed); }
  COLORREF Pixel(int x, int y) {
    HWND view = Top().GetViewHwnd();
    HDC dc = GetWindowDC(view);
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(view, dc);
    return c;
  }
  // Pixels in r that are neither of the two colours: the text drawn there.
  int Marked(const RECT& r, COLORREF a, COLORREF b) {
    HWND view = Top().GetViewHwnd();
    HDC dc = GetWindowDC(view);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        n += c != a && c != b;
      }
    ReleaseDC(view, dc);
    return n;
  }
  void Dump(const char* name) {
    if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP"))
      pel::gdi::SaveWindowPng(Top().GetViewHwnd(), std::string(dir) + "/" + name + ".png");
  }
  Nginx server_;
};

TEST_F(Layers, PositionedLayersStandAtTheirPlaceOverThePageInZOrder) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  ASSERT_TRUE(server_.Serve({{"l.html", "<html><body><p>Page text of the first line</p>\r\n"
                   "<layer name=low left=100 top=150 width=200 z-index=2 bgcolor=\"#ff0000\">Low layer words "
                   "<b>bold</b></layer>\r\n"
                   "<layer name=high left=150 top=160 width=200 z-index=5 bgcolor=\"#0000ff\">High</layer>\r\n"
                   "<layer left=400 top=20 width=80 visibility=hide bgcolor=\"#ffff00\">Hidden</layer>\r\n"
                   "<p>Before <ilayer width=60 bgcolor=\"#ffff00\">in</ilayer> after the layer</p>\r\n"
                   "<p>Last words</p></body></html>"},
                             {"plain.html", "<html><body><p>Page text of the first line</p>\r\n"
                                            "<p>Before <ilayer width=60 bgcolor=\"#ffff00\">in</ilayer> after the layer</p>\r\n"
                                            "<p>Last words <ilayer bgcolor=\"#ffff00\">short</ilayer> tail</p></body></html>"}}));
  ASSERT_TRUE(Show("l.html"));
  Dump("layers");
  const std::vector<CHtmLayerElement*> layers = Found();
  ASSERT_EQ(layers.size(), 4u);
  CHtmLayerElement &low = *layers[0], &high = *layers[1], &hidden = *layers[2], &inLine = *layers[3];
  for (CHtmLayerElement* l : layers) ASSERT_NE(l->m_nBlock, kHtmNone);
  std::string text;
  TextOf(low.Content()->m_pFirstChild, text);
  EXPECT_EQ(text, "Low layer words bold") << "the content up to the end tag";
  EXPECT_EQ(low.z, 2);
  EXPECT_EQ(low.background, 0x0000FFu);
  EXPECT_TRUE(inLine.inLine);
  EXPECT_EQ(hidden.visibility, CHtmLayerElement::kHide);

  // LEFT and TOP put the layer there, WIDTH gives its width, its content its height.
  const RECT lowRect = InView(&low), highRect = InView(&high);
  EXPECT_EQ(lowRect.left, 100);
  EXPECT_EQ(lowRect.top, 150);
  EXPECT_EQ(lowRect.right - lowRect.left, 200);
  EXPECT_GT(lowRect.bottom - lowRect.top, 8) << "as tall as its line of text";
  EXPECT_LT(lowRect.bottom - lowRect.top, 60);
  EXPECT_EQ(highRect.left, 150);
  EXPECT_EQ(highRect.top, 160);

  // BGCOLOR fills the rectangle and the text stands on it.
  EXPECT_EQ(Pixel(lowRect.right - 3, lowRect.top + 1), kRed);
  EXPECT_GT(Marked({lowRect.left, lowRect.top, lowRect.left + 100, lowRect.bottom}, kRed, kWhite), 20);
  // The higher z is drawn over the lower where they meet.
  ASSERT_LT(highRect.top, lowRect.bottom) << "the two overlap";
  EXPECT_EQ(Pixel(lowRect.right - 3, highRect.top + 1), kBlue);
  EXPECT_EQ(Pixel(highRect.right - 3, highRect.top + 1), kBlue);

  // Hidden: nothing drawn where it would stand.
  EXPECT_NE(Entry(&hidden).flags & kHtmBlockHidden, 0);
  for (int x = 400; x < 480; x += 7) EXPECT_EQ(Pixel(x, 22), kWhite) << x;

  // The page's own text flows as if the positioned layers were not there; the in-line layer
  // stands in its line after "Before", filled with its colour.
  const HtmBlockEntry ie = Entry(&inLine);
  EXPECT_EQ(ie.kind, 2);
  const RECT inRect = InView(&inLine);
  EXPECT_GT(inRect.left, 20) << "after the words before it";
  EXPECT_GT(inRect.top, 20);
  EXPECT_LT(inRect.top, 100) << "in the flow, not pushed below the positioned layers";
  EXPECT_EQ(inRect.right - inRect.left, 60);
  EXPECT_EQ(Pixel(inRect.right - 2, inRect.top + 1), kYellow);
  EXPECT_GT(Marked(inRect, kYellow, kWhite), 5) << "its text";
  // Without the positioned layers the line stands where it stood with them.
  ASSERT_TRUE(Show("plain.html"));
  const std::vector<CHtmLayerElement*> alone = Found();
  ASSERT_EQ(alone.size(), 2u);
  const RECT plain = InView(alone[0]);
  EXPECT_EQ(plain.top, inRect.top) << "positioned layers take no room in the text";
  EXPECT_EQ(plain.left, inRect.left);
  // Without WIDTH an in-line layer is as wide as its text and the line goes on after it.
  const RECT shrunk = InView(alone[1]);
  EXPECT_GT(shrunk.left, 40);
  EXPECT_GT(shrunk.right - shrunk.left, 20);
  EXPECT_LT(shrunk.right - shrunk.left, 80);
  EXPECT_GT(Marked({shrunk.right + 2, shrunk.top, shrunk.right + 40, shrunk.bottom}, kWhite, kWhite), 10) << "tail";
  Dump("layers-inline");
}

TEST_F(Layers, NamedNeighboursOrderLayersOfOneZ) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  // The second layer overlaps the first; who is drawn on top follows the page's words.
  struct Case {
    const char* second;
    COLORREF top;
  } cases[] = {
      {"", kBlue},                  // one z: the later is drawn later
      {"below=first", kRed},        // BELOW the first: drawn before it
      {"above=first", kBlue},       // ABOVE the first
      {"z-index=-1", kRed},         // a lower z
      {"below=nosuch", kBlue},      // an unknown name changes nothing
  };
  std::vector<std::pair<std::string, std::string>> pages;
  for (const Case& c : cases)
    pages.push_back({"z" + std::to_string(pages.size()) + ".html",
                     std::string("<html><body>text<layer name=first left=20 top=40 width=100 bgcolor=\"#ff0000\">one</layer>"
                                 "<layer left=60 top=50 width=100 bgcolor=\"#0000ff\" ") +
                         c.second + ">two</layer></body></html>"});
  ASSERT_TRUE(server_.Serve(pages));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.second);
    ASSERT_TRUE(Show(pages[i].first));
    const std::vector<CHtmLayerElement*> layers = Found();
    ASSERT_EQ(layers.size(), 2u);
    const RECT a = InView(layers[0]), b = InView(layers[1]);
    ASSERT_LT(b.top, a.bottom);
    EXPECT_EQ(Pixel(a.right - 2, b.top + 1), c.top);
    if (c.top == kRed) Dump("layers-below");
  }
}

TEST_F(Layers, NestedUnclosedAndOutlandishLayersStandWhereTheyCan) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  ASSERT_TRUE(server_.Serve({{"n.html", "<html><body>page<layer left=10 top=10 width=300 bgcolor=\"#00ff00\">outer"
                                        "<layer left=20 top=30 width=50 bgcolor=\"#0000ff\">inner</layer> more</layer>"
                                        "<layer left=99999999 top=-7 width=-3 z-index=99999999999>far"
                                        "<ilayer>never closed"}}));
  ASSERT_TRUE(Show("n.html"));
  Dump("layers-nested");
  const std::vector<CHtmLayerElement*> layers = Found();
  ASSERT_EQ(layers.size(), 4u);
  // The inner layer's position is taken in the outer layer, and it is drawn over it.
  const RECT outer = InView(layers[0]), inner = InView(layers[1]);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(inner.left, 30);
  EXPECT_EQ(inner.top, 40);
  EXPECT_EQ(Pixel(inner.right - 2, inner.top + 1), kBlue);
  std::string outerText;
  TextOf(layers[0]->Content()->m_pFirstChild, outerText);
  EXPECT_EQ(outerText, "outer more") << "the text after the inner layer is the outer one's";
  EXPECT_GT(Marked({outer.left + 36, outer.top, outer.right, outer.bottom}, 0x00FF00, 0x00FF00), 10) << "more";
  // Values past the bounds are cut to them; the unclosed layers take the rest of the page.
  EXPECT_EQ(layers[2]->left, 1 << 16);
  EXPECT_EQ(layers[2]->top, 0);
  EXPECT_EQ(layers[2]->width, -1);
  EXPECT_EQ(layers[2]->z, 1 << 24);
  std::string rest;
  TextOf(layers[3]->Content()->m_pFirstChild, rest);
  EXPECT_EQ(rest, "never closed");
}

TEST_F(Layers, ABackgroundPictureIsTiledOverTheLayerAndItsInnerLayers) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  pel::testing::ScratchDir dir{"tile"};
  const std::string path = dir / "t.gif";
  if (std::system(("convert -size 8x8 xc:#00ff00 " + path + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "convert";
  ASSERT_TRUE(server_.Serve({{"t.gif", pel::testing::ReadFile(path)},
                             {"b.html", "<html><body>page<layer left=40 top=40 width=200 background=\"t.gif\" "
                                        "bgcolor=\"#ff0000\">tiled<layer left=0 top=30 width=50>inner</layer></layer>"
                                        "</body></html>"}}));
  ASSERT_TRUE(Show("b.html"));
  const std::vector<CHtmLayerElement*> layers = Found();
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return layers[0]->ReadyBackground() != nullptr; }));
  InvalidateRect(Top().GetViewHwnd(), nullptr, TRUE);
  UpdateWindow(Top().GetViewHwnd());
  Dump("layers-tiled");
  const RECT outer = InView(layers[0]), inner = InView(layers[1]);
  EXPECT_EQ(Pixel(outer.right - 2, outer.top + 1), 0x00FF00u) << "the picture, not the colour";
  EXPECT_EQ(Pixel(inner.right - 2, inner.bottom - 2), 0x00FF00u) << "the outer layer's picture";
}

TEST(LayerKinds, AFormRequestNodeIsNoLayer) {
  CHtmFormRequestNode request;
  CHtmLayerElement layer(false);
  EXPECT_NE(request.m_nKind, layer.m_nKind);
  EXPECT_FALSE(request.IsKindOf(CHtmLayerElement::kKind));
  EXPECT_FALSE(layer.IsKindOf(CHtmFormRequestNode::kKind));
}

}  // namespace
