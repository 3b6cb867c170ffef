// Schedule records and the next-run computation.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support.h"

using namespace boxtest;

namespace {

// Local times in Japan's zone, which has no daylight saving.
class NextRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "JST-9", 1);
    tzset();
  }
};

PlTime32 At(int y, int mo, int d, int h, int mi, int s = 0) {
  struct tm tm = {};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
  tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  tm.tm_isdst = -1;
  return static_cast<PlTime32>(mktime(&tm));
}

ScdRecord Rule(int type, PlTime32 when, int dayOfWeek = -1, int interval = 0) {
  ScdRecord r;
  std::memset(&r, 0, sizeof r);
  r.Type = type, r.DateTime = when, r.DayOfWeek = dayOfWeek, r.Interval = interval;
  return r;
}

}  // namespace

TEST_F(NextRun, DailyAndWeeklyTable) {
  // 2026-12-24 is a Thursday.
  struct Case {
    const char* what;
    ScdRecord rule;
    PlTime32 base, expected;
  } cases[] = {
      {"daily, time passed", Rule(2, At(2020, 1, 1, 9, 0)), At(2026, 12, 24, 10, 0), At(2026, 12, 25, 9, 0)},
      {"daily, time ahead", Rule(2, At(2020, 1, 1, 9, 0)), At(2026, 12, 24, 8, 0), At(2026, 12, 24, 9, 0)},
      {"daily, time now", Rule(2, At(2020, 1, 1, 9, 0)), At(2026, 12, 24, 9, 0), At(2026, 12, 25, 9, 0)},
      {"weekly Monday on a Thursday", Rule(3, At(2020, 1, 1, 9, 0), 0), At(2026, 12, 24, 10, 0),
       At(2026, 12, 28, 9, 0)},
      {"weekly today, passed", Rule(3, At(2020, 1, 1, 9, 0), 3), At(2026, 12, 24, 10, 0), At(2026, 12, 31, 9, 0)},
      {"weekly today, ahead", Rule(3, At(2020, 1, 1, 11, 0), 3), At(2026, 12, 24, 10, 0),
       At(2026, 12, 24, 11, 0)},
      {"weekly three days back", Rule(3, At(2020, 1, 1, 9, 0), 0), At(2026, 12, 24, 8, 0),
       At(2026, 12, 28, 9, 0)},
      {"weekly Sunday", Rule(3, At(2020, 1, 1, 9, 0), 6), At(2026, 12, 24, 8, 0), At(2026, 12, 27, 9, 0)},
      {"once", Rule(1, At(2030, 5, 1, 12, 0)), -1, At(2030, 5, 1, 12, 0)},
      {"once in 2038", Rule(1, At(2038, 1, 2, 0, 0)), -1, -1},
      {"daily into 2038", Rule(2, At(2020, 1, 1, 9, 0)), At(2037, 12, 31, 10, 0), -1},
      {"daily on the last day", Rule(2, At(2020, 1, 1, 9, 0)), At(2037, 12, 31, 8, 0), At(2037, 12, 31, 9, 0)},
      {"interval with a base", Rule(5, At(2020, 1, 1, 9, 0), -1, 5430), At(2026, 12, 24, 10, 15, 40),
       At(2026, 12, 24, 11, 45)},
      {"no rule", Rule(4, At(2026, 1, 1, 0, 0)), -1, -1},
      {"type 0", Rule(0, At(2026, 1, 1, 0, 0)), -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PlLWSL_CalculateNextExecuteDT(&c.rule, c.base), c.expected) << c.what;
}

TEST_F(NextRun, IntervalsCountFromNow) {
  const PlTime32 now = static_cast<PlTime32>(time(nullptr));
  // Created 30 seconds ago: the first run is still DateTime, seconds cut.
  ScdRecord fresh = Rule(5, now - 30, -1, 3600);
  PlTime32 first = PlLWSL_CalculateNextExecuteDT(&fresh, -1);
  EXPECT_EQ(first, now - 30 - (now - 30) % 60);
  // Two hours after DateTime with an hourly interval: DateTime + 3 hours.
  PlTime32 start = now - 7200 - 10;
  start -= start % 60;
  ScdRecord old = Rule(5, start, -1, 3600);
  EXPECT_EQ(PlLWSL_CalculateNextExecuteDT(&old, -1), start + 3 * 3600);
  ScdRecord tiny = Rule(5, start, -1, 0);
  EXPECT_EQ(PlLWSL_CalculateNextExecuteDT(&tiny, -1), -1);  // no defined run, no division by zero
}

TEST(Schedules, RecordRoundTripAndSingleValues) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  ScdRecord r;
  std::memset(&r, 0, sizeof r);
  r.Status = 12, r.EndCode = 9, r.Database = 12345, r.ExecKind = 2, r.Type = 3;
  r.DateTime = 1000, r.DayOfWeek = 4, r.StartDT = 77, r.WaitOrder = 2, r.Interval = 600;
  ASSERT_EQ(PlLWSL_ScdStoreToRegistry(321, &r), 0);
  EXPECT_EQ(PlLWSL_CheckScdRegisted(321), 1);
  EXPECT_EQ(PlLWSL_GetScdEndCode(321), -1);  // the record's EndCode and StartDT are not stored
  EXPECT_EQ(PlLWSL_GetScdStartDT(321), -1);
  ScdRecord back;
  std::memset(&back, 0xFF, sizeof back);
  ASSERT_EQ(PlLWSL_ScdLoadFromRegistry(321, &back), 0);
  EXPECT_EQ(back.Status, 0);  // 12 is out of range
  EXPECT_EQ(back.Database, 12345);
  EXPECT_EQ(back.ExecKind, 2);
  EXPECT_EQ(back.DayOfWeek, 4);
  EXPECT_EQ(back.EndCode, -1);  // absent: left as it was
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(321), 2);
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(999), -1);
  HKEY k = PlLWSL_OpenRegistryKey_Scd(321, KEY_ALL_ACCESS, 0);
  RegDeleteValueA(k, "WaitOrder");
  RegCloseKey(k);
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(321), 0);
  EXPECT_EQ(PlLWSL_SetScdStatus(999, 2), -1);  // never created
  EXPECT_EQ(PlLWSL_CheckScdRegisted(999), 0);
  DWORD box = 55;
  EXPECT_EQ(PlLWSL_GetScdDBID(999, &box), 55u);
  EXPECT_EQ(PlLWSL_GetScdDBID(321, &box), 12345u);

  EXPECT_EQ(PlLWSL_SetScdStatus(321, 4), 0);
  PlLWSL_MarkDeleteScd(321);
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(321), 7);
  PlLWSL_SetScdStatus(321, 2);
  PlLWSL_MarkDeleteScd(321);
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(321), 6);
  EXPECT_EQ(PlLWSL_SetScdBaseDT(321, 5000), 0);
  EXPECT_EQ(PlLWSL_GetScdBaseDT(321), 5000);

  HKEY list = PlLWSL_ScdOpenRegistry(KEY_READ);
  DWORD index = 0;
  EXPECT_EQ(PlLWSL_GetNextScheduleID(list, &index), 321);
  EXPECT_EQ(PlLWSL_GetNextScheduleID(list, &index), 0);
  RegCloseKey(list);
  EXPECT_EQ(PlLWSL_ScdDelete(321), 0);
  EXPECT_EQ(PlLWSL_ScdDelete(321), -1);
}
