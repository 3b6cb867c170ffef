// The progress bar: a range, a position and a step, painted as a filled part of a sunken bar.
#include <algorithm>

#include "common.h"
#include "user/commctrl.h"

namespace {

struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_INVALID;
};

void Paint(HWND hwnd, Progress* p, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  int span = p->high - p->low;
  if (span <= 0) return;
  bool vertical = GetWindowLongA(hwnd, GWL_STYLE) & PBS_VERTICAL;
  long long done = static_cast<long long>(p->pos - p->low);
  RECT fill = r;
  if (vertical) fill.top = r.bottom - static_cast<LONG>(done * (r.bottom - r.top) / span);
  else fill.right = r.left + static_cast<LONG>(done * (r.right - r.left) / span);
  HBRUSH b = p->bar == CLR_INVALID ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p->bar);
  FillRect(dc, &fill, b);
  if (p->bar != CLR_INVALID) DeleteObject(b);
}

LRESULT SetPos(HWND hwnd, Progress* p, long long pos) {
  int old = p->pos;
  p->pos = static_cast<int>(std::clamp<long long>(pos, p->low, p->high));
  if (p->pos != old) InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Progress* p = pel::ctl::StateOf<Progress>(hwnd);
  if (!p && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      pel::ctl::Attach(hwnd, new Progress);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      pel::ctl::Detach<Progress>(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, p, dc); });
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELRESULT(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
      int low = msg == PBM_SETRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
      int high = msg == PBM_SETRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
      p->low = low, p->high = high;
      if (p->high < p->low) p->high = p->low;
      p->pos = std::clamp(p->pos, p->low, p->high);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* out = reinterpret_cast<PBRANGE*>(lParam)) out->iLow = p->low, out->iHigh = p->high;
      return wParam ? p->low : p->high;
    }
    case PBM_SETPOS:
      return SetPos(hwnd, p, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetPos(hwnd, p, static_cast<long long>(p->pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Stepping past the end starts again from the bottom.
      long long next = static_cast<long long>(p->pos) + p->step;
      if (next > p->high) next = p->low + (next - p->high);
      return SetPos(hwnd, p, next);
    }
    case PBM_GETPOS:
      return p->pos;
    case PBM_SETBARCOLOR: {
      COLORREF old = p->bar;
      p->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
void RegisterProgress() { RegisterControl(PROGRESS_CLASSA, ProgressProc, CS_HREDRAW | CS_VREDRAW); }
}  // namespace pel::ctl

void InitCommonControls() { pel::ctl::RegisterClasses(); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  pel::ctl::RegisterClasses();
  return TRUE;
}
