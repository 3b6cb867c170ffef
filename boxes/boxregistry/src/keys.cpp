// Registry roots, key paths, identifiers, the typed value helpers, named-object names and the
// file helpers.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "internal.h"
#include "win32/crtrand.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;

namespace boxreg {
namespace {

// Set once by a host on its main thread before any other call.
char g_root[264];
char g_manager[264];


char* PutPath(char* buf, const std::string& text) {
  std::memset(buf, 0, kPathBuffer);
  CopyOut(buf, kPathBuffer, text);
  return buf;
}

char* PutName(char* buf, const char* name) {
  std::strcpy(buf, name);
  return buf;
}

BOOL Signal(const std::string& name) {
  UniqueHandle h(PlLWSL_CreateNamedEvent(name.c_str(), FALSE));
  if (!h) return 0;
  BOOL done = SetEvent(h.get());
  return done;
}

// Joined path of a folder and an entry; empty when it would reach MAX_PATH.
std::string Join(const char* dir, const char* name) {
  std::string p = std::string(dir) + "/" + name;
  return p.size() >= 260 ? std::string() : p;
}

bool IsSymlink(const std::string& path) { return pel::win32::fs::KindOf(path) == pel::win32::fs::Kind::Link; }

// Trees the helpers refuse to work on: nothing, the Linux root and the home folder.
bool RefusedTree(const char* dir) { return !dir || pel::win32::fs::IsRefusedTop(dir); }

}  // namespace

std::string Root() {
  if (g_root[0]) return g_root;
  return PlLWSL_GetPlatformID() == 1 ? "SOFTWARE\\Pellucrane\\boxclock" : "SYSTEM\\CurrentControlSet\\Services\\VADUDI";
}

std::string BelowRoot(const char* tail) { return Root() + tail; }

HKEY OpenPath(const std::string& path, REGSAM access, bool create) {
  HKEY key = nullptr;
  if (PlLWSL_OpenRegistrySubkey(path.c_str(), access, &key, create ? 1 : 0) != ERROR_SUCCESS) return nullptr;
  return key;
}

std::string IdString(DWORD id) {
  char buf[11];
  return PlLWSL_DBIDString(buf, id);
}

std::string BoxKeyPath(DWORD id) { return BelowRoot("\\DataBase\\") + IdString(id); }
std::string ScheduleKeyPath(DWORD id) { return BelowRoot("\\Schedule\\") + IdString(id); }

bool ReadDword(HKEY key, const char* name, DWORD* out) {
  DWORD v = 0;
  if (PlLWSL_ReadRegistryValue_DWORD(name, key, &v) != ERROR_SUCCESS) return false;
  *out = v;
  return true;
}

bool ReadTime(HKEY key, const char* name, PlTime32* out) {
  DWORD type = 0, size = sizeof(PlTime32);
  PlTime32 t = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&t), &size) != ERROR_SUCCESS ||
      size != sizeof t)
    return false;
  *out = t;
  return true;
}

LONG StoreTime(HKEY key, const char* name, PlTime32 t) {
  return PlLWSL_StoreRegistryValue_BINARY(name, key, &t, sizeof t);
}

bool ReadBytes(HKEY key, const char* name, void* buf, DWORD size) {
  return PlLWSL_ReadRegistryValue_BINARY(name, key, buf, size) == ERROR_SUCCESS;
}

DWORD ValueLength(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
  return size;
}

bool ReadString(HKEY key, const char* name, std::string* out) {
  DWORD size = ValueLength(key, name);
  std::string data(size + 1, '\0');
  DWORD type = 0, got = size;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
    return false;
  data.resize(std::strlen(data.c_str()));
  *out = data;
  return true;
}

void CopyOut(char* buf, size_t size, const std::string& text) {
  if (!buf || size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

}  // namespace boxreg

using namespace boxreg;

PLLWSL_API void PlLWSL_SetRegSubkey_VADUDI(const char* path) {
  std::memset(g_root, 0, sizeof g_root);
  if (path) std::strncpy(g_root, path, 259);
}

PLLWSL_API char* PlLWSL_GetRegSubkey_VADUDI(char* buf) { return PutPath(buf, Root()); }

PLLWSL_API void PlLWSL_SetRegSubkey_LWSMGR(const char* sub) {
  std::string m = "SOFTWARE\\Pellucrane";
  if (!sub || sub[0] != '\\') m += "\\";
  if (sub) m += sub;
  std::memset(g_manager, 0, sizeof g_manager);
  std::strncpy(g_manager, m.c_str(), 259);
}

PLLWSL_API char* PlLWSL_GetRegSubkey_LWSMGR(char* buf) {
  if (g_manager[0]) return PutPath(buf, g_manager);
  return PutPath(buf, PlLWSL_GetPlatformID() == 1 ? "SOFTWARE\\Pellucrane\\boxkeeper" : "SOFTWARE\\Pellucrane\\LWSMGR");
}

PLLWSL_API char* PlLWSL_GetRegSubkey_DB(char* buf) { return PutPath(buf, BelowRoot("\\DataBase")); }
PLLWSL_API char* PlLWSL_GetRegSubkey_LocalContainer(char* buf) { return PlLWSL_GetRegSubkey_DB(buf); }
PLLWSL_API char* PlLWSL_GetRegSubkey_Schedule(char* buf) { return PutPath(buf, BelowRoot("\\Schedule")); }
PLLWSL_API char* PlLWSL_GetRegSubkey_SVCPREFS(char* buf) { return PutPath(buf, BelowRoot("\\SvcPrefs")); }
PLLWSL_API char* PlLWSL_GetRegSubkey_OVPREFS(char* buf) { return PutPath(buf, BelowRoot("\\OVPREFS")); }
PLLWSL_API char* PlLWSL_GetRegSubkey_OVPREFS_LANG(char* buf, int lang) {
  return PutPath(buf, BelowRoot(lang == 2 ? "\\OVPREFS\\EG" : "\\OVPREFS\\JP"));
}

PLLWSL_API LONG PlLWSL_OpenRegistrySubkey(const char* path, REGSAM access, HKEY* out, int create) {
  LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, out);
  if (r != ERROR_SUCCESS && create == 1) {
    char cls[] = "VADUDI";
    DWORD disposition = 0;
    r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, cls, REG_OPTION_NON_VOLATILE, access, nullptr, out,
                        &disposition);
  }
  if (r != ERROR_SUCCESS) *out = nullptr;
  return r;
}

PLLWSL_API LONG PlLWSL_ReadRegistryValue_STRING(const char* name, HKEY key, void* buf, DWORD size) {
  DWORD type = 0;
  return RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE*>(buf), &size);
}

PLLWSL_API LONG PlLWSL_ReadRegistryValue_BINARY(const char* name, HKEY key, void* buf, DWORD size) {
  return PlLWSL_ReadRegistryValue_STRING(name, key, buf, size);
}

PLLWSL_API LONG PlLWSL_ReadRegistryValue_DWORD(const char* name, HKEY key, DWORD* out) {
  DWORD type = 0, size = sizeof(DWORD);
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
}

PLLWSL_API LONG PlLWSL_ReadRegistryValue_STRING_MULTI(const char* name, HKEY key, void* buf, DWORD* size) {
  DWORD type = 0;
  return RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE*>(buf), size);
}

PLLWSL_API LONG PlLWSL_StoreRegistryValue_DWORD(const char* name, HKEY key, const DWORD* value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(DWORD));
}

PLLWSL_API LONG PlLWSL_StoreRegistryValue_STRING(const char* name, HKEY key, const char* text) {
  if (!text) text = "";
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text)));
}

PLLWSL_API LONG PlLWSL_StoreRegistryValue_BINARY(const char* name, HKEY key, const void* data, DWORD size) {
  return RegSetValueExA(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

PLLWSL_API LONG PlLWSL_StoreRegistryValue_STRING_MULTI(const char* name, HKEY key, const void* data, DWORD size) {
  return RegSetValueExA(key, name, 0, REG_MULTI_SZ, static_cast<const BYTE*>(data), size);
}

PLLWSL_API DWORD PlLWSL_GenerateDatabaseID() { return static_cast<DWORD>(time(nullptr)); }

PLLWSL_API void PlLWSL_InitScheduleIDGenerator() { pel::win32::SRand(static_cast<unsigned int>(time(nullptr))); }

PLLWSL_API int PlLWSL_GenerateScheduleID() {
  int v;
  do v = pel::win32::Rand();
  while (v == 0);
  return v;
}

PLLWSL_API char* PlLWSL_DBIDString(char* buf, DWORD id) {
  std::memset(buf, '0', 10);
  int at = 9;
  do {
    buf[at--] = static_cast<char>('0' + id % 10);
    id /= 10;
  } while (id && at >= 0);
  buf[10] = '\0';
  return buf;
}

PLLWSL_API char* PlLWSL_ScdIDString(char* buf, DWORD id) { return PlLWSL_DBIDString(buf, id); }

PLLWSL_API char* PlLWSL_EventNameScdAddNotice(char* buf) { return PutName(buf, "AddScheduleEvent"); }
PLLWSL_API char* PlLWSL_EventNameScdDelNotice(char* buf) { return PutName(buf, "DeleteScheduleEvent"); }
PLLWSL_API char* PlLWSL_EventNameStopScdWatch(char* buf) { return PutName(buf, "StopWatchSchedule"); }
PLLWSL_API char* PlLWSL_EventNameScdChangedNotice(char* buf, DWORD scd) {
  return PutName(buf, ("ChangedScheduleEvent" + IdString(scd)).c_str());
}
PLLWSL_API char* PlLWSL_EventNameTimerWatchReset(char* buf) { return PutName(buf, "ResetWatchTimer"); }
PLLWSL_API char* PlLWSL_EventNameEnQue(char* buf) { return PutName(buf, "AddExecQueEvent"); }
PLLWSL_API char* PlLWSL_EventNameStopScdExec(char* buf) { return PutName(buf, "ScdStopExecEvent"); }
PLLWSL_API char* PlLWSL_MutexNameExecQue(char* buf) { return PutName(buf, "ExecQueAccessMutex"); }
PLLWSL_API char* PlLWSL_TimerNameSchedule(char* buf, DWORD scd) {
  return PutName(buf, ("PLDSXssTimer" + IdString(scd)).c_str());
}
PLLWSL_API char* PlLWSL_EventNameJPServerRestart(char* buf) { return PutName(buf, "RestartClserverJPEvent"); }
PLLWSL_API char* PlLWSL_EventNameEGServerRestart(char* buf) { return PutName(buf, "RestartClserverEGEvent"); }
PLLWSL_API char* PlLWSL_EventNameJPServerStop(char* buf) { return PutName(buf, "StopClserverJPEvent"); }
PLLWSL_API char* PlLWSL_EventNameEGServerStop(char* buf) { return PutName(buf, "StopClserverEGEvent"); }

PLLWSL_API HANDLE PlLWSL_CreateNamedEvent(const char* name, BOOL manualReset) {
  return CreateEventA(nullptr, manualReset, FALSE, name);
}

PLLWSL_API BOOL PlLWSL_ScdAddNotice(DWORD) { return Signal("AddScheduleEvent"); }
PLLWSL_API BOOL PlLWSL_ScdDeleteNotice(DWORD) { return Signal("DeleteScheduleEvent"); }
PLLWSL_API BOOL PlLWSL_ScdChangeNotice(DWORD scd) { return Signal("ChangedScheduleEvent" + IdString(scd)); }
PLLWSL_API int PlLWSL_AcceptNewScd(DWORD scd) {
  PlLWSL_ScdAddNotice(scd);
  return 0;
}
PLLWSL_API int PlLWSL_MarkChangeScd(DWORD scd) {
  PlLWSL_ScdChangeNotice(scd);
  return 0;
}

PLLWSL_API int PlLWSL_GetPlatformID() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return -1;
  return static_cast<int>(info.dwPlatformId);
}

PLLWSL_API BOOL PlLWSL_time_tToFileTime(PlTime32 t, FILETIME* out) {
  time_t tt = t;
  struct tm tm;
  if (!localtime_r(&tt, &tm)) return 0;
  SYSTEMTIME st = pel::win32::SystemTimeFromTm(tm);
  FILETIME local;
  if (!SystemTimeToFileTime(&st, &local)) return 0;
  return LocalFileTimeToFileTime(&local, out);
}

PLLWSL_API void PlLWSL_splitPath(const char* path, char* out) {
  out[0] = '\0';
  if (!path) return;
  size_t cut = std::string::npos;
  for (size_t i = 0; path[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c) && path[i + 1]) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') cut = i;
  }
  std::string p = path;
  if (cut != std::string::npos)
    p = p.substr(0, cut);
  else
    p = p.size() >= 2 && p[1] == ':' ? p.substr(0, 2) : std::string();
  CopyOut(out, kPathBuffer, p);
}

PLLWSL_API int PlLWSL_CopyAllFile(const char* src, const char* dst, BOOL overwrite) {
  if (!src || !dst || !*src || !*dst) return 0;
  WIN32_FIND_DATAA fd;
  UniqueFind find(FindFirstFileA((std::string(src) + "/*.*").c_str(), &fd));
  if (!find) return 0;
  int result = 0;
  do {
    if (!std::strcmp(fd.cFileName, ".") || !std::strcmp(fd.cFileName, "..")) continue;
    std::string from = Join(src, fd.cFileName), to = Join(dst, fd.cFileName);
    if (from.empty() || to.empty()) continue;
    if (IsSymlink(from)) continue;  // copies never follow links
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        result = -3;
        break;
      }
      result = PlLWSL_CopyAllFile(from.c_str(), to.c_str(), overwrite);
      if (result) break;
    } else if (!CopyFileA(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE)) {
      result = 28;
      break;
    }
  } while (FindNextFileA(find.get(), &fd));
  return result;
}

PLLWSL_API int PlLWSL_DeleteFiles(const char* dir, const char* pattern) {
  if (RefusedTree(dir)) return 0;
  if (!pattern || !*pattern) pattern = "*.*";
  WIN32_FIND_DATAA fd;
  UniqueFind find(FindFirstFileA((std::string(dir) + "/" + pattern).c_str(), &fd));
  if (!find) return 0;
  do {
    if (!std::strcmp(fd.cFileName, ".") || !std::strcmp(fd.cFileName, "..")) continue;
    std::string p = Join(dir, fd.cFileName);
    if (p.empty()) continue;
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsSymlink(p)) {
      PlLWSL_DeleteAllFile(p.c_str());
      RemoveDirectoryA(p.c_str());
    } else {
      DeleteFileA(p.c_str());
    }
  } while (FindNextFileA(find.get(), &fd));
  return 0;
}

PLLWSL_API int PlLWSL_DeleteAllFile(const char* dir) { return PlLWSL_DeleteFiles(dir, "*.*"); }

PLLWSL_API int PlLWSL_WeekdayToStored(int sundayFirst) { return ((sundayFirst % 7) + 7 + 6) % 7; }
PLLWSL_API int PlLWSL_WeekdayFromStored(int mondayFirst) {
  if (mondayFirst < 0 || mondayFirst > 6) return 0;
  return (mondayFirst + 1) % 7;
}
