// Authorization values, WWW-Authenticate challenges and the shared login store on any bytes.
// The first byte chooses: 0, an Authorization value; 1, a challenge; 2, bytes written over the
// store as another process of the application might. Every walk stays inside the store.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "login.h"
#include "win32/handles.h"
#include "win32/mapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    SetSilentMode(TRUE);
    SetAppNameToVidOze("LoginFuzz");
    return SetAuthData("fuzz.example", "R", "u", "p", FALSE, 0);
  }();
  (void)ready;
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CAccString a, b;
  if (mode == 0) {
    DecodeAuthorization(bytes.c_str(), a, b);
  } else if (mode == 1) {
    accessdesk::login::ParseAuthenticate(bytes.c_str(), a, b);
  } else {
    constexpr size_t kSize = 102400;
    HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "QhYgdVkpRhyOiqsMbcp218LoginFuzz");
    if (map) {
      if (void* view = MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, kSize)) {
        std::memcpy(static_cast<char*>(view) + 8, bytes.data(), std::min(bytes.size(), kSize - 8));
        UnmapViewOfFile(view);
      }
      CloseHandle(map);
    }
  }
  GetAuthData("fuzz.example", "r", a, b, 0);
  GetAuthData("other.example", "", a, b, 1);
  SetAuthData("fuzz.example", "R", "u2", "p2", FALSE, 0);
  return 0;
}
