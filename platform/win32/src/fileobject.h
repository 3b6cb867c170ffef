// The kernel object behind file handles and run-time library descriptors.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "share.h"
#include "win32/handles.h"

namespace pel::win32::detail {

class FileObject : public KernelObject {
 public:
  FileObject() : KernelObject(ObjectType::File) {}
  ~FileObject() override;

  int fd = -1;
  bool ownsFd = true;
  bool canRead = false;
  bool canWrite = false;
  bool canWriteAttributes = false;
  bool isDirectory = false;
  bool isRegular = false;
  ShareClaim claim;
  std::string deleteOnClose;  // Linux path removed when the object dies

  // Byte ranges this handle has locked (start, length, exclusive); Windows refuses overlaps.
  struct LockedRange {
    uint64_t start;
    uint64_t length;
  };
  std::mutex rangeLock;
  std::vector<LockedRange> ranges;

  // Terminal output: text is CP932, the terminal wants UTF-8; a lead byte at the end of one
  // write waits for its trail byte.
  bool terminal = false;
  std::mutex terminalLock;
  std::string terminalPending;
};

struct OpenRequest {
  std::string linuxPath;
  bool read = false;
  bool write = false;
  bool append = false;  // every write goes to the end
  bool deleteAccess = false;
  bool writeAttributes = false;
  unsigned share = 0;      // kShare* bits
  DWORD disposition = 0;   // CREATE_NEW ... TRUNCATE_EXISTING
  bool readOnlyNew = false;
  bool allowDirectory = false;
};

// Opens or creates the file with Windows' rules for dispositions, read-only files and share
// modes. On success *existed tells whether the file was there before.
DWORD OpenFileObject(const OpenRequest& request, std::shared_ptr<FileObject>* out, bool* existed);
// The same for a path in the system's form, mapped into request->linuxPath (the Win32 error of
// the mapping when it fails). A file that must exist is opened at the path as written first:
// the look that finds a name in another case is made only when that names nothing.
DWORD OpenFileObjectAt(const char* systemPath, OpenRequest* request, std::shared_ptr<FileObject>* out,
                       bool* existed);

// Writes all bytes (terminal output converted to UTF-8); returns false with errno set.
bool WriteAll(FileObject& file, const char* data, size_t size, size_t* written);
// Writes all bytes at offset, leaving the file position where it is; false with errno set
// (ENOSPC when the device takes no more), *written telling how many went.
bool WriteAllAt(int fd, const char* data, size_t size, int64_t offset, size_t* written);
// Writes all bytes to a descriptor with no object (standard output and error of the run-time
// library); terminal text as above.
bool WriteAllToDescriptor(int fd, const char* data, size_t size, size_t* written);

}  // namespace pel::win32::detail
