#include "win32/handles.h"

#include <mutex>
#include <unordered_map>

#include "win32/errors.h"
#include "win32/lasterror.h"

namespace pel::win32 {
namespace {

constexpr uintptr_t kFirstHandle = 4;
constexpr uintptr_t kHandleLimit = uintptr_t{1} << 30;

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = kFirstHandle;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives every static destructor
  return *table;
}

}  // namespace

void SetInvalidHandleError() { SetLastError(ERROR_INVALID_HANDLE); }

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.objects.size() >= kHandleLimit / 4 - 2) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
  // Values are not reused until the counter wraps, so a stale handle rarely names a new object.
  for (;;) {
    uintptr_t value = t.next;
    t.next += 4;
    if (t.next >= kHandleLimit) t.next = kFirstHandle;
    if (t.objects.emplace(value, object).second) return reinterpret_cast<HANDLE>(value);
  }
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    object = std::move(it->second);
    t.objects.erase(it);
  }
  return object;
}

size_t HandleCount() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.size();
}

}  // namespace pel::win32

BOOL CloseHandle(HANDLE handle) {
  // The object dies outside the table's lock when this was its last reference.
  return pel::win32::RemoveHandle(handle) ? TRUE : FALSE;
}
