// Windows of another process: finding, sending, posting, registered messages, time-outs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "user/user.h"
#include "win32/windows.h"
#include "win32/stateroot.h"
#include "win32/testclock.h"

namespace {

// An upper bound, not a delay: a peer that never exits fails the test after 30 seconds instead of
// hanging it.
constexpr DWORD kWaitMs = 30000;
// Class and title repeat the literals in peer.cpp; changed on one side only, Window() finds
// nothing.
const char* kClass = "BoxclockDaemon";
const char* kTitle = "PELLUCRANE Boxclock Daemon";

// Owns the process handle, so a test that stops at a failed ASSERT still ends its peer through the
// destructor.
struct Peer {
  HANDLE process = nullptr;
  DWORD pid = 0;
  explicit Peer(const std::string& mode) {
    std::string line = "user_peer " + mode;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA wants a writable command line, hence line.data(). On failure process stays
    // null and pid 0, which the caller has to check.
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      process = pi.hProcess;
      pid = pi.dwProcessId;
    }
  }
  ~Peer() {
    if (!process) return;
    // The zero wait only asks whether the peer still runs; one that has already ended is just
    // closed.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    CloseHandle(process);
  }
  // The peer's window, once it exists.
  HWND Window() {
    for (int i = 0; i < 3000; ++i) {
      if (HWND h = FindWindowA(kClass, kTitle)) return h;
      // The wait doubles as the pause between tries: 3000 tries of 10 ms make about 30 seconds,
      // and a peer that exits early ends the search at once.
      if (WaitForSingleObject(process, 10) != WAIT_TIMEOUT) return nullptr;
    }
    return nullptr;
  }
  DWORD ExitCode() {
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a time-out
    // the code read below is not the peer's own.
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
  }
};

std::string Slurp(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so the comparison fails without an
  // exception.
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UserProcess, FindSendRegisteredMessageAndClose) {
  Peer peer("daemon");
  ASSERT_TRUE(peer.process);
  HWND h = peer.Window();
  ASSERT_TRUE(h);
  uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
  EXPECT_GE(v, 0x40000000u);
  EXPECT_LT(v, 0x80000000u);
  EXPECT_TRUE(IsWindow(h));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(h, &pid), 0u);
  EXPECT_EQ(pid, peer.pid);
  char buf[64];
  // The length leaves out the terminating null: "BoxclockDaemon" has 14 characters.
  EXPECT_EQ(GetClassNameA(h, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, kClass);
  EXPECT_GT(GetWindowTextA(h, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, kTitle);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(FindWindowA("boxclockdaemon", nullptr), h);  // class names compare without case
  EXPECT_EQ(FindWindowA(kClass, "another title"), nullptr);

  // The sender blocks until the receiver has handled the command.
  std::string seen = pel::StatePath("peer-seen");
  // A file left by an earlier run would otherwise pass for this peer's answer.
  unlink(seen.c_str());
  // The peer closes the file before it returns 1234567 * 10, so the file can be read as soon as
  // the send is back.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 2, 1234567), 12345670);
  EXPECT_EQ(Slurp(seen), "1234567");

  // The registered message has one number in both processes.
  UINT probe = RegisterWindowMessageA("WM_SPIREPROCESS");
  ASSERT_GE(probe, 0xC000u);
  EXPECT_EQ(SendMessageA(h, probe, 3, 0), 1);
  EXPECT_EQ(SendMessageA(h, probe, 4, 0), 0);

  // Messages whose parameters are pointers do not cross.
  SetLastError(0);
  EXPECT_EQ(SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // WM_CLOSE destroys the window by default, WM_DESTROY posts quit code 7, and the peer's main
  // returns it. Waiting for that exit keeps the checks below from racing the peer.
  EXPECT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(peer.ExitCode(), 7u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindowA(kClass, kTitle), nullptr);
  SetLastError(0);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 2, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(UserProcess, TopLevelPropertiesAreReadAcrossProcesses) {
  Peer peer("daemon");
  ASSERT_TRUE(peer.process);
  HWND h = peer.Window();
  ASSERT_TRUE(h);
  // The peer marks its window just after making it: a busy machine can show the window first.
  for (int i = 0; i < 3000 && !GetPropA(h, "Peer Mark"); ++i)
    if (WaitForSingleObject(peer.process, 10) != WAIT_TIMEOUT) break;
  EXPECT_EQ(GetPropA(h, "PEER MARK"), reinterpret_cast<HANDLE>(5));  // names compare without case
  EXPECT_EQ(GetPropA(h, "another"), nullptr);
  // Found by walking every top-level window, as a second instance seeks the first.
  struct Seek {
    HWND found = nullptr;
  } seek;
  // The callback cannot capture, so the result travels through the LPARAM.
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        if (GetPropA(w, "Peer Mark")) reinterpret_cast<Seek*>(p)->found = w;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seek));
  EXPECT_EQ(seek.found, h);
  // The peer removes the property before answering 1, so the next read must already miss it.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 6, 0), 1);
  EXPECT_EQ(GetPropA(h, "Peer Mark"), nullptr);
  // Another process's properties are read, not changed.
  EXPECT_FALSE(SetPropA(h, "Peer Mark", reinterpret_cast<HANDLE>(9)));
  EXPECT_EQ(GetPropA(h, "Peer Mark"), nullptr);
  EXPECT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(peer.ExitCode(), 7u);
  EXPECT_EQ(GetPropA(h, "Peer Mark"), nullptr);
}

TEST(UserProcess, SentMessagesAreServedInATimerOnlyLoop) {
  Peer peer("timerloop");
  HWND h = peer.Window();
  ASSERT_TRUE(h);
  // 42 * 10 plus the 1,000,000,000 mark proves the answer came from inside the WM_TIMER-only loop.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 2, 42), 1000000420);
  // The peer works out the mark before clearing its flag, so this answer still carries it and the
  // next does not.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 9, 0), 1000000001);  // ends the timer loop
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 2, 43), 430);       // now in GetMessage
  EXPECT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(peer.ExitCode(), 7u);
}

TEST(UserProcess, HungReceiverTimesOutAndPostsStillQueue) {
  Peer peer("hung");
  HWND h = peer.Window();
  ASSERT_TRUE(h);
  // A nonzero start shows that the time-out itself writes 0.
  DWORD_PTR result = 99;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(h, WM_USER + 1, 2, 1, SMTO_NORMAL, 300, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  // Posting does not wait for the receiver, so it succeeds while the peer sleeps.
  EXPECT_TRUE(PostMessageA(h, WM_USER + 1, 2, 1));
  EXPECT_TRUE(TerminateProcess(peer.process, 1));
  EXPECT_EQ(WaitForSingleObject(peer.process, kWaitMs), WAIT_OBJECT_0);
  // A dead process's window is gone for every caller, and its record is cleaned up.
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
}

TEST(UserProcess, TickCountFollowsTheSharedTestClock) {
  ASSERT_TRUE(pel::win32::StartTestClock(5000));
  Peer peer("daemon");
  HWND h = peer.Window();
  ASSERT_TRUE(h);
  EXPECT_EQ(GetTickCount(), 5000u);
  EXPECT_EQ(timeGetTime(), 5000u);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 5, 0), 5000);
  // Advanced in this process only; the peer's next answer, 5000 + 1234 = 6234, shows that it reads
  // the same clock.
  pel::win32::AdvanceTestClock(1234);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 5, 0), 6234);
  EXPECT_EQ(GetTickCount64(), 6234u);
  PostMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.ExitCode(), 7u);
}

TEST(UserProcess, WindowHandlesDifferBetweenProcesses) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Mine";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND mine = CreateWindowExA(0, "Mine", "mine", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(mine);
  Peer peer("daemon");
  HWND theirs = peer.Window();
  ASSERT_TRUE(theirs);
  EXPECT_NE(mine, theirs);
  // Both lists see both windows.
  EXPECT_EQ(FindWindowA("Mine", "mine"), mine);
  int count = 0;
  EnumWindows([](HWND, LPARAM p) -> BOOL { ++*reinterpret_cast<int*>(p); return TRUE; }, reinterpret_cast<LPARAM>(&count));
  // Exact count: a top-level window left over from an earlier test would break it.
  EXPECT_EQ(count, 2);
  PostMessageA(theirs, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.ExitCode(), 7u);
  DestroyWindow(mine);
}

}  // namespace

namespace {

TEST(UserProcess, WindowsOfAnotherStateRootAreOutOfReach) {
  std::string other = pel::StatePath("other-root");
  mkdir(other.c_str(), 0700);
  char saved[1024];
  ASSERT_GT(GetEnvironmentVariableA("PELLUCRANE_HOME", saved, sizeof saved), 0u);
  SetEnvironmentVariableA("PELLUCRANE_HOME", other.c_str());
  Peer peer("daemon");
  // The child took its environment at launch. Restoring comes before the ASSERT so that a failed
  // launch cannot leave later tests under the other root.
  SetEnvironmentVariableA("PELLUCRANE_HOME", saved);
  ASSERT_TRUE(peer.process);
  // The peer's endpoint lives under its own root, private to the user.
  std::string dir = other + "/user";
  for (int i = 0; i < 3000 && access(dir.c_str(), F_OK) != 0; ++i) Sleep(10);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Gives the peer time to create its window after the directory appears; otherwise a null result
  // could just mean too early.
  Sleep(200);
  EXPECT_EQ(FindWindowA(kClass, kTitle), nullptr);
  // Its window cannot be found from here to post WM_CLOSE, so the peer is ended directly.
  TerminateProcess(peer.process, 1);
}

}  // namespace
