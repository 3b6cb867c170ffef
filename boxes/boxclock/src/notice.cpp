// The busy notice: dialog 103, closed by its button or when the build of the queue's head
// starts.
#include "notice.h"

#include "user/dialogs.h"

// The compiled resource table; naming it links it into the program with this file.
const PelResourceTable* BoxclockResources();

namespace boxclock {
namespace {

INT_PTR CALLBACK NoticeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    DestroyWindow(dlg);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

DialogNotice::~DialogNotice() { Close(); }

bool DialogNotice::Show(HWND owner) {
  if (dialog_ && IsWindow(dialog_)) {
    SetForegroundWindow(dialog_);
    return true;
  }
  if (!BoxclockResources()) return false;
  dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(103), owner, NoticeProc, 0);
  return dialog_ != nullptr;
}

void DialogNotice::Close() {
  if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
  dialog_ = nullptr;
}

}  // namespace boxclock
