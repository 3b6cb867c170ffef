// The timer schedule driven over a calendar: the start second taken from loading (LoadSchedule
// under faketime), skipped ticks, weekdays, the end check, and the once schedule's release.
#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>

#include "accessdesk/accessdesk.h"
#include "schedule.h"
#include "support.h"

using namespace deepskiff;

namespace {

// Runs CTimerSchedule over chosen moments without waiting for a clock: each test arms it with
// Toggle and then hands it times through StartCheck, EndCheck and CrawlEnded. The schedule acts
// only through the ScheduleHost callbacks, and Recorder counts or stores those calls for the
// checks. This helper builds the moments in local time, leaving it to mktime to decide on daylight
// saving. Some settings go through the registry and are written before the schedule that should
// see them.
std::time_t At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The callbacks capture this object, so each test declares its Recorder before the schedule, which
// is then destroyed first.
struct Recorder {
  int starts = 0, stops = 0, hangUps = 0;
  bool crawling = false, pressed = false;
  int urls = 2;
  std::string pane[2], message;
  std::vector<std::string> timers;
  ScheduleHost Host() {
    ScheduleHost h;
    h.crawling = [this] { return crawling; };
    h.siteUrls = [this] { return urls; };
    h.resetForCrawl = [] { return true; };
    // Starting sets the crawling flag, but stopping only counts. A test that needs the crawl over
    // clears the flag itself.
    h.startCrawl = [this] {
      ++starts;
      crawling = true;
    };
    h.stopCrawl = [this] { ++stops; };
    h.endCrawl = [this] { crawling = false; };
    h.button = [this](bool on) { pressed = on; };
    // Records each timer call as its id with "+" for run or "-" for stop, so "2+" means that timer
    // 2 was started.
    h.timer = [this](UINT_PTR id, bool run) { timers.push_back(std::to_string(id) + (run ? "+" : "-")); };
    h.status = [this](int p, const std::string& t) { pane[p] = t; };
    h.message = [this](const std::string& t) { message = t; };
    h.hangUp = [this] { ++hangUps; };
    h.connectionUp = [] { return true; };
    return h;
  }
};

// A start time without an end time; a week of 0 restricts no days.
CollectorSettings Schedule(std::time_t start, DWORD week) {
  CollectorSettings s;
  s.SetConnect = 1;
  s.StartTime = start;
  s.Week = week;
  return s;
}

// Calls StartCheck for both ends of the range when the step lands on them; a larger step imitates
// ticks that never came.
void Drive(CTimerSchedule& schedule, std::time_t from, std::time_t to, int step = 1) {
  for (std::time_t t = from; t <= to; t += step) schedule.StartCheck(t);
}

}  // namespace

// The schedule loaded by a program under faketime at 2026-01-03 (a Saturday) 08:15:42, then
// driven over that day: the start second is the second of loading.
TEST(Schedule, LoadedAt081542StartsAt090042) {
  if (access("/usr/bin/faketime", X_OK) != 0) GTEST_SKIP() << "faketime is not installed (scripts/packages/scheduler.txt)";
  // The hour and minute are padded with blanks, and the value holds no seconds.
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "ConnectTime", " 9: 0");
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "SetConnect", 1);
  std::vector<std::string> env;
  // Ours replaces the caller's sanitizer options: the first of two same-named entries wins.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.emplace_back(*e);
  env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  // faketime works by preloading its library, while the sanitizer normally insists on being loaded
  // first, so that check is turned off for the child.
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
  pel::testing::ScratchDir dir;
  pel::testing::RunOptions options;
  options.environment = &env;
  // The "@" sets the time at which the child's clock starts, and it runs on from there.
  auto run = pel::testing::RunCaptured(
      {"/usr/bin/faketime", "-f", "@2026-01-03 08:15:42", pel::testing::BinPath("deepskiff_scheduleload")}, dir.path(),
      options);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The program prints the loaded start time as a number of seconds.
  const std::time_t start = static_cast<std::time_t>(std::atoll(run.out.c_str()));
  // 09:00 comes from the stored setting and the 42 from the second at which it was loaded.
  EXPECT_EQ(start, At(2026, 1, 3, 9, 0, 42)) << run.out;
  Recorder r;
  CTimerSchedule schedule(r.Host());
  schedule.Toggle(Schedule(start, 0), At(2026, 1, 3, 8, 15, 42));
  // Ends one second short of the start, so the next call alone must make the difference.
  Drive(schedule, At(2026, 1, 3, 8, 15, 43), At(2026, 1, 3, 9, 0, 41));
  EXPECT_EQ(r.starts, 0);
  schedule.StartCheck(At(2026, 1, 3, 9, 0, 42));
  EXPECT_EQ(r.starts, 1);
}

TEST(Schedule, ASkippedTickStillStartsOnceADay) {
  Recorder r;
  CTimerSchedule schedule(r.Host());
  schedule.Toggle(Schedule(At(2026, 1, 5, 9, 0, 42), 0), At(2026, 1, 5, 8, 0, 0));
  EXPECT_TRUE(r.pressed);
  schedule.StartCheck(At(2026, 1, 5, 9, 0, 41));
  schedule.StartCheck(At(2026, 1, 5, 9, 0, 43));  // 09:00:42 never came
  EXPECT_EQ(r.starts, 1);
  // Cleared so that a crawl still running can't be what holds back a second start that day.
  r.crawling = false;
  Drive(schedule, At(2026, 1, 5, 9, 0, 44), At(2026, 1, 5, 23, 59, 59), 7);
  EXPECT_EQ(r.starts, 1);  // once that day
  // With the exact second asked for, the same skip misses the day.
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, kExactStartName, 1);
  Recorder exact;
  CTimerSchedule strict(exact.Host());
  strict.Toggle(Schedule(At(2026, 1, 5, 9, 0, 42), 0), At(2026, 1, 5, 8, 0, 0));
  strict.StartCheck(At(2026, 1, 5, 9, 0, 41));
  strict.StartCheck(At(2026, 1, 5, 9, 0, 43));
  EXPECT_EQ(exact.starts, 0);
  // The strict schedule stays armed after the missed day and starts when the exact second does
  // come.
  strict.StartCheck(At(2026, 1, 6, 9, 0, 42));
  EXPECT_EQ(exact.starts, 1);
}

TEST(Schedule, ArmedAfterTheStartTimeWaitsForTheNextDay) {
  Recorder r;
  CTimerSchedule schedule(r.Host());
  // Armed at 10:00 for 09:00: the time has already passed that day, so it must not count as a
  // skipped tick.
  schedule.Toggle(Schedule(At(2026, 1, 5, 9, 0, 0), 0), At(2026, 1, 5, 10, 0, 0));
  Drive(schedule, At(2026, 1, 5, 10, 0, 1), At(2026, 1, 5, 23, 59, 59), 61);
  EXPECT_EQ(r.starts, 0);
  schedule.StartCheck(At(2026, 1, 6, 9, 0, 0));
  EXPECT_EQ(r.starts, 1);
}

TEST(Schedule, WeekdaysAndTheOnceSchedule) {
  // 2026-01-03 is a Saturday, 2026-01-04 a Sunday.
  Recorder weekly;
  CTimerSchedule saturday(weekly.Host());
  // Bit 0 switches the weekday choice on and 64 is Saturday.
  saturday.Toggle(Schedule(At(2026, 1, 3, 9, 0, 0), 1 | 64), At(2026, 1, 3, 8, 0, 0));
  saturday.StartCheck(At(2026, 1, 4, 9, 0, 0));
  EXPECT_EQ(weekly.starts, 0);
  // The next Saturday: only the time of day is taken from StartTime, not its date.
  saturday.StartCheck(At(2026, 1, 10, 9, 0, 0));
  EXPECT_EQ(weekly.starts, 1);
  weekly.crawling = false;
  saturday.CrawlEnded(CollectorSettings{});
  EXPECT_TRUE(weekly.pressed);  // weekly: armed again
  EXPECT_TRUE(saturday.Armed());
  // Day 0, Sunday, is bit 7 (128) and not the bit after Saturday's 64 in a 0-based week; Monday,
  // day 1, is bit 1 (2).
  EXPECT_FALSE(WeekdaySet(64, 0));
  EXPECT_TRUE(WeekdaySet(128, 0));
  EXPECT_TRUE(WeekdaySet(2, 1));

  Recorder once;
  CTimerSchedule single(once.Host());
  single.Toggle(Schedule(At(2026, 1, 4, 9, 0, 0), 64), At(2026, 1, 4, 8, 0, 0));  // bit 0 clear: days ignored
  single.StartCheck(At(2026, 1, 4, 9, 0, 0));
  EXPECT_EQ(once.starts, 1);
  once.crawling = false;
  single.CrawlEnded(CollectorSettings{});
  EXPECT_FALSE(once.pressed);
  EXPECT_FALSE(single.Armed());
  // The same time a day later starts nothing, because the once schedule was released when its
  // crawl ended.
  single.StartCheck(At(2026, 1, 5, 9, 0, 0));
  EXPECT_EQ(once.starts, 1);
}

TEST(Schedule, EndCheckTextAndArming) {
  Recorder r;
  CTimerSchedule schedule(r.Host());
  CollectorSettings s = Schedule(At(2026, 1, 5, 9, 0, 30), 0);
  s.SetDisconnect = 1;
  s.EndTime = At(2026, 1, 5, 11, 30, 30);
  s.TimerDisconnect = 1;
  s.DialupUnavailable = false;
  schedule.Toggle(s, At(2026, 1, 5, 8, 0, 0));
  EXPECT_EQ(r.pane[0], "ﾀｲﾏｰ待機中...");
  // The pane shows hours and minutes only, though both times carry 30 seconds; the bracketed note
  // appears with TimerDisconnect set and dial-up available.
  EXPECT_EQ(r.pane[1], "[09:00] ～ [11:30]（+切断予約）");
  EXPECT_EQ(r.timers, (std::vector<std::string>{"2+", "3+"}));
  schedule.EndCheck(At(2026, 1, 5, 11, 30, 30));  // no crawl runs: nothing
  EXPECT_EQ(r.stops, 0);
  // No start was driven here, so the running crawl is set by hand.
  r.crawling = true;
  schedule.EndCheck(At(2026, 1, 5, 11, 30, 33));  // 3 seconds off
  EXPECT_EQ(r.stops, 0);
  // Two seconds after the end time still stops the crawl, while three seconds, tried just before,
  // did not.
  schedule.EndCheck(At(2026, 1, 5, 11, 30, 32));
  EXPECT_EQ(r.stops, 1);
  EXPECT_FALSE(schedule.Armed());  // a once schedule is disarmed by its end
  // Only the end time set.
  Recorder e;
  CTimerSchedule endOnly(e.Host());
  CollectorSettings only;
  only.SetDisconnect = 1;
  only.EndTime = At(2026, 1, 5, 7, 5, 0);
  endOnly.Toggle(only, At(2026, 1, 5, 6, 0, 0));
  // A start time that isn't set is shown as dashes.
  EXPECT_EQ(e.pane[1], "[--:--] ～ [07:05]");
  // Nothing set: nothing happens; no URL: the button stays pressed and no timer runs.
  Recorder n;
  CTimerSchedule none(n.Host());
  // With neither a start nor an end set, the button is not even pressed.
  none.Toggle(CollectorSettings{}, At(2026, 1, 5, 6, 0, 0));
  EXPECT_FALSE(n.pressed);
  n.urls = 0;
  none.Toggle(Schedule(At(2026, 1, 5, 9, 0, 0), 0), At(2026, 1, 5, 6, 0, 0));
  EXPECT_TRUE(n.pressed);
  EXPECT_EQ(n.message, "訪れるサイトの URL が登録されていません。");
  EXPECT_TRUE(n.timers.empty());
}

TEST(Schedule, HangUpAtTheEndNeedsBothDialSwitches) {
  Recorder r;
  CTimerSchedule schedule(r.Host());
  CollectorSettings c;
  c.DialupUnavailable = false;
  c.TimerDisconnect = 1;
  // Dial-up is available and the disconnect switch is on, but without TimerDialup the line is left
  // up.
  schedule.CrawlEnded(c);
  EXPECT_EQ(r.hangUps, 0);
  // With the second switch on as well, the same call hangs up and reports it in the first pane.
  c.TimerDialup = 1;
  schedule.CrawlEnded(c);
  EXPECT_EQ(r.hangUps, 1);
  EXPECT_EQ(r.pane[0], "ﾀﾞｲﾔﾙｱｯﾌﾟ自動切断中...");
}
