// File mappings backed by the paging file: memory shared by name between the processes of one
// state root (see win32/sync.h for names and lifetime), or unnamed within one process; and
// unnamed mappings of open files.
//
// A new mapping is zero-filled and its whole size is reserved at creation (a full disk fails
// the create with ERROR_DISK_FULL instead of a later fault). A create that opens an existing
// mapping keeps that mapping's size and protection (ERROR_ALREADY_EXISTS). The object lives
// while a handle or a view of it exists in any process.
#pragma once

#include "win32/types.h"

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define SEC_COMMIT 0x08000000
#define SEC_RESERVE 0x04000000

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F
#define SECTION_ALL_ACCESS FILE_MAP_ALL_ACCESS

// file: INVALID_HANDLE_VALUE for the paging file (a size of 0 gives ERROR_INVALID_PARAMETER),
// or a file handle opened for reading (and writing, for PAGE_READWRITE; else
// ERROR_ACCESS_DENIED): size 0 maps the whole file, an empty file gives ERROR_FILE_INVALID,
// a larger size makes a writable file grow. Mappings of files have no name
// (ERROR_NOT_SUPPORTED). protect: PAGE_READONLY, PAGE_READWRITE or PAGE_WRITECOPY, optionally
// with SEC_COMMIT/SEC_RESERVE.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
// Write access to a read-only mapping gives ERROR_ACCESS_DENIED.
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA

// The offset must be a multiple of the allocation granularity (65536), else
// ERROR_MAPPED_ALIGNMENT; bytes 0 maps the rest of the mapping; a view past the mapping's end
// or write access to a read-only mapping gives ERROR_ACCESS_DENIED. FILE_MAP_COPY gives a
// private copy. Views of one mapping in one or several processes see the same bytes.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
// base: the address MapViewOfFile returned, else ERROR_INVALID_ADDRESS.
BOOL UnmapViewOfFile(LPCVOID base);
// Any address range inside one view (bytes 0: to the view's end).
BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes);
