// ShellExecuteA: opening a document or a web address for the user with the desktop's opener.
// Folders of indexed documents hold whatever their owners put there, so only documents are
// opened: what opening would run is refused, whatever its name.
#include "win32/shellexec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/windows.h"

namespace {

// Extensions that run something when a desktop opens them.
constexpr const char* kRunnable[] = {
    "exe", "com", "bat", "cmd", "pif", "scr", "msi", "cpl", "lnk", "url", "reg", "hta", "vbs", "vbe",
    "js",  "jse", "wsf", "wsh", "ps1", "sh",  "bash", "csh", "ksh", "zsh", "fish", "py", "pyc", "pyw",
    "pl",  "rb",  "php", "jar", "desktop", "appimage", "run", "bin", "elf", "so", "deb", "rpm", "command"};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return Lower(path.substr(dot + 1));
}

// The scheme of a web address ("http" of "http://..."), empty for a path. A drive letter
// ("C:") is no scheme.
std::string SchemeOf(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return std::string();
  for (size_t i = 0; i < colon; ++i) {
    char c = s[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::string();
  }
  return Lower(s.substr(0, colon));
}

HINSTANCE Code(INT_PTR v) { return reinterpret_cast<HINSTANCE>(v); }

HINSTANCE StartOpener(const std::string& argument) {
  std::string line = "xdg-open " + pel::win32::QuoteArgument(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return Code(GetLastError() == ERROR_FILE_NOT_FOUND ? SE_ERR_NOASSOC : SE_ERR_OOM);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return Code(42);
}

}  // namespace

bool pel::win32::OpeningMayRun(const std::string& linux) {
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

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  if (verb && *verb && Lower(verb) != "open") return Code(SE_ERR_NOASSOC);
  if (!file || !*file) return Code(SE_ERR_FNF);
  std::string target = file;
  if (target.find_first_of("\r\n") != std::string::npos) return Code(SE_ERR_FNF);
  std::string scheme = SchemeOf(target);
  if (scheme == "file") {
    // file:///C:\dir\doc.txt and file:///home/... name paths.
    target = target.substr(5);
    while (target.size() > 1 && target[0] == '/' && target[1] == '/') target.erase(0, 1);
    if (target.size() > 2 && target[0] == '/' && target[2] == ':') target.erase(0, 1);
    scheme.clear();
  }
  if (!scheme.empty()) {
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto") return Code(SE_ERR_ACCESSDENIED);
    for (unsigned char c : target)
      if (c <= 0x20 || c == 0x7F) return Code(SE_ERR_FNF);  // one argument, no blanks or controls
    return StartOpener(target);
  }
  std::optional<std::string> linux = pel::win32::ToLinuxPath(target);
  if (!linux) return Code(SE_ERR_PNF);
  struct stat st {};
  if (stat(linux->c_str(), &st) != 0) return Code(SE_ERR_FNF);
  if (pel::win32::OpeningMayRun(*linux)) return Code(SE_ERR_ACCESSDENIED);
  // The opener takes the Linux path; the layer converts arguments from CP932 to UTF-8.
  std::optional<std::string> argument = pel::cp932::FromUtf8(*linux);
  if (!argument) return Code(SE_ERR_PNF);
  return StartOpener(*argument);
}
