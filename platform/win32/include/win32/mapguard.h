// A read-only mapping of a file guarded against the file being cut short under it: a touch past
// the new end would raise SIGBUS in the reader; the process's one handler puts a zero page there
// (as a read past the end gives) and marks the mapping cut, so its owner can answer an error or
// go back to reads. Faults outside every guarded mapping go to the handler the process had.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel::win32 {

class GuardedMapping {
 public:
  GuardedMapping() = default;
  GuardedMapping(const GuardedMapping&) = delete;
  GuardedMapping& operator=(const GuardedMapping&) = delete;
  ~GuardedMapping() { Unmap(); }

  // Maps the first `length` bytes of the file read-only (shared or private); false, with nothing
  // mapped, when the handler cannot be installed, every slot is taken or the map fails.
  bool Map(int descriptor, size_t length, bool shared);
  void Unmap();
  const uint8_t* data() const { return base_; }
  size_t length() const { return length_; }
  // Whether a page past the file's end was touched since the mapping was made.
  bool Cut() const;

 private:
  const uint8_t* base_ = nullptr;
  size_t length_ = 0;
  int slot_ = -1;
};

}  // namespace pel::win32
