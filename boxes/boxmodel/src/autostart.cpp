/*
 * Builds, writes and deletes the desktop entry that starts the scheduler at login. Writing and
 * deletion both take the entry's place from AutostartEntryPath, which reads the environment on
 * each call, so they meet on the same file while XDG_CONFIG_HOME and HOME stay the same. Writing
 * turns the program's path into its Linux form, makes the missing folders and stores the text, in
 * which the path is escaped twice: for Exec, then for the entry format.
 */
#include "boxmodel/autostart.h"

#include <cstdlib>
#include <cstring>

#include "win32/filesystem.h"
#include "win32/path.h"
#include "win32/system.h"
#include "win32/windows.h"

namespace boxmodel {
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
  // An empty argument is quoted too, or it would vanish from the command line. EntryValue runs
  // over the result afterwards, so /a$b becomes "/a\$b" here and "/a\\$b" in the file.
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

// The folders of a Linux path, made private where missing.
bool MakeFolders(const std::string& path) {
  // Tries each prefix that ends before a slash, then the whole path: /home/u gives /home and
  // /home/u. Starting at 1 skips the empty prefix before the root slash.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    if (!pel::win32::fs::MakeFolder(pel::win32::FromLinuxPath(path.substr(0, at)), 0700) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return pel::win32::fs::IsFolder(pel::win32::FromLinuxPath(path));
}

}  // namespace

std::string AutostartEntryPath() {
  std::string base;
  const char* config = getenv("XDG_CONFIG_HOME");
  // A relative value counts as unset, as the XDG rule wants.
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
  // A count of MAX_PATH means the name was cut, so no path is given rather than a wrong one.
  if (n == 0 || n >= MAX_PATH) return "";
  std::string path(self, n);
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1) + "boxclock";
}

std::string AutostartEntryText(const std::string& linuxProgram) {
  // The root slash is kept: /boxclock gives "/", while /opt/x/boxclock gives /opt/x.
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
  auto linux = pel::win32::fs::OutsidePath(program);
  if (path.empty() || !linux || linux->empty() || (*linux)[0] != '/') return false;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) return false;
  const std::string entry = pel::win32::FromLinuxPath(path);
  return pel::win32::fs::WriteWholeFile(entry, AutostartEntryText(*linux)) &&
         pel::win32::fs::SetPermissions(entry, 0644);
}

bool DeleteAutostartEntry() {
  const std::string path = AutostartEntryPath();
  if (path.empty()) return false;
  if (DeleteFileA(pel::win32::FromLinuxPath(path).c_str())) return true;
  // A missing autostart folder counts as no entry as well.
  return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace boxmodel
