#include "lwdbbld/settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lwdbbld/edition.h"
#include "lwdbbld/options.h"
#include "lwdbbld/resources.h"
#include "sundries32/sundries32.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueKey;

namespace lwdbbld {

namespace {

constexpr DWORD kPathLimit = 260;
constexpr DWORD kProgramNameLimit = 128;
constexpr DWORD kSizeTextLimit = 128;

UniqueKey OpenKey(const char* path, REGSAM access = KEY_READ) {
  UniqueKey key;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, key.put());
  return key;
}

bool QueryDword(HKEY key, const char* name, DWORD* value) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_DWORD || size != sizeof(DWORD)) return false;
  DWORD v = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
      size != sizeof(DWORD))
    return false;
  *value = v;
  return true;
}

bool QueryText(HKEY key, const char* name, DWORD limit, std::string* text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size >= limit) return false;
  std::vector<char> buffer(size + 1, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
      size >= limit)
    return false;
  buffer[size] = '\0';
  text->assign(buffer.data());
  return true;
}

DWORD ReadKeyDword(int keyResource, const char* name) {
  UniqueKey key = OpenKey(LoadBuilderString(keyResource));
  DWORD v = 0;
  if (!key || !QueryDword(key.get(), name, &v)) return 0;
  return v;
}

std::string ReadBuilderText(const char* name, DWORD limit) {
  std::string text;
  ReadRegistryText(LoadBuilderString(kKeyBuilder), name, limit, &text);
  return text;
}

SavedCacheSettings gSaved;

}  // namespace

bool ReadRegistryDword(const char* keyPath, const char* name, DWORD* value) {
  UniqueKey key = OpenKey(keyPath);
  return key && QueryDword(key.get(), name, value);
}

bool ReadRegistryText(const char* keyPath, const char* name, DWORD limit, std::string* text, bool* keyOpened) {
  UniqueKey key = OpenKey(keyPath);
  if (keyOpened) *keyOpened = static_cast<bool>(key);
  text->clear();
  return key && QueryText(key.get(), name, limit, text);
}

DWORD ReadMergeCacheSetting(const char* name) { return ReadKeyDword(kKeyMergeCacheOptions, name); }
DWORD ReadCacheSetting(const char* name) { return ReadKeyDword(kKeyCacheOptions, name); }
DWORD ReadOptionsSetting(const char* name) { return ReadKeyDword(kKeyOptions, name); }
DWORD ReadOtherSetting(const char* name) { return ReadKeyDword(kKeyOtherOptions, name); }
DWORD ReadBuilderSetting(const char* name) { return ReadKeyDword(kKeyBuilder, name); }

DWORD ReadWorkingSetSize() {
  DWORD v = ReadBuilderSetting("workingSetSize");
  return v ? v : 30000;
}

int ReadTitleSize() {
  DWORD v = ReadBuilderSetting("TitleSize");
  return v ? static_cast<int>(v) : 1024;
}

int ReadBodyDelimit() {
  DWORD v = ReadBuilderSetting("BodyDelimit");
  return v > 2 ? 2 : static_cast<int>(v);
}

int ReadCheckTag() { return static_cast<int>(ReadBuilderSetting("checkTag")); }

int ReadTitleCount() {
  DWORD v = 8;
  ReadRegistryDword(LoadBuilderString(kKeyBuilder), "TitleCount", &v);
  return v > 8 ? 8 : static_cast<int>(v);
}

std::string ReadTraceFileName() { return ReadBuilderText("TraceFile", kPathLimit); }
std::string ReadLogFileName() { return ReadBuilderText("LogFileName", kPathLimit); }
DWORD ReadLogType() { return ReadBuilderSetting("LogType"); }
std::string ReadLogPath() { return ReadBuilderText("LogPath", kPathLimit); }

std::string ReadProgramName() {
  std::string name;
  bool opened = false;
  ReadRegistryText(LoadBuilderString(kKeyBuilder), "ProgramName", kProgramNameLimit, &name, &opened);
  return opened ? name : std::string("LWDBBLD");
}

std::string ReadDefaultPreferencesFile() {
  std::string path;
  ReadRegistryText(LoadBuilderString(kKeyPreferences), CurrentEdition().preferenceValue, kPathLimit, &path);
  return path;
}

std::string ReadCipherKey(const char* name, const char* defaultKey) {
  std::string text;
  if (!ReadRegistryText(LoadBuilderString(kKeyBuilder), name, 10, &text) || text.empty()) return defaultKey;
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return defaultKey;
  return text;
}

void PrepareCipherKey(const std::string& text, BYTE key[SUN_KEY_BYTES]) {
  std::memset(key, 0, SUN_KEY_BYTES);
  std::memcpy(key, text.data(), std::min<size_t>(text.size(), 8));
  SunCipherKeySetup(key);
}

LONG SetProgressValue(DWORD value) {
  UniqueKey key;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, LoadBuilderString(kKeyBuilder), 0, KEY_READ | KEY_WRITE, key.put());
  if (rc != ERROR_SUCCESS) return rc;
  DWORD type = 0, size = 0;
  rc = RegQueryValueExA(key.get(), "progress", nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    if (type == REG_DWORD && size == sizeof(DWORD))
      rc = RegSetValueExA(key.get(), "progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    else
      rc = ERROR_INVALID_DATA;
  }
  return rc;
}

SavedCacheSettings& SavedCache() { return gSaved; }

void LoadCacheSettings() {
  struct {
    const char* name;
    uint32_t* saved;
  } const cache[] = {{"CacheSize", &gSaved.cacheSize},
                     {"SubdocsCacheSize", &gSaved.subdocsCacheSize},
                     {"TermsCacheSize", &gSaved.termsCacheSize},
                     {"TermRunSize", &gSaved.termRunSize}};
  for (const auto& c : cache) {
    if (DWORD v = ReadCacheSetting(c.name)) SetLongOption(c.name, static_cast<int32_t>(v));
    *c.saved = static_cast<uint32_t>(GetLongOption(c.name));
  }
  if (DWORD v = ReadMergeCacheSetting("MergeCacheSize")) {
    MergeCacheSize = static_cast<int32_t>(v);
    gSaved.mergeCacheSize = v;
  }
  if (DWORD v = ReadMergeCacheSetting("CacheSize")) gSaved.mergePhaseCacheSize = v;
  if (DWORD v = ReadMergeCacheSetting("TermRunSize")) gSaved.mergeTermRunSize = v;
}

void LoadCallbackSettings() {
  for (const char* name : {"CallbackSubdocs", "CallbackPostings"})
    if (DWORD v = ReadOtherSetting(name)) SetLongOption(name, static_cast<int32_t>(v));
}

void RefreshCacheOverrides() {
  auto differs = [](const char* name, uint32_t saved) { return static_cast<uint32_t>(GetLongOption(name)) != saved; };
  gSaved.cacheSizeChanged |= differs("CacheSize", gSaved.cacheSize);
  gSaved.subdocsCacheSizeChanged |= differs("SubdocsCacheSize", gSaved.subdocsCacheSize);
  gSaved.termsCacheSizeChanged |= differs("TermsCacheSize", gSaved.termsCacheSize);
  gSaved.termRunSizeChanged |= differs("TermRunSize", gSaved.termRunSize);
  gSaved.mergeCacheSizeChanged |= differs("MergeCacheSize", gSaved.mergeCacheSize);
}

void SplitCacheForMergeBuild() {
  if (gSaved.cacheSizeChanged || gSaved.termRunSizeChanged) return;
  uint32_t cache = gSaved.cacheSize * 85 / 100;
  SetLongOption("CacheSize", static_cast<int32_t>(cache));
  SetLongOption("TermRunSize", static_cast<int32_t>(gSaved.termRunSize + (gSaved.cacheSize - cache)));
}

void ApplyMergeCacheSettings() {
  if (!gSaved.mergeCacheSizeChanged) MergeCacheSize = static_cast<int32_t>(gSaved.mergeCacheSize);
  // A merge value that is not set (0) keeps the current one: a zero cache or run size would make
  // the engine's merge fail.
  if (!gSaved.cacheSizeChanged && gSaved.mergePhaseCacheSize)
    SetLongOption("CacheSize", static_cast<int32_t>(gSaved.mergePhaseCacheSize));
  if (!gSaved.termRunSizeChanged && gSaved.mergeTermRunSize)
    SetLongOption("TermRunSize", static_cast<int32_t>(gSaved.mergeTermRunSize));
}

uint64_t ParseDecimal(const char* text) {
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) value = value * 10 + static_cast<uint64_t>(static_cast<unsigned char>(*p) - '0');
  return value;
}

uint64_t ComputeOneSourceSize(int32_t cacheSize) {
  uint64_t computed = static_cast<uint64_t>(static_cast<uint32_t>(cacheSize)) * 8192 * CurrentEdition().oneSourceFactor * 8 / 10;
  UniqueKey key = OpenKey(LoadBuilderString(kKeyBuilder));
  if (!key) return computed;
  std::string text;
  auto read = [&](const char* name, uint64_t* value) {
    if (!QueryText(key.get(), name, kSizeTextLimit, &text)) return false;
    *value = ParseDecimal(text.c_str());
    return true;
  };
  uint64_t fixed = 0, maximum = 0, minimum = 0;
  if (read("OneSourceSize", &fixed)) return fixed;
  read("OneSourceMaxSize", &maximum);
  read("OneSourceMinSize", &minimum);
  if (computed > maximum) return maximum;
  if (computed < minimum) return minimum;
  return computed;
}

}  // namespace lwdbbld
