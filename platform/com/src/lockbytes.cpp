// A growable in-memory ILockBytes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "com/com.h"

namespace {

class MemoryLockBytes final : public pel::com::RefCounted<MemoryLockBytes, ILockBytes, IID_ILockBytes> {
 public:
  MemoryLockBytes(const void* data, size_t size)
      : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}
  HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER off, void* pv, ULONG cb, ULONG* read) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pv) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    if (off.QuadPart < bytes_.size()) {
      n = static_cast<ULONG>(std::min<uint64_t>(cb, bytes_.size() - off.QuadPart));
      memcpy(pv, bytes_.data() + off.QuadPart, n);
    }
    if (read) *read = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER off, const void* pv, ULONG cb, ULONG* written) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pv) return STG_E_INVALIDPOINTER;
    if (off.QuadPart + cb > (1ull << 40)) return STG_E_MEDIUMFULL;
    try {
      if (off.QuadPart + cb > bytes_.size()) bytes_.resize(static_cast<size_t>(off.QuadPart + cb));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    memcpy(bytes_.data() + off.QuadPart, pv, cb);
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cb.QuadPart > (1ull << 40)) return STG_E_MEDIUMFULL;
    try {
      bytes_.resize(static_cast<size_t>(cb.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!st) return STG_E_INVALIDPOINTER;
    memset(st, 0, sizeof *st);
    st->type = STGTY_LOCKBYTES;
    st->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

namespace pel::com {

HRESULT CreateMemoryLockBytes(const void* data, size_t size, ILockBytes** out) {
  if (!out) return E_POINTER;
  try {
    *out = new MemoryLockBytes(data, data ? size : 0);
  } catch (const std::bad_alloc&) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace pel::com
