// The dialog manager: dialogs from templates, the modal loop, the default dialog procedure and
// the keyboard of IsDialogMessage.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "common.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

struct Dialog {
  bool modal = false, ended = false;
  INT_PTR result = 0;
  WORD defId = 0;
  HFONT font = nullptr;
  bool ownFont = false;
  int baseX = 6, baseY = 12;
  HWND savedFocus = nullptr;
  HWND disabledOwner = nullptr;  // the owner a modal loop disabled
};

std::mutex g_lock;
std::map<HWND, std::shared_ptr<Dialog>> g_dialogs;

std::shared_ptr<Dialog> Find(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_dialogs.find(hwnd);
  return it == g_dialogs.end() ? nullptr : it->second;
}

std::shared_ptr<Dialog> Make(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto& d = g_dialogs[hwnd];
  if (!d) d = std::make_shared<Dialog>();
  return d;
}

std::atomic<bool> g_keys[256];

std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or(std::string()); }

LONG CodeOf(HWND hwnd, MSG* msg) {
  return static_cast<LONG>(SendMessageA(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

bool IsPushButton(HWND hwnd) { return CodeOf(hwnd, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

void SetButtonLook(HWND button, bool isDefault) {
  if (!button || !IsPushButton(button)) return;
  DWORD type = GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK;
  DWORD want = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (type != want) SendMessageA(button, BM_SETSTYLE, want, TRUE);
}

// A focused push button looks like the default; elsewhere the dialog's default does.
void UpdateDefaultLook(HWND dialog, HWND focus) {
  auto d = Find(dialog);
  if (!d) return;
  bool pushFocused = focus && IsChild(dialog, focus) && IsPushButton(focus);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsPushButton(c)) continue;
    SetButtonLook(c, pushFocused ? c == focus : GetDlgCtrlID(c) == d->defId);
  }
}

void FocusControl(HWND dialog, HWND control) {
  if (!control) return;
  if (CodeOf(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  UpdateDefaultLook(dialog, control);
}

// By the control's own styles: a dialog not yet shown still has its tab order.
bool Usable(HWND c) {
  DWORD style = GetWindowLongA(c, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

void MeasureFont(HFONT font, int* bx, int* by) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  SIZE size{};
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (GetTextMetricsA(dc, &tm) && GetTextExtentPoint32A(dc, kAlphabet, 52, &size)) {
    *bx = static_cast<int>((size.cx / 26 + 1) / 2);
    *by = static_cast<int>(tm.tmHeight);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
}

const char* ClassOfId(WORD id) {
  switch (id) {
    case 0x80: return WC_BUTTONA;
    case 0x81: return WC_EDITA;
    case 0x82: return WC_STATICA;
    case 0x83: return WC_LISTBOXA;
    case 0x84: return "ScrollBar";
    case 0x85: return WC_COMBOBOXA;
  }
  return nullptr;
}

void TabOrder(HWND parent, std::vector<HWND>* order, std::vector<bool>* stop);

// Mnemonic `ch` among the dialog's controls (those of its property pages too): a button is
// pressed, a static passes the focus to the next control.
bool Mnemonic(HWND dialog, unsigned char ch) {
  if (ch < 0x20 || ch >= 0x80) return false;
  int want = toupper(ch);
  std::vector<HWND> order;
  std::vector<bool> stops;
  TabOrder(dialog, &order, &stops);
  for (HWND c : order) {
    if (!Usable(c)) continue;
    LONG code = CodeOf(c, nullptr);
    DWORD style = GetWindowLongA(c, GWL_STYLE);
    if ((code & DLGC_STATIC) && (style & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
    if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
    std::string text = pel::ctl::TextOf(c);
    bool hit = false;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i]))) { ++i; continue; }
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') { ++i; continue; }
      hit = toupper(static_cast<unsigned char>(text[i + 1])) == want;
      break;
    }
    if (!hit) continue;
    if (code & DLGC_BUTTON) {
      if ((style & BS_TYPEMASK) == BS_GROUPBOX) continue;
      if (!IsPushButton(c)) FocusControl(dialog, c);
      SendMessageA(c, BM_CLICK, 0, 0);
    } else {
      HWND next = GetNextDlgTabItem(dialog, c, FALSE);
      FocusControl(dialog, next);
    }
    return true;
  }
  return false;
}

}  // namespace

SHORT GetKeyState(int key) { return key >= 0 && key < 256 && g_keys[key] ? static_cast<SHORT>(0x8000) : 0; }
SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }
void pel::user::SetKeyDown(int key, bool down) {
  if (key >= 0 && key < 256) g_keys[key] = down;
}

LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hwnd, msg, wParam, lParam);
    if (r) {
      switch (msg) {
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
        case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_INITDIALOG:
          return r;
      }
      return IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : r;
    }
    if (!IsWindow(hwnd)) return 0;
  }
  auto d = Find(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      LRESULT b = SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd));
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, b ? reinterpret_cast<HBRUSH>(b) : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SETFONT:
      if (d) d->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // lParam's low word set: wParam is the control; else the next (wParam 0) or previous one.
      HWND to = reinterpret_cast<HWND>(wParam);
      if (!LOWORD(lParam)) {
        HWND focus = GetFocus();
        to = GetNextDlgTabItem(hwnd, focus && IsChild(hwnd, focus) ? focus : nullptr, wParam != 0);
      }
      if (to && IsChild(hwnd, to)) FocusControl(hwnd, to);
      return 0;
    }
    case DM_GETDEFID:
      return d && d->defId ? MAKELRESULT(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (d) {
        SetButtonLook(GetDlgItem(hwnd, d->defId), false);
        d->defId = static_cast<WORD>(wParam);
        SetButtonLook(GetDlgItem(hwnd, d->defId), true);
      }
      return TRUE;
    case WM_ACTIVATE:
      if (d && LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) d->savedFocus = f;
      } else if (d) {
        HWND f = d->savedFocus && IsWindow(d->savedFocus) ? d->savedFocus : GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (f) FocusControl(hwnd, f);
      }
      return 0;
    case WM_SETFOCUS:
      if (d && d->savedFocus && IsWindow(d->savedFocus)) SetFocus(d->savedFocus);
      return 0;
    case WM_NCDESTROY: {
      std::shared_ptr<Dialog> gone;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_dialogs.find(hwnd);
        if (it != g_dialogs.end()) gone = it->second, g_dialogs.erase(it);
      }
      if (gone && gone->ownFont) DeleteObject(gone->font), gone->ownFont = false;
      if (gone && gone->disabledOwner) EnableWindow(gone->disabledOwner, TRUE), gone->disabledOwner = nullptr;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

namespace pel::ctl {
void RegisterDialogClass() {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = WC_DIALOG;
  RegisterClassA(&wc);
}
}  // namespace pel::ctl

namespace {

HWND MakeDialog(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                bool modal, bool child = false) {
  pel::ctl::RegisterClasses();
  pel::user::DialogTemplate t;
  if (!tmpl || !pel::user::ReadDialogTemplate(tmpl, size, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HFONT font = nullptr;
  bool ownFont = false;
  if ((t.style & DS_SETFONT) && t.pointSize) {
    font = CreateFontA(-(t.pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                       Narrow(t.fontName).c_str());
    ownFont = font != nullptr;
  }
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int bx = 6, by = 12;
  MeasureFont(font, &bx, &by);
  auto du = [&](int v, bool vertical) { return vertical ? (v * by + 4) / 8 : (v * bx + 2) / 4; };

  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if ((t.style & DS_CONTROL) || child)
    style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_DISABLED)) | WS_CHILD,
    exStyle = (exStyle & ~WS_EX_DLGMODALFRAME) | WS_EX_CONTROLPARENT;
  std::string cls = t.className.empty() ? std::string(WC_DIALOG) : Narrow(t.className);
  std::string title = Narrow(t.title);
  HWND parent = owner;
  if (parent && !(style & WS_CHILD)) parent = GetAncestor(owner, GA_ROOT);
  int x = du(t.x, false), y = du(t.y, true), cx = du(t.cx, false), cy = du(t.cy, true);
  if (parent && !(t.style & DS_ABSALIGN)) {
    POINT o{0, 0};
    if (!(style & WS_CHILD)) ClientToScreen(parent, &o);
    x += o.x, y += o.y;
  }
  HWND dlg = CreateWindowExA(exStyle, cls.c_str(), title.c_str(), style, x, y, cx, cy, parent, nullptr, instance,
                             reinterpret_cast<LPVOID>(param));
  if (!dlg) {
    if (ownFont) DeleteObject(font);
    return nullptr;
  }
  // The template gives the client size: grow the window by its frame.
  RECT wr, cr;
  GetWindowRect(dlg, &wr);
  GetClientRect(dlg, &cr);
  int fw = (wr.right - wr.left) - cr.right, fh = (wr.bottom - wr.top) - cr.bottom;
  int w = cx + fw, h = cy + fh;
  POINT at{wr.left, wr.top};
  if (t.style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    at = {area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
  }
  if (style & WS_CHILD) ScreenToClient(parent, &at), at = {x, y};
  SetWindowPos(dlg, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

  auto d = Make(dlg);
  d->modal = modal;
  d->font = font;
  d->ownFont = ownFont;
  d->baseX = bx, d->baseY = by;
  SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.helpId) SetWindowContextHelpId(dlg, t.helpId);
  if (t.style & DS_SETFONT) SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);

  for (auto& item : t.items) {
    // An OLE control (its class a braced CLSID) is made by the control container, not here.
    if (!item.classId && !item.className.empty() && item.className[0] == u'{') continue;
    std::string itemClass = item.classId ? (ClassOfId(item.classId) ? ClassOfId(item.classId) : "") : Narrow(item.className);
    std::string itemTitle = item.titleId ? std::string("#").append(std::to_string(item.titleId)) : Narrow(item.title);
    LPCSTR titleArg = itemTitle.c_str();
    if (item.titleId) titleArg = MAKEINTRESOURCEA(item.titleId);
    HWND c = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), titleArg, item.style | WS_CHILD,
                             du(item.x, false), du(item.y, true), du(item.cx, false), du(item.cy, true), dlg,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
                             item.extra.empty() ? nullptr : const_cast<BYTE*>(item.extra.data()));
    if (!c) {
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dlg);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (item.helpId) SetWindowContextHelpId(c, item.helpId);
    if (!d->defId && (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) d->defId = item.id;
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT focus = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return nullptr;
  if (focus && first && IsWindow(first)) FocusControl(dlg, first);
  if ((t.style & WS_VISIBLE) && !d->ended) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  return dlg;
}

// A template given by address alone is read within this bound, as its caller vouches for it.
constexpr size_t kIndirectBound = 0x10000;

const void* TemplateOf(HINSTANCE instance, LPCSTR name, size_t* size) {
  HRSRC r = FindResourceA(instance, name, RT_DIALOG);
  *size = r ? SizeofResource(instance, r) : 0;
  return r ? LockResource(LoadResource(instance, r)) : nullptr;
}

}  // namespace

HWND pel::ctl::CreateChildDialog(HINSTANCE instance, const void* tmpl, size_t size, HWND parent, DLGPROC proc,
                                 LPARAM param) {
  return MakeDialog(instance, tmpl, size ? size : kIndirectBound, parent, proc, param, false, true);
}

SIZE pel::ctl::TemplatePixels(const void* tmpl, size_t size) {
  pel::user::DialogTemplate t;
  if (!tmpl || !pel::user::ReadDialogTemplate(tmpl, size ? size : kIndirectBound, &t)) return SIZE{0, 0};
  HFONT font = nullptr;
  if ((t.style & DS_SETFONT) && t.pointSize)
    font = CreateFontA(-(t.pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                       Narrow(t.fontName).c_str());
  int bx = 6, by = 12;
  MeasureFont(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &bx, &by);
  if (font) DeleteObject(font);
  return SIZE{(t.cx * bx + 2) / 4, (t.cy * by + 4) / 8};
}

const void* pel::ctl::DialogTemplateOf(HINSTANCE instance, LPCSTR name, size_t* size) {
  return TemplateOf(instance, name, size);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return MakeDialog(instance, tmpl, kIndirectBound, owner, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  size_t size;
  const void* t = TemplateOf(instance, name, &size);
  return t ? MakeDialog(instance, t, size, owner, proc, param, false) : nullptr;
}

namespace {
// Disables the owner, serves messages until EndDialog, and destroys the dialog.
INT_PTR ModalLoop(HWND dlg, HWND root) {
  auto d = Find(dlg);
  if (!d) return -1;
  if (!d->ended && root && IsWindowEnabled(root)) {
    EnableWindow(root, FALSE);
    d->disabledOwner = root;
  }
  if (!d->ended) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  MSG m;
  while (!d->ended && IsWindow(dlg)) {
    BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (got < 0) break;
    if (!IsDialogMessageA(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  if (d->disabledOwner) EnableWindow(d->disabledOwner, TRUE), d->disabledOwner = nullptr;
  INT_PTR result = d->ended ? d->result : -1;
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

}  // namespace

INT_PTR pel::ctl::RunModalDialog(HWND dlg, HWND owner) { return ModalLoop(dlg, owner ? GetAncestor(owner, GA_ROOT) : nullptr); }

HWND pel::ctl::MakeDialogWindow(HWND owner, LPCSTR title, DWORD style, int cw, int ch, DLGPROC proc, HFONT font,
                                bool modal) {
  RegisterClasses();
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND dlg = CreateWindowExA(WS_EX_DLGMODALFRAME, WC_DIALOG, title, style & ~WS_VISIBLE, 0, 0, cw,
                             ch, root, nullptr, nullptr, nullptr);
  if (!dlg) return nullptr;
  // The size asked for is the client's: grow the window by its frame, centred on the screen.
  RECT wr, cr;
  GetWindowRect(dlg, &wr);
  GetClientRect(dlg, &cr);
  int w = cw + (wr.right - wr.left) - cr.right, h = ch + (wr.bottom - wr.top) - cr.bottom;
  SetWindowPos(dlg, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  auto d = Make(dlg);
  d->modal = modal;
  d->font = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  MeasureFont(d->font, &d->baseX, &d->baseY);
  SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  return dlg;
}

void pel::ctl::FocusDialogControl(HWND dialog, HWND control) { FocusControl(dialog, control); }

void pel::ctl::SetDefaultId(HWND dialog, WORD id) {
  if (auto d = Find(dialog)) d->defId = id;
}

namespace {
INT_PTR RunModal(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, size_t size, HWND owner, DLGPROC proc, LPARAM param) {
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND dlg = MakeDialog(instance, tmpl, size, owner, proc, param, true);
  if (!dlg) return -1;
  return ModalLoop(dlg, root);
}
}  // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return RunModal(instance, tmpl, kIndirectBound, owner, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  size_t size;
  const void* t = TemplateOf(instance, name, &size);
  return t ? RunModal(instance, t, size, owner, proc, param) : -1;
}

bool pel::user::DialogEnded(HWND dialog, INT_PTR* result) {
  auto d = Find(dialog);
  if (!d || !d->ended) return false;
  if (result) *result = d->result;
  return true;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto d = Find(dialog);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->ended = true;
  d->result = result;
  // The owner comes back before the dialog goes, so activation returns to it.
  if (d->disabledOwner) EnableWindow(d->disabledOwner, TRUE), d->disabledOwner = nullptr;
  ShowWindow(dialog, SW_HIDE);
  PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

namespace {
// The dialog's controls in tab order, going into child dialogs that are control parents
// (property pages); `stop` marks the tab stops.
void TabOrder(HWND parent, std::vector<HWND>* order, std::vector<bool>* stop) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(c)) {
      TabOrder(c, order, stop);
      continue;
    }
    order->push_back(c);
    stop->push_back((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && Usable(c));
  }
}
}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> order;
  std::vector<bool> stop;
  TabOrder(dialog, &order, &stop);
  std::vector<HWND> stops;
  for (size_t i = 0; i < order.size(); ++i)
    if (stop[i]) stops.push_back(order[i]);
  if (stops.empty()) return control;
  // A window inside a control (a drop-down combo box's edit) goes on from that control.
  for (HWND c = control; c && c != dialog && std::find(order.begin(), order.end(), control) == order.end();
       c = GetParent(c))
    if (std::find(order.begin(), order.end(), c) != order.end()) control = c;
  size_t n = stops.size(), at = n;
  for (size_t i = 0; i < n; ++i)
    if (stops[i] == control) at = i;
  if (at == n) {
    // Not a tab stop itself: from the control's place in the order.
    if (!control) return previous ? stops.back() : stops.front();
    size_t pos = 0;
    bool found = false;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == control) {
        found = true;
        break;
      }
      if (stop[i]) ++pos;
    }
    if (!found) return previous ? stops.back() : stops.front();
    return previous ? stops[(pos + n - 1) % n] : stops[pos % n];
  }
  return previous ? stops[(at + n - 1) % n] : stops[(at + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  size_t at = all.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == control) at = i;
  if (at == all.size()) return all.empty() ? nullptr : all.front();
  // The group runs from the WS_GROUP control at or before this one to the next WS_GROUP one.
  size_t start = at;
  while (start > 0 && !(GetWindowLongA(all[start], GWL_STYLE) & WS_GROUP)) --start;
  size_t end = at + 1;
  while (end < all.size() && !(GetWindowLongA(all[end], GWL_STYLE) & WS_GROUP)) ++end;
  size_t n = end - start;
  for (size_t step = 1; step < n; ++step) {
    size_t i = previous ? start + (at - start + n - step) % n : start + (at - start + step) % n;
    if (Usable(all[i])) return all[i];
  }
  return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!dialog || !msg || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  // A key the dialog manager does not use is translated before it is dispatched, as the
  // caller's own loop would have done: its characters (WM_CHAR for an edit, WM_SYSCHAR for a
  // mnemonic, WM_KEYF1 for help) come back through here.
  auto dispatch = [&] {
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
  };
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR) return dispatch();
  LONG code = CodeOf(msg->hwnd, msg);
  if (code & DLGC_WANTMESSAGE) return dispatch();
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    if (focus && !IsChild(dialog, focus)) focus = nullptr;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        FocusControl(dialog, GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
        return TRUE;
      case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (!next || next == focus) return TRUE;
        FocusControl(dialog, next);
        if (CodeOf(next, nullptr) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
        return TRUE;
      }
      case VK_RETURN: {
        WORD id = IDOK;
        HWND target;
        if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
          id = static_cast<WORD>(GetDlgCtrlID(focus));
        } else {
          LRESULT r = SendMessageA(dialog, DM_GETDEFID, 0, 0);
          if (HIWORD(r) == DC_HASDEFID) id = LOWORD(r);
        }
        target = GetDlgItem(dialog, id);
        if (target && !IsWindowEnabled(target)) return MessageBeep(0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(target));
        return TRUE;
      }
      case VK_ESCAPE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) return MessageBeep(0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
      }
    }
    return dispatch();
  }
  if (msg->message == WM_CHAR && (code & DLGC_WANTCHARS)) return dispatch();
  if (Mnemonic(dialog, static_cast<unsigned char>(msg->wParam))) return TRUE;
  return dispatch();
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto d = Find(dialog);
  if (!d || !rect) return FALSE;
  rect->left = (rect->left * d->baseX + 2) / 4;
  rect->right = (rect->right * d->baseX + 2) / 4;
  rect->top = (rect->top * d->baseY + 4) / 8;
  rect->bottom = (rect->bottom * d->baseY + 4) / 8;
  return TRUE;
}

LONG GetDialogBaseUnits() {
  static int bx = 0, by = 0;
  if (!bx) {
    bx = 8, by = 16;
    MeasureFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &bx, &by);
  }
  return MAKELONG(bx, by);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && size > 0) *buffer = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, s.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buf[64];
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  GetWindowTextA(c, buf, sizeof buf);
  const char* p = buf;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-' && isSigned) negative = true, ++p;
  else if (*p == '+') ++p;
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p++ - '0');
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;  // out of range: not translated
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  if (isSigned && !negative && v > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(dialog, id);
    if (c) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

BOOL MessageBeep(UINT) { return TRUE; }

namespace {

struct BoxButton {
  int id;
  const char* text;
};

INT_PTR CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return FALSE;
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  WORD id = LOWORD(wParam);
  // Esc and the close box answer only where the box has a way out.
  if (!GetDlgItem(hwnd, id)) {
    if (id != IDCANCEL) return TRUE;
    if (GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDYES)) id = IDOK;
    else return TRUE;
  }
  EndDialog(hwnd, id);
  return TRUE;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  pel::ctl::RegisterClasses();
  static const BoxButton kOk{IDOK, "OK"}, kCancel{IDCANCEL, "キャンセル"}, kYes{IDYES, "はい(&Y)"},
      kNo{IDNO, "いいえ(&N)"}, kAbort{IDABORT, "中止(&A)"}, kRetry{IDRETRY, "再試行(&R)"}, kIgnore{IDIGNORE, "無視(&I)"};
  std::vector<BoxButton> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {kOk, kCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {kAbort, kRetry, kIgnore}; break;
    case MB_YESNOCANCEL: buttons = {kYes, kNo, kCancel}; break;
    case MB_YESNO: buttons = {kYes, kNo}; break;
    case MB_RETRYCANCEL: buttons = {kRetry, kCancel}; break;
    default: buttons = {kOk}; break;
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  std::string body = text ? text : "";
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, font);
  RECT tr{0, 0, 400, 0};
  DrawTextA(mdc, body.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  bool icon = (type & MB_ICONMASK) != 0;
  int left = icon ? 60 : 16, bw = 75, bh = 23, gap = 8;
  int rowWidth = static_cast<int>(buttons.size()) * (bw + gap) - gap;
  int cw = std::max<int>(left + tr.right + 16, rowWidth + 32), ch = std::max<int>(tr.bottom, icon ? 32 : 0) + 20 + bh + 24;
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND dlg = pel::ctl::MakeDialogWindow(root, caption ? caption : "エラー", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                        cw, ch, &MessageBoxProc, font, true);
  if (!dlg) return 0;
  auto d = Find(dlg);
  if (icon) {
    LPCSTR which = IDI_INFORMATION;
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: which = IDI_ERROR; break;
      case MB_ICONQUESTION: which = IDI_QUESTION; break;
      case MB_ICONEXCLAMATION: which = IDI_WARNING; break;
    }
    HWND ic = CreateWindowExA(0, WC_STATICA, nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 16, 10, 32, 32, dlg,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(0xFFFE)), nullptr, nullptr);
    SendMessageA(ic, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, which)), 0);
  }
  HWND label = CreateWindowExA(0, WC_STATICA, body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, left, 10,
                               tr.right + 2, std::max<LONG>(tr.bottom, 16), dlg,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(0xFFFF)), nullptr, nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  int x = (cw - rowWidth) / 2, y = ch - bh - 12;
  HWND focus = nullptr;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExA(0, WC_BUTTONA, buttons[i].text, style, x, y, bw, bh, dlg,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(buttons[i].id)), nullptr, nullptr);
    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (i == def) d->defId = static_cast<WORD>(buttons[i].id), focus = b;
    x += bw + gap;
  }
  SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), 0);
  FocusControl(dlg, focus);
  return static_cast<int>(ModalLoop(dlg, root));
}
