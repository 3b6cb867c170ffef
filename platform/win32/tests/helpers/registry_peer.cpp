// A second process on the registry, for tests:
//   registry_peer write <key> <prefix> <count>   sets <prefix>-<i> = "<prefix>:<i>" one call each,
//                                                then flushes
//   registry_peer check <key> <writers> <count>  checks the values of writers w0..w<n-1>
//   registry_peer deltree <key>                  deletes the key's tree
// Keys are below HKEY_CURRENT_USER. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/windows.h"

namespace {

int Write(const char* path, const std::string& prefix, int count) {
  HKEY key;
  if (LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)) {
    fprintf(stderr, "create %s: %ld\n", path, static_cast<long>(rc));
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    std::string name = prefix + "-" + std::to_string(i);
    std::string data = prefix + ":" + std::to_string(i);
    LONG rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1));
    if (rc != ERROR_SUCCESS) {
      fprintf(stderr, "set %s: %ld\n", name.c_str(), static_cast<long>(rc));
      return 1;
    }
  }
  RegFlushKey(key);
  RegCloseKey(key);
  return 0;
}

int Check(const char* path, int writers, int count) {
  HKEY key;
  if (LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key)) {
    fprintf(stderr, "open %s: %ld\n", path, static_cast<long>(rc));
    return 1;
  }
  DWORD values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  int bad = 0;
  if (values != static_cast<DWORD>(writers * count)) {
    fprintf(stderr, "%u values, expected %d\n", values, writers * count);
    ++bad;
  }
  for (int w = 0; w < writers; ++w) {
    for (int i = 0; i < count; ++i) {
      std::string prefix = "w" + std::to_string(w);
      std::string name = prefix + "-" + std::to_string(i);
      std::string want = prefix + ":" + std::to_string(i);
      char data[64];
      DWORD size = sizeof data, type = 0;
      LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
      if (rc != ERROR_SUCCESS || type != REG_SZ || std::string(data, size) != want + '\0') {
        if (++bad < 10) fprintf(stderr, "value %s: %ld\n", name.c_str(), static_cast<long>(rc));
      }
    }
  }
  RegCloseKey(key);
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !strcmp(argv[1], "write")) return Write(argv[2], argv[3], atoi(argv[4]));
  if (argc == 5 && !strcmp(argv[1], "check")) return Check(argv[2], atoi(argv[3]), atoi(argv[4]));
  if (argc == 3 && !strcmp(argv[1], "deltree")) return RegDeleteTreeA(HKEY_CURRENT_USER, argv[2]) ? 1 : 0;
  fprintf(stderr, "usage: registry_peer write|check|deltree ...\n");
  return 2;
}
