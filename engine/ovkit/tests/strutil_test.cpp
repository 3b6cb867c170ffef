#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ovkit/exception.h"
#include "ovkit/sortedtable.h"
#include "ovkit/strutil.h"

using namespace orvane;

namespace {
std::string Take(char* p) {
  std::string s(p);
  std::free(p);
  return s;
}
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TEST(StrUtil, CompressWhitespace) {
  struct Case {
    const char* in;
    int keep;
    const char* out;
  } cases[] = {
      {"  a \t b\n\n\nc  ", 1, "a b\n\nc"},
      {"  a \t b\n\n\nc  ", 0, "a b c"},
      {"a \n b", 1, "a b"},  // one line feed is no paragraph
      {" \t\r\n ", 1, ""},
      {"x", 0, "x"},
      {"\x81\x40 \x81\x40", 0, "\x81\x40 \x81\x40"},
  };
  for (const Case& c : cases) {
    char buf[64];
    uint32_t n = StrUtil::CompressWhitespace(c.in, buf, StrUtil::kToNul, c.keep);
    EXPECT_EQ(std::string(buf), c.out) << c.in;
    EXPECT_EQ(n, std::strlen(c.out));
  }
  // In place over a counted range: no NUL is written after the result.
  char text[] = "  a  b  #";
  uint32_t n = StrUtil::CompressWhitespace(text, text, 8, 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(text, 3), "a b");
  EXPECT_EQ(text[8], '#');
}

TEST(StrUtil, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int n;  // 0: CompareNoCase
    int sign;
  } cases[] = {
      {"ABC", "abd", 0, -1}, {"abc", "ABC", 0, 0},      {"\x81", "a", 0, -1},
      {"a", "\x81", 0, 1},   {"abcX", "ABCy", 3, 0},    {"abcX", "ABCy", 4, -1},
      {"zz", "aa", -1, 0},   {"ab", "abc", 0, -1},      {"[", "a", 0, -1},  // '[' is not a letter
  };
  for (const Case& c : cases) {
    int r = c.n == 0 ? StrUtil::CompareNoCase(c.a, c.b) : StrUtil::CompareNoCaseN(c.a, c.b, c.n);
    EXPECT_EQ(Sign(r), c.sign) << c.a << " " << c.b;
  }
  EXPECT_EQ(StrUtil::IsPrefix("", "x"), 1);
  EXPECT_EQ(StrUtil::IsPrefix("ab", "abc"), 1);
  EXPECT_EQ(StrUtil::IsPrefix("Ab", "abc"), 0);
  EXPECT_EQ(StrUtil::IsPrefixNoCase("Ab", "aBc"), 1);
  EXPECT_EQ(StrUtil::IsPrefixNoCase("abcd", "abc"), 0);
}

TEST(StrUtil, CopiesAndJoins) {
  EXPECT_EQ(Take(StrUtil::Duplicate("hello")), "hello");
  EXPECT_EQ(Take(StrUtil::Duplicate("hello", 3)), "hel");
  EXPECT_EQ(Take(StrUtil::Duplicate("hi", 10)), "hi");
  EXPECT_EQ(Take(StrUtil::DuplicateLower("MiXeD\x82\x60")), "mixed\x82\x60");
  EXPECT_THROW(StrUtil::Duplicate(nullptr), InvalidArgument);
  EXPECT_EQ(StrUtil::DuplicateOrNull(nullptr), nullptr);
  EXPECT_EQ(Take(StrUtil::DuplicateOrNull("x")), "x");
  EXPECT_EQ(Take(StrUtil::Concatenate("name", ".ext")), "name.ext");
  EXPECT_EQ(Take(StrUtil::ConcatenateN(3, "dir", "/", "name")), "dir/name");
  EXPECT_EQ(Take(StrUtil::ConcatenateN(0)), "");

  char buf[8] = "#######";
  EXPECT_EQ(StrUtil::CopyN(buf, "abc", 0), buf);
  char* end = StrUtil::CopyN(buf, "abcdef", 4);
  EXPECT_EQ(end - buf, 4);
  EXPECT_EQ(std::string(buf), "abcd###");  // no NUL written
  end = StrUtil::CopyLowerN(buf, "XY", 5);  // stops before the source's NUL
  EXPECT_EQ(end - buf, 2);
  EXPECT_EQ(std::string(buf), "xycd###");
}

TEST(StrUtil, LowerCopyIsNotDoubleByteAware) {
  // ア is 0x83 0x41: its second byte is folded like a letter.
  char buf[4] = {};
  StrUtil::CopyLowerN(buf, "\x83\x41Z", 3);
  EXPECT_EQ(std::string(buf), "\x83\x61z");
}

TEST(SortedTables, ValuesAndFirstCharacters) {
  const uint32_t values[] = {3, 7, 7, 20, 0xFFFFFFF0u};
  struct {
    uint32_t value;
    bool found;
  } cases[] = {{0, false}, {3, true}, {7, true}, {8, false}, {20, true}, {0xFFFFFFF0u, true}, {0xFFFFFFFFu, false}};
  for (const auto& c : cases) EXPECT_EQ(SortedTableContains(values, 5, c.value), c.found) << c.value;
  EXPECT_FALSE(SortedTableContains(values, 0, 3));

  // Sorted by first character: single bytes, then double-byte characters by both bytes.
  const char* const chars[] = {"(", "a-rest", "\x81\x75", "\x81\x77tail", "\x83\x41"};
  struct {
    const char* text;
    bool found;
  } texts[] = {{"(x", true},          {"a", true},           {"b", false},
               {"\x81\x77", true},    {"\x81\x77other", true}, {"\x81\x76", false},
               {"\x83\x41\x83\x42", true}, {"\x83\x42", false}, {"!", false}};
  for (const auto& t : texts) EXPECT_EQ(SortedCharTableContains(chars, 5, t.text), t.found) << t.text;
  EXPECT_FALSE(SortedCharTableContains(chars, 0, "("));

  EXPECT_LT(CompareFirstChar("\x81\x40z", "\x81\x41" "a"), 0);  // second byte of a lead decides
  EXPECT_EQ(CompareFirstChar("ab", "az"), 0);                 // a single byte does not
  EXPECT_GT(CompareFirstChar("\xE0\x40", "\x9F\xFC"), 0);
}
