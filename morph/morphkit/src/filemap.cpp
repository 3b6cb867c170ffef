#include "filemap.h"

#include <sys/stat.h>

namespace morphkit {

bool FileMapping::Map(int descriptor, uint64_t size) {
  Unmap();
  struct stat st;
  if (descriptor < 0 || size == 0 || size > SIZE_MAX || fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) ||
      uint64_t(st.st_size) != size)
    return false;
  return map_.Map(descriptor, size_t(size), false);
}

}  // namespace morphkit
