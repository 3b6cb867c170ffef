// The utilities' dialogs, program starts and message waits, on the layer's own windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "answerbox.h"
#include "mailwire/dataope.h"
#include "pel/testing.h"
#include "user/commdlg.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/time.h"

namespace {

namespace fs = std::filesystem;

using mwtest::AnswerNextDialog;

// The words a started argvdump received, once it has written them.
std::string WordsWritten(const std::string& path) {
  for (int i = 0; i < 3000 && !fs::exists(path); ++i) usleep(10000);
  return pel::testing::ReadFile(path);
}

struct Programs : ::testing::Test {
  pel::testing::ScratchDir dir{"exec"};
  std::string out = dir / "argv.txt";
  void SetUp() override { setenv("MAILWIRE_ARGV_OUT", out.c_str(), 1); }
  void TearDown() override { unsetenv("MAILWIRE_ARGV_OUT"); }
};

TEST_F(Programs, ExecProgramStartsTheProgramWithExactlyTheGivenWords) {
  CDataOpe ope;
  std::string program = pel::testing::BinPath("mailwire_argvdump");
  struct Case {
    const char* arguments;
    const char* words;
  } cases[] = {
      {"one \"two words\" three", "one\ntwo words\nthree\n"},
      {"", ""},
      {"a;rm -rf x $(y) `z` | w", "a;rm\n-rf\nx\n$(y)\n`z`\n|\nw\n"},  // no shell sees them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove(out);
    ASSERT_TRUE(ope.ExecProgram(program.c_str(), c.arguments));
    EXPECT_EQ(WordsWritten(out), c.words);
  }
}

TEST_F(Programs, AProgramThatCannotStartIsReported) {
  CDataOpe ope;
  AnswerNextDialog(IDOK);
  EXPECT_FALSE(ope.ExecProgram((dir / "missing-program").c_str(), "x"));
  EXPECT_EQ(mwtest::AnsweredText(), "アプリケーションの起動に失敗しました");
  AnswerNextDialog(IDOK);
  EXPECT_FALSE(ope.ExecProgram("bad\"name", ""));
}

TEST_F(Programs, ExecDocumentHandsThePathOverAsOneWord) {
  // The desktop's opener is argvdump here.
  std::string bin = dir / "bin";
  fs::create_directory(bin);
  fs::create_symlink(pel::testing::BinPath("mailwire_argvdump"), bin + "/xdg-open");
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  std::string document = dir / "a report; with $(blanks).txt";
  pel::testing::WriteFile(document, "text");
  CDataOpe ope;
  CString program;
  EXPECT_TRUE(ope.FindExecutable(program, document.c_str()));
  EXPECT_TRUE(ope.ExecDocument(document.c_str()));
  EXPECT_EQ(WordsWritten(out), document + "\n");
  // What opening could run, and what does not exist, has no program.
  std::string script = dir / "run.sh";
  pel::testing::WriteFile(script, "#!/bin/sh\n");
  EXPECT_FALSE(ope.FindExecutable(program, script.c_str()));
  EXPECT_FALSE(ope.ExecDocument(script.c_str()));
  EXPECT_FALSE(ope.ExecDocument((dir / "none.txt").c_str()));
  setenv("PATH", path.c_str(), 1);
}

TEST(Dialogs, OpenFileDialogPicksOrLeavesEverythingAsItWas) {
  pel::testing::ScratchDir dir("open");
  pel::testing::WriteFile(dir / "mail.eml", "x");
  CDataOpe ope;
  CString path = "before", folder = dir.path().c_str();
  int index = 1;
  AnswerNextDialog(IDCANCEL);
  EXPECT_EQ(ope.OpenFileDialog(path, "開く", folder, "Mail (*.eml)|*.eml|All (*.*)|*.*||", index), 0);
  EXPECT_EQ(path.str(), "before");
  EXPECT_EQ(folder.str(), dir.path());
  EXPECT_EQ(index, 1);
  AnswerNextDialog(IDOK, "mail.eml");
  ASSERT_EQ(ope.OpenFileDialog(path, "開く", folder, "Mail (*.eml)|*.eml|All (*.*)|*.*||", index), 1);
  EXPECT_EQ(path.str(), dir / "mail.eml");
  EXPECT_EQ(folder.str() + (folder.Right(1) == "/" ? "" : "/"), dir.path() + "/");
  CStringArray paths;
  AnswerNextDialog(IDOK, "mail.eml");
  ASSERT_EQ(ope.OpenFilesDialog(paths, "開く", folder, "All (*.*)|*.*||", index), 1);
  ASSERT_EQ(paths.GetSize(), 1);
  EXPECT_EQ(paths[0].str(), dir / "mail.eml");
  EXPECT_FALSE(ope.GetDialogFiles(&ope, folder, paths)) << "not a file dialog";
}

// More chosen names than the 26000-byte buffer holds: the user is told, and nothing is chosen.
TEST(Dialogs, OpenFilesDialogWithTooManyNames) {
  pel::testing::ScratchDir dir("many");
  std::string typed;
  for (int i = 0; i < 260; ++i) {
    std::string name = std::string(100, 'm') + std::to_string(i) + ".eml";
    pel::testing::WriteFile(dir / name, "x");
    typed += "\"" + name + "\" ";
  }
  CDataOpe ope;
  CStringArray paths;
  paths.Add("kept");
  CString folder = dir.path().c_str();
  int index = 1;
  AnswerNextDialog(IDOK, typed, IDOK);
  EXPECT_EQ(ope.OpenFilesDialog(paths, "開く", folder, "All (*.*)|*.*||", index), 0);
  EXPECT_EQ(mwtest::AnsweredText(), "選択したファイル数が多すぎます。");
  ASSERT_EQ(paths.GetSize(), 1);
  EXPECT_EQ(paths[0].str(), "kept");
}

TEST(Dialogs, BrowseFolderCancelledKeepsTheFolder) {
  CString folder = "kept";
  AnswerNextDialog(IDCANCEL);
  EXPECT_TRUE(CDataOpe::BrowseFolder(folder, nullptr));
  EXPECT_EQ(folder.str(), "kept");
}

TEST(Messages, WaitsDispatchAndEndOnQuit) {
  CDataOpe ope;
  static int fired = 0;
  fired = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++fired; });
  ULONGLONG start = GetTickCount64();
  ope.WaitWithMessages(300);
  EXPECT_GE(GetTickCount64() - start, 300u);
  EXPECT_GT(fired, 0) << "messages were dispatched while waiting";
  KillTimer(nullptr, timer);
  // A quit message ends a wait that would otherwise last ten minutes.
  PostQuitMessage(0);
  ope.WaitWithMessages(600000);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the wait took the quit message";
  CDataOpe::PumpMessages(5);
}

TEST(Messages, TopWindowsAreListedWithTitleAndClass) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "MailwireTopTest";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND top = CreateWindowExA(0, "MailwireTopTest", "受信箱の窓", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  HWND child = CreateWindowExA(0, "MailwireTopTest", "child", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  CDataOpe ope;
  CDWordArray handles;
  CStringArray titles, classes;
  ope.GetTopWindows(handles, titles, classes);
  bool found = false;
  for (INT_PTR i = 0; i < handles.GetSize(); ++i) {
    EXPECT_NE(handles[i], static_cast<DWORD>(reinterpret_cast<uintptr_t>(child)));
    if (handles[i] == static_cast<DWORD>(reinterpret_cast<uintptr_t>(top))) {
      found = true;
      EXPECT_EQ(titles[i].str(), "受信箱の窓");
      EXPECT_EQ(classes[i].str(), "MailwireTopTest");
    }
  }
  EXPECT_TRUE(found);
  DestroyWindow(top);
}

}  // namespace
