// Images of a page as a user loads it: IMG tags from nginx through the access manager into the
// process-wide cache, one request per address, the display sizes, failures, reloads and USEMAP.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "paintdump.h"
#include "pagepane/htmview.h"
#include "pagepane/htmdraw.h"
#include "pagepane/htmimgelem.h"
#include "pel/canvas.h"
#include "win32/globalmem.h"
#include "user/queuequery.h"

namespace {

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An image file made by ImageMagick (red with a blue corner), written as "format:name".
std::string MakeImage(const std::string& dir, const std::string& geometry, const std::string& format,
                      const std::string& name) {
  const std::string path = dir + "/" + name;
  const std::string command =
      "convert -size " + geometry + " xc:red -fill blue -draw 'rectangle 0,0 9,9' " + format + ":" + path + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return pel::testing::ReadFile(path);
}

// Whether the decoder library of the format binds (every entry the binding asks for exists).
bool Binds(uint16_t format) {
  CHtmImageData image("probe");
  image.m_format = format;
  image.m_decoder = HtmBindImageDecoder(&image, 0);
  const bool ok = image.m_decoder != nullptr;
  image.DestroyDecoder();
  return ok;
}

int32_t StateOf(CHtmImageData* image) {
  EnterCriticalSection(&image->m_lock);
  const int32_t s = image->m_state;
  LeaveCriticalSection(&image->m_lock);
  return s;
}

class ImageLoading : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    CHtmImageCache::Get().Clear();
  }
  std::vector<CHtmImageElement*> Elements() {
    std::vector<CHtmImageElement*> out;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* e = dynamic_cast<CHtmImageElement*>(n)) out.push_back(e);
    return out;
  }
  // Waits until every element's image reached its end, then sizes the elements.
  bool Settle(const std::vector<CHtmImageElement*>& elements) {
    return PumpUntil(
        [&] {
          for (CHtmImageElement* e : elements)
            if (e->GetImage() && !(StateOf(e->GetImage()) & 2)) return false;
          for (CHtmImageElement* e : elements) e->UpdateSize();
          return true;
        },
        20000);
  }
  std::string Scratch() { return scratch_.path(); }
  pel::testing::ScratchDir scratch_{"imgs"};
};

struct Size {
  int32_t w, h;
  uint32_t wsrc, hsrc;
};
Size SizeOf(CHtmImageElement* e) { return {e->m_width.value, e->m_height.value, e->m_width.Source(), e->m_height.Source()}; }
bool operator==(const Size& a, const Size& b) { return a.w == b.w && a.h == b.h && a.wsrc == b.wsrc && a.hsrc == b.hsrc; }
std::ostream& operator<<(std::ostream& o, const Size& s) {
  return o << s.w << "x" << s.h << " (" << std::hex << s.wsrc << "," << s.hsrc << std::dec << ")";
}

// Two IMG tags of one SRC send one request with the page as Referer; the page ends after its
// images; WIDTH alone scales the height; a failed image takes the placeholder; a reload asks
// nginx again.
TEST_F(ImageLoading, OneRequestPerAddressSizesFailuresAndReload) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string dir = Scratch();
  const std::string bmp = MakeImage(dir, "200x50", "bmp3", "b.bmp");
  ASSERT_FALSE(bmp.empty());
  const std::string xbm = pel::testing::ReadFile("/usr/include/X11/bitmaps/woman");
  const std::string page =
      "<p><img src=b.bmp width=100><img src=\"b.bmp\"><img src=missing.bmp><img src=gone.bmp width=20>"
      "<img src=w.xbm height=10%></p>";
  ASSERT_TRUE(server.Serve({{"page.html", page}, {"b.bmp", bmp}, {"w.xbm", xbm}}));
  ASSERT_TRUE(Load(server.Url("/page.html")));
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 5u);
  for (CHtmImageElement* i : e)
    EXPECT_TRUE(StateOf(i->GetImage()) & 2) << "the page ends only after its images: " << i->GetSourceLink()->GetURL();
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);
  ASSERT_TRUE(Settle(e));
  EXPECT_EQ(e[0]->GetImage(), e[1]->GetImage()) << "one image record per address";
  EXPECT_EQ(server.Requests("/b.bmp"), 1) << server.AccessLog();
  EXPECT_NE(server.AccessLog().find("\"" + server.Url("/page.html") + "\""), std::string::npos)
      << "the page is the Referer: " << server.AccessLog();
  EXPECT_EQ(StateOf(e[0]->GetImage()), kHtmImageDecoded);
  EXPECT_EQ(SizeOf(e[0]), (Size{100, 25, kHtmSizeGiven, kHtmSizeComputed}));
  EXPECT_EQ(SizeOf(e[1]), (Size{200, 50, kHtmSizeNatural, kHtmSizeNatural}));
  EXPECT_EQ(StateOf(e[2]->GetImage()), kHtmImageFailed) << "nginx's error page is no image";
  EXPECT_EQ(SizeOf(e[2]), (Size{64, 32, kHtmSizePlaceholder, kHtmSizePlaceholder}));
  EXPECT_EQ(SizeOf(e[3]), (Size{20, 32, kHtmSizeGiven, kHtmSizePlaceholder})) << "a given side stays";
  if (!xbm.empty() && Binds(kHtmImageXbm)) {
    EXPECT_EQ(StateOf(e[4]->GetImage()), kHtmImageDecoded);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(e[4]->GetImage()->GetSize(&w, &h));
    EXPECT_EQ(SizeOf(e[4]), (Size{w, 10, kHtmSizeOtherPercent, kHtmSizeGiven})) << "percent height";
  }

  // Queued to be measured again: sides not fixed are set back; only the first element of the
  // queue posts WM_USER+153, and only for an image that is there.
  HWND frame = Top().GetSafeHwnd();
  ASSERT_TRUE(PumpUntil([&] { return !pel::user::HasPostedMessage(frame, kHtmImageReadyMessage, kHtmImageReadyMessage); }));
  e[1]->QueuePendingImage(0);
  EXPECT_TRUE(pel::user::HasPostedMessage(frame, kHtmImageReadyMessage, kHtmImageReadyMessage));
  EXPECT_EQ(SizeOf(e[1]), (Size{-1, -1, 0, 0})) << "the natural size is measured again";
  // The message is taken off the queue without its handler (which would empty the queue).
  MSG taken;
  EXPECT_TRUE(PeekMessageA(&taken, frame, kHtmImageReadyMessage, kHtmImageReadyMessage, PM_REMOVE));
  e[0]->QueuePendingImage(0);
  EXPECT_FALSE(pel::user::HasPostedMessage(frame, kHtmImageReadyMessage, kHtmImageReadyMessage))
      << "the queue holds another element: its message stands for both";
  EXPECT_EQ(SizeOf(e[0]), (Size{100, 25, kHtmSizeGiven, kHtmSizeComputed})) << "fixed sides stay";
  EXPECT_EQ(Top().m_document.m_pendingImages.size(), 2u);
  // A notification whose user value is no image record is ignored.
  int stray = 0;
  EXPECT_TRUE(HtmImageNotifyProc(nullptr, "GIF89a", 6, reinterpret_cast<LPARAM>(&stray), 0));

  // The same page again: every image comes from the cache, the failed one is asked again.
  ASSERT_TRUE(Load(server.Url("/page.html")));
  e = Elements();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(SizeOf(e[0]), (Size{100, 25, kHtmSizeGiven, kHtmSizeComputed})) << "the cached size at once";
  ASSERT_TRUE(Settle(e));
  EXPECT_EQ(server.Requests("/b.bmp"), 1);
  EXPECT_EQ(server.Requests("/missing.bmp"), 2) << "a failed image is never reused";

  // A reload (0x10) requests the image again, under a new record.
  ASSERT_TRUE(Load(server.Url("/page.html"), ACC_RELOAD));
  e = Elements();
  ASSERT_TRUE(Settle(e));
  EXPECT_EQ(server.Requests("/b.bmp"), 2) << server.AccessLog();
  EXPECT_EQ(SizeOf(e[0]), (Size{100, 25, kHtmSizeGiven, kHtmSizeComputed}));
  EXPECT_TRUE(WaitCleanupAccess());
}

// An image opened as a page: the page is that image alone, its access taken over by the image
// with the first block pushed back; the image's size is its natural one.
TEST_F(ImageLoading, ImageAddressOpenedAsAPage) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string bmp = MakeImage(Scratch(), "200x50", "bmp3", "b.bmp");
  ASSERT_FALSE(bmp.empty());
  ASSERT_TRUE(server.Serve({{"b.bmp", bmp}, {"page.html", "<img src=b.bmp width=50%>"}}));
  ASSERT_TRUE(Load(server.Url("/b.bmp")));
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->m_dwFlags & 2, 2u) << "a whole-page image";
  ASSERT_TRUE(Settle(e));
  ASSERT_NE(e[0]->GetImage(), nullptr);
  EXPECT_EQ(StateOf(e[0]->GetImage()), kHtmImageDecoded) << "the first block was not lost";
  EXPECT_EQ(e[0]->GetImage()->m_received, bmp.size());
  EXPECT_EQ(SizeOf(e[0]), (Size{200, 50, kHtmSizeNatural, kHtmSizeNatural}));
  EXPECT_EQ(server.Requests("/b.bmp"), 1);

  // A page showing the same address then takes the cached image: nothing is requested.
  ASSERT_TRUE(Load(server.Url("/page.html")));
  e = Elements();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(SizeOf(e[0]), (Size{50, 50, kHtmSizeGiven, kHtmSizeOtherPercent}));
  EXPECT_EQ(server.Requests("/b.bmp"), 1);
  EXPECT_TRUE(WaitCleanupAccess());
}

// The first bytes decide the format: a GIF that nginx calls image/jpeg is decoded as GIF.
TEST_F(ImageLoading, GifServedAsJpegDecodesAsGif) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  if (!Binds(kHtmImageGif)) GTEST_SKIP() << "gifkit lacks an entry the binding needs";
  NEED_NGINX();
  const std::string dir = Scratch();
  const std::string gif = MakeImage(dir, "200x50", "gif", "a.gif");
  ASSERT_FALSE(gif.empty());
  ASSERT_TRUE(server.Serve({{"page.html", "<img src=asjpeg/a.gif width=100>"}, {"asjpeg/a.gif", gif}}));
  ASSERT_TRUE(Load(server.Url("/page.html")));
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 1u);
  ASSERT_TRUE(Settle(e));
  CHtmImageData* image = e[0]->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->m_contentType, "image/jpeg");
  EXPECT_EQ(image->m_format, kHtmImageGif);
  EXPECT_EQ(StateOf(image), kHtmImageDecoded);
  EXPECT_EQ(SizeOf(e[0]), (Size{100, 25, kHtmSizeGiven, kHtmSizeComputed}));
  EXPECT_TRUE(WaitCleanupAccess());
}

// USEMAP through the tag: "#m" names a map of the page; "f.html#m" and "m" do not. An IMG
// without SRC is still an element, with a link without address.
TEST_F(ImageLoading, UseMapAndImagesWithoutSource) {
  CHtmPageStream* s = Top().LoadFrameSet("text/html");
  Top().m_document.SetPageURL("http://127.0.0.1:1/p.html");
  s->Write("<img usemap=\"#m \"><img usemap=\"f.html#m\"><img usemap=m><img ismap><img alt=\"\" align=left>", -1);
  s->SetEOF();
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }, 3000));
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 5u);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    auto* map = dynamic_cast<CHtmMapImageElement*>(e[size_t(i)]);
    ASSERT_NE(map, nullptr) << i;
    EXPECT_TRUE(map->IsKindOf(HTM_KIND_MAP_IMAGE) && map->IsKindOf(HTM_KIND_IMAGE));
    names.push_back(static_cast<const char*>(map->m_strMapName));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"m", "", ""}));
  EXPECT_EQ(dynamic_cast<CHtmMapImageElement*>(e[3]), nullptr);
  EXPECT_EQ(e[3]->m_dwFlags & 4, 4u) << "ISMAP";
  EXPECT_EQ(e[4]->m_nAlign, 5u);
  for (CHtmImageElement* i : e) {
    ASSERT_NE(i->GetSourceLink(), nullptr);
    EXPECT_STREQ(i->GetSourceLink()->GetURL(), "");
    EXPECT_EQ(i->GetImage(), nullptr) << "nothing is requested";
  }
  CHtmMapImageElement probe(nullptr);
  EXPECT_EQ(probe.SetUseMap(""), 0);
  EXPECT_EQ(probe.SetUseMap("#x"), 1);
  EXPECT_EQ(probe.SetUseMap("a#y"), 0);
  EXPECT_STREQ(probe.m_strMapName, "x") << "a refused text keeps the name";
}

// A 240x180 animation: red on the left half over nothing on the right, then two noise frames
// that compress badly, so the file spans many blocks (delays 20, 35, 50).
std::string MakeAnimation(const std::string& dir) {
  const std::string path = dir + "/anim.gif";
  const std::string command = "convert -dispose none -delay 20 -size 240x180 xc:none -fill red -draw 'rectangle 0,0 119,179' "
                              "-delay 35 \\( -size 240x180 xc:gray +noise Random \\) "
                              "-delay 50 \\( -size 240x180 xc:gray +noise Random \\) " + path + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return pel::testing::ReadFile(path);
}

// Stripes as the page background.
COLORREF Ground(int x, int y) { return (x / 4 + y / 4) % 2 ? RGB(0, 0, 200) : RGB(250, 250, 0); }

const uint8_t* DibBits(const uint8_t* dib) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  const uint32_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0u);
  return dib + h.biSize + 4 * colours;
}

// Frames come out as they finish: the first (and the size) is there while later blocks are
// still on their way; in the end every frame has its delay, and a transparent frame drawn over
// the page leaves the page where nothing shows.
TEST_F(ImageLoading, AnimatedGifShowsFramesAsTheyArrive) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  if (!Binds(kHtmImageGif)) GTEST_SKIP() << "gifkit lacks an entry the binding needs";
  NEED_NGINX();
  const std::string gif = MakeAnimation(Scratch());
  ASSERT_GT(gif.size(), 60000u);
  ASSERT_TRUE(server.Serve({{"page.html", "<img src=anim.gif>"}, {"anim.gif", gif}}));
  const int before = host.finishes.load();
  HtmNavigation nav;
  nav.url = server.Url("/page.html");
  control.DrawData(nav);
  CHtmImageData* image = nullptr;
  bool early = false;
  int32_t earlyW = 0, earlyH = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::vector<CHtmImageElement*> e = Elements();
        if (e.size() != 1 || !e[0]->GetImage()) return false;
        image = e[0]->GetImage();
        EnterCriticalSection(&image->m_lock);
        const bool ready = !image->m_frames.empty() && image->m_frames[0].dib;
        const int32_t state = image->m_state;
        if (ready && !(state & 2) && image->m_received < gif.size() && !early) {
          early = true;
          earlyW = image->m_width;
          earlyH = image->m_height;
        }
        LeaveCriticalSection(&image->m_lock);
        return (state & 2) != 0;
      },
      30000));
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  EXPECT_TRUE(early) << "the first frame waited for the whole file";
  EXPECT_EQ(earlyW, 240);
  EXPECT_EQ(earlyH, 180);
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 1u);
  ASSERT_EQ(e[0]->GetImage(), image);
  EXPECT_EQ(StateOf(image), kHtmImageDecoded);
  e[0]->UpdateSize();
  EXPECT_EQ(SizeOf(e[0]), (Size{240, 180, kHtmSizeNatural, kHtmSizeNatural}));
  ASSERT_EQ(image->m_frames.size(), 3u);
  std::vector<int> delays;
  for (const HtmImageFrame& f : image->m_frames) {
    EXPECT_TRUE(f.dib);
    delays.push_back(f.delay);
  }
  EXPECT_EQ(delays, (std::vector<int>{20, 35, 50}));

  const HtmImageFrame& first = image->m_frames[0];
  ASSERT_TRUE(first.mask) << "the right half of the first frame is transparent";
  pel::testing::Canvas canvas(260, 200);
  for (int y = 0; y < canvas.h; ++y)
    for (int x = 0; x < canvas.w; ++x) SetPixel(canvas.dc, x, y, Ground(x, y));
  auto* dib = static_cast<const uint8_t*>(GlobalLock(first.dib.get()));
  auto* mask = static_cast<const uint8_t*>(GlobalLock(first.mask.get()));
  ASSERT_TRUE(dib && mask);
  RECT at{10, 10, 250, 190};
  HBITMAP work = HtmDrawImage(canvas.dc, &at, reinterpret_cast<const BITMAPINFO*>(dib), DibBits(dib),
                              reinterpret_cast<const BITMAPINFO*>(mask), DibBits(mask), nullptr, nullptr);
  GlobalUnlock(first.mask.get());
  GlobalUnlock(first.dib.get());
  ASSERT_NE(work, nullptr);
  DeleteObject(work);
  if (const char* dir = std::getenv("PAGEPANE_DRAW_DUMP")) {
    FILE* f = std::fopen((std::string(dir) + "/anim-frame0.ppm").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", canvas.w, canvas.h);
    for (int y = 0; y < canvas.h; ++y)
      for (int x = 0; x < canvas.w; ++x) {
        const COLORREF c = GetPixel(canvas.dc, x, y);
        const uint8_t rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
  }
  int wrong = 0;
  for (int y = 0; y < canvas.h; ++y)
    for (int x = 0; x < canvas.w; ++x) {
      const bool red = x >= 10 && x < 130 && y >= 10 && y < 190;
      wrong += GetPixel(canvas.dc, x, y) != (red ? RGB(255, 0, 0) : Ground(x, y));
    }
  EXPECT_EQ(wrong, 0) << "red on the left, the page everywhere else";
  EXPECT_TRUE(WaitCleanupAccess());
}

// A GIF that nginx serves cut short ends as a failed image with the placeholder size, whether
// the cut falls before the first frame or after frames were already shown.
TEST_F(ImageLoading, TruncatedGifsFail) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  if (!Binds(kHtmImageGif)) GTEST_SKIP() << "gifkit lacks an entry the binding needs";
  NEED_NGINX();
  const std::string gif = MakeAnimation(Scratch());
  ASSERT_GT(gif.size(), 60000u);
  ASSERT_TRUE(server.Serve({{"page.html", "<img src=head.gif><img src=half.gif><img src=last.gif>"},
                            {"head.gif", gif.substr(0, 40)},
                            {"half.gif", gif.substr(0, gif.size() / 2)},
                            {"last.gif", gif.substr(0, gif.size() - 1)}}));
  ASSERT_TRUE(Load(server.Url("/page.html")));
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 3u);
  ASSERT_TRUE(Settle(e));
  for (CHtmImageElement* i : e) {
    const char* url = i->GetSourceLink()->GetURL();
    EXPECT_EQ(StateOf(i->GetImage()), kHtmImageFailed) << url;
    EXPECT_EQ(SizeOf(i), (Size{64, 32, kHtmSizePlaceholder, kHtmSizePlaceholder})) << url;
  }
  EXPECT_TRUE(WaitCleanupAccess());
}

// The view paints images where the layout put them: a linked image with its border in the link
// colour, a plain one, a failed one marked by a raised frame, one without a size at its own; an
// animation shows the frame its last redraw asked for.
TEST_F(ImageLoading, ViewPaintsImagesBordersPlaceholdersAndFrames) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  if (!Binds(kHtmImageGif)) GTEST_SKIP() << "gifkit lacks an entry the binding needs";
  NEED_NGINX();
  const std::string dir = Scratch();
  const std::string still = MakeImage(dir, "40x20", "gif", "a.gif");
  ASSERT_EQ(std::system(("convert -delay 100 -size 30x30 xc:red xc:lime -loop 0 " + dir + "/anim.gif 2>/dev/null").c_str()), 0);
  const std::string anim = pel::testing::ReadFile(dir + "/anim.gif");
  ASSERT_FALSE(still.empty());
  ASSERT_FALSE(anim.empty());
  ASSERT_TRUE(server.Serve({{"page.html",
                             "<p>x</p><p><a href=next.html><img src=a.gif width=40 height=20 border=3></a> <img src=a.gif width=40 height=20> "
                             "<img src=missing.gif width=30 height=20> <img src=anim.gif width=30 height=30> <img src=a.gif?2> <img src=gone.gif alt=\"Alt words\" width=120 height=40></p>"},
                            {"a.gif", still}, {"anim.gif", anim}}));
  ASSERT_TRUE(Load(server.Url("/page.html")));
  std::vector<CHtmImageElement*> e = Elements();
  ASSERT_EQ(e.size(), 6u);
  CHtmView& view = Top().View();
  HWND window = view.GetSafeHwnd();
  CHtmPainter& painter = view.Painter();
  auto rectOf = [&](CHtmImageElement* i) {
    HtmBlockEntry b;
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(i->m_nBlock, &b));
    const HtmRect in{b.placed.left + b.margins.left, b.placed.top + b.margins.top, b.placed.right - b.margins.right,
                     b.placed.bottom - b.margins.bottom};
    RECT r = painter.BlockRectToClient(in);
    r.right = r.left + (in.right - in.left) / Top().m_document.m_store.OnePixelX();
    r.bottom = r.top + (in.bottom - in.top) / Top().m_document.m_store.OnePixelX();
    return r;
  };
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y) & 0x00FFFFFF;
    ReleaseDC(window, dc);
    return c;
  };
  auto repaint = [&] {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  };
  // Drawn once decoded: the progress messages redraw each image where it stands.
  ASSERT_TRUE(PumpUntil([&] {
    for (CHtmImageElement* i : e)
      if (!(StateOf(i->GetImage()) & 2)) return false;
    return true;
  }));
  PumpFor(100);
  repaint();
  if (const char* out = std::getenv("PAGEPANE_PAINT_DUMP")) {
    HDC dc = GetDC(window);
    pel::testing::Canvas c(320, 120);
    BitBlt(c.dc, 0, 0, 320, 120, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    (void)out;
    DumpCanvasPng(c, "page-images");
  }
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), lime = RGB(0, 255, 0), white = RGB(255, 255, 255);
  const RECT linked = rectOf(e[0]), plain = rectOf(e[1]), failed = rectOf(e[2]), moving = rectOf(e[3]),
             natural = rectOf(e[4]);
  // Without WIDTH and HEIGHT: its own size once the page is complete, whenever its data came.
  EXPECT_EQ(natural.right - natural.left, 40);
  EXPECT_EQ(natural.bottom - natural.top, 20);
  EXPECT_EQ(pixel(natural.left + 30, natural.top + 15), red);
  ASSERT_EQ(linked.right - linked.left, 40);
  ASSERT_EQ(linked.bottom - linked.top, 20);
  EXPECT_EQ(pixel(linked.left + 2, linked.top + 2), blue) << "the picture's own corner";
  EXPECT_EQ(pixel(linked.left + 30, linked.top + 15), red);
  for (int d : {1, 3}) {
    EXPECT_EQ(pixel(linked.left + 30, linked.bottom - 1 + d), blue) << "the border below, " << d;
    EXPECT_EQ(pixel(linked.right - 1 + d, linked.top + 15), blue) << "the border right, " << d;
  }
  EXPECT_EQ(pixel(linked.left + 30, linked.bottom + 3), white) << "three pixels of border";
  EXPECT_EQ(pixel(plain.left + 30, plain.top + 15), red);
  EXPECT_EQ(pixel(plain.left + 30, plain.bottom), white) << "no border without BORDER";
  // The failed image: a raised frame, dark at its bottom right, light at its top left.
  EXPECT_EQ(pixel(failed.left + 10, failed.bottom - 2), RGB(0x60, 0x60, 0x60));
  EXPECT_EQ(pixel(failed.right - 2, failed.top + 10), RGB(0x60, 0x60, 0x60));
  EXPECT_EQ(pixel(failed.left, failed.top + 10), RGB(0xdd, 0xdd, 0xdd));
  EXPECT_EQ(pixel(failed.left + 10, failed.top + 10), white) << "nothing drawn inside";
  // A failed image with alternative text shows its words inside its frame.
  const RECT alt = rectOf(e[5]);
  int ink = 0;
  for (int y = alt.top + 2; y < alt.bottom - 2; ++y)
    for (int x = alt.left + 2; x < alt.right - 2; ++x) ink += pixel(x, y) == RGB(0, 0, 0);
  EXPECT_GT(ink, 20) << "the alternative text is drawn";
  // The animation's frames, as the frame messages ask for them.
  for (int frame : {1, 0, 1}) {
    HtmDrawObjectBlock(view, e[3], HtmFrameArgument(frame));
    UpdateWindow(window);
    EXPECT_EQ(pixel(moving.left + 15, moving.top + 15), frame ? lime : red) << "frame " << frame;
  }
  repaint();
  EXPECT_EQ(pixel(moving.left + 15, moving.top + 15), lime) << "a full repaint keeps the frame last shown";
  EXPECT_TRUE(WaitCleanupAccess());
}

}  // namespace
