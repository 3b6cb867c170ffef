// The real link editor beside the manager: a save in the running editor reaches the manager's
// change watcher, which finds the editor by the id it publishes and fills its WWW tree anew;
// the editor's close makes the manager forget it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "frame.h"
#include "sourceview.h"
#include "support.h"
#include "view.h"

namespace boxkeeper {
namespace {

// Pumps the manager's messages until `done` or `ms` have passed.
template <typename F>
bool Pump(F done, DWORD ms = 20000) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < ms) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(20);
  }
  return done();
}

constexpr char kHead[] = "<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>\r\n<HTML>\r\n<H1>HFDBManager URL List</H1>\r\n<DL>\r\n";

std::string FolderLines(const char* name) {
  std::string text = "<DT><H3 FOLDER=\"";
  text.append(name).append("\">").append(name).append("</H3>\r\n<DL>\r\n</DL>\r\n");
  return text;
}

TEST(RealLinkEditor, ASaveInTheRunningEditorReloadsTheManagersTree) {
  setenv("TZ", "JST-9", 1);
  tzset();
  SetRegistryRoots();
  testing::Recorder recorder;
  recorder.answers[3211] = IDNO;  // no scheduler offer
  const std::string dir = pel::testing::TempFolder() + "/linkshelf-road";
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/LWHFMark.htm";
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Lwhf", dir);
  testing::SetText("SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", "Path", path);
  // Two folders out of order: the editor's sort changes the collection it then saves.
  std::string before = kHead;
  before.append(FolderLines("B")).append(FolderLines("A")).append("</DL>\r\n</HTML>\r\n");
  pel::testing::WriteFile(path, before);

  CKVTLDBApp app;
  ASSERT_TRUE(app.InitApplication());
  ASSERT_TRUE(app.InitInstance());
  auto* frame = DYNAMIC_DOWNCAST(CMainFrame, app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  CSourceTreeView* source = frame->SourceView();
  CKVTLDBDoc* doc = frame->BoxView()->GetDocument();
  ASSERT_NE(source, nullptr);
  source->SetSourceKind(1);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string exe = pel::testing::BinPath("linkshelf");
  std::string line = exe;
  ASSERT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << exe;
  HWND editor = nullptr;
  ASSERT_TRUE(Pump([&] { return (editor = FindWindowA("LINKSHELF", nullptr)) != nullptr; }));
  // Started, not yet changed: nothing reloads and the manager knows no editor.
  Pump([] { return false; }, 1000);
  EXPECT_EQ(source->GetSourceKind(), 1);
  EXPECT_EQ(doc->linkEditorProcess.get(), nullptr);

  PostMessageA(editor, WM_COMMAND, 32775, 0);  // sort
  PostMessageA(editor, WM_COMMAND, 32798, 0);  // save
  ASSERT_TRUE(Pump([&] { return doc->linkEditorProcess.get() != nullptr && source->GetSourceKind() == 0; }));
  EXPECT_EQ(GetProcessId(doc->linkEditorProcess.get()), pi.dwProcessId);
  EXPECT_EQ(doc->linkEditorStarted, 0);
  std::string after = kHead;
  after.append(FolderLines("A")).append(FolderLines("B")).append("</DL>\r\n</HTML>\r\n");
  EXPECT_EQ(pel::testing::ReadFile(path), after);

  PostMessageA(editor, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(Pump([&] { return doc->linkEditorProcess.get() == nullptr; }));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
  app.ExitInstance();
  testing::StopSchedulerProgram();
  pel::testing::RemoveTree(dir);
}

}  // namespace
}  // namespace boxkeeper
