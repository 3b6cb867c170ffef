// CArgumentMap: the ordered bag of named, typed values that the library hands to a caller's
// progress callback, and a general container any caller may use.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/coll.h"

class CArgumentMap;

// The caller's progress procedure: the user value registered with it, the bag of what is
// reported and an empty result bag. 0 asks the running operation to stop.
typedef int (*ProgressCallBack)(INT_PTR user, CArgumentMap* arguments, CArgumentMap* result);

// The raw forms of a value.
enum ArgumentType { kArgPointer = 0, kArgString = 1, kArgInt = 2, kArgDouble = 3 };

class ArgumentEntry : public CObject {
 public:
  ArgumentEntry(const CString& key, int type, const CString& raw) : m_strKey(key), m_nType(type), m_strValue(raw) {}
  CString m_strKey;
  int m_nType;
  CString m_strValue;  // the raw bytes: text, a little-endian int, a double, a pointer
};

class CArgumentMap : public CWnd {
 public:
  CArgumentMap();
  CArgumentMap(const CArgumentMap& other);
  ~CArgumentMap() override;
  CArgumentMap& operator=(const CArgumentMap& other);

  void RemoveAll();
  // Every add appends an entry and points its key at it; an older entry under the same key
  // stays in the list, reachable by walking only.
  POSITION AddRaw(const CString& key, int type, const CString& raw);
  POSITION AddString(const CString& key, const CString& value) { return AddRaw(key, kArgString, value); }
  POSITION AddInt(const CString& key, int value);
  POSITION AddDouble(const CString& key, double value);
  POSITION AddPointer(const CString& key, const void* value);

  POSITION Find(const CString& key) const;
  CString GetValue(const CString& key) const;
  BOOL GetTyped(const CString& key, int& type, CString& raw) const;
  // A value shorter than the number asked for answers 0 and leaves the output as it was.
  BOOL GetInt(const CString& key, int& value) const;
  BOOL GetInt(const CString& key, void*& pointer) const;
  BOOL GetDouble(const CString& key, double& value) const;
  BOOL GetString(const CString& key, CString& value) const;

  POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
  INT_PTR GetCount() const { return m_list.GetCount(); }
  ArgumentEntry* GetAt(POSITION pos) const { return static_cast<ArgumentEntry*>(m_list.GetAt(pos)); }
  BOOL GetAt(POSITION pos, CString& key, int& type, CString& raw) const;
  ArgumentEntry* GetNext(POSITION& pos) const { return static_cast<ArgumentEntry*>(m_list.GetNext(pos)); }
  BOOL GetNext(POSITION& pos, CString& key, int& type, CString& raw) const;

  BOOL RemoveKey(const CString& key);
  // Drops the entry and its key from the index, also when the key names a newer entry.
  BOOL RemoveAt(POSITION pos);
  BOOL SetAt(POSITION pos, const CString& key, int type, const CString& raw);
  BOOL SetAt(POSITION pos, ArgumentEntry* entry);

  static CString MakeLower(const CString& text);
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

 protected:
  CPtrList m_list;
  CMapStringToPtr m_index;
  DECLARE_MESSAGE_MAP()
};
