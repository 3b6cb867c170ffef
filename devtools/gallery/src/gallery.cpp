// gallery OUTDIR: opens every window it knows through the programs' own commands and entry
// points and writes each as a PNG in OUTDIR with OUTDIR/index.html showing them all with what the
// look check found. The manager (with the layer's own dialogs), the wizard, the scheduler's
// notice and the builder's progress dialog each run in a process of their own ("gallery --part
// manager|wizard OUTDIR", "gallery-notice OUTDIR", "gallery-progress OUTDIR"): their resource
// tables share dialog numbers. Modal windows are dumped from a timer that runs inside their
// loops and then closed or stepped on. Exit 0 when every window looked right, 1 when one did
// not (or a part did not end well), 2 on bad arguments or an unwritable folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document.h"
#include "frame.h"
#include "shots.h"
#include "treescript.h"
#include "user/commctrl.h"
#include "user/commdlg.h"
#include "user/shell.h"
#include "view.h"
#include "boxlist.h"
#include "win32/library.h"
#include "win32/path.h"

namespace {

using gallery::Click;

std::string ProgramFolder() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// Runs one part as a child and waits for it; its exit code, or -1 when it did not end itself.
int RunPart(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A box of the manager's own, held in memory only (it is never saved): one source of each kind
// whose collection method has a dialog, so that the commands on a box and on a source open.
void AddGalleryBox(boxkeeper::CKVTLDBDoc& doc, boxkeeper::CKVTLDBView& view, std::vector<boxmodel::CBoxSource*>& rows) {
  using namespace boxkeeper;
  auto box = std::make_unique<CInfoBox>();
  box->id = 9001;
  box->SetNew("ギャラリー", "C:\\boxes", 1);
  box->record.Status = 3;  // built, a moment ago
  box->record.Create = static_cast<PlTime32>(time(nullptr));
  box->savedLanguage = 1;
  box->changes = 0;
  auto folder = std::make_unique<CBoxSource>();
  folder->kind = sourcepath::kKindFolder;
  folder->url = "file:///C:/gallery/";
  folder->name = "C:\\gallery";
  auto site = std::make_unique<CBoxSource>();
  site->kind = sourcepath::kKindWeb;
  site->name = "例のサイト";
  site->url = "http://www.example.com/";
  auto links = std::make_unique<CBoxSource>();
  links->kind = sourcepath::kKindWeb;
  links->webOptions.type = 2;
  links->name = "ブックマーク:仕事";
  links->url = "http://www.example.com/links/";
  CBoxSource* added[] = {box->AddSource(std::move(folder)), box->AddSource(std::move(site)),
                         box->AddSource(std::move(links))};
  CInfoBox* b = doc.AddBox(std::move(box));
  view.AddBoxRow(b->id, TRUE);
  view.RefreshLists(12);
  rows.assign(std::begin(added), std::end(added));
}

void SelectSourceRow(boxkeeper::CKVTLDBView& view, boxmodel::CBoxSource* source) {
  LVFINDINFOA find{LVFI_PARAM, nullptr, reinterpret_cast<LPARAM>(source), {}, 0};
  const int row = view.SourceList().FindItem(&find);
  if (row >= 0) view.SelectRow(view.SourceList(), row);
}

int ManagerPart() {
  // A dialog with a dialog behind one of its buttons: the first time on top the button is
  // pressed, the second time the dialog is closed.
  gallery::StartStepper([](HWND d, const std::string& title, int visit) {
    if (visit > 0) return gallery::Step::kClose;
    const std::string list = "ｽｹｼﾞｭｰﾙ処理の設定一覧";
    if (title.size() >= list.size() && title.compare(title.size() - list.size(), list.size(), list) == 0) {
      Click(d, 1003);  // add a schedule
      return gallery::Step::kActed;
    }
    return gallery::Step::kClose;
  });
  static char line[8] = "";
  boxkeeper::CKVTLDBApp app;
  app.m_lpCmdLine = line;
  if (!app.InitApplication() || !app.InitInstance()) {
    fprintf(stderr, "gallery: the manager did not start\n");
    return 2;
  }
  auto* frame = DYNAMIC_DOWNCAST(boxkeeper::CMainFrame, app.m_pMainWnd);
  gallery::Drain();
  if (frame) {
    using namespace boxkeeper;
    auto* doc = static_cast<CKVTLDBDoc*>(frame->GetActiveDocument());
    CKVTLDBView* view = frame->BoxView();
    view->KillTimer(kPollTimer);  // the poll would reload the boxes from the registry
    std::vector<CBoxSource*> sources;
    AddGalleryBox(*doc, *view, sources);
    gallery::Drain();
    gallery::Dump(frame->m_hWnd);
    for (UINT command : {kNewBox, kProperties, kSwitch, kScheduleList, kBrowsers, kMailPrograms, kLogDefinitions,
                         kInternetOptions, kOptions, kAbout, kAddExisting, kFromRegistration, kImportRegistration,
                         kExportRegistration}) {
      frame->SendMessage(WM_COMMAND, command, 0);
      gallery::Drain();
    }
    for (CBoxSource* s : sources) {
      SelectSourceRow(*view, s);
      frame->SendMessage(WM_COMMAND, kChangeCollection, 0);
      gallery::Drain();
    }
    // The exit would ask about a box never built, and the box is no one's.
    doc->views = nullptr;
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
  gallery::Drain();

  if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
  gallery::Drain();
  app.ExitInstance();
  gallery::StopStepper();
  return gallery::Finish() ? 0 : 2;
}

// The wizard as its host runs it: the library by name and its entry point, stepped through every
// page with a folder of files as the one item, and cancelled on the last page so that nothing is
// made.
int WizardPart() {
  const auto type = [](HWND page, int id, const char* text) {
    SetDlgItemTextA(page, id, text);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  };
  gallery::StartStepper([&](HWND page, const std::string& title, int visit) {
    auto is = [&](const char* t) { return title.find(t) != std::string::npos; };
    if (is("設定終了")) return gallery::Step::kClose;  // cancelled: nothing is made
    if (is("設定開始") && visit == 0) {
      SendDlgItemMessageA(page, 1005, BM_SETCHECK, BST_CHECKED, 0);
      Click(page, 1005);
      Click(page, 1001);
      return gallery::Step::kActed;
    }
    if (is("アイテムの選択(ファイル)")) {
      HWND tree = GetDlgItem(page, 1014);
      HTREEITEM item = nullptr;
      if (visit == 0) {
        if (!SendMessageA(tree, TVM_GETCOUNT, 0, 0)) return gallery::Step::kAgain;  // filled after it shows
        // The tree names the default C: by its Linux place.
        const std::string drive = pel::win32::ShownPath("C:\\");
        for (const std::string& name : {std::string("コンピュータ"), drive, std::string("gallery")}) {
          item = TreeChild(tree, item, name.c_str());
          if (!item) break;
          SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        }
        if (item) {
          SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
          SendMessageA(page, WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1015)));
          Click(page, 1082);  // the item's collection method
          return gallery::Step::kActed;
        }
      }
      if (!IsWindowEnabled(GetDlgItem(page, 1001))) return gallery::Step::kClose;
      Click(page, 1001);
      return gallery::Step::kActed;
    }
    if (is("の収集方法の変更")) {
      Click(page, IDOK);
      return gallery::Step::kActed;
    }
    if (is("情報ボックス名の設定") && visit == 0) {
      type(page, 1021, "ギャラリー");
      CheckRadioButton(page, 1024, 1025, 1024);
      Click(page, 1001);
      return gallery::Step::kActed;
    }
    if (is("対話作成") && visit == 0 && IsWindowEnabled(GetDlgItem(page, 1001))) {
      Click(page, 1001);
      return gallery::Step::kActed;
    }
    return gallery::Step::kClose;
  });
  HMODULE module = LoadLibraryA("boxguide.DLL");
  auto call = module ? reinterpret_cast<int32_t (*)()>(GetProcAddress(module, "CallExpressWizard")) : nullptr;
  if (!call) {
    fprintf(stderr, "gallery: cannot load the wizard's library boxguide.DLL\n");
    return 2;
  }
  call();
  gallery::Drain();
  gallery::StopStepper();
  return gallery::Finish() ? 0 : 2;
}

int Usage() {
  fprintf(stderr, "usage: gallery [--drive] OUTDIR\n       gallery --part manager|wizard OUTDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs("usage: gallery OUTDIR\n       gallery --part manager|wizard OUTDIR\n"
          "Dumps every window of the suite as a PNG in OUTDIR, with OUTDIR/index.html showing them; a\n"
          "window whose ground, frame or caption is not drawn is named there and makes the exit code 1.\n",
          stdout);
    return 0;
  }
  if (argc >= 2 && argv[1][0] == '-' && strcmp(argv[1], "--part") != 0) fprintf(stderr, "gallery: unknown option %s\n", argv[1]);
  if (argc == 4 && strcmp(argv[1], "--part") == 0) {
    const std::string part = argv[2], out = argv[3];
    if (part != "manager" && part != "wizard") return Usage();
    if (!gallery::Begin(out, part)) {
      fprintf(stderr, "gallery: %s is not a folder\n", out.c_str());
      return 2;
    }
    // The folder the parts' folder items name, made for the run and removed when it was ours (a
    // folder source is only changed while it exists).
    const bool made = CreateDirectoryA("C:\\gallery", nullptr);
    const int rc = part == "manager" ? ManagerPart() : WizardPart();
    if (made) RemoveDirectoryA("C:\\gallery");
    return rc;
  }
  // --drive: every window is also driven at the display (real X events) and the checks' table
  // is printed; exit 1 when a check found a fault.
  const bool drive = argc == 3 && strcmp(argv[1], "--drive") == 0;
  if (drive) {
    setenv("PEL_GALLERY_DRIVE", "1", 1);
    --argc, ++argv;
  }
  if (argc != 2 || argv[1][0] == '-') return Usage();
  const std::string out = argv[1];
  if (!gallery::Begin(out, "index")) {
    fprintf(stderr, "gallery: %s is not a folder\n", out.c_str());
    return 2;
  }
  const std::string bin = ProgramFolder();
  // The plug-ins the wizard's pages list, registered as the set-up does (again changes nothing).
  const std::string reg = std::string(PEL_SOURCE_ROOT) + "/scripts/register";
  if (access(reg.c_str(), X_OK) == 0 && RunPart({"/bin/sh", "-c", "\"$0\" \"$1\" >/dev/null", reg, bin}) != 0)
    fprintf(stderr, "gallery: %s did not register the programs\n", reg.c_str());
  const struct {
    std::string name;
    std::vector<std::string> argv;
  } parts[] = {
      {"manager", {bin + "/gallery", "--part", "manager", out}},
      {"wizard", {bin + "/gallery", "--part", "wizard", out}},
      {"notice", {bin + "/gallery-notice", out}},
      {"progress", {bin + "/gallery-progress", out}},
  };
  std::vector<gallery::Shot> shots;
  for (const auto& p : parts) {
    unlink((out + "/" + p.name + ".list").c_str());
    const int rc = RunPart(p.argv);
    std::vector<gallery::Shot> got = gallery::ReadList(out, p.name);
    if (rc != 0 || got.empty())
      shots.push_back({"", p.name, rc == 0 ? "took no picture" : "ended with code " + std::to_string(rc)});
    shots.insert(shots.end(), got.begin(), got.end());
  }
  const int bad = gallery::WriteIndex(out, shots);
  if (bad < 0) {
    fprintf(stderr, "gallery: cannot write %s/index.html\n", out.c_str());
    return 2;
  }
  for (const gallery::Shot& s : shots)
    printf("%s %s%s%s\n", s.file.c_str(), s.title.c_str(), s.faults.empty() ? "" : ": ", s.faults.c_str());
  if (drive) {
    // window, check, tried, faults: one line each, every part's.
    int faults = 0, rows = 0;
    for (const auto& p : parts)
      for (const std::string& row : gallery::ReadDriveRows(out, p.name)) {
        printf("drive\t%s\t%s\n", p.name.c_str(), row.c_str());
        ++rows;
        faults += row.size() < 2 || row.compare(row.size() - 2, 2, "\t-") != 0;
      }
    if (!rows || faults) return 1;
  }
  return bad ? 1 : 0;
}
