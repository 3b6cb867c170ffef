/*
 * Answers Win32 questions about the system version, module paths, user, machine, memory and locale
 * from Linux sources and fixed values. The version queries reread a small settings file in the
 * state root, so an edit takes effect at the next call. User names and paths pass through code
 * page 932 before they are measured, so the sizes reported for them count converted bytes. The
 * buffer functions differ in what they return and whether the terminating NUL is counted, so their
 * copy code is not interchangeable. The state kept between calls here is two atomics, the module
 * resolver and the error mode.
 */
#include "win32/system.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "process_find.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/path.h"
#include "win32/stateroot.h"

namespace {

// Text that cannot be converted is passed on with its bytes unchanged instead of failing the
// caller.
std::string FromLinux(const std::string& s) {
  auto c = pel::cp932::FromUtf8(s);
  return c ? *c : s;
}

// ---- version

struct Version {
  // The defaults describe NT 4.0 and are what a missing or unusable setting yields.
  DWORD platform = VER_PLATFORM_WIN32_NT;
  DWORD major = 4, minor = 0, build = 1381;
  std::string servicePack = "Service Pack 6";
};

// Accepts a known word or four numbers followed by an optional service pack text. "2 5 0 2195
// Service Pack 4" gives platform 2, version 5.0, build 2195 and that text. A malformed or
// out-of-range line gives the defaults.
Version ParseVersion(const std::string& line) {
  Version v;
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "nt4") return v;
  if (word == "nt351") return Version{VER_PLATFORM_WIN32_NT, 3, 51, 1057, "Service Pack 5"};
  if (word == "win95") return Version{VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, ""};
  if (word == "win98") return Version{VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, ""};
  // A second stream is needed because the first has already consumed the opening word, which here
  // is the platform number.
  std::istringstream numbers(line);
  long long platform, major, minor, build;
  if (!(numbers >> platform >> major >> minor >> build) || platform < 0 || platform > 2 || major < 0 ||
      major > 255 || minor < 0 || minor > 255 || build < 0 || build > 0xFFFF)
    return v;
  Version r{static_cast<DWORD>(platform), static_cast<DWORD>(major), static_cast<DWORD>(minor),
            static_cast<DWORD>(build), ""};
  // Skips the blanks after the build number and takes the rest of the line. With nothing left, the
  // service pack stays empty.
  std::getline(numbers >> std::ws, r.servicePack);
  // Leaves room for the terminating NUL in the 128-byte szCSDVersion field.
  if (r.servicePack.size() > 127) r.servicePack.resize(127);
  return r;
}

// The first line that is neither blank nor a '#' comment decides, and later lines are not read. A
// file that cannot be opened skips the loop and yields the defaults.
Version ReportedVersion() {
  std::string root;
  try {
    root = pel::StateRoot();
  } catch (const std::exception&) {
    return Version{};  // no state root: no setting
  }
  std::ifstream in(root + "/osversion");
  std::string line;
  while (in && std::getline(in, line)) {
    // Counting '\r' as blank lets a file with Windows line ends work, including its empty lines.
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return ParseVersion(line.substr(start));
  }
  return Version{};
}

// ---- module file names

std::atomic<pel::win32::ModuleFileResolver> g_moduleResolver{nullptr};

bool ReadLinkSelf(std::string* path) {
  const std::string& self = pel::win32::ProgramFile();
  if (self.empty()) return false;
  *path = self;
  return true;
}

// Callback for dl_iterate_phdr, where a nonzero return ends the walk.
int FindMainBase(dl_phdr_info* info, size_t, void* data) {
  *static_cast<ElfW(Addr)*>(data) = info->dlpi_addr;
  return 1;  // the first entry is the program itself
}

// Finds the file behind a module handle. Null means the program itself. Otherwise the registered
// resolver is asked first, and if it declines, the handle is treated as an address inside a loaded
// image and given to dladdr.
bool ModulePath(HMODULE module, std::string* path) {
  if (!module) return ReadLinkSelf(path);
  if (auto resolver = g_moduleResolver.load()) {
    if (resolver(module, path)) return true;
  }
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(module), &info) || !info.dli_fname) return false;
  ElfW(Addr) mainBase = 0;
  dl_iterate_phdr(FindMainBase, &mainBase);
  // For the main program dladdr may only know the name it was started with, which can be relative.
  // An empty name or a matching load base therefore goes to the program's own path.
  if (!info.dli_fname[0] || reinterpret_cast<ElfW(Addr)>(info.dli_fbase) == mainBase) return ReadLinkSelf(path);
  *path = pel::win32::ResolvedLinuxPath(info.dli_fname).value_or(info.dli_fname);
  return true;
}

// Copies `text` with the rule of the folder functions: length without NUL, or size needed.
UINT CopyOrNeed(const std::string& text, LPSTR buffer, UINT size) {
  // For the 10-character path "/s/windows", a size of 10 returns 11, the size needed, while a size
  // of 11 copies the text and returns 10. A caller therefore detects failure by a result larger
  // than its size. A null buffer with size 0 is a valid way to ask.
  if (text.size() + 1 > size) return static_cast<UINT>(text.size() + 1);
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

// A folder below the state root, created when missing; empty when it cannot be.
std::string StateFolder(const char* relative) {
  std::string path;
  try {
    path = pel::StatePath(relative);
  } catch (const std::exception&) {
    return {};
  }
  // mkdir creates only the last level, so the parent must already exist. A folder that is already
  // there counts as success.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return path;
}

// An empty path is StateFolder's sign of failure and becomes an error with result 0, which is
// distinct from a needed size.
UINT CopyFolder(const std::string& path, LPSTR buffer, UINT size) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyOrNeed(FromLinux(path), buffer, size);
}

// Looks up one entry of /proc/meminfo, whose figures are in units of 1024 bytes: "MemAvailable:
// 2048 kB" gives 2097152. `*bytes` is written only when the entry is found.
bool ReadMemInfo(const char* key, unsigned long long* bytes) {
  FILE* f = fopen("/proc/meminfo", "re");
  if (!f) return false;
  char line[256];
  size_t keyLen = strlen(key);
  bool found = false;
  while (fgets(line, sizeof line, f)) {
    // The colon test demands the whole key, so "Mem" would not match the "MemTotal" line.
    if (strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
      *bytes = strtoull(line + keyLen + 1, nullptr, 10) * 1024;
      found = true;
      break;
    }
  }
  fclose(f);
  return found;
}

struct MemoryFigures {
  unsigned long long totalPhys = 0, availPhys = 0, totalSwap = 0, freeSwap = 0;
};

// Figures in bytes. If sysinfo fails, the totals stay 0 and the limit below brings the available
// memory to 0 as well.
MemoryFigures Memory() {
  MemoryFigures m;
  struct sysinfo si {};
  if (sysinfo(&si) == 0) {
    // sysinfo counts in blocks of `mem_unit` bytes, and a unit of 0 is read as plain bytes.
    unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
    m.totalPhys = si.totalram * unit;
    m.availPhys = (si.freeram + si.bufferram) * unit;
    m.totalSwap = si.totalswap * unit;
    m.freeSwap = si.freeswap * unit;
  }
  unsigned long long avail;
  // Preferred when present, because the kernel's estimate includes cache it can reclaim, which
  // free plus buffer memory misses.
  if (ReadMemInfo("MemAvailable", &avail)) m.availPhys = avail;
  // The two figures come from different sources. Without this limit the unsigned subtraction in
  // the memory load could wrap around.
  if (m.availPhys > m.totalPhys) m.availPhys = m.totalPhys;
  return m;
}

// The last usable address, inclusive, which is why the size of the range adds 1.
constexpr unsigned long long kUserSpaceTop = 0x00007FFFFFFEFFFFULL;
constexpr unsigned long long kUserSpaceBottom = 0x10000;

}  // namespace

// ---- version

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // The caller's size field tells which of the two structures it passed, and so how much memory
  // may be written.
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version v = ReportedVersion();
  memset(info, 0, size);
  // The memset has just cleared this field, so the caller's size is put back.
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwPlatformId = v.platform;
  // Windows 95/98 keep the version in the high word of the build number.
  info->dwBuildNumber = v.platform == VER_PLATFORM_WIN32_WINDOWS ? ((v.major << 24) | (v.minor << 16) | v.build) : v.build;
  snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", v.servicePack.c_str());
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    unsigned pack = 0;
    // "Service Pack 6" gives 6. Text of another form leaves the 0 from the memset.
    if (sscanf(v.servicePack.c_str(), "Service Pack %u", &pack) == 1) ex->wServicePackMajor = static_cast<WORD>(pack);
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

// Packs the major version in the lowest byte, the minor above it and the build in the high word.
// NT 4.0 build 1381 gives 0x05650004. Other platforms also set the top bit, so Windows 95 build
// 950 gives 0x83B60004.
DWORD GetVersion() {
  Version v = ReportedVersion();
  DWORD low = (v.minor << 8) | v.major;
  if (v.platform == VER_PLATFORM_WIN32_NT) return ((v.build & 0x7FFF) << 16) | low;
  return ((0x8000 | (v.build & 0x7FFF)) << 16) | low;
}

// ---- process and machine

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct utsname u {};
  std::string name = uname(&u) == 0 ? u.nodename : "";
  // Keeps the host part only: "build-host.example" becomes "build-host". Without a dot, find
  // returns npos and the whole name stays.
  name = name.substr(0, name.find('.'));
  if (name.empty()) name = "LOCALHOST";
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Too small a buffer gets the needed size including the NUL, while success below stores the
  // length without it. "BUILD-HOST" needs 11 and then reports 10.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  char pwBuf[4096];
  struct passwd pw {};
  struct passwd* found = nullptr;
  // The name comes from the effective user's account entry, then from USER, then from the numeric
  // id, so there is a name even without an account entry.
  if (getpwuid_r(geteuid(), &pw, pwBuf, sizeof pwBuf, &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  else if (const char* env = getenv("USER"); env && *env)
    name = env;
  else
    name = std::to_string(geteuid());
  name = FromLinux(name);
  // Unlike the computer name, the size here includes the NUL on success as well as on failure.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == 0xFFFFFFFFu) {
    // pause returns after a signal handler has run, so an endless sleep has to call it again.
    for (;;) pause();
  }
  // Splits the time into whole seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the unslept time in `left`, so the retry sleeps only for the
  // remainder and signals do not lengthen the total.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (size > 0 && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path;
  if (!ModulePath(module, &path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  path = FromLinux(path);
  // A path that does not fit is cut and still terminated, and the result equals `size`. "/a/bc"
  // with size 4 yields "/a/" and returns 4, while a large enough buffer returns the length 5.
  if (path.size() + 1 > size) {
    memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace pel::win32 {
// A null resolver removes the current one, after which ModulePath goes straight to dladdr.
void SetModuleFileResolver(ModuleFileResolver resolver) { g_moduleResolver.store(resolver); }
}  // namespace pel::win32

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyFolder(StateFolder("windows"), buffer, size); }

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  // The parent folder has to be made first, because StateFolder creates a single level.
  if (StateFolder("windows").empty()) return CopyFolder({}, buffer, size);
  return CopyFolder(StateFolder("windows/system32"), buffer, size);
}

// ---- hardware and memory

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kUserSpaceBottom);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kUserSpaceTop);
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus < 1) cpus = 1;
  info->dwNumberOfProcessors = static_cast<DWORD>(cpus);
  // One bit per processor, so 4 processors give 0xF. Shifting a 64-bit value by 64 is undefined,
  // hence the separate case.
  info->dwActiveProcessorMask = cpus >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << cpus) - 1);
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  MEMORYSTATUSEX ex{};
  // GlobalMemoryStatusEx rejects a structure whose length is not set, so this must precede the
  // call.
  ex.dwLength = sizeof ex;
  GlobalMemoryStatusEx(&ex);
  status->dwLength = sizeof *status;
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = ex.ullTotalPhys;
  status->dwAvailPhys = ex.ullAvailPhys;
  status->dwTotalPageFile = ex.ullTotalPageFile;
  status->dwAvailPageFile = ex.ullAvailPageFile;
  status->dwTotalVirtual = ex.ullTotalVirtual;
  status->dwAvailVirtual = ex.ullAvailVirtual;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MemoryFigures m = Memory();
  // Percentage of physical memory in use, multiplied before dividing to keep the fraction: 8000
  // total with 2000 available gives 75. A total of 0 gives 0 and avoids a division by zero.
  status->dwMemoryLoad =
      m.totalPhys ? static_cast<DWORD>((m.totalPhys - m.availPhys) * 100 / m.totalPhys) : 0;
  status->ullTotalPhys = m.totalPhys;
  status->ullAvailPhys = m.availPhys;
  // Physical memory and swap are added together here, so the figure is not the swap size alone.
  status->ullTotalPageFile = m.totalPhys + m.totalSwap;
  status->ullAvailPageFile = m.availPhys + m.freeSwap;
  status->ullTotalVirtual = kUserSpaceTop - kUserSpaceBottom + 1;
  // Address space already in use is not measured, so the whole range is reported as available.
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

// ---- locale

namespace {
// The locale queries answer with this fixed language whatever the host's locale is, which matches
// the code page 932 text that FromLinux produces.
constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
}

LCID GetUserDefaultLCID() { return MAKELCID(kJapanese, SORT_DEFAULT); }
namespace {
std::atomic<UINT> g_errorMode{0};
}

// Stores the new mode and returns the previous one in a single atomic step, so concurrent callers
// cannot both get the same old value back for different changes. The first call returns 0.
UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }

LCID GetSystemDefaultLCID() { return MAKELCID(kJapanese, SORT_DEFAULT); }
LCID GetThreadLocale() { return MAKELCID(kJapanese, SORT_DEFAULT); }
LANGID GetUserDefaultLangID() { return kJapanese; }
LANGID GetSystemDefaultLangID() { return kJapanese; }
