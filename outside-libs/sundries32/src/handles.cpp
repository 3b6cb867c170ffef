// Memory handles: small numbers from one table per process, so that they fit the 32-bit fields
// of the callers' records; a released number is never handed out again.
#include <cstdlib>
#include <map>
#include <mutex>

#include "sundries32/sundries32.h"
#include "sundries32/stores.h"

namespace {

struct Table {
  std::mutex lock;
  std::map<DWORD, void*> blocks;
  std::map<DWORD, DWORD> sizes;
  DWORD next = 1;
};

Table& Handles() {
  static Table table;
  return table;
}

}  // namespace

DWORD SunHandleAlloc(DWORD /*flags*/, DWORD bytes) {
  void* block = std::calloc(1, bytes ? bytes : 1);
  if (!block) return 0;
  Table& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.next == 0) {  // the numbers ran out
    std::free(block);
    return 0;
  }
  DWORD h = t.next++;
  t.blocks[h] = block;
  t.sizes[h] = bytes ? bytes : 1;
  return h;
}

int SunHandleFree(DWORD handle) {
  {
    Table& t = Handles();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.blocks.find(handle);
    if (it == t.blocks.end()) return 0;
    std::free(it->second);
    t.blocks.erase(it);
    t.sizes.erase(handle);
  }
  SunStoreDrop(handle);
  return 1;
}

DWORD SunHandleSize(DWORD handle) {
  Table& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.sizes.find(handle);
  return it == t.sizes.end() ? 0 : it->second;
}

void* SunHandleBlock(DWORD handle) {
  Table& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.blocks.find(handle);
  return it == t.blocks.end() ? nullptr : it->second;
}
