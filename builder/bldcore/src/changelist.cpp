// The change list and its URL index.
#include "lwdbbld/changelist.h"

#include <algorithm>
#include <ctime>
#include <new>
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
    auto& slot = list->index[url];
    list->entries.push_back(std::move(e));
    try {
      slot.push_back(std::prev(list->entries.end()));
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
  if (it == list->index.end() || it->second.empty()) return false;
  *entry = it->second.front();
  return true;
}

void RemoveChange(ChangeList* list, ChangePosition entry) {
  auto it = list->index.find(entry->url);
  if (it != list->index.end()) {
    auto& slot = it->second;
    slot.erase(std::remove(slot.begin(), slot.end(), entry), slot.end());
    if (slot.empty()) list->index.erase(it);
  }
  if (list->cursor == entry)
    list->cursor = entry == list->entries.begin() ? list->entries.end() : std::prev(entry);
  list->entries.erase(entry);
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

// What mktime answers for local fields, without it: mktime looks at the zone file again on every
// call (the stale pass asks for every document), localtime_r uses the zone loaded once. The
// answer is the one time whose local fields are these; it is taken only where the zone's offset
// is the same two days either side, so no clock change can make a second time or none (a
// skipped or repeated hour is left to mktime, as is anything localtime_r does not confirm).
bool LocalSecondsWithoutMktime(const std::tm& fields, std::time_t* out) {
  std::tm copy = fields;
  const std::time_t asUtc = timegm(&copy);
  if (asUtc == static_cast<std::time_t>(-1)) return false;
  long offset = 0;
  if (!OffsetAt(asUtc, &offset)) return false;
  const std::time_t t = asUtc - offset;
  std::tm back{};
  if (!localtime_r(&t, &back) || back.tm_gmtoff != offset || !SameFields(back, fields)) return false;
  constexpr std::time_t kDay = 86400;
  for (std::time_t step : {-2 * kDay, -kDay, kDay, 2 * kDay}) {
    long near = 0;
    if (!OffsetAt(t + step, &near) || near != offset) return false;
  }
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
  ChangePosition entry;
  if (!FindChange(list, url, &entry)) return 0;
  if (ChangeTimeSeconds(entry->time) != seconds) return 0;
  RemoveChange(list, entry);
  return 1;
}

}  // namespace lwdbbld
