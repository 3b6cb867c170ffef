/*
 * Builds and frees the tree of page nodes and the strings, links and font records its elements
 * hold. Appending returns the node that takes the next append, and closing a nested container
 * hands back its outer one, so a caller follows the nesting by return values. A container owns its
 * children; links and font records are counted and go with their last reference.
 */
#include <cstring>
#include <new>

#include "pagekit/genfunc.h"
#include "pagepane/htmimagemap.h"
#include "pagepane/htmnode.h"

CHtmNode* CHtmNode::Append(CHtmNode* node) {
  m_pNext = node;
  return node;
}

int CHtmNode::GetBoxSize(LONG* pair) {
  if (pair) pair[0] = pair[1] = 0;
  return 0;
}

CHtmNode* CHtmNode::GetOutermostContainer() {
  CHtmNode* at = this;
  // A bounded walk: a parent chain that loops must not hang the caller.
  for (int guard = 0; guard < 100000; ++guard) {
    CHtmNode* up = at->GetParentContainer();
    if (!up) break;
    at = up;
  }
  return at;
}

CHtmContainer::~CHtmContainer() {
  CHtmNode* n = m_pFirstChild;
  while (n) {
    // Read before the delete, since the link lies in the node being freed.
    CHtmNode* next = n->m_pNext;
    delete n;
    n = next;
  }
}

CHtmNode* CHtmContainer::Append(CHtmNode* node) {
  if (m_pOpenInner) {
    AppendInner(node);
    node->SetParentContainer(this);
    node->m_pParent = this;
    if (node->IsKindOf(HTM_GROUP_NESTED)) {
      static_cast<CHtmContainer*>(node)->m_pOuter = this;
      return node;
    }
    return this;
  }
  if (m_bClosed) return CHtmNode::Append(node);
  if (!m_pFirstChild) {
    m_pFirstChild = m_pLastChild = node;
  } else {
    // A plain last child links the node after itself and returns it, which makes it the new tail.
    m_pLastChild = m_pLastChild->Append(node);
  }
  node->SetParentContainer(this);
  node->m_pParent = this;
  return this;
}

CHtmNode* CHtmContainer::Close() {
  m_pOpenInner = nullptr;
  m_bClosed = TRUE;
  return m_pOuter ? static_cast<CHtmNode*>(m_pOuter) : this;
}

void HtmSharedString::Release(HtmSharedString* record) {
  if (!record) return;
  if (--record->refs < 1) {
    GENFreeString(&record->face);
    delete record;
  }
}

CHtmLink::CHtmLink(const char* url) : m_pszURL(GENAllocStrcpy(url ? url : "")) {}

CHtmLink::~CHtmLink() { GENFreeString(&m_pszURL); }

void CHtmLink::Release() {
  if (--m_nRefs < 1) delete this;
}

CHtmElement::CHtmElement(DWORD kind) { m_nKind = kind; }

CHtmElement::~CHtmElement() {
  GENFreeString(&m_pszText);
  if (m_pLink) m_pLink->Release();
  HtmSharedString::Release(m_pFont);
  delete m_pMapArea;
}

// The element takes over the buffer and later frees it with GENFreeString.
void CHtmElement::SetText(char* text) {
  GENFreeString(&m_pszText);
  m_pszText = text;
}

void CHtmElement::SetFontRecord(HtmSharedString* record) {
  // Counted up before the old one is released: setting the same record again at one reference goes
  // 1, 2, 1 instead of freeing it.
  if (record) record->AddRef();
  HtmSharedString::Release(m_pFont);
  m_pFont = record;
}

void CHtmElement::SetAnchorLink(CHtmLink* link) {
  if (link) link->AddRef();
  if (m_pLink) m_pLink->Release();
  m_pLink = link;
}

int CHtmElement::SetMarkFlag() {
  // A marked element has 1 in the first word, so marking it again returns 0 until the mark is
  // cleared.
  if (m_dwStateWords[0] != 0 || m_dwStateWords[1] != 0) return 0;
  m_dwFlagWord |= kMarked;
  m_dwStateWords[0] = 1;
  return 1;
}

int CHtmElement::ClearMarkFlag() {
  if (!(m_dwFlagWord & kMarked)) return 0;
  m_dwFlagWord &= ~kMarked;
  m_dwStateWords[0] = 0;
  return 1;
}

CHtmMapArea* CHtmElement::GetMapArea() {
  // Made on first request; after a failed allocation the caller gets null and the next call tries
  // again.
  if (!m_pMapArea) m_pMapArea = new (std::nothrow) CHtmMapArea;
  return m_pMapArea;
}
