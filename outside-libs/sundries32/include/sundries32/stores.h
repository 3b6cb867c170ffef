// sundries32 stores: insertable arrays of fixed-size units behind a memory handle. A handle
// from SunHandleAlloc (513) is a store whose unit is the handle's block size; SunHandleFree
// (492) closes it with its content. The stores live in memory only while their handle does.
#pragma once

#include "sundries32/sundries32.h"

// 501: reads up to n units from `offset` into `buf`; the units read (fewer at the end).
SUN_API DWORD SunStoreRead(DWORD handle, DWORD offset, DWORD n, void* buf);
// 510: inserts n units at `offset` (at most the current count); the units inserted: n, or 0
// when the handle is unknown, the offset is past the end or no memory can be had.
SUN_API DWORD SunStoreInsert(DWORD handle, DWORD offset, DWORD n, const void* buf);
// 514: replaces n units in place from `offset`; 0 and nothing written unless all n exist.
SUN_API DWORD SunStoreOverwrite(DWORD handle, DWORD offset, DWORD n, const void* buf);
// 497: removes up to n units from `offset`; the units removed.
SUN_API DWORD SunStoreDelete(DWORD handle, DWORD offset, DWORD n);
// 500: empties the store; nonzero for a live handle.
SUN_API int SunStoreEmpty(DWORD handle);
// The number of units in the store (0 for an unknown handle); not in the ordinal table.
SUN_API DWORD SunStoreCount(DWORD handle);

// The unit size of a live handle (its block size), 0 otherwise.
SUN_API DWORD SunHandleSize(DWORD handle);
// Called by SunHandleFree: drops the store content of a handle.
void SunStoreDrop(DWORD handle);
