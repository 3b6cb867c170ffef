#include "schedule.h"

#include "accessdesk/accessdesk.h"

namespace deepskiff {

const char kExactStartName[] = "TimerExactSecond";

namespace {

std::tm Local(std::time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string Clock(std::time_t t) {
  std::tm l = Local(t);
  char text[16];
  std::strftime(text, sizeof text, "[%H:%M]", &l);
  return text;
}

int Seconds(const std::tm& t) { return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec; }

}  // namespace

bool WeekdaySet(DWORD week, int weekday) {
  const DWORD bit = weekday == 0 ? 128u : (1u << weekday);
  return weekday >= 0 && weekday <= 6 && (week & bit) != 0;
}

void CTimerSchedule::RunTimers() {
  if (!host_.timer) return;
  host_.timer(kStartCheckTimer, armed_ && s_.SetConnect);
  host_.timer(kEndCheckTimer, armed_ && s_.SetDisconnect);
}

void CTimerSchedule::Disarm() {
  armed_ = false;
  if (host_.button) host_.button(false);
}

void CTimerSchedule::Toggle(const CollectorSettings& loaded, std::time_t now) {
  if (armed_) {
    Disarm();
    if (host_.status) {
      host_.status(0, "");
      host_.status(1, "");
    }
    if (host_.timer) {
      host_.timer(kEndCheckTimer, false);
      host_.timer(kStartCheckTimer, false);
    }
    if (host_.crawling && host_.crawling() && host_.endCrawl) host_.endCrawl();
    return;
  }
  if (!loaded.SetConnect && !loaded.SetDisconnect) return;
  armed_ = true;
  if (host_.button) host_.button(true);
  const int urls = host_.siteUrls ? host_.siteUrls() : 2;
  if (urls < 2) {
    const bool none = urls == 0;
    if (host_.status)
      host_.status(0, none ? "訪れるｻｲﾄの URL が登録されていません" : "訪れるｻｲﾄの URL にﾁｪｯｸがありません");
    if (host_.message)
      host_.message(none ? "訪れるサイトの URL が登録されていません。" : "訪れるサイトの URL にチェックがありません。");
    return;  // the button stays pressed; no timer runs
  }
  if (!(host_.crawling && host_.crawling()) && host_.resetForCrawl && !host_.resetForCrawl()) {
    Disarm();
    return;
  }
  Reload(loaded, now);
}

void CTimerSchedule::Reload(const CollectorSettings& loaded, std::time_t now) {
  s_ = loaded;
  DWORD exact = 0;
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, kExactStartName, &exact);
  exact_ = exact == 1;
  // A start time already passed today waits for the next day.
  std::tm today = Local(now), start = Local(s_.StartTime);
  lastStartDay_ = Seconds(today) > Seconds(start) ? DayNumber(today) : -1;
  RunTimers();
  if (armed_) ShowText();
}

void CTimerSchedule::ShowText() {
  if (!host_.status) return;
  host_.status(1, "");
  std::string startPart, endPart;
  if (s_.SetConnect) {
    endPart = s_.SetDisconnect ? Clock(s_.EndTime) : "[--:--]";
    startPart = Clock(s_.StartTime);
    if (armed_) host_.status(0, "ﾀｲﾏｰ待機中...");
  } else if (s_.SetDisconnect) {
    startPart = "[--:--]";
    endPart = Clock(s_.EndTime);
  } else {
    return;
  }
  std::string text = startPart;
  text.append(" ～ ").append(endPart);
  if (s_.TimerDisconnect && !s_.DialupUnavailable) text += "（+切断予約）";
  host_.status(1, text);
}

void CTimerSchedule::StartCheck(std::time_t now) {
  if (!armed_ || !s_.SetConnect) return;
  const std::tm n = Local(now), start = Local(s_.StartTime);
  bool due;
  if (exact_) {
    due = n.tm_hour == start.tm_hour && n.tm_min == start.tm_min && n.tm_sec == start.tm_sec;
  } else {
    due = Seconds(n) >= Seconds(start) && lastStartDay_ != DayNumber(n);
  }
  if (!due || (host_.crawling && host_.crawling())) return;
  if ((s_.Week & 1) && !WeekdaySet(s_.Week, n.tm_wday)) return;
  lastStartDay_ = DayNumber(n);
  startedBySchedule_ = true;
  if (host_.startCrawl) host_.startCrawl();
}

void CTimerSchedule::EndCheck(std::time_t now) {
  if (!armed_ || !s_.SetDisconnect) return;
  const std::tm n = Local(now), end = Local(s_.EndTime);
  const int apart = n.tm_sec - end.tm_sec;
  if (n.tm_hour != end.tm_hour || n.tm_min != end.tm_min || apart > 2 || apart < -2) return;
  if (!(host_.crawling && host_.crawling())) return;
  if (s_.Week & 1) {
    if (!WeekdaySet(s_.Week, n.tm_wday)) return;
  } else {
    Disarm();
  }
  if (host_.stopCrawl) host_.stopCrawl();
}

void CTimerSchedule::CrawlEnded(const CollectorSettings& c) {
  if (startedBySchedule_) {
    if (!(s_.Week & 1) && armed_) Disarm();
    startedBySchedule_ = false;
  }
  if (!c.DialupUnavailable && c.TimerDialup && c.TimerDisconnect && host_.connectionUp && host_.connectionUp()) {
    if (host_.status) host_.status(0, "ﾀﾞｲﾔﾙｱｯﾌﾟ自動切断中...");
    if (host_.hangUp) host_.hangUp();
  }
}

}  // namespace deepskiff
