// The cookie store: Set-Cookie pairs, the policy, domain and path matching, the Cookie header,
// Cookie.dat and the listing cursor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "cookie.h"
#include "publicsuffix.h"
#include "pel/testing.h"
#include "win32/sync.h"

namespace cookie = accessdesk::cookie;

namespace {

class Cookies : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    RegSaveCacheDir(dir_.path().c_str());
    SetCookieAccept(1);
    SetSilentMode(TRUE);
  }
  std::string Header(const char* url) {
    CAccString out;
    cookie::BuildCookieHeader(url, out);
    return std::string(out);
  }
  pel::testing::ScratchDir dir_{"cookies"};
};

const DWORD kFuture = static_cast<DWORD>(std::time(nullptr) + 86400);

}  // namespace

TEST_F(Cookies, AttributePairs) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
    const char* rest;  // null: no further pair
  } cases[] = {
      {"a=b; path=/", "a", "b", " path=/"},
      {"  flag; x=y", "flag", "", " x=y"},
      {"expires=Wed, 09 Jun 2021 10:18:14 GMT; a=b", "expires", "Wed, 09 Jun 2021 10:18:14 GMT", " a=b"},
      {"v=1,2; z", "v", "1", " z"},
      {"a=b", "a", "b", nullptr},
      {"=b", "", "", nullptr},
      {"name", "name", "", nullptr},
  };
  for (const Case& c : cases) {
    CAccString name, value;
    const char* rest = cookie::ParseAttribute(c.text, name, value);
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_STREQ(value, c.value) << c.text;
    if (c.rest)
      EXPECT_STREQ(rest, c.rest) << c.text;
    else
      EXPECT_EQ(rest, nullptr) << c.text;
  }
}

TEST_F(Cookies, DomainsAndPathsMatchAtTheirBoundaries) {
  cookie::AcceptSetCookie("http://www.example.com/dir/page.html", "id=1; domain=example.com; path=/a");
  cookie::AcceptSetCookie("http://www.example.com/dir/page.html", "own=2");
  EXPECT_EQ(Header("http://www.example.com/a"), "Cookie: id=1\r\n");
  EXPECT_EQ(Header("http://www.example.com/a/b"), "Cookie: id=1\r\n");
  EXPECT_EQ(Header("http://www.example.com/ab"), "");
  EXPECT_EQ(Header("http://badexample.com/a"), "");
  EXPECT_EQ(Header("http://example.com/a"), "Cookie: id=1\r\n");
  // Without domain and path: the response's host and folder.
  EXPECT_EQ(Header("http://www.example.com/dir/other"), "Cookie: own=2\r\n");
  EXPECT_EQ(Header("http://x.www.example.com/dir/other"), "Cookie: own=2\r\n");
  EXPECT_EQ(Header("http://www.example.com/"), "");
  // A host never sets cookies for a domain it does not lie in.
  cookie::AcceptSetCookie("http://127.0.0.2/", "evil=1; domain=example.com; path=/");
  cookie::AcceptSetCookie("http://badexample.com/", "evil=2; domain=example.com; path=/");
  EXPECT_EQ(Header("http://example.com/a").find("evil"), std::string::npos);
  // Of two cookies of one name the longer path comes first.
  SetCookie("example.com", "/", kFuture, 0, "id", "root");
  EXPECT_EQ(Header("http://example.com/a/b"), "Cookie: id=1; id=root\r\n");
}

TEST_F(Cookies, SettingRefreshingAndDeleting) {
  ASSERT_TRUE(SetCookie("h.example", "/", kFuture, 7, "a", "1"));
  ASSERT_TRUE(SetCookie("h.example", "/", kFuture, 0, "b", "2"));
  ASSERT_TRUE(SetCookie("h.example", "/", kFuture, 7, "a", "1"));  // unchanged: keeps its place
  EXPECT_EQ(Header("http://h.example/"), "Cookie: a=1; b=2\r\n");
  ASSERT_TRUE(SetCookie("h.example", "/", kFuture, 7, "a", "new"));  // changed: moves to the end
  EXPECT_EQ(Header("http://h.example/"), "Cookie: b=2; a=new\r\n");
  // A past expiry deletes.
  cookie::AcceptSetCookie("http://h.example/", "b=x; path=/; expires=Thu, 01 Jan 1998 00:00:00 GMT");
  EXPECT_EQ(Header("http://h.example/"), "Cookie: a=new\r\n");
  // Secure cookies are never kept; refusal keeps nothing.
  cookie::AcceptSetCookie("http://h.example/", "s=1; path=/; secure");
  SetCookieAccept(0);
  cookie::AcceptSetCookie("http://h.example/", "r=1; path=/");
  EXPECT_EQ(Header("http://h.example/"), "Cookie: a=new\r\n");
  // A name of 5,000 bytes is kept cut to 4,096 with an empty value.
  std::string big(5000, 'n');
  ASSERT_TRUE(SetCookie("big.example", "/", kFuture, 0, big.c_str(), "v"));
  EXPECT_EQ(Header("http://big.example/"), "Cookie: " + std::string(4096, 'n') + "=\r\n");
  // The listing cursor.
  DWORD_PTR cursor = 0;
  ASSERT_TRUE(GetCookieStart(&cursor));
  CAccString domain, path, name, value;
  DWORD expires = 0, flags = 0, set = 0;
  ASSERT_TRUE(GetCookie(&cursor, domain, path, &expires, &flags, &set, name, value));
  EXPECT_STREQ(domain, "h.example");
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(flags, 7u);
  char small[2];
  DWORD length = 0;
  EXPECT_EQ(GetCookiePtr(&cursor, small, sizeof small - 1, &length, nullptr, 0, nullptr, &expires, &flags, &set,
                         nullptr, 0, nullptr, nullptr, 0, nullptr),
            -1);
  EXPECT_EQ(length, 11u);
  EXPECT_FALSE(GetCookie(&cursor, domain, path, &expires, &flags, &set, name, value));
  GetCookieEnd();
}

TEST_F(Cookies, CookiesWithAnExpirySurviveInTheFile) {
  // A child process sets two cookies and exits: the one with an expiry is in Cookie.dat.
  pid_t pid = fork();
  if (pid == 0) {
    SetCookie("keep.example", "/", kFuture, 0, "kept", "1");
    SetCookie("keep.example", "/", 0xFFFFFFFFu, 0, "session", "2");
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  std::string file = pel::testing::ReadFile(dir_ / "Cookie.dat");
  EXPECT_EQ(file.find("Lookwell2.0 Cookie Data/1\r\nkeep.example\t/\t"), 0u) << file;
  EXPECT_NE(file.find("\tkept\t1\r\n"), std::string::npos);
  EXPECT_EQ(file.find("session"), std::string::npos);
  // This process opens the store anew from the file.
  EXPECT_EQ(Header("http://keep.example/"), "Cookie: kept=1\r\n");
}

TEST_F(Cookies, AHolderThatDiedInsideTheListingBlocksNoOne) {
  pid_t pid = fork();
  if (pid == 0) {
    DWORD_PTR cursor = 0;
    GetCookieStart(&cursor);
    _exit(0);  // dies holding the store
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(SetCookie("after.example", "/", kFuture, 0, "a", "1"));
  EXPECT_EQ(Header("http://after.example/"), "Cookie: a=1\r\n");
}

// Loaders of one process open the store at once on their first request. Each holds the
// store's mutex through the process's handle; a handle replaced under a holder was closed, its
// release failed, and the mutex stayed taken until that loader's thread ended (the others
// waited a whole answer).
TEST_F(Cookies, LoadersOpeningTheStoreAtOnceLeaveItFree) {
  ASSERT_TRUE(SetCookie("race.example", "/", kFuture, 0, "a", "1"));
  for (int round = 0; round < 400; ++round) {
    cookie::CloseCookieData();
    std::atomic<int> ready{0};
    std::atomic<int> right{0};
    std::vector<std::thread> loaders;
    for (int i = 0; i < 12; ++i)
      loaders.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < 12) std::this_thread::yield();
        if (Header("http://race.example/") == "Cookie: a=1\r\n") right.fetch_add(1);
      });
    for (std::thread& t : loaders) t.join();
    EXPECT_EQ(right.load(), 12) << "round " << round;
    HANDLE m = CreateMutexA(nullptr, FALSE, "PlMtxVidOzeCookieData");
    ASSERT_NE(m, nullptr);
    const DWORD w = WaitForSingleObject(m, 0);
    EXPECT_EQ(w, WAIT_OBJECT_0) << "round " << round << ": the store's mutex was left taken";
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutex(m);
    CloseHandle(m);
    if (w != WAIT_OBJECT_0) break;
  }
}

namespace {

// The domain the cookie "a" was stored for ("" when none was), taken out of the store again.
std::string StoredDomain(const char* name) {
  std::string found;
  DWORD_PTR cursor = 0;
  if (!GetCookieStart(&cursor)) return found;
  CAccString domain, path, n, value;
  DWORD expires = 0, flags = 0, set = 0;
  while (GetCookie(&cursor, domain, path, &expires, &flags, &set, n, value))
    if (std::string(n) == name) found = std::string(domain);
  GetCookieEnd();
  return found;
}

DWORD StoredExpiry(const char* name) {
  DWORD found = 0;
  DWORD_PTR cursor = 0;
  if (!GetCookieStart(&cursor)) return found;
  CAccString domain, path, n, value;
  DWORD expires = 0, flags = 0, set = 0;
  while (GetCookie(&cursor, domain, path, &expires, &flags, &set, n, value))
    if (std::string(n) == name) found = expires;
  GetCookieEnd();
  return found;
}

}  // namespace

// No site sets a cookie for a public suffix (Debian's list: registries, wildcard rules and
// their exceptions, the private section) or for a part of an address.
TEST_F(Cookies, PublicSuffixesAndAddressesTakeNoDomainCookies) {
  struct Case {
    const char* url;
    const char* set;
    const char* stored;  // "": refused
  } cases[] = {
      {"http://www.example.com/", "c1=1; domain=.com", ""},
      {"http://www.example.co.jp/", "c2=1; domain=.co.jp", ""},
      {"http://www.example.co.jp/", "c3=1; domain=jp", ""},
      {"http://www.example.co.jp/", "c4=1; domain=.example.co.jp", "example.co.jp"},
      {"http://127.0.0.1:8080/", "c5=1; domain=.0.0.1", ""},
      {"http://127.0.0.1:8080/", "c6=1; domain=127.0.0.1", "127.0.0.1"},
      {"http://foo.github.io/", "c7=1; domain=github.io", ""},
      {"http://a.b.kawasaki.jp/", "c8=1; domain=b.kawasaki.jp", ""},
      {"http://www.city.kawasaki.jp/", "c9=1; domain=city.kawasaki.jp", "city.kawasaki.jp"},
      {"http://co.jp/", "c10=1", "co.jp"},  // a registry's own host keeps its own cookies
  };
  for (const Case& c : cases) {
    cookie::AcceptSetCookie(c.url, c.set);
    const std::string name(c.set, std::strchr(c.set, '=') - c.set);
    EXPECT_EQ(c.stored, StoredDomain(name.c_str())) << c.url << " " << c.set;
  }
  // A suffix or an address part in the store (from SetCookie, or an older store) goes nowhere else.
  SetCookie("com", "/", kFuture, 0, "old1", "1");
  SetCookie("0.0.1", "/", kFuture, 0, "old2", "1");
  EXPECT_EQ(Header("http://www.example.com/"), "");
  EXPECT_EQ(Header("http://127.0.0.1/"), "Cookie: c6=1\r\n");
  EXPECT_EQ(Header("http://x.co.jp/"), "");
  EXPECT_EQ(Header("http://www.example.co.jp/"), "Cookie: c4=1\r\n");
}

// Without the package's list the built-in rule holds: one label, or two under a country code.
TEST_F(Cookies, WithoutTheListTwoLettersMakeARegistry) {
  accessdesk::suffix::SetSuffixListFile(dir_ / "missing.dat");
  cookie::AcceptSetCookie("http://www.example.co.jp/", "d1=1; domain=co.jp");
  cookie::AcceptSetCookie("http://www.example.co.jp/", "d2=1; domain=example.co.jp");
  cookie::AcceptSetCookie("http://www.example.com/", "d3=1; domain=example.com");
  cookie::AcceptSetCookie("http://www.example.com/", "d4=1; domain=com");
  accessdesk::suffix::SetSuffixListFile("");
  EXPECT_EQ("", StoredDomain("d1"));
  EXPECT_EQ("example.co.jp", StoredDomain("d2"));
  EXPECT_EQ("example.com", StoredDomain("d3"));
  EXPECT_EQ("", StoredDomain("d4"));
}

// The list's own test cases (the package's examples), as registrable domains.
TEST_F(Cookies, TheSuffixListAnswersItsOwnTestCases) {
  const std::string cases = pel::testing::ReadFile("/usr/share/doc/publicsuffix/examples/test_psl.txt");
  ASSERT_FALSE(cases.empty()) << "publicsuffix is not installed (scripts/packages/accessdesk.txt)";
  int checked = 0;
  for (size_t at = cases.find("\ncheckPublicSuffix('"); at != std::string::npos;
       at = cases.find("\ncheckPublicSuffix('", at + 1)) {
    const size_t q1 = at + 20, q2 = cases.find('\'', q1);
    const std::string host = cases.substr(q1, q2 - q1);
    const size_t rest = cases.find_first_of("'n", q2 + 1);
    const std::string expected =
        cases[rest] == 'n' ? "" : cases.substr(rest + 1, cases.find('\'', rest + 1) - rest - 1);
    std::string lower;
    for (char c : host) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    std::string registrable;
    if (!lower.empty() && lower[0] != '.' && !accessdesk::suffix::IsPublicSuffix(lower)) {
      const std::string suffix = accessdesk::suffix::PublicSuffixOf(lower);
      const std::string above = lower.substr(0, lower.size() - suffix.size() - 1);
      registrable = above.substr(above.rfind('.') == std::string::npos ? 0 : above.rfind('.') + 1) + "." + suffix;
    }
    EXPECT_EQ(expected, registrable) << host;
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

// Dates from 2037 on keep the cookie (at the last date the store reads), Max-Age counts from
// now and wins over Expires, and Cookie.dat is the user's own (0600).
TEST_F(Cookies, LateDatesAndMaxAgeKeepTheCookie) {
  const DWORD now = static_cast<DWORD>(std::time(nullptr));
  cookie::AcceptSetCookie("http://late.example/", "far=1; path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT");
  cookie::AcceptSetCookie("http://late.example/", "hour=1; path=/; max-age=3600; expires=Thu, 01 Jan 1998 00:00:00 GMT");
  cookie::AcceptSetCookie("http://late.example/", "gone=1; path=/");
  cookie::AcceptSetCookie("http://late.example/", "gone=1; path=/; Max-Age=0");
  EXPECT_EQ(2114380799u, StoredExpiry("far")) << "the end of 2036";
  const DWORD hour = StoredExpiry("hour");
  EXPECT_GE(hour, now + 3600);
  EXPECT_LE(hour, now + 3700);
  EXPECT_EQ(Header("http://late.example/"), "Cookie: far=1; hour=1\r\n");
  pid_t pid = fork();
  if (pid == 0) {
    SetCookie("late.example", "/", kFuture, 0, "child", "1");  // the child writes Cookie.dat and ends
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string file = pel::testing::ReadFile(dir_ / "Cookie.dat");
  EXPECT_NE(file.find("\t37-01-01 08:59:59\t"), std::string::npos) << file;  // the end of 2036 GMT in Tokyo
  EXPECT_NE(file.find("\tfar\t1\r\n"), std::string::npos) << file;
  struct stat st{};
  ASSERT_EQ(0, stat((dir_ / "Cookie.dat").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}
