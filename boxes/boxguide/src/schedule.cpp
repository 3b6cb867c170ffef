#include "schedule.h"

#include <cctype>
#include <climits>

namespace boxguide {

int ParseEditInt(const std::string& raw, size_t maxChars) {
  std::string text = raw.substr(0, maxChars);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = INT_MAX;  // twelve characters may overflow 32 bits
  }
  return static_cast<int>(negative ? -value : value);
}

std::optional<int> ClampSpinValue(const std::string& text, int lower, int upper, bool leaving) {
  std::string current = text;
  bool emptied = leaving && current.empty();
  if (emptied) current.assign(1, '0');
  int value = ParseEditInt(current);
  int floor = leaving ? lower : 0;
  if (value < floor) return lower;
  if (value > upper) return upper;
  if (emptied) return 0;
  return std::nullopt;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) return year % 4 == 0 ? 29 : 28;
  if (month < 1 || month > 12) return 31;
  return kDays[month - 1];
}

ScheduleEnabling EnablingFor(int processing, int timing) {
  if (processing == 0) return {false, false, false, false};
  return {true, timing == 0, timing == 1, timing == 2};
}

void FillScheduleFromTime(WizState& state, time_t now) {
  tm local{};
  localtime_r(&now, &local);
  short* v = state.schedule;
  v[kOnceYear] = static_cast<short>(local.tm_year + 1900);
  v[kOnceMonth] = static_cast<short>(local.tm_mon + 1);
  v[kOnceDay] = static_cast<short>(local.tm_mday);
  v[kOnceHour] = v[kDailyHour] = v[kWeeklyHour] = static_cast<short>(local.tm_hour);
  v[kOnceMinute] = v[kDailyMinute] = v[kWeeklyMinute] = static_cast<short>(local.tm_min);
  v[kWeekday] = static_cast<short>(local.tm_wday);
}

bool CheckScheduleOnNext(WizState& state, time_t now) {
  short* v = state.schedule;
  if (state.timing == 1 || state.timing == 2) {
    tm local{};
    localtime_r(&now, &local);
    v[kOnceYear] = static_cast<short>(local.tm_year + 1900);
    v[kOnceMonth] = static_cast<short>(local.tm_mon + 1);
    v[kOnceDay] = static_cast<short>(local.tm_mday);
    return true;
  }
  if (state.timing != 0) return true;
  // Made whatever the processing, so a past date left from an earlier visit also holds the
  // page when processing is "none".
  tm once{};
  once.tm_year = v[kOnceYear] - 1900;
  once.tm_mon = v[kOnceMonth] - 1;
  once.tm_mday = v[kOnceDay];
  once.tm_hour = v[kOnceHour];
  once.tm_min = v[kOnceMinute];
  once.tm_sec = 0;
  once.tm_isdst = -1;
  time_t when = mktime(&once);
  return when != static_cast<time_t>(-1) && when >= now;
}

}  // namespace boxguide
