// The change list: order, the URL index under removal, the walk's cursor across a removal, and
// the two-second time comparison.
#include "lwdbbld/changelist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "win32/time.h"

using namespace lwdbbld;

namespace {

std::vector<std::string> Walk(ChangeList* list) {
  std::vector<std::string> urls;
  RewindChangeList(list);
  std::string url;
  while (NextChange(list, &url, nullptr, nullptr, nullptr)) urls.push_back(url);
  return urls;
}

// The file time of a local calendar time.
uint64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second) {
  // The file time the DOS conversion reads as this calendar time: the fields taken as UTC.
  const SYSTEMTIME st{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day),
                      static_cast<WORD>(hour), static_cast<WORD>(minute), static_cast<WORD>(second), 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return pel::win32::FileTimeToTicks(ft);
}

// The local fields a file time is saved at: its two-second DOS date and time.
std::tm DosFields(uint64_t at) {
  FILETIME ft = pel::win32::TicksToFileTime(at);
  WORD date = 0, dosTime = 0;
  EXPECT_TRUE(FileTimeToDosDateTime(&ft, &date, &dosTime));
  std::tm tm{};
  tm.tm_year = ((date >> 9) & 0x7F) + 80, tm.tm_mon = ((date >> 5) & 0x0F) - 1, tm.tm_mday = date & 0x1F;
  tm.tm_hour = (dosTime >> 11) & 0x1F, tm.tm_min = (dosTime >> 5) & 0x3F, tm.tm_sec = (dosTime & 0x1F) * 2;
  tm.tm_isdst = -1;
  return tm;
}

// Sets the process's zone (nullptr: back to the one it started with) and puts it back at the end.
class ZoneSetting {
 public:
  ZoneSetting() : had_(std::getenv("TZ") != nullptr), kept_(had_ ? std::getenv("TZ") : "") {}
  ~ZoneSetting() { Set(nullptr); }
  void Set(const char* zone) {
    if (zone) {
      setenv("TZ", zone, 1);
    } else if (had_) {
      setenv("TZ", kept_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  std::string kept_;
};

std::unique_ptr<ChangeList, void (*)(ChangeList*)> Make(std::initializer_list<const char*> urls) {
  std::unique_ptr<ChangeList, void (*)(ChangeList*)> list(NewChangeList(), FreeChangeList);
  for (const char* u : urls) EXPECT_EQ(AppendChange(list.get(), u, 0, "", "", {}, 0, 0), 1);
  return list;
}

TEST(ChangeList, KeepsOrderAndFindsTheFirstOfEqualUrlsThroughRemovals) {
  auto list = Make({"a", "b", "a", "c", "A"});
  EXPECT_EQ(Walk(list.get()), (std::vector<std::string>{"a", "b", "a", "c", "A"}));
  ChangePosition e;
  ASSERT_TRUE(FindChange(list.get(), "a", &e));
  EXPECT_EQ(e->sequence, 1u);
  RemoveChange(list.get(), e);
  ASSERT_TRUE(FindChange(list.get(), "a", &e));
  EXPECT_EQ(e->sequence, 3u);
  RemoveChange(list.get(), e);
  EXPECT_FALSE(FindChange(list.get(), "a", &e));
  // Byte-wise: the upper-case URL is another entry.
  ASSERT_TRUE(FindChange(list.get(), "A", &e));
  EXPECT_EQ(Walk(list.get()), (std::vector<std::string>{"b", "c", "A"}));
  EXPECT_EQ(list->entries.size(), 3u);
  EXPECT_FALSE(FindChange(list.get(), "zz", &e));

  // A URL listed three times (long enough to live apart from its entry), the middle one
  // removed first, then the first: the look-ups follow to the last.
  const std::string url = "file:///home/taro/documents/a-rather-long-folder-name/report.txt";
  auto three = Make({url.c_str(), "b", url.c_str(), url.c_str()});
  auto middle = std::next(three->entries.begin(), 2);
  RemoveChange(three.get(), middle);
  ASSERT_TRUE(FindChange(three.get(), url, &e));
  EXPECT_EQ(e->sequence, 1u);
  RemoveChange(three.get(), e);
  ASSERT_TRUE(FindChange(three.get(), url, &e));
  EXPECT_EQ(e->sequence, 4u);
  EXPECT_EQ(TakeIfUnchanged(url, ChangeTimeSeconds(0), three.get()), 1);
  EXPECT_FALSE(FindChange(three.get(), url, &e));
  EXPECT_EQ(Walk(three.get()), (std::vector<std::string>{"b"}));
}

TEST(ChangeList, RemovingTheCurrentEntryLetsTheWalkGoOnWithItsFollower) {
  auto list = Make({"a", "b", "c"});
  std::string url;
  ASSERT_EQ(NextChange(list.get(), &url, nullptr, nullptr, nullptr), 1);
  ChangePosition e;
  ASSERT_TRUE(FindChange(list.get(), "a", &e));
  RemoveChange(list.get(), e);  // the current entry, the first one
  ASSERT_EQ(NextChange(list.get(), &url, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(url, "b");
  ASSERT_TRUE(FindChange(list.get(), "b", &e));
  RemoveChange(list.get(), e);
  ASSERT_EQ(NextChange(list.get(), &url, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(url, "c");
  EXPECT_EQ(NextChange(list.get(), &url, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(NextChange(list.get(), &url, nullptr, nullptr, nullptr), 0);
}

TEST(ChangeList, AccessDataComesBackWithTheUrl) {
  auto list = Make({});
  ASSERT_EQ(AppendChange(list.get(), "x://h/p", 0, "u", "pw", {1, 0, 2}, 5, 6), 1);
  std::string url, user, password;
  std::vector<BYTE> data;
  ASSERT_EQ(NextChange(list.get(), &url, &user, &password, &data), 1);
  EXPECT_EQ(url + user + password, "x://h/pupw");
  EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 2}));
  EXPECT_EQ(list->entries.front().time, (uint64_t(6) << 32) | 5);
}

// The seconds a saved time is compared at must not move with the zone's clock changes: through
// the days of both changes in zones that move by an hour and by half an hour, every time equals
// its local fields given to mktime, turned back into local time and given to it again.
TEST(ChangeList, ChangeTimeSecondsHoldsThroughClockChanges) {
  ZoneSetting zone;
  struct Day {
    const char* zone;
    int year, month, day;
  } days[] = {{"America/New_York", 2021, 3, 14}, {"America/New_York", 2021, 11, 7}, {"Europe/Berlin", 2022, 3, 27},
              {"Europe/Berlin", 2022, 10, 30}, {"Australia/Lord_Howe", 2023, 4, 2}, {"Australia/Lord_Howe", 2023, 10, 1},
              {"UTC", 2024, 2, 29}};
  for (const Day& d : days) {
    zone.Set(d.zone);
    for (int minute = 0; minute < 24 * 60; minute += 7) {
      const uint64_t at = FileTimeOf(d.year, d.month, d.day, minute / 60, minute % 60, (minute * 13) % 60);
      std::tm tm = DosFields(at);
      std::time_t t = std::mktime(&tm);
      std::tm back{};
      ASSERT_TRUE(localtime_r(&t, &back));
      EXPECT_EQ(ChangeTimeSeconds(at), static_cast<long>(std::mktime(&back)))
          << d.zone << " " << d.year << "-" << d.month << "-" << d.day << " minute " << minute;
    }
  }
}

TEST(ChangeList, ChangeTimeSecondsAnswersAsMktimeThroughWholeYears) {
  ZoneSetting zone;
  struct Year {
    const char* zone;
    int year;
  } years[] = {{"America/New_York", 2021}, {"Australia/Lord_Howe", 2023}, {"Europe/Dublin", 2022},
               {"Pacific/Apia", 2011},     {"America/Sao_Paulo", 2019},   {nullptr, 2024}};
  for (const Year& y : years) {
    zone.Set(y.zone);
    const uint64_t start = FileTimeOf(y.year, 1, 1, 0, 0, 0), end = FileTimeOf(y.year + 1, 1, 1, 0, 0, 0);
    for (uint64_t at = start; at < end; at += 53ull * 60 * 10000000ull + 170000000ull) {
      std::tm tm = DosFields(at);
      const std::time_t expected = std::mktime(&tm);
      ASSERT_EQ(ChangeTimeSeconds(at), expected == static_cast<std::time_t>(-1) ? 2147483647L : static_cast<long>(expected))
          << (y.zone ? y.zone : "process zone") << " " << tm.tm_year + 1900 << "-" << tm.tm_mon + 1 << "-"
          << tm.tm_mday << " " << tm.tm_hour << ":" << tm.tm_min;
    }
  }
}

TEST(ChangeList, TakeIfUnchangedComparesAtTwoSecondsAndRemovesOnlyOnAMatch) {
  const uint64_t saved = FileTimeOf(2001, 5, 6, 7, 8, 10);
  std::tm tm{};
  tm.tm_year = 101, tm.tm_mon = 4, tm.tm_mday = 6, tm.tm_hour = 7, tm.tm_min = 8, tm.tm_sec = 10, tm.tm_isdst = -1;
  const long recorded = static_cast<long>(std::mktime(&tm));
  EXPECT_EQ(ChangeTimeSeconds(saved), recorded);
  // One second later falls in the same two-second step.
  EXPECT_EQ(ChangeTimeSeconds(saved + 10000000ull), recorded);
  EXPECT_EQ(ChangeTimeSeconds(saved + 20000000ull), recorded + 2);

  auto list = Make({});
  ASSERT_EQ(AppendChange(list.get(), "f", 0, "", "", {}, static_cast<DWORD>(saved + 10000000ull),
                         static_cast<DWORD>((saved + 10000000ull) >> 32)),
            1);
  EXPECT_EQ(TakeIfUnchanged("f", recorded + 2, list.get()), 0);
  EXPECT_EQ(TakeIfUnchanged("g", recorded, list.get()), 0);
  EXPECT_EQ(list->entries.size(), 1u);
  EXPECT_EQ(TakeIfUnchanged("f", recorded, list.get()), 1);
  EXPECT_TRUE(list->entries.empty());
  EXPECT_EQ(TakeIfUnchanged("f", recorded, list.get()), 0);
}

}  // namespace

namespace {

TEST(ChangeList, AnUnreachableSourceHoldsItsOwnUrlsOnly) {
  ChangeList list;
  MarkUnreachable(&list, "file://server/share/docs");
  MarkUnreachable(&list, "http://host/");
  const struct {
    const char* url;
    bool held;
  } cases[] = {
      {"file://server/share/docs", true},
      {"file://server/share/docs/a.txt", true},
      {"FILE://Server/Share/Docs\\b.txt", true},
      {"file://server/share/docs2/a.txt", false},  // a sibling with the same start
      {"file://server/share/doc", false},
      {"http://host/page.html", true},
      {"http://hostname/page.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(InUnreachableSource(&list, c.url), c.held) << c.url;
  ChangeList none;
  EXPECT_FALSE(InUnreachableSource(&none, "file://server/share/docs/a.txt"));
}

}  // namespace
