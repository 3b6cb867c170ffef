// The file dialogs and the folder picker over real folders, driven from inside their modal
// loops by scripted steps as a user's typing and clicks would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "com/unknown.h"
#include "pel/testing.h"
#include "user/commdlg.h"
#include "user/shell.h"
#include "win32/codepage.h"
#include "win32/thread.h"

namespace {

std::vector<std::function<void()>> g_steps;
size_t g_next = 0;
std::vector<std::string> g_log;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    if (g_next < g_steps.size()) {
      g_steps[g_next++]();
      PostMessageA(hwnd, WM_APP, 0, 0);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The visible dialog of this thread that holds control `id`.
HWND DialogWith(int id) {
  struct Find {
    int id;
    HWND found;
  } f{id, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        if (std::string(cls) == "#32770" && IsWindowVisible(h) && GetDlgItem(h, f->id)) f->found = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

std::vector<std::string> Entries(HWND dlg, int list) {
  std::vector<std::string> out;
  char buf[300];
  int n = static_cast<int>(SendDlgItemMessageA(dlg, list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    SendDlgItemMessageA(dlg, list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

void DoubleClick(HWND dlg, int list, const std::string& entry) {
  int i = static_cast<int>(SendDlgItemMessageA(dlg, list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str())));
  ASSERT_GE(i, 0) << entry;
  SendDlgItemMessageA(dlg, list, LB_SETCURSEL, i, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(dlg, list)));
}

void Click(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }

struct Pickers : ::testing::Test {
  pel::testing::ScratchDir dir{"pickers"};
  std::string sub;  // CP932
  HWND owner = nullptr;
  void SetUp() override {
    g_steps.clear();
    g_next = 0;
    g_log.clear();
    pel::testing::WriteFile(dir / "a.hfr", "[System]\n");
    pel::testing::WriteFile(dir / "b.txt", "x");
    sub = "子フォルダ";  // CP932, as the program sees it; UTF-8 on the disk
    std::string onDisk = dir / pel::cp932::ToUtf8(sub).value();
    ASSERT_EQ(mkdir(onDisk.c_str(), 0700), 0);
    pel::testing::WriteFile(onDisk + "/c.hfr", "[System]\n");
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "PickerOwner";
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "PickerOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_TRUE(owner);
  }
  void TearDown() override { DestroyWindow(owner); }
  std::string Folder() { return pel::cp932::FromUtf8(dir.path()).value(); }
  void Run() { PostMessageA(owner, WM_APP, 0, 0); }
  OPENFILENAMEA Ofn(char* file, DWORD size, DWORD flags) {
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    o.lpstrFilter = "登録情報ﾌｧｲﾙ(*.hfr)\0*.hfr\0すべてのﾌｧｲﾙ\0*.*\0";
    o.lpstrFile = file;
    o.nMaxFile = size;
    o.lpstrDefExt = "hfr";
    o.Flags = flags;
    folder = Folder();
    o.lpstrInitialDir = folder.c_str();
    return o;
  }
  std::string folder;
};

TEST_F(Pickers, OpenDialogListsTheFilterEntersFoldersAndAddsTheDefaultExtension) {
  char file[260] = "";
  OPENFILENAMEA o = Ofn(file, sizeof file, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Entries(dlg, lst1), (std::vector<std::string>{"[..]", "[" + sub + "]", "a.hfr"}));
    EXPECT_FALSE(GetDlgItem(dlg, chx1));  // read-only box hidden
    // All files: the text file shows too.
    SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, 1, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb1)));
    EXPECT_EQ(Entries(dlg, lst1).back(), "b.txt");
    SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, 0, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb1)));
    DoubleClick(dlg, lst1, "[" + sub + "]");
    EXPECT_EQ(Entries(dlg, lst1), (std::vector<std::string>{"[..]", "c.hfr"}));
    // A name that does not exist is refused with a message.
    SetDlgItemTextA(dlg, edt1, "missing");
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  g_steps.push_back([&] {
    HWND box = DialogWith(0xFFFF);
    ASSERT_TRUE(box);
    char text[512];
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    g_log.push_back(std::string(text).find("ファイルが見つかりません") != std::string::npos ? "not found" : text);
    Click(box, IDOK);
  });
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    ASSERT_TRUE(dlg);
    SetDlgItemTextA(dlg, edt1, "c");
    Click(dlg, IDOK);
  });
  Run();
  ASSERT_TRUE(GetOpenFileNameA(&o));
  std::string want = Folder() + "/" + sub + "/c.hfr";
  EXPECT_EQ(std::string(file), want);
  EXPECT_EQ(o.nFileOffset, want.size() - 5);
  EXPECT_EQ(o.nFileExtension, want.size() - 3);
  EXPECT_EQ(o.nFilterIndex, 1u);
  EXPECT_EQ(g_log, std::vector<std::string>{"not found"});
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Pickers, SaveDialogAsksBeforeOverwritingAndReportsAShortBuffer) {
  char file[260] = "a";
  OPENFILENAMEA o = Ofn(file, sizeof file, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
  o.lpstrTitle = "登録情報の書き出し";
  // Posted: the question it raises runs a loop of its own, which the next step answers.
  g_steps.push_back([&] { PostMessageA(DialogWith(edt1), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  g_steps.push_back([&] {
    HWND box = DialogWith(0xFFFF);
    ASSERT_TRUE(box);
    Click(box, IDNO);  // not overwritten: the dialog stays
  });
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    ASSERT_TRUE(dlg);
    Click(dlg, IDCANCEL);
  });
  Run();
  EXPECT_FALSE(GetSaveFileNameA(&o));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  char tiny[6] = "";
  OPENFILENAMEA t = Ofn(tiny, sizeof tiny, OFN_HIDEREADONLY);
  g_steps.clear();
  g_next = 0;
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    SetDlgItemTextA(dlg, edt1, "new");
    Click(dlg, IDOK);
  });
  Run();
  EXPECT_FALSE(GetSaveFileNameA(&t));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  memcpy(&need, tiny, sizeof need);
  EXPECT_EQ(need, (Folder() + "/new.hfr").size() + 1);
}

int g_fileOk = 0;
UINT_PTR CALLBACK Hook(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    g_log.push_back("init " + std::to_string(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<OFNOTIFYA*>(lParam);
  if (n->hdr.code == CDN_INITDONE) g_log.push_back("initdone");
  if (n->hdr.code == CDN_FILEOK) {
    char folder[300] = {};
    SendMessageA(GetParent(hook), CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    g_log.push_back(std::string("fileok ") + (std::string(n->pszFile).rfind(folder, 0) == 0 ? "in folder" : "?"));
    // The first choice is refused, as a dialog that checks the file's content would.
    SetWindowLongPtrA(hook, DWLP_MSGRESULT, ++g_fileOk == 1);
    return TRUE;
  }
  return FALSE;
}

TEST_F(Pickers, HookSeesTheChoiceAndMayKeepTheDialogOpen) {
  g_fileOk = 0;
  char file[260] = "";
  OPENFILENAMEA o = Ofn(file, sizeof file, OFN_ENABLEHOOK | OFN_EXPLORER | OFN_FILEMUSTEXIST);
  o.lpfnHook = Hook;
  o.lCustData = 142;
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(GetDlgItem(dlg, chx1));
    SetDlgItemTextA(dlg, edt1, "a.hfr");
    Click(dlg, IDOK);
    EXPECT_TRUE(IsWindowVisible(dlg));
    CheckDlgButton(dlg, chx1, BST_CHECKED);
    Click(dlg, IDOK);
  });
  Run();
  ASSERT_TRUE(GetOpenFileNameA(&o));
  EXPECT_EQ(std::string(file), Folder() + "/a.hfr");
  EXPECT_TRUE(o.Flags & OFN_READONLY);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init 142", "initdone", "fileok in folder", "fileok in folder"}));
}

int CALLBACK Started(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  if (msg == BFFM_SELCHANGED) g_log.push_back("selchanged");
  return 0;
}

TEST_F(Pickers, FolderPickerStartsAtTheGivenFolderAndReturnsTheChosenOne) {
  std::string start = Folder();
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pszDisplayName = name;
  bi.lpszTitle = "情報ﾎﾞｯｸｽﾌｫﾙﾀﾞの参照";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = Started;
  bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  g_steps.push_back([&] {
    HWND dlg = DialogWith(0x3741);
    ASSERT_TRUE(dlg);
    char shown[300];
    GetDlgItemTextA(dlg, 0x3742, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), start);
    EXPECT_EQ(Entries(dlg, 0x3741), (std::vector<std::string>{"[..]", "[" + sub + "]"}));  // folders only
    DoubleClick(dlg, 0x3741, "[" + sub + "]");
    Click(dlg, IDOK);
  });
  Run();
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  ASSERT_TRUE(list);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(list, path));
  EXPECT_EQ(std::string(path), start + "/" + sub);
  EXPECT_EQ(std::string(name), sub);
  CoTaskMemFree(list);
  EXPECT_EQ(g_log.size(), 3u);  // the start, the given folder, the chosen one

  g_steps.clear();
  g_next = 0;
  g_steps.push_back([&] { Click(DialogWith(0x3741), IDCANCEL); });
  Run();
  EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
}

}  // namespace
