#include "win32/globalmem.h"
#include "win32/owned.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT flags = 0;
  UINT locks = 0;
};

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, Block> byHandle;
  std::unordered_map<uintptr_t, uintptr_t> handleOf;  // address -> handle
  // Moveable handles: odd values below any address malloc gives, so they never meet one.
  uintptr_t nextMoveable = 0x10001;
};

Table& T() {
  static Table* t = new Table;  // outlives every static destructor that frees a block
  return *t;
}

uintptr_t Key(HGLOBAL h) { return reinterpret_cast<uintptr_t>(h); }
HGLOBAL Handle(uintptr_t k) { return reinterpret_cast<HGLOBAL>(k); }

// Null with ERROR_NOT_ENOUGH_MEMORY when there is none (or the size is absurd).
void* Allocate(SIZE_T bytes) {
  // One byte at least, so that every block has an address of its own.
  void* data = bytes > (SIZE_T(1) << 40) ? nullptr : std::malloc(bytes ? bytes : 1);
  if (!data) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return data;
}

Block* Find(Table& t, HGLOBAL mem) {
  auto it = t.byHandle.find(Key(mem));
  if (it == t.byHandle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  void* data = Allocate(bytes);
  if (!data) return nullptr;
  if (flags & GMEM_ZEROINIT) std::memset(data, 0, bytes ? bytes : 1);
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t key = reinterpret_cast<uintptr_t>(data);
  if (flags & GMEM_MOVEABLE) {
    key = t.nextMoveable;
    t.nextMoveable += 2;
  }
  t.byHandle[key] = Block{data, bytes, flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_SHARE), 0};
  t.handleOf[reinterpret_cast<uintptr_t>(data)] = key;
  return Handle(key);
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, mem);
  if (!b) return mem;
  t.handleOf.erase(reinterpret_cast<uintptr_t>(b->data));
  std::free(b->data);
  t.byHandle.erase(Key(mem));
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL mem) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, mem);
  if (!b) return nullptr;
  if ((b->flags & GMEM_MOVEABLE) && b->locks < 0xFF) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, mem);
  if (!b) return FALSE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, mem);
  return b ? b->size : 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, mem);
  if (!b) return nullptr;
  if (flags & GMEM_MODIFY) {
    b->flags = (b->flags & ~UINT(GMEM_DISCARDABLE)) | (flags & GMEM_DISCARDABLE);
    return mem;
  }
  void* data = Allocate(bytes);
  if (!data) return nullptr;
  std::memcpy(data, b->data, bytes < b->size ? bytes : b->size);
  if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
  Block moved = *b;
  t.handleOf.erase(reinterpret_cast<uintptr_t>(b->data));
  std::free(b->data);
  moved.data = data;
  moved.size = bytes;
  uintptr_t key = Key(mem);
  if (!(moved.flags & GMEM_MOVEABLE)) {
    t.byHandle.erase(key);
    key = reinterpret_cast<uintptr_t>(data);
  }
  t.byHandle[key] = moved;
  t.handleOf[reinterpret_cast<uintptr_t>(data)] = key;
  return Handle(key);
}

HGLOBAL GlobalHandle(LPCVOID address) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.handleOf.find(reinterpret_cast<uintptr_t>(address));
  if (it == t.handleOf.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return Handle(it->second);
}

UINT GlobalFlags(HGLOBAL mem) {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, mem);
  if (!b) return GMEM_INVALID_HANDLE;
  return (b->flags & GMEM_DISCARDABLE) | b->locks;
}

size_t pel::win32::GlobalBlockCount() {
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.byHandle.size();
}
