// What images tell the frame windows that show them, on pages from nginx: ready and failed
// (WM_USER+150), decoding progress (WM_USER+151) and the frames of an animation (WM_USER+152),
// each carrying the image's handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmview.h"
#include "win32/testclock.h"

namespace {

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// A GIF made by ImageMagick from its arguments (written to the folder as name).
std::string MakeGif(const std::string& dir, const std::string& args, const std::string& name) {
  const std::string path = dir + "/" + name;
  if (std::system(("convert " + args + " gif:" + path + " 2>/dev/null").c_str()) != 0) return "";
  return pel::testing::ReadFile(path);
}

bool IsImageMessage(UINT m) { return m >= kHtmImageStateMessage && m <= kHtmImageFrameMessage; }

// The window thread's pump for these tests. It counts real milliseconds itself (the test clock
// may stand still), records the image messages before they are dispatched, holds frame
// messages back while asked to, and drops WM_USER+153 while asked to, so that only the image's
// own messages act on the page.
struct ImagePump {
  std::vector<MSG> seen;
  std::vector<MSG> held;
  bool holdFrames = false;
  bool dropSized = false;
  std::function<void(const MSG&, bool dispatched)> watch;

  void Handle(MSG& m) {
    if (IsImageMessage(m.message)) seen.push_back(m);
    if (holdFrames && m.message == kHtmImageFrameMessage) {
      held.push_back(m);
      return;
    }
    if (dropSized && m.message == kHtmImageReadyMessage) return;
    if (watch && IsImageMessage(m.message)) watch(m, false);
    DispatchMessageA(&m);
    if (watch && IsImageMessage(m.message)) watch(m, true);
  }
  bool Until(const std::function<bool()>& done, int ms = 15000) {
    MSG m;
    for (int idle = 0; !done();) {
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        Handle(m);
      } else {
        if (++idle > ms) return false;
        usleep(1000);
      }
    }
    return true;
  }
  void For(int ms) { Until([] { return false; }, ms); }
  void Release() {
    std::vector<MSG> all;
    all.swap(held);
    for (MSG& m : all) {
      if (watch) watch(m, false);
      DispatchMessageA(&m);
      if (watch) watch(m, true);
    }
  }
  // The messages of one kind that reached the window for the image, by wParam.
  std::vector<WPARAM> Of(UINT message, HWND window, CHtmImageData* image) const {
    std::vector<WPARAM> out;
    for (const MSG& m : seen)
      if (m.message == message && m.hwnd == window && m.lParam == image->Handle()) out.push_back(m.wParam);
    return out;
  }
};

int32_t StateOf(CHtmImageData* image) {
  EnterCriticalSection(&image->m_lock);
  const int32_t s = image->m_state;
  LeaveCriticalSection(&image->m_lock);
  return s;
}

class ImageNotes : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    CHtmImageCache::Get().Clear();
  }
  void TearDown() override {
    HtmModule().synchronous = 0;
    Loading::TearDown();
  }
  CHtmImageElement* OnlyImage(CHtmFrameWnd& frame) {
    CHtmImageElement* found = nullptr;
    int count = 0;
    for (CHtmNode* n = frame.m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* e = dynamic_cast<CHtmImageElement*>(n)) {
        found = e;
        ++count;
      }
    return count == 1 ? found : nullptr;
  }
  // Starts the page and pumps until the control finished it.
  bool LoadPumped(ImagePump& pump, const std::string& url, int ms = 20000) {
    const int before = host.finishes.load();
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
    return pump.Until([&] { return host.finishes.load() > before; }, ms);
  }
  pel::testing::ScratchDir scratch_{"imgnote"};
};

// An image without sizes arrives: with "Aync" 0 its ready message sizes the element and
// re-places it; with "Aync" 1 (the default) the same message leaves the page alone and the end
// of the loads sizes it. Either way the message came once, with the image's handle, followed by
// progress.
TEST_F(ImageNotes, ReadyImageIsReplacedOnlyWithAyncZero) {
  if (!HaveConvert()) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string gif = MakeGif(scratch_.path(), "-size 40x30 xc:red", "r.gif");
  ASSERT_FALSE(gif.empty());
  ASSERT_TRUE(server.Serve({{"page.html", "<p>Words before <img src=r.gif> and after.</p>"}, {"r.gif", gif}}));
  for (int aync : {0, 1}) {
    SCOPED_TRACE(aync);
    CHtmImageCache::Get().Clear();
    HtmModule().synchronous = aync == 0 ? 1 : 0;
    ImagePump pump;
    pump.dropSized = true;
    int replaced = 0;
    int32_t widthBefore = 0, widthAfter = 0;
    int shownBefore = 0;
    pump.watch = [&](const MSG& m, bool dispatched) {
      if (m.message != kHtmImageStateMessage || m.wParam != 2) return;
      CHtmImageElement* e = OnlyImage(Top());
      if (!e) return;
      if (!dispatched) {
        widthBefore = e->m_width.value;
        shownBefore = Top().View().m_nShown;
      } else {
        widthAfter = e->m_width.value;
        replaced += Top().View().m_nShown - shownBefore;
      }
    };
    ASSERT_TRUE(LoadPumped(pump, server.Url("/page.html")));
    CHtmImageElement* e = OnlyImage(Top());
    ASSERT_NE(e, nullptr);
    CHtmImageData* image = e->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(pump.Until([&] { return !pump.Of(kHtmImageProgressMessage, Top().GetSafeHwnd(), image).empty(); }));
    pump.For(50);
    EXPECT_EQ(StateOf(image), kHtmImageDecoded);
    EXPECT_EQ(pump.Of(kHtmImageStateMessage, Top().GetSafeHwnd(), image), std::vector<WPARAM>{2});
    EXPECT_FALSE(pump.Of(kHtmImageProgressMessage, Top().GetSafeHwnd(), image).empty());
    HtmBlockEntry b;
    ASSERT_TRUE(Top().m_document.m_store.ReadBlockEntry(Top().m_document.m_pLayout->NodeBlock(e), &b));
    if (aync == 0) {
      EXPECT_NE(widthBefore, 40) << "the element had no size of its own yet";
      EXPECT_EQ(widthAfter, 40);
      EXPECT_EQ(replaced, 1);
    } else {
      // The message itself re-places nothing; the end of the loads gave the image its size.
      EXPECT_EQ(widthAfter, widthBefore);
      EXPECT_EQ(replaced, 0);
    }
    EXPECT_EQ(b.outer.right - b.outer.left, 40 * Top().m_document.m_store.OnePixelX());
  }
}

// nginx's error page is no image: on the failure message the element that had no size takes
// the placeholder's, and its block holds it. The layout had given it that size already, so the
// re-placement repaints nothing.
TEST_F(ImageNotes, FailedImageIsReplacedWithThePlaceholderSize) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"missing.html", "<p>Words before <img src=missing.gif> and after.</p>"}}));
  {
    ImagePump pump;
    int replaced = 0, shownBefore = 0, widthBefore = 0;
    pump.watch = [&](const MSG& m, bool dispatched) {
      if (m.message != kHtmImageStateMessage || m.wParam != 4) return;
      CHtmImageElement* e = OnlyImage(Top());
      if (!dispatched) {
        shownBefore = Top().View().m_nShown;
        if (e) widthBefore = e->m_width.value;
      } else {
        replaced += Top().View().m_nShown - shownBefore;
      }
    };
    ASSERT_TRUE(LoadPumped(pump, server.Url("/missing.html")));
    CHtmImageElement* e = OnlyImage(Top());
    ASSERT_NE(e, nullptr);
    CHtmImageData* image = e->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(pump.Until([&] { return !pump.Of(kHtmImageStateMessage, Top().GetSafeHwnd(), image).empty(); }));
    pump.For(50);
    EXPECT_TRUE(StateOf(image) & 8);
    EXPECT_EQ(pump.Of(kHtmImageStateMessage, Top().GetSafeHwnd(), image), std::vector<WPARAM>{4});
    // Unless the end of the loads came first and sized it already.
    EXPECT_TRUE(widthBefore == -1 || widthBefore == kHtmPlaceholderWidth) << widthBefore;
    EXPECT_EQ(e->m_width.value, kHtmPlaceholderWidth);
    EXPECT_EQ(e->m_height.value, kHtmPlaceholderHeight);
    EXPECT_EQ(replaced, 0);
    HtmBlockEntry b;
    ASSERT_TRUE(Top().m_document.m_store.ReadBlockEntry(Top().m_document.m_pLayout->NodeBlock(e), &b));
    EXPECT_EQ(b.outer.right - b.outer.left, kHtmPlaceholderWidth * Top().m_document.m_store.OnePixelX());
  }
}

// An animated GIF advances on the test clock through WM_USER+152: each frame message is drawn
// with its index plus one, and while one is not drawn no further one comes however long it is.
TEST_F(ImageNotes, AnimationFramesFollowTheClockAndWaitForTheWindow) {
  if (!HaveConvert()) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string gif =
      MakeGif(scratch_.path(), "-delay 20 -size 40x30 xc:red xc:blue xc:green -loop 0", "a.gif");
  ASSERT_FALSE(gif.empty());
  ASSERT_TRUE(server.Serve({{"page.html", "<p>Moving <img src=a.gif> picture.</p>"}, {"a.gif", gif}}));
  ASSERT_TRUE(pel::win32::StartTestClock(3000000));
  ImagePump pump;
  // What each frame message drew the element with, right after it.
  std::vector<int> drawnWith;
  pump.watch = [&](const MSG& m, bool dispatched) {
    CHtmImageElement* only = OnlyImage(Top());
    if (dispatched && m.message == kHtmImageFrameMessage && only) drawnWith.push_back(Top().View().m_objectFrames[only]);
  };
  ASSERT_TRUE(LoadPumped(pump, server.Url("/page.html")));
  CHtmImageElement* e = OnlyImage(Top());
  ASSERT_NE(e, nullptr);
  CHtmImageData* image = e->GetImage();
  ASSERT_NE(image, nullptr);
  const HWND frame = Top().GetSafeHwnd();
  auto frames = [&] { return pump.Of(kHtmImageFrameMessage, frame, image); };
  // Frame 0 comes with the image's end; its 200 ms have not passed on the clock.
  ASSERT_TRUE(pump.Until([&] { return frames().size() == 1; }, 5000));
  pump.For(300);
  EXPECT_EQ(frames(), std::vector<WPARAM>{0});
  EXPECT_EQ(drawnWith, std::vector<int>{HtmFrameArgument(0)});
  EXPECT_EQ(image->m_animator->Flags() & 0x300u, 0u) << "drawn: the bits are clear";
  pel::win32::AdvanceTestClock(200);
  ASSERT_TRUE(pump.Until([&] { return frames().size() == 2; }, 5000));
  EXPECT_EQ(frames().back(), 1u);
  EXPECT_EQ(drawnWith.back(), HtmFrameArgument(1));
  // Frame 2's message is held back: not drawn, nothing follows.
  pump.holdFrames = true;
  pel::win32::AdvanceTestClock(200);
  ASSERT_TRUE(pump.Until([&] { return frames().size() == 3; }, 5000));
  EXPECT_EQ(frames().back(), 2u);
  for (int i = 0; i < 5; ++i) {
    pel::win32::AdvanceTestClock(400);
    pump.For(60);
  }
  EXPECT_EQ(frames().size(), 3u) << "no frame before the last was drawn";
  EXPECT_EQ(image->m_animator->Flags() & 0x300u, 0x100u);
  EXPECT_EQ(image->m_animator->CurrentFrame(), 0) << "the animation moved on, the message waits";
  pump.holdFrames = false;
  drawnWith.clear();
  pump.Release();
  EXPECT_EQ(drawnWith, std::vector<int>{HtmFrameArgument(2)});
  pel::win32::AdvanceTestClock(200);
  ASSERT_TRUE(pump.Until([&] { return frames().size() == 4; }, 5000));
  EXPECT_EQ(frames().back(), 0u) << "wraps after the last";
}

// Frames of an image that arrives slowly are progress: each such message while the image is
// still loading hands its loader the bytes received since the last, which the control's
// status counts.
TEST_F(ImageNotes, ProgressHandsTheLoaderItsBytes) {
  if (!HaveConvert()) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string gif = MakeGif(
      scratch_.path(), "-size 120x90 xc:gray +noise Random \\( -size 120x90 xc:gray +noise Random \\)", "p.gif");
  ASSERT_GT(gif.size(), 16000u);
  ASSERT_TRUE(server.Serve({{"page.html", "<p>Slow <img src=slow/p.gif> frames.</p>"}, {"slow/p.gif", gif}}));
  ImagePump pump;
  int statusBefore = 0;
  LONG receivedBefore = 0;
  std::vector<LONG> added;  // by each progress message with a count
  pump.watch = [&](const MSG& m, bool dispatched) {
    if (m.message != kHtmImageProgressMessage || m.wParam == 0) return;
    const std::vector<LONG> status = host.Status();
    const LONG received = status.size() == 6 ? status[3] : 0;
    if (!dispatched) {
      statusBefore = host.statusCount.load();
      receivedBefore = received;
    } else if (host.statusCount.load() > statusBefore) {
      added.push_back(received - receivedBefore);
    }
  };
  ASSERT_TRUE(LoadPumped(pump, server.Url("/page.html")));
  CHtmImageElement* e = OnlyImage(Top());
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetImage(), nullptr);
  EXPECT_EQ(StateOf(e->GetImage()), kHtmImageDecoded);
  auto counts = [&] { return pump.Of(kHtmImageProgressMessage, Top().GetSafeHwnd(), e->GetImage()); };
  ASSERT_TRUE(pump.Until([&] { return !counts().empty() && counts().back() == 2u; }, 3000))
      << "the last, forced, counts both frames";
  const std::vector<WPARAM> all = counts();
  EXPECT_NE(std::find(all.begin(), all.end(), 1u), all.end()) << "frame 0 came out before the end";
  ASSERT_FALSE(added.empty()) << "a progress message came while the loader was there";
  EXPECT_GT(added[0], 2048) << "at least the bytes of the first frame";
  EXPECT_LE(added[0], LONG(gif.size()));
}

// A control destroyed while its image still arrives: the image hears of no window any more
// and nothing reaches the old frame window (ASan watches the image's end).
TEST_F(ImageNotes, DestroyedFrameGetsNothingAfter) {
  if (!HaveConvert()) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string gif = MakeGif(scratch_.path(), "-size 200x150 xc:gray +noise Random", "n.gif");
  ASSERT_GT(gif.size(), 20000u);
  ASSERT_TRUE(server.Serve({{"page.html", "<p>Slow <img src=slow/n.gif> picture.</p>"}, {"slow/n.gif", gif}}));
  RecordingHost other;
  auto ctl = std::make_unique<CRURUrizareCtrl>(&other);
  ASSERT_TRUE(ctl->Create(nullptr, {0, 0, 400, 300}));
  CHtmFrameWnd& top = *ctl->GetTopFrame();
  const HWND frame = top.GetSafeHwnd();
  HtmNavigation nav;
  nav.url = server.Url("/page.html");
  ctl->DrawData(nav);
  ImagePump pump;
  CHtmImageData* image = nullptr;
  ASSERT_TRUE(pump.Until([&] {
    CHtmImageElement* e = OnlyImage(top);
    image = e ? e->GetImage() : nullptr;
    if (!image) return false;
    EnterCriticalSection(&image->m_lock);
    const bool arriving = image->m_received > 0 && !(image->m_state & 2);
    LeaveCriticalSection(&image->m_lock);
    return arriving;
  }));
  image->AddRef();  // kept to watch its end
  ctl.reset();
  EXPECT_FALSE(IsWindow(frame));
  const size_t before = pump.seen.size();
  ASSERT_TRUE(pump.Until([&] { return (StateOf(image) & 2) != 0; }, 20000));
  pump.For(300);
  EnterCriticalSection(&image->m_lock);
  EXPECT_TRUE(image->Windows().empty());
  LeaveCriticalSection(&image->m_lock);
  for (size_t i = before; i < pump.seen.size(); ++i) EXPECT_NE(pump.seen[i].hwnd, frame) << pump.seen[i].message;
  image->Release();
}

}  // namespace
