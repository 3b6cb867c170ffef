#include "named.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/stateroot.h"

namespace pel::win32 {
namespace {

constexpr uint32_t kMagic = 0x4E4C4550;  // "PELN"

struct Registry {
  std::mutex lock;  // the maps below; held only briefly
  std::unordered_map<std::string, std::weak_ptr<NamedSegment>> live;
  std::unordered_map<std::string, Hub*> hubs;  // by folder; mapped for the process's lifetime
  std::mutex space;                            // threads of this process taking the folder's flock
};

Registry& Reg() {
  static Registry* registry = new Registry;  // outlives every static destructor
  return *registry;
}

// Serialises the name space: between threads by a mutex, between processes by a flock.
class SpaceLock {
 public:
  explicit SpaceLock(const std::string& folder) : guard_(Reg().space) {
    fd_ = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~SpaceLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  std::unique_lock<std::mutex> guard_;
  int fd_ = -1;
};

std::optional<std::string> NamedFolder() {
  std::string folder;
  try {
    folder = StateRoot() + "/named";
  } catch (const std::exception&) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno();
    return std::nullopt;
  }
  return folder;
}

uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// A file name for an object name: letters, digits, '_' and '-' as they are, other bytes as %XX;
// long names keep a prefix and a hash (the header's copy of the name tells them apart).
std::string FileNameFor(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "o_";
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.size() > 200) {
    uint64_t h = Fnv1a(name);
    out.resize(120);
    out += '~';
    for (int i = 60; i >= 0; i -= 4) out += hex[(h >> i) & 15];
  }
  return out;
}

Hub* HubFor(const std::string& folder) {
  {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().hubs.find(folder);
    if (it != Reg().hubs.end()) return it->second;
  }
  int fd = open((folder + "/.hub").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || (st.st_size < static_cast<off_t>(kSegmentHeaderSize) &&
                              ftruncate(fd, static_cast<off_t>(kSegmentHeaderSize)) != 0)) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, kSegmentHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  Hub* hub = static_cast<Hub*>(p);
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().hubs.emplace(folder, hub);
  return hub;
}

std::shared_ptr<NamedSegment> LiveSegment(const std::string& key) {
  std::lock_guard<std::mutex> g(Reg().lock);
  auto it = Reg().live.find(key);
  return it == Reg().live.end() ? nullptr : it->second.lock();
}

bool KindMatches(NamedSegment& segment, NamedKind kind) {
  if (segment.header().kind == static_cast<uint32_t>(kind)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

// Maps the header of a file that a living object holds and checks it against the name.
SegmentHeader* MapExisting(int fd, std::string_view name) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kSegmentHeaderSize)) return nullptr;
  void* p = mmap(nullptr, kSegmentHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* h = static_cast<SegmentHeader*>(p);
  bool valid = h->magic == kMagic && h->nameLength == name.size() &&
               memcmp(h->name, name.data(), name.size()) == 0 &&
               h->dataSize <= static_cast<uint64_t>(st.st_size) - kSegmentHeaderSize;
  if (!valid) {
    munmap(p, kSegmentHeaderSize);
    return nullptr;
  }
  return h;
}

std::shared_ptr<NamedSegment> Register(const std::string& key, const std::string& path, int fd, SegmentHeader* header,
                                       Hub* hub) {
  auto segment = std::make_shared<NamedSegment>(key, path, fd, header, hub);
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().live[key] = segment;
  return segment;
}

void Discard(int fd, SegmentHeader* header, const std::string* unlinkPath) {
  if (header) munmap(header, kSegmentHeaderSize);
  if (unlinkPath) unlink(unlinkPath->c_str());
  close(fd);
}

}  // namespace

std::optional<std::string> NormalizeObjectName(std::string_view name) {
  for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
    if (name.size() >= prefix.size() && strncasecmp(name.data(), prefix.data(), prefix.size()) == 0) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if (name.find('\\') != std::string_view::npos) {
    SetLastError(ERROR_BAD_PATHNAME);
    return std::nullopt;
  }
  if (name.size() > kMaxObjectName) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  return std::string(name);
}

NamedSegment::~NamedSegment() {
  std::string folder = path_.substr(0, path_.rfind('/'));
  SpaceLock lock(folder);
  {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().live.find(key_);
    if (it != Reg().live.end() && it->second.expired()) Reg().live.erase(it);
  }
  munmap(header_, kSegmentHeaderSize);
  // The exclusive lock succeeds only when no other process holds the object.
  if (lock.ok() && flock(fd_, LOCK_EX | LOCK_NB) == 0) unlink(path_.c_str());
  close(fd_);
}

std::optional<NamedResult> CreateNamed(std::string_view rawName, NamedKind kind, uint64_t dataSize, uint32_t protect,
                                       const std::function<bool(SegmentHeader&)>& init) {
  auto name = NormalizeObjectName(rawName);
  if (!name) return std::nullopt;
  auto folder = NamedFolder();
  if (!folder) return std::nullopt;
  std::string key = *folder + '\n' + *name;
  // Declared before the lock: should this be the last reference, the segment's destructor
  // takes the lock itself.
  std::shared_ptr<NamedSegment> live;
  SpaceLock lock(*folder);
  if (!lock.ok()) {
    SetLastErrorFromErrno();
    return std::nullopt;
  }
  if ((live = LiveSegment(key))) {
    if (!KindMatches(*live, kind)) return std::nullopt;
    return NamedResult{live, true};
  }
  Hub* hub = HubFor(*folder);
  std::string path = *folder + "/" + FileNameFor(*name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || !hub) {
    SetLastErrorFromErrno();
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another process holds the object.
    flock(fd, LOCK_SH);
    SegmentHeader* header = MapExisting(fd, *name);
    if (!header) {
      Discard(fd, nullptr, nullptr);
      SetLastError(ERROR_INVALID_HANDLE);
      return std::nullopt;
    }
    if (header->kind != static_cast<uint32_t>(kind)) {
      Discard(fd, header, nullptr);
      SetLastError(ERROR_INVALID_HANDLE);
      return std::nullopt;
    }
    return NamedResult{Register(key, path, fd, header, hub), true};
  }
  // No holder is left: whatever the file holds is stale, start afresh.
  off_t total = static_cast<off_t>(kSegmentHeaderSize + dataSize);
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, total) != 0) {
    SetLastErrorFromErrno();
    Discard(fd, nullptr, &path);
    return std::nullopt;
  }
  if (dataSize > 0) {
    int rc = posix_fallocate(fd, static_cast<off_t>(kSegmentHeaderSize), static_cast<off_t>(dataSize));
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
      SetLastError(rc == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin32(rc));
      Discard(fd, nullptr, &path);
      return std::nullopt;
    }
  }
  void* p = mmap(nullptr, kSegmentHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    SetLastErrorFromErrno();
    Discard(fd, nullptr, &path);
    return std::nullopt;
  }
  auto* header = static_cast<SegmentHeader*>(p);
  header->kind = static_cast<uint32_t>(kind);
  header->dataSize = dataSize;
  header->protect = protect;
  header->nameLength = static_cast<uint32_t>(name->size());
  memcpy(header->name, name->data(), name->size());
  if (!init(*header)) {
    Discard(fd, header, &path);
    return std::nullopt;
  }
  header->magic = kMagic;
  flock(fd, LOCK_SH);
  return NamedResult{Register(key, path, fd, header, hub), false};
}

std::shared_ptr<NamedSegment> OpenNamed(std::string_view rawName, NamedKind kind) {
  auto name = NormalizeObjectName(rawName);
  if (!name) return nullptr;
  auto folder = NamedFolder();
  if (!folder) return nullptr;
  std::string key = *folder + '\n' + *name;
  std::shared_ptr<NamedSegment> live;  // before the lock, as in CreateNamed
  SpaceLock lock(*folder);
  if (!lock.ok()) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  if ((live = LiveSegment(key))) return KindMatches(*live, kind) ? live : nullptr;
  std::string path = *folder + "/" + FileNameFor(*name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWin32(errno));
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Left behind by processes that died holding it.
    Discard(fd, nullptr, &path);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  flock(fd, LOCK_SH);
  SegmentHeader* header = MapExisting(fd, *name);
  Hub* hub = HubFor(*folder);
  if (!header || !hub || header->kind != static_cast<uint32_t>(kind)) {
    Discard(fd, header, nullptr);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return Register(key, path, fd, header, hub);
}

void ForEachRootHub(void (*fn)(Hub*)) {
  std::vector<Hub*> hubs;
  {
    std::lock_guard<std::mutex> g(Reg().lock);
    for (auto& [folder, hub] : Reg().hubs) hubs.push_back(hub);
  }
  for (Hub* hub : hubs) fn(hub);
}

}  // namespace pel::win32
