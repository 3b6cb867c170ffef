// The records by which a parsed message is described without copying it: one CNodePart per
// header block (offsets into the parsed text, the types read from its header, the boundaries
// around it), hung in a CTreeList whose entries own their payloads.
#pragma once

#include <unordered_map>

#include "mfc/afxwin.h"
#include "mfc/coll.h"

class CNodePart : public CWnd {
  DECLARE_DYNCREATE(CNodePart)
 public:
  CNodePart() { Clear(); }
  CNodePart(const CNodePart& other) : CWnd() { *this = other; }
  CNodePart& operator=(const CNodePart& other);
  ~CNodePart() override { Clear(); }

  void Clear();
  virtual void Trace() const {}
  // A new record made through the run-time class, assigned from source.
  virtual CNodePart* CreateObject(const CNodePart* source) const;

  static CString GetTypeName(int value);
  static CString GetAttrName(int value);
  static CString GetKindName(int value);
  CString GetTypeName() const { return GetTypeName(nodeType); }
  CString GetAttrName() const { return GetAttrName(nodeAttr); }
  CString GetKindName() const { return GetKindName(nodeKind); }

  // Byte-exact copies of the header or body out of the parsed text, cut at its end.
  void GetHeaderText(LPCSTR text, int length, CString& out) const;
  void GetHeaderText(const CString& text, CString& out) const;
  void GetBodyText(LPCSTR text, int length, CString& out) const;
  void GetBodyText(const CString& text, CString& out) const;

  int isMime = 1;
  int itemCount = 0;
  int nodeType = 0;
  int nodeAttr = 0;
  int nodeKind = 0;
  int headerOffset = 0;
  int headerLength = 0;
  int bodyOffset = 0;
  int bodyLength = 0;
  CString contentType, mediaType, transferEncoding, name, fileName, outerBoundary, delimiter, boundary;
};

class CTreeItem : public CWnd {
 public:
  explicit CTreeItem(CObject* payload);
  ~CTreeItem() override;
  CTreeItem(const CTreeItem&) = delete;
  CTreeItem& operator=(const CTreeItem&) = delete;

  CRITICAL_SECTION lock;
  int serial = -1;
  CTreeItem* parent = nullptr;
  CTreeItem* firstChild = nullptr;
  CTreeItem* previous = nullptr;
  CTreeItem* next = nullptr;
  CObject* payload = nullptr;
};

class CTreeList : public CWnd {
 public:
  CTreeList() = default;
  CTreeList(const CTreeList& other) : CWnd() { Copy(other); }
  CTreeList& operator=(const CTreeList& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  ~CTreeList() override { RemoveAll(); }

  virtual void Trace() const {}
  // A copy of a payload made by the payload's own class (null for a payload of no known kind).
  virtual CObject* CreateObject(const CObject* payload) const;

  void RemoveAll();
  void Copy(const CTreeList& other);
  void CopyFrom(CTreeItem* parentEntry, const CTreeList& other);
  void CopySubtree(CTreeItem* entry, CTreeList& destination) const;

  CTreeItem* AddChild(CTreeItem* parentEntry, CObject* payload);
  CTreeItem* AddFirstChild(CTreeItem* parentEntry, CObject* payload);
  CTreeItem* InsertAfter(CTreeItem* entry, CObject* payload);
  CTreeItem* InsertBefore(CTreeItem* entry, CObject* payload);
  CTreeItem* SetAt(POSITION position, CObject* payload);
  CTreeItem* SetAt(CTreeItem* entry, CObject* payload) { return SetAt(Find(entry), payload); }

  INT_PTR GetCount() const { return m_entries.GetCount(); }
  POSITION GetHeadPosition() const { return m_entries.GetHeadPosition(); }
  CTreeItem* GetAt(POSITION position) const;
  CTreeItem* GetAt(POSITION position, CObject*& payload) const;
  CObject* GetPayloadAt(POSITION position) const;
  CTreeItem* GetHead() const;
  CTreeItem* GetHead(CObject*& payload) const;
  CObject* GetHeadPayload() const;
  CTreeItem* GetTail() const;
  CTreeItem* GetTail(CObject*& payload) const;
  CObject* GetTailPayload() const;
  CTreeItem* GetNext(POSITION& position) const;
  CTreeItem* GetNext(POSITION& position, CObject*& payload) const;
  CObject* GetNextPayload(POSITION& position) const;
  POSITION Find(const CTreeItem* entry) const;

  void RemoveAt(POSITION position);
  void RemoveAt(CTreeItem* entry) { RemoveAt(Find(entry)); }
  void RemoveChildren(POSITION position);
  void RemoveChildren(CTreeItem* entry) { RemoveChildren(Find(entry)); }

  static int GetDepth(const CTreeItem* entry);
  void GetEntriesAtDepth(int depth, CObArray& array) const;
  void GetRoots(CObArray& array) const { GetEntriesAtDepth(0, array); }
  CTreeItem* GetFirstRoot() const;

  // The walks keep their place on the heap, so a deep tree costs no stack.
  static void CollectPreOrder(CTreeItem* entry, CObArray& array);
  static void CollectPostOrder(CTreeItem* entry, CObArray& array);
  static void CollectChainOrder(CTreeItem* entry, CObArray& array);
  static void CollectLevelOrder(CTreeItem* entry, CObArray& array);
  void Dump(CString& out) const;

 protected:
  CTreeItem* NewEntry(CObject* payload);
  // Deletes the entry and its descendants (already unlinked from the rest of the tree).
  void DeleteSubtree(CTreeItem* entry, bool keepEntry);

  CObList m_entries;
  std::unordered_map<const CTreeItem*, POSITION> m_positions;  // entry -> its list position
};
