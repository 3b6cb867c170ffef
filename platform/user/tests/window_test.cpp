// Window creation and destruction, the tree, subclassing, values and focus bookkeeping.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "recorder.h"
#include "user/user.h"
#include "win32/lasterror.h"
#include "win32/errors.h"
#include "win32/system.h"

using Lines = std::vector<std::string>;

namespace {

// Gives each test a registered "Recorder" class and an empty log, so that the exact lists hold
// only what the test itself caused. The tests make windows with rec::Make, act on them, and
// compare what rec::Take returns; a bare Take drops lines that do not matter before the next step.
// The answers set in rec's maps are not reset here, so a test that sets them has to clear them.
struct UserWindows : ::testing::Test {
  void SetUp() override { rec::Register(); rec::Take(); }
};

TEST_F(UserWindows, CreationSequences) {
  struct Case {
    const char* what;
    DWORD childExStyle;
    LRESULT ncCreate, create;  // answers of the child (0 = default)
    bool created;
    Lines childLog;
  };
  // What is undone depends on how far creation came. A refusal at WM_NCCREATE is followed by
  // WM_NCDESTROY alone, while -1 from WM_CREATE brings WM_DESTROY as well. In neither case does
  // the parent hear of the child.
  const Case cases[] = {
      {"plain child", 0, 0, 0, true,
       {"child:NCCREATE", "child:NCCALCSIZE", "child:CREATE", "child:SIZE", "child:MOVE",
        "top:PARENTNOTIFY(CREATE,child)"}},
      {"no parent notification", WS_EX_NOPARENTNOTIFY, 0, 0, true,
       {"child:NCCREATE", "child:NCCALCSIZE", "child:CREATE", "child:SIZE", "child:MOVE"}},
      {"WM_NCCREATE refuses", 0, FALSE, 0, false, {"child:NCCREATE", "child:NCDESTROY"}},
      {"WM_CREATE gives -1", 0, 0, -1, false,
       {"child:NCCREATE", "child:NCCALCSIZE", "child:CREATE", "child:DESTROY", "child:NCDESTROY"}},
  };
  HWND top = rec::Make("top", WS_OVERLAPPEDWINDOW, nullptr);
  ASSERT_TRUE(top);
  // WM_GETMINMAXINFO comes before WM_NCCREATE, when the recorder has no name for the handle yet,
  // hence "new".
  EXPECT_EQ(rec::Take(), (Lines{"new:GETMINMAXINFO", "top:NCCREATE", "top:NCCALCSIZE", "top:CREATE", "top:SIZE",
                                "top:MOVE"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rec::ncCreateAnswer.clear();
    rec::createAnswer.clear();
    // 0 in ncCreate stands for both FALSE and "default", so the refusal is set only for a row that
    // expects failure and does not blame WM_CREATE. That is the third row; the fourth has create =
    // -1.
    if (c.ncCreate == FALSE && !c.created && c.create == 0) rec::ncCreateAnswer["child"] = FALSE;
    if (c.create) rec::createAnswer["child"] = c.create;
    HWND child = rec::Make("child", WS_CHILD, top, 5, c.childExStyle);
    EXPECT_EQ(child != nullptr, c.created);
    EXPECT_EQ(rec::Take(), c.childLog);
    if (child) {
      EXPECT_TRUE(DestroyWindow(child));
      rec::Take();
    }
  }
  // The maps are global, and the next test also makes a window called "child", which a leftover
  // answer would refuse.
  rec::ncCreateAnswer.clear();
  rec::createAnswer.clear();
  DestroyWindow(top);
}

TEST_F(UserWindows, DestructionOrderAndParentNotification) {
  HWND top = rec::Make("top", WS_OVERLAPPEDWINDOW, nullptr);
  HWND child = rec::Make("child", WS_CHILD | WS_VISIBLE, top, 7);
  HWND grand = rec::Make("grand", WS_CHILD, child, 8);
  // For a popup the parent argument names the owner, so this window does not become a child of
  // `top`.
  HWND owned = rec::Make("owned", WS_POPUP, top);
  ASSERT_TRUE(top && child && grand && owned);
  EXPECT_EQ(GetParent(owned), top);  // a top-level window's parent is its owner
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_TRUE(IsChild(top, grand));
  // IsChild follows parent links only, not ownership.
  EXPECT_FALSE(IsChild(top, owned));
  rec::Take();

  EXPECT_TRUE(DestroyWindow(child));
  // The parent is told first. WM_DESTROY then runs from the window down to its children, and
  // WM_NCDESTROY comes back from the innermost outward.
  EXPECT_EQ(rec::Take(), (Lines{"top:PARENTNOTIFY(DESTROY,child)", "child:DESTROY", "grand:DESTROY",
                                "grand:NCDESTROY", "child:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grand));

  // Owned windows go before their owner.
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_EQ(rec::Take(), (Lines{"owned:DESTROY", "owned:NCDESTROY", "top:DESTROY", "top:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(owned));
  // Cleared so that the check below cannot pass on an error code left by an earlier call.
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserWindows, CloseDestroysThroughDefaultProcedure) {
  HWND top = rec::Make("top", WS_POPUP, nullptr);
  rec::Take();
  // Sending within the same thread runs the procedure directly, so the window is gone on return
  // and no message loop is needed.
  SendMessageA(top, WM_CLOSE, 0, 0);
  EXPECT_EQ(rec::Take(), (Lines{"top:CLOSE", "top:DESTROY", "top:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(top));
}

// Subclass procedures chain newest first and hand on through CallWindowProcA.
std::vector<std::string> g_chain;
// Each holds the procedure that was in place before its subclass, and SubA and SubB forward to it.
// Both must be set before a message reaches the matching procedure.
WNDPROC g_prevA, g_prevB;
LRESULT CALLBACK SubA(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_chain.push_back("A");
  return CallWindowProcA(g_prevA, h, m, w, l);
}
LRESULT CALLBACK SubB(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) {
    g_chain.push_back("B");
    if (w == 1) return 99;  // swallowed
  }
  return CallWindowProcA(g_prevB, h, m, w, l);
}

TEST_F(UserWindows, SubclassChains) {
  HWND top = rec::Make("top", WS_POPUP, nullptr);
  g_prevA = reinterpret_cast<WNDPROC>(SetWindowLongA(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubA)));
  EXPECT_EQ(g_prevA, &rec::Proc);
  g_prevB = reinterpret_cast<WNDPROC>(SetWindowLongA(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubB)));
  EXPECT_EQ(g_prevB, &SubA);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(top, GWL_WNDPROC)), &SubB);
  struct Case {
    WPARAM w;
    Lines chain;
    size_t logged;
    // With 0 the message passes B, then A, then the recorder, which logs one line, and the default
    // answer 0 comes back. With 1 B answers 99 itself, so neither A nor the recorder sees it.
    LRESULT result;
  } cases[] = {{0, {"B", "A"}, 1, 0}, {1, {"B"}, 0, 99}};
  for (auto& c : cases) {
    g_chain.clear();
    rec::Take();
    EXPECT_EQ(SendMessageA(top, WM_USER, c.w, 0), c.result);
    EXPECT_EQ(g_chain, c.chain);
    EXPECT_EQ(rec::Take().size(), c.logged);
  }
  // Taking the newest out restores the chain below it.
  SetWindowLongA(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevB));
  g_chain.clear();
  // The value 1 is the one SubB swallows, so "A" alone in the chain proves that SubB is out.
  SendMessageA(top, WM_USER, 1, 0);
  EXPECT_EQ(g_chain, (Lines{"A"}));
  DestroyWindow(top);
}

TEST_F(UserWindows, ValuesTextPropertiesAndOrder) {
  HWND top = rec::Make("top", WS_POPUP | WS_BORDER, nullptr);
  int data = 0;
  // At the GWL_ indexes the plain form carries a whole pointer, unlike at the extra-byte offsets
  // below, where it moves 4 bytes.
  SetWindowLongA(top, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&data));
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongA(top, GWL_USERDATA)), &data);
  // Extra bytes: 4-byte values side by side, a pointer with the Ptr form.
  SetWindowLongA(top, 0, -5);
  SetWindowLongA(top, 4, 6);
  // The 6 written at offset 4 has left this value alone, and its sign is kept.
  EXPECT_EQ(GetWindowLongA(top, 0), -5);
  EXPECT_EQ(GetWindowLongA(top, 4), 6);
  SetWindowLongPtrA(top, 8, reinterpret_cast<LONG_PTR>(&data));
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(top, 8)), &data);
  SetLastError(0);
  // The class has 16 extra bytes and a value takes 4, so 12 is the last valid offset; 13 would end
  // at byte 17.
  EXPECT_EQ(GetWindowLongA(top, 13), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  rec::Take();
  LONG_PTR old = SetWindowLongA(top, GWL_STYLE, WS_POPUP | WS_BORDER | WS_CLIPCHILDREN);
  // WS_POPUP is the top bit, so the old style comes back as a negative LONG; without the cast the
  // comparison would be with a positive number.
  EXPECT_EQ(old, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(rec::Take(), (Lines{"top:STYLECHANGING", "top:STYLECHANGED"}));

  char buf[32];
  EXPECT_EQ(GetWindowTextA(top, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "top");
  EXPECT_TRUE(SetWindowTextA(top, "\x88\xea\x94\xd4"));  // two double-byte characters
  EXPECT_EQ(GetWindowTextLengthA(top), 4);
  // Size 4 leaves three bytes for text, which holds one double-byte character and half of the
  // next.
  EXPECT_EQ(GetWindowTextA(top, buf, 4), 2);  // a character that does not fit whole is left out
  EXPECT_EQ(FindWindowA("recorder", "\x88\xea\x94\xd4"), top);

  EXPECT_TRUE(SetPropA(top, "Kit", reinterpret_cast<HANDLE>(0x1234)));
  EXPECT_EQ(GetPropA(top, "KIT"), reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(RemovePropA(top, "kit"), reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(GetPropA(top, "Kit"), nullptr);

  // Children in creation order; identifiers find them.
  HWND a = rec::Make("a", WS_CHILD, top, 101), b = rec::Make("b", WS_CHILD, top, 102);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetDlgItem(top, 102), b);
  EXPECT_EQ(GetDlgCtrlID(a), 101);
  RECT r;
  GetClientRect(top, &r);
  // 200 wide less the two border pixels gives 198.
  EXPECT_EQ(r.right, 200 - 2);  // the border takes a pixel on each side
  POINT p{0, 0};
  ClientToScreen(a, &p);
  // The window's left edge, its border and the child's offset add up to 21; downward the same sum
  // gives 41. The child has no border of its own to add.
  EXPECT_EQ(p.x, 10 + 1 + 10);
  EXPECT_EQ(p.y, 20 + 1 + 20);
  DestroyWindow(top);
}

TEST_F(UserWindows, HiddenZeroSizePopup) {
  HWND h = CreateWindowExA(0, "Recorder", "daemon", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           const_cast<char*>("daemon"));
  ASSERT_TRUE(h);
  EXPECT_FALSE(IsWindowVisible(h));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_TRUE(IsRectEmpty(&r));
  EXPECT_EQ(r.left, 0);
  rec::Take();
  // Only the stacking order may change, yet both position messages are sent. No WM_SIZE or WM_MOVE
  // follows, and SWP_NOACTIVATE keeps the window from becoming active.
  EXPECT_TRUE(SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(rec::Take(), (Lines{"daemon:POSCHANGING", "daemon:POSCHANGED"}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(h);
}

TEST_F(UserWindows, FocusActivationAndCapture) {
  HWND top = rec::Make("top", WS_OVERLAPPEDWINDOW, nullptr);
  HWND a = rec::Make("a", WS_CHILD | WS_VISIBLE, top, 1), b = rec::Make("b", WS_CHILD | WS_VISIBLE, top, 2);
  rec::Take();
  ShowWindow(top, SW_SHOW);
  EXPECT_EQ(rec::Take(), (Lines{"top:SHOWWINDOW", "top:NCACTIVATE", "top:ACTIVATE", "top:SETFOCUS"}));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  // SetFocus returns the previous holder. Moving the focus within one top-level window brings no
  // activation messages.
  EXPECT_EQ(SetFocus(a), top);
  EXPECT_EQ(rec::Take(), (Lines{"top:KILLFOCUS", "a:SETFOCUS"}));
  SetFocus(b);
  EXPECT_EQ(rec::Take(), (Lines{"a:KILLFOCUS", "b:SETFOCUS"}));
  // Disabling the focused window takes the focus away.
  EXPECT_FALSE(EnableWindow(b, FALSE));
  EXPECT_EQ(rec::Take(), (Lines{"b:KILLFOCUS", "b:ENABLE"}));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(b));
  // The result tells whether the window was disabled before: false for the call above, true for
  // this one. Enabling does not give the focus back.
  EXPECT_TRUE(EnableWindow(b, TRUE));

  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  SetCapture(b);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  Lines l = rec::Take();
  // The first line comes from enabling `b` again. Then `a` loses the capture to `b`, and `b` loses
  // it on release; the gaining window is told nothing.
  EXPECT_EQ(l, (Lines{"b:ENABLE", "a:CAPTURECHANGED", "b:CAPTURECHANGED"}));

  // Destroying the focused child clears the focus.
  SetFocus(a);
  rec::Take();
  DestroyWindow(a);
  // The focus is taken away after the parent is told but before WM_DESTROY.
  EXPECT_EQ(rec::Take(), (Lines{"top:PARENTNOTIFY(DESTROY,a)", "a:KILLFOCUS", "a:DESTROY", "a:NCDESTROY"}));
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(top);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

// Activation is per thread and the foreground one: a window brought forward from another thread
// becomes the active window of its own thread and the foreground together, so that what is on
// top and what takes the keys never part; a window still active in its thread comes forward
// again over another thread's, whichever thread asks.
TEST_F(UserWindows, AWindowBroughtForwardIsActiveInItsThreadAndTheForeground) {
  // A helper thread owning one window, running what it is given between its messages.
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> stop{false};
  // Not atomic itself: `jobDue` guards it. This thread writes the job before raising the flag, and
  // the helper reads it only after seeing the flag.
  std::function<void()> job;
  std::atomic<bool> jobDue{false};
  std::thread helper([&] {
    // A window belongs to the thread that creates it, so the helper has to make this one, and also
    // destroy it after its loop.
    theirs = rec::Make("theirs", WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr);
    MSG m;
    while (!stop) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      // The flag drops only after the job has returned, which is what lets inHelper wait for its
      // end.
      if (jobDue) job(), jobDue = false;
      Sleep(1);
    }
    DestroyWindow(theirs);
  });
  // Waits without looking at this thread's queue. That lets the test see the state before this
  // thread reacts, and it means a job must not need an answer from this thread, or both would wait
  // forever.
  auto inHelper = [&](std::function<void()> f) {
    job = std::move(f);
    jobDue = true;
    while (jobDue) Sleep(1);
  };
  // Gives up after 2000 rounds of about a millisecond each, so a condition that never comes true
  // fails the test instead of hanging it.
  auto pumpUntil = [](const std::function<bool()>& done) {
    MSG m;
    for (int i = 0; i < 2000 && !done(); ++i) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      Sleep(1);
    }
    return done();
  };
  while (!theirs) Sleep(1);
  HWND a = rec::Make("a", WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr);
  HWND b = rec::Make("b", WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr);
  // Both windows are created visible, and the later one took the activation.
  EXPECT_EQ(GetActiveWindow(), b);

  // Asked from the helper: this thread activates `a` when it looks at its queue, not before.
  inHelper([&] { SetForegroundWindow(a); });
  EXPECT_EQ(GetForegroundWindow(), b) << "the foreground stays the active window until its thread activates";
  EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == a; }));
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(GetTopWindow(nullptr), a);

  // The helper's own window in front; `a` is still this thread's active window.
  inHelper([&] { SetForegroundWindow(theirs); });
  // The helper owns this window and can activate it at once, so no pumping is needed here.
  EXPECT_EQ(GetForegroundWindow(), theirs.load());
  EXPECT_EQ(GetActiveWindow(), a);
  struct Road {
    const char* what;
    bool fromHelper;
  };
  for (const Road& road : {Road{"asked by its own thread", false}, Road{"asked by another thread", true}}) {
    SCOPED_TRACE(road.what);
    // Puts the helper's window in front again, so that each round has to bring `a` over another
    // thread's window.
    inHelper([&] { SetForegroundWindow(theirs); });
    EXPECT_EQ(GetForegroundWindow(), theirs.load());
    if (road.fromHelper) inHelper([&] { SetForegroundWindow(a); });
    else EXPECT_TRUE(SetForegroundWindow(a));
    // Waits on the foreground window, because `a` has been this thread's active window all along
    // and GetActiveWindow would prove nothing.
    EXPECT_TRUE(pumpUntil([&] { return GetForegroundWindow() == a; }));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetTopWindow(nullptr), a);
  }
  stop = true;
  // The helper uses this function's locals by reference, so it must have ended before they go out
  // of scope.
  helper.join();
  DestroyWindow(b);
  DestroyWindow(a);
}

TEST_F(UserWindows, ClassRegistration) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "recorder";  // names compare without case
  SetLastError(0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  HWND h = rec::Make("x", WS_POPUP, nullptr);
  // A class cannot be removed while a window of it exists; the same call succeeds at the end, once
  // `h` is destroyed.
  EXPECT_FALSE(UnregisterClassA("Recorder", nullptr));
  WNDCLASSA info{};
  // The result doubles as the class atom, which FindWindowA below accepts in place of the name.
  ATOM atom = static_cast<ATOM>(GetClassInfoA(nullptr, "RECORDER", &info));
  EXPECT_NE(atom, 0);
  EXPECT_EQ(info.cbWndExtra, 16);
  EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), "x"), h);
  DestroyWindow(h);
  // Leaves no "Recorder" class behind; the fixture registers it anew for whichever test comes
  // next.
  EXPECT_TRUE(UnregisterClassA("Recorder", nullptr));
}

}  // namespace
