#include "win32/mapping.h"
#include "win32/owned.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "fileobject.h"
#include "named.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace pel::win32 {
namespace {

constexpr uint64_t kGranularity = 65536;

// The bytes of a mapping: a memfd for an unnamed one, the object's file (after its header page)
// for a named one.
struct MappingStore {
  MappingStore(int f, uint64_t offset, uint64_t bytes, uint32_t prot, std::shared_ptr<NamedSegment> seg)
      : fd(f), dataOffset(offset), size(bytes), protect(prot), segment(std::move(seg)) {}
  ~MappingStore() {
    if (!segment) close(fd);
  }
  int fd;
  uint64_t dataOffset;
  uint64_t size;
  uint32_t protect;
  std::shared_ptr<NamedSegment> segment;
};

class MappingObject : public KernelObject {
 public:
  MappingObject(std::shared_ptr<MappingStore> store, DWORD access)
      : KernelObject(ObjectType::Mapping), store_(std::move(store)), access_(access) {}
  const std::shared_ptr<MappingStore>& store() const { return store_; }
  DWORD access() const { return access_; }

 private:
  std::shared_ptr<MappingStore> store_;
  DWORD access_;  // what the handle may map
};

struct View {
  size_t length;
  std::shared_ptr<MappingStore> store;  // a view keeps its mapping alive
};

struct Views {
  std::mutex lock;
  std::map<uintptr_t, View> byBase;
};

Views& TheViews() {
  static Views* views = new Views;
  return *views;
}

uint32_t BaseProtection(DWORD protect) { return protect & 0xFF; }

bool WritesAllowed(DWORD protect) { return BaseProtection(protect) == PAGE_READWRITE; }

HANDLE InsertMapping(std::shared_ptr<MappingStore> store, DWORD access, bool existed) {
  HANDLE h = InsertHandle(std::make_shared<MappingObject>(std::move(store), access));
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Reserves the bytes up front, so that running out of space fails here and not as a fault.
bool Reserve(int fd, uint64_t offset, uint64_t size, DWORD noSpaceError) {
  int rc = posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(size));
  if (rc == 0 || rc == EOPNOTSUPP || rc == EINVAL) return true;
  SetLastError(rc == ENOSPC ? noSpaceError : ErrnoToWin32(rc));
  return false;
}

// A mapping of an open file: its bytes, the file growing to a larger size when it may be
// written. Only unnamed: the name space holds paging-file mappings.
HANDLE MapFile(HANDLE file, DWORD protect, uint64_t size, LPCSTR name) {
  auto object = LookupHandleAs<detail::FileObject>(file, ObjectType::File);
  if (!object) return nullptr;
  if (name && *name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  bool writable = BaseProtection(protect) == PAGE_READWRITE;
  if (!object->isRegular || !object->canRead || (writable && !object->canWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(object->fd, &st) != 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  uint64_t current = static_cast<uint64_t>(st.st_size);
  if (size == 0) size = current;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > current) {
    if (!writable) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (ftruncate(object->fd, static_cast<off_t>(size)) != 0) {
      SetLastError(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ErrnoToWin32(errno));
      return nullptr;
    }
  }
  int fd = fcntl(object->fd, F_DUPFD_CLOEXEC, 0);  // the mapping outlives the file handle
  if (fd < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  return InsertMapping(std::make_shared<MappingStore>(fd, 0, size, protect, nullptr), FILE_MAP_ALL_ACCESS, false);
}

}  // namespace
}  // namespace pel::win32

size_t pel::win32::MappedViewCount() {
  std::lock_guard<std::mutex> g(TheViews().lock);
  return TheViews().byBase.size();
}

using namespace pel::win32;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
  uint32_t base = BaseProtection(protect);
  uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if ((base != PAGE_READONLY && base != PAGE_READWRITE && base != PAGE_WRITECOPY) || size > (uint64_t{1} << 48)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (file != INVALID_HANDLE_VALUE) return MapFile(file, protect, size, name);
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool commit = (protect & SEC_RESERVE) == 0;
  if (!name || !*name) {
    int fd = memfd_create("pel-mapping", MFD_CLOEXEC);
    if (fd < 0) {
      SetLastErrorFromErrno();
      return nullptr;
    }
    bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!sized) SetLastErrorFromErrno();
    if (!sized || (commit && !Reserve(fd, 0, size, ERROR_NOT_ENOUGH_MEMORY))) {
      close(fd);
      return nullptr;
    }
    return InsertMapping(std::make_shared<MappingStore>(fd, 0, size, protect, nullptr), FILE_MAP_ALL_ACCESS, false);
  }
  auto result = CreateNamed(name, NamedKind::Mapping, size, protect, [&](SegmentHeader&) {
    return true;  // CreateNamed reserves the bytes
  });
  if (!result) return nullptr;
  NamedSegment& s = *result->segment;
  auto store =
      std::make_shared<MappingStore>(s.fd(), kSegmentHeaderSize, s.header().dataSize, s.header().protect, result->segment);
  return InsertMapping(std::move(store), FILE_MAP_ALL_ACCESS, result->existed);
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto segment = OpenNamed(name, NamedKind::Mapping);
  if (!segment) return nullptr;
  uint32_t protect = segment->header().protect;
  if ((desiredAccess & FILE_MAP_WRITE) && !WritesAllowed(protect)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto store = std::make_shared<MappingStore>(segment->fd(), kSegmentHeaderSize, segment->header().dataSize, protect,
                                              segment);
  return InsertMapping(std::move(store), desiredAccess, false);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto object = LookupHandleAs<MappingObject>(mapping, ObjectType::Mapping);
  if (!object) return nullptr;
  const auto& store = object->store();
  uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  if (offset % kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  bool copy = (desiredAccess & FILE_MAP_COPY) && !(desiredAccess & FILE_MAP_WRITE);
  bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
  bool handleMayWrite = (object->access() & FILE_MAP_WRITE) != 0;
  bool handleMayCopy = (object->access() & (FILE_MAP_COPY | FILE_MAP_WRITE)) != 0;
  if ((write && (!WritesAllowed(store->protect) || !handleMayWrite)) || (copy && !handleMayCopy) ||
      offset >= store->size || (bytes != 0 && bytes > store->size - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = bytes ? bytes : static_cast<size_t>(store->size - offset);
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, store->fd,
                 static_cast<off_t>(store->dataOffset + offset));
  if (p == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrnoToWin32(errno));
    return nullptr;
  }
  std::lock_guard<std::mutex> g(TheViews().lock);
  TheViews().byBase[reinterpret_cast<uintptr_t>(p)] = View{length, store};
  return p;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  std::shared_ptr<MappingStore> store;  // released after the lock
  {
    std::lock_guard<std::mutex> g(TheViews().lock);
    auto it = TheViews().byBase.find(reinterpret_cast<uintptr_t>(base));
    if (it == TheViews().byBase.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    munmap(const_cast<void*>(base), it->second.length);
    store = std::move(it->second.store);
    TheViews().byBase.erase(it);
  }
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes) {
  auto address = reinterpret_cast<uintptr_t>(base);
  std::lock_guard<std::mutex> g(TheViews().lock);
  auto it = TheViews().byBase.upper_bound(address);
  if (it == TheViews().byBase.begin()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  --it;
  uintptr_t start = it->first, end = it->first + it->second.length;
  if (address >= end) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = address & ~(page - 1);
  uintptr_t to = bytes == 0 || bytes > end - address ? end : address + bytes;
  if (from < start) from = start;
  if (msync(reinterpret_cast<void*>(from), to - from, MS_ASYNC) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}
