// The utilities' dialogs, program starts and message pumping.
#include <string>

#include "com/owned.h"
#include "com/unknown.h"
#include "mailwire/dataope.h"
#include "mfc/afxfdlg.h"
#include "user/commdlg.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/shell.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/shellexec.h"
#include "win32/time.h"

namespace {

constexpr DWORD kOpenFlags =
    OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
// Pins the combined value, so adding or dropping a flag above breaks the build until this number
// is changed with it.
static_assert(kOpenFlags == 2103310, "open flags");
constexpr DWORD kNamesBuffer = 26000;

// The current folder, put back when the scope ends.
struct KeepCurrentFolder {
  char saved[MAX_PATH + 1] = {};
  KeepCurrentFolder() { GetCurrentDirectoryA(sizeof saved, saved); }
  ~KeepCurrentFolder() {
    if (saved[0]) SetCurrentDirectoryA(saved);
  }
};

HWND OwnerOf(CWnd* parent, CWnd* self) { return parent ? parent->GetSafeHwnd() : self->GetSafeHwnd(); }

}  // namespace

// Returns 1 on cancel as well; folder changes only when a folder was chosen and has a path.
BOOL CDataOpe::BrowseFolder(CString& folder, HWND owner) {
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.pszDisplayName = name;
  info.lpszTitle = "ﾌｫﾙﾀﾞを選んでください";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  // The shell leaves the item list to its caller, so an owner holds it and frees it with the COM
  // task allocator.
  pel::com::UniqueTaskMem<ITEMIDLIST> list(SHBrowseForFolderA(&info));
  if (list) {
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(list.get(), path)) folder = path;
  }
  return 1;
}

// folder and filterIndex carry the last choice into the next call: they seed the dialog and are
// rewritten after OK. On cancel path, folder and filterIndex keep their values.
int CDataOpe::OpenFileDialog(CString& path, const CString& title, CString& folder, const CString& filter,
                             int& filterIndex) {
  KeepCurrentFolder keep;
  CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags, filter, m_pParent);
  dialog.m_ofn.Flags &= ~static_cast<DWORD>(OFN_SHOWHELP);
  dialog.m_ofn.lpstrTitle = title;
  dialog.m_ofn.lpstrInitialDir = folder;
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  if (dialog.DoModal() != IDOK) return 0;
  path = dialog.GetPathName();
  GetFolder(path, folder);
  filterIndex = static_cast<int>(dialog.m_ofn.nFilterIndex);
  return 1;
}

int CDataOpe::OpenFilesDialog(CStringArray& paths, const CString& title, CString& folder, const CString& filter,
                              int& filterIndex) {
  KeepCurrentFolder keep;
  CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags | OFN_ALLOWMULTISELECT, filter, m_pParent);
  // Zero-filled, so the dialog opens with no preset name. It must live until GetDialogFiles has
  // run, because the path walk reads the names out of it.
  std::string names(kNamesBuffer, '\0');
  dialog.m_ofn.Flags &= ~static_cast<DWORD>(OFN_SHOWHELP);
  dialog.m_ofn.lpstrFile = names.data();
  dialog.m_ofn.nMaxFile = kNamesBuffer;
  dialog.m_ofn.lpstrTitle = title;
  dialog.m_ofn.lpstrInitialDir = folder;
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  if (dialog.DoModal() != IDOK) {
    // A plain cancel reports no extended error, so only an overfull names buffer brings up the
    // message.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
      ::MessageBoxA(OwnerOf(m_pParent, this), "選択したファイル数が多すぎます。", title, MB_OK);
    return 0;
  }
  if (!GetDialogFiles(&dialog, folder, paths)) return 0;
  filterIndex = static_cast<int>(dialog.m_ofn.nFilterIndex);
  return 1;
}

BOOL CDataOpe::GetDialogFiles(CWnd* dialog, CString& folder, CStringArray& paths) {
  CFileDialog* files = DYNAMIC_DOWNCAST(CFileDialog, dialog);
  if (!files) return 0;
  paths.RemoveAll();
  CString last;
  for (POSITION p = files->GetStartPosition(); p;) {
    last = files->GetNextPathName(p);
    paths.Add(last);
  }
  if (IsDirectory(last))
    folder = last;
  else
    GetFolder(last, folder);
  return 1;
}

BOOL CDataOpe::FindExecutable(CString& program, const CString& document) {
  std::optional<std::string> linux = pel::win32::fs::OutsidePath(document.str());
  // The test for a mapped path comes before *linux, which has no value otherwise. program is set
  // only when all the tests pass.
  if (document.IsEmpty() || !linux || !IsFile(document) || pel::win32::OpeningMayRun(*linux)) return 0;
  program = "xdg-open";
  return 1;
}

BOOL CDataOpe::ExecProgram(const CString& program, const CString& arguments) {
  // The name is quoted whole: one that holds a quote or a line break cannot be written so.
  bool startable = !program.IsEmpty() && program.FindOneOf("\"\r\n") < 0 && arguments.FindOneOf("\r\n") < 0;
  if (startable) {
    // With no separate application name, the quotes keep a space from ending the program name
    // early: C:\a b\x.exe with /q becomes "C:\a b\x.exe" /q.
    std::string line = "\"" + program.str() + "\"";
    if (!arguments.IsEmpty()) line += " " + arguments.str();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      pel::win32::ProcessHandles handles(info);  // the program is not waited for
      return 1;
    }
  }
  ::MessageBoxA(OwnerOf(m_pParent, this), "アプリケーションの起動に失敗しました", nullptr, MB_OK);
  return 0;
}

// FindExecutable serves as the gate here; the program name it gives goes unused. A refused
// document returns 0 without a message, a failed start shows one.
BOOL CDataOpe::ExecDocument(const CString& document) {
  CString program;
  if (!FindExecutable(program, document)) return 0;
  // The opener takes the document as one argument, whatever it holds.
  HINSTANCE r = ShellExecuteA(OwnerOf(m_pParent, this), "open", document, nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(r) > 32) return 1;
  ::MessageBoxA(OwnerOf(m_pParent, this), "アプリケーションの起動に失敗しました", nullptr, MB_OK);
  return 0;
}

// Empties the queue, then sleeps until new input or for the rest of the time: 400 ms into 1000,
// the wait is at most 600. Zero or less empties the queue once and returns.
void CDataOpe::WaitWithMessages(int milliseconds) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    ULONGLONG elapsed = GetTickCount64() - start;
    if (milliseconds <= 0 || elapsed >= static_cast<ULONGLONG>(milliseconds)) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds - elapsed), QS_ALLINPUT);
  }
}

// Never waits: an empty queue still uses up a turn, so count limits the tries, not the messages
// handled.
void CDataOpe::PumpMessages(int count) {
  for (int i = 0; i < count; ++i) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

namespace {
struct TopWindows {
  CDWordArray* handles;
  CStringArray* titles;
  CStringArray* classes;
};
}  // namespace

// The three arrays run in step: index i describes the same window in each. One second of message
// handling comes before they are cleared.
void CDataOpe::GetTopWindows(CDWordArray& handles, CStringArray& titles, CStringArray& classes) {
  WaitWithMessages(1000);
  handles.RemoveAll();
  titles.RemoveAll();
  classes.RemoveAll();
  TopWindows out{&handles, &titles, &classes};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* o = reinterpret_cast<TopWindows*>(data);
        // GetParent also returns the owner of a popup, so owned windows are passed over too.
        if (::GetParent(hwnd)) return TRUE;
        // A window with no title still adds an empty string, which keeps the arrays in step. A
        // class name has at most 256 characters, plus the terminator.
        char title[1024] = {}, name[257] = {};
        ::GetWindowTextA(hwnd, title, sizeof title);
        ::GetClassNameA(hwnd, name, sizeof name);
        o->handles->Add(static_cast<DWORD>(reinterpret_cast<uintptr_t>(hwnd)));
        o->titles->Add(title);
        o->classes->Add(name);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
}
