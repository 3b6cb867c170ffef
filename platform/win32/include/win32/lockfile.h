// Files that gate and lock: a small file opened by a path mapped once and held shared or
// exclusive with the kernel's advisory lock (let go when its holder ends, however it ends), read
// and written in place, synced by data, its first page mapped; a file placed with its content
// already in it (never replacing one there) and the drafts that killed placers left; a new
// temporary file; and the same lock, sync and read on a descriptor another part of the layer
// opened (the close of its streams is in win32/filesystem.h).
//
// Every change asks the fault hook first (win32/faulthook.h), as the rest of the file layer does.
// Failures return the errno (0 for success), for callers that tell a busy lock from a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/filesystem.h"

namespace pel::win32::fs {

enum class LockMode { Shared, Exclusive };

class LockFile {
 public:
  LockFile() = default;
  // The file at `path`, a link at its end never followed; made (0644 before the umask) when
  // `create` and not there. nullopt with the last error set and errno as the open left it.
  static std::optional<LockFile> Open(const MappedPath& path, bool create);
  LockFile(LockFile&& other) noexcept { *this = static_cast<LockFile&&>(other); }
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  // Which file was opened: the open file keeps it whatever its name comes to name later.
  FileIdentity Identity() const { return id_; }
  // The lock taken, waiting for it when `wait` (an interrupted wait goes on); 0, EWOULDBLOCK
  // when another holds it and `wait` is false, else the errno.
  int Lock(LockMode mode, bool wait = true);
  void Unlock();
  // Up to `count` bytes at `offset`: the number read, or -1 with errno set.
  long ReadAt(void* buffer, size_t count, uint64_t offset) const;
  // All of `data` at `offset`; 0, else the errno (ENOSPC for a short write).
  int WriteAt(const void* data, size_t count, uint64_t offset);
  // The data and the size on disk (the file's times are left to the kernel); 0, else the errno.
  int SyncData();
  // The file's first `bytes` mapped for reading, kept until the file is closed (one mapping:
  // later calls give the first); null when it cannot be mapped.
  const char* MapHead(size_t bytes);
  void Close();

 private:
  int fd_ = -1;
  FileIdentity id_;
  void* map_ = nullptr;
  size_t mapped_ = 0;
  MappedPath path_;  // named in fault traces
};

// The same lock on a descriptor opened elsewhere in the layer (CreatePrivateDescriptor's).
int LockDescriptor(int descriptor, LockMode mode, bool wait = true);
// Starts writing the file's changed pages to disk without waiting (a hint, so that a sync later
// finds less to do; nothing is numbered by the fault hook, since nothing is promised).
void StartWriteBack(int descriptor);
// One read of an open descriptor, at its position or at `offset` (which it leaves alone), an
// interrupted call made again: what one call gives (short at the end of the file, with no second
// call to find the end), or -1 with errno set.
long ReadOnce(int descriptor, void* buffer, size_t count);
long ReadOnceAt(int descriptor, void* buffer, size_t count, uint64_t offset);
// Syncs the data and size of an open descriptor (the fault hook asked first unless the caller
// asked it already); a file system that cannot sync has nothing to do. 0, else the errno.
int SyncDescriptorData(int descriptor, bool askFaultHook = true);

// A new file at `at` holding `content`, placed whole: written under the draft "<name>.<process
// id>" beside it, linked at `at` (never replacing what is there) and the draft removed. A file
// that appears at the name is never one that its placer's end left empty. 0, EEXIST when a file
// is there already, else the errno.
int PlaceNewFile(const MappedPath& at, std::string_view content);
// Removes the drafts of `at` that placers killed part way left (those of a process that is
// gone): nothing else ever would.
void RemoveDeadDrafts(const MappedPath& at);

// A new empty file of one's own (made exclusively, 0600) in the temporary folder (TMPDIR, else
// "/tmp"), named `stem` and six characters that make the name unique: its path in the system's
// form, and `mapped` (if given) the same path mapped, for its removal once opened. nullopt with
// the last error set.
std::optional<std::string> MakeTemporaryFile(std::string_view stem, MappedPath* mapped = nullptr);

}  // namespace pel::win32::fs
