// The machine's running processes, as the kernel lists them.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "win32/process.h"

std::vector<std::string> pel::win32::RunningImageNames() {
  std::vector<std::string> names;
  DIR* proc = opendir("/proc");
  if (!proc) return names;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char path[300], comm[64];
    snprintf(path, sizeof path, "/proc/%s/comm", e->d_name);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // it ended meanwhile
    ssize_t n = read(fd, comm, sizeof comm);
    close(fd);
    if (n <= 0) continue;
    std::string name(comm, static_cast<size_t>(n));
    if (name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  closedir(proc);
  return names;
}
