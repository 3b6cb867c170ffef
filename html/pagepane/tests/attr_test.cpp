/*
 * Checks the attribute parsing helpers on writable string buffers, since they take non-const
 * pointers and hand back names, values and items as C strings. Markup is first split into name and
 * value pairs, then single values are turned into codes, lengths and colours, and comma lists into
 * items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagepane/htmattr.h"

TEST(HtmAttributes, ReaderCutsNamesAndValuesInPlace) {
  std::string text = " align=\"a > b\" noshade  size = 3 face='x y' width=50% checked";
  char* cursor = text.data();
  std::vector<std::string> seen;
  int more = 1;
  while (more) {
    char *name, *value;
    more = HtmParseAttribute(cursor, name, value);
    // A return of 0 can still deliver a last attribute, so the loop ends early only on a null
    // name, as blank input gives.
    if (!name) break;
    seen.push_back(std::string(name) + "=" + (value ? value : "(none)"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"align=a > b", "noshade=(none)", "size=3", "face=x y", "width=50%",
                                            "checked=(none)"}));
  std::string open = "a='unended value";
  cursor = open.data();
  char *name, *value;
  EXPECT_EQ(HtmParseAttribute(cursor, name, value), 0);
  EXPECT_STREQ(value, "unended value");
  std::string blank = "   ";
  cursor = blank.data();
  EXPECT_EQ(HtmParseAttribute(cursor, name, value), 0);
  EXPECT_EQ(name, nullptr);
}

TEST(HtmAttributes, ValueParsers) {
  for (auto [text, code] : std::vector<std::pair<const char*, int>>{
           {"Top", 2}, {"MIDDLE", 3}, {"bottom", 1}, {"center", 7}, {"absbottom", 12}, {"centre", 0}, {"", 0}}) {
    std::string t = text;
    EXPECT_EQ(HtmAlignFromValue(t.data()), code) << text;
  }
  struct Len {
    const char* text;
    int result;
    LONG value;
    int percent;
  };
  for (const Len& l : std::vector<Len>{{"50%", 1, 50, 1}, {"20", 1, 20, 0}, {"0", 0, 0, 0}, {"-5", 1, -5, 0},
                                       {"99999999999", 1, 2147483647, 0}, {"1%0%", 1, 1, 1}}) {
    std::string t = l.text;
    // Sentinels show what gets written: "0" returns 0 yet stores 0 in both, while the empty string
    // below leaves 77.
    LONG v = 77;
    int p = 9;
    EXPECT_EQ(HtmParseLength(t.data(), v, p), l.result) << l.text;
    EXPECT_EQ(v, l.value) << l.text;
    EXPECT_EQ(p, l.percent) << l.text;
  }
  std::string empty;
  LONG v = 77;
  int p = 9;
  EXPECT_EQ(HtmParseLength(empty.data(), v, p), 0);
  EXPECT_EQ(v, 77);
  std::string red = "#ff0000";
  EXPECT_EQ(HtmColorFromValue(red.data(), 1), 0x0000FFu);
  red = "#ff0000";
  // COLORREF keeps red in the low byte, so #ff0000 reads 0x0000FF; a second argument of 0 adds
  // 0x2000000.
  EXPECT_EQ(HtmColorFromValue(red.data(), 0), 0x20000FFu);
  EXPECT_EQ(HtmAtoi("-99999999999"), -2147483647 - 1);
}

TEST(HtmAttributes, ListItemsSeparatedByCommasAndBlanks) {
  // Blanks around a comma belong to one separator, but ",," yields an empty item and trailing
  // blanks yield none.
  std::string text = " 1, 2 ,3 4,,5  ";
  char* rest = text.data();
  char* item;
  std::vector<std::string> items;
  while (HtmNextListItem(rest, item)) items.push_back(item);
  EXPECT_EQ(items, (std::vector<std::string>{"1", "2", "3", "4", "", "5"}));
}
