// Roots, identifiers, box records, web sources, the source list and the lock test.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support.h"
#include "win32/library.h"

using namespace boxtest;

namespace {

DBRecord Blank() {
  DBRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

std::string Export(const std::string& key) {
  pel::testing::ScratchDir dir("regexport");
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("regtool"), "export", key}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  return run.out;
}

std::string Text(LONG (*get)(DWORD, char*), DWORD id) {
  char buf[260] = {};
  return get(id, buf) == 0 ? buf : "<error>";
}

}  // namespace

TEST(Roots, DefaultsFollowThePlatformAndSettersOverride) {
  char buf[260];
  ASSERT_EQ(PlLWSL_GetPlatformID(), 2);  // the layer reports NT
  EXPECT_STREQ(PlLWSL_GetRegSubkey_VADUDI(buf), "SYSTEM\\CurrentControlSet\\Services\\VADUDI");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_LWSMGR(buf), "SOFTWARE\\Pellucrane\\LWSMGR");
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  PlLWSL_SetRegSubkey_LWSMGR("boxkeeper");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_LWSMGR(buf), "SOFTWARE\\Pellucrane\\boxkeeper");
  PlLWSL_SetRegSubkey_LWSMGR("\\boxkeeper");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_LWSMGR(buf), "SOFTWARE\\Pellucrane\\boxkeeper");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_DB(buf), "SOFTWARE\\Pellucrane\\boxclock\\DataBase");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_Schedule(buf), "SOFTWARE\\Pellucrane\\boxclock\\Schedule");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_OVPREFS_LANG(buf, 2), "SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\EG");
  EXPECT_STREQ(PlLWSL_GetRegSubkey_OVPREFS_LANG(buf, 7), "SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\JP");
}

TEST(Identifiers, TenDigitStringsAndNamedObjectNames) {
  char buf[64];
  EXPECT_STREQ(PlLWSL_DBIDString(buf, 0), "0000000000");
  EXPECT_STREQ(PlLWSL_ScdIDString(buf, 12345), "0000012345");
  EXPECT_STREQ(PlLWSL_DBIDString(buf, 4294967295u), "4294967295");
  EXPECT_STREQ(PlLWSL_EventNameScdChangedNotice(buf, 42), "ChangedScheduleEvent0000000042");
  EXPECT_STREQ(PlLWSL_TimerNameSchedule(buf, 7), "PLDSXssTimer0000000007");
  PlLWSL_InitScheduleIDGenerator();
  for (int i = 0; i < 200; ++i) {
    int id = PlLWSL_GenerateScheduleID();
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 32767);
  }
  EXPECT_EQ(PlLWSL_WeekdayToStored(0), 6);    // Sunday
  EXPECT_EQ(PlLWSL_WeekdayToStored(1), 0);    // Monday
  EXPECT_EQ(PlLWSL_WeekdayFromStored(0), 1);
  EXPECT_EQ(PlLWSL_WeekdayFromStored(6), 0);
  EXPECT_EQ(PlLWSL_WeekdayFromStored(9), 0);  // shown as Sunday
}

TEST(Exports, EveryNameAndOrdinalResolvesToOneFunction) {
  HMODULE lib = LoadLibraryA("boxregistry");
  ASSERT_NE(lib, nullptr);
  auto table = reinterpret_cast<PelExportTableProc>(GetProcAddress(lib, PEL_EXPORT_TABLE_SYMBOL));
  ASSERT_NE(table, nullptr);
  size_t count = 0;
  const PelExportEntry* e = table(&count);
  EXPECT_EQ(count, 170u);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(e[i].ordinal, i + 1) << e[i].name;
    EXPECT_EQ(reinterpret_cast<void (*)()>(GetProcAddress(lib, e[i].name)), e[i].proc) << e[i].name;
    EXPECT_EQ(reinterpret_cast<void (*)()>(GetProcAddress(lib, MAKEINTRESOURCEA(e[i].ordinal))), e[i].proc);
  }
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "PlLWSL_IsLockedDB")), reinterpret_cast<void*>(&PlLWSL_IsLockedDB));
  FreeLibrary(lib);
}

TEST(BoxRecord, StoredAsTheOtherProgramsReadIt) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  DBRecord r = Blank();
  std::strcpy(r.Name, "Test");
  r.Status = 25;
  r.Backup = 1;
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(12345, &r), 0);
  std::string out = Export("HKLM\\SOFTWARE\\Pellucrane\\boxclock\\DataBase\\0000012345");
  EXPECT_NE(out.find("\"Status\"=dword:00000000"), std::string::npos) << out;
  EXPECT_NE(out.find("\"StatusPrev\"=dword:00000000"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Backup\"=dword:00000001"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Name\"=hex(1):54,65,73,74"), std::string::npos) << out;

  // A web source keeps the box key: the plain delete fails until the sources are gone.
  HKEY src = PlLWSL_DBOpenSubKeyWebSrc(12345, "0000000001", KEY_WRITE);
  ASSERT_NE(src, nullptr);
  PlLWSL_StoreDBWebSrcType(src, 1);
  PlLWSL_StoreDBWebSrcURL(src, "http://127.0.0.1/");
  RegCloseKey(src);
  EXPECT_NE(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\boxclock\\DataBase\\0000012345"), ERROR_SUCCESS);
  EXPECT_NE(PlLWSL_DBDelete(12345), 0);
  EXPECT_EQ(PlLWSL_DeleteDBWebSrc(12345), 0);
  EXPECT_EQ(PlLWSL_DBDelete(12345), 0);
  EXPECT_EQ(PlLWSL_DBLoadFromRegistry(12345, &r), -1);
}

TEST(BoxRecord, AbsentValuesReadAsDefaultsAndBackupIsAdded) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  HKEY k = PlLWSL_OpenRegistryKey_DB(7, KEY_WRITE);
  ASSERT_NE(k, nullptr);
  DWORD big = 40;
  PlLWSL_StoreRegistryValue_DWORD("Lang", k, &big);
  RegCloseKey(k);
  DBRecord r = Blank();
  r.Inuse = r.Lang = r.Status = r.StatusPrev = 9;
  r.Backup = 0;
  std::strcpy(r.Name, "kept");
  ASSERT_EQ(PlLWSL_DBLoadFromRegistry(7, &r), 0);
  EXPECT_STREQ(r.Name, "kept");
  EXPECT_EQ(r.Inuse, 0);
  EXPECT_EQ(r.Lang, 0);  // out of range
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.StatusPrev, 0);
  EXPECT_EQ(r.Backup, 1);
  EXPECT_EQ(PlLWSL_GetDBBackupState(7), 1);
  k = PlLWSL_OpenRegistryKey_DB(7, KEY_READ);
  DWORD backup = 0;
  EXPECT_EQ(PlLWSL_ReadRegistryValue_DWORD("Backup", k, &backup), 0);  // written by the read
  EXPECT_EQ(backup, 1u);
  RegCloseKey(k);
  EXPECT_EQ(PlLWSL_GetDBBackupState(99), 1);
  EXPECT_EQ(PlLWSL_GetDBLanguage(99), 0);
  EXPECT_EQ(PlLWSL_GetDBName(99, nullptr), -1);
  char buf[260];
  EXPECT_EQ(PlLWSL_GetDBName(99, buf), -2);
  PlTime32 t = 0;
  EXPECT_EQ(PlLWSL_GetDBCreateDate(7, &t), -1);
  EXPECT_EQ(PlLWSL_SetDBCreateDate(7, 1000), 0);
  EXPECT_EQ(PlLWSL_GetDBCreateDate(7, &t), 0);
  EXPECT_EQ(t, 1000);
  EXPECT_EQ(PlLWSL_GetDBedit(7), 0);
  PlLWSL_SetDBedit(7, 5);
  EXPECT_EQ(PlLWSL_GetDBedit(7), 1);
}

TEST(BoxRecord, SourceListAndCipherCount) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  DBRecord r = Blank();
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(5, &r), 0);
  void* buf = reinterpret_cast<void*>(1);
  DWORD size = 99;
  EXPECT_EQ(PlLWSL_DBLoadSourcePathInfo(5, &buf, &size), 0);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(PlLWSL_LoadIscipher(5), -1);
  const char data[] = "file:///C:\\docs\tTRUE";
  ASSERT_EQ(PlLWSL_DBStoreSourcePathInfo(5, data, sizeof data), 0);
  EXPECT_EQ(PlLWSL_GetDBSourcePathLength(5), sizeof data);
  buf = nullptr;
  ASSERT_EQ(PlLWSL_DBLoadSourcePathInfo(5, &buf, &size), 0);
  ASSERT_EQ(size, sizeof data);
  EXPECT_EQ(std::memcmp(buf, data, size), 0);
  std::free(buf);
  EXPECT_EQ(PlLWSL_StoreIscipher(5, 3), 1);
  EXPECT_EQ(PlLWSL_LoadIscipher(5), 3);
  EXPECT_EQ(PlLWSL_DBLoadSourcePathInfo(6, &buf, &size), -1);
}

TEST(WebSources, EnumerateInWriteOrderAndDeleteLastFirst) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  HKEY list = PlLWSL_DBOpenRegistryWebSrc(8, KEY_WRITE);
  ASSERT_NE(list, nullptr);
  RegCloseKey(list);
  list = PlLWSL_DBOpenRegistryWebSrc(8, KEY_READ);
  DWORD index = 0;
  char name[12];
  EXPECT_EQ(PlLWSL_DBGetNextWebSrc(list, &index, name), 1);
  RegCloseKey(list);
  for (const char* n : {"b", "a", "c"}) {
    HKEY s = PlLWSL_DBOpenSubKeyWebSrc(8, n, KEY_WRITE);
    ASSERT_NE(s, nullptr);
    PlLWSL_StoreDBWebSrcLevel(s, 3);
    PlLWSL_StoreDBWebSrcName(s, n);
    RegCloseKey(s);
  }
  EXPECT_EQ(PlLWSL_DBSetWebSrcPathName(8, "C:\\web"), 0);
  char folder[260] = {};
  EXPECT_EQ(PlLWSL_DBGetWebSrcPathName(8, folder), 0);
  EXPECT_STREQ(folder, "C:\\web");
  list = PlLWSL_DBOpenRegistryWebSrc(8, KEY_READ);
  std::string order;
  index = 0;
  while (PlLWSL_DBGetNextWebSrc(list, &index, name) == 0) {
    order += name;
    HKEY s = PlLWSL_DBOpenSubKeyWebSrc(8, name, KEY_READ);
    EXPECT_EQ(PlLWSL_ReadDBWebSrcLevel(s), 3u);
    EXPECT_EQ(PlLWSL_ReadDBWebSrcType(s), 0u);  // absent
    EXPECT_EQ(PlLWSL_ReadDBWebSrcNameLength(s), 2u);
    RegCloseKey(s);
  }
  RegCloseKey(list);
  EXPECT_EQ(order, "bac");
  EXPECT_EQ(PlLWSL_DeleteDBWebSrcItems(8), 0);
  EXPECT_EQ(PlLWSL_DBOpenSubKeyWebSrc(8, "a", KEY_READ), nullptr);
  EXPECT_EQ(PlLWSL_DBGetWebSrcPathName(8, folder), 0);  // the folder value stays
}

TEST(BoxNames, BindNamesFileNamesAndLookUp) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  char out[260];
  EXPECT_STREQ(PlLWSL_GetDBbindNameFromPath("C:\\boxes\\news", out), "news");
  EXPECT_STREQ(PlLWSL_GetDBbindNameFromPath("/srv/boxes/mail", out), "mail");
  // 0x95 0x5C is one character: its second byte is no separator.
  EXPECT_STREQ(PlLWSL_GetDBbindNameFromPath("C:\\x\\\x95\x5C", out), "\x95\x5C");
  EXPECT_STREQ(PlLWSL_PldbbldFileName(77, out, "C:\\tmp"), "C:\\tmp\\lwdbbld0000000077.def");
  EXPECT_STREQ(PlLWSL_PldbbldFileName(77, out, ""), "lwdbbld0000000077.def");
  EXPECT_EQ(PlLWSL_DBCustumBldPrefFileName(1, 1, out), 7);
  EXPECT_STREQ(out, "lwspref");
  DBRecord a = Blank(), b = Blank();
  std::strcpy(a.Path, "C:\\boxes\\alpha");
  std::strcpy(b.Path, "C:\\boxes\\Beta");
  PlLWSL_DBStoreToRegistry(100, &a);
  PlLWSL_DBStoreToRegistry(101, &b);
  EXPECT_EQ(PlLWSL_DBCustumBldPrefFileName(100, 1, out), 22);
  EXPECT_STREQ(out, "C:\\boxes\\alpha\\lwspref");
  EXPECT_EQ(PlLWSL_GetDBPathByBindName("Beta", out), 0);
  EXPECT_STREQ(out, "C:\\boxes\\Beta");
  EXPECT_EQ(PlLWSL_GetDBPathByBindName("beta", out), -2);  // case counts
}

// The manager saves the whole record while the scheduler has the box queued: the scheduler's
// Status and StatusPrev must survive, and the manager's own change must land.
TEST(BoxRecord, ASaveFromAnotherProcessKeepsTheSchedulersState) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  DBRecord r = Blank();
  std::strcpy(r.Name, "before");
  std::strcpy(r.Path, "C:\\boxes\\race");
  r.Status = 3;
  r.Inuse = 1;
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(4242, &r), 0);
  HANDLE loaded = Event("RaceLoaded"), go = Event("RaceGo");
  Peer manager({"save", "4242", "after", "RaceLoaded", "RaceGo"});
  ASSERT_TRUE(manager.started());
  ASSERT_TRUE(Await(loaded));
  // The scheduler queues the box for an update.
  EXPECT_EQ(PlLWSL_SetDBStatusPrev(4242, 3), 0);
  EXPECT_EQ(PlLWSL_SetDBStatus(4242, 15), 0);
  SetEvent(go);
  EXPECT_EQ(manager.Finish(), 0);
  int status = 0, prev = 0;
  PlLWSL_GetDBstatus(4242, &status);
  PlLWSL_GetDBstatusPrev(4242, &prev);
  EXPECT_EQ(status, 15);
  EXPECT_EQ(prev, 3);
  EXPECT_EQ(Text(PlLWSL_GetDBName, 4242), "after");
  EXPECT_EQ(Text(PlLWSL_GetDBPath, 4242), "C:\\boxes\\race");
  CloseHandle(loaded);
  CloseHandle(go);

  // A status the caller changes itself is written, with StatusPrev following it.
  DBRecord mine = Blank();
  ASSERT_EQ(PlLWSL_DBLoadFromRegistry(4242, &mine), 0);
  mine.Status = 1;
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(4242, &mine), 0);
  PlLWSL_GetDBstatus(4242, &status);
  PlLWSL_GetDBstatusPrev(4242, &prev);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(prev, 1);
}

TEST(LockTest, AHeldBuildLockCountsAndSurvivesAStaleOneIsCleared) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  pel::testing::ScratchDir box("box");
  DBRecord r = Blank();
  std::strcpy(r.Path, box.path().c_str());
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(31, &r), 0);
  EXPECT_EQ(PlLWSL_IsLockedDB(31), 0);

  pel::testing::WriteFile(box / "LWHF0001.LCK", "");  // left behind by a program that ended
  EXPECT_EQ(PlLWSL_IsLockedDB(31), 0);
  EXPECT_EQ(GetFileAttributesA((box / "LWHF0001.LCK").c_str()), INVALID_FILE_ATTRIBUTES);

  const std::string lock = box / "HFBuild.lck";
  HANDLE ready = Event("LockReady"), release = Event("LockRelease");
  {
    Peer holder({"hold", lock, "LockReady", "LockRelease"});
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(Await(ready));
    EXPECT_EQ(PlLWSL_IsLockedDB(31), 1);
    EXPECT_NE(GetFileAttributesA(lock.c_str()), INVALID_FILE_ATTRIBUTES);  // never deleted while held
    SetEvent(release);
    EXPECT_EQ(holder.Finish(), 0);
  }
  EXPECT_EQ(PlLWSL_IsLockedDB(31), 0);
  CloseHandle(ready);
  CloseHandle(release);

  // A manager lock held open in this process counts too.
  HANDLE held = CreateFileA((box / "LWHF0002.LCK").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(PlLWSL_IsLockedDB(31), 1);
  CloseHandle(held);
  EXPECT_EQ(PlLWSL_IsLockedDB(31), 0);
}

TEST(Files, TreeCopyAndDeleteStayInsideTheirTree) {
  pel::testing::ScratchDir src("src"), dst("dst"), outside("outside");
  CreateDirectoryA((src / "sub").c_str(), nullptr);
  pel::testing::WriteFile(src / "a.txt", "a");
  pel::testing::WriteFile(src / "sub/b.txt", "b");
  pel::testing::WriteFile(outside / "keep.txt", "k");
  ASSERT_EQ(symlink(outside.path().c_str(), (src / "link").c_str()), 0);
  EXPECT_EQ(PlLWSL_CopyAllFile(src.path().c_str(), dst.path().c_str(), FALSE), 0);
  EXPECT_EQ(pel::testing::ReadFile(dst / "sub/b.txt"), "b");
  EXPECT_EQ(GetFileAttributesA((dst / "link").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(PlLWSL_CopyAllFile(src.path().c_str(), dst.path().c_str(), FALSE), 28);  // target exists
  EXPECT_EQ(PlLWSL_CopyAllFile(src.path().c_str(), dst.path().c_str(), TRUE), 0);
  EXPECT_EQ(PlLWSL_DeleteFiles(src.path().c_str(), "*.txt"), 0);
  EXPECT_EQ(GetFileAttributesA((src / "a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA((src / "sub/b.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(PlLWSL_DeleteAllFile(src.path().c_str()), 0);
  EXPECT_EQ(GetFileAttributesA((src / "sub").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(pel::testing::ReadFile(outside / "keep.txt"), "k");  // the link went, not its target
  char out[260];
  PlLWSL_splitPath("C:\\boxes\\news\\lwspref", out);
  EXPECT_STREQ(out, "C:\\boxes\\news");
  PlLWSL_splitPath("C:lwspref", out);
  EXPECT_STREQ(out, "C:");
}

TEST(Times, CalendarSecondsBecomeUtcFileTimes) {
  setenv("TZ", "JST-9", 1);
  tzset();
  FILETIME ft = {};
  ASSERT_TRUE(PlLWSL_time_tToFileTime(86400, &ft));
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  EXPECT_EQ(ticks, 116444736000000000ull + 86400ull * 10000000ull);
}
