// A read-only mapping of the dictionary file, so that a block is read where it lies, without a
// read into fresh memory. A file cut short under the mapping would raise SIGBUS in a walk: the
// handler puts zero pages in place of the missing ones (the walks bound every step by the sizes
// checked at open, so zeros end a walk) and marks the mapping cut; the dictionary then answers
// with read errors, as reads past the end of the file give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morphkit {

class FileMapping {
 public:
  FileMapping() = default;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping() { Unmap(); }

  // Maps the first `size` bytes of a regular file whose present size is exactly `size`; false,
  // with nothing mapped, otherwise.
  bool Map(int descriptor, uint64_t size);
  void Unmap();
  const uint8_t* data() const { return base_; }
  bool Holds(const void* p) const {
    return base_ && static_cast<const uint8_t*>(p) >= base_ && static_cast<const uint8_t*>(p) < base_ + length_;
  }
  // Whether a page past the file's end was touched since the mapping was made.
  bool Cut() const;

 private:
  const uint8_t* base_ = nullptr;
  size_t length_ = 0;
  int slot_ = -1;
};

}  // namespace morphkit
