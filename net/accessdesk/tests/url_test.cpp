/*
 * Checks how URLs are corrected, resolved against a base, split and turned into paths, mostly by
 * tables of input and literal answer. Two small wrappers turn a refusal into the text "FALSE", so
 * a row can expect a refusal like any other result. Resolution is also compared with python's
 * urljoin, with a list of accepted differences. Paths without a drive depend on the process's
 * current directory, so the tests that correct them set it first. The later tests work on real
 * files: temporary names, nested folders and a fetch by a separate program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "tools.h"

namespace {

// A null base is allowed and stands for a link with no page around it.
std::string Entire(const char* base, const char* url) {
  CAccString out;
  return GetEntireURL(base, url, out) ? std::string(out) : "FALSE";
}

// The result can be fed back in as input, which the check for stable URLs further down relies on.
std::string Correct(const char* text) {
  CAccString out;
  return GetCorrectURL(text, out) ? std::string(out) : "FALSE";
}

}  // namespace

TEST(Url, CorrectUrlTable) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));  // the default drive of the state root
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"server1/x", "http://server1/x"},
      {"index.html", "http://index.html/"},
      {"D:\\docs\\a.htm", "file:///D:/docs/a.htm"},
      {"\\\\server\\share\\a.htm", "file:////server/share/a.htm"},
      {"/pub/a.htm", "file:///C:/pub/a.htm"},
      {"  http://h/a\r\n\tb ", "http://h/ab"},  // trimmed, CR LF TAB removed
      {"news:comp.lang", "news:comp.lang"},
      {"MAILTO:a@b", "MAILTO:a@b"},
      {"http://localhost/x", "FALSE"},  // a localhost URL needs a drive letter
      {"javascript:x", "FALSE"},
      {"", "FALSE"},
      {" \t", "FALSE"},
      {"D:\\\x83\x5C\x83\x74\x83\x67\\a.htm", "file:///D:/\x83\x5C\x83\x74\x83\x67/a.htm"},  // ソフト keeps its 5C
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, Correct(c.in)) << c.in;
}

// Leading ".." steps climb from the base's directory and stop at the root: from /b/,
// "../../../d.html" gives /d.html. A ".." after a name is left in place, as "x/../y" shows. A link
// with only a query or fragment keeps the base's file name.
TEST(Url, EntireUrlTable) {
  struct Case {
    const char* base;
    const char* url;
    const char* out;
  } cases[] = {
      {"http://a/b/c.html", "d.html", "http://a/b/d.html"},
      {"http://a/b/c.html", "../d.html", "http://a/d.html"},
      {"http://a/b/c.html", "../../../d.html", "http://a/d.html"},
      {"http://a/b/c.html", "./d.html", "http://a/b/d.html"},
      {"http://a/b/c.html", "?q=1", "http://a/b/c.html?q=1"},
      {"http://a/b/c.html", "#top", "http://a/b/c.html#top"},
      {"http://a/b/c.html", "//other/x", "http://other/x"},
      {"http://a/b/c.html", "x/../y", "http://a/b/x/../y"},
      {"http://a/b/c.html", "/abs/p.gif", "http://a/abs/p.gif"},
      {"http://a/b/c.html", "ftp://f/pub/", "ftp://f/pub/"},
      {"file:///D:/x/y.htm", "z.htm", "file:///D:/x/z.htm"},
      {"file:////srv/share/y.htm", "z.htm", "file:////srv/share/z.htm"},
      {"http://a/b/c.html", "   ", "FALSE"},
      {nullptr, "rel.html", "FALSE"},  // no base: no scheme, and localhost has no drive
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, Entire(c.base, c.url)) << c.base << " + " << c.url;
}

// The same links through python3's urllib.parse.urljoin: equal, except for the forms that the
// access manager keeps its own way (listed with python's answer).
TEST(Url, EntireUrlAgreesWithUrljoinOutsideItsOwnForms) {
  // The page lies two directories deep, so "../../g" just reaches the root and "../../../../g"
  // tries to climb past it.
  const char* base = "http://a/b/c/d.html";
  struct Row {
    const char* url;
    const char* pythonDiffers;  // urljoin's answer where ours differs on purpose
  } rows[] = {
      {"g", nullptr}, {"./g", nullptr}, {"g/", nullptr}, {"/g", nullptr}, {"//g/x", nullptr}, {"?y", nullptr},
      {"g?y", nullptr}, {"#s", nullptr}, {"g#s", nullptr}, {"g?y#s", nullptr}, {"../g", nullptr},
      {"../../g", nullptr}, {"../..", nullptr}, {"http://x/y", nullptr}, {"../../../../g", nullptr},
      {"..", "http://a/b/"},  // a final ".." goes up in the link's own, empty directory: the page itself
      {"g/../h", "http://a/b/c/h"},   // ".." inside a directory is kept
      {"./g/./h", "http://a/b/c/g/h"}, // "./" inside goes too; python agrees, listed for the pair below
      {"/./g", "http://a/g"},          // an absolute path is taken as it stands
  };
  // The script prints one answer for each input line, in order, so answers are matched to rows by
  // position alone.
  std::string script = "import sys\nfrom urllib.parse import urljoin\nfor l in sys.stdin.read().split('\\n'):\n"
                       "    print(urljoin('" + std::string(base) + "', l))\n";
  std::string input;
  // The last row gets no newline, because split('\n') would turn it into an extra empty link with
  // an answer of its own. The row is recognized by its address, which works because r is a
  // reference into the array.
  for (const Row& r : rows) input += std::string(r.url) + (&r == &rows[std::size(rows) - 1] ? "" : "\n");
  std::string out;
  if (!adtest::Tool({"python3", "-c", script}, input, &out)) GTEST_SKIP() << "python3 is missing";
  size_t at = 0;
  for (const Row& r : rows) {
    // Cuts out the next answer without its newline and moves on to the start of the following one.
    size_t nl = out.find('\n', at);
    const std::string py = out.substr(at, nl - at);
    at = nl + 1;
    const std::string ours = Entire(base, r.url);
    if (r.pythonDiffers && std::string(r.pythonDiffers) == py && ours != py) continue;
    EXPECT_EQ(py, ours) << r.url;
  }
}

// The directory carries its slashes at both ends, and the extra part keeps its leading "?" or "#".
// A final ".." or "." is resolved while splitting, so /a/b/.. gives the directory /a/ and no file
// name. Text without a scheme is still split and not refused.
TEST(Url, SplitTable) {
  struct Case {
    const char* url;
    const char *scheme, *host, *drive, *dir, *file, *extra;
  } cases[] = {
      {"http://u:p@host:8080/dir/f.cgi?a=b#c", "http", "u:p@host:8080", "", "/dir/", "f.cgi", "?a=b#c"},
      {"http://host", "http", "host", "", "/", "", ""},
      {"file:///D|/x/y.txt", "file", "", "D", "/x/", "y.txt", ""},
      {"http://h/a/b/..", "http", "h", "", "/a/", "", ""},
      {"http://h/a/.", "http", "h", "", "/a/", "", ""},
      {"file:////srv/s/a", "file", "", "", "//srv/s/", "a", ""},
      {"file://///srv/s/a", "file", "", "", "//srv/s/", "a", ""},
      {"C:\\x\\y", "", "", "C", "/x/", "y", ""},
      {"a.b:c/d", "", "", "", "a.b:c/", "d", ""},  // a dot before the colon: no scheme
  };
  for (const Case& c : cases) {
    CAccString s, h, d, dir, f, e;
    ASSERT_TRUE(SplitURL(c.url, s, h, d, dir, f, e)) << c.url;
    // Joining the six parts makes one comparison per URL, and a failure shows them all, including
    // text that landed in the wrong part.
    EXPECT_EQ(std::string(c.scheme) + "|" + c.host + "|" + c.drive + "|" + c.dir + "|" + c.file + "|" + c.extra,
              std::string(s) + "|" + std::string(h) + "|" + std::string(d) + "|" + std::string(dir) + "|" +
                  std::string(f) + "|" + std::string(e))
        << c.url;
  }
  // Only empty and null input is refused here.
  CAccString s, h, d, dir, f, e;
  EXPECT_FALSE(SplitURL("", s, h, d, dir, f, e));
  EXPECT_FALSE(SplitURL(nullptr, s, h, d, dir, f, e));
}

TEST(Url, HelpersTable) {
  CAccString out;
  GetFileNameFromURL("http://host", out);
  EXPECT_EQ("", std::string(out));
  GetFileNameFromURL("http://host/dir/", out);
  EXPECT_EQ("", std::string(out));
  GetFileNameFromURL("a.txt", out);
  EXPECT_EQ("a.txt", std::string(out));
  // The query is cut off before the last dot is looked for; otherwise the answer would be "y".
  GetExtFromURL("http://h/a.tar.gz?x=1.y", out);
  EXPECT_EQ("gz", std::string(out));
  // With a drive or a server the slashes become backslashes. Escapes are decoded, and a query or
  // fragment is dropped.
  ASSERT_TRUE(GetPathFromURL("file:///D:/a%20b/c.txt", out));
  EXPECT_EQ("D:\\a b\\c.txt", std::string(out));
  ASSERT_TRUE(GetPathFromURL("file:////srv/s/x#frag", out));
  EXPECT_EQ("\\\\srv\\s\\x", std::string(out));
  ASSERT_TRUE(GetPathFromURL("file:///tmp/a%20b/c.txt?x", out));
  EXPECT_EQ("/tmp/a b/c.txt", std::string(out)) << "a Linux path keeps its root";
  // After two slashes D: stands in the host's place, so this is no drive path. The next URL has
  // the right shape but the wrong scheme.
  EXPECT_FALSE(GetPathFromURL("file://D:/x", out));
  EXPECT_FALSE(GetPathFromURL("http:///D:/x", out));
  // An escape cut short still counts with the digit it has, so "%4" is the byte 04. A non-hex
  // digit makes the call return FALSE, yet the text is handed back unchanged.
  EXPECT_TRUE(UnescapeURL("%4", out));
  EXPECT_EQ(std::string("\x04"), std::string(out));
  EXPECT_FALSE(UnescapeURL("%G1", out));
  EXPECT_EQ("%G1", std::string(out));
  // The scheme is matched in any case. A news URL with an "@" names an article and not a group.
  EXPECT_TRUE(IsNewsGroup("NEWS:fj.comp"));
  EXPECT_FALSE(IsNewsGroup("news:123@host"));
  EXPECT_EQ('\x83', GetLastChar("a\\\x83\x5C"));  // the trail byte 5C is no separator
  EXPECT_EQ('\\', GetLastChar("a\\"));
  EXPECT_EQ(0, GetLastChar(nullptr));
  EXPECT_TRUE(IsEmptyString(nullptr));
  EXPECT_TRUE(IsEmptyString(""));
  EXPECT_FALSE(IsEmptyString("x"));
  EXPECT_TRUE(IsSpace('\v'));
  EXPECT_FALSE(IsSpace(0xA0));

  CAccString host, rest, user, password;
  int port = 0;
  // The port comes from the scheme when the URL names none: 21 for ftp, but -1 for https. Missing
  // credentials come back as the marker "@EMPTY@", which callers must tell from a real name.
  ASSERT_TRUE(SplitServerURL("ftp://host/pub", host, &port, rest, user, password));
  EXPECT_EQ(21, port);
  EXPECT_EQ("@EMPTY@", std::string(user));
  EXPECT_EQ("@EMPTY@", std::string(password));
  ASSERT_TRUE(SplitServerURL("https://host/x", host, &port, rest, user, password));
  EXPECT_EQ(-1, port);
  // User and password are decoded after the split, so the escaped colon in p%3Aw becomes part of
  // the password and does not divide it.
  ASSERT_TRUE(SplitServerURL("http://me%40x:p%3Aw@h:8080/a?b", host, &port, rest, user, password));
  EXPECT_EQ("h", std::string(host));
  EXPECT_EQ(8080, port);
  EXPECT_EQ("/a?b", std::string(rest));
  EXPECT_EQ("me@x", std::string(user));
  EXPECT_EQ("p:w", std::string(password));
  // A URL without a path after the host is refused.
  EXPECT_FALSE(SplitServerURL("http://hostonly", host, &port, rest, user, password));

  char small[4];
  DWORD length = 0;
  EXPECT_FALSE(GetEntireURLPtr("http://a/b/", "c", small, 3, &length));
  EXPECT_EQ(12u, length);
  EXPECT_STREQ("", small);
  char buf[13];
  EXPECT_TRUE(GetEntireURLPtr("http://a/b/", "c", buf, 12, &length));  // size + 1 bytes hold it
  EXPECT_STREQ("http://a/b/c", buf);
}

TEST(Url, TempFilesAndFolders) {
  CAccString path;
  // The file made here must stay until the second call, which has to find its name in use.
  ASSERT_TRUE(GetTempFileFromURL("http://h/report.txt?x", path));
  EXPECT_NE(std::string::npos, std::string(path).find("report.txt"));
  CAccString second;
  ASSERT_TRUE(GetTempFileFromURL("http://h/report.txt", second));  // the name is taken: a TMP name
  EXPECT_NE(std::string::npos, std::string(second).find("TMP"));
  EXPECT_EQ(".txt", std::string(second).substr(std::string(second).size() - 4));
  CAccString server;
  ASSERT_TRUE(GetTempFileFromURL("http://h", server));
  EXPECT_EQ('.', std::string(server).back());  // no extension leaves the dot
  // Deleting must succeed, which shows that each call created its file. It also frees report.txt
  // for the next run.
  for (const CAccString* p : {&path, &second, &server}) EXPECT_TRUE(DeleteFileA(*p));

  pel::testing::ScratchDir dir("plural");
  const std::string deep = dir.path() + "/a/b/c";
  // None of the three levels exists yet, so the parents must be made too. Below, a regular file in
  // the path makes the call fail, while an empty path succeeds with nothing to do.
  EXPECT_TRUE(CreatePluralDirectorys(deep.c_str(), nullptr));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(deep.c_str()));
  pel::testing::WriteFile(dir / "file", "x");
  EXPECT_FALSE(CreatePluralDirectorys((dir / "file/sub").c_str(), nullptr));
  EXPECT_TRUE(CreatePluralDirectorys("", nullptr));
}

TEST(Url, LinuxPathOutsideEveryDriveIsItsOwnFileUrl) {
  char was[MAX_PATH + 1];
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the last loop.
  ASSERT_GT(GetCurrentDirectoryA(sizeof was, was), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA("/tmp"));
  EXPECT_EQ("file:///tmp/x/y.bin", Correct("/tmp/x/y.bin"));
  // The URL it made is taken again as it stands, as a request corrects it once more.
  EXPECT_EQ("file:///tmp/x/y.bin", Correct("file:///tmp/x/y.bin"));
  EXPECT_EQ("file:///tmp/x/y.bin", Correct("file:/tmp/x/y.bin"));
  // The links of a page there.
  for (const auto& [link, want] : std::vector<std::pair<const char*, const char*>>{
           {"../c.gif", "file:///usr/share/doc/c.gif"},
           {"#top", "file:///usr/share/doc/a/b.html#top"},
           {"/etc/x.html", "file:///etc/x.html"},
           {"file:///tmp/y.html", "file:///tmp/y.html"},
           {"http://h/z", "http://h/z"}}) {
    // The links resolve as they do under http: from /usr/share/doc/a/, "../c.gif" gives
    // /usr/share/doc/c.gif, and no drive is added.
    CAccString out;
    ASSERT_TRUE(GetEntireURL("file:///usr/share/doc/a/b.html", link, out)) << link;
    EXPECT_EQ(want, std::string(out)) << link;
  }
  // A drive in the text wins over the current directory, which is still /tmp.
  EXPECT_EQ("file:///D:/a.htm", Correct("D:\\a.htm"));
  SetCurrentDirectoryA(was);
  // Whatever the current folder, a made URL is made again unchanged, and names the same path.
  for (const char* text : {"/tmp/x/y.bin", "file:/tmp/x/y.bin", "file:///tmp/x/y.bin", "file://localhost/tmp/x/y.bin",
                           "file:///C:/x/y.bin", "http://h/a"}) {
    // Correcting twice must equal correcting once, since a corrected URL is corrected again on its
    // way through a request.
    const std::string once = Correct(text);
    EXPECT_EQ(once, Correct(once.c_str())) << text;
    // The four spellings of the /tmp path must also end in the same URL; the localhost host is
    // dropped.
    if (std::strstr(text, "tmp")) {
      EXPECT_EQ("file:///tmp/x/y.bin", once) << text;
    }
  }
}

// A Linux file by its file: URL, as a user fetches it.
TEST(Url, ALinuxFileIsFetchedByItsUrl) {
  pel::testing::ScratchDir dir("fileurl");
  pel::testing::WriteFile(dir / "page.txt", "the bytes of a Linux file");
  for (const std::string& url : {"file://" + (dir / "page.txt"), "file://localhost" + (dir / "page.txt"), dir / "page.txt"}) {
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), "--flags", "5000", url}, dir.path());
    EXPECT_EQ(0, run.code) << url << " " << run.err;
    EXPECT_EQ("the bytes of a Linux file", run.out) << url;
  }
}
