// The script engine: helpers and answers, scripts that do not end or grow without end, and
// what a script cannot reach.
#include <gtest/gtest.h>

#include <string>

#include "scriptkit/scriptkit.h"

namespace {

// A failed query becomes a text of its own, so it cannot be mistaken for an empty answer.
std::string Ask(intptr_t c, const char* url, const char* host) {
  char answer[512];
  return AutoProxyQuery(c, url, host, answer, sizeof answer) ? answer : "<failed>";
}

}  // namespace

// No question here needs a name lookup: the host names are answered before isInNet is reached, and
// dotted numbers are parsed directly.
TEST(ScriptKit, AnswersThroughTheHelpers) {
  intptr_t c = AutoProxyInit();
  ASSERT_NE(c, 0);
  ASSERT_TRUE(AutoProxyEntry(c, R"(function FindProxyForURL(url, host) {
      if (isPlainHostName(host)) return "DIRECT";
      if (dnsDomainIs(host, ".example.com")) return "PROXY proxy.example:8080";
      if (shExpMatch(url, "http://*.test/*")) return "PROXY a:1; PROXY b:2";
      if (isInNet(host, "10.0.0.0", "255.0.0.0")) return "PROXY ten:3";
      return "DIRECT; PROXY last:4"; })"));
  EXPECT_EQ(Ask(c, "http://intranet/", "intranet"), "DIRECT");
  EXPECT_EQ(Ask(c, "http://www.example.com/", "www.example.com"), "PROXY proxy.example:8080");
  EXPECT_EQ(Ask(c, "http://x.test/p", "x.test"), "PROXY a:1; PROXY b:2");
  EXPECT_EQ(Ask(c, "http://10.1.2.3/", "10.1.2.3"), "PROXY ten:3");
  EXPECT_EQ(Ask(c, "http://11.1.2.3/", "11.1.2.3"), "DIRECT; PROXY last:4");
  // Room for five characters and the terminator, so the answer is cut to "PROXY" and the query
  // still succeeds.
  char small[6];
  ASSERT_TRUE(AutoProxyQuery(c, "http://www.example.com/", "www.example.com", small, sizeof small));
  EXPECT_STREQ(small, "PROXY");
  AutoProxyTerm(c);
}

TEST(ScriptKit, ScriptsThatFailOrAreStopped) {
  struct Case {
    const char* script;
    // Whether AutoProxyEntry takes the script. An endless loop inside the function is accepted, as
    // it only runs at the query.
    bool accepted;
  } cases[] = {
      {"function FindProxyForURL(u, h) { for (;;) {} }", true},
      {"function FindProxyForURL(u, h) { var a = []; for (;;) a.push(new Array(1000).join('x')); }", true},
      {"for (;;) {}", false},
      {"var s = 'x'; for (;;) s = s + s;", false},
      {"function FindProxyForURL(u, h) { return 42; }", true},
      {"syntax error (", false},
      {"var notAFunction = 1;", false},
      {"function FindProxyForURL(u, h) { return typeof require + typeof XMLHttpRequest + typeof print; }", true},
  };
  for (const Case& k : cases) {
    // Each case needs a fresh context: a FindProxyForURL left by an earlier one would make "var
    // notAFunction = 1;" pass as accepted.
    intptr_t c = AutoProxyInit();
    ASSERT_NE(c, 0);
    EXPECT_EQ(AutoProxyEntry(c, k.script) != 0, k.accepted) << k.script;
    if (k.accepted) {
      std::string got = Ask(c, "http://a/", "a");
      if (std::string(k.script).find("typeof") != std::string::npos)
        EXPECT_EQ(got.find("function"), std::string::npos) << "no file, network or output functions: " << got;
      else
        EXPECT_EQ(got, "<failed>") << k.script;
    }
    AutoProxyTerm(c);
  }
}
