#include "boxlist.h"

#include <ctime>

#include "messages.h"
#include "boxmodel/scheduler.h"
#include "boxmodel/settings.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/path.h"

namespace boxkeeper {

namespace {
bool Lead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)); }
size_t CharLength(const std::string& s, size_t at) { return Lead(s[at]) && at + 1 < s.size() ? 2 : 1; }

std::string LocalTime(PlTime32 t) {
  time_t when = t;
  struct tm local = {};
  char text[64] = {};
  if (localtime_r(&when, &local)) strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}
}  // namespace

int BoxIconIndex(const CInfoBox& box) {
  const int s = box.record.Status;
  const bool sources = !box.sources.empty(), schedule = !box.schedules.empty(), locked = box.locked != 0;
  int icon = 0;
  switch (s) {
    case 0:
    case 1:
      if (locked && !(sources && !schedule)) icon = 4;
      else if (schedule) icon = 1;
      else icon = sources ? 12 : 0;
      break;
    case 2: case 14: icon = 2; break;
    case 8: case 11: icon = 3; break;
    case 4: case 6: case 15: case 16: icon = 7; break;
    case 9: case 10: case 12: case 13: icon = 8; break;
    case 3: case 5: case 7: case 17: case 18: case 19:
      if (locked) icon = 9;
      else if (box.edited) icon = schedule ? 11 : 10;
      else icon = schedule ? 6 : 5;
      break;
    default: icon = 0;
  }
  return icon + (box.record.Lang == 2 ? 13 : 0);
}

std::string InfoBarText(const CInfoBox& box) {
  static const char* const kWords[] = {"作成中", "作成済", "更新中", "更新済", "再作成中", "再作成済",
                                       "作成ｴﾗｰ", "更新ｴﾗｰ", "再作成ｴﾗｰ", "作成中止", "更新中止", "再作成中止",
                                       "作成待ち", "更新待ち", "再作成待ち", "作成済＊", "更新済＊", "再作成済＊"};
  const int s = box.record.Status;
  std::string text = std::string("状態:") + (s >= 2 && s <= 19 ? kWords[s - 2] : "未作成");
  if (s == 3) text += "  作成日時:" + LocalTime(box.record.Create);
  if (s == 5) text += "  最終更新日時:" + LocalTime(box.record.LastUpdate);
  if (s == 7) text += "  最終再作成日時:" + LocalTime(box.record.LastRefresh);
  return text;
}

void SourceSort::Click(int column) {
  const int clicked = column == 0 ? 1 : column == 1 ? 2 : 4;
  if (clicked == code) descending ^= clicked;
  code = clicked;
}

bool SourceSort::Before(const CBoxSource& a, const CBoxSource& b) const {
  const bool down = (descending & code) != 0;
  auto cmp = [](int x, int y) { return (x > y) - (x < y); };
  int order = 0;
  const int names = cmp(a.name.compare(b.name), 0);  // byte-wise, as the multi-byte compare does
  if (code == 1) order = cmp(a.kind, b.kind) ? cmp(a.kind, b.kind) : names;
  else if (code == 2) order = names;
  else order = cmp(a.subfolders != 0, b.subfolders != 0) ? cmp(a.subfolders != 0, b.subfolders != 0)
                                                         : cmp(a.kind, b.kind) ? cmp(a.kind, b.kind) : names;
  return down ? order > 0 : order < 0;
}

std::string ShownFolder(const std::string& folder) {
  const std::string mapped = ToDriveLetterForm(folder);
  return mapped.empty() ? pel::win32::ShownPath(folder) : mapped;
}

std::string StoredFolder(const std::string& typed, const std::string& stored) {
  if (typed == ShownFolder(stored)) return stored;
  if (typed.empty() || typed[0] != '/') return typed;
  const auto onDisk = pel::win32::fs::FullPath(typed);
  return onDisk ? *onDisk : typed;
}

std::string SourceCellText(const CBoxSource& source, int column) {
  if (column == 2) return source.subfolders ? "○" : "×";
  return source.kind == sourcepath::kKindFolder ? ShownFolder(source.name) : source.name;
}

std::string FitCellText(const std::string& text, int width, const std::function<int(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  // The head: what fits into half the cell, one character less, never half a character.
  std::string head;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i), ++chars)
    if (measure(text.substr(0, i + CharLength(text, i))) > width / 2) break;
  if (chars > 3) {
    size_t n = 0, at = 0;
    for (; at < text.size() && n + 1 < chars; at += CharLength(text, at)) ++n;
    head = text.substr(0, at);
  }
  std::string shown = head + "...";
  if (measure(shown) > width) return text;
  std::string rest = text.substr(head.size());
  while (!rest.empty() && measure(shown + rest) > width) rest.erase(0, CharLength(rest, 0));
  return shown + rest;
}

void OfferSchedulerAtStart(CKVTLDBDoc& doc) {
  if (SchedulerRuns()) return;
  if (ShowResourceMessage(3211) == IDYES) doc.StartScheduler();
}

int PollRegistry(CKVTLDBDoc& doc) {
  int bits = doc.ReloadBoxes(true);
  doc.ReloadSchedules();
  doc.UpdateTitle();
  return bits;
}

}  // namespace boxkeeper
