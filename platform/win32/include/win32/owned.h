// Owning types for the layer's handles. An owner releases what it holds exactly once: when it
// goes, when it is reset, or when another owner is moved onto it. release() hands the value out
// without closing it. Owners cannot be copied, so two of them never close one handle.
#pragma once

#include <utility>

#include "win32/file.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/types.h"

namespace pel::win32 {

// Traits: `Value`, `Valid(v)` (whether v names something to release) and `Close(v)`.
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
  // Closes what is held (unless it is `value` itself) and takes `value`.
  void reset(Value value = Value{}) noexcept {
    Value old = value_;
    value_ = value;
    if (old != value && Traits::Valid(old)) Traits::Close(old);
  }
  // Closes what is held and lends the slot to a function that writes a new value into it
  // (RegOpenKeyExA(root, path, 0, KEY_READ, key.put())).
  Value* put() noexcept {
    reset();
    return &value_;
  }

 private:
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

// A kernel object: file, event, mutex, semaphore, process, thread, mapping.
using UniqueHandle = Owned<KernelHandleTraits>;
// A FindFirstFileA search.
using UniqueFind = Owned<FindHandleTraits>;
// An open registry key.
using UniqueKey = Owned<RegistryKeyTraits>;

}  // namespace pel::win32

namespace pel::registry {
// Number of open key handles of this process (for tests; kernel handles: HandleCount).
size_t OpenKeyCount();
}  // namespace pel::registry
