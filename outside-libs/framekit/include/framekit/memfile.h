// framekit's memory file: a file over bytes in memory, read from where it was given or grown by
// writing, so an archive can load from or store to a block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framekit/framekit.h"
#include "mfc/file.h"

namespace framekit {

class FRAMEKIT_API MemoryFile : public CFile {
 public:
  MemoryFile() = default;
  // A copy of the bytes, positioned at the start.
  explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  // A position before the start throws a bad-seek file exception; past the end is allowed
  // (reads there give 0, a write fills the gap with zeros).
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return pos_; }
  ULONGLONG GetLength() const override { return bytes_.size(); }
  void SetLength(ULONGLONG length) override;
  void Flush() override {}
  void Close() override {}
  void Abort() override {}

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace framekit
