// The tooltip: a pop-up window that shows a tool's text once the pointer has rested on the tool
// for the initial delay. It learns of the pointer from mouse messages relayed to it
// (TTM_RELAYEVENT), or relays them itself for tools added with TTF_SUBCLASS.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "user/commctrl.h"

namespace {

constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;
constexpr char kTipOf[] = "PelToolTip";
constexpr char kTipProc[] = "PelToolTipProc";

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  bool callback = false;
  std::string text;
  LPARAM lParam = 0;
};

struct Tip {
  std::vector<Tool> tools;
  bool active = true, shown = false, blocked = false;
  int current = -1;
  POINT at{};  // where the pointer rests, in screen coordinates
  int initial = 500, autopop = 5000, reshow = 100;
  int maxWidth = -1;
  COLORREF bk = CLR_DEFAULT, fg = CLR_DEFAULT;
  std::string shownText;
  HFONT font = nullptr;
};

bool Same(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

int FindTool(Tip* t, const TOOLINFOA* ti) {
  if (!ti) return -1;
  for (size_t i = 0; i < t->tools.size(); ++i)
    if (Same(t->tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
  return -1;
}

// The size a caller gave: either this layer's whole record or the older one without lParam.
bool Sized(const TOOLINFOA* ti) { return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE; }

void Store(Tool* tool, const TOOLINFOA* ti, bool withText) {
  tool->flags = ti->uFlags;
  tool->hwnd = ti->hwnd;
  tool->id = ti->uId;
  tool->rect = ti->rect;
  tool->hinst = ti->hinst;
  if (ti->cbSize >= sizeof(TOOLINFOA)) tool->lParam = ti->lParam;
  if (!withText) return;
  tool->callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
  tool->text.clear();
  if (tool->callback || !ti->lpszText) return;
  if (reinterpret_cast<ULONG_PTR>(ti->lpszText) < 0x10000) {
    char buf[512];
    int n = LoadStringA(ti->hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti->lpszText)), buf, sizeof buf);
    tool->text.assign(buf, static_cast<size_t>(std::max(n, 0)));
  } else {
    tool->text = ti->lpszText;
  }
}

void Give(const Tool& tool, TOOLINFOA* ti, bool withText) {
  ti->uFlags = tool.flags;
  ti->hwnd = tool.hwnd;
  ti->uId = tool.id;
  ti->rect = tool.rect;
  ti->hinst = tool.hinst;
  if (ti->cbSize >= sizeof(TOOLINFOA)) ti->lParam = tool.lParam;
  if (!withText) return;
  if (tool.callback) {
    ti->lpszText = LPSTR_TEXTCALLBACKA;
  } else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKA) {
    // The caller's buffer holds the 80 characters a tool text may have.
    size_t n = std::min<size_t>(tool.text.size(), 79);
    memcpy(ti->lpszText, tool.text.data(), n);
    ti->lpszText[n] = 0;
  }
}

// The tool under `pt` (client coordinates of `hwnd`), or -1.
int HitTool(Tip* t, HWND hwnd, POINT pt) {
  for (size_t i = 0; i < t->tools.size(); ++i) {
    const Tool& tool = t->tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == hwnd) return static_cast<int>(i);
    } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, pt)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string TextFor(HWND tip, const Tool& tool) {
  if (!tool.callback) return tool.text;
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = tool.id;
  info.hdr.code = TTN_GETDISPINFOA;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  info.lpszText = info.szText;
  HWND to = tool.hwnd ? tool.hwnd : GetParent(tip);
  if (to) SendMessageA(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  if (!info.lpszText || info.lpszText == LPSTR_TEXTCALLBACKA) return std::string();
  if (reinterpret_cast<ULONG_PTR>(info.lpszText) < 0x10000) {
    char buf[512];
    int n = LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(std::max(n, 0)));
  }
  return info.lpszText;
}

void Notify(HWND tip, const Tool& tool, UINT code) {
  NMHDR h{tip, tool.id, code};
  HWND to = tool.hwnd ? tool.hwnd : GetParent(tip);
  if (to) SendMessageA(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&h));
}

void Pop(HWND hwnd, Tip* t) {
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  if (!t->shown) return;
  t->shown = false;
  ShowWindow(hwnd, SW_HIDE);
  if (t->current >= 0 && t->current < static_cast<int>(t->tools.size())) Notify(hwnd, t->tools[t->current], TTN_POP);
}

void Show(HWND hwnd, Tip* t, POINT at) {
  if (t->current < 0 || t->current >= static_cast<int>(t->tools.size()) || !t->active) return;
  const Tool tool = t->tools[t->current];
  t->shownText = TextFor(hwnd, tool);
  if (t->shownText.empty()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(t->font));
  RECT tr{0, 0, t->maxWidth > 0 ? t->maxWidth : 0x7FFF, 0};
  UINT fmt = DT_CALCRECT | DT_NOPREFIX | (t->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextA(dc, t->shownText.c_str(), -1, &tr, fmt);
  SelectObject(dc, old);
  DeleteDC(dc);
  int w = tr.right + 8, h = tr.bottom + 4;
  POINT pos{at.x, at.y + 20};
  if (tool.flags & TTF_CENTERTIP) {
    RECT tw;
    if (tool.flags & TTF_IDISHWND) GetWindowRect(reinterpret_cast<HWND>(tool.id), &tw);
    else tw = tool.rect, MapWindowPoints(tool.hwnd, nullptr, reinterpret_cast<POINT*>(&tw), 2);
    pos = {(tw.left + tw.right - w) / 2, tw.bottom + 2};
  }
  Notify(hwnd, tool, TTN_SHOW);
  SetWindowPos(hwnd, HWND_TOP, pos.x, pos.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  t->shown = true;
  if (t->autopop > 0) SetTimer(hwnd, kPopTimer, static_cast<UINT>(t->autopop), nullptr);
}

void Relay(HWND hwnd, Tip* t, const MSG* m) {
  if (!m) return;
  switch (m->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // A click hides the tip until the pointer moves to another tool.
      Pop(hwnd, t);
      t->blocked = true;
      return;
    case WM_MOUSEMOVE:
      break;
    default:
      return;
  }
  POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  int hit = HitTool(t, m->hwnd, pt);
  POINT screen = pt;
  ClientToScreen(m->hwnd, &screen);
  t->at = screen;
  if (hit == t->current) return;
  bool wasShown = t->shown;
  Pop(hwnd, t);
  t->current = hit;
  t->blocked = false;
  if (hit < 0 || !t->active) return;
  int delay = wasShown ? t->reshow : t->initial;
  if (delay <= 0) Show(hwnd, t, screen);
  else SetTimer(hwnd, kShowTimer, static_cast<UINT>(delay), nullptr);
}

LRESULT CALLBACK ToolWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kTipProc));
  HWND tip = static_cast<HWND>(GetPropA(hwnd, kTipOf));
  if (tip && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    MSG m{hwnd, msg, wParam, lParam, 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kTipOf);
    RemovePropA(hwnd, kTipProc);
    if (old) SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Subclass(HWND tip, HWND window) {
  if (!window || !IsWindow(window) || GetPropA(window, kTipProc)) return;
  SetPropA(window, kTipOf, tip);
  SetPropA(window, kTipProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, GWL_WNDPROC)));
  SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolWindowProc));
}

void Unsubclass(HWND tip, HWND window) {
  if (!window || !IsWindow(window) || GetPropA(window, kTipOf) != tip) return;
  SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(window, kTipProc)));
  RemovePropA(window, kTipOf);
  RemovePropA(window, kTipProc);
}

HWND SubclassTarget(const Tool& tool) { return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd; }

void Paint(HWND hwnd, Tip* t, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH bk = t->bk == CLR_DEFAULT ? GetSysColorBrush(COLOR_INFOBK) : CreateSolidBrush(t->bk);
  FillRect(dc, &r, bk);
  if (t->bk != CLR_DEFAULT) DeleteObject(bk);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(t->font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, t->fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fg);
  RECT tr{4, 2, r.right - 4, r.bottom - 2};
  DrawTextA(dc, t->shownText.c_str(), -1, &tr, DT_NOPREFIX | (t->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
}

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tip* t = pel::ctl::StateOf<Tip>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
  switch (msg) {
    case WM_NCCREATE:
      pel::ctl::Attach(hwnd, new Tip);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      for (auto& tool : t->tools)
        if (tool.flags & TTF_SUBCLASS) Unsubclass(hwnd, SubclassTarget(tool));
      pel::ctl::Detach<Tip>(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, t, dc); });
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_TIMER:
      if (wParam == kShowTimer) {
        KillTimer(hwnd, kShowTimer);
        if (!t->blocked) Show(hwnd, t, t->at);
      } else if (wParam == kPopTimer) {
        Pop(hwnd, t);
      }
      return 0;
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) Pop(hwnd, t);
      return 0;
    case TTM_SETDELAYTIME: {
      int ms = static_cast<short>(LOWORD(lParam));
      switch (wParam) {
        case TTDT_AUTOMATIC:
          if (ms < 0) ms = 500;
          t->initial = ms, t->autopop = ms * 10, t->reshow = ms / 5;
          break;
        case TTDT_INITIAL: t->initial = ms < 0 ? 500 : ms; break;
        case TTDT_AUTOPOP: t->autopop = ms < 0 ? 5000 : ms; break;
        case TTDT_RESHOW: t->reshow = ms < 0 ? 100 : ms; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wParam == TTDT_AUTOPOP ? t->autopop : wParam == TTDT_RESHOW ? t->reshow : t->initial;
    case TTM_ADDTOOLA: {
      if (!Sized(ti)) return FALSE;
      Tool tool;
      Store(&tool, ti, true);
      int at = FindTool(t, ti);
      if (at >= 0) t->tools[at] = tool;
      else t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) Subclass(hwnd, SubclassTarget(tool));
      return TRUE;
    }
    case TTM_DELTOOLA: {
      int at = Sized(ti) ? FindTool(t, ti) : -1;
      if (at < 0) return 0;
      if (at == t->current) Pop(hwnd, t), t->current = -1;
      else if (at < t->current) --t->current;
      if (t->tools[at].flags & TTF_SUBCLASS) Unsubclass(hwnd, SubclassTarget(t->tools[at]));
      t->tools.erase(t->tools.begin() + at);
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      int at = Sized(ti) ? FindTool(t, ti) : -1;
      if (at >= 0) t->tools[at].rect = ti->rect;
      return 0;
    }
    case TTM_RELAYEVENT:
      Relay(hwnd, t, reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_GETTOOLINFOA:
    case TTM_SETTOOLINFOA: {
      int at = Sized(ti) ? FindTool(t, ti) : -1;
      if (at < 0) return FALSE;
      if (msg == TTM_GETTOOLINFOA) Give(t->tools[at], ti, true);
      else Store(&t->tools[at], ti, true);
      return TRUE;
    }
    case TTM_GETTEXTA: {
      int at = Sized(ti) ? FindTool(t, ti) : -1;
      if (at < 0 || !ti->lpszText) return 0;
      std::string text = TextFor(hwnd, t->tools[at]);
      size_t n = std::min<size_t>(text.size(), 79);
      memcpy(ti->lpszText, text.data(), n);
      ti->lpszText[n] = 0;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      int at = Sized(ti) ? FindTool(t, ti) : -1;
      if (at < 0) return 0;
      Tool& tool = t->tools[at];
      tool.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
      tool.text = (tool.callback || !ti->lpszText) ? "" : ti->lpszText;
      if (at == t->current && t->shown) Show(hwnd, t, t->at);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(t->tools.size());
    case TTM_ENUMTOOLSA:
      if (wParam >= t->tools.size() || !Sized(ti)) return FALSE;
      Give(t->tools[wParam], ti, true);
      return TRUE;
    case TTM_GETCURRENTTOOLA:
      if (t->current < 0 || !t->shown) return FALSE;
      if (Sized(ti)) Give(t->tools[t->current], ti, true);
      return TRUE;
    case TTM_HITTESTA: {
      auto* h = reinterpret_cast<TTHITTESTINFOA*>(lParam);
      if (!h) return FALSE;
      int at = HitTool(t, h->hwnd, h->pt);
      if (at < 0) return FALSE;
      if (h->ti.cbSize >= TTTOOLINFOA_V1_SIZE) Give(t->tools[at], &h->ti, false);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT:
      return lParam ? reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<POINT*>(lParam))) : 0;
    case TTM_TRACKACTIVATE: {
      int at = wParam && Sized(ti) ? FindTool(t, ti) : -1;
      if (!wParam) {
        Pop(hwnd, t);
        return 0;
      }
      if (at >= 0) t->current = at, Show(hwnd, t, t->at);
      return 0;
    }
    case TTM_TRACKPOSITION:
      t->at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) - 20};
      if (t->shown) Show(hwnd, t, t->at);
      return 0;
    case TTM_SETTIPBKCOLOR:
      t->bk = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      t->fg = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return t->bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->bk;
    case TTM_GETTIPTEXTCOLOR:
      return t->fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fg;
    case TTM_SETMAXTIPWIDTH: {
      int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return t->maxWidth;
    case TTM_POP:
      Pop(hwnd, t);
      return 0;
    case TTM_UPDATE:
      if (t->shown) Show(hwnd, t, t->at);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
void RegisterToolTip() { RegisterControl(TOOLTIPS_CLASSA, TipProc, CS_SAVEBITS); }
}  // namespace pel::ctl
