// The registry: Win32-shaped functions over one SQLite database in the user's state root, shared
// by every process of the user with atomic updates (each call is one transaction).
//
// Semantics callers rely on, as on Windows NT:
// - key and value names compare without case and are kept as first written;
// - subkeys and values enumerate in the order they were created (setting an existing value
//   keeps its place);
// - RegDeleteKeyA refuses a key with subkeys (ERROR_ACCESS_DENIED); RegDeleteTreeA deletes trees;
// - string values stored without their terminator read back terminated, and the sizes reported
//   count that terminator;
// - a key deleted while a handle to it is open gives ERROR_KEY_DELETED through that handle;
// - the functions return the Win32 error code (they leave GetLastError alone).
// Names and data are the system's CP932 text. Name lengths are limited as on Windows (key names
// 255 characters, value names 16383); the lengths the functions report are in bytes, so a
// buffer sized from them always fits a name with double-byte characters.
#pragma once

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;

// Predefined keys, sign-extended as on 64-bit Windows. A value that went through a 32-bit field
// (either extension) is accepted too.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
// Defined so that code compiles; the registry has no such trees and refuses them as invalid handles.
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000004))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000006))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// Access rights shared with other kernel objects, spelt as the file header spells them so that
// either header may come first.
#ifndef DELETE
#define DELETE 0x00010000UL
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000UL
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000UL
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000UL
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000UL
#endif
#ifndef GENERIC_EXECUTE
#define GENERIC_EXECUTE 0x20000000UL
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000UL
#endif

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019      // READ_CONTROL | QUERY_VALUE | ENUMERATE_SUB_KEYS | NOTIFY
#define KEY_WRITE 0x00020006     // READ_CONTROL | SET_VALUE | CREATE_SUB_KEY
#define KEY_EXECUTE 0x00020019   // as KEY_READ
#define KEY_ALL_ACCESS 0x000F003F  // the standard rights and every key right

// Opens an existing key (lpSubKey null or empty: a new handle to hKey's key).
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// As RegOpenKeyExA with full access; a null or empty lpSubKey gives back hKey itself.
LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
// Opens or creates a key and the missing keys on its path; lpClass is kept for a new key.
// Creating a direct subkey of hKey needs KEY_CREATE_SUB_KEY on hKey. Volatile keys are kept
// like others.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
// As RegCreateKeyExA with full access; a null or empty lpSubKey gives back hKey itself.
LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
// Null or empty lpValueName: the default value. lpData null: only type and size. A buffer too
// small gives ERROR_MORE_DATA with the needed size in *lpcbData (the buffer is left as it was).
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

// In one call (one transaction), a value of hKey or of its subkey lpSubKey (null or empty: hKey itself). dwFlags: the RRF_RT_
// bits of the types taken (another type gives ERROR_UNSUPPORTED_TYPE, its type in *pdwType);
// REG_EXPAND_SZ data comes expanded as REG_SZ unless RRF_NOEXPAND. String data always ends in
// its terminators; sizes and ERROR_MORE_DATA as in RegQueryValueExA; RRF_ZEROONFAILURE zeroes
// the buffer (*pcbData bytes as given) on any failure.
LONG RegGetValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                  LPDWORD pcbData);
// Stores exactly cbData bytes of any type.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
// *lpcchName: buffer size in, name length without terminator out; ERROR_MORE_DATA sets it to the
// size the name needs with its terminator. The same holds for the class.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
// Name as in RegEnumKeyExA, data as in RegQueryValueExA.
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Lengths are without terminators; the longest value length counts added terminators.
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key without subkeys, with its values (empty lpSubKey: hKey's own key).
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes lpSubKey with everything below it; a null lpSubKey empties hKey's key and keeps it.
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
// Forces written data to disk.
LONG RegFlushKey(HKEY hKey);
LONG RegCloseKey(HKEY hKey);

// The layer's own interface for modules that work on whole trees (export, import, copies).
namespace pel::registry {

struct Value {
  std::string name;  // empty: the default value
  DWORD type = REG_NONE;
  std::string data;  // the bytes as stored
  bool operator==(const Value&) const = default;
};

struct Key {
  std::string name;       // as written
  std::string className;  // empty when the key has none
  std::vector<Value> values;    // creation order
  std::vector<Key> subkeys;     // creation order
  bool operator==(const Key&) const = default;
};

constexpr unsigned kAllLevels = UINT_MAX;
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;
constexpr unsigned kMaxDepth = 512;  // levels below a root

// Reads key\subKey and its subkeys down to `levels` levels (0: the key's own values and class
// only) in one consistent snapshot. `path`, when given, receives the key's full name as stored,
// by components: {"HKEY_CURRENT_USER", "Software", ...}.
LONG ReadTree(HKEY key, const char* subKey, Key* out, unsigned levels = kAllLevels,
              std::vector<std::string>* path = nullptr);

// Merges `tree` into key\subKey in one transaction: missing keys are created (with the tree's
// classes), every value of the tree is set, nothing else changes. tree.name is not used.
LONG WriteTree(HKEY key, const char* subKey, const Key& tree);

// The predefined key of a root name ("HKEY_CURRENT_USER" or "HKCU", any case), or null.
HKEY RootKey(std::string_view name);
// "HKEY_CURRENT_USER" etc. for a predefined key, or null.
const char* RootName(HKEY key);

// The comparison form of a key or value name: equal for names that differ only in case.
std::string FoldName(std::string_view name);
// A name's length as the limits count it (characters; bytes for text that is not CP932).
size_t NameChars(std::string_view name);

// The bytes RegQueryValueExA returns for stored data: string types get their missing terminators.
std::string ReadableData(DWORD type, std::string_view stored);

// Path of the database file of the current state root.
std::string DatabasePath();

}  // namespace pel::registry
