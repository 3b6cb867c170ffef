// The BRW_ family of the browser-information readers, as their callers (the scheduler, the
// plug-in tree, brw-dump) bind it: every entry is looked up by name in the reader library.
// A handle is an item of the reader's tree; it lives until the root it came from is closed.
#pragma once

#include <cstdint>

typedef void* BRWHANDLE;

enum BrwFolderType {
  kBrwPlain = -1,
  kBrwRoot = 0,
  kBrwAccount = 1,
  kBrwBookmarkFolder = 2,
  kBrwBookmark = 3,
  kBrwCacheFolder = 4,
  kBrwHistoryFolder = 5,
};

typedef void (*BRW_CloseRootFolder_t)(BRWHANDLE root);
typedef BRWHANDLE (*BRW_GetAccount_t)(BRWHANDLE root, int index);
typedef int (*BRW_GetAccountCount_t)(BRWHANDLE root);
typedef BRWHANDLE (*BRW_GetAccountFromName_t)(BRWHANDLE root, const char* name);
typedef int (*BRW_GetBookmarkCount_t)(BRWHANDLE item);
typedef int (*BRW_GetName_t)(char* buffer);                              // browser names
typedef int (*BRW_GetCount_t)(BRWHANDLE folder);                         // cache, history counts
typedef int (*BRW_GetEntryText_t)(BRWHANDLE folder, int index, char* buffer);
typedef int (*BRW_GetEntryNumber_t)(BRWHANDLE folder, int index);        // sizes, times
typedef BRWHANDLE (*BRW_GetFolder_t)(BRWHANDLE item);                    // cache, history folders
typedef BRWHANDLE (*BRW_GetChildFolder_t)(BRWHANDLE item, int index);
typedef int (*BRW_GetChildFolderCount_t)(BRWHANDLE item);
typedef BRWHANDLE (*BRW_FindFolder_t)(BRWHANDLE item, const char* key);  // by name, by address
typedef void* (*BRW_GetDefaultIcon_t)();
typedef int (*BRW_GetItemText_t)(BRWHANDLE item, char* buffer);          // name, path, URL
typedef int (*BRW_GetItemNumber_t)(BRWHANDLE item);                      // type, level, ...
typedef int (*BRW_Initialize_t)();
typedef BRWHANDLE (*BRW_OpenRootFolder_t)(int unused);
typedef void (*BRW_Terminate_t)();
