#include "shots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "gdi/gdi.h"
#include "pel/screendriver.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "win32/system.h"
#include "win32/time.h"
#include "win32/thread.h"

namespace gallery {
namespace {

std::string g_out, g_part;
std::vector<Shot> g_shots;
std::set<HWND> g_dumped;
Act g_act;
HWND g_stepper = nullptr;

std::string Title(HWND h);

// Driving: one window at a time, on a thread of its own while this one serves the window.
bool g_driving = false, g_inStepper = false;
std::set<HWND> g_driven;  // windows and wizard pages driven
std::vector<pel::testing::DriveRow> g_rows;
std::unique_ptr<std::thread> g_driver;
std::atomic<bool> g_driveDone{false};

// What is driven of a dialog: the page a sheet shows, else the dialog itself.
HWND DriveKey(HWND d) {
  HWND page = reinterpret_cast<HWND>(SendMessageA(d, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? page : d;
}

// The last window driven, its owner and where it was: a wizard's next page (another dialog of
// the same owner, shown when the last one went) must come up where the last one was.
struct Last {
  HWND window = nullptr;
  RECT placed{}, rect{};
};
std::map<HWND, Last> g_last;  // by owner: the pages of a wizard share a hidden one

RECT PlacedOf(pel::testing::ScreenDriver& x, HWND d) {
  for (int i = 0; i < 300 && !pel::user::DisplayWindowOf(d); ++i) Sleep(10);
  pel::user::DisplaySync();
  return x.Placed(d);
}

// PEL_GALLERY_DRIVE_ONLY=<text>: only windows whose title holds the text (UTF-8) are driven.
bool Wanted(HWND d) {
  const char* only = getenv("PEL_GALLERY_DRIVE_ONLY");
  if (!only || !*only) return true;
  return pel::cp932::ToUtf8(Title(d)).value_or("").find(only) != std::string::npos;
}

void StartDrive(HWND d) {
  if (!Wanted(d)) {
    g_driven.insert(DriveKey(d));
    g_driven.insert(d);
    g_driveDone = true;
    return;
  }
  g_driven.insert(DriveKey(d));
  g_driven.insert(d);
  g_driveDone = false;
  const HWND owner = GetWindow(d, GW_OWNER);
  Last last = owner ? g_last[owner] : Last{};
  const DWORD caller = GetCurrentThreadId();
  g_driver = std::make_unique<std::thread>([d, last, owner, caller] {
    pel::testing::ScreenDriver x;
    if (last.window && last.window != d && owner && !IsWindowVisible(owner) && !IsWindow(last.window)) {
      pel::testing::DriveRow row{Title(d), "creep", 1, {}};
      RECT placed = PlacedOf(x, d), rect{};
      GetWindowRect(d, &rect);
      auto at = [](const RECT& r) { return std::to_string(r.left) + "," + std::to_string(r.top); };
      if (placed.left != last.placed.left || placed.top != last.placed.top)
        row.faults.push_back("the page came up at " + at(placed) + " on the display, the last one was at " + at(last.placed));
      if (rect.left != last.rect.left || rect.top != last.rect.top)
        row.faults.push_back("the page is at " + at(rect) + ", the last one was at " + at(last.rect));
      g_rows.push_back(row);
    }
    const DWORD start = GetTickCount();
    std::vector<pel::testing::DriveRow> rows = pel::testing::DriveWindow(d);
    g_rows.insert(g_rows.end(), rows.begin(), rows.end());
    fprintf(stderr, "gallery: drove %s in %lu ms\n", pel::cp932::ToUtf8(Title(d)).value_or("?").c_str(),
            static_cast<unsigned long>(GetTickCount() - start));
    if (owner) {
      Last& now = g_last[owner];
      now.window = d;
      now.placed = PlacedOf(x, d);
      GetWindowRect(d, &now.rect);
    }
    g_driveDone = true;
    // The thread serving the drive looks again (the window may be another thread's).
    PostThreadMessageA(caller, WM_NULL, 0, 0);
  });
}

// True while a drive is under way; a finished one is joined.
bool Driving() {
  if (!g_driver) return false;
  if (!g_driveDone) return true;
  g_driver->join();
  g_driver.reset();
  return false;
}

// A window no modal loop serves: served here as the program's own loop would, until driven.
void DriveHere(HWND h) {
  StartDrive(h);
  const bool dialog = [&] {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    return std::string(cls) == "#32770";
  }();
  MSG m;
  while (Driving() && GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (dialog && IsWindow(h) && IsDialogMessageA(h, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::string Utf8(const std::string& cp932) { return pel::cp932::ToUtf8(cp932).value_or(cp932); }

std::string Html(const std::string& s) {
  std::string o;
  for (char c : s) o += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
  return o;
}

// A list line holds three fields split by tabs: none of them may hold a tab or a line end.
std::string Field(std::string s) {
  for (char& c : s) c = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  return s;
}

std::string Title(HWND h) {
  char title[256] = {};
  GetWindowTextA(h, title, sizeof title);
  return title;
}

LRESULT StepperTick(HWND h, UINT msg, WPARAM w, LPARAM l);

LRESULT CALLBACK StepperProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  g_inStepper = true;
  LRESULT r = StepperTick(h, msg, w, l);
  g_inStepper = false;
  return r;
}

LRESULT StepperTick(HWND h, UINT msg, WPARAM w, LPARAM l) {
  static int idle = 0, visit = 0;
  static Step last_step = Step::kActed;
  static HWND last = nullptr;
  static std::map<HWND, int> visits;
  if (msg != WM_TIMER) return DefWindowProcA(h, msg, w, l);
  if (Driving()) return 0;  // the window is the driver's until it is done
  HWND d = NewestDialog();
  if (!d) return 0;
  if (g_driving && !g_driven.count(DriveKey(d))) {
    if (!Dumped(d)) Dump(d);
    StartDrive(d);
    idle = 0;
    return 0;
  }
  if (d == last) {
    // The same dialog on top since the last step: an action still under way, or one that
    // did not take; in the end it is closed.
    if (++idle == 50) {
      Close(d);
    } else if (idle > 150 && IsWindow(d)) {
      EndDialog(d, IDCANCEL);
    } else if (last_step == Step::kAgain) {
      last_step = g_act(d, Title(d), visit);
      if (last_step == Step::kClose) Close(d);
    }
    return 0;
  }
  last = d;
  idle = 0;
  visit = visits[d]++;
  if (visit == 0 && !Dumped(d)) Dump(d);
  last_step = g_act ? g_act(d, Title(d), visit) : Step::kClose;
  if (last_step == Step::kClose) Close(d);
  return 0;
}

}  // namespace

bool Begin(const std::string& outdir, const std::string& part) {
  g_out = outdir;
  g_part = part;
  if (const char* drive = getenv("PEL_GALLERY_DRIVE"); drive && strcmp(drive, "1") == 0) StartDriving();
  mkdir(g_out.c_str(), 0755);
  struct stat st{};
  return stat(g_out.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(g_out.c_str(), W_OK) == 0;
}

void Dump(HWND h, bool composite) {
  char name[16];
  snprintf(name, sizeof name, "%02zu", g_shots.size() + 1);
  Shot s{g_part + name + ".png", Utf8(Title(h)), pel::gdi::LookFaults(h)};
  const std::string path = g_out + "/" + s.file;
  if (!(composite ? pel::gdi::SaveCompositePng(h, path) : pel::gdi::SaveWindowPng(h, path)))
    s.faults += " (not written)";
  g_shots.push_back(s);
  g_dumped.insert(h);
  if (g_driving && !g_inStepper && !g_driven.count(h)) DriveHere(h);
}

bool Dumped(HWND h) { return g_dumped.count(h) != 0; }

void StartDriving() { g_driving = true; }

std::vector<std::string> ReadDriveRows(const std::string& outdir, const std::string& part) {
  std::vector<std::string> rows;
  std::ifstream in(outdir + "/" + part + ".drive");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) rows.push_back(line);
  return rows;
}

bool Finish() {
  while (Driving()) Sleep(10);
  if (g_driving) {
    std::ofstream drive(g_out + "/" + g_part + ".drive", std::ios::trunc);
    drive << pel::testing::FormatRows(g_rows);
    if (drive.fail()) return false;
  }
  std::ofstream list(g_out + "/" + g_part + ".list", std::ios::trunc);
  for (const Shot& s : g_shots) list << Field(s.file) << '\t' << Field(s.title) << '\t' << Field(s.faults) << '\n';
  list.close();
  return !list.fail();
}

std::vector<Shot> ReadList(const std::string& outdir, const std::string& part) {
  std::vector<Shot> shots;
  std::ifstream list(outdir + "/" + part + ".list");
  for (std::string line; std::getline(list, line);) {
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    shots.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return shots;
}

int WriteIndex(const std::string& outdir, const std::vector<Shot>& shots) {
  FILE* index = fopen((outdir + "/index.html").c_str(), "w");
  if (!index) return -1;
  int bad = 0;
  fprintf(index, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Windows</title></head><body>\n");
  for (const Shot& s : shots) {
    bad += !s.faults.empty();
    const std::string image = s.file.empty() ? "" : "<img src=\"" + Html(s.file) + "\" alt=\"" + Html(s.title) + "\">";
    fprintf(index, "<figure>%s<figcaption>%s%s%s</figcaption></figure>\n", image.c_str(), Html(s.title).c_str(),
            s.faults.empty() ? "" : " &mdash; ", Html(s.faults).c_str());
  }
  fprintf(index, "</body></html>\n");
  return fclose(index) == 0 ? bad : -1;
}

HWND NewestDialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        RECT r{};
        GetWindowRect(h, &r);
        // A host that only carries dialogs of its own (the wizard's sheet) has nothing to show;
        // the owner of a modal dialog is disabled while that dialog is up.
        if (std::string(cls) == "#32770" && IsWindowVisible(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) &&
            r.right - r.left > 8 && r.bottom - r.top > 8 && GetWindow(h, GW_CHILD) && IsWindowEnabled(h)) {
          *reinterpret_cast<HWND*>(p) = h;
          return FALSE;  // the layer lists the newest first
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void Click(HWND d, int id) {
  PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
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

void Drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void StartStepper(Act act) {
  g_act = std::move(act);
  if (!g_stepper) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = StepperProc;
    wc.lpszClassName = "GalleryStepper";
    RegisterClassA(&wc);
    g_stepper = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  SetTimer(g_stepper, 1, 20, nullptr);
}

void StopStepper() {
  if (!g_stepper) return;
  KillTimer(g_stepper, 1);
  DestroyWindow(g_stepper);
  g_stepper = nullptr;
}

}  // namespace gallery
