// Box records, their single values, the source list, web sources, derived file names and the
// lock test.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "internal.h"
#include "win32/owned.h"

using pel::win32::UniqueFind;

namespace boxreg {
namespace {

// The comparison is done unsigned, before the cast, so a stored 0xFFFFFFFF fails the upper bound
// instead of turning into -1.
int InRange(DWORD v, DWORD lo, DWORD hi) { return v >= lo && v <= hi ? static_cast<int>(v) : 0; }
int UseRange(int v) { return v == 1 || v == 2 ? v : 0; }
int LangRange(int v) { return v == 1 || v == 2 ? v : 0; }
// Shares its bounds with the InRange calls in the status readers; widen one without the other and
// a stored status would read back as 0.
int StatusRange(int v) { return v >= 1 && v <= 19 ? v : 0; }

LONG StoreDword(HKEY key, const char* name, DWORD v) { return PlLWSL_StoreRegistryValue_DWORD(name, key, &v); }

// What this process last loaded or stored of each box. A store writes only the fields the
// caller changed since then, so that a whole-record save by the manager does not undo what the
// scheduler wrote meanwhile (a queued or running box's Status and StatusPrev above all).
std::mutex g_seenLock;
// Shared by all threads and guarded by g_seenLock. The single-value setters do not update it: load
// Status 3, let PlLWSL_SetDBStatus write 5, then store the record with 3, and the 3 counts as
// unchanged, so the registry keeps 5.
std::map<DWORD, DBRecord> g_seen;

void Remember(DWORD id, const DBRecord& r) {
  std::lock_guard<std::mutex> lock(g_seenLock);
  g_seen[id] = r;
}

// Copies the record out while the lock is held, so the caller does not keep a reference into the
// map that another thread could erase.
bool Recall(DWORD id, DBRecord* r) {
  std::lock_guard<std::mutex> lock(g_seenLock);
  auto it = g_seen.find(id);
  if (it == g_seen.end()) return false;
  *r = it->second;
  return true;
}

// Without this, a new box under a deleted identifier would be compared with the old one, and
// fields that happen to be equal would not be written to its fresh key.
void Forget(DWORD id) {
  std::lock_guard<std::mutex> lock(g_seenLock);
  g_seen.erase(id);
}

// Stops at the terminator, so leftover bytes behind a shorter text do not count as a change.
bool SameText(const char* a, const char* b) { return std::strncmp(a, b, 260) == 0; }

// Asks for the length first and reads into a buffer of its own, so an oversized value cannot
// overrun the field. A missing, empty or unreadable value leaves the field untouched.
void ReadField(HKEY key, const char* name, char* field) {
  DWORD size = ValueLength(key, name);
  if (!size) return;
  std::vector<char> data(size + 1, '\0');
  if (!ReadBytes(key, name, data.data(), size)) return;
  // A 300-byte value gives 260 copied bytes, the last of which is then replaced by the terminator,
  // leaving 259 characters.
  size_t n = size < 260 ? size : 260;
  std::memcpy(field, data.data(), n);
  if (n == 260) field[259] = '\0';  // a field never loses its terminator
}

// An empty result stands for a missing box, an unreadable path and an empty path alike; the
// callers test for that before they build names.
std::string BoxFolder(DWORD id) {
  char buf[kPathBuffer];
  std::memset(buf, 0, sizeof buf);
  if (PlLWSL_GetDBPath(id, buf) != ERROR_SUCCESS) return std::string();
  return buf;
}

// A single value written by box identifier: the key is created when missing.
template <class F>
int WithBoxKey(DWORD id, F f) {
  // A setter called with an unused identifier therefore leaves a new box key behind. Read access
  // is asked for too, so the callback may read as well as write.
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_WRITE | KEY_READ, true));
  if (!key) return -1;
  // The callback's Win32 code passes through, so 0 is success and -1 is kept for a key that did
  // not open.
  return static_cast<int>(f(key.get()));
}

// -1 as the result means failure, but -1 in *out is a valid "none", so callers have to check the
// result and not the time.
int GetTimeValue(DWORD id, const char* name, PlTime32* out) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  if (!key) return -1;
  return ReadTime(key.get(), name, out) ? 0 : -1;
}

LONG GetTextValue(DWORD id, const char* name, char* buf) {
  if (!buf) return -1;
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  if (!key) return -2;
  return PlLWSL_ReadRegistryValue_STRING(name, key.get(), buf, kPathBuffer);
}

// Web sources live in a subkey of the box key, which is why they have to be deleted before the
// box.
std::string WebSourcePath(DWORD id) { return BoxKeyPath(id) + "\\WebSource"; }

DWORD WebDword(HKEY key, const char* name) {
  DWORD v = 0;
  return ReadDword(key, name, &v) ? v : 0;
}

}  // namespace
}  // namespace boxreg

using namespace boxreg;

// Creates the list key when missing, even for a reader, so a first walk finds an empty list
// instead of failing.
PLLWSL_API HKEY PlLWSL_DBOpenRegistry(REGSAM access) { return OpenPath(BelowRoot("\\DataBase"), access, true); }

PLLWSL_API int PlLWSL_GetNextDBID(HKEY key, DWORD* index, DWORD* id) {
  // Ten digits for the largest identifier, 4294967295, plus the terminator. A longer subkey name
  // makes the enumeration call fail, which ends the walk like the end of the list.
  char name[11];
  DWORD size = sizeof name;
  std::memset(name, 0, sizeof name);
  if (RegEnumKeyExA(key, *index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    *id = 0;
    return -1;
  }
  *id = static_cast<DWORD>(std::strtoul(name, nullptr, 10));
  // Moved after a success alone, so a failed call leaves the position where it was.
  ++*index;
  return 0;
}

PLLWSL_API HKEY PlLWSL_OpenRegistryKey_DB(DWORD id, REGSAM access) {
  // An exact comparison, not a bit test: a mask that merely contains KEY_WRITE does not create the
  // key.
  return OpenPath(BoxKeyPath(id), access, access == KEY_WRITE);
}

PLLWSL_API int PlLWSL_DBLoadFromRegistry(DWORD id, DBRecord* r) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  if (!key) return -1;
  HKEY k = key.get();
  ReadField(k, "Name", r->Name);
  ReadField(k, "Path", r->Path);
  r->Inuse = PlLWSL_ReadDBuse(k);
  ReadTime(k, "Create", &r->Create);
  r->Lang = PlLWSL_ReadDBlanguage(k);
  r->Status = PlLWSL_ReadDBstatus(k);
  r->StatusPrev = PlLWSL_ReadDBstatusPrev(k);
  ReadTime(k, "LastUpdate", &r->LastUpdate);
  ReadTime(k, "LastRefresh", &r->LastRefresh);
  ReadTime(k, "Update", &r->Update);
  ReadTime(k, "Refresh", &r->Refresh);
  // Supplies the default without writing it back, unlike PlLWSL_ReadDBbackup, because this key is
  // open for reading alone.
  DWORD backup = 1;
  r->Backup = ReadDword(k, "Backup", &backup) ? static_cast<int32_t>(backup) : 1;
  // Remembered after the range checks, so a later store compares values in the same reduced form.
  Remember(id, *r);
  return 0;
}

// Reduces a copy of the record to valid values, compares it field by field with the remembered one
// and writes the differences. The copy, not the caller's record, becomes the new baseline.
PLLWSL_API int PlLWSL_DBStoreToRegistry(DWORD id, const DBRecord* record) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_WRITE | KEY_READ, true));
  if (!key) return -1;
  HKEY k = key.get();
  DBRecord r = *record;
  r.Name[259] = r.Path[259] = '\0';
  // The ranges are applied before the comparison. A caller's Status of 25 becomes 0 here, and if 0
  // was remembered, nothing is written.
  r.Inuse = UseRange(r.Inuse);
  r.Lang = LangRange(r.Lang);
  r.Status = StatusRange(r.Status);
  r.StatusPrev = r.Status;
  DBRecord seen;
  const bool known = Recall(id, &seen);
  // Takes a pointer to member, so one test serves the integer and time fields; the texts need
  // SameText because arrays cannot be compared this way. With no remembered record each field
  // counts as changed.
  auto changed = [&](auto field) { return !known || !(r.*field == seen.*field); };
  if (!known || !SameText(r.Name, seen.Name)) PlLWSL_StoreRegistryValue_STRING("Name", k, r.Name);
  if (!known || !SameText(r.Path, seen.Path)) PlLWSL_StoreRegistryValue_STRING("Path", k, r.Path);
  if (changed(&DBRecord::Inuse)) PlLWSL_StoreDBuseToRegistry(k, r.Inuse);
  if (changed(&DBRecord::Create)) StoreTime(k, "Create", r.Create);
  if (changed(&DBRecord::Lang)) PlLWSL_StoreDBlanguageToRegistry(k, r.Lang);
  // Suppose Status 4 and StatusPrev 6 are remembered. A record with Status 7 writes 7 to both
  // values; one with Status 4 writes neither and leaves whatever the registry holds by now.
  if (changed(&DBRecord::Status)) {
    PlLWSL_StoreDBstatusToRegistry(k, r.Status);
    PlLWSL_StoreDBstatusPrevToRegistry(k, r.Status);
  } else {
    // Undoes the earlier assignment from Status, so the remembered record keeps the StatusPrev
    // that was last seen.
    r.StatusPrev = seen.StatusPrev;
  }
  if (changed(&DBRecord::LastUpdate)) StoreTime(k, "LastUpdate", r.LastUpdate);
  if (changed(&DBRecord::LastRefresh)) StoreTime(k, "LastRefresh", r.LastRefresh);
  if (changed(&DBRecord::Update)) StoreTime(k, "Update", r.Update);
  if (changed(&DBRecord::Refresh)) StoreTime(k, "Refresh", r.Refresh);
  if (changed(&DBRecord::Backup)) StoreDword(k, "Backup", static_cast<DWORD>(r.Backup));
  Remember(id, r);
  return 0;
}

PLLWSL_API int PlLWSL_ReadDBlanguage(HKEY key) {
  DWORD v = 0;
  return ReadDword(key, "Lang", &v) ? LangRange(static_cast<int>(v)) : 0;
}
PLLWSL_API int PlLWSL_ReadDBuse(HKEY key) {
  DWORD v = 0;
  return ReadDword(key, "Inuse", &v) ? UseRange(static_cast<int>(v)) : 0;
}
PLLWSL_API int PlLWSL_ReadDBstatus(HKEY key) {
  DWORD v = 0;
  return ReadDword(key, "Status", &v) ? InRange(v, 1, 19) : 0;
}
PLLWSL_API int PlLWSL_ReadDBstatusPrev(HKEY key) {
  DWORD v = 0;
  return ReadDword(key, "StatusPrev", &v) ? InRange(v, 1, 19) : 0;
}
PLLWSL_API int PlLWSL_ReadDBbackup(HKEY key) {
  DWORD v = 0;
  LONG r = PlLWSL_ReadRegistryValue_DWORD("Backup", key, &v);
  // The default is written for a missing value alone; after another error 1 is returned and the
  // registry stays as it is.
  if (r == ERROR_FILE_NOT_FOUND) {
    StoreDword(key, "Backup", 1);
    return 1;
  }
  return r == ERROR_SUCCESS ? static_cast<int>(v) : 1;
}
PLLWSL_API DWORD PlLWSL_ReadDBSourcePathLength(HKEY key) { return ValueLength(key, "Source"); }

PLLWSL_API LONG PlLWSL_StoreDBuseToRegistry(HKEY key, int v) { return StoreDword(key, "Inuse", UseRange(v)); }
PLLWSL_API LONG PlLWSL_StoreDBlanguageToRegistry(HKEY key, int v) { return StoreDword(key, "Lang", LangRange(v)); }
PLLWSL_API LONG PlLWSL_StoreDBstatusToRegistry(HKEY key, int v) { return StoreDword(key, "Status", StatusRange(v)); }
PLLWSL_API LONG PlLWSL_StoreDBstatusPrevToRegistry(HKEY key, int v) {
  return StoreDword(key, "StatusPrev", StatusRange(v));
}

// Writes Status by itself. Unlike a whole-record store it does not touch StatusPrev, so a caller
// who wants both changed makes two calls.
PLLWSL_API int PlLWSL_SetDBStatus(DWORD id, int v) {
  return WithBoxKey(id, [&](HKEY k) { return PlLWSL_StoreDBstatusToRegistry(k, v); });
}
PLLWSL_API int PlLWSL_SetDBStatusPrev(DWORD id, int v) {
  return WithBoxKey(id, [&](HKEY k) { return PlLWSL_StoreDBstatusPrevToRegistry(k, v); });
}
PLLWSL_API int PlLWSL_SetDBCreateDate(DWORD id, PlTime32 t) {
  return WithBoxKey(id, [&](HKEY k) { return StoreTime(k, "Create", t); });
}
PLLWSL_API int PlLWSL_SetDBLastUpdateDate(DWORD id, PlTime32 t) {
  return WithBoxKey(id, [&](HKEY k) { return StoreTime(k, "LastUpdate", t); });
}
PLLWSL_API int PlLWSL_SetDBLastRefreshDate(DWORD id, PlTime32 t) {
  return WithBoxKey(id, [&](HKEY k) { return StoreTime(k, "LastRefresh", t); });
}

PLLWSL_API int PlLWSL_GetDBLanguage(DWORD id) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  return key ? PlLWSL_ReadDBlanguage(key.get()) : 0;
}
PLLWSL_API int PlLWSL_GetDBstatus(DWORD id, int* out) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  *out = key ? PlLWSL_ReadDBstatus(key.get()) : 0;
  return key ? 0 : -1;
}
PLLWSL_API int PlLWSL_GetDBstatusPrev(DWORD id, int* out) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  *out = key ? PlLWSL_ReadDBstatusPrev(key.get()) : 0;
  return key ? 0 : -1;
}
PLLWSL_API int PlLWSL_GetDBCreateDate(DWORD id, PlTime32* out) { return GetTimeValue(id, "Create", out); }
PLLWSL_API int PlLWSL_GetDBUpdateDate(DWORD id, PlTime32* out) { return GetTimeValue(id, "LastUpdate", out); }
PLLWSL_API int PlLWSL_GetDBRefreshDate(DWORD id, PlTime32* out) { return GetTimeValue(id, "LastRefresh", out); }
PLLWSL_API int PlLWSL_GetDBNextUpdateDate(DWORD id, PlTime32* out) { return GetTimeValue(id, "Update", out); }
PLLWSL_API int PlLWSL_GetDBNextRefreshDate(DWORD id, PlTime32* out) { return GetTimeValue(id, "Refresh", out); }
PLLWSL_API LONG PlLWSL_GetDBName(DWORD id, char* buf) { return GetTextValue(id, "Name", buf); }
PLLWSL_API LONG PlLWSL_GetDBPath(DWORD id, char* buf) { return GetTextValue(id, "Path", buf); }

PLLWSL_API int PlLWSL_GetDBBackupState(DWORD id) {
  // Write access is needed because the reader may store the default. The key is not created, so an
  // unknown box gives 1 and leaves no trace.
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ | KEY_WRITE, false));
  return key ? PlLWSL_ReadDBbackup(key.get()) : 1;
}
PLLWSL_API int PlLWSL_GetDBedit(DWORD id) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  DWORD v = 0;
  // The whole && chain is the condition of the ?:, and v is tested last, after the read has filled
  // it. Any nonzero value gives 1.
  return key && ReadDword(key.get(), "Edit", &v) && v ? 1 : 0;
}
PLLWSL_API int PlLWSL_SetDBedit(DWORD id, int flag) {
  return WithBoxKey(id, [&](HKEY k) { return StoreDword(k, "Edit", flag ? 1 : 0); });
}
PLLWSL_API DWORD PlLWSL_ReadLocalContainerLogic() {
  // The value sits on the list key itself and not under a box, so one setting applies to all
  // boxes.
  UniqueKey key(OpenPath(BelowRoot("\\DataBase"), KEY_READ, false));
  DWORD v = 0;
  return key && ReadDword(key.get(), "LocalContainer", &v) ? v : 0;
}
PLLWSL_API LONG PlLWSL_DBDelete(DWORD id) {
  LONG r = RegDeleteKeyA(HKEY_LOCAL_MACHINE, BoxKeyPath(id).c_str());
  // After a failed delete the box still exists, so its baseline has to stay for the next store.
  if (r == ERROR_SUCCESS) Forget(id);
  return r;
}

PLLWSL_API int PlLWSL_DBStoreSourcePathInfo(DWORD id, const void* data, DWORD size) {
  // Folds the many Win32 codes into 0 or -1, so the cause of a failure is not passed on.
  return WithBoxKey(id, [&](HKEY k) { return PlLWSL_StoreRegistryValue_BINARY("Source", k, data, size); }) == 0 ? 0
                                                                                                              : -1;
}
PLLWSL_API DWORD PlLWSL_GetDBSourcePathLength(DWORD id) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  return key ? PlLWSL_ReadDBSourcePathLength(key.get()) : 0;
}
PLLWSL_API LONG PlLWSL_DBLoadSourcePathInfo(DWORD id, void** buffer, DWORD* size) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  if (!key) return -1;
  *size = PlLWSL_ReadDBSourcePathLength(key.get());
  // Returns success with a null buffer, so callers must look at *size before they use the data.
  if (*size == 0) {
    *buffer = nullptr;
    return 0;
  }
  // An allocated block belongs to the caller even if the read below then fails, so it has to be
  // freed whatever the result.
  if (!*buffer) {
    *buffer = std::malloc(*size);
    if (!*buffer) {
      *size = 0;
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  return PlLWSL_ReadRegistryValue_BINARY("Source", key.get(), *buffer, *size);
}
PLLWSL_API int PlLWSL_LoadIscipher(DWORD id) {
  UniqueKey key(OpenPath(BoxKeyPath(id), KEY_READ, false));
  DWORD v = 0;
  // A missing box and a missing value both give -1, which keeps them apart from a stored count of
  // 0.
  return key && ReadDword(key.get(), "SourceC", &v) ? static_cast<int>(v) : -1;
}
PLLWSL_API int PlLWSL_StoreIscipher(DWORD id, DWORD count) {
  return WithBoxKey(id, [&](HKEY k) { return StoreDword(k, "SourceC", count); }) == 0 ? 1 : 0;
}

PLLWSL_API HKEY PlLWSL_DBOpenRegistryWebSrc(DWORD id, REGSAM access) {
  return OpenPath(WebSourcePath(id), access, access == KEY_WRITE);
}
PLLWSL_API int PlLWSL_DBGetWebSrcPathName(DWORD id, char* buf) {
  UniqueKey key(OpenPath(WebSourcePath(id), KEY_READ, false));
  // The key is opened with KEY_READ and not created, so asking for the folder does not add a
  // WebSource key to a box that has none.
  if (!key || !buf) return -1;
  return PlLWSL_ReadRegistryValue_STRING("Folder", key.get(), buf, kPathBuffer) == ERROR_SUCCESS ? 0 : -1;
}
PLLWSL_API int PlLWSL_DBSetWebSrcPathName(DWORD id, const char* text) {
  UniqueKey key(OpenPath(WebSourcePath(id), KEY_WRITE, true));
  if (!key) return -1;
  return PlLWSL_StoreRegistryValue_STRING("Folder", key.get(), text) == ERROR_SUCCESS ? 0 : -1;
}
PLLWSL_API int PlLWSL_DBGetNextWebSrc(HKEY key, DWORD* index, char* name) {
  // Room for 11 characters and the terminator, matching the least size the caller must provide. A
  // longer name gives -1, not 1, and the index stays put, so a repeated call meets the same item.
  DWORD size = 12;
  LONG r = RegEnumKeyExA(key, *index, name, &size, nullptr, nullptr, nullptr, nullptr);
  if (r == ERROR_NO_MORE_ITEMS) return 1;
  if (r != ERROR_SUCCESS) return -1;
  ++*index;
  return 0;
}
PLLWSL_API HKEY PlLWSL_DBOpenSubKeyWebSrc(DWORD id, const char* name, REGSAM access) {
  // As with the box key, exactly KEY_WRITE creates a missing item; other masks need it to exist.
  return OpenPath(WebSourcePath(id) + "\\" + (name ? name : ""), access, access == KEY_WRITE);
}

PLLWSL_API DWORD PlLWSL_ReadDBWebSrcType(HKEY k) { return WebDword(k, "Type"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcSubFolder(HKEY k) { return WebDword(k, "SubFolder"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcLevel(HKEY k) { return WebDword(k, "Level"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcSearchAll(HKEY k) { return WebDword(k, "SearchAll"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcImage(HKEY k) { return WebDword(k, "Image"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcBackGround(HKEY k) { return WebDword(k, "BackGround"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcFrame(HKEY k) { return WebDword(k, "Frame"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcMeta(HKEY k) { return WebDword(k, "Meta"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcNameLength(HKEY k) { return ValueLength(k, "Name"); }
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcURLLength(HKEY k) { return ValueLength(k, "URL"); }
PLLWSL_API LONG PlLWSL_ReadDBWebSrcName(HKEY k, char* buf, DWORD size) {
  return PlLWSL_ReadRegistryValue_STRING("Name", k, buf, size);
}
PLLWSL_API LONG PlLWSL_ReadDBWebSrcURL(HKEY k, char* buf, DWORD size) {
  return PlLWSL_ReadRegistryValue_STRING("URL", k, buf, size);
}
PLLWSL_API LONG PlLWSL_StoreDBWebSrcType(HKEY k, DWORD v) { return StoreDword(k, "Type", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcSubFolder(HKEY k, DWORD v) { return StoreDword(k, "SubFolder", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcLevel(HKEY k, DWORD v) { return StoreDword(k, "Level", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcSearchAll(HKEY k, DWORD v) { return StoreDword(k, "SearchAll", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcImage(HKEY k, DWORD v) { return StoreDword(k, "Image", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcBackGround(HKEY k, DWORD v) { return StoreDword(k, "BackGround", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcFrame(HKEY k, DWORD v) { return StoreDword(k, "Frame", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcMeta(HKEY k, DWORD v) { return StoreDword(k, "Meta", v); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcName(HKEY k, const char* t) { return PlLWSL_StoreRegistryValue_STRING("Name", k, t); }
PLLWSL_API LONG PlLWSL_StoreDBWebSrcURL(HKEY k, const char* t) { return PlLWSL_StoreRegistryValue_STRING("URL", k, t); }

PLLWSL_API LONG PlLWSL_DeleteDBWebSrcItems(DWORD id) {
  UniqueKey key(OpenPath(WebSourcePath(id), KEY_ALL_ACCESS, false));
  if (!key) return 0;
  // Names are gathered before anything is deleted, because a deletion shifts the indexes and a
  // combined loop would skip items.
  std::vector<std::string> names;
  // Registry key names have at most 255 characters, so this buffer takes names that are too long
  // for PlLWSL_DBGetNextWebSrc.
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    LONG r = RegDeleteKeyA(key.get(), it->c_str());
    // Stops at the first failure. Items deleted up to then stay deleted, and a second call goes on
    // with the rest.
    if (r != ERROR_SUCCESS) return r;
  }
  return 0;
}

PLLWSL_API LONG PlLWSL_DeleteDBWebSrc(DWORD id) {
  LONG r = PlLWSL_DeleteDBWebSrcItems(id);
  // While an item is left, the WebSource key cannot be deleted either, so the first error is the
  // useful one to return.
  if (r != ERROR_SUCCESS) return r;
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, WebSourcePath(id).c_str());
}

// Scans forward once and remembers the last separator of each kind. Searching backwards would not
// do, since a byte can be told apart as a trail byte only from what precedes it.
PLLWSL_API char* PlLWSL_GetDBbindNameFromPath(const char* path, char* out) {
  const char* back = nullptr;
  const char* slash = nullptr;
  for (const char* p = path; p && *p; ++p) {
    // In double-byte text the second byte may equal the backslash code, so both bytes are stepped
    // over. The test of p[1] keeps a lone lead byte at the end from carrying the scan past the
    // terminator.
    if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '\\') back = p;
    if (*p == '/') slash = p;
  }
  // A backslash wins over a slash wherever they stand: C:\a/b gives a/b. Without a separator the
  // whole path is the name, a path ending in a backslash gives an empty name, and so does a null
  // path.
  const char* name = back ? back + 1 : slash ? slash + 1 : (path ? path : "");
  std::strcpy(out, name);
  return out;
}

PLLWSL_API int PlLWSL_GetDBPathByBindName(const char* bindName, char* out) {
  UniqueKey list(PlLWSL_DBOpenRegistry(KEY_READ));
  if (!list) return -1;
  DWORD index = 0, id = 0;
  while (PlLWSL_GetNextDBID(list.get(), &index, &id) == 0) {
    char folder[kPathBuffer];
    std::memset(folder, 0, sizeof folder);
    if (PlLWSL_GetDBPath(id, folder) != ERROR_SUCCESS) break;
    char bind[kPathBuffer];
    PlLWSL_GetDBbindNameFromPath(folder, bind);
    // The comparison is case-sensitive, so "News" does not match "news". With several matching
    // boxes the first in enumeration order is returned.
    if (std::strcmp(bind, bindName) == 0) {
      std::strcpy(out, folder);
      return 0;
    }
  }
  return -2;
}

// The language is accepted but not used, so both languages share one file per box. The result is
// the length of the name written to out.
PLLWSL_API int PlLWSL_DBCustumBldPrefFileName(DWORD id, int, char* out) {
  std::string folder = BoxFolder(id);
  // The folder C:\box gives C:\box\lwspref and the result 14; without a folder the bare name is
  // used and the result is 7.
  std::string name = folder.empty() ? std::string("lwspref") : folder + "\\lwspref";
  CopyOut(out, kPathBuffer, name);
  return static_cast<int>(std::strlen(out));
}

PLLWSL_API char* PlLWSL_PldbbldFileName(DWORD id, char* out, const char* folder) {
  std::string name;
  // A null or empty folder gives the bare file name, without a leading backslash that would point
  // at the root.
  if (folder && *folder) name = std::string(folder) + "\\";
  name += "lwdbbld" + IdString(id) + ".def";
  CopyOut(out, kPathBuffer, name);
  return out;
}

// A lock counts while its file cannot be deleted: the platform layer's share modes keep a file
// that its owner holds open, so only locks left behind by programs that ended go here.
PLLWSL_API int PlLWSL_IsLockedDB(DWORD id) {
  std::string folder = BoxFolder(id);
  // Without a folder there is nothing to search, and the patterns below would otherwise point at
  // the root of the current drive.
  if (folder.empty()) return 0;
  WIN32_FIND_DATAA fd;
  UniqueFind find(FindFirstFileA((folder + "\\LWHF*.LCK").c_str(), &fd));
  if (find) {
    bool held = false;
    do {
      // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves on to
      // the next entry.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::string lock = folder + "\\" + fd.cFileName;
      DeleteFileA(lock.c_str());
      // Looks at whether the file is still there and not at the result of the delete, so a lock
      // its owner removed in the meantime does not count as held. The first held lock ends the
      // loop.
      if (GetFileAttributesA(lock.c_str()) != INVALID_FILE_ATTRIBUTES) held = true;
    } while (!held && FindNextFileA(find.get(), &fd));
    find.reset();
    if (held) return 1;
  }
  // Tested after the other locks, and without a search because its name is fixed. A build lock
  // alone is enough to report the box as locked.
  std::string build = folder + "\\HFBuild.lck";
  DeleteFileA(build.c_str());
  return GetFileAttributesA(build.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
