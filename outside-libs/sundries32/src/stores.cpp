// Stores of fixed-size units, kept in memory per handle. The content sits apart from the
// handle's block so that a store's growth never moves the block its owner may hold.
#include "sundries32/stores.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Stores {
  std::mutex lock;
  std::map<DWORD, std::vector<unsigned char>> content;
};

Stores& All() {
  static Stores s;
  return s;
}

// The content of a live handle with its unit size, created on first use.
std::vector<unsigned char>* Find(Stores& s, DWORD handle, DWORD* unit) {
  *unit = SunHandleSize(handle);
  if (*unit == 0) return nullptr;
  return &s.content[handle];
}

}  // namespace

DWORD SunStoreRead(DWORD handle, DWORD offset, DWORD n, void* buf) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  auto* v = Find(s, handle, &unit);
  if (!v || (n && !buf)) return 0;
  size_t count = v->size() / unit;
  if (offset >= count) return 0;
  size_t take = std::min<size_t>(n, count - offset);
  std::memcpy(buf, v->data() + size_t(offset) * unit, take * unit);
  return DWORD(take);
}

DWORD SunStoreInsert(DWORD handle, DWORD offset, DWORD n, const void* buf) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  auto* v = Find(s, handle, &unit);
  if (!v || n == 0 || !buf) return 0;
  size_t count = v->size() / unit;
  if (offset > count) return 0;
  const auto* p = static_cast<const unsigned char*>(buf);
  try {
    v->insert(v->begin() + ptrdiff_t(size_t(offset) * unit), p, p + size_t(n) * unit);
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  return n;
}

DWORD SunStoreOverwrite(DWORD handle, DWORD offset, DWORD n, const void* buf) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  auto* v = Find(s, handle, &unit);
  if (!v || n == 0 || !buf) return 0;
  size_t count = v->size() / unit;
  if (offset > count || n > count - offset) return 0;
  std::memcpy(v->data() + size_t(offset) * unit, buf, size_t(n) * unit);
  return n;
}

DWORD SunStoreDelete(DWORD handle, DWORD offset, DWORD n) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  auto* v = Find(s, handle, &unit);
  if (!v) return 0;
  size_t count = v->size() / unit;
  if (offset >= count) return 0;
  size_t take = std::min<size_t>(n, count - offset);
  auto at = v->begin() + ptrdiff_t(size_t(offset) * unit);
  v->erase(at, at + ptrdiff_t(take * unit));
  return DWORD(take);
}

int SunStoreEmpty(DWORD handle) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  auto* v = Find(s, handle, &unit);
  if (!v) return 0;
  std::vector<unsigned char>().swap(*v);
  return 1;
}

DWORD SunStoreCount(DWORD handle) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  DWORD unit;
  auto* v = Find(s, handle, &unit);
  return v ? DWORD(v->size() / unit) : 0;
}

void SunStoreDrop(DWORD handle) {
  Stores& s = All();
  std::lock_guard<std::mutex> hold(s.lock);
  s.content.erase(handle);
}
