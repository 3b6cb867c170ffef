// CTime and CTimeSpan: seconds since 1970 (UTC) shown in local time, as the class library keeps
// them. Archives store a time as 32 bits.
#pragma once

#include <ctime>

#include "mfc/string.h"
#include "win32/types.h"

class PEL_EXPORT CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(time_t seconds) : span_(seconds) {}
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : span_(((static_cast<time_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

  LONG GetDays() const { return static_cast<LONG>(span_ / 86400); }
  LONG GetTotalHours() const { return static_cast<LONG>(span_ / 3600); }
  int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
  LONG GetTotalMinutes() const { return static_cast<LONG>(span_ / 60); }
  int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
  time_t GetTotalSeconds() const { return span_; }
  int GetSeconds() const { return static_cast<int>(span_ - static_cast<time_t>(GetTotalMinutes()) * 60); }
  time_t GetTimeSpan() const { return span_; }

  // %D days, %H hours, %M minutes, %S seconds (two digits), %% a percent sign.
  CString Format(LPCSTR format) const;

  CTimeSpan operator+(CTimeSpan o) const { return span_ + o.span_; }
  CTimeSpan operator-(CTimeSpan o) const { return span_ - o.span_; }
  CTimeSpan& operator+=(CTimeSpan o) {
    span_ += o.span_;
    return *this;
  }
  CTimeSpan& operator-=(CTimeSpan o) {
    span_ -= o.span_;
    return *this;
  }
  auto operator<=>(const CTimeSpan&) const = default;

 private:
  time_t span_ = 0;
};

class PEL_EXPORT CTime {
 public:
  CTime() = default;
  CTime(time_t t) : time_(t) {}
  // Local time; nDST < 0 lets the zone decide. A date that does not exist gives time -1.
  CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
  CTime(WORD dosDate, WORD dosTime, int nDST = -1);
  CTime(const SYSTEMTIME& localTime, int nDST = -1);
  // A file time (UTC) shown in local time; whole seconds.
  CTime(const FILETIME& fileTime, int nDST = -1);

  static CTime GetCurrentTime();

  time_t GetTime() const { return time_; }
  // Null on failure (a time before 1970 the system cannot show).
  struct tm* GetLocalTm(struct tm* out) const;
  struct tm* GetGmtTm(struct tm* out) const;
  BOOL GetAsSystemTime(SYSTEMTIME& localTime) const;

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday

  // strftime's conversions in local time (Format) or UTC (FormatGmt); "%#" drops leading
  // zeros as the Windows run-time does.
  CString Format(LPCSTR format) const;
  CString FormatGmt(LPCSTR format) const;
  CString Format(UINT formatId) const;

  CTimeSpan operator-(CTime o) const { return CTimeSpan(time_ - o.time_); }
  CTime operator-(CTimeSpan s) const { return CTime(time_ - s.GetTimeSpan()); }
  CTime operator+(CTimeSpan s) const { return CTime(time_ + s.GetTimeSpan()); }
  CTime& operator+=(CTimeSpan s) {
    time_ += s.GetTimeSpan();
    return *this;
  }
  CTime& operator-=(CTimeSpan s) {
    time_ -= s.GetTimeSpan();
    return *this;
  }
  auto operator<=>(const CTime&) const = default;

 private:
  time_t time_ = 0;
};
