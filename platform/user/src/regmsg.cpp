// Registered window messages: one table per state root, so every process gets the same number
// for a name.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "state.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/stateroot.h"
#include "win32/strings.h"

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kCount = 0x4000;
constexpr size_t kMaxName = 255;

std::string Folded(const char* name) {
  std::string s = name;
  CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

UINT RegisterWindowMessageA(LPCSTR name) {
  size_t len = name ? strnlen(name, kMaxName + 1) : 0;
  if (!len || len > kMaxName || strpbrk(name, "\r\n")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex m;
  static std::map<std::string, std::map<std::string, UINT>> cache;  // by state root
  // A call of the system answers 0 on failure, never throws: the manager registers its
  // message before main, where a state root that cannot be made must reach main's message.
  std::string root;
  try {
    root = pel::StateRoot();
  } catch (const pel::StateRootError&) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::string key = Folded(name);
  std::lock_guard<std::mutex> guard(m);
  if (auto it = cache[root].find(key); it != cache[root].end()) return it->second;
  std::string path = pel::StatePath("user/messages");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  flock(fd, LOCK_EX);
  std::string text;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < kCount * (kMaxName + 1)) text.append(buf, static_cast<size_t>(n));
  // One name a line; the line number gives the message number.
  UINT index = 0, found = 0;
  size_t pos = 0;
  while (pos < text.size() && index < kCount) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // a torn last line is written again below
    std::string line = text.substr(pos, end - pos);
    if (Folded(line.c_str()) == key) {
      found = kFirst + index;
      break;
    }
    ++index;
    pos = end + 1;
  }
  if (!found && index < kCount) {
    std::string line = std::string(name, len) + "\n";
    if (ftruncate(fd, static_cast<off_t>(pos)) == 0 &&
        pwrite(fd, line.data(), line.size(), static_cast<off_t>(pos)) == static_cast<ssize_t>(line.size()))
      found = kFirst + index;
  }
  flock(fd, LOCK_UN);
  close(fd);
  if (!found) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  cache[root][key] = found;
  return found;
}
