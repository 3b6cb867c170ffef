// Storage-library values and stream wrappers of the converter: every call returns vessel's
// result, which callers pass up unchanged.
#pragma once

#include <cstdint>

#include "com/storage.h"
#include "vessel/vessel.h"

namespace docconv {

int32_t Val_CreateBytes(uint32_t bytes, void** holder);
int32_t Val_CreateWideString(uint32_t units, char16_t** holder);
// Resizes to `count` units (bytes, or characters of a UTF-16 string value), keeping the
// contents; the holder receives the new pointer (and keeps the old one on failure).
int32_t Val_Resize(void** holder, uint32_t count);
void Val_ResizeNoResult(void** holder, uint32_t count);
int32_t Val_Free(void* value);

// Element names longer than 31 units are cut; the handle is VESSEL_NONE unless the open worked.
int32_t Stg_OpenStorageMode0(VesselHandle parent, const char16_t* name, VesselHandle* out);  // 0x10000
int32_t Stg_OpenStorageMode1(VesselHandle parent, const char16_t* name, VesselHandle* out);  // 0x10001
int32_t Stg_OpenStorageMode3(VesselHandle parent, const char16_t* name, VesselHandle* out);  // 0x10003
int32_t Stg_OpenStorageMode4(VesselHandle parent, const char16_t* name, VesselHandle* out);  // 0x10004
int32_t Stg_OpenStreamMode0(VesselHandle storage, const char16_t* name, VesselHandle* out);  // 0x10000
int32_t Stg_OpenStreamMode1(VesselHandle storage, const char16_t* name, VesselHandle* out);  // output
int32_t Stg_OpenStreamMode3(VesselHandle storage, const char16_t* name, VesselHandle* out);  // source
// Told of every element opened through the functions above (its parent, name and mode), so
// that a test can read back the order in which a conversion writes its output. One per process.
using OpenObserver = void (*)(void* context, VesselHandle parent, const char16_t* name, uint32_t mode);
void SetOpenObserver(OpenObserver observer, void* context);
int32_t Stg_ReleaseStorage(VesselHandle storage);
int32_t Stg_ReleaseStream(VesselHandle stream);
int32_t Stg_GetStorageInterface(VesselHandle storage, IStorage** out);
// Origin 0 from the start, 0x2000 from the end, any other value from the current position.
int32_t Stg_Seek(VesselHandle stream, uint32_t origin, int32_t offset);
// Fewer bytes than asked is STG_E_READFAULT; a complete read or write gives 0.
int32_t Stg_Read(VesselHandle stream, void* buffer, uint32_t count);
int32_t Stg_Write(VesselHandle stream, const void* data, uint32_t count);
int32_t Stg_QueryInfo(VesselHandle element, uint32_t* size);

}  // namespace docconv
