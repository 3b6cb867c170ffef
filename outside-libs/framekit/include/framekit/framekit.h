// framekit: allocation, exceptions and archives for the engines that read the maker's compound
// documents. Failures travel as framekit::Exception; callers turn its kind into their status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vessel/vessel.h"
#include "win32/types.h"

#define FRAMEKIT_API PEL_EXPORT

namespace framekit {

class FRAMEKIT_API Exception {
 public:
  enum Kind { kMemory = 1, kEndOfArchive = 2, kStorage = 3, kFormat = 4 };
  Exception(Kind kind, int32_t code) : kind_(kind), code_(code) {}
  Kind kind() const { return kind_; }
  // kStorage: the storage library's failure code.
  int32_t code() const { return code_; }
  // Disposal of an exception caught by pointer, as the framework's callers do.
  void Delete() const {}

 private:
  Kind kind_;
  int32_t code_;
};

// Zero-filled memory; throws kMemory. Release of null does nothing.
FRAMEKIT_API void* Allocate(size_t bytes);
FRAMEKIT_API void Release(void* block);
// Throws the exception of a failed storage call (a negative result), else returns it.
FRAMEKIT_API int32_t Check(int32_t result);

// Reads little-endian values from a storage stream (a vessel stream handle, not owned), from
// its current position, through a small buffer. Reading past the end throws kEndOfArchive; a
// failed read throws kStorage with the code.
class FRAMEKIT_API ArchiveReader {
 public:
  explicit ArchiveReader(VesselHandle stream, size_t bufferBytes = 4096);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  void Bytes(void* out, size_t n);
  // Skips n bytes; past the end throws kEndOfArchive.
  void Skip(uint64_t n);
  // Bytes consumed so far.
  uint64_t offset() const { return consumed_; }

 private:
  void Fill();
  VesselHandle stream_;
  uint8_t* buffer_;
  size_t capacity_, length_ = 0, pos_ = 0;
  uint64_t consumed_ = 0;
  bool end_ = false;
};

// A byte string (Shift-JIS) as a UTF-16 storage element name; a name that does not convert
// throws kFormat.
FRAMEKIT_API std::u16string WideName(std::string_view bytes);

// The application object of a library or program built on the framework: one per module,
// constructed when the module loads and destroyed when it unloads. It keeps only its name
// (null for none).
class FRAMEKIT_API Application {
 public:
  explicit Application(const char* name);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  const char* name() const { return name_; }

 private:
  const char* name_;
};

}  // namespace framekit
