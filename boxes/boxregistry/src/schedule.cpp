// Schedule records and the next-run computation.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "internal.h"

namespace boxreg {
namespace {

int Ranged(HKEY key, const char* name, int hi) {
  DWORD v = 0;
  return ReadDword(key, name, &v) && v >= 1 && v <= static_cast<DWORD>(hi) ? static_cast<int>(v) : 0;
}

LONG StoreRanged(HKEY key, const char* name, int v, int hi) {
  DWORD d = v >= 1 && v <= hi ? static_cast<DWORD>(v) : 0;
  return PlLWSL_StoreRegistryValue_DWORD(name, key, &d);
}

void LoadDword(HKEY key, const char* name, int32_t* field) {
  DWORD v = 0;
  if (ReadDword(key, name, &v)) *field = static_cast<int32_t>(v);
}

LONG StoreInt(HKEY key, const char* name, int32_t v) {
  DWORD d = static_cast<DWORD>(v);
  return PlLWSL_StoreRegistryValue_DWORD(name, key, &d);
}

template <class F>
int WithScheduleKey(DWORD id, F f) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ | KEY_WRITE, false));
  if (!key) return -1;
  return f(key.get()) == ERROR_SUCCESS ? 0 : -1;
}

// Stored times are 32-bit and schedules run from 1970 to 2037: anything else has no next run.
PlTime32 Checked(time_t t) {
  if (t < 0 || t > INT32_MAX) return -1;
  struct tm tm;
  if (!localtime_r(&t, &tm) || tm.tm_year + 1900 >= 2038 || tm.tm_year + 1900 < 1970) return -1;
  return static_cast<PlTime32>(t);
}

bool Local(time_t t, struct tm* out) { return localtime_r(&t, out) != nullptr; }

time_t MakeTime(struct tm tm) {
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// The local date of `day` with hour and minute moved on, second 0.
time_t Advanced(time_t day, long long addHours, long long addMinutes) {
  struct tm tm;
  if (!Local(day, &tm)) return -1;
  long long h = tm.tm_hour + addHours, m = tm.tm_min + addMinutes;
  if (h > INT_MAX || m > INT_MAX) return -1;
  tm.tm_hour = static_cast<int>(h);
  tm.tm_min = static_cast<int>(m);
  tm.tm_sec = 0;
  return MakeTime(tm);
}

}  // namespace
}  // namespace boxreg

using namespace boxreg;

PLLWSL_API HKEY PlLWSL_ScdOpenRegistry(REGSAM access) { return OpenPath(BelowRoot("\\Schedule"), access, true); }

PLLWSL_API int PlLWSL_GetNextScheduleID(HKEY key, DWORD* index) {
  char name[256];
  DWORD size = sizeof name;
  if (RegEnumKeyExA(key, *index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return 0;
  ++*index;
  return static_cast<int>(std::strtol(name, nullptr, 10));
}

PLLWSL_API HKEY PlLWSL_OpenRegistryKey_Scd(DWORD id, REGSAM access, int create) {
  return OpenPath(ScheduleKeyPath(id), access, create == 1);
}

PLLWSL_API int PlLWSL_CheckScdRegisted(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  return key ? 1 : 0;
}

PLLWSL_API int PlLWSL_ReadSCHEDULESTATUS(HKEY key) { return Ranged(key, "Status", 9); }
PLLWSL_API int PlLWSL_ReadEXECKIND(HKEY key) { return Ranged(key, "ExecKind", 3); }
PLLWSL_API int PlLWSL_ReadSCHEDULETYPE(HKEY key) { return Ranged(key, "Type", 5); }
PLLWSL_API LONG PlLWSL_StoreSCHEDULESTATUS(HKEY key, int v) { return StoreRanged(key, "Status", v, 9); }
PLLWSL_API LONG PlLWSL_StoreEXECKIND(HKEY key, int v) { return StoreRanged(key, "ExecKind", v, 3); }
PLLWSL_API LONG PlLWSL_StoreSCHEDULETYPE(HKEY key, int v) { return StoreRanged(key, "Type", v, 5); }

PLLWSL_API int PlLWSL_ScdLoadFromRegistry(DWORD id, ScdRecord* r) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  if (!key) return -1;
  HKEY k = key.get();
  r->Status = PlLWSL_ReadSCHEDULESTATUS(k);
  LoadDword(k, "EndCode", &r->EndCode);
  LoadDword(k, "Database", &r->Database);
  r->ExecKind = PlLWSL_ReadEXECKIND(k);
  r->Type = PlLWSL_ReadSCHEDULETYPE(k);
  ReadTime(k, "DateTime", &r->DateTime);
  LoadDword(k, "DayOfWeek", &r->DayOfWeek);
  ReadTime(k, "StartDT", &r->StartDT);
  LoadDword(k, "WaitOrder", &r->WaitOrder);
  LoadDword(k, "Interval", &r->Interval);
  return 0;
}

PLLWSL_API int PlLWSL_ScdStoreToRegistry(DWORD id, const ScdRecord* r) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ | KEY_WRITE, true));
  if (!key) return -1;
  HKEY k = key.get();
  PlLWSL_StoreSCHEDULESTATUS(k, r->Status);
  StoreInt(k, "Database", r->Database);
  PlLWSL_StoreEXECKIND(k, r->ExecKind);
  PlLWSL_StoreSCHEDULETYPE(k, r->Type);
  StoreTime(k, "DateTime", r->DateTime);
  StoreInt(k, "DayOfWeek", r->DayOfWeek);
  StoreInt(k, "WaitOrder", r->WaitOrder);
  StoreInt(k, "Interval", r->Interval);
  return 0;
}

PLLWSL_API int PlLWSL_GetSCHEDULESTATUS(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  return key ? PlLWSL_ReadSCHEDULESTATUS(key.get()) : 0;
}
PLLWSL_API int PlLWSL_GetSCHEDULETYPE(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  return key ? PlLWSL_ReadSCHEDULETYPE(key.get()) : 0;
}
PLLWSL_API int PlLWSL_GetEXECKIND(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  return key ? PlLWSL_ReadEXECKIND(key.get()) : 0;
}
PLLWSL_API int PlLWSL_GetScdEndCode(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  DWORD v = 0;
  return key && ReadDword(key.get(), "EndCode", &v) ? static_cast<int>(v) : -1;
}
PLLWSL_API PlTime32 PlLWSL_GetScdStartDT(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  PlTime32 t = -1;
  return key && ReadTime(key.get(), "StartDT", &t) ? t : -1;
}
PLLWSL_API PlTime32 PlLWSL_GetScdBaseDT(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  PlTime32 t = -1;
  return key && ReadTime(key.get(), "BaseDT", &t) ? t : -1;
}
PLLWSL_API int PlLWSL_GetScdWaitOrder(DWORD id) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  if (!key) return -1;
  DWORD v = 0;
  return ReadDword(key.get(), "WaitOrder", &v) ? static_cast<int>(v) : 0;
}
PLLWSL_API DWORD PlLWSL_GetScdDBID(DWORD id, DWORD* box) {
  UniqueKey key(OpenPath(ScheduleKeyPath(id), KEY_READ, false));
  if (key) ReadDword(key.get(), "Database", box);
  return *box;
}
PLLWSL_API int PlLWSL_SetScdStatus(DWORD id, int v) {
  return WithScheduleKey(id, [&](HKEY k) { return PlLWSL_StoreSCHEDULESTATUS(k, v); });
}
PLLWSL_API int PlLWSL_SetScdEndCode(DWORD id, int v) {
  return WithScheduleKey(id, [&](HKEY k) { return StoreInt(k, "EndCode", v); });
}
PLLWSL_API int PlLWSL_SetScdWaitOrder(DWORD id, int v) {
  return WithScheduleKey(id, [&](HKEY k) { return StoreInt(k, "WaitOrder", v); });
}
PLLWSL_API int PlLWSL_SetScdStartDT(DWORD id, PlTime32 t) {
  return WithScheduleKey(id, [&](HKEY k) { return StoreTime(k, "StartDT", t); });
}
PLLWSL_API int PlLWSL_SetScdBaseDT(DWORD id, PlTime32 t) {
  return WithScheduleKey(id, [&](HKEY k) { return StoreTime(k, "BaseDT", t); });
}
PLLWSL_API int PlLWSL_ScdDelete(DWORD id) {
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, ScheduleKeyPath(id).c_str()) == ERROR_SUCCESS ? 0 : -1;
}
PLLWSL_API int PlLWSL_MarkDeleteScd(DWORD id) {
  int status = PlLWSL_GetSCHEDULESTATUS(id);
  PlLWSL_SetScdStatus(id, status == 3 || status == 4 ? 7 : 6);
  return 0;
}

PLLWSL_API PlTime32 PlLWSL_CalculateNextExecuteDT(const ScdRecord* r, PlTime32 base) {
  if (!r) return -1;
  const time_t current = time(nullptr);
  const time_t now = base != -1 ? base : current;
  struct tm at, day;
  switch (r->Type) {
    case kScdOnce:
      return Local(r->DateTime, &at) ? Checked(r->DateTime) : -1;
    case kScdDaily: {
      if (!Local(now, &day) || !Local(r->DateTime, &at)) return -1;
      day.tm_hour = at.tm_hour, day.tm_min = at.tm_min, day.tm_sec = at.tm_sec;
      time_t t = MakeTime(day);
      if (t == -1) return -1;
      return Checked(t > now ? t : t + 86400);
    }
    case kScdWeekly: {
      if (!Local(now, &day) || !Local(r->DateTime, &at)) return -1;
      day.tm_hour = at.tm_hour, day.tm_min = at.tm_min, day.tm_sec = at.tm_sec;
      int target = ((r->DayOfWeek + 1) % 7 + 7) % 7;
      int d = target - day.tm_wday;
      time_t t = MakeTime(day);
      if (t == -1) return -1;
      if (d != 0) return Checked(t + static_cast<time_t>(d < 0 ? d + 7 : d) * 86400);
      return Checked(t > now ? t : t + 604800);
    }
    case kScdInterval: {
      const long long hours = r->Interval / 3600, minutes = (r->Interval / 60) % 60;
      if (base == -1 && r->DateTime > current - 60) return Checked(Advanced(r->DateTime, 0, 0));
      // Below a minute no run is defined (the steps count whole minutes).
      if (r->Interval < 60) return -1;
      if (base == -1) {
        unsigned long long n =
            static_cast<unsigned long long>(current - r->DateTime) / static_cast<unsigned>(r->Interval) + 1;
        return Checked(Advanced(r->DateTime, static_cast<long long>(n) * hours, static_cast<long long>(n) * minutes));
      }
      return Checked(Advanced(base, hours, minutes));
    }
    default:
      return -1;
  }
}
