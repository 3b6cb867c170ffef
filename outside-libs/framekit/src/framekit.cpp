// framekit's services: memory, exceptions, archives and names.
#include "framekit/framekit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "win32/codepage.h"

namespace framekit {

// Gives zeroed memory, turns failures into exceptions and reads a storage stream through a buffer.
// The integer readers go through Bytes, which calls Fill whenever the buffer is used up; Skip
// moves the stream itself once the buffered bytes are spent. The end of the stream is remembered,
// so later refills throw without reading again.
void* Allocate(size_t bytes) {
  void* p = std::calloc(1, bytes ? bytes : 1);
  if (!p) throw Exception(Exception::kMemory, 0);
  return p;
}

void Release(void* block) { std::free(block); }

Application::Application(const char* name) : name_(name) {}
Application::~Application() = default;

int32_t Check(int32_t result) {
  if (result < 0) throw Exception(Exception::kStorage, result);
  return result;
}

ArchiveReader::ArchiveReader(VesselHandle stream, size_t bufferBytes)
    : stream_(stream), buffer_(static_cast<uint8_t*>(Allocate(bufferBytes ? bufferBytes : 1))),
      capacity_(bufferBytes ? bufferBytes : 1) {}

ArchiveReader::~ArchiveReader() { Release(buffer_); }

void ArchiveReader::Fill() {
  if (end_) throw Exception(Exception::kEndOfArchive, 0);
  uint32_t got = 0;
  Check(VesselRead(stream_, VESSEL_AT_CURRENT, buffer_, uint32_t(capacity_), 0, &got));
  if (got == 0) {
    end_ = true;
    throw Exception(Exception::kEndOfArchive, 0);
  }
  length_ = got;
  pos_ = 0;
}

// A null `out` discards the bytes. If the stream ends partway, the bytes already copied stay in
// `out` and count as consumed.
void ArchiveReader::Bytes(void* out, size_t n) {
  auto* o = static_cast<uint8_t*>(out);
  while (n) {
    if (pos_ == length_) Fill();
    size_t k = std::min(n, length_ - pos_);
    if (o) std::memcpy(o, buffer_ + pos_, k), o += k;
    pos_ += k;
    consumed_ += k;
    n -= k;
  }
}

void ArchiveReader::Skip(uint64_t n) {
  size_t inBuffer = size_t(std::min<uint64_t>(n, length_ - pos_));
  pos_ += inBuffer;
  consumed_ += inBuffer;
  n -= inBuffer;
  // The buffer is now used up, so the stream's own position equals the reader's and seeking from
  // it is exact. With 96 bytes buffered, skipping 200 takes 96 here and seeks over 104.
  if (!n) return;
  // Past the buffer: seek, and check that the stream holds that much.
  int64_t here = 0, size = 0;
  Check(VesselSeek(stream_, VESSEL_SEEK_CUR, 0, &here));
  Check(VesselSeek(stream_, VESSEL_SEEK_END, 0, &size));
  if (n > uint64_t(size - here)) {
    end_ = true;
    throw Exception(Exception::kEndOfArchive, 0);
  }
  Check(VesselSeek(stream_, VESSEL_SEEK_SET, here + int64_t(n), nullptr));
  consumed_ += n;
}

uint8_t ArchiveReader::U8() {
  uint8_t b = 0;
  Bytes(&b, 1);
  return b;
}

uint16_t ArchiveReader::U16() {
  uint8_t b[2];
  Bytes(b, 2);
  return uint16_t(b[0] | b[1] << 8);
}

uint32_t ArchiveReader::U32() {
  uint8_t b[4];
  Bytes(b, 4);
  // Each byte is widened before shifting, since a top byte of 0x80 or more would not fit a signed
  // int after << 24.
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::u16string WideName(std::string_view bytes) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(bytes);
  if (!wide) throw Exception(Exception::kFormat, 0);
  return *wide;
}

}  // namespace framekit
