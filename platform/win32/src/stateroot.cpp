#include "win32/stateroot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace pel {
namespace {

std::string HomeFolder() {
  if (const char* home = getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// mkdir -p with mode 0700 for every folder it creates.
void MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create state folder " + part);
    }
  }
}

}  // namespace

std::string StateRoot() {
  std::string root;
  if (const char* env = getenv("PELLUCRANE_HOME"); env && *env)
    root = env;
  else
    root = HomeFolder() + "/.local/share/pellucrane";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat st;
  if (stat(root.c_str(), &st) != 0) {
    MakeFolders(root);
    chmod(root.c_str(), 0700);
  }
  return root;
}

std::string StatePath(std::string_view relative) {
  std::string path = StateRoot();
  std::string rel(relative);
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  if (rel.empty()) return path;
  path += '/';
  path += rel;
  size_t slash = path.rfind('/');
  MakeFolders(path.substr(0, slash));
  return path;
}

}  // namespace pel
