// The schedule page's rules: edits kept in their spin's range, month lengths, the enabling of
// the rows and the refusal of a past once-only time.
#include <gtest/gtest.h>

#include <ctime>

#include "schedule.h"

using namespace boxguide;

TEST(ClampSpinValue, TypingAndLeavingAYear) {
  struct Case {
    const char* text;
    bool leaving;
    std::optional<int> expected;
  } cases[] = {
      {"20", false, std::nullopt},  // typed digit by digit, it stands
      {"20", true, 1970},           // raised on leaving
      {"3000", false, 2037},        // above the upper bound at once
      {"-5", false, 1970},          // below 0 at once
      {"", true, 1970},             // empty on leaving counts as 0
      {"1999", true, std::nullopt},
      {"  2001x", false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampSpinValue(c.text, 1970, 2037, c.leaving), c.expected) << c.text << " leaving " << c.leaving;
  // An empty minute edit left alone shows "0".
  EXPECT_EQ(ClampSpinValue("", 0, 59, true), 0);
}

TEST(ClampSpinValue, ParsesLikeTheEdit) {
  EXPECT_EQ(ParseEditInt(" -12ab"), -12);
  EXPECT_EQ(ParseEditInt("abc"), 0);
  EXPECT_EQ(ParseEditInt("123456", 4), 1234);
  EXPECT_EQ(ParseEditInt("999999999999"), INT_MAX);
}

TEST(ScheduleDays, MonthLengths) {
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2001, 2), 28);
  EXPECT_EQ(DaysInMonth(2001, 4), 30);
  EXPECT_EQ(DaysInMonth(2001, 12), 31);
  // Day 30 in February and day 31 in April are clamped to the new range while typing.
  EXPECT_EQ(ClampSpinValue("30", 1, DaysInMonth(2000, 2), false), 29);
  EXPECT_EQ(ClampSpinValue("30", 1, DaysInMonth(2001, 2), false), 28);
  EXPECT_EQ(ClampSpinValue("31", 1, DaysInMonth(2001, 4), false), 30);
}

TEST(ScheduleEnabling, RowsFollowProcessingAndTiming) {
  ScheduleEnabling none = EnablingFor(0, 0);
  EXPECT_FALSE(none.timingGroup || none.onceRow || none.dailyRow || none.weeklyRow);
  ScheduleEnabling once = EnablingFor(1, 0);
  EXPECT_TRUE(once.timingGroup && once.onceRow);
  EXPECT_FALSE(once.dailyRow || once.weeklyRow);
  ScheduleEnabling weekly = EnablingFor(2, 2);
  EXPECT_TRUE(weekly.weeklyRow);
  EXPECT_FALSE(weekly.onceRow || weekly.dailyRow);
  ScheduleEnabling unset = EnablingFor(1, -1);
  EXPECT_FALSE(unset.onceRow || unset.dailyRow || unset.weeklyRow);
}

namespace {

void SetOnce(WizState& s, time_t when) {
  tm local{};
  localtime_r(&when, &local);
  s.schedule[kOnceYear] = short(local.tm_year + 1900);
  s.schedule[kOnceMonth] = short(local.tm_mon + 1);
  s.schedule[kOnceDay] = short(local.tm_mday);
  s.schedule[kOnceHour] = short(local.tm_hour);
  s.schedule[kOnceMinute] = short(local.tm_min);
}

time_t MinuteStart(time_t t) { return t - t % 60; }

}  // namespace

TEST(ScheduleNext, PastOnceTimeIsRefusedWhateverTheProcessing) {
  time_t now = MinuteStart(time(nullptr)) + 30;  // mid-minute
  for (short processing : {short(0), short(1), short(2)}) {
    WizState s;
    s.processing = processing;
    s.timing = 0;
    SetOnce(s, now - 60);
    // With processing 0 the rows are disabled, yet the past date still holds the page.
    EXPECT_FALSE(CheckScheduleOnNext(s, now)) << "processing " << processing;
    SetOnce(s, now);  // the current minute, seconds 0, is already past
    EXPECT_FALSE(CheckScheduleOnNext(s, now)) << "processing " << processing;
    SetOnce(s, now + 120);
    EXPECT_TRUE(CheckScheduleOnNext(s, now)) << "processing " << processing;
  }
  EXPECT_FALSE(EnablingFor(0, 0).onceRow);
}

TEST(ScheduleNext, DailyAfterAPastOnceDatePassesAndTakesToday) {
  time_t now = time(nullptr);
  WizState s;
  s.processing = 1;
  s.timing = 1;
  s.schedule[kOnceYear] = 1999;
  s.schedule[kOnceMonth] = 1;
  s.schedule[kOnceDay] = 1;
  ASSERT_TRUE(CheckScheduleOnNext(s, now));
  tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(s.schedule[kOnceYear], local.tm_year + 1900);
  EXPECT_EQ(s.schedule[kOnceMonth], local.tm_mon + 1);
  EXPECT_EQ(s.schedule[kOnceDay], local.tm_mday);
}

TEST(ScheduleNext, FirstVisitTakesTheCurrentTime) {
  WizState s;
  time_t now = time(nullptr);
  FillScheduleFromTime(s, now);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(s.schedule[kDailyHour], local.tm_hour);
  EXPECT_EQ(s.schedule[kWeeklyMinute], local.tm_min);
  EXPECT_EQ(s.schedule[kWeekday], local.tm_wday);
}
