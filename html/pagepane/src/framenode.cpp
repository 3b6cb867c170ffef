// The frame tree: the nodes of the control's frames, their searches, totals and reloads.
#include <cstring>

#include "pagekit/genfunc.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmframenode.h"
#include "trailbook/history.h"

// Holds the tree of frames as plain parent and child pointers and answers questions about it by
// recursion: a node looks at its own window, document or load list first, then asks its children.
// The name, id, window and loader searches stop at the first match and visit the children from
// last to first, so of two siblings with one name the later is found. Nodes do not own their
// windows or children, and a node without a window has neither control nor document. ReloadFrames
// navigates the frames below a node again, from their addresses and saved records.
CHtmFrameNode::CHtmFrameNode(CHtmFrameWnd* wnd) : m_pWnd(wnd), m_loadList(this) {}

CHtmFrameNode::~CHtmFrameNode() {
  GENFreeString(&m_pszFramesetLoad);
  GENFreeString(&m_pszFramesetUnload);
}

CRURUrizareCtrl* CHtmFrameNode::GetControl() { return m_pWnd ? m_pWnd->m_pControl : nullptr; }

CHtmDocument* CHtmFrameNode::GetDocument() { return m_pWnd ? &m_pWnd->m_document : nullptr; }

void CHtmFrameNode::SumTotals(LONG* sums) {
  m_loadList.AddTotals(sums);
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) (*it)->SumTotals(sums);
}

int CHtmFrameNode::CountLoadsRecursive() {
  int n = m_loadList.GetCount();
  for (CHtmFrameNode* c : m_children) n += c->CountLoadsRecursive();
  return n;
}

void CHtmFrameNode::NotifyTree(int endCode) {
  m_loadList.AbortAll(endCode);
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) (*it)->NotifyTree(endCode);
}

CHtmFrameNode* CHtmFrameNode::FindByName(const char* name) {
  if (!name) return nullptr;
  if (m_pWnd && m_pWnd->m_strName == name) return this;
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if (CHtmFrameNode* f = (*it)->FindByName(name)) return f;
  return nullptr;
}

CHtmFrameNode* CHtmFrameNode::FindById(LONG id) {
  if (m_nFrameId == id) return this;
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if (CHtmFrameNode* f = (*it)->FindById(id)) return f;
  return nullptr;
}

CHtmFrameNode* CHtmFrameNode::FindByWindow(HWND hwnd) {
  if (m_pWnd && m_pWnd->GetSafeHwnd() == hwnd) return this;
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if (CHtmFrameNode* f = (*it)->FindByWindow(hwnd)) return f;
  return nullptr;
}

CHtmLoader* CHtmFrameNode::FindLoader(DWORD serial) {
  if (CHtmLoader* l = m_loadList.FindByRequest(serial)) return l;
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if (CHtmLoader* l = (*it)->FindLoader(serial)) return l;
  return nullptr;
}

int CHtmFrameNode::CountAddressedFrames() {
  int n = 0;
  for (CHtmFrameNode* c : m_children) {
    CHtmDocument* d = c->GetDocument();
    // A frame with an address counts as one and is not entered; one without passes on the count of
    // its own children. Two addressed children and one plain child holding two addressed frames
    // give 1 + 1 + 2 = 4.
    n += d && !d->m_strAddress.empty() ? 1 : c->CountAddressedFrames();
  }
  return n;
}

// The search starts above this node; without an addressed ancestor the node itself comes back,
// never null.
CHtmFrameNode* CHtmFrameNode::FindAddressedAncestor() {
  for (CHtmFrameNode* up = m_pParent; up; up = up->m_pParent)
    if (up->GetDocument() && !up->GetDocument()->m_strAddress.empty()) return up;
  return this;
}

void CHtmFrameNode::ReloadFrames() {
  // Init and Unlink alter m_children; the copy keeps the loop intact if a navigation reaches them.
  const std::vector<CHtmFrameNode*> children = m_children;
  for (CHtmFrameNode* c : children) {
    CHtmDocument* d = c->GetDocument();
    if (c->m_pParent && d && !d->m_strAddress.empty() && c->m_pWnd) {
      HtmNavigation nav;
      nav.url = d->m_strAddress;
      nav.flags = c->m_pWnd->m_dwFlags | 0x10;
      CMarkRecord* r = HtmFindFrameRecord(c->GetControl() ? c->GetControl()->GetFrameRecords() : nullptr, c->m_nFrameId);
      // A saved record replaces the window's flags and adds post data, scroll position and anchor;
      // 0x10 is set either way.
      if (r) {
        nav.flags = static_cast<DWORD>(r->m_nHead[0]) | 0x10;
        if (r->m_pszText[1]) nav.post = r->m_pszText[1];
        nav.posX = r->m_nHead[1];
        nav.posY = r->m_nHead[2];
        if (r->m_pszText[2]) nav.anchor = r->m_pszText[2];
      }
      c->m_pWnd->Navigate(nav);
    }
    c->ReloadFrames();
  }
}
