#include "registry_access.h"

#include <cstring>
#include <vector>

#include "win32/errors.h"
#include "win32/library.h"
#include "win32/registry.h"

namespace pel::com::internal {

namespace {

// A text value of an open key. Each query is a registry transaction of its own, so the value is
// read into a buffer that holds the common ones (class ids, paths, models) at once; only a longer
// one takes a second query, of the size the first gave.
bool QueryText(HKEY h, const std::string& valueName, std::string* out) {
  const char* name = valueName.empty() ? nullptr : valueName.c_str();
  char first[512];
  std::vector<char> longer;
  const char* data = first;
  DWORD type = 0, size = sizeof first;
  LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(first), &size);
  if (rc == ERROR_MORE_DATA) {
    longer.assign(size + 1, 0);
    data = longer.data();
    rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(longer.data()), &size);
  }
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out->assign(data, strnlen(data, size));
  return true;
}

}  // namespace

bool ReadClassesRootValue(const std::string& key, const std::string& valueName, std::string* out,
                          const std::string& alsoName, std::string* also) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  bool ok = QueryText(h, valueName, out);
  if (ok && also && !QueryText(h, alsoName, also)) also->clear();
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
