// The received list: rows from notices and results, size and date texts, the cache index saved
// every 50 rows, sorting by number or text (never during a crawl), and texts cut to their cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "receivedlist.h"
#include "support.h"
#include "user/user.h"
#include "view.h"

using namespace deepskiff;

namespace {

// Checks the received list from its text helpers up to a whole crawl against a local HTTP server.
// Most tests feed hand-made records to CReceivedList and read the cells back from a real list
// view. The crawl test lets the view's result callback fill the list and the received tree while
// messages are pumped. Timer messages reach the view under test through this global pointer, which
// is set only while that view exists.
CVornKeelView* g_view = nullptr;
// While g_view is null, before the view is made and after it is done, timer messages fall through
// to the default handling.
LRESULT CALLBACK TimerWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && g_view) {
    g_view->OnTimer(wParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct ReceivedList : ::testing::Test {
  HWND top = nullptr, list = nullptr;
  CReceivedList rows;
  std::vector<int> saves;
  void SetUp() override {
    InitCommonControls();
    top = deepskiff_test::TopWindow("ReceivedTop", 600, 300);
    list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 0, 0,
                           600, 300, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && list);
    // Notes how many rows the list holds at the moment of each save, which shows when the save
    // happens relative to the row being added.
    rows.saveCacheIndex = [this] { saves.push_back(rows.Count()); };
    rows.Attach(list);
  }
  void TearDown() override { DestroyWindow(top); }
  // Adds the row to the selection and leaves other selected rows as they are, so several calls
  // build up a multiple selection.
  void Select(int row) {
    LVITEMA it{};
    it.state = it.stateMask = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&it));
  }
  // The type, kind, texts and sizes vary between tests; the content type and the date, 365 days
  // after the epoch, are fixed.
  static CrawlResultRecord Record(int type, int kind, const std::string& title, const std::string& url, int64_t bytes,
                                  int64_t size = 0) {
    CrawlResultRecord r;
    r.type = type;
    r.kind = kind;
    r.text = title;
    r.url = url;
    r.contentType = "text/html";
    r.bytes = bytes;
    r.size = size;
    r.date = 86400 * 365;
    return r;
  }
};

TEST(ReceivedTexts, SizesAndDates) {
  // The second argument chooses whether zero gives an empty text or "0".
  EXPECT_EQ(ThousandsText(0, true), "");
  EXPECT_EQ(ThousandsText(0, false), "0");
  EXPECT_EQ(ThousandsText(999, true), "999");
  EXPECT_EQ(ThousandsText(1000, true), "1,000");
  EXPECT_EQ(ThousandsText(1234567, true), "1,234,567");
  // The smallest 64-bit value has no positive counterpart in its own type, so simply negating it
  // would overflow.
  EXPECT_EQ(ThousandsText(INT64_MIN, true), "-9,223,372,036,854,775,808");
  // Only a result still arriving shows the total beside the bytes so far; the cached one below has
  // a size of 20 and shows just its 10 bytes.
  EXPECT_EQ(ResultSizeText(kArriving, 1234567, 2000000), "1,234,567 / 2,000,000");
  EXPECT_EQ(ResultSizeText(kFromNetwork, 10, 0), "10");
  EXPECT_EQ(ResultSizeText(kFromCache, 10, 20), "10");
  // The key is the number before the slash, read without its commas.
  EXPECT_EQ(SizeSortKey("1,234,567 / 2,000,000"), 1234567);
  EXPECT_EQ(SizeSortKey(""), 0);
  // Eighteen nines still fit in 64 bits and a nineteenth would not, so reading stops there.
  EXPECT_EQ(SizeSortKey(std::string(40, '9')), 999999999999999999);  // stops before it overflows
  // The date text is in local time, so the zone is fixed and tzset makes the C library take it up.
  setenv("TZ", "UTC", 1);
  tzset();
  // 86400 * 365 is the start of 1971, and 3661 seconds are 1 hour, 1 minute and 1 second.
  EXPECT_EQ(ResultDateText(86400 * 365 + 3661), "71/01/01  01:01:01");
}

TEST_F(ReceivedList, RowsFromNoticesAndResultsWithTheCacheIndexSavedEvery50) {
  for (int i = 0; i < 120; ++i) rows.AppendNotice(Record(1026, kFromCache, "t", "http://h/" + std::to_string(i), i));
  // The save comes before the row is added, whenever the count is a multiple of 50: at 0, 50 and
  // 100 for 120 rows.
  EXPECT_EQ(saves, (std::vector<int>{0, 50, 100}));
  // Row 0 was given 0 bytes, which this column shows as an empty text.
  EXPECT_EQ(rows.Text(0, 3), "");
  EXPECT_EQ(rows.Text(10, 3), "10");
  EXPECT_EQ(rows.Kind(10), kFromCache);
  rows.Clear();
  saves.clear();

  // A result without a row makes one; the next result of that request updates title, image and
  // size only.
  auto req = std::make_shared<CrawlRequest>();
  CrawlResultRecord first = Record(1030, kArriving, "loading", "http://h/big", 1234567, 2000000);
  first.request = req;
  // The new row's index is returned and also kept in the request's rowState, by which the next
  // result finds its row.
  EXPECT_EQ(rows.AddResult(first), 0);
  EXPECT_EQ(req->rowState, 0);
  // Clear brought the count back to 0, so the first row saves again.
  EXPECT_EQ(saves, (std::vector<int>{0}));
  EXPECT_EQ(rows.Text(0, 3), "1,234,567 / 2,000,000");
  // The URL and content type differ from the first record's on purpose: the checks below want the
  // old ones kept.
  CrawlResultRecord done = Record(1030, kFromNetwork, "Big page", "http://other/", 2000000);
  done.contentType = "image/gif";
  done.request = req;
  EXPECT_EQ(rows.AddResult(done), 0);
  EXPECT_EQ(rows.Count(), 1);
  EXPECT_EQ(rows.Text(0, 0), "Big page");
  EXPECT_EQ(rows.Kind(0), kFromNetwork);
  EXPECT_EQ(rows.Text(0, 1), "http://h/big");
  EXPECT_EQ(rows.Text(0, 2), "text/html");
  EXPECT_EQ(rows.Text(0, 3), "2,000,000");
  // Texts are kept to 255 bytes.
  rows.AppendNotice(Record(1026, 0, std::string(300, 'T'), "http://h/" + std::string(300, 'u'), 0));
  EXPECT_EQ(rows.Text(1, 0).size(), 255u);
  EXPECT_EQ(rows.Text(1, 1).size(), 255u);
}

TEST_F(ReceivedList, ACrawlFillsTheListAndRefusesSortingWhileItRuns) {
  deepskiff_test::NoDialup();
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "LocalProxyPort", 0);
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "Layer", 2);
  pel::testing::ScratchDir dir("received");
  pel::testing::WriteFile(dir / "index.html", "<title>Top page</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>");
  // The title markup is 16 bytes, so this page has 10,256 bytes and b.html exactly 9,999. As text
  // "9,999" would sort above "10,256", so the pair shows that the sort goes by number.
  pel::testing::WriteFile(dir / "a.html", "<title>A</title>" + std::string(10240, 'a'));
  pel::testing::WriteFile(dir / "b.html", "<title>B</title>" + std::string(9999 - 16, 'b'));
  deepskiff_test::HttpServer server;
  const int port = server.Start(dir.path(), dir / "server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  CReceivedTree received;
  HWND treeWindow = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 100, 100, top, nullptr, nullptr, nullptr);
  received.Attach(treeWindow);
  WNDCLASSA wc{};
  wc.lpfnWndProc = TimerWindow;
  wc.lpszClassName = "ReceivedTimer";
  RegisterClassA(&wc);
  // Never shown; it is there to receive the view's timer messages.
  HWND window = CreateWindowExA(0, "ReceivedTimer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  {
    // The block ends the view's life before its window is destroyed and the cache data is
    // terminated.
    CVornKeelView view;
    g_view = &view;
    view.SetWindow(window);
    bool ended = false, refused = false;
    view.finishNotice = [&](bool) { ended = true; };
    // The tree is synced before the row is added, and then a sort is tried until one has been
    // refused, which is expected while the crawl runs.
    view.result = [&](const CrawlResultRecord& r) {
      received.Sync(view.Engine());
      if (r.type == 1026) rows.AppendNotice(r);
      else rows.AddResult(r);
      if (!refused) refused = !rows.Sort(3, view.Crawling());
    };
    view.InitialUpdate("deepskiff");
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    view.StartCrawl({base});
    // The limit of 300 rounds turns a crawl that never ends into a failed assertion instead of a
    // hang.
    for (int i = 0; i < 300 && !ended; ++i) view.PumpMessagesFor(0);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(refused);
    // The last sync needs the engine, so it is done inside the block; the tree window is read
    // after the view has gone.
    received.Sync(view.Engine());
    g_view = nullptr;
  }
  DestroyWindow(window);
  TerminateCacheData();
  ASSERT_EQ(rows.Count(), 3);
  std::vector<std::string> urls;
  for (int i = 0; i < 3; ++i) urls.push_back(rows.Text(i, 1));
  // The order in which the pages arrive isn't assumed, so the URLs are sorted before comparing.
  std::sort(urls.begin(), urls.end());
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(urls, (std::vector<std::string>{base, base + "a.html", base + "b.html"}));
  ASSERT_TRUE(rows.Sort(3, false));
  EXPECT_EQ(rows.Text(0, 3).rfind("10,256", 0), 0u) << rows.Text(0, 3);
  EXPECT_EQ(rows.Text(1, 3).rfind("9,999", 0), 0u) << rows.Text(1, 3);
  EXPECT_EQ(rows.Text(0, 0), "A");
  EXPECT_EQ(rows.Kind(0), kFromNetwork);

  // The received tree: the linked pages under the page that links them, text images.
  auto next = [&](UINT how, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(treeWindow, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  // Joins an item's text and image number, as in "a.html:3", so one comparison covers both.
  auto text = [&](HTREEITEM item) {
    char buf[256] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_IMAGE;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(treeWindow, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return std::string(buf) + ":" + std::to_string(it.iImage);
  };
  HTREEITEM top = next(TVGN_ROOT, nullptr);
  ASSERT_TRUE(top);
  EXPECT_EQ(text(top), base + ":3");
  // The start page is the only root; the other two pages must be its children.
  EXPECT_FALSE(next(TVGN_NEXT, top));
  std::vector<std::string> children;
  for (HTREEITEM c = next(TVGN_CHILD, top); c; c = next(TVGN_NEXT, c)) children.push_back(text(c));
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{base + "a.html:3", base + "b.html:3"}));
}

TEST_F(ReceivedList, SortsByNumberOrTextAndNeverDuringACrawl) {
  rows.AppendNotice(Record(1026, 0, "b", "http://b/", 9999));
  rows.AppendNotice(Record(1026, 3, "\x93\xfa", "http://a/", 10240));  // a double-byte title
  rows.AppendNotice(Record(1026, 2, "a", "http://c/", 0));
  // A refused sort returns false and leaves the rows as they were.
  EXPECT_FALSE(rows.Sort(3, true));
  EXPECT_EQ(rows.Text(0, 3), "9,999");
  ASSERT_TRUE(rows.Sort(3, false));
  // Sizes sort largest first and by value, so 10,240 stands above 9,999, and the kind moves with
  // its row.
  EXPECT_EQ(rows.Text(0, 3), "10,240");
  EXPECT_EQ(rows.Kind(0), 3);
  EXPECT_EQ(rows.Text(1, 3), "9,999");
  ASSERT_TRUE(rows.Sort(0, false));
  EXPECT_EQ(rows.Text(0, 0), "a");
  // Titles sort upwards with bytes taken as unsigned: 0x93 comes after the letters, where a signed
  // comparison would put it first.
  EXPECT_EQ(rows.Text(2, 0), "\x93\xfa");
  EXPECT_EQ(rows.Kind(0), 2);
  ASSERT_TRUE(rows.Sort(1, false));
  EXPECT_EQ(rows.Text(0, 1), "http://a/");

  Select(0);
  Select(2);
  // After the URL sort, rows 0 and 2 are a and c. CR LF stands between the copied URLs and not
  // after the last.
  EXPECT_EQ(rows.CopyText(), "http://a/\r\nhttp://c/");
}

TEST_F(ReceivedList, TextsCutToTheirCellsEndInDots) {
  HDC dc = GetDC(list);
  // Measures with the same DC that FitCellText is given, so both use the same font.
  auto width = [&](const std::string& s) {
    SIZE z{};
    GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &z);
    return static_cast<int>(z.cx);
  };
  const std::string title = "A title far too wide for its column";
  // The cell holds "A title f..." exactly (with its 4 pixels).
  const int cell = width("A title f...") + 4;
  // Makes sure that one more letter really doesn't fit; otherwise the expected cut would be wrong
  // for this font.
  ASSERT_GT(width("A title fa..."), cell - 4);
  EXPECT_EQ(FitCellText(dc, title, cell), "A title f...");
  EXPECT_EQ(FitCellText(dc, title, width(title) + 4), title);
  // Too narrow for "..." alone: the whole text, for the cell to clip.
  EXPECT_EQ(FitCellText(dc, title, width("...") + 3), title);
  // Never half a double-byte character before the dots.
  const std::string kanji = "\x93\xfa\x96\x7b\x8c\xea\x93\xfa\x96\x7b\x8c\xea";
  // Leaves room for two characters, the dots and half of a third character, where a cut by bytes
  // could keep a lone lead byte.
  const std::string cut = FitCellText(dc, kanji, width("\x93\xfa\x96\x7b...") + 4 + width("\x8c\xea") / 2);
  EXPECT_EQ(cut, "\x93\xfa\x96\x7b...");
  // The width is no limit here, so only the cap of 255 bytes shortens the text.
  EXPECT_EQ(FitCellText(dc, std::string(300, 'w'), 100000).size(), 255u);
  ReleaseDC(list, dc);
}

}  // namespace
