#include "registry_access.h"

#include <vector>

#include "win32/errors.h"
#include "win32/library.h"
#include "win32/registry.h"

namespace pel::com::internal {

bool ReadClassesRootValue(const std::string& key, const std::string& valueName, std::string* out) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  const char* name = valueName.empty() ? nullptr : valueName.c_str();
  bool ok = RegQueryValueExA(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    std::vector<char> buf(size + 1, 0);
    DWORD got = size;
    ok = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) == ERROR_SUCCESS;
    if (ok) out->assign(buf.data());
  }
  RegCloseKey(h);
  return ok;
}

bool WriteClassesRootValue(const std::string& key, const std::string& valueName, const std::string& value) {
  HKEY h = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(h, valueName.empty() ? nullptr : valueName.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1)) ==
            ERROR_SUCCESS;
  RegCloseKey(h);
  return ok;
}

bool DeleteClassesRootTree(const std::string& key) {
  LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}


Library::~Library() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

Library& Library::operator=(Library&& o) noexcept {
  if (this != &o) {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

bool Library::Load(const std::string& path) {
  handle_ = LoadLibraryA(path.c_str());
  return handle_ != nullptr;
}

void* Library::Proc(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}


}  // namespace pel::com::internal
