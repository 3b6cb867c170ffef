// The progress dialog shown on the screen: resource 101 on the dialog thread.
#include "lwdbbld/progress.h"
#include "user/commctrl.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace lwdbbld {

namespace {

// How often the dialog thread looks at the quit event between messages.
constexpr UINT kQuitPollMs = 50;

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND: {
      auto* run = reinterpret_cast<RunState*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (run && HIWORD(wParam) == BN_CLICKED) OnProgressDialogCommand(*run, LOWORD(wParam));
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void DialogProgress::RunDialog(RunState& run, HANDLE quit) {
  InitCommonControls();
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, ProgressDialogProc,
                                   reinterpret_cast<LPARAM>(&run));
  if (dialog) {
    std::lock_guard<std::mutex> guard(lock_);
    dialog_ = dialog;
  }
  OnProgressDialogInit(run, dialog);
  UINT_PTR timer = dialog ? SetTimer(dialog, 1, kQuitPollMs, nullptr) : 0;
  while (WaitForSingleObject(quit, dialog ? 0 : INFINITE) == WAIT_TIMEOUT) {
    MSG m;
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
    if (!IsDialogMessageA(dialog, &m)) DispatchMessageA(&m);
  }
  if (timer) KillTimer(dialog, timer);
  {
    std::lock_guard<std::mutex> guard(lock_);
    dialog_ = nullptr;
  }
  if (dialog) DestroyWindow(dialog);
}

bool DialogProgress::DialogExists() { return Window() != nullptr; }

HWND DialogProgress::Window() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dialog_;
}

void DialogProgress::SetStatusText(const std::string& text) {
  if (HWND d = Window()) SetDlgItemTextA(d, kStatusLine, text.c_str());
}

void DialogProgress::SetCounterText(const std::string& text) {
  if (HWND d = Window()) SetDlgItemTextA(d, kCounterText, text.c_str());
}

void DialogProgress::SetBarRange(int low, int high) {
  if (HWND d = Window()) SendDlgItemMessageA(d, kProgressBar, PBM_SETRANGE32, low, high);
}

void DialogProgress::SetBarPosition(int position) {
  if (HWND d = Window()) SendDlgItemMessageA(d, kProgressBar, PBM_SETPOS, position, 0);
}

void DialogProgress::DisableCancel() {
  if (HWND d = Window()) EnableWindow(GetDlgItem(d, kCancelButton), FALSE);
}

}  // namespace lwdbbld
