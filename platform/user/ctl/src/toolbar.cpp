// The toolbar: a row of picture buttons and separators. A click on an enabled button sends
// WM_COMMAND with its command id to the parent (check buttons flip first; a check group
// keeps one down). With TBSTYLE_TOOLTIPS it keeps a tooltip whose texts the parent gives
// through TTN_GETDISPINFO, keyed by the command id. With CCS_VERT the buttons make a column.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "user/commctrl.h"

namespace {

constexpr int kSeparator = 8;

struct Button {
  TBBUTTON b{};
  std::string text;
};

struct Bar {
  std::vector<Button> buttons;
  HIMAGELIST images = nullptr;
  bool ownImages = false;
  int bitmapW = 16, bitmapH = 15, buttonW = 23, buttonH = 22;
  int pressed = -1;  // index held down by the mouse
  HWND tips = nullptr;
  HFONT font = nullptr;
  bool vertical = false;
};

DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }

std::vector<RECT> Layout(Bar* t) {
  std::vector<RECT> out;
  int x = 0, y = 2;
  for (auto& b : t->buttons) {
    if (b.b.fsState & TBSTATE_HIDDEN) {
      out.push_back(t->vertical ? RECT{2, y, 2 + t->buttonW, y} : RECT{x, 2, x, 2 + t->buttonH});
      continue;
    }
    int w = (b.b.fsStyle & TBSTYLE_SEP) ? (b.b.iBitmap > 0 ? b.b.iBitmap : kSeparator) : t->buttonW;
    if (t->vertical) {
      // A separator is a gap between rows.
      int h = (b.b.fsStyle & TBSTYLE_SEP) ? w : t->buttonH;
      out.push_back(RECT{2, y, 2 + t->buttonW, y + h});
      y += h;
      continue;
    }
    out.push_back(RECT{x, 2, x + w, 2 + t->buttonH});
    x += w;
  }
  return out;
}

int IndexOf(Bar* t, WPARAM cmd) {
  for (size_t i = 0; i < t->buttons.size(); ++i)
    if (!(t->buttons[i].b.fsStyle & TBSTYLE_SEP) && t->buttons[i].b.idCommand == static_cast<int>(cmd)) return static_cast<int>(i);
  return -1;
}

void SyncTips(HWND hwnd, Bar* t) {
  if (!t->tips) return;
  auto rects = Layout(t);
  while (SendMessageA(t->tips, TTM_GETTOOLCOUNT, 0, 0) > 0) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    SendMessageA(t->tips, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageA(t->tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  for (size_t i = 0; i < t->buttons.size(); ++i) {
    if (t->buttons[i].b.fsStyle & TBSTYLE_SEP) continue;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    ti.uId = static_cast<UINT_PTR>(t->buttons[i].b.idCommand);
    ti.rect = rects[i];
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(t->tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void Changed(HWND hwnd, Bar* t) {
  SyncTips(hwnd, t);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, Bar* t, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (!(Style(hwnd) & CCS_NODIVIDER)) {
    RECT line{0, 0, r.right, 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
  }
  auto rects = Layout(t);
  bool flat = Style(hwnd) & TBSTYLE_FLAT;
  for (size_t i = 0; i < t->buttons.size(); ++i) {
    const TBBUTTON& b = t->buttons[i].b;
    RECT br = rects[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    if (b.fsStyle & TBSTYLE_SEP) {
      RECT sep{(br.left + br.right) / 2 - 1, br.top + 2, (br.left + br.right) / 2 + 1, br.bottom - 2};
      DrawEdge(dc, &sep, EDGE_ETCHED, BF_LEFT);
      continue;
    }
    bool down = (b.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) || static_cast<int>(i) == t->pressed;
    if (down) DrawEdge(dc, &br, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!flat) DrawEdge(dc, &br, EDGE_RAISED, BF_RECT);
    if (t->images && b.iBitmap >= 0) {
      int x = br.left + (br.right - br.left - t->bitmapW) / 2 + (down ? 1 : 0);
      int y = br.top + (br.bottom - br.top - t->bitmapH) / 2 + (down ? 1 : 0);
      bool enabled = (b.fsState & TBSTATE_ENABLED) && IsWindowEnabled(hwnd);
      // A disabled picture is drawn faded into the face colour.
      ImageList_DrawEx(t->images, b.iBitmap, dc, x, y, 0, 0, CLR_NONE, enabled ? CLR_DEFAULT : GetSysColor(COLOR_BTNFACE),
                       ILD_TRANSPARENT | (enabled ? 0 : ILD_BLEND50));
    }
  }
}

void Click(HWND hwnd, Bar* t, int i) {
  TBBUTTON& b = t->buttons[i].b;
  if (b.fsStyle & TBSTYLE_CHECK) {
    if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
      // One of a check group stays down: the neighbours in the run of group buttons go up.
      for (int k = i - 1; k >= 0 && (t->buttons[k].b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; --k)
        t->buttons[k].b.fsState &= ~TBSTATE_CHECKED;
      for (size_t k = static_cast<size_t>(i) + 1;
           k < t->buttons.size() && (t->buttons[k].b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; ++k)
        t->buttons[k].b.fsState &= ~TBSTATE_CHECKED;
      b.fsState |= TBSTATE_CHECKED;
    } else {
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

int HitButton(Bar* t, POINT p) {
  auto rects = Layout(t);
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p) && !(t->buttons[i].b.fsStyle & TBSTYLE_SEP)) return static_cast<int>(i);
  return -1;
}

int AddBitmap(Bar* t, int count, const TBADDBITMAP* add) {
  if (!add || count <= 0) return -1;
  HBITMAP bmp = add->hInst ? LoadBitmapA(add->hInst, MAKEINTRESOURCEA(add->nID)) : reinterpret_cast<HBITMAP>(add->nID);
  if (!bmp) return -1;
  if (!t->images) {
    t->images = ImageList_Create(t->bitmapW, t->bitmapH, ILC_COLOR32 | ILC_MASK, count, 4);
    t->ownImages = true;
  }
  // The system's toolbar pictures stand on the face grey (0xC0C0C0).
  int first = ImageList_AddMasked(t->images, bmp, RGB(192, 192, 192));
  if (add->hInst) DeleteObject(bmp);
  return first;
}

bool Insert(HWND hwnd, Bar* t, int at, const TBBUTTON* in, int count) {
  if (!in || count <= 0) return false;
  at = std::clamp(at, 0, static_cast<int>(t->buttons.size()));
  for (int k = 0; k < count; ++k) {
    Button b;
    b.b = in[k];
    if (in[k].iString > 0xFFFF) b.text = reinterpret_cast<LPCSTR>(in[k].iString);
    t->buttons.insert(t->buttons.begin() + at + k, b);
  }
  Changed(hwnd, t);
  return true;
}

// Sets or clears `bit` of button `cmd`'s state.
LRESULT SetBit(HWND hwnd, Bar* t, WPARAM cmd, BYTE bit, bool on) {
  int i = IndexOf(t, cmd);
  if (i < 0) return FALSE;
  BYTE& s = t->buttons[i].b.fsState;
  s = on ? (s | bit) : (s & ~bit);
  Changed(hwnd, t);
  return TRUE;
}

void AutoSize(HWND hwnd, Bar* t) {
  HWND parent = GetParent(hwnd);
  if (!parent || (Style(hwnd) & CCS_NORESIZE)) return;
  RECT pr;
  GetClientRect(parent, &pr);
  int h = t->buttonH + 4 + ((Style(hwnd) & CCS_NODIVIDER) ? 0 : 2);
  bool bottom = (Style(hwnd) & CCS_BOTTOM) == CCS_BOTTOM;
  MoveWindow(hwnd, 0, bottom ? pr.bottom - h : 0, pr.right, h, TRUE);
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar* t = pel::ctl::StateOf<Bar>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      pel::ctl::Attach(hwnd, new Bar);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_STYLECHANGED:
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && t->vertical != ((Style(hwnd) & CCS_VERT) != 0)) {
        t->vertical = !t->vertical;
        SyncTips(hwnd, t);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_CREATE:
      t->vertical = (Style(hwnd) & CCS_VERT) != 0;
      if (Style(hwnd) & TBSTYLE_TOOLTIPS)
        t->tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
      AutoSize(hwnd, t);
      return 0;
    case WM_DESTROY:
      if (t->tips) DestroyWindow(t->tips), t->tips = nullptr;
      return 0;
    case WM_NCDESTROY:
      if (t->ownImages && t->images) ImageList_Destroy(t->images);
      pel::ctl::Detach<Bar>(hwnd);
      return 0;
    case WM_NOTIFY: {
      // The tooltip asks its owner, the toolbar: the parent answers by command id.
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h && h->hwndFrom == t->tips && GetParent(hwnd)) return SendMessageA(GetParent(hwnd), WM_NOTIFY, wParam, lParam);
      return 0;
    }
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, t, dc); });
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN:
      if (t->tips) {
        MSG m{hwnd, msg, wParam, lParam, 0, {}};
        SendMessageA(t->tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
      }
      if (msg == WM_LBUTTONDOWN) {
        int i = HitButton(t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (i < 0 || !(t->buttons[i].b.fsState & TBSTATE_ENABLED)) return 0;
        t->pressed = i;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (msg == WM_LBUTTONUP && t->pressed >= 0) {
        int was = t->pressed;
        t->pressed = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (HitButton(t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == was) Click(hwnd, t, was);
      }
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_SETBITMAPSIZE:
      t->bitmapW = LOWORD(lParam), t->bitmapH = HIWORD(lParam);
      t->buttonW = std::max(t->buttonW, t->bitmapW + 7), t->buttonH = std::max(t->buttonH, t->bitmapH + 7);
      return TRUE;
    case TB_SETBUTTONSIZE:
      t->buttonW = LOWORD(lParam), t->buttonH = HIWORD(lParam);
      Changed(hwnd, t);
      return TRUE;
    case TB_GETBUTTONSIZE:
      return MAKELONG(t->buttonW, t->buttonH);
    case TB_ADDBITMAP:
      return AddBitmap(t, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      if (t->ownImages && old) ImageList_Destroy(old), old = nullptr;
      t->images = reinterpret_cast<HIMAGELIST>(lParam);
      t->ownImages = false;
      if (t->images) ImageList_GetIconSize(t->images, &t->bitmapW, &t->bitmapH);
      Changed(hwnd, t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(t->images);
    case TB_ADDBUTTONSA:
      return Insert(hwnd, t, static_cast<int>(t->buttons.size()), reinterpret_cast<const TBBUTTON*>(lParam), static_cast<int>(wParam));
    case TB_INSERTBUTTONA:
      return Insert(hwnd, t, static_cast<int>(wParam), reinterpret_cast<const TBBUTTON*>(lParam), 1);
    case TB_DELETEBUTTON:
      if (wParam >= t->buttons.size()) return FALSE;
      t->buttons.erase(t->buttons.begin() + static_cast<long>(wParam));
      Changed(hwnd, t);
      return TRUE;
    case TB_GETBUTTON:
      if (wParam >= t->buttons.size() || !lParam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = t->buttons[wParam].b;
      return TRUE;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(t->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOf(t, wParam);
    case TB_SETCMDID:
      if (wParam >= t->buttons.size()) return FALSE;
      t->buttons[wParam].b.idCommand = static_cast<int>(lParam);
      SyncTips(hwnd, t);
      return TRUE;
    case TB_ENABLEBUTTON:
      return SetBit(hwnd, t, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
      return SetBit(hwnd, t, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
      return SetBit(hwnd, t, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
      return SetBit(hwnd, t, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED: {
      int i = IndexOf(t, wParam);
      if (i < 0) return FALSE;
      return (t->buttons[i].b.fsState & (msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : TBSTATE_CHECKED)) != 0;
    }
    case TB_GETSTATE: {
      int i = IndexOf(t, wParam);
      return i < 0 ? -1 : t->buttons[i].b.fsState;
    }
    case TB_SETSTATE: {
      int i = IndexOf(t, wParam);
      if (i < 0) return FALSE;
      t->buttons[i].b.fsState = static_cast<BYTE>(LOWORD(lParam));
      Changed(hwnd, t);
      return TRUE;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      int i = msg == TB_GETITEMRECT ? static_cast<int>(wParam) : IndexOf(t, wParam);
      auto rects = Layout(t);
      if (i < 0 || i >= static_cast<int>(rects.size()) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = rects[i];
      return TRUE;
    }
    case TB_AUTOSIZE:
      AutoSize(hwnd, t);
      return 0;
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(t->tips);
    case TB_SETTOOLTIPS:
      t->tips = reinterpret_cast<HWND>(wParam);
      SyncTips(hwnd, t);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
void RegisterToolbar() { RegisterControl(TOOLBARCLASSNAMEA, ToolbarProc, CS_DBLCLKS); }
}  // namespace pel::ctl
