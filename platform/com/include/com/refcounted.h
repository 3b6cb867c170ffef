// The reference count of an object that answers for several interfaces (its own QueryInterface
// picks the pointer): one count behind every interface's AddRef and Release, starting at 1 (the
// creator's reference) and deleting the object (Self, the final class) at 0. The one-interface
// form, with its QueryInterface, is RefCounted in com/unknown.h.
#pragma once

#include <atomic>

#include "com/unknown.h"

namespace pel::com {

template <class Self, class... Interfaces>
class MultiRefCounted : public Interfaces... {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete static_cast<Self*>(this);
    return n;
  }

 protected:
  ~MultiRefCounted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace pel::com
