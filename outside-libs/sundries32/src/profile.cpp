// Registry profile functions: typed values below the maker's settings root.
#include <cstring>
#include <string>

#include "sundries32/sundries32.h"
#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

const char kSettingsRoot[] = "SOFTWARE\\Pellucrane";

// The key a value lives in: the section below `key` (opened for reading or created for
// writing), or `key` itself. *owned says whether the caller closes it.
HKEY SectionKey(HKEY key, const char* section, bool create, bool* owned) {
  *owned = false;
  if (!key) return nullptr;
  if (!section || !*section) return key;
  HKEY sub = nullptr;
  LONG rc = create ? RegCreateKeyExA(key, section, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                                     nullptr)
                   : RegOpenKeyExA(key, section, 0, KEY_READ, &sub);
  if (rc != ERROR_SUCCESS) return nullptr;
  *owned = true;
  return sub;
}

// A section's key: the caller's own key for an empty section name, else a subkey held here.
struct Section {
  Section(HKEY key, const char* section, bool create) {
    bool owned = false;
    k = SectionKey(key, section, create, &owned);
    if (owned) held.reset(k);
  }
  HKEY k = nullptr;
  pel::win32::UniqueKey held;
};

void CopyFallback(char* buffer, DWORD size, const char* fallback) {
  if (!buffer || !size) return;
  const char* text = fallback ? fallback : "";
  size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

}  // namespace

SUN_API int SunProfileOpenRoot(HKEY root, const char* path, HKEY* out) {
  if (!out) return 0;
  *out = nullptr;
  if (!root) return 0;
  return RegCreateKeyExA(root, path ? path : "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, out,
                         nullptr) == ERROR_SUCCESS;
}

SUN_API int SunProfileOpen(const char* path, HKEY* out) {
  if (!out) return 0;
  *out = nullptr;
  pel::win32::UniqueKey root;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      root.put(), nullptr) != ERROR_SUCCESS)
    return 0;
  int ok = SunProfileOpenRoot(root.get(), path, out);
  return ok;
}

SUN_API void SunProfileClose(HKEY key) {
  if (key) RegCloseKey(key);
}

SUN_API int SunProfileGetString(HKEY key, const char* section, const char* name, char* buffer,
                                DWORD size, const char* fallback) {
  Section s(key, section, false);
  DWORD type = 0, bytes = 0;
  if (!s.k || RegQueryValueExA(s.k, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    CopyFallback(buffer, size, fallback);
    return 0;
  }
  // A stored string may lack its terminator: the size needed always counts one.
  std::string text(bytes, '\0');
  if (bytes && RegQueryValueExA(s.k, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                &bytes) != ERROR_SUCCESS) {
    CopyFallback(buffer, size, fallback);
    return 0;
  }
  text.resize(std::strlen(text.c_str()));
  DWORD needed = DWORD(text.size() + 1);
  if (!buffer) return int(needed);
  if (needed > size) {
    CopyFallback(buffer, size, fallback);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), needed);
  return int(needed);
}

SUN_API int SunProfileGetBinary(HKEY key, const char* section, const char* name, void* buffer,
                                DWORD size) {
  Section s(key, section, false);
  if (!s.k || !buffer) return 0;
  DWORD type = 0, bytes = size;
  if (RegQueryValueExA(s.k, name, nullptr, &type, static_cast<BYTE*>(buffer), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_BINARY)
    return 0;
  return int(bytes);
}

SUN_API int SunProfileGetInt(HKEY key, const char* section, const char* name, int* out,
                             int fallback) {
  if (!out) return 0;
  Section s(key, section, false);
  DWORD type = 0, value = 0, bytes = sizeof value;
  if (!s.k ||
      RegQueryValueExA(s.k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof value) {
    *out = fallback;
    return 0;
  }
  *out = int(value);
  return 1;
}

static int WriteValue(HKEY key, const char* section, const char* name, DWORD type,
                      const void* data, DWORD size) {
  Section s(key, section, true);
  if (!s.k || (!data && size)) return 0;
  return RegSetValueExA(s.k, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

SUN_API int SunProfileWriteString(HKEY key, const char* section, const char* name,
                                  const char* text) {
  if (!text) text = "";
  return WriteValue(key, section, name, REG_SZ, text, DWORD(std::strlen(text) + 1));
}

SUN_API int SunProfileWriteBinary(HKEY key, const char* section, const char* name,
                                  const void* data, DWORD size) {
  return WriteValue(key, section, name, REG_BINARY, data, size);
}

SUN_API int SunProfileWriteInt(HKEY key, const char* section, const char* name, int value) {
  DWORD v = DWORD(value);
  return WriteValue(key, section, name, REG_DWORD, &v, sizeof v);
}

SUN_API int SunProfileDeleteSection(HKEY key, const char* section) {
  if (!key || !section || !*section) return 0;
  return RegDeleteTreeA(key, section) == ERROR_SUCCESS;
}

SUN_API HKEY SunProfileOpenSubKey(HKEY key, const char* path) {
  if (!key) return nullptr;
  HKEY sub = nullptr;
  if (RegOpenKeyExA(key, path ? path : "", 0, KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS) return nullptr;
  return sub;
}

SUN_API int SunProfileEnumSubKey(HKEY key, DWORD index, char* buffer, DWORD size) {
  if (!key || !buffer || !size) return 0;
  DWORD chars = size;
  return RegEnumKeyExA(key, index, buffer, &chars, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}
