// vessel's objects behind the handles, and the helpers its parts share.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "detect.h"
#include "vessel/vessel.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace vessel {

struct FileObject {
  ~FileObject();
  pel::win32::UniqueHandle file;
  std::string path;  // the system's form, CP932
  bool writable = false;
  std::u16string password;  // set by the reader that opened it
  std::optional<Detection> detection;  // filled by the first detection
  bool removeWhenClosed = false;       // a temporary file made for the object's users
  // The bytes the detection read when they were the whole file, kept for the first whole read.
  std::optional<std::string> whole;

  // Reads at an offset; the bytes read, or -1.
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) const;
  int64_t Size() const;
  // The first `limit` bytes; *complete tells whether they are the whole file.
  std::string Prefix(size_t limit, bool* complete = nullptr) const;
  const Detection& Detect();
};

struct StorageObject {
  ~StorageObject();
  IStorage* storage = nullptr;
  bool writable = false;  // elements below it may be created and written
  bool root = false;      // the root of a compound file vessel created or opened by path
  std::map<uint32_t, std::string> properties;  // of a read-only storage (kept in memory)
};

struct StreamObject {
  ~StreamObject();
  std::shared_ptr<FileObject> file;  // a stream over a whole file
  IStream* sub = nullptr;            // or a sub-stream of a compound storage
  std::shared_ptr<StreamObject> copySource;  // a bound stream: copies this into `file`
  int64_t position = 0;
  Encoding encoding = Encoding::kAscii;  // of the raw bytes, for "Auto"
  bool isText = false;                   // the file's format is plain text
  std::optional<std::string> converted;  // Shift-JIS text once a conversion is attached
  std::map<uint32_t, std::string> properties;  // of a stream that is no element of a writable storage
  std::shared_ptr<StorageObject> holder;  // a sub-stream's storage handle: its properties live there
  std::u16string name;                    // and the sub-stream's name in it
  bool canWrite = false;                  // a sub-stream opened for writing
  uint16_t version = 0;  // a sub-stream's: the state bits of the storage that holds it

  int64_t RawSize() const;
  int64_t RawReadAt(int64_t offset, void* buffer, size_t count) const;
  // The whole raw content, or nullopt when it is unreadable or too large. A file's first whole
  // read takes the bytes its detection kept when the file's size is still theirs.
  std::optional<std::string> RawContent() const;
  int64_t Size() const { return converted ? int64_t(converted->size()) : RawSize(); }
};

// A loaded sub-engine; the library itself stays loaded for the process (see KeptEngine).
struct ModuleObject {
  HMODULE module = nullptr;
  std::string name;
};

// The handle table. Objects are shared, so an object a stream still uses outlives its handle.
class Handles {
 public:
  static Handles& Get();
  template <class T>
  VesselHandle Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    VesselHandle h = next_++;
    if (next_ <= 0) next_ = 1;
    entries_[h] = Entry{std::move(object)};
    return h;
  }
  template <class T>
  std::shared_ptr<T> Find(VesselHandle h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(h);
    if (it == entries_.end()) return nullptr;
    if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second.object)) return *p;
    return nullptr;
  }
  template <class T>
  bool Remove(VesselHandle h) {
    std::shared_ptr<void> keep;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(h);
    if (it == entries_.end() || !std::holds_alternative<std::shared_ptr<T>>(it->second.object)) return false;
    keep = std::get<std::shared_ptr<T>>(it->second.object);
    entries_.erase(it);
    return true;
  }

 private:
  struct Entry {
    std::variant<std::shared_ptr<FileObject>, std::shared_ptr<StreamObject>, std::shared_ptr<StorageObject>,
                 std::shared_ptr<ModuleObject>>
        object;
  };
  std::mutex mutex_;
  std::map<VesselHandle, Entry> entries_;
  VesselHandle next_ = 1;
};

// Values.
void* NewValue(uint32_t type, size_t bytes);  // with one reference; null when out of memory
bool IsValue(const void* value, uint32_t type);
size_t ValueBytes(const void* value);

// The file behind a file or stream handle.
std::shared_ptr<FileObject> FileOf(VesselHandle handle);

// Win32 error of a failed open as vessel's failure code.
int32_t OpenFailure(DWORD error);

// Properties of the elements of a writable compound file, kept in the file itself: the stream
// kPropertyStream of each storage holds the storage's own properties (owner "") and those of
// its streams (owner: the stream's name), as records of u32 key, u32 owner length, the owner
// in UTF-16LE, u32 size and the bytes. STG_E_FILENOTFOUND when the owner has no such key.
extern const char16_t kPropertyStream[];
int32_t LoadProperty(IStorage* storage, std::u16string_view owner, uint32_t key, std::string* out);
int32_t StoreProperty(IStorage* storage, std::u16string_view owner, uint32_t key, std::string_view bytes);
// The title (PIDSI_TITLE) of a summary-information section, from its size field on; nullopt
// when the section is malformed or has no title.
std::optional<std::u16string> SectionTitle(std::string_view section);

// Largest content converted or read whole in memory.
constexpr int64_t kMaxInMemory = int64_t(256) << 20;

}  // namespace vessel
