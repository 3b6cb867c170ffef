// The view's input on pages from nginx and of the control's own: held arrow keys and their
// speeds, the wheel, link clicks through the frame's request road, server-side maps, the
// context menu and its commands, the clipboard and find.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "loadhelpers.h"
#include "com/unknown.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmview.h"
#include "pel/pngread.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "win32/globalmem.h"
#include "win32/registry.h"

namespace {

struct Asked {
  std::string url, target;
};

class InputHost : public RecordingHost {
 public:
  void DrawRequest(const char* url, LONG, const std::string&, const std::vector<std::string>&, const char* target,
                   LONG) override {
    requests.push_back({url, target ? target : ""});
  }
  void ExecContainerCmd(LONG command, LONG a, LONG b, LONG* answer) override {
    std::string text = std::to_string(command);
    for (LONG h : {a, b})
      if (command >= 150 && command != 1002 && h)
        if (const char* s = static_cast<const char*>(HtmLiveObject(h))) text += std::string(" ") + s;
    execs.push_back(text);
    *answer = command == 1002 ? menuAllowed : 0;
  }
  void CanExecContainerCmd(LONG command, LONG, LONG, LONG* answer) override {
    if (command == 1001) *answer = tabLeaves;
    if (command >= 300 && command <= 302) *answer = 0;
  }
  void Click() override { ++clicks; }
  void KeyDown(SHORT* key, SHORT shift) override { keys.push_back(std::to_string(*key) + "/" + std::to_string(shift)); }
  std::vector<std::string> keys;
  std::vector<Asked> requests;
  std::vector<std::string> execs;
  LONG menuAllowed = 1, tabLeaves = 0;
  int clicks = 0;
};

class ViewInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenControl(control));
    Top().m_node.m_nFrameId = HtmMakeFrameId();
  }
  void TearDown() override {
    HtmStandIns::EvalScript() = nullptr;
    HtmViewStandIns::Message() = nullptr;
    pel::user::SetKeyDown(VK_CONTROL, false);
    SetSilentMode(FALSE);
  }
  CHtmFrameWnd& Top() { return *control.GetTopFrame(); }
  CHtmView& View() { return Top().View(); }
  HWND Hwnd() { return View().GetSafeHwnd(); }
  bool Load(const std::string& url) {
    const int before = host.finishes.load();
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
    return PumpUntil([&] { return host.finishes.load() > before && Top().m_bLayoutDone; });
  }
  void Show(const std::string& html) {
    CHtmPageStream* stream = Top().LoadFrameSet("text/html");
    stream->Write(html.c_str(), -1);
    stream->SetEOF();
    ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  }
  // A page far longer and wider than the view.
  void ShowLongPage() {
    std::string html = "<html><body>";
    for (int i = 0; i < 200; ++i)
      html += "<p><nobr>Line " + std::to_string(i) + " of a long page " + std::string(120, 'w') + "</nobr></p>";
    html += "<p>The last words: needle</p></body></html>";
    Show(html);
  }
  int32_t ScrollY() { return Top().Painter()->ToDevice(Top().Painter()->m_scroll.y); }
  int32_t ScrollX() { return Top().Painter()->ToDevice(Top().Painter()->m_scroll.x); }
  // A client point over the link (found as the mouse finds it); {-1, -1} when none is.
  POINT PointOver(CHtmLink* link) {
    for (int y = 2; y < 200; y += 3)
      for (int x = 2; x < 600; x += 4) {
        SendMessageA(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        if (View().m_pHoverLink == link) {
          SendMessageA(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(630, 470));
          return {x, y};
        }
      }
    return {-1, -1};
  }
  void Press(UINT msg, POINT p, WPARAM keys = 0) { SendMessageA(Hwnd(), msg, keys, MAKELPARAM(p.x, p.y)); }
  void Click(POINT p) {
    Press(WM_LBUTTONDOWN, p, MK_LBUTTON);
    Press(WM_LBUTTONUP, p);
  }
  static void SetSpeedValue(const char* kind) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\pagepane\\Scroll", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1, two = 2;
    if (std::string(kind) == "none") RegDeleteValueA(key, "Speed");
    if (std::string(kind) == "1") RegSetValueExA(key, "Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    if (std::string(kind) == "2") RegSetValueExA(key, "Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
    if (std::string(kind) == "text") RegSetValueExA(key, "Speed", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    RegCloseKey(key);
  }

  InputHost host;
  CRURUrizareCtrl control{&host};
};

// Holding an arrow key: each message scrolls its speed times one line step.
TEST_F(ViewInput, HeldArrowKeysSpeedUpUnlessTheSettingLimitsThem) {
  ShowLongPage();
  struct Case {
    const char* setting;
    bool ctrl;
    std::vector<int> speeds;
  } cases[] = {
      {"none", false, {1, 1, 1, 1, 2, 2, 3, 4, 4}},
      {"1", false, {1, 1, 1, 1, 2, 2, 2, 2, 2}},
      {"1", true, {1, 1, 1, 1, 2, 2, 3, 4, 4}},
      {"2", false, {1, 1, 1, 1, 2, 2, 3, 4, 4}},     // only 1 limits
      {"text", false, {1, 1, 1, 1, 2, 2, 3, 4, 4}},  // a string "1" is no setting
  };
  // One line step: the first press of Down from the top.
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_DOWN, 1);
  const int32_t step = ScrollY();
  ASSERT_GT(step, 0);
  for (const Case& c : cases) {
    SetSpeedValue(c.setting);
    pel::user::SetKeyDown(VK_CONTROL, c.ctrl);
    SendMessageA(Hwnd(), WM_KEYDOWN, VK_HOME, 1);  // another key: the count starts again
    std::vector<int> speeds;
    for (size_t i = 0; i < c.speeds.size(); ++i) {
      const int32_t before = ScrollY();
      SendMessageA(Hwnd(), WM_KEYDOWN, VK_DOWN, i == 0 ? 1 : (1 | (1 << 30)));
      speeds.push_back(View().m_nScrollSpeed);
      EXPECT_EQ(ScrollY() - before, step * View().m_nScrollSpeed) << c.setting << " message " << i;
    }
    EXPECT_EQ(speeds, c.speeds) << c.setting << (c.ctrl ? " with Ctrl" : "");
  }
  SetSpeedValue("none");
  pel::user::SetKeyDown(VK_CONTROL, false);

  // Up goes back, Left and Right move sideways; Ctrl+Home is the top left, Ctrl+End the bottom.
  const int32_t y = ScrollY();
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(y - ScrollY(), step);
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_GT(ScrollX(), 0);
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_END, 1);
  const int32_t right = ScrollX();
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(ScrollX(), 0);
  EXPECT_GT(right, step);
  pel::user::SetKeyDown(VK_CONTROL, true);
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_END, 1);
  const int32_t bottom = ScrollY();
  EXPECT_GT(bottom, 100 * step);
  EXPECT_EQ(ScrollX(), 0);
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(ScrollY(), 0);
  pel::user::SetKeyDown(VK_CONTROL, false);
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_NEXT, 1);
  EXPECT_GT(ScrollY(), 300);  // a page is the view's height
  EXPECT_EQ(SendMessageA(Hwnd(), WM_GETDLGCODE, 0, 0), 1);
}

// A wheel notch of any size is one line step; without the wheel setting nothing moves.
TEST_F(ViewInput, AWheelNotchOfAnySizeScrollsOneStep) {
  ShowLongPage();
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_DOWN, 1);
  const int32_t step = ScrollY();
  for (short delta : {-120, -1, -600, -32768}) {
    const int32_t before = ScrollY();
    SendMessageA(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(10, 10));
    EXPECT_EQ(ScrollY() - before, step) << delta;
  }
  const int32_t before = ScrollY();
  SendMessageA(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), MAKELPARAM(10, 10));
  EXPECT_EQ(before - ScrollY(), step);
  HtmModule().intelliMouse = 0;
  SendMessageA(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(10, 10));
  HtmModule().intelliMouse = 1;
  EXPECT_EQ(ScrollY(), before - step);

  // The middle button pans: held below the origin the timer scrolls down.
  Press(WM_MBUTTONDOWN, {100, 100});
  EXPECT_EQ(View().m_bPanning, 1);
  SendMessageA(Hwnd(), WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(100, 180));
  EXPECT_EQ(View().m_nPanBits, 1);
  const int32_t panned = ScrollY();
  SendMessageA(Hwnd(), WM_TIMER, kHtmPanTimer, 0);
  EXPECT_EQ(ScrollY() - panned, step * View().m_nPanSpeedY);
  Press(WM_MBUTTONUP, {100, 180});
  EXPECT_EQ(View().m_bPanning, 0);
  EXPECT_EQ(View().m_nPanTimer, 0u);
}

// A click on a link of a page from nginx goes through the frame's request road to the host.
TEST_F(ViewInput, ClickedLinksReachTheHostThroughTheFrame) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><a href=\"q.html\" target=\"_top\">next page here</a> and plain words "
                                       "after it</p>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  ASSERT_EQ(Top().m_document.m_anchorLinks.size(), 1u);
  CHtmLink* link = Top().m_document.m_anchorLinks[0];
  const POINT on = PointOver(link);
  ASSERT_GE(on.x, 0) << "no point of the page is over its link";
  Click(on);
  ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
  EXPECT_EQ(host.requests[0].url, server.Url("/q.html"));
  EXPECT_EQ(host.requests[0].target, "_top");
  EXPECT_EQ(host.clicks, 1);
  EXPECT_EQ(View().m_pPressedLink, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);

  // Pressed on the link and released away from it: nothing is asked for.
  host.requests.clear();
  Press(WM_LBUTTONDOWN, on, MK_LBUTTON);
  Press(WM_LBUTTONUP, {600, 400});
  PumpFor(100);
  EXPECT_TRUE(host.requests.empty());

  // A second press while the first is processed is ignored.
  View().m_whilePressing = [&] { Press(WM_LBUTTONDOWN, on, MK_LBUTTON); };
  const int clicks = host.clicks;
  Click(on);
  View().m_whilePressing = nullptr;
  EXPECT_EQ(host.clicks, clicks + 1);
  EXPECT_EQ(View().m_nIgnoredPresses, 1);
  ASSERT_TRUE(PumpUntil([&] { return host.requests.size() == 1; }));

  // An onclick script: "false" cancels; a release handled while it runs (in its own loop)
  // leaves the link alone; otherwise the link is followed after it.
  struct Case {
    const char* result;
    bool releaseInside;
    bool followed;
  } cases[] = {{"", false, true}, {"false", false, false}, {"", true, false}};
  link->m_strClick = "go()";
  for (const Case& c : cases) {
    host.requests.clear();
    int ran = 0;
    HtmStandIns::EvalScript() = [&](const char*) {
      ++ran;
      if (c.releaseInside) Press(WM_LBUTTONUP, on);
      return std::string(c.result);
    };
    Click(on);
    PumpFor(100);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(host.requests.size(), c.followed ? 1u : 0u) << c.result << c.releaseInside;
  }
  link->m_strClick.clear();
}

// A server-side map clicked at (10, 20) of the picture asks for its link with "?10,20".
TEST_F(ViewInput, ServerSideMapsTakeThePointInThePicture) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<a href=\"map\"><img src=\"i.gif\" ismap width=60 height=50></a>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  CHtmImageElement* image = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !image; n = n->m_pNext) image = dynamic_cast<CHtmImageElement*>(n);
  ASSERT_NE(image, nullptr);
  const int32_t block = Top().m_document.m_pLayout->NodeBlock(image);
  HtmBlockEntry e;
  ASSERT_TRUE(Top().m_document.m_store.ReadBlockEntry(block, &e));
  CHtmPainter& p = *Top().Painter();
  const POINT at{p.ToDevice(e.placed.left) - p.ToDevice(p.m_scroll.x) + 10, p.ToDevice(e.placed.top) - p.ToDevice(p.m_scroll.y) + 20};
  Click(at);
  ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
  EXPECT_EQ(host.requests[0].url, server.Url("/map?10,20"));
}

// The context menu at a mail link greys saving the target but keeps copying the address;
// chosen by its mnemonic, the copy reaches the clipboard.
TEST_F(ViewInput, TheContextMenuFollowsWhatIsUnderThePointer) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><a href=\"mailto:a@x\">write to us now</a> then "
                                       "<a href=\"news:group.name\">a news group</a> and "
                                       "<a href=\"other.html\">another page</a></p>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  // Each link as the mouse finds it.
  std::map<std::string, POINT> at;
  for (int y = 2; y < 100; y += 3)
    for (int x = 2; x < 600; x += 3) {
      SendMessageA(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
      if (CHtmLink* l = View().m_pHoverLink) at.emplace(l->GetFullURL() ? l->GetFullURL() : "", POINT{x, y});
    }
  const std::string other = server.Url("/other.html");
  ASSERT_EQ(at.size(), 3u);
  ASSERT_TRUE(at.count("mailto:a@x") && at.count("news:group.name") && at.count(other));
  struct Case {
    POINT at;
    bool save, copy;
  } cases[] = {{at["mailto:a@x"], false, true}, {at["news:group.name"], false, true}, {at[other], true, true},
               {{600, 400}, false, false}};
  auto enabled = [](HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) == 0; };
  for (const Case& c : cases) {
    HMENU menu = View().BuildContextMenu(c.at);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(enabled(menu, kHtmCmdSaveLink), c.save) << c.at.x;
    EXPECT_EQ(enabled(menu, kHtmCmdCopyLink), c.copy) << c.at.x;
    EXPECT_FALSE(enabled(menu, kHtmCmdBack)) << "the host cannot go back";
    EXPECT_FALSE(enabled(menu, kHtmCmdCopyImage));
    EXPECT_TRUE(enabled(menu, kHtmCmdSaveAs));
    EXPECT_TRUE(enabled(menu, kHtmCmdBookmark));
    EXPECT_TRUE(enabled(menu, kHtmCmdLarger));
  }

  // The real road: a right click, the host allows the menu, "C" copies the mail address.
  const POINT mail = at["mailto:a@x"];
  pel::testing::ScratchDir dir{"viewmenu"};
  static std::string png;
  png = dir / "menu.png";
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr)) {
      pel::gdi::SaveWindowPng(popup, png);
      PostMessageA(popup, WM_KEYDOWN, 'C', 1);
      PostMessageA(popup, WM_CHAR, 'c', 1);
    }
  });
  const int clicks = host.clicks;
  Press(WM_RBUTTONDOWN, mail, MK_RBUTTON);
  PumpFor(50);
  EXPECT_EQ(host.clicks, clicks + 1);
  EXPECT_EQ(ClipboardText(), "mailto:a@x");
  // The menu as drawn (PAGEPANE_MENU_DUMP keeps a copy to look at).
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png, &picture));
  if (const char* keep = std::getenv("PAGEPANE_MENU_DUMP")) std::system(("cp " + png + " " + keep).c_str());
  EXPECT_EQ(host.execs.back(), "1002");

  // Refused by the host: no menu; commands with addresses pass them as live handles.
  host.menuAllowed = 0;
  host.execs.clear();
  Press(WM_RBUTTONDOWN, mail, MK_RBUTTON);
  EXPECT_EQ(host.execs, (std::vector<std::string>{"1002"}));
  View().BuildContextMenu(at[other]);
  View().OnCommand(kHtmCmdSaveLink);
  View().OnCommand(kHtmCmdCollector);
  View().OnCommand(kHtmCmdBack);
  EXPECT_EQ(host.execs, (std::vector<std::string>{"1002", "150 " + other, "504 " + other, "300"}));
}

// Find selects a hit and scrolls to it; without one it says so.
TEST_F(ViewInput, FindSelectsAndShowsTheHitOrSaysNothingWasFound) {
  ShowLongPage();
  std::vector<std::string> shown;
  HtmViewStandIns::Message() = [&](const char* text, const char* caption, UINT type) {
    shown.push_back(std::string(caption ? caption : "") + "|" + text + "|" + std::to_string(type));
  };
  ASSERT_EQ(View().FindText("needle", 0), 1);
  EXPECT_TRUE(View().m_selection.active);
  EXPECT_EQ(View().m_selection.last - View().m_selection.first, 5);
  EXPECT_GT(ScrollY(), 1000) << "the hit is at the page's end";
  EXPECT_TRUE(shown.empty());
  // The hit is the selection that the copy command puts on the clipboard.
  View().OnCommand(kHtmCmdCopy);
  EXPECT_EQ(ClipboardText(), "needle");
  // Past the one hit nothing is found, then the search starts again from the top.
  EXPECT_EQ(View().FindAgain(0), 0);
  View().m_selection.active = false;
  EXPECT_EQ(View().FindAgain(0), 1);
  EXPECT_TRUE(View().m_selection.active);
  EXPECT_EQ(View().FindFromDialog(0, "nothing like it"), 0);
  EXPECT_EQ(View().FindText("nothing like it either", 1), 0);
  const std::string box = std::string("検索|") + "検索項目は見つかりませんでした。" + "|";
  EXPECT_EQ(shown, (std::vector<std::string>{box + std::to_string(MB_ICONEXCLAMATION),
                                             box + std::to_string(MB_ICONEXCLAMATION | MB_TASKMODAL),
                                             box + std::to_string(MB_ICONEXCLAMATION)}));
}

// Without a selected text the edit commands go to the focused form field's window.
std::vector<UINT> g_fieldMessages;
LRESULT CALLBACK FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_CUT && msg <= WM_UNDO) g_fieldMessages.push_back(msg);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(ViewInput, EditCommandsGoToTheFocusedField) {
  ShowLongPage();
  WNDCLASSA wc{};
  wc.lpfnWndProc = FieldProc;
  wc.lpszClassName = "ViewInputField";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ViewInputField", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, Hwnd(), nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  CHtmElement field(0x8009);  // a line edit
  CHtmElement other(HTM_KIND_TEXT);
  View().SetFocusedFormControl(&other, window);
  View().OnCommand(kHtmCmdCut);
  EXPECT_TRUE(g_fieldMessages.empty()) << "no form field";
  View().SetFocusedFormControl(&field, window);
  for (UINT id : {kHtmCmdCopy, kHtmCmdCut, kHtmCmdPaste, kHtmCmdUndo}) View().OnCommand(id);
  EXPECT_EQ(g_fieldMessages, (std::vector<UINT>{WM_COPY, WM_CUT, WM_PASTE, WM_UNDO}));
  // A selected text of the page is copied instead.
  ASSERT_EQ(View().FindText("needle", 0), 1);
  View().OnCommand(kHtmCmdCopy);
  EXPECT_EQ(ClipboardText(), "needle");
  EXPECT_EQ(g_fieldMessages.size(), 4u);
  View().SetFocusedFormControl(nullptr, nullptr);
  DestroyWindow(window);
}

// The clipboard held by another thread: the copy says so and frees its text.
TEST_F(ViewInput, ABusyClipboardIsReported) {
  std::vector<std::string> shown;
  HtmViewStandIns::Message() = [&](const char* text, const char*, UINT) { shown.push_back(text); };
  HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    OpenClipboard(nullptr);
    SetEvent(opened);
    WaitForSingleObject(done, 10000);
    CloseClipboard();
  });
  WaitForSingleObject(opened, 10000);
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  EXPECT_FALSE(PutTextOnClipboard(Hwnd(), text));
  SetEvent(done);
  holder.join();
  CloseHandle(opened);
  CloseHandle(done);
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot open the Clipboard"}));
  HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  if (char* p = static_cast<char*>(GlobalLock(again))) p[0] = 'x';
  GlobalUnlock(again);
  EXPECT_TRUE(PutTextOnClipboard(Hwnd(), again));
  EXPECT_EQ(ClipboardText(), "x");
}

// Each blink tick flips the phase (hidden 1, shown 2); a page without blinking text stops the timer.
TEST_F(ViewInput, BlinkTicksFlipThePhaseWhileThePageBlinks) {
  ShowLongPage();
  CHtmPainter& p = *Top().Painter();
  p.m_bPageBlinks = true;
  View().m_nBlinkState = 2;
  std::vector<int> phases;
  for (int i = 0; i < 3; ++i) {
    SendMessageA(Hwnd(), WM_TIMER, kHtmBlinkTimer, 0);
    phases.push_back(p.m_nBlinkPhase);
  }
  EXPECT_EQ(phases, (std::vector<int>{1, 2, 1}));
  p.m_bPageBlinks = false;
  SendMessageA(Hwnd(), WM_TIMER, kHtmBlinkTimer, 0);
  EXPECT_EQ(View().m_nBlinkState, 0);
  EXPECT_EQ(p.m_nBlinkPhase, 1) << "no tick painted";
}

// Tab leaves the control when the host takes command 1001; keys the view does not take reach
// the host's KeyDown with the shift state.
TEST_F(ViewInput, TabLeavesThroughTheHostAndOtherKeysReachIt) {
  ShowLongPage();
  host.execs.clear();
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_TRUE(host.execs.empty());
  host.tabLeaves = 1;
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(host.execs, (std::vector<std::string>{"1001"}));
  SendMessageA(Hwnd(), WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(Hwnd(), WM_KEYDOWN, 'A', 1);
  pel::user::SetKeyDown(VK_CONTROL, true);
  SendMessageA(Hwnd(), WM_KEYDOWN, 'B', 1);
  pel::user::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(host.keys, (std::vector<std::string>{"9/0", "65/0", "66/2"})) << "the first Tab, then A and Ctrl+B";
}

// The automation object fires KeyDown to its sinks with the shift state.
class KeySink final : public pel::com::RefCounted<KeySink, IDispatch, IID_IDispatch, DIID__DRURUrizareEvents> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != kHtmEvKeyDown || p->cArgs != 2) return S_OK;
    // Arguments arrive last first: the shift state, then the key code by reference.
    VARIANT& key = p->rgvarg[1];
    if (key.vt != (VT_BYREF | VT_I2)) return S_OK;
    keys.push_back(std::to_string(*key.piVal) + "/" + std::to_string(p->rgvarg[0].iVal));
    return S_OK;
  }
  std::vector<std::string> keys;
};

TEST(ViewInputAutomation, KeysTheViewLeavesReachTheSinks) {
  SetSilentMode(TRUE);
  ASSERT_TRUE(RegSaveDialupConnect(1));
  auto* ctl = new CHtmControlAuto;
  ASSERT_TRUE(ctl->Create(nullptr, {0, 0, 320, 240}));
  auto* sink = new KeySink;
  const DWORD cookie = ctl->Advise(sink);
  HWND view = ctl->Control().GetTopFrame()->GetViewHwnd();
  ASSERT_NE(view, nullptr);
  pel::user::SetKeyDown(VK_SHIFT, true);
  SendMessageA(view, WM_KEYDOWN, 'X', 1);
  pel::user::SetKeyDown(VK_SHIFT, false);
  SendMessageA(view, WM_KEYDOWN, VK_F5, 1);
  SendMessageA(view, WM_KEYDOWN, VK_PRIOR, 1);  // the view scrolls: no event
  EXPECT_EQ(sink->keys, (std::vector<std::string>{"88/1", std::to_string(VK_F5) + "/0"}));
  ctl->Unadvise(cookie);
  ctl->Release();
  sink->Release();
  SetSilentMode(FALSE);
}

}  // namespace
