// Cached pages into spool files: an index written by the access manager after a real crawl,
// broken and hostile index files, the failure rules for one entry and for more, and the
// deletion of the cache files of chosen URLs.
#include <gtest/gtest.h>

#include <set>

#include "cacheconv.h"
#include "prompts.h"
#include "support.h"
#include "user/dialogs.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

// Fixture for the conversion functions called directly, without panes. The index comes either from
// Index, written by hand, or from a real crawl into the registered cache folder. Prompts are
// recorded and answered with IDOK, and only the progress text of pane 1 is kept, each report
// replacing the one before.
class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    NoDialup();
    spool_ = dir_ / "spool";
    cache_ = dir_ / "cache";
    mkdir(spool_.c_str(), 0700);
    mkdir(cache_.c_str(), 0700);
    RegSaveCacheDir(cache_.c_str());
    SetPromptHook([this](const std::string& text, UINT) {
      prompts_.push_back(text);
      return IDOK;
    });
    out_.status = [this](int pane, const std::string& text) {
      if (pane == 1) progress_ = text;
    };
  }
  void TearDown() override { SetPromptHook(nullptr); }
  // Puts the header before the given lines; each line must bring its own CR LF. It overwrites an
  // earlier index, so a test can call it again for a new case.
  void Index(const std::string& lines) {
    pel::testing::WriteFile(cache_ + "/CchMgr20.dat", "Lookwell3.0 Cache Management Data/1\r\n" + lines);
  }
  // Uses a new saver and progress object for each call, so no count carries over from an earlier
  // conversion. Returns 1 for done and 0 for a failure that was reported.
  int ConvertAll() {
    CCachePageSaver saver;
    saver.InitPageSaver(spool_, nullptr, 2, false, false);
    CConvertProgress progress;
    return ConvertAllCache(saver, spool_, progress, out_);
  }
  // Lists the files below the spool as paths relative to it, subfolders included; a set, because
  // find promises no order.
  std::set<std::string> SpoolFiles() {
    std::set<std::string> out;
    auto run = pel::testing::RunCaptured({"/usr/bin/find", spool_, "-type", "f", "-printf", "%P\\n"}, dir_.path());
    // Each path ends with a line feed, so the step past the last one reaches the end of the output
    // and stops the loop.
    for (size_t at = 0, end; at < run.out.size(); at = end + 1) {
      end = run.out.find('\n', at);
      out.insert(run.out.substr(at, end - at));
    }
    return out;
  }
  pel::testing::ScratchDir dir_;
  std::string spool_, cache_, progress_;
  std::vector<std::string> prompts_;
  ConvertOutput out_;
  HttpServer server_;
};

// Expected when the index as a whole cannot be used.
const char kBroken[] = "キャッシュがないか、キャッシュファイルが壊れています。";
// Expected when the index is readable but its only entry cannot be converted.
const char kOneFailed[] = "キャッシュがないか、ファイルの保存先が設定されていません。";

}  // namespace

TEST_F(Convert, TheWholeCacheOfARealCrawl) {
  const std::string site = dir_ / "site";
  mkdir(site.c_str(), 0700);
  pel::testing::WriteFile(site + "/index.html", "<html><a href=\"a.html\">A</a><img src=\"p.gif\"></html>");
  pel::testing::WriteFile(site + "/a.html", "<html>A page</html>");
  pel::testing::WriteFile(site + "/p.gif", std::string("GIF89a\x01\0\x01\0", 10));
  const int port = server_.Start(site, dir_ / "server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("crawl-probe"), "--layer", "2", "--tagtype", "3",
                                        "--spool", dir_ / "unused", url},
                                       dir_.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  std::vector<std::string> urls, names;
  // On success urls and names run parallel: names[i] is the cache file of urls[i], which the
  // deletion check below relies on.
  ASSERT_EQ(ReadCacheIndex(&urls, &names), 1);
  // The pages the manager kept (the start page may go uncached): one spool file each.
  ASSERT_GE(urls.size(), 2u) << pel::testing::ReadFile(cache_ + "/CchMgr20.dat");
  std::set<std::string> expected;
  for (const std::string& u : urls) expected.insert(u == url ? "index$.html" : u.substr(url.size()));
  // The later steps convert and delete a.html, so it has to be among the cached pages.
  ASSERT_TRUE(expected.count("a.html") && expected.count("p.gif"));
  EXPECT_EQ(ConvertAll(), 1);
  EXPECT_TRUE(prompts_.empty());
  char last[80];
  std::snprintf(last, sizeof last, "ﾌｧｲﾙ化終了数 = %4d／URL 数 = %4d", static_cast<int>(urls.size()),
                static_cast<int>(urls.size()));
  EXPECT_EQ(progress_, last);
  EXPECT_EQ(SpoolFiles(), expected);
  EXPECT_EQ(pel::testing::ReadFile(spool_ + "/a.html"), "<html>A page</html>");

  // The chosen URLs through the manager's own look-up; an unknown URL is passed over.
  ASSERT_TRUE(InitCacheData());
  // Removes the copy made by ConvertAll; otherwise the read below would succeed even if the second
  // conversion wrote nothing.
  DeleteFileA((spool_ + "/a.html").c_str());
  CCachePageSaver saver;
  saver.InitPageSaver(spool_, nullptr, 2, false, false);
  CConvertProgress progress;
  EXPECT_EQ(ConvertSelectedUrls(saver, spool_, {url + "a.html", url + "never.html"}, progress, out_), 1);
  // One of two requested URLs was found. The unknown one lowers the first count but not the
  // result, which is still 1.
  EXPECT_EQ(progress_, "ﾌｧｲﾙ化終了数 =    1／ｷｬｯｼｭﾌｧｲﾙ数 =    2");
  EXPECT_EQ(pel::testing::ReadFile(spool_ + "/a.html"), "<html>A page</html>");
  // Their cache files deleted; the index stays as it was.
  const std::string index = pel::testing::ReadFile(cache_ + "/CchMgr20.dat");
  // Confirms that every cache file is there beforehand, so that a missing one afterwards is due to
  // the deletion.
  for (size_t i = 0; i < urls.size(); ++i) ASSERT_TRUE(Exists(cache_ + "/" + names[i]));
  EXPECT_EQ(DeleteSelectedCache({url + "a.html", url + "never.html"}, out_), 1);
  EXPECT_EQ(progress_, "削除終了数 =    1／削除要求数 =    2");
  // Existence is expected for each name except the one belonging to a.html, so a deletion that
  // took too much fails as well.
  for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(Exists(cache_ + "/" + names[i]), urls[i] != url + "a.html") << urls[i];
  EXPECT_EQ(pel::testing::ReadFile(cache_ + "/CchMgr20.dat"), index);
  TerminateCacheData();
}

TEST_F(Convert, MissingBrokenAndEmptyIndexes) {
  EXPECT_EQ(ConvertAll(), 0);  // no index at all
  Index("");
  pel::testing::WriteFile(cache_ + "/CchMgr20.dat", "http://h/a.html\tQCH00001.htm\t1\t24-01-01 00:00:00\t\t0\t\r\n");
  EXPECT_EQ(ConvertAll(), 0);  // an entry where the header should stand
  pel::testing::WriteFile(cache_ + "/CchMgr20.dat", "");
  EXPECT_EQ(ConvertAll(), 0);
  // One prompt for each of the three failed calls: a missing, a headerless and an empty index are
  // told in the same words.
  EXPECT_EQ(prompts_, (std::vector<std::string>{kBroken, kBroken, kBroken}));
  // A header alone: nothing to do, done.
  prompts_.clear();
  Index("");
  // An index without entries counts as success, unlike an empty file, which lacks the header.
  EXPECT_EQ(ConvertAll(), 1);
  EXPECT_TRUE(prompts_.empty());
  // No spool folder: said before anything is read.
  CCachePageSaver saver;
  // The saver is passed without InitPageSaver, as the call is expected to end before any page is
  // saved.
  CConvertProgress progress;
  EXPECT_EQ(ConvertAllCache(saver, "", progress, out_), 0);
  EXPECT_EQ(prompts_, (std::vector<std::string>{"ファイルの保存先が設定されていません。"}));
}

// QCH00009.htm is never written, so its entry must fail. Alone it gives 0 and a prompt; beside an
// entry that works it gives 1 and no prompt.
TEST_F(Convert, OneFailingEntryIsReportedOnlyAlone) {
  Index("http://h/gone.html\tQCH00009.htm\t5\t24-01-01 00:00:00\t\t0\t\r\n");
  EXPECT_EQ(ConvertAll(), 0);
  EXPECT_EQ(prompts_, (std::vector<std::string>{kOneFailed}));
  prompts_.clear();
  pel::testing::WriteFile(cache_ + "/QCH00001.htm", "kept");
  Index("http://h/gone.html\tQCH00009.htm\t5\t24-01-01 00:00:00\t\t0\t\r\n"
        "http://h/here.txt\tQCH00001.htm\t4\t24-01-01 00:00:00\t\t0\t\r\n");
  EXPECT_EQ(ConvertAll(), 1);
  EXPECT_TRUE(prompts_.empty());
  // The first count is of entries gone through, not files written: it reaches 2 although only
  // here.txt was saved.
  EXPECT_EQ(progress_, "ﾌｧｲﾙ化終了数 =    2／URL 数 =    2");
  EXPECT_EQ(SpoolFiles(), (std::set<std::string>{"here.txt"}));
}

TEST_F(Convert, IndexNamesOutsideTheCacheAreNeverTaken) {
  // A file beside the cache folder, which is where ../x leads from inside it. It is the target the
  // index names below try to reach.
  pel::testing::WriteFile(dir_ / "x", "secret");
  pel::testing::WriteFile(cache_ + "/sub", "x");
  Index("http://h/x.txt\t../x\t5\t24-01-01 00:00:00\t\t0\t\r\n"
        "http://h/y.txt\tQCH/../../x\t5\t24-01-01 00:00:00\t\t0\t\r\n"
        "http://h/z.txt\t" + dir_.path() + "/x\t5\t24-01-01 00:00:00\t\t0\t\r\n"
        "http://h/w.txt\tQCH..\\x\t5\t24-01-01 00:00:00\t\t0\t\r\n");
  std::vector<std::string> urls, names;
  // Refused names do not spoil the index: the read still returns 1 and just leaves those entries
  // out.
  EXPECT_EQ(ReadCacheIndex(&urls, &names), 1);
  EXPECT_TRUE(names.empty());
  // With every entry left out, the conversion has nothing to do and ends as it does for a header
  // alone.
  EXPECT_EQ(ConvertAll(), 1);
  EXPECT_TRUE(SpoolFiles().empty());
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "x"), "secret");
  // Deletion asks the manager, which knows no such names: nothing goes.
  EXPECT_EQ(DeleteSelectedCache({"http://h/x.txt", "http://h/y.txt"}, out_), 1);
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "x"), "secret");
  TerminateCacheData();
}

TEST(CacheNames, OnlyThePlainForm) {
  // The prefix QCH is taken in either case, followed by letters, digits, underscore, hyphen or
  // single dots.
  for (const char* good : {"QCH00001.htm", "qch1A2B3.gif", "QCH_x-1.TXT"}) EXPECT_TRUE(IsPlainCacheName(good)) << good;
  // Refused are a bare prefix, anything before the prefix, both kinds of slash, two dots in a row,
  // blanks and tabs.
  for (const char* bad : {"", "QCH", "../QCH1", "QCH1/../../x", "QCH1\\x", "QCH..x", "xQCH1", "QCH1 x",
                          "QCH00001.htm\t"})
    EXPECT_FALSE(IsPlainCacheName(bad)) << bad;
  // The length is bounded as well: 3 + 62 = 65 characters is too long, even though each character
  // is allowed.
  EXPECT_FALSE(IsPlainCacheName("QCH" + std::string(62, '1')));
}
