/*
 * Thin layer over the vessel storage library that creates values, opens named elements and
 * transfers bytes. The open functions go through one helper, which wraps the name in a temporary
 * library value and reports successful opens to an optional observer. That observer is
 * process-wide state, set without any locking. Transfers use the stream's current position, so
 * seeks and earlier transfers decide where the next one lands.
 */
#include "values.h"

#include <cstring>

namespace docconv {

int32_t Val_CreateBytes(uint32_t bytes, void** holder) { return VesselCreateValue(1, VESSEL_BIN, bytes, holder); }

int32_t Val_CreateWideString(uint32_t units, char16_t** holder) {
  void* v = nullptr;
  // The library fills a local pointer that starts as null, and the holder is overwritten with it
  // even when the call fails.
  int32_t r = VesselCreateValue(1, VESSEL_STR, units, &v);
  *holder = static_cast<char16_t*>(v);
  return r;
}

int32_t Val_Resize(void** holder, uint32_t count) {
  void* fresh = nullptr;
  // The new pointer goes to a local first, so a failure cannot overwrite the caller's only
  // reference to the old value.
  int32_t r = VesselResizeValue(*holder, 1, count, &fresh);
  if (r >= 0) *holder = fresh;
  return r;
}

// A failure is not reported here: the holder then still has the old value at its old size, so use
// this only where that is acceptable.
void Val_ResizeNoResult(void** holder, uint32_t count) { Val_Resize(holder, count); }

int32_t Val_Free(void* value) { return VesselFreeValue(value); }

namespace {

using Open = int32_t (*)(VesselHandle, uint32_t, const void*, VesselHandle*);

OpenObserver g_observer = nullptr;
void* g_observerContext = nullptr;

int32_t OpenNamed(Open open, VesselHandle parent, uint32_t mode, const char16_t* name, VesselHandle* out) {
  *out = VESSEL_NONE;
  void* value = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VEI, 0, &value); r < 0) return r;
  auto* e = static_cast<VesselElementName*>(value);
  e->kind = 1;
  // A null name copies nothing, and a longer name is cut after 31 units without an error.
  for (size_t i = 0; name && name[i] && i < 31; ++i) e->name[i] = name[i];
  int32_t r = open(parent, mode, value, out);
  VesselFreeValue(value);
  // The observer hears only of opens that worked, and receives the caller's full name, not the cut
  // copy.
  if (r >= 0 && g_observer) g_observer(g_observerContext, parent, name, mode);
  return r;
}

}  // namespace

// A new observer replaces the former one; null switches the reports off.
void SetOpenObserver(OpenObserver observer, void* context) {
  g_observer = observer;
  g_observerContext = context;
}

// This and the following open functions differ only in the mode word and in whether a storage or a
// stream is opened.
int32_t Stg_OpenStorageMode0(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStorage, p, 0x10000, n, out);
}
int32_t Stg_OpenStorageMode1(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStorage, p, 0x10001, n, out);
}
int32_t Stg_OpenStorageMode3(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStorage, p, 0x10003, n, out);
}
int32_t Stg_OpenStorageMode4(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStorage, p, 0x10004, n, out);
}
int32_t Stg_OpenStreamMode0(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStream, p, 0x10000, n, out);
}
int32_t Stg_OpenStreamMode1(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStream, p, 0x10001, n, out);
}
int32_t Stg_OpenStreamMode3(VesselHandle p, const char16_t* n, VesselHandle* out) {
  return OpenNamed(VesselOpenStream, p, 0x10003, n, out);
}

int32_t Stg_ReleaseStorage(VesselHandle storage) { return VesselReleaseStorage(storage); }
int32_t Stg_ReleaseStream(VesselHandle stream) { return VesselReleaseStream(stream); }

int32_t Stg_GetStorageInterface(VesselHandle storage, IStorage** out) { return VesselStorageInterface(storage, 0, out); }

int32_t Stg_Seek(VesselHandle stream, uint32_t origin, int32_t offset) {
  uint32_t from = origin == 0 ? VESSEL_SEEK_SET : origin == 0x2000 ? VESSEL_SEEK_END : VESSEL_SEEK_CUR;
  int32_t r = VesselSeek(stream, from, offset, nullptr);
  // Positive success codes are folded to 0.
  return r < 0 ? r : 0;
}

int32_t Stg_Read(VesselHandle stream, void* buffer, uint32_t count) {
  uint32_t got = 0;
  int32_t r = VesselRead(stream, VESSEL_AT_CURRENT, buffer, count, 0, &got);
  if (r < 0) return r;
  // The library can succeed with a short count, so the count is compared as well as the result.
  return got == count ? 0 : STG_E_READFAULT;
}

int32_t Stg_Write(VesselHandle stream, const void* data, uint32_t count) {
  uint32_t put = 0;
  int32_t r = VesselWrite(stream, VESSEL_AT_CURRENT, data, count, 0, &put);
  if (r < 0) return r;
  return put == count ? 0 : STG_E_WRITEFAULT;
}

int32_t Stg_QueryInfo(VesselHandle element, uint32_t* size) {
  *size = 0;
  void* key = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VII, 0, &key); r < 0) return r;
  *static_cast<uint32_t*>(key) = VESSEL_KEY_ELEMENT;
  void* info = nullptr;
  int32_t r = VesselQueryInfo(element, 0x10000, key, &info, 0);
  // The size is the four bytes at offset 88 of the returned block, copied in host byte order. On
  // failure `*size` keeps the 0 set at the start.
  if (r >= 0) std::memcpy(size, static_cast<char*>(info) + 88, 4);
  VesselFreeValue(info);
  VesselFreeValue(key);
  return r;
}

}  // namespace docconv
