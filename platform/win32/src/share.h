// Windows share modes between handles and processes.
//
// Every regular file or folder that a handle holds open with read, write or delete access has a
// region of 16 bytes in its device's lock file in the state root's "share" folder, at 16 times
// its inode number (a file whose inode number is too large for that has a lock file of its own,
// named by device and inode, at offset 0). Each handle keeps open-file-description locks on its
// region through a description of the lock file that no other handle of its process on that
// file uses (handles on other files share it; one a released handle left open is used again):
// bytes 0-2 say "holds read / write / delete access", bytes 3-5 "does not share
// read / write / delete". The kernel drops them when the handle lets go, also when its process
// dies, so a crashed holder never blocks anyone. A claim is recorded first and checked after,
// so that of two made at once the later check sees the other. Byte 8 is a guard that deletes
// and renames take, and claims that must see the name still naming the file, or that met
// another claim, so that their look and their claim are one step.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "win32/types.h"

namespace pel::win32::detail {

// The same values as FILE_SHARE_READ/WRITE/DELETE.
enum ShareBit : unsigned { kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

class ShareClaim {
 public:
  ShareClaim() = default;
  ~ShareClaim() { Release(); }
  ShareClaim(ShareClaim&& other) noexcept;
  ShareClaim& operator=(ShareClaim&& other) noexcept;
  ShareClaim(const ShareClaim&) = delete;
  ShareClaim& operator=(const ShareClaim&) = delete;

  void Release();

 private:
  friend DWORD ClaimShare(const struct stat&, const std::string&, unsigned, unsigned, ShareClaim*);
  int fd_ = -1;
  off_t base_ = 0;
  bool own_ = false;
  unsigned forks_ = 0;  // the forks before the claim: a child only closes what it inherited
  std::string path_;
};

// Records that a new handle on the file holds `access` (ShareBits) and shares `share`; fails
// with ERROR_SHARING_VIOLATION when an existing handle conflicts. An access of 0 claims nothing.
// kClaimStale: `linuxPath` no longer names the file (it was deleted or replaced after the
// caller opened it and before the claim), so the caller opens again.
constexpr DWORD kClaimStale = 0xFFFFFFFEu;
DWORD ClaimShare(const struct stat& file, const std::string& linuxPath, unsigned access, unsigned share,
                 ShareClaim* claim);

// Holds the guards of the files at some paths while a delete or rename runs, so that no handle
// can open them in between. Guards are taken in device/inode order, so two renames never wait
// on each other.
class DeleteGuard {
 public:
  struct Entry {
    bool exists = false;  // lstat succeeded
    int error = 0;        // errno of lstat otherwise
    struct stat st {};
  };

  DeleteGuard() = default;
  ~DeleteGuard() { Release(); }
  DeleteGuard(const DeleteGuard&) = delete;
  DeleteGuard& operator=(const DeleteGuard&) = delete;

  // Looks up each path (lstat) and guards the regular files and folders among them.
  // ERROR_SHARING_VIOLATION when a handle holds one of them without delete sharing.
  DWORD Acquire(const std::vector<std::string>& linuxPaths, std::vector<Entry>* entries);
  void Release();

 private:
  struct Held {
    int fd;
    off_t base;
    bool own;
    std::string path;
  };
  std::vector<Held> held_;
};

}  // namespace pel::win32::detail
