// gallery OUTDIR: opens every window it knows through the program's own commands and the layer's
// entry points, writes each as OUTDIR/NN-name.png and an OUTDIR/index.html showing them with what
// the look check found. Modal windows are dumped from a timer that runs inside their loops and
// then closed (Cancel, No or OK, whichever they have). Exit 0 when every window looked right, 1
// when one did not, 2 on bad arguments or an unwritable folder.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document.h"
#include "frame.h"
#include "gdi/gdi.h"
#include "user/commdlg.h"
#include "user/shell.h"
#include "view.h"
#include "win32/codepage.h"

namespace {

struct Shot {
  std::string file, title, faults;
};

std::string g_out;
std::vector<Shot> g_shots;
std::set<HWND> g_dumped;
HWND g_stepper = nullptr;

std::string Utf8(const std::string& cp932) { return pel::cp932::ToUtf8(cp932).value_or(cp932); }

std::string Html(const std::string& s) {
  std::string o;
  for (char c : s) o += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
  return o;
}

void Dump(HWND h, bool composite = false) {
  char title[256] = {};
  GetWindowTextA(h, title, sizeof title);
  char name[16];
  snprintf(name, sizeof name, "%02zu", g_shots.size() + 1);
  Shot s{std::string(name) + ".png", Utf8(title), pel::gdi::LookFaults(h)};
  const std::string path = g_out + "/" + s.file;
  if (!(composite ? pel::gdi::SaveCompositePng(h, path) : pel::gdi::SaveWindowPng(h, path))) s.faults += " (not written)";
  g_shots.push_back(s);
  g_dumped.insert(h);
}

// The newest visible dialog of this thread (message boxes and pickers are dialogs too).
HWND NewestDialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        if (std::string(cls) == "#32770" && IsWindowVisible(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
          *reinterpret_cast<HWND*>(p) = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void Close(HWND d) {
  for (int id : {IDCANCEL, IDNO, IDOK}) {
    if (HWND b = GetDlgItem(d, id)) {
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
      return;
    }
  }
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

LRESULT CALLBACK StepperProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  static int tries = 0;
  if (msg != WM_TIMER) return DefWindowProcA(h, msg, w, l);
  HWND d = NewestDialog();
  if (!d) return 0;
  if (!g_dumped.count(d)) {
    Dump(d);
    tries = 0;
  }
  Close(d);
  if (IsWindow(d) && IsWindowVisible(d) && ++tries > 50) EndDialog(d, IDCANCEL);  // one that will not close
  return 0;
}

void Drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: gallery OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  mkdir(g_out.c_str(), 0755);
  struct stat st{};
  if (stat(g_out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fprintf(stderr, "gallery: %s is not a folder\n", g_out.c_str());
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = StepperProc;
  wc.lpszClassName = "GalleryStepper";
  RegisterClassA(&wc);
  g_stepper = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetTimer(g_stepper, 1, 20, nullptr);

  // The manager: its frame and every dialog its commands open (a fresh state root has no box:
  // the commands that need one say so in a message box, which is dumped as well).
  static char line[8] = "";
  boxkeeper::CKVTLDBApp app;
  app.m_lpCmdLine = line;
  if (!app.InitApplication() || !app.InitInstance()) {
    fprintf(stderr, "gallery: the manager did not start\n");
    return 2;
  }
  auto* frame = DYNAMIC_DOWNCAST(boxkeeper::CMainFrame, app.m_pMainWnd);
  Drain();
  if (frame) {
    Dump(frame->m_hWnd);
    using namespace boxkeeper;
    for (UINT command : {kNewBox, kProperties, kSwitch, kScheduleList, kBrowsers, kMailPrograms, kLogDefinitions,
                         kInternetOptions, kOptions, kAbout, kAddExisting, kChangeCollection, kFromRegistration,
                         kImportRegistration, kExportRegistration}) {
      frame->SendMessage(WM_COMMAND, command, 0);
      Drain();
    }
  }
  // The layer's own dialogs.
  MessageBoxA(nullptr, "情報ボックスを削除しますか?\n削除した情報ボックスは元に戻せません。", "確認", MB_YESNO | MB_ICONQUESTION);
  MessageBoxA(nullptr, "指定されたフォルダは見つかりませんでした。フォルダの名前を確かめてからもう一度指定してください。",
              "警告", MB_OK | MB_ICONEXCLAMATION);
  MessageBoxA(nullptr, "データベースを作成できませんでした。", "エラー", MB_OK | MB_ICONHAND);
  MessageBoxA(nullptr, "更新が終わりました。", "情報", MB_OK | MB_ICONASTERISK);
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "テキスト (*.txt)\0*.txt\0すべて (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "ファイルを開く";
  GetOpenFileNameA(&ofn);
  ofn.lpstrTitle = "名前を付けて保存";
  GetSaveFileNameA(&ofn);
  BROWSEINFOA bi{};
  char folder[MAX_PATH] = {};
  bi.pszDisplayName = folder;
  bi.lpszTitle = "フォルダを選んでください";
  if (LPITEMIDLIST id = SHBrowseForFolderA(&bi)) ILFree(id);
  Drain();

  if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
  Drain();
  app.ExitInstance();
  KillTimer(g_stepper, 1);
  DestroyWindow(g_stepper);

  FILE* index = fopen((g_out + "/index.html").c_str(), "w");
  if (!index) {
    fprintf(stderr, "gallery: cannot write %s/index.html\n", g_out.c_str());
    return 2;
  }
  int bad = 0;
  fprintf(index, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Windows</title></head><body>\n");
  for (const Shot& s : g_shots) {
    bad += !s.faults.empty();
    fprintf(index, "<figure><img src=\"%s\" alt=\"%s\"><figcaption>%s%s%s</figcaption></figure>\n", s.file.c_str(),
            Html(s.title).c_str(), Html(s.title).c_str(), s.faults.empty() ? "" : " &mdash; ", Html(s.faults).c_str());
  }
  fprintf(index, "</body></html>\n");
  fclose(index);
  for (const Shot& s : g_shots)
    printf("%s %s%s%s\n", s.file.c_str(), s.title.c_str(), s.faults.empty() ? "" : ": ", s.faults.c_str());
  return bad ? 1 : 0;
}
