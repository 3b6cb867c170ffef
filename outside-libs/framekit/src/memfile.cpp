// The memory file.
#include "framekit/memfile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace framekit {

// Reads and writes a byte vector at one shared position, which Seek may place beyond the end.
UINT MemoryFile::Read(void* buffer, UINT count) {
  if (!buffer || pos_ >= bytes_.size()) return 0;
  size_t n = std::min<size_t>(count, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return static_cast<UINT>(n);
}

void MemoryFile::Write(const void* buffer, UINT count) {
  if (!count) return;
  if (!buffer) AfxThrowFileException(CFileException::generic);
  // Growing zero-fills any gap: with 4 bytes held and position 6, writing 2 gives 8 bytes, of
  // which 4 and 5 are zero.
  if (bytes_.size() < pos_ + count) bytes_.resize(pos_ + count);
  std::memcpy(bytes_.data() + pos_, buffer, count);
  pos_ += count;
}

ULONGLONG MemoryFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(pos_) : static_cast<LONGLONG>(bytes_.size());
  // From position 10, an offset of -10 reaches the start and -11 throws, leaving the position
  // unchanged.
  if (from > end || offset < -base || offset > std::numeric_limits<LONGLONG>::max() - base)
    AfxThrowFileException(CFileException::badSeek);
  pos_ = static_cast<size_t>(base + offset);
  return pos_;
}

void MemoryFile::SetLength(ULONGLONG length) {
  bytes_.resize(static_cast<size_t>(length));
  // Shortening pulls the position back to the new end.
  pos_ = std::min(pos_, bytes_.size());
}

}  // namespace framekit
