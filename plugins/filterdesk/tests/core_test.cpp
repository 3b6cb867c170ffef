// The wildcard matcher, the AsText test and the size limit's parser.
#include <gtest/gtest.h>

#include "filterdesk/options.h"
#include "filterdesk/wildcard.h"

namespace {

using filterdesk::kMatch;
using filterdesk::kNoMatch;
using filterdesk::MatchWildcard;

TEST(FilterdeskWildcard, PatternsAgainstNames) {
  struct {
    const char16_t* pattern;
    const char16_t* name;
    int expected;
  } cases[] = {
      {u"*.txt", u"a.TXT", kMatch},
      {u"*.txt", u"a..txt", kMatch},
      {u"*.txt", u"a.txt.bak", kNoMatch},
      {u"*.txt", u"readme", kNoMatch},
      {u"*.", u"readme", kMatch},  // the dot matches the end once the search has run through it
      {u"*.", u"a.b.c", kMatch},
      {u"*.", u"", kMatch},
      {u"a?c", u"abc", kMatch},
      {u"abc?", u"abc", kNoMatch},  // "?" never matches the end of a name
      {u"*?", u"", kNoMatch},
      {u"**", u"x", kMatch},
      {u"*.htm*", u"index.html", kMatch},
      {u"*.wk?", u"sheet.wk1", kMatch},
      {u"*.wk?", u"sheet.wk", kNoMatch},
      {u"1.TXT", u"1.txt", kMatch},
      {u"*\\a", u"xa", kNoMatch},  // after "\" the rest is matched from the "\" itself
      {u"*\\\\", u"x\\", kNoMatch},
      {u"*\\\\", u"x\\\\", kMatch},
      {u"ａ", u"Ａ", kNoMatch},  // only a-z fold
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.expected)
        << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
}

TEST(FilterdeskWildcard, ManyStarsOverALongNameEndWithoutAMatch) {
  std::u16string pattern, name(250, u'a');
  for (int i = 0; i < 30; ++i) pattern += u"*a";
  pattern += u"b";
  EXPECT_EQ(MatchWildcard(pattern.c_str(), name.c_str()), kNoMatch);
}

TEST(FilterdeskOptions, AsTextTestsBaseDotAndExtension) {
  std::vector<std::string> list = {"doc", "txt"};
  EXPECT_TRUE(filterdesk::PassesAsText(list, "C:\\dir\\report.txt"));
  EXPECT_TRUE(filterdesk::PassesAsText(list, "/home/u/NOTES.TXT"));
  EXPECT_FALSE(filterdesk::PassesAsText(list, "/home/u/notes.txt.bak"));
  EXPECT_FALSE(filterdesk::PassesAsText(list, "/home/u/readme"));
  EXPECT_TRUE(filterdesk::PassesAsText({"*"}, "/home/u/readme"));
  EXPECT_FALSE(filterdesk::PassesAsText({}, "/home/u/a.txt"));
}

TEST(FilterdeskOptions, FileMaxSizeTakesDigitsOnly) {
  EXPECT_EQ(filterdesk::ParseFileMaxSize("1024"), 1024u);
  EXPECT_EQ(filterdesk::ParseFileMaxSize("0"), 0u);
  EXPECT_EQ(filterdesk::ParseFileMaxSize("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "12k", " 12", "-1", "1e6", "18446744073709551616"})
    EXPECT_EQ(filterdesk::ParseFileMaxSize(bad), std::nullopt) << bad;
  EXPECT_EQ(filterdesk::ParseFileMaxSize(std::string(100, '1')), std::nullopt);
}

}  // namespace
