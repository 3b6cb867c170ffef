// Typed values: a header in front of the data, a reference count, and a registry of the
// live ones, so that a stale or foreign pointer is refused instead of freed.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "internal.h"

namespace vessel {
namespace {

// Lives directly in front of the data pointer that callers hold. Its three fields take 12 bytes
// and the alignment pads them to 16, so the data starts a whole sizeof(Header) into the allocation
// and HeaderOf can find it by plain subtraction.
struct alignas(16) Header {
  uint32_t type;
  uint32_t bytes;
  std::atomic<int32_t> refs;
};

std::mutex g_mutex;
std::unordered_set<const void*>& Live() {
  static auto* live = new std::unordered_set<const void*>;  // outlives every static user
  return *live;
}

// Does no check of its own: use it on a pointer already found in Live(), since for a foreign one
// it would read whatever lies in front of it.
Header* HeaderOf(const void* value) {
  return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(value)) - sizeof(Header));
}

// Takes g_mutex, which is not recursive, so code already holding the lock has to look in Live()
// directly, as VesselFreeValue and VesselAddRef do.
bool IsLive(const void* value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return value && Live().count(value) != 0;
}

// The meaning of size depends on the type: slots for a list, UTF-16 units for a string, bytes for
// a binary, and ignored for the rest. A string of 5 units takes (5 + 1) * 2 = 12 bytes, its
// terminator included.
size_t FixedBytes(uint32_t type, uint32_t size, bool* known) {
  *known = true;
  switch (type) {
    case VESSEL_LST:
      return sizeof(VesselList) + size_t(size) * sizeof(void*);
    case VESSEL_VFK:
      return sizeof(ConvFileKind);
    case VESSEL_VII:
      return VESSEL_INFO_BYTES;
    case VESSEL_VFI:
    case VESSEL_VEI:
      return sizeof(VesselElementName);
    case VESSEL_STR:
      return (size_t(size) + 1) * sizeof(char16_t);
    case VESSEL_BIN:
      return size;
    case VESSEL_VCP:
    case VESSEL_VCC:
      return 64;
    default:
      *known = false;
      return 0;
  }
}

}  // namespace

// The memory is zeroed, so list slots start out null. The two spare bytes are not counted in
// h->bytes, and the single reference belongs to the caller.
void* NewValue(uint32_t type, size_t bytes) {
  if (bytes > size_t(kMaxInMemory)) return nullptr;
  void* raw = std::calloc(1, sizeof(Header) + bytes + 2);  // room for a terminator past the data
  if (!raw) return nullptr;
  auto* h = new (raw) Header;
  h->type = type;
  h->bytes = uint32_t(bytes);
  h->refs = 1;
  void* data = static_cast<char*>(raw) + sizeof(Header);
  std::lock_guard<std::mutex> lock(g_mutex);
  Live().insert(data);
  return data;
}

bool IsValue(const void* value, uint32_t type) { return IsLive(value) && HeaderOf(value)->type == type; }

size_t ValueBytes(const void* value) { return IsLive(value) ? HeaderOf(value)->bytes : 0; }

}  // namespace vessel

using namespace vessel;

int32_t VesselCreateValue(int32_t one, uint32_t type, uint32_t size, void** out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  bool known = false;
  size_t bytes = FixedBytes(type, size, &known);
  if (one != 1 || !known) return VESSEL_E_ARGUMENT;
  void* v = NewValue(type, bytes);
  if (!v) return VESSEL_E_MEMORY;
  if (type == VESSEL_LST) static_cast<VesselList*>(v)->count = size;
  *out = v;
  return 0;
}

int32_t VesselFreeValue(void* value) {
  if (!value) return 0;
  Header* h = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Live().count(value)) return VESSEL_E_VALUE;
    h = HeaderOf(value);
    // fetch_sub returns the count before the subtraction: 2 means another holder remains and the
    // value stays registered, 1 means this was the last reference.
    if (h->refs.fetch_sub(1) != 1) return 0;
    Live().erase(value);
  }
  if (h->type == VESSEL_LST) {
    // The list's own slots are read after it left the registry: it is still allocated.
    auto* list = static_cast<VesselList*>(value);
    size_t slots = (h->bytes - sizeof(VesselList)) / sizeof(void*);
    // Callers can write count, so it is capped by the slots the allocation really has.
    size_t n = std::min<size_t>(list->count, slots);
    // The list holds one reference per slot. The lock is already released here because IsLive and
    // the nested call take it again; null or stale slots are skipped.
    for (size_t i = 0; i < n; ++i)
      if (IsLive(VesselListItems(list)[i])) VesselFreeValue(VesselListItems(list)[i]);
  }
  h->~Header();
  std::free(h);
  return 0;
}

int32_t VesselAddRef(void* value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!value || !Live().count(value)) return VESSEL_E_VALUE;
  HeaderOf(value)->refs.fetch_add(1);
  return 0;
}

int32_t VesselResizeValue(void* value, int32_t one, uint32_t size, void** out) {
  if (!out || one != 1) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  if (!IsLive(value)) return VESSEL_E_VALUE;
  uint32_t type = HeaderOf(value)->type;
  bool known = false;
  size_t bytes = FixedBytes(type, size, &known);
  void* fresh = NewValue(type, bytes);
  if (!fresh) return VESSEL_E_MEMORY;
  std::memcpy(fresh, value, std::min<size_t>(bytes, HeaderOf(value)->bytes));
  if (type == VESSEL_LST) {
    // Freeing the old list below releases every element once: the copied ones are kept.
    auto* old = static_cast<VesselList*>(value);
    auto* list = static_cast<VesselList*>(fresh);
    size_t oldSlots = (HeaderOf(value)->bytes - sizeof(VesselList)) / sizeof(void*);
    // Growing does not raise the count: a list of 2 resized to 5 slots still counts 2, and resized
    // to 1 it counts 1.
    list->count = uint32_t(std::min<size_t>(std::min<size_t>(old->count, oldSlots), size));
    for (size_t i = 0; i < list->count; ++i)
      if (IsLive(VesselListItems(list)[i])) VesselAddRef(VesselListItems(list)[i]);
  }
  // Drops just the caller's reference, so other holders keep the old value with its old size. The
  // failure returns above leave the caller's reference untouched.
  VesselFreeValue(value);
  *out = fresh;
  return 0;
}

uint32_t VesselValueType(const void* value, uint32_t* size) {
  if (!IsLive(value)) {
    if (size) *size = 0;
    return 0;
  }
  if (size) *size = HeaderOf(value)->bytes;
  return HeaderOf(value)->type;
}
