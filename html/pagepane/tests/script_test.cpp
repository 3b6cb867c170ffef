// Page scripts through the control's script host: timers on the test clock, the hand-over from
// other threads, dialogs, window.open, the dispatcher's chains and the same-origin rule, with
// scriptkit's real engine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmscriptdialogs.h"
#include "pagepane/htmwindowobj.h"
#include "accessdesk/accessdesk.h"
#include "gdi/gdi.h"
#include "quiethost.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "win32/testclock.h"

namespace {

// Serves as the browser window's id and also as the top frame's id, because SetUp stores it in
// both places. A call that passes kWindow twice therefore addresses the top frame.
constexpr LONG kWindow = 100;

// One call of the message box hook. The texts are copied into strings because the hook receives
// bare pointers that need not outlive the call.
struct Box {
  HWND owner;
  std::string text, title;
  UINT style;
};

// Owns a control whose outside effects (boxes, error reports, new windows) end in the vectors
// below. The hooks are reached through static functions and capture this fixture, so SetUp
// installs them and TearDown empties them for every test.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    HtmSetScripting(true);
    control = std::make_unique<CRURUrizareCtrl>(&events);
    ASSERT_TRUE(control->Create(nullptr, {0, 0, 320, 240}));
    host().m_nWindowId = kWindow;
    // A list without an id keeps its zero; only an id that was already given is replaced by the
    // fixed one.
    if (control->m_windowList.m_windowId) control->m_windowList.m_windowId = kWindow;
    Top().m_node.m_nFrameId = kWindow;
    Top().m_strURL = "http://a.test/top.html";
    // limitMs is read when the host asks for an engine, not here, so a change after the first
    // script has no effect on the engine already made.
    HtmScriptEngineStandIn() = [this](void* context, HtmScriptCallbackProc callback) {
      auto* js = new CJavaScript(context, callback);
      js->SetLimits(limitMs, 8u << 20);
      return js;
    };
    HtmScriptOutside::MessageDialog() = [this](HWND owner, const char* text, const char* title, UINT style) {
      boxes.push_back({owner, text, title, style});
      return boxAnswer;
    };
    HtmScriptOutside::ErrorReport() = [this](HWND, const char* url, const char* message, const char*, const char*) {
      reports.push_back(std::string(url) + "|" + message);
      return reportAnswer;
    };
    HtmScriptOutside::OpenWindow() = [this](const HtmScriptOutside::NewWindow& w) {
      opened.push_back(w);
      // The size is taken after the push, so the first opened window gets id 501 and the fourth
      // 504. WindowOpen relies on this.
      return static_cast<LONG>(500 + opened.size());
    };
  }
  void TearDown() override {
    // The child frames go first: they were built with pointers to the control and to its top
    // frame. The hooks are emptied after the control, so they still answer while it is torn down.
    children.clear();
    control.reset();
    HtmScriptEngineStandIn() = nullptr;
    HtmScriptOutside::MessageDialog() = nullptr;
    HtmScriptOutside::ErrorReport() = nullptr;
    HtmScriptOutside::OpenWindow() = nullptr;
    // SetUp does not install this hook, but some tests do, with lambdas that refer to their own
    // locals. Left in place, it would carry dead references into the next test.
    HtmScriptOutside::Command() = nullptr;
  }
  CHtmScriptHost& host() { return control->m_scriptHost; }
  CHtmFrameWnd& Top() { return *control->GetTopFrame(); }
  // Builds a child of the top frame by hand, without loading a page, and registers it with the
  // host. The index is its place in children, so the first frame added is frames[0] and the second
  // frames[1]. The id, name and address are stored in the frame before registration, and the host
  // is handed the frame's own document.
  CHtmFrameWnd& AddFrame(LONG id, const char* name, const char* url) {
    children.push_back(std::make_unique<CHtmFrameWnd>(control.get(), &Top()));
    CHtmFrameWnd& f = *children.back();
    f.Create(Top().GetSafeHwnd(), {0, 0, 100, 100});
    f.m_node.m_nFrameId = id;
    f.m_strName = name;
    f.m_strURL = url;
    host().EntryFrame(kWindow, id, static_cast<LONG>(children.size() - 1), name, kWindow, &f.m_document);
    return f;
  }
  // Returns the host's answer: 1 when the script was handed to the engine, even if it then failed
  // or was stopped, and 0 when the host refused it or gave up waiting. A result of 1 thus says
  // nothing about success; tests look at the status text or the reports for that.
  int Run(CHtmFrameWnd& frame, const char* text) {
    return host().RunScript(kWindow, frame.m_node.m_nFrameId, &frame.m_document, nullptr, text);
  }
  // The value a script leaves in window.result (the status line carries it out).
  std::string Eval(CHtmFrameWnd& frame, const char* expression) {
    // Starts empty, so a watch that delivers nothing gives "". A script value that is undefined
    // arrives as the text "undefined" when the expression turns it into a string.
    std::string out;
    host().RunWatch(kWindow, frame.m_node.m_nFrameId, &out, expression, &frame.m_document);
    return out;
  }
  // Handles what is queued now and returns without waiting. Messages reach their windows only when
  // a test calls this, which lets tests decide when timers and handed-over calls run.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Runs the window thread's messages while another thread's call has no result yet.
  static void PumpWhile(const std::atomic<int>& result) {
    // The callers start result at -1, which no host call here returns. The ten second limit ends
    // the loop if the other thread never gets an answer; the unsigned subtraction stays right when
    // the tick count wraps.
    const DWORD start = GetTickCount();
    while (result == -1 && GetTickCount() - start < 10000) {
      Pump();
      Sleep(1);
    }
  }
  // Moves the test clock in steps, letting timers fire.
  static void Advance(int ms) {
    // Pumping after each millisecond lets a timer due at 10 run before the clock reaches 11. With
    // one large step, everything due in between would be handled only at the end, and tests that
    // compare times could not tell when a timer fired.
    for (int i = 0; i < ms; ++i) {
      pel::win32::AdvanceTestClock(1);
      Sleep(0);
      Pump();
    }
  }

  // Declared before the control, which gets its address, so it is built earlier and destroyed
  // later.
  QuietControlHost events;
  std::unique_ptr<CRURUrizareCtrl> control;
  // Pointers rather than frames, so that a frame keeps its address when the vector grows. The
  // references from AddFrame and the document pointers given to the host depend on that.
  std::vector<std::unique_ptr<CHtmFrameWnd>> children;
  long limitMs = 5000;
  std::vector<Box> boxes;
  // What every box answers until a test changes it. IDOK makes confirm() true and IDCANCEL makes
  // it false.
  int boxAnswer = IDOK;
  std::vector<std::string> reports;
  // IDOK lets scripts go on after an error; IDCANCEL suspends them until a frame is released.
  INT_PTR reportAnswer = IDOK;
  std::vector<HtmScriptOutside::NewWindow> opened;
};

TEST_F(Script, TimeoutShowsTheStatusNoSoonerThanTheMinimum) {
  ASSERT_TRUE(pel::win32::StartTestClock(5000000));
  // Asks for a delay of 0, yet the checks below want at least 25 ms on the test clock, the
  // shortest delay the host grants. The id is shown through defaultStatus because Run returns only
  // the host's answer.
  ASSERT_EQ(Run(Top(), "var id = setTimeout(\"window.status='x'\", 0); defaultStatus = 'id ' + id;"), 1);
  EXPECT_EQ(Top().m_document.m_strStatusText, "id 4000");  // the first id of the process
  const uint64_t start = pel::win32::TestClockNow();
  while (Top().m_document.m_strStatusText != "x" && pel::win32::TestClockNow() - start < 200) Advance(1);
  EXPECT_EQ(Top().m_document.m_strStatusText, "x");
  EXPECT_GE(pel::win32::TestClockNow() - start, 25u);
  // It fired once: its record is gone.
  EXPECT_EQ(host().m_pTimers, nullptr);
}

TEST_F(Script, TimeoutWaitsWhileAnAlertIsOpen) {
  ASSERT_TRUE(pel::win32::StartTestClock(6000000));
  std::string seenDuringBox;
  HtmScriptOutside::MessageDialog() = [&](HWND, const char*, const char*, UINT) {
    // The timer is due after 10 ms, so it comes up while the alert is still open. The host has to
    // hold it back, since the script that called alert has not finished.
    Advance(100);  // the box's message loop runs the window's timers
    seenDuringBox = Top().m_document.m_strStatusText;
    return IDOK;
  };
  Run(Top(), "setTimeout(\"status='timer'\", 10); alert('wait'); status = 'script';");
  EXPECT_EQ(seenDuringBox, "");
  EXPECT_EQ(Top().m_document.m_strStatusText, "script");
  // The held timeout was not lost: it runs within 30 ms of the script's end and overwrites
  // 'script'.
  Advance(30);
  EXPECT_EQ(Top().m_document.m_strStatusText, "timer");
}

TEST_F(Script, TimerIdsRunFrom4000To8000AndAgain) {
  // SetTimeout works only for a running frame. No script runs here, so the test names the current
  // document itself and clears it again before the last check.
  host().m_pCurrentDocument = &Top().m_document;
  std::vector<UINT_PTR> ids;
  // The range 4000 to 8000 holds 4001 ids. Round 4000 (counted from 0) gets 8000, round 4001
  // starts over at 4000, and round 4002 gets 4001. Each timer is killed at once, so no id is still
  // in use when its number returns.
  for (int i = 0; i < 4003; ++i) {
    const UINT_PTR id = host().SetTimeout(&Top().m_document, "1", 1000);
    ids.push_back(id);
    ASSERT_EQ(host().KillTimer(id), 1);
  }
  host().m_pCurrentDocument = nullptr;
  EXPECT_EQ(ids[0], 4000u);
  EXPECT_EQ(ids[4000], 8000u);
  EXPECT_EQ(ids[4001], 4000u);
  EXPECT_EQ(ids[4002], 4001u);
  // Without a running frame nothing is set.
  EXPECT_EQ(host().SetTimeout(&Top().m_document, "1", 0), 0u);
}

TEST_F(Script, TimeoutDueWhileAFrameLoadsRunsAfterTheLoads) {
  ASSERT_TRUE(pel::win32::StartTestClock(7000000));
  CHtmFrameWnd& child = AddFrame(201, "c", "http://a.test/c.html");
  auto* loader = new CHtmPageLoader(&child.m_node, &child.m_node.m_loadList);
  child.m_node.m_loadList.Add(loader);
  // Gives up the test's own reference; from here the load list is what keeps the loader, and with
  // it the frame's loading state, alive.
  loader->Release();
  ASSERT_EQ(Run(Top(), "setTimeout(\"status='ran'\", 30)"), 1);
  // The timeout was due after 30 ms, so by now it has come due and been put off because a frame
  // below the top one is loading.
  Advance(200);
  EXPECT_NE(Top().m_document.m_strStatusText, "ran") << "ran while the child frame loaded";
  // Ends the child's loading. The timeout that was put off then runs within the next 40 ms without
  // being set again.
  child.m_node.NotifyTree(2);
  Advance(40);
  EXPECT_EQ(Top().m_document.m_strStatusText, "ran");
}

TEST_F(Script, AScriptThatNeverEndsIsStoppedAndReported) {
  // Must come before the first Run, which creates the engine with this limit.
  limitMs = 200;
  EXPECT_EQ(Run(Top(), "for (;;) {}"), 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("http://a.test/top.html|"), std::string::npos);
  EXPECT_NE(reports[0].find("time limit"), std::string::npos) << reports[0];
  EXPECT_EQ(host().SuspendFlags(), 0u);  // 了解: scripts go on
  // 中止 stops the control's scripts until a frame is released.
  reportAnswer = IDCANCEL;
  // Calling an undefined function raises a script error, so the report hook runs and its IDCANCEL
  // answer suspends the host.
  Run(Top(), "nosuch()");
  EXPECT_EQ(host().SuspendFlags(), 4u);
  // While suspended, an event handler is refused with 0. The same call returns 1 after
  // ReleaseFrame has cleared the flags.
  EXPECT_EQ(host().RunWindowEvent(PL_EVENT_LOAD, kWindow, kWindow, "status='load'", &Top().m_document), 0);
  EXPECT_EQ(Run(Top(), "status = 'not shown'"), 1);  // reaches the engine, every access answered 0
  EXPECT_NE(Top().m_document.m_strStatusText, "not shown");
  EXPECT_EQ(host().ReleaseFrame(&Top().m_document), 1);
  EXPECT_EQ(host().SuspendFlags(), 0u);
  EXPECT_EQ(host().RunWindowEvent(PL_EVENT_LOAD, kWindow, kWindow, "status='load'", &Top().m_document), 1);
  EXPECT_EQ(Top().m_document.m_strStatusText, "load");
}

TEST_F(Script, AlertAndConfirmBoxes) {
  CHtmFrameWnd& child = AddFrame(202, "c", "http://a.test/c.html");
  boxAnswer = IDOK;
  // The status is set from the answer of confirm, so one script shows both the box styles and the
  // value the script gets back.
  Run(child, "alert('注意'); status = confirm('sure?') ? 'yes' : 'no';");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, child.GetSafeHwnd());  // the calling frame's window
  EXPECT_EQ(boxes[0].title, "LOOKWELL - JavaScript");
  EXPECT_EQ(boxes[0].text, "注意");
  // 0x30 is MB_OK with MB_ICONEXCLAMATION. The confirm box below has 0x21: MB_OKCANCEL (1) plus
  // MB_ICONQUESTION (0x20).
  EXPECT_EQ(boxes[0].style, 0x30u);
  EXPECT_EQ(boxes[1].style, 0x21u);
  EXPECT_EQ(child.m_document.m_strStatusText, "yes");
  boxAnswer = IDCANCEL;
  Run(child, "status = confirm('sure?') ? 'yes' : 'no';");
  EXPECT_EQ(child.m_document.m_strStatusText, "no");
}

TEST_F(Script, WindowOpen) {
  AddFrame(203, "right", "http://a.test/r.html");
  // A frame of this window has the name: nothing opens.
  EXPECT_EQ(Eval(Top(), "var w = open('', 'right'); w ? 'reused' : 'none'"), "reused");
  EXPECT_TRUE(opened.empty());
  Run(Top(), "open('new.html', 'n', 'WIDTH=300,HEIGHT=200,TOOLBAR');");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].url, "http://a.test/new.html");
  EXPECT_EQ(opened[0].name, "n");
  EXPECT_EQ(opened[0].width, 300);
  EXPECT_EQ(opened[0].height, 200);
  EXPECT_EQ(opened[0].flags, 0x4u);
  EXPECT_EQ(opened[0].openerId, kWindow);
  Run(Top(), "open('x.html', 'm', '')");
  Run(Top(), "open('x.html', 'm')");
  ASSERT_EQ(opened.size(), 3u);
  // An empty feature string and a missing one differ: '' turns every feature off (0), while no
  // third argument leaves them all on (0x7F).
  EXPECT_EQ(opened[1].flags, 0u);
  EXPECT_EQ(opened[2].flags, 0x7Fu);
  // The script gets the new window's object: its id reaches the callbacks.
  std::vector<LONG> ids;
  HtmScriptOutside::Command() = [&](LONG w, LONG, DWORD code, const char*, std::string* reply) {
    ids.push_back(w);
    // The reply is the new window's address. It has the origin of the calling page, so the write
    // to w.status is let through to the hook.
    if (code == 0x80000006) *reply = "http://a.test/other.html";
    return 1;
  };
  Run(Top(), "var w = open('y.html', 'k'); w.status = 'hi';");
  ASSERT_FALSE(ids.empty());
  // This is the fourth window opened in the test, after 'n' and the two named 'm', so the hook in
  // SetUp numbered it 500 + 4.
  EXPECT_EQ(ids.back(), 504);
}

TEST(ScriptFeatures, ParseTable) {
  struct Case {
    const char* text;
    LONG width, height;
    DWORD flags;
  };
  // Later entries win, as in "toolbar,TOOLBAR=0", which ends at 0. A value that is not understood
  // changes nothing, so "toolbar, toolbar=maybe" keeps 0x4. In the location row, directories gives
  // 0x20 and status 0x40, together 0x60. Spaces separate features just as commas do, and a number
  // is read up to its first non-digit: 12abc is 12.
  const Case cases[] = {
      {"WIDTH=300,HEIGHT=200,TOOLBAR", 300, 200, 0x4},
      {nullptr, 0, 0, 0x7F},
      {"", 0, 0, 0},
      {"toolbar,TOOLBAR=0", 0, 0, 0},
      {"toolbar, toolbar=maybe", 0, 0, 0x4},
      {"statusbar", 0, 0, 0x40},  // a longer word counts as the feature it begins with
      {"scrollbars=yes resizable=NO, menubar=1", 0, 0, 0x9},
      {"menubar = 1", 0, 0, 0},  // the value starts right after "=": an empty one changes nothing
      {"location=no,directories=1,status=yes", 0, 0, 0x60},
      {"frobnicate=1,width=12abc", 12, 0, 0},
      {",,, \t\r\n", 0, 0, 0},
      {"width", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The starting values are ones no row expects, so a row of zeros also proves that the parser
    // writes all three results when the text names nothing.
    LONG w = -1, h = -1;
    DWORD f = 0xFFFF;
    HtmParseWindowFeatures(c.text, &w, &h, &f);
    EXPECT_EQ(w, c.width) << (c.text ? c.text : "(none)");
    EXPECT_EQ(h, c.height) << (c.text ? c.text : "(none)");
    EXPECT_EQ(f, c.flags) << (c.text ? c.text : "(none)");
  }
}

TEST(ScriptEscape, Table) {
  struct Case {
    const char* plain;
    const char* escaped;
  };
  const Case cases[] = {
      {"a b", "a+b"},
      {"/path/x.html", "/path/x.html"},
      {"*+-./@_", "*+-./@_"},
      {"\x82\xa0", "%82%A0"},  // a Shift-JIS lead byte and its trail byte
      {"a&b=c?d", "a%26b%3Dc%3Fd"},
      {"100%", "100%25"},
      {"", ""},
  };
  // Checks both directions. The round trip is not exact: "*+-./@_" is escaped unchanged, but its
  // "+" comes back as a space, because "+" is also how a space is written.
  for (const Case& c : cases) {
    EXPECT_EQ(HtmUrlEscape(c.plain, HtmScriptEscapeTable()), c.escaped) << c.plain;
    // unescape gives the text back, but "+" reads as a space.
    std::string back = c.plain;
    for (char& ch : back)
      if (ch == '+') ch = ' ';
    EXPECT_EQ(HtmUrlUnescape(c.escaped), back) << c.escaped;
  }
  // Incomplete escapes: a single digit at the end still counts, so "%4" is the byte 4, while "%"
  // without a hex digit after it stays as it is. Hex digits may be of either case.
  EXPECT_EQ(HtmUrlUnescape("%4"), "\x04");
  EXPECT_EQ(HtmUrlUnescape("%zz%"), "%zz%");
  EXPECT_EQ(HtmUrlUnescape("%41%4a%4A"), "AJJ");
}

TEST_F(Script, EscapeFromAScript) {
  // The kana character leaves as its two Shift-JIS bytes, 82 and A0, each escaped on its own.
  EXPECT_EQ(Eval(Top(), "escape('a b/あ')"), "a+b/%82%A0");
  EXPECT_EQ(Eval(Top(), "unescape('a+b%2F')"), "a b/");
}

TEST_F(Script, ParserThreadScriptRunsOnTheWindowThread) {
  const DWORD owner = GetCurrentThreadId();
  std::atomic<int> result{-1};
  // Atomic because the hook writes it on whichever thread runs the script, which is the very thing
  // under test.
  std::atomic<DWORD> ranOn{0};
  HtmScriptOutside::MessageDialog() = [&](HWND, const char*, const char*, UINT) {
    ranOn = GetCurrentThreadId();
    return IDOK;
  };
  std::thread parser([&] { result = Run(Top(), "alert('from the parser')"); });
  // Gives the parser thread time to reach its wait. Nothing pumps in the meantime, so the script
  // cannot have run by the next check.
  Sleep(50);
  EXPECT_EQ(result, -1);  // waits for the window thread
  PumpWhile(result);
  parser.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ranOn, owner);
}

TEST_F(Script, PageAbortReleasesTheParserThreadWithZero) {
  std::atomic<int> result{-1};
  std::thread parser([&] { result = Run(Top(), "status = 'never'"); });
  Sleep(50);
  // Called while the parser thread waits and before any message was pumped. The waiting call
  // returns 0 and its script is dropped.
  host().ShutDownHandOver();
  parser.join();
  EXPECT_EQ(result, 0);
  // The message that announced the call may still be queued. Handling it now must find no request
  // and run nothing.
  Pump();
  EXPECT_NE(Top().m_document.m_strStatusText, "never");
  // After the shut-down every hand-over fails at once.
  std::thread late([&] { result = Run(Top(), "status = 'never'"); });
  // Joins without pumping, which works only because a shut hand-over refuses at once and does not
  // wait for this thread.
  late.join();
  EXPECT_EQ(result, 0);
  host().OpenHandOver();
}

// A page the control writes itself, whose script waits for the window thread: closing the page
// runs that script and the ones after it, aborting it lets the parser go without them
// (promptly: a parser that does not end in time leaves its stream behind, which the control
// reports on stderr), and the aborted page's shut hand-over leaves the other frames' pages alone.
TEST_F(Script, ClosingAPageRunsOrDropsTheScriptItsParserWaitsFor) {
  CHtmFrameWnd& kid = AddFrame(101, "kid", "http://a.test/kid.html");
  // The parser's call is waiting once its hand-over message is in this thread's queue.
  auto waiting = [] {
    MSG msg;
    for (int i = 0; i < 5000; ++i) {
      // PM_NOREMOVE leaves the message in the queue. Taking it out here would swallow the
      // hand-over that Close is meant to deal with.
      if (PeekMessageA(&msg, nullptr, WM_USER + 104, WM_USER + 104, PM_NOREMOVE)) return true;
      Sleep(1);
    }
    return false;
  };
  auto writeScriptPage = [&](const char* status) {
    // A failed ASSERT leaves only this lambda, not the test, so the code after the call still
    // runs.
    ASSERT_TRUE(Top().OpenPageStream(nullptr, TRUE));
    // Two scripts: a normal end runs both, the second handed over while the stop waits.
    const std::string page = std::string("<html><body><script>status='first'</script>between<script>status='") + status +
                             "'</script>after</body></html>";
    ASSERT_TRUE(Top().m_pPageStream->Write(page.c_str(), -1));
    ASSERT_TRUE(waiting());
  };
  // Mode 1 closes the page normally, so the status goes from 'first' to 'closed'. Mode 2 aborts
  // it, and 'aborted' must never appear. The abort comes second because it leaves the top frame's
  // hand-over shut, a state the checks after the loop need.
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    const std::string status = mode == 1 ? "closed" : "aborted";
    writeScriptPage(status.c_str());
    // Captured only around Close, where the control would complain about a parser that does not
    // stop. Each comparison below expects equality for mode 1 and a difference for mode 2.
    testing::internal::CaptureStderr();
    Top().m_pPageStream->Close(mode);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("did not stop in time"), std::string::npos) << said;
    EXPECT_EQ(Top().m_document.m_strStatusText == status, mode == 1);
    Pump();  // the hand-over message comes late: nothing is left to run
    EXPECT_EQ(Top().m_document.m_strStatusText == status, mode == 1);
  }
  // The aborted page's hand-over is shut; another frame's parser still hands its calls over.
  std::atomic<int> result{-1};
  std::thread other([&] { result = Run(kid, "status = 'kid ran'"); });
  PumpWhile(result);
  other.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(kid.m_document.m_strStatusText, "kid ran");
  std::thread aborted([&] { result = Run(Top(), "status = 'late'"); });
  aborted.join();
  // result still held 1 from the kid frame's script, so this 0 comes from the refused call.
  EXPECT_EQ(result, 0);
  // A new page of the frame hands its scripts over again.
  writeScriptPage("again");
  Top().m_pPageStream->Close(1);
  EXPECT_EQ(Top().m_document.m_strStatusText, "again");
}

TEST_F(Script, HandOverGivesUpAfterItsTimeOut) {
  // In milliseconds. It must be set before the thread starts, because the join below pumps nothing
  // and relies on the wait running out.
  host().m_dwHandOverTimeout = 100;
  std::atomic<int> result{-1};
  std::thread parser([&] { result = Run(Top(), "status = 'late'"); });
  parser.join();  // nobody pumps: the waiting thread gives up
  EXPECT_EQ(result, 0);
  Pump();  // the dropped request does not run later
  EXPECT_NE(Top().m_document.m_strStatusText, "late");
}

// A control's value handler as the form objects have it: form data through the same-origin rule.
bool FakeElements(LONG id, HtmScriptContext& c, LONG* status) {
  // False means the id is not this handler's. True without an output or a status, as for a window
  // out of reach, means the id was handled and gives the script undefined.
  if (id != 351) return false;
  CHtmDocument* d = nullptr;
  // The second argument asks for form data, which has stricter rules than other properties. Only a
  // window of this control will do, because the handler needs its document in d.
  if (c.host->ReachWindow(c, true, &d) != HTM_REACH_LOCAL) return true;
  c.output->Add("value", ("secret of " + CHtmScriptHost::DocumentURL(d)).c_str());
  *status = 1;
  return true;
}

TEST_F(Script, FormValuesOfOtherFrames) {
  CHtmFrameWnd& same = AddFrame(311, "same", "http://a.test/s.html");
  CHtmFrameWnd& other = AddFrame(312, "other", "http://b.test/o.html");
  for (CHtmFrameWnd* f : {&same, &other}) {
    // Each frame gets form 0 named f with one text element x at index 0, so the same path,
    // document.f.x, exists in both and only the origin decides the answer.
    host().EntryForm(kWindow, f->m_node.m_nFrameId, 0, "f", &f->m_document);
    host().EntryElement(kWindow, f->m_node.m_nFrameId, 0, 0, -1, "text", "x", &f->m_document);
  }
  // The handler table is not part of the fixture, so the previous handler is kept and put back at
  // the end for the tests that follow.
  HtmScriptGroupProc before = HtmGetScriptGroup(HTM_SG_ELEMENTS);
  HtmSetScriptGroup(HTM_SG_ELEMENTS, &FakeElements);
  EXPECT_EQ(Eval(same, "document.f.x.value"), "secret of http://a.test/s.html");
  EXPECT_EQ(Eval(other, "String(parent.same.document.f.x.value)"), "undefined");
  EXPECT_EQ(Eval(Top(), "parent.same.document.f.x.value"), "secret of http://a.test/s.html");
  // With this setting at 1, form data no longer passes between frames even within one origin; a
  // frame still reads its own. It is set back to 0 below because it outlives the control.
  HtmWriteSettingInt("Image", "InterFrameExchange", 1);
  EXPECT_EQ(Eval(Top(), "String(parent.same.document.f.x.value)"), "undefined");
  EXPECT_EQ(Eval(same, "document.f.x.value"), "secret of http://a.test/s.html");  // its own form
  HtmWriteSettingInt("Image", "InterFrameExchange", 0);
  HtmSetScriptGroup(HTM_SG_ELEMENTS, before);
}

TEST_F(Script, SameOriginRule) {
  CHtmFrameWnd& same = AddFrame(301, "same", "http://A.test:80/s.html");
  CHtmFrameWnd& other = AddFrame(302, "other", "http://b.test/o.html");
  EXPECT_EQ(Eval(same, "'' + top.location"), "http://a.test/top.html");
  EXPECT_EQ(Eval(same, "'' + parent.frames['other'].location"), "undefined");
  EXPECT_EQ(Eval(same, "'' + parent.frames['same'].location"), "http://A.test:80/s.html");
  EXPECT_EQ(Eval(same, "String(parent.frames[1].defaultStatus)"), "undefined");
  // Two writes in one script: the one to the foreign frame is dropped without stopping the script,
  // so the second still reaches the top frame.
  Run(same, "parent.other.status = 'poked'; top.status = 'ok'");
  EXPECT_NE(other.m_document.m_strStatusText, "poked");
  EXPECT_EQ(Top().m_document.m_strStatusText, "ok");
  // Form data: the same origin, and only while "InterFrameExchange" is 0.
  host().m_pCurrentDocument = &same.m_document;
  CArgList in, out;
  // The caller is the same-origin frame in both contexts; the last id before the lists names the
  // target, the top frame here and the foreign frame 302 in the next one.
  HtmScriptContext toTop{&host(), &same.m_document, kWindow, kWindow, &in, &out};
  HtmScriptContext toOther{&host(), &same.m_document, kWindow, 302, &in, &out};
  CHtmDocument* d = nullptr;
  EXPECT_EQ(host().ReachWindow(toTop, true, &d), HTM_REACH_LOCAL);
  EXPECT_EQ(d, &Top().m_document);
  EXPECT_EQ(host().ReachWindow(toOther, false, &d), HTM_REACH_NONE);
  EXPECT_EQ(host().ReachWindow(toOther, true, &d), HTM_REACH_NONE);
  HtmWriteSettingInt("Image", "InterFrameExchange", 1);
  EXPECT_EQ(host().ReachWindow(toTop, true, &d), HTM_REACH_NONE);
  // The setting limits form data only; other properties of the same origin stay within reach.
  EXPECT_EQ(host().ReachWindow(toTop, false, &d), HTM_REACH_LOCAL);
  // Its own frame is always its own.
  HtmScriptContext self{&host(), &same.m_document, kWindow, 301, &in, &out};
  EXPECT_EQ(host().ReachWindow(self, true, &d), HTM_REACH_LOCAL);
  HtmWriteSettingInt("Image", "InterFrameExchange", 0);
  // Another browser window: by its address.
  std::string remoteURL = "https://a.test/";
  std::vector<DWORD> codes;
  HtmScriptOutside::Command() = [&](LONG, LONG, DWORD code, const char*, std::string* reply) {
    codes.push_back(code);
    if (reply) *reply = remoteURL;
    return 1;
  };
  // 777 is no window of this control, so the host has to ask for its address through Command and
  // can answer REMOTE at best. Form data is refused there even when the origin matches.
  HtmScriptContext remote{&host(), &same.m_document, 777, 777, &in, &out};
  EXPECT_EQ(host().ReachWindow(remote, false, &d), HTM_REACH_NONE);  // https is another origin
  remoteURL = "http://a.test/w.html";
  EXPECT_EQ(host().ReachWindow(remote, false, &d), HTM_REACH_REMOTE);
  EXPECT_EQ(host().ReachWindow(remote, true, &d), HTM_REACH_NONE);
  host().m_pCurrentDocument = nullptr;
}

TEST(ScriptOrigin, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Host names compare without case, port 80 is the default for http, and a user name and password
  // are ignored. Comparing only the start of the host would wrongly accept a.test.evil. Addresses
  // without an origin, such as "" or javascript:, do not match even themselves. A port too large
  // for a number must not turn into the default one. Two file addresses match whatever their
  // paths.
  const Case cases[] = {
      {"http://a.test/x", "http://A.TEST:80/y?q", true},
      {"http://a.test/", "http://a.test:8080/", false},
      {"http://a.test/", "https://a.test/", false},
      {"http://a.test/", "http://b.test/", false},
      {"http://u:p@a.test/", "http://a.test/", true},
      {"http://a.test.evil/", "http://a.test/", false},
      {"", "", false},
      {"javascript:1", "javascript:1", false},
      {"http://a.test:99999999999/", "http://a.test/", false},
      {"file:///tmp/a.html", "file:///home/b.html", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmSameOrigin(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(Script, DispatcherChains) {
  AddFrame(401, "a", "http://a.test/a.html");
  AddFrame(402, "b", "http://a.test/b.html");
  // The callbacks are called directly, so the test supplies the running document that a script
  // would otherwise have set.
  host().m_pCurrentDocument = &Top().m_document;
  struct Case {
    LONG kind, id, frame;
    LONG status;
    const char* output;  // name of the output, or "" for none
  };
  // A frame of -1 stands for the top frame. Status and output are checked separately because they
  // can differ: 94/103 delivers name with status 0. For 94/161 the window's own handlers do not
  // know the id, and the frames' handler answers with length.
  const Case cases[] = {
      {94, 161, -1, 1, "length"},        // the window falls through to the frames
      {160, 161, kWindow, 1, "length"},
      {94, 99, -1, 0, ""},               // status has only a writing handler
      {94, 103, -1, 0, "name"},          // name: a value, status 0
      {94, 110, -1, 0, ""},              // the engine's own ids
      {160, 95, -1, 0, ""},              // window ids are not on the frames' chain
      {1, 54, -1, 1, "appCodeName"},     // global functions fall through to the navigator
      {53, 3, -1, 0, ""},                // but the navigator not to them
      {9999, 1, -1, 0, ""},
      {94, 139, -1, 1, "iStatus"},
      {94, 105, 401, 1, "closed"},
  };
  for (const Case& c : cases) {
    CArgList in, out;
    EXPECT_EQ(host().OnEngineCallback(kWindow, c.frame, c.kind, c.id, &in, &out), c.status) << c.kind << "/" << c.id;
    if (*c.output) {
      ASSERT_EQ(out.Count(), 1) << c.kind << "/" << c.id;
      EXPECT_EQ(out.Entries()[0].name, c.output);
    } else {
      EXPECT_EQ(out.Count(), 0) << c.kind << "/" << c.id;
    }
  }
  CArgList in, out;
  host().OnEngineCallback(kWindow, -1, 160, 161, &in, &out);
  LONG n = 0;
  out.FindName("length", &n);
  // The two frames added at the top of the test.
  EXPECT_EQ(n, 2);
  // Suspended: nothing is answered.
  host().SetSuspendFlags(1);
  CArgList in2, out2;
  EXPECT_EQ(host().OnEngineCallback(kWindow, -1, 1, 54, &in2, &out2), 0);
  EXPECT_EQ(out2.Count(), 0);
  // 2 is not stored as a flag: it lifts the suspension that 1 set, and the flags read 0
  // afterwards.
  host().SetSuspendFlags(2);
  EXPECT_EQ(host().SuspendFlags(), 0u);
  host().m_pCurrentDocument = nullptr;
}

}  // namespace

namespace {

// The box is in screen coordinates and the other four are relative to the dialog's client area, so
// a moved dialog does not change them.
struct Layout {
  RECT box, message, input, ok, cancel;
};

RECT ChildIn(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  // Converts the rectangle as two points, its top left and bottom right corners, from screen to
  // dialog coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Opens the prompt without a modal loop, measures it, then types into it and presses OK as a user
// would. If the dialog cannot be created, the layout is all zeros, which the caller notices by a
// message width of 0.
Layout PromptLayout(const char* message, const char* input, std::string* chosen, const char* dump) {
  CHtmScriptPromptDlg dlg;
  dlg.m_strMessage = message;
  dlg.m_strInput = input;
  HWND d = dlg.Create(nullptr);
  Layout l{};
  if (!d) return l;
  GetWindowRect(d, &l.box);
  l.message = ChildIn(d, 293);
  l.input = ChildIn(d, 294);
  l.ok = ChildIn(d, IDOK);
  l.cancel = ChildIn(d, IDCANCEL);
  // Only when the variable is set; the picture is taken before the typing, so it shows the default
  // text.
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) pel::gdi::SaveWindowPng(d, std::string(dir) + "/" + dump);
  // The whole default text is selected.
  DWORD from = 0, to = 0;
  SendDlgItemMessageA(d, 294, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  // strlen counts bytes, so for a Japanese default text the expected end is its byte length, not
  // its number of characters.
  EXPECT_EQ(to, std::strlen(input));
  SetDlgItemTextA(d, 294, "typed");
  // SendMessage returns after the dialog has handled the button, so the text and the result can be
  // read right away.
  SendMessageA(d, WM_COMMAND, IDOK, 0);
  if (chosen) *chosen = dlg.m_strInput;
  EXPECT_EQ(dlg.m_nResult, IDOK);
  // The window must go before dlg, a local object, does.
  DestroyWindow(d);
  return l;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

TEST(ScriptDialogs, PromptGrowsAroundAWideOrTallMessage) {
  std::string chosen;
  const Layout small = PromptLayout("名前は?", "既定", &chosen, "prompt-small.png");
  EXPECT_EQ(chosen, "typed");
  ASSERT_GT(Width(small.message), 0);
  // 200 wide letters force the message past the width of the small prompt. The buttons must shift
  // by exactly the box's growth while the input keeps its height on the dialog.
  const Layout wide = PromptLayout(std::string(200, 'W').c_str(), "x", nullptr, "prompt-wide.png");
  const LONG dx = Width(wide.box) - Width(small.box);
  ASSERT_GT(dx, 0);
  EXPECT_EQ(wide.ok.left - small.ok.left, dx);
  EXPECT_EQ(wide.cancel.left - small.cancel.left, dx);
  EXPECT_EQ(Width(wide.message) - Width(small.message), dx + 2);
  EXPECT_EQ(wide.input.top, small.input.top);
  // Half the growth to each side, but never left of the screen's origin.
  EXPECT_TRUE(wide.box.left == 0 || wide.box.left == small.box.left - dx / 2);
  // Mixes "\r\n", "\n" and "\r", each of which breaks the line, so the message has four lines.
  // Here the input moves down and the buttons keep their left edge.
  const Layout tall = PromptLayout("一\r\n二\n三\r四", "", nullptr, "prompt-tall.png");
  const LONG dy = Height(tall.box) - Height(small.box);
  ASSERT_GT(dy, 0);
  EXPECT_EQ(tall.input.top - small.input.top, dy);
  EXPECT_EQ(Height(tall.message) - Height(small.message), dy + 2);
  EXPECT_EQ(tall.ok.left, small.ok.left);
  EXPECT_GE(tall.box.top, 0);
}

TEST(ScriptDialogs, ErrorReportShowsPageMessageAndLine) {
  CHtmScriptErrorDlg dlg;
  // 14 characters plus 400 make 414, more than the 256 the dialog shows. The buffer below holds
  // 1024, so the cut is the dialog's and not that of the read.
  dlg.m_strURL = "http://a.test/" + std::string(400, 'p');
  dlg.m_strMessage = "nosuch is not defined";
  dlg.m_strSource = "nosuch();\r\n^";
  HWND d = dlg.Create(nullptr);
  ASSERT_NE(d, nullptr);
  char text[1024] = {};
  GetDlgItemTextA(d, 302, text, sizeof text);
  EXPECT_EQ(std::strlen(text), 256u);
  GetDlgItemTextA(d, 295, text, sizeof text);
  EXPECT_STREQ(text, "エラー内容：nosuch is not defined");
  GetDlgItemTextA(d, 301, text, sizeof text);
  EXPECT_STREQ(text, "nosuch();\r\n^");
  GetWindowTextA(d, text, sizeof text);
  EXPECT_STREQ(text, "JavaScript エラー");
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) pel::gdi::SaveWindowPng(d, std::string(dir) + "/error-report.png");
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);  // 中止
  EXPECT_EQ(dlg.m_nResult, IDCANCEL);
  DestroyWindow(d);
}

TEST_F(Script, NothingRunsWhileTheHostDoesNotAllowScripts) {
  HtmSetScripting(false);
  EXPECT_EQ(Run(Top(), "status = 'ran'"), 0);
  // Event handlers are refused like page scripts, and neither attempt creates an engine, as the
  // check of m_pEngine shows.
  EXPECT_EQ(host().RunFormEvent(PL_EVENT_SUBMIT, kWindow, kWindow, 0, "status = 'ran'", &Top().m_document), 0);
  EXPECT_NE(Top().m_document.m_strStatusText, "ran");
  EXPECT_EQ(host().m_pEngine, nullptr);
  HtmSetScripting(true);
  EXPECT_EQ(Run(Top(), "status = 'ran'"), 1);
  EXPECT_EQ(Top().m_document.m_strStatusText, "ran");
}

namespace {

// Counts what the host registers, otherwise the real engine.
struct CountingEngine : CJavaScript {
  using CJavaScript::CJavaScript;
  // Static because the host creates and holds the engine, so the test has no pointer to it. The
  // list outlasts each engine and has to be cleared by the test.
  static inline std::vector<std::string> seen;
  void EntryMimeType(LONG w, LONG f, LONG i, const char* type, const char* ext, const char*) override {
    seen.push_back("mime " + std::to_string(w) + " " + std::to_string(f) + " " + std::to_string(i) + " " + type +
                   " " + ext);
  }
  void EntryLinkArea(LONG w, LONG f, LONG i, const char* name) override {
    seen.push_back("link " + std::to_string(w) + " " + std::to_string(f) + " " + std::to_string(i) + " [" + name + "]");
  }
  void EntryFrame(LONG w, LONG f, LONG i, const char* name, LONG parent) override {
    seen.push_back("frame " + std::to_string(w) + " " + std::to_string(f) + " " + std::to_string(i) + " " + name +
                   " " + std::to_string(parent));
    // Unlike the two recorders above, this one also passes the call on, so the real engine still
    // knows the frame.
    CJavaScript::EntryFrame(w, f, i, name, parent);
  }
};

}  // namespace

TEST_F(Script, RegistrationsReachTheEngine) {
  CountingEngine::seen.clear();
  HtmScriptEngineStandIn() = [](void* context, HtmScriptCallbackProc callback) -> CJavaScript* {
    return new CountingEngine(context, callback);
  };
  ASSERT_EQ(RegSaveTypeData("text/x-pellucrane-test", 1, "pxt", 0, "", ""), 0);
  EXPECT_EQ(host().EntryMimeTypes(&Top().m_document), 1);
  EXPECT_EQ(host().EntryMimeTypes(&Top().m_document), 1);  // once per host
  int mimes = 0;
  bool ours = false;
  // The system may have other types registered, so every entry is checked for window 100 and frame
  // -1, and only the test's own type is looked for by name.
  for (const auto& s : CountingEngine::seen) {
    if (s.rfind("mime ", 0) != 0) continue;
    ++mimes;
    EXPECT_EQ(s.rfind("mime 100 -1 ", 0), 0u) << s;
    if (s.find("text/x-pellucrane-test pxt") != std::string::npos) ours = true;
  }
  EXPECT_TRUE(ours);
  CountingEngine::seen.clear();
  EXPECT_EQ(host().EntryMimeTypes(&Top().m_document), 1);
  EXPECT_TRUE(CountingEngine::seen.empty());
  // From another thread the registration is handed to the window thread; the top frame's id
  // goes to the engine as -1.
  std::atomic<int> r{-1};
  // A count of 2 makes two entries, with indexes 0 and 1 and empty names.
  std::thread worker([&] { r = host().EntryLinkAreas(kWindow, kWindow, 2, &Top().m_document); });
  PumpWhile(r);
  worker.join();
  EXPECT_EQ(r, 1);
  AddFrame(601, "f", "http://a.test/f.html");
  // The whole list is compared, so the order counts and nothing else may have been registered
  // since the clear. The frame's parent is the top frame, hence the -1 at the end.
  EXPECT_EQ(CountingEngine::seen,
            (std::vector<std::string>{"link 100 -1 0 []", "link 100 -1 1 []", "frame 100 601 0 f -1"}));
  EXPECT_GT(mimes, 0);
}
