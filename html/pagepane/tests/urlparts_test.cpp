// Address parts as scripts read and write them, and the host helpers of link resolution.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pagepane/htmurl.h"

namespace {

std::string Get(const char* prop, const char* address) {
  const HtmUrlProperty* p = HtmFindUrlProperty(prop);
  EXPECT_NE(p, nullptr) << prop;
  CString out("stale");
  p->get(address, out);
  return static_cast<LPCSTR>(out);
}

std::string Set(const char* prop, const char* address, const char* value) {
  const HtmUrlProperty* p = HtmFindUrlProperty(prop);
  EXPECT_NE(p, nullptr) << prop;
  CString out("stale");
  p->set(address, value, out);
  return static_cast<LPCSTR>(out);
}

TEST(HtmUrlParts, Getters) {
  struct {
    const char *prop, *address, *want;
  } cases[] = {
      {"hash", "http://h.example/p/f.htm?q=1#frag", "#frag"},
      {"search", "http://h.example/p/f.htm?q=1#frag", "?q=1"},
      {"search", "http://h.example/p/f.htm#frag?q=1", ""},
      {"hash", "http://h.example/p/f.htm?q=1", ""},
      {"pathname", "file:///C:/a/b.htm", "/C|/a/b.htm"},
      {"pathname", "http://h.example/p/f.htm?q", "/p/f.htm"},
      {"host", "http://h.example:81/p", "h.example:81"},
      {"hostname", "http://h.example:81/p", "h.example"},
      {"port", "http://h.example:81/p", "81"},
      {"port", "http://h.example/p", ""},
      {"protocol", "https://h.example/", "https:"},
      {"protocol", "f.htm", ""},
      {"href", "http://h.example/p", "http://h.example/p"},
      {"hash", nullptr, ""},
      {"host", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get(c.prop, c.address), c.want) << c.prop << " of " << (c.address ? c.address : "(null)");
  EXPECT_EQ(HtmFindUrlProperty("innerHTML"), nullptr);
  EXPECT_EQ(HtmFindUrlProperty(nullptr), nullptr);
}

TEST(HtmUrlParts, Setters) {
  struct {
    const char *prop, *address, *value, *want;
  } cases[] = {
      {"port", "http://h.example/x/y.htm", "8080", "http://h.example:8080/x/y.htm"},
      {"port", "http://h.example:81/x", "8080", "http://h.example:8080/x"},
      {"port", "http://h.example:81/x", "", "http://h.example/x"},
      {"port", "http://h.example", ":99", "http://h.example:99/"},
      {"host", "http://h.example", "n.example", "http://n.example/"},
      {"host", "http://h.example:81/p?q", "n.example", "http://n.example/p?q"},
      {"hostname", "http://h.example:81/p", "n.example", "http://n.example:81/p"},
      {"hash", "http://h/p#old", "new", "http://h/p#new"},
      {"hash", "http://h/p#old", "", "http://h/p"},
      {"hash", "http://h/p", "#marked", "http://h/p#marked"},
      {"search", "http://h/p?a=1", "b=2", "http://h/p?b=2"},
      {"search", "http://h/p", "", "http://h/p?"},
      {"pathname", "http://h/old/f.htm?q=1", "new/g.htm", "http://h/new/g.htm?q=1"},
      {"pathname", "http://h/old/f.htm#frag", "/n.htm", "http://h/n.htm"},
      {"protocol", "http://h/p", "https", "https://h/p"},
      {"protocol", "page.htm", "ftp", "ftp"},
      {"href", "http://h/p/f.htm", "javascript:go('a/../b')", "javascript:go('a/../b')"},
      {"href", "http://h/p/f.htm", "JavaScript:x", "JavaScript:x"},
      {"href", "http://h/p/f.htm", "g.htm", "http://h/p/g.htm"},
      {"host", nullptr, "n", "n/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Set(c.prop, c.address, c.value), c.want) << c.prop << " = " << c.value << " on "
                                                       << (c.address ? c.address : "(null)");
  // Twice in a row: one "#", before the last value.
  std::string once = Set("hash", "http://h/p?q", "a");
  EXPECT_EQ(Set("hash", once.c_str(), "b"), "http://h/p?q#b");
}

TEST(HtmUrlParts, HostHelpers) {
  CString host;
  EXPECT_EQ(HtmGetUrlHost("http://h.example/p/q", host), 1);
  EXPECT_STREQ(host, "h.example");
  EXPECT_EQ(HtmGetUrlHost("http://h.example", host), 1);
  EXPECT_STREQ(host, "h.example");
  EXPECT_EQ(HtmGetUrlHost("http://", host), 0);
  EXPECT_EQ(HtmGetUrlHost("/local/path", host), 0);
  EXPECT_EQ(HtmGetUrlHost(nullptr, host), 0);

  char* joined = HtmJoinHostPath("http://h.example/dir/page.htm", "/top.htm", "http://h.example/x");
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "http://h.example/top.htm");
  std::free(joined);
  EXPECT_EQ(HtmJoinHostPath("http://other/dir/", "/t", "http://h.example/x"), nullptr);
  EXPECT_EQ(HtmJoinHostPath("http://h.example/", "/t", "no-host"), nullptr);
  // "\x83\x41" is one character: a host "A" must not match its trail byte.
  EXPECT_EQ(HtmJoinHostPath("\x83" "A/", "/t", "http://A/"), nullptr);
  joined = HtmJoinHostPath("\x83" "AA/", "/t", "http://A/");
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "\x83" "AA/t");
  std::free(joined);
}

TEST(UrlpartProbe, PrintsThePathNameOfALocalAddress) {
  const std::string cmd = std::string(PEL_BIN_DIR) + "/urlpart-probe pathname file:///C:/a/b.htm";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_STREQ(buf, "/C|/a/b.htm\n");
}

}  // namespace
