// The drop list's content and the shared list view behaviour, on a window-less view whose
// items area is fixed: paging and moves, the sort orders and their insertion numbers, finding,
// deleting and the one-column layout.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mfc/afxwin.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvdroplist.h"
#include "qvkit/qvdroplistwnd.h"
#include "qvtestcheck.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/testclock.h"

namespace {

// A list of `rows` rows of 10 pixels, 100 wide.
struct TestView : CQvDropListView {
  // The layout is computed in the body because rows_ and height_ are set by then and GetViewRect
  // already dispatches to this class; during the base constructor neither holds. The item height
  // goes in before Recalc, which divides the view into cells by it.
  explicit TestView(int rows, int height = 10) : CQvDropListView(nullptr), rows_(rows), height_(height) {
    ListLayout()->SetItemHeight(height);
    layout_->Recalc();
    layout_->EnsureVisible(nullptr);
  }
  // Exactly rows_ * height_ high, with no room for a border, so 7 rows of 16 pixels give 112
  // pixels and 7 cells.
  RECT GetViewRect() const override { return {0, 0, 100, rows_ * height_}; }
  // The position passed is the end of the list. It decides the place in insertion order, while a
  // sorted view puts the item where its text belongs.
  void Add(const char16_t* text) { AddItem(new CqvDropListTextItem(text), model_->GetCount()); }
  // Texts run a, b, c and so on, so an item's letter tells its position: "d" is item 3. Scrolling
  // to the head at the end gives the tests a known first row.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) Add(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str());
    layout_->EnsureVisible(model_->GetHeadItem());
  }
  // A null item answers -1, which is how the logs below show that there was no item.
  int At(CqvListItem* item) { return model_->IndexOf(item); }
  // The texts in list order.
  std::vector<std::u16string> Order() {
    std::vector<std::u16string> out;
    CqvListItem* it = model_->GetHeadItem();
    // The count ends the walk, not a null item, so a chain and a count that disagree show up as
    // wrong texts.
    for (int i = 0; i < model_->GetCount(); ++i, it = model_->GetNextItem(it)) out.push_back(Text(it)->text);
    return out;
  }
  // The insertion numbers in list order.
  std::vector<int> Numbers() {
    // The item's index field holds its place in order of adding, not its place in the list.
    // Sorting moves the items and leaves these numbers alone.
    std::vector<int> out;
    CqvListItem* it = model_->GetHeadItem();
    for (int i = 0; i < model_->GetCount(); ++i, it = model_->GetNextItem(it)) out.push_back(it->index);
    return out;
  }
  // "-" stands for an empty first cell, so a comparison fails with a readable text and no null
  // item is followed.
  std::u16string FirstCell() { return layout_->GetCell(0)->item ? Text(layout_->GetCell(0)->item)->text : u"-"; }
  int rows_, height_;
};

using Texts = std::vector<std::u16string>;

// The base behaviour on a plain one-column grid of 10-pixel rows.
struct GridLayout : CQvListLayout {
  using CQvListLayout::CQvListLayout;
  // The row count comes from SetRows, so it has to be set before Recalc runs, as the constructor
  // of KitView does.
  void Recalc() override { BuildCells({0, 0, 100, rows_ * 10}, 100, 10); }
};

// Puts the plain model and the grid layout under the shared list view, without the sorting, texts
// and notifications of the drop list, so the base moves can be told from the drop list's own.
struct KitView : CQvKitListView {
  KitView(int rows, int items) : CQvKitListView(nullptr) {
    model_ = new CQvListModel(this);
    layout_ = new GridLayout(this);
    layout_->SetRows(rows);
    layout_->Recalc();
    for (int i = 0; i < items; ++i) model_->AddItem(new CqvListItem);
    layout_->EnsureVisible(model_->GetHeadItem());
  }
  RECT GetViewRect() const override { return {0, 0, 100, layout_->GetRows() * 10}; }
  int At(CqvListItem* item) { return model_->IndexOf(item); }
};

// A page is the row count less one, so with 5 rows the step is 4: 9 - 4 = 5 going up and 3 + 4 = 7
// going down. Beyond the ends the result is clamped: 2 - 4 lands on 0, and 10 + 4 lands on 11 with
// 12 - 5 = 7 as the first row.
TEST(KitListView, PagingByRowsLandsOnTheSpecifiedItems) {
  struct Case {
    int items, current;
    bool down;
    int expected, first;
  } cases[] = {
      {12, 2, false, 0, 0},  {12, 9, false, 5, 5},  {12, 3, true, 7, 3},
      {12, 10, true, 11, 7},  // past the end: the last item, the last full page
      {12, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    KitView v(5, c.items);
    // The item is scrolled into view before it becomes current, because setting the current item
    // does not scroll by itself.
    v.Layout()->EnsureVisible(v.Model()->GetItemAt(c.current));
    v.SetCurItem(v.Model()->GetItemAt(c.current));
    v.OnKeyDown(c.down ? VK_NEXT : VK_PRIOR);
    EXPECT_EQ(v.At(v.Current()), c.expected) << c.current << (c.down ? " down" : " up");
    EXPECT_EQ(v.At(v.Layout()->FirstVisible()), c.first) << c.current;
  }
}

TEST(KitListView, MovesHomeEndAndClicks) {
  KitView empty(5, 0);
  // With no items each of these keys must leave the current item null, including End and the page
  // keys, which would otherwise look for a last item or a cell.
  for (UINT vk : {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_SPACE}) empty.OnKeyDown(vk);
  EXPECT_EQ(empty.Current(), nullptr);

  KitView v(5, 8);
  v.OnKeyDown(VK_DOWN);  // no current item: nothing
  EXPECT_EQ(v.Current(), nullptr);
  v.OnKeyDown(VK_UP);  // no current item: the first
  EXPECT_EQ(v.At(v.Current()), 0);
  v.OnKeyDown(VK_DOWN);
  EXPECT_EQ(v.At(v.Current()), 1);
  v.OnKeyDown(VK_END);
  EXPECT_EQ(v.At(v.Current()), 7);
  // End shows the last full page: 8 items less 5 rows makes item 3 the first.
  EXPECT_EQ(v.At(v.Layout()->FirstVisible()), 3);
  v.OnKeyDown(VK_HOME);
  EXPECT_EQ(v.At(v.Current()), 0);
  EXPECT_EQ(v.At(v.Layout()->FirstVisible()), 0);
  // The base does not scroll on a move past the visible cells.
  v.SetCurItem(v.Model()->GetItemAt(4));
  // Item 5 exists but the cells show items 0 to 4, so there is no cell to move to and the current
  // item stays.
  v.OnKeyDown(VK_DOWN);
  EXPECT_EQ(v.At(v.Current()), 4);

  // The row is y divided by the 10 pixel height, so 25 falls in row 2. A press needs no button
  // flag, while a move is followed only with MK_LBUTTON set.
  v.OnLButtonDown(0, 5, 25);  // row 2
  EXPECT_EQ(v.At(v.Current()), 2);
  v.OnMouseMove(0, 5, 35);  // no button: nothing
  EXPECT_EQ(v.At(v.Current()), 2);
  v.OnMouseMove(MK_LBUTTON, 5, 35);
  EXPECT_EQ(v.At(v.Current()), 3);
  v.OnLButtonDown(0, 500, 5);  // outside every cell
  EXPECT_EQ(v.At(v.Current()), 3);

  KitView few(5, 2);
  few.SetCurItem(few.Model()->GetHeadItem());
  // y = 45 falls in row 4, a real cell, but the two items fill only rows 0 and 1. A cell without
  // an item must not clear the current one.
  few.OnLButtonDown(0, 5, 45);  // an empty cell
  EXPECT_EQ(few.At(few.Current()), 0);
}

TEST(DropListOrder, AscendingDescendingAndInsertionOrders) {
  TestView v(5);
  // Mode 1 sorts ascending, 2 descending, and 0 restores the order of adding.
  v.SetSortMode(1);
  for (const char16_t* t : {u"b", u"a", u"c"}) v.Add(t);
  EXPECT_EQ(v.Order(), (Texts{u"a", u"b", u"c"}));
  // b was added first and a second, so the sorted list a, b, c carries the numbers 1, 0, 2. Mode 0
  // below rebuilds the first order from them.
  EXPECT_EQ(v.Numbers(), (std::vector<int>{1, 0, 2}));
  v.SetSortMode(2);
  EXPECT_EQ(v.Order(), (Texts{u"c", u"b", u"a"}));
  v.SetSortMode(0);
  EXPECT_EQ(v.Order(), (Texts{u"b", u"a", u"c"}));
  // Looking an item up by position and asking for its position must agree after the reordering
  // too.
  EXPECT_EQ(v.At(v.Model()->GetItemAt(2)), 2);
  v.SetSortMode(7);  // refused
  EXPECT_EQ(v.GetSortMode(), 0);
  // Back to a sort from insertion order sorts again, with what was added unsorted.
  v.Add(u"0");
  // "0" was appended with number 3 while the list was unsorted. It has a lower code than the
  // letters, so descending order keeps it last, and going back to mode 0 puts it fourth.
  v.SetSortMode(2);
  EXPECT_EQ(v.Order(), (Texts{u"c", u"b", u"a", u"0"}));
  v.SetSortMode(0);
  EXPECT_EQ(v.Order(), (Texts{u"b", u"a", u"c", u"0"}));
}

TEST(DropListOrder, SortedAddsAnswerTheirPositionAndDeletionsKeepNumbers) {
  TestView v(5);
  v.SetSortMode(1);
  auto add = [&](const char16_t* t) {
    auto* item = new CqvDropListTextItem(t);
    // The end is asked for, but the sort overrides it, so the position is read back from the
    // model: apple goes before pear at 0, and banana between them at 1.
    v.AddItem(item, v.Model()->GetCount());
    return v.Model()->IndexOf(item);
  };
  EXPECT_EQ(add(u"pear"), 0);
  EXPECT_EQ(add(u"apple"), 0);
  EXPECT_EQ(add(u"quince"), 2);
  EXPECT_EQ(add(u"banana"), 1);
  EXPECT_EQ(v.Order(), (Texts{u"apple", u"banana", u"pear", u"quince"}));
  v.DeleteItem(0);  // apple, the second one added
  EXPECT_EQ(v.Order(), (Texts{u"banana", u"pear", u"quince"}));
  // The numbers were pear 0, apple 1, quince 2, banana 3. Deleting apple closes the gap, so those
  // above 1 drop by one, and banana, pear, quince read 2, 0, 1. Without that, the insertion order
  // would have a hole.
  EXPECT_EQ(v.Numbers(), (std::vector<int>{2, 0, 1}));
  // 3 equals the count and is one past the last item; both this and -1 are ignored.
  v.DeleteItem(3);  // outside the list
  v.DeleteItem(-1);
  EXPECT_EQ(v.Model()->GetCount(), 3);
  v.SetSortMode(0);
  EXPECT_EQ(v.Order(), (Texts{u"pear", u"quince", u"banana"}));
}

TEST(DropListOrder, SupplementaryCharactersSortInCodeUnitOrder) {
  // U+1F600 is the pair D83D DE00, below U+FF5E in code units though above it as a code point;
  // a difference whose low 16 bits are zero (U+10041 against U+0041) must still order them.
  EXPECT_LT(QvCompareText16(u"\U0001F600", u"\uFF5E"), 0);
  EXPECT_EQ(QvCompareText16(u"\U00010041", u"\U00010041"), 0);
  // A text that is the beginning of another sorts before it.
  EXPECT_GT(QvCompareText16(u"ab", u"a"), 0);
  // A null text compares as an empty one.
  EXPECT_EQ(QvCompareText16(nullptr, u""), 0);
  TestView v(5);
  v.SetSortMode(1);
  for (const char16_t* t : {u"\uFF5E", u"z", u"\U0001F600", u"\uE000"}) v.Add(t);
  // By first code unit the order is 007A, D83D, E000, FF5E. By code point the emoji would come
  // last instead of second.
  EXPECT_EQ(v.Order(), (Texts{u"z", u"\U0001F600", u"\uE000", u"\uFF5E"}));
  // Going through insertion order undoes the sorting first, so the next call has a whole list to
  // sort instead of placing items one at a time.
  v.SetSortMode(0);
  v.SetSortMode(1);  // the quick sort gives the same
  EXPECT_EQ(v.Order(), (Texts{u"z", u"\U0001F600", u"\uE000", u"\uFF5E"}));
}

TEST(DropListFind, PrefixExactCaseAndWrapAround) {
  TestView v(5);
  for (const char16_t* t : {u"abc", u"", u"Abd", u"x", u"ab", u"y", u"z", u"w"}) v.Add(t);
  CQvListModel* m = v.Model();
  auto find = [&](const char16_t* text, int start, bool exact, bool cs) {
    // The search starts with the given item itself: "AB" from item 0 finds item 0, although "Abd"
    // at 2 would match as well.
    CqvDropListTextItem* hit = v.FindString(text, m->GetItemAt(start), exact, cs);
    return hit ? v.At(hit) : -1;
  };
  EXPECT_EQ(find(u"AB", 0, false, false), 0);
  EXPECT_EQ(find(u"AB", 0, false, true), -1);
  EXPECT_EQ(find(u"Ab", 1, false, true), 2);
  EXPECT_EQ(find(u"", 0, false, false), 1);  // an empty text matches only an empty item
  // An exact search passes over "abc" and "Abd", which merely begin with the text, and takes the
  // whole match at 4.
  EXPECT_EQ(find(u"ab", 0, true, false), 4);
  EXPECT_EQ(find(u"abd", 5, false, false), 2);  // around the end
  // A text found nowhere ends the search after one lap, back at the start item.
  EXPECT_EQ(find(u"q", 3, false, false), -1);
  TestView none(5);
  // An empty list has no start item to give, so a null start must be accepted.
  EXPECT_EQ(none.FindString(u"a", nullptr, false, false), nullptr);
}

TEST(DropListEdit, DeletingMovesCurrentAndFirstVisible) {
  TestView v(5);
  v.Fill(3);
  v.SetCurItem(v.Model()->GetItemAt(1));
  // The item that moves up into the deleted place becomes current, here c. When the last item
  // goes, the one before it takes over, and when the list is empty there is no current item.
  v.DeleteItem(1);
  EXPECT_EQ(v.Text(v.Current())->text, u"c");
  EXPECT_EQ(v.SelectionItem(), v.Current());
  v.DeleteItem(1);  // the last item, current
  EXPECT_EQ(v.Text(v.Current())->text, u"a");
  EXPECT_EQ(v.FirstCell(), u"a");
  v.DeleteItem(0);
  EXPECT_EQ(v.Current(), nullptr);
  EXPECT_EQ(v.Model()->GetCount(), 0);

  TestView w(3);
  w.Fill(6);
  w.Layout()->EnsureVisible(w.Model()->GetItemAt(2));
  // The rows began with c at item 2. The next item takes over the first cell, since the cell must
  // not keep pointing at the deleted one.
  w.DeleteItem(2);  // the first visible item
  EXPECT_EQ(w.FirstCell(), u"d");
}

TEST(DropListEdit, InsertingIntoTheVisibleCells) {
  TestView v(3);
  v.Fill(5);
  // The first visible item was at 0, so the new item takes the first cell and pushes the others
  // down by one row.
  v.InsertItemAt(new CqvDropListTextItem(u"new"), 0);
  EXPECT_EQ(v.FirstCell(), u"new");
  v.InsertItemAt(new CqvDropListTextItem(u"mid"), 2);
  std::vector<std::u16string> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(v.Text(v.Layout()->GetCell(i)->item)->text);
  EXPECT_EQ(cells, (Texts{u"new", u"a", u"mid"}));
  EXPECT_EQ(v.Order(), (Texts{u"new", u"a", u"mid", u"b", u"c", u"d", u"e"}));
  // Insertions at the front and in the middle shift the positions behind them, so both directions
  // of the lookup are compared for the whole list.
  for (int i = 0; i < v.Model()->GetCount(); ++i) EXPECT_EQ(v.At(v.Model()->GetItemAt(i)), i);
  v.RemoveAll();
  EXPECT_EQ(v.Model()->GetCount(), 0);
}

// Writes each notice as its name, old position > new position and the changed flag. The view has
// to be set before the first notice, because positions are looked up in its model.
struct Recorder : CQvDropListEvents {
  CQvDropListView* view = nullptr;
  std::vector<std::string> log;
  void Add(const char* what, CqvListItem* o, CqvListItem* n, int changed) {
    log.push_back(std::string(what) + " " + std::to_string(view->Model()->IndexOf(o)) + ">" +
                  std::to_string(view->Model()->IndexOf(n)) + " " + std::to_string(changed));
  }
  void NotifyUp(CqvListItem* o, CqvListItem* n, int c) override { Add("up", o, n, c); }
  void NotifyDown(CqvListItem* o, CqvListItem* n, int c) override { Add("down", o, n, c); }
  void NotifyLeft(CqvListItem* o, CqvListItem* n, int c) override { Add("left", o, n, c); }
  void NotifyPageUp(CqvListItem* o, CqvListItem* n, int c) override { Add("pgup", o, n, c); }
  void NotifyPageDown(CqvListItem* o, CqvListItem* n, int c) override { Add("pgdn", o, n, c); }
  void NotifyHome(CqvListItem* o, CqvListItem* n, int c) override { Add("home", o, n, c); }
  void NotifyEnd(CqvListItem* o, CqvListItem* n, int c) override { Add("end", o, n, c); }
  void NotifyEnter(CqvListItem* o, CqvListItem* n, int c) override { Add("enter", o, n, c); }
  void NotifyClick(CqvListItem* o, CqvListItem* n, int c) override { Add("click", o, n, c); }
  void NotifyTrack(CqvListItem* o, CqvListItem* n, int c) override { Add("track", o, n, c); }
  void NotifyEscape(int v) override { log.push_back("escape " + std::to_string(v)); }
};

using Log = std::vector<std::string>;

TEST(DropListKeys, MovesNotifyAndScrollOneRowAtTheEdges) {
  TestView v(7);
  Recorder r;
  r.view = &v;
  v.SetEvents(&r);
  v.Fill(9);
  v.OnKeyDown(VK_DOWN);  // no current item: the first
  v.SetCurNumber(6);     // the last visible row
  // Current goes from 6 to 7, which has no cell yet, so the rows move by one and b becomes the
  // first. The base view stays put in this case.
  v.OnKeyDown(VK_DOWN);  // one row beyond: scrolls
  EXPECT_EQ(v.GetCurNumber(), 7);
  EXPECT_EQ(v.FirstCell(), u"b");
  v.OnKeyDown(VK_DOWN);
  // At the end the notice is still sent, with no new item and a zero flag: "down 8>-1 0". The
  // current item remains 8.
  v.OnKeyDown(VK_DOWN);  // the bottom reached
  EXPECT_EQ(v.GetCurNumber(), 8);
  EXPECT_EQ(v.FirstCell(), u"c");
  v.SetCurNumber(2);     // the first visible row
  v.OnKeyDown(VK_LEFT);  // Left scrolls up too, told as Up
  EXPECT_EQ(v.FirstCell(), u"b");
  v.OnKeyDown(VK_UP);
  v.OnKeyDown(VK_UP);  // the top reached: told as no change
  v.SetCurNumber(8);   // out of view: moving brings it back into view
  // The rows show items 0 to 6, so 8 has no cell. Here the move is told as Left, not Up, and item
  // 7 is brought into the last of the 7 rows, which makes 7 - 6 = 1, b, the first.
  v.OnKeyDown(VK_LEFT);
  EXPECT_EQ(v.FirstCell(), u"b");
  EXPECT_EQ(r.log, (Log{"down -1>0 1", "down 6>7 1", "down 7>8 1", "down 8>-1 0", "up 2>1 1", "up 1>0 1",
                        "up 0>-1 0", "left 8>7 1"}));
  v.SetCurNumber(0);
  EXPECT_EQ(v.GetCurNumber(), 0);
  r.log.clear();
  // Seven rows page by 6: 0 to 6, then 12 clamped to 8, then back to 2.
  v.OnKeyDown(VK_NEXT);
  v.OnKeyDown(VK_NEXT);
  v.OnKeyDown(VK_PRIOR);
  v.OnKeyDown(VK_HOME);
  v.OnKeyDown(VK_END);
  v.SetSelectionItem(v.Model()->GetItemAt(2));
  // Enter reports the selection item as the old one and the current item as the new. It leaves the
  // selection alone: the second Enter still gives 2 as the old item after the first one reported
  // 8, so taking over the choice is up to the receiver.
  v.OnKeyDown(VK_RETURN);
  v.SetCurNumber(2);
  v.OnKeyDown(VK_RETURN);
  v.OnKeyDown(VK_ESCAPE);
  EXPECT_EQ(r.log, (Log{"pgdn 0>6 1", "pgdn 6>8 1", "pgup 8>2 1", "home 2>0 1", "end 0>8 1", "enter 2>8 1",
                        "enter 2>2 0", "escape 1"}));
  // A number outside the list clears the current item here. The popup window's own SetCurNumber
  // instead refuses such a number and keeps the current item.
  v.SetCurNumber(99);  // outside: none
  EXPECT_EQ(v.GetCurNumber(), -1);
}

TEST(DropListKeys, OneRowListsPageByItems) {
  TestView v(1);
  v.Fill(3);
  v.SetCurNumber(1);
  // One row less one is a step of zero, so Page Up stays on item 1, while Page Down still gets to
  // the next item.
  v.OnKeyDown(VK_PRIOR);
  EXPECT_EQ(v.GetCurNumber(), 1);
  v.OnKeyDown(VK_NEXT);
  EXPECT_EQ(v.GetCurNumber(), 2);
}

TEST(DropListMouse, PressTracksAndReleaseClicks) {
  TestView v(5);
  Recorder r;
  r.view = &v;
  v.SetEvents(&r);
  v.Fill(4);
  v.SetSelectionItem(v.Model()->GetItemAt(0));
  v.OnLButtonDown(MK_LBUTTON, 5, 15);
  EXPECT_EQ(v.GetCurNumber(), 1);
  EXPECT_TRUE(v.IsCurItemSelected());
  // The drop list follows the pointer with no button held, unlike the base view. A press makes the
  // row current without a notice, so the log begins with this move.
  v.OnMouseMove(0, 5, 25);
  EXPECT_EQ(v.GetCurNumber(), 2);
  v.OnLButtonUpAt(5, 45);  // over an empty cell: nothing
  v.OnLButtonUpAt(5, 35);
  EXPECT_EQ(v.GetCurNumber(), 3);
  // Tracking reports the previous current item, 1, as the old one. A click reports the selection
  // item, 0, although the current item was 2 by then.
  EXPECT_EQ(r.log, (Log{"track 1>2 0", "click 0>3 1"}));
}

TEST(DropListLayout, OneFullWidthCellPerItemHeight) {
  TestView v(7, 16);
  ASSERT_EQ(v.Layout()->GetCellCount(), 7);
  for (int i = 0; i < 7; ++i) {
    const RECT r = v.Layout()->GetCell(i)->rect;
    EXPECT_EQ(r.top, i * 16);
    EXPECT_EQ(r.bottom - r.top, 16);
    EXPECT_EQ(r.right - r.left, 100);
  }
  SIZE none = v.MeasureText(u"abc");  // no text context: nothing to measure with
  EXPECT_EQ(none.cx, 0);
  int widest = 5;
  // The width is passed by reference and a text measured as 0 wide must not shrink it, so it stays
  // 5.
  v.MeasureItem(u"abc", widest);
  EXPECT_EQ(widest, 5);
}

}  // namespace

namespace {

// Stands in for the popup window: painting and timers go to the view, and everything else goes to
// CWnd. The pointer must be null whenever no view exists, because messages can arrive before the
// view is made and after it is gone.
struct PaintHost : CWnd {
  CQvDropListView* view = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (!view) return CWnd::WindowProc(msg, w, l);
    // Answering 1 says the background is done, so the window class does not erase it and the
    // view's painting has to cover the whole client area.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_TIMER) {
      view->OnTimer(w);
      return 0;
    }
    if (msg != WM_PAINT) return CWnd::WindowProc(msg, w, l);
    QvPaintClient(m_hWnd, [this](HDC dc, const RECT& r, const RECT& area) { view->Paint(dc, r, area); });
    return 0;
  }
};

int CountColour(HWND hwnd, COLORREF colour, const RECT& r) { return qvtest::CountClientPixels(hwnd, r, colour); }

TEST(DropListPaint, OnTheDisplayFrameRowsAndChosenItem) {
  CWnd frame;
  PaintHost host;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr));
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "drop", WS_CHILD | WS_VISIBLE, 10, 10, 120, 84, frame.m_hWnd, nullptr));
  HFONT font = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  TKSETUP setup;
  TkInitSetup(&setup);
  HTKCONTEXT tk = TkCreateContext(&setup);
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = 400;
  lf.lfCharSet = 128;
  const char16_t face[] = u"ＭＳ ゴシック";
  // Stops before the terminator; the zeroed LOGFONTW already supplies it.
  for (size_t i = 0; i + 1 < sizeof(face) / sizeof(face[0]); ++i) lf.lfFaceName[i] = face[i];
  HTKFONT tkFont = TkCreateFont(tk, &lf, 0);
  {
    // The view lives in its own block because it uses the fonts and the text context, which are
    // released after it ends.
    CQvDropListView view(host.m_hWnd);
    view.listFont = font;
    view.textContext = tk;
    view.textFont = tkFont;
    view.SetSortMode(1);
    for (const char16_t* t : {u"pear", u"apple", u"日本語", u"banana", u"cherry", u"damson"})
      view.AddItem(new CqvDropListTextItem(t), view.Model()->GetCount());
    // The fonts were handed over after construction, so the row height and the cells are worked
    // out again before they are read.
    view.Layout()->Recalc();
    view.Layout()->EnsureVisible(view.Model()->GetHeadItem());
    const int h = view.ListLayout()->GetItemHeight();
    ASSERT_GT(h, 0);
    // The border takes one pixel at the top and one at the bottom, leaving 82 of the 84 pixels,
    // and a part row at the end gets no cell.
    EXPECT_EQ(view.Layout()->GetCellCount(), (84 - 2) / h);
    // Sorted, the list reads apple, banana, cherry, damson, pear and the Japanese text last, so
    // cell 1 holds banana and cell 2 cherry.
    view.SetCurItem(view.Model()->GetItemAt(1));
    view.SetCurItemSelected(true);
    host.view = &view;
    RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvdroplist_paint.png"));
    RECT client;
    ::GetClientRect(host.m_hWnd, &client);
    // The one-pixel black border.
    EXPECT_EQ(CountColour(host.m_hWnd, RGB(0, 0, 0), {0, 0, client.right, 1}), client.right);
    // Copies of the rectangles, so the counts after the key press still refer to the same places
    // on the display.
    const RECT chosen = view.Layout()->GetCell(1)->rect;
    const RECT plain = view.Layout()->GetCell(2)->rect;
    EXPECT_GT(CountColour(host.m_hWnd, GetSysColor(COLOR_HIGHLIGHT), chosen), 0);
    EXPECT_GT(CountColour(host.m_hWnd, GetSysColor(COLOR_HIGHLIGHTTEXT), chosen), 0);
    EXPECT_EQ(CountColour(host.m_hWnd, GetSysColor(COLOR_HIGHLIGHT), plain), 0);
    EXPECT_GT(CountColour(host.m_hWnd, GetSysColor(COLOR_WINDOWTEXT), plain), 0);
    // Moving the current item repaints the two rows.
    view.OnKeyDown(VK_DOWN);
    EXPECT_EQ(CountColour(host.m_hWnd, GetSysColor(COLOR_HIGHLIGHT), chosen), 0);
    EXPECT_GT(CountColour(host.m_hWnd, GetSysColor(COLOR_HIGHLIGHT), plain), 0);
    // The view ends with this block, so the host must forget it before the next message.
    host.view = nullptr;
  }
  TkReleaseFont(tkFont);
  TkReleaseContext(tk);
  DeleteObject(font);
  host.DestroyWindow();
  frame.DestroyWindow();
}

// The popup's timers on the test clock, served as they fall due.
void Tick(int ms) {
  // Timers fall due by moving the clock, without real waiting. The loop takes nothing but
  // WM_TIMER, so waiting paint and input messages stay in the queue.
  pel::win32::AdvanceTestClock(ms);
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(DropListPaint, OnTheDisplayEdgeMovesShiftPixelsAndDragsAutoScroll) {
  // Started before the windows exist, so the scroll timers set later run on this clock.
  ASSERT_TRUE(pel::win32::StartTestClock(1000));
  CWnd frame;
  PaintHost host;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 160, 160, nullptr, nullptr));
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "drop", WS_CHILD | WS_VISIBLE, 10, 10, 120, 7 * 16 + 2,
                            frame.m_hWnd, nullptr));
  {
    CQvDropListView view(host.m_hWnd);
    // Without a font there is nothing to derive a height from, so it is set by hand; the window
    // height of 7 * 16 + 2 then gives seven rows inside the border.
    view.ListLayout()->SetItemHeight(16);
    view.Layout()->Recalc();
    ASSERT_EQ(view.Layout()->GetCellCount(), 7);
    for (int i = 0; i < 12; ++i) view.AddItem(new CqvDropListTextItem(u"x"), i);
    view.Layout()->EnsureVisible(view.Model()->GetHeadItem());
    view.SetCurItemSelected(true);
    host.view = &view;
    view.SetCurNumber(6);
    RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    auto* painter = view.Painter();
    view.OnKeyDown(VK_DOWN);
    EXPECT_EQ(view.GetCurNumber(), 7);
    EXPECT_EQ(view.Model()->IndexOf(view.Layout()->FirstVisible()), 1);
    // The painter's counters show how the display was updated: one shift of the existing pixels
    // and no full repaint.
    EXPECT_EQ(painter->scrolls, 1);
    EXPECT_EQ(painter->fullRepaints, 0);
    const COLORREF high = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(CountColour(host.m_hWnd, high, view.Layout()->GetCell(6)->rect), 0);
    // The shift carries the old highlight from row 6 up to row 5, so that row has to be redrawn in
    // plain colours besides the new last row.
    EXPECT_EQ(CountColour(host.m_hWnd, high, view.Layout()->GetCell(5)->rect), 0);

    // Held above the top with the current item in the first row: one row up every 30 ms.
    view.SetCurNumber(1);
    view.OnMouseMove(MK_LBUTTON, 20, -4);
    Tick(30);
    EXPECT_EQ(view.GetCurNumber(), 0);
    EXPECT_EQ(view.Model()->IndexOf(view.Layout()->FirstVisible()), 0);
    view.SetCurNumber(6);
    view.OnMouseMove(MK_LBUTTON, 20, 7 * 16 + 10);  // below the bottom, current in the last row
    // Two periods of 30 ms move the current item from 6 to 8, and with seven rows the first
    // visible item becomes 8 - 6 = 2.
    Tick(30);
    Tick(30);
    EXPECT_EQ(view.GetCurNumber(), 8);
    EXPECT_EQ(view.Model()->IndexOf(view.Layout()->FirstVisible()), 2);
    view.OnMouseMove(MK_LBUTTON, 20, 40);  // back inside: the timers stop
    // Read after the move, because passing over a row can itself change the current item; what
    // follows checks that three more periods add nothing.
    const int now = view.GetCurNumber();
    Tick(90);
    EXPECT_EQ(view.GetCurNumber(), now);
    ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvdroplist_scrolled.png"));
    // The timers belong to the host window, so they are stopped while the view that serves them
    // still exists.
    view.StopScrollTimers();
    host.view = nullptr;
  }
  host.DestroyWindow();
  frame.DestroyWindow();
}

// A dialog-like parent that hands out its font, and a focusable control standing for the combo.
struct FontParent : CWnd {
  HFONT font = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
    return CWnd::WindowProc(msg, w, l);
  }
};

TEST(DropListPopup, OnTheDisplayFloatsWithoutTakingTheFocus) {
  FontParent frame;
  frame.font = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  CWnd combo;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr));
  ASSERT_TRUE(combo.CreateEx(0, AfxRegisterWndClass(0), "combo", WS_CHILD | WS_VISIBLE, 10, 10, 120, 22, frame.m_hWnd, nullptr));
  ::SetFocus(combo.m_hWnd);
  // Declared outside the popup's block, so the receiver outlives the popup that holds its address.
  Recorder r;
  {
    CQvDropListWnd popup(&r, combo.m_hWnd);
    CQvDropListView* view = popup.View();
    // Set before the first key or click, since the recorder looks positions up through it.
    r.view = view;
    view->SetSortMode(1);
    for (const char16_t* t : {u"pear", u"apple", u"日本語", u"banana", u"cherry", u"damson", u"fig", u"grape", u"kiwi", u"lime"})
      view->AddItem(new CqvDropListTextItem(t), view->Model()->GetCount());
    // Sorted, item 1 is banana. It is made both the selection and the current item, as when a list
    // opens on its present choice.
    view->SetSelectionItem(view->Model()->GetItemAt(1));
    view->SetCurItem(view->SelectionItem());
    view->SetCurItemSelected(true);
    // y = 32 is the combo's top of 10 plus its height of 22, so the popup begins directly beneath
    // it.
    ASSERT_TRUE(popup.ShowAt(10, 32, 140, 7 * 18 + 2));
    EXPECT_TRUE(popup.IsOpen());
    ASSERT_NE(view->textFont, nullptr);  // made from the parent's font
    RedrawWindow(popup.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(::GetFocus(), combo.m_hWnd);
    EXPECT_TRUE(view->ScrollBars()->IsShown(1));  // 10 items, 7 lines
    ASSERT_TRUE(pel::gdi::SaveWindowPng(popup.m_hWnd, "qvdroplist_popup.png"));
    // Opened on the selection, which heads the rows.
    EXPECT_EQ(view->Layout()->FirstVisible(), view->SelectionItem());
    const RECT chosen = view->Layout()->GetCell(0)->rect;
    EXPECT_GT(CountColour(popup.m_hWnd, GetSysColor(COLOR_HIGHLIGHT), chosen), 0);
    EXPECT_GT(CountColour(popup.m_hWnd, GetSysColor(COLOR_WINDOWTEXT), view->Layout()->GetCell(1)->rect), 0);
    // The cells must end before the scroll bar and the one-pixel border on the right.
    EXPECT_LE(view->Layout()->GetCell(1)->rect.right, 140 - 1 - GetSystemMetrics(SM_CXVSCROLL));
    popup.ListKeyDown(VK_DOWN);
    // The middle of the cell is used because the row height comes from the font. Cell 3 holds item
    // 1 + 3 = 4, and the notice gives 1, the selection, as the old item although Down had moved
    // the current one to 2.
    popup.ListLButtonUp(0, 5, (view->Layout()->GetCell(3)->rect.top + view->Layout()->GetCell(3)->rect.bottom) / 2);
    EXPECT_EQ(r.log, (Log{"down 1>2 1", "click 1>4 1"}));
    popup.SetCurNumber(11);  // past the count: refused
    EXPECT_EQ(popup.GetCurNumber(), 4);
    popup.Hide();
    EXPECT_FALSE(popup.IsOpen());
    // With no receiver, a key that would send a notice must pass without following a null pointer.
    CQvDropListWnd alone(nullptr, nullptr);  // no combo to tell: the moves are dropped
    alone.View()->AddItem(new CqvDropListTextItem(u"a"), 0);
    alone.View()->Layout()->Recalc();
    alone.ListKeyDown(VK_ESCAPE);
  }
  combo.DestroyWindow();
  frame.DestroyWindow();
  // Deleted last, because the frame hands this font out in answer to WM_GETFONT for as long as it
  // exists.
  DeleteObject(frame.font);
}

}  // namespace
