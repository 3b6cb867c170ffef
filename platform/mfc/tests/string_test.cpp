// CString over CP932 text: the double-byte cases where a trail byte looks like an ASCII
// character, formatting, resources and the buffer protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "mfc/afx.h"

namespace {

// "表" and "ソ" end in 0x5C ('\'), "ャ" (0x83 0x83) and "\x83\x61" have trail bytes in the
// letter ranges.
struct Case {
  const char* name;
  const char* input;
  // Takes the string by value, so a row may edit it freely, and returns text even for numeric
  // results.
  std::function<CString(CString)> op;
  const char* expected;
};

// Turns positions and comparison results into text, so that every row can be checked by one string
// comparison.
CString Num(int n) {
  CString s;
  s.Format("%d", n);
  return s;
}

// Positions and lengths count bytes, not characters. In "表\\x" the first character fills bytes 0
// and 1, so the real backslash is found at 2, not at the trail byte 1. Likewise Right(2) of "表示"
// is the one character "示". Edits must step over whole characters: a match on a trail byte would
// cut a character in half.
const Case kCases[] = {
    {"find skips trail byte", "表\\x", [](CString s) { return Num(s.Find('\\')); }, "2"},
    {"find none inside char", "表示", [](CString s) { return Num(s.Find('\\')); }, "-1"},
    {"find from start", "a\\表\\", [](CString s) { return Num(s.Find('\\', 2)); }, "4"},
    {"find text at char start only", "\x83\x5C\x5C", [](CString s) { return Num(s.Find("\x5C")); }, "2"},
    {"reverse find skips trail", "a\\ソ", [](CString s) { return Num(s.ReverseFind('\\')); }, "1"},
    {"find one of", "表示.txt", [](CString s) { return Num(s.FindOneOf("\\.")); }, "4"},
    {"replace char", "C:\\表示\\ソ", [](CString s) { s.Replace('\\', '/'); return s; }, "C:/表示/ソ"},
    {"replace text", "ソソa", [](CString s) { s.Replace("\x5C", "/"); return s; }, "ソソa"},
    {"replace word", "表示と表示", [](CString s) { s.Replace("表示", "x"); return s; }, "xとx"},
    {"remove", "\\表\\", [](CString s) { s.Remove('\\'); return s; }, "表"},
    {"upper keeps trail", "a\x83\x61z", [](CString s) { s.MakeUpper(); return s; }, "A\x83\x61Z"},
    {"lower keeps trail", "A\x83\x41Z", [](CString s) { s.MakeLower(); return s; }, "a\x83\x41z"},
    {"reverse by chars", "aソb", [](CString s) { s.MakeReverse(); return s; }, "bソa"},
    {"trim right char keeps trail", "ソ\\", [](CString s) { s.TrimRight('\\'); return s; }, "ソ"},
    {"trim right set", "表示  \t", [](CString s) { s.TrimRight(); return s; }, "表示"},
    {"trim left set dbcs", "　　x", [](CString s) { s.TrimLeft("　"); return s; }, "x"},
    {"span including dbcs", "ああいa", [](CString s) { return s.SpanIncluding("あい"); }, "ああい"},
    {"span excluding", "ab表cd", [](CString s) { return s.SpanExcluding("表"); }, "ab"},
    {"compare no case", "ABC", [](CString s) { return Num(s.CompareNoCase("abc")); }, "0"},
    {"mid clamps", "abc", [](CString s) { return s.Mid(1, 99); }, "bc"},
    {"mid past end", "abc", [](CString s) { return s.Mid(7); }, ""},
    {"left negative", "abc", [](CString s) { return s.Left(-1); }, ""},
    {"right", "表示", [](CString s) { return s.Right(2); }, "示"},
    {"insert and delete", "abc", [](CString s) { s.Insert(1, "表"); s.Delete(0); return s; }, "表bc"},
};

TEST(CStringTest, DoubleByteTable) {
  for (const Case& c : kCases) {
    // The row's name is printed on failure, since all rows share this line.
    EXPECT_STREQ(c.op(CString(c.input)), c.expected) << c.name;
  }
}

TEST(CStringTest, FormatTakesStringsAndWin32Widths) {
  CString name("表示");
  CString s;
  LONG l = -5;
  // `name` is passed as an object, without a cast. The 1 is widened before the shift, as 40 bits
  // do not fit a 32-bit int.
  s.Format("%s|%5d|%ld|%I64d|%c|%.2f|%%", name, 42, l, static_cast<LONGLONG>(1) << 40, 'x', 1.5);
  EXPECT_STREQ(s, "表示|   42|-5|1099511627776|x|1.50|%");

  // A number in the format's place selects a string resource, which is then used as the format.
  s.Format(100, "a.txt", 3);
  EXPECT_STREQ(s, "ファイル a.txt を 3 件読みました");

  // Inserts are numbered from 1, so the text can use them in another order: %1 is 7 and %2 is "x".
  s.FormatMessage("%2 と %1!d!", 7, "x");
  EXPECT_STREQ(s, "x と 7");
}

TEST(CStringTest, LoadStringAndBuffers) {
  CString s;
  EXPECT_TRUE(s.LoadString(101));
  EXPECT_STREQ(s, "表示");
  // A missing resource also empties the string, which still held "表示" from the load above.
  EXPECT_FALSE(s.LoadString(9999));
  EXPECT_TRUE(s.IsEmpty());

  CString b("ab");
  // Room for 10 bytes plus the null; the old contents stay readable.
  char* p = b.GetBuffer(10);
  EXPECT_STREQ(p, "ab");
  strcpy(p, "表示です");
  // Without an argument the length is taken from the terminating null: four double-byte
  // characters, 8 bytes. It must follow direct writes, or the string would keep its old length.
  b.ReleaseBuffer();
  EXPECT_EQ(b.GetLength(), 8);
  b.GetBuffer(0);
  // An explicit length cuts the text at 2 bytes, leaving the first character.
  b.ReleaseBuffer(2);
  EXPECT_STREQ(b, "表");

  CString a("x");
  // The right side is built first as "表yz" and leaves b unchanged.
  a += b + "y" + 'z';
  EXPECT_TRUE(a == "x表yz");
  EXPECT_TRUE(CString("a") < CString("b"));
}

}  // namespace
