#include "mailwire/nodetree.h"

#include <atomic>
#include <vector>

IMPLEMENT_DYNCREATE(CNodePart, CWnd)

namespace {

std::atomic<int> g_nextSerial{0};

template <size_t N>
CString NameOf(const char* const (&names)[N], int value) {
  return value >= 0 && value < static_cast<int>(N) ? CString(names[value]) : CString();
}

void CopyCut(LPCSTR text, int length, int offset, int count, CString& out) {
  out.Empty();
  if (!text || offset < 0 || count <= 0 || offset >= length) return;
  int n = count < length - offset ? count : length - offset;
  out = CString(std::string_view(text + offset, static_cast<size_t>(n)));
}

}  // namespace

CNodePart& CNodePart::operator=(const CNodePart& other) {
  if (this == &other) return *this;
  isMime = other.isMime;
  itemCount = other.itemCount;
  nodeType = other.nodeType;
  nodeAttr = other.nodeAttr;
  nodeKind = other.nodeKind;
  headerOffset = other.headerOffset;
  headerLength = other.headerLength;
  bodyOffset = other.bodyOffset;
  bodyLength = other.bodyLength;
  contentType = other.contentType;
  mediaType = other.mediaType;
  transferEncoding = other.transferEncoding;
  name = other.name;
  fileName = other.fileName;
  outerBoundary = other.outerBoundary;
  delimiter = other.delimiter;
  boundary = other.boundary;
  return *this;
}

void CNodePart::Clear() {
  isMime = 1;
  itemCount = nodeType = nodeAttr = nodeKind = 0;
  headerOffset = headerLength = bodyOffset = bodyLength = 0;
  for (CString* s : {&contentType, &mediaType, &transferEncoding, &name, &fileName, &outerBoundary, &delimiter, &boundary})
    s->Empty();
}

CNodePart* CNodePart::CreateObject(const CNodePart* source) const {
  CObject* made = RUNTIME_CLASS(CNodePart)->CreateObject();
  if (!made) return nullptr;
  CNodePart* part = static_cast<CNodePart*>(made);
  if (source) *part = *source;
  return part;
}

CString CNodePart::GetTypeName(int value) {
  static const char* const names[] = {"_NodeType_None", "_NodeType_Default", "_NodeType_BoudaryStart",
                                      "_NodeType_BoudaryEnd"};
  return NameOf(names, value);
}

CString CNodePart::GetAttrName(int value) {
  static const char* const names[] = {"_NodeAttr_None", "_NodeAttr_HeaderOnly", "_NodeAttr_Default",
                                      "_NodeAttr_UUEncode", "_NodeAttr_BinHex"};
  return NameOf(names, value);
}

CString CNodePart::GetKindName(int value) {
  static const char* const names[] = {"_NodeKind_None", "_NodeKind_Main", "_NodeKind_Attach"};
  return NameOf(names, value);
}

void CNodePart::GetHeaderText(LPCSTR text, int length, CString& out) const {
  CopyCut(text, length, headerOffset, headerLength, out);
}
void CNodePart::GetHeaderText(const CString& text, CString& out) const {
  GetHeaderText(text, text.GetLength(), out);
}
void CNodePart::GetBodyText(LPCSTR text, int length, CString& out) const {
  CopyCut(text, length, bodyOffset, bodyLength, out);
}
void CNodePart::GetBodyText(const CString& text, CString& out) const { GetBodyText(text, text.GetLength(), out); }

CTreeItem::CTreeItem(CObject* item) : payload(item) {
  InitializeCriticalSection(&lock);
  EnterCriticalSection(&lock);
  serial = g_nextSerial.fetch_add(1);
  LeaveCriticalSection(&lock);
}

CTreeItem::~CTreeItem() {
  delete payload;
  payload = nullptr;
  serial = -1;
  DeleteCriticalSection(&lock);
}

CObject* CTreeList::CreateObject(const CObject* payload) const {
  if (payload && payload->IsKindOf(RUNTIME_CLASS(CNodePart))) {
    const CNodePart* part = static_cast<const CNodePart*>(payload);
    return part->CreateObject(part);
  }
  return nullptr;
}

CTreeItem* CTreeList::NewEntry(CObject* payload) {
  CTreeItem* entry = new CTreeItem(payload);
  m_positions[entry] = m_entries.AddTail(entry);
  return entry;
}

void CTreeList::RemoveAll() {
  for (POSITION p = m_entries.GetHeadPosition(); p;) delete static_cast<CTreeItem*>(m_entries.GetNext(p));
  m_entries.RemoveAll();
  m_positions.clear();
}

void CTreeList::Copy(const CTreeList& other) {
  if (this == &other) return;
  RemoveAll();
  CopyFrom(nullptr, other);
}

void CTreeList::CopyFrom(CTreeItem* parentEntry, const CTreeList& other) {
  if (this == &other) {
    CTreeList snapshot(other);
    CopyFrom(parentEntry, snapshot);
    return;
  }
  std::unordered_map<const CTreeItem*, CTreeItem*> made;
  for (POSITION p = other.m_entries.GetHeadPosition(); p;) {
    CTreeItem* root = static_cast<CTreeItem*>(other.m_entries.GetNext(p));
    if (root->parent) continue;
    CObArray order;
    CollectPreOrder(root, order);
    for (INT_PTR i = 0; i < order.GetSize(); ++i) {
      CTreeItem* old = static_cast<CTreeItem*>(order[i]);
      auto up = old->parent ? made.find(old->parent) : made.end();
      CTreeItem* parent = up != made.end() ? up->second : parentEntry;
      made[old] = AddChild(parent, CreateObject(old->payload));
    }
  }
}

void CTreeList::CopySubtree(CTreeItem* entry, CTreeList& destination) const {
  if (!entry) return;
  CObArray order;
  CollectPreOrder(entry, order);
  std::unordered_map<const CTreeItem*, CTreeItem*> made;
  for (INT_PTR i = 0; i < order.GetSize(); ++i) {
    CTreeItem* old = static_cast<CTreeItem*>(order[i]);
    auto up = i > 0 ? made.find(old->parent) : made.end();
    made[old] = destination.AddChild(up != made.end() ? up->second : nullptr, CreateObject(old->payload));
  }
}

CTreeItem* CTreeList::AddChild(CTreeItem* parentEntry, CObject* payload) {
  CTreeItem* entry = NewEntry(payload);
  if (!parentEntry) return entry;
  entry->parent = parentEntry;
  CTreeItem* last = parentEntry->firstChild;
  if (!last) {
    parentEntry->firstChild = entry;
    return entry;
  }
  while (last->next) last = last->next;
  last->next = entry;
  entry->previous = last;
  return entry;
}

CTreeItem* CTreeList::AddFirstChild(CTreeItem* parentEntry, CObject* payload) {
  CTreeItem* entry = NewEntry(payload);
  if (!parentEntry) return entry;
  entry->parent = parentEntry;
  entry->next = parentEntry->firstChild;
  if (entry->next) entry->next->previous = entry;
  parentEntry->firstChild = entry;
  return entry;
}

CTreeItem* CTreeList::InsertAfter(CTreeItem* entry, CObject* payload) {
  CTreeItem* made = NewEntry(payload);
  if (!entry) return made;
  made->parent = entry->parent;
  made->previous = entry;
  made->next = entry->next;
  if (entry->next) entry->next->previous = made;
  entry->next = made;
  return made;
}

CTreeItem* CTreeList::InsertBefore(CTreeItem* entry, CObject* payload) {
  CTreeItem* made = NewEntry(payload);
  if (!entry) return made;
  made->parent = entry->parent;
  made->next = entry;
  made->previous = entry->previous;
  if (entry->previous) entry->previous->next = made;
  else if (entry->parent && entry->parent->firstChild == entry) entry->parent->firstChild = made;
  entry->previous = made;
  return made;
}

CTreeItem* CTreeList::SetAt(POSITION position, CObject* payload) {
  if (!position) return NewEntry(payload);
  CTreeItem* entry = static_cast<CTreeItem*>(m_entries.GetAt(position));
  if (entry->payload != payload) delete entry->payload;
  entry->payload = payload;
  return entry;
}

CTreeItem* CTreeList::GetAt(POSITION position) const {
  return position ? static_cast<CTreeItem*>(m_entries.GetAt(position)) : nullptr;
}
CTreeItem* CTreeList::GetAt(POSITION position, CObject*& payload) const {
  CTreeItem* entry = GetAt(position);
  payload = entry ? entry->payload : nullptr;
  return entry;
}
CObject* CTreeList::GetPayloadAt(POSITION position) const {
  CTreeItem* entry = GetAt(position);
  return entry ? entry->payload : nullptr;
}
CTreeItem* CTreeList::GetHead() const { return GetAt(m_entries.GetHeadPosition()); }
CTreeItem* CTreeList::GetHead(CObject*& payload) const { return GetAt(m_entries.GetHeadPosition(), payload); }
CObject* CTreeList::GetHeadPayload() const { return GetPayloadAt(m_entries.GetHeadPosition()); }
CTreeItem* CTreeList::GetTail() const { return GetAt(m_entries.GetTailPosition()); }
CTreeItem* CTreeList::GetTail(CObject*& payload) const { return GetAt(m_entries.GetTailPosition(), payload); }
CObject* CTreeList::GetTailPayload() const { return GetPayloadAt(m_entries.GetTailPosition()); }
CTreeItem* CTreeList::GetNext(POSITION& position) const {
  return position ? static_cast<CTreeItem*>(m_entries.GetNext(position)) : nullptr;
}
CTreeItem* CTreeList::GetNext(POSITION& position, CObject*& payload) const {
  CTreeItem* entry = GetNext(position);
  payload = entry ? entry->payload : nullptr;
  return entry;
}
CObject* CTreeList::GetNextPayload(POSITION& position) const {
  CTreeItem* entry = GetNext(position);
  return entry ? entry->payload : nullptr;
}

POSITION CTreeList::Find(const CTreeItem* entry) const {
  auto at = entry ? m_positions.find(entry) : m_positions.end();
  return at == m_positions.end() ? nullptr : at->second;
}

void CTreeList::DeleteSubtree(CTreeItem* entry, bool keepEntry) {
  CObArray order;
  CollectPreOrder(entry, order);
  for (INT_PTR i = keepEntry ? 1 : 0; i < order.GetSize(); ++i) {
    CTreeItem* item = static_cast<CTreeItem*>(order[i]);
    auto at = m_positions.find(item);
    if (at == m_positions.end()) continue;
    m_entries.RemoveAt(at->second);
    m_positions.erase(at);
    delete item;
  }
  if (keepEntry) entry->firstChild = nullptr;
}

void CTreeList::RemoveAt(POSITION position) {
  CTreeItem* entry = GetAt(position);
  if (!entry) return;
  if (entry->previous) entry->previous->next = entry->next;
  if (entry->next) entry->next->previous = entry->previous;
  if (entry->parent && entry->parent->firstChild == entry) entry->parent->firstChild = entry->next;
  entry->parent = entry->previous = entry->next = nullptr;
  DeleteSubtree(entry, false);
}

void CTreeList::RemoveChildren(POSITION position) {
  CTreeItem* entry = GetAt(position);
  if (entry) DeleteSubtree(entry, true);
}

int CTreeList::GetDepth(const CTreeItem* entry) {
  int depth = 0;
  for (const CTreeItem* up = entry ? entry->parent : nullptr; up; up = up->parent) ++depth;
  return depth;
}

void CTreeList::GetEntriesAtDepth(int depth, CObArray& array) const {
  array.RemoveAll();
  for (POSITION p = m_entries.GetHeadPosition(); p;) {
    CTreeItem* entry = static_cast<CTreeItem*>(m_entries.GetNext(p));
    if (GetDepth(entry) == depth) array.Add(entry);
  }
}

CTreeItem* CTreeList::GetFirstRoot() const {
  for (POSITION p = m_entries.GetHeadPosition(); p;) {
    CTreeItem* entry = static_cast<CTreeItem*>(m_entries.GetNext(p));
    if (!entry->parent) return entry;
  }
  return nullptr;
}

// The walks follow the links and never step past the start entry, so its own siblings stay
// outside the walk without touching its links.
void CTreeList::CollectPreOrder(CTreeItem* entry, CObArray& array) {
  array.RemoveAll();
  for (CTreeItem* n = entry; n;) {
    array.Add(n);
    if (n->firstChild) {
      n = n->firstChild;
      continue;
    }
    while (n != entry && !n->next) n = n->parent;
    n = n == entry ? nullptr : n->next;
  }
}

void CTreeList::CollectPostOrder(CTreeItem* entry, CObArray& array) {
  array.RemoveAll();
  if (!entry) return;
  CTreeItem* n = entry;
  while (n->firstChild) n = n->firstChild;
  for (;;) {
    array.Add(n);
    if (n == entry) break;
    if (n->next) {
      n = n->next;
      while (n->firstChild) n = n->firstChild;
    } else {
      n = n->parent;
    }
  }
}

void CTreeList::CollectChainOrder(CTreeItem* entry, CObArray& array) {
  array.RemoveAll();
  if (!entry) return;
  struct Step {
    CTreeItem* item;
    int state;
  };
  std::vector<Step> stack{{entry, 0}};
  while (!stack.empty()) {
    Step& top = stack.back();
    CTreeItem* item = top.item;
    if (top.state == 0) {
      top.state = 1;
      if (item->firstChild) stack.push_back({item->firstChild, 0});
    } else if (top.state == 1) {
      top.state = 2;
      if (item != entry && item->next) stack.push_back({item->next, 0});
    } else {
      array.Add(item);
      stack.pop_back();
    }
  }
}

void CTreeList::CollectLevelOrder(CTreeItem* entry, CObArray& array) {
  array.RemoveAll();
  if (!entry) return;
  array.Add(entry);
  for (INT_PTR i = 0; i < array.GetSize(); ++i)
    for (CTreeItem* c = static_cast<CTreeItem*>(array[i])->firstChild; c; c = c->next) array.Add(c);
}

void CTreeList::Dump(CString& out) const {
  out.Empty();
  std::string text;
  for (POSITION p = m_entries.GetHeadPosition(); p;) {
    CTreeItem* root = static_cast<CTreeItem*>(m_entries.GetNext(p));
    if (root->parent) continue;
    CObArray order;
    CollectPreOrder(root, order);
    int depth = 0;
    for (INT_PTR i = 0; i < order.GetSize(); ++i) {
      CTreeItem* item = static_cast<CTreeItem*>(order[i]);
      if (i > 0) {
        // Pre-order: the next entry is a child of the last one or a sibling of one of its ancestors.
        const CTreeItem* last = static_cast<CTreeItem*>(order[i - 1]);
        if (item->parent == last) ++depth;
        else
          for (; last->parent != item->parent; last = last->parent) --depth;
      }
      CString line, media, type, attr, kind;
      if (item->payload && item->payload->IsKindOf(RUNTIME_CLASS(CNodePart))) {
        const CNodePart* part = static_cast<const CNodePart*>(item->payload);
        media = part->mediaType;
        type = part->GetTypeName();
        attr = part->GetAttrName();
        kind = part->GetKindName();
      }
      line.Format("%s(%d)Node-%d---%s-------%s------%s---%s\n", static_cast<LPCSTR>(CString('\t', depth)),
                  static_cast<int>(i), item->serial, static_cast<LPCSTR>(media), static_cast<LPCSTR>(type),
                  static_cast<LPCSTR>(attr), static_cast<LPCSTR>(kind));
      text += line.str();
    }
  }
  out = CString(std::string_view(text));
}
