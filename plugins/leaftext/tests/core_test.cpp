// The converter's own rules: the header test, the backward trailer scan, string escapes, dates,
// the property block and the word layout.
#include <gtest/gtest.h>

#include <cstring>

#include "leaftext/leaftext.h"
#include "leaftext_core.h"
#include "win32/windows.h"

using namespace leaftext;

namespace {

struct MemorySource : ByteSource {
  explicit MemorySource(std::string b) : bytes(std::move(b)) {}
  int64_t Size() override { return int64_t(bytes.size()); }
  int64_t ReadAt(int64_t offset, char* buffer, size_t count) override {
    if (offset >= int64_t(bytes.size())) return 0;
    size_t n = std::min(count, bytes.size() - size_t(offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return int64_t(n);
  }
  std::string bytes;
};

TrailerScan Scan(const std::string& bytes) {
  MemorySource s(bytes);
  return ScanPdfTrailer(s, LEAFTEXT_E_NOT_PDF);
}

}  // namespace

TEST(LeaftextCore, OnlyVersionsOneZeroToOneTwoPassTheHeaderTest) {
  for (const char* ok : {"%PDF-1.0", "%PDF-1.1", "%PDF-1.2\n%"}) EXPECT_TRUE(IsAcceptedHeader(ok)) << ok;
  for (const char* no : {"%PDF-1.3", "%PDF-2.0", "%PDF-1.", "%!PS-Ado", ""}) EXPECT_FALSE(IsAcceptedHeader(no)) << no;
}

TEST(LeaftextCore, TheTrailerScanFindsTheInfoTitleEndedByCarriageReturn) {
  const std::string body = std::string("%PDF-1.2\r1 0 obj\r<< /Type /Catalog >>\rendobj\r"
                                       "12 0 obj\r<< /Author (A) /Title (My \\(Title\\)\\101)\r/Producer (x) >>\rendobj\r") +
                           std::string(300, '%') + "\r112 0 obj\r<< /Title (Wrong)\r>>\rendobj\r";
  TrailerScan s = Scan(body + "trailer\r<< /Root 1 0 R /Info 12 0 R >>\r%%EOF\r");
  EXPECT_EQ(s.result, 0);
  EXPECT_FALSE(s.encrypted);
  EXPECT_EQ(UnescapePdfString(s.title), "My (Title)A");
  // A title ended by LF only is not taken.
  std::string lf = body;
  lf.replace(lf.find("\\101)\r") + 5, 1, "\n");
  EXPECT_EQ(Scan(lf + "trailer\r<< /Info 12 0 R >>\r%%EOF\r").result, 1);
  // Encrypted: accepted, no title.
  TrailerScan e = Scan(body + "trailer\r<< /Encrypt 5 0 R /Info 12 0 R >>\r%%EOF\r");
  EXPECT_EQ(e.result, 0);
  EXPECT_TRUE(e.encrypted);
  EXPECT_TRUE(e.title.empty());
  // No Info, no %EOF at the end, an Info object that is not there.
  EXPECT_EQ(Scan(body + "trailer\r<< /Root 1 0 R >>\r%%EOF\r").result, 1);
  EXPECT_EQ(Scan(body + "trailer\r<< /Info 12 0 R >>\r%%EOF\r" + std::string(20, ' ')).result, LEAFTEXT_E_NOT_PDF);
  EXPECT_EQ(Scan(body + "trailer\r<< /Info 99 0 R >>\r%%EOF\r").result, 1);
  EXPECT_EQ(Scan("").result, LEAFTEXT_E_NOT_PDF);
}

TEST(LeaftextCore, TheTrailerScanReadsAcrossPiecesOfALongFile) {
  std::string info = "7 0 obj\r<< /Title (Far away)\r>>\rendobj\r";
  std::string filler(30000, 'x');
  TrailerScan s = Scan("%PDF-1.1\r" + info + filler + "trailer << /Info 7 0 R >>\r" + filler + "\r%%EOF");
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.title, "Far away");
}

TEST(LeaftextCore, StringEscapes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a\\nb\\rc\\bd\\fe", "a b c d e"}, {"\\tx", "\tx"}, {"\\101\\60\\7z", "A0\az"},
               {"\\(\\)\\\\", "()\\"},           {"end\\", "end\\"}, {"\\9", "9"}};
  for (const Case& c : cases) EXPECT_EQ(UnescapePdfString(c.in), c.out) << c.in;
}

TEST(LeaftextCore, Dates) {
  struct Case {
    const char* text;
    bool monthForm;
    int year, month, day, hour, minute, second;  // year 0: no date
  } cases[] = {
      {"D:19980302103000", false, 1998, 3, 2, 10, 30, 0},
      {"D:19980302103000+09'00'", true, 0, 0, 0, 0, 0, 0},
      {"D:19981302103000", true, 0, 0, 0, 0, 0, 0},
      {"2-MAR-1998", true, 1998, 3, 2, 0, 0, 0},
      {"Monday, 02 mar 1998", true, 1998, 3, 2, 0, 0, 0},
      {"2-MAR-1998", false, 0, 0, 0, 0, 0, 0},
      {"MAR MAY 2 1998", true, 0, 0, 0, 0, 0, 0},
      {"2 3 MAR 1998", true, 0, 0, 0, 0, 0, 0},
      {"MAR 1998", true, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto t = ParsePdfDate(c.text, c.monthForm);
    if (!c.year) {
      EXPECT_FALSE(t) << c.text;
      continue;
    }
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->wYear, c.year);
    EXPECT_EQ(t->wMonth, c.month);
    EXPECT_EQ(t->wDay, c.day);
    EXPECT_EQ(t->wHour, c.hour);
    EXPECT_EQ(t->wMinute, c.minute);
    EXPECT_EQ(t->wSecond, c.second);
  }
}

TEST(LeaftextCore, InfoTextsInUtf16BecomeShiftJis) {
  EXPECT_EQ(InfoText("plain"), "plain");
  EXPECT_EQ(InfoText(std::string("\xFE\xFF\x65\xE5\x67\x2C", 6)), "日本");
  // A language escape after the mark is skipped.
  EXPECT_EQ(InfoText(std::string("\xFE\xFF\x00\x1B\x6A\x61\x00\x1B\x00\x41", 10)), "A");
}

TEST(LeaftextCore, ThePropertyBlockLeavesMissingDatesOut) {
  DocumentInfo info;
  info.title = "T";
  info.author = "Author";
  SYSTEMTIME created{};
  created.wYear = 1998, created.wMonth = 3, created.wDay = 2, created.wHour = 10, created.wMinute = 30;
  info.created = created;
  std::string block = BuildSummaryBlock(info, true);
  uint32_t size = 0, count = 0, modifiedOffset = 1;
  std::memcpy(&size, block.data(), 4);
  std::memcpy(&count, block.data() + 4, 4);
  std::memcpy(&modifiedOffset, block.data() + 12 + 6 * 8, 4);
  EXPECT_EQ(size, block.size());
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(modifiedOffset, 0u);
  // header 80; texts of 2, 7, 1, 1, 1, 2 bytes with terminator: 12 or 16 each; two times.
  EXPECT_EQ(size, 80u + 12 + 16 + 12 + 12 + 12 + 12 + 12 + 12);
  auto values = ParseSummaryBlock(block);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 8u);
  EXPECT_EQ((*values)[0].first, 2u);
  EXPECT_EQ((*values)[0].second.text, "T");
  EXPECT_EQ((*values)[2].first, 12u);
  FILETIME local{};
  SYSTEMTIME back{};
  FileTimeToLocalFileTime(&(*values)[2].second.time, &local);
  FileTimeToSystemTime(&local, &back);
  EXPECT_EQ(back.wYear, 1998);
  EXPECT_EQ(back.wHour, 10);
  EXPECT_EQ((*values)[6].first, 9u);
  EXPECT_EQ((*values)[6].second.text, "0");
  // Without the title setting the title is empty; a damaged block reads as nothing.
  EXPECT_EQ((*ParseSummaryBlock(BuildSummaryBlock(info, false)))[0].second.text, "");
  std::string damaged = block;
  damaged[12 + 8] = char(0xF0);
  EXPECT_FALSE(ParseSummaryBlock(damaged));
  EXPECT_FALSE(ParseSummaryBlock(block.substr(0, 40)));
}

namespace {

// The text of one page of `words`, and how many pieces it was handed on in. Without `pieces`
// no piece holds more than 1995 bytes (a word longer than that is handed on whole).
std::string Lay(const std::vector<Word>& words, Options options = {}, size_t* pieces = nullptr) {
  std::string out;
  TextLayout layout(options, [&](std::string_view b) {
    if (pieces) ++*pieces;
    else EXPECT_LE(b.size(), 1995u);
    out += b;
    return true;
  });
  layout.BeginPage();
  for (const Word& w : words) layout.AddWord(w);
  layout.EndPage();
  layout.Finish();
  return out;
}

// A word of height 10 on the baseline y (coordinates growing downwards).
Word At(double left, double width, double y, std::u16string text) { return Word{left, left + width, y - 10, y, text}; }

}  // namespace

TEST(LeaftextCore, WordsOnOneLineAreJoinedOrSpacedByTheirGap) {
  EXPECT_EQ(Lay({At(0, 20, 100, u"one"), At(25, 20, 100, u"two")}), "one two\r\n");  // gap 50 %
  EXPECT_EQ(Lay({At(0, 20, 100, u"one"), At(23, 20, 100, u"two")}), "onetwo\r\n");   // gap 30 %
  // A word that starts left of the previous one on the same line: a blank when it is ASCII.
  EXPECT_EQ(Lay({At(50, 20, 100, u"b"), At(0, 20, 100, u"a")}), "b a\r\n");
  EXPECT_EQ(Lay({At(50, 20, 100, u"日"), At(0, 20, 100, u"本")}), "日本\r\n");
  // Another line, and the thresholds as options.
  EXPECT_EQ(Lay({At(0, 20, 100, u"one"), At(0, 20, 120, u"two")}), "one\r\ntwo\r\n");
  Options wide;
  wide.horizontal = 60;
  EXPECT_EQ(Lay({At(0, 20, 100, u"one"), At(25, 20, 100, u"two")}, wide), "onetwo\r\n");
  // Single characters in a column: a blank when both are ASCII, nothing otherwise.
  EXPECT_EQ(Lay({At(0, 10, 100, u"a"), At(0, 10, 120, u"b")}), "a b\r\n");
  EXPECT_EQ(Lay({At(0, 10, 100, u"縦"), At(0, 10, 120, u"書")}), "縦書\r\n");
}

TEST(LeaftextCore, WordBytesMapPunctuationAndControls) {
  EXPECT_EQ(WordBytes(u"a\u0001b\u001Fc"), "a?b?c");
  EXPECT_EQ(WordBytes(u"\u2018x\u2019\u201Cy\u201D\u2013\u201A\u02C6"), "'x'\"y\"-,^");
  EXPECT_EQ(WordBytes(u"\uFB01ne"), "fine");
  EXPECT_EQ(WordBytes(u"日本語ｶﾅ"), "日本語ｶﾅ");
  EXPECT_EQ(WordBytes(u"\u0E01"), "?");  // no Shift-JIS form
}

TEST(LeaftextCore, LongTextIsHandedOnInPiecesWithNothingLost) {
  std::vector<Word> words;
  std::string expected;
  for (int i = 0; i < 900; ++i) {
    words.push_back(At(0, 20, 100 + 20 * i, u"word"));
    expected += i ? "\r\nword" : "word";
  }
  std::u16string longWord(1500, u'語');
  words.push_back(At(0, 20, 100000, longWord));
  expected += "\r\n" + WordBytes(longWord) + "\r\n";
  size_t pieces = 0;
  EXPECT_EQ(Lay(words, {}, &pieces), expected);
  EXPECT_GE(pieces, 3u);
}
