// The file dialogs and the folder picker over real folders, driven from inside their modal
// loops by scripted steps as a user's typing and clicks would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "com/unknown.h"
#include "pel/testing.h"
#include "user/commdlg.h"
#include "user/shell.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/stateroot.h"
#include "win32/thread.h"

namespace {

// Scripts a user inside modal dialogs. A test queues closures in g_steps, posts WM_APP to its
// owner window through Run and then makes the blocking dialog call. The dialog's own message loop
// hands WM_APP to OwnerProc, which runs one step and posts the message again for the next. Steps
// find the open dialog by a control id, act on it with messages and note events in g_log; the test
// checks results once the call has returned. The step list is shared state, so a second dialog in
// one test needs g_steps cleared and g_next set back to 0 first.
std::vector<std::function<void()>> g_steps;
size_t g_next = 0;
std::vector<std::string> g_log;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    if (g_next < g_steps.size()) {
      // The index moves on before the step's body runs, so each step runs once even if it leads to
      // further messages.
      g_steps[g_next++]();
      // Posted only after the step has returned. A step that raised a message box by a sent
      // message would stay inside that box's loop, and the step meant to answer it would never be
      // queued. After the last step one more WM_APP arrives, finds nothing left and ends the
      // chain.
      PostMessageA(hwnd, WM_APP, 0, 0);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The visible dialog of this thread that holds control `id`.
HWND DialogWith(int id) {
  struct Find {
    // Carries the id in and the window out through the callback's LPARAM, because a lambda with
    // captures cannot be converted to the plain function pointer EnumThreadWindows takes.
    int id;
    HWND found;
  } f{id, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        // "#32770" is the system's class for dialog boxes, message boxes included, so the control
        // id is what tells them apart. The enumeration runs on after a match, so the last match
        // wins.
        if (std::string(cls) == "#32770" && IsWindowVisible(h) && GetDlgItem(h, f->id)) f->found = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// Reads the list box in the order it displays. LB_GETTEXT is not told the buffer's size, so an
// entry has to fit in 300 bytes with its NUL.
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

// Selects the entry and then sends the notification a real double click would cause. WM_COMMAND
// carries no item index, so the selection must be in place first. Because the message is sent, the
// dialog has dealt with it on return and a caller can read the new contents at once.
void DoubleClick(HWND dlg, int list, const std::string& entry) {
  int i = static_cast<int>(SendDlgItemMessageA(dlg, list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str())));
  ASSERT_GE(i, 0) << entry;
  SendDlgItemMessageA(dlg, list, LB_SETCURSEL, i, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(dlg, list)));
}

// Sent, not posted: the dialog has handled the button when this returns. That suits buttons that
// raise no further box; the others need a posted WM_COMMAND.
void Click(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }

// Types `names` into the file name and presses Open, its answer left to the next step.
void TypeAndOpen(HWND dlg, const std::string& names) {
  SetDlgItemTextA(dlg, edt1, names.c_str());
  // This enters the queue ahead of the WM_APP that OwnerProc posts after the step, so the message
  // box is already up when the next step runs in its loop.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Closes the message box that is up with OK, logging `label` when its text holds `part` and
// the text itself otherwise.
void AnswerMessage(const std::string& part, const std::string& label) {
  // 0xFFFF is the control the box's text is read from just below; the file dialog is looked up by
  // edt1 instead.
  HWND box = DialogWith(0xFFFF);
  ASSERT_TRUE(box);
  char text[512];
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  // An unexpected message does not fail here. Its real text lands in g_log and shows up when the
  // test compares the log.
  g_log.push_back(std::string(text).find(part) != std::string::npos ? label : text);
  Click(box, IDOK);
}

// Gives each test a scratch folder with a.hfr, b.txt and a subfolder holding c.hfr, plus a visible
// owner window whose procedure runs the steps.
struct Pickers : ::testing::Test {
  pel::testing::ScratchDir dir{"pickers"};
  std::string sub;  // CP932
  HWND owner = nullptr;
  void SetUp() override {
    // The globals outlive a fixture, and old closures hold references to the locals of a test that
    // has ended.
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
    // The class stays registered for the process, so later tests ask for a name already taken. The
    // result is ignored, and the check on the created window is the one that counts.
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "PickerOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_TRUE(owner);
  }
  void TearDown() override { DestroyWindow(owner); }
  // The scratch path in CP932, the encoding the dialogs' answers are compared in.
  std::string Folder() { return pel::cp932::FromUtf8(dir.path()).value(); }
  // Only queues the first step; nothing runs until a message loop dispatches it. Call it after the
  // steps are queued and right before the blocking call.
  void Run() { PostMessageA(owner, WM_APP, 0, 0); }
  // The steps run on the folder picker: the list it answers (the caller frees it), and the
  // folder that list names in `path`.
  LPITEMIDLIST PickFolder(BROWSEINFOA* bi, std::string* path) {
    Run();
    LPITEMIDLIST list = SHBrowseForFolderA(bi);
    char chosen[MAX_PATH] = "";
    // `path` is left untouched when the picker is cancelled or its answer has no file system path.
    if (list && SHGetPathFromIDListA(list, chosen)) *path = chosen;
    return list;
  }
  // The result only points at `file` and at the fixture's `folder`, so both must stay alive until
  // the dialog returns. A second call in the same test reassigns `folder`.
  OPENFILENAMEA Ofn(char* file, DWORD size, DWORD flags) {
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    // Pairs of label and pattern, each ended by a NUL. The last written NUL and the literal's own
    // one together form the empty string that ends the list.
    o.lpstrFilter = "登録情報ﾌｧｲﾙ(*.hfr)\0*.hfr\0すべてのﾌｧｲﾙ\0*.*\0";
    o.lpstrFile = file;
    o.nMaxFile = size;
    o.lpstrDefExt = "hfr";
    o.Flags = flags;
    folder = Folder();
    o.lpstrInitialDir = folder.c_str();
    return o;
  }
  // Backs lpstrInitialDir, which would dangle if it pointed into the temporary that Folder()
  // returns.
  std::string folder;
};

// The first step browses and ends with a name that is refused, the second answers the message, and
// the third types "c". The dialog is still in the subfolder by then, so "c" becomes c.hfr there.
TEST_F(Pickers, OpenDialogListsTheFilterEntersFoldersAndAddsTheDefaultExtension) {
  char file[260] = "";
  OPENFILENAMEA o = Ofn(file, sizeof file, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    ASSERT_TRUE(dlg);
    // The parent comes first, then folders in brackets, then files; b.txt is held back by the
    // *.hfr filter.
    EXPECT_EQ(Entries(dlg, lst1), (std::vector<std::string>{"[..]", "[" + sub + "]", "a.hfr"}));
    EXPECT_FALSE(GetDlgItem(dlg, chx1));  // read-only box hidden
    // All files: the text file shows too.
    SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification has to
    // be sent by hand for the dialog to refilter.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb1)));
    EXPECT_EQ(Entries(dlg, lst1).back(), "b.txt");
    SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, 0, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb1)));
    DoubleClick(dlg, lst1, "[" + sub + "]");
    EXPECT_EQ(Entries(dlg, lst1), (std::vector<std::string>{"[..]", "c.hfr"}));
    // A name that does not exist is refused with a message.
    TypeAndOpen(dlg, "missing");
  });
  g_steps.push_back([] { AnswerMessage("ファイルが見つかりません", "not found"); });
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
  // Offsets count from the start of the path: "c.hfr" is its last 5 bytes and "hfr" its last 3.
  EXPECT_EQ(o.nFileOffset, want.size() - 5);
  EXPECT_EQ(o.nFileExtension, want.size() - 3);
  // Counted from 1, while the combo box counts from 0; the first filter was put back before the
  // folder was entered.
  EXPECT_EQ(o.nFilterIndex, 1u);
  EXPECT_EQ(g_log, std::vector<std::string>{"not found"});
  // A modal dialog disables its owner while it is up and has to enable it again before returning.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// The folder a file dialog is in is shown as the user knows it: by the drive the user mapped,
// else (the default C: included) by its Linux path; the chosen file keeps the system's form.
TEST_F(Pickers, FileDialogShowsItsFolderAsTheUserKnowsItAndReturnsTheSystemForm) {
  ASSERT_TRUE(pel::win32::SetDriveFolder('R', dir.path()));
  const std::string driveC = pel::StateRoot() + "/drive_c";
  // The result is ignored, since the folder may already exist.
  mkdir(driveC.c_str(), 0700);
  pel::testing::WriteFile(driveC + "/d.hfr", "[System]\n");
  // For example, the second case starts in C:\, expects the real drive_c path on display, types
  // "d" and expects C:\d.hfr back.
  const struct {
    std::string initial, name, shown, chosen;
  } cases[] = {
      {"R:\\" + sub, "c", "R:\\" + sub, "R:\\" + sub + "\\c.hfr"},
      {"C:\\", "d", driveC, "C:\\d.hfr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial);
    char file[260] = "";
    OPENFILENAMEA o = Ofn(file, sizeof file, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    o.lpstrInitialDir = c.initial.c_str();
    std::string shown;
    g_steps.clear();
    g_next = 0;
    g_steps.push_back([&] {
      HWND dlg = DialogWith(edt1);
      ASSERT_TRUE(dlg);
      char text[300] = {};
      GetDlgItemTextA(dlg, stc4, text, sizeof text);
      // Copied out now, because the dialog is gone once the call returns.
      shown = text;
      SetDlgItemTextA(dlg, edt1, c.name.c_str());
      Click(dlg, IDOK);
    });
    Run();
    ASSERT_TRUE(GetOpenFileNameA(&o));
    // Only the front is compared, so text the control may show after the folder does not matter.
    EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(std::string(file), c.chosen);
  }
  // This file was written under the state root, not through the fixture's scratch folder, so it is
  // removed by hand.
  remove((driveC + "/d.hfr").c_str());
  pel::win32::SetDriveFolder('R', "");
}

TEST_F(Pickers, SaveDialogAsksBeforeOverwritingAndReportsAShortBuffer) {
  // With the default extension "a" becomes a.hfr, which exists, so pressing Save brings up the
  // overwrite question.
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
  // A cancelled dialog also returns FALSE; the zero error code is what tells it from a failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  char tiny[6] = "";
  OPENFILENAMEA t = Ofn(tiny, sizeof tiny, OFN_HIDEREADONLY);
  g_steps.clear();
  g_next = 0;
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    // new.hfr does not exist and no overwrite prompt is asked for, so no box appears and the
    // button can be clicked directly.
    SetDlgItemTextA(dlg, edt1, "new");
    Click(dlg, IDOK);
  });
  Run();
  EXPECT_FALSE(GetSaveFileNameA(&t));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  // On this error the buffer's first two bytes hold the needed size. They are copied because a
  // char array need not be aligned for a WORD. With a folder of 20 bytes the size is 20 + 8 for
  // "/new.hfr" + 1 for the NUL, 29.
  memcpy(&need, tiny, sizeof need);
  EXPECT_EQ(need, (Folder() + "/new.hfr").size() + 1);
}

// Counts the CDN_FILEOK notifications Hook has seen. It outlives a test, so the test sets it to 0
// first.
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
    // The hook's window is a child of the file dialog, and the CDM_ messages are answered by the
    // dialog itself.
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
    // The read-only box exists here because the flags leave out OFN_HIDEREADONLY.
    ASSERT_TRUE(GetDlgItem(dlg, chx1));
    SetDlgItemTextA(dlg, edt1, "a.hfr");
    Click(dlg, IDOK);
    // The first click was refused by Hook, so the dialog must still be up for the second one.
    EXPECT_TRUE(IsWindowVisible(dlg));
    CheckDlgButton(dlg, chx1, BST_CHECKED);
    Click(dlg, IDOK);
  });
  Run();
  ASSERT_TRUE(GetOpenFileNameA(&o));
  EXPECT_EQ(std::string(file), Folder() + "/a.hfr");
  // The ticked box comes back to the caller through the same Flags field that was passed in.
  EXPECT_TRUE(o.Flags & OFN_READONLY);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init 142", "initdone", "fileok in folder", "fileok in folder"}));
}

// The buffer's NUL-separated parts up to the empty one that ends them.
std::vector<std::string> Parts(const char* buffer, size_t size) {
  std::vector<std::string> out;
  // "F\0a.hfr\0\0" gives "F" and "a.hfr" and stops at the empty part. The size check also ends the
  // loop when no empty part is found.
  for (size_t at = 0; at < size && buffer[at];) {
    out.emplace_back(buffer + at, strnlen(buffer + at, size - at));
    at += out.back().size() + 1;
  }
  return out;
}

// Sets the selection to exactly `names`. Index -1 clears every item first, and the single
// LBN_SELCHANGE at the end stands for the notification that LB_SETSEL does not cause.
void PickFiles(HWND dlg, const std::vector<std::string>& names) {
  SendDlgItemMessageA(dlg, lst1, LB_SETSEL, FALSE, -1);
  for (auto& n : names) {
    int i = static_cast<int>(SendDlgItemMessageA(dlg, lst1, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(n.c_str())));
    ASSERT_GE(i, 0) << n;
    SendDlgItemMessageA(dlg, lst1, LB_SETSEL, TRUE, i);
  }
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, lst1)));
}

TEST_F(Pickers, MultipleSelectionReturnsTheFolderAndEachName) {
  pel::testing::WriteFile(dir / "d.hfr", "[System]\n");
  struct Case {
    const char* what;
    DWORD flags;
    std::vector<std::string> picked;  // picked in the list; empty: `typed` is typed
    std::string typed;
    std::vector<std::string> want;  // the buffer's parts, "<folder>" standing for the folder
    std::string shown;             // the name field after picking
  } cases[] = {
      {"two picked", OFN_EXPLORER, {"a.hfr", "d.hfr"}, "", {"<folder>", "a.hfr", "d.hfr"}, "\"a.hfr\" \"d.hfr\""},
      {"one picked", OFN_EXPLORER, {"d.hfr"}, "", {"<folder>/d.hfr"}, "d.hfr"},
      {"typed, default extension", OFN_EXPLORER, {}, "\"d\" \"a.hfr\"", {"<folder>", "d.hfr", "a.hfr"}, ""},
      {"older form", 0, {"a.hfr", "d.hfr"}, "", {"<folder> a.hfr d.hfr"}, "\"a.hfr\" \"d.hfr\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_steps.clear();
    g_next = 0;
    // The first byte is 0 so that no name is preset. The rest is filled with 'x' so that a
    // terminator the dialog failed to write would show up as extra text instead of being hidden by
    // zeros.
    std::vector<char> file(26000, 'x');
    file[0] = 0;
    OPENFILENAMEA o = Ofn(file.data(), static_cast<DWORD>(file.size()),
                          c.flags | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    std::string shown;
    g_steps.push_back([&] {
      HWND dlg = DialogWith(edt1);
      ASSERT_TRUE(dlg);
      if (!c.picked.empty()) {
        PickFiles(dlg, c.picked);
        char buf[300] = {};
        GetDlgItemTextA(dlg, edt1, buf, sizeof buf);
        shown = buf;
      } else {
        SetDlgItemTextA(dlg, edt1, c.typed.c_str());
      }
      Click(dlg, IDOK);
    });
    Run();
    ASSERT_TRUE(GetOpenFileNameA(&o));
    std::vector<std::string> want;
    // The 8 characters of "<folder>" are swapped for the scratch path, which is known only at run
    // time.
    for (auto w : c.want) want.push_back(w.rfind("<folder>", 0) == 0 ? w.replace(0, 8, Folder()) : w);
    // The older form ends with one NUL, the other forms with an empty name.
    if (c.flags & OFN_EXPLORER) {
      EXPECT_EQ(Parts(file.data(), file.size()), want);
    } else {
      // Reads the buffer as one string, since this form joins the folder and names with spaces.
      EXPECT_EQ(std::vector<std::string>{file.data()}, want);
    }
    if (!c.picked.empty()) {
      EXPECT_EQ(shown, c.shown);
    }
    // Holds for every form: the byte after the folder is a '/', a NUL or a space, and the first
    // name follows it.
    EXPECT_EQ(o.nFileOffset, Folder().size() + 1);  // the first name
  }
}

TEST_F(Pickers, MultipleSelectionChecksEveryNameAndReportsAShortBuffer) {
  pel::testing::WriteFile(dir / "d.hfr", "[System]\n");
  // A missing name among several is refused; the dialog stays for another choice.
  char file[260] = "";
  OPENFILENAMEA o = Ofn(file, sizeof file, OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    TypeAndOpen(dlg, "\"a.hfr\" \"missing.hfr\"");
  });
  g_steps.push_back([] { AnswerMessage("missing.hfr", "missing"); });
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    ASSERT_TRUE(dlg);
    // A name in another folder has no place among several.
    TypeAndOpen(dlg, "\"a.hfr\" \"" + sub + "/c.hfr\"");
  });
  g_steps.push_back([&] {
    HWND box = DialogWith(0xFFFF);
    ASSERT_TRUE(box);
    // The wording of this message is not checked, only that a box came up.
    g_log.push_back("refused");
    Click(box, IDOK);
  });
  g_steps.push_back([&] { Click(DialogWith(edt1), IDCANCEL); });
  Run();
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"missing", "refused"}));

  // Too many names for the buffer: the caller is told and learns the size it needs.
  size_t need = Folder().size() + 1 + 6 + 6 + 1;
  // Exactly one byte too small, so a needed size that is off by one is caught as well.
  std::vector<char> small(need - 1, 0);
  OPENFILENAMEA t = Ofn(small.data(), static_cast<DWORD>(small.size()), OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);
  g_steps.clear();
  g_next = 0;
  g_steps.push_back([&] {
    HWND dlg = DialogWith(edt1);
    PickFiles(dlg, {"a.hfr", "d.hfr"});
    Click(dlg, IDOK);
  });
  Run();
  EXPECT_FALSE(GetOpenFileNameA(&t));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD got;
  memcpy(&got, small.data(), sizeof got);
  EXPECT_EQ(got, need);
}

// Callback for the folder picker; `data` is the lParam of the BROWSEINFOA. Once the picker is
// ready it asks for that folder, TRUE meaning that a path string is passed and not an item list,
// and it logs each change of selection.
int CALLBACK Started(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  if (msg == BFFM_SELCHANGED) {
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
    g_log.push_back(std::string("selchanged ") + path);
  }
  return 0;
}

// The tree copies the text into `buf`, bounded by cchTextMax; the zeroed buffer gives an empty
// string if nothing is copied.
std::string ItemText(HWND tree, HTREEITEM item) {
  char buf[MAX_PATH] = {};
  TVITEMA it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return buf;
}

// `how` picks the relation (child, next sibling, parent, caret, root) and nullptr marks the end of
// a chain. For the caret and the root `item` plays no part.
HTREEITEM Next(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// The texts of an item's children, the item opened first as a click on its button would.
std::vector<std::string> Children(HWND tree, HTREEITEM item) {
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  std::vector<std::string> out;
  for (HTREEITEM c = Next(tree, TVGN_CHILD, item); c; c = Next(tree, TVGN_NEXT, c)) out.push_back(ItemText(tree, c));
  return out;
}

TEST_F(Pickers, FolderPickerOpensTheTreeAtTheGivenFolderAndReturnsTheChosenOne) {
  std::string start = Folder();
  std::string last = start.substr(start.rfind('/') + 1);
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pszDisplayName = name;
  bi.lpszTitle = "情報ﾎﾞｯｸｽﾌｫﾙﾀﾞの参照";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = Started;
  // Only the pointer is kept, so `start` has to outlive both picker calls below.
  bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  g_steps.push_back([&] {
    // The tree's own id serves both to find the dialog and to reach the tree in it.
    HWND dlg = DialogWith(0x3741);
    ASSERT_TRUE(dlg);
    HWND tree = GetDlgItem(dlg, 0x3741);
    char shown[300];
    GetDlgItemTextA(dlg, 0x3742, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), start);
    HTREEITEM at = Next(tree, TVGN_CARET, nullptr);
    ASSERT_TRUE(at);
    EXPECT_EQ(ItemText(tree, at), last);
    // The tree reaches up to the top of the file system through every folder on the way.
    HTREEITEM top = at;
    int depth = 0;
    // `top` ends as the last item before the null parent, and `depth` counts the starting item
    // too.
    for (HTREEITEM p = at; p; p = Next(tree, TVGN_PARENT, p)) top = p, ++depth;
    EXPECT_EQ(ItemText(tree, top), "/");
    // "/tmp/x" has two slashes and three items on the way up: "x", "tmp" and "/".
    EXPECT_EQ(depth, static_cast<int>(std::count(start.begin(), start.end(), '/')) + 1);
    EXPECT_EQ(Children(tree, at), std::vector<std::string>{sub});  // folders only
    // Selecting through the message also reaches the callback, which adds the third log entry.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Next(tree, TVGN_CHILD, at)));
    GetDlgItemTextA(dlg, 0x3742, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), start + "/" + sub);
    Click(dlg, IDOK);
  });
  std::string path;
  LPITEMIDLIST list = PickFolder(&bi, &path);
  ASSERT_TRUE(list);
  EXPECT_EQ(path, start + "/" + sub);
  // The display name is the last part alone, not the path.
  EXPECT_EQ(std::string(name), sub);
  CoTaskMemFree(list);
  // The start, the given folder, the chosen one.
  ASSERT_EQ(g_log.size(), 3u);
  // Entry 0 is whatever the picker selected before the callback asked for `start`, so its path is
  // not compared.
  EXPECT_EQ(g_log[1], "selchanged " + start);
  EXPECT_EQ(g_log[2], "selchanged " + start + "/" + sub);

  g_steps.clear();
  g_next = 0;
  g_steps.push_back([&] { Click(DialogWith(0x3741), IDCANCEL); });
  Run();
  EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
}

TEST_F(Pickers, FolderPickerBelowARootOffersOnlyThatTree) {
  std::string root = Folder();
  LPITEMIDLIST rootList = ILCreateFromPathA(root.c_str());
  ASSERT_TRUE(rootList);
  // Resolves to the parent of the root folder, which lies outside the tree being offered.
  std::string outside = Folder() + "/..";
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pidlRoot = rootList;
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = Started;
  bi.lParam = reinterpret_cast<LPARAM>(outside.c_str());  // not in the tree: ignored
  g_steps.push_back([&] {
    HWND dlg = DialogWith(0x3741);
    ASSERT_TRUE(dlg);
    HWND tree = GetDlgItem(dlg, 0x3741);
    HTREEITEM at = Next(tree, TVGN_CARET, nullptr);
    EXPECT_EQ(at, Next(tree, TVGN_ROOT, nullptr));
    EXPECT_FALSE(Next(tree, TVGN_PARENT, at));
    EXPECT_EQ(ItemText(tree, at), root.substr(root.rfind('/') + 1));
    EXPECT_EQ(Children(tree, at), std::vector<std::string>{sub});
    // A folder found empty when opened no longer promises children.
    HTREEITEM child = Next(tree, TVGN_CHILD, at);
    // The subfolder holds only c.hfr, and files are not shown, so opening it yields nothing.
    EXPECT_TRUE(Children(tree, child).empty());
    TVITEMA it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = child;
    // A value that cannot be the answer, so the 0 checked below must have been written by the
    // tree.
    it.cChildren = 7;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(it.cChildren, 0);
    Click(dlg, IDOK);
  });
  std::string path;
  LPITEMIDLIST list = PickFolder(&bi, &path);
  ASSERT_TRUE(list);
  EXPECT_EQ(path, root);
  ILFree(list);
  // The root list belongs to the test and is freed only after the picker that refers to it has
  // returned.
  ILFree(rootList);
  // A single entry shows that the request for the outside folder changed no selection.
  EXPECT_EQ(g_log, std::vector<std::string>{"selchanged " + root});
}

}  // namespace
