// The unique-id map family: the POP3 state file of the ids already received.
#include "locks.h"
#include "wrappers.h"

using mailface::ApiLock;
using mailface::Guard;

namespace {
CIMMailUniqueID* Map(void* handle) {
  return handle && KRW_IsKindObject(handle) == kObjMailUniqueID ? static_cast<CIMMailUniqueID*>(handle) : nullptr;
}

CString Text(const char* s) { return s ? CString(s) : CString(); }

// An entry from the caller is used only when it is one of the map's own lines.
POSITION Known(const CIMMailUniqueID& map, intptr_t value) {
  if (!value) return nullptr;
  const CStringList& lines = map.GetLines();
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    POSITION here = pos;
    lines.GetNext(pos);
    if (reinterpret_cast<intptr_t>(here) == value) return here;
  }
  return nullptr;
}
}  // namespace

extern "C" {
int MU_Open(void* handle, const char* path, const char* server, const char* user) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  return map ? map->Open(Text(path), Text(server), Text(user)) : 0;
}

int MU_Read(void* handle) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  return map ? map->Read() : 0;
}

int MU_Write(void* handle) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  return map ? map->Write() : 0;
}

intptr_t MU_Lookup(void* handle, const char* id) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  return map && id ? reinterpret_cast<intptr_t>(map->Lookup(id)) : 0;
}

intptr_t MU_Add(void* handle, const char* id, int time) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  if (!map || !id || time == -1) return 0;
  return reinterpret_cast<intptr_t>(map->Add(id, time));
}

int MU_RemoveAt(void* handle, const char* id) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  return map && id ? map->RemoveAt(id) : 0;
}

int MU_GetAt(void* handle, intptr_t entry, char** outId, int* outLength, int* outTime) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  if (!map || !outId || !outLength || !outTime) return 0;
  POSITION pos = Known(*map, entry);
  if (!pos) return 0;
  CString id;
  int time = 0;
  BOOL got = map->GetAt(pos, id, time);
  if (got != 1) return got;
  *outTime = time;
  return KRW_CopyString(outId, outLength, &id);
}

intptr_t MU_MapGetStartPosition(void* handle) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  return map ? reinterpret_cast<intptr_t>(map->MapGetStartPosition()) : 0;
}

int MU_MapGetNextAssoc(void* handle, intptr_t* position, char** outId, int* outLength, int* outTime) {
  Guard api(ApiLock());
  CIMMailUniqueID* map = Map(handle);
  if (!map || !position || !*position || !outId || !outLength || !outTime) return 0;
  POSITION pos = reinterpret_cast<POSITION>(*position);
  CString id;
  int time = 0;
  map->MapGetNextAssoc(pos, id, time);
  *position = reinterpret_cast<intptr_t>(pos);
  *outTime = time;
  return KRW_CopyString(outId, outLength, &id);
}
}  // extern "C"
