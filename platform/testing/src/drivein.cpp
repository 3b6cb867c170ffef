// pel_drivein.so: the display driver inside a program of the layer as it is shipped, loaded
// before it (LD_PRELOAD) by a display test (pel/driveprogram.h). A thread of its own waits for
// the program's windows and puts each one it shows through DriveWindow, as a person would meet
// them: every new top-level window with a caption, once (a sheet's page once each); a window
// that takes the place of one of the same owner (a wizard's next page) must come up where that
// one was. When no new window has come for a moment, the next step of PEL_DRIVE_STEPS is taken
// (a command sent to the window whose title holds the step's text and that has the command, to
// open what lies behind it or to move on); after the last one the rows go to PEL_DRIVE_OUT and every window is closed,
// so that the program ends as it does for a person.
//
// PEL_DRIVE_STEPS names a file of lines "TITLE<tab>ID" (UTF-8): WM_COMMAND ID (BN_CLICKED from
// the control of that id, a menu's command when there is none) posted to the window; a check box,
// radio button or list (its first row) is clicked by the pointer instead; TITLE may
// also be the tab of a sheet's page, which is then shown by a click on its tab first, and the
// command goes to the page.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pel/screendriver.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/system.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace {

using pel::testing::DriveRow;

struct Step {
  std::string title;  // UTF-8
  int id = 0;
};

std::string Title(HWND h) {
  char text[512] = {};
  GetWindowTextA(h, text, sizeof text);
  return pel::cp932::ToUtf8(text).value_or(text);
}

bool IsDialog(HWND h) {
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  return std::string(cls) == "#32770";
}

// A window a person meets: a visible, enabled top-level window with a caption, on the screen
// (a wizard's sheet, kept out of sight, is none).
bool Meets(HWND h) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  if (!IsWindowVisible(h) || !IsWindowEnabled(h) || (style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION)
    return false;
  RECT r{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, on;
  GetWindowRect(h, &r);
  return r.right - r.left > 8 && r.bottom - r.top > 8 && IntersectRect(&on, &r, &screen);
}

// The program's windows a person meets, newest first.
std::vector<HWND> Windows() {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        if (Meets(h)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// What is driven of a window: the page a sheet shows, else the window. A sheet closed and not yet
// gone shows no page: it is the sheet itself, driven already with its pages (Drive), and no new
// window a person meets.
HWND Key(HWND h) {
  HWND page = reinterpret_cast<HWND>(SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? page : h;
}

std::vector<Step> ReadSteps() {
  std::vector<Step> steps;
  const char* file = getenv("PEL_DRIVE_STEPS");
  if (!file || !*file) return steps;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.rfind('\t');
    if (line.empty() || tab == std::string::npos) continue;
    steps.push_back({line.substr(0, tab), atoi(line.c_str() + tab + 1)});
  }
  return steps;
}

bool MenuHolds(HMENU menu, int id) {
  const int n = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (MenuHolds(sub, id)) return true;
    } else if (static_cast<int>(GetMenuItemID(menu, i)) == id) {
      return true;
    }
  }
  return false;
}

std::string ClassOf(HWND h) {
  char cls[64] = {};
  GetClassNameA(h, cls, sizeof cls);
  return cls;
}

// The shown control of the id in the window, its own or deeper (a list in a frame's view).
HWND ControlOf(HWND h, int id) {
  if (HWND c = GetDlgItem(h, id)) return c;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && !(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && ClassOf(c) != "#32770")
      if (HWND deeper = ControlOf(c, id); deeper && IsWindowVisible(deeper)) return deeper;
  return nullptr;
}

// Whether a person can give the command in the window: an item of its menu, or an enabled
// control of its id (one it draws itself included).
bool Commands(HWND h, int id) {
  if (MenuHolds(GetMenu(h), id)) return true;
  HWND control = ControlOf(h, id);
  return control ? IsWindowEnabled(control) != FALSE : pel::testing::HasWindowlessItem(h, id);
}

// Where a person clicks to give a control's command that no posted command can give: a check
// box or radio button at its centre, a list at its first row. None for others (push buttons,
// menus: their command is posted).
bool PointAt(HWND c, POINT* p) {
  const std::string cls = ClassOf(c);
  RECT r{};
  if (cls == WC_BUTTONA) {
    const DWORD type = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)) & BS_TYPEMASK;
    if (type != BS_CHECKBOX && type != BS_AUTOCHECKBOX && type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON &&
        type != BS_3STATE && type != BS_AUTO3STATE)
      return false;
    GetClientRect(c, &r);
  } else if (cls == WC_LISTVIEWA) {
    r.left = LVIR_BOUNDS;
    if (!SendMessageA(c, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return false;
  } else if (cls == WC_LISTBOXA) {
    if (SendMessageA(c, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)) == LB_ERR) return false;
  } else {
    return false;
  }
  *p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(c, p);
  return true;
}

// Where a step's command goes: a window, or a page of a tabbed sheet (its index on the tab).
struct Target {
  HWND window = nullptr;
  HWND sheet = nullptr;
  int page = -1;
};

HWND TabOf(HWND sheet) {
  for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) == WC_TABCONTROLA && IsWindowVisible(c)) return c;
  return nullptr;
}

std::string TabText(HWND tab, int i) {
  char text[256] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  return pel::cp932::ToUtf8(text).value_or(text);
}

// The window whose title holds `text` and that has the command `id`, or the page of a tabbed sheet whose tab reads `text` and that has the
// control, waited for a little. A window of the same title without the command (a question
// titled with the program's name, over the frame) does not take it.
Target Titled(const std::string& text, int id) {
  for (int i = 0; i < 300; ++i) {
    for (HWND h : Windows()) {
      if (Title(h).find(text) != std::string::npos && Commands(h, id)) return {h};
      HWND tab = TabOf(h);
      if (!tab || GetDlgItem(h, ID_PSNEXT)) continue;
      for (int n = 0; n < 64; ++n) {
        HWND page = reinterpret_cast<HWND>(SendMessageA(h, PSM_INDEXTOHWND, static_cast<WPARAM>(n), 0));
        if (!page) break;
        if (TabText(tab, n).find(text) != std::string::npos && GetDlgItem(page, id) && IsWindowEnabled(GetDlgItem(page, id)))
          return {page, h, n};
      }
    }
    Sleep(10);
  }
  return {};
}

// Closes what a person would close, newest first: a dialog by its No, Cancel or OK (a question
// at the end is not to keep anything), any other window by the system menu's Close. Each is
// tried once: a window that stays (its program ignores the close while a dialog runs) is passed.
void CloseAll() {
  std::set<HWND> tried;
  for (;;) {
    // A window closed may give way to another a moment later (the frame shown once the question
    // at start is answered).
    HWND h = nullptr;
    for (int i = 0; i < 100 && !h; ++i) {
      for (HWND w : Windows())
        if (!tried.count(w)) {
          h = w;
          break;
        }
      if (!h) Sleep(10);
    }
    if (!h) return;
    tried.insert(h);
    if (IsDialog(h)) {
      int id = IDCANCEL;
      for (int each : {IDNO, IDCANCEL, IDOK})
        if (GetDlgItem(h, each)) {
          id = each;
          break;
        }
      PostMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, id)));
    } else {
      PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    for (int i = 0; i < 200 && IsWindow(h) && Meets(h); ++i) Sleep(10);
  }
}

class Driver {
 public:
  void Run() {
    // The program's first window, given its time to come up on a loaded machine.
    for (int i = 0; i < 6000 && Windows().empty(); ++i) Sleep(10);
    std::vector<Step> steps = ReadSteps();
    size_t next = 0;
    for (;;) {
      if (DriveNew()) continue;
      if (next == steps.size()) break;
      const Step& s = steps[next++];
      const Target t = Titled(s.title, s.id);
      if (!t.window) {
        std::string shown;
        for (HWND w : Windows()) shown += (shown.empty() ? "" : ", ") + TitleCp932(w);
        rows_.push_back({pel::cp932::FromUtf8(s.title).value_or(s.title), "step", 1,
                         {"no window titled \"" + pel::cp932::FromUtf8(s.title).value_or(s.title) +
                          "\" has the command " + std::to_string(s.id) + " (shown: " + shown + ")"}});
        continue;
      }
      if (t.sheet && !ShowPage(t)) {
        rows_.push_back({TitleCp932(t.sheet), "step", 1,
                         {"a click on the tab \"" + pel::cp932::FromUtf8(s.title).value_or(s.title) +
                          "\" did not show its page"}});
        continue;
      }
      HWND control = MenuHolds(GetMenu(t.window), s.id) ? nullptr : ControlOf(t.window, s.id);
      POINT at{};
      if (control && PointAt(control, &at)) {
        x_.Click(at);
        continue;
      }
      PostMessageA(t.window, WM_COMMAND, MAKEWPARAM(s.id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    }
    Write();
  }

 private:
  struct Last {
    HWND window = nullptr;
    RECT placed{}, rect{};
  };

  // Drives the newest window not driven yet, once one has come within a moment; false when none
  // came.
  bool DriveNew() {
    for (int i = 0; i < 80; ++i) {
      for (HWND h : Windows()) {
        if (driven_.count(Key(h))) continue;
        Drive(h);
        return true;
      }
      Sleep(10);
    }
    return false;
  }

  void Drive(HWND d) {
    driven_.insert(Key(d));
    driven_.insert(d);
    const HWND owner = GetWindow(d, GW_OWNER);
    const Last last = owner ? last_[owner] : Last{};
    if (last.window && last.window != d && !IsWindowVisible(owner) && !IsWindow(last.window)) {
      DriveRow row{TitleCp932(d), "creep", 1, {}};
      RECT placed = Placed(d), rect{};
      GetWindowRect(d, &rect);
      auto at = [](const RECT& r) { return std::to_string(r.left) + "," + std::to_string(r.top); };
      if (placed.left != last.placed.left || placed.top != last.placed.top)
        row.faults.push_back("the page came up at " + at(placed) + " on the display, the last one was at " +
                             at(last.placed));
      if (rect.left != last.rect.left || rect.top != last.rect.top)
        row.faults.push_back("the page is at " + at(rect) + ", the last one was at " + at(last.rect));
      rows_.push_back(row);
    }
    const DWORD start = GetTickCount();
    std::vector<DriveRow> rows = pel::testing::DriveWindow(d);
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    // A tabbed sheet has been driven page by page: the page it shows now is no new one.
    if (IsWindow(d) && !GetDlgItem(d, ID_PSNEXT))
      for (int i = 0; i < 64; ++i) {
        HWND page = reinterpret_cast<HWND>(SendMessageA(d, PSM_INDEXTOHWND, static_cast<WPARAM>(i), 0));
        if (!page) break;
        driven_.insert(page);
      }
    fprintf(stderr, "drivein: drove %s in %lu ms\n", Title(d).c_str(), static_cast<unsigned long>(GetTickCount() - start));
    if (owner && IsWindow(d)) {
      Last& now = last_[owner];
      now.window = d;
      now.placed = Placed(d);
      GetWindowRect(d, &now.rect);
    }
  }

  // The page brought up as a person does, by a click on its tab.
  bool ShowPage(const Target& t) {
    auto shown = [&] { return reinterpret_cast<HWND>(SendMessageA(t.sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == t.window; };
    if (shown()) return true;
    HWND tab = TabOf(t.sheet);
    RECT r{};
    SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(t.page), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &p);
    x_.Click(p);
    for (int i = 0; i < 200 && !shown(); ++i) Sleep(10);
    return shown();
  }

  RECT Placed(HWND d) {
    for (int i = 0; i < 300 && !pel::user::DisplayWindowOf(d); ++i) Sleep(10);
    pel::user::DisplaySync();
    return x_.Placed(d);
  }

  static std::string TitleCp932(HWND h) {
    char text[512] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
  }

  // Written whole under another name and moved into place: the test reads it once it is there.
  void Write() {
    const char* out = getenv("PEL_DRIVE_OUT");
    const std::string part = std::string(out) + ".part";
    {
      std::ofstream f(part, std::ios::trunc);
      f << pel::testing::FormatRows(rows_);
    }
    rename(part.c_str(), out);
  }

  pel::testing::ScreenDriver x_;
  std::set<HWND> driven_;
  std::map<HWND, Last> last_;
  std::vector<DriveRow> rows_;
};

void Serve() {
  {
    Driver driver;
    driver.Run();
  }
  // The last thing this thread does: the program ends while nothing here runs any more.
  CloseAll();
}

__attribute__((constructor)) void Start() {
  if (!getenv("PEL_DRIVE_OUT")) return;
  // The programs this one starts are not driven: they run as they would.
  const char* preload = getenv("LD_PRELOAD");
  if (preload && strstr(preload, "pel_drivein")) unsetenv("LD_PRELOAD");
  std::thread(Serve).detach();
}

}  // namespace
