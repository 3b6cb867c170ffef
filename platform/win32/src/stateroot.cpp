/*
 * Chooses the folder that holds the layer's state, creates it when it is absent and builds paths
 * beneath it. The name is worked out afresh on each call, so a changed environment takes effect at
 * once. StatePath goes through StateRoot, so the root exists before any subfolder is made.
 * Failures travel as StateRootError, which RequireStateRoot turns into a message and the end of
 * the process.
 */
#include "win32/stateroot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
  // Starting at 1 skips the leading slash: "/a/b" makes "/a" and then "/a/b". EEXIST is accepted,
  // so another process creating the same folder meanwhile does no harm.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        throw StateRootError("cannot create the state folder " + part + ": " + strerror(errno));
    }
  }
}

}  // namespace

std::string StateRootName() {
  std::string root;
  if (const char* env = getenv("PELLUCRANE_HOME"); env && *env)
    root = env;
  else
    root = HomeFolder() + "/.local/share/pellucrane";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string StateRoot() {
  std::string root = StateRootName();
  struct stat st;
  if (stat(root.c_str(), &st) != 0) {
    MakeFolders(root);
    // Only a root created here gets its mode set; a folder that already existed keeps the one it
    // has.
    chmod(root.c_str(), 0700);
  } else if (!S_ISDIR(st.st_mode)) {
    throw StateRootError("cannot create the state folder " + root + ": " + strerror(ENOTDIR));
  }
  return root;
}

void RequireStateRoot(const char* program, int exitCode) {
  try {
    std::string root = StateRoot();
    // The registry and the named objects are written there: a folder that cannot be written
    // fails later with errors that name neither the folder nor the cause.
    if (access(root.c_str(), W_OK | X_OK) != 0)
      throw StateRootError("cannot use the state folder " + root + ": " + strerror(errno));
  } catch (const StateRootError& e) {
    fprintf(stderr, "%s: %s (PELLUCRANE_HOME)\n", program, e.what());
    fflush(nullptr);
    // _exit runs no exit handlers or destructors, hence the explicit flush before it.
    _exit(exitCode & 0xFF);
  }
}

std::string StatePath(std::string_view relative) {
  std::string path = StateRoot();
  std::string rel(relative);
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  if (rel.empty()) return path;
  path += '/';
  path += rel;
  // Only the folders above the last slash are created; the final name is left to the caller.
  size_t slash = path.rfind('/');
  MakeFolders(path.substr(0, slash));
  return path;
}

}  // namespace pel
