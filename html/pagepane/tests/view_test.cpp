// The view window and the layout driver on pages the control loads: loading steps, image
// re-placement, resizing, the page's end, panning, the paint guard, hovering and link drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "com/dragdrop.h"
#include "loadhelpers.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmview.h"
#include "pel/droptarget.h"
#include "pel/pngread.h"
#include "user/controls.h"

namespace {

class ViewPage : public Loading {
 protected:
  void TearDown() override {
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

// Ten elements whose image changed their size show nothing until one final root layout; nine
// show each at once. Both roads: the image failed (WM_USER+150, the placeholder's size) and
// queued elements whose image arrived (WM_USER+153, its size).
TEST_F(ViewPage, TenSizeChangesShowOnceAndNineEach) {
  struct Road {
    const char* name;
    bool failed;
    int32_t width;
  };
  for (const Road& road : {Road{"failed", true, kHtmPlaceholderWidth}, Road{"queued", false, 40}})
    for (int count : {10, 9}) {
      SCOPED_TRACE(std::string(road.name) + " " + std::to_string(count));
      Show(kWords);
      const std::string url = "http://127.0.0.1:9/" + std::string(road.name) + std::to_string(count) + ".gif";
      CHtmImageData* image = PlaceImages(count, url.c_str());
      ASSERT_NE(image, nullptr);
      const int layouts = Layout().m_nRootLayouts, shown = View().m_nShown;
      ValidateRect(View().GetSafeHwnd(), nullptr);
      if (road.failed) {
        SetState(image, kHtmImageFailed, 0, 0);
        SendMessageA(Top().GetSafeHwnd(), kHtmImageStateMessage, 4, reinterpret_cast<LPARAM>(image));
      } else {
        SetState(image, kHtmImageDecoded, 40, 30);
        EnterCriticalSection(&image->m_lock);
        image->m_flags |= 4;  // data is there: queuing posts WM_USER+153
        LeaveCriticalSection(&image->m_lock);
        for (CHtmImageElement* e : images) e->QueuePendingImage(0);
        ASSERT_TRUE(PumpUntil([&] { return images.back()->m_width.value == 40; }, 3000));
        PumpFor(20);
      }
      EXPECT_EQ(View().m_nShown - shown, count >= 10 ? 1 : count);
      EXPECT_EQ(Layout().m_nRootLayouts - layouts, count >= 10 ? 1 : 0);
      EXPECT_FALSE(Layout().FullRelayoutPending());
      // Whatever moved is repainted: every object's place lies in the area to paint (the
      // queued road painted that area while it pumped).
      RECT update{};
      if (road.failed) {
        EXPECT_TRUE(GetUpdateRect(View().GetSafeHwnd(), &update, FALSE));
        CHtmPainter& p = View().Painter();
        for (CHtmImageElement* e : images) {
          HtmBlockEntry b;
          ASSERT_TRUE(Top().m_document.m_store.ReadBlockEntry(Layout().NodeBlock(e), &b));
          EXPECT_LE(update.left, p.ToDevice(b.placed.left));
          EXPECT_LE(update.top, p.ToDevice(b.placed.top));
          EXPECT_GE(update.right, p.ToDevice(b.placed.right));
          EXPECT_GE(update.bottom, p.ToDevice(b.placed.bottom));
        }
      }
      if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP"))
        pel::gdi::SaveWindowPng(View().GetSafeHwnd(), std::string(keep) + "-" + road.name + std::to_string(count) + ".png");
      // Every element took the new size, its block followed and the line was laid out again
      // around it: no two objects overlap.
      std::vector<HtmRect> placed;
      for (CHtmImageElement* e : images) {
        EXPECT_EQ(e->m_width.value, road.width);
        HtmBlockEntry b;
        ASSERT_TRUE(Top().m_document.m_store.ReadBlockEntry(Layout().NodeBlock(e), &b));
        EXPECT_EQ(b.outer.right - b.outer.left, road.width * Top().m_document.m_store.OnePixelX());
        for (const HtmRect& o : placed)
          EXPECT_FALSE(b.placed.left < o.right && o.left < b.placed.right && b.placed.top < o.bottom && o.top < b.placed.bottom)
              << "objects overlap";
        placed.push_back(b.placed);
      }
      for (CHtmImageElement* e : images) delete e;
      images.clear();
    }
}

// Images of a page from nginx that do not exist: told of the failure, every element of the
// page takes the placeholder's size, in a block of that size, and no two overlap.
TEST_F(ViewPage, MissingImagesOfALoadedPageTakeThePlaceholder) {
  NEED_NGINX();
  std::string page = "<html><body><p>Pictures that never come:";
  for (int i = 0; i < 12; ++i) page += " word <img src=\"missing.gif\">";
  page += " and the end.</p></body></html>";
  ASSERT_TRUE(server.Serve({{"index.html", page}}));
  ASSERT_TRUE(Load(server.Url("/index.html")));
  std::vector<CHtmImageElement*> found;
  for (CHtmNode* n : Layout().PlacedNodes())
    if (auto* e = dynamic_cast<CHtmImageElement*>(n)) found.push_back(e);
  ASSERT_EQ(found.size(), 12u);
  CHtmImageData* image = found[0]->GetImage();
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    EnterCriticalSection(&image->m_lock);
    const bool failed = (image->m_state & 8) != 0;
    LeaveCriticalSection(&image->m_lock);
    return failed;
  }));
  // What the failed image tells the windows that show it.
  SendMessageA(Top().GetSafeHwnd(), kHtmImageStateMessage, 4, reinterpret_cast<LPARAM>(image));
  CHtmBlockStore& store = Top().m_document.m_store;
  std::vector<HtmRect> placed;
  for (CHtmImageElement* e : found) {
    if (e->GetImage() != image) continue;  // a later element may have asked again after the failure
    EXPECT_EQ(e->m_width.value, kHtmPlaceholderWidth);
    const int32_t block = Layout().NodeBlock(e);
    ASSERT_NE(block, kHtmNone);
    HtmBlockEntry b;
    ASSERT_TRUE(store.ReadBlockEntry(block, &b));
    EXPECT_EQ(b.outer.right - b.outer.left, kHtmPlaceholderWidth * store.OnePixelX());
    for (const HtmRect& o : placed)
      EXPECT_FALSE(b.placed.left < o.right && o.left < b.placed.right && b.placed.top < o.bottom && o.top < b.placed.bottom)
          << "objects overlap";
    placed.push_back(b.placed);
  }
  EXPECT_FALSE(placed.empty());
}

// "Aync" 1 (the default): the ready message re-places nothing; with it off the element takes
// the image's size there.
TEST_F(ViewPage, ReadyImageReplacesOnlyWhenSynchronous) {
  Show(kWords);
  CHtmImageData* image = PlaceImages(1, "http://127.0.0.1:9/ready.gif");
  ASSERT_NE(image, nullptr);
  SetState(image, kHtmImageDecoded, 40, 30);
  const int shown = View().m_nShown;
  SendMessageA(Top().GetSafeHwnd(), kHtmImageStateMessage, 2, reinterpret_cast<LPARAM>(image));
  EXPECT_EQ(View().m_nShown, shown);
  EXPECT_EQ(images[0]->m_width.value, -1);
  HtmModule().synchronous = 1;
  SendMessageA(Top().GetSafeHwnd(), kHtmImageStateMessage, 2, reinterpret_cast<LPARAM>(image));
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
  SendMessageA(Top().GetSafeHwnd(), kHtmImageFrameMessage, 3, reinterpret_cast<LPARAM>(image));
  for (CHtmImageElement* e : images) EXPECT_EQ(View().m_objectFrames[e], 4);
  EXPECT_EQ(HtmFrameIndex(View().m_objectFrames[images[0]], 0), 3);
  SendMessageA(Top().GetSafeHwnd(), kHtmImageProgressMessage, 0, reinterpret_cast<LPARAM>(image));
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
  // A real resize of the frame lays the root out for its new layout width (the client width
  // beside a vertical bar, whether or not the bar is shown).
  const int before = Layout().m_nRootLayouts;
  MoveWindow(Top().GetSafeHwnd(), 0, 0, 320 + GetSystemMetrics(SM_CXVSCROLL), 480, TRUE);
  EXPECT_EQ(Layout().m_nRootLayouts, before + 1);
  EXPECT_EQ(Top().LayoutWidth(), 320);
  ASSERT_TRUE(store.ReadBlockEntry(store.Root(), &root));
  EXPECT_EQ(Top().View().Painter().ToDevice(root.outer.right - root.outer.left), 320);
}

// The re-placement's status text shows at most once in 800 ms.
TEST_F(ViewPage, ImageStatusTextIsThrottled) {
  Show(kWords);
  CHtmNode* top = nullptr;
  View().RelayoutImages(nullptr, TRUE, &top, TRUE);
  usleep(850 * 1000);
  const int before = View().m_nImageStatus;
  View().RelayoutImages(nullptr, TRUE, &top, TRUE);
  View().RelayoutImages(nullptr, TRUE, &top, TRUE);
  EXPECT_EQ(View().m_nImageStatus, before + 1);
  usleep(850 * 1000);
  View().RelayoutImages(nullptr, TRUE, &top, TRUE);
  EXPECT_EQ(View().m_nImageStatus, before + 2);
}

// The pages of a frame tree end parent first, then the children last first; each load event
// runs once.
TEST_F(ViewPage, FinishPagesRunsParentFirstThenChildrenLastFirst) {
  std::vector<std::string> ran;
  HtmStandIns::EvalScript() = [&](const char* e) {
    ran.push_back(e);
    return std::string();
  };
  HtmSetScripting(true);
  CHtmFrameWnd first(&control, &Top()), second(&control, &Top());
  CHtmFrameWnd inner(&control, &first);
  first.m_node.Init(&first, &Top(), 0);
  second.m_node.Init(&second, &Top(), 0);
  inner.m_node.Init(&inner, &first, 0);
  Top().m_document.Colors().onLoad = "top()";
  first.m_document.Colors().onLoad = "first()";
  second.m_document.Colors().onLoad = "second()";
  inner.m_document.Colors().onLoad = "inner()";
  Top().m_node.FinishPages();
  EXPECT_EQ(ran, (std::vector<std::string>{"top()", "second()", "first()", "inner()"}));
  Top().m_node.FinishPages();
  EXPECT_EQ(ran.size(), 4u);
}

// Pages from nginx named with an anchor: an untouched view jumps to it at the page's end; one
// the user scrolled while the page loaded (slowly) stays where the user put it.
TEST_F(ViewPage, PageEndKeepsTheUsersScrollPosition) {
  NEED_NGINX();
  std::string page = Paragraphs(40000);
  page.insert(page.find("</body>"), "<a name=\"end\">the end</a><p>after</p>");
  ASSERT_TRUE(server.Serve({{"page.html", page}, {"slow/page.html", page}}));
  auto open = [&](const std::string& path) {
    const int before = host.finishes.load();
    HtmNavigation nav;
    nav.url = server.Url(path);
    nav.anchor = "end";
    control.DrawData(nav);
    return before;
  };
  const int first = open("/page.html");
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > first; }));
  const int32_t anchorTop = View().Painter().m_scroll.y;
  EXPECT_GT(View().Painter().ToDevice(anchorTop), 2000);

  const int second = open("/slow/page.html");
  CHtmPainter& painter = View().Painter();
  ASSERT_TRUE(PumpUntil([&] { return painter.ToDevice(Top().m_document.m_store.GetContentSize().cy) > 2000; }));
  ASSERT_EQ(host.finishes.load(), second) << "the slow page ended before the user could scroll";
  // The user scrolls down 1000 pixels (the view's scroll handler stops the pending jump).
  View().m_bSuppressJump = 1;
  const int32_t user = 1000 * painter.m_nHimetric100 / 100;
  painter.m_scroll.y = user;
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > second; }));
  EXPECT_EQ(View().Painter().m_scroll.y, user);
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

// Each loading step tells the host that it lays out and that it is done.
TEST_F(ViewPage, LayoutStepsShowTheirStatus) {
  struct Host : RecordingHost {
    void StatusText(const char* text) override { texts.push_back(text); }
    std::vector<std::string> texts;
  };
  Host status;
  CRURUrizareCtrl control2{&status};
  ASSERT_TRUE(control2.Create(nullptr, {0, 0, 300, 200}));
  CHtmFrameWnd& top = *control2.GetTopFrame();
  CHtmPageStream* stream = top.LoadFrameSet("text/html");
  stream->Write("<p>one step</p>", -1);
  stream->SetEOF();
  ASSERT_TRUE(PumpUntil([&] { return top.m_bLayoutDone; }));
  const auto at = [&](const char* text) { return std::find(status.texts.begin(), status.texts.end(), text); };
  ASSERT_NE(at("レイアウト中"), status.texts.end());
  ASSERT_NE(at("レイアウト...完了"), status.texts.end());
  EXPECT_LT(at("レイアウト中"), at("レイアウト...完了"));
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

using TextTarget = pel::testing::TextDropRecorder;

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

  // A link with a mouse-over script runs it on entry and its mouse-out script on leaving; the
  // address is shown only while Shift is held.
  std::vector<std::string> ran;
  HtmStandIns::EvalScript() = [&](const char* e) {
    ran.push_back(e);
    return std::string();
  };
  HtmSetScripting(true);
  link->m_strMouseOver = "over()";
  link->m_strMouseOut = "out()";
  const size_t shownBefore = hover.anchors.size();
  move(on.x, on.y);
  move(on.x + 1, on.y);
  EXPECT_EQ(ran, (std::vector<std::string>{"over()"}));
  EXPECT_EQ(hover.anchors.size(), shownBefore);
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(on.x, on.y));
  ASSERT_EQ(hover.anchors.size(), shownBefore + 1);
  EXPECT_EQ(hover.anchors.back(), full);
  move(600, 400);
  EXPECT_EQ(ran, (std::vector<std::string>{"over()", "out()"}));
  link->m_strMouseOver.clear();
  link->m_strMouseOut.clear();

  // Pressed and moved off: the drag loop carries the address to the window it is dropped on.
  auto* target = new TextTarget;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ViewDropHere";
  RegisterClassA(&wc);
  HWND other = CreateWindowExA(0, "ViewDropHere", "", WS_POPUP | WS_VISIBLE, 700, 100, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(RegisterDragDrop(other, target), S_OK);
  link->AddRef();
  view.m_pPressedLink = link;
  move(on.x, on.y);
  EXPECT_EQ(view.m_nDrags, 0);
  pel::user::MouseInput(WM_MOUSEMOVE, POINT{710, 110}, MK_LBUTTON);
  pel::user::MouseInput(WM_LBUTTONUP, POINT{720, 120}, 0);
  move(600, 400);
  EXPECT_EQ(view.m_nDrags, 1);
  EXPECT_EQ(target->dropped, (std::vector<std::string>{full}));
  EXPECT_EQ(view.m_pPressedLink, nullptr);
  EXPECT_EQ(view.m_bDragFinished, 1);
  // Pressing and releasing on the link never drags.
  link->AddRef();
  view.m_pPressedLink = link;
  move(on.x + 1, on.y);
  EXPECT_EQ(view.m_nDrags, 1);
  view.m_pPressedLink->Release();
  view.m_pPressedLink = nullptr;
  RevokeDragDrop(other);
  target->Release();
  DestroyWindow(other);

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

// What is dropped on the view is opened through the host, unless it is a script or no address.
TEST_F(ViewPage, DroppedAddressesAreOpenedThroughTheHost) {
  struct Host : RecordingHost {
    void DrawRequest(const char* url, LONG, const std::string&, const std::vector<std::string>&, const char*,
                     LONG) override {
      requests.push_back(url);
    }
    std::vector<std::string> requests;
  };
  Host opener;
  CRURUrizareCtrl control2{&opener};
  ASSERT_TRUE(control2.Create(nullptr, {0, 0, 300, 200}));
  HWND view = control2.GetTopFrame()->View().GetSafeHwnd();
  IDropTarget* target = pel::ole::DropTargetOf(view);
  ASSERT_NE(target, nullptr);
  struct Case {
    const char* text;
    DWORD effect;
  };
  for (const Case& c : {Case{"http://127.0.0.1/dropped.html", DROPEFFECT_COPY}, Case{"javascript:alert(1)", DROPEFFECT_NONE},
                        Case{"", DROPEFFECT_NONE}}) {
    SCOPED_TRACE(c.text);
    opener.requests.clear();
    IDataObject* data = nullptr;
    ASSERT_EQ(pel::ole::CreateTextDataObject(c.text, false, &data), S_OK);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->DragEnter(data, MK_LBUTTON, POINTL{10, 10}, &effect);
    EXPECT_EQ(effect, c.effect);
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, POINTL{10, 10}, &effect);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(opener.requests.size(), c.effect ? 1u : 0u);
    if (c.effect && !opener.requests.empty()) {
      EXPECT_EQ(opener.requests[0], c.text);
    }
    data->Release();
  }
  // Through the drag loop, by the pointer.
  opener.requests.clear();
  IDataObject* data = nullptr;
  IDropSource* source = nullptr;
  ASSERT_EQ(pel::ole::CreateTextDataObject("http://127.0.0.1/looped.html", true, &data), S_OK);
  ASSERT_EQ(pel::ole::CreateDropSource(&source), S_OK);
  pel::user::MouseInput(WM_MOUSEMOVE, POINT{50, 50}, MK_LBUTTON);
  pel::user::MouseInput(WM_LBUTTONUP, POINT{60, 60}, 0);
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(opener.requests, (std::vector<std::string>{"http://127.0.0.1/looped.html"}));
  source->Release();
  data->Release();
  target->Release();

  // Files handed over as WM_DROPFILES: a page opens by its address, a shortcut by its target.
  pel::testing::ScratchDir dir{"dropped"};
  const std::string page = dir / "page.html", shortcut = dir / "link.url";
  pel::testing::WriteFile(page, "<p>dropped</p>");
  pel::testing::WriteFile(shortcut, "[InternetShortcut]\r\nURL=http://127.0.0.1/short.html\r\n");
  for (const std::string& name : {page, shortcut}) {
    opener.requests.clear();
    const char* names[] = {name.c_str()};
    ASSERT_TRUE(PelDropFiles(view, names, 1, POINT{5, 5}));
    ASSERT_TRUE(PumpUntil([&] { return !opener.requests.empty(); }, 3000)) << name;
    if (name == shortcut)
      EXPECT_EQ(opener.requests[0], "http://127.0.0.1/short.html");
    else
      EXPECT_NE(opener.requests[0].find("page.html"), std::string::npos) << opener.requests[0];
  }
}

}  // namespace
