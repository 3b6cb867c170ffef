// The view's cache commands over real panes and the access manager's cache: the questions, the
// texts for an empty selection, conversion of all or of the selected rows, and deletion.
#include <gtest/gtest.h>

#include "accessdesk/accessdesk.h"
#include "cachecommands.h"
#include "prompts.h"
#include "settings.h"
#include "support.h"
#include "user/commctrl.h"
#include "user/dialogs.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

// Fixture with a two-page cache, an empty spool folder and the real panes. The message boxes are
// replaced by a hook, so a RunCacheCommand call is judged by three things: the texts gathered in
// prompts, the last status texts in pane, and the files left in spool and cache.
struct Commands : ::testing::Test {
  HWND view = nullptr, box = nullptr;
  CCollectorPanes panes;
  pel::testing::ScratchDir dir;
  std::string spool, cache, pane[2];
  std::vector<std::string> prompts;
  // The hook's reply to every prompt, closing notices included; set it before the command runs.
  int answer = IDYES;
  CacheCommandContext context;

  void SetUp() override {
    NoDialup();
    InitCommonControls();
    view = TopWindow("CommandsView", 600, 400);
    box = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | CBS_DROPDOWN, 0, 0, 300, 200, view, nullptr, nullptr, nullptr);
    ASSERT_TRUE(panes.Create(view, box));
    panes.Received().saveCacheIndex = [] {};
    spool = dir / "spool";
    cache = dir / "cache";
    mkdir(spool.c_str(), 0700);
    mkdir(cache.c_str(), 0700);
    // The folder is registered and its index written before InitCacheData runs below, since that
    // call loads the entries.
    RegSaveCacheDir(cache.c_str());
    RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "SpoolDir", spool.c_str());
    RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "WriteMode", 2);
    // Two cached pages the manager finds in its index when it opens the cache.
    pel::testing::WriteFile(cache + "/QCH00001.htm", "<html>one</html>");
    pel::testing::WriteFile(cache + "/QCH00002.htm", "<html>two</html>");
    // A header line, then one tab-separated line per entry, starting with URL, cache file name and
    // length. The length 16 is that of each page: 6 for the opening tag, 3 for the word, 7 for the
    // closing tag.
    pel::testing::WriteFile(cache + "/CchMgr20.dat",
                            "Lookwell3.0 Cache Management Data/1\r\n"
                            "http://h/one.html\tQCH00001.htm\t16\t26-01-02 03:04:05\t\t0\t\r\n"
                            "http://h/two.html\tQCH00002.htm\t16\t26-01-02 03:04:05\t\t0\t\r\n");
    ASSERT_TRUE(InitCacheData());
    SetPromptHook([this](const std::string& text, UINT) {
      prompts.push_back(text);
      return answer;
    });
    context.owner = view;
    context.view = view;
    context.panes = &panes;
    // Keeps the latest text of panes 0 and 1; pane has two elements, so a higher number is
    // dropped.
    context.status = [this](int p, const std::string& t) {
      if (p < 2) pane[p] = t;
    };
  }
  // The hook captures this fixture and must be gone before it is destroyed. The cache data is
  // closed while the scratch folder, a member, still exists.
  void TearDown() override {
    SetPromptHook(nullptr);
    TerminateCacheData();
    DestroyWindow(view);
  }
  // Adds a row to the received list. The URL must equal one in the index for the cache commands to
  // find its page.
  void Row(const std::string& url) {
    CrawlResultRecord r;
    r.type = 1026;
    r.text = url;
    r.url = url;
    r.contentType = "text/html";
    r.bytes = 16;
    panes.Received().AppendNotice(r);
  }
  // Takes a zero-based row. The mask limits the change to the selected bit, leaving the row's
  // other state bits alone.
  void Select(int row) {
    LVITEMA it{};
    it.state = it.stateMask = LVIS_SELECTED;
    SendMessageA(panes.Received().Window(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&it));
  }
};

}  // namespace

// The list has no rows here. The reply is IDYES, so a question asked too early would show up as a
// second prompt and break the one-element comparison.
TEST_F(Commands, NothingSelectedIsToldBeforeAnyQuestion) {
  struct {
    CacheJob job;
    const char* status;
    const char* box;
  } const cases[] = {
      {CacheJob::ListRows, "ｷｬｯｼｭした URL が選択されていません。", "ファイルに保存する URL が選択されていません。"},
      {CacheJob::TreeItem, "ｷｬｯｼｭした URL が選択されていません。", "ファイルに保存する URL が選択されていません。"},
      {CacheJob::DeleteRows, "URL が選択されていません。", "キャッシュ削除する URL が選択されていません。"},
  };
  for (const auto& c : cases) {
    prompts.clear();
    RunCacheCommand(context, c.job);
    EXPECT_EQ(pane[0], c.status);
    EXPECT_EQ(prompts, (std::vector<std::string>{c.box}));
  }
}

TEST_F(Commands, AllOfTheCacheAfterYesOnly) {
  answer = IDNO;
  RunCacheCommand(context, CacheJob::All);
  EXPECT_EQ(prompts, (std::vector<std::string>{"すべてのキャッシュをファイルに保存します。よろしいですか？"}));
  // The refusal is checked on disk too, before the second run creates this same file.
  EXPECT_FALSE(Exists(spool + "/one.html"));
  prompts.clear();
  answer = IDYES;
  RunCacheCommand(context, CacheJob::All);
  EXPECT_EQ(prompts, (std::vector<std::string>{"すべてのキャッシュをファイルに保存します。よろしいですか？",
                                               "ファイル化が終了しました。"}));
  EXPECT_EQ(pane[0], "ﾌｧｲﾙ化が終了しました");
  // The counts are padded to four places, so 2 appears after four blanks, one of them belonging to
  // the text.
  EXPECT_EQ(pane[1], "ﾌｧｲﾙ化終了数 =    2／URL 数 =    2");
  EXPECT_EQ(pel::testing::ReadFile(spool + "/one.html"), "<html>one</html>");
  EXPECT_EQ(pel::testing::ReadFile(spool + "/two.html"), "<html>two</html>");
}

TEST_F(Commands, SelectedRowsConvertedAndTheirCacheDeleted) {
  Row("http://h/one.html");
  Row("http://h/two.html");
  // The second row, two.html; one.html stays unselected and serves as the control for both
  // commands.
  Select(1);
  RunCacheCommand(context, CacheJob::ListRows);
  EXPECT_EQ(prompts, (std::vector<std::string>{"選択された URL のキャッシュをファイルに保存します。よろしいですか？",
                                               "ファイル化が終了しました。"}));
  EXPECT_TRUE(Exists(spool + "/two.html"));
  EXPECT_FALSE(Exists(spool + "/one.html"));
  prompts.clear();
  // Works on the selection made above: the conversion must leave it standing.
  RunCacheCommand(context, CacheJob::DeleteRows);
  EXPECT_EQ(prompts, (std::vector<std::string>{"選択された URL のキャッシュを削除します。よろしいですか？",
                                               "キャッシュ削除が終了しました。"}));
  EXPECT_EQ(pane[0], "ｷｬｯｼｭ削除が終了しました");
  EXPECT_FALSE(Exists(cache + "/QCH00002.htm"));
  EXPECT_TRUE(Exists(cache + "/QCH00001.htm"));
  // Its cache file gone: a second conversion of the row fails and, one URL given, says so.
  prompts.clear();
  RunCacheCommand(context, CacheJob::ListRows);
  EXPECT_EQ(prompts, (std::vector<std::string>{"選択された URL のキャッシュをファイルに保存します。よろしいですか？",
                                               "キャッシュがないか、ファイルの保存先が設定されていません。"}));
  // The pane still held the deletion's closing text, so the failing command has to clear it.
  EXPECT_EQ(pane[0], "");
  EXPECT_EQ(pane[1], "");
}
