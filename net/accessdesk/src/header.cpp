// Header lines, status lines and the date forms of HTTP, cookies and news.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "accessdesk/accessdesk.h"
#include "internal.h"

using accessdesk::detail::IsDigit;
using accessdesk::detail::LowerAscii;

namespace {

// The bytes before the length or the first zero byte.
int Effective(const char* buffer, int length) { return accessdesk::detail::BoundedLength(buffer, length); }

// The header functions that call this one do so only after ruling out line ends, and the date
// functions use it to skip runs of blanks between fields.
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Sunday stands first because FormatHttpDate indexes this table with tm_wday. The full names are
// written out there, while ConvertTime compares only the first three letters, so "Sun" and
// "Sunday" both match.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const struct {
  const char* name;
  int hours;
} kZones[] = {{"UT", 0},   {"GMT", 0},  {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
              {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}, {"JST", 9}};

// The result counts from 0, as tm_mon does. The comparison is case-sensitive and takes exactly
// three letters, so a match also proves that p + 3 is still within the text.
int Month(const char* p) {
  for (int m = 0; m < 12; ++m)
    if (std::strncmp(p, kMonths[m], 3) == 0) return m;
  return -1;
}

// Two digits at p, or -1.
int Two(const char* p) { return IsDigit(p[0]) && IsDigit(p[1]) ? (p[0] - '0') * 10 + (p[1] - '0') : -1; }

// Decimal digits at *p (at most nine are taken into the value), or -1 when there are none.
long Digits(const char** p) {
  if (!IsDigit(**p)) return -1;
  long v = 0;
  int n = 0;
  // Digits past the ninth are still stepped over, so *p ends behind the whole number while the
  // value stays below 1000000000 and fits a 32-bit long.
  for (; IsDigit(**p); ++*p)
    if (n++ < 9) v = v * 10 + (**p - '0');
  return v;
}

void SkipBlanks(const char** p) {
  while (Blank(**p)) ++*p;
}

// The fields as local time (daylight saving as the system decides), or false when the time
// does not exist or leaves the 32-bit range.
bool LocalCount(int year, int month, int day, int hour, int minute, int second, bool strict, int32_t* out) {
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // mktime reports failure as -1, so the real second just before 1970 is refused along with the
  // failures.
  if (t == static_cast<std::time_t>(-1)) return false;
  // mktime silently normalizes fields that are out of range: 30 February comes back as a day in
  // March. A field that changed therefore shows that the date, or an hour skipped by daylight
  // saving, does not exist.
  if (strict && (tm.tm_mday != day || tm.tm_mon != month || tm.tm_hour != hour || tm.tm_min != minute)) return false;
  if (t < INT32_MIN || t > INT32_MAX) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

// Windows defines the bias in minutes as UTC minus local time, so a zone nine hours ahead has
// -540, which gives -32400 seconds here.
LONG BiasSeconds() {
  TIME_ZONE_INFORMATION tz;
  GetTimeZoneInformation(&tz);
  return tz.Bias * 60;
}

// The sum is formed in 64 bits by the callers and reduced modulo 2^32 here, which avoids the
// undefined overflow of a signed 32-bit addition.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Reads the forms "06 Nov 1994 08:49:37 GMT" and "06-Nov-94 08:49:37 GMT". The fields are first
// counted as if they were local time and the zone is then taken off, so a GMT date yields the
// count whose local fields are the written ones. FormatHttpDate relies on that.
bool DayFirst(const char* p, int32_t* result) {
  long day = Digits(&p);
  if (day < 1 || day > 31) return false;
  if (*p != ' ' && *p != '-') return false;
  ++p;
  int month = Month(p);
  if (month < 0) return false;
  p += 3;
  if (*p == ' ' || *p == '-') ++p;
  long year = IsDigit(*p) ? Digits(&p) : 0;  // no digits: 2000
  // Two-digit years pivot at 70: 94 becomes 1994 and 05 becomes 2005. A year of three digits stays
  // as it is and fails the range test below.
  if (year < 70)
    year += 2000;
  else if (year < 100)
    year += 1900;
  if (year < 1970 || year > 2036) return false;
  SkipBlanks(&p);
  int hour = Two(p);
  // The test of p[2] makes sure that the step of three, over the hour and its separator, does not
  // pass the end of the text.
  if (hour < 0 || hour > 23 || !p[2]) return false;
  p += 3;
  int minute = Two(p);
  if (minute < 0 || minute > 59) return false;
  p += 2;
  int second = 0;
  // Seconds are optional: "08:49" is taken as 08:49:00, but a colon without two digits after it
  // refuses the date.
  if (*p == ':') {
    second = Two(p + 1);
    if (second < 0 || second > 59) return false;
    p += 3;
  }
  SkipBlanks(&p);
  int32_t count;
  if (!LocalCount(static_cast<int>(year), month, static_cast<int>(day), hour, minute, second, true, &count))
    return false;
  // Without a zone the fields are local time, and the bias moves them to the same form that a GMT
  // date gets.
  if (!*p || *p == '\r' || *p == '\n') {
    *result = LocalTimeToGMT(count);
    return true;
  }
  int hours = 0, minutes = 0;
  bool found = false;
  // The names are tried before the single letters and match as prefixes. "UTC" thus matches "UT"
  // with offset 0 and is not read as the letter U, which would mean 8 hours.
  for (const auto& z : kZones) {
    if (std::strncmp(p, z.name, std::strlen(z.name)) == 0) {
      hours = z.hours;
      found = true;
      break;
    }
  }
  if (!found) {
    const char c = *p;
    if (c >= 'A' && c <= 'I') {
      hours = -(c - 'A' + 1), found = true;
    } else if (c >= 'K' && c <= 'M') {
      hours = -(c - 'K' + 10), found = true;
    } else if (c >= 'N' && c <= 'Y') {
      hours = c - 'N' + 1, found = true;
    }
  }
  // A numeric zone has its sign applied to both parts: "-0330" gives -3 hours and -30 minutes, so
  // 12600 seconds are added to the count. Text that is no zone at all leaves the offset at 0.
  if (!found) {
    const int sign = *p == '-' ? -1 : 1;
    const char* q = *p == '+' || *p == '-' ? p + 1 : p;
    int h = Two(q), m = h >= 0 ? Two(q + 2) : -1;
    if (h >= 0 && m >= 0) {
      hours = sign * h;
      minutes = sign * m;
    }
  }
  *result = Wrap(static_cast<int64_t>(count) - (static_cast<int64_t>(hours) * 60 + minutes) * 60);
  return true;
}

// Reads the form "Nov  6 08:49:37 1994", with the year last and no zone, so the fields count as
// local time.
bool AscTime(const char* p, int32_t* result) {
  int month = Month(p);
  if (month < 0) return false;
  p += 3;
  SkipBlanks(&p);
  long day = Digits(&p);
  if (day < 0) return false;
  SkipBlanks(&p);
  int hour = Two(p);
  // Each test for a zero byte allows the next fixed step: p[2] must exist before p + 3 is read,
  // and p[5] before p + 6.
  if (hour < 0 || !p[2]) return false;
  int minute = Two(p + 3);
  if (minute < 0 || !p[5]) return false;
  int second = Two(p + 6);
  if (second < 0) return false;
  p += 8;
  SkipBlanks(&p);
  long year = Digits(&p);
  // The bound keeps the year well inside an int. Years that 32 bits cannot hold are refused later
  // by LocalCount, which is not strict here and lets mktime roll over fields such as second 75.
  if (year < 0 || year > 100000) return false;
  int32_t count;
  if (!LocalCount(static_cast<int>(year), month, static_cast<int>(day), hour, minute, second, false, &count))
    return false;
  *result = LocalTimeToGMT(count);
  return true;
}

}  // namespace

// Judges a response that may still be arriving: 1 for an HTTP status line, 0 as soon as a byte
// rules it out, and -1 while more bytes are needed to decide.
int CheckHttpHeader(const char* text, int length) {
  const int n = Effective(text, length);
  if (n <= 0) return -1;
  int i = 0;
  for (const char* m = "http/"; *m; ++m, ++i) {
    if (i >= n) return -1;
    if (LowerAscii(text[i]) != *m) return 0;
  }
  // Two passes read the major and the minor number, each of one or more digits. Both must be
  // followed by a byte already received, since otherwise more digits could still come.
  for (int part = 0; part < 2; ++part) {
    if (i >= n) return -1;
    if (!IsDigit(text[i])) return 0;
    while (i < n && IsDigit(text[i])) ++i;
    if (i >= n) return -1;
    if (part == 0) {
      if (text[i] != '.') return 0;
      ++i;
    }
  }
  if (text[i] != ' ') return 0;
  while (i < n && text[i] == ' ') ++i;
  const int k = i;
  for (int j = 0; j < 3; ++j, ++i) {
    if (i >= n) return -1;
    if (!IsDigit(text[i])) return 0;
  }
  if (i >= n) return -1;
  if (IsDigit(text[i])) return 0;
  // Two bytes behind the three digits are required as well. In "HTTP/1.0 200 OK" the code starts
  // at k = 9, so the answer is -1 until 14 bytes are there.
  return n < k + 5 ? -1 : 1;
}

// Returns the first byte of the body, or null while the blank line has not been seen. Both
// "\n\r\n" and "\n\n" end a header, so mixed line ends are accepted.
const char* FindHeaderEnd(const char* buffer, int length) {
  const int n = Effective(buffer, length);
  for (int i = 0; i < n; ++i) {
    if (buffer[i] != '\n') continue;
    if (i + 2 < n && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') return buffer + i + 3;
    if (i + 1 < n && buffer[i + 1] == '\n') return buffer + i + 2;
  }
  return nullptr;
}

void CompleteLineEnds(const char* buffer, int length, CAccString& out) {
  out.Empty();
  const int n = Effective(buffer, length);
  std::string s;
  s.reserve(static_cast<size_t>(n) + 16);
  for (int i = 0; i < n; ++i) {
    // Only a line feed without a carriage return before it gains one: "a\nb\r\n" becomes
    // "a\r\nb\r\n".
    if (buffer[i] == '\n' && (i == 0 || buffer[i - 1] != '\r')) s += '\r';
    s += buffer[i];
  }
  out = s.c_str();
}

const char* GetNextHeader(const char* buffer, int length, CAccString& name, CAccString& value) {
  name.Empty();
  value.Empty();
  if (!buffer || length <= 0 || !*buffer) return nullptr;
  // Only this line and the two bytes after it are looked at (the text ends at a NUL), so that
  // walking a header line by line costs its length once.
  int e = 0;
  while (e < length && buffer[e] && buffer[e] != '\r' && buffer[e] != '\n') ++e;
  int n = e;
  while (n < length && n < e + 3 && buffer[n]) ++n;
  const char* next = nullptr;
  if (e < n) {
    if (buffer[e] == '\r') {
      // A blank line after this one ends the walk with null. If nothing follows the CR LF, next
      // points at the LF itself, and the following call finds an empty line there and returns
      // null.
      if (e + 1 < n && buffer[e + 1] == '\n')
        next = e + 2 < n ? (buffer[e + 2] == '\r' ? nullptr : buffer + e + 2) : buffer + e + 1;
      else if (e + 1 < n)
        next = buffer[e + 1] == '\r' ? nullptr : buffer + e + 1;
    } else if (e + 1 < n) {
      next = buffer[e + 1] == '\n' ? nullptr : buffer + e + 1;
    }
  }
  int i = 0;
  while (i < e && buffer[i] == ' ') ++i;
  const int nameStart = i;
  while (i < e && buffer[i] != ' ' && buffer[i] != ':') ++i;
  const int nameEnd = i;
  while (i < e && buffer[i] != ':') ++i;
  // A line without a colon, or with nothing before it, leaves both strings empty, which
  // GetHeaderField takes as a line to pass over.
  if (i < e && nameEnd > nameStart) {
    ++i;
    while (i < e && buffer[i] == ' ') ++i;
    name = CAccString(buffer + nameStart, nameEnd - nameStart);
    if (e > i) value = CAccString(buffer + i, e - i);
  }
  return next;
}

const char* GetHeaderField(const char* buffer, int length, const char* name, CAccString& value) {
  value.Empty();
  if (!buffer || !name || !*name || length < 1) return nullptr;
  const char* p = buffer;
  int left = length;
  CAccString n, v;
  for (;;) {
    const char* next = GetNextHeader(p, left, n, v);
    if (!n.IsEmpty() && accessdesk::detail::EqualNoCase(n, name)) {
      value = v;
      // The result is non-null whenever the field was found, even on the last line, where it is
      // the end of the text. A caller can resume there to look for a repeated field.
      return next ? next : buffer + Effective(buffer, length);
    }
    if (!next) return nullptr;
    left -= static_cast<int>(next - p);
    p = next;
  }
}

BOOL GetHeaderField2(const char* value, const char* attribute, CAccString& out) {
  out.Empty();
  if (!value || !attribute) return FALSE;
  const size_t an = std::strlen(attribute);
  for (const char* p = std::strchr(value, ';'); p; p = std::strchr(p, ';')) {
    ++p;
    SkipBlanks(&p);
    if (_strnicmp(p, attribute, an) != 0) continue;
    const char* q = p + an;
    SkipBlanks(&q);
    // The equals sign must follow the attribute directly or after blanks, so a longer name that
    // merely begins with the attribute is passed over.
    if (*q != '=') continue;
    ++q;
    SkipBlanks(&q);
    const char* end = q;
    while (*end && !Blank(*end)) ++end;
    out = CAccString(q, static_cast<int>(end - q));
    return TRUE;
  }
  return FALSE;
}

// Tokens count from 0: index 1 in "HTTP/1.0 200 OK" gives 200. A missing token and one that does
// not begin with a digit both give 0.
int GetNumber(const char* buffer, int length, int index) {
  const int n = Effective(buffer, length);
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  int i = 0;
  for (int token = 0; i < n; ++token) {
    while (i < n && sep(buffer[i])) ++i;
    if (i >= n) break;
    if (token == index) {
      if (!IsDigit(buffer[i])) return 0;
      uint32_t v = 0;
      while (i < n && IsDigit(buffer[i])) v = v * 10 + static_cast<uint32_t>(buffer[i++] - '0');
      return static_cast<int>(v);
    }
    while (i < n && !sep(buffer[i])) ++i;
  }
  return 0;
}

LONG latoi(const char* text) {
  if (!text) return 0;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned arithmetic makes long numbers wrap with defined behaviour, and lets "-2147483648"
  // come out exactly, since its magnitude would not fit a positive LONG.
  uint32_t v = 0;
  for (; IsDigit(*text); ++text) v = v * 10 + static_cast<uint32_t>(*text - '0');
  return static_cast<LONG>(negative ? 0u - v : v);
}

int32_t GMTToLocalTime(int32_t value) { return Wrap(static_cast<int64_t>(value) - BiasSeconds()); }
int32_t LocalTimeToGMT(int32_t value) { return Wrap(static_cast<int64_t>(value) + BiasSeconds()); }

BOOL ConvertTime(const char* text, int32_t* time) {
  // The output is set to -1 before anything can fail, so a caller that ignores the result still
  // finds a value marked as no date.
  if (time) *time = -1;
  if (!text || !time) return FALSE;
  const char* p = text;
  SkipBlanks(&p);
  // The weekday is optional and is not checked against the date. Once it is skipped, a digit means
  // a day-first form and anything else must begin with a month name.
  for (const char* day : kDays) {
    if (std::strncmp(p, day, 3) != 0) continue;
    while (*p && *p != ',' && *p != ' ') ++p;
    if (!*p) return FALSE;
    while (*p == ' ' || *p == ',') ++p;
    break;
  }
  int32_t value;
  const bool ok = IsDigit(*p) ? DayFirst(p, &value) : AscTime(p, &value);
  if (!ok) return FALSE;
  *time = value;
  return TRUE;
}

BOOL FormatHttpDate(int32_t value, char* buffer) {
  if (!buffer) return FALSE;
  std::time_t t = value;
  std::tm tm;
  if (!localtime_r(&t, &tm)) return FALSE;
  // The buffer must hold 34 bytes: "Wednesday, 06-Nov-94 08:49:37 GMT" is 33 characters and a
  // zero. localtime_r undoes the local count made by ConvertTime, so a GMT date that was read
  // comes out with the same fields.
  std::snprintf(buffer, 34, "%s, %02d-%s-%02d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                (tm.tm_year + 1900) % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return TRUE;
}
