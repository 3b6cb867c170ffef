// Held-back images fetched on the host's LoadImage, a click on a picture that is not there,
// requests that wait behind their frame's earlier one, the display's change, the menu state
// pass, and a frame destroyed from inside its link's drag loop; on pages from nginx.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/dragdrop.h"
#include "loadhelpers.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmview.h"
#include "user/menus.h"

namespace {

// A GIF of the size, made by ImageMagick.
std::string Gif(int w, int h) {
  pel::testing::ScratchDir dir{"gif"};
  const std::string path = dir / "i.gif";
  const std::string cmd =
      "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red " + path + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  return pel::testing::ReadFile(path);
}

bool Ready(CHtmImageElement* e) { return e->GetImage() && e->GetImage()->IsReady(); }

// The automation object, so that LoadImage is called as a host calls it (dispid 22).
class HeldImages : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    ASSERT_TRUE(RegSaveDialupConnect(1));
    HtmJavaScriptInit();
  }
  void TearDown() override {
    if (ctl) ctl->Release();
    HtmWriteSettingInt("Image", "Delay", 0);
    HtmModule().delay = 0;
    SetSilentMode(FALSE);
  }
  void Start(int delay) {
    HtmWriteSettingInt("Image", "Delay", static_cast<DWORD>(delay));
    ctl = new CHtmControlAuto;
    ASSERT_TRUE(ctl->Create(nullptr, {0, 0, 640, 480}));
    ASSERT_EQ(HtmModule().delay, delay);
  }
  CRURUrizareCtrl& Control() { return ctl->Control(); }
  CHtmFrameWnd& Top() { return *Control().GetTopFrame(); }
  bool Load(const std::string& url) { return LoadAndLayOut(Control(), url); }
  void LoadImage() { EXPECT_EQ(pel::com::InvokeByDispid(ctl, 22, DISPATCH_METHOD, nullptr, 0, nullptr), S_OK); }
  std::vector<CHtmImageElement*> Images() {
    std::vector<CHtmImageElement*> out;
    for (CHtmImageElement* e : Top().m_document.ImageElements())
      if (e->GetSourceLink() && e->GetSourceLink()->GetFullURL() && *e->GetSourceLink()->GetFullURL())
        out.push_back(e);
    return out;
  }
  // Every picture is in and the load has ended.
  bool AllShown() {
    for (CHtmImageElement* e : Images())
      if (!Ready(e)) return false;
    return Control().m_bDrawFinishFired;
  }
  CHtmControlAuto* ctl = nullptr;
};

// With "Delay" on, a page asks for none of its images; LoadImage fetches every one (a table
// cell's and the background's too), sizes them and ends with a new DrawFinish; a second call
// keeps them shown and ends again.
TEST_F(HeldImages, LoadImageFetchesWhatDelayHeldBack) {
  NEED_NGINX();
  const std::string a = Gif(30, 20), b = Gif(12, 8);
  ASSERT_FALSE(a.empty());
  ASSERT_TRUE(server.Serve({{"p.html", "<body background=\"bg.gif\"><p>text <img src=\"a.gif\"> more"
                                       "<table border=1><tr><td>cell <img src=\"b.gif\" width=24></td></tr></table>"},
                            {"a.gif", a}, {"b.gif", b}, {"bg.gif", b}}));
  Start(1);
  ASSERT_TRUE(Load(server.Url("/p.html")));
  PumpFor(300);
  const std::vector<CHtmImageElement*> images = Images();
  ASSERT_EQ(images.size(), 3u) << "background, inline, cell";
  for (const char* path : {"/a.gif", "/b.gif", "/bg.gif"}) EXPECT_EQ(server.Requests(path), 0) << path;
  for (CHtmImageElement* e : images) EXPECT_EQ(e->GetImage(), nullptr);

  Control().m_bDrawFinishFired = false;
  LoadImage();
  ASSERT_TRUE(PumpUntil([&] { return AllShown(); }));
  for (const char* path : {"/a.gif", "/b.gif", "/bg.gif"}) EXPECT_EQ(server.Requests(path), 1) << path;
  CHtmImageElement* inline_ = images[1];
  EXPECT_TRUE(PumpUntil([&] { return inline_->m_width.value == 30 && inline_->m_height.value == 20; }))
      << inline_->m_width.value << "x" << inline_->m_height.value;
  CHtmImageElement* cell = images[2];
  EXPECT_EQ(cell->m_width.value, 24) << "the given width stays";
  EXPECT_EQ(cell->m_height.value, 16) << "the height follows it";

  // The second call: mode 2, the pictures come again and the load ends once more.
  Control().m_bDrawFinishFired = false;
  LoadImage();
  ASSERT_TRUE(PumpUntil([&] { return AllShown(); }));
  EXPECT_TRUE(PumpUntil([&] { return inline_->m_width.value == 30 && inline_->m_height.value == 20; }));
}

// Without "Delay" the images load with the page; LoadImage starts them again from the cache
// and still ends with DrawFinish.
TEST_F(HeldImages, LoadImageOnAPageThatShowsItsImages) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><img src=\"a.gif\"></p>"}, {"a.gif", Gif(30, 20)}}));
  Start(0);
  ASSERT_TRUE(Load(server.Url("/p.html")));
  ASSERT_EQ(Images().size(), 1u);
  CHtmImageElement* e = Images()[0];
  ASSERT_TRUE(PumpUntil([&] { return Ready(e); }));
  EXPECT_EQ(server.Requests("/a.gif"), 1);
  Control().m_bDrawFinishFired = false;
  LoadImage();
  ASSERT_TRUE(PumpUntil([&] { return Ready(e) && Control().m_bDrawFinishFired; }));
  EXPECT_TRUE(PumpUntil([&] { return e->m_width.value == 30 && e->m_height.value == 20; }));
}

// A click on the frame of a picture that is not there, within the placeholder icon's room at
// its top-left corner, loads that picture; further in, or on a picture being shown, nothing.
TEST_F(HeldImages, AClickOnThePlaceholderLoadsThePicture) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><img src=\"a.gif\"> <img src=\"b.gif\" width=200 height=100>"
                                       "<img src=\"m.gif\" usemap=\"#none\"><map name=\"none\"></map></p>"},
                            {"a.gif", Gif(30, 20)}, {"b.gif", Gif(10, 10)}, {"m.gif", Gif(8, 8)}}));
  Start(1);
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const std::vector<CHtmImageElement*> images = Images();
  ASSERT_EQ(images.size(), 3u);
  CHtmImageElement *a = images[0], *b = images[1], *m = images[2];

  EXPECT_EQ(ActivateImageAt(b, {150, 80}), 0) << "outside the icon";
  EXPECT_EQ(ActivateImageAt(b, {kHtmPlaceholderWidth, 5}), 0) << "just right of it";
  EXPECT_EQ(ActivateImageAt(a, {5, 5}), 1);
  ASSERT_TRUE(PumpUntil([&] { return Ready(a); }));
  EXPECT_EQ(server.Requests("/a.gif"), 1);
  EXPECT_EQ(server.Requests("/b.gif"), 0);
  EXPECT_EQ(ActivateImageAt(a, {5, 5}), 0) << "shown: nothing more";
  PumpFor(200);
  EXPECT_EQ(server.Requests("/a.gif"), 1);
  // A map without areas leaves its picture to the placeholder rule too.
  EXPECT_EQ(ActivateImageAt(m, {1, 1}), 1);
  ASSERT_TRUE(PumpUntil([&] { return Ready(m); }));
  EXPECT_EQ(server.Requests("/m.gif"), 1);
}

// A picture that failed asks the server again when its placeholder is clicked.
TEST_F(HeldImages, AFailedPictureIsAskedForAgain) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><img src=\"gone.gif\"></p>"}}));
  Start(0);
  ASSERT_TRUE(Load(server.Url("/p.html")));
  ASSERT_EQ(Images().size(), 1u);
  CHtmImageElement* e = Images()[0];
  auto failed = [&] {
    CHtmImageData* d = e->GetImage();
    if (!d) return false;
    EnterCriticalSection(&d->m_lock);
    const bool f = (d->m_state & 8) != 0;
    LeaveCriticalSection(&d->m_lock);
    return f;
  };
  ASSERT_TRUE(PumpUntil(failed));
  ASSERT_TRUE(PumpUntil([&] { return server.Requests("/gone.gif") == 1; }));
  EXPECT_EQ(ActivateImageAt(e, {3, 3}), 1);
  EXPECT_TRUE(PumpUntil([&] { return server.Requests("/gone.gif") == 2; })) << server.AccessLog();
}

class Waiting : public Loading {};

// A frame whose earlier request still waits queues a new one behind it: the host hears them in
// the order they were made, one at a time.
TEST_F(Waiting, ARequestWaitsBehindItsFramesEarlierOne) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>page</p>"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  std::vector<std::string> asked;
  host.onDrawRequest = [&](const char* url, const char*, LONG) { asked.push_back(url); };
  const LONG id = Top().m_node.m_nFrameId;
  auto request = [&](const std::string& path) {
    HtmLinkRequest r;
    r.url = server.Url(path);
    return r;
  };
  control.QueueDrawRequest(id, std::make_shared<HtmLinkRequest>(request("/first.html")));
  ASSERT_TRUE(control.IsWaiting(id));
  EXPECT_EQ(HandleLinkRequest(&Top(), request("/second.html")), 0) << "queued, not sent";
  EXPECT_EQ(asked, (std::vector<std::string>{server.Url("/first.html")})) << "nothing loads: the first goes";
  EXPECT_EQ(control.WaitingRequests(), 1u);
  control.ResumeDrawRequest(false);
  EXPECT_EQ(asked, (std::vector<std::string>{server.Url("/first.html"), server.Url("/second.html")}));
  EXPECT_EQ(control.WaitingRequests(), 0u);
  // With none waiting a request goes at once.
  control.ResumeDrawRequest(false);
  EXPECT_EQ(HandleLinkRequest(&Top(), request("/third.html")), 1);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(control.IsWaiting(id));
}

// A display change chooses the palette again and repaints every frame, a frameset's too.
TEST_F(Waiting, ADisplayChangeRepaintsEveryFrame) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"f.html", "<frameset cols=\"50%,50%\"><frame src=\"a.html\"><frame src=\"b.html\"></frameset>"},
                            {"a.html", "<p>left</p>"}, {"b.html", "<p>right</p>"}}));
  ASSERT_TRUE(Load(server.Url("/f.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_node.m_children.size() == 2; }));
  PumpFor(300);
  std::vector<HWND> views;
  for (CHtmFrameNode* c : Top().m_node.m_children)
    if (c->m_pWnd && c->m_pWnd->GetViewHwnd()) views.push_back(c->m_pWnd->GetViewHwnd());
  ASSERT_EQ(views.size(), 2u);
  for (HWND v : views) {
    UpdateWindow(v);
    ValidateRect(v, nullptr);
    EXPECT_FALSE(GetUpdateRect(v, nullptr, FALSE));
  }
  const int mode = HtmPaletteMode();
  SendMessageA(control.GetSafeHwnd(), 0x007E /* WM_DISPLAYCHANGE */, 24, MAKELPARAM(640, 480));
  for (HWND v : views) EXPECT_TRUE(GetUpdateRect(v, nullptr, FALSE));
  EXPECT_EQ(HtmPaletteMode(), mode) << "the same depth decides the same";
  EXPECT_EQ(HtmGetSharedPalette() != nullptr, mode != 0);
}

// Before a menu opens each command item takes the state its command allows; 32777's item keeps
// the state it was given.
TEST_F(Waiting, TheMenuPassLeavesThe32777ItemAsItIs) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_GRAYED, kHtmKeyNoState, "none");
  AppendMenuA(menu, MF_STRING, kHtmKeyCopy, "copy");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | MF_GRAYED, kHtmKeyFindNext, "next");
  auto grey = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  SendMessageA(control.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_TRUE(grey(kHtmKeyNoState));
  EXPECT_TRUE(grey(kHtmKeyCopy)) << "nothing selected";
  EXPECT_TRUE(grey(kHtmKeyFindNext)) << "nothing to find";
  control.FindDialog().m_strText = "word";
  EnableMenuItem(menu, kHtmKeyNoState, MF_BYCOMMAND | MF_ENABLED);
  SendMessageA(control.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_FALSE(grey(kHtmKeyFindNext));
  EXPECT_FALSE(grey(kHtmKeyNoState)) << "enabled stays enabled";
  DestroyMenu(menu);
}

// The control, and its frames and views with it, destroyed by a message that the link drag's
// loop dispatches: the drag ends without touching the freed view (ASan watches).
TEST(LinkDrag, AFrameDestroyedInsideTheDragLoop) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  Nginx server;
  SetSilentMode(TRUE);
  ASSERT_TRUE(RegSaveDialupConnect(1));
  HtmJavaScriptInit();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><a href=\"next.html\">A link to drag away from here</a> and words.</p>"}}));
  RecordingHost host;
  auto control = std::make_unique<CRURUrizareCtrl>(&host);
  ASSERT_TRUE(control->Create(nullptr, {0, 0, 640, 480}));
  HtmNavigation nav;
  nav.url = server.Url("/p.html");
  control->DrawData(nav);
  CHtmFrameWnd* top = control->GetTopFrame();
  ASSERT_TRUE(PumpUntil([&] { return top->m_bLayoutDone && !top->m_document.m_anchorLinks.empty(); }));
  CHtmView& view = top->View();
  CHtmLink* link = top->m_document.m_anchorLinks[0];
  HWND hwnd = view.GetSafeHwnd();

  static CRURUrizareCtrl* s_doomed = nullptr;
  static std::unique_ptr<CRURUrizareCtrl>* s_owner = nullptr;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 7 && s_owner && s_owner->get() == s_doomed) s_owner->reset();
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "ImgactDoom";
  RegisterClassA(&wc);
  // Beside the control: the pointer's messages must outlive the control's windows.
  HWND doom =
      CreateWindowExA(0, "ImgactDoom", "", WS_POPUP | WS_VISIBLE, 700, 100, 100, 100, nullptr, nullptr, nullptr, nullptr);
  s_doomed = control.get();
  s_owner = &control;

  // Pressed on the link, the pointer moved off it: the drag loop runs; inside it the control
  // goes, then the button comes up.
  link->AddRef();
  view.m_pPressedLink = link;
  pel::user::MouseInput(WM_MOUSEMOVE, POINT{710, 110}, MK_LBUTTON);
  PostMessageA(doom, WM_USER + 7, 0, 0);
  pel::user::MouseInput(WM_LBUTTONUP, POINT{720, 120}, 0);
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(600, 400));
  EXPECT_EQ(control, nullptr) << "destroyed inside the loop";
  EXPECT_FALSE(IsWindow(hwnd));
  PumpFor(100);
  s_owner = nullptr;
  s_doomed = nullptr;
  DestroyWindow(doom);
  SetSilentMode(FALSE);
}

}  // namespace
