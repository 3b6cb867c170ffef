// What scripts and other browser windows ask of a frame: requests the host carries out, the
// history steps, pages the control writes itself, and restoring frames from frame records.
#include <algorithm>
#include <new>

#include "pagekit/genfunc.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmview.h"
#include "trailbook/history.h"

namespace {
constexpr DWORD kRestoredFlag = 32;
// A record the host marked as kept: its frame stays as it is unless the record asks for a reload.
constexpr int kKeptTail = 3;
}

int CHtmFrameWnd::RequestNavigation(const char* url, const char* post, LONG postLength, DWORD flags) {
  if (m_pControl && m_pControl->Host())
    m_pControl->Host()->DrawRequest(url ? url : "", static_cast<LONG>(flags), post, post ? std::max<LONG>(0, postLength) : 0,
                                    IsTop() ? "_top" : "", m_node.m_nFrameId);
  if (HWND view = GetViewHwnd()) SetForegroundWindow(GetAncestor(view, GA_ROOT));
  return 1;
}

void CHtmFrameWnd::Reload(int flag) {
  if (!m_pControl) return;
  if (flag == 0 && !m_document.m_bUnreloadable && !m_document.m_strAddress.empty()) {
    if (m_pControl->Host())
      m_pControl->Host()->DrawRequest(m_document.m_strAddress.c_str(), 0, nullptr, 0,
                                      IsTop() ? "_top" : m_strName.c_str(), m_node.m_nFrameId);
    return;
  }
  m_pControl->FireExecContainerCmd(303, 0, 0);
}

void CHtmFrameWnd::GoHistory(int steps) {
  if (steps == 0) {
    InvalidateRect(m_hWnd, nullptr, TRUE);
    if (GetViewHwnd()) InvalidateRect(GetViewHwnd(), nullptr, TRUE);
  } else if (m_pControl) {
    m_pControl->FireExecContainerCmd(steps < 0 ? 350 : 351, steps < 0 ? -steps : steps, 0);
  }
}

LONG CHtmFrameWnd::GetHistoryLength() { return m_pControl ? m_pControl->FireExecContainerCmd(352, 0, 0) : 0; }

int CHtmFrameWnd::OpenPageStream(const char* address, BOOL force) {
  try {
    if (m_pPageStream && !m_pPageStream->HasEnded()) {
      if (!force) return 1;
      m_pPageStream->SetEOF();
    }
    m_node.NotifyTree(2);
    const std::string keep = m_document.m_strAddress.empty() ? " " : m_document.m_strAddress;
    ResetContent(keep.c_str());
    m_pPageStream = std::make_unique<CHtmPageStream>(&m_document);
    // The parser hands each piece over at once instead of waiting out the hand-over delay.
    m_document.m_bImmediate = 1;
    m_pPageStream->Open("text/html");
    if (address && *address) m_document.m_strAddress = address;
    if (m_pControl) m_pControl->m_bPageStarted = m_pControl->m_bDrawStarted = true;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CHtmFrameWnd::LoadPageFromFile(const char* path) {
  if ((!m_pPageStream || m_pPageStream->HasEnded()) && !OpenPageStream(nullptr, FALSE)) return 0;
  if (!m_pPageStream) return 0;
  return m_pPageStream->WriteFile(path);
}

int CHtmFrameWnd::EndPageStream() { return m_pPageStream ? m_pPageStream->SetEOF() : 0; }

int CHtmFrameWnd::RestoreHistory(CMarkRecordList* history) {
  int loaded = 0;
  if (CMarkRecord* r = FindFrameHistoryRecord(history, m_node.m_nFrameId)) {
    const char* url = r->m_pszText[0] ? r->m_pszText[0] : "";
    const bool reload = (r->m_nHead[0] & 1) != 0;
    const bool kept = r->m_nTail[kKeptTail] != 0;
    if (*url && (reload || (!kept && m_document.m_strAddress != url))) {
      HtmNavigation nav;
      nav.url = url;
      nav.flags = static_cast<DWORD>(r->m_nHead[0]) | kRestoredFlag;
      if (r->m_pszText[1]) nav.post = r->m_pszText[1];
      nav.frameId = m_node.m_nFrameId;
      nav.posX = r->m_nHead[1];
      nav.posY = r->m_nHead[2];
      loaded = Navigate(nav) ? 1 : 0;
    }
  }
  const std::vector<CHtmFrameNode*> children = m_node.m_children;
  for (CHtmFrameNode* c : children)
    if (c->m_pWnd) loaded |= c->m_pWnd->RestoreHistory(history);
  return loaded;
}

void CHtmFrameWnd::ScrollToPoint(LONG x, LONG y) {
  CHtmPainter* painter = Painter();
  if (!painter) return;
  painter->m_scroll = {std::max<LONG>(0, x), std::max<LONG>(0, y)};
  int page = 0;
  // The bars pull the origin back inside the content.
  ScrollPermille(true, &page);
  ScrollPermille(false, &page);
  UpdateScrollBars(TRUE);
  if (GetViewHwnd()) InvalidateRect(GetViewHwnd(), nullptr, TRUE);
}

void CHtmFrameWnd::GoToName(const char* address, const char* name) {
  const std::string to = address ? address : "";
  m_node.NotifyTree(2);
  if (!m_pControl) return;
  m_pControl->FireExecContainerCmd(1003, 0, 0);
  if (CMarkRecord* r = HtmFindFrameRecord(m_pControl->GetFrameRecords(), m_node.m_nFrameId)) {
    GENFreeString(&r->m_pszText[0]);
    r->m_pszText[0] = GENAllocStrcpy(to.c_str());
  }
  m_document.m_strAddress = to;
  m_pControl->m_bViewChanged = false;
  {
    std::lock_guard<std::mutex> page(m_pControl->m_pageLock);
    if (m_pControl->m_strFirstURL.empty()) m_pControl->m_strFirstURL = to;
    if (IsTop()) m_pControl->m_strPageURL = to;
  }
  SetAnchor(name);
  CHtmPainter* painter = Painter();
  const bool found = m_pView && View().ApplyPendingJump();
  if (painter) {
    painter->m_scroll.x = 0;
    if (!found) painter->m_scroll.y = 0;
    UpdateScrollBars(TRUE);
  }
  if (GetViewHwnd()) InvalidateRect(GetViewHwnd(), nullptr, TRUE);
  m_pControl->FinishViewChange(this);
}
