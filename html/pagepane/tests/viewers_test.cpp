// Browser windows in viewer programs: the viewer's argument words, and two real processes,
// this test's control and the `lookwell` built beside it, exchanging commands through the
// shared window list, the command ids' shared texts and events.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dde/ddeml.h"
#include "loadhelpers.h"
#include "lookwell/trace.h"
#include "pagekit/genshared.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmviewers.h"
#include "user/dialogs.h"

namespace {

TEST(ViewerCommandLine, WordsInOrderAndRefusals) {
  const LONG caption = GetSystemMetrics(SM_CYCAPTION);
  struct Case {
    std::string url, target;
    LONG height, width;
    DWORD flags;
    std::vector<std::string> words;
  } cases[] = {
      {"http://h/a.html", "", 0, 0, 0,
       {"/plpl/0000000A:0000000B:", "/s", "-nf", "-nt", "-nj", "-nm", "-nu", "-ni", "-ns", "http://h/a.html"}},
      {"", "kid", 50, 300, 0x02 | 0x04 | 0x08 | 0x10 | 0x40,
       {"/plpl/0000000A:0000000B:kid", "/s", "-w/300", "-h/" + std::to_string(100 + caption), "-t/kid", "-n"}},
      {"file:///tmp/a b.html", "", 200, 0, 0x40,
       {"/plpl/0000000A:0000000B:", "/s", "-nf", "-nt", "-nj", "-nm", "-nu", "file:///tmp/a b.html"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    ASSERT_TRUE(HtmBuildViewerCommandLine(10, 11, c.url, c.target, c.height, c.width, c.flags, &words)) << c.url;
    EXPECT_EQ(words, c.words) << c.url;
  }
  for (const char* target : {"a b", "a:b", "a\tb", "a\x01"}) {
    std::vector<std::string> words{"x"};
    EXPECT_FALSE(HtmBuildViewerCommandLine(10, 11, "http://h/", target, 0, 0, 0, &words)) << target;
    EXPECT_TRUE(words.empty());
  }
  for (const char* url : {"-a", "relative.html", "/abs/path", "-x:y", "http://h/\r\nx", "h:"}) {
    std::vector<std::string> words;
    EXPECT_FALSE(HtmBuildViewerCommandLine(10, 11, url, "", 0, 0, 0, &words)) << url;
  }
  EXPECT_EQ(HtmViewerProgram(), std::string(PEL_BIN_DIR) + "/lookwell");
}

class ViewerProcess : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    if (access(HtmViewerProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "lookwell is not built";
    setenv("LOOKWELL_TRACE", trace.c_str(), 1);
    ASSERT_EQ(List().Init("", &Top(), &control.m_scriptHost), 1);
  }
  void TearDown() override {
    for (LONG id : started) List().CloseViewer(id);
    unsetenv("LOOKWELL_TRACE");
    Loading::TearDown();
  }
  CHtmWindowList& List() { return control.m_windowList; }
  LONG Start(const std::string& url, const std::string& target = "kid") {
    const LONG id = List().StartViewer(List().m_windowId, url, target, 200, 300, 0x02 | 0x04);
    if (id) started.push_back(id);
    return id;
  }
  std::string Get(LONG id, DWORD code) {
    std::string reply;
    EXPECT_TRUE(List().SendCommandById(id, code, nullptr, &reply)) << "no reply to " << std::hex << code;
    return reply;
  }
  std::vector<std::string> TraceLines(const std::string& head) {
    return lookwell::TraceLines(access(trace.c_str(), F_OK) == 0 ? pel::testing::ReadFile(trace) : std::string(), head);
  }
  // What the viewer window shows, asked over the viewer's channel.
  std::string ShownText(LONG id) {
    DWORD dde = 0;
    EXPECT_EQ(DdeInitializeA(&dde, nullptr, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ service = DdeCreateStringHandleA(dde, "Lookwell", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(dde, "Lookwell_PageText", CP_WINANSI);
    HSZ item = DdeCreateStringHandleA(dde, std::to_string(id).c_str(), CP_WINANSI);
    std::string text;
    if (HCONV conv = DdeConnect(dde, service, topic, nullptr)) {
      if (HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 5000, nullptr)) {
        text.resize(DdeGetData(data, nullptr, 0, 0));
        DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>(text.size()), 0);
        DdeFreeDataHandle(data);
      }
      DdeDisconnect(conv);
    }
    DdeUninitialize(dde);
    return text;
  }

  pel::testing::ScratchDir scratch{"viewer"};
  std::string trace = scratch / "trace";
  std::vector<LONG> started;
};

TEST_F(ViewerProcess, AScriptWindowInTheViewerAnswersCommands) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"page.html", "<html><head><title>Kid</title></head><body><p>page</p></body></html>"}}));
  const std::string url = server.Url("/page.html");
  const LONG id = Start(url);
  ASSERT_NE(id, 0) << "the viewer did not attach";

  // Started from the install folder with the argument words, one each.
  char head[64];
  std::snprintf(head, sizeof head, "/plpl/%08X:%08X:kid", List().m_listId, static_cast<unsigned>(List().m_windowId));
  const std::vector<std::string> words{head,     "/s",     "-nm", "-nu", "-ni", "-ns", "-w/300",
                                       "-h/" + std::to_string(200 + GetSystemMetrics(SM_CYCAPTION)), "-t/kid", url};
  EXPECT_EQ(TraceLines("argv "), words);
  // It joined this window's chain with this window as its opener.
  HtmWindowEntry e{};
  ASSERT_TRUE(List().FindById(id, nullptr, &e));
  EXPECT_EQ(e.openerId, List().m_windowId);
  EXPECT_EQ(e.windowId, id);

  EXPECT_EQ(Get(id, 0x80000001), "#FFFFFF");
  EXPECT_EQ(Get(id, 0x80000067), std::to_string(id));
  EXPECT_EQ(Get(id, 0x80000065), "kid");
  EXPECT_TRUE(PumpUntil([&] { return Get(id, 0x80000006) == url; }, 20000));
  EXPECT_TRUE(PumpUntil([&] { return Get(id, 0x80000064) == "Kid"; }, 10000));
  // Set commands answer at once; a colour set there is read back.
  std::string reply = "x";
  EXPECT_TRUE(List().SendCommandById(id, 3, "#102030", &reply));
  EXPECT_EQ(reply, "");
  EXPECT_EQ(Get(id, 0x80000003), "#102030");

  // Another address goes to the viewer's host as a page request.
  const std::string other = server.Url("/other.html");
  EXPECT_TRUE(List().SendCommandById(id, 6, other.c_str(), nullptr));
  EXPECT_TRUE(PumpUntil([&] { return !TraceLines("request " + other).empty(); }, 10000));
  EXPECT_EQ(TraceLines("request " + other), std::vector<std::string>{" _top"});

  // By name, from the top-level windows of every process.
  HWND frame = List().FindViewerByName("kid");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame, reinterpret_cast<HWND>(static_cast<uintptr_t>(e.window)));
  EXPECT_EQ(List().FindViewerByName("nobody"), nullptr);

  // Closing: confirmed by the closing side, and its entry leaves the list.
  EXPECT_EQ(List().CloseViewer(id), 1);
  started.clear();
  EXPECT_TRUE(PumpUntil([&] { return !List().FindById(id, nullptr, nullptr); }, 5000));
}

// The whole road: a page's script opens a window, which starts the viewer program; closing
// this window's children closes it.
TEST_F(ViewerProcess, APagesScriptOpensAViewerWindowAndItsOpenerClosesIt) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve(
      {{"opener.html", "<html><body><script>var w = open('child.html', 'kid2', 'width=320,height=200');"
                       "document.write(w ? 'opened' : 'refused');</script></body></html>"},
       {"child.html", "<html><head><title>Child</title></head><body>child</body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/opener.html")));
  EXPECT_TRUE(PumpUntil([&] { return PageText().find("opened") != std::string::npos; }, 20000)) << PageText();
  EXPECT_EQ(TraceLines("argv -t/"), std::vector<std::string>{"kid2"});
  LONG id = 0;
  HWND child = nullptr;
  HtmWindowEntry entries[16];
  const int n = List().ReadEntries(entries, 16);
  for (int i = 0; i < n; ++i)
    if (entries[i].openerId == List().m_windowId) {
      id = entries[i].windowId;
      child = reinterpret_cast<HWND>(static_cast<uintptr_t>(entries[i].window));
    }
  ASSERT_NE(id, 0) << "no window of this opener in the list";
  EXPECT_EQ(Get(id, 0x80000065), "kid2");
  EXPECT_TRUE(PumpUntil([&] { return Get(id, 0x80000006) == server.Url("/child.html"); }, 20000));

  List().CloseChildViewers();
  EXPECT_TRUE(PumpUntil([&] { return !List().FindById(id, nullptr, nullptr); }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(child); }, 5000)) << "the viewer window stayed";
}

TEST_F(ViewerProcess, WrittenTextIsShownAsTextNeverOpenedAsAFile) {
  const std::string secret = scratch / "secret.html";
  pel::testing::WriteFile(secret, "<html><body>THE FILE'S OWN CONTENT</body></html>");
  const LONG id = Start("");
  ASSERT_NE(id, 0);
  ASSERT_TRUE(List().SendCommandById(id, 205, "text/html", nullptr));
  ASSERT_TRUE(List().SendCommandById(id, 206, secret.c_str(), nullptr));
  ASSERT_TRUE(List().SendCommandById(id, 207, "DoIt", nullptr));
  std::string shown;
  EXPECT_TRUE(PumpUntil([&] { return (shown = ShownText(id)).find("secret.html") != std::string::npos; }, 10000))
      << shown;
  EXPECT_NE(shown.find(secret), std::string::npos) << shown;
  EXPECT_EQ(shown.find("OWN CONTENT"), std::string::npos) << shown;
  // 206 alone opens the writer itself.
  ASSERT_TRUE(List().SendCommandById(id, 206, "<p>second page</p>", nullptr));
  ASSERT_TRUE(List().SendCommandById(id, 207, "DoIt", nullptr));
  EXPECT_TRUE(PumpUntil([&] { return ShownText(id).find("second page") != std::string::npos; }, 10000));
}

TEST_F(ViewerProcess, TheEleventhWindowAndTheBanAreRefused) {
  // A target name or URL the command line may not carry starts nothing.
  EXPECT_EQ(Start("", "a b"), 0);
  EXPECT_EQ(Start("-a", "x"), 0);
  EXPECT_TRUE(TraceLines("argv ").empty());
  // Nine script windows live elsewhere: one more starts, the eleventh does not.
  CGenSharedValue counter(4);
  unsigned long before = 0;
  ASSERT_TRUE(counter.GetValue(before));
  ASSERT_TRUE(counter.SetValue((before & ~0xFFFFFFul) | 9));
  const LONG tenth = Start("", "tenth");
  ASSERT_NE(tenth, 0);
  EXPECT_EQ(HtmBrowserWindowCount(), 10u);
  EXPECT_EQ(Start("", "eleventh"), 0);
  EXPECT_EQ(TraceLines("argv -t/"), std::vector<std::string>{"tenth"}) << "the eleventh was started";
  ASSERT_EQ(List().CloseViewer(tenth), 1);
  started.clear();
  EXPECT_TRUE(PumpUntil([&] { return HtmBrowserWindowCount() == 9; }, 5000));

  // The ban stops every start until it is toggled again.
  HtmToggleNewWindowBan();
  EXPECT_TRUE(HtmNewWindowsBanned());
  EXPECT_EQ(Start("", "banned"), 0);
  HtmToggleNewWindowBan();
  EXPECT_FALSE(HtmNewWindowsBanned());
  EXPECT_EQ(HtmBrowserWindowCount(), 9u) << "the ban bit is kept apart from the count";
  EXPECT_NE(Start("", "again"), 0);
  EXPECT_EQ(TraceLines("argv -t/"), (std::vector<std::string>{"tenth", "again"}));
}

// The hot keys as the user presses them: Ctrl+Alt+Y closes the viewer windows this control
// opened, Ctrl+Alt+Shift+Y bans new ones until it is pressed again.
TEST_F(ViewerProcess, HotKeysCloseAndBanScriptWindows) {
  auto press = [&](std::vector<int> held) {
    for (int vk : held) pel::user::SetKeyDown(vk, true);
    MSG m{Top().GetViewHwnd(), WM_KEYDOWN, 'Y', 0, 0, {}};
    EXPECT_TRUE(control.PreTranslateMessage(&m));
    for (int vk : held) pel::user::SetKeyDown(vk, false);
  };
  const DWORD before = HtmBrowserWindowCount();
  ASSERT_NE(Start("", "kid"), 0);
  EXPECT_EQ(HtmBrowserWindowCount(), before + 1);
  press({VK_CONTROL, VK_MENU});
  EXPECT_TRUE(PumpUntil([&] { return HtmBrowserWindowCount() == before; }, 10000)) << "the kid stayed open";
  started.clear();

  press({VK_CONTROL, VK_MENU, VK_SHIFT});
  EXPECT_TRUE(HtmNewWindowsBanned());
  EXPECT_EQ(Start("", "banned"), 0);
  press({VK_CONTROL, VK_MENU, VK_SHIFT});
  EXPECT_FALSE(HtmNewWindowsBanned());
  EXPECT_NE(Start("", "again"), 0);
  EXPECT_EQ(TraceLines("argv -t/"), (std::vector<std::string>{"kid", "again"}));
}

// The receiver reads at most the exchange's size, whatever the shared text claims.
TEST(ViewerReceiver, ReadsABoundedTextAndReplies) {
  const LONG id = 424242;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "_plCmdEvent424242");
  CGenSharedString shared("_plCmdParam424242", kHtmCommandTextMax);
  const uint32_t claimed = 0xFFFFFFF0u;
  shared.Lock();
  ASSERT_TRUE(shared.SetString(std::string(100, 'a').c_str()));
  ASSERT_TRUE(shared.Write(0, &claimed, 4));
  shared.Unlock();
  std::string argument;
  const std::string reply = "#FFFFFF";
  ASSERT_TRUE(HtmReceiveCommand(id, &argument, &reply));
  EXPECT_LE(argument.size(), kHtmCommandTextMax);
  EXPECT_EQ(argument.substr(0, 100), std::string(100, 'a'));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  std::vector<char> back(64, 0);
  shared.Lock();
  shared.GetString(back.data(), 64);
  shared.Unlock();
  EXPECT_STREQ(back.data(), "#FFFFFF");
  CloseHandle(event);
  // Without the sender's event nothing is read or answered.
  EXPECT_FALSE(HtmReceiveCommand(777, &argument, &reply));
}

// A sender gives up at once on what is not another browser's frame window.
TEST(ViewerSender, AnswersNothingForUnknownIdsAndOtherWindows) {
  RecordingHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 320, 240}));
  CHtmWindowList& list = control.m_windowList;
  std::string reply = "x";
  EXPECT_EQ(list.SendCommandById(12345, 0x80000001, nullptr, &reply), 0) << "no list yet";
  ASSERT_EQ(list.Init("", control.GetTopFrame(), &control.m_scriptHost), 1);
  EXPECT_EQ(list.SendCommandById(12345, 0x80000001, nullptr, &reply), 0);
  HWND plain = CreateWindowExA(0, "STATIC", "viewFramX", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(list.SendCommand(plain, 0x80000001, nullptr, &reply), 0);
  EXPECT_LT(GetTickCount() - start, 1000u) << "waited for a window that never answers";
  DestroyWindow(plain);
  // Its own root frame on the same thread answers (served while the sender waits).
  EXPECT_EQ(list.SendCommand(control.GetTopFrame()->GetSafeHwnd(), 0x80000001, nullptr, &reply), 1);
  EXPECT_EQ(reply, "#FFFFFF");
  EXPECT_EQ(list.FindViewerByName(""), nullptr);
}

}  // namespace
