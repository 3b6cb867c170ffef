// The selected-row set, the column sets, the text functions with a fixed-width font, the
// network-path helper, the picture list's marks and the arrow button.
#include <map>

#include "fixture.h"
#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "qvquery/qvwrappers.h"

namespace {

using qvtest::RecordingSession;

// The selection keeps its order as well as its members, so the comparisons are between ordered
// lists.
TEST(RowSelection, RangesTogglesAndTheResultListKeys) {
  CQvIntSelection set;
  // A range runs from its first argument to its second, downwards if need be, and replaces what
  // was selected.
  set.SetRange(5, 2);
  EXPECT_EQ(set.Items(), (std::vector<int>{5, 4, 3, 2}));
  set.SetRange(3, 3);
  EXPECT_EQ(set.Items(), std::vector<int>{3});
  set.SetRange(1, 3);
  // Toggle removes a member and appends a row that is absent. 9 comes and goes at the end, whereas
  // 2 leaves {1, 3} and returns behind the 3.
  set.Toggle(9);
  set.Toggle(9);
  EXPECT_EQ(set.Items(), (std::vector<int>{1, 2, 3})) << "twice with an outsider: as before";
  set.Toggle(2);
  set.Toggle(2);
  EXPECT_EQ(set.Items(), (std::vector<int>{1, 3, 2})) << "twice with a member: moved to the end";
  set.AddUnique(3);
  EXPECT_EQ(set.Count(), 3);

  CQvIntSelection rows;
  int anchor = 0;
  // A plain move selects just the new row and makes it the anchor. The Shift move that follows
  // therefore spans 4 to 7.
  EXPECT_FALSE(QvResultListKey(rows, anchor, 4, VK_DOWN, 0));
  EXPECT_EQ(rows.Items(), std::vector<int>{4});
  QvResultListKey(rows, anchor, 7, VK_NEXT, 1);
  EXPECT_EQ(rows.Items(), (std::vector<int>{4, 5, 6, 7}));
  QvResultListKey(rows, anchor, 2, VK_UP, 3);  // any other shift state: nothing
  EXPECT_EQ(rows.Count(), 4);
  // Ctrl with the space bar moves the anchor to 9 as well as adding the row. The next Shift move
  // starts there and drops 4 to 7.
  QvResultListKey(rows, anchor, 9, ' ', 2);
  EXPECT_EQ(anchor, 9);
  EXPECT_TRUE(rows.Contains(9));
  QvResultListKey(rows, anchor, 8, VK_UP, 1);
  EXPECT_EQ(rows.Items(), (std::vector<int>{9, 8}));
  // The result is true for 'C' or code 99 together with Ctrl. The same key without Ctrl gives
  // false, as the plain move did.
  EXPECT_TRUE(QvResultListKey(rows, anchor, 8, 'C', 2));
  EXPECT_TRUE(QvResultListKey(rows, anchor, 8, 99, 2));
  EXPECT_FALSE(QvResultListKey(rows, anchor, 8, 'C', 0));
}

TEST(ColumnSets, TheTwoResultListsAndNoneElse) {
  // The dialog number picks the columns; one that belongs to neither result list gives an empty
  // set, not an error.
  CQvColumnSet query(kQvQueryDialog), web(kQvWebSearchDialog), other(135);
  EXPECT_EQ(other.Count(), 0);
  CQvColumnSpec entry;
  EXPECT_FALSE(other.GetColumnSpec(1, &entry));
  ASSERT_TRUE(query.GetColumnSpec(3, &entry));
  EXPECT_EQ(entry.key, "Rank");
  EXPECT_EQ(entry.header, "順位");
  EXPECT_EQ(std::vector<int>({entry.width, entry.alignment, entry.option}), std::vector<int>({50, 2, 2}));
  ASSERT_TRUE(web.GetColumnSpec(5, &entry));
  EXPECT_EQ(entry.key, "Summary");
  EXPECT_EQ(entry.width, 350);
  // Columns count from 1, so both 0 and the number after the last are refused.
  EXPECT_FALSE(web.GetColumnSpec(6, &entry));
  EXPECT_FALSE(web.GetColumnSpec(0, &entry));
}

// A fixed-width font: 10 pixels a byte, so a double-byte character is 20.
int Width(const std::string& s) { return static_cast<int>(s.size()) * 10; }

// Stepping over the trail byte matters, since its value may itself look like a lead byte. Only a
// lead byte at the very end fails: 0x95 0x5C passes, 0x95 alone does not.
bool SplitsNoCharacter(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && ++i >= s.size()) return false;
  return true;
}

TEST(TextFit, ShortensToTheWidthWithoutSplittingACharacter) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  };
  const std::string kan = "漢字";  // 4 bytes
  // A text must be narrower than the room, not equal to it. "abcdefghij" measures exactly 100 and
  // is cut; "abcdefg..." would again be 100, so "abcdef..." at 90 is the longest that fits.
  const Case cases[] = {
      {"short", 60, "short"},
      {"abcdefghij", 100, "abcdef..."},
      {kan + kan + kan, 100, "漢字漢..."},
      {"a" + kan + kan + kan, 100, "a漢字..."},
      {"abc", 30, "..."},
      // Far too wide: cut by five bytes at a time first, never inside a character.
      {"x" + kan + kan + kan + kan + kan + kan + kan + kan, 120, "x漢字漢..."},
      {"abcdef", 20, "..."},  // dots alone are wider than the room: the text goes, not the loop
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    FitTextToWidth(s, Width, c.width);
    EXPECT_EQ(s, c.out) << c.in << " in " << c.width;
    EXPECT_TRUE(SplitsNoCharacter(s)) << c.in;
  }
  // Every length of a text of double-byte characters between ASCII ones.
  std::string mixed = "a漢b字c漢字d漢字漢字e";
  // The text has 21 bytes and measures 210, so it is too wide at every step up to 196. The cut
  // point wanders over single-byte and double-byte characters alike.
  for (int w = 0; w <= 200; w += 7) {
    std::string s = mixed;
    FitTextToWidth(s, Width, w);
    EXPECT_TRUE(SplitsNoCharacter(s)) << w << ": " << s;
    if (s != mixed) {
      EXPECT_EQ(s.substr(s.size() - 3), "...");
    }
  }
}

TEST(TextFit, AmpersandsAndEmptyTexts) {
  int measured = 0;
  // The comma operator counts the call before it returns the width, which lets the test show that
  // an empty text is stored without being measured.
  auto counting = [&](const std::string& t) { return ++measured, Width(t); };
  std::string out = "old";
  SetFittedText(out, "", counting, 100, 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(measured, 0);
  // The last argument 1 doubles each "&", because Windows labels take a single one as the mark of
  // an access key.
  SetFittedText(out, "R&D & more", counting, 500, 1);
  EXPECT_EQ(out, "R&&D && more");
  SetFittedText(out, "R&D", counting, 500, 0);
  EXPECT_EQ(out, "R&D");
  std::string s = "表&表";  // 0x95 0x5C: no "\" to find inside a character
  // The replacement comes before the text that is sought: this looks for "\" to put "/" in its
  // place, and must not find the second byte of 表.
  EXPECT_EQ(ReplaceAll(s, "/", "\\"), 0);
  EXPECT_EQ(s, "表&表");
  EXPECT_EQ(ReplaceAll(s, "and", "&"), 1);
  EXPECT_EQ(s, "表and表");
  // An empty search text matches nothing and ends at once.
  EXPECT_EQ(ReplaceAll(s, "x", ""), 0);
}

// The lower limit is 1 for both units, the upper one 300 for unit 1 and 99 for unit 2. Text
// without a leading number also gives 1, and "7x" keeps its 7.
TEST(TopicValue, TypedTextsAreLimitedToTheUnitsRange) {
  struct Case {
    const char* text;
    int unit;
    double value;
  } cases[] = {{"0", 1, 1}, {"", 1, 1}, {"abc", 2, 1}, {"500", 1, 300}, {"300", 1, 300}, {"100", 2, 99},
               {"99", 2, 99}, {"42", 2, 42}, {"7x", 1, 7}};
  for (const Case& c : cases) EXPECT_EQ(QvLimitTopicValue(c.text, c.unit), c.value) << c.text << " unit " << c.unit;
}

TEST(UncPaths, NoDriveIsEverFoundForAShare) {
  const std::string cases[] = {"\\\\server\\share\\dir\\file.txt", "\\\\server\\share", "D:\\Data\\Box",
                               "relative\\path", "\\\\" + std::string(300, 'a') + "\\s\\f", ""};
  for (const std::string& p : cases) {
    // The old content shows that the output is cleared for every input, including the empty path
    // and a server name of 300 characters.
    std::string out = "stale";
    ResolveUncPath(p, out);
    EXPECT_EQ(out, "") << p;
  }
}

class Hosted : public qvtest::Fresh {};

TEST_F(Hosted, PictureListHandsOutTheTwoMarks) {
  qvtest::ListHost host;
  CPLPictureList pictures;
  ASSERT_EQ(S_OK, pictures.Create(host.host, RECT{0, 0, 1, 1}));
  CQvDispatch checked = pictures.GetPicture(1), unchecked = pictures.GetPicture(2);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(unchecked);
  EXPECT_THROW(pictures.GetPicture(3), CQvDispatchError);
  RecordingSession s;
  // The columns come before the rows because the cells are addressed by column key.
  s.SetupListColumns(kQvBoxChoiceDialog, host.list);
  host.AddBoxRows({{"D:\\JDATA\\a", 1}});
  CPLLWListViewCtrl::SetCellPicture(host.list.GetRow(1), "Check", checked.Get());
  EXPECT_EQ(host.list.GetHwnd() != nullptr, true);
  EXPECT_THROW(host.list.GetRow(2), CQvDispatchError) << "rows count from 1";
}

TEST_F(Hosted, ArrowButtonDrawsItsArrowAndAnswersEnter) {
  qvtest::ListHost host;
  HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 23, 21, host.host,
                                reinterpret_cast<HMENU>(1042), nullptr, nullptr);
  ASSERT_TRUE(button);
  CQvImageButton up, down;
  up.SetKind(1);
  // Only the up arrow takes over the window; the down arrow is used for drawing alone.
  ASSERT_TRUE(up.SubclassWindow(button));
  down.SetKind(2);

  HDC screen = GetDC(host.host);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context. A new memory context holds a monochrome bitmap,
  // and one compatible with it would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 23, 21);
  HGDIOBJ old = SelectObject(dc, bmp);
  DRAWITEMSTRUCT item{};
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 23, 21};
  up.DrawItem(item);
  // Glyph area (1, 1)-(20, 18) for a button not pressed: the tip at x 11, y 8, widest row at y 12.
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(GetPixel(dc, 11, 8), text);
  EXPECT_EQ(GetPixel(dc, 10, 8), face);
  // Each row below the tip is one pixel wider on both sides. Four rows down from (11, 8) it
  // reaches from 7 to 15, so 6 is still face colour.
  EXPECT_EQ(GetPixel(dc, 7, 12), text);
  EXPECT_EQ(GetPixel(dc, 15, 12), text);
  EXPECT_EQ(GetPixel(dc, 6, 12), face);
  EXPECT_EQ(GetPixel(dc, 22, 20), RGB(0, 0, 0)) << "the black outer edge";
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  down.DrawItem(item);
  EXPECT_EQ(GetPixel(dc, 11, 12), text) << "the down arrow's tip";
  EXPECT_EQ(GetPixel(dc, 7, 8), text);
  // Pressed and disabled: the glyph moves one pixel and is grey over its highlight copy.
  EnableWindow(button, FALSE);
  // ODS_DISABLED is not set here, so the grey glyph comes from the window's own state, changed
  // just above.
  item.itemState = ODS_SELECTED;
  up.DrawItem(item);
  EXPECT_EQ(GetPixel(dc, 12, 9), GetSysColor(COLOR_GRAYTEXT));
  // The pressed glyph's widest row is y 13, x 8 to 16. Its highlight copy lies one pixel further
  // right and down, ending at (17, 14).
  EXPECT_EQ(GetPixel(dc, 17, 14), GetSysColor(COLOR_BTNHIGHLIGHT)) << "the highlight copy below the glyph";
  EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_BTNSHADOW));
  // A disabled window cannot take the focus, which the Enter check below needs.
  EnableWindow(button, TRUE);
  // The faces side by side in a window of their own, for a look.
  HWND board = CreateWindowExA(0, "QvQueryTestHost", "arrows", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 160, 80, nullptr,
                               nullptr, nullptr, nullptr);
  // The window class was registered by ListHost, so the host has to exist before this window is
  // made.
  ASSERT_TRUE(board);
  HDC shown = GetDC(board);
  item.hDC = shown;
  item.itemState = 0;
  item.rcItem = RECT{10, 10, 33, 31};
  up.DrawItem(item);
  item.rcItem = RECT{40, 10, 63, 31};
  down.DrawItem(item);
  item.itemState = ODS_SELECTED;
  item.rcItem = RECT{70, 10, 93, 31};
  up.DrawItem(item);
  ReleaseDC(board, shown);
  pel::testing::ScratchDir shots("qvquery-arrows");
  const std::string png = shots / "arrows.png";
  EXPECT_TRUE(pel::gdi::SaveWindowPng(board, png));
  if (const char* keep = getenv("QVQUERY_KEEP_PNG")) std::rename(png.c_str(), keep);
  DestroyWindow(board);
  // A bitmap must be out of its context before it is deleted, hence this order.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(host.host, screen);

  SetFocus(button);
  SendMessageA(button, WM_KEYDOWN, VK_RETURN, 0);
  MSG msg;
  bool clicked = false;
  // PeekMessage returns posted messages only, so the button has to post its WM_COMMAND to the
  // parent. Notification code 0 is a click.
  while (PeekMessageA(&msg, host.host, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == 1042 && HIWORD(msg.wParam) == 0 &&
        reinterpret_cast<HWND>(msg.lParam) == button)
      clicked = true;
  EXPECT_TRUE(clicked) << "Enter is answered like a click";
  DestroyWindow(button);
}

}  // namespace
