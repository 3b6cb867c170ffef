// The link-editor watchers with a stand-in editor process that publishes its id and sets the
// named events; the UI side runs on the test's thread through its message queue.
#include <gtest/gtest.h>

#include <string>

#include "linkwatch.h"
#include "support.h"
#include "user/user.h"

namespace boxkeeper {
namespace {

CKVTLDBDoc* g_doc = nullptr;
int g_reloads = 0;
int g_messages = 0;

LRESULT CALLBACK Ui(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kLinkEditorChanged || msg == kLinkEditorExited) {
    ++g_messages;
    OnLinkEditorMessage(*g_doc, msg, wp, [] { ++g_reloads; });
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Pumps the test thread's messages until `done` or 10 s have passed.
template <typename F>
bool PumpUntil(F done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(10);
  }
  return done();
}

PROCESS_INFORMATION StartEditor(const std::string& args) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + pel::testing::BinPath("boxkeeper_linkeditor") + "\" " + args;
  EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  return pi;
}

TEST(LinkWatch, ChangeFindsTheEditorAndReloadsExitForgetsIt) {
  SetRegistryRoots();
  CKVTLDBDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  g_doc = &doc;
  g_reloads = g_messages = 0;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Ui;
  wc.lpszClassName = "LinkWatchTest";
  RegisterClassA(&wc);
  HWND ui = CreateWindowExA(0, "LinkWatchTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ui, nullptr);
  {
    CWaitChange change(ui);
    CWaitExit exit(ui);
    ASSERT_TRUE(change.Start());
    ASSERT_TRUE(exit.Start());

    // An editor started from outside: found through its published id on its first change.
    PROCESS_INFORMATION pi = StartEditor("change 3000 exit");
    ASSERT_TRUE(PumpUntil([] { return g_reloads == 1; })) << g_messages;
    ASSERT_NE(doc.linkEditorProcess.get(), nullptr);
    EXPECT_EQ(GetProcessId(doc.linkEditorProcess.get()), pi.dwProcessId);
    EXPECT_EQ(doc.linkEditorStarted, 0);
    // Its exit clears the handle.
    ASSERT_TRUE(PumpUntil([&] { return doc.linkEditorProcess.get() == nullptr; }));
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);

    // A change announced after the editor ended (the manager's own, now gone) reloads nothing.
    doc.linkEditorProcess.reset(pi.hProcess);
    doc.linkEditorStarted = 1;
    int before = g_messages;
    SetEvent(doc.changeEvent.get());
    ASSERT_TRUE(PumpUntil([&] { return g_messages > before; }));
    EXPECT_EQ(doc.linkEditorProcess.get(), nullptr);
    EXPECT_EQ(doc.linkEditorStarted, 0);
    EXPECT_EQ(g_reloads, 1);
    // The watcher reset the event after handling it.
    EXPECT_EQ(WaitForSingleObject(doc.changeEvent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }  // both watchers stop and are joined here, though no event is set
  DestroyWindow(ui);
  g_doc = nullptr;
}

}  // namespace
}  // namespace boxkeeper
