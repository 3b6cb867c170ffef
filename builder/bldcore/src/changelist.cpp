// The change list and its URL index.
#include "lwdbbld/changelist.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <strings.h>

#include "win32/time.h"

namespace lwdbbld {

ChangeList* NewChangeList() { return new (std::nothrow) ChangeList; }

void FreeChangeList(ChangeList* list) { delete list; }

int AppendChange(ChangeList* list, const std::string& url, int type, const std::string& user,
                 const std::string& password, const std::vector<BYTE>& data, DWORD timeLow, DWORD timeHigh) {
  try {
    ChangeEntry e;
    e.sequence = static_cast<uint32_t>(list->entries.size() + 1);
    e.url = url;
    e.type = type;
    e.time = uint64_t(timeHigh) << 32 | timeLow;
    e.user = user;
    e.password = password;
    e.data = data;
    list->entries.push_back(std::move(e));
    const ChangePosition added = std::prev(list->entries.end());
    try {
      auto [slot, fresh] = list->index.try_emplace(added->url, ChangeList::Slot{added, {}});
      if (!fresh) slot->second.later.push_back(added);
    } catch (const std::bad_alloc&) {
      list->entries.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

void RewindChangeList(ChangeList* list) { list->cursor = list->entries.end(); }

int NextChange(ChangeList* list, std::string* url, std::string* user, std::string* password,
               std::vector<BYTE>* data) {
  auto next = list->cursor == list->entries.end() ? list->entries.begin() : std::next(list->cursor);
  if (next == list->entries.end()) return 0;
  list->cursor = next;
  if (url) *url = next->url;
  if (user) *user = next->user;
  if (password) *password = next->password;
  if (data) *data = next->data;
  return 1;
}

bool FindChange(ChangeList* list, const std::string& url, ChangePosition* entry) {
  auto it = list->index.find(url);
  if (it == list->index.end()) return false;
  *entry = it->second.first;
  return true;
}

namespace {

// The entry leaves its URL's slot; the next of the URL, if any, becomes the first and its key.
void Unindex(ChangeList* list, std::unordered_map<std::string_view, ChangeList::Slot>::iterator it,
             ChangePosition entry) {
  ChangeList::Slot& slot = it->second;
  if (slot.first != entry) {
    slot.later.erase(std::remove(slot.later.begin(), slot.later.end(), entry), slot.later.end());
    return;
  }
  if (slot.later.empty()) {
    list->index.erase(it);
    return;
  }
  auto node = list->index.extract(it);
  node.mapped().first = node.mapped().later.front();
  node.mapped().later.erase(node.mapped().later.begin());
  node.key() = node.mapped().first->url;
  list->index.insert(std::move(node));
}

void Unlink(ChangeList* list, ChangePosition entry) {
  if (list->cursor == entry)
    list->cursor = entry == list->entries.begin() ? list->entries.end() : std::prev(entry);
  list->entries.erase(entry);
}

}  // namespace

void RemoveChange(ChangeList* list, ChangePosition entry) {
  if (auto it = list->index.find(entry->url); it != list->index.end()) Unindex(list, it, entry);
  Unlink(list, entry);
}

void MarkUnreachable(ChangeList* list, const std::string& source) {
  try {
    list->unreachable.push_back(source);
  } catch (const std::bad_alloc&) {
  }
}

bool InUnreachableSource(const ChangeList* list, const std::string& url) {
  for (const std::string& source : list->unreachable) {
    if (source.empty() || url.size() < source.size() || ::strncasecmp(url.c_str(), source.c_str(), source.size()) != 0)
      continue;
    if (url.size() == source.size()) return true;
    const char next = url[source.size()];
    if (next == '/' || next == '\\' || source.back() == '/' || source.back() == '\\') return true;
  }
  return false;
}

namespace {

bool SameFields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

bool OffsetAt(std::time_t t, long* offset) {
  std::tm local{};
  if (!localtime_r(&t, &local)) return false;
  *offset = local.tm_gmtoff;
  return true;
}

// Seconds since 1970 of a date and time read as universal time (days from the civil date).
std::time_t UniversalSeconds(const std::tm& fields) {
  const int64_t year = int64_t{fields.tm_year} + 1900 - (fields.tm_mon < 2 ? 1 : 0);
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t month = fields.tm_mon + 1;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + fields.tm_mday - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const int64_t days = era * 146097 + dayOfEra - 719468;
  return static_cast<std::time_t>(days * 86400 + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec);
}

constexpr std::time_t kDay = 86400;
// Farther than two offsets can lie apart (-12 to +14 hours).
constexpr std::time_t kMargin = 27 * 3600;

// A span of time over which the zone's offset was seen not to change (looked at once a day:
// no zone changes its clock twice within a day), for the zone named by TZ then.
struct SteadyOffset {
  bool known = false;
  std::string zone;  // TZ, or "\n" when it was not set
  std::time_t low = 0, high = 0;
  long offset = 0;
};

std::string ZoneName() {
  const char* tz = std::getenv("TZ");
  return tz ? std::string(tz) : std::string("\n");
}

// What mktime answers for local fields, without it: mktime looks at the zone file again on every
// call (the stale pass asks for every document), localtime_r uses the zone loaded once. The
// answer is the one time whose local fields are these, taken only where the offset is steady
// for more than a day either side of it: no clock change then makes a second such time or none
// (a skipped or repeated hour is left to mktime, as is anything localtime_r does not confirm).
bool LocalSecondsWithoutMktime(const std::tm& fields, std::time_t* out) {
  thread_local SteadyOffset steady;
  const std::time_t asUtc = UniversalSeconds(fields);
  const std::string zone = ZoneName();
  if (steady.known && steady.zone != zone) steady.known = false;
  std::tm back{};
  if (steady.known) {
    const std::time_t t = asUtc - steady.offset;
    if (t >= steady.low + kMargin && t <= steady.high - kMargin && localtime_r(&t, &back) &&
        back.tm_gmtoff == steady.offset && SameFields(back, fields)) {
      *out = t;
      return true;
    }
  }
  long offset = 0;
  if (!OffsetAt(asUtc, &offset)) return false;
  const std::time_t t = asUtc - offset;
  if (!localtime_r(&t, &back) || back.tm_gmtoff != offset || !SameFields(back, fields)) return false;
  for (std::time_t days : {-3, -2, -1, 1, 2, 3}) {
    long near = 0;
    if (!OffsetAt(t + days * kDay, &near) || near != offset) return false;
  }
  steady.known = true;
  steady.zone = zone;
  steady.low = t - 3 * kDay;
  steady.high = t + 3 * kDay;
  steady.offset = offset;
  *out = t;
  return true;
}

}  // namespace

long ChangeTimeSeconds(uint64_t fileTime) {
  FILETIME ft = pel::win32::TicksToFileTime(fileTime);
  WORD date = 0, dosTime = 0;
  if (!FileTimeToDosDateTime(&ft, &date, &dosTime)) return 2147483647L;
  std::tm tm{};
  tm.tm_year = ((date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = (dosTime >> 11) & 0x1F;
  tm.tm_min = (dosTime >> 5) & 0x3F;
  tm.tm_sec = (dosTime & 0x1F) * 2;
  tm.tm_isdst = -1;
  // mktime normalizes the fields it is given (a time skipped by a clock change moves on), so
  // the seconds it answers turned back into local time and again are the same: once is enough.
  std::time_t t = 0;
  if (LocalSecondsWithoutMktime(tm, &t)) return static_cast<long>(t);
  t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return 2147483647L;
  return static_cast<long>(t);
}

int TakeIfUnchanged(const std::string& url, long seconds, ChangeList* list) {
  // One look-up for the find and the removal: the stale pass asks for every document.
  auto it = list->index.find(url);
  if (it == list->index.end()) return 0;
  const ChangePosition entry = it->second.first;
  if (ChangeTimeSeconds(entry->time) != seconds) return 0;
  Unindex(list, it, entry);
  Unlink(list, entry);
  return 1;
}

}  // namespace lwdbbld
