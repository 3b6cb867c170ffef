// The colour dialog: two grids of colour cells (basic and custom), red, green and blue fields, a
// swatch of the current colour and a button that puts it among the custom colours.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "common.h"
#include "user/colordlg.h"

namespace pel::ctl {
// Kept with the file dialogs.
void SetCommonDialogError(DWORD error);
HWND CommonDialogChild(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h);
}

namespace {

constexpr char kGridClass[] = "PelColorGrid";
constexpr int kCellW = 22, kCellH = 18, kGap = 4;
// Posted by ChooseColorA to its own dialog, so that a script starts once the modal loop handles
// messages.
constexpr UINT kRunScript = WM_APP + 0x3C0;

// Eight hues across, from light to dark down, then the greys.
constexpr COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Waits for the next ChooseColorA on the same thread, which takes it; other threads do not see it.
thread_local pel::ctl::ColorDialogScript t_script;

// Attached to a grid window and deleted by it at WM_NCDESTROY. The colours are borrowed from the
// ColorDialog, so a change there shows at the next repaint.
struct Grid {
  std::vector<COLORREF>* colours = nullptr;
  int sel = -1;
};

// Null until MakeGrid stores the state, which is after the window's creation messages, so GridProc
// has to cope with null.
Grid* GridOf(HWND h) { return reinterpret_cast<Grid*>(GetWindowLongPtrA(h, GWLP_USERDATA)); }

// Eight cells to a row, with a pitch of 26 by 22 pixels. Cell 10 is column 2 of row 1 and gives
// (54, 24, 76, 42). The offset of 2 leaves room for the selection frame, which is drawn 2 pixels
// outside the cell.
RECT CellRect(int i) {
  const int x = (i % 8) * (kCellW + kGap), y = (i / 8) * (kCellH + kGap);
  return {x + 2, y + 2, x + 2 + kCellW, y + 2 + kCellH};
}

LRESULT CALLBACK GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Grid* g = GridOf(hwnd);
  switch (msg) {
    case WM_NCDESTROY:
      delete g;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      break;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) {
        if (!g || !g->colours) return;
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        for (int i = 0; i < static_cast<int>(g->colours->size()); ++i) {
          RECT r = CellRect(i);
          DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
          RECT in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
          // The high byte of a COLORREF can select a palette form; clearing it leaves plain red,
          // green and blue.
          HBRUSH b = CreateSolidBrush((*g->colours)[static_cast<size_t>(i)] & 0x00FFFFFF);
          FillRect(dc, &in, b);
          DeleteObject(b);
          if (i == g->sel) {
            RECT f{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
            FrameRect(dc, &f, black);
          }
        }
      });
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      if (!g || !g->colours) return 0;
      const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      for (int i = 0; i < static_cast<int>(g->colours->size()); ++i) {
        RECT r = CellRect(i);
        // A click in the gap between cells matches none, so the selection stays and the parent
        // hears nothing.
        if (PtInRect(&r, p)) {
          g->sel = i;
          InvalidateRect(hwnd, nullptr, TRUE);
          const int id = GetDlgCtrlID(hwnd);
          // sel must be set by now: the parent answers this message by asking for it with
          // CGM_GETSEL.
          SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, CGN_SELECT), reinterpret_cast<LPARAM>(hwnd));
          break;
        }
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      // The arrows move the selection a cell at a time, as a click on that cell would.
      if (!g || !g->colours || g->colours->empty()) return 0;
      const int n = static_cast<int>(g->colours->size());
      // With nothing selected the move starts from cell 0, so the right arrow selects cell 1. A
      // move that would leave the grid stays put: with 48 cells, down from 3 goes to 11, but from
      // 42 it stays at 42. The parent is notified in both cases.
      int at = g->sel < 0 ? 0 : g->sel;
      switch (wParam) {
        case VK_LEFT: at = at > 0 ? at - 1 : at; break;
        case VK_RIGHT: at = at + 1 < n ? at + 1 : at; break;
        case VK_UP: at = at >= 8 ? at - 8 : at; break;
        case VK_DOWN: at = at + 8 < n ? at + 8 : at; break;
        default: return DefWindowProcA(hwnd, msg, wParam, lParam);
      }
      g->sel = at;
      InvalidateRect(hwnd, nullptr, TRUE);
      SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), CGN_SELECT), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case CGM_SETSEL:
      if (g && g->colours) {
        const int i = static_cast<int>(static_cast<INT_PTR>(wParam));
        // An index out of range, -1 included, clears the selection. No CGN_SELECT is sent, so the
        // dialog can set the grids without being called back.
        g->sel = i >= 0 && i < static_cast<int>(g->colours->size()) ? i : -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case CGM_GETSEL:
      return g ? g->sel : -1;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Lives on the stack of ChooseColorA for one call, and the dialog window points to it. custom is a
// working copy of the caller's 16 colours. nextCustom stays within 0 to 15, because it comes from
// a valid cell index or a remainder by 16.
struct ColorDialog {
  CHOOSECOLORA* cc = nullptr;
  std::vector<COLORREF> basic, custom;
  COLORREF current = 0;
  int nextCustom = 0;
  bool filling = false;  // the fields are being set from the colour, not typed
  pel::ctl::ColorDialogScript script;
};

// Null until ChooseColorA stores the pointer, so ColorProc and SwatchProc check for it.
ColorDialog* DialogOf(HWND dlg) { return reinterpret_cast<ColorDialog*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

HWND Child(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
  return pel::ctl::CommonDialogChild(dlg, cls, text, style, id, x, y, w, h);
}

// A field's value: its digits, at most 255; anything else counts as 0.
int FieldValue(HWND dlg, int id) {
  char text[16] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    // Limiting at each digit also keeps a long number from overflowing: "300" goes 3, 30, 255. A
    // single other character makes the whole field 0, so "12a" gives 0.
    v = std::min(255L, v * 10 + (*p - '0'));
  }
  return static_cast<int>(v);
}

void ShowColour(HWND dlg, ColorDialog* d, COLORREF c) {
  d->current = c & 0x00FFFFFF;
  // Setting a field's text raises EN_CHANGE at once. Without the flag, the change of the red field
  // would rebuild the colour from the new red and the old green and blue.
  d->filling = true;
  char text[8];
  const int parts[3] = {GetRValue(d->current), GetGValue(d->current), GetBValue(d->current)};
  const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
  for (int i = 0; i < 3; ++i) {
    snprintf(text, sizeof text, "%d", parts[i]);
    SetDlgItemTextA(dlg, ids[i], text);
  }
  d->filling = false;
  InvalidateRect(GetDlgItem(dlg, COLOR_CURRENT), nullptr, TRUE);
}

// Looks for the current colour among the basic colours first, then the custom ones, and selects
// the first match only: RGB(64, 0, 64) stands at 38 and 46 of the basic colours, and 38 is chosen.
// Without a match both grids end up with no selection.
void SelectMatching(HWND dlg, ColorDialog* d) {
  for (int grid : {COLOR_BASIC_GRID, COLOR_CUSTOM_GRID}) {
    const std::vector<COLORREF>& v = grid == COLOR_BASIC_GRID ? d->basic : d->custom;
    auto at = std::find(v.begin(), v.end(), d->current);
    SendDlgItemMessageA(dlg, grid, CGM_SETSEL, at == v.end() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(at - v.begin()), 0);
    if (at != v.end()) {
      // One selection in the two grids.
      SendDlgItemMessageA(dlg, grid == COLOR_BASIC_GRID ? COLOR_CUSTOM_GRID : COLOR_BASIC_GRID, CGM_SETSEL,
                          static_cast<WPARAM>(-1), 0);
      return;
    }
  }
}

LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    return pel::ctl::Paint(hwnd, [&](HDC dc) {
      ColorDialog* d = DialogOf(GetParent(hwnd));
      RECT r;
      GetClientRect(hwnd, &r);
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      HBRUSH b = CreateSolidBrush(d ? d->current : 0);
      FillRect(dc, &in, b);
      DeleteObject(b);
    });
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterOwnClasses() {
  // Window classes belong to the process, so they are registered once even when several threads
  // open the dialog.
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto [name, proc] : {std::pair<const char*, WNDPROC>{kGridClass, GridProc}, {"PelColorSwatch", SwatchProc}}) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = name;
      // A system colour used as a class brush is passed as its index plus one.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
      RegisterClassA(&wc);
    }
  });
}

HWND MakeGrid(HWND dlg, int id, std::vector<COLORREF>* colours, int x, int y) {
  // Rounds up to whole rows: 48 colours make 6 rows and 16 make 2.
  const int rows = static_cast<int>(colours->size() + 7) / 8;
  HWND g = Child(dlg, kGridClass, "", WS_TABSTOP, id, x, y, 8 * (kCellW + kGap), rows * (kCellH + kGap));
  if (g) {
    auto* state = new Grid;
    state->colours = colours;
    SetWindowLongPtrA(g, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  }
  return g;
}

INT_PTR CALLBACK ColorProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  ColorDialog* d = DialogOf(dlg);
  if (!d) return FALSE;
  CHOOSECOLORA* cc = d->cc;
  // The hook sees a message first, and a non-zero result ends its handling here. WM_INITDIALOG is
  // left out because ChooseColorA calls the hook for it directly, with cc as lParam.
  if (msg != WM_INITDIALOG && (cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook && cc->lpfnHook(dlg, msg, wParam, lParam))
    return TRUE;
  switch (msg) {
    case kRunScript:
      if (d->script) {
        pel::ctl::ColorDialogScript script = std::move(d->script);
        script(dlg);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case COLOR_BASIC_GRID:
        case COLOR_CUSTOM_GRID:
          if (code == CGN_SELECT) {
            const std::vector<COLORREF>& v = id == COLOR_BASIC_GRID ? d->basic : d->custom;
            const INT_PTR i = SendDlgItemMessageA(dlg, id, CGM_GETSEL, 0, 0);
            if (i >= 0 && static_cast<size_t>(i) < v.size()) {
              ShowColour(dlg, d, v[static_cast<size_t>(i)]);
              // Keeps a single selection across the two grids.
              SendDlgItemMessageA(dlg, id == COLOR_BASIC_GRID ? COLOR_CUSTOM_GRID : COLOR_BASIC_GRID, CGM_SETSEL,
                                  static_cast<WPARAM>(-1), 0);
              // The clicked custom cell becomes the one the add button overwrites.
              if (id == COLOR_CUSTOM_GRID) d->nextCustom = static_cast<int>(i);
            }
          }
          return TRUE;
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
          if (code == EN_CHANGE && !d->filling) {
            // Typing changes the colour and the swatch but does not write the fields back, so the
            // text being edited is left alone.
            d->current = RGB(FieldValue(dlg, COLOR_RED), FieldValue(dlg, COLOR_GREEN), FieldValue(dlg, COLOR_BLUE));
            InvalidateRect(GetDlgItem(dlg, COLOR_CURRENT), nullptr, TRUE);
            SelectMatching(dlg, d);
          }
          return TRUE;
        case COLOR_ADD:
          if (code == BN_CLICKED) {
            // The chosen custom cell, else the next one in turn.
            d->custom[static_cast<size_t>(d->nextCustom)] = d->current;
            // The grid paints straight from d->custom, and this message also repaints it, so the
            // new colour appears.
            SendDlgItemMessageA(dlg, COLOR_CUSTOM_GRID, CGM_SETSEL, static_cast<WPARAM>(d->nextCustom), 0);
            SendDlgItemMessageA(dlg, COLOR_BASIC_GRID, CGM_SETSEL, static_cast<WPARAM>(-1), 0);
            // The next press fills the following cell; after cell 15 comes cell 0.
            d->nextCustom = (d->nextCustom + 1) % 16;
          }
          return TRUE;
        case IDOK:
          d->current = RGB(FieldValue(dlg, COLOR_RED), FieldValue(dlg, COLOR_GREEN), FieldValue(dlg, COLOR_BLUE));
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_CLOSE:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void pel::ctl::SetColorDialogScript(ColorDialogScript script) { t_script = std::move(script); }

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
  // The custom colours are required, because 16 entries are read from that array and written back
  // on OK.
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA) || !cc->lpCustColors) {
    pel::ctl::SetCommonDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  pel::ctl::SetCommonDialogError(0);
  RegisterOwnClasses();
  ColorDialog d;
  d.cc = cc;
  d.basic.assign(std::begin(kBasic), std::end(kBasic));
  d.custom.assign(cc->lpCustColors, cc->lpCustColors + 16);
  for (COLORREF& c : d.custom) c &= 0x00FFFFFF;
  d.script = std::move(t_script);
  // Emptied explicitly, since a moved-from object need not be empty; otherwise a later dialog
  // could run the script again.
  t_script = nullptr;
  // The grid is 8 * 26 = 208 wide, which makes the dialog 16 + 208 + 8 + 150 = 382.
  const int gridW = 8 * (kCellW + kGap), w = 16 + gridW + 8 + 150;
  HWND dlg = pel::ctl::MakeDialogWindow(cc->hwndOwner, "色の設定", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, w,
                                        240, &ColorProc, nullptr, true);
  if (!dlg) {
    pel::ctl::SetCommonDialogError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // Must come before the controls are filled, because ColorProc ignores messages until it finds d
  // here. The object is local, which works because this function stays in RunModalDialog while the
  // dialog is in use.
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&d));
  Child(dlg, WC_STATICA, "基本色(&B):", SS_LEFT, -1, 8, 6, gridW, 16);
  MakeGrid(dlg, COLOR_BASIC_GRID, &d.basic, 8, 22);
  Child(dlg, WC_STATICA, "作成した色(&C):", SS_LEFT, -1, 8, 160, gridW, 16);
  MakeGrid(dlg, COLOR_CUSTOM_GRID, &d.custom, 8, 176);
  const int fx = 16 + gridW;
  Child(dlg, "PelColorSwatch", "", 0, COLOR_CURRENT, fx, 22, 140, 48);
  const struct {
    const char* label;
    int id;
  } fields[] = {{"赤(&R):", COLOR_RED}, {"緑(&G):", COLOR_GREEN}, {"青(&U):", COLOR_BLUE}};
  int y = 80;
  for (const auto& f : fields) {
    Child(dlg, WC_STATICA, f.label, SS_LEFT, -1, fx, y + 3, 60, 16);
    HWND e = Child(dlg, WC_EDITA, "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, f.id, fx + 64, y, 60, 20);
    // Three digits still allow values up to 999; FieldValue brings those down to 255.
    SendMessageA(e, EM_LIMITTEXT, 3, 0);
    // The fields stand at 80, 106 and 132, which leaves 158 for the add button below.
    y += 26;
  }
  Child(dlg, WC_BUTTONA, "色の追加(&A)", BS_PUSHBUTTON | WS_TABSTOP, COLOR_ADD, fx, 158, 140, 23);
  // ColorProc has no case for this button, so a click on it is a matter for the hook.
  if (cc->Flags & CC_SHOWHELP) Child(dlg, WC_BUTTONA, "ヘルプ(&H)", BS_PUSHBUTTON | WS_TABSTOP, pshHelp, fx, 184, 140, 23);
  Child(dlg, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, fx, 210, 66, 23);
  Child(dlg, WC_BUTTONA, "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, fx + 74, 210, 66, 23);
  pel::ctl::SetDefaultId(dlg, IDOK);
  // Comes before SelectMatching, which searches for the colour set here. Without CC_RGBINIT the
  // dialog starts with black.
  ShowColour(dlg, &d, (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0);
  SelectMatching(dlg, &d);
  // Called once the controls exist and hold their values, so the hook can change them.
  if ((cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook) cc->lpfnHook(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(cc));
  pel::ctl::FocusDialogControl(dlg, GetDlgItem(dlg, IDOK));
  if (d.script) PostMessageA(dlg, kRunScript, 0, 0);
  const INT_PTR r = pel::ctl::RunModalDialog(dlg, cc->hwndOwner);
  // Any end other than OK leaves the caller's colour and custom colours as they were, including
  // custom colours added in the dialog.
  if (r != IDOK) return FALSE;
  cc->rgbResult = d.current;
  std::copy(d.custom.begin(), d.custom.end(), cc->lpCustColors);
  return TRUE;
}
