// Japanese code detection and conversion, encoded words, quoted-printable lines and Base64.
#include <gtest/gtest.h>

#include <string>

#include "codes.h"
#include "newsrender/newsrender.h"
#include "win32/registry.h"

namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

void SetMode(DWORD mode) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Pellucrane\\ZadezaVoriviz\\2.0", &key), 0);
  RegSetValueExA(key, "KanjiConvMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  RegCloseKey(key);
}

// The JIS text of "あい" (0x2422 0x2424) and its Shift-JIS form.
const std::string kJis = B({0x1B, '$', 'B', 0x24, 0x22, 0x24, 0x24, 0x1B, '(', 'B'});
const std::string kSjis = B({0x82, 0xA0, 0x82, 0xA2});

}  // namespace

TEST(Detect, DecidesAsTheRulesSay) {
  struct Case {
    std::string text;
    nwr::Code code;
  } cases[] = {
      {"plain ascii\r\n", nwr::kDetect},
      {kJis, nwr::kJis},
      {B({0x0E, 0x31, 0x0F}), nwr::kJis},
      {B({0x82, 0xA0}), nwr::kSjis},
      {B({0xC6, 0xFC, 0x82, 0xA0}), nwr::kEuc},          // EUC found first stays
      {B({0x82, 0xA0, 0xC6, 0xFC}), nwr::kCopy},         // an EUC pair after Shift-JIS
      {B({0xA4, 0xA2}), nwr::kDetect},                   // two half-width kana decide nothing
      {B({0xB1, 0x82, 0xA0}), nwr::kSjis},               // kana before a Shift-JIS pair
      {B({0x82, 0x20}), nwr::kCopy},                     // a lead byte without its trail
      {B({0x82, 0xA0}) + kJis, nwr::kCopy},              // JIS after Shift-JIS
      {B({0x01, 0x02, 'a'}), nwr::kCopy},                // odd bytes are half or more
      {B({0x82}), nwr::kDetect},                         // a lead byte standing last ends the scan
      {B({0xFF, 0xFE, 'a', 0, 'b', 0}), nwr::kUtf16},    // with a byte-order mark
      {B({'a', 0, 'b', 0, 'c', 0}), nwr::kUtf16},
  };
  for (const Case& c : cases) EXPECT_EQ(nwr::DetectCode(c.text), c.code) << testing::PrintToString(c.text);
}

TEST(Convert, EveryInputCodeToShiftJis) {
  EXPECT_EQ(nwr::ToSjis(kJis, nwr::kJis), kSjis);
  EXPECT_EQ(nwr::ToSjis(B({0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B'}), nwr::kDetect), B({0x82, 0xA0}));
  EXPECT_EQ(nwr::ToSjis(B({0xA4, 0xA2, 0x8E, 0xB1}), nwr::kEuc), B({0x82, 0xA0, 0xB1}));
  EXPECT_EQ(nwr::ToSjis(B({0x1B, '(', 'I', 0x31, 0x1B, '(', 'B', 'x'}), nwr::kJis), B({0xB1, 'x'}));
  EXPECT_EQ(nwr::ToSjis(B({0xFF, 0xFE, 0x42, 0x30, 'a', 0}), nwr::kUtf16), B({0x82, 0xA0, 'a'}));
  EXPECT_EQ(nwr::ToSjis(B({0xFF, 0xFE, 0x42, 0x30}), nwr::kDetect), B({0x82, 0xA0}));
  // Line ends become CR LF for every code but the copy and UTF-16.
  EXPECT_EQ(nwr::ToSjis("a\nb\rc\r\nd", nwr::kSjis), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(nwr::ToSjis("a\nb", nwr::kCopy), "a\nb");
  // A Shift-JIS pair whose trail byte is a backslash stays whole.
  EXPECT_EQ(nwr::ToSjis(B({0x95, 0x5C, '\n'}), nwr::kSjis), B({0x95, 0x5C, '\r', '\n'}));
}

TEST(Convert, ModeSelectsTheInputCode) {
  EXPECT_EQ(nwr::CodeForMode(-1, true), nwr::kDetect);
  EXPECT_EQ(nwr::CodeForMode(0, false), nwr::kDetect);
  EXPECT_EQ(nwr::CodeForMode(0, true), nwr::kJis);
  EXPECT_EQ(nwr::CodeForMode(1, false), nwr::kSjis);
  EXPECT_EQ(nwr::CodeForMode(2, false), nwr::kJis);
  EXPECT_EQ(nwr::CodeForMode(3, false), nwr::kEuc);
  EXPECT_EQ(nwr::CodeForMode(4, true), nwr::kCopy);
  EXPECT_EQ(nwr::CodeForMode(5, false), nwr::kUtf16);
  EXPECT_EQ(nwr::CodeForMode(9, false), nwr::kDetect);
}

TEST(EncodedWords, DecodeAndConvert) {
  std::string b = "=?ISO-2022-JP?B?" + nwr::Base64(kJis) + "?=";
  EXPECT_EQ(nwr::DecodeHeaderValue(" " + b + " end", -1), " " + kSjis + " end");
  // Q words decode =XX and underscores, without a line break of their own.
  EXPECT_EQ(nwr::DecodeHeaderValue("=?iso-2022-jp?Q?=1B$B$\"$$=1B(B_x?=", -1), kSjis + " x");
  // Incomplete words are text; an unknown encoding letter leaves the rest as it stands.
  EXPECT_EQ(nwr::DecodeHeaderValue("a =? b =?x?B", -1), "a =? b =?x?B");
  EXPECT_EQ(nwr::DecodeHeaderValue(b + " =?x?Z?abc?= " + b, -1), kSjis + " =?x?Z?abc?= " + b);
  // Without a word the value is converted with the mode.
  EXPECT_EQ(nwr::DecodeHeaderValue(kJis, -1), kSjis);
  EXPECT_EQ(nwr::DecodeHeaderValue(kJis, 4), kJis);
}

TEST(EncodedWords, ComposedFromShiftJis) {
  EXPECT_EQ(nwr::SjisToJis(B({'a', 0x82, 0xA0, 0x82, 0xA2, 0xB1, 'b'})),
            B({'a', 0x1B, '$', 'B', 0x24, 0x22, 0x24, 0x24, 0x1B, '(', 'B', 0x0E, 0x31, 0x0F, 'b'}));
  EXPECT_EQ(nwr::EncodeWordJis("ascii"), "ascii");
  std::string word = nwr::EncodeWordJis("x " + kSjis + ".jpg");
  ASSERT_EQ(word.rfind("x =?ISO-2022-JP?B?", 0), 0u) << word;
  EXPECT_EQ(nwr::DecodeHeaderValue(word, -1), "x " + kSjis + ".jpg");
}

TEST(QuotedPrintable, LineDecoder) {
  struct Case {
    const char* line;
    std::string out;
  } cases[] = {
      {"a=3Db=", "a=b"},   {"x=ZZy", "xy\n"}, {"=4a=4A", "JJ\n"}, {"", ""},
      {"abc=4", "abc\n"},  {"=", ""},         {"plain", "plain\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(nwr::DecodeQpLine(c.line), c.out) << c.line;
}

TEST(Base64, LinesAndSizes) {
  char buffer[256];
  int size = 0;
  EXPECT_EQ(NWREncodingBase64(nullptr, 100, nullptr, &size), 0);
  EXPECT_EQ(size, 141);
  unsigned char data[100] = {};
  size = sizeof buffer;
  ASSERT_EQ(NWREncodingBase64(data, 0, buffer, &size), 1);
  EXPECT_EQ(std::string(buffer), "\r\n");
  EXPECT_EQ(size, 2);
  size = sizeof buffer;
  ASSERT_EQ(NWREncodingBase64(data, 54, buffer, &size), 1);
  EXPECT_EQ(std::string(buffer), std::string(72, 'A') + "\r\n\r\n");
  size = 10;
  EXPECT_EQ(NWREncodingBase64(data, 54, buffer, &size), 0);
  EXPECT_EQ(size, 72 + 4 + 1);
  EXPECT_EQ(NWREncodingBase64(data, 1, buffer, nullptr), 0);
}

TEST(ConvertArticle, WholeArticleInShiftJis) {
  std::string article = "VornNews Cache Data Format\r\n220 0 article\r\nSubject: =?ISO-2022-JP?B?" +
                        nwr::Base64(kJis) + "?=\r\nX-Raw: " + kJis + "\r\nContent-Type: text/plain\r\n\r\n" + kJis +
                        "\r\n..dotted\r\n.\r\n";
  const auto* data = reinterpret_cast<const unsigned char*>(article.data());
  int n = static_cast<int>(article.size()), length = 0;
  char small[8];
  EXPECT_EQ(NWRConvKanjiCodeFromBuff(data, n, small, sizeof small, &length), 0);
  std::string want = "Subject: " + kSjis + "\r\nX-Raw: " + kJis + "\r\nContent-Type: text/plain\r\n\r\n" + kSjis +
                     "\r\n.dotted\r\n";
  EXPECT_EQ(length, static_cast<int>(want.size()));
  std::string out(static_cast<size_t>(length), '\0');
  ASSERT_EQ(NWRConvKanjiCodeFromBuff(data, n, out.data(), length, &length), 1);
  EXPECT_EQ(out, want);
  // Mode 4 copies the text as it stands.
  SetMode(4);
  std::string copied(256, '\0');
  ASSERT_EQ(NWRConvKanjiCodeFromBuff(data, n, copied.data(), 256, &length), 1);
  EXPECT_NE(copied.substr(0, static_cast<size_t>(length)).find(kJis + "\r\n.dotted"), std::string::npos);
  EXPECT_EQ(NWRConvKanjiCode("", copied.data(), 256, &length), 0);
  EXPECT_EQ(NWRConvKanjiCode("/nonexistent/file", copied.data(), 256, &length), 0);
}
