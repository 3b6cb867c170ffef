// Work copy, clearing, copying and swapping of database folders, and the nobody blanking.
#include "lwdbbld/folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lwdbbld/logs.h"
#include "lwdbbld/text.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/windows.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

// Entries whose path in the system's form would reach this are stepped over.
constexpr size_t kPathLimit = MAX_PATH;
// Deeper folders than this are not entered (each level adds at least two characters to a path
// below kPathLimit, so no real folder reaches it).
constexpr int kDepthLimit = 130;

bool IsSourceName(const std::string& name) { return !name.empty() && (name[0] == 's' || name[0] == 'S'); }

struct Entry {
  std::string name;  // on disk (UTF-8)
  size_t systemLength = 0;
  struct stat st {};
};

// The entries of an open folder without "." and "..", not following links.
bool ListEntries(int dirFd, std::vector<Entry>* entries) {
  int copy = dup(dirFd);
  if (copy < 0) return false;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return false;
  }
  rewinddir(dir);
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    Entry e;
    e.name = name;
    e.systemLength = pel::win32::NameFromLinux(name).size();
    if (fstatat(dirFd, name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries->push_back(std::move(e));
  }
  closedir(dir);
  return true;
}

int OpenFolderAt(int dirFd, const char* name) {
  return openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int ClearAt(int dirFd, size_t pathLength, int depth) {
  if (depth > kDepthLimit) return 1;
  std::vector<Entry> entries;
  if (!ListEntries(dirFd, &entries)) return 1;
  for (const Entry& e : entries) {
    size_t length = pathLength + 1 + e.systemLength;
    if (length >= kPathLimit) continue;
    if (S_ISDIR(e.st.st_mode)) {
      int sub = OpenFolderAt(dirFd, e.name.c_str());
      if (sub < 0) return 1;
      int r = ClearAt(sub, length, depth + 1);
      close(sub);
      if (r != 0) return r;
      if (unlinkat(dirFd, e.name.c_str(), AT_REMOVEDIR) != 0) return 1;
    } else if (IsSourceName(e.name)) {
      // A link is removed itself, never what it points to.
      if (unlinkat(dirFd, e.name.c_str(), 0) != 0) return 1;
    }
  }
  return 0;
}

bool CopyFileAt(int fromDir, int toDir, const Entry& e) {
  int in = openat(fromDir, e.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  mode_t mode = e.st.st_mode & 0777;
  int out = openat(toDir, e.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode | 0200);
  if (out < 0 && (errno == ELOOP || errno == EISDIR)) {
    // A link in the target is replaced, not written through.
    struct stat st {};
    if (fstatat(toDir, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        unlinkat(toDir, e.name.c_str(), 0) == 0)
      out = openat(toDir, e.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode | 0200);
  }
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok) {
    struct timespec times[2] = {e.st.st_atim, e.st.st_mtim};
    futimens(out, times);
    fchmod(out, mode);
  }
  close(in);
  if (close(out) != 0) ok = false;
  return ok;
}

int CopyAt(int fromDir, int toDir, size_t fromLength, size_t toLength, bool exceptSources, int depth) {
  if (depth > kDepthLimit) return -3;
  std::vector<Entry> entries;
  if (!ListEntries(fromDir, &entries)) return -3;
  for (const Entry& e : entries) {
    if (fromLength + 1 + e.systemLength >= kPathLimit || toLength + 1 + e.systemLength >= kPathLimit) continue;
    if (exceptSources && IsSourceName(e.name)) continue;
    if (S_ISDIR(e.st.st_mode)) {
      if (mkdirat(toDir, e.name.c_str(), e.st.st_mode & 07777) != 0) {
        struct stat st {};
        if (errno != EEXIST || fstatat(toDir, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
          return -3;
      }
      int from = OpenFolderAt(fromDir, e.name.c_str());
      int to = OpenFolderAt(toDir, e.name.c_str());
      int r = from < 0 || to < 0 ? -3
                                 : CopyAt(from, to, fromLength + 1 + e.systemLength, toLength + 1 + e.systemLength,
                                          false, depth + 1);
      if (from >= 0) close(from);
      if (to >= 0) close(to);
      if (r < 0) return r;
    } else if (S_ISREG(e.st.st_mode)) {
      if (!CopyFileAt(fromDir, toDir, e)) return -5;
    }
    // Links and special files are not copied.
  }
  return 0;
}

std::string WithoutTrailingSeparator(const std::string& folder) {
  std::string path = folder;
  StripTrailingSeparator(&path);
  return path;
}

std::string RealPath(const std::string& linuxPath) {
  char* real = realpath(linuxPath.c_str(), nullptr);
  if (!real) return {};
  std::string result = real;
  free(real);
  return result;
}

// The folder opened for a walk, or -1 for a refused or missing one.
int OpenWalkRoot(const std::string& folder) {
  if (folder.empty()) return -1;
  auto linux = pel::win32::ToLinuxPath(folder);
  if (!linux) return -1;
  std::string real = RealPath(*linux);
  if (real.empty() || real == "/") return -1;
  if (const char* home = getenv("HOME"); home && *home && RealPath(home) == real) return -1;
  return open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CopyFolders(const std::string& from, const std::string& to, bool exceptSources) {
  int fromFd = OpenWalkRoot(from);
  if (fromFd < 0) return -3;
  int toFd = OpenWalkRoot(to);
  if (toFd < 0) {
    close(fromFd);
    return -3;
  }
  std::string fromPath = WithoutTrailingSeparator(from), toPath = WithoutTrailingSeparator(to);
  int r = CopyAt(fromFd, toFd, fromPath.size(), toPath.size(), exceptSources, 0);
  close(fromFd);
  close(toFd);
  return r;
}

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace

int ClearFolder(const std::string& folder) {
  int fd = OpenWalkRoot(folder);
  if (fd < 0) return 1;
  int r = ClearAt(fd, WithoutTrailingSeparator(folder).size(), 0);
  close(fd);
  return r;
}

int CopyFolder(const std::string& from, const std::string& to) { return CopyFolders(from, to, false); }
int CopyFolderExceptSources(const std::string& from, const std::string& to) { return CopyFolders(from, to, true); }

int BackupDatabase(int command, const std::string& folderArg, std::string* workCopy) {
  std::string folder = WithoutTrailingSeparator(folderArg);
  if (folder.empty()) return 1;
  auto source = pel::win32::ToLinuxPath(folder + "/source");
  if (!source) return 1;
  int sourceFd = open(source->c_str(), O_RDONLY | O_CLOEXEC);
  if (sourceFd < 0) return 1;

  std::string copy = folder + ".bak";
  auto linuxFolder = pel::win32::ToLinuxPath(folder);
  auto linuxCopy = pel::win32::ToLinuxPath(copy);
  struct stat folderStat {};
  if (!linuxFolder || !linuxCopy || stat(linuxFolder->c_str(), &folderStat) != 0) {
    close(sourceFd);
    return -5;
  }
  if (mkdir(linuxCopy->c_str(), folderStat.st_mode & 07777) != 0) {
    // Only a real folder is reused: a link would let the clearing below work elsewhere.
    struct stat st {};
    if (lstat(linuxCopy->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      close(sourceFd);
      return -5;
    }
  }
  chmod(linuxCopy->c_str(), folderStat.st_mode & 07777);
  ClearFolder(copy);

  int result = 0;
  switch (command) {
    case 0: case 2:
      result = CopyFolderExceptSources(folder, copy);
      break;
    case 1: case 9: case 12: case 17: case 20:
      result = CopyFolder(folder, copy);
      break;
    default:
      break;
  }
  close(sourceFd);
  if (workCopy) *workCopy = copy;
  return result;
}

int SwapDatabaseFolders(const std::string& folderArg, const std::string& copyArg) {
  std::string folder = WithoutTrailingSeparator(folderArg), copy = WithoutTrailingSeparator(copyArg);
  std::string aside = folder + ".tmp";
  if (!MoveFileA(copy.c_str(), aside.c_str())) return -11;
  if (!MoveFileA(folder.c_str(), copy.c_str())) return -10;
  if (!MoveFileA(aside.c_str(), folder.c_str())) return -12;
  return 0;
}

int RepairHalfDoneSwap(const std::string& folderArg) {
  std::string folder = WithoutTrailingSeparator(folderArg);
  if (folder.empty()) return 0;
  auto linuxFolder = pel::win32::ToLinuxPath(folder);
  auto linuxAside = pel::win32::ToLinuxPath(folder + ".tmp");
  if (!linuxFolder || !linuxAside) return 0;
  struct stat st {};
  if (lstat(linuxFolder->c_str(), &st) == 0 || errno != ENOENT) return 0;
  if (lstat(linuxAside->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  // The last rename of a swap did not happen: the new database waits under the aside name.
  if (rename(linuxAside->c_str(), linuxFolder->c_str()) != 0) return -1;
  ReportInfo("データベースの入れ替えを完了しました", folder.c_str());
  return 1;
}

int SwapWithBackup(const std::string& folder) {
  std::string path = WithoutTrailingSeparator(folder);
  RepairHalfDoneSwap(path);
  return SwapDatabaseFolders(path, path + ".bak");
}

void BodyBlanker::Feed(const char* piece, size_t size, std::string* out) {
  static const char kBodyTag[] = "<body>";
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(piece[i]);
    if (inBody_) {
      if (pendingLead_) {
        pendingLead_ = false;
        if (IsTrail(c)) {
          out->append("\x81\x40");
          continue;
        }
        out->push_back(' ');  // a lone lead byte
      }
      if (c == '<') {
        inBody_ = false;
        matched_ = 1;
        out->push_back('<');
      } else if (IsLead(c)) {
        pendingLead_ = true;
      } else {
        out->push_back(c > 0x20 ? ' ' : static_cast<char>(c));
      }
      continue;
    }
    out->push_back(static_cast<char>(c));
    if (c == static_cast<unsigned char>(kBodyTag[matched_])) {
      if (++matched_ == sizeof kBodyTag - 1) {
        inBody_ = true;
        matched_ = 0;
      }
    } else {
      matched_ = c == '<' ? 1 : 0;
    }
  }
}

void BodyBlanker::Finish(std::string* out) {
  if (pendingLead_) out->push_back(' ');
  pendingLead_ = false;
}

int BlankBodiesInFile(const std::string& path) {
  UniqueHandle in(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in) return -1;
  std::string temp = path + "_sp";
  UniqueHandle out(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out && GetLastError() == ERROR_FILE_EXISTS) {
    // Left by a run that ended half-way; it is never the live file.
    DeleteFileA(temp.c_str());
    out.reset(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!out) return -2;
  BodyBlanker blanker;
  int result = 0;
  char piece[4096];
  std::string blanked;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), piece, sizeof piece, &got, nullptr)) {
      result = -3;
      break;
    }
    blanked.clear();
    if (got == 0)
      blanker.Finish(&blanked);
    else
      blanker.Feed(piece, got, &blanked);
    DWORD written = 0;
    if (!blanked.empty() &&
        (!WriteFile(out.get(), blanked.data(), static_cast<DWORD>(blanked.size()), &written, nullptr) ||
         written != blanked.size())) {
      result = -4;
      break;
    }
    if (got == 0) break;
  }
  in.reset();
  out.reset();
  if (result != 0) {
    DeleteFileA(temp.c_str());
    return result;
  }
  std::string saved = path + "_bak";
  DeleteFileA(saved.c_str());
  if (!MoveFileA(path.c_str(), saved.c_str())) {
    DeleteFileA(temp.c_str());
    return -6;
  }
  if (!MoveFileA(temp.c_str(), path.c_str())) {
    DeleteFileA(temp.c_str());
    return MoveFileA(saved.c_str(), path.c_str()) ? 0 : -7;
  }
  DeleteFileA(saved.c_str());
  return 0;
}

int BlankSourceBodies(const std::string& folderArg) {
  std::string folder = NormaliseSlashes(folderArg);
  auto linuxFolder = pel::win32::ToLinuxPath(folder);
  if (!linuxFolder) return 0;
  WIN32_FIND_DATAA found;
  UniqueFind find(FindFirstFileA((folder + "/s*.").c_str(), &found));
  if (!find) return 0;
  do {
    std::string name = found.cFileName;
    std::string path = folder + "/" + name;
    if (path.size() >= kPathLimit) continue;
    // Only regular files of the folder itself: a link would carry the rewrite elsewhere.
    auto linuxName = pel::win32::NameToLinux(name);
    struct stat st {};
    if (!linuxName || lstat((*linuxFolder + "/" + *linuxName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    BlankBodiesInFile(path);
  } while (FindNextFileA(find.get(), &found));
  return 0;
}

}  // namespace lwdbbld
