// The crawl engine on a real server: crawl-probe over a three-level site served by python3's
// HTTP server, compared with wget; and a site whose links try to leave the spool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "support.h"
#include "win32/codepage.h"
#include "urltools.h"

using namespace deepskiff_test;

namespace {

std::set<std::string> FilesBelow(const std::string& top, const std::string& scratch) {
  std::set<std::string> out;
  auto run = pel::testing::RunCaptured({"/usr/bin/find", top, "-type", "f", "-printf", "%P\\n"}, scratch);
  size_t start = 0;
  while (start < run.out.size()) {
    size_t end = run.out.find('\n', start);
    std::string f = run.out.substr(start, end - start);
    if (!f.empty() && f.find("robots.txt") == std::string::npos) out.insert(f);
    start = end + 1;
  }
  return out;
}

class Crawl : public ::testing::Test {
 protected:
  void SetUp() override {
    NoDialup();
    base_ = dir_.path();
    site_ = base_ + "/site";
    for (const char* d : {"/site", "/site/sub", "/site/sub/deep", "/out", "/wget"}) mkdir((base_ + d).c_str(), 0700);
  }
  void Page(const std::string& path, const std::string& text) { pel::testing::WriteFile(site_ + "/" + path, text); }
  pel::testing::ProgramRun Probe(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {pel::testing::BinPath("crawl-probe")};
    argv.insert(argv.end(), args.begin(), args.end());
    return pel::testing::RunCaptured(argv, base_);
  }
  pel::testing::ScratchDir dir_;
  std::string base_, site_;
  HttpServer server_;
};

}  // namespace

TEST_F(Crawl, TwoLevelsMatchWgetAndMarkEveryPage) {
  Page("index.html", "<html><title>Top</title><a href=\"a.html\">A</a> <A HREF='sub/b.html'>B</A>"
                     "<img src=\"logo.gif\"><a href=\"a.html#part\">again</a><a href=\"http://127.0.0.2:9/x.html\">x</a></html>");
  Page("a.html", "<html><title>A</title><img src=a.gif><a href=\"sub/deep/c.html\">C</a><a href=index.html>top</a></html>");
  Page("sub/b.html", "<html><title>B</title><img src=\"../b.gif\"><a href=\"deep/c.html\">C</a></html>");
  Page("sub/deep/c.html", "<html><title>C</title><img src=\"c.gif\"></html>");
  for (const char* gif : {"logo.gif", "a.gif", "b.gif", "sub/deep/c.gif"}) Page(gif, std::string("GIF89a\x01\0\x01\0", 10));
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  const std::string host = "127.0.0.1_" + std::to_string(port), url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto run = Probe({"--layer", "2", "--tagtype", "3", "--convcache", "--makedir", "--spool", base_ + "/out", url});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("network 6 cache 0 failed 0"), std::string::npos) << run.out;

  // Each URL fetched once; no level-3 page.
  auto requested = server_.Requested();
  std::set<std::string> once(requested.begin(), requested.end());
  EXPECT_EQ(once.size(), requested.size()) << run.out;
  std::set<std::string> saved = FilesBelow(base_ + "/out/" + host, base_);
  EXPECT_EQ(saved, (std::set<std::string>{"index$.html", "a.html", "logo.gif", "a.gif", "sub/b.html", "b.gif"}));
  for (const char* page : {"index$.html", "a.html", "sub/b.html"}) {
    std::string text = pel::testing::ReadFile(base_ + "/out/" + host + "/" + page);
    std::string path = std::string(page) == "index$.html" ? "" : page;
    EXPECT_EQ(text.rfind("<SKIFFBASE HREF=\"" + url + path + "\"><html>", 0), 0u) << text;
    EXPECT_EQ(text.find("HTTP/"), std::string::npos);
  }
  // The log: one line per saved page, indented by level, with the titles.
  EXPECT_NE(run.out.find(base_ + "/out/" + host + "/index$.html\tTop\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" " + base_ + "/out/" + host + "/a.html\tA\r\n"), std::string::npos) << run.out;

  // The same set as wget's one level with page requisites (index.html standing for index$.html).
  if (access("/usr/bin/wget", X_OK) != 0) GTEST_SKIP() << "wget is not installed (scripts/packages/collector.txt)";
  auto wget = pel::testing::RunCaptured({"/usr/bin/wget", "-q", "-r", "-l", "1", "-p", "-x", "-P", base_ + "/wget", url},
                                        base_);
  std::set<std::string> theirs = FilesBelow(base_ + "/wget/127.0.0.1:" + std::to_string(port), base_);
  theirs.erase("index.html");
  theirs.insert("index$.html");
  EXPECT_EQ(saved, theirs);
}

TEST_F(Crawl, LinksThatClimbOrLinksInTheSpoolNeverWriteOutside) {
  const std::string spool = base_ + "/out", outside = base_ + "/outside";
  mkdir(outside.c_str(), 0700);
  Page("index.html", "<a href=\"../../x.html\">1</a><a href=\"..%2f..%2fy.html\">2</a><a href=\"sub/..\">3</a>"
                     "<a href=\"sub/a%5cb.html\">4</a><a href=\"sub/link/z.html\">5</a><a href=\"sub/deep/ok.html\">6</a>");
  Page("x.html", "x");
  Page("sub/deep/ok.html", "ok");
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  const std::string host = "127.0.0.1_" + std::to_string(port);
  // A link planted in the spool where the crawl will make a folder.
  mkdir((spool + "/" + host).c_str(), 0700);
  mkdir((spool + "/" + host + "/sub").c_str(), 0700);
  ASSERT_EQ(symlink(outside.c_str(), (spool + "/" + host + "/sub/link").c_str()), 0);
  auto run = Probe({"--layer", "2", "--tagtype", "1", "--convcache", "--makedir", "--writemode", "2", "--spool", spool,
                    "http://127.0.0.1:" + std::to_string(port) + "/"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(FilesBelow(outside, base_).empty());
  EXPECT_TRUE(Exists(spool + "/" + host + "/sub/deep/ok.html")) << run.out;
  EXPECT_TRUE(Exists(spool + "/" + host + "/x.html")) << run.out;  // "../../" ends at the server root
  for (const std::string& f : FilesBelow(spool, base_)) EXPECT_EQ(f.find(".."), std::string::npos) << f;
}

TEST_F(Crawl, DomainCheckTwoFetchesForeignPagesWithoutFollowingThem) {
  const std::string other = base_ + "/other";
  mkdir(other.c_str(), 0700);
  HttpServer second;
  int port2 = second.Start(other, base_ + "/other.log");
  if (!port2) GTEST_SKIP() << "python3 is not installed";
  const std::string there = "http://127.0.0.1:" + std::to_string(port2) + "/";
  Page("index.html", "<a href=\"" + there + "far.html\">far</a><a href=\"near.html\">near</a>");
  Page("near.html", "<a href=\"deeper.html\">d</a>");
  Page("deeper.html", "d");
  pel::testing::WriteFile(other + "/far.html", "<img src=\"far.gif\"><a href=\"further.html\">f</a>");
  pel::testing::WriteFile(other + "/far.gif", "GIF89a");
  pel::testing::WriteFile(other + "/further.html", "f");
  int port = server_.Start(site_, base_ + "/server.log");
  ASSERT_NE(port, 0);
  auto run = Probe({"--layer", "3", "--domain", "2", "--tagtype", "3", "http://127.0.0.1:" + std::to_string(port) + "/"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The foreign page comes with its image (each site's robots.txt asked for first), its own link
  // is not followed; the home site goes on.
  EXPECT_EQ(second.Requested(), (std::vector<std::string>{"/robots.txt", "/far.html", "/far.gif"})) << run.out;
  auto home = server_.Requested();
  EXPECT_EQ(std::set<std::string>(home.begin(), home.end()),
            (std::set<std::string>{"/robots.txt", "/", "/near.html", "/deeper.html"}));
}

// robots.txt holds by default: the disallowed folder is never asked for; with the setting off
// (--robots 0) it is, and robots.txt is not.
TEST_F(Crawl, RobotsTxtIsHonouredUnlessTurnedOff) {
  Page("robots.txt", "User-agent: *\nDisallow: /sub/\n");
  Page("index.html", "<a href=\"a.html\">a</a><a href=\"sub/b.html\">b</a>");
  Page("a.html", "<html>a</html>");
  Page("sub/b.html", "<html>b</html>");
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto honoured = Probe({"--layer", "2", "--tagtype", "1", "--nocache", url});
  ASSERT_EQ(honoured.code, 0) << honoured.out << honoured.err;
  EXPECT_EQ(server_.Requested(), (std::vector<std::string>{"/robots.txt", "/", "/a.html"})) << honoured.out;
  EXPECT_NE(honoured.out.find("notice " + url + "sub/b.html Disallowed by robots.txt."), std::string::npos)
      << honoured.out;
  const size_t before = server_.Requested().size();
  auto ignored = Probe({"--layer", "2", "--tagtype", "1", "--nocache", "--robots", "0", url});
  ASSERT_EQ(ignored.code, 0) << ignored.out << ignored.err;
  auto all = server_.Requested();
  EXPECT_EQ(std::set<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::set<std::string>{"/", "/a.html", "/sub/b.html"}));
}

// Two crawls of a real documentation tree (Debian's python3-doc): the second finds every page
// the first found, and asks for each page's body again only where the page changed (the access
// manager asks whether its copy is still fresh: cache mode 3).
TEST_F(Crawl, ASecondCrawlFindsEveryPageAndFetchesOnlyTheChangedOnes) {
  const std::string docs = "/usr/share/doc/python3/html";
  ASSERT_TRUE(Exists(docs + "/tutorial/index.html")) << "python3-doc is not installed (scripts/packages/collector.txt)";
  namespace fs = std::filesystem;
  for (const char* folder : {"tutorial", "howto", "faq"}) fs::copy(docs + "/" + folder, site_ + "/" + folder, fs::copy_options::recursive);
  RegSaveCacheMode(3);
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const std::vector<std::string> args = {"--layer", "20", "--tagtype", "1", "--underlink", "--lastmodify",
                                         url + "tutorial/index.html", url + "howto/index.html", url + "faq/index.html"};
  auto pages = [](const std::string& out) {
    std::set<std::string> found;
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end - at);
      for (const char* kind : {"fetched ", "cache "})
        if (line.rfind(kind, 0) == 0) found.insert(line.substr(std::strlen(kind), line.find(' ', std::strlen(kind)) - std::strlen(kind)));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return found;
  };
  auto first = Probe(args);
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  const std::set<std::string> once = pages(first.out);
  EXPECT_GT(once.size(), 40u) << first.out;
  // Two pages change (a second later, so that their dates tell).
  for (const char* changed : {"tutorial/classes.html", "faq/gui.html"}) {
    const std::string path = site_ + "/" + changed;
    pel::testing::WriteFile(path, pel::testing::ReadFile(path) + "<p>changed</p>\n");
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  }
  const size_t before = server_.Answers().size();
  auto second = Probe(args);
  ASSERT_EQ(second.code, 0) << second.out << second.err;
  EXPECT_EQ(once, pages(second.out));
  std::map<int, std::set<std::string>> answered;
  auto answers = server_.Answers();
  for (size_t i = before; i < answers.size(); ++i) answered[answers[i].second].insert(answers[i].first);
  EXPECT_EQ(answered[200], (std::set<std::string>{"/tutorial/classes.html", "/faq/gui.html"})) << second.out;
  EXPECT_EQ(answered[304].size() + 2, once.size());
}

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A site in UTF-8, crawled into the spool, built into a box by the builder and asked through
// the search server as a user does: the pages' Japanese titles reach the job log and the box,
// and a Japanese word of a page finds it.
TEST_F(Crawl, AUtf8SiteIsFoundByItsJapaneseWordsWithItsTitles) {
  const std::string bin = PEL_BIN_DIR;
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  Page("index.html", U8(u8"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>天気の話</title></head>"
                        u8"<body><p><a href=\"tenki.html\">今日の天気</a></p></body></html>\n"));
  // Its code named only by the server: python's server names none, so the bytes tell.
  Page("tenki.html", U8(u8"<html><head><title>晴れの日の記録</title></head>"
                        u8"<body><p>今日は晴れの日です。明日は雨が降るでしょう。城下町の歴史\u00b6</p></body></html>\n"));
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  const std::string spool = base_ + "/out";
  auto run = Probe({"--layer", "2", "--tagtype", "1", "--convcache", "--makedir", "--spool", spool,
                    "http://127.0.0.1:" + std::to_string(port) + "/"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The job log's titles (in UTF-8 on a UTF-8 terminal, else in the system's code).
  for (const char8_t* title : {u8"天気の話", u8"晴れの日の記録"}) {
    const std::string utf8 = U8(title), cp932 = pel::cp932::FromUtf8(utf8).value_or("?");
    EXPECT_TRUE(run.out.find("\t" + utf8 + "\r\n") != std::string::npos ||
                run.out.find("\t" + cp932 + "\r\n") != std::string::npos)
        << run.out;
  }
  // The box: its preference file and list in the system's code, as the README's road writes them.
  const std::string box = base_ + "/boxes";
  mkdir(box.c_str(), 0700);
  pel::testing::WriteFile(box + "/stdfscan.def", pel::testing::ReadFile(std::string(PEL_SOURCE_ROOT) + "/samples/box/stdfscan.def"));
  pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + bin + "\"\n");
  pel::testing::WriteFile(box + "/list", "webbox\nfile:///" + spool + "\tTRUE\n");
  pel::testing::RunOptions inBox;
  inBox.workDir = box;
  auto build = pel::testing::RunCaptured({bin + "/LWDBBLDJ", "/b", "/c", "/s", "build", "list"}, base_, inBox);
  ASSERT_EQ(build.code, 100) << build.out << build.err
                             << pel::testing::ReadFile(std::string(getenv("PELLUCRANE_HOME")) + "/eventlog/application.log");
  for (const char8_t* query : {u8"晴れの日の天気", u8"城下町の歴史"}) {
    auto asked = pel::testing::RunCaptured({bin + "/vixquery", "--db", "webbox", U8(query)}, base_, inBox);
    ASSERT_EQ(asked.code, 0) << asked.err;
    // The first hit: the page, under its own title.
    const size_t first = asked.out.find("\n1\t");
    ASSERT_NE(first, std::string::npos) << asked.out;
    const std::string row = asked.out.substr(first + 1, asked.out.find('\n', first + 1) - first - 1);
    EXPECT_NE(row.find(U8(u8"\t晴れの日の記録\t")), std::string::npos) << row;
    EXPECT_NE(row.find("/tenki.html"), std::string::npos) << row;
  }
}

}  // namespace
