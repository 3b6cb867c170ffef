#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "win32/windows.h"

using pel::win32::FileTimeToTicks;
using pel::win32::TicksToFileTime;

namespace {

void UseZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::string Text(const SYSTEMTIME& s) {
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d dow %d", s.wYear, s.wMonth, s.wDay, s.wHour,
           s.wMinute, s.wSecond, s.wMilliseconds, s.wDayOfWeek);
  return buf;
}

FILETIME FromUnix(time_t t) { return pel::win32::UnixTimeToFileTime(t); }

}  // namespace

TEST(Time, FileTimeAndSystemTimeRoundTrip) {
  struct Case {
    SYSTEMTIME st;
    uint64_t ticks;
    int dayOfWeek;
  } cases[] = {
      {St(1601, 1, 1), 0, 1},
      {St(1970, 1, 1), 116444736000000000ULL, 4},
      {St(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2},
      {St(2038, 1, 19, 3, 14, 8), 137919572480000000ULL, 2},
      {St(30827, 12, 31, 23, 59, 59, 999), 9223149887999990000ULL, 5},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << Text(c.st);
    EXPECT_EQ(FileTimeToTicks(ft), c.ticks) << Text(c.st);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_TRUE(SameFields(back, c.st)) << Text(back);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << Text(back);
  }
  // Sub-millisecond ticks are dropped by SYSTEMTIME.
  FILETIME ft = TicksToFileTime(116444736000000000ULL + 12345);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wMilliseconds, 1);
  // Agrees with Linux's calendar arithmetic across its range.
  for (time_t t : {time_t{-11644473600}, time_t{-1}, time_t{951782400}, time_t{4102444800}}) {
    FILETIME f = FromUnix(t);
    ASSERT_TRUE(FileTimeToSystemTime(&f, &st));
    tm g{};
    gmtime_r(&t, &g);
    EXPECT_TRUE(SameFields(st, St(g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec)))
        << Text(st);
    EXPECT_EQ(st.wDayOfWeek, g.tm_wday);
  }
}

TEST(Time, BadTimesAreRefused) {
  const SYSTEMTIME bad[] = {St(2001, 13, 1), St(2001, 0, 1), St(2001, 2, 29), St(1900, 2, 29), St(2001, 4, 31),
                            St(2001, 1, 0),  St(2001, 1, 1, 24), St(2001, 1, 1, 0, 60), St(2001, 1, 1, 0, 0, 60),
                            St(2001, 1, 1, 0, 0, 0, 1000), St(1600, 12, 31), St(30828, 1, 1)};
  FILETIME ft;
  for (const auto& st : bad) {
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME ok = St(2000, 2, 29);
  EXPECT_TRUE(SystemTimeToFileTime(&ok, &ft));
  FILETIME huge{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
  EXPECT_FALSE(SystemTimeToFileTime(&ok, nullptr));
  EXPECT_FALSE(FileTimeToLocalFileTime(&huge, &ft));
  EXPECT_FALSE(LocalFileTimeToFileTime(nullptr, &ft));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FILETIME zero{0, 0};
  UseZone("Asia/Tokyo");
  EXPECT_FALSE(LocalFileTimeToFileTime(&zero, &ft));  // before 1601 in UTC
}

// Local time agrees with Linux's localtime for fixed instants, and converts back.
TEST(Time, LocalTimeMatchesLinuxInTokyoUtcAndADaylightZone) {
  const time_t instants[] = {0, 946684800, 1700000000, 1720000000, 1710054000 /* near a DST start */};
  for (const char* zone : {"Asia/Tokyo", "UTC", "America/New_York"}) {
    UseZone(zone);
    for (time_t t : instants) {
      FILETIME utc = FromUnix(t), local, back;
      ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
      SYSTEMTIME st;
      ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
      tm l{};
      localtime_r(&t, &l);
      EXPECT_TRUE(SameFields(st, St(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec)))
          << zone << " " << t << " " << Text(st);
      ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
      EXPECT_EQ(FileTimeToTicks(back), FileTimeToTicks(utc)) << zone << " " << t;
      if (std::string(zone) == "Asia/Tokyo") {
        EXPECT_EQ(FileTimeToTicks(local) - FileTimeToTicks(utc), 9ULL * 3600 * 10000000);
      }
    }
  }
}

TEST(Time, TimeZoneInformation) {
  TIME_ZONE_INFORMATION tz;
  UseZone("Asia/Tokyo");
  EXPECT_EQ(GetTimeZoneInformation(&tz), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
  EXPECT_EQ(tz.Bias, -540);
  EXPECT_EQ(tz.DaylightDate.wMonth, 0);
  EXPECT_EQ(std::u16string(tz.StandardName), u"JST");
  UseZone("UTC");
  EXPECT_EQ(GetTimeZoneInformation(&tz), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
  EXPECT_EQ(tz.Bias, 0);

  UseZone("America/New_York");
  DWORD id = GetTimeZoneInformation(&tz);
  EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(tz.Bias, 300);
  EXPECT_EQ(tz.DaylightBias, -60);
  // Second Sunday of March at 2:00, first Sunday of November at 2:00 (daylight time).
  EXPECT_EQ(tz.DaylightDate.wMonth, 3);
  EXPECT_EQ(tz.DaylightDate.wDay, 2);
  EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(tz.DaylightDate.wHour, 2);
  EXPECT_EQ(tz.StandardDate.wMonth, 11);
  EXPECT_EQ(tz.StandardDate.wDay, 1);
  EXPECT_EQ(tz.StandardDate.wHour, 2);

  // The zone's rules, used on their own, convert as the Linux zone does.
  UseZone("UTC");
  struct Case {
    SYSTEMTIME utc, local;
    bool ambiguous;  // a reading of the repeated hour
  } cases[] = {
      {St(2024, 7, 4, 16, 0), St(2024, 7, 4, 12, 0), false},
      {St(2024, 1, 15, 17, 30), St(2024, 1, 15, 12, 30), false},
      {St(2024, 3, 10, 6, 59), St(2024, 3, 10, 1, 59), false},  // a minute before daylight time starts
      {St(2024, 3, 10, 7, 0), St(2024, 3, 10, 3, 0), false},
      {St(2024, 11, 3, 5, 59), St(2024, 11, 3, 1, 59), true},   // the last minute of daylight time
      {St(2024, 11, 3, 6, 0), St(2024, 11, 3, 1, 0), true},     // standard time again
      {St(2024, 11, 3, 7, 0), St(2024, 11, 3, 2, 0), false},
  };
  for (const auto& c : cases) {
    SYSTEMTIME local, utc;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &c.utc, &local));
    EXPECT_TRUE(SameFields(local, c.local)) << Text(local);
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&tz, &c.local, &utc));
    if (!c.ambiguous) {
      EXPECT_TRUE(SameFields(utc, c.utc)) << Text(utc);
    }
  }
  UseZone("Asia/Tokyo");
  SYSTEMTIME utc = St(2024, 12, 31, 20, 0), local;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  EXPECT_TRUE(SameFields(local, St(2025, 1, 1, 5, 0)));
  EXPECT_EQ(local.wDayOfWeek, 3);

  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, nullptr, &local));
  TIME_ZONE_INFORMATION broken = tz;
  broken.DaylightDate.wMonth = 13;
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&broken, &utc, &local));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Time, DosDateAndTime) {
  struct Case {
    SYSTEMTIME st;
    WORD date, time;
  } cases[] = {
      {St(1980, 1, 1), 0x0021, 0x0000},
      {St(2107, 12, 31, 23, 59, 58), 0xFF9F, 0xBF7D},
      {St(2024, 5, 17, 13, 45, 30), static_cast<WORD>((44 << 9) | (5 << 5) | 17),
       static_cast<WORD>((13 << 11) | (45 << 5) | 15)},
  };
  for (const auto& c : cases) {
    FILETIME ft, back;
    WORD date, time;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time)) << Text(c.st);
    EXPECT_EQ(date, c.date) << Text(c.st);
    EXPECT_EQ(time, c.time) << Text(c.st);
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    EXPECT_EQ(FileTimeToTicks(back), FileTimeToTicks(ft));
  }
  // Odd seconds round down to the two-second step.
  SYSTEMTIME odd = St(2000, 1, 1, 0, 0, 59);
  FILETIME ft;
  WORD date, time;
  SystemTimeToFileTime(&odd, &ft);
  ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
  EXPECT_EQ(time & 0x1F, 29);

  SYSTEMTIME early = St(1979, 12, 31);
  SystemTimeToFileTime(&early, &ft);
  EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(FileTimeToDosDateTime(&ft, nullptr, &time));
  EXPECT_FALSE(DosDateTimeToFileTime(0x0020, 0, &ft));                   // day 0
  EXPECT_FALSE(DosDateTimeToFileTime(0x0021 | (13 << 5), 0, &ft));      // month 13
  EXPECT_FALSE(DosDateTimeToFileTime(0x0021, 30, &ft));                  // 60 seconds
  EXPECT_FALSE(DosDateTimeToFileTime(0x0021, 0, nullptr));
}

TEST(Time, CompareAndTheClock) {
  FILETIME a = TicksToFileTime(5), b = TicksToFileTime(0x100000000ULL);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
  SetLastError(0);
  EXPECT_EQ(CompareFileTime(nullptr, &a), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // The clock reads the same instant as Linux's (to a few seconds).
  UseZone("Asia/Tokyo");
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  int64_t seconds = pel::win32::FileTimeToUnixTime(now);
  EXPECT_LE(std::llabs(seconds - static_cast<int64_t>(time(nullptr))), 5);
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  FILETIME u, l;
  SystemTimeToFileTime(&utc, &u);
  SystemTimeToFileTime(&local, &l);
  int64_t offset = static_cast<int64_t>(FileTimeToTicks(l) - FileTimeToTicks(u)) / 10000000;
  EXPECT_LE(std::llabs(offset - 9 * 3600), 5);
  DWORD ticks = GetTickCount();
  ULONGLONG ticks64 = GetTickCount64();
  EXPECT_LT(static_cast<DWORD>(ticks64) - ticks, 1000u);
}
