// The text and search operations: byte searches (NUL and double-byte bytes included), the
// message split, line folding and header fields.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mailwire/dataope.h"

namespace {

CString Bytes(std::string_view v) { return CString(v); }

TEST(Text, ForwardAndBackwardSearchesFindEveryOccurrence) {
  CDataOpe ope;
  // Random buffers over a small alphabet with 0x00 and 0x82: every search against a plain scan.
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\0', '\x82'};
  for (int round = 0; round < 300; ++round) {
    std::string buffer(random() % 40, 'a'), pattern(1 + random() % 4, 'a');
    for (char& c : buffer) c = alphabet[random() % 4];
    for (char& c : pattern) c = alphabet[random() % 4];
    std::vector<int> expected;
    for (size_t i = 0; i + pattern.size() <= buffer.size(); ++i)
      if (buffer.compare(i, pattern.size(), pattern) == 0) expected.push_back(static_cast<int>(i));
    const int n = static_cast<int>(buffer.size());
    std::vector<int> forward, backward;
    int position = -1, match = 0;
    while (ope.SearchForward(position, match, buffer.data(), n, Bytes(pattern))) forward.push_back(match);
    EXPECT_EQ(position, n);
    EXPECT_EQ(match, n);
    position = -1;
    while (ope.SearchBackward(position, match, buffer.data(), n, Bytes(pattern))) {
      backward.insert(backward.begin(), match);
      if (match == 0) break;
    }
    // Forward hits resume behind a match, so they never overlap; backward ones likewise.
    std::vector<int> nonOverlapping;
    for (int e : expected)
      if (nonOverlapping.empty() || e >= nonOverlapping.back() + static_cast<int>(pattern.size()))
        nonOverlapping.push_back(e);
    EXPECT_EQ(forward, nonOverlapping);
    if (!expected.empty()) {
      int last = 0;
      EXPECT_TRUE(CDataOpe::FindLast(last, Bytes(buffer), Bytes(pattern)));
      EXPECT_EQ(last, expected.back());
      EXPECT_EQ(backward.back(), expected.back());
      int first = -1;
      EXPECT_TRUE(CDataOpe::FindFirst(first, Bytes(buffer), Bytes(pattern)));
      EXPECT_EQ(first, expected.front());
    }
  }
  // A pattern that ends the buffer, and one with double-byte text.
  std::string text = "\x93\xfa\x96\x7b\x8c\xea mail \x93\xfa\x96\x7b";
  int position = 3, match = 0;
  EXPECT_TRUE(ope.SearchForward(position, match, text.data(), static_cast<int>(text.size()), "\x93\xfa\x96\x7b"));
  EXPECT_EQ(match, static_cast<int>(text.size()) - 4);
  EXPECT_EQ(position, static_cast<int>(text.size()));
  position = -1;
  EXPECT_TRUE(ope.SearchBuffer(position, match, "Content-TYPE: x", 15, "type", 0, 1));
  EXPECT_EQ(match, 8);
  EXPECT_FALSE(ope.SearchBuffer(position, match, "abc", 3, "b", 1, 2));
}

TEST(Text, ReplacingResumesBehindTheReplacement) {
  CDataOpe ope;
  CString text = "aaa";
  int position = -1;
  EXPECT_TRUE(ope.ReplaceAll(position, text, "a", "aa", 1));
  EXPECT_EQ(text.str(), "aaaaaa");
  text = "One one ONE";
  position = -1;
  EXPECT_TRUE(ope.ReplaceAll(position, text, "one", "2", 0));
  EXPECT_EQ(text.str(), "2 2 2");
  position = -1;
  EXPECT_FALSE(ope.ReplaceAll(position, text, "x", "y", 1));
  EXPECT_EQ(position, text.GetLength());
}

TEST(Text, DividingAMessage) {
  CDataOpe ope;
  struct Case {
    std::string text, header, body;
  } cases[] = {
      {"A: 1\r\nB: 2\r\n\r\nbody\r\n.\r\n", "A: 1\r\nB: 2\r\n", "body"},
      {"A: 1\r\n\r\nbody\r\nmore", "A: 1\r\n", "body\r\nmore"},
      {"A: 1\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n", ""},
      {"A\r\n\r\n.\r\n", "A\r\n", ""},
      {std::string("A: \0\r\n\r\nx\0y", 11), std::string("A: \0\r\n", 6), std::string("x\0y", 3)},
  };
  for (const Case& c : cases) {
    CString header, body;
    EXPECT_TRUE(ope.DivideMail(Bytes(c.text), header, body));
    EXPECT_EQ(header.str(), c.header);
    EXPECT_EQ(body.str(), c.body);
  }
}

TEST(Text, LinesAndFields) {
  CDataOpe ope;
  CString out;
  ope.FoldLines(out, "0123456789", 4);
  EXPECT_EQ(out.str(), "0123\r\n4567\r\n89\r\n");
  ope.FoldLines(out, "", 4);
  EXPECT_TRUE(out.IsEmpty());
  CDataOpe::NormalizeCrLf(out, "\na\rb\r\nc\n");
  EXPECT_EQ(out.str(), "\r\na\r\nb\r\nc\r\n");
  ope.UnfoldHeader(out, "  =?ISO-2022-JP?B?GyRC?=\r\n\t=?ISO-2022-JP?B?GyhC?=");
  EXPECT_EQ(out.str(), "=?ISO-2022-JP?B?GyRC?=\t=?ISO-2022-JP?B?GyhC?=");
  CDataOpe::CollapseSpace(out, " a \t\r\n b  ");
  EXPECT_EQ(out.str(), "a b");
  ope.IndentContinuation(" a\r\nb\r\n c \n", out);
  EXPECT_EQ(out.str(), "a\r\n\tb\r\n c");
  struct Param {
    const char *name, *value, *expected;
  } params[] = {{"charset", "text/plain; CHARSET=\"ISO-2022-JP\"; format=flowed", "ISO-2022-JP"},
                {"charset", "text/plain; charset=Shift_JIS; format=flowed", "Shift_JIS"},
                {"name", "application/octet-stream; name = \"a b.txt", "a b.txt"},
                {"boundary", "multipart/mixed", ""},
                {"charset", "text/plain; charset", ""},
                // RFC 2231: charset and percent escapes, continued sections, quoted sections
                {"filename", "attachment; filename*=ISO-2022-JP''%1B%24%42%35%44%3B%76%4F%3F%1B%28%42.pdf",
                 "議事録.pdf"},
                {"filename", "attachment; filename*0*=UTF-8''%E8%AD%B0%E4%BA%8B;\r\n filename*1*=%E9%8C%B2.pdf",
                 "議事録.pdf"},
                {"title",
                 "message/external-body; title*0*=\"us-ascii'en'This%20is%20even%20more%20\";"
                 " title*1*=\"%2A%2A%2Afun%2A%2A%2A%20\"; title*2=\"isn't it!\"",
                 "This is even more ***fun*** isn't it!"},
                {"boundary", "multipart/signed; micalg*=x''pgp-md5; boundary*=\"ansi-x3.4-1968''EeQf\"", "EeQf"}};
  for (const Param& p : params) {
    ope.GetHeaderParam(p.name, p.value, out);
    EXPECT_EQ(out.str(), p.expected) << p.value;
  }
}

TEST(Text, LinesTokensAndNumbers) {
  CDataOpe ope;
  CString line;
  std::string text = std::string("one\r\ntwo\xFFthree", 14);
  int position = 0;
  EXPECT_TRUE(CDataOpe::ReadLine(line, position, Bytes(text)));
  EXPECT_EQ(line.str(), "one\r\n");
  EXPECT_FALSE(CDataOpe::ReadLine(line, position, Bytes(text)));
  EXPECT_EQ(line.str(), "two\xFF");
  EXPECT_FALSE(CDataOpe::ReadLine(line, position, Bytes(text)));
  EXPECT_EQ(line.str(), "three");
  EXPECT_FALSE(CDataOpe::ReadLine(line, position, Bytes(text)));

  CStringArray array;
  ope.SplitString(",", "a,,b", array);
  ASSERT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array[1].str(), "");
  EXPECT_EQ(array[2].str(), "b");
  CString joined;
  ope.JoinComma(array, joined);
  EXPECT_EQ(joined.str(), "a,b");
  EXPECT_EQ(CDataOpe::InsertThousandsCommas("-1234567").str(), "-1,234,567");
  EXPECT_EQ(CDataOpe::InsertThousandsCommas("+1234").str(), "1,234");
  EXPECT_EQ(CDataOpe::InsertThousandsCommas("123").str(), "123");

  std::string mixed = "ab\x93\xfa\x96\x7b" "cd\x82";
  int start = 0;
  position = -1;
  CString run;
  EXPECT_TRUE(ope.FindDoubleByteRun(position, start, mixed.data(), static_cast<int>(mixed.size()), run));
  EXPECT_EQ(start, 2);
  EXPECT_EQ(run.str(), "\x93\xfa\x96\x7b");
  EXPECT_TRUE(ope.FindDoubleByteRun(position, start, mixed.data(), static_cast<int>(mixed.size()), run));
  EXPECT_EQ(run.str(), "\x82");  // a lead byte cut by the end stays within the buffer
  EXPECT_FALSE(ope.FindDoubleByteRun(position, start, mixed.data(), static_cast<int>(mixed.size()), run));
}

}  // namespace
