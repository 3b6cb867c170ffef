// The name space of named objects: one file per object in the folder "named" of the state
// root, whose first page holds the object's state (and a mapping's bytes follow it).
//
// Lifetime across processes rests on flock: every process that holds an object keeps a shared
// lock on its file, and the kernel drops the locks of a process that dies. Under the name
// space's lock (an exclusive flock on "named/.lock"), a file whose exclusive lock can be taken
// has no holder left: a create starts it afresh, an open treats it as absent, and the last
// holder removes it when it lets go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "wait.h"

namespace pel::win32 {

enum class NamedKind : uint32_t { Event = 1, Mutex = 2, Semaphore = 3, Mapping = 4 };

inline constexpr size_t kSegmentHeaderSize = 4096;
inline constexpr size_t kMaxObjectName = 260;

struct SegmentHeader {
  uint32_t magic;
  uint32_t kind;
  uint64_t dataSize;  // bytes of a mapping, which start at kSegmentHeaderSize
  uint32_t protect;   // a mapping's PAGE_ value
  uint32_t nameLength;
  char name[kMaxObjectName + 4];
  alignas(64) unsigned char body[1024];  // the object's state
};
static_assert(sizeof(SegmentHeader) <= kSegmentHeaderSize);

class NamedSegment {
 public:
  NamedSegment(std::string key, std::string path, int fd, SegmentHeader* header, Hub* hub)
      : key_(std::move(key)), path_(std::move(path)), fd_(fd), header_(header), hub_(hub) {}
  ~NamedSegment();
  NamedSegment(const NamedSegment&) = delete;
  NamedSegment& operator=(const NamedSegment&) = delete;

  SegmentHeader& header() { return *header_; }
  template <class T>
  T* body() {
    return reinterpret_cast<T*>(header_->body);
  }
  int fd() const { return fd_; }
  Hub* hub() const { return hub_; }

 private:
  std::string key_;
  std::string path_;
  int fd_;
  SegmentHeader* header_;
  Hub* hub_;
};

struct NamedResult {
  std::shared_ptr<NamedSegment> segment;
  bool existed = false;
};

// Creates the object, or opens it when it lives (existed). `init` fills the header's body of a
// new object (the header's other fields are set) and may refuse (last error set). Fails with
// the last error set: ERROR_INVALID_HANDLE when another kind holds the name, ERROR_BAD_PATHNAME
// or ERROR_FILENAME_EXCED_RANGE for a bad name.
std::optional<NamedResult> CreateNamed(std::string_view name, NamedKind kind, uint64_t dataSize, uint32_t protect,
                                       const std::function<bool(SegmentHeader&)>& init);

// Opens a living object; ERROR_FILE_NOT_FOUND when there is none.
std::shared_ptr<NamedSegment> OpenNamed(std::string_view name, NamedKind kind);

// Folds "Global\" and "Local\" away and checks the rest; nullopt with the last error set.
std::optional<std::string> NormalizeObjectName(std::string_view name);

}  // namespace pel::win32
