// The timer schedule of an interactive collector: arming and disarming with the timer button,
// the schedule text, the one-second start and end checks and the steps at the end of a crawl.
// The checks are handed the local time, so they can be driven over any calendar.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "settings.h"

namespace deepskiff {

constexpr UINT_PTR kStartCheckTimer = 2, kEndCheckTimer = 3;
// 1: the start check wants the exact second of the start time (a skipped tick misses the day);
// else the crawl starts at the first check at or after the start time, once a day.
extern const char kExactStartName[];  // "TimerExactSecond"

// Whether the weekday (tm_wday, 0 Sunday) is set in Week: Monday 2 ... Saturday 64, Sunday 128.
bool WeekdaySet(DWORD week, int weekday);

// What the schedule moves in the view.
struct ScheduleHost {
  std::function<bool()> crawling;          // the engine marks a crawl as running
  std::function<int()> siteUrls;           // 0 no URL in the site tree, 1 none checked, 2 some checked
  std::function<bool()> resetForCrawl;     // engine reset, received list emptied; false ends arming
  std::function<void()> startCrawl;        // the crawl start without the start command's checks
  std::function<void()> stopCrawl;         // the stop command
  std::function<void()> endCrawl;          // the crawl's end processing
  std::function<void(bool pressed)> button;  // the timer button's state (the view lays out again)
  std::function<void(UINT_PTR id, bool run)> timer;
  std::function<void(int pane, const std::string& text)> status;
  std::function<void(const std::string& text)> message;
  std::function<void()> hangUp;            // the entry hung up (DMustDisConnect)
  std::function<bool()> connectionUp;
};

class CTimerSchedule {
 public:
  explicit CTimerSchedule(ScheduleHost host) : host_(std::move(host)) {}
  // The timer command: arms or disarms (nothing when neither time is set).
  void Toggle(const CollectorSettings& loaded, std::time_t now);
  bool Armed() const { return armed_; }
  // The options sheet closed: the schedule loaded again, its timers and text renewed.
  void Reload(const CollectorSettings& loaded, std::time_t now);
  void ShowText();
  // Timer 2 and timer 3 at the given local time.
  void StartCheck(std::time_t now);
  void EndCheck(std::time_t now);
  // The crawl ended (started by the schedule or not); `current`: the settings the crawl ran with.
  void CrawlEnded(const CollectorSettings& current);
  const CollectorSettings& Settings() const { return s_; }

 private:
  void Disarm();
  void RunTimers();
  // Today as a number, for "once a day".
  static long DayNumber(const std::tm& t) { return (t.tm_year + 1900L) * 400 + t.tm_yday; }

  ScheduleHost host_;
  CollectorSettings s_;
  bool armed_ = false, startedBySchedule_ = false, exact_ = false;
  long lastStartDay_ = -1;
};

}  // namespace deepskiff
