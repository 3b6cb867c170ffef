/*
 * Runs one table of URLs through both checks, each row giving the answer expected from either.
 */
#include <gtest/gtest.h>

#include <string>

#include "urlcheck/urlcheck.h"

TEST(UrlCheck, SchemesLineBreaksAndJobKeys) {
  struct {
    // A std::string, so that the 11-byte row can hold a NUL in its middle.
    std::string url;
    bool fetchable, job;
  } const cases[] = {
      {"http://www.example.org/", true, true},
      {"ftp://ftp.example.org/pub/", true, true},
      {"gopher://gopher.example.org/1", true, true},
      {"file:///C:/Data/page.html", true, true},
      {"https://www.example.org/", false, false},
      {"mailto:someone@example.org", false, false},
      {"HTTP://www.example.org/", false, false},  // as written
      {"news:comp.lang", false, false},
      {"", false, false},
      {"http://www.example.org/\nSaveDir: /home/x", false, false},
      {"http://www.example.org/a\r", false, false},
      {std::string("http://a/\0b", 11), false, false},
      {"http://evil.example/?x=savedir:/tmp/own", true, false},
      {"http://evil.example/FlagFile:x", true, false},
      {"http://a/?LogFile:", true, false},
      {"http://a/?level:9", true, false},
      {"http://a/?q=url:b", true, false},
      {"http://a/search all:", true, true},
  };
  // The last row passes both checks because the blank in "search all:" keeps it from matching
  // "SEARCHALL:"; the rows before it match their keys in mixed or lower case.
  for (const auto& c : cases) {
    EXPECT_EQ(urlcheck::IsFetchableUrl(c.url), c.fetchable) << c.url;
    EXPECT_EQ(urlcheck::IsJobFileUrl(c.url), c.job) << c.url;
  }
}
