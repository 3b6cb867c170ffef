// What the schedule page decides: numeric edits kept inside their spin's range, the day range
// of a month, the enabling of the timing rows and the check of a once-only time.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "wizstate.h"

namespace boxguide {

// The text as a decimal integer, looking at most at maxChars characters: optional leading
// blanks and sign, then digits up to the first other character; 0 without digits.
int ParseEditInt(const std::string& text, size_t maxChars = 12);

// The value an edit must be set to so that it stays inside lower..upper, or none when its
// text stands. While typing (leaving false) anything from 0 to upper stands, so a year can be
// typed digit by digit; on leaving, an empty edit counts as "0" and the floor is lower.
std::optional<int> ClampSpinValue(const std::string& text, int lower, int upper, bool leaving);

// The last day of a month (February by the year's divisibility by 4); 31 for a month out of
// range, which keeps the full range.
int DaysInMonth(int year, int month);

struct ScheduleEnabling {
  bool timingGroup;  // group box 1030 and the three timing radio buttons
  bool onceRow, dailyRow, weeklyRow;
};
// Rows by processing and timing: nothing with processing 0, else the row of the timing.
ScheduleEnabling EnablingFor(int processing, int timing);

// The values of a first visit, from the local time `now`.
void FillScheduleFromTime(WizState& state, time_t now);

// Next: for the daily and weekly timings the date becomes today; for a once-only timing the
// date and time (seconds 0) must not be before `now`, whatever the processing. false: the
// page shows message 3248 and stays.
bool CheckScheduleOnNext(WizState& state, time_t now);

constexpr unsigned kMsgPastSchedule = 3248;

}  // namespace boxguide
