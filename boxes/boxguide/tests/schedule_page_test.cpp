// The schedule page over a sheet: edits kept in their ranges while typing and on leaving, the
// day range of February, and a past once-only time refused with message 3248 even when the
// processing is "none" and the timing rows are disabled.
#include <gtest/gtest.h>

#include "pages.h"
#include "pagescript.h"

using namespace boxguide;

namespace {

const char* const kSchedule = "対話作成 - スケジュールの設定";

// Runs the schedule page as the sheet's only page; the sheet's end result.
INT_PTR RunSchedulePage(CHFWizSheet& sheet, std::vector<Step> script, bool* allRan) {
  auto* page = new CHFWizSchedulePage;
  page->sheet = &sheet;
  sheet.currentPage = page;
  INT_PTR result = -1;
  *allRan = RunScript(std::move(script), [&] { result = sheet.DoModal(); });
  return result;
}

}  // namespace

TEST(SchedulePage, EditsStayInTheirRanges) {
  CHFWizSheet sheet;
  sheet.state.boxName = "資料箱";
  sheet.state.processing = 1;
  sheet.state.timing = 0;
  std::vector<std::string> seen;
  bool allRan = false;
  INT_PTR result = RunSchedulePage(sheet,
                                   {{kSchedule,
                                     [&](HWND page) {
                                       seen.push_back(ItemText(page, 1026));
                                       Type(page, 1034, "20");
                                       seen.push_back(ItemText(page, 1034));  // stands while typing
                                       Leave(page, 1034);
                                       seen.push_back(ItemText(page, 1034));  // raised on leaving
                                       Type(page, 1034, "3000");
                                       seen.push_back(ItemText(page, 1034));  // lowered at once
                                       Type(page, 1034, "2000");
                                       Type(page, 1037, "2");
                                       Type(page, 1040, "30");
                                       seen.push_back(ItemText(page, 1040));
                                       Type(page, 1034, "2001");
                                       seen.push_back(ItemText(page, 1040));
                                       Type(page, 1037, "4");
                                       Type(page, 1040, "31");
                                       seen.push_back(ItemText(page, 1040));
                                       Click(page, IDCANCEL);
                                     }}},
                                   &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDCANCEL);
  const std::vector<std::string> expected = {"資料箱", "20", "1970", "2037", "29", "28", "30"};
  EXPECT_EQ(seen, expected);
}

TEST(SchedulePage, PastOnceTimeLocksThePageEvenWithoutProcessing) {
  CHFWizSheet sheet;
  WizState& s = sheet.state;
  // Left from an earlier visit: a once-only date in the past, then processing switched off.
  s.processing = 0;
  s.timing = 0;
  const short past[10] = {2001, 1, 1, 9, 0, 9, 0, 1, 9, 0};
  std::copy(std::begin(past), std::end(past), s.schedule);
  bool rowsDisabled = false, timingDisabled = false;
  std::string message;
  bool allRan = false;
  INT_PTR result = RunSchedulePage(
      sheet,
      {{kSchedule,
        [&](HWND page) {
          rowsDisabled = !IsWindowEnabled(GetDlgItem(page, 1034)) && !IsWindowEnabled(GetDlgItem(page, 1049));
          timingDisabled = !IsWindowEnabled(GetDlgItem(page, 1031));
          Click(page, 1001);
        }},
       {"対話作成",
        [&](HWND box) {
          message = ItemText(box, 0xFFFF);
          Click(box, IDOK);
        }},
       // Still the schedule page: the user can only leave it by switching processing on.
       {kSchedule, [&](HWND page) { Click(page, IDCANCEL); }}},
      &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_TRUE(rowsDisabled);
  EXPECT_TRUE(timingDisabled);
  EXPECT_EQ(message, "現在より前の日時にスケジュール設定することはできません。");
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(s.processing, 0);
  EXPECT_EQ(s.schedule[kOnceYear], 2001);
}

TEST(SchedulePage, FirstVisitShowsNowAndReturnShowsThePreviousValues) {
  CHFWizSheet sheet;
  std::string weekday;
  bool allRan = false;
  RunSchedulePage(sheet,
                  {{kSchedule,
                    [&](HWND page) {
                      Type(page, 1049, "7");
                      Click(page, 1002);  // Back stores the values and goes to the name page
                    }},
                   {"対話作成 - 情報ボックス名の設定", [&](HWND page) { Click(page, IDCANCEL); }}},
                  &allRan);
  ASSERT_TRUE(allRan);
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(sheet.state.schedule[kOnceYear], local.tm_year + 1900);
  EXPECT_EQ(sheet.state.schedule[kDailyHour], 7);
  EXPECT_EQ(sheet.state.timing, 1);
}

namespace {

// A press and release on the upper (up) or lower (down) half of a spin.
void PressSpin(HWND page, int id, bool up) {
  HWND spin = GetDlgItem(page, id);
  RECT r{};
  GetClientRect(spin, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, up ? 1 : r.bottom - 2);
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(spin, WM_LBUTTONUP, 0, at);
}

std::pair<int, int> SpinRange(HWND page, int id) {
  int lower = -1, upper = -1;
  SendDlgItemMessageA(page, id, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  return {lower, upper};
}

}  // namespace

TEST(SchedulePage, SpinsCarryTheRangesAndStepTheirEdits) {
  CHFWizSheet sheet;
  sheet.state.processing = 1;
  sheet.state.timing = 0;
  std::vector<std::string> seen;
  std::vector<std::pair<int, int>> ranges;
  bool allRan = false;
  RunSchedulePage(sheet,
                  {{kSchedule,
                    [&](HWND page) {
                      ranges.push_back(SpinRange(page, 1035));
                      ranges.push_back(SpinRange(page, 1059));
                      Type(page, 1034, "2000");
                      Type(page, 1037, "2");
                      ranges.push_back(SpinRange(page, 1041));  // February of a leap year
                      Type(page, 1037, "12");
                      PressSpin(page, 1038, true);
                      seen.push_back(ItemText(page, 1037));  // the upper end holds
                      Type(page, 1043, "5");
                      PressSpin(page, 1044, false);
                      seen.push_back(ItemText(page, 1043));
                      Type(page, 1034, "2037");
                      PressSpin(page, 1035, true);
                      seen.push_back(ItemText(page, 1034));
                      Click(page, IDCANCEL);
                    }}},
                  &allRan);
  ASSERT_TRUE(allRan);
  const std::vector<std::pair<int, int>> expectedRanges = {{1970, 2037}, {0, 59}, {1, 29}};
  EXPECT_EQ(ranges, expectedRanges);
  const std::vector<std::string> expected = {"12", "4", "2037"};
  EXPECT_EQ(seen, expected);
}
