// framekit's control side: module state, module strings and control-class registration.
#include "framekit/olectl.h"

#include <cstdio>

#include "com/guid.h"
#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace framekit {

namespace {
// Tracks the current module per thread, looks up strings in that module's resources and writes a
// control class's registry keys. A scope saves the previous state and restores it at its end, so
// scopes must end in reverse order on the thread that opened them. Only the state's address is
// kept, so the state must outlive the scope.
thread_local const ModuleState* t_current = nullptr;

bool SetText(HKEY root, const std::string& key, const char* name, const std::string& value) {
  pel::win32::UniqueKey k;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(), nullptr) != ERROR_SUCCESS)
    return false;
  // The size counts the terminating null, as REG_SZ data requires: "1.0" is written as 4 bytes.
  return RegSetValueExA(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD(value.size() + 1)) == ERROR_SUCCESS;
}
}  // namespace

ModuleStateScope::ModuleStateScope(const ModuleState& state) : previous_(t_current) { t_current = &state; }
ModuleStateScope::~ModuleStateScope() { t_current = previous_; }
const ModuleState* CurrentModuleState() { return t_current; }

std::string ModuleString(unsigned id) {
  if (!t_current || !t_current->resources) return {};
  int length = 0;
  LPCSTR s = pel::user::TableString(t_current->resources(), id, &length);
  // Copies by the reported length, so the text need not end in a null.
  return s ? std::string(s, size_t(length)) : std::string();
}

bool RegisterControlClass(const ControlRegistration& reg, const std::string& modulePath) {
  std::string clsid = pel::com::GuidToString(reg.clsid);
  std::string libid = pel::com::GuidToString(reg.libid);
  std::string key = "CLSID\\";
  key += clsid;
  char number[32];
  // The status bits are written as decimal text: 0x10 becomes "16".
  std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(reg.miscStatus));
  char version[32];
  std::snprintf(version, sizeof version, "%u.%u", unsigned(reg.major), unsigned(reg.minor));
  std::string bitmap = modulePath;
  bitmap += ", ";
  bitmap += std::to_string(reg.toolboxBitmap);
  // Stops at the first key that fails; keys written before it stay in the registry.
  bool ok = SetText(HKEY_CLASSES_ROOT, key + "\\Control", "", "") &&
            SetText(HKEY_CLASSES_ROOT, key + "\\MiscStatus", "", "0") &&
            SetText(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", "", number) &&
            SetText(HKEY_CLASSES_ROOT, key + "\\ToolboxBitmap32", "", bitmap) &&
            SetText(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", libid) &&
            SetText(HKEY_CLASSES_ROOT, key + "\\Version", "", version);
  if (ok && reg.insertable) ok = SetText(HKEY_CLASSES_ROOT, key + "\\Insertable", "", "");
  return ok;
}

}  // namespace framekit
