// Stores of fixed-size units, kept in memory per handle. The content sits apart from the
// handle's block so that a store's growth never moves the block its owner may hold.
#include "sundries32/stores.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// A store's bytes in one block grown by realloc: a large block is remapped as it grows, not
// copied into fresh pages as a vector's would be (a page's 40-byte cell attributes, tens of MB,
// were touched twice over).
class Bytes {
 public:
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() { std::free(data_); }
  size_t size() const { return size_; }
  unsigned char* data() { return data_; }
  bool Insert(size_t at, const unsigned char* p, size_t n) {
    if (n > SIZE_MAX / 2 - size_) return false;
    if (size_ + n > capacity_) {
      const size_t want = std::max(size_ + n, capacity_ * 2);
      void* grown = std::realloc(data_, want);
      if (!grown) return false;
      data_ = static_cast<unsigned char*>(grown);
      capacity_ = want;
    }
    std::memmove(data_ + at + n, data_ + at, size_ - at);
    std::memcpy(data_ + at, p, n);
    size_ += n;
    return true;
  }
  void Erase(size_t at, size_t n) {
    std::memmove(data_ + at, data_ + at + n, size_ - at - n);
    size_ -= n;
  }
  void Clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

struct Stores {
  std::mutex lock;
  std::map<DWORD, Bytes> content;
};

Stores& All() {
  static Stores s;
  return s;
}

// The content of a live handle with its unit size, created on first use.
Bytes* Find(Stores& s, DWORD handle, DWORD* unit) {
  *unit = SunHandleSize(handle);
  if (*unit == 0) return nullptr;
  return &s.content[handle];
}

// `op(content, unit size, units)` on a live handle's content, under the lock; `fail` for a
// handle that is not live.
template <class R, class Op>
R OnStore(DWORD handle, R fail, Op&& op) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  Bytes* v = Find(s, handle, &unit);
  if (!v) return fail;
  return op(*v, size_t(unit), v->size() / unit);
}

}  // namespace

DWORD SunStoreRead(DWORD handle, DWORD offset, DWORD n, void* buf) {
  return OnStore<DWORD>(handle, 0, [&](Bytes& v, size_t unit, size_t count) -> DWORD {
    if ((n && !buf) || offset >= count) return 0;
    size_t take = std::min<size_t>(n, count - offset);
    std::memcpy(buf, v.data() + size_t(offset) * unit, take * unit);
    return DWORD(take);
  });
}

DWORD SunStoreInsert(DWORD handle, DWORD offset, DWORD n, const void* buf) {
  return OnStore<DWORD>(handle, 0, [&](Bytes& v, size_t unit, size_t count) -> DWORD {
    if (n == 0 || !buf || offset > count) return 0;
    return v.Insert(size_t(offset) * unit, static_cast<const unsigned char*>(buf), size_t(n) * unit) ? n : 0;
  });
}

DWORD SunStoreOverwrite(DWORD handle, DWORD offset, DWORD n, const void* buf) {
  return OnStore<DWORD>(handle, 0, [&](Bytes& v, size_t unit, size_t count) -> DWORD {
    if (n == 0 || !buf || offset > count || n > count - offset) return 0;
    std::memcpy(v.data() + size_t(offset) * unit, buf, size_t(n) * unit);
    return n;
  });
}

DWORD SunStoreDelete(DWORD handle, DWORD offset, DWORD n) {
  return OnStore<DWORD>(handle, 0, [&](Bytes& v, size_t unit, size_t count) -> DWORD {
    if (offset >= count) return 0;
    size_t take = std::min<size_t>(n, count - offset);
    v.Erase(size_t(offset) * unit, take * unit);
    return DWORD(take);
  });
}

int SunStoreEmpty(DWORD handle) {
  return OnStore<int>(handle, 0, [](Bytes& v, size_t, size_t) {
    v.Clear();
    return 1;
  });
}

DWORD SunStoreCount(DWORD handle) {
  return OnStore<DWORD>(handle, 0, [](Bytes&, size_t, size_t count) { return DWORD(count); });
}

void SunStoreDrop(DWORD handle) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  s.content.erase(handle);
}
