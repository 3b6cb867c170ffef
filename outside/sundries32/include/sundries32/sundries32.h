// sundries32: the utility library that the suite imports by ordinal. Clients link it; the
// ordinals in the comments are its contract (the export table resolves them).
#pragma once

#include <cstdint>

#include "win32/types.h"

#define SUN_API extern "C" PEL_EXPORT

// Size of the key buffer: an 8-character key text followed by zero bytes before set-up, the
// prepared key form after it.
#define SUN_KEY_BYTES 32
// Size of each part that SunSplitPath writes, with its terminator.
#define SUN_PATH_PART 256
// Size of the path that SunJoinPath writes, with its terminator.
#define SUN_JOINED_PATH 261

// ---- Block cipher of stored values (8-byte blocks, ECB; decipher undoes encipher for the
// same key and the length never changes). The keys belong to the callers.

// 528: turns the key text in `key` into the key form in place: FNV-1a (64 bits) over the 32
// bytes, two SplitMix64 outputs from it as four little-endian key words, then the tag
// "SUNKEY01" and zero bytes. Setting up a buffer that already holds a key form leaves it
// unchanged. Nonzero on success. The cipher is XTEA (32 cycles) on little-endian words.
SUN_API int SunCipherKeySetup(BYTE* key);
// 529: enciphers `length` bytes in place, block by block of 8; a tail shorter than 8 bytes
// stays as it is (callers pad to a multiple of 8). A key that was not set up is set up on a
// copy first, so both give the same result. Nonzero on success.
SUN_API int SunEncipher(void* data, DWORD length, const BYTE* key);
// 530: the inverse of SunEncipher for the same key.
SUN_API int SunDecipher(void* data, DWORD length, const BYTE* key);

// ---- Paths (CP932, "\" or "/" separators; double-byte characters are never split)

// 475: splits a path into its drive ("D:") or share ("\\server\share") part, its folder part
// (up to and with the last separator) and its file part; each part gets at most
// SUN_PATH_PART bytes with its terminator. 0 when a part does not fit or an argument is null.
SUN_API int SunSplitPath(const char* path, char* drive, char* folder, char* file);
// 437: joins the parts again into `out` (SUN_JOINED_PATH bytes), adding a separator between a
// folder and a file when the folder does not end in one. 0 (and an empty `out`) when the
// result does not fit.
SUN_API int SunJoinPath(char* out, const char* drive, const char* folder, const char* file);

// Map types of SunMapShareDrive.
#define SUN_MAP_MAPPED 1
#define SUN_MAP_NONE 2
// 340: mode 1 gives the drive letter mapped to a UNC share, mode 2 the UNC share of a network
// drive letter. There are no network drives here: every call answers 0 with the type
// SUN_MAP_NONE, which the callers refuse.
SUN_API int SunMapShareDrive(int mode, const char* in, char* out, int* type);
// 393: the type of a drive ("D:", "D:\", a Linux folder) as GetDriveTypeA gives it; a UNC
// share is no drive here (DRIVE_NO_ROOT_DIR), so 4 (network) never comes.
SUN_API UINT SunDriveType(const char* drive);
// 373: the UNC form of a path on a network drive. No path lies on one here: 0, with `out`
// emptied.
SUN_API int SunNetPathToUnc(const char* path, DWORD size, char* out);

// ---- UTF-16 text

// 211: compares code unit by code unit; 0 when equal, else the sign of the first difference.
SUN_API int SunWideCompare(const WCHAR* a, const WCHAR* b);
// 235: the same without case (a-z fold onto A-Z).
SUN_API int SunWideCompareNoCase(const WCHAR* a, const WCHAR* b);
// 244: the length in code units (0 for null).
SUN_API int SunWideLength(const WCHAR* text);
// 31: converts `length` characters (-1: up to the terminator) to Shift-JIS into `out` of
// `outSize` bytes; returns the bytes written without a terminator (the caller adds it).
// Characters without a Shift-JIS form become "?"; only whole characters are written.
SUN_API int SunWideToSjis(const WCHAR* text, int length, char* out, int outSize, int reserved);
