// What every converter of the library shares: the out-of-memory flag, the helper object, the
// two extra storage helpers, and the in-memory view of a source stream with the text sink the
// text converters write to.
#pragma once

#include <cstdint>
#include <string>

#include "values.h"
#include "vessel/vessel.h"

namespace slideconv {

// The figure document model of the library (figmodel's handle), made at library start; 0
// where no library start ran.
extern uint32_t g_figureModel;

// 1 after a value or object could not be created during the current call, else 0.
extern int32_t g_outOfMemory;

class CConvHelper {
 public:
  int32_t CreateBytes(void** value, uint32_t size);
  int32_t ResizeBytes(void** value, uint32_t size);
  void FreeValue(void* value);
  void ZeroFill(void* buffer, uint32_t count);
  void CopyBytes(void* destination, const void* source, uint32_t count);
  // A NUL-terminated ANSI (CP932) string into `buffer`, terminator included; false when it
  // does not fit or does not convert.
  bool ToWide(const char* ansi, char16_t* buffer, int capacity);
};

// The one helper of the library: the one the library start made (g_libraryHelper), or a plain
// instance where no library start ran (the tests of the core).
CConvHelper* LibraryHelper();
extern CConvHelper* g_libraryHelper;

// Open with the mode word 0x10002 (the figure-document output); the handle stays VESSEL_NONE
// unless the open worked.
int32_t Stg_OpenStorageMode2(VesselHandle parent, const char16_t* name, VesselHandle* out);
int32_t Stg_OpenStreamMode2(VesselHandle parent, const char16_t* name, VesselHandle* out);

// Streams larger than this are refused: no presentation stream comes near it.
constexpr uint32_t kMaxStreamBytes = 0x10000000u;

// Opens the named stream of `source` and reads it whole into `bytes`.
int32_t LoadStream(VesselHandle source, const char* ansiName, std::string* bytes);

// A source stream in memory, read through the seek and read calls the readers were written
// for; every read is checked against the end, so nothing the file says can read outside it.
class MemStream {
 public:
  explicit MemStream(const std::string& bytes)
      : p_(reinterpret_cast<const uint8_t*>(bytes.data())), n_(bytes.size()) {}
  MemStream(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint64_t size() const { return n_; }
  uint64_t tell() const { return pos_; }
  // Absolute positions past the end are allowed (a later read fails), as in a stream.
  int32_t SeekTo(uint64_t position);
  int32_t Skip(uint64_t count) { return SeekTo(pos_ + count); }
  // Fewer bytes than asked: STG_E_READFAULT, and the position stays.
  int32_t Read(void* buffer, uint64_t count);
  int32_t ReadAt(uint64_t position, void* buffer, uint64_t count);
  const uint8_t* data() const { return p_; }

 private:
  const uint8_t* p_;
  uint64_t n_;
  uint64_t pos_ = 0;
};

// Where the text converters put their bytes, in the order produced.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual int32_t Write(const void* data, uint32_t count) = 0;
};

// Appends to a vessel element with Stg_Write.
class StreamSink : public TextSink {
 public:
  explicit StreamSink(VesselHandle destination) : destination_(destination) {}
  int32_t Write(const void* data, uint32_t count) override;

 private:
  VesselHandle destination_;
};

// Keeps the bytes (tests and the fuzz targets).
class StringSink : public TextSink {
 public:
  int32_t Write(const void* data, uint32_t count) override {
    text.append(static_cast<const char*>(data), count);
    return 0;
  }
  std::string text;
};

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace slideconv
