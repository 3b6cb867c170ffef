#include "registry_access.h"

#include <cstring>
#include <vector>

#include "win32/errors.h"
#include "win32/library.h"
#include "win32/registry.h"

namespace pel::com::internal {

namespace {

// A text value of a key below the classes root, the key's look-up and the read in one registry
// transaction. The value is read into a buffer that holds the common ones (class ids, paths,
// models) at once; only a longer one takes a second read, of the size the first gave.
bool QueryText(const std::string& key, const std::string& valueName, std::string* out) {
  const char* name = valueName.empty() ? nullptr : valueName.c_str();
  constexpr DWORD kTexts = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  char first[512];
  std::vector<char> longer;
  const char* data = first;
  DWORD size = sizeof first;
  LONG rc = RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), name, kTexts, nullptr, first, &size);
  if (rc == ERROR_MORE_DATA) {
    longer.assign(size + 1, 0);
    data = longer.data();
    rc = RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), name, kTexts, nullptr, longer.data(), &size);
  }
  if (rc != ERROR_SUCCESS) return false;
  out->assign(data, strnlen(data, size));
  return true;
}

}  // namespace

bool ReadClassesRootValue(const std::string& key, const std::string& valueName, std::string* out,
                          const std::string& alsoName, std::string* also) {
  if (!QueryText(key, valueName, out)) return false;
  if (also && !QueryText(key, alsoName, also)) also->clear();
  return true;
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
