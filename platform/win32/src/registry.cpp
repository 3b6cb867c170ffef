#include "win32/registry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "registry_key.h"
#include "registry_store.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/system.h"

namespace pel::registry {
namespace {

// Handles of open keys: multiples of 4 in [2^30, 2^31), apart from the kernel's handle values
// (below 2^30) and from the predefined keys (2^31 and up).
constexpr uint32_t kFirstKeyHandle = 0x40000004u;
constexpr uint32_t kKeyHandleLimit = 0x80000000u;

struct KeyTable {
  std::mutex lock;
  std::unordered_map<uint32_t, KeyRef> keys;
  uint32_t next = kFirstKeyHandle;
};

KeyTable& Table() {
  static KeyTable* table = new KeyTable;  // outlives every static destructor
  return *table;
}

// The 32-bit value of a handle, accepting both extensions of a value kept in 32 bits.
bool HandleValue(HKEY key, uint32_t* value) {
  uint64_t v = reinterpret_cast<uintptr_t>(key);
  uint64_t high = v >> 32;
  if (high != 0 && high != 0xFFFFFFFFu) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

REGSAM NormalizeAccess(REGSAM sam) {
  if (sam & MAXIMUM_ALLOWED) sam |= KEY_ALL_ACCESS;
  if (sam & GENERIC_READ) sam |= KEY_READ;
  if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
  if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
  return sam & KEY_ALL_ACCESS;
}

LONG Resolve(HKEY key, KeyRef* ref) {
  uint32_t value;
  if (!key || !HandleValue(key, &value)) return ERROR_INVALID_HANDLE;
  if (value >= 0x80000000u) {
    if (value > 0x80000003u) return ERROR_INVALID_HANDLE;
    ref->db = OpenDatabasePath();
    ref->id = kClassesRootId + (value - 0x80000000u);
    ref->access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.keys.find(value);
  if (it == t.keys.end()) return ERROR_INVALID_HANDLE;
  *ref = it->second;
  return ERROR_SUCCESS;
}

HKEY InsertKey(KeyRef ref) {
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.keys.size() >= (kKeyHandleLimit - kFirstKeyHandle) / 4) return nullptr;
  // Values are not reused until the counter wraps, so a stale handle rarely names another key.
  for (;;) {
    uint32_t value = t.next;
    t.next += 4;
    if (t.next >= kKeyHandleLimit) t.next = kFirstKeyHandle;
    if (t.keys.emplace(value, ref).second) return reinterpret_cast<HKEY>(static_cast<uintptr_t>(value));
  }
}

bool RemoveKey(HKEY key) {
  uint32_t value;
  if (!key || !HandleValue(key, &value)) return false;
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.keys.erase(value) > 0;
}

size_t OpenKeyCount() {
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.keys.size();
}

LONG SplitPath(const char* subKey, std::vector<PathPart>* parts) {
  parts->clear();
  if (!subKey) return ERROR_SUCCESS;
  std::string_view path(subKey);
  // A relative name never starts at the root of the namespace.
  if (!path.empty() && path[0] == '\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && cp932::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;  // the second byte of a double-byte character may be 0x5C
      continue;
    }
    if (i == path.size() || path[i] == '\\') {
      if (i > start) {
        std::string_view name = path.substr(start, i - start);
        if (NameChars(name) > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
        parts->push_back({std::string(name), FoldName(name)});
      }
      start = i + 1;
    }
  }
  return ERROR_SUCCESS;
}

LONG CheckValueName(const char* name, std::string* fold) {
  std::string_view n = name ? name : "";
  if (NameChars(n) > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  *fold = FoldName(n);
  return ERROR_SUCCESS;
}

int64_t KeyDepth(Store& s, int64_t id) {
  Statement st = s.Prepare("SELECT depth FROM keys WHERE id = ?");
  st.Bind(1, id);
  return st.Step() ? st.Int(0) : -1;
}

int64_t FindChild(Store& s, int64_t parent, std::string_view fold) {
  Statement st = s.Prepare("SELECT id FROM keys WHERE parent = ? AND fold = ?");
  st.Bind(1, parent).Bind(2, fold);
  return st.Step() ? st.Int(0) : 0;
}

int64_t Walk(Store& s, int64_t id, const std::vector<PathPart>& parts) {
  for (const PathPart& part : parts) {
    id = FindChild(s, id, part.fold);
    if (!id) return 0;
  }
  return id;
}

void Touch(Store& s, int64_t id) {
  s.Prepare("UPDATE keys SET mtime = ? WHERE id = ?").Bind(1, FileTimeNow()).Bind(2, id).Run();
}

LONG OpenOrCreateChild(Store& s, int64_t parent, int64_t parentDepth, const std::string& name,
                       const std::string& fold, const std::string* className, int64_t* child, bool* created) {
  *created = false;
  if ((*child = FindChild(s, parent, fold)) != 0) return ERROR_SUCCESS;
  if (parentDepth + 1 > kMaxDepth) return ERROR_INVALID_PARAMETER;
  Statement st = s.Prepare("INSERT INTO keys(parent, name, fold, class, mtime, depth) VALUES(?, ?, ?, ?, ?, ?)");
  st.Bind(1, parent).Bind(2, name).Bind(3, fold);
  if (className && !className->empty())
    st.Bind(4, *className);
  else
    st.BindNull(4);
  st.Bind(5, FileTimeNow()).Bind(6, parentDepth + 1).Run();
  *child = s.LastInsertId();
  Touch(s, parent);
  *created = true;
  return ERROR_SUCCESS;
}

void SetValue(Store& s, int64_t key, std::string_view name, std::string_view fold, DWORD type,
              std::string_view data) {
  // An existing value keeps its name as first written and its place in the order.
  s.Prepare(
       "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
       "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data")
      .Bind(1, key)
      .Bind(2, name)
      .Bind(3, fold)
      .Bind(4, static_cast<int64_t>(type))
      .Bind(5, data)
      .Run();
}

LONG DeleteKeyRow(Store& s, int64_t id) {
  int64_t parent = 0;
  {
    Statement st = s.Prepare("SELECT parent FROM keys WHERE id = ?");
    st.Bind(1, id);
    if (st.Step()) parent = st.Int(0);
  }
  s.Prepare("DELETE FROM vals WHERE key = ?").Bind(1, id).Run();
  s.Prepare("DELETE FROM keys WHERE id = ?").Bind(1, id).Run();
  if (parent) Touch(s, parent);
  return ERROR_SUCCESS;
}

void DeleteBelow(Store& s, int64_t id) {
  static const char* const kValues =
      "WITH RECURSIVE t(id) AS (SELECT id FROM keys WHERE parent = ?1 "
      "UNION ALL SELECT keys.id FROM keys JOIN t ON keys.parent = t.id) "
      "DELETE FROM vals WHERE key IN (SELECT id FROM t)";
  static const char* const kKeys =
      "WITH RECURSIVE t(id) AS (SELECT id FROM keys WHERE parent = ?1 "
      "UNION ALL SELECT keys.id FROM keys JOIN t ON keys.parent = t.id) "
      "DELETE FROM keys WHERE id IN (SELECT id FROM t)";
  s.Prepare(kValues).Bind(1, id).Run();
  s.Prepare(kKeys).Bind(1, id).Run();
}

size_t ReadableSize(DWORD type, size_t size, std::string_view tail) {
  auto last = [&](size_t back) { return tail.size() >= back ? tail[tail.size() - back] : '\x01'; };
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return (size == 0 || last(1) != '\0') ? size + 1 : size;
    case REG_MULTI_SZ:
      if (size == 0) return 1;
      if (last(1) != '\0') return size + 2;
      if (size >= 2 && last(2) != '\0') return size + 1;
      return size;
    default:
      return size;
  }
}

std::string ReadableData(DWORD type, std::string_view stored) {
  std::string out(stored);
  out.resize(ReadableSize(type, stored.size(), stored.substr(stored.size() >= 2 ? stored.size() - 2 : 0)), '\0');
  return out;
}

// Creates or opens a path below a resolved key (the body of RegCreateKeyExA and WriteTree).
LONG CreatePath(Store& s, const KeyRef& ref, int64_t depth, const std::vector<PathPart>& parts,
                const std::string* className, int64_t* id, int64_t* idDepth, bool* createdAny) {
  *id = ref.id;
  *idDepth = depth;
  *createdAny = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool created = false;
    if (i == 0 && !(ref.access & KEY_CREATE_SUB_KEY) && !FindChild(s, ref.id, parts[0].fold))
      return ERROR_ACCESS_DENIED;
    const std::string* cls = i + 1 == parts.size() ? className : nullptr;
    int64_t child;
    if (LONG rc = OpenOrCreateChild(s, *id, *idDepth, parts[i].name, parts[i].fold, cls, &child, &created);
        rc != ERROR_SUCCESS)
      return rc;
    *id = child;
    ++*idDepth;
    *createdAny |= created;
  }
  return ERROR_SUCCESS;
}

LONG Guarded(const std::function<LONG()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace pel::registry

using namespace pel::registry;

namespace {

// Copies a name into a caller's buffer of *size bytes; ERROR_MORE_DATA asks for name + 1.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (name.size() + 1 > *size) {
    *size = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Hands data to a caller as RegQueryValueExA does.
LONG CopyData(DWORD type, const std::string& stored, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = type;
  if (!lpcbData) return ERROR_SUCCESS;
  std::string data = ReadableData(type, stored);
  DWORD needed = data.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(data.size());
  if (lpData) {
    if (*lpcbData < data.size()) {
      *lpcbData = needed;
      return ERROR_MORE_DATA;
    }
    memcpy(lpData, data.data(), data.size());
  }
  *lpcbData = needed;
  return ERROR_SUCCESS;
}

void SetFileTime(PFILETIME out, int64_t value) {
  if (!out) return;
  out->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<PathPart> parts;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    if (LONG rc = SplitPath(lpSubKey, &parts); rc != ERROR_SUCCESS) return rc;
    int64_t found = 0;
    LONG rc = InKey(ref, false, 0, [&](Store& s, int64_t) -> LONG {
      found = Walk(s, ref.id, parts);
      return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (rc != ERROR_SUCCESS) return rc;
    HKEY key = InsertKey({ref.db, found, NormalizeAccess(samDesired)});
    if (!key) return ERROR_NO_SYSTEM_RESOURCES;
    *phkResult = key;
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    KeyRef ref;
    if (LONG rc = Guarded([&] { return Resolve(hKey, &ref); }); rc != ERROR_SUCCESS) return rc;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD, REGSAM samDesired,
                     const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(lpSubKey, &parts); rc != ERROR_SUCCESS) return rc;
    std::string className = lpClass ? lpClass : "";
    int64_t id = 0;
    bool created = false;
    LONG rc = InKey(ref, true, 0, [&](Store& s, int64_t depth) -> LONG {
      int64_t idDepth;
      return CreatePath(s, ref, depth, parts, &className, &id, &idDepth, &created);
    });
    if (rc != ERROR_SUCCESS) return rc;
    HKEY key = InsertKey({ref.db, id, NormalizeAccess(samDesired)});
    if (!key) return ERROR_NO_SYSTEM_RESOURCES;
    *phkResult = key;
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!lpSubKey || !*lpSubKey) return RegOpenKeyA(hKey, nullptr, phkResult);
  return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr,
                         phkResult, nullptr);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
  return Guarded([&]() -> LONG {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::string fold;
    if (LONG rc = CheckValueName(lpValueName, &fold); rc != ERROR_SUCCESS) return rc;
    DWORD type = 0;
    std::string data;
    LONG rc = InKey(ref, false, KEY_QUERY_VALUE, [&](Store& s, int64_t) -> LONG {
      Statement st = s.Prepare("SELECT type, data FROM vals WHERE key = ? AND fold = ?");
      st.Bind(1, ref.id).Bind(2, fold);
      if (!st.Step()) return ERROR_FILE_NOT_FOUND;
      type = static_cast<DWORD>(st.Int(0));
      data = st.Blob(1);
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    return CopyData(type, data, lpType, lpData, lpcbData);
  });
}

namespace {

bool TypeTaken(DWORD type, DWORD flags) {
  switch (type) {
    case REG_NONE: return flags & RRF_RT_REG_NONE;
    case REG_SZ: return flags & RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return flags & RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return flags & RRF_RT_REG_BINARY;
    case REG_DWORD: return flags & RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return flags & RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return flags & RRF_RT_REG_QWORD;
    default: return (flags & RRF_RT_ANY) == RRF_RT_ANY;
  }
}

}  // namespace

LONG RegGetValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                  LPDWORD pcbData) {
  DWORD room = pcbData ? *pcbData : 0;
  LONG rc = Guarded([&]() -> LONG {
    if ((pvData && !pcbData) || !(dwFlags & RRF_RT_ANY)) return ERROR_INVALID_PARAMETER;
    // Expanded data is a REG_SZ: asking for unexpanded ones without RRF_NOEXPAND is a contradiction.
    if ((dwFlags & RRF_RT_REG_EXPAND_SZ) && !(dwFlags & RRF_NOEXPAND) && (dwFlags & RRF_RT_ANY) != RRF_RT_ANY)
      return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::vector<PathPart> parts;
    if (lpSubKey && *lpSubKey)
      if (LONG rc = SplitPath(lpSubKey, &parts); rc != ERROR_SUCCESS) return rc;
    std::string fold;
    if (LONG rc = CheckValueName(lpValue, &fold); rc != ERROR_SUCCESS) return rc;
    DWORD type = 0;
    std::string data;
    // A subkey's own rights are those of a key opened for reading; hKey needs none for it.
    LONG rc = InKey(ref, false, parts.empty() ? KEY_QUERY_VALUE : 0, [&](Store& s, int64_t) -> LONG {
      int64_t id = parts.empty() ? ref.id : Walk(s, ref.id, parts);
      if (!id) return ERROR_FILE_NOT_FOUND;
      Statement st = s.Prepare("SELECT type, data FROM vals WHERE key = ? AND fold = ?");
      st.Bind(1, id).Bind(2, fold);
      if (!st.Step()) return ERROR_FILE_NOT_FOUND;
      type = static_cast<DWORD>(st.Int(0));
      data = st.Blob(1);
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) {
      std::string source = ReadableData(type, data);
      DWORD need = ExpandEnvironmentStringsA(source.c_str(), nullptr, 0);
      if (need == 0) return ERROR_NOT_ENOUGH_MEMORY;
      std::string expanded(need, '\0');
      need = ExpandEnvironmentStringsA(source.c_str(), expanded.data(), need);
      expanded.resize(need ? need - 1 : 0);
      data = std::move(expanded);
      type = REG_SZ;
    }
    if (!TypeTaken(type, dwFlags)) {
      if (pdwType) *pdwType = type;
      return ERROR_UNSUPPORTED_TYPE;
    }
    return CopyData(type, data, pdwType, static_cast<LPBYTE>(pvData), pcbData);
  });
  if (rc != ERROR_SUCCESS && (dwFlags & RRF_ZEROONFAILURE) && pvData)
    std::memset(pvData, 0, room);
  return rc;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return Guarded([&]() -> LONG {
    if (!lpData && cbData) return ERROR_NOACCESS;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::string fold;
    if (LONG rc = CheckValueName(lpValueName, &fold); rc != ERROR_SUCCESS) return rc;
    std::string_view name = lpValueName ? lpValueName : "";
    std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    return InKey(ref, true, KEY_SET_VALUE, [&](Store& s, int64_t) -> LONG {
      SetValue(s, ref.id, name, fold, dwType, data);
      Touch(s, ref.id);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return Guarded([&]() -> LONG {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::string name, className;
    int64_t mtime = 0;
    LONG rc = InKey(ref, false, KEY_ENUMERATE_SUB_KEYS, [&](Store& s, int64_t) -> LONG {
      Statement st = s.Prepare("SELECT name, class, mtime FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
      st.Bind(1, ref.id).Bind(2, static_cast<int64_t>(dwIndex));
      if (!st.Step()) return ERROR_NO_MORE_ITEMS;
      name = st.Blob(0);
      className = st.Blob(1);
      mtime = st.Int(2);
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (lpClass && className.size() + 1 > *lpcchClass) {
      *lpcchClass = static_cast<DWORD>(className.size() + 1);
      return ERROR_MORE_DATA;
    }
    if (LONG r = CopyName(name, lpName, lpcchName); r != ERROR_SUCCESS) return r;
    if (lpClass) CopyName(className, lpClass, lpcchClass);
    SetFileTime(lpftLastWriteTime, mtime);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  DWORD size = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &size, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return Guarded([&]() -> LONG {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::string name, data;
    DWORD type = 0;
    LONG rc = InKey(ref, false, KEY_QUERY_VALUE, [&](Store& s, int64_t) -> LONG {
      Statement st = s.Prepare("SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
      st.Bind(1, ref.id).Bind(2, static_cast<int64_t>(dwIndex));
      if (!st.Step()) return ERROR_NO_MORE_ITEMS;
      name = st.Blob(0);
      type = static_cast<DWORD>(st.Int(1));
      data = st.Blob(2);
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    LONG nameRc = CopyName(name, lpValueName, lpcchValueName);
    LONG dataRc = CopyData(type, data, lpType, nameRc == ERROR_SUCCESS ? lpData : nullptr, lpcbData);
    if (nameRc == ERROR_SUCCESS && dataRc == ERROR_SUCCESS) return ERROR_SUCCESS;
    if (nameRc != ERROR_SUCCESS && lpData && lpcbData) {
      // The name did not fit; still tell the caller how much data the value needs.
      size_t needed = ReadableData(type, data).size();
      if (needed > *lpcbData) *lpcbData = static_cast<DWORD>(needed);
    }
    return ERROR_MORE_DATA;
  });
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
  return Guarded([&]() -> LONG {
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::string className;
    int64_t mtime = 0, subKeys = 0, maxSubKey = 0, maxClass = 0, values = 0, maxValueName = 0;
    size_t maxValue = 0;
    LONG rc = InKey(ref, false, KEY_QUERY_VALUE, [&](Store& s, int64_t) -> LONG {
      {
        Statement st = s.Prepare("SELECT class, mtime FROM keys WHERE id = ?");
        st.Bind(1, ref.id);
        if (!st.Step()) return ERROR_KEY_DELETED;
        className = st.Blob(0);
        mtime = st.Int(1);
      }
      {
        Statement st = s.Prepare(
            "SELECT count(*), ifnull(max(length(name)), 0), ifnull(max(length(class)), 0) FROM keys WHERE parent = ?");
        st.Bind(1, ref.id);
        st.Step();
        subKeys = st.Int(0);
        maxSubKey = st.Int(1);
        maxClass = st.Int(2);
      }
      {
        Statement st = s.Prepare("SELECT type, length(data), substr(data, -2), length(name) FROM vals WHERE key = ?");
        st.Bind(1, ref.id);
        values = maxValueName = 0;
        maxValue = 0;
        while (st.Step()) {
          ++values;
          size_t size = ReadableSize(static_cast<DWORD>(st.Int(0)), static_cast<size_t>(st.Int(1)), st.Blob(2));
          if (size > maxValue) maxValue = size;
          if (st.Int(3) > maxValueName) maxValueName = st.Int(3);
        }
      }
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(subKeys);
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = static_cast<DWORD>(maxClass);
    if (lpcValues) *lpcValues = static_cast<DWORD>(values);
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxValueName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxValue);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    SetFileTime(lpftLastWriteTime, mtime);
    if (lpClass) return CopyName(className, lpClass, lpcchClass);
    if (lpcchClass) *lpcchClass = static_cast<DWORD>(className.size());
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return Guarded([&]() -> LONG {
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::string fold;
    if (LONG rc = CheckValueName(lpValueName, &fold); rc != ERROR_SUCCESS) return rc;
    return InKey(ref, true, KEY_SET_VALUE, [&](Store& s, int64_t) -> LONG {
      s.Prepare("DELETE FROM vals WHERE key = ? AND fold = ?").Bind(1, ref.id).Bind(2, fold).Run();
      if (s.Changes() == 0) return ERROR_FILE_NOT_FOUND;
      Touch(s, ref.id);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&]() -> LONG {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(lpSubKey, &parts); rc != ERROR_SUCCESS) return rc;
    return InKey(ref, true, 0, [&](Store& s, int64_t) -> LONG {
      int64_t id = Walk(s, ref.id, parts);
      if (!id) return ERROR_FILE_NOT_FOUND;
      if (id <= kUsersId) return ERROR_ACCESS_DENIED;
      {
        Statement st = s.Prepare("SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        st.Bind(1, id);
        if (st.Step()) return ERROR_ACCESS_DENIED;
      }
      return DeleteKeyRow(s, id);
    });
  });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&]() -> LONG {
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(lpSubKey, &parts); rc != ERROR_SUCCESS) return rc;
    bool contentsOnly = lpSubKey == nullptr;
    REGSAM need = contentsOnly ? (DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE) : 0;
    return InKey(ref, true, need, [&](Store& s, int64_t) -> LONG {
      int64_t id = Walk(s, ref.id, parts);
      if (!id) return ERROR_FILE_NOT_FOUND;
      if (!contentsOnly && id <= kUsersId) return ERROR_ACCESS_DENIED;
      if (contentsOnly && !(ref.access & KEY_SET_VALUE)) {
        Statement st = s.Prepare("SELECT 1 FROM vals WHERE key = ? LIMIT 1");
        st.Bind(1, id);
        if (st.Step()) return ERROR_ACCESS_DENIED;
      }
      DeleteBelow(s, id);
      if (!contentsOnly) return DeleteKeyRow(s, id);
      s.Prepare("DELETE FROM vals WHERE key = ?").Bind(1, id).Run();
      Touch(s, id);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegFlushKey(HKEY hKey) {
  return Guarded([&]() -> LONG {
    KeyRef ref;
    if (LONG rc = Resolve(hKey, &ref); rc != ERROR_SUCCESS) return rc;
    LONG rc = ERROR_SUCCESS;
    auto store = Store::Get(ref.db, &rc);
    return store ? store->Flush() : rc;
  });
}

LONG RegCloseKey(HKEY hKey) {
  return Guarded([&]() -> LONG {
    uint32_t value;
    if (!hKey || !HandleValue(hKey, &value)) return ERROR_INVALID_HANDLE;
    if (value >= 0x80000000u && value <= 0x80000003u) return ERROR_SUCCESS;
    return RemoveKey(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}
