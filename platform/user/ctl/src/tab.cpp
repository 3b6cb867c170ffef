// The tab control: a row of tabs over a display area. A change by the user is offered
// (TCN_SELCHANGING, which may refuse) and announced (TCN_SELCHANGE); TCM_SETCURSEL is silent.
#include <algorithm>
#include <string>
#include <vector>

#include "common.h"
#include "user/commctrl.h"
#include "win32/strings.h"

namespace {

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM lParam = 0;
  DWORD state = 0;
};

struct Tabs {
  std::vector<TabItem> items;
  int cur = -1, focusItem = -1;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  bool focused = false;
  int fixedWidth = 0;
};

DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }

int TabHeight(Tabs* t) {
  int h = pel::ctl::FontHeight(t->font);
  int cx, cy;
  if (t->images && ImageList_GetIconSize(t->images, &cx, &cy)) h = std::max(h, cy);
  return h + 8;
}

std::vector<RECT> Layout(Tabs* t) {
  std::vector<RECT> out;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(t->font));
  int x = 2, h = TabHeight(t), cx = 0, cy = 0;
  if (t->images) ImageList_GetIconSize(t->images, &cx, &cy);
  for (auto& it : t->items) {
    SIZE sz{};
    GetTextExtentPoint32A(dc, it.text.c_str(), static_cast<int>(it.text.size()), &sz);
    int w = t->fixedWidth ? t->fixedWidth : sz.cx + 12 + (it.image >= 0 && t->images ? cx + 4 : 0);
    out.push_back(RECT{x, 2, x + w, h});
    x += w;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

void Adjust(HWND, Tabs* t, BOOL larger, RECT* r) {
  int h = TabHeight(t);
  if (larger) r->left -= 2, r->right += 2, r->top -= h + 2, r->bottom += 2;
  else r->left += 2, r->right -= 2, r->top += h + 2, r->bottom -= 2;
}

void Paint(HWND hwnd, Tabs* t, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, pel::ctl::ControlBrush(hwnd, dc, WM_CTLCOLORDLG, COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(t->font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int h = TabHeight(t);
  bool buttons = Style(hwnd) & TCS_BUTTONS;
  if (!buttons) {
    RECT panel{0, h, r.right, r.bottom};
    DrawEdge(dc, &panel, EDGE_RAISED, BF_RECT);
  }
  auto rects = Layout(t);
  int cx = 0, cy = 0;
  if (t->images) ImageList_GetIconSize(t->images, &cx, &cy);
  auto tab = [&](size_t i) {
    RECT tr = rects[i];
    bool sel = static_cast<int>(i) == t->cur;
    if (buttons) {
      DrawEdge(dc, &tr, sel ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    } else if (sel) {
      // The selected tab stands 2 pixels higher and wider than the others and runs into the
      // display area: the area's top edge is broken under it.
      InflateRect(&tr, 2, 0);
      tr.top -= 2;
      RECT face{tr.left, tr.top, tr.right, h + 2};
      FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &face, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    } else {
      FillRect(dc, &tr, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &tr, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    }
    int x = tr.left + 6;
    const TabItem& it = t->items[i];
    if (it.image >= 0 && t->images) {
      ImageList_Draw(t->images, it.image, dc, x, tr.top + (tr.bottom - tr.top - cy) / 2, ILD_TRANSPARENT);
      x += cx + 4;
    }
    RECT text{x, tr.top, tr.right - 4, tr.bottom};
    DrawTextA(dc, it.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (sel && t->focused) {
      RECT f = tr;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  };
  // The selected tab last: it overlaps its neighbours.
  for (size_t i = 0; i < rects.size(); ++i)
    if (static_cast<int>(i) != t->cur) tab(i);
  if (t->cur >= 0 && static_cast<size_t>(t->cur) < rects.size()) tab(static_cast<size_t>(t->cur));
  SelectObject(dc, old);
}

// The user's change to tab i: offered, made, announced.
void UserSelect(HWND hwnd, Tabs* t, int i) {
  if (i < 0 || i >= static_cast<int>(t->items.size()) || i == t->cur) return;
  NMHDR h{};
  if (pel::ctl::SendNotify(hwnd, TCN_SELCHANGING, &h)) return;
  t->cur = t->focusItem = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  h = NMHDR{};
  pel::ctl::SendNotify(hwnd, TCN_SELCHANGE, &h);
}

bool Store(TabItem* it, const TCITEMA* in) {
  if (!in) return false;
  if (in->mask & TCIF_TEXT) it->text = in->pszText ? in->pszText : "";
  if (in->mask & TCIF_IMAGE) it->image = in->iImage;
  if (in->mask & TCIF_PARAM) it->lParam = in->lParam;
  if (in->mask & TCIF_STATE) it->state = (it->state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
  return true;
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tabs* t = pel::ctl::StateOf<Tabs>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (auto answer = pel::ctl::DrawnControlMessage(hwnd, msg, wParam, lParam, t, Paint)) return *answer;
  if (auto answer = pel::ctl::FontMessage(hwnd, msg, wParam, lParam, &t->font)) return *answer;
  int n = static_cast<int>(t->items.size());
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;  // characters stay mnemonics of the dialog
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      auto rects = Layout(t);
      for (int i = 0; i < n; ++i)
        if (PtInRect(&rects[i], p)) {
          if (!(Style(hwnd) & TCS_FOCUSNEVER)) SetFocus(hwnd);
          UserSelect(hwnd, t, i);
          NMHDR h{};
          pel::ctl::SendNotify(hwnd, NM_CLICK, &h);
          break;
        }
      return 0;
    }
    case WM_RBUTTONDOWN: {
      NMHDR h{};
      pel::ctl::SendNotify(hwnd, NM_RCLICK, &h);
      return 0;
    }
    case WM_KEYDOWN: {
      struct {
        NMHDR hdr;
        WORD wVKey;
        UINT flags;
      } k{};
      k.wVKey = static_cast<WORD>(wParam);
      pel::ctl::SendNotify(hwnd, TCN_KEYDOWN, &k.hdr);
      if (wParam == VK_LEFT || wParam == VK_UP) UserSelect(hwnd, t, t->cur - 1);
      if (wParam == VK_RIGHT || wParam == VK_DOWN) UserSelect(hwnd, t, t->cur + 1);
      if (wParam == VK_HOME) UserSelect(hwnd, t, 0);
      if (wParam == VK_END) UserSelect(hwnd, t, n - 1);
      return 0;
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(t->images);
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT:
      return n;
    case TCM_INSERTITEMA: {
      TabItem it;
      if (!Store(&it, reinterpret_cast<const TCITEMA*>(lParam))) return -1;
      int at = std::clamp(static_cast<int>(wParam), 0, n);
      t->items.insert(t->items.begin() + at, it);
      if (t->cur < 0) t->cur = t->focusItem = 0;
      else if (t->cur >= at && n > 0) ++t->cur, ++t->focusItem;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMA:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      Store(&t->items[wParam], reinterpret_cast<const TCITEMA*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMA: {
      auto* out = reinterpret_cast<TCITEMA*>(lParam);
      if (!out || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      const TabItem& it = t->items[wParam];
      if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) lstrcpynA(out->pszText, it.text.c_str(), out->cchTextMax);
      if (out->mask & TCIF_IMAGE) out->iImage = it.image;
      if (out->mask & TCIF_PARAM) out->lParam = it.lParam;
      if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= n) return FALSE;
      t->items.erase(t->items.begin() + i);
      if (t->cur == i) t->cur = -1;
      else if (t->cur > i) --t->cur;
      t->focusItem = t->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->cur = t->focusItem = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      auto rects = Layout(t);
      if (!out || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      *out = rects[wParam];
      return TRUE;
    }
    case TCM_GETCURSEL:
      return t->cur;
    case TCM_SETCURSEL: {
      int old = t->cur, i = static_cast<int>(wParam);
      if (i < 0 || i >= n) return -1;
      t->cur = t->focusItem = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS:
      return t->focusItem;
    case TCM_SETCURFOCUS:
      UserSelect(hwnd, t, static_cast<int>(wParam));
      return 0;
    case TCM_HITTEST: {
      auto* h = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!h) return -1;
      auto rects = Layout(t);
      h->flags = TCHT_NOWHERE;
      for (int i = 0; i < n; ++i)
        if (PtInRect(&rects[i], h->pt)) return h->flags = TCHT_ONITEMLABEL, i;
      return -1;
    }
    case TCM_ADJUSTRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) Adjust(hwnd, t, static_cast<BOOL>(wParam), r);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
void RegisterTab() { RegisterControl(WC_TABCONTROLA, TabProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace pel::ctl
