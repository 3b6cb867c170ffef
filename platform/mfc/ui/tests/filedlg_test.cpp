// The class library's file dialog over a real folder, driven from inside its modal loop: the
// filter written with bars (a double-byte name whose second byte is a bar stays whole), the
// chosen name taken apart, and Cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/codepage.h"
#include "pel/testing.h"
#include "testapp.h"

namespace {

// DoModal does not return until the dialog closes, so a test queues its actions here and posts
// WM_APP to the owner window before calling it. The dialog's own message loop then delivers that
// message, and the owner runs the next step, which finds the dialog, types or clicks in it and so
// ends it. The test checks the results once DoModal is back. The queue and its index are globals,
// cleared together before each use.
std::vector<std::function<void()>> g_steps;
size_t g_next = 0;

class COwner : public CWnd {
 public:
  // Each message runs one step and posts another, so later steps run on later turns of the loop.
  // The index moves on before the step is called, so a step that pumps messages itself cannot be
  // entered twice. A surplus message with nothing left to run does nothing.
  afx_msg LRESULT OnStep(WPARAM, LPARAM) {
    if (g_next < g_steps.size()) {
      g_steps[g_next++]();
      PostMessage(WM_APP);
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwner, CWnd)
  ON_MESSAGE(WM_APP, OnStep)
END_MESSAGE_MAP()

HWND FileDialog() {
  struct Find {
    HWND found;
  } f{nullptr};
  // A lambda without captures can serve as the callback, so the result travels through the LPARAM.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        // Message boxes and other dialogs share the class #32770; the file name field edt1 is what
        // tells the file dialog apart.
        if (std::string(cls) == "#32770" && IsWindowVisible(h) && GetDlgItem(h, edt1))
          reinterpret_cast<Find*>(p)->found = h;
        // The enumeration goes on after a match, so the last match counts, and the result is null
        // if there is none.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

struct FileDialogs : ::testing::Test {
  pel::testing::ScratchDir dir{"mfcfiledlg"};
  COwner owner;
  std::string folder;
  void SetUp() override {
    g_steps.clear();
    g_next = 0;
    pel::testing::WriteFile(dir / "memo.txt", "x");
    pel::testing::WriteFile(dir / "other.dat", "y");
    // The scratch path is UTF-8, while the dialog's ANSI calls work in CP932. Later comparisons
    // use this converted form.
    folder = pel::cp932::FromUtf8(dir.path()).value();
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "持ち主", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               nullptr, nullptr));
  }
  void TearDown() override { owner.DestroyWindow(); }
};

TEST_F(FileDialogs, OpenTakesTheFilterAndSplitsTheChosenName) {
  // "ポ" is 0x83 0x7C in CP932: its second byte must not split the filter.
  CFileDialog dlg(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                  "テキストポ(*.txt)|*.txt|すべて(*.*)|*.*||", &owner);
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  std::vector<std::string> types;
  // The references captured stay valid because the step runs inside DoModal, while this function's
  // locals still exist.
  g_steps.push_back([&] {
    HWND d = FileDialog();
    ASSERT_TRUE(d);
    char buf[100];
    int n = static_cast<int>(SendDlgItemMessageA(d, cmb1, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      SendDlgItemMessageA(d, cmb1, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
      types.push_back(buf);
    }
    // Typed without an extension: the result must be memo.txt, the file that SetUp wrote, since
    // OFN_FILEMUSTEXIST refuses names that do not exist.
    SetDlgItemTextA(d, edt1, "memo");
    SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
  });
  owner.PostMessage(WM_APP);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(types, (std::vector<std::string>{"テキストポ(*.txt)", "すべて(*.*)"}));
  EXPECT_EQ(std::string(dlg.GetPathName()), folder + "/memo.txt");
  EXPECT_STREQ(dlg.GetFileName(), "memo.txt");
  EXPECT_STREQ(dlg.GetFileExt(), "txt");
  EXPECT_STREQ(dlg.GetFileTitle(), "memo");
  EXPECT_EQ(std::string(dlg.GetFolderPath()), folder);
  // With a single choice the walk gives one path and then sets pos to null.
  POSITION pos = dlg.GetStartPosition();
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(std::string(dlg.GetNextPathName(pos)), folder + "/memo.txt");
  EXPECT_EQ(pos, nullptr);
}

// Types two names into the file dialog that is up and chooses them.
void ChooseBoth() {
  HWND d = FileDialog();
  ASSERT_TRUE(d);
  // Several names are typed each in its own quotes, separated by spaces.
  SetDlgItemTextA(d, edt1, "\"other.dat\" \"memo.txt\"");
  SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
}

TEST_F(FileDialogs, SeveralNamesComeBackOneByOneFromTheCallersBuffer) {
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "すべて|*.*||", &owner);
  // The dialog uses this buffer in place of its own, and the paths are read from it after DoModal,
  // so it must stay alive until then. Its zero first byte means that no name is suggested.
  std::vector<char> names(26000, 0);
  dlg.m_ofn.lpstrFile = names.data();
  dlg.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  g_steps.push_back(ChooseBoth);
  owner.PostMessage(WM_APP);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::string> got;
  for (POSITION pos = dlg.GetStartPosition(); pos;) got.push_back(std::string(dlg.GetNextPathName(pos)));
  EXPECT_EQ(got, (std::vector<std::string>{folder + "/other.dat", folder + "/memo.txt"}));
  // With several files chosen, the path is the folder alone; the names come only from the walk.
  EXPECT_EQ(std::string(dlg.GetPathName()), folder);

  // Names that do not fit the buffer read as a cancel that the dialog explains.
  CFileDialog small(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "すべて|*.*||", &owner);
  // Room for the folder, its null and 7 more bytes. The two names need 10 and 9 bytes with their
  // nulls, and the list one more null, 20 in all.
  std::vector<char> few(folder.size() + 8, 0);
  small.m_ofn.lpstrFile = few.data();
  small.m_ofn.nMaxFile = static_cast<DWORD>(few.size());
  small.m_ofn.lpstrInitialDir = folder.c_str();
  g_steps.clear();
  // The index still points past the step of the first dialog; without this reset the new step
  // would never run.
  g_next = 0;
  g_steps.push_back(ChooseBoth);
  owner.PostMessage(WM_APP);
  EXPECT_EQ(small.DoModal(), IDCANCEL);
  // This code tells the short buffer from a user's cancel, which leaves 0.
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(FileDialogs, CancelLeavesNoName) {
  // FALSE makes it a save dialog, so the suggested name need not exist on disk.
  CFileDialog dlg(FALSE, nullptr, "初めの名.txt", OFN_HIDEREADONLY, nullptr, &owner);
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  g_steps.push_back([&] {
    HWND d = FileDialog();
    ASSERT_TRUE(d);
    char shown[100] = {};
    GetDlgItemTextA(d, edt1, shown, sizeof shown);
    EXPECT_STREQ(shown, "初めの名.txt");
    SendDlgItemMessageA(d, IDCANCEL, BM_CLICK, 0, 0);
  });
  owner.PostMessage(WM_APP);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A dialog that checks the chosen file before letting it go, as a program's own override would.
class CCheckingDialog : public CFileDialog {
 public:
  CCheckingDialog(COwner* owner) : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "すべて|*.*||", owner) {}
  std::vector<std::string> steps;
  void OnInitDone() override { steps.push_back("init"); }
  void OnFolderChange() override { steps.push_back("folder " + std::string(GetFolderPath())); }
  void OnTypeChange() override { steps.push_back("type"); }
  void OnFileNameChange() override { steps.push_back("picked"); }
  // Nonzero keeps the dialog open and zero accepts the name: other.dat gives TRUE and is refused,
  // memo.txt gives FALSE and closes the dialog.
  BOOL OnFileNameOK() override {
    std::string name(GetFileName());
    steps.push_back("ok? " + name);
    return name != "memo.txt";  // only the memo may be opened
  }
};

TEST_F(FileDialogs, OverridesSeeEachStepAndMayRefuseTheChoice) {
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  CCheckingDialog dlg(&owner);
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  // LB_SETCURSEL changes the selection without notifying the parent, so the double click that
  // opens the folder has to be sent by hand.
  auto enter = [](HWND d, const char* entry) {
    int i = static_cast<int>(SendDlgItemMessageA(d, lst1, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry)));
    ASSERT_GE(i, 0) << entry;
    SendDlgItemMessageA(d, lst1, LB_SETCURSEL, i, 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(lst1, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(d, lst1)));
  };
  g_steps.push_back([&] {
    HWND d = FileDialog();
    ASSERT_TRUE(d);
    enter(d, "[sub]");
    enter(d, "[..]");
    SetDlgItemTextA(d, edt1, "other.dat");
    SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(d));  // refused: still open
    int i = static_cast<int>(SendDlgItemMessageA(d, lst1, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("memo.txt")));
    ASSERT_GE(i, 0);
    SendDlgItemMessageA(d, lst1, LB_SETCURSEL, i, 0);
    // Sent by hand for the same reason. It makes the dialog take over the selected name, which is
    // logged as "picked"; the name set directly in the edit field above logs nothing of the kind.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, lst1)));
    SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
  });
  owner.PostMessage(WM_APP);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::string(dlg.GetPathName()), folder + "/memo.txt");
  // The starting folder and the starting filter add no entries: only the moves into sub and back
  // count as folder changes.
  EXPECT_EQ(dlg.steps, (std::vector<std::string>{"init", "folder " + folder + "/sub", "folder " + folder, "ok? other.dat", "picked",
                                                 "ok? memo.txt"}));
}

}  // namespace
