// Processes: starting programs with a command line, waiting for them, their exit codes; the
// current process's command line and start-up information; handle duplication.
//
// Starting: the command line is split into arguments by the rules of the Windows C runtime
// (SplitCommandLine below) and the program is started with posix_spawn, never through a shell.
// Arguments and environment are CP932 on this side and UTF-8 in the Linux argument vector and
// environment (bytes that do not convert pass unchanged). The child's GetCommandLineA returns
// exactly the line the parent passed. A program named without a folder is found beside the
// calling program, then along PATH; a name that does not exist exactly is matched without
// case, and a ".exe" or ".com" ending may be absent on disk ("boxclock.EXE" runs "boxclock").
// A program named by a path is not searched; an unquoted name holding blanks is tried at each
// blank from the left, as Windows does. Not found: ERROR_FILE_NOT_FOUND, or
// ERROR_PATH_NOT_FOUND when its folder does not exist.
//
// Exit codes: Linux keeps 8 bits, read back sign-extended (253 reads as -3, so codes -128..127
// survive). A process ended by TerminateProcess reads the code given there; one killed by a
// signal reads a Windows crash code (0xC0000005 for SIGSEGV/SIGBUS, 0xC000001D SIGILL,
// 0xC0000094 SIGFPE, 3 for SIGABRT as the C runtime's abort, 0xC000013A SIGINT, else 1). A
// process opened by id that is not a child of the caller reads 0 when it has ended (Linux does
// not give its code to others).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#endif

// Creation flags. The priority classes map to Linux nice values (idle 19, below normal 10,
// normal 0, above normal -5, high -10, realtime -15); raising the priority above normal is
// done only where the system permits it, else the class stays normal. Console and window
// flags are accepted and have no effect.
#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define CREATE_NEW_PROCESS_GROUP 0x00000200  // the child leads a process group of its own
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000

#define PROCESS_TERMINATE 0x0001
#define PROCESS_DUP_HANDLE 0x0040
#define PROCESS_SET_INFORMATION 0x0200
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_ALL_ACCESS 0x001FFFFF

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

// applicationName: the program's path, used as it is (no search); the command line then only
// gives the arguments (its first token is the child's argv[0]). When only applicationName is
// given it is also the command line. environment: null to inherit, else a block
// "NAME=value\0...\0\0" (UTF-16 with CREATE_UNICODE_ENVIRONMENT). currentDirectory: the
// child's working folder, or null. startupInfo: with STARTF_USESHOWWINDOW its wShowWindow
// reaches the child's GetStartupInfoA; inheritHandles and standard handles have no effect
// (the layer's handles are not shared between processes). processInformation receives a
// waitable process handle, a handle for its first thread (signalled with the process) and
// both ids; the caller closes the handles.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
#define CreateProcess CreateProcessA

// Looks for a file along `path` (folders separated by ";"), or when it is null beside this
// program, in the working folder and along PATH; `extension` is added to a name without one.
// An ".exe" or ".com" also matches the name without it, as programs are named here. Gives the
// length of the full path copied to `buffer` (the size it needs when too small), 0 when none.
DWORD SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
#define SearchPath SearchPathA

// Starts a command line with a show state; > 31 on success, else 0 (out of resources),
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_BAD_FORMAT.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process (SIGKILL); its exit code becomes exitCode. A process that has already
// ended gives ERROR_ACCESS_DENIED. The current process's pseudo-handle ends the caller.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Any process of the same user by id: waitable and terminable. ERROR_INVALID_PARAMETER when
// no such process exists, ERROR_ACCESS_DENIED for another user's.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
DWORD GetProcessId(HANDLE process);
// The pseudo-handle (HANDLE)-1 (the value of INVALID_HANDLE_VALUE, as on Windows).
HANDLE GetCurrentProcess();
// The whole command line in CP932: as the parent passed it when started by CreateProcessA,
// else rebuilt from the argument vector (each argument quoted where the rules need it).
LPSTR GetCommandLineA();
#define GetCommandLine GetCommandLineA
// Flushes the C streams and ends the process through exit(), so libraries' static destructors
// and atexit handlers run (their counterpart of a library's detach on Windows).
[[noreturn]] void ExitProcess(UINT exitCode);
// What the parent's STARTUPINFO said: dwFlags and wShowWindow (SW_SHOWDEFAULT without one);
// the other fields are zero.
void GetStartupInfoA(LPSTARTUPINFOA startupInfo);
#define GetStartupInfo GetStartupInfoA
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);

// Within the current process only (both process handles must name it): a new handle to the
// same object. Pseudo-handles of the current process and thread give real handles.
// DUPLICATE_CLOSE_SOURCE closes the source handle, also when the duplication fails.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, LPHANDLE targetHandle,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);

namespace pel::win32 {

// The Windows C runtime's splitting of a command line (CP932): blanks and tabs separate
// arguments outside quotes; 2n backslashes before a quote give n and the quote toggles
// quoting, 2n+1 give n and a literal quote; inside quotes "" gives a literal quote; other
// backslashes are literal; a double-byte character is one unit, so its trail byte is never a
// backslash. The first argument (the program) ends at the next blank, or, when it starts with
// a quote, at the next quote, without escapes.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// One argument as it must be written so that SplitCommandLine gives it back (not for the
// program name, which cannot hold a quote).
std::string QuoteArgument(std::string_view argument);

// The program's arguments in CP932, split from GetCommandLineA (argv[0] first). Programs of
// the suite read these instead of main's argv, which is UTF-8.
const std::vector<std::string>& ProgramArguments();

// The image names of the machine's running processes, every user's: the kernel's short names
// (at most 15 bytes, as the program file was named), one a process.
std::vector<std::string> RunningImageNames();

}  // namespace pel::win32
