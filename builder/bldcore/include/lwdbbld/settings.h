// Builder settings from the registry under HKEY_LOCAL_MACHINE "SOFTWARE\Pellucrane\LWDBBLD":
// the two-step reads, the defaults and limits of each value, the cache settings saved for the
// merge phase and the one-source size.
//
// Every value is read the same way: its size first; a number only when it is a REG_DWORD of
// exactly 4 bytes, a text only when it is a string whose size (terminator included) is below
// the value's limit. Anything else counts as missing. The builder never creates a key or value.
#pragma once

#include <cstdint>
#include <string>

#include "win32/types.h"

namespace lwdbbld {

// The two-step reads on a key path below HKEY_LOCAL_MACHINE. ReadRegistryText's keyOpened
// (optional) tells a missing key from a missing value.
bool ReadRegistryDword(const char* keyPath, const char* name, DWORD* value);
bool ReadRegistryText(const char* keyPath, const char* name, DWORD limit, std::string* text,
                      bool* keyOpened = nullptr);

// A number of one key, or 0 when missing.
DWORD ReadMergeCacheSetting(const char* name);  // "CacheOptions\Merge"
DWORD ReadCacheSetting(const char* name);       // "CacheOptions"
DWORD ReadOptionsSetting(const char* name);     // "options"
DWORD ReadOtherSetting(const char* name);       // "otherOptions"
DWORD ReadBuilderSetting(const char* name);     // the builder's own key

// Values of the builder's own key, with their defaults and limits.
DWORD ReadWorkingSetSize();     // 30000 when missing or 0
int ReadTitleSize();            // 1024 when missing or 0
int ReadBodyDelimit();          // 0; above 2 gives 2
int ReadCheckTag();             // 0
int ReadTitleCount();           // 8; above 8 gives 8, 0 stays 0
std::string ReadTraceFileName();      // "TraceFile", below 260 bytes
std::string ReadLogFileName();        // "LogFileName", below 260 bytes
DWORD ReadLogType();                  // "LogType"
std::string ReadLogPath();            // "LogPath", below 260 bytes; empty: the current folder
std::string ReadProgramName();        // "LWDBBLD" without the key; empty without the value
std::string ReadDefaultPreferencesFile();  // "Jp" ("Eg" in English) of "Preferences", below 260 bytes

// A cipher key text of the builder's key: 1 to 8 printable ASCII characters, else the default.
// The keys only obscure stored values; they are settings so that they can follow the writers'.
std::string ReadCipherKey(const char* name, const char* defaultKey);
// The 32-byte key buffer of a key text (the text, then zeros), set up for the cipher.
void PrepareCipherKey(const std::string& text, BYTE key[32]);

// Overwrites "progress" only when it exists as a 4-byte number; the registry's result.
LONG SetProgressValue(DWORD value);

// The cache settings as they stood after the registry was applied, the merge-phase values
// (0 unless the registry gave them) and the flags that the preference file or the engine
// changed a value after the registry was read.
struct SavedCacheSettings {
  uint32_t cacheSize = 0;
  uint32_t subdocsCacheSize = 0;
  uint32_t termsCacheSize = 0;
  uint32_t termRunSize = 0;
  uint32_t mergeCacheSize = 0;
  uint32_t mergePhaseCacheSize = 0;
  uint32_t mergeTermRunSize = 0;
  bool cacheSizeChanged = false;
  bool subdocsCacheSizeChanged = false;
  bool termsCacheSizeChanged = false;
  bool termRunSizeChanged = false;
  bool mergeCacheSizeChanged = false;
};
SavedCacheSettings& SavedCache();

// At start: non-zero registry values replace the options, which are then saved.
void LoadCacheSettings();
void LoadCallbackSettings();
// After the engine has read the preference file: flags every option that differs from its
// saved value.
void RefreshCacheOverrides();
// Before the partial database of a merge build: 85% of the saved cache, the rest to term runs.
void SplitCacheForMergeBuild();
// Before a merge transaction: the merge-phase values where nothing overrode them.
void ApplyMergeCacheSettings();

// The size at which a generated source is split.
uint64_t ComputeOneSourceSize(int32_t cacheSize);

// The digit formula of the size texts and the l switch: value * 10 + (c - '0') for every
// character, unchecked.
uint64_t ParseDecimal(const char* text);

}  // namespace lwdbbld
