// The print dialog over the layer's one printer, which writes PDF files.
#include <cstdlib>
#include <mutex>
#include <string>

#include "common.h"
#include "user/printdlg.h"
#include "win32/path.h"

namespace pel::ctl {
void SetCommonDialogError(DWORD error);
}  // namespace pel::ctl

namespace {

constexpr UINT kRunScript = WM_APP + 0x3C1;
constexpr int kMostCopies = 999;

thread_local pel::ctl::PrintDialogScript t_script;

std::mutex& SetupLock() {
  static std::mutex m;
  return m;
}

pel::gdi::PrinterSetup& Setup() {
  static pel::gdi::PrinterSetup setup = [] {
    pel::gdi::PrinterSetup s;
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    s.output = std::string(temp) + "print.pdf";
    return s;
  }();
  return setup;
}

struct PrintDialog {
  PRINTDLGA* pd = nullptr;
  pel::ctl::PrintDialogScript script;
  std::string output;
  int copies = 1;
};

PrintDialog* DialogOf(HWND dlg) { return reinterpret_cast<PrintDialog*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

HWND Child(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dlg,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::string FieldText(HWND dlg, int id) {
  char text[MAX_PATH] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// The fields taken when they hold a file and a number of copies; else a beep, the field at
// fault gets the focus and the dialog stays.
bool TakeFields(HWND dlg, PrintDialog* d) {
  const std::string copies = FieldText(dlg, edt3);
  char* end = nullptr;
  const long n = std::strtol(copies.c_str(), &end, 10);
  if (copies.empty() || *end || n < 1 || n > kMostCopies) {
    MessageBeep(MB_ICONEXCLAMATION);
    pel::ctl::FocusDialogControl(dlg, GetDlgItem(dlg, edt3));
    return false;
  }
  const std::string output = FieldText(dlg, edt1);
  if (output.empty() || !pel::win32::ToLinuxPath(output)) {
    MessageBeep(MB_ICONEXCLAMATION);
    pel::ctl::FocusDialogControl(dlg, GetDlgItem(dlg, edt1));
    return false;
  }
  d->copies = static_cast<int>(n);
  d->output = output;
  return true;
}

INT_PTR CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  PrintDialog* d = DialogOf(dlg);
  if (!d) return FALSE;
  PRINTDLGA* pd = d->pd;
  if (msg != WM_INITDIALOG && (pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook &&
      pd->lpfnPrintHook(dlg, msg, wParam, lParam))
    return TRUE;
  switch (msg) {
    case kRunScript:
      if (d->script) {
        pel::ctl::PrintDialogScript script = std::move(d->script);
        script(dlg);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && TakeFields(dlg, d)) EndDialog(dlg, IDOK);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    case WM_CLOSE:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void pel::ctl::SetPrinterSetup(const pel::gdi::PrinterSetup& setup) {
  std::lock_guard<std::mutex> guard(SetupLock());
  Setup() = setup;
}

pel::gdi::PrinterSetup pel::ctl::GetPrinterSetup() {
  std::lock_guard<std::mutex> guard(SetupLock());
  return Setup();
}

void pel::ctl::SetPrintDialogScript(PrintDialogScript script) { t_script = std::move(script); }

BOOL PrintDlgA(LPPRINTDLGA pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
    pel::ctl::SetCommonDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  pel::ctl::SetCommonDialogError(0);
  pel::gdi::PrinterSetup setup = pel::ctl::GetPrinterSetup();
  PrintDialog d;
  d.pd = pd;
  d.output = setup.output;
  d.copies = pd->nCopies >= 1 && pd->nCopies <= kMostCopies ? pd->nCopies : 1;
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    d.script = std::move(t_script);
    t_script = nullptr;
    HWND dlg = pel::ctl::MakeDialogWindow(pd->hwndOwner, "印刷", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 380,
                                          150, &PrintProc, nullptr, true);
    if (!dlg) {
      pel::ctl::SetCommonDialogError(CDERR_DIALOGFAILURE);
      return FALSE;
    }
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&d));
    Child(dlg, WC_STATICA, "プリンタ名:", SS_LEFT, -1, 10, 12, 110, 16);
    Child(dlg, WC_STATICA, setup.name.c_str(), SS_LEFT, stc1, 124, 12, 246, 16);
    Child(dlg, WC_STATICA, "出力ファイル(&F):", SS_LEFT, -1, 10, 42, 110, 16);
    Child(dlg, WC_EDITA, d.output.c_str(), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, edt1, 124, 39, 246, 22);
    Child(dlg, WC_STATICA, "部数(&C):", SS_LEFT, -1, 10, 74, 110, 16);
    HWND copies = Child(dlg, WC_EDITA, std::to_string(d.copies).c_str(), ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP,
                        edt3, 124, 71, 60, 22);
    SendMessageA(copies, EM_LIMITTEXT, 3, 0);
    Child(dlg, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 214, 114, 75, 25);
    Child(dlg, WC_BUTTONA, "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 295, 114, 75, 25);
    pel::ctl::SetDefaultId(dlg, IDOK);
    if ((pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook)
      pd->lpfnPrintHook(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(pd));
    pel::ctl::FocusDialogControl(dlg, GetDlgItem(dlg, IDOK));
    if (d.script) PostMessageA(dlg, kRunScript, 0, 0);
    if (pel::ctl::RunModalDialog(dlg, pd->hwndOwner) != IDOK) return FALSE;
  }
  pd->nCopies = static_cast<WORD>(d.copies);
  pd->hDC = nullptr;
  if (pd->Flags & PD_RETURNDC) {
    setup.output = d.output;
    pd->hDC = pel::gdi::CreatePrinterDC(setup);
    if (!pd->hDC) {
      pel::ctl::SetCommonDialogError(PDERR_CREATEICFAILURE);
      return FALSE;
    }
  }
  return TRUE;
}
