#include "process_find.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/path.h"

namespace pel::win32 {

std::optional<std::string> LinuxPathOf(std::string_view systemPath) {
  if (HasFolder(systemPath)) return ToLinuxPath(systemPath);
  auto name = NameToLinux(systemPath);
  if (!name) SetLastError(ERROR_INVALID_NAME);
  return name;
}

bool HasFolder(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

const std::string& ProgramFile() {
  static const std::string self = [] {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }();
  return self;
}

std::string ProgramFolder() {
  const std::string& path = ProgramFile();
  if (path.empty()) return ".";
  return path.substr(0, path.rfind('/'));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

namespace {

bool Usable(const std::string& path, bool executable) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !executable || access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> FindInFolder(const std::string& folder, const std::vector<std::string>& candidates,
                                        bool executable) {
  std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
  for (const auto& c : candidates) {
    if (Usable(prefix + c, executable)) return prefix + c;
  }
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  for (const auto& c : candidates) {
    for (const auto& n : names) {
      if (EqualNoCase(n, c) && Usable(prefix + n, executable)) return prefix + n;
    }
  }
  return std::nullopt;
}

std::vector<std::string> SplitSearchPath(const char* list) {
  std::vector<std::string> folders;
  if (!list) return folders;
  std::string_view rest(list);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view part = rest.substr(0, colon);
    if (!part.empty()) folders.emplace_back(part);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

}  // namespace pel::win32
