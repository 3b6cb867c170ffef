// Owning types for the layer's handles. An owner releases what it holds exactly once: when it
// goes, when it is reset, or when another owner is moved onto it. release() hands the value out
// without closing it. Owners cannot be copied, so two of them never close one handle.
#pragma once

#include <utility>

#include "win32/file.h"
#include "win32/globalmem.h"
#include "win32/handles.h"
#include "win32/library.h"
#include "win32/mapping.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/types.h"

namespace pel::win32 {

// Traits: `Value`, `Valid(v)` (whether v names something to release) and `Close(v)`; and
// `kCounted = true` where each value handed out is one reference of a counted object (a
// library loaded twice gives the same handle twice), so that an owner given the value it holds
// still lets one reference go.
template <class Traits>
class Owned {
 public:
  using Value = typename Traits::Value;

  Owned() noexcept = default;
  explicit Owned(Value value) noexcept : value_(value) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : value_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Value get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return Traits::Valid(value_); }

  // The value, no longer owned; the owner is left empty.
  Value release() noexcept {
    Value value = value_;
    value_ = Value{};
    return value;
  }
  // Closes what is held (unless it is `value` itself and not counted) and takes `value`.
  void reset(Value value = Value{}) noexcept {
    Value old = value_;
    value_ = value;
    if ((kCounted || old != value) && Traits::Valid(old)) Traits::Close(old);
  }
  // Closes what is held and lends the slot to a function that writes a new value into it
  // (RegOpenKeyExA(root, path, 0, KEY_READ, key.put())).
  Value* put() noexcept {
    reset();
    return &value_;
  }

 private:
  static constexpr bool Counted() {
    if constexpr (requires { Traits::kCounted; }) return Traits::kCounted;
    return false;
  }
  static constexpr bool kCounted = Counted();
  Value value_{};
};

struct KernelHandleTraits {
  using Value = HANDLE;
  // CreateFileA fails with INVALID_HANDLE_VALUE, most other creators with null.
  static bool Valid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using Value = HANDLE;
  static bool Valid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) noexcept { ::FindClose(h); }
};

struct RegistryKeyTraits {
  using Value = HKEY;
  // Closing a predefined key does nothing, so an owner may hold one.
  static bool Valid(HKEY k) noexcept { return k != nullptr; }
  static void Close(HKEY k) noexcept { ::RegCloseKey(k); }
};

struct MappedViewTraits {
  using Value = void*;
  static bool Valid(void* base) noexcept { return base != nullptr; }
  static void Close(void* base) noexcept { ::UnmapViewOfFile(base); }
};

struct LibraryTraits {
  using Value = HMODULE;
  static constexpr bool kCounted = true;  // each LoadLibraryA is one load
  static bool Valid(HMODULE m) noexcept { return m != nullptr; }
  static void Close(HMODULE m) noexcept { ::FreeLibrary(m); }
};

struct GlobalTraits {
  using Value = HGLOBAL;
  static bool Valid(HGLOBAL h) noexcept { return h != nullptr; }
  static void Close(HGLOBAL h) noexcept { ::GlobalFree(h); }
};

// A kernel object: file, event, mutex, semaphore, process, thread, mapping.
using UniqueHandle = Owned<KernelHandleTraits>;
// A FindFirstFileA search.
using UniqueFind = Owned<FindHandleTraits>;
// An open registry key.
using UniqueKey = Owned<RegistryKeyTraits>;
// A view of MapViewOfFile, by its base address.
using UniqueView = Owned<MappedViewTraits>;
// One load of a library (LoadLibraryA); two loads of one library are two owners.
using UniqueLibrary = Owned<LibraryTraits>;
// A block of GlobalAlloc. Handing it to the clipboard (SetClipboardData) passes it on: release().
using UniqueGlobal = Owned<GlobalTraits>;

// The process and thread handles CreateProcessA fills in, closed together.
struct ProcessHandles {
  ProcessHandles() noexcept = default;
  explicit ProcessHandles(const PROCESS_INFORMATION& info) noexcept : process(info.hProcess), thread(info.hThread) {}
  UniqueHandle process, thread;
};

// A block locked for as long as the guard lives (GlobalLock ... GlobalUnlock). Empty, and
// nothing to unlock, when the lock failed.
class GlobalLockGuard {
 public:
  GlobalLockGuard() noexcept = default;
  explicit GlobalLockGuard(HGLOBAL mem) noexcept : mem_(mem), data_(mem ? ::GlobalLock(mem) : nullptr) {}
  ~GlobalLockGuard() { reset(); }
  GlobalLockGuard(GlobalLockGuard&& other) noexcept
      : mem_(std::exchange(other.mem_, nullptr)), data_(std::exchange(other.data_, nullptr)) {}
  GlobalLockGuard& operator=(GlobalLockGuard&& other) noexcept {
    if (this != &other) {
      reset();
      mem_ = std::exchange(other.mem_, nullptr);
      data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

  void* get() const noexcept { return data_; }
  template <class T>
  T* as() const noexcept {
    return static_cast<T*>(data_);
  }
  SIZE_T size() const noexcept { return data_ ? ::GlobalSize(mem_) : 0; }
  explicit operator bool() const noexcept { return data_ != nullptr; }
  // Unlocks now.
  void reset() noexcept {
    if (data_) ::GlobalUnlock(mem_);
    mem_ = nullptr;
    data_ = nullptr;
  }

 private:
  HGLOBAL mem_ = nullptr;
  void* data_ = nullptr;
};

// Live views, library loads (of `module`, or of all), and global blocks of this process (for
// tests).
size_t MappedViewCount();
size_t LibraryLoadCount(HMODULE module = nullptr);
size_t GlobalBlockCount();

}  // namespace pel::win32

namespace pel::registry {
// Number of open key handles of this process (for tests; kernel handles: HandleCount).
size_t OpenKeyCount();
}  // namespace pel::registry
