// The progress bag: entries in insertion order, and an index from each key to its newest entry.
#include "mailwire/argmap.h"

#include <cstring>

const AFX_MSGMAP* CArgumentMap::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CArgumentMap::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

namespace {
constexpr UINT kIndexBuckets = 31;

template <class T>
CString RawOf(const T& value) {
  return CString(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

template <class T>
BOOL ReadRaw(const CString& raw, T& out) {
  if (raw.GetLength() < static_cast<int>(sizeof out)) return FALSE;
  std::memcpy(&out, static_cast<LPCSTR>(raw), sizeof out);
  return TRUE;
}
}  // namespace

CArgumentMap::CArgumentMap() { RemoveAll(); }

CArgumentMap::CArgumentMap(const CArgumentMap& other) : CWnd() { *this = other; }

CArgumentMap::~CArgumentMap() { RemoveAll(); }

CArgumentMap& CArgumentMap::operator=(const CArgumentMap& other) {
  if (this == &other) return *this;
  RemoveAll();
  for (POSITION p = other.GetHeadPosition(); p;) {
    const ArgumentEntry* e = other.GetNext(p);
    AddRaw(e->m_strKey, e->m_nType, e->m_strValue);
  }
  return *this;
}

void CArgumentMap::RemoveAll() {
  for (POSITION p = m_list.GetHeadPosition(); p;) delete static_cast<ArgumentEntry*>(m_list.GetNext(p));
  m_list.RemoveAll();
  m_index.RemoveAll();
  m_index.InitHashTable(kIndexBuckets);
}

POSITION CArgumentMap::AddRaw(const CString& key, int type, const CString& raw) {
  POSITION pos = m_list.AddTail(new ArgumentEntry(key, type, raw));
  m_index.SetAt(key, pos);
  return pos;
}

POSITION CArgumentMap::AddInt(const CString& key, int value) {
  // The raw form is little-endian, as this machine stores it.
  int32_t v = value;
  return AddRaw(key, kArgInt, RawOf(v));
}

POSITION CArgumentMap::AddDouble(const CString& key, double value) { return AddRaw(key, kArgDouble, RawOf(value)); }

POSITION CArgumentMap::AddPointer(const CString& key, const void* value) {
  return AddRaw(key, kArgPointer, RawOf(value));
}

POSITION CArgumentMap::Find(const CString& key) const {
  void* pos = nullptr;
  return m_index.Lookup(key, pos) ? static_cast<POSITION>(pos) : nullptr;
}

CString CArgumentMap::GetValue(const CString& key) const {
  POSITION pos = Find(key);
  return pos ? GetAt(pos)->m_strValue : CString();
}

BOOL CArgumentMap::GetTyped(const CString& key, int& type, CString& raw) const {
  POSITION pos = Find(key);
  if (!pos) return FALSE;
  type = GetAt(pos)->m_nType;
  raw = GetAt(pos)->m_strValue;
  return TRUE;
}

BOOL CArgumentMap::GetInt(const CString& key, int& value) const {
  POSITION pos = Find(key);
  int32_t v;
  if (!pos || !ReadRaw(GetAt(pos)->m_strValue, v)) return FALSE;
  value = v;
  return TRUE;
}

BOOL CArgumentMap::GetInt(const CString& key, void*& pointer) const {
  POSITION pos = Find(key);
  return pos && ReadRaw(GetAt(pos)->m_strValue, pointer);
}

BOOL CArgumentMap::GetDouble(const CString& key, double& value) const {
  POSITION pos = Find(key);
  return pos && ReadRaw(GetAt(pos)->m_strValue, value);
}

BOOL CArgumentMap::GetString(const CString& key, CString& value) const {
  POSITION pos = Find(key);
  if (!pos) return FALSE;
  value = GetAt(pos)->m_strValue;
  return TRUE;
}

BOOL CArgumentMap::GetAt(POSITION pos, CString& key, int& type, CString& raw) const {
  const ArgumentEntry* e = GetAt(pos);
  key = e->m_strKey;
  type = e->m_nType;
  raw = e->m_strValue;
  return TRUE;
}

BOOL CArgumentMap::GetNext(POSITION& pos, CString& key, int& type, CString& raw) const {
  GetAt(pos, key, type, raw);
  GetNext(pos);
  return TRUE;
}

BOOL CArgumentMap::RemoveKey(const CString& key) {
  POSITION pos = Find(key);
  return pos ? RemoveAt(pos) : FALSE;
}

BOOL CArgumentMap::RemoveAt(POSITION pos) {
  ArgumentEntry* e = GetAt(pos);
  m_list.RemoveAt(pos);
  m_index.RemoveKey(e->m_strKey);
  delete e;
  return TRUE;
}

BOOL CArgumentMap::SetAt(POSITION pos, const CString& key, int type, const CString& raw) {
  return SetAt(pos, new ArgumentEntry(key, type, raw));
}

BOOL CArgumentMap::SetAt(POSITION pos, ArgumentEntry* entry) {
  ArgumentEntry* old = GetAt(pos);
  m_index.RemoveKey(old->m_strKey);
  delete old;
  m_list.SetAt(pos, entry);
  m_index.SetAt(entry->m_strKey, pos);
  return TRUE;
}

CString CArgumentMap::MakeLower(const CString& text) {
  CString lower = text;
  lower.MakeLower();
  return lower;
}
