// Process and system information: environment, version, names, folders, memory, locale.
//
// Reported version. By default the layer reports Windows NT 4.0 build 1381. The text file
// "osversion" directly in the state root ($PELLUCRANE_HOME/osversion), read on every call,
// may change that so that the version branches of callers can be reached. Its first line that
// is neither empty nor a '#' comment holds either one keyword:
//   nt4     Windows NT 4.0 build 1381 "Service Pack 6" (the default)
//   nt351   Windows NT 3.51 build 1057
//   win95   Windows 95 (4.0 build 950, VER_PLATFORM_WIN32_WINDOWS)
//   win98   Windows 98 (4.10 build 1998, VER_PLATFORM_WIN32_WINDOWS)
// or the numbers "<platform id> <major> <minor> <build>" followed by an optional service-pack
// text, e.g. "2 5 0 2195 Service Pack 4". Anything else reads as the default.
//
// Environment. Names compare without case, as on Windows, and the functions work on the real
// process environment, so children started with posix_spawn/exec inherit every change. Values
// are CP932 on this side and UTF-8 in the Linux environment (bytes that do not convert pass
// unchanged). Other code should not call setenv while these functions run on another thread.
#pragma once

#include <string>

#include "win32/types.h"

// ---- environment
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// value null removes the variable (every spelling of its name).
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
// Replaces each %NAME% of a defined variable; others stay as written. Returns the size the
// result needs including its NUL (the result is written only when it fits), 0 on error.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR dest, DWORD size);
// "NAME=value\0...\0\0" in CP932, freed with FreeEnvironmentStringsA.
LPSTR GetEnvironmentStringsA();
LPSTR GetEnvironmentStrings();
BOOL FreeEnvironmentStringsA(LPSTR block);

// ---- version
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA, OSVERSIONINFO, *LPOSVERSIONINFO;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOA) or sizeof(OSVERSIONINFOEXA).
BOOL GetVersionExA(LPOSVERSIONINFOA info);
#define GetVersionEx GetVersionExA
// Low byte major, next byte minor; high word the build on NT, high bit set on Windows 95/98.
DWORD GetVersion();

// ---- process and machine
DWORD GetCurrentProcessId();

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256
// The host name up to its first dot, in capitals, at most 15 characters. *size: in, the
// buffer's size; out, the length without NUL, or the size needed (ERROR_BUFFER_OVERFLOW).
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
// The login name. *size: in, the buffer's size; out, the length with its NUL on success and
// the size needed on ERROR_INSUFFICIENT_BUFFER.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

void Sleep(DWORD milliseconds);

// Module null: the program's own file. Otherwise a library's handle: first what the resolver
// set by the library layer says, then any address inside a loaded shared object (dladdr), so
// the address of one of its functions or its load base name it too. Linux paths, in CP932.
// A path longer than the buffer is cut, terminated, returns size, ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

namespace pel::win32 {
// Lets the library layer name the file behind the module handles it hands out; returns false
// for a handle it does not know. The path is a Linux path (UTF-8).
using ModuleFileResolver = bool (*)(HMODULE module, std::string* linuxPath);
void SetModuleFileResolver(ModuleFileResolver resolver);
}  // namespace pel::win32

// "windows" and "windows/system32" below the state root (created on first use). Length without
// NUL, or the size needed with its NUL when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// ---- hardware and memory
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_INTEL_PENTIUM 586

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// The suite's programs are x86 programs: architecture Intel, a Pentium-class processor; page
// size, processor count and address range are the real ones; granularity 65536.
void GetSystemInfo(LPSYSTEM_INFO info);

typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

typedef struct _MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

// Physical memory and swap from the kernel; the page file is memory plus swap.
void GlobalMemoryStatus(LPMEMORYSTATUS status);
// dwLength must be sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

// ---- locale: a Japanese system
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SORT_DEFAULT 0x0
#define MAKELANGID(p, s) ((WORD)((((WORD)(s)) << 10) | (WORD)(p)))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400

// The process's error mode: kept and answered, nothing else (no system dialog ever shows).
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
UINT SetErrorMode(UINT mode);

LCID GetUserDefaultLCID();    // 0x0411
LCID GetSystemDefaultLCID();  // 0x0411
LCID GetThreadLocale();       // 0x0411
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
