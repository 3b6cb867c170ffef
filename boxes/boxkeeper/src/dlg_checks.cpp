#include "dlg_checks.h"

#include <cstring>

#include "boxwidgets/text.h"
#include "boxmodel/settings.h"
#include "urlcheck/urlcheck.h"
#include "win32/file.h"

namespace boxkeeper {
namespace {

constexpr size_t kNameLimit = 64;
constexpr size_t kNewBoxFolderLimit = 171;

bool LeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A last character "\", found by character starts (a trail byte 0x5C is none).
bool EndsInSeparator(const std::string& text) {
  size_t last = 0;
  for (size_t i = 0; i < text.size(); i += IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1) last = i;
  return !text.empty() && text[last] == '\\' && last + 1 == text.size();
}

}  // namespace

Refusal CheckBoxName(const std::string& trimmed, int control) {
  if (trimmed.empty()) return {3201, control};
  if (trimmed.size() > kNameLimit) return {3202, control};
  if (BoxNameHasBadCharacter(trimmed)) return {3203, control};
  return {};
}

bool FolderHasBadCharacter(const std::string& folder) {
  for (size_t i = 0; i < folder.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folder[i]);
    if (c < 0x20) return true;
    if (IsLeadByte(c) && i + 1 < folder.size()) {
      if (static_cast<unsigned char>(folder[i + 1]) < 0x20) return true;
      ++i;  // a trail byte may be "\" or "|"
      continue;
    }
    if (c == ':') {
      // The layer reads only a leading "X:" as a drive, and a folder starts at its root.
      const unsigned char d = static_cast<unsigned char>(folder[0]);
      const bool rooted = i + 1 == folder.size() || folder[i + 1] == '\\' || folder[i + 1] == '/';
      if (i != 1 || !((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) || !rooted) return true;
      continue;
    }
    if (std::strchr(";\"*?<>|", c)) return true;
  }
  return false;
}

UINT CheckPickedFolder(const std::string& folder) { return FolderHasBadCharacter(folder) ? kBadFolderMessage : 0; }

// ---- schedules

ScheduleFields ScheduleFieldsAt(time_t now) {
  ScheduleFields f;
  tm t{};
  if (!localtime_r(&now, &t)) return f;
  f.year = t.tm_year + 1900;
  f.month = t.tm_mon + 1;
  f.day = t.tm_mday;
  f.onceHour = f.dayHour = f.weekHour = t.tm_hour;
  f.onceMinute = f.dayMinute = f.weekMinute = t.tm_min;
  f.weekday = t.tm_wday;
  return f;
}

int ScheduleKindOf(const ScheduleFields& f) { return f.kind == 0 ? kExecUpdate : f.kind == 1 ? kExecRebuild : 0; }

int ScheduleTypeOf(const ScheduleFields& f) {
  return f.type == 0 ? kScdOnce : f.type == 1 ? kScdDaily : f.type == 2 ? kScdWeekly : 0;
}

bool ScheduleMoment(const ScheduleFields& f, time_t now, time_t* moment) {
  tm t{};
  if (!localtime_r(&now, &t)) {
    *moment = now;
    return true;
  }
  t.tm_sec = 0;
  t.tm_isdst = -1;
  if (f.type == 0) {
    t.tm_year = f.year - 1900;
    t.tm_mon = f.month - 1;
    t.tm_mday = f.day;
    t.tm_hour = f.onceHour;
    t.tm_min = f.onceMinute;
  } else if (f.type == 2) {
    t.tm_hour = f.weekHour;
    t.tm_min = f.weekMinute;
  } else {
    t.tm_hour = f.dayHour;
    t.tm_min = f.dayMinute;
  }
  *moment = mktime(&t);
  return *moment != static_cast<time_t>(-1);
}

Refusal CheckScheduleFields(const ScheduleFields& f, time_t now) {
  if (f.type == 0) {
    if (f.year < 1970) return {3279, 1008};
    if (f.year > 2037) return {3278, 1008};
    if (!Between(f.month, 1, 12)) return {3277, 1012};
    if (!Between(f.day, 1, DaysIn(f.year, f.month))) return {3277, 1013};
    if (!Between(f.onceHour, 0, 23)) return {3276, 1024};
    if (!Between(f.onceMinute, 0, 59)) return {3276, 1025};
    time_t moment = 0;
    if (!ScheduleMoment(f, now, &moment)) return {3205, 0};
    if ((moment - now) / 60 < 0) return {3285, 0};
  } else if (f.type == 1) {
    if (!Between(f.dayHour, 0, 23)) return {3276, 1026};
    if (!Between(f.dayMinute, 0, 59)) return {3276, 1027};
  } else if (f.type == 2) {
    if (!Between(f.weekHour, 0, 23)) return {3276, 1035};
    if (!Between(f.weekMinute, 0, 59)) return {3276, 1037};
    if (!Between(f.weekday, 0, 6)) return {3204, 1014};
  }
  return {};
}

Refusal CheckScheduleDialog(const ScheduleFields& f, time_t now, const std::vector<ScheduleRow>& rows, int excluded) {
  time_t moment = 0;
  const bool converted = ScheduleMoment(f, now, &moment);
  const int type = ScheduleTypeOf(f);
  for (size_t i = 0; converted && i < rows.size(); ++i) {
    if (static_cast<int>(i) == excluded) continue;
    const ScheduleRow& r = rows[i];
    if (r.type == type && r.when == static_cast<PlTime32>(moment) && (type != kScdWeekly || r.dialogDay == f.weekday))
      return {3260, 0};
  }
  return CheckScheduleFields(f, now);
}

// ---- boxes

Refusal CheckNewBox(NewBoxFields& in, const NameTaken& nameTaken, const ScheduleFields* schedule, time_t now) {
  TrimEx(in.name);
  if (Refusal r = CheckBoxName(in.name)) return r;
  if (nameTaken && nameTaken(in.name)) return {3250, 1000};
  if (in.schedule && schedule)
    if (Refusal r = CheckScheduleFields(*schedule, now)) return r;
  if (in.folder.empty()) return {3251, 1001};
  if (in.folder.size() > kNewBoxFolderLimit) return {3291, 1001};
  if (FolderHasBadCharacter(in.folder)) return {kBadFolderMessage, 1001};
  return {};
}

Refusal CheckPropertyChange(std::string& name, const std::string& storedName, const NameTaken& nameTaken) {
  TrimEx(name);
  if (Refusal r = CheckBoxName(name)) return r;
  if (name != storedName && nameTaken && nameTaken(name)) return {3250, 1000};
  return {};
}

// ---- sources

Refusal CheckWebSite(std::string& name, std::string& url) {
  TrimEx(name);
  TrimEx(url);
  if (CheckSiteName(name)) return {3255, 1035};
  if (UINT m = CheckUrl(url)) return {m, 1036};
  // Only what the collector fetches, and nothing that would redirect its job file.
  if (!urlcheck::IsJobFileUrl(url)) return {3254, 1036};
  return {};
}

int FindStringExact(const std::vector<std::string>& items, int start, const std::string& text) {
  const int n = static_cast<int>(items.size());
  const std::string key = UpperForCompare(text);
  for (int k = 1; k <= n; ++k) {
    const int i = ((start < 0 ? -1 : start) + k) % n;
    if (UpperForCompare(items[i]) == key) return i;
  }
  return -1;
}

Refusal CheckLogFolder(LogFolderFields& in, const std::vector<std::string>& listTitles, int selected,
                       const std::vector<std::string>& storedTitles) {
  TrimEx(in.title);
  if (in.title.empty()) return {3257, 1027};
  if (in.mode == 2) {
    if (in.title != in.storedTitle)
      for (const std::string& t : storedTitles)
        if (t == in.title) return {3258, 1027};
  } else {
    const int hit = FindStringExact(listTitles, selected, in.title);
    if (hit >= 0 && !(in.mode == 1 && hit == selected)) return {3258, 1027};
  }
  TrimEx(in.folder);
  if (in.folder.empty()) return {3272, 1028};
  if (EndsInSeparator(in.folder)) in.folder.pop_back();
  if (FolderHasBadCharacter(in.folder)) return {kBadFolderMessage, 1028};
  if (in.folder.empty() || GetFileAttributesA(in.folder.c_str()) == INVALID_FILE_ATTRIBUTES) return {3273, 1028};
  return {};
}

}  // namespace boxkeeper
