// The objects behind vessel's handles.

#include <algorithm>

#include "internal.h"

namespace vessel {

// Implements the objects that handles refer to: files, compound storages and streams, which own
// their system handles or COM references and release them when the last shared pointer goes. A
// stream reads either from a sub-stream or from a whole file, and the sub-stream wins when both
// are set. Detection reads the head of a file once, caches the answer and may keep the bytes,
// which the first whole read through a stream then takes over. Sizes and reads report failure as
// -1.
Handles& Handles::Get() {
  static auto* handles = new Handles;  // used by static destructors of clients
  return *handles;
}

// Runs when the last owner lets go, so a stream still reading a temporary file delays its deletion
// past the closing of the file's handle.
FileObject::~FileObject() {
  file.reset();  // closed before the file can go
  if (removeWhenClosed && !path.empty()) DeleteFileA(path.c_str());
}

int64_t FileObject::ReadAt(int64_t offset, void* buffer, size_t count) const {
  return pel::win32::ReadAt(file.get(), offset, buffer, count);
}

int64_t FileObject::Size() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file.get(), &size) ? size.QuadPart : -1;
}

std::string FileObject::Prefix(size_t limit, bool* complete) const {
  if (!complete && limit <= 4096) {
    // A short head needs no size: the read stops at the end.
    std::string bytes(limit, '\0');
    int64_t n = ReadAt(0, bytes.data(), bytes.size());
    bytes.resize(size_t(std::max<int64_t>(n, 0)));
    return bytes;
  }
  int64_t size = Size();
  // A failed size of -1 clamps to 0, which keeps the cast to size_t from becoming a huge
  // allocation.
  std::string bytes(size_t(std::clamp<int64_t>(size, 0, int64_t(limit))), '\0');
  int64_t n = ReadAt(0, bytes.data(), bytes.size());
  bytes.resize(size_t(std::max<int64_t>(n, 0)));
  // A file of exactly `limit` bytes counts as complete; a read that falls short of the size does
  // not.
  if (complete) *complete = int64_t(bytes.size()) >= size;
  return bytes;
}

const Detection& FileObject::Detect() {
  if (!detection) {
    bool complete = false;
    std::string prefix = Prefix(kDetectBytes, &complete);
    detection = DetectContent(prefix, complete, path);
    // Only the compound kind needs a second look, by path, to fill in its document record.
    if (detection->kind == FormatKind::kCompound) NameCompound(path, &*detection);
    // Text is read whole right after its detection: the same bytes save a second read.
    if (complete && !writable && detection->encoding != Encoding::kBinary &&
        detection->kind != FormatKind::kCompound)
      whole = std::move(prefix);
  }
  return *detection;
}

StorageObject::~StorageObject() {
  if (storage) storage->Release();
}

StreamObject::~StreamObject() {
  if (sub) sub->Release();
}

int64_t StreamObject::RawSize() const {
  if (sub) {
    STATSTG st{};
    // STATFLAG_NONAME spares the name string that the caller would otherwise have to free.
    if (FAILED(sub->Stat(&st, STATFLAG_NONAME))) return -1;
    return int64_t(st.cbSize.QuadPart);
  }
  return file ? file->Size() : -1;
}

int64_t StreamObject::RawReadAt(int64_t offset, void* buffer, size_t count) const {
  if (file && !sub) return file->ReadAt(offset, buffer, count);
  if (!sub || offset < 0) return -1;
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  // Moves the sub-stream's own seek pointer; `position` is not touched.
  if (FAILED(sub->Seek(to, STREAM_SEEK_SET, nullptr))) return -1;
  ULONG n = 0;
  // ULONG is 32 bits, so the count is capped and a larger request comes back short.
  if (FAILED(sub->Read(buffer, ULONG(std::min<size_t>(count, 0x7FFFFFFF)), &n))) return -1;
  return n;
}

std::optional<std::string> StreamObject::RawContent() const {
  int64_t size = RawSize();
  if (size < 0 || size > kMaxInMemory) return std::nullopt;
  // The kept bytes are given out once and dropped either way. If detection kept 500 bytes and the
  // file now has 600, they are discarded and the file is read again.
  if (file && !sub && file->whole) {
    std::string kept = std::move(*file->whole);
    file->whole.reset();
    if (int64_t(kept.size()) == size) return kept;
  }
  std::string bytes(size_t(size), '\0');
  int64_t n = RawReadAt(0, bytes.data(), bytes.size());
  if (n < 0) return std::nullopt;
  // Trims the buffer when the read returned fewer bytes than the size promised.
  bytes.resize(size_t(n));
  return bytes;
}


std::shared_ptr<FileObject> FileOf(VesselHandle handle) {
  if (auto f = Handles::Get().Find<FileObject>(handle)) return f;
  // The result can still be null: a sub-stream need not have a file.
  if (auto s = Handles::Get().Find<StreamObject>(handle)) return s->file;
  return nullptr;
}

int32_t OpenFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return STG_E_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return VESSEL_E_UNREADABLE;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return STG_E_INVALIDNAME;
    default:
      return STG_E_UNKNOWN;
  }
}

}  // namespace vessel
