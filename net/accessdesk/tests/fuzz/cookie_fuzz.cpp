// Set-Cookie values, Cookie.dat and the shared cookie table on any bytes. The first byte
// chooses: 0, a Set-Cookie value of a response; 1, Cookie.dat for the process that creates the
// table; 2, bytes written over the table as another process might. Every walk stays inside.
#include <cstdint>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "cookie.h"
#include "tables.h"
#include "win32/filesystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = adfuzz::CacheFolder("cookies");
    SetCookieAccept(1);
    SetSilentMode(TRUE);
    return f;
  }();
  if (size == 0) return 0;
  int mode = data[0] % 3;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CAccString header;
  if (mode == 0) {
    accessdesk::cookie::AcceptSetCookie("http://www.example.com/dir/page", bytes.c_str());
  } else {
    accessdesk::cookie::CloseCookieData();
    pel::win32::fs::WriteWholeFile(folder + "/Cookie.dat", mode == 1 ? bytes : std::string(),
                                   pel::win32::fs::Keep::Plain);
    SetCookie("example.com", "/", 0xFFFFFFFFu, 0, "a", "b");
    if (mode == 2) {
      adfuzz::Overwrite("PlMmfVidOzeCookieData300", bytes);
    }
  }
  accessdesk::cookie::BuildCookieHeader("http://www.example.com/dir/page", header);
  DWORD_PTR cursor = 0;
  if (GetCookieStart(&cursor)) {
    CAccString d, p, n, v;
    DWORD e, f, t;
    for (int i = 0; i < 64 && GetCookie(&cursor, d, p, &e, &f, &t, n, v); ++i) {
    }
    GetCookieEnd();
  }
  SetCookie("www.example.com", "/dir", 0xFFFFFFFFu, 0, "c", "d");
  return 0;
}
