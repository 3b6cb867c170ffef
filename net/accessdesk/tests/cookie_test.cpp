// The cookie store: Set-Cookie pairs, the policy, domain and path matching, the Cookie header,
// Cookie.dat and the listing cursor.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "accessdesk/accessdesk.h"
#include "cookie.h"
#include "pel/testing.h"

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
