// CRegistryAccess: values and key lists below a root key, for the library's callers.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/coll.h"
#include "win32/registry.h"

class CRegistryAccess : public CWnd {
 public:
  // Text values (REG_SZ, REG_EXPAND_SZ); another type fails.
  BOOL GetString(HKEY root, const CString& key, const CString& name, CString& text);
  // The system's code, 13 for a value of another type.
  static LONG QueryString(HKEY key, const CString& name, CString& text);
  BOOL GetDWord(HKEY root, const CString& key, const CString& name, DWORD& value);
  static LONG QueryDWord(HKEY key, const CString& name, DWORD& value);
  // At most 1024 bytes.
  BOOL GetBinary(HKEY root, const CString& key, const CString& name, CString& buffer);
  BOOL SetString(HKEY root, const CString& key, const CString& name, const CString& text);
  BOOL SetDWord(HKEY root, const CString& key, const CString& name, DWORD value);
  BOOL SetBinary(HKEY root, const CString& key, const CString& name, const BYTE* data, DWORD length);
  // The key path, with the paths of its subkeys in front of it (each before those found
  // earlier; with `recursive`, a key's own subkeys right in front of it).
  BOOL ListSubKeys(HKEY root, CStringList& list, const CString& key, BOOL recursive);
  BOOL CollectSubKeys(HKEY root, CStringList& list, const CString& key, BOOL recursive);
  // Below HKEY_CURRENT_USER: deletes the named key itself, which must have no subkeys.
  BOOL DeleteKey(const CString& key);
  // Below HKEY_CURRENT_USER: deletes everything below the key; the key itself stays.
  BOOL DeleteKeyTree(const CString& key);

 protected:
  BOOL Collect(HKEY root, CStringList& list, const CString& key, BOOL recursive, int depth);
};
