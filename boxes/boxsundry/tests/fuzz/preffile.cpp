// A preference file of arbitrary bytes read, grown and shrunk as the manager does: the
// DataPath line is found, a folder added and deleted, and the file written back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boxsundry/boxsundry.h"

namespace {

void SetString(const char* path, const char* name, const std::string& value) {
  HKEY k = nullptr;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &k) != ERROR_SUCCESS) return;
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

// Empty without a state root of its own: the run writes registry values.
std::string Folder() {
  static std::string folder = []() -> std::string {
    const char* home = getenv("PELLUCRANE_HOME");
    if (!home || !*home) {
      fprintf(stderr, "preffile: set PELLUCRANE_HOME to a scratch state root\n");
      return std::string();
    }
    std::string f = std::string(home) + "/preffile";
    CreateDirectoryA(f.c_str(), nullptr);
    SetString("SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", "Japanese", f + "/lwhf.ini");
    SetString("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "LwdataJdata", "C:\\LWDATA");
    SetString("SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases\\0", "Name", "C:\\boxes\\one");
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/lwhf.ini";
  HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  DWORD put = 0;
  WriteFile(f, data, static_cast<DWORD>(size), &put, nullptr);
  CloseHandle(f);
  boxsundry::ReadDataPath(1);
  CanAddDataPath("C:\\boxes\\\x95\x5C", 1);
  AddDataPath("C:\\boxes\\\x95\x5C", 1);
  DeleteDataPath("C:\\boxes", 1);
  DeleteDataPath("C:\\boxes\\\x95\x5C", 1);
  return 0;
}
