// VstMgr20.dat and the shared visit table on any bytes. The first byte chooses: even, the
// bytes are the file for the process that creates the table; odd, they are written over the
// table (bucket heads and records) as another process might. Every walk stays inside.
#include <cstdint>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "tables.h"
#include "win32/filesystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = adfuzz::CacheFolder("visits");
    return f;
  }();
  if (size == 0) return 0;
  bool table = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pel::win32::fs::WriteWholeFile(folder + "/VstMgr20.dat", table ? std::string() : bytes, pel::win32::fs::Keep::Plain);
  if (!InitVisitData()) return 0;
  SetVisitData("http://h/a", "a", 1800000000u, 0, "x");
  if (table) {
    adfuzz::Overwrite("PlMmfVidOzeVisitData300", bytes);
  }
  DWORD_PTR cursor = 0;
  if (GetFirstVisitData(&cursor)) {
    char *url, *text, *extra;
    DWORD time, flags;
    for (int i = 0; i < 64 && GetNextVisitData(&cursor, &url, &text, &time, &flags, &extra); ++i) {
    }
    GetNextVisitDataEnd();
  }
  IsVisited("http://h/a");
  SetVisitData("http://h/b", "b", 1800000000u, 0, nullptr);
  SetVisitData("http://h/a", nullptr, 0, 0, nullptr);
  ModifyVisitFlags("http://h/b", 3);
  DWORD count, tableSize, used;
  GetVisitManagementData(&count, &tableSize, &used);
  SaveVisitData();
  TerminateVisitData();
  return 0;
}
