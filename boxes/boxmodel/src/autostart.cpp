#include "boxmodel/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win32/path.h"
#include "win32/system.h"

namespace boxkeeper {
namespace {

// A value of the entry: backslash and the line breaks escaped as the format wants.
std::string EntryValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// One argument of Exec: quoted when it holds a reserved character; "%" doubled.
std::string ExecArgument(const std::string& arg) {
  bool quote = arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`=") != std::string::npos;
  std::string out;
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  return quote ? "\"" + out + "\"" : out;
}

bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string AutostartEntryPath() {
  std::string base;
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') return "";
    base = std::string(home) + "/.config";
  }
  return base + "/autostart/" + kAutostartName + ".desktop";
}

std::string SchedulerProgramPath() {
  char self[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  std::string path(self, n);
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1) + "boxclock";
}

std::string AutostartEntryText(const std::string& linuxProgram) {
  std::string folder = linuxProgram.substr(0, linuxProgram.find_last_of('/') + 1);
  if (folder.size() > 1) folder.pop_back();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + std::string(kAutostartName) + "\n"
         "Exec=" + EntryValue(ExecArgument(linuxProgram)) + "\n"
         "Path=" + EntryValue(folder) + "\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

bool WriteAutostartEntry(const std::string& program) {
  const std::string path = AutostartEntryPath();
  auto linux = pel::win32::ToLinuxPath(program);
  if (path.empty() || !linux || linux->empty() || (*linux)[0] != '/') return false;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) return false;
  const std::string text = AutostartEntryText(*linux);
  std::string temp = folder + "/." + kAutostartName + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0644) == 0;
  size_t put = 0;
  while (ok && put < text.size()) {
    ssize_t n = write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) put += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool DeleteAutostartEntry() {
  const std::string path = AutostartEntryPath();
  if (path.empty()) return false;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace boxkeeper
