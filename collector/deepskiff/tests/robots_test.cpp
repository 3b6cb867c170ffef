// robots.txt: which group holds for the collector and which paths its rules let through.
#include <gtest/gtest.h>

#include "robots.h"

TEST(Robots, GroupsAndRulesDecideAsTheRfcSays) {
  const char* text =
      "# a site's rules\r\n"
      "User-agent: otherbot\r\n"
      "Disallow: /\r\n"
      "\r\n"
      "User-agent: *\r\n"
      "Disallow: /private/\r\n"
      "Allow: /private/open.html\r\n"
      "Disallow: /*.cgi$\r\n"
      "Disallow: /tmp # comment after the rule\r\n"
      "Disallow:\r\n"
      "Sitemap: http://example.test/sitemap.xml\r\n";
  deepskiff::RobotsRules rules;
  rules.Parse(text);
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"/", true},
      {"/index.html", true},
      {"/private/", false},
      {"/private/x/y.html", false},
      {"/private/open.html", true},  // the longer rule wins
      {"/run.cgi", false},
      {"/run.cgi?x=1", true},  // "$" anchors the end
      {"/a/b/run.cgi", false},
      {"/tmp", false},
      {"/tmpfile", false},
      {"/pub/tmp", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.allowed, rules.Allowed(c.path)) << c.path;

  // A group that names the collector replaces "*"; several lines of agents make one group.
  deepskiff::RobotsRules mine;
  mine.Parse("User-agent: *\nDisallow: /\n\nUser-agent: somebot\nUser-agent: Lookwell\nDisallow: /only-this\n"
             "Allow: /only-this/but\n");
  EXPECT_TRUE(mine.Allowed("/anything"));
  EXPECT_FALSE(mine.Allowed("/only-this/x"));
  EXPECT_TRUE(mine.Allowed("/only-this/but/here"));
  // Equal lengths: Allow.
  deepskiff::RobotsRules tie;
  tie.Parse("User-agent: *\nDisallow: /page\nAllow: /page\n");
  EXPECT_TRUE(tie.Allowed("/page"));
  // Nothing applies: everything may be fetched; the server's failure: nothing.
  deepskiff::RobotsRules none, failed;
  none.Parse("User-agent: otherbot\nDisallow: /\n");
  EXPECT_TRUE(none.Allowed("/x"));
  failed.DisallowAll();
  EXPECT_FALSE(failed.Allowed("/x"));
}
