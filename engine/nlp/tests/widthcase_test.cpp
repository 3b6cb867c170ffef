// Width and case normalisation, checked against the C library's own code page 932.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

#include "nlp/nlpenv.h"

using namespace orvane;

namespace {

// UTF-8 text in code page 932, as iconv converts it.
std::string Cp932(const char8_t* utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(reinterpret_cast<const char*>(utf8));
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<size_t>(-1)) << reinterpret_cast<const char*>(utf8);
  out.resize(out.size() - outLeft);
  return out;
}

std::string Normalize(const std::string& text) {
  std::string out(2 * text.size() + 2, '\0');
  uint32_t n = NormalizeWidthAndCase(text.data(), out.data(), static_cast<uint32_t>(text.size()));
  if ((n & 0xFFFF) == kTextUnchanged) return "<unchanged>";
  out.resize(n);
  return out;
}

std::string Utf8Char(char32_t c) {
  std::string s;
  if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (c & 0x3F));
  return s;
}

class Switches {
 public:
  Switches(int caseOn, int asciiOn, int kanaOn) {
    nlpenv::EngCaseInsensitive = caseOn;
    nlpenv::EngMBInsensitive = asciiOn;
    nlpenv::KanaMBInsensitive = kanaOn;
  }
  ~Switches() { nlpenv::EngCaseInsensitive = nlpenv::EngMBInsensitive = nlpenv::KanaMBInsensitive = 1; }
};

}  // namespace

TEST(WidthAndCase, LettersAndBlanks) {
  EXPECT_EQ(Normalize("AB c"), Cp932(u8"ａｂ　ｃ"));
  EXPECT_EQ(Normalize("AB c").size(), 8u);
  {
    Switches s(1, 0, 1);
    EXPECT_EQ(Normalize("AB c"), "ab\x81\x40" "c");
  }
  {
    Switches s(0, 1, 1);
    EXPECT_EQ(Normalize("AB c"), Cp932(u8"ＡＢ　ｃ"));
  }
}

TEST(WidthAndCase, EveryPrintableAsciiCharacterAgainstCodePage932) {
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (c == 0x22 || c == 0x27 || c == 0x5C) continue;
    int wide = (c >= 'A' && c <= 'Z') ? c + 0x20 : c;  // folded first
    std::string expected = Cp932(reinterpret_cast<const char8_t*>(Utf8Char(0xFF01 + wide - 0x21).c_str()));
    EXPECT_EQ(Normalize(std::string(1, static_cast<char>(c))), expected) << std::hex << c;
  }
  // Three characters take other full-width forms than the code page's.
  struct Case {
    char c;
    const char8_t* form;
  } exceptions[] = {{'"', u8"”"}, {'\'', u8"’"}, {'\\', u8"￥"}};
  for (const Case& e : exceptions) EXPECT_EQ(Normalize(std::string(1, e.c)), Cp932(e.form)) << e.c;
  EXPECT_EQ(Normalize("-~"), "\x81\x7C\x81\x60");
}

// Each byte below 0x80 under the four settings of the case and ASCII width switches: folded
// first, then widened as the code page widens it (the three exceptions above), blanks always
// widened, controls copied.
TEST(WidthAndCase, EveryAsciiByteUnderEverySetting) {
  const std::map<int, const char8_t*> exceptions = {{'"', u8"”"}, {'\'', u8"’"}, {'\\', u8"￥"}};
  for (int caseOn = 0; caseOn <= 1; ++caseOn) {
    for (int asciiOn = 0; asciiOn <= 1; ++asciiOn) {
      Switches s(caseOn, asciiOn, 1);
      for (int c = 0; c < 0x80; ++c) {
        const int folded = caseOn && c >= 'A' && c <= 'Z' ? c + 0x20 : c;
        std::string expected(1, static_cast<char>(folded));
        if (c == 0x20) {
          expected = "\x81\x40";
        } else if (asciiOn && c > 0x20 && c < 0x7F) {
          const auto e = exceptions.find(folded);
          expected = e != exceptions.end() ? Cp932(e->second)
                                           : Cp932(reinterpret_cast<const char8_t*>(Utf8Char(0xFF01 + folded - 0x21).c_str()));
        }
        EXPECT_EQ(Normalize(std::string(1, static_cast<char>(c)) + "\x88\x9F"), expected + "\x88\x9F")
            << std::hex << c << " case " << caseOn << " width " << asciiOn;
      }
    }
  }
}

TEST(WidthAndCase, HalfWidthKatakana) {
  // 0xA1 to 0xDF in order, as their full-width forms.
  const char8_t* forms =
      u8"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
  std::string all;
  for (int c = 0xA1; c <= 0xDF; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Normalize(all), Cp932(forms));

  struct Pair {
    const char* half;
    const char8_t* full;
  } pairs[] = {
      {"\xB3\xDE", u8"ヴ"}, {"\xB6\xDE", u8"ガ"}, {"\xB7\xDE", u8"ギ"}, {"\xB8\xDE", u8"グ"}, {"\xB9\xDE", u8"ゲ"},
      {"\xBA\xDE", u8"ゴ"}, {"\xBB\xDE", u8"ザ"}, {"\xBC\xDE", u8"ジ"}, {"\xBD\xDE", u8"ズ"}, {"\xBE\xDE", u8"ゼ"},
      {"\xBF\xDE", u8"ゾ"}, {"\xC0\xDE", u8"ダ"}, {"\xC1\xDE", u8"ヂ"}, {"\xC2\xDE", u8"ヅ"}, {"\xC3\xDE", u8"デ"},
      {"\xC4\xDE", u8"ド"}, {"\xCA\xDE", u8"バ"}, {"\xCB\xDE", u8"ビ"}, {"\xCC\xDE", u8"ブ"}, {"\xCD\xDE", u8"ベ"},
      {"\xCE\xDE", u8"ボ"}, {"\xCA\xDF", u8"パ"}, {"\xCB\xDF", u8"ピ"}, {"\xCC\xDF", u8"プ"}, {"\xCD\xDF", u8"ペ"},
      {"\xCE\xDF", u8"ポ"},
      // Characters without a voiced form keep the mark as a character of its own.
      {"\xB1\xDE", u8"ア゛"}, {"\xB6\xDF", u8"カ゜"}, {"\xDE", u8"゛"}, {"\xCA", u8"ハ"},
  };
  for (const Pair& p : pairs) EXPECT_EQ(Normalize(p.half), Cp932(p.full)) << p.half;

  Switches off(1, 1, 0);
  EXPECT_EQ(Normalize("\xCA\xDF" "a"), "\xCA\xDF\x82\x81");
}

TEST(WidthAndCase, DoubleByteCharactersStayWhole) {
  // A trail byte in the letter range is not a letter; full-width capitals are.
  EXPECT_EQ(Normalize("\x83\x41" "A"), Cp932(u8"アａ"));
  EXPECT_EQ(Normalize("x\x82\x60\x82\x79"), Cp932(u8"ｘａｚ"));
  {
    Switches s(0, 1, 1);
    EXPECT_EQ(Normalize("x\x82\x60"), Cp932(u8"ｘＡ"));
  }
  // Bytes outside every rule, and a lead byte cut off at the end, are copied.
  EXPECT_EQ(Normalize(std::string("\x01\x7F\x80\xA0\xFD", 5) + "a\x83"), std::string("\x01\x7F\x80\xA0\xFD", 5) + "\x82\x81\x83");
}

TEST(WidthAndCase, TextThatNeedsNoChangeIsNotWritten) {
  struct Case {
    std::string text;
    bool unchanged;
  } cases[] = {
      {Cp932(u8"ひらがなと漢字"), true},
      {"", true},
      {"\x82\x81\x82\x9A", true},  // small full-width letters
      {"\x82\x60", false},          // a capital one
      {Cp932(u8"漢字") + "A", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Normalize(c.text) == "<unchanged>", c.unchanged) << c.text;
  EXPECT_EQ(Normalize(Cp932(u8"漢字") + "A"), Cp932(u8"漢字ａ"));
  // The answer keeps the upper bits of the length.
  std::string big(0x10002, '\x88');  // double-byte characters all the way
  char none;
  EXPECT_EQ(NormalizeWidthAndCase(big.data(), &none, 0x10002), 0x1FFFFu);
}
