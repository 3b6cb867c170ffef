// The layer's document opener.
#include "win32/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/windows.h"

namespace pel::win32 {
namespace {

// Extensions that run something when a desktop opens them.
constexpr const char* kRunnable[] = {
    "exe", "com", "bat", "cmd", "pif", "scr", "msi", "cpl", "lnk", "url", "reg", "hta", "vbs", "vbe",
    "js",  "jse", "wsf", "wsh", "ps1", "sh",  "bash", "csh", "ksh", "zsh", "fish", "py", "pyc", "pyw",
    "pl",  "rb",  "php", "jar", "desktop", "appimage", "run", "bin", "elf", "so", "deb", "rpm", "command"};

// Only a dot after the last slash counts, so "/a.b/readme" yields an empty string and
// "/a/X.TAR.GZ" yields "gz". Only ASCII letters are folded.
std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

}  // namespace

// Whether a Linux path names something that opening may run.
bool MayRun(const std::string& linux) {
  struct stat st {};
  // stat follows symbolic links, so the type and mode tested below are those of the target. A path
  // that cannot be examined counts as one that may run.
  if (stat(linux.c_str(), &st) != 0) return true;
  // Folders must be let through before the mode test, since their search permission uses the same
  // bits as execute permission on a file.
  if (S_ISDIR(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return true;
  std::string ext = LowerExtension(linux);
  for (const char* r : kRunnable)
    if (ext == r) return true;
  char head[4] = {};
  int fd = open(linux.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  // The byte count guards both comparisons: a one-byte file matches neither, and the ELF mark
  // needs all four bytes.
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0);
}


}  // namespace pel::win32

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT show) {
  auto code = [](intptr_t c) { return reinterpret_cast<HINSTANCE>(c); };
  if (!file) return code(SE_ERR_FNF);
  // A null or empty verb means the default action and is treated like "open", which matches in any
  // ASCII case.
  if (verb && *verb && pel::cp932::LowerAscii(verb) != "open") return code(SE_ERR_ACCESSDENIED);
  std::optional<std::string> linux = pel::win32::ToLinuxPath(file);
  struct stat st {};
  if (!linux || stat(linux->c_str(), &st) != 0) return code(SE_ERR_FNF);
  if (pel::win32::MayRun(*linux)) return code(SE_ERR_ACCESSDENIED);
  // The opener takes the Linux path; the layer converts arguments from CP932 to UTF-8.
  std::optional<std::string> argument = pel::cp932::FromUtf8(*linux);
  if (!argument) return code(SE_ERR_FNF);
  std::string line = "xdg-open " + pel::win32::QuoteArgument(*argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = WORD(show);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return code(SE_ERR_NOASSOC);
  // Nothing waits for the opener. Closing both handles only gives up this process's references,
  // and the opener runs on.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // ShellExecute callers take a value above 32 as success, so 42 is no real handle.
  return code(42);
}
