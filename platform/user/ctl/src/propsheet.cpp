// Property sheets: a dialog holding a tab control over child dialogs made from the pages'
// templates when each is first shown, and the buttons OK, Cancel, Apply and Help (wizards:
// Back, Next or Finish, Cancel, Help). Pages hear of every step through WM_NOTIFY (PSN_) and
// answer through DWLP_MSGRESULT.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common.h"
#include "user/commctrl.h"
#include "win32/codepage.h"

namespace {

struct Page {
  PROPSHEETPAGEA psp{};
  std::string title;
  const void* tmpl = nullptr;
  size_t size = 0;
  WORD templateId = 0;
  HWND hwnd = nullptr;
};

std::mutex g_lock;
std::set<Page*> g_pages;

Page* LivePage(HPROPSHEETPAGE h) {
  auto* p = reinterpret_cast<Page*>(h);
  std::lock_guard<std::mutex> guard(g_lock);
  return g_pages.count(p) ? p : nullptr;
}

Page* NewPage(const PROPSHEETPAGEA* psp) {
  if (!psp || psp->dwSize < offsetof(PROPSHEETPAGEA, pfnCallback)) return nullptr;
  auto* p = new Page;
  memcpy(&p->psp, psp, std::min<size_t>(psp->dwSize, sizeof p->psp));
  p->psp.dwSize = sizeof p->psp;
  if (psp->dwFlags & PSP_DLGINDIRECT) {
    p->tmpl = psp->pszTemplate;
  } else {
    p->tmpl = pel::ctl::DialogTemplateOf(psp->hInstance, psp->pszTemplate, &p->size);
    if (IS_INTRESOURCE(psp->pszTemplate)) p->templateId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
  }
  pel::user::DialogTemplate t;
  if (!p->tmpl || !pel::user::ReadDialogTemplate(p->tmpl, p->size ? p->size : 0x10000, &t)) {
    delete p;
    return nullptr;
  }
  if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle) {
    if (IS_INTRESOURCE(psp->pszTitle)) {
      char buf[256];
      int n = LoadStringA(psp->hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psp->pszTitle)), buf, sizeof buf);
      p->title.assign(buf, static_cast<size_t>(std::max(n, 0)));
    } else {
      p->title = psp->pszTitle;
    }
  } else {
    p->title = pel::cp932::FromUtf16(t.title).value_or(std::string());
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_pages.insert(p);
  return p;
}

void FreePage(Page* p) {
  if (!LivePage(reinterpret_cast<HPROPSHEETPAGE>(p))) return;
  if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback) p->psp.pfnCallback(nullptr, PSPCB_RELEASE, &p->psp);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_pages.erase(p);
  }
  delete p;
}

struct Sheet {
  DWORD flags = 0;
  HWND owner = nullptr;
  PFNPROPSHEETCALLBACK callback = nullptr;
  std::vector<Page*> pages;
  int cur = -1;
  HWND tab = nullptr;
  RECT area{};
  SIZE pageSize{};
  bool wizard = false, closed = false;
  INT_PTR result = 0;
};

Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetWindowLongPtrA(hwnd, DWLP_USER)); }

INT_PTR Answer(HWND hwnd, LRESULT value) {
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, value);
  return TRUE;
}

LRESULT Tell(HWND sheet, Page* p, UINT code, LPARAM lParam = 0) {
  if (!p || !p->hwnd) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = sheet;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return SendMessageA(p->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

bool Create(HWND sheet, Sheet* s, Page* p) {
  if (p->hwnd) return true;
  if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback && !p->psp.pfnCallback(nullptr, PSPCB_CREATE, &p->psp))
    return false;
  p->hwnd = pel::ctl::CreateChildDialog(p->psp.hInstance, p->tmpl, p->size, sheet, p->psp.pfnDlgProc,
                                        reinterpret_cast<LPARAM>(&p->psp));
  if (!p->hwnd) return false;
  // Above the tab control, which covers the page's area: the page's controls take the pointer.
  SetWindowPos(p->hwnd, HWND_TOP, s->area.left, s->area.top, s->area.right - s->area.left, s->area.bottom - s->area.top,
               SWP_NOACTIVATE | SWP_NOREDRAW);
  return true;
}

void UpdateWizardButtons(HWND sheet, DWORD flags) {
  EnableWindow(GetDlgItem(sheet, ID_PSBACK), (flags & PSWIZB_BACK) != 0);
  bool finish = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
  HWND next = GetDlgItem(sheet, ID_PSNEXT), fin = GetDlgItem(sheet, ID_PSFINISH);
  ShowWindow(next, finish ? SW_HIDE : SW_SHOW);
  ShowWindow(fin, finish ? SW_SHOW : SW_HIDE);
  EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
  EnableWindow(fin, !(flags & PSWIZB_DISABLEDFINISH));
  pel::ctl::SetDefaultId(sheet, finish ? ID_PSFINISH : ID_PSNEXT);
}

// Shows page i; false when it could not be made or refused to be shown.
bool Activate(HWND sheet, Sheet* s, int i, bool focusPage) {
  if (i < 0 || i >= static_cast<int>(s->pages.size())) return false;
  Page* p = s->pages[i];
  if (!Create(sheet, s, p)) return false;
  LRESULT r = Tell(sheet, p, PSN_SETACTIVE);
  if (r == -1 && s->wizard) return false;
  Page* old = s->cur >= 0 ? s->pages[s->cur] : nullptr;
  if (old && old != p && old->hwnd) ShowWindow(old->hwnd, SW_HIDE);
  s->cur = i;
  if (s->tab) SendMessageA(s->tab, TCM_SETCURSEL, i, 0);
  ShowWindow(p->hwnd, SW_SHOW);
  if (focusPage) {
    HWND first = GetNextDlgTabItem(p->hwnd, nullptr, FALSE);
    if (first) pel::ctl::FocusDialogControl(sheet, first);
  }
  return true;
}

// The current page lets go (PSN_KILLACTIVE); false when its data is not valid.
bool Leave(HWND sheet, Sheet* s) {
  if (s->cur < 0) return true;
  return Tell(sheet, s->pages[s->cur], PSN_KILLACTIVE) == 0;
}

void Close(HWND sheet, Sheet* s, INT_PTR result) {
  s->result = result;
  s->closed = true;
  if (s->flags & PSH_MODELESS) ShowWindow(sheet, SW_HIDE);
  else EndDialog(sheet, result);
}

// OK (close) or Apply: every page made so far applies its data; one that refuses keeps the
// sheet open (on itself for PSNRET_INVALID).
bool Apply(HWND sheet, Sheet* s, bool close) {
  if (!Leave(sheet, s)) return false;
  for (size_t i = 0; i < s->pages.size(); ++i) {
    LRESULT r = Tell(sheet, s->pages[i], PSN_APPLY, close ? TRUE : FALSE);
    if (r == PSNRET_INVALID) {
      Activate(sheet, s, static_cast<int>(i), true);
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  EnableWindow(GetDlgItem(sheet, ID_APPLY_NOW), FALSE);
  if (close) Close(sheet, s, 1);
  return true;
}

void Cancel(HWND sheet, Sheet* s) {
  if (s->cur >= 0 && Tell(sheet, s->pages[s->cur], PSN_QUERYCANCEL)) return;
  for (Page* p : s->pages) Tell(sheet, p, PSN_RESET);
  Close(sheet, s, 0);
}

int IndexOfTemplate(Sheet* s, LRESULT id) {
  for (size_t i = 0; i < s->pages.size(); ++i)
    if (s->pages[i]->templateId == id) return static_cast<int>(i);
  return -1;
}

// Back or Next: the page may stay (-1), let the sheet step (0) or name the page to go to.
void Step(HWND sheet, Sheet* s, int dir) {
  if (s->cur < 0) return;
  LRESULT r = Tell(sheet, s->pages[s->cur], dir > 0 ? PSN_WIZNEXT : PSN_WIZBACK);
  if (r == -1) return;
  int to = r ? IndexOfTemplate(s, r) : s->cur + dir;
  // Pages that refuse to be shown are passed over in the direction of travel.
  for (; to >= 0 && to < static_cast<int>(s->pages.size()); to += dir)
    if (Activate(sheet, s, to, true)) return;
}

int Remove(HWND sheet, Sheet* s, int i) {
  if (i < 0 || i >= static_cast<int>(s->pages.size())) return FALSE;
  Page* p = s->pages[i];
  if (p->hwnd) DestroyWindow(p->hwnd);
  s->pages.erase(s->pages.begin() + i);
  if (s->tab) SendMessageA(s->tab, TCM_DELETEITEM, i, 0);
  FreePage(p);
  if (s->cur == i) {
    s->cur = -1;
    Activate(sheet, s, std::min<int>(i, static_cast<int>(s->pages.size()) - 1), false);
  } else if (s->cur > i) {
    --s->cur;
  }
  return TRUE;
}

void AddTab(Sheet* s, int at, Page* p) {
  if (!s->tab) return;
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(p->title.c_str());
  SendMessageA(s->tab, TCM_INSERTITEMA, at, reinterpret_cast<LPARAM>(&item));
}

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(hwnd);
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: Apply(hwnd, s, true); return TRUE;
        case IDCANCEL: Cancel(hwnd, s); return TRUE;
        case ID_APPLY_NOW: Apply(hwnd, s, false); return TRUE;
        case IDHELP: if (s->cur >= 0) Tell(hwnd, s->pages[s->cur], PSN_HELP); return TRUE;
        case ID_PSBACK: Step(hwnd, s, -1); return TRUE;
        case ID_PSNEXT: Step(hwnd, s, 1); return TRUE;
        case ID_PSFINISH:
          if (s->cur >= 0 && Tell(hwnd, s->pages[s->cur], PSN_WIZFINISH)) return TRUE;
          Close(hwnd, s, 1);
          return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (!h || h->hwndFrom != s->tab) return FALSE;
      if (h->code == TCN_SELCHANGING) return Answer(hwnd, Leave(hwnd, s) ? FALSE : TRUE);
      if (h->code == TCN_SELCHANGE) {
        int i = static_cast<int>(SendMessageA(s->tab, TCM_GETCURSEL, 0, 0));
        if (!Activate(hwnd, s, i, false)) SendMessageA(s->tab, TCM_SETCURSEL, s->cur, 0);
        return TRUE;
      }
      return FALSE;
    }
    case PSM_SETCURSEL: {
      int i = static_cast<int>(wParam);
      if (lParam)
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (reinterpret_cast<LPARAM>(s->pages[k]) == lParam) i = static_cast<int>(k);
      if (!Leave(hwnd, s)) return Answer(hwnd, FALSE);
      return Answer(hwnd, Activate(hwnd, s, i, false));
    }
    case PSM_SETCURSELID: {
      if (!Leave(hwnd, s)) return Answer(hwnd, FALSE);
      return Answer(hwnd, Activate(hwnd, s, IndexOfTemplate(s, lParam), false));
    }
    case PSM_REMOVEPAGE: {
      int i = static_cast<int>(wParam);
      if (lParam)
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (reinterpret_cast<LPARAM>(s->pages[k]) == lParam) i = static_cast<int>(k);
      return Answer(hwnd, Remove(hwnd, s, i));
    }
    case PSM_ADDPAGE: {
      Page* p = LivePage(reinterpret_cast<HPROPSHEETPAGE>(lParam));
      if (!p) return Answer(hwnd, FALSE);
      s->pages.push_back(p);
      AddTab(s, static_cast<int>(s->pages.size()) - 1, p);
      return Answer(hwnd, TRUE);
    }
    case PSM_CHANGED:
      EnableWindow(GetDlgItem(hwnd, ID_APPLY_NOW), TRUE);
      return Answer(hwnd, 0);
    case PSM_UNCHANGED:
      EnableWindow(GetDlgItem(hwnd, ID_APPLY_NOW), FALSE);
      return Answer(hwnd, 0);
    case PSM_CANCELTOCLOSE:
      SetDlgItemTextA(hwnd, IDOK, "閉じる");
      EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
      return Answer(hwnd, 0);
    case PSM_APPLY:
      return Answer(hwnd, Apply(hwnd, s, false));
    case PSM_QUERYSIBLINGS:
      for (Page* p : s->pages)
        if (p->hwnd)
          if (LRESULT r = SendMessageA(p->hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) return Answer(hwnd, r);
      return Answer(hwnd, 0);
    case PSM_SETTITLEA: {
      std::string t = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (wParam & PSH_PROPTITLE) t += "のプロパティ";
      SetWindowTextA(hwnd, t.c_str());
      return Answer(hwnd, 0);
    }
    case PSM_SETWIZBUTTONS:
      if (s->wizard) UpdateWizardButtons(hwnd, static_cast<DWORD>(lParam));
      return Answer(hwnd, 0);
    case PSM_SETFINISHTEXTA:
      SetDlgItemTextA(hwnd, ID_PSFINISH, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      UpdateWizardButtons(hwnd, PSWIZB_FINISH | PSWIZB_BACK);
      return Answer(hwnd, 0);
    case PSM_PRESSBUTTON: {
      static const int ids[] = {ID_PSBACK, ID_PSNEXT, ID_PSFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
      if (wParam < sizeof ids / sizeof ids[0]) {
        HWND b = GetDlgItem(hwnd, ids[wParam]);
        if (b && IsWindowEnabled(b)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ids[wParam], BN_CLICKED), reinterpret_cast<LPARAM>(b));
      }
      return Answer(hwnd, 0);
    }
    case PSM_GETTABCONTROL:
      return Answer(hwnd, reinterpret_cast<LRESULT>(s->tab));
    case PSM_GETCURRENTPAGEHWND:
      return Answer(hwnd, s->closed || s->cur < 0 ? 0 : reinterpret_cast<LRESULT>(s->pages[s->cur]->hwnd));
    case PSM_INDEXTOHWND:
      return Answer(hwnd, wParam < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wParam]->hwnd) : 0);
    case PSM_HWNDTOINDEX:
      for (size_t k = 0; k < s->pages.size(); ++k)
        if (s->pages[k]->hwnd == reinterpret_cast<HWND>(wParam)) return Answer(hwnd, static_cast<LRESULT>(k));
      return Answer(hwnd, -1);
    case PSM_ISDIALOGMESSAGE:
      return Answer(hwnd, IsDialogMessageA(hwnd, reinterpret_cast<LPMSG>(lParam)));
    case PSM_RESTARTWINDOWS:
    case PSM_REBOOTSYSTEM:
      return Answer(hwnd, 0);
    case WM_DESTROY: {
      for (Page* p : s->pages) FreePage(p);
      s->pages.clear();
      SetWindowLongPtrA(hwnd, DWLP_USER, 0);
      if (s->flags & PSH_MODELESS) delete s;
      return TRUE;
    }
  }
  return FALSE;
}

HWND Button(HWND sheet, int id, const char* text, int x, int y, bool isDefault, bool enabled = true) {
  HWND b = CreateWindowExA(0, WC_BUTTONA, text,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                               (enabled ? 0 : WS_DISABLED),
                           x, y, 75, 23, sheet, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return b;
}

// Makes the sheet's window, its tab control and buttons, and shows the start page.
HWND MakeSheet(const PROPSHEETHEADERA* h, Sheet* s) {
  s->flags = h->dwFlags;
  s->owner = h->hwndParent;
  s->wizard = h->dwFlags & PSH_WIZARD;
  if (h->dwFlags & PSH_USECALLBACK) s->callback = h->pfnCallback;
  // Page records given in a row follow one another at their own declared size.
  auto* next = reinterpret_cast<const BYTE*>(h->ppsp);
  for (UINT i = 0; i < h->nPages && i < MAXPROPPAGES; ++i) {
    Page* p = nullptr;
    if (h->dwFlags & PSH_PROPSHEETPAGE) {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEA*>(next);
      p = next ? NewPage(psp) : nullptr;
      if (p) next += psp->dwSize;
    } else {
      p = LivePage(h->phpage ? h->phpage[i] : nullptr);
    }
    if (!p) {
      for (Page* q : s->pages) FreePage(q);
      s->pages.clear();
      return nullptr;
    }
    s->pages.push_back(p);
  }
  if (s->pages.empty()) return nullptr;
  SIZE page{0, 0};
  for (Page* p : s->pages) {
    SIZE z = pel::ctl::TemplatePixels(p->tmpl, p->size);
    page.cx = std::max(page.cx, z.cx), page.cy = std::max(page.cy, z.cy);
  }
  std::string caption = h->pszCaption && !IS_INTRESOURCE(h->pszCaption) ? h->pszCaption : "";
  if (h->dwFlags & PSH_PROPTITLE) caption += "のプロパティ";
  const int margin = 7, bw = 75, bh = 23, gap = 6;
  bool help = h->dwFlags & PSH_HASHELP;
  int cw, ch;
  HWND sheet;
  if (s->wizard) {
    cw = std::max<int>(page.cx, 4 * (bw + gap) + 2 * margin);
    ch = page.cy + 1 + 2 * margin + bh;
    sheet = pel::ctl::MakeDialogWindow(h->hwndParent, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       cw, ch, &SheetProc, nullptr, !(h->dwFlags & PSH_MODELESS));
    if (!sheet) return nullptr;
    SetWindowLongPtrA(sheet, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    s->area = RECT{0, 0, page.cx, page.cy};
    int y = ch - margin - bh, x = cw - margin - bw;
    if (help) Button(sheet, IDHELP, "ヘルプ", x, y, false), x -= bw + gap;
    Button(sheet, IDCANCEL, "キャンセル", x, y, false), x -= bw + gap;
    HWND fin = Button(sheet, ID_PSFINISH, "完了", x, y, false);
    ShowWindow(fin, SW_HIDE);
    Button(sheet, ID_PSNEXT, "次へ(&N) >", x, y, true), x -= bw;
    Button(sheet, ID_PSBACK, "< 戻る(&B)", x, y, false);
    UpdateWizardButtons(sheet, PSWIZB_BACK | PSWIZB_NEXT);
  } else {
    RECT probe{0, 0, page.cx, page.cy};
    HWND tmp = CreateWindowExA(0, WC_TABCONTROLA, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SendMessageA(tmp, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SendMessageA(tmp, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&probe));
    if (tmp) DestroyWindow(tmp);
    int tw = probe.right - probe.left, th = probe.bottom - probe.top;
    cw = tw + 2 * margin;
    ch = th + 3 * margin + bh;
    sheet = pel::ctl::MakeDialogWindow(h->hwndParent, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       cw, ch, &SheetProc, nullptr, !(h->dwFlags & PSH_MODELESS));
    if (!sheet) return nullptr;
    SetWindowLongPtrA(sheet, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    s->tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, margin, margin, tw,
                             th, sheet, reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDC_PSTAB)), nullptr, nullptr);
    SendMessageA(s->tab, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    for (size_t i = 0; i < s->pages.size(); ++i) AddTab(s, static_cast<int>(i), s->pages[i]);
    RECT area{0, 0, tw, th};
    SendMessageA(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    OffsetRect(&area, margin, margin);
    s->area = area;
    int y = ch - margin - bh, x = cw - margin - bw;
    if (help) Button(sheet, IDHELP, "ヘルプ", x, y, false), x -= bw + gap;
    if (!(h->dwFlags & PSH_NOAPPLYNOW)) Button(sheet, ID_APPLY_NOW, "適用(&A)", x, y, false, false), x -= bw + gap;
    Button(sheet, IDCANCEL, "キャンセル", x, y, false), x -= bw + gap;
    Button(sheet, IDOK, "OK", x, y, true);
    pel::ctl::SetDefaultId(sheet, IDOK);
  }
  if (s->callback) s->callback(sheet, PSCB_INITIALIZED, 0);
  int start = 0;
  if ((h->dwFlags & PSH_USEPSTARTPAGE) && h->pStartPage) {
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (!IS_INTRESOURCE(h->pStartPage) && s->pages[i]->title == h->pStartPage) start = static_cast<int>(i);
  } else if (h->nStartPage < s->pages.size()) {
    start = static_cast<int>(h->nStartPage);
  }
  if (!Activate(sheet, s, start, true) && !Activate(sheet, s, 0, true)) {
    DestroyWindow(sheet);
    return nullptr;
  }
  return sheet;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  pel::ctl::RegisterClasses();
  return reinterpret_cast<HPROPSHEETPAGE>(NewPage(page));
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  Page* p = LivePage(page);
  if (!p) return FALSE;
  if (p->hwnd) DestroyWindow(p->hwnd);
  FreePage(p);
  return TRUE;
}

INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
  pel::ctl::RegisterClasses();
  if (!header || header->dwSize < offsetof(PROPSHEETHEADERA, pfnCallback)) return -1;
  if (header->dwFlags & PSH_MODELESS) {
    auto* s = new Sheet;
    HWND sheet = MakeSheet(header, s);
    if (!sheet) {
      delete s;
      return 0;
    }
    ShowWindow(sheet, SW_SHOW);
    return reinterpret_cast<INT_PTR>(sheet);
  }
  Sheet s;
  HWND sheet = MakeSheet(header, &s);
  if (!sheet) return -1;
  INT_PTR r = pel::ctl::RunModalDialog(sheet, header->hwndParent);
  return r < 0 ? -1 : s.result;
}
