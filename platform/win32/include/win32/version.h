// Version resources. Programs of this system are ELF files without resources, and foreign
// programs (a browser's executable found through the registry) have none here either, so a
// file's version block comes from a text file beside it: the file's own name + ".version".
//
// That file holds one "Name=Value" line per entry (CR LF or LF; "#" starts a comment line;
// blanks around the name and the value are dropped):
//   FileVersion=4.5.0.0        four dotted numbers (missing ones are 0): the fixed block's
//   ProductVersion=4.5.0.0     file and product version words, and the string of that name
//   Translation=041104B0       language and code page of the string table (default 041104B0)
//   CompanyName=...            any other name: a string of the string table
// At most 64 KiB and 256 entries; a line that is not of this form is an error
// (ERROR_INVALID_DATA), so a damaged fixture never passes for a version.
#pragma once

#include "win32/types.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS__WINDOWS32 0x00000004u
#define VFT_APP 0x00000001u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// The size of the version block, 0 with ERROR_FILE_NOT_FOUND (no such file),
// ERROR_RESOURCE_TYPE_NOT_FOUND (no version file beside it) or ERROR_INVALID_DATA. *handle
// is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
// Copies the block (at most size bytes: a smaller buffer fails with ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language and code page words,
// "\StringFileInfo\LLLLCCCC\Name" a string (names without case; *length counts its terminator).
// The pointers point into the block.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
