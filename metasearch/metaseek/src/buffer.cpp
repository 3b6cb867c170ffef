// The data buffer of received blocks and report lines.
#include <cstdarg>

#include "metaseek.h"

namespace metaseek {

// Each call adds a block with a read position of its own; empty data adds none.
void CDataBuffer::Append(const char* data, size_t n) {
  if (!data || n == 0) return;
  blocks_.push_back(Block{std::string(data, n), 0});
}

void CDataBuffer::AppendFormat(const char* format, ...) {
  char work[4096];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the full text needs, so a 5000 byte text is cut to the 4095 bytes
  // that fit.
  int n = std::vsnprintf(work, sizeof work, format, args);
  va_end(args);
  if (n < 0) return;
  Append(work, std::min(size_t(n), sizeof work - 1));
}

void CDataBuffer::Write(std::FILE* stream) const {
  if (!stream) return;
  for (const Block& b : blocks_) std::fwrite(b.bytes.data(), 1, b.bytes.size(), stream);
}

int CDataBuffer::ReadByte() {
  while (current_ < blocks_.size()) {
    Block& b = blocks_[current_];
    // Without the cast a byte of 0xFF could come out as -1, the end mark.
    if (b.read < b.bytes.size()) return static_cast<unsigned char>(b.bytes[b.read++]);
    ++current_;
  }
  return -1;
}

// CR and LF each end a line, so "a\r\n" gives "a" and then an empty line. At false, line holds
// what followed the last line end.
bool CDataBuffer::ReadLine(std::string& line) {
  line.clear();
  for (int c = ReadByte(); c >= 0; c = ReadByte()) {
    if (c == '\r' || c == '\n') return true;
    line.push_back(char(c));
  }
  return false;
}

bool CDataBuffer::Empty() const {
  for (const Block& b : blocks_)
    if (!b.bytes.empty()) return false;
  return true;
}

std::string CDataBuffer::Whole() const {
  std::string all;
  for (const Block& b : blocks_) all += b.bytes;
  return all;
}

void CDataBuffer::Rewind() {
  for (Block& b : blocks_) b.read = 0;
  current_ = 0;
}

}  // namespace metaseek
