// The library's own containers: owned byte-exact strings (zero bytes inside kept), the
// entries and indexes that map a key to the positions where it stands, and a plain pointer
// list of parts.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/coll.h"

// An array of heap strings the array owns; every insertion stores a new exact copy.
class CStringPtrArray : public CWnd {
 public:
  CStringPtrArray() = default;
  CStringPtrArray(const CStringPtrArray& other) : CWnd() { Copy(other); }
  CStringPtrArray& operator=(const CStringPtrArray& other) {
    Copy(other);
    return *this;
  }
  ~CStringPtrArray() override { RemoveAll(); }

  INT_PTR GetSize() const { return m_array.GetSize(); }
  INT_PTR GetUpperBound() const { return m_array.GetUpperBound(); }
  // Slots past the new size lose their strings; new slots hold none (GetAt gives "").
  void SetSize(INT_PTR size);
  void FreeExtra() { m_array.FreeExtra(); }
  void RemoveAll();
  CString GetAt(INT_PTR i) const;
  void SetAt(INT_PTR i, const CString& s);
  void SetAt(INT_PTR i, const char* bytes, int length) { SetAt(i, Bytes(bytes, length)); }
  void SetAtGrow(INT_PTR i, const CString& s);
  void SetAtGrow(INT_PTR i, const char* bytes, int length) { SetAtGrow(i, Bytes(bytes, length)); }
  INT_PTR Add(const CString& s) { return m_array.Add(NewString(s)); }
  INT_PTR Add(const char* bytes, int length) { return Add(Bytes(bytes, length)); }
  INT_PTR Append(const CStringPtrArray& other);
  void Copy(const CStringPtrArray& other);
  void InsertAt(INT_PTR i, const CString& s, INT_PTR count = 1);
  void InsertAt(INT_PTR i, const char* bytes, int length, INT_PTR count = 1) { InsertAt(i, Bytes(bytes, length), count); }
  void InsertAt(INT_PTR i, const CStringPtrArray& other);
  void RemoveAt(INT_PTR i);
  static CString* NewString(const CString& s) { return new CString(s); }
  static CString* NewString(const char* bytes, int length) { return NewString(Bytes(bytes, length)); }
  static CString Bytes(const char* bytes, int length);

 protected:
  CPtrArray m_array;
};

// A list of heap strings the list owns, copied the same way.
class CStringPtrList : public CWnd {
 public:
  explicit CStringPtrList(INT_PTR blockSize = 10) : m_list(blockSize) {}
  CStringPtrList(const CStringPtrList& other) : CWnd(), m_list(10) { Copy(other); }
  CStringPtrList& operator=(const CStringPtrList& other) {
    Copy(other);
    return *this;
  }
  ~CStringPtrList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_list.GetCount(); }
  BOOL IsEmpty() const { return m_list.IsEmpty(); }
  POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
  POSITION GetTailPosition() const { return m_list.GetTailPosition(); }
  CString GetHead() const { return *Str(m_list.GetHead()); }
  CString GetTail() const { return *Str(m_list.GetTail()); }
  CString RemoveHead();
  CString RemoveTail();
  POSITION AddHead(const CString& s) { return m_list.AddHead(CStringPtrArray::NewString(s)); }
  POSITION AddHead(const char* bytes, int length) { return AddHead(CStringPtrArray::Bytes(bytes, length)); }
  POSITION AddTail(const CString& s) { return m_list.AddTail(CStringPtrArray::NewString(s)); }
  POSITION AddTail(const char* bytes, int length) { return AddTail(CStringPtrArray::Bytes(bytes, length)); }
  void AddHead(const CStringPtrList& other);
  void AddTail(const CStringPtrList& other);
  void RemoveAll();
  void Copy(const CStringPtrList& other);
  CString GetNext(POSITION& pos) const { return *Str(m_list.GetNext(pos)); }
  CString GetPrev(POSITION& pos) const { return *Str(m_list.GetPrev(pos)); }
  CString GetAt(POSITION pos) const { return *Str(m_list.GetAt(pos)); }
  void SetAt(POSITION pos, const CString& s);
  void SetAt(POSITION pos, const char* bytes, int length) { SetAt(pos, CStringPtrArray::Bytes(bytes, length)); }
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, const CString& s) { return m_list.InsertBefore(pos, CStringPtrArray::NewString(s)); }
  POSITION InsertAfter(POSITION pos, const CString& s) { return m_list.InsertAfter(pos, CStringPtrArray::NewString(s)); }
  // Compares as zero-terminated text, from `start` itself (the head when null).
  POSITION Find(const CString& s, POSITION start = nullptr) const;
  POSITION Find(const char* bytes, int length, POSITION start = nullptr) const {
    return Find(CStringPtrArray::Bytes(bytes, length), start);
  }
  POSITION FindIndex(INT_PTR i) const { return m_list.FindIndex(i); }

 protected:
  static CString* Str(void* p) { return static_cast<CString*>(p); }
  CPtrList m_list;
};

// One key and the positions (or other pointers) stored under it.
class CMapInfo : public CWnd {
  DECLARE_DYNCREATE(CMapInfo)
 public:
  CMapInfo() = default;
  CMapInfo(const CString& key, const CPtrArray& positions) : m_strKey(key) { m_positions.Copy(positions); }
  ~CMapInfo() override {
    m_strKey.Empty();
    m_positions.RemoveAll();
  }
  CString m_strKey;
  CPtrArray m_positions;
};

// A 32-bit key to the positions stored under it (entries keyed "%lu", owned).
class CMapDWordToInfo : public CWnd {
 public:
  explicit CMapDWordToInfo(INT_PTR blockSize = 10) : m_map(blockSize) {}
  ~CMapDWordToInfo() override { RemoveAll(); }
  void InitHashTable(UINT size) { m_map.InitHashTable(size, TRUE); }
  BOOL Lookup(DWORD key, CPtrArray& positions) const;
  void SetAt(DWORD key, void* position);
  void SetAt(DWORD key, const CPtrArray& positions);
  BOOL SetAtReplace(DWORD key, const CPtrArray& positions);
  BOOL RemoveKey(DWORD key);
  void RemoveAll();
  POSITION GetStartPosition() const { return m_map.GetStartPosition(); }
  void GetNextAssoc(POSITION& pos, DWORD& key, CPtrArray& positions) const;
  INT_PTR GetCount() const { return m_map.GetCount(); }

 protected:
  CMapInfo* Entry(DWORD key) const;
  CMapInfo* EntryFor(DWORD key);
  CMapPtrToPtr m_map;
};

// A text key to the positions where it stands (entries owned, keys compared byte for byte).
class CMapStringToInfo : public CWnd {
 public:
  explicit CMapStringToInfo(INT_PTR blockSize = 10) : m_map(blockSize) {}
  ~CMapStringToInfo() override { RemoveAll(); }
  void InitHashTable(UINT size) { m_map.InitHashTable(size, TRUE); }
  BOOL LookupInfo(const CString& key, CMapInfo*& entry) const;
  BOOL Lookup(const CString& key, CPtrArray& positions) const;
  void SetAt(const CString& key, void* position);
  // Appends the positions to the key's entry (made when missing); the map's value slot.
  void*& Append(const CString& key, const CPtrArray& positions);
  BOOL Replace(const CString& key, const CPtrArray& positions);
  BOOL RemoveKey(const CString& key);
  void RemoveAll();
  POSITION GetStartPosition() const { return m_map.GetStartPosition(); }
  void GetNextAssoc(POSITION& pos, CString& key, CPtrArray& positions) const;
  INT_PTR GetCount() const { return m_map.GetCount(); }
  static CMapInfo* NewInfo(const CString& key, const CPtrArray& positions) { return new CMapInfo(key, positions); }
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

 protected:
  CMapStringToPtr m_map;
  DECLARE_MESSAGE_MAP()
};

// Pointers to parts grouped together; the list does not own them.
class CPartPtrList : public CWnd {
 public:
  CPartPtrList() : m_list(10) {}
  ~CPartPtrList() override { m_list.RemoveAll(); }
  CPtrList m_list;
};
