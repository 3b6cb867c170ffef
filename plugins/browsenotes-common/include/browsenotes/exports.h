// The BRW_ functions that a reader library exports (ordinals in BRW_EXPORT_TABLE).
#pragma once

#include "browsenotes/brw.h"
#include "win32/types.h"

extern "C" {
PEL_EXPORT void BRW_CloseRootFolder(BRWHANDLE root);
PEL_EXPORT BRWHANDLE BRW_GetAccount(BRWHANDLE root, int index);
PEL_EXPORT int BRW_GetAccountCount(BRWHANDLE root);
PEL_EXPORT BRWHANDLE BRW_GetAccountFromName(BRWHANDLE root, const char* name);
PEL_EXPORT int BRW_GetBookmarkCount(BRWHANDLE item);
PEL_EXPORT int BRW_GetBrowserName(char* buffer);
PEL_EXPORT int BRW_GetCacheCount(BRWHANDLE folder);
PEL_EXPORT int BRW_GetCacheFileName(BRWHANDLE folder, int index, char* buffer);
PEL_EXPORT int BRW_GetCacheFileSize(BRWHANDLE folder, int index);
PEL_EXPORT BRWHANDLE BRW_GetCacheFolder(BRWHANDLE item);
PEL_EXPORT int BRW_GetCacheTime(BRWHANDLE folder, int index);
PEL_EXPORT int BRW_GetCacheURL(BRWHANDLE folder, int index, char* buffer);
PEL_EXPORT BRWHANDLE BRW_GetChildFolder(BRWHANDLE item, int index);
PEL_EXPORT int BRW_GetChildFolderCount(BRWHANDLE item);
PEL_EXPORT BRWHANDLE BRW_GetChildFolderFromName(BRWHANDLE item, const char* name);
PEL_EXPORT BRWHANDLE BRW_GetChildFolderFromURL(BRWHANDLE item, const char* address);
PEL_EXPORT void* BRW_GetDefaultIcon();
PEL_EXPORT int BRW_GetFolderName(BRWHANDLE item, char* buffer);
PEL_EXPORT int BRW_GetFolderType(BRWHANDLE item);
PEL_EXPORT int BRW_GetFullPath(BRWHANDLE item, char* buffer);
PEL_EXPORT int BRW_GetHistoryCount(BRWHANDLE folder);
PEL_EXPORT BRWHANDLE BRW_GetHistoryFolder(BRWHANDLE item);
PEL_EXPORT int BRW_GetHistoryTime(BRWHANDLE folder, int index);
PEL_EXPORT int BRW_GetHistoryTitle(BRWHANDLE folder, int index, char* buffer);
PEL_EXPORT int BRW_GetHistoryURL(BRWHANDLE folder, int index, char* buffer);
PEL_EXPORT int BRW_GetLevel(BRWHANDLE item);
PEL_EXPORT int BRW_GetParentLevel(BRWHANDLE item);
PEL_EXPORT int BRW_GetRootFolderPath(BRWHANDLE root, char* buffer);
PEL_EXPORT int BRW_GetSameSite(BRWHANDLE item);
PEL_EXPORT int BRW_GetShortBrowserName(char* buffer);
PEL_EXPORT int BRW_GetURL(BRWHANDLE item, char* buffer);
PEL_EXPORT int BRW_Initialize();
PEL_EXPORT BRWHANDLE BRW_OpenRootFolder(int unused);
PEL_EXPORT void BRW_Terminate();
}
