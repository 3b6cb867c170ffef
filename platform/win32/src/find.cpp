// FindFirstFileA / FindNextFileA / FindClose over a snapshot of one folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fileutil.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/path.h"

using namespace pel::win32;
using namespace pel::win32::detail;

namespace {

struct FoundEntry {
  std::string name;  // CP932
  std::string sortKey;
  DWORD attributes;
  FILETIME created, accessed, written;
  uint64_t size;
  bool plain;  // a plain file or a folder, links followed
};

// The mark in dwReserved1 of an entry that names a plain file or a folder (never set on Windows,
// where the field is always 0).
constexpr DWORD kPlainOrFolder = 0x504C4E46;

class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(ObjectType::Find) {}
  std::vector<FoundEntry> entries;
  size_t next = 0;
  std::mutex lock;
};

void Fill(const FoundEntry& e, LPWIN32_FIND_DATAA data) {
  memset(data, 0, sizeof *data);
  data->dwFileAttributes = e.attributes;
  data->ftCreationTime = e.created;
  data->ftLastAccessTime = e.accessed;
  data->ftLastWriteTime = e.written;
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size);
  data->dwReserved1 = e.plain ? kPlainOrFolder : 0;
  memcpy(data->cFileName, e.name.c_str(), e.name.size() + 1);
}

// Splits "folder\pattern" at the last separator that is not a trail byte.
void SplitPattern(std::string_view text, std::string* folder, std::string* pattern) {
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') cut = i;
    ++i;
  }
  if (cut != std::string_view::npos) {
    *folder = std::string(text.substr(0, cut + 1));
    *pattern = std::string(text.substr(cut + 1));
  } else if (text.size() >= 2 && text[1] == ':') {
    *folder = std::string(text.substr(0, 2));
    *pattern = std::string(text.substr(2));
  } else {
    folder->assign(1, '.');  // GCC 12 warns falsely (-Wrestrict) on assigning the literal
    *pattern = std::string(text);
  }
}

bool ValidPattern(std::string_view p) {
  for (size_t i = 0; i < p.size();) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < p.size()) {
      i += 2;
      continue;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':') return false;
    ++i;
  }
  return true;
}

bool HasWildcard(std::string_view p) { return p.find_first_of("*?") != std::string_view::npos; }

// A folder entry's status and creation time in one look (links followed, else the link
// itself): false, with errno, when neither can be looked at.
bool LookAtEntry(int dfd, const char* name, struct stat* st, FILETIME* created, bool* followed) {
  struct statx sx;
  bool noStatx = false;
  for (int flags : {0, AT_SYMLINK_NOFOLLOW}) {
    if (statx(dfd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
      noStatx = errno == ENOSYS;
      if (noStatx) break;
      continue;
    }
    *st = {};
    st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st->st_ino = sx.stx_ino;
    st->st_mode = sx.stx_mode;
    st->st_nlink = sx.stx_nlink;
    st->st_uid = sx.stx_uid;
    st->st_gid = sx.stx_gid;
    st->st_size = static_cast<off_t>(sx.stx_size);
    st->st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
    st->st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    st->st_ctim = {static_cast<time_t>(sx.stx_ctime.tv_sec), static_cast<long>(sx.stx_ctime.tv_nsec)};
    *created = (sx.stx_mask & STATX_BTIME)
                   ? ToFileTime({static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)})
                   : ToFileTime(st->st_mtim);
    *followed = flags == 0;
    return true;
  }
  if (!noStatx) return false;
  // A kernel without statx: the two looks it takes there.
  *followed = fstatat(dfd, name, st, 0) == 0;
  if (!*followed && fstatat(dfd, name, st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *created = CreationTime(dfd, name, *st);
  return true;
}

// One listed entry's look, taken before the entries are made.
struct Look {
  std::string linuxName, name;
  bool dots = false;
  bool seen = false;  // the look found the entry (else `error` holds its errno)
  int error = 0;
  bool followed = false;
  struct stat st {};
  FILETIME created{};
};

// The looks of a large folder's entries are shared among a few threads: each look is a system
// call that waits on the kernel's inode cache, and a folder of tens of thousands of documents
// (an update's walk) spent most of its listing in them. The outcome is the same as one by one.
constexpr size_t kEntriesPerThread = 1024;
constexpr unsigned kMostThreads = 4;

void LookAtAll(int dfd, std::vector<Look>* looks) {
  auto look = [dfd, looks](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      Look& l = (*looks)[i];
      l.seen = LookAtEntry(dfd, l.linuxName.c_str(), &l.st, &l.created, &l.followed);
      l.error = l.seen ? 0 : errno;
    }
  };
  const size_t n = looks->size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = static_cast<unsigned>(std::min<size_t>({n / kEntriesPerThread, kMostThreads, cores}));
  if (threads <= 1) {
    look(0, n);
    return;
  }
  std::vector<std::thread> helpers;
  const size_t share = (n + threads - 1) / threads;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(look, std::min(n, t * share), std::min(n, (t + 1) * share));
  } catch (const std::system_error&) {
    // No thread to be had: the rest is looked at here.
    for (std::thread& h : helpers) h.join();
    look(helpers.size() * share + share, n);
    look(0, share);
    return;
  }
  look(0, share);
  for (std::thread& h : helpers) h.join();
}

HANDLE FindFail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return FindFail(ERROR_INVALID_PARAMETER);
  std::string_view text = lpFileName;
  if (text.size() >= MAX_PATH) return FindFail(ERROR_FILENAME_EXCED_RANGE);
  std::string folderText, pattern;
  SplitPattern(text, &folderText, &pattern);
  if (pattern.empty()) return FindFail(ERROR_FILE_NOT_FOUND);
  if (!ValidPattern(pattern)) return FindFail(ERROR_INVALID_NAME);
  auto folder = ToLinuxPath(folderText);
  if (!folder) return INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  auto parsed = ParseSystemPath(folderText, &error);
  bool atRoot = parsed && parsed->names.empty();

  DIR* dir = opendir(folder->c_str());
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return FindFail(ERROR_PATH_NOT_FOUND);
    return FindFail(ErrnoToWin32(errno));
  }
  auto find = std::make_shared<FindObject>();
  bool wild = HasWildcard(pattern);
  int dfd = dirfd(dir);
  std::vector<Look> looks;
  while (dirent* e = readdir(dir)) {
    bool dots = !strcmp(e->d_name, ".") || !strcmp(e->d_name, "..");
    if (dots && atRoot) continue;
    std::string name = NameFromLinux(e->d_name);
    if (name.size() >= MAX_PATH) continue;
    if (!MatchesPattern(pattern, name)) continue;
    Look& look = looks.emplace_back();
    look.linuxName = e->d_name;
    look.name = std::move(name);
    look.dots = dots;
  }
  LookAtAll(dfd, &looks);
  closedir(dir);
  find->entries.reserve(looks.size());
  for (Look& look : looks) {
    if (!look.seen) {
      // A folder that may be read but not searched names its entries and shows none of them:
      // it cannot be listed.
      if (look.error == EACCES) return FindFail(ERROR_ACCESS_DENIED);
      continue;
    }
    const struct stat& st = look.st;
    FoundEntry found;
    found.created = look.created;
    found.attributes = AttributesOf(look.linuxName, st);
    found.plain = look.followed && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    found.accessed = ToFileTime(st.st_atim);
    found.written = ToFileTime(st.st_mtim);
    found.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // "." and ".." come first, as Windows lists them.
    found.sortKey = look.dots ? std::string(1, look.linuxName == "." ? '\x01' : '\x02')
                              : std::string(1, '\x03').append(FoldedName(look.name));
    found.name = std::move(look.name);
    find->entries.push_back(std::move(found));
  }
  {
    // Sorted by place, then moved once: an entry is two strings and its times.
    std::vector<uint32_t> order(find->entries.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::vector<FoundEntry>& all = find->entries;
    std::sort(order.begin(), order.end(), [&all](uint32_t x, uint32_t y) {
      const FoundEntry& a = all[x];
      const FoundEntry& b = all[y];
      const int c = a.sortKey.compare(b.sortKey);
      return c != 0 ? c < 0 : a.name < b.name;
    });
    std::vector<FoundEntry> sorted;
    sorted.reserve(order.size());
    for (uint32_t i : order) sorted.push_back(std::move(find->entries[i]));
    find->entries = std::move(sorted);
  }
  if (!wild && find->entries.size() > 1) {
    // A plain name finds one entry: the exact spelling when there is one.
    auto exact = std::find_if(find->entries.begin(), find->entries.end(),
                              [&](const FoundEntry& f) { return f.name == pattern; });
    FoundEntry keep = std::move(exact != find->entries.end() ? *exact : find->entries.front());
    find->entries.assign(1, std::move(keep));
  }
  if (find->entries.empty()) return FindFail(ERROR_FILE_NOT_FOUND);
  Fill(find->entries[0], lpFindFileData);
  find->next = 1;
  HANDLE h = InsertHandle(find);
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto find = LookupHandleAs<FindObject>(hFindFile, ObjectType::Find);
  if (!find) return FALSE;
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(find->lock);
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(find->entries[find->next++], lpFindFileData);
  return TRUE;
}

bool pel::win32::FoundPlainOrFolder(const WIN32_FIND_DATAA& data) { return data.dwReserved1 == kPlainOrFolder; }

BOOL FindClose(HANDLE hFindFile) {
  if (!LookupHandleAs<FindObject>(hFindFile, ObjectType::Find)) return FALSE;
  return RemoveHandle(hFindFile) ? TRUE : FALSE;
}
