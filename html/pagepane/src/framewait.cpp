// Stand-ins for the frame window's sizing, scroll bars and refresh timer until those land; the
// merge that brings them deletes this file.
#include "pagepane/htmframe.h"

CHtmFrameSet::~CHtmFrameSet() = default;
CHtmFrameKnob::~CHtmFrameKnob() = default;
int CHtmFrameWnd::RecalcLayout(BOOL) { return 0; }
void CHtmFrameWnd::UpdateScrollBars(BOOL) {}
void CHtmFrameWnd::SetRefreshTimer(int seconds) {
  if (m_hWnd) SetTimer(m_hWnd, kHtmRefreshTimer, seconds >= 2 ? UINT(seconds) * 1000 : 1000, nullptr);
}
