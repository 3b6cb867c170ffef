// Owned string containers and the key-to-positions indexes.
#include "mailwire/containers.h"

#include <cstring>
#include <string_view>

IMPLEMENT_DYNCREATE(CMapInfo, CWnd)

const AFX_MSGMAP* CMapStringToInfo::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CMapStringToInfo::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

namespace {
// The entry a value holds, tested through its run-time class (anything else is absent).
CMapInfo* AsInfo(void* value) {
  CObject* o = static_cast<CObject*>(value);
  return o && o->IsKindOf(RUNTIME_CLASS(CMapInfo)) ? static_cast<CMapInfo*>(o) : nullptr;
}
}  // namespace

// ---- CStringPtrArray

CString CStringPtrArray::Bytes(const char* bytes, int length) {
  return bytes && length > 0 ? CString(std::string_view(bytes, static_cast<size_t>(length))) : CString();
}

void CStringPtrArray::SetSize(INT_PTR size) {
  if (size < 0) size = 0;
  for (INT_PTR i = size; i < GetSize(); ++i) delete static_cast<CString*>(m_array[i]);
  m_array.SetSize(size);
}

void CStringPtrArray::RemoveAll() {
  for (INT_PTR i = 0; i < GetSize(); ++i) delete static_cast<CString*>(m_array[i]);
  m_array.RemoveAll();
}

CString CStringPtrArray::GetAt(INT_PTR i) const {
  const CString* s = static_cast<const CString*>(m_array.GetAt(i));
  return s ? *s : CString();
}

void CStringPtrArray::SetAt(INT_PTR i, const CString& s) {
  CString* copy = NewString(s);
  delete static_cast<CString*>(m_array.GetAt(i));
  m_array.SetAt(i, copy);
}

void CStringPtrArray::SetAtGrow(INT_PTR i, const CString& s) {
  if (i < GetSize()) return SetAt(i, s);
  m_array.SetAtGrow(i, NewString(s));
}

INT_PTR CStringPtrArray::Append(const CStringPtrArray& other) {
  if (other.GetSize() == 0) return 0;
  INT_PTR first = GetSize();
  INT_PTR n = other.GetSize();  // other may be this array
  for (INT_PTR i = 0; i < n; ++i) Add(other.GetAt(i));
  return first;
}

void CStringPtrArray::Copy(const CStringPtrArray& other) {
  if (&other == this) return;
  RemoveAll();
  for (INT_PTR i = 0; i < other.GetSize(); ++i) Add(other.GetAt(i));
}

void CStringPtrArray::InsertAt(INT_PTR i, const CString& s, INT_PTR count) {
  for (INT_PTR k = 0; k < count; ++k) m_array.InsertAt(i, NewString(s));
}

void CStringPtrArray::InsertAt(INT_PTR i, const CStringPtrArray& other) {
  CStringPtrArray copy(other);  // other may be this array
  for (INT_PTR k = copy.GetSize() - 1; k >= 0; --k) m_array.InsertAt(i, NewString(copy.GetAt(k)));
}

void CStringPtrArray::RemoveAt(INT_PTR i) {
  delete static_cast<CString*>(m_array.GetAt(i));
  m_array.RemoveAt(i);
}

// ---- CStringPtrList

CString CStringPtrList::RemoveHead() {
  CString* s = Str(m_list.RemoveHead());
  CString text = *s;
  delete s;
  return text;
}

CString CStringPtrList::RemoveTail() {
  CString* s = Str(m_list.RemoveTail());
  CString text = *s;
  delete s;
  return text;
}

void CStringPtrList::AddHead(const CStringPtrList& other) {
  CStringPtrList copy(other);
  for (POSITION p = copy.GetTailPosition(); p;) AddHead(copy.GetPrev(p));
}

void CStringPtrList::AddTail(const CStringPtrList& other) {
  CStringPtrList copy(other);
  for (POSITION p = copy.GetHeadPosition(); p;) AddTail(copy.GetNext(p));
}

void CStringPtrList::RemoveAll() {
  for (POSITION p = m_list.GetHeadPosition(); p;) delete Str(m_list.GetNext(p));
  m_list.RemoveAll();
}

void CStringPtrList::Copy(const CStringPtrList& other) {
  if (&other == this) return;
  RemoveAll();
  for (POSITION p = other.GetHeadPosition(); p;) AddTail(other.GetNext(p));
}

void CStringPtrList::SetAt(POSITION pos, const CString& s) {
  CString* copy = CStringPtrArray::NewString(s);
  delete Str(m_list.GetAt(pos));
  m_list.SetAt(pos, copy);
}

void CStringPtrList::RemoveAt(POSITION pos) {
  delete Str(m_list.GetAt(pos));
  m_list.RemoveAt(pos);
}

POSITION CStringPtrList::Find(const CString& s, POSITION start) const {
  for (POSITION p = start ? start : m_list.GetHeadPosition(); p;) {
    POSITION at = p;
    if (std::strcmp(static_cast<LPCSTR>(*Str(m_list.GetNext(p))), static_cast<LPCSTR>(s)) == 0) return at;
  }
  return nullptr;
}

// ---- CMapDWordToInfo

CMapInfo* CMapDWordToInfo::Entry(DWORD key) const {
  void* value = nullptr;
  return m_map.Lookup(reinterpret_cast<void*>(static_cast<uintptr_t>(key)), value) ? AsInfo(value) : nullptr;
}

CMapInfo* CMapDWordToInfo::EntryFor(DWORD key) {
  if (CMapInfo* e = Entry(key)) return e;
  CString text;
  text.Format("%lu", static_cast<unsigned long>(key));
  CMapInfo* e = new CMapInfo(text, CPtrArray());
  void* k = reinterpret_cast<void*>(static_cast<uintptr_t>(key));
  void* old = nullptr;
  if (m_map.Lookup(k, old)) delete static_cast<CObject*>(old);
  m_map.SetAt(k, e);
  return e;
}

BOOL CMapDWordToInfo::Lookup(DWORD key, CPtrArray& positions) const {
  positions.RemoveAll();
  CMapInfo* e = Entry(key);
  if (!e) return FALSE;
  positions.Copy(e->m_positions);
  return TRUE;
}

void CMapDWordToInfo::SetAt(DWORD key, void* position) { EntryFor(key)->m_positions.Add(position); }

void CMapDWordToInfo::SetAt(DWORD key, const CPtrArray& positions) { EntryFor(key)->m_positions.Append(positions); }

BOOL CMapDWordToInfo::SetAtReplace(DWORD key, const CPtrArray& positions) {
  CMapInfo* e = Entry(key);
  if (!e) return FALSE;
  e->m_positions.Copy(positions);
  return TRUE;
}

BOOL CMapDWordToInfo::RemoveKey(DWORD key) {
  void* k = reinterpret_cast<void*>(static_cast<uintptr_t>(key));
  void* value = nullptr;
  if (!m_map.Lookup(k, value)) return FALSE;
  delete static_cast<CObject*>(value);
  m_map.RemoveKey(k);
  return TRUE;
}

void CMapDWordToInfo::RemoveAll() {
  for (POSITION p = m_map.GetStartPosition(); p;) {
    void* k;
    void* v;
    m_map.GetNextAssoc(p, k, v);
    delete static_cast<CObject*>(v);
  }
  m_map.RemoveAll();
}

void CMapDWordToInfo::GetNextAssoc(POSITION& pos, DWORD& key, CPtrArray& positions) const {
  void* k;
  void* v;
  m_map.GetNextAssoc(pos, k, v);
  key = static_cast<DWORD>(reinterpret_cast<uintptr_t>(k));
  positions.RemoveAll();
  if (CMapInfo* e = AsInfo(v)) positions.Copy(e->m_positions);
}

// ---- CMapStringToInfo

BOOL CMapStringToInfo::LookupInfo(const CString& key, CMapInfo*& entry) const {
  void* value = nullptr;
  entry = m_map.Lookup(key, value) ? AsInfo(value) : nullptr;
  return entry != nullptr;
}

BOOL CMapStringToInfo::Lookup(const CString& key, CPtrArray& positions) const {
  positions.RemoveAll();
  CMapInfo* e;
  if (!LookupInfo(key, e)) return FALSE;
  positions.Copy(e->m_positions);
  return TRUE;
}

void CMapStringToInfo::SetAt(const CString& key, void* position) {
  CPtrArray one;
  one.Add(position);
  Append(key, one);
}

void*& CMapStringToInfo::Append(const CString& key, const CPtrArray& positions) {
  void*& slot = m_map[key];
  if (CMapInfo* e = AsInfo(slot)) {
    e->m_positions.Append(positions);
  } else {
    delete static_cast<CObject*>(slot);
    slot = NewInfo(key, positions);
  }
  return slot;
}

BOOL CMapStringToInfo::Replace(const CString& key, const CPtrArray& positions) {
  CMapInfo* e;
  if (!LookupInfo(key, e)) return FALSE;
  e->m_positions.Copy(positions);
  return TRUE;
}

BOOL CMapStringToInfo::RemoveKey(const CString& key) {
  void* value = nullptr;
  if (!m_map.Lookup(key, value)) return FALSE;
  delete static_cast<CObject*>(value);
  m_map.RemoveKey(key);
  return TRUE;
}

void CMapStringToInfo::RemoveAll() {
  for (POSITION p = m_map.GetStartPosition(); p;) {
    CString k;
    void* v;
    m_map.GetNextAssoc(p, k, v);
    delete static_cast<CObject*>(v);
  }
  m_map.RemoveAll();
}

void CMapStringToInfo::GetNextAssoc(POSITION& pos, CString& key, CPtrArray& positions) const {
  void* v;
  m_map.GetNextAssoc(pos, key, v);
  positions.RemoveAll();
  if (CMapInfo* e = AsInfo(v)) {
    positions.Copy(e->m_positions);
  } else {
    key.Empty();
  }
}
