#include <gtest/gtest.h>

#include <string>

#include "win32/markup.h"
#include "win32/windows.h"

namespace {

// "ア" is 0x83 0x41: its trail byte is the letter 'A'. "ャ" is 0x83 0x61 ('a').
const std::string kA = "\x83\x41";
const std::string kSmallYa = "\x83\x61";

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

template <class... Args>
std::string Format(const char* format, Args... args) {
  char buffer[1024];
  int n = wsprintfA(buffer, format, args...);
  EXPECT_EQ(n, static_cast<int>(strlen(buffer)));
  return buffer;
}

}  // namespace

TEST(Strings, CharNextAndCharPrevFollowTheLeadByteRule) {
  std::string s = "a" + kA + "b\x81";  // ends in a lead byte without its trail byte
  const char* p = s.c_str();
  EXPECT_EQ(CharNextA(p), p + 1);
  EXPECT_EQ(CharNextA(p + 1), p + 3);
  EXPECT_EQ(CharNextA(p + 4), p + 5);  // the lone lead byte is one character
  EXPECT_EQ(CharNextA(p + 5), p + 5);  // never past the NUL
  EXPECT_EQ(CharPrevA(p, p + 3), p + 1);
  EXPECT_EQ(CharPrevA(p, p + 2), p + 1);  // from inside a character to its start
  EXPECT_EQ(CharPrevA(p, p + 1), p);
  EXPECT_EQ(CharPrevA(p, p), p);
  EXPECT_EQ(CharNextA(nullptr), nullptr);
  EXPECT_EQ(CharNextExA(CP_UTF8, p + 1, 0), p + 2);
  EXPECT_EQ(CharNextExA(932, p + 1, 0), p + 3);

  EXPECT_EQ(_mbsinc(U(s) + 1), U(s) + 3);
  EXPECT_EQ(_mbsdec(U(s), U(s) + 3), U(s) + 1);
  EXPECT_EQ(_mbsdec(U(s), U(s)), nullptr);
  EXPECT_TRUE(_ismbblead(0x83));
  EXPECT_FALSE(_ismbblead(0x41));
}

TEST(Strings, ComparisonsFoldAsciiLettersOnlyOutsideDoubleByteCharacters) {
  struct Case {
    std::string a, b;
    int exact, folded;  // signs of lstrcmpA and lstrcmpiA
  } cases[] = {
      {"abc", "ABC", 1, 0},
      {"a" + kA + "b", "A" + kA + "B", 1, 0},
      {kA, kSmallYa, -1, -1},  // trail bytes are not letters
      {"a", "B", 1, -1},
      {"abc", "ab", 1, 1},
      {"", "", 0, 0},
      {"\x82\xA0", "a", 1, 1},  // byte order
      {"_", "a", -1, -1},
  };
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const auto& c : cases) {
    EXPECT_EQ(lstrcmpA(c.a.c_str(), c.b.c_str()), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(lstrcmpiA(c.a.c_str(), c.b.c_str()), c.folded) << c.a << " / " << c.b;
    EXPECT_EQ(sign(_stricmp(c.a.c_str(), c.b.c_str())), c.folded) << c.a << " / " << c.b;
  }
  EXPECT_EQ(_strnicmp("abX", "ABy", 2), 0);
  EXPECT_NE(_strnicmp(kA.c_str(), kSmallYa.c_str(), 2), 0);
  EXPECT_EQ(lstrcmpA(nullptr, "a"), -1);
  EXPECT_EQ(lstrcmpiA("a", nullptr), 1);
  EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
  EXPECT_EQ(_stricmp(nullptr, "a"), _NLSCMPERROR);
}

TEST(Strings, CaseConversionLeavesDoubleByteCharactersAlone) {
  std::string s = "ab" + kSmallYa + "c" + kA + "d";
  std::string t = s;
  EXPECT_EQ(CharUpperA(t.data()), t.data());
  EXPECT_EQ(t, "AB" + kSmallYa + "C" + kA + "D");
  CharLowerA(t.data());
  EXPECT_EQ(t, s);
  _strupr(t.data());
  EXPECT_EQ(t, "AB" + kSmallYa + "C" + kA + "D");
  _strlwr(t.data());
  EXPECT_EQ(t, s);
  // The buffer forms stop at the length given, NULs included.
  std::string b("ab\0cd", 5);
  EXPECT_EQ(CharUpperBuffA(b.data(), 4), 4u);
  EXPECT_EQ(b, std::string("AB\0Cd", 5));
  std::string lead = "x\x83";  // a lead byte at the end of the buffer has no trail to protect
  CharLowerBuffA(lead.data(), 2);
  EXPECT_EQ(lead, "x\x83");
  // The single-character form.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t{'q'}))), uintptr_t{'Q'});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerA(reinterpret_cast<LPSTR>(uintptr_t{'Q'}))), uintptr_t{'q'});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t{0xB1}))), uintptr_t{0xB1});
  EXPECT_EQ(CharUpperBuffA(nullptr, 3), 0u);
  EXPECT_EQ(_strupr(nullptr), nullptr);
}

TEST(Strings, CopyAndConcatenateKeepWholeCharacters) {
  char buf[16];
  struct Case {
    std::string source;
    int size;
    std::string result;
  } cases[] = {
      {"abcdef", 4, "abc"},
      {"ab" + kA, 4, "ab"},  // the double-byte character needs bytes 3 and 4
      {"ab" + kA, 5, "ab" + kA},
      {"abc", 1, ""},
  };
  for (const auto& c : cases) {
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(lstrcpynA(buf, c.source.c_str(), c.size), buf);
    EXPECT_EQ(std::string(buf), c.result) << c.source << " " << c.size;
  }
  memset(buf, 'z', sizeof buf);
  lstrcpynA(buf, "abc", 0);
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(lstrcpyA(buf, "ab"), buf);
  EXPECT_EQ(lstrcatA(buf, kA.c_str()), buf);
  EXPECT_EQ(std::string(buf), "ab" + kA);
  EXPECT_EQ(lstrlenA(buf), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"ab"), 2);
  EXPECT_EQ(lstrcpyA(nullptr, "a"), nullptr);
  EXPECT_EQ(lstrcpyA(buf, nullptr), nullptr);
  EXPECT_EQ(lstrcatA(buf, nullptr), nullptr);
  EXPECT_EQ(lstrcpynA(buf, nullptr, 4), nullptr);

  unsigned char m[8];
  memset(m, 'z', sizeof m);
  _mbsnbcpy(m, U("a" + kA), 2);  // cuts "ア": its lead byte becomes NUL
  EXPECT_EQ(m[0], 'a');
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 'z');
  _mbsnbcpy(m, U("ab"), 5);  // pads with NULs
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m), 6), std::string("ab\0\0\0z", 6));
  EXPECT_EQ(_mbsnbcpy(nullptr, U("a"), 1), nullptr);
}

TEST(Strings, MultibyteSearchesMatchWholeCharacters) {
  std::string s = kA + "A" + kA + "A";
  const unsigned char* p = U(s);
  EXPECT_EQ(_mbschr(p, 'A'), p + 2);  // not the trail byte at 1
  EXPECT_EQ(_mbsrchr(p, 'A'), p + 5);
  EXPECT_EQ(_mbschr(p, 0x8341), p);
  EXPECT_EQ(_mbsrchr(p, 0x8341), p + 3);
  EXPECT_EQ(_mbschr(p, 0), p + 6);
  EXPECT_EQ(_mbschr(p, 'B'), nullptr);
  EXPECT_EQ(_mbsstr(p, U("A")), p + 2);
  EXPECT_EQ(_mbsstr(p, U("A" + kA)), p + 2);
  EXPECT_EQ(_mbsstr(U("x\x83\x41\x41"), U("\x41\x41")), nullptr);  // would start on a trail byte
  EXPECT_EQ(_mbsstr(p, U("")), p);
  EXPECT_EQ(_mbschr(nullptr, 'a'), nullptr);
  EXPECT_EQ(_mbsstr(p, nullptr), nullptr);
}

TEST(Strings, FormatterSubset) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {Format("%d|%i", -5, 7), "-5|7"},
      {Format("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
      {Format("%.3d", 7), "007"},
      {Format("%u", -1), "4294967295"},
      {Format("%x %X %#x %#X", 255, 255, 255, 0), "ff FF 0xff 0"},
      {Format("%lx %ld", LONG{-1}, LONG{-2}), "ffffffff -2"},
      {Format("%hd %hu", 65535, 65537), "-1 1"},
      {Format("%I64d %I64x", LONGLONG{-1234567890123}, ULONGLONG{0x123456789AULL}), "-1234567890123 123456789a"},
      {Format("%s|%5s|%-4s|%.2s", "ab", "ab", "ab", "abc"), "ab|   ab|ab  |ab"},
      {Format("%.2s", ("a" + kA).c_str()), "a"},  // precision never splits a character
      {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Format("%S|%ls|%hs", u"\u8868", u"x", "y"), "\x95\x5C|x|y"},
      {Format("%c%C%lc", 'a', u'\u8868', u'b'), "a\x95\x5C" "b"},
      {Format("100%% %f %"), "100% f "},
      {Format("%p", reinterpret_cast<void*>(0xAB)), "00000000000000AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  const char unterminated[3] = {'a', 'b', 'c'};  // a precision bounds the read
  EXPECT_EQ(Format("%.2s", unterminated), "ab");
}

TEST(Strings, FormatterStopsAt1024BytesWithoutSplittingACharacter) {
  char out[1100];
  std::string longText(2000, 'x');
  EXPECT_EQ(wsprintfA(out, "%s", longText.c_str()), 1023);
  EXPECT_EQ(strlen(out), 1023u);
  std::string cut = std::string(1022, 'x') + kA;  // "ア" would need bytes 1023 and 1024
  EXPECT_EQ(wsprintfA(out, "%s", cut.c_str()), 1022);
  EXPECT_EQ(wsprintfA(out, "%2000d", 1), 1023);
  EXPECT_EQ(wsprintfA(nullptr, "%d", 1), 0);
  EXPECT_EQ(wsprintfA(out, nullptr), 0);
  EXPECT_EQ(out[0], '\0');
}

TEST(Strings, NumberToText) {
  char buf[70];
  struct Case {
    std::string got, expected;
  } cases[] = {
      {_itoa(-123, buf, 10), "-123"},
      {_itoa(-1, buf, 16), "ffffffff"},
      {_itoa(5, buf, 2), "101"},
      {_itoa(35, buf, 36), "z"},
      {_ltoa(LONG{-2147483647 - 1}, buf, 10), "-2147483648"},
      {_ultoa(ULONG{4294967295u}, buf, 10), "4294967295"},
      {_i64toa(LONGLONG{-9000000000}, buf, 10), "-9000000000"},
      {_ui64toa(~ULONGLONG{0}, buf, 16), "ffffffffffffffff"},
      {_itoa(0, buf, 8), "0"},
      {_itoa(10, buf, 1), ""},
      {_itoa(10, buf, 37), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_EQ(_itoa(1, nullptr, 10), nullptr);
}

TEST(MbString, CaseFoldedComparisonTakesFullWidthCapitalsAndLeavesKanaWhole) {
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"Abc", "aBC", 0},
      {"ＡＢＣ", "ａｂｃ", 0},
      {"ＡＢＣ", "abc", 1},  // full-width and half-width stay apart
      {kA, kSmallYa, -1},    // trail bytes 'A' and 'a' are no letters
      {"abc", "abd", -1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    int r = _mbsicmp(U(c.a), U(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  std::string text = "ＸYz" + kA;
  _mbslwr(reinterpret_cast<unsigned char*>(text.data()));
  EXPECT_EQ(text, "ｘyz" + kA);
  EXPECT_EQ(_mbsicmp(nullptr, U("a")), _NLSCMPERROR);
}

TEST(Strings, MarkupEscapeTurnsTheFourMarkupCharactersIntoEntities) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a<b>&\"c\"'", "a&lt;b&gt;&amp;&quot;c&quot;'"},
      {"&amp;", "&amp;amp;"},  // escaped again, not taken for an entity
      {kA + "<" + kSmallYa, kA + "&lt;" + kSmallYa},
      {std::string("a\0<", 3), std::string("a\0&lt;", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(pel::markup::Escape(c.in), c.out) << c.in;
}
