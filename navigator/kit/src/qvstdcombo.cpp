// The combo base of the controls bound to system combo boxes: item and field heights.
#include "qvkit/qvstdlist.h"

void CQvStdComboCtrl::SetComboMetrics() {
  if (!m_hWnd) return;
  int th = TextHeight();
  oldField_ = QvOldComboField();
  ::SendMessageA(m_hWnd, CB_SETITEMHEIGHT, 0, MAKELPARAM(th, 0));
  ::SendMessageA(m_hWnd, CB_SETITEMHEIGHT, WPARAM(-1), MAKELPARAM(th + (oldField_ ? 8 : 2), 0));
  RECT wr{}, cr{};
  ::GetWindowRect(m_hWnd, &wr);
  ::GetClientRect(m_hWnd, &cr);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left, visibleRows_ * th + (cr.bottom - cr.top) + 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CString CQvStdComboCtrl::ItemText(int index) const { return QvComboItemText(m_hWnd, index); }
