#include <gtest/gtest.h>
#include <iconv.h>

#include "win32/codepage.h"
#include "win32/system.h"

TEST(Cp932, ConvertsBothWaysAndRefusesBrokenText) {
  std::string sjis = "\x95\x5C\x8E\xA6";  // 表示
  auto utf8 = pel::cp932::ToUtf8(sjis);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(*utf8, "\xE8\xA1\xA8\xE7\xA4\xBA");
  EXPECT_EQ(pel::cp932::FromUtf8(*utf8), sjis);
  EXPECT_FALSE(pel::cp932::ToUtf8("\x81\x7F"));
  EXPECT_EQ(pel::cp932::ToUtf8Lossy("a\x81\x7F" "b"), "a\xEF\xBF\xBD\x7F" "b");
}

#include <functional>
#include <thread>

// Conversions share their converters within a thread: a refused or cut-off text leaves nothing
// behind for the next, in this thread or another.
TEST(Cp932, RefusedTextsLeaveNothingForTheNextConversion) {
  const std::string sjis = "\x95\x5C\x8E\xA6", utf8 = "\xE8\xA1\xA8\xE7\xA4\xBA";
  const std::u16string wide = u"\u8868\u793A";
  auto round = [&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(pel::cp932::FromUtf8("a\xE8\xA1"));  // cut inside a character
      EXPECT_EQ(pel::cp932::FromUtf8(utf8), sjis);
      EXPECT_FALSE(pel::cp932::ToUtf8("\x95"));  // a lead byte alone
      EXPECT_EQ(pel::cp932::ToUtf8(sjis), utf8);
      EXPECT_FALSE(pel::cp932::FromUtf16(u"\xD800"));  // half a pair
      EXPECT_EQ(pel::cp932::FromUtf16(wide), sjis);
      EXPECT_EQ(pel::cp932::ToUtf16(sjis), wide);
      EXPECT_EQ(pel::cp932::ToUtf8Lossy("a\x81\x7F" "b"), "a\xEF\xBF\xBD\x7F" "b");
    }
  };
  round();
  std::thread other(round);
  round();
  other.join();
}

#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

constexpr char16_t kDefaultWide = 0x30FB;

// The running system's iconv, the reference the built-in tables are held to.
std::optional<std::string> Iconv(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  char* at = out.data();
  size_t inLeft = text.size(), outLeft = out.size();
  bool ok = iconv(cd, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

std::optional<std::u16string> IconvWide(const char* from, std::string_view text) {
  auto bytes = Iconv("UTF-16LE", from, text);
  if (!bytes) return std::nullopt;
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes->size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                        static_cast<unsigned char>((*bytes)[i + 1]) << 8));
  return out;
}

// The UTF-16 text of CP932 bytes through MultiByteToWideChar, or nullopt with the error.
std::optional<std::u16string> Widen(std::string_view bytes, DWORD flags = 0, UINT cp = 932) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

std::string Narrow(std::u16string_view text, UINT cp = 932, DWORD flags = 0, const char* def = nullptr,
                   BOOL* used = nullptr) {
  int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, def, used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n) {
    EXPECT_EQ(WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, def, used), n);
  }
  return out;
}

}  // namespace

// Every single- and double-byte code (the NEC row 13, the NEC-selected and IBM extension rows and
// the user-defined area included) converts as iconv converts it, and back to iconv's choice
// among duplicate codes; what iconv refuses fails cleanly.
TEST(CodePages, EveryCp932CodeConvertsAsIconvSays) {
  int valid = 0, duplicates = 0;
  auto check = [&](const std::string& code) {
    auto expected = IconvWide("CP932", code);
    EXPECT_EQ(pel::cp932::ToUtf16(code), expected);
    EXPECT_EQ(pel::cp932::ToUtf8(code), Iconv("UTF-8", "CP932", code));
    auto strict = Widen(code, MB_ERR_INVALID_CHARS);
    if (!expected) {
      EXPECT_FALSE(strict) << std::hex << (int)(unsigned char)code[0];
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
      EXPECT_EQ(Widen(code), std::u16string(1, kDefaultWide));
      return;
    }
    ++valid;
    ASSERT_TRUE(strict);
    EXPECT_EQ(*strict, *expected);
    std::string back = Narrow(*strict);
    EXPECT_EQ(back, pel::cp932::FromUtf16(*strict).value_or("?"));
    EXPECT_EQ(pel::cp932::FromUtf16(*strict), Iconv("CP932", "UTF-16LE", std::string_view(
        reinterpret_cast<const char*>(strict->data()), strict->size() * 2)));
    if (back != code) {
      ++duplicates;
      EXPECT_EQ(Widen(back, MB_ERR_INVALID_CHARS), *expected) << "not a duplicate";
    }
  };
  for (int b = 0; b < 256; ++b)
    if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(b))) check(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  // 189 single-byte codes (0x80, 0xA0, 0xFD-0xFF refused), JIS X 0208 with the extension rows,
  // and 1880 user-defined codes; the NEC-selected rows duplicate the IBM rows.
  EXPECT_GT(valid, 9000);
  EXPECT_GT(duplicates, 300);
  // Fixed points, so that a different iconv cannot change the table unnoticed.
  EXPECT_EQ(Widen("\x5C\x7E\xA1"), u"\u005C\u007E\uFF61");
  EXPECT_EQ(Widen("\x81\x60\x87\x40\xED\x40\xFA\x40\xF0\x40"), u"\uFF5E\u2460\u7E8A\u2170\uE000");
  EXPECT_EQ(Narrow(u"\u2170\u2252\uFFE2"), "\xFA\x40\x81\xE0\x81\xCA");
}

// Whole texts go ASCII runs many bytes at a time: runs of every length up to past two blocks,
// between double-byte and half-width characters, then an ending that is whole or broken (a lead
// byte alone, a trail out of range, an unassigned pair, a byte that is never a character),
// convert as iconv converts them, or fail as iconv fails.
TEST(Cp932, TextsOfMixedRunsAndBrokenEndingsConvertAsIconvSays) {
  const std::string ascii = "The quick brown fox jumps over the lazy dog 0123456789/\\~";
  const char* pieces[] = {"\x95\x5C", "\xB1", "\x88\x9F\x82\xA0", "\xEA\xA4"};
  const char* endings[] = {"", "\x81", "\x81\x7F", "\x85\x40", "\x80", "\xA0", "\xFD", "\xDF", "x\x9F"};
  for (size_t run = 0; run <= 40; ++run)
    for (const char* piece : pieces)
      for (const char* ending : endings) {
        std::string text;
        for (int k = 0; k < 3; ++k) text += ascii.substr(0, run) + piece;
        text += ascii.substr(0, run % 17);
        text += ending;
        ASSERT_EQ(pel::cp932::ToUtf16(text), IconvWide("CP932", text)) << run << " " << text;
      }
}


// The tables are written at build time; here they meet the iconv of the running system. Every
// UTF-16 unit outside the surrogates narrows to the code iconv gives it, else to the default
// character; every CP1252 byte widens as iconv says (its five unassigned bytes to C1 controls).
TEST(CodePages, EveryUtf16UnitNarrowsAndEveryCp1252ByteWidensAsIconvSays) {
  int mapped = 0;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    std::u16string unit(1, static_cast<char16_t>(u));
    char le[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    auto expected = Iconv("CP932", "UTF-16LE", std::string_view(le, 2));
    BOOL used = FALSE;
    ASSERT_EQ(Narrow(unit, 932, 0, nullptr, &used), expected.value_or("?")) << std::hex << u;
    EXPECT_EQ(used != FALSE, !expected) << std::hex << u;
    EXPECT_EQ(pel::cp932::FromUtf16(unit), expected) << std::hex << u;
    if (auto utf8 = Iconv("UTF-8", "UTF-16LE", std::string_view(le, 2))) {
      EXPECT_EQ(pel::cp932::FromUtf8(*utf8), expected) << std::hex << u;
    }
    if (expected) ++mapped;
  }
  EXPECT_GT(mapped, 7000);
  // Broken UTF-8 and characters beyond the BMP, refused as iconv refuses them.
  for (std::string_view text : {"\xC0\xAF", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80",
                                "\xF8\x88\x80\x80\x80", "\xFF", "\xEF\xBF\xBE", "a\xE3\x81", "\xE3\x81\x82\x80"})
    EXPECT_EQ(pel::cp932::FromUtf8(text), Iconv("CP932", "UTF-8", text)) << text;
  EXPECT_FALSE(pel::cp932::FromUtf16(u"\U0001F600"));
  EXPECT_FALSE(pel::cp932::FromUtf16(std::u16string(1, u'\xDC00')));
  for (int b = 0; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    auto expected = IconvWide("CP1252", byte);
    EXPECT_EQ(Widen(byte, 0, 1252), expected.value_or(std::u16string(1, static_cast<char16_t>(b)))) << b;
  }
}

TEST(CodePages, BrokenSequencesGiveTheDefaultCharacterOrTheError) {
  struct Case {
    std::string bytes;
    UINT cp;
    std::u16string lenient;
  } cases[] = {
      {"\x81\x20", 932, u"\u30FB "},        // lead byte without a trail byte: the blank stays
      {"\x85\x40", 932, u"\u30FB"},         // unassigned pair
      {"a\x81", 932, u"a\u30FB"},           // lead byte at the end
      {std::string("\x81\0b", 3), 932, std::u16string(u"\u30FB\0b", 3)},  // the NUL stays
      {"\x80", 932, u"\u30FB"},
      // After runs of plain ASCII, taken eight bytes at a time: broken at the run's end.
      {"abcdefgh\x81\x20", 932, u"abcdefgh\u30FB "},
      {"abcdefghi\x81", 932, u"abcdefghi\u30FB"},
      {"0123456789abcdef\x85\x40xyz", 932, u"0123456789abcdef\u30FBxyz"},
      {"\xC3(", CP_UTF8, u"\uFFFD("},
      {"\xE3\x81", CP_UTF8, u"\uFFFD"},     // one broken character
      {"\xED\xA0\x80", CP_UTF8, u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xC0\xAF", CP_UTF8, u"\uFFFD\uFFFD"},           // overlong
      {"\xE9", 20127, u"?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Widen(c.bytes, 0, c.cp), c.lenient) << c.bytes;
    SetLastError(0);
    EXPECT_FALSE(Widen(c.bytes, MB_ERR_INVALID_CHARS, c.cp)) << c.bytes;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(CodePages, SizingRulesAndBadArguments) {
  char16_t w[8];
  char n[8];
  const char* text = "ab\x95\x5C";  // 3 characters
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);  // with the NUL
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, text, -1, w, 8), 4);
  EXPECT_EQ(std::u16string(w), u"ab\u8868");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab\u8868", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\U0001F600", 2, n, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(n, 4), "\xF0\x9F\x98\x80");

  struct Bad {
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {[&] { return MultiByteToWideChar(932, 0, text, -1, w, 3); }, ERROR_INSUFFICIENT_BUFFER},
      {[&] { return MultiByteToWideChar(932, 0, nullptr, 3, w, 8); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(932, 0, text, 0, w, 8); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(932, 0, text, -2, w, 8); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(932, 0, text, 4, nullptr, 8); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(932, 0, text, 4, w, -1); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(12345, 0, text, 4, w, 8); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(932, 0x100, text, 4, w, 8); }, ERROR_INVALID_FLAGS},
      {[&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, text, 2, w, 8); }, ERROR_INVALID_FLAGS},
      // half a double-byte character does not fit
      {[&] { return WideCharToMultiByte(932, 0, u"a\u8868", 2, n, 2, nullptr, nullptr); }, ERROR_INSUFFICIENT_BUFFER},
      {[&] { return WideCharToMultiByte(932, 0, nullptr, 2, n, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(932, 0, u"ab", 2, nullptr, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"ab", 2, n, 8, "?", nullptr); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, u"ab", 2, n, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {[&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, n, 8, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SetLastError(0);
    EXPECT_EQ(cases[i].call(), 0) << "case " << i;
    EXPECT_EQ(GetLastError(), cases[i].error) << "case " << i;
  }
}

// With room for the most a text can give (a unit a byte, two bytes a unit) the conversion
// writes into the caller's room at once: the same text, count and default flag as with the
// room it measured, over every code and unit, broken ones and a lead byte at the end included.
TEST(CodePages, AmpleRoomGivesWhatMeasuredRoomGives) {
  std::string bytes;
  for (int lead = 0; lead < 256; ++lead) {
    if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(lead))) {
      bytes += static_cast<char>(lead);
      continue;
    }
    for (int trail = 0x20; trail < 256; trail += 3) bytes += {static_cast<char>(lead), static_cast<char>(trail)};
  }
  bytes += '\x81';
  for (UINT cp : {932u, 1252u, 20127u}) {
    const std::u16string measured = Widen(bytes, 0, cp).value();
    std::u16string ample(bytes.size(), u'\0');
    ASSERT_EQ(MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), ample.data(),
                                  static_cast<int>(ample.size())),
              static_cast<int>(measured.size()))
        << cp;
    EXPECT_EQ(ample.substr(0, measured.size()), measured) << cp;
  }
  std::u16string units;
  for (uint32_t u = 1; u < 0x10000; ++u) units += static_cast<char16_t>(u);
  const struct {
    UINT cp;
    DWORD flags;
    const char* def;
  } narrows[] = {{932, 0, nullptr}, {932, WC_NO_BEST_FIT_CHARS, "\x81\x45"}, {1252, 0, "#"}, {20127, 0, nullptr}};
  for (const auto& c : narrows) {
    for (std::u16string_view text : {std::u16string_view(units), std::u16string_view(u"ab\u8868")}) {
      BOOL measuredUsed = TRUE, ampleUsed = FALSE;
      const std::string measured = Narrow(text, c.cp, c.flags, c.def, &measuredUsed);
      std::string ample(2 * text.size(), '\0');
      ASSERT_EQ(WideCharToMultiByte(c.cp, c.flags, text.data(), static_cast<int>(text.size()), ample.data(),
                                    static_cast<int>(ample.size()), c.def, &ampleUsed),
                static_cast<int>(measured.size()))
          << c.cp;
      EXPECT_EQ(ample.substr(0, measured.size()), measured) << c.cp;
      EXPECT_EQ(ampleUsed, measuredUsed) << c.cp;
    }
  }
}

TEST(CodePages, UnmappableCharactersAndTheDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(Narrow(u"a\u00E9", 932, 0, nullptr, &used), "a?");
  EXPECT_TRUE(used);
  EXPECT_EQ(Narrow(u"a\u00E9", 932, 0, "\x81\x45", &used), "a\x81\x45");  // a double-byte default
  EXPECT_EQ(Narrow(u"\u8868", 932, 0, nullptr, &used), "\x95\x5C");
  EXPECT_FALSE(used);
  // iconv's one-way mapping, refused on request.
  EXPECT_EQ(Narrow(u"\u00A5", 932, 0, nullptr, &used), "\x5C");
  EXPECT_EQ(Narrow(u"\u00A5", 932, WC_NO_BEST_FIT_CHARS, nullptr, &used), "?");
  EXPECT_TRUE(used);
  EXPECT_EQ(Narrow(u"\U0001F600", 932), "??");  // each half of the pair
  EXPECT_EQ(Narrow(u"x\xDC00", CP_UTF8), "x\xEF\xBF\xBD");
  EXPECT_EQ(Narrow(u"\u20AC\u00E9", 1252), "\x80\xE9");
  EXPECT_EQ(Narrow(u"\u20AC\u00E9", 20127), "??");
  EXPECT_EQ(Widen("\x80\x81", 0, 1252), u"\u20AC\u0081");
}

TEST(Cp932, LeadAndTrailByteRangesAtTheirEdges) {
  struct {
    int byte;
    bool lead, trail;
  } const cases[] = {
      {0x00, false, false}, {0x3F, false, false}, {0x40, false, true}, {0x5C, false, true},
      {0x7E, false, true},  {0x7F, false, false}, {0x80, false, true}, {0x81, true, true},
      {0x9F, true, true},   {0xA0, false, true},  {0xA1, false, true}, {0xDF, false, true},
      {0xE0, true, true},   {0xFC, true, true},   {0xFD, false, false}, {0xFF, false, false},
  };
  for (const auto& c : cases) {
    const auto b = static_cast<unsigned char>(c.byte);
    EXPECT_EQ(pel::cp932::IsLeadByte(b), c.lead) << c.byte;
    EXPECT_EQ(pel::cp932::IsTrailByte(b), c.trail) << c.byte;
  }
  // The conversion agrees: every lead byte with a trail byte makes one character, and a lead
  // byte before any other byte stands alone.
  for (int t = 0; t < 256; ++t) {
    const char text[] = {static_cast<char>(0x88), static_cast<char>(t)};
    const int units = MultiByteToWideChar(932, 0, text, 2, nullptr, 0);
    EXPECT_EQ(units, pel::cp932::IsTrailByte(static_cast<unsigned char>(t)) ? 1 : 2) << t;
  }
}

TEST(CodePages, LeadBytesAndCodePageInformation) {
  for (int c : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(c))) << c;
  for (int c : {0x40, 0x80, 0xA0, 0xDF, 0xFD}) EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(c))) << c;
  EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0x82));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0x82));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
  SetLastError(0);
  EXPECT_FALSE(IsDBCSLeadByteEx(999, 0x82));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.LeadByte[0], 0x81);
  EXPECT_EQ(info.LeadByte[3], 0xFC);
  EXPECT_EQ(info.LeadByte[4], 0);
  EXPECT_FALSE(GetCPInfo(932, nullptr));
  EXPECT_FALSE(GetCPInfo(4242, &info));
}

TEST(Cp932, TerminalTextAndAsciiCaseLeaveDoubleByteCharactersWhole) {
  // 山 is 0x8E 0x52: its trail byte is 'R'.
  EXPECT_EQ(pel::cp932::LowerAscii("ABC富士山xYz"), "abc富士山xyz");
  EXPECT_EQ(pel::cp932::UpperAscii("abc\x8E\x72xyz"), "ABC\x8E\x72XYZ");
  struct Case {
    std::string utf8, cp932;
  } cases[] = {
      {reinterpret_cast<const char*>(u8"天気 晴れ"), "天気 晴れ"},
      {reinterpret_cast<const char*>(u8"天気") + std::string("\xff\xfe") + reinterpret_cast<const char*>(u8"晴れ"),
       "天気  晴れ"},
      {"\xe5\xa4", "  "},  // a cut sequence: each of its bytes
      {"a\xed\xa0\x80z", "a   z"},                                // a surrogate is no character
      {reinterpret_cast<const char*>(u8"a😀b"), "a b"},            // no CP932 form
  };
  for (const Case& c : cases) EXPECT_EQ(pel::cp932::FromUtf8Lossy(c.utf8, ' '), c.cp932) << c.utf8;
}

TEST(Cp932, HalfWidthMappingOfLetterSignsAndKana) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ＡＢＣ　ａｂｃ１２３！", "ABC abc123!"},
      {"ガイド・パック。", "ｶﾞｲﾄﾞ･ﾊﾟｯｸ｡"},
      {"ヴァー", "ｳﾞｧｰ"},
      {"漢字とかな", "漢字とかな"},  // no half-width form: unchanged
      {"ヵ", "ヵ"},
      {"abc", "abc"},
  };
  for (const Case& c : cases) {
    char out[64] = {};
    int n = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_HALFWIDTH, c.in.c_str(), static_cast<int>(c.in.size()), out,
                         sizeof out);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.out) << c.in;
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_HALFWIDTH, c.in.c_str(), -1, nullptr, 0),
              static_cast<int>(c.out.size()) + 1);
  }
  char small[3];
  EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_HALFWIDTH, "ガイド", -1, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, 0x100, "a", -1, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}
