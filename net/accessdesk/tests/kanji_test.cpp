#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "accessdesk/accessdesk.h"
#include "tools.h"

namespace {

// UTF-8 text: JIS X 0208 kanji and kana, full-width letters, half-width katakana, LF line ends.
const char kPage[] =
    "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE6\x9B\xB8"
    "\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3\xEF\xBC\x91\xEF\xBC\x92\n"
    "half: \xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD\xA1\xEF\xBD\xA2\xEF\xBD\xA3 end\n"
    "\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x83\xBB\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\xE3\x83\xBB\xE8\x83\xBD\xE5\x8A\x9B"
    "\xE3\x83\xBB\xE7\x86\x99\n\nlast line\n";

std::string Crlf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// Feeds the bytes in blocks (sizes from `sizes`), carrying the unused rest and both state words.
std::string Convert(const std::string& data, int type, std::mt19937* sizes) {
  std::string pending, result;
  uint32_t jis = 0, order = 0;
  size_t at = 0;
  for (;;) {
    const size_t take = sizes ? 1 + (*sizes)() % 13 : data.size();
    const size_t from = at < data.size() ? at : data.size();
    pending.append(data, from, take);
    at = from + take;
    std::string out(pending.size() * 2 + 4, '\0');
    uint32_t used = 0, written = 0;
    ConvertKanjiCodeEx(reinterpret_cast<const unsigned char*>(pending.data()), static_cast<uint32_t>(pending.size()),
                       &used, reinterpret_cast<unsigned char*>(out.data()), static_cast<uint32_t>(out.size()),
                       &written, type, &jis, &order);
    EXPECT_LE(used, pending.size());
    result.append(out, 0, written);
    pending.erase(0, used);
    if (at >= data.size()) break;
  }
  EXPECT_EQ("", pending);
  return result;
}

int Detect(const std::string& s) {
  return GetKanjiCodeType(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

}  // namespace

// UTF-8, EUC-JP, JIS (written by nkf, half-width katakana in its ESC ( I form) and UTF-16 copies
// of one page convert to what iconv makes of the page, whole and in random blocks.
TEST(KanjiConversion, AgreesWithIconvForEucJisAndUtf16InAnyBlockSizes) {
  std::string euc, sjis, jis, utf16;
  if (!adtest::Tool({"iconv", "-f", "UTF-8", "-t", "EUC-JP"}, kPage, &euc) ||
      !adtest::Tool({"iconv", "-f", "EUC-JP", "-t", "CP932"}, euc, &sjis) ||
      !adtest::Tool({"iconv", "-f", "EUC-JP", "-t", "UTF-16"}, euc, &utf16))
    GTEST_SKIP() << "iconv is missing";
  if (!adtest::Tool({"nkf", "--ic=EUC-JP", "-x", "-j"}, euc, &jis)) GTEST_SKIP() << "nkf is missing (package nkf)";
  ASSERT_NE(std::string::npos, jis.find("\x1B(I"));
  struct Case {
    const char* name;
    const std::string& data;
    int type;
    std::string want;
  } cases[] = {{"utf-8", kPage, kKanjiUtf8, Crlf(sjis)},
               {"euc", euc, kKanjiEuc, Crlf(sjis)},
               {"jis", jis, kKanjiJis, Crlf(sjis)},
               {"utf-16 keeps its line ends", utf16, kKanjiUtf16, sjis},
               {"shift-jis", sjis, kKanjiSjis, Crlf(sjis)}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.type, Detect(c.data)) << c.name;
    EXPECT_EQ(c.want, Convert(c.data, c.type, nullptr)) << c.name;
    for (unsigned seed = 1; seed <= 20; ++seed) {
      std::mt19937 sizes(seed);
      ASSERT_EQ(c.want, Convert(c.data, c.type, &sizes)) << c.name << " seed " << seed;
    }
  }
}

// A table of lines in each code: GetKanjiCodeType against nkf -g. Where the text decides nothing
// the function answers 0 and nkf guesses; those rows are listed with both answers.
TEST(KanjiDetection, AgreesWithNkfGuess) {
  std::string probe;
  if (!adtest::Tool({"nkf", "-g"}, "a", &probe)) GTEST_SKIP() << "nkf is missing (package nkf)";
  struct Line {
    const char* utf8;
    const char* to;  // iconv target
    int want;
    const char* nkfName;  // nkf -g's answer where it differs from the code's own name
  } lines[] = {
      {"plain ASCII text", "CP932", 0, "ASCII"},
      {"\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA", "CP932", 2, nullptr},
      {"\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA", "EUC-JP", 3, nullptr},
      {"\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA", "ISO-2022-JP", 4, nullptr},
      {"abc \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 def", "CP932", 2, nullptr},
      {"abc \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 def", "EUC-JP", 0, "EUC-JP"},  // bytes A1-DF only
      // Only half-width katakana: two bytes each from A1-DF, valid in both codes.
      {"\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4", "CP932", 0, "EUC-JP"},
      // A second byte above DF: EUC-JP, never Shift-JIS katakana.
      {"\xE7\xB7\x8F", "EUC-JP", 3, nullptr},
  };
  auto nameOf = [](int code) {
    switch (code) {
      case 2: return "Shift_JIS";
      case 3: return "EUC-JP";
      case 4: return "ISO-2022-JP";
      default: return "ASCII";
    }
  };
  for (const Line& l : lines) {
    std::string bytes, guess;
    ASSERT_TRUE(adtest::Tool({"iconv", "-f", "UTF-8", "-t", l.to}, l.utf8, &bytes)) << l.utf8;
    ASSERT_TRUE(adtest::Tool({"nkf", "-g"}, bytes, &guess));
    while (!guess.empty() && (guess.back() == '\n' || guess.back() == '\r')) guess.pop_back();
    EXPECT_EQ(l.want, Detect(bytes)) << l.utf8 << " in " << l.to;
    EXPECT_EQ(l.nkfName ? l.nkfName : nameOf(l.want), guess) << l.utf8 << " in " << l.to;
  }
}

TEST(KanjiDetection, BinaryMixedAndUtf16) {
  EXPECT_EQ(1, Detect(""));
  EXPECT_EQ(1, Detect(std::string("\x8A\xBF\x8E\x9A" "\xB4\xC1\xBB\xFA", 8)));  // Shift-JIS then EUC-JP
  EXPECT_EQ(5, Detect(std::string("\xFF\xFE\x42\x30\x44\x30", 6)));             // byte-order mark, あい
  EXPECT_EQ(5, Detect(std::string("\xFE\xFF\x30\x42\x30\x44", 6)));             // big-endian
  EXPECT_EQ(5, Detect(std::string("a\0b\0", 4)));  // half control bytes, but fine UTF-16
  EXPECT_EQ(1, Detect(std::string("\x01\x02\x03\x04\x05\xD8", 6)));  // a lone surrogate
}

// UTF-8 is told from the Japanese codes, also when a block cuts its last character; bytes that
// are no UTF-8 and characters Shift-JIS lacks become blanks, byte-order marks go.
TEST(KanjiDetection, Utf8) {
  auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  EXPECT_EQ(kKanjiUtf8, Detect(u8(u8"日本語のページ")));
  EXPECT_EQ(kKanjiUtf8, Detect(u8(u8"<p>caf\u00e9 \u00b6</p>")));
  const std::string cut = u8(u8"abc 日本");
  EXPECT_EQ(kKanjiUtf8, Detect(cut.substr(0, cut.size() - 1)));
  EXPECT_EQ(kKanjiUndecided, Detect(cut.substr(0, 5)));  // only the first byte of a character
  EXPECT_NE(kKanjiUtf8, Detect(u8(u8"日本") + "\x93\xFA"));  // UTF-8, then Shift-JIS
  EXPECT_EQ(kKanjiUndecided, Detect("ASCII only"));
  // Overlong forms and encoded surrogates are no UTF-8: the Japanese rules judge those bytes.
  EXPECT_NE(kKanjiUtf8, Detect("a\xC0\xAF b"));
  EXPECT_NE(kKanjiUtf8, Detect("a\xED\xA0\x80 b"));

  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {u8(u8"\uFEFF日本\r\n\u00b6"), "日本\r\n\x81\xF7"},  // ¶ has a Shift-JIS form
      {u8(u8"caf\u00e9 \U0001F600!"), "caf   !"},            // é and the emoji have none: one blank each
      {"a\xFF\x80" "b", "a  b"},                              // stray bytes
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, Convert(c.in, kKanjiUtf8, nullptr)) << c.in;
  // A character cut by the block, or one that does not fit, waits for the next call.
  unsigned char out[8];
  uint32_t used = 0, written = 0, jis = 0;
  const std::string two = u8(u8"日本");
  ConvertKanjiCode(reinterpret_cast<const unsigned char*>(two.data()), 5, &used, out, sizeof out, &written, kKanjiUtf8,
                   &jis);
  EXPECT_EQ(3u, used);
  EXPECT_EQ("日", std::string(reinterpret_cast<char*>(out), written));
  ConvertKanjiCode(reinterpret_cast<const unsigned char*>(two.data()), 6, &used, out, 3, &written, kKanjiUtf8, &jis);
  EXPECT_EQ(3u, used);
  EXPECT_EQ(2u, written);
}

namespace {

BOOL CALLBACK Collect(CAccessObject*, const char* data, int count, LPARAM user, LPARAM) {
  if (count > 0) reinterpret_cast<std::string*>(user)->append(data, static_cast<size_t>(count));
  return TRUE;
}

// A response through ProcessAccessData in blocks of `block` bytes: what the caller receives.
std::string Receive(const std::string& response, size_t block, std::string* type = nullptr) {
  std::string got;
  CAccessObject a;
  accflat::Copy(&a.url, "http://h/x");
  accflat::Copy(&a.requestTarget, "/x");
  a.receiveBuffer = new CAccHeapBuffer;
  a.conversionMode = 0;
  a.proc = &Collect;
  a.user1 = reinterpret_cast<LPARAM>(&got);
  a.state = 0x20;
  bool go = true;
  for (size_t at = 0; go && at < response.size(); at += block)
    go = ProcessAccessData(&a, response.data() + at, static_cast<int>(std::min(block, response.size() - at))) != FALSE;
  for (int rounds = 0; go && rounds < 1000; ++rounds) go = ProcessAccessData(&a, nullptr, 0) != FALSE;
  if (type) *type = a.contentType ? a.contentType : "";
  return got;
}

}  // namespace

// A UTF-8 page whose first kilobytes are ASCII is undecided until its first multi-byte
// character, which a block may cut: in blocks of any size every character arrives whole.
TEST(ReceivedData, Utf8AfterAnAsciiStartInAnyBlockSize) {
  const std::string ascii(3000, 'a');
  std::string page = ascii;
  for (int i = 0; i < 40; ++i) page += reinterpret_cast<const char*>(u8"日本語\u00b6 ");
  std::string want = ascii;
  for (int i = 0; i < 40; ++i) want += "日本語\x81\xF7 ";
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
  for (size_t block : {1, 2, 5, 1024, 1500, 3001, 65536}) EXPECT_EQ(want, Receive(head + page, block)) << block;
  // A two-byte code the system converts (Korean: no character has a Shift-JIS form), with line
  // ends of every kind: each character one blank, each line end one CR LF, in any blocks.
  std::string korean, blanks;
  for (int i = 0; i < 30; ++i) korean += "\xC7\xD1\xB1\xB9\r\nx\ry\n", blanks += "  \r\nx\r\ny\r\n";
  const std::string declared = "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=EUC-KR\r\n\r\n";
  for (size_t block : {1, 2, 3, 7, 4096}) EXPECT_EQ(blanks, Receive(declared + korean, block)) << block;
}

TEST(KanjiConversion, IncompleteUnitsWaitForTheNextBlock) {
  struct Case {
    std::string block;
    int type;
    uint32_t used;
    std::string out;
  } cases[] = {
      {"ab\r", 2, 2, "ab"},                 // a CR needs the byte behind it
      {"a\rb", 2, 3, "a\r\nb"},             // CR alone
      {"a\nb\r\n", 0, 5, "a\r\nb\r\n"},     // LF alone and CR LF
      {"x\x88", 2, 1, "x"},                 // half a Shift-JIS character
      {"x\xB0", 3, 1, "x"},                 // half an EUC-JP character
      {"x\x8E", 3, 1, "x"},                 // a katakana shift without its byte
      {"x\x1B$", 4, 1, "x"},                // inside an escape
      {std::string("\x1B$Bx", 4), 4, 3, ""},  // double-byte mode, half a character
  };
  for (const Case& c : cases) {
    unsigned char out[32];
    uint32_t used = 99, written = 99, jis = 0;
    ConvertKanjiCode(reinterpret_cast<const unsigned char*>(c.block.data()), static_cast<uint32_t>(c.block.size()),
                     &used, out, sizeof out, &written, c.type, &jis);
    EXPECT_EQ(c.used, used) << c.block;
    EXPECT_EQ(c.out, std::string(reinterpret_cast<char*>(out), written)) << c.block;
  }
  // The destination bounds every write: one byte of room takes no CR LF and no pair.
  unsigned char one[1];
  uint32_t used, written, jis = 0;
  ConvertKanjiCode(reinterpret_cast<const unsigned char*>("\n"), 1, &used, one, 1, &written, 0, &jis);
  EXPECT_EQ(0u, used);
  EXPECT_EQ(0u, written);
}

TEST(SjisToJis, EscapesAndShiftsEndEveryMode) {
  struct Case {
    const char* sjis;
    std::string jis;
  } cases[] = {
      {"a\x8A\xBF\x8E\x9A" "b", "a\x1B$B4A;z\x1B(B" "b"},  // 漢字
      {"\x8A\xBF", "\x1B$B4A\x1B(B"},                        // ends double-byte
      {"x\xB1\xB2", "x\x0E\x31\x32\x0F"},                     // ends in half-width katakana
      {"\xB1z", "\x0E\x31\x0Fz"},
      {"\x8A", "\x1B$B\x1B(B"},  // a lead byte without trail is dropped
  };
  for (const Case& c : cases) {
    CAccString out("old");
    SjisToJis(reinterpret_cast<const unsigned char*>(c.sjis), static_cast<int>(std::strlen(c.sjis)), out);
    EXPECT_EQ(c.jis, std::string(out)) << c.sjis;
  }
}

TEST(Base64, GroupsAndPadding) {
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\xFF\0\x80", 3), "/wCA"}};
  for (const Case& c : cases) {
    char out[16];
    int n = EncodeByBase64(reinterpret_cast<const unsigned char*>(c.in.data()), static_cast<int>(c.in.size()), out);
    EXPECT_EQ(c.out, std::string(out)) << c.in;
    EXPECT_EQ(static_cast<int>(c.out.size()), n);
    EXPECT_EQ(n, CalcSizeForBase64(static_cast<int>(c.in.size())));
  }
}
