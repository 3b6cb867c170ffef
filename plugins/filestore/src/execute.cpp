// Opening a document for the user. Indexed folders hold whatever their owners put there, so
// only documents are opened: programs, scripts and launchers are refused, whatever their name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "internal.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/windows.h"

namespace filestore {
namespace {

// Extensions that run something when a desktop opens them.
constexpr const char* kRunnable[] = {
    "exe", "com", "bat", "cmd", "pif", "scr", "msi", "cpl", "lnk", "url", "reg", "hta", "vbs", "vbe",
    "js",  "jse", "wsf", "wsh", "ps1", "sh",  "bash", "csh", "ksh", "zsh", "fish", "py", "pyc", "pyw",
    "pl",  "rb",  "php", "jar", "desktop", "appimage", "run", "bin", "elf", "so", "deb", "rpm", "command"};

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

bool VerbIsOpen(const char16_t* verb) {
  if (!verb || !*verb) return true;
  std::u16string v(verb);
  for (char16_t& c : v)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return v == u"open";
}

// Whether a Linux path names something that opening may run.
bool MayRun(const std::string& linux) {
  struct stat st {};
  if (stat(linux.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return true;
  std::string ext = LowerExtension(linux);
  for (const char* r : kRunnable)
    if (ext == r) return true;
  char head[4] = {};
  int fd = open(linux.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0);
}

}  // namespace

HRESULT OpenDocument(const std::string& path, const char16_t* verb) {
  if (!VerbIsOpen(verb)) return E_ACCESSDENIED;
  std::optional<std::string> linux = pel::win32::ToLinuxPath(path);
  if (!linux) return E_FAIL;
  struct stat st {};
  if (stat(linux->c_str(), &st) != 0) return E_FAIL;
  if (MayRun(*linux)) return E_ACCESSDENIED;
  // The opener takes the Linux path; the layer converts arguments from CP932 to UTF-8.
  std::optional<std::string> argument = pel::cp932::FromUtf8(*linux);
  if (!argument) return E_FAIL;
  std::string line = "xdg-open " + pel::win32::QuoteArgument(*argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return E_FAIL;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  Sleep(ProcessSettings().executeWaitMs);
  return S_OK;
}

}  // namespace filestore
