// filestore: the file-system document storage provider ("PL.PLSObject.1"), an in-process COM
// server that presents folders and files as a tree of storage nodes with text filters.
#pragma once

#include "storageapi/storage.h"

DEFINE_GUID(CLSID_FileStorage, 0xE8617E53, 0xD3EE, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
inline constexpr char kFileStorageProgId[] = "PL.PLSObject.1";

// Settings (HKEY_LOCAL_MACHINE), read once per process: "ExecuteApplicationWaitTime" (ms,
// 500), "NetTrialCount" (1), "NetError" (error numbers separated by commas), "Log" (bit 0),
// "LogFileName".
inline constexpr char kFileStorageSettingsKey[] = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\Extension";

// How long a log writer waits for another process's line before it drops its own.
inline constexpr DWORD kStorageLogWaitMs = 10000;
