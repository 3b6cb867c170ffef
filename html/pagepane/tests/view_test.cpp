// The view window and the layout driver on pages the control loads: loading steps, image
// re-placement, resizing, the page's end, panning, the paint guard, hovering and link drags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmview.h"
#include "pel/pngread.h"

namespace {

class ViewPage : public Loading {
 protected:
  void TearDown() override {
    CHtmView::DragRunner() = nullptr;
    HtmModule().synchronous = 0;
    for (CHtmImageElement* e : images) delete e;
    images.clear();
    Loading::TearDown();
  }
  // A page of the control's own, parsed and laid out through the window thread.
  void Show(const std::string& html, const char* anchor = nullptr) {
    CHtmPageStream* stream = Top().LoadFrameSet("text/html");
    if (anchor) Top().SetAnchor(anchor);
    stream->Write(html.c_str(), -1);
    stream->SetEOF();
    ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  }
  CHtmView& View() { return Top().View(); }
  CHtmLayout& Layout() { return *Top().m_document.m_pLayout; }
  void Move(int x, int y, UINT keys = 0) { SendMessageA(View().GetSafeHwnd(), WM_MOUSEMOVE, keys, MAKELPARAM(x, y)); }
  bool HasUpdate() {
    RECT r{};
    return GetUpdateRect(View().GetSafeHwnd(), &r, FALSE) && !IsRectEmpty(&r);
  }
  // `count` image elements of one test image, each an object of 20 x 20 pixels in the page's
  // text, laid out with it.
  CHtmImageData* PlaceImages(int count, const char* url) {
    CHtmDocument& d = Top().m_document;
    CHtmBlockStore& store = d.m_store;
    store.SelectBlock(store.Root());
    for (int i = 0; i < count; ++i) {
      auto* e = new CHtmImageElement;
      e->m_pDocument = &d;
      images.push_back(e);
      EXPECT_TRUE(Layout().AddSizedObject(e, SIZE{20, 20}, nullptr));
      e->m_pReference = d.GetImageReference(DWORD(1000 + i), e, url, i == 0, false, nullptr);
      EXPECT_NE(e->m_pReference, nullptr);
    }
    store.SelectBlock(store.Root());
    store.LayoutAll();
    return images.empty() || !images[0]->m_pReference ? nullptr : images[0]->m_pReference->image;
  }
  static void SetState(CHtmImageData* image, int32_t state, int32_t w, int32_t h) {
    EnterCriticalSection(&image->m_lock);
    image->m_state = state;
    image->m_width = w;
    image->m_height = h;
    image->m_sizeKnown = w > 0 && h > 0;
    LeaveCriticalSection(&image->m_lock);
  }
  std::vector<CHtmImageElement*> images;
};

const char kWords[] = "<html><body><p>Some words before the pictures, and more after them.</p></body></html>";

// A failed image with ten elements lays nothing out per element and the root once at the end;
// with nine each element is shown as it is re-placed.
TEST_F(ViewPage, FailedImageShowsTenElementsOnceAndNineEach) {
  for (int count : {10, 9}) {
    SCOPED_TRACE(count);
    Show(kWords);
    CHtmImageData* image = PlaceImages(count, ("http://127.0.0.1:9/failed" + std::to_string(count) + ".gif").c_str());
    ASSERT_NE(image, nullptr);
    SetState(image, kHtmImageFailed, 0, 0);
    const int layouts = Layout().m_nRootLayouts, shown = View().m_nShown;
    ValidateRect(View().GetSafeHwnd(), nullptr);
    Top().OnImageNotify(4, reinterpret_cast<LPARAM>(image));
    EXPECT_EQ(View().m_nShown - shown, count >= 10 ? 1 : count);
    EXPECT_EQ(Layout().m_nRootLayouts - layouts, count >= 10 ? 1 : 0);
    EXPECT_FALSE(Layout().FullRelayoutPending());
    EXPECT_TRUE(HasUpdate());
    // Every element took the placeholder's size and its block followed.
    for (CHtmImageElement* e : images) {
      EXPECT_EQ(e->m_width.value, kHtmPlaceholderWidth);
      HtmBlockEntry b;
      ASSERT_TRUE(Top().m_document.m_store.ReadBlockEntry(Layout().NodeBlock(e), &b));
      EXPECT_EQ(b.outer.right - b.outer.left, kHtmPlaceholderWidth * Top().m_document.m_store.OnePixelX());
    }
    for (CHtmImageElement* e : images) delete e;
    images.clear();
  }
}

// "Aync" 1 (the default): the ready message re-places nothing; with it off the element takes
// the image's size there.
TEST_F(ViewPage, ReadyImageReplacesOnlyWhenSynchronous) {
  Show(kWords);
  CHtmImageData* image = PlaceImages(1, "http://127.0.0.1:9/ready.gif");
  ASSERT_NE(image, nullptr);
  SetState(image, kHtmImageDecoded, 40, 30);
  const int shown = View().m_nShown;
  Top().OnImageNotify(2, reinterpret_cast<LPARAM>(image));
  EXPECT_EQ(View().m_nShown, shown);
  EXPECT_EQ(images[0]->m_width.value, -1);
  HtmModule().synchronous = 1;
  Top().OnImageNotify(2, reinterpret_cast<LPARAM>(image));
  EXPECT_EQ(View().m_nShown, shown + 1);
  EXPECT_EQ(images[0]->m_width.value, 40);
  // A handle that names no live image is ignored.
  int local = 0;
  EXPECT_EQ(Top().OnImageNotify(2, reinterpret_cast<LPARAM>(&local)), 0);
}

// The frame message redraws with the frame index plus one; progress with the current frame.
TEST_F(ViewPage, FrameMessagesCarryTheIndexPlusOne) {
  Show(kWords);
  CHtmImageData* image = PlaceImages(2, "http://127.0.0.1:9/anim.gif");
  ASSERT_NE(image, nullptr);
  Top().OnImageFrame(3, reinterpret_cast<LPARAM>(image));
  for (CHtmImageElement* e : images) EXPECT_EQ(View().m_objectFrames[e], 4);
  EXPECT_EQ(HtmFrameIndex(View().m_objectFrames[images[0]], 0), 3);
  Top().OnImageProgress(0, reinterpret_cast<LPARAM>(image));
  for (CHtmImageElement* e : images) EXPECT_EQ(View().m_objectFrames[e], kHtmCurrentFrame);
}

TEST_F(ViewPage, ResizesUnderFiveUnitsLayNothingOut) {
  Show(Paragraphs(3000));
  HtmBlockEntry root;
  CHtmBlockStore& store = Top().m_document.m_store;
  ASSERT_TRUE(store.ReadBlockEntry(store.Root(), &root));
  const int32_t width = root.outer.right - root.outer.left;
  struct Case {
    int32_t delta;
    bool lays;
  };
  for (const Case& c : {Case{3, false}, Case{-3, false}, Case{4, false}, Case{5, true}, Case{-400, true}}) {
    SCOPED_TRACE(c.delta);
    ASSERT_TRUE(store.ReadBlockEntry(store.Root(), &root));
    const int32_t now = root.outer.right - root.outer.left;
    const int before = Layout().m_nRootLayouts;
    Layout().ResizeRoot({0, 0, now + c.delta, 0});
    EXPECT_EQ(Layout().m_nRootLayouts - before, c.lays ? 1 : 0);
  }
  EXPECT_NE(width, 0);
  // A real resize of the view through its window lays the root out for the new width.
  const int before = Layout().m_nRootLayouts;
  MoveWindow(View().GetSafeHwnd(), 0, 0, 320, 480, TRUE);
  EXPECT_EQ(Layout().m_nRootLayouts, before + 1);
  EXPECT_EQ(View().m_nWidth, 320);
  ASSERT_TRUE(store.ReadBlockEntry(store.Root(), &root));
  EXPECT_EQ(Top().View().Painter().ToDevice(root.outer.right - root.outer.left), 320);
}

// An untouched view jumps to the page's anchor at its end; one the user scrolled stays.
TEST_F(ViewPage, PageEndKeepsTheUsersScrollPosition) {
  const std::string page = Paragraphs(6000) + "<a name=\"end\">the end</a><p>after</p>";
  Show(page, "end");
  const int32_t jumped = View().Painter().m_scroll.y;
  EXPECT_GT(jumped, 0);

  Top().ResetContent("about:blank");
  View().Painter().m_scroll = {0, 1234};
  View().m_bSuppressJump = 1;
  Show(page, "end");
  EXPECT_EQ(View().Painter().m_scroll.y, 1234);
  View().m_bSuppressJump = 0;
}

TEST_F(ViewPage, LoadEventRunsThroughTheScriptStandIn) {
  std::vector<std::string> ran;
  HtmStandIns::EvalScript() = [&](const char* e) {
    ran.push_back(e);
    return std::string();
  };
  HtmSetScripting(true);
  Show("<html><body onload=\"started()\"><p>text</p></body></html>");
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], "started()");
  EXPECT_GT(View().m_nLines, 0);
}

TEST_F(ViewPage, PanningSpeedsFromTheAnchor) {
  Show(kWords);
  View().m_bPanning = 1;
  View().m_ptPanAnchor = {100, 100};
  struct Case {
    int x, y, speedX, speedY, bits;
  };
  for (const Case& c : {Case{105, 100, 0, 0, 0}, Case{100, 95, 0, 0, 0}, Case{106, 100, -1, 0, 2},
                        Case{94, 100, 1, 0, 2}, Case{100, 113, 0, 2, 1}, Case{100, 87, 0, -2, 1},
                        Case{120, 120, -2, 2, 3}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Move(c.x, c.y);
    EXPECT_EQ(View().m_nPanSpeedX, c.speedX);
    EXPECT_EQ(View().m_nPanSpeedY, c.speedY);
    EXPECT_EQ(View().m_nPanBits, c.bits);
  }
  // One timer for the whole pan.
  EXPECT_EQ(View().m_nPanTimer, kHtmPanTimer);
  View().m_bPanning = 0;
}

TEST_F(ViewPage, PaintInsidePaintIsIgnoredAndDrawnAfter) {
  Show(kWords);
  HWND view = View().GetSafeHwnd();
  PumpFor(50);
  int nested = 0;
  View().m_whilePainting = [&] {
    if (nested++) return;
    RECT r{0, 0, 50, 50};
    InvalidateRect(view, &r, TRUE);
    UpdateWindow(view);
  };
  const int paints = View().m_nPaints;
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  EXPECT_EQ(View().m_nIgnoredPaints, 1);
  EXPECT_EQ(View().m_nPaints, paints + 1);
  // What the nested paint asked for is painted once the outer one is over.
  EXPECT_TRUE(HasUpdate());
  UpdateWindow(view);
  EXPECT_EQ(View().m_nPaints, paints + 2);
  View().m_whilePainting = nullptr;
}

TEST_F(ViewPage, BeforeTheFirstLayoutOnlyTheArrowShows) {
  View().m_nLines = 0;
  View().m_bPanning = 1;
  Move(200, 200);
  EXPECT_EQ(View().m_nPanBits, 0);
  EXPECT_EQ(View().m_hCursor, View().m_hArrowCursor);
  View().m_bPanning = 0;
}

// Over a link of a page from nginx: MouseOnAnchor carries its absolute address; pressing it and
// moving off drags that address as text, while moving over it does not.
TEST_F(ViewPage, HoverAndDragCarryTheAbsoluteAddress) {
  NEED_NGINX();
  struct Host : RecordingHost {
    void MouseOnAnchor(const char* text) override { anchors.push_back(text); }
    std::vector<std::string> anchors;
  };
  ASSERT_TRUE(server.Serve({{"dir/index.html",
                             "<html><body><p><a href=\"sub/next.html\">A link to follow along</a> and plain "
                             "words after it.</p></body></html>"}}));
  Host hover;
  CRURUrizareCtrl control2{&hover};
  ASSERT_TRUE(control2.Create(nullptr, {0, 0, 640, 480}));
  HtmNavigation nav;
  nav.url = server.Url("/dir/index.html");
  control2.DrawData(nav);
  CHtmFrameWnd& top = *control2.GetTopFrame();
  ASSERT_TRUE(PumpUntil([&] { return top.m_bLayoutDone && !top.m_document.m_anchorLinks.empty(); }));
  CHtmView& view = top.View();
  CHtmLink* link = top.m_document.m_anchorLinks[0];
  const std::string full = server.Url("/dir/sub/next.html");
  HWND hwnd = view.GetSafeHwnd();
  auto move = [&](int x, int y) { SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); };
  POINT on{-1, -1};
  for (int y = 2; y < 60 && on.x < 0; y += 3)
    for (int x = 2; x < 400 && on.x < 0; x += 4) {
      move(x, y);
      if (view.m_pHoverLink == link) on = {x, y};
    }
  ASSERT_GE(on.x, 0) << "no point of the page is over its link";
  ASSERT_FALSE(hover.anchors.empty());
  EXPECT_EQ(hover.anchors.back(), full);
  EXPECT_EQ(view.m_hCursor, view.m_hLinkCursor);
  move(600, 400);
  EXPECT_EQ(view.m_pHoverLink, nullptr);
  EXPECT_EQ(hover.anchors.back(), "");

  std::vector<std::string> dragged;
  CHtmView::DragRunner() = [&](HWND, const std::string& text) {
    dragged.push_back(text);
    return DWORD(0);
  };
  link->AddRef();
  view.m_pPressedLink = link;
  move(on.x, on.y);
  EXPECT_TRUE(dragged.empty());
  move(600, 400);
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0], full);
  EXPECT_EQ(view.m_pPressedLink, nullptr);
  EXPECT_EQ(view.m_bDragFinished, 1);

  // The view as a person sees it.
  pel::testing::ScratchDir dir{"viewpng"};
  const std::string png = dir / "view.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(hwnd, png));
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png, &picture));
  int dark = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    if (picture.rgb[i] < 128 && picture.rgb[i + 1] < 128) ++dark;
  EXPECT_GT(dark, 50) << "the page's text is not drawn";
  if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP")) std::system(("cp " + png + " " + keep).c_str());
}

}  // namespace
