// Frame windows: scroll bars of pages loaded through nginx, framesets built from real pages
// with their history records, border dragging, the shared window list and the refresh timer.
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "framerecords.h"
#include "loadhelpers.h"
#include "pagekit/genfunc.h"
#include "pagepane/htmview.h"
#include "pel/pixels.h"
#include "trailbook/history.h"
#include "user/controls.h"
#include "user/queuequery.h"
#include "win32/testclock.h"

namespace {

// Stands in for the browser around the control. It records what the control asks for and loads
// nothing, so a test can compare address, flags, target, frame id and post data afterwards.
struct DrawRequestHost : RecordingHost {
  void DrawRequest(const char* url, LONG flags, const std::string& post, const std::vector<std::string>&,
                   const char* target, LONG frameId) override {
    // A null address or target is stored as an empty string, because building a std::string from a
    // null pointer is undefined.
    requests.push_back({url ? url : "", flags, target ? target : "", frameId, post});
  }
  struct Request {
    std::string url;
    LONG flags;
    std::string target;
    LONG frameId;
    std::string post;
  };
  void Click() override { ++clicks; }
  std::vector<Request> requests;
  int clicks = 0;
};

// Runs posted messages without waiting on the clock (the test clock may stand still).
void Drain(int rounds = 50) {
  // Use this instead of PumpUntil while the test clock runs. It counts rounds and not time, so it
  // ends even when the clock stands still.
  MSG m;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    // The sleep is real time, so work outside this thread can post more messages before the next
    // round. The default 50 rounds take at least 50 ms.
    usleep(1000);
  }
}

// Reads the style bits of the window itself, so a test sees whether the bar is really there and
// not what the frame's own fields say about it.
bool HasStyle(HWND h, DWORD bit) { return (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & bit) != 0; }

// Width of the laid-out page in document units, not pixels. It is -1 when the store has no root
// block or the root cannot be read, so an empty page differs from one of width 0.
int32_t RootWidth(CHtmFrameWnd& f) {
  HtmBlockEntry root{};
  CHtmBlockStore& store = f.m_document.m_store;
  if (store.Root() == kHtmNone || !store.ReadBlockEntry(store.Root(), &root)) return -1;
  return root.outer.right - root.outer.left;
}

// Height of the content in device pixels, to be compared with client rectangles and scroll
// positions.
int ContentHeight(CHtmFrameWnd& f) { return f.Painter()->ToDevice(f.m_document.m_store.GetContentSize().cy); }

// The frame's window as the screen holds it, written as PNG when FRAMES_DUMP names a folder.
void DumpWindow(HWND h, const char* name) {
  // Without the variable nothing is written, so a normal run needs neither the folder nor the
  // convert program.
  const char* dir = std::getenv("FRAMES_DUMP");
  if (!dir) return;
  RECT r;
  GetWindowRect(h, &r);
  const int w = r.right - r.left, hgt = r.bottom - r.top;
  const std::string ppm = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(ppm.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", w, hgt);
  // The window DC takes in the area outside the client rectangle, so the scroll bars are in the
  // picture. A client DC would leave them out.
  HDC dc = GetWindowDC(h);
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF v = GetPixel(dc, x, y);
      const unsigned char rgb[3] = {GetRValue(v), GetGValue(v), GetBValue(v)};
      std::fwrite(rgb, 1, 3, f);
    }
  ReleaseDC(h, dc);
  std::fclose(f);
  // The PPM is removed only after convert succeeded. If it fails, the raw picture stays in the
  // folder and the test is marked as failed.
  const std::string command = "convert " + ppm + " " + std::string(dir) + "/" + name + ".png && rm " + ppm;
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "convert failed";
}


// Every frame below `f` has finished its page.
bool AllFramesDone(CHtmFrameWnd& f) {
  if (f.m_bFrameSet) {
    // A frameset that has no child yet counts as unfinished. Otherwise the wait could end between
    // the parsing of FRAMESET and the creation of its frames.
    bool done = f.m_frameSet.GetFirstChildFrame() != nullptr;
    // GetNextChildFrame takes no position, so the frameset itself remembers where a walk stands.
    // The children are copied first, which ends this walk before the recursion looks into them.
    std::vector<CHtmFrameWnd*> children;
    for (CHtmFrameWnd* c = f.m_frameSet.GetFirstChildFrame(); c; c = f.m_frameSet.GetNextChildFrame())
      children.push_back(c);
    for (CHtmFrameWnd* c : children) done = done && AllFramesDone(*c);
    return done;
  }
  // A frame without an address has no page to wait for and counts as done. Without this, the frame
  // with no SRC in nested.html would keep the wait from ending.
  return f.m_bLayoutDone || f.m_document.m_strAddress.empty();
}

// Lists the direct children in the frameset's order; frames of a nested frameset are not included.
// The pointers belong to the control and must not be used after another page has replaced the
// frameset.
std::vector<CHtmFrameWnd*> Children(CHtmFrameWnd& f) {
  std::vector<CHtmFrameWnd*> out;
  for (CHtmFrameWnd* c = f.m_frameSet.GetFirstChildFrame(); c; c = f.m_frameSet.GetNextChildFrame()) out.push_back(c);
  return out;
}

class FrameLoading : public Loading {
 protected:
  // Loads a frameset page into the top frame and waits for every frame's page.
  bool LoadFrames(CHtmFrameWnd& top, const std::string& url) {
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
    // m_bFrameSet is tested first, because a top frame that still shows an ordinary page may have
    // its layout finished already, and AllFramesDone alone would then return true for that old
    // page.
    return PumpUntil([&] { return top.m_bFrameSet && AllFramesDone(top); });
  }
};

// ---- scroll bars

TEST_F(FrameLoading, ScrollBarsFollowThePageWithoutBreakingItsLinesAgain) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"short.html", "<html><body><p>A short page.</body></html>"},
                            {"long.html", Paragraphs(20000)},
                            {"yes.html", "<frameset cols=\"*\"><frame src=\"short.html\" scrolling=yes></frameset>"}}));
  CHtmFrameWnd& top = Top();
  HWND frame = top.GetSafeHwnd();

  // Shorter than the frame: no bar, origin 0.
  ASSERT_TRUE(Load(server.Url("/short.html")));
  Drain();
  EXPECT_FALSE(HasStyle(frame, WS_VSCROLL));
  EXPECT_FALSE(HasStyle(frame, WS_HSCROLL));
  EXPECT_EQ(top.m_bVertNeeded, 0);
  EXPECT_EQ(top.Painter()->m_scroll.y, 0);

  // Exactly as high as the client area: still none; one pixel less: a bar.
  const int height = ContentHeight(top);
  ASSERT_GT(height, 5);
  // Taken while no bar is shown. The same width is expected after the bar has come and gone, which
  // shows that the lines were not broken again.
  const int32_t shortWidth = RootWidth(top);
  MoveWindow(frame, 0, 0, 640, height, TRUE);
  Drain();
  EXPECT_FALSE(HasStyle(frame, WS_VSCROLL)) << "content " << height << " in a client area as high";
  MoveWindow(frame, 0, 0, 640, height - 1, TRUE);
  Drain();
  EXPECT_TRUE(HasStyle(frame, WS_VSCROLL));
  MoveWindow(frame, 0, 0, 640, 480, TRUE);
  Drain();
  EXPECT_FALSE(HasStyle(frame, WS_VSCROLL)) << "the bar goes again";
  EXPECT_EQ(RootWidth(top), shortWidth) << "the bar came and went without a new line breaking";
  EXPECT_EQ(top.m_document.m_pLayout->m_nRootLayouts, 0);

  // A long page: the bar is shown, in thousandths, and the page keeps its width.
  ASSERT_TRUE(Load(server.Url("/long.html")));
  const int32_t width = RootWidth(top);
  Drain();
  ASSERT_TRUE(HasStyle(frame, WS_VSCROLL));
  EXPECT_EQ(RootWidth(top), width) << "showing the bar lays nothing out again";
  EXPECT_EQ(top.m_document.m_pLayout->m_nRootLayouts, 0);
  // The layout leaves room for a bar from the start, so the bar can appear later without changing
  // the width. The 5 units allow for rounding between pixels and document units.
  EXPECT_NEAR(width, top.m_document.m_pLayout->ToUnits(640 - GetSystemMetrics(SM_CXVSCROLL)), 5)
      << "laid out for the width beside a bar";
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(frame, SB_VERT, &si));
  const int extent = ContentHeight(top);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 1000);
  // The thumb is the visible share of the content in thousandths. With content 4800 pixels high,
  // 480 * 1000 / 4800 gives 100.
  EXPECT_EQ(static_cast<int>(si.nPage), 480 * 1000 / extent);
  EXPECT_EQ(si.nPos, 0);
  // Paging down moves the origin by the visible height; the bar says where in thousandths.
  SendMessageA(frame, WM_VSCROLL, SB_PAGEDOWN, 0);
  const int origin = top.Painter()->ToDevice(top.Painter()->m_scroll.y);
  EXPECT_NEAR(origin, 480, 1);
  // The position uses the same scale as the thumb: an origin of 480 in 4800 pixels of content is
  // position 100. The division drops the fraction, so the expected value must be computed the same
  // way.
  EXPECT_EQ(GetScrollPos(frame, SB_VERT), origin * 1000 / extent);

  // Scrolling mode 1 (SCROLLING=yes) on a short page: a bar, disabled.
  ASSERT_TRUE(LoadFrames(top, server.Url("/yes.html")));
  std::vector<CHtmFrameWnd*> kids = Children(top);
  ASSERT_EQ(kids.size(), 1u);
  CHtmFrameWnd& child = *kids[0];
  Drain();
  EXPECT_EQ(child.m_dwState, 1u);
  EXPECT_FALSE(HasStyle(frame, WS_VSCROLL)) << "a frameset shows no bars";
  ASSERT_TRUE(HasStyle(child.GetSafeHwnd(), WS_VSCROLL));
  EXPECT_EQ(child.m_bVertNeeded, 0);
  // A disabled bar draws its arrows grey: no black glyph in the down arrow.
  RECT w;
  // The bar lies outside the client area, so the arrow is located from the window's full
  // rectangle.
  GetWindowRect(child.GetSafeHwnd(), &w);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int cw = w.right - w.left, ch = w.bottom - w.top;
  // A horizontal bar takes the bottom rows of the window and moves the down arrow up by its
  // height.
  const int below = HasStyle(child.GetSafeHwnd(), WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  // The glyph inside the button's edges.
  const RECT down{cw - bar + 2, ch - below - bar + 2, cw - 2, ch - below - 2};
  EXPECT_EQ(cw, 640) << "the frameset's bar went and its cell took the room";
  InvalidateRect(child.GetSafeHwnd(), nullptr, TRUE);
  UpdateWindow(child.GetSafeHwnd());
  // Invalidating the client area does not redraw the bars. SWP_FRAMECHANGED makes the window work
  // out and draw its frame again, while the other flags keep its size, place and order.
  SetWindowPos(child.GetSafeHwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  Drain();
  EXPECT_EQ(pel::testing::CountWindowPixels(child.GetSafeHwnd(), down, RGB(0, 0, 0)), 0);
  DumpWindow(child.GetSafeHwnd(), "disabled-bar");
  // This is the counter-check for the count of zero above. If the rectangle missed the arrow, the
  // disabled bar would pass anyway, but then no black would turn up here either.
  EnableScrollBar(child.GetSafeHwnd(), SB_VERT, ESB_ENABLE_BOTH);
  DumpWindow(child.GetSafeHwnd(), "enabled-bar");
  EXPECT_GT(pel::testing::CountWindowPixels(child.GetSafeHwnd(), down, RGB(0, 0, 0)), 0) << "an enabled one is black";
}

// ---- framesets from real pages

std::string Frameset(int frames) {
  // Frameset(3) gives cols="*,*,*" and three frames f0, f1 and f2 that load the same page. The
  // first column is written without a comma.
  std::string page = "<html><frameset cols=\"";
  for (int i = 0; i < frames; ++i) page += i ? ",*" : "*";
  page += "\">";
  for (int i = 0; i < frames; ++i) page += "<frame src=\"f.html\" name=\"f" + std::to_string(i) + "\">";
  return page + "</frameset></html>";
}

TEST_F(FrameLoading, AFramesetOfFortyFramesBuildsThirty) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"forty.html", Frameset(40)}, {"f.html", "<p>frame"}}));
  CHtmFrameWnd& top = Top();
  ASSERT_TRUE(LoadFrames(top, server.Url("/forty.html")));
  EXPECT_EQ(Children(top).size(), 30u);
  EXPECT_EQ(top.m_frameSet.m_nSlots, 30);
  // One cell more than there are frames: cell 0 is the whole area that was split, and cells 1 to
  // 30 hold the frames.
  EXPECT_EQ(top.m_frameSet.m_nCells, 31);
  EXPECT_EQ(top.m_node.m_children.size(), 30u);
  CMarkRecordList* history = control.GetFrameRecords();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->GetCount(), 30);
  EXPECT_EQ(history->m_nValue[1], 30);
  // The ten frames beyond the limit are not created, so their page is not requested either.
  EXPECT_EQ(server.Requests("/f.html"), 30);
  // The frames are named from their records and navigate as targets.
  EXPECT_NE(top.m_node.FindByName("f29"), nullptr);
  // The names count from 0, so f29 is the thirtieth frame and f30 the first one left out.
  EXPECT_EQ(top.m_node.FindByName("f30"), nullptr);
}

TEST_F(FrameLoading, NestedFramesetsAndAFrameWithoutSourceGiveAHistoryTreeOfTheSameShape) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"nested.html",
                             "<frameset rows=\"40%,60%\" border=4><frame src=\"a.html\" name=\"upper\" marginwidth=40>"
                             "<frameset cols=\"120,*\"><frame src=\"b.html\" name=\"left\"><frame name=\"none\">"
                             "</frameset></frameset>"},
                            {"a.html", "<body><p>Upper frame</body>"},
                            {"b.html", "<body><p>Left frame</body>"}}));
  CHtmFrameWnd& top = Top();
  ASSERT_TRUE(LoadFrames(top, server.Url("/nested.html")));
  std::vector<CHtmFrameWnd*> kids = Children(top);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_FALSE(kids[0]->m_bFrameSet);
  HtmBlockEntry upperRoot{};
  ASSERT_TRUE(kids[0]->m_document.m_store.ReadBlockEntry(kids[0]->m_document.m_store.Root(), &upperRoot));
  // The margin is given in pixels and stored in hundredths of a millimetre at 96 pixels to the
  // inch: 40 * 2540 / 96 is 1058.
  EXPECT_EQ(upperRoot.margins.left, 40 * 2540 / 96) << "the frame's MARGINWIDTH";
  ASSERT_TRUE(kids[1]->m_bFrameSet);
  std::vector<CHtmFrameWnd*> inner = Children(*kids[1]);
  ASSERT_EQ(inner.size(), 2u) << "the frame without a source keeps its cell";
  EXPECT_TRUE(inner[1]->m_document.m_strAddress.empty()) << "nothing is loaded into it";
  EXPECT_EQ(kids[1]->m_node.m_children.size(), 2u);

  CMarkRecordList* root = control.GetFrameRecords();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetCount(), 2);
  CMarkRecord* upper = root->GetAt(0);
  CMarkRecord* set = root->GetAt(1);
  EXPECT_EQ(upper->m_nTail[0], kids[0]->m_node.m_nFrameId);
  EXPECT_STREQ(upper->m_pszText[0], server.Url("/a.html").c_str());
  EXPECT_STREQ(upper->m_pszText4, "upper");
  EXPECT_EQ(upper->m_pFrames, nullptr);
  EXPECT_EQ(set->m_nTail[0], kids[1]->m_node.m_nFrameId);
  ASSERT_NE(set->m_pFrames, nullptr);
  EXPECT_NE(set->m_pFrames, root) << "the topmost list alone is the root";
  ASSERT_EQ(set->m_pFrames->GetCount(), 2);
  EXPECT_EQ(set->m_pFrames->GetAt(0)->m_nTail[0], inner[0]->m_node.m_nFrameId);
  const LONG none = set->m_pFrames->GetAt(1)->m_nTail[0];
  EXPECT_NE(static_cast<uint32_t>(none) & 0x80000000u, 0u) << "a fresh shared id with bit 31 set";
  // The id differs from the frame's own even without bit 31, so the record of a frame without a
  // source cannot be found through that frame's id.
  EXPECT_NE(none & 0x7FFFFFFF, inner[1]->m_node.m_nFrameId);
  // The search starts at the topmost list and still finds a record of the nested one, so it goes
  // down through m_pFrames.
  EXPECT_EQ(FindFrameHistoryRecord(root, inner[0]->m_node.m_nFrameId), set->m_pFrames->GetAt(0));
  EXPECT_EQ(server.Requests("/b.html"), 1);

  // The inner border is a movable column border: the knob stops inside the inner frameset.
  CHtmFrameSet& fs = kids[1]->m_frameSet;
  const HtmFrameCell left = *fs.Cell(1);
  EXPECT_EQ(fs.Cell(0)->border, 4);
  // The gap starts at the right edge of the left cell and is 4 pixels wide. With x 0 and width 120
  // it covers 120 to 123, and the pointer is put at 121.
  const int gap = left.x + left.width + 1;
  // The message goes to the nested frame's window, and its coordinates count from that window's
  // corner, as the cells of its frameset do.
  SendMessageA(kids[1]->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(gap, 10));
  EXPECT_EQ(fs.m_nCursor, kHtmColumnCursor);
  Drain();
  UpdateWindow(top.GetSafeHwnd());
  DumpWindow(top.GetSafeHwnd(), "frameset");

  // Another page dissolves the frameset and takes the child frames down.
  ASSERT_TRUE(Load(server.Url("/a.html")));
  EXPECT_FALSE(top.m_bFrameSet);
  EXPECT_TRUE(top.m_node.m_children.empty());
  RECT view;
  GetClientRect(top.GetViewHwnd(), &view);
  // The view must fill the frame again and not keep the size it had under the frameset. If the new
  // page shows a vertical bar, the bar's width is missing from the client area.
  EXPECT_EQ(view.right, 640 - (HasStyle(top.GetSafeHwnd(), WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0));
}

// ---- the knob

class Knob : public ::testing::Test {
 protected:
  // Builds two columns without a page or a server, so the tests know each pixel: the first cell
  // covers 0 to 99, the border 100 to 104 and the second cell 105 to 399.
  void SetUp() override {
    ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
    CHtmFrameWnd& top = *control.GetTopFrame();
    std::vector<HtmFrameDesc> descs(2);
    descs[0].sizeKind = 1;
    descs[0].sizeValue = 100;
    ASSERT_TRUE(top.m_frameSet.Split(0, 1, 5, -1, descs, &control));
    // No page has been parsed that would set this, so the test marks the frame as showing a
    // frameset itself.
    top.m_bFrameSet = 1;
    // The cell sizes of two columns (100 pixels, *) with a border of 5.
    *Set().Cell(1) = Geometry(*Set().Cell(1), 0, 100);
    *Set().Cell(2) = Geometry(*Set().Cell(2), 105, 295);
    // The cells were written directly, which does not touch the windows. This call puts the child
    // frames where their cells are, so that FrameWidth and the cells agree.
    Set().MoveChildFrames();
  }
  // Works on a copy and replaces only the rectangle, so slot, border and the resizing flags of the
  // cell are kept when the result is assigned back.
  static HtmFrameCell Geometry(HtmFrameCell c, int x, int width) {
    c.x = x;
    c.width = width;
    c.y = 0;
    c.height = 300;
    return c;
  }
  CHtmFrameSet& Set() { return control.GetTopFrame()->m_frameSet; }
  HWND Frame() { return control.GetTopFrame()->GetSafeHwnd(); }
  // Plays a whole drag in the order a mouse would send it: over the border, button down, move,
  // button up. SendMessage handles each step before the next, so the cells can be checked on
  // return.
  void Drag(int from, int to) {
    SendMessageA(Frame(), WM_MOUSEMOVE, 0, MAKELPARAM(from, 50));
    SendMessageA(Frame(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 50));
    // The target may be negative when the pointer leaves the window. -500 goes into the low word
    // as 65036 and is read back as -500 when the word is taken as signed.
    SendMessageA(Frame(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(static_cast<short>(to)), 50));
    SendMessageA(Frame(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(static_cast<short>(to)), 50));
  }
  // Asks the child window and not the cell, to prove that the window followed its cell.
  int FrameWidth(int cell) {
    RECT r;
    GetClientRect(Set().SlotFrame(Set().Cell(cell)->slot)->GetSafeHwnd(), &r);
    return r.right;
  }
  RecordingHost host;
  // The control keeps a pointer to the host. Members are destroyed in reverse order, so the host
  // declared before it is still there while the control closes.
  CRURUrizareCtrl control{&host};
};

TEST_F(Knob, DraggingStopsOneUnitInsideEitherCell) {
  SendMessageA(Frame(), WM_MOUSEMOVE, 0, MAKELPARAM(102, 50));
  EXPECT_EQ(Set().m_nCursor, kHtmColumnCursor);
  Drag(102, 2000);
  EXPECT_FALSE(Set().m_bDragging);
  // The second cell ends at 400 and keeps one pixel, and the border needs 5, so the first cell
  // stops at 394. The border then covers 394 to 398 and the second cell starts at 399.
  EXPECT_EQ(Set().Cell(1)->width, 400 - 1 - 5) << "one unit plus the border before the second cell's right edge";
  EXPECT_EQ(Set().Cell(2)->x, 399);
  EXPECT_EQ(Set().Cell(2)->width, 1);
  EXPECT_EQ(FrameWidth(1), 394) << "the child frames follow their cells";
  EXPECT_EQ(FrameWidth(2), 1);
  // The border now starts at 394, so 396 is again two pixels inside it. Going left, the first cell
  // keeps one pixel, the second starts at 1 + 5 = 6, and 400 - 6 leaves it 394.
  Drag(396, -500);
  EXPECT_EQ(Set().Cell(1)->width, 1) << "one unit right of the first cell's left";
  EXPECT_EQ(Set().Cell(2)->x, 6);
  EXPECT_EQ(Set().Cell(2)->width, 394);
  // A move inside a cell is no border.
  SendMessageA(Frame(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 50));
  EXPECT_EQ(Set().m_nCursor, 0);
}

TEST_F(Knob, ABorderBesideAFixedCellShowsTheArrowAndStays) {
  struct Case {
    const char* what;
    int cell;
    // A pointer to member lets one loop switch either flag on either cell.
    int32_t HtmFrameCell::*field;
    int32_t value;
  };
  for (const Case& c : {Case{"second cell not resizable", 2, &HtmFrameCell::resizable, 0},
                        Case{"first cell not resizable", 1, &HtmFrameCell::resizable, 0},
                        Case{"second cell without border", 2, &HtmFrameCell::noBorder, 1}}) {
    SCOPED_TRACE(c.what);
    Set().Cell(c.cell)->*c.field = c.value;
    SendMessageA(Frame(), WM_MOUSEMOVE, 0, MAKELPARAM(102, 50));
    EXPECT_EQ(Set().m_nCursor, 0);
    Drag(102, 300);
    EXPECT_EQ(Set().Cell(1)->width, 100);
    EXPECT_EQ(Set().Cell(2)->x, 105);
    EXPECT_FALSE(Set().m_bDragging);
    EXPECT_FALSE(IsWindowVisible(Set().m_knob.m_hWnd));
    // Puts the field back to its usual value, 1 for resizable and 0 for noBorder, so that the next
    // case tests its own flag alone.
    Set().Cell(c.cell)->*c.field = c.field == &HtmFrameCell::resizable ? 1 : 0;
  }
}

TEST_F(Knob, CellsWithoutRoomLeaveTheBorderWhereItIs) {
  *Set().Cell(1) = Geometry(*Set().Cell(1), 0, 0);
  *Set().Cell(2) = Geometry(*Set().Cell(2), 5, 0);
  // Both cells are 0 wide and the gap covers 0 to 4. The left limit would be a width of 1 and the
  // right limit 5 - 5 - 1 = -1, so no position is allowed and the drag must not start.
  Drag(2, 300);
  EXPECT_FALSE(Set().m_bDragging);
  EXPECT_EQ(Set().Cell(1)->width, 0);
  EXPECT_EQ(Set().Cell(2)->x, 5);
  EXPECT_EQ(Set().Cell(2)->width, 0) << "no cell is left narrower than none";
}

TEST_F(Knob, NestedCellsChangeOnlyAtTheirOuterEdges) {
  // The second cell split again into three columns (border 2), the last not resizable on its
  // far edge only: the border before it still moves.
  const int k = 2;
  HtmFrameCell c = *Set().Cell(k);
  // Cell 2 stops showing a frame and becomes the container of three columns. Its border of 2 lies
  // between the sub-cells: 105 to 199, 202 to 297 and 300 to 399.
  Set().Cell(k)->direction = 1;
  Set().Cell(k)->border = 2;
  const int slot = Set().Cell(k)->slot;
  int a = Set().AddCell(k, Geometry(c, 105, 95));
  int b = Set().AddCell(k, Geometry(c, 202, 96));
  int d = Set().AddCell(k, Geometry(c, 300, 100));
  // The new cells were copied from a cell with a frame and carry its slot. It is cleared first, so
  // that the one frame does not end up in three cells.
  for (int i : {a, b, d}) Set().Cell(i)->slot = -1;
  Set().Cell(a)->slot = slot;  // the first keeps the frame
  Drag(102, 150);  // held 2 pixels into the gap
  // The pointer was held 2 pixels into the gap, so at 150 the gap starts at 148. The second cell
  // follows after the border, at 148 + 5 = 153.
  EXPECT_EQ(Set().Cell(1)->width, 148);
  EXPECT_EQ(Set().Cell(k)->x, 153);
  EXPECT_EQ(Set().Cell(a)->x, 153);
  // The sub-cell ended at 200 and still does. Only its left edge moved from 105 to 153, which
  // leaves 47.
  EXPECT_EQ(Set().Cell(a)->width, 47) << "the first sub-cell keeps its far edge";
  EXPECT_EQ(Set().Cell(b)->x, 202);
  EXPECT_EQ(Set().Cell(b)->width, 96) << "a middle sub-cell keeps its size";
  EXPECT_EQ(Set().Cell(d)->x + Set().Cell(d)->width, 400);
  // The limit on the right is the nearest edge of the cells along the border: the first sub-cell.
  Drag(150, 2000);
  // The first sub-cell ends at 200, so the limit is 200 - 5 - 1 = 194. Measured against the whole
  // second cell it would be 394, and the sub-cell would get a negative width.
  EXPECT_EQ(Set().Cell(1)->width, 200 - 5 - 1);
}

// The palette change goes on to every child frame, and from a frame without children to its
// view; the frame that changed the palette passes nothing on.
TEST_F(Knob, PaletteChangesArePassedDownTheFrameTree) {
  CHtmFrameWnd* left = Set().SlotFrame(Set().Cell(1)->slot);
  CHtmFrameWnd* right = Set().SlotFrame(Set().Cell(2)->slot);
  // Looks for the message in the window's queue and leaves it there, so the test can check first
  // and take it out later.
  auto waiting = [](HWND h) { return pel::user::HasPostedMessage(h, WM_PALETTECHANGED, WM_PALETTECHANGED); };
  Drain();
  // The WPARAM of this message names the window that changed the palette. Here it is the frame
  // itself, and passing the message on could make the windows answer each other without end.
  SendMessageA(Frame(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(Frame()), 0);
  EXPECT_FALSE(waiting(left->GetSafeHwnd()));
  HWND other = control.GetTopFrame()->GetViewHwnd();
  SendMessageA(Frame(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(other), 0);
  EXPECT_TRUE(waiting(left->GetSafeHwnd()));
  EXPECT_TRUE(waiting(right->GetSafeHwnd()));
  // Each level posts to the next one, so the child's view hears nothing until the child has
  // handled its own message.
  EXPECT_FALSE(waiting(left->GetViewHwnd()));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, left->GetSafeHwnd(), WM_PALETTECHANGED, WM_PALETTECHANGED, PM_REMOVE));
  // Dispatches just this one message. Drain would also run the one posted to the view, and the
  // next check would find the queue empty.
  DispatchMessageA(&m);
  EXPECT_TRUE(waiting(left->GetViewHwnd())) << "a frame without children tells its view";
  EXPECT_EQ(SendMessageA(Frame(), WM_QUERYNEWPALETTE, 0, 0), 1);
  Drain();
}

// ---- the shared window list

TEST_F(FrameLoading, DestroyingTheControlRemovesItsFramesFromTheWindowList) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"two.html", "<frameset cols=\"*,*\"><frame src=\"a.html\"><frameset rows=\"*,*\">"
                                         "<frame src=\"a.html\"><frame src=\"a.html\"></frameset></frameset>"},
                            {"a.html", "<p>a"}}));
  RecordingHost otherHost;
  // Held by pointer so that the test can destroy this control in the middle while the second one
  // lives on.
  auto first = std::make_unique<CRURUrizareCtrl>(&host);
  ASSERT_TRUE(first->Create(nullptr, {0, 0, 400, 300}));
  ASSERT_EQ(first->m_windowList.Create(first->GetTopFrame(), nullptr), 1);
  CRURUrizareCtrl second(&otherHost);
  ASSERT_TRUE(second.Create(nullptr, {0, 0, 200, 200}));
  // Joins the list the first control created, by its id, so both controls see the same entries.
  ASSERT_EQ(second.m_windowList.Attach(first->m_windowList.m_listId, 0, second.GetTopFrame(), nullptr), 1);
  HtmNavigation nav;
  nav.url = server.Url("/two.html");
  first->DrawData(nav);
  CHtmFrameWnd& top = *first->GetTopFrame();
  ASSERT_TRUE(PumpUntil([&] { return top.m_bFrameSet && AllFramesDone(top); }));
  HtmWindowEntry entries[16];
  // The two windows and the three frames with a page (the nested frameset is no frame of its own).
  EXPECT_EQ(second.m_windowList.ReadEntries(entries, 16), 5);
  first.reset();
  // Read through the second control, because the first is gone. Its top frame and its three child
  // frames must all have left the list, which takes the count from 5 to 1.
  const int left = second.m_windowList.ReadEntries(entries, 16);
  ASSERT_EQ(left, 1);
  EXPECT_EQ(entries[0].frameId, second.GetTopFrame()->m_node.m_nFrameId);
}

// ---- the refresh timer

TEST_F(FrameLoading, ARefreshFiresDrawRequestWhenItsTimeComesOnTheTestClock) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"five.html", "<meta http-equiv=\"refresh\" content=\"5; url=next.html\"><p>five"},
                            {"same.html", "<meta http-equiv=\"refresh\" content=\"0\"><p>same"},
                            {"one.html", "<meta http-equiv=\"refresh\" content=\"1; url=one.html\"><p>one"}}));
  DrawRequestHost drawHost;
  CRURUrizareCtrl ctl(&drawHost);
  ASSERT_TRUE(ctl.Create(nullptr, {0, 0, 300, 200}));
  CHtmFrameWnd& top = *ctl.GetTopFrame();
  struct Case {
    const char* page;
    int ms;
    const char* url;
    LONG flags;
  };
  // A delay of 0 still waits a full second. Flag 16 is expected when the refresh leads back to the
  // page's own address, and 0 when it leads to another one.
  const Case cases[] = {{"/five.html", 5000, "/next.html", 0}, {"/same.html", 1000, "/same.html", 16},
                        {"/one.html", 1000, "/one.html", 16}};
  bool clock = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const int before = drawHost.finishes.load();
    HtmNavigation nav;
    nav.url = server.Url(c.page);
    ctl.DrawData(nav);
    // The first page loads on the real clock. From then on the test clock stands still, so a wait
    // measured in time could not run out, and the later pages are waited for in rounds.
    ASSERT_TRUE(clock ? [&] {
      for (int i = 0; i < 20000 && drawHost.finishes.load() == before; ++i) Drain(1);
      return drawHost.finishes.load() > before;
    }()
                      : PumpUntil([&] { return drawHost.finishes.load() > before; }));
    if (!clock) {
      ASSERT_TRUE(pel::win32::StartTestClock(1000000));
      clock = true;
    }
    ASSERT_NE(top.m_document.GetRefreshLink(), nullptr);
    const uint64_t start = pel::win32::TestClockNow();
    // Sets the timer again from a known moment of the test clock, so that the request can be
    // checked to the millisecond: nothing at 4999 and one request at 5000 for the first page.
    top.SetRefreshTimer(top.m_document.GetRefreshDelay());
    drawHost.requests.clear();
    pel::win32::SetTestClock(start + static_cast<uint64_t>(c.ms) - 1);
    Drain();
    EXPECT_TRUE(drawHost.requests.empty()) << "not before " << c.ms << " ms";
    pel::win32::SetTestClock(start + static_cast<uint64_t>(c.ms));
    for (int i = 0; i < 2000 && drawHost.requests.empty(); ++i) Drain(1);
    ASSERT_EQ(drawHost.requests.size(), 1u);
    EXPECT_EQ(drawHost.requests[0].url, server.Url(c.url));
    EXPECT_EQ(drawHost.requests[0].flags, c.flags);
    EXPECT_EQ(drawHost.requests[0].target, "_top");
    EXPECT_EQ(drawHost.requests[0].frameId, top.m_node.m_nFrameId);
    EXPECT_EQ(top.m_document.GetRefreshLink(), nullptr) << "the refresh is used once";
    // Three times the delay is enough for a repeating timer to fire again, so a single request
    // shows that the timer has ended.
    pel::win32::SetTestClock(start + static_cast<uint64_t>(c.ms) * 3);
    Drain();
    EXPECT_EQ(drawHost.requests.size(), 1u) << "the timer was killed";
    // This word is not part of the loop's own state, so it is reset here before the next page.
    HtmRefreshWord() = 0;
  }
}

// ---- commands of scripts and other browser windows

TEST(FrameCommands, RequestsHistoryStepsAndReloadsReachTheHost) {
  DrawRequestHost host;
  CRURUrizareCtrl ctl(&host);
  ASSERT_TRUE(ctl.Create(nullptr, {0, 0, 300, 200}));
  CHtmFrameWnd& top = *ctl.GetTopFrame();
  // The post data comes with a length. Only 3 characters of "k=v&w" may be taken, so the host must
  // see "k=v".
  EXPECT_EQ(top.RequestNavigation("http://x.test/a", "k=v&w", 3, 4), 1);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].url, "http://x.test/a");
  EXPECT_EQ(host.requests[0].flags, 4);
  EXPECT_EQ(host.requests[0].post, "k=v") << "the post data as long as it was given";
  EXPECT_EQ(host.requests[0].target, "_top");
  EXPECT_EQ(host.requests[0].frameId, top.m_node.m_nFrameId);
  // The address is written straight into the document, so Reload has something to ask for although
  // no page was loaded.
  top.m_document.m_strAddress = "http://x.test/page";
  top.Reload(0);
  ASSERT_EQ(host.requests.size(), 2u);
  EXPECT_EQ(host.requests[1].url, "http://x.test/page");
  top.Reload(1);
  top.GoHistory(-2);
  top.GoHistory(3);
  top.GoHistory(0);
  top.GetHistoryLength();
  // One event for each command that reaches the host: the forced reload gives 303, the step back
  // 350, the step forward 351 and the length 352. GoHistory(0) adds none.
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"exec 303", "exec 350", "exec 351", "exec 352"}));
}

TEST_F(FrameLoading, APageWrittenFromAFileIsShown) {
  pel::testing::ScratchDir dir("stream");
  const std::string path = dir / "page.html";
  std::string page = "<html><body>";
  for (int i = 0; i < 100; ++i) page += "<p>written " + std::to_string(i);  // more than one block of 256
  pel::testing::WriteFile(path, page + "</body></html>");
  CHtmFrameWnd& top = Top();
  // The return values show the order the calls need: a page can be ended only after a stream was
  // opened, and a missing file opens none.
  EXPECT_EQ(top.EndPageStream(), 0) << "no stream yet";
  EXPECT_EQ(top.LoadPageFromFile((dir / "missing.html").c_str()), 0);
  ASSERT_EQ(top.LoadPageFromFile(path.c_str()), 1);
  // LoadPageFromFile leaves its stream open, so this call changes nothing. The page is complete
  // only after EndPageStream.
  EXPECT_EQ(top.OpenPageStream(nullptr, FALSE), 1) << "an open stream stays";
  EXPECT_EQ(top.EndPageStream(), 1);
  ASSERT_TRUE(PumpUntil([&] { return top.m_bLayoutDone; }));
  EXPECT_NE(PageText().find("written 0"), std::string::npos);
  EXPECT_NE(PageText().find("written 99"), std::string::npos) << "the whole page, not the part laid out first";
}

TEST_F(FrameLoading, RestoringFromFrameRecordsLoadsOnlyTheFramesThatDiffer) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve(TwoFramePages()));
  CHtmFrameWnd& top = Top();
  ASSERT_TRUE(LoadFrames(top, server.Url("/two.html")));
  std::vector<CHtmFrameWnd*> kids = Children(top);
  ASSERT_EQ(kids.size(), 2u);
  ASSERT_NE(PointFrameRecordAt(control, *kids[0], server.Url("/c.html")), nullptr);
  CMarkRecordList* records = control.GetFrameRecords();
  // The result is the number of frames that were told to load. Only the first frame's address
  // differs from its record, so it is 1.
  EXPECT_EQ(top.RestoreHistory(records), 1);
  // m_bLayoutDone may still be set from the old page, so the request for the new one must have
  // been counted as well.
  ASSERT_TRUE(PumpUntil([&] { return kids[0]->m_bLayoutDone && server.Requests("/c.html") == 1; }));
  EXPECT_EQ(kids[0]->m_document.m_strAddress, server.Url("/c.html"));
  EXPECT_NE(kids[0]->m_dwFlags & 32u, 0u) << "marked as restored";
  EXPECT_EQ(server.Requests("/b.html"), 1) << "the unchanged frame is not asked again";
  EXPECT_EQ(top.RestoreHistory(records), 0) << "nothing differs now";
}

TEST_F(FrameLoading, ScrollingAnInactiveFrameMakesItsViewActiveWithOneClick) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"two.html", "<frameset rows=\"*,*\"><frame src=\"a.html\"><frame src=\"long.html\"></frameset>"},
                            {"a.html", "<p>a"},
                            {"long.html", Paragraphs(8000)}}));
  DrawRequestHost clicks;
  CRURUrizareCtrl ctl(&clicks);
  ASSERT_TRUE(ctl.Create(nullptr, {0, 0, 400, 300}));
  CHtmFrameWnd& top = *ctl.GetTopFrame();
  HtmNavigation nav;
  nav.url = server.Url("/two.html");
  ctl.DrawData(nav);
  ASSERT_TRUE(PumpUntil([&] { return top.m_bFrameSet && AllFramesDone(top); }));
  Drain();
  std::vector<CHtmFrameWnd*> kids = Children(top);
  ASSERT_EQ(kids.size(), 2u);
  CHtmFrameWnd& lower = *kids[1];
  ASSERT_TRUE(HasStyle(lower.GetSafeHwnd(), WS_VSCROLL));
  // Puts the focus in the upper frame, so that the first scroll of the lower one has to change the
  // active view.
  SetFocus(kids[0]->GetViewHwnd());
  SendMessageA(lower.GetSafeHwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(GetFocus(), lower.GetViewHwnd());
  EXPECT_EQ(clicks.clicks, 1);
  EXPECT_GT(lower.Painter()->m_scroll.y, 0);
  SendMessageA(lower.GetSafeHwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(clicks.clicks, 1) << "already the active view";
  // WM_USER+203 places the origin; past the end it is pulled back to the last page.
  SendMessageA(lower.GetSafeHwnd(), kHtmScrollToMessage, 0, 100000000);
  const int extent = ContentHeight(lower);
  RECT client;
  GetClientRect(lower.GetSafeHwnd(), &client);
  // At the end of the page the last screen is shown: content of 5000 pixels in a client area of
  // 150 stops at 4850. One pixel is allowed for the conversion to document units.
  EXPECT_NEAR(lower.Painter()->ToDevice(lower.Painter()->m_scroll.y), extent - client.bottom, 1);
}

// ---- script timers

struct StandingLoader : CHtmLoader {
  using CHtmLoader::CHtmLoader;
  // Does nothing, so the loader simply stays in the frame's list as an outstanding load until the
  // test removes it.
  void Abort(int) override {}
};

TEST(FrameTimers, ScriptTimersRunOnlyWithScriptingAndNoOutstandingLoads) {
  ASSERT_TRUE(pel::win32::StartTestClock(2000000));
  RecordingHost host;
  CRURUrizareCtrl ctl(&host);
  ASSERT_TRUE(ctl.Create(nullptr, {0, 0, 200, 100}));
  CHtmFrameWnd& top = *ctl.GetTopFrame();
  std::vector<UINT_PTR> ran;
  // The hook is static and serves every frame. The function holds references to this test's
  // locals, so it must be cleared before the test returns.
  CHtmFrameWnd::ScriptTimerHook() = [&](CHtmFrameWnd* f, UINT_PTR id) {
    EXPECT_EQ(f, &top);
    ran.push_back(id);
  };
  HtmSetScripting(true);
  // The ids 4000 and 8000 are the two ends of the range, and both must count as script timers.
  SetTimer(top.GetSafeHwnd(), 4000, 100, nullptr);
  SetTimer(top.GetSafeHwnd(), 8000, 100, nullptr);
  SetTimer(top.GetSafeHwnd(), 8001, 100, nullptr);  // past the range: no script timer
  auto tick = [] {
    // The timers all have a period of 100 ms, so one step of the clock makes each of them due
    // once.
    pel::win32::AdvanceTestClock(100);
    Drain(20);
  };
  tick();
  // Both timers are due at the same moment. Sorting keeps the check from depending on which one is
  // delivered first.
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<UINT_PTR>{4000, 8000}));
  ran.clear();
  // An outstanding load of the frame skips the tick.
  auto* loader = new StandingLoader(&top.m_node, &top.m_node.m_loadList);
  top.m_node.m_loadList.Add(loader);
  // The test gives up its own reference here, and the list keeps the loader alive until Remove.
  // The pointer must not be used after that.
  loader->Release();
  tick();
  EXPECT_TRUE(ran.empty());
  // The loader is taken out before scripting is switched off, so in the next tick scripting alone
  // can be what holds the timers back.
  top.m_node.m_loadList.Remove(loader);
  HtmSetScripting(false);
  tick();
  EXPECT_TRUE(ran.empty()) << "scripting is off";
  HtmSetScripting(true);
  tick();
  // Both run again without a new SetTimer, so the skipped ticks had not killed the timers.
  EXPECT_EQ(ran.size(), 2u);
  CHtmFrameWnd::ScriptTimerHook() = nullptr;
}

TEST_F(FrameLoading, AMoveToANameScrollsThereAndCompletesTheViewChange) {
  NEED_NGINX();
  std::string page = Paragraphs(20000);
  // The target stands after all paragraphs, so reaching it takes a real scroll and the check for
  // more than 1000 pixels cannot pass at the top of the page.
  page.insert(page.find("</body>"), "<a name=\"there\">there</a><p>after");
  ASSERT_TRUE(server.Serve({{"page.html", page}}));
  ASSERT_TRUE(Load(server.Url("/page.html")));
  Drain();
  CHtmFrameWnd& top = Top();
  // Loading has recorded events already. The count taken here lets the test compare only those
  // that the move adds.
  const size_t events = host.Events().size();
  top.GoToName((server.Url("/page.html") + "#there").c_str(), "there");
  EXPECT_GT(top.Painter()->ToDevice(top.Painter()->m_scroll.y), 1000);
  // The page is not loaded again, yet its address and the control's page address both take on the
  // part after the #.
  EXPECT_EQ(top.m_document.m_strAddress, server.Url("/page.html") + "#there");
  EXPECT_EQ(control.m_strPageURL, server.Url("/page.html") + "#there");
  const std::vector<std::string> all = host.Events();
  const std::vector<std::string> after(all.begin() + static_cast<long>(events), all.end());
  EXPECT_EQ(after, (std::vector<std::string>{"exec 1003", "view"}));
  top.GoToName(server.Url("/page.html").c_str(), "nowhere");
  EXPECT_EQ(top.Painter()->m_scroll.y, 0) << "a name the page lacks goes to the top";
}

TEST(FrameSplit, CellsAndSlotsStopAtTheirLimits) {
  RecordingHost host;
  CRURUrizareCtrl ctl(&host);
  ASSERT_TRUE(ctl.Create(nullptr, {0, 0, 600, 400}));
  CHtmFrameSet& fs = ctl.GetTopFrame()->m_frameSet;
  std::vector<HtmFrameDesc> descs(30);
  ASSERT_EQ(fs.Split(0, 1, 2, -1, descs, &ctl), 1);
  // Splitting a child's cell again nests the cells in the same frameset.
  for (int round = 0; round < 2; ++round) {
    std::vector<HtmFrameDesc> more(30);
    // Each of these splits adds 30 cells but 29 slots, since the split cell hands its own frame to
    // its first part. That makes 31 + 30 + 30 = 91 cells and 30 + 29 + 29 = 88 slots.
    ASSERT_EQ(fs.Split(descs[static_cast<size_t>(round + 1)].slot, 0, 2, -1, more, &ctl), 1);
  }
  EXPECT_EQ(fs.m_nCells, 91);
  EXPECT_EQ(fs.m_nSlots, 88);
  std::vector<HtmFrameDesc> tooMany(9);
  // 91 + 9 would make 100 cells, and the limit is 99. The split is refused as a whole before any
  // cell changes, while the 8 parts tried below fit exactly.
  EXPECT_EQ(fs.Split(descs[5].slot, 0, 2, -1, tooMany, &ctl), 0) << "a split that reaches 100 cells";
  EXPECT_EQ(fs.m_nCells, 91) << "nothing was added";
  EXPECT_EQ(fs.m_nSlots, 88);
  EXPECT_GE(fs.Cell(6)->slot, 0) << "the cell asked for still shows its frame";
  std::vector<HtmFrameDesc> fits(8);
  EXPECT_EQ(fs.Split(descs[5].slot, 0, 2, -1, fits, &ctl), 1);
  EXPECT_EQ(fs.m_nCells, 99);
  int frames = 0;
  for (CHtmFrameWnd* f = fs.GetFirstChildFrame(); f; f = fs.GetNextChildFrame()) ++frames;
  // The walk must meet each slot's frame once, nested cells included: 88 + 7 = 95 after the last
  // split.
  EXPECT_EQ(frames, fs.m_nSlots);
}

// A frame that would load its own frameset page (or one above it) stays empty instead of
// building frames without end.
TEST_F(FrameLoading, AFramesetLoadingItselfIsBuiltOnce) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"self.html", "<frameset cols=\"*,*\"><frame src=\"self.html\"><frame src=\"inner.html\"></frameset>"},
                            {"inner.html", "<frameset rows=\"*,*\"><frame src=\"self.html\"><frame src=\"a.html\"></frameset>"},
                            {"a.html", "<p>a"}}));
  CHtmFrameWnd& top = Top();
  ASSERT_TRUE(LoadFrames(top, server.Url("/self.html")));
  // Gives frames that should not exist time to show up before the requests are counted.
  Drain();
  std::vector<CHtmFrameWnd*> kids = Children(top);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_TRUE(kids[0]->m_document.m_strAddress.empty());
  ASSERT_TRUE(kids[1]->m_bFrameSet);
  std::vector<CHtmFrameWnd*> inner = Children(*kids[1]);
  ASSERT_EQ(inner.size(), 2u);
  // The check looks at the whole chain of frames above and not just at the parent. Here the parent
  // shows inner.html, and the repeated address belongs to the frame above it.
  EXPECT_TRUE(inner[0]->m_document.m_strAddress.empty()) << "the top page two levels up";
  EXPECT_EQ(inner[1]->m_document.m_strAddress, server.Url("/a.html"));
  EXPECT_EQ(server.Requests("/self.html"), 1);
  EXPECT_EQ(server.Requests("/inner.html"), 1);
}

}  // namespace
