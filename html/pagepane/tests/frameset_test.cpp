// Frameset pages from nginx as a user sees them: cell sizes from pixel, percent and share
// lists at two window sizes, nested sets, lists longer than any page needs, fixed frames, and
// the borders painted between the frames.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmview.h"
#include "trailbook/history.h"

namespace {

using Span = std::pair<int, int>;  // start and length along the split

// GetNextChildFrame takes no position, so the frameset itself keeps the place in the walk. Copying
// the children out first leaves callers free to recurse or start another walk without disturbing
// this one.
std::vector<CHtmFrameWnd*> Kids(CHtmFrameWnd& f) {
  std::vector<CHtmFrameWnd*> out;
  for (CHtmFrameWnd* c = f.m_frameSet.GetFirstChildFrame(); c; c = f.m_frameSet.GetNextChildFrame()) out.push_back(c);
  return out;
}

// Works down the tree: a frameset is settled when its children are, and a leaf when its layout is
// done. A leaf with no address loads nothing, so it counts as settled at once; otherwise a page
// with an empty frame would keep Show waiting.
bool Settled(CHtmFrameWnd& f) {
  if (!f.m_bFrameSet) return f.m_bLayoutDone || f.m_document.m_strAddress.empty();
  std::vector<CHtmFrameWnd*> kids = Kids(f);
  // A frameset whose child windows don't exist yet must not pass for finished, which the loop
  // alone would let through.
  bool done = !kids.empty();
  for (CHtmFrameWnd* c : kids) done = done && Settled(*c);
  return done;
}

// The sub-cells of the root cell, along its split.
std::vector<Span> Spans(CHtmFrameSet& fs) {
  std::vector<Span> out;
  const HtmFrameCell* root = fs.Cell(0);
  if (!root) return out;
  // Direction 1 splits into columns, so positions run along x; otherwise the cells are rows and
  // run along y.
  const bool cols = root->direction == 1;
  // Cells link to each other by index. Index 0 is the root and can't be a child, so zero or a
  // negative index ends the chain.
  for (int i = root->firstChild; i > 0; i = fs.Cell(i)->nextSibling) {
    const HtmFrameCell& c = *fs.Cell(i);
    out.emplace_back(cols ? c.x : c.y, cols ? c.width : c.height);
  }
  return out;
}

// Every frame window stands where its cell is.
void ExpectWindowsOnCells(CHtmFrameWnd& f) {
  CHtmFrameSet& fs = f.m_frameSet;
  // Starts at 1 because cell 0 is the root, which covers the whole set and has no frame window to
  // compare.
  for (int i = 1; i < fs.m_nCells; ++i) {
    const HtmFrameCell& c = *fs.Cell(i);
    CHtmFrameWnd* w = fs.SlotFrame(c.slot);
    if (c.slot < 0 || !w) continue;
    RECT r;
    GetWindowRect(w->GetSafeHwnd(), &r);
    POINT at{r.left, r.top};
    // GetWindowRect answers in screen coordinates while cells are measured from the client corner
    // of the frame holding the set, so the corner is converted first. Width and height need no
    // conversion.
    ScreenToClient(f.GetSafeHwnd(), &at);
    EXPECT_EQ(at.x, c.x) << "cell " << i;
    EXPECT_EQ(at.y, c.y) << "cell " << i;
    EXPECT_EQ(r.right - r.left, c.width) << "cell " << i;
    EXPECT_EQ(r.bottom - r.top, c.height) << "cell " << i;
  }
}

// Gives each test a 400 by 300 window, so the expected numbers below can be worked out by hand
// from the page's lists.
class Framesets : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    Size(400, 300);
  }
  void Size(int width, int height) {
    MoveWindow(Top().GetSafeHwnd(), 0, 0, width, height, TRUE);
    PumpFor(20);
    RECT client;
    // MoveWindow sets the outer size, but the cells divide the client area. The two must be equal,
    // or every expected span would be off by the window's edges.
    GetClientRect(Top().GetSafeHwnd(), &client);
    ASSERT_EQ(client.right, width);
    ASSERT_EQ(client.bottom, height);
  }
  bool Show(const std::string& url) {
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
    // Waits for the whole tree, nested sets included, since cell sizes and window positions are
    // read as soon as this returns.
    return PumpUntil([&] { return Top().m_bFrameSet && Settled(Top()); });
  }
  // The window as drawn, kept as PNG when FRAMESET_DUMP names a folder.
  void Dump(const char* name) {
    // Painting is forced and pumped even when no folder is named, so a test that reads pixels
    // calls Dump first.
    UpdateWindow(Top().GetSafeHwnd());
    PumpFor(20);
    if (const char* dir = std::getenv("FRAMESET_DUMP")) {
      EXPECT_TRUE(pel::gdi::SaveWindowPng(Top().GetSafeHwnd(), std::string(dir) + "/" + name + ".png"));
    }
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(Top().GetSafeHwnd());
    // Drops the top byte so that the value compares equal to RGB(), which leaves that byte zero.
    const COLORREF v = GetPixel(dc, x, y) & 0x00FFFFFF;
    ReleaseDC(Top().GetSafeHwnd(), dc);
    return v;
  }
};

// Builds a one-level frameset whose frames all show a.html and are named f0, f1 and so on. The
// extra text goes straight after the closing quote of the list, so it has to begin with a space.
std::string Page(const char* list, const char* values, const char* extra, int frames) {
  std::string page = std::string("<html><frameset ") + list + "=\"" + values + "\"" + extra + ">";
  for (int i = 0; i < frames; ++i) page += "<frame src=\"a.html\" name=\"f" + std::to_string(i) + "\">";
  return page + "</frameset></html>";
}

// Each case is loaded at its first size and then only resized, so the second set of spans comes
// from laying out the same page again, not from a new load.
TEST_F(Framesets, CellSizesFollowTheListsAtEveryWindowSize) {
  NEED_NGINX();
  struct Case {
    const char* what;
    const char* list;
    const char* values;
    const char* extra;
    int frames;
    SIZE first;
    std::vector<Span> atFirst;
    SIZE second;
    std::vector<Span> atSecond;
  };
  // The gaps come off first, 5 pixels each unless border says otherwise; sizes are rounded down
  // and the last cell takes what is left. For "100,*,2*" with border 2 at 400: 400 - 4 - 100 =
  // 296, a third is 98, and the last gets 198. For "*,2*,100" at 300: 190 is shared as 63 and 126,
  // and the spare pixel makes the last row 101. For "20%,30%" with no border, 20/50 of 400 is 160.
  // In "100,50%" the last column fills up to 295 instead of stopping at half.
  const Case cases[] = {
      {"a pixel column and shares 1 to 2, the remainder to the last", "cols", "100,*,2*", " border=2", 3, {400, 300},
       {{0, 100}, {102, 98}, {202, 198}}, {600, 300}, {{0, 100}, {102, 165}, {269, 331}}},
      {"percent adding up to 100", "cols", "30%,70%", "", 2, {400, 300}, {{0, 118}, {123, 277}}, {600, 300},
       {{0, 178}, {183, 417}}},
      {"shares and a pixel row last", "rows", "*,2*,100", "", 3, {400, 300}, {{0, 63}, {68, 126}, {199, 101}},
       {400, 200}, {{0, 30}, {35, 60}, {100, 100}}},
      {"percent under 100 scaled up", "cols", "20%,30%", " border=0", 2, {400, 300}, {{0, 160}, {160, 240}},
       {600, 300}, {{0, 240}, {240, 360}}},
      {"percent over 100 scaled down", "cols", "100%,100%", "", 2, {400, 300}, {{0, 197}, {202, 198}}, {600, 300},
       {{0, 297}, {302, 298}}},
      {"pixels and percent taken as written", "cols", "100,50%", "", 2, {400, 300}, {{0, 100}, {105, 295}},
       {600, 300}, {{0, 100}, {105, 495}}},
      {"pixels alone stretched to the window", "cols", "100,100", "", 2, {400, 300}, {{0, 197}, {202, 198}},
       {600, 300}, {{0, 297}, {302, 298}}},
      {"pixels wider than the window shrunk", "cols", "300,300", "", 2, {400, 300}, {{0, 197}, {202, 198}},
       {200, 300}, {{0, 97}, {102, 98}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own address, so a page can't be mistaken for the one before it.
    const std::string name = "set" + std::to_string(n++) + ".html";
    ASSERT_TRUE(server.Serve({{name, Page(c.list, c.values, c.extra, c.frames)}, {"a.html", "<p>a"}}));
    Size(c.first.cx, c.first.cy);
    ASSERT_TRUE(Show(server.Url("/" + name)));
    EXPECT_EQ(Spans(Top().m_frameSet), c.atFirst);
    ExpectWindowsOnCells(Top());
    Size(c.second.cx, c.second.cy);
    EXPECT_EQ(Spans(Top().m_frameSet), c.atSecond);
    ExpectWindowsOnCells(Top());
  }
}

TEST_F(Framesets, NestedSetsAreLaidOutInTheirOwnFrameAndFollowItsSize) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"nested.html",
                             "<frameset rows=\"100,*\" border=4><frame src=\"a.html\" name=\"top\">"
                             "<frameset cols=\"25%,*\"><frame src=\"a.html\" name=\"left\"><frame src=\"b.html\">"
                             "</frameset></frameset>"},
                            {"a.html", "<body><p>a</body>"},
                            {"b.html", "<body bgcolor=\"#c0e0ff\"><p>b</body>"}}));
  ASSERT_TRUE(Show(server.Url("/nested.html")));
  std::vector<CHtmFrameWnd*> kids = Kids(Top());
  ASSERT_EQ(kids.size(), 2u);
  // The inner frameset tag gets a frame window of its own, which holds the second set of cells;
  // those are measured from that window, not from the top one.
  ASSERT_TRUE(kids[1]->m_bFrameSet);
  CHtmFrameSet& inner = kids[1]->m_frameSet;
  EXPECT_EQ(Spans(Top().m_frameSet), (std::vector<Span>{{0, 100}, {104, 196}}));
  EXPECT_EQ(inner.Cell(0)->border, 4) << "the nested set takes the enclosing border";
  // 25% of the 396 pixels left after the 4-pixel gap is 99, and the other column takes 297.
  EXPECT_EQ(Spans(inner), (std::vector<Span>{{0, 99}, {103, 297}}));
  ExpectWindowsOnCells(*kids[1]);
  Dump("nested-400");

  // The window pointers and the inner set fetched above are used again after this, so resizing
  // must lay out the existing frames and not rebuild them.
  Size(600, 200);
  EXPECT_EQ(Spans(Top().m_frameSet), (std::vector<Span>{{0, 100}, {104, 96}}));
  EXPECT_EQ(Spans(inner), (std::vector<Span>{{0, 149}, {153, 447}}));
  EXPECT_EQ(inner.Cell(1)->height, 96) << "across the split the cells take the frame's height";
  ExpectWindowsOnCells(Top());
  ExpectWindowsOnCells(*kids[1]);
  Dump("nested-600");
}

// ROWS and COLS come from the page: a list far longer than any frameset is counted only so far.
TEST_F(Framesets, LongListsAreBoundedBeforeAnythingIsMade) {
  // Two limits are checked: a list is cut to 100 entries when it is read, and no more than 30
  // frames are made from it.
  NEED_NGINX();
  std::string many;
  for (int i = 0; i < 200; ++i) many += i ? ",*" : "*";
  std::string huge;
  for (int i = 0; i < 200000; ++i) huge += "1,";
  ASSERT_TRUE(server.Serve({{"wide.html", Page("cols", many.c_str(), "", 200)},
                            {"tall.html", Page("rows", huge.c_str(), " cols=\"*\"", 3)},
                            {"a.html", "<p>a"}}));
  ASSERT_TRUE(Show(server.Url("/wide.html")));
  HtmFramesetRecord* record = Top().m_document.GetFrameset();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->cols, 100);
  EXPECT_EQ(record->sizes.size(), 100u);
  // Of the 200 frame tags, 30 become windows, and only those ask the server for a.html.
  EXPECT_EQ(Kids(Top()).size(), 30u);
  std::vector<Span> spans = Spans(Top().m_frameSet);
  ASSERT_EQ(spans.size(), 30u);
  for (const Span& s : spans) EXPECT_GE(s.second, 0);
  EXPECT_EQ(spans.back().first + spans.back().second, 400) << "the last frame reaches the edge";
  EXPECT_EQ(server.Requests("/a.html"), 30);

  ASSERT_TRUE(Show(server.Url("/tall.html")));
  record = Top().m_document.GetFrameset();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->rows, 100);
  EXPECT_EQ(Kids(Top()).size(), 30u);
  // The server's count runs on from the first page: 30 requests plus 3. The other 27 rows have
  // frames without a source, which load nothing.
  EXPECT_EQ(server.Requests("/a.html"), 33) << "three frames fill the first rows";
  spans = Spans(Top().m_frameSet);
  ASSERT_EQ(spans.size(), 30u);
  EXPECT_EQ(spans.back().first + spans.back().second, 300);
}

TEST_F(Framesets, ANoResizeFrameFixesTheBordersAtItsEdges) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"fixed.html",
                             "<frameset cols=\"*,*,*\"><frame src=\"a.html\" noresize><frame src=\"a.html\">"
                             "<frame src=\"a.html\"></frameset>"},
                            {"a.html", "<p>a"}}));
  ASSERT_TRUE(Show(server.Url("/fixed.html")));
  CHtmFrameSet& fs = Top().m_frameSet;
  const std::vector<Span> spans = Spans(fs);
  ASSERT_EQ(spans.size(), 3u);
  // With 5-pixel gaps the columns are 130 wide, at 0, 135 and 270. Adding 2 to a column's end hits
  // the middle of the gap after it: x 132 and x 267.
  const POINT first{spans[0].second + 2, 50}, second{spans[1].first + spans[1].second + 2, 50};
  EXPECT_EQ(fs.HitTestBorder(first), 0) << "beside the fixed frame";
  EXPECT_EQ(fs.HitTestBorder(second), 1);
  EXPECT_EQ(fs.Cell(1)->resizable, 0);
  // Dragging the movable border moves it; the fixed one stays.
  const int from = second.x;
  // SendMessage returns only after the window has handled the message, so the spans can be read
  // right after the button goes up.
  SendMessageA(Top().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 50));
  SendMessageA(Top().GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from + 30, 50));
  SendMessageA(Top().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(from + 30, 50));
  // The spans saved before the drag are a copy, so they still hold the old width: 130 becomes 160.
  EXPECT_EQ(Spans(fs)[1].second, spans[1].second + 30);
  SendMessageA(Top().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.x, 50));
  SendMessageA(Top().GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(first.x + 30, 50));
  SendMessageA(Top().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(first.x + 30, 50));
  EXPECT_EQ(Spans(fs)[0], spans[0]);
  ExpectWindowsOnCells(Top());
}

TEST_F(Framesets, BordersAndFrameSettingsReachTheFramesAndThePicture) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve(
      {{"borders.html",
        "<frameset cols=\"100,*\" border=6 bordercolor=\"#ff0000\"><frame src=\"a.html\" scrolling=no marginwidth=7 "
        "marginheight=0><frame name=\"-x\"></frameset>"},
       {"flat.html", "<frameset cols=\"100,*\" border=6 frameborder=no><frame src=\"a.html\"><frame src=\"a.html\">"
                     "</frameset>"},
       {"a.html", "<body bgcolor=\"#ffffc0\"><p>a</body>"}}));
  ASSERT_TRUE(Show(server.Url("/borders.html")));
  std::vector<CHtmFrameWnd*> kids = Kids(Top());
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->m_dwState, 2u) << "SCROLLING=no";
  EXPECT_EQ(kids[0]->m_nMarginWidth, 7);
  EXPECT_EQ(kids[0]->m_nMarginHeight, 1) << "a margin is at least 1";
  // A frame without a source keeps its cell, loads nothing, and a name starting with "-" is none.
  EXPECT_TRUE(kids[1]->m_document.m_strAddress.empty());
  EXPECT_EQ(Top().m_node.FindByName("-x"), nullptr);
  EXPECT_FALSE(control.ExistTargetWindow("-x")) << "no link can aim at it";
  // A name that matches no frame falls back to the frame that asked.
  EXPECT_EQ(HtmFindTargetFrame(kids[0], "-x"), kids[0]);
  CMarkRecordList* records = control.GetFrameRecords();
  // The frame without a source still has its own record, so the list has two entries.
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->GetCount(), 2);
  EXPECT_NE(static_cast<uint32_t>(records->GetAt(1)->m_nTail[0]) & 0x80000000u, 0u);
  EXPECT_EQ(records->GetAt(1)->m_pszText4, nullptr);
  Dump("borders");
  // The gap x 100..105: the colour asked for, the light line one pixel in, the dark line
  // before the black far edge.
  EXPECT_EQ(Pixel(100, 150), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(101, 150), GetSysColor(COLOR_BTNHIGHLIGHT) & 0x00FFFFFF);
  EXPECT_EQ(Pixel(102, 150), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(104, 150), GetSysColor(COLOR_BTNSHADOW) & 0x00FFFFFF);
  EXPECT_EQ(Pixel(105, 150), RGB(0, 0, 0));

  ASSERT_TRUE(Show(server.Url("/flat.html")));
  Dump("flat");
  // Turning the lines off doesn't give the space back: 400 - 6 - 100 leaves 294 for the second
  // column.
  EXPECT_EQ(Spans(Top().m_frameSet), (std::vector<Span>{{0, 100}, {106, 294}})) << "the gap stays";
  for (int x = 100; x < 106; ++x) EXPECT_EQ(Pixel(x, 150), RGB(255, 255, 255)) << "x " << x << ": no lines drawn";
  EXPECT_EQ(Top().m_frameSet.HitTestBorder(POINT{102, 150}), 0) << "a border not shown is not moved";
}

}  // namespace

namespace {

// One frame, page after page: a frameset, a plain page, then another frameset.
TEST_F(Framesets, AFrameShowsWhateverPageComesAfterAFrameset) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"one.html", Page("cols", "*,*", "", 2)},
                            {"two.html", Page("rows", "*,*,*", "", 3)},
                            {"plain.html", "<body><p>plain words</body>"},
                            {"a.html", "<p>a"}}));
  ASSERT_TRUE(Show(server.Url("/one.html")));
  ASSERT_TRUE(Load(server.Url("/plain.html")));
  // A plain page must clear the frameset state, or the window would go on being treated as a set
  // of frames.
  EXPECT_FALSE(Top().m_bFrameSet);
  EXPECT_NE(PageText().find("plain words"), std::string::npos);
  ASSERT_TRUE(Show(server.Url("/two.html")));
  const std::vector<CHtmFrameWnd*> kids = Kids(Top());
  // Exactly three children shows that the two from the first frameset are gone. Both pages use the
  // names f0 and f1, so a leftover window could otherwise be found in place of the new one.
  ASSERT_EQ(kids.size(), 3u);
  // Links aim at the new page's frames by their names, from any frame of the tree.
  EXPECT_EQ(HtmFindTargetFrame(kids[0], "f2"), kids[2]);
  EXPECT_EQ(HtmFindTargetFrame(kids[2], "f0"), kids[0]);
  EXPECT_TRUE(control.ExistTargetWindow("f1"));
}

}  // namespace
