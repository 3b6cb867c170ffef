// The box registry library: where boxes, web sources, schedules and the builder's and search
// service's settings live in the registry, and the flat functions through which the manager,
// the wizard and the scheduler read and write them. Callers own every buffer; no function
// throws or keeps a key open between calls.
#pragma once

#include <cstdint>

#include "win32/windows.h"

// C linkage exports the names without C++ mangling, so two functions here cannot share a name and
// differ in parameters alone. The symbol says nothing about the parameter list: a caller built
// against an older list still links, so change both sides together.
#define PLLWSL_API extern "C" PEL_EXPORT

// Stored times are 32-bit calendar seconds; -1 means none.
typedef int32_t PlTime32;

// One information box, in the order the manager's box object begins with.
struct DBRecord {
  // The layout is shared, so fields must not be moved or inserted. Two 260-byte texts put Inuse at
  // offset 520, and ten 4-byte fields end the record at 560 bytes with no padding.
  char Name[260];
  char Path[260];
  // Valid values are 1 and 2; anything else is read and stored as 0.
  int32_t Inuse;
  PlTime32 Create;
  // Kept to 1 or 2 in both directions, with 0 for a missing or other value.
  int32_t Lang;
  // Kept to 1..19; a 20, for example, is read and stored as 0.
  int32_t Status;
  // Output of a load. PlLWSL_DBStoreToRegistry ignores what the caller puts here and derives the
  // stored value from Status.
  int32_t StatusPrev;
  // The "Last" pair holds past moments and the pair without it the next ones; the getters below
  // use other words for the same values, so match them by value name.
  PlTime32 LastUpdate;
  PlTime32 LastRefresh;
  PlTime32 Update;
  PlTime32 Refresh;
  // Loads as 1 when the registry holds no value.
  int32_t Backup;
};

// One schedule: ten 32-bit fields.
struct ScdRecord {
  // Ten 4-byte fields make 40 bytes without padding; a change of width or order changes the layout
  // for code that shares the record.
  int32_t Status;
  int32_t EndCode;
  int32_t Database;
  int32_t ExecKind;
  int32_t Type;
  PlTime32 DateTime;
  int32_t DayOfWeek;
  PlTime32 StartDT;
  int32_t WaitOrder;
  int32_t Interval;
};

// The schedule accessors below pass these as plain int, so the compiler does not check that a
// number belongs to the right enum.
enum ExecKind { kExecBuild = 1, kExecUpdate = 2, kExecRebuild = 3 };
enum ScheduleType { kScdOnce = 1, kScdDaily = 2, kScdWeekly = 3, kScdNoRule = 4, kScdInterval = 5 };

// ---- Roots, key paths, identifiers, value helpers, named objects, files

PLLWSL_API void PlLWSL_SetRegSubkey_VADUDI(const char* path);
// The path getters take no size, so the caller alone is responsible for the room in buf.
PLLWSL_API char* PlLWSL_GetRegSubkey_VADUDI(char* buf);
PLLWSL_API void PlLWSL_SetRegSubkey_LWSMGR(const char* sub);
PLLWSL_API char* PlLWSL_GetRegSubkey_LWSMGR(char* buf);
PLLWSL_API char* PlLWSL_GetRegSubkey_DB(char* buf);
PLLWSL_API char* PlLWSL_GetRegSubkey_LocalContainer(char* buf);
PLLWSL_API char* PlLWSL_GetRegSubkey_Schedule(char* buf);
PLLWSL_API char* PlLWSL_GetRegSubkey_SVCPREFS(char* buf);
PLLWSL_API char* PlLWSL_GetRegSubkey_OVPREFS(char* buf);
PLLWSL_API char* PlLWSL_GetRegSubkey_OVPREFS_LANG(char* buf, int lang);

PLLWSL_API LONG PlLWSL_OpenRegistrySubkey(const char* path, REGSAM access, HKEY* out, int create);
PLLWSL_API LONG PlLWSL_ReadRegistryValue_STRING(const char* name, HKEY key, void* buf, DWORD size);
PLLWSL_API LONG PlLWSL_ReadRegistryValue_BINARY(const char* name, HKEY key, void* buf, DWORD size);
// Returns a Win32 error code. PlLWSL_ReadDBbackup depends on ERROR_FILE_NOT_FOUND being distinct
// from other failures, as it writes a default in that case alone.
PLLWSL_API LONG PlLWSL_ReadRegistryValue_DWORD(const char* name, HKEY key, DWORD* out);
PLLWSL_API LONG PlLWSL_ReadRegistryValue_STRING_MULTI(const char* name, HKEY key, void* buf, DWORD* size);
// Takes the value by address, so a constant has to be put in a variable first.
PLLWSL_API LONG PlLWSL_StoreRegistryValue_DWORD(const char* name, HKEY key, const DWORD* value);
PLLWSL_API LONG PlLWSL_StoreRegistryValue_STRING(const char* name, HKEY key, const char* text);
PLLWSL_API LONG PlLWSL_StoreRegistryValue_BINARY(const char* name, HKEY key, const void* data, DWORD size);
PLLWSL_API LONG PlLWSL_StoreRegistryValue_STRING_MULTI(const char* name, HKEY key, const void* data, DWORD size);

PLLWSL_API DWORD PlLWSL_GenerateDatabaseID();
PLLWSL_API void PlLWSL_InitScheduleIDGenerator();
PLLWSL_API int PlLWSL_GenerateScheduleID();
PLLWSL_API char* PlLWSL_DBIDString(char* buf, DWORD id);
PLLWSL_API char* PlLWSL_ScdIDString(char* buf, DWORD id);

PLLWSL_API char* PlLWSL_EventNameScdAddNotice(char* buf);
PLLWSL_API char* PlLWSL_EventNameScdDelNotice(char* buf);
PLLWSL_API char* PlLWSL_EventNameStopScdWatch(char* buf);
PLLWSL_API char* PlLWSL_EventNameScdChangedNotice(char* buf, DWORD scd);
PLLWSL_API char* PlLWSL_EventNameTimerWatchReset(char* buf);
PLLWSL_API char* PlLWSL_EventNameEnQue(char* buf);
PLLWSL_API char* PlLWSL_EventNameStopScdExec(char* buf);
PLLWSL_API char* PlLWSL_MutexNameExecQue(char* buf);
PLLWSL_API char* PlLWSL_TimerNameSchedule(char* buf, DWORD scd);
PLLWSL_API char* PlLWSL_EventNameJPServerRestart(char* buf);
PLLWSL_API char* PlLWSL_EventNameEGServerRestart(char* buf);
PLLWSL_API char* PlLWSL_EventNameJPServerStop(char* buf);
PLLWSL_API char* PlLWSL_EventNameEGServerStop(char* buf);
PLLWSL_API HANDLE PlLWSL_CreateNamedEvent(const char* name, BOOL manualReset);
PLLWSL_API BOOL PlLWSL_ScdAddNotice(DWORD scd);
PLLWSL_API BOOL PlLWSL_ScdDeleteNotice(DWORD scd);
PLLWSL_API BOOL PlLWSL_ScdChangeNotice(DWORD scd);
PLLWSL_API int PlLWSL_AcceptNewScd(DWORD scd);
PLLWSL_API int PlLWSL_MarkChangeScd(DWORD scd);

PLLWSL_API int PlLWSL_GetPlatformID();
PLLWSL_API BOOL PlLWSL_time_tToFileTime(PlTime32 t, FILETIME* out);
PLLWSL_API void PlLWSL_splitPath(const char* path, char* out);
PLLWSL_API int PlLWSL_CopyAllFile(const char* src, const char* dst, BOOL overwrite);
PLLWSL_API int PlLWSL_DeleteFiles(const char* dir, const char* pattern);
PLLWSL_API int PlLWSL_DeleteAllFile(const char* dir);

// Weekdays: the dialogs and the registration-info file count Sunday = 0, stored schedules
// Monday = 0. A stored value outside 0..6 shows as Sunday.
PLLWSL_API int PlLWSL_WeekdayToStored(int sundayFirst);
// With both countings, Sunday is 0 in a dialog and 6 in a stored schedule, and Monday is 1 and 0.
PLLWSL_API int PlLWSL_WeekdayFromStored(int mondayFirst);

// ---- Box records

PLLWSL_API HKEY PlLWSL_DBOpenRegistry(REGSAM access);
// Start with *index at 0 and call until the result is not 0. The index moves on after a success,
// and deleting boxes during the walk shifts the positions still to come.
PLLWSL_API int PlLWSL_GetNextDBID(HKEY key, DWORD* index, DWORD* id);
// Creates the box key if access is exactly KEY_WRITE; a combination such as KEY_READ | KEY_WRITE
// opens an existing key or fails. The caller closes the returned key.
PLLWSL_API HKEY PlLWSL_OpenRegistryKey_DB(DWORD id, REGSAM access);
// Returns -1 and leaves the record alone if the box has no key. A missing Name or Path leaves that
// field as it was, so clear the record before the call. The result also becomes the baseline for
// the next store.
PLLWSL_API int PlLWSL_DBLoadFromRegistry(DWORD id, DBRecord* record);
// Writes the differences from this process's last load or store of the box, or the whole record if
// there was none. Creates the key when missing.
PLLWSL_API int PlLWSL_DBStoreToRegistry(DWORD id, const DBRecord* record);

PLLWSL_API int PlLWSL_ReadDBlanguage(HKEY key);
PLLWSL_API int PlLWSL_ReadDBuse(HKEY key);
PLLWSL_API int PlLWSL_ReadDBstatus(HKEY key);
PLLWSL_API int PlLWSL_ReadDBstatusPrev(HKEY key);
// Stores the default 1 when the value is missing, so the key needs write access as well as read
// access for that to work.
PLLWSL_API int PlLWSL_ReadDBbackup(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBSourcePathLength(HKEY key);
// The four store functions from here replace an out-of-range value by 0 and write that, rather
// than refusing the call.
PLLWSL_API LONG PlLWSL_StoreDBuseToRegistry(HKEY key, int value);
PLLWSL_API LONG PlLWSL_StoreDBlanguageToRegistry(HKEY key, int value);
PLLWSL_API LONG PlLWSL_StoreDBstatusToRegistry(HKEY key, int value);
PLLWSL_API LONG PlLWSL_StoreDBstatusPrevToRegistry(HKEY key, int value);

// The setters create a missing box key. They return -1 if it cannot be opened, otherwise the
// result of the write, where 0 is success.
PLLWSL_API int PlLWSL_SetDBStatus(DWORD id, int value);
PLLWSL_API int PlLWSL_SetDBStatusPrev(DWORD id, int value);
PLLWSL_API int PlLWSL_SetDBCreateDate(DWORD id, PlTime32 t);
PLLWSL_API int PlLWSL_SetDBLastUpdateDate(DWORD id, PlTime32 t);
PLLWSL_API int PlLWSL_SetDBLastRefreshDate(DWORD id, PlTime32 t);
PLLWSL_API int PlLWSL_GetDBLanguage(DWORD id);
// Separates an unknown box (-1) from a box whose status is missing or out of range (0 with *out
// set to 0).
PLLWSL_API int PlLWSL_GetDBstatus(DWORD id, int* out);
PLLWSL_API int PlLWSL_GetDBstatusPrev(DWORD id, int* out);
PLLWSL_API int PlLWSL_GetDBCreateDate(DWORD id, PlTime32* out);
// Reads "LastUpdate", the past moment; PlLWSL_GetDBNextUpdateDate reads "Update". The two refresh
// getters split in the same way.
PLLWSL_API int PlLWSL_GetDBUpdateDate(DWORD id, PlTime32* out);
PLLWSL_API int PlLWSL_GetDBRefreshDate(DWORD id, PlTime32* out);
PLLWSL_API int PlLWSL_GetDBNextUpdateDate(DWORD id, PlTime32* out);
PLLWSL_API int PlLWSL_GetDBNextRefreshDate(DWORD id, PlTime32* out);
// buf must hold kPathBuffer bytes, since that size is passed on to the read. Returns -1 for a null
// buf, -2 if the box key cannot be opened, otherwise a Win32 code.
PLLWSL_API LONG PlLWSL_GetDBName(DWORD id, char* buf);
PLLWSL_API LONG PlLWSL_GetDBPath(DWORD id, char* buf);
PLLWSL_API int PlLWSL_GetDBBackupState(DWORD id);
PLLWSL_API int PlLWSL_GetDBedit(DWORD id);
PLLWSL_API int PlLWSL_SetDBedit(DWORD id, int flag);
PLLWSL_API DWORD PlLWSL_ReadLocalContainerLogic();
// Win32 refuses to delete a key that still has subkeys, so call PlLWSL_DeleteDBWebSrc first for a
// box with web sources.
PLLWSL_API LONG PlLWSL_DBDelete(DWORD id);

PLLWSL_API int PlLWSL_DBStoreSourcePathInfo(DWORD id, const void* data, DWORD size);
PLLWSL_API DWORD PlLWSL_GetDBSourcePathLength(DWORD id);
// *buffer null: allocated with malloc for the caller to free.
PLLWSL_API LONG PlLWSL_DBLoadSourcePathInfo(DWORD id, void** buffer, DWORD* size);
PLLWSL_API int PlLWSL_LoadIscipher(DWORD id);
// Returns 1 for success and 0 for failure, the reverse of the setters around it.
PLLWSL_API int PlLWSL_StoreIscipher(DWORD id, DWORD count);

PLLWSL_API HKEY PlLWSL_DBOpenRegistryWebSrc(DWORD id, REGSAM access);
PLLWSL_API int PlLWSL_DBGetWebSrcPathName(DWORD id, char* buf);
PLLWSL_API int PlLWSL_DBSetWebSrcPathName(DWORD id, const char* text);
// Returns 0 for an item, 1 at the end and -1 on failure. name must hold 12 bytes.
PLLWSL_API int PlLWSL_DBGetNextWebSrc(HKEY key, DWORD* index, char* name);
PLLWSL_API HKEY PlLWSL_DBOpenSubKeyWebSrc(DWORD id, const char* name, REGSAM access);
// These reads give 0 for a missing value, the same as for a stored 0.
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcType(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcSubFolder(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcLevel(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcSearchAll(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcImage(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcBackGround(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcFrame(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcMeta(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcNameLength(HKEY key);
PLLWSL_API DWORD PlLWSL_ReadDBWebSrcURLLength(HKEY key);
PLLWSL_API LONG PlLWSL_ReadDBWebSrcName(HKEY key, char* buf, DWORD size);
PLLWSL_API LONG PlLWSL_ReadDBWebSrcURL(HKEY key, char* buf, DWORD size);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcType(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcSubFolder(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcLevel(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcSearchAll(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcImage(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcBackGround(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcFrame(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcMeta(HKEY key, DWORD value);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcName(HKEY key, const char* text);
PLLWSL_API LONG PlLWSL_StoreDBWebSrcURL(HKEY key, const char* text);
// A box without web sources counts as success and gives 0.
PLLWSL_API LONG PlLWSL_DeleteDBWebSrcItems(DWORD id);
PLLWSL_API LONG PlLWSL_DeleteDBWebSrc(DWORD id);

// out needs room for the last path component and its terminator; no size is passed.
PLLWSL_API char* PlLWSL_GetDBbindNameFromPath(const char* path, char* out);
// Returns 0 when found, -1 if the box list cannot be opened and -2 without a match.
PLLWSL_API int PlLWSL_GetDBPathByBindName(const char* bindName, char* out);
PLLWSL_API int PlLWSL_DBCustumBldPrefFileName(DWORD id, int language, char* out);
PLLWSL_API char* PlLWSL_PldbbldFileName(DWORD id, char* out, const char* folder);
// Not a pure query: it tries to delete the lock files it finds in the box folder.
PLLWSL_API int PlLWSL_IsLockedDB(DWORD id);

// ---- Schedules

PLLWSL_API HKEY PlLWSL_ScdOpenRegistry(REGSAM access);
PLLWSL_API int PlLWSL_GetNextScheduleID(HKEY key, DWORD* index);
// Creation is asked for through its own argument here, not derived from access as in
// PlLWSL_OpenRegistryKey_DB.
PLLWSL_API HKEY PlLWSL_OpenRegistryKey_Scd(DWORD id, REGSAM access, int create);
PLLWSL_API int PlLWSL_CheckScdRegisted(DWORD id);
PLLWSL_API int PlLWSL_ReadSCHEDULESTATUS(HKEY key);
PLLWSL_API int PlLWSL_ReadEXECKIND(HKEY key);
PLLWSL_API int PlLWSL_ReadSCHEDULETYPE(HKEY key);
PLLWSL_API LONG PlLWSL_StoreSCHEDULESTATUS(HKEY key, int value);
PLLWSL_API LONG PlLWSL_StoreEXECKIND(HKEY key, int value);
PLLWSL_API LONG PlLWSL_StoreSCHEDULETYPE(HKEY key, int value);
PLLWSL_API int PlLWSL_ScdLoadFromRegistry(DWORD id, ScdRecord* record);
PLLWSL_API int PlLWSL_ScdStoreToRegistry(DWORD id, const ScdRecord* record);
PLLWSL_API int PlLWSL_GetSCHEDULESTATUS(DWORD id);
PLLWSL_API int PlLWSL_GetSCHEDULETYPE(DWORD id);
PLLWSL_API int PlLWSL_GetEXECKIND(DWORD id);
PLLWSL_API int PlLWSL_GetScdEndCode(DWORD id);
PLLWSL_API PlTime32 PlLWSL_GetScdStartDT(DWORD id);
PLLWSL_API PlTime32 PlLWSL_GetScdBaseDT(DWORD id);
PLLWSL_API int PlLWSL_GetScdWaitOrder(DWORD id);
PLLWSL_API DWORD PlLWSL_GetScdDBID(DWORD id, DWORD* box);
PLLWSL_API int PlLWSL_SetScdStatus(DWORD id, int value);
PLLWSL_API int PlLWSL_SetScdEndCode(DWORD id, int value);
PLLWSL_API int PlLWSL_SetScdWaitOrder(DWORD id, int value);
PLLWSL_API int PlLWSL_SetScdStartDT(DWORD id, PlTime32 t);
PLLWSL_API int PlLWSL_SetScdBaseDT(DWORD id, PlTime32 t);
PLLWSL_API int PlLWSL_ScdDelete(DWORD id);
PLLWSL_API int PlLWSL_MarkDeleteScd(DWORD id);
// The next run, or -1 (no rule, or a moment outside 1970..2037).
PLLWSL_API PlTime32 PlLWSL_CalculateNextExecuteDT(const ScdRecord* record, PlTime32 base);

// ---- Builder and search-service settings

PLLWSL_API int PlLWSL_ReadPldbbldName(int language, char* buf);
PLLWSL_API int PlLWSL_ReadPldbbldPriority(int language, DWORD* priorityClass);
PLLWSL_API int PlLWSL_ReadClserverPriority(int language, DWORD* priorityClass);
PLLWSL_API int PlLWSL_ReadPllib32(char* buf);
PLLWSL_API int PlLWSL_PlLWSvcLogFileName(char* buf);
// From here the buffer comes before the language, the reverse of PlLWSL_ReadPldbbldName and the
// priority readers.
PLLWSL_API int PlLWSL_BLDPrefOriginalFileName(char* buf, int language);
PLLWSL_API LONG PlLWSL_ReadBindingFileName(char* buf, int language);
PLLWSL_API LONG PlLWSL_ReadPrefDefaultDataPath(char* buf, int language);
PLLWSL_API LONG PlLWSL_ReadPrefLanguage(char* buf, int language);
PLLWSL_API LONG PlLWSL_ReadPrefLexicons(char* buf, int language);
PLLWSL_API LONG PlLWSL_ReadPrefJMorphDic(char* buf, int language);
PLLWSL_API LONG PlLWSL_ReadPrefTempDir(char* buf, int language);
// The two list readers take the buffer size as a third argument, unlike the single-value readers
// above them.
PLLWSL_API DWORD PlLWSL_ReadDataPathList(char* buf, int language, DWORD size);
PLLWSL_API LONG PlLWSL_StoreDataPathList(const char* list, int language);
PLLWSL_API DWORD PlLWSL_ReadPrefDataPath(char* buf, int language, DWORD size);
PLLWSL_API int PlLWSL_StorePrefDataPath(const char* list, int language);
PLLWSL_API char* PlLWSL_Insert5Ccode(char* text);
