/*
 * Starts, finds, opens, ends and prioritises processes for the Win32 calls, on top of posix_spawn,
 * signals and /proc. CreateProcessA resolves the program to a Linux path, hands the command line
 * and start-up data to the child in two environment variables, and wraps the new pid in a
 * ProcessRecord that the process and thread handles share. In the child, a load-time constructor
 * takes the variables away; GetCommandLineA and GetStartupInfoA check them against the real
 * arguments and parent, then keep the result for later calls. Functions given a process handle
 * reach the record through LookupProcess. A locked table of children lets OpenProcess find the
 * record of a process started here.
 */
#include "win32/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "process_find.h"
#include "process_record.h"
#include "thread_record.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/thread.h"

extern char** environ;

namespace pel::win32 {
namespace {

// What the parent hands a child beyond argv: the exact command line, and the parent's id with
// the start-up flags and show state. The library takes both out of the environment when it
// loads, so that they reach no grandchild.
constexpr const char* kCommandLineVar = "PEL_COMMAND_LINE";
constexpr const char* kStartupVar = "PEL_STARTUP";

// Private copies, because the pointers from getenv need not outlive the unsetenv that follows.
// Null means that the variable was not set; the copies are kept until the process ends.
char* g_inheritedLine = nullptr;
char* g_inheritedStartup = nullptr;

// Runs at load time, before main, so the copies exist when main first asks for its command line,
// and a child that main starts with the inherited environment does not see this process's values.
__attribute__((constructor)) void TakeInheritedStartup() {
  if (const char* v = getenv(kCommandLineVar)) g_inheritedLine = strdup(v);
  if (const char* v = getenv(kStartupVar)) g_inheritedStartup = strdup(v);
  unsetenv(kCommandLineVar);
  unsetenv(kStartupVar);
}

// CP932 text for the Linux side, and back; bytes that do not convert pass unchanged.
std::string ToLinuxText(const std::string& s) {
  auto u = cp932::ToUtf8(s);
  return u ? *u : s;
}
std::string FromLinuxText(const std::string& s) {
  auto c = cp932::FromUtf8(s);
  return c ? *c : s;
}

// The kernel ends each argument with a NUL, and empty arguments must survive: "a\0\0b\0" gives
// "a", "" and "b". If the file cannot be read the result is empty.
std::vector<std::string> OwnArgv() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  std::vector<std::string> argv;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    argv.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

std::string ComputeCommandLine() {
  std::vector<std::string> argv = OwnArgv();
  if (g_inheritedLine) {
    // Only when the line still describes this process's arguments (not a grandchild's that
    // some other program started).
    std::vector<std::string> split = SplitCommandLine(g_inheritedLine);
    // The program name is left out of the comparison; only the number of arguments and those after
    // the name must agree. Either form of an argument may match, since ToLinuxText passes text on
    // unchanged when it does not convert.
    bool same = split.size() == argv.size();
    for (size_t i = 1; same && i < argv.size(); ++i) same = split[i] == FromLinuxText(argv[i]) || split[i] == argv[i];
    if (same) return g_inheritedLine;
  }
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    std::string arg = FromLinuxText(argv[i]);
    if (i == 0) {
      // The program name gets bare quotes, and only if it holds a blank; the later arguments go
      // through QuoteArgument.
      line += arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
    } else {
      line += ' ';
      line += QuoteArgument(arg);
    }
  }
  return line;
}

// The defaults stand whenever the start-up text is absent, malformed or from a process that is not
// the parent.
struct InheritedStartup {
  bool fromParent = false;
  DWORD flags = 0;
  WORD show = 10;  // SW_SHOWDEFAULT
};

// Reads "parent:flags:show" as CreateProcessA writes it. With parent 1200, "1200:1:5" has
// STARTF_USESHOWWINDOW set and gives show state 5; "1200:0:5" leaves it at 10. The parent check
// rejects text that came down through some other program's environment.
InheritedStartup ParseStartup() {
  InheritedStartup s;
  if (!g_inheritedStartup) return s;
  unsigned long parent = 0, flags = 0, show = 0;
  if (sscanf(g_inheritedStartup, "%lu:%lu:%lu", &parent, &flags, &show) == 3 &&
      parent == static_cast<unsigned long>(getppid())) {
    s.fromParent = true;
    s.flags = static_cast<DWORD>(flags);
    if (flags & STARTF_USESHOWWINDOW) s.show = static_cast<WORD>(show);
  }
  return s;
}

// ---- process records

struct Children {
  // Guards byPid. The weak pointers let a record die with its last owner, so a found entry may
  // still lock to null; a pid used again for a new child overwrites the old entry.
  std::mutex lock;
  std::unordered_map<pid_t, std::weak_ptr<ProcessRecord>> byPid;
};

// Allocated once and never destroyed, so threads that still run during exit find a valid table.
Children& TheChildren() {
  static Children* children = new Children;
  return *children;
}

// One record stands for this process, whichever handle leads to it; it is made on first use and
// never freed.
std::shared_ptr<ProcessRecord> SelfRecord() {
  static auto* self = new std::shared_ptr<ProcessRecord>(std::make_shared<ProcessRecord>(getpid(), false, true, -1));
  return *self;
}

// The pseudo handle is a fixed value, not a table entry, so it must be recognised before the table
// lookup.
std::shared_ptr<ProcessObject> LookupProcess(HANDLE handle) {
  if (reinterpret_cast<uintptr_t>(handle) == kCurrentProcessPseudo)
    return std::static_pointer_cast<ProcessObject>(CurrentProcessObject());
  return LookupHandleAs<ProcessObject>(handle, ObjectType::Process);
}

// Tests the record rather than the handle value, so a real handle that OpenProcess gave for the
// own pid counts as well as the pseudo handle.
bool IsCurrentProcess(HANDLE handle) {
  auto object = LookupProcess(handle);
  return object && object->record().self;
}

// ---- priority classes

int NiceForClass(DWORD priorityClass) {
  // Normal priority takes the default branch. The values must stay within the bands of
  // ClassForNice, or a class that was set would read back as another.
  switch (priorityClass) {
    case IDLE_PRIORITY_CLASS: return 19;
    case BELOW_NORMAL_PRIORITY_CLASS: return 10;
    case ABOVE_NORMAL_PRIORITY_CLASS: return -5;
    case HIGH_PRIORITY_CLASS: return -10;
    case REALTIME_PRIORITY_CLASS: return -15;
    default: return 0;
  }
}

// The limits lie between the values of NiceForClass, so each class reads back as itself, and a
// nice value set by other means falls into a nearby class: 7 reads as below normal, -9 as high.
DWORD ClassForNice(int nice) {
  if (nice >= 15) return IDLE_PRIORITY_CLASS;
  if (nice >= 5) return BELOW_NORMAL_PRIORITY_CLASS;
  if (nice > -3) return NORMAL_PRIORITY_CLASS;
  if (nice > -8) return ABOVE_NORMAL_PRIORITY_CLASS;
  if (nice > -13) return HIGH_PRIORITY_CLASS;
  return REALTIME_PRIORITY_CLASS;
}

constexpr DWORD kPriorityClasses = IDLE_PRIORITY_CLASS | BELOW_NORMAL_PRIORITY_CLASS | NORMAL_PRIORITY_CLASS |
                                   ABOVE_NORMAL_PRIORITY_CLASS | HIGH_PRIORITY_CLASS | REALTIME_PRIORITY_CLASS;

// Linux nice values belong to threads: every thread of the process gets the class's value.
// Raising above normal needs a privilege; where it is refused the threads keep theirs.
void ApplyNice(pid_t pid, int nice) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  // Without a task list only the thread whose id equals the pid can be reached.
  if (!d) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice);
    return;
  }
  while (dirent* e = readdir(d)) {
    // Skips "." and ".."; the other entries are thread ids.
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    setpriority(PRIO_PROCESS, static_cast<id_t>(atoi(e->d_name)), nice);
  }
  closedir(d);
}

// ---- starting programs

std::vector<std::string> ProgramCandidates(const std::string& name) {
  // The name as given comes first, then the name without its Windows extension: "TOOL.EXE" also
  // tries "TOOL". The test for dot > 0 keeps ".exe" from turning into an empty name.
  std::vector<std::string> candidates{name};
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 &&
      (EqualNoCase(name.substr(dot), ".exe") || EqualNoCase(name.substr(dot), ".com")))
    candidates.push_back(name.substr(0, dot));
  return candidates;
}

// Absolute, so that a working folder given to the child does not change what runs.
std::string Absolute(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char cwd[4096];
  // If the working folder cannot be read, the relative path comes back as it was.
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// The program's Linux path: a path as it is (relative to the working folder), a bare name
// beside this program and then along PATH.
std::optional<std::string> FindProgram(const std::string& name, bool search) {
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  auto linuxName = LinuxPathOf(name);
  if (!linuxName) return std::nullopt;
  // Only a bare name with search on goes along the folders. CreateProcessA turns search off for an
  // explicit application name, so a bare name there is looked up in the working folder alone.
  if (search && !HasFolder(name)) {
    std::vector<std::string> folders{ProgramFolder()};
    for (auto& f : SplitSearchPath(getenv("PATH"))) folders.push_back(f);
    for (const auto& folder : folders) {
      if (auto found = FindInFolder(folder, ProgramCandidates(*linuxName), true)) return Absolute(*found);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::string path = Absolute(*linuxName);
  size_t slash = path.rfind('/');
  // For a file directly under the root the part before the slash is empty, so "/" is put in its
  // place.
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::string base = path.substr(slash + 1);
  if (auto found = FindInFolder(folder, ProgramCandidates(base), true)) return found;
  struct stat st;
  // Tells a missing file from a missing folder; WinExec passes this difference on to its caller.
  SetLastError(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  return std::nullopt;
}

// Windows tries an unquoted program name that holds blanks at each blank from the left.
std::optional<std::string> FindProgramInLine(std::string_view line) {
  size_t p = line.find_first_not_of(" \t");
  if (p == std::string_view::npos) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  line.remove_prefix(p);
  if (line.front() == '"') return FindProgram(SplitCommandLine(line).front(), true);
  // For `C:\My Tools\run.exe /q` the tries are `C:\My`, then `C:\My Tools\run.exe`, then the whole
  // line. The loop runs to end == size so that a line without blanks is tried too. When nothing
  // fits, the first try's error is reported, as the longer ones may already contain arguments.
  DWORD firstError = 0;
  for (size_t end = 0; end <= line.size(); ++end) {
    if (end < line.size() && line[end] != ' ' && line[end] != '\t') continue;
    if (auto found = FindProgram(std::string(line.substr(0, end)), true)) return found;
    if (!firstError) firstError = GetLastError();
  }
  SetLastError(firstError);
  return std::nullopt;
}

std::vector<std::string> ChildEnvironment(const void* block, bool unicode, const std::string& line,
                                          const std::string& startup) {
  std::vector<std::string> env;
  // Drops entries for the two hand-over variables, including ones in a caller's block, so that the
  // pair appended at the end is the only one the child sees.
  auto keep = [&](std::string entry) {
    if (entry.rfind(std::string(kCommandLineVar) + "=", 0) == 0 || entry.rfind(std::string(kStartupVar) + "=", 0) == 0)
      return;
    env.push_back(std::move(entry));
  };
  // Without a block the child gets this process's environment, which is already Linux text. A
  // block is a run of NUL-terminated entries closed by an empty one, in UTF-16 or CP932, and is
  // converted entry by entry; a UTF-16 entry with no CP932 form is left out.
  if (!block) {
    for (char** e = environ; e && *e; ++e) keep(*e);
  } else if (unicode) {
    for (auto* p = static_cast<const char16_t*>(block); *p;) {
      std::u16string_view entry(p);
      auto cp = cp932::FromUtf16(entry);
      if (cp) keep(ToLinuxText(*cp));
      p += entry.size() + 1;
    }
  } else {
    for (auto* p = static_cast<const char*>(block); *p;) {
      std::string entry(p);
      p += entry.size() + 1;
      keep(ToLinuxText(entry));
    }
  }
  // The line goes over without conversion, since ComputeCommandLine in the child returns these
  // very bytes.
  env.push_back(std::string(kCommandLineVar) + "=" + line);
  env.push_back(std::string(kStartupVar) + "=" + startup);
  return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the spawn returns. The closing null marks the end of the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Takes the value posix_spawn returns, as that function reports errors by its result and not
// through errno.
DWORD SpawnError(int rc) {
  switch (rc) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOTDIR: return ERROR_DIRECTORY;
    default: return ErrnoToWin32(rc);
  }
}

}  // namespace

// Makes a new object on each call, but all of them share the one record, so no state is lost
// between calls.
std::shared_ptr<KernelObject> CurrentProcessObject() { return std::make_shared<ProcessObject>(SelfRecord()); }

const std::vector<std::string>& ProgramArguments() {
  // Split once from the command line at first use; later writes into the buffer of GetCommandLineA
  // do not change the list.
  static const auto* args = new std::vector<std::string>(SplitCommandLine(GetCommandLineA()));
  return *args;
}

}  // namespace pel::win32

using namespace pel::win32;

DWORD SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = fileName;
  // Looks for a dot only after the last separator, so `C:\v1.2\tool` still gets the extension.
  // Without a separator npos + 1 wraps to 0 and the whole name is searched.
  if (extension && *extension && name.find('.', name.find_last_of("/\\") + 1) == std::string::npos) name += extension;
  auto linuxName = LinuxPathOf(name);
  if (!linuxName) return 0;
  std::optional<std::string> found;
  if (HasFolder(name)) {
    std::string full = Absolute(*linuxName);
    size_t slash = full.rfind('/');
    found = FindInFolder(slash == 0 ? "/" : full.substr(0, slash), ProgramCandidates(full.substr(slash + 1)), false);
  } else {
    std::vector<std::string> folders;
    // A caller's list replaces the default folders. Empty parts and parts that have no Linux path
    // are skipped, so "a;;b" gives two folders.
    if (path) {
      std::string rest = path;
      size_t at = 0;
      while (at <= rest.size()) {
        size_t end = rest.find(';', at);
        std::string part = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!part.empty()) {
          auto folder = LinuxPathOf(part);
          if (folder) folders.push_back(*folder);
        }
        if (end == std::string::npos) break;
        at = end + 1;
      }
    } else {
      // The default order is the program's own folder, the working folder, then PATH. FindProgram
      // does not look in the working folder for a bare name.
      folders.push_back(ProgramFolder());
      folders.push_back(".");
      for (auto& f : SplitSearchPath(getenv("PATH"))) folders.push_back(f);
    }
    for (const auto& folder : folders) {
      if ((found = FindInFolder(folder, ProgramCandidates(*linuxName), false))) break;
    }
  }
  if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string full = Absolute(*found);
  // Two kinds of result: the length without the NUL when the path fits, otherwise the size needed
  // with the NUL, and the buffer stays untouched. For a path of 10 characters a buffer of 10
  // returns 11, and a buffer of 11 returns 10.
  if (!buffer || bufferLength <= full.size()) return static_cast<DWORD>(full.size() + 1);
  memcpy(buffer, full.c_str(), full.size() + 1);
  // Points into the caller's buffer, not into the local string, which ends with this call.
  if (filePart) *filePart = buffer + full.rfind('/') + 1;
  return static_cast<DWORD>(full.size());
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if ((!applicationName && !commandLine) || !processInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string line = commandLine ? commandLine : applicationName;
  // The arguments come from the whole line even when applicationName chooses the program, so the
  // child's first argument may differ from the file that runs.
  std::vector<std::string> args = SplitCommandLine(line);
  if (args.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto program = applicationName ? FindProgram(applicationName, false) : FindProgramInLine(line);
  if (!program) return FALSE;

  std::optional<std::string> folder;
  // Checked before the spawn so that a bad folder is reported as ERROR_DIRECTORY and not as a
  // failure to start the program.
  if (currentDirectory) {
    folder = LinuxPathOf(currentDirectory);
    struct stat st;
    if (!folder || stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }

  DWORD flags = startupInfo ? startupInfo->dwFlags : 0;
  WORD show = startupInfo ? startupInfo->wShowWindow : 0;
  // Carries this process's pid, which ParseStartup in the child compares with getppid().
  std::string startup = std::to_string(getpid()) + ":" + std::to_string(flags) + ":" + std::to_string(show);
  std::vector<std::string> argv;
  for (auto& a : args) argv.push_back(ToLinuxText(a));
  std::vector<std::string> env =
      ChildEnvironment(environment, (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0, line, startup);
  std::vector<char*> argvp = Pointers(argv), envp = Pointers(env);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals survive exec, so the child is given an empty mask and default
  // actions for these signals, whatever this process has set for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (creationFlags & CREATE_NEW_PROCESS_GROUP) {
    spawnFlags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, spawnFlags);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, argvp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    SetLastError(SpawnError(rc));
    return FALSE;
  }

  // The child already runs at this point, so it starts with the inherited nice value and changes
  // shortly after. A refused change does not make the call fail.
  if (DWORD cls = creationFlags & kPriorityClasses; cls && cls != NORMAL_PRIORITY_CLASS) ApplyNice(pid, NiceForClass(cls));

  auto record = std::make_shared<ProcessRecord>(pid, true, false, OpenPidfd(pid));
  {
    std::lock_guard<std::mutex> g(TheChildren().lock);
    // From here OpenProcess on this pid shares the record, with its exit code and termination
    // state, for as long as something owns it.
    TheChildren().byPid[pid] = record;
  }
  WatchProcess(record);
  HANDLE process = InsertHandle(std::make_shared<ProcessObject>(record));
  // On Linux the first thread's id equals the pid, so one number serves as both process and thread
  // id.
  HANDLE thread = InsertHandle(std::make_shared<ThreadObject>(record, static_cast<DWORD>(pid), nullptr));
  processInformation->hProcess = process;
  processInformation->hThread = thread;
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  if (!process || !thread) {
    // The child runs on; only the handle table is full.
    if (process) CloseHandle(process);
    if (thread) CloseHandle(thread);
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

UINT WinExec(LPCSTR commandLine, UINT showCommand) {
  if (!commandLine) return 0;
  // CreateProcessA takes a writable line, so it gets a copy and not the caller's constant text.
  std::string line = commandLine;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    // Callers of WinExec take any result above 31 as success. ERROR_BAD_EXE_FORMAT is 193 and
    // would pass for one, so it becomes ERROR_BAD_FORMAT, which is 11; errors without a code of
    // their own become 0.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
      case ERROR_PATH_NOT_FOUND: return ERROR_PATH_NOT_FOUND;
      case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
      default: return 0;
    }
  }
  // Closing the handles does not end the program; it runs on by itself.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;
}

// Reads the code held in the shared record and does not wait for the process to end.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto object = LookupProcess(process);
  if (!object) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->record().exitCode.load();
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto object = LookupProcess(process);
  if (!object) return FALSE;
  ProcessRecord& r = object->record();
  if (r.self) {
    // _exit skips exit handlers and static destructors, and does not write out stdio buffers,
    // hence the flush first.
    fflush(nullptr);
    _exit(static_cast<int>(exitCode));
  }
  if (r.done.load()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Both values are stored before the signal, because the process may end at once and SIGKILL
  // carries no exit code. The code goes before the flag, so whoever sees the flag set also finds
  // the code.
  r.terminateCode.store(exitCode);
  r.terminated.store(true);
  int rc = -1;
#ifdef SYS_pidfd_send_signal
  if (r.pidfd >= 0) rc = static_cast<int>(syscall(SYS_pidfd_send_signal, r.pidfd, SIGKILL, nullptr, 0));
#endif
  // The pidfd is preferred because it names one process for good, while a bare pid may pass to
  // another one. ESRCH afterwards counts as success: the process has already gone.
  if (r.pidfd < 0) rc = kill(r.pid, SIGKILL);
  if (rc != 0 && errno != ESRCH) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  pid_t pid = static_cast<pid_t>(processId);
  // Zero and negative pids address groups to kill(): 0xFFFFFFFF would become -1, which means every
  // process that may be signalled.
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Looks for an existing record first, the own one and then a child's, so that handles to the
  // same process agree on its state.
  std::shared_ptr<ProcessRecord> record;
  if (pid == getpid()) record = SelfRecord();
  if (!record) {
    std::lock_guard<std::mutex> g(TheChildren().lock);
    auto it = TheChildren().byPid.find(pid);
    if (it != TheChildren().byPid.end()) record = it->second.lock();
  }
  if (!record) {
    // Signal 0 sends nothing and only tests for the process; EPERM means that it exists but may
    // not be signalled.
    if (kill(pid, 0) != 0) {
      SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // This record does not enter the children table, so a second OpenProcess on the same foreign
    // process builds its own.
    record = std::make_shared<ProcessRecord>(pid, false, false, OpenPidfd(pid));
    WatchProcess(record);
  }
  HANDLE h = InsertHandle(std::make_shared<ProcessObject>(record));
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

DWORD GetProcessId(HANDLE process) {
  auto object = LookupProcess(process);
  return object ? static_cast<DWORD>(object->record().pid) : 0;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(kCurrentProcessPseudo); }

LPSTR GetCommandLineA() {
  // Worked out once; each call returns the same writable buffer, which is never freed, so callers
  // may keep the pointer.
  static std::string* line = new std::string(ComputeCommandLine());
  return line->data();
}

void ExitProcess(UINT exitCode) {
  fflush(nullptr);
  // Unlike TerminateProcess on the own process, this runs exit handlers and static destructors.
  exit(static_cast<int>(exitCode));
}

void GetStartupInfoA(LPSTARTUPINFOA startupInfo) {
  if (!startupInfo) return;
  // The first call settles the answer, so a later change of parent does not alter it.
  static const InheritedStartup inherited = ParseStartup();
  *startupInfo = STARTUPINFOA{};
  startupInfo->cb = sizeof(STARTUPINFOA);
  startupInfo->dwFlags = inherited.flags;
  startupInfo->wShowWindow = inherited.show;
}

DWORD GetPriorityClass(HANDLE process) {
  auto object = LookupProcess(process);
  if (!object) return 0;
  // -1 is a valid nice value as well as the error result, so errno is cleared before the call and
  // is what decides. Only the thread whose id is the pid is asked; ApplyNice gives the same value
  // to the others.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(object->record().pid));
  if (errno != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return ClassForNice(nice);
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  // Exactly one known class bit is allowed. v & (v - 1) clears the lowest set bit, so anything
  // left means two classes: 0x20 | 0x80 is 0xA0, and 0xA0 & 0x9F leaves 0x80, which is refused.
  if (priorityClass == 0 || (priorityClass & ~kPriorityClasses) || (priorityClass & (priorityClass - 1))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = LookupProcess(process);
  if (!object) return FALSE;
  if (object->record().done.load()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // ApplyNice reports no result, so the call returns TRUE even where the system refuses a higher
  // priority; GetPriorityClass shows what really holds.
  ApplyNice(object->record().pid, NiceForClass(priorityClass));
  return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, LPHANDLE targetHandle, DWORD,
                     BOOL, DWORD options) {
  // Both sides must be this process, as the lookup and the insertion below work on its own handle
  // table.
  if (!IsCurrentProcess(sourceProcess) || !IsCurrentProcess(targetProcess)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto value = reinterpret_cast<uintptr_t>(sourceHandle);
  bool pseudo = value == kCurrentProcessPseudo || value == kCurrentThreadPseudo;
  // A pseudo handle becomes the object it stands for at this moment, so the copy made from it is a
  // real handle to this process or to the calling thread.
  std::shared_ptr<KernelObject> object = value == kCurrentProcessPseudo  ? CurrentProcessObject()
                                         : value == kCurrentThreadPseudo ? CurrentThreadObject()
                                                                         : LookupHandle(sourceHandle);
  // The shared pointer above already holds the object, so closing the source cannot destroy it
  // before the copy is made. Pseudo handles have no table entry to close.
  if ((options & DUPLICATE_CLOSE_SOURCE) && !pseudo) CloseHandle(sourceHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // With no place for a copy the call succeeds after the optional close, which makes it a way of
  // only closing the source.
  if (!targetHandle) return TRUE;
  HANDLE h = InsertHandle(std::move(object));
  if (!h) return FALSE;
  *targetHandle = h;
  return TRUE;
}
