// A read-only mapping of the dictionary file, so that a block is read where it lies, without a
// read into fresh memory. A file cut short under the mapping reads zeros past its new end (the
// walks bound every step by the sizes checked at open, so zeros end a walk) and is marked cut;
// the dictionary then answers with read errors, as reads past the end of the file give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/mapguard.h"

namespace morphkit {

class FileMapping {
 public:
  // Maps the first `size` bytes of a regular file whose present size is exactly `size`; false,
  // with nothing mapped, otherwise.
  bool Map(int descriptor, uint64_t size);
  // Maps a whole regular file at the size it has now, given in *size; false, with nothing
  // mapped, otherwise.
  bool MapWhole(int descriptor, uint64_t* size);
  void Unmap() { map_.Unmap(); }
  const uint8_t* data() const { return map_.data(); }
  bool Holds(const void* p) const {
    const auto* q = static_cast<const uint8_t*>(p);
    return map_.data() && q >= map_.data() && q < map_.data() + map_.length();
  }
  // Whether a page past the file's end was touched since the mapping was made.
  bool Cut() const { return map_.Cut(); }

 private:
  pel::win32::GuardedMapping map_;
};

}  // namespace morphkit
