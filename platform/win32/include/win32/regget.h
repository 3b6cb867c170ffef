#pragma once
// A registry value read with its key's look-up in one call (one transaction).

#include "win32/registry.h"

#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630L
#endif

#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

// A value of hKey or of its subkey lpSubKey (null or empty: hKey itself). dwFlags: the RRF_RT_
// bits of the types taken (another type gives ERROR_UNSUPPORTED_TYPE, its type in *pdwType);
// REG_EXPAND_SZ data comes expanded as REG_SZ unless RRF_NOEXPAND. String data always ends in
// its terminators; sizes and ERROR_MORE_DATA as in RegQueryValueExA; RRF_ZEROONFAILURE zeroes
// the buffer (*pcbData bytes as given) on any failure.
LONG RegGetValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                  LPDWORD pcbData);
