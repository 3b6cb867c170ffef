// The object table and the memory table, and the conversions between library objects and
// registered caller memory.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "locks.h"
#include "mailface/mailface.h"
#include "mailwire/containers.h"

namespace mailface {
// Function-local: the locks exist from the first export called during static start-up to the
// library's static end.
std::recursive_mutex& ApiLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::recursive_mutex& ObjectTableLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::recursive_mutex& MemoryTableLock() {
  static std::recursive_mutex lock;
  return lock;
}
}  // namespace mailface

using mailface::ApiLock;
using mailface::Guard;
using mailface::MemoryTableLock;
using mailface::ObjectTableLock;

namespace {
CMapPtrToPtr* g_objects = nullptr;
CMapPtrToPtr* g_memory = nullptr;
bool g_startFailed = false;

constexpr int kSlot = static_cast<int>(sizeof(void*));

const char* const kObjectNames[] = {"_Obj_Start",      "_Obj_None",          "_Obj_Etc",
                                    "_Obj_CMailText",  "_Obj_CDialUpTerminal", "_Obj_CPop3",
                                    "_Obj_CSmtp",      "_Obj_CMailBox",      "_Obj_CMailUniqueID"};
const char* const kMemNames[] = {"_Mem_Start",         "_Mem_None",  "_Mem_Etc",      "_Mem_String",
                                 "_Mem_StringArrayAZ", "_Mem_StringArray", "_Mem_StringArrayEx",
                                 "_Mem_Int",           "_Mem_IntArray",    "_Mem_Ptr",   "_Mem_PtrArray"};

KrwMemInfo* FindBlock(void* block) {
  if (!g_memory || !block) return nullptr;
  Guard table(MemoryTableLock());
  void* info = nullptr;
  return g_memory->Lookup(block, info) ? static_cast<KrwMemInfo*>(info) : nullptr;
}

// Every block carries one hidden zero byte past its counted bytes, so that a counted result
// handed back where a terminated text is expected still ends.
void* Allocate(int kind, int count, int size) {
  if (!g_memory || count < 0 || size < 0) return nullptr;
  size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
  Guard table(MemoryTableLock());
  void* block = std::calloc(bytes + 1, 1);
  if (!block) return nullptr;
  auto* info = static_cast<KrwMemInfo*>(std::calloc(1, sizeof(KrwMemInfo)));
  if (!info) {
    std::free(block);
    return nullptr;
  }
  *info = {kind, count, size};
  g_memory->SetAt(block, info);
  return block;
}

void Unregister(void* block, KrwMemInfo* info) {
  Guard table(MemoryTableLock());
  g_memory->RemoveKey(block);
  std::free(info);
  std::free(block);
}

char* StringAZ(const CString& s) {
  int n = s.GetLength();
  auto* block = static_cast<char*>(Allocate(kMemString, n + 1, 1));
  if (block && n) std::memcpy(block, static_cast<LPCSTR>(s), static_cast<size_t>(n));
  return block;
}

char* StringCounted(const CString& s) {
  int n = s.GetLength();
  auto* block = static_cast<char*>(Allocate(kMemString, n, 1));
  if (block && n) std::memcpy(block, static_cast<LPCSTR>(s), static_cast<size_t>(n));
  return block;
}

int32_t* IntCell(int32_t value) {
  auto* cell = static_cast<int32_t*>(Allocate(kMemInt, 1, 4));
  if (cell) *cell = value;
  return cell;
}

void** PtrCell(void* value) {
  auto* cell = static_cast<void**>(Allocate(kMemPtr, 1, kSlot));
  if (cell) *cell = value;
  return cell;
}

template <class Array>
const Array* As(const CObject* o) {
  return o && o->IsKindOf(RUNTIME_CLASS(Array)) ? static_cast<const Array*>(o) : nullptr;
}
template <class Array>
Array* As(CObject* o) {
  return o && o->IsKindOf(RUNTIME_CLASS(Array)) ? static_cast<Array*>(o) : nullptr;
}

// Counted strings and their lengths, from either list class.
template <class Source>
int CopyCounted(char*** out, int32_t*** outLengths, const Source& source, int kind) {
  int count = static_cast<int>(source.GetSize());
  if (count == 0) return 0;
  auto** list = static_cast<char**>(Allocate(kind, count + 1, kSlot));
  if (!list) return 0;
  auto** lengths = static_cast<int32_t**>(Allocate(kMemIntArray, count + 1, kSlot));
  if (!lengths) {
    KRW_Free(list);
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    CString s = source.GetAt(i);
    list[i] = StringCounted(s);
    lengths[i] = IntCell(s.GetLength());
  }
  *out = list;
  *outLengths = lengths;
  return count;
}
}  // namespace

CObjectInfo::~CObjectInfo() {
  m_kind = kObjNone;
  delete m_attached;
  m_attached = nullptr;
}
PEL_IMPLEMENT_DYNCREATE_RECORD(CObjectInfo, CObject)
static ::pel::mfc::ClassRegistration g_objectInfoClass(&CObjectInfo::classCObjectInfo);

void MailfaceMarkStartFailed() { g_startFailed = true; }

// For the cancel exports, which must not wait for the API lock: the kind of a handle looked up
// under the object-table lock alone; the caller holds that lock while it uses the object, so
// the object cannot be destroyed meanwhile.
int MailfaceKindUnderTableLock(void* handle) {
  if (!g_objects || !handle) return kObjNone;
  void* info = nullptr;
  return g_objects->Lookup(handle, info) ? static_cast<CObjectInfo*>(info)->m_kind : kObjNone;
}

extern "C" {

int KRW_InitObjectManager() {
  Guard api(ApiLock());
  if (g_objects || g_startFailed) return 0;
  Guard table(ObjectTableLock());
  g_objects = new CMapPtrToPtr(101);
  return 1;
}

int KRW_TermObjectManager() {
  Guard api(ApiLock());
  if (!g_objects) return 0;
  if (!g_objects->IsEmpty()) KRW_GarbageObjectManager();
  Guard table(ObjectTableLock());
  delete g_objects;
  g_objects = nullptr;
  return 1;
}

int KRW_GarbageObjectManager() {
  Guard api(ApiLock());
  if (!g_objects) return 0;
  Guard table(ObjectTableLock());
  while (!g_objects->IsEmpty()) {
    POSITION pos = g_objects->GetStartPosition();
    void* key = nullptr;
    void* value = nullptr;
    g_objects->GetNextAssoc(pos, key, value);
    if (!KRW_RemoveObject(key)) g_objects->RemoveKey(key);
  }
  return 1;
}

int KRW_TraceObjectManager() {
  Guard api(ApiLock());
  return g_objects ? 1 : 0;
}

CObjectInfo* KRW_GetObjectInfo(void* handle) {
  Guard api(ApiLock());
  if (!g_objects || !handle) return nullptr;
  Guard table(ObjectTableLock());
  void* info = nullptr;
  return g_objects->Lookup(handle, info) ? static_cast<CObjectInfo*>(info) : nullptr;
}

int KRW_IsKindObject(void* handle) {
  Guard api(ApiLock());
  CObjectInfo* info = KRW_GetObjectInfo(handle);
  return info ? info->m_kind : kObjNone;
}

const char* KRW_ConvertObjectString(int kind) {
  if (kind < 1 || kind > 8) return kObjectNames[kObjNone];
  return kObjectNames[kind];
}

int KRW_EntryObject(CObject* object, CObject* info) {
  Guard api(ApiLock());
  if (!g_objects || !object || !info || !info->IsKindOf(RUNTIME_CLASS(CObjectInfo))) return 0;
  Guard table(ObjectTableLock());
  g_objects->SetAt(object, info);
  return 1;
}

int KRW_RemoveObject(void* handle) {
  Guard api(ApiLock());
  CObjectInfo* info = KRW_GetObjectInfo(handle);
  if (!info) return 0;
  Guard table(ObjectTableLock());
  // Out of the table first: a destructor that calls back in finds the handle dead.
  BOOL removed = g_objects->RemoveKey(handle);
  delete info;
  delete static_cast<CObject*>(handle);
  return removed ? 1 : 0;
}

int KRW_InitMemManager() {
  Guard api(ApiLock());
  if (g_memory) return 1;
  if (g_startFailed) return 0;
  Guard table(MemoryTableLock());
  g_memory = new CMapPtrToPtr(101);
  return 1;
}

int KRW_TermMemManager() {
  Guard api(ApiLock());
  if (!g_memory) return 0;
  if (!g_memory->IsEmpty()) KRW_GarbageMemManager();
  Guard table(MemoryTableLock());
  delete g_memory;
  g_memory = nullptr;
  return 1;
}

int KRW_GarbageMemManager() {
  Guard api(ApiLock());
  if (!g_memory) return 0;
  Guard table(MemoryTableLock());
  POSITION pos = g_memory->GetStartPosition();
  while (pos) {
    void* block = nullptr;
    void* info = nullptr;
    g_memory->GetNextAssoc(pos, block, info);
    std::free(info);
    std::free(block);
  }
  g_memory->RemoveAll();
  return 1;
}

int KRW_TraceMemManager() {
  Guard api(ApiLock());
  return g_memory ? 1 : 0;
}

KrwMemInfo* KRW_GetMemInfo(void* block) {
  Guard api(ApiLock());
  return FindBlock(block);
}

int KRW_IsKindMem(void* block) {
  Guard api(ApiLock());
  KrwMemInfo* info = FindBlock(block);
  return info ? info->kind : kMemNone;
}

const char* KRW_ConvertMemString(int kind) {
  if (kind < 1 || kind > 10) return kMemNames[kMemNone];
  return kMemNames[kind];
}

void* KRW_Malloc(int kind, int count, int size) {
  Guard api(ApiLock());
  return Allocate(kind, count, size);
}

int KRW_Free(void* block) {
  Guard api(ApiLock());
  KrwMemInfo* info = FindBlock(block);
  if (!info) return 0;
  Guard table(MemoryTableLock());
  switch (info->kind) {
    case kMemString:
    case kMemInt:
    case kMemPtr:
      break;
    case kMemStringArrayAZ:
    case kMemStringArray:
    case kMemStringArrayEx:
    case kMemIntArray:
    case kMemPtrArray: {
      // The walk stops at the first null slot, and at the record's count: a block made by
      // KRW_Malloc may have every slot set.
      int slots = info->size >= kSlot ? static_cast<int>((static_cast<int64_t>(info->count) * info->size) / kSlot) : 0;
      auto** slot = static_cast<void**>(block);
      for (int i = 0; i < slots && slot[i]; ++i)
        if (KrwMemInfo* element = FindBlock(slot[i])) Unregister(slot[i], element);
      break;
    }
    default:
      return 0;
  }
  Unregister(block, info);
  return 1;
}

int KRW_GarbageCollection() {
  Guard api(ApiLock());
  KRW_GarbageObjectManager();
  KRW_GarbageMemManager();
  return 1;
}

const char* KRW_GetPlkIMailVersion() { return "PlkIMailVersion:2.0(Lot2)"; }

char* KRW_Strcpy(char* destination, const char* source) {
  Guard api(ApiLock());
  if (destination && source) std::memmove(destination, source, std::strlen(source) + 1);
  return destination;
}

int KRW_CopyStringAZ(char** out, const CString* source) {
  Guard api(ApiLock());
  if (!out || !source) return 0;
  *out = StringAZ(*source);
  return *out ? 1 : 0;
}

int KRW_CopyString(char** out, int* outLength, const CString* source) {
  Guard api(ApiLock());
  if (!out || !outLength || !source) return 0;
  *out = StringCounted(*source);
  *outLength = *out ? source->GetLength() : 0;
  return *out ? 1 : 0;
}

int KRW_CopyInt(int32_t** out, int value) {
  Guard api(ApiLock());
  if (!out) return 0;
  *out = IntCell(value);
  return *out ? 1 : 0;
}

int KRW_CopyPtr(void*** out, void* value) {
  Guard api(ApiLock());
  if (!out) return 0;
  *out = PtrCell(value);
  return *out ? 1 : 0;
}

int KRW_CopyStringArrayAZ(char*** out, const CObject* source) {
  Guard api(ApiLock());
  const auto* array = As<CStringArray>(source);
  if (!out || !array) return 0;
  *out = nullptr;
  int count = static_cast<int>(array->GetSize());
  if (count == 0) return 0;
  auto** list = static_cast<char**>(Allocate(kMemStringArrayAZ, count + 1, kSlot));
  if (!list) return 0;
  for (int i = 0; i < count; ++i) list[i] = StringAZ(array->GetAt(i));
  *out = list;
  return count;
}

int KRW_CopyStringArray(char*** out, int32_t*** outLengths, const CObject* source) {
  Guard api(ApiLock());
  const auto* array = As<CStringArray>(source);
  if (!out || !outLengths || !array) return 0;
  *out = nullptr;
  *outLengths = nullptr;
  return CopyCounted(out, outLengths, *array, kMemStringArray);
}

int KRW_CopyStringArrayEx(char*** out, int32_t*** outLengths, const CStringPtrArray* source) {
  Guard api(ApiLock());
  if (!out || !outLengths) return 0;
  *out = nullptr;
  *outLengths = nullptr;
  if (!source) return 0;
  return CopyCounted(out, outLengths, *source, kMemStringArrayEx);
}

int KRW_CopyIntArray(int32_t*** out, const CObject* source) {
  Guard api(ApiLock());
  const auto* array = As<CUIntArray>(source);
  if (!out || !array) return 0;
  *out = nullptr;
  int count = static_cast<int>(array->GetSize());
  if (count == 0) return 0;
  auto** list = static_cast<int32_t**>(Allocate(kMemIntArray, count + 1, kSlot));
  if (!list) return 0;
  for (int i = 0; i < count; ++i) list[i] = IntCell(static_cast<int32_t>(array->GetAt(i)));
  *out = list;
  return count;
}

int KRW_CopyPtrArray(void**** out, const CObject* source) {
  Guard api(ApiLock());
  const auto* array = As<CPtrArray>(source);
  if (!out || !array) return 0;
  *out = nullptr;
  int count = static_cast<int>(array->GetSize());
  if (count == 0) return 0;
  auto*** list = static_cast<void***>(Allocate(kMemPtrArray, count + 1, kSlot));
  if (!list) return 0;
  for (int i = 0; i < count; ++i) list[i] = PtrCell(array->GetAt(i));
  *out = list;
  return count;
}

int KRW_ZCopyStringAZ(CString* destination, const char* text) {
  Guard api(ApiLock());
  if (!destination || !text) return 0;
  *destination = text;
  return 1;
}

int KRW_ZCopyString(CString* destination, const char* text, int length) {
  Guard api(ApiLock());
  if (!destination || !text || length <= 0) return 0;
  *destination = CString(std::string_view(text, static_cast<size_t>(length)));
  return 1;
}

int KRW_ZCopyStringArrayAZ(CObject* destination, char* const* texts) {
  Guard api(ApiLock());
  auto* array = As<CStringArray>(destination);
  if (!array || !texts) return 0;
  array->RemoveAll();
  int n = 0;
  for (; texts[n]; ++n) array->Add(CString(texts[n]));
  return n;
}

int KRW_ZCopyStringArray(CObject* destination, char* const* texts, int32_t* const* lengths) {
  Guard api(ApiLock());
  auto* array = As<CStringArray>(destination);
  if (!array || !texts || !lengths) return 0;
  array->RemoveAll();
  int n = 0;
  for (; texts[n] && lengths[n]; ++n) array->Add(CString(std::string_view(texts[n], static_cast<size_t>(*lengths[n] > 0 ? *lengths[n] : 0))));
  return n;
}

int KRW_ZCopyStringArrayEx(CStringPtrArray* destination, char* const* texts, int32_t* const* lengths) {
  Guard api(ApiLock());
  if (!destination || !texts || !lengths) return 0;
  destination->RemoveAll();
  int n = 0;
  for (; texts[n] && lengths[n]; ++n) destination->Add(texts[n], *lengths[n] > 0 ? *lengths[n] : 0);
  return n;
}

int KRW_ZCopyIntArray(CObject* destination, int32_t* const* values) {
  Guard api(ApiLock());
  auto* array = As<CUIntArray>(destination);
  if (!array || !values) return 0;
  array->RemoveAll();
  int n = 0;
  for (; values[n]; ++n) array->Add(static_cast<UINT>(*values[n]));
  return n;
}

int KRW_ZCopyInt(intptr_t* destination, intptr_t value) {
  Guard api(ApiLock());
  if (!destination || value == 0) return 0;
  *destination = value;
  return 1;
}

int KRW_ZCopyPtr(intptr_t* destination, intptr_t value) { return KRW_ZCopyInt(destination, value); }

int KRW_ZCopyPtrArray(CObject* destination, void* const* values) {
  Guard api(ApiLock());
  auto* array = As<CPtrArray>(destination);
  if (!array) return 0;
  if (!values) return 0;
  array->RemoveAll();
  int n = 0;
  for (; values[n]; ++n) array->Add(values[n]);
  return n;
}

}  // extern "C"
